// The autopilot's quick items in the chart view's quick menu, with the
// autopilot simulator (tools/keelar-sim.py) connected: MENU in the chart
// view lists them, walked row by row with the cursor pad as a person does;
// they follow the autopilot's state (idle, holding at a spot stored for the
// hold, the hold pausing a navigation), and picking one sends its command,
// which the simulator logs. The quick menu idle and holding against golden
// pictures. Settings the autopilot sends are taken and not sent back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "source/common/view_types.h"
#include "source/core/dd_key.h"
#include "tests/autopilot/keelar_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/keelar_sim.h"
#include "tests/support/screen_shot.h"

namespace {

using Names = std::set<std::string>;

// Presses of the cursor pad south of the boat (toward the middle of the
// lake it starts in) that put the cursor on a depth contour of the lake
// card at the chart's starting scale, well within the quarter mile the
// autopilot may be sent.
constexpr int kContourPresses = 3;


// Inside the quick menu's frame (its width follows the longest title), the
// chart behind it left out: it moves with the boat.
struct BOX {
  int x, top, width, height;
  void Expect(const std::vector<U16>& screen, const char* golden) const {
    const std::vector<U16> px = screenshot::Crop(screen, x, top, width, height);
    ExpectMatchesGolden(px.data(), width, height, width, golden);
  }
};
constexpr BOX kIdleMenu{297, 5, 207, 267}, kHoldingMenu{228, 5, 346, 321}, kFollowingMenu{228, 5, 346, 375};

// MENU opens the quick menu (its frame taken when shot is given); SOUTH
// walks its rows round until the first comes again. The autopilot's items
// among them; the menu is left open on the row named `stop` when given
// (found on the way), else closed with EXIT.
Names QuickRows(CUnitSession& unit, std::vector<U16>* shot = nullptr, const std::string& stop = "") {
  Names rows;
  if (unit.PressFor(DD_SLOT_MENU, "menu: open menu kind 2").empty()) return rows;
  if (shot != nullptr) *shot = screenshot::Settled(unit.Folder() + "/screen");
  std::vector<std::string> seen;
  for (int i = 0; i < 30; ++i) {
    const std::string row = unit.PressFor(DD_SLOT_CURSOR_SOUTH, "menu: row ");
    if (row.empty()) break;
    const std::string title = row.substr(10);
    if (!stop.empty() && title == stop) return {title};
    if (!seen.empty() && title == seen.front()) break;
    seen.push_back(title);
    if (kKeelarQuickItems.count(title) != 0) rows.insert(title);
  }
  (void)unit.PressFor(DD_SLOT_EXIT, "menu: open menu kind 0");
  return rows;
}

// Picks the quick item: the command it sends reaches the simulator.
::testing::AssertionResult Pick(CUnitSession& unit, const CAutopilot& sim, const std::string& title,
                                const std::string& logged) {
  if (QuickRows(unit, nullptr, title) != Names{title})
    return ::testing::AssertionFailure() << "no row " << title << "\n" << unit.Output();
  if (!PressKey(unit, DD_SLOT_CURSOR_EAST) || !SimLogged(unit, sim, logged))
    return ::testing::AssertionFailure() << title << ": " << logged << " not received\n" << sim.Log();
  (void)unit.PressFor(DD_SLOT_EXIT, "menu: open menu kind 0", 5000);
  return ::testing::AssertionSuccess();
}

TEST(ProgramAutopilotQuickvo, TheChartViewsQuickItemsFollowTheHoldAndSendTheirCommands) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  ASSERT_TRUE(unit.StepViewTo(CHART_VIEW_PRIORITY)) << unit.Output();
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.1");
  ASSERT_TRUE(Authenticated(unit, sim));
  // The connection note goes by itself (a key would only close it).
  ASSERT_TRUE(unit.WaitForLine("alarm: cleared \"Keelar Connected\"", kAnswerMs)) << unit.Output();

  // Idle: hold here, retrace, the heading autopilot and the mark of a hold.
  std::vector<U16> idle;
  EXPECT_EQ(QuickRows(unit, &idle), (Names{"Stayvo At Vessel", "Retravo", "AutoPilot", "Mark Stayvo"}));
  ASSERT_FALSE(idle.empty());
  kIdleMenu.Expect(idle, "autopilot/program_quickvo_idle");
  ASSERT_TRUE(Pick(unit, sim, "Stayvo At Vessel", "received COMMAND 16 0 0"));

  // The autopilot holds at a spot it stored for the hold: its waypoint can
  // be kept, the navigation cancelled; no second hold.
  ASSERT_TRUE(sim.Say("hold HERE 2 5 45.01"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: position hold at \"HERE\"", kAnswerMs)) << unit.Output();
  std::vector<U16> holding;
  EXPECT_EQ(QuickRows(unit, &holding),
            (Names{"Retravo", "AutoPilot", "Mark Stayvo", "Save Stayvo", "Cancel Keelar Navigation"}));
  ASSERT_FALSE(holding.empty());
  kHoldingMenu.Expect(holding, "autopilot/program_quickvo_holding");
  ASSERT_TRUE(Pick(unit, sim, "Save Stayvo", "received COMMAND 17 0 0"));
  EXPECT_TRUE(unit.WaitForLine("of the position hold kept", kAnswerMs)) << unit.Output();
  EXPECT_EQ(QuickRows(unit), (Names{"Retravo", "AutoPilot", "Mark Stayvo", "Cancel Keelar Navigation"}));

