// Group-tree browsing: the list of one directory (a group or a route), the
// path of names, refreshing after the data changed, the change notices, and
// the flags that say whether a waypoint lies in a visible group.
//
// Trees come from other units and cards too: a body chain that loops through
// several slots ends at the first slot met again, an upward walk through the
// parents gives up after NG_UPWARD_WALK_LIMIT steps, and the visibility walk
// never enters a group slot twice.
#include <stdio.h>
#include <string.h>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_sort.h"
#include "source/wpmanager/wpmanager_upcalls.h"

namespace {

// One message per language, indexed the same way as Default_Group_Text.
// T_NAV_GROUP_vUpdateDefaultGroup shows it as a timed note when the default group no longer climbs
// to the root.
const char* const Default_Group_Reset[NUMBER_OF_LANGUAGES] = {
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home.",
    "The default group will be deleted and reset to Home.", "The default group will be deleted and reset to Home."};
// T_NAV_GROUP_vRefreshData indexes this by nCurrentLanguage() to build the instruction bar text as
// "label: group name".
const char* const Default_Group_Text[NUMBER_OF_LANGUAGES] = {
    "Default Group", "Default Group", "Default Group", "Default Group", "Default Group", "Default Group",
    "Default Group", "Default Group", "Default Group", "Default Group", "Default Group", "Default Group",
    "Default Group", "Default Group", "Default Group", "Default Group", "Default Group", "Default Group",
    "Default Group", "Default Group", "Default Group", "Default Group"};
// These words go into the upper selection bar on entering a group or a route. The frame drawing
// compares the bar text with the same literal words to choose its arrows and the sort-name box, so
// both spellings must stay identical.
const char* const Sort_By_Text = "Sort By";
const char* const Reverse_Text = "Reverse";

// Body slots met in the walk of one listing (one flag per slot of table 0).
U8 s_au8BodySeen[NAV_WAYPOINTS];

// Linear scan of the listing built so far. Entering a group calls it for every candidate, so an id
// linked twice is reported once and listed once. The cost grows with the square of the listing
// size.
bool bInList(U16 id) {
  const NG_STATE& s = g_NG;
  for (U16 i = 0; i < s.s_u16ListCount; ++i) {
    if (s.s_u16ListIDs[i] == id) return true;
  }
  return false;
}

// Highlight and first row for the item H (step 8 of entering).
void vPlaceHighlight(U16 h) {
  // The highlight is an index within the page, not within the listing. With a page of 8 rows and
  // the item at listing position 19, the highlight is 19 % 8 = 3 and the first shown item is 16. A
  // page size of 0 is treated as 1, so the modulo never divides by zero. If the item is NG_NONE,
  // absent or the listing is empty, both indexes stay 0.
  NG_STATE& s = g_NG;
  s.s_u16HighlightIndex = 0;
  s.s_u16FirstShowItemIndexInList = 0;
  if (h == NG_NONE || s.s_u16ListCount == 0) return;
  const U16 page = s.s_u16MaxShowItems > 0 ? s.s_u16MaxShowItems : 1;
  for (U16 p = 0; p < s.s_u16ListCount; ++p) {
    if (s.s_u16ListIDs[p] == h) {
      s.s_u16HighlightIndex = (U16)(p % page);
      s.s_u16FirstShowItemIndexInList = (U16)(p - s.s_u16HighlightIndex);
      return;
    }
  }
}

void vWriteLastPathEntry(const char* pcName, size_t nMax) {
  NG_STATE& s = g_NG;
  if (s.s_u16CurrentGroupPathDepth < 1) return;
  // The entry written is the clamped depth minus one. At depth 3 entry 2 is written; a depth
  // beyond NG_PATH_DEPTH keeps overwriting the last entry.
  const U16 at = (U16)((s.s_u16CurrentGroupPathDepth > NG_PATH_DEPTH ? NG_PATH_DEPTH : s.s_u16CurrentGroupPathDepth) - 1);
  // The name is read for at most nMax characters and cut to NG_PATH_NAME - 1, so the terminator
  // always fits.
  const size_t n = strnlen(pcName, nMax) < NG_PATH_NAME - 1 ? strnlen(pcName, nMax) : NG_PATH_NAME - 1;
  memcpy(s.s_strGroupPath[at], pcName, n);
  s.s_strGroupPath[at][n] = '\0';
}

// Header names are read as at most 12 characters, which need not end in a terminator; hence
// strnlen and an explicit '\0'.
void vNamePath(U16 at, const GROUP_HEADER* h) {
  const size_t n = strnlen(h->sName, 12);
  memcpy(g_NG.s_strGroupPath[at], h->sName, n);
  g_NG.s_strGroupPath[at][n] = '\0';
}

}  // namespace

