// Cursor waypoint and last waypoint actions (see t_nav_cursor_wp.h).
#include "source/nav/t_nav_cursor_wp.h"

#include "common/db_types.h"
#include "lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_views.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

BOOLEAN s_bLastWaypointMenuCreated = FALSE;
BOOLEAN s_bCursorToWaypointMenuCreated = FALSE;
const char* const* s_pCursorToWaypointMenuName = nullptr;

namespace {

NAV_LOCAL_TEXT(Waypoint, "Waypoint");
NAV_LOCAL_TEXT(Waypoint_MRC, "Waypoint");
NAV_LOCAL_TEXT(Edit, "Edit");
NAV_LOCAL_TEXT(Delete, "Delete");
NAV_LOCAL_TEXT(Cannot_delete_used_waypoint, "Waypoint cannot be deleted because it is used in a route");

// The local waypoint's actions; the target, grid and position-hold actions
// join them once those operations exist.
const DB_TEXT_RECORD s_aLocalChoices[] = {Edit, Delete};
const MENU_LIST_FUNC s_aLocalActions[] = {
    [](U32) { T_NAV_vEditCursorWaypoint(); },
    [](U32) { T_NAV_vDeleteCursorWaypoint(); },
};
const BOOLEAN s_aLocalConfirm[] = {FALSE, TRUE};

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

U32 u32Key(FOURCHARID key) {
  U32 v = NAV_NONE_ID;
  return H_DATABASE_bFetchU32(key, &v) ? v : NAV_NONE_ID;
}

struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

}  // namespace

void T_NAV_vUpdateCursorWaypoint(U32 nCursorWaypoint) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), nCursorWaypoint, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  const LAYER_ID eView = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE eSplit = eView == CHART_VIEW_PRIORITY ? SPLIT_FULL_WINDOW : U_VIEW_eCurrentSplit();
  if (nCursorWaypoint == NAV_NONE_ID) {
    (void)U_MENU_bUnregisterHotMenuItem(Waypoint, eView, eSplit);
    return;
  }
  // A networked waypoint offers only the target, grid and position-hold
  // actions, which are not built yet: it gets no list.
  if (!T_NAV_TWR_bIsLocalWaypoint((U16)nCursorWaypoint)) return;
  (void)U_MENU_bRegisterHotActionListMenu(Waypoint, nullptr, MENU_MARK, s_aLocalChoices, s_aLocalActions,
                                          sizeof s_aLocalChoices / sizeof s_aLocalChoices[0], M_BASIC, eView,
                                          eSplit, FCID("ICWP"), s_aLocalConfirm);
}

void T_NAV_vEditCursorWaypoint(void) {
  if (T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup((U16)u32Key(FCID("ICWP")))) vClick(TRUE);
}
void T_NAV_vEditLastWaypoint(void) {
  if (T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup((U16)u32Key(FCID("CLWC")))) vClick(TRUE);
}
void T_NAV_vDeleteCursorWaypoint(void) { T_NAV_vDeleteSelectedWaypoint(u32Key(FCID("ICWP"))); }
void T_NAV_vDeleteLastWaypoint(void) { T_NAV_vDeleteSelectedWaypoint(u32Key(FCID("CLWC"))); }

void T_NAV_vDeleteSelectedWaypoint(U32 nIndex) {
  NavLock lock;
  const U16 u16Id = (U16)nIndex;
  if (T_NAV_bWaypointUsedInRoute(u16Id, T_NAV_pGetCurrentRoute()) || T_NAV_bWaypointUsedInSavedRoute(u16Id)) {
    T_NAV_vSetNavUIError(Cannot_delete_used_waypoint);
    vClick(FALSE);
    return;
  }
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), u16Id);
  WAYPOINT copy{};
  const WAYPOINT* pWaypoint = T_NAV_TWR_pGetWaypoint(u16Id);
  const bool bHad = pWaypoint != nullptr;
  if (bHad) copy = *pWaypoint;
  (void)T_NAV_bDeleteWaypoint(u16Id, FALSE);
  if (bHad) U_KEELAR_vDeleteWaypoint(&copy);
  vClick(TRUE);
}

void T_NAV_vUnregister_Last_Waypoint_Menu(void) {
  for (const VIEW_AND_SPLIT& v : s_aNavViews) (void)U_MENU_bUnregisterHotMenuItem(Waypoint_MRC, v.eView, v.eSplit);
  s_bLastWaypointMenuCreated = FALSE;
}

void T_NAV_vUnregister_CursorTo_Waypoint_Menu(void) {
  if (s_pCursorToWaypointMenuName != nullptr) {
    for (const VIEW_AND_SPLIT& v : s_aChartViews) {
      (void)U_MENU_bUnregisterHotMenuItem(s_pCursorToWaypointMenuName, v.eView, v.eSplit);
    }
  }
  s_pCursorToWaypointMenuName = nullptr;
  s_bCursorToWaypointMenuCreated = FALSE;
}
