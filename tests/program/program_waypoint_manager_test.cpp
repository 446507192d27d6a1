// The waypoint manager as a person uses it. A first start (which files a
// store's items flat under a new root) is passed into the simulator and
// switched off; then the store is given three group levels (Home, Lake,
// Bay), a route, a saved track and waypoints, more items in Home than the
// list shows at once, and the unit starts again: MENU twice opens the main
// menu, the navigation tab's "Waypoints, Routes, Tracks" opens the manager
// over the whole screen; the cursor keys scroll the list past its page and
// back, open the options menu and its "New" branch, the item menu of a
// group and with it the group, walk down into Bay and back up, and EXIT
// leaves. The manager's part of the screen is compared with a golden at
// each stage, and the store's files are unchanged afterwards. Holding
// POWER while the manager is open still switches the unit off in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "source/core/dd_key.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/keelar_sim.h"
#include "tests/support/own_address.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_shot.h"
#include "tests/support/start_keys.h"
#include "tests/support/wpm_run.h"
#include "tests/support/wpm_store.h"

namespace fs = std::filesystem;

namespace {

using namespace wpmstore;
using namespace wpmrun;

TEST(ProgramWaypointManager, OpenPageMenusWalkTheTreeAndLeave) {
  std::vector<STEP> steps = OpenSteps();
  // Eleven rows south: the highlight reaches the tenth row, then the list
  // scrolls by one entry twice, to the last item.
  for (int i = 0; i < 10; ++i) steps.push_back({DD_SLOT_CURSOR_SOUTH, nullptr, nullptr});
  steps.push_back({DD_SLOT_CURSOR_SOUTH, nullptr, "wpmanager/home_scrolled"});
  // And back: north to the first row and the top of the list, once more
  // to the options bar.
  for (int i = 0; i < 11; ++i) steps.push_back({DD_SLOT_CURSOR_NORTH, nullptr, nullptr});
  steps.push_back({DD_SLOT_CURSOR_NORTH, nullptr, "wpmanager/options_bar"});
  const std::vector<STEP> rest = {
      // East opens the options menu, east again its "New" branch; EXIT
      // closes the menu.
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/options_menu"},
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/options_new"},
      {DD_SLOT_EXIT, nullptr, nullptr},
      // South to the first row and eight more to Lake (the list is in
      // name order): east opens its item menu, east runs "Open"; the same
      // again into Bay.
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/group_menu"},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: opened Lake, 3 items", "wpmanager/lake"},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: opened Bay, 1 items", "wpmanager/bay"},
      {DD_SLOT_CURSOR_WEST, "NAV_GROUP: up to Lake, 3 items", nullptr},
      {DD_SLOT_CURSOR_WEST, "NAV_GROUP: up to Home, 12 items", nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_EXIT, nullptr, nullptr},
      {DD_SLOT_EXIT, "NAV_GROUP: manager closed", nullptr},
  };
  steps.insert(steps.end(), rest.begin(), rest.end());
  const MANAGER_RUN run = RunManager(steps, false);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  EXPECT_NE(run.second.out.find("NAV: group tree found"), std::string::npos);
  ASSERT_EQ(run.shots.size(), 8u);
  for (const auto& [name, px] : run.shots) {
    ASSERT_EQ(px.size(), 800u * 600u) << name;
    ExpectMatchesGolden(px.data(), 800, 495, 800, name);
  }
  ASSERT_FALSE(run.before.empty());
  EXPECT_EQ(run.after, run.before) << "a consistent store is unchanged";
}

// The manager takes the keys, but not the power key: held, it counts down
// and shuts the unit down in order, the manager closed on the way.
TEST(ProgramWaypointManager, HoldingPowerWhileOpenSwitchesTheUnitOff) {
  const std::vector<STEP> steps = OpenSteps();
  const MANAGER_RUN run = RunManager(steps, true);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  const RESULT& r = run.second;
  EXPECT_TRUE(r.exited) << sDescribe(r);
  EXPECT_EQ(r.status, 10) << sDescribe(r);
  const size_t open = r.out.find("NAV_GROUP: manager open");
  ASSERT_NE(open, std::string::npos);
  size_t at = open;
  for (const char* step : {"keyboard: power key held, shutdown count-down", "shutting down the tasks",
                           "NAV_GROUP: manager closed", "display: shutdown, screen cleared"}) {
    const size_t found = r.out.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << sDescribe(r);
    at = found;
  }
}

