// The manager's key handler: moves the highlight, the page and the focus,
// opens the item and options menus, and toggles selection entries. Every
// key it consumes ends with a good or a bad click and a redraw; keys that
// make no sense in the state are refused with the bad click and consumed.
#include <stdio.h>
#include <string.h>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_edit.h"
#include "source/wpmanager/t_wpm_edit_waypoint.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/t_wpm_search.h"
#include "source/wpmanager/t_wpm_sort.h"
#include "source/wpmanager/wpmanager_upcalls.h"

namespace {

// Per-language text tables; callers index them with nCurrentLanguage().
NAV_LOCAL_TEXT(In_Use, "The selected data is in use and cannot be edited");
NAV_LOCAL_TEXT(Exit_and_Discard, "Exit and Discard?");

// Click feedback: TRUE for an accepted key, FALSE for a refused one.
void vGood(void) { NG_vClick(TRUE); }
void vBad(void) { NG_vClick(FALSE); }

// West is allowed when the parent is a group, or when the current list is a route, which is left
// back to the group holding it.
bool bHasParentToGoTo(void) {
  const NG_STATE& s = g_NG;
  return NG_bIsGroup(s.s_u16ParentGroupID) || NG_bIsRoute(s.s_u16CurrentGroupID);
}

// Zoom keys: INCN within 8 to 25.
void vZoom(bool bIn) {
  // Zoom in lowers the value by one and is refused below 9; zoom out raises it and is refused
  // above 24. A value of 9 becomes 8, and a further zoom in gets the bad click. A failed fetch
  // also gets the bad click, and the update's result is ignored.
  S32 v = 0;
  if (!H_DATABASE_bFetchS32(FCID("INCN"), &v) || (bIn ? v < 9 : v > 24)) return vBad();
  (void)H_DATABASE_bUpdateEverythingS32(FCID("INCN"), bIn ? v - 1 : v + 1, P_NORMAL, D_UNKNOWN, nullptr,
                                         DB_NO_TIMEOUT);
  vGood();
}

// Reverses the shown order of the current route's points and writes that order back as the route.
void vReverseRoute(void) {
  NG_STATE& s = g_NG;
  const U16 id = s.s_u16CurrentGroupID;
  const ROUTE* pRoute = NG_pRoute(id);
  if (pRoute == nullptr) return vBad();
  // Swaps from both ends towards the middle: with 5 rows, pairs (0,4) and (1,3) swap, and i = j =
  // 2 ends the loop. The count check stops the loop on an empty list, where count - 1 would wrap
  // to 65535.
  for (U16 i = 0, j = (U16)(s.s_u16ListCount - 1); s.s_u16ListCount > 0 && i < j; ++i, --j) {
    const U16 t = s.s_u16ListIDs[i];
    s.s_u16ListIDs[i] = s.s_u16ListIDs[j];
    s.s_u16ListIDs[j] = t;
  }
  NG_vFillPage();
  const U16 index = NG_u16RouteIndex(id);
  (void)T_NAV_bStoreOldRoute(index);
  // Copied so the route's other fields are kept and only its points are replaced; at most
  // NAV_ROUTE_POINTS ids are written.
  ROUTE copy = *pRoute;
  const U16 n = s.s_u16ListCount < NAV_ROUTE_POINTS ? s.s_u16ListCount : (U16)NAV_ROUTE_POINTS;
  for (U16 i = 0; i < n; ++i) copy.anWaypoint[i] = s.s_u16ListIDs[i];
  (void)T_NAV_bSaveRoute(index, &copy, FALSE);
  vGood();
}

// Where the list's cursor stands after a key, for whoever follows the keys:
// a row of the list or the options bar above it.
void vTracePlace(void) {
  // The position is 1-based within the whole list: first shown 10 and highlight 2 print "13 of N".
  // A name that cannot be fetched prints as empty.
  const NG_STATE& s = g_NG;
  if (s.s_InputState == STATE_ITEM_LIST && s.s_u16HighlightIndex != NG_NONE) {
    const U16 id = NG_u16HighlightedId();
    char acName[24] = "";
    (void)NG_bItemName(id, acName, sizeof acName);
    log_me("NAV_GROUP: row \"%s\" (%04X), %u of %u", acName, (unsigned)id,
           (unsigned)(s.s_u16FirstShowItemIndexInList + s.s_u16HighlightIndex + 1), (unsigned)s.s_u16ListCount);
  } else if (s.s_InputState == STATE_OPTIONS_MENU) {
    log_me("NAV_GROUP: options bar");
  }
}

void vListNorth(void) {
  NG_STATE& s = g_NG;
  bool bMoved = false;
  // In reorder mode the highlighted waypoint is moved in the route before the cursor follows it.
  if (s.s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
    T_NAV_GROUP_vRouteEditChangeWaypointOrder(s.s_u16FirstShowItemIndexInList + s.s_u16HighlightIndex, TRUE);
  }
  // Moves within the page first, then scrolls the page by one row and refills it. At the very top
  // the focus goes to the options bar, except in reorder mode, where nothing moves but the key
  // still gets the good click.
  if (s.s_u16HighlightIndex != NG_NONE && s.s_u16HighlightIndex > 0) {
    --s.s_u16HighlightIndex;
    bMoved = true;
  } else if (s.s_u16FirstShowItemIndexInList > 0) {
    --s.s_u16FirstShowItemIndexInList;
    NG_vFillPage();
    bMoved = true;
  } else if (s.s_GroupMgrMode != MODE_REORDER_WAYPOINT_IN_ROUTE) {
    s.s_InputState = STATE_OPTIONS_MENU;
    s.s_u16HighlightIndex = NG_NONE;
  }
  // The chart scale follows the highlighted row, so it is recomputed only when the row changed.
  if (bMoved) T_NAV_GROUP_vComputeChartScale();
  // Search results keep their own index in step with the list, clamped at 0, and the path shown
  // for the result is refreshed.
  if (s.s_GroupMgrMode == MODE_SEARCH && s.s_InputState == STATE_ITEM_LIST) {
    if (s.s_u16HighLightSearchResultListIndex > 0) --s.s_u16HighLightSearchResultListIndex;
    T_NAV_GROUP_vGetRootPath();
  }
  vGood();
}

void vListSouth(void) {
  NG_STATE& s = g_NG;
  if (s.s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
    T_NAV_GROUP_vRouteEditChangeWaypointOrder(s.s_u16FirstShowItemIndexInList + s.s_u16HighlightIndex, FALSE);
  }
  // last is 0 for an empty page so the subtraction cannot wrap.
  const U16 last = s.s_u16ShowItemsCount > 0 ? (U16)(s.s_u16ShowItemsCount - 1) : 0;
  if (s.s_u16HighlightIndex != NG_NONE && s.s_u16HighlightIndex < last) {
    ++s.s_u16HighlightIndex;
  } else if (s.s_u16FirstShowItemIndexInList + s.s_u16ShowItemsCount < s.s_u16ListCount) {
    ++s.s_u16FirstShowItemIndexInList;
    NG_vFillPage();
  } else {
    return vBad();
  }
  T_NAV_GROUP_vComputeChartScale();
  if (s.s_GroupMgrMode == MODE_SEARCH && s.s_InputState == STATE_ITEM_LIST) {
    // Kept in step with the list, never past the last search result.
    if (s.s_u16HighLightSearchResultListIndex + 1 < s.s_u16SearchResultListCount) ++s.s_u16HighLightSearchResultListIndex;
    T_NAV_GROUP_vGetRootPath();
  }
  vGood();
}

void vListEastBrowse(U16 row) {
  const NG_STATE& s = g_NG;
  // Opens the menu for the highlighted row's kind. A waypoint listed in a route gets the route
  // variant; other waypoints get the edit or the remote menu, as T_NAV_TWR_bIsLocalWaypoint
  // decides.
  switch (NG_eKind(row)) {
    case NG_KIND_GROUP: return NG_vOpenItemMenu(NG_MENU_GROUP);
    case NG_KIND_WAYPOINT:
      if (NG_bIsRoute(s.s_u16CurrentGroupID)) return NG_vOpenItemMenu(NG_MENU_WAYPOINT_IN_ROUTE);
      return NG_vOpenItemMenu(T_NAV_TWR_bIsLocalWaypoint(row) ? NG_MENU_WAYPOINT_EDIT : NG_MENU_WAYPOINT_REMOTE);
    case NG_KIND_ROUTE: return NG_vOpenItemMenu(NG_MENU_ROUTE);
    case NG_KIND_TRACK: return NG_vOpenItemMenu(NG_MENU_TRACK);
    case NG_KIND_STERNIX: return NG_vOpenItemMenu(NG_MENU_STERNIX);
    default: return vBad();
  }
}

// Moves the focus between the sort-by bar, the options bar below it and the item list below that.
// Directions other than the four return without a click.
void vCursor(CURSOR_POSITION dir) {
  NG_STATE& s = g_NG;
  const U16 row = NG_u16HighlightedId();
  switch (s.s_InputState) {
    case STATE_OPTIONS_MENU:
      switch (dir) {
        case CURSOR_NORTH:
          s.s_InputState = STATE_SORTBY_MENU;
          return vGood();
        case CURSOR_EAST:
          if (s.s_GroupMgrMode == MODE_BROWSE) return NG_vOpenOptionsMenu();
          if (s.s_GroupMgrMode == MODE_SEARCH) {
            NAV_GROUP_vReturnToBrowseState();
            return vGood();
          }
          if (s.s_GroupMgrMode == MODE_EDIT_GROUP || s.s_GroupMgrMode == MODE_EDIT_ROUTE ||
              s.s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
            return NG_vEditModeBarEast();
          }
          if (s.s_GroupMgrMode == MODE_MULTI_SELECT) return NG_vMultiSelectConfirm();
          if (s.s_GroupMgrMode == MODE_PASTE) {
            T_NAV_GROUP_vPasteSelectedItems();
            return vGood();
          }
          return vBad();
        case CURSOR_SOUTH:
          // Entering the list needs at least one shown row; the highlight starts at the top of the
          // page.
          if (s.s_u16ShowItemsCount == 0) return vBad();
          if (s.s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) NG_vReorderListEntered();
          s.s_InputState = STATE_ITEM_LIST;
          s.s_u16HighlightIndex = 0;
          T_NAV_GROUP_vComputeChartScale();
          return vGood();
        case CURSOR_WEST:
          // Reorder mode keeps the user inside the route.
          if (s.s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE || !bHasParentToGoTo()) return vBad();
          NG_vGoUpOneLevel();
          s.s_InputState = STATE_ITEM_LIST;
          return vGood();
        default:
          return;
      }
    case STATE_SORTBY_MENU:
      switch (dir) {
        case CURSOR_NORTH:
          return vBad();
        case CURSOR_SOUTH:
          s.s_InputState = STATE_OPTIONS_MENU;
          return vGood();
        case CURSOR_EAST:
          // On a route, east on the sort bar reverses the route instead of changing the sort. An
          // active route is refused with the in-use note.
          if (NG_bIsRoute(s.s_u16CurrentGroupID)) {
            if (s.s_GroupMgrMode == MODE_SEARCH) return vBad();
            if (T_NAV_bIsRouteActive(NG_u16RouteIndex(s.s_u16CurrentGroupID))) {
              T_NAV_vSetNavUINote(In_Use, nullptr, FALSE);
              vBad();
              return vGood();
            }
            return vReverseRoute();
          }
          // The sort selection stays within 0 to 5, and SortByOrder moves with it one step at a
          // time. Search results are never re-sorted, and at 5 east is refused.
          if (s.s_s16SortByMenuSelection < 5 && s.s_GroupMgrMode != MODE_SEARCH) {
            ++s.s_s16SortByMenuSelection;
            ++s.s_SortByOrder;
            T_NAV_GROUP_vShowItemListSortByOrder();
            return vGood();
          }
          return vBad();
        case CURSOR_WEST:
          if (!NG_bIsRoute(s.s_u16CurrentGroupID) && s.s_s16SortByMenuSelection >= 1 &&
              s.s_s16SortByMenuSelection <= 5 && s.s_GroupMgrMode != MODE_SEARCH) {
            --s.s_s16SortByMenuSelection;
            --s.s_SortByOrder;
            T_NAV_GROUP_vShowItemListSortByOrder();
            return vGood();
          }
          return vBad();
        default:
          return;
      }
    case STATE_ITEM_LIST:
      switch (dir) {
        case CURSOR_NORTH: return vListNorth();
        case CURSOR_SOUTH: return vListSouth();
        case CURSOR_WEST:
          if (s.s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE || s.s_GroupMgrMode == MODE_SEARCH ||
              !bHasParentToGoTo()) {
            return vBad();
          }
          NG_vGoUpOneLevel();
          T_NAV_GROUP_vComputeChartScale();
          return vGood();
        case CURSOR_EAST:
          switch (s.s_GroupMgrMode) {
            case MODE_BROWSE: return vListEastBrowse(row);
            case MODE_SEARCH:
              if (NG_eKind(row) == NG_KIND_NONE || NG_eKind(row) == NG_KIND_OTHER) return vBad();
              return NG_vOpenItemMenu(NG_MENU_SEARCH_RESULT);
            case MODE_PASTE:
              // Pastes into a route, or into a group other than the first selected item, so a
              // group is not pasted into itself.
              if (NG_bIsRoute(row) || (NG_bIsGroup(row) && (s.s_u16SelectedCount == 0 || row != s.s_u16SelectedIDs[0]))) {
                T_NAV_GROUP_vOpenDirectory();
                return vGood();
              }
              return vBad();
            case MODE_EDIT_ROUTE:
            case MODE_EDIT_GROUP:
            case MODE_REORDER_WAYPOINT_IN_ROUTE:
              return NG_vEditModeListEast(row);
            case MODE_MULTI_SELECT: return NG_vMultiSelectMark(row);
            default:
              return vBad();
          }
        default:
          return;
      }
    default:
      return;
  }
}

}  // namespace

