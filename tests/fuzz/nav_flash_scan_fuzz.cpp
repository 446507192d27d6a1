// Fuzzer of the navigation store's flash scan: a folder of arbitrary item
// files (any header, any length, any name) is loaded into the tables; the
// scan never writes outside a table, and what it loads keeps its counts
// within the record's capacity.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "source/common/nav_types.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/platform/platform.h"
#include "tests/fuzz/fuzz_host_root.h"

namespace {

WAYPOINT s_aWaypoints[NAV_WAYPOINTS];
ROUTE s_aRoutes[NAV_ROUTES];
TRACK_HEADER s_aTracks[NAV_TRACKS];
STERNIX s_aSternix[NAV_STERNIXS];
const char* const kDirs[] = {"/usr/tessix/wpts", "/usr/tessix/routes", "/usr/tessix/tracks", "/usr/tessix/sternixs"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_vTempHostRoot("navscan");
  return 0;
}

// Input: up to 8 files, each a folder byte, a name byte, a 24-bit length
// and that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  size_t at = 0;
  for (int n = 0; n < 8 && at + 5 <= size; ++n) {
    const char* dir = kDirs[data[at] % 4];
    const std::string name = (data[at + 1] & 0x80) ? std::to_string(data[at + 1] & 0x7F) + ".tmp"
                                                     : std::to_string(data[at + 1]);
    size_t len = (size_t)data[at + 2] | (size_t)data[at + 3] << 8 | (size_t)data[at + 4] << 16;
    at += 5;
    if (len > size - at) len = size - at;
    std::ofstream(PLATFORM_sResolvePath(dir) + "/" + name, std::ios::binary).write((const char*)data + at, (long)len);
    at += len;
  }
  S32 maxWaypoint = 0, maxSternix = 0;
  T_NAV_NVRAM_vScan(s_aTracks, s_aWaypoints, &maxWaypoint, s_aRoutes);
  T_NAV_NVRAM_vScanSternix(s_aSternix, &maxSternix);
  if (maxWaypoint > NAV_WAYPOINTS || maxSternix > NAV_STERNIXS) __builtin_trap();
  for (const ROUTE& r : s_aRoutes)
    if (r.nCount() > NAV_ROUTE_POINTS) __builtin_trap();
  for (const TRACK_HEADER& t : s_aTracks)
    if (t.u16Count > NAV_TRACK_DELTAS + 1 || t.u16FirstDelta >= NAV_TRACK_DELTAS) __builtin_trap();
  for (const STERNIX& s : s_aSternix)
    if (s.tHeader.nCount > NAV_STERNIX_POINTS) __builtin_trap();
  for (const char* dir : kDirs)
    for (const auto& e : std::filesystem::directory_iterator(PLATFORM_sResolvePath(dir)))
      if (e.path().extension() == ".tmp") __builtin_trap();
  return 0;
}
