// The navigation-data sharing task: its state, its start, its two
// mailboxes (44 for commands, notices and replies; 43 for local changes,
// taken one per tick) and its timer, the reply rule with its retries, the
// dispatch of replies and of the navigation-data attention word.
//
// The connection start-up (t_gateway_nav_connect), the forwarding of local
// changes and the other head's status (t_gateway_nav_local) and the other
// head's single changes (t_gateway_nav_single) are steps of this task in
// modules of their own, and so are the synchronisation runs
// (t_gateway_nav_sync).
#include "source/unitlink/t_gateway_nav_task.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "source/accessory/acc_db.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/core/u_sound.h"
#include "source/unitlink/t_gateway_nav_bulk.h"
#include "source/unitlink/t_gateway_nav_connect.h"
#include "source/ui/u_menu.h"
#include "source/unitlink/t_gateway_nav_local.h"
#include "source/unitlink/t_gateway_nav_main_menu.h"
#include "source/unitlink/t_gateway_nav_menus.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_single.h"
#include "source/unitlink/t_gateway_nav_sync.h"

namespace gwnav {

U32 s_nRetryCount = 0;
BOOLEAN s_bGatewayFound = FALSE;
BOOLEAN s_bPrimaryUnit = FALSE;
BOOLEAN s_bRemoteOnLine = FALSE;
BOOLEAN s_bIsParticipating = FALSE;
BOOLEAN s_bRemoteParticipating = FALSE;
BOOLEAN s_bStartupComplete = FALSE;
BOOLEAN s_bNavDataInProgress = FALSE;
BOOLEAN s_bLocalSyncInProgress = FALSE;
BOOLEAN s_bRemoteSyncStatus = FALSE;
BOOLEAN s_bRemoteSyncInProgress = FALSE;
BOOLEAN s_bSyncCompletionPending = FALSE;
BOOLEAN s_bNextSyncReady = FALSE;
BOOLEAN s_bAbortLocalSync = FALSE;
GATEWAY_DATA_MESSAGE* s_ptActiveNavDataMsg = nullptr;
ROUTE_MULTI_MESSAGE s_tRouteRead;
ROUTE_MULTI_MESSAGE s_tRouteWrite;
SYNCHRONIZATION_MODES s_tSyncMode = SYNC_NOT_RUNNING;
U16 s_u16SyncCount = 0;
U16 s_u16SyncTimer = 0;
CONJUNX_STATUS s_ConjunxStatus;
U32 s_u32ConjunxSequenceNumber = 0xFFFFFFFEu;
U32 s_tLocalConnection = CONJUNX_CONNECT_UNKNOWN;
U32 s_tRemoteConnection = CONJUNX_CONNECT_UNKNOWN;
CONTROL_HEAD_IDENTIFICATION s_tRemoteIdentification;
CONJUNX_SYNC_DATA* s_ptConjunxSync = nullptr;
CONJUNX_SYNC_RESULTS* s_ptSyncResults = nullptr;

void T_GATEWAY_NAV_vReplaceSyncResults(CONJUNX_SYNC_RESULTS* pResults) {
  (void)L_MUTEX_LockWait(RES_CONJUNX);
  CONJUNX_SYNC_RESULTS* earlier = s_ptSyncResults;
  s_ptSyncResults = pResults;
  (void)L_MUTEX_Unlock(RES_CONJUNX);
  T_GATEWAY_NAV_vFreeSyncResults(earlier);
}
U16 s_u16DatabaseFlags = 0;

namespace {

constexpr U32 FIRST_TICK_MS = 1000;
constexpr U32 TICK_MS = 500;
constexpr U32 RETRY_WAIT_MS = 20;
constexpr U32 FAILURES_ALLOWED = 4;  // the fifth in a row takes the error path
constexpr U16 REG_STORAGE = 48;

MBOX s_mboxAccTsk = M_GATEWAY_NAV;
TIMER_INFO* s_pclkblk = nullptr;
bool s_bWatching = false;
char s_pConjunxMsgBufr[257];

SOUND action_complete_sound = {"action_complete_sound", 0, 0, nullptr};
SOUND action_failed_sound = {"action_failed_sound", 0, 0, nullptr};

void vWatch(FOURCHARID key, bool bOn) {
  if (bOn) {
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_GATEWAY_NAV, TRUE, FALSE, FALSE);
  } else {
    H_DATABASE_vUnregisterMailbox(key, M_GATEWAY_NAV);
  }
}

// The link's free places as other tasks read them (the store asks before
// adding): worked out by this task from its figures after each message and
// tick, never written by the readers.
std::atomic<S16> s_s16EmptyWaypoints{GW_MAX_WAYPOINTS};
std::atomic<S16> s_s16EmptyRoutes{GW_MAX_ROUTES};
// Likewise whether this head takes part and whether a run is under way.
std::atomic<BOOLEAN> s_bParticipatingSeen{FALSE};
std::atomic<BOOLEAN> s_bSyncSeen{FALSE};

}  // namespace

