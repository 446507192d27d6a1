// The radar view task (see t_radar.h). The picture's drawing, the readout
// boxes and the radar menus are not built yet: the radar views are
// registered with a drawing that shows nothing but the view's background
// and the readout boxes (the info layers with the cursor, the message box
// and the notes are drawn over it). The cursor and the EBL/VRM made at it
// are t_radar_cursor's.
#include "source/radar/t_radar.h"

#include <string.h>

#include <atomic>
#include <initializer_list>
#include <memory>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/nav_upcalls.h"
#include "source/radar/radar_types.h"
#include "source/nav/t_nav_conf.h"
#include "source/radar/t_radar_cursor.h"
#include "source/radar/t_radar_data.h"
#include "source/radar/t_radar_menu.h"
#include "source/radar/t_radar_msg.h"
#include "source/radar/t_radar_view.h"
#include "source/ui/t_info.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

namespace {

// Read and written from the view, menu, navigation, remote and server
// threads as well as the task's: atomics.
std::atomic<bool> s_bRunSystemFlag{false};
// CCST as read when the run-system mail came. RADAR_bHandleTune allows tuning only while it equals
// STATE_NORMAL_RUN.
std::atomic<U32> s_u32SystemState{0};
// TRUE in point of sale. It keeps the ready message from showing when the radar passes standby.
std::atomic<bool> s_bPOS_mode{false};
// The last CRSE value handled. s_vRadarState compares the new value with it before storing the new
// one, so the checks there run against the previous state.
std::atomic<U32> s_eRadarState{RADAR_STATE_NOT_PRESENT};
std::atomic<bool> s_bUnitFound{false};
// TRUE while the radar views and their info layers are registered. It makes s_vUnitFound act only
// on a change of presence, not on every state that reports one.
std::atomic<bool> s_bViewSetup{false};
std::atomic<U32> s_u32ModelCode{0};
std::atomic<S32> s_eCurrentView{0};
std::atomic<bool> s_bAisConnected{false};
std::atomic<U32> s_u32RangeIndex{0};
// 1 while this unit has asked for an auto tuning through CRAT, else 0. RADAR_vHandleAutoTune
// toggles it together with the key.
std::atomic<U32> s_u32AutoTune{0};
// The same for manual tuning and CRMT, toggled by RADAR_vHandleManualTune and cleared when the
// radar reaches manual tune.
std::atomic<U32> s_u32ManualTune{0};
// Set when CRAT went from 0 to non-zero through another writer. At tuning done it keeps the
// start-transmission question to the unit that asked.
std::atomic<bool> s_bRemoteStartedAutoTune{false};
std::atomic<bool> s_bAutoTuneFailMsg{false};
std::atomic<bool> s_bRadarTriggerDelayMsg{false};
std::atomic<bool> s_bRestartTransmissionMsg{false};
// Set by RADAR_vSetReadoutBoxDrawing and read back and cleared in one step by
// RADAR_bTakeReadoutBoxDrawn.
std::atomic<U32> s_ReadoutBoxDraw{READOUTBOX_NOT_DRAWING};
// Used only on this task's thread. s_bKeysRegistered keeps the view keys from being registered
// twice or unregistered when they are not held.
bool s_bKeysRegistered = false;
bool s_bExpressMenu = false;

// Every key this task may hold in a radar view, including the INFO and EXIT keys held with a
// raised cursor. They are all given back together when a radar view is left.
constexpr U32 VIEW_KEYS = KEY_MASK_INFO | KEY_MASK_ZOOM_OUT | KEY_MASK_ZOOM_IN | KEY_MASK_CURSOR | KEY_MASK_EXIT;

// The views' names in the Views tab (their control keys' texts) and the
// texts the view compositor shows over them in simulation and point of sale.
RADAR_TEXT_RECORD(Radar_View, "Radar View");
RADAR_TEXT_RECORD(Chart_Radar_Combo_View, "Chart/Radar Combo View");
RADAR_TEXT_RECORD(Simulation, "Simulation");
RADAR_TEXT_RECORD(Optional_Accessory, "Optional Accessory Required to Support This View");

// Info layers 260 and 261: the chart views' instrument readouts, and the
// cursor bar while the radar cursor is up in a radar view.
void s_vDrawRadarInfoLayer(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  // The instrument readouts are drawn in every window. The cursor bar is drawn only when ICAC
  // reads TRUE and the window is the radar one, so the left (chart) side of view 66 never gets it.
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(pBitmap, pWindowSpec);
  BOOLEAN cursor = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &cursor) && cursor &&
      RADAR_bIsMyRadarView(pWindowSpec->currentLayer, pWindowSpec->activeWindow)) {
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, pWindowSpec, POINT{0, G_SCREEN_HEIGHT - INFO_CURSOR_BAR_HEIGHT});
  }
}

