// A downrigger controller on head A's bus used from head B through the
// unit-link accessory: the bus simulator serves port 1 of both heads, with
// the controller (address 4, six downriggers) beside the link on A's.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/acc_bus_run.h"
#include "../support/key_walk.h"
#include "../support/program_run.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
#include "tests/support/link_heads.h"

namespace {

constexpr const char* kTaken = "DOWNRIGGER: controller of the other head taken";

// "Remote Downrigger" (Accessories, "Conjunx", On at first) set Off and On
// on head B: the sub menu stays open through it and EXIT goes back to the
// tab. Once B has the other head's six downriggers again, the downrigger
// view's quick menu on B parks downrigger 2: the command travels through
// the link to A (which asks B for no data), whose controller gets the mode
// written (the simulator logs it).
TEST(ProgramUnitLinkDownrigger, HeadBParksTheOtherHeadsDownriggerFromItsQuickMenu) {
  LINK_HEADS heads;
  CProgram& b = heads.b;
  const std::string &cwdA = heads.cwdA, &log = heads.log;
  CAccBusSim sim(cwdA, "--unit 4:downrigger --version 4:3000 " + heads.sLinkArgs());
  const std::string fifoB = TEST_sKeypadPipe(b);
  CKeyWalk walk(fifoB);
  size_t afterSecondOn = std::string::npos;
  walk.Until("GATEWAY: downrigger controller of the other head on line")
      .Until(kTaken)
      .MainMenu()
      .Tab("Accessories")
      .Row("Conjunx")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Conjunx open")
      .Row("Remote Downrigger")
      .Key(DD_SLOT_CURSOR_WEST, "DOWNRIGGER: controller of the other head given up")
      .Key(DD_SLOT_CURSOR_EAST, kTaken)
      .Then([&](const std::string& out) { afterSecondOn = out.rfind(kTaken); })
      .Key(DD_SLOT_CURSOR_NORTH, "menu: row Remote Depth")
      .Key(DD_SLOT_EXIT, "menu: open menu kind 3")
      .Press(DD_SLOT_EXIT)  // off the row
      .Key(DD_SLOT_EXIT, "menu: open menu kind 0")
      .Until(
          [&](const std::string& out) {
            return out.find("DOWNRIGGER: quick menus for 6 downriggers", afterSecondOn) != std::string::npos;
          },
          "the other head's six downriggers in the quick menus")
      .KeyTo(DD_SLOT_VIEW, "VIEWKEY: view ", std::to_string(DOWNRIGGER_VIEW_PRIORITY))
      .Key(DD_SLOT_MENU, "menu: open menu kind 2")
      .Row("Park Single")
      .Key(DD_SLOT_CURSOR_EAST, "menu: Park Single list open")
      .Key(DD_SLOT_CURSOR_SOUTH, "menu: Park Single list choice 1")
      .Key(
          DD_SLOT_CURSOR_EAST,
          [&](const std::string&, size_t) { return TEST_bHas(sReadFile(log), "unit 4: downrigger 2 mode 0"); },
          "downrigger 2 parked on A's controller");
  // Neither head shares navigation data: no setup menu takes B's keys.
  heads.RunWalkOnB(walk, fifoB, [&](const std::string&) { (void)heads.bKeepModes(sim, 4, 4); }, 280);
  const RESULT &ra = heads.ra, &rb = heads.rb;
  const bool walked = heads.walked;
  sim.Quit();
  const std::string requests = sReadFile(log);
  ASSERT_TRUE(walked) << walk.sStage() << "; " << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(ra.out, "DOWNRIGGER: controller ready, version 3000")) << sDescribe(ra);
  ASSERT_NE(afterSecondOn, std::string::npos);
  // The registrations of the controller taken again leave the sub menu
  // open: it answers the next key, and only EXIT goes back to the tab.
  const std::string after = rb.out.substr(afterSecondOn);
  const size_t row = after.find("menu: row "), tab = after.find("menu: open menu kind");
  EXPECT_LT(row, tab) << after.substr(0, 4000);
  EXPECT_EQ(after.substr(tab, 23), "menu: open menu kind 3\n") << after.substr(0, 4000);
  EXPECT_TRUE(TEST_bHas(ra.out, "DOWNRIGGER: command 4 from the other head")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(requests, "unit 4: downrigger 2 mode 0")) << requests.substr(requests.size() > 4000 ? requests.size() - 4000 : 0);
}

}  // namespace