void vPublishFigures(void) {
  const int w = GW_MAX_WAYPOINTS - s_ConjunxStatus.ConjunxWyptFull;
  const int r = GW_MAX_ROUTES - s_ConjunxStatus.ConjunxRteFull;
  s_s16EmptyWaypoints.store((S16)(w < 0 ? 0 : w), std::memory_order_relaxed);
  s_s16EmptyRoutes.store((S16)(r < 0 ? 0 : r), std::memory_order_relaxed);
  s_bParticipatingSeen.store(s_bIsParticipating, std::memory_order_relaxed);
  s_bSyncSeen.store(s_bLocalSyncInProgress || s_bRemoteSyncInProgress ? TRUE : FALSE, std::memory_order_relaxed);
  T_GATEWAY_NAV_vPublishScreenFigures();
}

void vRead(U16 u16Start, int nCount, U32 u32Code, U32 u32Param) {
  U_ACCESSORY_vSendReceiveMessage(u32Code, u32Param, s_mboxAccTsk, M_GATEWAY_NAV, u16Start, nCount, GW_ADDRESS);
}

void vSendBuffer(U8* pu8Request, U32 u32Code, U32 u32Param) {
  U_ACCESSORY_vSendTransmitMessage(pu8Request, u32Code, u32Param, s_mboxAccTsk, M_GATEWAY_NAV);
}

void vWrite1(U16 u16Register, U16 u16Value, U32 u32Code, U32 u32Param) {
  U8* buffer = U_ACCESSORY_pu8GetTxMessageBuffer(1, GW_ADDRESS);
  if (buffer == nullptr) return;
  buffer[2] = (U8)(u16Register >> 8);
  buffer[3] = (U8)u16Register;
  U_ACCESSORY_vInsertRegister(buffer, 0, u16Value);
  vSendBuffer(buffer, u32Code, u32Param);
}

void T_GATEWAY_NAV_vClearNDAttnFlags(U32 bits) {
  vWrite1(GW_REG_NAV_ATTENTION, (U16)bits, GWN_RSP_CLEAR_ND_ATTENTION, bits);
}

