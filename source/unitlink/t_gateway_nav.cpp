// The unit-link driver's notices to the navigation-data sharing task and
// the link's alarm.
#include "source/unitlink/t_gateway_nav.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "source/lsvc/lsvc.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/u_gateway_nav.h"
#include "source/startup/t_alarm.h"

namespace {

// The alarm task keeps the text pointer while the alarm is up: one buffer,
// filled again only by the next alarm of the link, which replaces it.
constexpr size_t ALARM_TEXT_BYTES = 320;
// A feedback message is cut to this many characters.
constexpr size_t FEEDBACK_TEXT_BYTES = 256;
char s_acGatewayMsg[ALARM_TEXT_BYTES];
std::mutex s_alarmLock;
std::atomic<bool> s_bUIMsgActive{false};

}  // namespace

void T_GATEWAY_NAV_vSetGatewayAlarm(const char* pcText) {
  if (pcText == nullptr) return;
  std::lock_guard<std::mutex> lock(s_alarmLock);
  (void)U_ALARM_bClear(GATEWAY_UI_ALARM);
  strncpy(s_acGatewayMsg, pcText, sizeof s_acGatewayMsg - 1);
  s_acGatewayMsg[sizeof s_acGatewayMsg - 1] = '\0';
  ALARM_SET_MESSAGE a;
  memset(&a, 0, sizeof a);
  a.Priority = GATEWAY_UI_ALARM;
  a.pMessageString = s_acGatewayMsg;
  // The general alert, no reminder.
  a.InitialToneID = TONE_GENERAL_ALERT;
  a.ReminderToneID = TONE_USE_CUSTOM;
  (void)U_ALARM_bSet(&a);
  s_bUIMsgActive = true;
  log_me("GATEWAY: alarm \"%s\"", s_acGatewayMsg);
}

namespace {
void vUIMsgCancelled(void) { s_bUIMsgActive = false; }
}  // namespace

void GWNAV_vSetGatewayFeedbackMsg(const char* pcText) {
  if (pcText == nullptr) return;
  std::lock_guard<std::mutex> lock(s_alarmLock);
  // A second message takes the first one's place.
  if (s_bUIMsgActive) {
    (void)U_ALARM_bClear(GATEWAY_UI_ALARM);
    s_bUIMsgActive = false;
  }
  snprintf(s_acGatewayMsg, FEEDBACK_TEXT_BYTES + 1, "%s", pcText);
  ALARM_SET_MESSAGE a;
  memset(&a, 0, sizeof a);
  a.Priority = GATEWAY_UI_ALARM;
  a.pMessageString = s_acGatewayMsg;
  // Silent: no tone at the start, none as a reminder.
  a.InitialToneID = TONE_USE_CUSTOM;
  a.ReminderToneID = TONE_USE_CUSTOM;
  a.pFunctionAlarmCancel = &vUIMsgCancelled;
  (void)U_ALARM_bSet(&a);
  s_bUIMsgActive = true;
  log_me("GATEWAY NAV: message \"%s\"", s_acGatewayMsg);
}

void T_GATEWAY_NAV_vPostAttention(GATEWAY_DATA_IDS id, const U8* pu8Body, U32 u32Bytes) {
  U_GATEWAY_vPostDataTo(M_GATEWAY_NAV, id, pu8Body, u32Bytes);
}

BOOLEAN T_GATEWAY_NAV_bUIMsgActive(void) { return s_bUIMsgActive ? TRUE : FALSE; }

BOOLEAN T_GATEWAY_NAV_bGatewayFound(void) { return T_GATEWAY_bUnitFound(); }
