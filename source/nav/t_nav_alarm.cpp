// Navigation alarms and notes.
//
// Every alarm goes to the alarm task as one message block it owns until the
// alarm ends. A note's text travels inside its own block (behind the
// message), so a later note on another task never rewrites the text of an
// alarm still shown; s_sResult keeps a copy of the last note for the state
// queries only.
#include "source/nav/t_nav_alarm.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <string>

#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/u_sound.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"
#include "source/serial/ais_targets.h"
#include "source/nav/t_nav_text.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_dialog.h"
#include "source/ui/u_menu.h"

namespace {

constexpr U32 ALARM_MSG_PRIORITY = 3;
constexpr U32 ARRIVAL_EXPIRY_TICKS = 5;
constexpr S32 NOTE_TIMEOUT = 5;
constexpr size_t NOTE_BUFFER = 255;  // with its terminator

SOUND s_sndOffCourse = {"off_course_sound", 0, 0, nullptr};
SOUND s_sndOffCourseReminder = {"off_course_reminder_sound", 0, 0, nullptr};
SOUND s_sndDrift = {"drift_alarm_sound", 0, 0, nullptr};
SOUND s_sndDriftReminder = {"drift_reminder_sound", 0, 0, nullptr};
SOUND s_sndArrival = {"arrival_alarm_sound", 0, 0, nullptr};

// Shared by the navigation task, the alarm task and the tasks that show
// notes: every flag is atomic.
std::atomic<BOOLEAN> s_bOffCourseAlarmActive{FALSE}, s_bOffCourseAlarmCleared{FALSE};
std::atomic<BOOLEAN> s_bDriftAlarmActive{FALSE}, s_bDriftAlarmCleared{FALSE};
std::atomic<BOOLEAN> s_bPastWaypointAlarmActive{FALSE}, s_bArrivalAlarmActive{FALSE};
std::atomic<BOOLEAN> s_bArrivalFunctionCalled{TRUE};  // nothing pending
std::atomic<NAV_ARRIVAL_FUNCTION*> s_pArrivalFunction{nullptr};
std::atomic<U32> s_nArrivalExpires{0};
std::atomic<U32> s_nTick{0};
std::atomic<BOOLEAN> s_bPreArrivalAlarmActive{FALSE}, s_bPreArrivalAlarmCleared{FALSE};
std::atomic<U32> s_nKlArrivalExpires{0};
std::atomic<BOOLEAN> s_bKlOffCourseAlarmActive{FALSE}, s_bKlOffCourseAlarmCleared{FALSE};
std::atomic<U32> s_nKlOffCourseExpires{0};
std::atomic<BOOLEAN> s_bUIErrorActive{FALSE};
std::atomic<S32> s_nUINoteCount{0};
std::atomic<S32> s_nUINoteCountdown{0};

std::mutex s_mtxResult;  // guards s_sResult only; held for a copy, never while sending
char s_sResult[NOTE_BUFFER];

const char* pcText(DB_TEXT_RECORD pText) {
  if (pText == nullptr) return "";
  const char* s = pText[nCurrentLanguage()];
  return s != nullptr ? s : "";
}

// Sends one alarm; the text (when pcOwnText) is copied into the block.
void vSend(ALARM_PRIORITY ePriority, const char* pcMessage, BOOLEAN bOwnText, TONE_SEQUENCE eTone, SOUND* pTone,
           TONE_SEQUENCE eReminder, SOUND* pReminder, ALARM_CALLBACK* pfnCancel) {
  U32 mbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &mbox)) return;
  const size_t extra = bOwnText ? NOTE_BUFFER : 0;
  auto* msg = (ALARM_SET_MESSAGE*)H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE) + extra);
  if (msg == nullptr) return;
  memset(msg, 0, sizeof(ALARM_SET_MESSAGE));
  msg->header.Cmd = CMD_ID_SET_ALARM;
  msg->Priority = ePriority;
  if (bOwnText) {
    char* text = (char*)(msg + 1);
    snprintf(text, NOTE_BUFFER, "%s", pcMessage != nullptr ? pcMessage : "");
    msg->pMessageString = text;
  } else {
    msg->pMessageString = pcMessage;
  }
  msg->InitialToneID = eTone;
  msg->pInitialCustomTone = pTone;
  msg->ReminderToneID = eReminder;
  msg->pReminderCustomTone = pReminder;
  msg->pFunctionAlarmCancel = pfnCancel;
  if (L_MBOX_Send((MBOX)mbox, msg, ALARM_MSG_PRIORITY, 0) != lsSUCCESS) H_MEMORY_vFree(msg);
}