void s_vGoodClick(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void s_vBadClick(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

void s_vWriteU32(const char (&key)[5], U32 v) { (void)H_DATABASE_bUpdateValueU32(FCID(key), v, P_NORMAL); }

// The start-transmission question after the user's auto tune.
void s_vConfirmSelect(void) {
  RADAR_MSG_vStopUpdateTimer();
  U_MENU_vRestoreMenus();
  RADAR_vToggleStartTransmission();
}
void s_vConfirmCancel(void) {
  RADAR_MSG_vStopUpdateTimer();
  U_MENU_vRestoreMenus();
}
void s_vConfirmStartTransmission(void) {
  // The same text is what s_vHandleTimer removes when the timer runs out, so both must come from
  // RADAR_MSG_pcConfirmText.
  T_NAV_CONF_vSetup(RADAR_MSG_pcConfirmText(), &s_vConfirmSelect, &s_vConfirmCancel);
  RADAR_MSG_vStartConfirmTimer();
}

void s_vHandleTimer(void) {
  // TRUE when the confirm timer ran out with no answer. The question is then removed and the menus
  // are restored, as a cancel would do.
  if (RADAR_MSG_bHandleTimer()) {
    T_NAV_CONF_vRemoveAllMatching(RADAR_MSG_pcConfirmText());
    U_MENU_vRestoreMenus();
    log_me("RADAR: the start-transmission question went unanswered");
  }
  // The key-owning flags follow whatever message shows after the tick, so a message that went away
  // stops taking EXIT.
  s_bRadarTriggerDelayMsg = RADAR_MSG_eShowing() == RADAR_TRIGGER_DELAY;
  s_bRestartTransmissionMsg = RADAR_MSG_eShowing() == RADAR_RESTART_TRANSMISSION;
}

// "Trigger Delay" opened: the antenna at its smallest range but one, and a
// hint when STC or FTC would spoil the adjustment.
void s_vHandleTriggerDelays(void) {
  F32 range = 0.0f;
  U32 ftc = 0, stc = 0;
  const BOOLEAN bRange = H_DATABASE_bFetchFloat(FCID("CRRG"), &range);
  (void)H_DATABASE_bFetchU32(FCID("SRFC"), &ftc);
  (void)H_DATABASE_bFetchU32(FCID("CRSC"), &stc);
  // A failed fetch counts as a different range, so 0.25 nm is written then too. The write is
  // skipped only when CRRG already holds exactly 0.25.
  if (!bRange || range != 0.25f) (void)H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.25f, P_NORMAL);
  // Either filter non-zero shows the hint. Its flag makes s_vKey hand EXIT to it.
  if (ftc != 0 || stc != 0) {
    RADAR_MSG_vShow(RADAR_TRIGGER_DELAY);
    s_bRadarTriggerDelayMsg = true;
  }
}

// The radar server was found again after it fell silent.
void s_vHandleRestartTransmit(void) {
  // The notice shows only if the radar was active. Transmission is stopped in every case, so the
  // user must start it again.
  if (s_eRadarState == RADAR_STATE_ACTIVE) {
    RADAR_MSG_vShow(RADAR_RESTART_TRANSMISSION);
    s_bRestartTransmissionMsg = true;
  }
  RADAR_vToggleStopTransmission();
}

void s_vMakeCursorInactive(void) {
  BOOLEAN active = FALSE;
  // Only a raised cursor is taken down: its INFO and EXIT keys are given back and ICAC is cleared.
  // With ICAC FALSE or unreadable nothing happens.
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &active) && active) {
    (void)U_KEYBOARD_bUnregisterKeys(M_RADAR, KEY_MASK_INFO | KEY_MASK_EXIT);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
    log_me("RADAR: cursor down");
  }
}

