// The weather receiver's registers: requests, block readers, the common reply
// handling with its retries, and the reply dispatch by tag.
#include <string.h>

#include "source/accessory/u_accessory.h"
#include "source/lsvc/lsvc.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"

namespace {

// Mailbox of the accessory task. Link() fetches it on first use, or T_SATWX_DATA_vSetLinkMailbox
// sets it. The flag, not a zero mailbox, marks it as known, so a mailbox that was set is never
// fetched over.
MBOX s_mboxLink = 0;
bool s_bLinkKnown = false;
// Shared try counter for the reset, attention, debug and clear-memory exchanges. Only
// T_SATWX_DATA_vZeroTaskRetries zeroes it, so each of those exchanges must be started after that
// call.
U32 s_u32TaskRetries = 0;
// Busy answers in a row, per tag.
U32 s_au32Busy[SATWX_TAG_POINT_REPLY + 1] = {};

// The fetch runs at most once. Every later call returns the cached mailbox, even if the fetch gave
// 0.
MBOX Link() {
  if (!s_bLinkKnown) {
    s_mboxLink = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
    s_bLinkKnown = true;
  }
  return s_mboxLink;
}

// Sends a read of nRegisters registers starting at u16Register. The dispatch below reads the tag
// and the try number back from the reply as private1 and private2.
void Read(U32 u32Tag, U32 u32Try, U16 u16Register, int nRegisters) {
  U_ACCESSORY_vSendReceiveMessage(u32Tag, u32Try, Link(), M_SATWX_DATA, u16Register, nRegisters, SATWX_ADDRESS);
}

// The reply's n-th register, counted from 0.
U16 Register(const MSG_SEND_2_ACCESSORY* pMsg, int n) { return U_ACCESSORY_vExtractRegister(pMsg->pu8Receive, n); }

// One fixed read: its tag, the number of registers a good reply must hold, the step that resends
// it with a try number, and the follow-on that takes a good reply.
struct READ_ROW {
  U32 u32Tag;
  U32 u32Registers;
  SATWX_STEP pRetry;
  SATWX_FOLLOW_ON pFollowOn;
};

// A tag listed here is matched before the dispatch's switch, so a switch case for the same tag
// would never be reached.
const READ_ROW s_aReadRows[] = {
    {SATWX_TAG_POLL, SATWX_POLL_REGISTERS, T_SATWX_DATA_vSendPoll, T_SATWX_DATA_vProcessPoll},
    {SATWX_TAG_POWERUP, SATWX_POWERUP_REGISTERS, T_SATWX_DATA_vRequestPowerUpConfirm,
     T_SATWX_DATA_vProcessPowerUpConfirm},
    {SATWX_TAG_SIGNAL, SATWX_SIGNAL_REGISTERS, T_SATWX_DATA_vRequestEnhancedSignalQuality,
     T_SATWX_DATA_vProcessEnhancedSignalQuality},
    {SATWX_TAG_SW_VERSION, SATWX_SW_VERSION_REGISTERS, T_SATWX_DATA_vRequestSoftwareVersionInfo,
     T_SATWX_DATA_vProcessSoftwareVersion},
    {SATWX_TAG_HW_VERSION, SATWX_HW_VERSION_REGISTERS, T_SATWX_DATA_vRequestHardwareVersionInfo,
     T_SATWX_DATA_vProcessHardwareVersion},
    {SATWX_TAG_MODULE_VERSION, SATWX_MODULE_VERSION_REGISTERS, T_SATWX_DATA_vRequestSoftwareModuleVersionInfo,
     T_SATWX_DATA_vProcessSoftwareModuleVersion},
};

}  // namespace

// ------------------------------------------------------------ block readers

BOOLEAN T_SATWX_DATA_bReadByteBlock(const MSG_SEND_2_ACCESSORY* pMsg, int nRegisters, U8* pu8Bytes) {
  // A reply that does not hold the registers leaves pu8Bytes untouched. Otherwise the registers
  // are unpacked high byte first: a register of 0x1234 becomes 0x12, 0x34. pu8Bytes must hold 2 *
  // nRegisters bytes.
  if (!U_ACCESSORY_bReplyHolds(pMsg, nRegisters)) {
    log_me("SATWX: reply of tag %u is not a read of %d registers", (unsigned)pMsg->private1, nRegisters);
    return FALSE;
  }
  for (int k = 0; k < nRegisters; ++k) {
    const U16 value = Register(pMsg, k);
    pu8Bytes[2 * k] = (U8)(value >> 8);
    pu8Bytes[2 * k + 1] = (U8)value;
  }
  return TRUE;
}

