// Calls of the NMEA task into parts of the serial subsystem that come later:
// receiver detection and configuration, the NMEA 0183 output, the GPS
// diagnostic view, the heading-sensor menus and position sharing with other
// units. Each does the least its callers need; the parts replace them here.
#include "source/serial/t_nmea.h"

#include "common/cmd_id.h"

void T_NMEA_vSirfRxSwitchToNMEA(NMEA_SERIAL_INFO* pSerialInfo) { (void)pSerialInfo; }
void T_NMEA_vInitializeGPS(NMEA_PORT_INFO* pPort, S32 s32Reset) {
  (void)pPort;
  (void)s32Reset;
}
void T_NMEA_vConfigureGPS(S32 s32View) { (void)s32View; }
void T_NMEA_vChangeBaudRate(int nBaudRate, NMEA_PORT_INFO* pPort) {
  (void)nBaudRate;
  (void)pPort;
}
void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pPort, S32 s32View) {
  (void)pPort;
  (void)s32View;
}
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eReset, NMEA_PORT_INFO* pPort) {
  (void)eReset;
  (void)pPort;
}
void T_NMEA_vTransmitSirfRxInitialization(NMEA_RESET eReset, NMEA_PORT_INFO* pPort) {
  (void)eReset;
  (void)pPort;
}
void T_NMEA_vRegenerateGPSSourcePriorityMenu(void) {}
void T_NMEA_vHandleDetection(NMEA_PORT_INFO* pPort) { (void)pPort; }
void T_NMEA_vHandleTransmit(void) {}

BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pcSentence, GPS_SOURCE_ID eSourceID) {
  (void)pcSentence;
  (void)eSourceID;
  return FALSE;
}
BOOLEAN T_NMEA_bHandleNewDataRequest(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pInfo, (void)pvParam1, (void)pvParam2;
  return TRUE;
}
BOOLEAN T_NMEA_bHandleDataRecieve(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pInfo, (void)pvParam1, (void)pvParam2;
  return TRUE;
}
BOOLEAN T_NMEA_bHandleDiagGPSData(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pInfo, (void)pvParam1, (void)pvParam2;
  return TRUE;
}
BOOLEAN T_NMEA_bHandleChartGPSData(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pInfo, (void)pvParam1, (void)pvParam2;
  return TRUE;
}
// Server connections, lost peers and server time-outs.
void T_NMEA_vHandleNetworkMail(GENERIC_MESSAGE* pMessage) { (void)pMessage; }
void T_NMEA_vRequestGPSMessageDetail(BOOLEAN bDiagnostic) { (void)bDiagnostic; }
void T_NMEA_vUnregisterNetworkServer(void) {}
