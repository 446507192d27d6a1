// The navigation overlay benchmarks' common ground: a host root of their
// own (removed again at the end), the settings database, the navigation
// store with its tracks, waypoints and routes loaded, the overlays
// installed with every group visible, the colour table, and the boat at
// the centre of the scene; and a full store to fill it with.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "source/chartengine/gr_context.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_track.h"
#include "source/navcalc/u_nav_track.h"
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

// A full store round centre: 3000 waypoints within 4 km, 50 routes of 50
// of them and a current track of every point the track holds, wandering in
// steps of up to 12 m; the same for the same seed.
inline void vFillStore(POINT centre, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<S32> d(-4000, 4000);
  std::vector<U16> ids;
  for (int i = 0; i < 3000; ++i) {
    WAYPOINT w{};
    w.vSetStatus(WP_STATUS_PERMANENT);
    w.u8Icon = (U8)(i % 72);
    w.u32DateTime = 1000;
    w.pt = POINT{centre.x + d(rng), centre.y + d(rng)};
    snprintf(w.sName, sizeof w.sName, "W%04d", i);
    const U16 id = T_NAV_TWR_nAddWaypoint(&w, FALSE);
    if (id != 0xFFFF) ids.push_back(id);
  }
  for (int r = 0; r < 50 && !ids.empty(); ++r) {
    ROUTE route{};
    route.vSetCount(50);
    route.u32DateTime = 1000;
    snprintf(route.sName, sizeof route.sName, "Route %d", r);
    for (int k = 0; k < 50; ++k) route.anWaypoint[k] = ids[(size_t)(r * 50 + k) % ids.size()];
    T_NAV_nAddRoute(&route);
  }
  TRACK* t = NAV_TRACK_pCurrentTrack();
  U_NAV_vClearTrack(&t->sHeader);
  POINT p = centre;
  std::uniform_int_distribution<S32> step(-12, 12);
  for (U32 i = 0; i < NAV_TRACK_DELTAS; ++i) {
    p.x += step(rng);
    p.y += step(rng);
    U_NAV_vAddTrackPoint(t, p, 0, FALSE);
  }
}

}  // namespace overlay_bench
