// Go-to: navigating to the waypoint under the cursor, to the cursor itself
// (a temporary waypoint is made there), to the last waypoint created or to
// a point picked from a list; and the "cursor to" actions that put the
// chart cursor on a chosen point. Runs on the navigation task; the current
// route (t_nav_route.h) does the navigating.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/nav/t_nav_point_index.h"

// The saved routes that use the cursor waypoint (−1 for an empty slot).
extern S32 s_aRoutesUnderCursor[5];

void T_NAV_vHandleGoTo(void);
void T_NAV_vHandleGoTo_Waypoint(U32 nCursorWaypoint, BOOLEAN bSignalKeyClick);
void T_NAV_vHandleGoTo_GoToCursorPosition(void);
// Installed as T_NAV_vGoToWaypointInMenu (source/ui/ui_upcalls.h).
void NAV_GOTO_vGoToWaypointInMenu(void);
void T_NAV_vGoToWaypoint(U32 nIndex);
void T_NAV_vGoToLastWaypoint(void);
void T_NAV_vSelectPointToGoTo(void);
void T_NAV_vGoToPoint(ST_POINT_TYPE_INDEX* pPoint);
void T_NAV_vSelectWaypointToCursorTo(void);
void T_NAV_vSelectTWRPointToCursorTo(void);
void T_NAV_vCursorToWaypoint(U32 nIndex);
void T_NAV_vCursorToTWRPoint(ST_POINT_TYPE_INDEX* pPoint);
void T_NAV_vMoveCursorToWaypoint(POINT* pptCursorMM);
// ICWP, or 0xFFFF when it cannot be read.
U32 T_NAV_nCursorWaypoint(void);
// The common step of every go-to to a waypoint: TRUE when it was taken.
BOOLEAN T_NAV_bAddWaypointToCurrentRoute(U32 nIndex);
// The cursor position published with its degrees (ICLT, ICLN, ICTD, ICND)
// and the boat-to-cursor bearing and distance; shared with the keys.
void T_NAV_vPublishCursor(const POINT* pptCursorMM);