namespace {

// ------------------------------------------------------------ attention
// The window of a reply code read whole; the next message of the route
// read at the register of its window; a route read started afresh.
void vReadWindow(U32 code);
void vRequestRouteMessage(U32 code);
void vStartRouteRead(U32 code);

// The reads of the change windows and commands (each also the repeat step
// of its reply code).
void T_GATEWAY_NAV_vRequestNewWaypoint(U32) { vReadWindow(GWN_RSP_READ_WAYPOINT_ADDED); }
void T_GATEWAY_NAV_vRequestModifiedWaypoint(U32) { vReadWindow(GWN_RSP_READ_WAYPOINT_EDITED); }
void T_GATEWAY_NAV_vRequestDeletedWaypoint(U32) { vReadWindow(GWN_RSP_READ_WAYPOINT_DELETED); }
void T_GATEWAY_NAV_vRequestTargetWaypoint(U32) { vReadWindow(GWN_RSP_READ_TARGET_WAYPOINT); }
void T_GATEWAY_NAV_vRequestGridWaypoint(U32) { vReadWindow(GWN_RSP_READ_GRID_WAYPOINT); }
void T_GATEWAY_NAV_vRequestTravelWaypoint(U32) { vReadWindow(GWN_RSP_READ_TRAVEL_WAYPOINT); }
void T_GATEWAY_NAV_vRequestMOBWaypoint(U32) { vReadWindow(GWN_RSP_READ_MOB_WAYPOINT); }
void T_GATEWAY_NAV_vRequestNDCommand(U32) { vReadWindow(GWN_RSP_READ_NAV_COMMAND); }
void T_GATEWAY_NAV_vRequestNDSyncCommand(U32) { vReadWindow(GWN_RSP_READ_SYNC_COMMAND); }
void T_GATEWAY_NAV_vRequestNDDeleteCommand(U32) { vReadWindow(GWN_RSP_READ_DELETE_COMMAND); }
// The next message of each route change (also the repeat step).
void T_GATEWAY_NAV_vRequestNextNewRoute(U32) { vRequestRouteMessage(GWN_RSP_READ_ROUTE_ADDED); }
void T_GATEWAY_NAV_vRequestNextEdittedRoute(U32) { vRequestRouteMessage(GWN_RSP_READ_ROUTE_EDITED); }
void T_GATEWAY_NAV_vRequestNextModifiedRoute(U32) { vRequestRouteMessage(GWN_RSP_READ_ROUTE_MODIFIED); }
void T_GATEWAY_NAV_vRequestNextDeletedRoute(U32) { vRequestRouteMessage(GWN_RSP_READ_ROUTE_DELETED); }
void T_GATEWAY_NAV_vRequestNextTravelRoute(U32) { vRequestRouteMessage(GWN_RSP_READ_ROUTE_TRAVELLED); }
// A deleted route read from its message 0 (its points are the old route's).
void T_GATEWAY_NAV_vRequestDeletedRoute(U32) { vStartRouteRead(GWN_RSP_READ_ROUTE_DELETED); }

// The change windows of the navigation-data attention word, in the order
// they are served; the route changes last.
struct WINDOW {
  U16 u16Bit;
  U16 u16Register;
  int nRegisters;
  U32 u32Code;
  void (*pfnRequest)(U32);
};
constexpr U16 ND_ATTN_SYNC_COMMAND = 0x4000;
constexpr WINDOW s_aWindows[] = {
    {ND_ATTN_SYNC_COMMAND, GW_REG_NAVDATA_SYNC_COMMAND, 1, GWN_RSP_READ_SYNC_COMMAND,
     &T_GATEWAY_NAV_vRequestNDSyncCommand},
    {0x8000, GW_REG_NAVDATA_COMMAND, 1, GWN_RSP_READ_NAV_COMMAND, &T_GATEWAY_NAV_vRequestNDCommand},
    {0x2000, GW_REG_NAVDATA_DELETE_COMMAND, 1, GWN_RSP_READ_DELETE_COMMAND, &T_GATEWAY_NAV_vRequestNDDeleteCommand},
    {0x0040, GW_REG_MOB_WAYPOINT, 15, GWN_RSP_READ_MOB_WAYPOINT, &T_GATEWAY_NAV_vRequestMOBWaypoint},
    {0x0001, GW_REG_WAYPOINT_ADDED, 20, GWN_RSP_READ_WAYPOINT_ADDED, &T_GATEWAY_NAV_vRequestNewWaypoint},
    {0x0002, GW_REG_WAYPOINT_EDITED, 33, GWN_RSP_READ_WAYPOINT_EDITED, &T_GATEWAY_NAV_vRequestModifiedWaypoint},
    {0x0004, GW_REG_WAYPOINT_DELETED, 20, GWN_RSP_READ_WAYPOINT_DELETED, &T_GATEWAY_NAV_vRequestDeletedWaypoint},
    {0x0008, GW_REG_TARGET_WAYPOINT, 15, GWN_RSP_READ_TARGET_WAYPOINT, &T_GATEWAY_NAV_vRequestTargetWaypoint},
    {0x0010, GW_REG_GRID_WAYPOINT, 15, GWN_RSP_READ_GRID_WAYPOINT, &T_GATEWAY_NAV_vRequestGridWaypoint},
    {0x0020, GW_REG_TRAVEL_WAYPOINT, 15, GWN_RSP_READ_TRAVEL_WAYPOINT, &T_GATEWAY_NAV_vRequestTravelWaypoint},
};
// A route change: its first message asked for by pfnStart, each further
// one (and a repeat) by pfnRequest.
struct ROUTE_WINDOW {
  U16 u16Bit;
  U16 u16Base;
  U32 u32Code;
  GW_ROUTE_TRANSFER eKind;
  void (*pfnRequest)(U32);
  void (*pfnStart)(U32);
};
constexpr ROUTE_WINDOW s_aRouteWindows[] = {
    {0x1000, GW_REG_ROUTE_TRAVELLED, GWN_RSP_READ_ROUTE_TRAVELLED, GW_ROUTE_ONE_NEW,
     &T_GATEWAY_NAV_vRequestNextTravelRoute, &vStartRouteRead},
    {0x0100, GW_REG_ROUTE_ADDED, GWN_RSP_READ_ROUTE_ADDED, GW_ROUTE_ONE_NEW, &T_GATEWAY_NAV_vRequestNextNewRoute,
     &vStartRouteRead},
    {0x0200, GW_REG_ROUTE_EDITED, GWN_RSP_READ_ROUTE_EDITED, GW_ROUTE_EDITED, &T_GATEWAY_NAV_vRequestNextEdittedRoute,
     &vStartRouteRead},
    {0x0400, GW_REG_ROUTE_MODIFIED, GWN_RSP_READ_ROUTE_MODIFIED, GW_ROUTE_MODIFIED,
     &T_GATEWAY_NAV_vRequestNextModifiedRoute, &vStartRouteRead},
    {0x0800, GW_REG_ROUTE_DELETED, GWN_RSP_READ_ROUTE_DELETED, GW_ROUTE_ONE_OLD,
     &T_GATEWAY_NAV_vRequestNextDeletedRoute, &T_GATEWAY_NAV_vRequestDeletedRoute},
};
const WINDOW* pWindowOf(U32 code) {
  for (const WINDOW& w : s_aWindows)
    if (w.u32Code == code) return &w;
  return nullptr;
}
const ROUTE_WINDOW* pRouteWindowOf(U32 code) {
  for (const ROUTE_WINDOW& w : s_aRouteWindows)
    if (w.u32Code == code) return &w;
  return nullptr;
}

void vReadWindow(U32 code) {
  if (const WINDOW* w = pWindowOf(code)) vRead(w->u16Register, w->nRegisters, code, 0);
}

void T_GATEWAY_NAV_vClearNDAttnSuccess(U32) { s_bNavDataInProgress = FALSE; }
void T_GATEWAY_NAV_vClearNDAttnFailed(U32 bits) {
  if (s_bGatewayFound) {
    T_GATEWAY_NAV_vClearNDAttnFlags(bits);
  } else {
    s_bNavDataInProgress = FALSE;
  }
}

void vRequestRouteMessage(U32 code) {
  const ROUTE_WINDOW* w = pRouteWindowOf(code);
  if (w == nullptr) return;
  vRead((U16)(w->u16Base + s_tRouteRead.u16Message_Number), T_GATEWAY_NAV_nRouteMessageRegisters(&s_tRouteRead, TRUE),
        code, code);
}

void vStartRouteRead(U32 code) {
  const ROUTE_WINDOW* w = pRouteWindowOf(code);
  if (w == nullptr) return;
  memset(&s_tRouteRead, 0, sizeof s_tRouteRead);
  T_GATEWAY_NAV_vStartRouteTransfer(&s_tRouteRead, w->eKind);
  w->pfnRequest(code);
}

// ------------------------------------------------------------ storage status
// Code 10's parameter: keep the sequence number as agreed.
void T_GATEWAY_NAV_vRequestStorageStatus(U32 p) { vRead(REG_STORAGE, 8, GWN_RSP_STORAGE_STATUS, p); }
void T_GATEWAY_NAV_vRequestStorageDBSeqStatus(U32) { vRead(REG_STORAGE, 8, GWN_RSP_STORAGE_DB_SEQ, 0); }

}  // namespace

