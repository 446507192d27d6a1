// Waypoints between the unit and the autopilot simulator
// (tools/keelar-sim.py): the autopilot stores (the unit's own depth, status
// 0 a temporary waypoint, one already at the spot taken), uploads (its own
// depth) and is refused a spot beyond the chart; it queries the waypoints
// about a spot into its slot and lists them by name, a list beyond the
// count empty; it asks one waypoint by its id (an id beyond the tables has
// none, icon 255); an update while the unit does not navigate answers 2,
// after its go-to 1; a go-to re-announced while navigating is ignored; its
// delete removes the unit's waypoint. The automatic upload: turned on, the
// autopilot's waypoints and recorded track are stored and noted; with a
// failure among them every stored item goes again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "source/core/dd_key.h"
#include "tests/support/keelar_sim.h"
#include "tests/support/key_walk.h"
#include "tests/support/own_address.h"
#include "tests/support/program_run.h"
#include "tests/support/start_keys.h"
#include "tests/support/unit_session.h"

namespace {

TEST(ProgramAutopilotWaypoints, StoreUploadQueryGetUpdateGoToAndDelete) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.1");
  ASSERT_TRUE(Authenticated(unit, sim));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: navigation by the autopilot allowed", kAnswerMs)) << unit.Output();

  ASSERT_TRUE(sim.Say("store-waypoint ALPHA 0 5 45.001 999"));
  ASSERT_TRUE(SimLogged(unit, sim, "received STORE_WP_ACK ALPHA result 1")) << sim.Log();
  const std::string alpha = After(unit.Output(), "KEELAR: waypoint \"ALPHA\" stored, ");
  ASSERT_EQ(alpha.substr(7, 6), "kind 2") << alpha;
  EXPECT_EQ(alpha.find("depth 999"), std::string::npos) << "a store takes the unit's own depth: " << alpha;
  ASSERT_TRUE(sim.Say("store-waypoint AGAIN 1 5 45.001"));
  ASSERT_TRUE(SimLogged(unit, sim, "received STORE_WP_ACK AGAIN result 1")) << sim.Log();
  EXPECT_TRUE(unit.WaitForLine("KEELAR: waypoint \"AGAIN\" already there, " + alpha.substr(0, 6), kAnswerMs));
  ASSERT_TRUE(sim.Say("upload-waypoint BRAVO 0x41 5 45.002 777 2000"));
  ASSERT_TRUE(SimLogged(unit, sim, "received UPLOAD_WP_ACK BRAVO result 1")) << sim.Log();
  const std::string bravo = After(unit.Output(), "KEELAR: waypoint \"BRAVO\" stored, ");
  EXPECT_EQ(bravo.substr(7), "kind 1 depth 777") << bravo;
  ASSERT_TRUE(sim.Say("store-waypoint POLE 1 5 86"));
  ASSERT_TRUE(SimLogged(unit, sim, "received STORE_WP_ACK POLE result 2")) << sim.Log();

  // Queried into slot 4 by name, listed from slot 4; nothing from 5 on.
  ASSERT_TRUE(sim.Say("query-waypoints 1000 2 3 45 4"));
  ASSERT_TRUE(SimLogged(unit, sim, "received WAYPOINT_INFO 0x0002")) << sim.Log();
  ASSERT_TRUE(sim.Say("get-waypoints 0 10 4") && sim.Say("get-waypoints 5 10 4"));
  ASSERT_TRUE(SimLogged(unit, sim, "received WAYPOINT_LIST 0 \n")) << sim.Log();
  const std::string listed = After(sim.Log(), "received WAYPOINT_LIST 2 ");
  // ALPHA about 364 feet due north, then BRAVO.
  const std::string first = "ALPHA@" + std::to_string(std::stoul(alpha.substr(0, 6), nullptr, 16)) + "/36";
  EXPECT_EQ(listed.rfind(first, 0), 0u) << listed;
  EXPECT_NE(listed.find("/0 BRAVO@"), std::string::npos) << listed;

  // One waypoint by its id; an id beyond the tables has none.
  ASSERT_TRUE(sim.Say("get-waypoint " + alpha.substr(0, 6)) && sim.Say("get-waypoint 5000"));
  ASSERT_TRUE(SimLogged(unit, sim, "received GOTO_WAYPOINT  flags 0x0000 kind 0 icon 255")) << sim.Log();
  EXPECT_NE(sim.Log().find("received GOTO_WAYPOINT ALPHA flags 0x0009 kind 2 icon 5"), std::string::npos)
      << sim.Log();

