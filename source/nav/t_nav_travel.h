// Travelling saved routes: a saved route loaded into the current route
// behind an origin at the boat, forward or in reverse, from its start or from
// a chosen waypoint; "Reverse" turns the boat back along the same route.
//
// Threads: the actions run on the navigation task and hold RES_NAV_DATA
// around the load; the unit-link gateway calls T_NAV_vTravelMemoryRoute and
// the autopilot link T_NAV_vTravelRoute on their own tasks (the appends take
// the mutex each time).
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// u32StartAt 0: from the natural start of the direction; otherwise the
// index in the saved route of the first waypoint steered to.
void T_NAV_vTravelSavedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse);
void T_NAV_vTravelSelectedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse);
// TRUE: invalid data (nothing or not everything loaded).
BOOLEAN T_NAV_vTravelMemoryRoute(ROUTE *pRoute, U32 u32StartAt,
                                 BOOLEAN bReverse);
// Loads a route behind an origin at ptStart (at the boat when ptStart is
// null or has a zero coordinate) and steers to its first point; the route's
// own index, or 0xFFFF for a route not in the store. Forward, u16StartNdx is
// the position (from 1) of the first waypoint, 0 the first; in reverse, a
// value above 1 is one past the first waypoint used, else the whole route.
// Called with or without RES_NAV_DATA held.
void T_NAV_vTravelRoute(const ROUTE *pRoute, U16 u16RouteNdx, U16 u16StartNdx,
                        BOOLEAN bReverse, const POINT *ptStart);
void T_NAV_vTravelForward(void);
void T_NAV_vTravelReverse(void);
void T_NAV_vTravelCursoredRouteFromPoint(U32 u32Index, BOOLEAN bReverse);
void T_NAV_vReverseRoute(void);
// The route menus' slot actions: choice 0 forward from the cursor point,
// 1 reverse from it, 2 travel forward, 3 travel reverse.
void T_NAV_vGoToRouteSlot(U32 u32Slot, U32 u32Choice);
