// The clipboard: filled from a move or duplicate multi-select (or with one
// item by the item menus' "Move" and "Duplicate"), pasted into the listed
// directory; and the conversion the store asks for whenever the manager
// links an item into a group of the other side.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_edit.h"
#include "source/wpmanager/t_wpm_multi.h"

void NG_vBusyStart(void);

namespace {

NAV_LOCAL_TEXT(tPasteHere, "Paste here");
NAV_LOCAL_TEXT(tSelectDirectory, "Select Directory to Paste Items");
NAV_LOCAL_TEXT(tGroupsNotCopied, "All items except groups will be copied");
NAV_LOCAL_TEXT(tTotalCopied, "Total {XXX} items copied.");
NAV_LOCAL_TEXT(tTotalMoved, "Total {XXX} items moved.");
NAV_LOCAL_TEXT(tCannotMoveThere, "The items cannot be moved into the desired directory.");

// A note with "{XXX}" replaced by the count, shown for 2 seconds.
void vCountNote(DB_TEXT_RECORD pText, U32 n) {
  const char* t = pText[nCurrentLanguage()];
  char acOut[96];
  const char* at = strstr(t, "{XXX}");
  if (at == nullptr) {
    snprintf(acOut, sizeof acOut, "%s", t);
  } else {
    snprintf(acOut, sizeof acOut, "%.*s%u%s", (int)(at - t), t, (unsigned)n, at + 5);
  }
  NAV_GROUP_vSetNavUIRawNoteWithTimeout(acOut, 2);
}

void vNote(DB_TEXT_RECORD pText) { NAV_GROUP_vSetNavUIRawNoteWithTimeout(pText[nCurrentLanguage()], 2); }

void vFill(BOOLEAN bCut) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const int lang = nCurrentLanguage();
  snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s", tPasteHere[lang]);
  snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s", tSelectDirectory[lang]);
  s.s_u16HighlightIndex = 0;
  s.s_bCutSelectedItems = bCut;
  s.s_InputState = STATE_ITEM_LIST;
  s.s_GroupMgrMode = MODE_PASTE;
}

// The 250 ms pause after an item moved into a group, with mutex 9 let go
// of so that the view task can draw meanwhile.
void vPauseUnlocked(void) {
  const S32 r = L_MUTEX_Unlock(RES_NAV_DATA);
  L_CLOCK_Sleep(250);
  if (r == lsSUCCESS || r == lsMUTEX_NESTED) (void)L_MUTEX_LockWait(RES_NAV_DATA);
}

// The target is on the clipboard or lies below a group on it. The upward
// walk remembers the groups it passed, so a parent cycle ends it.
bool bTargetInsideClipboard(U16 target) {
  const NG_STATE& s = g_NG;
  auto onClipboard = [&](U16 id) {
    for (U16 i = 0; i < s.s_u16SelectedCount && i < NG_LIST_MAX; ++i) {
      if (s.s_u16SelectedIDs[i] == id && s.s_u16SelectedIDParents[i] != NG_NONE) return true;
    }
    return false;
  };
  if (onClipboard(target)) return true;
  std::vector<bool> seen(NAV_WAYPOINTS, false);
  for (U16 g = target; NG_bIsGroup(g);) {
    const U16 slot = (U16)(g & 0x0FFF);
    if (seen[slot]) break;
    seen[slot] = true;
    if (onClipboard(g)) return true;
    const GROUP_HEADER* h = NG_pHeader(g);
    if (h == nullptr) break;
    g = h->u16ParentIndex;
  }
  return false;
}

BOOLEAN bSideOf(U16 id) {
  if (const GROUP_HEADER* h = NG_pHeader(id)) return h->bWpNotShared();
  if (const WAYPOINT* w = NG_bIsWaypoint(id) ? T_NAV_TWR_pGetWaypoint(id) : nullptr) return w->bWpNotShared();
  if (const ROUTE* r = NG_pRoute(id)) return r->bRtNotShared();
  return FALSE;
}

