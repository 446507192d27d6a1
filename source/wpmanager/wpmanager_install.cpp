// The waypoint manager's set-up: its functions become the upward calls the
// libraries below make into it.
#include "source/wpmanager/wpmanager_install.h"

#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/ui/ui_upcalls.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/wpmanager/t_nav_group.h"
#include "source/wpmanager/wpmanager_upcalls.h"
#include "source/wpmanager/t_wpm_edit.h"
#include "source/wpmanager/t_wpm_edit_waypoint.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/t_wpm_waypoint_settings.h"

namespace {
// The overlay asks by waypoint id.
BOOLEAN bWaypointInVisibleGroup(U16 u16Id) { return T_NAV_GROUP_bCheckWaypointIsInVisibleGroup((U32)u16Id); }
}  // namespace

// Each line hands one of the manager's functions to the matching _Install hook of a lower library,
// so that library's upward call reaches the manager instead of its default. The activation call
// stays last, so every hook is set before it runs.
void WPMANAGER_vInstall(void) {
  T_NAV_GROUP_vShutdown_Install(&NAV_GROUP_vShutdown);
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout_Install(&NAV_GROUP_vSetNavUIRawNoteWithTimeout);
  T_NAV_GROUP_vRefreshDirectory_Install(&NAV_GROUP_vRefreshDirectory);
  T_NAV_GROUP_vSetup_Install(&NAV_GROUP_vSetup);
  T_NAV_GROUP_vDeleteAllInstancesFromGroup_Install(&NAV_GROUP_vDeleteAllInstancesFromGroup);
  T_NAV_GROUP_u16CopyContentForAddLink_Install(&NAV_GROUP_u16CopyContentForAddLink);
  T_NAV_GROUP_vExportSelectedDataItems_Install(&NAV_GROUP_vExportSelectedDataItems);
  T_NAV_GROUP_vHandleNewData_Install(&NAV_GROUP_vHandleNewData);
  T_NAV_GROUP_vWindowExist_Install(&NAV_GROUP_vWindowExist);
  T_NAV_GROUP_vSetCurrentHighlight_Install(&NAV_GROUP_vSetCurrentHighlight);
  T_NAV_GROUP_vSetWaypointVisible_Install(&NAV_GROUP_vSetWaypointVisible);
  // Route editing is entered through a verify-and-edit set-up: the manager gets the route to check
  // before its dialog opens.
  T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup_Install(&NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup);
  // Route, group and autopilot-track dialogs and windows.
  T_NAV_GROUP_pGetDefaultRouteName_Install(&NAV_GROUP_pGetDefaultRouteName);
  T_NAV_GROUP_vUpdateGroupNameCounter_Install(&NAV_GROUP_vUpdateGroupNameCounter);
  // The Sternix pair: the edit set-up and the info call, both served by the manager.
  T_NAV_GROUP_vEditSelectedSternix_Setup_Install(&NAV_GROUP_vEditSelectedSternix_Setup);
  T_NAV_GROUP_vSelectedSternixInfo_Install(&NAV_GROUP_vSelectedSternixInfo);
  // The waypoint counterpart of the route verify-and-edit set-up installed above.
  T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup_Install(&NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup);
  T_NAV_GROUP_vCheckWaypointInVisibleGroup_Install(&NAV_GROUP_vCheckWaypointInVisibleGroup);
  T_NAV_GROUP_bCheckWaypointIsInVisibleGroup_Install(&bWaypointInVisibleGroup);
  // The navigation task's UI-update timer is handled by the manager too; its hook sits under
  // T_NAV, not T_NAV_GROUP.
  T_NAV_vHandleUpdateNAVUITimer_Install(&NAV_GROUP_vHandleUpdateNAVUITimer);
  T_NAV_GROUP_vReset_Install(&NAV_GROUP_vReset);
  // Key handling goes to the manager, which reports through its BOOLEAN result whether a key was
  // taken.
  T_NAV_GROUP_bHandleKeys_Install(&NAV_GROUP_bHandleKeys);
  T_NAV_GROUP_vReturnToBrowseState_Install(&NAV_GROUP_vReturnToBrowseState);
  T_NAV_GROUP_pGetDefaultWaypointName_Install(&NAV_GROUP_pGetDefaultWaypointName);
  // The two calls declared in t_wpm_waypoint_settings.h: the icon choice of the mark key and the
  // Waypoint Settings dialog's set-up.
  T_NAV_GROUP_vSelectWaypointIconForMark_Install(&NAV_GROUP_vSelectWaypointIconForMark);
  T_NAV_GROUP_vWaypointSettings_Setup_Install(&NAV_GROUP_vWaypointSettings_Setup);
  // The flags of waypoints in visible groups are computed on the
  // navigation task's first visibility tick, once the store is loaded.
  T_NAV_vActivateUpdateHideStatus();
}
