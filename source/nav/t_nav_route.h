// The current route: everything the unit navigates, as one list of
// waypoint ids (the origin at entry 0, then the destinations in order), the
// drawing list of its positions, and the state that goes with it. A go-to is
// a route of two points; a go-to while navigating appends the waypoint.
//
// Threads: the route and its state are changed under RES_NAV_DATA (mutex 9,
// recursive for its owner) by the navigation task, the autopilot link and
// the unit-link gateway; the one-second update reads them on the navigation
// task. Lock order: RES_NAV_DATA before RES_NAV_CONF (mutex 11); the
// confirmation answers run after the queue's lock is released.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"

constexpr U32 NAV_ROUTE_POINT_LIST = 50;

// ------------------------------------------------------------ state
// Read directly by the chart overlays and the one-second update.
extern ROUTE s_CurrentRoute;                       // nCount 0: nothing navigated
extern POINT s_ptRoutePoint[NAV_ROUTE_POINT_LIST];  // drawn route, Mercator metres
extern S32 s_nRoutePointUsed;                      // valid entries of s_ptRoutePoint
extern S32 s_nRoutePointTarget;                    // entry steered to
extern POINT s_ptRecalculateOrigin;                // boat where the leg was last restarted
extern BOOLEAN s_bRecalculate;                     // the leg starts at s_ptRecalculateOrigin
extern POINT s_ptOWT;                              // where the current leg began
extern U32 s_u32TimeOWT;                           // and when (IDTM)
extern U32 s_u32NavStartTime;                      // when navigation began; 0 = not started
extern F32 s_fDistTraveled;                        // -1 = not started
extern BOOLEAN s_bCurrentRouteHasChanged;
extern BOOLEAN s_bCurrentRouteIsInReverse;
extern ROUTE* s_pCurrentRoute;          // the saved route travelled; null for a go-to
extern S16 s_s16UnifiedRouteSave;       // -1 = none
extern BOOLEAN s_bUnifiedTempRoute;
extern WAYPOINT s_RouteStartWaypoint;   // "BEGIN"
extern S16 s_s16RouteStartWPIndex;      // -1 = no start record
// The travel state of saved routes that ending resets.
extern BOOLEAN s_bShortenedRoute;
extern S32 s_s32MiddleWPIndex;          // -1 = none
extern BOOLEAN s_bInitialTravelBackwards;
extern BOOLEAN s_bStartedRouteInMiddle;
extern BOOLEAN s_bCurrentActiveRouteMenuCreated;

// Read here, owned by the man-overboard and current-track modules: the
// man-overboard waypoint (0xFFFF = none) and whether the current track is
// being recorded.
U16 T_NAV_u16MOBWaypoint(void);
BOOLEAN T_NAV_bIsTrackEnabled(void);

// The 14 chart panes in which the navigation quick-menu items are
// registered and removed, always in this order.
constexpr U32 NAV_VIEWS = 14;
extern const VIEW_AND_SPLIT s_aNavViews[NAV_VIEWS];

// Empties the current route (record zeroed, not-shared bit set) and its
// drawing list; the navigation task's start state. Caller holds RES_NAV_DATA.
void T_NAV_vResetCurrentRoute(void);

// ------------------------------------------------------------ route points
// Inside the caller's hold of RES_NAV_DATA.
void T_NAV_vClearRoutePoint(void);
void T_NAV_vAddRoutePoint(const POINT* ptNew);
void T_NAV_vReplaceRoutePoint(const POINT* ptNew);
void T_NAV_vInsertRoutePoint(const POINT* ptNew);
void T_NAV_vNextTarget(void);
// Restarts the current leg at the boat (ITRK from the boat to the
// destination) when navigating with a valid fix.
void T_NAV_vRecalculate(void);

// ------------------------------------------------------------ operations
// A go-to from ptOrigin (origin waypoint found there or a temporary "START"
// made) to the waypoint nIndex; FALSE with an error note when the store is
// full.
BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U32 nIndex, const POINT* ptOrigin);
// The same from the boat's position; FALSE with "Fix_Required" without a fix.
BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U32 nIndex);
// A new go-to, or the waypoint appended to the route being followed.
BOOLEAN T_NAV_bWaypointToCurrentRoute(U32 nIndex);
// Saves the current route (without its origin) as a saved route; a bad key
// click when nothing is navigated or nothing could be saved.
void T_NAV_vSaveCurrentRoute(void);
void T_NAV_vSetRouteHasChanged(void);
ROUTE* T_NAV_pGetCurrentRoute(void);
ROUTE* T_NAV_vGetCurrentRoute(void);
// TRUE when the saved route u32RteId shares a waypoint with the current route.
BOOLEAN T_NAV_bIsRouteActive(U32 u32RteId);
