// Small read-only services on waypoints and positions: copies out of the
// waypoint tables, the search for a waypoint at an exact position, and the
// rhumb-line distance and bearing between two points in Mercator metres.
//
// Threads: any. The copies and the search take RES_NAV_DATA (mutex 9,
// recursive for its owner) around their reads; the distance functions keep
// no state.
#pragma once

#include "common/nav_types.h"
#include "common/types.h"

// ------------------------------------------------------------ copies and searches

// The first used slot (status 1, 2 or 3) whose position equals *pPoint
// exactly: table 0, then tables 1-3 when bIncludeNetwork, each from slot 0
// up to its highest used index. 0xFFFF when none.
U16 T_NAV_nFindWaypointAtPosition(const POINT* pPoint, BOOLEAN bIncludeNetwork);
// Copy the 28-byte record, its position or its name; nothing for 0xFFFF or
// an id that names no slot. The record's copy serves the upward call
// T_NAV_vCopyWaypoint (source/ui/ui_upcalls.h).
void NAV_POINTS_vCopyWaypoint(U16 u16Id, WAYPOINT* pWaypoint);
void T_NAV_vCopyWaypointPoint(U16 u16Id, POINT* pPoint);
// At most u32Limit - 1 characters of the name and a terminator in
// pcName[u32Limit - 1]; nothing for a limit of 0.
void T_NAV_vCopyWaypointName(U16 u16Id, char* pcName, U32 u32Limit);
// The icon number; 0 for 0xFFFF. Serves the upward call
// T_NAV_u8GetWaypointIcon (source/ui/ui_upcalls.h).
U8 NAV_POINTS_u8GetWaypointIcon(U16 u16Id);

// ------------------------------------------------------------ distance and bearing

// Rhumb-line bearing in degrees true from A to B.
double T_NAV_dBearingBetweenPoints(const POINT* pptA, const POINT* pptB);
// Rhumb-line distance from A to B in metres (the internal distance unit),
// rounded to float precision; 0 between a point and itself.
double T_NAV_fDistanceBetweenPoints(const POINT* pptA, const POINT* pptB);
float T_NAV_fRadarDistanceBetweenPoints(const POINT* pptA, const POINT* pptB);
// Publishes ICBH (bearing, first) and ICBD (distance) from the boat to the
// cursor at P_NORMAL without time-out.
void NAV_POINTS_vUpdateCursorDistAndBearing(const POINT* pptBoatMM, const POINT* pptCursorMM);
// Bearing from the boat (ILAT/ILON, valid) to the waypoint at position
// u32Target of the current route; 0.0 without a fix, a route or the
// waypoint.
float T_NAV_vGetTargetBearing(U32 u32Target);
