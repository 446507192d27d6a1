// The records in which waypoints and routes travel through the link
// accessory's navigation-data registers: the 15-register waypoint block,
// the route header, and the numbered messages of one route or of a route
// before and after a change.
#pragma once

#include "source/base/types.h"
#include "source/accessory/t_acc_comm.h"
#include "source/common/nav_types.h"
#include "source/unitlink/u_conjunx.h"

constexpr int GW_WAYPOINT_REGISTERS = 15;
constexpr int GW_ROUTE_HEADER_REGISTERS = 14;  // count, date, 20-character name
constexpr int GW_ROUTE_POINTS_PER_MESSAGE = 6;

// Registers of the link's navigation-data area.
constexpr U16 GW_REG_NAV_ATTENTION = 70;
constexpr U16 GW_REG_NAVDATA_COMMAND = 368;
constexpr U16 GW_REG_WAYPOINT_ADDED = 369;
constexpr U16 GW_REG_WAYPOINT_EDITED = 370;
constexpr U16 GW_REG_WAYPOINT_DELETED = 371;
constexpr U16 GW_REG_TARGET_WAYPOINT = 372;
constexpr U16 GW_REG_GRID_WAYPOINT = 373;
constexpr U16 GW_REG_TRAVEL_WAYPOINT = 374;
constexpr U16 GW_REG_MOB_WAYPOINT = 375;
constexpr U16 GW_REG_NAVDATA_DELETE_COMMAND = 376;
constexpr U16 GW_REG_NAVDATA_SYNC_COMMAND = 377;
constexpr U16 GW_REG_ROUTE_ADDED = 384;
constexpr U16 GW_REG_ROUTE_EDITED = 416;
constexpr U16 GW_REG_ROUTE_MODIFIED = 448;
constexpr U16 GW_REG_ROUTE_DELETED = 496;
constexpr U16 GW_REG_ROUTE_TRAVELLED = 528;

// One route transfer, read or written message by message. Message 0 is the
// header, 1 to L - 1 carry up to six points each, L is the trailer.
struct ROUTE_MULTI_MESSAGE {
  BOOLEAN bActive;
  BOOLEAN bOldNotNew;  // the current points are tOld_Route's
  BOOLEAN bTwoRoutes;  // a modified route: the old points, then the new
  BOOLEAN bTwoHeaders;  // an edited or modified route: both headers in message 0
  U16 u16Message_Number;
  U16 u16Max_Messages;  // L
  ROUTE tOld_Route;
  ROUTE tNew_Route;
  U16 u16Waypoint_Count;  // points in the current message
  U16 u16Index_Offset;
  // A written change's points as they were when it was sent ([0] tOld_Route's,
  // [1] tNew_Route's); without them the points are read from the store.
  BOOLEAN bPointsHeld;
  WAYPOINT aatPoints[2][NAV_ROUTE_POINTS];
};

// The link's capacity: waypoints and routes it holds at most.
constexpr S16 GW_MAX_WAYPOINTS = 2950;
constexpr S16 GW_MAX_ROUTES = 50;

// Register 368: NAVDATA_COMMANDS, register 376: NAVDATA_DELETE_COMMANDS
// (u_conjunx.h).
// Register 377.
enum NAVDATA_SYNC_COMMANDS : U16 {
  NDC_NO_SYNC_COMMAND = 0,
  NDC_START_SYNC_TRACKING = 1,
  NDC_STOP_SYNC_TRACKING = 2,
  NDC_START_BULKDELETE_TRACKED = 3,
  NDC_START_REMOTE_TRACKED_SYNC = 4,
  NDC_CANCEL_SYNC_VIEW = 5,
};
// The figures of the link and of both heads.
struct CONJUNX_STATUS {
  S16 ConjunxWyptFull, ConjunxWyptEmpty, ConjunxRteFull, ConjunxRteEmpty;
  S16 u1WyptShared, u1RteShared, u1WyptLocked, u1RteLocked;
  BOOLEAN u1Participating;
  U32 u1Model;
  S16 u1MaxWaypoints, u1MaxRoutes;
  S16 u2WyptShared, u2RteShared, u2WyptLocked, u2RteLocked;
  BOOLEAN u2Participating;
  U32 u2Model;
  S16 u2MaxWaypoints, u2MaxRoutes;
};

// The other head's identification block (registers 32 to 44).
struct CONTROL_HEAD_IDENTIFICATION {
  U16 u16UnitIdNumber;
  U16 u16SerialLineNumber;
  U32 u32DateCode;
  U16 u16WaypointVersion;
  U16 u16RouteVersion;
  U16 u16RevBits1;
  U16 u16RevBits2;
};

