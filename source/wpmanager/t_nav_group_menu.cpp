// The options menu and the item menus: cascading popup menus of static
// records shown in the manager's one popup slot. Optional entries are
// spliced in or out each time a menu opens; the next and last links of the
// items around a splice are re-made together.
#include <initializer_list>

#include "source/autopilot/t_keelar.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/ui/ui_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_edit.h"
#include "source/wpmanager/wpmanager_upcalls.h"
#include "source/wpmanager/t_wpm_edit_waypoint.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/t_wpm_search.h"

// ------------------------------------------------------------ leaves built later
// The operations behind most leaves belong to the manager's editing,
// searching, sharing and export screens; until those exist each refuses
// with the bad click. The "select all" operations that change sharing,
// locking or visibility, and the deletions of route points and of every
// instance of a track, are followed by a collection of the group tree.

namespace {

// Shorthand for the local per-language text tables below.
#define NG_T(name, text) NAV_LOCAL_TEXT(name, text)
NG_T(tNew, "New");
NG_T(tNewGroup, "New Group");
NG_T(tNewWaypoint, "New Waypoint");
NG_T(tNewRoute, "New Route");
NG_T(tNewSternix, "New Sternix");
NG_T(tSelectMultiple, "Select Multiple and . . .");
NG_T(tDelete, "Delete");
NG_T(tExport, "Export");
NG_T(tDuplicate, "Duplicate");
NG_T(tMove, "Move");
NG_T(tShare, "Share");
NG_T(tLock, "Lock");
NG_T(tShow, "Show");
NG_T(tHide, "Hide");
NG_T(tSetWaypointIcon, "Set Waypoint Icon");
NG_T(tExportToKeelar, "Export to Keelar");
NG_T(tSearchBy, "Search By");
NG_T(tName, "Name");
NG_T(tDistance, "Distance");
NG_T(tDate, "Date");
NG_T(tIcon, "Icon");
NG_T(tIconCategory, "Icon Category");
NG_T(tSelectAll, "Select All and. . .");
NG_T(tDeleteAllShared, "Delete All Shared Data");
NG_T(tSetAsDefault, "Set As Default");
NG_T(tRetravo, "Retravo");
NG_T(tStopRecording, "Stop Recording Sternix");
NG_T(tEdit, "Edit");
NG_T(tSelected, "Selected");
NG_T(tAllInstances, "All Instances");
NG_T(tSaveAs, "Save As");
NG_T(tCursorTo, "Cursor To");
NG_T(tGoTo, "Go To");
NG_T(tTarget, "Target");
NG_T(tGrid, "Grid");
NG_T(tReorder, "Reorder");
NG_T(tOpen, "Open");
NG_T(tAddRemove, "Add/Remove");
NG_T(tTravel, "Travel");
NG_T(tForward, "Forward");
NG_T(tReverse, "Reverse");
NG_T(tInfo, "Info");
NG_T(tNavToStart, "Navigate to Start");
NG_T(tNavToEnd, "Navigate to End");
NG_T(tJumpTo, "Jump To");

// Adapts the directory opener to the leaf signature; the flag is ignored.
void vOpenDirectoryLeaf(BOOLEAN) { T_NAV_GROUP_vOpenDirectory(); }

using ITEM = GROUP_MGR_MENU_ITEM;
// A leaf has no children, and without a function it gets NG_vNotAvailable. Its links are set later
// by vChain.
ITEM Leaf(DB_TEXT_RECORD t, void (*f)(BOOLEAN) = &NG_vNotAvailable) {
  return ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, t, nullptr, nullptr, f, nullptr, nullptr};
}
// A submenu has no function; its children are reached through first_child once vChain links a
// level under it.
ITEM Sub(DB_TEXT_RECORD t) { return ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, t, nullptr, nullptr, nullptr, nullptr, nullptr}; }

// Local options tree.
ITEM s_MenuNew = Sub(tNew), s_MenuNewGroup = Leaf(tNewGroup), s_MenuNewWaypoint = Leaf(tNewWaypoint),
     s_MenuNewRoute = Leaf(tNewRoute), s_MenuNewSternix = Leaf(tNewSternix);
// The multi-select submenu of the local tree. vCompleteLocalTree re-chains it at each opening of
// the options menu and adds the export to Keelar entry only while Keelar navigation is enabled.
ITEM s_MenuSelectMultiple = Sub(tSelectMultiple), s_MSDelete = Leaf(tDelete), s_MSExport = Leaf(tExport),
     s_MSDuplicate = Leaf(tDuplicate), s_MSMove = Leaf(tMove), s_MSShare = Leaf(tShare), s_MSLock = Leaf(tLock),
     s_MSShow = Leaf(tShow), s_MSHide = Leaf(tHide), s_MSSetIcon = Leaf(tSetWaypointIcon),
     s_MenuSelectMultipleAndSetExportToKeelar = Leaf(tExportToKeelar);
// These children are fixed and linked once in vBuildFixedTrees; of the local tree, only the top
// level, New and Select Multiple are re-chained.
ITEM s_MenuSearchBy = Sub(tSearchBy), s_SBName = Leaf(tName), s_SBDistance = Leaf(tDistance), s_SBDate = Leaf(tDate),
     s_SBIcon = Leaf(tIcon), s_SBIconCategory = Leaf(tIconCategory);
