// Downrigger command sequences: each pending bit becomes a chain of register
// requests to the controller, one in flight at a time; every reply that comes
// back is dispatched on its response code and either starts the next
// request, repeats the last (at most twice, 20 ms after the failure) or ends
// the chain. Without bus traffic (simulation, controller on the other head)
// the bits act on the records at once.
#include <string.h>

#include "source/accessory/t_downrigger_state.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/startup/t_gateway.h"

namespace downrigger {
namespace {

// Both the resend and the error step sleep this long inside the reply handler, so the task that
// handles replies is blocked for that time.
constexpr U32 RETRY_WAIT_MS = 20;
// Counted in s_nResponseRetryCount, which every row shares: with 2, failures one and two raise the
// count to 1 and 2 and resend, and a third makes it 3 and goes on to the final-failure path.
constexpr U32 RETRIES = 2;
// Counted down once per status reply. While it is still above zero after the decrement, an off or
// manual report leaves the record active, so the tenth reply is the first that can deactivate it.
constexpr U8 REMOTE_ACTIVATE_REPORTS = 10;

// ------------------------------------------------------------ requests
void vWrite(U16 u16Start, const U16* pu16Values, U32 u32Count, U32 u32Code) {
  // The start register goes high byte first into bytes 2 and 3, and the values follow it. u32Code
  // names the s_aRows entry that will handle the reply.
  U8* buffer = U_ACCESSORY_pu8GetTxMessageBuffer((int)u32Count, DR_ADDRESS);
  buffer[2] = (U8)(u16Start >> 8);
  buffer[3] = (U8)u16Start;
  for (U32 i = 0; i < u32Count; ++i) U_ACCESSORY_vInsertRegister(buffer, (int)i, pu16Values[i]);
  U_ACCESSORY_vSendTransmitMessage(buffer, u32Code, 0, s_mboxAccTsk, M_DOWNRIGGER);
}
// The value is cut to 16 bits, so 70000 would go out as 4464.
void vWrite1(U16 u16Register, U32 u32Value, U32 u32Code) {
  const U16 v = (U16)u32Value;
  vWrite(u16Register, &v, 1, u32Code);
}
void vRead(U16 u16Start, U32 u32Count, U32 u32Code) {
  U_ACCESSORY_vSendReceiveMessage(u32Code, 0, s_mboxAccTsk, M_DOWNRIGGER, u16Start, (int)u32Count, DR_ADDRESS);
}

// Registers a reply holds: its byte count, bounded by the bytes there are.
U32 u32Registers(const U8* pu8Reply, U32 u32Bytes) {
  // Three header bytes come before the registers, and byte 2 is the byte count, so a reply shorter
  // than three bytes holds no registers.
  if (pu8Reply == nullptr || u32Bytes < 3) return 0;
  // For example, an 11-byte reply that claims 10 data bytes gives min(5, 4) = 4 registers.
  const U32 told = pu8Reply[2] / 2u, there = (u32Bytes - 3) / 2;
  return told < there ? told : there;
}
U16 u16Reg(const U8* pu8Reply, U32 i) { return U_ACCESSORY_vExtractRegister(pu8Reply, (int)i); }
// The register is read as signed, so 0xFFFE becomes -2 and is clamped to 0.
U32 u32Depth(const U8* pu8Reply, U32 i) {
  const S16 d = (S16)u16Reg(pu8Reply, i);
  return d > 0 ? (U32)d : 0;
}
// Clamps a reported count to the size of s_aDownrigger, because every walk bounded by the count
// indexes that array.
U8 u8Capped(U16 u16Count) { return (U8)(u16Count > DR_MAX_DOWNRIGGERS ? DR_MAX_DOWNRIGGERS : u16Count); }

// Every sequence bounds its walk by this atomic count, not by DR_MAX_DOWNRIGGERS.
U32 u32Count(void) { return s_u8NumDownRiggers; }

// First downrigger (0-5) with the flag; 6 when none.
U8 u8FirstFlagged(U8 DOWNRIGGER_CONTROL::*pFlag) {
  // Scans every slot whatever the count, so a caller must compare the result with u32Count() when
  // a flag above the count must not start a request.
  for (U8 k = 0; k < DR_MAX_DOWNRIGGERS; ++k) {
    if (s_aDownrigger[k].*pFlag) return k;
  }
  return DR_MAX_DOWNRIGGERS;
}
// Next flagged downrigger after the current one and below the count;
// DR_MAX_DOWNRIGGERS (or the count) when none.
bool bNextFlagged(U8 DOWNRIGGER_CONTROL::*pFlag) {
  // When the current index is already at or past the count, the loop does not run, the stored
  // index becomes one past the old value, and the result is false.
  U8 k = (U8)(s_u8CurrentDownrigger + 1);
  while (k < u32Count() && !(s_aDownrigger[k].*pFlag)) ++k;
  // The index is stored even when none is found, so a later step sees an out-of-range index and
  // ends.
  s_u8CurrentDownrigger = k;
  return k < u32Count();
}

// Only the active-sequence marker is cleared; the pending bits, the current index and the records
// keep their values.
void vEnd(void) { s_nActiveSequence = 0; }

// ------------------------------------------------------------ unit counts
// A changed count of downriggers (probes): the menus follow, and a count of
// 0 leaves the records waiting for the controller (forgets the probe).
bool bTakeCounts(U8 u8Downriggers, U8 u8Probes) {
  bool changed = false;
  // Compares with the last count seen, so a repeat of the same count reports no change.
  if (u8Downriggers != s_u8LastNumDwnrggrs) {
    s_u8NumDownRiggers = u8Downriggers;
    // A count of zero resets every slot, not just those below the old count: each becomes inactive
    // and power-lost, and drops any unsent config or sync.
    if (u8Downriggers == 0) {
      for (DOWNRIGGER_CONTROL& d : s_aDownrigger) {
        d.bDownriggerActive = d.bConfigChanged = d.bSyncPending = FALSE;
        d.bCommsPowerLoss = TRUE;
      }
    }
    s_u8LastNumDwnrggrs = u8Downriggers;
    changed = true;
  }
  // Written outside the branch too, so the atomic count always matches the reply.
  s_u8NumDownRiggers = u8Downriggers;
  s_u8ActiveSnts = u8Probes;
  if (u8Probes != s_u8LastNumSNTs) {
    s_u8LastNumSNTs = u8Probes;
    // After the keys are deleted, the infobox semaphore is signalled.
    if (u8Probes == 0) {
      s_tWhichSNT = SNT_UNKNOWN;
      H_DATABASE_vDeleteEntry(FCID("BST1"));
      H_DATABASE_vDeleteEntry(FCID("IST1"));
      (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    }
    changed = true;
  }
  // True when either count differs from its last value; callers rebuild the menus on true.
  return changed;
}

// ------------------------------------------------------------ dispatch table
enum FOLLOW : U32 { F_NONE, F_STEP, F_REPLY };
using STEP = void (*)(U32);
using REPLY = void (*)(const U8*, U32);
// One row per response code: what to resend after a failure, what runs next after a good write,
// which handler takes a good read, and whether a final failure ends the sequence.
struct ROW {
  U32 u32Code;
  // Called with u32RetryArg after a retryable failure.
  STEP pRetry;
  U32 u32RetryArg;
  // Used only when pReply is null.
  STEP pFollow;
  U32 u32FollowArg;
  // Gets the raw reply and its byte count, and picks the next request itself.
  REPLY pReply;
  // When false, a final failure leaves s_nActiveSequence as it was.
  bool bErrorHandler;
  U32 u32ReadRegisters;  // a read's register count (0: a write, or sized at run time)
};
// A follow argument of 1 advances to the next flagged unit, and 0 repeats the current one.
// Two-write commands chain in pairs: manual depth then manual mode, and stop depth then stop mode,
// where the second write advances. A code missing from the table gets no handling beyond freeing
// the reply.
const ROW s_aRows[] = {
    {DR_RSP_RESET, &T_DOWNRIGGER_vTransmitReset, 0, nullptr, 0, nullptr, false, 0},
    {DR_RSP_UNIT_COUNTS, &T_DOWNRIGGER_vUpdateActiveUnits, 0, nullptr, 0, &T_DOWNRIGGER_vSaveActiveUnits, false, 3},
    {DR_RSP_RECOVERY_STATUS, &T_DOWNRIGGER_vRequestDownriggerStatus, DR_RSP_RECOVERY_STATUS, nullptr, 0,
     &T_DOWNRIGGER_vSaveRecoveryStatus, true, 0},
    {DR_RSP_READ_CONFIG, &T_DOWNRIGGER_vReadDownRiggerConfig, DR_RSP_READ_CONFIG, nullptr, 0,
     &T_DOWNRIGGER_vSaveDownRiggerConfig, true, 13},
    {DR_RSP_MODE, &T_DOWNRIGGER_vChangeModeNextDownrigger, 0, &T_DOWNRIGGER_vChangeModeNextDownrigger, 1, nullptr,
     true, 0},
    {DR_RSP_MANUAL_DEPTH, &T_DOWNRIGGER_vChangeModeNextDownrigger, 0, &T_DOWNRIGGER_vChangeManualMode, 0, nullptr,
     true, 0},
    {DR_RSP_MANUAL_MODE, &T_DOWNRIGGER_vChangeManualMode, 0, &T_DOWNRIGGER_vChangeModeNextDownrigger, 1, nullptr,
     true, 0},
    {DR_RSP_PARK, &T_DOWNRIGGER_vParkNextDownrigger, 0, &T_DOWNRIGGER_vParkNextDownrigger, 1, nullptr, true, 0},
    {DR_RSP_PARK_ALL, &T_DOWNRIGGER_vStartParkAllSequence, 0, &T_DOWNRIGGER_vEndParkAllSequence, 0, nullptr, true,
     0},
    {DR_RSP_STOP_DEPTH, &T_DOWNRIGGER_vStopNextDownrigger, 0, &T_DOWNRIGGER_vSendStopMode, 0, nullptr, true, 0},
    {DR_RSP_STOP_MODE, &T_DOWNRIGGER_vSendStopMode, 0, &T_DOWNRIGGER_vStopNextDownrigger, 1, nullptr, true, 0},
    {DR_RSP_STOP_ALL, &T_DOWNRIGGER_vStartStopAllSequence, 0, &T_DOWNRIGGER_vEndStopAll, 0, nullptr, true, 0},
    {DR_RSP_STATUS, &T_DOWNRIGGER_vRequestDownriggerStatus, DR_RSP_STATUS, nullptr, 0,
     &T_DOWNRIGGER_vSaveStatusResponse, true, 0},
    {DR_RSP_PROBE, &T_DOWNRIGGER_vReadFishData, DR_RSP_PROBE, nullptr, 0, &T_DOWNRIGGER_vSaveFishData, true, 5},
    {DR_RSP_WRITE_CONFIG, &T_DOWNRIGGER_vUpdateNextDownrigger, 0, &T_DOWNRIGGER_vUpdateNextDownrigger, 1, nullptr,
     true, 0},
    {DR_RSP_VERIFY_CONFIG, &T_DOWNRIGGER_vVerifyConfigNextDownrigger, 0, nullptr, 0,
     &T_DOWNRIGGER_vValidateDownriggerConfig, true, 14},
};

// The response rule: a good reply resets the retry count and runs the
// follow-up; exceptions 2 and 3 end at once; other failures are sent again
// up to twice, 20 ms after the failure; the final failure runs the error
// step. A read reply shorter than asked counts as a failure.
void vRespond(const ROW& row, MSG_SEND_2_ACCESSORY* m, U32 u32Needed) {
  const U8* reply = m->pu8Receive;
  bool good = U_ACCESSORY_bTransmitGood(m) != FALSE;
  // Reads pass their register count and writes pass 0, so any good write reply passes. For
  // example, a config read of 13 answered with 12 registers is retried.
  if (good && u32Registers(reply, m->u32RxCount) < u32Needed) {
    log_me("DOWNRIGGER: reply %u carries %u of %u registers", (unsigned)row.u32Code,
           (unsigned)u32Registers(reply, m->u32RxCount), (unsigned)u32Needed);
    good = false;
  }
  if (good) {
    s_nResponseRetryCount = 0;
    // A reply handler takes precedence over pFollow.
    if (row.pReply != nullptr) {
      row.pReply(reply, m->u32RxCount);
    } else if (row.pFollow != nullptr) {
      row.pFollow(row.u32FollowArg);
    }
    return;
  }
  // An exception is read only from a reply that came back with at least three bytes; a timeout or
  // transport error gives exception 0, which is retried.
  const bool arrived = m->error == ERROR_NO_ERROR && m->pu8Receive != nullptr && m->u32RxCount >= 3;
  // A reply whose second byte has its top bit set carries its exception code in the third byte.
  const U8 exception = arrived && (reply[1] & 0x80) != 0 ? reply[2] : 0;
  // Because of short-circuiting, exceptions 2 and 3 never raise the counter and go straight to the
  // final-failure path.
  if (exception != 2 && exception != 3 && ++s_nResponseRetryCount <= RETRIES) {
    // The resend runs from inside the reply handler after this pause.
    L_CLOCK_Sleep(RETRY_WAIT_MS);
    row.pRetry(row.u32RetryArg);
    return;
  }
  log_me("DOWNRIGGER: request %u failed (error %d, exception %u)", (unsigned)row.u32Code, (int)m->error,
         (unsigned)exception);
  s_nResponseRetryCount = 0;
  // Only a reset failing after successful programming sets the fatal state; at other times a reset
  // failure is only logged.
  if (row.u32Code == DR_RSP_RESET && s_eAccesoryStatus == ACCESSORY_PROGRAMMING_SUCCESSFUL) {
    s_eAccesoryStatus = ACCESSORY_FATAL_ERROR_RESETING;
  }
  // The reset and unit-count rows have no error step, so their final failure ends nothing.
  if (row.bErrorHandler) {
    L_CLOCK_Sleep(RETRY_WAIT_MS);
    T_DOWNRIGGER_vHandleSequenceError(0);
  }
}

// Called last by the dispatcher, since m and its buffers are gone afterwards.
void vFreeReply(MSG_SEND_2_ACCESSORY* m) {
  H_MEMORY_vFree(m->pu8Receive);
  // Transmit and receive may share one block, which must be freed only once.
  if (m->pu8Transmit != m->pu8Receive) H_MEMORY_vFree(m->pu8Transmit);
  H_MEMORY_vFree(m);
}

// ------------------------------------------------------------ mode sending
void vSendMode(U32 n) {
  // Manual mode first writes the target depth into the unit's block, and DR_RSP_MANUAL_DEPTH's
  // follow-up then writes the mode. Other modes write only the mode register at the block start.
  const DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
  if (d.u32Mode == DL_MODE_MANUAL) {
    vWrite1((U16)(DR_u16Block(n) + DRB_TARGET), d.u32ManualDepth, DR_RSP_MANUAL_DEPTH);
  } else {
    vWrite1(DR_u16Block(n), d.u32Mode, DR_RSP_MODE);
  }
}

void vWriteConfig(U32 n) {
  const DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
  // Laid out in register order: index 0 is the mode at the block start and index 13 the manual
  // depth. Each value is cut to 16 bits.
  U16 v[14] = {(U16)d.u32Mode,        (U16)d.u32SpeedUp,   (U16)d.u32SpeedDown,           (U16)d.u32CycleTimeSeconds,
               (U16)d.u32Wave,        (U16)d.u32PosIonCtrlVoltsX10, (U16)d.u32Reel,        (U16)d.u32ParkDepth,
               (U16)d.u32Offset,      (U16)d.u32MaxDepth,  (U16)d.u32UpperLimit,          (U16)d.u32LowerLimit,
               (U16)d.u32MaxBottom,   (U16)d.u32ManualDepth};
  // An active unit also gets its mode, and the manual depth only in manual mode (13 or 14
  // registers). An inactive unit gets registers 1 to 12, which leaves the controller's mode and
  // target alone.
  if (d.bDownriggerActive) {
    vWrite(DR_u16Block(n), v, d.u32Mode == DL_MODE_MANUAL ? 14 : 13, DR_RSP_WRITE_CONFIG);
  } else {
    vWrite((U16)(DR_u16Block(n) + 1), v + 1, 12, DR_RSP_WRITE_CONFIG);
  }
}

// The read-back pass that starts after the last config write; each flagged unit's 14 block
// registers are reread and compared.
void vStartVerification(void) {
  s_u8CurrentDownrigger = u8FirstFlagged(&DOWNRIGGER_CONTROL::bConfigChanged);
  if (s_u8CurrentDownrigger >= u32Count()) {
    vEnd();
    return;
  }
  vRead(DR_u16Block(s_u8CurrentDownrigger), 14, DR_RSP_VERIFY_CONFIG);
}

// ------------------------------------------------------------ local handling
void vLocalActivate(void) {
  // Without a bus, each flagged record is marked active at once and its reported mode is set to
  // the wanted mode.
  DR_LOCK lock;
  for (DOWNRIGGER_CONTROL& d : s_aDownrigger) {
    if (!d.bModeChanged) continue;
    d.bDownriggerActive = TRUE;
    d.bModeChanged = FALSE;
    d.u32ReportedMode = d.u32Mode;
    // Keeps the next status replies from switching the unit off again (see
    // REMOTE_ACTIVATE_REPORTS).
    d.u8RemoteActivatePending = REMOTE_ACTIVATE_REPORTS;
  }
  s_u8CurrentDownrigger = DR_MAX_DOWNRIGGERS;
}
void vLocalPark(void) {
  DR_LOCK lock;
  for (DOWNRIGGER_CONTROL& d : s_aDownrigger) {
    if (!d.bParkPending) continue;
    d.u32ReportedMode = DL_MODE_OFF;
    d.bCommsPowerLoss = d.bDownriggerActive = d.bParkPending = FALSE;
  }
}
void vLocalStop(void) {
  DR_LOCK lock;
  // Walks only the slots below the count, while vLocalActivate and vLocalPark walk every slot.
  for (U32 k = 0; k < u32Count(); ++k) {
    DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
    if (!d.bStopPending) continue;
    d.u32ReportedMode = DL_MODE_MANUAL;
    d.bDownriggerActive = FALSE;
  }
}

// ------------------------------------------------------------ menu commands
void vParkMenuCmd(U32 n) {
  {
    // The lock is released before the semaphore and the remote send.
    DR_LOCK lock;
    vFlagWithLink(n, &DOWNRIGGER_CONTROL::bParkPending);
    vAddPending(DR_PEND_PARK);
  }
  // The controller's own head only clicks, and T_DOWNRIGGER_vServePending sends the write later;
  // another head forwards the park command for unit n once the gateway is ready.
  if (s_bAccessoryUnit) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  } else if (s_bGwReady) {
    vSendRemoteCommand(DL_CMD_PARK_1 + n);
  }
}

void vActivateMenuCmd(U32 n) {
  bool refused = false, linkWithoutUnits = false;
  {
    DR_LOCK lock;
    // Refuses unless the target depth is below both the reel and the maximum depth.
    if (!bTargetReachable(s_aDownrigger[n])) {
      refused = true;
    } else {
      s_aDownrigger[n].bModeChanged = TRUE;
      vAddPending(DR_PEND_ACTIVATE);
      // For a linked unit while no downriggers are counted, only its own flag and pending bit stay
      // set, the link is not expanded, and the press is rejected.
      if (s_aDownrigger[n].u8LinkNo != 0 && u32Count() == 0) {
        linkWithoutUnits = true;
      } else {
        vFlagWithLink(n, &DOWNRIGGER_CONTROL::bModeChanged);
      }
    }
  }
  if (refused) vDepthTooShallow();
  if (refused || linkWithoutUnits) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // A unit beyond the count keeps its flag and pending bit but gets a bad click and no remote
  // command.
  if (n < u32Count()) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    if (s_bGwReady) vSendRemoteCommand(DL_CMD_ACTIVATE_1 + n);
  } else {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

}  // namespace

void vFlagWithLink(U32 n, U8 DOWNRIGGER_CONTROL::*pFlag) {
  if (n >= DR_MAX_DOWNRIGGERS) return;
  s_aDownrigger[n].*pFlag = TRUE;
  const U8 link = s_aDownrigger[n].u8LinkNo;
  // Link 0 means unlinked. Link numbers above DR_LINKS, or a count of zero, skip the expansion.
  // s_aSavedLinks is indexed by the link number itself.
  if (link == 0 || link > DR_LINKS || u32Count() == 0) return;
  for (U32 k = 0; k < u32Count(); ++k) {
    // u8LinkBit makes unit 0 bit 0x20 and unit 5 bit 0x01, so a mask of 0x30 flags units 0 and 1
    // when the count is at least 2.
    if ((s_aSavedLinks[link] & u8LinkBit(k)) != 0) s_aDownrigger[k].*pFlag = TRUE;
  }
}

U32 u32TargetDepth(const DOWNRIGGER_CONTROL& d) {
  switch (d.u32Mode) {
    case DL_MODE_CYCLE:
      return d.u32LowerLimit;
    case DL_MODE_BOTTOM_TRACK:
      return d.u32Offset;
    case DL_MODE_MANUAL:
      return d.u32ManualDepth;
    default:
      return d.u32MaxDepth;
  }
}
bool bTargetReachable(const DOWNRIGGER_CONTROL& d) {
  const U32 t = u32TargetDepth(d);
  // Strictly below both: with reel 100 and max depth 80, a target of 79 passes and 80 does not. In
  // the default case the target is the max depth itself, so those modes never pass.
  return t < d.u32Reel && t < d.u32MaxDepth;
}

}  // namespace downrigger

using namespace downrigger;

// ------------------------------------------------------------ dispatch
void T_DOWNRIGGER_vHandleReply(MSG_SEND_2_ACCESSORY* m) {
  // The response code the request was sent with.
  const U32 code = m->private1;
  if (code == DR_RSP_END) {
    vEnd();
  } else {
    for (const ROW& row : s_aRows) {
      if (row.u32Code != code) continue;
      U32 registers = row.u32ReadRegisters;
      // Status reads have no fixed size: 2 count registers plus 2 per counted unit, so 4 units
      // need 10, the same size T_DOWNRIGGER_vRequestDownriggerStatus asks for.
      if (code == DR_RSP_STATUS || code == DR_RSP_RECOVERY_STATUS) registers = 2 + 2 * u32Count();
      vRespond(row, m, registers);
      break;
    }
  }
  // Freed for every code, including unknown ones, and after the handler has already sent the next
  // request.
  vFreeReply(m);
}

// Serves one pending kind per call, in a fixed order: recovery, config, activate, park, park all,
// stop, stop all. Each bit is cleared before its sequence starts, so a bit set again meanwhile is
// served by a later call.
void T_DOWNRIGGER_vServePending(void) {
  // The bits are read once, so bits added during this call wait for the next one.
  const U32 pending = s_nPendingSequence;
  if (pending & DR_PEND_RECOVERY) {
    vClearPending(DR_PEND_RECOVERY);
    // Recovery and config have no local form; without bus traffic their bit is just dropped.
    if (bNoBusTraffic()) return;
    s_nActiveSequence = DR_PEND_RECOVERY;
    T_DOWNRIGGER_vRequestDownriggerStatus(DR_RSP_RECOVERY_STATUS);
  } else if (pending & DR_PEND_CONFIG) {
    vClearPending(DR_PEND_CONFIG);
    if (bNoBusTraffic()) return;
    s_u8CurrentDownrigger = u8FirstFlagged(&DOWNRIGGER_CONTROL::bConfigChanged);
    // With no unit flagged, no sequence is marked active.
    if (s_u8CurrentDownrigger >= DR_MAX_DOWNRIGGERS) return;
    s_nActiveSequence = DR_PEND_CONFIG;
    T_DOWNRIGGER_vUpdateNextDownrigger(0);
  } else if (pending & DR_PEND_ACTIVATE) {
    vClearPending(DR_PEND_ACTIVATE);
    if (bNoBusTraffic()) {
      vLocalActivate();
      return;
    }
    // The first flagged slot may be at or above the count;
    // T_DOWNRIGGER_vChangeModeNextDownrigger(0) then ends at once.
    s_u8CurrentDownrigger = u8FirstFlagged(&DOWNRIGGER_CONTROL::bModeChanged);
    s_nActiveSequence = DR_PEND_ACTIVATE;
    T_DOWNRIGGER_vChangeModeNextDownrigger(0);
  } else if (pending & DR_PEND_PARK) {
    vClearPending(DR_PEND_PARK);
    if (bNoBusTraffic()) {
      vLocalPark();
      return;
    }
    s_u8CurrentDownrigger = u8FirstFlagged(&DOWNRIGGER_CONTROL::bParkPending);
    s_nActiveSequence = DR_PEND_PARK;
    T_DOWNRIGGER_vParkNextDownrigger(0);
  } else if (pending & DR_PEND_PARK_ALL) {
    T_DOWNRIGGER_vStartParkAllSequence(0);
  } else if (pending & DR_PEND_STOP) {
    vClearPending(DR_PEND_STOP);
    if (bNoBusTraffic()) {
      vLocalStop();
      return;
    }
    s_u8CurrentDownrigger = u8FirstFlagged(&DOWNRIGGER_CONTROL::bStopPending);
    s_nActiveSequence = DR_PEND_STOP;
    T_DOWNRIGGER_vStopNextDownrigger(0);
  } else if (pending & DR_PEND_STOP_ALL) {
    T_DOWNRIGGER_vStartStopAllSequence(0);
  } else {
    // When no known bit is set, any other bits are discarded.
    s_nPendingSequence = 0;
  }
}

// ------------------------------------------------------------ steps
void T_DOWNRIGGER_vHandleSequenceError(U32) { vEnd(); }

void T_DOWNRIGGER_vTransmitReset(U32) { vWrite1(DR_REG_RESET, DR_RESET_VALUE, DR_RSP_RESET); }

// vSaveActiveUnits takes the unit count from register 0 and the probe count from register 2.
void T_DOWNRIGGER_vUpdateActiveUnits(U32) { vRead(DR_REG_COUNTS, 3, DR_RSP_UNIT_COUNTS); }

// Sized from the count at request time, so a count change before the reply makes the sizes differ.
void T_DOWNRIGGER_vRequestDownriggerStatus(U32 u32Code) { vRead(DR_REG_STATUS, 2 * u32Count() + 2, u32Code); }

void T_DOWNRIGGER_vReadFishData(U32 u32Code) { vRead(DR_REG_PROBE, 5, u32Code); }

// Starts one register past the block, skipping the mode, so vSaveDownRiggerConfig shifts every
// field offset down by one.
void T_DOWNRIGGER_vReadDownRiggerConfig(U32 u32Code) {
  vRead((U16)(DR_u16Block(s_u8CurrentDownrigger) + 1), 13, u32Code);
}

// 0 writes the current unit, for the first write or a retry; nonzero advances to the next flagged
// unit below the count. When none remain, the read-back verification begins.
void T_DOWNRIGGER_vUpdateNextDownrigger(U32 u32Advance) {
  if (u32Advance == 0) {
    if (s_u8CurrentDownrigger < u32Count()) {
      vWriteConfig(s_u8CurrentDownrigger);
      return;
    }
  } else if (bNextFlagged(&DOWNRIGGER_CONTROL::bConfigChanged)) {
    vWriteConfig(s_u8CurrentDownrigger);
    return;
  }
  vStartVerification();
}

void T_DOWNRIGGER_vVerifyConfigNextDownrigger(U32 u32Advance) {
  // 0 rereads the current unit, used for retries; going past the last flagged unit ends the
  // sequence.
  if (u32Advance == 0) {
    if (s_u8CurrentDownrigger < u32Count()) {
      vRead(DR_u16Block(s_u8CurrentDownrigger), 14, DR_RSP_VERIFY_CONFIG);
    } else {
      vEnd();
    }
    return;
  }
  if (bNextFlagged(&DOWNRIGGER_CONTROL::bConfigChanged)) {
    vRead(DR_u16Block(s_u8CurrentDownrigger), 14, DR_RSP_VERIFY_CONFIG);
  } else {
    vEnd();
  }
}

void T_DOWNRIGGER_vChangeModeNextDownrigger(U32 u32Advance) {
  // 0 sends the current unit's mode, for the start or a retry; nonzero means the previous unit's
  // write succeeded, so it is marked active and unflagged before moving on.
  if (u32Advance == 0) {
    if (s_u8CurrentDownrigger >= u32Count()) {
      vEnd();
    } else {
      vSendMode(s_u8CurrentDownrigger);
    }
    return;
  }
  {
    DR_LOCK lock;
    // The current index may be past the last slot when no unit was flagged.
    if (s_u8CurrentDownrigger < DR_MAX_DOWNRIGGERS) {
      s_aDownrigger[s_u8CurrentDownrigger].bModeChanged = FALSE;
      s_aDownrigger[s_u8CurrentDownrigger].bDownriggerActive = TRUE;
    }
  }
  if (bNextFlagged(&DOWNRIGGER_CONTROL::bModeChanged)) {
    vSendMode(s_u8CurrentDownrigger);
  } else {
    vEnd();
  }
}

// The second write of a manual activation, after the depth.
void T_DOWNRIGGER_vChangeManualMode(U32) {
  if (s_u8CurrentDownrigger >= DR_MAX_DOWNRIGGERS) {
    vEnd();
    return;
  }
  vWrite1(DR_u16Block(s_u8CurrentDownrigger), DL_MODE_MANUAL, DR_RSP_MANUAL_MODE);
}

void T_DOWNRIGGER_vParkNextDownrigger(U32 u32Advance) {
  if (u32Advance != 0) {
    {
      DR_LOCK lock;
      // Here a confirmed park only clears the pending flag.
      if (s_u8CurrentDownrigger < DR_MAX_DOWNRIGGERS) s_aDownrigger[s_u8CurrentDownrigger].bParkPending = FALSE;
    }
    if (!bNextFlagged(&DOWNRIGGER_CONTROL::bParkPending)) {
      vEnd();
      return;
    }
  } else if (s_u8CurrentDownrigger >= u32Count()) {
    vEnd();
    return;
  }
  // Parking writes the off mode to the block's mode register.
  vWrite1(DR_u16Block(s_u8CurrentDownrigger), DL_MODE_OFF, DR_RSP_PARK);
}

void T_DOWNRIGGER_vStopNextDownrigger(U32 u32Advance) {
  if (u32Advance != 0) {
    {
      DR_LOCK lock;
      if (s_u8CurrentDownrigger < DR_MAX_DOWNRIGGERS) s_aDownrigger[s_u8CurrentDownrigger].bStopPending = FALSE;
    }
    if (!bNextFlagged(&DOWNRIGGER_CONTROL::bStopPending)) {
      vEnd();
      return;
    }
  } else if (s_u8CurrentDownrigger >= u32Count()) {
    vEnd();
    return;
  }
  // Stopping holds a unit where it is: its current depth becomes the manual target, and
  // STOP_DEPTH's follow-up then sets manual mode.
  vWrite1((U16)(DR_u16Block(s_u8CurrentDownrigger) + DRB_TARGET),
          s_aDownrigger[s_u8CurrentDownrigger].u32CurrentDepthFtX4, DR_RSP_STOP_DEPTH);
}

void T_DOWNRIGGER_vSendStopMode(U32) {
  if (s_u8CurrentDownrigger >= DR_MAX_DOWNRIGGERS) {
    vEnd();
    return;
  }
  vWrite1(DR_u16Block(s_u8CurrentDownrigger), DL_MODE_MANUAL, DR_RSP_STOP_MODE);
}

void T_DOWNRIGGER_vStartParkAllSequence(U32) {
  vClearPending(DR_PEND_PARK_ALL);
  // Without a bus, every counted unit is treated as parked at once.
  if (bNoBusTraffic()) {
    DR_LOCK lock;
    for (U32 k = 0; k < u32Count(); ++k) {
      s_aDownrigger[k].bCommsPowerLoss = s_aDownrigger[k].bDownriggerActive = FALSE;
      s_aDownrigger[k].u32ReportedMode = DL_MODE_OFF;
    }
    vEnd();
  } else if (s_bAccessoryUnit) {
    // One write to the all-units command register: 0 here, 1 for stop all.
    vWrite1(DR_REG_ALL_COMMAND, 0, DR_RSP_PARK_ALL);
    s_nActiveSequence = DR_PEND_PARK_ALL;
  }
}

void T_DOWNRIGGER_vEndParkAllSequence(U32) {
  {
    DR_LOCK lock;
    // A confirmed park-all clears only the power-loss flags here.
    for (U32 k = 0; k < u32Count(); ++k) s_aDownrigger[k].bCommsPowerLoss = FALSE;
  }
  vEnd();
}

void T_DOWNRIGGER_vStartStopAllSequence(U32) {
  vClearPending(DR_PEND_STOP_ALL);
  if (bNoBusTraffic()) {
    DR_LOCK lock;
    for (U32 k = 0; k < u32Count(); ++k) s_aDownrigger[k].bDownriggerActive = FALSE;
    vEnd();
  } else if (s_bAccessoryUnit) {
    vWrite1(DR_REG_ALL_COMMAND, 1, DR_RSP_STOP_ALL);
    s_nActiveSequence = DR_PEND_STOP_ALL;
  }
}

void T_DOWNRIGGER_vEndStopAll(U32) {
  {
    DR_LOCK lock;
    for (U32 k = 0; k < u32Count(); ++k) s_aDownrigger[k].bDownriggerActive = FALSE;
  }
  vEnd();
}

// ------------------------------------------------------------ reply handlers
void T_DOWNRIGGER_vSaveStatusResponse(const U8* pu8Reply, U32 u32Bytes) {
  const U32 regs = u32Registers(pu8Reply, u32Bytes);
  bool changed = false;
  U8 count = 0, probes = 0;
  // Below two registers the records stay untouched.
  if (regs >= 2) {
    DR_LOCK lock;
    count = u8Capped(u16Reg(pu8Reply, 0));
    probes = (U8)u16Reg(pu8Reply, 1);
    // A change in either count skips the per-unit update, since the reply was laid out for the old
    // count.
    changed = bTakeCounts(count, probes);
    // A reply sized from the old count may hold fewer downriggers.
    const U32 there = (regs - 2) / 2;
    // For example, a count of 4 with a 6-register reply reads only units 0 and 1.
    const U32 n = count < there ? count : there;
    for (U32 k = 0; !changed && k < n; ++k) {
      DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
      // Unit k's mode is in register 2+2k and its depth in 3+2k, so unit 0 uses registers 2 and 3.
      const U32 depth = u32Depth(pu8Reply, 3 + 2 * k);
      d.u32PrevDepth = d.u32CurrentDepthFtX4;
      d.u32CurrentDepthFtX4 = depth;
      d.bMoving = depth != d.u32PrevDepth ? TRUE : FALSE;
      const U32 m = u16Reg(pu8Reply, 2 + 2 * k);
      d.u32ReportedMode = m;
      if (d.u8RemoteActivatePending != 0) --d.u8RemoteActivatePending;
      const U8 c = d.u8RemoteActivatePending;
      // An off report makes the unit inactive and clears power loss, unless its activation grace
      // count is still running.
      if (m == DL_MODE_OFF) {
        if (c == 0) d.bCommsPowerLoss = d.bDownriggerActive = FALSE;
        continue;
      }
      // After power loss, a unit counts again once it reports manual at a nonzero depth; a cycle
      // or bottom-track report also makes it active.
      if (d.bCommsPowerLoss) {
        if (m == DL_MODE_MANUAL && depth != 0) d.bCommsPowerLoss = FALSE;
        if (m == DL_MODE_CYCLE || m == DL_MODE_BOTTOM_TRACK) {
          d.bDownriggerActive = TRUE;
          d.bCommsPowerLoss = FALSE;
        }
        // A unit that is active after power loss but reports a mode other than the wanted one is
        // flagged for a stop and marked lost again; only the head on the local bus queues that
        // stop.
        if (m != d.u32Mode && d.bDownriggerActive) {
          d.bStopPending = d.bCommsPowerLoss = TRUE;
          d.bDownriggerActive = FALSE;
          if (bLocalBus()) vAddPending(DR_PEND_STOP);
        }
      } else if (m != d.u32Mode && c == 0 && m == DL_MODE_MANUAL && d.bDownriggerActive && !d.bConfigChanged) {
        d.bDownriggerActive = FALSE;
      }
    }
  }
  if (changed) T_DOWNRIGGER_vSetupMenus();
  // Only the controller's head continues the poll.
  if (!s_bAccessoryUnit) return;
  if (changed) {
    vEnd();
    // A new nonzero count on a head that is not the gateway queues a recovery pass.
    if (count != 0 && !s_bGatewayUnit) vAddPending(DR_PEND_RECOVERY);
  } else if (s_u8ActiveSnts != 0 && regs >= 2) {
    T_DOWNRIGGER_vReadFishData(DR_RSP_PROBE);
  } else {
    vEnd();
  }
}

void T_DOWNRIGGER_vSaveActiveUnits(const U8* pu8Reply, U32 u32Bytes) {
  // Needs all three registers.
  if (u32Registers(pu8Reply, u32Bytes) < 3) return;
  bool changed;
  U8 count;
  {
    DR_LOCK lock;
    count = u8Capped(u16Reg(pu8Reply, 0));
    changed = bTakeCounts(count, (U8)u16Reg(pu8Reply, 2));
  }
  if (changed) T_DOWNRIGGER_vSetupMenus();
  // Recovery is queued only on the local bus.
  if (changed && count != 0 && bLocalBus()) vAddPending(DR_PEND_RECOVERY);
}

void T_DOWNRIGGER_vSaveRecoveryStatus(const U8* pu8Reply, U32 u32Bytes) {
  const U32 regs = u32Registers(pu8Reply, u32Bytes);
  // Units the reply holds, bounded by the current count below.
  const U32 there = regs >= 2 ? (regs - 2) / 2 : 0;
  const U32 n = u32Count() < there ? u32Count() : there;
  if (n == 0) {
    vEnd();
    return;
  }
  {
    DR_LOCK lock;
    for (U32 k = 0; k < n; ++k) {
      DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
      // Previous and current depth are set equal, so the next status reply does not report
      // movement.
      d.u32CurrentDepthFtX4 = d.u32PrevDepth = u32Depth(pu8Reply, 3 + 2 * k);
      d.bMoving = FALSE;
    }
    for (U32 k = 0; k < n; ++k) {
      DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
      d.u32ReportedMode = u16Reg(pu8Reply, 2 + 2 * k);
      // Every reported unit is marked for a config write and a sync.
      d.bConfigChanged = d.bSyncPending = TRUE;
    }
  }
  // On the local bus, a config pass that writes each unit's settings back is queued.
  if (bLocalBus()) vAddPending(DR_PEND_CONFIG);
  // Units flagged bReadConfig first have their settings read from the controller.
  s_u8CurrentDownrigger = u8FirstFlagged(&DOWNRIGGER_CONTROL::bReadConfig);
  if (s_u8CurrentDownrigger < u32Count()) {
    T_DOWNRIGGER_vReadDownRiggerConfig(DR_RSP_READ_CONFIG);
  } else {
    vEnd();
  }
}

void T_DOWNRIGGER_vSaveDownRiggerConfig(const U8* pu8Reply, U32 u32Bytes) {
  const U32 n = s_u8CurrentDownrigger;
  if (n >= DR_MAX_DOWNRIGGERS || u32Registers(pu8Reply, u32Bytes) < 13) {
    vEnd();
    return;
  }
  {
    DR_LOCK lock;
    DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
    // The read began one register into the block, so a field at block offset f is reply register
    // f-1.
    auto reg = [pu8Reply](U32 field) { return (U32)u16Reg(pu8Reply, field - 1); };
    d.u32SpeedUp = reg(DRB_SPEED_UP);
    d.u32SpeedDown = reg(DRB_SPEED_DOWN);
    d.u32PosIonCtrlVoltsX10 = reg(DRB_PIC);
    d.u32Reel = reg(DRB_REEL);
    d.u32ParkDepth = reg(DRB_PARK);
    d.u32MaxDepth = reg(DRB_MAX_DEPTH);
    // Only the settings of the record's own mode are taken; the others keep their stored values.
    if (d.u32Mode == DL_MODE_CYCLE) {
      d.u32CycleTimeSeconds = reg(DRB_CYCLE_TIME);
      d.u32UpperLimit = reg(DRB_UPPER);
      d.u32LowerLimit = reg(DRB_LOWER);
    } else if (d.u32Mode == DL_MODE_BOTTOM_TRACK) {
      d.u32Wave = reg(DRB_WAVE);
      d.u32Offset = reg(DRB_OFFSET);
      d.u32MaxBottom = reg(DRB_MAX_BOTTOM);
    } else {
      d.u32ManualDepth = reg(DRB_TARGET);
    }
    d.bReadConfig = FALSE;
  }
  T_DOWNRIGGER_vSaveDownriggerControl((U8)n, TRUE);
  // Moves on to the next unit only inside a recovery sequence; any other read ends after one unit.
  if (s_nActiveSequence == DR_PEND_RECOVERY && bNextFlagged(&DOWNRIGGER_CONTROL::bReadConfig)) {
    T_DOWNRIGGER_vReadDownRiggerConfig(DR_RSP_READ_CONFIG);
  } else {
    vEnd();
  }
}

void T_DOWNRIGGER_vValidateDownriggerConfig(const U8* pu8Reply, U32 u32Bytes) {
  const U32 n = s_u8CurrentDownrigger;
  if (n >= DR_MAX_DOWNRIGGERS || u32Registers(pu8Reply, u32Bytes) < 14) {
    vEnd();
    return;
  }
  {
    DR_LOCK lock;
    DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
    // The verify read starts at the block itself, so field offsets index the reply directly.
    auto same = [pu8Reply](U32 field, U32 value) { return u16Reg(pu8Reply, field) == (U16)value; };
    bool match = same(DRB_SPEED_UP, d.u32SpeedUp) && same(DRB_SPEED_DOWN, d.u32SpeedDown) &&
                 same(DRB_PIC, d.u32PosIonCtrlVoltsX10) && same(DRB_REEL, d.u32Reel) &&
                 same(DRB_PARK, d.u32ParkDepth) && same(DRB_MAX_DEPTH, d.u32MaxDepth);
    // The mode is compared only for an active unit, because vWriteConfig skips it for an inactive
    // one.
    if (d.bDownriggerActive) match = match && same(DRB_MODE, d.u32Mode);
    if (d.u32Mode == DL_MODE_CYCLE) {
      match = match && same(DRB_CYCLE_TIME, d.u32CycleTimeSeconds) && same(DRB_UPPER, d.u32UpperLimit) &&
              same(DRB_LOWER, d.u32LowerLimit);
    } else if (d.u32Mode == DL_MODE_BOTTOM_TRACK) {
      match = match && same(DRB_WAVE, d.u32Wave) && same(DRB_OFFSET, d.u32Offset) &&
              same(DRB_MAX_BOTTOM, d.u32MaxBottom);
    } else if (d.bDownriggerActive) {
      match = match && same(DRB_TARGET, d.u32ManualDepth);
    }
    if (match) {
      d.bConfigChanged = FALSE;
    } else {
      // A mismatch keeps bConfigChanged set and queues another config pass, but verification still
      // moves on to the next unit.
      vAddPending(DR_PEND_CONFIG);
    }
  }
  T_DOWNRIGGER_vVerifyConfigNextDownrigger(1);
}

void T_DOWNRIGGER_vSaveFishData(const U8* pu8Reply, U32 u32Bytes) {
  if (u32Registers(pu8Reply, u32Bytes) >= 5) {
    SNT_CONTROL s;
    {
      DR_LOCK lock;
      SNT_CONTROL& p = s_aSnTModules[0];
      p.u16Depth = u16Reg(pu8Reply, 0);
      p.u16Temp = u16Reg(pu8Reply, 1);
      p.u16Speed = u16Reg(pu8Reply, 2);
      const U16 light = u16Reg(pu8Reply, 3);
      p.u16Light = light > 99 ? 99 : light;
      p.u16BatteryVoltage = u16Reg(pu8Reply, 4);
      s = p;
    }
    // Only while the type is unknown, the first reading decides it: a battery value above 1 or a
    // nonzero light picks the first type, otherwise the second.
    if (s_tWhichSNT == SNT_UNKNOWN) vOfferProbe(s.u16BatteryVoltage > 1 || s.u16Light != 0 ? SNT_VELOTHERM
                                                                                                        : SNT_DRAVIK);
  }
  // Ends the sequence whether or not the reply held five registers.
  vEnd();
}

// ------------------------------------------------------------ menu commands
void T_DOWNRIGGER_vPark1MenuCmd(void) { vParkMenuCmd(0); }
void T_DOWNRIGGER_vPark2MenuCmd(void) { vParkMenuCmd(1); }
void T_DOWNRIGGER_vPark3MenuCmd(void) { vParkMenuCmd(2); }
void T_DOWNRIGGER_vPark4MenuCmd(void) { vParkMenuCmd(3); }
void T_DOWNRIGGER_vPark5MenuCmd(void) { vParkMenuCmd(4); }
void T_DOWNRIGGER_vPark6MenuCmd(void) { vParkMenuCmd(5); }
// Like the park entries, each passes a zero-based unit index.
void T_DOWNRIGGER_vActivate1MenuCmd(void) { vActivateMenuCmd(0); }
void T_DOWNRIGGER_vActivate2MenuCmd(void) { vActivateMenuCmd(1); }
void T_DOWNRIGGER_vActivate3MenuCmd(void) { vActivateMenuCmd(2); }
void T_DOWNRIGGER_vActivate4MenuCmd(void) { vActivateMenuCmd(3); }
void T_DOWNRIGGER_vActivate5MenuCmd(void) { vActivateMenuCmd(4); }
void T_DOWNRIGGER_vActivate6MenuCmd(void) { vActivateMenuCmd(5); }
