// AIS targets on the chart view of the running unit. Started with the sonar
// stand-in into normal operation (MENU, cursor east, EXIT) with the quick
// setup done and the AIS display, its labels and 5-minute course lines on in
// the saved settings, the unit hears its own ship's GPS on port 0 (lying
// still, one fix a second) and three vessels on port 2: a cargo ship and a
// sailing yacht, each with its static data, and a vessel known only by its
// position reports, all moving away from the own ship. VIEW to the chart
// view: the three ship symbols with their course lines and labels stand
// around the boat (tests/golden/navoverlay/ais_chart_view.png, the middle of
// the chart). The GPS gives the speed task a speed, whose readout fills the
// last free box of the readout row: with the row full, the boat stands in
// the middle of the chart above it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/ais_encode.h"
#include "../support/golden.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/seed_store.h"
#include "../support/serial_far_end.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
#include "source/platform/host/host_png.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};
// The middle of the chart above the readout row, around the boat.
constexpr int CROP_LEFT = 200, CROP_TOP = 100, CROP_WIDTH = 400, CROP_HEIGHT = 300;
constexpr const char* kGolden = "navoverlay/ais_chart_view";

// The own ship at 48 07.000 N 011 31.000 E (minutes).
constexpr double kLat = 48 * 60 + 7.0, kLon = 11 * 60 + 31.0;

std::string Minutes(double minutes, int degreeDigits) {
  char text[16];
  snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, (int)(minutes / 60), fmod(minutes, 60.0));
  return text;
}

// The own ship's GGA and RMC at second k (12:00:00 UTC on 12 March 2026 at
// k = 0), lying still.
std::string Fix(int k) {
  const int hms = 120000 + (k / 3600) * 10000 + (k / 60 % 60) * 100 + k % 60;
  const std::string where = Minutes(kLat, 2) + ",N," + Minutes(kLon, 3) + ",E";
  char body[128];
  snprintf(body, sizeof body, "GPGGA,%06d,%s,1,08,0.9,5.0,M,46.9,M,,", hms, where.c_str());
  std::string out = TEST_sNmeaSentence(body);
  snprintf(body, sizeof body, "GPRMC,%06d,A,%s,0.0,0.0,120326,,", hms, where.c_str());
  return out + TEST_sNmeaSentence(body);
}

struct Vessel {
  int mmsi;
  double north, east;  // nautical miles from the own ship
  int cog;             // tenths of a degree
  int sog;             // tenths of a knot
  int shiptype;        // 0: no static data
  const char* name;
};
const Vessel kVessels[] = {
    {211000001, 0.6, 0.9, 450, 60, 70, "CARGO ONE"},
    {211000002, -0.5, -0.9, 2250, 40, 36, "YACHT"},
    {211000003, 0.5, -0.7, 3150, 30, 0, ""},
};

std::string Lines(const aistest::Bits& bits) {
  std::string out;
  for (const std::string& s : aistest::Sentences(bits, 1)) out += "!" + s + "\r\n";
  return out;
}

// The vessels' reports at second k, standing where they are (their course
// lines show where they head), with the static data where there is some.
std::string Reports(int k) {
  std::string out;
  for (const Vessel& v : kVessels) {
    aistest::PosA p;
    p.mmsi = v.mmsi, p.sog = v.sog, p.cog = v.cog, p.heading = v.cog / 10, p.second = k % 60;
    p.lat = (int)lround((kLat + v.north) * 10000);
    p.lon = (int)lround((kLon + v.east / cos(kLat / 60.0 * M_PI / 180.0)) * 10000);
    out += Lines(aistest::Msg123(p));
    if (v.shiptype != 0) {
      aistest::Static5 s;
      s.mmsi = v.mmsi, s.name = v.name, s.shiptype = v.shiptype, s.callsign = "TEST";
      out += Lines(aistest::Msg5(s));
    }
  }
  return out;
}

