// The track point ring against plain containers: reading a full ring of
// 21835 steps (one addition per point) against iterating a
// std::vector<POINT> of the same points, and adding to a full ring (which
// drops the oldest point) against a std::deque push and pop.
#include <benchmark/benchmark.h>
#include <string.h>

#include <deque>
#include <memory>
#include <vector>

#include "source/navcalc/u_nav_track.h"

namespace {

struct Full {
  std::unique_ptr<TRACK> track = std::make_unique<TRACK>();
  std::vector<POINT> points;
  S32 x = 0;
  Full() {
    memset(track.get(), 0, sizeof *track);
    for (S32 i = 0; track->sHeader.u16Count < NAV_TRACK_MAX_COUNT; ++i) {
      x += 7;
      U_NAV_vAddTrackPoint(track.get(), {x, (i % 50) * 3}, (U16)i, i % 997 == 0 ? TRUE : FALSE);
    }
    U16 it = 0, depth = 0;
    POINT pt{0, 0};
    while (U_NAV_eScanTrack(track.get(), &it, &pt, &depth) != TRACKPOINT_INVALID) points.push_back(pt);
  }
};

Full& full() {
  static Full f;
  return f;
}

void BM_ScanFullRing(benchmark::State& state) {
  const TRACK* t = full().track.get();
  for (auto _ : state) {
    U16 it = 0, depth = 0;
    POINT pt{0, 0};
    S64 sum = 0;
    while (U_NAV_eScanTrack(t, &it, &pt, &depth) != TRACKPOINT_INVALID) sum += pt.x + pt.y + depth;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (S64)full().points.size());
}
BENCHMARK(BM_ScanFullRing);

void BM_Baseline_IterateVector(benchmark::State& state) {
  const std::vector<POINT>& v = full().points;
  for (auto _ : state) {
    S64 sum = 0;
    for (const POINT& p : v) sum += p.x + p.y;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (S64)v.size());
}
BENCHMARK(BM_Baseline_IterateVector);

void BM_AddToFullRing(benchmark::State& state) {
  TRACK* t = full().track.get();
  S32 x = full().x;
  for (auto _ : state) {
    U_NAV_vAddTrackPoint(t, {x += 7, 0}, 1, FALSE);
    benchmark::DoNotOptimize(t->sHeader.u16FirstDelta);
  }
}
BENCHMARK(BM_AddToFullRing);

void BM_Baseline_DequePushPop(benchmark::State& state) {
  std::deque<POINT> d(full().points.begin(), full().points.end());
  S32 x = 0;
  for (auto _ : state) {
    d.push_back({x += 7, 0});
    d.pop_front();
    benchmark::DoNotOptimize(d.front());
  }
}
BENCHMARK(BM_Baseline_DequePushPop);

}  // namespace

BENCHMARK_MAIN();