enum GATEWAY_PARTICIPATION_MODE : U32 {
  GATEWAY_SEND = 1,
  GATEWAY_RECEIVE = 2,
  GATEWAY_BOTH = 3,
  GATEWAY_TRACKED_SYNC = 4,
  GATEWAY_BULK_ADD = 5,
  GATEWAY_BULK_SHARE = 6,
  GATEWAY_BULK_DELETE = 7,
  GATEWAY_HASH_COMPARE = 8,
};

// The step of a synchronisation run under way: the timed ones go on with
// the task's tick, the others with replies.
enum SYNCHRONIZATION_MODES : U32 {
  SYNC_NOT_RUNNING = 0,
  SYNC_UNTIMED_OPERATION = 1,
  SYNC_SEND_WAYPOINT = 2,
  SYNC_RECEIVE_WAYPOINT = 3,
  SYNC_REMOVE_WAYPOINT = 4,
  SYNC_SEND_ROUTE = 5,
  SYNC_RECEIVE_ROUTE = 6,
  SYNC_REMOVE_ROUTE = 7,
  SYNC_TRACKPLOTTER_BRUTAL_REMOVE_ROUTE = 8,
  SYNC_DELETE_CJ_TRACKED_DEL_WAYPOINT = 9,
  SYNC_DELETE_CJ_TRACKED_DEL_ROUTE = 10,
  SYNC_DELETE_UNIT_TRACKED_DEL_WAYPOINT = 11,
  SYNC_DELETE_UNIT_TRACKED_DEL_ROUTE = 12,
  SYNC_SEND_UNIT_TRACKED_ADD_WAYPOINT = 13,
  SYNC_SEND_UNIT_TRACKED_ADD_ROUTE = 14,
  SYNC_DELETE_CJ_BULK_WAYPOINT = 15,
  SYNC_DELETE_CJ_BULK_ROUTE = 16,
  RECV_TRACKED_ADD_WAYPOINT = 17,
  RECV_TRACKED_DEL_WAYPOINT = 18,
  RECV_TRACKED_ADD_ROUTE = 19,
  RECV_TRACKED_DEL_ROUTE = 20,
};

// The record of one synchronisation run, allocated cleared when it starts
// and freed when it ends; the flag lists belong to it.
struct CONJUNX_SYNC_DATA {
  BOOLEAN bSyncFailed;
  GATEWAY_PARTICIPATION_MODE eSyncMode;
  BOOLEAN bFullDataSync;
  U16 u16WaypointCount, u16RouteCount;
  U16 u16WaypointsSent, u16RoutesSent;
  U16 u16WaypointsRecvd, u16RoutesRecvd;
  U16 u16MaxWayptUsed, u16MaxRouteUsed;
  U16 u16MaxWayptHash, u16MaxRouteHash;
  int nRegs;  // registers of the current table read, at most 50
  BOOLEAN bConjunxTracking;
  BOOLEAN bUnitTracking;
  U8* pWayptFlags;
  U8* pRouteFlags;
};

// What a run changed, kept after it for the completion view.
struct CONJUNX_SYNC_RESULTS {
  BOOLEAN bLocallyInitiated;
  BOOLEAN bUnitChanged;
  U16 u16UnitWayptAdds, u16UnitWayptDels, u16UnitWayptLocks, u16UnitWayptShares;
  U16 u16UnitRouteAdds, u16UnitRouteDels, u16UnitRouteLocks, u16UnitRouteShares;
  BOOLEAN bConjunxChanged;
  U16 u16ConjunxWayptAdds, u16ConjunxWayptDels, u16ConjunxRouteAdds, u16ConjunxRouteDels;
};
// A run's record and its results, allocated cleared (null when memory is
// short); freeing takes the flag lists with it and accepts null.
CONJUNX_SYNC_DATA* T_GATEWAY_NAV_pNewSyncData(void);
void T_GATEWAY_NAV_vFreeSyncData(CONJUNX_SYNC_DATA* pSync);
CONJUNX_SYNC_RESULTS* T_GATEWAY_NAV_pNewSyncResults(void);
void T_GATEWAY_NAV_vFreeSyncResults(CONJUNX_SYNC_RESULTS* pResults);

// The link's capacity figures from the waypoints and routes it reports.
void T_GATEWAY_NAV_vSetConjunxCapacity(CONJUNX_STATUS* pStatus, U16 u16Waypoints, U16 u16Routes);

