// The weather view task: its keys and registrations, the receiver's
// arrival and loss, the settings it follows, the weather-info menu's
// searches and the point-of-sale picture.
#include <stdlib.h>
#include <string.h>

#include "data/icons.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_acc.h"
#include "source/base/cmd_id.h"
#include "source/chart/t_chart_draw.h"
#include "source/common/mmc_types.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/h_display.h"
#include "source/graphics/t_view.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_cursor.h"
#include "source/navoverlay/t_nav_info_weather.h"
#include "source/history/history_upcalls.h"
#include "source/ui/t_info.h"
#include "source/ui/ui_upcalls.h"
#include "source/ui/u_menu.h"
#include "source/weather/t_satwx_local.h"

using namespace satwx;

namespace {

// Period of the timer that signals SEMA_TIMER_SATWX; each expiry makes the task check the alert
// display list. 180000 ms is three minutes.
constexpr U32 ALERT_CHECK_MS = 180000;
// Default period of the loop playback's capture timer and also the upper bound that
// u32LoopCaptureMs accepts. 900000 ms is 15 minutes.
constexpr U32 LOOP_CAPTURE_MS = 900000;

// Passed as the last argument of the weather view layer registrations, both in vInitSimulatedData
// and in T_SATWX_vUnitFound.
ACC_TEXT_RECORD(s_txtPOS, "Optional Accessory Required to Support This View");
ACC_TEXT_RECORD(s_txtGpsFix, "GPS Fix required for this operation");
ACC_TEXT_RECORD(s_txtNoResults, "No results found within search area.");

// Set only by CMD_ID_RUN_SYSTEM. Until then, a receiver arrival is only recorded in s_bunitFound
// and is not acted on.
bool s_bRunSystemFlag = false;
// Remembers that the receiver is present. This lets CMD_ID_RUN_SYSTEM replay an arrival that came
// before the system ran, and T_SATWX_vUnitFound keeps it current.
bool s_bunitFound = false;
// Guards vInitSimulatedData so that the point-of-sale layer is registered once. T_SATWX_vInit
// clears it.
bool bSimInitiated = false;
// Both timers are allocated the first time the receiver is found and are not allocated again while
// non-null. Shutdown releases the playback timer and nulls it.
TIMER_INFO* s_pSWXUpdateTimer = nullptr;
TIMER_INFO* s_pSWXLoopPlaybackTimer = nullptr;
// The point-of-sale picture, read and replaced under RES_SATWX_POS_IMAGE. Its buffer and header
// are freed by T_SATWX_vFreeStaticImage.
BITMAP* s_pSatWxImage = nullptr;
// Half heights and widths of the overlay icons, taken once by vMeasureIcons during T_SATWX_vInit.
U8 s_u8StormIconHalfHeight, s_u8StormIconHalfWidth, s_u8LightningIconHalfHeight, s_u8LightningIconHalfWidth,
    s_u8HailNowIconHalfHeight, s_u8HailNowIconHalfWidth, s_u8ShearNowIconHalfHeight, s_u8ShearNowIconHalfWidth,
    s_u8HailIconHalfHeight, s_u8HailIconHalfWidth;

// Posts the menu choice to the task's own mailbox, so the search runs in the weather task rather
// than in the menu's caller. The message is freed here only when the send fails; otherwise the
// mailbox owns it.
void vSendInfoMenu(SATWX_INFO_MENU_SELECTION e) {
  auto* m = static_cast<MSG_SATWX_INFO_MENU*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_INFO_MENU)));
  m->header.Cmd = CMD_ID_SATWX_INFO_MENU;
  m->selection = e;
  if (L_MBOX_Send(M_SATWX, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}
void T_SATWX_vWeatherInfoNearestCity(void) { vSendInfoMenu(INFO_MENU_NEAREST_CITY); }
void T_SATWX_vWeatherInfoNearestLightning(void) { vSendInfoMenu(INFO_MENU_NEAREST_LIGHTNING); }
void T_SATWX_vWeatherInfoNearestStorm(void) { vSendInfoMenu(INFO_MENU_NEAREST_STORM); }
void T_SATWX_vWeatherInfoNearestWeather(void) { vSendInfoMenu(INFO_MENU_NEAREST_WEATHER); }

// The weather view's readout layer.
void T_SATWX_vDrawWeatherInfoLayer(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec) {
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(pBitmap, psWindowSpec);
}

// The readout boxes offered to the readout rows while the receiver is there.
void vUpdateDatabaseItems(BOOLEAN bOn) {
  // Each entry pairs a readout key with its render function and its name text. The loop below
  // publishes every entry in the same way.
  const struct {
    FOURCHARID key;
    INFO_DRAW_FUNCTION* pRender;
    const char* const* pName;
  } boxes[] = {
      {FCID("BWLF"), &T_SATWX_vRenderSatWxForecastInfoBox, s_txtForecastWeather},
      {FCID("BWLC"), &T_SATWX_vRenderSatWxCurrentInfoBox, s_txtCurrentWeather},
  };
  // While on, each key holds the render function's address. While off, each key holds null, so the
  // readout rows no longer offer the box.
  for (const auto& b : boxes) {
    (void)H_DATABASE_bUpdateEverythingVoidPointer(b.key, bOn ? reinterpret_cast<void*>(b.pRender) : nullptr,
                                                  P_NORMAL, D_POINTER, b.pName, DB_NO_TIMEOUT);
  }
}

void vMeasureIcons(void) {
  // Halving by shift truncates, so a 21-pixel icon gives 10. The U8 cast keeps only the low byte
  // of the half.
  auto half = [](U32 v) { return (U8)(v >> 1); };
  s_u8StormIconHalfHeight = half(G_ICON_u32GetHeight(&SWXov_Storm20_icon));
  s_u8StormIconHalfWidth = half(G_ICON_u32GetWidth(&SWXov_Storm20_icon));
  s_u8LightningIconHalfHeight = half(G_ICON_u32GetHeight(&SWXov_Lightning_icon));
  s_u8LightningIconHalfWidth = half(G_ICON_u32GetWidth(&SWXov_Lightning_icon));
  s_u8HailNowIconHalfHeight = half(G_ICON_u32GetHeight(&SWXov_Hail5_icon));
  s_u8HailNowIconHalfWidth = half(G_ICON_u32GetWidth(&SWXov_Hail5_icon));
  s_u8ShearNowIconHalfHeight = half(G_ICON_u32GetHeight(&SWXov_Storm5_icon));
  s_u8ShearNowIconHalfWidth = half(G_ICON_u32GetWidth(&SWXov_Storm5_icon));
  s_u8HailIconHalfHeight = half(G_ICON_u32GetHeight(&SWXov_Hail15_icon));
  s_u8HailIconHalfWidth = half(G_ICON_u32GetWidth(&SWXov_Hail15_icon));
}

// The loop playback's capture period: 15 minutes, or TESSIX_SATWX_LOOP_MS
// (host only, from 1000 up) so that a run sees stored frames soon.
U32 u32LoopCaptureMs(void) {
  const char* text = getenv("TESSIX_SATWX_LOOP_MS");
  // Falls back to the default when the variable is absent or set to an empty string.
  if (text == nullptr || *text == '\0') return LOOP_CAPTURE_MS;
  char* end = nullptr;
  const unsigned long value = strtoul(text, &end, 10);
  // Rejects trailing characters, values under 1000 and values over the default. For example,
  // "5000x", "500" and "2000000" each give 900000, while "2000" gives 2000.
  if (*end != '\0' || value < 1000 || value > LOOP_CAPTURE_MS) return LOOP_CAPTURE_MS;
  return (U32)value;
}

// Starts a periodic timer whose first expiry and reload are both ms, signalling sema. Failing to
// allocate a timer is fatal, so the caller never receives null.
TIMER_INFO* pStartTimer(U32 ms, SEMA sema, const char* fatal) {
  TIMER_INFO* t = L_TIMER_Allocate();
  if (t == nullptr) FATAL_ERROR(fatal);
  (void)L_TIMER_Start(t, ms, ms, sema);
  return t;
}

void vInitSimulatedData(void) {
  if (bSimInitiated) return;
  // Set before the registrations, so a second call returns at once even if a registration failed.
  bSimInitiated = true;
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVWL"), TRUE, P_NORMAL, D_UNKNOWN, s_txtSwxWeatherView,
                                            DB_NO_TIMEOUT);
  (void)U_VIEW_bRegisterLayer(&T_SATWX_vDrawWeatherSimView, SATWX_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVWL"), TRUE,
                              nullptr, nullptr, s_txtPOS);
  (void)H_DATABASE_bUpdateValueU32(FCID("SWLL"), 0, P_NORMAL);
}

