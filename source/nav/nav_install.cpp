// Installs the navigation task's functions into the upward calls of the
// subsystems below it.
#include "source/nav/nav_install.h"

#include "source/lsvc/lsvc_upcalls.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/history/history_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_current.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_mark.h"
#include "source/nav/t_nav_menu_items.h"
#include "source/nav/t_nav_mob.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_track.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/serial/serial_upcalls.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/ui_upcalls.h"

// Puts one navigation-task function into each upward-call slot of the subsystems below, replacing
// that slot's default. main calls it after SERIAL_vInstall and before CHART_vInstall, so every
// slot is filled before LS_main runs the start sequence.
void NAV_vInstall(void) {
  T_NAV_vUpdateCurrentRouteArray_Install(&NAV_CURRENT_vUpdateCurrentRouteArray);
  T_NAV_vCopyCurrentRoute_Install(&NAV_CURRENT_vCopyCurrentRoute);
  T_NAV_vActivateUpdateHideStatus_Install(&NAV_vActivateUpdateHideStatus);
  T_NAV_vServeDuringImport_Install(&NAV_vServeDuringImport);
  // The alarm module supplies all three note setters: the plain note, the note with a timeout and
  // the raw note.
  T_NAV_vSetNavUINote_Install(&NAV_ALARM_vSetNavUINote);
  T_NAV_vSetNavUINoteWithTimeout_Install(&NAV_ALARM_vSetNavUINoteWithTimeout);
  T_NAV_ALARM_vSetNavUIRawNote_Install(&NAV_ALARM_vSetNavUIRawNote);
  T_ALARM_vTaskReady_Install(&NAV_ALARM_vAlarmTaskReady);
  T_NAV_vUpdateCursorDistAndBearing_Install(&NAV_POINTS_vUpdateCursorDistAndBearing);
  T_NAV_vGoToWaypointInMenu_Install(&NAV_GOTO_vGoToWaypointInMenu);
  // The task's own body goes into a slot through the same mechanism as the other calls.
  T_NAV_vMain_Install(&T_NAV_vTask);
  T_NAV_bGPSDetected_Install(&T_NAV_bGPSDetectedFlag);
  T_NAV_pGetCurrentTrackPtr_Install(&NAV_TRACK_pCurrentTrack);
  T_NAV_bIsMOBInProgress_Install(&NAV_MOB_bIsMOBInProgress);
  T_NAV_vHandleMark_Install(&NAV_MARK_vHandleMark);
  T_NAV_vHandleNamedMarkWithIcon_Install(&NAV_MARK_vHandleNamedMarkWithIcon);
  // The data queue's confirmation slot takes the confirmation set-up, whose name differs from the
  // slot's.
  T_NAV_DATA_vQueueConfirmation_Install(&T_NAV_CONF_vSetup);
  T_NAV_vSetupAISMenuItems_Install(&NAV_vSetupAISMenuItems);
}
