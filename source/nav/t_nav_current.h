// Changes to the current route made by others: the trolling-motor autopilot
// (reload, update from a saved route, reverse, new go-to waypoint, leg
// origin), the other control head (a route edited there) and the store (a
// deleted waypoint). Each runs on its caller's task under RES_NAV_DATA.
//
// Id arrays are in the layout of ROUTE::anWaypoint: entry 0 the origin,
// then the destinations; counts and indexes from outside are checked
// against the 50 entries of the current route.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// pNewIndexArray holds nNewCnt + 1 ids (heap; freed on TRUE). FALSE, route
// unchanged: not navigating, nNewCnt above 49, NewIndex beyond nNewCnt.
BOOLEAN T_NAV_bReLoadCurrentRoute(U16 *pNewIndexArray, U16 NewIndex,
                                  U32 nNewCnt);
BOOLEAN T_NAV_bUpdateCurrentRoute(ROUTE *pUpdatedRoute, U16 NewIndex,
                                  BOOLEAN bReversed);
BOOLEAN T_NAV_bReverseCurrentRoute(void);
BOOLEAN T_NAV_bUpdateCurrentGoToWayPt(WAYPOINT *pWaypt, U16 WayptIndex);
void T_NAV_vUpdateKeelarOWT(POINT *ptNewOWT, BOOLEAN bInitStartTime);
void T_NAV_vUpdateCurrentRoute(ROUTE *pRoute);
void NAV_CURRENT_vUpdateCurrentRouteArray(U16 uCheckWptIndex);
// A copy of the route being navigated, under RES_NAV_DATA.
void NAV_CURRENT_vCopyCurrentRoute(ROUTE *pRoute);
