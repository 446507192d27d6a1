// The unit as the radar master beside the antenna stand-in (tools/radarsim)
// on a loopback address of its own: the antenna warms up, the unit sets it
// up (the stand-in's log of the start-up against a golden list), the radar
// views join the VIEW round, the zoom keys step the range in the radar
// view with a refused click below the smallest range, and when the
// stand-in is stopped the unit reports the radar gone after its 30 s of
// silence and removes the views. With a GPS on port 0, the cursor key
// brings up the radar cursor and moves it, INFO makes an EBL/VRM at it and
// EXIT takes it down; MARK then makes a waypoint at the boat, which the
// radar view draws. With a still boat and two vessels on the AIS port, the
// cursor bar's bearing and distance follow the cursor's offset, and GO TO
// at the cursor gives the picture a destination and its leg (a golden).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ais_encode.h"
#include "../support/golden.h"
#include "../support/key_walk.h"
#include "../support/own_address.h"
#include "../support/radar_antenna.h"
#include "../support/screen_digits.h"
#include "../support/screen_shot.h"
#include "../support/seed_store.h"
#include "../support/program_run.h"
#include "../support/serial_far_end.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "data/fonts.h"

namespace {

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

using Antenna = CRadarAntenna;

std::vector<std::string> Commands(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("CMD ", 0) == 0) out.push_back(line.substr(4));
  }
  return out;
}

size_t Count(const std::string& log, const std::string& command) {
  size_t n = 0;
  for (const std::string& c : Commands(log)) n += c == command ? 1 : 0;
  return n;
}

// The unit as radar master on loopback addresses of its own with a
// transducer (the start-up options preselect normal operation) and the
// antenna stand-in beside it.
struct Master {
  std::string antennaAddress;
  OWN_ADDRESS own;
  sonartest::Standin standin;
  Antenna antenna;
  explicit Master(CProgram& program)
      : own(vAddresses(program, &antennaAddress)),
        standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin", "depth 12\npresent yes\n"),
        antenna(antennaAddress, own.address, program.HostRoot() + "/../radar_sim.log") {}
  static OWN_ADDRESS vAddresses(CProgram& program, std::string* antennaAddress) {
    *antennaAddress = TEST_OwnAddress().address;
    const OWN_ADDRESS own = TEST_OwnAddress();
    program.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
    program.SetEnv("TESSIX_SLP_PORT", own.slp_port);
    program.SetEnv("TESSIX_RADAR_MASTER_ADDRESS", "127.0.0.1");
    program.SetEnv("TESSIX_RADAR_ANTENNA", *antennaAddress);
    return own;
  }
};

