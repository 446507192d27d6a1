// The one-second update, the navigation alarms and the ending of
// navigation as the navigation task calls them.
#pragma once

#include "common/db_types.h"
#include "common/types.h"
#include "common/view_types.h"

// The one-second navigation update, run on the SEMA_TIMER_NAV tick.
void T_NAV_vHandleUpdateTimer(void);
// Starts the navigation alarms (once, at task start).
void T_NAV_ALARM_vInit(void);
// Shows an error in the navigation alarm slot.
void T_NAV_vSetNavUIError(DB_TEXT_RECORD pText);
// Ends navigation; with bStopNavConfirm the save prompt may ask first. The
// completion function (or null) is stored first and called by the ending.
void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, void (*pfnComplete)(void));

// The 14 chart panes in which the navigation quick-menu items are
// registered and removed, always in this order.
constexpr U32 NAV_VIEWS = 14;
extern const VIEW_AND_SPLIT s_aNavViews[NAV_VIEWS];
