// The navigation store as it leaves the unit: the stream producer over a
// full store (3000 waypoint slots, 50 routes, 4 tracks loaded from flash)
// against the baseline of copying the same bytes into 1024-byte segments;
// and the sort of the point list of the selection dialogs by name against
// std::sort of the same names.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/nav_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_data_stream.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_points_list.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"

namespace {

// Builds a store on disk in a fresh temporary directory. It records one run's stream and the
// accepted waypoint names, which the benchmarks check their results against.
struct Store {
  std::string base;
  std::vector<U8> stream;  // the bytes one run produces
  std::vector<std::string> names;
  Store() {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    // TESSIX_HOST_ROOT is set before anything is initialised.
    char pattern[] = "/tmp/tessix-navxbench-XXXXXX";
    base = mkdtemp(pattern);
    setenv("TESSIX_HOST_ROOT", base.c_str(), 1);
    std::filesystem::create_directories(base + "/usr/tessix");
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    NAVSTORE_vInstall();
    NAV_NVRAM_vInit();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    L_MUTEX_Unlock(RES_NAV_DATA);
    // The fixed seed gives the same positions and names on every run. names keeps only the
    // waypoints whose add did not return NAV_NONE_ID.
    srand(42);
    for (U16 s = 0; s < 2900; ++s) {
      WAYPOINT w{};
      w.vSetStatus(WP_STATUS_PERMANENT);
      w.pt = POINT{rand() % 100000, rand() % 100000};
      w.u32DateTime = (U32)rand();
      snprintf(w.sName, sizeof w.sName, "W%05d", rand() % 100000);
      if (T_NAV_TWR_nAddWaypoint(&w, TRUE) != NAV_NONE_ID) names.emplace_back(w.sName);
    }
    for (U16 i = 0; i < NAV_ROUTES; ++i) {
      ROUTE r{};
      r.vSetCount(10);
      r.u32DateTime = 1 + i;
      snprintf(r.sName, sizeof r.sName, "R%02u", (unsigned)i);
      // Route i lists waypoint ids i*10 to i*10+9; for example, route 3 uses 30 to 39.
      for (U16 k = 0; k < 10; ++k) r.anWaypoint[k] = (U16)(i * 10 + k);
      (void)T_NAV_u16RouteAdd(&r);
    }
    // TRACK is allocated on the heap and zeroed, and given a count of 20000. The same track is
    // added four times, with ids 1 to 4.
    auto t = std::make_unique<TRACK>();
    memset(t.get(), 0, sizeof(TRACK));
    t->sHeader.u16Count = 20000;
    for (U16 k = 0; k < 4; ++k) (void)T_NAV_nAddTrack(t.get(), 1u + k, "T", TRUE);
    stream = vRun();
  }
  // Starts the producer, then appends segments until one comes back empty.
  static std::vector<U8> vRun() {
    std::vector<U8> out;
    U8 seg[NAV_DATA_SEGMENT];
    T_NAV_DATA_vFillBufferInit();
    while (const U32 n = T_NAV_DATA_u32FillBufferSegment(seg, nullptr)) out.insert(out.end(), seg, seg + n);
    return out;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~Store() {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

void BM_StreamProducerFullStore(benchmark::State& state) {
  Store& s = TheStore();
  for (auto _ : state) {
    U8 seg[NAV_DATA_SEGMENT];
    size_t total = 0;
    T_NAV_DATA_vFillBufferInit();
    while (const U32 n = T_NAV_DATA_u32FillBufferSegment(seg, nullptr)) {
      benchmark::DoNotOptimize(seg);
      total += n;
    }
    // Every run must produce as many bytes as the one recorded at setup.
    if (total != s.stream.size()) state.SkipWithError("stream length changed");
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)s.stream.size());
}

void BM_MemcpySegmentsBaseline(benchmark::State& state) {
  Store& s = TheStore();
  for (auto _ : state) {
    U8 seg[NAV_DATA_SEGMENT];
    for (size_t at = 0; at < s.stream.size(); at += NAV_DATA_SEGMENT) {
      // The last chunk is shorter: the copy takes the smaller of a segment and the bytes
      // remaining.
      memcpy(seg, s.stream.data() + at, std::min<size_t>(NAV_DATA_SEGMENT, s.stream.size() - at));
      benchmark::DoNotOptimize(seg);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)s.stream.size());
}

void BM_PointsListByName(benchmark::State& state) {
  Store& s = TheStore();
  // Static, so the list is kept off the stack.
  static ST_POINT_TYPE_INDEX list[NAV_POINTS_LIST_CAPACITY];
  for (auto _ : state) {
    U32 n = 0;
    T_NAV_vGetSortedPointsList(NAV_WPT_SORT_BY_NAME, &n, list, FALSE, FALSE, FALSE, TRUE);
    benchmark::DoNotOptimize(list);
    // Fails if the list holds fewer entries than the waypoints that were accepted.
    if (n < s.names.size()) state.SkipWithError("points missing");
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)s.names.size());
}

void BM_StdSortNamesBaseline(benchmark::State& state) {
  Store& s = TheStore();
  for (auto _ : state) {
    // Copied inside the loop so each sort starts unsorted. The copy is part of the timed cost.
    std::vector<std::string> v = s.names;
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)s.names.size());
}

}  // namespace

BENCHMARK(BM_StreamProducerFullStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySegmentsBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointsListByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortNamesBaseline)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
