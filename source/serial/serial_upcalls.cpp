#include "source/serial/serial_upcalls.h"

#include "lsvc/lsvc.h"

L_UPCALL_DEFINE(void, U_NMEA_Adaptor_vDataAdapt,
                (BOOLEAN bToNMEA2k, U32 u32DataId, FOURCHARID fcidSource, const void* pvValue),
                (bToNMEA2k, u32DataId, fcidSource, pvValue)) {
  (void)bToNMEA2k;
  (void)u32DataId;
  (void)fcidSource;
  (void)pvValue;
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