  // Update: refused while the unit does not navigate, taken during the
  // autopilot's go-to; a go-to re-announced while navigating is ignored.
  ASSERT_TRUE(sim.Say("update-waypoint MOVED 1 5 45.004"));
  ASSERT_TRUE(SimLogged(unit, sim, "received UPDATE_WAYPOINT_ACK MOVED result 2")) << sim.Log();
  ASSERT_TRUE(sim.Say("goto-waypoint CHARLIE 1 5 45.003 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: the autopilot goes to waypoint 0x", kAnswerMs)) << unit.Output();
  ASSERT_TRUE(sim.Say("update-waypoint Point 1 7 45.0035"));
  ASSERT_TRUE(SimLogged(unit, sim, "received UPDATE_WAYPOINT_ACK Point result 1")) << sim.Log();
  ASSERT_TRUE(unit.WaitForLine("updated, \"CHARLIE\" kind ", kAnswerMs)) << "a \"Point\" keeps the name";
  const std::string updated = After(unit.Output(), "updated, \"CHARLIE\" kind ");
  EXPECT_NE(updated.find(" icon 7"), std::string::npos) << updated;
  ASSERT_TRUE(sim.Say("goto-waypoint DELTA 1 5 45.005 0x4000") && sim.Say("get-waypoint 5001"));
  ASSERT_TRUE(SimLogged(unit, sim, "did get-waypoint 5001")) << sim.Log();
  ASSERT_TRUE(SimLogged(unit, sim, "received GOTO_WAYPOINT  flags 0x0000 kind 0 icon 255", kAnswerMs, 2)) << sim.Log();
  EXPECT_EQ(unit.Output().find("DELTA"), std::string::npos) << unit.Output();

  ASSERT_TRUE(sim.Say("delete-waypoint BRAVO 0x41 5 45.002 777 2000"));
  ASSERT_TRUE(SimLogged(unit, sim, "received DELETE_WAYPT_ACK BRAVO result 1")) << sim.Log();
  EXPECT_TRUE(unit.WaitForLine("KEELAR: waypoint \"BRAVO\" deleted, " + bravo.substr(0, 6), kAnswerMs));
}

TEST(ProgramAutopilotWaypoints, AutomaticUploadStoresAndNotesOrTakesEverythingBack) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.1");
  ASSERT_TRUE(Authenticated(unit, sim));
  ASSERT_TRUE(sim.Say("own-data 3 1") && sim.Say("config-item SIAU 1"));
  ASSERT_TRUE(SimLogged(unit, sim, "received COMMAND 39 0 0")) << sim.Log();
  ASSERT_TRUE(unit.WaitForLine("KEELAR: note \"1 Sternixs and 3 Waypoints were added to the network\"", kAnswerMs))
      << unit.Output() << sim.Log();
  EXPECT_EQ(sim.Log().find("result 2"), std::string::npos) << sim.Log();

  // 20 waypoints and a track that cannot be stored: all 20 go again.
  ASSERT_TRUE(sim.Say("own-data 20 1 1") && sim.Say("config-item SIAU 0") && sim.Say("config-item SIAU 1"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: automatic upload ended: 17 waypoints and 0 recorded tracks stored, 1 refused",
                               kAnswerMs))
      << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("KEELAR: automatic upload failed, its items deleted again", kAnswerMs));
  EXPECT_TRUE(unit.WaitForLine(
      "alarm: showing \"There is not enough memory to copy from Keelar. Remove Data from the network.\"", kAnswerMs))
      << unit.Output();
}

