// The quick-menu entries of the saved routes under the cursor (five slots,
// keys IRT0 to IRT4) and of the last saved route (CLRT): travel, edit,
// delete. Runs on the navigation task.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

void T_NAV_vRegister_Routes_Under_Cursor_Menu(U32 u32CurrentView,
                                              U32 u32CurrentSplit, U32 u32Index,
                                              U32 u32RouteIndex);
// s32Index negative: every shown slot.
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(U32 u32CurrentView,
                                                U32 u32CurrentSplit,
                                                S32 s32Index);
// The route items of the cursor waypoint again: every shown slot removed,
// then one per saved route using the waypoint (none for NAV_NONE_ID).
void T_NAV_vRefreshRoutesUnderCursor(U32 u32CurrentView, U32 u32CurrentSplit, U16 u16Cursor);
void T_NAV_vDeleteCursoredRoute(U32 u32Index);
void T_NAV_vEditLastSavedRoute(void);
void T_NAV_vDeleteLastSavedRoute(void);
void T_NAV_vUnregister_Last_Saved_Route_Menu(void);
void T_NAV_vDeleteRouteMenuInQuickvoMenu(ROUTE *pRoute);
void T_NAV_vUnregister_Current_Traveling_Route_Menu(void);
// The last-saved-route entry (CLRT) in the 14 navigation panes, once, and
// the slots of the cursor waypoint again.
void T_NAV_vRegisterLastSavedRouteMenu(void);
// The route travelled changed: its slot shows the short or full list.
void T_NAV_vRefreshTravelledRouteSlot(S32 s32Ccrt);
extern BOOLEAN s_bLastRouteMenuCreated;
// The slots' routes as last found under the cursor waypoint (-1: empty).
S32 T_NAV_s32RouteUnderCursor(U32 u32Slot);
BOOLEAN T_NAV_bRouteSlotShown(U32 u32Slot);
