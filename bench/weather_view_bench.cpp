// The weather window's draw: a full draw (the chart, the colour grid of 48
// cross-hatched tiles, the icons and the saved copy) and the draw of a
// still view, which is one copy of the saved window; beside it, the
// baseline of a plain memcpy of the 800 x 600 window.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/weather/t_satwx.h"

namespace {

void SetS32(FOURCHARID key, S32 v) {
  (void)H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void NewData(FOURCHARID key, S32 value) {
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = key;
  m->dbValue.s32Val = value;
  m->bValid = TRUE;
  T_SATWX_vHandleMessage(m);
}

void Drain(void) {
  while (void* m = L_MBOX_Receive(M_SATWX_DATA)) H_MEMORY_vFree(m);
}

struct Window {
  std::vector<U16> pixels = std::vector<U16>(G_SCREEN_WIDTH * G_SCREEN_HEIGHT);
  BITMAP bitmap{};
  WINDOW_SPECIFICATION ws{};
  Window() {
    G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &bitmap, pixels.data());
    ws.currentLayer = SATWX_VIEW_PRIORITY;
    ws.activeWindow = ws.drawWindowType = SPLIT_FULL_WINDOW;
    ws.drawWindow = {0, G_SCREEN_HEIGHT - 1, G_SCREEN_WIDTH - 1, 0};
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    SetS32(FCID("SNCW"), 12);
    SetS32(FCID("ILAT"), 3000000);
    SetS32(FCID("ILON"), -9000000);
    SetS32(FCID("IWPM"), (1 << 20) / 1000);
    T_SATWX_vInit();
    T_SATWX_vDrawWeatherLinkView(&bitmap, &ws);  // the chart publishes its scale
    S32 scale = 0;
    (void)H_DATABASE_bFetchS32(FCID("IWPM"), &scale);
    NewData(FCID("IWPM"), scale);
    Drain();
  }
};

void BM_WeatherFullDraw(benchmark::State& state) {
  Window w;
  for (auto _ : state) {
    NewData(FCID("SUDS"), 0);  // the saved copy is dropped: a full draw
    T_SATWX_vDrawWeatherLinkView(&w.bitmap, &w.ws);
    benchmark::DoNotOptimize(w.pixels.data());
  }
  Drain();
}
BENCHMARK(BM_WeatherFullDraw)->Unit(benchmark::kMicrosecond);

void BM_WeatherSavedCopyDraw(benchmark::State& state) {
  Window w;
  T_SATWX_vDrawWeatherLinkView(&w.bitmap, &w.ws);
  for (auto _ : state) {
    T_SATWX_vDrawWeatherLinkView(&w.bitmap, &w.ws);
    benchmark::DoNotOptimize(w.pixels.data());
  }
  state.counters["saved"] = T_SATWX_bSavedBitmapValid() ? 1 : 0;
  Drain();
}
BENCHMARK(BM_WeatherSavedCopyDraw)->Unit(benchmark::kMicrosecond);

// Baseline of the saved-copy draw: the window's pixels copied once.
void BM_MemcpyWindow(benchmark::State& state) {
  std::vector<U16> from(G_SCREEN_WIDTH * G_SCREEN_HEIGHT, 0x1234), to(G_SCREEN_WIDTH * G_SCREEN_HEIGHT);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(U16));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
