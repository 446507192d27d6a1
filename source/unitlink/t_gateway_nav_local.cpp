// Local changes, storage figures and the other head, on the sharing task.
//
// A local change (mailbox 43) becomes the active message while its write
// is out and is disposed of only with its result, so that a waiting sender
// learns how it ended. Route changes go as numbered messages (the route
// write of the task); waypoints and commands as one write each.
#include "source/unitlink/t_gateway_nav_local.h"

#include <math.h>
#include <string.h>

#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_mob.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/unitlink/t_gateway_nav_connect.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/u_conjunx.h"
#include "source/unitlink/u_gateway_nav_records.h"

using namespace gwnav;

namespace {

// The sharing task's register block of this head's four figures.
constexpr U16 REG_HEAD_FIGURES = 52;

U16 Positive(S16 v) { return v < 0 ? 0 : (U16)v; }

// The other head's figures in the link status record: shared waypoints,
// shared routes, locked waypoints, locked routes (the order of 52-55).
void vSetOtherFigures(const U8* r, int nFirst) {
  for (int i = 0; i < GW_STORAGE_COUNTS; ++i)
    *T_GATEWAY_NAV_pStorageCount(&s_ConjunxStatus, FALSE, (GW_STORAGE_COUNT)i) =
        (S16)U_ACCESSORY_vExtractRegister(r, nFirst + i);
}
void vSetOtherParticipating(BOOLEAN b) {
  if (s_bPrimaryUnit) {
    s_ConjunxStatus.u2Participating = b;
  } else {
    s_ConjunxStatus.u1Participating = b;
  }
}

// ------------------------------------------------------------ forwarding
GATEWAY_DATA_MESSAGE* pActive() { return s_ptActiveNavDataMsg; }

// The message handed back: its data freed, its sender released.
void vDispose(GATEWAY_DATA_MESSAGE* m) {
  H_MEMORY_vFree(m->gwdata);
  m->gwdata = nullptr;
  H_MEMORY_vDumpMail(m);
}

void vEndActive(U16 u16Completion, bool bSetCode) {
  GATEWAY_DATA_MESSAGE* m = pActive();
  s_ptActiveNavDataMsg = nullptr;
  s_bNavDataInProgress = FALSE;
  s_tRouteWrite.bActive = FALSE;
  if (m == nullptr) return;
  if (bSetCode) m->completioncode = u16Completion;
  vDispose(m);
}

void vWriteEditedWaypoint(const WAYPOINT* pOld, const WAYPOINT* pNew) {
  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(2 * GW_WAYPOINT_REGISTERS, GW_ADDRESS);
  if (b == nullptr) return;
  b[2] = (U8)(GW_REG_WAYPOINT_EDITED >> 8);
  b[3] = (U8)GW_REG_WAYPOINT_EDITED;
  T_GATEWAY_NAV_vInsertWayPoint(b, 0, pOld);
  T_GATEWAY_NAV_vInsertWayPoint(b, GW_WAYPOINT_REGISTERS, pNew);
  vSendBuffer(b, GWN_RSP_EDIT_WAYPOINT, 0);
}

// ------------------------------------------------------------ route writes
// The current message of the route write at u16Base plus its number, under
// the reply code (also its parameter).
void vWriteRouteMsg(U16 u16Base, U32 u32Code) {
  U8* b = T_GATEWAY_NAV_pSetupRouteWriteMsg((U16)(u16Base + s_tRouteWrite.u16Message_Number));
  if (b == nullptr) return;
  vSendBuffer(b, u32Code, u32Code);
}

// A message written: the next by pfnWrite, or past the trailer the
// change's end by pfnDone.
void vNextRouteMsg(void (*pfnWrite)(U32), U32 u32WriteParam, void (*pfnDone)(U32)) {
  if (T_GATEWAY_NAV_bNextRouteMessage(&s_tRouteWrite)) {
    pfnWrite(u32WriteParam);
    return;
  }
  memset(&s_tRouteWrite, 0, sizeof s_tRouteWrite);
  pfnDone(0);
}

// The windows of the one-waypoint changes: register, with this head's
// counts after the block, reply code.
struct WAYPOINT_WINDOW {
  GATEWAY_DATA_IDS eId;
  U16 u16Register;
  bool bCounts;
  U32 u32Code;
};
constexpr WAYPOINT_WINDOW s_aWaypointWindows[] = {
    {GW_WP_Add_Waypoint, GW_REG_WAYPOINT_ADDED, true, GWN_RSP_NEW_WAYPOINT},
    {GW_WP_Delete_Waypoint, GW_REG_WAYPOINT_DELETED, true, GWN_RSP_DELETE_WAYPOINT},
    {GW_WP_Target_Waypoint, GW_REG_TARGET_WAYPOINT, false, GWN_RSP_TARGET_WAYPOINT},
    {GW_WP_Grid_Waypoint, GW_REG_GRID_WAYPOINT, false, GWN_RSP_GRID_WAYPOINT},
    {GW_WP_Add_Waypoint2_Current, GW_REG_TRAVEL_WAYPOINT, false, GWN_RSP_TRAVEL_WAYPOINT},
    {GW_WP_MOB_Waypoint, GW_REG_MOB_WAYPOINT, true, GWN_RSP_MOB_WAYPOINT},
};
const WAYPOINT_WINDOW* pWaypointWindow(GATEWAY_DATA_IDS id) {
  for (const WAYPOINT_WINDOW& w : s_aWaypointWindows)
    if (w.eId == id) return &w;
  return nullptr;
}

bool bRemoteOnly(GATEWAY_DATA_IDS id) {
  return id == GW_ND_NavData_Command || id == GW_WP_Target_Waypoint || id == GW_WP_Grid_Waypoint ||
         id == GW_WP_Add_Waypoint2_Current || id == GW_WP_MOB_Waypoint;
}

// ------------------------------------------------------------ the other head

const MSG_SEND_2_ACCESSORY* s_pReply = nullptr;

void vRuntimeIdentified(U32) {
  T_GATEWAY_NAV_vProcessIdentification(s_pReply->pu8Receive);
  T_GATEWAY_NAV_vRequestConnectStatus(GWN_RSP_REMOTE_CONNECTION);
}

// T_GATEWAY_NAV_vRemoteConnectionInfo.
void vRemoteConnectionInfo(U32) {
  T_GATEWAY_NAV_vProcessRemoteStatus(s_pReply->pu8Receive);
  T_GATEWAY_NAV_vSyncRuntimeSettings();
  if (s_bRemoteSyncStatus) {
    s_bRemoteSyncInProgress = TRUE;
  } else {
    T_GATEWAY_NAV_vCountHeadFigures(nullptr);
  }
}

}  // namespace

