// A vessel on a crossing course in the running unit. Started with the sonar
// stand-in into normal operation (MENU, cursor east, EXIT) with the quick
// setup done, the AIS display on and the collision limits saved (0.5 NM,
// 10 min), the unit hears its own ship's GPS on port 0 (north at 10 knots,
// one fix a second of the receiver's time) and a vessel's position reports
// on port 2 (west at 10 knots, 1 NM north and 1 NM east of the own ship at
// the start): both reach the same point 6 minutes after the start, so the
// target's time to the closest point of approach is about 6 minutes and its
// distance there near 0. The CPA alarm shows its box on the screen. The
// vessel then falls silent, and the own ship stops 0.2 NM from its last
// position, while the receiver's clock runs on (fast to 950 s after the
// last report, then a second a second): the unit drops the vessel 960 s
// after it was last heard, and its alarm, still up, with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../support/ais_encode.h"
#include "../support/golden.h"
#include "../support/program_run.h"
#include "../support/seed_store.h"
#include "../support/serial_far_end.h"
#include "../support/sonar_standin.h"
#include "../support/screen_shot.h"
#include "../support/start_keys.h"
#include "source/platform/host/host_png.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};
constexpr int kMmsi = 244000001;
// The alarm box on the 800 x 600 screen, inside its rounded corners.
constexpr int BOX_LEFT = 137, BOX_TOP = 230, BOX_WIDTH = 525, BOX_HEIGHT = 36, WIDTH = 800, HEIGHT = 600;
constexpr const char* kGolden = "alarm/ais_cpa_box";

// Minutes of latitude covered in one second at 10 knots.
constexpr double kMinutesPerSecond = 10.0 / 3600.0;
// The own ship starts at 48 07.000 N 011 31.000 E; the crossing point is
// 1 NM (one minute of latitude) north of it.
constexpr double kStartLat = 48 * 60 + 7.0, kLon = 11 * 60 + 31.0, kCrossLat = kStartLat + 1.0;
constexpr int kCrossSecond = 360;
constexpr int kSettled = 12;

// Minutes of longitude of the vessel at second k: on the crossing point's
// parallel, heading west at 10 knots, there at kCrossSecond.
double dVesselLon(int k) {
  return kLon + (kCrossSecond - k) * kMinutesPerSecond / cos(kCrossLat / 60.0 * M_PI / 180.0);
}

std::string Minutes(double minutes, int degreeDigits) {
  char text[16];
  snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, (int)(minutes / 60), fmod(minutes, 60.0));
  return text;
}

// The own ship's GGA and RMC at second k of the receiver's clock (12:00:00
// UTC on 12 March 2026 at k = 0): on its course north at 10 knots, or, once
// the vessel fell silent at second silentFrom, stopped 0.2 NM south of the
// vessel's last position.
std::string Fix(int k, int silentFrom) {
  const bool stopped = silentFrom >= 0;
  const double lat = stopped ? kCrossLat - 0.2 : kStartLat + k * kMinutesPerSecond;
  const double lon = stopped ? dVesselLon(silentFrom) : kLon;
  const int hms = 120000 + (k / 3600) * 10000 + (k / 60 % 60) * 100 + k % 60;
  const std::string where = Minutes(lat, 2) + ",N," + Minutes(lon, 3) + ",E";
  char body[128];
  std::string out;
  snprintf(body, sizeof body, "GPGGA,%06d,%s,1,08,0.9,5.0,M,46.9,M,,", hms, where.c_str());
  out += TEST_sNmeaSentence(body);
  snprintf(body, sizeof body, "GPRMC,%06d,A,%s,%s,0.0,120326,,", hms, where.c_str(), stopped ? "0.0" : "10.0");
  return out + TEST_sNmeaSentence(body);
}

// The vessel's position report at second k.
std::string Report(int k) {
  aistest::PosA p;
  p.mmsi = kMmsi, p.sog = 100, p.cog = 2700, p.heading = 270, p.second = k % 60;
  p.lat = (int)lround(kCrossLat * 10000), p.lon = (int)lround(dVesselLon(k) * 10000);
  std::string out;
  for (const std::string& s : aistest::Sentences(aistest::Msg123(p), 0)) out += "!" + s + "\r\n";
  return out;
}

bool bReadBox(const std::string& path, std::vector<U16>* pBox) {
  std::vector<U16> px;
  int w = 0, h = 0;
  std::string error;
  if (!HOST_bReadPng565(path.c_str(), &px, &w, &h, &error) || w != WIDTH || h != HEIGHT) return false;
  pBox->clear();
  for (int y = BOX_TOP; y < BOX_TOP + BOX_HEIGHT; ++y) {
    pBox->insert(pBox->end(), px.begin() + (ptrdiff_t)y * WIDTH + BOX_LEFT,
                 px.begin() + (ptrdiff_t)y * WIDTH + BOX_LEFT + BOX_WIDTH);
  }
  return true;
}

