// The unit-link driver's notices to the navigation-data sharing task and
// the link's alarm.
#include "source/unitlink/t_gateway_nav.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/u_gateway_nav.h"
#include "source/startup/t_alarm.h"

namespace {

// The alarm task keeps the text pointer while the alarm is up (and draws
// it): each alarm of the link carries its own copy of the text in its
// message block, which the alarm task frees with the alarm, so a later
// message never rewrites a text still shown.
constexpr U32 ALARM_TEXT_BYTES = 320;
// A feedback message is cut to this many characters.
constexpr U32 FEEDBACK_TEXT_BYTES = 256;
// The alarm task's message priority.
constexpr U32 ALARM_MESSAGE_PRIORITY = 3;
std::mutex s_alarmLock;
std::atomic<bool> s_bUIMsgActive{false};

// Sends the alarm of the link: the template with the text (cut to
// u32Most characters) copied behind it. FALSE when TALR is missing or
// nothing could be sent.
bool bRaise(const ALARM_SET_MESSAGE& t, const char* pcText, U32 u32Most) {
  U32 mbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &mbox)) return false;
  auto* msg = (ALARM_SET_MESSAGE*)H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE) + u32Most + 1);
  if (msg == nullptr) return false;
  *msg = t;
  char* text = (char*)(msg + 1);
  snprintf(text, u32Most + 1, "%s", pcText);
  msg->pMessageString = text;
  msg->header.Cmd = CMD_ID_SET_ALARM;
  if (L_MBOX_Send((MBOX)mbox, msg, ALARM_MESSAGE_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(msg);
    return false;
  }
  return true;
}

}  // namespace

void T_GATEWAY_NAV_vSetGatewayAlarm(const char* pcText) {
  if (pcText == nullptr) return;
  std::lock_guard<std::mutex> lock(s_alarmLock);
  (void)U_ALARM_bClear(GATEWAY_UI_ALARM);
  ALARM_SET_MESSAGE a;
  memset(&a, 0, sizeof a);
  a.Priority = GATEWAY_UI_ALARM;
  // The general alert, no reminder.
  a.InitialToneID = TONE_GENERAL_ALERT;
  a.ReminderToneID = TONE_USE_CUSTOM;
  (void)bRaise(a, pcText, ALARM_TEXT_BYTES - 1);
  s_bUIMsgActive = true;
  log_me("GATEWAY: alarm \"%.*s\"", (int)(ALARM_TEXT_BYTES - 1), pcText);
}

namespace {
void T_GATEWAY_NAV_vUI_MsgCancelled(void) { s_bUIMsgActive = false; }
}  // namespace

void GWNAV_vSetGatewayFeedbackMsg(const char* pcText) {
  if (pcText == nullptr) return;
  std::lock_guard<std::mutex> lock(s_alarmLock);
  // A second message takes the first one's place.
  if (s_bUIMsgActive) {
    (void)U_ALARM_bClear(GATEWAY_UI_ALARM);
    s_bUIMsgActive = false;
  }
  ALARM_SET_MESSAGE a;
  memset(&a, 0, sizeof a);
  a.Priority = GATEWAY_UI_ALARM;
  // Silent: no tone at the start, none as a reminder.
  a.InitialToneID = TONE_USE_CUSTOM;
  a.ReminderToneID = TONE_USE_CUSTOM;
  a.pFunctionAlarmCancel = &T_GATEWAY_NAV_vUI_MsgCancelled;
  (void)bRaise(a, pcText, FEEDBACK_TEXT_BYTES);
  s_bUIMsgActive = true;
  log_me("GATEWAY NAV: message \"%.*s\"", (int)FEEDBACK_TEXT_BYTES, pcText);
}

void T_GATEWAY_NAV_vPostAttention(GATEWAY_DATA_IDS id, const U8* pu8Body, U32 u32Bytes) {
  U_GATEWAY_vPostDataTo(M_GATEWAY_NAV, id, pu8Body, u32Bytes);
}

BOOLEAN T_GATEWAY_NAV_bUIMsgActive(void) { return s_bUIMsgActive ? TRUE : FALSE; }

BOOLEAN T_GATEWAY_NAV_bGatewayFound(void) { return T_GATEWAY_bUnitFound(); }
