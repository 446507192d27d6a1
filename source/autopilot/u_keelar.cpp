// The other tasks' requests to the autopilot link: the clients post a
// KEELAR_DATA_MSG to mailbox 70 and return; the link task carries each out
// on its own thread under the rules of when the autopilot may be asked.
#include "source/autopilot/u_keelar.h"

#include <cstring>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_multi.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"

namespace {

// Priority given to L_MBOX_Send for every request this file posts.
constexpr PRIORITY REQUEST_PRIORITY = 3;

// Releases a request's data block: the lists of an export or a multiple
// delete with their record, any other block alone.
void vReleaseBlock(U32 u32Cmd, void* pData) {
  // Requests without data, the default of vPost, have nothing to release.
  if (pData == nullptr) return;
  // Export and multiple-delete blocks are built by KEELAR_pNewMultiPointData in vPostLists, so
  // they go back through its matching free; every other block is freed with a single
  // H_MEMORY_vFree.
  if (u32Cmd == KL_CMD_PRESET_DATA || u32Cmd == KL_CMD_DELETE_DATA) {
    KEELAR_vFreeMultiPointData(static_cast<KL_MULTIPOINT_DATA*>(pData));
  } else {
    H_MEMORY_vFree(pData);
  }
}

// Posts a request; its data block passes to the link task, and is released
// here when the request cannot be posted.
void vPost(U32 u32Cmd, U32 u32Item = 0, U32 u32Flags = 0, void* pData = nullptr, U32 u32Sub = 0) {
  // Each request is its own heap message; once the send succeeds, the message and its data block
  // belong to the link task's side of mailbox M_KEELAR.
  auto* m = static_cast<KEELAR_DATA_MSG*>(H_MEMORY_pvMalloc(sizeof(KEELAR_DATA_MSG)));
  if (m != nullptr) {
    // Zeroing leaves every field not set below, including the rest of the message header, at zero.
    memset(m, 0, sizeof *m);
    m->msg.Cmd = CMD_ID_KEELAR;
    m->eKeelarCmd = u32Cmd;
    m->u32ItemIndex = u32Item;
    m->u32flags = u32Flags;
    m->u32SubIndex = u32Sub;
    m->pMsgData = pData;
    if (L_MBOX_Send(M_KEELAR, m, REQUEST_PRIORITY, 0) == lsSUCCESS) return;
    // A failed send frees the message, and a failed allocation skips it; either way the block is
    // released below, so callers never clean up after a post, and the request is lost without a
    // log entry.
    H_MEMORY_vFree(m);
  }
  vReleaseBlock(u32Cmd, pData);
}

// Posts a request with a copy of an item, which the link task takes over.
template <typename ITEM>
void vPostCopy(U32 u32Cmd, const ITEM* pItem) {
  // A null item or a failed allocation posts nothing; the caller's own item is never handed over,
  // only the copy.
  if (pItem == nullptr) return;
  auto* copy = static_cast<ITEM*>(H_MEMORY_pvMalloc(sizeof(ITEM)));
  if (copy == nullptr) return;
  // Byte-for-byte copy, so any pointer inside ITEM still refers to the caller's memory.
  memcpy(copy, pItem, sizeof *copy);
  vPost(u32Cmd, 0, 0, copy);
}

// Requests carried out whenever an autopilot is connected; the others but
// the recording request need navigation to be allowed.
// The data block of a request that is not carried out.
void vReleaseData(KEELAR_DATA_MSG* m) {
  // Clearing pMsgData keeps the message from pointing at a freed block; handlers that took a block
  // over have already nulled it, so this then releases nothing.
  vReleaseBlock(m->eKeelarCmd, m->pMsgData);
  m->pMsgData = nullptr;
}

// Posts a request with lists that pass to the link task.
void vPostLists(U32 u32Cmd, U16 nWaypoints, U16* pWaypoints, U16 nSternixs, U16* pSternixs) {
  KL_MULTIPOINT_DATA* d = KEELAR_pNewMultiPointData(nWaypoints, pWaypoints, nSternixs, pSternixs);
  // When the record cannot be built, no request is posted.
  if (d != nullptr) vPost(u32Cmd, 0, 0, d);
}

// Posts a contour request with its point-list block.
template <typename PT>
void vPostContour(U32 u32Cmd, const PT* pPoints, U32 u32Count, const char* pcLabel) {
  // Only the size is checked; the loop below copies x and y by name, so PT needs members with
  // those names.
  static_assert(sizeof(PT) == sizeof(POINT), "a point of two words");
  POINT points[NAV_STERNIX_POINTS];
  // A null point list counts as 0 points; otherwise the count is capped at the array's capacity,
  // so with u32Count 0 nothing is copied and with more points than NAV_STERNIX_POINTS the extra
  // ones are dropped.
  const U32 n = pPoints == nullptr ? 0 : u32Count < NAV_STERNIX_POINTS ? u32Count : NAV_STERNIX_POINTS;
  for (U32 i = 0; i < n; ++i) points[i] = POINT{pPoints[i].x, pPoints[i].y};
  STERNIX* block = KEELAR_pNewContourBlock(points, n, pcLabel);
  // A block is built even for zero points; only a null result stops the post.
  if (block != nullptr) vPost(u32Cmd, 0, 0, block);
}

// Software update and query and the three motor requests need only a connection; KEELAR_vRequest
// drops any other request, for example KL_CMD_STOP_GOTO, while navigation is not allowed.
bool bAlwaysWhenConnected(U32 u32Cmd) {
  return u32Cmd == KL_CMD_UPDATE_SW || u32Cmd == KL_CMD_QUERY_SW || u32Cmd == KL_CMD_STOW_MOTOR ||
         u32Cmd == KL_CMD_DEPLOY_MOTOR || u32Cmd == KL_CMD_PAUSE_STOWDEPLOY;
}

}  // namespace