// Copies the visible window of the listing into the show arrays, together with each row's parent.
// For example, 30 items with the first shown at 24 and a page of 10 give 6 rows. A first index at
// or past the end gives 0 rows. The page size is clamped to NG_SHOW_MAX first, so the show arrays
// are never overrun.
void NG_vFillPage(void) {
  NG_STATE& s = g_NG;
  if (s.s_u16MaxShowItems > NG_SHOW_MAX) s.s_u16MaxShowItems = NG_SHOW_MAX;
  const U16 first = s.s_u16FirstShowItemIndexInList;
  const U16 left = first < s.s_u16ListCount ? (U16)(s.s_u16ListCount - first) : 0;
  s.s_u16ShowItemsCount = left < s.s_u16MaxShowItems ? left : s.s_u16MaxShowItems;
  for (U16 k = 0; k < s.s_u16ShowItemsCount; ++k) {
    s.s_u16ShowItemIDs[k] = s.s_u16ListIDs[first + k];
    s.s_u16ShowCurrentParentID[k] = s.s_u16CurrentParentID[first + k];
  }
}

BOOLEAN T_NAV_GROUP_bEnterGroup(U16 g, U16 h) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  // Sampled once per call. It decides whether NG_KIND_STERNIX entries are listed.
  const BOOLEAN bSternixs = U_NAV_KEELAR_bIsKeelarConnectedBefore();
  const GROUP_HEADER* pHead = NG_pHeader(g);
  bool bPageFilled = false;
  // For an unknown group the state is left as it was. Only whether the current page already has
  // rows is used.
  if (pHead == nullptr) {
    bPageFilled = s.s_u16ShowItemsCount > 0;
  } else {
    s.s_u16CurrentGroupID = g;
    s.s_u16ParentGroupID = pHead->u16ParentIndex;
    // The innermost path entry gets the group's name now; the full path is rebuilt from the tree
    // at the end.
    vWriteLastPathEntry(pHead->sName, 12);
    for (U16 i = 0; i < NG_LIST_MAX; ++i) s.s_u16ListIDs[i] = NG_NONE;
    s.s_u16ListCount = 0;
    // The seen flags are cleared for each listing, so the loop check only stops a chain that
    // returns to a slot within this one walk.
    memset(s_au8BodySeen, 0, sizeof s_au8BodySeen);
    const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
    U16 body = pHead->u16FirstBodyIndex;
    while (s.s_u16ListCount < NG_LIST_MAX) {
      const GROUP_BODY* b = NG_pBody(body);
      if (b == nullptr) break;
      // The id 0xCFFF is folded onto the last slot; every other body id uses its low 12 bits as
      // the slot.
      const U16 slot = (U16)(body == 0xCFFF ? NAV_WAYPOINTS - 1 : (body & 0x0FFF));
      if (slot >= NAV_WAYPOINTS || s_au8BodySeen[slot]) break;  // a chain looping back
      s_au8BodySeen[slot] = 1;
      for (int k = 0; k < 12 && s.s_u16ListCount < NG_LIST_MAX; ++k) {
        const U16 id = b->u16Item[k];
        // An empty entry is skipped, not treated as the end of the body; the rest of the 12
        // entries are still read.
        if (id == NG_NONE) continue;
        if (bInList(id)) {
          T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, __LINE__);
          continue;
        }
        if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(id)) continue;
        bool bTake = false;
        // Waypoints, groups and routes are always listed. A track is listed only if NAV_bIsTrackId
        // accepts it for this unit's id, and a NG_KIND_STERNIX entry only when the connection test
        // above held. Every other kind is dropped.
        switch (NG_eKind(id)) {
          case NG_KIND_WAYPOINT:
          case NG_KIND_GROUP:
          case NG_KIND_ROUTE:
            bTake = true;
            break;
          case NG_KIND_TRACK:
            bTake = NAV_bIsTrackId(id, unit);
            break;
          case NG_KIND_STERNIX:
            bTake = bSternixs != FALSE;
            break;
          default:
            break;
        }
        if (bTake) s.s_u16ListIDs[s.s_u16ListCount++] = id;
      }
      // A body that names itself as next ends the chain here. An unusable next index ends it at
      // the NG_pBody test on the next pass.
      if (b->u16NextIndex == body) break;
      body = b->u16NextIndex;
    }
    if (g == T_NAV_GROUP_DATA_nGetRootGroup()) {
      // Other units' waypoints are linked in no group: the root shows them.
      // Every slot of their tables is looked at (the store keeps no
      // highest-used mark for them).
      for (U16 table = 1; table < NAV_WAYPOINT_TABLES && s.s_u16ListCount < NG_LIST_MAX; ++table) {
        for (U16 slot = 0; slot < NAV_WAYPOINTS && s.s_u16ListCount < NG_LIST_MAX; ++slot) {
          const WAYPOINT* w = T_NAV_TWR_pGetNetworkWaypoint(slot, table);
          if (w == nullptr) continue;
          const U8 st = w->u8Status();
          // Free and temporary slots, and any status from WP_STATUS_GROUP_HEADER upward, are not
          // listed.
          if (st != WP_STATUS_FREE && st != WP_STATUS_TEMPORARY && st < WP_STATUS_GROUP_HEADER) {
            s.s_u16ListIDs[s.s_u16ListCount++] = NAV_u16MakeWaypointId(table, slot);
          }
        }
      }
    }
    // Sorting comes before the parent ids and the highlight are set, so the highlight is found at
    // the item's sorted position.
    T_NAV_GROUP_vSortByOrder(s.s_SortByOrder);
    // Every entry of a browsed group records that group as its parent; the row drawing and the
    // path line read these ids back.
    for (U16 i = 0; i < s.s_u16ListCount; ++i) s.s_u16CurrentParentID[i] = g;
    vPlaceHighlight(h);
    NG_vFillPage();
    bPageFilled = s.s_u16ShowItemsCount > 0;
  }
  // The chart scale is only recomputed when there is a row to preview. With an empty page, row 0
  // is set to NG_NONE, the focus moves to the options menu unless the screen sleeps, and the
  // highlight becomes NG_NONE.
  if (bPageFilled) {
    T_NAV_GROUP_vComputeChartScale();
  } else {
    s.s_u16ShowItemIDs[0] = NG_NONE;
    if (s.s_InputState != STATE_SLEEP) s.s_InputState = STATE_OPTIONS_MENU;
    s.s_u16HighlightIndex = NG_NONE;
  }
  snprintf(s.s_strHighSelectionBarText, sizeof s.s_strHighSelectionBarText, "%s", Sort_By_Text);
  // When the group was unknown and a route is still current, the path is left alone.
  if (!NG_bIsRoute(s.s_u16CurrentGroupID)) T_NAV_GROUP_vGenerateGroupPath(s.s_u16CurrentGroupID);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_bEnterRoute(U16 r, U16 h) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const ROUTE* pRoute = NG_pRoute(r);
  if (pRoute != nullptr) {
    // The parent is only taken from a group. Entering a route from a route keeps the group as the
    // parent, so going up leads back to that group.
    if (!NG_bIsRoute(s.s_u16CurrentGroupID)) s.s_u16ParentGroupID = s.s_u16CurrentGroupID;
    s.s_u16CurrentGroupID = r;
    vWriteLastPathEntry(pRoute->sName, 20);
    // The point count is capped at NAV_ROUTE_POINTS.
    const U32 n = pRoute->nCount() < NAV_ROUTE_POINTS ? pRoute->nCount() : NAV_ROUTE_POINTS;
    for (U32 i = 0; i < n; ++i) {
      s.s_u16ListIDs[i] = pRoute->anWaypoint[i];
      s.s_u16CurrentParentID[i] = r;
    }
    s.s_u16ListCount = (U16)n;
    vPlaceHighlight(h);
    NG_vFillPage();
  }
  // For a missing route nothing changes unless the page is already empty.
  if (s.s_u16ShowItemsCount == 0 || pRoute == nullptr) {
    if (s.s_u16ShowItemsCount == 0) {
      s.s_u16HighlightIndex = NG_NONE;
      if (s.s_InputState != STATE_SLEEP) s.s_InputState = STATE_OPTIONS_MENU;
    }
  }
  // Inside a route the upper bar offers "Reverse" instead of the sort choice.
  snprintf(s.s_strHighSelectionBarText, sizeof s.s_strHighSelectionBarText, "%s", Reverse_Text);
  if (!NG_bIsRoute(s.s_u16CurrentGroupID)) T_NAV_GROUP_vGenerateGroupPath(s.s_u16CurrentGroupID);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_bEnterDirectory(U16 id, U16 h) {
  if (NG_bIsGroup(id)) return T_NAV_GROUP_bEnterGroup(id, h);
  if (NG_bIsRoute(id)) return T_NAV_GROUP_bEnterRoute(id, h);
  return FALSE;
}

