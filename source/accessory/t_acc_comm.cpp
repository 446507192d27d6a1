// The accessory-bus link task: frames out through the port's device, reply
// characters in through serial channel 1's receive queue.
#include "source/accessory/t_acc_comm.h"

#include <errno.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "source/base/cmd_id.h"
#include "source/common/u_hex.h"
#include "source/core/h_database.h"
#include "source/platform/platform.h"
#include "source/serial/t_uart.h"

namespace {

// Channel 1 is allocated and released under this number, and vInit also adds it to the last digit
// of "/dev/ttyS0", which opens "/dev/ttyS1".
constexpr U8 ACC_CHANNEL = 1;
constexpr unsigned long ACC_DRIVER_REQUEST = 0x5462;
// The longest request whose frame (2n + 5 characters) leaves room for a
// terminating zero in the send buffer.
constexpr U32 MAX_REQUEST_BYTES = (ACC_COMM_FRAME_BYTES - 6) / 2;

// Stays -1 until vInit opens the port; vTx writes every frame to it.
int s_nUARTHandle = -1;
// Each call of T_ACC_COMM_u32FormatTx overwrites this buffer, so the pointer from
// T_ACC_COMM_pcFormattedFrame shows only the latest frame.
char s_u8FormattedBuffer[ACC_COMM_FRAME_BYTES];
// Holds the reply's hex characters after the colon, up to and including the CR, which vRxFinish
// uses to find the end. The longest accepted reply is 6 header characters, 500 data characters, 2
// check characters and the CR: 509 characters, which fit in 512.
char s_u8ReceiveBuffer[ACC_COMM_FRAME_BYTES];
RECEIVE_STATE s_receivestate = RECEIVING_HEADER;
U8 s_responseUnit = 0;
U32 s_u32WritePosition = 0;
U8 s_u8Function = 0;
// The number of data characters still due before the check digits.
U32 s_u32Expected = 0;
// Set after a frame that could not be written in full; it cuts the retries of the next frame to
// one.
bool s_bLineStalled = false;

// Returns -1 for any character that is not a hex digit, and the parser then drops the frame.
int nHex(U8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Characters past the buffer's end are dropped silently, with no error.
void vStore(U8 c) {
  if (s_u32WritePosition < ACC_COMM_FRAME_BYTES) s_u8ReceiveBuffer[s_u32WritePosition++] = (char)c;
}

// A failed post is only logged and not retried.
void vReturn(MSG_SEND_2_ACCESSORY* pMsg) {
  if (L_MBOX_Send(pMsg->replyMailbox, pMsg, ACC_COMM_REPLY_PRIORITY, 0) != lsSUCCESS) {
    log_me("ACC_COMM: reply to mailbox %d not delivered", (int)pMsg->replyMailbox);
  }
}

// Puts the line in raw mode. Input, output and local processing are cleared, and only the speed
// bits of the control flags are kept, with 8 data bits, the receiver on and the modem lines
// ignored. Both directions run at 115200. When the settings cannot be read, the line is left as it
// is; a failed tcsetattr is ignored.
void vConfigureLine(int fd) {
  struct termios tio;
  if (tcgetattr(fd, &tio) != 0) {
    log_me("ACC_COMM: line settings not read: %s", strerror(errno));
    return;
  }
  tio.c_iflag = 0;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  tio.c_cflag = (tio.c_cflag & CBAUD) | CS8 | CREAD | CLOCAL;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  (void)tcsetattr(fd, TCSANOW, &tio);
}

}  // namespace

// The sum is taken modulo 256 and negated, so the data plus the check value sum to 0. Example:
// bytes 0x01 0x03 give sum 4 and check value 0xFC, and 4 + 0xFC = 0x100, which is 0 in 8 bits.
// vRxFinish relies on this zero sum.
U8 T_ACC_COMM_u8CalculateLRC(const U8* pu8Data, U32 u32Count) {
  U8 sum = 0;
  for (U32 i = 0; i < u32Count; ++i) sum = (U8)(sum + pu8Data[i]);
  return (U8)(0u - sum);
}

// A frame is 1 colon, 2n data digits, 2 check digits and CR LF. For n = 2 that is 9 characters. At
// the limit n = 253 it is 511 characters plus the zero, which fills all 512 bytes. The returned
// length leaves out the zero.
U32 T_ACC_COMM_u32FormatTx(const U8* pu8Data, U32 u32Count) {
  if (u32Count > MAX_REQUEST_BYTES) return 0;
  s_u8FormattedBuffer[0] = ':';
  U_HEX_v2ASCII(pu8Data, s_u8FormattedBuffer + 1, u32Count);
  const U8 lrc = T_ACC_COMM_u8CalculateLRC(pu8Data, u32Count);
  U_HEX_v2ASCII(&lrc, s_u8FormattedBuffer + 1 + 2 * u32Count, 1);
  // The index just past the colon, the data digits and both check digits.
  U32 n = 3 + 2 * u32Count;
  s_u8FormattedBuffer[n++] = '\r';
  s_u8FormattedBuffer[n++] = '\n';
  s_u8FormattedBuffer[n] = '\0';
  return n;
}

const char* T_ACC_COMM_pcFormattedFrame(void) { return s_u8FormattedBuffer; }

void T_ACC_COMM_vTx(const U8* pu8Data, U32 u32Count) {
  const U32 n = T_ACC_COMM_u32FormatTx(pu8Data, u32Count);
  if (n == 0) {
    log_me("ACC_COMM: request of %u bytes too long for a frame, not sent", (unsigned)u32Count);
    return;
  }
  // A line that takes nothing (on this machine: nobody on the port's far
  // end) is waited for a little once, then frames are given up at once
  // until it takes characters again.
  U32 done = 0;
  // A healthy line gets up to 20 empty, EAGAIN or EINTR writes, each followed by a 1 ms sleep. A
  // stalled one gets a single try. Any other write error ends the frame at once, and partial
  // writes carry on from where they stopped.
  for (int stalls = 0; done < n && stalls < (s_bLineStalled ? 1 : 20);) {
    const ssize_t w = write(s_nUARTHandle, s_u8FormattedBuffer + done, n - done);
    if (w > 0) {
      done += (U32)w;
    } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
      break;
    } else {
      ++stalls;
      L_CLOCK_Sleep(1);
    }
  }
  // Logs only when the line changes state, so a dead port logs once and not once per frame.
  if (done < n && !s_bLineStalled) {
    log_me("ACC_COMM: the line takes no characters: frames are dropped");
  } else if (done == n && s_bLineStalled) {
    log_me("ACC_COMM: the line takes characters again");
  }
  s_bLineStalled = done < n;
}