// ------------------------------------------------------------ forwarding
void gwnav::vWriteWaypoint(U16 u16Register, const WAYPOINT* w, bool bCounts, U32 u32Code) {
  const int n = GW_WAYPOINT_REGISTERS + (bCounts ? 2 : 0);
  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(n, GW_ADDRESS);
  if (b == nullptr) return;
  b[2] = (U8)(u16Register >> 8);
  b[3] = (U8)u16Register;
  T_GATEWAY_NAV_vInsertWayPoint(b, 0, w);
  if (bCounts) T_GATEWAY_NAV_vInsertWayPointStatus(b, GW_WAYPOINT_REGISTERS);
  vSendBuffer(b, u32Code, 0);
}

// ------------------------------------------------------------ route writes
void T_GATEWAY_NAV_vHandleNewRouteDelMsg(U32 u32Code) { vWriteRouteMsg(GW_REG_ROUTE_DELETED, u32Code); }

namespace {

// The route write cleared and under way; a deletion sends the old route.
void vClearRouteWrite(bool bOldNotNew) {
  memset(&s_tRouteWrite, 0, sizeof s_tRouteWrite);
  s_tRouteWrite.bActive = TRUE;
  s_tRouteWrite.bOldNotNew = bOldNotNew ? TRUE : FALSE;
}

// The route change as its sender made it (copied: the payload need not be
// aligned): the routes with their points' records as they stood then.
GW_ROUTE_CHANGE s_tChange;

// The change's routes with their points as sent into the route write: one
// route is the old (a deletion) or the new, a change's are both.
void vTakeRouteChange(const GATEWAY_DATA_MESSAGE* m, GW_ROUTE_TRANSFER eKind) {
  memcpy(&s_tChange, m->gwdata, sizeof s_tChange);
  const int n = eKind == GW_ROUTE_EDITED || eKind == GW_ROUTE_MODIFIED ? 2 : 1;
  const int first = eKind == GW_ROUTE_ONE_NEW ? 1 : 0;  // 0 old, 1 new
  for (int i = 0; i < n; ++i) {
    const int to = first + i;
    (to == 0 ? s_tRouteWrite.tOld_Route : s_tRouteWrite.tNew_Route) = s_tChange.atRoute[i];
    memcpy(s_tRouteWrite.aatPoints[to], s_tChange.aatPoints[i], sizeof s_tChange.aatPoints[i]);
  }
  T_GATEWAY_NAV_vStartRouteTransfer(&s_tRouteWrite, eKind);
  s_tRouteWrite.bPointsHeld = TRUE;
}

// The one route of a change message into the route write (the old route
// for a deletion), its last message number set for it.
void T_GATEWAY_NAV_vHandleNewRouteMsg(const GATEWAY_DATA_MESSAGE* m) {
  vTakeRouteChange(m, s_tRouteWrite.bOldNotNew != FALSE ? GW_ROUTE_ONE_OLD : GW_ROUTE_ONE_NEW);
}

// A route before and after its change (modified or edited).
void vStartTwoRouteWrite(GW_ROUTE_TRANSFER eKind, const GATEWAY_DATA_MESSAGE* m) {
  vClearRouteWrite(true);
  vTakeRouteChange(m, eKind);
}

void T_GATEWAY_NAV_vHandleNewRouteAddMsg(U32) { vWriteRouteMsg(GW_REG_ROUTE_ADDED, GWN_RSP_ROUTE_ADD); }
void T_GATEWAY_NAV_vHandleNewRouteModifyMsg(U32) { vWriteRouteMsg(GW_REG_ROUTE_MODIFIED, GWN_RSP_ROUTE_MODIFY); }
void T_GATEWAY_NAV_vHandleNewRouteEditMsg(U32) { vWriteRouteMsg(GW_REG_ROUTE_EDITED, GWN_RSP_ROUTE_EDIT); }
void T_GATEWAY_NAV_vHandleNewTravelRouteMsg(U32) { vWriteRouteMsg(GW_REG_ROUTE_TRAVELLED, GWN_RSP_ROUTE_TRAVEL); }

void T_GATEWAY_NAV_vHandleNewNextRouteAddMsg(U32) {
  vNextRouteMsg(&T_GATEWAY_NAV_vHandleNewRouteAddMsg, 0, &T_GATEWAY_NAV_vNewNavDataSuccess);
}
void T_GATEWAY_NAV_vHandleNewNextRouteModifyMsg(U32) {
  vNextRouteMsg(&T_GATEWAY_NAV_vHandleNewRouteModifyMsg, 0, &T_GATEWAY_NAV_vNewNavDataSuccess);
}
void T_GATEWAY_NAV_vHandleNewNextRouteEditMsg(U32) {
  vNextRouteMsg(&T_GATEWAY_NAV_vHandleNewRouteEditMsg, 0, &T_GATEWAY_NAV_vNewNavDataSuccess);
}
void T_GATEWAY_NAV_vHandleNewNextRouteDelMsg(U32) {
  vNextRouteMsg(&T_GATEWAY_NAV_vHandleNewRouteDelMsg, GWN_RSP_ROUTE_DELETE, &T_GATEWAY_NAV_vNewNavDataSuccess);
}
// A travelled route leaves the offline-change count alone.
void T_GATEWAY_NAV_vHandleNewNextTravelRouteMsg(U32) {
  vNextRouteMsg(&T_GATEWAY_NAV_vHandleNewTravelRouteMsg, 0, &T_GATEWAY_NAV_vNewNavDataClean);
}

}  // namespace

