// The chart view of the running unit: the demonstration chart card, or a
// lake-chart card over the built-in base map, in the first slot; the person
// goes through the start-up screens into the simulator and steps with VIEW
// to the chart view (and, as a chart plotter is used, moves the cursor,
// marks a waypoint there and goes to it). Once the chart task has
// finished the background image of the pane, the chart pane on the screen
// is compared with its golden picture; the simulated boat creeps while the
// unit runs, so the chart may stand a few pixels off (the chart follows the
// boat), never more than kShift.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/golden.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/sd_card.h"
#include "../support/start_keys.h"
#include "../support/key_walk.h"
#include "source/platform/host/host_png.h"

namespace {

constexpr int CHART_VIEW = 28, CHART_PLUS_CHART = 26, CHART_PLUS_SONAR = 35;
// The chart pane above the readout row of the 800 x 600 screen.
constexpr int WIDTH = 800, PANE_HEIGHT = 495;
const char* const kComplete = "CHART: pane 0 image complete";

// The view the trace named last (-1: none). Looked at on every poll of
// the output, so it searches from the end.
int LastView(const std::string& out) {
  const size_t at = out.rfind("VIEWKEY: view ");
  return at == std::string::npos ? -1 : atoi(out.c_str() + at + 14);
}

bool bReadPane(const std::string& png, std::vector<U16>* px) {
  int w = 0, h = 0;
  std::string error;
  return HOST_bReadPng565(png.c_str(), px, &w, &h, &error) && w == WIDTH && h >= PANE_HEIGHT;
}

// The navigation layer over the chart: the boat's fill, its rim, its
// projection line and the current track it leaves behind. The boat turns
// and sails on as the simulator steers it, so where either picture shows the
// layer (and 4 pixels around it: the boat's black outline, what it covers)
// the chart is not compared.
bool bIsOverlayColour(U16 px) { return px == 0xFC80 || px == 0x4A4A || px == 0x9495 || px == 0xB5A0; }
constexpr int kLayerMargin = 4;

std::vector<bool> OverlayMask(const std::vector<U16>& px) {
  std::vector<bool> mask(px.size(), false);
  for (int y = 0; y < PANE_HEIGHT; y++)
    for (int x = 0; x < WIDTH; x++) {
      if (!bIsOverlayColour(px[(size_t)y * WIDTH + x])) continue;
      for (int my = std::max(0, y - kLayerMargin); my <= std::min(PANE_HEIGHT - 1, y + kLayerMargin); my++)
        for (int mx = std::max(0, x - kLayerMargin); mx <= std::min(WIDTH - 1, x + kLayerMargin); mx++)
          mask[(size_t)my * WIDTH + mx] = true;
    }
  return mask;
}

// Whether the colour is at the pixel or one of its eight neighbours.
bool bNearby(const std::vector<U16>& px, size_t at, U16 colour) {
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++)
      if (px[(size_t)((ptrdiff_t)at + dy * WIDTH + dx)] == colour) return true;
  return false;
}

// How far the pane may stand off its golden either way: the chart follows
// the simulated boat, which sails on while the unit works; on a loaded
// machine (or under the sanitizers) the picture is looked at later.
constexpr int kShift = 40;
// The first column compared: the scale bar at the left edge stands still.
constexpr int kLeft = 72;

