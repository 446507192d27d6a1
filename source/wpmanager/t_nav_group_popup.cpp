// Timed notes: one line of text in a dialog box over the manager, closed by
// its count-down, by any key, or by any change notice. The text is copied
// into the note's own buffer: callers may pass texts of their stack.
#include <stdio.h>

#include "source/lsvc/lsvc.h"
#include "source/graphics/u_fonts.h"
#include "source/ui/u_dialog.h"
#include "source/wpmanager/t_nav_group_priv.h"

namespace {

// Two note records, each with its own 160-byte buffer; vShow picks the buffer by which record it
// fills, so a centred and a left note never overwrite each other's text.
POPUP_ALARMWINDOW s_NoteCentred;
POPUP_ALARMWINDOW s_NoteLeft;
char s_acCentred[160];
char s_acLeft[160];

void vDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap, JUSTIFICATION eText) {
  const POPUP_ALARMWINDOW* pNote = reinterpret_cast<POPUP_ALARMWINDOW*>(pWindow);
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  // A missing window, bitmap, font or text skips drawing for this frame.
  if (pNote == nullptr || pBitmap == nullptr || f == nullptr || pNote->pStrMessage == nullptr) return;
  U_DIALOG_vDrawDialog(pBitmap, pNote->pStrMessage, f, 2, 533, nullptr, nullptr, eText, JUSTIFICATION_CENTER);
}

void vDrawCentred(POPUP_WINDOW* pWindow, BITMAP* pBitmap) { vDraw(pWindow, pBitmap, JUSTIFICATION_CENTER); }
void vDrawLeft(POPUP_WINDOW* pWindow, BITMAP* pBitmap) { vDraw(pWindow, pBitmap, JUSTIFICATION_LEFT); }

void vShow(POPUP_ALARMWINDOW* pNote, POPUP_DRAW_FUNC pDraw, const char* pcText, U32 u32Countdown) {
  NG_LOCK lock;
  char* pcOwn = pNote == &s_NoteLeft ? s_acLeft : s_acCentred;
  // Both buffers are 160 bytes, so longer text is cut to 159 characters; a null text shows as an
  // empty note.
  snprintf(pcOwn, sizeof s_acCentred, "%s", pcText != nullptr ? pcText : "");
  pNote->pStrMessage = pcOwn;
  pNote->nUINoteCountdown = u32Countdown;
  pNote->parent.pDrawFunc = pDraw;
  pNote->pExitHandleFunc = &T_NAV_GROUP_vExitAlarmMessage;
  pNote->parent.bActive = TRUE;
  g_NG.s_pPopupAlarmWindow = pNote;
  // Makes the timer restart its count at the next tick, so the countdown runs from this show.
  g_NG.s_bNoteRestart = TRUE;
}

}  // namespace

void NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pcText, U32 u32Countdown) {
  vShow(&s_NoteCentred, &vDrawCentred, pcText, u32Countdown);
}

void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(const char* pcText, U32 u32Countdown) {
  vShow(&s_NoteLeft, &vDrawLeft, pcText, u32Countdown);
}

BOOLEAN T_NAV_GROUP_vExitAlarmMessage(void) {
  NG_LOCK lock;
  POPUP_ALARMWINDOW* pNote = g_NG.s_pPopupAlarmWindow;
  // Clears the note only while it is active; returns TRUE in every case.
  if (pNote != nullptr && pNote->parent.bActive) g_NG.s_pPopupAlarmWindow = nullptr;
  return TRUE;
}

void NAV_GROUP_vHandleUpdateNAVUITimer(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  // The tick count wraps from 65535 back to 0.
  s.s_u32NavTimerCount = s.s_u32NavTimerCount >= 65535 ? 0 : s.s_u32NavTimerCount + 1;
  POPUP_ALARMWINDOW* pNote = s.s_pPopupAlarmWindow;
  // A countdown of 0, or of 65535 and more, means the timer never closes the note.
  if (pNote == nullptr || !pNote->parent.bActive || pNote->nUINoteCountdown == 0 || pNote->nUINoteCountdown >= 65535) {
    return;
  }
  // With countdown 5, the first tick after a show sets the count to 0 and the next five raise it
  // to 5, so the sixth tick closes the note.
  if (s.s_bNoteRestart) {
    s.s_bNoteRestart = FALSE;
    s.s_u32NavTimerCount = 0;
  }
  if (s.s_u32NavTimerCount == pNote->nUINoteCountdown) {
    s.s_pPopupAlarmWindow = nullptr;
    NG_vRedraw();
  }
}