void T_ACC_COMM_vResetParser(void) {
  s_receivestate = RECEIVING_HEADER;
  s_u32WritePosition = 0;
  s_u32Expected = 0;
  s_u8Function = 0;
  s_responseUnit = 0;
  memset(s_u8ReceiveBuffer, 0, sizeof s_u8ReceiveBuffer);
}

RECEIVE_STATE T_ACC_COMM_eParserState(void) { return s_receivestate; }

// A colon restarts the frame from any state, discarding what was stored. Until a colon arrives,
// every character is ignored.
BOOLEAN T_ACC_COMM_bRxByte(U8 c, ACC_COMM_ERROR* pError) {
  if (c == ':') {
    s_u32WritePosition = 0;
    s_receivestate = RECEIVING_UNIT_ID_1;
    return FALSE;
  }
  if (s_receivestate == RECEIVING_HEADER) return FALSE;
  // A CR counts only after both check digits, where it is stored as the end marker. Anywhere else
  // it drops the frame.
  if (c == '\r') {
    if (s_receivestate == RECEIVING_TRAILER_1) {
      vStore(c);
      s_receivestate = RECEIVING_TRAILER_2;
    } else {
      s_receivestate = RECEIVING_HEADER;
    }
    return FALSE;
  }
  // An LF ends the frame only right after that CR. *pError is written only on success and is
  // otherwise left untouched.
  if (c == '\n') {
    const bool ended = s_receivestate == RECEIVING_TRAILER_2;
    s_receivestate = RECEIVING_HEADER;
    if (ended) *pError = ERROR_NO_ERROR;
    return ended ? TRUE : FALSE;
  }
  const int digit = nHex(c);
  if (digit < 0) {
    s_receivestate = RECEIVING_HEADER;
    return FALSE;
  }
  switch (s_receivestate) {
    case RECEIVING_UNIT_ID_1:
      vStore(c);
      // The address is built from two hex digits, high digit first; for example, "1E" gives 1 * 16
      // + 14 = 30.
      s_responseUnit = (U8)digit;
      s_receivestate = RECEIVING_UNIT_ID_2;
      break;
    case RECEIVING_UNIT_ID_2:
      vStore(c);
      s_responseUnit = (U8)(s_responseUnit * 16 + digit);
      s_receivestate = RECEIVING_RESPONSE_CODE_1;
      break;
    case RECEIVING_RESPONSE_CODE_1:
      vStore(c);
      s_u8Function = (U8)digit;
      s_receivestate = RECEIVING_RESPONSE_CODE_2;
      break;
    case RECEIVING_RESPONSE_CODE_2:
      vStore(c);
      s_u8Function = (U8)(s_u8Function * 16 + digit);
      // Function 3 carries a byte count. Function 16 carries a fixed 8 characters (4 bytes), and a
      // reply with the high bit set carries 2 characters (1 byte). Any other code drops the frame.
      if (s_u8Function == 3) {
        s_receivestate = RECEIVING_REGISTER_COUNT_1;
      } else if (s_u8Function == 16) {
        s_u32Expected = 8;
        s_receivestate = RECEIVING_DATA;
      } else if (s_u8Function & 0x80) {
        s_u32Expected = 2;
        s_receivestate = RECEIVING_DATA;
      } else {
        s_receivestate = RECEIVING_HEADER;
      }
      break;
    case RECEIVING_REGISTER_COUNT_1:
      vStore(c);
      s_u32Expected = (U32)digit;
      s_receivestate = RECEIVING_REGISTER_COUNT_2;
      break;
    case RECEIVING_REGISTER_COUNT_2:
      vStore(c);
      // The count is in bytes, and each byte takes two characters: "04" gives 8. A count of 0, or
      // one over 250, drops the frame.
      s_u32Expected = (s_u32Expected * 16 + (U32)digit) * 2;
      s_receivestate = (s_u32Expected >= 1 && s_u32Expected <= 500) ? RECEIVING_DATA : RECEIVING_HEADER;
      break;
    case RECEIVING_DATA:
      vStore(c);
      if (--s_u32Expected == 0) s_receivestate = RECEIVING_LRC_1;
      break;
    case RECEIVING_LRC_1:
      vStore(c);
      s_receivestate = RECEIVING_LRC_2;
      break;
    case RECEIVING_LRC_2:
      vStore(c);
      s_receivestate = RECEIVING_TRAILER_1;
      break;
    // A hex digit where the CR or LF is due drops the frame.
    case RECEIVING_TRAILER_1:
    case RECEIVING_TRAILER_2:
      s_receivestate = RECEIVING_HEADER;
      break;
    // Reached only for a state value not listed. It ends the frame with ERROR_INTERNAL_ERROR,
    // which vRxFinish passes back to the requester.
    default:
      *pError = ERROR_INTERNAL_ERROR;
      s_receivestate = RECEIVING_HEADER;
      return TRUE;
  }
  return FALSE;
}

