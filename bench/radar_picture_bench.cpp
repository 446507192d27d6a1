// The radar picture built from 1024 raw rows, against a baseline that
// builds the same picture element by element with atan2 and sqrt (the
// sweep of each element from its angle, the sample from its distance).
#include <benchmark/benchmark.h>
#include <math.h>

#include <memory>

#include "source/radar/t_radar_data.h"

namespace {

struct Raw {
  U8 rows[RADAR_ROWS][RADAR_ROW_SAMPLES];
  Raw() {
    for (U32 p = 0; p < RADAR_ROWS; ++p) {
      for (U32 s = 0; s < RADAR_ROW_SAMPLES; ++s) rows[p][s] = (U8)((p * 7 + s * 3) & 15);
    }
  }
};

void BM_RadarPicture(benchmark::State& state) {
  auto raw = std::make_unique<Raw>();
  auto image = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
  for (auto _ : state) {
    RADAR_vBuildPicture(raw->rows, image.get());
    benchmark::DoNotOptimize(image->u8ImageLayout[700][700]);
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_RadarPicture)->Unit(benchmark::kMillisecond);

// Baseline: every element of the disc from atan2 and sqrt.
void BM_Atan2SqrtPicture(benchmark::State& state) {
  auto raw = std::make_unique<Raw>();
  auto image = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
  for (auto _ : state) {
    for (int x = 0; x < 1023; ++x) {
      for (int y = 0; y < 1023; ++y) {
        const double dx = x - 511;
        const double dy = y - 511;
        const double r2 = dx * dx + dy * dy;
        if (r2 > 262144.0 || r2 <= 3.0) continue;
        int r = (int)sqrt(r2);
        if (r > 511) r = 511;
        double turn = atan2(dx, dy) / (2.0 * M_PI);
        if (turn < 0) turn += 1.0;
        const int sweep = (int)(turn * 1024.0) & 1023;
        image->u8ImageLayout[x][y] = raw->rows[sweep][r];
      }
    }
    benchmark::DoNotOptimize(image->u8ImageLayout[700][700]);
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_Atan2SqrtPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
