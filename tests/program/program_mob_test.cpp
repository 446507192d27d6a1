// Marks and man overboard in the running unit: started into the simulator
// as a person does, GO TO held until the unit answers starts man overboard
// at the simulated boat, and MARK pressed on the chart view stores a
// waypoint at the boat; each is stored in the waypoint folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST,
                                     DD_SLOT_EXIT};
const char *const kMobStarted = "NAV: man overboard at waypoint ";

bool bWaypointStored(CProgram &program) {
  bool stored = false;
  std::error_code ec;
  for (const auto &e : std::filesystem::recursive_directory_iterator(
           program.HostRoot() + "/usr/tessix", ec)) {
    stored = stored || (e.path().string().find("/wpts/") != std::string::npos &&
                        e.is_regular_file());
  }
  return stored;
}

TEST(ProgramMob, HeldGoToStoresTheMobWaypointAndNavigatesToIt) {
  CProgram program;
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  std::filesystem::create_directories(
      program.HostRoot() + "/usr/tessix"); // the board's flash folder
  mkfifo(fifo.c_str(), 0600);
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  long long pressedAt = 0;
  bool held = false;
  RESULT r = program.Run(
      {"quit_sec", "90"}, 100000, 0, [&](pid_t pid, const std::string &out) {
        const long long now = llRealMs();
        if (!start.bStep(out, now, press))
          return true;
        if (!held) {
          // The boat moves once the simulated GPS is seen.
          if (out.find("NAV: GPS detected") == std::string::npos)
            return true;
          held = TEST_bPressKey(fifo, DD_SLOT_GOTO, 1);
          pressedAt = now;
          return true;
        }
        const size_t at = out.find(kMobStarted);
        if (at == std::string::npos || out.find('\n', at) == std::string::npos)
          return true;
        if (pressedAt > 0) {
          (void)TEST_bPressKey(fifo, DD_SLOT_GOTO, 0);
          EXPECT_GE(now - pressedAt, 1400)
              << "started before the key was held 1.5 s";
          pressedAt = 0;
        }
        // The note comes through the alarm task a moment later.
        if (out.find("MOB navigation started") == std::string::npos)
          return true;
        kill(pid, SIGTERM);
        return false;
      });
  const size_t at = r.out.find(kMobStarted);
  ASSERT_NE(at, std::string::npos) << sDescribe(r);
  const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
  EXPECT_NE(line.find("\"MOB"), std::string::npos) << line;
  EXPECT_NE(r.out.find("MOB navigation started"), std::string::npos)
      << sDescribe(r);
  EXPECT_TRUE(bWaypointStored(program)) << sDescribe(r);
}

TEST(ProgramMob, MarkOnTheChartViewStoresAWaypointAtTheBoat) {
  CProgram program;
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  std::filesystem::create_directories(program.HostRoot() + "/usr/tessix");
  mkfifo(fifo.c_str(), 0600);
  // Into the simulator, past the quick setup, then VIEW to the chart view.
  CStartToView start(fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT}, CHART_VIEW_PRIORITY);
  const char *const kCreated = "alarm: showing \"Waypoint WP001 Created\"";
  bool marked = false;
  RESULT r = program.Run({"quit_sec", "90"}, 100000, 0, [&](pid_t pid, const std::string &out) {
    if (!start.bStep(out, llRealMs())) return true;
    if (!marked) {
      marked = start.bPress(DD_SLOT_MARK);
      return true;
    }
    if (out.find(kCreated) == std::string::npos) return true;
    kill(pid, SIGTERM);
    return false;
  });
  EXPECT_NE(r.out.find(kCreated), std::string::npos) << sDescribe(r);
  EXPECT_EQ(r.out.find(kMobStarted), std::string::npos) << "a short key is no man overboard";
  EXPECT_TRUE(bWaypointStored(program)) << sDescribe(r);
}

} // namespace
