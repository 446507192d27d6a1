// An AIS receiver on serial port 2 of the running unit: started with the
// sonar stand-in into normal operation (MENU, cursor east, EXIT) with the
// quick setup done and the AIS display switched on in the saved settings,
// the unit decodes the AIVDM sentences written into the port's
// pseudo-terminal: a static-data report in two sentences enters the target
// pool, then a position report of a second vessel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/ais_encode.h"
#include "../support/program_run.h"
#include "../support/seed_store.h"
#include "../support/serial_far_end.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};

std::string Lines(const std::vector<std::string>& sentences) {
  std::string out;
  for (const std::string& s : sentences) out += "!" + s + "\r\n";
  return out;
}

TEST(ProgramAis, SentencesOnPortTwoEnterTheTargetPool) {
  CProgram program;
  // Quick setup done, AIS display on.
  SeedStore(program.HostRoot() + "/../cwd", {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SAIS", 1}});
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  aistest::Static5 v;
  v.mmsi = 244000001, v.name = "ALPHA", v.callsign = "PA1234", v.shiptype = 70, v.bow = 50, v.stern = 10;
  v.port = 5, v.starboard = 5, v.destination = "ROTTERDAM";
  const std::string staticData = Lines(aistest::Sentences(aistest::Msg5(v), 4));
  aistest::PosA p;
  p.mmsi = 211000002, p.lat = 32654602, p.lon = -2360416, p.sog = 100, p.cog = 900, p.heading = 90;
  const std::string position = Lines(aistest::Sentences(aistest::Msg123(p), 0));
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  long long due = 0;
  int fd = -1;
  bool first = false, second = false;
  RESULT r = program.Run({"quit_sec", "60"}, 70000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, press) || now < due) return true;
    if (out.find("NMEA: running in system state 3") == std::string::npos) return true;
    first = out.find("AIS: new target from source 11, 1 held") != std::string::npos;
    second = out.find("AIS: new target from source 11, 2 held") != std::string::npos;
    if (second) {
      kill(pid, SIGTERM);
      return false;
    }
    if (fd < 0) {
      fd = TEST_nOpenSerialPty(TEST_sSerialPty(program.HostRoot() + "/../cwd", 2));
    }
    // The static report until it is held, then the second vessel's position.
    const std::string& text = first ? position : staticData;
    if (fd >= 0) (void)!write(fd, text.data(), text.size());
    due = now + 250;
    return true;
  });
  if (fd >= 0) close(fd);
  EXPECT_TRUE(first) << sDescribe(r);
  EXPECT_TRUE(second) << sDescribe(r);
  EXPECT_EQ(r.signal, 0) << sDescribe(r);  // switched off by the test, not crashed
}

}  // namespace
