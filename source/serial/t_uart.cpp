// The serial-port task in its least form (see t_uart.h).
#include "source/serial/t_uart.h"

#include <string.h>

#include "common/cmd_id.h"
#include "common/db_types.h"
#include "lsvc/l_repeat.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"

namespace {

constexpr U32 UART_SETUP_BAUD = 4800;
constexpr U32 UART_IDLE_MS = 50;       // the longest pause between two looks at the ports
constexpr U32 UART_INIT_PERIOD_MS = 800;  // all input is discarded this long after start

const QUEUE s_aqReceive[UART_PORTS] = {Q_RECEIVE_UART0, Q_RECEIVE_UART1, Q_RECEIVE_UART2, Q_RECEIVE_UART3};
const QUEUE s_aqTransmit[UART_PORTS] = {Q_TRANSMIT_UART0, Q_TRANSMIT_UART1, Q_TRANSMIT_UART2, Q_TRANSMIT_UART3};
const SEMA s_aSemaRx[UART_PORTS] = {SEMA_QUEUE_RX0, SEMA_QUEUE_RX1, SEMA_QUEUE_RX2, SEMA_QUEUE_RX3};
const SEMA s_aSemaTx[UART_PORTS] = {SEMA_QUEUE_TX0, SEMA_QUEUE_TX1, SEMA_QUEUE_TX2, SEMA_QUEUE_TX3};

// A conditional capture: the first task whose trigger byte arrives at the
// start of a line owns the port. The newest request is tried first.
struct CONDITIONAL_CHANNEL_LOCK {
  U8 cTriggerCharacter;
  SEMA semaNotify;
  TASK taskOwner;
  CONDITIONAL_CHANNEL_LOCK* pNext;
};

struct CHANNEL_CONTROL {
  bool bOwned = false;  // a task owns the port: every byte goes to its queue
  TASK taskOwner = 0;
  CONDITIONAL_CHANNEL_LOCK* pConditionalList = nullptr;
  // Bytes are discarded up to and including the first line end, so that
  // a line begun before the port was watched is never taken for one's start.
  bool bFindInitialCR = true;
  bool bLastCharCR = false;  // the previous byte ended a line
  L_REPEAT full{};           // the receive queue refused bytes
};

CHANNEL_CONTROL s_sControl[UART_PORTS];
bool s_bInitPeriod = true;

bool bLineEnd(U8 byte) { return byte == '\r' || byte == '\n'; }

void vRegister(const MSG_CAPTURE_CHANNEL* msg) {
  if (msg->u8Port >= UART_PORTS) {
    log_me("UART: registration for port %u refused", (unsigned)msg->u8Port);
    return;
  }
  CHANNEL_CONTROL& p = s_sControl[msg->u8Port];
  if (msg->s32Sema == UART_TAKE_OVER) {
    p.bOwned = true;
    p.taskOwner = msg->owner;
    p.bFindInitialCR = false;
    (void)L_QUEUE_Purge(s_aqReceive[msg->u8Port]);
    log_me("UART: port %u taken over by task %d", (unsigned)msg->u8Port, (int)msg->owner);
  } else if (msg->s32Sema > 0) {
    if (p.bOwned && p.pConditionalList == nullptr) {
      log_me("UART: port %u is owned outright, capture on byte 0x%02x refused", (unsigned)msg->u8Port,
             (unsigned)msg->u8Match);
      return;
    }
    auto* lock = static_cast<CONDITIONAL_CHANNEL_LOCK*>(H_MEMORY_pvMalloc(sizeof(CONDITIONAL_CHANNEL_LOCK)));
    if (lock == nullptr) return;
    lock->cTriggerCharacter = msg->u8Match;
    lock->semaNotify = (SEMA)msg->s32Sema;
    lock->taskOwner = msg->owner;
    lock->pNext = p.pConditionalList;
    p.pConditionalList = lock;
    log_me("UART: port %u signals semaphore %d on byte 0x%02x at a line start", (unsigned)msg->u8Port,
           (int)msg->s32Sema, (unsigned)msg->u8Match);
  } else {
    log_me("UART: registration for port %u without semaphore ignored", (unsigned)msg->u8Port);
  }
}

void vPut(U8 port, U8 byte) {
  const U16 element = byte;
  if (L_QUEUE_Put(s_aqReceive[port], &element) != lsSUCCESS) {
    (void)L_REPEAT_bNote(&s_sControl[port].full, "UART: receive queue of port %u full, bytes dropped", (unsigned)port);
  }
}

// A byte of a port nobody owns: a trigger at a line start hands the port to
// the trigger's task, the trigger being the first byte it reads.
void vOffer(U8 port, U8 byte) {
  CHANNEL_CONTROL& p = s_sControl[port];
  if (!p.bLastCharCR) return;
  for (CONDITIONAL_CHANNEL_LOCK* lock = p.pConditionalList; lock != nullptr; lock = lock->pNext) {
    if (lock->cTriggerCharacter != byte) continue;
    (void)L_SEMA_Signal(lock->semaNotify);
    vPut(port, byte);
    p.bOwned = true;
    p.taskOwner = lock->taskOwner;
    log_me("UART: port %u captured by task %d on byte 0x%02x", (unsigned)port, (int)lock->taskOwner,
           (unsigned)byte);
    return;
  }
}

void vReceive(U8 port) {
  CHANNEL_CONTROL& p = s_sControl[port];
  if (s_bInitPeriod) {
    while (DD_UART_bRxCharAvail(port)) (void)DD_UART_u8Getch(port);
    return;
  }
  while (p.bFindInitialCR && DD_UART_bRxCharAvail(port)) {
    if (bLineEnd(DD_UART_u8Getch(port))) {
      p.bFindInitialCR = false;
      p.bLastCharCR = true;
    }
  }
  while (DD_UART_bRxCharAvail(port)) {
    const U8 byte = DD_UART_u8Getch(port);
    if (p.bOwned) {
      vPut(port, byte);
    } else {
      vOffer(port, byte);
    }
    p.bLastCharCR = bLineEnd(byte);
  }
}

void vTransmit(U8 port) {
  U8 byte = 0;
  while (L_QUEUE_Get(s_aqTransmit[port], &byte) == lsSUCCESS) DD_UART_vSendByte(port, byte);
}

}  // namespace

