// The chart presentation's detailed render of a dense synthetic map (area,
// line and point layers of every kind the presentation draws) into a
// 1024 x 768 chart image, per image and per layer, beside the chart task's
// frame budget of 100 ms; and the time from a checkpoint that answers
// "stop" to pltr_DrawLayer returning 0x8100.
//
// Baseline: BM_ClearImage fills the same image once, the least work a
// render does before its first layer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "source/chartengine/ch2_record.h"
#include "source/chartengine/chartengine_install.h"
#include "source/chartengine/gf_text.h"
#include "source/chartengine/pl_present.h"
#include "tests/chartengine/chart_file_env.h"
#include "tools/chartcard/present_card.h"

namespace {

constexpr int W = 1024, H = 768;
constexpr double kFrameBudgetMs = 100;

// Every area, line and point layer the presentation symbolises, each with
// a grid of features across the view.
chartcard::CardImage DenseCard() {
  using namespace chartcard;
  PresentCard c;
  const uint16_t name = c.AddText("Name");
  struct AreaLayer {
    uint8_t code, type;
    std::vector<Attr> attrs;
  };
  const AreaLayer areas[] = {{38, 41, {}},
                             {62, 74, {}},
                             {58, 70, {List(131, {5})}},
                             {166, 155, {List(67, {4})}},
                             {14, 1, {List(7, {1}), List(120, {1, 7})}},
                             {118, 120, {List(52, {9}), List(120, {1, 7})}},
                             {82, 93, {List(40, {3}), List(120, {3})}}};
  for (const AreaLayer& a : areas) {
    c.Layer(a.code, 0, a.code == 38 ? 50 : 0);
    for (int i = 0; i < 48; i++) {
      const int x = 20 + (i % 8) * 125, y = 20 + (i / 8) * 125;
      c.Area(a.type, a.attrs, {{{x, y}, {x + 110, y + 5}, {x + 120, y + 100}, {x + 10, y + 115}, {x, y}}});
    }
  }
  struct LineLayer {
    uint8_t code, type;
    std::vector<Attr> attrs;
  };
  const LineLayer lines[] = {
      {25, 26, {}}, {37, 42, {Number(138, 5)}}, {121, 208, {Enum(158, 1)}}, {173, 122, {List(131, {5})}}};
  for (const LineLayer& l : lines) {
    c.Layer(l.code);
    for (int i = 0; i < 40; i++) {
      std::vector<std::pair<int, int>> pts;
      for (int k = 0; k < 20; k++) pts.push_back({k * 52, 10 + i * 19 + (k % 2) * 8});
      c.Line(l.type, l.attrs, pts);
    }
  }
  c.Layer(88);
  for (int i = 0; i < 60; i++) {
    c.Point(14, {List(72, {3, 4, 3}), Enum(103, 1)}, 30 + (i % 12) * 80, 40 + (i / 12) * 150, true);
    c.Point(71, {List(72, {3})}, 30 + (i % 12) * 80, 40 + (i / 12) * 150);
  }
  c.Layer(88);
  for (int i = 0; i < 20; i++) {
    c.Point(71, {List(72, {1}), Number(122, 0), Number(123, 90)}, 60 + (i % 10) * 100, 200 + (i / 10) * 300, true);
    c.Point(71, {List(72, {3}), Number(122, 30), Number(123, 60)}, 60 + (i % 10) * 100, 200 + (i / 10) * 300);
  }
  c.Layer(124);
  for (int i = 0; i < 80; i++)
    c.Point(154, {Enum(151, (uint8_t)(2 + i % 4))}, 15 + (i % 16) * 64, 100 + (i / 16) * 140);
  c.Layer(140);
  for (int i = 0; i < 200; i++) c.Sounding(0.7 * i, 10 + (i % 20) * 51, 30 + (i / 20) * 75);
  c.Layer(16, 0, 0, 0, 208);
  for (int i = 0; i < 60; i++)
    c.Point(201, {Text(109, name), Enum(199, 1), DisplayControl((uint8_t)(i % 12), false, 0, 0, 0)},
            40 + (i % 10) * 100, 60 + (i / 10) * 120, false, PresentCard::kZoom9);
  c.Layer(184);
  for (int i = 0; i < 40; i++) c.Point(215, {Number(110, 9 * i)}, 25 + (i % 10) * 100, 110 + (i / 10) * 170);
  c.Layer(188);
  for (int i = 0; i < 40; i++) c.Point(214, {Enum(204, (uint8_t)(1 + i))}, 75 + (i % 10) * 100, 140 + (i / 10) * 170);
  return c.Build();
}

struct Scene {
  std::vector<U32> words = std::vector<U32>((size_t)(W / 2) * H);
  GR_CONTEXT gc{};
  MAPCONTEXT2 mc{};
  std::unique_ptr<RESOURCECONTEXT2> rc = std::make_unique<RESOURCECONTEXT2>();
  std::unique_ptr<GL_POLYFILL> fill = std::make_unique<GL_POLYFILL>();
  std::vector<U32> mask = std::vector<U32>((size_t)(W / 32) * H), inverse = std::vector<U32>((size_t)(W / 32) * H);
  PLTK_WINDOWINFO wi{};
  PLT_CONSTDBASE cd{};
  GP_ROTCONTEXT rot{};
  POINT centre{W / 2, H / 2}, pixel{W / 2, H / 2};
  SINT layers = 0;

