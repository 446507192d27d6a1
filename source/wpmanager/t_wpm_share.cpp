// Sharing, locking, showing and hiding: one item, a multi-select and
// everything linked directly in the root group. An item never changes side
// in place: a converted copy on the other side takes its link, and the old
// item goes once nothing links it. A bulk change tells the unit link at its
// end, in two arrays, which items became shared and which shared items it
// must delete on the other head. A group's own contents keep their state;
// a hidden group hides them on the chart through the visibility rules of
// the listing.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "source/lsvc/lsvc.h"
#include "source/graphics/t_view.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_edit.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/wpmanager_upcalls.h"

void NG_vBusyStart(void);

namespace {

NAV_LOCAL_TEXT(tOutOfMemory, "Out of waypoint/route memory.");

S32 s32ChangeAll(U16 u16Group, CHANGE_ITEM_MODE eMode);

// ------------------------------------------------------------ bulk mode
S32 s_BulkShareMode = 0;  // 0 none, 1 sharing, 2 locking a multi-select
// For each slot, the bulk mode (1 or 2) under which an item was created or converted during the
// current selection change. The delete tables hold, at a locked copy's slot, the shared original
// it replaced, and NG_NONE elsewhere. T_NAV_GROUP_bStopBulkMode reads them through pu8BulkArray.
U8 s_u8WptBulkFlag[NAV_WAYPOINTS];
U8 s_u8RtBulkFlag[NAV_ROUTES];
U16 s_u16WptDeleteFlag[NAV_WAYPOINTS];
U16 s_u16RtDeleteFlag[NAV_ROUTES];

// Called at the start of each selection share or lock, so entries from an earlier run are not sent
// again.
void vResetBulkTables(void) {
  memset(s_u8WptBulkFlag, 0, sizeof s_u8WptBulkFlag);
  memset(s_u8RtBulkFlag, 0, sizeof s_u8RtBulkFlag);
  for (U16& e : s_u16WptDeleteFlag) e = NG_NONE;
  for (U16& e : s_u16RtDeleteFlag) e = NG_NONE;
}

// A route counts as stored when it has points and a nonzero date. A waypoint counts as stored when
// its status is permanent or MOB.
bool bStoredRoute(const ROUTE* r) { return r != nullptr && r->nCount() != 0 && r->u32DateTime != 0; }
bool bStoredWaypoint(const WAYPOINT* w) {
  return w != nullptr && (w->u8Status() == WP_STATUS_PERMANENT || w->u8Status() == WP_STATUS_MOB);
}

// A waypoint on the side: an identical stored one, else a new one
// (flagged when sharing); none when the table is full.
U16 u16WaypointOnSide(U16 id, BOOLEAN bLocked, bool* pbAdded) {
  *pbAdded = false;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  if (w == nullptr) return NG_NONE;
  WAYPOINT copy = *w;
  // A MOB waypoint keeps MOB status and every other one becomes permanent; the copy then takes the
  // target side. An identical stored waypoint is reused, so converting the same item twice does
  // not add a second copy.
  copy.vSetStatus(w->u8Status() == WP_STATUS_MOB ? WP_STATUS_MOB : WP_STATUS_PERMANENT);
  copy.vSetWpNotShared(bLocked);
  const U16 same = T_NAV_TWR_u16FindWaypoint(&copy);
  if (same != NG_NONE) return same;
  const U16 added = T_NAV_TWR_nAddWaypoint(&copy, FALSE);
  if (added == NG_NONE) return NG_NONE;
  *pbAdded = true;
  // Only a new shared waypoint is flagged during a selection share; the slot is the low 12 bits of
  // its ID.
  if (!bLocked && s_BulkShareMode == 1 && (added & 0x0FFF) < NAV_WAYPOINTS) s_u8WptBulkFlag[added & 0x0FFF] = 1;
  return added;
}

// The converted item takes the original's place in the directory. Where
// the directory takes the new link beside the original (the root keeps its
// shared and locked sides apart) it goes in first: a program stopped in
// between (power lost, killed) leaves the item linked in both forms rather
// than in neither, and the garbage collection would delete an item linked
// nowhere. Elsewhere the original goes first, as the directory refuses a
// second link of the same content. TRUE when the new link was made.
bool bReplaceLink(U16 dir, U16 original, U16 converted) {
  if (T_NAV_GROUP_DATA_bAddLink(dir, converted)) {
    (void)T_NAV_GROUP_DATA_bRemoveLink(dir, original);
    return true;
  }
  (void)T_NAV_GROUP_DATA_bRemoveLink(dir, original);
  return T_NAV_GROUP_DATA_bAddLink(dir, converted) != FALSE;
}

// Returns 1 when there is nothing to do, because the waypoint is not stored or is already on that
// side, and also when the conversion is done. Returns -1 when no waypoint slot is free.
S32 s32ConvertWaypoint(U16 id, U16 dir, BOOLEAN bLocked) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  if (!bStoredWaypoint(w) || w->bWpNotShared() == bLocked) return 1;
  bool bAdded = false;
  const U16 result = u16WaypointOnSide(id, bLocked, &bAdded);
  if (result == NG_NONE) return -1;
  // During a selection lock, the locked copy's slot records the shared original, so the other head
  // can be told to delete it.
  if (bLocked && s_BulkShareMode == 2 && (result & 0x0FFF) < NAV_WAYPOINTS) {
    s_u8WptBulkFlag[result & 0x0FFF] = 2;
    s_u16WptDeleteFlag[result & 0x0FFF] = id;
  }
  (void)bReplaceLink(dir, id, result);
  // The original is deleted only when no group links it any more.
  if (!T_NAV_GROUP_DATA_bIsInAnyGroup(id)) (void)T_NAV_bDeleteWaypoint(id, FALSE);
  return 1;
}

