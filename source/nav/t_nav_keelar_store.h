// Navigation items received from the trolling-motor autopilot, stored and
// filed into the default group. Threads: the autopilot task and the
// navigation task.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// Under mutex 9: the waypoint is stored and announced on the unit link;
// unless temporary it is made visible, linked into the default group and
// highlighted in the waypoint manager. Its id, or 0xFFFF when the store is
// full.
U16 T_NAV_u16SaveWaypointFromKeelar(const WAYPOINT* pWaypoint);
// Under mutex 9: a waypoint kept from the autopilot is made visible, linked
// into the default group and highlighted in the waypoint manager.
void T_NAV_vFileKeelarWaypoint(U16 u16Id);
// Under mutex 9: the route is stored (CLRT := its slot); a shared route
// makes the locked waypoints it uses shared and is announced; it is linked
// into the default group. Its slot, or 0xFFFF when the store is full.
U16 T_NAV_u16SaveRouteFromKeelar(ROUTE* pRoute);
// Links a recorded track stored for the autopilot into the default group
// unless a group already holds it.
void T_NAV_vLinkSternixToDefaultGroup(U16 u16Slot);
