// Chart view and pane drawing.
#include "source/chart/t_chart_draw.h"

#include <math.h>
#include <string.h>

#include <atomic>
#include <functional>

#include "source/chartengine/gr_context.h"
#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/lsvc/l_tables.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart.h"
#include "source/chart/t_chart_callbacks.h"
#include "source/chart/t_chart_decor.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_orient.h"
#include "source/chart/t_chart_view.h"
#include "source/chart/u_chart_generic.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/navcalc/u_nav.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"
#include "source/ui/ui_upcalls.h"

namespace {

// Builds a per-language record that repeats the same English text; it lists 22 entries, which must
// match NUMBER_OF_LANGUAGES.
#define DRAW_TEXT_RECORD(name, text)                                                                            \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, text, text, text}
DRAW_TEXT_RECORD(Map_Offset_Active, "Map Offset Active");
DRAW_TEXT_RECORD(Loading_Charts, "Loading Charts");
DRAW_TEXT_RECORD(No_Chart, "No Chart");
DRAW_TEXT_RECORD(Overzoom, "Overzoom");

// Matches the 600 rows that T_CHART_vCopyBitmapRect clamps to, at 16-bit pixels.
constexpr S32 kSavedWidth = 800, kSavedHeight = 600;
constexpr U32 MAIN_GRP_MENU = 13;

// One buffer serves every pane; each pane saves and restores only its own window region.
alignas(16) U16 s_SavedBuffer[kSavedWidth * kSavedHeight];

// The state of one draw callback between refreshes.
struct CALLBACK_STATE {
  // The last callback's view context, used to steady the next view and to restore the density and
  // relative centre together with the saved copy.
  NAV_VIEW_INFO s_NVI{};
  // -1 makes the first callback see a width change, which resets the saved state.
  S32 s_nWindowWidth = -1;
  S32 s32SavedYOffset = 0;
  BOOLEAN s_bOverzoom = FALSE;
  BOOLEAN s_bNoChart = FALSE;
  // Records whether this callback has paused the chart task, so pause and wake signals always come
  // in pairs.
  BOOLEAN s_bChartTaskSleeping = FALSE;
  // Kept between callbacks so an unfinished fast render can go on in the next slice.
  MAPCONTEXT2 s_FastMapContext{};
};
// Main pane, left pane, popup, weather.
CALLBACK_STATE s_aCallback[4];
// The layer of the last drawn callback; -1 makes the first callback count as a layer change.
std::atomic<LAYER_ID> s_eView{(LAYER_ID)-1};
// Set by the popup draw and returned by T_CHART_ChartInPopupWindowCenterMM.
std::atomic<S32> s_ptPopupX{0}, s_ptPopupY{0};

COLOR colEntry(U32 i) { return G_COLOR_Load(gCOLOR_pcolColorTable + i); }

// y grows upward, so an empty window has top below bottom and is skipped; colour 100 is the same
// background used behind the upper-right strings.
void vFillWindow(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  if (pBitmap == nullptr || w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  G_BOX_vDrawFilled(pBitmap, colEntry(100), POINT{w.s32ClipLeft, w.s32ClipBottom},
                    (U32)(w.s32ClipRight - w.s32ClipLeft + 1), (U32)(w.s32ClipTop - w.s32ClipBottom + 1));
}

// Wraps the same static buffer in the given header on every call.
BITMAP* pSavedBitmap(BITMAP* pHeader) {
  return G_BUFFERS_pCreateBitmap(kSavedWidth, kSavedHeight, pHeader, s_SavedBuffer);
}

S32 nAbsRotationDiff(S32 a, S32 b) {
  S32 d = abs(a - b) % 360;
  return d > 180 ? 360 - d : d;
}

// Gives a density of 2^(32 - scale): scale 16 gives 65536, and each step up halves it. Scales at
// or below 1 give the largest S32, and scales above 31 give 1.
S32 nPixelsOfScale(S32 nScale) {
  if (nScale <= 1 || nScale > 31) return nScale <= 1 ? 0x7FFFFFFF : 1;
  return (S32)(1u << (32 - nScale));
}

// Marks AWAKE pending before signalling SLEEP, so the chart task sleeps until vWakeChartTask
// signals AWAKE.
void vPauseChartTask(CALLBACK_STATE& cb) {
  if (cb.s_bChartTaskSleeping) return;
  cb.s_bChartTaskSleeping = TRUE;
  (void)L_SEMA_SetPending(SEMA_CHART_AWAKE);
  (void)L_SEMA_Signal(SEMA_CHART_SLEEP);
}
void vWakeChartTask(CALLBACK_STATE& cb) {
  if (!cb.s_bChartTaskSleeping) return;
  cb.s_bChartTaskSleeping = FALSE;
  (void)L_SEMA_Signal(SEMA_CHART_AWAKE);
}

// A quick render slice that ran out of its time: the view draws again for
// the next slice, and the chart task goes on meanwhile. The chart task is
// paused for one slice at a time only: a quick render restarted again and
// again (the boat moving the view) would otherwise hold it past its 5 s
// wait, and its render would be given up.
void vSliceUnfinished(CALLBACK_STATE& cb) {
  vWakeChartTask(cb);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// On a successful send the message belongs to the mailbox; it is freed here only when the send
// fails.
void vSendWakeUp(void) {
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  if (msg == nullptr) return;
  memset(msg, 0, sizeof *msg);
  msg->Cmd = CMD_ID_CHART_WAKE_UP;
  if (L_MBOX_Send(M_CHART, msg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(msg);
}

// r starts as nullptr, and the lookup's result is not checked.
RESOURCECONTEXT2* pResourceOf(const MAPCONTEXT2& map) {
  RESOURCECONTEXT2* r = nullptr;
  (void)T_CHART_bGetResourceContext(&r, map.sMapHeader.iChartDeviceId);
  return r;
}

// nPixelsPerMMM of the chosen map and zoom.
S32 nPixelsOfMap(const MAPCONTEXT2& map) {
  // v is the map's pixel density in 20-bit fixed point, rounded. Positive zoom scaling shifts it
  // down, negative (overzoom) shifts it up, with both shifts capped. For example, resolution 1000
  // over 16000 mm gives 65536, and scaling 1 gives 32768. A map with no height falls back to the
  // scale-16 density.
  const S64 T = map.sMapHeader.slTopInMercatorMeters, B = map.sMapHeader.slBottomInMercatorMeters;
  if (T <= B) return nPixelsOfScale(16);
  const S64 v = (((S64)map.sMapHeader.slResolutionY << 20) + (T - B) / 2) / (T - B);
  const S32 s = map.sMapZoom.iScaling;
  return (S32)(s >= 0 ? v >> (s > 62 ? 62 : s) : v << (-s > 30 ? 30 : -s));
}

enum KIND { KIND_CHART, KIND_POPUP, KIND_WEATHER };

// The part of every callback after the view context is made: steadying,
// reuse of the saved copy, the pool, the fast render, saving, strings and
// overlay.
struct PANE {
  // The kind selects the pool flag, the saved-copy routine, the density key, the strings and the
  // overlay.
  KIND eKind;
  BOOLEAN bLeftPane;
  // The popup shares the main pane's bitmap state but has its own callback slot.
  CHART_BITMAP_STATE* pState;
  CALLBACK_STATE* pcb;
  BITMAP* pScreen;
  // wb is a copy of the screen header clipped to the window; all of the pane's drawing goes
  // through it.
  BITMAP wb;
  const WINDOW_SPECIFICATION* ws;
  NAV_VIEW_INFO v;
  BOOLEAN bMapOffset;
  // Set by vVesselOffset; it makes the pool lookup use the offset and allows one recomputation.
  BOOLEAN bDoOffset;
  BOOLEAN bCursorActive;
  // Set when a card is open and no picture was drawn; it makes the strings show Loading Charts.
  BOOLEAN bLakeWithoutPicture;
  // Passed through to the popup overlay only.
  const U16* pItems;
};

// The popup copies rows of its rectangle only; the other kinds copy their window region.
void vSave(PANE& p) {
  BITMAP saved;
  pSavedBitmap(&saved);
  const WINDOW_LOCATION& w = p.ws->drawWindow;
  if (p.eKind == KIND_POPUP)
    T_CHART_vCopyBitmapRect(p.pScreen, &saved, w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop);
  else
    T_CHART_vCopyBitmap(&saved, p.pScreen, &w);
}
void vRestore(PANE& p) {
  BITMAP saved;
  pSavedBitmap(&saved);
  const WINDOW_LOCATION& w = p.ws->drawWindow;
  if (p.eKind == KIND_POPUP)
    T_CHART_vCopyBitmapRect(&saved, p.pScreen, w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop);
  else
    T_CHART_vCopyBitmap(p.pScreen, &saved, &w);
}

// The bar sits 2 pixels in from the left, centred on half the window height.
void vScaleBar(PANE& p) {
  T_CHART_vRenderChartScale(&p.v, p.ws->drawWindow.s32ClipLeft + 2,
                            p.ws->drawWindow.s32ClipBottom + p.v.nWindowHeight / 2, std_11x14_font_def_ptr.load());
}

void vMapBorders(PANE& p) { T_CHART_vRenderMapBorders(T_CHART_Tables().pMapDirectory, &p.v); }

// The fast render's start (the state is FAST_IN_PROGRESS or
// PARTIAL_PLUS_FAST_IN_PROGRESS already).
void vStartFastRender(PANE& p) {
  CALLBACK_STATE& cb = *p.pcb;
  RENDERING_STATE& S = p.pState->eSavedBitmapState;
  // Scales outside 8 to 25 have no zoom level and no grid spacing: no
  // chart and no grid.
  const bool bScale = p.v.nChartScale >= 8 && p.v.nChartScale <= 25;
  // Without a chart the state becomes complete, so the next callback restores this picture instead
  // of trying again.
  auto noChart = [&] {
    p.v.nPixelsPerMMM = nPixelsOfScale(p.v.nChartScale);
    if (bScale) T_CHART_vRenderLatLonLines(&p.v, FALSE);
    if (p.eKind == KIND_CHART) T_NAV_vRenderSavedTracks(&p.v, 0);
    cb.s_bNoChart = TRUE;
    cb.s_bOverzoom = FALSE;
    S = SBS_COMPLETE;
  };
  if (!T_CHART_bChartsAreLoaded() || !bScale) {
    noChart();
    vScaleBar(p);
    return;
  }
  // The chart task is paused before the view is chosen and rendered, and it is woken on every
  // finishing path.
  vPauseChartTask(cb);
  T_CHART_vInitializeMapContext(&cb.s_FastMapContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_ZV2, p.v.nChartScale, &p.v.ptOffsetCenterMM,
                                          &cb.s_FastMapContext, &p.v.ptCenterRel, 6, nullptr, nullptr, TRUE);
  const MAPVIEW2& mv = cb.s_FastMapContext.sMapView;
  // A failure or a view with no height counts as no chart, but map outlines are still drawn.
  if (e != CHART_OK || mv.sPointRightTop.y == mv.sPointLeftBottom.y) {
    noChart();
    vMapBorders(p);
    vWakeChartTask(cb);
    vScaleBar(p);
    return;
  }
  // The density comes from the chosen map so grid, tracks and overlays line up with it.
  p.v.nPixelsPerMMM = nPixelsOfMap(cb.s_FastMapContext);
  BOOLEAN bGrid = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SCLG"), &bGrid) && bGrid) T_CHART_vRenderLatLonLines(&p.v, TRUE);
  // Starts the render with FALSE; vFinishPane continues it with TRUE.
  if (T_CHART_eRenderFastMap(&cb.s_FastMapContext, pResourceOf(cb.s_FastMapContext), &p.v, FALSE) == CHART_OK) {
    vMapBorders(p);
    vWakeChartTask(cb);
    if (p.eKind != KIND_POPUP) vSendWakeUp();
    // FAST_IN_PROGRESS becomes FAST_COMPLETE, and PARTIAL_PLUS_FAST_IN_PROGRESS becomes
    // PARTIAL_PLUS_FAST_COMPLETE.
    S = S == SBS_FAST_IN_PROGRESS ? SBS_FAST_COMPLETE : SBS_PARTIAL_PLUS_FAST_COMPLETE;
  } else {
    vSliceUnfinished(cb);
  }
  cb.s_bNoChart = FALSE;
  // Negative chart scaling means the map is drawn past its own zoom, which sets the overzoom flag.
  cb.s_bOverzoom = cb.s_FastMapContext.sChartView.iScaling < 0 ? TRUE : FALSE;
  vScaleBar(p);
}

// The pool lookup with the view's flags.
BOOLEAN bAskPool(PANE& p, BOOLEAN* pbOverzoom, BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset) {
  const BOOLEAN bChartView = p.eKind == KIND_WEATHER ? FALSE : TRUE;
  const U32 u32Pane = p.bLeftPane ? 1 : 0;
  return T_CHART_bRenderingAvailable(&p.v, p.ws->drawWindow.s32ClipLeft, p.ws->drawWindow.s32ClipBottom, pbOverzoom,
                                     pbCovered, pbComplete, bChartView, bHasOffset, u32Pane);
}

// Steps 15 to 23 of every callback.
void vFinishPane(PANE& p, const std::function<void(PANE&)>& redoOffset) {
  CALLBACK_STATE& cb = *p.pcb;
  CHART_BITMAP_STATE& st = *p.pState;
  RENDERING_STATE& S = st.eSavedBitmapState;
  const LAYER_ID eView = p.ws->currentLayer;
  // A layer change resets only the popup's state, but invalidates both the main and left states so
  // the split panes redraw.
  if (eView != s_eView.load()) {
    s_eView = eView;
    if (p.eKind == KIND_POPUP) {
      S = SBS_NONE;
    } else {
      T_CHART_pBitmapState(CHART_TYPE_MAIN)->bInvalidateSavedBitmap = TRUE;
      T_CHART_pBitmapState(CHART_TYPE_LEFT)->bInvalidateSavedBitmap = TRUE;
    }
  }
  if (st.bInvalidateSavedBitmap) {
    S = SBS_NONE;
    st.bInvalidateSavedBitmap = FALSE;
  } else if (S != SBS_NONE) {
    const NAV_VIEW_INFO& o = cb.s_NVI;
    // h is half a pixel in millimetres: a density of 65536 gives 16 mm per pixel and h 8.
    const S32 h = o.nPixelsPerMMM > 0 ? (S32)((1048576 / (S64)o.nPixelsPerMMM) / 2) : 0;
    // Within 4 degrees of rotation, the same scale and half a pixel of centre, the previous
    // rotation and centres are reused, so the saved copy lines up with the view.
    if (nAbsRotationDiff(o.nChartRotation, p.v.nChartRotation) <= 4 && o.nChartScale == p.v.nChartScale &&
        abs(o.ptOffsetCenterMM.x - p.v.ptOffsetCenterMM.x) < h && abs(o.ptOffsetCenterMM.y - p.v.ptOffsetCenterMM.y) < h) {
      p.v.nChartRotation = o.nChartRotation;
      p.v.ptCenterMM = o.ptCenterMM;
      p.v.ptOffsetCenterMM = o.ptOffsetCenterMM;
      p.v.RotContext = o.RotContext;
    } else {
      S = SBS_NONE;
    }
  }
  bool bDrawn = false;  // something was drawn this time (the saved copy is made)
  // The saved copy is restored when the pool has nothing new and the last render finished.
  if (!st.bBitmapUpdateAvailable && (S == SBS_FAST_COMPLETE || S == SBS_PARTIAL_PLUS_FAST_COMPLETE || S == SBS_COMPLETE)) {
    vRestore(p);
    p.v.nPixelsPerMMM = cb.s_NVI.nPixelsPerMMM;
    p.v.ptCenterRel = cb.s_NVI.ptCenterRel;
  } else {
    st.bBitmapUpdateAvailable = FALSE;
    BOOLEAN bOverzoom = FALSE, bCovered = FALSE, bComplete = FALSE;
    BOOLEAN bFound;
    // If the pool changed rotation or density, the offset is recomputed with the new density and
    // the pool is asked once more.
    if (p.bDoOffset) {
      const S32 nRot = p.v.nChartRotation, nPix = p.v.nPixelsPerMMM;
      bFound = bAskPool(p, &bOverzoom, &bCovered, &bComplete, TRUE);
      if (bFound && (p.v.nChartRotation != nRot || p.v.nPixelsPerMMM != nPix)) {
        redoOffset(p);
        bFound = bAskPool(p, &bOverzoom, &bCovered, &bComplete, TRUE);
      }
    } else {
      bFound = bAskPool(p, &bOverzoom, &bCovered, &bComplete, p.bCursorActive);
    }
    const bool bLake = CHART_GENERIC_bIsChartCardOpen() != FALSE && p.eKind != KIND_POPUP;
    // A covering pool image is used, except while a partial-plus-fast render is running and the
    // pool image is not complete.
    if (bFound && bCovered &&
        (!(S == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || S == SBS_PARTIAL_PLUS_FAST_COMPLETE) || bComplete)) {
      cb.s_bOverzoom = bOverzoom;
      cb.s_bNoChart = FALSE;
      vScaleBar(p);
      vWakeChartTask(cb);
      S = SBS_COMPLETE;
      bDrawn = true;
    } else if (bFound && !bCovered && (S == SBS_NONE || S == SBS_FAST_COMPLETE || S == SBS_PARTIAL_PLUS_FAST_COMPLETE)) {
      if (bLake) {
        vScaleBar(p);
      } else {
        S = SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
        vStartFastRender(p);
      }
      bDrawn = true;
    } else if (S != SBS_NONE) {
      vRestore(p);
      p.v.nPixelsPerMMM = cb.s_NVI.nPixelsPerMMM;
      p.v.ptCenterRel = cb.s_NVI.ptCenterRel;
      if (S == SBS_FAST_IN_PROGRESS || S == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS) {
        vPauseChartTask(cb);
        if (T_CHART_eRenderFastMap(&cb.s_FastMapContext, pResourceOf(cb.s_FastMapContext), &p.v, TRUE) == CHART_OK) {
          vMapBorders(p);
          vWakeChartTask(cb);
          S = S == SBS_FAST_IN_PROGRESS ? SBS_FAST_COMPLETE : SBS_PARTIAL_PLUS_FAST_COMPLETE;
        } else {
          vSliceUnfinished(cb);
        }
        vScaleBar(p);
        bDrawn = true;
      }
    } else {
      // With no state and no pool image, the window is cleared and a fresh fast render starts.
      vFillWindow(p.pScreen, p.ws->drawWindow);
      if (p.eKind == KIND_WEATHER) {
        S = SBS_FAST_IN_PROGRESS;
        // With a card open the weather pane returns here, so nothing is published, saved, labelled
        // or overlaid.
        if (bLake) return;
        vStartFastRender(p);
      } else if (bLake) {
        p.v.nPixelsPerMMM =
            cb.s_NVI.nChartScale == p.v.nChartScale ? cb.s_NVI.nPixelsPerMMM : nPixelsOfScale(p.v.nChartScale);
        if (cb.s_NVI.nChartScale == p.v.nChartScale) p.v.ptCenterRel = cb.s_NVI.ptCenterRel;
        vScaleBar(p);
        p.bLakeWithoutPicture = TRUE;
      } else {
        S = SBS_FAST_IN_PROGRESS;
        vStartFastRender(p);
      }
      bDrawn = true;
    }
  }
  // Publication and saving.
  const bool bInactiveSide = p.eKind == KIND_CHART && eView == CHART_PLUS_CHART_VIEW_PRIORITY &&
                             p.ws->drawWindowType != p.ws->activeWindow;
  if (!bInactiveSide) {
    const FOURCHARID k = p.eKind == KIND_WEATHER ? FCID("IWPM") : FCID("ICPM");
    S32 old = 0;
    // The density is written only when it is missing or has changed.
    if (!H_DATABASE_bFetchS32(k, &old) || old != p.v.nPixelsPerMMM)
      (void)H_DATABASE_bUpdateEverythingS32(k, p.v.nPixelsPerMMM, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  // The copy is saved before the strings and overlay, so a later restore gives the bare chart and
  // those are drawn fresh every time.
  if (bDrawn) vSave(p);
  // Remembered for steadying the next callback.
  cb.s_NVI = p.v;
  // Strings.
  const bool bLakeOpen = CHART_GENERIC_bIsChartCardOpen() != FALSE;
  DB_TEXT_RECORD s1 = p.bMapOffset ? Map_Offset_Active : nullptr;
  DB_TEXT_RECORD s2 = nullptr;
  // Loading Charts takes precedence over No Chart.
  if (!T_CHART_bChartsAreLoaded() || p.bLakeWithoutPicture) s2 = Loading_Charts;
  else if (cb.s_bNoChart) s2 = No_Chart;
  DB_TEXT_RECORD s3 = nullptr;
  // Overzoom always shows in the popup; elsewhere it shows only with no card open and not in POS
  // mode.
  if (cb.s_bOverzoom && (p.eKind == KIND_POPUP || (!bLakeOpen && !U_CHART_GENERIC_bIsPOSMode()))) s3 = Overzoom;
  T_CHART_vDrawUpperRightStrings(&p.wb, p.ws, p.v.nWindowWidth, s1, s2, s3);
  // Overlay.
  if (p.eKind == KIND_POPUP) T_NAV_vDrawChartTwrSelected(&p.wb, &p.v, p.pItems);
  else if (p.eKind == KIND_WEATHER) T_NAV_WEATHER_vRenderWeatherNavOverlay(&p.wb, &p.v);
  else T_NAV_vDrawChartOverlay(&p.wb, &p.v, bInactiveSide ? FALSE : TRUE, p.bLeftPane);
}

// The window bitmap, view context basics and graphics context of a pane.
void vPrepare(PANE& p, BITMAP* pBitmap, const WINDOW_SPECIFICATION* ws, S32 nScale, BOOLEAN bClipHeight) {
  // wb copies the screen header with every clip field set to the window. The height is the
  // window's when bClipHeight is set, and the full bitmap's otherwise.
  p.pScreen = pBitmap;
  p.ws = ws;
  p.wb = *pBitmap;
  const WINDOW_LOCATION& w = ws->drawWindow;
  p.wb.s32ClipLeft = p.wb.s32ClipLeft_full_screen = w.s32ClipLeft;
  p.wb.s32ClipRight = p.wb.s32ClipRight_full_screen = w.s32ClipRight;
  p.wb.s32ClipBottom = p.wb.s32ClipBottom_full_screen = w.s32ClipBottom;
  p.wb.s32ClipTop = p.wb.s32ClipTop_full_screen = w.s32ClipTop;
  p.v.pBitmap = &p.wb;
  p.v.nChartScale = nScale;
  p.v.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  p.v.nWindowHeight = bClipHeight ? w.s32ClipTop - w.s32ClipBottom + 1 : pBitmap->pixels_high;
  p.v.nPixelsPerMMM = nPixelsOfScale(nScale);
}

// The context draws into wb's buffer, with its clip area set to the window.
void vInitGC(PANE& p) {
  GR_CONTEXT* gc = &p.v.GrContext;
  (void)gr_InitGC(gc, p.wb.pixels_wide, p.wb.pixels_high, p.wb.pBuffer);
  (void)gr_SetPatternStatus(gc, 0);
  (void)gr_SetBitmapZoom(gc, 1, 1);
  (void)gr_SetBitmapDirection(gc, 0);
  (void)gr_SetTranspAttr(gc, 0, 15);
  const WINDOW_LOCATION& w = p.ws->drawWindow;
  (void)gr_SetClipArea(gc, w.s32ClipLeft, w.s32ClipBottom, p.v.nWindowWidth, p.v.nWindowHeight);
}

// A value above 359 is reduced once, so 360 becomes 0; rotation 0 leaves the reset context.
void vSetRotation(NAV_VIEW_INFO& v, S32 nRotation) {
  (void)gr_ResetRotationContext(&v.RotContext);
  if (nRotation > 359) nRotation -= 360;
  v.nChartRotation = nRotation;
  if (nRotation != 0) (void)gr_SetRotationAngle(&v.RotContext, nRotation);
}

// Centre point and border distances of the window.
void vCentre(PANE& p, S32 s32YOffset) {
  const WINDOW_LOCATION& w = p.ws->drawWindow;
  // With a negative left clip, the centre is half the width from x 0. y adds half the instrument Y
  // offset.
  p.v.CenterOffset.x = w.s32ClipLeft < 0 ? p.v.nWindowWidth / 2 : w.s32ClipLeft + p.v.nWindowWidth / 2;
  p.v.CenterOffset.y = w.s32ClipBottom + p.v.nWindowHeight / 2 + s32YOffset / 2;
  const S32 x = p.v.CenterOffset.x, y = p.v.CenterOffset.y;
  // Passes the distances from the centre to the left, right, bottom and full-bitmap top.
  T_CHART_vSetBorders(x - w.s32ClipLeft, w.s32ClipRight + 1 - x, y, p.pScreen->pixels_high - y);
}

// Cursor of a pane: the cursor test, ICAC and the cursor keys.
bool bCursor(LAYER_ID eView, SPLIT_WINDOW_TYPE eActive, SPLIT_WINDOW_TYPE eDrawn, bool bWeather, POINT* pCentre,
             F32* pfHeading) {
  const bool bMine = bWeather ? T_NAV_WEATHER_bIsMyWeatherCursorView(eView, eActive) != FALSE
                              : T_NAV_bIsMyChartCursorView(eView, eActive) != FALSE;
  if (!bMine) return false;
  // In chart-plus-chart or chart-plus-weather splits, only the active side uses the cursor.
  if ((eView == CHART_PLUS_CHART_VIEW_PRIORITY || eView == CHART_PLUS_SATWX_VIEW_PRIORITY) && eDrawn != eActive)
    return false;
  BOOLEAN bIcac = FALSE;
  S32 y = 0, x = 0;
  F32 f = 0.0f;
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &bIcac) || !bIcac) return false;
  // ICLT is read into y and ICLN into x; a failed fetch means no cursor.
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &y) || !H_DATABASE_bFetchS32(FCID("ICLN"), &x) ||
      !H_DATABASE_bFetchFloat(bWeather ? FCID("ICHD") : FCID("ICHH"), &f))
    return false;
  *pCentre = POINT{x, y};
  *pfHeading = f;
  return true;
}

// The look-ahead offset of the chart view (step 13) and the map offset
// of the final centre (step 14).
void vVesselOffset(PANE& p, S32 nPixelsForOffset) {
  NAV_VIEW_INFO& v = p.v;
  if (p.bCursorActive) {
    T_CHART_vUpdateVesselOffset(0.0f, 0.0f, p.bLeftPane);
    p.bDoOffset = FALSE;
  } else {
    v.ptCenterMM = v.ptBoatMM;
    NAV_VIEW_INFO copy = v;
    U32 u32Scor = 0;
    (void)H_DATABASE_bFetchU32(FCID("SCOR"), &u32Scor);
    F32 fAngle = 0.0f;
    if (T_CHART_bGetVesselOffsetAngle(u32Scor != 0 ? TRUE : FALSE, v.fBoatHeading, p.bLeftPane, &fAngle))
      copy.fBoatHeading = fAngle;
    F32 dx = 0.0f, dy = 0.0f;
    p.bDoOffset = T_CHART_bGetVesselOffsetMMDistance(&copy, nPixelsForOffset, &dx, &dy, p.bLeftPane);
    const FOURCHARID kLast = p.bLeftPane ? FCID("OLLC") : FCID("OMLC");
    if (p.bDoOffset) {
      // The offset is added in float and truncated back to whole millimetres.
      v.ptCenterMM.x = (S32)((F32)v.ptCenterMM.x + dx);
      v.ptCenterMM.y = (S32)((F32)v.ptCenterMM.y + dy);
      T_CHART_vUpdateVesselOffset(dx, dy, p.bLeftPane);
      (void)H_DATABASE_bUpdateEverythingFloat(kLast, copy.fBoatHeading, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    } else {
      T_CHART_vUpdateVesselOffset(0.0f, 0.0f, p.bLeftPane);
      (void)H_DATABASE_bUpdateEverythingFloat(kLast, -380.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    }
    (void)H_DATABASE_bUpdateEverythingFloat(p.bLeftPane ? FCID("OLPC") : FCID("OMPC"), v.fBoatHeading, P_NORMAL,
                                            D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  p.bMapOffset = T_CHART_bApplyMapOffset(&v.ptCenterMM, &v.ptOffsetCenterMM);
}

}  // namespace

// 0 means no change; the caller skips it. For example, 25 gives 14 and 60 gives 15.
S32 T_CHART_nAutoZoomScaleForMph(double v) {
  if (v < 6.0) return 0;
  if (v <= 20.0) return 13;
  if (v <= 49.0) return 14;
  return 15;
}

// For each axis, the density that just fits the boat-to-destination distance is s = size << 20 /
// distance. With l = floor(log2 s), the scale 32 - l has density at or below s. For example, 800
// pixels over 12800 mm gives 65536, l 16, scale 16. The larger of the two axes wins and is clamped
// to 8..25. Then 9 or less gives 10, and up to 18 gets one step more.
S32 T_CHART_nAutoRangeScale(S32 nWindowWidth, S32 nWindowHeight, const POINT* pBoat, const POINT* pDest) {
  auto axis = [](S32 size, S64 d) {
    const U64 dist = d < 0 ? (U64)-d : (U64)d;
    const U32 s = (U32)(((U64)(U32)size << 20) / (dist > 0 ? dist : 1));
    if (s <= 1) return 32;
    S32 l = 0;
    for (U32 t = s; t > 1; t >>= 1) l++;
    return 32 - l;
  };
  S32 n = axis(nWindowWidth, (S64)pDest->x - pBoat->x);
  const S32 ny = axis(nWindowHeight - 105, (S64)pDest->y - pBoat->y);
  if (ny > n) n = ny;
  if (n > 25) n = 25;
  if (n < 8) n = 8;
  if (n <= 9) return 10;
  if (n <= 18) return n + 1;
  return n;
}

// SCOT moves north into y and SCON moves east into x. A failed fetch or a zero offset copies the
// centre and returns FALSE. x wraps across the date line, and y is clamped to plus or minus
// CHART_MAX_Y_MM.
BOOLEAN T_CHART_bApplyMapOffset(const POINT* pCenter, POINT* pOffsetCenter) {
  S32 nNorth = 0, nEast = 0;
  *pOffsetCenter = *pCenter;
  if (!H_DATABASE_bFetchS32(FCID("SCOT"), &nNorth) || !H_DATABASE_bFetchS32(FCID("SCON"), &nEast) ||
      (nNorth == 0 && nEast == 0))
    return FALSE;
  S64 x = (S64)pCenter->x + nEast, y = (S64)pCenter->y + nNorth;
  if (x > CHART_HALF_WORLD_MM) x -= CHART_WORLD_WIDTH_MM;
  else if (x < -CHART_HALF_WORLD_MM) x += CHART_WORLD_WIDTH_MM;
  if (y > CHART_MAX_Y_MM) y = CHART_MAX_Y_MM;
  if (y < -CHART_MAX_Y_MM) y = -CHART_MAX_Y_MM;
  *pOffsetCenter = POINT{(S32)x, (S32)y};
  return TRUE;
}

POINT T_CHART_ChartInPopupWindowCenterMM(void) { return POINT{s_ptPopupX.load(), s_ptPopupY.load()}; }

void CHART_vDrawChartView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* ws) {
  if (pBitmap == nullptr || ws == nullptr) return;
  PANE p{};
  p.eKind = KIND_CHART;
  // Only the left window of a chart-plus-chart split is the left pane; it uses slot 1, and
  // everything else uses slot 0.
  p.bLeftPane = ws->currentLayer == CHART_PLUS_CHART_VIEW_PRIORITY && ws->drawWindowType == SPLIT_LEFT_WINDOW;
  p.pState = T_CHART_pBitmapState(p.bLeftPane ? CHART_TYPE_LEFT : CHART_TYPE_MAIN);
  p.pcb = &s_aCallback[p.bLeftPane ? 1 : 0];
  const FOURCHARID kScale = p.bLeftPane ? FCID("SNCL") : FCID("SNCS");
  CALLBACK_STATE& cb = *p.pcb;

  // Auto zoom.
  BOOLEAN bSazm = FALSE, bIazr = FALSE, bIaro = FALSE;
  // Auto zoom needs SAZM and either IAZR or IARO. The new scale is written to the pane's scale key
  // and read back below.
  if (H_DATABASE_bFetchBoolean(FCID("SAZM"), &bSazm) && bSazm &&
      ((H_DATABASE_bFetchBoolean(FCID("IAZR"), &bIazr) && bIazr) ||
       (H_DATABASE_bFetchBoolean(FCID("IARO"), &bIaro) && bIaro))) {
    const S32 n = T_CHART_nAutoZoomScaleForMph(T_CHART_fSpeedMph());
    if (n != 0 && T_CHART_bTakeUpdateAutoZoomScale())
      (void)H_DATABASE_bUpdateValueS32(kScale, n, P_NORMAL);
  }
  // The chart in the waypoint manager's popup.
  if (T_CHART_bChartInPopupWindow()) {
    U32 u32Menu = 0;
    BOOLEAN bValid = FALSE;
    const bool bHave = H_DATABASE_bFetchU32(FCID("CMNU"), &u32Menu, &bValid) && bValid;
    // While the popup chart is on, this pane is blanked when the menu is missing, not valid, or
    // the main group menu. Otherwise the popup is turned off and the chart is drawn.
    if (!bHave || u32Menu == MAIN_GRP_MENU) {
      vFillWindow(pBitmap, ws->drawWindow);
      return;
    }
    T_CHART_vEnableChartInPopupWindow(FALSE);
  }
  U32 u32Scor = 0;
  S32 nScale = 0, nBoatY = 0, nBoatX = 0;
  F32 fBoatHeading = 0.0f;
  if (!H_DATABASE_bFetchU32(FCID("SCOR"), &u32Scor) || !H_DATABASE_bFetchS32(kScale, &nScale) ||
      !T_CHART_bCheckErrorConditions(&nBoatY, &nBoatX, &fBoatHeading)) {
    vFillWindow(pBitmap, ws->drawWindow);
    return;
  }
  vPrepare(p, pBitmap, ws, nScale, FALSE);
  NAV_VIEW_INFO& v = p.v;
  v.ptBoatMM = POINT{nBoatX, nBoatY};
  v.fBoatHeading = fBoatHeading;
  POINT cursor{0, 0};
  F32 fCursorHeading = 0.0f;
  p.bCursorActive = bCursor(ws->currentLayer, ws->activeWindow, ws->drawWindowType, false, &cursor, &fCursorHeading);
  v.bCursorActive = p.bCursorActive;
  // The cursor's position and heading replace the boat's as the view centre.
  v.ptCenterMM = p.bCursorActive ? cursor : v.ptBoatMM;
  v.fHeading = p.bCursorActive ? fCursorHeading : fBoatHeading;
  p.bMapOffset = T_CHART_bApplyMapOffset(&v.ptCenterMM, &v.ptOffsetCenterMM);
  const S32 nRotation = T_CHART_s32GetChartOrientationAngle(p.bCursorActive ? TRUE : FALSE);
  // In boat mode the orientation angle is published under ICHH.
  if (!p.bCursorActive)
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICHH"), (F32)nRotation, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  vSetRotation(v, nRotation);
  vInitGC(p);
  // A width change or a new instrument Y origin invalidates the saved copy.
  if (v.nWindowWidth != cb.s_nWindowWidth) {
    cb.s_nWindowWidth = v.nWindowWidth;
    p.pState->eSavedBitmapState = SBS_NONE;
  }
  const S32 s32YOffset = T_INFO_s32Instrumentation2_Chart_YOrigin(ws->currentLayer, ws->drawWindowType);
  if (s32YOffset != cb.s32SavedYOffset) {
    cb.s32SavedYOffset = s32YOffset;
    p.pState->eSavedBitmapState = SBS_NONE;
  }
  vCentre(p, s32YOffset);
  if (p.bCursorActive) {
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ICPX"), v.CenterOffset.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ICPY"), v.CenterOffset.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  // Auto range.
  U32 u32Inip = 0, u32Idwp = 0xFFFF;
  BOOLEAN bSars = FALSE, bIcac = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("ICAC"), &bIcac);
  bIaro = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("IARO"), &bIaro);
  // Auto range needs a nonzero INIP, a destination other than 0xFFFF, SARS set, and neither the
  // cursor nor IARO active.
  if (H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip) && u32Inip != 0 && H_DATABASE_bFetchU32(FCID("IDWP"), &u32Idwp) &&
      u32Idwp != 0xFFFF && H_DATABASE_bFetchBoolean(FCID("SARS"), &bSars) && bSars && !bIcac && !bIaro) {
    const WAYPOINT* pWp = T_NAV_TWR_pGetWaypoint((U16)u32Idwp);
    if (pWp != nullptr) {
      const S32 n = T_CHART_nAutoRangeScale(v.nWindowWidth, v.nWindowHeight, &v.ptBoatMM, &pWp->pt);
      if (n != v.nChartScale) {
        (void)H_DATABASE_bUpdateValueS32(kScale, n, P_NORMAL);
        (void)H_DATABASE_bFetchS32(kScale, &v.nChartScale);
        v.nPixelsPerMMM = nPixelsOfScale(v.nChartScale);
      }
    }
  }
  // The first offset uses the scale density; the redo in vFinishPane uses the density the pool
  // gave.
  vVesselOffset(p, nPixelsOfScale(v.nChartScale));
  vFinishPane(p, [](PANE& q) { vVesselOffset(q, q.v.nPixelsPerMMM); });
}

void T_CHART_vDrawChartInPopupWindow(BITMAP* pBitmap, const WINDOW_SPECIFICATION* ws, const POINT* pCenter,
                                     const U16* pTwrItemsToShow) {
  if (pBitmap == nullptr || ws == nullptr || pCenter == nullptr || !T_CHART_bChartInPopupWindow()) return;
  // The centre is published before the scale and boat checks, so it holds even when the window is
  // blanked.
  s_ptPopupX = pCenter->x;
  s_ptPopupY = pCenter->y;
  S32 nScale = 0, nBoatY = 0, nBoatX = 0;
  F32 fBoatHeading = 0.0f;
  if (!H_DATABASE_bFetchS32(FCID("INCN"), &nScale) || !T_CHART_bCheckErrorConditions(&nBoatY, &nBoatX, &fBoatHeading)) {
    vFillWindow(pBitmap, ws->drawWindow);
    return;
  }
  PANE p{};
  p.eKind = KIND_POPUP;
  p.pState = T_CHART_pBitmapState(CHART_TYPE_MAIN);
  p.pcb = &s_aCallback[2];
  p.pItems = pTwrItemsToShow;
  vPrepare(p, pBitmap, ws, nScale, TRUE);
  NAV_VIEW_INFO& v = p.v;
  v.ptBoatMM = POINT{nBoatX, nBoatY};
  v.fBoatHeading = v.fHeading = fBoatHeading;
  v.ptCenterMM = *pCenter;
  p.bMapOffset = T_CHART_bApplyMapOffset(&v.ptCenterMM, &v.ptOffsetCenterMM);
  // The popup takes the boat-mode orientation and is centred with no instrument Y offset.
  vSetRotation(v, T_CHART_s32GetChartOrientationAngle(FALSE));
  vInitGC(p);
  if (v.nWindowWidth != p.pcb->s_nWindowWidth) {
    p.pcb->s_nWindowWidth = v.nWindowWidth;
    p.pState->eSavedBitmapState = SBS_NONE;
  }
  vCentre(p, 0);
  vFinishPane(p, [](PANE&) {});
}

void T_CHART_vDrawWeatherView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* ws) {
  if (pBitmap == nullptr || ws == nullptr) return;
  S32 nScale = 0, nBoatY = 0, nBoatX = 0;
  F32 fBoatHeading = 0.0f;
  // The weather pane is blanked while the popup chart is on; it is always drawn north-up, in slot
  // 3.
  if (T_CHART_bChartInPopupWindow() || !H_DATABASE_bFetchS32(FCID("SNCW"), &nScale) ||
      !T_CHART_bCheckErrorConditions(&nBoatY, &nBoatX, &fBoatHeading)) {
    vFillWindow(pBitmap, ws->drawWindow);
    return;
  }
  PANE p{};
  p.eKind = KIND_WEATHER;
  p.pState = T_CHART_pBitmapState(CHART_TYPE_WEATHER);
  p.pcb = &s_aCallback[3];
  vPrepare(p, pBitmap, ws, nScale, TRUE);
  NAV_VIEW_INFO& v = p.v;
  v.ptBoatMM = POINT{nBoatX, nBoatY};
  v.fBoatHeading = fBoatHeading;
  POINT cursor{0, 0};
  F32 fCursorHeading = 0.0f;
  p.bCursorActive = bCursor(ws->currentLayer, ws->activeWindow, ws->drawWindowType, true, &cursor, &fCursorHeading);
  v.bCursorActive = p.bCursorActive;
  v.ptCenterMM = p.bCursorActive ? cursor : v.ptBoatMM;
  v.fHeading = p.bCursorActive ? fCursorHeading : fBoatHeading;
  p.bMapOffset = T_CHART_bApplyMapOffset(&v.ptCenterMM, &v.ptOffsetCenterMM);
  vSetRotation(v, 0);
  vInitGC(p);
  if (v.nWindowWidth != p.pcb->s_nWindowWidth) {
    p.pcb->s_nWindowWidth = v.nWindowWidth;
    p.pState->eSavedBitmapState = SBS_NONE;
  }
  const S32 s32YOffset = T_INFO_s32Instrumentation2_Chart_YOrigin(ws->currentLayer, ws->drawWindowType);
  if (s32YOffset != p.pcb->s32SavedYOffset) {
    p.pcb->s32SavedYOffset = s32YOffset;
    p.pState->eSavedBitmapState = SBS_NONE;
  }
  vCentre(p, s32YOffset);
  if (p.bCursorActive) {
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ICPX"), v.CenterOffset.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ICPY"), v.CenterOffset.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  vFinishPane(p, [](PANE&) {});
}

void T_CHART_vDrawChartOverlay(BITMAP* pBitmap, const WINDOW_SPECIFICATION* ws, U32 u32Width, U32 u32Height) {
  if (pBitmap == nullptr || ws == nullptr) return;
  WINDOW_SPECIFICATION copy = *ws;
  // The chart view is drawn with its right clip set to u32Width. Then a 5-pixel strip in colour
  // 35, with a 3-pixel strip in colour 32 over it, is drawn 600 pixels tall from u32Height at the
  // left edge.
  copy.drawWindow.s32ClipRight = (S32)u32Width;
  CHART_vDrawChartView(pBitmap, &copy);
  const S32 left = ws->drawWindow.s32ClipLeft;
  G_BOX_vDrawFilled(pBitmap, colEntry(35), POINT{left - 4, (S32)u32Height}, 5, 600);
  G_BOX_vDrawFilled(pBitmap, colEntry(32), POINT{left - 3, (S32)u32Height}, 3, 600);
}

// y grows upward, and y maps to buffer row 599 - y, so y 0 is row 599. Left and bottom are clamped
// to 0, right to the narrower buffer, and top to 599. Rows outside either buffer are skipped, and
// each row copies 2 bytes per pixel.
void T_CHART_vCopyBitmapRect(const BITMAP* src, BITMAP* dst, PIXEL left, PIXEL right, PIXEL bottom, PIXEL top) {
  if (src == nullptr || dst == nullptr || top < bottom || right < left) return;
  if (left < 0) left = 0;
  if (bottom < 0) bottom = 0;
  const S32 maxX = (S32)(src->__u32PixelWidthOfBuffer < dst->__u32PixelWidthOfBuffer ? src->__u32PixelWidthOfBuffer
                                                                                       : dst->__u32PixelWidthOfBuffer) - 1;
  if (right > maxX) right = maxX;
  if (top > 599) top = 599;
  if (right < left || top < bottom) return;
  const U16* s = reinterpret_cast<const U16*>(src->pBuffer);
  U16* d = reinterpret_cast<U16*>(dst->pBuffer);
  for (S32 y = bottom; y <= top; y++) {
    const S32 row = 599 - y;
    if ((U32)row >= src->__u32PixelHeightOfBuffer || (U32)row >= dst->__u32PixelHeightOfBuffer) continue;
    memcpy(d + (size_t)row * dst->__u32PixelWidthOfBuffer + left, s + (size_t)row * src->__u32PixelWidthOfBuffer + left,
           (size_t)(right - left + 1) * 2);
  }
}

BITMAP* T_CHART_pSavedBitmap(BITMAP* pHeader) { return pSavedBitmap(pHeader); }

// Resets every callback slot and the stored layer, so the next callback counts as a layer change.
void T_CHART_DRAW_vReset(void) {
  for (CALLBACK_STATE& c : s_aCallback) c = CALLBACK_STATE{};
  s_eView = (LAYER_ID)-1;
}
