// Routes and contours on the autopilot link: those the unit hands to the
// autopilot (requests 4, 7, 8 and 9), those the autopilot starts, changes
// and extends itself (its route mirrored as the unit's current route, its
// contour handed to the navigation task), and the route and contour state
// the autopilot's status changes keep.
//
// Threads: everything runs on the autopilot link task; the conversion is
// pure.
#pragma once

#include "source/autopilot/gmsg_keelar.h"
#include "source/base/types.h"
#include "source/common/nav_types.h"
#include "source/core/t_gmsg.h"

// The record of a stored route: name, count, times and one waypoint record
// per point (a new H_MEMORY block in daWaypts the caller frees, even when
// the result is FALSE). FALSE for a route without points, a point that is
// no waypoint, no memory, or a position that does not convert.
BOOLEAN T_KEELAR_bRouteToGmsg(GMSG_KELR_U_ROUTE* pGmsg, const ROUTE* pRoute);
// Frees the record's waypoint list.
void T_KEELAR_vFreeRouteGmsg(GMSG_KELR_U_ROUTE* pGmsg);
// Request 4: the stored route (index) to be travelled, toward its start
// when u32Flags is not 0, from point u32StartPt when not 0; nothing is sent
// for a route that is missing or does not convert.
void T_KEELAR_vFollowRouteIndex(U32 u32Index, U32 u32StartPt, U32 u32Flags);

// Request 7: a contour to follow (a 3072-byte block as a recorded track,
// the points longitude and latitude in millionths of a degree, its label
// in the name); the block stays the caller's. Requests 8 and 9: the
// contour extended (flag 32) or offset (64).
void T_KEELAR_vStartFollowContourData(STERNIX* pBlock);
void T_KEELAR_vUpdateFollowContour(STERNIX* pBlock, U32 u32Flag);
// A point-list block (H_MEMORY, 3072 bytes) of the points (longitude and
// latitude in millionths of a degree), with the label as its name; null
// without memory.
STERNIX* KEELAR_pNewContourBlock(const POINT* pPoints, U32 u32Count, const char* pcLabel);

// State the status changes keep.
void KEELAR_vRouteStarted(void);
// The route's end (status change 16, and a navigation that ends): INIP 0,
// the alarms, and the navigation task offers to save a changed route.
void KEELAR_vEndRoute(void);
// A position hold takes over: the route is only forgotten.
void KEELAR_vForgetRoute(void);
bool KEELAR_bRouteActive(void);
// The route followed is a temporary one (bit 18).
bool KEELAR_bRouteTemporary(void);
// The autopilot follows a contour: the contour items shown ("Contour
// Offset" only when this unit sent the contour).
void KEELAR_vContourStarted(void);
// This unit sent the contour followed (it extends and offsets it).
bool KEELAR_bContourInitiator(void);
// An extension asked of the navigation task will not be sent (its request
// dropped): the next ask goes through.
void KEELAR_vExtensionDropped(void);
// The autopilot asks for more of the contour: the navigation task traces
// further when this unit started the following and no extension is under
// way.
void KEELAR_vContourExtendReported(void);
// The following ends: the navigation task told, the contour items removed
// ("Retravo" back when the current track is recorded), the flags cleared.
void KEELAR_vContourEnded(void);
bool KEELAR_bContourActive(void);

// A position hold the autopilot starts ends the route it travels: the
// navigation ends, offering to save a changed route; the route counts as
// under way until the hold's status change forgets it.
void KEELAR_vEndRouteForStayvo(void);

// A route record received from the autopilot can be taken: 1 to 50 points,
// its count the same as its list of waypoint records.
bool KEELAR_bRouteRecordFits(const GMSG_KELR_U_ROUTE* pGmsg);
// The stored route being travelled (0xFFFF: the current route is not a
// stored one).
U16 KEELAR_u16ActiveRouteIndex(void);

// The autopilot's routes and contours, each giving the result it is
// answered with (1 done, 2 failed).
// A route it follows (bit 0 toward the start, 14 announced again, 17
// unified: a point named "Point" stands for the waypoint there, 18
// temporary): its points found among the unit's waypoints or stored, the
// route found among the stored ones or stored, and travelled as the
// current route.
U32 KEELAR_u32FollowRoute(const GMSG_KELR_U_ROUTE* pGmsg);
// The route it travels changed (with none under way, a route it follows):
// points replaced, dropped (its waypoint deleted) or added, the stored
// route written back, or the current route reloaded when it is none of the
// stored ones.
U32 KEELAR_u32UpdateRoute(const GMSG_KELR_U_ROUTE* pGmsg);
// A point added to its route; with no route under way and a hold, the
// route starts at the held waypoint.
U32 KEELAR_u32RouteAdd(const GMSG_KELR_U_WAYPOINT* pGmsg);
// A contour it follows (bit 14 announced again), handed to the navigation
// task; and the contour changed (0x80 reversed, else 0x20 extended, else
// 0x40 at a new offset).
U32 KEELAR_u32FollowContour(const GMSG_KELR_U_STERNIX* pGmsg);
U32 KEELAR_u32UpdateContour(const GMSG_KELR_U_STERNIX* pGmsg);

// The message handlers of the routes and contours the autopilot travels
// (rows of the link's handler table): each answers with the result (1
// done, 2 failed); the contour answers carry the record without points.
BOOLEAN T_KEELAR_bGmsgFollowRoute(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgUpdateRoute(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgRouteAdd(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgFollowContour(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgUpdateContour(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
