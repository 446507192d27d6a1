#include "source/unitlink/u_conjunx.h"

#include <math.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/startup_upcalls.h"
#include "source/startup/t_gateway.h"
#include "source/unitlink/u_gateway_nav.h"

namespace {

constexpr PRIORITY kPriority = 3;

std::atomic<bool> s_bDisableSingleSend{false};
// Semaphore 146 lets one thread wait on it: the waiting senders take turns.
std::mutex s_WaitTurn;

bool bParticipating() { return T_GATEWAY_NAV_bIsParticipating() != FALSE; }
bool bSingleSendOff() { return s_bDisableSingleSend.load(std::memory_order_relaxed); }

// A message for mailbox 43 with a payload of the given size, or null when
// no memory can be had.
GATEWAY_DATA_MESSAGE* pNew(GATEWAY_DATA_IDS id, size_t size) {
  auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
  auto* data = (U8*)H_MEMORY_pvMalloc(size);
  if (m == nullptr || data == nullptr) {
    log_me("CONJUNX: no memory for data id %d", (int)id);
    H_MEMORY_vFree(m);
    H_MEMORY_vFree(data);
    return nullptr;
  }
  memset(m, 0, sizeof *m);
  memset(data, 0, size);
  m->msg.Cmd = CMD_ID_GATEWAY_DATA;
  m->datatype = id;
  m->datasrc = 0;
  m->completioncode = 0;
  m->gwdata = data;
  return m;
}

void vDrop(GATEWAY_DATA_MESSAGE* m) {
  H_MEMORY_vFree(m->gwdata);
  H_MEMORY_vFree(m);
}

// The message and its payload belong to the sharing task.
void vPost(GATEWAY_DATA_MESSAGE* m) {
  if (m == nullptr) return;
  if (L_MBOX_Send(M_GWNAVDATA, m, kPriority, 0) != lsSUCCESS) {
    log_me("CONJUNX: data id %d not sent", (int)m->datatype);
    vDrop(m);
  }
}

// Waits until the sharing task took the message, frees it and returns its
// completion code. Posts without waiting where waiting could not end: in the
// sharing task itself, or while this thread holds the navigation-data mutex
// (the sharing task takes it between its messages).
U16 u16SendWait(GATEWAY_DATA_MESSAGE* m) {
  if (m == nullptr) return 0;
  const TASK me = L_TASK_GetMyID();
  const TASK owner = L_MUTEX_GetOwnerTaskID(RES_NAV_DATA);
  if (me == TASK_GATEWAYNAVTASK || (owner > 0 && owner == me)) {
    vPost(m);
    return 0;
  }
  std::lock_guard<std::mutex> turn(s_WaitTurn);
  if (L_MBOX_SendWait(M_GWNAVDATA, m, kPriority, SEMA_GWNAVDATA_ACK) != lsSUCCESS) {
    log_me("CONJUNX: data id %d not sent", (int)m->datatype);
    vDrop(m);
    return 0;
  }
  const U16 code = m->completioncode;
  H_MEMORY_vFree(m);
  return code;
}

GATEWAY_DATA_MESSAGE* pNewCopy(GATEWAY_DATA_IDS id, const void* p, size_t size) {
  GATEWAY_DATA_MESSAGE* m = pNew(id, size);
  if (m != nullptr) memcpy(m->gwdata, p, size);
  return m;
}

GATEWAY_DATA_MESSAGE* pNewPair(GATEWAY_DATA_IDS id, const void* pOld, const void* pNew2, size_t size) {
  GATEWAY_DATA_MESSAGE* m = pNew(id, 2 * size);
  if (m != nullptr) {
    memcpy(m->gwdata, pOld, size);
    memcpy(m->gwdata + size, pNew2, size);
  }
  return m;
}

// A route change with the points' records of the route(s) as the store holds
// them now (pSecond null: one route).
GATEWAY_DATA_MESSAGE* pNewRouteChange(GATEWAY_DATA_IDS id, const ROUTE* pFirst, const ROUTE* pSecond) {
  GATEWAY_DATA_MESSAGE* m = pNew(id, sizeof(GW_ROUTE_CHANGE));
  if (m == nullptr) return nullptr;
  auto* c = (GW_ROUTE_CHANGE*)m->gwdata;
  const ROUTE* routes[2] = {pFirst, pSecond};
  L_MUTEX_LockWait(RES_NAV_DATA);
  for (int i = 0; i < 2; ++i) {
    if (routes[i] == nullptr) continue;
    c->atRoute[i] = *routes[i];
    // The count's high word marks a reverse travel.
    const U32 count = routes[i]->nCount() & 0xFFFF;
    const U32 n = count < NAV_ROUTE_POINTS ? count : NAV_ROUTE_POINTS;
    for (U32 k = 0; k < n; ++k) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(routes[i]->anWaypoint[k]);
      if (w != nullptr) c->aatPoints[i][k] = *w;
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  return m;
}

U16 u16Command(U16 u16Value) {
  if (!bParticipating()) return 0;
  vPost(pNewCopy(GW_ND_NavData_Command, &u16Value, sizeof u16Value));
  return 0;
}

// A copy of a waypoint of this unit under the data id; a waypoint that is
// not shared only when bLockedToo.
U16 u16Waypoint(GATEWAY_DATA_IDS id, U16 u16Id, bool bLockedToo) {
  if (!bParticipating()) return 0;
  const WAYPOINT* w = T_NAV_pGetWaypoint(u16Id);
  if (w == nullptr) return 0;
  const WAYPOINT copy = *w;
  if (!bLockedToo && copy.bWpNotShared()) return 0;
  vPost(pNewCopy(id, &copy, sizeof copy));
  return 0;
}

U16 u16Travel(ROUTE copy, BOOLEAN bReverse) {
  if (bReverse) {
    const U32 w = copy.u32CountBits;
    copy.u32CountBits = ((w + 0x10000u) & RT_COUNT_MASK) | (w & ~RT_COUNT_MASK);
  }
  vPost(pNewRouteChange(GW_RT_Travel_Route, &copy, nullptr));
  return 0;
}

// A slot holding a route: points or a date. A route planned in the manager
// is stored (and sent to the link) with its date before it has any point;
// its first point is then a change of that route, not a second one.
bool bRouteExists(const ROUTE& r) { return r.nCount() != 0 || r.u32DateTime != 0; }

// The count and waypoint list are the same (only the name or the marks
// changed).
bool bSameList(const ROUTE& a, const ROUTE& b) {
  if (a.nCount() != b.nCount()) return false;
  const U32 n = a.nCount() < NAV_ROUTE_POINTS ? a.nCount() : NAV_ROUTE_POINTS;
  return memcmp(a.anWaypoint, b.anWaypoint, n * sizeof a.anWaypoint[0]) == 0;
}

}  // namespace

U16 CONJUNX_u16SendMOBCancel(void) { return u16Command(NDC_CANCEL_MOB); }
U16 CONJUNX_u16SendGridCancel(void) { return u16Command(NDC_REMOVE_GRID); }
U16 CONJUNX_u16SendTargetCancel(void) { return u16Command(NDC_REMOVE_TARGET); }
U16 CONJUNX_u16SendStopNavigation(void) { return u16Command(NDC_CANCEL_NAVIGATION); }
U16 CONJUNX_u16SendSkipWaypoint(void) { return u16Command(NDC_SKIP_WAYPOINT); }
U16 U_CONJUNX_u16SendRemoteMenuBlock(BOOLEAN bBlock) {
  return u16Command(bBlock ? NDC_BLOCK_REMOTE_MENUS : NDC_UNBLOCK_REMOTE_MENUS);
}
U16 U_CONJUNX_u16SendRotateGrid(void) {
  F32 angle = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("SNGA"), &angle) || !isfinite(angle) || angle < 0.0f || angle >= 65536.0f) angle = 0.0f;
  return u16Command((U16)(0x8000u | ((U32)angle & 0x7Fu)));
}

