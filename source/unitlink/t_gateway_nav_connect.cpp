// The sharing task's connection start-up: a chain of link requests, each
// good reply starting the next (register 0, this head's figures, the
// status block, the other head's identification), ending in this head's
// connection mode.
#include "source/unitlink/t_gateway_nav_connect.h"

#include <initializer_list>

#include "source/accessory/u_accessory.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/unitlink/t_gateway_nav_local.h"
#include "source/unitlink/t_gateway_nav_main_menu.h"
#include "source/unitlink/t_gateway_nav_menus.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_task.h"

using namespace gwnav;

// The code is both the reply code and the request's parameter, so a retry that passes the
// parameter back repeats the same read.
void T_GATEWAY_NAV_vRequestConnectStatus(U32 code) {
  vRead(GW_REG_STATUS_BLOCK, GW_STATUS_REGISTERS, code, code);
}

void T_GATEWAY_NAV_vRequestIdentification(U32 code) {
  vRead(GW_REG_IDENTIFICATION, GW_IDENTIFICATION_REGISTERS, code, code);
}

namespace {

// SMDL values above MODEL_LIMIT are stored as MODEL_HELD: 600 becomes 511, while 512 is kept.
constexpr U32 MODEL_LIMIT = 512;
constexpr U32 MODEL_HELD = 511;

// Set by T_GATEWAY_NAV_bHandleStartupReply only while the handler runs, so that follow-ons can
// read the reply's registers; it is null otherwise.
const MSG_SEND_2_ACCESSORY* s_pReply = nullptr;

// 0 when the key cannot be fetched or its value is not valid.
U32 u32Key(FOURCHARID key) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, &v, &valid) && valid ? v : 0;
}

void T_GATEWAY_NAV_vRequestUnitType(U32) { vRead(0, 1, GWN_RSP_UNIT_TYPE, 0); }
void T_GATEWAY_NAV_vHandleStartupStorage(U32) { T_GATEWAY_NAV_vUpdateStorageStatus(GWN_RSP_STARTUP_STORAGE); }

// A value of 0 in register 0 makes this head unit 1, and its model goes into u1Model; otherwise it
// goes into u2Model.
void T_GATEWAY_NAV_vProcessUnitType(U32) {
  s_bPrimaryUnit = U_ACCESSORY_vExtractRegister(s_pReply->pu8Receive, 0) == 0 ? TRUE : FALSE;
  U32 model = u32Key(FCID("SMDL"));
  if (model > MODEL_LIMIT) model = MODEL_HELD;
  (s_bPrimaryUnit ? s_ConjunxStatus.u1Model : s_ConjunxStatus.u2Model) = model;
  log_me("GATEWAY NAV: this head is unit %d of the link", s_bPrimaryUnit ? 1 : 2);
  T_GATEWAY_NAV_vUpdateStorageStatus(GWN_RSP_STARTUP_STORAGE);
}

// Registers 0–1 of the block hold the 32-bit sequence number and 2–3 the capacities. The mode is
// read at register 64 of the link, as an offset within the block.
void T_GATEWAY_NAV_vStartupConnectionInfo(U32) {
  const U8* r = s_pReply->pu8Receive;
  s_u32ConjunxSequenceNumber = U_ACCESSORY_vExtractRegister32(r, 0);
  T_GATEWAY_NAV_vSetConjunxCapacity(&s_ConjunxStatus, U_ACCESSORY_vExtractRegister(r, 2),
                                    U_ACCESSORY_vExtractRegister(r, 3));
  const U16 mode = U_ACCESSORY_vExtractRegister(r, 64 - GW_REG_STATUS_BLOCK);
  // The key too: a link lost leaves the mode open here but the key as it was.
  if (mode != s_tLocalConnection || u32Key(FCID("CNLC")) != mode)
    T_GATEWAY_NAV_vUpdateConnectionMode((CONJUNX_CONNECTION_MODE)mode);
  T_GATEWAY_NAV_vProcessRemoteStatus(r);
  // When the status block shows the other head off line, the stored RONL and RNLC keys stand in
  // for it.
  if (!s_bRemoteOnLine) {
    s_bRemoteOnLine = u32Key(FCID("RONL")) != 0 ? TRUE : FALSE;
    s_tRemoteConnection = u32Key(FCID("RNLC"));
    s_bRemoteParticipating = s_tRemoteConnection == CONJUNX_CONNECT_FULL ? TRUE : FALSE;
    (s_bPrimaryUnit ? s_ConjunxStatus.u2Participating : s_ConjunxStatus.u1Participating) = s_bRemoteParticipating;
  }
  // Later changes of these keys reach T_GATEWAY_NAV_vHandleNewData through the task's mailbox.
  for (FOURCHARID key : {FCID("RONL"), FCID("RNLC"), FCID("SNGA")})
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_GATEWAY_NAV, TRUE, FALSE, FALSE);
  if (s_bRemoteOnLine) {
    T_GATEWAY_NAV_vRequestIdentification(GWN_RSP_STARTUP_IDENTIFY);
  } else {
    T_GATEWAY_NAV_vStartupConjunxConnection();
  }
}

