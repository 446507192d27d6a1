// Chart task: main loop, mail and background rendering.
#include "source/chart/t_chart.h"

#include <math.h>
#include <string.h>

#include <atomic>

#include "source/chartengine/ch2_view.h"
#include "source/chartengine/gr_context.h"
#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/view_types.h"
#include "source/lsvc/l_tables.h"
#include "source/lsvc/l_task_priv.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_decor.h"
#include "source/chart/t_chart_draw.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_layer.h"
#include "source/chart/t_chart_orient.h"
#include "source/chart/t_chart_settings.h"
#include "source/chart/t_chart_setup.h"
#include "source/chart/t_chart_view.h"
#include "source/chart/u_chart_generic.h"
#include "source/core/dd_sd.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/nav/t_nav_keelar.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/startup/startup_upcalls.h"
#include "source/startup/u_flashnand.h"
#include "source/ui/ui_upcalls.h"

namespace {

// Uses only the first four characters of k, which must hold at least four.
FOURCHARID fcKey(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// Set by T_CHART_vDropImages from any task. The main loop, or mail handled outside a render,
// exchanges it back to false and invalidates the images then.
std::atomic<bool> s_bInvalidateChartImages{false};
// True only while T_CHART_bBackgroundRender runs its detailed render. Most stop requests here
// first check it, because a stop requested with no render running would end the next render at its
// first layer.
std::atomic<bool> s_bInRender{false};
// A reload asked for during a render is only recorded here and in the express flag;
// T_CHART_vAfterRender runs it. A second request before then overwrites the express flag.
std::atomic<bool> s_bReloadRequested{false};
std::atomic<bool> s_bReloadExpress{false};
// The image and the view context of the render in progress, read through T_CHART_pRenderImage and
// T_CHART_pRenderView. s_pNVI points at a local of T_CHART_bBackgroundRender and is reset to null
// before that function returns.
std::atomic<CHART_IMAGE*> s_pChartImage{nullptr};
std::atomic<NAV_VIEW_INFO*> s_pNVI{nullptr};
// Starts at a value that is no view, so the first render in a chart view counts as a change of
// view and drops the images.
LAYER_ID s_ePrevView = (LAYER_ID)-2;
U32 s_u32ChartSelect = 0;
U32 s_u32OverlayStyle = 0;
// Per card slot: whether a card is in it, and the depth-folder count its last scan found (0 when
// it has none or is empty).
BOOLEAN s_abSlotInserted[2] = {FALSE, FALSE};
U32 s_au32Folders[2] = {0, 0};
U32 s_u32RightCard = 1;
BOOLEAN s_bIsolinexInFlash = FALSE;
TIMER_INFO* s_pRenderTimer = nullptr;
// Counters raised by the render paths and read only through the accessors below.
std::atomic<U32> s_u32ImagesCompleted{0};
std::atomic<U32> s_u32RendersFailed{0};
std::atomic<U32> s_u32RenderTicks{0};
std::atomic<U32> s_u32ReloadsAfterRender{0};

// The zero-terminated list of semaphores that wakes the main loop.
const SEMA s_aWaitList[] = {SEMA_MBOX_CHART, SEMA_CHART_REDRAW, SEMA_CHART_AUTOZOOM_CHECK, SEMA_CHART_CHART_DECLUTTER,
                            0};

// The database keys CHART_vMain registers for on start; vNewData handles their mail.
const char* const kKeys[] = {"KZHD", "SAZM", "SCOR", "SLNG", "SCDL", "SCLG", "SCMB", "SCSS", "SCSD", "YUDP",
                             "SNCS", "SNCL", "INCN", "SNCW", "SUDS", "SCSN", "SCDC", "SCCL", "SCHD", "SCHR",
                             "SCHZ", "SCLO", "CVAS", "CACR", "CCAO", "CCAB", "CALT", "CARO", "CARB", "CART"};

// bEveryUpdate is passed as both conditions, so only keys registered with TRUE report each update.
void vRegister(const char* k, BOOLEAN bEveryUpdate = FALSE) {
  (void)H_DATABASE_bRegisterForDataWithConditions(fcKey(k), M_CHART, TRUE, bEveryUpdate, bEveryUpdate);
}

// Only the main, left and weather panes' saved bitmaps are invalidated; the popup has none here.
void vRedraw(void) {
  for (CHART_TYPE e : {CHART_TYPE_MAIN, CHART_TYPE_LEFT, CHART_TYPE_WEATHER})
    T_CHART_pBitmapState(e)->bInvalidateSavedBitmap = TRUE;
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// 0 when SLNG cannot be fetched.
U32 u32Language(void) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID("SLNG"), &v) ? v : 0;
}

// Any of the four listed card types counts as a card present; every other reading counts as an
// empty slot.
bool bCardType(U32 slot) {
  const CARD_PRESENT e = DD_SD_eReadCardType((S32)slot);
  return e == MMC_CARD_PRESENT || e == SD_CARD_PRESENT || e == HCSD_CARD_PRESENT || e == CHART_CARD_PRESENT;
}

// Stops the render in progress. Outside a render there is none to stop:
// a request left standing would stop the next render at its first layer.
void vAbortRunningRender(void) {
  if (s_bInRender) T_CHART_vRequestAbortDetailedRender();
}

// Reload of every chart (after the render, when mail asked for it inside).
void vReloadCharts(BOOLEAN bExpress) {
  // Inside a render nothing is reloaded: the request is recorded and the render is stopped, so the
  // reload runs in T_CHART_vAfterRender once the render has let go of the charts.
  if (s_bInRender) {
    s_bReloadExpress = bExpress != FALSE;
    s_bReloadRequested = true;
    T_CHART_vRequestAbortDetailedRender();
    return;
  }
  T_NAV_KEELAR_vOnLimnoraCardOpen();
  T_CHART_vReloadCharts(u32Language(), bExpress);
}

// Registers for the card and overlay keys only now, reads the overlay style, and scans each slot
// that holds a card. The base layer goes to the first slot with depth folders, slot 0 before slot
// 1. Example: no folders in slot 0 and 3 in slot 1 give CCAB 1 and base path "1". With no folders
// anywhere, both are left as they are. The charts are loaded before they are marked loaded, and
// renders wait for that mark.
void vRunSystem(void) {
  for (const char* k : {"CSD0", "CSD1", "SPOT", "SPCO"}) vRegister(k);
  U32 v = 0;
  s_u32OverlayStyle = H_DATABASE_bFetchU32(FCID("SPCO"), &v) ? v : 0;
  for (U32 s = 0; s < 2; s++) {
    if (bCardType(s)) {
      s_abSlotInserted[s] = TRUE;
      s_au32Folders[s] = U_CHART_GENERIC_vScanDepthoraFolders(s);
    }
  }
  if (s_au32Folders[0] != 0) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID("CCAB"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    strcpy(T_CHART_Depthora(FALSE).acBasePath, "0");
  } else if (s_au32Folders[1] != 0) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID("CCAB"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    strcpy(T_CHART_Depthora(FALSE).acBasePath, "1");
  }
  vReloadCharts(FALSE);
  T_CHART_vSetChartsAreLoaded(TRUE);
}

void vCardSlot(U32 slot, const MESSAGE_NEW_DATA* m) {
  // A value of 1 means a card was inserted; any other value is taken as removed, and the slot's
  // folder count drops to 0.
  const bool bIn = m->dbValue.u32Val == 1;
  s_abSlotInserted[slot] = bIn ? TRUE : FALSE;
  s_au32Folders[slot] = bIn ? U_CHART_GENERIC_vScanDepthoraFolders(slot) : 0;
  if (bIn)
    log_me(slot == 0 ? "[%d]%s: total number of folders found in device 0 = %d\n"
                     : "[%d]%s: total number of folders found in device 1 = %d\n",
           __LINE__, __func__, (int)s_au32Folders[slot]);
  // Inside a render vReloadCharts has already asked for the stop; vAbortRunningRender asks again,
  // and outside a render neither does.
  vReloadCharts(FALSE);
  vAbortRunningRender();
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// JL00 to JL29: the chart-layer keys.
bool bIsLayerKey(FOURCHARID k) {
  // Builds each name from JL00 to JL29 in turn and compares it, so a miss costs 30 comparisons.
  for (int n = 0; n <= 29; n++) {
    const char c[5] = {'J', 'L', (char)('0' + n / 10), (char)('0' + n % 10), 0};
    if (k == fcKey(c)) return true;
  }
  return false;
}

void vNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID k = m->FourCharId;
  const U32 u = m->dbValue.u32Val;
  auto is = [&](const char* name) { return k == fcKey(name); };
  // A scale change stops the render in progress so the new scale is not held up. SNCS and SNCL
  // also rescan the declutter table of the right and left pane.
  if (is("SNCS") || is("SNCL") || is("INCN") || is("SNCW")) {
    vAbortRunningRender();
    if (is("SNCS")) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
    if (is("SNCL")) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_LEFT);
    vRedraw();
    // The image of the new scale is made now, not at the next one-second
    // redraw: the view shows the old image scaled until it is ready.
    (void)L_SEMA_Signal(SEMA_CHART_REDRAW);
  } else if (is("SUDS")) {
    vRedraw();
  } else if (is("SCMB") || is("SCLG") || is("SCSS") || is("SCSD") || is("SCHD") || is("SCHR") || is("SCHZ") ||
             is("SCLO") || is("SCCL") || is("SCDC") || is("SCSN") || is("SCBC") || is("SCCP") || is("SPOT") ||
             is("YUDP") || is("IPCG")) {
    T_CHART_vDropImages();
    vRedraw();
  } else if (is("SPCO")) {
    s_u32OverlayStyle = u;
    T_CHART_vDropImages();
    vRedraw();
  } else if (is("SCDL")) {
    // Only the value 4 turns the custom chart-layer menu on; any other value turns it off.
    T_CHART_LAYER_vSetupCustomChartLayerMenu(u == 4 ? TRUE : FALSE);
    T_CHART_vDropImages();
    vRedraw();
  } else if (is("SLNG")) {
    T_CHART_vDropImages();
    vRedraw();
  } else if (bIsLayerKey(k)) {
    // A layer key's nonzero value turns that layer on.
    T_CHART_LAYER_vProcessLayerChange(k, u != 0 ? TRUE : FALSE);
    T_CHART_vDropImages();
    vRedraw();
  } else if (is("SCSL")) {
    // The new chart source takes effect through a full reload before the images are dropped.
    s_u32ChartSelect = u;
    log_me("[%d]%s: s_ChartSelect = %d\n", __LINE__, __func__, (int)u);
    vReloadCharts(FALSE);
    T_CHART_vDropImages();
    vRedraw();
  } else if (is("SPAL")) {
    // A palette change stops the render and invalidates only the main and left panes' saved
    // bitmaps before the palette is applied.
    vAbortRunningRender();
    T_CHART_vDropImages();
    T_CHART_pBitmapState(CHART_TYPE_MAIN)->bInvalidateSavedBitmap = TRUE;
    T_CHART_pBitmapState(CHART_TYPE_LEFT)->bInvalidateSavedBitmap = TRUE;
    T_CHART_vHandlePaletteChange(u);
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else if (is("SAZM")) {
    T_CHART_vHandleAutoZoomChange(u != 0 ? TRUE : FALSE);
  } else if (is("SCOR")) {
    T_CHART_vHandleOrientationChange(u);
  } else if (is("KZHD")) {
    BOOLEAN bIaro = FALSE;
    // Turning KZHD on clears IARO, but only when IARO reads as set.
    if (u != 0 && H_DATABASE_bFetchBoolean(FCID("IARO"), &bIaro) && bIaro)
      (void)H_DATABASE_bUpdateValueBoolean(FCID("IARO"), FALSE, P_NORMAL);
  } else if (is("CVAS")) {
    // Switching the lake chart between the cards follows the active side
    // only with two lake-chart cards and no depth folders.
    if (U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && s_abSlotInserted[0] && s_abSlotInserted[1] &&
        s_au32Folders[0] == 0 && s_au32Folders[1] == 0)
      T_CHART_vSwitchDualMMC((SPLIT_WINDOW_TYPE)u);
  } else if (is("CACR")) {
    log_me("[%d]%s: Card selected is %d\n", __LINE__, __func__, (int)u);
    // CARB is published only when some slot has depth folders; the reload after it is an express
    // one.
    s_u32RightCard = u;
    if (s_au32Folders[0] != 0 || s_au32Folders[1] != 0)
      (void)H_DATABASE_bUpdateEverythingU32(FCID("CARB"), u, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    vReloadCharts(TRUE);
  } else if (is("CCAB") || is("CARB")) {
    // The CARB and CARO forms pass TRUE to their handlers, the CCAB and CCAO forms FALSE.
    if (s_bInRender) T_CHART_vRequestAbortDetailedRender();
    T_CHART_vHandleBaseLayerMail(u, is("CARB") ? TRUE : FALSE);
  } else if (is("CCAO") || is("CARO")) {
    if (s_bInRender) T_CHART_vRequestAbortDetailedRender();
    T_CHART_vHandleOverlayLayerMail(u, is("CARO") ? TRUE : FALSE);
  } else if (is("CALT") || is("CART")) {
    T_CHART_vHandleOpacityMail(u, is("CART") ? TRUE : FALSE);
  } else if (is("CSD0")) {
    vCardSlot(0, m);
  } else if (is("CSD1")) {
    vCardSlot(1, m);
  }
}

// One row per CHART_TYPE, indexed by the pane: its scale key, its offset keys (none for the
// weather and popup panes), and the pane number stored in its images. The main, weather and popup
// panes all store 0.
struct PANE_ROW {
  const char* pcScale;
  const char *pcOffsetX, *pcOffsetY;
  U8 u8StoredPane;
};
const PANE_ROW kPanes[4] = {{"SNCS", "OSXS", "OSYS", 0}, {"SNCL", "OSXL", "OSYL", 1}, {"SNCW", nullptr, nullptr, 0},
                            {"INCN", nullptr, nullptr, 0}};

// The main pane shows in every chart view except satellite weather, the left pane only in
// chart-plus-chart, the weather pane in the two weather views; the popup always counts as shown.
bool bPaneShown(CHART_TYPE ePane, LAYER_ID eView) {
  switch (ePane) {
    case CHART_TYPE_MAIN: return T_NAV_bIsMyChartView((S32)eView) != FALSE && eView != SATWX_VIEW_PRIORITY;
    case CHART_TYPE_LEFT: return eView == CHART_PLUS_CHART_VIEW_PRIORITY;
    case CHART_TYPE_WEATHER: return eView == SATWX_VIEW_PRIORITY || eView == CHART_PLUS_SATWX_VIEW_PRIORITY;
    default: return true;
  }
}

// In chart-plus-chart the cursor belongs to the main pane unless the left side is active, and to
// the left pane only then.
bool bPaneCursor(CHART_TYPE ePane, LAYER_ID eView) {
  const SPLIT_WINDOW_TYPE eSide = U_VIEW_eCurrentSplit();
  switch (ePane) {
    case CHART_TYPE_MAIN:
      return T_NAV_bIsMyChartCursorView(eView, eSide) != FALSE &&
             (eView != CHART_PLUS_CHART_VIEW_PRIORITY || eSide != SPLIT_LEFT_WINDOW);
    case CHART_TYPE_LEFT:
      return T_NAV_bIsMyChartCursorView(eView, eSide) != FALSE && eSide == SPLIT_LEFT_WINDOW;
    case CHART_TYPE_WEATHER: return T_NAV_WEATHER_bIsMyWeatherCursorView(eView, eSide) != FALSE;
    default: return false;
  }
}

// A chart-view image is offered to both chart panes; any other image goes to the weather pane.
void vSetUpdateFlags(BOOLEAN bChartView) {
  if (bChartView) {
    T_CHART_pBitmapState(CHART_TYPE_MAIN)->bBitmapUpdateAvailable = TRUE;
    T_CHART_pBitmapState(CHART_TYPE_LEFT)->bBitmapUpdateAvailable = TRUE;
  } else {
    T_CHART_pBitmapState(CHART_TYPE_WEATHER)->bBitmapUpdateAvailable = TRUE;
  }
}

// Holds RES_CHART_IMAGES for one scope, so image fields are never seen half-written.
struct ImageLock {
  ImageLock() { L_MUTEX_LockWait(RES_CHART_IMAGES); }
  ~ImageLock() { L_MUTEX_Unlock(RES_CHART_IMAGES); }
};

}  // namespace

U32 T_CHART_u32ImagesCompleted(void) { return s_u32ImagesCompleted.load(); }
U32 T_CHART_u32RendersFailed(void) { return s_u32RendersFailed.load(); }
U32 T_CHART_u32RenderTicks(void) { return s_u32RenderTicks.load(); }
U32 T_CHART_u32ReloadsAfterRender(void) { return s_u32ReloadsAfterRender.load(); }

CHART_IMAGE* T_CHART_pRenderImage(void) { return s_pChartImage.load(); }
NAV_VIEW_INFO* T_CHART_pRenderView(void) { return s_pNVI.load(); }

// Deferred: only the flag is set and the render is stopped. The images themselves go when the flag
// is next taken.
void T_CHART_vDropImages(void) {
  s_bInvalidateChartImages = true;
  if (s_bInRender) T_CHART_vRequestAbortDetailedRender();
}

// Immediate: clears the pending flag too, so the images are not dropped a second time.
void T_CHART_vDropImagesNow(void) {
  s_bInvalidateChartImages = false;
  T_CHART_vInvalidateChartImages();
}

void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress) {
  // Drains every waiting message. Called with TRUE from render checkpoints: there a shutdown stops
  // the render, and dropped images wait for the main loop.
  while (void* p = L_MBOX_Receive(M_CHART)) {
    auto* pMsg = static_cast<GENERIC_MESSAGE*>(p);
    switch (pMsg->Cmd) {
      case CMD_ID_SHUTDOWN:
        if (bDetailedRenderInProgress) T_CHART_vRequestAbortDetailedRender();
        break;
      case CMD_ID_RESET_POS:
        T_CHART_vSetDefaultSettings(TRUE);
        break;
      case CMD_ID_RUN_SYSTEM:
        vRunSystem();
        break;
      case CMD_ID_NEW_DATA:
        vNewData(static_cast<const MESSAGE_NEW_DATA*>(p));
        break;
      default:
        break;
    }
    // Outside a render the images go before the sender hears back.
    if (!bDetailedRenderInProgress && s_bInvalidateChartImages.exchange(false)) T_CHART_vInvalidateChartImages();
    // Each message is released after it is handled, including the ones that go to the default
    // case.
    H_MEMORY_vDumpMail(p);
  }
}

