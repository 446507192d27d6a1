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

// The blanked sector being edited: half a turn filled over the picture's
// disc each redraw, beside its baseline, the same fill finding each
// pixel's segment by scanning the tangent table.
constexpr S32 FILL_RADIUS = 240;
constexpr U32 FILL_START = 100, FILL_END = 612;

void BM_SectorFill(benchmark::State& state) {
  vSetUp();
  Screen s;
  for (auto _ : state) {
    T_RADAR_vFillArc(&s.bitmap, POINT{400, 300}, FILL_START, FILL_END, 1, 128);
    benchmark::DoNotOptimize(s.pixels.data());
  }
}
BENCHMARK(BM_SectorFill);

U32 u32ScanSegment(S32 dx, S32 dy) {
  auto first = [](S32 x, S32 y) -> U32 {
    if (x == 0) return 0;
    const F32 r = 65536.0f * (F32)y / (F32)x;
    U32 n = 0;
    for (U32 k = 1; k <= 127; ++k) {
      if (r <= fpTangentTable4096[4 * k]) ++n;
    }
    return n;
  };
  if (dx == 0) return dy < 0 ? 512 : 0;
  if (dy == 0) return dx > 0 ? 256 : 768;
  const S32 ax = abs(dx), ay = abs(dy);
  if (ax <= ay) {
    const U32 n = first(ax, ay);
    if (dy > 0) return dx > 0 ? n : 1023 - n;
    return dx > 0 ? 511 - n : 512 + n;
  }
  const U32 n = first(ay, ax);
  if (dx > 0) return dy > 0 ? 255 - n : 256 + n;
  return dy > 0 ? 768 + n : 767 - n;
}

void BM_SectorFill_Baseline_TangentScanPerPixel(benchmark::State& state) {
  vSetUp();
  Screen s;
  for (auto _ : state) {
    for (S32 dy = -FILL_RADIUS; dy <= FILL_RADIUS; ++dy) {
      for (S32 dx = -FILL_RADIUS; dx <= FILL_RADIUS; ++dx) {
        const S32 r2 = dx * dx + dy * dy;
        if (r2 < 4 || r2 > FILL_RADIUS * FILL_RADIUS) continue;
        const U32 seg = u32ScanSegment(dx, dy);
        if (seg >= FILL_START && seg <= FILL_END) G_PIXEL_vPutAlpha(&s.bitmap, 400 + dx, 300 + dy, 0xFFFF, 128);
      }
    }
    benchmark::DoNotOptimize(s.pixels.data());
  }
}
BENCHMARK(BM_SectorFill_Baseline_TangentScanPerPixel);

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