void T_GATEWAY_NAV_vHandleNewNavData(GATEWAY_DATA_MESSAGE* m) {
  if (m == nullptr) return;
  // The active change (on a retry) ends through the change's end, failed.
  if (!s_bGatewayFound || m->gwdata == nullptr) {
    if (m == pActive()) {
      vEndActive(0xFFFF, true);
      return;
    }
    s_bNavDataInProgress = FALSE;
    vDispose(m);
    return;
  }
  const U8* d = m->gwdata;
  switch (m->datatype) {
    case GW_ND_Storage_Update:
      T_GATEWAY_NAV_vUpdateStorageStatus(GWN_RSP_NEW_STORAGE_STATUS);
      vDispose(m);
      return;
    case GW_ND_Storage_Request:
      vRead(GW_REG_STATUS_BLOCK, 8, GWN_RSP_STORAGE_STATUS, 1);
      vDispose(m);
      return;
    default:
      break;
  }
  if (!s_bIsParticipating || (bRemoteOnly(m->datatype) && !s_bRemoteOnLine)) {
    if (m == pActive()) {
      vEndActive(0xFFFF, true);
      return;
    }
    vDispose(m);
    return;
  }
  WAYPOINT w[2];
  auto waypoints = [&](int n) { memcpy(w, d, n * sizeof(WAYPOINT)); };
  s_ptActiveNavDataMsg = m;
  s_bNavDataInProgress = TRUE;
  switch (m->datatype) {
    case GW_WP_Add_Waypoint:
    case GW_WP_Delete_Waypoint:
    case GW_WP_Target_Waypoint:
    case GW_WP_Grid_Waypoint:
    case GW_WP_Add_Waypoint2_Current:
    case GW_WP_MOB_Waypoint: {
      const WAYPOINT_WINDOW* win = pWaypointWindow(m->datatype);
      waypoints(1);
      vWriteWaypoint(win->u16Register, &w[0], win->bCounts, win->u32Code);
      break;
    }
    case GW_WP_Edit_Waypoint:
      waypoints(2);
      vWriteEditedWaypoint(&w[0], &w[1]);
      break;
    case GW_RT_Add_Route:
      vClearRouteWrite(false);
      T_GATEWAY_NAV_vHandleNewRouteMsg(m);
      T_GATEWAY_NAV_vHandleNewRouteAddMsg(0);
      break;
    case GW_RT_Modify_Route:
      vStartTwoRouteWrite(GW_ROUTE_MODIFIED, m);
      T_GATEWAY_NAV_vHandleNewRouteModifyMsg(0);
      break;
    case GW_RT_Edit_Route:
      vStartTwoRouteWrite(GW_ROUTE_EDITED, m);
      T_GATEWAY_NAV_vHandleNewRouteEditMsg(0);
      break;
    case GW_RT_Delete_Route:
      vClearRouteWrite(true);
      T_GATEWAY_NAV_vHandleNewRouteMsg(m);
      T_GATEWAY_NAV_vHandleNewRouteDelMsg(GWN_RSP_ROUTE_DELETE);
      break;
    case GW_RT_Travel_Route:
      vClearRouteWrite(false);
      T_GATEWAY_NAV_vHandleNewRouteMsg(m);
      T_GATEWAY_NAV_vHandleNewTravelRouteMsg(0);
      break;
    case GW_ND_NavDataDelete_Command: {
      U32 command = 0;
      memcpy(&command, d, sizeof command);
      vWrite1(GW_REG_NAVDATA_DELETE_COMMAND, (U16)command, GWN_RSP_NAVDATA_DELETE_COMMAND, 0);
      break;
    }
    case GW_ND_NavData_Command: {
      U16 command = 0;
      memcpy(&command, d, sizeof command);
      vWrite1(GW_REG_NAVDATA_COMMAND, command, GWN_RSP_NAVDATA_COMMAND, 0);
      break;
    }
    default:
      s_ptActiveNavDataMsg = nullptr;
      s_bNavDataInProgress = FALSE;
      vDispose(m);
      break;
  }
}