// The waypoint block at register nRegister of a write request's buffer
// (status low 6 bits, icon, depth in cm, date, signed Mercator x and y,
// two name characters per register, the first in the high byte).
void T_GATEWAY_NAV_vInsertWayPoint(U8* pu8Request, int nRegister, const WAYPOINT* pWaypoint);
// The waypoint block at register nRegister of a read reply, into a cleared
// record: a received waypoint is neither hidden nor locked.
void T_GATEWAY_NAV_vExtractWayPoint(const U8* pu8Reply, int nRegister, WAYPOINT* pWaypoint);
// A route's header fields (count with bits 30 and 31 cleared, so that the
// reverse bit 16 goes with it; date; name).
void T_GATEWAY_NAV_vInsertRouteHeader(U8* pu8Request, int nRegister, const ROUTE* pRoute);
// Into the route: the count replaces its low 30 bits, the not-shared bit is
// cleared, then the date and the name.
void T_GATEWAY_NAV_vExtractRouteHeader(const U8* pu8Reply, int nRegister, ROUTE* pRoute);

// Starts a transfer at message 0: of one route (tNew_Route, or tOld_Route
// when bOld), of an edited route (the points before the change only) or of
// a modified one (before, then after). The routes are set by the caller.
enum GW_ROUTE_TRANSFER : U32 { GW_ROUTE_ONE_NEW, GW_ROUTE_ONE_OLD, GW_ROUTE_EDITED, GW_ROUTE_MODIFIED };
void T_GATEWAY_NAV_vStartRouteTransfer(ROUTE_MULTI_MESSAGE* pTransfer, GW_ROUTE_TRANSFER eKind);
// Moves on to the next message; FALSE when the trailer was the last.
BOOLEAN T_GATEWAY_NAV_bNextRouteMessage(ROUTE_MULTI_MESSAGE* pTransfer);
// The point of the selected route that point k of the current message is.
U16 T_GATEWAY_NAV_u16RoutePointIndex(const ROUTE_MULTI_MESSAGE* pTransfer, int k);
// Registers of the current message as written (bRead FALSE) or read; a
// header of two routes for edited and modified routes.
int T_GATEWAY_NAV_nRouteMessageRegisters(const ROUTE_MULTI_MESSAGE* pTransfer, BOOLEAN bRead);
// The selected route of the transfer.
ROUTE* T_GATEWAY_NAV_pCurrentRoute(ROUTE_MULTI_MESSAGE* pTransfer);

// A head's four storage counts, in the order of registers 52-55 and of
// the fields of CONJUNX_STATUS (route trailers name each one).
enum GW_STORAGE_COUNT : int {
  GW_COUNT_WYPT_SHARED,
  GW_COUNT_RTE_SHARED,
  GW_COUNT_WYPT_LOCKED,
  GW_COUNT_RTE_LOCKED,
  GW_STORAGE_COUNTS
};
// This head's (bOwn) or the other head's field of one count: unit 1's when
// that head is unit 1 (register 0 read 0), else unit 2's.
S16* T_GATEWAY_NAV_pStorageCount(CONJUNX_STATUS* pStatus, BOOLEAN bOwn, GW_STORAGE_COUNT eCount);

// Needs the sharing task's state (its route transfers and figures).
// This head's shared and locked waypoint counts into two registers of a
// write request, and into this head's fields of the link status record.
void T_GATEWAY_NAV_vInsertWayPointStatus(U8* pu8Request, int nRegister);
// The write request of the current message of the task's route write, at
// u16Register (the block's base plus the message number), message 0 with
// both headers for an edited or modified route; null when no buffer is free.
U8* T_GATEWAY_NAV_pSetupRouteWriteMsg(U16 u16Register);
// One read message into the task's route read; TRUE when it was the
// trailer (the route is complete). The points become this head's
// waypoints (found by content, else added), those of a travelled route
// (reply code 41) as temporary ones, those of a deleted route (code 40)
// only looked up (a missing one stays 0xFFFF); with bProcessStatus the trailer's
// sequence number is kept. A reply shorter than its message is taken as
// far as it holds, with a trace line.
BOOLEAN T_GATEWAY_NAV_vProcessRoute(const MSG_SEND_2_ACCESSORY* pReply, BOOLEAN bProcessStatus);

// Removals asked for by the link, under the navigation-data mutex: a route
// read for removal is removed (with its links under the root group) only
// when all its points are here and it is found; its slot, else 0xFFFF.
U16 T_GATEWAY_NAV_u16RemoveLinkRoute(const ROUTE* pRoute, BOOLEAN bUpdateStorage);
// A waypoint a stored route uses is locked (TRUE), any other removed with
// its links under the root group (FALSE).
BOOLEAN T_GATEWAY_NAV_bRemoveOrLockWaypoint(U16 u16Id, BOOLEAN bUpdateStorage);
