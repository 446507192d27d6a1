// The target waypoint (ITWP) and the trolling-grid centre (IGWP): at most one
// of each, setting one cancels the other, and while one is set its remove
// action is offered in the 14 navigation panes. Runs on the navigation task.
#pragma once

#include "source/base/types.h"

// Set from the other control head: no notice sent back.
void T_NAV_vAddWaypointTarget(U32 nIndex);
void T_NAV_vAddWaypointGrid(U32 nIndex);
// Set here: the other control head is told.
void T_NAV_vTargetWaypoint(U32 nIndex);
void T_NAV_vGridWaypoint(U32 nIndex);
void T_NAV_vTargetCursorWaypoint(void);
void T_NAV_vGridCursorWaypoint(void);
void T_NAV_vTargetLastWaypoint(void);
void T_NAV_vGridLastWaypoint(void);
// Clearing: the "Now" forms only clear; the actions also tell the other
// head and click.
void T_NAV_vRemoveTargetNow(void);
void T_NAV_vRemoveGridNow(void);
void T_NAV_vRemoveTarget(void);
void T_NAV_vRemoveGrid(void);
// Position hold at the cursor waypoint (ICWP): refused with a note and a
// bad click beyond the autopilot's reach.
void T_NAV_vStayvoCursorWaypoint(void);
// The same for the last waypoint created (CLWC).
void T_NAV_vStayvoLastWaypoint(void);
