// The other tasks' requests to the autopilot link: the clients post a
// KEELAR_DATA_MSG to mailbox 70 and return; the link task carries each out
// on its own thread under the rules of when the autopilot may be asked.
#include "source/autopilot/u_keelar.h"

#include <cstring>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"

namespace {

constexpr PRIORITY REQUEST_PRIORITY = 3;

// Posts a request; its data block (H_MEMORY) passes to the link task, and
// is freed here when the request cannot be posted.
void vPost(U32 u32Cmd, U32 u32Item = 0, U32 u32Flags = 0, void* pData = nullptr) {
  auto* m = static_cast<KEELAR_DATA_MSG*>(H_MEMORY_pvMalloc(sizeof(KEELAR_DATA_MSG)));
  if (m != nullptr) {
    memset(m, 0, sizeof *m);
    m->msg.Cmd = CMD_ID_KEELAR;
    m->eKeelarCmd = u32Cmd;
    m->u32ItemIndex = u32Item;
    m->u32flags = u32Flags;
    m->pMsgData = pData;
    if (L_MBOX_Send(M_KEELAR, m, REQUEST_PRIORITY, 0) == lsSUCCESS) return;
    H_MEMORY_vFree(m);
  }
  if (pData != nullptr) H_MEMORY_vFree(pData);
}

// Posts a request with a copy of an item, which the link task takes over.
template <typename ITEM>
void vPostCopy(U32 u32Cmd, const ITEM* pItem) {
  if (pItem == nullptr) return;
  auto* copy = static_cast<ITEM*>(H_MEMORY_pvMalloc(sizeof(ITEM)));
  if (copy == nullptr) return;
  memcpy(copy, pItem, sizeof *copy);
  vPost(u32Cmd, 0, 0, copy);
}

// Requests carried out whenever an autopilot is connected; the others but
// the recording request need navigation to be allowed.
bool bAlwaysWhenConnected(U32 u32Cmd) {
  return u32Cmd == KL_CMD_UPDATE_SW || u32Cmd == KL_CMD_QUERY_SW || u32Cmd == KL_CMD_STOW_MOTOR ||
         u32Cmd == KL_CMD_DEPLOY_MOTOR || u32Cmd == KL_CMD_PAUSE_STOWDEPLOY;
}

}  // namespace

void KEELAR_vRequest(KEELAR_DATA_MSG* m) {
  const U32 cmd = m->eKeelarCmd;
  if (cmd == KL_CMD_START_RECORD) {
    T_KEELAR_vRecord(m->u32flags);
    return;
  }
  if (!KEELAR_bConnected() || (!bAlwaysWhenConnected(cmd) && !KEELAR_bNavAllowed())) {
    log_me("KEELAR: request %u dropped", (unsigned)cmd);
    if ((cmd == KL_CMD_DELETE_STERNIX || cmd == KL_CMD_DELETE_WAYPOINT) && m->pMsgData != nullptr)
      H_MEMORY_vFree(m->pMsgData);
    m->pMsgData = nullptr;
    return;
  }
  // A go-to while recording waits for the save question.
  if (KEELAR_bRecording() && T_KEELAR_bDeferUntilSaved(m)) return;
  switch (cmd) {
    case KL_CMD_SKIP_NEXT_ROUTEPT:
    case KL_CMD_REVERSE_NAV:
    case KL_CMD_STOP_GOTO:
    case KL_CMD_ERASE_TWR:
    case KL_CMD_STOW_MOTOR:
    case KL_CMD_DEPLOY_MOTOR:
    case KL_CMD_PAUSE_STOWDEPLOY:
      T_KEELAR_vSendGmsgCmdNoParam(cmd);
      break;
    case KL_CMD_ADJUST_AUTOPILOT:
      T_KEELAR_vSendGmsgCmdOneParam(cmd, m->u32ItemIndex);
      break;
    case KL_CMD_SEND_CMD_NOPARAM:
      T_KEELAR_vSendGmsgCmdNoParam(m->u32ItemIndex);
      break;
    case KL_CMD_SEND_CMD_ONEPARAM:
      T_KEELAR_vSendGmsgCmdOneParam(m->u32ItemIndex, m->u32flags);
      break;
    case KL_CMD_GOTO_WAYPOINT:
      T_KEELAR_vGotoWaypointIndex(m->u32ItemIndex, m->u32flags);
      break;
    case KL_CMD_GOTO_STERNIX:
      T_KEELAR_vGotoSternixIndex(m->u32ItemIndex, m->u32flags);
      break;
    case KL_CMD_GOTO_RETRAVO:
      T_KEELAR_vGotoRetravo(m->u32ItemIndex);
      break;
    case KL_CMD_DELETE_WAYPOINT:
      T_KEELAR_vDeleteWaypoint(static_cast<WAYPOINT*>(m->pMsgData));
      m->pMsgData = nullptr;
      break;
    case KL_CMD_DELETE_STERNIX:
      T_KEELAR_vDeleteSternix(static_cast<STERNIX*>(m->pMsgData));
      m->pMsgData = nullptr;
      break;
    case KL_CMD_UPDATE_SW:
      KEELAR_vSendSwUpdate(m->u32ItemIndex == KEELAR_REMOTE_MODEL ? 'R' : 'C', (U16)m->u32flags);
      break;
    case KL_CMD_QUERY_SW:
      if (m->u32flags & 2) KEELAR_vAskVersion('R');
      if (m->u32flags & 1) KEELAR_vAskVersion('C');
      break;
    default:
      // Go-to, track, route, contour, export and delete requests need the
      // waypoint and track exchange, which is not built yet.
      log_me("KEELAR: request %u not carried out", (unsigned)cmd);
      break;
  }
}