ITEM s_MenuSelectAll = Sub(tSelectAll), s_SADelete = Leaf(tDelete), s_SAExport = Leaf(tExport),
     s_SAShare = Leaf(tShare, &T_NAV_GROUP_vSelectAllAndShare), s_SALock = Leaf(tLock, &T_NAV_GROUP_vSelectAllAndLock),
     s_SAShow = Leaf(tShow, &T_NAV_GROUP_vSelectAllAndShow), s_SAHide = Leaf(tHide, &T_NAV_GROUP_vSelectAllAndHide);
// Top-level leaves of the local tree; the last two are spliced in according to the autopilot's
// state.
ITEM s_MenuSetAsDefault = Leaf(tSetAsDefault), s_MenuRetravo = Leaf(tRetravo),
     s_MenuStopSternixRecording = Leaf(tStopRecording);

// Shared options tree (never spliced).
ITEM s_MenuNewShared = Sub(tNew), s_SNewGroup = Leaf(tNewGroup), s_SNewWaypoint = Leaf(tNewWaypoint),
     s_SNewRoute = Leaf(tNewRoute);
// Mirrors the local submenus without the Keelar entry; its Select All level adds Delete All Shared
// Data.
ITEM s_SSelectMultiple = Sub(tSelectMultiple), s_SMSDelete = Leaf(tDelete), s_SMSExport = Leaf(tExport),
     s_SMSDuplicate = Leaf(tDuplicate), s_SMSMove = Leaf(tMove), s_SMSShare = Leaf(tShare), s_SMSLock = Leaf(tLock),
     s_SMSShow = Leaf(tShow), s_SMSHide = Leaf(tHide), s_SMSSetIcon = Leaf(tSetWaypointIcon);
ITEM s_SSearchBy = Sub(tSearchBy), s_SSBName = Leaf(tName), s_SSBDistance = Leaf(tDistance), s_SSBDate = Leaf(tDate),
     s_SSBIcon = Leaf(tIcon), s_SSBIconCategory = Leaf(tIconCategory);
ITEM s_SSelectAll = Sub(tSelectAll), s_SSADelete = Leaf(tDelete), s_SSADeleteShared = Leaf(tDeleteAllShared),
     s_SSAExport = Leaf(tExport), s_SSAShare = Leaf(tShare, &T_NAV_GROUP_vSelectAllAndShare),
     s_SSALock = Leaf(tLock, &T_NAV_GROUP_vSelectAllAndLock), s_SSAShow = Leaf(tShow, &T_NAV_GROUP_vSelectAllAndShow),
     s_SSAHide = Leaf(tHide, &T_NAV_GROUP_vSelectAllAndHide);
ITEM s_SSetAsDefault = Leaf(tSetAsDefault);

// Waypoint of this unit; the same listed in a route (with "Reorder" first).
ITEM s_WaypointMenuEdit = Leaf(tEdit), s_WDelete = Sub(tDelete), s_WDelSelected = Leaf(tSelected),
     s_WDelAll = Leaf(tAllInstances), s_WDuplicate = Leaf(tDuplicate), s_WSaveAs = Leaf(tSaveAs),
     s_WMove = Leaf(tMove), s_WCursorTo = Leaf(tCursorTo), s_WGoTo = Leaf(tGoTo), s_WTarget = Leaf(tTarget),
     s_WGrid = Leaf(tGrid);
// Same leaves as the plain waypoint menu with Reorder first. Each item has its own record, so the
// two chains' links do not disturb each other.
ITEM s_WaypointMenuReorderInRoute = Leaf(tReorder), s_RWEdit = Leaf(tEdit), s_RWDelete = Sub(tDelete),
     s_RWDelSelected = Leaf(tSelected), s_RWDelAll = Leaf(tAllInstances), s_RWDuplicate = Leaf(tDuplicate),
     s_RWSaveAs = Leaf(tSaveAs), s_RWMove = Leaf(tMove), s_RWCursorTo = Leaf(tCursorTo), s_RWGoTo = Leaf(tGoTo),
     s_RWTarget = Leaf(tTarget), s_RWGrid = Leaf(tGrid);
// Menu for a waypoint that is not local: only cursor, go to, target and grid.
ITEM s_sWaypointMenuCursorTo = Leaf(tCursorTo), s_XGoTo = Leaf(tGoTo), s_XTarget = Leaf(tTarget),
     s_XGrid = Leaf(tGrid);
ITEM s_GroupMenuOpen = Leaf(tOpen, &vOpenDirectoryLeaf), s_GAddRemove = Leaf(tAddRemove), s_GEdit = Leaf(tEdit),
     s_GDelete = Leaf(tDelete), s_GMove = Leaf(tMove);
ITEM s_RouteMenuOpen = Leaf(tOpen, &vOpenDirectoryLeaf), s_RTravel = Sub(tTravel), s_RForward = Leaf(tForward),
     s_RReverse = Leaf(tReverse), s_RAddRemove = Leaf(tAddRemove), s_REdit = Leaf(tEdit), s_RDelete = Sub(tDelete),
     s_RDelSelected = Leaf(tSelected), s_RDelAll = Leaf(tAllInstances), s_RDuplicate = Leaf(tDuplicate),
     s_RSaveAs = Leaf(tSaveAs), s_RMove = Leaf(tMove), s_RInfo = Leaf(tInfo);
