// Ending navigation (at once, or after asking whether to save a route of
// more than two points), skipping the destination, arrival at a waypoint
// (next leg or end), restarting the leg at the boat ("Reset XTE") and the
// rest of the route for the other control head.
//
// Threads: the quick-menu actions and the prompt's answers run on the
// navigation task; arrival also on the alarm task (the user's dismissal);
// the autopilot link and the unit-link gateway call in on their tasks.
// Route edits hold RES_NAV_DATA. Lock order: RES_NAV_DATA (mutex 9) before
// RES_NAV_CONF (mutex 11): the save prompt may be queued with mutex 9 held,
// and the queue runs an answer only after it has released mutex 11.
#pragma once

#include "source/base/types.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_alarm.h"

// The completion function of the ending in progress, or null; called once
// by the end at once, then cleared.
extern NAV_COMPLETION_FUNCTION* s_pEndNavigationComplete;
// The navigation task's auto-zoom restore timer (allocated by the task at
// its start), or null. Ending starts it once: 5000 ms,
// SEMA_NAVI_AUTOZOOM_RESTORE.
TIMER_INFO* T_NAV_pAutoZoomTimer(void);

void T_NAV_vEndNavigationNow(void);
void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, NAV_COMPLETION_FUNCTION* pfnComplete);
void T_NAV_vEndNavigation(BOOLEAN bEndNavConfirm, NAV_COMPLETION_FUNCTION* pfnComplete);
void T_NAV_vCancelNavigation(void);
void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, NAV_COMPLETION_FUNCTION* pfnComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute);
// Answers of the save prompt.
void T_NAV_vSaveRouteAndEndNavigation(void);
void T_NAV_vEndNavigationOnly(void);
void T_NAV_vSkipNextWaypoint(void);
void T_NAV_vSkipCurrentRouteWaypoint(void);
void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RteNdx);
// The arrival function handed to the alarms: next leg, or the end.
void T_NAV_vOnArrival(NAV_COMPLETION_FUNCTION* pfnComplete);
void T_NAV_vResetXTE(void);
void T_NAV_vSendRemainingCurrentRoute(void);
// Starts the auto-zoom restore timer when it exists.
void T_NAV_vRestoreAutoZoom(void);
