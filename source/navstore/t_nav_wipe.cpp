// The store wipe and the streamed items.
#include "source/navstore/t_nav_wipe.h"

#include <string.h>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_record_check.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"

namespace {

constexpr U16 NONE = NAV_NONE_ID;
constexpr U32 LINK_WAIT_MS = 1000;

// Reads a database key as an item id. A failed fetch gives NONE, and a stored value is cut to its
// low 16 bits.
U16 u16FetchId(FOURCHARID key) {
  U32 v = NONE;
  if (!H_DATABASE_bFetchU32(key, &v)) return NONE;
  return (U16)v;
}

}  // namespace

// The whole wipe runs under RES_NAV_DATA. Only the forgetting of the noted waypoints and the
// deleted routes waits until the lock is released.
void NAV_STORE_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale) {
  // The cursor, CLWC, target and grid ids are read before anything is deleted. The wipe marks in
  // hit[] which of them it removed, and only those are forgotten afterwards.
  const U16 noted[4] = {u16FetchId(FCID("ICWP")), u16FetchId(FCID("CLWC")), u16FetchId(FCID("ITWP")),
                        u16FetchId(FCID("IGWP"))};
  BOOLEAN hit[4] = {FALSE, FALSE, FALSE, FALSE};
  std::vector<U16> routes;
  L_MUTEX_LockWait(RES_NAV_DATA);
  // Bulk-change mode stays on until the tables are rebuilt. The duplicate and declutter scans then
  // run once over the emptied store instead of once per deletion.
  T_NAV_TWR_vSetBulkChange(TRUE);
  for (U32 i = 0; i < NAV_TRACKS; ++i) T_NAV_vDeleteTrack(i, bOverridePointOfSale);
  // Only recorded-track slots that hold points are deleted; empty slots are skipped.
  for (U32 i = 0; i < NAV_STERNIXS; ++i)
    if (const STERNIX* s = T_NAV_pGetSternix(i); s != nullptr && s->tHeader.nCount != 0)
      (void)T_NAV_bDeleteSternix(i, bOverridePointOfSale);
  U_KEELAR_vDeleteAllTWR();
  (void)H_DATABASE_bUpdateValueU32(FCID("SIID"), 0, P_NORMAL);
  // A nonzero answer means a linked head was reached. It selects the sleep and the gateway's bulk
  // delete below, instead of the storage notices.
  const U16 linked = U_CONJUNX_u16SendDeleteSharedNavData();
  // The linked head gets its second to delete before the tables change.
  if (linked != 0) L_CLOCK_Sleep(LINK_WAIT_MS);
  NAV_TWR_vWipeRoutesAndWaypoints(bOverridePointOfSale, noted, hit, &routes);
  // The counts are recomputed without compaction before the root group is built, so it is built
  // against the emptied tables. They are recomputed again afterwards so they include what the
  // build added.
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  (void)T_NAV_GROUP_DATA_bBuildRootGroup();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  // The gateway's bulk delete is given the number of routes still in the table.
  if (linked != 0) {
    T_GATEWAY_NAV_vStartBulkDeleteAll(T_NAV_TWR_s16GetRoutesUsed());
  } else {
    (void)U_CONJUNX_u16SendStorageUpdate();
    (void)U_CONJUNX_u16SendStorageRequest();
    U_CONJUNX_vDecOfflineOperation();
    U_CONJUNX_vDecOfflineOperation();
  }
  T_NAV_TWR_vSetBulkChange(FALSE);
  // Both scans are switched back on before they are run over the whole store.
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
  T_NAV_TWR_vScanForDuplicates();
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  T_NAV_NETWORK_vDeleteWaypoint(0, NAV_WAYPOINTS);
  L_MUTEX_Unlock(RES_NAV_DATA);
  // Only noted ids that the wipe actually deleted, and that were set at all, are forgotten.
  for (int k = 0; k < 4; ++k)
    if (hit[k] && noted[k] != NONE) T_NAV_vForgetDeletedWaypoint(noted[k]);
  for (U16 r : routes) T_NAV_vForgetDeletedRoute(r);
  T_NAV_GROUP_vRefreshDirectory();
  log_me("NAV: store wiped");
}

void T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(BOOLEAN bOverridePointOfSale) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  for (U32 i = 0; i < NAV_TRACKS; ++i) T_NAV_vDeleteTrack(i, bOverridePointOfSale);
  for (U16 i = 0; i < NAV_ROUTES; ++i) (void)T_NAV_bDeleteRoute(i, bOverridePointOfSale);
  NAV_TWR_vDeleteWaypointFiles(bOverridePointOfSale);
  (void)H_DATABASE_bUpdateValueS32(FCID("SWID"), 0, P_NORMAL);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// The header and the record are converted to host order in place, so the caller's buffer is
// changed before the type and index are read.
void T_NAV_vConvertAndSaveItem(U8* pu8HeaderAndRecord) {
  if (pu8HeaderAndRecord == nullptr) return;
  NAV_DATA_STRUCTURE_HEADER* h = (NAV_DATA_STRUCTURE_HEADER*)pu8HeaderAndRecord;
  T_NAV_DATA_vBigEndianToHost(h, pu8HeaderAndRecord + NAV_DATA_HEADER_SIZE);
  const U8 type = h->u8Type;
  const U16 index = h->u16Index;
  // Logs why a converted record is refused, with its kind and slot, and answers TRUE so that the
  // record is not stored.
  auto bRefused = [&](const void* p) {
    const char* why = NAV_pcCardRecordFault(type, p);
    if (why != nullptr) log_me("NAV_DATA: record of kind %u for %u refused: %s", (unsigned)type, (unsigned)index, why);
    return why != nullptr;
  };
  // A record of any other kind, or with a slot beyond its table, is dropped without a log.
  if (type == NAV_DATA_WAYPOINT && index < NAV_WAYPOINTS) {
    WAYPOINT w;
    (void)T_NAV_DATA_nConvertRecord(nullptr, &w, pu8HeaderAndRecord);
    if (!bRefused(&w)) NAV_TWR_vStoreStreamedItem(type, index, &w);
  } else if (type == NAV_DATA_ROUTE && index < NAV_ROUTES) {
    ROUTE r{};
    (void)T_NAV_DATA_nConvertRecord(nullptr, &r, pu8HeaderAndRecord);
    if (!bRefused(&r)) NAV_TWR_vStoreStreamedItem(type, index, &r);
  } else if (type == NAV_DATA_TRACK && index < NAV_TRACKS) {
    // The track record is taken from the heap and zeroed. It is freed on every path after the
    // allocation. A failed allocation drops the record silently.
    TRACK* t = (TRACK*)H_MEMORY_pvMalloc(sizeof(TRACK));
    if (t == nullptr) return;
    memset(t, 0, sizeof *t);
    (void)T_NAV_DATA_nConvertRecord(nullptr, t, pu8HeaderAndRecord);
    if (bRefused(t)) {
      H_MEMORY_vFree(t);
      return;
    }
    NAV_TWR_vStoreStreamedItem(type, index, t);
    // A stored track is made visible.
    T_NAV_vSetTrackVisibility(index, TRUE);
    H_MEMORY_vFree(t);
  }
}
