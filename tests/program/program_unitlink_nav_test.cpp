// Two heads joined by the unit-link accessory: the bus simulator serves
// port 1 of head A (which has the accessory reprogrammed) and of head B.
// Once both sharing tasks follow the link, the link raises head A's
// navigation-data attention as after a waypoint added on head B: A's
// driver hands the word to its sharing task, which reads the added
// waypoint's window and clears the bit, as the simulator's log shows.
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

TEST(ProgramUnitLinkNav, TheOtherHeadsChangeIsReadThroughTheLink) {
  CProgram a, b;
  const OWN_ADDRESS ownA = TEST_OwnAddress(), ownB = TEST_OwnAddress();
  TEST_vPrepareLinkHead(a, ownA, ownA);
  TEST_vPrepareLinkHead(b, ownB, ownA);
  b.SetEnv("TESSIX_SONAR", "0");
  const std::string cwdA = a.HostRoot() + "/../cwd", cwdB = b.HostRoot() + "/../cwd";
  const std::string log = a.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwdA, "--link-ports " + cwdB + "/serial_ports --log " + log);
  std::atomic<bool> bDone{false}, bFoundB{false};
  RESULT rb;
  std::thread headB([&] {
    rb = b.Run({"quit_sec", "240"}, 250000, 0,
               TEST_StartKeysThen(
                   b,
                   [&](pid_t pid, const std::string& out) {
                     if (TEST_bHas(out, "GATEWAY NAV: link found")) bFoundB = true;
                     if (!bDone) return true;
                     kill(pid, SIGTERM);
                     return false;
                   },
                   kAccBusStartKeys));
  });
  bool asked = false;
  RESULT ra = a.Run(
      {"quit_sec", "240"}, 250000, 0,
      TEST_StartKeysThen(
          a,
          [&](pid_t pid, const std::string& out) {
            // The simulator joins both ports once head B has listed its own.
            if (!std::filesystem::exists(cwdB + "/serial_ports") || !sim.bRunning()) return true;
            if (!bFoundB || !TEST_bHas(out, "GATEWAY NAV: link found")) return true;
            if (!asked) {
              sim.Command("navattn A 0x0001");
              asked = true;
            }
            if (!TEST_bHas(sReadFile(log), "unit 3 write 70+1")) return true;
            kill(pid, SIGTERM);
            return false;
          },
          kAccBusStartKeys));
  bDone = true;
  headB.join();
  sim.Quit();
  const std::string requests = sReadFile(log);
  EXPECT_TRUE(TEST_bHas(requests, "unit 3 read 369+20")) << requests;
  EXPECT_TRUE(TEST_bHas(requests, "unit 3 write 70+1")) << requests;
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY NAV: link found")) << sDescribe(rb);
  EXPECT_FALSE(TEST_bHas(requests.substr(0, requests.find("unit 3 write 70+1")), "B: unit 3 read 369+20"))
      << "head B's attention was not raised";
}

}  // namespace
