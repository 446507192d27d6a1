// The waypoint dialogs of the manager (edit, create, save as), the default
// waypoint names and the search for an equal stored waypoint.
#pragma once

#include <stddef.h>

#include "source/common/nav_types.h"
#include "source/base/types.h"

struct POPUP_EDIT_WINDOW;

void T_NAV_GROUP_vEditWaypoint(void);
void T_NAV_GROUP_vNewWaypoint(void);
void T_NAV_GROUP_vSaveAsWaypoint(void);
BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveWaypoint(void* pData, U32 u32Index);
BOOLEAN T_NAV_GROUP_vUpdateSaveAsDataWaypoint(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vWaypointSaveAs(void* pData, U32 u32Index);
// The hook of every icon category row: the icon row that follows takes the
// category's list, its first icon shown.
void T_NAV_GROUP_vEditIconCategoryChange(POPUP_EDIT_WINDOW* pWindow);
// The next default waypoint name "WP%03d" (advances SWID); the exit key of
// Create New Waypoint takes the counter back.
char* NAV_GROUP_pGetDefaultWaypointName(void);
char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE(void);
// The slot of an equal stored waypoint of this unit (hide bit not
// compared), or 0xFFFF.
U16 NAV_GROUP_u16FindWaypoint(const WAYPOINT* pWaypoint);
// The verify-and-edit entry of the navigation task: the Edit Waypoint
// dialog for one waypoint, opened without the browsing screen; refused
// (note, bad click, FALSE) for a point of the navigated route.
BOOLEAN NG_bOpenEditWaypointFor(U16 u16WaypointId);
// Trailing blanks off, never the first character (the name field's rule).
void NG_vTrimName(char* pcName, size_t size);

// Menu leaves.
void NG_vEditWaypointLeaf(BOOLEAN bUnused);
void NG_vNewWaypointLeaf(BOOLEAN bUnused);
void NG_vSaveAsWaypointLeaf(BOOLEAN bUnused);
