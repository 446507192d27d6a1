// Chart engine drawing against the 100 ms frame budget of a chart image:
// a chart-sized set of polygons (400 areas of 12-40 vertices over 1024 x
// 768, solid and patterned, with the inverse mask) filled into a chart
// image, beside memset of the same 1.5 MB buffer; and glyphs printed per
// second in the three fonts (upright fast path and turned, zoomed path).
// The counter frame_budget_pct gives the share of 100 ms one image takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_context.h"
#include "source/chartengine/gr_fill.h"

namespace {

constexpr int W = 1024, H = 768;

GL_POLYFILL* Filler() {
  static GL_POLYFILL fill;
  return &fill;
}

const COLOR* Palette() {
  static COLOR p[GR_PALETTE_ENTRIES];
  for (int i = 0; i < GR_PALETTE_ENTRIES; ++i) p[i] = (COLOR)(i * 1361);
  return p;
}

// Star-shaped areas around random centres, as a chart's depth areas, land
// and restricted areas overlap.
std::vector<std::vector<SINT>> ChartPolygons() {
  std::mt19937 rng(45);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<SINT>> polys;
  for (int p = 0; p < 400; ++p) {
    const double cx = u(rng) * W, cy = u(rng) * H, r = 20 + u(rng) * 160;
    const int n = 12 + (int)(u(rng) * 28);
    std::vector<SINT> v;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n, rr = r * (0.6 + 0.4 * u(rng));
      v.push_back((SINT)(cx + rr * std::cos(a)));
      v.push_back((SINT)(cy + rr * std::sin(a)));
    }
    v.push_back(v[0]);
    v.push_back(v[1]);
    polys.push_back(std::move(v));
  }
  return polys;
}

void BM_ChartImage_PolygonFill(benchmark::State& state) {
  std::vector<U32> image((size_t)W * H / 2);
  std::vector<U32> scan((size_t)W / 32 * H), inverse(scan.size());
  static const UCHAR hatch[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
  gr_InitPattern(hatch, 0, 8, 8, 8);
  gr_SetColorPalette(Palette());
  const auto polys = ChartPolygons();
  GR_CONTEXT gc{};
  gr_InitGC(&gc, W, H, image.data());
  GL_POLYFILL* f = Filler();
  S64 pixels = 0;
  for (auto _ : state) {
    gr_PolyFillInit(f, W, H, scan.data());
    f->inversefillmask = inverse.data();
    gr_PolyFillClearInverseMask(f);
    int i = 0;
    for (const auto& v : polys) {
      gr_PolyFillStart(f, nullptr, 1);
      gf_PolyFillAddVertices(f, v.data(), (SINT)v.size() / 2);
      gr_PolyFillProcess(f, nullptr);
      if (i % 4 == 0) {
        gr_SetPatternType(&gc, 0);
        gr_SetPatternStatus(&gc, 1);
      }
      gr_PolyFillDraw(f, &gc, i % GR_PALETTE_ENTRIES, nullptr);
      gr_SetPatternStatus(&gc, 0);
      gr_PolyFillAddToInverseMask(f);
      ++i;
    }
    gr_PolyFillDrawInverseMask(f, &gc, 3, nullptr);
    f->inversefillmask = nullptr;
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
    pixels += (S64)W * H;
  }
  state.counters["frame_budget_pct"] =
      benchmark::Counter((double)state.iterations() * 0.001, benchmark::Counter::kIsRate |
                                                                        benchmark::Counter::kInvert);
  state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_ChartImage_PolygonFill)->Unit(benchmark::kMillisecond);

// The baseline: clearing the same chart image with memset.
void BM_ChartImage_memset(benchmark::State& state) {
  std::vector<U32> image((size_t)W * H / 2);
  int c = 0;
  for (auto _ : state) {
    std::memset(image.data(), c++, image.size() * 4);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.counters["frame_budget_pct"] =
      benchmark::Counter((double)state.iterations() * 0.001, benchmark::Counter::kIsRate |
                                                                        benchmark::Counter::kInvert);
  state.SetItemsProcessed((S64)state.iterations() * W * H);
}
BENCHMARK(BM_ChartImage_memset)->Unit(benchmark::kMillisecond);

// Glyphs per second: 64-character lines across the image, font state.range(0).
void BM_Glyphs(benchmark::State& state) {
  std::vector<U32> image((size_t)W * H / 2);
  gr_SetColorPalette(Palette());
  gr_InstallBuiltinFonts();
  GR_CONTEXT gc{};
  gr_InitGC(&gc, W, H, image.data());
  gr_SetFontType(&gc, (U32)state.range(0));
  gr_SetTranspAttr(&gc, 1, 0);
  const bool turned = state.range(1) != 0;
  if (turned) {
    gr_SetFontZoom(&gc, 2, 2);
    gr_SetPrintingDirection(&gc, 30);
  }
  const char* line = "Depth 12.5m Buoy Fl(2)R 6s 0123456789 +-.: WRECK Anchorage ABC";
  const size_t n = std::strlen(line);
  S64 glyphs = 0;
  int y = 0;
  for (auto _ : state) {
    gr_SetAbsPenPos(&gc, 2, 20 + (y++ % 20) * 30);
    gr_PrintString(&gc, line);
    glyphs += (S64)n;
    benchmark::DoNotOptimize(image.data());
  }
  state.SetItemsProcessed(glyphs);
}
BENCHMARK(BM_Glyphs)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"font", "turned"});

}  // namespace

BENCHMARK_MAIN();
