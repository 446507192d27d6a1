// Defaults of the chart view's upward calls.
#include "source/chart/chart_upcalls.h"

#include <math.h>
#include <stdio.h>

#include "common/language.h"

L_UPCALL_DEFINE(BOOLEAN, T_CHART_3D_bClipLineTo3DView,
                (POINT * pA, POINT* pB, const GP_ROTCONTEXT* pRot, const NAV_VIEW_INFO* pView),
                (pA, pB, pRot, pView)) {
  (void)pA, (void)pB, (void)pRot, (void)pView;
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_CHART_3D_bIn3DView, (const POINT* pPoint, U32 u32Mask, const NAV_VIEW_INFO* pView),
                (pPoint, u32Mask, pView)) {
  (void)pPoint, (void)u32Mask, (void)pView;
  return FALSE;
}
L_UPCALL_DEFINE(void, T_CHART_3D_vGetTilesInCurrentDataset, (BOX_BOUNDS * *ppBounds, S32* pnCount),
                (ppBounds, pnCount)) {
  (void)ppBounds;
  if (pnCount != nullptr) *pnCount = 0;
}
L_UPCALL_DEFINE(void, T_CHART_3D_vProjectPoint,
                (POINT * pPoint, S32 nAltitude, const POINT* pOffsetCentre, const POINT* pDataOrigin, void* pDisplay),
                (pPoint, nAltitude, pOffsetCentre, pDataOrigin, pDisplay)) {
  (void)pPoint, (void)nAltitude, (void)pOffsetCentre, (void)pDataOrigin, (void)pDisplay;
}
L_UPCALL_DEFINE(U32, xp_Init,
                (U32 u32Language, RESOURCECONTEXT2* pChart, RESOURCECONTEXT2* pPsg, RESOURCECONTEXT2* pPanorama,
                 U32 u32DepthUnit),
                (u32Language, pChart, pPsg, pPanorama, u32DepthUnit)) {
  (void)u32Language, (void)pChart, (void)pPsg, (void)pPanorama, (void)u32DepthUnit;
  return 0x80000000u;
}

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

namespace {
#define CHART_UNIT_TEXT(name, text)                                                                             \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, text, text, text}
CHART_UNIT_TEXT(s_txtMetres, "m");
CHART_UNIT_TEXT(s_txtKilometres, "km");
}  // namespace

L_UPCALL_DEFINE(const SCALE_BAR_LENGTHS*, T_NAV_pGetScaleBarLengths, (S32 nChartScale), (nChartScale)) {
  // 2^(32 - n) pixels per 2^20 m near the equator: L = m x 4076 / 2^n.
  struct Table {
    SCALE_BAR_LENGTHS a[33];
    Table() {
      for (S32 n = 0; n <= 32; n++) {
        const double dWanted = 150.0 * ldexp(1.0, n) / 4076.0;
        double m = 1.0;
        while (m * 10.0 <= dWanted && m < 1e8) m *= 10.0;
        if (m * 5.0 <= dWanted) m *= 5.0;
        else if (m * 2.0 <= dWanted) m *= 2.0;
        SCALE_BAR_LENGTHS& b = a[n];
        b.nMeters = (S32)m;
        const bool bKm = m >= 1000.0;
        snprintf(b.sNumber, sizeof b.sNumber, "%d", (int)(bKm ? m / 1000.0 : m));
        b.sUnits = bKm ? s_txtKilometres : s_txtMetres;
      }
    }
  };
  static const Table s_aBars;
  return &s_aBars.a[nChartScale < 0 ? 0 : nChartScale > 32 ? 32 : nChartScale];
}