// True for the weather view and for the chart-and-weather split view, the two views that draw the
// overlay.
bool bView(U32 view) { return view == SATWX_VIEW_PRIORITY || view == CHART_PLUS_SATWX_VIEW_PRIORITY; }

void vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const U32 value = m->dbValue.u32Val;
  switch (m->FourCharId) {
    case FCID("SWLL"):
      // Any nonzero SWLL value shows the legend. T_SATWX_vSetLegend then rebuilds the legend
      // layers from the new setting.
      s_bDisplayLegend = value != 0;
      T_SATWX_vSetLegend();
      break;
    case FCID("ICAC"):
      // A return of ICAC to 0 rebuilds the weather only while the weather cursor view is shown.
      // The -3 arguments are passed as they stand.
      if (value == 0 && T_NAV_WEATHER_bIsMyWeatherCursorView((LAYER_ID)-3, (SPLIT_WINDOW_TYPE)-3)) {
        (void)T_SATWX_bInitWeatherData();
        // The stored loop frames are redrawn after the live rebuild, so playback does not show
        // tiles built for the old settings.
        if (s_bWeatherLoopPlayback.load()) T_SATWX_vReDrawLoopPlaybackTiles();
      }
      break;
    case FCID("SWXA"):
      T_SATWX_vHandleAlertMessage(value);
      break;
    case FCID("SWLC"):
      s_bDisplayCurrentData = value != 0;
      (void)T_SATWX_bInitWeatherData();
      T_SATWX_vSetLegend();
      if (s_bWeatherLoopPlayback.load()) T_SATWX_vReDrawLoopPlaybackTiles();
      break;
    case FCID("SWLD"):
      s_nDetailLevel = value;
      // A new detail level invalidates the saved picture, so the next draw builds it again.
      s_bSavedBitmapValid = false;
      break;
    case FCID("SUDS"):
      s_bSavedBitmapValid = false;
      break;
    case FCID("IWPM"):
      // Only a change of scale rebuilds the tiles. Because T_SATWX_vInit zeroes the stored scale,
      // the first nonzero IWPM value always passes this test.
      if (m->dbValue.s32Val != s_s32WeatherChartPixelsPerMM.load()) {
        s_s32WeatherChartPixelsPerMM = m->dbValue.s32Val;
        s_s32ZoomPixelsPerMM = m->dbValue.s32Val;
        (void)T_SATWX_bInitWeatherData();
        if (s_bWeatherLoopPlayback.load()) T_SATWX_vReDrawLoopPlaybackTiles();
      }
      break;
    case FCID("SWLP"): {
      // Only the low byte of SWLP decides the setting. For example, 0x100 reads as off.
      const bool on = (value & 0xFF) != 0;
      if (on != s_bWeatherLoopPlayback.load()) {
        s_bWeatherLoopPlayback = on;
        if (on) {
          // The stored frames are redrawn first. Then, under the overlay lock, the shown frame is
          // set to 3, the live frame.
          T_SATWX_vReDrawLoopPlaybackTiles();
          std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
          s_nPlaybackLoopIdx = 3;
        }
      }
      break;
    }
    case FCID("SNCW"):
      // In point-of-sale mode the "Retrieving Data" message is never raised.
      if (!s_bPOS_mode.load()) T_SATWX_vDisplayRetrievingDataMsg(TRUE);
      break;
    case FCID("CVEW"):
      // Normally the weather is rebuilt when either weather view becomes current. In point-of-sale
      // mode, the picture is loaded for the weather view and freed for every other view, so its
      // memory is held only while it can be seen.
      if (!s_bPOS_mode.load()) {
        if (bView(value)) (void)T_SATWX_bInitWeatherData();
      } else if (value == SATWX_VIEW_PRIORITY) {
        T_SATWX_vLoadStaticImage();
      } else {
        T_SATWX_vFreeStaticImage();
      }
      break;
    default:
      break;
  }
}