// The pane from row `top` down matches the golden shifted by at most
// `shift` pixels either way (the scale bar at the left edge, a border of the
// pane and the navigation layer left out). With `bNear` a line may stand a
// pixel off: a pixel also matches when each picture has the other's colour
// next to it.
bool bMatchesShifted(const std::vector<U16>& shot, const std::vector<U16>& golden, int top, int shift = kShift,
                     bool bNear = false, const std::vector<std::pair<int, int>>& skip = {}, int bottom = PANE_HEIGHT - 8,
                     int budget = 0) {
  std::vector<bool> compared(WIDTH, false);
  for (int x = kLeft; x < WIDTH - 8; x++) compared[x] = true;
  for (const auto& [x0, x1] : skip)
    for (int x = std::max(0, x0); x < std::min(WIDTH, x1); x++) compared[x] = false;
  const std::vector<bool> shotLayer = OverlayMask(shot), goldenLayer = OverlayMask(golden);
  // The rows from the middle of the pane outwards: the chart around the
  // boat tells shifts apart soonest (the top rows are often all water).
  std::vector<int> rows;
  for (int i = 0; i < bottom - top; i++) rows.push_back((top + bottom) / 2 + (i % 2 ? (i + 1) / 2 : -(i / 2)));
  // Whether the shifted golden matches at every step-th row and column, but
  // for the budget.
  auto matches = [&](int dx, int dy, int step) {
    // Only where the shifted golden pixel and its neighbours lie in the pane.
    const int y0 = std::max(top, 1 - dy), y1 = std::min(bottom, PANE_HEIGHT - 1 - dy);
    const int x0 = std::max(kLeft, 1 - dx), x1 = std::min(WIDTH - 8, WIDTH - 1 - dx);
    int left = budget;
    for (size_t i = 0; i < rows.size(); i += step) {
      const int y = rows[i];
      if (y < y0 || y >= y1) continue;
      for (int x = x0; x < x1; x += step) {
        if (!compared[x]) continue;
        const size_t s = (size_t)y * WIDTH + x, g = (size_t)(y + dy) * WIDTH + x + dx;
        if (shotLayer[s] || goldenLayer[g]) continue;
        if (shot[s] != golden[g] && !(bNear && bNearby(golden, g, shot[s]) && bNearby(shot, s, golden[g])) &&
            --left < 0) {
          return false;
        }
      }
    }
    return true;
  };
  for (int dy = -shift; dy <= shift; dy++)
    for (int dx = -shift; dx <= shift; dx++)
      if (matches(dx, dy, 3) && matches(dx, dy, 1)) return true;
  return false;
}

// Pixels of the colour in the sector of the ring r0..r1 pixels around the
// pane's centre (400, 298) whose directions lie within 12 degrees of the
// bearing (clockwise from up).
int SectorPixels(const std::vector<U16>& px, U16 colour, double bearing, int r0, int r1) {
  int n = 0;
  for (int y = 0; y < PANE_HEIGHT; y++)
    for (int x = 0; x < WIDTH; x++) {
      const double dx = x - 400, dy = 298 - y, r = std::hypot(dx, dy);
      if (r < r0 || r > r1 || px[(size_t)y * WIDTH + x] != colour) continue;
      const double b = std::fmod(std::atan2(dx, dy) * 180.0 / M_PI + 360.0, 360.0);
      n += std::fabs(b - bearing) <= 12.0;
    }
  return n;
}

struct CHART_VIEW_RUN {
  RESULT r;
  std::vector<U16> shot;  // the last pane looked at
  bool done = false;      // the pane matched its golden (or settled, when updating)
};

struct CHART_VIEW_CASE {
  std::string generator;  // writes the card in slot 0 ("CARD" stands for its folder); empty: no card
  bool bBaseMap;          // the demonstration chart as the internal flash's base map
  int zoom_in;            // presses of ZOOM IN in the chart view
  std::string golden;
  // Walked in the chart view before the zoom (menus by name; see
  // CKeyWalk): the cursor put on a fixed point, say.
  std::function<void(CKeyWalk&)> walk = {};
  // Pressed once zoomed in, one at a time, each once the one before has
  // its answer in the trace (if it has one; else 0.3 s after it).
  std::vector<std::pair<int, std::string>> keys = {};
  int top = 8;         // the first row compared
  bool bNear = false;  // lines may stand a pixel off
  // A line the pane must show: this colour in the sector from the pane's
  // centre (see SectorPixels). Several times slower under the sanitizers,
  // the unit lets the boat sail further before the last key: there only the
  // line is looked for, the picture is compared in the plain build.
  U16 u16LineColour = 0;
  double dLineBearing = 0.0;
  int view = CHART_VIEW;  // the view VIEW steps to
  // Columns [first, last) left out of the comparison: a pane that is not a
  // chart, a second pane's scale bar.
  std::vector<std::pair<int, int>> skip = {};
  // The chart panes whose background image must be complete (0 the main,
  // 1 the left pane of chart-plus-chart).
  std::vector<int> panes = {0};
  bool bRenderAfterKeys = true;  // the keys change the scale: images made after them
  int bottom = PANE_HEIGHT - 8;  // the row below the last compared
  int keyGapMs = 300;            // the least time between keys
  // A box of the pane that does not follow the boat (a status string):
  // left, top, right, bottom (exclusive), compared without a shift.
  std::vector<int> fixedBox = {};
  // Columns [first, last) of panes that move apart (one follows the boat,
  // the other a cursor that stands still): each compared with its own
  // shift. Empty: the whole pane with one shift.
  std::vector<std::pair<int, int>> apart = {};
  // Pixels that may differ: a chart drawn again around a boat that sailed
  // far places some shading and dash ends a pixel otherwise.
  int budget = 0;
  // How far the pane may stand off its golden either way: the chart
  // follows the boat; one centred on the cursor stands still (0).
  int shift = kShift;
  // The scale the pane ends at when the walk sets one (0: 17 moved by the
  // zoom keys).
  int scale = 0;
};

