// Deleting: the multi-select deletion with its in-use refusal, and the
// removal of every instance of an item from a group tree (also called by
// the navigation task, the store and the link tasks). Deleting removes
// links; the store's collection then deletes what the root no longer
// reaches.
#include <string.h>

#include <vector>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_multi.h"

namespace {

NAV_LOCAL_TEXT(tConfirmDeletion, "Confirm deletion");
NAV_LOCAL_TEXT(tSomeInUse, "Some of the selected data is in use and cannot be deleted");
NAV_LOCAL_TEXT(tDefaultGroupReset, "The default group will be deleted and reset to Home.");
NAV_LOCAL_TEXT(tWaypointInRoute, "Waypoint cannot be deleted because it is used in a route");
NAV_LOCAL_TEXT(tDeleteWaypoint, "Delete Waypoint?");
NAV_LOCAL_TEXT(tDeleteAllWaypoints, "Delete All Waypoint Instances?");
NAV_LOCAL_TEXT(tDeleteRoute, "Delete Route?");
NAV_LOCAL_TEXT(tDeleteAllRoutes, "Delete All Route Instances ?");
NAV_LOCAL_TEXT(tDeleteTrack, "Delete Track?");
NAV_LOCAL_TEXT(tDeleteSternix, "Delete Sternix");
NAV_LOCAL_TEXT(tDeleteAllSternixs, "Delete All Sternix Instances ?");
NAV_LOCAL_TEXT(tDeleteGroup, "Delete Group?");
NAV_LOCAL_TEXT(tRouteInUse, "This Route is in use and cannot be deleted");
NAV_LOCAL_TEXT(tSternixInUse, "This Sternix is in use and cannot be deleted");

// Navigation is in progress while the low byte of INIP is not 0.
bool bNavigating(void) {
  // A failed fetch of INIP counts as not navigating, so a missing value never blocks a deletion.
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID("INIP"), &v) && (v & 0xFF) != 0;
}

// An entry that the navigation or the autopilot is using.
bool bEntryInUse(U16 id, bool bNav, bool bSternixNav) {
  // Groups, tracks and every other kind are never reported in use; a waypoint counts only as a
  // point of the route now navigated, and only while navigation runs.
  switch (NG_eKind(id)) {
    case NG_KIND_ROUTE: return bNav && T_NAV_bIsRouteActive(NG_u16RouteIndex(id)) != FALSE;
    case NG_KIND_WAYPOINT: {
      if (!bNav) return false;
      const ROUTE* r = T_NAV_pGetCurrentRoute();
      return r != nullptr && T_NAV_bWaypointUsedInRoute(id, r) != FALSE;
    }
    // The sternix is looked up by the low nine bits of its id.
    case NG_KIND_STERNIX: return bSternixNav && T_NAV_KEELAR_bIsSternixUnderNavigation(id & 0x01FF) != FALSE;
    default: return false;
  }
}

