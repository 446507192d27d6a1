// Writes a full navigation store for the demonstration card's area into a
// host root, through the store itself (its add paths, item file writers and
// group tree): as many of 3000 permanent waypoints as the table holds
// beside the group tree's own records, scattered within 4 km of the
// simulator's start position and linked into the root group, and one saved
// track of 20000 points wandering round it. The store is the same on every
// run (fixed seed).
//
//   navstoregen ROOT      (ROOT: the unit's host root, run/root for make run)
//
// Any store already under ROOT/usr/tessix is replaced.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <vector>

#include "source/common/nav_types.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navcalc/u_nav_track.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// The simulator's start position in Mercator metres (the centre of the
// demonstration card).
constexpr S32 kStartX = -117220, kStartY = 6532084;
constexpr U32 kWaypoints = 3000, kTrackPoints = 20000;
constexpr U32 kDateTime = 1700000000;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: navstoregen ROOT\n");
    return 2;
  }
  const std::string root = argv[1];
  std::error_code ec;
  for (const char* d : {"wpts", "routes", "tracks", "cr_track", "sternixs"})
    std::filesystem::remove_all(root + "/usr/tessix/" + d, ec);
  std::filesystem::create_directories(root + "/usr/tessix", ec);
  if (ec) {
    fprintf(stderr, "navstoregen: cannot make %s/usr/tessix: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  setenv("TESSIX_HOST_ROOT", root.c_str(), 1);
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  NAVSTORE_vInstall();
  NAV_NVRAM_vInit();
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  const U16 group = T_NAV_GROUP_DATA_nGetRootGroup();

  std::mt19937 rng(3000);
  std::uniform_int_distribution<S32> spread(-4000, 4000);
  // The group records take table slots too: waypoints are added and
  // linked into the root group 50 at a time while the table has room for
  // both; a part that cannot be linked is taken out again.
  std::vector<U16> ids;
  bool full = false;
  for (U32 s = 0; s < kWaypoints && !full; s += 50) {
    std::vector<U16> part;
    for (U32 k = s; k < s + 50 && k < kWaypoints; ++k) {
      WAYPOINT w{};
      w.vSetStatus(WP_STATUS_PERMANENT);
      w.u8Icon = (U8)(k % 72);
      w.u32DateTime = kDateTime + k;
      w.pt = POINT{kStartX + spread(rng), kStartY + spread(rng)};
      snprintf(w.sName, sizeof w.sName, "WP%04u", (unsigned)k);
      const U16 id = T_NAV_TWR_nAddWaypoint(&w, FALSE);
      if (id == NAV_NONE_ID) {
        full = true;
        break;
      }
      part.push_back(id);
    }
    if (part.empty()) break;
    if (!T_NAV_GROUP_DATA_bAddLinks(group, part.data(), (U16)part.size())) {
      for (U16 id : part) (void)T_NAV_bDeleteWaypoint(id, TRUE);
      break;
    }
    ids.insert(ids.end(), part.begin(), part.end());
  }

  // A wandering track: a heading that turns a little at every point, 10 m
  // between points, kept within 5 km of the start.
  auto track = std::make_unique<TRACK>();
  memset(track.get(), 0, sizeof(TRACK));
  U_NAV_vClearTrack(&track->sHeader);
  std::uniform_real_distribution<double> turn(-0.15, 0.15);
  double x = kStartX, y = kStartY, heading = 0.0;
  for (U32 i = 0; i < kTrackPoints; ++i) {
    heading += turn(rng);
    if ((x - kStartX) * (x - kStartX) + (y - kStartY) * (y - kStartY) > 5000.0 * 5000.0)
      heading = atan2(kStartY - y, kStartX - x);
    x += 10.0 * cos(heading);
    y += 10.0 * sin(heading);
    U_NAV_vAddTrackPoint(track.get(), POINT{(S32)x, (S32)y}, (U16)(300 + i % 500), FALSE);
  }
  const U16 slot = T_NAV_nAddTrack(track.get(), kDateTime, "Long track", TRUE);
  if (slot == NAV_NONE_ID) {
    fprintf(stderr, "navstoregen: the track was not stored\n");
    return 1;
  }
  const U16 trackId = NAV_u16MakeTrackId(slot, T_NAV_GROUP_DATA_u16Getu7UnitID());
  (void)T_NAV_GROUP_DATA_bAddLinks(group, &trackId, 1);
  printf("navstoregen: %zu waypoints and a track of %u points under %s/usr/tessix\n", ids.size(), (unsigned)track->sHeader.u16Count, root.c_str());
  return 0;
}
