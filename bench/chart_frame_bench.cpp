// One whole frame of the chart view as the view task composes it, against
// the 100 ms frame of the board (and a target of 25 ms): the chart view's
// draw callback taking the detailed image of the demonstration card from
// the pool and drawing the decorations, the navigation overlay of a full
// store (3000 waypoints, 50 routes of 50 points, a current track of 21835
// points) and the boat over it, then the readout row and the cursor bar.
// Baseline: BM_Memcpy960000, one memcpy of the same 800 x 600 frame (the
// least a frame does: touching every pixel once).
// The build's demonstration card (build/DEMOCARD) is used when it is there,
// otherwise the invented one is written.
#include <benchmark/benchmark.h>
#include <string.h>

#include <filesystem>
#include <vector>

#include "source/chart/t_chart.h"
#include "source/chart/t_chart_draw.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_setup.h"
#include "source/chartengine/chartengine_install.h"
#include "source/chartengine/gr_context.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/nav/t_nav_track.h"
#include "source/navcalc/u_nav_track.h"
#include "source/navoverlay/t_nav_overlay.h"
#include "source/ui/t_info.h"
#include "source/ui/ui_upcalls.h"
#include "bench/overlay_scene.h"
#include "tools/chartcard/demo_card.h"

namespace {

constexpr size_t kFrameBytes = 800 * 600 * sizeof(U16);
constexpr S32 kScale = 16;  // the unit's chart view default zoom on the demonstration card

void vS32(const char (&k)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(k), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
BOOLEAN bCursorHere(LAYER_ID, SPLIT_WINDOW_TYPE) { return TRUE; }

struct Scene {
  overlay_bench::CHostRoot root{"/tmp/tessix-chartframe-XXXXXX"};
  std::vector<U16> screen = std::vector<U16>(800 * 600);
  std::vector<U16> copy = std::vector<U16>(800 * 600);
  BITMAP bitmap{};
  WINDOW_SPECIFICATION ws{};
  bool ready = false;

  Scene() {
    const POINT start{chartcard::DemoCard::kStartX, chartcard::DemoCard::kStartY};
    overlay_bench::vSetUp(start);
    CHARTENGINE_vInstall();
    const std::string card = std::string(getenv("TESSIX_HOST_ROOT")) + "/mnt/mmc0";
    std::error_code ec;
    std::filesystem::create_directories(card, ec);
    if (std::filesystem::exists(TESSIX_DEMOCARD "/ZAVIDODA/CHARTS/DEMO.ZV2"))
      std::filesystem::copy(TESSIX_DEMOCARD, card, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    else
      chartcard::DemoCard::Write(card);
    overlay_bench::vFillStore(start, 70);

    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    T_CHART_vReloadCharts(0, FALSE);
    T_CHART_vSetChartsAreLoaded(TRUE);
    vS32("CVEW", CHART_VIEW_PRIORITY);
    vS32("SCOR", 0);
    vS32("SNCS", kScale);
    vS32("ILAT", start.y);
    vS32("ILON", start.x);
    vS32("IPFI", 2);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 30.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), 2.9f, P_NORMAL, D_SPEED, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 3.8f, P_NORMAL, D_DEPTH, nullptr, DB_NO_TIMEOUT);
    // The readouts of the chart view and the cursor bar of a cursor moved
    // off the boat.
    T_INFO_vSetDefaultSettings(TRUE);
    T_INFO_vLoadInfoColors(0);
    T_N_HISTORY_bIsMyCursorView_Install(&bCursorHere);
    H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    vS32("ICPX", 520);
    vS32("ICPY", 380);

    G_BUFFERS_pCreateBitmap(800, 600, &bitmap, screen.data());
    ws.currentLayer = CHART_VIEW_PRIORITY;
    ws.activeWindow = SPLIT_FULL_WINDOW;
    ws.drawWindowType = SPLIT_FULL_WINDOW;
    ws.drawWindow = WINDOW_LOCATION{0, 599, 799, 0};
    // The window's borders for the background render, then the detailed image.
    CHART_vDrawChartView(&bitmap, &ws);
    ready = T_CHART_bBackgroundRender(kScale, CHART_TYPE_MAIN, TRUE) != FALSE && T_CHART_u32ImagesCompleted() > 0;
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

void BM_Memcpy960000(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    memcpy(s.screen.data(), s.copy.data(), kFrameBytes);
    benchmark::DoNotOptimize(s.screen.data());
    benchmark::ClobberMemory();
    s.copy[1000]++;
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFrameBytes);
}
BENCHMARK(BM_Memcpy960000)->Unit(benchmark::kMillisecond);

void BM_ChartViewFrame(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ready) {
    state.SkipWithError("no detailed image of the demonstration card");
    return;
  }
  for (auto _ : state) {
    T_CHART_pBitmapState(CHART_TYPE_MAIN)->bBitmapUpdateAvailable = TRUE;
    CHART_vDrawChartView(&s.bitmap, &s.ws);
    T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(&s.bitmap, &s.ws);
    benchmark::DoNotOptimize(s.screen.data());
    benchmark::ClobberMemory();
  }
  if (T_CHART_pBitmapState(CHART_TYPE_MAIN)->eSavedBitmapState != SBS_COMPLETE)
    state.SkipWithError("the frame was not drawn from the detailed image");
  state.counters["target_ms"] = 25;
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFrameBytes);
}
BENCHMARK(BM_ChartViewFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