void s_vSetDefaults(BOOLEAN bFactory) {
  // A factory reset (CMD_ID_RESET_POS) writes at P_NORMAL. The start-up call from T_RADAR_vInit
  // writes at P_DEFAULT_SETTING.
  const U32 p = bFactory ? P_NORMAL : P_DEFAULT_SETTING;
  auto b = [p](const char(&key)[5], BOOLEAN v) {
    (void)H_DATABASE_bUpdateEverythingBoolean(FCID(key), v, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  };
  auto u = [p](const char(&key)[5], U32 v) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID(key), v, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  };
  auto f = [p](const char(&key)[5], F32 v) {
    (void)H_DATABASE_bUpdateEverythingFloat(FCID(key), v, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  };
  // A factory reset writes the table's values (not the present ones, which
  // would leave the reset without effect on these settings).
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVRD"), TRUE, p, D_UNKNOWN, Radar_View, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVRC"), TRUE, p, D_UNKNOWN, Chart_Radar_Combo_View,
                                            DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SZRC"), 40, p, D_UNKNOWN, Radar_View, DB_NO_TIMEOUT);
  u("SRRC", 1);
  b("SRAO", TRUE);
  u("SRRO", 1);
  b("SRRR", TRUE);
  b("SRBS", TRUE);
  b("SRWO", FALSE);
  // The four EBL/VRM keys are all set to 999 before RADAR_CURSOR_vLoadMarks reads them back.
  for (const char* k : {"CRE1", "CRE2", "CRV1", "CRV2"}) {
    (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 999.0f, p, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
  }
  (void)f;
  // The model code and range index are cached only after the writes, so the zoom limit and the
  // cursor scale match what the database now holds. A failed fetch keeps the cached value.
  U32 v = 0;
  if (H_DATABASE_bFetchU32(FCID("SRMC"), &v)) s_u32ModelCode = v;
  if (H_DATABASE_bFetchU32(FCID("SRRI"), &v)) s_u32RangeIndex = v;
  RADAR_CURSOR_vLoadMarks();
  RADAR_CURSOR_vUpdateScale();
}

// CRXM, or FALSE when it cannot be read.
BOOLEAN bFetchTransmitting(void) {
  BOOLEAN transmit = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("CRXM"), &transmit);
  return transmit;
}

// "Ais Overlay" once an AIS receiver is connected and the boat has a
// position.
void s_vAisMenu(void) {
  S32 v = 0;
  BOOLEAN lat = FALSE, lon = FALSE;
  // Both ILAT and ILON must be readable and flagged valid. The fetched values themselves are not
  // used.
  if (s_bAisConnected && H_DATABASE_bFetchS32(FCID("ILAT"), &v, &lat) && lat &&
      H_DATABASE_bFetchS32(FCID("ILON"), &v, &lon) && lon) {
    RADAR_MENU_vAddAisMenu();
  }
}

