// Accessory register requests and the firmware download.
#include "source/accessory/u_accessory.h"

#include <string.h>

#include "source/base/cmd_id.h"
#include "source/core/h_database.h"

namespace {

constexpr U32 FETCH_RETRY_MS = 8;

// The transmit and receive pointers share one buffer, so the reply overwrites the request.
// U_ACCESSORY_vFreeReply frees that buffer only once.
MSG_SEND_2_ACCESSORY* pNewMessage(U8* pu8Buffer, U32 u32Tx, U32 u32Rx, U32 u32Response1, U32 u32Response2) {
  auto* pMsg = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(MSG_SEND_2_ACCESSORY)));
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->pu8Transmit = pu8Buffer;
  pMsg->pu8Receive = pu8Buffer;
  pMsg->u32TxCount = u32Tx;
  pMsg->u32RxCount = u32Rx;
  pMsg->private1 = u32Response1;
  pMsg->private2 = u32Response2;
  return pMsg;
}

void vPut16(U8* p, U16 v) {
  // Stores the value high byte first. For example, 0x1234 gives 0x12 then 0x34.
  p[0] = (U8)(v >> 8);
  p[1] = (U8)v;
}

}  // namespace

void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* pMsg, MBOX mboxDestination, MBOX mboxReply) {
  pMsg->replyMailbox = mboxReply;
  pMsg->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  pMsg->error = ERROR_NO_ERROR;
  if (L_MBOX_Send(mboxDestination, pMsg, ACC_DRIVER_PRIORITY, 0) != lsSUCCESS) {
    log_me("ACC: request to mailbox %d not posted", (int)mboxDestination);
  }
}

void U_ACCESSORY_vSendReceiveMessage(U32 u32Response1, U32 u32Response2, MBOX mboxDestination, MBOX mboxReply,
                                     U16 u16StartRegister, int nReadRegisterCount, U8 u8Destination) {
  // The buffer is sized for the reply of nReadRegisterCount registers, but only the
  // ACC_READ_REQUEST_BYTES of the request are sent. For example, 4 registers give 8 bytes plus the
  // header.
  const U32 size = 2 * (U32)nReadRegisterCount + ACC_WRITE_HEADER_BYTES;
  auto* pu8Buffer = static_cast<U8*>(H_MEMORY_pvMalloc(size));
  memset(pu8Buffer, 0, size);
  pu8Buffer[0] = u8Destination;
  pu8Buffer[1] = ACC_FUNCTION_READ;
  vPut16(pu8Buffer + 2, u16StartRegister);
  vPut16(pu8Buffer + 4, (U16)nReadRegisterCount);
  U_ACCESSORY_vSend2Accessory(pNewMessage(pu8Buffer, ACC_READ_REQUEST_BYTES, size, u32Response1, u32Response2),
                              mboxDestination, mboxReply);
}

U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, U8 u8Address) {
  const U32 size = 2 * (U32)nWriteRegisterCount + ACC_WRITE_HEADER_BYTES;
  auto* pu8Buffer = static_cast<U8*>(H_MEMORY_pvMalloc(size));
  memset(pu8Buffer, 0, size);
  pu8Buffer[0] = u8Address;
  pu8Buffer[1] = ACC_FUNCTION_WRITE;
  // The start register at bytes 2 and 3 is left zero for the caller to set. Byte 6 holds the data
  // byte count, which U_ACCESSORY_vSendTransmitMessage later reads back.
  vPut16(pu8Buffer + 4, (U16)nWriteRegisterCount);
  pu8Buffer[6] = (U8)(2 * nWriteRegisterCount);
  return pu8Buffer;
}

void U_ACCESSORY_vSendTransmitMessage(U8* pu8Buffer, U32 u32Response1, U32 u32Response2, MBOX mboxDestination,
                                      MBOX mboxReply) {
  // The length comes from byte 6, so the count set by U_ACCESSORY_pu8GetTxMessageBuffer must be
  // left unchanged. The same length is expected back as the reply.
  const U32 count = (U32)pu8Buffer[6] + ACC_WRITE_HEADER_BYTES;
  U_ACCESSORY_vSend2Accessory(pNewMessage(pu8Buffer, count, count, u32Response1, u32Response2), mboxDestination,
                              mboxReply);
}

MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(void) {
  // Blocks the caller, checking every 8 ms, until TACC holds a valid non-zero mailbox. It never
  // returns if that never happens.
  for (;;) {
    U32 mailbox = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("TACC"), &mailbox, &valid) && valid && mailbox != 0) return (MBOX)mailbox;
    L_CLOCK_Sleep(FETCH_RETRY_MS);
  }
}