// Item menu for a waypoint being reordered in route edit.
ITEM s_RouteEditMenuReorder = Leaf(tReorder), s_REDelete = Leaf(tDelete, &T_NAV_GROUP_vRouteEditDelete);
ITEM s_TrackMenuEdit = Leaf(tEdit), s_TDelete = Sub(tDelete), s_TDelSelected = Leaf(tSelected),
     s_TDelAll = Leaf(tAllInstances, &T_NAV_GROUP_vDeleteAllInstancesTrack), s_TDuplicate = Leaf(tDuplicate),
     s_TSaveAs = Leaf(tSaveAs), s_TMove = Leaf(tMove);
// Navigate to start and end are spliced in when the menu opens.
ITEM s_SternixMenuEdit = Leaf(tEdit), s_SternixMenuNavToStart = Leaf(tNavToStart),
     s_SternixMenuNavToEnd = Leaf(tNavToEnd), s_XDelete = Sub(tDelete), s_XDelSelected = Leaf(tSelected),
     s_XDelAll = Leaf(tAllInstances), s_XDuplicate = Leaf(tDuplicate), s_XMove = Leaf(tMove), s_XInfo = Leaf(tInfo);
ITEM s_GroupSearchJumpTo = Leaf(tJumpTo), s_SRDelete = Leaf(tDelete);

// The leaves of the waypoint dialogs and of the searches.
void vWireWaypointAndSearchLeaves(void) {
  // The local and shared copies of an entry share one leaf function.
  for (ITEM* i : {&s_MenuNewWaypoint, &s_SNewWaypoint}) i->p2Function = &NG_vNewWaypointLeaf;
  for (ITEM* i : {&s_WaypointMenuEdit, &s_RWEdit}) i->p2Function = &NG_vEditWaypointLeaf;
  for (ITEM* i : {&s_WSaveAs, &s_RWSaveAs}) i->p2Function = &NG_vSaveAsWaypointLeaf;
  for (ITEM* i : {&s_SBName, &s_SSBName}) i->p2Function = &NG_vSearchByNameLeaf;
  for (ITEM* i : {&s_SBDistance, &s_SSBDistance}) i->p2Function = &NG_vSearchByDistanceLeaf;
  for (ITEM* i : {&s_SBDate, &s_SSBDate}) i->p2Function = &NG_vSearchByDateLeaf;
  for (ITEM* i : {&s_SBIcon, &s_SSBIcon}) i->p2Function = &NG_vSearchByIconLeaf;
  for (ITEM* i : {&s_SBIconCategory, &s_SSBIconCategory}) i->p2Function = &NG_vSearchByIconCategoryLeaf;
  s_GroupSearchJumpTo.p2Function = &NG_vSearchJumpToLeaf;
  s_SRDelete.p2Function = &NG_vSearchDeleteLeaf;
}

// Links the present items of a level into a chain under the parent (null
// for a top level): next, last and the parent's first child are re-made.
void vChain(ITEM* pParent, std::initializer_list<std::pair<ITEM*, bool>> items) {
  // For items (A, present), (B, absent), (C, present) under P, A.next = C, C.last = A, A.last and
  // C.next are null, and P.first_child = A. B's own links are left as they were, but nothing in
  // the chain points to it. With no item present, the parent's first_child becomes null.
  ITEM* prev = nullptr;
  ITEM* first = nullptr;
  for (const auto& [item, present] : items) {
    if (!present) continue;
    item->parent = pParent;
    item->last = prev;
    item->next = nullptr;
    if (prev != nullptr) prev->next = item;
    if (first == nullptr) first = item;
    prev = item;
  }
  if (pParent != nullptr) pParent->first_child = first;
}

// k must supply four characters; a failed fetch counts as false.
bool bKey(const char* k) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), &b) && b;
}

