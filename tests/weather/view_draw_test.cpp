// The weather window's draw: the chart first, then the colour grid blended
// per 5-6-5 channel by the palette's weight, the forecast's cross-hatch in
// the no-data colour, the detail levels, and the saved copy that a still
// view costs. The chart is the plain background of a unit without a card.
#include <string.h>

#include <vector>

#include "source/graphics/g_bitmap.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tests/weather/satwx_receiver_fake.h"
#include "tests/weather/view_rig.h"

namespace {

using namespace weather_rig;
using WeatherDraw = WeatherView;

WINDOW_SPECIFICATION FullWindow() {
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = SATWX_VIEW_PRIORITY;
  ws.activeWindow = ws.drawWindowType = SPLIT_FULL_WINDOW;
  ws.drawWindow = {0, G_SCREEN_HEIGHT - 1, G_SCREEN_WIDTH - 1, 0};
  return ws;
}

TEST(WeatherBlend, ChannelsTruncatedByThePalettesWeight) {
  struct {
    const char* what;
    COLOR page, weather;
    U8 alpha;
    COLOR expected;
  } const cases[] = {
      // PALETTE1: the chart keeps 86/256, the weather 170/256.
      {"white over black, PALETTE1", 0x0000, 0xFFFF, 86, (31 * 170 >> 8) << 11 | (63 * 170 >> 8) << 5 | (31 * 170 >> 8)},
      {"black over white, PALETTE1", 0xFFFF, 0x0000, 86, (31 * 86 >> 8) << 11 | (63 * 86 >> 8) << 5 | (31 * 86 >> 8)},
      // PALETTE2: the chart keeps 140/256.
      {"red over blue, PALETTE2", 0x001F, 0xF800, 140, (31 * 116 >> 8) << 11 | (31 * 140 >> 8)},
      {"alpha 0 replaces", 0x1234, 0x781F, 0, 0x781F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, T_SATWX_colBlend(c.page, c.weather, c.alpha));
  }
}

class Drawn : public WeatherDraw {
 protected:
  Canvas bare{G_SCREEN_WIDTH, G_SCREEN_HEIGHT};
  Canvas page{G_SCREEN_WIDTH, G_SCREEN_HEIGHT};
  WINDOW_SPECIFICATION ws = FullWindow();
  void Draw(Canvas& c) { T_SATWX_vDrawWeatherLinkView(c.bmp(), &ws); }
  // The chart's draw publishes the weather chart's scale (IWPM); the task
  // lays its tiles out at that scale.
  void FollowChartScale() {
    Draw(bare);
    S32 scale = 0;
    ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("IWPM"), &scale));
    NewData("IWPM", scale);
  }
};

TEST_F(Drawn, CrossHatchBlendedPerPixelInEachPalette) {
  // Before any tile is laid out only the chart shows.
  FollowChartScale();
  struct {
    const char* what;
    U32 palette;
    U32 current;
    U8 chartWeight;
    COLOR hatch;
  } const cases[] = {
      {"current, PALETTE1", 1, 1, 86, U_SATWX_pGetWeatherPalette(SATWX_CURRENT_DATA)[7]},
      {"current, PALETTE2", 2, 1, 140, U_SATWX_pGetWeatherPalette(SATWX_CURRENT_DATA)[7]},
      {"forecast: the no-data colour", 1, 0, 86, 0x781F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), c.palette, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    NewData("SWLC", (S32)c.current);  // lays the tiles out anew as cross-hatch
    Draw(page);
    // The boat is the centre pixel (400, 300); the border area reaches 512
    // pixels west and 384 south of it, so tile columns begin at x = -112
    // + 128 k and tile rows at y = -84 + 128 j.
    int hatched = 0, plain = 0;
    for (int y = 0; y < G_SCREEN_HEIGHT; y += 7) {
      for (int x = 0; x < G_SCREEN_WIDTH; x += 5) {
        if (x >= 560 && y < 60) continue;  // the signal label in the corner
        const int tx = (x + 112) % 128;
        const int ty = (y + 84) % 128;
        const bool onHatch = ((tx ^ ty) & 7) == 0;
        const COLOR want = onHatch ? T_SATWX_colBlend(bare.at(x, y), c.hatch, c.chartWeight) : bare.at(x, y);
        ASSERT_EQ(want, page.at(x, y)) << x << "," << y;
        (onHatch ? hatched : plain)++;
      }
    }
    EXPECT_GT(hatched, 100);
    EXPECT_GT(plain, 100);
  }
}