void U_ACCESSORY_vInsertRegister(U8* pu8Buffer, int nRegisterIndex, U16 u16Value) {
  // Register indices count from the start of the data area after the header, not from the start of
  // the frame.
  vPut16(pu8Buffer + ACC_WRITE_HEADER_BYTES + 2 * nRegisterIndex, u16Value);
}

void U_ACCESSORY_vInsertRegister32(U8* pu8Buffer, int nRegisterIndex, U32 u32Value) {
  // High half first: 0x00010002 puts 0x0001 in register k and 0x0002 in register k+1.
  U_ACCESSORY_vInsertRegister(pu8Buffer, nRegisterIndex, (U16)(u32Value >> 16));
  U_ACCESSORY_vInsertRegister(pu8Buffer, nRegisterIndex + 1, (U16)u32Value);
}

void U_ACCESSORY_vInsertRegisterFloat(U8* pu8Buffer, int nRegisterIndex, const F32* pfValue) {
  U32 bits = 0;
  // The float's bit pattern is copied, not converted, so the accessory receives the same 32 bits
  // in two registers.
  memcpy(&bits, pfValue, sizeof bits);
  U_ACCESSORY_vInsertRegister32(pu8Buffer, nRegisterIndex, bits);
}

void U_ACCESSORY_vStuffBuffer(U8* pu8Buffer, const U8* pu8Source, int nStart, int nCount,
                              DESTINATION_ENDIAN_MODE eEndian) {
  U8* out = pu8Buffer + ACC_WRITE_HEADER_BYTES + 2 * nStart;
  // Copies nCount 16-bit words. For a little-endian destination each byte pair is swapped, so
  // source bytes 0x34, 0x12 go out as 0x12, 0x34.
  for (int k = 0; k < nCount; ++k) {
    if (eEndian == DESTINATION_LITTLE_ENDIAN) {
      out[2 * k] = pu8Source[2 * k + 1];
      out[2 * k + 1] = pu8Source[2 * k];
    } else {
      out[2 * k] = pu8Source[2 * k];
      out[2 * k + 1] = pu8Source[2 * k + 1];
    }
  }
}

U16 U_ACCESSORY_vExtractRegister(const U8* pu8Reply, int nRegisterIndex) {
  // Reply data starts at byte 3, after the address, the function and the byte count. Register n is
  // at bytes 3+2n and 4+2n, high byte first.
  return (U16)((pu8Reply[3 + 2 * nRegisterIndex] << 8) | pu8Reply[4 + 2 * nRegisterIndex]);
}

U32 U_ACCESSORY_vExtractRegister32(const U8* pu8Reply, int nRegisterIndex) {
  return ((U32)U_ACCESSORY_vExtractRegister(pu8Reply, nRegisterIndex) << 16) |
         U_ACCESSORY_vExtractRegister(pu8Reply, nRegisterIndex + 1);
}

F32 U_ACCESSORY_vExtractRegisterFloat(const U8* pu8Reply, int nRegisterIndex) {
  const U32 bits = U_ACCESSORY_vExtractRegister32(pu8Reply, nRegisterIndex);
  F32 value = 0.0f;
  memcpy(&value, &bits, sizeof value);
  return value;
}

BOOLEAN U_ACCESSORY_bTransmitGood(const MSG_SEND_2_ACCESSORY* pMsg) {
  // Bit 7 of the echoed function marks an exception reply. A transport error, no buffer, or fewer
  // than 2 bytes all count as bad.
  if (pMsg->error != ERROR_NO_ERROR || pMsg->pu8Receive == nullptr || pMsg->u32RxCount < 2) return FALSE;
  return (pMsg->pu8Receive[1] & 0x80) == 0 ? TRUE : FALSE;
}

void U_ACCESSORY_vFreeReply(MSG_SEND_2_ACCESSORY* pMsg) {
  if (pMsg->pu8Transmit != pMsg->pu8Receive) H_MEMORY_vFree(pMsg->pu8Transmit);
  H_MEMORY_vFree(pMsg->pu8Receive);
  H_MEMORY_vFree(pMsg);
}

void ACC_DEPTH_AVERAGE::vStart(void) {
  F32 depth = 0.0f;
  BOOLEAN valid = FALSE;
  // The period is seeded with the stored IDEP when it is valid, so the first mean includes it as
  // one sample.
  bValid = H_DATABASE_bFetchFloat(FCID("IDEP"), &depth, &valid) && valid;
  fSum = bValid ? depth : 0.0f;
  u32Count = bValid ? 1 : 0;
}

