// The highway view's navigation layer over a full store: 3000 waypoints with
// pins and names and a current track of 21835 points (thin line) within the
// reach of the view (four eye offsets, 1024 m at zoom 14), on an 800 x 600
// view looking north. The baseline is the chart overlay of the same items on
// an 800 x 600 chart pane of the same zoom, the plan view of the same work;
// the track alone is also set beside its chart counterpart.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "source/chartengine/gr_context.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_highway.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/nav/t_nav_track.h"
#include "source/navcalc/u_nav_track.h"
#include "source/navoverlay/navoverlay_install.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_highway.h"
#include "source/navoverlay/t_nav_overlay.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "bench/overlay_scene.h"

namespace {

constexpr POINT kCentre{1000000, 2000000};
constexpr S32 kZoom = 14;
constexpr S32 kReach = 1000;  // metres either way of the centre

struct Scene {
  overlay_bench::CHostRoot root{"/tmp/tessix-highwaybench-XXXXXX"};
  std::vector<U16> pixels;
  BITMAP bitmap{};
  Scene() {
    overlay_bench::vSetUp(kCentre);
    H_DATABASE_bUpdateValueU32(FCID("SNCP"), 2, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNCC"), 7, P_NORMAL);

    std::mt19937 rng(11);
    std::uniform_int_distribution<S32> d(-kReach, kReach);
    for (int i = 0; i < 3000; ++i) {
      WAYPOINT w{};
      w.vSetStatus(WP_STATUS_PERMANENT);
      w.u8Icon = (U8)(i % 72);
      w.u32DateTime = 1000;
      w.pt = POINT{kCentre.x + d(rng), kCentre.y + d(rng)};
      snprintf(w.sName, sizeof w.sName, "W%04d", i);
      T_NAV_TWR_nAddWaypoint(&w, FALSE);
    }
    TRACK* t = NAV_TRACK_pCurrentTrack();
    U_NAV_vClearTrack(&t->sHeader);
    POINT p = kCentre;
    std::uniform_int_distribution<S32> step(-6, 6);
    for (U32 i = 0; i < NAV_TRACK_DELTAS; ++i) {
      p.x += step(rng);
      p.y += step(rng);
      if (p.x < kCentre.x - kReach || p.x > kCentre.x + kReach) p.x = kCentre.x;
      if (p.y < kCentre.y - kReach || p.y > kCentre.y + kReach) p.y = kCentre.y;
      U_NAV_vAddTrackPoint(t, p, 0, FALSE);
    }
    pixels.assign(800 * 600, 0xB7FF);
    G_BUFFERS_pCreateBitmap(800, 600, &bitmap, pixels.data());
  }
  NAV_VIEW_INFO Chart() {
    NAVOVERLAY_PANE pane{};
    pane.ptCenterMM = kCentre;
    pane.CenterOffset = POINT{400, 300};
    pane.nChartScale = kZoom;
    pane.nPixelsPerMMM = 1 << (32 - kZoom);
    pane.bRenderCursorWaypoint = TRUE;
    NAV_VIEW_INFO nvi;
    NAVOVERLAY_vFillViewInfo(&nvi, &bitmap, &pane);
    return nvi;
  }
  // The flat highway view as the chart view sets it up.
  NAV_VIEW_INFO Highway() {
    NAV_VIEW_INFO v = Chart();
    v.fHeading = 0.0f;
    v.ptBoatMM = kCentre;
    gr_ResetRotationContext(&v.RotContext);
    v.CenterOffset = POINT{400, 590};
    v.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(kZoom);
    v.nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(kZoom);
    v.nHorizonMM = 4 * v.nEyeOffsetMM;
    return v;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_HighwayOverlay(benchmark::State& state) {
  Scene& s = TheScene();
  NAV_VIEW_INFO v = s.Highway();
  for (auto _ : state) {
    NAVOVERLAY_vDrawHighwayOverlay(&v);
    benchmark::DoNotOptimize(s.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HighwayOverlay)->Unit(benchmark::kMillisecond);

void BM_Baseline_ChartOverlaySameItems(benchmark::State& state) {
  Scene& s = TheScene();
  NAV_VIEW_INFO v = s.Chart();
  for (auto _ : state) {
    NAVOVERLAY_vDrawChartOverlay(&v, TRUE, FALSE);
    benchmark::DoNotOptimize(s.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Baseline_ChartOverlaySameItems)->Unit(benchmark::kMillisecond);

void BM_HighwayTrack(benchmark::State& state) {
  Scene& s = TheScene();
  NAV_VIEW_INFO v = s.Highway();
  for (auto _ : state) {
    T_NAV_vRenderPerspectiveTrack(NAV_TRACK_pCurrentTrack(), &v, TRUE, TRACK_STYLE_THIN_LINE, 7);
    benchmark::DoNotOptimize(s.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed((int64_t)state.iterations() * NAV_TRACK_DELTAS);
}
BENCHMARK(BM_HighwayTrack)->Unit(benchmark::kMillisecond);

void BM_Baseline_ChartTrack(benchmark::State& state) {
  Scene& s = TheScene();
  NAV_VIEW_INFO v = s.Chart();
  for (auto _ : state) {
    T_NAV_vRenderTrack(NAV_TRACK_pCurrentTrack(), &v, TRUE, TRACK_STYLE_THIN_LINE, 7, FALSE);
    benchmark::DoNotOptimize(s.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed((int64_t)state.iterations() * NAV_TRACK_DELTAS);
}
BENCHMARK(BM_Baseline_ChartTrack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
