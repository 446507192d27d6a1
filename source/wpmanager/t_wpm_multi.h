// Working on many items at once: the multi-select starters, the marking
// rules of each operation, the confirmation on the lower selection bar and
// the "select all" operations; the deletions of the manager's lists and of
// every instance of an item; showing and hiding.
#pragma once

#include "source/base/types.h"

// ------------------------------------------------------------ multi-select starters (menu actions)
void T_NAV_GROUP_vSelectMultipleAndDelete(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectMultipleAndExport(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectMultipleAndDuplicate(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectMultipleAndMove(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectMultipleAndShare(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectMultipleAndLock(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectMultipleAndShow(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectMultipleAndHide(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectMultipleAndExportToKeelar(BOOLEAN bUnused);

// The cursor key right on a row while marking: the row is marked, refused,
// opened or offered in the small Open/Select popup, by the operation's rules.
void NG_vMultiSelectMark(U16 u16Row);
// The cursor key right on the lower selection bar while marking: the
// operation runs on what is marked.
void NG_vMultiSelectConfirm(void);

// The "No" answers of the confirmations: the multi-select goes on as it was.
void T_NAV_GROUP_vCancelDeleteSelectedItemsEx(void);
void T_NAV_GROUP_vCancelExportSelectedItems(void);
void T_NAV_GROUP_vCancelExportSelectedItemsToKeelar(void);

// ------------------------------------------------------------ select all (menu actions)
void T_NAV_GROUP_vSelectAllAndDelete(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectAllAndDeleteShared(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectAllAndExport(BOOLEAN bUnused);

// ------------------------------------------------------------ the clipboard
// The done operations of the move and duplicate multi-selects: the
// selection becomes the clipboard and the manager enters paste mode.
void T_NAV_GROUP_vCutSelectedItems(BOOLEAN bUnused);
void T_NAV_GROUP_vCopySelectedItems(BOOLEAN bUnused);
// Links the clipboard into the listed directory (moving: and unlinks it
// where it was taken from), then browses that directory again.
void T_NAV_GROUP_vPasteSelectedItems(void);
// The id the store links into a group of the given side: the item, or a
// copy of it on that side while the manager pastes, edits or browses.
U16 NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bDestinationLocked, U16 u16GroupId, U16 u16ItemId);

// One item (the highlighted row) on the clipboard, cut or copied, and
// paste mode entered (the item menus' "Move" and "Duplicate").
void T_NAV_GROUP_vCutHighlightedItem(BOOLEAN bUnused);
void T_NAV_GROUP_vCopyHighlightedItem(BOOLEAN bUnused);
void T_NAV_GROUP_vDupicateTrack(BOOLEAN bUnused);
void T_NAV_GROUP_vMoveTrack(BOOLEAN bUnused);
void T_NAV_GROUP_vDupicateRoute(BOOLEAN bUnused);
void T_NAV_GROUP_vMoveRoute(BOOLEAN bUnused);
void T_NAV_GROUP_vDupicateSternix(BOOLEAN bUnused);
void T_NAV_GROUP_vMoveSternix(BOOLEAN bUnused);
void T_NAV_GROUP_vMoveGroup(BOOLEAN bUnused);

// ------------------------------------------------------------ the icon of the marked waypoints
// The done operation of the set-icon multi-select: the icon window.
void T_NAV_GROUP_vSetWaypointIconForSelectedItems(BOOLEAN bUnused);
// Its save: every marked waypoint but those with the man-overboard icon
// gets the icon.
void T_NAV_GROUP_vSaveWaypointIconForMultiSelect(void* pData, U32 u32Index);

// ------------------------------------------------------------ export
// The done operations of the export multi-selects: the questions; their
// "Yes": the ids taken for the card task, or the lists sent to the
// autopilot.
void T_NAV_GROUP_vExportSelectedItems(BOOLEAN bUnused);
void T_NAV_GROUP_vDoExportSelectedItems(void);
void T_NAV_GROUP_vExportSelectedItemsToKeelar(BOOLEAN bUnused);
void T_NAV_GROUP_vDoExportSelectedItemsToKeelar(void);
// The card task fetches the ids taken at "Yes" (a U16 count, then the ids)
// once; the next fetch gets none.
void NAV_GROUP_vExportSelectedDataItems(U8* pu8List);

// ------------------------------------------------------------ item actions (menu actions)
void T_NAV_GROUP_vWaypointGoTo(BOOLEAN bUnused);
void T_NAV_GROUP_vWaypointTarget(BOOLEAN bUnused);
void T_NAV_GROUP_vWaypointGrid(BOOLEAN bUnused);
void T_NAV_GROUP_vWaypointCursorTo(BOOLEAN bUnused);
void T_NAV_GROUP_vTravelRouteForward(BOOLEAN bUnused);
void T_NAV_GROUP_vTravelRouteReverse(BOOLEAN bUnused);
void T_NAV_GROUP_vNavToSternixStart(BOOLEAN bUnused);
void T_NAV_GROUP_vNavToSternixEnd(BOOLEAN bUnused);
void T_NAV_GROUP_vRetravo(BOOLEAN bUnused);

// ------------------------------------------------------------ deleting
// The done operation of the delete multi-select: asks "Confirm deletion".
void T_NAV_GROUP_vDeleteSelectedConfirm(BOOLEAN bUnused);
// "Yes": removes every marked link (refused as a whole while some of it is
// in use).
void T_NAV_GROUP_vDeleteSelectedItemsEx(void);
// Removes every link to the item from the group and from the groups and
// routes below it (each group visited once, whatever cycles the tree has).
void NAV_GROUP_vDeleteAllInstancesFromGroup(U16 u16GroupId, U16 u16ItemId);

// The item menus' "Delete" entries: each asks (after the in-use check of a
// waypoint in the navigated route) and deletes on "Yes"; the saved track's
// "All Instances" deletes at once.
void T_NAV_GROUP_vDeleteWaypointEX(BOOLEAN bUnused);
void T_NAV_GROUP_vDeleteAllInstancesWaypoint(BOOLEAN bUnused);
void T_NAV_GROUP_vDeleteRouteEX(BOOLEAN bUnused);
void T_NAV_GROUP_vDeleteAllInstancesRoute(BOOLEAN bUnused);
void T_NAV_GROUP_vDeleteTrackEX(BOOLEAN bUnused);
void T_NAV_GROUP_vDeleteAllInstancesTrack(BOOLEAN bUnused);
void T_NAV_GROUP_vDeleteSternixEX(BOOLEAN bUnused);
void T_NAV_GROUP_vDeleteAllInstancesSternix(BOOLEAN bUnused);
void T_NAV_GROUP_vDeleteGroupEX(BOOLEAN bUnused);
// Their "Yes" actions.
void T_NAV_GROUP_vDeleteWaypoint(void);
void T_NAV_GROUP_vDeleteRoute(void);
void T_NAV_GROUP_vDeleteTrack(void);
void T_NAV_GROUP_vDeleteSternix(void);
void T_NAV_GROUP_vDeleteGroup(void);
void T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm(void);
void T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm(void);
void T_NAV_GROUP_vDeleteAllInstancesSternixMsgConfirm(void);

// ------------------------------------------------------------ sharing, locking, showing and hiding
enum CHANGE_ITEM_MODE : S32 {
  CHANGE_ITEM_TO_SHARE = 0,
  CHANGE_ITEM_TO_LOCK = 1,
  CHANGE_ITEM_TO_HIDE = 2,
  CHANGE_ITEM_TO_SHOW = 3,
};
// Converts one item to the side (TRUE: locked) in its directory: 1, or -1
// when the store is full.
S32 T_NAV_GROUP_s32HandleShareLockSelectedItem(U16 u16Id, U16 u16Directory, BOOLEAN bLocked);
// Applies the change to every link of the group's own bodies: 1, or -1
// when a conversion failed.
S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 u16GroupId, CHANGE_ITEM_MODE eMode);
// Ends a bulk share or lock: the change arrays go to the unit link.
BOOLEAN T_NAV_GROUP_bStopBulkMode(void);
void T_NAV_GROUP_vShareSelectedItems(BOOLEAN bUnused);
void T_NAV_GROUP_vNoShareSelectedItems(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectAllAndShare(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectAllAndLock(BOOLEAN bUnused);
void T_NAV_GROUP_vHideOneItem(U16 u16Id);
void T_NAV_GROUP_vShowOneItem(U16 u16Id);
void T_NAV_GROUP_vShowSelectedItems(BOOLEAN bUnused);
void T_NAV_GROUP_vHideSelectedItems(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectAllAndShow(BOOLEAN bUnused);
void T_NAV_GROUP_vSelectAllAndHide(BOOLEAN bUnused);