// Builds a route on the other side with the same name, date, hide flag and count, converting its
// points one by one. Returns -1 when any point or the route itself cannot be placed.
S32 s32ConvertRoute(U16 id, U16 dir, BOOLEAN bLocked) {
  const ROUTE* src = NG_pRoute(id);
  if (src == nullptr || src->bRtNotShared() == bLocked) return 1;
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetRtNotShared(bLocked);
  r.vSetHide(src->bHide());
  r.vSetCount(src->nCount());
  r.u32DateTime = src->u32DateTime;
  memcpy(r.sName, src->sName, sizeof r.sName);
  const U32 n = src->nCount();
  if (n >= 1 && n <= NAV_ROUTE_POINTS) {
    const ROUTE points = *src;  // adds below may move the record
    for (U32 i = 0; i < n; ++i) {
      U16 p = points.anWaypoint[i];
      // Only entries whose top two bits are clear and whose slot is in range are converted; all
      // other entries are copied unchanged.
      if ((p & 0xC000) == 0 && (p & 0x0FFF) < NAV_WAYPOINTS) {
        bool bAdded = false;
        p = u16WaypointOnSide(p, bLocked, &bAdded);
        if (p == NG_NONE) return -1;
      }
      r.anWaypoint[i] = p;
    }
  }
  bool bAdded = false;
  // An identical stored route is reused; otherwise a new one is added and, during a selection
  // share, flagged.
  U16 index = T_NAV_u16FindRoute(&r);
  if (index >= NAV_ROUTES) {
    index = T_NAV_nAddRoute(&r);
    if (index >= NAV_ROUTES) return -1;
    bAdded = true;
    if (!bLocked && s_BulkShareMode == 1) s_u8RtBulkFlag[index] = 1;
  }
  if (bLocked && s_BulkShareMode == 2) {
    s_u8RtBulkFlag[index] = 2;
    s_u16RtDeleteFlag[index] = NG_u16RouteIndex(id);
  }
  // The link ID is the route index ORed with 0x8800, so index 3 gives 0x8803.
  const U16 result = (U16)(index | 0x8800);
  const bool bLinked = bReplaceLink(dir, id, result);
  if (!T_NAV_GROUP_DATA_bIsInAnyGroup(id)) (void)T_NAV_bDeleteRoute(NG_u16RouteIndex(id), FALSE);
  // A route is saved again with its own stored record only when it was newly added and its link
  // succeeded.
  if (bAdded && bLinked) {
    ROUTE stored = *T_NAV_pGetRoute(index);
    (void)T_NAV_bSaveRoute(index, &stored, FALSE);
  }
  return 1;
}

