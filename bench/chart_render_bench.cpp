// Chart images against the 100 ms frame budget: one detailed render of a
// dense map and one fast-render slice (land lines and lake areas), beside
// clearing the same 1024 x 768 image as the baseline (the least a render
// does). The view shows the whole map (every feature, turned 30 degrees).
// The "of_budget" counter is the share of 100 ms one call takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "source/chartengine/gr_context.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_setup.h"
#include "source/chart/t_chart_view.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "tests/chart/dense_card.h"

namespace {

struct Scene {
  CHART_IMAGE* image = nullptr;
  NAV_VIEW_INFO view{};
  MAPCONTEXT2 map{};
  RESOURCECONTEXT2* resource = nullptr;  // the chart's texts, as the chart task passes them
};

Scene& TheScene() {
  static Scene s = [] {
    const std::string root = std::filesystem::temp_directory_path() / ("chart_render_bench." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", root.c_str(), 1);
    charttest::DenseCard::Write(root + "/mnt/mmc0");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                      ("chart_render_bench." + std::to_string(getpid())),
                                  ec);
    });
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    T_CHART_vReloadCharts(0, FALSE);
    Scene sc;
    sc.image = T_CHART_pTakeChartImage();
    sc.view.pBitmap = sc.image->pBitmap;
    gr_InitGC(&sc.view.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, sc.view.pBitmap->pBuffer);
    sc.view.ptOffsetCenterMM = {charttest::DenseCard::kSize / 2, charttest::DenseCard::kSize / 2};
    sc.view.CenterOffset = {CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
    gr_ResetRotationContext(&sc.view.RotContext);
    gr_SetRotationAngle(&sc.view.RotContext, 30);
    sc.view.nChartRotation = 30;
    sc.view.nChartScale = 18;
    T_CHART_vInitializeMapContext(&sc.map, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    T_CHART_eChooseView(CHART_FILETYPE_ZV2, 18, &sc.view.ptOffsetCenterMM, &sc.map, &sc.view.ptCenterRel, 6,
                        nullptr, nullptr, TRUE);
    T_CHART_bGetResourceContext(&sc.resource, sc.map.sMapHeader.iChartDeviceId);
    return sc;
  }();
  return s;
}

// The share of the 100 ms frame budget one call took (wall clock).
struct Budget {
  benchmark::State& state;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  ~Budget() {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) state.counters["of_budget"] = s / (double)state.iterations() / 0.1;
  }
};

void BM_ClearImage(benchmark::State& state) {
  Scene& s = TheScene();
  Budget budget{state};
  for (auto _ : state) {
    G_BMP_vSet(s.view.pBitmap, 0x1234);
    benchmark::DoNotOptimize(s.view.pBitmap->pBuffer[1000]);
  }
}
BENCHMARK(BM_ClearImage)->Unit(benchmark::kMillisecond);

void BM_DetailedRender(benchmark::State& state) {
  Scene& s = TheScene();
  Budget budget{state};
  for (auto _ : state) {
    const ERRORCODE e = T_CHART_eRenderDetailedMap(&s.map, s.resource, &s.view, TRUE);
    if (e != 0x80000000u) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(s.view.pBitmap->pBuffer[1000]);
  }
}
BENCHMARK(BM_DetailedRender)->Unit(benchmark::kMillisecond);

// One slice from the start: a new fast render runs until its layers end or
// its 100 ms are over.
void BM_FastRenderSlice(benchmark::State& state) {
  Scene& s = TheScene();
  Budget budget{state};
  for (auto _ : state) {
    const ERRORCODE e = T_CHART_eRenderFastMap(&s.map, nullptr, &s.view, FALSE);
    if (e != 0x80000000u && e != 0x8100u) state.SkipWithError("fast render failed");
    benchmark::DoNotOptimize(s.view.pBitmap->pBuffer[1000]);
  }
}
BENCHMARK(BM_FastRenderSlice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
