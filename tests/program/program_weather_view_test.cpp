// The weather views of the running unit as a person sees them: normal
// operation (the sonar stand-in beside it), a GPS on port 0 holding the boat
// at 40 18 N, 91 18 W, and the bus simulator's weather receiver at address 5
// with its rain bands standing still. Once the receiver is found, VIEW
// reaches the weather view (105) and the chart-and-weather split (106); the
// colour grid and icons of the tiles the receiver serves lie over the plain
// chart background (no card), golden, after the cross-hatch shown while the
// receiver had no data; a still view keeps one frame CRC; the quick menu's
// detail levels and the forecast, each golden. A
// block of heavy snow scripted 20 miles north changes the area summary, an
// advisory on it sends one warning and draws its box (golden); cleared, the
// box goes and no second warning comes. Holding the cursor key while the
// cursor moves shows the chart without weather; released, the weather
// follows the cursor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "source/common/view_types.h"
#include "source/core/dd_key.h"
#include "tests/support/golden.h"
#include "tests/support/screen_shot.h"
#include "tests/support/weather_unit.h"

namespace {

constexpr int SPLIT_VIEW = 106;  // the chart-and-weather split

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The CRCs of the frames presented in the trace after `from`.
std::set<std::string> FrameCrcs(const std::string& out, size_t from) {
  std::set<std::string> crcs;
  for (size_t at = out.find(" crc ", from); at != std::string::npos; at = out.find(" crc ", at + 1)) {
    if (out.rfind("frame ", at) == std::string::npos) continue;
    const size_t end = out.find_first_of("\r\n", at);
    if (end == std::string::npos) break;
    crcs.insert(out.substr(at + 5, end - at - 5));
  }
  return crcs;
}

class ProgramWeatherView : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rain bands standing still; the weather chart at 512 m a pixel,
    // zoom 21 (the weather settings' defaults are not there yet). No data at first:
    // the view shows its cross-hatch until the receiver serves tiles.
    ASSERT_EQ("", w.Start({}, {"sky 5 still", "nodata 5 on"}));
    ASSERT_TRUE(unit.WaitForLine("SATWX: ring assigned around (41, -92)", 60000)) << unit.Output();
  }
  // Every tile of the ring fetched once.
  void RingFetched() {
    for (int k = 0; k < 77; ++k) {
      EXPECT_TRUE(unit.WaitForLine("SATWX: slot " + std::to_string(k) + " fetched, 64 parts", 180000)) << k;
    }
  }
  // The screen once it shows the golden picture: the overlay tiles answer
  // one by one, and a tile asked before its data had come keeps its
  // cross-hatch until the next round of the ring (90 s). The last screen
  // read when it never does within limit_ms; while goldens are written,
  // the screen as it stands after the next round.
  std::vector<U16> ShownAs(const char* golden, long long limit_ms = 150000) {
    if (TEST_bUpdatingGoldens()) {
      const size_t mark = unit.Output().size();
      EXPECT_TRUE(unit.WaitForLine("SATWX: fetching slot 0", 120000, mark));
      EXPECT_TRUE(unit.WaitForLine("SATWX: area summary", 60000, mark));
      return screenshot::Settled(screens);
    }
    const std::vector<U16> want = TEST_ReadGolden(golden, 800, 600);
    std::vector<U16> px;
    (void)unit.WaitForScreen([&](const std::vector<U16>& shown) { return shown == want; }, limit_ms, &px);
    return px;
  }
  // The screen once it matches the golden, for a change that needs no new
  // tiles, made after the trace's byte `since` (while goldens are written:
  // the screen of the second frame presented since, once it has settled).
  std::vector<U16> RedrawnAs(const char* golden, size_t since) {
    if (TEST_bUpdatingGoldens()) {
      EXPECT_TRUE(unit.WaitForLines(" presented at ", 2, 30000, since));
      return screenshot::Settled(screens);
    }
    return ShownAs(golden, 30000);
  }
  // MENU opens the view's quick menu, SOUTH walks to the row, the sideways
  // key sets the value, EXIT closes the menu.
  bool Choose(const std::string& row, int key, const std::string& value) {
    if (unit.PressFor(DD_SLOT_MENU, "menu: open menu kind 2").empty()) return false;
    bool there = false;
    for (int i = 0; i < 20 && !there; ++i) there = unit.PressFor(DD_SLOT_CURSOR_SOUTH, "menu: row ") == "menu: row " + row;
    const bool set = there && !unit.PressFor(key, "menu: " + row + " now \"" + value + "\"").empty();
    return !unit.PressFor(DD_SLOT_EXIT, "menu: open menu kind 0").empty() && set;
  }

  CWeatherUnit w;
  CUnitSession& unit = w.unit;
  const std::string& screens = w.screens;
  const std::string& log = w.log;
  std::unique_ptr<CAccBusSim>& sim = w.sim;
};