// The depth is raised before entering, so the name written by vWriteLastPathEntry lands in the new
// innermost entry. At NG_PATH_DEPTH the last entry is overwritten. For a group the whole path is
// rebuilt anyway.
void T_NAV_GROUP_vOpenDirectory(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 row = NG_u16HighlightedId();
  if (s.s_u16CurrentGroupPathDepth < NG_PATH_DEPTH) ++s.s_u16CurrentGroupPathDepth;
  if (NG_bIsGroup(row)) {
    (void)T_NAV_GROUP_bEnterGroup(row, NG_NONE);
  } else if (NG_bIsRoute(row)) {
    (void)T_NAV_GROUP_bEnterRoute(row, NG_NONE);
  }
  // Forces row 0, even when entering an empty directory set the highlight to NG_NONE.
  s.s_u16HighlightIndex = 0;
  char acName[24];
  (void)NG_bItemName(s.s_u16CurrentGroupID, acName, sizeof acName);
  log_me("NAV_GROUP: opened %s, %u items", acName, (unsigned)s.s_u16ListCount);
}

// Example: C under B under the root A. The names C, B and A fill entries 15, 14 and 13, then move
// to entries 0 to 2 as A, B, C, and the depth becomes 3.
void T_NAV_GROUP_vGenerateGroupPath(U16 g) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  if (NG_bIsRoute(g)) return;
  if (g == NG_NONE) {
    s.s_u16CurrentGroupPathDepth = 0;
    return;
  }
  // Names from the bottom up into entries 15, 14, ...; then to the front.
  int next = NG_PATH_DEPTH - 1;
  U16 id = g;
  for (U32 steps = 0; steps < NG_UPWARD_WALK_LIMIT && next >= 0; ++steps) {
    const GROUP_HEADER* h = NG_pHeader(id);
    if (h == nullptr) break;
    vNamePath((U16)next--, h);
    // The walk stops at a header without a parent, at an unknown header, or after
    // NG_UPWARD_WALK_LIMIT steps; the path holds whatever was collected.
    if (h->u16ParentIndex == NG_NONE) break;
    id = h->u16ParentIndex;
  }
  const int n = NG_PATH_DEPTH - 1 - next;
  // memmove is used because the source and target ranges can overlap. When all NG_PATH_DEPTH
  // entries were filled, next is -1, the names already start at entry 0 and nothing moves.
  if (n > 0 && next >= 0) memmove(s.s_strGroupPath[0], s.s_strGroupPath[next + 1], (size_t)n * NG_PATH_NAME);
  s.s_u16CurrentGroupPathDepth = (U16)n;
}