void s_vUnitFound(bool found) {
  s_bUnitFound = found;
  // Registration happens once per presence. A second "found", or a "lost" while the views are not
  // set up, does nothing.
  if (found && !s_bViewSetup) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SVRD"), TRUE, P_NORMAL);
    (void)U_VIEW_bRegisterLayer(&T_RADAR_vDrawView, (LAYER_ID)RADAR_VIEW, USED_BY_NONE, 0, FCID("SVRD"), TRUE, nullptr,
                                Simulation, Optional_Accessory);
    (void)U_VIEW_bRegisterLayer(&s_vDrawRadarInfoLayer, INFO_RADAR_LAYER, (LAYER_ID)RADAR_VIEW, 0, 0, TRUE, nullptr,
                                nullptr, nullptr);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SVRC"), TRUE, P_NORMAL);
    (void)U_VIEW_bRegisterLayerSplit(&T_RADAR_vDrawView, (LAYER_ID)RADAR_CHART_VIEW, USED_BY_NONE, 0, FCID("SVRC"), TRUE,
                                     nullptr, Simulation, Optional_Accessory, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
    (void)U_VIEW_bRegisterLayerSplit(&T_CHART_vDrawChartView, (LAYER_ID)RADAR_CHART_VIEW, USED_BY_NONE, 0,
                                     FCID("SVRC"), TRUE, nullptr, nullptr, nullptr, SPLIT_LEFT_WINDOW, FCID("SZRC"));
    (void)U_VIEW_bRegisterLayer(&s_vDrawRadarInfoLayer, INFO_CHART_RADAR_LAYER, (LAYER_ID)RADAR_CHART_VIEW, 0, 0,
                                TRUE, nullptr, nullptr, nullptr);
    // The menu task keeps a view's quick-access menu once made.
    if (!s_bExpressMenu) s_bExpressMenu = U_MENU_bRegisterExpressMenu((LAYER_ID)RADAR_CHART_VIEW, SPLIT_RIGHT_WINDOW);
    BOOLEAN timed = FALSE;
    BOOLEAN transmit = FALSE;
    (void)H_DATABASE_bFetchBoolean(FCID("CRXM"), &transmit);
    // Timed transmission was asked for (CRXT) but CRXM is not set, so CRXM is written TRUE.
    if (H_DATABASE_bFetchBoolean(FCID("CRXT"), &timed) && timed && !transmit) {
      (void)H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
    }
    (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    RADAR_CURSOR_vUpdateScale();
    RADAR_MENU_vUnitFound(bFetchTransmitting(), s_u32ModelCode);
    T_RADAR_vSetupAccessoryMenu(TRUE);
    s_vAisMenu();
    // Set only after every layer and menu above is made, so a later loss removes all of them.
    s_bViewSetup = true;
    log_me("RADAR: radar found, radar views registered");
  } else if (!found && s_bViewSetup) {
    (void)U_VIEW_bUnRegisterLayerSplit((LAYER_ID)RADAR_CHART_VIEW, SPLIT_RIGHT_WINDOW);
    (void)U_VIEW_bUnRegisterLayerSplit((LAYER_ID)RADAR_CHART_VIEW, SPLIT_LEFT_WINDOW);
    (void)U_VIEW_bUnRegisterLayer(INFO_CHART_RADAR_LAYER);
    (void)U_VIEW_bUnRegisterLayer((LAYER_ID)RADAR_VIEW);
    (void)U_VIEW_bUnRegisterLayer(INFO_RADAR_LAYER);
    // The message goes with the views (its layer is the message's own).
    RADAR_MSG_vClear(RADAR_MSG_eShowing());
    T_RADAR_vSetupAccessoryMenu(FALSE);
    s_bViewSetup = false;
    log_me("RADAR: radar lost, radar views removed");
  }
}

void s_vRadarState(U32 v) {
  const U32 previous = s_eRadarState;
  // Any state from standby up counts as a found radar. NOT_PRESENT and WARMING_UP register
  // nothing.
  if (v >= RADAR_STATE_STANDBY) s_vUnitFound(true);
  // The ready message shows on a step from standby or below to above it, such as 2 to 3. It does
  // not show from 9 to 5, since the previous state was already past standby, and never in point of
  // sale.
  if (previous <= RADAR_STATE_STANDBY && v > RADAR_STATE_STANDBY && !s_bPOS_mode) RADAR_MSG_vShow(RADAR_READY_MSG);
  // The views go only on a change into NOT_PRESENT, so a repeated NOT_PRESENT does nothing.
  if (previous != RADAR_STATE_NOT_PRESENT && v == RADAR_STATE_NOT_PRESENT) s_vUnitFound(false);
  s_eRadarState = v;
  switch (v) {
    case RADAR_STATE_AUTO_TUNE:
      RADAR_MSG_vClear(RADAR_AUTO_TUNE_MSG);
      RADAR_MSG_vShow(RADAR_IS_TUNING_MSG);
      break;
    case RADAR_STATE_TUNING_DONE:
      RADAR_MSG_vClear(RADAR_IS_TUNING_MSG);
      U_MENU_vRestoreMenus();
      // CRAT and the remote flag are reset only on a unit whose cached auto tune is 1. When the
      // tuning was started elsewhere, the question is skipped but the reset still happens.
      if (s_u32AutoTune == 1) {
        // Only the unit that asked for the tuning offers to transmit.
        if (!s_bRemoteStartedAutoTune) s_vConfirmStartTransmission();
        s_u32AutoTune = 0;
        s_vWriteU32("CRAT", 0);
        s_bRemoteStartedAutoTune = false;
      }
      break;
    case RADAR_STATE_MANUAL_TUNE:
      // Reaching manual tune ends the request: CRMT goes back to 0, its message clears and the
      // menus return.
      s_u32ManualTune = 0;
      s_vWriteU32("CRMT", 0);
      RADAR_MSG_vClear(RADAR_MANUAL_TUNE_MSG);
      U_MENU_vRestoreMenus();
      break;
    case RADAR_STATE_TUNE_FAIL:
      // A failed tuning writes CRAT 0 and swaps the tuning message for the failure message. That
      // message's flag lets only EXIT clear it.
      s_vWriteU32("CRAT", 0);
      RADAR_MSG_vClear(RADAR_IS_TUNING_MSG);
      RADAR_MSG_vShow(RADAR_TUNE_FAIL);
      s_bAutoTuneFailMsg = true;
      break;
    default:
      break;
  }
}

// CRAT written by another writer (another unit's view, or the radar
// server ending a tuning).
void s_vAutoTuneKey(U32 v) {
  // A value equal to the cached one is this unit's own write coming back, and it is ignored.
  if (v == s_u32AutoTune) return;
  // A change from 0 to non-zero came from elsewhere. The auto-tune message shows only while
  // transmitting with no other message up.
  if (s_u32AutoTune == 0) {
    s_bRemoteStartedAutoTune = true;
    BOOLEAN transmit = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("CRXM"), &transmit) && transmit && RADAR_MSG_eShowing() == RADAR_NO_MSG) {
      RADAR_MSG_vShow(RADAR_AUTO_TUNE_MSG);
    }
  }
  // The toggle brings the cached value to v for 0 and 1: cached 1 and v 0 clears it, cached 0 and
  // v 1 sets it and writes CRAT 1 again.
  RADAR_vHandleAutoTune();
}