// The fixed trees, linked once.
void vBuildFixedTrees(void) {
  // Both openers call this under NG_LOCK, and the static flag limits the linking and wiring to the
  // first opening.
  static bool s_bBuilt = false;
  if (s_bBuilt) return;
  s_bBuilt = true;
  vWireWaypointAndSearchLeaves();
  vChain(nullptr, {{&s_MenuNewShared, true}, {&s_SSelectMultiple, true}, {&s_SSearchBy, true}, {&s_SSelectAll, true},
                   {&s_SSetAsDefault, true}});
  vChain(&s_MenuNewShared, {{&s_SNewGroup, true}, {&s_SNewWaypoint, true}, {&s_SNewRoute, true}});
  vChain(&s_SSelectMultiple, {{&s_SMSDelete, true}, {&s_SMSExport, true}, {&s_SMSDuplicate, true}, {&s_SMSMove, true},
                              {&s_SMSShare, true}, {&s_SMSLock, true}, {&s_SMSShow, true}, {&s_SMSHide, true},
                              {&s_SMSSetIcon, true}});
  vChain(&s_SSearchBy, {{&s_SSBName, true}, {&s_SSBDistance, true}, {&s_SSBDate, true}, {&s_SSBIcon, true},
                        {&s_SSBIconCategory, true}});
  vChain(&s_SSelectAll, {{&s_SSADelete, true}, {&s_SSADeleteShared, true}, {&s_SSAExport, true}, {&s_SSAShare, true},
                         {&s_SSALock, true}, {&s_SSAShow, true}, {&s_SSAHide, true}});
  vChain(&s_MenuSearchBy, {{&s_SBName, true}, {&s_SBDistance, true}, {&s_SBDate, true}, {&s_SBIcon, true},
                           {&s_SBIconCategory, true}});
  vChain(&s_MenuSelectAll, {{&s_SADelete, true}, {&s_SAExport, true}, {&s_SAShare, true}, {&s_SALock, true},
                            {&s_SAShow, true}, {&s_SAHide, true}});
  vChain(nullptr, {{&s_WaypointMenuEdit, true}, {&s_WDelete, true}, {&s_WDuplicate, true}, {&s_WSaveAs, true},
                   {&s_WMove, true}, {&s_WCursorTo, true}, {&s_WGoTo, true}, {&s_WTarget, true}, {&s_WGrid, true}});
  vChain(&s_WDelete, {{&s_WDelSelected, true}, {&s_WDelAll, true}});
  vChain(nullptr, {{&s_WaypointMenuReorderInRoute, true}, {&s_RWEdit, true}, {&s_RWDelete, true},
                   {&s_RWDuplicate, true}, {&s_RWSaveAs, true}, {&s_RWMove, true}, {&s_RWCursorTo, true},
                   {&s_RWGoTo, true}, {&s_RWTarget, true}, {&s_RWGrid, true}});
  vChain(&s_RWDelete, {{&s_RWDelSelected, true}, {&s_RWDelAll, true}});
  vChain(nullptr, {{&s_sWaypointMenuCursorTo, true}, {&s_XGoTo, true}, {&s_XTarget, true}, {&s_XGrid, true}});
  vChain(nullptr, {{&s_GroupMenuOpen, true}, {&s_GAddRemove, true}, {&s_GEdit, true}, {&s_GDelete, true},
                   {&s_GMove, true}});
  vChain(nullptr, {{&s_RouteMenuOpen, true}, {&s_RTravel, true}, {&s_RAddRemove, true}, {&s_REdit, true},
                   {&s_RDelete, true}, {&s_RDuplicate, true}, {&s_RSaveAs, true}, {&s_RMove, true}, {&s_RInfo, true}});
  vChain(&s_RTravel, {{&s_RForward, true}, {&s_RReverse, true}});
  vChain(&s_RDelete, {{&s_RDelSelected, true}, {&s_RDelAll, true}});
  vChain(nullptr, {{&s_RouteEditMenuReorder, true}, {&s_REDelete, true}});
  vChain(nullptr, {{&s_TrackMenuEdit, true}, {&s_TDelete, true}, {&s_TDuplicate, true}, {&s_TSaveAs, true},
                   {&s_TMove, true}});
  vChain(&s_TDelete, {{&s_TDelSelected, true}, {&s_TDelAll, true}});
  vChain(&s_XDelete, {{&s_XDelSelected, true}, {&s_XDelAll, true}});
  vChain(nullptr, {{&s_GroupSearchJumpTo, true}, {&s_SRDelete, true}});
  // Route, group, track and autopilot-track operations.
  for (auto [item, fn] : std::initializer_list<std::pair<ITEM*, void (*)(BOOLEAN)>>{
           {&s_MenuNewRoute, &T_NAV_GROUP_vNewRoute},
           {&s_SNewRoute, &T_NAV_GROUP_vNewRoute},
           {&s_MenuNewGroup, &T_NAV_GROUP_vNewGroup},
           {&s_SNewGroup, &T_NAV_GROUP_vNewGroup},
           {&s_MenuSetAsDefault, &T_NAV_GROUP_vSetAsDefaultGroup},
           {&s_SSetAsDefault, &T_NAV_GROUP_vSetAsDefaultGroup},
           {&s_MenuNewSternix, &T_NAV_GROUP_vNewSternix},
           {&s_MenuStopSternixRecording, &T_NAV_GROUP_vStopSternixRecording},
           {&s_GAddRemove, &T_NAV_GROUP_vAddRemoveGroup},
           {&s_GEdit, &T_NAV_GROUP_vEditGroup},
           {&s_RAddRemove, &T_NAV_GROUP_vAddRemoveRoute},
           {&s_REdit, &T_NAV_GROUP_vEditRoute},
           {&s_RSaveAs, &T_NAV_GROUP_vSaveAsRoute},
           {&s_RInfo, &T_NAV_GROUP_vRouteInfo},
           {&s_WaypointMenuReorderInRoute, &T_NAV_GROUP_vRouteEditReorder},
           {&s_RouteEditMenuReorder, &T_NAV_GROUP_vRouteEditReorder},
           {&s_TrackMenuEdit, &T_NAV_GROUP_vEditTrack},
           {&s_TSaveAs, &T_NAV_GROUP_vSaveAsTrack},
           {&s_SternixMenuEdit, &T_NAV_GROUP_vEditSternix},
           {&s_XInfo, &T_NAV_GROUP_vSternixInfo},
           {&s_MSDelete, &T_NAV_GROUP_vSelectMultipleAndDelete},
           {&s_SMSDelete, &T_NAV_GROUP_vSelectMultipleAndDelete},
           {&s_MSShare, &T_NAV_GROUP_vSelectMultipleAndShare},
           {&s_SMSShare, &T_NAV_GROUP_vSelectMultipleAndShare},
           {&s_MSLock, &T_NAV_GROUP_vSelectMultipleAndLock},
           {&s_SMSLock, &T_NAV_GROUP_vSelectMultipleAndLock},
           {&s_MSDuplicate, &T_NAV_GROUP_vSelectMultipleAndDuplicate},
           {&s_SMSDuplicate, &T_NAV_GROUP_vSelectMultipleAndDuplicate},
           {&s_MSMove, &T_NAV_GROUP_vSelectMultipleAndMove},
           {&s_SMSMove, &T_NAV_GROUP_vSelectMultipleAndMove},
           {&s_MSSetIcon, &T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon},
           {&s_SMSSetIcon, &T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon},
           {&s_WMove, &T_NAV_GROUP_vCutHighlightedItem},
           {&s_WDuplicate, &T_NAV_GROUP_vCopyHighlightedItem},
           {&s_RWMove, &T_NAV_GROUP_vCutHighlightedItem},
           {&s_RWDuplicate, &T_NAV_GROUP_vCopyHighlightedItem},
           {&s_TDuplicate, &T_NAV_GROUP_vDupicateTrack},
           {&s_TMove, &T_NAV_GROUP_vMoveTrack},
           {&s_RDuplicate, &T_NAV_GROUP_vDupicateRoute},
           {&s_RMove, &T_NAV_GROUP_vMoveRoute},
           {&s_XDuplicate, &T_NAV_GROUP_vDupicateSternix},
           {&s_XMove, &T_NAV_GROUP_vMoveSternix},
           {&s_GMove, &T_NAV_GROUP_vMoveGroup},
           {&s_MSExport, &T_NAV_GROUP_vSelectMultipleAndExport},
           {&s_SMSExport, &T_NAV_GROUP_vSelectMultipleAndExport},
           {&s_MenuSelectMultipleAndSetExportToKeelar, &T_NAV_GROUP_vSelectMultipleAndExportToKeelar},
           {&s_WGoTo, &T_NAV_GROUP_vWaypointGoTo},
           {&s_RWGoTo, &T_NAV_GROUP_vWaypointGoTo},
           {&s_XGoTo, &T_NAV_GROUP_vWaypointGoTo},
           {&s_WTarget, &T_NAV_GROUP_vWaypointTarget},
           {&s_RWTarget, &T_NAV_GROUP_vWaypointTarget},
           {&s_XTarget, &T_NAV_GROUP_vWaypointTarget},
           {&s_WGrid, &T_NAV_GROUP_vWaypointGrid},
           {&s_RWGrid, &T_NAV_GROUP_vWaypointGrid},
           {&s_XGrid, &T_NAV_GROUP_vWaypointGrid},
           {&s_WCursorTo, &T_NAV_GROUP_vWaypointCursorTo},
           {&s_RWCursorTo, &T_NAV_GROUP_vWaypointCursorTo},
           {&s_sWaypointMenuCursorTo, &T_NAV_GROUP_vWaypointCursorTo},
           {&s_RForward, &T_NAV_GROUP_vTravelRouteForward},
           {&s_RReverse, &T_NAV_GROUP_vTravelRouteReverse},
           {&s_SternixMenuNavToStart, &T_NAV_GROUP_vNavToSternixStart},
           {&s_SternixMenuNavToEnd, &T_NAV_GROUP_vNavToSternixEnd},
           {&s_MenuRetravo, &T_NAV_GROUP_vRetravo},
           {&s_WDelSelected, &T_NAV_GROUP_vDeleteWaypointEX},
           {&s_RWDelSelected, &T_NAV_GROUP_vDeleteWaypointEX},
           {&s_WDelAll, &T_NAV_GROUP_vDeleteAllInstancesWaypoint},
           {&s_RWDelAll, &T_NAV_GROUP_vDeleteAllInstancesWaypoint},
           {&s_RDelSelected, &T_NAV_GROUP_vDeleteRouteEX},
           {&s_RDelAll, &T_NAV_GROUP_vDeleteAllInstancesRoute},
           {&s_TDelSelected, &T_NAV_GROUP_vDeleteTrackEX},
           {&s_XDelSelected, &T_NAV_GROUP_vDeleteSternixEX},
           {&s_XDelAll, &T_NAV_GROUP_vDeleteAllInstancesSternix},
           {&s_GDelete, &T_NAV_GROUP_vDeleteGroupEX},
           {&s_MSShow, &T_NAV_GROUP_vSelectMultipleAndShow},
           {&s_SMSShow, &T_NAV_GROUP_vSelectMultipleAndShow},
           {&s_MSHide, &T_NAV_GROUP_vSelectMultipleAndHide},
           {&s_SMSHide, &T_NAV_GROUP_vSelectMultipleAndHide},
           {&s_SADelete, &T_NAV_GROUP_vSelectAllAndDelete},
           {&s_SSADelete, &T_NAV_GROUP_vSelectAllAndDelete},
           {&s_SSADeleteShared, &T_NAV_GROUP_vSelectAllAndDeleteShared},
           {&s_SAExport, &T_NAV_GROUP_vSelectAllAndExport},
           {&s_SSAExport, &T_NAV_GROUP_vSelectAllAndExport},
       }) {
    // Replaces the NG_vNotAvailable that Leaf set for these entries.
    item->p2Function = fn;
  }
}