// The array of one table: entries up to the highest flagged index, or
// null when none is flagged.
template <size_t N, typename STORED, typename DELETED_STILL_SHARED>
U8* pu8BulkArray(const U8 (&flags)[N], const U16 (&deleted)[N], U32* pu32Size, STORED stored,
                 DELETED_STILL_SHARED stillShared) {
  *pu32Size = 0;
  S32 highest = -1;
  for (size_t i = 0; i < N; ++i) {
    // Finds the highest slot flagged with the current mode. The array is that index plus one long:
    // flags at 2 and 7 give 8 bytes.
    if (flags[i] == s_BulkShareMode) highest = (S32)i;
  }
  if (highest < 0) return nullptr;
  U8* a = static_cast<U8*>(calloc((size_t)highest + 1, 1));
  if (a == nullptr) return nullptr;
  *pu32Size = (U32)highest + 1;
  for (S32 i = 0; i <= highest; ++i) {
    if (flags[i] != s_BulkShareMode) continue;
    // Sharing sets 1 when the item is still stored as shared. Locking sets 2 when the locked copy
    // is stored, its original is known, and the original is no longer stored as shared. Each entry
    // set counts one offline operation.
    if (s_BulkShareMode == 1 && stored((U16)i, FALSE)) {
      a[i] = 1;
      U_CONJUNX_vIncOfflineOperation();
    } else if (s_BulkShareMode == 2 && stored((U16)i, TRUE) && deleted[i] != NG_NONE && !stillShared(deleted[i])) {
      a[i] = 2;
      U_CONJUNX_vIncOfflineOperation();
    }
  }
  return a;
}

void vOutOfMemory(void) {
  T_NAV_vSetNavUINote(tOutOfMemory, nullptr, FALSE);
  T_VIEW_vRequestExpeditedViewUpdate();
  // Waits 3000 ms after the note when the gateway is participating.
  if (T_GATEWAY_NAV_bIsParticipating()) L_CLOCK_Sleep(3000);
}

// Converts each selected item inside its own directory and stops at the first full store. It then
// collects garbage from the root and returns to browsing the root. Single sending stays off until
// T_NAV_GROUP_bStopBulkMode turns it back on and sends the arrays.
void vShareOrLockSelection(BOOLEAN bLocked) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  NG_vBusyStart();
  vResetBulkTables();
  s_BulkShareMode = bLocked ? 2 : 1;
  (void)U_CONJUNX_bEnableSingleSend(FALSE);
  bool bFull = false;
  const U16 n = s.s_u16SelectedCount;
  for (U16 i = 0; i < n && i < NG_LIST_MAX && !bFull; ++i) {
    const U16 id = s.s_u16SelectedIDs[i], dir = s.s_u16SelectedIDParents[i];
    // Entries without an ID or a parent are skipped.
    if (id == NG_NONE || dir == NG_NONE) continue;
    bFull = T_NAV_GROUP_s32HandleShareLockSelectedItem(id, dir, bLocked) < 0;
  }
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  s.s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vSwitchToBrowseMode();
  (void)T_NAV_GROUP_bEnterGroup(root, NG_NONE);
  T_NAV_GROUP_vGenerateGroupPath(root);
  s.s_u16SelectedCount = 0;
  (void)T_NAV_GROUP_bStopBulkMode();
  T_NAV_vStopBusy();
  log_me("NAV_GROUP: %u selected %s%s", (unsigned)n, bLocked ? "locked" : "shared", bFull ? ", store full" : "");
  if (bFull) vOutOfMemory();
}