void s_vCurrentView(S32 view) {
  const bool mine = RADAR_bIsMyRadarView((LAYER_ID)view, UNKNOWN_SPLIT) != FALSE;
  // Entering a radar view registers the zoom keys and the eight-way cursor keys. Leaving one
  // unregisters all of VIEW_KEYS at once.
  if (mine && !s_bKeysRegistered) {
    (void)U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT, KEY_DOWN, FALSE, FALSE,
                                   NOT_CURSOR_KEY, REGISTER_VIEW);
    (void)U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
    s_bKeysRegistered = true;
  } else if (!mine && s_bKeysRegistered) {
    (void)U_KEYBOARD_bUnregisterKeys(M_RADAR, VIEW_KEYS);
    s_bKeysRegistered = false;
  }
  // The radar's cursor goes with a change into or out of a radar view. A
  // change between other views leaves the cursor to the navigation task,
  // which may carry its own cursor into the new view (a waypoint's "Cursor
  // To" shows the chart centred on it): taking it down here as well would
  // undo that whenever this task saw the change after the navigation task.
  const bool wasMine = RADAR_bIsMyRadarView((LAYER_ID)s_eCurrentView.load(), UNKNOWN_SPLIT) != FALSE;
  if (mine || wasMine) s_vMakeCursorInactive();
  s_eCurrentView = view;
}

// The usable entries of the range table for the antenna's model.
U32 s_u32LastRange(void) {
  const U32 model = s_u32ModelCode;
  // The index of the last usable range: 16 for model 10, 15 for model 14 and 13 for any other
  // model. Zoom out therefore stops at s_RadarRangeInNMTable[13] on other models.
  return model == 10 ? 16 : model == 14 ? 15 : 13;
}