// Succeeds only when both fetches succeed and both validity flags are set. Latitude is fetched
// first, so boat->y can be written even when the result is false.
bool bFetchBoat(POINT* boat) {
  BOOLEAN vy = FALSE, vx = FALSE;
  return H_DATABASE_bFetchS32(FCID("ILAT"), &boat->y, &vy) && H_DATABASE_bFetchS32(FCID("ILON"), &boat->x, &vx) &&
         vy && vx;
}

void vHandleInfoMenuSelection(const MSG_SATWX_INFO_MENU* m) {
  POINT boat{};
  // A search needs the boat's position, so without a fix the key is refused with an error note and
  // the bad-click sound.
  if (!bFetchBoat(&boat)) {
    // Never a search from a missing position.
    T_NAV_vSetNavUIError(s_txtGpsFix);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  POSITION pos{};
  (void)nv_MeterToDegr(&boat, &pos);
  if (m->selection == INFO_MENU_NEAREST_CITY) {
    POSITION city{};
    T_SATWX_DATA_vLocateNearestCity(pos, boat, &city);
  } else if (m->selection <= INFO_MENU_NEAREST_WEATHER) {
    T_SATWX_DATA_vLocateNearestWeather(m->selection);
  }
}


void vHandleInfoMenuResponse(const void* pMsg) {
  POINT boat{};
  // Distance and bearing are measured from the boat, so an answer that arrives without a fix is
  // dropped without a note.
  if (!bFetchBoat(&boat)) return;
  const auto* m = static_cast<const MSG_SATWX_INFO_MENU_RESPONSE*>(pMsg);
  if (!m->bResultFound) {
    T_NAV_vSetNavUINote(s_txtNoResults, nullptr, FALSE);
    return;
  }
  log_me("SATWX: cursor to the search's find (%.4f, %.4f)", m->posWeatherLocation.lat, m->posWeatherLocation.lon);
  // The cursor is made active before its position keys are written below.
  T_NAV_vMakeCursorActive();
  F32 heading = 0;
  BOOLEAN bValid = FALSE;
  // The boat's heading is copied to the cursor heading only when IHDG is present and valid.
  if (H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &bValid) && bValid) {
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), heading, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  }
  // The find's degrees are converted to Mercator metres. Both forms are written so that readers of
  // either key see the same place.
  POINT cursor{};
  (void)nv_DegrToMeter(&m->posWeatherLocation, &cursor);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), cursor.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), cursor.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), (F32)m->posWeatherLocation.lat, P_NORMAL, D_POSITION_LAT,
                                          nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), (F32)m->posWeatherLocation.lon, P_NORMAL, D_POSITION_LON,
                                          nullptr, DB_NO_TIMEOUT);
  // Distance and bearing are computed from the boat to the new cursor point, in Mercator metres.
  T_NAV_vUpdateCursorDistAndBearing(&boat, &cursor);
}

}  // namespace