// The store and the SNDG database value are both set to the root, so the two agree on the default
// group.
void vResetDefaultGroupToRoot(void) {
  T_NAV_vSetNavUINoteWithTimeout(tDefaultGroupReset, nullptr, 2, FALSE);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  (void)T_NAV_GROUP_DATA_bSetDefaultGroup(root);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SNDG"), (S32)root, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// Removes every point equal to the item from the route.
void vRemoveFromRoute(U16 u16RouteId, U16 u16Item) {
  // Each pass removes one matching point and rereads the route, since the removal changes the
  // record. For example, an item at points 2 and 5 takes two removing passes and a third that
  // finds nothing. The bound of NAV_ROUTE_POINTS + 1 passes ends the loop even if a removal
  // reports success but leaves the point in place.
  for (U32 guard = 0; guard <= NAV_ROUTE_POINTS; ++guard) {
    const ROUTE* r = NG_pRoute(u16RouteId);
    if (r == nullptr) return;
    // The count is clamped so that a damaged count cannot read past anWaypoint.
    const U32 n = r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS;
    bool bFound = false;
    for (U32 i = 0; i < n && !bFound; ++i) bFound = r->anWaypoint[i] == u16Item;
    // The loop stops once the item is absent, or when the store refuses the removal.
    if (!bFound || !T_NAV_GROUP_DATA_bRemoveLink(u16RouteId, u16Item)) return;
  }
}

// One group of the walk; each group is walked once, so a group linked
// into its own subtree (from another unit or a damaged card) ends the walk.
void vDeleteAllInstances(U16 u16Group, U16 u16Item, std::vector<bool>& visited) {
  // The walk is marked by the low 12 bits of the group id; a slot at or beyond the size of visited
  // (NAV_WAYPOINTS) is skipped.
  const U16 slot = (U16)(u16Group & 0x0FFF);
  if (slot >= visited.size() || visited[slot]) return;
  visited[slot] = true;
  std::vector<U16> groups, routes;
  // After each successful removal the body chain is scanned again from the header, because the
  // removal may change the bodies. In this way every duplicate link of the item in this group
  // goes. The loop ends when a full scan removes nothing, or after NG_LIST_MAX + 1 passes.
  for (U32 restarts = 0; restarts <= NG_LIST_MAX; ++restarts) {
    const GROUP_HEADER* h = NG_pHeader(u16Group);
    if (h == nullptr) return;
    bool bRemoved = false;
    U32 bodies = 0;
    // The body count bounds the chain walk, so a cyclic chain still ends.
    for (U16 body = h->u16FirstBodyIndex; body != NG_NONE && !bRemoved && bodies < NAV_WAYPOINTS; ++bodies) {
      const GROUP_BODY* b = NG_pBody(body);
      if (b == nullptr) break;
      for (int k = 0; k < 12; ++k) {
        const U16 link = b->u16Item[k];
        if (link == NG_NONE) continue;
        if (link == u16Item) {
          bRemoved = T_NAV_GROUP_DATA_bRemoveLink(u16Group, u16Item) != FALSE;
          // Leaving the 12-slot loop with bRemoved set also ends the body walk, and the next pass
          // rereads the header.
          if (bRemoved) break;
        }
      }
      body = b->u16NextIndex;
    }
    if (!bRemoved) break;
  }
  // The links below, once the group itself no longer holds the item.
  const GROUP_HEADER* h = NG_pHeader(u16Group);
  if (h == nullptr) return;
  U32 bodies = 0;
  for (U16 body = h->u16FirstBodyIndex; body != NG_NONE && bodies < NAV_WAYPOINTS; ++bodies) {
    const GROUP_BODY* b = NG_pBody(body);
    if (b == nullptr) break;
    for (int k = 0; k < 12; ++k) {
      const U16 link = b->u16Item[k];
      // Subgroups and routes are only collected here and handled after the walk, so that route
      // edits and recursion never change bodies that are still being read.
      if (NG_bIsGroup(link)) groups.push_back(link);
      if (NG_bIsRoute(link)) routes.push_back(link);
    }
    body = b->u16NextIndex;
  }
  // Routes linked directly in this group lose their matching points before the walk descends into
  // the subgroups.
  for (U16 r : routes) vRemoveFromRoute(r, u16Item);
  for (U16 g : groups) vDeleteAllInstances(g, u16Item, visited);
}

}  // namespace

void NAV_GROUP_vDeleteAllInstancesFromGroup(U16 u16GroupId, U16 u16ItemId) {
  // Only a group root is accepted. A group as the item, or NG_NONE, is ignored, so groups are
  // never removed this way.
  if (!NG_bIsGroup(u16GroupId) || NG_bIsGroup(u16ItemId) || u16ItemId == NG_NONE) return;
  // The store's lock (mutex 9) over the whole walk: the link tasks call
  // this from their own threads while the manager takes keys.
  NG_LOCK lock;
  // There is one flag per group slot, shared by the whole recursion, so each group is cleaned at
  // most once.
  std::vector<bool> visited(NAV_WAYPOINTS, false);
  vDeleteAllInstances(u16GroupId, u16ItemId, visited);
  T_NAV_vActivateUpdateHideStatus();
}

// ------------------------------------------------------------ the delete multi-select
void T_NAV_GROUP_vDeleteSelectedConfirm(BOOLEAN) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  // Yes and No go through T_NAV_GROUP_vNavConfYes and T_NAV_GROUP_vNavConfNo, which call these
  // stored pointers.
  s.s_FuncPtr_NavConf_Yes = &T_NAV_GROUP_vDeleteSelectedItemsEx;
  s.s_FuncPtr_NavConf_No = &T_NAV_GROUP_vCancelDeleteSelectedItemsEx;
  T_NAV_CONF_vSetup(tConfirmDeletion[nCurrentLanguage()], &T_NAV_GROUP_vNavConfYes, &T_NAV_GROUP_vNavConfNo);
}