void T_GATEWAY_NAV_vNewNavDataRetry(U32) { T_GATEWAY_NAV_vHandleNewNavData(s_ptActiveNavDataMsg); }

void T_GATEWAY_NAV_vNewNavDataSuccess(U32) {
  CONJUNX_vDecOfflineOperation();
  vEndActive(0, false);
}
void T_GATEWAY_NAV_vNewNavDataClean(U32) { vEndActive(0, false); }
void T_GATEWAY_NAV_vNewNavDataDeleteGood(U32) { vEndActive(0, true); }
void T_GATEWAY_NAV_vNewNavDataFailed(U32) {
  log_me("GATEWAY NAV: local change %d not written", pActive() != nullptr ? (int)pActive()->datatype : -1);
  vEndActive(0xFFFF, true);
}

// ------------------------------------------------------------ figures
void T_GATEWAY_NAV_vCountHeadFigures(S16 as16Figures[4]) {
  S16 wShared = 0, wLocked = 0, rShared = 0, rLocked = 0;
  T_NAV_vGetWaypointStatus(&wShared, &wLocked, nullptr);
  T_NAV_vGetRouteStatus(&rShared, &rLocked, nullptr);
  const S16 v[GW_STORAGE_COUNTS] = {wShared, rShared, wLocked, rLocked};
  for (int i = 0; i < GW_STORAGE_COUNTS; ++i) {
    *T_GATEWAY_NAV_pStorageCount(&s_ConjunxStatus, TRUE, (GW_STORAGE_COUNT)i) = v[i];
    if (as16Figures != nullptr) as16Figures[i] = v[i];
  }
}

