// The menus as a newcomer opens them in the simulator: on the full-screen
// imaging view the quick-access menu shows the value of every setting it
// offers ("Down Sensitivity" with its level and bar), and the main menu's
// tabs each carry their icon (both golden).
#include <gtest/gtest.h>
#include <signal.h>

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

// MENU opens the start-up options, the south cursor moves to the simulator
// (a transducer is found), east takes it, EXIT passes the disclaimer and the
// last EXIT closes the quick setup of a first start.
const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};

// The menus' outer frame colour (colour table entry 64 of the day palette).
constexpr U16 kFrame = 0x000A;
U16 At(const std::vector<U16>& px, int x, int row) { return px.size() == 800u * 600u ? px[(size_t)row * 800 + x] : 1; }

TEST(ProgramMenuValues, ImagingQuickMenuShowsItsValuesAndTheMainTabsTheirIcons) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 8\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, NADSCAN_VIEW_PRIORITY);
  long long due = 0, running = 0, stageAt = 0;
  int stage = 0;
  std::vector<U16> quick, main;
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  RESULT r = program.Run({"quit_sec", "80"}, 110000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now)) return true;
    if (running == 0) {
      running = now;
      due = now + 1500;
    }
    if (now < due) return true;
    due = now + 500;
    switch (stage) {
      case 0:
        press(DD_SLOT_MENU);
        stage = 1;
        stageAt = now;
        return true;
      case 1:  // the quick-access menu, centred at the top
        quick = screenshot::Read(screens);
        if (At(quick, 268, 100) != kFrame && now - stageAt < 15000) return true;
        press(DD_SLOT_MENU);
        stage = 2;
        stageAt = now;
        return true;
      default:  // the main menu with its tabs at the top left
        main = screenshot::Read(screens);
        if ((At(main, 268, 100) == kFrame || At(main, 3, 15) != kFrame) && now - stageAt < 15000) return true;
        stage = 3;
        kill(pid, SIGKILL);
        return false;
    }
  });
  ASSERT_EQ(stage, 3) << sDescribe(r);
  ASSERT_EQ(At(quick, 268, 100), kFrame) << "no quick-access menu";
  ASSERT_EQ(At(main, 3, 15), kFrame) << "no main menu";
  // Inside the frames' rounded outlines: the quick menu's rows, and the tab
  // bar.
  ExpectMatchesGolden(quick.data() + 3 * 800 + 270, 262, 324, 800, "menu_e2e/imaging_quick_menu");
  ExpectMatchesGolden(main.data() + 3 * 800 + 3, 293, 26, 800, "menu_e2e/main_tabs_icons");
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

}  // namespace