TEST_F(Drawn, StillViewIsOneCopyAndDetailLevelTwoDrawsNoGrid) {
  FollowChartScale();
  Draw(page);
  EXPECT_TRUE(T_SATWX_bSavedBitmapValid());
  // A still view: the saved copy over whatever the page held.
  Canvas again(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, 0x1234);
  Draw(again);
  EXPECT_EQ(page.pixels, again.pixels);
  // An answer makes the next draw a full one.
  FillScreenTile(Tile(20).Header, 1, false, 0);
  Answer(20, SATWX_CURRENT_DATA);
  EXPECT_FALSE(T_SATWX_bSavedBitmapValid());
  // Icons only: the page is the chart.
  Draw(bare);
  NewData("SWLD", 2);
  Canvas icons(G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
  Draw(icons);
  EXPECT_NE(page.pixels, icons.pixels);
  NewData("SWLD", 0);
}

// The weather window as pictures: the cross-hatch before the first answers
// in the weather view and on the weather side of the split view, and the
// colour grid with icons (lightning, hail now and later, shear, both wind
// marks) of answered tiles at the three detail levels and in forecast.
TEST_F(Drawn, Goldens) {
  FollowChartScale();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  struct {
    const char* name;
    bool answered;
    S32 detail;
    S32 current;
    bool split;
  } const cases[] = {
      {"weather/view105_crosshatch", false, 0, 1, false},
      {"weather/view106_crosshatch", false, 0, 1, true},
      {"weather/current_all", true, 0, 1, false},
      {"weather/current_grid_only", true, 1, 1, false},
      {"weather/current_icons_only", true, 2, 1, false},
      {"weather/forecast", true, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewData("SWLD", c.detail);
    NewData("SWLC", c.current);  // the tiles laid out anew, cross-hatched
    if (c.answered) {
      // Three tiles around the boat answered with weather of their own.
      const struct {
        U8 tile;
        U8 type;
        bool lightning;
        U8 wind;
        POINT start, end;
      } answers[] = {{13, 2, true, 1, {20, 20}, {23, 23}}, {14, 5, false, 2, {60, 60}, {61, 61}},
                     {19, 9, false, 0, {0, 0}, {128, 128}}, {20, 1, false, 3, {0, 64}, {128, 128}}};
      for (const auto& a : answers) {
        FillScreenTile(Tile(a.tile).Header, c.current ? a.type : (U8)(a.type % 4), a.lightning, a.wind, true);
        Answer(a.tile, c.current ? SATWX_CURRENT_DATA : SATWX_FORECAST_DATA, a.start, a.end);
      }
      // A pixel with every icon bit: hail, shear, hail now, shear now.
      SCREEN_TILE* s = T_SATWX_DATA_pScreenTile();
      s->header = Tile(14).Header;
      DATA_DETAIL& d = s->aDetail[100][30];
      d.bHail = d.bHailNow = d.bShear = d.bShearNow = d.bLightning = TRUE;
      Answer(14, c.current ? SATWX_CURRENT_DATA : SATWX_FORECAST_DATA, {100, 30}, {101, 31});
    }
    Canvas shot(G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
    WINDOW_SPECIFICATION w = ws;
    if (c.split) {
      w.currentLayer = CHART_PLUS_SATWX_VIEW_PRIORITY;
      w.activeWindow = w.drawWindowType = SPLIT_RIGHT_WINDOW;
      w.drawWindow.s32ClipLeft = 320;
    }
    T_SATWX_vDrawWeatherLinkView(shot.bmp(), &w);
    ExpectMatchesGolden(shot.pixels.data(), G_SCREEN_WIDTH, G_SCREEN_HEIGHT, shot.pitch, c.name);
  }
  NewData("SWLD", 0);
  NewData("SWLC", 1);
}

// The boxes of the alert list's advisories: the data task's area pass over
// the boat's tile lists the advisories at even rows and columns (codes 5 and
// 9 here; the odd cell's code 7 is not listed), and each listed one is
// outlined as a box of 1/8 degree south-east of its cell's corner, at every
// detail level, but not over a stored loop frame.
TEST_F(Drawn, AlertBoxesOfTheListedAdvisories) {
  SATWX_TEST_vStartTask();
  // Its start leaves the boat and the weather chart's scale to the next
  // change: they are given anew.
  SetS32("IWPM", SCALE_1000);
  FollowChartScale();
  DATA_TILE& t = BoatTileOfClearWeather();
  t.aData[12][6].u16AdvisoryData = 0x0500;   // 40.625 N, 91.25 W
  t.aData[4][10].u16AdvisoryData = 0x0900;   // 40.375 N, 91.75 W
  t.aData[13][7].u16AdvisoryData = 0x0700;   // odd: not listed
  T_SATWX_DATA_vAreaOfInterest(0);
  EXPECT_EQ(2u, T_SATWX_DATA_u32AlertCount());
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  constexpr COLOR BOX = 0x98C3;
  auto boxPixels = [](const Canvas& c) {
    std::vector<size_t> at;
    for (size_t i = 0; i < c.pixels.size(); ++i)
      if (c.pixels[i] == BOX) at.push_back(i);
    return at;
  };
  std::vector<size_t> first;
  for (S32 detail : {0, 1, 2}) {
    SCOPED_TRACE(detail);
    NewData("SWLD", detail);
    Canvas shot(G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
    Draw(shot);
    const std::vector<size_t> at = boxPixels(shot);
    EXPECT_GT(at.size(), 40u);
    if (first.empty()) {
      first = at;
      ExpectMatchesGolden(shot.pixels.data(), G_SCREEN_WIDTH, G_SCREEN_HEIGHT, shot.pitch, "weather/alert_boxes");
    } else {
      EXPECT_EQ(first, at);
    }
  }
  NewData("SWLD", 0);
  // Cleared advisories leave no box.
  for (auto& col : t.aData)
    for (WEATHER_DATA& w : col) w.u16AdvisoryData = 0x8000;
  T_SATWX_DATA_vAreaOfInterest(0);
  NewData("SWLC", 1);  // a full draw
  Canvas cleared(G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
  Draw(cleared);
  EXPECT_TRUE(boxPixels(cleared).empty());
  SATWX_TEST_vEndTask();
}

}  // namespace
