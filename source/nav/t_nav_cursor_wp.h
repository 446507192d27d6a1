// The cursor waypoint (the waypoint the chart cursor rests on, ICWP) with
// its quick actions in the current view, the edit and delete actions of the
// cursor waypoint and of the last waypoint created (CLWC), and the removal
// of the last-waypoint and cursor-to lists. Runs on the navigation task.
// The distance and bearing functions are in t_nav_points.h.
#pragma once

#include "source/base/types.h"

// ICWP := the index; registers or (for 0xFFFF) removes the "Waypoint" quick
// actions of the current view.
void T_NAV_vUpdateCursorWaypoint(U32 nCursorWaypoint);
void T_NAV_vEditCursorWaypoint(void);
void T_NAV_vEditLastWaypoint(void);
void T_NAV_vDeleteCursorWaypoint(void);
void T_NAV_vDeleteLastWaypoint(void);
// Deletes a waypoint that neither the current route nor a saved route uses;
// otherwise the error "Waypoint cannot be deleted because it is used in a
// route" and the bad click.
void T_NAV_vDeleteSelectedWaypoint(U32 nIndex);
void T_NAV_vUnregister_Last_Waypoint_Menu(void);
// The "Waypoint" list of the last waypoint created (CLWC) in the 14
// navigation panes: six actions, or five without the position hold.
void T_NAV_vRegisterLastWaypointMenu(void);
void T_NAV_vUnregister_CursorTo_Waypoint_Menu(void);
extern BOOLEAN s_bLastWaypointMenuCreated;
extern BOOLEAN s_bCursorToWaypointMenuCreated;
extern const char* const* s_pCursorToWaypointMenuName;

// The snapshot taken where the cursor waypoint lies (the card task's
// preview buffer), or null; while s_bRegisterThumbnailLayer is TRUE the
// chart overlay's next pass registers its thumbnail layer
// (SNAPSHOT_THUMBNAIL_LAYER) and clears the flag.
struct THUMBNAIL_HEADER_TYPE;
extern THUMBNAIL_HEADER_TYPE* s_pSnapshotThumbnailPreview;
extern BOOLEAN s_bRegisterThumbnailLayer;
// Removes the thumbnail of the cursor waypoint's snapshot, when one shows.
void T_NAV_vRemoveSnapshotThumbnail(void);
