// The weather view's legend and signal label in the running unit: the bus
// simulator serves a weather receiver at address 5; a person steps with
// VIEW to the weather view once it is registered. Along the bottom, on the
// readout row's top, stands the current legend as its golden has it, and
// the corner above it shows the receiver's signal bars and the product.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/golden.h"
#include "../support/key_walk.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"

namespace {

constexpr int W = 800, H = 600, BAR = 26;

// The legend's rows of the screen (y0 its lower edge, y upward) against
// those of the golden drawn with the bar's lower edge at golden_y0.
bool bBarMatches(const std::vector<U16>& screen, const std::vector<U16>& golden, int y0, int golden_y0) {
  for (int r = 0; r < BAR; ++r) {
    const size_t s = (size_t)(H - 1 - (y0 + r)) * W, g = (size_t)(H - 1 - (golden_y0 + r)) * W;
    if (!std::equal(screen.begin() + (long)s, screen.begin() + (long)s + W, golden.begin() + (long)g)) return false;
  }
  return true;
}

TEST(ProgramWeatherScreens, CurrentLegendAndSignalBarsInTheWeatherView) {
  // The bar drawn at y 0 and on a readout row (the no-data sample's
  // diagonals follow the screen's y).
  const std::vector<U16> golden0 = TEST_ReadGolden("weather/legend_current", W, H);
  const std::vector<U16> golden105 = TEST_ReadGolden("weather/legend_current_readouts", W, H);
  ASSERT_FALSE(golden0.empty() || golden105.empty());
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, "--unit 5:weather --log " + log);
  CStartKeys start(kAccBusStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  CViewSteps steps(fifo, SATWX_VIEW_PRIORITY);
  std::vector<U16> shot;
  int y0 = -1;
  bool commanded = false;
  long long lastRead = 0;
  RESULT r = program.Run({"quit_sec", "200"}, 210000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, press)) return true;
    if (!sim.bRunning() || !TEST_bHas(out, "SATWX: weather views registered")) return true;
    if (!commanded) {
      sim.Command("wx 5 signal 3");
      sim.Command("wx 5 connection 3");
      commanded = true;
    }
    if (!steps.bStep(out, now)) return true;
    if (now - lastRead < 500) return true;
    lastRead = now;
    std::vector<U16> px = screenshot::ReadOnce(screens);
    if (px.size() != (size_t)W * H) return true;
    // With the unit's readout row or without one.
    for (int y : {0, 105}) {
      if (bBarMatches(px, y == 0 ? golden0 : golden105, y, y)) {
        y0 = y;
        shot = std::move(px);
        kill(pid, SIGINT);
        return false;
      }
    }
    return true;
  });
  sim.Quit();
  ASSERT_GE(y0, 0) << start.sStage() << "; " << sDescribe(r);
  // The corner above the legend: the signal bars (3, the simulator's) and
  // "Current Weather" as the label's golden has them: each of its black
  // pixels (outlines and text, drawn opaque) black on the screen.
  const std::vector<U16> label = TEST_ReadGolden("weather/signal_current", W, H);
  ASSERT_FALSE(label.empty());
  int black = 0, missing = 0;
  for (int y = BAR; y < BAR + 28; ++y) {
    for (int x = 500; x < W; ++x) {
      if (label[(size_t)(H - 1 - y) * W + x] != 0) continue;
      ++black;
      if (shot[(size_t)(H - 1 - (y0 + y)) * W + x] != 0) ++missing;
    }
  }
  EXPECT_GT(black, 100);
  EXPECT_EQ(0, missing) << "of " << black << " black pixels of the label";
  EXPECT_TRUE(TEST_bHas(sReadFile(log), "unit 5 read 32+6")) << "polled";
}

// The first line of each diagnostics item on its page (items 1-9 on lines
// 0-14, 10-18 on 15-29) and whether the screen shows the focus there: the
// highlight's white box starts at x 246, left of the label at 250, where
// the list is grey otherwise.
int FirstLine(int item) {
  static const int lines[] = {0, 0, 1, 2, 3, 6, 7, 9, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 29};
  return lines[item];
}
bool bFocusOn(const std::vector<U16>& px, int item) {
  if (px.size() != (size_t)W * H) return false;
  const int r = FirstLine(item) % 15;
  const int y = (14 - r) * 25 + 127;
  return px[(size_t)(H - 1 - (y + 2)) * W + 247] == 0xFFFF;
}