// Returns FALSE when the key is not consumed: a null message, the sleep state, a popup that
// declines the key, or GOTO outside the three focus states. Every other path redraws and returns
// TRUE.
BOOLEAN NAV_GROUP_bHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  POPUP_ALARMWINDOW* pNote = s.s_pPopupAlarmWindow;
  // Any key first runs the active alarm note's exit handler and then goes on to be handled as
  // usual.
  if (pNote != nullptr && pNote->parent.bActive && pNote->pExitHandleFunc != nullptr) (void)pNote->pExitHandleFunc();
  if (s.s_InputState == STATE_SLEEP) return FALSE;
  POPUP_WINDOW* pPopup = s.s_pPopupWindow;
  // An active popup gets the key first. A result of 0 means not consumed; any other result is
  // followed by a redraw here.
  if (pPopup != nullptr && pPopup->bActive && pPopup->pKeyHandleFunc != nullptr) {
    const S32 r = pPopup->pKeyHandleFunc(pPopup, pMsg);
    if (r == 0) return FALSE;
    NG_vRedraw();
    return TRUE;
  }
  // Read before any handling, so GOTO checks the focus the key arrived in.
  const GROUP_MGR_INPUT_STATE state = s.s_InputState;
  switch (pMsg->key) {
    case KEY_MASK_EXIT:
      // EXIT steps out of the list to the options bar first. From the bars it leaves the mode, and
      // in edit modes it asks for confirmation first.
      if (state == STATE_ITEM_LIST) {
        s.s_InputState = STATE_OPTIONS_MENU;
        s.s_u16HighlightIndex = NG_NONE;
        if (s.s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) NG_vReorderPlaced();
        vGood();
      } else if (s.s_GroupMgrMode == MODE_BROWSE) {
        T_NAV_GROUP_vExitMainWindow();
        vGood();
      } else if (s.s_GroupMgrMode == MODE_SEARCH) {
        T_NAV_GROUP_vExitSearch();
        vGood();
      } else if (s.s_GroupMgrMode == MODE_EDIT_GROUP || s.s_GroupMgrMode == MODE_EDIT_ROUTE ||
                 s.s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
        // The action for "yes" is parked in state and run by T_NAV_GROUP_vNavConfYes, which the
        // confirmation calls.
        s.s_FuncPtr_NavConf_Yes = &T_NAV_GROUP_vDiscardChangesConfirm;
        T_NAV_CONF_vSetup(Exit_and_Discard[nCurrentLanguage()], &T_NAV_GROUP_vNavConfYes, nullptr);
        vGood();
      } else {
        NAV_GROUP_vReturnToBrowseState();
        vGood();
      }
      break;
    case KEY_MASK_ZOOM_IN:
      vZoom(true);
      break;
    case KEY_MASK_ZOOM_OUT:
      vZoom(false);
      break;
    case KEY_MASK_MARK: {
      if (s.s_GroupMgrMode == MODE_SEARCH) T_NAV_GROUP_vExitSearch();
      // ICAC is cleared only when it was set. The mark is then made, and the current group is
      // re-entered with the new mark's id and the focus on the list.
      BOOLEAN icac = FALSE;
      if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &icac) && icac) {
        (void)H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
      }
      T_NAV_vHandleMark();
      s.s_InputState = STATE_ITEM_LIST;
      (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, s.s_u16NewMarkedWpUid);
      break;
    }
    case KEY_MASK_GOTO: {
      if (state != STATE_ITEM_LIST && state != STATE_OPTIONS_MENU && state != STATE_SORTBY_MENU) return FALSE;
      const U16 row = NG_u16HighlightedId();
      // GOTO works only on a waypoint row in browse or search mode, and it closes the manager
      // window after starting the go-to.
      if ((s.s_GroupMgrMode == MODE_BROWSE || s.s_GroupMgrMode == MODE_SEARCH) && NG_bIsWaypoint(row)) {
        T_NAV_vGoToWaypoint(row);
        T_NAV_GROUP_vExitMainWindow();
        vGood();
      } else {
        vBad();
      }
      break;
    }
    case KEY_MASK_CURSOR:
      if (pMsg->cursor == CURSOR_NORTH || pMsg->cursor == CURSOR_EAST || pMsg->cursor == CURSOR_SOUTH ||
          pMsg->cursor == CURSOR_WEST) {
        vCursor(pMsg->cursor);
      }
      break;
    default:
      vBad();
      break;
  }
  // Only cursor and EXIT keys move the focus, so only they trace the place.
  if (pMsg->key == KEY_MASK_CURSOR || pMsg->key == KEY_MASK_EXIT) vTracePlace();
  NG_vRedraw();
  return TRUE;
}

