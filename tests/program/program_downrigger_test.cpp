// The downrigger controller of the running unit: the bus simulator serves a
// controller at address 4 with software version 2999 on the far end of the
// accessory port. The poller finds it, the driver shows "Reprogramming
// OrdvanLink" over the view, loads the built-in image into it block by
// block, resets it (register 7 = 165, after which it runs version 3000),
// shows the success and then polls the controller's status every 500 ms.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/golden.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/key_walk.h"
#include "../support/seed_store.h"
#include "../support/sha1_hex.h"
#include "../support/start_keys.h"
#include "data/downrigger_image.h"
#include "source/common/view_types.h"

namespace {


size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string ImageSha1() {
  return TEST_sSha1Hex(g_au8DownriggerImage + DOWNRIGGER_IMAGE_SKIPPED, DOWNRIGGER_IMAGE_BYTES - DOWNRIGGER_IMAGE_SKIPPED);
}

// The times (seconds) of the log's status reads after the reset.
std::vector<double> StatusReads(const std::string& log) {
  std::vector<double> out;
  std::istringstream in(log);
  std::string line;
  bool reset = false;
  while (std::getline(in, line)) {
    if (TEST_bHas(line, "unit 4: reset")) reset = true;
    if (reset && TEST_bHas(line, "unit 4 read 368+")) out.push_back(std::stod(line));
  }
  return out;
}

TEST(ProgramDownrigger, ReprogrammedThenPolled) {
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, "--unit 4:downrigger --version 4:2999 --log " + log);
  CStartKeys start(kAccBusStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  std::vector<U16> shot;
  long long programmingAt = 0;
  std::string polled;  // the log when the unit was stopped (the shutdown ends the bus)
  RESULT r = program.Run({"quit_sec", "150"}, 160000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, press)) return true;
    if (!sim.bRunning() || !TEST_bHas(out, "DOWNRIGGER: reprogramming the controller (version 2999)")) return true;
    if (programmingAt == 0) programmingAt = now;
    // The box, read while the download runs (it takes some seconds).
    if (shot.empty() && now - programmingAt > 700 && !TEST_bHas(out, "DOWNRIGGER: controller reprogrammed")) {
      shot = screenshot::ReadOnce(screens);
    }
    polled = sReadFile(log);
    if (StatusReads(polled).size() < 6) return true;
    kill(pid, SIGTERM);
    return false;
  });
  sim.Quit();
  EXPECT_TRUE(TEST_bHas(r.out, "DOWNRIGGER: controller reprogrammed")) << sDescribe(r);
  const std::string requests = sReadFile(log);
  EXPECT_TRUE(TEST_bHas(requests, "unit 4: image of 19708 bytes, check word good, last block 307, sha1 " + ImageSha1()))
      << requests.substr(0, 4000);
  EXPECT_TRUE(TEST_bHas(requests, "unit 4: reset, software version 3000"));
  const std::vector<double> reads = StatusReads(polled);
  ASSERT_GE(reads.size(), 6u) << sDescribe(r);
  for (size_t i = 3; i < reads.size(); ++i) {
    EXPECT_NEAR(reads[i] - reads[i - 1], 0.5, 0.25) << "status reads every 500 ms";
  }
  // Inside the message box (the screen's width less 30, centred).
  ASSERT_FALSE(shot.empty()) << start.sStage();
  constexpr int kLeft = 17, kTop = 231, kWidth = 766, kHeight = 34;
  ExpectMatchesGolden(shot.data() + kTop * 800 + kLeft, kWidth, kHeight, 800, "accessory/program_downrigger_reprogramming");
}

