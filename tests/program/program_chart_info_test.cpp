// Chart Info as a person uses it on the chart view: the unit started in the
// simulator and stepped with VIEW to the chart view; INFO opens the Chart
// Info menu whose actions the chart-info task registered, and choosing
// "Nearest Port" on a unit whose charts carry no port services ends in the
// note "No Port information is available in this chart".
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};
constexpr const char* kNote = "alarm: showing \"No Port information is available in this chart\"";

TEST(ProgramChartInfo, NearestPortWithoutPortServicesGivesTheNote) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, CHART_VIEW_PRIORITY);
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  long long due = 0, stageAt = 0;
  int stage = 0;
  size_t menusBefore = 0;
  RESULT r = program.Run({"quit_sec", "240"}, 300000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 300;
    switch (stage) {
      case 0:  // INFO: the Chart Info menu opens
        menusBefore = out.rfind("menu: open menu kind 9");
        press(DD_SLOT_INFO);
        stage = 1;
        stageAt = now;
        return true;
      case 1: {
        const size_t at = out.rfind("menu: open menu kind 9");
        if (at == std::string::npos || at == menusBefore) return now - stageAt < 60000;
        press(DD_SLOT_CURSOR_EAST);  // the first entry, "Nearest Port"
        stage = 2;
        stageAt = now;
        return true;
      }
      default:
        if (out.find(kNote) == std::string::npos) return now - stageAt < 60000;
        stage = 3;
        kill(pid, SIGINT);
        return false;
    }
  });
  ASSERT_EQ(stage, 3) << sDescribe(r);
  EXPECT_NE(r.out.find("starting task #32 (CHARTINFOTASK)"), std::string::npos);
  EXPECT_NE(r.out.find(kNote), std::string::npos);
}

}  // namespace