U16 CONJUNX_u16SendMOBStart(U16 u16Id) { return u16Waypoint(GW_WP_MOB_Waypoint, u16Id, true); }
U16 CONJUNX_u16SendAddToTravelRoute(U16 u16Id) { return u16Waypoint(GW_WP_Add_Waypoint2_Current, u16Id, true); }
U16 CONJUNX_u16SendGridWaypoint(U16 u16Id) { return u16Waypoint(GW_WP_Grid_Waypoint, u16Id, false); }
U16 CONJUNX_u16SendTargetWaypoint(U16 u16Id) { return u16Waypoint(GW_WP_Target_Waypoint, u16Id, false); }

U16 CONJUNX_u16SendTravelRoute(U16 u16Slot, BOOLEAN bReverse) {
  if (!bParticipating()) return 0;
  const ROUTE* r = T_NAV_pGetRoute(u16Slot);
  return r != nullptr ? u16Travel(*r, bReverse) : 0;
}

U16 CONJUNX_u16SendCurrentRoute(const ROUTE* pRoute, BOOLEAN bReverse) {
  if (!bParticipating() || pRoute == nullptr) return 0;
  return u16Travel(*pRoute, bReverse);
}

U16 CONJUNX_u16SendStorageRequest(void) {
  if (T_GATEWAY_NAV_bIsSyncInProgress()) return 0;
  const U8 zero = 0;
  vPost(pNewCopy(GW_ND_Storage_Request, &zero, 1));
  return 0;
}

