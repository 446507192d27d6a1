// Two units on loopback share one GPS: unit A has a receiver on serial port
// 0 (a log played by gpsfake into the port's pseudo-terminal), unit B takes
// A's external GPS (TESSIX_GPS_SERVER) and parses A's sentences as its
// network GPS. B is then killed: A drops it as a client and forwards nothing
// more to it.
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

#include "../support/gps_relay.h"
#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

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


TEST(ProgramGpsShare, ClientFollowsTheServersGpsAndAKilledClientIsDropped) {
  CProgram a, b;
  const OWN_ADDRESS ownA = TEST_OwnAddress(), ownB = TEST_OwnAddress();
  a.SetEnv("TESSIX_UNIT_ADDRESS", ownA.address);
  a.SetEnv("TESSIX_SLP_PORT", ownA.slp_port);
  b.SetEnv("TESSIX_UNIT_ADDRESS", ownB.address);
  b.SetEnv("TESSIX_SLP_PORT", ownB.slp_port);
  b.SetEnv("TESSIX_GPS_SERVER", ownA.address);
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", "depth 12\npresent yes\n");
  sonartest::Standin standinB(b.HostRoot() + "/dev/sonar0", b.HostRoot() + "/../standin", "depth 12\npresent yes\n");
  // A boat going north, a fix every half second for five minutes.
  const std::string log = a.HostRoot() + "/../gps.log";
  {
    std::ofstream out(log);
    for (int fix = 0; fix < 600; ++fix) {
      char body[128];
      snprintf(body, sizeof body, "GPGGA,12%02d%02d,4807.%03d,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", fix / 120,
               fix / 2 % 60, fix);
      out << Line(body);
      snprintf(body, sizeof body, "GPRMC,12%02d%02d,A,4807.%03d,N,01131.000,E,5.0,0.0,120326,,", fix / 120,
               fix / 2 % 60, fix);
      out << Line(body);
    }
  }
  std::unique_ptr<CGpsRelay> relay;
  std::atomic<bool> clientAlive{false}, clientKilled{false}, over{false};
  long long killedAt = 0;
  RESULT ra, rb;
  auto pollA = [&](pid_t pid, const std::string& out) {
    if (!relay && Has(out, "NMEA: running in system state 3") && Has(out, "UART: port 0 taken over by task 19")) {
      relay = std::make_unique<CGpsRelay>(log, PortZero(a.HostRoot() + "/../cwd"), 0.25);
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
  auto pollB = [&](pid_t pid, const std::string& out) {
    if (Has(out, "NMEA: position source 4 alive")) {
      clientAlive = true;
      clientKilled = true;
      kill(pid, SIGKILL);
      return false;
    }
    return !over;
  };
  std::thread ta([&] { ra = a.Run({"quit_sec", "100"}, 110000, 0, TEST_StartKeysThen(a, pollA)); });
  sleep(2);
  std::thread tb([&] { rb = b.Run({"quit_sec", "100"}, 110000, 0, TEST_StartKeysThen(b, pollB)); });
  tb.join();
  if (!clientKilled) over = true;
  ta.join();
  ASSERT_TRUE(clientAlive) << sDescribe(rb) << "\n----\n" << sDescribe(ra);
  EXPECT_TRUE(Has(rb.out, "slp client: GPS from " + ownA.address)) << sDescribe(rb);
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
