// A chart pane drawn on a refresh against the 100 ms frame budget: the
// chart view's draw callback fetching a new background image from the pool
// and drawing the scale bar over it, beside the saved-copy reuse of the
// same pane (a copy of the whole 800 x 600 screen, the least a refresh of
// the pane does) as the baseline. The image is a detailed render of a dense
// map made by the chart task's background render. The "of_budget" counter
// is the share of 100 ms one call takes.
#include <benchmark/benchmark.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "source/chartengine/gr_context.h"
#include "source/chart/t_chart.h"
#include "source/chart/t_chart_draw.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_setup.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "tests/chart/dense_card.h"

namespace {

struct Scene {
  std::vector<U16> screen = std::vector<U16>(800 * 600);
  std::vector<U16> saved = std::vector<U16>(800 * 600);
  BITMAP bitmap{};
  WINDOW_SPECIFICATION ws{};
  bool ready = false;
};

void vS32(const char (&k)[5], S32 v) { H_DATABASE_bUpdateEverythingS32(FCID(k), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT); }

Scene& TheScene() {
  static Scene s = [] {
    const std::string root = std::filesystem::temp_directory_path() / ("chart_pane_bench." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", root.c_str(), 1);
    charttest::DenseCard::Write(root + "/mnt/mmc0");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("chart_pane_bench." + std::to_string(getpid())), ec);
    });
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    T_CHART_vReloadCharts(0, FALSE);
    T_CHART_vSetChartsAreLoaded(TRUE);
    const S32 c = charttest::DenseCard::kSize / 2;
    vS32("CVEW", CHART_VIEW_PRIORITY);
    vS32("SCOR", 0);
    vS32("SNCS", 16);
    vS32("ILAT", c);
    vS32("ILON", c);
    vS32("IPFI", 2);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Scene sc;
    G_BUFFERS_pCreateBitmap(800, 600, &sc.bitmap, sc.screen.data());
    sc.ws.currentLayer = CHART_VIEW_PRIORITY;
    sc.ws.activeWindow = SPLIT_FULL_WINDOW;
    sc.ws.drawWindowType = SPLIT_FULL_WINDOW;
    sc.ws.drawWindow = WINDOW_LOCATION{0, 599, 799, 0};
    // The window's borders for the background render, then the image.
    CHART_vDrawChartView(&sc.bitmap, &sc.ws);
    sc.ready = T_CHART_bBackgroundRender(16, CHART_TYPE_MAIN, TRUE) != FALSE && T_CHART_u32ImagesCompleted() > 0;
    return sc;
  }();
  return s;
}

struct Budget {
  benchmark::State& state;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  ~Budget() {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) state.counters["of_budget"] = s / (double)state.iterations() / 0.1;
  }
};

void BM_ReuseSavedCopy(benchmark::State& state) {
  Scene& s = TheScene();
  Budget budget{state};
  for (auto _ : state) {
    memcpy(s.screen.data(), s.saved.data(), s.screen.size() * sizeof(U16));
    benchmark::DoNotOptimize(s.screen[1000]);
    s.saved[1000]++;
  }
}
BENCHMARK(BM_ReuseSavedCopy)->Unit(benchmark::kMillisecond);

void BM_PaneFromThePool(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ready) {
    state.SkipWithError("no background image");
    return;
  }
  Budget budget{state};
  for (auto _ : state) {
    T_CHART_pBitmapState(CHART_TYPE_MAIN)->bBitmapUpdateAvailable = TRUE;
    CHART_vDrawChartView(&s.bitmap, &s.ws);
    benchmark::DoNotOptimize(s.screen[1000]);
  }
  // Every draw took the pool's image, none a fast render.
  if (T_CHART_pBitmapState(CHART_TYPE_MAIN)->eSavedBitmapState != SBS_COMPLETE)
    state.SkipWithError("the pane was not drawn from the pool");
}
BENCHMARK(BM_PaneFromThePool)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
