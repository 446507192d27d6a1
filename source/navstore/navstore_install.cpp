// Installs the navigation data store's functions into the upward calls of
// the subsystems below it.
#include "source/navstore/navstore_install.h"

#include "source/lsvc/lsvc.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_data_export.h"
#include "source/navstore/t_nav_data_import.h"
#include "source/navstore/t_nav_wipe.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/ui_upcalls.h"

namespace {

const WAYPOINT* pGetWaypoint(U16 u16Id) { return T_NAV_TWR_pGetWaypoint(u16Id); }

// A waypoint made by a subsystem below the store (which cannot reach the
// group tree) is filed in the default group, so that the collection at the
// next start keeps it.
U16 u16AddAndLink(const WAYPOINT* pWaypoint, BOOLEAN bImport) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U16 id = T_NAV_TWR_nAddWaypoint(pWaypoint, bImport);
  if (id != NAV_NONE_ID) (void)T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), id);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return id;
}

}  // namespace

void NAVSTORE_vInstall(void) {
  T_NAV_pGetWaypoint_Install(&pGetWaypoint);
  T_NAV_nAddWaypoint_Install(&u16AddAndLink);
  T_NAV_NVRAM_vInit_Install(&NAV_NVRAM_vInit);
  T_NAV_NVRAM_vErase_Install(&NAV_NVRAM_vErase);
  T_NAV_vCopyRoute_Install(&T_NAV_TWR_vCopyRoute);
  T_NAV_vCopySternixHeader_Install(&T_NAV_TWR_vCopySternixHeader);
  T_NAV_vCopyWaypoint_Install(&T_NAV_TWR_vCopyWaypoint);
  T_NAV_vCopyWaypointName_Install(&T_NAV_TWR_vCopyWaypointName);
  T_NAV_u8GetWaypointIcon_Install(&T_NAV_TWR_u8GetWaypointIcon);
  T_NAV_DATA_vExportAllTracksWaypointsRoutes_Install(&NAV_DATA_vExportAll);
  T_NAV_DATA_vExportSelectedTracksWaypointsRoutes_Install(&NAV_DATA_vExportSelected);
  T_NAV_DATA_vImportFromMMC_Install(&NAV_DATA_vImportFromMMC);
  T_NAV_vDeleteAllTracksWaypointsRoutes_Install(&NAV_STORE_vDeleteAllTracksWaypointsRoutes);
}