// The local options tree completed for the autopilot's state.
void vCompleteLocalTree(void) {
  // Read at each opening, so the local tree matches the state at the moment the menu opens.
  const bool bBefore = U_NAV_KEELAR_bIsKeelarConnectedBefore() != FALSE;
  const bool bRecording = T_KEELAR_bIsSternixRecordActive() != FALSE;
  const bool bNavEnabled = U_NAV_KEELAR_bIsKeelarNavigationEnabled() != FALSE;
  // Retravo needs a past Keelar connection and both IPNE and CTRE set. Stopping a recording needs
  // a past connection and a recording in progress.
  vChain(nullptr, {{&s_MenuNew, true},
                   {&s_MenuSelectMultiple, true},
                   {&s_MenuSearchBy, true},
                   {&s_MenuSelectAll, true},
                   {&s_MenuSetAsDefault, true},
                   {&s_MenuRetravo, bBefore && bKey("IPNE") && bKey("CTRE")},
                   {&s_MenuStopSternixRecording, bBefore && bRecording}});
  // New Sternix needs a past connection, no recording in progress and IPNO not set.
  vChain(&s_MenuNew, {{&s_MenuNewGroup, true},
                      {&s_MenuNewWaypoint, true},
                      {&s_MenuNewRoute, true},
                      {&s_MenuNewSternix, bBefore && !bRecording && !bKey("IPNO")}});
  vChain(&s_MenuSelectMultiple, {{&s_MSDelete, true},
                                 {&s_MSExport, true},
                                 {&s_MSDuplicate, true},
                                 {&s_MSMove, true},
                                 {&s_MSShare, true},
                                 {&s_MSLock, true},
                                 {&s_MSShow, true},
                                 {&s_MSHide, true},
                                 {&s_MSSetIcon, true},
                                 {&s_MenuSelectMultipleAndSetExportToKeelar, bNavEnabled}});
}