// While the other head is in a run, the start-up stays incomplete. It is finished by
// T_GATEWAY_NAV_vRemoteSyncChange once that run ends.
void T_GATEWAY_NAV_vStartupRemoteIdentify(U32) {
  T_GATEWAY_NAV_vProcessIdentification(s_pReply->pu8Receive);
  T_GATEWAY_NAV_vSyncRuntimeSettings();
  if (!s_bRemoteSyncStatus) {
    T_GATEWAY_NAV_vStartupConjunxConnection();
    return;
  }
  // The other head is in a run: the start-up ends when that run has.
  s_u16SyncTimer = 0;
  s_bSyncCompletionPending = FALSE;
  s_bRemoteSyncInProgress = TRUE;
  log_me("GATEWAY NAV: start-up waits for the other head's run");
}

}  // namespace

// Starts the chain: unit type, then this head's figures, then the status block, then the other
// head's identification when it is on line.
void T_GATEWAY_NAV_vStartupConnection(void) {
  s_bStartupComplete = FALSE;
  T_GATEWAY_NAV_vSetupMenuItems(FALSE);
  T_GATEWAY_NAV_vRequestUnitType(0);
}

// Codes outside the start-up chain return FALSE without touching the reply. Each case gives the
// register count expected and the retry to run on a failure.
BOOLEAN T_GATEWAY_NAV_bHandleStartupReply(MSG_SEND_2_ACCESSORY* m) {
  const U32 code = m->private1, p = m->private2;
  s_pReply = m;
  switch (code) {
    case GWN_RSP_UNIT_TYPE:
      (void)T_GATEWAY_NAV_bHandleResponse(m, 1, &T_GATEWAY_NAV_vRequestUnitType, 0, &T_GATEWAY_NAV_vProcessUnitType, 0,
                                          nullptr, 0);
      break;
    case GWN_RSP_STARTUP_STORAGE:
      (void)T_GATEWAY_NAV_bHandleResponse(m, 0, &T_GATEWAY_NAV_vHandleStartupStorage, 0,
                                          &T_GATEWAY_NAV_vRequestConnectStatus, GWN_RSP_CONNECT_STATUS, nullptr, 0);
      break;
    case GWN_RSP_CONNECT_STATUS:
      (void)T_GATEWAY_NAV_bHandleResponse(m, GW_STATUS_REGISTERS, &T_GATEWAY_NAV_vRequestConnectStatus, p,
                                          &T_GATEWAY_NAV_vStartupConnectionInfo, 0, nullptr, 0);
      break;
    case GWN_RSP_STARTUP_IDENTIFY:
      (void)T_GATEWAY_NAV_bHandleResponse(m, GW_IDENTIFICATION_REGISTERS, &T_GATEWAY_NAV_vRequestIdentification, p,
                                          &T_GATEWAY_NAV_vStartupRemoteIdentify, 0, nullptr, 0);
      break;
    default:
      s_pReply = nullptr;
      return FALSE;
  }
  s_pReply = nullptr;
  return TRUE;
}

// Only CONJUNX_CONNECT_FULL means taking part. The participation field written is u1Participating
// when this head is unit 1, else u2Participating.
void T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECTION_MODE eMode) {
  s_tLocalConnection = eMode;
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CNLC"), eMode, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  s_bIsParticipating = eMode == CONJUNX_CONNECT_FULL ? TRUE : FALSE;
  (s_bPrimaryUnit ? s_ConjunxStatus.u1Participating : s_ConjunxStatus.u2Participating) = s_bIsParticipating;
  T_GATEWAY_NAV_vSetupMenuItems(s_bIsParticipating);
  log_me("GATEWAY NAV: connection mode %u%s", (unsigned)eMode, s_bIsParticipating ? ", taking part" : "");
  vPublishFigures();
}

// The keys are read before RES_CONJUNX is taken; only the two flags are set under it.
void T_GATEWAY_NAV_vTestSyncMenuStart(void) {
  const U32 agreed = u32Key(FCID("SGSQ"));
  const U32 offline = u32Key(FCID("SGNC"));
  (void)L_MUTEX_LockWait(RES_CONJUNX);
  s_bUnitChanged = offline != 0 ? TRUE : FALSE;
  s_bNetworkChanged = agreed != s_u32ConjunxSequenceNumber ? TRUE : FALSE;
  (void)L_MUTEX_Unlock(RES_CONJUNX);
}

// This head's figures are counted first. A full mode with no change on either side is confirmed at
// once; a change goes to the comparison for the menu.
void T_GATEWAY_NAV_vStartupConjunxConnection(void) {
  T_GATEWAY_NAV_vCountHeadFigures(nullptr);
  // An open mode compares the data first (before the start-up counts as
  // complete, so that whoever waits for it finds the comparison under way).
  if (s_tLocalConnection == CONJUNX_CONNECT_UNKNOWN) T_GATEWAY_NAV_vStartHashCompare();
  s_bStartupComplete = TRUE;
  if (s_tLocalConnection == CONJUNX_CONNECT_FULL) {
    T_GATEWAY_NAV_vTestSyncMenuStart();
    if (!s_bUnitChanged && !s_bNetworkChanged) {
      T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECT_FULL);
    } else {
      log_me("GATEWAY NAV: data changed since the last agreement");
      // The menu's choices rest on the items found on one side only: the
      // comparison counts them first and then shows the menu.
      T_GATEWAY_NAV_vStartHashCompareForSyncMenu();
    }
  } else if (s_tLocalConnection == CONJUNX_CONNECT_UNKNOWN) {
    log_me("GATEWAY NAV: connection mode open");
  }
  log_me("GATEWAY NAV: start-up complete");
}
