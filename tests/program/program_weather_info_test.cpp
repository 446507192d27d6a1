// The weather of a city in the running unit's info window: the boat held at
// Peoria (40 41.4 N, 89 41.4 W), the bus simulator's receiver serving its
// places with their weather. In the weather view a person moves the cursor
// one step west and back east, onto the city's marker where the boat is;
// INFO opens the info window with that city's 48 lines, golden; nine lines
// down, the first day's and night's forecasts with their icons, golden.
// A zoom change in the weather view is covered by "Retrieving Data" until
// the new scale's first tile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/common/view_types.h"
#include "tests/support/golden.h"
#include "tests/support/info_window_shot.h"
#include "tests/support/screen_shot.h"
#include "tests/support/weather_unit.h"

namespace {

// The info window of the screen (its frame's top row left out: it borders
// the weather, which moves) once it is as the golden has it, within 30 s;
// the last one read when it never is. While goldens are written: the
// window once the screen has settled after two frames presented since the
// trace's byte `since`.
std::vector<U16> WindowAs(CWeatherUnit& w, const char* golden, size_t since) {
  std::vector<U16> px;
  if (TEST_bUpdatingGoldens()) {
    EXPECT_TRUE(w.unit.WaitForLines(" presented at ", 2, 30000, since));
    px = screenshot::Settled(w.screens);
  } else {
    const std::vector<U16> want = TEST_ReadGolden(golden, infoshot::kWidth, infoshot::kHeight);
    (void)w.unit.WaitForScreen([&](const std::vector<U16>& shown) { return infoshot::Window(shown, true, 0) == want; },
                               30000, &px);
  }
  return px.size() == (size_t)800 * 600 ? infoshot::Window(px, true, 0) : std::vector<U16>{};
}

TEST(ProgramWeatherInfo, CursorOnACityThenInfoShowsTheCitysWeather) {
  CWeatherUnit w;
  ASSERT_EQ("", w.Start({}, {"sky 5 still"}, WEATHER_BOAT{"4041.400", 'N', "08941.400", 'W'}));
  CUnitSession& unit = w.unit;
  ASSERT_TRUE(unit.StepViewTo(SATWX_VIEW_PRIORITY, 24)) << unit.Output();
  // The places read (two a second) before the search.
  ASSERT_TRUE(unit.WaitForLine("SATWX: 156 places read", 150000)) << unit.Output();
  // The cursor out one step west and back east: on the boat, on the city.
  // Each step once the cursor has moved.
  size_t mark = unit.Output().size();
  for (int slot : {DD_SLOT_CURSOR_WEST, DD_SLOT_CURSOR_EAST}) {
    ASSERT_TRUE(unit.Key(slot, 1) && unit.Key(slot, 0));
    ASSERT_TRUE(unit.WaitForLine("NAV: cursor moved", 5000, mark)) << unit.Output().substr(mark);
    mark = unit.Output().size();
  }
  // The full text of the city: 48 lines.
  EXPECT_EQ("NAV INFO: weather filled, 48 lines", unit.PressFor(DD_SLOT_INFO, "NAV INFO: weather filled", 30000))
      << unit.Output().substr(mark);
  // The window whole: its text begins with the city, not the cursor's
  // position.
  const std::vector<U16> window =
      WindowAs(w, "weather/program_info_city", unit.Output().rfind("NAV INFO: weather filled"));
  ASSERT_EQ((size_t)infoshot::kWidth * infoshot::kHeight, window.size());
  ExpectMatchesGolden(window.data(), infoshot::kWidth, infoshot::kHeight, infoshot::kWidth,
                      "weather/program_info_city");
  // Nine lines down (south, a line a press, each once the window has
  // moved): the first day's and night's forecasts, each with its
  // precipitation icon beside its temperature.
  for (int i = 0; i < 9; ++i) {
    const U64 pressed = CUnitSession::Now();
    ASSERT_TRUE(unit.Key(DD_SLOT_CURSOR_SOUTH, 1) && unit.Key(DD_SLOT_CURSOR_SOUTH, 0));
    CUnitSession::FRAME moved{};
    ASSERT_TRUE(unit.WaitForChangedFrame(pressed, 10000, &moved)) << "line " << i + 1;
  }
  const std::vector<U16> forecast = WindowAs(w, "weather/program_info_city_forecast", unit.Output().size());
  ASSERT_EQ((size_t)infoshot::kWidth * infoshot::kHeight, forecast.size());
  ExpectMatchesGolden(forecast.data(), infoshot::kWidth, infoshot::kHeight, infoshot::kWidth,
                      "weather/program_info_city_forecast");
}

// ZOOM IN in the weather view: the weather chart's zoom steps in and
// "Retrieving Data" covers the view until the first overlay tile of the new
// scale arrives, which takes it away.
TEST(ProgramWeatherZoom, RetrievingDataCoversAZoomChangeUntilItsFirstTile) {
  CWeatherUnit w;
  ASSERT_EQ("", w.Start({}, {"sky 5 still"}));
  CUnitSession& unit = w.unit;
  ASSERT_TRUE(unit.StepViewTo(SATWX_VIEW_PRIORITY, 24)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("SATWX: slot 0 fetched", 60000)) << unit.Output();
  const size_t mark = unit.Output().size();
  ASSERT_TRUE(unit.Key(DD_SLOT_ZOOM_IN, 1) && unit.Key(DD_SLOT_ZOOM_IN, 0));
  ASSERT_TRUE(unit.WaitForLine("SATWX: retrieving data shown", 10000, mark)) << unit.Output().substr(mark);
  ASSERT_TRUE(unit.WaitForLine("SATWX: retrieving data removed", 60000, mark)) << unit.Output().substr(mark);
  const std::string after = unit.Output().substr(mark);
  const size_t shown = after.find("SATWX: retrieving data shown"), tile = after.find("SATWX: tile "),
               removed = after.find("SATWX: retrieving data removed");
  ASSERT_NE(std::string::npos, tile) << "no tile of the new scale\n" << after;
  EXPECT_NE(std::string::npos, after.find(" answered at the new scale ", tile)) << after.substr(tile, 200);
  EXPECT_LT(shown, tile);
  EXPECT_LT(tile, removed);
}

// INFO without the cursor in the weather view opens the "Weather Info" menu
// (the fifth information menu, beside waypoint, go-to, chart and port
// information); EXIT closes it.
TEST(ProgramWeatherInfo, InfoWithoutTheCursorOpensTheWeatherInfoMenu) {
  CWeatherUnit w;
  ASSERT_EQ("", w.Start({}, {"sky 5 still"}));
  CUnitSession& unit = w.unit;
  ASSERT_TRUE(unit.StepViewTo(SATWX_VIEW_PRIORITY, 24)) << unit.Output();
  EXPECT_EQ("menu: open menu kind 9", unit.PressFor(DD_SLOT_INFO, "menu: open menu kind ", 30000)) << unit.Output();
  EXPECT_EQ(std::string::npos, unit.Output().find("menu: info menu Weather Info refused"));
  EXPECT_EQ(std::string::npos, unit.Output().find("no info menu Weather Info"));
  EXPECT_EQ("menu: open menu kind 0", unit.PressFor(DD_SLOT_EXIT, "menu: open menu kind ", 30000));
}

}  // namespace
