// Defaults of the accessory subsystem's upward calls.
#include "source/accessory/accessory_upcalls.h"

L_UPCALL_DEFINE(U32, T_ETH_UPDATER_u32GetClientVersion, (const char* pcName), (pcName)) {
  (void)pcName;
  return 0;
}
