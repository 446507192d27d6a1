// Calls of the chart view into later subsystems: the 3D chart view and the
// chart object descriptions. Each default does the least its callers need
// (lsvc/l_upcall.h) until the subsystem installs its own.
#pragma once

#include "chartengine/ch2_text.h"
#include "lsvc/l_upcall.h"
#include "source/chart/chart_types.h"

// ------------------------------------------------------------ 3D chart view
// Default: no 3D view; nothing is visible in it, nothing clipped to it.
L_UPCALL_DECLARE(BOOLEAN, T_CHART_3D_bClipLineTo3DView,
                 (POINT * pA, POINT* pB, const GP_ROTCONTEXT* pRot, const NAV_VIEW_INFO* pView))
L_UPCALL_DECLARE(BOOLEAN, T_CHART_3D_bIn3DView, (const POINT* pPoint, U32 u32Mask, const NAV_VIEW_INFO* pView))
// Default: no dataset; the pointer is left untouched and the count is 0.
L_UPCALL_DECLARE(void, T_CHART_3D_vGetTilesInCurrentDataset, (BOX_BOUNDS * *ppBounds, S32* pnCount))
// Default: the point is left as it is.
L_UPCALL_DECLARE(void, T_CHART_3D_vProjectPoint,
                 (POINT * pPoint, S32 nAltitude, const POINT* pOffsetCentre, const POINT* pDataOrigin,
                  void* pDisplay))

// ------------------------------------------------------------ chart object descriptions
// Selects the language and depth unit of the object descriptions that
// follow. Default: no descriptions; 0x80000000.
L_UPCALL_DECLARE(U32, xp_Init,
                 (U32 u32Language, RESOURCECONTEXT2* pChart, RESOURCECONTEXT2* pPsg, RESOURCECONTEXT2* pPanorama,
                  U32 u32DepthUnit))

// ------------------------------------------------------------ navigation overlays
// What the navigation overlays draw over a chart pane: boat, tracks,
// routes, waypoints and targets of the view context (bRenderCursorWaypoint
// FALSE for the inactive side of the chart-plus-chart view). Default:
// nothing is drawn.
L_UPCALL_DECLARE(void, T_NAV_vDrawChartOverlay,
                 (BITMAP * pBitmap, const NAV_VIEW_INFO* pView, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane))
// The saved tracks drawn into a chart image or pane. Default: nothing.
L_UPCALL_DECLARE(void, T_NAV_vRenderSavedTracks, (const NAV_VIEW_INFO* pView, U32 u32Mode))
// Only the selected navigation items, in the waypoint manager's chart
// preview. Default: nothing.
L_UPCALL_DECLARE(void, T_NAV_vDrawChartTwrSelected,
                 (BITMAP * pBitmap, const NAV_VIEW_INFO* pView, const U16* pTwrItemsToShow))
// The navigation items over the weather view's chart. Default: nothing.
L_UPCALL_DECLARE(void, T_NAV_WEATHER_vRenderWeatherNavOverlay, (BITMAP * pBitmap, const NAV_VIEW_INFO* pView))
// The scale bar's length in metres and its label for a chart scale.
// Default: a metric bar of 1, 2 or 5 times a power of ten, about 150
// pixels long at the equator.
struct SCALE_BAR_LENGTHS {
  S32 nMeters;
  char sNumber[8];
  const char* const* sUnits;  // text record of the unit
};
L_UPCALL_DECLARE(const SCALE_BAR_LENGTHS*, T_NAV_pGetScaleBarLengths, (S32 nChartScale))
