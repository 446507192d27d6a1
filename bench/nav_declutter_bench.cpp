// The store's derived tables over full waypoint tables: the declutter
// build of one pane from icon-row neighbours against the plain pair step
// over all pairs (3000 waypoints of this unit, 12000 with three peers'),
// the duplicate scan by content against the all-pairs comparison, and one
// collection of a full table 0 linked in the root.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "bench/bench_nav_store.h"

namespace {

constexpr S32 kScale = 14;  // about a quarter pixel per Mercator metre

struct Store {
  BENCH_NAV_STORE store{"declutterbench"};
  Store() { (void)T_NAV_NETWORK_bInitWithAddress(0x0100000Au, nullptr); }
  // Waypoints scattered over about 40 km, one in 20 repeating another.
  static WAYPOINT tRandom(std::mt19937& rng, std::vector<WAYPOINT>& made) {
    WAYPOINT w{};
    if (!made.empty() && rng() % 20 == 0) return made[rng() % made.size()];
    w.vSetStatus(WP_STATUS_TEMPORARY);
    w.u8Icon = (U8)(rng() % 72);
    w.u32DateTime = 1 + rng();
    w.pt.x = (S32)(rng() % 40000);
    w.pt.y = (S32)(rng() % 40000);
    snprintf(w.sName, sizeof w.sName, "B%u", (unsigned)(rng() % 100000));
    made.push_back(w);
    return w;
  }
  // Table 0 filled (in memory), and the three peers' tables when asked.
  void vFill(bool bPeers) {
    std::mt19937 rng(12000);
    std::vector<WAYPOINT> made;
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    // Both parts of table 0 up to their margins at the separator.
    for (BOOLEAN locked : {FALSE, TRUE}) {
      for (;;) {
        WAYPOINT w = tRandom(rng, made);
        w.vSetWpNotShared(locked);
        if (T_NAV_u16WaypointAdd(&w, TRUE, FALSE) == NAV_NONE_ID) break;
      }
    }
    if (bPeers) {
      for (U32 peer = 2; peer <= 4; ++peer) {
        const S32 t = T_NAV_NETWORK_nAddPeer(peer << 24 | 10);
        for (U16 s = 0; s < NAV_WAYPOINTS && t > 0; ++s) {
          WAYPOINT w = tRandom(rng, made);
          w.vSetStatus(WP_STATUS_PERMANENT);
          (void)T_NAV_TWR_nAddNetworkWaypoint(s, &w, (U16)t);
        }
      }
    }
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  }
};

Store& TheStore(bool bPeers) {
  static Store store;
  static int filled = -1;
  if (filled != (bPeers ? 1 : 0)) {
    for (U32 peer = 2; peer <= 4; ++peer) (void)T_NAV_NETWORK_nDeletePeer(peer << 24 | 10);
    store.vFill(bPeers);
    filled = bPeers ? 1 : 0;
  }
  return store;
}

S32 s32Waypoints() {
  S32 n = 0;
  for (U16 t = 0; t < NAV_WAYPOINT_TABLES; ++t) n += T_NAV_TWR_nGetMaxUsedWaypointIndex(t);
  return n;
}

void BM_DeclutterRows(benchmark::State& state) {
  TheStore(state.range(0) > 3000);
  std::vector<S32> table(NAV_WAYPOINT_IDS);
  for (auto _ : state) {
    std::fill(table.begin(), table.end(), NAV_DECLUTTER_NONE);
    NAV_DECLUTTER_vBuild(kScale, table.data());
    benchmark::DoNotOptimize(table.data());
  }
  state.counters["waypoints"] = s32Waypoints();
}

void BM_DeclutterAllPairsBaseline(benchmark::State& state) {
  TheStore(state.range(0) > 3000);
  std::vector<S32> table(NAV_WAYPOINT_IDS);
  for (auto _ : state) {
    std::fill(table.begin(), table.end(), NAV_DECLUTTER_NONE);
    NAV_DECLUTTER_vBuildAllPairs(kScale, table.data());
    benchmark::DoNotOptimize(table.data());
  }
  state.counters["waypoints"] = s32Waypoints();
}

void BM_DuplicateScanByContent(benchmark::State& state) {
  TheStore(true);
  for (auto _ : state) {
    T_NAV_TWR_vScanForDuplicates();
    benchmark::DoNotOptimize(T_NAV_TWR_bIsDuplicateWaypoint(5));
  }
  state.counters["waypoints"] = s32Waypoints();
}

void BM_DuplicateScanAllPairsBaseline(benchmark::State& state) {
  TheStore(true);
  for (auto _ : state) {
    NAV_DECLUTTER_vScanForDuplicatesAllPairs();
    benchmark::DoNotOptimize(T_NAV_TWR_bIsDuplicateWaypoint(5));
  }
  state.counters["waypoints"] = s32Waypoints();
}

// One collection over a full table 0 whose waypoints are all linked in the
// root (nothing to delete: the mark phase, the duplicate search by hash and
// the sweep's scan).
void BM_CollectFullTable(benchmark::State& state) {
  TheStore(false);
  static bool linked = false;
  if (!linked) {
    std::vector<U16> ids;
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
      const U8 st = T_NAV_TWR_pGetWaypoint(s)->u8Status();
      if (st == WP_STATUS_TEMPORARY) ids.push_back(s);
    }
    (void)T_NAV_GROUP_DATA_bAddLinks(T_NAV_GROUP_DATA_nGetRootGroup(), ids.data(), (U16)ids.size());
    linked = true;
  }
  for (auto _ : state) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  state.counters["slots"] = T_NAV_TWR_nGetMaxUsedWaypointIndex(0);
}

}  // namespace

BENCHMARK(BM_DeclutterRows)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclutterAllPairsBaseline)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateScanByContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateScanAllPairsBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectFullTable)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
