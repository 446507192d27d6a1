// One full-window radar frame as the view task draws it each refresh (the
// pre-drawn rings and bearing scale copied, the 1024 x 1024 picture copied
// level by level through the palette, the marks and the readouts) beside
// the plain copy of an 800 x 600 screen (memcpy of 960,000 bytes), the
// least any frame costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "source/common/db_types.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/u_fonts.h"
#include "source/lsvc/lsvc.h"
#include "source/radar/radar_install.h"
#include "source/radar/t_radar.h"
#include "source/radar/t_radar_data.h"
#include "source/radar/t_radar_view.h"

namespace {

constexpr int W = G_SCREEN_WIDTH, H = G_SCREEN_HEIGHT;
constexpr size_t BYTES = (size_t)W * H * 2;

struct Screen {
  std::vector<U16> pixels = std::vector<U16>((size_t)W * H, 0);
  BITMAP bitmap{};
  Screen() { G_BUFFERS_pCreateBitmap(W, H, &bitmap, pixels.data()); }
};

void vKey(const char (&key)[5], U32 v) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
  T_RADAR_vHandleSema(SEMA_MBOX_RADAR);
}

// The radar data and view tasks run on this thread: a turn of sweeps whose
// every sample is an echo fills the picture, and the view copies it.
void vSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("TESSIX_UNIT_ADDRESS", "none", 1);
  CORE_vInstall();
  RADAR_vInstall();
  H_DATABASE_vInit();
  U_FONTS_vSelectFontSet(0);
  (void)L_MBOX_DefineSema(M_RADAR, SEMA_MBOX_RADAR);
  (void)L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA);
  T_RADAR_DATA_vInit();
  T_RADAR_vInit();
  vKey("CVEW", 65);
  vKey("CRSE", RADAR_STATE_ACTIVE);
  for (U32 p = 0; p < 1024; p += 4) {
    auto* m = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_RADAR_DATA)));
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_RADAR_DATA;
    m->u32Step = 4;
    m->u32SweepPosition = p;
    m->u32SweepsPerRevolution = 1024;
    m->u32SweepsPerPacket = 4;
    m->u32DataLen = RADAR_SWEEP_HEAD + 4 * 256;
    U8* d = reinterpret_cast<U8*>(m->u32Data);
    d[0] = '{';
    for (U32 i = 0; i < 4 * 256; ++i) d[RADAR_SWEEP_HEAD + i] = (U8)(((p + i) % 15 + 1) << 4 | ((p + 2 * i) % 15 + 1));
    (void)L_MBOX_Send(M_RADAR_DATA, m, 3, 0);
    T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
  }
  T_RADAR_DATA_vHandleSema(SEMA_TIMER_RADAR_DATA);
  T_RADAR_vHandleSema(SEMA_MBOX_RADAR);
}

void BM_RadarFrame(benchmark::State& state) {
  vSetUp();
  Screen s;
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = (LAYER_ID)65;
  spec.drawWindow = WINDOW_LOCATION{0, H - 1, W - 1, 0};
  for (auto _ : state) {
    T_RADAR_vDrawView(&s.bitmap, &spec);
    benchmark::DoNotOptimize(s.pixels.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * BYTES);
}
BENCHMARK(BM_RadarFrame);

void BM_ScreenCopy_memcpy(benchmark::State& state) {
  Screen from, to;
  for (auto _ : state) {
    std::memcpy(to.pixels.data(), from.pixels.data(), BYTES);
    benchmark::DoNotOptimize(to.pixels.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * BYTES);
}
BENCHMARK(BM_ScreenCopy_memcpy);

}  // namespace

BENCHMARK_MAIN();
