// The cursor info window as a person uses it on the chart view: the unit
// started and stepped with VIEW to the chart view; the cursor pad moves the
// cursor off the boat, MARK makes a waypoint there (its note put away with
// EXIT) and INFO opens the window over the chart, listing the cursor's
// latitude and longitude and the waypoint under the cursor (golden); EXIT
// closes it. With a GPS on serial port 0 and an AIS receiver on port 2
// reporting a vessel by the boat, the window goes on with the vessel's
// description, and the cursor pad scrolls it (golden).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>

#include <fstream>

#include "../support/ais_encode.h"
#include "../support/program_run.h"
#include "../support/seed_store.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/screen_shot.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};

// The pseudo-terminal of a serial port of the running unit.
std::string Pty(const std::string& cwd, int wanted) {
  std::ifstream in(cwd + "/serial_ports");
  int port = -1;
  std::string device, pty;
  while (in >> port >> device >> pty) {
    if (port == wanted) return pty;
  }
  return "";
}

// An NMEA sentence with its checksum; AIS sentences as they come.
std::string Nmea(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= (unsigned char)c;
  char tail[8];
  snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}
std::string Lines(const std::vector<std::string>& sentences) {
  std::string out;
  for (const std::string& s : sentences) out += "!" + s + "\r\n";
  return out;
}

// A serial port's pseudo-terminal opened raw; -1 until the unit made it.
int OpenPort(const std::string& cwd, int port) {
  const std::string pty = Pty(cwd, port);
  if (pty.empty()) return -1;
  const int fd = open(pty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio;
  if (fd >= 0 && tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  return fd;
}

// Black pixels of row 45 from the top: the cursor bar's rule.
int RuleLength(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return -1;
  int n = 0;
  for (int x = 0; x < 800; ++x) n += px[(size_t)45 * 800 + x] == 0x0000;
  return n;
}

// The window's box: x 215 to 584, rows 190 to 413 from the top (y 186 to
// 409 upward).
constexpr int kLeft = 215, kTop = 190, kWidth = 370, kHeight = 224;
// Its fill (colour-table entry 129) below the last line (but for the
// descenders of the last line's letters), the first line
// written and the "Retrieving Data" box (white in the day palette) gone
// from the window's middle.
bool bWindowShown(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return false;
  auto at = [&](int x, int row) { return px[(size_t)row * 800 + x]; };
  const int below = kTop + kHeight - 5;
  const U16 fill = at(560, below);
  int same = 0, text = 0;
  for (int x = 230; x < 570; ++x) same += at(x, below) == fill;
  for (int row = kTop + 7; row < kTop + 24; ++row)
    for (int x = 222; x < 330; ++x) text += at(x, row) != fill;
  int white = 0;
  for (int row = kTop + 20; row < kTop + 120; ++row)
    for (int x = 260; x < 540; ++x) white += at(x, row) == 0xFFFF;
  const bool bBox = white > 200;
  return same > 300 && text > 50 && !bBox && at(400, kTop + kHeight - 1) != fill && at(kLeft - 3, below) != fill;
}

// The window's box; on the first page the values that move with the boat
// and the clock (the cursor's latitude and longitude, the waypoint's
// creation time: lines 0, 1 and 3, right of their labels) as the window's
// fill, and the view showing at the rounded corners and along the top row
// above the frame as black.
std::vector<U16> Window(const std::vector<U16>& px, bool bFirstPage = true) {
  std::vector<U16> out;
  const U16 fill = px[(size_t)(kTop + kHeight - 5) * 800 + 560];
  for (int row = kTop; row < kTop + kHeight; ++row) {
    for (int x = kLeft; x < kLeft + kWidth; ++x) {
      const int line = (row - (kTop + 5)) / 24;
      const int from = line == 3 ? 343 : 352;
      const bool moving = bFirstPage && (line == 0 || line == 1 || line == 3) && row >= kTop + 5 && x >= from && x < 582;
      const int dx = x - kLeft, dy = row - kTop;
      const bool corner = dy == 0 || ((dx < 4 || dx >= kWidth - 4) && (dy < 4 || dy >= kHeight - 4));
      out.push_back(corner ? 0 : (moving ? fill : px[(size_t)row * 800 + x]));
    }
  }
  return out;
}

TEST(ProgramInfoWindow, InfoOnAWaypointOpensTheWindowAndExitClosesIt) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, CHART_VIEW_PRIORITY);
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  const std::vector<int> moves = {DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_EAST};
  size_t next = 0;
  long long due = 0, stageAt = 0;
  int stage = 0;
  size_t filledBefore = 0;
  std::vector<U16> open, closed;
  RESULT r = program.Run({"quit_sec", "120"}, 150000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 300;  // the pace of a person's presses and of the shots
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case 0:  // the cursor off the boat, one press at a time
        if (next < moves.size()) {
          if (press(moves[next])) ++next;
          stageAt = now;
          return true;
        }
        if (RuleLength(screenshot::Read(screens)) <= 700) return within(20000);
        press(DD_SLOT_MARK);
        stage = 1;
        stageAt = now;
        return true;
      case 1:  // the waypoint made under the cursor: its note is put away
        if (out.find("alarm: showing \"Waypoint WP001 Created\"") == std::string::npos) return within(20000);
        press(DD_SLOT_EXIT);
        stage = 2;
        stageAt = now;
        return true;
      case 2:  // then INFO
        if (out.find("\"Waypoint WP001 Created\" (kind 25) answered") == std::string::npos) return within(20000);
        filledBefore = out.size();
        press(DD_SLOT_INFO);
        stage = 3;
        stageAt = now;
        return true;
      case 3:  // the window filled and drawn
        if (out.find("NAV INFO: filled", filledBefore) == std::string::npos) return within(20000);
        open = screenshot::Read(screens);
        if (!bWindowShown(open)) return within(20000);
        press(DD_SLOT_EXIT);
        stage = 4;
        stageAt = now;
        return true;
      default:  // EXIT: the window goes
        if (out.find("NAV INFO: window closed", filledBefore) == std::string::npos) return within(15000);
        closed = screenshot::Read(screens);
        if (bWindowShown(closed)) return within(15000);
        stage = 5;
        kill(pid, SIGINT);
        return false;
    }
  });
  ASSERT_EQ(stage, 5) << "stage " << stage << "\n" << sDescribe(r);
  EXPECT_NE(r.out.find("NAV INFO: window open (chart)"), std::string::npos);
  ExpectMatchesGolden(Window(open).data(), kWidth, kHeight, kWidth, "navoverlay/program_info_window");
}

