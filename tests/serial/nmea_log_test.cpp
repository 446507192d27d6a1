// Threading test: also runs under ThreadSanitizer.
// A GPS log replayed by gpsfake and relayed (gpspipe -r, socat) into the far
// end of serial port 0, with the serial-port task and the NMEA task running
// as in normal operation: the position, speed, course, fix and satellite
// keys agree with gpsdecode's decode of the same log, to the keys' rounding.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"
#include "source/platform/platform.h"
#include "source/serial/serial_install.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_uart.h"
#include "tests/support/db_test_env.h"
#include "tests/support/gps_relay.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

std::string Line(const std::string& body) { return TEST_sNmeaLine('$', body); }

// A boat going north-east at 5 knots, course 30, with a fix (quality 1, 8
// satellites, HDOP 0.9) and a GSV cycle of three messages; or no fix.
std::string Log(bool fix, int fixes) {
  std::string log;
  for (int i = 0; i < fixes; ++i) {
    char t[16], lat[16], body[160];
    snprintf(t, sizeof t, "1235%02d", i);
    snprintf(lat, sizeof lat, "4807.%03d", 38 + i * 2);
    if (fix) {
      snprintf(body, sizeof body, "GPGGA,%s,%s,N,01131.%03d,E,1,08,0.9,545.4,M,46.9,M,,", t, lat, i);
      log += Line(body);
      snprintf(body, sizeof body, "GPRMC,%s,A,%s,N,01131.%03d,E,5.0,30.0,120326,,", t, lat, i);
      log += Line(body);
    } else {
      snprintf(body, sizeof body, "GPGGA,%s,,,,,0,00,99.9,,M,,M,,", t);
      log += Line(body);
      snprintf(body, sizeof body, "GPRMC,%s,V,,,,,,,120326,,", t);
      log += Line(body);
    }
  }
  // gpsdecode reports a fix when the next one begins: a last GGA at the
  // same place closes the cycle of the last fix.
  char last[160];
  snprintf(last, sizeof last, fix ? "GPGGA,123559,4807.%03d,N,01131.%03d,E,1,08,0.9,545.4,M,46.9,M,,"
                                  : "GPGGA,123559,,,,,0,00,99.9,,M,,M,,",
           38 + (fixes - 1) * 2, fixes - 1);
  log += Line(last);
  if (fix) {
    log += Line("GPGSA,A,3,04,05,09,12,24,25,29,31,,,,,1.8,0.9,1.5");
    log += Line("GPGSV,3,1,12,04,40,083,46,05,17,308,41,09,07,344,39,12,22,228,45");
    log += Line("GPGSV,3,2,12,24,61,109,37,25,27,210,40,29,45,050,30,31,45,300,30");
    log += Line("GPGSV,3,3,12,33,10,100,20,40,20,200,21,41,30,270,22,44,40,310,23");
  }
  return log;
}

// gpsdecode's JSON of the log, one report a line.
std::vector<std::string> Decode(const std::string& log) {
  const std::string file = dbtest::Install().base + "/gps.log";
  std::ofstream(file) << log;
  std::vector<std::string> lines;
  FILE* p = popen(("gpsdecode -d -j < " + file).c_str(), "r");
  if (p == nullptr) return lines;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, p) != nullptr) lines.push_back(buffer);
  pclose(p);
  return lines;
}

double Field(const std::string& json, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + name + "\":(-?[0-9.]+)"))) return NAN;
  return std::stod(m[1].str());
}

float Float(const char* key) {
  F32 v = NAN;
  (void)H_DATABASE_bFetchFloat(Key(key), &v);
  return v;
}
U32 Unsigned(FOURCHARID key) {
  U32 v = 0xDEADBEEF;
  (void)H_DATABASE_bFetchU32(key, &v);
  return v;
}

class NmeaLog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vStartSerialAndNmea(); }
  // Replays the log until the keys show its last fix (a first replay may
  // fall into the serial task's start-up discard).
  static void Replay(const std::string& log, const std::function<bool()>& arrived) {
    const std::string file = dbtest::Install().base + "/replay.log";
    std::ofstream(file) << log;
    for (int i = 0; i < 3 && !arrived(); ++i) {
      CGpsRelay relay(file, PLATFORM_sSerialPeerName(0), 0.02);
      for (int ms = 0; ms < 30000 && relay.bRunning(); ms += 10) usleep(10000);
      for (int ms = 0; ms < 1000 && !arrived(); ++ms) usleep(1000);
    }
  }
};

