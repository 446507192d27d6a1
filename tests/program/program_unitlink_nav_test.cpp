// Two heads joined by the unit-link accessory: the bus simulator serves
// port 1 of head A (which has the accessory reprogrammed) and of head B.
// Once both sharing tasks follow the link (A taking part, as the link
// keeps its mode), the link raises head A's navigation-data attention as
// after a waypoint added on head B: A's driver hands the word to its
// sharing task, which reads the added waypoint's window and clears the
// bit, as the simulator's log shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/acc_bus_run.h"
#include "../support/golden.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/sha1_hex.h"
#include "../support/start_keys.h"
#include "data/conjunx_image.h"
#include "tests/support/link_heads.h"

namespace {

TEST(ProgramUnitLinkNav, TheOtherHeadsChangeIsReadThroughTheLink) {
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string &cwdA = heads.cwdA, &cwdB = heads.cwdB, &log = heads.log;
  CAccBusSim sim(cwdA, heads.sLinkArgs());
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
            // Only a head that takes part takes the other head's changes.
            if (!heads.bKeepModes(sim, 1, 0)) return true;
            if (!bFoundB || !TEST_bHas(out, "GATEWAY NAV: connection mode 1, taking part")) return true;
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

// One head whose link accessory reports version 4899: the driver
// downloads the generated image (the simulator checks it and runs its
// version, 4900, after the reset), showing "Reprogramming Conjunx" while
// the download runs, then finds the accessory again and drives it. (Its
// success box stands under the poller's boxes of the accessory lost and
// found at the reset: gateway_view_test holds its picture.) The link's
// second port is a terminal nobody answers on.
TEST(ProgramUnitLink, ReprogrammedWithItsMessage) {
  const int other = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(grantpt(other), 0);
  ASSERT_EQ(unlockpt(other), 0);
  const std::string otherPort = ptsname(other);
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, "--link-port " + otherPort + " --link-version 4899 --log " + log);
  CStartKeys start(kAccBusStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  std::vector<U16> during;
  long long programmingAt = 0;
  RESULT r = program.Run({"quit_sec", "200"}, 210000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, press)) return true;
    if (!sim.bRunning() || !TEST_bHas(out, "GATEWAY: reprogramming the link accessory (version 4899)")) return true;
    if (programmingAt == 0) programmingAt = now;
    // The box read while the download runs (it takes some seconds).
    if (!TEST_bHas(out, "GATEWAY: reprogramming done")) {
      if (during.empty() && now - programmingAt > 700) during = screenshot::ReadOnce(screens);
      return true;
    }
    if (!TEST_bHas(out.substr(out.find("GATEWAY: reprogramming done")), "GATEWAY: link ready")) return true;
    kill(pid, SIGTERM);
    return false;
  });
  sim.Quit();
  close(other);
  EXPECT_TRUE(TEST_bHas(r.out, "GATEWAY: link ready")) << sDescribe(r);
  const std::string requests = sReadFile(log);
  const std::string sha1 = TEST_sSha1Hex(s_u8gateway_code + CONJUNX_IMAGE_SKIPPED,
                                         CONJUNX_IMAGE_BYTES - CONJUNX_IMAGE_SKIPPED);
  EXPECT_TRUE(TEST_bHas(requests, "unit 3: image of 71552 bytes, check word good")) << requests.substr(0, 4000);
  EXPECT_TRUE(TEST_bHas(requests, sha1)) << requests.substr(0, 4000);
  EXPECT_TRUE(TEST_bHas(requests, "link head A: reset, software version 4900"));
  // Inside the message box (the screen's width less 30, centred).
  constexpr int kLeft = 17, kTop = 231, kWidth = 766, kHeight = 34;
  ASSERT_FALSE(during.empty()) << start.sStage();
  ExpectMatchesGolden(during.data() + kTop * 800 + kLeft, kWidth, kHeight, 800, "unitlink/program_reprogramming");
}

}  // namespace