// The item a key or an opening highlighted, named in the trace, so that a
// walk through the menus can follow it.
void vTraceHighlighted(const ITEM* pItem) {
  // Logs the first language's text of the item.
  if (pItem != nullptr && pItem->strName != nullptr) log_me("NAV_GROUP: menu item \"%s\"", pItem->strName[0]);
}

// Options menu and item menu windows. Both are shown through the one slot s_pPopupWindow, so
// opening one replaces the other.
POPUP_MENU_WINDOW s_OptionsWindow;
POPUP_MENU_WINDOW s_ItemWindow;
// Top item of the most recently opened menu, returned by NG_pLastOpenedMenu.
ITEM* s_pLastOpened = nullptr;

void vOpen(POPUP_MENU_WINDOW* w, ITEM* pMenu, POINT anchor, BOOLEAN bCentred) {
  // The base window is reset first, so no destroy callback or other field survives from a previous
  // opening.
  w->parent = POPUP_WINDOW{};
  w->parent.pDrawFunc = &T_NAV_GROUP_vMenuWindowDraw;
  w->parent.pKeyHandleFunc = &T_NAV_GROUP_bMenuWindowHandleKeys;
  w->parent.bActive = TRUE;
  w->parent.ptAnchor = anchor;
  w->pMenu = pMenu;
  w->bVeticalCentered = bCentred;
  w->pData = nullptr;
  // Only the root is marked highlighted. The rest of the top level was left idle by vClose, and
  // deeper levels are reset when they are expanded.
  pMenu->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
  g_NG.s_pPopupWindow = &w->parent;
  s_pLastOpened = pMenu;
  NG_vClick(TRUE);
  vTraceHighlighted(pMenu);
}

// Loads the colour at the given entry of the colour table.
COLOR C(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

void vSetLevel(ITEM* first, GROUP_MGR_MENU_ITEM_STATE st) {
  for (ITEM* i = first; i != nullptr; i = i->next) i->status = st;
}

ITEM* pHighlighted(ITEM* top) {
  // Follows the first expanded item of each level, at most 8 levels down, and returns the first
  // highlighted item it meets. A level with neither kind of item gives null. With New expanded at
  // the top and New Group highlighted below it, New Group is returned.
  ITEM* level = top;
  for (int depth = 0; depth < 8 && level != nullptr; ++depth) {
    ITEM* expanded = nullptr;
    for (ITEM* i = level; i != nullptr; i = i->next) {
      if (i->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) return i;
      if (i->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED && expanded == nullptr) expanded = i;
    }
    if (expanded == nullptr) return nullptr;
    level = expanded->first_child;
  }
  return nullptr;
}

void vClose(POPUP_MENU_WINDOW* w) {
  // Only the top level is reset to idle; a submenu's states are reset by vSetLevel when it is next
  // expanded.
  vSetLevel(w->pMenu, GROUP_MGR_MENU_ITEM_STATE_IDLE);
  if (w->parent.pDestoryFunc != nullptr) {
    NG_LOCK lock;
    w->parent.pDestoryFunc(&w->parent);
  }
  // Clearing bActive makes NAV_GROUP_bHandleKeys stop forwarding keys to this window.
  w->parent.bActive = FALSE;
  NG_vClick(TRUE);
}

}  // namespace

GROUP_MGR_MENU_ITEM* NG_pLastOpenedMenu(void) { return s_pLastOpened; }