void vTakeStorageStatus(const U8* r, bool bSequence) {
  s_u32ConjunxSequenceNumber = U_ACCESSORY_vExtractRegister32(r, 0);
  if (bSequence && s_tLocalConnection == CONJUNX_CONNECT_FULL)
    (void)H_DATABASE_bUpdateValueU32(FCID("SGSQ"), s_u32ConjunxSequenceNumber, P_NORMAL);
  T_GATEWAY_NAV_vSetConjunxCapacity(&s_ConjunxStatus, U_ACCESSORY_vExtractRegister(r, 2),
                                    U_ACCESSORY_vExtractRegister(r, 3));
  if (s_bRemoteOnLine)
    for (int i = 0; i < GW_STORAGE_COUNTS; ++i)
      *T_GATEWAY_NAV_pStorageCount(&s_ConjunxStatus, FALSE, (GW_STORAGE_COUNT)i) =
          (S16)U_ACCESSORY_vExtractRegister(r, 4 + i);
}

void vRunTimer(U32 ms) {
  if (s_pclkblk == nullptr) return;
  (void)L_TIMER_Stop(s_pclkblk);
  (void)L_TIMER_Start(s_pclkblk, ms, ms, SEMA_TIMER_GATEWAY_NAV);
}

void vPlayRunSound(bool bGood) { U_SOUND_vPlaySound(TONE_USE_CUSTOM, bGood ? &action_complete_sound : &action_failed_sound, 0, 1); }

