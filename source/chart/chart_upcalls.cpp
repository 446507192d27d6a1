// Defaults of the chart view's upward calls.
#include "source/chart/chart_upcalls.h"

#include <math.h>
#include <stdio.h>

#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_cursor.h"
#include "source/navcalc/u_datum.h"
#include "source/serial/ais_targets.h"
#include "source/history/history_upcalls.h"

L_UPCALL_DEFINE(BOOLEAN, T_CHART_3D_bClipLineTo3DView,
                (POINT * pA, POINT* pB, const GP_ROTCONTEXT* pRot, const NAV_VIEW_INFO* pView),
                (pA, pB, pRot, pView)) {
  (void)pA, (void)pB, (void)pRot, (void)pView;
  // With no 3D view there is nothing to clip a line to, so the default reports FALSE and leaves
  // both end points unchanged.
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_CHART_3D_bIn3DView, (const POINT* pPoint, U32 u32Mask, const NAV_VIEW_INFO* pView),
                (pPoint, u32Mask, pView)) {
  (void)pPoint, (void)u32Mask, (void)pView;
  return FALSE;
}
L_UPCALL_DEFINE(void, T_CHART_3D_vGetTilesInCurrentDataset, (BOX_BOUNDS * pBounds, S32 nCapacity, S32* pnCount),
                (pBounds, nCapacity, pnCount)) {
  (void)pBounds, (void)nCapacity;
  // Only the count is written: a caller that loops up to *pnCount reads no boxes. A null pnCount
  // is ignored.
  if (pnCount != nullptr) *pnCount = 0;
}
L_UPCALL_DEFINE(void, T_CHART_3D_vProjectPoint,
                (POINT * pPoint, S32 nAltitude, const POINT* pOffsetCentre, const POINT* pDataOrigin, void* pDisplay),
                (pPoint, nAltitude, pOffsetCentre, pDataOrigin, pDisplay)) {
  (void)pPoint, (void)nAltitude, (void)pOffsetCentre, (void)pDataOrigin, (void)pDisplay;
}
// ------------------------------------------------------------ navigation info windows
L_UPCALL_DEFINE(void, T_NAV_INFO_vFill, (const POINT* pPointMM, const POSITION* pPosition), (pPointMM, pPosition)) {
  // Either pointer null: nothing is traced.
  if (pPointMM == nullptr || pPosition == nullptr) return;
  log_me("CHART INFO: info window at %d %d (%.6f %.6f)", (int)pPointMM->x, (int)pPointMM->y, pPosition->lat,
         pPosition->lon);
}
L_UPCALL_DEFINE(void, T_NAV_INFO_vSetup, (BOOLEAN bPhoto, BOOLEAN bShow), (bPhoto, bShow)) {
  (void)bPhoto, (void)bShow;
}
L_UPCALL_DEFINE(void, T_NAV_INFO_vRedrawGraph, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_INFO_vOpenPilotBook, (const POINT* pPointMM), (pPointMM)) {
  if (pPointMM != nullptr) log_me("CHART INFO: pilot book at %d %d", (int)pPointMM->x, (int)pPointMM->y);
}
L_UPCALL_DEFINE(void, T_NAV_INFO_vOpenPanoramicPhoto,
                (const POINT* pPointMM, const POSITION* pPosition, BOOLEAN bIsPortPos),
                (pPointMM, pPosition, bIsPortPos)) {
  (void)pPosition;
  if (pPointMM != nullptr)
    log_me("CHART INFO: panoramic photo at %d %d (port %d)", (int)pPointMM->x, (int)pPointMM->y, (int)bIsPortPos);
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_INFO_bGetPortAtCursor, (const POINT* pPointMM, POINT* pPortMM, U32* pu32Code),
                (pPointMM, pPortMM, pu32Code)) {
  (void)pPointMM, (void)pPortMM, (void)pu32Code;
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_INFO_bPortHasPilotBookEntry, (const POINT* pPortMM, U32 u32Code),
                (pPortMM, u32Code)) {
  (void)pPortMM, (void)u32Code;
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_INFO_bSearchForPhoto, (const POSITION* pPosition, BOOLEAN bPort), (pPosition, bPort)) {
  (void)pPosition, (void)bPort;
  return FALSE;
}