// The box of the two pictures is the same.
bool bSameBox(const std::vector<U16>& shot, const std::vector<U16>& golden, const std::vector<int>& box) {
  if (box.size() != 4) return true;
  for (int y = box[1]; y < box[3]; y++)
    for (int x = box[0]; x < box[2]; x++)
      if (shot[(size_t)y * WIDTH + x] != golden[(size_t)y * WIDTH + x]) return false;
  return true;
}

// The shot matches the golden (see bMatchesShifted), each of the case's
// panes that move apart with a shift of its own.
bool bMatchesCase(const std::vector<U16>& shot, const std::vector<U16>& golden, const CHART_VIEW_CASE& c) {
  if (!bSameBox(shot, golden, c.fixedBox)) return false;
  if (c.apart.empty()) return bMatchesShifted(shot, golden, c.top, c.shift, c.bNear, c.skip, c.bottom, c.budget);
  for (const auto& [first, last] : c.apart) {
    std::vector<std::pair<int, int>> skip = c.skip;
    skip.push_back({0, first});
    skip.push_back({last, WIDTH});
    if (!bMatchesShifted(shot, golden, c.top, c.shift, c.bNear, skip, c.bottom, c.budget)) return false;
  }
  return true;
}

// Writes the card and inserts it in the first slot, goes to the chart view,
// zooms in, presses the keys (until the last has its answer), and compares
// each new screen, once the background image at the scale reached is
// complete, with the golden.
CHART_VIEW_RUN RunChartView(const CHART_VIEW_CASE& c) {
  CHART_VIEW_RUN run;
  CProgram program;
  const std::string card = program.HostRoot() + "/../card";
  const std::string tools = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  if (!c.generator.empty()) {
    std::string command = tools + c.generator;
    command.replace(command.find("CARD"), 4, card);
    EXPECT_EQ(0, system((command + " >/dev/null 2>&1").c_str())) << command;
  }
  if (c.bBaseMap) {
    const std::string base = program.HostRoot() + "/../base";
    const std::string flash = program.HostRoot() + "/usr/tessix/ZAVIDODA/CHARTS";
    EXPECT_EQ(0, system((tools + "chartcard_gen --demo " + base + " >/dev/null 2>&1").c_str()));
    std::filesystem::create_directories(flash);
    for (const auto& e : std::filesystem::directory_iterator(base + "/ZAVIDODA/CHARTS"))
      if (e.path().extension() == ".ZV2") std::filesystem::copy_file(e.path(), flash + "/world.zv2");
  }
  if (!c.generator.empty()) TEST_vInsertCard(program.HostRoot(), std::filesystem::absolute(card).string());
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  setenv("TESSIX_SCREEN_DIR", screens.c_str(), 1);
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  const bool bUpdate = getenv("TESSIX_UPDATE_GOLDEN") != nullptr && std::string(getenv("TESSIX_UPDATE_GOLDEN")) == "1";
  std::vector<U16> golden;
  if (!bUpdate) {
    int w = 0, h = 0;
    std::string error;
    const std::string path = TESSIX_SOURCE_DIR "/tests/golden/" + c.golden + ".png";
    if (!HOST_bReadPng565(path.c_str(), &golden, &w, &h, &error) || w != WIDTH || h != PANE_HEIGHT) {
      ADD_FAILURE() << "golden " << path << ": " << error;
      return run;
    }
  }
  // The chart scale starts at 17; each ZOOM IN takes one step in, each
  // ZOOM OUT one out.
  const auto zooms = std::count_if(c.keys.begin(), c.keys.end(), [](const auto& k) { return k.first == DD_SLOT_ZOOM_IN; }) -
                     std::count_if(c.keys.begin(), c.keys.end(), [](const auto& k) { return k.first == DD_SLOT_ZOOM_OUT; });
  const std::string complete = std::string(kComplete) + ", scale " +
                               std::to_string(c.scale != 0 ? c.scale : 17 - c.zoom_in - (int)zooms) + ",";
  size_t pressed = 0, pressedAt = 0;
  int zoomed = 0;
  long long due = 0;
  std::vector<U16> last;
  int same = 0;
  std::filesystem::file_time_type seen{};
  CKeyWalk walk(fifo, screens);
  if (c.walk) c.walk(walk);
  bool bWalked = !c.walk;
  run.r = program.Run({"quit_sec", "90"}, 100000, 0, TEST_StartKeysThen(program, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (now < due) return true;
    if (out.find("STARTUP: quick setup done") == std::string::npos) return true;
    if (LastView(out) != c.view) {
      if (TEST_bPressKey(fifo, DD_SLOT_VIEW, 1) && TEST_bPressKey(fifo, DD_SLOT_VIEW, 0)) due = now + 700;
      return true;
    }
    if (!bWalked) {
      if (!walk.bStep(out, now)) return !walk.bFailed();
      // The images looked at are made after the walk.
      bWalked = true;
      pressedAt = out.size();
    }
    if (zoomed < c.zoom_in) {
      if (TEST_bPressKey(fifo, DD_SLOT_ZOOM_IN, 1) && TEST_bPressKey(fifo, DD_SLOT_ZOOM_IN, 0)) zoomed++;
      due = now + 700;
      return true;
    }
    if (pressed > 0 && out.find(c.keys[pressed - 1].second, pressedAt) == std::string::npos) return true;
    if (pressed < c.keys.size()) {
      const int key = c.keys[pressed].first;
      pressedAt = out.size();
      if (TEST_bPressKey(fifo, key, 1) && TEST_bPressKey(fifo, key, 0)) pressed++;
      due = now + c.keyGapMs;
      return true;
    }
    // The background images are complete; then each new screen is looked at.
    const size_t from = c.bRenderAfterKeys ? pressedAt : 0;
    if (std::count(c.panes.begin(), c.panes.end(), 0) != 0 && out.find(complete, from) == std::string::npos) return true;
    for (int pane : c.panes)
      if (pane != 0 &&
          out.find(std::string("CHART: pane ") + std::to_string(pane) + " image complete", from) == std::string::npos)
        return true;
    if (!screenshot::CopyNew(screens, &seen) || !bReadPane(screens + "/shot.png", &run.shot)) return true;
    run.shot.resize((size_t)WIDTH * PANE_HEIGHT);
    if (bUpdate) {
      // Settled: three screens in a row with the same pane (but for the
      // navigation layer).
      same = !last.empty() && bMatchesShifted(run.shot, last, c.top, 0, false, c.skip, c.bottom) ? same + 1 : 0;
      last = run.shot;
      run.done = same >= 2;
    } else {
#if defined(TESSIX_SANITIZED)
      if (c.u16LineColour != 0) {
        run.done = SectorPixels(run.shot, c.u16LineColour, c.dLineBearing, 20, 110) >= 20;
      } else {
        run.done = bMatchesCase(run.shot, golden, c);
      }
#else
      run.done = bMatchesCase(run.shot, golden, c);
#endif
    }
    if (run.done) kill(pid, SIGTERM);
    return !run.done;
  }));
  unsetenv("TESSIX_SCREEN_DIR");
  for (int pane : c.panes)
    EXPECT_NE(run.r.out.find(pane == 0 ? complete : "CHART: pane " + std::to_string(pane) + " image complete"),
              std::string::npos)
        << "pane " << pane << "; " << sDescribe(run.r);
  if (run.shot.size() != (size_t)WIDTH * PANE_HEIGHT) {
    ADD_FAILURE() << "no screen of the chart view; " << sDescribe(run.r);
    return run;
  }
  if (c.u16LineColour != 0) {
    EXPECT_GE(SectorPixels(run.shot, c.u16LineColour, c.dLineBearing, 20, 110), 20)
        << "the line's colour toward " << c.dLineBearing << " degrees";
  }
