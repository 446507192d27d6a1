// The navigation operations that the task calls and that are not yet
// built out, each with the least behaviour its callers need: the reactions
// to settings changes not yet followed, contour following and the data
// service's remaining calls.
#pragma once

#include "common/db_types.h"
#include "common/key_types.h"
#include "common/menu_types.h"
#include "common/nav_types.h"
#include "common/types.h"
#include "source/core/t_gmsg.h"
#include "source/nav/t_nav.h"


// The autopilot contour to offset is held (the countdown then sends it).
BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void);
void T_NAV_KEELAR_vSendOffsetContour(void);

// The data service for other units and the waypoint peer table.
BOOLEAN T_NAV_NETWORK_bInit(void (*pfnWaypointCallback)(U16 u16Id, U16 u16Count));
void T_NAV_vUnregisterForAllNetworkData(void);
void T_NAV_vHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg);
BOOLEAN T_NAV_bHandleStatus(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