void T_CHART_vRenderCheckpoint(void) {
  // Does anything only in the chart task and only during a render.
  if (L_TASK_GetMyID() != TASK_CHARTTASK || !s_bInRender) return;
  // The task is being ended: the render stops at once, with no lock held.
  if (L_TASK_bTerminateRequested()) {
    T_CHART_vRequestAbortDetailedRender();
    return;
  }
  // The lake chart renders under its own locks: no waits there.
  if (T_CHART_bLakeChartOpen()) return;
  T_CHART_vHandleMail(TRUE);
  // Polled with a wait of 0: the render goes on at once unless the view has asked for a pause.
  if (L_SEMA_WaitTicks(SEMA_CHART_SLEEP, 0) == lsSUCCESS) {
    // The view task renders itself: hold until it is done, at most 5 s.
    if (L_SEMA_WaitTicks(SEMA_CHART_AWAKE, 5000) != lsSUCCESS) {
      log_me("CHART: render given up, paused by the view for 5 s");
      T_CHART_vRequestAbortDetailedRender();
    }
  }
  // Checked again because the wait above can last up to 5 s.
  if (L_TASK_bTerminateRequested()) T_CHART_vRequestAbortDetailedRender();
}

void T_CHART_vAfterRender(void) {
  if (L_TASK_GetMyID() == TASK_CHARTTASK && L_TASK_bTerminateRequested()) return;
  // The exchange takes the request exactly once; with none recorded nothing is reloaded.
  if (!s_bReloadRequested.exchange(false)) return;
  log_me("CHART: charts reloaded after the render");
  T_NAV_KEELAR_vOnLimnoraCardOpen();
  T_CHART_vReloadCharts(u32Language(), s_bReloadExpress ? TRUE : FALSE);
  s_u32ReloadsAfterRender++;
}

