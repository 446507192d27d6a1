// Calls of the chart view into later subsystems: the 3D chart view and the
// chart object descriptions. Each default does the least its callers need
// (source/lsvc/l_upcall.h) until the subsystem installs its own.
#pragma once

#include "source/chartengine/ch2_text.h"
#include "source/lsvc/l_upcall.h"
#include "source/chart/chart_types.h"
#include "source/imagery/itl_image.h"
#include "source/navcalc/nv_calc.h"
#include "source/serial/ais_manager.h"

// ------------------------------------------------------------ 3D chart view
// Default: no 3D view; nothing is visible in it, nothing clipped to it.
L_UPCALL_DECLARE(BOOLEAN, T_CHART_3D_bClipLineTo3DView,
                 (POINT * pA, POINT* pB, const GP_ROTCONTEXT* pRot, const NAV_VIEW_INFO* pView))
L_UPCALL_DECLARE(BOOLEAN, T_CHART_3D_bIn3DView, (const POINT* pPoint, U32 u32Mask, const NAV_VIEW_INFO* pView))
// The world boxes of the open 3D dataset's tiles, at most nCapacity of
// them copied into pBounds; *pnCount is the number copied. Default: no
// dataset, the count is 0.
L_UPCALL_DECLARE(void, T_CHART_3D_vGetTilesInCurrentDataset, (BOX_BOUNDS * pBounds, S32 nCapacity, S32* pnCount))
// Default: the point is left as it is.
L_UPCALL_DECLARE(void, T_CHART_3D_vProjectPoint,
                 (POINT * pPoint, S32 nAltitude, const POINT* pOffsetCentre, const POINT* pDataOrigin,
                  void* pDisplay))

// ------------------------------------------------------------ navigation info windows
// Defaults: no info windows; each traces what it was asked.
L_UPCALL_DECLARE(void, T_NAV_INFO_vFill, (const POINT* pPointMM, const POSITION* pPosition))
L_UPCALL_DECLARE(void, T_NAV_INFO_vSetup, (BOOLEAN bPhoto, BOOLEAN bShow))
L_UPCALL_DECLARE(void, T_NAV_INFO_vRedrawGraph, (void))
L_UPCALL_DECLARE(void, T_NAV_INFO_vOpenPilotBook, (const POINT* pPointMM))
L_UPCALL_DECLARE(void, T_NAV_INFO_vOpenPanoramicPhoto,
                 (const POINT* pPointMM, const POSITION* pPosition, BOOLEAN bIsPortPos))
// Default: no port lies at the cursor (FALSE).
L_UPCALL_DECLARE(BOOLEAN, T_NAV_INFO_bGetPortAtCursor, (const POINT* pPointMM, POINT* pPortMM, U32* pu32Code))
// Defaults: no pilot book, no photo (FALSE).
L_UPCALL_DECLARE(BOOLEAN, T_NAV_INFO_bPortHasPilotBookEntry, (const POINT* pPortMM, U32 u32Code))
L_UPCALL_DECLARE(BOOLEAN, T_NAV_INFO_bSearchForPhoto, (const POSITION* pPosition, BOOLEAN bPort))

// ------------------------------------------------------------ AIS targets for the cursor
// The nearest AIS target to a point within dMaxNM nautical miles (0 for
// any); FALSE when SAIS is off or there is none. The caller holds mutex 68.
// Default: the pool's valid targets with a valid position, the later of
// equally distant ones.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_bFindNearbyAisTarget, (const POINT* pPointMM, double dMaxNM, ais_DeviceInfo** ppTarget))
// Puts the chart cursor on the target and publishes ICLT, ICLN, ICHD, ICTD
// and ICND. Default: no AIS dialogs to move it, the bad click.
L_UPCALL_DECLARE(void, T_NAV_vCursorToAisPoint, (ais_DeviceInfo * pTarget))

// ------------------------------------------------------------ perspective overlays
// The compass strip and the route, target and boat of the perspective
// views. Default: nothing drawn.
L_UPCALL_DECLARE(void, T_NAV_vDrawHighwayCompass, (NAV_VIEW_INFO * pNVI))
L_UPCALL_DECLARE(void, T_NAV_vDrawHighwayOverlay, (NAV_VIEW_INFO * pNVI))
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
// Default: none (no scale bar is drawn).
L_UPCALL_DECLARE(const SCALE_BAR_LENGTHS*, T_NAV_pGetScaleBarLengths, (S32 nChartScale))
