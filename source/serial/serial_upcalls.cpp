#include "source/serial/serial_upcalls.h"

#include "lsvc/lsvc.h"

L_UPCALL_DEFINE(void, U_NMEA_Adaptor_vDataAdapt, (U32 u32DataId, const void* pvValue, U32 u32Source),
                (u32DataId, pvValue, u32Source)) {
  (void)u32DataId;
  (void)pvValue;
  (void)u32Source;
}
L_UPCALL_DEFINE(BOOLEAN, U_NMEA_Adaptor_bFetchSatellites, (char (*pacSentences)[100]), (pacSentences)) {
  (void)pacSentences;
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, U_NMEA_Adaptor_bNMEA2kGPSSelected, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(BOOLEAN, T_ETHBCAST_bFetctNMEA2kPosition, (double* pdLat, double* pdLon), (pdLat, pdLon)) {
  (void)pdLat;
  (void)pdLon;
  return FALSE;
}
L_UPCALL_DEFINE(void, T_NAV_vSetupAISMenuItems, (void), ()) { log_me("T_NAV_vSetupAISMenuItems: no navigation task"); }
L_UPCALL_DEFINE(void, T_NAV_vDeleteTargetListIndex, (U32 u32MMSI, S32 s32Index), (u32MMSI, s32Index)) {
  (void)u32MMSI;
  (void)s32Index;
}
