// Calls of the accessory tasks into later subsystems. Each default does the
// least its callers need (source/lsvc/l_upcall.h) until the subsystem
// installs its own.
#pragma once

#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"

// ------------------------------------------------------------ unit network
// The software version (x 1000) the accessory updater knows for the network
// accessory whose display name, in the current language, is pcName (first
// 30 characters). Default: no updater, 0.
L_UPCALL_DECLARE(U32, T_ETH_UPDATER_u32GetClientVersion, (const char* pcName))

// ------------------------------------------------------------ unit link
// TRUE while the navigation-data synchronisation of the unit link runs on
// this unit; the downrigger task then leaves the accessory bus to it.
// Default: no link, FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_GATEWAY_NAV_bIsSyncInProgress, (void))