// The state change of a condition alarm (off course, drift): raised when the
// condition starts, cleared when it ends unless the user dismissed it.
void vConditionAlarm(BOOLEAN bCondition, std::atomic<BOOLEAN>& bActive, std::atomic<BOOLEAN>& bCleared,
                     ALARM_PRIORITY ePriority) {
  if (bCondition && !bActive.load()) {
    bActive = TRUE;
    T_NAV_vSetAlarm(ePriority, nullptr);
  } else if (!bCondition && bActive.load()) {
    bActive = FALSE;
    if (bCleared.exchange(FALSE) == FALSE) T_NAV_vClearAlarm(ePriority);
  }
}

// Calls the arrival function for the pending past-waypoint or arrival alarm
// once, whoever comes first: the expiry on the navigation task or the
// user's dismissal on the alarm task.
// A dismissal of an alarm that is not pending (a late or repeated one)
// calls nothing.
BOOLEAN bCallArrivalOnce(const std::atomic<BOOLEAN>& bActive, NAV_COMPLETION_FUNCTION* pfnComplete) {
  if (!bActive.load()) return FALSE;
  if (s_bArrivalFunctionCalled.exchange(TRUE) != FALSE) return FALSE;
  if (NAV_ARRIVAL_FUNCTION* f = s_pArrivalFunction.load()) f(pfnComplete);
  return TRUE;
}

// A short-lived alarm of the autopilot: raised when the condition starts,
// cleared after 5 ticks (each call) unless dismissed, reset when it ends.
void vKeelarAlarm(BOOLEAN bCondition, std::atomic<BOOLEAN>& bActive, std::atomic<BOOLEAN>& bCleared,
                  std::atomic<U32>& nExpires, ALARM_PRIORITY ePriority) {
  if (bCondition) {
    if (!bActive.load()) {
      bCleared = FALSE;
      bActive = TRUE;
      T_NAV_vSetAlarm(ePriority, nullptr);
      nExpires = s_nTick.load() + ARRIVAL_EXPIRY_TICKS;
    } else if (!bCleared.load() && s_nTick.load() >= nExpires.load()) {
      T_NAV_vClearAlarm(ePriority);
    }
  } else if (nExpires.load() != 0 && bActive.load()) {
    nExpires = 0;
    bActive = FALSE;
    if (!bCleared.load()) T_NAV_vClearAlarm(ePriority);
  }
}

// The note in pcOut (NOTE_BUFFER bytes): the text up to its first "{", the
// parameter, the rest after the next "}"; cut to the buffer.
void vComposeNote(const char* pcTextIn, const char* pcParameter, char* pcOut) {
  std::string note;
  const char* open = strchr(pcTextIn, '{');
  if (open == nullptr) {
    note = pcTextIn;
  } else {
    note.assign(pcTextIn, (size_t)(open - pcTextIn));
    if (pcParameter != nullptr) note += pcParameter;
    const char* close = strchr(open, '}');
    if (close != nullptr) note += close + 1;
  }
  snprintf(pcOut, NOTE_BUFFER, "%s", note.c_str());
}

// A note raised before the alarm task runs (a card looked at during the
// start-up screens) is held, the latest one only, until the task is ready.
std::mutex s_mtxHeld;
std::string s_sHeldNote;
S32 s_nHeldCountdown = 0;
bool s_bNoteHeld = false;

void vShowNote(const char* pcNote, S32 nCountdown);

void vSendHeldNote() {
  std::string note;
  S32 countdown = 0;
  {
    std::lock_guard<std::mutex> g(s_mtxHeld);
    if (!s_bNoteHeld) return;
    s_bNoteHeld = false;
    note.swap(s_sHeldNote);
    countdown = s_nHeldCountdown;
  }
  vShowNote(note.c_str(), countdown);
}

void vShowNote(const char* pcNote, S32 nCountdown) {
  U32 mbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &mbox)) {
    {
      std::lock_guard<std::mutex> g(s_mtxHeld);
      s_sHeldNote = pcNote;
      s_nHeldCountdown = nCountdown;
      s_bNoteHeld = true;
    }
    log_me("NAV: note held until the alarm task runs: %s", pcNote);
    // The task may have become ready since the look above.
    if (H_DATABASE_bFetchU32(FCID("TALR"), &mbox)) vSendHeldNote();
    return;
  }
  {
    std::lock_guard<std::mutex> g(s_mtxResult);
    snprintf(s_sResult, sizeof s_sResult, "%s", pcNote);
  }
  vSend(NAV_UI_ALARM, pcNote, TRUE, TONE_USE_CUSTOM, nullptr, TONE_USE_CUSTOM, nullptr, &T_NAV_vUINoteCancelled);
  s_nUINoteCount += 1;
  s_nUINoteCountdown = nCountdown;
}