void ACC_DEPTH_AVERAGE::vUpdate(bool bValidDepth, F32 fDepth) {
  // An invalid depth blocks the next mean but keeps the sum and count. The next valid depth adds
  // to them again.
  bValid = bValidDepth;
  if (!bValidDepth) return;
  fSum += fDepth;
  ++u32Count;
}

bool ACC_DEPTH_AVERAGE::bTakeMean(F32* pfMean) {
  if (!bValid || u32Count == 0) return false;
  // The mean is folded back into the sum with a count of 1, so it carries into the next period as
  // one sample. For example, sum 30 over 3 gives mean 10, then a reading of 14 makes sum 24 over
  // 2, giving mean 12.
  fSum /= (F32)u32Count;
  u32Count = 1;
  *pfMean = fSum;
  return true;
}

BOOLEAN U_ACCESSORY_bException(const MSG_SEND_2_ACCESSORY* pMsg, U8 u8Code) {
  // True only for a well-formed exception reply, at least 3 bytes with bit 7 set, whose code at
  // byte 2 equals u8Code.
  return pMsg->error == ERROR_NO_ERROR && pMsg->pu8Receive != nullptr && pMsg->u32RxCount >= 3 &&
                 (pMsg->pu8Receive[1] & 0x80) != 0 && pMsg->pu8Receive[2] == u8Code
             ? TRUE
             : FALSE;
}

BOOLEAN U_ACCESSORY_bReplyHolds(const MSG_SEND_2_ACCESSORY* pMsg, int nRegisters) {
  if (!U_ACCESSORY_bTransmitGood(pMsg)) return FALSE;
  const U32 bytes = 2 * (U32)nRegisters;
  // The byte count must equal exactly 2 bytes per register and the reply must hold them all. For 2
  // registers, byte 2 must be 4 and at least 7 bytes must have arrived.
  return pMsg->u32RxCount >= 3 + bytes && pMsg->pu8Receive[2] == bytes ? TRUE : FALSE;
}

ACC_REPLY_VERDICT U_ACCESSORY_eJudgeReply(const MSG_SEND_2_ACCESSORY* pMsg, int nRegisters,
                                          const ACC_REPLY_RULE& rule, U32* pu32Failures, U32* pu32Busy) {
  // With no registers, as for a write, only a non-exception reply is required. A read must also
  // carry exactly nRegisters registers.
  const bool good = nRegisters == 0 ? U_ACCESSORY_bTransmitGood(pMsg) != FALSE
                                    : U_ACCESSORY_bReplyHolds(pMsg, nRegisters) != FALSE;
  ACC_REPLY_VERDICT verdict = ACC_REPLY_AGAIN;
  if (good) {
    verdict = ACC_REPLY_GOOD;
  } else if (U_ACCESSORY_bException(pMsg, 6)) {
    // Exception 6 never counts as a failure. It gives up only when a busy counter and a non-zero
    // limit are given; otherwise it retries without end.
    if (pu32Busy != nullptr && rule.u32BusyLimit != 0 && ++*pu32Busy > rule.u32BusyLimit) {
      verdict = ACC_REPLY_BUSY_GIVEN_UP;
    } else {
      return ACC_REPLY_AGAIN;
    }
  } else if (U_ACCESSORY_bException(pMsg, 2) || U_ACCESSORY_bException(pMsg, 3)) {
    verdict = ACC_REPLY_FAILED;
  } else if (++*pu32Failures >= rule.u32FailAt) {
    verdict = ACC_REPLY_FAILED;
  }
  if (verdict == ACC_REPLY_AGAIN) return verdict;
  *pu32Failures = 0;
  if (pu32Busy != nullptr) *pu32Busy = 0;
  return verdict;
}

U32 U_ACCESSORY_u32CalculateLRC(const U8* pu8Data, U32 u32Length) {
  U32 sum = 0;
  for (U32 i = 0; i < u32Length; ++i) sum += pu8Data[i];
  // The negated byte sum, so adding it to the data's sum gives zero modulo 2^32. For example,
  // bytes 1 and 2 give 0xFFFFFFFD.
  return 0u - sum;
}

// ------------------------------------------------------------ firmware download
namespace {

U8* pu8BlockBuffer(const ACCESSORY_CODE_UPDATE* p, int nRegisters) {
  U8* pu8Buffer = U_ACCESSORY_pu8GetTxMessageBuffer(nRegisters, p->u8AccessoryAddress);
  vPut16(pu8Buffer + 2, ACC_BLOCK_REGISTER);
  return pu8Buffer;
}

void vPost(const ACCESSORY_CODE_UPDATE* p, U8* pu8Buffer) {
  U_ACCESSORY_vSendTransmitMessage(pu8Buffer, p->u32ResponseCode1, 0, p->mboxAccComm, p->mboxHost);
}

}  // namespace

