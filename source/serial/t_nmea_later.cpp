// Calls of the NMEA task into parts of the serial subsystem that come later:
// receiver detection and configuration, the NMEA 0183 output, the GPS
// diagnostic view, the heading-sensor menus and position sharing with other
// units. Each does the least its callers need; the parts replace them here.
#include "source/serial/t_nmea.h"

#include "common/cmd_id.h"

void T_NMEA_vSetupCompassMenus(void) {}
void T_NMEA_vRegisterDiagnosticView(void) {}

BOOLEAN T_NMEA_bHandleDiagGPSData(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pInfo, (void)pvParam1, (void)pvParam2;
  return TRUE;
}
BOOLEAN T_NMEA_bHandleChartGPSData(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pInfo, (void)pvParam1, (void)pvParam2;
  return TRUE;
}
