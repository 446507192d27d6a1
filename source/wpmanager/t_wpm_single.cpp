// Moving and duplicating one item through the clipboard (the item menus'
// "Move" and "Duplicate"), and the new icon of the marked waypoints.
#include <stdio.h>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_twr.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_icons.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/t_wpm_waypoint_settings.h"

namespace {

NAV_LOCAL_TEXT(tPasteHere, "Paste here");
NAV_LOCAL_TEXT(tSelectDirectory, "Select Directory to Paste Items");


// Puts the highlighted row alone on the clipboard and turns the list into a paste target. bCut
// chooses moving over duplicating. bRecheck refreshes the hide status both on the MOB refusal and
// on success.
void vStartSingle(BOOLEAN bCut, bool bRecheck) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 row = NG_u16HighlightedId();
  if (NG_bIsWaypoint(row)) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(row);
    // A waypoint with MOB status is never put on the clipboard: the click sounds as failed and the
    // mode stays as it was.
    if (w != nullptr && w->u8Status() == WP_STATUS_MOB) {
      NG_vClick(FALSE);
      if (bRecheck) T_NAV_vActivateUpdateHideStatus();
      return;
    }
  }
  // With nothing highlighted there is nothing to take, and the click sounds as failed.
  if (row == NG_NONE) return NG_vClick(FALSE);
  // Slot 0 of the selection arrays records the item, the group it came from and that group's
  // parent. The count of 1 makes it the only clipboard entry.
  s.s_u16SelectedIDs[0] = row;
  s.s_u16SelectedIDParents[0] = s.s_u16CurrentGroupID;
  s.s_u16SelectedIDGrandparents[0] = s.s_u16ParentGroupID;
  s.s_u16SelectedCount = 1;
  const int lang = nCurrentLanguage();
  snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s", tPasteHere[lang]);
  snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s", tSelectDirectory[lang]);
  s.s_u16HighlightIndex = 0;
  s.s_bCutSelectedItems = bCut;
  // Item-list input in paste mode: the list now asks for the group the item goes to, starting at
  // its first row.
  s.s_InputState = STATE_ITEM_LIST;
  s.s_GroupMgrMode = MODE_PASTE;
  if (bRecheck) T_NAV_vActivateUpdateHideStatus();
  log_me("NAV_GROUP: %04X on the clipboard, %s", (unsigned)row, bCut ? "cut" : "copied");
  NG_vClick(TRUE);
}

}  // namespace

// Cut and move leave the item's old place, while copy and duplicate keep it. Only moving a route
// or a group rechecks the hide status.
void T_NAV_GROUP_vCutHighlightedItem(BOOLEAN) { vStartSingle(TRUE, false); }
void T_NAV_GROUP_vCopyHighlightedItem(BOOLEAN) { vStartSingle(FALSE, false); }
void T_NAV_GROUP_vDupicateTrack(BOOLEAN) { vStartSingle(FALSE, false); }
void T_NAV_GROUP_vMoveTrack(BOOLEAN) { vStartSingle(TRUE, false); }
void T_NAV_GROUP_vDupicateRoute(BOOLEAN) { vStartSingle(FALSE, false); }
void T_NAV_GROUP_vMoveRoute(BOOLEAN) { vStartSingle(TRUE, true); }
void T_NAV_GROUP_vDupicateSternix(BOOLEAN) { vStartSingle(FALSE, false); }
void T_NAV_GROUP_vMoveSternix(BOOLEAN) { vStartSingle(TRUE, false); }
void T_NAV_GROUP_vMoveGroup(BOOLEAN) { vStartSingle(TRUE, true); }

// ------------------------------------------------------------ the icon of the marked waypoints
void T_NAV_GROUP_vSetWaypointIconForSelectedItems(BOOLEAN) {
  NG_vOpenWaypointIconForMultiSelect(&T_NAV_GROUP_vSaveWaypointIconForMultiSelect);
}

// Gives every marked waypoint the icon pData points to. Groups, routes, free slots and waypoints
// showing the MOB icon are left as they are.
void T_NAV_GROUP_vSaveWaypointIconForMultiSelect(void* pData, U32) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  if (pData == nullptr) return;
  const U8 icon = *static_cast<const U8*>(pData);
  U16 changed = 0;
  for (U16 i = 0; i < s.s_u16SelectedCount && i < NG_LIST_MAX; ++i) {
    const U16 id = s.s_u16SelectedIDs[i];
    if (!NG_bIsWaypoint(id)) continue;
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
    if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->u8Icon == MOB_ICON) continue;
    // The store's record is read through a const pointer, so the new icon goes into a copy that is
    // then sent and saved.
    WAYPOINT copy = *w;
    copy.u8Icon = icon;
    // A shared waypoint's edit is sent out before the local save.
    if (copy.bWpNotShared() == FALSE) (void)U_CONJUNX_u16SendWayPointEdit(id, &copy);
    T_NAV_vSaveWaypoint(id, &copy, FALSE, FALSE);
    ++changed;
  }
  // Afterwards the marks are dropped and the current group is entered again, so the list is
  // rebuilt with the new icons.
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_u16SelectedCount = 0;
  s.s_u16HighlightIndex = 0;
  s.s_InputState = STATE_ITEM_LIST;
  (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, NG_NONE);
  log_me("NAV_GROUP: icon %u given to %u marked waypoints", (unsigned)icon, (unsigned)changed);
  NG_vClick(TRUE);
}