// ------------------------------------------------------------ selection toggle
namespace {

// Frees one slot in the three parallel arrays (item, parent, grandparent); vCompact closes the
// gap.
void vRemoveEntry(U16 i) {
  NG_STATE& s = g_NG;
  s.s_u16SelectedIDs[i] = s.s_u16SelectedIDParents[i] = s.s_u16SelectedIDGrandparents[i] = NG_NONE;
}

// Moves live entries down in order and resets the slots left behind: [A, free, B] becomes [A, B]
// with count 2, and slot 2 is reset.
void vCompact(void) {
  NG_STATE& s = g_NG;
  U16 n = 0;
  for (U16 i = 0; i < s.s_u16SelectedCount && i < NG_LIST_MAX; ++i) {
    if (s.s_u16SelectedIDs[i] == NG_NONE) continue;
    s.s_u16SelectedIDs[n] = s.s_u16SelectedIDs[i];
    s.s_u16SelectedIDParents[n] = s.s_u16SelectedIDParents[i];
    s.s_u16SelectedIDGrandparents[n] = s.s_u16SelectedIDGrandparents[i];
    ++n;
  }
  for (U16 i = n; i < s.s_u16SelectedCount && i < NG_LIST_MAX; ++i) vRemoveEntry(i);
  s.s_u16SelectedCount = n;
}

void vAppendEntry(U16 item, U16 parent, U16 grand) {
  NG_STATE& s = g_NG;
  // A full selection drops the new entry without notice.
  if (s.s_u16SelectedCount >= NG_LIST_MAX) return;
  s.s_u16SelectedIDs[s.s_u16SelectedCount] = item;
  s.s_u16SelectedIDParents[s.s_u16SelectedCount] = parent;
  s.s_u16SelectedIDGrandparents[s.s_u16SelectedCount] = grand;
  ++s.s_u16SelectedCount;
}

// TRUE when g is the group a or lies below it (following parents, bounded).
bool bAtOrBelow(U16 g, U16 a) {
  // The walk is bounded by NG_UPWARD_WALK_LIMIT, so a loop in the parent links cannot hang it. A
  // group without a header ends the walk with false.
  for (U32 steps = 0; steps < NG_UPWARD_WALK_LIMIT && g != NG_NONE; ++steps) {
    if (g == a) return true;
    const GROUP_HEADER* h = NG_pHeader(g);
    if (h == nullptr) return false;
    g = h->u16ParentIndex;
  }
  return false;
}

// Replaces the selection of S by explicit selections of everything under S
// except the way down to the row X.
void vExpandSelection(U16 S, U16 X, U16 C, U16 P) {
  // S is the selected ancestor, X the row, C the current group or route, and P its parent.
  U16 row = X, group = C;
  // Inside a route, the route's other points become entries under C and P. The climb then starts
  // with the route as the row in P.
  if (NG_bIsRoute(C)) {
    if (const ROUTE* r = NG_pRoute(C)) {
      const U32 n = r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS;
      for (U32 i = 0; i < n; ++i) {
        const U16 pt = r->anWaypoint[i];
        if (pt != X && pt != NG_NONE) vAppendEntry(pt, C, P);
      }
    }
    row = C;
    group = P;
  }
  // When the route itself was selected, its other points are all that replace it.
  if (S == row) return;
  // Each step adds the other items of one group and climbs. With S = A holding group B, and X in
  // B, B's items other than X are added with (B, A), then A's items other than B with A's parent,
  // and the walk ends at A.
  for (U32 steps = 0; steps < NG_UPWARD_WALK_LIMIT && group != NG_NONE; ++steps) {
    const GROUP_HEADER* h = NG_pHeader(group);
    if (h == nullptr) return;
    const U16 parent = h->u16ParentIndex;
    // Body chains are walked with a visited bitmap. Each body index is mapped to a slot (0xCFFF to
    // the last one, others by their low 12 bits), and a repeated or out-of-range slot ends the
    // chain.
    U8 seen[NAV_WAYPOINTS / 8 + 1] = {};
    for (U16 body = h->u16FirstBodyIndex;;) {
      const GROUP_BODY* b = NG_pBody(body);
      if (b == nullptr) break;
      const U16 bs = (U16)(body == 0xCFFF ? NAV_WAYPOINTS - 1 : (body & 0x0FFF));
      if (bs >= NAV_WAYPOINTS || (seen[bs / 8] & (1u << (bs % 8)))) break;
      seen[bs / 8] |= (U8)(1u << (bs % 8));
      // Each body holds 12 item slots; empty ones are skipped.
      for (int k = 0; k < 12; ++k) {
        if (b->u16Item[k] != NG_NONE && b->u16Item[k] != row) vAppendEntry(b->u16Item[k], group, parent);
      }
      body = b->u16NextIndex;
    }
    if (group == S) return;
    row = group;
    group = parent;
  }
}

}  // namespace

