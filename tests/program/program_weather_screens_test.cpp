// The weather screens in the running unit: the bus simulator serves a
// weather receiver at address 5. In the weather view (VIEW once the
// receiver is registered) the legend stands along the bottom, on the readout
// row's top, and the corner above it shows the receiver's signal bars and
// the product; the quick menu's "Weather Display" swaps it for the forecast
// bar, the main menu's "Legend" takes it away and "Loop Playback" adds the
// stored frame's time; in the point-of-sale state the view is a picture
// without either. The receiver's screens: SWX Diagnostic and SWX Info.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/golden.h"
#include "../support/key_walk.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/seed_store.h"
#include "../support/start_keys.h"
#include "../support/unit_session.h"
#include "source/common/view_types.h"

namespace {

constexpr int W = 800, H = 600, BAR = 26;

// The legend's rows of the screen (y0 its lower edge, y upward) from
// column x0 on against those of the golden drawn with the bar's lower edge
// at golden_y0.
bool bBarMatches(const std::vector<U16>& screen, const std::vector<U16>& golden, int y0, int golden_y0, int x0 = 0) {
  if (screen.size() != (size_t)W * H) return false;
  for (int r = 0; r < BAR; ++r) {
    const size_t s = (size_t)(H - 1 - (y0 + r)) * W + x0, g = (size_t)(H - 1 - (golden_y0 + r)) * W + x0;
    if (!std::equal(screen.begin() + (long)s, screen.begin() + (long)s + (W - x0), golden.begin() + (long)g)) return false;
  }
  return true;
}

// The rows [y0, y0 + BAR + LABEL) across the screen, the legend and the
// corner label above it, as far as they are drawn opaque: the legend's bar
// from column x0 on (none for 800) and every black pixel (the label's text
// and outlines); the rest, where the chart behind shows or shines through
// (the simulated boat moves it), white.
constexpr int LABEL = 28;
std::vector<U16> OpaqueBand(const std::vector<U16>& px, int y0, int x0) {
  std::vector<U16> band((size_t)W * (BAR + LABEL), 0xFFFF);
  for (int i = 0; i < BAR + LABEL; ++i) {
    const int y = y0 + BAR + LABEL - 1 - i;
    for (int x = 0; x < W; ++x) {
      const U16 p = px[(size_t)(H - 1 - y) * W + x];
      if (p == 0 || (y < y0 + BAR && x >= x0)) band[(size_t)i * W + x] = p;
    }
  }
  return band;
}

// The black pixels (text) left of the corner label (x 400-574) in rows
// [y, y + 14): the stored frame's time; the chart behind has none.
int TimeTextPixels(const std::vector<U16>& px, int y) {
  if (px.size() != (size_t)W * H) return 0;
  int n = 0;
  for (int r = y; r < y + 14; ++r) {
    for (int x = 400; x < 575; ++x) n += px[(size_t)(H - 1 - r) * W + x] == 0;
  }
  return n;
}

// One session through the weather view: the current legend (with or
// without the unit's readout row) and the signal bars above it; the quick
// menu's "Weather Display" Forecast: the forecast bar at the right and
// "Forecast Weather" in the lifted label; MENU, Accessories, SWX Weather,
// "Legend" Off: no bar, the label on the row's top; the quick menu's "Loop
// Playback" On: a stored frame (taken every 2 s here) shows its time left of
// the label.
TEST(ProgramWeatherScreens, LegendsAndSignalLabelInTheWeatherView) {
  // The bar drawn at y 0 and on a readout row (the no-data sample's
  // diagonals follow the screen's y).
  const std::vector<U16> golden0 = TEST_ReadGolden("weather/legend_current", W, H);
  const std::vector<U16> golden105 = TEST_ReadGolden("weather/legend_current_readouts", W, H);
  const std::vector<U16> forecastBar = TEST_ReadGolden("weather/legend_forecast", W, H);
  ASSERT_FALSE(golden0.empty() || golden105.empty() || forecastBar.empty());
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  program.SetEnv("TESSIX_SATWX_LOOP_MS", "2000");
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, "--unit 5:weather --log " + log);
  CStartKeys start(kAccBusStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  CViewSteps steps(fifo, SATWX_VIEW_PRIORITY);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> current, forecast, noLegend, loop;
  int y0 = -1;
  walk.Key(DD_SLOT_MENU, "menu: open menu kind 2")
      .Row("Weather Display")
      .Key(DD_SLOT_CURSOR_WEST, "menu: Weather Display choice 0")
      .KeyTo(DD_SLOT_EXIT, "menu: open menu kind ", "0")
      .Screen(&forecast, [&](const std::vector<U16>& px) { return bBarMatches(px, forecastBar, y0, 0, 544); }, 2,
              "the forecast legend")
      .MainMenu()
      .Tab("Accessories")
      .Row("SWX Weather")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu SWX Weather open")
      .Row("Legend")
      .Key(DD_SLOT_CURSOR_WEST, "menu: Legend choice 0")
      .KeyTo(DD_SLOT_EXIT, "menu: open menu kind ", "0")
      .Screen(&noLegend, [&](const std::vector<U16>& px) { return !bBarMatches(px, forecastBar, y0, 0, 544); }, 2,
              "no legend")
      .Key(DD_SLOT_MENU, "menu: open menu kind 2")
      .Row("Loop Playback")
      .Key(DD_SLOT_CURSOR_EAST, "menu: Loop Playback choice 1")
      .KeyTo(DD_SLOT_EXIT, "menu: open menu kind ", "0")
      .Screen(&loop, [&](const std::vector<U16>& px) { return TimeTextPixels(px, y0) > 20; }, 1,
              "a stored frame's time");
  bool done = false, commanded = false;
  long long lastRead = 0;
  RESULT r = program.Run({"quit_sec", "240"}, 250000, 0,
                         TEST_WalkAfter(
                             [&](const std::string& out, long long now) {
                               if (!start.bStep(out, now, press)) return false;
                               if (!sim.bRunning() || !TEST_bHas(out, "SATWX: weather views registered")) return false;
                               if (!commanded) {
                                 // A clear sky: the view behind the
                                 // label stays the same.
                                 sim.Command("wx 5 signal 3");
                                 sim.Command("wx 5 connection 3");
                                 sim.Command("sky 5 clear");
                                 commanded = true;
                               }
                               if (!steps.bStep(out, now)) return false;
                               if (y0 >= 0) return true;
                               // The legend once the view has settled
                               // (the receiver's first messages over it
                               // gone), with the unit's readout row or
                               // without one.
                               if (now - lastRead < 500) return false;
                               lastRead = now;
                               std::vector<U16> px = screenshot::ReadOnce(screens);
                               for (int y : {0, 105}) {
                                 if (bBarMatches(px, y == 0 ? golden0 : golden105, y, y)) {
                                   y0 = y;
                                   current = std::move(px);
                                   return true;
                                 }
                               }
                               return false;
                             },
                             walk, &done));
  sim.Quit();
  ASSERT_TRUE(done) << start.sStage() << "; " << sDescribe(r) << "\n" << walk.sStage();
  ASSERT_GE(y0, 0);
  // The corner above the legend: the signal bars (3, the simulator's) and
  // "Current Weather" as the label's golden has them: each of its black
  // pixels (outlines and text, drawn opaque) black on the screen.
  const std::vector<U16> label = TEST_ReadGolden("weather/signal_current", W, H);
  ASSERT_FALSE(label.empty());
  int black = 0, missing = 0;
  for (int y = BAR; y < BAR + LABEL; ++y) {
    for (int x = 500; x < W; ++x) {
      if (label[(size_t)(H - 1 - y) * W + x] != 0) continue;
      ++black;
      if (current[(size_t)(H - 1 - (y0 + y)) * W + x] != 0) ++missing;
    }
  }
  EXPECT_GT(black, 100);
  EXPECT_EQ(0, missing) << "of " << black << " black pixels of the label";
  EXPECT_TRUE(TEST_bHas(sReadFile(log), "unit 5 read 32+6")) << "polled";
  // The bottom band (the same with a readout row under it): the current
  // and the forecast legend with the label lifted above them, and the label
  // on the row's top without a legend.
  const std::tuple<const std::vector<U16>*, int, const char*> bands[] = {
      {&current, 0, "weather/program_legend_current"},
      {&forecast, 544, "weather/program_legend_forecast"},
      {&noLegend, W, "weather/program_legend_off"},
  };
  for (const auto& [px, x0, golden] : bands) {
    SCOPED_TRACE(golden);
    ASSERT_EQ((size_t)W * H, px->size());
    const std::vector<U16> band = OpaqueBand(*px, y0, x0);
    ExpectMatchesGolden(band.data(), W, BAR + LABEL, W, golden);
  }
  // The stored frame's time (the simulated clock's at its capture) in its
  // box left of the label, on the row's top.
  EXPECT_GT(TimeTextPixels(loop, y0), 20);
  EXPECT_EQ(0, TimeTextPixels(noLegend, y0)) << "no time without playback";
  EXPECT_EQ(0, TimeTextPixels(loop, y0 + 14)) << "the time no higher than the label";
}

// The panel x, y (its lower edge, y upward), width x height of each screen
// against its golden.
void ExpectPanels(int x, int y, int width, int height,
                  std::initializer_list<std::pair<const std::vector<U16>*, const char*>> screens) {
  const size_t top = (size_t)(H - (y + height)) * W + x;
  for (const auto& [px, golden] : screens) {
    SCOPED_TRACE(golden);
    ASSERT_EQ((size_t)W * H, px->size());
    ExpectMatchesGolden(px->data() + top, width, height, W, golden);
  }
}

// The first line of each diagnostics item on its page (items 1-9 on lines
// 0-14, 10-18 on 15-29) and whether the screen shows the focus there: the
// highlight's white box starts at x 246, left of the label at 250, where
// the list is grey otherwise.
int FirstLine(int item) {
  static const int lines[] = {0, 0, 1, 2, 3, 6, 7, 9, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 29};
  return lines[item];
}
// DEBUG's highlight lies round its value, right of the label: white
// somewhere along the line.
bool bFocusOn(const std::vector<U16>& px, int item) {
  if (px.size() != (size_t)W * H) return false;
  const int r = FirstLine(item) % 15;
  const int y = (14 - r) * 25 + 127;
  const U16* row = px.data() + (size_t)(H - 1 - (y + 2)) * W;
  if (item == 18) return !bFocusOn(px, 17) && std::find(row + 250, row + 500, 0xFFFF) != row + 500;
  return row[247] == 0xFFFF;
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
  std::vector<U16> shot, item1, page1, item10, item18, question;
  // Opened with the focus on the first item.
  walk.Screen(&item1, [](const std::vector<U16>& px) { return bFocusOn(px, 1); }, 1, "focus on item 1");
  for (int item = 2; item <= 18; ++item) {
    walk.Press(DD_SLOT_CURSOR_SOUTH).Screen(&shot, [item](const std::vector<U16>& px) { return bFocusOn(px, item); }, 1,
                                            "focus on item " + std::to_string(item));
    if (item == 9) walk.Then([&](const std::string&) { page1 = shot; });
    if (item == 10) walk.Then([&](const std::string&) { item10 = shot; });
  }
  // DEBUG (Off, the receiver's byte 0): east switches the receiver's debug
  // mode; back north to CLEAR NVM.
  walk.Then([&](const std::string&) { item18 = shot; })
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
  // page 1 with the focus on the first item and on SYNC, page 2 with the
  // focus on AUD and on DEBUG (Off), and with DEBUG On and the question over
  // CLEAR NVM.
  ExpectPanels(240, 120, 320, 390, {
      {&item1, "weather/program_diagnostics_item1"},
      {&page1, "weather/program_diagnostics_page1_item9"},
      {&item10, "weather/program_diagnostics_item10"},
      {&item18, "weather/program_diagnostics_item18_off"},
      {&question, "weather/program_diagnostics_clear_question"},
  });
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
// connected (3), "Authorization Required" once it reports 11, "Activation
// Required" for 10 and "Status Unknown" for any other state (4, no signal).
TEST(ProgramWeatherScreens, ReceiverInformationFollowsTheConnectionState) {
  WEATHER_RUN u;
  CKeyWalk walk(u.fifo, u.screens);
  std::vector<U16> connected, authorization, activation, unknown;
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
      .Screen(&authorization, {}, 2, "the information, state 11")
      .Then([&](const std::string&) { u.sim.Command("wx 5 connection 10"); })
      .Until("SATWX: connection state 10")
      .Screen(&activation, {}, 2, "the information, state 10")
      .Then([&](const std::string&) { u.sim.Command("wx 5 connection 4"); })
      .Until("SATWX: connection state 4")
      .Screen(&unknown, {}, 2, "the information, state 4");
  bool done = false;
  const RESULT r = u.Walk(walk, &done, 200);
  ASSERT_TRUE(done) << sDescribe(r) << "\n" << walk.sStage();
  // Inside the panel under the title box (x 250-549, y 300-359).
  ExpectPanels(250, 300, 300, 60, {
      {&connected, "weather/program_radio_id_3"},
      {&authorization, "weather/program_radio_id_11"},
      {&activation, "weather/program_radio_id_10"},
      {&unknown, "weather/program_radio_id_4"},
  });
}

// The point-of-sale state (a serial number set, no transducer): the weather
// view shows its built-in picture (mmc/weather_800x600) with neither legend
// nor signal label, the legend setting notwithstanding. EXIT leaves the
// demonstration's round of views, VIEW steps to the weather view.
TEST(ProgramWeatherScreens, PointOfSalePictureWithoutLegend) {
  const std::vector<U16> picture = TEST_ReadGolden("mmc/weather_800x600", W, H);
  ASSERT_FALSE(picture.empty());
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  SeedStore(unit.Folder() + "/cwd", {{"NVER", 0xFFFFFFF8u}, {"SENU", 1234}, {"SMDL", 345}});
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.WaitForLine("STARTUP: run system: state 6", 60000)) << unit.Output();
  ASSERT_TRUE(unit.LeaveDemonstration()) << unit.Output();
  ASSERT_TRUE(unit.StepViewTo(SATWX_VIEW_PRIORITY, 40)) << unit.Output();
  // Once the picture's upper rows are up, the rows along the bottom, where
  // the legend and the label would stand (above a readout row or not), are
  // the picture's too.
  std::vector<U16> shot;
  (void)unit.WaitForScreen(
      [&](const std::vector<U16>& px) { return std::equal(px.begin(), px.begin() + 100 * W, picture.begin()); }, 60000,
      &shot);
  ASSERT_EQ((size_t)W * H, shot.size());
  ASSERT_TRUE(std::equal(shot.begin(), shot.begin() + 100 * W, picture.begin())) << "the stored picture is up";
  constexpr int kRows = 105 + BAR + LABEL;
  EXPECT_TRUE(std::equal(shot.end() - (long)kRows * W, shot.end(), picture.end() - (long)kRows * W));
}

}  // namespace
