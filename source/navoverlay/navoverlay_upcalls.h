// Calls of the navigation overlays into later subsystems: the navigation
// edit dialogs' name and window drawing, the 3D chart view's description
// and the waypoint manager's group visibility. Each default does the least
// its callers need (lsvc/l_upcall.h) until the subsystem installs its own.
#pragma once

#include "common/db_types.h"
#include "common/g_types.h"
#include "common/types.h"
#include "lsvc/l_upcall.h"
#include "source/chart/chart_types.h"

// ------------------------------------------------------------ navigation edit dialogs
// A waypoint, route or track name with its lower-left corner at the anchor.
// Default: the text as it stands, in the colour and font given.
L_UPCALL_DECLARE(void, T_NAV_EDIT_vRenderWyptRteTrkName,
                 (BITMAP * pBitmap, COLOR colour, POINT anchor, const FONT_DEF* pFont, const char* sName))
// The pixel width of such a name. Default: the text's width in the font.
L_UPCALL_DECLARE(U32, T_NAV_EDIT_u32GetWidthWaypointName, (const FONT_DEF* pFont, const char* sName))
// A window's title in a rounded box at the top of the screen. Default: the
// box centred on the screen in colour-table entry 35 with the title in
// entry 32, in the 16 x 17 font or, when too wide, the 11 x 14 font.
L_UPCALL_DECLARE(void, T_NAV_vDrawTitleBox, (BITMAP * pBitmap, DB_TEXT_RECORD pTitle, U32 u32Language))
// The scroll tab at the right edge of a list with its up and down marks.
// Default: a tab in entry 155 with the asked marks in entry 33; nothing
// when neither is asked.
L_UPCALL_DECLARE(void, T_NAV_vDrawScrollTab, (BITMAP * pBitmap, POINT anchor, BOOLEAN bUp, BOOLEAN bDown))

// ------------------------------------------------------------ 3D chart view
// Copies the 3D view's current description and its renderer's display
// description (xjDisplay, opaque here); TRUE when they hold a valid picture.
// Default: no 3D view, FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_CHART_3D_bGetCopyOfActiveNVIAndDisplay, (NAV_VIEW_INFO * pNVI, void* pDisplay))

// ------------------------------------------------------------ waypoint manager
// Whether a waypoint lies in a visible group. Default: TRUE (every
// waypoint is shown).
L_UPCALL_DECLARE(BOOLEAN, T_NAV_GROUP_bCheckWaypointIsInVisibleGroup, (U16 u16Id))