// A unit's first start with the bus simulator's receiver beside it, its
// screens written and its keypad fed.
struct WEATHER_RUN {
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string screens = program.HostRoot() + "/../screen";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim{program.HostRoot() + "/../cwd", "--unit 5:weather --log " + log};
  CStartKeys start{kAccBusStartKeys};
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  WEATHER_RUN() {
    std::filesystem::create_directories(screens);
    program.SetEnv("TESSIX_SCREEN_DIR", screens);
  }
  // The start-up keys, then the walk with the receiver connected (no
  // receiver alert over the screens; it announces its confirm blocks itself
  // at start); *done once every step was.
  RESULT Walk(CKeyWalk& walk, bool* done, int seconds) {
    bool commanded = false;
    RESULT r = program.Run({"quit_sec", std::to_string(seconds)}, seconds * 1000 + 10000, 0,
                           TEST_WalkAfter(
                               [&](const std::string& out, long long now) {
                                 if (!sim.bRunning()) return false;
                                 if (!commanded) {
                                   sim.Command("wx 5 connection 3");
                                   commanded = true;
                                 }
                                 return start.bStep(out, now, press);
                               },
                               walk, done));
    sim.Quit();
    return r;
  }
};

// A person sets User Mode to Advanced, opens MENU, Accessories, SWX Weather,
// SWX Diagnostic: the diagnostics list with the focus on its first item.
CKeyWalk& ToDiagnostics(CKeyWalk& walk) {
  return walk.Until("SATWX: weather views registered")
      .MainMenu()
      .Tab("Setup")
      .Row("User Mode")
      // Already Advanced, the key moves nothing (and says nothing).
      .Press(DD_SLOT_CURSOR_EAST)
      .UntilOrAfter("menu: User Mode choice 1", 3000, "User Mode Advanced")
      .KeyTo(DD_SLOT_CURSOR_NORTH, "menu: ", "tab bar")
      .Tab("Accessories")
      .Row("SWX Weather")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu SWX Weather open")
      .Row("SWX Diagnostic")
      .Key(DD_SLOT_CURSOR_EAST, "SATWX: diagnostics shown");
}

// From the diagnostics list the person walks south to CLEAR NVM (the page
// turning after SYNC);
// south to DEBUG, east: the receiver is switched to debug mode 1 at
// register 35; north to CLEAR NVM, east for the question and east again for
// yes: the receiver is written 0x4550 at register 40 once and, with the
// alert state 4 it reports in its next poll, the alarm "QX SW7 NVM Clear
// Successful" follows.
TEST(ProgramWeatherScreens, DiagnosticsKeyPathClearsTheMemoryAndSwitchesDebug) {
  WEATHER_RUN u;
  CKeyWalk walk(u.fifo, u.screens);
  ToDiagnostics(walk);
  std::vector<U16> shot, page1, question;
  for (int item = 2; item <= 17; ++item) {
    walk.Press(DD_SLOT_CURSOR_SOUTH).Screen(&shot, [item](const std::vector<U16>& px) { return bFocusOn(px, item); }, 1,
                                            "focus on item " + std::to_string(item));
    if (item == 9) walk.Then([&](const std::string&) { page1 = shot; });
  }
  // DEBUG: east switches the receiver's debug mode; back north to CLEAR NVM.
  walk.Press(DD_SLOT_CURSOR_SOUTH)
      .Key(DD_SLOT_CURSOR_EAST, "SATWX: debug mode 1 asked")
      // Shown once a poll after the switch has read it back.
      .Until(
          [&](const std::string&) {
            const std::string l = sReadFile(u.log);
            const size_t at = l.find("unit 5: debug mode 1");
            if (at == std::string::npos) return false;
            const size_t poll = l.find("unit 5 read 32+6", at);
            return poll != std::string::npos && l.find("unit 5 read 32+6", poll + 1) != std::string::npos;
          },
          "debug mode 1 read back")
      .Press(DD_SLOT_CURSOR_NORTH)
      .Screen(&shot, [](const std::vector<U16>& px) { return bFocusOn(px, 17); }, 1, "focus back on item 17");
  // The question over the list, then yes.
  U16 before = 0;
  walk.Then([&](const std::string&) { before = shot[(size_t)340 * W + 480]; })
      .Press(DD_SLOT_CURSOR_EAST)
      .Screen(&shot, [&](const std::vector<U16>& px) { return px.size() == (size_t)W * H && px[(size_t)340 * W + 480] != before; }, 1,
              "the question")
      .Then([&](const std::string&) { question = shot; })
      .Press(DD_SLOT_CURSOR_EAST)
      // The receiver's answer in its next poll, alert state 4 (within a
      // second of the clear: looked for from the key on).
      .Until("QX SW7 NVM Clear Successful");
  bool done = false;
  const RESULT r = u.Walk(walk, &done, 280);
  const std::string requests = sReadFile(u.log);
  ASSERT_TRUE(done) << sDescribe(r) << "\n" << walk.sStage();
  size_t clears = 0;
  for (size_t at = requests.find("unit 5 write 40+1"); at != std::string::npos;
       at = requests.find("unit 5 write 40+1", at + 1)) {
    ++clears;
  }
  EXPECT_EQ(1u, clears) << "one clear of the memory";
  EXPECT_TRUE(TEST_bHas(requests, "unit 5: memory cleared"));
  EXPECT_TRUE(TEST_bHas(r.out, "SATWX: alert state 4, alarm 60 \"QX SW7 NVM Clear Successful\""));
  // The list panel (x 240-559, y 120-509) with the simulator's values:
  // page 1 with the focus on SYNC, and page 2 with DEBUG On and the
  // question over CLEAR NVM.
  constexpr int kLeft = 240, kTop = H - 1 - 509, kWidth = 320, kHeight = 390;
  ASSERT_EQ((size_t)W * H, page1.size());
  ASSERT_EQ((size_t)W * H, question.size());
  ExpectMatchesGolden(page1.data() + kTop * W + kLeft, kWidth, kHeight, W, "weather/program_diagnostics_page1_item9");
  ExpectMatchesGolden(question.data() + kTop * W + kLeft, kWidth, kHeight, W,
                      "weather/program_diagnostics_clear_question");
}