TEST_F(ProgramWeatherView, ViewsSummaryAlertBoxAndPanning) {
  ASSERT_TRUE(unit.StepViewTo(SATWX_VIEW_PRIORITY, 24)) << unit.Output();
  // Before the receiver has data: the cross-hatch over the chart.
  std::vector<U16> shot = RedrawnAs("weather/program_crosshatch", unit.Output().size());
  ASSERT_FALSE(shot.empty());
  ExpectMatchesGolden(shot.data(), 800, 600, 800, "weather/program_crosshatch");
  sim->Command("nodata 5 off");
  RingFetched();
  shot = ShownAs("weather/program_view105");
  ASSERT_FALSE(shot.empty());
  ExpectMatchesGolden(shot.data(), 800, 600, 800, "weather/program_view105");
  // The boat's tile was asked for, and no tile outside the service area.
  const std::string asked = ReadAll(log);
  EXPECT_GE(Count(asked, "unit 5: tile 41 -92"), 1u) << asked.substr(0, 4000);
  for (size_t at = asked.find("unit 5: tile "); at != std::string::npos; at = asked.find("unit 5: tile ", at + 1)) {
    int lat = 0, lon = 0;
    ASSERT_EQ(2, sscanf(asked.c_str() + at, "unit 5: tile %d %d", &lat, &lon));
    EXPECT_TRUE(lat >= 0 && lat <= 75 && lon >= -132 && lon <= -60) << lat << " " << lon;
  }

  // A still view: the next eight frames (about four seconds) keep one CRC.
  size_t mark = unit.Output().size();
  ASSERT_TRUE(unit.WaitForLines(" presented at ", 8, 30000, mark)) << unit.Output().substr(mark);
  const std::set<std::string> crcs = FrameCrcs(unit.Output(), mark);
  EXPECT_EQ(1u, crcs.size()) << unit.Output().substr(mark);

  // The quick menu's detail levels: the colour grid alone, the icons alone;
  // then the forecast, its tiles asked for again.
  struct {
    const char* row;
    int key;
    const char* value;
    const char* golden;  // the screen then, nullptr: not looked at
    bool newTiles;       // the tiles are asked for again
  } const choices[] = {
      {"Weather Detail Level", DD_SLOT_CURSOR_EAST, "Color Grid Only", "weather/program_grid_only", false},
      {"Weather Detail Level", DD_SLOT_CURSOR_EAST, "Weather Icons Only", "weather/program_icons_only", false},
      {"Weather Detail Level", DD_SLOT_CURSOR_WEST, "Color Grid Only", nullptr, false},
      {"Weather Detail Level", DD_SLOT_CURSOR_WEST, "All Weather", nullptr, false},
      {"Weather Display", DD_SLOT_CURSOR_WEST, "Forecast Weather", "weather/program_forecast", true},
      {"Weather Display", DD_SLOT_CURSOR_EAST, "Current Weather", "weather/program_view105", true},
  };
  for (const auto& c : choices) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(Choose(c.row, c.key, c.value)) << unit.Output();
    if (c.golden == nullptr) continue;
    // Redrawn once the menu has closed.
    shot = c.newTiles ? ShownAs(c.golden) : RedrawnAs(c.golden, unit.Output().rfind("menu: open menu kind 0"));
    ExpectMatchesGolden(shot.data(), 800, 600, 800, c.golden);
  }

  // Heavy snow with lightning, heavy wind, rain forecast and a storm in a
  // block of cells 20 miles north: the summary follows; an advisory on its
  // corner cell (an even row and column of slot 0) sends one warning and
  // draws its box.
  mark = unit.Output().size();
  sim->Command("cell 5 40.6 -91.25 0x2E00 0x8046 2");
  sim->Command("advisory 5 40.6 -91.25 5");
  ASSERT_TRUE(unit.WaitForLine("SATWX: area summary IXCC 14 IXCL 1 IXCV 0 IXCW 2 IXFW 1 IXFS 1", 240000, mark))
      << unit.Output().substr(mark);
  ASSERT_TRUE(unit.WaitForLine("SATWX: warning of advisory 5", 1000, mark)) << unit.Output().substr(mark);
  shot = ShownAs("weather/program_alert_box");
  ASSERT_FALSE(shot.empty());
  ExpectMatchesGolden(shot.data(), 800, 600, 800, "weather/program_alert_box");
  // The warning's banner (code 5 is not in the advisory table: "Weather
  // Alert: Unknown Advisory") stays over the view until EXIT retires it.
  ASSERT_TRUE(unit.Key(DD_SLOT_EXIT, 1) && unit.Key(DD_SLOT_EXIT, 0));
  // Cleared: a round later the box is gone, with no second warning.
  mark = unit.Output().size();
  sim->Command("advisory 5 40.6 -91.25 128");
  sim->Command("cell 5 40.6 -91.25 off 2");
  ASSERT_TRUE(unit.WaitForLine("SATWX: area summary IXCC 12", 240000, mark)) << unit.Output().substr(mark);
  EXPECT_EQ(0u, Count(unit.Output().substr(mark), "SATWX: warning of advisory"));
  shot = ShownAs("weather/program_view105");
  ExpectMatchesGolden(shot.data(), 800, 600, 800, "weather/program_view105");

  // The cursor key held: while the cursor moves only the chart is drawn,
  // its plain background white nearly everywhere; the weather leaves it
  // only in its clear cells.
  auto white = [](const std::vector<U16>& px) { return std::count(px.begin(), px.end(), (U16)0xFFFF); };
  auto bare = [&](const std::vector<U16>& px) { return white(px) > (long)px.size() * 8 / 10; };
  auto weather = [&](const std::vector<U16>& px) { return white(px) < (long)px.size() / 2; };
  EXPECT_TRUE(weather(shot));
  mark = unit.Output().size();
  ASSERT_TRUE(unit.Key(DD_SLOT_CURSOR_EAST, 1));
  // Held, the key repeats: the cursor moves step after step.
  EXPECT_TRUE(unit.WaitForLines("NAV: cursor moved", 3, 10000, mark)) << unit.Output().substr(mark);
  std::vector<U16> held;
  EXPECT_TRUE(unit.WaitForScreen(bare, 10000, &held)) << white(held) << " white pixels while the key is held";
  ASSERT_TRUE(unit.Key(DD_SLOT_CURSOR_EAST, 0));
  ASSERT_FALSE(held.empty());
  // Released, the weather is drawn again where the cursor stopped.
  std::vector<U16> released;
  EXPECT_TRUE(unit.WaitForScreen(weather, 10000, &released)) << white(released) << " white pixels once released";

  // The weather side of the split view.
  ASSERT_TRUE(unit.StepViewTo(SPLIT_VIEW, 24)) << unit.Output();
  shot = ShownAs("weather/program_view106");
  ASSERT_FALSE(shot.empty());
  ExpectMatchesGolden(shot.data(), 800, 600, 800, "weather/program_view106");
}

}  // namespace