// The lock is taken again only when the unlock reported success or nesting. This restores the hold
// that the caller's NG_LOCK expects; the unlock comes first so that the view task can draw the
// busy notice.
void NG_vBusyStart(void) {
  // The view task draws the notice under mutex 9: let go of it once.
  const S32 r = L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_vStartBusy();
  if (r == lsSUCCESS || r == lsMUTEX_NESTED) (void)L_MUTEX_LockWait(RES_NAV_DATA);
}

void T_NAV_GROUP_vDeleteSelectedItemsEx(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const bool bNav = bNavigating();
  const bool bSternixNav = U_NAV_KEELAR_bIsSternixNavActive() != FALSE;
  // The in-use check runs only while a navigation or an autopilot-track navigation is active.
  if (bNav || bSternixNav) {
    // The first entry in use refuses the whole deletion. It shows the note and a bad click, and
    // returns to the delete multi-select with this confirmation as its done handler, so the
    // selection can be changed and confirmed again.
    for (U16 i = 0; i < s.s_u16SelectedCount && i < NG_LIST_MAX; ++i) {
      if (!bEntryInUse(s.s_u16SelectedIDs[i], bNav, bSternixNav)) continue;
      T_NAV_vSetNavUINote(tSomeInUse, nullptr, FALSE);
      NG_vClick(FALSE);
      s.s_FuncPtr_MultiSelectDone = &T_NAV_GROUP_vDeleteSelectedConfirm;
      s.s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
      log_me("NAV_GROUP: deletion refused, %04X in use", (unsigned)s.s_u16SelectedIDs[i]);
      return;
    }
  }
  // The delete data is prepared here, before any link goes, and sent to the autopilot at the end,
  // after the collection.
  T_NAV_GROUP_vInitKeelarDeleteData();
  NG_vBusyStart();
  const U16 n = s.s_u16SelectedCount;
  for (U16 i = 0; i < n && i < NG_LIST_MAX; ++i) {
    const U16 id = s.s_u16SelectedIDs[i], dir = s.s_u16SelectedIDParents[i];
    // The default group is reset before its link is removed, even for an entry without a parent.
    if (id != NG_NONE && NG_bIsGroup(id) && id == T_NAV_GROUP_DATA_nGetDefaultGroup()) vResetDefaultGroupToRoot();
    // Only links are removed here; records go in the collection that follows.
    if (id == NG_NONE || dir == NG_NONE) continue;
    (void)T_NAV_GROUP_DATA_bRemoveLink(dir, id);
  }
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  // The collection must follow the removal of all the links: it deletes whatever the root no
  // longer reaches.
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  // A default group that lay inside a deleted group is reset to the root.
  T_NAV_GROUP_vUpdateDefaultGroup();
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_u16SelectedCount = 0;
  s.s_u16HighlightIndex = 0;
  s.s_InputState = STATE_ITEM_LIST;
  // The listed directory may have gone with a deleted group: then the
  // root is listed.
  U16 listed = s.s_u16CurrentGroupID;
  // The listed directory can be a group or a route, so both lookups are tried before falling back
  // to the root.
  if (NG_pHeader(listed) == nullptr && NG_pRoute(listed) == nullptr) listed = root;
  (void)T_NAV_GROUP_bEnterDirectory(listed, NG_NONE);
  T_NAV_GROUP_vGenerateGroupPath(s.s_u16CurrentGroupID);
  T_NAV_vStopBusy();
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_GROUP_vSendNavDataBeingDeletedToKeelar();
  log_me("NAV_GROUP: %u selected deleted, %u items listed", (unsigned)n, (unsigned)s.s_u16ListCount);
}

// ------------------------------------------------------------ single items (the item menus' "Delete")
namespace {

// Unlike bEntryInUse, this check does not ask whether navigation is running; it tests only the
// current route.
bool bWaypointInNavigatedRoute(U16 id) {
  const ROUTE* r = T_NAV_pGetCurrentRoute();
  return r != nullptr && T_NAV_bWaypointUsedInRoute(id, r) != FALSE;
}

// Route and recorded track: refused with the note while in use.
bool bRefusedInUse(U16 row) {
  if (NG_eKind(row) == NG_KIND_ROUTE && T_NAV_bIsRouteActive(NG_u16RouteIndex(row))) {
    T_NAV_vSetNavUINote(tRouteInUse, nullptr, FALSE);
  } else if (NG_eKind(row) == NG_KIND_STERNIX && T_NAV_KEELAR_bIsSternixUnderNavigation(row & 0x3F)) {
    T_NAV_vSetNavUINote(tSternixInUse, nullptr, FALSE);
  } else {
    return false;
  }
  NG_vClick(FALSE);
  return true;
}

// The caller holds NG_LOCK, since this writes g_NG. No callback is set for No.
void vAskLocked(DB_TEXT_RECORD pStatement, void (*pAction)(void)) {
  g_NG.s_FuncPtr_NavConf_Yes = pAction;
  T_NAV_CONF_vSetup(pStatement[nCurrentLanguage()], &T_NAV_GROUP_vNavConfYes, nullptr);
}

// Re-entering the listed directory rebuilds the list after a change.
void vEnterListed(void) { (void)T_NAV_GROUP_bEnterDirectory(g_NG.s_u16CurrentGroupID, NG_NONE); }

void vCollect(void) { T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup()); }

