// Chart engine drawing against the 100 ms frame budget of a chart image:
// a chart-sized set of polygons (400 areas of 12-40 vertices over 1024 x
// 768, solid and patterned, with the inverse mask) filled into a chart
// image, beside memset of the same 1.5 MB buffer and beside pixman
// rasterising and painting the same areas; and glyphs printed per
// second in the three fonts (upright fast path and turned, zoomed path).
// The counter frame_budget_pct gives the share of 100 ms one image takes.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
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
// and restricted areas overlap; with the centres.
std::vector<std::vector<SINT>> ChartPolygons(std::vector<std::pair<double, double>>* pCentres = nullptr) {
  std::mt19937 rng(45);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<SINT>> polys;
  for (int p = 0; p < 400; ++p) {
    const double cx = u(rng) * W, cy = u(rng) * H, r = 20 + u(rng) * 160;
    if (pCentres != nullptr) pCentres->emplace_back(cx, cy);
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
std::vector<std::pair<double, double>> ChartCentres() {
  std::vector<std::pair<double, double>> c;
  ChartPolygons(&c);
  return c;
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

// The fill's baseline: the same polygons rasterised with pixman (a fan of
// triangles from each area's centre, which every star-shaped area is) into
// a mask cleared over the area's box, and painted through it into an
// RGB565 image of the same size, one colour per area. The mask is a8
// (pixman's antialiased coverage, 15 sample rows a pixel: bits 8) or a1
// (one sample a pixel, as the engine's scan mask: bits 1).
void BM_Baseline_PolygonFill_pixman(benchmark::State& state) {
  const int bits = (int)state.range(0);
  const int strideWords = (W * bits + 31) / 32;
  std::vector<U32> image((size_t)W * H / 2);
  std::vector<U32> maskBits((size_t)strideWords * H);
  pixman_image_t* dest =
      pixman_image_create_bits(PIXMAN_r5g6b5, W, H, reinterpret_cast<uint32_t*>(image.data()), W * 2);
  pixman_image_t* mask = pixman_image_create_bits(bits == 8 ? PIXMAN_a8 : PIXMAN_a1, W, H,
                                                  reinterpret_cast<uint32_t*>(maskBits.data()), strideWords * 4);
  const auto polys = ChartPolygons();
  const auto centres = ChartCentres();
  std::vector<std::vector<pixman_triangle_t>> fans;
  std::vector<pixman_box32_t> boxes;
  for (size_t p = 0; p < polys.size(); ++p) {
    const auto& v = polys[p];
    // The engine's y runs up from the bottom row; pixman's down from the top.
    auto pt = [&](double x, double y) {
      return pixman_point_fixed_t{pixman_double_to_fixed(x), pixman_double_to_fixed(H - 1 - y)};
    };
    const pixman_point_fixed_t c = pt(centres[p].first, centres[p].second);
    std::vector<pixman_triangle_t> fan;
    pixman_box32_t b{W, H, 0, 0};
    for (size_t i = 0; i + 3 < v.size(); i += 2) {
      fan.push_back(pixman_triangle_t{c, pt(v[i], v[i + 1]), pt(v[i + 2], v[i + 3])});
      b.x1 = std::max(0, std::min(b.x1, v[i]));
      b.x2 = std::min(W, std::max(b.x2, v[i] + 1));
      b.y1 = std::max(0, std::min(b.y1, H - 1 - v[i + 1]));
      b.y2 = std::min(H, std::max(b.y2, H - v[i + 1]));
    }
    fans.push_back(std::move(fan));
    boxes.push_back(b);
  }
  S64 pixels = 0;
  for (auto _ : state) {
    for (size_t p = 0; p < fans.size(); ++p) {
      const pixman_box32_t& b = boxes[p];
      if (b.x1 >= b.x2 || b.y1 >= b.y2) continue;
      if (bits == 8) {
        pixman_fill(reinterpret_cast<uint32_t*>(maskBits.data()), strideWords, 8, b.x1, b.y1, b.x2 - b.x1,
                    b.y2 - b.y1, 0);
      } else {
        // pixman fills no 1-bit image: the box's words are cleared.
        for (int y = b.y1; y < b.y2; ++y)
          std::memset(&maskBits[(size_t)y * strideWords + (size_t)(b.x1 / 32)], 0,
                      (size_t)((b.x2 - 1) / 32 - b.x1 / 32 + 1) * 4);
      }
      pixman_add_triangles(mask, 0, 0, (int)fans[p].size(), fans[p].data());
      const COLOR c = Palette()[p % GR_PALETTE_ENTRIES];
      const pixman_color_t colour{(uint16_t)((c >> 11) * 0x0842), (uint16_t)(((c >> 5) & 63) * 0x0410),
                                  (uint16_t)((c & 31) * 0x0842), 0xFFFF};
      pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
      pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dest, b.x1, b.y1, b.x1, b.y1, b.x1, b.y1, b.x2 - b.x1,
                               b.y2 - b.y1);
      pixman_image_unref(solid);
    }
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
    pixels += (S64)W * H;
  }
  pixman_image_unref(mask);
  pixman_image_unref(dest);
  state.counters["frame_budget_pct"] =
      benchmark::Counter((double)state.iterations() * 0.001, benchmark::Counter::kIsRate |
                                                                        benchmark::Counter::kInvert);
  state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_Baseline_PolygonFill_pixman)->Arg(8)->Arg(1)->ArgName("bits")->Unit(benchmark::kMillisecond);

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
