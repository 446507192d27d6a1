/*
 * Gives the two upward calls into the unit network's tasks their default bodies: each ignores
 * every argument and does nothing.
 */
#include "source/nmea2k/nmea2k_upcalls.h"

L_UPCALL_DEFINE(void, T_ETHERNET_vAddNetSource,
                (const char* pcName, U32 u32ModelName, U32 u32Col3Val, U32 u32Col4Val, U32 u32UniqueID,
                 NET_SOURCE_TYPE eType, BOOLEAN bSaved),
                (pcName, u32ModelName, u32Col3Val, u32Col4Val, u32UniqueID, eType, bSaved)) {
  (void)pcName;
  (void)u32ModelName;
  (void)u32Col3Val;
  (void)u32Col4Val;
  (void)u32UniqueID;
  (void)eType;
  (void)bSaved;
}
L_UPCALL_DEFINE(void, T_ETHERNET_vHandleNMEA2kNetSourceStatus, (BOOLEAN bConnected, U8 u8Col4),
                (bConnected, u8Col4)) {
  (void)bConnected;
  (void)u8Col4;
}
