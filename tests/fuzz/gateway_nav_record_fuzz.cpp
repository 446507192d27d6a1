// Fuzzer of the navigation-data sharing task's readers of the link: a
// reply of any length and content to any of its reads (the other head's
// changes with their appliers into the store, its route messages, the
// storage figures (also read in place of changes not taken), the
// start-up's and the other head's status blocks, a
// run's link waypoints and routes, tracking tables and tracked items) or
// writes (this head's route messages, a bulk run's removals), handed to the task as the
// accessory-bus link returns it, with the route read at any message; and
// any 15 registers as a waypoint block. Nothing is read outside the reply,
// a route never takes more than its 50 points, and every request the task
// makes of the link is taken and freed.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "source/accessory/t_acc_comm.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/navstore/t_nav_twr.h"
#include "source/unitlink/t_gateway_nav_bulk.h"
#include "source/unitlink/t_gateway_nav_local.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "tests/support/acc_mail.h"

namespace {

constexpr MBOX LINK = M_ACC_COMM;
std::string s_base;

void vRemoveBase() {
  std::error_code ec;
  std::filesystem::remove_all(s_base, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tessix-gwnav-XXXXXX";
  const char* base = mkdtemp(pattern);
  if (base == nullptr) abort();
  s_base = base;
  atexit(&vRemoveBase);
  setenv("TESSIX_HOST_ROOT", base, 1);
  std::filesystem::create_directories(std::string(base) + "/usr/tessix");
  TEST_vRouteAccessoryMail(LINK, M_NMEA);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  // Waypoints and a route for the appliers to find, lock and delete.
  for (int i = 0; i < 8; ++i) {
    WAYPOINT w;
    memset(&w, 0, sizeof w);
    w.vSetStatus(WP_STATUS_PERMANENT);
    w.u32DateTime = (U32)i + 1;
    w.pt.x = 1000 * i;
    (void)T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  }
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(3);
  r.u32DateTime = 7;
  for (U16 i = 0; i < 3; ++i) r.anWaypoint[i] = i;
  (void)T_NAV_u16RouteAdd(&r);
  T_GATEWAY_NAV_vInit();
  auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  run->Cmd = CMD_ID_RUN_SYSTEM;
  T_GATEWAY_NAV_vHandleMessage(run);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
  while (void* p = L_MBOX_Receive(M_GATEWAY_NAV)) T_GATEWAY_NAV_vHandleMessage(p);
  return 0;
}

// Input: a selector byte, the route read's kind and message number, then
// the reply as the link returns it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const U32 s_aCodes[] = {
      GWN_RSP_READ_WAYPOINT_ADDED, GWN_RSP_READ_WAYPOINT_EDITED, GWN_RSP_READ_WAYPOINT_DELETED,
      GWN_RSP_READ_TARGET_WAYPOINT, GWN_RSP_READ_GRID_WAYPOINT,  GWN_RSP_READ_TRAVEL_WAYPOINT,
      GWN_RSP_READ_MOB_WAYPOINT,    GWN_RSP_READ_ROUTE_ADDED,    GWN_RSP_READ_ROUTE_EDITED,
      GWN_RSP_READ_ROUTE_MODIFIED,  GWN_RSP_READ_ROUTE_DELETED,  GWN_RSP_READ_ROUTE_TRAVELLED,
      GWN_RSP_READ_NAV_COMMAND,     GWN_RSP_READ_SYNC_COMMAND,   GWN_RSP_READ_DELETE_COMMAND,
      GWN_RSP_STORAGE_STATUS,       GWN_RSP_STORAGE_DB_SEQ,      GWN_RSP_SYNC_ATTENTION,
      GWN_RSP_CONNECT_STATUS,       GWN_RSP_RUNTIME_IDENTIFY,    GWN_RSP_UNIT_TYPE,
      GWN_RSP_STARTUP_IDENTIFY,     GWN_RSP_REMOTE_CONNECTION,   GWN_RSP_NEW_WAYPOINT,
      GWN_RSP_ROUTE_ADD,            GWN_RSP_ROUTE_MODIFY,        GWN_RSP_ROUTE_TRAVEL,
      GWN_RSP_PRESYNC_STORAGE,      GWN_RSP_SYNC_RECV_WAYPOINT,  GWN_RSP_SYNC_RECV_ROUTE,
      GWN_RSP_WAYPT_TRACKING,       GWN_RSP_ROUTE_TRACKING,      GWN_RSP_RECV_TRACKED_ADD_WAYPT,
      GWN_RSP_RECV_TRACKED_DEL_WAYPT, GWN_RSP_RECV_TRACKED_ADD_ROUTE, GWN_RSP_RECV_TRACKED_DEL_ROUTE,
      GWN_RSP_SYNC_COMPLETE,        GWN_RSP_SYNC_SEND_ROUTE,     GWN_RSP_DELETE_CJ_WAYPT,
      GWN_RSP_BULK_REMOVE_WAYPOINT, GWN_RSP_BULK_REMOVE_ROUTE,   GWN_RSP_BULK_DELETE_WAYPOINT,
      GWN_RSP_BULK_DELETE_ROUTE_MSG, GWN_RSP_UNTAKEN_CHANGES,
  };
  const U32 code = s_aCodes[data[0] % (sizeof s_aCodes / sizeof s_aCodes[0])];
  // The route read as some message of some transfer left it.
  gwnav::s_tRouteRead.bActive = TRUE;
  T_GATEWAY_NAV_vStartRouteTransfer(&gwnav::s_tRouteRead, (GW_ROUTE_TRANSFER)(data[1] % 4));
  gwnav::s_tRouteRead.u16Message_Number = data[2] % 24;
  gwnav::s_tRouteRead.u16Waypoint_Count = data[2] / 24 % 7;
  // This head's route write likewise.
  gwnav::s_tRouteWrite = gwnav::s_tRouteRead;
  // A run under way of a kind that reads the link (never the start of the
  // exchange, which pauses), its tables small, at some position.
  if (gwnav::s_ptConjunxSync == nullptr) {
    gwnav::s_ptConjunxSync = T_GATEWAY_NAV_pNewSyncData();
    gwnav::s_ptSyncResults = T_GATEWAY_NAV_pNewSyncResults();
    gwnav::s_bLocalSyncInProgress = TRUE;
  }
  CONJUNX_SYNC_DATA* run = gwnav::s_ptConjunxSync;
  static const GATEWAY_PARTICIPATION_MODE s_aKinds[] = {GATEWAY_SEND,       GATEWAY_RECEIVE,  GATEWAY_BOTH,
                                                        GATEWAY_TRACKED_SYNC, GATEWAY_BULK_ADD, GATEWAY_BULK_SHARE,
                                                        GATEWAY_BULK_DELETE};
  run->eSyncMode = s_aKinds[data[1] / 4 % (sizeof s_aKinds / sizeof s_aKinds[0])];
  run->bFullDataSync = (data[1] & 0x40) != 0;
  run->u16WaypointCount = data[1] / 8 % 4;
  run->u16RouteCount = data[1] / 32 % 3;
  run->u16MaxWayptUsed = T_NAV_TWR_u16GetMaxUsedWaypoint();
  run->u16MaxRouteUsed = T_NAV_TWR_u16GetMaxUsedRoute();
  run->u16MaxWayptHash = (U16)(data[2] % 61);
  run->u16MaxRouteHash = (U16)(data[2] % 5);
  free(run->pWayptFlags);
  free(run->pRouteFlags);
  // Lists long enough for the local and the link's slots alike.
  run->pWayptFlags = (U8*)calloc(NAV_WAYPOINTS, 1);
  run->pRouteFlags = (U8*)calloc(NAV_ROUTES, 1);
  for (U16 i = 0; i < 8; ++i) run->pWayptFlags[i] = (U8)(1u << (data[i % 3] >> i & 3));
  run->nRegs = run->u16MaxWayptHash < 50 ? run->u16MaxWayptHash : 50;
  gwnav::s_u16SyncCount = data[2] % 3;
  data += 3;
  size -= 3;
  // Any 15 registers as a waypoint block.
  if (size >= 3 + 30) {
    WAYPOINT w;
    T_GATEWAY_NAV_vExtractWayPoint(data, 0, &w);
  }
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
  m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  m->pu8Receive = static_cast<U8*>(H_MEMORY_pvMalloc((U32)size));
  memcpy(m->pu8Receive, data, size);
  m->u32RxCount = (U32)size;
  m->pu8Transmit = m->pu8Receive;
  // A busy answer is asked again without end: the link's own error instead.
  m->error = size > 2 && m->pu8Receive[2] == 6 ? ERROR_TIMEOUT : ERROR_NO_ERROR;
  m->private1 = code;
  m->private2 = code;
  gwnav::s_bNavDataInProgress = TRUE;
  T_GATEWAY_NAV_vHandleMessage(m);
  if (gwnav::s_tRouteRead.tNew_Route.nCount() % 0x10000 > NAV_ROUTE_POINTS ||
      gwnav::s_tRouteRead.tOld_Route.nCount() % 0x10000 > NAV_ROUTE_POINTS)
    abort();
  TEST_vDrainAccessoryMail(LINK);
  TEST_vDrainAccessoryMail(M_GATEWAY_NAV);
  gwnav::s_nRetryCount = 0;
  return 0;
}
