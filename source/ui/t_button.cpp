// The soft-key task: shortcuts to views on the three soft keys.
#include "source/ui/t_button.h"

#include <atomic>

#include "source/common/key_types.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_dialog.h"

namespace {

// Each soft key's row: its key mask, the database key that keeps its shortcut across restarts, the
// view used on a factory reset, and the view a short press shows now. The current view is atomic
// because T_BUTTON_eShortcut hands it out through the public interface.
struct KEY_CONTROL {
  U32 key;
  FOURCHARID fcID;
  LAYER_ID eDefaultLayerID;
  std::atomic<S32> eCurrentLayer;
};

// Index k is soft key k + 1, as the log messages show. The current views start at the defaults and
// are replaced by the stored shortcuts when T_BUTTON_vTask starts.
KEY_CONTROL s_KeyControl[3] = {
    {KEY_MASK_SOFT_KEY_1, FCID("SKY1"), SONAR_SIDEVIEW_AND_DOWN, {SONAR_SIDEVIEW_AND_DOWN}},
    {KEY_MASK_SOFT_KEY_2, FCID("SKY2"), CHART_PLUS_2D_VIEW_PRIORITY, {CHART_PLUS_2D_VIEW_PRIORITY}},
    {KEY_MASK_SOFT_KEY_3, FCID("SKY3"), CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY}},
};

// Index of the soft key now held down, or -1. Key-down sets it; key-up and the timer clear it, so
// whichever comes second finds -1 and does nothing.
S32 s_s32KeyPressed = -1;
// Read by the banner's draw callback in the view task.
std::atomic<S32> s_ebuttontimer{BUTTON_TIMER_NOT_IN_USE};
// Allocated once by T_BUTTON_vTask and released by vShutdown. vStartTimer does nothing while it is
// null.
TIMER_INFO* s_pTimer = nullptr;