namespace {

// This head's four figures counted and written at 52 (reply code 9).
void T_GATEWAY_NAV_vHandleNewStorageStatus(U32) { T_GATEWAY_NAV_vUpdateStorageStatus(GWN_RSP_NEW_STORAGE_STATUS); }

// ------------------------------------------------------------ later steps
// A reply whose code no request of this task gives.
void vTraceUnknownReply(U32 code) { log_me("GATEWAY NAV: reply (reply code %u) taken no further", (unsigned)code); }

void vRouteMessageRead(const MSG_SEND_2_ACCESSORY* m) {
  const U32 code = m->private1;
  const ROUTE_WINDOW* w = pRouteWindowOf(code);
  if (w == nullptr) return;
  if (!T_GATEWAY_NAV_vProcessRoute(m, TRUE)) {
    if (T_GATEWAY_NAV_bNextRouteMessage(&s_tRouteRead)) {
      w->pfnRequest(code);
      return;
    }
  }
  if (!s_tRouteRead.bActive) {
    // Refused on the way (a message other than the one asked for): the
    // attention bit stays, the change is read again on its next attention.
    T_GATEWAY_NAV_vRouteRequestFailed(code);
    return;
  }
  s_tRouteRead.bActive = FALSE;
  log_me("GATEWAY NAV: route \"%.20s\" of %u points read", T_GATEWAY_NAV_pCurrentRoute(&s_tRouteRead)->sName,
         (unsigned)(T_GATEWAY_NAV_pCurrentRoute(&s_tRouteRead)->nCount() & 0xFFFF));
  T_GATEWAY_NAV_vApplyRoute(code);
}

// ------------------------------------------------------------ replies

const MSG_SEND_2_ACCESSORY* s_pReply = nullptr;
void vRouteFollowOn(U32) { vRouteMessageRead(s_pReply); }
// The storage block taken, the sequence number kept when bSequence; the
// link's storage-status attention cleared.
void T_GATEWAY_NAV_vHandleStorageStatus(bool bSequence) {
  vTakeStorageStatus(s_pReply->pu8Receive + 0, bSequence);
  vWrite1(4, 0x0200, GWN_RSP_CLEAR_STORAGE_ATTENTION, 0);
}
// Code 10 keeps the sequence number as its request asked, code 11 while
// this head takes part.
void T_GATEWAY_NAV_vProcessStorageStatus(U32 p) { T_GATEWAY_NAV_vHandleStorageStatus(p != 0); }
void T_GATEWAY_NAV_vProcessStorageDBSeq(U32) { T_GATEWAY_NAV_vHandleStorageStatus(s_bIsParticipating != FALSE); }
// The figures in place of changes not taken (bits): the bits cleared.
void vUntakenChanges(U32 bits) {
  vTakeStorageStatus(s_pReply->pu8Receive, false);
  log_me("GATEWAY NAV: the other head's changes 0x%04X not taken: this head takes no part", (unsigned)bits);
  T_GATEWAY_NAV_vClearNDAttnFlags(bits);
}
void vReadUntakenChanges(U32 bits) { vRead(REG_STORAGE, 8, GWN_RSP_UNTAKEN_CHANGES, bits); }
// The other head told to close its synchronisation view (code 26).
void vCancelSyncViewSent(U32) { log_me("GATEWAY NAV: the other head told to close its synchronisation view"); }
void vChangeFollowOn(U32) { T_GATEWAY_NAV_vApplyChange(s_pReply); }
void vSyncAttentionFollowOn(U32) { T_GATEWAY_NAV_vProcessNDSyncAttn(s_pReply); }

int nRegistersOf(U32 code) {
  if (const WINDOW* w = pWindowOf(code)) return w->nRegisters;
  if (pRouteWindowOf(code) != nullptr) return T_GATEWAY_NAV_nRouteMessageRegisters(&s_tRouteRead, TRUE);
  switch (code) {
    case GWN_RSP_STORAGE_STATUS:
    case GWN_RSP_STORAGE_DB_SEQ:
    case GWN_RSP_UNTAKEN_CHANGES: return 8;
    case GWN_RSP_CONNECT_STATUS:
    case GWN_RSP_REMOTE_CONNECTION: return 18;
    case GWN_RSP_STARTUP_IDENTIFY:
    case GWN_RSP_RUNTIME_IDENTIFY: return 13;
    case GWN_RSP_UNIT_TYPE:
    case GWN_RSP_SYNC_ATTENTION: return 1;
    default: return 0;
  }
}

void vHandleReply(MSG_SEND_2_ACCESSORY* m) {
  const U32 code = m->private1, p = m->private2;
  s_pReply = m;
  const int n = nRegistersOf(code);
  if (const WINDOW* w = pWindowOf(code)) {
    (void)T_GATEWAY_NAV_bHandleResponse(m, n, w->pfnRequest, code, &vChangeFollowOn, code,
                                        &T_GATEWAY_NAV_vWaypointRequestFailed, 0);
  } else if (const ROUTE_WINDOW* rw = pRouteWindowOf(code)) {
    (void)T_GATEWAY_NAV_bHandleResponse(m, n, rw->pfnRequest, code, &vRouteFollowOn, code,
                                        &T_GATEWAY_NAV_vRouteRequestFailed, 0);
  } else if (T_GATEWAY_NAV_bHandleStartupReply(m) || T_GATEWAY_NAV_bHandleLocalReply(m) ||
             T_GATEWAY_NAV_bHandleSyncReply(m) || T_GATEWAY_NAV_bHandleBulkReply(m)) {
    // Steps of the start-up, of the forwarding, of the other head and of
    // the runs.
  } else {
    switch (code) {
      case GWN_RSP_CLEAR_STORAGE_ATTENTION:
        (void)T_GATEWAY_NAV_bHandleResponse(m, 0, nullptr, 0, nullptr, 0, nullptr, 0);
        break;
      case GWN_RSP_CLEAR_ND_ATTENTION:
        (void)T_GATEWAY_NAV_bHandleResponse(m, 0, &T_GATEWAY_NAV_vClearNDAttnFlags, p,
                                            &T_GATEWAY_NAV_vClearNDAttnSuccess, 0,
                                            &T_GATEWAY_NAV_vClearNDAttnFailed, p);
        break;
      case GWN_RSP_UNTAKEN_CHANGES:
        // The bits are cleared even when the figures cannot be read.
        (void)T_GATEWAY_NAV_bHandleResponse(m, n, &vReadUntakenChanges, p, &vUntakenChanges, p,
                                            &T_GATEWAY_NAV_vClearNDAttnFlags, p);
        break;
      case GWN_RSP_NEW_STORAGE_STATUS:
        (void)T_GATEWAY_NAV_bHandleResponse(m, 0, &T_GATEWAY_NAV_vHandleNewStorageStatus, 0, nullptr, 0, nullptr, 0);
        break;
      case GWN_RSP_STORAGE_STATUS:
        (void)T_GATEWAY_NAV_bHandleResponse(m, n, &T_GATEWAY_NAV_vRequestStorageStatus, p,
                                            &T_GATEWAY_NAV_vProcessStorageStatus, p, nullptr, 0);
        break;
      case GWN_RSP_STORAGE_DB_SEQ:
        (void)T_GATEWAY_NAV_bHandleResponse(m, n, &T_GATEWAY_NAV_vRequestStorageDBSeqStatus, 0,
                                            &T_GATEWAY_NAV_vProcessStorageDBSeq, 0, nullptr, 0);
        break;
      case GWN_RSP_SYNC_ATTENTION:
        (void)T_GATEWAY_NAV_bHandleResponse(m, n, nullptr, 0, &vSyncAttentionFollowOn, code, nullptr, 0);
        break;
      case GWN_RSP_CANCEL_SYNC_VIEW:
        (void)T_GATEWAY_NAV_bHandleResponse(m, n, nullptr, 0, &vCancelSyncViewSent, 0, nullptr, 0);
        break;
      default:
        // An unknown code is only freed.
        if (code != 0) vTraceUnknownReply(code);
        U_ACCESSORY_vFreeReply(m);
        break;
    }
  }
  s_pReply = nullptr;
}

// ------------------------------------------------------------ keys and data
void vResetLink(void) {
  // A change under way ends as failed: its sender must not wait for ever.
  if (s_ptActiveNavDataMsg != nullptr) T_GATEWAY_NAV_vNewNavDataFailed(0);
  s_bNavDataInProgress = FALSE;
  s_bLocalSyncInProgress = s_bRemoteSyncInProgress = s_bRemoteSyncStatus = FALSE;
  s_bSyncCompletionPending = s_bNextSyncReady = s_bAbortLocalSync = FALSE;
  s_bIsParticipating = s_bRemoteParticipating = s_bStartupComplete = FALSE;
  s_bRemoteOnLine = FALSE;
  s_tSyncMode = SYNC_NOT_RUNNING;
  s_tRouteRead.bActive = s_tRouteWrite.bActive = FALSE;
  vAbandonRun();
  T_GATEWAY_NAV_vDropBulkStarts();
  // The link's figures go with it.
  memset(&s_ConjunxStatus, 0, sizeof s_ConjunxStatus);
  s_u32ConjunxSequenceNumber = 0xFFFFFFFEu;
  s_tLocalConnection = CONJUNX_CONNECT_UNKNOWN;
}

// The link gone: its figures, the other head and this head's part
// forgotten; keys, snapshots and the view given back; the items as for a
// head that takes no part.
void T_GATEWAY_NAV_vResetEverythingGateway(void) {
  s_bGatewayFound = FALSE;
  vResetLink();
  T_GATEWAY_NAV_vRemoveNavDataView();
  T_GATEWAY_NAV_vSetupMenuItems(FALSE);
}

void vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const bool b = m->bValid && m->dbValue.u32Val != 0;
  switch (m->FourCharId) {
    case FCID("NLUF"):
      if (!s_bWatching) break;
      if (b) {
        log_me("GATEWAY NAV: link found");
        s_bGatewayFound = TRUE;
        // The start-up only in the normal run and the simulation; before
        // the run it waits for the run's command.
        const U32 state = ACC_u32Fetch(FCID("CCST"), 0);
        if (state != STATE_NORMAL_RUN && state != STATE_SIMULATION) break;
        T_GATEWAY_NAV_vStartupConnection();
      } else {
        log_me("GATEWAY NAV: link lost");
        T_GATEWAY_NAV_vResetEverythingGateway();
      }
      break;
    case FCID("NLEF"):
      if (b && s_bWatching) {
        log_me("GATEWAY NAV: link given up for the network; idle until restart");
        s_bWatching = false;
        vWatch(FCID("NLUF"), false);
        s_bGatewayFound = FALSE;
        vResetLink();
        U_MENU_vClearMenus();
        T_GATEWAY_NAV_vRemoveNavDataView();
        T_GATEWAY_NAV_vRemoveMenuItems();
      }
      break;
    default:
      if (s_bWatching) T_GATEWAY_NAV_vHandleNewData(m);
      break;
  }
}