#if defined(TESSIX_SANITIZED)
  if (c.u16LineColour != 0) {
    EXPECT_TRUE(run.done) << "the line never showed";
    return run;
  }
#endif
  EXPECT_FALSE(walk.bFailed()) << walk.sStage();
  if (bUpdate || !run.done) ExpectMatchesGolden(run.shot.data(), WIDTH, PANE_HEIGHT, WIDTH, c.golden.c_str());
  EXPECT_TRUE(run.done) << "the chart pane never matched its golden (shifted by up to " << c.shift << " pixels)";
  return run;
}

// The chart is drawn anew as the boat sails on: on a loaded machine the
// image looked at may be one drawn around a boat that sailed further than
// the golden's, its lines a pixel off.
TEST(ProgramChart, TheChartViewShowsTheDemonstrationCardAroundTheBoat) {
  CHART_VIEW_CASE c{"chartcard_gen --demo CARD", false, 0, "chart/program_chart_view"};
  c.bNear = true;
  RunChartView(c);
}

// A lake-chart card, with the demonstration chart as the built-in base map
// under it: the lake, depth-shaded with its contours and island, at scale
// 14. The cursor is put on the lake first (Chart tab, "Lake List", the
// group "G - L", its one lake; the chart goes to scale 13; ZOOM OUT), so the chart stands on that point and not on the sailing boat:
// the lake chart places its contour labels and dashes from the corners of
// the image it draws, and every image here is drawn around the same
// point. The cursor bar at the top is left out.
TEST(ProgramChart, TheChartViewShowsTheLakeChartOfALakeCard) {
  CHART_VIEW_CASE c{"lakecardgen CARD start", true, 0, "lakechart/program_lake_view"};
  c.walk = [](CKeyWalk& w) {
    // The item is there once the card's lakes are read (a few seconds
    // after the start).
    w.UntilOrAfter("Lake List", 5000, "the lake list's menu item")
        .MainMenu()
        .Tab("Chart")
        .Row("Lake List")
        .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 5 open")
        .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 5 took key")
        .Key(DD_SLOT_CURSOR_SOUTH, "NAV EDIT: dialog 5 took key")
        .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog closed");
  };
  c.keys = {{DD_SLOT_ZOOM_OUT, ""}};
  c.scale = 14;
  c.top = 48;
  c.shift = 0;
  RunChartView(c);
}

