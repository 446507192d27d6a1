// Calls of the navigation data store into later subsystems: the waypoint
// manager, the unit-link accessory, the navigation task and the sharing of
// waypoints with other units. Each default does the least its callers need
// (lsvc/l_upcall.h) until the subsystem installs its own.
#pragma once

#include "common/nav_types.h"
#include "common/types.h"
#include "lsvc/l_upcall.h"

// ------------------------------------------------------------ waypoint manager
// The next default waypoint name "WP%03d" of the highest waypoint counter + 1,
// that number also written to SWID; the text lives in a static buffer.
L_UPCALL_DECLARE(char*, T_NAV_GROUP_pGetDefaultWaypointName, (void))
// The default name of a new route, "RT%03d" of the next free route slot;
// null when no slot is free.
L_UPCALL_DECLARE(char*, T_NAV_GROUP_pGetDefaultRouteName, (void))
// Removes every link to the item from the group and the groups below it.
// Default: no group tree, nothing to remove.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vDeleteAllInstancesFromGroup, (U16 u16GroupId, U16 u16ItemId))

// ------------------------------------------------------------ unit-link accessory
// TRUE while this unit takes part in the link. Default: no link, FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_GATEWAY_NAV_bIsParticipating, (void))
// Free waypoint places (of 2950) and route places (of 50) on the linked
// head; 0 or less for none. Default: no link, all free.
L_UPCALL_DECLARE(S16, T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints, (void))
L_UPCALL_DECLARE(S16, T_GATEWAY_NAV_s16GetConjunxEmptyRoutes, (void))
// Routes this unit may still share for its role in the link, never below
// 0. Default: no link, every free route slot.
L_UPCALL_DECLARE(S16, T_GATEWAY_NAV_s16AvailableLocalRoutes, (void))
// Notices to the gateway task; they may wait for it while RES_NAV_DATA is
// held, so the gateway never takes RES_NAV_DATA. Default: no link, nothing
// sent, 0.
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendStorageUpdate, (void))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendWayPointAdd, (const WAYPOINT* pWaypoint))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendWayPointEdit, (U16 u16Id, const WAYPOINT* pWaypoint))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendWayPointDel, (const WAYPOINT* pWaypoint))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendRouteAdd, (const ROUTE* pRoute))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendRouteSave, (U16 u16Index, const ROUTE* pRoute))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendRouteDelete, (const ROUTE* pRoute))

// ------------------------------------------------------------ navigation task
// Reports of changes of waypoint table u16Table to the other units (u16Count
// waypoints from u16Id). Default: no network sharing, nothing reported.
L_UPCALL_DECLARE(void, T_NAV_NETWORK_vAddWaypoint, (U16 u16Id, U16 u16Count))
L_UPCALL_DECLARE(void, T_NAV_NETWORK_vEditWaypoint, (U16 u16Id, U16 u16Count))
L_UPCALL_DECLARE(void, T_NAV_NETWORK_vDeleteWaypoint, (U16 u16Id, U16 u16Count))
// A waypoint was deleted: the navigation task forgets it as the cursor
// waypoint, the last created waypoint, the target or the grid centre, and
// refreshes its cursor-to action. Default: no navigation task, nothing held.
L_UPCALL_DECLARE(void, T_NAV_vForgetDeletedWaypoint, (U16 u16Id))
// A route was deleted: the navigation task ends navigation along it and
// removes its last-saved-route menu. Default: nothing navigated.
L_UPCALL_DECLARE(void, T_NAV_vForgetDeletedRoute, (U16 u16Index))

// ------------------------------------------------------------ group tree
// The id of the root group. Default: no group tree yet, 0xFFFF (which names
// no group, so removing links from it does nothing).
L_UPCALL_DECLARE(U16, T_NAV_GROUP_DATA_nGetRootGroup, (void))

// ------------------------------------------------------------ trolling-motor autopilot link
// Sets the record's u64UID. Default: SHA-1 over the unit's MAC address (its
// system status page's: 02:54:58 and the low 24 bits of SMAC), the name up
// to its terminator, nCount and u32DateTime (4 bytes each, least
// significant first); low word H0, high word (H1 AND 0x0FFF) OR 0x6000.
L_UPCALL_DECLARE(void, U_KEELAR_COMMON_vGenerateSternixUID, (STERNIX* pSternix))
// Asks the autopilot to follow the recorded track of the slot back along
// the trail. Default: no autopilot, nothing sent.
L_UPCALL_DECLARE(void, U_KEELAR_vFollowRetravo, (U32 u32Slot))

// ------------------------------------------------------------ navigation task
// The current track, read under RES_NAV_DATA. Default: no navigation
// task, null (no track).
L_UPCALL_DECLARE(TRACK*, T_NAV_pGetCurrentTrackPtr, (void))