// Converts every link in the root with the share/lock separator disabled. s_BulkShareMode stays 0
// here, so the conversions flag nothing, and the arrays sent afterwards are built from the whole
// store. The busy state ends before the store statistics when sharing and after them when locking.
void vShareOrLockAll(BOOLEAN bLocked) {
  NG_LOCK lock;
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  (void)U_CONJUNX_bEnableSingleSend(FALSE);
  NG_vBusyStart();
  (void)T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const S32 r = s32ChangeAll(root, bLocked ? CHANGE_ITEM_TO_LOCK : CHANGE_ITEM_TO_SHARE);
  if (!bLocked) T_NAV_vStopBusy();
  (void)T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  if (bLocked) T_NAV_vStopBusy();
  if (r < 0) vOutOfMemory();
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  (void)U_CONJUNX_bEnableSingleSend(TRUE);
  if (bLocked) {
    T_GATEWAY_NAV_vStartBulkDeleteAll(0);
  } else {
    // Every stored shared item is offered to the other head.
    const U16 nRoutes = T_NAV_TWR_u16GetMaxUsedRoute(), nWaypoints = T_NAV_TWR_u16GetMaxUsedWaypoint();
    // Each array is at least one byte long. Every stored item counts one offline operation, but
    // only shared items are marked in the array. A failed allocation still counts the items and
    // passes a null array.
    U8* pRoutes = static_cast<U8*>(calloc(nRoutes > 0 ? nRoutes : 1, 1));
    U8* pWaypoints = static_cast<U8*>(calloc(nWaypoints > 0 ? nWaypoints : 1, 1));
    for (U16 i = 0; i < nRoutes && i < NAV_ROUTES; ++i) {
      const ROUTE* rt = T_NAV_pGetRoute(i);
      if (!bStoredRoute(rt)) continue;
      U_CONJUNX_vIncOfflineOperation();
      if (pRoutes != nullptr && rt->bRtNotShared() == FALSE) pRoutes[i] = 1;
    }
    for (U16 i = 0; i < nWaypoints && i < NAV_WAYPOINTS; ++i) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(i);
      if (!bStoredWaypoint(w)) continue;
      U_CONJUNX_vIncOfflineOperation();
      if (pWaypoints != nullptr && w->bWpNotShared() == FALSE) pWaypoints[i] = 1;
    }
    T_GATEWAY_NAV_vStartBulkShare(nRoutes, pRoutes, nWaypoints, pWaypoints);
  }
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  g_NG.s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vSwitchToBrowseMode();
  (void)T_NAV_GROUP_bEnterGroup(root, NG_NONE);
  T_NAV_GROUP_vGenerateGroupPath(root);
  log_me("NAV_GROUP: everything in the root %s%s", bLocked ? "locked" : "shared", r < 0 ? ", store full" : "");
}

// Free waypoints are skipped. A shared waypoint's edit is sent over the unit link before it is
// saved. Tracks and sternix items change only when their visibility differs from the wanted state.
// Every call ends by activating the hide status update, whatever the kind.
void vSetHidden(U16 id, bool bHide) {
  switch (NG_eKind(id)) {
    case NG_KIND_WAYPOINT: {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
      if (w == nullptr || w->u8Status() == WP_STATUS_FREE) break;
      WAYPOINT copy = *w;
      copy.vSetHide(bHide ? TRUE : FALSE);
      if (copy.bWpNotShared() == FALSE) (void)U_CONJUNX_u16SendWayPointEdit(id, &copy);
      T_NAV_vSaveWaypoint(id, &copy, FALSE, FALSE);
      break;
    }
    case NG_KIND_GROUP:
      if (const GROUP_HEADER* h = NG_pHeader(id)) {
        GROUP_HEADER copy = *h;
        copy.vSetHide(bHide ? TRUE : FALSE);
        (void)T_NAV_GROUP_DATA_bModifyGroup(id, &copy);
      }
      break;
    case NG_KIND_ROUTE:
      if (const ROUTE* r = NG_pRoute(id)) {
        ROUTE copy = *r;
        copy.vSetHide(bHide ? TRUE : FALSE);
        (void)T_NAV_bSaveRoute(NG_u16RouteIndex(id), &copy, FALSE);
      }
      break;
    case NG_KIND_TRACK: {
      const U16 index = NG_u16TrackIndex(id);
      if (T_NAV_pGetTrackHeader(index) != nullptr && (T_NAV_bGetTrackVisibility(index) != FALSE) == bHide) {
        T_NAV_vSetTrackVisibility(index, bHide ? FALSE : TRUE);
      }
      break;
    }
    case NG_KIND_STERNIX: {
      // The sternix index is the low 9 bits of the ID.
      const U16 index = (U16)(id & 0x01FF);
      if (T_NAV_pGetSternixHeader(index) != nullptr && (T_NAV_bGetSternixVisibility(index) != FALSE) == bHide) {
        T_NAV_vSetSternixVisibility(index, bHide ? FALSE : TRUE);
      }
      break;
    }
    default: break;
  }
  T_NAV_vActivateUpdateHideStatus();
}