// The unit as a chart plotter: the cursor moved 25 pixels north and 15
// east of the boat, MARK puts a waypoint there, GO TO starts navigating to
// it; two scales in, the pane shows the waypoint with its icon and name and
// the active leg from where the boat was to the waypoint (the boat, turned
// and moved as the simulator steers it to the waypoint, is left out; so is
// the cursor bar at the top, whose distance and bearing follow the boat).
// The leg starts where the boat was when GO TO was pressed, which the
// pace of the keys moves by a pixel or so.
TEST(ProgramChart, GoToAMarkedWaypointDrawsTheLegOnTheChartView) {
  CHART_VIEW_CASE c{"chartcard_gen --demo CARD", false, 0, "chart/program_goto_view"};
  c.keys.assign(25, {DD_SLOT_CURSOR_NORTH, ""});
  c.keys.insert(c.keys.end(), 15, {DD_SLOT_CURSOR_EAST, ""});
  // Each note is put away with EXIT (the cursor stays).
  c.keys.push_back({DD_SLOT_MARK, "alarm: showing \"Waypoint WP001 Created\""});
  c.keys.push_back({DD_SLOT_EXIT, "answered by a key"});
  c.keys.push_back({DD_SLOT_GOTO, "alarm: showing \"Navigation started toward waypoint WP001\""});
  c.keys.push_back({DD_SLOT_EXIT, "answered by a key"});
  c.keys.push_back({DD_SLOT_ZOOM_IN, ""});
  c.keys.push_back({DD_SLOT_ZOOM_IN, ""});
  c.top = 48;
  c.bNear = true;
  // The active leg's green from the waypoint back toward the boat (where
  // the boat's projection line, drawn over it, leaves it uncovered).
  c.u16LineColour = 0x07E0;
  c.dLineBearing = 211.0;
  RunChartView(c);
}

