// Small reads of the waypoint store and the distance between two points,
// shared by the simulator, the one-second update and the route start.
#pragma once

#include "common/g_types.h"
#include "common/nav_types.h"
#include "common/types.h"

// Copies the position of the waypoint; nothing for 0xFFFF or a free slot.
// Takes RES_NAV_DATA around the copy.
void T_NAV_vCopyWaypointPoint(U16 u16Id, POINT* pPoint);
// The id of the first used slot whose position equals the point exactly
// (table 0, and tables 1-3 when asked), 0xFFFF when none.
U16 T_NAV_nFindWaypointAtPosition(const POINT* pPoint, BOOLEAN bIncludeOtherUnits);
// Rhumb-line distance between two Mercator-metre points in the internal
// distance unit (metres), at float precision.
double T_NAV_fDistanceBetweenPoints(const POINT* pptA, const POINT* pptB);