void vHandleGatewayData(GATEWAY_DATA_MESSAGE* m) {
  switch (m->datatype) {
    case GW_GN_NavData_Attn:
      if (m->gwdata != nullptr) T_GATEWAY_NAV_vHandleNDAttn((U16)(m->gwdata[0] | m->gwdata[1] << 8));
      break;
    case GW_GN_StorageStatus_Attn:
      T_GATEWAY_NAV_vRequestStorageDBSeqStatus(0);
      break;
    case GW_ND_Remote_SyncStatus:
      if (m->gwdata != nullptr) {
        log_me("GATEWAY NAV: other head's synchronisation %s", m->gwdata[0] != 0 ? "started" : "ended");
        T_GATEWAY_NAV_vRemoteSyncStatus(m->gwdata[0] != 0 ? TRUE : FALSE);
      }
      break;
    case GW_ND_Participation_Choice:
      if (m->gwdata != nullptr) T_GATEWAY_NAV_vParticipationChoice(m->gwdata[0] != 0 ? TRUE : FALSE);
      break;
    default:
      break;
  }
  H_MEMORY_vFree(m->gwdata);
  m->gwdata = nullptr;
}

// A local change from mailbox 43, forwarded (or, without the link or
// participation, disposed of at once).
void vTakeLocalChange(bool) {
  void* p = L_MBOX_Receive(M_GWNAVDATA);
  if (p == nullptr) return;
  auto* g = (GENERIC_MESSAGE*)p;
  if (g->Cmd == CMD_ID_GATEWAY_DATA) {
    T_GATEWAY_NAV_vHandleNewNavData((GATEWAY_DATA_MESSAGE*)p);
    return;
  }
  H_MEMORY_vDumpMail(p);
}

}  // namespace

}  // namespace gwnav

using namespace gwnav;