// Entry 0 keeps its text. Entries from 1 onward get the groups between the highlighted item and
// the root, with the root itself excluded, and the depth becomes their count plus one.
void T_NAV_GROUP_vGetRootPath(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 row = NG_u16HighlightedId();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  char names[NG_PATH_DEPTH][NG_PATH_NAME];
  int n = 0;  // collected from the bottom up, at most 15 below the root
  auto collectFrom = [&](U16 g) {
    // At most NG_PATH_DEPTH - 1 names are collected, which leaves entry 0 free.
    for (U32 steps = 0; steps < NG_UPWARD_WALK_LIMIT && n < NG_PATH_DEPTH - 1; ++steps) {
      if (g == root || g == NG_NONE) return;
      const GROUP_HEADER* h = NG_pHeader(g);
      if (h == nullptr) return;
      const size_t len = strnlen(h->sName, 12);
      memcpy(names[n], h->sName, len);
      names[n++][len] = '\0';
      g = h->u16ParentIndex;
    }
  };
  // The highlight can be NG_NONE, so it is clamped before indexing the show array.
  const U16 k = s.s_u16HighlightIndex < NG_SHOW_MAX ? s.s_u16HighlightIndex : 0;
  const U16 foundIn = s.s_u16ShowCurrentParentID[k];
  switch (NG_eKind(row)) {
    case NG_KIND_GROUP:
      if (const GROUP_HEADER* h = NG_pHeader(row)) collectFrom(h->u16ParentIndex);
      break;
    case NG_KIND_WAYPOINT:
      // For a waypoint found in a route, the route's name is the innermost entry. The groups above
      // come from the grandparent stored at the highlighted search-result position.
      if (NG_bIsRoute(foundIn)) {
        if (const ROUTE* r = NG_pRoute(foundIn)) {
          const size_t len = strnlen(r->sName, 20) < NG_PATH_NAME - 1 ? strnlen(r->sName, 20) : NG_PATH_NAME - 1;
          memcpy(names[n], r->sName, len);
          names[n++][len] = '\0';
        }
        const U16 at = s.s_u16HighLightSearchResultListIndex < NG_LIST_MAX ? s.s_u16HighLightSearchResultListIndex : 0;
        collectFrom(s.s_u16CurrentGrandParentID[at]);
      } else {
        collectFrom(foundIn);
      }
      break;
    case NG_KIND_ROUTE:
    case NG_KIND_TRACK:
    case NG_KIND_STERNIX:
      collectFrom(foundIn);
      break;
    // For an unknown kind, every entry after 0 is emptied and the depth is set to 0.
    default:
      for (U16 i = 1; i < NG_PATH_DEPTH; ++i) s.s_strGroupPath[i][0] = '\0';
      s.s_u16CurrentGroupPathDepth = 0;
      return;
  }
  // The names were collected innermost first, so they are reversed. Collected [C, B] gives entry 1
  // = B, entry 2 = C and a depth of 3.
  for (int i = 0; i < n; ++i) memcpy(s.s_strGroupPath[1 + i], names[n - 1 - i], NG_PATH_NAME);
  s.s_u16CurrentGroupPathDepth = (U16)(n + 1);
}