// The row's link out of the listed directory, collected from the root.
void vDeleteLinkOfKind(NG_KIND eKind) {
  // Only the row's link in the listed directory is removed. The collection then deletes the record
  // only if no other link still reaches it from the root.
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  if (NG_eKind(row) != eKind || bRefusedInUse(row)) return;
  T_NAV_GROUP_vInitKeelarDeleteData();
  (void)T_NAV_GROUP_DATA_bRemoveLink(g_NG.s_u16CurrentGroupID, row);
  vCollect();
  vEnterListed();
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_GROUP_vSendNavDataBeingDeletedToKeelar();
  log_me("NAV_GROUP: %04X deleted", (unsigned)row);
}

// Every instance of the row, then a collection.
void vDeleteAllOfKind(NG_KIND eKind) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  if (NG_eKind(row) != eKind || bRefusedInUse(row)) return;
  T_NAV_GROUP_vInitKeelarDeleteData();
  // Every link to the row anywhere under the root goes, including its points in routes, before the
  // collection.
  NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), row);
  vCollect();
  vEnterListed();
  T_NAV_GROUP_vSendNavDataBeingDeletedToKeelar();
  log_me("NAV_GROUP: every instance of %04X deleted", (unsigned)row);
}

}  // namespace

// Inside a route, removing the link drops the point and the route record is saved again. In a
// group, the collection decides whether the waypoint itself goes.
void T_NAV_GROUP_vDeleteWaypoint(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 row = NG_u16HighlightedId();
  const WAYPOINT* w = NG_bIsWaypoint(row) ? T_NAV_TWR_pGetWaypoint(row) : nullptr;
  if (w == nullptr || w->u8Status() == WP_STATUS_FREE) return;
  T_NAV_GROUP_vInitKeelarDeleteData();
  (void)T_NAV_GROUP_DATA_bRemoveLink(s.s_u16CurrentGroupID, row);
  if (NG_bIsRoute(s.s_u16CurrentGroupID)) {
    if (const ROUTE* r = NG_pRoute(s.s_u16CurrentGroupID)) {
      ROUTE copy = *r;
      (void)T_NAV_bSaveRoute(NG_u16RouteIndex(s.s_u16CurrentGroupID), &copy, FALSE);
    }
  } else {
    vCollect();
  }
  vEnterListed();
  T_NAV_GROUP_vSendNavDataBeingDeletedToKeelar();
  T_NAV_vActivateUpdateHideStatus();
  log_me("NAV_GROUP: waypoint %04X deleted", (unsigned)row);
}

void T_NAV_GROUP_vDeleteRoute(void) { vDeleteLinkOfKind(NG_KIND_ROUTE); }
void T_NAV_GROUP_vDeleteSternix(void) { vDeleteLinkOfKind(NG_KIND_STERNIX); }

void T_NAV_GROUP_vDeleteTrack(void) {
  // A track is removed without the autopilot delete data and without a collection.
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  if (NG_eKind(row) != NG_KIND_TRACK) return;
  // Collected at the latest when the manager closes.
  (void)T_NAV_GROUP_DATA_bRemoveLink(g_NG.s_u16CurrentGroupID, row);
  vEnterListed();
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm(void) { vDeleteAllOfKind(NG_KIND_WAYPOINT); }
void T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm(void) { vDeleteAllOfKind(NG_KIND_ROUTE); }
void T_NAV_GROUP_vDeleteAllInstancesSternixMsgConfirm(void) { vDeleteAllOfKind(NG_KIND_STERNIX); }

void T_NAV_GROUP_vDeleteAllInstancesTrack(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  if (NG_eKind(row) != NG_KIND_TRACK) return;
  NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), row);
  vEnterListed();
}

