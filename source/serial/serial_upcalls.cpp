#include "source/serial/serial_upcalls.h"

#include "source/lsvc/lsvc.h"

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
L_UPCALL_DEFINE(void, T_RADAR_vToggleStartTransmission, (void), ()) { log_me("T_RADAR_vToggleStartTransmission: no radar"); }
L_UPCALL_DEFINE(void, T_RADAR_vToggleStopTransmission, (void), ()) { log_me("T_RADAR_vToggleStopTransmission: no radar"); }
L_UPCALL_DEFINE(void, T_RADAR_vToggleTimedTransmission, (void), ()) { log_me("T_RADAR_vToggleTimedTransmission: no radar"); }
L_UPCALL_DEFINE(void, T_KEELAR_vBluetoothRemoteStayvo, (void), ()) {
  log_me("T_KEELAR_vBluetoothRemoteStayvo: no autopilot link");
}
L_UPCALL_DEFINE(void, T_CHART_vChartDeclutter, (void), ()) {
  log_me("NAV: no chart to declutter");
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
L_UPCALL_DEFINE(BOOLEAN, U_CHART_GENERIC_bIsLakeChartOnCard, (U32 u32Device), (u32Device)) {
  (void)u32Device;
  return FALSE;
}
