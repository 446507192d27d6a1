// Calls of the navigation data store into later subsystems: the waypoint
// manager, the unit-link accessory, the navigation task and the sharing of
// waypoints with other units. Each default does the least its callers need
// (source/lsvc/l_upcall.h) until the subsystem installs its own.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"

// ------------------------------------------------------------ waypoint manager
// The next default waypoint name "WP%03d" of the highest waypoint counter + 1,
// that number also written to SWID; the text lives in a static buffer.
L_UPCALL_DECLARE(char*, T_NAV_GROUP_pGetDefaultWaypointName, (void))
// The default name of a new route, "RT%03d" of the next free route slot;
// null when no slot is free. Default: an empty name.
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
// Notices to the sharing task. Called while RES_NAV_DATA is held they post
// without waiting for the sharing task, which takes RES_NAV_DATA itself.
// The waypoint edit may change the record it is given (a temporary
// waypoint made shared becomes an ordinary one). Default: no link, nothing
// sent, 0.
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendStorageUpdate, (void))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendWayPointAdd, (const WAYPOINT* pWaypoint))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendWayPointEdit, (U16 u16Id, WAYPOINT* pWaypoint))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendWayPointDel, (const WAYPOINT* pWaypoint))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendRouteAdd, (const ROUTE* pRoute))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendRouteSave, (U16 u16Index, const ROUTE* pRoute))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendRouteDelete, (const ROUTE* pRoute))

// ------------------------------------------------------------ navigation task
// A waypoint was deleted: the navigation task forgets it as the cursor
// waypoint, the last created waypoint, the target or the grid centre, and
// refreshes its cursor-to action. Default: no navigation task, nothing held.
L_UPCALL_DECLARE(void, T_NAV_vForgetDeletedWaypoint, (U16 u16Id))
// A route was deleted: the navigation task ends navigation along it and
// removes its last-saved-route menu. Default: nothing navigated.
L_UPCALL_DECLARE(void, T_NAV_vForgetDeletedRoute, (U16 u16Index))
// Asks the navigation task to refresh the hidden state of the items at its
// next one-second update. Default: nothing.
L_UPCALL_DECLARE(void, T_NAV_vActivateUpdateHideStatus, (void))
// Called by a card import between its files and tracks, on the navigation
// task and without the navigation data's lock: the task serves what has
// come in meanwhile (its one-second update, its mail, a MARK) so that it
// does not stand still for the whole import. Default: nothing to serve.
L_UPCALL_DECLARE(void, T_NAV_vServeDuringImport, (void))

// ------------------------------------------------------------ trolling-motor autopilot link
// Asks the autopilot to follow the recorded track of the slot back along
// the trail. Default: no autopilot, nothing sent.
L_UPCALL_DECLARE(void, U_KEELAR_vFollowRetravo, (U32 u32Slot))

// ------------------------------------------------------------ navigation task
// The current track, read under RES_NAV_DATA. Default: no navigation
// task, null (no track).
L_UPCALL_DECLARE(TRACK*, T_NAV_pGetCurrentTrackPtr, (void))

// A store slot of table 0 is being cleared: the current route drops the
// waypoint. Default: no current route, nothing to drop.
L_UPCALL_DECLARE(void, T_NAV_vUpdateCurrentRouteArray, (U16 u16Slot))

// A copy of the route being navigated (its points behind one start point),
// read under RES_NAV_DATA. Default: no navigation task, an empty route.
L_UPCALL_DECLARE(void, T_NAV_vCopyCurrentRoute, (ROUTE* pRoute))

// ------------------------------------------------------------ waypoint manager and the group tree
// Shows the text unchanged in the manager's popup note for u32Countdown
// seconds. Default: no manager, the text goes to the trace.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vSetNavUIRawNoteWithTimeout, (const char* pcText, U32 u32Countdown))
// The id to link into a group of the given share side: the item itself or
// a copy of it on that side made by the manager in its editing modes
// (0xFFFF when no copy could be made). Default: no manager, the item itself.
L_UPCALL_DECLARE(U16, T_NAV_GROUP_u16CopyContentForAddLink,
                 (BOOLEAN bDestinationLocked, U16 u16GroupId, U16 u16ItemId))
// The manager re-enters its listing after the store changed. Default:
// nothing listed.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vRefreshDirectory, (void))

// ------------------------------------------------------------ trolling-motor autopilot link
// Hands the lists of waypoint slots and recorded-track indexes to delete on
// the autopilot to its task, which owns the heap blocks from then on (either
// may be null with a count of 0). Default: no autopilot, the blocks are freed.
L_UPCALL_DECLARE(void, U_KEELAR_vDeleteWptsSternixs,
                 (U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount, U16* pu16Sternixs))

// ------------------------------------------------------------ exchange of navigation data
// Queues a yes/no question on the navigation task's confirmation queue; the
// answer's action runs on the navigation task. The statement is kept by
// address. Default: no confirmation queue, the question is traced and
// neither action runs.
L_UPCALL_DECLARE(void, T_NAV_DATA_vQueueConfirmation,
                 (const char* pcStatement, void (*pfYes)(void), void (*pfNo)(void)))
// Fills the 6002-byte list with a U16 count and the ids the user selected
// in the waypoint manager. Default: no manager, nothing selected.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vExportSelectedDataItems, (U8* pu8List))
// The manager leaves its selection mode. Default: nothing to leave.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vReturnToBrowseState, (void))
// The manager's default group-name counter passes a group added by an
// import. Default: no manager, no counter.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vUpdateGroupNameCounter, (void))
// The linked head: one more (or one less) change made while offline, a
// delete of all shared data, a storage request, and the bulk transfers of
// the gateway (which owns the flag lists handed to it and frees them).
// Defaults: no link, nothing sent, 0; the lists are freed.
L_UPCALL_DECLARE(void, U_CONJUNX_vIncOfflineOperation, (void))
L_UPCALL_DECLARE(void, U_CONJUNX_vDecOfflineOperation, (void))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendDeleteSharedNavData, (void))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendStorageRequest, (void))
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vStartBulkDeleteAll, (S32 s32RouteStatistic))
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vStartBulkAdd,
                 (U16 u16Waypoints, U8* pu8WaypointFlags, U16 u16Routes, U8* pu8RouteFlags))
// Asks the autopilot to erase all its waypoints, tracks and routes.
// Default: no autopilot, nothing sent.
L_UPCALL_DECLARE(void, U_KEELAR_vDeleteAllTWR, (void))