void NAV_GROUP_vRefreshDirectory(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  // Leaving search mode returns to the root listing and clears the search results and the parent
  // ids of the search rows.
  if (s.s_GroupMgrMode == MODE_SEARCH) {
    T_NAV_GROUP_vSwitchToBrowseMode();
    for (U16 i = 1; i < NG_PATH_DEPTH; ++i) s.s_strGroupPath[i][0] = '\0';
    s.s_InputState = STATE_ITEM_LIST;
    for (U16 i = 0; i < s.s_u16ListCount; ++i) s.s_u16CurrentParentID[i] = s.s_u16ShowCurrentParentID[i] = NG_NONE;
    s.s_u16SearchResultListCount = 0;
    s.s_u16HighLightSearchResultListIndex = 0;
    s.s_u16CurrentGroupPathDepth = 1;
    (void)T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NG_NONE);
    s_SearchbyFlag = 0;
  }
  if (s.s_InputState != STATE_SLEEP) s.s_InputState = STATE_ITEM_LIST;
  const U16 cur = s.s_u16CurrentGroupID;
  // The current directory has vanished when its group header or route record no longer exists. In
  // that case the default group is listed instead.
  const bool bGone = (NG_bIsGroup(cur) && NG_pHeader(cur) == nullptr) || (NG_bIsRoute(cur) && NG_pRoute(cur) == nullptr);
  if (bGone) {
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    (void)T_NAV_GROUP_bEnterDirectory(def, NG_NONE);
    T_NAV_GROUP_vGenerateGroupPath(def);
    // Entering may have moved the focus away from the list, for example to the options menu for an
    // empty directory; in that case no row is highlighted.
    if (s.s_InputState != STATE_ITEM_LIST) s.s_u16HighlightIndex = NG_NONE;
  } else {
    (void)T_NAV_GROUP_bEnterDirectory(cur, NG_u16HighlightedId());
  }
  NG_vRedraw();
}

