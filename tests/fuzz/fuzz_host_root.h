// A fuzzer's own host root: an empty folder under /tmp (with usr/tessix)
// that TESSIX_HOST_ROOT names for the whole run and that goes at its end;
// and the same with an empty navigation store.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/t_nav_twr.h"

inline const std::string& FUZZ_sHostRootBase() {
  static std::string base;
  return base;
}

inline void FUZZ_vRemoveHostRoot() {
  std::error_code ec;
  std::filesystem::remove_all(FUZZ_sHostRootBase(), ec);
}

// Makes /tmp/tessix-<name>-XXXXXX the host root; aborts when it cannot.
inline void FUZZ_vTempHostRoot(const char* pcName) {
  std::string pattern = std::string("/tmp/tessix-") + pcName + "-XXXXXX";
  const char* base = mkdtemp(pattern.data());
  if (base == nullptr) abort();
  const_cast<std::string&>(FUZZ_sHostRootBase()) = base;
  atexit(&FUZZ_vRemoveHostRoot);
  setenv("TESSIX_HOST_ROOT", base, 1);
  std::filesystem::create_directories(std::string(base) + "/usr/tessix");
}

// The host root made as above with an empty navigation store in normal
// operation (the settings database fresh).
inline void FUZZ_vEmptyNavStore(const char* pcName) {
  FUZZ_vTempHostRoot(pcName);
  H_DATABASE_vInit();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
}