// VIEW reaches the downrigger view over the sonar: a numbered column per
// downrigger of the simulator's controller (version 3000, no download),
// stopped, the first selected;
// MENU there opens the view's quick menu, whose "Stop All" sends the stop
// to every downrigger (register 50 = 1).
TEST(ProgramDownrigger, ViewAndStopAllFromItsQuickMenu) {
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, "--unit 4:downrigger --version 4:3000 --log " + log);
  CStartToView start(fifo, kAccBusStartKeys, DOWNRIGGER_VIEW_PRIORITY);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  std::vector<U16> shot;
  size_t menus = 0;
  long long viewAt = 0, pressedAt = 0;
  enum { SHOT, MENU, STOP, DONE } stage = SHOT;
  RESULT r = program.Run({"quit_sec", "400"}, 420000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    (void)sim.bRunning();
    if (!start.bStep(out, now)) return true;
    if (viewAt == 0) viewAt = now;
    switch (stage) {
      case SHOT:
        // Once the status has been read a few times: the columns show the
        // states the controller reports.
        if (now - viewAt < 1000 || Count(sReadFile(log), "unit 4 read 368+") < 4) break;
        shot = screenshot::Read(screens);
        menus = Count(out, "menu: open menu kind 2");
        press(DD_SLOT_MENU);
        pressedAt = now;
        stage = MENU;
        break;
      case MENU:
        if (Count(out, "menu: open menu kind 2") > menus && now - pressedAt > 1500) {
          press(DD_SLOT_CURSOR_EAST);
          pressedAt = now;
          stage = STOP;
        }
        break;
      case STOP:
        if (TEST_bHas(sReadFile(log), "unit 4: stop all")) {
          stage = DONE;
          kill(pid, SIGTERM);
          return false;
        }
        if (now - pressedAt > 30000) {
          press(DD_SLOT_CURSOR_EAST);
          pressedAt = now;
        }
        break;
      default:
        break;
    }
    return true;
  });
  sim.Quit();
  EXPECT_EQ(stage, DONE) << sDescribe(r);
  EXPECT_TRUE(TEST_bHas(r.out, "DOWNRIGGER: stop all")) << sDescribe(r);
  EXPECT_TRUE(TEST_bHas(sReadFile(log), "unit 4 write 50+1: answered"));
  // The row of numbered columns at the top right, right of the sonar.
  ASSERT_FALSE(shot.empty()) << start.sStage();
  constexpr int kLeft = 626, kTop = 0, kWidth = 174, kHeight = 36;
  ExpectMatchesGolden(shot.data() + kTop * 800 + kLeft, kWidth, kHeight, 800, "accessory/program_downrigger_columns");
}

// The setup dialog from the main menu (Accessories, "OrdvanLink",
// "Downrigger Setup") over the downrigger view of the simulator's six
// downriggers and its probe, walked with the keys. Picking the item closes
// the menu. Golden pictures of the whole dialog: the first downrigger's
// tab, its save prompt after a change of mode, the links tab and the "All"
// tab. The prompt answered yes saves the tab and writes it to the stopped
// downrigger (twelve registers from its block + 1); EXIT closes the dialog.
TEST(ProgramDownrigger, SetupDialogFromTheMenu) {
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, "--unit 4:downrigger --log " + log);
  CStartToView start(fifo, kAccBusStartKeys, DOWNRIGGER_VIEW_PRIORITY);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> tab1, prompt, links, all;
  size_t writesBefore = 0;
  walk.Until("DOWNRIGGER: controller ready, version 3000")
      .MainMenu()
      .Tab("Accessories")
      .Row("OrdvanLink")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu OrdvanLink open")
      .Key(
          DD_SLOT_CURSOR_EAST,
          [](const std::string& out, size_t mark) {
            const size_t open = out.find("DOWNRIGGER: setup open, 8 tabs", mark);
            return open != std::string::npos && out.find("menu: open menu kind 0", open) != std::string::npos;
          },
          "the dialog open with its eight tabs and the menu closed")
      .Screen(&tab1)
      .Then([&](const std::string&) { writesBefore = Count(sReadFile(log), "unit 4 write 83+"); })
      .Press(DD_SLOT_CURSOR_SOUTH)
      .Press(DD_SLOT_CURSOR_EAST)
      .Press(DD_SLOT_CURSOR_NORTH)
      .Screen(&prompt)
      .Key(DD_SLOT_CURSOR_EAST, "DOWNRIGGER: tab 1 saved")
      .Until([&](const std::string&) { return Count(sReadFile(log), "unit 4 write 83+") > writesBefore; },
             "the settings written to the controller")
      .Press(DD_SLOT_CURSOR_WEST)
      .Screen(&links)
      .Press(DD_SLOT_CURSOR_WEST)
      .Screen(&all)
      .Key(DD_SLOT_EXIT, "DOWNRIGGER: setup closed");
  bool done = false;
  RESULT r = program.Run({"quit_sec", "400"}, 420000, 0,
                         TEST_WalkAfter(
                             [&](const std::string& out, long long now) {
                               (void)sim.bRunning();
                               return start.bStep(out, now);
                             },
                             walk, &done, SIGTERM));
  sim.Quit();
  ASSERT_TRUE(done) << start.sStage() << "; " << walk.sStage() << "; " << sDescribe(r);
  // The whole dialog, centred on the screen.
  constexpr int kLeft = 129, kTop = 106, kWidth = 542, kHeight = 394;
  const struct {
    const std::vector<U16>* shot;
    const char* golden;
  } shots[] = {{&tab1, "accessory/program_downrigger_setup"},
               {&prompt, "accessory/program_downrigger_setup_prompt"},
               {&links, "accessory/program_downrigger_setup_links"},
               {&all, "accessory/program_downrigger_setup_all"}};
  for (const auto& k : shots) {
    SCOPED_TRACE(k.golden);
    ASSERT_EQ(k.shot->size(), (size_t)800 * 600);
    ExpectMatchesGolden(k.shot->data() + kTop * 800 + kLeft, kWidth, kHeight, 800, k.golden);
  }
}