void T_NAV_GROUP_vRefreshData(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  (void)T_NAV_GROUP_bEnterDirectory(def, NG_NONE);
  if (!NG_bIsRoute(def)) T_NAV_GROUP_vGenerateGroupPath(def);
  char acName[13] = "";
  // The header name may fill all 12 characters without a terminator; the 13-byte buffer adds one.
  // An unknown group leaves the name empty.
  if (const GROUP_HEADER* h = NG_pHeader(def)) {
    memcpy(acName, h->sName, 12);
    acName[12] = '\0';
  }
  snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s: %s", Default_Group_Text[nCurrentLanguage()],
           acName);
  s.s_u16HighlightIndex = NG_NONE;
}

void T_NAV_GROUP_vUpdateDefaultGroup(void) {
  NG_LOCK lock;
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  // The default group is kept when climbing from it reaches the root. A missing header, a
  // parentless group other than the root, or a walk still going after NG_UPWARD_WALK_LIMIT steps
  // resets the default to the root, both in the store and under database key SNDG.
  U16 g = T_NAV_GROUP_DATA_nGetDefaultGroup();
  for (U32 steps = 0; steps < NG_UPWARD_WALK_LIMIT; ++steps) {
    if (g == root) return;
    const GROUP_HEADER* h = NG_pHeader(g);
    if (h == nullptr || h->u16ParentIndex == NG_NONE) break;
    g = h->u16ParentIndex;
  }
  T_NAV_vSetNavUINoteWithTimeout(Default_Group_Reset, nullptr, 2, FALSE);
  (void)T_NAV_GROUP_DATA_bSetDefaultGroup(root);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SNDG"), (S32)root, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_NAV_GROUP_vGenerateGroupPath(root);
  T_NAV_GROUP_vRefreshData();
}

void T_NAV_GROUP_vSetDirectoryForRender(void) {
  NG_LOCK lock;
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  (void)T_NAV_GROUP_bEnterDirectory(def, NG_NONE);
  if (!NG_bIsRoute(def)) T_NAV_GROUP_vGenerateGroupPath(def);
  if (g_NG.s_InputState != STATE_ITEM_LIST) g_NG.s_u16HighlightIndex = NG_NONE;
}

void NAV_GROUP_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  if (pMsg == nullptr) return;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  BOOLEAN bClosedNote = FALSE;
  POPUP_ALARMWINDOW* pNote = s.s_pPopupAlarmWindow;
  // The exit handler of an active note runs first, even while the screen sleeps; its result only
  // decides the final redraw.
  if (pNote != nullptr && pNote->parent.bActive && pNote->pExitHandleFunc != nullptr) bClosedNote = pNote->pExitHandleFunc();
  if (s.s_InputState == STATE_SLEEP) return;
  // While a popup with its own key handler is active, data notices are ignored.
  if (s.s_pPopupWindow != nullptr && s.s_pPopupWindow->bActive && s.s_pPopupWindow->pKeyHandleFunc != nullptr) return;
  if (pMsg->FourCharId == FCID("CLWC")) {
    // The value starts at NG_NONE, so a failed fetch highlights nothing in particular and the page
    // starts at the top. The fetched value is cut to 16 bits.
    U32 wp = NG_NONE;
    (void)H_DATABASE_bFetchU32(FCID("CLWC"), &wp);
    s.s_InputState = STATE_ITEM_LIST;
    (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, (U16)wp);
    NG_vRedraw();
    return;
  }
  // A CLRT notice is only logged; the listing is not rebuilt for it.
  if (pMsg->FourCharId == FCID("CLRT")) {
    U32 rt = 0;
    (void)H_DATABASE_bFetchU32(FCID("CLRT"), &rt);
    log_me("[%d]%s: last saved route index = %d", __LINE__, "NAV_GROUP_vHandleNewData", (int)rt);
  }
  if (bClosedNote) NG_vRedraw();
}

// Climbs to the topmost reachable header. The answer is TRUE only when that header is the root. A
// missing header ends the climb at its id, and a chain still climbing after NG_UPWARD_WALK_LIMIT
// steps is judged by where it stopped.
BOOLEAN T_NAV_GROUP_bIsValidAllParentGroup(U16 g) {
  NG_LOCK lock;
  for (U32 steps = 0; steps < NG_UPWARD_WALK_LIMIT; ++steps) {
    const GROUP_HEADER* h = NG_pHeader(g);
    if (h == nullptr || h->u16ParentIndex == NG_NONE) break;
    g = h->u16ParentIndex;
  }
  return g == T_NAV_GROUP_DATA_nGetRootGroup() ? TRUE : FALSE;
}