// Toggles the highlighted row in the selection so that an entry and one of its ancestors are not
// both selected. The argument is ignored.
void T_NAV_GROUP_vSelectItem(BOOLEAN bUnused) {
  (void)bUnused;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 X = NG_u16HighlightedId(), C = s.s_u16CurrentGroupID, P = s.s_u16ParentGroupID;
  if (X == NG_NONE) return;
  // G is the group that holds X: the route's parent inside a route, otherwise the current group.
  const U16 G = NG_bIsRoute(C) ? P : C;
  bool bRemoved = false;
  const U16 nUsed = s.s_u16SelectedCount;
  for (U16 i = 0; i < nUsed && i < NG_LIST_MAX; ++i) {
    const U16 S = s.s_u16SelectedIDs[i], SP = s.s_u16SelectedIDParents[i], SG = s.s_u16SelectedIDGrandparents[i];
    if (S == NG_NONE) continue;
    // The same item under the same parent is deselected. The same waypoint under another group is
    // a separate entry.
    if (S == X && SP == C) {
      vRemoveEntry(i);
      vCompact();
      return;
    }
    // X lies under a selected group or route S. S is replaced by everything under it except the
    // path to X, which leaves X unselected.
    if ((NG_bIsGroup(S) || NG_bIsRoute(S)) && ((NG_bIsRoute(C) && C == S) || bAtOrBelow(G, S))) {
      vExpandSelection(S, X, C, P);
      vRemoveEntry(i);
      vCompact();
      return;
    }
    // When X is a group, entries at or below it are dropped, since selecting X covers them. The
    // entry's parent is checked when it is a group, else its grandparent, as for points in a
    // route.
    const U16 where = NG_bIsGroup(SP) ? SP : SG;
    if (NG_bIsGroup(X) && bAtOrBelow(where, X)) {
      vRemoveEntry(i);
      bRemoved = true;
      continue;
    }
    // Selecting a route drops its points that were selected one by one.
    if (NG_bIsRoute(X) && SP == X) {
      vRemoveEntry(i);
      bRemoved = true;
    }
  }
  // Compaction runs after the append, so the new entry lands after the freed slots and is moved
  // down with the rest.
  vAppendEntry(X, C, P);
  if (bRemoved) vCompact();
}

// ------------------------------------------------------------ dialogs without the browsing screen
BOOLEAN NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16 u16WaypointId) {
  return NG_bOpenEditWaypointFor(u16WaypointId);
}

// ------------------------------------------------------------ confirmation relays
void T_NAV_GROUP_vNavConfYes(void) {
  NG_LOCK lock;
  // The pointer is cleared before the call so the action runs once and can park a new one for a
  // further confirmation.
  void (*f)(void) = g_NG.s_FuncPtr_NavConf_Yes;
  g_NG.s_FuncPtr_NavConf_Yes = nullptr;
  if (f != nullptr) f();
}

void T_NAV_GROUP_vNavConfNo(void) {
  NG_LOCK lock;
  void (*f)(void) = g_NG.s_FuncPtr_NavConf_No;
  g_NG.s_FuncPtr_NavConf_No = nullptr;
  if (f != nullptr) f();
}
