// The host's test opening of the dialogs nothing in the unit opens.
#include <stdlib.h>
#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/navstore/t_nav_wpt_search.h"

using namespace navedit;

namespace {

// Titles of the dialogs the hook opens.
NAV_LOCAL_TEXT(Select_Track, "Select Track");
NAV_LOCAL_TEXT(Edit_Track, "Edit Track");
NAV_LOCAL_TEXT(Edit_Waypoint, "Edit Waypoint");
NAV_LOCAL_TEXT(Select_Route, "Select Route");
NAV_LOCAL_TEXT(Route_Info, "Route Info");
NAV_LOCAL_TEXT(Edit_Route, "Edit Route");

// Callback from the track list: the chosen slot opens in the track editor.
void vEditChosenTrack(U16 u16Slot) {
  log_me("NAV EDIT: track %u chosen", (unsigned)u16Slot);
  T_NAV_EDIT_vEditTrackSetup(u16Slot, nullptr, nullptr, Edit_Track);
  vClick(true);
}

// Callback from the route list with the direction row: the direction is ignored and the route
// opens in route information.
void vShowChosenRoute(U16 u16Slot, BOOLEAN bReverse) {
  (void)bReverse;
  T_NAV_EDIT_vRouteInfoSetup(u16Slot, Route_Info);
  vClick(true);
}

// Callback from the route list without the direction row: the chosen route opens in the route
// editor, with the direction ignored.
void vEditChosenRoute(U16 u16Slot, BOOLEAN bReverse) {
  (void)bReverse;
  T_NAV_EDIT_vEditRouteSetup(u16Slot, nullptr, nullptr, Edit_Route);
  vClick(true);
}

enum class HOOK { NONE, TRACKS, WAYPOINT, SHARE_WAYPOINTS, ROUTES, ROUTE_EDITOR, SHARE_ROUTES };

// The dialog the host's variable names, read once: the environment does not
// change while the unit runs.
HOOK eHook(void) {
  // The lambda runs once, at the first call. An unset variable, or any name not in the table
  // (compared exactly), gives NONE.
  static const HOOK s_eHook = [] {
    static const struct {
      const char* pcName;
      HOOK eHook;
    } kNames[] = {
        {"tracks", HOOK::TRACKS},
        {"waypoint", HOOK::WAYPOINT},
        {"share-waypoints", HOOK::SHARE_WAYPOINTS},
        {"routes", HOOK::ROUTES},
        {"route-editor", HOOK::ROUTE_EDITOR},
        {"share-routes", HOOK::SHARE_ROUTES},
    };
    const char* pcHook = getenv("TESSIX_NAV_EDIT_HOOK");
    if (pcHook == nullptr) return HOOK::NONE;
    for (const auto& n : kNames) {
      if (strcmp(pcHook, n.pcName) == 0) return n.eHook;
    }
    return HOOK::NONE;
  }();
  return s_eHook;
}

}  // namespace

// Only GO TO on key down, with a hook named and no dialog open, is taken; in every other case
// false leaves the key to its other handlers.
bool navedit::bOpenByTestHook(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg->key != KEY_MASK_GOTO || pMsg->state != KEY_DOWN) return false;
  const HOOK hook = eHook();
  if (hook == HOOK::NONE) return false;
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // The state is only read under the lock; the setups are called after it is released.
  const bool bFree = s_eNavEditState == NAV_EDIT_NONE;
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  if (!bFree) return false;
  bool bOpened = false;
  // Each setup reports whether it opened, and a failure is logged.
  if (hook == HOOK::SHARE_ROUTES) {
    bOpened = T_NAV_EDIT_bShareRoutesSetup() != FALSE;
    if (!bOpened) log_me("NAV EDIT: no saved route to share");
  } else if (hook == HOOK::ROUTES || hook == HOOK::ROUTE_EDITOR) {
    const bool bInfo = hook == HOOK::ROUTES;
    bOpened = T_NAV_EDIT_bSelectRouteSetup(bInfo ? TRUE : FALSE, bInfo ? &vShowChosenRoute : &vEditChosenRoute,
                                           nullptr, Select_Route) != FALSE;
    if (!bOpened) log_me("NAV EDIT: no saved route to choose from");
  } else if (hook == HOOK::SHARE_WAYPOINTS) {
    bOpened = T_NAV_EDIT_bShareWaypointSetup() != FALSE;
    if (!bOpened) log_me("NAV EDIT: no waypoint to share");
  } else if (hook == HOOK::TRACKS) {
    bOpened = T_NAV_EDIT_bSelectTrackSetup(&vEditChosenTrack, nullptr, Select_Track) != FALSE;
    if (!bOpened) log_me("NAV EDIT: no saved track to choose from");
  } else {
    // The first saved waypoint by name.
    U16 u16Count = 0;
    // Static, so it sits off the stack; its four times NAV_WAYPOINTS entries are passed as the
    // sort buffer.
    static U16 s_au16Ids[4 * NAV_WAYPOINTS];
    T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_BY_NAME, &u16Count, s_au16Ids, FALSE, FALSE);
    bOpened = u16Count > 0;
    if (bOpened) {
      // Opens the first id the name sort returned.
      T_NAV_EDIT_vEditWaypointSetup(s_au16Ids[0], nullptr, nullptr, Edit_Waypoint);
    } else {
      log_me("NAV EDIT: no saved waypoint to edit");
    }
  }
  // Once the hook runs, the key counts as taken even when nothing opened: the click is bad, and
  // the view update is signalled only when a dialog opened.
  vClick(bOpened);
  if (bOpened) (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return true;
}