// Runs on the link task for each posted request; the recording start and the save answer are
// handled before the connection test, so they are carried out even with no autopilot connected.
void KEELAR_vRequest(KEELAR_DATA_MSG* m) {
  const U32 cmd = m->eKeelarCmd;
  if (cmd == KL_CMD_START_RECORD) {
    T_KEELAR_vRecord(m->u32flags);
    return;
  }
  if (cmd == KL_CMD_SAVE_RECORD) {
    T_KEELAR_vServeSaveAnswer(m->u32flags != 0 ? TRUE : FALSE);
    return;
  }
  // On a drop, a pending contour extension is told it was dropped, and a multiple delete still
  // deletes on the unit, before the block is released.
  if (!KEELAR_bConnected() || (!bAlwaysWhenConnected(cmd) && !KEELAR_bNavAllowed())) {
    log_me("KEELAR: request %u dropped", (unsigned)cmd);
    if (cmd == KL_CMD_EXTEND_FTC) KEELAR_vExtensionDropped();
    if (cmd == KL_CMD_DELETE_DATA) {
      // The multipoint record passes to the on-unit delete, so pMsgData is nulled to keep
      // vReleaseData from freeing it.
      T_KEELAR_vDeleteOnUnitOnly(static_cast<KL_MULTIPOINT_DATA*>(m->pMsgData));
      m->pMsgData = nullptr;
    }
    vReleaseData(m);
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
      // These requests go to the autopilot as their own command id with no parameter.
      T_KEELAR_vSendGmsgCmdNoParam(cmd);
      break;
    case KL_CMD_ADJUST_AUTOPILOT:
      T_KEELAR_vSendGmsgCmdOneParam(cmd, m->u32ItemIndex);
      break;
    case KL_CMD_SEND_CMD_NOPARAM:
      // The generic requests carry the autopilot command in u32ItemIndex and, for one parameter,
      // the parameter in u32flags.
      T_KEELAR_vSendGmsgCmdNoParam(m->u32ItemIndex);
      break;
    case KL_CMD_SEND_CMD_ONEPARAM:
      T_KEELAR_vSendGmsgCmdOneParam(m->u32ItemIndex, m->u32flags);
      break;
    case KL_CMD_SAVE_STAYVO:
      T_KEELAR_vServeSaveStayvo();
      break;
    case KL_CMD_GOTO_WAYPOINT:
      // u32flags is 0x100 when KEELAR_vGotoWaypoint asked to hold position, otherwise 0.
      T_KEELAR_vGotoWaypointIndex(m->u32ItemIndex, m->u32flags);
      break;
    case KL_CMD_GOTO_STERNIX:
      T_KEELAR_vGotoSternixIndex(m->u32ItemIndex, m->u32flags);
      break;
    case KL_CMD_GOTO_RETRAVO:
      T_KEELAR_vGotoRetravo(m->u32ItemIndex);
      break;
    case KL_CMD_GOTO_ROUTE:
      // u32SubIndex is the start point from KEELAR_vFollowRouteFromPt, 0 from KEELAR_vFollowRoute;
      // u32flags is 1 or 0 from either.
      T_KEELAR_vFollowRouteIndex(m->u32ItemIndex, m->u32SubIndex, m->u32flags);
      break;
    case KL_CMD_START_FTC:
      // The contour block stays in pMsgData, so vReleaseData frees it once the call returns.
      T_KEELAR_vStartFollowContourData(static_cast<STERNIX*>(m->pMsgData));
      break;
    case KL_CMD_EXTEND_FTC:
      // Extension and offset share one update routine and differ only in the value passed, 32 or
      // 64.
      T_KEELAR_vUpdateFollowContour(static_cast<STERNIX*>(m->pMsgData), 32);
      break;
    case KL_CMD_OFFSET_FTC:
      T_KEELAR_vUpdateFollowContour(static_cast<STERNIX*>(m->pMsgData), 64);
      break;
    case KL_CMD_PRESET_DATA:
      // The export takes over the multipoint record; nulling it keeps it from being freed a second
      // time below.
      T_KEELAR_vExportToKeelar(static_cast<KL_MULTIPOINT_DATA*>(m->pMsgData));
      m->pMsgData = nullptr;
      break;
    case KL_CMD_DELETE_DATA:
      T_KEELAR_vDeleteWptsSternixs(static_cast<KL_MULTIPOINT_DATA*>(m->pMsgData));
      m->pMsgData = nullptr;
      break;
    case KL_CMD_DELETE_WAYPOINT:
      // The copy made by vPostCopy passes to the delete.
      T_KEELAR_vDeleteWaypoint(static_cast<WAYPOINT*>(m->pMsgData));
      m->pMsgData = nullptr;
      break;
    case KL_CMD_DELETE_STERNIX:
      T_KEELAR_vDeleteSternix(static_cast<STERNIX*>(m->pMsgData));
      m->pMsgData = nullptr;
      break;
    case KL_CMD_UPDATE_SW:
      // KEELAR_REMOTE_MODEL selects 'R', any other model 'C'; the port, carried in u32flags, is
      // cut to 16 bits.
      KEELAR_vSendSwUpdate(m->u32ItemIndex == KEELAR_REMOTE_MODEL ? 'R' : 'C', (U16)m->u32flags);
      break;
    case KL_CMD_QUERY_SW:
      // Bit 1 asks the remote and bit 0 the controller, in that order; flags 3 asks both.
      if (m->u32flags & 2) KEELAR_vAskVersion('R');
      if (m->u32flags & 1) KEELAR_vAskVersion('C');
      break;
    default:
      // The block of an unhandled request is still released below.
      log_me("KEELAR: request %u not carried out", (unsigned)cmd);
      break;
  }
  // Every request that reaches the switch ends here, so any block not taken over is released.
  vReleaseData(m);
}