// A converted waypoint on the side: an identical stored one, else a new one.
U16 u16WaypointOnSide(U16 id, BOOLEAN bLocked, bool* pbAdded) {
  *pbAdded = false;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  if (w == nullptr) return NG_NONE;
  WAYPOINT copy = *w;
  copy.vSetStatus(w->u8Status() == WP_STATUS_MOB ? WP_STATUS_MOB : WP_STATUS_PERMANENT);
  copy.vSetWpNotShared(bLocked);
  const U16 same = T_NAV_TWR_u16FindWaypoint(&copy);
  if (same != NG_NONE) return same;
  *pbAdded = true;
  return T_NAV_TWR_nAddWaypoint(&copy, FALSE);
}

// The id a moved entry is linked as (none: skipped); *pbDone when a deep
// copy already linked it.
U16 u16MoveCandidate(U16 id, U16 target, BOOLEAN bSide, bool bRoot, bool* pbCollect, bool* pbDone) {
  *pbDone = false;
  const NG_KIND k = NG_eKind(id);
  if (NG_bIsRoute(target) && k != NG_KIND_WAYPOINT) return NG_NONE;
  if (bRoot) return id;
  switch (k) {
    case NG_KIND_WAYPOINT: {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
      if (w == nullptr || w->bWpNotShared() == bSide) return id;
      bool bAdded = false;
      const U16 r = u16WaypointOnSide(id, bSide, &bAdded);
      if (bAdded) *pbCollect = true;
      return r;
    }
    case NG_KIND_ROUTE: {
      const ROUTE* src = NG_pRoute(id);
      if (src == nullptr || src->bRtNotShared() == bSide) return id;
      ROUTE r = *src;
      r.vSetRtNotShared(bSide);
      T_NAV_vActivateUpdateHideStatus();
      // The points are converted before the route is stored: a shared route
      // added over locked points would share those very waypoints in place,
      // taking them from the locked groups and routes that still link them
      // and keeping the moved route's own points after the move.
      const U32 n = r.nCount() < NAV_ROUTE_POINTS ? r.nCount() : NAV_ROUTE_POINTS;
      for (U32 i = 0; i < n; ++i) {
        const U16 p = r.anWaypoint[i];
        const WAYPOINT* w = NG_bIsWaypoint(p) ? T_NAV_TWR_pGetWaypoint(p) : nullptr;
        if (w == nullptr || w->bWpNotShared() == bSide) continue;
        bool bAdded = false;
        r.anWaypoint[i] = u16WaypointOnSide(p, bSide, &bAdded);
        if (bAdded) *pbCollect = true;
        // No room for the copy: the route stays where it is.
        if (r.anWaypoint[i] == NG_NONE) return NG_NONE;
      }
      const U16 same = T_NAV_u16FindRoute(&r);
      if (same < NAV_ROUTES) return (U16)(same | 0x8800);
      const U16 index = T_NAV_nAddRoute(&r);
      if (index >= NAV_ROUTES) return NG_NONE;
      *pbCollect = true;
      return (U16)(index | 0x8800);
    }
    case NG_KIND_GROUP: {
      const GROUP_HEADER* h = NG_pHeader(id);
      if (h == nullptr || h->bWpNotShared() == bSide) return id;
      *pbDone = true;
      return T_NAV_GROUP_u16CopySelectedGroupContent(id, target, bSide);
    }
    default: return id;
  }
}

}  // namespace

void T_NAV_GROUP_vCutSelectedItems(BOOLEAN) { vFill(TRUE); }
void T_NAV_GROUP_vCopySelectedItems(BOOLEAN) { vFill(FALSE); }