const MENU_LIMITS s_limitLimits[] = {
    {U_METRES, 0.0f, 1000.0f, 10.0f}, {U_FEET, 0.0f, 3000.0f, 25.0f}, {U_NONE, 0.0f, 1000.0f, 10.0f}};

}  // namespace

void T_NAV_ALARM_vInit(void) {
  for (SOUND* s : {&s_sndOffCourse, &s_sndOffCourseReminder, &s_sndDrift, &s_sndDriftReminder, &s_sndArrival}) {
    U_SOUND_vRegisterSound(s, TRUE);
  }
}

void T_NAV_vSetAlarm(ALARM_PRIORITY ePriority, const char* pcTextIn) {
  const int lang = nCurrentLanguage();
  switch (ePriority) {
    case NAV_OFF_COURSE_ALARM:
      vSend(ePriority, Off_Course_Alarm[lang], FALSE, TONE_USE_CUSTOM, &s_sndOffCourse, TONE_USE_CUSTOM,
            &s_sndOffCourseReminder, &T_NAV_vOffCourseAlarmCancelled);
      break;
    case NAV_KL_OFFCOURSE_ALARM:
      vSend(ePriority, Keelar_OffCourse_Alarm[lang], FALSE, TONE_USE_CUSTOM, &s_sndOffCourse, TONE_USE_CUSTOM,
            &s_sndOffCourseReminder, &T_NAV_vKlOffCourseAlarmCancelled);
      break;
    case NAV_PAST_WAYPOINT_ALARM:
      vSend(ePriority, Past_Waypoint[lang], FALSE, TONE_GENERAL_ALERT, nullptr, TONE_USE_CUSTOM, nullptr,
            &T_NAV_vPastWaypointAlarmCancelled);
      break;
    case NAV_ARRIVAL_ALARM:
      vSend(ePriority, Arrival_Alarm[lang], FALSE, TONE_USE_CUSTOM, &s_sndArrival, TONE_USE_CUSTOM, nullptr,
            &T_NAV_vArrivalAlarmCancelled);
      break;
    case NAV_KL_ARRIVAL_ALARM:
      vSend(ePriority, Keelar_Arrival_Alarm[lang], FALSE, TONE_USE_CUSTOM, &s_sndArrival, TONE_USE_CUSTOM, nullptr,
            &T_NAV_vKlArrivalAlarmCancelled);
      break;
    case NAV_DRIFT_ALARM:
      vSend(ePriority, Drift_Alarm[lang], FALSE, TONE_USE_CUSTOM, &s_sndDrift, TONE_USE_CUSTOM, &s_sndDriftReminder,
            &T_NAV_vDriftAlarmCancelled);
      break;
    case AIS_CPA_ALARM:
      vSend(ePriority, pcTextIn, TRUE, TONE_GENERAL_ALERT, nullptr, TONE_USE_CUSTOM, nullptr,
            &T_NAV_vAisAlarmCancelled);
      break;
    default:
      break;
  }
}

void T_NAV_vClearAlarm(ALARM_PRIORITY ePriority) { (void)U_ALARM_bClear(ePriority); }

void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint, BOOLEAN bArrival,
                         NAV_ARRIVAL_FUNCTION* pfnArrival) {
  s_pArrivalFunction = pfnArrival;
  vConditionAlarm(bOffCourse, s_bOffCourseAlarmActive, s_bOffCourseAlarmCleared, NAV_OFF_COURSE_ALARM);
  vConditionAlarm(bDrift, s_bDriftAlarmActive, s_bDriftAlarmCleared, NAV_DRIFT_ALARM);

  if ((bPastWaypoint || bArrival) && !s_bPastWaypointAlarmActive.load() && !s_bArrivalAlarmActive.load()) {
    // The expiry and the "called" flag are set before the alarm goes out:
    // its dismissal may come at once on the alarm task.
    s_nArrivalExpires = s_nTick.load() + ARRIVAL_EXPIRY_TICKS;
    s_bArrivalFunctionCalled = FALSE;
    if (bPastWaypoint) {
      s_bPastWaypointAlarmActive = TRUE;
      T_NAV_vSetAlarm(NAV_PAST_WAYPOINT_ALARM, nullptr);
    } else {
      s_bArrivalAlarmActive = TRUE;
      T_NAV_vSetAlarm(NAV_ARRIVAL_ALARM, nullptr);
    }
  }

  const BOOLEAN past = s_bPastWaypointAlarmActive.load();
  if ((past || s_bArrivalAlarmActive.load()) && s_nTick.load() >= s_nArrivalExpires.load() &&
      !s_bArrivalFunctionCalled.load()) {
    // Cleared before the route step: the step may raise the next leg's alarm.
    if (s_bArrivalFunctionCalled.exchange(TRUE) == FALSE) {
      T_NAV_vClearAlarm(past ? NAV_PAST_WAYPOINT_ALARM : NAV_ARRIVAL_ALARM);
      if (NAV_ARRIVAL_FUNCTION* f = s_pArrivalFunction.load()) {
        f(past ? &T_NAV_vPastWaypointAlarmCancelledComplete : &T_NAV_vArrivalAlarmCancelledComplete);
      }
    }
  }

  s_nTick += 1;
  T_NAV_ALARM_vNoteTick();
}

