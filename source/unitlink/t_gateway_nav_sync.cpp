// The synchronisation runs of the sharing task.
//
// A full run starts with the link's figures (8 registers from 50), switches
// the link's tracking on (command 1), then, on the 70 ms tick or reply by
// reply: sends this head's shared items to the link, or reads the link's
// items and matches them by content here, and depending on the keep choice
// writes the unmatched local items to the link, removes them here, or
// removes from the link what this head did not write (read from the link's
// tracking tables). A tracked run reads the tracking tables the other
// head's run left and takes its additions and removals. The completion
// writes this head's figures, switches tracking off, reads the link's
// counts and ends participation when the run failed.
//
// Local flag lists (by local slot): 8 shared and not yet matched, 0 takes no
// part, 4 matched, then 1 to be written to the link or 2 to be removed here.
// Link flag lists (by link slot, from the tracking tables): 1 added, 2
// removed, 8 held, 4 settled.
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_screens.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "source/accessory/u_accessory.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_route.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/t_gateway.h"
#include "source/unitlink/t_gateway_nav_bulk.h"
#include "source/unitlink/t_gateway_nav_connect.h"
#include "source/unitlink/t_gateway_nav_local.h"
#include "source/unitlink/t_gateway_nav_menus.h"
#include "source/unitlink/t_gateway_nav_steps.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/u_gateway_nav.h"

using namespace gwnav;

namespace {

constexpr U16 NO_GROUP_LINK = 3000;
// The timer period while a run steps: items that wait for the next tick go at this rate.
constexpr U32 RUN_TICK_MS = 70;
// The sharing task sleeps this long once a local run has started, before its first step.
constexpr U32 RUN_PAUSE_MS = 500;
// The slower tick the timer goes back to when a run finishes, is abandoned, or the other head's
// run ends.
constexpr U32 IDLE_TICK_MS = 500;
// Local removals go in batches of 10 per tick, so one tick never removes a long list at once.
constexpr int REMOVALS_PER_TICK = 10;
// Values of the link's tracking tables. Settled (4) is FLAG_SETTLED from the shared header.
constexpr U8 TRACK_ADDED = 1, TRACK_REMOVED = 2, TRACK_HELD = 8;
constexpr const char* SYNC_FAILED_TEXT = "Conjunx Sync Failed--Participation Cancelled";

// The reply being handled. It is set only while T_GATEWAY_NAV_bHandleSyncReply runs, and steps
// must read it within that call.
const MSG_SEND_2_ACCESSORY* s_pReply = nullptr;
// Set at a run's start and read at its finish, to decide whether the other head is asked for a
// tracked run.
BOOLEAN s_bSyncInitiatedLocal = FALSE;
// Whether the SCSC value has been set aside for a run. While set, s_u32ScreenShotStatus holds the
// value that will be written back.
BOOLEAN s_bScreenShotSaved = FALSE;
U32 s_u32ScreenShotStatus = 0;
// Set when a local run switches the store's bulk change on, so that completion or abandonment
// switches it off exactly once.
BOOLEAN s_bBulkStarted = FALSE;
// The run was chosen on the sharing screens, is a bulk run, or the other
// head's tracked run opened them: its start may bring the run's view up.
bool s_bRunOpensView = false;
// The hash comparison under way ends in the synchronisation menu (a
// participating head whose data changed), not the setup menu.
bool s_bCompareForSyncMenu = false;

// The run's view moves to eState only where the screen shows that view or
// its confirmation, or at the start of a run that opened it: a setup or
// sharing menu or another confirmation up stays.
void vShowRunState(GWNAVDATA_VIEW_STATE eState, bool bStart) {
  const GWNAVDATA_VIEW_STATE now = T_GATEWAY_NAV_eViewState();
  // "Cancel sync and stop participating?" asked before the run got under
  // way stays up until it is answered.
  if (now == GWNAVDATA_CONFIRM_3 && eState == GWNAVDATA_SYNC_VIEW) return;
  const bool shown = now == GWNAVDATA_SYNC_VIEW || now == GWNAVDATA_CONFIRM_3 || now == GWNAVDATA_SYNC_COMPLETE;
  if (shown || (bStart && s_bRunOpensView)) T_GATEWAY_NAV_vSetViewState(eState);
}

CONJUNX_SYNC_RESULTS* Results() { return s_ptSyncResults; }
// With no run under way the kind reads as 0, which the logs print.
GATEWAY_PARTICIPATION_MODE eKind() { return Run() != nullptr ? Run()->eSyncMode : (GATEWAY_PARTICIPATION_MODE)0; }
bool bFull() { return Run() != nullptr && Run()->bFullDataSync; }
// The counter is a member pointer into the results, so one helper serves every figure. The sum
// wraps at 16 bits, and nothing is counted while there are no results.
void vCount(U16 CONJUNX_SYNC_RESULTS::*field, int n = 1) {
  if (Results() != nullptr) Results()->*field = (U16)(Results()->*field + n);
}
// Example: NEXT_FROM_START advances to 0 and 4 advances to 5. This is why each mode starts its
// position at NEXT_FROM_START.
U16 u16Next(U16 p) { return p == NEXT_FROM_START ? 0 : (U16)(p + 1); }
// Tables are read in blocks of at most GW_TABLE_BLOCK registers. The last block is whatever is
// left over.
int nBlock(int left) { return left < GW_TABLE_BLOCK ? left : GW_TABLE_BLOCK; }

// The driver hears 1 when a run starts and 0 when it finishes.
void vTellDriver(U8 u8Syncing) { U_GATEWAY_vPostDataTo(M_GATEWAY, GW_ND_Local_SyncStatus, &u8Syncing, 1); }

// ------------------------------------------------------------ what travels
// A local waypoint that a run sends: shared, stored, not a group slot.
bool bSendableWaypoint(U16 slot) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(slot);
  if (w == nullptr || w->bWpNotShared()) return false;
  const U8 s = w->u8Status();
  // Free and temporary slots, and every status from the group header up, are never sent.
  return s != WP_STATUS_FREE && s != WP_STATUS_TEMPORARY && s < WP_STATUS_GROUP_HEADER;
}
bool bGroupSlot(U16 slot) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(slot);
  return w != nullptr && w->u8Status() >= WP_STATUS_GROUP_HEADER;
}

// Room for one more shared route: on the other head while it is on line,
// else on the link.
int nRouteRoom() {
  if (s_bRemoteOnLine) {
    const CONJUNX_STATUS& c = s_ConjunxStatus;
    // On a primary head the other head's limit is u2MaxRoutes, otherwise u1MaxRoutes. The room is
    // that limit less the other head's shared and locked routes; for example, 50 - 30 - 20 leaves
    // 0 and there is no room.
    const S16 most = s_bPrimaryUnit ? c.u2MaxRoutes : c.u1MaxRoutes;
    return most - *T_GATEWAY_NAV_pStorageCount(&s_ConjunxStatus, FALSE, GW_COUNT_RTE_SHARED) -
           *T_GATEWAY_NAV_pStorageCount(&s_ConjunxStatus, FALSE, GW_COUNT_RTE_LOCKED);
  }
  return s_ConjunxStatus.ConjunxRteEmpty;
}

// The route in the slot, when it is to be written; a shared route that no
// longer has room is locked here instead.
bool bSendableRoute(U16 slot) {
  // The lock covers the room check and the locking of the route, which changes the store.
  NavData lock;
  ROUTE* r = T_NAV_pGetRoute(slot);
  if (r == nullptr) return false;
  // A shared route with points but no room is locked here and counted as a lock. bRtNotShared is
  // then read again below, after the lock has changed the route.
  if (r->nCount() != 0 && !r->bRtNotShared() && nRouteRoom() <= 0) {
    T_NAV_vLockRoute(slot, FALSE);
    vCount(&CONJUNX_SYNC_RESULTS::u16UnitRouteLocks);
    log_me("GATEWAY NAV: route \"%.20s\" kept locked: no room for it", r->sName);
  }
  if (r->bRtNotShared()) return false;
  // A shared route without points is still sent when it carries a date and time.
  return r->nCount() != 0 || r->u32DateTime != 0;
}

void vWriteSyncWaypoint(U16 slot) {
  // Each run write goes to the added-waypoint window. Its reply code leads through the step table
  // to the next item on the next tick, or to a rewrite of the same slot on a retry.
  vWriteWaypoint(GW_REG_WAYPOINT_ADDED, T_NAV_TWR_pGetWaypoint(slot), true, GWN_RSP_SYNC_SEND_WAYPOINT);
}

void T_GATEWAY_NAV_vSyncSendRouteMsg(U32) { vWriteRouteMessage(GW_REG_ROUTE_ADDED, GWN_RSP_SYNC_SEND_ROUTE); }
// The write record is cleared and filled with a copy of the route before the transfer starts. Its
// first message goes at once and the rest follow reply by reply.
void vStartSyncRouteWrite(U16 slot) {
  memset(&s_tRouteWrite, 0, sizeof s_tRouteWrite);
  s_tRouteWrite.tNew_Route = *T_NAV_pGetRoute(slot);
  T_GATEWAY_NAV_vStartRouteTransfer(&s_tRouteWrite, GW_ROUTE_ONE_NEW);
  s_tRouteWrite.bActive = TRUE;
  T_GATEWAY_NAV_vSyncSendRouteMsg(0);
}
// After the last message, vNextRouteMessage marks the write inactive and sets the next-ready flag,
// so the next route goes on the next tick.
void T_GATEWAY_NAV_vNextSyncSendRouteMsg(U32) { vNextRouteMessage(GW_REG_ROUTE_ADDED, GWN_RSP_SYNC_SEND_ROUTE); }

// ------------------------------------------------------------ what arrives
// A waypoint read from the link: matched by content or added (import and
// from-link flags) and linked under the root group; its local slot.
U16 u16TakeWaypoint(const U8* r, U16 CONJUNX_SYNC_RESULTS::*added) {
  WAYPOINT w;
  T_GATEWAY_NAV_vExtractWayPoint(r, 0, &w);
  U16 id = T_NAV_TWR_u16FindWaypoint(&w);
  if (id == NAV_NONE_ID) {
    // Unlike the appliers of single changes, both flags are TRUE: the waypoint is imported and
    // taken from the link.
    id = T_NAV_u16WaypointAdd(&w, TRUE, TRUE);
    if (id == NAV_NONE_ID) {
      log_me("GATEWAY NAV: waypoint \"%.12s\" of the link not stored", w.sName);
      return id;
    }
    // Only a waypoint newly stored is counted as an add. A match returns its slot without a count.
    vCount(added);
    if (id < NO_GROUP_LINK) (void)T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  }
  return id;
}

