// Local navigation changes told to the navigation-data sharing task
// (mailbox 43), so that the linked head mirrors them: waypoints and routes
// added, edited and deleted, the route travelled, man overboard, grid and
// target waypoints, commands for the other head, storage requests and
// updates, and the deletion of all shared data. Also the count of shared
// changes not yet settled (SGNC) and the switch that holds back single sends
// during bulk operations.
//
// Every sender runs in its caller's thread. A sender that waits for the
// sharing task to take its message (semaphore 146) does so one caller at a
// time; one called while its thread holds the navigation-data mutex
// (RES_NAV_DATA) posts without waiting, as the sharing task takes that mutex
// itself between its messages. The navigation task's and the store's calls
// reach these through the functions UNITLINK_vInstall installs over their
// upward calls.
#pragma once

#include "source/base/types.h"
#include "source/common/nav_types.h"

// Payload of GW_ND_NavData_Command.
enum NAVDATA_COMMANDS : U16 {
  NDC_NO_COMMAND = 0,
  NDC_CANCEL_MOB = 1,
  NDC_REMOVE_GRID = 2,
  NDC_REMOVE_TARGET = 3,
  NDC_CANCEL_NAVIGATION = 4,
  NDC_SKIP_WAYPOINT = 5,
  NDC_BLOCK_REMOTE_MENUS = 6,
  NDC_UNBLOCK_REMOTE_MENUS = 7,
  NDC_ROTATE_GRID = 128,
};

// Payload of GW_ND_NavDataDelete_Command.
enum NAVDATA_DELETE_COMMANDS : U32 {
  NDDC_DELETE_ALL = 1,
  NDDC_DELETE_ALL_SHARED = 2,
  NDDC_DELETE_ALL_LOCKED = 3,
};

// Commands for the other head: sent only while this unit takes part in the
// link, without waiting. Each returns 0.
U16 CONJUNX_u16SendMOBCancel(void);
U16 CONJUNX_u16SendGridCancel(void);
U16 CONJUNX_u16SendTargetCancel(void);
U16 CONJUNX_u16SendStopNavigation(void);
U16 CONJUNX_u16SendSkipWaypoint(void);
U16 U_CONJUNX_u16SendRemoteMenuBlock(BOOLEAN bBlock);
// 0x8000 OR the grid angle of SNGA (0-127).
U16 U_CONJUNX_u16SendRotateGrid(void);
// A copy of the waypoint of that id (grid and target: only a shared one).
U16 CONJUNX_u16SendMOBStart(U16 u16Id);
U16 CONJUNX_u16SendAddToTravelRoute(U16 u16Id);
U16 CONJUNX_u16SendGridWaypoint(U16 u16Id);
U16 CONJUNX_u16SendTargetWaypoint(U16 u16Id);
// The route travelled, by slot or as given; in reverse the copy's count
// field gains 0x10000, its hidden and not-shared bits kept.
U16 CONJUNX_u16SendTravelRoute(U16 u16Slot, BOOLEAN bReverse);
U16 CONJUNX_u16SendCurrentRoute(const ROUTE* pRoute, BOOLEAN bReverse);

// The payload of the route ids (GW_RT_Add_Route to GW_RT_Travel_Route):
// atRoute[0] the route (or the route before the change), atRoute[1] the
// route after it; aatPoints[i][k] the record of atRoute[i]'s point k, zero
// where its waypoint was gone.
struct GW_ROUTE_CHANGE {
  ROUTE atRoute[2];
  WAYPOINT aatPoints[2][NAV_ROUTE_POINTS];
};

// Storage: the request goes out also without a link (not while a
// synchronisation runs); the update only with single sends on, no
// synchronisation running and the link accessory found.
U16 CONJUNX_u16SendStorageRequest(void);
U16 CONJUNX_u16SendStorageUpdate(void);
// While taking part: asks the sharing task to delete all shared data and
// returns its completion code (0 when posted without waiting); else 0.
U16 CONJUNX_u16SendDeleteSharedNavData(void);

// Per-item changes: counted in SGNC when shared, sent while taking part,
// else a storage update. The waypoint edit gets the stored waypoint's id and
// the changed record before it is stored; a temporary waypoint made shared
// has its record's status set to an ordinary waypoint's.
U16 CONJUNX_u16SendWayPointAdd(const WAYPOINT* pWaypoint);
U16 CONJUNX_u16SendWayPointDel(const WAYPOINT* pWaypoint);
U16 CONJUNX_u16SendWayPointEdit(U16 u16Id, WAYPOINT* pWaypoint);
//
// A route change goes to the sharing task as a GW_ROUTE_CHANGE: the route
// (a change: the route before, then after it) with its points' records as
// they stood when it was sent. The store goes on meanwhile (a route deleted
// with its point, a point taken out of the route and then deleted), and the
// other head finds its route only by the points it held.
U16 CONJUNX_u16SendRouteAdd(const ROUTE* pRoute);
U16 CONJUNX_u16SendRouteDelete(const ROUTE* pRoute);
// Called when a route slot is stored, with the new record; compares it with
// the slot's copy from before the edit.
U16 CONJUNX_u16SendRouteSave(U16 u16Slot, const ROUTE* pRoute);

// SGNC up by one (1 when missing), or down by one while taking part.
void CONJUNX_vIncOfflineOperation(void);
void CONJUNX_vDecOfflineOperation(void);

// FALSE holds back the per-item senders and the storage update; TRUE (any
// non-zero value) lets them send again. Returns TRUE.
BOOLEAN U_CONJUNX_bEnableSingleSend(BOOLEAN bEnable);
