// The navigation store's least behaviour until the navigation subsystem is
// set up: a mark reports the boat's fix and stores nothing; export and
// import only trace; without the
// store, looking a waypoint up finds nothing and the flash folders are left
// alone. Deleting everything resets the name counters
// (the store's own delete-all is not set up yet).
//
// Threads: marks come from the card task and the keyboard.
#include <string.h>

#include "common/db_types.h"
#include "lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/platform/platform.h"
#include "source/startup/startup_upcalls.h"

namespace {

// The boat's position in Mercator metres: FALSE when it is not known.
BOOLEAN bBoatPosition(S32* pX, S32* pY) {
  BOOLEAN vx = FALSE, vy = FALSE;
  const BOOLEAN hx = H_DATABASE_bFetchS32(FCID("ILON"), pX, &vx);
  const BOOLEAN hy = H_DATABASE_bFetchS32(FCID("ILAT"), pY, &vy);
  return hx && hy && vx && vy ? TRUE : FALSE;
}

}  // namespace

L_UPCALL_DEFINE(void, T_NAV_DATA_vImportFromMMC, (S32 s32Slot), (s32Slot)) {
  log_me("MMC: no navigation data store, nothing imported from slot %d", (int)s32Slot);
}
L_UPCALL_DEFINE(void, T_NAV_DATA_vExportAllTracksWaypointsRoutes, (void), ()) {
  log_me("MMC: no navigation data store, nothing exported");
}
L_UPCALL_DEFINE(void, T_NAV_DATA_vExportSelectedTracksWaypointsRoutes, (void), ()) {
  log_me("MMC: no navigation data store, nothing exported");
}

L_UPCALL_DEFINE(void, T_NAV_vHandleNamedMarkWithIcon, (const char* pcName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid),
                (pcName, u8Icon, ptMark, bMarkValid)) {
  (void)u8Icon;
  S32 x = 0, y = 0;
  const BOOLEAN valid = bBoatPosition(&x, &y);
  if (bMarkValid != nullptr) *bMarkValid = valid;
  if (valid && ptMark != nullptr) *ptMark = POINT{x, y};
  log_me("NAV: no navigation, mark %s not stored", pcName != nullptr ? pcName : "");
}

L_UPCALL_DEFINE(const WAYPOINT*, T_NAV_pGetWaypoint, (U16 u16Id), (u16Id)) {
  (void)u16Id;
  return nullptr;
}

L_UPCALL_DEFINE(U16, T_NAV_nAddWaypoint, (const WAYPOINT* pWaypoint, BOOLEAN bImport), (pWaypoint, bImport)) {
  (void)bImport;
  log_me("NAV: no navigation store, waypoint %.12s not added", pWaypoint != nullptr ? pWaypoint->sName : "");
  return 0xFFFF;
}

L_UPCALL_DEFINE(void, T_NAV_NVRAM_vErase, (void), ()) { log_me("NAV: no navigation store, no flash to erase"); }

L_UPCALL_DEFINE(void, T_NAV_NVRAM_vInit, (void), ()) { log_me("NAV: no navigation store, no flash folders"); }

L_UPCALL_DEFINE(void, T_NAV_vDeleteAllTracksWaypointsRoutes, (BOOLEAN bOverridePointOfSale),
                (bOverridePointOfSale)) {
  U32 state = 0;
  if (!bOverridePointOfSale && H_DATABASE_bFetchU32(FCID("CCST"), &state) && state == STATE_POINT_OF_SALE) {
    log_me("NAV: point-of-sale data kept");
    return;
  }
  // The numbers of the next default waypoint name and the next retrace.
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIID"), 0, P_NORMAL);
  log_me("NAV: waypoint and retrace name counters reset");
}