// Chart-plus-chart: the demonstration card in both panes, the cursor moved
// in the right one (the active side), which the right pane follows;
// each pane's scale bar and the cursor bar at the top are left out. The
// left pane follows the boat, the right one stands still with the cursor:
// each is compared with its own shift.
TEST(ProgramChart, ChartPlusChartShowsBothPanesWithTheCursorInTheRightOne) {
  CHART_VIEW_CASE c{"chartcard_gen --demo CARD", false, 0, "chart/program_chart_plus_chart"};
  c.view = CHART_PLUS_CHART;
  c.panes = {0, 1};
  c.keys.assign(20, {DD_SLOT_CURSOR_NORTH, ""});
  c.keys.insert(c.keys.end(), 30, {DD_SLOT_CURSOR_WEST, ""});
  c.bRenderAfterKeys = false;
  c.top = 48;
  c.skip = {{396, 468}};
  c.apart = {{0, 396}, {468, WIDTH}};
  RunChartView(c);
}

// The chart beside the sonar: the chart pane compared, the sonar's pane
// (its echoes move on) left out; as in the chart view, a line may stand a
// pixel off.
TEST(ProgramChart, TheChartBesideTheSonarFollowsTheBoat) {
  CHART_VIEW_CASE c{"chartcard_gen --demo CARD", false, 0, "chart/program_chart_plus_sonar"};
  c.view = CHART_PLUS_SONAR;
  c.skip = {{0, 468}};
  c.bNear = true;
  RunChartView(c);
}