// Hides or shows each selected item that has both an ID and a parent, with single sending off,
// then clears the selection.
void vChangeSelection(bool bHide) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  NG_vBusyStart();
  (void)U_CONJUNX_bEnableSingleSend(FALSE);
  const U16 n = s.s_u16SelectedCount;
  for (U16 i = 0; i < n && i < NG_LIST_MAX; ++i) {
    if (s.s_u16SelectedIDs[i] == NG_NONE || s.s_u16SelectedIDParents[i] == NG_NONE) continue;
    vSetHidden(s.s_u16SelectedIDs[i], bHide);
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_u16SelectedCount = 0;
  (void)U_CONJUNX_bEnableSingleSend(TRUE);
  T_NAV_vStopBusy();
  T_NAV_vActivateUpdateHideStatus();
  log_me("NAV_GROUP: %u selected %s", (unsigned)n, bHide ? "hidden" : "shown");
}

// Every link of the group's own bodies (the root's chain runs through its
// shared and then its locked bodies); the 12 links of a body are copied
// before they are acted on. Groups met are not descended into.
S32 s32ChangeAll(U16 u16Group, CHANGE_ITEM_MODE eMode) {
  const GROUP_HEADER* h = NG_pHeader(u16Group);
  if (h == nullptr) return 1;
  // Visited body slots end a looping chain, as in the search walk.
  std::vector<bool> seen(NAV_WAYPOINTS, false);
  for (U16 body = h->u16FirstBodyIndex; body != NG_NONE;) {
    const U16 slot = (U16)(body == 0xCFFF ? NAV_WAYPOINTS - 1 : (body & 0x0FFF));
    if (slot >= NAV_WAYPOINTS || seen[slot]) break;
    seen[slot] = true;
    const GROUP_BODY* b = NG_pBody(body);
    if (b == nullptr) break;
    // The next index is read first, because converting an item rewrites this group's links while
    // the loop runs.
    const U16 next = b->u16NextIndex;
    U16 links[12];
    memcpy(links, b->u16Item, sizeof links);
    for (U16 link : links) {
      const NG_KIND k = NG_eKind(link);
      if (k == NG_KIND_WAYPOINT) {
        const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(link);
        // MOB waypoints are skipped with NG_vClick(FALSE) in every mode, hiding and showing
        // included.
        if (w != nullptr && w->u8Status() == WP_STATUS_MOB) {
          NG_vClick(FALSE);
          continue;
        }
      }
      if (k == NG_KIND_NONE || k == NG_KIND_OTHER) continue;
      if (eMode == CHANGE_ITEM_TO_SHARE || eMode == CHANGE_ITEM_TO_LOCK) {
        // Pauses 3 ms before each share or lock. The first full store returns -1 and leaves the
        // remaining links as they are.
        L_CLOCK_Sleep(3);
        if (T_NAV_GROUP_s32HandleShareLockSelectedItem(link, u16Group, eMode == CHANGE_ITEM_TO_LOCK ? TRUE : FALSE) < 0) {
          return -1;
        }
      } else {
        vSetHidden(link, eMode == CHANGE_ITEM_TO_HIDE);
      }
      // After each change, a sternix item with a header is saved to NVRAM.
      if (k == NG_KIND_STERNIX) {
        const U16 index = (U16)(link & 0x01FF);
        if (T_NAV_pGetSternixHeader(index) != nullptr) {
          STERNIX* p = T_NAV_pGetSternix(index);
          if (p != nullptr) T_NAV_NVRAM_vSaveSternix(p, index, FALSE);
        }
      }
    }
    body = next;
  }
  return 1;
}

// Hides or shows every link in the root, then re-enters the current group with its highlighted
// row.
void vSelectAll(bool bHide) {
  NG_LOCK lock;
  (void)U_CONJUNX_bEnableSingleSend(FALSE);
  NG_vBusyStart();
  (void)T_NAV_GROUP_s32ChangeAllItemShareOrHide(T_NAV_GROUP_DATA_nGetRootGroup(),
                                                 bHide ? CHANGE_ITEM_TO_HIDE : CHANGE_ITEM_TO_SHOW);
  T_NAV_vStopBusy();
  (void)U_CONJUNX_bEnableSingleSend(TRUE);
  T_NAV_GROUP_vSwitchToBrowseMode();
  (void)T_NAV_GROUP_bEnterDirectory(g_NG.s_u16CurrentGroupID, NG_u16HighlightedId());
  log_me("NAV_GROUP: everything in the root %s", bHide ? "hidden" : "shown");
}

}  // namespace

S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 u16GroupId, CHANGE_ITEM_MODE eMode) {
  NG_LOCK lock;
  return s32ChangeAll(u16GroupId, eMode);
}

