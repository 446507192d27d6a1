// The headless screen writer's picture encoding: a sonar screen (dark water,
// a noisy bottom band, a readout row) deflated at the fastest level, as the
// writer does, against the default level it used before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "source/platform/host/host_png.h"

namespace {

constexpr int W = 800, H = 600;

std::vector<U16> SonarScreen() {
  std::vector<U16> px((size_t)W * H, 0x0841);
  uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  for (int x = 0; x < W; ++x) {
    const int bottom = 260 + (int)(30.0 * (x % 200) / 200.0);
    for (int y = bottom; y < 495; ++y) {
      const unsigned level = (unsigned)(495 - y) / 8 + noise() % 16;
      px[(size_t)y * W + x] = (U16)(((level & 31) << 11) | ((level & 63) << 5));
    }
  }
  for (int y = 495; y < H; ++y)
    for (int x = 0; x < W; ++x) px[(size_t)y * W + x] = (x / 160) % 2 ? 0xFFFF : 0xEF7D;
  return px;
}

void Encode(benchmark::State& state, int level) {
  const std::vector<U16> px = SonarScreen();
  std::vector<U8> png;
  for (auto _ : state) {
    if (!HOST_bEncodePng565(px.data(), W, H, W, &png, level)) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = (double)png.size();
}

void BM_ScreenPngFastest(benchmark::State& state) { Encode(state, 1); }
void BM_Baseline_ScreenPngDefaultLevel(benchmark::State& state) { Encode(state, 6); }

}  // namespace

BENCHMARK(BM_ScreenPngFastest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ScreenPngDefaultLevel)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
