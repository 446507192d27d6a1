// Calls of the navigation task into later subsystems: the chart view, the
// navigation overlays, the lake charts, the navigation dialogs, the unit
// network and the trolling-motor autopilot link. Each default does the
// least its callers need (lsvc/l_upcall.h) until the subsystem installs its
// own.
#pragma once

#include "common/nav_types.h"
#include "common/types.h"
#include "lsvc/l_upcall.h"

// ------------------------------------------------------------ unit-link accessory
// Notices to the other control head about the current route. Default: no
// link, nothing sent, 0.
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendStopNavigation, (void))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendSkipWaypoint, (void))
// The rest of the route (in the saved route's order; bReverse adds 0x10000
// to the count word of the copy sent).
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendCurrentRoute, (const ROUTE* pRoute, BOOLEAN bReverse))

// ------------------------------------------------------------ trolling-motor autopilot link
// Commands to the autopilot. Default: no autopilot, nothing sent.
L_UPCALL_DECLARE(void, U_KEELAR_vSendCommandOneParam, (U32 u32Command, U32 u32Param))
L_UPCALL_DECLARE(void, U_KEELAR_vSkipNextRoutePt, (void))
// The recorded track the autopilot follows: its current, target and origin
// points, the bearing to the target (whole degrees) and the distance left
// (feet). Default: no autopilot; the points are left as they are, 0.
L_UPCALL_DECLARE(void, T_KEELAR_vGetSternixCurrentPt, (POINT* pPoint))
L_UPCALL_DECLARE(void, T_KEELAR_vGetSternixTargetPt, (POINT* pPoint))
L_UPCALL_DECLARE(void, T_KEELAR_vGetSternixOriginPt, (POINT* pPoint))
L_UPCALL_DECLARE(U32, T_KEELAR_u32GetKeelarBearingDeg, (void))
L_UPCALL_DECLARE(U32, T_KEELAR_u32GetKeelarRemainDistFt, (void))

// ------------------------------------------------------------ waypoint manager
// Recomputes for every waypoint whether it lies in a visible group.
// Default: no manager, every waypoint stays as it is.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vCheckWaypointInVisibleGroup, (void))
// The manager's one-second countdown of its own notes. Default: no notes.
L_UPCALL_DECLARE(void, T_NAV_vHandleUpdateNAVUITimer, (void))
// Closes the manager (a reset at the given priority). Default: nothing open.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vReset, (U32 u32Priority))

// ------------------------------------------------------------ navigation edit dialogs
// Rebuilds the dialogs' waypoint state table. Default: no dialogs.
L_UPCALL_DECLARE(void, T_NAV_EDIT_vUpdateWyptStateTable, (void))
// Closes the edit dialogs. Default: nothing open.
L_UPCALL_DECLARE(void, T_NAV_EDIT_vReset, (U32 u32Priority))

// ------------------------------------------------------------ navigation overlays and info windows
// Closes the navigation info windows. Default: nothing open.
L_UPCALL_DECLARE(void, T_NAV_INFO_vReset, (U32 u32Priority))
// The "View Snapshot" action of the waypoint info menu. Default: no
// snapshot held, the bad click.
L_UPCALL_DECLARE(void, T_NAV_vViewSnapshot, (void))
