// The serial-port service task and its client interface (see t_uart.h).
#include "source/serial/t_uart.h"

#include <string.h>

#include <atomic>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/lsvc/l_repeat.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"

namespace {

constexpr U32 UART_INIT_PERIOD_MS = 800;  // all input is discarded this long after start
constexpr PRIORITY UART_MESSAGE_PRIORITY = 3;

const QUEUE s_aqReceive[UART_CHANNELS] = {Q_RECEIVE_UART0, Q_RECEIVE_UART1, Q_RECEIVE_UART2, Q_RECEIVE_UART3};
const QUEUE s_aqTransmit[UART_CHANNELS] = {Q_TRANSMIT_UART0, Q_TRANSMIT_UART1, Q_TRANSMIT_UART2,
                                           Q_TRANSMIT_UART3};
const SEMA s_aSemaRx[UART_CHANNELS] = {SEMA_QUEUE_RX0, SEMA_QUEUE_RX1, SEMA_QUEUE_RX2, SEMA_QUEUE_RX3};
const SEMA s_aSemaTx[UART_CHANNELS] = {SEMA_QUEUE_TX0, SEMA_QUEUE_TX1, SEMA_QUEUE_TX2, SEMA_QUEUE_TX3};

// A conditional capture: the first lock whose trigger arrives at the start
// of a line makes its task the owner. The newest lock is tried first; locks
// stay until shutdown.
struct CONDITIONAL_CHANNEL_LOCK {
  U8 cTriggerCharacter;
  SEMA semaNotify;
  TASK taskOwner;
  CONDITIONAL_CHANNEL_LOCK* pNext;
};

struct CHANNEL_CONTROL {
  std::atomic<bool> bOwned{false};  // a task owns the channel: every character goes to its queue
  TASK taskOwner = 0;
  CONDITIONAL_CHANNEL_LOCK* pConditionalList = nullptr;
  U32 u32CurrentBaudrate = 0;
  U32 u32CharacterTime = 0;  // microseconds a character takes at the current rate
  // Characters are discarded up to and including the next line end, so that
  // a line begun before the channel was watched is never taken for one's start.
  bool bFindInitialCR = true;
  bool bLastCharCR = false;  // the previous character ended a line
  bool bHalfDuplex = false;
  U32 u32InitialBaudRate = 0;
  L_REPEAT full{};  // the receive queue refused characters
};

CHANNEL_CONTROL s_sControl[UART_CHANNELS];
bool s_bInitPeriod = true;
bool s_bShutdown = false;

bool bLineEnd(U8 byte) { return byte == '\r' || byte == '\n'; }

void vSetRate(U8 channel, U32 baud) {
  CHANNEL_CONTROL& p = s_sControl[channel];
  p.u32CurrentBaudrate = baud;
  p.u32CharacterTime = H_UART_u32SetBaudRate(channel, baud);
}

void vPurge(U8 channel) {
  (void)L_QUEUE_Purge(s_aqReceive[channel]);
  (void)L_QUEUE_Purge(s_aqTransmit[channel]);
}

void vSetUp(U8 channel) {
  CHANNEL_CONTROL& p = s_sControl[channel];
  p.u32CurrentBaudrate = p.u32InitialBaudRate;
  p.u32CharacterTime = H_UART_u32Setup(channel, p.u32InitialBaudRate, p.bHalfDuplex ? TRUE : FALSE);
  if (!p.bHalfDuplex) H_UART_vSetMode(channel, UART_FULL_DUPLEX);
  vPurge(channel);
  p.bLastCharCR = false;
  p.bFindInitialCR = true;
}

void vPut(U8 channel, U8 byte) {
  const U16 element = byte;
  if (L_QUEUE_Put(s_aqReceive[channel], &element) != lsSUCCESS) {
    (void)L_REPEAT_bNote(&s_sControl[channel].full, "UART: receive queue of port %u full, bytes dropped",
                         (unsigned)channel);
  }
}

// A character of a channel nobody owns: a trigger at a line start hands the
// channel to the trigger's task, the trigger being the first character it reads.
void vOffer(U8 channel, U8 byte) {
  CHANNEL_CONTROL& p = s_sControl[channel];
  if (!p.bLastCharCR) return;
  for (CONDITIONAL_CHANNEL_LOCK* lock = p.pConditionalList; lock != nullptr; lock = lock->pNext) {
    if (lock->cTriggerCharacter != byte) continue;
    (void)L_SEMA_Signal(lock->semaNotify);
    vPut(channel, byte);
    p.taskOwner = lock->taskOwner;
    p.bOwned = true;
    log_me("UART: port %u captured by task %d on byte 0x%02x", (unsigned)channel, (int)lock->taskOwner,
           (unsigned)byte);
    return;
  }
}

// Reads only while the device says a character is there: its "nothing"
// value 255 is a valid character of a binary frame.
void vReceive(U8 channel) {
  CHANNEL_CONTROL& p = s_sControl[channel];
  if (s_bInitPeriod) {
    while (DD_UART_bRxCharAvail(channel)) (void)H_UART_u16FetchRx(channel);
    return;
  }
  while (p.bFindInitialCR && DD_UART_bRxCharAvail(channel)) {
    if (bLineEnd((U8)H_UART_u16FetchRx(channel))) {
      p.bFindInitialCR = false;
      p.bLastCharCR = true;
    }
  }
  while (DD_UART_bRxCharAvail(channel)) {
    const U8 byte = (U8)H_UART_u16FetchRx(channel);
    if (p.bOwned) {
      vPut(channel, byte);
    } else {
      vOffer(channel, byte);
    }
    p.bLastCharCR = bLineEnd(byte);
  }
}

void vTransmit(U8 channel) {
  if (s_bShutdown) {
    vPurge(channel);
    return;
  }
  if (L_QUEUE_Inquire(s_aqTransmit[channel]) == 0) return;
  if (s_sControl[channel].bHalfDuplex) H_UART_vSetMode(channel, UART_HALF_DUPLEX_TRANSMIT);
  U8 byte = 0;
  while (DD_UART_bTxBufferEmpty(channel) && L_QUEUE_Get(s_aqTransmit[channel], &byte) == lsSUCCESS) {
    H_UART_vPutChar(channel, byte);
  }
}

// A receive status from the device: the channel is set up again at its
// current rate and waits for the next line end; owner and locks remain.
void vReceiveError(U8 channel) {
  if (DD_UART_u8GetRxStatus(channel) == 0) return;
  CHANNEL_CONTROL& p = s_sControl[channel];
  p.u32CharacterTime = H_UART_u32Setup(channel, p.u32CurrentBaudrate, p.bHalfDuplex ? TRUE : FALSE);
  if (!p.bHalfDuplex) H_UART_vSetMode(channel, UART_FULL_DUPLEX);
  vPurge(channel);
  p.bLastCharCR = false;
  p.bFindInitialCR = true;
  log_me("UART: receive error on port %u, port set up again", (unsigned)channel);
}

bool bOwnedByOther(const CHANNEL_CONTROL& p, TASK sender) { return p.bOwned && p.taskOwner != sender; }

void vChangeBaudRate(MSG_CHANGE_BAUD_RATE* msg) {
  const TASK sender = msg->header.msghdr.task;
  if (msg->uart >= UART_CHANNELS || bOwnedByOther(s_sControl[msg->uart], sender)) {
    msg->flag = FALSE;
    log_me("UART: baud change of port %u to %u refused for task %d", (unsigned)msg->uart,
           (unsigned)msg->baud_rate, (int)sender);
    return;
  }
  msg->flag = TRUE;
  if (msg->baud_rate == s_sControl[msg->uart].u32CurrentBaudrate) return;
  vSetRate(msg->uart, msg->baud_rate);
  log_me("UART: port %u at %u baud", (unsigned)msg->uart, (unsigned)msg->baud_rate);
}

void vDisconnect(const MSG_DISCONNECT* msg) {
  const TASK sender = msg->header.msghdr.task;
  if (msg->channel >= UART_CHANNELS) return;
  CHANNEL_CONTROL& p = s_sControl[msg->channel];
  if (!p.bOwned || p.taskOwner != sender) {
    log_me("UART: release of port %u by task %d ignored, not the owner", (unsigned)msg->channel, (int)sender);
    return;
  }
  p.bOwned = false;
  p.taskOwner = 0;
  vSetRate(msg->channel, msg->flag ? UART_FORCED_BAUD : p.u32InitialBaudRate);
  p.bFindInitialCR = true;
  p.bLastCharCR = false;
  log_me("UART: port %u released by task %d, %u baud", (unsigned)msg->channel, (int)sender,
         (unsigned)p.u32CurrentBaudrate);
}

void vCapture(MSG_CAPTURE_CHANNEL* msg) {
  const TASK sender = msg->header.msghdr.task;
  msg->flag = FALSE;
  if (msg->uart >= UART_CHANNELS) {
    log_me("UART: registration for port %u refused", (unsigned)msg->uart);
    return;
  }
  CHANNEL_CONTROL& p = s_sControl[msg->uart];
  if (msg->semaphore == UART_ALLOCATE) {
    const bool granted = !p.bOwned || (p.taskOwner == sender && p.pConditionalList == nullptr);
    if (!granted) {
      log_me("UART: allocation of port %u by task %d refused", (unsigned)msg->uart, (int)sender);
      return;
    }
    p.taskOwner = sender;
    p.bOwned = true;
    p.bFindInitialCR = false;
    msg->flag = TRUE;
    log_me("UART: port %u allocated to task %d", (unsigned)msg->uart, (int)sender);
  } else if (msg->semaphore == UART_TAKE_OVER) {
    p.taskOwner = sender;
    p.bOwned = true;
    p.bFindInitialCR = false;
    msg->flag = TRUE;
    log_me("UART: port %u taken over by task %d", (unsigned)msg->uart, (int)sender);
  } else {
    if (p.bOwned && p.pConditionalList == nullptr) {
      log_me("UART: port %u is owned outright, capture on byte 0x%02x refused", (unsigned)msg->uart,
             (unsigned)msg->byteMatchCharacter);
      return;
    }
    auto* lock = static_cast<CONDITIONAL_CHANNEL_LOCK*>(H_MEMORY_pvMalloc(sizeof(CONDITIONAL_CHANNEL_LOCK)));
    if (lock == nullptr) return;
    lock->cTriggerCharacter = msg->byteMatchCharacter;
    lock->semaNotify = msg->semaphore;
    lock->taskOwner = sender;
    lock->pNext = p.pConditionalList;
    p.pConditionalList = lock;
    msg->flag = TRUE;
    log_me("UART: port %u signals semaphore %d on byte 0x%02x at a line start", (unsigned)msg->uart,
           (int)msg->semaphore, (unsigned)msg->byteMatchCharacter);
  }
}

void vShutdown(void) {
  for (U8 channel = 0; channel < UART_CHANNELS; ++channel) {
    CHANNEL_CONTROL& p = s_sControl[channel];
    H_UART_vShutdown(channel);
    p.bOwned = false;
    p.taskOwner = 0;
    while (CONDITIONAL_CHANNEL_LOCK* lock = p.pConditionalList) {
      p.pConditionalList = lock->pNext;
      H_MEMORY_vFree(lock);
    }
    vPurge(channel);
  }
  s_bShutdown = true;
  log_me("UART: ports closed");
}

void vMail(void) {
  while (void* pMsg = L_MBOX_Receive(M_COM1A)) {
    switch (static_cast<GENERIC_MESSAGE*>(pMsg)->Cmd) {
      case CMD_ID_CHANGE_BAUD_RATE:
        vChangeBaudRate(static_cast<MSG_CHANGE_BAUD_RATE*>(pMsg));
        break;
      case CMD_ID_DISCONNECT:
        vDisconnect(static_cast<MSG_DISCONNECT*>(pMsg));
        break;
      case CMD_ID_CAPTURE_CHANNEL:
        vCapture(static_cast<MSG_CAPTURE_CHANNEL*>(pMsg));
        break;
      case CMD_ID_SHUTDOWN:
        vShutdown();
        break;
      default:
        break;
    }
    H_MEMORY_vDumpMail(pMsg);
  }
}

// Allocates a message of the given size with its command, for the mailbox
// held in TURT; nullptr (nothing allocated) when TURT is missing or stale.
void* pvNewMessage(size_t size, CMD_ID cmd, MBOX* mbox) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TURT"), &value, &valid, nullptr) || !valid) {
    log_me("UART: no serial-port task, request not sent");
    return nullptr;
  }
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(size));
  if (msg == nullptr) return nullptr;
  memset(msg, 0, size);
  msg->Cmd = cmd;
  *mbox = (MBOX)value;
  return msg;
}