// With "Auto upload Data" on, a connection's start-up answer starts the
// upload, and its end synchronises the navigation (command 36), whether the
// authentication came before it or not.
TEST(ProgramAutopilotWaypoints, AStartUpUploadEndsInTheNavigationSync) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  auto first = std::make_unique<CAutopilot>(unit.Folder() + "/autopilot1.log", started.address, "2.1");
  ASSERT_TRUE(Authenticated(unit, *first));
  ASSERT_TRUE(first->Say("config-item SIAU 1"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: automatic upload ended", kAnswerMs)) << unit.Output();
  first.reset();
  ASSERT_TRUE(unit.WaitForLine("KEELAR: autopilot disconnected", 60000)) << unit.Output();

  CAutopilot second(unit.Folder() + "/autopilot2.log", started.address, "2.1");
  ASSERT_TRUE(second.Say("own-data 1 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: start-up configuration answered", kAnswerMs)) << unit.Output();
  ASSERT_TRUE(SimLogged(unit, second, "received COMMAND 39 0 0")) << second.Log();
  ASSERT_TRUE(unit.WaitForLine("KEELAR: automatic upload ended: 1 waypoints", kAnswerMs)) << unit.Output();
  EXPECT_TRUE(SimLogged(unit, second, "received COMMAND 36 1 0")) << second.Log() << unit.Output();
}

// A unit with the autopilot simulator (given `own` as its own data when
// not empty) connected; the walk opens the "Keelar" sub-menu of the
// Accessories tab and goes on with `rest`. The simulator's log in *pLog.
::testing::AssertionResult KeelarSubMenuWalk(const std::string& own, const std::function<void(CKeyWalk&)>& rest,
                                             std::string* pLog) {
  CProgram program;
  const OWN_ADDRESS address = TEST_OwnAddress();
  program.SetEnv("TESSIX_UNIT_ADDRESS", address.address);
  program.SetEnv("TESSIX_SLP_PORT", address.slp_port);
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartKeys start(TEST_kFirstStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  std::unique_ptr<CAutopilot> sim;
  const std::string log = program.HostRoot() + "/../autopilot.log";
  CKeyWalk walk(fifo);
  walk.Until("NAV: GPS detected")
      .Then([&](const std::string&) {
        sim = std::make_unique<CAutopilot>(log, address, "2.1");
        if (!own.empty()) (void)sim->Say("own-data " + own);
      })
      .Until("KEELAR: authenticated")
      .Until("alarm: cleared \"Keelar Connected\"")
      .MainMenu()
      .Tab("Accessories")
      .Row("Keelar")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Keelar open");
  rest(walk);
  bool done = false;
  const RESULT r = program.Run(
      {"quit_sec", "150"}, 170000, 0,
      TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now, press); }, walk,
                     &done));
  *pLog = sim ? sim->Log() : std::string();
  if (!done) return ::testing::AssertionFailure() << sDescribe(r) << "\n" << walk.sStage() << *pLog;
  return ::testing::AssertionSuccess();
}

// By keys: "Auto upload Data" turned on starts the upload; the autopilot's
// two waypoints and recorded track are stored and the note gives their
// numbers.
TEST(ProgramAutopilotWaypoints, AutoUploadTurnedOnByKeys) {
  std::string sims;
  ASSERT_TRUE(KeelarSubMenuWalk(
      "2 1",
      [](CKeyWalk& walk) {
        walk.Row("Auto upload Data")
            .Key(DD_SLOT_CURSOR_EAST, "KEELAR: automatic upload started")
            .Until("KEELAR: note \"1 Sternixs and 2 Waypoints were added to the network\"");
      },
      &sims));
  EXPECT_NE(sims.find("received COMMAND 39 0 0"), std::string::npos) << sims;
  EXPECT_NE(sims.find("received CONFIG_ITEM SIAU 1"), std::string::npos) << sims;
}

// "Keelar Navigation" (the sub-menu's first row) turned off and on again
// while connected: the autopilot hears that it may not navigate, then that
// it may again, and the navigation is synchronised once, at the answer to
// the start-up configuration sent again.
TEST(ProgramAutopilotWaypoints, KeelarNavigationOffAndOnByKeys) {
  std::string sims;
  ASSERT_TRUE(KeelarSubMenuWalk(
      "",
      [](CKeyWalk& walk) {
        walk.Key(DD_SLOT_CURSOR_WEST, "KEELAR: navigation by the autopilot not allowed")
            .Key(DD_SLOT_CURSOR_EAST, "KEELAR: navigation by the autopilot allowed")
            .Until("KEELAR: start-up configuration answered");
      },
      &sims));
  const size_t off = sims.find("received CONFIG_ITEM IPNE 0");
  ASSERT_NE(off, std::string::npos) << sims;
  const size_t on = sims.find("received CONFIG_ITEM IPNE 1", off);
  ASSERT_NE(on, std::string::npos) << "allowed again is told\n" << sims;
  size_t syncs = 0;
  for (size_t at = sims.find("received COMMAND 36 1 0", on); at != std::string::npos;
       at = sims.find("received COMMAND 36 1 0", at + 1))
    ++syncs;
  EXPECT_LE(syncs, 1u) << "one synchronisation after navigation is turned on again\n" << sims;
}

}  // namespace