U16 CONJUNX_u16SendStorageUpdate(void) {
  if (bSingleSendOff() || T_GATEWAY_NAV_bIsSyncInProgress() || !T_GATEWAY_NAV_bGatewayFound()) return 0;
  const U8 zero = 0;
  vPost(pNewCopy(GW_ND_Storage_Update, &zero, 1));
  return 0;
}

U16 CONJUNX_u16SendDeleteSharedNavData(void) {
  if (!bParticipating()) return 0;
  const U32 command = NDDC_DELETE_ALL_SHARED;
  return u16SendWait(pNewCopy(GW_ND_NavDataDelete_Command, &command, sizeof command));
}

U16 CONJUNX_u16SendWayPointAdd(const WAYPOINT* pWaypoint) {
  if (bSingleSendOff() || pWaypoint == nullptr || pWaypoint->u8Status() == WP_STATUS_TEMPORARY) return 0;
  if (!pWaypoint->bWpNotShared()) {
    CONJUNX_vIncOfflineOperation();
    if (bParticipating()) return (void)u16SendWait(pNewCopy(GW_WP_Add_Waypoint, pWaypoint, sizeof *pWaypoint)), 0;
  }
  return CONJUNX_u16SendStorageUpdate();
}

U16 CONJUNX_u16SendWayPointDel(const WAYPOINT* pWaypoint) {
  if (bSingleSendOff() || pWaypoint == nullptr || pWaypoint->u8Status() == WP_STATUS_TEMPORARY) return 0;
  if (!pWaypoint->bWpNotShared()) {
    CONJUNX_vIncOfflineOperation();
    if (bParticipating()) return (void)u16SendWait(pNewCopy(GW_WP_Delete_Waypoint, pWaypoint, sizeof *pWaypoint)), 0;
  }
  return CONJUNX_u16SendStorageUpdate();
}