namespace {

// The point-of-sale state (a serial number set, no transducer): with no
// receiver about, a customer leaves the demonstration with EXIT and steps
// with VIEW to the weather view, which shows the stored weather picture that
// the memory-card task loads when the view comes up.
TEST(ProgramWeatherPointOfSale, WeatherViewShowsTheStoredPicture) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  const std::string screens = unit.Folder() + "/screen";
  SeedStore(unit.Folder() + "/cwd", {{"NVER", 0xFFFFFFF8u}, {"SENU", 1234}});
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.WaitForLine("STARTUP: run system: state 6", 60000)) << unit.Output();
  ASSERT_TRUE(unit.LeaveDemonstration()) << unit.Output();
  ASSERT_TRUE(unit.StepViewTo(SATWX_VIEW_PRIORITY, 40)) << unit.Output();
  std::vector<U16> px;
  if (TEST_bUpdatingGoldens()) {
    // Once the picture's upper rows are up, the screen as it settles.
    const std::vector<U16> picture = TEST_ReadGolden("mmc/weather_800x600", 800, 600);
    ASSERT_FALSE(picture.empty());
    auto up = [&](const std::vector<U16>& shown) {
      return std::equal(shown.begin(), shown.begin() + 100 * 800, picture.begin());
    };
    EXPECT_TRUE(unit.WaitForScreen(up, 30000, &px));
    px = screenshot::Settled(screens);
  } else {
    const std::vector<U16> want = TEST_ReadGolden("weather/program_pos_picture", 800, 600);
    (void)unit.WaitForScreen([&](const std::vector<U16>& shown) { return shown == want; }, 30000, &px);
  }
  ASSERT_FALSE(px.empty());
  ExpectMatchesGolden(px.data(), 800, 600, 800, "weather/program_pos_picture");
}

}  // namespace
