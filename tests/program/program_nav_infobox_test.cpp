// The navigation info boxes in the readout row, as a person gets them: the
// unit started in the simulator and stepped with VIEW to the chart view; the
// cursor pad moves the cursor about a kilometre from the boat and GO TO
// starts navigating to it. In the main menu's Setup tab, Select Nav
// Readouts offers the navigation boxes among its choices: Readout 1 stepped
// right to the end of its list (XTE) and one back is "WPTnext/TTG/DTG".
// Out of the menus the first box of the readout row is that box: "NEXT"
// beside the waypoint's icon and name, "TTG" and "DTG" below it, read off
// the screen against a golden picture of its left part (the labels and
// separators; the name and the values change as the boat goes on).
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
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/screen_shot.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};
constexpr const char* kGolden = "readouts/nav_infobox_next_labels";
// The left part of the first readout box: 56 x 101 pixels at the bottom
// left of the 800 x 600 screen.
constexpr int BOX_X = 1, BOX_TOP = 499, BOX_W = 56, BOX_H = 101;

std::vector<U16> BoxLabels(const std::vector<U16>& px) {
  std::vector<U16> out;
  if (px.size() != 800u * 600u) return out;
  for (int y = BOX_TOP; y < BOX_TOP + BOX_H; ++y) {
    out.insert(out.end(), px.begin() + (ptrdiff_t)y * 800 + BOX_X, px.begin() + (ptrdiff_t)y * 800 + BOX_X + BOX_W);
  }
  return out;
}

// Pixels of the box's text (dark ones).
int nInk(const std::vector<U16>& px) {
  int n = 0;
  for (U16 c : px) n += (c >> 11) < 8 && ((c >> 5) & 0x3F) < 16 && (c & 0x1F) < 8;
  return n;
}

TEST(ProgramNavInfoBox, GoToThenTheNextWaypointBoxInTheReadoutRow) {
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
  // Zoom out three steps, the cursor six steps north and three east, GO TO.
  std::vector<int> toGo = {DD_SLOT_ZOOM_OUT, DD_SLOT_ZOOM_OUT, DD_SLOT_ZOOM_OUT};
  for (int i = 0; i < 6; ++i) toGo.push_back(DD_SLOT_CURSOR_NORTH);
  for (int i = 0; i < 3; ++i) toGo.push_back(DD_SLOT_CURSOR_EAST);
  toGo.push_back(DD_SLOT_GOTO);
  // EXIT the note and the cursor; the main menu past the Alarms, Sonar,
  // Nav and Chart tabs to Setup, down its rows to Select Nav Readouts (Sound Volume,
  // Units - Depth, Units - Temp, Units - Distance, Units - Speed, the simulated NMEA 2000
  // data's Units - NMEA2K Pressure and Units-Volume, User Mode, Language,
  // Triplog Reset, Restore Defaults, Format Nav Directories, Select Readouts, Select
  // Nav Readouts), into it; Readout 1 to the end of its choices and one back;
  // out of the menus.
  std::vector<int> toChoose = {DD_SLOT_EXIT, DD_SLOT_EXIT, DD_SLOT_MENU, DD_SLOT_MENU};
  for (int i = 0; i < 4; ++i) toChoose.push_back(DD_SLOT_CURSOR_EAST);
  for (int i = 0; i < 14; ++i) toChoose.push_back(DD_SLOT_CURSOR_SOUTH);
  toChoose.push_back(DD_SLOT_CURSOR_EAST);
  for (int i = 0; i < 50; ++i) toChoose.push_back(DD_SLOT_CURSOR_EAST);
  for (int key : {DD_SLOT_CURSOR_WEST, DD_SLOT_EXIT, DD_SLOT_EXIT, DD_SLOT_EXIT}) toChoose.push_back(key);
  const bool bUpdate =
      getenv("TESSIX_UPDATE_GOLDEN") != nullptr && std::string(getenv("TESSIX_UPDATE_GOLDEN")) == "1";
  std::vector<U16> golden;
  if (!bUpdate) {
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(HOST_bReadPng565((std::string(TESSIX_SOURCE_DIR "/tests/golden/") + kGolden + ".png").c_str(),
                                 &golden, &w, &h, &error))
        << error;
  }
  size_t next = 0;
  long long due = 0, stageAt = 0;
  int stage = 0;
  std::vector<U16> labels, shot;
  RESULT r = program.Run({"quit_sec", "150"}, 170000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 300;  // the pace of a person's presses
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case 0:  // to the cursor and GO TO
        if (next < toGo.size()) {
          if (press(toGo[next])) ++next;
          stageAt = now;
          return true;
        }
        if (out.find("Navigation started toward waypoint") == std::string::npos) return within(20000);
        stage = 1;
        next = 0;
        due = now + 1500;
        stageAt = now;
        return true;
      case 1:  // the readout chosen in the menus
        if (next < toChoose.size()) {
          if (press(toChoose[next])) ++next;
          due = now + (next < 4 ? 1000 : 450);
          stageAt = now;
          return true;
        }
        stage = 2;
        stageAt = now;
        due = now + 1500;
        return true;
      case 2:  // the box on the screen
        shot = screenshot::Read(screens);
        labels = BoxLabels(shot);
        if ((bUpdate && nInk(labels) > 150) || (!bUpdate && labels == golden)) {
          stage = 3;
          kill(pid, SIGINT);  // switched off as with POWER
          return false;
        }
        return within(20000);
    }
    return false;
  });
  unsetenv("TESSIX_SCREEN_DIR");
  EXPECT_NE(r.out.find("Navigation started toward waypoint"), std::string::npos) << sDescribe(r);
  ASSERT_EQ(labels.size(), (size_t)BOX_W * BOX_H) << "no screen of the chart view\n" << sDescribe(r);
  if (bUpdate || stage != 3) ExpectMatchesGolden(labels.data(), BOX_W, BOX_H, BOX_W, kGolden);
  EXPECT_EQ(stage, 3) << "the readout row never showed the next-waypoint box\n" << sDescribe(r);
}