BOOLEAN T_GATEWAY_NAV_bHandleResponse(MSG_SEND_2_ACCESSORY* m, int nRegisters, void (*pfnRetry)(U32),
                                      U32 u32RetryParam, void (*pfnFollowOn)(U32), U32 u32FollowOnParam,
                                      void (*pfnError)(U32), U32 u32ErrorParam) {
  static constexpr ACC_REPLY_RULE rule = {FAILURES_ALLOWED + 1, 0};
  const ACC_REPLY_VERDICT verdict = U_ACCESSORY_eJudgeReply(m, nRegisters, rule, &s_nRetryCount, nullptr);
  if (verdict == ACC_REPLY_GOOD) {
    s_nRetryCount = 0;
    if ((s_bLocalSyncInProgress || s_bRemoteSyncInProgress) && s_bAbortLocalSync) {
      U_SOUND_vPlaySound(TONE_USE_CUSTOM, &action_failed_sound, 0, 1);
      log_me("GATEWAY NAV: run cancelled by the user");
      if (s_ptConjunxSync != nullptr) {
        s_ptConjunxSync->bSyncFailed = TRUE;
        T_GATEWAY_NAV_vLocalSyncComplete();
      } else {
        s_bLocalSyncInProgress = FALSE;
        s_bAbortLocalSync = FALSE;
      }
    } else if (pfnFollowOn != nullptr) {
      pfnFollowOn(u32FollowOnParam);
    }
    U_ACCESSORY_vFreeReply(m);
    return TRUE;
  }
  const U32 code = m->private1;
  const ACC_COMM_ERROR error = m->error;
  U_ACCESSORY_vFreeReply(m);
  if (verdict == ACC_REPLY_AGAIN) {
    L_CLOCK_Sleep(RETRY_WAIT_MS);
    if (pfnRetry != nullptr) pfnRetry(u32RetryParam);
    return TRUE;
  }
  log_me("GATEWAY NAV: request %u failed (bus %d)", (unsigned)code, (int)error);
  s_nRetryCount = 0;
  if (pfnError != nullptr) {
    L_CLOCK_Sleep(RETRY_WAIT_MS);
    pfnError(u32ErrorParam);
  }
  return FALSE;
}

void T_GATEWAY_NAV_vHandleNDAttn(U16 a) {
  if (a == 0) return;
  // One change at a time: the word repeated while one is read would read
  // its window again; the bits left are raised again once it is cleared.
  if (s_bNavDataInProgress) {
    log_me("GATEWAY NAV: attention 0x%04X while a change is read; left for later", (unsigned)a);
    return;
  }
  s_bNavDataInProgress = TRUE;
  // Only a head that takes part takes the other head's changes (an open
  // head's data waits for the user's choice, an ignoring head's stays its
  // own): the link's figures are read in their place, so that the sequence
  // number the changes moved on shows the link changed when this head
  // chooses to take part, and then their bits are cleared unread. The
  // synchronisation command is still read; its steps ask for
  // participation themselves.
  if (!s_bIsParticipating && !(a & ND_ATTN_SYNC_COMMAND)) {
    vReadUntakenChanges(a);
    return;
  }
  for (const WINDOW& w : s_aWindows) {
    if (a & w.u16Bit) {
      w.pfnRequest(w.u32Code);
      return;
    }
  }
  for (const ROUTE_WINDOW& w : s_aRouteWindows) {
    if (!(a & w.u16Bit)) continue;
    if (s_tRouteRead.bActive) return;
    w.pfnStart(w.u32Code);
    return;
  }
  T_GATEWAY_NAV_vClearNDAttnFlags(a);
}

void T_GATEWAY_NAV_vInit(void) {
  s_nRetryCount = 0;
  s_bGatewayFound = s_bPrimaryUnit = FALSE;
  vResetLink();
  s_ptActiveNavDataMsg = nullptr;
  memset(&s_tRouteRead, 0, sizeof s_tRouteRead);
  memset(&s_tRouteWrite, 0, sizeof s_tRouteWrite);
  memset(&s_ConjunxStatus, 0, sizeof s_ConjunxStatus);
  memset(&s_tRemoteIdentification, 0, sizeof s_tRemoteIdentification);
  s_u16SyncCount = s_u16SyncTimer = 0;
  s_u32ConjunxSequenceNumber = 0xFFFFFFFEu;
  s_tLocalConnection = s_tRemoteConnection = CONJUNX_CONNECT_UNKNOWN;
  s_u16DatabaseFlags = 0;
  s_mboxAccTsk = M_GATEWAY_NAV;
  s_bWatching = true;
  vWatch(FCID("NLUF"), true);
  vWatch(FCID("NLEF"), true);
  // A link found before the watch was set.
  BOOLEAN found = FALSE, valid = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("NLUF"), &found, &valid) && valid && found) {
    s_bGatewayFound = TRUE;
    log_me("GATEWAY NAV: link found");
  }
  vPublishFigures();
}

void T_GATEWAY_NAV_vHandleMessage(void* pMsg) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
      if (s_pclkblk != nullptr) (void)L_TIMER_Stop(s_pclkblk);
      (void)L_SEMA_SetPending(SEMA_TIMER_GATEWAY_NAV);
      break;
    case CMD_ID_NEW_DATA:
      vHandleNewData(static_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM:
      s_mboxAccTsk = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
      // A link found before the run: its start-up now.
      if (s_bGatewayFound && !s_bStartupComplete) T_GATEWAY_NAV_vStartupConnection();
      break;
    case CMD_ID_SEND_2_ACCESSORY:
      vHandleReply(static_cast<MSG_SEND_2_ACCESSORY*>(pMsg));
      vPublishFigures();
      return;
    case CMD_ID_GATEWAY_DATA:
      vHandleGatewayData(static_cast<GATEWAY_DATA_MESSAGE*>(pMsg));
      break;
    case CMD_ID_KEY_CHANGE:
      T_GATEWAY_NAV_vHandleKeys(static_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    default:
      break;
  }
  vPublishFigures();
  H_MEMORY_vDumpMail(pMsg);
}