// Six registers in a fixed order. Only the low byte of the fourth register is kept as the debug
// flag.
BOOLEAN T_SATWX_DATA_bReadPollBlock(const MSG_SEND_2_ACCESSORY* pMsg, SATWX_POLL_BLOCK* pBlock) {
  if (!U_ACCESSORY_bReplyHolds(pMsg, SATWX_POLL_REGISTERS)) {
    log_me("SATWX: poll reply is not a read of %d registers", SATWX_POLL_REGISTERS);
    return FALSE;
  }
  pBlock->u16Attention = Register(pMsg, 0);
  pBlock->u16ConnectionStatus = Register(pMsg, 1);
  pBlock->u16SignalStrength = Register(pMsg, 2);
  pBlock->u8DebugEnable = (U8)Register(pMsg, 3);
  pBlock->u16AlertStatus = Register(pMsg, 4);
  pBlock->u16DataAge = Register(pMsg, 5);
  return TRUE;
}

BOOLEAN T_SATWX_DATA_bReadSignalBlock(const MSG_SEND_2_ACCESSORY* pMsg, U16* pu16Age,
                                      CBM_ENHANCED_SIGNAL_QUALITY* pSignal) {
  // The first register is the age. The signal structure is then built from the bytes after it.
  U8 bytes[2 * SATWX_SIGNAL_REGISTERS];
  if (!T_SATWX_DATA_bReadByteBlock(pMsg, SATWX_SIGNAL_REGISTERS, bytes)) return FALSE;
  *pu16Age = (U16)(bytes[0] << 8 | bytes[1]);
  // Registers 81-85 and the high byte of 86 are bytes 0-10; 87 on are 11 on.
  U8 out[sizeof(CBM_ENHANCED_SIGNAL_QUALITY)];
  // The first copy starts at byte 2, past the age register. The second starts at byte 14, which
  // skips byte 13. With S the size of the structure, bytes up to S + 2 are read, so 2 *
  // SATWX_SIGNAL_REGISTERS must be at least S + 3.
  memcpy(out, bytes + 2, 11);
  memcpy(out + 11, bytes + 14, sizeof out - 11);
  memcpy(pSignal, out, sizeof out);
  return TRUE;
}

// ------------------------------------------------------------ requests

void T_SATWX_DATA_vSetLinkMailbox(MBOX mboxLink) {
  // Once set, this mailbox is used by every later request, and Link() no longer fetches.
  s_mboxLink = mboxLink;
  s_bLinkKnown = true;
}

// Each request passes its try number through as the read's parameter. The dispatch passes that
// number plus one to the retry, so it rises by one per resend.
void T_SATWX_DATA_vSendPoll(U32 u32Try) { Read(SATWX_TAG_POLL, u32Try, SATWX_REG_POLL, SATWX_POLL_REGISTERS); }
void T_SATWX_DATA_vRequestPowerUpConfirm(U32 u32Try) {
  Read(SATWX_TAG_POWERUP, u32Try, SATWX_REG_POWERUP, SATWX_POWERUP_REGISTERS);
}
void T_SATWX_DATA_vRequestEnhancedSignalQuality(U32 u32Try) {
  Read(SATWX_TAG_SIGNAL, u32Try, SATWX_REG_SIGNAL, SATWX_SIGNAL_REGISTERS);
}
void T_SATWX_DATA_vRequestSoftwareVersionInfo(U32 u32Try) {
  Read(SATWX_TAG_SW_VERSION, u32Try, SATWX_REG_SW_VERSION, SATWX_SW_VERSION_REGISTERS);
}
void T_SATWX_DATA_vRequestHardwareVersionInfo(U32 u32Try) {
  Read(SATWX_TAG_HW_VERSION, u32Try, SATWX_REG_HW_VERSION, SATWX_HW_VERSION_REGISTERS);
}
void T_SATWX_DATA_vRequestSoftwareModuleVersionInfo(U32 u32Try) {
  Read(SATWX_TAG_MODULE_VERSION, u32Try, SATWX_REG_MODULE_VERSION, SATWX_MODULE_VERSION_REGISTERS);
}