void T_NAV_GROUP_vDeleteGroup(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 row = NG_u16HighlightedId();
  if (NG_pHeader(row) == nullptr) return;
  T_NAV_GROUP_vInitKeelarDeleteData();
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  const GROUP_HEADER* defHeader = NG_pHeader(def);
  // The default group is reset when it is the row itself, or when the find call locates the row
  // relative to the default group's header.
  if (def == row || (defHeader != nullptr && T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, defHeader, row) != NG_NONE)) {
    vResetDefaultGroupToRoot();
    T_NAV_GROUP_vSwitchToBrowseMode();
  }
  (void)T_NAV_GROUP_DATA_bRemoveLink(s.s_u16CurrentGroupID, row);
  if (const GROUP_HEADER* h = NG_pHeader(row)) {
    GROUP_HEADER copy = *h;
    // The detached group's parent is cleared before the collection, so it no longer refers back
    // into the tree.
    copy.u16ParentIndex = NG_NONE;
    (void)T_NAV_GROUP_DATA_bModifyGroup(row, &copy);
    T_NAV_GROUP_vUpdateDefaultGroup();
  }
  vCollect();
  vEnterListed();
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_GROUP_vSendNavDataBeingDeletedToKeelar();
  log_me("NAV_GROUP: group %04X deleted, %u items listed", (unsigned)row, (unsigned)s.s_u16ListCount);
}

// ------------------------------------------------------------ the asking operations (menu actions)
void T_NAV_GROUP_vDeleteWaypointEX(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  if (!NG_bIsWaypoint(row)) return;
  // A waypoint of the route now navigated is refused with an error and a bad click; no dialog
  // opens.
  if (bWaypointInNavigatedRoute(row)) {
    T_NAV_vSetNavUIError(tWaypointInRoute);
    return NG_vClick(FALSE);
  }
  vAskLocked(tDeleteWaypoint, &T_NAV_GROUP_vDeleteWaypoint);
}

void T_NAV_GROUP_vDeleteAllInstancesWaypoint(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  if (!NG_bIsWaypoint(row)) return;
  if (bWaypointInNavigatedRoute(row)) {
    T_NAV_vSetNavUIError(tWaypointInRoute);
    return NG_vClick(FALSE);
  }
  // Here Yes calls the all-instances action directly, without passing through
  // T_NAV_GROUP_vNavConfYes.
  T_NAV_CONF_vSetup(tDeleteAllWaypoints[nCurrentLanguage()], &T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm,
                    nullptr);
  NG_vClick(TRUE);
}

void T_NAV_GROUP_vDeleteRouteEX(BOOLEAN) {
  NG_LOCK lock;
  // The kind is not checked here; T_NAV_GROUP_vDeleteRoute checks it when Yes runs.
  vAskLocked(tDeleteRoute, &T_NAV_GROUP_vDeleteRoute);
}

void T_NAV_GROUP_vDeleteAllInstancesRoute(BOOLEAN) {
  NG_LOCK lock;
  if (!NG_bIsRoute(NG_u16HighlightedId())) return;
  T_NAV_CONF_vSetup(tDeleteAllRoutes[nCurrentLanguage()], &T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm, nullptr);
  NG_vClick(TRUE);
}

void T_NAV_GROUP_vDeleteTrackEX(BOOLEAN) {
  NG_LOCK lock;
  vAskLocked(tDeleteTrack, &T_NAV_GROUP_vDeleteTrack);
}

void T_NAV_GROUP_vDeleteSternixEX(BOOLEAN) {
  NG_LOCK lock;
  vAskLocked(tDeleteSternix, &T_NAV_GROUP_vDeleteSternix);
}

void T_NAV_GROUP_vDeleteAllInstancesSternix(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  // The row must match the 0x4C00 pattern under the mask, with its low nine bits at most 49. For
  // example, 0x4C31 gives 0x4C00 and 49 and is accepted, while 0x4C32 gives 50 and is ignored.
  if ((row & 0xCE00) != 0x4C00 || (row & 0x01FF) > 49) return;
  vAskLocked(tDeleteAllSternixs, &T_NAV_GROUP_vDeleteAllInstancesSternixMsgConfirm);
  NG_vClick(TRUE);
}

void T_NAV_GROUP_vDeleteGroupEX(BOOLEAN) {
  NG_LOCK lock;
  // As with the route, track and sternix, the group's kind is checked only when Yes runs
  // T_NAV_GROUP_vDeleteGroup.
  vAskLocked(tDeleteGroup, &T_NAV_GROUP_vDeleteGroup);
}
