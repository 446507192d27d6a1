// Installs the navigation data store's functions into the upward calls of
// the subsystems below it.
#include "source/navstore/navstore_install.h"

#include "lsvc/lsvc.h"
#include "lsvc/lsvc_upcalls.h"
#include "source/navstore/t_nav_data_export.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/ui_upcalls.h"

namespace {

const WAYPOINT* pGetWaypoint(U16 u16Id) { return T_NAV_TWR_pGetWaypoint(u16Id); }

}  // namespace

void NAVSTORE_vInstall(void) {
  T_NAV_pGetWaypoint_Install(&pGetWaypoint);
  T_NAV_nAddWaypoint_Install(&T_NAV_TWR_nAddWaypoint);
  T_NAV_NVRAM_vInit_Install(&NAV_NVRAM_vInit);
  T_NAV_NVRAM_vErase_Install(&NAV_NVRAM_vErase);
  T_NAV_vCopyRoute_Install(&T_NAV_TWR_vCopyRoute);
  T_NAV_vCopySternixHeader_Install(&T_NAV_TWR_vCopySternixHeader);
  T_NAV_DATA_vExportAllTracksWaypointsRoutes_Install(&NAV_DATA_vExportAll);
}
