// Cursor waypoint and last waypoint actions (see t_nav_cursor_wp.h).
#include "source/nav/t_nav_cursor_wp.h"

#include "source/common/db_types.h"
#include "source/common/mmc_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_menu_items.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_menus.h"
#include "source/nav/t_nav_target.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_views.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/t_mmc_thumbs.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

// Set by T_NAV_vRegisterLastWaypointMenu, cleared by T_NAV_vUnregister_Last_Waypoint_Menu.
BOOLEAN s_bLastWaypointMenuCreated = FALSE;
BOOLEAN s_bCursorToWaypointMenuCreated = FALSE;
// The name under which the cursor-to-waypoint item is registered; while null, unregistering skips
// the menu calls.
const char* const* s_pCursorToWaypointMenuName = nullptr;
// The thumbnail found for the cursor waypoint, only pointed to here: removal drops the pointer
// without freeing it.
THUMBNAIL_HEADER_TYPE* s_pSnapshotThumbnailPreview = nullptr;
// TRUE while a newly found preview awaits its layer; cleared on every removal.
BOOLEAN s_bRegisterThumbnailLayer = FALSE;

namespace {

NAV_LOCAL_TEXT(Waypoint, "Waypoint");
// A record separate from Waypoint, so the last-created item and the cursor item are registered and
// unregistered apart.
NAV_LOCAL_TEXT(Waypoint_MRC, "Waypoint");
NAV_LOCAL_TEXT(Edit, "Edit");
NAV_LOCAL_TEXT(Delete, "Delete");
NAV_LOCAL_TEXT(Cannot_delete_used_waypoint, "Waypoint cannot be deleted because it is used in a route");

NAV_LOCAL_TEXT(Go_To, "Go To");
NAV_LOCAL_TEXT(Target, "Target");
NAV_LOCAL_TEXT(Grid, "Grid");
NAV_LOCAL_TEXT(Stayvo, "Stayvo");

// The cursor waypoint's actions: a local waypoint's, another unit's; the
// last entry (position hold) only with autopilot navigation and a waypoint
// that is not a position-hold waypoint already.
const DB_TEXT_RECORD s_aLocalChoices[] = {Edit, Delete, Target, Grid, Stayvo};
// Choices, actions and confirmation flags are parallel by index; the count passed at registration
// takes a prefix, so Stayvo, always last, is offered only when counted. The actions ignore their
// U32 argument.
const MENU_LIST_FUNC s_aLocalActions[] = {
    [](U32) { T_NAV_vEditCursorWaypoint(); },   [](U32) { T_NAV_vDeleteCursorWaypoint(); },
    [](U32) { T_NAV_vTargetCursorWaypoint(); }, [](U32) { T_NAV_vGridCursorWaypoint(); },
    [](U32) { T_NAV_vStayvoCursorWaypoint(); },
};
// Only Delete asks for confirmation.
const BOOLEAN s_aLocalConfirm[] = {FALSE, TRUE, FALSE, FALSE, FALSE};
const DB_TEXT_RECORD s_aNetworkChoices[] = {Target, Grid, Stayvo};
const MENU_LIST_FUNC s_aNetworkActions[] = {
    [](U32) { T_NAV_vTargetCursorWaypoint(); },
    [](U32) { T_NAV_vGridCursorWaypoint(); },
    [](U32) { T_NAV_vStayvoCursorWaypoint(); },
};
const BOOLEAN s_aNetworkConfirm[] = {FALSE, FALSE, FALSE};

// The last waypoint created, in every navigation pane.
const DB_TEXT_RECORD s_aLastChoices[] = {Edit, Delete, Go_To, Target, Grid, Stayvo};
const MENU_LIST_FUNC s_aLastActions[] = {
    [](U32) { T_NAV_vEditLastWaypoint(); },   [](U32) { T_NAV_vDeleteLastWaypoint(); },
    [](U32) { T_NAV_vGoToLastWaypoint(); },   [](U32) { T_NAV_vTargetLastWaypoint(); },
    [](U32) { T_NAV_vGridLastWaypoint(); },   [](U32) { T_NAV_vStayvoLastWaypoint(); },
};
// Delete, at index 1, is again the only confirmed action.
const BOOLEAN s_aLastConfirm[] = {FALSE, TRUE, FALSE, FALSE, FALSE, FALSE};

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

U32 u32Key(FOURCHARID key) {
  U32 v = NAV_NONE_ID;
  // NAV_NONE_ID when the key cannot be fetched.
  return H_DATABASE_bFetchU32(key, &v) ? v : NAV_NONE_ID;
}

struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// The preview shown was taken exactly where the waypoint lies.
bool bPreviewAt(U32 nIndex) {
  // Needs a preview with a snapshot; positions are compared exactly, and the lock is held only
  // around the waypoint lookup.
  const THUMBNAIL_HEADER_TYPE* p = s_pSnapshotThumbnailPreview;
  if (p == nullptr || p->snapshot == nullptr) return false;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const WAYPOINT* wp = T_NAV_TWR_pGetWaypoint((U16)nIndex);
  const bool bSame = wp != nullptr && wp->pt.x == p->snapshot->Header.Image_Waypoint.pt.x &&
                     wp->pt.y == p->snapshot->Header.Image_Waypoint.pt.y;
  L_MUTEX_Unlock(RES_NAV_DATA);
  return bSame;
}

bool bStayvoOffered(U32 nIndex) {
  BOOLEAN ipne = FALSE;
  // Requires IPNE TRUE, a real index and a waypoint whose icon is not already the Stayvo icon.
  return H_DATABASE_bFetchBoolean(FCID("IPNE"), &ipne) && ipne && nIndex != NAV_NONE_ID &&
         T_NAV_u8GetWaypointIcon((U16)nIndex) != KEELAR_STAYVO_ICON;
}

}  // namespace

