// Calls of the navigation overlays into later subsystems: the navigation
// edit dialogs' name and window drawing, the 3D chart view's description,
// the waypoint manager's group visibility, and the port names and the tide
// and current predictions of the port services. Each default does the least
// its callers need (lsvc/l_upcall.h) until the subsystem installs its own.
#pragma once

#include "common/db_types.h"
#include "common/g_types.h"
#include "common/types.h"
#include "lsvc/l_upcall.h"
#include "chartengine/ut_util.h"
#include "source/chart/chart_types.h"
#include "source/chart/chart_upcalls.h"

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

// ------------------------------------------------------------ port services, tides and currents
// The name of a site of a port-services table, at most u32Size bytes with
// its end. Default: no site, an empty name and BP_NOT_FOUND.
L_UPCALL_DECLARE(U32, bp_GetPortName, (BPTABLE * pTable, U32 u32Code, char* pcName, U32 u32Size))

// Predicted tide heights (metres) or current speeds (knots) and directions
// (degrees) of a station from the start on, one sample per 15 minutes for
// the span and step 25 and 5, into TC_SAMPLES samples; TC_OK when
// predicted. Default: no station, TC_NO_STATION.
constexpr U32 TC_SAMPLES = 100;
constexpr U32 TC_OK = 0x80000000u;
constexpr U32 TC_NO_STATION = 0x10008201u;
struct TC_TIDE_SAMPLE {
  S32 s32Time;
  double dHeight;
};
struct TC_CURRENT_SAMPLE {
  S32 s32Time;
  double dDirection;
  double dSpeed;
};
L_UPCALL_DECLARE(U32, tc_GetTidesByPortCode,
                 (BPTABLE * pTable, U32 u32Code, UT_DATETIME start, S32 s32Span, S32 s32Step,
                  TC_TIDE_SAMPLE* pSamples))
L_UPCALL_DECLARE(U32, tc_GetCurrentsByPortCode,
                 (BPTABLE * pTable, U32 u32Code, UT_DATETIME start, S32 s32Span, S32 s32Step,
                  TC_CURRENT_SAMPLE* pSamples))