TEST(ProgramRadar, WarmUpViewsZoomAndSilence) {
  CProgram program;
  Master master(program);
  Antenna& antenna = master.antenna;
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartKeys start(TEST_kFirstStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  enum { VIEWS, ZOOM_IN_BAD, ZOOM_OUT, ZOOM_IN, SILENCE, DONE } stage = VIEWS;
  size_t mark = 0;
  size_t smallest = 0;
  int viewPresses = 0;
  const RESULT r = program.Run({}, 240000, 0, [&](pid_t pid, const std::string& out) {
    if (!start.bStep(out, llRealMs(), press)) return true;
    switch (stage) {
      case VIEWS: {
        // VIEW is pressed once the views are registered, and again each time
        // the unit has shown the next view, until the radar view is up.
        if (!Has(out, "RADAR: radar found, radar views registered")) return true;
        const size_t at = out.rfind("VIEWKEY: view ");
        if (at != std::string::npos && at >= mark && atoi(out.c_str() + at + 14) == 65) {
          mark = out.size();
          (void)press(DD_SLOT_ZOOM_IN);
          stage = ZOOM_IN_BAD;
        } else if ((viewPresses == 0 || (at != std::string::npos && at >= mark)) && viewPresses < 24) {
          mark = out.size();
          ++viewPresses;
          (void)press(DD_SLOT_VIEW);
        }
        return true;
      }
      case ZOOM_IN_BAD:
        if (out.find("RADAR: zoom in refused at 0.125 nm", mark) == std::string::npos) return true;
        mark = out.size();
        (void)press(DD_SLOT_ZOOM_OUT);
        stage = ZOOM_OUT;
        return true;
      case ZOOM_OUT:
        // 0.25 nm: 463 m.
        if (!Has(antenna.Log(), "CMD 26 20 01 CF 0D")) return true;
        smallest = Count(antenna.Log(), "26 20 00 E7 0D");
        (void)press(DD_SLOT_ZOOM_IN);
        stage = ZOOM_IN;
        return true;
      case ZOOM_IN:
        // Back to 0.125 nm: 231 m.
        if (Count(antenna.Log(), "26 20 00 E7 0D") <= smallest) return true;
        antenna.Stop();
        mark = out.size();
        stage = SILENCE;
        return true;
      case SILENCE:
        if (out.find("RADAR: radar lost, radar views removed", mark) == std::string::npos) return true;
        stage = DONE;
        kill(pid, SIGINT);  // the unit switches itself off
        return false;
      case DONE:
        return false;
    }
    return false;
  });
  ASSERT_EQ(stage, DONE) << "stage " << stage << " " << start.sStage() << " VIEW pressed " << viewPresses << "\n" << sDescribe(r);
  EXPECT_TRUE(Has(r.out, "RADAR: state WarmingUp"));
  EXPECT_TRUE(Has(r.out, "RADAR: state Ready"));
  EXPECT_TRUE(Has(r.out, "RADAR: state Not Present"));
  // "Radar Ready" shows once the antenna is ready and its timer ends it.
  const size_t shown = r.out.find("RADAR: message \"Radar Ready\" shown");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_NE(r.out.find("RADAR: message \"Radar Ready\" taken down", shown), std::string::npos);
  // The factory reset of the first start comes before the antenna's socket
  // is open: nothing is tried, so nothing fails.
  EXPECT_FALSE(Has(r.out, "UDP Send failed"));

  // The start-up as the antenna logged it: from the warm-up acknowledgement
  // the default settings, the preset requests and the set-up sequence, which
  // sends the gain of the model (10: 200) the antenna reported while warming up.
  const std::vector<std::string> c = Commands(antenna.Log());
  const auto ack = std::find(c.begin(), c.end(), "23 61 11 0D");
  ASSERT_NE(ack, c.end());
  const std::vector<std::string> golden = {
      "23 61 11 0D",    "26 A0 02 00 0D", "26 A1 04 00 0D", "26 A2 04 0D",    "26 A3 04 0D",    "26 69 22 0D",
      "26 78 01 E0 0D", "26 79 01 E0 0D", "26 62 00 0D",    "26 A5 00 0D",    "26 AC 00 0D",    "26 FF 00 0D",
      "26 9B 00 00 0D", "26 FB 00 0D",    "26 FC 01 0D",    "26 A9 11 0D",    "26 FD 11 0D",    "26 A7 11 0D",
      "26 72 FF 0D",    "24 4E 11 0D",    "26 81 0B 0D",    "26 82 0B 0D",    "26 83 00 0D",    "26 84 00 0D",
      "26 87 00 0D",    "26 88 04 0D",    "26 86 DD 0D",    "26 B8 06 0D",    "26 A0 02 00 0D", "26 A1 04 00 0D",
      "26 A2 04 0D",    "26 A3 04 0D",    "26 69 22 0D",    "26 78 01 E0 0D", "26 79 01 E0 0D", "26 A4 00 0D",
      "26 20 00 E7 0D", "24 41 22 0D",    "26 49 00 0D",    "26 45 00 0D",    "26 52 48 0D",    "26 10 00 00 0D",
      "26 73 00 0D",    "26 FF 00 0D",    "24 67 00 0D",    "24 80 00 0D",    "24 47 C8 0D",    "24 53 AA 0D",
      "26 46 00 0D",    "26 44 A6 0D",    "26 30 00 00 0D", "26 9C 00 00 00 00 0D"};
  ASSERT_GE((size_t)(c.end() - ack), golden.size());
  auto join = [](auto from, auto to) {
    std::string text;
    for (auto i = from; i != to; ++i) text += *i + "\n";
    return text;
  };
  EXPECT_EQ(join(ack, ack + (ptrdiff_t)golden.size()), join(golden.begin(), golden.end()));
}


// The walk's first steps: VIEW to the radar view once the radar is found,
// and "Start Transmission" from its quick items, the menu closed again.
CKeyWalk& TransmittingInTheRadarView(CKeyWalk& walk, CViewSteps& view) {
  return walk.Until("RADAR: radar found, radar views registered")
      .Until([&view](const std::string& out) { return view.bStep(out, llRealMs()); }, "the radar view")
      .Key(DD_SLOT_MENU, "menu: open menu kind")
      .Row("Start Transmission")
      .Key(DD_SLOT_CURSOR_EAST, "RADAR: state Active")
      .Key(DD_SLOT_EXIT, "menu: open menu kind 0");
}

// The boat at 48 07.000 N 011 31.000 E making 5 knots on 045 (or lying
// still, its course 0: north up and head up alike), one fix at second k: a
// position and a heading for the radar cursor.
std::string Fix(int k, bool moving = true) {
  const int hms = 120000 + (k / 3600) * 10000 + (k / 60 % 60) * 100 + k % 60;
  char body[128];
  snprintf(body, sizeof body, "GPGGA,%06d,4807.000,N,01131.000,E,1,08,0.9,5.0,M,46.9,M,,", hms);
  std::string out = TEST_sNmeaSentence(body);
  snprintf(body, sizeof body, "GPRMC,%06d,A,4807.000,N,01131.000,E,%s,120326,,", hms, moving ? "5.0,45.0" : "0.0,0.0");
  return out + TEST_sNmeaSentence(body);
}

TEST(ProgramRadar, CursorAndInfoInTheRadarView) {
  CProgram program;
  const std::string cwd = program.HostRoot() + "/../cwd";
  const Master master(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartKeys start(TEST_kFirstStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  CViewSteps view(fifo, 65);
  enum { RADAR_VIEW, CURSOR, MOVE, INFO, EXIT, MARK, ANSWER, DONE } stage = RADAR_VIEW;
  std::vector<U16> before, after;
  size_t mark = 0;
  long long due = 0, retry = 0;
  int gps = -1, k = 0, tries = 0;
  const RESULT r = program.Run({}, 240000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, press)) return true;
    if (!Has(out, "UART: port 0 taken over by task 19")) return true;
    if (gps < 0) gps = TEST_nOpenSerialPty(TEST_sSerialPty(cwd, 0));
    if (gps < 0) return true;
    if (now >= due) {
      const std::string fix = Fix(++k);
      (void)!write(gps, fix.data(), fix.size());
      due = now + 1000;
    }
    switch (stage) {
      case RADAR_VIEW:
        if (!Has(out, "RADAR: radar found, radar views registered") || !view.bStep(out, now)) return true;
        stage = CURSOR;
        return true;
      case CURSOR:
        // Pressed again while the unit has no position or heading yet.
        if (out.find("RADAR: cursor up at the boat", mark) != std::string::npos &&
            out.find("RADAR: cursor at", mark) != std::string::npos) {
          mark = out.size();
          (void)press(DD_SLOT_CURSOR_EAST);
          stage = MOVE;
        } else if (now >= retry && tries < 40) {
          ++tries;
          mark = out.size();
          retry = now + 3000;
          (void)press(DD_SLOT_CURSOR_NORTH);
        }
        return true;
      case MOVE:
        if (out.find("RADAR: cursor at", mark) == std::string::npos) return true;
        mark = out.size();
        (void)press(DD_SLOT_INFO);
        stage = INFO;
        return true;
      case INFO:
        if (out.find("RADAR: EBL/VRM 1 at", mark) == std::string::npos) return true;
        mark = out.size();
        (void)press(DD_SLOT_EXIT);
        stage = EXIT;
        return true;
      case EXIT:
        if (out.find("RADAR: cursor down", mark) == std::string::npos) return true;
        // MARK in the radar view: a waypoint where the boat is, which the
        // navigation layer draws on the radar picture.
        before = screenshot::Settled(screens);
        mark = out.size();
        (void)press(DD_SLOT_MARK);
        stage = MARK;
        return true;
      case MARK:
        if (out.find("alarm: showing \"Waypoint WP001 Created\"", mark) == std::string::npos) return true;
        mark = out.size();
        (void)press(DD_SLOT_EXIT);
        stage = ANSWER;
        return true;
      case ANSWER:
        if (out.find("answered by a key", mark) == std::string::npos) return true;
        after = screenshot::Settled(screens);
        stage = DONE;
        kill(pid, SIGINT);
        return false;
      case DONE:
        return false;
    }
    return false;
  });
  if (gps >= 0) close(gps);
  ASSERT_EQ(stage, DONE) << "stage " << stage << " " << start.sStage() << "\n" << sDescribe(r);
  // Up at the boat in the middle of the view, one pixel up, then one right.
  const size_t up = r.out.find("RADAR: cursor up at the boat");
  ASSERT_NE(up, std::string::npos);
  const size_t first = r.out.find("RADAR: cursor at ", up);
  ASSERT_NE(first, std::string::npos);
  int x = 0, y = 0, x2 = 0, y2 = 0;
  ASSERT_EQ(sscanf(r.out.c_str() + first, "RADAR: cursor at %d,%d", &x, &y), 2);
  const size_t second = r.out.find("RADAR: cursor at ", first + 1);
  ASSERT_NE(second, std::string::npos);
  ASSERT_EQ(sscanf(r.out.c_str() + second, "RADAR: cursor at %d,%d", &x2, &y2), 2);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(x2, x + 1);
  EXPECT_EQ(y2, y);
  // Straight ahead of the boat, a pixel of the smallest range (0.125 nm
  // over 240 pixels) away.
  float ebl = -1.0f, vrm = -1.0f;
  const size_t made = r.out.find("RADAR: EBL/VRM 1 at ");
  ASSERT_EQ(sscanf(r.out.c_str() + made, "RADAR: EBL/VRM 1 at %f degrees, %f nm", &ebl, &vrm), 2);
  EXPECT_LT(vrm, 0.01f);
  // The mark's waypoint is drawn on the radar picture at the boat, in the
  // middle of the view (a red mark with its name to the right), and
  // nothing else of the picture changed (the cursor bar at the top, going
  // as the cursor went down, and the data bar below are left out).
  ASSERT_EQ(before.size(), (size_t)screenshot::WIDTH * screenshot::HEIGHT);
  ASSERT_EQ(after.size(), before.size());
  int left = screenshot::WIDTH, right = -1, top = screenshot::HEIGHT, bottom = -1, changed = 0, red = 0;
  for (int row = 60; row < 480; ++row) {
    for (int col = 0; col < screenshot::WIDTH; ++col) {
      const size_t i = (size_t)row * screenshot::WIDTH + col;
      const U16 px = after[i];
      if (px >> 11 > 24 && (px >> 5 & 63) < 16 && (px & 31) < 8) ++red;
      if (before[i] == after[i]) continue;
      ++changed;
      left = std::min(left, col);
      right = std::max(right, col);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  EXPECT_GT(changed, 20);
  EXPECT_GT(red, 30);
  EXPECT_GE(left, 400 - 30);
  EXPECT_LE(right, 400 + 100);
  EXPECT_LE(bottom - top, 40);
}

// Two vessels lying still within 0.5 nm (240 pixels of the picture): a
// cargo ship ahead to starboard heading east and a yacht astern to port
// heading west, each with its static data every sixth second (the port's
// 4800 baud carry no more).
struct RADAR_VESSEL {
  int mmsi;
  double north, east;  // nautical miles from the boat
  int heading;
  int shiptype;
  const char* name;
};
const RADAR_VESSEL kRadarVessels[] = {
    {211000011, 0.22, 0.15, 90, 70, "CARGO ONE"},
    {211000012, -0.18, -0.25, 270, 36, "YACHT"},
};

std::string AisReports(int k) {
  constexpr double lat = 48 * 60 + 7.0, lon = 11 * 60 + 31.0;  // minutes
  std::string out;
  auto lines = [&out](const aistest::Bits& bits) {
    for (const std::string& s : aistest::Sentences(bits, 1)) out += "!" + s + "\r\n";
  };
  for (const RADAR_VESSEL& v : kRadarVessels) {
    aistest::PosA p;
    p.mmsi = v.mmsi, p.cog = v.heading * 10, p.heading = v.heading, p.second = k % 60;
    p.lat = (int)lround((lat + v.north) * 10000);
    p.lon = (int)lround((lon + v.east / cos(lat / 60.0 * M_PI / 180.0)) * 10000);
    lines(aistest::Msg123(p));
    if (k % 6 != 1) continue;
    aistest::Static5 st;
    st.mmsi = v.mmsi, st.name = v.name, st.shiptype = v.shiptype, st.callsign = "TEST";
    lines(aistest::Msg5(st));
  }
  return out;
}

// The cursor bar's bearing (top line) and distance (second line) as the
// screen shows them; NAN where it shows no number. The texts read go to
// *pText.
std::pair<double, double> CursorBar(const std::vector<U16>& px, std::string* pText) {
  auto number = [&px](int y, int h, std::string* text) {
    return screendigits::Number(px, 120, y, 255, h, 0xFFFF, {&tessix_16x17_font_def}, text);
  };
  std::string bearing, distance;
  const std::pair<double, double> out{number(0, 22, &bearing), number(22, 19, &distance)};
  *pText = "bearing \"" + bearing + "\", distance \"" + distance + "\"";
  return out;
}

// Digits after the point in the number read ("0.016 nm": 3).
int Decimals(const std::string& text) {
  const size_t quote = text.find('"');
  const size_t point = text.find('.', quote);
  if (point == std::string::npos) return 0;
  size_t end = point + 1;
  while (end < text.size() && isdigit((unsigned char)text[end])) ++end;
  return (int)(end - point - 1);
}

// The radar view of the master with its picture on, a still boat from a
// GPS on port 0 and two vessels from an AIS log on port 2, zoomed out to
// 0.5 nm. The cursor pad moves the radar cursor round the boat, and at each
// stop the cursor bar shows the bearing and distance that the cursor's
// offset from the middle of the picture makes (240 pixels for 0.5 nm, the
// boat heading north). GO TO then starts navigating to the cursor, and with
// the cursor down the picture shows both vessels, the scene's target, the
// destination waypoint and the leg to it drawn by the navigation layer
// (tests/golden/radar/program_ais_route.png, the middle of the picture).
TEST(ProgramRadar, AisTargetsRouteAndCursorBarOnThePicture) {
  CProgram program;
  const std::string cwd = program.HostRoot() + "/../cwd";
  SeedStore(cwd, {{"NVER", 0xFFFFFFF8u},
                  {"SQCD", 1},
                  {"SAIS", 1},
                  {"SLBL", 1},
                  {"SCPA", TEST_u32FloatBits(0.01f)},
                  {"STCP", 1}});
  // The navigation store as a first start leaves it.
  for (const char* dir : {"wpts", "routes", "tracks"})
    std::filesystem::create_directories(program.HostRoot() + "/usr/tessix/" + dir);
  Master master(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartKeys start({DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT});
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  CViewSteps view(fifo, 65);

  constexpr int CROP_LEFT = 200, CROP_TOP = 60, CROP_WIDTH = 400, CROP_HEIGHT = 420;
  const char* const kGolden = "radar/program_ais_route";
  const bool bUpdate = TEST_bUpdatingGoldens();
  const std::vector<U16> golden = bUpdate ? std::vector<U16>{} : TEST_ReadGolden(kGolden, CROP_WIDTH, CROP_HEIGHT);
  ASSERT_TRUE(bUpdate || !golden.empty());

  // The cursor's stops: presses from the stop before, then where the trace
  // puts it and what the bar shows.
  struct STOP {
    int slot, presses;
    int x = 0, y = 0;
    std::vector<U16> shot;
  };
  std::vector<STOP> stops(4);
  const int moves[4][2] = {
      {DD_SLOT_CURSOR_NORTH, 20}, {DD_SLOT_CURSOR_EAST, 20}, {DD_SLOT_CURSOR_SOUTH, 60}, {DD_SLOT_CURSOR_WEST, 60}};
  for (size_t i = 0; i < stops.size(); ++i) stops[i].slot = moves[i][0], stops[i].presses = moves[i][1];
  int centreX = 0, centreY = 0;
  std::vector<U16> crop, last;
  int same = 0;
  CKeyWalk walk(fifo, screens);
  TransmittingInTheRadarView(walk, view)
      .Press(DD_SLOT_ZOOM_OUT)
      .Until([&](const std::string&) { return Has(master.antenna.Log(), "CMD 26 20 01 CF 0D"); }, "0.25 nm")
      .Press(DD_SLOT_ZOOM_OUT)
      .Until([&](const std::string&) { return Has(master.antenna.Log(), "CMD 26 20 03 9E 0D"); }, "0.5 nm")
      .Until(", 2 held");
  // The first press brings the cursor up at the boat (one pixel past it).
  walk.Key(DD_SLOT_CURSOR_NORTH, "RADAR: cursor up at the boat").Then([&](const std::string& out) {
    const size_t up = out.rfind("RADAR: cursor up at the boat");
    const size_t at = out.find("RADAR: cursor at ", up);
    if (at != std::string::npos && sscanf(out.c_str() + at, "RADAR: cursor at %d,%d", &centreX, &centreY) == 2)
      --centreY;
  });
  for (STOP& stop : stops) {
    walk.Keys(stop.slot, stop.presses - (&stop == &stops[0] ? 1 : 0), "RADAR: cursor at")
        .Then([&stop](const std::string& out) {
          (void)sscanf(out.c_str() + out.rfind("RADAR: cursor at "), "RADAR: cursor at %d,%d", &stop.x, &stop.y);
        })
        .Screen(&stop.shot, {}, 3, "the cursor bar");
  }
  walk.Key(DD_SLOT_GOTO, "alarm: showing \"Navigation started toward waypoint")
      .Key(DD_SLOT_EXIT, "answered by a key")
      .Key(DD_SLOT_EXIT, "RADAR: cursor down")
      .Screen(&crop,
              [&](const std::vector<U16>& px) {
                const std::vector<U16> c = screenshot::Crop(px, CROP_LEFT, CROP_TOP, CROP_WIDTH, CROP_HEIGHT);
                if (!bUpdate && c == golden) return true;
                // Otherwise the settled picture, compared below.
                same = c == last ? same + 1 : 0;
                last = c;
                return same >= 3;
              },
              1, "the picture with the vessels and the leg");

  bool done = false;
  int gps = -1, ais = -1, k = 0;
  long long due = 0;
  const RESULT r = program.Run({}, 300000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, startPress)) return true;
    if (Has(out, "UART: port 0 taken over by task 19")) {
      if (gps < 0) gps = TEST_nOpenSerialPty(TEST_sSerialPty(cwd, 0));
      if (ais < 0) ais = TEST_nOpenSerialPty(TEST_sSerialPty(cwd, 2));
      if (gps >= 0 && ais >= 0 && now >= due) {
        const std::string fix = Fix(++k, false);
        (void)!write(gps, fix.data(), fix.size());
        const std::string reports = AisReports(k);
        (void)!write(ais, reports.data(), reports.size());
        due = now + 1000;
      }
    }
    done = walk.bStep(out, now);
    if (!done && !walk.bFailed()) return true;
    kill(pid, SIGINT);
    return false;
  });
  if (gps >= 0) close(gps);
  if (ais >= 0) close(ais);
  ASSERT_TRUE(done) << start.sStage() << "; " << walk.sStage() << "\n" << sDescribe(r);

  // The bar against the offsets: 240 pixels are 0.5 nm; north is up.
  EXPECT_EQ(centreX, 400);
  for (const STOP& stop : stops) {
    const double dx = stop.x - centreX, dy = stop.y - centreY;
    const double distance = std::hypot(dx, dy) * 0.5 / 240.0;
    double bearing = atan2(dx, dy) * 180.0 / M_PI;
    if (bearing < 0) bearing += 360.0;
    std::string text;
    const auto [shownBearing, shownDistance] = CursorBar(stop.shot, &text);
    SCOPED_TRACE("cursor at " + std::to_string(stop.x) + "," + std::to_string(stop.y) + ", " + text);
    ASSERT_FALSE(std::isnan(shownBearing));
    ASSERT_FALSE(std::isnan(shownDistance));
    EXPECT_NEAR(shownBearing, bearing, 1.0);
    // Metres here; the cursor's offset is kept in whole metres of the
    // chart's projection, which costs up to half a percent.
    const size_t comma = text.find(", distance");
    const double step = pow(10.0, -Decimals(text.substr(comma)));
    EXPECT_NEAR(shownDistance, distance * 1852.0, std::max(step, distance * 1852.0 * 0.006));
  }
  ASSERT_EQ(crop.size(), (size_t)screenshot::WIDTH * screenshot::HEIGHT);
  const std::vector<U16> picture = screenshot::Crop(crop, CROP_LEFT, CROP_TOP, CROP_WIDTH, CROP_HEIGHT);
  ExpectMatchesGolden(picture.data(), CROP_WIDTH, CROP_HEIGHT, CROP_WIDTH, kGolden);
}

}  // namespace