void U_ACCESSORY_vSendShiftToProgramMode(ACCESSORY_CODE_UPDATE* p) {
  U8* pu8Buffer = U_ACCESSORY_pu8GetTxMessageBuffer(1, p->u8AccessoryAddress);
  vPut16(pu8Buffer + 2, ACC_PROGRAM_MODE_REGISTER);
  U_ACCESSORY_vInsertRegister(pu8Buffer, 0, ACC_PROGRAM_MODE_VALUE);
  vPost(p, pu8Buffer);
}

void U_ACCESSORY_vSendBlock0(ACCESSORY_CODE_UPDATE* p) {
  p->pu8Current = p->pu8CodeStart;
  p->u32BytesLeft = p->u32ImageSize;
  p->u16Sequence = 0;
  p->u32LastTransmitSize = ACC_BLOCK0_IMAGE_BYTES;
  // Block 0 holds the sequence (register 0), the 32-bit first word (registers 1 and 2) and then
  // the first ACC_BLOCK0_IMAGE_BYTES of the image. The first word is not part of the image bytes.
  // Setting u32LastTransmitSize lets vAdvance step past exactly those bytes after success.
  U8* pu8Buffer = pu8BlockBuffer(p, 3 + (int)ACC_BLOCK0_IMAGE_BYTES / 2);
  U_ACCESSORY_vInsertRegister(pu8Buffer, 0, 0);
  U_ACCESSORY_vInsertRegister32(pu8Buffer, 1, p->u32FirstWord);
  U_ACCESSORY_vStuffBuffer(pu8Buffer, p->pu8Current, 3, (int)ACC_BLOCK0_IMAGE_BYTES / 2, p->eEndian);
  vPost(p, pu8Buffer);
}

void U_ACCESSORY_vSendCurrentBlock(ACCESSORY_CODE_UPDATE* p) {
  const int words = (int)p->u32LastTransmitSize / 2;
  U8* pu8Buffer = pu8BlockBuffer(p, words + 1);
  // Only the final block carries ACC_LAST_BLOCK_FLAG in its sequence register. A resend reuses
  // pu8Current and the size, because both move only after an acknowledged block.
  const U16 sequence =
      p->eInternalStatus == SENDING_LAST_RECORD ? (U16)(p->u16Sequence | ACC_LAST_BLOCK_FLAG) : p->u16Sequence;
  U_ACCESSORY_vInsertRegister(pu8Buffer, 0, sequence);
  U_ACCESSORY_vStuffBuffer(pu8Buffer, p->pu8Current, 1, words, p->eEndian);
  vPost(p, pu8Buffer);
}

void U_ACCESSORY_vSendLastBlock(ACCESSORY_CODE_UPDATE* p) {
  p->eInternalStatus = SENDING_LAST_RECORD;
  U_ACCESSORY_vSendCurrentBlock(p);
}

void U_ACCESSORY_vSendNextBlock(ACCESSORY_CODE_UPDATE* p) {
  // Exactly ACC_BLOCK_IMAGE_BYTES left still goes as the last block. For example, with 64-byte
  // blocks and 100 bytes left, 64 go now and 36 follow as the last block.
  if (p->u32BytesLeft > ACC_BLOCK_IMAGE_BYTES) {
    p->u32LastTransmitSize = ACC_BLOCK_IMAGE_BYTES;
    U_ACCESSORY_vSendCurrentBlock(p);
  } else {
    p->u32LastTransmitSize = p->u32BytesLeft;
    U_ACCESSORY_vSendLastBlock(p);
  }
}

void* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, const U8* pu8Program, U32 u32CodeSize, MBOX mboxHost,
                                      U32 u32FirstWord, U32 u32ResponseCode1, DESTINATION_ENDIAN_MODE eEndian) {
  // Odd sizes are refused because every block is sent as whole 16-bit words, and images shorter
  // than block 0 are refused because block 0 always sends ACC_BLOCK0_IMAGE_BYTES.
  if (pu8Program == nullptr || u32CodeSize < ACC_BLOCK0_IMAGE_BYTES || (u32CodeSize & 1) != 0) {
    log_me("ACC: image of %u bytes not downloadable to unit %u", (unsigned)u32CodeSize, (unsigned)u8AccessoryAddress);
    return nullptr;
  }
  auto* p = static_cast<ACCESSORY_CODE_UPDATE*>(H_MEMORY_pvMalloc(sizeof(ACCESSORY_CODE_UPDATE)));
  memset(p, 0, sizeof *p);
  p->mboxAccComm = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
  p->mboxHost = mboxHost;
  p->pu8CodeStart = pu8Program;
  p->pu8Current = pu8Program;
  // Sent high register first; a little-endian accessory takes the halves
  // the other way round.
  p->u32FirstWord = eEndian == DESTINATION_LITTLE_ENDIAN ? (u32FirstWord << 16) | (u32FirstWord >> 16) : u32FirstWord;
  p->u16Sequence = 0;
  p->eInternalStatus = SENDING_SWITCH_TO_PROGRAM_MODE;
  p->u32ImageSize = u32CodeSize;
  p->u32BytesLeft = u32CodeSize;
  p->u8AccessoryAddress = u8AccessoryAddress;
  // Two retries allow three attempts per step. Each acknowledged step resets the count.
  p->u32RetryCount = 2;
  p->u32ResponseCode1 = u32ResponseCode1;
  p->eEndian = eEndian;
  U_ACCESSORY_vSendShiftToProgramMode(p);
  return p;
}

namespace {

// Runs only after an acknowledgement, moving past the bytes just sent and numbering the next
// block.
void vAdvance(ACCESSORY_CODE_UPDATE* p) {
  ++p->u16Sequence;
  p->pu8Current += p->u32LastTransmitSize;
  p->u32BytesLeft -= p->u32LastTransmitSize;
}

// A retry, or FALSE when none is left.
bool bRetry(ACCESSORY_CODE_UPDATE* p) {
  if (p->u32RetryCount == 0) return false;
  --p->u32RetryCount;
  return true;
}

}  // namespace

// Takes each accessory reply for the download and sends the next request. The reply and its shared
// buffer are freed first in every case, even with no control block. Once the result is not
// DOWNLOAD_RUNNING the control block is freed too, so the caller must drop its pointer.
E_STATUS U_ACCESSORY_eProcessProgramming(void* pvControl, MSG_SEND_2_ACCESSORY* pMsg) {
  auto* p = static_cast<ACCESSORY_CODE_UPDATE*>(pvControl);
  const bool good = U_ACCESSORY_bTransmitGood(pMsg) != FALSE;
  H_MEMORY_vFree(pMsg->pu8Receive);
  H_MEMORY_vFree(pMsg);
  if (p == nullptr) return DOWNLOAD_FAIL;
  E_STATUS result = DOWNLOAD_RUNNING;
  switch (p->eInternalStatus) {
    case SENDING_SWITCH_TO_PROGRAM_MODE:
      if (good) {
        // Waits ACC_PROGRAM_MODE_WAIT_MS after the switch is acknowledged before sending block 0.
        L_CLOCK_Sleep(ACC_PROGRAM_MODE_WAIT_MS);
        p->eInternalStatus = SENDING_RECORD_0;
        p->u32RetryCount = 2;
        U_ACCESSORY_vSendBlock0(p);
      } else {
        L_CLOCK_Sleep(ACC_RETRY_WAIT_MS);
        if (bRetry(p)) {
          U_ACCESSORY_vSendShiftToProgramMode(p);
        } else {
          result = DOWNLOAD_FAIL;
        }
      }
      break;
    case SENDING_RECORD_0:
    case SENDING_DATA:
      if (good) {
        vAdvance(p);
        p->eInternalStatus = SENDING_DATA;
        p->u32RetryCount = 2;
        U_ACCESSORY_vSendNextBlock(p);
      } else {
        L_CLOCK_Sleep(ACC_RETRY_WAIT_MS);
        if (!bRetry(p)) {
          result = DOWNLOAD_FAIL;
        } else if (p->eInternalStatus == SENDING_RECORD_0) {
          U_ACCESSORY_vSendBlock0(p);
        } else {
          U_ACCESSORY_vSendCurrentBlock(p);
        }
      }
      break;
    case SENDING_LAST_RECORD:
      if (good) {
        result = DOWNLOAD_SUCCESS;
      } else if (!bRetry(p)) {
        result = DOWNLOAD_FAIL;
      } else {
        L_CLOCK_Sleep(ACC_RETRY_WAIT_MS);
        U_ACCESSORY_vSendLastBlock(p);
      }
      break;
    default:
      result = DOWNLOAD_FAIL;
      break;
  }
  if (result != DOWNLOAD_RUNNING) H_MEMORY_vFree(p);
  return result;
}
