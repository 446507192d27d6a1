// The lake charts: an 800 x 600 render of the generated card with a warm
// read buffer (every tile decoded, recoloured and stretched, the picture
// turned) beside decoding the same tiles alone, with the library's decoder
// and with plain lzo1x_decompress as the baseline; and the private heap's
// cl_malloc/cl_free beside the C library's malloc/free; a contour-follow
// request beside the render it stands for.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_contour.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_tiles.h"
#include "tools/lakecard/lake_card.h"

namespace {

const lakecard::Card& TheCard() {
  static const lakecard::Card card = [] {
    const std::string root = std::filesystem::temp_directory_path() / ("lakechart_bench." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", root.c_str(), 1);
    lakecard::RemoveAtExit(root);
    lakecard::Card c = lakecard::Card::Standard();
    c.Write(root + "/card/Limnora");
    lakecard::Card::Plain().Write(root + "/plain/Limnora");
    return c;
  }();
  return card;
}

// The compressed tiles of grid 2, the grid an 800 x 600 render at 6 m per
// pixel draws, and the bitmap size of one.
std::vector<lakecard::Bytes> GridTwoTiles() {
  const lakecard::Card& c = TheCard();
  const auto palette = lakecard::LakePalette();
  std::vector<lakecard::Bytes> tiles;
  const lakecard::GridSpec& g = c.grids[2];
  for (int32_t id = 0; id < g.cols * g.rows; id++) tiles.push_back(lakecard::Compress(lakecard::TileBitmap(g, id, c.lake, palette)));
  return tiles;
}
constexpr int kTileBytes = 54 + 1024 + 64 * 64;

void BM_Render800x600WarmReadBuffer(benchmark::State& state) {
  TheCard();
  std::vector<U8> heap(4 * 800 * 600 + 3 * 800 * 600);
  void* back;
  ClReleaseHeap(&back);
  ClSetHeap(heap.data(), (U32)heap.size());
  ClInstanceHandle in = ClCreateInstance("/card/");
  std::vector<U8> pixels(800 * 600);
  ClBitmap out{800, 600, pixels.data()};
  ClRenderChartParams p{};
  p.dblLatitude = 46.5;
  p.dblLongitude = -93.5;
  p.bIsNorthUp = 0;
  p.iHeadingRotation = 37;
  p.iWantContourLines = 1;
  int tiles = 0;
  auto count = [](ClInstanceHandle, long data) -> CL_BOOL {
    ++*(int*)data;
    return 0;
  };
  int shading = 4;
  for (auto _ : state) {
    // Another shading each time: the cache never serves the picture.
    p.dblScale = 6;
    p.iWantDepthColors = shading = shading == 4 ? 5 : 4;
    if (ClRenderChart(in, &p, &out, count, (long)&tiles) != clError_Success) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["tiles_per_render"] = benchmark::Counter((double)tiles / (double)state.iterations());
  ClDestroyInstance(in);
  ClReleaseHeap(&back);
}
BENCHMARK(BM_Render800x600WarmReadBuffer)->Unit(benchmark::kMillisecond);

// An 800 x 600 render at 4 m per pixel with its label pass (contour labels,
// symbols, chart texts, shields) beside the same render of the card
// without texts and objects, where the pass finds nothing to draw.
void RenderAtFour(benchmark::State& state, const char* card) {
  TheCard();
  std::vector<U8> heap(4 * 800 * 600 + 3 * 800 * 600);
  void* back;
  ClReleaseHeap(&back);
  ClSetHeap(heap.data(), (U32)heap.size());
  ClInstanceHandle in = ClCreateInstance(card);
  std::vector<U8> pixels(800 * 600);
  ClBitmap out{800, 600, pixels.data()};
  ClRenderChartParams p{};
  p.dblLatitude = 46.5;
  p.dblLongitude = -93.5;
  p.bIsNorthUp = 1;
  p.iWantContourLines = 1;
  int shading = 4;
  for (auto _ : state) {
    p.dblScale = 4;
    p.iWantDepthColors = shading = shading == 4 ? 5 : 4;
    if (ClRenderChart(in, &p, &out, nullptr, 0) != clError_Success) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  ClDestroyInstance(in);
  ClReleaseHeap(&back);
}
void BM_Render800x600WithLabels(benchmark::State& state) { RenderAtFour(state, "/card/"); }
void BM_Render800x600WithoutLabels(benchmark::State& state) { RenderAtFour(state, "/plain/"); }
BENCHMARK(BM_Render800x600WithLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render800x600WithoutLabels)->Unit(benchmark::kMillisecond);

// Contour following: one request of a 60-point track of 8 m along the
// 12 ft contour with its depths (the walk through the depth tiles, the
// offsetting, resampling and the depth of every point) beside the baseline
// of the render such a request stands for, 1024 x 1024 pixels at the
// finest layer (2 m per pixel) around the picked point.
struct ContourBench {
  std::vector<U8> heap = std::vector<U8>(16 << 20);
  void* back = nullptr;
  ClInstanceHandle in = nullptr;
  KeelarState* pick = nullptr;
  ContourBench() {
    TheCard();
    ClReleaseHeap(&back);
    ClSetHeap(heap.data(), (U32)heap.size());
    in = ClCreateInstance("/plain/");
    const lakecard::Card& c = TheCard();
    const double r = c.lake.radius * std::sqrt(1 - 12 / 40.0);
    char text[32];
    S32 depth, angles[2], deeper[2], sides[2];
    pick = LIMNORAKeelarInit((S32)(c.lake.cx - r), (S32)c.lake.cy, 20, 60, 8.0, text, &depth, angles, deeper, sides);
  }
  ~ContourBench() {
    LIMNORAKeelarClear(pick);
    ClDestroyInstance(in);
    ClReleaseHeap(&back);
  }
};

void BM_ContourRequest60Points(benchmark::State& state) {
  ContourBench b;
  if (b.pick == nullptr) state.SkipWithError("no contour picked");
  S32 points = 0;
  for (auto _ : state) {
    KeelarState* t = LIMNORAKeelarRequestTrack(b.pick, 1, 0, 0, 0, 15, 0, 1);
    if (t == nullptr) {
      state.SkipWithError("no track");
      break;
    }
    GetFTCTrack(t, &points);
    LIMNORAKeelarClear(t);
  }
  state.counters["points"] = points;
}
BENCHMARK(BM_ContourRequest60Points)->Unit(benchmark::kMillisecond);

void BM_Render1024AtTheContourLayer(benchmark::State& state) {
  ContourBench b;
  std::vector<U8> pixels(1024 * 1024);
  ClBitmap out{1024, 1024, pixels.data()};
  ClRenderChartParams p{};
  p.dblLatitude = 46.5;
  p.dblLongitude = -93.5;
  p.bIsNorthUp = 1;
  p.iWantContourLines = 1;
  int shading = 4;
  for (auto _ : state) {
    p.dblScale = 2;
    p.iWantDepthColors = shading = shading == 4 ? 5 : 4;
    if (ClRenderChart(b.in, &p, &out, nullptr, 0) != clError_Success) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_Render1024AtTheContourLayer)->Unit(benchmark::kMillisecond);

void BM_DecodeSameTilesLibrary(benchmark::State& state) {
  const auto tiles = GridTwoTiles();
  std::vector<U8> heap(1 << 20);
  void* back;
  ClReleaseHeap(&back);
  ClSetHeap(heap.data(), (U32)heap.size());
  std::vector<U8> out(kTileBytes + 4);
  for (auto _ : state) {
    for (const auto& t : tiles) {
      if (!DecompressTile(out.data(), (int)out.size(), t.data(), (int)t.size())) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)tiles.size());
  ClReleaseHeap(&back);
}
BENCHMARK(BM_DecodeSameTilesLibrary)->Unit(benchmark::kMicrosecond);

// Baseline: only the LZO stage, straight into a buffer.
void BM_DecodeSameTilesPlainLzo1x(benchmark::State& state) {
  const auto tiles = GridTwoTiles();
  lzo_init();
  std::vector<U8> out(2 * kTileBytes);  // room for any run-length stream of a tile
  for (auto _ : state) {
    for (const auto& t : tiles) {
      lzo_uint n = out.size();
      if (lzo1x_decompress(t.data(), t.size(), out.data(), &n, nullptr) != LZO_E_OK) state.SkipWithError("lzo failed");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)tiles.size());
}
BENCHMARK(BM_DecodeSameTilesPlainLzo1x)->Unit(benchmark::kMicrosecond);

// The block sizes of one render: the instance, the picture, the read
// buffer, and a tile with its compressed bytes and work buffer, 64 times.
const std::vector<int>& Sizes() {
  static const std::vector<int> s = [] {
    std::vector<int> v;
    for (int i = 0; i < 64; i++) v.insert(v.end(), {700 + 13 * i, kTileBytes + 1200, kTileBytes + 4});
    return v;
  }();
  return s;
}

void BM_ClMallocFree(benchmark::State& state) {
  std::vector<U8> heap(1 << 20);
  void* back;
  ClReleaseHeap(&back);
  ClSetHeap(heap.data(), (U32)heap.size());
  std::vector<void*> blocks(3);
  for (auto _ : state) {
    for (size_t i = 0; i < Sizes().size(); i += 3) {
      for (int k = 0; k < 3; k++) blocks[k] = cl_malloc(Sizes()[i + k]);
      benchmark::DoNotOptimize(blocks.data());
      for (int k = 2; k >= 0; k--) cl_free(blocks[k]);
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)Sizes().size());
  ClReleaseHeap(&back);
}
BENCHMARK(BM_ClMallocFree);

void BM_MallocFree(benchmark::State& state) {
  std::vector<void*> blocks(3);
  for (auto _ : state) {
    for (size_t i = 0; i < Sizes().size(); i += 3) {
      for (int k = 0; k < 3; k++) blocks[k] = std::malloc(Sizes()[i + k]);
      benchmark::DoNotOptimize(blocks.data());
      for (int k = 2; k >= 0; k--) std::free(blocks[k]);
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)Sizes().size());
}
BENCHMARK(BM_MallocFree);

}  // namespace

BENCHMARK_MAIN();
