// The read side of the waypoint store: the waypoint at or near a position,
// copies of a waypoint or one of its fields, counts, and lists of waypoint
// ids sorted by name, time or distance for the edit dialogs. Nothing here
// changes a table.
//
// Threads: any. The copies take RES_NAV_DATA around the copy; the counts,
// searches and the list builder hold it for their whole run.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// The first used slot whose position equals the point exactly: table 0 (and
// tables 1-3 when asked), each up to its highest-used index; 0xFFFF when none.
U16 T_NAV_nFindWaypointAtPosition(const POINT* pPoint, BOOLEAN bIncludeNetwork);
// The nearest waypoint (by |dx| + |dy|) in a box ahead of the point: up to
// s32Length metres along the direction (degrees) and s32Width to either
// side; the point itself is never the answer. 0xFFFF when none.
U16 T_NAV_nFindNearbyWaypoint(const POINT* pPoint, S32 s32Width, S32 s32Length, U16 u16Direction);

// Copies out of the tables; nothing for 0xFFFF. The record, name and icon
// serve the menus' upward calls T_NAV_vCopyWaypoint, T_NAV_vCopyWaypointName
// and T_NAV_u8GetWaypointIcon (source/ui/ui_upcalls.h).
void T_NAV_TWR_vCopyWaypoint(U16 u16Id, WAYPOINT* pWaypoint);
void T_NAV_vCopyWaypointPoint(U16 u16Id, POINT* pPoint);
// At most u32Limit - 1 characters and a NUL at pcName[u32Limit - 1].
void T_NAV_TWR_vCopyWaypointName(U16 u16Id, char* pcName, U32 u32Limit);
U8 T_NAV_TWR_u8GetWaypointIcon(U16 u16Id);

// Slots of status 1 or 3 in all four tables.
S32 T_NAV_TWR_nGetWaypointCount(void);
BOOLEAN T_NAV_bWaypointsExist(void);
BOOLEAN T_NAV_bWaypointsExistEX(NAV_DATA_SPACE* pSpace);
// Over table 0: shared and locked waypoints (status 1-3) and free slots.
void T_NAV_vGetWaypointStatus(S16* ps16Shared, S16* ps16Locked, S16* ps16Free);

enum NAV_WPT_SORT_ORDER {
  NAV_WPT_SORT_BY_NAME = 0,
  NAV_WPT_SORT_BY_TIME = 1,
  NAV_WPT_SORT_BY_DISTANCE = 2,
  NAV_WPT_SORT_BY_WAYPOINTS = 3,
  NAV_WPT_SORT_BY_STAYVOS = 4,
  NAV_WPT_SORT_BY_ROUTES = 5,
  NAV_WPT_SORT_BY_STERNIXS = 6,
};
// Man-overboard waypoints first, then the permanent (and, when asked, the
// temporary) ones, each group sorted by the order (any value of 3 or more
// sorts by name). pu16List holds up to 4 × 3000 ids.
void T_NAV_vGetSortedWaypoints(U32 eOrder, U16* pu16Count, U16* pu16List, BOOLEAN bIncludeTemporary,
                               BOOLEAN bIncludeNetwork);
int T_NAV_nCompareWaypointsByName(const void* pA, const void* pB);
int T_NAV_nCompareWaypointsByTime(const void* pA, const void* pB);
int T_NAV_nCompareWaypointsByDistance(const void* pA, const void* pB);