namespace {

// The tick's work (its figures published after it).
void vTick(void) {
  if (!s_bGatewayFound) {
    vTakeLocalChange(false);
    return;
  }
  if (s_bRemoteSyncInProgress) {
    if (s_bIsParticipating) s_u16SyncTimer = (U16)((s_u16SyncTimer + 1) % 7);
    if (s_u16SyncTimer == 0) vRead(REG_STORAGE, 8, GWN_RSP_STORAGE_STATUS, 0);
    if (s_bIsParticipating && !s_bNavDataInProgress) vRead(GW_REG_NAV_ATTENTION, 1, GWN_RSP_SYNC_ATTENTION, 16);
    if (s_bSyncCompletionPending) {
      s_u16SyncTimer = (U16)(s_u16SyncTimer + 1);
      if (s_u16SyncTimer > 5) {
        s_bSyncCompletionPending = FALSE;
        s_bRemoteSyncInProgress = FALSE;
        log_me("GATEWAY NAV: other head's run settled");
        // A run met at start-up: the start-up ends now.
        if (s_bStartupComplete) {
          T_GATEWAY_NAV_vRemoteSyncComplete();
        } else {
          T_GATEWAY_NAV_vStartupConjunxConnection();
        }
      }
    }
  } else if (s_bLocalSyncInProgress) {
    s_u16SyncTimer = (U16)((s_u16SyncTimer + 1) & 15);
    if (s_u16SyncTimer == 0) {
      T_GATEWAY_NAV_vHandleNewStorageStatus(0);
      vRead(REG_STORAGE, 8, GWN_RSP_STORAGE_STATUS, 0);
    }
    T_GATEWAY_NAV_vSyncTick();
  } else if (!s_bNavDataInProgress && s_ptActiveNavDataMsg == nullptr) {
    // One change at a time: an attention served while a change's write is
    // out clears the flag before that change has its result. A bulk run
    // handed over goes first.
    if (!T_GATEWAY_NAV_bTakeBulkStart()) vTakeLocalChange(true);
  }
}

}  // namespace

void T_GATEWAY_NAV_vHandleTimer(void) {
  vTick();
  // What the tick changed (a run settled, this head's counts) reaches the
  // screens and the other tasks now, not a tick later.
  vPublishFigures();
}

void T_GATEWAY_NAV_vTask(void) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TGWN"), M_GATEWAY_NAV, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  U32 box = 0;
  if (!H_DATABASE_bFetchU32(FCID("TGWN"), &box) || box != (U32)M_GATEWAY_NAV)
    FATAL_ERROR("Somebody else registered the Gateway NavData Task Maibox");
  if (s_pclkblk == nullptr) s_pclkblk = L_TIMER_Allocate();
  if (s_pclkblk == nullptr) FATAL_ERROR("NO TIMER");
  (void)L_TIMER_Start(s_pclkblk, FIRST_TICK_MS, TICK_MS, SEMA_TIMER_GATEWAY_NAV);
  T_GATEWAY_NAV_vInit();
  U_SOUND_vRegisterSound(&action_complete_sound, FALSE);
  U_SOUND_vRegisterSound(&action_failed_sound, FALSE);
  static const SEMA s_waitList[] = {SEMA_MBOX_GATEWAY_NAV, SEMA_TIMER_GATEWAY_NAV, 0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_GATEWAY_NAV) {
      T_GATEWAY_NAV_vHandleTimer();
    } else if (fired == SEMA_MBOX_GATEWAY_NAV) {
      while (void* p = L_MBOX_Receive(M_GATEWAY_NAV)) T_GATEWAY_NAV_vHandleMessage(p);
    } else {
      log_me("GATEWAY NAV: cannot wait on its semaphores (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
    }
  }
}

BOOLEAN GWNAV_bIsParticipating(void) { return s_bParticipatingSeen.load(std::memory_order_relaxed); }
BOOLEAN GWNAV_bIsSyncInProgress(void) { return s_bSyncSeen.load(std::memory_order_relaxed); }
BOOLEAN T_GATEWAY_NAV_bIsRealTimeSyncEnabled(void) { return FALSE; }
S16 GWNAV_s16GetConjunxEmptyWaypoints(void) { return s_s16EmptyWaypoints.load(std::memory_order_relaxed); }
S16 GWNAV_s16GetConjunxEmptyRoutes(void) { return s_s16EmptyRoutes.load(std::memory_order_relaxed); }
// This head's figures counted afresh.
S16 GWNAV_s16AvailableLocalRoutes(void) {
  S16 shared = 0, locked = 0;
  T_NAV_vGetRouteStatus(&shared, &locked, nullptr);
  const int n = (int)NAV_ROUTES - shared - locked;
  return (S16)(n < 0 ? 0 : n);
}
char* T_GATEWAY_NAV_vGetGatewayMsgBuffer(void) { return s_pConjunxMsgBufr; }