void T_SATWX_DATA_vWriteRegister(U16 u16Register, U16 u16Value, U32 u32Tag, U32 u32Parameter) {
  // A single-register write is a block write of one register.
  T_SATWX_DATA_vWriteRegisters(u16Register, &u16Value, 1, u32Tag, u32Parameter);
}

void T_SATWX_DATA_vWriteRegisters(U16 u16Register, const U16* pu16Values, int nRegisters, U32 u32Tag,
                                  U32 u32Parameter) {
  // The buffer is sized for nRegisters. Bytes 2 and 3 carry the start register, high byte first,
  // and the values follow. The tag and the parameter travel with the message and come back in the
  // reply.
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(nRegisters, SATWX_ADDRESS);
  frame[2] = (U8)(u16Register >> 8);
  frame[3] = (U8)u16Register;
  for (int k = 0; k < nRegisters; ++k) U_ACCESSORY_vInsertRegister(frame, k, pu16Values[k]);
  U_ACCESSORY_vSendTransmitMessage(frame, u32Tag, u32Parameter, Link(), M_SATWX_DATA);
}

void T_SATWX_DATA_vReadRegisters(U16 u16Register, int nRegisters, U32 u32Tag, U32 u32Parameter) {
  // The parameter goes in the try slot of the read, so it returns as the reply's private2.
  Read(u32Tag, u32Parameter, u16Register, nRegisters);
}

// The retries of these four count in the task's counter, which the first
// send of each zeroes; a retry goes through the same function, so the
// counter is zeroed by the caller that starts the exchange, not here.
void T_SATWX_DATA_vSendReset(U32) {
  // The argument is ignored. The dispatch resends with 0.
  T_SATWX_DATA_vWriteRegister(SATWX_REG_RESET, SATWX_RESET_VALUE, SATWX_TAG_RESET, 0);
}
void T_SATWX_DATA_vClearAttentionFlag(U32 u32Attention) {
  // The low 16 bits of the flags are written, and the full value goes as the parameter. A retry
  // therefore rewrites the same flags from the reply's private2.
  T_SATWX_DATA_vWriteRegister(SATWX_REG_ATTENTION_CLEAR, (U16)u32Attention, SATWX_TAG_ATTENTION, u32Attention);
}
void T_SATWX_DATA_vSendDebugMode(U32 u32On) {
  // Any nonzero argument writes 1. The original value still goes as the parameter for a retry.
  T_SATWX_DATA_vWriteRegister(SATWX_REG_DEBUG, u32On != 0 ? 1 : 0, SATWX_TAG_DEBUG, u32On);
}
void T_SATWX_DATA_vSendClearMemory(U32) {
  T_SATWX_DATA_vWriteRegister(SATWX_REG_CLEAR_MEMORY, SATWX_CLEAR_MEMORY_VALUE, SATWX_TAG_CLEAR_MEMORY, 0);
}

U32 T_SATWX_DATA_u32TaskRetries(void) { return s_u32TaskRetries; }
void T_SATWX_DATA_vZeroTaskRetries(void) { s_u32TaskRetries = 0; }

// ------------------------------------------------------------ reply handling