void NG_vOpenOptionsMenu(void) {
  NG_LOCK lock;
  vBuildFixedTrees();
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  const S32 h = NG_nFontHeight();
  // Anchored just right of the low selection bar's text: a text 100 pixels wide puts the menu at x
  // 112. With no font loaded, the text width counts as 0.
  const S32 x = (f != nullptr ? (S32)G_STRING_u32GetWidth(f, g_NG.s_strLowSelectionBarText) : 0) + 12;
  ITEM* root = &s_MenuNewShared;
  // The shared tree is used while a gateway is found; otherwise the local tree is completed and
  // used.
  if (!T_GATEWAY_NAV_bGatewayFound()) {
    vCompleteLocalTree();
    root = &s_MenuNew;
  }
  vOpen(&s_OptionsWindow, root, POINT{(PIXEL)x, (PIXEL)(573 - 3 * h)}, FALSE);
}

void NG_vOpenItemMenu(NG_ITEM_MENU eMenu) {
  NG_LOCK lock;
  vBuildFixedTrees();
  ITEM* root = nullptr;
  switch (eMenu) {
    case NG_MENU_GROUP: root = &s_GroupMenuOpen; break;
    case NG_MENU_WAYPOINT_IN_ROUTE: root = &s_WaypointMenuReorderInRoute; break;
    case NG_MENU_WAYPOINT_EDIT: root = &s_WaypointMenuEdit; break;
    case NG_MENU_WAYPOINT_REMOTE: root = &s_sWaypointMenuCursorTo; break;
    case NG_MENU_ROUTE: root = &s_RouteMenuOpen; break;
    case NG_MENU_TRACK: root = &s_TrackMenuEdit; break;
    case NG_MENU_STERNIX: {
      const bool bNav = U_NAV_KEELAR_bIsKeelarNavigationEnabled() != FALSE;
      // Re-chained at each opening so the navigation entries follow the current Keelar state.
      vChain(nullptr, {{&s_SternixMenuEdit, true},
                       {&s_SternixMenuNavToStart, bNav},
                       {&s_SternixMenuNavToEnd, bNav},
                       {&s_XDelete, true},
                       {&s_XDuplicate, true},
                       {&s_XMove, true},
                       {&s_XInfo, true}});
      root = &s_SternixMenuEdit;
      break;
    }
    case NG_MENU_SEARCH_RESULT: root = &s_GroupSearchJumpTo; break;
    case NG_MENU_ROUTE_EDIT_REORDER: root = &s_RouteEditMenuReorder; break;
  }
  // An unknown menu value leaves root null and gets the bad click.
  if (root == nullptr) return NG_vClick(FALSE);
  vOpen(&s_ItemWindow, root, g_NG.s_PtItemListRightClickMenu, TRUE);
}

// ------------------------------------------------------------ drawing
void NG_vMenuPlacement(S32 n, S32 W, POINT anchor, BOOLEAN bCentred, S32* pnX, S32* pnRow0Y, S32* pnPitch) {
  // Pitch is font height plus 4. bMenuDraw puts row r at row0 - r * pitch, so later items stand
  // above earlier ones, and s counts the rows below the anchor.
  const S32 p = NG_nFontHeight() + 4;
  // Centred menus put half the rows below the anchor: with pitch 18 and five rows at anchor y 300,
  // s is 2, row 0 is at 336 and row 4 at 264.
  S32 s = bCentred ? (n - 1) / 2 : 0;
  // Keeps the bottom row within 600: anchor y 580 with pitch 18 gives s = 20 / 18 - 1 = 0, so row
  // 0 sits at the anchor.
  if (anchor.y + (s + 1) * p > 600) s = (600 - anchor.y) / p - 1;
  // Keeps the top row at or below 0: anchor y 20 with five rows gives s = 4 - 1 = 3, row 0 at 74
  // and row 4 at 2. On the next line, a menu reaching x 800 is shifted left so that anchor x 700
  // with width 150 becomes 649.
  if (anchor.y < p * (n - s - 1)) s = n - 1 - anchor.y / p;
  *pnX = anchor.x + W >= 800 ? anchor.x - (anchor.x + W - 799) : anchor.x;
  *pnRow0Y = anchor.y + s * p;
  *pnPitch = p;
}

BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* b, GROUP_MGR_MENU_ITEM* pFirst, POINT anchor, BOOLEAN bCentred) {
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  if (b == nullptr || f == nullptr || pFirst == nullptr) return FALSE;
  const int lang = nCurrentLanguage();
  const S32 h = (S32)f->u32Height;
  // Counts at most 64 items and finds the widest name in the current language.
  S32 n = 0, wmax = 0;
  for (ITEM* i = pFirst; i != nullptr && n < 64; i = i->next, ++n) {
    const S32 w = (S32)G_STRING_u32GetWidth(f, i->strName[lang]);
    wmax = w > wmax ? w : wmax;
  }
  // Leaves room after the widest name for a space, the h/4-wide highlight marker and margins.
  const S32 W = wmax + (S32)G_STRING_u32GetWidth(f, " ") + h / 4 + 12;
  S32 x = 0, y0 = 0, p = 0;
  NG_vMenuPlacement(n, W, anchor, bCentred, &x, &y0, &p);
  ITEM* expanded = nullptr;
  S32 expandedY = 0, r = 0;
  for (ITEM* i = pFirst; i != nullptr && r < n; i = i->next, ++r) {
    const S32 y = y0 - r * p;
    // Highlighted and expanded items are both drawn with the lit fill.
    const bool bLit = i->status != GROUP_MGR_MENU_ITEM_STATE_IDLE;
    G_BOX_vDrawRounded(b, C(32), POINT{(PIXEL)x, (PIXEL)y}, (U32)W, (U32)(h + 6), 3);
    G_BOX_vDrawRoundedFilled(b, C(bLit ? 35 : 65), POINT{(PIXEL)(x + 1), (PIXEL)(y + 1)}, (U32)(W - 2), (U32)(h + 4), 3);
    POINT at = {(PIXEL)(x + 6), (PIXEL)(y + 6)};
    G_STRING_vPut(b, C(32), &at, f, i->strName[lang]);
    if (i->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) {
      // The marker is h/4 vertical lines stepping left from x + W - 6, each reaching 2k above and
      // below the row's middle, forming a triangle that points right. A 14-pixel font gives 3
      // lines.
      const S32 tx = x + W - 6, ty = y + (h + 6) / 2;
      for (S32 k = 0; k < h / 4; ++k) {
        G_LINE_vDraw(b, C(32), POINT{(PIXEL)(tx - k), (PIXEL)(ty - 2 * k)}, POINT{(PIXEL)(tx - k), (PIXEL)(ty + 2 * k)});
      }
    }
    // Only the first expanded item's submenu is drawn, to the right of this menu and centred on
    // that item's row; the recursion follows the open path down.
    if (i->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED && expanded == nullptr) {
      expanded = i;
      expandedY = y;
    }
  }
  if (expanded != nullptr && expanded->first_child != nullptr) {
    (void)T_NAV_GROUP_bMenuDraw(b, expanded->first_child, POINT{(PIXEL)(x + W), (PIXEL)expandedY}, TRUE);
  }
  return TRUE;
}

void T_NAV_GROUP_vMenuWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap) {
  // The pointer handed in is the parent member that vOpen placed in the popup slot.
  POPUP_MENU_WINDOW* w = reinterpret_cast<POPUP_MENU_WINDOW*>(pWindow);
  if (w == nullptr) return;
  (void)T_NAV_GROUP_bMenuDraw(pBitmap, w->pMenu, w->parent.ptAnchor, w->bVeticalCentered);
}

// ------------------------------------------------------------ keys
S32 T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg) {
  POPUP_MENU_WINDOW* w = reinterpret_cast<POPUP_MENU_WINDOW*>(pWindow);
  if (w == nullptr || pMsg == nullptr) return FALSE;
  NG_LOCK lock;
  ITEM* cur = pHighlighted(w->pMenu);
  // With no highlighted item the key is returned unconsumed, so the caller neither redraws nor
  // clicks.
  if (cur == nullptr) return FALSE;
  if (pMsg->key == KEY_MASK_EXIT) {
    vClose(w);
    return TRUE;
  }
  // The first item of the current item's level: the parent's first child, or the window's root at
  // the top level.
  ITEM* levelFirst = cur->parent != nullptr ? cur->parent->first_child : w->pMenu;
  switch (pMsg->key == KEY_MASK_CURSOR ? pMsg->cursor : CURSOR_ILLEGAL) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH: {
      // A level of one item has nowhere to move.
      if (levelFirst->next == nullptr) {
        NG_vClick(FALSE);
        break;
      }
      ITEM* to = nullptr;
      if (pMsg->cursor == CURSOR_NORTH) {
        // Movement wraps: north from the first item goes to the last, and south from the last goes
        // to the first.
        to = cur->last;
        if (to == nullptr) {
          to = levelFirst;
          while (to->next != nullptr) to = to->next;
        }
      } else {
        to = cur->next != nullptr ? cur->next : levelFirst;
      }
      cur->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
      to->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
      NG_vClick(TRUE);
      vTraceHighlighted(to);
      break;
    }
    case CURSOR_EAST:
      if (cur->first_child != nullptr) {
        // Marks the item expanded and highlights the first child, after resetting the child level
        // left over from an earlier visit.
        cur->status = GROUP_MGR_MENU_ITEM_STATE_EXPANDED;
        vSetLevel(cur->first_child, GROUP_MGR_MENU_ITEM_STATE_IDLE);
        cur->first_child->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
        NG_vClick(TRUE);
        vTraceHighlighted(cur->first_child);
      } else {
        // The function is read and the window closed before the leaf runs, so the leaf finds the
        // popup slot inactive and may open its own window or confirmation.
        void (*leaf)(BOOLEAN) = cur->p2Function;
        vClose(w);
        if (leaf != nullptr) {
          leaf(FALSE);
          // Compared by address, so only these exact functions start the scan from the root group.
          if (leaf == &T_NAV_GROUP_vSelectAllAndShare || leaf == &T_NAV_GROUP_vSelectAllAndLock ||
              leaf == &T_NAV_GROUP_vSelectAllAndShow || leaf == &T_NAV_GROUP_vSelectAllAndHide ||
              leaf == &T_NAV_GROUP_vRouteEditDelete || leaf == &T_NAV_GROUP_vDeleteAllInstancesTrack) {
            T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
          }
        }
      }
      break;
    case CURSOR_WEST:
      // The parent changes from expanded to highlighted, so its submenu is no longer drawn. At the
      // top level, west closes the menu.
      if (cur->parent != nullptr) {
        cur->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
        cur->parent->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
        NG_vClick(TRUE);
        vTraceHighlighted(cur->parent);
      } else {
        vClose(w);
      }
      break;
    default:
      // Any other key gets the bad click but is still consumed.
      NG_vClick(FALSE);
      break;
  }
  return TRUE;
}
