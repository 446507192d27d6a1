// A GPS on the external serial port of the running unit: started with the
// sonar stand-in into normal operation (MENU, cursor east, EXIT, EXIT past
// the quick setup), the unit's NMEA task owns serial port 0; a GGA and RMC
// log played by gpsfake and relayed (gpspipe -r, socat) into the port's
// pseudo-terminal makes the external GPS the position source.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "../support/gps_relay.h"
#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};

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

TEST(ProgramGpsFix, SentencesOnPortZeroMakeTheExternalGpsTheSource) {
  CProgram program;
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  // A boat going north at 5 knots, one fix a second of the receiver's time.
  const std::string log = program.HostRoot() + "/../gps.log";
  {
    std::ofstream out(log);
    for (int fix = 0; fix < 20; ++fix) {
      char body[128];
      snprintf(body, sizeof body, "GPGGA,1236%02d,4807.%03d,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", fix, 38 + fix);
      out << Line(body);
      snprintf(body, sizeof body, "GPRMC,1236%02d,A,4807.%03d,N,01131.000,E,5.0,0.0,120326,,", fix, 38 + fix);
      out << Line(body);
    }
  }
  size_t next = 0;
  long long due = 0;
  std::unique_ptr<CGpsRelay> relay;
  bool alive = false;
  RESULT r = program.Run({"quit_sec", "60"}, 70000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (now < due) return true;
    if (next < kStartKeys.size()) {
      const char* awaited = next + 1 < kStartKeys.size() ? "STARTUP: transducer" : "STARTUP: quick setup shown";
      if (out.find(awaited) != std::string::npos) {
        if (TEST_bPressKey(fifo, kStartKeys[next], 1) && TEST_bPressKey(fifo, kStartKeys[next], 0)) next++;
        due = now + 700;
      }
      return true;
    }
    if (out.find("UART: port 0 taken over by task 19") == std::string::npos ||
        out.find("NMEA: running in system state 3") == std::string::npos) {
      return true;
    }
    if (out.find("NMEA: position source 6 alive") != std::string::npos) {
      alive = true;
      kill(pid, SIGTERM);
      return false;
    }
    if (!relay) relay = std::make_unique<CGpsRelay>(log, PortZero(program.HostRoot() + "/../cwd"), 0.1);
    return true;
  });
  ASSERT_TRUE(alive) << sDescribe(r);
  // The unit has its address from the start: mailbox 19 joins the network
  // message layer once.
  const std::string registered = "NMEA: registered with the message layer on port 50560";
  const size_t at = r.out.find(registered);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(r.out.find(registered, at + 1), std::string::npos);
  EXPECT_EQ(r.signal, 0) << sDescribe(r);  // switched off by the test, not crashed
}

}  // namespace
