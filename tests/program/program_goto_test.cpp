// Go-to as a person does it on the chart view: the unit started in the
// simulator, stepped with VIEW to the chart view once the simulated GPS is
// found; the cursor pad moves the cursor away from the boat, GO TO starts
// navigating to it ("Navigation started toward waypoint" in the trace) and
// the screen shows the new leg: the XTE and the bearing in the readout row,
// the cursor's bearing and distance in the cursor bar, read off the shot;
// EXIT hides the cursor bar.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/screen_digits.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
#include "data/fonts.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/screen_shot.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};

// Black pixels of row 45 from the top: the cursor bar's rule.
int RuleLength(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return -1;
  int n = 0;
  for (int x = 0; x < 800; ++x) n += px[(size_t)45 * 800 + x] == 0x0000;
  return n;
}

// The number in the w x h area at (x, y) (rows from the top) written in
// black in one of the fonts (see screendigits::Number).
double Number(const std::vector<U16>& px, int x, int y, int w, int h, std::initializer_list<const FONT_DEF*> fonts,
              std::string* pText) {
  return screendigits::Number(px, x, y, w, h, 0x0000, fonts, pText);
}

// The leg as the screen shows it: XTE and bearing in the readout boxes 2 and
// 5 (160 pixels each, values below the titles, in the row's value fonts);
// the cursor's bearing and distance in the cursor bar along the top.
struct LEG {
  double xte = NAN, bearing = NAN, cursorBearing = NAN, cursorDistance = NAN;
  std::string texts;
  bool bShown() const {
    return !std::isnan(xte) && !std::isnan(bearing) && !std::isnan(cursorBearing) && !std::isnan(cursorDistance);
  }
};
LEG ReadLeg(const std::vector<U16>& px) {
  LEG leg;
  std::string xte, bearing, cursorBearing, cursorDistance;
  const auto row = {&f34x62_font_def, &f31x57_font_def, &f18x32_font_def};
  leg.xte = Number(px, 1 * 160 + 3, 523, 154, 77, row, &xte);
  leg.bearing = Number(px, 4 * 160 + 3, 523, 154, 77, row, &bearing);
  leg.cursorBearing = Number(px, 120, 0, 255, 22, {&tessix_16x17_font_def}, &cursorBearing);
  leg.cursorDistance = Number(px, 120, 22, 255, 19, {&tessix_16x17_font_def}, &cursorDistance);
  leg.texts = "XTE \"" + xte + "\", bearing \"" + bearing + "\", cursor bearing \"" + cursorBearing +
              "\", cursor distance \"" + cursorDistance + "\"";
  return leg;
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
  // Zoom out three steps, then six steps north and three east: one pixel
  // each, so the cursor lies 26.6 degrees true from the boat, about a
  // kilometre away.
  std::vector<int> moves = {DD_SLOT_ZOOM_OUT, DD_SLOT_ZOOM_OUT, DD_SLOT_ZOOM_OUT};
  for (int i = 0; i < 6; ++i) moves.push_back(DD_SLOT_CURSOR_NORTH);
  for (int i = 0; i < 3; ++i) moves.push_back(DD_SLOT_CURSOR_EAST);
  size_t next = 0;
  long long due = 0, stageAt = 0;
  int stage = 0, exits = 0;
  std::vector<U16> started, hidden;
  LEG leg;
  int ruleWithCursor = -1;
  RESULT r = program.Run({"quit_sec", "120"}, 150000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 300;  // the pace of a person's presses and of the shots
    // Waiting on while within the limit; beyond it the unit is switched off.
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case 0:  // the cursor keys, one press at a time
        if (next < moves.size()) {
          if (press(moves[next])) ++next;
          stageAt = now;
          return true;
        }
        // The cursor bar drawn: GO TO.
        ruleWithCursor = RuleLength(screenshot::Read(screens));
        if (ruleWithCursor <= 700) return within(20000);
        press(DD_SLOT_GOTO);
        stage = 1;
        stageAt = now;
        return true;
      case 1:  // the note in the trace and the leg's readouts on the screen
        if (out.find("Navigation started toward waypoint") == std::string::npos) return within(20000);
        started = screenshot::Read(screens);
        leg = ReadLeg(started);
        // Until the navigation's next one-second update the row shows the
        // leg's starting values, XTE and bearing 0.
        if (!leg.bShown() || (leg.xte == 0.0 && leg.bearing == 0.0)) return within(30000);
        stage = 2;
        stageAt = now;
        return true;
      case 2:  // EXIT until the bar goes: the first may close the note
        hidden = screenshot::Read(screens);
        if (RuleLength(hidden) < 100) {
          stage = 3;
          kill(pid, SIGINT);  // switched off as with POWER
          return false;
        }
        if (exits < 4 && now >= stageAt) {
          press(DD_SLOT_EXIT);
          ++exits;
          stageAt = now + 1500;  // the next EXIT once this one had its turn
        }
        return exits < 4 || within(15000);
    }
    return false;
  });
  unsetenv("TESSIX_SCREEN_DIR");
  ASSERT_EQ(stage, 3) << sDescribe(r) << "\n" << leg.texts;
  EXPECT_NE(r.out.find("Navigation started toward waypoint"), std::string::npos);
  EXPECT_GT(ruleWithCursor, 700) << "the cursor bar before GO TO";
  EXPECT_LT(RuleLength(hidden), 100) << "the cursor bar gone after EXIT";
  // The leg starts at the boat and ends at the cursor: both bearings are
  // the cursor's from the boat, the distance about a kilometre (shown in
  // kilometres, the default distance unit; the cross-track error in metres),
  // the boat a few metres off the line, having sailed on for seconds at
  // most (a few degrees and metres of margin for a slow machine).
  SCOPED_TRACE(leg.texts);
  EXPECT_NEAR(leg.bearing, 26.6, 3.0);
  EXPECT_NEAR(leg.cursorBearing, 26.6, 3.0);
  EXPECT_NEAR(leg.cursorDistance, 1.09, 0.15);
  EXPECT_LT(std::fabs(leg.xte), 100.0);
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
