// One frame of the NMEA 2000 gauge view (static screen copy, dial fills,
// marks and numbers, compass cards, bars, the bottom band and the values)
// against the baseline of one 800 x 600 block copy of the same screen.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/common/u_convert.h"
#include "source/common/view_types.h"
#include "source/core/h_database.h"
#include "source/graphics/g_truetype.h"
#include "source/nmea2k/digital.h"
#include "source/nmea2k/n2k_packet.h"
#include "source/nmea2k/nmea2kdata.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/nmea2k/view.h"

namespace {

// Runs once per process through a static initialiser. The environment variable is set before the
// database starts, and the database, conversion and fonts come before the data singleton and the
// source registry. Then eight values go in through the same datagram handler the intake uses.
void vSetUp() {
  static const bool s_bSetUp = [] {
    setenv("TESSIX_UNIT_ADDRESS", "none", 1);
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    (void)G_TRUETYPE_bInit();
    CNMEA2kData::pGetInstance()->vInitiaze();
    (void)NMEA2kSource_bSetUp();
    const struct {
      const char* model;
      DATA_ID id;
      float value;
    } values[] = {{"ENV2000", DI_AIR_TEMPERATURE_OUTSIDE, 21.5f}, {"ENV2000", DI_SEA_TEMPERATURE, 14.0f},
                  {"DEP2000", DI_DEPTH, 12.5f},  {"DEP2000", DI_SPEED_THROUGH_WATER, 3.2f},
                  {"GPS2000", DI_SPEED_OVER_GROUND_GPS_SPEED, 6.5f}, {"GPS2000", DI_COURSE_OVER_GROUND_TRUE, 45.0f},
                  {"WIN2000", DI_TRUE_WIND_SPEED, 12.0f}, {"WIN2000", DI_APPARENT_WIND_SPEED, 15.0f}};
    for (const auto& v : values) {
      // Only the model name differs between entries, and every source is instance 0.
      const std::string text = std::string("GATEWAY\nVQZ,") + v.model + ",Instance 0\n1011020060";
      U8 p[N2K_PACKET_SIZE];
      U32 bits;
      // N2K_vBuild takes the value as raw bits tagged D_FLOAT, so memcpy copies the float's bits,
      // for example 12.5f for DI_DEPTH, without an aliasing cast.
      memcpy(&bits, &v.value, sizeof bits);
      N2K_vBuild(p, (U32)v.id, D_FLOAT, bits, text.c_str(), 0);
      (void)T_ETHBCAST_bHandleDatagram(p, sizeof p);
    }
    return true;
  }();
  (void)s_bSetUp;
}

// Built once and shared. Slots 0 to 12 take the items in order. Heading, local time, position,
// pitch and roll get no value at setup.
CView* pGaugeView() {
  static CView* s_pView = [] {
    CView* view = N2K_pNewGaugeView(NMEA2K_GAGUE_VIEW);
    const DATA_ID items[13] = {DI_AIR_TEMPERATURE_OUTSIDE, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_SPEED_THROUGH_WATER,
                               DI_SEA_TEMPERATURE, DI_TRUE_WIND_SPEED, DI_APPARENT_WIND_SPEED,
                               DI_COURSE_OVER_GROUND_TRUE, DI_HEADING_TRUE, DI_DEPTH, DI_CURRENT_LOCAL_TIME,
                               DI_POSITION_1, DI_PITCH, DI_ROLL};
    for (U32 slot = 0; slot < 13; ++slot) (void)view->SetSource(items[slot], slot);
    return view;
  }();
  return s_pView;
}

void BM_GaugeViewFrame(benchmark::State& state) {
  vSetUp();
  std::vector<U16> px(800 * 600);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(800, 600, &header, px.data());
  CView* view = pGaugeView();
  view->Draw(bmp, 0, 0);  // the static part once, as after a view change
  for (auto _ : state) {
    view->Draw(bmp, 0, 0);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed((int64_t)state.iterations());
}

// Calls pGaugeView too, so both benchmarks run after the same setup. src.size() * 2 is 960,000
// bytes, since each element is a U16.
void BM_BlockCopy800x600(benchmark::State& state) {
  vSetUp();
  (void)pGaugeView();
  std::vector<U16> src(800 * 600, 0x1234), dst(800 * 600);
  for (auto _ : state) {
    memcpy(dst.data(), src.data(), src.size() * 2);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed((int64_t)state.iterations());
}

BENCHMARK(BM_GaugeViewFrame);
BENCHMARK(BM_BlockCopy800x600);

}  // namespace

BENCHMARK_MAIN();
