// The waypoint manager: the full-screen screen on which the user browses the
// group tree of the navigation store (waypoints, routes, saved tracks,
// recorded autopilot tracks and groups) over a chart preview, opens the
// options and item menus and the generic edit windows.
//
// There is one manager and no task of its own: the menu task opens it, the
// navigation task hands it keys, change notices and its one-second tick,
// the view task draws it as layer 276, and the link tasks refresh its
// listing. Every entry point takes RES_NAV_DATA (mutex 9, recursive for its
// owner) around its changes of the state record, so the view task never
// draws a half-changed record; mutex 9 is always taken before mutex 12.
//
// The operations the libraries below call upward are named NAV_GROUP_...
// here and installed as their T_NAV_GROUP_... upward calls.
#pragma once

#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/graphics/g_bitmap.h"

// ------------------------------------------------------------ screen and state
// Opens the manager on the default directory (the main-menu action
// "Waypoints, Routes, Tracks").
void NAV_GROUP_vSetup(void);
// Closes the screen without touching the data; nothing when closed.
void NAV_GROUP_vShutdown(void);
// Closes the manager when factory settings are restored.
void NAV_GROUP_vReset(U32 u32Priority);
// Closes the manager from inside (exit key while browsing).
void T_NAV_GROUP_vExitMainWindow(void);
// Closes a dialog opened without the browsing screen (always runs).
void T_NAV_GROUP_vExitDialog(void);
// The draw callback of layer 276.
void T_NAV_GROUP_vRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_NAV_GROUP_vSwitchToBrowseMode(void);
void NAV_GROUP_vReturnToBrowseState(void);
// TRUE while open; TRUE only while closed.
BOOLEAN NAV_GROUP_vWindowExist(void);
BOOLEAN T_NAV_GROUP_vKeepInputStateMode(void);
void NAV_GROUP_vSetCurrentHighlight(U16 u16WaypointId);
// The selection test shared by the row drawing and pasting.
BOOLEAN T_NAV_GROUP_bItemSelected(U16 u16Item, U16 u16Parent, U16 u16Grandparent);
// Whether this unit exchanges grouped navigation data over the unit link.
BOOLEAN T_NAV_GROUP_vNavGroup(void);

// ------------------------------------------------------------ browsing
BOOLEAN T_NAV_GROUP_bEnterGroup(U16 u16GroupId, U16 u16Highlight);
BOOLEAN T_NAV_GROUP_bEnterRoute(U16 u16RouteId, U16 u16Highlight);
BOOLEAN T_NAV_GROUP_bEnterDirectory(U16 u16Id, U16 u16Highlight);
void T_NAV_GROUP_vOpenDirectory(void);
void T_NAV_GROUP_vGenerateGroupPath(U16 u16GroupId);
void T_NAV_GROUP_vGetRootPath(void);
void NAV_GROUP_vRefreshDirectory(void);
void T_NAV_GROUP_vRefreshData(void);
void T_NAV_GROUP_vUpdateDefaultGroup(void);
void T_NAV_GROUP_vSetDirectoryForRender(void);
void NAV_GROUP_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);
BOOLEAN T_NAV_GROUP_bIsValidAllParentGroup(U16 u16GroupId);
void NAV_GROUP_vCheckWaypointInVisibleGroup(void);
void T_NAV_GROUP_vCheckWPVisible(U16 u16GroupId);
BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 u32WaypointIndex);
void NAV_GROUP_vSetWaypointVisible(U16 u16WaypointIndex);

// ------------------------------------------------------------ keys
BOOLEAN NAV_GROUP_bHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_GROUP_vSelectItem(BOOLEAN bUnused);
BOOLEAN NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16 u16RouteIndex);
BOOLEAN NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16 u16WaypointId);

// ------------------------------------------------------------ frame and preview
void T_NAV_GROUP_vDrawMainFrame(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_NAV_GROUP_vComputeChartScale(void);
void T_NAV_GROUP_vShowGroupList(U16 u16GroupId);
void T_NAV_GROUP_vComputeCenterPosition(POINT* pCenter, POINT* pLowerLeft, POINT* pUpperRight);

// ------------------------------------------------------------ notes
void NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pcText, U32 u32Countdown);
void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(const char* pcText, U32 u32Countdown);
BOOLEAN T_NAV_GROUP_vExitAlarmMessage(void);
// The one-second tick of the notes (navigation task, SEMA_TIMER_NAV).
void NAV_GROUP_vHandleUpdateNAVUITimer(void);

// ------------------------------------------------------------ confirmation relays
// The yes and no answers of a question the manager asked: under mutex 9 the
// stored operation runs once and is cleared.
void T_NAV_GROUP_vNavConfYes(void);
void T_NAV_GROUP_vNavConfNo(void);
// The "yes" answer to "Exit and Discard?".
void T_NAV_GROUP_vDiscardChangesConfirm(void);
