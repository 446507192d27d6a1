// Two units on loopback share one GPS: unit A has a receiver on serial port
// 0 (a log played by gpsfake into the port's pseudo-terminal), unit B takes
// A's external GPS (chosen through TESSIX_GPS_SERVER, found by service
// discovery) and parses A's sentences as its
// network GPS: B, on its sonar view, shows in its readout row the position
// and course the log ends on (the boat goes north from 48 07.038 N to
// 48 07.057 N, then its receiver repeats the last fix). B is then killed:
// A drops it as a client and forwards nothing more to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/golden.h"
#include "../support/gps_relay.h"
#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/serial_far_end.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/platform/host/host_png.h"

namespace {

constexpr int SONAR_VIEW = 49;
// The readout row: the bottom 105 rows of the 800 x 600 screen, the same
// as with the receiver on the unit's own port.
constexpr int ROW_TOP = 495, ROW_HEIGHT = 105, WIDTH = 800;
constexpr const char* kGolden = "readouts/gps_fix_row";

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// The readout row of a screen picture; false while the picture cannot be
// read (it may be written at that moment).
bool bReadRow(const std::string& path, std::vector<U16>* pRow) {
  std::vector<U16> px;
  int w = 0, h = 0;
  std::string error;
  if (!HOST_bReadPng565(path.c_str(), &px, &w, &h, &error) || w != WIDTH || h != ROW_TOP + ROW_HEIGHT) return false;
  pRow->assign(px.begin() + (ptrdiff_t)ROW_TOP * WIDTH, px.end());
  return true;
}

TEST(ProgramGpsShare, ClientFollowsTheServersGpsAndAKilledClientIsDropped) {
  CProgram a, b;
  const OWN_ADDRESS ownA = TEST_OwnAddress(), ownB = TEST_OwnAddress();
  a.SetEnv("TESSIX_UNIT_ADDRESS", ownA.address);
  a.SetEnv("TESSIX_SLP_PORT", ownA.slp_port);
  a.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(ownA.address));
  b.SetEnv("TESSIX_UNIT_ADDRESS", ownB.address);
  b.SetEnv("TESSIX_SLP_PORT", ownA.slp_port);
  b.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(ownB.address));
  for (CProgram* p : {&a, &b}) p->SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
  b.SetEnv("TESSIX_GPS_SERVER", ownA.address);
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", "depth 12\npresent yes\n");
  sonartest::Standin standinB(b.HostRoot() + "/dev/sonar0", b.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string screens = b.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  b.SetEnv("TESSIX_SCREEN_DIR", screens);
  // A boat going north at 5 knots, a fix every half second of the test's
  // time, from 48 07.038 N to 48 07.057 N; the receiver then repeats its
  // last fix, for five minutes in all.
  const std::string log = a.HostRoot() + "/../gps.log";
  TEST_vWriteNorthboundGpsLog(log);
  const bool bUpdate = getenv("TESSIX_UPDATE_GOLDEN") != nullptr && std::string(getenv("TESSIX_UPDATE_GOLDEN")) == "1";
  std::vector<U16> golden;
  if (!bUpdate) {
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(HOST_bReadPng565((std::string(TESSIX_SOURCE_DIR "/tests/golden/") + kGolden + ".png").c_str(),
                                 &golden, &w, &h, &error))
        << error;
    ASSERT_EQ(w, WIDTH);
    ASSERT_EQ(h, ROW_HEIGHT);
  }
  std::unique_ptr<CGpsRelay> relay;
  std::atomic<bool> clientAlive{false}, clientKilled{false}, over{false};
  long long killedAt = 0;
  RESULT ra, rb;
  auto pollA = [&](pid_t pid, const std::string& out) {
    if (!relay && Has(out, "NMEA: running in system state 3") && Has(out, "UART: port 0 taken over by task 19")) {
      relay = std::make_unique<CGpsRelay>(log, TEST_sSerialPty(a.HostRoot() + "/../cwd", 0), 0.25);
    }
    // Dropped: by the failed sends or by the lost connection; then a few
    // seconds more show that nothing is sent to it any longer.
    if (clientKilled && killedAt == 0) killedAt = llRealMs();
    if (clientKilled && llRealMs() - killedAt > 8000) over = true;
    if (over) {
      kill(pid, SIGKILL);
      return false;
    }
    return true;
  };
  // B: to its sonar view; once its network GPS is alive, each new screen's
  // readout row is looked at until it shows the log's last fix.
  std::filesystem::create_directories(b.HostRoot() + "/dev/input");
  mkfifo((b.HostRoot() + "/dev/input/event0").c_str(), 0600);
  // B takes A's 2D sonar as well: while it changes over, its sonar views
  // are gone for a moment and the unit moves on from them, so B steps to
  // its sonar view only once A's sonar is connected.
  const std::string keypadB = b.HostRoot() + "/dev/input/event0";
  const CStartKeys::PRESS pressB = TEST_PressInto(keypadB);
  CStartKeys startB({DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT});
  CViewSteps steps(keypadB, SONAR_VIEW);
  bool sonarShared = false;
  std::vector<U16> row, last;
  int same = 0;
  long long aliveAt = 0;
  bool shown = false;
  std::filesystem::file_time_type seen{};
  auto pollB = [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (over) return false;
    if (!clientAlive && Has(out, "NMEA: position source 4 alive")) {
      clientAlive = true;
      aliveAt = now;
    }
    if (!startB.bStep(out, now, pressB)) return true;
    if (!sonarShared) sonarShared = Has(out, "sonar share: source 0 connected") || (aliveAt != 0 && now - aliveAt > 30000);
    const bool inView = sonarShared && steps.bStep(out, now);
    if (!clientAlive || !inView) return true;
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(screens + "/screen.png", ec);
    if (ec || t == seen) return true;
    seen = t;
    std::filesystem::copy_file(screens + "/screen.png", screens + "/shot.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || !bReadRow(screens + "/shot.png", &row)) return true;
    if (bUpdate) {
      // Settled on the repeated last fix: three screens in a row alike,
      // once the moving part of the log (10 s) has been played.
      same = row == last ? same + 1 : 0;
      last = row;
      shown = same >= 2 && now - aliveAt > 12000;
    } else {
      shown = row == golden;
    }
    if (!shown) return true;
    clientKilled = true;
    kill(pid, SIGKILL);
    return false;
  };
  std::thread ta([&] { ra = a.Run({"quit_sec", "180"}, 200000, 0, TEST_StartKeysThen(a, pollA)); });
  sleep(2);
  std::thread tb([&] { rb = b.Run({"quit_sec", "180"}, 200000, 0, pollB); });
  tb.join();
  if (!clientKilled) over = true;
  ta.join();
  ASSERT_TRUE(clientAlive) << sDescribe(rb) << "\n----\n" << sDescribe(ra);
  // B showed the position and course the server's log ends on.
  ASSERT_EQ((size_t)WIDTH * ROW_HEIGHT, row.size()) << "no screen of B's sonar view\n" << sDescribe(rb);
  if (bUpdate || !shown) ExpectMatchesGolden(row.data(), WIDTH, ROW_HEIGHT, WIDTH, kGolden);
  EXPECT_TRUE(shown) << "B's readout row never showed the log's last fix\n" << sDescribe(rb);
  // B's GPS choice names A by its unit number (the address's last three
  // octets) and is connected through A's advertised GPS service.
  unsigned o[4] = {};
  sscanf(ownA.address.c_str(), "%u.%u.%u.%u", &o[0], &o[1], &o[2], &o[3]);
  char unitA[8];
  snprintf(unitA, sizeof unitA, "%06X", o[1] << 16 | o[2] << 8 | o[3]);
  EXPECT_TRUE(Has(rb.out, "slp client: SNGP register with " + std::string(unitA) + " at " + ownA.address + ":50560"))
      << sDescribe(rb);
  EXPECT_TRUE(Has(rb.out, "T_NMEA_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply OK!")) << sDescribe(rb);
  EXPECT_TRUE(Has(ra.out, "T_NMEA_bHandleNewDataRequest: nmeaRequest->registerFlag = 1 nmeaRequest->source = 6"))
      << sDescribe(ra);
  // The killed client is dropped once, whichever way A learns of it.
  const bool failed = Has(ra.out, "T_NMEA_bSendToNetworkDestinations: U_GMSG_bSendMsgNoReply failed");
  const bool lost = Has(ra.out, "T_NMEA_bHandlePeerDisconnect: Client connection lost!");
  EXPECT_TRUE(failed || lost) << sDescribe(ra);
  const std::string drop = "T_NMEA_bSendToNetworkDestinations: U_GMSG_bSendMsgNoReply failed";
  const size_t at = ra.out.find(drop);
  if (at != std::string::npos) EXPECT_EQ(ra.out.find(drop, at + 1), std::string::npos);
}

}  // namespace
