// NMEA 0183 output of the running unit, switched on in the menus. Started
// with the sonar stand-in (bottom at 12 m) into normal operation (MENU,
// cursor east, EXIT) with the quick setup done, the unit hears a GPS on
// port 0 (a fix a second at 48 07.038 N 011 31.000 E, 5.0 kn over ground
// on 84.4 degrees); a person opens the main menu (MENU twice), goes to the
// Setup tab and down to "NMEA 0183 Output", turns it on (cursor east) and
// leaves the menus. The far end of port 0 then reads the unit's sentences:
// every checksum good to gpsdecode (which passes on only sentences with a
// good checksum), every sentence of the rotation there, and the fields
// read back here: the depth below the surface from the sonar, and the
// receiver's position, time, speed and course in the position sentences
// (the speed task makes the GPS speed the boat's speed); gpsd, fed the same
// sentences, reads a fix from them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/gpsd_decode.h"
#include "../support/gpsdecode_check.h"
#include "../support/key_walk.h"
#include "../support/program_run.h"
#include "../support/seed_store.h"
#include "../support/serial_far_end.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};

std::string Fix(int k) {
  char body[128];
  std::string out;
  snprintf(body, sizeof body, "GPGGA,1200%02d,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", k % 60);
  out += TEST_sNmeaSentence(body);
  snprintf(body, sizeof body, "GPRMC,1200%02d,A,4807.038,N,01131.000,E,5.0,84.4,120326,,", k % 60);
  return out + TEST_sNmeaSentence(body);
}

// Fields of a sentence (without "$" and "*hh"), the empty last one kept.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream s(line.substr(1, line.find('*') - 1));
  for (std::string x; std::getline(s, x, ',');) f.push_back(x);
  if (line[line.find('*') - 1] == ',') f.push_back("");
  return f;
}

