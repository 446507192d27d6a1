// Small read-only services on waypoints and positions: copies out of the
// waypoint tables, the search for a waypoint at an exact position, and the
// rhumb-line distance and bearing between two points in Mercator metres.
//
// Threads: any. The copies and the search take RES_NAV_DATA (mutex 9,
// recursive for its owner) around their reads; the distance functions keep
// no state.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// The copies out of the waypoint tables and the search at a position are
// the store's (source/navstore/t_nav_wpt_search.h).
#include "source/navstore/t_nav_wpt_search.h"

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
