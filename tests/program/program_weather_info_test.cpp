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

TEST(ProgramWeatherInfo, CursorOnACityThenInfoShowsTheCitysWeather) {
  CWeatherUnit w;
  ASSERT_EQ("", w.Start({}, {"sky 5 still"}, WEATHER_BOAT{"4041.400", 'N', "08941.400", 'W'}));
  CUnitSession& unit = w.unit;
  ASSERT_TRUE(unit.StepViewTo(SATWX_VIEW_PRIORITY, 24)) << unit.Output();
  // The places read (two a second) before the search.
  ASSERT_TRUE(unit.WaitForLine("SATWX: 156 places read", 150000)) << unit.Output();
  // The cursor out one step west and back east: on the boat, on the city.
  size_t mark = unit.Output().size();
  for (int slot : {DD_SLOT_CURSOR_WEST, DD_SLOT_CURSOR_EAST}) {
    ASSERT_TRUE(unit.Key(slot, 1) && unit.Key(slot, 0));
    ASSERT_TRUE(unit.WaitForLine("KEY: cursor step", 5000, mark)) << unit.Output().substr(mark);
    mark = unit.Output().size();
  }
  (void)unit.WaitForLine("never traced", 1000, unit.Output().size());
  mark = unit.Output().size();
  // The full text of the city: 48 lines.
  EXPECT_EQ("NAV INFO: weather filled, 48 lines", unit.PressFor(DD_SLOT_INFO, "NAV INFO: weather filled", 30000))
      << unit.Output().substr(mark);
  (void)unit.WaitForLine("never traced", 1500, unit.Output().size());
  const std::vector<U16> shot = screenshot::Settled(w.screens);
  ASSERT_EQ((size_t)800 * 600, shot.size());
  // The window whole: its text begins with the city, not the cursor's
  // position. The frame's top row borders the weather, which moves.
  const std::vector<U16> window = infoshot::Window(shot, true, 0);
  ExpectMatchesGolden(window.data(), infoshot::kWidth, infoshot::kHeight, infoshot::kWidth,
                      "weather/program_info_city");
  // Nine lines down (south, a line a press): the first day's and night's
  // forecasts, each with its precipitation icon beside its temperature.
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(unit.Key(DD_SLOT_CURSOR_SOUTH, 1) && unit.Key(DD_SLOT_CURSOR_SOUTH, 0));
    (void)unit.WaitForLine("never traced", 300, unit.Output().size());
  }
  (void)unit.WaitForLine("never traced", 1000, unit.Output().size());
  const std::vector<U16> forecast = infoshot::Window(screenshot::Settled(w.screens), true, 0);
  ExpectMatchesGolden(forecast.data(), infoshot::kWidth, infoshot::kHeight, infoshot::kWidth,
                      "weather/program_info_city_forecast");
}

// ZOOM IN in the weather view: the weather chart's zoom steps in and
// "Retrieving Data" covers the view until the first overlay tile of the new
// scale arrives.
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
  EXPECT_LT(after.find("SATWX: retrieving data shown"), after.find("SATWX: retrieving data removed"));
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
