// Defaults of the kernel services' upward calls: placeholder tasks.
#include "source/lsvc/lsvc_upcalls.h"

#include <time.h>

namespace {

// Semaphore bound to a mailbox: the start bindings, and the two that their
// tasks bind themselves.
SEMA eMailboxSema(MBOX m) {
  // These two are answered before the table lookup, so the result for them does not depend on
  // s_mailboxStartSema holding their semaphores.
  if (m == M_ACC_REPLY) return SEMA_ACC_REPLY;
  if (m == M_KEELAR) return SEMA_MBOX_KEELAR;
  // An id outside 1 to nmboxes (71) gives 0, which L_TASK_vServePlaceholder takes to mean the
  // mailbox has no semaphore and must be polled.
  return (m >= 1 && m <= nmboxes) ? s_mailboxStartSema[m] : 0;
}

// A placeholder has no handler of its own, so a shutdown command is only traced; it then goes to
// H_MEMORY_vDumpMail like every other message.
void vDispose(void* message) {
  if (((GENERIC_MESSAGE*)message)->Cmd == CMD_ID_SHUTDOWN) log_me("shutdown received");
  H_MEMORY_vDumpMail(message);
}

// L_MBOX_Receive does not wait and returns null once the mailbox is empty, which ends the loop;
// one wake-up therefore drains every message queued so far, not just one.
void vEmpty(MBOX m) {
  while (void* message = L_MBOX_Receive(m)) vDispose(message);
}

}  // namespace

// The caller must keep the semaphores found plus the extra events at most 7, because list also
// holds the terminating 0; the shown callers pass at most two mailboxes and one event.
void L_TASK_vServePlaceholder(std::initializer_list<MBOX> mailboxes, std::initializer_list<SEMA> events) {
  SEMA list[8];
  int n = 0;
  // polled is set when any mailbox has no semaphore; the wait below then times out after 1000
  // ticks, so that mailbox is still emptied about once a second.
  bool polled = false;
  for (MBOX m : mailboxes) {
    const SEMA s = eMailboxSema(m);
    if (s != 0) {
      list[n++] = s;
    } else {
      polled = true;
    }
  }
  for (SEMA s : events) list[n++] = s;
  // The 0 ends the list that L_SEMA_WaitMultiple and L_SEMA_WaitMultipleTicks read.
  list[n] = 0;

  // One mailbox without a semaphore and no events would leave an empty list; such a task instead
  // blocks in L_MBOX_ReceiveWait and never reaches the polling loop. For example, {M_X} with
  // eMailboxSema(M_X) == 0 gives n = 0 and size 1.
  if (n == 0 && mailboxes.size() == 1) {
    const MBOX m = *mailboxes.begin();
    for (;;) {
      if (void* message = L_MBOX_ReceiveWait(m)) vDispose(message);
    }
  }
  for (;;) {
    // The result is not used to choose a mailbox: a timeout, a signal or a failure all lead to
    // draining every mailbox. For example, with {M_GATEWAY_NAV, M_GWNAVDATA}, where only the first
    // has a semaphore, the task wakes on that semaphore or after 1000 ticks and then empties both.
    const S32 result = polled ? L_SEMA_WaitMultipleTicks(list, 1000) : L_SEMA_WaitMultiple(list);
    // These two results return without blocking; the 1000-tick sleep keeps the loop from spinning
    // and flooding the trace.
    if (result == -lsSEMA_WAIT_CONFLICT || result == -lsSEMA_INVALID) {
      log_me("task %d (%s) cannot wait: %d", L_TASK_GetMyID(), get_task_name(L_TASK_GetMyID()), result);
      L_CLOCK_Sleep(1000);
    }
    // Each mailbox is emptied on every wake-up, so an extra event such as SEMA_KEYBOARD_LONG_GOTO
    // also drains the mailboxes.
    for (MBOX m : mailboxes) vEmpty(m);
  }
}

void L_TASK_vIdlePlaceholder(void) {
  for (;;) {
    // nanosleep may return early on a signal; the loop simply starts another hour-long sleep, so
    // the function never returns.
    struct timespec ts = {3600, 0};
    nanosleep(&ts, nullptr);
  }
}

