// The navigation overlays' functions in the upward calls below them.
#include "source/navoverlay/navoverlay_install.h"

#include "source/autopilot/t_keelar_sternix.h"
#include "source/chart/chart_upcalls.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/navcalc/nv_calc.h"
#include "source/navoverlay/t_nav_highway.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/navoverlay/t_nav_info_chart.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_info_weather.h"
#include "source/navoverlay/t_nav_infobox.h"
#include "source/navoverlay/t_nav_overlay.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/navoverlay/t_nav_radar_overlay.h"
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
// The weather view's chart pane hands its view context as the chart pane does.
void vRenderWeatherNavOverlay(BITMAP* pBitmap, const NAV_VIEW_INFO* pView) {
  if (pView == nullptr) return;
  NAV_VIEW_INFO nvi = *pView;
  if (pBitmap != nullptr) nvi.pBitmap = pBitmap;
  if (nvi.pBitmap == nullptr) return;
  NAVOVERLAY_WEATHER_vRenderWeatherNavOverlay(&nvi);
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

// The chart-info task's questions about the port and photo at the cursor.
BOOLEAN bPortAtCursor(const POINT* pCursor, POINT* pPort, U32* pu32Code) {
  S32 code = 0;
  if (!NAVOVERLAY_INFO_bGetPortAtCursor(pCursor, pPort, &code)) return FALSE;
  if (pu32Code != nullptr) *pu32Code = (U32)code;
  return TRUE;
}
BOOLEAN bPortHasPilotBook(const POINT* pPort, U32 u32Code) {
  (void)u32Code;
  return NAVOVERLAY_INFO_bPortHasPilotBookEntry(pPort, nullptr, 0, nullptr, 0, nullptr);
}
BOOLEAN bPhotoAt(const POSITION* pPosition, BOOLEAN bPort) {
  if (pPosition == nullptr) return FALSE;
  POINT at{0, 0};
  if (!NV_bUsable(nv_DegrToMeter(pPosition, &at))) return FALSE;
  static MAPCONTEXT2 s_Map;
  static FEATURECONTEXT2 s_Feature;
  return NAVOVERLAY_INFO_bSearchForPhoto(&at, &s_Map, &s_Feature, nullptr, bPort);
}

}  // namespace

void NAVOVERLAY_vInstall(void) {
  // The autopilot's followed track: its end point for the alarm ring and
  // the highway.
  T_KEELAR_vGetSternixEndPt_Install(&KEELAR_vGetSternixEndPt);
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
  T_NAV_vDrawHighwayOverlay_Install(&NAVOVERLAY_vDrawHighwayOverlay);
  T_NAV_vDrawHighwayCompass_Install(&NAVOVERLAY_vDrawHighwayCompass);
  T_NAV_vViewSnapshot_Install(&NAVOVERLAY_vViewSnapshot);
  T_NAV_bIsSnapshotPreviewShown_Install(&NAVOVERLAY_bIsSnapshotPreviewShown);
  T_NAV_vUnRegisterSnapshotPreviewLayer_Install(&NAVOVERLAY_vUnRegisterSnapshotPreviewLayer);
  // The cursor info window: opened and filled from the chart-info task,
  // keyed by the navigation task.
  T_NAV_INFO_vSetup_Install(&NAVOVERLAY_INFO_vSetup);
  T_NAV_INFO_vFill_Install(&NAVOVERLAY_INFO_vFill);
  T_NAV_INFO_vReset_Install(&NAVOVERLAY_INFO_vReset);
  T_NAV_INFO_bHandleKeys_Install(&NAVOVERLAY_INFO_bHandleKeys);
  T_NAV_INFO_vRedrawGraph_Install(&NAVOVERLAY_INFO_vRedrawGraph);
  T_NAV_INFO_vOpenPilotBook_Install(&NAVOVERLAY_INFO_vOpenPilotBook);
  T_NAV_INFO_vOpenPanoramicPhoto_Install(&NAVOVERLAY_INFO_vOpenPanoramicPhoto);
  T_NAV_INFO_bGetPortAtCursor_Install(&bPortAtCursor);
  T_NAV_INFO_bPortHasPilotBookEntry_Install(&bPortHasPilotBook);
  T_NAV_INFO_bSearchForPhoto_Install(&bPhotoAt);
  T_NAV_WEATHER_vHandleSatWxInfo_Install(&NAVOVERLAY_WEATHER_vHandleSatWxInfo);
  T_NAV_WEATHER_vRenderWeatherNavOverlay_Install(&vRenderWeatherNavOverlay);
  T_NAV_WEATHER_bIsMyWeatherCursorView_Install(&NAVOVERLAY_WEATHER_bIsMyWeatherCursorView);
  // The navigation info boxes of the readout row.
  NAVOVERLAY_vInstallInfoBoxes();
}
