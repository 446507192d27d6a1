// The navigation edit dialogs' set-up: their functions become the upward
// calls the libraries below make into them.
#include "source/navedit/navedit_install.h"

#include "source/chart/chart_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/navedit/t_nav_edit.h"
#include "source/serial/serial_upcalls.h"
#include "source/unitlink/unitlink_upcalls.h"

// Each line passes one dialog function to the install hook of the matching upward call. The pairs
// are one to one, so a new upward call needs its own line here.
void NAVEDIT_vInstall(void) {
  T_NAV_EDIT_bHandleKeys_Install(&NAV_EDIT_bHandleKeys);
  T_NAV_EDIT_vResetState_Install(&NAV_EDIT_vResetState);
  T_NAV_EDIT_vReset_Install(&NAV_EDIT_vReset);
  T_NAV_EDIT_bSelectTWRPointSetup_Install(&NAV_EDIT_bSelectTWRPointSetup);
  T_NAV_EDIT_bSelectWaypointSetup_Install(&NAV_EDIT_bSelectWaypointSetup);
  T_NAV_EDIT_bSelectLakeListSetup_Install(&NAV_EDIT_bSelectLakeListSetup);
  // The lake-list copy and the AIS list calls go to T_NAV hooks, not T_NAV_EDIT ones.
  T_NAV_vCopyLakeListPoint_Install(&NAV_EDIT_vCopyLakeListPoint);
  T_NAV_EDIT_vCurrentTrackAppearanceSetup_Install(&NAV_EDIT_vCurrentTrackAppearanceSetup);
  T_NAV_EDIT_vTrackDefaultsSetup_Install(&NAV_EDIT_vTrackDefaultsSetup);
  T_NAV_EDIT_vAisLimitsSetUp_Install(&NAV_EDIT_vAisLimitsSetUp);
  T_NAV_vAisTargetListSetup_Install(&NAV_EDIT_vAisTargetListSetup);
  T_NAV_vCursorToAisPoint_Install(&NAV_EDIT_vCursorToAisPoint);
  T_NAV_vDeleteTargetListIndex_Install(&NAV_EDIT_vDeleteTargetListIndex);
  // Both waypoint state table functions are installed, the update and the reset, so the waypoint
  // dialog's moves can be switched with or without the Share row.
  T_NAV_EDIT_vUpdateWyptStateTable_Install(&NAV_EDIT_vUpdateWyptStateTable);
  T_NAV_EDIT_vResetWyptStateTable_Install(&NAV_EDIT_vResetWyptStateTable);
  // The unit link's sharing screens wear the dialogs' title box.
  T_GATEWAY_NAV_vDrawTitleBox_Install(&T_NAV_vDrawTitleBoxString);
}
