// Fuzzer of the navigation store's start: a folder of waypoint-slot files
// (waypoints, group headers and bodies with any links and chains) and route
// files, some claiming other slots, is loaded as a start loads it. After
// each run every item file kept is well formed (its header, its slot, a
// status and fields the store may hold, the same record as the table) and
// every item kept is reached from the root group: damage is mended or
// removed, never left for the next start.
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_record_check.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "tests/fuzz/fuzz_host_root.h"
#include "tests/navstore/nav_tree_walk.h"

namespace {

std::string sDir(const char* leaf) { return PLATFORM_sResolvePath((std::string("/usr/tessix/") + leaf).c_str()); }

void vPut16(std::vector<U8>& b, size_t o, U16 v) {
  b[o] = (U8)v;
  b[o + 1] = (U8)(v >> 8);
}
U16 u16Get(const std::vector<U8>& b, size_t o) { return (U16)(b[o] | b[o + 1] << 8); }

std::vector<U8> Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_vTempHostRoot("navstart");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUID"), 1 << 6, P_NORMAL);
  NAVSTORE_vInstall();
  return 0;
}

// Input: up to 24 files. Each: a flag byte (bit 0: a route file, bit 1: the
// file is named after another slot than its header's), the header's slot
// (2 bytes), the name's slot (2 bytes), then the record (28 or 128 bytes,
// zero-filled when the input ends).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  size_t at = 0;
  for (int n = 0; n < 24 && at + 5 <= size; ++n) {
    const bool bRoute = (data[at] & 1) != 0, bOtherName = (data[at] & 2) != 0;
    const U16 slots = bRoute ? NAV_ROUTES : NAV_WAYPOINTS;
    const U16 slot = (U16)((data[at + 1] | data[at + 2] << 8) % slots);
    const U16 named = bOtherName ? (U16)((data[at + 3] | data[at + 4] << 8) % slots) : slot;
    at += 5;
    const size_t len = bRoute ? 128 : 28;
    std::vector<U8> file(8 + len, 0);
    vPut16(file, 0, (U16)(147984 & 0xFFFF));
    vPut16(file, 2, (U16)(147984 >> 16));
    file[4] = bRoute ? 3 : 2;
    file[5] = 3;
    vPut16(file, 6, slot);
    const size_t take = size - at < len ? size - at : len;
    memcpy(file.data() + 8, data + at, take);
    at += take;
    std::ofstream(sDir(bRoute ? "routes" : "wpts") + "/" + std::to_string(named), std::ios::binary)
        .write((const char*)file.data(), (long)file.size());
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  const std::set<U16> reached = navtree::Reachable();
  // Every waypoint-slot file: its own slot, a status and fields the store
  // may hold, the table's record.
  for (const auto& e : std::filesystem::directory_iterator(sDir("wpts"))) {
    const std::vector<U8> b = Read(e.path().string());
    if (b.size() != 36 || u16Get(b, 0) != (U16)(147984 & 0xFFFF) || b[4] != 2) __builtin_trap();
    const U16 slot = u16Get(b, 6);
    if (e.path().filename().string() != std::to_string(slot) || slot >= NAV_WAYPOINTS) __builtin_trap();
    WAYPOINT w;
    NAV_FILE_vDecodeWaypoint(b.data() + 8, &w);
    if (NAV_pcWaypointSlotFault(&w, FALSE) != nullptr) __builtin_trap();
    if (memcmp(&w, T_NAV_TWR_pGetWaypoint(slot), sizeof w) != 0) __builtin_trap();
  }
  for (const auto& e : std::filesystem::directory_iterator(sDir("routes"))) {
    const std::vector<U8> b = Read(e.path().string());
    if (b.size() != 136 || b[4] != 3) __builtin_trap();
    const U16 index = u16Get(b, 6);
    if (e.path().filename().string() != std::to_string(index) || index >= NAV_ROUTES) __builtin_trap();
    ROUTE r;
    NAV_FILE_vDecodeRoute(b.data() + 8, &r, FALSE);
    if (NAV_pcRouteFault(&r) != nullptr) __builtin_trap();
  }
  // There is a root (locked waypoints at the low end of the table move up
  // to make room for it) and every item kept is reached from it.
  if (T_NAV_GROUP_DATA_nGetRootGroup() == NAV_NONE_ID) __builtin_trap();
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const U8 st = T_NAV_TWR_pGetWaypoint(s)->u8Status();
    if (st == WP_STATUS_FREE) continue;
    const bool bGroup = st == WP_STATUS_GROUP_HEADER || st == WP_STATUS_GROUP_BODY;
    if (!reached.count(bGroup ? (U16)(0xC000 | s) : s)) __builtin_trap();
  }
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if ((r->nCount() != 0 || r->u32DateTime != 0) && !reached.count(NAV_u16MakeRouteId(i))) __builtin_trap();
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  return 0;
}