void s_vZoom(bool in) {
  F32 range = 0.0f;
  // Without a readable range neither zoom is possible, so the click is bad.
  if (!H_DATABASE_bFetchFloat(FCID("CRRG"), &range)) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  const U32 last = s_u32LastRange();
  if (in) {
    // Zoom in is refused at or below the first entry. Otherwise a range equal to entry i (1..last)
    // becomes entry i-1, so entry 3 becomes entry 2.
    if (range <= s_RadarRangeInNMTable[0]) {
      log_me("RADAR: zoom in refused at %g nm", (double)range);
      (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    for (U32 i = 1; i <= last; ++i) {
      if (s_RadarRangeInNMTable[i] == range) {
        (void)H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_RadarRangeInNMTable[i - 1], P_NORMAL);
        break;
      }
    }
  } else {
    // Zoom out is refused at or past the model's last entry. From entry 0 it goes to entry 1, and
    // from entry i (1..last-1) it goes to entry i+1.
    if (s_RadarRangeInNMTable[last] <= range) {
      log_me("RADAR: zoom out refused at %g nm", (double)range);
      (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    if (range == s_RadarRangeInNMTable[0]) {
      (void)H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_RadarRangeInNMTable[1], P_NORMAL);
    } else {
      for (U32 i = 1; i < last; ++i) {
        if (s_RadarRangeInNMTable[i] == range) {
          (void)H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_RadarRangeInNMTable[i + 1], P_NORMAL);
          break;
        }
      }
    }
  }
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// A message answered by EXIT owns the keys while it shows.
bool s_bMessageKey(const MSG_KEY_CHANGE* m, std::atomic<bool>& flag, RADAR_DISPLAY_MSG e) {
  // When its message is not showing, the key goes on to the next handler. When it is showing, EXIT
  // clears it (the failure message also restores the menus) and any other key is refused. In both
  // cases the key stops here.
  if (!flag) return false;
  if (m->key == KEY_MASK_EXIT) {
    RADAR_MSG_vClear(e);
    flag = false;
    if (e == RADAR_TUNE_FAIL) U_MENU_vRestoreMenus();
    s_vGoodClick();
  } else {
    log_me("RADAR: key 0x%x refused while \"%s\" shows", (unsigned)m->key, RADAR_MSG_pcEnglish(e));
    s_vBadClick();
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return true;
}

void s_vKey(const MSG_KEY_CHANGE* m) {
  // The mode key handler comes first, in any view. Every other key needs a radar view and then
  // goes to a showing message before anything else.
  if (RADAR_VIEW_bHandleModeKey(m)) return;
  if (!RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) return;
  if (s_bMessageKey(m, s_bAutoTuneFailMsg, RADAR_TUNE_FAIL)) return;
  if (s_bMessageKey(m, s_bRadarTriggerDelayMsg, RADAR_TRIGGER_DELAY)) return;
  if (s_bMessageKey(m, s_bRestartTransmissionMsg, RADAR_RESTART_TRANSMISSION)) return;
  // EXIT with no message showing takes the cursor down.
  if (m->key == KEY_MASK_EXIT) {
    s_vMakeCursorInactive();
    s_vGoodClick();
    return;
  }
  if (m->key == KEY_MASK_ZOOM_IN) {
    s_vZoom(true);
  } else if (m->key == KEY_MASK_ZOOM_OUT) {
    s_vZoom(false);
  } else if (m->key == KEY_MASK_CURSOR) {
    T_RADAR_vHandleCursor(m->cursor, (S32)m->count, TRUE);
  } else if (m->key == KEY_MASK_INFO) {
    T_RADAR_vHandleCheck();
  } else {
    // Any other key: no view update.
    return;
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void s_vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID k = m->FourCharId;
  const U32 v = m->dbValue.u32Val;
  // Every value is read as u32Val; keys that need another type fetch it themselves.
  if (k == FCID("CRSE")) {
    s_vRadarState(v);
  } else if (k == FCID("SRMC")) {
    // A repeated model code does nothing. A new one rebuilds the tune and main-bang menus, and
    // rebuilds the unit-found menu only while the views are up.
    if (v != s_u32ModelCode) {
      s_u32ModelCode = v;
      T_RADAR_vAddTuneMenu(v);
      T_RADAR_vAddMainBangSuppressionMenu(v);
      if (s_bViewSetup) RADAR_MENU_vUnitFound(bFetchTransmitting(), v);
    }
  } else if (k == FCID("SRRI")) {
    s_u32RangeIndex = v;
    RADAR_CURSOR_vUpdateScale();
    RADAR_VIEW_vSettingsChanged();
  } else if (k == FCID("SRRR") || k == FCID("SRBS")) {
    RADAR_VIEW_vSettingsChanged();
  } else if (k == FCID("SRSB") || k == FCID("SRSE")) {
    U32 start = 0, end = 0;
    (void)H_DATABASE_bFetchU32(FCID("SRSB"), &start);
    (void)H_DATABASE_bFetchU32(FCID("SRSE"), &end);
    // Both ends are fetched, because only one of them changed. Blanking shows as on when they
    // differ (100 and 300) and off when they are equal (0 and 0).
    T_RADAR_vToggleSectorBlankingMenu(start != end ? TRUE : FALSE);
  } else if (k == FCID("CRE1") || k == FCID("CRE2") || k == FCID("CRV1") || k == FCID("CRV2")) {
    // The marks are reloaded only while RADAR_VIEW_u32EditedSlot returns 0.
    if (RADAR_VIEW_u32EditedSlot() == 0) {
      RADAR_CURSOR_vLoadMarks();
      if (s_bViewSetup) T_RADAR_vSetupEblVrmMenus();
    }
  } else if (k == FCID("ILAT") || k == FCID("ILON")) {
    if (s_bViewSetup) s_vAisMenu();
  } else if (k == FCID("CRDR")) {
    // Only a valid CRDR copies the picture. A failed copy is logged.
    if (m->bValid && !RADAR_VIEW_bCopyImage()) log_me("RADAR: the radar picture was not copied");
  } else if (k == FCID("CVEW")) {
    s_vCurrentView((S32)v);
  } else if (k == FCID("CRAT")) {
    s_vAutoTuneKey(v);
  }
}

void s_vHandleMail(void* p) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
  switch (g->Cmd) {
    case CMD_ID_NEW_DATA:
      s_vHandleNewData(static_cast<const MESSAGE_NEW_DATA*>(p));
      break;
    case CMD_ID_RESET_POS:
      s_vSetDefaults(TRUE);
      break;
    case CMD_ID_KEY_CHANGE:
      s_vKey(static_cast<const MSG_KEY_CHANGE*>(p));
      break;
    case CMD_ID_RUN_SYSTEM: {
      // CCST is read once here. Point-of-sale mode follows from it.
      s_bRunSystemFlag = true;
      U32 state = 0;
      (void)H_DATABASE_bFetchU32(FCID("CCST"), &state);
      s_u32SystemState = state;
      s_bPOS_mode = state == STATE_POINT_OF_SALE;
      break;
    }
    default:
      break;
  }
  // Every mail is freed here after its case, whatever its command.
  H_MEMORY_vDumpMail(p);
}

}  // namespace

// ---------------------------------------------------------------- other threads
BOOLEAN RADAR_bIsMyRadarView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  // RADAR_VIEW gives TRUE without looking at the split. RADAR_CHART_VIEW gives TRUE only with
  // SPLIT_RIGHT_WINDOW, so its left side gives FALSE.
  const S32 view = eView == UNKNOWN_VIEW ? (S32)U_VIEW_eCurrentView() : (S32)eView;
  if (view == (S32)RADAR_VIEW) return TRUE;
  const SPLIT_WINDOW_TYPE split = eSplit == UNKNOWN_SPLIT ? U_VIEW_eCurrentSplit() : eSplit;
  return view == (S32)RADAR_CHART_VIEW && split == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
}
BOOLEAN RADAR_bIsMyRadarInfoView(void) { return RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT); }
void RADAR_vSetAisConnected(BOOLEAN bConnected) { s_bAisConnected = bConnected != FALSE; }
void RADAR_vSetReadoutBoxDrawing(void) { s_ReadoutBoxDraw = READOUTBOX_DRAW_IN_WAYPOINTBOX; }
BOOLEAN RADAR_bTakeReadoutBoxDrawn(void) {
  // exchange reads and clears the flag in one step, so one drawing yields TRUE to one caller only.
  return s_ReadoutBoxDraw.exchange(READOUTBOX_NOT_DRAWING) == READOUTBOX_DRAW_IN_WAYPOINTBOX ? TRUE : FALSE;
}
U32 RADAR_u32State(void) { return s_eRadarState; }

