// The unit link's side of the navigation data shared with the linked head:
// feedback to the user.
//
// Whether the link is found is the driver's answer; the feedback is shown
// by the alarm task (installed by UNITLINK_vInstall; without it only
// traced). A test installs its own function in its place (<name>_Install,
// null puts the least back).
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
// The bulk shares of the share dialogs and the waypoint manager:
// source/unitlink/t_gateway_nav_bulk.h.
#include "source/unitlink/t_gateway_nav_bulk.h"
