// The alarm task: the table of kept alarms (one slot per kind), the choice
// of the displayed alarm, its tones, its keys, the dialog layer and the
// alarm peers on the network.
#include "source/startup/t_alarm.h"

#include <stdio.h>
#include <string.h>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/language.h"
#include "source/common/u_netdest.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_dialog.h"

// Hook through which the alarm task measures a tone's length in ms. It starts at the sound
// service's calculator and is read atomically on each use, so a function stored from another task
// takes effect at the next reminder.
std::atomic<U32 (*)(TONE_SEQUENCE, const SOUND*)> g_ALARM_pfnToneLength{&U_SOUND_u32CalculateSoundLength};

namespace {

// Mailbox priority for the peer messages built here and for the set and clear messages sent by
// U_ALARM_bSet and U_ALARM_bClear.
constexpr U32 ALARM_MSG_PRIORITY = 3;
// The timer alarm repeats its reminder tone every 500 ms instead of waiting for the tone's length.
constexpr U32 TIMER_REMINDER_MS = 500;
// Gap after an initial tone before the first reminder. It is also the delay used when a tone
// length comes back as 0.
constexpr U32 REMINDER_DELAY_MS = 1000;
constexpr U16 DIALOG_WIDTH = 533;

// Builds a per-language text record that repeats one string in every NUMBER_OF_LANGUAGES entry, so
// pcText returns the same text whatever SLNG holds.
#define ALARM_TEXT_RECORD(name, text)                                                                     \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
// Heading drawn above the data-source alarms, kinds DATASOURCE_ALARM_ENGINE to
// DATASOURCE_ALARM_TANK2.
ALARM_TEXT_RECORD(s_txtLostSource, "Lost Source");

// ------------------------------------------------------------ task state
// The table, its count and the displayed slot: RES_ALARMLIST.
ALARM_SET_MESSAGE* s_pAlarmSetMessageList[NUMBER_OF_SUPPORTED_ALARMS];
// Number of occupied slots, kept equal to the non-null entries by vSetAlarm, vRemoveSlot and
// vShutdown.
U32 s_u32ActiveAlarmsInList = 0;
// Slot whose dialog is up, or -1. vGetHighestPriorityAlarm compares against it so that tones
// restart only when the top alarm changes.
S32 s_CurrentAlarmMessageBeingDisplayed = -1;
// Alarm task only.
TIMER_INFO* s_pReminderToneTimer = nullptr;
TIMER_INFO* s_pSecondToneTimer = nullptr;
// Destinations that share alarms. It is created on the first successful network registration;
// until then peer changes and ended-alarm broadcasts are ignored.
NetworkDestinationsType* s_pPeers = nullptr;
// Atomic so that T_ALARM_u32PeerCount can read it from any task without RES_ALARMLIST.
std::atomic<U32> s_u32PeerCount{0};
// Cleared by CMD_ID_SHUTDOWN. After that the set, clear, key, reminder and network handlers return
// early, and set messages are freed unread.
bool s_bRunning = true;
bool s_bRegisteredWithNetwork = false;

// Picks the record entry for the language in SLNG. A missing SLNG, or a value of
// NUMBER_OF_LANGUAGES or more, falls back to entry 0.
const char* pcText(DB_TEXT_RECORD record) {
  U32 language = 0;
  if (!H_DATABASE_bFetchU32(FCID("SLNG"), &language) || language >= (U32)NUMBER_OF_LANGUAGES) language = 0;
  return record[language];
}

// A tone exists unless it is the custom id with no SOUND. vGetHighestPriorityAlarm uses that pair
// to mark an initial tone as already played.
bool bHasTone(TONE_SEQUENCE id, const SOUND* custom) { return id != TONE_USE_CUSTOM || custom != nullptr; }

U32 u32ToneLength(TONE_SEQUENCE id, const SOUND* custom) {
  return g_ALARM_pfnToneLength.load()(id, custom);
}

// The null checks allow calls before T_ALARM_vTask has allocated the timers.
void vStopToneTimers() {
  if (s_pReminderToneTimer != nullptr) L_TIMER_Stop(s_pReminderToneTimer);
  if (s_pSecondToneTimer != nullptr) L_TIMER_Stop(s_pSecondToneTimer);
}

// A reminder once after ms (never sooner than the sound task can have
// started the tone: a tone of unknown length counts as one second).
void vStartReminder(U32 ms) {
  if (ms == 0) ms = REMINDER_DELAY_MS;
  // One-shot timer (period 0) that signals SEMA_TIMER_ALARM. vReminder starts it again after each
  // reminder tone, so reminders go on until the slot is removed or another alarm takes the
  // display.
  if (s_pReminderToneTimer != nullptr) L_TIMER_Start(s_pReminderToneTimer, ms, 0, SEMA_TIMER_ALARM);
}

// The dialog's layer and keys as taken from the view and keyboard tasks.
// Each is taken once and given back once: a second registration of the keys
// would outlive the removal and keep every alarm key with this task, which
// ignores them once no alarm is shown. RES_ALARMLIST held.
bool s_bLayerTaken = false;
bool s_bKeysTaken = false;

// Takes what is not taken yet (a request that could not be posted is made
// again at the next call).
void vRegisterDialog() {
  // Each flag becomes true only when its request is posted. A failure during start-up leaves the
  // flag false, so CMD_ID_RUN_SYSTEM or the next first alarm asks again.
  if (!s_bLayerTaken) {
    s_bLayerTaken = U_VIEW_bRegisterLayer(&T_ALARM_vDrawCurrentAlarm, ALARM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                          nullptr, nullptr) != FALSE;
  }
  if (!s_bKeysTaken) {
    s_bKeysTaken =
        U_KEYBOARD_bRegisterKeys(M_ALARM, ALARM_KEY_MASK, KEY_DOWN, FALSE, FALSE, CURSOR_8, REGISTER_ALARM) != FALSE;
  }
}

void vUnregisterDialog() {
  if (s_bLayerTaken) (void)U_VIEW_bUnRegisterLayer(ALARM_LAYER);
  if (s_bKeysTaken) (void)U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEY_MASK);
  // Both flags are cleared even when an unregister call fails, so the next vRegisterDialog asks
  // again instead of assuming it still owns the layer or keys.
  s_bLayerTaken = false;
  s_bKeysTaken = false;
}