void L_TASK_vEndPlaceholder(void) {
  // 0 names the calling task, as with L_TASK_GetID.
  L_TASK_Terminate(0);
  L_TASK_vIdlePlaceholder();  // not reached: ending the own task does not return
}

L_UPCALL_DEFINE(void, Main, (void), ()) { log_me("Main: no start sequence in this program"); }

L_UPCALL_DEFINE(BOOLEAN, LS_bSwitchOff, (void), ()) { return FALSE; }

// ------------------------------------------------------------ task entries
L_UPCALL_DEFINE(void, T_3D_HISTORY_RENDER_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_3D_RENDER});
}

L_UPCALL_DEFINE(void, T_3D_HISTORY_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_3D_HISTORY});
}

L_UPCALL_DEFINE(void, T_3D_PROCESS_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_3D_PROCESS});
}

L_UPCALL_DEFINE(void, T_ACC_COMM_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_ACC_COMM});
}

L_UPCALL_DEFINE(void, T_ACC_vMain, (void), ()) {
  // The binding is made before serving, so that eMailboxSema returns SEMA_ACC_REPLY for
  // M_ACC_REPLY and the loop waits on the semaphore that this mailbox now signals.
  L_MBOX_DefineSema(M_ACC_REPLY, SEMA_ACC_REPLY);
  L_TASK_vServePlaceholder({M_ACCESSORY, M_ACC_REPLY});
}

L_UPCALL_DEFINE(void, T_ADC_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_ADC});
}

L_UPCALL_DEFINE(void, T_ALARM_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_ALARM});
}

L_UPCALL_DEFINE(void, T_BAROMETER_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_BAROMETER});
}

L_UPCALL_DEFINE(void, T_BATHYMETRY_vMain, (void), ()) {
  // Tasks with L_TASK_vEndPlaceholder have no mailbox to keep empty, so they end at once.
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_BATTERY_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_BATTERY});
}

L_UPCALL_DEFINE(void, T_BTREMOTE_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_BT_REMOTE});
}

L_UPCALL_DEFINE(void, T_BUTTON_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_BUTTON});
}

L_UPCALL_DEFINE(void, T_CHART_3D_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_CHART3D});
}

L_UPCALL_DEFINE(void, T_CHART_INFO_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_CHART_INFO});
}

L_UPCALL_DEFINE(void, T_CHART_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_CHART});
}

L_UPCALL_DEFINE(void, T_DEVELOPMENT_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_DISPLAY_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_DISPLAY});
}

L_UPCALL_DEFINE(void, T_DOWNRIGGER_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_DOWNRIGGER});
}

L_UPCALL_DEFINE(void, T_DUMMY_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_ETHBCAST_vMain, (void), ()) {
  // This task has no mailbox to drain but stays alive, sleeping.
  L_TASK_vIdlePlaceholder();
}

L_UPCALL_DEFINE(void, T_ETHERNET_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_ETHERNET});
}

// Only the updater itself makes anything arrive in its mailbox (its keys,
// its card notices): without it there is nothing to serve.
L_UPCALL_DEFINE(void, T_ETH_UPDATER_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vMain, (void), ()) {
  // M_GWNAVDATA is among the mailboxes polled about once a second when eMailboxSema gives it no
  // semaphore.
  L_TASK_vServePlaceholder({M_GATEWAY_NAV, M_GWNAVDATA});
}

L_UPCALL_DEFINE(void, T_GATEWAY_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_GATEWAY});
}

L_UPCALL_DEFINE(void, T_GMSG_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_GMSG});
}

L_UPCALL_DEFINE(void, T_GMSG_vSocketMain, (void), ()) {
  // This task handles no messages; it only waits for SEMA_GMSG_SELECT.
  const SEMA list[] = {SEMA_GMSG_SELECT, 0};
  for (;;) {
    L_SEMA_WaitMultiple(list);
    // Putting the semaphore back to pending right after each wait makes the next wait block until
    // a fresh signal, instead of returning at once again.
    L_SEMA_SetPending(SEMA_GMSG_SELECT);
  }
}