// The view update makes the view task redraw without the banner layer.
void vRemoveBanner(void) {
  (void)U_VIEW_bUnRegisterLayer(BUTTON_MESSAGE_LAYER);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// A key-up less than 500 ms before the hold time asks for 0. Raising that to 1 ms still starts the
// timer, so its expiry still removes the banner.
void vStartTimer(U32 ms) {
  if (s_pTimer == nullptr) return;
  if (ms == 0) ms = 1;
  (void)L_TIMER_Start(s_pTimer, ms, 0, SEMA_TIMER_BUTTON);
}

// A press starts the 2 s hold timer and shows the hold banner. A release before the timer fires
// switches to the key's view and keeps the banner up until 500 ms short of the hold time. For
// example, a release after 300 ms finds 1700 ms remaining and restarts the timer with 1200 ms.
void vKeyChange(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg->state != KEY_UP) {
    for (int k = 0; k < 3; ++k) {
      if (s_KeyControl[k].key != pMsg->key) continue;
      (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      s_s32KeyPressed = k;
      s_ebuttontimer.store(BUTTON_KEY_DOWN);
      vStartTimer(BUTTON_HOLD_MS);
      (void)U_VIEW_bRegisterLayer(T_BUTTON_vDrawMessage, BUTTON_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                  nullptr, nullptr);
      (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
    return;
  }
  // After a completed hold, vTimerExpired has already saved the shortcut and reset the index, so
  // this release does not also switch the view.
  if (s_s32KeyPressed < 0) return;
  s_ebuttontimer.store(BUTTON_HELPER_MESSAGE);
  const U32 remaining = s_pTimer != nullptr ? L_TIMER_GetRemaining(s_pTimer) : 0;
  vStartTimer(remaining > BUTTON_HELPER_SHORTEN_MS ? remaining - BUTTON_HELPER_SHORTEN_MS : 0);
  for (int k = 0; k < 3; ++k) {
    const KEY_CONTROL& control = s_KeyControl[k];
    if (control.key == pMsg->key) {
      const S32 view = control.eCurrentLayer.load();
      (void)H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
      log_me("BUTTON: shortcut %d shows view %d", k + 1, (int)view);
    }
  }
  s_s32KeyPressed = -1;
}

// The timer serves two purposes. Expiry in the key-down state means the key was held for the full
// 2 s, so the shown view is stored as that key's shortcut and the saved dialog runs for 1 s.
// Expiry in any other state ends the banner or dialog.
void vTimerExpired(void) {
  if (s_ebuttontimer.load() == BUTTON_KEY_DOWN && s_s32KeyPressed >= 0) {
    S32 view = 0;
    if (H_DATABASE_bFetchS32(FCID("CVEW"), &view)) {
      KEY_CONTROL& control = s_KeyControl[s_s32KeyPressed];
      control.eCurrentLayer.store(view);
      (void)H_DATABASE_bUpdateValueS32(control.fcID, view, P_NORMAL);
      s_ebuttontimer.store(BUTTON_SAVED_MESSAGE);
      vStartTimer(BUTTON_SAVED_MESSAGE_MS);
      (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
      log_me("BUTTON: shortcut %d saved (view %d)", (int)s_s32KeyPressed + 1, (int)view);
    }
    // Clearing the index makes the later key-up return early.
    s_s32KeyPressed = -1;
    return;
  }
  if (s_pTimer != nullptr) (void)L_TIMER_Stop(s_pTimer);
  s_ebuttontimer.store(BUTTON_TIMER_NOT_IN_USE);
  vRemoveBanner();
  s_s32KeyPressed = -1;
}

// Runs on CMD_ID_RESET_POS. It writes each default both to the database key and to the in-memory
// copy, so the two agree.
void vFactoryShortcuts(void) {
  for (KEY_CONTROL& control : s_KeyControl) {
    (void)H_DATABASE_bUpdateValueS32(control.fcID, control.eDefaultLayerID, P_NORMAL);
    control.eCurrentLayer.store(control.eDefaultLayerID);
  }
}

// The pointer is nulled after release so that later vStartTimer calls do nothing.
void vShutdown(void) {
  if (s_pTimer != nullptr) {
    (void)L_TIMER_Stop(s_pTimer);
    (void)L_TIMER_Release(s_pTimer);
    s_pTimer = nullptr;
  }
  (void)U_KEYBOARD_bUnregisterKeys(M_BUTTON, KEY_MASK_SOFT_KEY_1 | KEY_MASK_SOFT_KEY_2 | KEY_MASK_SOFT_KEY_3);
}

void vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_KEY_CHANGE:
      vKeyChange(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      vFactoryShortcuts();
      break;
    case CMD_ID_SHUTDOWN:
      vShutdown();
      break;
    default:
      break;
  }
  // Every message is disposed of after handling, including commands this task ignores.
  H_MEMORY_vDumpMail(pMsg);
}

// Fills all 22 entries with the same English string, so indexing by the current language always
// finds text.
#define BUTTON_TEXT(name, text)                                                                                 \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, text, text, \
                                                 text, text}
BUTTON_TEXT(s_txtHold, "Press and hold to set shortcut");
BUTTON_TEXT(s_txtSaved, "Shortcut Saved");
#undef BUTTON_TEXT

}  // namespace

BUTTON_TIMER_USE T_BUTTON_eState(void) { return (BUTTON_TIMER_USE)s_ebuttontimer.load(); }
// Key indexes outside 0 to 2 give NO_VIEW_PRIORITY.
LAYER_ID T_BUTTON_eShortcut(int nKey) {
  return (nKey >= 0 && nKey < 3) ? (LAYER_ID)s_KeyControl[nKey].eCurrentLayer.load() : NO_VIEW_PRIORITY;
}

void T_BUTTON_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  const int language = nCurrentLanguage();
  switch (s_ebuttontimer.load()) {
    case BUTTON_KEY_DOWN:
    case BUTTON_HELPER_MESSAGE:
      (void)U_DIALOG_u32DrawMessageBlock(pBitmap, s_txtHold[language], std_11x14_font_def_ptr.load(), 0,
                                         JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, POINT{0, 0},
                                         (U16)pBitmap->pixels_wide, gCOLOR_pcolColorTable[131],
                                         gCOLOR_pcolColorTable[128]);
      break;
    case BUTTON_SAVED_MESSAGE: {
      const FONT_DEF* pFont = std_16x17_font_def_ptr.load();
      // 9 pixels of margin around the text. The width is capped at 10 pixels less than the bitmap:
      // an 800-pixel bitmap allows at most 790, and a bitmap of 10 pixels or fewer allows 0.
      U32 width = G_STRING_u32GetWidth(pFont, s_txtSaved[language]) + 9;
      const U32 limit = pBitmap->pixels_wide > 10 ? (U32)pBitmap->pixels_wide - 10 : 0;
      if (width > limit) width = limit;
      U_DIALOG_vDrawDialog(pBitmap, s_txtSaved[language], pFont, 0, (U16)width, nullptr, nullptr,
                           JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
      break;
    }
    default:
      // Only registration messages: the layer is removed by the view task.
      (void)U_VIEW_bUnRegisterLayer(BUTTON_MESSAGE_LAYER);
      (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
  }
}

void T_BUTTON_vTask(void) {
  // A TRUE result from claiming the TBUT mailbox key stops the unit with a fatal error.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TBUT"), M_BUTTON, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Button Task Maibox");
  }
  // The keyboard task takes registrations once its mailbox key exists.
  while (!U_KEYBOARD_bRegisterKeys(M_BUTTON, KEY_MASK_SOFT_KEY_1 | KEY_MASK_SOFT_KEY_2 | KEY_MASK_SOFT_KEY_3,
                                   KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_EXCLUSIVE)) {
    L_CLOCK_Sleep(1);
  }
  // Each shortcut is read from its key. Where the key holds nothing, the default view is written
  // to it first.
  for (KEY_CONTROL& control : s_KeyControl) {
    DB_DATA_TYPE value = DB_dataS32(control.eDefaultLayerID);
    const DB_ATTRIBUTES attributes = {D_SIGNED32, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(control.fcID, &value, P_NORMAL, &attributes);
    control.eCurrentLayer.store(value.s32Val);
  }
  s_pTimer = L_TIMER_Allocate();
  if (s_pTimer == nullptr) FATAL_ERROR("No Timers");
  static const SEMA s_waitList[] = {SEMA_MBOX_BUTTON, SEMA_TIMER_BUTTON, 0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_BUTTON) {
      vTimerExpired();
    } else if (fired == SEMA_MBOX_BUTTON) {
      while (void* pMsg = L_MBOX_Receive(M_BUTTON)) vHandleMessage(static_cast<GENERIC_MESSAGE*>(pMsg));
    } else {
      // Any other result is a failed wait. The one-second sleep keeps the loop from spinning on
      // it.
      log_me("BUTTON: cannot wait on its semaphores (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
    }
  }
}