BOOLEAN T_SATWX_DATA_bHandleResponse(MSG_SEND_2_ACCESSORY* pMsg, U32 u32Registers, SATWX_STEP pRetry,
                                     U32 u32RetryParameter, U32* pu32Counter, SATWX_FOLLOW_ON pFollowOn,
                                     U32 u32FollowOnParameter, SATWX_STEP pError, U32 u32ErrorParameter) {
  static constexpr ACC_REPLY_RULE rule = {SATWX_MAX_TRIES + 1, SATWX_BUSY_LIMIT};
  // A tag above SATWX_TAG_POINT_REPLY shares busy counter 0, which keeps the index inside
  // s_au32Busy.
  const U32 tag = pMsg->private1 <= SATWX_TAG_POINT_REPLY ? pMsg->private1 : 0;
  const ACC_REPLY_VERDICT verdict =
      U_ACCESSORY_eJudgeReply(pMsg, (int)u32Registers, rule, pu32Counter, &s_au32Busy[tag]);
  // The follow-on reads the reply before it is freed. It must not keep the pointer.
  if (verdict == ACC_REPLY_GOOD) {
    if (pFollowOn != nullptr) pFollowOn(pMsg, u32FollowOnParameter);
    U_ACCESSORY_vFreeReply(pMsg);
    return TRUE;
  }
  // The mismatch is logged only when the transmit itself went through.
  if (U_ACCESSORY_bTransmitGood(pMsg)) {
    log_me("SATWX: reply of tag %u does not hold the %u registers asked", (unsigned)pMsg->private1,
           (unsigned)u32Registers);
  }
  if (verdict == ACC_REPLY_BUSY_GIVEN_UP) {
    log_me("SATWX: receiver busy %u times for tag %u; given up", (unsigned)SATWX_BUSY_LIMIT,
           (unsigned)pMsg->private1);
  }
  // The reply is freed before the retry or error step. Those steps send new requests and never
  // touch pMsg.
  U_ACCESSORY_vFreeReply(pMsg);
  // TRUE means the reply was taken or a resend is on its way. FALSE comes only when the exchange
  // has been given up.
  if (verdict == ACC_REPLY_AGAIN) {
    L_CLOCK_Sleep(SATWX_RETRY_PAUSE_MS);
    if (pRetry != nullptr) pRetry(u32RetryParameter);
    return TRUE;
  }
  // Without an error step, a given-up exchange ends with the logs alone.
  if (pError != nullptr) {
    L_CLOCK_Sleep(SATWX_RETRY_PAUSE_MS);
    pError(u32ErrorParameter);
  }
  return FALSE;
}

// Each path in this function either hands the reply to a handler or frees it.
void T_SATWX_DATA_vHandleAccessoryReply(MSG_SEND_2_ACCESSORY* pMsg) {
  const U32 tag = pMsg->private1;
  for (const READ_ROW& row : s_aReadRows) {
    if (row.u32Tag != tag) continue;
    // The counter of these reads travels in the request itself.
    U32 counter = pMsg->private2;
    // The judge may move the local copy, but that value is dropped. The next try travels as
    // private2 + 1 in the resent request, so a reply of try 2 resends as try 3.
    const U32 next = pMsg->private2 + 1;
    (void)T_SATWX_DATA_bHandleResponse(pMsg, row.u32Registers, row.pRetry, next, &counter, row.pFollowOn, 0,
                                       nullptr, 0);
    return;
  }
  switch (tag) {
    case SATWX_TAG_RESET: {
      // The status is read before the handling runs. Only a reset given up after a successful
      // programming sets the fatal status.
      const bool afterDownload = T_SATWX_DATA_u32AccessoryStatus() == ACCESSORY_PROGRAMMING_SUCCESSFUL;
      if (!T_SATWX_DATA_bHandleResponse(pMsg, 0, T_SATWX_DATA_vSendReset, 0, &s_u32TaskRetries,
                                        T_SATWX_DATA_vRestartAfterReset, 0, nullptr, 0) &&
          afterDownload) {
        T_SATWX_DATA_vSetAccessoryStatus(ACCESSORY_FATAL_ERROR_RESETING);
      }
      return;
    }
    case SATWX_TAG_ATTENTION:
      (void)T_SATWX_DATA_bHandleResponse(pMsg, 0, T_SATWX_DATA_vClearAttentionFlag, pMsg->private2,
                                         &s_u32TaskRetries, nullptr, 0, nullptr, 0);
      return;
    case SATWX_TAG_DEBUG:
      (void)T_SATWX_DATA_bHandleResponse(pMsg, 0, T_SATWX_DATA_vSendDebugMode, pMsg->private2, &s_u32TaskRetries,
                                         nullptr, 0, nullptr, 0);
      return;
    case SATWX_TAG_CLEAR_MEMORY:
      (void)T_SATWX_DATA_bHandleResponse(pMsg, 0, T_SATWX_DATA_vSendClearMemory, 0, &s_u32TaskRetries, nullptr, 0,
                                         nullptr, 0);
      return;
    case SATWX_TAG_TILE_REQUEST:
    case SATWX_TAG_TILE_PART:
      T_SATWX_DATA_vHandleTileReply(pMsg);
      return;
    case SATWX_TAG_PLACES:
    case SATWX_TAG_POINT_REQUEST:
    case SATWX_TAG_POINT_REPLY:
      T_SATWX_DATA_vHandlePlaceReply(pMsg);
      return;
    default:
      // An unknown tag is freed here so its reply is not held.
      log_me("SATWX: reply of tag %u dropped", (unsigned)tag);
      U_ACCESSORY_vFreeReply(pMsg);
      return;
  }
}
