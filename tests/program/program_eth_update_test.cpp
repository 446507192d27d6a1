// The gateway's software update in the running unit, as a person meets it:
// a gateway of an older version is on the network (tools/eth_acc_sim on an
// address of its own), a card holding a newer gateway image and the unit's
// own update image is put in; the unit sends the image without a question
// and shows "Update Successful!", compared with its golden picture. The
// stand-in checks the image it received against the advertised size and
// check word. Then the question for an older image and a transfer that
// fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/golden.h"
#include "../support/key_walk.h"
#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/sd_card.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"

namespace fs = std::filesystem;

namespace {

// A rectangle of the screen given with y growing upward, as the unit
// draws: x0..x1, y0..y1 inclusive; its rows from the top.
std::vector<U16> Area(const std::vector<U16>& px, int x0, int y0, int x1, int y1) {
  if (px.size() != 800u * 600u) return {};
  return screenshot::Crop(px, x0, 599 - y1, x1 - x0 + 1, y1 - y0 + 1);
}

void vWriteGatewayImage(const std::string& path, size_t size, unsigned version) {
  std::string b(size, '\0');
  for (size_t i = 0; i < size; ++i) b[i] = (char)(i * 13 + 7);
  const char id[] = {'X', 'Y', 'Z', 'Z', 'Y', 110, 0, 0, 0};
  b.replace(16, sizeof id, id, sizeof id);
  const char ver[] = {'@', 'V', '@', 'e', '@', 'r', '@', 0, (char)version, (char)(version >> 8), 0, 0};
  b.replace(64, sizeof ver, ver, sizeof ver);
  std::ofstream(path, std::ios::binary) << b;
}

// The unit on its own address in the loopback network with a factory
// identity of its own; its screens are written to a folder, and a folder
// stands ready as its card.
struct FOLDERS {
  std::string screens, card;
};
FOLDERS xPrepare(CProgram& program, const OWN_ADDRESS& own) {
  program.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
  program.SetEnv("TESSIX_SLP_PORT", own.slp_port);
  program.SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
  program.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(own.address));
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const FOLDERS f{program.HostRoot() + "/../screen", program.HostRoot() + "/../card"};
  fs::create_directories(f.screens);
  program.SetEnv("TESSIX_SCREEN_DIR", f.screens);
  fs::create_directories(f.card);
  return f;
}

TEST(ProgramEthUpdate, ANewerGatewayImageOnACardIsSentAndReported) {
  CProgram program;
  const OWN_ADDRESS own = TEST_OwnAddress(), gateway = TEST_OwnAddress();
  const FOLDERS folders = xPrepare(program, own);
  const std::string& screens = folders.screens;
  const std::string& card = folders.card;
  vWriteGatewayImage(card + "/GW2100.BIN", 200001, 2100);
  std::ofstream(card + "/UNIT.BIN", std::ios::binary) << std::string(5000, 'u');
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  // The gateway stand-in runs beside the unit and ends by itself.
  const std::string sim = fs::path(TESSIX_BINARY).parent_path().string() + "/tools/eth_acc_sim";
  const std::string simLog = program.HostRoot() + "/../eth_acc_sim.log";
  const std::string command = "TESSIX_SLP_PORT=" + own.slp_port + " TESSIX_SLP_GROUP=127.255.255.255 " + sim +
                              " --address " + gateway.address + " --version 1000 --pieces 1023,65536" +
                              " --refuse-piece 1 --seconds 200 > " + simLog + " 2>&1";
  std::thread gw([&] { (void)system(command.c_str()); });
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartToView start(fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT},
                     CHART_VIEW_PRIORITY);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> finished;
  walk.Until("starting task #63 (ETHUPDATERTASK)")
      .Then([&](const std::string&) { TEST_vInsertCard(program.HostRoot(), fs::canonical(card).string()); })
      .Until("ETHUPDATE: NMEA2K Gateway image /mnt/mmc0/GW2100.BIN version 2100, 200001 bytes")
      .Until("ETHUPDATE: NMEA2K Gateway updated")
      .Screen(&finished);
  bool done = false;
  RESULT r = program.Run({"quit_sec", "180"}, 200000, 0,
                         TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
                                        walk, &done));
  gw.join();
  ASSERT_TRUE(done) << sDescribe(r) << "\n" << start.sStage() << "; " << walk.sStage();
  const std::string log = sReadFile(simLog);
  EXPECT_NE(log.find("ETHACC: WSWU 2100"), std::string::npos) << log;
  EXPECT_NE(log.find("ETHACC: piece refused"), std::string::npos) << log;
  EXPECT_NE(log.find("ETHACC: image of 200001 bytes, version 2100, check word ok"), std::string::npos) << log;
  // The unit's own update image is not offered as the unit's software.
  EXPECT_EQ(r.out.find("MMC: update image"), std::string::npos);
  const std::vector<U16> box = Area(finished, 140, 338, 659, 364);
  ASSERT_EQ(box.size(), 520u * 27u);
  ExpectMatchesGolden(box.data(), 520, 27, 520, "network/gateway_update_successful");
}

