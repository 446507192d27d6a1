// The records in which waypoints and routes travel through the link
// accessory's navigation-data registers: the 15-register waypoint block,
// the route header, and the numbered messages of one route or of a route
// before and after a change.
#pragma once

#include "source/base/types.h"
#include "source/common/nav_types.h"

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
};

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