TEST(ProgramAisChart, VesselsOnTheAisPortStandAroundTheBoatOnTheChartView) {
  CProgram program;
  const std::string cwd = program.HostRoot() + "/../cwd";
  // Quick setup done, AIS display, labels and 300 s course lines on; the
  // collision limits small, so that no alarm box covers the chart.
  SeedStore(cwd, {{"NVER", 0xFFFFFFF8u},
                  {"SQCD", 1},
                  {"SAIS", 1},
                  {"SLBL", 1},
                  {"STCL", 300},
                  {"SCPA", TEST_u32FloatBits(0.01f)},
                  {"STCP", 1}});
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  const bool bUpdate = TEST_bUpdatingGoldens();
  const std::vector<U16> golden = bUpdate ? std::vector<U16>{} : TEST_ReadGolden(kGolden, CROP_WIDTH, CROP_HEIGHT);
  ASSERT_TRUE(bUpdate || !golden.empty());
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  long long due = 0, viewDue = 0;
  int gps = -1, ais = -1, k = 0, same = 0, views = 0;
  bool onChart = false, shown = false;
  size_t viewPressedAt = 0;
  std::vector<U16> crop, last;
  std::filesystem::file_time_type seen{};
  const std::string k3Held = ", 3 held";
  const std::string kChart = "VIEWKEY: view " + std::to_string(CHART_VIEW_PRIORITY);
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
    // VIEW until the chart view is up, each once the unit answered the last.
    // Each batch of reports carries the static data before the third
    // vessel's first report: with three held, every ship type is known.
    if (!onChart && out.find(k3Held) != std::string::npos && now >= viewDue) {
      const size_t at = out.rfind("VIEWKEY: view ");
      if (at != std::string::npos && out.compare(at, kChart.size(), kChart) == 0 &&
          (at + kChart.size() >= out.size() || !isdigit((unsigned char)out[at + kChart.size()]))) {
        onChart = true;
      } else if (views < 16 && (views == 0 || (at != std::string::npos && at >= viewPressedAt))) {
        if (TEST_bPressKey(fifo, DD_SLOT_VIEW, 1) && TEST_bPressKey(fifo, DD_SLOT_VIEW, 0)) {
          ++views;
          viewPressedAt = out.size();
          viewDue = now + 1500;
        }
      }
    }
    if (onChart && screenshot::CopyNew(screens, &seen)) {
      const std::vector<U16> px = screenshot::Read(screens);
      if (!px.empty()) {
        crop = screenshot::Crop(px, CROP_LEFT, CROP_TOP, CROP_WIDTH, CROP_HEIGHT);
        if (bUpdate) {
          same = crop == last ? same + 1 : 0;
          last = crop;
          shown = same >= 3;
        } else {
          shown = crop == golden;
        }
        if (shown) {
          kill(pid, SIGTERM);
          return false;
        }
      }
    }
    if (now < due) return true;
    ++k;
    const std::string fix = Fix(k);
    (void)!write(gps, fix.data(), fix.size());
    if (out.find("NMEA: position source 6 alive") != std::string::npos) {
      const std::string rep = Reports(k);
      (void)!write(ais, rep.data(), rep.size());
    }
    due = now + 1000;
    return true;
  });
  if (gps >= 0) close(gps);
  if (ais >= 0) close(ais);
  EXPECT_EQ(r.signal, 0) << sDescribe(r);
  ASSERT_TRUE(onChart) << "the chart view never came up\n" << sDescribe(r);
  ASSERT_FALSE(crop.empty()) << "no screen\n" << sDescribe(r);
  if (bUpdate || !shown) ExpectMatchesGolden(crop.data(), CROP_WIDTH, CROP_HEIGHT, CROP_WIDTH, kGolden);
  EXPECT_TRUE(shown) << "the targets never showed as in the picture\n" << sDescribe(r);
  // The three vessels entered the pool from the AIS port.
  const size_t third = r.out.find(k3Held);
  ASSERT_NE(third, std::string::npos) << sDescribe(r);
  EXPECT_NE(r.out.rfind("AIS: new target from source ", third), std::string::npos) << sDescribe(r);
}

}  // namespace