void* T_CHART_pvLendImageMemory(void) {
  // A render checks for the stop between features; 10 s is far beyond the
  // longest stretch between two checks.
  for (int i = 0; i < 1000 && s_bInRender; i++) L_CLOCK_Sleep(10);
  if (s_bInRender) log_me("CHART: a render still runs while the image memory is lent");
  return T_CHART_pvImageMemory();
}

// Returns FALSE when nothing is tried: the task is ending, charts are not loaded, the pane is
// hidden, a key is missing, the scale is below 8 or above 25, or no image is free. Otherwise it
// returns TRUE, whether it reuses a cached image, fails or renders.
BOOLEAN T_CHART_bBackgroundRender(U32 u32ChartScale, CHART_TYPE ePane, BOOLEAN bChartView) {
  // A task being ended reads no chart any more.
  if (L_TASK_GetMyID() == TASK_CHARTTASK && L_TASK_bTerminateRequested()) return FALSE;
  const PANE_ROW& row = kPanes[ePane];
  bool bHasOffset = false;
  F32 fOffX = 0.0f, fOffY = 0.0f;
  if (row.pcOffsetX != nullptr) {
    (void)H_DATABASE_bFetchFloat(fcKey(row.pcOffsetX), &fOffX);
    (void)H_DATABASE_bFetchFloat(fcKey(row.pcOffsetY), &fOffY);
    // An offset counts only when one of its two parts is nonzero.
    bHasOffset = fOffX != 0.0f || fOffY != 0.0f;
  }
  const LAYER_ID eView = U_VIEW_eCurrentView();
  U32 u32Scor = 0;
  S32 nLat = 0, nLon = 0;
  F32 fHdg = 0.0f;
  // As S32, a scale above 0x7fffffff reads as negative and is rejected with the ones below 8.
  if (!T_CHART_bChartsAreLoaded() || !bPaneShown(ePane, eView) || !H_DATABASE_bFetchU32(FCID("SCOR"), &u32Scor) ||
      (S32)u32ChartScale < 8 || !H_DATABASE_bFetchS32(FCID("ILAT"), &nLat) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &nLon) || !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHdg))
    return FALSE;
  // Scales beyond the engine's zoom tables draw nothing.
  if (u32ChartScale > 25) return FALSE;
  NAV_VIEW_INFO v{};
  v.nChartScale = (S32)u32ChartScale;
  v.ptBoatMM = POINT{nLon, nLat};
  F32 f = 0.0f;
  // IHDC is used when it can be fetched; otherwise the boat heading falls back to IHDG.
  v.fBoatHeading = H_DATABASE_bFetchFloat(FCID("IHDC"), &f) ? f : fHdg;
  S32 y = 0, x = 0;
  BOOLEAN bIcac = FALSE;
  // The view centres on the cursor only when this pane owns it, ICAC is on, and ICLT, ICLN and
  // ICHH can all be fetched.
  if (bPaneCursor(ePane, eView) && H_DATABASE_bFetchBoolean(FCID("ICAC"), &bIcac) && bIcac &&
      H_DATABASE_bFetchS32(FCID("ICLT"), &y) && H_DATABASE_bFetchS32(FCID("ICLN"), &x) &&
      H_DATABASE_bFetchFloat(FCID("ICHH"), &f)) {
    v.bCursorActive = TRUE;
    v.ptCenterMM = POINT{x, y};
    v.fHeading = f;
  } else if (ePane == CHART_TYPE_POPUP) {
    v.ptCenterMM = T_CHART_ChartInPopupWindowCenterMM();
    v.fHeading = v.fBoatHeading;
  } else {
    // Boat position plus the pane's offset. Example: nLon 1000 and fOffX 250.5 give a centre x of
    // 1250.
    v.ptCenterMM = POINT{(S32)((F32)nLon + fOffX), (S32)((F32)nLat + fOffY)};
    v.fHeading = v.fBoatHeading;
  }
  const bool bMapOffset = T_CHART_bApplyMapOffset(&v.ptCenterMM, &v.ptOffsetCenterMM) != FALSE;
  const POINT ptMapOffset{v.ptOffsetCenterMM.x - v.ptCenterMM.x, v.ptOffsetCenterMM.y - v.ptCenterMM.y};
  S32 nRotation = 0;
  if (eView != SATWX_VIEW_PRIORITY && eView != CHART_PLUS_SATWX_VIEW_PRIORITY) {
    nRotation = T_CHART_s32GetChartOrientationAngle(v.bCursorActive);
    // Only one turn is taken off: 365 becomes 5.
    if (nRotation > 359) nRotation -= 360;
  }
  // Entering either chart view from another view drops every image at once, before one is taken
  // below.
  if ((eView == CHART_PLUS_CHART_VIEW_PRIORITY || eView == CHART_VIEW_PRIORITY) && eView != s_ePrevView)
    T_CHART_vDropImagesNow();
  s_ePrevView = eView;

  // One pass: no depth-folder composite.
  const char acPath[8] = "";
  // The image is taken before the search for a cached one, so every path that draws nothing must
  // give it back.
  CHART_IMAGE* pImage = T_CHART_pTakeChartImage();
  if (pImage == nullptr) return FALSE;
  v.pBitmap = pImage->pBitmap;
  (void)gr_InitGC(&v.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, v.pBitmap->pBuffer);
  (void)gr_SetPatternStatus(&v.GrContext, 0);
  (void)gr_SetBitmapZoom(&v.GrContext, 1, 1);
  (void)gr_SetBitmapDirection(&v.GrContext, 0);
  (void)gr_SetTranspAttr(&v.GrContext, 0, 15);
  // The view's centre is the image's centre, 512 by 384.
  v.CenterOffset = POINT{CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
  v.nWindowWidth = CHART_IMAGE_WIDTH;
  v.nWindowHeight = CHART_IMAGE_HEIGHT;
  (void)gr_ResetRotationContext(&v.RotContext);
  v.nChartRotation = nRotation;
  if (nRotation != 0) (void)gr_SetRotationAngle(&v.RotContext, nRotation);
  T_CHART_vInitializeMapContext(&pImage->MapContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  BOOLEAN bExistingCovers = FALSE;
  CHART_IMAGE* pExisting = T_CHART_pGetChartImage(&v.ptOffsetCenterMM, nRotation, v.nChartScale, nullptr,
                                                  &bExistingCovers, bChartView, bHasOffset ? TRUE : FALSE, acPath, 0,
                                                  row.u8StoredPane);
  S32 nSuitability = 0;
  BOOLEAN bCovered = FALSE;
  POINT ptChoice = v.ptOffsetCenterMM;
  const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_ZV2, v.nChartScale, &ptChoice, &pImage->MapContext,
                                          &v.ptCenterRel, T_CHART_bLakeChartOpen() ? 24 : 6, &nSuitability, &bCovered,
                                          bChartView);
  const MAPVIEW2& mv = pImage->MapContext.sMapView;
  // Shortest angle between two rotations. Example: 350 and 5 give 345, and 360 - 345 gives 15.
  auto dRotDiff = [](S32 a, S32 b) {
    S32 d = abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
  };
  // No render when the choice of view fails or the map view has no height, nor when a cached image
  // will do. It will do when it is complete or failed for good, covers as well as the new choice,
  // lies within 5 degrees, and suits at least as well. The unused image is returned and the views
  // are still told to update.
  if (e != CHART_OK || mv.sPointLeftBottom.y == mv.sPointRightTop.y ||
      // An image left incomplete by a stop does not count: the view is
      // drawn again. One whose render failed on the chart itself does.
      (pExisting != nullptr && (pExisting->bRenderComplete || pExisting->bRenderFailed) &&
       (bExistingCovers || !bCovered) &&
       dRotDiff(pExisting->nChartRotation, nRotation) <= 5 && pExisting->nSuitability >= nSuitability)) {
    T_CHART_vReturnUnusedChartImage(pImage);
    vSetUpdateFlags(bChartView);
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
  }
  // Render.
  {
    const MAPHEADER2& h = pImage->MapContext.sMapHeader;
    const S64 T = h.slTopInMercatorMeters, B = h.slBottomInMercatorMeters;
    // Rows of the map per Mercator metre in 20-bit fixed point, rounded to nearest. A map 768 rows
    // high spanning 786432 m gives 1024. With no height it falls back to 1 << (32 - scale). The
    // zoom's scaling then shifts the value right or left, clamped to 62 and 30 bits.
    const S64 ppm = T > B ? ((((S64)h.slResolutionY << 20) + (T - B) / 2) / (T - B)) : (1 << (32 - v.nChartScale));
    const S32 sc = pImage->MapContext.sMapZoom.iScaling;
    v.nPixelsPerMMM = (S32)(sc >= 0 ? ppm >> (sc > 62 ? 62 : sc) : ppm << (-sc > 30 ? 30 : -sc));
  }
  // The render state is set before anything can reach a checkpoint, so stops and deferred reloads
  // see a render running.
  T_CHART_vSetRendering(TRUE);
  s_bInRender = true;
  if (!T_CHART_bLakeChartOpen()) {
    POINT mid = pImage->MapContext.sMapView.sPointMiddle, midMM{0, 0};
    if (ch2_PixelToMeter(&pImage->MapContext, &mid, &midMM) >= 0x10000000u) {
      v.ptOffsetCenterMM = midMM;
      T_CHART_vConvertMMtoRelPixel(&pImage->MapContext, &v.ptOffsetCenterMM, &v.ptCenterRel);
    }
  }
  {
    // The map offset is taken back out and x wrapped onto the world. Example: x 20038400 becomes
    // 20038400 - 40076600 = -20038200. y is clamped to ±15433198.
    S64 cx = (S64)v.ptOffsetCenterMM.x - ptMapOffset.x, cy = (S64)v.ptOffsetCenterMM.y - ptMapOffset.y;
    if (cx > CHART_HALF_WORLD_MM) cx -= CHART_WORLD_WIDTH_MM;
    else if (cx < -CHART_HALF_WORLD_MM) cx += CHART_WORLD_WIDTH_MM;
    if (cy > CHART_MAX_Y_MM) cy = CHART_MAX_Y_MM;
    if (cy < -CHART_MAX_Y_MM) cy = -CHART_MAX_Y_MM;
    v.ptCenterMM = POINT{(S32)cx, (S32)cy};
  }
  (void)bMapOffset;
  {
    ImageLock lock;
    // The image is marked incomplete under the lock before its fields change, so no reader takes a
    // half-made image for a finished one.
    pImage->bRenderComplete = FALSE;
    pImage->nPixelsPerMMM = v.nPixelsPerMMM;
    pImage->ptCenterRel = v.ptCenterRel;
    pImage->RotContext = v.RotContext;
    pImage->nSuitability = nSuitability;
    pImage->bChartView = bChartView;
    pImage->nChartRotation = nRotation;
    memcpy(pImage->PathID, acPath, sizeof(pImage->PathID));
    pImage->DepthoraTransparency = 0;
    pImage->Chart_Type = row.u8StoredPane;
  }
  // Published only now, once the image is filled in, for the render's callbacks.
  s_pChartImage = pImage;
  s_pNVI = &v;
  RESOURCECONTEXT2* pResource = nullptr;
  if (T_CHART_bGetResourceContext(&pResource, pImage->MapContext.sMapHeader.iChartDeviceId) ||
      T_CHART_bLakeChartOpen()) {
    // Comparing the stop count before and after tells a stop apart from a failure of the chart
    // itself; only the failure settles the image so that the view is not drawn again.
    const U32 u32Stops = T_CHART_u32StopsTaken();
    const ERRORCODE r = T_CHART_eRenderDetailedMap(&pImage->MapContext, pResource, &v, bChartView);
    if (r != CHART_OK && T_CHART_u32StopsTaken() == u32Stops) {
      // Not stopped: the chart itself failed (a read, the engine, no lake
      // chart), and would fail again for this view.
      T_CHART_vSettleFailedImage(pImage, v.nChartScale);
      s_u32RendersFailed++;
      log_me("CHART: pane %d render failed (0x%x), scale %d: the view is not drawn again", (int)ePane, (unsigned)r,
             (int)v.nChartScale);
    }
    if (r == CHART_OK) {
      if (bChartView) {
        // Map borders, and saved tracks (not in the popup), go only into chart-view images; the
        // transparency is set for the tracks and changed again after them.
        T_CHART_vRenderMapBorders(T_CHART_Tables().pMapDirectory, &v);
        if (ePane != CHART_TYPE_POPUP) {
          (void)gr_SetTranspAttr(&v.GrContext, 0, 15);
          T_NAV_vRenderSavedTracks(&v, 0);
          (void)gr_SetTranspAttr(&v.GrContext, 1, 7);
        }
      }
      {
        ImageLock lock;
        // The render's last layer callback has released the image (its
        // scale set) by now.
        pImage->bRenderComplete = TRUE;
      }
      vSetUpdateFlags(bChartView);
      (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
      s_u32ImagesCompleted++;
      log_me("CHART: pane %d image complete, scale %d, rotation %d", (int)ePane, (int)v.nChartScale, (int)nRotation);
      // Port page information is drawn over the finished image, and the views are told again only
      // when that succeeds.
      if (!T_CHART_bLakeChartOpen() && T_CHART_eRenderPortPageInfo(&v) == CHART_OK) {
        vSetUpdateFlags(bChartView);
        (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
    }
  }
  // Every path that started a render passes here, including stops and failures, so the pointers
  // never outlive the local view.
  s_pChartImage = nullptr;
  s_pNVI = nullptr;
  s_bInRender = false;
  T_CHART_vSetRendering(FALSE);
  (void)T_CHART_bCheckpointDetailed();  // a stop asked too late for this render is dropped
  vSetUpdateFlags(bChartView);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_CHART_vRenderTick(void) {
  // With the popup shown and INCN readable, only the popup is rendered. Otherwise the main, left
  // and weather panes are rendered in turn, and a reload asked for during one of their renders
  // runs before the next one starts.
  T_CHART_vCheckAutoZoom();
  U32 u32Scale = 0;
  if (T_CHART_bChartInPopupWindow() && H_DATABASE_bFetchU32(FCID("INCN"), &u32Scale)) {
    (void)T_CHART_bBackgroundRender(u32Scale, CHART_TYPE_POPUP, TRUE);
  } else {
    if (H_DATABASE_bFetchU32(FCID("SNCS"), &u32Scale)) (void)T_CHART_bBackgroundRender(u32Scale, CHART_TYPE_MAIN, TRUE);
    T_CHART_vAfterRender();
    if (H_DATABASE_bFetchU32(FCID("SNCL"), &u32Scale)) (void)T_CHART_bBackgroundRender(u32Scale, CHART_TYPE_LEFT, TRUE);
    T_CHART_vAfterRender();
    if (H_DATABASE_bFetchU32(FCID("SNCW"), &u32Scale))
      (void)T_CHART_bBackgroundRender(u32Scale, CHART_TYPE_WEATHER, FALSE);
  }
  T_CHART_vAfterRender();
  s_u32RenderTicks++;
}

void CHART_vMain(void) {
  (void)L_MBOX_DefineSema(M_CHART, SEMA_MBOX_CHART);
  // The mailbox is made known through TCRT; TRUE from this update is treated as a second owner and
  // ends in a fatal error.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TCRT"), M_CHART, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT))
    FATAL_ERROR("Somebody else registered the Chart Task Mailbox");
  T_CHART_vSetDefaultSettings(FALSE);
  T_CHART_vResetDepthora();
  T_CHART_vResetImageMemory();
  for (const char* k : kKeys) vRegister(k);
  vRegister("IPCG", TRUE);
  T_CHART_LAYER_vRegisterForDatabaseItems(M_CHART);
  s_bIsolinexInFlash = U_FLASHNAND_eGetFlashnandState(0) == FLASHNAND_STATE_ISOLINEX ? TRUE : FALSE;
  vRegister("SPAL");
  U32 u32Palette = 0;
  if (H_DATABASE_bFetchU32(FCID("SPAL"), &u32Palette)) T_CHART_vHandlePaletteChange(u32Palette);
  vRegister("SCSL");
  if (!H_DATABASE_bFetchU32(FCID("SCSL"), &s_u32ChartSelect)) s_u32ChartSelect = 0;
  // The auto-zoom timer is always handed over but only started, at 1 s, when SAZM reads as on. The
  // render timer is required and always ticks every second.
  TIMER_INFO* pAutoZoom = L_TIMER_Allocate();
  T_CHART_vSetAutoZoomTimer(pAutoZoom);
  BOOLEAN bSazm = FALSE;
  if (pAutoZoom != nullptr && H_DATABASE_bFetchBoolean(FCID("SAZM"), &bSazm) && bSazm)
    (void)L_TIMER_Start(pAutoZoom, 0, 1000, SEMA_CHART_AUTOZOOM_CHECK);
  s_pRenderTimer = L_TIMER_Allocate();
  if (s_pRenderTimer == nullptr) FATAL_ERROR("No Timers");
  (void)L_TIMER_Start(s_pRenderTimer, 0, 1000, SEMA_CHART_REDRAW);
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_aWaitList);
    if (fired == SEMA_MBOX_CHART) {
      T_CHART_vHandleMail(FALSE);
    } else if (fired == SEMA_CHART_REDRAW) {
      T_CHART_vRenderTick();
    } else if (fired == SEMA_CHART_AUTOZOOM_CHECK) {
      T_CHART_vAutoZoomTimerTick();
    } else if (fired == SEMA_CHART_CHART_DECLUTTER) {
      T_CHART_vChartDeclutterOnTimer();
    }
    // Whatever woke the loop, pending dropped images, or a drop of all images, are handled before
    // it waits again.
    if (s_bInvalidateChartImages.exchange(false) || T_CHART_bTakeDropAllImages()) T_CHART_vInvalidateChartImages();
  }
}
