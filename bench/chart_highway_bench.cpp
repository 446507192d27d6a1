// A bird's-eye frame against the 100 ms frame budget: the highway view
// drawn from the chart (land and lakes filled in perspective, outlines,
// grid and sky) and the same frame copied from its saved window, beside a
// detailed render of one chart image of the same map as the baseline (the
// 2D chart's work for one tile). The "of_budget" counter is the share of
// 100 ms one call takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "source/chartengine/chartengine_install.h"
#include "source/chartengine/gr_context.h"
#include "source/chart/t_chart_highway.h"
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
  std::vector<U32> page = std::vector<U32>((size_t)G_SCREEN_WIDTH * G_SCREEN_HEIGHT / 2);
  BITMAP bitmap{};
  WINDOW_SPECIFICATION spec{};
};

void vSet(const char* key, S32 value) {
  H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value, P_NORMAL, D_UNKNOWN,
                                  nullptr, DB_NO_TIMEOUT);
}

Scene& TheScene() {
  static Scene s = [] {
    const std::string root =
        std::filesystem::temp_directory_path() / ("chart_highway_bench." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", root.c_str(), 1);
    charttest::DenseCard::Write(root + "/mnt/mmc0");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                      ("chart_highway_bench." + std::to_string(getpid())),
                                  ec);
    });
    CHARTENGINE_vInstall();
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    T_CHART_vReloadCharts(0, FALSE);
    T_CHART_vSetBorders(512, 512, 384, 384);
    const S32 middle = charttest::DenseCard::kSize / 2;
    vSet("IPFI", 1);
    vSet("ILAT", middle);
    vSet("ILON", middle);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 30.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    vSet("SNBS", 18);
    Scene sc;
    sc.image = T_CHART_pTakeChartImage();
    sc.view.pBitmap = sc.image->pBitmap;
    gr_InitGC(&sc.view.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, sc.view.pBitmap->pBuffer);
    sc.view.ptOffsetCenterMM = {middle, middle};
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

void vPrepareFrame(Scene& s) {
  G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &s.bitmap, s.page.data());
  s.spec.currentLayer = BIRDS_EYE_VIEW_PRIORITY;
  s.spec.activeWindow = SPLIT_FULL_WINDOW;
  s.spec.drawWindowType = SPLIT_FULL_WINDOW;
  s.spec.drawWindow = WINDOW_LOCATION{0, G_SCREEN_HEIGHT - 1, G_SCREEN_WIDTH - 1, 0};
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

void BM_DetailedRenderBaseline(benchmark::State& state) {
  Scene& s = TheScene();
  Budget budget{state};
  for (auto _ : state) {
    const ERRORCODE e = T_CHART_eRenderDetailedMap(&s.map, s.resource, &s.view, TRUE);
    if (e != 0x80000000u) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(s.view.pBitmap->pBuffer[1000]);
  }
}
BENCHMARK(BM_DetailedRenderBaseline)->Unit(benchmark::kMillisecond);

// Every frame drawn from the chart (the saved window marked stale).
void BM_BirdsEyeFrame(benchmark::State& state) {
  Scene& s = TheScene();
  vPrepareFrame(s);
  Budget budget{state};
  for (auto _ : state) {
    T_CHART_pBitmapState(CHART_TYPE_MAIN)->bInvalidateSavedBitmap = TRUE;
    T_CHART_vDrawHighwayView(&s.bitmap, &s.spec);
    benchmark::DoNotOptimize(s.page[1000]);
  }
}
BENCHMARK(BM_BirdsEyeFrame)->Unit(benchmark::kMillisecond);

// An unchanged view: the frame is copied from the saved window.
void BM_BirdsEyeFrameReused(benchmark::State& state) {
  Scene& s = TheScene();
  vPrepareFrame(s);
  T_CHART_vDrawHighwayView(&s.bitmap, &s.spec);
  Budget budget{state};
  for (auto _ : state) {
    T_CHART_vDrawHighwayView(&s.bitmap, &s.spec);
    benchmark::DoNotOptimize(s.page[1000]);
  }
}
BENCHMARK(BM_BirdsEyeFrameReused)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
