// The program's entry point. Each subsystem installs the functions that the
// subsystems below it call upward, from the bottom up; then the kernel
// services read the options and run the start sequence.
#include "source/accessory/accessory_install.h"
#include "source/autopilot/autopilot_install.h"
#include "source/chartengine/chartengine_install.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_install.h"
#include "source/chart3d/chart3d_install.h"
#include "source/chartcache/chartcache_install.h"
#include "source/core/core_upcalls.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/history/history_install.h"
#include "source/nav/nav_install.h"
#include "source/navedit/navedit_install.h"
#include "source/navoverlay/navoverlay_install.h"
#include "source/navstore/navstore_install.h"
#include "source/nmea2k/nmea2k_install.h"
#include "source/pilotbook/pilotbook_install.h"
#include "source/radar/radar_install.h"
#include "source/serial/serial_install.h"
#include "source/sonar/sonar_install.h"
#include "source/startup/startup_install.h"
#include "source/ui/ui_install.h"
#include "source/unitlink/unitlink_install.h"
#include "source/unitnet/unitnet_install.h"
#include "source/weather/weather_install.h"
#include "source/wpmanager/wpmanager_install.h"

#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  CORE_vInstall();
  // tessix_netif: the unit's network identity, pure functions that the
  // libraries above call directly; it installs nothing.
  // tessix_imagery and tessix_terrain: plain functions that the libraries
  // above call directly; the image toolkit's set-up comes with the 3D chart
  // task.
  // tessix_navcalc: pure functions that the libraries above call directly;
  // it has no upward calls and installs none.
  GRAPHICS_vInstall();
  UI_vInstall();
  STARTUP_vInstall();
  SONAR_vInstall();
  HISTORY_vInstall();
  CHARTCACHE_vInstall();
  CHARTENGINE_vInstall();
  PILOTBOOK_vInstall();
  NAVSTORE_vInstall();
  NMEA2K_vInstall();
  SERIAL_vInstall();
  NAV_vInstall();
  CHART_vInstall();
  CHART3D_vInstall();
  AUTOPILOT_vInstall();
  ACCESSORY_vInstall();
  UNITLINK_vInstall();
  NAVEDIT_vInstall();
  NAVOVERLAY_vInstall();
  UNITNET_vInstall();
  WPMANAGER_vInstall();
  RADAR_vInstall();
  WEATHER_vInstall();
  return LS_main(argc, argv);
}
