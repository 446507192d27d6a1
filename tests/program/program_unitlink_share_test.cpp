// Two heads taking part in the sharing through the unit-link accessory: the
// bus simulator serves port 1 of head A (which has the accessory
// reprogrammed) and of head B, and keeps the connection mode 1 (taking part)
// for both. Once both start-ups are complete, the mark key on head A stores
// a shared waypoint; A writes it into the link's window, the link raises
// B's attention, and B reads it and stores it.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/acc_bus_run.h"
#include "../support/program_run.h"
#include "../support/start_keys.h"
#include "tests/support/link_heads.h"

namespace {

constexpr const char* kTakingPart = "GATEWAY NAV: connection mode 1, taking part";
constexpr const char* kStored = "of the other head stored";

TEST(ProgramUnitLinkShare, AWaypointMarkedOnOneHeadIsStoredOnTheOther) {
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string &cwdA = heads.cwdA, &cwdB = heads.cwdB, &log = heads.log;
  CAccBusSim sim(cwdA, heads.sLinkArgs());
  std::atomic<bool> bDone{false}, bReadyB{false}, bStoredB{false};
  RESULT rb;
  std::thread headB([&] {
    rb = b.Run({"quit_sec", "240"}, 250000, 0,
               TEST_StartKeysThen(
                   b,
                   [&](pid_t pid, const std::string& out) {
                     if (TEST_bHas(out, kTakingPart)) bReadyB = true;
                     if (TEST_bHas(out, kStored)) bStoredB = true;
                     if (!bDone) return true;
                     kill(pid, SIGTERM);
                     return false;
                   },
                   kAccBusStartKeys));
  });
  bool modes = false, marked = false;
  const std::string fifoA = TEST_sKeypadPipe(a);
  RESULT ra = a.Run(
      {"quit_sec", "240"}, 250000, 0,
      TEST_StartKeysThen(
          a,
          [&](pid_t pid, const std::string& out) {
            // The simulator joins both ports once head B has listed its own.
            if (!std::filesystem::exists(cwdB + "/serial_ports") || !sim.bRunning()) return true;
            if (!modes) {
              sim.Command("linkmode A 1");
              sim.Command("linkmode B 1");
              modes = true;
            }
            if (!bReadyB || !TEST_bHas(out, kTakingPart)) return true;
            if (!marked) marked = TEST_bPressKey(fifoA, DD_SLOT_MARK, 1) && TEST_bPressKey(fifoA, DD_SLOT_MARK, 0);
            if (!bStoredB) return true;
            kill(pid, SIGTERM);
            return false;
          },
          kAccBusStartKeys));
  bDone = true;
  headB.join();
  sim.Quit();
  const std::string requests = sReadFile(log);
  EXPECT_TRUE(TEST_bHas(ra.out, kTakingPart)) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(rb.out, kTakingPart)) << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(requests, "A: unit 3 write 369+17")) << requests;
  EXPECT_TRUE(TEST_bHas(requests, "link head A: waypoint added, 1 held")) << requests;
  EXPECT_TRUE(TEST_bHas(requests, "B: unit 3 read 369+20")) << requests;
  EXPECT_TRUE(TEST_bHas(rb.out, kStored)) << sDescribe(rb);
  EXPECT_FALSE(TEST_bHas(ra.out, kStored)) << "the waypoint came back to head A";
}

}  // namespace
