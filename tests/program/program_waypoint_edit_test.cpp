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
#include "tests/support/wpm_store.h"

namespace fs = std::filesystem;

namespace {

using namespace wpmstore;

// The shown screen once it has settled: read until two reads 250 ms apart
// agree (at most 10 s). Empty when it never could be read.
std::vector<U16> Settled(const std::string& screens) {
  std::vector<U16> last;
  for (int tries = 0; tries < 40; ++tries) {
    int w = 0, h = 0;
    std::string error;
    std::vector<U16> px;
    const std::string shot = screens + "/shot.png";
    std::error_code ec;
    fs::copy_file(screens + "/screen.png", shot, fs::copy_options::overwrite_existing, ec);
    if (!ec && HOST_bReadPng565(shot.c_str(), &px, &w, &h, &error) && w == 800 && h == 600) {
      // Only the manager's part (rows 0-494 from the top) must settle.
      if (!last.empty() && std::equal(px.begin(), px.begin() + 800 * 495, last.begin())) return px;
      last = px;
    }
    usleep(250000);
  }
  return {};
}

struct STEP {
  int key;
  const char* answer;  // a trace line the unit writes in answer, or null
  const char* golden;  // the manager's part of the screen compared afterwards, or null
};

// The crc of the last frame traced in the output, and where its line ends.
bool LastFrame(const std::string& out, size_t from, std::string* crc) {
  const size_t at = out.rfind(" crc ");
  if (at == std::string::npos || at < from) return false;
  *crc = out.substr(at + 5, 8);
  return true;
}

struct MANAGER_RUN {
  RESULT second;
  size_t steps = 0;  // steps taken
  std::vector<std::pair<const char*, std::vector<U16>>> shots;
  std::map<std::string, std::string> before;  // the store once loaded
  std::map<std::string, std::string> after;   // the store once switched off
};

// The keys that open the manager from the main menu.
std::vector<STEP> OpenSteps() {
  return {
      {DD_SLOT_MENU, "menu: open menu kind 2", nullptr},
      {DD_SLOT_MENU, "menu: open menu kind 3", nullptr},
      // The navigation tab is the third; its second item is the manager.
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager open, 12 items listed", "wpmanager/home"},
  };
}

// A first start switched off, the store prepared, the second start taken
// through the steps; with bHoldPower POWER is then held until the unit
// shuts down, else it is switched off after the last step.
MANAGER_RUN RunManager(const std::vector<STEP>& steps, bool bHoldPower) {
  MANAGER_RUN run;
  CProgram program;
  const std::string store = program.HostRoot() + "/usr/tessix";
  const std::string screens = program.HostRoot() + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  program.SetEnv("TESSIX_TRACE_FRAMES", "1");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };

  // The first start, switched off once the quick setup is done: it files
  // the saved track under a new root.
  Write(store + "/tracks/0", File(1, 0, Track("Shore", 48000, 36000)));
  RESULT first = program.Run({}, 90000, 0, TEST_StartKeysThen(program, [&](pid_t pid, const std::string& out) {
    if (out.find("STARTUP: quick setup done") == std::string::npos) return true;
    kill(pid, SIGINT);
    return false;
  }));
  EXPECT_TRUE(first.exited) << sDescribe(first);
  EXPECT_NE(first.out.find("settings saved for shutdown"), std::string::npos) << sDescribe(first);
  if (!first.exited) return run;

  const U16 track = FiledTrackId(store);
  EXPECT_NE(track, 0xFFFF) << "the saved track filed under the first start's root";
  PrepareStore(store, track);
  // The start-up keys as a person presses them (MENU, the preselected
  // simulator with east, EXIT past the chart disclaimer; no quick setup on
  // a second start), then the steps once the system runs.
  const std::vector<int> startKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};
  size_t nextStart = 0, next = 0, pressedAt = 0;
  std::string crcBefore;
  long long due = 0, pressedMs = 0;
  bool waiting = false, holding = false;
  run.second = program.Run({}, 180000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (holding) {
      // Let go once the unit shuts down.
      if (out.find("shutting down the tasks", pressedAt) == std::string::npos) return true;
      (void)TEST_bPressKey(fifo, DD_SLOT_POWER, 0);
      return false;
    }
    if (out.find("STARTUP: transducer") == std::string::npos || now < due) return true;
    if (run.before.empty() && out.find("NAV: group tree found") != std::string::npos) run.before = Snapshot(store);
    if (nextStart < startKeys.size()) {
      if (press(startKeys[nextStart])) ++nextStart;
      due = now + 700;
      return true;
    }
    // The menus are complete some frames after the navigation found the
    // simulated GPS (its tabs and items are registered by then).
    const size_t gps = out.find("NAV: GPS detected");
    if (gps == std::string::npos) return true;
    size_t frames = 0;
    for (size_t at = out.find(" presented at ", gps); at != std::string::npos; at = out.find(" presented at ", at + 1)) {
      ++frames;
    }
    if (frames < 30) return true;
    if (waiting) {
      const STEP& s = steps[next - 1];
      // The answer, then a frame that differs from the one before the key
      // (keys that change nothing visible go on after 3 s).
      if (s.answer != nullptr && out.find(s.answer, pressedAt) == std::string::npos) {
        if (now - pressedMs > 15000) return kill(pid, SIGINT), false;
        return true;
      }
      std::string crc;
      if ((!LastFrame(out, pressedAt, &crc) || crc == crcBefore) && now - pressedMs < 3000) return true;
      if (s.golden != nullptr) run.shots.push_back({s.golden, Settled(screens)});
      waiting = false;
    }
    if (next == steps.size()) {
      if (!bHoldPower) {
        kill(pid, SIGINT);
        return false;
      }
      if (!TEST_bPressKey(fifo, DD_SLOT_POWER, 1)) return true;
      pressedAt = out.size();
      holding = true;
      return true;
    }
    (void)LastFrame(out, 0, &crcBefore);
    if (!press(steps[next].key)) return true;
    pressedAt = out.size();
    pressedMs = now;
    ++next;
    waiting = true;
    // Keys go at least 0.7 s apart, as a person presses them (a second
    // cursor press right after the menu's answer to the first was lost).
    due = now + 700;
    return true;
  });
  run.steps = next;
  run.after = Snapshot(store);
  return run;
}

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
  const std::vector<STEP> steps = {
      {DD_SLOT_MENU, "menu: open menu kind 2", nullptr},
      {DD_SLOT_MENU, "menu: open menu kind 3", nullptr},
      // The navigation tab, its third item.
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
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
  };
  const MANAGER_RUN run = RunManager(steps, false);
  ASSERT_EQ(run.steps, steps.size()) << sDescribe(run.second);
  ASSERT_EQ(run.shots.size(), 2u);
  for (const auto& [name, px] : run.shots) {
    ASSERT_EQ(px.size(), 800u * 600u) << name;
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