void T_GATEWAY_NAV_vLoadStorageMsg(U8* pu8Request, int nRegister) {
  S16 v[4];
  T_GATEWAY_NAV_vCountHeadFigures(v);
  for (int i = 0; i < 4; ++i) U_ACCESSORY_vInsertRegister(pu8Request, nRegister + i, Positive(v[i]));
}

void T_GATEWAY_NAV_vUpdateStorageStatus(U32 code) {
  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(4, GW_ADDRESS);
  if (b == nullptr) return;
  b[2] = 0;
  b[3] = (U8)REG_HEAD_FIGURES;
  T_GATEWAY_NAV_vLoadStorageMsg(b, 0);
  vSendBuffer(b, code, code);
}

// ------------------------------------------------------------ the other head
void T_GATEWAY_NAV_vProcessIdentification(const U8* r) {
  CONTROL_HEAD_IDENTIFICATION& id = s_tRemoteIdentification;
  id.u16UnitIdNumber = U_ACCESSORY_vExtractRegister(r, 0);
  id.u16SerialLineNumber = U_ACCESSORY_vExtractRegister(r, 1);
  id.u32DateCode = U_ACCESSORY_vExtractRegister32(r, 2);
  id.u16WaypointVersion = U_ACCESSORY_vExtractRegister(r, 6);
  id.u16RouteVersion = U_ACCESSORY_vExtractRegister(r, 7);
  id.u16RevBits1 = U_ACCESSORY_vExtractRegister(r, 10);
  id.u16RevBits2 = U_ACCESSORY_vExtractRegister(r, 11);
  const U32 model = U_ACCESSORY_vExtractRegister32(r, 4);
  const S16 maxWaypoints = (S16)U_ACCESSORY_vExtractRegister(r, 8);
  const S16 maxRoutes = (S16)U_ACCESSORY_vExtractRegister(r, 9);
  CONJUNX_STATUS& c = s_ConjunxStatus;
  if (s_bPrimaryUnit) {
    c.u2Model = model, c.u2MaxWaypoints = maxWaypoints, c.u2MaxRoutes = maxRoutes;
  } else {
    c.u1Model = model, c.u1MaxWaypoints = maxWaypoints, c.u1MaxRoutes = maxRoutes;
  }
}