TEST(ProgramAisCpa, CrossingVesselRaisesTheCpaAlarmAndIsDropped960SecondsAfterItsLastReport) {
  CProgram program;
  const std::string cwd = program.HostRoot() + "/../cwd";
  // Quick setup done, AIS display on, limits 0.5 NM and 10 minutes.
  SeedStore(cwd, {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SAIS", 1}, {"SCPA", TEST_u32FloatBits(0.5f)}, {"STCP", 10}});
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  const bool bUpdate = TEST_bUpdatingGoldens();
  const std::vector<U16> golden = bUpdate ? std::vector<U16>{} : TEST_ReadGolden(kGolden, BOX_WIDTH, BOX_HEIGHT);
  ASSERT_TRUE(bUpdate || !golden.empty());
  const std::string kAlarm = "AIS: CPA alarm for " + std::to_string(kMmsi);
  const std::string kDropped = "AIS: target " + std::to_string(kMmsi) + " last heard ";
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  long long due = 0;
  int gps = -1, ais = -1;
  int k = 0;            // the receiver's clock, seconds after the start
  int lastReport = -1;  // the second of the vessel's last report
  int reports = 0;
  size_t at959 = std::string::npos;  // output length when the clock reached 959 s after it
  size_t reportedUntil = 0;          // output length at the last report
  bool reporting = true, shown = false, dropped = false;
  std::vector<U16> box, last;
  int same = 0;
  std::filesystem::file_time_type seen{};
  RESULT r = program.Run({"quit_sec", "100"}, 120000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, startPress)) return true;
    if (out.find("UART: port 0 taken over by task 19") == std::string::npos ||
        out.find("NMEA: running in system state 3") == std::string::npos) {
      return true;
    }
    if (gps < 0) gps = TEST_nOpenSerialPty(TEST_sSerialPty(cwd, 0));
    if (ais < 0) ais = TEST_nOpenSerialPty(TEST_sSerialPty(cwd, 2));
    if (gps < 0 || ais < 0) return true;
    const bool alarmed = out.find(kAlarm) != std::string::npos;
    if (alarmed && !shown) {
      // Each new screen: the alarm box is looked at until it shows.
      if (screenshot::CopyNew(screens, &seen) && bReadBox(screens + "/shot.png", &box)) {
        if (bUpdate) {
          same = box == last ? same + 1 : 0;
          last = box;
          shown = same >= 2;
        } else {
          shown = box == golden;
        }
      }
    }
    if (!reporting && out.find(kDropped) != std::string::npos && out.find("the target is gone") != std::string::npos) {
      dropped = true;
      kill(pid, SIGTERM);
      return false;
    }
    if (now < due) return true;
    // The receiver: a fix a second; fast (30 s every 0.1 s) from the
    // vessel's last report to 950 s after it.
    reporting = reporting && !(shown && reports >= 10);
    const bool fast = !reporting && k < lastReport + 950;
    k = fast ? std::min(k + 30, lastReport + 950) : k + 1;
    const std::string fix = Fix(k, reporting ? -1 : lastReport);
    (void)!write(gps, fix.data(), fix.size());
    if (!reporting && at959 == std::string::npos && k >= lastReport + 959) at959 = out.size();
    // The vessel reports each second, from the moment the own ship's speed
    // has settled (the unit averages the last ten fixes), for ten seconds at
    // least and until its alarm is on the screen.
    if (reporting && k >= kSettled && out.find("NMEA: position source 6 alive") != std::string::npos) {
      const std::string report = Report(k);
      (void)!write(ais, report.data(), report.size());
      lastReport = k;
      ++reports;
      reportedUntil = out.size();
    }
    due = now + (fast ? 100 : 1000);
    return true;
  });
  if (gps >= 0) close(gps);
  if (ais >= 0) close(ais);
  EXPECT_EQ(r.signal, 0) << sDescribe(r);  // switched off by the test, not crashed
  // Raised once, with the values of a crossing: about 6 minutes to a
  // closest point near 0.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(kAlarm + ", CPA ([0-9.]+) NM in ([0-9.]+) min"))) << sDescribe(r);
  const double cpa = std::stod(m[1]), tcpa = std::stod(m[2]);
  EXPECT_LT(cpa, 0.1);
  EXPECT_GT(tcpa, 5.5);
  EXPECT_LE(tcpa, 6.0);
  // The AIS port, busy with a report a second, is never taken for silent.
  EXPECT_EQ(r.out.substr(0, reportedUntil).find("NMEA: source 11 silent"), std::string::npos) << sDescribe(r);
  const size_t raised = r.out.find("alarm: showing \"AIS Alarm for <" + std::to_string(kMmsi) + ">\" (kind 40)");
  EXPECT_NE(raised, std::string::npos) << sDescribe(r);
  if (bUpdate || !shown) ExpectMatchesGolden(box.data(), BOX_WIDTH, BOX_HEIGHT, BOX_WIDTH, kGolden);
  ASSERT_TRUE(shown) << "the alarm box never showed\n" << sDescribe(r);
  // Dropped once the receiver's clock had run 959 s past the last report,
  // not before, 960 s after it was heard (a second more when the
  // navigation's once-a-second pass came late).
  ASSERT_TRUE(dropped) << sDescribe(r);
  const size_t drop = r.out.find(kDropped);
  ASSERT_NE(at959, std::string::npos);
  EXPECT_GT(drop, at959) << sDescribe(r);
  const int silent = atoi(r.out.c_str() + drop + kDropped.size());
  EXPECT_GE(silent, 960);
  EXPECT_LE(silent, 962);
  EXPECT_NE(r.out.find(" s ago: dropped, 0 held", drop), std::string::npos);
  // Its alarm, still showing, ends with it.
  EXPECT_NE(r.out.find("AIS: CPA alarm for " + std::to_string(kMmsi) + " ended, the target is gone", drop),
            std::string::npos)
      << sDescribe(r);
}

}  // namespace
