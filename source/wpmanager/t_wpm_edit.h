// The manager's route, track, autopilot-track and group dialogs, the route
// and group edit modes, and the route and autopilot-track information
// windows. Menu handlers take the menu's unused argument.
#pragma once

#include "source/common/key_types.h"
#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/graphics/g_bitmap.h"
#include "source/wpmanager/t_nav_group_priv.h"

// ------------------------------------------------------------ routes
void T_NAV_GROUP_vEditRoute(BOOLEAN bUnused);
void T_NAV_GROUP_vNewRoute(BOOLEAN bUnused);
void T_NAV_GROUP_vSaveAsRoute(BOOLEAN bUnused);
BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveRouteHeader(void* pRoute, U32 u32RouteId);
BOOLEAN T_NAV_GROUP_bUpdateSaveAsDataRoute(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveAsRouteHeader(void* pRoute, U32 u32SourceId);
// The next default route name "RT001" to "RT050" (first free shared slot),
// or null when no slot is free. One static buffer.
char* NAV_GROUP_pGetDefaultRouteName(void);
void T_NAV_GROUP_vAddRemoveRoute(BOOLEAN bUnused);
void T_NAV_GROUP_vRouteEditReorder(BOOLEAN bUnused);
void T_NAV_GROUP_vRouteEditChangeWaypointOrder(S32 s32ListIndex, BOOLEAN bUp);
void T_NAV_GROUP_vRouteEditDelete(BOOLEAN bUnused);
// A route record stored on its own share side (the record's not-shared
// bit): a new route whose points are waypoints of that side. Its id, or
// none when no route slot was free or a point could not be appended.
U16 T_NAV_GROUP_u16CopyRouteContent(const ROUTE* pRecord);
// A waypoint on the given side: itself, an identical stored one, or a new
// converted copy; none for a missing waypoint or a full table.
U16 NG_u16ConvertedWaypoint(U16 u16Id, BOOLEAN bNotShared);

// ------------------------------------------------------------ keys of the route and group edit modes
// East in the list in MODE_EDIT_ROUTE, MODE_EDIT_GROUP or
// MODE_REORDER_WAYPOINT_IN_ROUTE, on the row.
void NG_vEditModeListEast(U16 u16Row);
// East on the lower selection bar in those modes: the edit is kept.
void NG_vEditModeBarEast(void);
// Exit in the list while reordering: the texts of the route edit.
void NG_vReorderPlaced(void);
// South from the lower bar into the list while reordering: its texts.
void NG_vReorderListEntered(void);
// East in the list in MODE_EDIT_GROUP.
void NG_vEditGroupListEast(U16 u16Row);

// ------------------------------------------------------------ groups
void T_NAV_GROUP_vEditGroup(BOOLEAN bUnused);
void T_NAV_GROUP_vNewGroup(BOOLEAN bUnused);
BOOLEAN T_NAV_GROUP_bUpdateEditDataGroup(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveGroupHeader(void* pHeader, U32 u32GroupId);
void T_NAV_GROUP_vAddRemoveGroup(BOOLEAN bUnused);
void T_NAV_GROUP_vSetAsDefaultGroup(BOOLEAN bUnused);
void NAV_GROUP_vUpdateGroupNameCounter(void);
// A deep copy of a group to one share side under the parent (linked into
// it): its id, or none when no group slot was free.
U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 u16Source, U16 u16Parent, BOOLEAN bNotShared);
// "GP%03d" of n in a buffer of a full group name (12 characters), bounded.
void NG_vGroupName(S32 n, char* pcOut, size_t size);

// ------------------------------------------------------------ saved and autopilot tracks
struct TRACK_INFO {
  TRACK_HEADER trackHeader;
  U8 u8TrackVisible;
  U8 u8TrackStyle;
  U8 u8TrackColor;
};
struct STERNIX_INFO {
  STERNIX_HEADER SternixHeader;
  U8 u8SternixVisible;
  U8 u8SternixStyle;
  U8 u8SternixColor;
};
void T_NAV_GROUP_vEditTrack(BOOLEAN bUnused);
BOOLEAN T_NAV_GROUP_bUpdateEditDataTrack(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveTrack(void* pInfo, U32 u32TrackId);
void T_NAV_GROUP_vEditTrackStyleChange(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveAsTrack(BOOLEAN bUnused);
BOOLEAN T_NAV_GROUP_bUpdateEditDataSaveAsTrack(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vDoSaveAsTrack(void* pHeader, U32 u32SourceId);
void T_NAV_GROUP_vEditSternix(BOOLEAN bUnused);
void NAV_GROUP_vEditSelectedSternix_Setup(U32 u32Index, U32 u32InManager);
BOOLEAN T_NAV_GROUP_bUpdateEditDataSternix(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveSternix(void* pInfo, U32 u32SternixId);
void T_NAV_GROUP_vEditSternixStyleChange(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSternixSettingsRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_NAV_GROUP_vSternixInfoSettingsRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_NAV_GROUP_vNewSternix(BOOLEAN bUnused);
void T_NAV_GROUP_vStopSternixRecording(BOOLEAN bUnused);

// ------------------------------------------------------------ information windows
void T_NAV_GROUP_vRouteInfo(BOOLEAN bUnused);
void T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
S32 T_NAV_GROUP_vRouteInfoHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg);
// The legs of the shown route (bearing in the heading unit, distance in
// internal units), for the tests: count and the two arrays.
U16 NG_u16RouteInfoLegs(const double** ppdBearing, const double** ppdDistance);
void T_NAV_GROUP_vSternixInfo(BOOLEAN bUnused);
void NAV_GROUP_vSelectedSternixInfo(U32 u32Index, BOOLEAN bInManager);
void T_NAV_GROUP_vSternixInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
S32 T_NAV_GROUP_vSternixInfoHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg);

// ------------------------------------------------------------ shared by these dialogs
// The Shared row's default for an item created or edited in the listed
// directory: the directory's own side; chosen only in the root group.
void NG_vShareDefault(BOOLEAN* pbDisabled, U8* pu8Shared);
// Copies a name field into a record's name of nMax bytes: zero-filled,
// trailing blanks removed but never the first character.
void NG_vTrimName(char* pcRecord, size_t nMax, const char* pcField);
// The manager's dialog-only mode around a window (keys, layer 276 with the
// draw callback, STATE_ITEM_LIST, the mode), then a good click.
void NG_vOpenDialogMode(void (*pRender)(BITMAP*, const WINDOW_SPECIFICATION*), GROUP_MGR_MODE eMode);
extern const ICON* s_IconListShareLockIcons[2];
extern const ICON* s_IconListShowHideIcons[2];
