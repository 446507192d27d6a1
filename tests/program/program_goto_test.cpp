// Go-to as a person does it on the chart view: the unit started in the
// simulator, stepped with VIEW to the chart view once the simulated GPS is
// found; the cursor pad moves the cursor away from the boat, GO TO starts
// navigating to it ("Navigation started toward waypoint" in the trace and
// the XTE and bearing readouts in the readout row), and EXIT hides the
// cursor bar.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "common/view_types.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};

// The shown screen, read until whole; empty when it never was.
std::vector<U16> Shot(const std::string& screens) {
  std::vector<U16> px;
  for (int tries = 0; tries < 20; ++tries) {
    int w = 0, h = 0;
    std::string error;
    const std::string shot = screens + "/shot.png";
    std::error_code ec;
    std::filesystem::copy_file(screens + "/screen.png", shot, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec && HOST_bReadPng565(shot.c_str(), &px, &w, &h, &error) && w == 800 && h == 600) return px;
    usleep(50000);
  }
  return {};
}

// Black pixels of row 45 from the top: the cursor bar's rule.
int RuleLength(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return -1;
  int n = 0;
  for (int x = 0; x < 800; ++x) n += px[(size_t)45 * 800 + x] == 0x0000;
  return n;
}

TEST(ProgramGoTo, CursorGoToAndExitOnTheChartView) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  setenv("TESSIX_SCREEN_DIR", screens.c_str(), 1);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, CHART_VIEW_PRIORITY);
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  // Zoom out three steps, then eight steps north and four east.
  std::vector<int> moves = {DD_SLOT_ZOOM_OUT, DD_SLOT_ZOOM_OUT, DD_SLOT_ZOOM_OUT};
  for (int i = 0; i < 8; ++i) moves.push_back(DD_SLOT_CURSOR_NORTH);
  for (int i = 0; i < 4; ++i) moves.push_back(DD_SLOT_CURSOR_EAST);
  size_t next = 0;
  long long due = 0, stageAt = 0;
  int stage = 0;
  std::vector<U16> started, hidden;
  int ruleWithCursor = -1;
  RESULT r = program.Run({"quit_sec", "90"}, 120000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 300;
    switch (stage) {
      case 0:  // the cursor keys
        if (next < moves.size()) {
          if (press(moves[next])) ++next;
          return true;
        }
        ruleWithCursor = RuleLength(Shot(screens));
        press(DD_SLOT_GOTO);
        stage = 1;
        stageAt = now;
        return true;
      case 1:  // the note and, a tick later, the leg's readouts
        if (out.find("Navigation started toward waypoint") == std::string::npos) return now - stageAt < 15000;
        if (now - stageAt < 2500) return true;
        started = Shot(screens);
        due = now + 6000;  // the note goes before EXIT reaches the cursor
        stage = 2;
        return true;
      case 2:
        press(DD_SLOT_EXIT);
        stage = 3;
        stageAt = now;
        return true;
      default:  // the bar goes
        hidden = Shot(screens);
        if (RuleLength(hidden) >= 100 && now - stageAt < 10000) return true;
        stage = 4;
        kill(pid, SIGINT);  // switched off as with POWER
        return false;
    }
  });
  unsetenv("TESSIX_SCREEN_DIR");
  ASSERT_EQ(stage, 4) << sDescribe(r);
  EXPECT_NE(r.out.find("Navigation started toward waypoint"), std::string::npos);
  EXPECT_GT(ruleWithCursor, 700) << "the cursor bar before GO TO";
  EXPECT_LT(RuleLength(hidden), 100) << "the cursor bar gone after EXIT";
  // The titles of the readout row (rows 499-521 from the top) right of the
  // depth box: XTE, -, COG and Bearing once navigating.
  // The empty box (x 320-479) shows the chart under it, which moves with
  // the boat: it is left out as white.
  ASSERT_EQ(started.size(), 800u * 600u);
  for (int y = 499; y < 521; ++y) {
    for (int x = 321; x < 478; ++x) started[(size_t)y * 800 + x] = 0xFFFF;
  }
  ExpectMatchesGolden(started.data() + (size_t)499 * 800 + 160, 640, 22, 800, "nav/goto_readout_titles");
}

}  // namespace
