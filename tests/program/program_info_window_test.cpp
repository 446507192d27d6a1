// The cursor info window as a person uses it on the chart view: the unit
// started in the simulator and stepped with VIEW to the chart view; the
// cursor pad moves the cursor off the boat, MARK makes a waypoint there (its
// note put away with EXIT) and INFO opens the window over the chart, listing the cursor's latitude and
// longitude and the waypoint under the cursor (golden); EXIT closes it.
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

// The window's box: x 215 to 584, rows 190 to 413 from the top (y 186 to
// 409 upward).
constexpr int kLeft = 215, kTop = 190, kWidth = 370, kHeight = 224;
// Its fill (colour-table entry 129) inside the frame, where no text is.
bool bWindowShown(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return false;
  const U16 fill = px[(size_t)(kTop + kHeight - 10) * 800 + 560];
  int same = 0;
  for (int x = 230; x < 570; ++x) same += px[(size_t)(kTop + kHeight - 10) * 800 + x] == fill;
  return same == 340 && px[(size_t)(kTop + kHeight - 1) * 800 + 400] != fill &&
         px[(size_t)(kTop + kHeight - 10) * 800 + kLeft - 3] != fill;
}

// The window's box; the values that move with the boat and the clock (the
// cursor's latitude and longitude, the waypoint's creation time: lines 0, 1
// and 3, right of their labels) as the window's fill, and the chart showing
// at the rounded corners as black.
std::vector<U16> Window(const std::vector<U16>& px) {
  std::vector<U16> out;
  const U16 fill = px[(size_t)(kTop + kHeight - 10) * 800 + 560];
  for (int row = kTop; row < kTop + kHeight; ++row) {
    for (int x = kLeft; x < kLeft + kWidth; ++x) {
      const int line = (row - (kTop + 5)) / 24;
      const int from = line == 3 ? 343 : 352;
      const bool moving = (line == 0 || line == 1 || line == 3) && row >= kTop + 5 && x >= from && x < 582;
      const int dx = x - kLeft, dy = row - kTop;
      const bool corner = (dx < 4 || dx >= kWidth - 4) && (dy < 4 || dy >= kHeight - 4);
      out.push_back(corner ? 0 : (moving ? fill : px[(size_t)row * 800 + x]));
    }
  }
  return out;
}

TEST(ProgramInfoWindow, InfoOnAWaypointOpensTheWindowAndExitClosesIt) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, CHART_VIEW_PRIORITY);
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  const std::vector<int> moves = {DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_EAST};
  size_t next = 0;
  long long due = 0, stageAt = 0;
  int stage = 0;
  size_t filledBefore = 0;
  std::vector<U16> open, closed;
  RESULT r = program.Run({"quit_sec", "120"}, 150000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 300;  // the pace of a person's presses and of the shots
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case 0:  // the cursor off the boat, one press at a time
        if (next < moves.size()) {
          if (press(moves[next])) ++next;
          stageAt = now;
          return true;
        }
        if (RuleLength(Shot(screens)) <= 700) return within(20000);
        press(DD_SLOT_MARK);
        stage = 1;
        stageAt = now;
        return true;
      case 1:  // the waypoint made under the cursor: its note is put away
        if (out.find("alarm: showing \"Waypoint WP001 Created\"") == std::string::npos) return within(20000);
        press(DD_SLOT_EXIT);
        stage = 2;
        stageAt = now;
        return true;
      case 2:  // then INFO
        if (out.find("\"Waypoint WP001 Created\" (kind 25) answered") == std::string::npos) return within(20000);
        filledBefore = out.size();
        press(DD_SLOT_INFO);
        stage = 3;
        stageAt = now;
        return true;
      case 3:  // the window filled and drawn
        if (out.find("NAV INFO: filled", filledBefore) == std::string::npos) return within(20000);
        open = Shot(screens);
        if (!bWindowShown(open)) return within(20000);
        press(DD_SLOT_EXIT);
        stage = 4;
        stageAt = now;
        return true;
      default:  // EXIT: the window goes
        if (out.find("NAV INFO: window closed", filledBefore) == std::string::npos) return within(15000);
        closed = Shot(screens);
        if (bWindowShown(closed)) return within(15000);
        stage = 5;
        kill(pid, SIGINT);
        return false;
    }
  });
  ASSERT_EQ(stage, 5) << "stage " << stage << "\n" << sDescribe(r);
  EXPECT_NE(r.out.find("NAV INFO: window open (chart)"), std::string::npos);
  ExpectMatchesGolden(Window(open).data(), kWidth, kHeight, kWidth, "navoverlay/program_info_window");
}

}  // namespace