void T_GATEWAY_NAV_vProcessRemoteStatus(const U8* r) {
  const U16 host = U_ACCESSORY_vExtractRegister(r, 65 - GW_REG_STATUS_BLOCK);
  if (host & 0x0001) {
    s_tRemoteConnection = (U32)(host >> 1) & 7;
    s_bRemoteParticipating = s_tRemoteConnection == CONJUNX_CONNECT_FULL ? TRUE : FALSE;
    s_bRemoteOnLine = TRUE;
    s_bRemoteSyncStatus = (host & 0x0100) ? TRUE : FALSE;
    vSetOtherFigures(r, 52 - GW_REG_STATUS_BLOCK);
    vSetOtherParticipating(s_bRemoteParticipating);
  } else {
    s_bRemoteSyncStatus = s_bRemoteOnLine = s_bRemoteParticipating = s_bRemoteSyncInProgress = FALSE;
    vSetOtherParticipating(FALSE);
  }
}

void T_GATEWAY_NAV_vSyncRuntimeSettings(void) {
  if (!s_bRemoteOnLine) return;
  const U16 mob = T_NAV_u16GetMOBWaypoint();
  if (mob != 0xFFFF) {
    (void)CONJUNX_u16SendMOBStart(mob);
    return;
  }
  T_NAV_vSendRemainingCurrentRoute();
  U32 id = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("ITWP"), &id, &valid) && valid && id != 0xFFFF) {
    (void)CONJUNX_u16SendTargetWaypoint((U16)id);
  } else if (H_DATABASE_bFetchU32(FCID("IGWP"), &id, &(valid = FALSE)) && valid && id != 0xFFFF) {
    (void)CONJUNX_u16SendGridWaypoint((U16)id);
  }
}

void T_GATEWAY_NAV_vRuntimeRemoteIdentify(void) { T_GATEWAY_NAV_vRequestIdentification(GWN_RSP_RUNTIME_IDENTIFY); }

void T_GATEWAY_NAV_vHandleNewData(const MESSAGE_NEW_DATA* m) {
  switch (m->FourCharId) {
    case FCID("RONL"): {
      const BOOLEAN on = m->bValid && m->dbValue.u32Val != 0 ? TRUE : FALSE;
      if (on == s_bRemoteOnLine) break;
      s_bRemoteOnLine = on;
      if (on) {
        log_me("GATEWAY NAV: other head on line");
        T_GATEWAY_NAV_vRuntimeRemoteIdentify();
      } else {
        log_me("GATEWAY NAV: other head off line");
        T_GATEWAY_NAV_vResetEverythingRemote();
      }
      break;
    }
    case FCID("RNLC"): {
      const U32 mode = m->dbValue.u32Val;
      if (mode == s_tRemoteConnection) break;
      s_tRemoteConnection = mode;
      s_bRemoteParticipating = mode == CONJUNX_CONNECT_FULL ? TRUE : FALSE;
      vSetOtherParticipating(s_bRemoteParticipating);
      break;
    }
    case FCID("SNGA"):
      if (s_u16DatabaseFlags & 0x0001) {
        s_u16DatabaseFlags = (U16)(s_u16DatabaseFlags & ~0x0001);
        break;
      }
      if (s_bRemoteParticipating) {
        // A negative, too large or non-numeric angle goes as 0.
        F32 f = m->dbValue.fVal;
        if (!isfinite(f) || f < 0.0f || f >= 65536.0f) f = 0.0f;
        const U16 angle = (U16)((U32)f & 0x7F);
        vWrite1(GW_REG_NAVDATA_COMMAND, (U16)(0x8000 | angle), GWN_RSP_ROTATE_GRID, 0);
      }
      break;
    default:
      break;
  }
}

