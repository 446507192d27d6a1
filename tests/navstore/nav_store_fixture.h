// The store's tests start from a fresh settings database in normal
// operation and an empty store on flash under the host root.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

class EmptyStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NAVSTORE_vInstall();
    std::filesystem::create_directories(PLATFORM_sResolvePath("/usr/tessix"));
  }
  void SetUp() override {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    NAV_NVRAM_vErase();
    NAV_NVRAM_vInit();
  }
  // The empty store loaded as at start, for tests of the store's users.
  static void LoadAsAtStart() {
    H_MEMORY_vSetup();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    T_NAV_TWR_vHashWaypoints();
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
};
