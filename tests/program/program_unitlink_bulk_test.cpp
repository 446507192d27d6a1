// Two heads taking part in the sharing through the unit-link accessory (as
// in program_unitlink_share_test): a card pushed into head A's slot and
// loaded there reaches head B. A's import hands what it added to its
// sharing task, which writes it to the link in a bulk run with the link
// tracking it and then asks the other head to take the changes (command
// 4); B reads the link's tracking table and the added slots in a tracked
// run of its own and stores them.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/acc_bus_run.h"
#include "../support/program_run.h"
#include "../support/start_keys.h"
#include "tests/support/link_heads.h"
#include "tests/support/nav_card.h"

namespace {

using namespace navcard;

constexpr const char* kTakingPart = "GATEWAY NAV: connection mode 1, taking part";
constexpr const char* kBulkAdd = "GATEWAY NAV: run of kind 5 complete";
constexpr const char* kTracked = "GATEWAY NAV: run of kind 4 complete";

TEST(ProgramUnitLinkBulk, ACardLoadedOnOneHeadReachesTheOther) {
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string &cwdA = heads.cwdA, &cwdB = heads.cwdB, &log = heads.log;
  const std::string rootA = a.HostRoot();
  std::filesystem::create_directories(rootA + "/../navcard");
  const std::string card = std::filesystem::canonical(rootA + "/../navcard").string();
  vWriteCard(card + "/TESSIX");
  const std::string screens = rootA + "/../screen";
  std::filesystem::create_directories(screens);
  a.SetEnv("TESSIX_SCREEN_DIR", screens);
  std::filesystem::create_directories(rootA + "/mnt/mmc0");
  auto sdcard = [&](const std::string& args) {
    const std::string cmd =
        "TESSIX_HOST_ROOT='" + rootA + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh " + args + " >/dev/null";
    return system(cmd.c_str()) == 0;
  };
  CAccBusSim sim(cwdA, heads.sLinkArgs());
  std::atomic<bool> bDone{false}, bReadyB{false}, bTrackedB{false};
  RESULT rb;
  std::thread headB([&] {
    rb = b.Run({"quit_sec", "300"}, 310000, 0,
               TEST_StartKeysThen(
                   b,
                   [&](pid_t pid, const std::string& out) {
                     if (TEST_bHas(out, kTakingPart)) bReadyB = true;
                     if (TEST_bHas(out, kTracked)) bTrackedB = true;
                     if (!bDone) return true;
                     kill(pid, SIGTERM);
                     return false;
                   },
                   kAccBusStartKeys));
  });
  enum { JOIN, INSERT, ASK, ANSWER, LOADED } phase = JOIN;
  bool tool = true;
  long long asked = 0, due = 0;
  const std::string fifoA = TEST_sKeypadPipe(a);
  RESULT ra = a.Run(
      {"quit_sec", "300"}, 310000, 0,
      TEST_StartKeysThen(
          a,
          [&](pid_t pid, const std::string& out) {
            const long long now = llRealMs();
            if (now < due) return true;
            switch (phase) {
              case JOIN:
                // The simulator joins both ports once head B has listed its own.
                if (!std::filesystem::exists(cwdB + "/serial_ports") || !sim.bRunning()) return true;
                sim.Command("linkmode A 1");
                sim.Command("linkmode B 1");
                phase = INSERT;
                return true;
              case INSERT:
                if (!bReadyB || !TEST_bHas(out, kTakingPart)) return true;
                tool = sdcard("insert 0 '" + card + "'") && tool;
                phase = ASK;
                return true;
              case ASK:
                if (!TEST_bHas(out, "NAV_DATA: asking to import the card in slot 0")) return true;
                asked = now;
                phase = ANSWER;
                return true;
              case ANSWER:
                // The key once the question is drawn (10 s at most).
                if (!bBoxShown(vQuestionBox(screens)) && now - asked < 10000) {
                  due = now + 100;
                  return true;
                }
                if (TEST_bPressKey(fifoA, DD_SLOT_CURSOR_EAST, 1) && TEST_bPressKey(fifoA, DD_SLOT_CURSOR_EAST, 0))
                  phase = LOADED;
                return true;
              case LOADED:
                if (!bTrackedB) return true;
                kill(pid, SIGTERM);
                return false;
            }
            return true;
          },
          kAccBusStartKeys));
  bDone = true;
  headB.join();
  sim.Quit();
  const std::string requests = sReadFile(log);
  EXPECT_TRUE(tool) << "tools/sdcard.sh failed";
  EXPECT_TRUE(TEST_bHas(ra.out, "NAV_DATA: Loaded ")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(ra.out, "GATEWAY NAV: bulk add of 3 waypoint(s) and 1 route(s) handed over")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(ra.out, kBulkAdd)) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(requests, "link head A: tracked run asked of the other head")) << requests;
  EXPECT_TRUE(TEST_bHas(requests, "B: unit 3 read 20480+")) << requests;
  EXPECT_TRUE(TEST_bHas(requests, "B: unit 3 read 12288+15")) << requests;
  EXPECT_TRUE(TEST_bHas(rb.out, kTracked)) << sDescribe(rb);
}

}  // namespace