// A command of the kind given with other values than zero.
bool bTurned(const std::string& log, const std::string& kind) {
  for (const std::string& c : Commands(log)) {
    if (c.rfind(kind, 0) == 0 && c.find_first_not_of("0 D", kind.size()) != std::string::npos) return true;
  }
  return false;
}

// The radar view as a person uses it on the radar master: MENU shows the
// radar's quick items, "Start Transmission" sets the antenna transmitting
// and the picture appears; the "Radar" entry of the Accessories tab leads
// to "Installation", where the heading line is turned one step (the
// antenna gets the command) and a sector is blanked.
TEST(ProgramRadar, QuickMenuTransmissionAndInstallation) {
  CProgram program;
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  Master master(program);
  Antenna& antenna = master.antenna;
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartKeys start(TEST_kFirstStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  CViewSteps view(fifo, 65);
  std::vector<U16> shot;
  CKeyWalk walk(fifo, screens);
  TransmittingInTheRadarView(walk, view)
      .Screen(&shot,
              [](const std::vector<U16>& px) {
                // The scene's far ring of strongest echoes (level 8).
                return std::count(px.begin(), px.end(), (U16)0xC618) > 500;
              })
      .MainMenu()
      .Tab("Accessories")
      .Row("Radar")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Radar open")
      .Row("Installation")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Installation open")
      .Row("Adjust Heading Line")
      .Key(DD_SLOT_CURSOR_EAST, "RADAR: heading line adjusted from 0")
      .Press(DD_SLOT_CURSOR_EAST)
      .Key(DD_SLOT_INFO, "RADAR: heading line set at 1")
      .Until([&](const std::string&) { return bTurned(antenna.Log(), "26 30 "); }, "the heading-line command")
      .MainMenu()
      .Tab("Accessories")
      .Row("Radar")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Radar open")
      .Row("Installation")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Installation open")
      .Row("Sector Blanking")
      .Key(DD_SLOT_CURSOR_EAST, "RADAR: blanked sector set from 0 to 0")
      .Press(DD_SLOT_CURSOR_EAST)
      .Press(DD_SLOT_INFO)
      .Press(DD_SLOT_CURSOR_EAST)
      .Key(DD_SLOT_INFO, "RADAR: blanked sector 1 to 2");
  bool done = false;
  const RESULT r = program.Run(
      {}, 240000, 0,
      TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now, startPress); }, walk,
                     &done));
  ASSERT_TRUE(done) << start.sStage() << "; " << walk.sStage() << "\n" << sDescribe(r);
  const std::vector<std::string> c = Commands(antenna.Log());
  EXPECT_NE(std::find(c.begin(), c.end(), "26 74 11 0D"), c.end()) << "transmission on";
  EXPECT_TRUE(bTurned(antenna.Log(), "26 9C ")) << "the blanked sector";
}