// The simulator's controller (six downriggers, stopped) on a fresh store,
// walked to the downrigger view. The run ends with the unit switched off,
// its settings saved.
struct DOWNRIGGER_RUN {
  CProgram program;
  std::string fifo = TEST_sKeypadPipe(program);
  std::string screens = program.HostRoot() + "/../screen";
  std::string cwd = program.HostRoot() + "/../cwd";
  std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim{cwd, "--unit 4:downrigger --log " + log};
  CStartToView start;
  CKeyWalk walk{fifo, screens};
  RESULT r;
  bool done = false;

  explicit DOWNRIGGER_RUN(int view = DOWNRIGGER_VIEW_PRIORITY) : start{fifo, kAccBusStartKeys, view} {
    std::filesystem::create_directories(screens);
    program.SetEnv("TESSIX_SCREEN_DIR", screens);
  }
  void Run() {
    r = program.Run({"quit_sec", "400"}, 420000, 0,
                    TEST_WalkAfter(
                        [this](const std::string& out, long long now) {
                          (void)sim.bRunning();
                          return start.bStep(out, now);
                        },
                        walk, &done));
    sim.Quit();
  }
  std::string sWhy() { return start.sStage() + "; " + walk.sStage() + "; " + sDescribe(r); }
};

// The saved value of a float key.
F32 SavedFloat(const std::string& cwd, const char* key) {
  const U32 bits = TEST_u32Saved(cwd, key);
  F32 f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

// A first start on a fresh store restores the factory defaults before the
// run: the controller then found keeps them, and the zone alarm stands at
// 10 ft (3.048 m inside), the normal set's; the saved settings hold it.
TEST(ProgramDownrigger, AFreshStoreKeepsTheZoneAlarmAtTenFeet) {
  DOWNRIGGER_RUN run;
  run.walk.Until("DOWNRIGGER: controller ready, version 3000")
      .Until([&](const std::string&) { return Count(sReadFile(run.log), "unit 4 read 368+") >= 2; },
             "the status polled");
  run.Run();
  ASSERT_TRUE(run.done) << run.sWhy();
  EXPECT_TRUE(TEST_bHas(run.r.out, "keyboard: restoring the factory defaults")) << run.sWhy();
  EXPECT_TRUE(TEST_bHas(run.r.out, "NVRAM: settings saved for shutdown")) << run.sWhy();
  EXPECT_FLOAT_EQ(SavedFloat(run.cwd, "SDDA"), 3.048f);
}

// Direct control with the keypad: "Activate All" from the view's quick
// menu starts the six downriggers (manual, at the surface); down moves the
// first one's target a step (a metre) deeper, and a second after the last key the
// change is saved and written to the controller (fourteen registers from
// its block); east selects the second, which takes the next key.
TEST(ProgramDownrigger, DirectControlFromTheKeypad) {
  DOWNRIGGER_RUN run;
  size_t statusAt = 0;
  run.walk.Until("DOWNRIGGER: controller ready, version 3000")
      .Key(DD_SLOT_MENU, "menu: open menu kind 2")
      .Row("Activate All")
      .Key(DD_SLOT_CURSOR_EAST, [&](const std::string&, size_t) { return TEST_bHas(sReadFile(run.log), "unit 4 write 242+1:"); },
           "the six started")
      .Then([&](const std::string&) { statusAt = Count(sReadFile(run.log), "unit 4 read 368+"); })
      .Until([&](const std::string&) { return Count(sReadFile(run.log), "unit 4 read 368+") >= statusAt + 2; },
             "their status read")
      .Key(DD_SLOT_EXIT, "menu: open menu kind 0")
      .Key(DD_SLOT_CURSOR_SOUTH, "DOWNRIGGER: direct control of downrigger 1 saved")
      .Until([&](const std::string&) { return TEST_bHas(sReadFile(run.log), "unit 4 write 82+14"); },
             "the first one's settings written")
      .Press(DD_SLOT_CURSOR_EAST)
      .Key(DD_SLOT_CURSOR_SOUTH, "DOWNRIGGER: direct control of downrigger 2 saved")
      .Until([&](const std::string&) { return TEST_bHas(sReadFile(run.log), "unit 4 write 114+14"); },
             "the second one's settings written");
  run.Run();
  ASSERT_TRUE(run.done) << run.sWhy();
  EXPECT_EQ(Count(run.r.out, "DOWNRIGGER: direct control of downrigger"), 2u) << run.sWhy();
  // A step of the fresh store's unit, a metre (3.28 ft), saved in whole
  // feet: 3 ft, twelve quarter-feet.
  EXPECT_EQ(TEST_u32Saved(run.cwd, "SD1D"), 12u);
  EXPECT_EQ(TEST_u32Saved(run.cwd, "SD2D"), 12u);
  EXPECT_EQ(TEST_u32Saved(run.cwd, "SD3D"), 0u);
}

// The controller's probe in the readout row: Setup, "Select Readouts",
// Readout 1 stepped to "Velotherm 1"; the box shows the probe's depth,
// temperature, speed, battery and light as the simulator gives them.
TEST(ProgramDownrigger, ProbeReadoutChosenFromTheMenu) {
  DOWNRIGGER_RUN run;
  std::vector<U16> shot;
  size_t exitAt = 0;
  run.walk.Until("DOWNRIGGER: probe Velotherm 1")
      .MainMenu()
      .Tab("Setup")
      .Row("Select Readouts")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Select Readouts open at row Readout 1")
      .KeyTo(DD_SLOT_CURSOR_EAST, "menu: Readout 1 now \"", "Velotherm 1\"")
      .Then([&](const std::string& out) { exitAt = out.size(); })
      .Press(DD_SLOT_EXIT)
      .Press(DD_SLOT_EXIT)
      .Press(DD_SLOT_EXIT)
      .Until([&](const std::string& out) { return out.find("menu: open menu kind 0", exitAt) != std::string::npos; },
             "the menus closed")
      .Screen(&shot, {}, 3);
  run.Run();
  ASSERT_TRUE(run.done) << run.sWhy();
  ASSERT_EQ(shot.size(), (size_t)800 * 600);
  constexpr int kLeft = 0, kTop = 498, kWidth = 160, kHeight = 102;
  ExpectMatchesGolden(shot.data() + kTop * 800 + kLeft, kWidth, kHeight, 800, "accessory/program_downrigger_probe");
}

// The chart beside the downriggers: its quick menu holds "Active Side"
// and "Split Position". The chart's side (right) is active at the start;
// "Active Side" makes the downriggers' side active and then the chart's, and a
// step east of "Split Position" moves the split line from 60 to 70 percent
// of the screen's width, which the switched-off unit saves (SZDR).
TEST(ProgramDownrigger, SplitViewsQuickMenuSetsTheActiveSideAndTheSplit) {
  DOWNRIGGER_RUN run(CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY);
  std::vector<U16> left, right, moved;
  run.walk.Until("DOWNRIGGER: controller ready, version 3000")
      .Key(DD_SLOT_MENU, "menu: open menu kind 2")
      .Row("Active Side")
      .Key(DD_SLOT_CURSOR_WEST, "menu: Active Side now \"Left\"")
      .Screen(&left)
      .Key(DD_SLOT_CURSOR_EAST, "menu: Active Side now \"Right\"")
      .Screen(&right)
      .Row("Split Position")
      .Press(DD_SLOT_CURSOR_EAST)
      .Screen(&moved, [](const std::vector<U16>& px) { return px[300 * 800 + 560] == 0; }, 1,
              "the split line at 70 percent");
  run.Run();
  ASSERT_TRUE(run.done) << run.sWhy();
  EXPECT_EQ(TEST_u32Saved(run.cwd, "SZDR"), 70u);
  // The menu's first three rows: the side's own quick menu follows the
  // active side (the downriggers' "Stop All", the chart's "Chart
  // Declutter"); then the downriggers' side up to the moved split line (the
  // chart, which follows the boat, left out).
  const struct {
    const std::vector<U16>* shot;
    int left, width, height;
    const char* golden;
  } shots[] = {{&left, 258, 288, 168, "accessory/program_downrigger_split_left"},
               {&right, 258, 288, 168, "accessory/program_downrigger_split_right"},
               {&moved, 0, 564, 495, "accessory/program_downrigger_split_moved"}};
  for (const auto& k : shots) {
    SCOPED_TRACE(k.golden);
    ASSERT_EQ(k.shot->size(), (size_t)800 * 600);
    ExpectMatchesGolden(k.shot->data() + k.left, k.width, k.height, 800, k.golden);
  }
}

}  // namespace
