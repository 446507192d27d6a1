// The least of the one-second update, the navigation alarms and the ending
// of navigation (the simulated boat moves, errors are traced, nothing is
// navigated), the table of the navigation panes and the waypoint reads and
// distance that the simulator and the recorded-track start use.
#include "source/nav/t_nav_joins.h"

#include "common/language.h"
#include "common/u_convert.h"
#include "lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_sim.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_twr.h"

// Each entry pairs a view priority with the window split it occupies; the chart-plus-birds-eye,
// chart-plus-chart and chart-plus-satwx views each appear twice, once for the left and once for
// the right side, so each side of those splits counts as a pane of its own.
const VIEW_AND_SPLIT s_aNavViews[NAV_VIEWS] = {
    {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_NADSCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

// Reads the waypoint under RES_NAV_DATA and leaves *pPoint untouched when the id is NAV_NONE_ID,
// no waypoint is found or its slot is free, so the caller must preset the point.
void T_NAV_vCopyWaypointPoint(U16 u16Id, POINT* pPoint) {
  if (u16Id == NAV_NONE_ID || pPoint == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const WAYPOINT* pWaypoint = T_NAV_TWR_pGetWaypoint(u16Id);
  if (pWaypoint != nullptr && pWaypoint->u8Status() != WP_STATUS_FREE) *pPoint = pWaypoint->pt;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// Returns the first waypoint in use whose point matches in both coordinates exactly; with
// bIncludeNetwork FALSE only table 0 is searched, otherwise the tables are searched in order and
// the first match wins.
U16 T_NAV_nFindWaypointAtPosition(const POINT* pPoint, BOOLEAN bIncludeNetwork) {
  if (pPoint == nullptr) return NAV_NONE_ID;
  U16 u16Found = NAV_NONE_ID;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U16 u16Tables = bIncludeNetwork ? NAV_WAYPOINT_TABLES : 1;
  for (U16 t = 0; t < u16Tables && u16Found == NAV_NONE_ID; ++t) {
    const S32 s32Max = T_NAV_TWR_nGetMaxUsedWaypointIndex(t);
    // Each table is scanned up to its highest used index but never past NAV_WAYPOINTS; a negative
    // maximum for an empty table skips the loop.
    for (S32 s = 0; s <= s32Max && s < NAV_WAYPOINTS; ++s) {
      const U16 u16Id = NAV_u16MakeWaypointId(t, (U16)s);
      const WAYPOINT* pWaypoint = T_NAV_TWR_pGetWaypoint(u16Id);
      if (pWaypoint == nullptr) continue;
      const U8 u8Status = pWaypoint->u8Status();
      // Only statuses from WP_STATUS_PERMANENT through WP_STATUS_MOB take part, so the test
      // depends on the numeric order of the status values.
      if (u8Status < WP_STATUS_PERMANENT || u8Status > WP_STATUS_MOB) continue;
      if (pWaypoint->pt.x == pPoint->x && pWaypoint->pt.y == pPoint->y) {
        // The break ends this table's scan, and the outer loop's test on u16Found stops the
        // remaining tables.
        u16Found = u16Id;
        break;
      }
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  return u16Found;
}

// nv_CalcDistance takes the bearing as an input, so it is first computed from the metre points;
// both points are then converted to degrees. The nv results are ignored, so a failed step leaves
// its zero start value.
double T_NAV_fDistanceBetweenPoints(const POINT* pptA, const POINT* pptB) {
  double dBearing = 0.0;
  (void)nv_RouteAngle(pptA, pptB, &dBearing);
  POSITION a{}, b{};
  (void)nv_MeterToDegr(pptA, &a);
  (void)nv_MeterToDegr(pptB, &b);
  double dMiles = 0.0;
  (void)nv_CalcDistance(&a, &b, dBearing, &dMiles);
  // The nautical-mile result is converted to the internal distance unit and rounded to single
  // precision before being widened again.
  return (double)(F32)dConvertToInternal(dMiles, D_DISTANCE, U_NAUT_MILES);
}

// The simulated boat moves only while CCST holds the simulation or point-of-sale state; if the
// fetch fails, nothing moves.
void T_NAV_vHandleUpdateTimer(void) {
  U32 u32State = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State) &&
      (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE)) {
    T_NAV_vSimulationStep();
  }
}

void T_NAV_ALARM_vInit(void) {}

void T_NAV_vSetNavUIError(DB_TEXT_RECORD pText) {
  // Only the first entry of the text record is logged, and a null record logs an empty string.
  log_me("NAV: error: %s", pText != nullptr ? pText[0] : "");
}

// The confirm flag is not used: INIP is set to 0 and the completion function, when given, runs at
// once before this returns.
void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, void (*pfnComplete)(void)) {
  (void)bStopNavConfirm;
  (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, P_NORMAL);
  if (pfnComplete != nullptr) pfnComplete();
}