// A whole route read from the link: matched, or stored in a free shared
// slot and linked under the root group (passed over without one); its slot.
U16 u16TakeRoute(U16 CONJUNX_SYNC_RESULTS::*added) {
  // The route is copied out of the read record and the lock is held until the function returns,
  // which covers both the search and the store.
  ROUTE r = s_tRouteRead.tNew_Route;
  NavData lock;
  U16 slot = T_NAV_TWR_u16FindRoute(&r);
  if (slot != NAV_NONE_ID) return slot;
  slot = T_NAV_u16FindAvailableRoute(FALSE);
  // With no free shared slot the route is passed over. The caller gets NAV_NONE_ID and nothing is
  // counted.
  if (slot == NAV_NONE_ID) {
    log_me("GATEWAY NAV: no free route for the link's route \"%.20s\"", r.sName);
    return slot;
  }
  T_NAV_vRouteStore(slot, &r, TRUE, TRUE);
  (void)T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_u16MakeRouteId(slot));
  vCount(added);
  return slot;
}

void vFlag(U8* flags, U16 n, U16 slot, U8 value) {
  // A slot outside the list is ignored. For example, slot 300 with a list of 200 entries sets no
  // flag.
  if (flags != nullptr && slot < n) flags[slot] = value;
}

// The next message of a route read at base (its message m at base + m).
U16 s_u16RouteBase = 0;
U32 s_u32RouteCode = 0;
void vRequestRouteMessage(U32) {
  // Message m of the route read sits at base + m, and its register count comes from the read
  // record.
  vRead((U16)(s_u16RouteBase + s_tRouteRead.u16Message_Number), T_GATEWAY_NAV_nRouteMessageRegisters(&s_tRouteRead, TRUE),
        s_u32RouteCode, 0);
}
void vStartRouteRead(U16 base, U32 code) {
  memset(&s_tRouteRead, 0, sizeof s_tRouteRead);
  T_GATEWAY_NAV_vStartRouteTransfer(&s_tRouteRead, GW_ROUTE_ONE_NEW);
  s_tRouteRead.bActive = TRUE;
  s_u16RouteBase = base;
  s_u32RouteCode = code;
  vRequestRouteMessage(0);
}
// One message taken; TRUE when the route is whole (FALSE also when the
// next message was asked for). A read refused on the way is whole and
// inactive: it is passed over.
bool bRouteMessageTaken(const MSG_SEND_2_ACCESSORY* m) {
  // A TRUE result from vProcessRoute ends the read at once (whole, and inactive when refused).
  // Otherwise bNextRouteMessage decides whether another message is asked for.
  if (!T_GATEWAY_NAV_vProcessRoute(m, FALSE) && T_GATEWAY_NAV_bNextRouteMessage(&s_tRouteRead)) {
    vRequestRouteMessage(0);
    return false;
  }
  return true;
}

// ------------------------------------------------------------ forward declarations
void T_GATEWAY_NAV_vStartTrackingReceive(U32);
void T_GATEWAY_NAV_vNextSyncSendWaypoint(U32 again);
void T_GATEWAY_NAV_vNextSyncSendRoute(U32 again);
void T_GATEWAY_NAV_vNextSyncRecvWaypoint(U32 again);
void T_GATEWAY_NAV_vNextSyncRecvRoute(U32 again);
void T_GATEWAY_NAV_vNextDeleteRouteUnitTrackedDel(U32);
void T_GATEWAY_NAV_vNextDeleteWayptUnitTrackedDel(U32);
void T_GATEWAY_NAV_vNextSendUnitTrackedAddWaypt(U32 again);
void T_GATEWAY_NAV_vNextSendUnitTrackedAddRoute(U32 again);
void T_GATEWAY_NAV_vNextDeleteCJTrackedDelRoute(U32 again);
void T_GATEWAY_NAV_vNextDeleteCJTrackedDelWaypt(U32 again);
void T_GATEWAY_NAV_vNextRecvTrackedAddWaypoint(U32 again);
void T_GATEWAY_NAV_vNextRecvTrackedAddRoute(U32 again);
void T_GATEWAY_NAV_vNextRecvTrackedDelRoute(U32 again);
void T_GATEWAY_NAV_vNextRecvTrackedDelWaypoint(U32 again);
void vCompareWayptHashes();

void vStartMode(SYNCHRONIZATION_MODES mode, void (*pfnStep)(U32)) {
  // The position starts at NEXT_FROM_START, so the first advance lands on slot 0. The mode is set
  // before the first step, so that the tick dispatches to the same step.
  s_u16SyncCount = NEXT_FROM_START;
  s_tSyncMode = mode;
  pfnStep(0);
}