TEST(ProgramNmeaOut, SwitchedOnInTheMenusTheSentencesReachTheFarEnd) {
  CProgram program;
  const std::string cwd = program.HostRoot() + "/../cwd";
  SeedStore(cwd, {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}});
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  // The main menu, its Setup tab, down to NMEA 0183 Output, on (the far
  // end's reading before it is kept), out of the menus.
  size_t beforeOn = 0;  // how much the far end had read before the output was turned on
  std::string heard;
  CKeyWalk walk(fifo);
  walk.MainMenu()
      .Tab("Setup")
      .Row("NMEA 0183 Output")
      .Then([&](const std::string&) { beforeOn = heard.size(); })
      .Key(DD_SLOT_CURSOR_EAST, "NMEA: output on")
      .Press(DD_SLOT_EXIT)
      .Press(DD_SLOT_EXIT);
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  long long gpsDue = 0;
  int gps = -1, k = 0;
  size_t onAt = std::string::npos;  // how much the far end had read when the output went on
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = heard.find(what, onAt); at != std::string::npos; at = heard.find(what, at + 1)) ++n;
    return n;
  };
  RESULT r = program.Run({"quit_sec", "100"}, 110000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, startPress)) return true;
    if (out.find("UART: port 0 taken over by task 19") == std::string::npos ||
        out.find("NMEA: running in system state 3") == std::string::npos) {
      return true;
    }
    if (gps < 0) gps = TEST_nOpenSerialPty(TEST_sSerialPty(cwd, 0), O_NONBLOCK);
    if (gps < 0) return true;
    char buffer[512];
    for (ssize_t n; (n = read(gps, buffer, sizeof buffer)) > 0;) heard.append(buffer, (size_t)n);
    // The GPS: a fix a second.
    if (now >= gpsDue) {
      const std::string fix = Fix(k++);
      (void)!write(gps, fix.data(), fix.size());
      gpsDue = now + 1000;
    }
    // The menus once the GPS is found (its Nav tab is there then) and its
    // speed taken as the boat's (the units and the trip log are on the
    // Setup tab then).
    if (out.find("NMEA: position source 6 alive") == std::string::npos ||
        out.find("SPEED: speed detected") == std::string::npos) {
      return true;
    }
    if (!walk.bStep(out, now)) {
      if (walk.bFailed()) {
        ADD_FAILURE() << walk.sStage();
        kill(pid, SIGTERM);
        return false;
      }
      return true;
    }
    if (onAt == std::string::npos) {
      if (out.find("NMEA: output on") != std::string::npos) onAt = heard.size();
      return true;
    }
    // Two whole rotations of the output after it went on.
    if (count("$INGLL,") >= 2 && count("$INZDA,") >= 2 && count("$INRMC,") >= 4) {
      kill(pid, SIGTERM);
      return false;
    }
    return true;
  });
  if (gps >= 0) close(gps);
  EXPECT_EQ(r.signal, 0) << sDescribe(r);  // switched off by the test, not crashed
  ASSERT_NE(onAt, std::string::npos) << "the output never went on\n" << sDescribe(r);
  // Nothing went out before the menu turned the output on.
  EXPECT_EQ(heard.substr(0, beforeOn).find("$IN"), std::string::npos) << heard.substr(0, beforeOn);
  std::vector<std::string> lines;
  {
    // Whole lines only: the unit may have been stopped in the middle of one.
    std::istringstream in(heard.substr(onAt, heard.rfind("\r\n") + 2 - onAt));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The unit's binary commands to the receiver share the line: each
      // sentence from its "$" on.
      const size_t dollar = line.find('$');
      if (dollar != std::string::npos) lines.push_back(line.substr(dollar));
    }
  }
  // The first line may have been read from its middle; every other one has
  // a good checksum.
  if (!lines.empty()) lines.erase(lines.begin());
  ASSERT_FALSE(lines.empty()) << sDescribe(r);
  EXPECT_EQ(TEST_GpsdecodeAccepted(lines), lines);
  // Each sentence of the rotation is there, the position sentences with
  // the receiver's fix (its last second may have been sent before the
  // unit's last sentences); no heading sensor, no heading; the depth below
  // the surface is the sonar's 12 m with no offset.
  std::map<std::string, std::vector<std::string>> last;
  for (const std::string& l : lines) {
    if (l.rfind("$IN", 0) == 0 && l.find('*') != std::string::npos) last[l.substr(3, 3)] = Fields(l);
  }
  for (const char* type : {"RMC", "GGA", "GLL", "VTG", "ZDA", "HDT", "DPT"}) {
    ASSERT_TRUE(last.count(type)) << type << "\n" << heard.substr(onAt);
  }
  auto expectTime = [](const std::string& hhmmss, const char* type) {
    EXPECT_EQ(hhmmss.size() >= 6 ? hhmmss.substr(0, 4) : hhmmss, "1200") << type << " " << hhmmss;
  };
  auto expectPosition = [](const std::vector<std::string>& f, size_t at, const char* type) {
    ASSERT_GT(f.size(), at + 3) << type;
    EXPECT_NEAR(atof(f[at].c_str()), 4807.038, 0.002) << type;
    EXPECT_EQ(f[at + 1], "N") << type;
    EXPECT_NEAR(atof(f[at + 2].c_str()), 1131.000, 0.002) << type;
    EXPECT_EQ(f[at + 3], "E") << type;
  };
  const std::vector<std::string>& rmc = last["RMC"];
  ASSERT_GE(rmc.size(), 10u) << heard.substr(onAt);
  expectTime(rmc[1], "RMC");
  EXPECT_EQ(rmc[2], "A");
  expectPosition(rmc, 3, "RMC");
  EXPECT_NEAR(atof(rmc[7].c_str()), 5.0, 0.05) << "knots over ground";
  EXPECT_NEAR(atof(rmc[8].c_str()), 84.4, 0.05) << "course";
  EXPECT_EQ(rmc[9], "120326");
  const std::vector<std::string>& gga = last["GGA"];
  expectTime(gga[1], "GGA");
  expectPosition(gga, 2, "GGA");
  EXPECT_EQ(gga[6], "1") << "a GPS fix";
  const std::vector<std::string>& gll = last["GLL"];
  expectPosition(gll, 1, "GLL");
  ASSERT_GE(gll.size(), 7u);
  expectTime(gll[5], "GLL");
  EXPECT_EQ(gll[6], "A");
  const std::vector<std::string>& vtg = last["VTG"];
  ASSERT_EQ(vtg.size(), 9u);
  EXPECT_NEAR(atof(vtg[1].c_str()), 84.4, 0.05);
  EXPECT_NEAR(atof(vtg[5].c_str()), 5.0, 0.05);
  EXPECT_NEAR(atof(vtg[7].c_str()), 5.0 * 1.852, 0.1);
  const std::vector<std::string>& zda = last["ZDA"];
  ASSERT_GE(zda.size(), 5u);
  expectTime(zda[1], "ZDA");
  EXPECT_EQ(zda[2] + zda[3] + zda[4], "12032026");
  EXPECT_EQ(last["HDT"], (std::vector<std::string>{"INHDT", "", "T"}));
  ASSERT_TRUE(last.count("DPT")) << heard.substr(onAt);
  ASSERT_EQ(last["DPT"].size(), 3u);
  EXPECT_NEAR(atof(last["DPT"][1].c_str()), 12.0, 0.5) << last["DPT"][1];
  EXPECT_EQ(last["DPT"][2], "0.0");
  // gpsd, fed the sentences as read here, reads the receiver's fix, speed
  // and course from them; no heading. It reports no depth: DPT is read
  // above.
  if (CGpsdDecoder::sBinary().empty()) {
    GTEST_SKIP() << "gpsd is not installed (Debian package gpsd, tools/install-deps.sh)";
  }
  const GPSD_DECODED d = TEST_GpsdDecode(program.HostRoot() + "/..", lines);
  ASSERT_TRUE(d.complete) << heard.substr(onAt);
  // The last fix gpsd reported from an RMC (the one sentence with position,
  // time, date, speed and course); the marker sentences that close the
  // group come after it.
  std::string tpv;
  for (const std::string& r : d.reports) {
    if (r.rfind("{\"class\":\"TPV\"", 0) == 0 && r.find("\"track\":") != std::string::npos) tpv = r;
  }
  double mode = -1, lat = 0, lon = 0, speed = 0, track = 0;
  ASSERT_TRUE(TEST_bJsonNumber(tpv, "mode", &mode)) << d.tpv;
  EXPECT_GE(mode, 2) << tpv;
  ASSERT_TRUE(TEST_bJsonNumber(tpv, "lat", &lat)) << tpv;
  ASSERT_TRUE(TEST_bJsonNumber(tpv, "lon", &lon)) << tpv;
  EXPECT_NEAR(lat, 48 + 7.038 / 60, 1e-4) << tpv;
  EXPECT_NEAR(lon, 11 + 31.0 / 60, 1e-4) << tpv;
  ASSERT_TRUE(TEST_bJsonNumber(tpv, "speed", &speed)) << tpv;
  EXPECT_NEAR(speed, 5.0 * 1852 / 3600, 0.05) << tpv;
  ASSERT_TRUE(TEST_bJsonNumber(tpv, "track", &track)) << tpv;
  EXPECT_NEAR(track, 84.4, 0.1) << tpv;
  EXPECT_EQ(TEST_sJsonString(tpv, "time").substr(0, 13), "2026-03-12T12") << tpv;
  EXPECT_TRUE(d.headings.empty()) << d.headings.size();
}

}  // namespace
