// Copies out of the waypoint tables, the search for a waypoint at an exact
// position, and rhumb-line distance and bearing.
#include "source/nav/t_nav_points.h"

#include <string.h>

#include "common/db_types.h"
#include "common/u_convert.h"
#include "lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_route.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_twr.h"

namespace {

struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

BOOLEAN bUsed(const WAYPOINT* w) {
  const U8 s = w->u8Status();
  return s == WP_STATUS_PERMANENT || s == WP_STATUS_TEMPORARY || s == WP_STATUS_MOB ? TRUE : FALSE;
}

}  // namespace

U16 T_NAV_nFindWaypointAtPosition(const POINT* pPoint, BOOLEAN bIncludeNetwork) {
  if (pPoint == nullptr) return NAV_NONE_ID;
  NavLock lock;
  const U16 tables = bIncludeNetwork ? (U16)NAV_WAYPOINT_TABLES : (U16)1;
  for (U16 t = 0; t < tables; ++t) {
    const S32 n = T_NAV_TWR_nGetMaxUsedWaypointIndex(t);
    for (S32 s = 0; s < n && s < (S32)NAV_WAYPOINTS; ++s) {
      const WAYPOINT* w = T_NAV_TWR_pGetNetworkWaypoint((U16)s, t);
      if (w != nullptr && bUsed(w) && w->pt.x == pPoint->x && w->pt.y == pPoint->y) {
        return NAV_u16MakeWaypointId(t, (U16)s);
      }
    }
  }
  return NAV_NONE_ID;
}

void NAV_POINTS_vCopyWaypoint(U16 u16Id, WAYPOINT* pWaypoint) {
  if (u16Id == NAV_NONE_ID || pWaypoint == nullptr) return;
  NavLock lock;
  if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id)) *pWaypoint = *w;
}

void T_NAV_vCopyWaypointPoint(U16 u16Id, POINT* pPoint) {
  if (u16Id == NAV_NONE_ID || pPoint == nullptr) return;
  NavLock lock;
  if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id)) *pPoint = w->pt;
}

void T_NAV_vCopyWaypointName(U16 u16Id, char* pcName, U32 u32Limit) {
  if (u16Id == NAV_NONE_ID || pcName == nullptr || u32Limit == 0) return;
  NavLock lock;
  if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id)) {
    const size_t n = strnlen(w->sName, sizeof w->sName);
    const size_t room = u32Limit - 1;
    memcpy(pcName, w->sName, n < room ? n : room);
    if (n < room) pcName[n] = '\0';
    pcName[room] = '\0';
  }
}

U8 NAV_POINTS_u8GetWaypointIcon(U16 u16Id) {
  if (u16Id == NAV_NONE_ID) return 0;
  NavLock lock;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  return w != nullptr ? w->u8Icon : 0;
}

double T_NAV_dBearingBetweenPoints(const POINT* pptA, const POINT* pptB) {
  double bearing = 0.0;
  (void)nv_RouteAngle(pptA, pptB, &bearing);
  return bearing;
}

double T_NAV_fDistanceBetweenPoints(const POINT* pptA, const POINT* pptB) {
  double bearing = 0.0, nm = 0.0;
  POSITION a{}, b{};
  (void)nv_RouteAngle(pptA, pptB, &bearing);
  (void)nv_MeterToDegr(pptA, &a);
  (void)nv_MeterToDegr(pptB, &b);
  (void)nv_CalcDistance(&a, &b, bearing, &nm);
  return (double)(float)dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
}

float T_NAV_fRadarDistanceBetweenPoints(const POINT* pptA, const POINT* pptB) {
  return (float)T_NAV_fDistanceBetweenPoints(pptA, pptB);
}

void NAV_POINTS_vUpdateCursorDistAndBearing(const POINT* pptBoatMM, const POINT* pptCursorMM) {
  const float bearing = (float)T_NAV_dBearingBetweenPoints(pptBoatMM, pptCursorMM);
  const float distance = (float)T_NAV_fDistanceBetweenPoints(pptBoatMM, pptCursorMM);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICBH"), bearing, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICBD"), distance, P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
}

float T_NAV_vGetTargetBearing(U32 u32Target) {
  S32 x = 0, y = 0;
  BOOLEAN vx = FALSE, vy = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &vy) || !vy) return 0.0f;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &x, &vx) || !vx) return 0.0f;
  NavLock lock;
  if (s_CurrentRoute.nCount() == 0 || u32Target >= s_CurrentRoute.nCount()) return 0.0f;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s_CurrentRoute.anWaypoint[u32Target]);
  if (w == nullptr) return 0.0f;
  const POINT boat{x, y};
  return (float)T_NAV_dBearingBetweenPoints(&boat, &w->pt);
}
