// Fuzzer of the whole card import: a TESSIX folder of arbitrary DATA.QWR,
// DATA.QIT and NNN.ZT files is read into the import buffer and merged into
// an empty store. Whatever the files hold, the store keeps its counts
// within its tables and every route names waypoints of its own table.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "source/common/db_types.h"
#include "source/common/nav_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_data_import.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "tests/fuzz/fuzz_host_root.h"

namespace {

const char* const kFiles[] = {"DATA.QWR", "DATA.QIT", "000.ZT", "007.zt"};
constexpr const char* kFolder = "/usr/tessix/card/TESSIX";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_vTempHostRoot("navimport");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  NAVSTORE_vInstall();
  NAV_DATA_vSetImportPauses(FALSE);
  return 0;
}

// Input: up to 4 files, each a 24-bit length and that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  const std::string folder = PLATFORM_sResolvePath(kFolder);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
  size_t at = 0;
  for (const char* name : kFiles) {
    if (at + 3 > size) break;
    size_t n = (size_t)data[at] << 16 | (size_t)data[at + 1] << 8 | data[at + 2];
    at += 3;
    n = std::min(n, size - at);
    std::ofstream(folder + "/" + name, std::ios::binary).write((const char*)data + at, (std::streamsize)n);
    at += n;
  }
  NAV_DATA_vImportFolder(0, kFolder);
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (r->nCount() > NAV_ROUTE_POINTS) __builtin_trap();
    for (U32 k = 0; k < r->nCount(); ++k)
      if (r->anWaypoint[k] != NAV_NONE_ID && (r->anWaypoint[k] & 0x3000) != 0) __builtin_trap();
  }
  for (U16 i = 0; i < NAV_STERNIXS; ++i)
    if (T_NAV_pGetSternixHeader((U32)i)->nCount > NAV_STERNIX_POINTS) __builtin_trap();
  if (T_NAV_TWR_s16GetWaypointsUsed(0) > (S16)NAV_WAYPOINTS || T_NAV_TWR_s16GetWaypointsUsed(0) < 0) __builtin_trap();
  return 0;
}
