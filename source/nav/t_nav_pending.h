// The navigation operations that the task calls and that are not yet
// built out, each with the least behaviour its callers need: the reactions
// to settings changes and keys, the GPS-detected set-up, the
// confirmation queue, the offset contour's countdown, the data
// service for other units and the store's start-up scans.
#pragma once

#include "common/db_types.h"
#include "common/key_types.h"
#include "common/menu_types.h"
#include "common/nav_types.h"
#include "common/types.h"
#include "source/core/t_gmsg.h"
#include "source/nav/t_nav.h"

// Settings changes and keys.
void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vHandleInfo(void);

// The GPS-detected set-up: the GPS-detected flag and the one-second timer.
void T_NAV_vHandleGPSDetected(void);

// The confirmation queue.
void T_NAV_CONF_vReset(U32 u32Priority);
// Queues a yes/no question; removes every queued one with this statement.
void T_NAV_CONF_vSetup(const char* pStatement, MENU_ACTION_FUNC pYes, MENU_ACTION_FUNC pNo);
void T_NAV_CONF_vRemoveAllMatching(const char* pStatement);


void T_NAV_vWipeNav(void);

// The autopilot contour to offset is held (the countdown then sends it).
BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void);
void T_NAV_KEELAR_vSendOffsetContour(void);

// The data service for other units and the waypoint peer table.
BOOLEAN T_NAV_NETWORK_bInit(void (*pfnWaypointCallback)(U16 u16Id, U16 u16Count));
void T_NAV_vUnregisterForAllNetworkData(void);
void T_NAV_vHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg);
BOOLEAN T_NAV_bHandleStatus(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