// The answer travels as 1 or 0 in u32flags and is turned back into TRUE or FALSE before it is
// served.
void KEELAR_vPostSaveAnswer(BOOLEAN bSave) { vPost(KL_CMD_SAVE_RECORD, 0, bSave ? 1 : 0); }
void KEELAR_vPostSaveStayvo(void) { vPost(KL_CMD_SAVE_STAYVO); }
void KEELAR_vSkipNextRoutePt(void) { vPost(KL_CMD_SKIP_NEXT_ROUTEPT); }
void KEELAR_vReverseRoute(void) { vPost(KL_CMD_REVERSE_NAV); }
void KEELAR_vStopGoto(void) { vPost(KL_CMD_STOP_GOTO); }
void KEELAR_vRecord(BOOLEAN bStart) { vPost(KL_CMD_START_RECORD, 0, bStart ? 1 : 0); }
void KEELAR_vAdjustAutoPilot(U32 u32Heading) { vPost(KL_CMD_ADJUST_AUTOPILOT, u32Heading); }
void KEELAR_vDeleteAllTWR(void) { vPost(KL_CMD_ERASE_TWR); }
// Always TRUE, even when the post fails, since vPost reports no result.
BOOLEAN U_KEELAR_bRequestSwUpdate(U32 u32Model, U32 u32Port) {
  vPost(KL_CMD_UPDATE_SW, u32Model, u32Port);
  return TRUE;
}
void U_KEELAR_vQuerySoftwareVersions(BOOLEAN bController, BOOLEAN bRemote) {
  // Bit 0 for the controller, bit 1 for the remote; both together give 3.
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
// Unlike the other requests, this calls the link code directly on the caller's thread instead of
// posting.
void KEELAR_vUpdateContourStr(const char* pcName) { T_KEELAR_vSetActiveStr(pcName); }
void KEELAR_vFollowRoute(U32 u32Index, BOOLEAN bToStart) { vPost(KL_CMD_GOTO_ROUTE, u32Index, bToStart ? 1 : 0); }
void KEELAR_vFollowRouteFromPt(U32 u32Index, U32 u32StartAt, BOOLEAN bReverse) {
  // The start point rides in u32SubIndex; flag 1 here means reverse, where KEELAR_vFollowRoute
  // uses it for toward the start.
  vPost(KL_CMD_GOTO_ROUTE, u32Index, bReverse ? 1 : 0, nullptr, u32StartAt);
}
void KEELAR_vFollowContour(const FTC_POINT* pPoints, int nCount, const char* pcText) {
  // A zero or negative count becomes 0, so the contour block is built empty.
  vPostContour(KL_CMD_START_FTC, pPoints, nCount > 0 ? (U32)nCount : 0, pcText);
}
void KEELAR_vExtendFTContour(const FTC_POINT* pPoints, int nCount) {
  vPostContour(KL_CMD_EXTEND_FTC, pPoints, nCount > 0 ? (U32)nCount : 0, nullptr);
}
void KEELAR_vOffsetFTContour(const POINT* pPoints, U32 u32Count) {
  vPostContour(KL_CMD_OFFSET_FTC, pPoints, u32Count, nullptr);
}
void KEELAR_vExportToKeelar(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount, U16* pu16Sternixs) {
  vPostLists(KL_CMD_PRESET_DATA, u16WaypointCount, pu16Waypoints, u16SternixCount, pu16Sternixs);
}
void KEELAR_vDeleteWptsSternixs(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount, U16* pu16Sternixs) {
  vPostLists(KL_CMD_DELETE_DATA, u16WaypointCount, pu16Waypoints, u16SternixCount, pu16Sternixs);
}
