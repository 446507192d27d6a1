// The bulk runs of the sharing task.
//
// A bulk add writes what an import added and shared; a bulk share first
// removes from the link the routes and then the waypoints that became
// locked, and then writes the items that became shared; a bulk delete
// empties the link's route list and then its waypoint list from the last
// position down to 1, one removal per 70 ms tick. Each is a run of the
// synchronisation machinery (the link tracks the changes, the store is in
// bulk mode); the starts only hand their lists to the task.
#include "source/unitlink/t_gateway_nav_bulk.h"

#include <stdlib.h>
#include <string.h>

#include <deque>
#include <mutex>

#include "source/accessory/acc_text.h"
#include "source/accessory/u_accessory.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data_space.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"
#include "source/unitlink/t_gateway_nav_steps.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/u_conjunx.h"

using namespace gwnav;

namespace {

// A flagged slot still holding a waypoint (a freed one has nothing to
// remove).
bool bRemovableWaypoint(U16 slot) {
  // A null slot counts as not removable, the same as a freed one.
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(slot);
  return w != nullptr && w->u8Status() != WP_STATUS_FREE;
}

// Shown by T_GATEWAY_NAV_vDeleteSharedNavData when INIP is set and nonzero; nothing is deleted
// then.
ACC_TEXT_RECORD(Delete_Canceled_By_Nav,
                "Some navigation data is being used for navigation and cannot be deleted.  Delete all has been "
                "canceled.");
// The confirmation text while this head takes part; DELETE_SHARED_NOT_PARTICIPATING_TEXT is used
// otherwise.
constexpr const char* DELETE_SHARED_TEXT =
    "Delete All Shared Waypoints from this control head, the Conjunx, and any participating control heads?";
constexpr const char* DELETE_SHARED_NOT_PARTICIPATING_TEXT =
    "This will delete all data marked as shared.  Locked data will not be affected.  Continue?";

// A bulk run handed over by a caller's task, waiting for the sharing task.
struct BULK_START {
  GATEWAY_PARTICIPATION_MODE eKind;
  // One byte per waypoint slot. The entry owns the list until T_GATEWAY_NAV_bTakeBulkStart hands
  // it to T_GATEWAY_NAV_vStartBulkRun or vFreeLists frees it.
  U8* pWayptFlags;
  U16 u16WayptLength;
  U8* pRouteFlags;
  U16 u16RouteLength;
  // Set only for a bulk add; shares and deletes carry 0.
  U16 u16WaypointsAdded, u16RoutesAdded;
};
// Guards s_aWaiting between the callers' tasks, which push, and the sharing task, which pops;
// starts are taken in the order they were handed over.
std::mutex s_Waiting;
std::deque<BULK_START> s_aWaiting;

// The pointers are nulled, so a second call frees nothing (free of a null pointer does nothing).
void vFreeLists(BULK_START& b) {
  free(b.pWayptFlags);
  free(b.pRouteFlags);
  b.pWayptFlags = b.pRouteFlags = nullptr;
}

void vHandOver(const BULK_START& b) {
  std::lock_guard<std::mutex> hold(s_Waiting);
  s_aWaiting.push_back(b);
}

// A caller's list length, no longer than the store has slots.
U16 u16Length(U32 length, U32 most) { return (U16)(length < most ? length : most); }

// ------------------------------------------------------------ removing locked routes (mode 16)
void T_GATEWAY_NAV_vNextBulkDeleteCJWaypt(U32 again);

// Writes the route write's current message to the route-deleted register under code 66. It is also
// code 66's retry; its parameter is ignored.
void vWriteRouteDelMessage(U32) { vWriteRouteMessage(GW_REG_ROUTE_DELETED, GWN_RSP_BULK_DELETE_ROUTE_MSG); }
// A good reply to a route-deletion message goes on through vNextRouteMessage.
void T_GATEWAY_NAV_vHandleNextRouteBulkDelMsg(U32) {
  vNextRouteMessage(GW_REG_ROUTE_DELETED, GWN_RSP_BULK_DELETE_ROUTE_MSG);
}

// Restarts the scan at slot 0 in the locked-waypoint mode. Used when the route scan runs out, or
// when a share has no route list.
void vStartWaypointRemoval() {
  s_tSyncMode = SYNC_DELETE_CJ_BULK_WAYPOINT;
  s_u16SyncCount = NEXT_FROM_START;
  T_GATEWAY_NAV_vNextBulkDeleteCJWaypt(0);
}

// Scans from the slot after the last one sent (or from 0 at the start) for a FLAG_REMOVE slot
// whose route still has points. Example: slot 0 unflagged, slot 1 flagged but empty, slot 2
// flagged with points: p ends at 2 and s_u16SyncCount becomes 2, so the next call starts at 3.
void T_GATEWAY_NAV_vNextBulkDeleteCJRoute() {
  CONJUNX_SYNC_DATA* s = Run();
  U16 p = s_u16SyncCount == NEXT_FROM_START ? 0 : (U16)(s_u16SyncCount + 1);
  ROUTE route;
  {
    // The route is read and copied under the store lock; the write is then sent from the copy
    // after the lock is released.
    NavData lock;
    // A slot flagged whose route is gone has nothing to remove.
    while (p < s->u16MaxRouteUsed &&
           (s->pRouteFlags[p] != FLAG_REMOVE || p >= NAV_ROUTES || T_NAV_pGetRoute(p)->nCount() == 0))
      ++p;
    // Slots at or past NAV_ROUTES are skipped by the loop and never read from the store, even when
    // the caller's list is longer.
    if (p < s->u16MaxRouteUsed && p < NAV_ROUTES) route = *T_NAV_pGetRoute(p);
  }
  // Kept even when past the end, so the next call cannot scan again from a slot already sent.
  s_u16SyncCount = p;
  // The route goes out as a one-old-route transfer. Code 66 replies step through its messages, and
  // the waypoint removal waits until this scan finds nothing more.
  if (p < s->u16MaxRouteUsed && p < NAV_ROUTES) {
    memset(&s_tRouteWrite, 0, sizeof s_tRouteWrite);
    s_tRouteWrite.tOld_Route = route;
    T_GATEWAY_NAV_vStartRouteTransfer(&s_tRouteWrite, GW_ROUTE_ONE_OLD);
    s_tRouteWrite.bActive = TRUE;
    vWriteRouteDelMessage(0);
    return;
  }
  vStartWaypointRemoval();
}

// ------------------------------------------------------------ removing locked waypoints (mode 15)
// The waypoint's block and this head's waypoint counts to the link's
// waypoint-deleted block.
void T_GATEWAY_NAV_vSendDeleteWaypoint(const WAYPOINT* w) {
  vWriteWaypoint(GW_REG_WAYPOINT_DELETED, w, true, GWN_RSP_BULK_DELETE_WAYPOINT);
}
// With again 0, the scan advances to the next FLAG_REMOVE slot that still holds a waypoint. A
// nonzero again (code 57's retry, parameter 1) resends the slot at s_u16SyncCount, except at
// NEXT_FROM_START, where it still scans. Without a waypoint list, max is 0 and the run ends at
// once.
void T_GATEWAY_NAV_vNextBulkDeleteCJWaypt(U32 again) {
  CONJUNX_SYNC_DATA* s = Run();
  const U16 max = s->pWayptFlags != nullptr ? s->u16MaxWayptUsed : 0;
  U16 p = s_u16SyncCount;
  WAYPOINT w;
  {
    NavData lock;
    if (!again || p == NEXT_FROM_START) {
      p = p == NEXT_FROM_START ? 0 : (U16)(p + 1);
      while (p < max && (s->pWayptFlags[p] != FLAG_REMOVE || !bRemovableWaypoint(p))) ++p;
    }
    // A slot emptied since the scan is sent as an all-zero block.
    if (p < max) {
      const WAYPOINT* stored = T_NAV_TWR_pGetWaypoint(p);
      if (stored != nullptr) w = *stored;
      else memset(&w, 0, sizeof w);
    }
  }
  s_u16SyncCount = p;
  // After the last waypoint, a bulk share goes on to write what became shared. Any other kind ends
  // the run as successful.
  if (p < max) {
    T_GATEWAY_NAV_vSendDeleteWaypoint(&w);
  } else if (s->eSyncMode == GATEWAY_BULK_SHARE) {
    T_GATEWAY_NAV_vStartUnitTrackedAddSend();
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

// ------------------------------------------------------------ emptying the link (modes 7, 4)
void T_GATEWAY_NAV_vNextSyncRemoveWaypoint(U32 again) {
  // Counts down the link's waypoint positions, one write per call to GW_REG_LIST_WAYPOINTS plus
  // the position; a retry (again 1) rewrites the same position. Example: 3 waypoints gives a count
  // of 4, so positions 3, 2 and 1 are written, then 0 ends the run.
  if (!again) s_u16SyncCount = (U16)(s_u16SyncCount - 1);
  if (s_u16SyncCount >= 1) {
    vWrite1((U16)(GW_REG_LIST_WAYPOINTS + s_u16SyncCount), s_u16SyncCount, GWN_RSP_BULK_REMOVE_WAYPOINT, 0);
    return;
  }
  CONJUNX_vDecOfflineOperation();
  T_GATEWAY_NAV_vSyncSuccessful();
}

// Like the waypoint countdown, but each route position takes 32 registers. Example: 2 routes gives
// a count of 3, so writes go to +64 and then +32.
void T_GATEWAY_NAV_vNextSyncRemoveRoute(U32 again) {
  if (!again) s_u16SyncCount = (U16)(s_u16SyncCount - 1);
  if (s_u16SyncCount >= 1) {
    vWrite1((U16)(GW_REG_LIST_ROUTES + 32 * s_u16SyncCount), s_u16SyncCount, GWN_RSP_BULK_REMOVE_ROUTE, 0);
    return;
  }
  CONJUNX_vDecOfflineOperation();
  // The waypoint countdown starts at the count plus 1. It is not called here: the next step is
  // left to the sharing task through s_bNextSyncReady.
  s_u16SyncCount = Run()->u16WaypointCount;
  if (s_u16SyncCount != 0) {
    s_u16SyncCount = (U16)(s_u16SyncCount + 1);
    s_tSyncMode = SYNC_REMOVE_WAYPOINT;
    s_bNextSyncReady = TRUE;
    return;
  }
  // With no waypoints to empty, the waypoint decrement that T_GATEWAY_NAV_vNextSyncRemoveWaypoint
  // would make is made here.
  CONJUNX_vDecOfflineOperation();
  T_GATEWAY_NAV_vSyncSuccessful();
}

// ------------------------------------------------------------ replies
void vAdvanceWaypoint(U32) { T_GATEWAY_NAV_vNextBulkDeleteCJWaypt(0); }

// One row per bulk reply code. pfnFollowOn runs on a good reply and pfnRetry repeats the request
// with u32RetryParam; a parameter of 1 makes the step functions resend rather than advance.
struct STEP {
  U32 u32Code;
  void (*pfnFollowOn)(U32);
  void (*pfnRetry)(U32);
  U32 u32RetryParam;
};
const STEP s_aSteps[] = {
    {GWN_RSP_BULK_REMOVE_WAYPOINT, &T_GATEWAY_NAV_vSignalNextSync, &T_GATEWAY_NAV_vNextSyncRemoveWaypoint, 1},
    {GWN_RSP_BULK_REMOVE_ROUTE, &T_GATEWAY_NAV_vSignalNextSync, &T_GATEWAY_NAV_vNextSyncRemoveRoute, 1},
    {GWN_RSP_BULK_DELETE_WAYPOINT, &vAdvanceWaypoint, &T_GATEWAY_NAV_vNextBulkDeleteCJWaypt, 1},
    {GWN_RSP_BULK_DELETE_ROUTE_MSG, &T_GATEWAY_NAV_vHandleNextRouteBulkDelMsg, &vWriteRouteDelMessage, 0},
};
// Null for any code that is not in s_aSteps, so T_GATEWAY_NAV_bHandleBulkReply leaves those
// replies alone.
const STEP* pStepOf(U32 code) {
  for (const STEP& s : s_aSteps)
    if (s.u32Code == code) return &s;
  return nullptr;
}

void vOnYes() { T_GATEWAY_NAV_vDoDeleteSharedNavData(); }
void vOnNo() {}

}  // namespace

// ------------------------------------------------------------ the starts (callers' tasks)
void GWNAV_vStartBulkAdd(U16 u16Waypoints, U8* pu8WaypointFlags, U16 u16Routes, U8* pu8RouteFlags) {
  BULK_START b{GATEWAY_BULK_ADD, nullptr, 0, nullptr, 0, u16Waypoints, u16Routes};
  // An import that added nothing, or a head that takes no part, starts no run, but the lists are
  // still freed below.
  const bool start = T_GATEWAY_NAV_bIsParticipating() && (u16Waypoints != 0 || u16Routes != 0);
  // The import's lists are store blocks; the run's own are malloc'd.
  bool copied = true;
  if (start && pu8WaypointFlags != nullptr) {
    // The whole NAV_WAYPOINTS bytes are copied whatever the counts, and the length is set to the
    // store's full size.
    if ((b.pWayptFlags = (U8*)malloc(NAV_WAYPOINTS)) != nullptr) {
      memcpy(b.pWayptFlags, pu8WaypointFlags, NAV_WAYPOINTS);
      b.u16WayptLength = NAV_WAYPOINTS;
    } else {
      copied = false;
    }
  }
  if (start && pu8RouteFlags != nullptr) {
    if ((b.pRouteFlags = (U8*)malloc(NAV_ROUTES)) != nullptr) {
      memcpy(b.pRouteFlags, pu8RouteFlags, NAV_ROUTES);
      b.u16RouteLength = NAV_ROUTES;
    } else {
      copied = false;
    }
  }
  // The store's blocks are freed in every case, whether the copies were made, failed or were never
  // tried.
  if (pu8WaypointFlags != nullptr) H_MEMORY_vFree(pu8WaypointFlags);
  if (pu8RouteFlags != nullptr) H_MEMORY_vFree(pu8RouteFlags);
  if (!start) return;
  if (!copied) {
    // Without its lists the run would send nothing and still succeed.
    log_me("GATEWAY NAV: no memory for the bulk add's lists; not handed over");
    free(b.pWayptFlags);
    free(b.pRouteFlags);
    return;
  }
  log_me("GATEWAY NAV: bulk add of %u waypoint(s) and %u route(s) handed over", (unsigned)u16Waypoints,
         (unsigned)u16Routes);
  vHandOver(b);
}

// When this head takes no part, the lists are freed at once; the log shows the lengths clipped to
// the store's slot counts.
L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vStartBulkShare,
                (U32 u32RouteSize, U8* pu8Routes, U32 u32WaypointSize, U8* pu8Waypoints),
                (u32RouteSize, pu8Routes, u32WaypointSize, pu8Waypoints)) {
  if (!T_GATEWAY_NAV_bIsParticipating()) {
    log_me("GATEWAY NAV: bulk share of %u route and %u waypoint slot(s) not handed over: this head takes no part",
           pu8Routes != nullptr ? (unsigned)u16Length(u32RouteSize, NAV_ROUTES) : 0u,
           pu8Waypoints != nullptr ? (unsigned)u16Length(u32WaypointSize, NAV_WAYPOINTS) : 0u);
    free(pu8Routes);
    free(pu8Waypoints);
    return;
  }
  // The lists are taken over without copying. Each length is clipped to the store's slots; a null
  // list gets length 0, and a null route list sends the run straight to waypoint removal.
  BULK_START b{GATEWAY_BULK_SHARE,
               pu8Waypoints,
               pu8Waypoints != nullptr ? u16Length(u32WaypointSize, NAV_WAYPOINTS) : (U16)0,
               pu8Routes,
               pu8Routes != nullptr ? u16Length(u32RouteSize, NAV_ROUTES) : (U16)0,
               0,
               0};
  log_me("GATEWAY NAV: bulk share of %u route and %u waypoint slot(s) handed over", (unsigned)b.u16RouteLength,
         (unsigned)b.u16WayptLength);
  vHandOver(b);
}
L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vStartBulkRouteShare, (U32 u32Size, U8* pu8Routes), (u32Size, pu8Routes)) {
  T_GATEWAY_NAV_vStartBulkShare(u32Size, pu8Routes, 0, nullptr);
}
L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vStartBulkWayptShare, (U32 u32Size, U8* pu8Waypoints),
                (u32Size, pu8Waypoints)) {
  T_GATEWAY_NAV_vStartBulkShare(0, nullptr, u32Size, pu8Waypoints);
}