namespace {

// A part of the screen against its golden: a screen step's check that takes
// the screen showing the golden, or while goldens are written the part
// settled over `settle` screens.
struct GOLDEN_PART {
  const char* name;
  int left, top, width, height, settle;
  std::vector<U16> golden, last, shot;
  int same = 0;
  GOLDEN_PART(const char* n, int l, int t, int w, int h, int s)
      : name(n), left(l), top(t), width(w), height(h), settle(s) {
    if (!TEST_bUpdatingGoldens()) golden = TEST_ReadGolden(name, width, height);
  }
  std::function<bool(const std::vector<U16>&)> Check() {
    return [this](const std::vector<U16>& px) {
      const std::vector<U16> c = screenshot::Crop(px, left, top, width, height);
      if (!golden.empty() && c == golden) return true;
      same = c == last ? same + 1 : 0;
      last = c;
      return same + 1 >= settle;
    };
  }
  void Expect() const {
    ASSERT_EQ(shot.size(), (size_t)screenshot::WIDTH * screenshot::HEIGHT) << name;
    const std::vector<U16> c = screenshot::Crop(shot, left, top, width, height);
    ExpectMatchesGolden(c.data(), width, height, width, name);
  }
};

// The heading-line commands the antenna got, in order.
std::vector<std::string> HeadingCommands(const std::string& log) {
  std::vector<std::string> out;
  for (const std::string& c : Commands(log))
    if (c.rfind("26 30 ", 0) == 0) out.push_back(c);
  return out;
}

// The master's radar view: the full picture with its rings and bearing
// scale once timed transmission starts, and the standby note when its
// transmission time is over. Then, in "Installation", the heading line
// goes 0 - 1 to 1023 and 1023 + 1 back to 0, each reaching the antenna as
// its command.
TEST(ProgramRadar, PictureStandbyAndHeadingLineWrap) {
  CProgram program;
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  Master master(program);
  Antenna& antenna = master.antenna;
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartKeys start(TEST_kFirstStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  CViewSteps view(fifo, 65);
  GOLDEN_PART picture("radar/program_picture", 0, 0, 800, 600, 3);
  GOLDEN_PART standby("radar/program_standby", 0, 0, 800, 600, 1);
  auto installation = [&](CKeyWalk& w) -> CKeyWalk& {
    return w.MainMenu()
        .Tab("Accessories")
        .Row("Radar")
        .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Radar open")
        .Row("Installation")
        .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Installation open")
        .Row("Adjust Heading Line");
  };
  CKeyWalk walk(fifo, screens);
  walk.Until("RADAR: radar found, radar views registered")
      .Until([&view](const std::string& out) { return view.bStep(out, llRealMs()); }, "the radar view")
      .Key(DD_SLOT_MENU, "menu: open menu kind")
      .Row("Start Timed Transmission")
      .Key(DD_SLOT_CURSOR_EAST, "RADAR: state Active")
      .Key(DD_SLOT_EXIT, "menu: open menu kind 0")
      .Screen(&picture.shot,
              [check = picture.Check()](const std::vector<U16>& px) {
                // The scene's far ring of strongest echoes (level 8) drawn.
                return std::count(px.begin(), px.end(), (U16)0xC618) > 500 && check(px);
              },
              1, "the picture")
      .Until("RADAR: standby note shown")
      .Screen(&standby.shot, standby.Check(), 1, "the standby note");
  installation(walk)
      .Key(DD_SLOT_CURSOR_EAST, "RADAR: heading line adjusted from 0")
      .Press(DD_SLOT_CURSOR_WEST)
      .Key(DD_SLOT_INFO, "RADAR: heading line set at 1023")
      .Until([&](const std::string&) { return Has(antenna.Log(), "CMD 26 30 03 FF 0D"); }, "1023 to the antenna");
  installation(walk)
      .Key(DD_SLOT_CURSOR_EAST, "RADAR: heading line adjusted from 1023")
      .Press(DD_SLOT_CURSOR_EAST)
      .Key(DD_SLOT_INFO, "RADAR: heading line set at 0")
      .Until(
          [&](const std::string&) {
            const std::vector<std::string> h = HeadingCommands(antenna.Log());
            return !h.empty() && h.back() == "26 30 00 00 0D";
          },
          "0 to the antenna");
  bool done = false;
  const RESULT r = program.Run(
      {}, 300000, 0,
      TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now, startPress); }, walk,
                     &done));
  ASSERT_TRUE(done) << start.sStage() << "; " << walk.sStage() << "\n" << sDescribe(r);
  picture.Expect();
  standby.Expect();
  // 1023 went out once, then 0 after it; nothing past 1023 was ever sent.
  const std::vector<std::string> c = HeadingCommands(antenna.Log());
  const auto wrapped = std::find(c.begin(), c.end(), "26 30 03 FF 0D");
  ASSERT_NE(wrapped, c.end());
  EXPECT_NE(std::find(wrapped, c.end(), "26 30 00 00 0D"), c.end());
  EXPECT_EQ(std::find(c.begin(), c.end(), "26 30 04 00 0D"), c.end());
}

}  // namespace