// A multi-select delete across two groups: "Select Multiple and . . ." /
// "Delete" from the options menu, Anchor and Bridge marked in Home, Lake
// opened through the row's small popup and Buoy marked there, the bar's
// "Done" confirmed with "Yes". The three leave their lists (and, linked
// nowhere else, the store); the rest of the store is as it was.
TEST(ProgramWaypointManager, AMultiSelectDeleteAcrossTwoGroups) {
  std::vector<STEP> steps = OpenSteps();
  const std::vector<STEP> marking = {
      // North from the first row to the options bar, east opens the menu,
      // south to "Select Multiple and . . .", east into it, east on "Delete".
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/multi_menu"},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: multi-select 1 started", nullptr},
      // Anchor (the first row) and Bridge marked.
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/multi_home_marked"},
      // Seven rows down to Lake: its popup, "Open".
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/multi_group_popup"},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: opened Lake, 3 items", nullptr},
      // Buoy (the second row of Lake) marked; north twice to the bar.
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/multi_lake_marked"},
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      // "Done", then "Yes" (east) to "Confirm deletion".
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/multi_confirm"},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: 3 selected deleted, 2 items listed", "wpmanager/multi_lake_after"},
      {DD_SLOT_CURSOR_WEST, "NAV_GROUP: up to Home, 10 items", "wpmanager/multi_home_after"},
      {DD_SLOT_EXIT, "NAV_GROUP: manager closed", nullptr},
  };
  steps.insert(steps.end(), marking.begin(), marking.end());
  const MANAGER_RUN run = RunManager(steps, false);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  ASSERT_EQ(run.shots.size(), 8u);
  for (const auto& [name, px] : run.shots) {
    ASSERT_EQ(px.size(), 800u * 600u) << name;
    ExpectMatchesGolden(px.data(), 800, 495, 800, name);
  }
  // The store: Buoy (14), Anchor (16) and Bridge (17) are gone, Home's
  // body (1) and Lake's (4) lost their links, nothing else changed.
  ASSERT_FALSE(run.before.empty());
  std::map<std::string, std::string> expected = run.before;
  for (const char* gone : {"wpts/14", "wpts/16", "wpts/17"}) {
    EXPECT_EQ(run.after.count(gone), 0u) << gone;
    expected.erase(gone);
  }
  auto links = [](const std::string& file) {
    std::vector<U16> v;
    for (size_t i = 0; file.size() >= 8 + 28 && i < 12; ++i) v.push_back((U16)((U8)file[12 + 2 * i] | (U8)file[13 + 2 * i] << 8));
    return v;
  };
  for (const char* body : {"wpts/1", "wpts/4"}) {
    ASSERT_EQ(run.after.count(body), 1u) << body;
    std::vector<U16> want = links(run.before.at(body));
    for (U16& id : want) {
      if (id == 14 || id == 16 || id == 17) id = 0xFFFF;
    }
    EXPECT_EQ(links(run.after.at(body)), want) << body;
    expected.erase(body);
  }
  std::map<std::string, std::string> rest = run.after;
  rest.erase("wpts/1");
  rest.erase("wpts/4");
  EXPECT_EQ(rest, expected);
}

// Deleted items leave the chart as well as the list. Dock, Anchor, Bridge
// and Dune lie 1.5 km apart around one spot, Buoy (in Lake) with them;
// "Cursor To" on Dock closes the manager and shows the chart centred on
// it with all five drawn. The manager is opened again and Anchor, Bridge
// and Buoy deleted as a multi-select across Home and Lake; once it closes
// the chart, still centred on Dock, draws Dock and Dune alone.
void GatherMarks(const std::string& store) {
  const std::string w = store + "/wpts/";
  const struct {
    U16 slot;
    const char* name;
    U8 icon;
    S32 dx, dy;
  } near[] = {{10, "Dock", 1, 0, 0},        {16, "Anchor", 3, 1500, 0}, {17, "Bridge", 4, -1500, 0},
              {14, "Buoy", 6, 0, 1500},      {19, "Dune", 8, 0, -1500}};
  for (const auto& p : near) {
    Write(w + std::to_string(p.slot), File(2, p.slot, Waypoint(p.name, p.icon, 40000 + p.dx, 30000 + p.dy)));
  }
}

