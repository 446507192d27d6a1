#include "source/accessory/accessory_upcalls.h"

#include <atomic>

L_UPCALL_DEFINE(U32, T_ETH_UPDATER_u32GetClientVersion, (const char* pcName), (pcName)) {
  (void)pcName;
  return 0;
}

L_UPCALL_DEFINE(BOOLEAN, T_GATEWAY_NAV_bIsSyncInProgress, (void), ()) { return FALSE; }