// Normal operation with the quick setup done and the AIS display on: MENU
// and east take the preselected start-up option, EXIT passes the
// disclaimer. A GPS at 48 07.038 N 11 31.000 E on port 0 and, on port 2, a
// cargo ship about 20 metres north of it, its name and size, then its
// position.
TEST(ProgramInfoWindow, InfoListsTheVesselNearTheCursorAndScrolls) {
  CProgram program;
  SeedStore(program.HostRoot() + "/../cwd", {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SAIS", 1}});
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartKeys start({DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT});
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  const std::string gps = Nmea("GPGGA,123600,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                          Nmea("GPRMC,123600,A,4807.038,N,01131.000,E,0.0,0.0,120326,,");
  aistest::Static5 v;
  v.mmsi = 244000001, v.name = "ALPHA", v.callsign = "PA1234", v.shiptype = 70, v.bow = 50, v.stern = 10;
  v.port = 5, v.starboard = 5, v.destination = "ROTTERDAM";
  aistest::PosA p;
  p.mmsi = 244000001, p.lat = 28870500, p.lon = 6910000, p.sog = 100, p.cog = 900, p.heading = 90;
  const std::string ais =
      Lines(aistest::Sentences(aistest::Msg5(v), 4)) + Lines(aistest::Sentences(aistest::Msg123(p), 0));
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::vector<int> moves = {DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_EAST};
  size_t next = 0, filledBefore = 0;
  long long due = 0, stageAt = 0;
  int stage = 0, views = 0, gpsFd = -1, aisFd = -1;
  std::vector<U16> shown, scrolled, closed;
  RESULT r = program.Run({"quit_sec", "150"}, 180000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (now < due) return true;
    due = now + 300;  // the pace of a person's presses, the receivers' and the shots
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    if (!start.bStep(out, now, press)) return true;
    // The receivers talk all along once the unit listens.
    if (out.find("NMEA: running in system state 3") != std::string::npos) {
      if (gpsFd < 0) gpsFd = OpenPort(cwd, 0);
      if (aisFd < 0) aisFd = OpenPort(cwd, 2);
      if (gpsFd >= 0) (void)!write(gpsFd, gps.data(), gps.size());
      if (aisFd >= 0) (void)!write(aisFd, ais.data(), ais.size());
    }
    if (stageAt == 0) stageAt = now;
    switch (stage) {
      case 0: {  // a fix, the vessel held, then VIEW to the chart view
        if (out.find("NMEA: position source") == std::string::npos ||
            out.find("AIS: new target from source") == std::string::npos) {
          return within(60000);
        }
        const size_t at = out.rfind("VIEWKEY: view ");
        if (at == std::string::npos || atoi(out.c_str() + at + 14) != CHART_VIEW_PRIORITY) {
          if (views < 16 && press(DD_SLOT_VIEW)) ++views;
          due = now + 1500;
          return within(60000);
        }
        stage = 1;
        stageAt = now;
        return true;
      }
      case 1:  // the cursor off the boat, one press at a time; then MARK
        if (next < moves.size()) {
          if (press(moves[next])) ++next;
          stageAt = now;
          return true;
        }
        if (RuleLength(screenshot::Read(screens)) <= 700) return within(20000);
        press(DD_SLOT_MARK);
        stage = 2;
        stageAt = now;
        return true;
      case 2:  // the waypoint's note put away
        if (out.find("alarm: showing \"Waypoint WP001 Created\"") == std::string::npos) return within(20000);
        press(DD_SLOT_EXIT);
        stage = 3;
        stageAt = now;
        return true;
      case 3:  // INFO
        if (out.find("\"Waypoint WP001 Created\" (kind 25) answered") == std::string::npos) return within(20000);
        filledBefore = out.size();
        press(DD_SLOT_INFO);
        stage = 4;
        stageAt = now;
        return true;
      case 4:  // the window filled and drawn; five lines down
        if (out.find("NAV INFO: filled", filledBefore) == std::string::npos) return within(20000);
        shown = screenshot::Read(screens);
        if (!bWindowShown(shown)) return within(20000);
        for (int i = 0; i < 5; ++i) press(DD_SLOT_CURSOR_SOUTH);
        stage = 5;
        stageAt = now;
        return true;
      case 5: {  // the page moved down and stands (two shots alike)
        const std::vector<U16> before = scrolled;
        scrolled = screenshot::Read(screens);
        if (scrolled.size() != 800u * 600u || Window(scrolled, false) == Window(shown, false) ||
            before.size() != scrolled.size() || Window(before, false) != Window(scrolled, false)) {
          return within(15000);
        }
        press(DD_SLOT_EXIT);
        stage = 6;
        stageAt = now;
        return true;
      }
      default:  // EXIT: the window goes
        if (out.find("NAV INFO: window closed", filledBefore) == std::string::npos) return within(15000);
        closed = screenshot::Read(screens);
        if (bWindowShown(closed)) return within(15000);
        stage = 7;
        kill(pid, SIGINT);
        return false;
    }
  });
  if (gpsFd >= 0) close(gpsFd);
  if (aisFd >= 0) close(aisFd);
  ASSERT_EQ(stage, 7) << "stage " << stage << "\n" << sDescribe(r);
  ExpectMatchesGolden(Window(shown).data(), kWidth, kHeight, kWidth, "navoverlay/program_info_window_vessel");
  ExpectMatchesGolden(Window(scrolled, false).data(), kWidth, kHeight, kWidth,
                      "navoverlay/program_info_window_scrolled");
}

}  // namespace
