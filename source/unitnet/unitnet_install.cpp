#include "source/unitnet/unitnet_install.h"

#include "source/accessory/accessory_upcalls.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/nmea2k/nmea2k_upcalls.h"
#include "source/sonar/sonar_upcalls.h"
#include "source/unitnet/t_eth_updater.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_ethernet_sources.h"
#include "source/unitnet/t_sudp.h"
#include "source/unitnet/t_unitnet.h"

void UNITNET_vInstall(void) {
  T_ETHERNET_vMain_Install(&T_ETHERNET_vTask);
  T_SUDP_IN_vMain_Install(&T_SUDP_IN_vTask);
  T_SUDP_OUT_vMain_Install(&T_SUDP_OUT_vTask);
  T_SLP_CLIENT_vMain_Install(&T_SLP_CLIENT_vTask);
  T_ETH_UPDATER_vMain_Install(&T_ETH_UPDATER_vTask);
  // The accessory inventory shows the versions the updater reads.
  T_ETH_UPDATER_u32GetClientVersion_Install(&ETH_UPDATER_u32GetClientVersion);
  // The NMEA 2000 registry adds the GPS units it hears to the source lists.
  T_ETHERNET_vAddNetSource_Install(&ETHERNET_vAddNetSource);
  // The sonar restores its local sources and marks them served.
  T_ETHERNET_vRestoreSavedSonarSource_Install(&ETHERNET_vRestoreSavedSonarSource);
  T_ETHERNET_vNetsourceConnected_Install(&ETHERNET_vNetsourceConnected);
  T_ETHERNET_vHandleNMEA2kNetSourceStatus_Install(&ETHERNET_vHandleNMEA2kNetSourceStatus);
}
