// A benchmark's own navigation store: an empty store in a folder of its
// own under /tmp (TESSIX_HOST_ROOT), removed at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"

struct BENCH_NAV_STORE {
  std::string base;
  explicit BENCH_NAV_STORE(const char* pcName) {
    std::string pattern = std::string("/tmp/tessix-") + pcName + "-XXXXXX";
    base = mkdtemp(pattern.data());
    setenv("TESSIX_HOST_ROOT", base.c_str(), 1);
    std::filesystem::create_directories(base + "/usr/tessix");
    H_DATABASE_vInit();
    NAVSTORE_vInstall();
    NAV_NVRAM_vInit();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  ~BENCH_NAV_STORE() {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
};