// An older image on the card: the unit asks first; the right cursor
// accepts, and "Updating Accessory:" stays up while the gateway stand-in
// holds back its connection. After "Update Successful!" a second gateway of
// an older version comes that asks for a piece size the unit refuses at
// every attempt: the unit gives up and shows "Software Download Failed".
// The question and the two boxes are compared with their golden pictures.
TEST(ProgramEthUpdate, AnOlderImageIsSentAfterTheQuestionAndARefusedTransferIsReported) {
  CProgram program;
  const OWN_ADDRESS own = TEST_OwnAddress(), gateway = TEST_OwnAddress();
  const FOLDERS folders = xPrepare(program, own);
  const std::string& screens = folders.screens;
  const std::string& card = folders.card;
  vWriteGatewayImage(card + "/GW1500.BIN", 70001, 1500);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string sim = fs::path(TESSIX_BINARY).parent_path().string() + "/tools/eth_acc_sim";
  const std::string hold = program.HostRoot() + "/../release";
  const std::string log1 = program.HostRoot() + "/../eth_acc_sim1.log";
  const std::string log2 = program.HostRoot() + "/../eth_acc_sim2.log";
  auto command = [&](const std::string& options, const std::string& log) {
    return "TESSIX_SLP_PORT=" + own.slp_port + " TESSIX_SLP_GROUP=127.255.255.255 " + sim + " --address " +
           gateway.address + " " + options + " --seconds 200 > " + log + " 2>&1";
  };
  std::thread newer([&] { (void)system(command("--version 2000 --hold " + hold, log1).c_str()); });
  std::thread older;
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartToView start(fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT},
                     CHART_VIEW_PRIORITY);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> question, updating, failed;
  walk.Until("starting task #63 (ETHUPDATERTASK)")
      .Then([&](const std::string&) { TEST_vInsertCard(program.HostRoot(), fs::canonical(card).string()); })
      .Until("ETHUPDATE: asking to put 1500 on NMEA2K Gateway (2000)")
      .Screen(&question)
      .Key(DD_SLOT_CURSOR_EAST, "ETHUPDATE: updating NMEA2K Gateway to 1500")
      .Until("ETHUPDATE: shows state 3")
      .Screen(&updating)
      .Then([&](const std::string&) { std::ofstream(hold) << "go"; })
      .Until("ETHUPDATE: NMEA2K Gateway updated")
      .Then([&](const std::string&) {
        newer.join();
        older = std::thread([&] { (void)system(command("--version 1000 --pieces 1023", log2).c_str()); });
      })
      .Until("ETHUPDATE: NMEA2K Gateway not updated")
      .Screen(&failed);
  bool done = false;
  RESULT r = program.Run({"quit_sec", "220"}, 240000, 0,
                         TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
                                        walk, &done));
  std::ofstream(hold) << "go";
  if (newer.joinable()) newer.join();
  if (older.joinable()) older.join();
  ASSERT_TRUE(done) << sDescribe(r) << "\n" << start.sStage() << "; " << walk.sStage();
  const std::string first = sReadFile(log1), second = sReadFile(log2);
  EXPECT_NE(first.find("ETHACC: WSWU 1500"), std::string::npos) << first;
  EXPECT_NE(first.find("ETHACC: image of 70001 bytes, version 9999, check word ok"), std::string::npos) << first;
  EXPECT_EQ(second.find("ETHACC: image of"), std::string::npos) << second;
  const struct {
    std::vector<U16> px;
    int w, h;
    const char* name;
  } shots[] = {
      {Area(question, 26, 240, 773, 359), 748, 120, "network/gateway_update_question"},
      {Area(updating, 140, 338, 659, 364), 520, 27, "network/gateway_updating"},
      {Area(failed, 140, 338, 659, 364), 520, 27, "network/accessory_update_failed"},
  };
  for (const auto& s : shots) {
    ASSERT_EQ(s.px.size(), (size_t)s.w * s.h) << s.name;
    ExpectMatchesGolden(s.px.data(), s.w, s.h, s.w, s.name);
  }
}

}  // namespace
