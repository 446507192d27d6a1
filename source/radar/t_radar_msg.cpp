// The radar view's message box and notes (see t_radar_msg.h). The message
// and the notes' phases are read by the view task's draw callbacks and
// changed by the radar task and the menu and server threads: the message
// is kept under a lock, the notes' phases are atomics.
#include "source/radar/t_radar_msg.h"

#include <stdio.h>

#include <atomic>
#include <mutex>

#include "source/common/key_types.h"
#include "source/common/language.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/radar/radar_types.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_dialog.h"

namespace {

// Rows are looked up by RADAR_DISPLAY_MSG in s_aMessages, so the records' order here does not
// matter, but the order of s_aMessages does.
RADAR_TEXT_RECORD(Radar_will_Trune, "Transmission has been stopped while the radar is tuning");
RADAR_TEXT_RECORD(Transmission_Stopped, "Transmission has been stopped while the radar is tuning");
RADAR_TEXT_RECORD(Radar_Tuning, "Radar Tuning");
RADAR_TEXT_RECORD(Radar_Ready, "Radar Ready");
RADAR_TEXT_RECORD(Radar_Not_Allowed, "Action is only allowed in Normal mode");
RADAR_TEXT_RECORD(Radar_Tune_Fail, "Radar tuning failed. Power cycle the RADAR before continuing to transmit");
RADAR_TEXT_RECORD(Trigger_Delay_Setup,
                  "For the best results, STC and FTC should be set to 0 before adjusting the Trigger Delay");
RADAR_TEXT_RECORD(Radar_Restart_Transmission, "Radar communication stopped.  Restart Transmission.");
RADAR_TEXT_RECORD(Auto_Tune_Complete, "Auto tune complete.  Start radar transmission?");
RADAR_TEXT_RECORD(Radar_Standby, "Radar Standby");
RADAR_TEXT_RECORD(Simulation, "Simulation");

// One row per message, indexed by RADAR_DISPLAY_MSG, so the rows must stay in the enum's order:
// row 0 is RADAR_MANUAL_TUNE_MSG, row 7 RADAR_RESTART_TRANSMISSION. text holds one string per
// language; RADAR_MSG_pcEnglish reads column 0.
struct MESSAGE_ROW {
  DB_TEXT_RECORD text;
  U32 u32TimerMs;  // 0: stays until taken down
  bool bExit;      // EXIT answers it
};
const MESSAGE_ROW s_aMessages[] = {
    {Radar_will_Trune, 0, false},    {Transmission_Stopped, 0, false},      {Radar_Tuning, 0, false},
    {Radar_Ready, 3000, false},      {Radar_Not_Allowed, 3000, false},      {Radar_Tune_Fail, 0, true},
    {Trigger_Delay_Setup, 5000, true}, {Radar_Restart_Transmission, 10000, true},
};
// Eight rows, so vShow and RADAR_MSG_pcEnglish accept 0 to 7 and reject anything else,
// RADAR_NO_MSG (-1) included.
constexpr S32 MESSAGE_COUNT = (S32)(sizeof s_aMessages / sizeof s_aMessages[0]);

// Guards everything from s_eShowing to s_pUpdateTimer; the notes have their own lock, s_noteLock.
std::mutex s_lock;
RADAR_DISPLAY_MSG s_eShowing = RADAR_NO_MSG;
S32 s_nLanguage = 0;  // the language the message was shown in
// True while the message layer is registered; it survives a replacement, so one layer serves a run
// of messages.
bool s_bLayer = false;
// True while this module holds EXIT, so each register is paired with one unregister in
// vClearLocked.
bool s_bExitTaken = false;
// What the update timer runs for: a message, or the question (RADAR_NO_MSG
// with s_bConfirmTimer).
RADAR_DISPLAY_MSG s_eTimerFor = RADAR_NO_MSG;
bool s_bConfirmTimer = false;
// Allocated on first use and reused, never released here. One timer serves both the timed messages
// and the question, so starting it for one ends the other's run.
TIMER_INFO* s_pUpdateTimer = nullptr;

// With s_lock held.
void vStartUpdateTimer(U32 ms) {
  // Running out of timers is fatal, so callers never see a missing timer.
  if (s_pUpdateTimer == nullptr) s_pUpdateTimer = L_TIMER_Allocate();
  if (s_pUpdateTimer == nullptr) FATAL_ERROR("T_RADAR_vStartTimer Update Timer- Out of timers");
  (void)L_TIMER_Start(s_pUpdateTimer, ms, 0, SEMA_TIMER_RADAR_UPDATE);
}
// Stops without releasing and forgets what the timer ran for, so an expiry already on its way
// finds nothing to take down.
void vStopUpdateTimer(void) {
  if (s_pUpdateTimer != nullptr) (void)L_TIMER_Stop(s_pUpdateTimer);
  s_eTimerFor = RADAR_NO_MSG;
  s_bConfirmTimer = false;
}

// With s_lock held. A message replaced by another keeps the layer.
void vClearLocked(bool bKeepLayer = false) {
  // A second clear of the same message does nothing.
  if (s_eShowing == RADAR_NO_MSG) return;
  log_me("RADAR: message \"%s\" taken down", s_aMessages[s_eShowing].text[0]);
  // Only a timer that ran for this message is stopped; a running question timer (s_eTimerFor
  // RADAR_NO_MSG) keeps going.
  if (s_eTimerFor == s_eShowing) vStopUpdateTimer();
  if (s_bExitTaken) {
    (void)U_KEYBOARD_bUnregisterKeys(M_RADAR, KEY_MASK_EXIT);
    s_bExitTaken = false;
  }
  s_eShowing = RADAR_NO_MSG;
  // vShow passes bKeepLayer when swapping messages, so the layer stays and vShow's register step
  // is skipped.
  if (s_bLayer && !bKeepLayer) {
    (void)U_VIEW_bUnRegisterLayer(RADAR_LOAD_MESSAGE_LAYER);
    s_bLayer = false;
  }
}

// A blinking note: shown for three ticks, hidden for eight.
struct NOTE {
  // pTimer is non-null exactly while the note is loaded; bVisible is atomic because the draw
  // callbacks read it without s_noteLock; u32Ticks counts the ticks of the current phase.
  const char* pcName;
  SEMA sema;
  LAYER_ID layer, splitLayer;
  DRAW_FUNCTION* pfnDraw;
  const char* pcFatal;
  TIMER_INFO* pTimer = nullptr;
  std::atomic<bool> bVisible{false};
  U32 u32Ticks = 0;
};

void vDrawNote(BITMAP* pBitmap, DB_TEXT_RECORD text, bool bCentred);

NOTE s_standby{"standby", SEMA_TIMER_RADAR_STANDBY_MSG, RADAR_STANDBY_MESSAGE_LAYER,
               RADAR_STANDBY_SPLIT_MESSAGE_LAYER, &RADAR_MSG_vDrawStandbyNote,
               "T_RADAR_vStartTimer Standby Msg Timer- Out of timers"};
NOTE s_sim{"simulation", SEMA_TIMER_RADAR_SIM_MSG, RADAR_SIM_MESSAGE_LAYER, RADAR_SIM_SPLIT_MESSAGE_LAYER,
           &RADAR_MSG_vDrawSimNote, "T_RADAR_vStartTimer Simulation Msg Timer- Out of timers"};
std::mutex s_noteLock;

void vLoadNote(NOTE& n, BOOLEAN bShow) {
  std::lock_guard<std::mutex> lock(s_noteLock);
  // The timer fires after 1000 ms and then every 1000 ms, so a tick is a second: visible 3 s,
  // hidden 8 s, an 11 s cycle. Loading a note already shown restarts its timer and its phase.
  if (bShow) {
    if (n.pTimer == nullptr) n.pTimer = L_TIMER_Allocate();
    if (n.pTimer == nullptr) FATAL_ERROR(n.pcFatal);
    (void)L_TIMER_Start(n.pTimer, 1000, 1000, n.sema);
    (void)U_VIEW_bRegisterLayer(n.pfnDraw, n.layer, (LAYER_ID)RADAR_VIEW, 0, 0, TRUE, nullptr, nullptr, nullptr);
    (void)U_VIEW_bRegisterLayerSplit(n.pfnDraw, n.splitLayer, (LAYER_ID)RADAR_CHART_VIEW, 0, 0, TRUE, nullptr, nullptr,
                                     nullptr, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
    n.u32Ticks = 0;
    n.bVisible = true;
    log_me("RADAR: %s note shown", n.pcName);
  } else {
    // Removing a note that is not loaded returns before the view update is signalled.
    if (n.pTimer == nullptr) return;
    (void)L_TIMER_Stop(n.pTimer);
    (void)L_TIMER_Release(n.pTimer);
    n.pTimer = nullptr;
    (void)U_VIEW_bUnRegisterLayer(n.layer);
    (void)U_VIEW_bUnRegisterLayerSplit(n.splitLayer, SPLIT_RIGHT_WINDOW);
    n.bVisible = false;
    log_me("RADAR: %s note removed", n.pcName);
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vTick(NOTE& n) {
  std::lock_guard<std::mutex> lock(s_noteLock);
  if (n.pTimer == nullptr) return;  // a tick that came after the note went
  ++n.u32Ticks;
  const bool visible = n.bVisible;
  // Starting visible with u32Ticks 0, ticks 1 and 2 change nothing and tick 3 hides the note;
  // eight ticks later it shows again. The view is signalled only on these flips.
  if ((visible && n.u32Ticks >= 3) || (!visible && n.u32Ticks >= 8)) {
    n.bVisible = !visible;
    n.u32Ticks = 0;
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// The note's box: at the lower right corner (standby) or centred on the
// drawn window's bottom edge (simulation).
void vDrawNote(BITMAP* pBitmap, DB_TEXT_RECORD text, bool bCentred) {
  // The font pointer is loaded atomically and is null until the font exists; then nothing is
  // drawn.
  const FONT_DEF* pFont = std_16x17_font_def_ptr.load();
  if (pBitmap == nullptr || pFont == nullptr) return;
  const char* pcText = text[nCurrentLanguage()];
  const U32 u32TextWidth = G_STRING_u32GetWidth(pFont, pcText);
  // For text 100 pixels wide the box is 110 wide and sits at x = pixels_wide - 110.
  const U16 u16Width = (U16)(u32TextWidth + 10);
  const U16 u16Height = (U16)(G_STRING_u32GetHeight(pFont) + 4);
  S32 x = pBitmap->pixels_wide - u16Width;
  const S32 y = pBitmap->pixels_high - u16Height;
  if (bCentred) {
    const S32 left = pBitmap->s32ClipLeft > 0 ? pBitmap->s32ClipLeft : 0;
    // The clip's left edge is clamped to 0 before centring: with left 0, s32ClipRight 800 and a
    // 110-pixel box, x = (800 - 0 - 110) / 2 = 345.
    x = left + (pBitmap->s32ClipRight - left - u16Width) / 2;
  }
  // Two rounded outlines one pixel apart, then the body filled 2 pixels inside them.
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], POINT{x, y}, u16Width, u16Height, 5);
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], POINT{x + 1, y + 1}, u16Width - 2, u16Height - 2, 3);
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], POINT{x + 2, y + 2}, u16Width - 4, u16Height - 4,
                           3);
  // Because the box is the text's width plus 10, the text starts at x + 8; it is clamped to 0 when
  // that would fall off the left edge.
  S32 tx = x + u16Width - 2 - (S32)u32TextWidth;
  if (tx < 0) tx = 0;
  POINT at{tx, y + 5};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &at, pFont, pcText);
}

}  // namespace