BOOLEAN T_ACC_COMM_bRxChar(ACC_COMM_ERROR* pError) {
  BOOLEAN ended = FALSE;
  U16 element = 0;
  // Empties the queue in one pass and feeds the low byte of each element to the parser. Characters
  // after an ended frame keep being parsed, and *pError holds the last result written.
  while (L_QUEUE_Get(Q_RECEIVE_UART1, &element) == lsSUCCESS) {
    if (T_ACC_COMM_bRxByte((U8)(element & 0xFF), pError)) ended = TRUE;
  }
  return ended;
}

// The length counts the characters before the CR, check digits included, and rounds up to bytes.
// For example, "1E0302ABCD" plus two check digits is 12 characters: 6 bytes made of the address,
// function, count, two data bytes and the check byte. The sum over those bytes must be 0.
void T_ACC_COMM_vRxFinish(MSG_SEND_2_ACCESSORY* pMsg, U8 u8RequestedUnit) {
  if (pMsg->error == ERROR_NO_ERROR) {
    const char* cr = static_cast<const char*>(memchr(s_u8ReceiveBuffer, '\r', sizeof s_u8ReceiveBuffer));
    const U32 length = cr != nullptr ? (U32)(cr - s_u8ReceiveBuffer) : (U32)sizeof s_u8ReceiveBuffer;
    const U32 bytes = (length + 1) / 2;
    if (bytes > pMsg->u32RxCount) {
      pMsg->error = ERROR_OVERRUN_ON_CONVERT;
    } else {
      U_HEX_v2Hex(s_u8ReceiveBuffer, pMsg->pu8Receive, bytes);
      // The reply's address against the address asked, kept from before the
      // conversion: the reply may have replaced the request in place.
      if (pMsg->pu8Receive[0] == 0 || pMsg->pu8Receive[0] != u8RequestedUnit) {
        pMsg->error = ERROR_BAD_ID;
      } else {
        U8 sum = 0;
        for (U32 i = 0; i < length / 2; ++i) sum = (U8)(sum + pMsg->pu8Receive[i]);
        if (sum != 0) pMsg->error = ERROR_LRC;
      }
    }
  }
  if (pMsg->error == ERROR_BAD_ID) {
    s_receivestate = RECEIVING_HEADER;
    return;
  }
  vReturn(pMsg);
}