// Clamps an out-of-range language to 0. For example, -1 or NUMBER_OF_LANGUAGES both give language
// 0.
U32 satwx::u32Language(void) {
  const int n = nCurrentLanguage();
  return n >= 0 && n < NUMBER_OF_LANGUAGES ? (U32)n : 0;
}

void SATWX_vRequestInfo(const POINT* pptMM, const POSITION* ppos, S32 s32MaxDiffMM) {
  T_SATWX_DATA_vRequestInfoData(pptMM, ppos, s32MaxDiffMM);
}

void T_SATWX_vLoadStaticImage(void) {
  U32 mbox = 0;
  // Without a mailbox under TMMC nothing is requested. Any bitmap already held is left in place.
  if (!H_DATABASE_bFetchU32(FCID("TMMC"), &mbox)) return;
  (void)L_MUTEX_LockWait(RES_SATWX_POS_IMAGE);
  // The bitmap is created once and reused while it is non-null.
  if (s_pSatWxImage == nullptr) s_pSatWxImage = T_VIEW_pCreateSatWxImageBitmap();
  if (s_pSatWxImage != nullptr) {
    auto* m = static_cast<MSG_LOAD_SATWX_IMAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_LOAD_SATWX_IMAGE)));
    m->Header.Cmd = CMD_ID_LOAD_SATWX_IMAGE;
    // The message carries the address of s_pSatWxImage rather than the bitmap itself, so the
    // receiving task works through the shared pointer.
    m->ppBitmap = &s_pSatWxImage;
    if (L_MBOX_Send((MBOX)mbox, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
  }
  (void)L_MUTEX_Unlock(RES_SATWX_POS_IMAGE);
}