void RADAR_vToggleStartTransmission(void) {
  RADAR_MENU_vTransmitting(TRUE);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void RADAR_vToggleStopTransmission(void) {
  RADAR_MENU_vTransmitting(FALSE);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void RADAR_vToggleTimedTransmission(void) {
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void RADAR_vLoadStandbyMessageLayer(BOOLEAN bShow) { RADAR_MSG_vLoadStandbyNote(bShow); }
void RADAR_vLoadSimMessageLayer(BOOLEAN bShow) { RADAR_MSG_vLoadSimNote(bShow); }

BOOLEAN RADAR_bHandleTune(void) {
  // Any state but normal run refuses with the not-allowed message and the bad click.
  if (s_u32SystemState == STATE_NORMAL_RUN) return TRUE;
  RADAR_MSG_vShow(RADAR_NOT_ALLOWED_MSG);
  s_vBadClick();
  return FALSE;
}

void RADAR_vHandleManualTune(void) {
  // A second press cancels the request: CRMT goes to 0, with no click.
  if (s_u32ManualTune != 0) {
    s_u32ManualTune = 0;
    s_vWriteU32("CRMT", 0);
    return;
  }
  // The message and hidden menus come only when the radar is active. The request itself is written
  // in any state.
  if (s_eRadarState == RADAR_STATE_ACTIVE) {
    RADAR_MSG_vShow(RADAR_MANUAL_TUNE_MSG);
    U_MENU_vHideMenus();
  }
  s_vGoodClick();
  s_u32ManualTune = 1;
  s_vWriteU32("CRMT", 1);
}

void RADAR_vHandleAutoTune(void) {
  // The same toggle for CRAT. The auto-tune message shows only when the radar is active and
  // nothing else is showing.
  if (s_u32AutoTune != 0) {
    s_u32AutoTune = 0;
    s_vWriteU32("CRAT", 0);
    return;
  }
  if (s_eRadarState == RADAR_STATE_ACTIVE && RADAR_MSG_eShowing() == RADAR_NO_MSG) {
    RADAR_MSG_vShow(RADAR_AUTO_TUNE_MSG);
  }
  s_u32AutoTune = 1;
  s_vWriteU32("CRAT", 1);
  U_MENU_vHideMenus();
  s_vGoodClick();
}

// ---------------------------------------------------------------- task
void T_RADAR_vInit(void) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TRDR"), M_RADAR, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  U32 owner = 0;
  // The key is read back after the write. Any other mailbox there means another task holds TRDR,
  // which is a fatal error.
  if (!H_DATABASE_bFetchU32(FCID("TRDR"), &owner) || owner != (U32)M_RADAR) {
    FATAL_ERROR("Somebody else registered the Radar Task Maibox");
  }
  static const char* const keys[] = {"CVEW", "ICAC", "CCST", "CRDR", "SRRC", "CRSE", "SRRI", "SRMC", "SRRO",
                                     "SRCO", "SRAO", "ILAT", "ILON", "SRWO", "SRRR", "SRBS", "SRSB", "SRSE",
                                     "CRE1", "CRE2", "CRV1", "CRV2", "CRGN", "CRSC", "CRAT", "CRMT"};
  // Registers the 26 keys whose changes arrive in the mailbox as CMD_ID_NEW_DATA.
  for (const char* k : keys) {
    (void)H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), M_RADAR, TRUE, FALSE,
                                                    FALSE);
  }
  // The state is reset before s_vSetDefaults, whose reads then cache the stored model and range.
  s_bRunSystemFlag = false;
  s_bPOS_mode = false;
  s_bKeysRegistered = false;
  s_eRadarState = RADAR_STATE_NOT_PRESENT;
  s_bViewSetup = false;
  s_vSetDefaults(FALSE);
}

