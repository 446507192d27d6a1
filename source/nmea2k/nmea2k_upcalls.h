// Upward calls of the NMEA 2000 subsystem into the unit network's tasks,
// which lie above it and install them.
#pragma once

#include "source/base/types.h"
#include "source/common/net_types.h"
#include "source/lsvc/l_upcall.h"

// The registry heard a new NMEA 2000 GPS: the network source lists gain it.
// Default: nothing (no network source menus).
L_UPCALL_DECLARE(void, T_ETHERNET_vAddNetSource,
                 (const char* pcName, U32 u32ModelName, U32 u32Col3Val, U32 u32Col4Val, U32 u32UniqueID,
                  NET_SOURCE_TYPE eType, BOOLEAN bSaved))
// An NMEA 2000 GPS (column value u8Col4, 255 all of them) was heard again
// (TRUE) or went silent (FALSE). Default: nothing.
L_UPCALL_DECLARE(void, T_ETHERNET_vHandleNMEA2kNetSourceStatus, (BOOLEAN bConnected, U8 u8Col4))
