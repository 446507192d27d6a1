// Calls of the navigation task into later subsystems: the chart view, the
// navigation overlays, the lake charts, the navigation dialogs, the unit
// network and the trolling-motor autopilot link. Each default does the
// least its callers need (lsvc/l_upcall.h) until the subsystem installs its
// own.
#pragma once

#include "common/nav_types.h"
#include "common/types.h"
#include "lsvc/l_upcall.h"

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
