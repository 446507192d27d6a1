// The cursor info window on the tide and current stations of a chart card,
// as a person uses it: the unit started in the simulator with the
// generator's port-services card carrying two real stations of Debian's
// xtide-data (San Francisco's tides at its tide station site, 950 m east
// and 320 m south of the simulator's start; Baltimore Harbor Approach's
// currents at its current station site, as far west and north), the unit in
// its own time zone (UTC-5, the default). The cursor is walked onto the
// tide station and INFO asks there: the window lists the station and the
// day's high and low waters, and the 25-hour graph stands below it
// (goldens, the window scrolled to the events); then onto the current
// station: its maxima and slacks with their directions, and the speed and
// direction graph. The same on the generator's Admiralty stations: its
// standard port at the tide station site and its stream at the current
// station site with the unit at UTC+10 (set in the menus as a person does:
// Setup, User Mode Advanced, Local Time Zone), and its secondary port. The
// simulator's clock starts at 16:30 UTC and each run ends well within the
// 7.5 minutes of one step of the graph's time line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/common/view_types.h"
#include "source/core/dd_key.h"
#include "tests/support/golden.h"
#include "tests/support/info_window_shot.h"
#include "tests/support/sd_card.h"
#include "tests/support/unit_session.h"

namespace {

// The window's list of lines, and the graph below the window (the chart
// around them moves with the boat).
constexpr int kListLeft = 216, kListTop = 192, kListWidth = 368, kListHeight = 124;
constexpr int kGraphLeft = 168, kGraphTop = 376, kGraphWidth = 464, kGraphHeight = 183;

std::vector<U16> Crop(const std::vector<U16>& px, int left, int top, int width, int height) {
  std::vector<U16> out;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) out.push_back(px[(size_t)y * 800 + (size_t)x]);
  return out;
}

struct STATION {
  const char* what;
  std::vector<std::pair<int, int>> walk;  // slot, presses (about 45 m each)
  const char* line;                       // the fill's line of the station's day
  int scroll;                             // SOUTH presses down to the events
  const char* golden;
};

// The tide station site lies east and south of the start, the current
// station site as far west and north; the first press shows the cursor by
// the boat.
const std::vector<std::pair<int, int>> kToTide = {{DD_SLOT_CURSOR_EAST, 21}, {DD_SLOT_CURSOR_SOUTH, 8}};
const std::vector<std::pair<int, int>> kTideToCurrent = {{DD_SLOT_CURSOR_WEST, 42}, {DD_SLOT_CURSOR_NORTH, 14}};

// Setup tab: User Mode to Advanced, then Local Time Zone east to the
// choice asked for (the default UTC-5 is choice 6 of the 35), out of the
// menus.
bool SetTimeZone(CUnitSession& unit, int choice) {
  std::string kind = unit.PressFor(DD_SLOT_MENU, "menu: open menu kind");
  if (kind.empty()) return false;
  if (kind != "menu: open menu kind 3" && unit.PressFor(DD_SLOT_MENU, "menu: open menu kind 3").empty()) return false;
  auto moveTo = [&](int slot, const std::string& prefix, const std::string& name) {
    for (int i = 0; i < 40; ++i)
      if (unit.PressFor(slot, prefix).substr(prefix.size()) == name) return true;
    return false;
  };
  if (!moveTo(DD_SLOT_CURSOR_EAST, "menu: tab ", "Setup") || !moveTo(DD_SLOT_CURSOR_SOUTH, "menu: row ", "User Mode"))
    return false;
  // Already Advanced, the key moves nothing (and says nothing).
  (void)unit.PressFor(DD_SLOT_CURSOR_EAST, "menu: User Mode choice 1", 5000);
  if (!moveTo(DD_SLOT_CURSOR_SOUTH, "menu: row ", "Local Time Zone")) return false;
  const std::string prefix = "menu: Local Time Zone choice ";
  for (int i = 0; i < 40; ++i)
    if (unit.PressFor(DD_SLOT_CURSOR_EAST, prefix).substr(prefix.size()) == std::to_string(choice)) {
      const size_t at = unit.Output().size();
      (void)unit.PressFor(DD_SLOT_EXIT, "menu:");
      return unit.PressFor(DD_SLOT_EXIT, "menu: open menu kind 0").size() > 0 ||
             unit.WaitForLine("menu: open menu kind 0", 10000, at);
    }
  return false;
}