BOOLEAN T_UART_bRegisterForChannel(U8 u8Port, U8 u8Match, S32 s32Sema) {
  if (u8Port >= UART_PORTS) return FALSE;
  U32 mbox = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TURT"), &mbox, &valid) || !valid) {
    log_me("U_UART_bRegisterForChannel: no serial-port task");
    return FALSE;
  }
  auto* msg = static_cast<MSG_CAPTURE_CHANNEL*>(H_MEMORY_pvMalloc(sizeof(MSG_CAPTURE_CHANNEL)));
  if (msg == nullptr) return FALSE;
  memset(msg, 0, sizeof *msg);
  msg->header.Cmd = CMD_ID_CAPTURE_CHANNEL;
  msg->u8Port = u8Port;
  msg->u8Match = u8Match;
  msg->s32Sema = s32Sema;
  msg->owner = L_TASK_GetMyID();
  if (L_MBOX_Send((MBOX)mbox, msg, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(msg);
    return FALSE;
  }
  return TRUE;
}

void T_UART_vTask(void) {
  (void)L_MBOX_DefineSema(M_COM1A, SEMA_MBOX_COM1A);
  for (U8 port = 0; port < UART_PORTS; ++port) {
    (void)L_QUEUE_DefineSema(s_aqReceive[port], s_aSemaRx[port], QNE);
    (void)L_QUEUE_DefineSema(s_aqTransmit[port], s_aSemaTx[port], QNE);
    (void)H_UART_u32Setup(port, UART_SETUP_BAUD, FALSE);
    H_UART_vSetMode(port, UART_FULL_DUPLEX);
    (void)L_QUEUE_Purge(s_aqReceive[port]);
    (void)L_QUEUE_Purge(s_aqTransmit[port]);
    s_sControl[port].bFindInitialCR = true;
  }
  if (H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the UART Task Maibox");
  }
  TIMER_INFO* initTimer = L_TIMER_Allocate();
  if (initTimer == nullptr) FATAL_ERROR("No TImers");
  (void)L_TIMER_Start(initTimer, UART_INIT_PERIOD_MS, 0, SEMA_TIMER_UART_INIT);
  static const SEMA s_waitList[] = {SEMA_MBOX_COM1A,        SEMA_RECEIVE_RDY_UART0, SEMA_RECEIVE_RDY_UART1,
                                    SEMA_RECEIVE_RDY_UART2, SEMA_RECEIVE_RDY_UART3, SEMA_QUEUE_TX0,
                                    SEMA_QUEUE_TX1,         SEMA_QUEUE_TX2,         SEMA_QUEUE_TX3,
                                    SEMA_TIMER_UART_INIT,   0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultipleTicks(s_waitList, UART_IDLE_MS);
    if (fired == SEMA_TIMER_UART_INIT && initTimer != nullptr) {
      s_bInitPeriod = false;
      (void)L_TIMER_Stop(initTimer);
      (void)L_TIMER_Release(initTimer);
      initTimer = nullptr;
    }
    while (void* pMsg = L_MBOX_Receive(M_COM1A)) {
      auto* generic = static_cast<GENERIC_MESSAGE*>(pMsg);
      if (generic->Cmd == CMD_ID_CAPTURE_CHANNEL) vRegister(static_cast<MSG_CAPTURE_CHANNEL*>(pMsg));
      H_MEMORY_vDumpMail(pMsg);
    }
    for (U8 port = 0; port < UART_PORTS; ++port) {
      vReceive(port);
      vTransmit(port);
      (void)L_REPEAT_bFlush(&s_sControl[port].full, "UART: receive queue of port %u full, bytes dropped",
                            (unsigned)port);
    }
  }
}
