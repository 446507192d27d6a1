// The waypoint manager's whole-program tests: a first start switched off,
// the store prepared (wpm_store.h), and a second start taken through keys
// pressed into the keypad pipe, each waiting for the unit's answer in the
// trace and a changed frame, with the manager's part of the screen read at
// the steps that name a golden.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "source/core/dd_key.h"
#include "tests/support/golden.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_shot.h"
#include "tests/support/start_keys.h"
#include "tests/support/wpm_store.h"

namespace wpmrun {

using namespace wpmstore;

struct STEP {
  int key;
  const char* answer;  // a trace line the unit writes in answer, or null
  const char* golden;  // the manager's part of the screen compared afterwards, or null
  bool hold = false;   // the key is held until the answer comes
};

// n presses of one key that wait for no particular answer.
inline std::vector<STEP> Presses(int key, int n) { return std::vector<STEP>((size_t)n, STEP{key, nullptr, nullptr}); }

// steps, then more.
inline void Add(std::vector<STEP>& steps, const std::vector<STEP>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
}

// The crc of the last frame traced in the output, and where its line ends.
inline bool LastFrame(const std::string& out, size_t from, std::string* crc) {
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
  bool killed = false;                        // killed (SIGKILL) during the last step
  RESULT third;                               // the start after the kill
};

// Asked, once the last step's key is pressed, about the store folder: TRUE
// kills the unit with SIGKILL, and the unit is started once more, until
// its navigation task has loaded the store.
using KILL_WHEN = bool (*)(const std::string& store);

// The keys that open the main menu on its navigation tab (the third).
inline std::vector<STEP> NavTabSteps() {
  return {
      {DD_SLOT_MENU, "menu: open menu kind 2", nullptr},
      {DD_SLOT_MENU, "menu: open menu kind 3", nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
      {DD_SLOT_CURSOR_EAST, nullptr, nullptr},
  };
}

// The keys that open the manager from the main menu: the navigation tab's
// second item.
inline std::vector<STEP> OpenSteps() {
  std::vector<STEP> steps = NavTabSteps();
  Add(steps, {{DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
              {DD_SLOT_CURSOR_SOUTH, nullptr, nullptr},
              {DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager open, 12 items listed", "wpmanager/home"}});
  return steps;
}

// The four corner pixels of the manager's rounded panel show the view
// beneath, whose picture moves on its own: they are taken as black in every
// shot.
inline std::vector<U16> Masked(std::vector<U16> screen) {
  if (screen.size() == 800u * 600u) {
    for (size_t at : {(size_t)0, (size_t)799, (size_t)494 * 800, (size_t)494 * 800 + 799}) screen[at] = 0;
  }
  return screen;
}

// The shots taken compared with their goldens, rows [top, bottom) of each.
inline void ExpectShotsMatch(const MANAGER_RUN& run, size_t count, int top = 0, int bottom = 495) {
  ASSERT_EQ(run.shots.size(), count);
  for (const auto& [name, px] : run.shots) {
    ASSERT_EQ(px.size(), 800u * 600u) << name;
    ExpectMatchesGolden(px.data() + 800 * top, 800, bottom - top, 800, name);
  }
}

// A first start switched off, the store prepared, the second start taken
// through the steps; with bHoldPower POWER is then held until the unit
// shuts down, else it is switched off after the last step.
// pExtra, when given, adds to the prepared store; env is more environment
// for the unit; bKillWhen, when given, may kill it during the last step;
// pcReady, when given, is a trace line of the second start the steps wait
// for.
inline MANAGER_RUN RunManager(const std::vector<STEP>& steps, bool bHoldPower,
                              void (*pExtra)(const std::string& store) = nullptr,
                              const std::map<std::string, std::string>& env = {}, KILL_WHEN bKillWhen = nullptr,
                              const char* pcReady = nullptr) {
  MANAGER_RUN run;
  CProgram program;
  for (const auto& [name, value] : env) program.SetEnv(name, value);
  const std::string store = program.HostRoot() + "/usr/tessix";
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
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
  if (pExtra != nullptr) pExtra(store);
  // The start-up keys as a person presses them (MENU, the preselected
  // simulator with east, EXIT past the chart disclaimer; no quick setup on
  // a second start), then the steps once the system runs.
  CStartKeys start({DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT});
  size_t next = 0, pressedAt = 0;
  std::string crcBefore;
  long long due = 0, pressedMs = 0;
  bool waiting = false, holding = false;
  run.second = program.Run({}, 180000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (bKillWhen != nullptr && next == steps.size() && waiting && bKillWhen(store)) {
      kill(pid, SIGKILL);
      run.killed = true;
      return false;
    }
    if (holding) {
      // Let go once the unit shuts down.
      if (out.find("shutting down the tasks", pressedAt) == std::string::npos) return true;
      (void)TEST_bPressKey(fifo, DD_SLOT_POWER, 0);
      return false;
    }
    if (run.before.empty() && out.find("NAV: group tree found") != std::string::npos) run.before = Snapshot(store);
    if (!start.bStep(out, now, press) || now < due) return true;
    // The menus are complete some frames after the navigation found the
    // simulated GPS (its tabs and items are registered by then).
    const size_t gps = out.find("NAV: GPS detected");
    if (gps == std::string::npos) return true;
    if (pcReady != nullptr && out.find(pcReady) == std::string::npos) return true;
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
        if (now - pressedMs > 60000) return kill(pid, SIGINT), false;
        return true;
      }
      if (s.hold && !TEST_bPressKey(fifo, s.key, 0)) return true;
      // The frame must come after the answer: one drawn before it (the
      // chart preview moving on its own) shows the list as it was.
      const size_t answeredAt = s.answer != nullptr ? out.find(s.answer, pressedAt) : pressedAt;
      std::string crc;
      // A step whose picture is kept waits for its frame however loaded
      // the machine is; only the others go on unchanged after 3 s.
      const long long patienceMs = (s.golden != nullptr && s.answer != nullptr) ? 30000 : 3000;
      if ((!LastFrame(out, answeredAt, &crc) || crc == crcBefore) && now - pressedMs < patienceMs) return true;
      // Only the manager's part (rows 0-494 from the top) must settle.
      if (s.golden != nullptr) run.shots.push_back({s.golden, Masked(screenshot::Settled(screens, 495))});
      waiting = false;
      // The menus take no sideways key for half a second after the unit
      // took a MENU or an up or down key: on a loaded machine it may take
      // that one late, so the sideways key waits 0.7 s from the answer.
      auto upDown = [](int key) {
        return key == DD_SLOT_MENU || key == DD_SLOT_CURSOR_NORTH || key == DD_SLOT_CURSOR_SOUTH;
      };
      auto sideways = [](int key) { return key == DD_SLOT_CURSOR_EAST || key == DD_SLOT_CURSOR_WEST; };
      if (next < steps.size() && upDown(s.key) && sideways(steps[next].key)) {
        due = now + 700;
        return true;
      }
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
    if (steps[next].hold ? !TEST_bPressKey(fifo, steps[next].key, 1) : !press(steps[next].key)) return true;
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
  if (run.killed) {
    // The killed run's output goes first: the poll below must read this
    // start's own.
    std::error_code ec;
    std::filesystem::remove(program.HostRoot() + "/../out.txt", ec);
    run.third = program.Run({}, 90000, 0, [&](pid_t pid, const std::string& out) {
      if (out.find("NAV: flash scan loaded") == std::string::npos) return true;
      kill(pid, SIGINT);
      return false;
    });
  }
  run.after = Snapshot(store);
  return run;
}

}  // namespace wpmrun
