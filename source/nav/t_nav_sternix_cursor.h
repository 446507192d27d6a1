// The recorded autopilot track under the chart cursor (ICIT) and its
// quick actions: edit, delete, navigate from either end, and move or copy
// by a direction (IPID) and a distance (IPIO) through a preview copy.
// Navigation task only; every action ends with a key click.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

U16 T_NAV_nCursorSternix(void);
// The recorded track at the cursor: the cursor track when one is picked;
// none in the bird's-eye panes or without a cursor position.
U16 T_NAV_nNearByCursorSternix(void);
void T_NAV_vUpdateCursorSternix(U32 u32Slot);
void T_NAV_vEditCursorSternix(void);
void T_NAV_vDeleteCursorSternix(void);
void T_NAV_vNavigateToCursorSternix(BOOLEAN bStart);
void T_NAV_vNavigateToStartCursorSternix(void);
void T_NAV_vNavigateToEndCursorSternix(void);
// The go-to menu's items: close the menus, then navigate.
void T_NAV_vGoToCursorSternix_NavToStart(void);
void T_NAV_vGoToCursorSternix_NavToEnd(void);
void T_NAV_vShowMoveCursorSternixMenu(void);
void T_NAV_vShowCopyCursorSternixMenu(void);
void T_NAV_vInitMoveCopySternix(void);
void T_NAV_vMoveCursorSternix(void);
void T_NAV_vCopyCursorSternix(void);
void T_NAV_vResetMoveCopySternix(void);
// "SX%04d" from SIID into the name, the first not in use (after 9999, 1);
// SIID becomes the number used.
void T_NAV_vGetNextSternixName(char* pcName);
// The preview (nCount and u32Visible 0: none) and the slot it comes from.
STERNIX* T_NAV_pMoveCopySternix(void);
U32 T_NAV_u32MoveCopySternixId(void);