void T_NAV_vRemoveSnapshotThumbnail(void) {
  // The register flag clears even without a preview; the layer is unregistered only when one was
  // shown.
  s_bRegisterThumbnailLayer = FALSE;
  if (s_pSnapshotThumbnailPreview == nullptr) return;
  (void)U_VIEW_bUnRegisterLayer(SNAPSHOT_THUMBNAIL_LAYER);
  s_pSnapshotThumbnailPreview = nullptr;
}

// ICWP is published before any menu work; the chart view always uses the full-window split.
void T_NAV_vUpdateCursorWaypoint(U32 nCursorWaypoint) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), nCursorWaypoint, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  const LAYER_ID eView = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE eSplit = eView == CHART_VIEW_PRIORITY ? SPLIT_FULL_WINDOW : U_VIEW_eCurrentSplit();
  // No waypoint: the preview, the Waypoint item and the route items go.
  if (nCursorWaypoint == NAV_NONE_ID) {
    T_NAV_vRemoveSnapshotThumbnail();
    (void)U_MENU_bUnregisterHotMenuItem(Waypoint, eView, eSplit);
    T_NAV_vRefreshRoutesUnderCursor((U32)eView, (U32)eSplit, NAV_NONE_ID);
    return;
  }
  // One extra entry when Stayvo is offered: 4 + 1 gives all five local actions, 2 + 1 all three
  // network ones.
  const U32 n = bStayvoOffered(nCursorWaypoint) ? 1 : 0;
  if (T_NAV_TWR_bIsLocalWaypoint((U16)nCursorWaypoint)) {
    (void)U_MENU_bRegisterHotActionListMenu(Waypoint, nullptr, MENU_MARK, s_aLocalChoices, s_aLocalActions, 4 + n,
                                            M_BASIC, eView, eSplit, FCID("ICWP"), s_aLocalConfirm);
    // The saved routes through it, one item each (five at most).
    T_NAV_vRefreshRoutesUnderCursor((U32)eView, (U32)eSplit, (U16)nCursorWaypoint);
  } else {
    // Another unit's waypoint gets no route items and no Edit or Delete.
    T_NAV_vRefreshRoutesUnderCursor((U32)eView, (U32)eSplit, NAV_NONE_ID);
    (void)U_MENU_bRegisterHotActionListMenu(Waypoint, nullptr, MENU_MARK, s_aNetworkChoices, s_aNetworkActions, 2 + n,
                                            M_BASIC, eView, eSplit, FCID("ICWP"), s_aNetworkConfirm);
  }
  // The snapshot taken at the waypoint: kept while the new cursor waypoint
  // lies where the shown one was taken; the overlay registers the layer of
  // a new one (none registered for a waypoint without a snapshot).
  if (bPreviewAt(nCursorWaypoint)) return;
  // A different location: the old preview goes, a thumbnail is looked up by the waypoint, and the
  // flag rises only when one is found.
  T_NAV_vRemoveSnapshotThumbnail();
  s_pSnapshotThumbnailPreview = T_MMC_pFindThumbNailInListByLocation((U16)nCursorWaypoint);
  s_bRegisterThumbnailLayer = s_pSnapshotThumbnailPreview != nullptr ? TRUE : FALSE;
}

