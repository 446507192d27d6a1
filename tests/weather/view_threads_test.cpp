// Threading test: the weather window is drawn in the compositor's task
// while the view task converts tile answers. The draw pans the view (the
// boat moves east), so it shifts the borders and moves stray tiles while
// the answers rewrite tiles; both sides take the overlay's lock, and the
// tiles must come out whole: every tile's corners one tile apart. The alert
// boxes are drawn while the data task's area pass lists and frees the
// advisories they come from.
#include <string.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/support/graphics_canvas.h"
#include "tests/weather/satwx_receiver_fake.h"
#include "tests/weather/view_rig.h"

namespace {

using namespace weather_rig;
using OverlayThreads = WeatherView;

TEST_F(OverlayThreads, PanningWhileTileAnswersArrive) {
  Canvas page(G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = SATWX_VIEW_PRIORITY;
  ws.activeWindow = ws.drawWindowType = SPLIT_FULL_WINDOW;
  ws.drawWindow = {0, G_SCREEN_HEIGHT - 1, G_SCREEN_WIDTH - 1, 0};
  T_SATWX_vDrawWeatherLinkView(page.bmp(), &ws);
  S32 scale = SCALE_1000;
  (void)H_DATABASE_bFetchS32(FCID("IWPM"), &scale);
  NewData("IWPM", scale);
  const S32 m = T_SATWX_s32MMPerPixel(scale);
  ASSERT_GT(m, 0);
  std::atomic<bool> done{false};
  std::thread compositor([&] {
    for (int k = 1; k <= 40; ++k) {
      SetS32("ILON", BOAT_X + k * 40 * m, D_POSITION_LON_MM);
      T_SATWX_vDrawWeatherLinkView(page.bmp(), &ws);
    }
    done = true;
  });
  int answers = 0;
  while (!done.load() || answers < 10) {
    const U8 n = (U8)(answers % 48);
    FillScreenTile(Tile(n).Header, (U8)(1 + answers % 6), answers % 2 == 0, 1);
    Answer(n, SATWX_CURRENT_DATA);
    ++answers;
  }
  compositor.join();
  TEST_vDrainAccessoryMail(M_SATWX_DATA);
  for (U8 n = 0; n < 48; ++n) {
    const SATWX_OVERLAY_TILE t = Tile(n);
    EXPECT_EQ(128 * m, T_SATWX_s32WrapX(t.Header.ptLRMM.x - t.Header.ptULMM.x)) << int(n);
    EXPECT_EQ(128 * m, t.Header.ptULMM.y - t.Header.ptLRMM.y) << int(n);
  }
  S32 l, u, r, d;
  T_SATWX_vReadBorders(&l, &u, &r, &d);
  EXPECT_GT(l, BOAT_X - 512 * m);  // the borders followed the pan
}

TEST_F(OverlayThreads, AlertBoxesWhileTheAreaPassUpdatesTheList) {
  SATWX_TEST_vStartTask();
  SetS32("IWPM", SCALE_1000);
  DATA_TILE& t = BoatTileOfClearWeather();
  Canvas page(G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = SATWX_VIEW_PRIORITY;
  ws.activeWindow = ws.drawWindowType = SPLIT_FULL_WINDOW;
  ws.drawWindow = {0, G_SCREEN_HEIGHT - 1, G_SCREEN_WIDTH - 1, 0};
  std::atomic<bool> done{false};
  int boxes = 0;
  std::thread compositor([&] {
    for (int k = 0; k < 60; ++k) {
      NewData("SWLD", k % 3);  // each draw a full one
      T_SATWX_vDrawWeatherLinkView(page.bmp(), &ws);
      boxes += (int)std::count(page.pixels.begin(), page.pixels.end(), (U16)0x98C3) > 0;
    }
    done = true;
  });
  for (int round = 0; !done.load(); ++round) {
    // Advisories at even cells appear and clear, round by round.
    for (int c = 0; c < 32; c += 2)
      for (int r = 0; r < 32; r += 2) t.aData[c][r].u16AdvisoryData = (U16)((((c + r + round) % 3) ? 0x80 : 5) << 8);
    T_SATWX_DATA_vAreaOfInterest(0);
    TEST_vDrainAccessoryMail(M_SATWX);  // the warnings, as the view task takes them
  }
  compositor.join();
  EXPECT_GT(boxes, 0);
  SATWX_TEST_vEndTask();
}

}  // namespace
