// XMODEM-1K sender and receiver over a serial channel's queues.
#include "source/serial/u_xmodem.h"

#include "source/common/u_crc16.h"
#include "source/lsvc/lsvc.h"
#include "source/serial/t_uart.h"

namespace {

constexpr U8 SOH = 1;
constexpr U8 STX = 2;
constexpr U8 EOT = 4;
constexpr U8 ACK = 6;
constexpr U8 NAK = 21;
constexpr U8 CAN = 24;
constexpr U8 CRC_REQUEST = 'C';
constexpr U8 FILLER = 26;

constexpr U32 CHAR_MS = 1000;
constexpr U32 NEXT_HEADER_MS = 5000;
constexpr U32 EOT_ANSWER_MS = 10000;
constexpr U32 START_LIMIT_MS = 120000;
constexpr int FETCH_EVENTS = 10;
constexpr int SEND_ATTEMPTS = 10;
constexpr int MAX_NAKS = 10;
constexpr U32 RETRY_PAUSE_MS = 100;

// The transfer in progress (under RES_XMODEM).
U8 s_u8Port = 0;
QUEUE s_qTransmit = 0;
QUEUE s_qReceive = 0;
U8* s_pu8Buffer = nullptr;
S32 s_s32BytesRemainingInBuffer = 0;
TRANSMIT_BLOCK_FUNCTION* s_pfnTransmitBlock = nullptr;
RECEIVE_BLOCK_FUNCTION* s_pfnReceiveBlock = nullptr;
void* s_pParam = nullptr;

XMODEM_STAT U_XMODEM_eTransmitCharacter(U8 u8chr, U32 u32Timeout) {
  return L_QUEUE_PutWaitTicks(s_qTransmit, &u8chr, u32Timeout) == lsSUCCESS ? XMODEM_OK : XMODEM_TIMEOUT;
}

XMODEM_STAT U_XMODEM_eReceiveCharacter(U8* pu8Chr, U32 u32Timeout) {
  U16 entry = 0;
  if (L_QUEUE_GetWaitTicks(s_qReceive, &entry, u32Timeout) != lsSUCCESS) return XMODEM_TIMEOUT;
  *pu8Chr = (U8)(entry & 0xFF);
  return XMODEM_OK;
}

XMODEM_STAT U_XMODEM_eFetchAndCompareCharacter(U8 u8Char) {
  for (int events = 0; events < FETCH_EVENTS;) {
    U8 c = 0;
    if (U_XMODEM_eReceiveCharacter(&c, CHAR_MS) != XMODEM_OK) {
      ++events;
      continue;
    }
    if (c == u8Char) return XMODEM_OK;
    if (c == CAN) return XMODEM_ABORT;
    ++events;
  }
  return XMODEM_RETRY;
}

void U_XMODEM_vAbortReceive(void) {
  for (int i = 0; i < 8; ++i) (void)U_XMODEM_eTransmitCharacter(CAN, CHAR_MS);
}

// Empties the receive queue; FALSE when a CAN was among the characters.
BOOLEAN bFlushNoCancel(void) {
  BOOLEAN ok = TRUE;
  U16 entry = 0;
  while (L_QUEUE_Get(s_qReceive, &entry) == lsSUCCESS) {
    if ((entry & 0xFF) == CAN) ok = FALSE;
  }
  return ok;
}

BOOLEAN bStart(U8 u8Port) {
  const S32 tx = T_UART_nGetQueue(u8Port, TRUE);
  const S32 rx = T_UART_nGetQueue(u8Port, FALSE);
  if (tx < 0 || rx < 0) return FALSE;
  (void)L_MUTEX_LockWait(RES_XMODEM);
  s_u8Port = u8Port;
  s_qTransmit = (QUEUE)tx;
  s_qReceive = (QUEUE)rx;
  return TRUE;
}

// One block on the wire: header, number, complement, 1024 bytes (filler
// after n data bytes) and the check value high byte first.
BOOLEAN bSendBlock(U8 u8Number, const U8* pu8Data, S32 n) {
  if (U_XMODEM_eTransmitCharacter(STX, CHAR_MS) != XMODEM_OK ||
      U_XMODEM_eTransmitCharacter(u8Number, CHAR_MS) != XMODEM_OK ||
      U_XMODEM_eTransmitCharacter((U8)(255 - u8Number), CHAR_MS) != XMODEM_OK) {
    return FALSE;
  }
  U16 crc = 0;
  for (S32 i = 0; i < XMODEM_BLOCK_SIZE; ++i) {
    const U8 b = i < n ? pu8Data[i] : FILLER;
    crc = U_CRC16_u16CrcByte(b, crc);
    if (U_XMODEM_eTransmitCharacter(b, CHAR_MS) != XMODEM_OK) return FALSE;
  }
  crc = U_CRC16_u16CrcByte(0, U_CRC16_u16CrcByte(0, crc));
  return U_XMODEM_eTransmitCharacter((U8)(crc >> 8), CHAR_MS) == XMODEM_OK &&
                 U_XMODEM_eTransmitCharacter((U8)(crc & 0xFF), CHAR_MS) == XMODEM_OK
             ? TRUE
             : FALSE;
}

BOOLEAN bTransmit(void) {
  // The receiver's "C"; other characters restart the two-minute wait.
  for (;;) {
    U8 c = 0;
    if (U_XMODEM_eReceiveCharacter(&c, START_LIMIT_MS) != XMODEM_OK) return FALSE;
    if (c == CRC_REQUEST) break;
  }
  U8 number = 1;
  for (;;) {
    S32 n = s_s32BytesRemainingInBuffer < XMODEM_BLOCK_SIZE ? s_s32BytesRemainingInBuffer : XMODEM_BLOCK_SIZE;
    if (s_pfnTransmitBlock != nullptr) {
      n = s_pfnTransmitBlock(s_pu8Buffer, s_pParam);
      if (n <= 0) break;
      if (n > XMODEM_BLOCK_SIZE) n = XMODEM_BLOCK_SIZE;
    }
    if (n < 0) n = 0;
    BOOLEAN accepted = FALSE;
    for (int attempt = 0; attempt < SEND_ATTEMPTS && !accepted; ++attempt) {
      if (!bFlushNoCancel()) return FALSE;
      if (bSendBlock(number, s_pu8Buffer, n)) {
        const XMODEM_STAT s = U_XMODEM_eFetchAndCompareCharacter(ACK);
        if (s == XMODEM_ABORT) return FALSE;
        if (s == XMODEM_OK) accepted = TRUE;
      }
      if (!accepted) L_CLOCK_Sleep(RETRY_PAUSE_MS);
    }
    if (!accepted) return FALSE;
    if (s_pfnTransmitBlock == nullptr) {
      s_pu8Buffer += XMODEM_BLOCK_SIZE;
      s_s32BytesRemainingInBuffer -= XMODEM_BLOCK_SIZE;
      if (s_s32BytesRemainingInBuffer <= 0) break;
    }
    ++number;
  }
  if (!bFlushNoCancel()) return FALSE;
  if (U_XMODEM_eTransmitCharacter(EOT, CHAR_MS) != XMODEM_OK) return FALSE;
  U8 c = 0;
  // Receivers take their time over the end (one waits a second for a
  // repeated EOT before it answers): the answer is waited for as long as
  // an answer to a block.
  if (U_XMODEM_eReceiveCharacter(&c, EOT_ANSWER_MS) != XMODEM_OK) {
    log_me("XMODEM: no answer to the end of transmission");
    return FALSE;
  }
  if (c == ACK) return TRUE;
  if (c != NAK) {
    log_me("XMODEM: end of transmission answered with 0x%02x", (unsigned)c);
    return FALSE;
  }
  if (!bFlushNoCancel()) return FALSE;
  if (U_XMODEM_eTransmitCharacter(EOT, CHAR_MS) != XMODEM_OK) return FALSE;
  return U_XMODEM_eFetchAndCompareCharacter(ACK) == XMODEM_OK ? TRUE : FALSE;
}

// After the sender's first EOT: NAK, then the confirming EOT is answered
// with ACK; a CAN or ten events send the cancel instead. The transfer
// counts as complete in every case.
void vEndOfTransmission(void) {
  (void)U_XMODEM_eTransmitCharacter(NAK, CHAR_MS);
  for (int events = 0; events < FETCH_EVENTS; ++events) {
    U8 c = 0;
    if (U_XMODEM_eReceiveCharacter(&c, CHAR_MS) != XMODEM_OK) continue;
    if (c == EOT) {
      (void)U_XMODEM_eTransmitCharacter(ACK, CHAR_MS);
      return;
    }
    if (c == CAN) break;
  }
  U_XMODEM_vAbortReceive();
}

enum RX_END : S32 { RX_FAILED, RX_DONE };

struct RECEIVER {
  S32 received = 0;
  S32 blockSize = 128;
};

// The start phase: "C" until a block header, an empty transfer or two
// minutes. Returns XMODEM_SOH/STX (header seen), XMODEM_EOT (empty
// transfer, complete) or XMODEM_ABORT (failed).
XMODEM_STAT eStartPhase(void) {
  U32 total = 0;
  U32 last = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  for (;;) {
    if (U_XMODEM_eTransmitCharacter(CRC_REQUEST, CHAR_MS) != XMODEM_OK) return XMODEM_ABORT;
    U8 c = 0;
    if (U_XMODEM_eReceiveCharacter(&c, CHAR_MS) == XMODEM_OK) {
      if (c == SOH) return XMODEM_SOH;
      if (c == STX) return XMODEM_STX;
      if (c == EOT) {
        vEndOfTransmission();
        return XMODEM_EOT;
      }
      if (c == CAN && U_XMODEM_eReceiveCharacter(&c, CHAR_MS) == XMODEM_OK && c == CAN) return XMODEM_ABORT;
    }
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    total += H_TICK_u32ElapsedTime(last, now);
    last = now;
    if (total >= START_LIMIT_MS) return XMODEM_ABORT;
  }
}

BOOLEAN bNak(int* pnNaks) {
  ++*pnNaks;
  (void)U_XMODEM_eTransmitCharacter(NAK, CHAR_MS);
  if (*pnNaks > MAX_NAKS) {
    U_XMODEM_vAbortReceive();
    return FALSE;
  }
  return TRUE;
}

// The block phase from the first header on.
BOOLEAN bBlockPhase(RECEIVER* r, XMODEM_STAT header) {
  U8 expected = 1;
  bool anyAccepted = false;
  int naks = 0;
  r->blockSize = header == XMODEM_STX ? XMODEM_BLOCK_SIZE : 128;
  for (;;) {
    // One block after its header.
    U8 number = 0, complement = 0;
    bool good = U_XMODEM_eReceiveCharacter(&number, CHAR_MS) == XMODEM_OK &&
                U_XMODEM_eReceiveCharacter(&complement, CHAR_MS) == XMODEM_OK && complement == (U8)(255 - number);
    // A repeat of the block before (its ACK was lost) is read, acknowledged
    // again and dropped.
    const bool repeat = good && anyAccepted && number == (U8)(expected - 1);
    if (good && number != expected && !repeat) good = false;
    if (good) {
      if (s_pfnReceiveBlock == nullptr && s_s32BytesRemainingInBuffer <= 0 && !repeat) {
        U_XMODEM_vAbortReceive();
        return FALSE;
      }
      U16 crc = 0;
      for (S32 i = 0; i < r->blockSize && good; ++i) {
        U8 b = 0;
        if (U_XMODEM_eReceiveCharacter(&b, CHAR_MS) != XMODEM_OK) {
          good = false;
          break;
        }
        crc = U_CRC16_u16CrcByte(b, crc);
        if (repeat) continue;
        if (s_pfnReceiveBlock == nullptr) {
          if (i >= s_s32BytesRemainingInBuffer) {
            U_XMODEM_vAbortReceive();
            return FALSE;
          }
          s_pu8Buffer[i] = b;
        } else {
          s_pu8Buffer[i] = b;
        }
      }
      crc = U_CRC16_u16CrcByte(0, U_CRC16_u16CrcByte(0, crc));
      U8 hi = 0, lo = 0;
      good = good && U_XMODEM_eReceiveCharacter(&hi, CHAR_MS) == XMODEM_OK &&
             U_XMODEM_eReceiveCharacter(&lo, CHAR_MS) == XMODEM_OK && hi == (U8)(crc >> 8) &&
             lo == (U8)(crc & 0xFF);
      if (good && repeat) {
        (void)U_XMODEM_eTransmitCharacter(ACK, CHAR_MS);
      } else if (good) {
        if (s_pfnReceiveBlock != nullptr) {
          s_pfnReceiveBlock(r->blockSize, s_pu8Buffer, s_pParam);
          r->received = r->blockSize;
        } else {
          r->received += r->blockSize;
          s_pu8Buffer += r->blockSize;
          s_s32BytesRemainingInBuffer -= r->blockSize;
        }
        ++expected;
        anyAccepted = true;
        (void)U_XMODEM_eTransmitCharacter(ACK, CHAR_MS);
        naks = 0;
      }
    }
    if (!good && !bNak(&naks)) return FALSE;
    // The next header.
    for (;;) {
      U8 c = 0;
      if (U_XMODEM_eReceiveCharacter(&c, NEXT_HEADER_MS) != XMODEM_OK) {
        // Silence: the sender may still wait for an ACK that was lost. A
        // NAK makes it send its block again (a repeat is acknowledged and
        // dropped); silence past the NAK limit ends the transfer.
        if (!bNak(&naks)) return FALSE;
        continue;
      }
      if (c == SOH || c == STX) {
        r->blockSize = c == STX ? XMODEM_BLOCK_SIZE : 128;
        break;
      }
      if (c == EOT) {
        vEndOfTransmission();
        return TRUE;
      }
      if (c == CAN) {
        if (U_XMODEM_eReceiveCharacter(&c, NEXT_HEADER_MS) != XMODEM_OK || c == CAN) return FALSE;
      }
    }
  }
}

}  // namespace