void T_NAV_ALARM_vNoteTick(void) {
  S32 countdown = s_nUINoteCountdown.load();
  if (countdown != 0) {
    countdown -= 1;
    s_nUINoteCountdown = countdown;
    if (countdown <= 0) {
      s_nUINoteCountdown = 0;
      T_NAV_vClearAlarm(NAV_UI_ALARM);
      s_nUINoteCount = 0;
    }
  }
}

void T_NAV_vUpdateKeelarAlarms(BOOLEAN bArrival, BOOLEAN bOffCourse) {
  vKeelarAlarm(bArrival, s_bPreArrivalAlarmActive, s_bPreArrivalAlarmCleared, s_nKlArrivalExpires,
               NAV_KL_ARRIVAL_ALARM);
  vKeelarAlarm(bOffCourse, s_bKlOffCourseAlarmActive, s_bKlOffCourseAlarmCleared, s_nKlOffCourseExpires,
               NAV_KL_OFFCOURSE_ALARM);
}

void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pTarget) {
  if (pTarget == nullptr) return;
  if (bAisAlarm && !pTarget->bAisAlarmActive) {
    pTarget->bAisAlarmActive = TRUE;
    // The text is cut to the target's 21-byte field; the alarm carries the
    // whole text in its own block.
    char text[64];
    snprintf(text, sizeof text, "%s <%ld>", pcText(Ais_Alarm), (long)pTarget->aisInfo.MMSI);
    snprintf(pTarget->sAlarmString, sizeof pTarget->sAlarmString, "%s", text);
    log_me("AIS: CPA alarm for %ld, CPA %.2f NM in %.1f min", (long)pTarget->aisInfo.MMSI, pTarget->aisInfo.CPA,
           pTarget->aisInfo.TCPA);
    T_NAV_vSetAlarm(AIS_CPA_ALARM, text);
  } else if (!bAisAlarm && pTarget->bAisAlarmActive) {
    pTarget->bAisAlarmActive = FALSE;
    if (pTarget->bAisAlarmCleared) {
      pTarget->bAisAlarmCleared = FALSE;
    } else {
      T_NAV_vClearAlarm(AIS_CPA_ALARM);
    }
  }
}

void T_NAV_vAisAlarmTargetGone(long lMMSI) {
  log_me("AIS: CPA alarm for %ld ended, the target is gone", lMMSI);
  T_NAV_vClearAlarm(AIS_CPA_ALARM);
}