// Rounds up to whole milliseconds: 5000 us gives 5 ms, and 1 us gives 1 ms.
void T_ACC_COMM_vRxTxDelay(U32 u32Microseconds) { L_CLOCK_Sleep((u32Microseconds + 999) / 1000); }

// Drops what waits in the receive queue (the late reply of a request that
// timed out) so that it is not taken for the reply of the next request; a
// character that arrives meanwhile signals the semaphore again.
void T_ACC_COMM_vDropStale(void) {
  (void)L_SEMA_SetPending(SEMA_QUEUE_RX1);
  U16 element = 0;
  U32 dropped = 0;
  while (L_QUEUE_Get(Q_RECEIVE_UART1, &element) == lsSUCCESS) ++dropped;
  s_receivestate = RECEIVING_HEADER;
  if (dropped > 0) log_me("ACC_COMM: %u late characters dropped before a request", (unsigned)dropped);
}

void T_ACC_COMM_vTxRx(MSG_SEND_2_ACCESSORY* pMsg) {
  // The address is read before sending, because the reply may overwrite a shared buffer. With no
  // bytes it is 0, which vRxFinish always rejects, so such a request ends only by timeout. So does
  // a request too long to frame, since nothing is sent.
  const U8 requested = (pMsg->u32TxCount > 0 && pMsg->pu8Transmit != nullptr) ? pMsg->pu8Transmit[0] : 0;
  T_ACC_COMM_vDropStale();
  T_ACC_COMM_vTx(pMsg->pu8Transmit, pMsg->u32TxCount);
  for (;;) {
    // Each signal restarts the 40 ms wait, so characters from other units keep the request
    // listening. A timeout returns at once, without the pause that follows a reply.
    if (L_SEMA_WaitTicks(SEMA_QUEUE_RX1, ACC_COMM_TIMEOUT_MS) < 0) {
      pMsg->error = ERROR_TIMEOUT;
      vReturn(pMsg);
      return;
    }
    if (!T_ACC_COMM_bRxChar(&pMsg->error)) continue;
    T_ACC_COMM_vRxFinish(pMsg, requested);
    if (pMsg->error != ERROR_BAD_ID) break;
  }
  T_ACC_COMM_vRxTxDelay(ACC_COMM_PAUSE_US);
}

void T_ACC_COMM_vInit(void) {
  // A TRUE result means the key TACC already named a mailbox, and that is fatal. The result of the
  // channel allocation is ignored.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TACC"), M_ACC_COMM, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Accessory Communications Task Maibox");
  }
  (void)U_UART_bAllocateChannel(ACC_CHANNEL);
  char device[] = "/dev/ttyS0";
  device[sizeof device - 2] = (char)(device[sizeof device - 2] + ACC_CHANNEL);
  s_nUARTHandle = PLATFORM_nSerialOpen(ACC_CHANNEL, device, FALSE);
  if (s_nUARTHandle < 0) FATAL_ERROR("No Accessory port");
  vConfigureLine(s_nUARTHandle);
  // The driver request is sent with argument 1, and its failure is fatal.
  if (PLATFORM_nSerialDriverControl(s_nUARTHandle, ACC_DRIVER_REQUEST, 1) < 0) {
    FATAL_ERROR("t_acc_comm error on ioctl");
  }
}

void T_ACC_COMM_vTask(void) {
  T_ACC_COMM_vInit();
  for (;;) {
    (void)L_SEMA_Wait(SEMA_MBOX_ACC_COMM);
    // Drains the whole mailbox on each signal. Requests go back to their reply mailboxes, and
    // every other message, shutdown included, is disposed of here. After a shutdown releases the
    // channel, the loop keeps running.
    while (void* pMsg = L_MBOX_Receive(M_ACC_COMM)) {
      auto* g = static_cast<GENERIC_MESSAGE*>(pMsg);
      if (g->Cmd == CMD_ID_SEND_2_ACCESSORY) {
        T_ACC_COMM_vTxRx(static_cast<MSG_SEND_2_ACCESSORY*>(pMsg));
      } else {
        if (g->Cmd == CMD_ID_SHUTDOWN) (void)U_UART_bReleaseChannel(ACC_CHANNEL, FALSE);
        H_MEMORY_vDumpMail(pMsg);
      }
    }
  }
}