// The chart preview of the waypoint manager: opened from the chart view
// through the main menu's navigation tab, its preview pane shows the
// demonstration card around the boat once the popup's image is complete
// (the inside of the preview compared, its scale bar left out). The
// preview is centred where the boat was at the mark, which a loaded machine
// shifts by a fraction of a pixel: a sounding may stand a pixel off.
TEST(ProgramChart, TheWaypointManagerPreviewShowsTheChart) {
  CHART_VIEW_CASE c{"chartcard_gen --demo CARD", false, 0, "chart/program_chart_popup"};
  c.keys = {{DD_SLOT_MARK, "alarm: showing \"Waypoint WP001 Created\""},
            {DD_SLOT_EXIT, "answered by a key"},
            {DD_SLOT_MENU, "menu: open menu kind 2"},
            {DD_SLOT_MENU, "menu: open menu kind 3"},
            {DD_SLOT_CURSOR_EAST, ""},
            {DD_SLOT_CURSOR_EAST, ""},
            {DD_SLOT_CURSOR_SOUTH, ""},
            {DD_SLOT_CURSOR_SOUTH, ""},
            {DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager open"}};
  c.keyGapMs = 700;
  c.bNear = true;
  c.panes = {3};
  c.top = 40;
  c.bottom = 240;
  c.skip = {{0, 470}, {792, WIDTH}};
  RunChartView(c);
}

// No card and no chart in the internal flash: the chart view says "No
// Chart" in its upper right corner over the empty pane (the string's box
// compared as it stands, the grid, which follows the boat, shifted).
TEST(ProgramChart, WithoutACardTheChartViewSaysNoChart) {
  CHART_VIEW_CASE c{"", false, 0, "chart/program_no_chart"};
  c.panes = {};
  c.skip = {{700, WIDTH}};
  c.fixedBox = {700, 0, WIDTH, 20};
  RunChartView(c);
}

// The cursor put on the main port of a card with port services, 500 m
// north-east of the boat's start, with the Chart Info menu's "Nearest
// Port" (the port's own menu, as it has a pilot-book page, and its "Port
// Information" filling the window, closed again): the pane then stands on
// that point while the boat sails on.
void PortCursorWalk(CKeyWalk& w) {
  w.Key(DD_SLOT_INFO, "menu: open menu kind 9")
      .Key(DD_SLOT_CURSOR_EAST, "bPhotoAvailable")
      .Key(DD_SLOT_CURSOR_EAST, "NAV INFO: filled")
      .Key(DD_SLOT_EXIT, "NAV INFO: window closed");
}

// ZOOM IN twice, then ZOOM OUT: the chart view one scale in from its
// start (scale 16). The chart stands on the nearest port (see
// PortCursorWalk), so that every image of the pane is drawn around the
// same point whenever the keys come; the boat sailing across it is left
// out, and so is the cursor bar at the top.
TEST(ProgramChart, ZoomInAndOutChangeTheChartScale) {
  CHART_VIEW_CASE c{"chartcard_gen --ports CARD", false, 0, "chart/program_chart_zoomed"};
  c.walk = PortCursorWalk;
  c.keys = {{DD_SLOT_ZOOM_IN, "CHART: pane 0 image complete, scale 16,"},
            {DD_SLOT_ZOOM_IN, "CHART: pane 0 image complete, scale 15,"},
            {DD_SLOT_ZOOM_OUT, ""}};
  // Scale 16's image is still in the pool: the pane shows it again without
  // a new render.
  c.bRenderAfterKeys = false;
  c.top = 48;
  c.shift = 0;
  RunChartView(c);
}

// ZOOM IN seven times, from scale 17 to 10, each press once the image of
// the scale before is complete: while the boat moves the view, the quick
// render of every new scale starts again and again, and the chart task's
// detailed image of each scale must still come (the view pauses the chart
// task for one slice of its quick render at a time, never longer).
TEST(ProgramChart, ZoomingInStepByStepCompletesTheImageOfEveryScale) {
  CHART_VIEW_CASE c{"chartcard_gen --demo CARD", false, 0, "chart/program_chart_scale_10"};
  for (int scale = 16; scale >= 10; scale--)
    c.keys.push_back({DD_SLOT_ZOOM_IN, std::string(kComplete) + ", scale " + std::to_string(scale) + ","});
  // The "Simulation" banner, shown for a while after the start, and the
  // status string at the top are left out.
  c.top = 48;
  c.bNear = true;
  RunChartView(c);
}

// The aerial photos of every kind (the demonstration card with the four
// quarters of its photo square as a JPEG north-west, a JPEG 2000 in
// 256-pixel tiles north-east, an untiled JPEG 2000 south-west and a TPG
// south-east, meeting at the boat's start), shown over land and water:
// Premium tab, "Chart Aerial Overlay" to "Land+Water", menu closed; then
// ZOOM IN to the scale. The photos (768 pixels over 1500 m) are read at
// the scale the view needs: full at 12 and half at 13 through the tile
// caches (the trace names each tile decoded and its reduction; the
// untiled JPEG 2000 one is decoded whole), at a quarter at 14 and at an
// eighth, whole, at 15 (no cache holds 32-pixel tiles).
void AerialOverlayWalk(CKeyWalk& w) {
  w.MainMenu()
      .Tab("Premium")
      .Row("Chart Aerial Overlay")
      .Key(DD_SLOT_CURSOR_EAST, "menu: Chart Aerial Overlay choice 1")
      .Key(DD_SLOT_CURSOR_EAST, "menu: Chart Aerial Overlay choice 2")
      .Press(DD_SLOT_EXIT)  // off the row
      .Key(DD_SLOT_EXIT, "menu: open menu kind 0");
}


// Where the boat stands between two pictures decides which source pixel
// each screen pixel takes (at 14 and 15, where the photos are enlarged
// four and eight times, a picture drawn around another point of the
// boat's way differs in too many pixels), so the chart is held still: the
// card with the port services (same photos) and the Chart Info menu's
// "Nearest Port" put the cursor on the main port 500 m north-east of the
// start, where the pane then stays; the port's window is closed again
// before the zoom.
void NearestPortWalk(CKeyWalk& w) {
  AerialOverlayWalk(w);
  PortCursorWalk(w);
}

CHART_VIEW_CASE AerialCase(int scale, const std::string& golden) {
  CHART_VIEW_CASE c{"chartcard_gen --aerial all --ports CARD", false, 17 - scale, golden};
  c.walk = NearestPortWalk;
  c.top = 48;
  c.shift = 0;
  return c;
}

// Whether the trace names a tile of the photo decoded at the reduction.
bool bTileDecoded(const std::string& out, const std::string& photo, const std::string& reduction) {
  for (size_t at = out.find("PHOTO: tile "); at != std::string::npos; at = out.find("PHOTO: tile ", at + 1)) {
    const std::string line = out.substr(at, out.find('\n', at) - at);
    if (line.find(photo) != std::string::npos && line.find(reduction) != std::string::npos) return true;
  }
  return false;
}

TEST(ProgramChartAerial, PhotosOfEveryKindAtFullAndHalfScale) {
  const struct {
    int scale;
    const char* golden;
    const char* reduction;  // the tiled photos' tiles decoded at
  } cases[] = {
      {12, "chart/program_aerial_12_full", "decoded at 1/1"},
      {13, "chart/program_aerial_13_half", "decoded at 1/2"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.golden);
    const CHART_VIEW_RUN run = RunChartView(AerialCase(k.scale, k.golden));
    for (const char* photo : {"AERIALT.JP2", "AERIAL.TPG"}) {
      EXPECT_TRUE(bTileDecoded(run.r.out, photo, k.reduction)) << photo << " never " << k.reduction;
    }
    // Every photo drawn, the untiled JPEG 2000 one (decoded whole) too.
    for (size_t at = run.r.out.find("CHART: photo "); at != std::string::npos;
         at = run.r.out.find("CHART: photo ", at + 1))
      ADD_FAILURE() << run.r.out.substr(at, run.r.out.find('\n', at) - at);
    EXPECT_EQ(std::string::npos, run.r.out.find("PHOTO: JPEG 2000 decoder: no memory block"));
  }
}

TEST(ProgramChartAerial, PhotosOfEveryKindAtQuarterAndEighthScaleAroundAFixedPoint) {
  const struct {
    int scale;
    const char* golden;
    const char* reduction;  // the tiled photos' tiles decoded at ("" none)
  } cases[] = {
      {14, "chart/program_aerial_14_quarter", "decoded at 1/4"},
      {15, "chart/program_aerial_15_eighth", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.golden);
    const CHART_VIEW_RUN run = RunChartView(AerialCase(k.scale, k.golden));
    for (const char* photo : {"AERIALT.JP2", "AERIAL.TPG"}) {
      if (*k.reduction != 0) EXPECT_TRUE(bTileDecoded(run.r.out, photo, k.reduction)) << photo << " never " << k.reduction;
    }
    // From 17 down to 15 every photo is read whole.
    if (*k.reduction == 0) EXPECT_EQ(std::string::npos, run.r.out.find("PHOTO: tile "));
    for (size_t at = run.r.out.find("CHART: photo "); at != std::string::npos;
         at = run.r.out.find("CHART: photo ", at + 1))
      ADD_FAILURE() << run.r.out.substr(at, run.r.out.find('\n', at) - at);
  }
}

// Head-Up turns the photos with the chart (Nav tab, "Chart Orientation"
// "Head-Up"; the simulated boat heads a little west of north on its first
// leg): at scale 13, the photos read at half scale and turned.
TEST(ProgramChartAerial, HeadUpTurnsThePhotosWithTheChart) {
  CHART_VIEW_CASE c{"chartcard_gen --aerial all --demo CARD", false, 4, "chart/program_aerial_head_up"};
  c.top = 48;
  c.bNear = true;
  c.budget = 400;
  c.walk = [](CKeyWalk& w) {
    AerialOverlayWalk(w);
    w.MainMenu()
        .Tab("Nav")
        .Row("Chart Orientation")
        .Key(DD_SLOT_CURSOR_EAST, "menu: Chart Orientation choice 1")
        .Press(DD_SLOT_EXIT)
        .Key(DD_SLOT_EXIT, "menu: open menu kind 0");
  };
  const CHART_VIEW_RUN run = RunChartView(c);
  const std::string rotation = TEST_sLastAfter(run.r.out, "image complete, scale 13, rotation ");
  EXPECT_FALSE(rotation.empty() || rotation == "0") << "not turned: " << rotation;
}

}  // namespace
