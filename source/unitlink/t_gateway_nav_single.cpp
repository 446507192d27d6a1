// The other head's single changes applied here. Waypoints are matched by
// content: only an equal shared, unhidden waypoint is the same one, so a
// waypoint equal to a locked one here is added beside it. Routes are
// matched by header and points once their points are resolved into this
// head's waypoint ids.
#include "source/unitlink/t_gateway_nav_single.h"

#include <string.h>

#include "source/accessory/u_accessory.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_current.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_mob.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_target.h"
#include "source/nav/t_nav_travel.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data_space.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/unitlink/t_gateway_nav_local.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_steps.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/u_conjunx.h"
#include "source/unitlink/u_gateway_nav_records.h"

using namespace gwnav;

namespace {

// Used by u16AddWaypoint: a waypoint stored at an id below 3000 is linked under the root group,
// while one at 3000 or above is stored but left out of any group.
constexpr U16 NO_GROUP_LINK = 3000;  // ids from here are not linked to a group

// Each applier ends here with its own bit, even when nothing was stored, so that a change already
// matched here is not read again. The bits are 0x0001 waypoint added, 0x0002 edited, 0x0004
// deleted, 0x0008 target, 0x0010 grid, 0x0020 travel, 0x0040 man overboard, 0x0100 route added,
// 0x0200 edited, 0x0400 modified, 0x0800 deleted, 0x1000 travelled, 0x2000 delete command, 0x4000
// synchronisation command and 0x8000 navigation command.
void vClearBit(U16 u16Bit) { T_GATEWAY_NAV_vClearNDAttnFlags(u16Bit); }

// The listing of the manager and the hidden state of the items follow.
void vRefresh(bool bHide) {
  // The directory is rebuilt first, so that the hide update below works on the new listing.
  T_NAV_GROUP_vRefreshDirectory();
  // Only the waypoint appliers pass TRUE; the navigation-waypoint path calls the hide update
  // itself, and only for grid and man-overboard waypoints.
  if (bHide) T_NAV_vActivateUpdateHideStatus();
}

// Registers 0-2 of the 20- and 33-register windows: the link's sequence
// number and the waypoints it holds.
void vTakeWindowStatus(const U8* r) {
  // The sequence number is always kept in memory; the database copy follows only while the
  // connection is full.
  s_u32ConjunxSequenceNumber = U_ACCESSORY_vExtractRegister32(r, 0);
  if (s_tLocalConnection == CONJUNX_CONNECT_FULL)
    (void)H_DATABASE_bUpdateValueU32(FCID("SGSQ"), s_u32ConjunxSequenceNumber, P_NORMAL);
  // The route count comes from the status record, not from the window, and a negative count is
  // passed on as 0. For example, ConjunxRteFull of -1 sets the capacity with 0 routes.
  const S16 routes = s_ConjunxStatus.ConjunxRteFull;
  // Register 2 gives the waypoint figure that goes with the route count into the link's capacity.
  T_GATEWAY_NAV_vSetConjunxCapacity(&s_ConjunxStatus, U_ACCESSORY_vExtractRegister(r, 2),
                                    (U16)(routes < 0 ? 0 : routes));
}
// Registers 3, 4 of the 20-register windows: the other head's shared and
// locked waypoints.
void vTakeOtherWaypointCounts(const U8* r) {
  *T_GATEWAY_NAV_pStorageCount(&s_ConjunxStatus, FALSE, GW_COUNT_WYPT_SHARED) = (S16)U_ACCESSORY_vExtractRegister(r, 3);
  *T_GATEWAY_NAV_pStorageCount(&s_ConjunxStatus, FALSE, GW_COUNT_WYPT_LOCKED) = (S16)U_ACCESSORY_vExtractRegister(r, 4);
}

// A waypoint added from the link, linked under the root group when it may
// be.
U16 u16AddWaypoint(const WAYPOINT* w, bool bFromLink, bool bLink) {
  // The second flag marks a waypoint taken from the link. Navigation waypoints pass FALSE here,
  // and the appliers of single changes pass TRUE.
  const U16 id = T_NAV_u16WaypointAdd(w, TRUE, bFromLink ? TRUE : FALSE);
  // A waypoint that could not be stored is only logged. The caller gets NAV_NONE_ID and no link is
  // made.
  if (id == NAV_NONE_ID) {
    log_me("GATEWAY NAV: the other head's waypoint \"%.12s\" not stored", w->sName);
    return id;
  }
  // The root-group link is made only when the caller asks for it and the id is below 3000. For
  // example, id 2999 is linked and id 3000 is not.
  if (bLink && id < NO_GROUP_LINK) (void)T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  return id;
}

// Every applier calls this only after the store really changed, so that the status figures are not
// refreshed for matched or refused changes.
void vStoreChanged() { T_GATEWAY_NAV_vUpdateStorageStatus(GWN_RSP_NEW_STORAGE_STATUS); }

// In the added-waypoint window, registers 0 to 4 are status and the waypoint itself starts at
// register 5.
void T_GATEWAY_NAV_vProcessAddWaypoint(const MSG_SEND_2_ACCESSORY* m) {
  const U8* r = m->pu8Receive;
  vTakeWindowStatus(r);
  vTakeOtherWaypointCounts(r);
  WAYPOINT w;
  T_GATEWAY_NAV_vExtractWayPoint(r, 5, &w);
  // Matching is by content, so a waypoint already held here is neither stored twice nor counted
  // again. Its attention bit is still cleared below.
  if (T_NAV_TWR_u16FindWaypoint(&w) == NAV_NONE_ID) {
    if (u16AddWaypoint(&w, true, true) != NAV_NONE_ID) {
      log_me("GATEWAY NAV: waypoint \"%.12s\" of the other head stored", w.sName);
      vStoreChanged();
    }
  }
  vClearBit(0x0001);
  vRefresh(true);
}

// In the edited-waypoint window, registers 0 to 2 are status, the waypoint before the edit starts
// at register 3 and the waypoint after it at register 18.
void T_GATEWAY_NAV_vProcessEditWaypoint(const MSG_SEND_2_ACCESSORY* m) {
  const U8* r = m->pu8Receive;
  vTakeWindowStatus(r);
  WAYPOINT before, after;
  T_GATEWAY_NAV_vExtractWayPoint(r, 3, &before);
  T_GATEWAY_NAV_vExtractWayPoint(r, 18, &after);
  // When the edited form already exists here, nothing changes. Otherwise the old form's slot is
  // overwritten, or, if the old form is not found, the edited form is added as a new waypoint.
  if (T_NAV_TWR_u16FindWaypoint(&after) == NAV_NONE_ID) {
    const U16 id = T_NAV_TWR_u16FindWaypoint(&before);
    if (id != NAV_NONE_ID) {
      T_NAV_vSaveWaypoint(id, &after, TRUE, TRUE);
    } else {
      (void)u16AddWaypoint(&after, true, true);
    }
    log_me("GATEWAY NAV: waypoint \"%.12s\" of the other head edited", after.sName);
    vStoreChanged();
  }
  vClearBit(0x0002);
  vRefresh(true);
}

// The deleted-waypoint window has the same layout as the added one: the window's status, the other
// head's counts, then the waypoint at register 5.
void T_GATEWAY_NAV_vProcessDeleteWaypoint(const MSG_SEND_2_ACCESSORY* m) {
  const U8* r = m->pu8Receive;
  vTakeWindowStatus(r);
  vTakeOtherWaypointCounts(r);
  WAYPOINT w;
  T_GATEWAY_NAV_vExtractWayPoint(r, 5, &w);
  const U16 id = T_NAV_TWR_u16FindWaypoint(&w);
  if (id != NAV_NONE_ID) {
    // A TRUE result means the waypoint was kept here, locked, instead of removed (the log below
    // calls this keeping it for its route). Either way the store changed and the status is
    // refreshed.
    if (T_GATEWAY_NAV_bRemoveOrLockWaypoint(id, TRUE)) {
      log_me("GATEWAY NAV: waypoint \"%.12s\" deleted by the other head kept locked for its route", w.sName);
    } else {
      log_me("GATEWAY NAV: waypoint \"%.12s\" deleted by the other head", w.sName);
    }
    vStoreChanged();
  }
  vClearBit(0x0004);
  vRefresh(true);
}

// Target, grid, travel and man-overboard waypoints: found or added, then
// handed to the navigation.
void vProcessNavigationWaypoint(U32 code, const U8* r) {
  // These windows carry only the waypoint, from register 0, without the link's status registers.
  WAYPOINT w;
  T_GATEWAY_NAV_vExtractWayPoint(r, 0, &w);
  const bool travel = code == GWN_RSP_READ_TRAVEL_WAYPOINT;
  // Only grid and man-overboard waypoints are linked under the root group when they are added, and
  // only they trigger the hide update at the end.
  const bool linked = code == GWN_RSP_READ_GRID_WAYPOINT || code == GWN_RSP_READ_MOB_WAYPOINT;
  U16 id = T_NAV_TWR_u16FindWaypoint(&w);
  if (id == NAV_NONE_ID) {
    // A waypoint to travel to that is not held here is held for the travel
    // only.
    if (travel) {
      // The status is set before the add, so that the stored copy is temporary. The send and flag
      // lists elsewhere pass over temporary waypoints.
      w.vSetStatus(WP_STATUS_TEMPORARY);
      log_me("GATEWAY NAV: waypoint \"%.12s\" to travel to added for the travel", w.sName);
    }
    // FALSE marks these adds as not from the link, unlike the appliers of single changes. A failed
    // add leaves the id as NAV_NONE_ID, and the switch below then skips the navigation action
    // while still clearing the bit.
    id = u16AddWaypoint(&w, false, linked);
  }
  U16 bit = 0;
  switch (code) {
    case GWN_RSP_READ_TARGET_WAYPOINT:
      bit = 0x0008;
      if (id != NAV_NONE_ID) T_NAV_vAddWaypointTarget(id);
      break;
    case GWN_RSP_READ_GRID_WAYPOINT:
      bit = 0x0010;
      if (id != NAV_NONE_ID) T_NAV_vAddWaypointGrid(id);
      break;
    case GWN_RSP_READ_TRAVEL_WAYPOINT:
      bit = 0x0020;
      if (id != NAV_NONE_ID) (void)T_NAV_bWaypointToCurrentRoute(id);
      break;
    // Every case not named above is treated as the man-overboard waypoint, since the four wrappers
    // below are the only callers.
    default:
      bit = 0x0040;
      if (id != NAV_NONE_ID) T_NAV_vInitiateMOB(id);
      break;
  }
  log_me("GATEWAY NAV: navigation waypoint \"%.12s\" of the other head (reply code %u)", w.sName, (unsigned)code);
  vClearBit(bit);
  if (linked) T_NAV_vActivateUpdateHideStatus();
}

// These four wrappers only pass the reply code through, so that the dispatcher can route on it.
void T_GATEWAY_NAV_vProcessTargetWaypoint(const MSG_SEND_2_ACCESSORY* m) {
  vProcessNavigationWaypoint(GWN_RSP_READ_TARGET_WAYPOINT, m->pu8Receive);
}
void T_GATEWAY_NAV_vProcessGridWaypoint(const MSG_SEND_2_ACCESSORY* m) {
  vProcessNavigationWaypoint(GWN_RSP_READ_GRID_WAYPOINT, m->pu8Receive);
}
void T_GATEWAY_NAV_vProcessTravelWaypoint(const MSG_SEND_2_ACCESSORY* m) {
  vProcessNavigationWaypoint(GWN_RSP_READ_TRAVEL_WAYPOINT, m->pu8Receive);
}
void T_GATEWAY_NAV_vProcessMOBWaypoint(const MSG_SEND_2_ACCESSORY* m) {
  vProcessNavigationWaypoint(GWN_RSP_READ_MOB_WAYPOINT, m->pu8Receive);
}

// Register 0 carries the command. A non-zero high byte is a command with a parameter in the low
// byte, while a zero high byte makes the whole value the command.
void T_GATEWAY_NAV_vProcessNavDataCmd(const MSG_SEND_2_ACCESSORY* m) {
  const U16 v = U_ACCESSORY_vExtractRegister(m->pu8Receive, 0);
  if (v >> 8) {
    if ((v >> 8) == NDC_ROTATE_GRID) {
      // Only the low 7 bits are taken as the angle, giving 0 to 127. For example, the high byte
      // NDC_ROTATE_GRID with a low byte of 45 sets SNGA to 45.0.
      const F32 angle = (F32)(v & 0x7F);
      F32 now = -1.0f;
      BOOLEAN valid = FALSE;
      // The change notice of the key tells the task not to send it back;
      // an unchanged value gives no notice, so the mark would stay.
      if (!H_DATABASE_bFetchFloat(FCID("SNGA"), &now, &valid) || !valid || now != angle)
        s_u16DatabaseFlags = (U16)(s_u16DatabaseFlags | 0x0001);
      (void)H_DATABASE_bUpdateEverythingFloat(FCID("SNGA"), angle, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
      log_me("GATEWAY NAV: grid rotated to %u by the other head", (unsigned)(v & 0x7F));
    }
  } else {
    // Unknown commands are logged and ignored, but their bit is still cleared.
    log_me("GATEWAY NAV: navigation command %u of the other head", (unsigned)v);
    switch (v) {
      case NDC_CANCEL_MOB: T_NAV_vStopMOB(); break;
      case NDC_REMOVE_GRID: T_NAV_vRemoveGridNow(); break;
      case NDC_REMOVE_TARGET: T_NAV_vRemoveTargetNow(); break;
      case NDC_CANCEL_NAVIGATION: T_NAV_vStopNavigating(FALSE, nullptr); break;
      case NDC_SKIP_WAYPOINT: T_NAV_vSkipCurrentRouteWaypoint(); break;
      // Both commands write the same key, RMNU: TRUE for block and FALSE for unblock.
      case NDC_BLOCK_REMOTE_MENUS:
      case NDC_UNBLOCK_REMOTE_MENUS:
        (void)H_DATABASE_bUpdateEverythingU32(FCID("RMNU"), v == NDC_BLOCK_REMOTE_MENUS ? TRUE : FALSE, P_NORMAL,
                                              D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        break;
      default: break;
    }
  }
  vClearBit(0x8000);
}

void T_GATEWAY_NAV_vProcessNavDataSyncCmd(const MSG_SEND_2_ACCESSORY* m) {
  const U16 v = U_ACCESSORY_vExtractRegister(m->pu8Receive, 0);
  // A tracked run is started only while this head participates. A command that arrives while not
  // participating is dropped without a log, and its bit is cleared all the same.
  if (v == NDC_START_REMOTE_TRACKED_SYNC && s_bIsParticipating) {
    if (T_GATEWAY_NAV_bRunUnderWay()) {
      log_me("GATEWAY NAV: tracked run of the other head asked for during a run here; not started");
    } else {
      log_me("GATEWAY NAV: tracked run of the other head's changes");
      T_GATEWAY_NAV_vStartTrackedRunAsked();
    }
  } else if (v == NDC_CANCEL_SYNC_VIEW) {
    // The other head closed its view: this one closes too, unless it shows
    // something else.
    const GWNAVDATA_VIEW_STATE state = T_GATEWAY_NAV_eViewState();
    // A question or menu on the screen is left alone, and the results are dropped only together
    // with the view.
    if (state == GWNAVDATA_SYNC_VIEW || state == GWNAVDATA_SYNC_COMPLETE) {
      T_GATEWAY_NAV_vRemoveNavDataView();
      T_GATEWAY_NAV_vReplaceSyncResults(nullptr);
    }
  }
  vClearBit(0x4000);
}

void T_GATEWAY_NAV_vProcessNavDataDeleteCmd(const MSG_SEND_2_ACCESSORY* m) {
  const U16 v = U_ACCESSORY_vExtractRegister(m->pu8Receive, 0);
  // Other delete commands are ignored, and bit 0x2000 is still cleared.
  if (v == NDDC_DELETE_ALL_SHARED) {
    T_NAV_TWR_vDeleteSharedNavData();
    vStoreChanged();
    CONJUNX_vDecOfflineOperation();
    CONJUNX_vDecOfflineOperation();
    log_me("GATEWAY NAV: all shared waypoints and routes deleted by the other head");
  }
  vClearBit(0x2000);
}

// ------------------------------------------------------------ routes
void vLinkRoute(U16 slot) { (void)T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_u16MakeRouteId(slot)); }

// The route is copied out of the read record, so the record can be marked free at the end whatever
// happens.
void T_GATEWAY_NAV_vProcessAddRoute() {
  ROUTE r = s_tRouteRead.tNew_Route;
  bool added = false;
  {
    // The lock is held for the search and the store only. It is released before the current route
    // is updated and the directory refreshed.
    NavData lock;
    if (T_NAV_TWR_u16FindRoute(&r) == NAV_NONE_ID) {
      // added marks that no equal route was found here, whether or not a free slot then took the
      // route. The check against the current route below depends on this flag, not on the store.
      added = true;
      const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
      if (slot != NAV_NONE_ID) {
        T_NAV_vRouteStore(slot, &r, TRUE, TRUE);
        vLinkRoute(slot);
        vStoreChanged();
        log_me("GATEWAY NAV: route \"%.20s\" of the other head stored", r.sName);
      } else {
        log_me("GATEWAY NAV: no free route for the other head's route \"%.20s\"", r.sName);
      }
    }
  }
  // The other head carries no grouped data: a route it adds may be the one
  // travelled here (its points standing in for the temporary ones).
  if (added && T_NAV_bCheckCurrentRoute(&r)) T_NAV_vUpdateCurrentRoute(&r);
  T_NAV_GROUP_vRefreshDirectory();
  s_tRouteRead.bActive = FALSE;
  vClearBit(0x0100);
}

// An edit keeps the old route's point list and takes only the rest of the new message. A modify
// takes the new route whole.
void vProcessChangedRoute(bool bEdit) {
  if (bEdit) memcpy(s_tRouteRead.tNew_Route.anWaypoint, s_tRouteRead.tOld_Route.anWaypoint,
                    sizeof s_tRouteRead.tNew_Route.anWaypoint);
  ROUTE after = s_tRouteRead.tNew_Route;
  {
    NavData lock;
    U16 slot = T_NAV_TWR_u16FindRoute(&s_tRouteRead.tOld_Route);
    // A route whose old form is not found here is stored in a free slot, so the change arrives as
    // a new route. With no free slot it is dropped, and the bit is still cleared.
    if (slot == NAV_NONE_ID) slot = T_NAV_u16FindAvailableRoute(FALSE);
    if (slot != NAV_NONE_ID) {
      // Unlike an added route, a changed route is stored with FALSE as its first flag and is not
      // linked again under the root group.
      T_NAV_vRouteStore(slot, &after, FALSE, TRUE);
      vStoreChanged();
      log_me("GATEWAY NAV: route \"%.20s\" of the other head %s", after.sName, bEdit ? "edited" : "modified");
    }
  }
  s_tRouteRead.bActive = FALSE;
  vClearBit(bEdit ? 0x0200 : 0x0400);
  T_NAV_GROUP_vRefreshDirectory();
}
void T_GATEWAY_NAV_vProcessEditRoute() { vProcessChangedRoute(true); }
void T_GATEWAY_NAV_vProcessModifyRoute() { vProcessChangedRoute(false); }

void T_GATEWAY_NAV_vProcessDeleteRoute() {
  const ROUTE& r = s_tRouteRead.tOld_Route;
  // A point missing here means the route is not here either.
  if (T_GATEWAY_NAV_u16RemoveLinkRoute(&r, TRUE) != NAV_NONE_ID)
    log_me("GATEWAY NAV: route \"%.20s\" deleted by the other head", r.sName);
  // Marking the read inactive frees the route-read record for the next change, whether or not the
  // route was found.
  s_tRouteRead.bActive = FALSE;
  vClearBit(0x0800);
  T_NAV_GROUP_vRefreshDirectory();
}

void T_GATEWAY_NAV_vHandleTravelRoute() {
  ROUTE r = s_tRouteRead.tNew_Route;
  // Bit 0x10000 of u32CountBits marks a reverse travel and is removed before the route is handed
  // on. For example, 0x10005 travels in reverse with the count bits 0x00005.
  const bool reverse = (r.u32CountBits & 0x10000u) != 0;
  if (reverse) r.u32CountBits &= ~0x10000u;
  log_me("GATEWAY NAV: route \"%.20s\" travelled by the other head%s", r.sName, reverse ? " in reverse" : "");
  (void)T_NAV_vTravelMemoryRoute(&r, 0, reverse ? TRUE : FALSE);
  s_tRouteRead.bActive = FALSE;
  vClearBit(0x1000);
}

}  // namespace

// Dispatch is on the reply code the read was sent with. An unknown code does nothing, so its
// attention bit stays set.
void T_GATEWAY_NAV_vApplyChange(const MSG_SEND_2_ACCESSORY* m) {
  switch (m->private1) {
    case GWN_RSP_READ_WAYPOINT_ADDED: T_GATEWAY_NAV_vProcessAddWaypoint(m); break;
    case GWN_RSP_READ_WAYPOINT_EDITED: T_GATEWAY_NAV_vProcessEditWaypoint(m); break;
    case GWN_RSP_READ_WAYPOINT_DELETED: T_GATEWAY_NAV_vProcessDeleteWaypoint(m); break;
    case GWN_RSP_READ_TARGET_WAYPOINT: T_GATEWAY_NAV_vProcessTargetWaypoint(m); break;
    case GWN_RSP_READ_GRID_WAYPOINT: T_GATEWAY_NAV_vProcessGridWaypoint(m); break;
    case GWN_RSP_READ_TRAVEL_WAYPOINT: T_GATEWAY_NAV_vProcessTravelWaypoint(m); break;
    case GWN_RSP_READ_MOB_WAYPOINT: T_GATEWAY_NAV_vProcessMOBWaypoint(m); break;
    case GWN_RSP_READ_NAV_COMMAND: T_GATEWAY_NAV_vProcessNavDataCmd(m); break;
    case GWN_RSP_READ_SYNC_COMMAND: T_GATEWAY_NAV_vProcessNavDataSyncCmd(m); break;
    case GWN_RSP_READ_DELETE_COMMAND: T_GATEWAY_NAV_vProcessNavDataDeleteCmd(m); break;
    default: break;
  }
}

void T_GATEWAY_NAV_vApplyRoute(U32 code) {
  switch (code) {
    case GWN_RSP_READ_ROUTE_ADDED: T_GATEWAY_NAV_vProcessAddRoute(); break;
    case GWN_RSP_READ_ROUTE_EDITED: T_GATEWAY_NAV_vProcessEditRoute(); break;
    case GWN_RSP_READ_ROUTE_MODIFIED: T_GATEWAY_NAV_vProcessModifyRoute(); break;
    case GWN_RSP_READ_ROUTE_DELETED: T_GATEWAY_NAV_vProcessDeleteRoute(); break;
    case GWN_RSP_READ_ROUTE_TRAVELLED: T_GATEWAY_NAV_vHandleTravelRoute(); break;
    default: break;
  }
}

// Only the in-progress mark is dropped. The attention bit stays set, so the change is read again
// on a later poll.
void T_GATEWAY_NAV_vWaypointRequestFailed(U32) { s_bNavDataInProgress = FALSE; }
void T_GATEWAY_NAV_vRouteRequestFailed(U32) {
  // The route read is cleared whole, so that a later read starts again from its first message.
  memset(&s_tRouteRead, 0, sizeof s_tRouteRead);
  s_bNavDataInProgress = FALSE;
}

void T_GATEWAY_NAV_vProcessNDSyncAttn(const MSG_SEND_2_ACCESSORY* m) {
  // The changes taken during the other head's run; the attention step marks
  // the read as under way itself (and leaves the bits while one is read).
  const U16 a = U_ACCESSORY_vExtractRegister(m->pu8Receive, 0);
  // During the other head's run, only waypoint adds (0x0001) and deletes (0x0004), route adds
  // (0x0100) and deletes (0x0800) and synchronisation commands (0x4000) are passed on. For
  // example, a poll of 0x8103 is handled as 0x0101.
  T_GATEWAY_NAV_vHandleNDAttn((U16)(a & (0x0001 | 0x0004 | 0x0100 | 0x0800 | 0x4000)));
}