// The statistic is ignored. A delete carries no lists; the counts come from the run's own record
// when it starts.
void GWNAV_vStartBulkDeleteAll(S32) {
  if (!T_GATEWAY_NAV_bIsParticipating()) return;
  log_me("GATEWAY NAV: bulk delete handed over");
  vHandOver(BULK_START{GATEWAY_BULK_DELETE, nullptr, 0, nullptr, 0, 0, 0});
}

// A nonzero INIP refuses the deletion with a note and the bad click. Otherwise the question is
// queued, and only the yes answer deletes, through T_GATEWAY_NAV_vDoDeleteSharedNavData.
L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vDeleteSharedNavData, (void), ()) {
  U32 inip = 0;
  if (H_DATABASE_bFetchU32(FCID("INIP"), &inip) && inip != 0) {
    T_NAV_vSetNavUINote(Delete_Canceled_By_Nav, nullptr, FALSE);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    log_me("GATEWAY NAV: delete of all shared data refused while navigating");
    return;
  }
  T_NAV_DATA_vQueueConfirmation(T_GATEWAY_NAV_bIsParticipating() ? DELETE_SHARED_TEXT : DELETE_SHARED_NOT_PARTICIPATING_TEXT,
                                &vOnYes, &vOnNo);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// The link's deletion is sent before the local one. The storage update and request then carry the
// figures as they stand after it.
void T_GATEWAY_NAV_vDoDeleteSharedNavData(void) {
  const bool participating = T_GATEWAY_NAV_bIsParticipating() != FALSE;
  // The link and the other head delete theirs (register 376 := 2).
  if (participating) (void)CONJUNX_u16SendDeleteSharedNavData();
  T_NAV_TWR_vDeleteSharedNavData();
  (void)CONJUNX_u16SendStorageUpdate();
  (void)CONJUNX_u16SendStorageRequest();
  if (participating) {
    CONJUNX_vDecOfflineOperation();
    CONJUNX_vDecOfflineOperation();
  }
  // The directory is refreshed after the local deletion, so it no longer lists the deleted items.
  T_NAV_GROUP_vRefreshDirectory();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  log_me("GATEWAY NAV: all shared data deleted%s", participating ? " here, on the link and the other head" : "");
}

// ------------------------------------------------------------ the sharing task
BOOLEAN T_GATEWAY_NAV_bTakeBulkStart(void) {
  // Returns FALSE and leaves the entry queued when the queue is empty or a run is under way. The
  // entry is popped under the lock, but the run is started outside it.
  BULK_START b;
  {
    std::lock_guard<std::mutex> hold(s_Waiting);
    // The hash comparison holds the run's record: the start waits for it.
    if (s_aWaiting.empty() || T_GATEWAY_NAV_bRunUnderWay()) return FALSE;
    b = s_aWaiting.front();
    s_aWaiting.pop_front();
  }
  // Participation and the link are checked again, since either may have changed since the
  // hand-over. The entry is still used up, so TRUE is returned.
  if (!s_bIsParticipating || !s_bGatewayFound) {
    log_me("GATEWAY NAV: bulk run of kind %u not started: this head takes no part", (unsigned)b.eKind);
    vFreeLists(b);
    return TRUE;
  }
  T_GATEWAY_NAV_vStartBulkRun(b.eKind, b.pWayptFlags, b.u16WayptLength, b.pRouteFlags, b.u16RouteLength,
                              b.u16WaypointsAdded, b.u16RoutesAdded);
  return TRUE;
}

void T_GATEWAY_NAV_vDropBulkStarts(void) {
  std::lock_guard<std::mutex> hold(s_Waiting);
  for (BULK_START& b : s_aWaiting) vFreeLists(b);
  s_aWaiting.clear();
}

// The step each run kind starts with. An unknown kind fails the run.
void T_GATEWAY_NAV_vBulkExchange(void) {
  CONJUNX_SYNC_DATA* s = Run();
  switch (s->eSyncMode) {
    case GATEWAY_BULK_ADD:
      T_GATEWAY_NAV_vStartUnitTrackedAddSend();
      break;
    case GATEWAY_BULK_SHARE:
      s_u16SyncCount = NEXT_FROM_START;
      if (s->pRouteFlags != nullptr) {
        s_tSyncMode = SYNC_DELETE_CJ_BULK_ROUTE;
        T_GATEWAY_NAV_vNextBulkDeleteCJRoute();
      } else {
        vStartWaypointRemoval();
      }
      break;
    // Starts at the route count plus 1, so the first call's decrement lands on the last position.
    case GATEWAY_BULK_DELETE:
      s_u16SyncCount = (U16)(s->u16RouteCount + 1);
      s_tSyncMode = SYNC_REMOVE_ROUTE;
      T_GATEWAY_NAV_vNextSyncRemoveRoute(0);
      break;
    default:
      T_GATEWAY_NAV_vSyncFailed(0);
      break;
  }
}

// Locked-waypoint removal (mode 15) is not timed; it advances from its replies through
// vAdvanceWaypoint.
BOOLEAN T_GATEWAY_NAV_bBulkTick(void) {
  switch (s_tSyncMode) {
    case SYNC_REMOVE_ROUTE: T_GATEWAY_NAV_vNextSyncRemoveRoute(0); return TRUE;
    case SYNC_REMOVE_WAYPOINT: T_GATEWAY_NAV_vNextSyncRemoveWaypoint(0); return TRUE;
    case SYNC_DELETE_CJ_BULK_ROUTE: T_GATEWAY_NAV_vNextBulkDeleteCJRoute(); return TRUE;
    default: return FALSE;
  }
}

BOOLEAN T_GATEWAY_NAV_bHandleBulkReply(MSG_SEND_2_ACCESSORY* m) {
  const STEP* step = pStepOf(m->private1);
  if (step == nullptr) return FALSE;
  // A reply that arrives with no run under way is freed without acting on it.
  if (Run() == nullptr) {
    log_me("GATEWAY NAV: reply %u of no run", (unsigned)m->private1);
    U_ACCESSORY_vFreeReply(m);
    return TRUE;
  }
  (void)T_GATEWAY_NAV_bHandleResponse(m, 0, step->pfnRetry, step->u32RetryParam, step->pfnFollowOn, 0,
                                      &vSyncFailedStep, 0);
  return TRUE;
}