void T_SATWX_vFreeStaticImage(void) {
  // The null test happens before the mutex is taken. The frees and the reset to null happen under
  // it.
  if (s_pSatWxImage == nullptr) return;
  (void)L_MUTEX_LockWait(RES_SATWX_POS_IMAGE);
  H_DISPLAY_vFreeDisplayBuffer(s_pSatWxImage->pBuffer);
  G_BUFFERS_vFreeFullScreenBitmapHeader(s_pSatWxImage);
  s_pSatWxImage = nullptr;
  (void)L_MUTEX_Unlock(RES_SATWX_POS_IMAGE);
}

void T_SATWX_vDrawWeatherSimView(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  (void)L_MUTEX_LockWait(RES_SATWX_POS_IMAGE);
  // Copies the whole picture, starting at the origin, while holding the mutex.
  if (s_pSatWxImage != nullptr) {
    G_BMP_vCopyRegion(s_pSatWxImage, pBitmap, 0, 0, G_SCREEN_WIDTH);
    (void)L_MUTEX_Unlock(RES_SATWX_POS_IMAGE);
    return;
  }
  (void)L_MUTEX_Unlock(RES_SATWX_POS_IMAGE);
  // With no picture yet, the mutex is released before asking for a load, because
  // T_SATWX_vLoadStaticImage takes the same mutex. This draw leaves the bitmap as it was.
  T_SATWX_vLoadStaticImage();
}

