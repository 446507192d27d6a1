// The Waypoint Settings dialog and the icon choice of the mark key.
#pragma once

#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/graphics/g_bitmap.h"

struct POPUP_EDIT_WINDOW;

extern U8 s_u8DefaultWaypointIcon;
extern BOOLEAN s_bTurnOnSelectionForMark;

// The manager's keys and layer 276 for a dialog shown without the browsing
// screen (closed by T_NAV_GROUP_vExitDialog).
void NG_vOpenDialogMode(void);
void NAV_GROUP_vWaypointSettings_Setup(void);
void T_NAV_GROUP_vEditWaypointSettingsDiag(void);
BOOLEAN T_NAV_GROUP_vUpdateEditWaypointSettings(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveWaypointSettings(void* pData, U32 u32Index);
void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void NAV_GROUP_vSelectWaypointIconForMark(void);
BOOLEAN T_NAV_GROUP_vUpdateEditWaypointIcon(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveWaypointIcon(void* pData, U32 u32Index);
// The cancel of the set-icon dialog for selected items: back in the
// selection.
void T_NAV_GROUP_vCancelWaypointIconForMultiSelect(U32 u32Index);
// The New Waypoint Icon window of the set-icon multi-select: its save
// operation gets the chosen icon, leaving it restores the multi-select.
void NG_vOpenWaypointIconForMultiSelect(void (*pSave)(void* pData, U32 u32Index));