void T_RADAR_vHandleSema(S32 fired) {
  switch (fired) {
    case SEMA_MBOX_RADAR:
      while (void* p = L_MBOX_Receive(M_RADAR)) s_vHandleMail(p);
      break;
    case SEMA_TIMER_RADAR_UPDATE:
      s_vHandleTimer();
      break;
    case SEMA_TIMER_RADAR_STANDBY_MSG:
      RADAR_MSG_vStandbyTick();
      break;
    case SEMA_TIMER_RADAR_SIM_MSG:
      RADAR_MSG_vSimTick();
      break;
    case SEMA_RADAR_TRIGGER_DELAY:
      s_vHandleTriggerDelays();
      break;
    case SEMA_RADAR_RESTART_TRANSMIT:
      s_vHandleRestartTransmit();
      break;
    default:
      break;
  }
}

void T_RADAR_vTask(void) {
  T_RADAR_vInit();
  // The list ends with 0. Each wake handles the one semaphore that fired.
  static const SEMA waitList[] = {SEMA_MBOX_RADAR,          SEMA_TIMER_RADAR_UPDATE,    SEMA_TIMER_RADAR_STANDBY_MSG,
                                  SEMA_TIMER_RADAR_SIM_MSG, SEMA_RADAR_TRIGGER_DELAY,   SEMA_RADAR_RESTART_TRANSMIT,
                                  0};
  for (;;) T_RADAR_vHandleSema(L_SEMA_WaitMultiple(waitList));
}