// The same question answered no (west): it goes, and the receiver is sent
// nothing: no write of register 40 in the polls after the answer, no alarm.
TEST(ProgramWeatherScreens, ClearMemoryAnsweredNoSendsNothing) {
  WEATHER_RUN u;
  CKeyWalk walk(u.fifo, u.screens);
  ToDiagnostics(walk);
  std::vector<U16> shot;
  for (int item = 2; item <= 17; ++item) {
    walk.Press(DD_SLOT_CURSOR_SOUTH).Screen(&shot, [item](const std::vector<U16>& px) { return bFocusOn(px, item); }, 1,
                                            "focus on item " + std::to_string(item));
  }
  U16 before = 0;
  size_t answeredAt = 0;
  walk.Then([&](const std::string&) { before = shot[(size_t)340 * W + 480]; })
      .Press(DD_SLOT_CURSOR_EAST)
      .Screen(&shot, [&](const std::vector<U16>& px) { return px.size() == (size_t)W * H && px[(size_t)340 * W + 480] != before; }, 1,
              "the question")
      .Press(DD_SLOT_CURSOR_WEST)
      .Screen(&shot, [&](const std::vector<U16>& px) { return px.size() == (size_t)W * H && px[(size_t)340 * W + 480] == before; }, 1,
              "the question gone")
      .Then([&](const std::string&) { answeredAt = sReadFile(u.log).size(); })
      // Three polls after the answer.
      .Until(
          [&](const std::string&) {
            const std::string l = sReadFile(u.log);
            size_t polls = 0;
            for (size_t at = l.find("unit 5 read 32+6", answeredAt); at != std::string::npos;
                 at = l.find("unit 5 read 32+6", at + 1)) {
              ++polls;
            }
            return polls >= 3;
          },
          "three polls after the answer");
  bool done = false;
  const RESULT r = u.Walk(walk, &done, 280);
  ASSERT_TRUE(done) << sDescribe(r) << "\n" << walk.sStage();
  const std::string requests = sReadFile(u.log);
  EXPECT_FALSE(TEST_bHas(requests, "unit 5 write 40+1")) << "no clear of the memory";
  EXPECT_FALSE(TEST_bHas(requests, "unit 5: memory cleared"));
  EXPECT_FALSE(TEST_bHas(r.out, "QX SW7 NVM Clear Successful"));
}

// MENU, Accessories, SWX Weather, SWX Info: the radio ID the receiver
// announced and the service's state, "RorOzerude Authorized" while
// connected (3), "Authorization Required" once it reports 11.
TEST(ProgramWeatherScreens, ReceiverInformationFollowsTheConnectionState) {
  WEATHER_RUN u;
  CKeyWalk walk(u.fifo, u.screens);
  std::vector<U16> connected, authorization;
  walk.Until("SATWX: connection state 3")
      .MainMenu()
      .Tab("Accessories")
      .Row("SWX Weather")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu SWX Weather open")
      .Row("SWX Info")
      .Key(DD_SLOT_CURSOR_EAST, "SATWX: receiver information shown")
      .Screen(&connected, {}, 2, "the information")
      .Then([&](const std::string&) { u.sim.Command("wx 5 connection 11"); })
      .Until("SATWX: connection state 11")
      .Screen(&authorization, {}, 2, "the information, state 11");
  bool done = false;
  const RESULT r = u.Walk(walk, &done, 200);
  ASSERT_TRUE(done) << sDescribe(r) << "\n" << walk.sStage();
  // Inside the panel under the title box (x 250-549, y 300-359).
  constexpr int kLeft = 250, kTop = H - 1 - 359, kWidth = 300, kHeight = 60;
  ExpectMatchesGolden(connected.data() + kTop * W + kLeft, kWidth, kHeight, W, "weather/program_radio_id_3");
  ExpectMatchesGolden(authorization.data() + kTop * W + kLeft, kWidth, kHeight, W, "weather/program_radio_id_11");
}

}  // namespace
