// Installs the navigation task's functions into the upward calls of the
// subsystems below it.
#include "source/nav/nav_install.h"

#include "lsvc/lsvc_upcalls.h"
#include "source/history/history_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_views.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/ui_upcalls.h"

namespace {

// The callers' buffers hold a name of 12 characters and its terminator; a
// name that cannot be had comes back empty.
void vCopyName(U16 u16Index, char* pcName) {
  if (pcName == nullptr) return;
  pcName[0] = '\0';
  T_NAV_vCopyWaypointName(u16Index, pcName, 13);
}

}  // namespace

void NAV_vInstall(void) {
  T_NAV_vSetNavUINote_Install(&NAV_ALARM_vSetNavUINote);
  T_NAV_vSetNavUINoteWithTimeout_Install(&NAV_ALARM_vSetNavUINoteWithTimeout);
  T_NAV_ALARM_vSetNavUIRawNote_Install(&NAV_ALARM_vSetNavUIRawNote);
  T_NAV_vCopyWaypoint_Install(&NAV_POINTS_vCopyWaypoint);
  T_NAV_vCopyWaypointName_Install(&vCopyName);
  T_NAV_u8GetWaypointIcon_Install(&NAV_POINTS_u8GetWaypointIcon);
  T_NAV_vUpdateCursorDistAndBearing_Install(&NAV_POINTS_vUpdateCursorDistAndBearing);
  T_NAV_vGoToWaypointInMenu_Install(&NAV_GOTO_vGoToWaypointInMenu);
  T_NAV_bIsMyChartCursorView_Install(&T_NAV_bIsChartCursorPane);
  T_NAV_vMain_Install(&T_NAV_vTask);
  T_NAV_bGPSDetected_Install(&T_NAV_bGPSDetectedFlag);
}
