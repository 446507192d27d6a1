// The autopilot's waypoint query about a spot over a full table of 3000
// waypoints (under the navigation-data lock, with the bearing and distance
// of every waypoint in range and the sort the autopilot asks for), beside
// the baseline: a plain scan of the same table under the same lock that
// only tests kind, icon and range.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "source/autopilot/t_keelar_waypt.h"
#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "bench/bench_nav_store.h"

namespace {

// 3000 waypoints within about 10 km of 45 N 93 W, one in ten with the
// hold icon.
struct Store {
  BENCH_NAV_STORE store{"keelarquery"};
  POINT centre{0, 0};
  Store() {
    const POSITION at{45.0, -93.0};
    (void)nv_DegrToMeter(&at, &centre);
    std::mt19937 rng(7);
    for (int i = 0; i < NAV_WAYPOINTS; ++i) {
      WAYPOINT w{};
      w.vSetStatus(WP_STATUS_PERMANENT);
      w.u8Icon = rng() % 10 == 0 ? KEELAR_STAYVO_ICON : (U8)(rng() % 70);
      w.u32DateTime = 1 + rng();
      w.pt.x = centre.x + (S32)(rng() % 28000) - 14000;
      w.pt.y = centre.y + (S32)(rng() % 28000) - 14000;
      snprintf(w.sName, sizeof w.sName, "W%u", (unsigned)(rng() % 100000));
      (void)T_NAV_TWR_nAddWaypoint(&w, FALSE);
    }
  }
};

Store& TheStore() {
  static Store s;
  return s;
}

constexpr U16 kRange = 5000;  // a little under half the table in range

void BM_KeelarWaypointQuery(benchmark::State& state) {
  (void)TheStore();
  const GMSG_KEELAR_QUERY q{kRange, (U8)state.range(0), 3, -93 * 6000000, 45 * 6000000};
  U32 n = 0;
  for (auto _ : state) {
    n = T_KEELAR_u32QueryWaypoints(0, &q);
    benchmark::DoNotOptimize(n);
  }
  state.counters["found"] = n;
  state.SetItemsProcessed(state.iterations() * NAV_WAYPOINTS);
}
// 1 by distance, 2 by name, 3 newest first.
BENCHMARK(BM_KeelarWaypointQuery)->Arg(1)->Arg(2)->Arg(3);

// Baseline: the same table read once under the same lock, kind, icon and
// range tested, nothing computed or kept.
void BM_PlainTableScan(benchmark::State& state) {
  const Store& s = TheStore();
  const S32 limit = (S32)(((S64)kRange * U_NAV_u16ScalingMMPerKm(s.centre.y)) / 1024);
  U32 n = 0;
  for (auto _ : state) {
    n = 0;
    L_MUTEX_LockWait(RES_NAV_DATA);
    U16 id = NAV_NONE_ID;
    WAYPOINT* w = nullptr;
    while (T_NAV_bScanWaypoints(&id, &w, FALSE)) {
      if (w == nullptr || w->u8Status() != WP_STATUS_PERMANENT) continue;
      const POINT offset{w->pt.x - s.centre.x, w->pt.y - s.centre.y};
      if (U_NAV_bDistanceLessThanOrEqual(offset, limit)) ++n;
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
    benchmark::DoNotOptimize(n);
  }
  state.counters["found"] = n;
  state.SetItemsProcessed(state.iterations() * NAV_WAYPOINTS);
}
BENCHMARK(BM_PlainTableScan);

}  // namespace

BENCHMARK_MAIN();