void T_GATEWAY_NAV_vForgetRemote(void) {
  s_bRemoteParticipating = s_bRemoteOnLine = s_bRemoteSyncStatus = FALSE;
  memset(&s_tRemoteIdentification, 0, sizeof s_tRemoteIdentification);
  s_tRemoteConnection = CONJUNX_CONNECT_UNKNOWN;
  CONJUNX_STATUS& c = s_ConjunxStatus;
  if (s_bPrimaryUnit) {
    c.u2MaxWaypoints = GW_MAX_WAYPOINTS, c.u2MaxRoutes = GW_MAX_ROUTES, c.u2Model = 0, c.u2Participating = FALSE;
    c.u2WyptShared = c.u2RteShared = c.u2WyptLocked = c.u2RteLocked = 0;
  } else {
    c.u1MaxWaypoints = GW_MAX_WAYPOINTS, c.u1MaxRoutes = GW_MAX_ROUTES, c.u1Model = 0, c.u1Participating = FALSE;
    c.u1WyptShared = c.u1RteShared = c.u1WyptLocked = c.u1RteLocked = 0;
  }
}

void T_GATEWAY_NAV_vResetEverythingRemote(void) {
  T_GATEWAY_NAV_vForgetRemote();
  if (!s_bIsParticipating || !s_bRemoteSyncInProgress) {
    s_bRemoteSyncInProgress = s_bSyncCompletionPending = FALSE;
    return;
  }
  if (T_GATEWAY_NAV_bLastRunStartedHere()) {
    // Its end as if the other head had told it.
    T_GATEWAY_NAV_vRemoteSyncChange(FALSE);
    return;
  }
  // The other head left in the middle of its run: what it changed on the
  // link so far is taken over by a tracked run of this head's own.
  s_bRemoteSyncInProgress = s_bSyncCompletionPending = FALSE;
  if (s_bGatewayFound) {
    log_me("GATEWAY NAV: the other head left during its run; tracked run here");
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_TRACKED_SYNC);
  }
}

void T_GATEWAY_NAV_vRemoteSyncStatus(BOOLEAN b) {
  s_bRemoteSyncStatus = b;
  if (!s_bStartupComplete && !s_bRemoteSyncInProgress) return;
  T_GATEWAY_NAV_vRemoteSyncChange(b);
}

void T_GATEWAY_NAV_vRemoteSyncChange(BOOLEAN b) {
  s_u16SyncTimer = 0;
  if (b) {
    s_bRemoteSyncInProgress = TRUE;
    s_bSyncCompletionPending = FALSE;
    // Register 70 is polled during the other head's run, shown here on the
    // synchronisation view unless a summary, a question or a choice menu is
    // up (the run goes on behind it).
    if (s_bIsParticipating) {
      vRunTimer(150);
      T_GATEWAY_NAV_vSetAsideScreenShots();
      if (T_GATEWAY_NAV_eViewState() != GWNAVDATA_SYNC_COMPLETE && !T_GATEWAY_NAV_bAskingUser())
        T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
    }
    log_me("GATEWAY NAV: other head's run started");
  } else if (s_bIsParticipating) {
    s_bSyncCompletionPending = TRUE;
  } else {
    s_bRemoteSyncInProgress = FALSE;
    // A start-up that met this run ends with it.
    if (!s_bStartupComplete) T_GATEWAY_NAV_vStartupConjunxConnection();
  }
}

namespace {
// A route message's reply: the same message again on a failure, the next
// on success; a write that fails for good fails the change.
void vRouteWriteReply(MSG_SEND_2_ACCESSORY* m, void (*pfnWrite)(U32), U32 u32WriteParam, void (*pfnNext)(U32)) {
  (void)T_GATEWAY_NAV_bHandleResponse(m, 0, pfnWrite, u32WriteParam, pfnNext, 0, &T_GATEWAY_NAV_vNewNavDataFailed, 0);
}
}  // namespace

