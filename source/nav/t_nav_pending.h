// The navigation operations that the task calls and that are not yet
// built out, each with the least behaviour its callers need: the reactions
// to settings changes and keys, man overboard, the GPS-detected set-up, the
// confirmation queue, the offset contour's countdown, and the
// store's start-up scans.
#pragma once

#include "common/db_types.h"
#include "common/key_types.h"
#include "common/menu_types.h"
#include "common/nav_types.h"
#include "common/types.h"
#include "source/core/t_gmsg.h"
#include "source/nav/t_nav.h"

// Settings changes and keys.
void T_NAV_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vHandleInfo(void);

// Man overboard: the waypoint id, 0xFFFF when none is in progress.
U16 T_NAV_u16MOBWaypoint(void);
void T_NAV_vSetMOBWaypoint(U16 u16Id);
void T_NAV_vStartMOB(void);

// The GPS-detected set-up: the GPS-detected flag and the one-second timer.
void T_NAV_vHandleGPSDetected(void);

// The confirmation queue.
void T_NAV_CONF_vReset(U32 u32Priority);
// Queues a yes/no question; removes every queued one with this statement.
void T_NAV_CONF_vSetup(const char* pStatement, MENU_ACTION_FUNC pYes, MENU_ACTION_FUNC pNo);
void T_NAV_CONF_vRemoveAllMatching(const char* pStatement);


// Travelling the saved route of a slot: choice 0 forward from point,
// 1 reverse from point, 2 travel forward, 3 travel reverse.
void T_NAV_vGoToRouteSlot(U32 u32Slot, U32 u32Choice);
void T_NAV_vWipeNav(void);

// The autopilot contour to offset is held (the countdown then sends it).
BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void);
void T_NAV_KEELAR_vSendOffsetContour(void);