U16 CONJUNX_u16SendWayPointEdit(U16 u16Id, WAYPOINT* pWaypoint) {
  if (bSingleSendOff() || pWaypoint == nullptr) return 0;
  const WAYPOINT* stored = T_NAV_pGetWaypoint(u16Id);
  if (stored == nullptr) return 0;
  const WAYPOINT o = *stored;
  WAYPOINT& m = *pWaypoint;
  if (!(o.bWpNotShared() && m.bWpNotShared())) CONJUNX_vIncOfflineOperation();
  if (!bParticipating()) return CONJUNX_u16SendStorageUpdate();
  if (o.bWpNotShared() == m.bWpNotShared() && o.u8Status() != WP_STATUS_TEMPORARY) {
    (void)u16SendWait(pNewPair(GW_WP_Edit_Waypoint, &o, &m, sizeof o));
    return 0;
  }
  if (!m.bWpNotShared()) {
    // Shared from now on: added on the other head, a temporary waypoint as
    // an ordinary one.
    if (o.u8Status() == WP_STATUS_TEMPORARY) m.vSetStatus(WP_STATUS_PERMANENT);
    (void)u16SendWait(pNewCopy(GW_WP_Add_Waypoint, &m, sizeof m));
  } else if (o.u8Status() == WP_STATUS_PERMANENT) {
    (void)u16SendWait(pNewCopy(GW_WP_Delete_Waypoint, &o, sizeof o));
  } else if (o.u8Status() == WP_STATUS_MOB) {
    (void)u16SendWait(pNewCopy(GW_WP_Delete_Waypoint, &m, sizeof m));
  }
  // A temporary waypoint made locked, or another kind of waypoint locked,
  // has nothing on the other head to change.
  return 0;
}

U16 CONJUNX_u16SendRouteAdd(const ROUTE* pRoute) {
  if (bSingleSendOff() || pRoute == nullptr) return 0;
  if (!pRoute->bRtNotShared()) {
    CONJUNX_vIncOfflineOperation();
    if (bParticipating()) return (void)u16SendWait(pNewRouteChange(GW_RT_Add_Route, pRoute, nullptr)), 0;
  }
  return CONJUNX_u16SendStorageUpdate();
}

U16 CONJUNX_u16SendRouteDelete(const ROUTE* pRoute) {
  if (bSingleSendOff() || pRoute == nullptr) return 0;
  CONJUNX_vIncOfflineOperation();
  if (!bParticipating()) return CONJUNX_u16SendStorageUpdate();
  (void)u16SendWait(pNewRouteChange(GW_RT_Delete_Route, pRoute, nullptr));
  return 0;
}

U16 CONJUNX_u16SendRouteSave(U16 u16Slot, const ROUTE* pRoute) {
  if (bSingleSendOff() || pRoute == nullptr) return 0;
  CONJUNX_vIncOfflineOperation();
  if (!bParticipating()) return CONJUNX_u16SendStorageUpdate();
  const ROUTE now = *pRoute;
  GATEWAY_DATA_MESSAGE* m = nullptr;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const ROUTE* pOld = T_NAV_pGetOldRoute(u16Slot);
  ROUTE old{};
  if (pOld != nullptr) old = *pOld;
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (bRouteExists(old) && !old.bRtNotShared()) {
    if (now.bRtNotShared())
      m = pNewRouteChange(GW_RT_Delete_Route, &old, nullptr);
    else
      m = pNewRouteChange(bSameList(old, now) ? GW_RT_Edit_Route : GW_RT_Modify_Route, &old, &now);
  } else if (!now.bRtNotShared()) {
    m = pNewRouteChange(GW_RT_Add_Route, &now, nullptr);
  }
  (void)u16SendWait(m);
  return 0;
}

void CONJUNX_vIncOfflineOperation(void) {
  U32 count = 0;
  BOOLEAN valid = FALSE;
  const bool have = H_DATABASE_bFetchU32(FCID("SGNC"), &count, &valid) && valid;
  (void)H_DATABASE_bUpdateValueU32(FCID("SGNC"), have ? count + 1 : 1, P_NORMAL);
}

void CONJUNX_vDecOfflineOperation(void) {
  if (!bParticipating()) return;
  U32 count = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SGNC"), &count, &valid)) return;
  if (valid && count > 0) --count;
  (void)H_DATABASE_bUpdateValueU32(FCID("SGNC"), count, P_NORMAL);
}

BOOLEAN U_CONJUNX_bEnableSingleSend(BOOLEAN bEnable) {
  s_bDisableSingleSend.store(bEnable == FALSE, std::memory_order_relaxed);
  return TRUE;
}