TEST_F(NmeaLog, AFixAgreesWithGpsdecode) {
  const std::string log = Log(true, 12);
  const std::vector<std::string> json = Decode(log);
  ASSERT_FALSE(json.empty()) << "gpsdecode (Debian gpsd-tools) is needed";
  std::string tpv, sky;
  for (const std::string& line : json) {
    if (line.find("\"class\":\"TPV\"") != std::string::npos && line.find("\"lat\"") != std::string::npos) tpv = line;
    if (line.find("\"class\":\"SKY\"") != std::string::npos && line.find("\"satellites\"") != std::string::npos) sky = line;
  }
  ASSERT_FALSE(tpv.empty());
  const double lat = Field(tpv, "lat"), lon = Field(tpv, "lon");
  // The satellites' packed slots as gpsdecode reads them.
  ASSERT_FALSE(sky.empty());
  std::vector<U32> sats;
  const std::regex satField("\\{\"PRN\":([0-9]+),\"el\":([0-9.]+),\"az\":([0-9.]+),\"ss\":([0-9.]+),\"used\":(true|false)");
  for (auto it = std::sregex_iterator(sky.begin(), sky.end(), satField); it != std::sregex_iterator(); ++it) {
    sats.push_back((U32)std::stoi((*it)[1].str()) | (U32)std::stod((*it)[2].str()) << 8 |
                   (U32)std::stod((*it)[3].str()) << 15 | (U32)std::stod((*it)[4].str()) << 24 |
                   ((*it)[5].str() == "true" ? 1u << 31 : 0u));
  }
  // Until the last fix and the whole satellite cycle of a replay are in
  // (on a slow machine the cycle's sentences come after the fix's).
  Replay(log, [&] {
    if (!(fabs(Float("ILTD") - lat) < 1e-5 && fabs(Float("ILND") - lon) < 1e-5)) return false;
    for (size_t i = 0; i < sats.size(); ++i)
      if (Unsigned(T_NMEA_fcidSatelliteKey((int)i)) != sats[i]) return false;
    return true;
  });
  EXPECT_NEAR(Float("ILTD"), lat, 1e-5);
  EXPECT_NEAR(Float("ILND"), lon, 1e-5);
  EXPECT_NEAR(Float("ISOG"), Field(tpv, "speed"), 1e-3);  // metres per second, ten equal samples
  EXPECT_NEAR(Float("IHDG"), Field(tpv, "track"), 1e-3);
  EXPECT_EQ(Unsigned(Key("IPFI")), 1u);
  EXPECT_EQ(Unsigned(Key("ISAN")), 8u);
  EXPECT_NEAR(Float("IHDP"), 0.9, 1e-6);
  // The satellites, slot by slot, in gpsdecode's order.
  int slot = 0;
  for (auto it = std::sregex_iterator(sky.begin(), sky.end(), satField); it != std::sregex_iterator(); ++it, ++slot) {
    const U32 packed = Unsigned(T_NMEA_fcidSatelliteKey(slot));
    EXPECT_EQ(packed & 0xFF, (U32)std::stoi((*it)[1].str())) << slot;
    EXPECT_EQ((packed >> 8) & 0x7F, (U32)std::stod((*it)[2].str())) << slot;
    EXPECT_EQ((packed >> 15) & 0x1FF, (U32)std::stod((*it)[3].str())) << slot;
    EXPECT_EQ((packed >> 24) & 0x7F, (U32)std::stod((*it)[4].str())) << slot;
    EXPECT_EQ((packed >> 31) != 0, (*it)[5].str() == "true") << slot;
  }
  EXPECT_EQ(slot, 12) << sky;
  for (; slot < 20; ++slot) EXPECT_EQ(Unsigned(T_NMEA_fcidSatelliteKey(slot)), 0u) << slot;
}

TEST_F(NmeaLog, NoFixClearsTheFixIndicator) {
  const std::string log = Log(false, 3);
  const std::vector<std::string> json = Decode(log);
  ASSERT_FALSE(json.empty());
  for (const std::string& line : json) {
    if (line.find("\"class\":\"TPV\"") != std::string::npos) EXPECT_EQ(line.find("\"lat\""), std::string::npos) << line;
  }
  Replay(log, [] { return Unsigned(Key("IPFI")) == 0u; });
  EXPECT_EQ(Unsigned(Key("IPFI")), 0u);
}

}  // namespace