// Chooses the displayed alarm: the lowest occupied slot. RES_ALARMLIST held.
void vGetHighestPriorityAlarm() {
  // Scans from slot 0 because a smaller slot is a more serious kind. For example, with slots 22
  // and 5 occupied, 5 is shown.
  S32 slot = -1;
  for (S32 k = 0; k < NUMBER_OF_SUPPORTED_ALARMS; ++k) {
    if (s_pAlarmSetMessageList[k] != nullptr) {
      slot = k;
      break;
    }
  }
  // Empty table: the count is reset, the layer and keys are given back, the view is redrawn
  // without the dialog, and reminders are silenced.
  if (slot < 0) {
    s_u32ActiveAlarmsInList = 0;
    s_CurrentAlarmMessageBeingDisplayed = -1;
    vUnregisterDialog();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    vStopToneTimers();
    return;
  }
  // The same alarm is still on top, so running reminders continue and no initial tone is replayed.
  if (slot == s_CurrentAlarmMessageBeingDisplayed) return;
  s_CurrentAlarmMessageBeingDisplayed = slot;
  // A new top alarm stops the previous alarm's reminders before its own tones start.
  vStopToneTimers();
  ALARM_SET_MESSAGE* a = s_pAlarmSetMessageList[slot];
  const bool reminder = bHasTone(a->ReminderToneID, a->pReminderCustomTone);
  const bool initial = bHasTone(a->InitialToneID, a->pInitialCustomTone);
  // Used only for the log line; snprintf cuts a long custom tone name to fit the 48 bytes.
  char tone[48] = "no tone";
  if (initial && a->InitialToneID == TONE_USE_CUSTOM) {
    snprintf(tone, sizeof tone, "tone %s", a->pInitialCustomTone->name != nullptr ? a->pInitialCustomTone->name : "?");
  } else if (initial) {
    snprintf(tone, sizeof tone, "tone %d", (int)a->InitialToneID);
  }
  log_me("alarm: showing \"%s\" (kind %d), %s", a->pMessageString != nullptr ? a->pMessageString : "", (int)slot, tone);
  // The initial tone plays once per kept message. After playing, it is marked as a custom id with
  // a null SOUND, so when this alarm returns to the top after a more serious one ends, only its
  // reminders resume.
  if (initial) {
    U_SOUND_vPlaySound(a->InitialToneID, a->pInitialCustomTone, 0, 1);
    if (reminder) {
      // The first reminder waits for the initial tone to finish plus one second; a 700 ms tone
      // gives 1700 ms. The timer alarm waits 500 ms instead.
      vStartReminder(slot == TIMER_ALARM ? TIMER_REMINDER_MS
                                         : u32ToneLength(a->InitialToneID, a->pInitialCustomTone) + REMINDER_DELAY_MS);
    }
    a->InitialToneID = TONE_USE_CUSTOM;
    a->pInitialCustomTone = nullptr;
  } else if (reminder) {
    vStartReminder(REMINDER_DELAY_MS);
  }
  // Wakes the view task to redraw the layer for the new top alarm.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Removes slot k. RES_ALARMLIST held.
void vRemoveSlot(S32 k) {
  // The slot owns the message block its raiser sent. It is freed here, so no caller may read the
  // entry after this call.
  H_MEMORY_vDumpMail(s_pAlarmSetMessageList[k]);
  s_pAlarmSetMessageList[k] = nullptr;
  // Stops the removed alarm's reminders before a successor is chosen; the successor starts its
  // own.
  if (k == s_CurrentAlarmMessageBeingDisplayed) vStopToneTimers();
  // Guarded so that the count never wraps below zero.
  if (s_u32ActiveAlarmsInList > 0) --s_u32ActiveAlarmsInList;
  if (s_u32ActiveAlarmsInList == 0) {
    s_CurrentAlarmMessageBeingDisplayed = -1;
    vUnregisterDialog();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    // Alarms remain, so the scan picks the top one. If the removed slot was not the one shown, the
    // display and its tones stay as they were.
    vGetHighestPriorityAlarm();
  }
}

// ------------------------------------------------------------ network
BOOLEAN bHandleDataReceive(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);

// Message map for the alarm mailbox on the message layer. Ended-alarm bodies decoded with
// DT_NETWORK_ALARM_MESSAGE go to bHandleDataReceive, and the zero entry ends the table.
const GMSG_MAP_INFO s_ALARM_MsgMapInfo[] = {
    {GMSG_ID_ALARM_RECEIVE_DATA, &bHandleDataReceive, &DT_NETWORK_ALARM_MESSAGE, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// Tells every peer that the alarm of that kind ended.
void vTellPeers(S32 priority) {
  if (s_pPeers == nullptr) return;
  // An activate value of 0 marks the end of the alarm; receivers check it with T_ALARM_nSlotToEnd.
  NETWORK_ALARM_MESSAGE body{0, (U32)priority};
  U32 index = 0;
  while (const GMSG_ADDRESS* peer = U_NETWORKDEST_gapNext(s_pPeers, &index, nullptr)) {
    // Each send's result is discarded, so a failed send to one peer does not stop the sends to the
    // others.
    GMSG_ADDRESS to = *peer;
    (void)U_GMSG_bSendMsgNoReply(M_ALARM, &to, GMSG_ID_ALARM_RECEIVE_DATA, &DT_NETWORK_ALARM_MESSAGE, &body, 0);
  }
}

bool bIsPeer(const GMSG_ADDRESS* pFrom) {
  if (s_pPeers == nullptr || pFrom == nullptr) return false;
  U32 index = 0;
  while (const GMSG_ADDRESS* peer = U_NETWORKDEST_gapNext(s_pPeers, &index, nullptr)) {
    // Matches on the IP address alone, ignoring the port.
    if (peer->uAddr.Socket.u32Address == pFrom->uAddr.Socket.u32Address) return true;
  }
  return false;
}

// Walks the whole set after each change and publishes the total for T_ALARM_u32PeerCount.
void vCountPeers() {
  U32 n = 0, index = 0;
  if (s_pPeers != nullptr) {
    while (U_NETWORKDEST_gapNext(s_pPeers, &index, nullptr) != nullptr) ++n;
  }
  s_u32PeerCount.store(n);
}

// Takes an ended alarm from a peer: only activate 0, a kind in range, an
// occupied slot, and a sender in the peer list; no cancel call, nothing
// passed on.
void vTakeNetworkAlarm(const NETWORK_ALARM_MESSAGE* pMsg, const GMSG_ADDRESS* pFrom) {
  if (!s_bRunning) return;
  // Checks activate and the range before locking, so a bad body never takes the mutex.
  const S32 slot = T_ALARM_nSlotToEnd(pMsg);
  if (slot < 0) return;
  if (!bIsPeer(pFrom)) {
    log_me("alarm: ended alarm %d from a unit that is no peer, ignored", (int)slot);
    return;
  }
  L_MUTEX_LockWait(RES_ALARMLIST);
  // A kind not held here is left alone and not logged.
  const bool kept = s_pAlarmSetMessageList[slot] != nullptr;
  if (kept) vRemoveSlot(slot);
  L_MUTEX_Unlock(RES_ALARMLIST);
  if (kept) log_me("alarm: alarm %d ended by peer %08X", (int)slot, (unsigned)pFrom->uAddr.Socket.u32Address);
}

BOOLEAN bHandleDataReceive(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox;
  (void)pvParam1;
  (void)pvParam2;
  // Missing or undecodable data is dropped; the handler returns TRUE in every case.
  if (pInfo == nullptr || pInfo->bDecodeFailed) return TRUE;
  vTakeNetworkAlarm((const NETWORK_ALARM_MESSAGE*)pInfo->pStructMsg, &pInfo->Header.SrcAddress);
  return TRUE;
}

void vTryRegisterWithNetwork() {
  // A failed registration (the port taken) is tried again after 30 s.
  static U32 s_u32LastTry = 0;
  static bool s_bTried = false;
  if (s_bRegisteredWithNetwork) return;
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  // Unsigned subtraction stays correct when the millisecond counter wraps. For example, a last try
  // at 0xFFFFF000 and now at 0x00001000 gives 8192 ms.
  if (s_bTried && now - s_u32LastTry < 30000) return;
  // The unit has an address and the message-layer task runs.
  U32 address = 0, layer = 0;
  // Without a unit address, or before TMSG names the message-layer mailbox, the attempt is not
  // counted, so it is repeated at the next loop pass, at most a second later.
  if (!GMSG_bUnitAddress(&address) || address == 0) return;
  if (!H_DATABASE_bFetchU32(FCID("TMSG"), &layer) || layer != (U32)M_GMSG) return;
  // From here on, a failed registration waits 30 s before the next try.
  s_bTried = true;
  s_u32LastTry = now;
  if (!U_GMSG_bRegisterMailbox(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, s_ALARM_MsgMapInfo, ALARM_NETWORK_PORT)) {
    log_me("alarm: no registration with the message layer on port %u", (unsigned)ALARM_NETWORK_PORT);
    return;
  }
  s_bRegisteredWithNetwork = true;
  if (s_pPeers == nullptr) s_pPeers = U_NETWORKDEST_pvNew();
}

void vPeer(ALARM_NETWORK_PEER_ADD_MSG* pMsg) {
  if (s_pPeers == nullptr) return;
  // Forces the alarm port whatever the caller passed, so peers are addressed and registered on
  // ALARM_NETWORK_PORT.
  pMsg->gmsgAddress.uAddr.Socket.u32Port = ALARM_NETWORK_PORT;
  (void)U_NETWORKDEST_bRegisterNetworkDestination(s_pPeers, &pMsg->gmsgAddress, pMsg->bAdd, 0);
  vCountPeers();
}

// ------------------------------------------------------------ commands
void vSetAlarm(ALARM_SET_MESSAGE* pMsg) {
  // The priority doubles as the slot index.
  const S32 k = pMsg->Priority;
  // After shutdown, or for a kind out of range, the block is freed here because no slot will keep
  // it.
  if (!s_bRunning || k < 0 || k >= NUMBER_OF_SUPPORTED_ALARMS) {
    H_MEMORY_vDumpMail(pMsg);
    return;
  }
  U32 state = 0;
  // Without CCST the unit state is unknown, so the alarm is dropped without its cancel function
  // being called.
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &state)) {
    H_MEMORY_vDumpMail(pMsg);
    return;
  }
  // In the inline-test state an alarm is refused at once: its cancel function runs as if it had
  // been answered, then its block is freed.
  if (state == STATE_INLINE_TEST) {
    if (pMsg->pFunctionAlarmCancel != nullptr) pMsg->pFunctionAlarmCancel();
    H_MEMORY_vDumpMail(pMsg);
    return;
  }
  L_MUTEX_LockWait(RES_ALARMLIST);
  // A new alarm of a kind replaces the old one: the old one's cancel function runs first, then its
  // block is freed.
  if (ALARM_SET_MESSAGE* old = s_pAlarmSetMessageList[k]) {
    if (old->pFunctionAlarmCancel != nullptr) old->pFunctionAlarmCancel();
    vRemoveSlot(k);
  }
  // A plain alarm has its two-way fields cleared, so the key handler and the drawer treat it as
  // one-button whatever the sender left in them.
  if (pMsg->header.Cmd == CMD_ID_SET_ALARM) {
    pMsg->bExtended = FALSE;
    pMsg->pLeftChoice = nullptr;
    pMsg->pRightChoice = nullptr;
    pMsg->pFunctionCbLeftKeyAction = nullptr;
    pMsg->pFunctionCbRightKeyAction = nullptr;
  } else {
    pMsg->bExtended = TRUE;
  }
  s_pAlarmSetMessageList[k] = pMsg;
  // Takes the dialog layer and the keys when this is the first kept alarm.
  if (s_u32ActiveAlarmsInList == 0 && s_CurrentAlarmMessageBeingDisplayed != TIMER_ALARM) vRegisterDialog();
  ++s_u32ActiveAlarmsInList;
  // Rescans, so a more serious newcomer takes the display and plays its initial tone. A less
  // serious one waits silently, and its initial tone plays only once it reaches the top.
  vGetHighestPriorityAlarm();
  L_MUTEX_Unlock(RES_ALARMLIST);
}

void vClearAlarm(const ALARM_CLEAR_MESSAGE* pMsg) {
  if (!s_bRunning) return;
  const S32 k = pMsg->Priority;
  L_MUTEX_LockWait(RES_ALARMLIST);
  // An empty or out-of-range kind changes nothing here, but peers are still told below.
  if (k >= 0 && k < NUMBER_OF_SUPPORTED_ALARMS && s_pAlarmSetMessageList[k] != nullptr) {
    const ALARM_SET_MESSAGE* a = s_pAlarmSetMessageList[k];
    log_me("alarm: cleared \"%s\" (kind %d)", a->pMessageString != nullptr ? a->pMessageString : "", (int)k);
    vRemoveSlot(k);
  }
  L_MUTEX_Unlock(RES_ALARMLIST);
  // Peers are told after the mutex is released, so network sends never happen under RES_ALARMLIST.
  vTellPeers(k);
}

void vKey(const MSG_KEY_CHANGE* pMsg) {
  if (!s_bRunning) return;
  L_MUTEX_LockWait(RES_ALARMLIST);
  const S32 shown = s_CurrentAlarmMessageBeingDisplayed;
  L_MUTEX_Unlock(RES_ALARMLIST);
  // When the timer alarm is shown, or no alarm is shown while the timer setup is open, keys go to
  // the countdown timer, and only while its dialog is open.
  if (shown == TIMER_ALARM || (shown < 0 && T_ALARM_bTimerSetupOpen())) {
    if (T_ALARM_bTimerDialogOpen()) T_ALARM_vTimerKey(pMsg);
    return;
  }
  if (shown < 0) return;
  // Only a key-down answers an alarm.
  if (pMsg->state != KEY_DOWN) return;

  L_MUTEX_LockWait(RES_ALARMLIST);
  ALARM_SET_MESSAGE* a = s_pAlarmSetMessageList[shown];
  // Checks again under the lock, because the alarm may have been cleared or replaced between the
  // two locks.
  if (a == nullptr || s_CurrentAlarmMessageBeingDisplayed != shown) {
    L_MUTEX_Unlock(RES_ALARMLIST);
    return;
  }
  const bool west = pMsg->key == KEY_MASK_CURSOR && pMsg->cursor == CURSOR_WEST;
  const bool east = pMsg->key == KEY_MASK_CURSOR && pMsg->cursor == CURSOR_EAST;
  // A two-way question accepts only the west and east cursor keys. Any other key gives the bad
  // click and leaves the question up.
  if (a->bExtended && !west && !east) {
    L_MUTEX_Unlock(RES_ALARMLIST);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  log_me("alarm: \"%s\" (kind %d) answered by a key", a->pMessageString != nullptr ? a->pMessageString : "",
         (int)shown);
  // For a plain alarm, any taken key acknowledges it and runs its cancel function. For a two-way
  // one, the chosen side's action runs, or nothing does when that side has no action.
  if (!a->bExtended) {
    if (a->pFunctionAlarmCancel != nullptr) a->pFunctionAlarmCancel();
  } else if (west) {
    if (a->pFunctionCbLeftKeyAction != nullptr) a->pFunctionCbLeftKeyAction();
  } else if (a->pFunctionCbRightKeyAction != nullptr) {
    a->pFunctionCbRightKeyAction();
  }
  // The answered alarm is removed in every case, and peers are told it ended.
  vRemoveSlot(shown);
  L_MUTEX_Unlock(RES_ALARMLIST);
  vTellPeers(shown);
}

void vReminder() {
  if (!s_bRunning) return;
  L_MUTEX_LockWait(RES_ALARMLIST);
  const S32 shown = s_CurrentAlarmMessageBeingDisplayed;
  // The timer can fire after the slot was removed; then nothing plays and the reminder is not
  // restarted.
  if (shown >= 0 && s_pAlarmSetMessageList[shown] != nullptr) {
    const ALARM_SET_MESSAGE* a = s_pAlarmSetMessageList[shown];
    if (bHasTone(a->ReminderToneID, a->pReminderCustomTone)) {
      U_SOUND_vPlaySound(a->ReminderToneID, a->pReminderCustomTone, 0, 1);
      // The next reminder follows this tone's length, and a length of 0 becomes one second in
      // vStartReminder.
      vStartReminder(shown == TIMER_ALARM ? TIMER_REMINDER_MS
                                          : u32ToneLength(a->ReminderToneID, a->pReminderCustomTone));
    }
  }
  L_MUTEX_Unlock(RES_ALARMLIST);
}

// Empties the table without running cancel functions or telling peers. The extra redraw signal
// also covers a table that was already empty.
void vClearAll() {
  L_MUTEX_LockWait(RES_ALARMLIST);
  for (S32 k = 0; k < NUMBER_OF_SUPPORTED_ALARMS; ++k) {
    if (s_pAlarmSetMessageList[k] != nullptr) vRemoveSlot(k);
  }
  L_MUTEX_Unlock(RES_ALARMLIST);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Frees each kept block without running cancel functions and stops once the count reaches 0.
// Clearing s_bRunning then turns later commands into no-ops.
void vShutdown() {
  L_MUTEX_LockWait(RES_ALARMLIST);
  for (S32 k = 0; k < NUMBER_OF_SUPPORTED_ALARMS && s_u32ActiveAlarmsInList > 0; ++k) {
    if (s_pAlarmSetMessageList[k] != nullptr) {
      H_MEMORY_vDumpMail(s_pAlarmSetMessageList[k]);
      s_pAlarmSetMessageList[k] = nullptr;
      --s_u32ActiveAlarmsInList;
    }
  }
  L_MUTEX_Unlock(RES_ALARMLIST);
  s_bRunning = false;
}

void vHandle(void* message) {
  GENERIC_MESSAGE* g = (GENERIC_MESSAGE*)message;
  // Every message except the two set commands is freed after this switch.
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
      vShutdown();
      break;
    case CMD_ID_SET_ALARM:
    case CMD_ID_SET_EXT_ALARM:
      vSetAlarm((ALARM_SET_MESSAGE*)message);
      return;  // kept or disposed of there
    case CMD_ID_CLEAR_ALARM:
      vClearAlarm((const ALARM_CLEAR_MESSAGE*)message);
      break;
    case CMD_ID_KEY_CHANGE:
      vKey((const MSG_KEY_CHANGE*)message);
      break;
    case CMD_ID_RUN_SYSTEM:
      // An alarm raised while the unit was still starting whose layer or
      // keys could not be registered then (no view or keyboard task yet)
      // takes them now; what it took then it keeps, once.
      L_MUTEX_LockWait(RES_ALARMLIST);
      if (s_u32ActiveAlarmsInList > 0 && s_CurrentAlarmMessageBeingDisplayed != TIMER_ALARM) vRegisterDialog();
      L_MUTEX_Unlock(RES_ALARMLIST);
      T_ALARM_vRegisterMenu();
      break;
    // A change of the subscribed SNID or CCST can change whether the NMEA 2000 alarm items are
    // wanted.
    case CMD_ID_NEW_DATA:
      T_ALARM_vRegisterMenu();
      break;
    case CMD_ID_RESET_POS:
      T_ALARM_vWriteDefaults();
      T_ALARM_vRegisterMenu();
      break;
    case CMD_ID_GMSG_RECEIVE:
      // After shutdown, received network data is skipped instead of decoded.
      if (s_bRunning) {
        (void)U_GMSG_bHandleReceive((MSG_GMSG_RECEIVE*)message);
      } else {
        (void)U_GMSG_bSkipReceive((MSG_GMSG_RECEIVE*)message);
      }
      break;
    case CMD_ID_GMSG_DISCONNECT:
      // A disconnected unit is removed from the peer set whatever user data it was registered
      // with.
      if (s_bRunning && s_pPeers != nullptr) {
        (void)U_NETWORKDEST_bRegisterNetworkDestination(s_pPeers, &((MSG_GMSG_DISCONNECT*)message)->Address, FALSE,
                                                        NETWORKDEST_ANY_USER_DATA);
        vCountPeers();
      }
      break;
    case CMD_ID_ALARM_ADD_PEER:
      if (s_bRunning) vPeer((ALARM_NETWORK_PEER_ADD_MSG*)message);
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(message);
}

BOOLEAN bSendPeerMessage(const GMSG_ADDRESS* pAddress, BOOLEAN bAdd) {
  auto* msg = (ALARM_NETWORK_PEER_ADD_MSG*)H_MEMORY_pvMallocNoWait(sizeof(ALARM_NETWORK_PEER_ADD_MSG));
  // When allocation or the send fails, nothing is queued and FALSE is returned. A sent block is
  // freed by the alarm task after vPeer.
  if (msg == nullptr) return FALSE;
  memset(msg, 0, sizeof *msg);
  msg->header.Cmd = CMD_ID_ALARM_ADD_PEER;
  msg->bAdd = bAdd;
  // A null address leaves the zeroed address in place.
  if (pAddress != nullptr) msg->gmsgAddress = *pAddress;
  if (L_MBOX_Send(M_ALARM, msg, ALARM_MSG_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(msg);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// ------------------------------------------------------------ drawing
void T_ALARM_vDrawCurrentAlarm(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  // Drawing holds the list lock, so the alarm task cannot free the shown entry in the middle of a
  // draw.
  L_MUTEX_LockWait(RES_ALARMLIST);
  const S32 shown = s_CurrentAlarmMessageBeingDisplayed;
  const ALARM_SET_MESSAGE* a = shown >= 0 ? s_pAlarmSetMessageList[shown] : nullptr;
  const FONT_DEF* text = std_11x14_font_def_ptr.load();
  const FONT_DEF* big = std_16x17_font_def_ptr.load();
  // A null message string draws nothing, and so do missing fonts.
  if (a != nullptr && a->pMessageString != nullptr && text != nullptr && big != nullptr) {
    if (shown >= DATASOURCE_ALARM_ENGINE && shown <= DATASOURCE_ALARM_TANK2) {
      const char* lost = pcText(s_txtLostSource);
      // The box is twice the heading's width and two and a half heading lines tall, centred on 800
      // x 600. For example, a 120-pixel-wide heading with a 17-pixel line height gives a 240 x 42
      // box at (280, 279).
      const U32 w = 2 * G_STRING_u32GetWidth(big, lost);
      const U32 h = 5 * G_STRING_u32GetHeight(big) / 2;
      const S32 x0 = (800 - (S32)w) / 2;
      const S32 y0 = (600 - (S32)h) / 2;
      G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[67], POINT{x0, y0}, w, h, 5);
      // The inner fill is inset by 2 pixels, which leaves a border.
      G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[35], POINT{x0 + 2, y0 + 2}, w - 4, h - 4, 5);
      for (S32 y : {299, 300}) {
        G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[32], POINT{x0 + 11, y}, POINT{x0 + (S32)w - 11, y});
      }
      // The heading is centred across the area, and the alarm's own text is centred near the top
      // of the box.
      POINT at{(800 - (S32)G_STRING_u32GetWidth(big, lost)) / 2, 305};
      G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[32], &at, big, lost);
      at = POINT{(800 - (S32)G_STRING_u32GetWidth(text, a->pMessageString)) / 2, y0 + 11};
      G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[32], &at, text, a->pMessageString);
    } else if (a->bExtended) {
      // Each confirm choice is drawn as active only when its side has an action.
      U_DIALOG_vDrawDialogWithConfirm(pBitmap, a->pMessageString, text, 2, DIALOG_WIDTH, a->pLeftChoice,
                                      a->pRightChoice, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER,
                                      a->pFunctionCbLeftKeyAction != nullptr ? TRUE : FALSE,
                                      a->pFunctionCbRightKeyAction != nullptr ? TRUE : FALSE);
    } else {
      U_DIALOG_vDrawDialog(pBitmap, a->pMessageString, text, 2, DIALOG_WIDTH, a->pLeftIcon, a->pRightIcon,
                           JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
    }
  }
  L_MUTEX_Unlock(RES_ALARMLIST);
}

// ------------------------------------------------------------ task
void T_ALARM_vTask(void) {
  // A TRUE result stops the unit, because TALR must name this task's mailbox alone.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Alarm Task Maibox");
  }
  s_pReminderToneTimer = L_TIMER_Allocate();
  s_pSecondToneTimer = L_TIMER_Allocate();
  if (s_pReminderToneTimer == nullptr || s_pSecondToneTimer == nullptr) {
    FATAL_ERROR("Unable to allocate an Alarm Timer");
  }
  // Subscribes to SNID and CCST, which decide whether the NMEA 2000 alarm items are wanted.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SNID"), M_ALARM, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_ALARM, TRUE, FALSE, FALSE);
  // The pending clear makes the first wait empty the table.
  L_SEMA_SetPending(SEMA_CLEAR_ALARMS);
  // Called only after the mailbox is in TALR, so notes held from before can now be delivered.
  T_ALARM_vTaskReady();
  T_ALARM_vLoadTimer();

  const SEMA list[] = {SEMA_MBOX_ALARM, SEMA_TIMER_ALARM, SEMA_CLEAR_ALARMS, 0};
  // The 1 s wait bounds how long a pending network registration goes unchecked.
  for (;;) {
    vTryRegisterWithNetwork();
    T_ALARM_vHandleEvent(L_SEMA_WaitMultipleTicks(list, 1000));
  }
}

void T_ALARM_vHandleEvent(S32 event) {
  // Drains the whole mailbox on each wake.
  if (event == SEMA_MBOX_ALARM) {
    while (void* message = L_MBOX_Receive(M_ALARM)) vHandle(message);
  } else if (event == SEMA_TIMER_ALARM) {
    vReminder();
  } else if (event == SEMA_CLEAR_ALARMS) {
    vClearAll();
  } else if (event > 0) {
    FATAL_ERROR("Invalid event");
  }
  // A time-out only looks at the network registration again.
}

// A snapshot taken under the mutex; it may be stale by the time the caller uses it.
S32 T_ALARM_nDisplayedSlot(void) {
  L_MUTEX_LockWait(RES_ALARMLIST);
  const S32 n = s_CurrentAlarmMessageBeingDisplayed;
  L_MUTEX_Unlock(RES_ALARMLIST);
  return n;
}

U32 T_ALARM_u32ActiveCount(void) {
  L_MUTEX_LockWait(RES_ALARMLIST);
  const U32 n = s_u32ActiveAlarmsInList;
  L_MUTEX_Unlock(RES_ALARMLIST);
  return n;
}

// Read through the atomic without taking the mutex.
U32 T_ALARM_u32PeerCount(void) { return s_u32PeerCount.load(); }

BOOLEAN U_ALARM_bAddPeer(const GMSG_ADDRESS* pAddress) { return bSendPeerMessage(pAddress, TRUE); }
BOOLEAN U_ALARM_bRemovePeer(const GMSG_ADDRESS* pAddress) { return bSendPeerMessage(pAddress, FALSE); }

// The task keeps the copy, so every pointer in the template must outlive the alarm. The command
// follows bExtended, and the task then sets bExtended again from the command.
BOOLEAN U_ALARM_bSet(const ALARM_SET_MESSAGE* pTemplate) {
  U32 mbox = 0;
  // Without TALR the alarm task has no mailbox yet, so nothing is sent.
  if (pTemplate == nullptr || !H_DATABASE_bFetchU32(FCID("TALR"), &mbox)) return FALSE;
  auto* msg = (ALARM_SET_MESSAGE*)H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE));
  if (msg == nullptr) return FALSE;
  *msg = *pTemplate;
  msg->header.Cmd = pTemplate->bExtended ? CMD_ID_SET_EXT_ALARM : CMD_ID_SET_ALARM;
  // On a failed send the copy is freed here; after a successful one the alarm task owns it.
  if (L_MBOX_Send((MBOX)mbox, msg, ALARM_MSG_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(msg);
    return FALSE;
  }
  return TRUE;
}

// There is no range check here. The task ignores kinds outside 0 to 73 locally but still tells its
// peers.
BOOLEAN U_ALARM_bClear(ALARM_PRIORITY ePriority) {
  U32 mbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &mbox)) return FALSE;
  auto* msg = (ALARM_CLEAR_MESSAGE*)H_MEMORY_pvMalloc(sizeof(ALARM_CLEAR_MESSAGE));
  if (msg == nullptr) return FALSE;
  memset(msg, 0, sizeof *msg);
  msg->header.Cmd = CMD_ID_CLEAR_ALARM;
  msg->Priority = ePriority;
  if (L_MBOX_Send((MBOX)mbox, msg, ALARM_MSG_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(msg);
    return FALSE;
  }
  return TRUE;
}