// ------------------------------------------------------------ AIS targets for the cursor
L_UPCALL_DEFINE(BOOLEAN, T_NAV_bFindNearbyAisTarget,
                (const POINT* pPointMM, double dMaxNM, ais_DeviceInfo** ppTarget), (pPointMM, dMaxNM, ppTarget)) {
  // Both pointers are required; *ppTarget is cleared before any check that can fail, so every
  // FALSE return leaves it null.
  if (ppTarget == nullptr || pPointMM == nullptr) return FALSE;
  *ppTarget = nullptr;
  BOOLEAN bShow = FALSE;
  // A failed fetch of SAIS is treated like SAIS off.
  if (!H_DATABASE_bFetchBoolean(FCID("SAIS"), &bShow) || !bShow) return FALSE;
  POSITION from{};
  // The point is converted to degrees once, because each target's distance is measured from this
  // position.
  if (!NV_bUsable(nv_MeterToDegr(pPointMM, &from))) return FALSE;
  double limit = dMaxNM;
  const U32 n = T_NMEA_u32GetAisNumOfTargets();
  for (U32 i = 0; i < n; i++) {
    ais_DeviceInfo* t = nullptr;
    // Pool slots that cannot be read, or that hold no target, are skipped.
    if (!T_NMEA_bScanAisPoints((int)i, &t) || t == nullptr) continue;
    // A target must be valid and carry a valid ship position; without that flag its latitude and
    // longitude are not used.
    if (!t->aisInfo.validTarget || !t->aisInfo.validityFlag[SHIPPOS_FLAG_INDEX]) continue;
    const POSITION to{t->aisInfo.Latitude, t->aisInfo.Longitude};
    POINT toMM{0, 0};
    double course = 0, dist = 0;
    // A target is skipped when any conversion fails: its point in metres, the bearing from the
    // cursor, or the distance along that bearing.
    if (!NV_bUsable(nv_DegrToMeter(&to, &toMM)) || !NV_bUsable(nv_RouteAngle(pPointMM, &toMM, &course)) ||
        !NV_bUsable(nv_CalcDistance(&from, &to, course, &dist)))
      continue;
    // The limit shrinks to each accepted distance, so later targets must be as close or closer.
    // Example with dMaxNM 0 and targets at 3, 2 and 2 NM: the first is taken because the limit is
    // 0, the limit becomes 3, the second is taken and the limit becomes 2, and the third, at 2 <=
    // 2, replaces it.
    if (limit <= 0 || dist <= limit) {
      *ppTarget = t;
      limit = dist;
    }
  }
  // TRUE only when some target passed every check.
  return *ppTarget != nullptr ? TRUE : FALSE;
}
L_UPCALL_DEFINE(void, T_NAV_vCursorToAisPoint, (ais_DeviceInfo * pTarget), (pTarget)) {
  (void)pTarget;
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}

// ------------------------------------------------------------ perspective overlays
L_UPCALL_DEFINE(void, T_NAV_vDrawHighwayCompass, (NAV_VIEW_INFO * pNVI), (pNVI)) { (void)pNVI; }
L_UPCALL_DEFINE(void, T_NAV_vDrawHighwayOverlay, (NAV_VIEW_INFO * pNVI), (pNVI)) { (void)pNVI; }
L_UPCALL_DEFINE(void, T_NAV_vDrawChartOverlay,
                (BITMAP * pBitmap, const NAV_VIEW_INFO* pView, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane),
                (pBitmap, pView, bRenderCursorWaypoint, bLeftPane)) {
  (void)pBitmap, (void)pView, (void)bRenderCursorWaypoint, (void)bLeftPane;
}
L_UPCALL_DEFINE(void, T_NAV_vRenderSavedTracks, (const NAV_VIEW_INFO* pView, U32 u32Mode), (pView, u32Mode)) {
  (void)pView, (void)u32Mode;
}
L_UPCALL_DEFINE(void, T_NAV_vDrawChartTwrSelected,
                (BITMAP * pBitmap, const NAV_VIEW_INFO* pView, const U16* pTwrItemsToShow),
                (pBitmap, pView, pTwrItemsToShow)) {
  (void)pBitmap, (void)pView, (void)pTwrItemsToShow;
}
L_UPCALL_DEFINE(void, T_NAV_WEATHER_vRenderWeatherNavOverlay, (BITMAP * pBitmap, const NAV_VIEW_INFO* pView),
                (pBitmap, pView)) {
  (void)pBitmap, (void)pView;
}

// A null table means no scale bar is drawn, for every scale.
L_UPCALL_DEFINE(const SCALE_BAR_LENGTHS*, T_NAV_pGetScaleBarLengths, (S32 nChartScale), (nChartScale)) {
  (void)nChartScale;
  return nullptr;
}