void T_NAV_vRegisterLastWaypointMenu(void) {
  // Six entries include Stayvo, five stop at Grid; the choice is fixed at registration from CLWC,
  // and the item goes into every navigation view keyed by CLWC.
  const U32 n = bStayvoOffered(u32Key(FCID("CLWC"))) ? 6 : 5;
  for (const VIEW_AND_SPLIT& v : s_aNavViews) {
    (void)U_MENU_bRegisterHotActionListMenu(Waypoint_MRC, nullptr, MENU_LAST_CREATED_WYPT, s_aLastChoices,
                                            s_aLastActions, n, M_BASIC, v.eView, v.eSplit, FCID("CLWC"),
                                            s_aLastConfirm);
  }
  s_bLastWaypointMenuCreated = TRUE;
}

void T_NAV_vEditCursorWaypoint(void) {
  // The click sounds only on success; on FALSE nothing is signalled here.
  if (T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup((U16)u32Key(FCID("ICWP")))) vClick(TRUE);
}
void T_NAV_vEditLastWaypoint(void) {
  if (T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup((U16)u32Key(FCID("CLWC")))) vClick(TRUE);
}
// Both delete actions read their id at call time from the database key.
void T_NAV_vDeleteCursorWaypoint(void) { T_NAV_vDeleteSelectedWaypoint(u32Key(FCID("ICWP"))); }
void T_NAV_vDeleteLastWaypoint(void) { T_NAV_vDeleteSelectedWaypoint(u32Key(FCID("CLWC"))); }

void T_NAV_vDeleteSelectedWaypoint(U32 nIndex) {
  // The whole deletion runs under RES_NAV_DATA; a waypoint in the current route or any saved route
  // is refused with an error and a bad click.
  NavLock lock;
  const U16 u16Id = (U16)nIndex;
  if (T_NAV_bWaypointUsedInRoute(u16Id, T_NAV_pGetCurrentRoute()) || T_NAV_bWaypointUsedInSavedRoute(u16Id)) {
    T_NAV_vSetNavUIError(Cannot_delete_used_waypoint);
    vClick(FALSE);
    return;
  }
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), u16Id);
  // Copied before deletion so U_KEELAR_vDeleteWaypoint still receives its data; nothing is sent
  // when it was not stored.
  WAYPOINT copy{};
  const WAYPOINT* pWaypoint = T_NAV_TWR_pGetWaypoint(u16Id);
  const bool bHad = pWaypoint != nullptr;
  if (bHad) copy = *pWaypoint;
  (void)T_NAV_bDeleteWaypoint(u16Id, FALSE);
  if (bHad) U_KEELAR_vDeleteWaypoint(&copy);
  // The last waypoint gone: nothing left to move the cursor to.
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  vClick(TRUE);
}

void T_NAV_vUnregister_Last_Waypoint_Menu(void) {
  // Unregistered in every navigation view; the flag clears afterwards.
  for (const VIEW_AND_SPLIT& v : s_aNavViews) (void)U_MENU_bUnregisterHotMenuItem(Waypoint_MRC, v.eView, v.eSplit);
  s_bLastWaypointMenuCreated = FALSE;
}

void T_NAV_vUnregister_CursorTo_Waypoint_Menu(void) {
  // Only a registered name is unregistered, from each chart view; the name and the flag are
  // cleared in any case.
  if (s_pCursorToWaypointMenuName != nullptr) {
    for (const VIEW_AND_SPLIT& v : s_aChartViews) {
      (void)U_MENU_bUnregisterHotMenuItem(s_pCursorToWaypointMenuName, v.eView, v.eSplit);
    }
  }
  s_pCursorToWaypointMenuName = nullptr;
  s_bCursorToWaypointMenuCreated = FALSE;
}
