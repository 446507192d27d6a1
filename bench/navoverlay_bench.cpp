// The chart overlay of a full store: one pass with 3000 waypoints, 50 routes
// of 50 points and a current track of 21835 points on an 800 x 600 pane,
// against the baseline of drawing the same segments (routes and track,
// already in pixels) with G_LINE_vDraw and no clipping; and the track alone
// against the same baseline for its segments.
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
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_line.h"
#include "source/nav/t_nav_track.h"
#include "source/navcalc/u_nav_track.h"
#include "source/navoverlay/navoverlay_install.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_overlay.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "bench/overlay_scene.h"

namespace {

constexpr POINT kCentre{1000000, 2000000};
constexpr S32 kScale = 14;  // a quarter pixel a metre: 3200 x 2400 m on screen

struct Scene {
  // Declared first because members are built in declaration order, so the host root exists before
  // the constructor body sets up the store.
  overlay_bench::CHostRoot root{"/tmp/tessix-overlaybench-XXXXXX"};
  std::vector<U16> pixels;
  // Once created, the bitmap draws into the storage of pixels, so pixels must not be resized or
  // reassigned afterwards.
  BITMAP bitmap{};
  std::vector<POINT> trackPx, routePx;  // pixel polylines, the routes' broken by (-1, -1)
  Scene() {
    overlay_bench::vSetUp(kCentre);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 3.0f, P_NORMAL);

    overlay_bench::vFillStore(kCentre, 11);
    TRACK* t = NAV_TRACK_pCurrentTrack();
    pixels.assign(800 * 600, 0xB7FF);
    // This must come before View(), which hands the bitmap to NAVOVERLAY_vFillViewInfo.
    G_BUFFERS_pCreateBitmap(800, 600, &bitmap, pixels.data());

    // The baseline's segments, converted once.
    NAV_VIEW_INFO nvi = View();
    U16 it = 0, depth = 0;
    POINT mm{};
    while (U_NAV_eScanTrack(t, &it, &mm, &depth) != TRACKPOINT_INVALID) trackPx.push_back(Px(nvi, mm));
    for (U16 r = 0; r < NAV_ROUTES; ++r) {
      const ROUTE* route = T_NAV_pGetRoute(r);
      // Unused or empty route slots are skipped and add no break marker.
      if (route == nullptr || route->nCount() == 0) continue;
      for (U32 k = 0; k < route->nCount(); ++k) routePx.push_back(Px(nvi, T_NAV_TWR_pGetWaypoint(route->anWaypoint[k])->pt));
      // The (-1, -1) marker closes each route so that vLines does not join it to the next route.
      routePx.push_back(POINT{-1, -1});
    }
  }
  static POINT Px(const NAV_VIEW_INFO& v, POINT mm) {
    // Offsets are taken from the view centre and then converted with the view's rotation, centre
    // offset and scale.
    POINT q{mm.x - v.ptCenterMM.x, mm.y - v.ptCenterMM.y};
    U_NAV_vConvertMMToPixel(&q, &v.RotContext, &v.CenterOffset, v.nPixelsPerMMM);
    return q;
  }
  NAV_VIEW_INFO View() {
    NAVOVERLAY_PANE pane{};
    pane.ptCenterMM = kCentre;
    pane.CenterOffset = POINT{400, 300};
    pane.nChartScale = kScale;
    // 1 << 18 is 262144; divided by the 1048576 that navcalc_bench's double baseline uses, this is
    // 0.25 pixel a metre.
    pane.nPixelsPerMMM = 1 << (32 - kScale);
    pane.bRenderCursorWaypoint = TRUE;
    NAV_VIEW_INFO nvi;
    NAVOVERLAY_vFillViewInfo(&nvi, &bitmap, &pane);
    return nvi;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void vLines(BITMAP* b, const std::vector<POINT>& pts, COLOR c) {
  // Draws from point i-1 to point i. When point i is a marker, i moves one further, so neither the
  // segment into the marker nor the one out of it is drawn. With p48, p49, marker, q0, q1, the
  // next segment drawn is q0 to q1.
  for (size_t i = 1; i < pts.size(); ++i) {
    if (pts[i].x == -1 && pts[i].y == -1) {
      ++i;
      continue;
    }
    G_LINE_vDraw(b, c, pts[i - 1], pts[i]);
  }
}

void BM_OverlayPass(benchmark::State& state) {
  Scene& s = TheScene();
  NAV_VIEW_INFO nvi = s.View();
  for (auto _ : state) {
    // Draws onto the same bitmap on every run without clearing it, as the baselines do.
    NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
    benchmark::DoNotOptimize(s.pixels.data());
    // ClobberMemory makes the pixel writes count as observed, so the drawing cannot be dropped.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OverlayPass)->Unit(benchmark::kMillisecond);

void BM_Baseline_SameSegmentsGLine(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    vLines(&s.bitmap, s.trackPx, 0x8C94);
    vLines(&s.bitmap, s.routePx, 0x0008);
    benchmark::DoNotOptimize(s.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Baseline_SameSegmentsGLine)->Unit(benchmark::kMillisecond);

void BM_TrackThinLine(benchmark::State& state) {
  Scene& s = TheScene();
  NAV_VIEW_INFO nvi = s.View();
  for (auto _ : state) {
    T_NAV_vRenderTrack(NAV_TRACK_pCurrentTrack(), &nvi, FALSE, TRACK_STYLE_THIN_LINE, 7, FALSE);
    benchmark::DoNotOptimize(s.pixels.data());
    benchmark::ClobberMemory();
  }
  // The items are track points, matching BM_Baseline_TrackGLine so that the two rates compare.
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)s.trackPx.size());
}
BENCHMARK(BM_TrackThinLine)->Unit(benchmark::kMillisecond);

void BM_Baseline_TrackGLine(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    vLines(&s.bitmap, s.trackPx, 0x8C94);
    benchmark::DoNotOptimize(s.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)s.trackPx.size());
}
BENCHMARK(BM_Baseline_TrackGLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
