// A GPS on the external serial port of the running unit: started with the
// sonar stand-in into normal operation (MENU, cursor east, EXIT, EXIT past
// the quick setup), the unit's NMEA task owns serial port 0; a GGA and RMC
// log played by gpsfake and relayed (gpspipe -r, socat) into the port's
// pseudo-terminal makes the external GPS the position source, and the
// readout row of the sonar view shows the boat's position and course over
// ground from the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "../support/golden.h"
#include "../support/gps_relay.h"
#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/screen_shot.h"
#include "../support/start_keys.h"
#include "source/platform/host/host_png.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};
constexpr int SONAR_VIEW = 49;
// The readout row: the bottom 105 rows of the 800 x 600 screen.
constexpr int ROW_TOP = 495, ROW_HEIGHT = 105, WIDTH = 800;
constexpr const char* kGolden = "readouts/gps_fix_row";

std::string Line(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= (unsigned char)c;
  char tail[8];
  snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

std::string PortZero(const std::string& cwd) {
  std::ifstream in(cwd + "/serial_ports");
  int port = -1;
  std::string device, pty;
  while (in >> port >> device >> pty) {
    if (port == 0) return pty;
  }
  return "";
}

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

TEST(ProgramGpsFix, TheExternalGpsBecomesTheSourceAndTheReadoutsFollowTheLog) {
  CProgram program;
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  setenv("TESSIX_SCREEN_DIR", screens.c_str(), 1);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  // A boat going north at 5 knots, one fix a second of the receiver's time,
  // from 48 07.038 N to 48 07.057 N; the receiver then repeats its last fix
  // until the test has seen it on the screen.
  const std::string log = program.HostRoot() + "/../gps.log";
  {
    std::ofstream out(log);
    for (int fix = 0; fix < 170; ++fix) {
      const int at = fix < 20 ? fix : 19;
      char body[128];
      snprintf(body, sizeof body, "GPGGA,1236%02d,4807.%03d,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", at, 38 + at);
      out << Line(body);
      snprintf(body, sizeof body, "GPRMC,1236%02d,A,4807.%03d,N,01131.000,E,5.0,0.0,120326,,", at, 38 + at);
      out << Line(body);
    }
  }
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
  CStartToView start(fifo, kStartKeys, SONAR_VIEW);
  std::unique_ptr<CGpsRelay> relay;
  bool alive = false, shown = false;
  long long aliveAt = 0;
  std::vector<U16> row, last;
  int same = 0;
  std::filesystem::file_time_type seen{};
  RESULT r = program.Run({"quit_sec", "90"}, 100000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    const bool inView = start.bStep(out, now);
    if (out.find("UART: port 0 taken over by task 19") == std::string::npos ||
        out.find("NMEA: running in system state 3") == std::string::npos) {
      return true;
    }
    if (!relay) relay = std::make_unique<CGpsRelay>(log, PortZero(program.HostRoot() + "/../cwd"), 0.1);
    if (!alive && out.find("NMEA: position source 6 alive") != std::string::npos) {
      alive = true;
      aliveAt = now;
    }
    if (!alive || !inView) return true;
    // Each new screen of the sonar view: its readout row is looked at until
    // it shows the log's last fix.
    if (!screenshot::CopyNew(screens, &seen) || !bReadRow(screens + "/shot.png", &row)) return true;
    if (bUpdate) {
      // Settled on the repeated last fix: three screens in a row alike,
      // once the moving part of the log (4 s) has been played.
      same = row == last ? same + 1 : 0;
      last = row;
      shown = same >= 2 && now - aliveAt > 6000;
    } else {
      shown = row == golden;
    }
    if (shown) kill(pid, SIGTERM);  // the picture is all the rest of this run is for
    return !shown;
  });
  unsetenv("TESSIX_SCREEN_DIR");
  ASSERT_TRUE(alive) << sDescribe(r);
  // The unit has its address from the start: mailbox 19 joins the network
  // message layer once.
  const std::string registered = "NMEA: registered with the message layer on port 50560";
  const size_t at = r.out.find(registered);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(r.out.find(registered, at + 1), std::string::npos);
  EXPECT_EQ(r.signal, 0) << sDescribe(r);  // switched off by the test, not crashed
  ASSERT_EQ((size_t)WIDTH * ROW_HEIGHT, row.size()) << "no screen of the sonar view\n" << sDescribe(r);
  // Depth, the position and course over ground of the last fix, the supply.
  if (bUpdate || !shown) ExpectMatchesGolden(row.data(), WIDTH, ROW_HEIGHT, WIDTH, kGolden);
  EXPECT_TRUE(shown) << "the readout row never showed the log's last fix";
}

}  // namespace