void KEELAR_vSkipNextRoutePt(void) { vPost(KL_CMD_SKIP_NEXT_ROUTEPT); }
void KEELAR_vReverseRoute(void) { vPost(KL_CMD_REVERSE_NAV); }
void KEELAR_vStopGoto(void) { vPost(KL_CMD_STOP_GOTO); }
void KEELAR_vRecord(BOOLEAN bStart) { vPost(KL_CMD_START_RECORD, 0, bStart ? 1 : 0); }
void KEELAR_vAdjustAutoPilot(U32 u32Heading) { vPost(KL_CMD_ADJUST_AUTOPILOT, u32Heading); }
void KEELAR_vDeleteAllTWR(void) { vPost(KL_CMD_ERASE_TWR); }
BOOLEAN U_KEELAR_bRequestSwUpdate(U32 u32Model, U32 u32Port) {
  vPost(KL_CMD_UPDATE_SW, u32Model, u32Port);
  return TRUE;
}
void U_KEELAR_vQuerySoftwareVersions(BOOLEAN bController, BOOLEAN bRemote) {
  vPost(KL_CMD_QUERY_SW, 0, (bController ? 1u : 0u) | (bRemote ? 2u : 0u));
}
void U_KEELAR_vSendCommandNoParam(U32 u32Command) { vPost(KL_CMD_SEND_CMD_NOPARAM, u32Command); }
void KEELAR_vSendCommandOneParam(U32 u32Command, U32 u32Param) {
  vPost(KL_CMD_SEND_CMD_ONEPARAM, u32Command, u32Param);
}
void KEELAR_vStowMotor(void) { vPost(KL_CMD_STOW_MOTOR); }
void KEELAR_vDeployMotor(void) { vPost(KL_CMD_DEPLOY_MOTOR); }
void KEELAR_vPauseMotor(void) { vPost(KL_CMD_PAUSE_STOWDEPLOY); }
void KEELAR_vGotoWaypoint(U32 u32Index, BOOLEAN bHold) {
  vPost(KL_CMD_GOTO_WAYPOINT, u32Index, bHold ? 0x100 : 0);
}
void KEELAR_vFollowSternix(U32 u32Slot, BOOLEAN bStart) { vPost(KL_CMD_GOTO_STERNIX, u32Slot, bStart ? 1 : 0); }
void KEELAR_vFollowRetravo(U32 u32Slot) { vPost(KL_CMD_GOTO_RETRAVO, u32Slot); }
void KEELAR_vDeleteSternix(const STERNIX* pSternix) { vPostCopy(KL_CMD_DELETE_STERNIX, pSternix); }
void KEELAR_vDeleteWaypoint(const WAYPOINT* pWaypoint) { vPostCopy(KL_CMD_DELETE_WAYPOINT, pWaypoint); }
void KEELAR_vUpdateContourStr(const char* pcName) { T_KEELAR_vSetActiveStr(pcName); }