BOOLEAN U_XMODEM_bTransmit(U8 u8Port, U8* pcBuffer, S32 s32SizeOfBufferBytes, TRANSMIT_BLOCK_FUNCTION* pfnBlock,
                           void* pParam) {
  if (pcBuffer == nullptr && (pfnBlock != nullptr || s32SizeOfBufferBytes > 0)) return FALSE;
  if (!bStart(u8Port)) return FALSE;
  static U8 s_au8Empty[1];
  s_pu8Buffer = pcBuffer != nullptr ? pcBuffer : s_au8Empty;
  s_s32BytesRemainingInBuffer = s32SizeOfBufferBytes;
  s_pfnTransmitBlock = pfnBlock;
  s_pfnReceiveBlock = nullptr;
  s_pParam = pParam;
  const BOOLEAN ok = bTransmit();
  (void)L_MUTEX_Unlock(RES_XMODEM);
  return ok;
}

BOOLEAN U_XMODEM_bReceive(U8 u8Port, U8* pcBuffer, S32* ps32SizeOfBufferBytes, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                          void* pParam) {
  if (ps32SizeOfBufferBytes == nullptr) return FALSE;
  if (pcBuffer == nullptr || !bStart(u8Port)) {
    *ps32SizeOfBufferBytes = 0;
    if (pfnBlock != nullptr) pfnBlock(0, nullptr, pParam);
    return FALSE;
  }
  s_pu8Buffer = pcBuffer;
  s_s32BytesRemainingInBuffer = *ps32SizeOfBufferBytes;
  s_pfnTransmitBlock = nullptr;
  s_pfnReceiveBlock = pfnBlock;
  s_pParam = pParam;
  // A block function is handed each block from the buffer's start: the
  // buffer must hold a whole block.
  if (pfnBlock != nullptr && *ps32SizeOfBufferBytes < XMODEM_BLOCK_SIZE) {
    (void)L_MUTEX_Unlock(RES_XMODEM);
    *ps32SizeOfBufferBytes = 0;
    pfnBlock(0, nullptr, pParam);
    return FALSE;
  }
  RECEIVER r;
  BOOLEAN ok = FALSE;
  const XMODEM_STAT start = eStartPhase();
  if (start == XMODEM_EOT) {
    ok = TRUE;
  } else if (start == XMODEM_SOH || start == XMODEM_STX) {
    ok = bBlockPhase(&r, start);
  }
  (void)L_MUTEX_Unlock(RES_XMODEM);
  *ps32SizeOfBufferBytes = r.received;
  if (pfnBlock != nullptr) pfnBlock(0, nullptr, pParam);
  return ok;
}
