// The gateway's software update in the running unit, as a person meets it:
// a gateway of an older version is on the network (tools/eth_acc_sim on an
// address of its own), a card holding a newer gateway image and the unit's
// own update image is put in; the unit sends the image without a question
// and shows "Update Successful!", compared with its golden picture. The
// stand-in checks the image it received against the advertised size and
// check word.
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

TEST(ProgramEthUpdate, ANewerGatewayImageOnACardIsSentAndReported) {
  CProgram program;
  const OWN_ADDRESS own = TEST_OwnAddress(), gateway = TEST_OwnAddress();
  program.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
  program.SetEnv("TESSIX_SLP_PORT", own.slp_port);
  program.SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
  program.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(own.address));
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string card = program.HostRoot() + "/../card";
  fs::create_directories(card);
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

}  // namespace