L_UPCALL_DEFINE(void, T_GMSG_vTestMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_HTML_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_HTML});
}

L_UPCALL_DEFINE(void, T_INFO_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_INFO});
}

L_UPCALL_DEFINE(void, T_INLINETEST_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_INLINETEST});
}

L_UPCALL_DEFINE(void, T_KEELAR_vMain, (void), ()) {
  // As in T_ACC_vMain, the mailbox is bound to its semaphore before the serving loop looks up the
  // semaphore to wait on.
  L_MBOX_DefineSema(M_KEELAR, SEMA_MBOX_KEELAR);
  L_TASK_vServePlaceholder({M_KEELAR});
}

L_UPCALL_DEFINE(void, T_KEYBOARD_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_KEYB});
}

L_UPCALL_DEFINE(void, T_MENU_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_MENU});
}

L_UPCALL_DEFINE(void, T_MMC_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_MMC});
}

L_UPCALL_DEFINE(void, T_NAV_vMain, (void), ()) {
  // SEMA_KEYBOARD_LONG_GOTO only wakes the task; nothing is done for it beyond emptying M_NAV.
  L_TASK_vServePlaceholder({M_NAV}, {SEMA_KEYBOARD_LONG_GOTO});
}

L_UPCALL_DEFINE(void, T_NET_PING_RECEIVE_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_NETPING});
}

L_UPCALL_DEFINE(void, T_NMEA_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_NMEA});
}

L_UPCALL_DEFINE(void, T_NVRAM_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_NVRAM});
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_HISTORY});
}

L_UPCALL_DEFINE(void, T_N_PING_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_PING});
}

L_UPCALL_DEFINE(void, T_N_PROCESS_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_PROCESS});
}

L_UPCALL_DEFINE(void, T_PCC_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_PCCOM});
}

L_UPCALL_DEFINE(void, T_RADAR_CLIENT_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_RADAR_CLIENT});
}

L_UPCALL_DEFINE(void, T_RADAR_DATA_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_RADAR_DATA});
}

L_UPCALL_DEFINE(void, T_RADAR_SERVER_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_RADAR_SERVER, M_RADAR_SERVER_TCP});
}

L_UPCALL_DEFINE(void, T_RADAR_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_RADAR});
}

L_UPCALL_DEFINE(void, T_READ_RECORD_PINGDATA_vMain, (void), ()) {
  L_TASK_vIdlePlaceholder();
}

L_UPCALL_DEFINE(void, T_RSXBCAST_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_RSXCONTROL_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_RSX_UPDATER_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_SATWX_DATA_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_SATWX_DATA});
}

L_UPCALL_DEFINE(void, T_SATWX_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_SATWX});
}

L_UPCALL_DEFINE(void, T_SLPD_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_SLPTEST_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_SLPTEST});
}

L_UPCALL_DEFINE(void, T_SLP_CLIENT_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_SLPCLIENT});
}

L_UPCALL_DEFINE(void, T_SOCKET_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_SOUND_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_SOUND});
}

L_UPCALL_DEFINE(void, T_SPEED_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_SPEED});
}

L_UPCALL_DEFINE(void, T_STARTUP_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_STARTUP});
}

L_UPCALL_DEFINE(void, T_SUDP_IN_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_SUDPIN});
}

L_UPCALL_DEFINE(void, T_SUDP_OUT_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_SUDPOUT});
}

L_UPCALL_DEFINE(void, T_TEMP_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_WTEMP});
}

L_UPCALL_DEFINE(void, T_TONE_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

L_UPCALL_DEFINE(void, T_TREVANIC_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_TREVANIC});
}

L_UPCALL_DEFINE(void, T_UART_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_COM1A});
}

L_UPCALL_DEFINE(void, T_VIEWKEY_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_VIEWKEY});
}

L_UPCALL_DEFINE(void, T_VIEW_vMain, (void), ()) {
  L_TASK_vServePlaceholder({M_VIEW});
}

L_UPCALL_DEFINE(void, T_XDUCERID_vMain, (void), ()) {
  L_TASK_vEndPlaceholder();
}

// The default does nothing and returns at once.
L_UPCALL_DEFINE(void, rtxcbug, (void), ()) {}