const char* RADAR_MSG_pcEnglish(RADAR_DISPLAY_MSG e) {
  // Out-of-range values, RADAR_NO_MSG included, give an empty string rather than reading outside
  // the table.
  return e >= 0 && e < MESSAGE_COUNT ? s_aMessages[e].text[0] : "";
}

RADAR_DISPLAY_MSG RADAR_MSG_eShowing(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  return s_eShowing;
}

void RADAR_MSG_vShow(RADAR_DISPLAY_MSG e) {
  if (e < 0 || e >= MESSAGE_COUNT) return;
  {
    std::lock_guard<std::mutex> lock(s_lock);
    // Showing the message that is already up clears nothing but restarts its timer when it has
    // one; EXIT is not taken twice.
    if (s_eShowing != RADAR_NO_MSG && s_eShowing != e) vClearLocked(true);
    const MESSAGE_ROW& row = s_aMessages[e];
    s_eShowing = e;
    // The language is fixed when the message is shown; the draw callback keeps using it even if
    // the language changes later.
    s_nLanguage = nCurrentLanguage();
    if (!s_bLayer) {
      (void)U_VIEW_bRegisterLayer(&RADAR_MSG_vDrawMessage, RADAR_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                  nullptr, nullptr, nullptr);
      s_bLayer = true;
    }
    // An untimed message leaves the update timer alone, so a running question timer keeps its run.
    if (row.u32TimerMs != 0) {
      vStartUpdateTimer(row.u32TimerMs);
      s_eTimerFor = e;
      s_bConfirmTimer = false;
    }
    if (row.bExit && !s_bExitTaken) {
      (void)U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_EXIT, KEY_DOWN, TRUE, TRUE, NOT_CURSOR_KEY,
                                     REGISTER_DIALOG_BOX);
      s_bExitTaken = true;
    }
    log_me("RADAR: message \"%s\" shown", row.text[0]);
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void RADAR_MSG_vClear(RADAR_DISPLAY_MSG e) {
  {
    std::lock_guard<std::mutex> lock(s_lock);
    // Clearing a message that is not showing changes nothing and asks for no redraw.
    if (s_eShowing != e) return;
    vClearLocked();
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void RADAR_MSG_vStartConfirmTimer(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  // The question takes the shared timer: s_eTimerFor becomes RADAR_NO_MSG, so a timed message
  // still showing no longer ends by itself.
  vStartUpdateTimer(RADAR_CONFIRM_TIMEOUT_MS);
  s_eTimerFor = RADAR_NO_MSG;
  s_bConfirmTimer = true;
}

void RADAR_MSG_vStopUpdateTimer(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  vStopUpdateTimer();
}

BOOLEAN RADAR_MSG_bHandleTimer(void) {
  bool bQuestion = false;
  {
    std::lock_guard<std::mutex> lock(s_lock);
    // The question comes first; the message showing, if any, is left up and TRUE is returned.
    if (s_bConfirmTimer) {
      bQuestion = true;
      s_bConfirmTimer = false;
    } else if (s_eTimerFor != RADAR_NO_MSG && s_eTimerFor == s_eShowing) {
      vClearLocked();
    }
    // The expiry is used up either way, so a repeat does nothing.
    s_eTimerFor = RADAR_NO_MSG;
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return bQuestion ? TRUE : FALSE;
}

const char* RADAR_MSG_pcConfirmText(void) { return Auto_Tune_Complete[nCurrentLanguage()]; }

void RADAR_MSG_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  const FONT_DEF* pFont = std_11x14_font_def_ptr.load();
  if (pBitmap == nullptr || pFont == nullptr) return;
  const char* pcText = nullptr;
  {
    std::lock_guard<std::mutex> lock(s_lock);
    if (s_eShowing == RADAR_NO_MSG) return;
    // The pointer is into a static text record and stays valid after the lock is released; drawing
    // outside the lock keeps vShow and vClear from waiting on the draw.
    pcText = s_aMessages[s_eShowing].text[s_nLanguage];
  }
  U_DIALOG_vDrawDialog(pBitmap, pcText, pFont, 2, 533, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
}

void RADAR_MSG_vLoadStandbyNote(BOOLEAN bShow) { vLoadNote(s_standby, bShow); }
void RADAR_MSG_vLoadSimNote(BOOLEAN bShow) { vLoadNote(s_sim, bShow); }
void RADAR_MSG_vStandbyTick(void) { vTick(s_standby); }
void RADAR_MSG_vSimTick(void) { vTick(s_sim); }
// Read atomically, without s_noteLock.
BOOLEAN RADAR_MSG_bStandbyVisible(void) { return s_standby.bVisible ? TRUE : FALSE; }
BOOLEAN RADAR_MSG_bSimVisible(void) { return s_sim.bVisible ? TRUE : FALSE; }

void RADAR_MSG_vDrawStandbyNote(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  // In the hidden phase the layer stays registered and simply draws nothing.
  if (s_standby.bVisible) vDrawNote(pBitmap, Radar_Standby, false);
}

void RADAR_MSG_vDrawSimNote(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (s_sim.bVisible) vDrawNote(pBitmap, Simulation, true);
}
