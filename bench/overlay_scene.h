// The navigation overlay benchmarks' common ground: a host root of their
// own (removed again at the end), the settings database, the navigation
// store with its tracks, waypoints and routes loaded, the overlays
// installed with every group visible, the colour table, and the boat at
// the centre of the scene.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "source/chartengine/gr_context.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navoverlay/navoverlay_install.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"

namespace overlay_bench {

inline BOOLEAN bAllVisible(U16) { return TRUE; }

class CHostRoot {
 public:
  // pattern: "/tmp/NAME-XXXXXX".
  explicit CHostRoot(std::string pattern) {
    base_ = mkdtemp(pattern.data());
    setenv("TESSIX_HOST_ROOT", base_.c_str(), 1);
    std::filesystem::create_directories(base_ + "/usr/tessix");
  }
  ~CHostRoot() {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

 private:
  std::string base_;
};

inline void vSetUp(POINT boat) {
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  NAVSTORE_vInstall();
  NAVOVERLAY_vInstall();
  T_NAV_GROUP_bCheckWaypointIsInVisibleGroup_Install(&bAllVisible);
  NAV_NVRAM_vInit();
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
  H_DATABASE_bUpdateValueBoolean(FCID("SNWD"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), boat.y, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), boat.x, P_NORMAL);
}

}  // namespace overlay_bench