// ------------------------------------------------------------ cancel callbacks (alarm task)
void T_NAV_vOffCourseAlarmCancelled(void) { s_bOffCourseAlarmCleared = TRUE; }
void T_NAV_vDriftAlarmCancelled(void) { s_bDriftAlarmCleared = TRUE; }
void T_NAV_vKlOffCourseAlarmCancelled(void) { s_bKlOffCourseAlarmCleared = TRUE; }
void T_NAV_vKlArrivalAlarmCancelled(void) { s_bPreArrivalAlarmCleared = TRUE; }
void T_NAV_vPastWaypointAlarmCancelled(void) {
  (void)bCallArrivalOnce(s_bPastWaypointAlarmActive, &T_NAV_vPastWaypointAlarmCancelledComplete);
}
void T_NAV_vArrivalAlarmCancelled(void) {
  (void)bCallArrivalOnce(s_bArrivalAlarmActive, &T_NAV_vArrivalAlarmCancelledComplete);
}
void T_NAV_vAisAlarmCancelled(void) {
  L_MUTEX_LockWait(RES_AIS_DATA);
  ais_DeviceInfo* p = nullptr;
  for (S32 i = 0; T_NMEA_bScanAisPoints(i, &p); ++i) {
    if (p->bAisAlarmActive) p->bAisAlarmCleared = TRUE;
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
}
void T_NAV_vUIErrorCancelled(void) {}
void T_NAV_vUINoteCancelled(void) {
  if (s_nUINoteCount.fetch_sub(1) - 1 == 0) s_nUINoteCountdown = 0;
}
void T_NAV_vPastWaypointAlarmCancelledComplete(void) { s_bPastWaypointAlarmActive = FALSE; }
void T_NAV_vArrivalAlarmCancelledComplete(void) { s_bArrivalAlarmActive = FALSE; }

// ------------------------------------------------------------ notes and errors
void NAV_ALARM_vSetNavUINote(DB_TEXT_RECORD pText, const char* pcParameter, BOOLEAN bParameterIsWaypointName) {
  NAV_ALARM_vSetNavUINoteWithTimeout(pText, pcParameter, NOTE_TIMEOUT, bParameterIsWaypointName);
}

void NAV_ALARM_vSetNavUINoteWithTimeout(DB_TEXT_RECORD pText, const char* pcParameter, U32 u32Countdown,
                                        BOOLEAN bParameterIsWaypointName) {
  (void)bParameterIsWaypointName;
  char note[NOTE_BUFFER];
  vComposeNote(pcText(pText), pcParameter != nullptr && *pcParameter != '\0' ? pcParameter : nullptr, note);
  vShowNote(note, u32Countdown > 0x7FFFFFFFu ? 0x7FFFFFFF : (S32)u32Countdown);
}

void NAV_ALARM_vAlarmTaskReady(void) { vSendHeldNote(); }

void NAV_ALARM_vSetNavUIRawNote(const char* pcTextIn) {
  T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(pcTextIn, NOTE_TIMEOUT);
}

void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pcTextIn, S32 nCountdown) {
  char note[NOTE_BUFFER];
  snprintf(note, sizeof note, "%s", pcTextIn != nullptr ? pcTextIn : "");
  vShowNote(note, nCountdown);
}

void T_NAV_vSetNavUIError(DB_TEXT_RECORD pText) {
  if (s_bUIErrorActive.exchange(FALSE) != FALSE) T_NAV_vClearAlarm(NAV_UI_ALARM);
  vSend(NAV_UI_ALARM, pcText(pText), FALSE, TONE_USE_CUSTOM, nullptr, TONE_USE_CUSTOM, nullptr,
        &T_NAV_vUIErrorCancelled);
  s_bUIErrorActive = TRUE;
}

void T_NAV_vClearNavUIError(void) {
  T_NAV_vClearAlarm(NAV_UI_ALARM);
  s_bUIErrorActive = FALSE;
}

void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove) {
  if (!bRemove) {
    (void)U_MENU_bRegisterMainSliderMenu(Off_Course_Alarm, g_MENU_txtAlarmsTab, MENU_OFF_COURSE_ALARM, FCID("SNAO"),
                                         s_limitLimits, Off, nullptr, nullptr, M_BASIC);
    (void)U_MENU_bRegisterMainSliderMenu(Arrival_Alarm, g_MENU_txtAlarmsTab, MENU_ARRIVAL_ALARM, FCID("SNAA"),
                                         s_limitLimits, Off, nullptr, nullptr, M_BASIC);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(Off_Course_Alarm, g_MENU_txtAlarmsTab);
    (void)U_MENU_bUnregisterMainMenuItem(Arrival_Alarm, g_MENU_txtAlarmsTab);
  }
}

void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  const FONT_DEF* font = std_11x14_font_def_ptr.load();
  const char* text = pcText(TrackMemoryWarning);
  U32 width = G_STRING_u32GetWidth(font, text) + 14;
  if (width >= (U32)pBitmap->pixels_wide) width = (U32)pBitmap->pixels_wide - 2;
  U_DIALOG_vDrawDialog(pBitmap, text, font, 2, (U16)width, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
}

// ------------------------------------------------------------ state for tests
U32 T_NAV_ALARM_u32Tick(void) { return s_nTick.load(); }
S32 T_NAV_ALARM_nNoteCount(void) { return s_nUINoteCount.load(); }
S32 T_NAV_ALARM_nNoteCountdown(void) { return s_nUINoteCountdown.load(); }
BOOLEAN T_NAV_ALARM_bArrivalPending(void) {
  return s_bPastWaypointAlarmActive.load() || s_bArrivalAlarmActive.load() ? TRUE : FALSE;
}
const char* T_NAV_ALARM_pcLastNote(void) {
  static thread_local char copy[NOTE_BUFFER];
  std::lock_guard<std::mutex> g(s_mtxResult);
  memcpy(copy, s_sResult, sizeof copy);
  return copy;
}
