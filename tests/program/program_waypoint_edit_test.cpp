// Editing a waypoint in the waypoint manager as a person does, through the
// keypad pipe of the headless program: the store of three group levels is
// prepared as for the browsing test, the manager is opened from the main
// menu, the highlighted waypoint's item menu runs "Edit", the cursor keys
// step the first letter of its name, and the dialog's "Save" stores it. The
// dialog and the list with the item pane are compared with goldens, and
// the waypoint's flash file holds the new name afterwards (decoded field
// by field here).
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "source/core/dd_key.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/program_run.h"
#include "tests/support/start_keys.h"
#include "tests/support/wpm_run.h"
#include "tests/support/wpm_store.h"

namespace fs = std::filesystem;

namespace {

using namespace wpmstore;
using namespace wpmrun;

// The file of one waypoint slot: its name field (record offset 16, 12
// bytes, not always terminated).
std::string StoredName(const std::map<std::string, std::string>& files, const std::string& name) {
  const auto it = files.find(name);
  if (it == files.end() || it->second.size() < 8 + 28) return "";
  return std::string(it->second.data() + 8 + 16, strnlen(it->second.data() + 8 + 16, 12));
}

TEST(ProgramWaypointEdit, StepTheNameOfTheHighlightedWaypointAndSave) {
  std::vector<STEP> steps = OpenSteps();
  const std::vector<STEP> rest = {
      // The first row, Anchor, is highlighted: east opens its item menu,
      // east again runs "Edit".
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: edit waypoint Anchor", "wpmanager/edit_waypoint"},
      // Into the name, the first letter one step up (A to B), and out.
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_NORTH, nullptr, "wpmanager/edit_waypoint_stepped"},
      {DD_SLOT_CURSOR_WEST, nullptr, nullptr},
      // Down the seven rows to "Save", and east saves.
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: waypoint Bnchor saved", "wpmanager/edit_waypoint_saved"},
      {DD_SLOT_EXIT, nullptr, nullptr},
      {DD_SLOT_EXIT, "NAV_GROUP: manager closed", nullptr},
  };
  steps.insert(steps.end(), rest.begin(), rest.end());
  const MANAGER_RUN run = RunManager(steps, false);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  ASSERT_EQ(run.shots.size(), 4u);
  for (const auto& [name, px] : run.shots) {
    ASSERT_EQ(px.size(), 800u * 600u) << name;
    ExpectMatchesGolden(px.data(), 800, 495, 800, name);
  }
  EXPECT_EQ(StoredName(run.before, "wpts/16"), "Anchor");
  EXPECT_EQ(StoredName(run.after, "wpts/16"), "Bnchor") << "the slot and its id stay";
}

// Waypoint Settings from the navigation tab of the main menu: its "New
// Waypoint Icon" row is stepped to "Select" and saved; then the mark key
// first asks for the icon (the dialog over the chart), and the mark key
// pressed again marks the boat's position with the icon shown.
TEST(ProgramWaypointEdit, WaypointSettingsSelectMakesTheMarkKeyAskForTheIcon) {
  // The navigation tab, its third item.
  std::vector<STEP> steps = NavTabSteps();
  Add(steps, {
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: waypoint settings open, icon 0, default", "wpmanager/waypoint_settings"},
      // Down to "New Waypoint Icon", into it, one step to "Select", out,
      // down to "Save", and east saves.
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_NORTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_WEST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: waypoint settings saved, icon 0, select", nullptr},
      {DD_SLOT_EXIT, nullptr, nullptr},
      {DD_SLOT_EXIT, nullptr, nullptr},
      {DD_SLOT_MARK, "NAV_GROUP: new waypoint icon open", "wpmanager/new_waypoint_icon"},
      {DD_SLOT_MARK, "NAV_GROUP: marked with icon 0", nullptr},
  });
  const MANAGER_RUN run = RunManager(steps, false);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  ASSERT_EQ(run.shots.size(), 2u);
  for (auto [name, px] : run.shots) {
    ASSERT_EQ(px.size(), 800u * 600u) << name;
    // The menu's column and the dialog are compared; the view beside them
    // (the simulated boat moves on the chart) and the blinking "Simulation"
    // banner at the top centre are left out, and so are the dialog's last
    // columns, where the view shows through beside its frame.
    const bool settings = std::string(name) == "wpmanager/waypoint_settings";
    const int top = settings ? 146 : 172, bottom = settings ? 351 : 324, right = 640;
    for (int y = 0; y < 495; ++y) {
      for (int x = 0; x < 800; ++x) {
        const bool dialog = y >= top && y < bottom && x >= 150 && x < right;
        const bool banner = y < 44 && x >= 300 && x < 500;
        if (banner || (x >= 360 && !dialog)) px[(size_t)y * 800 + x] = 0;
      }
    }
    ExpectMatchesGolden(px.data(), 800, 495, 800, name);
  }
  // One waypoint file more, of icon 0, and the mark saved the dialog once.
  ASSERT_FALSE(run.before.empty());
  size_t added = 0;
  for (const auto& [name, bytes] : run.after) {
    // New waypoint records only (status 1; a group body may be added too).
    if (name.rfind("wpts/", 0) != 0 || run.before.count(name) != 0 || bytes.size() < 8 + 28) continue;
    if (((U8)bytes[8] & 0x3F) != 1) continue;
    ++added;
    EXPECT_EQ((U8)bytes[8 + 1], 0) << name;
  }
  EXPECT_EQ(added, 1u);
  EXPECT_EQ(run.second.out.find("NAV_GROUP: marked with icon", run.second.out.find("NAV_GROUP: marked with icon") + 1),
            std::string::npos);
}

}  // namespace
