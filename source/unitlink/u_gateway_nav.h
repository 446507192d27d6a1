// The unit link's side of the navigation data shared with the linked head:
// feedback to the user and the bulk shares the share dialogs and the
// waypoint manager start.
//
// Whether the link is found is the driver's answer; until the link's own
// sharing is here, the others do the least their callers need: the text
// traced, the change list freed. A test installs its own
// function in place of any of them (<name>_Install, null puts the least
// back).
#pragma once

#include "source/accessory/accessory_upcalls.h"
#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"

// TRUE while the unit-link accessory is found and driven (the driver's
// flag, t_gateway_nav.cpp).
BOOLEAN T_GATEWAY_NAV_bGatewayFound(void);
// T_GATEWAY_NAV_bIsSyncInProgress: declared with the accessory tasks, its
// lowest caller (source/accessory/accessory_upcalls.h).
// Tells the user why a sharing change was refused.
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vSetGatewayFeedbackMsg, (const char* pcMessage))
// Starts sharing the changed routes or local waypoints with the linked
// head. The change list is a heap block of one byte per route or local
// waypoint slot (0 unchanged, 1 now shared, 2 now locked) and is taken
// over: freed at once when this unit takes no part in a link.
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vStartBulkRouteShare, (U32 u32Size, U8* pu8Routes))
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vStartBulkWayptShare, (U32 u32Size, U8* pu8Waypoints))
