// The navigation overlays' functions in the upward calls below them.
#include "source/navoverlay/navoverlay_install.h"

#include "source/chart/chart_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/navoverlay/t_nav_overlay.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/ui_upcalls.h"

namespace {

LAYER_ID eView(S32 s32View) { return s32View == NAV_CURRENT_VIEW ? UNKNOWN_VIEW : (LAYER_ID)s32View; }
BOOLEAN bChartView(S32 s32View) { return NAVOVERLAY_bIsMyChartView(eView(s32View)); }
BOOLEAN bBirdsEyeView(S32 s32View) { return NAVOVERLAY_bIsMyBirdsEyeView(eView(s32View)); }

// The chart pane hands its own view context (graphics context, rotation,
// centre and window already set for the pane): the overlay draws into a
// copy of it, into the pane's window bitmap.
void vDrawChartOverlay(BITMAP* pBitmap, const NAV_VIEW_INFO* pView, BOOLEAN bRenderCursorWaypoint,
                       BOOLEAN bLeftPane) {
  if (pView == nullptr) return;
  NAV_VIEW_INFO nvi = *pView;
  if (pBitmap != nullptr) nvi.pBitmap = pBitmap;
  if (nvi.pBitmap == nullptr) return;
  NAVOVERLAY_vDrawChartOverlay(&nvi, bRenderCursorWaypoint, bLeftPane);
}
void vRenderSavedTracks(const NAV_VIEW_INFO* pView, U32 u32Mode) {
  if (pView == nullptr || pView->pBitmap == nullptr) return;
  NAV_VIEW_INFO nvi = *pView;
  NAVOVERLAY_vRenderSavedTracks(&nvi, u32Mode != 0 ? TRUE : FALSE);
}
void vDrawChartTwrSelected(BITMAP* pBitmap, const NAV_VIEW_INFO* pView, const U16* pu16Items) {
  if (pView == nullptr) return;
  NAV_VIEW_INFO nvi = *pView;
  if (pBitmap != nullptr) nvi.pBitmap = pBitmap;
  if (nvi.pBitmap == nullptr) return;
  NAVOVERLAY_vDrawChartTwrSelected(&nvi, pu16Items);
}

}  // namespace

void NAVOVERLAY_vInstall(void) {
  navov::vInstallPatternsAndDots();
  T_NAV_bIsMyChartView_Install(&bChartView);
  T_NAV_bIsMyBirdsEyeView_Install(&bBirdsEyeView);
  T_NAV_bIsMyChartCursorView_Install(&NAVOVERLAY_bIsMyChartCursorView);
  T_NAV_bIsMyBirdsEyeCursorView_Install(&NAVOVERLAY_bIsMyBirdsEyeCursorView);
  T_NAV_bIsMyChartPlusChartLeftView_Install(&NAVOVERLAY_bIsMyChartPlusChartLeftView);
  T_NAV_vDrawChartOverlay_Install(&vDrawChartOverlay);
  T_NAV_vRenderSavedTracks_Install(&vRenderSavedTracks);
  T_NAV_vDrawChartTwrSelected_Install(&vDrawChartTwrSelected);
  T_NAV_pGetScaleBarLengths_Install(&NAVOVERLAY_pGetScaleBarLengths);
  // The cursor info window: opened and filled from the chart-info task,
  // keyed by the navigation task.
  T_NAV_INFO_vSetup_Install(&NAVOVERLAY_INFO_vSetup);
  T_NAV_INFO_vFill_Install(&NAVOVERLAY_INFO_vFill);
  T_NAV_INFO_vReset_Install(&NAVOVERLAY_INFO_vReset);
  T_NAV_INFO_bHandleKeys_Install(&NAVOVERLAY_INFO_bHandleKeys);
  T_NAV_INFO_vRedrawGraph_Install(&NAVOVERLAY_INFO_vRedrawGraph);
}
