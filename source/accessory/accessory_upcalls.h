// Calls of the accessory subsystem into later subsystems (the unit
// network). Each has a default with the least behaviour its callers need
// (source/lsvc/l_upcall.h).
#pragma once

#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"

// The version (x 1000) the network software updater reports for the client
// shown under this name in the current language; 0 when it knows none.
// Default: no updater, 0.
L_UPCALL_DECLARE(U32, T_ETH_UPDATER_u32GetClientVersion, (const char* pcName))