BOOLEAN bPost(MBOX mbox, void* msg) {
  if (L_MBOX_Send(mbox, msg, UART_MESSAGE_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(msg);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOLEAN U_UART_bAllocateChannel(U8 u8Port) { return T_UART_bPostRegistration(u8Port, 0, UART_ALLOCATE); }

BOOLEAN T_UART_bPostRegistration(U8 u8Port, U8 byteMatchChar, S32 semaphore) {
  if (u8Port >= UART_CHANNELS) return FALSE;
  MBOX mbox = 0;
  auto* msg = static_cast<MSG_CAPTURE_CHANNEL*>(pvNewMessage(sizeof(MSG_CAPTURE_CHANNEL), CMD_ID_CAPTURE_CHANNEL, &mbox));
  if (msg == nullptr) return FALSE;
  msg->uart = u8Port;
  msg->byteMatchCharacter = byteMatchChar;
  msg->semaphore = (SEMA)semaphore;
  return bPost(mbox, msg);
}

BOOLEAN U_UART_bReleaseChannel(U8 u8Port, BOOLEAN bForce4800) {
  if (u8Port >= UART_CHANNELS) return FALSE;
  MBOX mbox = 0;
  auto* msg = static_cast<MSG_DISCONNECT*>(pvNewMessage(sizeof(MSG_DISCONNECT), CMD_ID_DISCONNECT, &mbox));
  if (msg == nullptr) return FALSE;
  msg->channel = u8Port;
  msg->flag = bForce4800 ? TRUE : FALSE;
  return bPost(mbox, msg);
}

BOOLEAN U_UART_bChangeBaudRate(U8 u8Port, U32 u32BaudRate) {
  if (u8Port >= UART_CHANNELS) return FALSE;
  MBOX mbox = 0;
  auto* msg =
      static_cast<MSG_CHANGE_BAUD_RATE*>(pvNewMessage(sizeof(MSG_CHANGE_BAUD_RATE), CMD_ID_CHANGE_BAUD_RATE, &mbox));
  if (msg == nullptr) return FALSE;
  msg->uart = u8Port;
  msg->baud_rate = u32BaudRate;
  return bPost(mbox, msg);
}

// On this platform a blocking put keeps the order of the bytes and waits
// for the serial task to make room, as raising the caller's priority does on
// the board; the serial task itself empties the queue as it goes.
BOOLEAN U_UART_bTransmitData(U8 u8Port, const void* pcData, int nSize) {
  const S32 queue = T_UART_nGetQueue(u8Port, TRUE);
  if (queue < 0) return FALSE;
  const auto* bytes = static_cast<const U8*>(pcData);
  const bool bSerialTask = L_TASK_GetMyID() == TASK_UARTTASK;
  for (int i = 0; i < nSize; ++i) {
    if (bSerialTask) {
      while (L_QUEUE_Put((QUEUE)queue, &bytes[i]) == lsQUEUE_FULL) vTransmit(u8Port);
    } else {
      (void)L_QUEUE_PutWait((QUEUE)queue, &bytes[i]);
    }
  }
  return TRUE;
}

S32 T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTxNotRx) {
  if (u8Channel >= UART_CHANNELS) return -1;
  return bTxNotRx ? s_aqTransmit[u8Channel] : s_aqReceive[u8Channel];
}

BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel) {
  if (u8Channel >= UART_CHANNELS) return FALSE;
  return s_sControl[u8Channel].bOwned ? TRUE : FALSE;
}

void T_UART_vTask(void) {
  (void)L_MBOX_DefineSema(M_COM1A, SEMA_MBOX_COM1A);
  if (H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the UART Task Mailbox");
  }
  for (U8 channel = 0; channel < UART_CHANNELS; ++channel) {
    CHANNEL_CONTROL& p = s_sControl[channel];
    p.bHalfDuplex = channel == 1;
    p.u32InitialBaudRate = UART_au32InitialBaudRate[channel];
    (void)L_QUEUE_DefineSema(s_aqTransmit[channel], s_aSemaTx[channel], QNE);
    (void)L_QUEUE_DefineSema(s_aqReceive[channel], s_aSemaRx[channel], QNE);
    vSetUp(channel);
  }
  TIMER_INFO* initTimer = L_TIMER_Allocate();
  if (initTimer == nullptr) FATAL_ERROR("No TImers");
  (void)L_TIMER_Start(initTimer, UART_INIT_PERIOD_MS, 0, SEMA_TIMER_UART_INIT);
  static const SEMA s_waitList[] = {
      SEMA_RECEIVE_RDY_UART0,   SEMA_RECEIVE_RDY_UART1,   SEMA_RECEIVE_RDY_UART2,   SEMA_RECEIVE_RDY_UART3,
      SEMA_TRANSMIT_RDY_UART0,  SEMA_TRANSMIT_RDY_UART1,  SEMA_TRANSMIT_RDY_UART2,  SEMA_TRANSMIT_RDY_UART3,
      SEMA_QUEUE_TX0,           SEMA_QUEUE_TX1,           SEMA_QUEUE_TX2,           SEMA_QUEUE_TX3,
      SEMA_HDTX0_COMPLETE,      SEMA_HDTX1_COMPLETE,      SEMA_HDTX2_COMPLETE,      SEMA_HDTX3_COMPLETE,
      SEMA_FINE_TIMER0,         SEMA_FINE_TIMER1,         SEMA_FINE_TIMER2,         SEMA_FINE_TIMER3,
      SEMA_MBOX_COM1A,          SEMA_RECEIVE_ERROR,       SEMA_UART1_RECEIVE_ERROR, SEMA_UART2_RECEIVE_ERROR,
      SEMA_UART3_RECEIVE_ERROR, SEMA_TIMER_UART_INIT,     0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_UART_INIT) {
      if (initTimer != nullptr) {
        s_bInitPeriod = false;
        (void)L_TIMER_Stop(initTimer);
        (void)L_TIMER_Release(initTimer);
        initTimer = nullptr;
      }
    } else if (fired == SEMA_MBOX_COM1A) {
      vMail();
    } else if (fired >= SEMA_TRANSMIT_RDY_UART0 && fired <= SEMA_RECEIVE_RDY_UART3) {
      const U8 channel = (U8)((fired - SEMA_TRANSMIT_RDY_UART0) / 2);
      if ((fired - SEMA_TRANSMIT_RDY_UART0) % 2 == 0) {
        vTransmit(channel);
      } else {
        vReceive(channel);
        (void)L_REPEAT_bFlush(&s_sControl[channel].full, "UART: receive queue of port %u full, bytes dropped",
                              (unsigned)channel);
      }
    } else if (fired >= SEMA_QUEUE_TX0 && fired <= SEMA_QUEUE_RX3) {
      vTransmit((U8)((fired - SEMA_QUEUE_TX0) / 2));
    } else if (fired == SEMA_RECEIVE_ERROR) {
      vReceiveError(0);
    } else if (fired >= SEMA_UART1_RECEIVE_ERROR && fired <= SEMA_UART3_RECEIVE_ERROR) {
      vReceiveError((U8)(fired - SEMA_UART1_RECEIVE_ERROR + 1));
    }
    // The platform runs no fine timers and signals no transmission ends, so
    // SEMA_FINE_TIMERn and SEMA_HDTXn_COMPLETE never fire here.
  }
}