BOOLEAN T_GATEWAY_NAV_bHandleLocalReply(MSG_SEND_2_ACCESSORY* m) {
  const U32 code = m->private1;
  s_pReply = m;
  switch (code) {
    case GWN_RSP_RUNTIME_IDENTIFY:
      (void)T_GATEWAY_NAV_bHandleResponse(m, GW_IDENTIFICATION_REGISTERS, &T_GATEWAY_NAV_vRequestIdentification, code,
                                          &vRuntimeIdentified, 0, nullptr, 0);
      break;
    case GWN_RSP_REMOTE_CONNECTION:
      (void)T_GATEWAY_NAV_bHandleResponse(m, GW_STATUS_REGISTERS, &T_GATEWAY_NAV_vRequestConnectStatus, code,
                                          &vRemoteConnectionInfo, 0, nullptr, 0);
      break;
    case GWN_RSP_NEW_WAYPOINT:
    case GWN_RSP_EDIT_WAYPOINT:
    case GWN_RSP_DELETE_WAYPOINT:
      (void)T_GATEWAY_NAV_bHandleResponse(m, 0, &T_GATEWAY_NAV_vNewNavDataRetry, 0, &T_GATEWAY_NAV_vNewNavDataSuccess,
                                          0, &T_GATEWAY_NAV_vNewNavDataFailed, 0);
      break;
    case GWN_RSP_TARGET_WAYPOINT:
    case GWN_RSP_GRID_WAYPOINT:
    case GWN_RSP_TRAVEL_WAYPOINT:
    case GWN_RSP_MOB_WAYPOINT:
    case GWN_RSP_NAVDATA_COMMAND:
      (void)T_GATEWAY_NAV_bHandleResponse(m, 0, &T_GATEWAY_NAV_vNewNavDataRetry, 0, &T_GATEWAY_NAV_vNewNavDataClean, 0,
                                          &T_GATEWAY_NAV_vNewNavDataFailed, 0);
      break;
    case GWN_RSP_ROTATE_GRID:
      // The grid rotation is written without a change message.
      (void)T_GATEWAY_NAV_bHandleResponse(m, 0, nullptr, 0, nullptr, 0, nullptr, 0);
      break;
    case GWN_RSP_NAVDATA_DELETE_COMMAND:
      (void)T_GATEWAY_NAV_bHandleResponse(m, 0, &T_GATEWAY_NAV_vNewNavDataRetry, 0,
                                          &T_GATEWAY_NAV_vNewNavDataDeleteGood, 0, &T_GATEWAY_NAV_vNewNavDataFailed, 0);
      break;
    case GWN_RSP_ROUTE_ADD:
      vRouteWriteReply(m, &T_GATEWAY_NAV_vHandleNewRouteAddMsg, 0, &T_GATEWAY_NAV_vHandleNewNextRouteAddMsg);
      break;
    case GWN_RSP_ROUTE_MODIFY:
      vRouteWriteReply(m, &T_GATEWAY_NAV_vHandleNewRouteModifyMsg, 0, &T_GATEWAY_NAV_vHandleNewNextRouteModifyMsg);
      break;
    case GWN_RSP_ROUTE_EDIT:
      vRouteWriteReply(m, &T_GATEWAY_NAV_vHandleNewRouteEditMsg, 0, &T_GATEWAY_NAV_vHandleNewNextRouteEditMsg);
      break;
    case GWN_RSP_ROUTE_DELETE:
      vRouteWriteReply(m, &T_GATEWAY_NAV_vHandleNewRouteDelMsg, code, &T_GATEWAY_NAV_vHandleNewNextRouteDelMsg);
      break;
    case GWN_RSP_ROUTE_TRAVEL:
      vRouteWriteReply(m, &T_GATEWAY_NAV_vHandleNewTravelRouteMsg, 0, &T_GATEWAY_NAV_vHandleNewNextTravelRouteMsg);
      break;
    default:
      s_pReply = nullptr;
      return FALSE;
  }
  s_pReply = nullptr;
  return TRUE;
}