// Anchor and Bridge (the first two rows of Home) marked, Lake (seven rows
// further) opened, Buoy (its second row) marked, and north twice to the
// bar. A group row of a multi-select that may mark groups opens a popup
// whose first entry is "Open"; otherwise east opens the group at once.
std::vector<STEP> MarkAcrossHomeAndLake(bool bGroupPopup) {
  std::vector<STEP> steps = {{DD_SLOT_CURSOR_EAST, nullptr, nullptr},
                             {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
                             {DD_SLOT_CURSOR_EAST, nullptr, nullptr}};
  Add(steps, Presses(DD_SLOT_CURSOR_SOUTH, 7));
  if (bGroupPopup) Add(steps, Presses(DD_SLOT_CURSOR_EAST, 1));
  Add(steps, {{DD_SLOT_CURSOR_EAST, "NAV_GROUP: opened Lake, 3 items", nullptr},
              {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
              {DD_SLOT_CURSOR_EAST, nullptr, nullptr}});
  Add(steps, Presses(DD_SLOT_CURSOR_NORTH, 2));
  return steps;
}

// "Select Multiple and . . ." from the options menu, down n entries in it
// (north wraps to its last), and started.
std::vector<STEP> StartMultiSelect(int key, int n, const char* started) {
  std::vector<STEP> steps = {{DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
                             {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
                             {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
                             {DD_SLOT_CURSOR_EAST, nullptr, nullptr}};
  Add(steps, Presses(key, n));
  Add(steps, {{DD_SLOT_CURSOR_EAST, started, nullptr}});
  return steps;
}

TEST(ProgramWaypointManager, DeletedWaypointsLeaveTheChart) {
  std::vector<STEP> steps = OpenSteps();
  steps.back().golden = nullptr;
  // Dock is the fourth row: its menu, north wraps to Grid, Target, Go To
  // and Cursor To.
  Add(steps, Presses(DD_SLOT_CURSOR_SOUTH, 3));
  Add(steps, Presses(DD_SLOT_CURSOR_EAST, 1));
  Add(steps, Presses(DD_SLOT_CURSOR_NORTH, 4));
  Add(steps, {{DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager closed", "wpmanager/chart_before_delete"},
              // The main menu opens again on its navigation tab.
              {DD_SLOT_MENU, "menu: open menu kind 2", nullptr},
              {DD_SLOT_MENU, "menu: open menu kind 3", nullptr}});
  Add(steps, Presses(DD_SLOT_CURSOR_SOUTH, 2));
  Add(steps, {{DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager open, 12 items listed", nullptr}});
  Add(steps, StartMultiSelect(DD_SLOT_CURSOR_SOUTH, 0, "NAV_GROUP: multi-select 1 started"));
  Add(steps, MarkAcrossHomeAndLake(true));
  // "Done", "Yes", up to Home, and EXIT twice (the bar, then closed).
  Add(steps, {{DD_SLOT_CURSOR_EAST, nullptr, nullptr},
              {DD_SLOT_CURSOR_EAST, "NAV_GROUP: 3 selected deleted, 2 items listed", nullptr},
              {DD_SLOT_CURSOR_WEST, "NAV_GROUP: up to Home, 10 items", nullptr},
              {DD_SLOT_EXIT, nullptr, nullptr},
              {DD_SLOT_EXIT, "NAV_GROUP: manager closed", "wpmanager/chart_after_delete"}});
  const MANAGER_RUN run = RunManager(steps, false, &GatherMarks);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  // Below the cursor's bearing and distance bar, whose distance to the
  // moving boat changes from run to run.
  ExpectShotsMatch(run, 2, 46);
  ASSERT_EQ(run.shots.size(), 2u);
  EXPECT_NE(run.shots[0].second, run.shots[1].second) << "the chart still draws the deleted waypoints";
  ASSERT_FALSE(run.before.empty());
  for (const char* gone : {"wpts/14", "wpts/16", "wpts/17"}) EXPECT_EQ(run.after.count(gone), 0u) << gone;
  for (const char* kept : {"wpts/10", "wpts/19"}) EXPECT_EQ(run.after.count(kept), 1u) << kept;
}

// A move into the moved group's own subgroup: "Select Multiple and . . ." /
// "Move", Lake marked through its popup and opened, Bay opened below it,
// "Paste here": the note refuses it and the store is as it was.
TEST(ProgramWaypointManager, AMoveIntoTheMovedGroupsOwnSubgroupIsRefused) {
  std::vector<STEP> steps = OpenSteps();
  const std::vector<STEP> moving = {
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      // Delete, Export, Duplicate, Move.
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: multi-select 4 started", nullptr},
      // Eight rows down to Lake: "Select" in its popup, then "Open".
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/move_marked_popup"},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: opened Lake, 3 items", nullptr},
      // Bay (the first row of Lake): its popup, "Open".
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: opened Bay, 1 items", nullptr},
      // North to the bar, "Paste here".
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: move into a moved directory refused", "wpmanager/move_refused"},
      {DD_SLOT_EXIT, nullptr, nullptr},
      {DD_SLOT_EXIT, "NAV_GROUP: manager closed", nullptr},
  };
  steps.insert(steps.end(), moving.begin(), moving.end());
  const MANAGER_RUN run = RunManager(steps, false);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  ASSERT_EQ(run.shots.size(), 3u);
  for (const auto& [name, px] : run.shots) {
    ASSERT_EQ(px.size(), 800u * 600u) << name;
    ExpectMatchesGolden(px.data(), 800, 495, 800, name);
  }
  ASSERT_FALSE(run.before.empty());
  EXPECT_EQ(run.after, run.before) << "nothing moved";
}

// "Go To" from a waypoint's item menu: the manager closes and the
// navigation starts toward that waypoint.
TEST(ProgramWaypointManager, GoToFromTheItemMenuClosesTheManagerAndStartsNavigation) {
  std::vector<STEP> steps = OpenSteps();
  const std::vector<STEP> going = {
      // Anchor's menu; north wraps to Grid, Target, then Go To.
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_NORTH, nullptr, "wpmanager/goto_menu"},
      {DD_SLOT_CURSOR_EAST, "Navigation started toward waypoint", nullptr},
  };
  steps.insert(steps.end(), going.begin(), going.end());
  const MANAGER_RUN run = RunManager(steps, false);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  ASSERT_EQ(run.shots.size(), 2u);
  for (const auto& [name, px] : run.shots) {
    ASSERT_EQ(px.size(), 800u * 600u) << name;
    ExpectMatchesGolden(px.data(), 800, 495, 800, name);
  }
  const std::string& out = run.second.out;
  const size_t started = out.find("Navigation started toward waypoint");
  ASSERT_NE(started, std::string::npos);
  EXPECT_NE(out.find("Anchor", started), std::string::npos) << "toward the highlighted waypoint";
  const size_t closed = out.find("NAV_GROUP: manager closed");
  EXPECT_NE(closed, std::string::npos);
}

// "Travel" on a route while a man overboard is navigated: GO TO held
// starts man overboard, the manager is opened and the route's item menu
// "Travel" / "Forward" chosen; the note refuses it, the manager stays
// open and no route is travelled.
TEST(ProgramWaypointManager, TravelIsRefusedDuringManOverboard) {
  std::vector<STEP> steps = {{DD_SLOT_GOTO, "NAV: man overboard at waypoint ", nullptr, true},
                             {DD_SLOT_EXIT, nullptr, nullptr}};
  std::vector<STEP> open = OpenSteps();
  // The man overboard waypoint is filed in Home too (after Lake by name).
  open.back().answer = "NAV_GROUP: manager open, 13 items listed";
  open.back().golden = nullptr;
  steps.insert(steps.end(), open.begin(), open.end());
  const std::vector<STEP> travel = {
      // Seven rows down to Harbor; its menu, south to "Travel", east into
      // it, east on "Forward".
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/travel_menu"},
      {DD_SLOT_CURSOR_EAST, "MOB navigation is in progress", "wpmanager/travel_refused"},
  };
  steps.insert(steps.end(), travel.begin(), travel.end());
  const MANAGER_RUN run = RunManager(steps, false);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  ASSERT_EQ(run.shots.size(), 2u);
  // Above the man overboard waypoint's row: its name holds the time.
  for (const auto& [name, px] : run.shots) {
    ASSERT_EQ(px.size(), 800u * 600u) << name;
    ExpectMatchesGolden(px.data(), 800, 392, 800, name);
  }
  const std::string& out = run.second.out;
  const size_t refused = out.find("MOB navigation is in progress");
  ASSERT_NE(refused, std::string::npos);
  const size_t closed = out.find("NAV_GROUP: manager closed", refused);
  const size_t shutdown = out.find("shutting down the tasks", refused);
  EXPECT_TRUE(closed == std::string::npos || (shutdown != std::string::npos && closed > shutdown))
      << "the manager stays open until the unit is switched off";
  EXPECT_EQ(out.find("NAV: travel route"), std::string::npos) << "no route travelled";
}

// A locked group moved into a shared one: "Aft" (locked, in the root's
// locked body, holding the locked waypoint "Gaff") is marked for "Move",
// Lake opened and "Paste here": Lake then holds exactly one shared deep
// copy of Aft (its body shared, its waypoint a shared copy named Gaff),
// and the root no longer links the locked Aft.
// The locked side of the store fills the table from its top.
constexpr U16 kAftSlot = 2997, kAftBodySlot = 2998, kGaffSlot = 2996;
constexpr U16 kAft = 0xC000 | kAftSlot;

void AddLockedGroup(const std::string& store) {
  const std::string w = store + "/wpts/";
  std::vector<U8> header = Header("Aft", 0xC000, 0xC000 | kAftBodySlot);
  header[0] |= 0x80;
  Write(w + std::to_string(kAftSlot), File(2, kAftSlot, header));
  Write(w + std::to_string(kAftBodySlot), File(2, kAftBodySlot, Body(0x91, 0xFFFF, {kGaffSlot})));
  std::vector<U8> gaff = Waypoint("Gaff", 2, 4000 * 22, 3000 * 22);
  gaff[0] |= 0x80;
  Write(w + std::to_string(kGaffSlot), File(2, kGaffSlot, gaff));
  Write(w + "2999", File(2, 2999, Body(0x91, 0xFFFF, {kAft})));
}

TEST(ProgramWaypointManager, MovingALockedGroupIntoASharedGroupLeavesOneSharedDeepCopy) {
  std::vector<STEP> steps = OpenSteps();
  steps.back().answer = "NAV_GROUP: manager open, 13 items listed";
  steps.back().golden = nullptr;
  const std::vector<STEP> moving = {
      // "Select Multiple and . . ." / "Move".
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: multi-select 4 started", nullptr},
      // Aft (the first row): "Select" in its popup.
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      // Nine rows down to Lake: its popup, "Open".
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: opened Lake, 3 items", nullptr},
      // North to the bar, "Paste here".
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: 1 of 1 moved", nullptr},
      {DD_SLOT_EXIT, "NAV_GROUP: manager closed", nullptr},
  };
  steps.insert(steps.end(), moving.begin(), moving.end());
  const MANAGER_RUN run = RunManager(steps, false, &AddLockedGroup);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  ASSERT_FALSE(run.before.empty());
  auto slot = [&](U16 id) -> std::string {
    const auto it = run.after.find("wpts/" + std::to_string(id & 0x0FFF));
    return it == run.after.end() || it->second.size() < 8 + 28 ? std::string() : it->second.substr(8);
  };
  auto u16 = [](const std::string& r, size_t o) { return (U16)((U8)r[o] | (U8)r[o + 1] << 8); };
  auto links = [&](const std::string& body) {
    std::vector<U16> v;
    for (size_t i = 0; i < 12; ++i) {
      if (u16(body, 4 + 2 * i) != 0xFFFF) v.push_back(u16(body, 4 + 2 * i));
    }
    return v;
  };
  // The root's locked body no longer links Aft.
  const std::string locked = slot(2999);
  ASSERT_FALSE(locked.empty());
  for (U16 id : links(locked)) EXPECT_NE(id, kAft) << "the locked Aft still linked in the root";
  // Lake's bodies: Bay, Inlet, Buoy and one shared group named Aft.
  std::vector<U16> lake;
  for (U16 b = 0xC004; b != 0xFFFF && lake.size() < 100;) {
    const std::string body = slot(b);
    ASSERT_FALSE(body.empty()) << std::hex << b;
    for (U16 id : links(body)) lake.push_back(id);
    b = u16(body, 2);
    if ((b & 0xF000) != 0xC000) break;
  }
  int copies = 0;
  for (U16 id : lake) {
    if ((id & 0xF000) != 0xC000 || id == 0xC005) continue;
    const std::string h = slot(id);
    ASSERT_FALSE(h.empty()) << std::hex << id;
    if (std::string(h.c_str() + 16, strnlen(h.c_str() + 16, 12)) != "Aft") continue;
    ++copies;
    EXPECT_EQ((U8)h[0], 16u) << "a shared group header";
    EXPECT_EQ(u16(h, 8), 0xC003) << "its parent is Lake";
    const std::string body = slot(u16(h, 12));
    ASSERT_FALSE(body.empty());
    EXPECT_EQ((U8)body[0], 17u) << "a shared body";
    const std::vector<U16> inside = links(body);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NE(inside[0], kGaffSlot) << "the locked Gaff itself is not linked into a shared group";
    const std::string gaff = slot(inside[0]);
    ASSERT_FALSE(gaff.empty());
    EXPECT_EQ((U8)gaff[0], 1u) << "a shared permanent waypoint";
    EXPECT_EQ(std::string(gaff.c_str() + 16, strnlen(gaff.c_str() + 16, 12)), "Gaff");
  }
  EXPECT_EQ(copies, 1) << "exactly one shared deep copy in Lake";
  EXPECT_NE(std::find(lake.begin(), lake.end(), 0xC005), lake.end()) << "Bay stays";
  EXPECT_NE(std::find(lake.begin(), lake.end(), 13), lake.end()) << "Inlet stays";
  EXPECT_NE(std::find(lake.begin(), lake.end(), 14), lake.end()) << "Buoy stays";
}

// Export of marked items to the card: an empty card folder in slot 0
// (tools/sdcard.sh), "Select Multiple and . . ." / "Export", Anchor and
// Bridge marked, "Done" and "Yes": the card's TESSIX folder then holds
// the waypoint file, whose big-endian records (type 2, 28 bytes behind
// an 8-byte header) name the two marked waypoints and no others.
std::string s_exportCard;

void InsertExportCard(const std::string& store) {
  const std::string root = fs::path(store).parent_path().parent_path().string();
  fs::create_directories(root + "/mnt/mmc0");
  fs::create_directories(root + "/mnt/mmc1");
  // Outside the run's own folder, which goes with the run.
  s_exportCard = (fs::temp_directory_path() / ("wpm_card_" + std::to_string(getpid()))).string();
  fs::remove_all(s_exportCard);
  fs::create_directories(s_exportCard);
  const std::string cmd =
      "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh insert 0 '" + s_exportCard + "' >/dev/null";
  EXPECT_EQ(system(cmd.c_str()), 0) << "tools/sdcard.sh failed";
}

TEST(ProgramWaypointManager, ExportOfMarkedItemsWritesThemToTheCard) {
  std::vector<STEP> steps = OpenSteps();
  steps.back().golden = nullptr;
  const std::vector<STEP> exporting = {
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: multi-select 2 started", nullptr},
      // Anchor and Bridge marked, north twice to the bar.
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      // "Done", then "Yes".
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_DATA: export of the selection to ", nullptr},
  };
  steps.insert(steps.end(), exporting.begin(), exporting.end());
  const MANAGER_RUN run = RunManager(steps, false, &InsertExportCard);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  const std::string& out = run.second.out;
  EXPECT_NE(out.find("NAV_GROUP: 2 selected for the card"), std::string::npos) << sDescribe(run.second);
  const size_t at = out.find("NAV_DATA: export of the selection to ");
  ASSERT_NE(at, std::string::npos);
  const std::string line = out.substr(at, out.find('\n', at) - at);
  EXPECT_NE(line.find("/TESSIX done"), std::string::npos) << line;
  std::ifstream f(s_exportCard + "/TESSIX/DATA.QWR", std::ios::binary);
  const std::string qwr((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::error_code ec;
  fs::remove_all(s_exportCard, ec);
  ASSERT_FALSE(qwr.empty()) << "no waypoint file on the card";
  std::vector<std::string> names;
  for (size_t o = 0; o + 8 <= qwr.size();) {
    const U8 type = (U8)qwr[o];
    const size_t size = (size_t)((U8)qwr[o + 2] << 8 | (U8)qwr[o + 3]);
    ASSERT_GE(size, 8u) << "a record shorter than its header at " << o;
    ASSERT_LE(o + size, qwr.size()) << "a record cut short at " << o;
    // Waypoint slots: the group slots of the tree that links them go
    // in the same records, told apart by their status.
    if (type == 2 && ((U8)qwr[o + 8] & 0x3F) == 1) {
      ASSERT_EQ(size, 36u);
      names.emplace_back(qwr.data() + o + 8 + 16, strnlen(qwr.data() + o + 8 + 16, 12));
    }
    o += size;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Anchor", "Bridge"}));
  ASSERT_FALSE(run.before.empty());
  EXPECT_EQ(run.after, run.before) << "the store is unchanged";
}

// Export of marked waypoints to the autopilot: with the autopilot
// simulator connected (it allows navigation), "Select Multiple and . . ."
// offers "Export to Keelar" (its last entry); Anchor and Bridge are marked
// in Home, Buoy in Lake, "Done" and "Yes": the autopilot is told to erase
// its data, and once it has, stores the three waypoints one at a time in
// marking order, each on its answer to the one before. The store is
// unchanged.
std::unique_ptr<CAutopilot> s_pAutopilot;
OWN_ADDRESS s_autopilotUnit;
std::string s_autopilotLog;

// The simulator starts with the unit's second start (it would stay with
// the first); its log lies outside the run's folder, which goes with the
// run.
void StartAutopilot(const std::string&) {
  s_pAutopilot = std::make_unique<CAutopilot>(s_autopilotLog, s_autopilotUnit, "2.1");
}

// The steps taken with the simulator connected (the steps wait until it
// allows navigation); everything it logged, once it holds pcLogged when
// given (a minute at most: what the unit sent last may still be on its
// way).
MANAGER_RUN RunWithAutopilot(const std::vector<STEP>& steps, std::string* pLog, const char* pcLogged = nullptr) {
  s_autopilotUnit = TEST_OwnAddress();
  s_autopilotLog = (fs::temp_directory_path() / ("autopilot-" + std::to_string(getpid()) + ".log")).string();
  MANAGER_RUN run = RunManager(steps, false, &StartAutopilot,
                               {{"TESSIX_UNIT_ADDRESS", s_autopilotUnit.address},
                                {"TESSIX_SLP_PORT", s_autopilotUnit.slp_port}},
                               nullptr, "KEELAR: navigation by the autopilot allowed");
  *pLog = s_pAutopilot ? s_pAutopilot->Log() : std::string();
  const long long end = llRealMs() + 60000;
  while (s_pAutopilot && pcLogged != nullptr && pLog->find(pcLogged) == std::string::npos && llRealMs() < end) {
    usleep(50000);
    *pLog = s_pAutopilot->Log();
  }
  s_pAutopilot.reset();
  std::error_code ec;
  fs::remove(s_autopilotLog, ec);
  return run;
}

TEST(ProgramWaypointManager, ExportOfMarkedWaypointsToTheAutopilot) {
  std::vector<STEP> steps = OpenSteps();
  steps.back().golden = nullptr;
  Add(steps, StartMultiSelect(DD_SLOT_CURSOR_NORTH, 1, "NAV_GROUP: multi-select 10 started"));
  Add(steps, MarkAcrossHomeAndLake(false));
  // "Done", then "Yes".
  Add(steps, {{DD_SLOT_CURSOR_EAST, nullptr, "wpmanager/autopilot_confirm"},
              {DD_SLOT_CURSOR_EAST, "KEELAR: export done", nullptr},
              {DD_SLOT_EXIT, nullptr, nullptr},
              {DD_SLOT_EXIT, "NAV_GROUP: manager closed", nullptr}});
  std::string log;
  const MANAGER_RUN run = RunWithAutopilot(steps, &log);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second) << log;
  ExpectShotsMatch(run, 1);
  const std::string& out = run.second.out;
  EXPECT_NE(out.find("NAV_GROUP: 3 waypoints and 0 recorded tracks to the autopilot"), std::string::npos);
  EXPECT_NE(out.find("KEELAR: export of 3 waypoints and 0 recorded tracks"), std::string::npos) << out;
  size_t at = log.find("received COMMAND 27 0 0");
  ASSERT_NE(at, std::string::npos) << log;
  for (const char* name : {"Anchor", "Bridge", "Buoy"}) {
    at = log.find(std::string("received STORE_WAYPOINT ") + name, at);
    ASSERT_NE(at, std::string::npos) << name << " stored in marking order\n" << log;
  }
  EXPECT_EQ(log.find("received STORE_WAYPOINT", at + 1), std::string::npos) << "each once\n" << log;
  ASSERT_FALSE(run.before.empty());
  EXPECT_EQ(run.after, run.before) << "the store is unchanged";
}

// A multiple delete with the autopilot connected: "Select Multiple and
// . . ." / "Delete", Anchor and Bridge marked in Home, Lake opened through
// its row's popup and Buoy marked there, "Done" and "Yes". The three waypoints, linked nowhere else, go from the store;
// each is marked for deletion on the autopilot, the next on its answer to
// the one before, and then the autopilot is told to delete what is marked
// (command 35).
TEST(ProgramWaypointManager, AMultipleDeleteReachesTheAutopilot) {
  std::vector<STEP> steps = OpenSteps();
  steps.back().golden = nullptr;
  Add(steps, StartMultiSelect(DD_SLOT_CURSOR_SOUTH, 0, "NAV_GROUP: multi-select 1 started"));
  Add(steps, MarkAcrossHomeAndLake(true));
  Add(steps, {{DD_SLOT_CURSOR_EAST, nullptr, nullptr},
              {DD_SLOT_CURSOR_EAST, "KEELAR: delete done", nullptr},
              {DD_SLOT_EXIT, nullptr, nullptr},
              {DD_SLOT_EXIT, "NAV_GROUP: manager closed", nullptr}});
  std::string log;
  const MANAGER_RUN run = RunWithAutopilot(steps, &log);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second) << log;
  const std::string& out = run.second.out;
  EXPECT_NE(out.find("NAV_GROUP: 3 selected deleted"), std::string::npos) << out;
  EXPECT_NE(out.find("KEELAR: delete of 3 waypoints and 0 recorded tracks"), std::string::npos) << out;
  const size_t erase = log.find("received COMMAND 35 0 0");
  ASSERT_NE(erase, std::string::npos) << log;
  EXPECT_EQ(log.find("received COMMAND 35", erase + 1), std::string::npos) << "told once\n" << log;
  for (const char* name : {"Anchor", "Bridge", "Buoy"}) {
    const std::string line = std::string("received MARKFOR_WAYPOINT ") + name + "\n";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << name << "\n" << log;
    EXPECT_LT(at, erase) << name << " marked before the delete\n" << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << name << " marked once\n" << log;
  }
  EXPECT_EQ(log.find("received DELETE_WAYPOINT"), std::string::npos) << "no single deletes\n" << log;
  ASSERT_FALSE(run.before.empty());
  for (const char* gone : {"wpts/14", "wpts/16", "wpts/17"}) EXPECT_EQ(run.after.count(gone), 0u) << gone;
  for (const char* kept : {"wpts/10", "wpts/19"}) EXPECT_EQ(run.after.count(kept), 1u) << kept;
}

// A stored route followed by the autopilot: with the simulator connected
// (it allows navigation), Harbor's item menu "Travel" / "Forward" sends
// the route to the autopilot instead of navigating it here: the simulator
// receives it with its three waypoints in order, from its first point.
TEST(ProgramWaypointManager, TravelOfARouteIsFollowedByTheAutopilot) {
  std::vector<STEP> steps = OpenSteps();
  steps.back().golden = nullptr;
  // Seven rows down to Harbor; its menu, south to "Travel", east into it,
  // east on "Forward".
  Add(steps, Presses(DD_SLOT_CURSOR_SOUTH, 7));
  Add(steps, {{DD_SLOT_CURSOR_EAST, nullptr, nullptr},
              {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
              {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
              {DD_SLOT_CURSOR_EAST, "KEELAR: route 0 of 3 points sent", nullptr}});
  std::string log;
  const MANAGER_RUN run = RunWithAutopilot(steps, &log, "received FOLLOW_ROUTE");
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second) << log;
  EXPECT_NE(log.find("received FOLLOW_ROUTE Harbor flags 0 target 0 points 3: Dock Reef Point\n"), std::string::npos)
      << log;
  EXPECT_EQ(run.second.out.find("NAV: travel route"), std::string::npos) << "not navigated here as well";
}

// kill -9 while everything in the root is shared: the root's locked side
// holds 90 locked waypoints ("L000" to "L089"); "Select All and. . ." /
// "Share" turns each into a shared copy. The unit is killed once the
// store holds at least five of the shared copies (the share still running),
// and started again: its navigation task loads the group tree, every link
// that the tree reaches names a stored item of its kind, and every
// waypoint, the locked ones in one form or the other, is still reachable.
constexpr int kLockedCount = 90;

void AddLockedWaypoints(const std::string& store) {
  const std::string w = store + "/wpts/";
  // Bodies 2999 (id 0xCFFF) and 2998 down to 2991; waypoints from 2900.
  std::vector<U16> bodies = {2999};
  for (U16 b = 2998; b >= 2991; --b) bodies.push_back(b);
  for (size_t i = 0; i < bodies.size(); ++i) {
    std::vector<U16> items;
    for (int k = 0; k < 12; ++k) {
      const int n = (int)i * 12 + k;
      if (n < kLockedCount) items.push_back((U16)(2900 + n));
    }
    const U16 next = i + 1 < bodies.size() ? (U16)(0xC000 | bodies[i + 1]) : 0xFFFF;
    Write(w + std::to_string(bodies[i]), File(2, bodies[i], Body(0x91, next, items)));
  }
  for (int n = 0; n < kLockedCount; ++n) {
    char name[8];
    snprintf(name, sizeof name, "L%03d", n);
    std::vector<U8> wp = Waypoint(name, 2, 40000 + 100 * n, 30000);
    wp[0] |= 0x80;
    Write(w + std::to_string(2900 + n), File(2, (U16)(2900 + n), wp));
  }
}

// At least five of the locked waypoints stored in their shared form.
bool FiveShared(const std::string& store) {
  int shared = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(store + "/wpts", ec)) {
    char r[8 + 17] = {};
    std::ifstream f(e.path(), std::ios::binary);
    if (!f.read(r, sizeof r)) continue;
    if (r[4] == 2 && (U8)r[8] == 1 && r[8 + 16] == 'L' && ++shared >= 5) return true;
  }
  return false;
}

TEST(ProgramWaypointManager, KilledDuringABulkShareTheStoreLoadsConsistently) {
  std::vector<STEP> steps = OpenSteps();
  steps.back().answer = "NAV_GROUP: manager open, 102 items listed";
  steps.back().golden = nullptr;
  // The options menu, "Select All and. . ." (its fourth entry), "Share"
  // (the third of that).
  Add(steps, {{DD_SLOT_CURSOR_NORTH, nullptr, nullptr}, {DD_SLOT_CURSOR_EAST, nullptr, nullptr}});
  Add(steps, Presses(DD_SLOT_CURSOR_SOUTH, 3));
  Add(steps, Presses(DD_SLOT_CURSOR_EAST, 1));
  Add(steps, Presses(DD_SLOT_CURSOR_SOUTH, 2));
  Add(steps, {{DD_SLOT_CURSOR_EAST, "NAV_GROUP: everything in the root shared", nullptr}});
  const MANAGER_RUN run = RunManager(steps, false, &AddLockedWaypoints, {}, &FiveShared);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  ASSERT_TRUE(run.killed) << "the share ended before the kill\n" << sDescribe(run.second);
  EXPECT_EQ(run.second.out.find("NAV_GROUP: everything in the root shared"), std::string::npos)
      << "killed while the share ran";
  const std::string& out = run.third.out;
  ASSERT_NE(out.find("NAV: flash scan loaded"), std::string::npos) << sDescribe(run.third);
  EXPECT_NE(out.find("NAV: group tree found, root C000"), std::string::npos) << sDescribe(run.third);

  // The tree as stored after the restart, walked from the root.
  auto file = [&](const std::string& name) -> std::string {
    const auto it = run.after.find(name);
    return it == run.after.end() || it->second.size() < 8 + 28 ? std::string() : it->second.substr(8);
  };
  auto u16 = [](const std::string& r, size_t o) { return (U16)((U8)r[o] | (U8)r[o + 1] << 8); };
  auto name = [](const std::string& r) { return std::string(r.c_str() + 16, strnlen(r.c_str() + 16, 12)); };
  std::vector<std::string> reached;
  std::vector<U16> groups = {0xC000};
  std::set<U16> seenBodies;
  for (size_t g = 0; g < groups.size() && g < 3000; ++g) {
    const std::string h = file("wpts/" + std::to_string(groups[g] & 0x0FFF));
    ASSERT_FALSE(h.empty()) << "a linked group without its header " << std::hex << groups[g];
    EXPECT_EQ((U8)h[0] & 0x7F, 16u) << "not a group header " << std::hex << groups[g];
    for (U16 b = u16(h, 12); b != 0xFFFF;) {
      const U16 slot = b == 0xCFFF ? 2999 : (U16)(b & 0x0FFF);
      if (!seenBodies.insert(slot).second) break;
      const std::string body = file("wpts/" + std::to_string(slot));
      ASSERT_FALSE(body.empty()) << "a body missing from the chain " << std::hex << b;
      for (size_t i = 0; i < 12; ++i) {
        const U16 id = u16(body, 4 + 2 * i);
        if (id == 0xFFFF) continue;
        if ((id & 0xC000) == 0) {
          const std::string wp = file("wpts/" + std::to_string(id & 0x0FFF));
          ASSERT_FALSE(wp.empty()) << "a linked waypoint not stored: " << id;
          EXPECT_EQ((U8)wp[0] & 0x3F, 1u) << "not a stored waypoint: " << id;
          reached.push_back(name(wp));
        } else if ((id & 0xF000) == 0xC000) {
          groups.push_back(id);
        } else if ((id & 0xC800) == 0x8800) {
          EXPECT_NE(run.after.count("routes/" + std::to_string(id & 0x37FF)), 0u) << "a linked route not stored";
        }
      }
      b = u16(body, 2);
    }
  }
  std::sort(reached.begin(), reached.end());
  std::vector<std::string> expected = {"Anchor", "Bridge", "Buoy", "Cliff", "Cove",  "Dock",
                                       "Dune",   "Eddy",   "Ferry", "Inlet", "Point", "Reef"};
  for (int n = 0; n < kLockedCount; ++n) {
    char locked[8];
    snprintf(locked, sizeof locked, "L%03d", n);
    expected.push_back(locked);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> unique = reached;
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  EXPECT_EQ(unique, expected) << "every waypoint still reachable, in one form or the other";
}

}  // namespace