void T_NAV_GROUP_vPasteSelectedItems(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 target = s.s_u16CurrentGroupID;
  const bool bGroup = NG_bIsGroup(target);
  if (!bGroup && !NG_bIsRoute(target)) return;
  const BOOLEAN bSide = bSideOf(target);
  const bool bRoot = target == T_NAV_GROUP_DATA_nGetRootGroup();
  NG_vBusyStart();
  const U16 n = s.s_u16SelectedCount;
  U32 count = 0;
  if (!s.s_bCutSelectedItems) {
    bool bGroupsNote = false;
    for (U16 i = 0; i < n && i < NG_LIST_MAX; ++i) {
      const U16 id = s.s_u16SelectedIDs[i];
      if (id == NG_NONE || s.s_u16SelectedIDParents[i] == NG_NONE) continue;
      if (NG_bIsGroup(id)) {
        if (!bGroupsNote) vNote(tGroupsNotCopied);
        bGroupsNote = true;
        continue;
      }
      if (!bGroup && !NG_bIsWaypoint(id)) continue;
      if (T_NAV_GROUP_DATA_bAddLink(target, id)) ++count;
    }
    if (!bGroupsNote) vCountNote(tTotalCopied, count);
    log_me("NAV_GROUP: %u of %u copied", (unsigned)count, (unsigned)n);
  } else if (bTargetInsideClipboard(target)) {
    vNote(tCannotMoveThere);
    log_me("NAV_GROUP: move into a moved directory refused");
  } else {
    bool bCollect = false;
    for (U16 i = 0; i < n && i < NG_LIST_MAX; ++i) {
      const U16 id = s.s_u16SelectedIDs[i], from = s.s_u16SelectedIDParents[i];
      if (id == NG_NONE || from == NG_NONE) continue;
      bool bDone = false;
      const U16 linked = u16MoveCandidate(id, target, bSide, bRoot, &bCollect, &bDone);
      if (linked == NG_NONE) continue;
      if (!bDone && !T_NAV_GROUP_DATA_bAddLink(target, linked)) continue;
      if (bGroup) vPauseUnlocked();
      (void)T_NAV_GROUP_DATA_bRemoveLink(from, id);
      ++count;
    }
    vCountNote(tTotalMoved, count);
    if (bCollect) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    log_me("NAV_GROUP: %u of %u moved", (unsigned)count, (unsigned)n);
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_u16SelectedCount = 0;
  s.s_u16HighlightIndex = 0;
  s.s_InputState = STATE_ITEM_LIST;
  (void)T_NAV_GROUP_bEnterDirectory(target, NG_NONE);
  T_NAV_vStopBusy();
}

U16 NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bDestinationLocked, U16 u16GroupId, U16 u16ItemId) {
  GROUP_MGR_MODE eMode;
  {
    NG_LOCK lock;
    eMode = g_NG.s_GroupMgrMode;
  }
  if (eMode != MODE_PASTE && eMode != MODE_EDIT_GROUP && eMode != MODE_EDIT_ROUTE && eMode != MODE_BROWSE) {
    return u16ItemId;
  }
  NG_LOCK lock;
  switch (NG_eKind(u16ItemId)) {
    case NG_KIND_WAYPOINT: {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16ItemId);
      if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->u8Status() >= WP_STATUS_GROUP_HEADER) return NG_NONE;
      if (w->bWpNotShared() == bDestinationLocked) return u16ItemId;
      // A stored copy: a temporary waypoint's copy would never reach flash.
      WAYPOINT copy = *w;
      copy.vSetStatus(w->u8Status() == WP_STATUS_MOB ? WP_STATUS_MOB : WP_STATUS_PERMANENT);
      copy.vSetWpNotShared(bDestinationLocked);
      return T_NAV_TWR_nAddWaypoint(&copy, FALSE);
    }
    case NG_KIND_ROUTE: {
      const ROUTE* r = NG_pRoute(u16ItemId);
      if (r == nullptr) return NG_NONE;
      if (r->bRtNotShared() == bDestinationLocked) return u16ItemId;
      ROUTE copy = *r;
      copy.vSetRtNotShared(bDestinationLocked);
      return T_NAV_GROUP_u16CopyRouteContent(&copy);
    }
    case NG_KIND_GROUP: {
      const GROUP_HEADER* h = NG_pHeader(u16ItemId);
      if (h == nullptr || h->bWpNotShared() == bDestinationLocked) return u16ItemId;
      return T_NAV_GROUP_u16CopySelectedGroupContent(u16ItemId, u16GroupId, bDestinationLocked);
    }
    default: return u16ItemId;
  }
}