// A group's contents are copied to the other side and the original link is then removed; an
// NG_NONE copy gives -1. Tracks, sternix items and every other kind are left unchanged and give 1.
S32 T_NAV_GROUP_s32HandleShareLockSelectedItem(U16 u16Id, U16 u16Directory, BOOLEAN bLocked) {
  NG_LOCK lock;
  switch (NG_eKind(u16Id)) {
    case NG_KIND_GROUP: {
      const GROUP_HEADER* h = NG_pHeader(u16Id);
      if (h == nullptr || h->bWpNotShared() == bLocked) return 1;
      if (T_NAV_GROUP_u16CopySelectedGroupContent(u16Id, u16Directory, bLocked) == NG_NONE) return -1;
      (void)T_NAV_GROUP_DATA_bRemoveLink(u16Directory, u16Id);
      return 1;
    }
    case NG_KIND_WAYPOINT: return s32ConvertWaypoint(u16Id, u16Directory, bLocked);
    case NG_KIND_ROUTE: return s32ConvertRoute(u16Id, u16Directory, bLocked);
    default: return 1;
  }
}

// Turns single sending back on and builds both arrays. It sends the storage update and rehashes
// the waypoints, then starts one gateway send chosen by which arrays exist; with neither, nothing
// is sent. The bulk mode returns to 0, and the result is always TRUE.
BOOLEAN T_NAV_GROUP_bStopBulkMode(void) {
  NG_LOCK lock;
  (void)U_CONJUNX_bEnableSingleSend(TRUE);
  U32 nRoutes = 0, nWaypoints = 0;
  U8* pRoutes = pu8BulkArray(
      s_u8RtBulkFlag, s_u16RtDeleteFlag, &nRoutes,
      [](U16 i, BOOLEAN bLocked) {
        const ROUTE* r = T_NAV_pGetRoute(i);
        return bStoredRoute(r) && r->bRtNotShared() == bLocked;
      },
      [](U16 old) {
        const ROUTE* r = T_NAV_pGetRoute(old);
        return bStoredRoute(r) && r->bRtNotShared() == FALSE;
      });
  U8* pWaypoints = pu8BulkArray(
      s_u8WptBulkFlag, s_u16WptDeleteFlag, &nWaypoints,
      [](U16 i, BOOLEAN bLocked) {
        const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(i);
        return bStoredWaypoint(w) && w->bWpNotShared() == bLocked;
      },
      [](U16 old) {
        const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(old);
        return bStoredWaypoint(w) && w->bWpNotShared() == FALSE;
      });
  (void)U_CONJUNX_u16SendStorageUpdate();
  T_NAV_TWR_vHashWaypoints();
  if (pWaypoints != nullptr) {
    if (pRoutes != nullptr) {
      T_GATEWAY_NAV_vStartBulkShare(nRoutes, pRoutes, nWaypoints, pWaypoints);
    } else {
      T_GATEWAY_NAV_vStartBulkWayptShare(nWaypoints, pWaypoints);
    }
  } else if (pRoutes != nullptr) {
    T_GATEWAY_NAV_vStartBulkRouteShare(nRoutes, pRoutes);
  }
  s_BulkShareMode = 0;
  return TRUE;
}

// The menu leaves ignore their argument.
void T_NAV_GROUP_vShareSelectedItems(BOOLEAN) { vShareOrLockSelection(FALSE); }
void T_NAV_GROUP_vNoShareSelectedItems(BOOLEAN) { vShareOrLockSelection(TRUE); }
void T_NAV_GROUP_vSelectAllAndShare(BOOLEAN) { vShareOrLockAll(FALSE); }
void T_NAV_GROUP_vSelectAllAndLock(BOOLEAN) { vShareOrLockAll(TRUE); }

void T_NAV_GROUP_vHideOneItem(U16 u16Id) { vSetHidden(u16Id, true); }
void T_NAV_GROUP_vShowOneItem(U16 u16Id) { vSetHidden(u16Id, false); }
void T_NAV_GROUP_vShowSelectedItems(BOOLEAN) { vChangeSelection(false); }
void T_NAV_GROUP_vHideSelectedItems(BOOLEAN) { vChangeSelection(true); }
void T_NAV_GROUP_vSelectAllAndShow(BOOLEAN) { vSelectAll(false); }
void T_NAV_GROUP_vSelectAllAndHide(BOOLEAN) { vSelectAll(true); }