struct CARD {
  const char* generator;  // chartcard_gen's options before --ports
  int timeZoneChoice;     // -1: the default, UTC-5
  std::vector<STATION> stations;
};

void RunCard(const CARD& card) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  const std::string folder = unit.Folder() + "/card";
  const std::string tools = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  ASSERT_EQ(0, system((tools + "chartcard_gen " + card.generator + " --ports " + folder + " >/dev/null 2>&1").c_str()));
  TEST_vInsertCard(unit.Folder() + "/root", folder);
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  auto press = [&](int slot, int times = 1) {
    bool ok = true;
    for (int i = 0; i < times; ++i) {
      ok = ok && unit.Key(slot, 1) && unit.Key(slot, 0);
      usleep(400000);
    }
    return ok;
  };
  ASSERT_TRUE(unit.StepViewTo(CHART_VIEW_PRIORITY)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("CHART: pane 0 image complete", 20000)) << unit.Output();
  if (card.timeZoneChoice >= 0) ASSERT_TRUE(SetTimeZone(unit, card.timeZoneChoice)) << unit.Output();

  for (const STATION& s : card.stations) {
    SCOPED_TRACE(s.what);
    for (const auto& step : s.walk) ASSERT_TRUE(press(step.first, step.second));
    const size_t at = unit.Output().size();
    ASSERT_TRUE(press(DD_SLOT_INFO));
    ASSERT_TRUE(unit.WaitForLine(s.line, 60000, at)) << unit.Output().substr(at);
    ASSERT_TRUE(unit.WaitForLine("NAV INFO: filled", 60000, at)) << unit.Output().substr(at);
    ASSERT_TRUE(press(DD_SLOT_CURSOR_SOUTH, s.scroll));
    const std::vector<U16> px = infoshot::SettledShot(unit.Folder() + "/screen");
    ASSERT_EQ(px.size(), (size_t)800 * 600);
    const std::vector<U16> list = Crop(px, kListLeft, kListTop, kListWidth, kListHeight);
    ExpectMatchesGolden(list.data(), kListWidth, kListHeight, kListWidth, (std::string(s.golden) + "_window").c_str());
    const std::vector<U16> graph = Crop(px, kGraphLeft, kGraphTop, kGraphWidth, kGraphHeight);
    ExpectMatchesGolden(graph.data(), kGraphWidth, kGraphHeight, kGraphWidth, (std::string(s.golden) + "_graph").c_str());
    ASSERT_TRUE(press(DD_SLOT_EXIT));
    ASSERT_TRUE(unit.WaitForLine("NAV INFO: window closed", 60000, at)) << unit.Output().substr(at);
  }
}

TEST(ProgramInfoTide, TheDayAndTheGraphOfARealTideAndCurrentStation) {
  RunCard({"--xtide",
       -1,
       {{"tide station", kToTide, "NAV INFO: tide station 6: 4 events", 4, "navoverlay/program_info_tide"},
        {"current station", kTideToCurrent, "NAV INFO: current station 7:", 7, "navoverlay/program_info_current"}}});
}

// UTC+10 is choice 28 of the time zones.
TEST(ProgramInfoTide, AdmiraltyStandardPortAndStreamAtUtcPlus10) {
  RunCard({"--admiralty standard",
       28,
       {{"standard port", kToTide, "NAV INFO: tide station 6:", 4, "navoverlay/program_info_admiralty_standard"},
        {"stream", kTideToCurrent, "NAV INFO: current station 7:", 7, "navoverlay/program_info_admiralty_stream"}}});
}

TEST(ProgramInfoTide, AdmiraltySecondaryPort) {
  RunCard({"--admiralty secondary",
       -1,
       {{"secondary port", kToTide, "NAV INFO: tide station 6:", 4, "navoverlay/program_info_admiralty_secondary"}}});
}

}  // namespace
