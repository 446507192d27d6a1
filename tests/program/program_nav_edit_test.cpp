// The navigation edit dialogs in the running unit, as a person uses them:
// MARK makes a waypoint at the boat, GO TO opens the point list over the
// chart view (the sort row selected, then the waypoint's row with its info
// box), and the cursor key to the right starts the go-to.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
#include "tests/support/golden.h"
#include "tests/support/screen_shot.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};

// The point list's title box and frame (x 208 to 591, y 109 to 459 upward)
// out of a shot whose rows run from the top; the view shows through
// between the two and at their rounded corners, which are blanked.
std::vector<U16> PointList(std::vector<U16> px) {
  std::vector<U16> out;
  if (px.size() != 800u * 600u) return out;
  auto blank = [&](int x0, int y0, int n) {
    for (int y = y0; y < y0 + n; ++y)
      for (int x = x0; x < x0 + n; ++x) px[(size_t)(599 - y) * 800 + x] = 0;
  };
  for (int y = 405; y <= 409; ++y)
    for (int x = 208; x <= 591; ++x) px[(size_t)(599 - y) * 800 + x] = 0;
  for (int y = 109; y <= 404; ++y) px[(size_t)(599 - y) * 800 + 208] = px[(size_t)(599 - y) * 800 + 591] = 0;
  blank(208, 410, 6), blank(586, 410, 6), blank(208, 454, 6), blank(586, 454, 6);
  blank(209, 109, 4), blank(587, 109, 4), blank(209, 401, 4), blank(587, 401, 4);
  for (int y = 459; y >= 109; --y)
    for (int x = 208; x <= 591; ++x) out.push_back(px[(size_t)(599 - y) * 800 + x]);
  return out;
}

// The dialog's fill (colour-table entry 129) inside the frame: drawn.
bool bListShown(const std::vector<U16>& px) {
  return px.size() == 800u * 600u && px[(size_t)(599 - 150) * 800 + 400] == px[(size_t)(599 - 200) * 800 + 300] &&
         px[(size_t)(599 - 150) * 800 + 400] != px[(size_t)(599 - 150) * 800 + 150];
}

TEST(ProgramNavEdit, PointListOpensOnGoToAndStartsTheGoTo) {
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
  long long due = 0, stageAt = 0;
  int stage = 0;
  size_t seen = 0;
  std::vector<U16> sortRow, row;
  RESULT r = program.Run({"quit_sec", "120"}, 150000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 300;
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case 0:  // a waypoint at the boat
        press(DD_SLOT_MARK);
        stage = 1;
        stageAt = now;
        due = now + 1500;
        return true;
      case 1:  // EXIT the note, GO TO until the list opens with the waypoint
        if (out.find("NAV EDIT: point list, 1 entries", seen) != std::string::npos) {
          stage = 2;
          stageAt = now;
          return true;
        }
        seen = out.size();
        press(DD_SLOT_EXIT);
        press(DD_SLOT_GOTO);
        due = now + 2000;
        return within(30000);
      case 2:  // the list over the view, the sort row selected
        sortRow = screenshot::Read(screens);
        if (!bListShown(sortRow)) return within(15000);
        press(DD_SLOT_CURSOR_SOUTH);
        stage = 3;
        stageAt = now;
        due = now + 1000;
        return true;
      case 3:  // the waypoint's row and its info box (y 7 to 84)
        row = screenshot::Read(screens);
        if (row.size() != 800u * 600u || row[(size_t)(599 - 80) * 800 + 400] != row[(size_t)(599 - 430) * 800 + 400])
          return within(15000);
        press(DD_SLOT_CURSOR_EAST);
        stage = 4;
        stageAt = now;
        return true;
      case 4:
        if (out.find("NAV EDIT: dialog closed") == std::string::npos ||
            out.find("Navigation started toward waypoint") == std::string::npos)
          return within(15000);
        stage = 5;
        kill(pid, SIGINT);
        return false;
    }
    return false;
  });
  unsetenv("TESSIX_SCREEN_DIR");
  ASSERT_EQ(stage, 5) << sDescribe(r) << "\n" << start.sStage();
  EXPECT_EQ(r.out.find("NAV: no point list to choose from"), std::string::npos);
  const std::vector<U16> a = PointList(sortRow), b = PointList(row);
  ASSERT_EQ(a.size(), 384u * 351u);
  ExpectMatchesGolden(a.data(), 384, 351, 384, "navedit/point_list_sort_row");
  ExpectMatchesGolden(b.data(), 384, 351, 384, "navedit/point_list_row");
}

}  // namespace