void NAV_GROUP_vCheckWaypointInVisibleGroup(void) {
  NG_LOCK lock;
  // Both flag arrays are cleared, so every flag is recomputed from the root on each call.
  memset(g_NG.s_bWaypointInVisibleGroup, 0, sizeof g_NG.s_bWaypointInVisibleGroup);
  memset(g_NG.s_u8GroupScanFlag, 0, sizeof g_NG.s_u8GroupScanFlag);
  T_NAV_GROUP_vCheckWPVisible(T_NAV_GROUP_DATA_nGetRootGroup());
}

// Group slots and body slots share s_u8GroupScanFlag, indexed by slot number. Each slot is
// therefore visited at most once per check, even when groups link to each other.
void T_NAV_GROUP_vCheckWPVisible(U16 g) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 slot = (U16)(g & 0x0FFF);
  // The flag is set before the header test, so a missing or hidden group is not looked at again in
  // this check either.
  if (!NG_bIsGroup(g) || s.s_u8GroupScanFlag[slot]) return;
  s.s_u8GroupScanFlag[slot] = 1;
  const GROUP_HEADER* h = NG_pHeader(g);
  // Nothing inside a hidden group is marked, including its nested groups. A waypoint inside it
  // counts only if some visible group also reaches it.
  if (h == nullptr || h->bHide()) return;
  U16 body = h->u16FirstBodyIndex;
  for (;;) {
    const GROUP_BODY* b = NG_pBody(body);
    if (b == nullptr) return;
    const U16 bs = (U16)(body == 0xCFFF ? NAV_WAYPOINTS - 1 : (body & 0x0FFF));
    if (bs >= 3050 || s.s_u8GroupScanFlag[bs]) return;
    s.s_u8GroupScanFlag[bs] = 1;
    for (int k = 0; k < 12; ++k) {
      const U16 id = b->u16Item[k];
      // A waypoint is marked unless it is itself hidden.
      if (id < NAV_WAYPOINTS) {
        const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
        if (w != nullptr && !w->bHide()) s.s_bWaypointInVisibleGroup[id] = 1;
      } else if (NG_bIsGroup(id)) {
        if (!s.s_u8GroupScanFlag[id & 0x0FFF]) T_NAV_GROUP_vCheckWPVisible(id);
      } else if (NG_bIsRoute(id)) {
        const ROUTE* r = NG_pRoute(id);
        if (r == nullptr || r->bHide()) continue;
        const U32 n = r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS;
        for (U32 i = 0; i < n; ++i) {
          if (r->anWaypoint[i] < NAV_WAYPOINTS) s.s_bWaypointInVisibleGroup[r->anWaypoint[i]] = 1;
        }
      }
    }
    body = b->u16NextIndex;
  }
}

// An index outside the local table always answers FALSE.
BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 u32Index) {
  if (u32Index >= NAV_WAYPOINTS) return FALSE;
  NG_LOCK lock;
  return g_NG.s_bWaypointInVisibleGroup[u32Index] != 0 ? TRUE : FALSE;
}

// Sets one flag without a walk. The next NAV_GROUP_vCheckWaypointInVisibleGroup clears and
// recomputes all flags.
void NAV_GROUP_vSetWaypointVisible(U16 u16Index) {
  if (u16Index >= NAV_WAYPOINTS) return;
  NG_LOCK lock;
  g_NG.s_bWaypointInVisibleGroup[u16Index] = 1;
}

void NG_vGoUpOneLevel(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 left = s.s_u16CurrentGroupID;
  // The depth drops before re-entering. The group that was left is passed as the highlight, so the
  // cursor lands on it in the parent's listing.
  if (s.s_u16CurrentGroupPathDepth > 0) --s.s_u16CurrentGroupPathDepth;
  (void)T_NAV_GROUP_bEnterDirectory(s.s_u16ParentGroupID, left);
  char acName[24];
  (void)NG_bItemName(s.s_u16CurrentGroupID, acName, sizeof acName);
  log_me("NAV_GROUP: up to %s, %u items", acName, (unsigned)s.s_u16ListCount);
}