// ------------------------------------------------------------ sending (modes 2, 5, 13, 14)
void T_GATEWAY_NAV_vNextSyncSendWaypoint(U32 again) {
  // The loop runs over the local slots up to the highest one in use.
  const U16 max = Run()->u16MaxWayptUsed;
  U16 p = s_u16SyncCount;
  // A retry (again set) rewrites the same slot. Otherwise the position advances past each slot
  // that bSendableWaypoint refuses.
  if (!again) {
    p = u16Next(p);
    while (p < max && !bSendableWaypoint(p)) ++p;
  }
  s_u16SyncCount = p;
  // A retry at NEXT_FROM_START, before any slot was sent, falls through to the routes instead of
  // writing slot 0xFFFF.
  if (p < max && p != NEXT_FROM_START) {
    vWriteSyncWaypoint(p);
  } else if (Run()->u16MaxRouteUsed != 0) {
    s_u16SyncCount = NEXT_FROM_START;
    s_tSyncMode = SYNC_SEND_ROUTE;
    // The routes start on the next tick, not at once, through the SYNC_SEND_ROUTE case of the
    // tick.
    s_bNextSyncReady = TRUE;
  } else if (bFull()) {
    // A full run goes on to read the link's tracking tables, so that what this head did not write
    // can leave the link.
    T_GATEWAY_NAV_vStartTrackingReceive(0);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

// Each call advances. A route message's retry goes through T_GATEWAY_NAV_vSyncSendRouteMsg instead
// of coming back here.
void T_GATEWAY_NAV_vNextSyncSendRoute(U32) {
  const U16 max = Run()->u16MaxRouteUsed;
  U16 p = u16Next(s_u16SyncCount);
  while (p < max && !bSendableRoute(p)) ++p;
  s_u16SyncCount = p;
  if (p < max) {
    vStartSyncRouteWrite(p);
  } else if (bFull()) {
    T_GATEWAY_NAV_vStartTrackingReceive(0);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

void T_GATEWAY_NAV_vNextSendUnitTrackedAddWaypt(U32 again) {
  CONJUNX_SYNC_DATA* s = Run();
  const U16 max = s->u16MaxWayptUsed;
  U16 p = s_u16SyncCount;
  if (!again) {
    p = u16Next(p);
    while (p < max && (s->pWayptFlags[p] != FLAG_WRITE || bGroupSlot(p) || !bSendableWaypoint(p))) ++p;
  }
  s_u16SyncCount = p;
  if (p < max && p != NEXT_FROM_START) {
    vWriteSyncWaypoint(p);
  } else if (s->u16MaxRouteUsed != 0 && s->pRouteFlags != nullptr) {
    // Once the waypoints are done, the routes start at once through vStartMode, not on the next
    // tick.
    vStartMode(SYNC_SEND_UNIT_TRACKED_ADD_ROUTE, &T_GATEWAY_NAV_vNextSendUnitTrackedAddRoute);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

void T_GATEWAY_NAV_vNextSendUnitTrackedAddRoute(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  // Without a route list the bound is 0 and the loop never reads the missing list.
  const U16 max = s->pRouteFlags != nullptr ? s->u16MaxRouteUsed : 0;
  U16 p = u16Next(s_u16SyncCount);
  while (p < max && (s->pRouteFlags[p] != FLAG_WRITE || !bSendableRoute(p) || T_NAV_pGetRoute(p)->nCount() == 0)) ++p;
  s_u16SyncCount = p;
  if (p < max) {
    vStartSyncRouteWrite(p);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

// ------------------------------------------------------------ receiving (modes 3, 6)
void vEndOfReceive() {
  CONJUNX_SYNC_DATA* s = Run();
  s_tRouteRead.bActive = FALSE;
  // Unit tracking stops here, so route and waypoint reads after this point set no local flags.
  s->bUnitTracking = FALSE;
  const GATEWAY_PARTICIPATION_MODE kind = s->eSyncMode;
  // Only a full run that receives or merges goes on. Every other run ends successfully after the
  // link's lists.
  if (!bFull() || (kind != GATEWAY_RECEIVE && kind != GATEWAY_BOTH)) {
    T_GATEWAY_NAV_vSyncSuccessful();
    return;
  }
  // Local items that matched nothing on the link are removed here when keeping the link's data
  // (receive), or written to the link when merging (both).
  const U8 to = kind == GATEWAY_RECEIVE ? FLAG_REMOVE : FLAG_WRITE;
  for (U16 i = 0; s->pWayptFlags != nullptr && i < s->u16MaxWayptUsed; ++i)
    if (s->pWayptFlags[i] == FLAG_UNMATCHED) s->pWayptFlags[i] = to;
  for (U16 i = 0; s->pRouteFlags != nullptr && i < s->u16MaxRouteUsed; ++i)
    if (s->pRouteFlags[i] == FLAG_UNMATCHED) s->pRouteFlags[i] = to;
  const bool routes = s->pRouteFlags != nullptr, waypoints = s->pWayptFlags != nullptr;
  if (kind == GATEWAY_RECEIVE) {
    if (routes) {
      // Routes are removed before waypoints. At the waypoint stage a waypoint still used by a
      // stored route is locked rather than removed.
      vStartMode(SYNC_DELETE_UNIT_TRACKED_DEL_ROUTE, &T_GATEWAY_NAV_vNextDeleteRouteUnitTrackedDel);
    } else if (waypoints) {
      vStartMode(SYNC_DELETE_UNIT_TRACKED_DEL_WAYPOINT, &T_GATEWAY_NAV_vNextDeleteWayptUnitTrackedDel);
    } else {
      T_GATEWAY_NAV_vSyncSuccessful();
    }
  } else if (waypoints) {
    vStartMode(SYNC_SEND_UNIT_TRACKED_ADD_WAYPOINT, &T_GATEWAY_NAV_vNextSendUnitTrackedAddWaypt);
  } else if (routes) {
    vStartMode(SYNC_SEND_UNIT_TRACKED_ADD_ROUTE, &T_GATEWAY_NAV_vNextSendUnitTrackedAddRoute);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

void T_GATEWAY_NAV_vNextSyncRecvWaypoint(U32 again) {
  // The link's lists are numbered from 1. The receive starts the position at 0, so the first
  // advance reads entry 1; for example, with 3 waypoints entries 1, 2 and 3 are read and the
  // fourth advance moves on to routes.
  const U16 p = again ? s_u16SyncCount : u16Next(s_u16SyncCount);
  s_u16SyncCount = p;
  if (p >= 1 && p <= Run()->u16WaypointCount) {
    vRead((U16)(GW_REG_LIST_WAYPOINTS + p), GW_WAYPOINT_REGISTERS, GWN_RSP_SYNC_RECV_WAYPOINT, 0);
    return;
  }
  // Position 0 makes the route list start at its entry 1 as well.
  s_u16SyncCount = 0;
  s_tSyncMode = SYNC_RECEIVE_ROUTE;
  T_GATEWAY_NAV_vNextSyncRecvRoute(0);
}

void T_GATEWAY_NAV_vSyncRecvWaypoint(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  const U16 id = u16TakeWaypoint(s_pReply->pu8Receive, &CONJUNX_SYNC_RESULTS::u16UnitWayptAdds);
  // The slot, matched or newly stored, is flagged settled, so the end of the receive leaves it
  // alone. A waypoint that could not be stored flags nothing.
  if (s->bUnitTracking && id != NAV_NONE_ID) vFlag(s->pWayptFlags, s->u16MaxWayptUsed, id, FLAG_SETTLED);
  T_GATEWAY_NAV_vNextSyncRecvWaypoint(0);
}

void T_GATEWAY_NAV_vNextSyncRecvRoute(U32 again) {
  const U16 p = again ? s_u16SyncCount : u16Next(s_u16SyncCount);
  s_u16SyncCount = p;
  if (p >= 1 && p <= Run()->u16RouteCount) {
    // Each route entry spans 32 registers, so route p starts at GW_REG_LIST_ROUTES + 32 * p; for
    // example, route 2 starts at +64.
    vStartRouteRead((U16)(GW_REG_LIST_ROUTES + 32 * p), GWN_RSP_SYNC_RECV_ROUTE);
    return;
  }
  vEndOfReceive();
}

void T_GATEWAY_NAV_vSyncRecvRouteMsg(U32) {
  // The function returns while more messages of the route are on their way; only a whole route
  // goes on.
  if (!bRouteMessageTaken(s_pReply)) return;
  CONJUNX_SYNC_DATA* s = Run();
  // A read refused on the way is inactive and is passed over without storing a route.
  if (s_tRouteRead.bActive) {
    const U16 slot = u16TakeRoute(&CONJUNX_SYNC_RESULTS::u16UnitRouteAdds);
    if (s->bUnitTracking && slot != NAV_NONE_ID) vFlag(s->pRouteFlags, s->u16MaxRouteUsed, slot, FLAG_SETTLED);
  }
  s_tRouteRead.bActive = FALSE;
  T_GATEWAY_NAV_vNextSyncRecvRoute(0);
}

// ------------------------------------------------------------ removal here (modes 12, 11)
void T_GATEWAY_NAV_vNextDeleteRouteUnitTrackedDel(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  int removed = 0;
  // The position is saved before each slot, so a batch that stops early goes on after that slot on
  // the next tick.
  for (U16 p = u16Next(s_u16SyncCount); p < s->u16MaxRouteUsed; ++p) {
    s_u16SyncCount = p;
    if (s->pRouteFlags[p] != FLAG_REMOVE) continue;
    {
      NavData lock;
      // Each flagged route leaves the root group first, under the lock.
      T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_u16MakeRouteId(p));
      const ROUTE* r = T_NAV_pGetRoute(p);
      // Only a shared route with points is deleted and counted; any other flagged route is only
      // unlinked.
      if (r->nCount() != 0 && !r->bRtNotShared()) {
        T_NAV_vRouteDelete(p, FALSE);
        ++removed;
      }
    }
    // After 10 removals the count is added and the next tick goes on. For example, 25 flagged
    // routes are removed as 10, 10 and 5 over three ticks.
    if (removed == REMOVALS_PER_TICK) {
      vCount(&CONJUNX_SYNC_RESULTS::u16UnitRouteDels, removed);
      s_bNextSyncReady = TRUE;
      return;
    }
  }
  vCount(&CONJUNX_SYNC_RESULTS::u16UnitRouteDels, removed);
  // The waypoint removals follow when there is a waypoint list; otherwise the run ends
  // successfully.
  if (s->pWayptFlags != nullptr) {
    vStartMode(SYNC_DELETE_UNIT_TRACKED_DEL_WAYPOINT, &T_GATEWAY_NAV_vNextDeleteWayptUnitTrackedDel);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

void T_GATEWAY_NAV_vNextDeleteWayptUnitTrackedDel(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  int removed = 0;
  for (U16 p = u16Next(s_u16SyncCount); p < s->u16MaxWayptUsed; ++p) {
    s_u16SyncCount = p;
    if (s->pWayptFlags[p] != FLAG_REMOVE) continue;
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(p);
    if (w == nullptr) continue;
    // A shared permanent waypoint (its status byte without the hide bit).
    const bool removable = (w->u8Bits & ~0x40) == WP_STATUS_PERMANENT;
    // Only a permanent waypoint, or one that a saved route uses, goes further. Every other flagged
    // slot stays.
    if (!removable && !T_NAV_bWaypointUsedInSavedRoute(p)) continue;
    // A waypoint kept locked counts as a lock and does not count toward the batch of 10.
    if (T_GATEWAY_NAV_bRemoveOrLockWaypoint(p, FALSE)) {
      vCount(&CONJUNX_SYNC_RESULTS::u16UnitWayptLocks);
    } else {
      if (++removed == REMOVALS_PER_TICK) {
        vCount(&CONJUNX_SYNC_RESULTS::u16UnitWayptDels, removed);
        s_bNextSyncReady = TRUE;
        return;
      }
    }
  }
  vCount(&CONJUNX_SYNC_RESULTS::u16UnitWayptDels, removed);
  // The waypoints come last in the removal here, so the run ends successfully after them.
  T_GATEWAY_NAV_vSyncSuccessful();
}

// ------------------------------------------------------------ the link's tracking tables
void T_GATEWAY_NAV_vNextRecvWayptTracking(U32) {
  // The block at the current offset is read, with nRegs registers. The reply's register count
  // comes from the same nRegs.
  vRead((U16)(GW_REG_WAYPT_TRACKING + s_u16SyncCount), Run()->nRegs, GWN_RSP_WAYPT_TRACKING, 0);
}
void T_GATEWAY_NAV_vNextRecvRouteTracking(U32) {
  vRead((U16)(GW_REG_ROUTE_TRACKING + s_u16SyncCount), Run()->nRegs, GWN_RSP_ROUTE_TRACKING, 0);
}
void T_GATEWAY_NAV_vFollowUpRecvdTracking();
// The route table is read from offset 0. When the link has no route table, the run goes straight
// to the follow-up.
void vStartRouteTracking() {
  CONJUNX_SYNC_DATA* s = Run();
  s_u16SyncCount = 0;
  if (s->u16MaxRouteHash != 0) {
    s->nRegs = nBlock(s->u16MaxRouteHash);
    T_GATEWAY_NAV_vNextRecvRouteTracking(0);
  } else {
    T_GATEWAY_NAV_vFollowUpRecvdTracking();
  }
}

void T_GATEWAY_NAV_vStartTrackingReceive(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  s_u16SyncCount = 0;
  // Any lists the run still holds are freed and replaced by zeroed lists the size of the link's
  // hash tables, indexed by link slot.
  free(s->pWayptFlags);
  free(s->pRouteFlags);
  s->pWayptFlags = s->u16MaxWayptHash != 0 ? (U8*)calloc(s->u16MaxWayptHash, 1) : nullptr;
  s->pRouteFlags = s->u16MaxRouteHash != 0 ? (U8*)calloc(s->u16MaxRouteHash, 1) : nullptr;
  // When either list cannot be allocated, the run fails before any table read.
  if ((s->u16MaxWayptHash != 0 && s->pWayptFlags == nullptr) || (s->u16MaxRouteHash != 0 && s->pRouteFlags == nullptr)) {
    log_me("GATEWAY NAV: no memory for the link's tracking tables");
    T_GATEWAY_NAV_vSyncFailed(0);
    return;
  }
  // The waypoint table is read first and the route table after it. When the link has neither
  // table, the run ends successfully.
  if (s->u16MaxWayptHash != 0) {
    s->nRegs = nBlock(s->u16MaxWayptHash);
    T_GATEWAY_NAV_vNextRecvWayptTracking(0);
  } else if (s->u16MaxRouteHash != 0) {
    vStartRouteTracking();
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

// One block of flags at the offset; TRUE when the table is read whole.
bool bTakeTrackingBlock(U8* flags, U16 size) {
  CONJUNX_SYNC_DATA* s = Run();
  // Entries past the table's size are not stored. The offset still advances by the whole block.
  for (int i = 0; i < s->nRegs && s_u16SyncCount + i < size; ++i)
    flags[s_u16SyncCount + i] = (U8)U_ACCESSORY_vExtractRegister(s_pReply->pu8Receive, i);
  s_u16SyncCount = (U16)(s_u16SyncCount + s->nRegs);
  if (s_u16SyncCount >= size) return true;
  // The next block is at most what is left. For example, with a block of B, a table of 2B+5 is
  // read as B, B and 5.
  s->nRegs = nBlock(size - s_u16SyncCount);
  return false;
}
void T_GATEWAY_NAV_vReceiveWayptTracking(U32) {
  if (!bTakeTrackingBlock(Run()->pWayptFlags, Run()->u16MaxWayptHash)) {
    T_GATEWAY_NAV_vNextRecvWayptTracking(0);
    return;
  }
  vStartRouteTracking();
}
void T_GATEWAY_NAV_vReceiveRouteTracking(U32) {
  if (!bTakeTrackingBlock(Run()->pRouteFlags, Run()->u16MaxRouteHash)) {
    T_GATEWAY_NAV_vNextRecvRouteTracking(0);
    return;
  }
  s_u16SyncCount = 0;
  T_GATEWAY_NAV_vFollowUpRecvdTracking();
}

void T_GATEWAY_NAV_vStartLocalSync(U32);
void T_GATEWAY_NAV_vFollowUpRecvdTracking() {
  CONJUNX_SYNC_DATA* s = Run();
  // Only a full send removes from the link. Every other full run that reaches here, apart from a
  // tracked run, ends successfully.
  if (bFull() && s->eSyncMode == GATEWAY_SEND) {
    // What this head did not write during the run leaves the link.
    for (U8* flags : {s->pWayptFlags, s->pRouteFlags}) {
      const U16 n = flags == s->pWayptFlags ? s->u16MaxWayptHash : s->u16MaxRouteHash;
      for (U16 i = 0; flags != nullptr && i < n; ++i) {
        // An item held on the link that this head did not write during the run is marked for
        // removal, and one this head added is settled.
        if (flags[i] == TRACK_HELD) flags[i] = TRACK_REMOVED;
        else if (flags[i] == TRACK_ADDED) flags[i] = FLAG_SETTLED;
      }
    }
    if (s->pRouteFlags != nullptr) {
      // On the link, routes are removed before waypoints, as they are here.
      vStartMode(SYNC_DELETE_CJ_TRACKED_DEL_ROUTE, &T_GATEWAY_NAV_vNextDeleteCJTrackedDelRoute);
    } else if (s->pWayptFlags != nullptr) {
      vStartMode(SYNC_DELETE_CJ_TRACKED_DEL_WAYPOINT, &T_GATEWAY_NAV_vNextDeleteCJTrackedDelWaypt);
    } else {
      T_GATEWAY_NAV_vSyncSuccessful();
    }
  } else if (s->eSyncMode == GATEWAY_TRACKED_SYNC) {
    // The tracked run now starts its local steps from the tables just read.
    T_GATEWAY_NAV_vStartLocalSync(0);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

// The next slot at or after the position (again: the position itself)
// carrying the flag; the table's size when none is left.
U16 u16NextFlagged(const U8* flags, U16 size, U8 flag, U32 again) {
  // Scanning starts after the position, or at it on a retry. The scan leaves the position on the
  // slot it found, which the retry reuses.
  U16 p = again ? s_u16SyncCount : u16Next(s_u16SyncCount);
  // A retry before any slot was found starts the scan at 0 instead of at 0xFFFF.
  if (again && p == NEXT_FROM_START) p = 0;
  while (p < size && flags[p] != flag) ++p;
  s_u16SyncCount = p;
  return p;
}

// ------------------------------------------------------------ removal on the link (modes 10, 9)
void T_GATEWAY_NAV_vNextDeleteCJTrackedDelRoute(U32 again) {
  CONJUNX_SYNC_DATA* s = Run();
  const U16 p = u16NextFlagged(s->pRouteFlags, s->u16MaxRouteHash, TRACK_REMOVED, again);
  if (p < s->u16MaxRouteHash) {
    // The slot number is written into the slot's own register; route slots span 32 registers each.
    // The reply's follow-on sets the next-ready flag, so each removal waits for the next tick.
    vWrite1((U16)(GW_REG_SLOT_ROUTES + 32 * p), p, GWN_RSP_DELETE_CJ_ROUTE, 0);
  } else if (s->pWayptFlags != nullptr) {
    vStartMode(SYNC_DELETE_CJ_TRACKED_DEL_WAYPOINT, &T_GATEWAY_NAV_vNextDeleteCJTrackedDelWaypt);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}
void T_GATEWAY_NAV_vNextDeleteCJTrackedDelWaypt(U32 again) {
  CONJUNX_SYNC_DATA* s = Run();
  const U16 p = u16NextFlagged(s->pWayptFlags, s->u16MaxWayptHash, TRACK_REMOVED, again);
  if (p < s->u16MaxWayptHash) {
    // Waypoint slots take one register each, unlike routes.
    vWrite1((U16)(GW_REG_SLOT_WAYPOINTS + p), p, GWN_RSP_DELETE_CJ_WAYPT, 0);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

// ------------------------------------------------------------ a tracked run (modes 17, 19, 20, 18)
void T_GATEWAY_NAV_vNextRecvTrackedAddWaypoint(U32 again) {
  CONJUNX_SYNC_DATA* s = Run();
  const U16 p = u16NextFlagged(s->pWayptFlags, s->u16MaxWayptHash, TRACK_ADDED, again);
  if (p < s->u16MaxWayptHash) {
    // An added waypoint is read from the link's slot window, not from its list.
    vRead((U16)(GW_REG_SLOT_WAYPOINTS + p), GW_WAYPOINT_REGISTERS, GWN_RSP_RECV_TRACKED_ADD_WAYPT, 0);
  } else if (s->pRouteFlags != nullptr) {
    vStartMode(RECV_TRACKED_ADD_ROUTE, &T_GATEWAY_NAV_vNextRecvTrackedAddRoute);
  } else {
    // Without a route list, the added and removed routes are both passed over and the removed
    // waypoints follow.
    vStartMode(RECV_TRACKED_DEL_WAYPOINT, &T_GATEWAY_NAV_vNextRecvTrackedDelWaypoint);
  }
}
void T_GATEWAY_NAV_vRecvTrackedAddWaypoint(U32) {
  (void)u16TakeWaypoint(s_pReply->pu8Receive, &CONJUNX_SYNC_RESULTS::u16UnitWayptAdds);
  T_GATEWAY_NAV_vNextRecvTrackedAddWaypoint(0);
}

void T_GATEWAY_NAV_vNextRecvTrackedAddRoute(U32 again) {
  CONJUNX_SYNC_DATA* s = Run();
  const U16 p = u16NextFlagged(s->pRouteFlags, s->u16MaxRouteHash, TRACK_ADDED, again);
  if (p < s->u16MaxRouteHash) {
    vStartRouteRead((U16)(GW_REG_SLOT_ROUTES + 32 * p), GWN_RSP_RECV_TRACKED_ADD_ROUTE);
    return;
  }
  // The read record is freed before the removed routes start.
  s_tRouteRead.bActive = FALSE;
  vStartMode(RECV_TRACKED_DEL_ROUTE, &T_GATEWAY_NAV_vNextRecvTrackedDelRoute);
}
void T_GATEWAY_NAV_vRecvTrackedAddRouteMsg(U32) {
  if (!bRouteMessageTaken(s_pReply)) return;
  if (s_tRouteRead.bActive) (void)u16TakeRoute(&CONJUNX_SYNC_RESULTS::u16UnitRouteAdds);
  s_tRouteRead.bActive = FALSE;
  T_GATEWAY_NAV_vNextRecvTrackedAddRoute(0);
}

void T_GATEWAY_NAV_vNextRecvTrackedDelRoute(U32 again) {
  CONJUNX_SYNC_DATA* s = Run();
  // Without a route list the position is set to the table size, so the removed routes are passed
  // over.
  const U16 p = s->pRouteFlags != nullptr ? u16NextFlagged(s->pRouteFlags, s->u16MaxRouteHash, TRACK_REMOVED, again)
                                          : s->u16MaxRouteHash;
  if (p < s->u16MaxRouteHash) {
    vStartRouteRead((U16)(GW_REG_SLOT_ROUTES + 32 * p), GWN_RSP_RECV_TRACKED_DEL_ROUTE);
    return;
  }
  s_tRouteRead.bActive = FALSE;
  vStartMode(RECV_TRACKED_DEL_WAYPOINT, &T_GATEWAY_NAV_vNextRecvTrackedDelWaypoint);
}
// The points of a route read for removal are only looked up: one missing
// means the route is not here.
void T_GATEWAY_NAV_vRecvTrackedDelRouteMsg(U32) {
  if (!bRouteMessageTaken(s_pReply)) return;
  // A removal counts only when the route was found here and removed.
  if (s_tRouteRead.bActive && T_GATEWAY_NAV_u16RemoveLinkRoute(&s_tRouteRead.tNew_Route, FALSE) != NAV_NONE_ID)
    vCount(&CONJUNX_SYNC_RESULTS::u16UnitRouteDels);
  s_tRouteRead.bActive = FALSE;
  T_GATEWAY_NAV_vNextRecvTrackedDelRoute(0);
}

void T_GATEWAY_NAV_vNextRecvTrackedDelWaypoint(U32 again) {
  CONJUNX_SYNC_DATA* s = Run();
  const U16 p = s->pWayptFlags != nullptr
                    ? u16NextFlagged(s->pWayptFlags, s->u16MaxWayptHash, TRACK_REMOVED, again)
                    : s->u16MaxWayptHash;
  if (p < s->u16MaxWayptHash) {
    vRead((U16)(GW_REG_SLOT_WAYPOINTS + p), GW_WAYPOINT_REGISTERS, GWN_RSP_RECV_TRACKED_DEL_WAYPT, 0);
  } else {
    // The removed waypoints come last in a tracked run, so it ends successfully after them.
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}
void T_GATEWAY_NAV_vRecvTrackedDelWaypoint(U32) {
  // Only the content is read: a removed waypoint is matched here by content, not by its link slot.
  WAYPOINT w;
  T_GATEWAY_NAV_vExtractWayPoint(s_pReply->pu8Receive, 0, &w);
  const U16 id = T_NAV_TWR_u16FindWaypoint(&w);
  if (id != NAV_NONE_ID) {
    // A waypoint a stored route uses stays, locked, so that the route keeps
    // its point.
    if (T_GATEWAY_NAV_bRemoveOrLockWaypoint(id, FALSE)) {
      vCount(&CONJUNX_SYNC_RESULTS::u16UnitWayptLocks);
    } else {
      vCount(&CONJUNX_SYNC_RESULTS::u16UnitWayptDels);
    }
  }
  T_GATEWAY_NAV_vNextRecvTrackedDelWaypoint(0);
}

// ------------------------------------------------------------ start
void T_GATEWAY_NAV_vRequestPreSyncStorage(U32) { vRead(50, 8, GWN_RSP_PRESYNC_STORAGE, 0); }
void T_GATEWAY_NAV_vStartCJSyncTracking(U32) {
  vWrite1(GW_REG_NAVDATA_SYNC_COMMAND, NDC_START_SYNC_TRACKING, GWN_RSP_START_TRACKING, 0);
}
void T_GATEWAY_NAV_vStopCJSyncTracking(U32) {
  vWrite1(GW_REG_NAVDATA_SYNC_COMMAND, NDC_STOP_SYNC_TRACKING, GWN_RSP_STOP_TRACKING, 0);
}
void T_GATEWAY_NAV_vSendCJBulkDeleteTracked(U32) {
  vWrite1(GW_REG_NAVDATA_SYNC_COMMAND, NDC_START_BULKDELETE_TRACKED, GWN_RSP_BULKDELETE_TRACKED, 0);
}
void T_GATEWAY_NAV_vSendRemoteStartTrackedSync(U32) {
  if (Run() != nullptr) Run()->bConjunxTracking = FALSE;
  vWrite1(GW_REG_NAVDATA_SYNC_COMMAND, NDC_START_REMOTE_TRACKED_SYNC, GWN_RSP_REMOTE_TRACKED_SYNC, 0);
}
// The 14-register storage block read at the end of a run.
void T_GATEWAY_NAV_vSyncStorageStatus(U32) { vRead(GW_REG_STATUS_BLOCK, 14, GWN_RSP_SYNC_COMPLETE, 0); }

// The memory is not zeroed; each caller fills every entry. A length of 0 gives no list.
U8* pNewFlags(U16 n) { return n != 0 ? (U8*)malloc(n) : nullptr; }

void T_GATEWAY_NAV_vProcessPreSyncStorage(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  const U8* r = s_pReply->pu8Receive;
  s->u16WaypointCount = U_ACCESSORY_vExtractRegister(r, 0);
  s->u16RouteCount = U_ACCESSORY_vExtractRegister(r, 1);
  // The capacity takes the counts as read, before they are clamped below.
  T_GATEWAY_NAV_vSetConjunxCapacity(&s_ConjunxStatus, s->u16WaypointCount, s->u16RouteCount);
  // The link's lists are no longer than it can hold.
  if (s->u16WaypointCount > GW_MAX_WAYPOINTS) s->u16WaypointCount = GW_MAX_WAYPOINTS;
  if (s->u16RouteCount > GW_MAX_ROUTES) s->u16RouteCount = GW_MAX_ROUTES;
  s->u16MaxWayptHash = U_ACCESSORY_vExtractRegister(r, 6);
  s->u16MaxRouteHash = U_ACCESSORY_vExtractRegister(r, 7);
  // The hash table sizes are clamped to the local table sizes, which bounds every list indexed by
  // link slot.
  if (s->u16MaxWayptHash > NAV_WAYPOINTS) s->u16MaxWayptHash = NAV_WAYPOINTS;
  if (s->u16MaxRouteHash > NAV_ROUTES) s->u16MaxRouteHash = NAV_ROUTES;
  // The highest slots in use bound the local scans and the local flag lists.
  s->u16MaxWayptUsed = T_NAV_TWR_u16GetMaxUsedWaypoint();
  s->u16MaxRouteUsed = T_NAV_TWR_u16GetMaxUsedRoute();
  // A tracked run skips the tracking switch: it reads the tables the other head's run left.
  if (s->eSyncMode == GATEWAY_TRACKED_SYNC) {
    T_GATEWAY_NAV_vStartTrackingReceive(0);
    return;
  }
  if (s->eSyncMode == GATEWAY_HASH_COMPARE) {
    vCompareWayptHashes();
    return;
  }
  // Only a full receive or merge builds the local lists. Shared, stored waypoints start unmatched
  // (8), and the rest take no part (0).
  if (s->bFullDataSync && (s->eSyncMode == GATEWAY_RECEIVE || s->eSyncMode == GATEWAY_BOTH)) {
    s_u16SyncCount = 0;
    s->pWayptFlags = pNewFlags(s->u16MaxWayptUsed);
    for (U16 i = 0; s->pWayptFlags != nullptr && i < s->u16MaxWayptUsed; ++i) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(i);
      const U8 st = w != nullptr ? w->u8Status() : WP_STATUS_FREE;
      s->pWayptFlags[i] =
          w == nullptr || w->bWpNotShared() || st == WP_STATUS_FREE || st == WP_STATUS_TEMPORARY ? FLAG_NONE
                                                                                               : FLAG_UNMATCHED;
    }
    s->pRouteFlags = pNewFlags(s->u16MaxRouteUsed);
    for (U16 i = 0; s->pRouteFlags != nullptr && i < s->u16MaxRouteUsed; ++i) {
      const ROUTE* rt = T_NAV_pGetRoute(i);
      // Routes without points, and unshared routes, take no part.
      s->pRouteFlags[i] = rt->bRtNotShared() || rt->nCount() == 0 ? FLAG_NONE : FLAG_UNMATCHED;
    }
    if ((s->u16MaxWayptUsed != 0 && s->pWayptFlags == nullptr) ||
        (s->u16MaxRouteUsed != 0 && s->pRouteFlags == nullptr)) {
      log_me("GATEWAY NAV: no memory for the run's lists");
      T_GATEWAY_NAV_vSyncFailed(0);
      return;
    }
    // Unit tracking is on only when at least one list exists. The receive steps then mark matches
    // as settled.
    s->bUnitTracking = s->pWayptFlags != nullptr || s->pRouteFlags != nullptr ? TRUE : FALSE;
  }
  // The reply to the tracking switch starts the local run through the step table.
  T_GATEWAY_NAV_vStartCJSyncTracking(0);
  s->bConjunxTracking = TRUE;
}

void T_GATEWAY_NAV_vStartLocalSync(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  // Bulk change is on for the whole run. Completion or abandonment switches it off through
  // s_bBulkStarted.
  T_NAV_TWR_vSetBulkChange(TRUE);
  s_bBulkStarted = TRUE;
  s_bLocalSyncInProgress = TRUE;
  vShowRunState(GWNAVDATA_SYNC_VIEW, true);
  // The mode is untimed until a step sets its own, so the tick does nothing meanwhile.
  s_tSyncMode = SYNC_UNTIMED_OPERATION;
  s_bNextSyncReady = FALSE;
  vRunTimer(RUN_TICK_MS);
  // The sharing task blocks for 500 ms here, after the tick is set and before the first step.
  L_CLOCK_Sleep(RUN_PAUSE_MS);
  log_me("GATEWAY NAV: run of kind %u%s under way", (unsigned)s->eSyncMode, s->bFullDataSync ? " (full)" : "");
  switch (s->eSyncMode) {
    case GATEWAY_SEND:
      if (s->u16MaxWayptUsed != 0) {
        vStartMode(SYNC_SEND_WAYPOINT, &T_GATEWAY_NAV_vNextSyncSendWaypoint);
      } else if (s->u16MaxRouteUsed != 0) {
        vStartMode(SYNC_SEND_ROUTE, &T_GATEWAY_NAV_vNextSyncSendRoute);
      } else if (s->bFullDataSync) {
        T_GATEWAY_NAV_vStartTrackingReceive(0);
      } else {
        T_GATEWAY_NAV_vSyncSuccessful();
      }
      break;
    case GATEWAY_RECEIVE:
    case GATEWAY_BOTH:
      s_tSyncMode = SYNC_RECEIVE_WAYPOINT;
      // The link's lists start at entry 1, and this position makes the first advance land there.
      s_u16SyncCount = 0;
      T_GATEWAY_NAV_vNextSyncRecvWaypoint(0);
      break;
    case GATEWAY_TRACKED_SYNC:
      if (s->pWayptFlags != nullptr) {
        vStartMode(RECV_TRACKED_ADD_WAYPOINT, &T_GATEWAY_NAV_vNextRecvTrackedAddWaypoint);
      } else if (s->pRouteFlags != nullptr) {
        vStartMode(RECV_TRACKED_ADD_ROUTE, &T_GATEWAY_NAV_vNextRecvTrackedAddRoute);
      } else {
        T_GATEWAY_NAV_vSyncSuccessful();
      }
      break;
    case GATEWAY_BULK_ADD:
    case GATEWAY_BULK_SHARE:
    case GATEWAY_BULK_DELETE:
      T_GATEWAY_NAV_vBulkExchange();
      break;
    // Any other kind, including the hash comparison, fails here.
    default:
      T_GATEWAY_NAV_vSyncFailed(0);
      break;
  }
}

// ------------------------------------------------------------ hash comparison
// Local lists by slot: 1 an item a full run would send that no link hash
// has matched yet, else 0. Each link hash that no sendable item here
// carries is counted on the link's side at once; a hash of 0 or 0xFFFF
// marks no item.
bool bSendableRouteHere(U16 slot) {
  // Like bSendableRoute, but without the room check or the locking, so the comparison changes
  // nothing in the store.
  const ROUTE* r = T_NAV_pGetRoute(slot);
  return r != nullptr && !r->bRtNotShared() && (r->nCount() != 0 || r->u32DateTime != 0);
}
U16 u16LocalHash(bool waypoints, U16 slot) {
  // Waypoint hashes come from the store's table, while route hashes are computed for each route.
  if (waypoints) return T_NAV_TWR_pu16GetWaypointsHash()[slot];
  return T_NAV_TWR_u16HashRoute(T_NAV_pGetRoute(slot));
}
void vTakeLinkHashes(bool waypoints, U8* local, U16 nLocal, S16* linkUnique) {
  CONJUNX_SYNC_DATA* s = Run();
  const U16 size = waypoints ? s->u16MaxWayptHash : s->u16MaxRouteHash;
  NavData lock;
  // Each link hash in the block is matched against the first sendable local item of that hash
  // still marked 1, and that mark is cleared.
  for (int i = 0; i < s->nRegs && s_u16SyncCount + i < size; ++i) {
    const U16 h = U_ACCESSORY_vExtractRegister(s_pReply->pu8Receive, i);
    // Entries 0 and 0xFFFF mark empty slots and are skipped.
    if (h == 0 || h == 0xFFFF) continue;
    bool matched = false;
    U16 slot = NAV_NONE_ID;  // the first sendable item of that hash not matched yet
    for (U16 j = 0; j < nLocal; ++j) {
      if (u16LocalHash(waypoints, j) != h) continue;
      if (!(waypoints ? bSendableWaypoint(j) : bSendableRouteHere(j))) continue;
      matched = true;
      if (local[j] != 0) {
        slot = j;
        break;
      }
    }
    if (slot != NAV_NONE_ID) local[slot] = 0;
    // A hash is counted as on the link only when no sendable local item carries it at all. For
    // example, two link entries of hash h against one local item h clear that item once and count
    // nothing.
    if (!matched) ++*linkUnique;
  }
}
S16 nLeft(const U8* local, U16 n) {
  S16 c = 0;
  // The count of local items left at 1 is the number held here only.
  for (U16 i = 0; i < n; ++i) c = (S16)(c + (local[i] != 0));
  return c;
}
U8* pLocalList(bool waypoints, U16 n) {
  U8* l = pNewFlags(n);
  NavData lock;
  for (U16 i = 0; l != nullptr && i < n; ++i) l[i] = (waypoints ? bSendableWaypoint(i) : bSendableRouteHere(i)) ? 1 : 0;
  return l;
}
void vEndHashCompare() {
  log_me("GATEWAY NAV: hash comparison: %d waypoints and %d routes here only, %d and %d on the link only",
         s_UnitUniqueWypts, s_UnitUniqueRtes, s_ConjunxUniqueWypts, s_ConjunxUniqueRtes);
  // The record and results are freed. Only the four counters remain for the menus.
  T_GATEWAY_NAV_vFreeSyncData(s_ptConjunxSync);
  s_ptConjunxSync = nullptr;
  T_GATEWAY_NAV_vReplaceSyncResults(nullptr);
  s_tSyncMode = SYNC_NOT_RUNNING;
  if (s_bCompareForSyncMenu) {
    s_bCompareForSyncMenu = false;
    // "Return to Previous Menu" shows the setup menu of these figures.
    s_eMenuMode = T_GATEWAY_NAV_eCalcSetupMenuMode();
    T_GATEWAY_NAV_vSetupSyncMenu();
    return;
  }
  T_GATEWAY_NAV_vStartupSetupMenu();
}
void T_GATEWAY_NAV_vNextRecvWayptHashTable(U32) {
  vRead((U16)(GW_REG_WAYPT_HASHES + s_u16SyncCount), Run()->nRegs, GWN_RSP_WAYPT_HASHES, 0);
}
void T_GATEWAY_NAV_vNextRecvRouteHashTable(U32) {
  vRead((U16)(GW_REG_ROUTE_HASHES + s_u16SyncCount), Run()->nRegs, GWN_RSP_ROUTE_HASHES, 0);
}
// Without entries on one side the counts are the sizes: the sendable items
// here, the link's table.
void vCompareRouteHashes() {
  CONJUNX_SYNC_DATA* s = Run();
  s_u16SyncCount = 0;
  // Only when both sides have routes are the link's hashes read block by block.
  if (s->u16MaxRouteUsed != 0 && s->u16MaxRouteHash != 0) {
    s->pRouteFlags = pLocalList(false, s->u16MaxRouteUsed);
    if (s->pRouteFlags == nullptr) {
      log_me("GATEWAY NAV: no memory for the hash comparison");
      vEndHashCompare();
      return;
    }
    s->nRegs = nBlock(s->u16MaxRouteHash);
    T_GATEWAY_NAV_vNextRecvRouteHashTable(0);
    return;
  }
  U8* l = pLocalList(false, s->u16MaxRouteUsed);
  // Example: with no local routes and a link table of 40, the counts are 0 here only and 40 on the
  // link only.
  s_UnitUniqueRtes = l != nullptr ? nLeft(l, s->u16MaxRouteUsed) : 0;
  free(l);
  s_ConjunxUniqueRtes = (S16)s->u16MaxRouteHash;
  vEndHashCompare();
}
void vCompareWayptHashes() {
  CONJUNX_SYNC_DATA* s = Run();
  // All four counters are reset here, since the comparison always starts with the waypoints.
  s_ConjunxUniqueWypts = s_ConjunxUniqueRtes = s_UnitUniqueWypts = s_UnitUniqueRtes = 0;
  s_u16SyncCount = 0;
  if (s->u16MaxWayptUsed != 0 && s->u16MaxWayptHash != 0) {
    s->pWayptFlags = pLocalList(true, s->u16MaxWayptUsed);
    if (s->pWayptFlags == nullptr) {
      log_me("GATEWAY NAV: no memory for the hash comparison");
      vEndHashCompare();
      return;
    }
    s->nRegs = nBlock(s->u16MaxWayptHash);
    T_GATEWAY_NAV_vNextRecvWayptHashTable(0);
    return;
  }
  U8* l = pLocalList(true, s->u16MaxWayptUsed);
  // A failed list counts as 0 items here only.
  s_UnitUniqueWypts = l != nullptr ? nLeft(l, s->u16MaxWayptUsed) : 0;
  free(l);
  s_ConjunxUniqueWypts = (S16)s->u16MaxWayptHash;
  vCompareRouteHashes();
}
void T_GATEWAY_NAV_vRecvWayptHashTable(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  // The hashes of this block are taken at the current offset, and the offset then advances by the
  // block.
  vTakeLinkHashes(true, s->pWayptFlags, s->u16MaxWayptUsed, &s_ConjunxUniqueWypts);
  s_u16SyncCount = (U16)(s_u16SyncCount + s->nRegs);
  if (s_u16SyncCount < s->u16MaxWayptHash) {
    s->nRegs = nBlock(s->u16MaxWayptHash - s_u16SyncCount);
    T_GATEWAY_NAV_vNextRecvWayptHashTable(0);
    return;
  }
  s_UnitUniqueWypts = nLeft(s->pWayptFlags, s->u16MaxWayptUsed);
  // The waypoint list is freed before the route comparison builds its own.
  free(s->pWayptFlags);
  s->pWayptFlags = nullptr;
  vCompareRouteHashes();
}
void T_GATEWAY_NAV_vRecvRouteHashTable(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  vTakeLinkHashes(false, s->pRouteFlags, s->u16MaxRouteUsed, &s_ConjunxUniqueRtes);
  s_u16SyncCount = (U16)(s_u16SyncCount + s->nRegs);
  if (s_u16SyncCount < s->u16MaxRouteHash) {
    s->nRegs = nBlock(s->u16MaxRouteHash - s_u16SyncCount);
    T_GATEWAY_NAV_vNextRecvRouteHashTable(0);
    return;
  }
  s_UnitUniqueRtes = nLeft(s->pRouteFlags, s->u16MaxRouteUsed);
  vEndHashCompare();
}
// A failed table read ends the comparison with the counts it has.
void vHashCompareFailed(U32) {
  // The comparison ends with the counts it has so far, and the menus still follow.
  log_me("GATEWAY NAV: the link's hash tables could not be read");
  vEndHashCompare();
}

// ------------------------------------------------------------ completion
void T_GATEWAY_NAV_vFinishSync() {
  CONJUNX_SYNC_DATA* s = Run();
  // A missing record counts as a failure.
  const bool failed = s == nullptr || s->bSyncFailed;
  const GATEWAY_PARTICIPATION_MODE kind = eKind();
  char* text = T_GATEWAY_NAV_vGetGatewayMsgBuffer();
  if (failed) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    snprintf(text, 256, "%s", SYNC_FAILED_TEXT);
    log_me("GATEWAY NAV: %s", text);
    T_GATEWAY_NAV_vSetGatewayFeedbackMsg(text);
  } else if (s_bLocalSyncInProgress && s_tLocalConnection == CONJUNX_CONNECT_FULL) {
    (void)H_DATABASE_bUpdateValueU32(FCID("SGNC"), 0, P_NORMAL);
  }
  s_bAbortLocalSync = s_bLocalSyncInProgress = FALSE;
  vTellDriver(0);
  s_bRemoteSyncInProgress = FALSE;
  // Participation ends, with the connection mode NONE, when the run failed or the connection was
  // not full.
  if (s_tLocalConnection != CONJUNX_CONNECT_FULL || failed) {
    T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECT_NONE);
  } else {
    T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECT_FULL);
  }
  // Only runs that are not receives send a finishing command. When this head started the run and
  // the other head is on line and participating, that head is asked for a tracked run; otherwise
  // the link is told to do its tracked bulk delete.
  if (kind != GATEWAY_RECEIVE) {
    if (s_bSyncInitiatedLocal && s_bRemoteOnLine && s_bRemoteParticipating) {
      T_GATEWAY_NAV_vSendRemoteStartTrackedSync(0);
    } else {
      T_GATEWAY_NAV_vSendCJBulkDeleteTracked(0);
    }
  }
  log_me("GATEWAY NAV: run of kind %u %s", (unsigned)kind, failed ? "failed" : "complete");
  // The record is freed, while the results stay for the summary screen.
  T_GATEWAY_NAV_vFreeSyncData(s);
  s_ptConjunxSync = nullptr;
  s_tSyncMode = SYNC_NOT_RUNNING;
  // A shown run ends on its summary, which gives the snapshots back when it
  // closes; without a screen they come back now.
  vShowRunState(GWNAVDATA_SYNC_COMPLETE, false);
  if (T_GATEWAY_NAV_eViewState() == GWNAVDATA_NO_VIEW) T_GATEWAY_NAV_vRestoreScreenShots();
  // Back to the idle tick, since no run steps remain.
  vRunTimer(IDLE_TICK_MS);
}

void T_GATEWAY_NAV_vSyncComplete(U32) {
  CONJUNX_SYNC_DATA* s = Run();
  s_tSyncMode = SYNC_NOT_RUNNING;
  const U8* r = s_pReply->pu8Receive;
  // The figures are taken as successful only when the run did not fail.
  vTakeStorageStatus(r, s != nullptr && !s->bSyncFailed);
  CONJUNX_SYNC_RESULTS* res = Results();
  if (res != nullptr) {
    // The link's own adds and removals, from registers 10 to 13, are read only for a run started
    // here.
    if (res->bLocallyInitiated) {
      res->u16ConjunxWayptAdds = U_ACCESSORY_vExtractRegister(r, 10);
      res->u16ConjunxRouteAdds = U_ACCESSORY_vExtractRegister(r, 11);
      res->u16ConjunxWayptDels = U_ACCESSORY_vExtractRegister(r, 12);
      res->u16ConjunxRouteDels = U_ACCESSORY_vExtractRegister(r, 13);
      res->bConjunxChanged = res->u16ConjunxWayptAdds || res->u16ConjunxRouteAdds || res->u16ConjunxWayptDels ||
                                     res->u16ConjunxRouteDels
                                 ? TRUE
                                 : FALSE;
    }
    // This head changed when any of its add, removal, lock or share counters is non-zero.
    res->bUnitChanged = res->u16UnitWayptAdds || res->u16UnitWayptDels || res->u16UnitWayptLocks ||
                                res->u16UnitWayptShares || res->u16UnitRouteAdds || res->u16UnitRouteDels ||
                                res->u16UnitRouteLocks || res->u16UnitRouteShares
                            ? TRUE
                            : FALSE;
  }
  T_GATEWAY_NAV_vFinishSync();
}
void T_GATEWAY_NAV_vEndSyncFailed(U32) {
  // A failed stop of tracking or a failed final read marks the run failed and finishes it without
  // reading the link again.
  if (Run() != nullptr) Run()->bSyncFailed = TRUE;
  T_GATEWAY_NAV_vFinishSync();
}

// ------------------------------------------------------------ replies
struct STEP {
  U32 u32Code;
  // -2 means the current block size, nRegs.
  int nRegisters;  // -1: a route message as the read asks
  void (*pfnFollowOn)(U32);
  // The retry is called with u32RetryParam. A parameter of 1 makes the step redo the same slot
  // instead of advancing.
  void (*pfnRetry)(U32);
  U32 u32RetryParam;
  void (*pfnError)(U32);
};
// The retry asks for the same route message again.
void T_GATEWAY_NAV_vRequestRecvSyncRoute(U32) { vRequestRouteMessage(0); }
// A tracked route read restarts from its first message at the same base.
void vRestartRouteRead(U32) { vStartRouteRead(s_u16RouteBase, s_u32RouteCode); }
void vRewriteWaypoint(U32) {
  // A retry rewrites the same slot in whichever send mode is under way.
  if (s_tSyncMode == SYNC_SEND_UNIT_TRACKED_ADD_WAYPOINT) {
    T_GATEWAY_NAV_vNextSendUnitTrackedAddWaypt(1);
  } else {
    T_GATEWAY_NAV_vNextSyncSendWaypoint(1);
  }
}
// Each entry gives a reply code its register count, follow-on, retry and error step. The two
// finishing commands have neither follow-on nor error step.
const STEP s_aSteps[] = {
    {GWN_RSP_PRESYNC_STORAGE, 8, &T_GATEWAY_NAV_vProcessPreSyncStorage, &T_GATEWAY_NAV_vRequestPreSyncStorage, 0,
     &vSyncFailedStep},
    {GWN_RSP_START_TRACKING, 0, &T_GATEWAY_NAV_vStartLocalSync, &T_GATEWAY_NAV_vStartCJSyncTracking, 0,
     &vSyncFailedStep},
    {GWN_RSP_SYNC_SEND_WAYPOINT, 0, &T_GATEWAY_NAV_vSignalNextSync, &vRewriteWaypoint, 1, &vSyncFailedStep},
    {GWN_RSP_SYNC_SEND_ROUTE, 0, &T_GATEWAY_NAV_vNextSyncSendRouteMsg, &T_GATEWAY_NAV_vSyncSendRouteMsg, 0,
     &vSyncFailedStep},
    {GWN_RSP_SYNC_RECV_WAYPOINT, GW_WAYPOINT_REGISTERS, &T_GATEWAY_NAV_vSyncRecvWaypoint,
     &T_GATEWAY_NAV_vNextSyncRecvWaypoint, 1, &vSyncFailedStep},
    {GWN_RSP_SYNC_RECV_ROUTE, -1, &T_GATEWAY_NAV_vSyncRecvRouteMsg, &T_GATEWAY_NAV_vRequestRecvSyncRoute, 0,
     &vSyncFailedStep},
    {GWN_RSP_STOP_TRACKING, 0, &T_GATEWAY_NAV_vSyncStorageStatus, &T_GATEWAY_NAV_vStopCJSyncTracking, 0,
     &T_GATEWAY_NAV_vEndSyncFailed},
    {GWN_RSP_SYNC_COMPLETE, 14, &T_GATEWAY_NAV_vSyncComplete, &T_GATEWAY_NAV_vSyncStorageStatus, 0, &T_GATEWAY_NAV_vEndSyncFailed},
    {GWN_RSP_WAYPT_TRACKING, -2, &T_GATEWAY_NAV_vReceiveWayptTracking, &T_GATEWAY_NAV_vNextRecvWayptTracking, 0,
     &vSyncFailedStep},
    {GWN_RSP_ROUTE_TRACKING, -2, &T_GATEWAY_NAV_vReceiveRouteTracking, &T_GATEWAY_NAV_vNextRecvRouteTracking, 0,
     &vSyncFailedStep},
    {GWN_RSP_DELETE_CJ_WAYPT, 0, &T_GATEWAY_NAV_vSignalNextSync, &T_GATEWAY_NAV_vNextDeleteCJTrackedDelWaypt, 1,
     &vSyncFailedStep},
    {GWN_RSP_DELETE_CJ_ROUTE, 0, &T_GATEWAY_NAV_vSignalNextSync, &T_GATEWAY_NAV_vNextDeleteCJTrackedDelRoute, 1,
     &vSyncFailedStep},
    {GWN_RSP_RECV_TRACKED_ADD_WAYPT, GW_WAYPOINT_REGISTERS, &T_GATEWAY_NAV_vRecvTrackedAddWaypoint,
     &T_GATEWAY_NAV_vNextRecvTrackedAddWaypoint, 1, &vSyncFailedStep},
    {GWN_RSP_RECV_TRACKED_DEL_WAYPT, GW_WAYPOINT_REGISTERS, &T_GATEWAY_NAV_vRecvTrackedDelWaypoint,
     &T_GATEWAY_NAV_vNextRecvTrackedDelWaypoint, 1, &vSyncFailedStep},
    {GWN_RSP_RECV_TRACKED_ADD_ROUTE, -1, &T_GATEWAY_NAV_vRecvTrackedAddRouteMsg, &vRestartRouteRead, 0,
     &vSyncFailedStep},
    {GWN_RSP_RECV_TRACKED_DEL_ROUTE, -1, &T_GATEWAY_NAV_vRecvTrackedDelRouteMsg, &vRestartRouteRead, 0,
     &vSyncFailedStep},
    {GWN_RSP_WAYPT_HASHES, -2, &T_GATEWAY_NAV_vRecvWayptHashTable, &T_GATEWAY_NAV_vNextRecvWayptHashTable, 0,
     &vHashCompareFailed},
    {GWN_RSP_ROUTE_HASHES, -2, &T_GATEWAY_NAV_vRecvRouteHashTable, &T_GATEWAY_NAV_vNextRecvRouteHashTable, 0,
     &vHashCompareFailed},
    {GWN_RSP_BULKDELETE_TRACKED, 0, nullptr, &T_GATEWAY_NAV_vSendCJBulkDeleteTracked, 0, nullptr},
    {GWN_RSP_REMOTE_TRACKED_SYNC, 0, nullptr, &T_GATEWAY_NAV_vSendRemoteStartTrackedSync, 0, nullptr},
};
const STEP* pStepOf(U32 code) {
  for (const STEP& s : s_aSteps)
    if (s.u32Code == code) return &s;
  return nullptr;
}

}  // namespace

// An unknown code gives 0 registers. A route message takes its count from the read record, and a
// table block takes nRegs (0 with no run).
int T_GATEWAY_NAV_nSyncReplyRegisters(U32 code) {
  const STEP* s = pStepOf(code);
  if (s == nullptr) return 0;
  if (s->nRegisters == -1) return T_GATEWAY_NAV_nRouteMessageRegisters(&s_tRouteRead, TRUE);
  if (s->nRegisters == -2) return Run() != nullptr ? Run()->nRegs : 0;
  return s->nRegisters;
}

BOOLEAN T_GATEWAY_NAV_bHandleSyncReply(MSG_SEND_2_ACCESSORY* m) {
  const STEP* step = pStepOf(m->private1);
  // FALSE leaves codes that are not in the table to the task's other handlers.
  if (step == nullptr) return FALSE;
  // A reply of a run that is over (its record freed) is only freed; the
  // two commands of the finish come after it.
  const bool commands = step->u32Code == GWN_RSP_BULKDELETE_TRACKED || step->u32Code == GWN_RSP_REMOTE_TRACKED_SYNC;
  if (Run() == nullptr && !commands) {
    log_me("GATEWAY NAV: reply %u of no run", (unsigned)m->private1);
    U_ACCESSORY_vFreeReply(m);
    return TRUE;
  }
  // Steps read the reply only through s_pReply, and only during this call.
  s_pReply = m;
  (void)T_GATEWAY_NAV_bHandleResponse(m, T_GATEWAY_NAV_nSyncReplyRegisters(step->u32Code), step->pfnRetry,
                                      step->u32RetryParam, step->pfnFollowOn, 0, step->pfnError, 0);
  s_pReply = nullptr;
  return TRUE;
}

void gwnav::T_GATEWAY_NAV_vSignalNextSync(U32) { s_bNextSyncReady = TRUE; }
void gwnav::vSyncFailedStep(U32) { T_GATEWAY_NAV_vSyncFailed(0); }

void gwnav::vWriteRouteMessage(U16 u16Base, U32 u32Code) {
  U8* b = T_GATEWAY_NAV_pSetupRouteWriteMsg((U16)(u16Base + s_tRouteWrite.u16Message_Number));
  // When no buffer could be set up, nothing is sent, and the run waits without a reply.
  if (b != nullptr) vSendBuffer(b, u32Code, 0);
}

void gwnav::vNextRouteMessage(U16 u16Base, U32 u32Code) {
  if (T_GATEWAY_NAV_bNextRouteMessage(&s_tRouteWrite)) {
    vWriteRouteMessage(u16Base, u32Code);
    return;
  }
  // After the trailer the write record is freed and the next item goes on the next tick.
  s_tRouteWrite.bActive = FALSE;
  s_bNextSyncReady = TRUE;
}

void T_GATEWAY_NAV_vRestoreScreenShots(void) {
  // SCSC is written back only when it was set aside, and only once.
  if (s_bScreenShotSaved) {
    (void)H_DATABASE_bUpdateValueU32(FCID("SCSC"), s_u32ScreenShotStatus, P_NORMAL);
    s_bScreenShotSaved = FALSE;
  }
}

void T_GATEWAY_NAV_vSetAsideScreenShots(void) {
  // Set aside once per run. For example, SCSC of 3 is kept, 0 is written, and the restore writes 3
  // back.
  if (s_bScreenShotSaved) return;
  U32 v = 0;
  BOOLEAN valid = FALSE;
  // A failed or invalid fetch is remembered as 0.
  s_u32ScreenShotStatus = H_DATABASE_bFetchU32(FCID("SCSC"), &v, &valid) && valid ? v : 0;
  s_bScreenShotSaved = TRUE;
  (void)H_DATABASE_bUpdateValueU32(FCID("SCSC"), 0, P_NORMAL);
}

// The run's state is released without any reply from the link: bulk change off, screen shots
// restored, record and results freed, idle tick.
void gwnav::vAbandonRun(void) {
  if (s_bBulkStarted) {
    T_NAV_TWR_vSetBulkChange(FALSE);
    s_bBulkStarted = FALSE;
  }
  T_GATEWAY_NAV_vRestoreScreenShots();
  T_GATEWAY_NAV_vFreeSyncData(s_ptConjunxSync);
  s_ptConjunxSync = nullptr;
  T_GATEWAY_NAV_vReplaceSyncResults(nullptr);
  vRunTimer(IDLE_TICK_MS);
}

namespace {

// A run of the kind; a bulk run's lists (taken over: freed when no run can
// start) and figures set in its record. A bulk add or share has the link
// track its changes at once, every other run first reads the link's
// figures. FALSE when no run started: one (or the hash comparison) is
// under way, whose record a second would take over.
bool bStartRun(BOOLEAN bLocallyInitiated, BOOLEAN bFull, GATEWAY_PARTICIPATION_MODE eMode, U8* pWayptFlags,
               U16 u16WayptLength, U8* pRouteFlags, U16 u16RouteLength, U16 u16WaypointsAdded, U16 u16RoutesAdded,
               bool bOpensView) {
  if (T_GATEWAY_NAV_bRunUnderWay()) {
    log_me("GATEWAY NAV: run of kind %u not started: a run of kind %u is under way", (unsigned)eMode,
           (unsigned)eKind());
    // The lists were handed over and are freed even though no run starts.
    free(pWayptFlags);
    free(pRouteFlags);
    return false;
  }
  s_bRunOpensView = bOpensView;
  s_bLocalSyncInProgress = TRUE;
  s_bAbortLocalSync = FALSE;
  // Set before anything can end the run: its finish asks who started it.
  s_bSyncInitiatedLocal = bLocallyInitiated;
  vTellDriver(1);
  // A run's record and results are new; what an earlier run left (results
  // no view has freed yet) goes first.
  T_GATEWAY_NAV_vFreeSyncData(s_ptConjunxSync);
  s_ptConjunxSync = T_GATEWAY_NAV_pNewSyncData();
  CONJUNX_SYNC_RESULTS* results = T_GATEWAY_NAV_pNewSyncResults();
  if (results != nullptr) results->bLocallyInitiated = bLocallyInitiated;
  T_GATEWAY_NAV_vReplaceSyncResults(results);
  // Without memory, vFinishSync runs with no record. That path reports the failure and sets the
  // connection mode to NONE.
  if (s_ptConjunxSync == nullptr || s_ptSyncResults == nullptr) {
    log_me("GATEWAY NAV: no memory for a run");
    free(pWayptFlags);
    free(pRouteFlags);
    T_GATEWAY_NAV_vFreeSyncData(s_ptConjunxSync);
    s_ptConjunxSync = nullptr;
    T_GATEWAY_NAV_vFinishSync();
    return false;
  }
  CONJUNX_SYNC_DATA* s = s_ptConjunxSync;
  s->eSyncMode = eMode;
  s->bFullDataSync = bFull;
  s->pWayptFlags = pWayptFlags;
  s->pRouteFlags = pRouteFlags;
  // Without a list its length is 0, so that no step reads the missing list.
  s->u16MaxWayptUsed = pWayptFlags != nullptr ? u16WayptLength : 0;
  s->u16MaxRouteUsed = pRouteFlags != nullptr ? u16RouteLength : 0;
  s->u16WaypointCount = u16WaypointsAdded;
  s->u16RouteCount = u16RoutesAdded;
  T_GATEWAY_NAV_vSetAsideScreenShots();
  log_me("GATEWAY NAV: run of kind %u started%s", (unsigned)eMode, bLocallyInitiated ? " here" : "");
  vPublishFigures();
  // A bulk add or share switches tracking on at once; every other run first reads the link's
  // figures.
  if (eMode == GATEWAY_BULK_ADD || eMode == GATEWAY_BULK_SHARE) {
    T_GATEWAY_NAV_vStartCJSyncTracking(0);
    s->bConjunxTracking = TRUE;
  } else {
    T_GATEWAY_NAV_vRequestPreSyncStorage(0);
  }
  return true;
}

}  // namespace

// A run counts as under way while its flag is set or its record exists, which also covers the hash
// comparison.
BOOLEAN T_GATEWAY_NAV_bRunUnderWay(void) { return s_bLocalSyncInProgress || s_ptConjunxSync != nullptr ? TRUE : FALSE; }

void T_GATEWAY_NAV_vSendStartSync(BOOLEAN bLocallyInitiated, BOOLEAN bFull, GATEWAY_PARTICIPATION_MODE eMode) {
  (void)bStartRun(bLocallyInitiated, bFull, eMode, nullptr, 0, nullptr, 0, 0, 0, true);
}

void T_GATEWAY_NAV_vStartBulkRun(GATEWAY_PARTICIPATION_MODE eKind, U8* pWayptFlags, U16 u16WayptLength,
                                 U8* pRouteFlags, U16 u16RouteLength, U16 u16WaypointsAdded, U16 u16RoutesAdded) {
  // A bulk run shows on the synchronisation view, in the current view's
  // place, once it has started, and ends on its summary; a question or
  // menu up stays (the run goes on behind it).
  const bool show = !T_GATEWAY_NAV_bAskingUser();
  if (!bStartRun(TRUE, TRUE, eKind, pWayptFlags, u16WayptLength, pRouteFlags, u16RouteLength, u16WaypointsAdded,
                 u16RoutesAdded, show))
    return;
  // The view comes up only after the run has started, so a refused run shows nothing.
  if (show) T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
}

void T_GATEWAY_NAV_vStartTrackedRunAsked(void) {
  // Shown in the current view's place like a bulk run; a question or menu
  // up stays (the run goes on behind it).
  const bool show = !T_GATEWAY_NAV_bAskingUser();
  // The view comes up before the run starts, even if the start is then refused.
  if (show) T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
  (void)bStartRun(FALSE, TRUE, GATEWAY_TRACKED_SYNC, nullptr, 0, nullptr, 0, 0, 0, show);
}

void T_GATEWAY_NAV_vStartUnitTrackedAddSend(void) {
  // A run must be under way: its record is read without a check.
  CONJUNX_SYNC_DATA* s = Run();
  if (s->pWayptFlags != nullptr && s->u16MaxWayptUsed != 0) {
    vStartMode(SYNC_SEND_UNIT_TRACKED_ADD_WAYPOINT, &T_GATEWAY_NAV_vNextSendUnitTrackedAddWaypt);
  } else if (s->pRouteFlags != nullptr && s->u16MaxRouteUsed != 0) {
    vStartMode(SYNC_SEND_UNIT_TRACKED_ADD_ROUTE, &T_GATEWAY_NAV_vNextSendUnitTrackedAddRoute);
  } else {
    T_GATEWAY_NAV_vSyncSuccessful();
  }
}

// The hash comparison's counters, reset when it starts and read by the menus after it.
S16 gwnav::s_ConjunxUniqueWypts = 0, gwnav::s_ConjunxUniqueRtes = 0;
S16 gwnav::s_UnitUniqueWypts = 0, gwnav::s_UnitUniqueRtes = 0;

namespace {

void vStartHashCompare(bool bForSyncMenu) {
  // A second comparison would take over the record of the one running.
  if (T_GATEWAY_NAV_bRunUnderWay()) {
    log_me("GATEWAY NAV: a run or comparison of kind %u is under way; no hash comparison", (unsigned)eKind());
    return;
  }
  s_bCompareForSyncMenu = bForSyncMenu;
  // What an earlier run or comparison left goes first.
  T_GATEWAY_NAV_vFreeSyncData(s_ptConjunxSync);
  s_ptConjunxSync = T_GATEWAY_NAV_pNewSyncData();
  // The results of an earlier run are replaced by new ones.
  T_GATEWAY_NAV_vReplaceSyncResults(T_GATEWAY_NAV_pNewSyncResults());
  if (s_ptConjunxSync == nullptr || s_ptSyncResults == nullptr) {
    log_me("GATEWAY NAV: no memory for the hash comparison");
    vEndHashCompare();
    return;
  }
  s_ptConjunxSync->eSyncMode = GATEWAY_HASH_COMPARE;
  // Untimed, so the tick does nothing during the comparison.
  s_tSyncMode = SYNC_UNTIMED_OPERATION;
  T_GATEWAY_NAV_vRequestPreSyncStorage(0);
}

}  // namespace

void T_GATEWAY_NAV_vStartHashCompare(void) { vStartHashCompare(false); }
void T_GATEWAY_NAV_vStartHashCompareForSyncMenu(void) { vStartHashCompare(true); }

// Each keep choice sets the connection mode to FULL first, then starts a full run: merge both
// ways, send this head's data, or receive the link's.
void T_GATEWAY_NAV_vSelKeepMergedData(void) {
  T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECT_FULL);
  T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BOTH);
}
void T_GATEWAY_NAV_vSelKeepUnitData(void) {
  T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECT_FULL);
  T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_SEND);
}
void T_GATEWAY_NAV_vSelKeepConjunxData(void) {
  T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECT_FULL);
  T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_RECEIVE);
}

void T_GATEWAY_NAV_vSyncSuccessful(void) {
  vPlayRunSound(true);
  // The failed mark is cleared, so the completion reads the link's figures as a success.
  if (Run() != nullptr) Run()->bSyncFailed = FALSE;
  T_GATEWAY_NAV_vLocalSyncComplete();
}
BOOLEAN T_GATEWAY_NAV_bLastRunStartedHere(void) { return s_bSyncInitiatedLocal; }

void T_GATEWAY_NAV_vSyncFailed(U32) {
  vPlayRunSound(false);
  if (Run() != nullptr) Run()->bSyncFailed = TRUE;
  T_GATEWAY_NAV_vLocalSyncComplete();
}

// Both successes and failures end here and continue through the link's replies to vFinishSync.
void T_GATEWAY_NAV_vLocalSyncComplete(void) {
  CONJUNX_SYNC_DATA* s = Run();
  if (s_bBulkStarted) {
    T_NAV_TWR_vSetBulkChange(FALSE);
    s_bBulkStarted = FALSE;
  }
  // Route transfers are stopped and the tick is idled, so no step runs while the completion waits
  // for replies.
  s_tRouteRead.bActive = s_tRouteWrite.bActive = FALSE;
  s_bNextSyncReady = FALSE;
  s_tSyncMode = SYNC_UNTIMED_OPERATION;
  s_bAbortLocalSync = FALSE;
  // With no record the run finishes at once, without reading the link.
  if (s == nullptr) {
    T_GATEWAY_NAV_vFinishSync();
    return;
  }
  free(s->pWayptFlags);
  free(s->pRouteFlags);
  s->pWayptFlags = s->pRouteFlags = nullptr;
  T_GATEWAY_NAV_vUpdateStorageStatus(GWN_RSP_NEW_STORAGE_STATUS);
  // With tracking on, the stop goes first and its reply reads the final status. Without tracking,
  // the status is read directly.
  if (s->bConjunxTracking) {
    s->bConjunxTracking = FALSE;
    T_GATEWAY_NAV_vStopCJSyncTracking(0);
  } else {
    T_GATEWAY_NAV_vSyncStorageStatus(0);
  }
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_GROUP_vRefreshDirectory();
}

void T_GATEWAY_NAV_vSyncTick(void) {
  if (!s_bNextSyncReady || Run() == nullptr) return;
  // The flag is cleared before the step, so that the step can set it again for the next tick.
  s_bNextSyncReady = FALSE;
  switch (s_tSyncMode) {
    case SYNC_SEND_WAYPOINT: T_GATEWAY_NAV_vNextSyncSendWaypoint(0); break;
    case SYNC_SEND_ROUTE: T_GATEWAY_NAV_vNextSyncSendRoute(0); break;
    case SYNC_DELETE_UNIT_TRACKED_DEL_WAYPOINT: T_GATEWAY_NAV_vNextDeleteWayptUnitTrackedDel(0); break;
    case SYNC_DELETE_UNIT_TRACKED_DEL_ROUTE: T_GATEWAY_NAV_vNextDeleteRouteUnitTrackedDel(0); break;
    case SYNC_SEND_UNIT_TRACKED_ADD_WAYPOINT: T_GATEWAY_NAV_vNextSendUnitTrackedAddWaypt(0); break;
    case SYNC_SEND_UNIT_TRACKED_ADD_ROUTE: T_GATEWAY_NAV_vNextSendUnitTrackedAddRoute(0); break;
    case SYNC_DELETE_CJ_TRACKED_DEL_WAYPOINT: T_GATEWAY_NAV_vNextDeleteCJTrackedDelWaypt(0); break;
    case SYNC_DELETE_CJ_TRACKED_DEL_ROUTE: T_GATEWAY_NAV_vNextDeleteCJTrackedDelRoute(0); break;
    // Every other mode, untimed included, hands the tick to the bulk exchange.
    default: (void)T_GATEWAY_NAV_bBulkTick(); break;
  }
}

void T_GATEWAY_NAV_vRemoteSyncComplete(void) {
  s_bRemoteSyncInProgress = FALSE;
  // After the other head's run, 8 status registers are read to refresh the link's figures.
  vRead(GW_REG_STATUS_BLOCK, 8, GWN_RSP_STORAGE_STATUS, 0);
  vRunTimer(IDLE_TICK_MS);
}