  // The hold ends; a hold that pauses a navigation offers to resume it.
  ASSERT_TRUE(sim.Say("status-change 6 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: position hold at waypoint ", kAnswerMs)) << unit.Output();
  EXPECT_EQ(QuickRows(unit), (Names{"Stayvo At Vessel", "Retravo", "AutoPilot", "Mark Stayvo"}));
  ASSERT_TRUE(sim.Say("hold PAUSE 2 5 45.02 0x200"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: navigation paused by the position hold", kAnswerMs)) << unit.Output();
  EXPECT_EQ(QuickRows(unit), (Names{"Retravo", "AutoPilot", "Mark Stayvo", "Resume Navigation"}));
  ASSERT_TRUE(Pick(unit, sim, "Resume Navigation", "received COMMAND 34 0 0"));

  // Settings from the autopilot are taken and not sent back: the retrace
  // distance x 1000, the pre-arrival alarm as its value.
  ASSERT_TRUE(sim.Say("config-item SIAA 77") && sim.Say("config-list SIBT=264000 SATO=0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: setting SIAA 77 from the autopilot", kAnswerMs)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("KEELAR: setting SATO 0 from the autopilot", kAnswerMs)) << unit.Output();
  EXPECT_NE(unit.Output().find("KEELAR: setting SIBT 264000 from the autopilot"), std::string::npos);
  ASSERT_TRUE(sim.Say("status-change 6 0"));
  ASSERT_TRUE(SimLogged(unit, sim, "did status-change 6 0")) << sim.Log();
  EXPECT_EQ(sim.Log().find("received CONFIG_ITEM SIAA"), std::string::npos) << sim.Log();
  EXPECT_EQ(sim.Log().find("received CONFIG_ITEM SATO"), std::string::npos) << sim.Log();
}

// A contour followed from the chart: on the lake card around the boat, the
// cursor moved a little south of the boat onto a depth contour, GO TO offers
// "Follow the Contour" (the autopilot connected, the contours shown); its
// "Navigate to Start" sends the traced contour, which the simulator
// receives with the start flag. When the autopilot reports that it follows
// it, the quick menu offers the contour's offset, reversal and cancel
// (against its golden picture);
// "Reverse Navigation" reaches the autopilot; the end of the following
// takes the contour items away.
TEST(ProgramAutopilotQuickvo, AContourPickedOnTheLakeCardIsFollowedAndReversedFromTheKeys) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit, "lakecardgen CARD start", true);
  ASSERT_TRUE(unit.StepViewTo(CHART_VIEW_PRIORITY)) << unit.Output();
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.1");
  ASSERT_TRUE(Authenticated(unit, sim));
  ASSERT_TRUE(unit.WaitForLine("alarm: cleared \"Keelar Connected\"", kAnswerMs)) << unit.Output();

  // The cursor onto the contour, then GO TO: the go-to menu of a contour.
  for (int i = 0; i < kContourPresses; ++i) ASSERT_TRUE(PressKey(unit, DD_SLOT_CURSOR_SOUTH));
  ASSERT_NE(unit.PressFor(DD_SLOT_GOTO, "menu: open menu kind", 20000), "") << unit.Output();
  std::string row;
  for (int i = 0; i < 4 && row != "Follow the Contour"; ++i) {
    row = unit.PressFor(DD_SLOT_CURSOR_SOUTH, "menu: row ", 10000);
    if (row.size() > 10) row = row.substr(10);
  }
  ASSERT_EQ(row, "Follow the Contour") << unit.Output();
  ASSERT_NE(unit.PressFor(DD_SLOT_CURSOR_EAST, "menu: open menu kind", 20000), "") << unit.Output();
  for (int i = 0; i < 4 && row != "Navigate to Start"; ++i) {
    row = unit.PressFor(DD_SLOT_CURSOR_SOUTH, "menu: row ", 10000);
    if (row.size() > 10) row = row.substr(10);
  }
  ASSERT_EQ(row, "Navigate to Start") << unit.Output();
  ASSERT_TRUE(PressKey(unit, DD_SLOT_CURSOR_EAST));
  ASSERT_TRUE(SimLogged(unit, sim, "received FOLLOW_STERNIX flags 16 type ")) << sim.Log() << unit.Output();
  const std::string points = After(sim.Log(), "received FOLLOW_STERNIX flags 16 type ");
  ASSERT_TRUE(unit.WaitForLine("KEELAR: contour \"Contour ", kAnswerMs)) << unit.Output();
  const size_t n = points.find(" points ");
  ASSERT_NE(n, std::string::npos) << points;
  EXPECT_GE(std::stoi(points.substr(n + 8)), 10) << points;

  // The autopilot follows it: this unit's contour can be offset.
  ASSERT_TRUE(sim.Say("status-change 17 0"));
  ASSERT_TRUE(SimLogged(unit, sim, "did status-change 17 0")) << sim.Log();
  std::vector<U16> following;
  EXPECT_EQ(QuickRows(unit, &following),
            (Names{"Stayvo At Vessel", "AutoPilot", "Mark Stayvo", "Contour Offset", "Reverse Navigation",
                   "Cancel Keelar Navigation"}));
  ASSERT_FALSE(following.empty());
  kFollowingMenu.Expect(following, "autopilot/program_quickvo_following");
  ASSERT_TRUE(Pick(unit, sim, "Reverse Navigation", "received COMMAND 11 0 0"));

  // The following ends: the contour items go.
  ASSERT_TRUE(sim.Say("status-change 20 0"));
  ASSERT_TRUE(SimLogged(unit, sim, "did status-change 20 0")) << sim.Log();
  EXPECT_EQ(QuickRows(unit), (Names{"Stayvo At Vessel", "Retravo", "AutoPilot", "Mark Stayvo"}));
}

}  // namespace
