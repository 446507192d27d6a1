// Threading test: also runs under ThreadSanitizer.
// The data task builds screen tiles and runs the area pass
// over the ring while the view task queries pixels and the tile's header,
// runs the nearest searches and walks the alert list: each pixel read sees
// a whole count, and the list never yields a free entry.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <thread>

#include "tests/weather/satwx_receiver_fake.h"

namespace {

TEST(WeatherThreads, TilesSearchesAndAlertsSideBySide) {
  SATWX_TEST_vStartTask();
  SATWX_TEST_vPutBoat(40.3, -91.3);
  T_SATWX_DATA_vMeasureIcons();
  T_SATWX_DATA_vSetDataResolution(16);
  DATA_TILE* ring = T_SATWX_DATA_pRing();
  for (int k = 0; k < SATWX_AREA_OF_INTEREST_TILES; ++k) {
    DATA_TILE& t = ring[k];
    memset(&t, 0, sizeof t);
    t.u8Resolution = 16;
    t.posStart = POSITION{41.0 + s_sDataBlockOffsets[k].s8Lat, -92.0 + s_sDataBlockOffsets[k].s8Lon};
    t.u16Index = (U16)k;
    t.flags.bValid = 1;
    for (int c = 0; c < 32; ++c)
      for (int r = 0; r < 32; ++r)
        t.aData[c][r] = WEATHER_DATA{(U16)(((c + r) % 15) << 8 | ((c * r) % 7 == 0 ? SATWX_CUR_LIGHTNING : 0)),
                                     (U16)((((c + r) % 4) ? 0x80 : 5) << 8 | (r % 3))};
  }
  std::atomic<bool> stop{false};
  std::atomic<int> tiles{0};
  // The view task: acknowledges each tile after reading its pixels.
  std::thread view([&] {
    while (!stop.load()) {
      void* p = L_MBOX_ReceiveWaitTicks(M_SATWX, 5);
      if (p == nullptr) continue;
      if (static_cast<const GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_SATWX_OVERLAY_TILE_RESPONSE) {
        SATWX_DATA_HEADER h;
        T_SATWX_DATA_vReadOverlayTileHeader(&h);
        EXPECT_TRUE(h.bValid);
        ++tiles;
        H_MEMORY_vDumpMail(p);
      } else {
        H_MEMORY_vFree(p);
      }
    }
  });
  // The view task's other calls, on a thread of their own.
  std::thread reader([&] {
    U8 counts[SATWX_CURRENT_TYPES];
    while (!stop.load()) {
      for (int x = 0; x < 128; x += 7) {
        T_SATWX_DATA_vGetPixelWeatherArray(x, 127 - x, counts, SATWX_CURRENT_DATA);
        (void)T_SATWX_DATA_bGetPixelLightning(x, x);
      }
      S32 i = -1;
      WEATHER_ALERT_DATA a{};
      while (T_SATWX_DATA_bScanAlertDisplayList(&i, &a)) EXPECT_NE(0, a.ptMM.y);
      T_SATWX_DATA_vLocateNearestWeather(INFO_MENU_NEAREST_LIGHTNING);
      U8 record[SATWX_PLACE_BYTES];
      const POSITION pos{40.3, -91.3};
      POINT mm{};
      (void)nv_DegrToMeter(&pos, &mm);
      (void)T_SATWX_DATA_bLocateCity(SATWX_GRID_PLACE_ID, mm, 50000, record);
    }
  });
  const POSITION nw{40.9, -91.9};
  POINT ul{};
  (void)nv_DegrToMeter(&nw, &ul);
  const POINT lr{ul.x + 40000, ul.y - 40000};
  for (int n = 0; n < 20; ++n) {
    T_SATWX_DATA_vProcessOverlayTileData(ul, lr, 3300, (U8)n, SATWX_CURRENT_DATA, 16, 3, SATWX_ALL_SLOTS);
    T_SATWX_DATA_vAreaOfInterest((U32)(n % SATWX_AREA_OF_INTEREST_TILES));
    T_SATWX_DATA_vCaptureLoopPlaybackData((U32)(n % 3));
  }
  stop = true;
  view.join();
  reader.join();
  EXPECT_EQ(20, tiles.load());
  SATWX_TEST_vEndTask();
}

}  // namespace