// The arrival alarm comes up while a readout row of the Setup tab is
// selected (navigation ending rebuilds the readout choices under the open
// menu): the key that answers the alarm goes to the alarm, and the next
// key changes that same row, Readout 3, and no other.
TEST(ProgramNavInfoBox, AnArrivalAlarmDuringAMenuLeavesItsSelection) {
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
  // The simulated boat sails north from its start: the cursor six steps
  // ahead of it, GO TO; it arrives a minute or so later.
  std::vector<int> toGo(6, DD_SLOT_CURSOR_NORTH);
  toGo.push_back(DD_SLOT_GOTO);
  // EXIT the note and the cursor; Setup (past the Alarms, Sonar, Nav and
  // Chart tabs); then down its rows to Select Readouts (each key once the
  // menu task traced the row the last one chose), into it, and down to
  // Readout 3.
  const std::vector<int> toRow = {DD_SLOT_EXIT, DD_SLOT_EXIT};
  auto count = [](const std::string& out, const char* what) {
    size_t n = 0;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  };
  auto row = [](const std::string& out) {
    const size_t at = out.rfind("menu: row ");
    if (at == std::string::npos) return std::string();
    const size_t end = out.find('\n', at);
    return out.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10);
  };
  auto rows = [&](const std::string& out) { return count(out, "menu: row "); };
  bool bInside = false, bHeld = false;
  int inside = 0;
  size_t rowsSeen = 0;  // a key of this walk goes out once the last one moved the row
  size_t next = 0, alarmAt = std::string::npos, answeredAt = std::string::npos;
  long long due = 0, stageAt = 0;
  int stage = 0;
  RESULT r = program.Run({"quit_sec", "200"}, 220000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 450;
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case 0:  // the cursor and GO TO
        if (next < toGo.size()) {
          if (press(toGo[next])) ++next;
          stageAt = now;
          return true;
        }
        if (out.find("Navigation started toward waypoint") == std::string::npos) return within(20000);
        stage = 1;
        next = 0;
        due = now + 1500;
        stageAt = now;
        return true;
      case 1:  // to the readout row
        if (next < toRow.size()) {
          if (press(toRow[next])) ++next;
          due = now + 1000;
          stageAt = now;
          return true;
        }
        // MENU twice to the main menu, east to its Setup tab.
        if (count(out, "menu: open menu kind 3") == 0) {
          press(DD_SLOT_MENU);
          due = now + 1000;
          return within(20000);
        }
        if (count(out, "menu: tab Setup") == 0) {
          press(DD_SLOT_CURSOR_EAST);
          return within(20000);
        }
        if (!bInside && rows(out) < rowsSeen) return within(20000);
        if (!bInside && row(out) == "Select Readouts") {
          // Into it, past the menu's sideways hold-off after the last row
          // moved.
          if (!bHeld) {
            bHeld = true;
            due = now + 1500;
            return true;
          }
          press(DD_SLOT_CURSOR_EAST);
          due = now + 1000;
          bInside = true;
          return true;
        }
        if (!bInside) {
          rowsSeen = rows(out) + 1;
          press(DD_SLOT_CURSOR_SOUTH);
          return within(20000);
        }
        // Down twice to Readout 3, a key a second.
        if (++inside <= 2) {
          press(DD_SLOT_CURSOR_SOUTH);
          due = now + 1000;
          return true;
        }
        stage = 2;
        stageAt = now;
        return true;
      case 2:  // the arrival alarm; a key answers it
        alarmAt = out.find("alarm: showing \"Arrival Alarm\"");
        if (alarmAt == std::string::npos) return within(150000);
        press(DD_SLOT_EXIT);
        stage = 3;
        stageAt = now;
        due = now + 1000;
        return true;
      case 3:  // answered; the next key changes the row
        answeredAt = out.find("\"Arrival Alarm\" (kind 22) answered by a key");
        if (answeredAt == std::string::npos) return within(5000);
        press(DD_SLOT_CURSOR_EAST);
        stage = 4;
        stageAt = now;
        return true;
      default:
        if (out.find(" choice ", answeredAt) == std::string::npos) return within(5000);
        stage = 5;
        kill(pid, SIGINT);
        return false;
    }
  });
  ASSERT_EQ(stage, 5) << sDescribe(r);
  EXPECT_NE(r.out.substr(0, alarmAt).rfind("menu: row Readout 3"), std::string::npos)
      << "Readout 3 selected before the alarm\n" << sDescribe(r);
  const std::string after = r.out.substr(answeredAt);
  EXPECT_NE(after.find("menu: Readout 3 choice"), std::string::npos) << sDescribe(r);
  EXPECT_EQ(after.find("menu: Readout 1 choice"), std::string::npos) << sDescribe(r);
  EXPECT_EQ(after.find("menu: row "), std::string::npos) << "the selection moved\n" << sDescribe(r);
}

}  // namespace