void T_SATWX_vUnitFound(BOOLEAN bOnOffLine) {
  s_bunitFound = bOnOffLine != FALSE;
  if (bOnOffLine) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SVWL"), TRUE, P_NORMAL);
    (void)U_VIEW_bRegisterLayer(&T_SATWX_vDrawWeatherLinkView, SATWX_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVWL"),
                                TRUE, nullptr, nullptr, s_txtPOS);
    (void)U_VIEW_bRegisterLayer(&T_SATWX_vDrawWeatherInfoLayer, INFO_SATWX_LAYER, SATWX_VIEW_PRIORITY, 0, 0, TRUE,
                                nullptr, nullptr, nullptr);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SVCW"), TRUE, P_NORMAL);
    (void)U_VIEW_bRegisterLayerSplit(&T_SATWX_vDrawWeatherLinkView, CHART_PLUS_SATWX_VIEW_PRIORITY, USED_BY_NONE, 0,
                                     FCID("SVCW"), TRUE, nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW,
                                     FCID("SZCW"));
    (void)U_VIEW_bRegisterLayerSplit(&CHART_vDrawChartView, CHART_PLUS_SATWX_VIEW_PRIORITY, USED_BY_NONE, 0,
                                     FCID("SVCW"), TRUE, nullptr, nullptr, s_txtPOS, SPLIT_LEFT_WINDOW, FCID("SZCW"));
    (void)U_VIEW_bRegisterLayer(&T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, INFO_CHART_SATWX_LAYER,
                                CHART_PLUS_SATWX_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
    (void)U_MENU_bRegisterInfoMenu(g_NAVOVERLAY_txtWeatherInfo);
    (void)U_MENU_bRegisterInfoActionMenu(g_NAVOVERLAY_txtNearestCity, g_NAVOVERLAY_txtWeatherInfo, MENU_NEAREST_CITY,
                                         &T_SATWX_vWeatherInfoNearestCity, FALSE, M_BASIC);
    (void)U_MENU_bRegisterInfoActionMenu(g_NAVOVERLAY_txtNearestLightning, g_NAVOVERLAY_txtWeatherInfo,
                                         MENU_NEAREST_LIGHTNING, &T_SATWX_vWeatherInfoNearestLightning, FALSE, M_BASIC);
    (void)U_MENU_bRegisterInfoActionMenu(g_NAVOVERLAY_txtNearestStorm, g_NAVOVERLAY_txtWeatherInfo, MENU_NEAREST_STORM,
                                         &T_SATWX_vWeatherInfoNearestStorm, FALSE, M_BASIC);
    (void)U_MENU_bRegisterInfoActionMenu(g_NAVOVERLAY_txtNearestWeather, g_NAVOVERLAY_txtWeatherInfo,
                                         MENU_NEAREST_WEATHER, &T_SATWX_vWeatherInfoNearestWeather, FALSE, M_BASIC);
    // The readout boxes are published only while the receiver is present and are withdrawn again
    // on loss.
    vUpdateDatabaseItems(TRUE);
    log_me("SATWX: weather views registered");
  } else {
    (void)U_VIEW_bUnRegisterLayer(INFO_CHART_SATWX_LAYER);
    (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    (void)U_VIEW_bUnRegisterLayer(SATWX_VIEW_PRIORITY);
    (void)U_VIEW_bUnRegisterLayer(INFO_SATWX_LAYER);
    // Withdraws BWLC and BWLF by writing null into them.
    vUpdateDatabaseItems(FALSE);
    log_me("SATWX: weather views removed");
  }
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  T_SATWX_vSetupMenuItems(bOnOffLine);
}

void T_SATWX_vHandleUnitFound(BOOLEAN bUnitFound) {
  // A loss is handled at once, whatever the system state.
  if (!bUnitFound) {
    T_SATWX_vUnitFound(FALSE);
    return;
  }
  // An arrival before the system runs is only recorded. CMD_ID_RUN_SYSTEM replays it through this
  // function.
  if (!s_bRunSystemFlag) {
    s_bunitFound = true;
    return;
  }
  // In point-of-sale mode the simulated picture replaces the live views, and no timers are
  // started.
  if (s_bPOS_mode.load()) {
    vInitSimulatedData();
    return;
  }
  T_SATWX_vUnitFound(TRUE);
  (void)T_SATWX_bInitWeatherData();
  if (s_pSWXUpdateTimer == nullptr) {
    s_pSWXUpdateTimer = pStartTimer(ALERT_CHECK_MS, SEMA_TIMER_SATWX, "WeatherInfo Box - Out of timers");
  }
  {
    std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
    // Capture restarts at index 0 under the overlay lock, so a capture on the playback timer does
    // not see a half-made change.
    s_nNextLoopPlaybackImageCaptureIdx = 0;
  }
  if (s_pSWXLoopPlaybackTimer == nullptr) {
    s_pSWXLoopPlaybackTimer =
        pStartTimer(u32LoopCaptureMs(), SEMA_TIMER_SWX_LOOP_PLAYBACK, "SatWx Loop Playback - Out of timers");
  }
}

void T_SATWX_vInit(void) {
  // A TRUE return is treated as the key already being held, which is fatal. The same holds for
  // XX05 below.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TX05"), M_SATWX, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the SatWx Task Maibox");
  }
  if (H_DATABASE_bUpdateEverythingU32(FCID("XX05"), M_SATWX_DATA, P_NORMAL, D_MAILBOX, s_txtSwxWeather,
                                      DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the SatWx Accessory");
  }
  T_SATWX_vSetDefaults(FALSE);
  // The task registers for every key in this list with its own mailbox. vHandleNewData handles
  // only some of them; the rest are ignored there.
  for (FOURCHARID key : {FCID("SPAL"), FCID("CVEW"), FCID("ICAC"), FCID("IWPM"), FCID("SNCW"), FCID("SUDS"),
                         FCID("SWLC"), FCID("SWLL"), FCID("SWLA"), FCID("SWLD"), FCID("SWLP"), FCID("SWXA")}) {
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_SATWX, TRUE, FALSE, FALSE);
  }
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IXCC"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("IXCL"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("IXFS"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  // The forecast and current summary keys start at zero until weather arrives.
  for (FOURCHARID key : {FCID("IXCV"), FCID("IXCW"), FCID("IXFW")}) {
    (void)H_DATABASE_bUpdateEverythingU32(key, 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  s_bPOS_mode = false;
  s_bRunSystemFlag = false;
  s_bunitFound = false;
  bSimInitiated = false;
  U32 u32 = 1;
  // The legend is shown when SWLL cannot be fetched or is nonzero. SWLC follows the same rule,
  // while detail level and loop playback default to 0 and off.
  s_bDisplayLegend = !H_DATABASE_bFetchU32(FCID("SWLL"), &u32) || u32 != 0;
  T_SATWX_vSetLegend();
  u32 = 1;
  s_bDisplayCurrentData = !H_DATABASE_bFetchU32(FCID("SWLC"), &u32) || u32 != 0;
  u32 = 0;
  s_nDetailLevel = H_DATABASE_bFetchU32(FCID("SWLD"), &u32) ? u32 : 0;
  u32 = 0;
  s_bWeatherLoopPlayback = H_DATABASE_bFetchU32(FCID("SWLP"), &u32) && u32 != 0;
  // Zeroing the scales makes the first nonzero IWPM value count as a change.
  s_s32WeatherChartPixelsPerMM = 0;
  s_s32ZoomPixelsPerMM = 0;
  s_bSavedBitmapValid = false;
  // The icon halves are measured here, before any layer can draw.
  vMeasureIcons();
  vResetAlerts();
  vResetConfirmations();
}

void T_SATWX_vHandleMessage(void* pMsg) {
  const auto* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
      // Shutdown stops and releases only the loop playback timer.
      if (s_pSWXLoopPlaybackTimer != nullptr) {
        (void)L_TIMER_Stop(s_pSWXLoopPlaybackTimer);
        (void)L_TIMER_Release(s_pSWXLoopPlaybackTimer);
        s_pSWXLoopPlaybackTimer = nullptr;
      }
      break;
    case CMD_ID_NEW_DATA:
      vHandleNewData(static_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      T_SATWX_vSetDefaults(TRUE);
      break;
    case CMD_ID_KEY_CHANGE:
      T_SATWX_vHandleKeys(pMsg);
      break;
    case CMD_ID_RUN_SYSTEM: {
      s_bRunSystemFlag = true;
      U32 state = 0;
      // In the point-of-sale state the simulated picture is set up and the "Retrieving Data"
      // message is taken down.
      if (H_DATABASE_bFetchU32(FCID("CCST"), &state) && state == (U32)STATE_POINT_OF_SALE) {
        s_bPOS_mode = true;
        vInitSimulatedData();
        T_SATWX_vDisplayRetrievingDataMsg(FALSE);
      }
      // Replays an arrival that T_SATWX_vHandleUnitFound recorded before the system was running.
      if (s_bunitFound) T_SATWX_vHandleUnitFound(TRUE);
      break;
    }
    case CMD_ID_UNIT_FOUND:
      T_SATWX_vHandleUnitFound(static_cast<const MSG_UNIT_FOUND*>(pMsg)->state);
      break;
    case CMD_ID_SATWX_INFO_MENU:
      vHandleInfoMenuSelection(static_cast<const MSG_SATWX_INFO_MENU*>(pMsg));
      break;
    case CMD_ID_SATWX_INFO_MENU_RESPONSE:
      vHandleInfoMenuResponse(pMsg);
      break;
    case CMD_ID_SATWX_INFO_RESPONSE:
      T_SATWX_vHandleInfoResponse(pMsg);
      break;
    case CMD_ID_SATWX_OVERLAY_NEW_DATA:
      T_SATWX_vHandleOverlayNewData(static_cast<const MSG_SATWX_OVERLAY_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_SATWX_WARNING_ALERT:
      // Warning banners are suppressed in point-of-sale mode.
      if (!s_bPOS_mode.load()) {
        T_SATWX_vHandleWarningAlertBanner(static_cast<const MSG_SATWX_WARNING_ALERT*>(pMsg)->u8AlertType);
      }
      break;
    case CMD_ID_SATWX_OVERLAY_TILE_RESPONSE:
      T_SATWX_vHandleOverlayResponse(static_cast<const MSG_SATWX_OVERLAY_TILE_RESPONSE*>(pMsg));
      break;
    default:
      break;
  }
  // Every message, handled or not, is disposed of here after its handler, so no handler may keep
  // pMsg.
  H_MEMORY_vDumpMail(pMsg);
}

void T_SATWX_vTask(void) {
  T_SATWX_vInit();
  // The list ends with a zero entry.
  static const SEMA s_waitList[] = {SEMA_MBOX_SATWX, SEMA_TIMER_SATWX, SEMA_TIMER_SWX_LOOP_PLAYBACK, 0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_SWX_LOOP_PLAYBACK) {
      T_SATWX_vCaptureLoopPlayback();
    } else if (fired == SEMA_TIMER_SATWX) {
      T_SATWX_DATA_vVerifyAlertDisplayList();
    } else if (fired == SEMA_MBOX_SATWX) {
      while (void* pMsg = L_MBOX_Receive(M_SATWX)) T_SATWX_vHandleMessage(pMsg);
    } else {
      // An unexpected wait result is logged, and the task sleeps one second so that it does not
      // spin.
      log_me("SATWX: cannot wait on its semaphores (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
    }
  }
}