  Scene() {
    static COLOR palette[GR_PALETTE_ENTRIES] = {0x0000, 0x4208, 0x9DA8, 0xF6F1, 0xFC60, 0xFFE0, 0x9EDF, 0xF81F,
                                                0x8410, 0xE8E4, 0x0560, 0xFFB0, 0x039F, 0xB817, 0xCF3F, 0xFFFF};
    CHARTENGINE_vInstall();
    gr_SetColorPalette(palette);
    gr_InstallBuiltinFonts();
    pl_InstallPatternsAndBitmaps();
    const SINT chart = chart_test::Open(DenseCard(), "dense.zv2");
    U_CHART_CACHE_bRecoveryPoint([&] {
      UINT32 n = 0;
      ch2_LoadLanguageDirectory(chart, rc.get(), &n);
      ch2_SetLanguage("EN", rc.get());
      ch2_LoadTextResourceTable(rc.get());
      static MAPHEADER2 headers[2];
      MAPDIRECTORY2 dir{0, 2, headers};
      ch2_ClearMapDirectory(&dir);
      const CHARTCONFIG2 cfg{chart, 1, 0};
      ch2_LoadMapDirectory(&cfg, &dir, nullptr);
      mc.sRecordContext.sChartContext.ChartId = chart;
      ch2_SetMapHeader(&mc, &headers[0]);
    });
    mc.sMapView.sRightTopInMM = {W - 1, H - 1};
    mc.sMapView.fRange = 0.25;
    mc.sVideoSize = {W, H};
    mc.sChartView.iZoomLevel = 9;
    gr_InitGC(&gc, W, H, words.data());
    gr_PolyFillInit(fill.get(), W, H, mask.data());
    fill->inversefillmask = inverse.data();
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, 30);
    pltr_InitWL(&wi, &gc, &rot, &centre, &pixel);
    plt_SetLayerOnOff(&wi, &mc, 2, nullptr, nullptr);
    cd = PLT_CONSTDBASE{PL_METERS,       255,        10, &rot, fill.get(), PL_TOGGLE_ON, PL_TOGGLE_US, PL_TOGGLE_ON,
                        PL_DISPMODE_DAY, PL_DETAILED};
  }

  void clear() { std::fill(words.begin(), words.end(), 0xFFFFFFFFu); }

  // The whole image; the number of layers drawn.
  SINT render() {
    SINT n = 0;
    U_CHART_CACHE_bRecoveryPoint([&] {
      PL_DRAW_FLAGS flags{};
      for (SINT first = 1; pltr_DrawLayer(&wi, &mc, rc.get(), &cd, first, &flags) == PL_OK; first = 0) n++;
    });
    return n;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_ClearImage(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.clear();
    benchmark::DoNotOptimize(s.words.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearImage)->Unit(benchmark::kMillisecond);

void BM_DetailedRenderDenseMap(benchmark::State& state) {
  Scene& s = scene();
  SINT layers = 0;
  for (auto _ : state) {
    s.clear();
    layers = s.render();
    benchmark::ClobberMemory();
  }
  state.counters["layers"] = layers;
  state.counters["budget_ms"] = kFrameBudgetMs;
  state.counters["s_per_layer"] =
      benchmark::Counter(layers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DetailedRenderDenseMap)->Unit(benchmark::kMillisecond);

// The checkpoint answers "stop" from its first call on; the time from that
// answer to the layer's return. A fixed count of stops: the time counted is
// microseconds of an iteration that clears the image first, so a minimum
// time of it would take many thousands of iterations.
std::chrono::steady_clock::time_point s_stopAt;
SINT stopNow(PLTK_WINDOWINFO*) {
  s_stopAt = std::chrono::steady_clock::now();
  return 1;
}

void BM_CheckpointStopToReturn(benchmark::State& state) {
  Scene& s = scene();
  s.wi.pCheckpointFunction = &stopNow;
  U32 status = 0;
  for (auto _ : state) {
    s.clear();
    U_CHART_CACHE_bRecoveryPoint([&] {
      PL_DRAW_FLAGS flags{};
      // The first area layer: the checkpoint runs after its first feature.
      status = pltr_DrawLayer(&s.wi, &s.mc, s.rc.get(), &s.cd, 1, &flags);
    });
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - s_stopAt).count());
  }
  s.wi.pCheckpointFunction = nullptr;
  state.counters["stopped"] = status == PL_STOPPED ? 1 : 0;
}
BENCHMARK(BM_CheckpointStopToReturn)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
