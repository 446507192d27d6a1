// The navigation edit dialogs in the running unit, as a person uses them:
// MARK makes a waypoint at the boat, GO TO opens the point list over the
// chart view (the sort row selected, then the waypoint's row with its info
// box), and the cursor key to the right starts the go-to.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
#include "tests/support/golden.h"
#include "tests/support/key_walk.h"
#include "tests/support/screen_shot.h"
#include "tests/support/wpm_store.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};

// A list dialog's title box and frame (x 208 to 591, y 109 to 459 upward)
// out of a shot whose rows run from the top; the view shows through
// between the two, beside a frame narrower than the title box and at their
// rounded corners, which are blanked. The frame's edges are found along
// the empty bottom row of the list (y 128).
std::vector<U16> PointList(std::vector<U16> px) {
  std::vector<U16> out;
  if (px.size() != 800u * 600u) return out;
  auto at = [&](int x, int y) -> U16& { return px[(size_t)(599 - y) * 800 + x]; };
  const U16 fill = at(400, 128);
  int left = 400, right = 400;
  while (left > 208 && at(left, 128) == fill) --left;
  while (right < 591 && at(right, 128) == fill) ++right;
  left -= 2;  // the frame's three outlines
  right += 2;
  auto blank = [&](int x0, int y0, int n) {
    for (int y = y0; y < y0 + n; ++y)
      for (int x = x0; x < x0 + n; ++x) at(x, y) = 0;
  };
  for (int y = 405; y <= 409; ++y)
    for (int x = 208; x <= 591; ++x) at(x, y) = 0;
  for (int y = 109; y <= 404; ++y)
    for (int x = 208; x <= 591; ++x)
      if (x < left || x > right) at(x, y) = 0;
  blank(208, 410, 6), blank(586, 410, 6), blank(208, 454, 6), blank(586, 454, 6);
  blank(left, 109, 4), blank(right - 3, 109, 4), blank(left, 401, 4), blank(right - 3, 401, 4);
  for (int y = 459; y >= 109; --y)
    for (int x = 208; x <= 591; ++x) out.push_back(px[(size_t)(599 - y) * 800 + x]);
  return out;
}

// The dialog's fill (colour-table entry 129) inside the frame: drawn.
bool bListShown(const std::vector<U16>& px) {
  return px.size() == 800u * 600u && px[(size_t)(599 - 150) * 800 + 400] == px[(size_t)(599 - 200) * 800 + 300] &&
         px[(size_t)(599 - 150) * 800 + 400] != px[(size_t)(599 - 150) * 800 + 150];
}

TEST(ProgramNavEdit, PointListOpensOnGoToAndStartsTheGoTo) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  setenv("TESSIX_SCREEN_DIR", screens.c_str(), 1);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, CHART_VIEW_PRIORITY);
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  long long due = 0, stageAt = 0;
  int stage = 0;
  size_t seen = 0;
  std::vector<U16> sortRow, row;
  RESULT r = program.Run({"quit_sec", "120"}, 150000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 300;
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case 0:  // a waypoint at the boat
        press(DD_SLOT_MARK);
        stage = 1;
        stageAt = now;
        due = now + 1500;
        return true;
      case 1:  // EXIT the note, GO TO until the list opens with the waypoint
        if (out.find("NAV EDIT: point list, 1 entries", seen) != std::string::npos) {
          stage = 2;
          stageAt = now;
          return true;
        }
        seen = out.size();
        press(DD_SLOT_EXIT);
        press(DD_SLOT_GOTO);
        due = now + 2000;
        return within(30000);
      case 2:  // the list over the view, the sort row selected
        sortRow = screenshot::Read(screens);
        if (!bListShown(sortRow)) return within(15000);
        press(DD_SLOT_CURSOR_SOUTH);
        stage = 3;
        stageAt = now;
        due = now + 1000;
        return true;
      case 3:  // the waypoint's row and its info box (y 7 to 84)
        row = screenshot::Read(screens);
        if (row.size() != 800u * 600u || row[(size_t)(599 - 80) * 800 + 400] != row[(size_t)(599 - 430) * 800 + 400])
          return within(15000);
        press(DD_SLOT_CURSOR_EAST);
        stage = 4;
        stageAt = now;
        return true;
      case 4:
        if (out.find("NAV EDIT: dialog closed") == std::string::npos ||
            out.find("Navigation started toward waypoint") == std::string::npos)
          return within(15000);
        stage = 5;
        kill(pid, SIGINT);
        return false;
    }
    return false;
  });
  unsetenv("TESSIX_SCREEN_DIR");
  ASSERT_EQ(stage, 5) << sDescribe(r) << "\n" << start.sStage();
  EXPECT_EQ(r.out.find("NAV: no point list to choose from"), std::string::npos);
  const std::vector<U16> a = PointList(sortRow), b = PointList(row);
  ASSERT_EQ(a.size(), 384u * 351u);
  ExpectMatchesGolden(a.data(), 384, 351, 384, "navedit/point_list_sort_row");
  ExpectMatchesGolden(b.data(), 384, 351, 384, "navedit/point_list_row");
}

}  // namespace

namespace {

// Black pixels of row 45 from the top: the cursor bar's rule.
int RuleLength(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return -1;
  int n = 0;
  for (int x = 0; x < 800; ++x) n += px[(size_t)45 * 800 + x] == 0x0000;
  return n;
}

// A unit started into the chart view (the simulator) with its screen in
// PNG pictures, walked with keys (CKeyWalk) until the walk is done or a
// step's limit passes.
class CWalkedUnit {
 public:
  CWalkedUnit()
      : m_screens(m_program.HostRoot() + "/../screen"),
        m_fifo(m_program.HostRoot() + "/dev/input/event0"),
        m_start(m_fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT}, CHART_VIEW_PRIORITY),
        m_walk(m_fifo, m_screens) {
    std::filesystem::create_directories(m_screens);
    m_program.SetEnv("TESSIX_SCREEN_DIR", m_screens);
    std::filesystem::create_directories(m_program.HostRoot() + "/dev/input");
    mkfifo(m_fifo.c_str(), 0600);
  }
  CProgram& Program() { return m_program; }
  CKeyWalk& Walk() { return m_walk; }
  const CStartToView& Start() const { return m_start; }
  // Runs the unit through the walk; TRUE when every step was done.
  bool bRun(RESULT* r, long long limit_ms = 170000) {
    bool done = false;
    *r = m_program.Run({"quit_sec", std::to_string(limit_ms / 1000 - 20)}, limit_ms, 0,
                       TEST_WalkAfter([this](const std::string& out, long long now) { return m_start.bStep(out, now); },
                                      m_walk, &done));
    return done;
  }
  std::string sStage() const { return m_start.sStage() + "; " + m_walk.sStage(); }

 private:
  CProgram m_program;
  std::string m_screens, m_fifo;
  CStartToView m_start;
  CKeyWalk m_walk;
};

// The lake list of a lake-chart card: Chart tab, "Lake List", the group
// "A - F" (four lakes, one of them high-definition with the card's code);
// up on the sort row wraps to the last lake, and choosing it moves the
// cursor there.
TEST(ProgramNavEdit, LakeListMovesTheCursorToALake) {
  namespace fs = std::filesystem;
  CWalkedUnit unit;
  const std::string root = unit.Program().HostRoot();
  const std::string tools = fs::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  const std::string card = root + "/../lakes";
  ASSERT_EQ(0, system((tools + "lakecardgen " + card + " start >/dev/null 2>&1").c_str()));
  fs::create_directories(root + "/mnt/mmc0");
  const std::string insert =
      "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh insert 0 '" + card + "' >/dev/null";
  ASSERT_EQ(0, system(insert.c_str())) << insert;
  std::vector<U16> sortRow, wrapped, cursor;
  unit.Walk()
      .UntilOrAfter("Lake List", 5000, "the lake list's menu item")
      .MainMenu()
      .Tab("Chart")
      .Row("Lake List")
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 5 open")
      .Screen(&sortRow)
      .Key(DD_SLOT_CURSOR_NORTH, "NAV EDIT: dialog 5 took key")
      .Screen(&wrapped)
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog closed")
      .Screen(
          &cursor, [](const std::vector<U16>& px) { return RuleLength(px) > 700; }, 1, "the cursor bar");
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  EXPECT_GT(RuleLength(cursor), 700) << "the cursor bar once the lake is chosen";
  const std::vector<U16> a = PointList(sortRow), b = PointList(wrapped);
  ASSERT_EQ(a.size(), 384u * 351u);
  ExpectMatchesGolden(a.data(), 384, 351, 384, "navedit/lake_list_sort_row");
  ExpectMatchesGolden(b.data(), 384, 351, 384, "navedit/lake_list_last_lake");
}

// An edit dialog's box with its title (x 208 to 591, from the box's
// bottom y up to 459) out of a shot whose rows run from the top; the view
// beside the narrower box and at the rounded corners is blanked.
std::vector<U16> TitledBox(std::vector<U16> px, int bottom) {
  std::vector<U16> out;
  if (px.size() != 800u * 600u) return out;
  auto at = [&](int x, int y) -> U16& { return px[(size_t)(599 - y) * 800 + x]; };
  auto blank = [&](int x0, int y0, int n) {
    for (int y = y0; y < y0 + n; ++y)
      for (int x = x0; x < x0 + n; ++x) at(x, y) = 0;
  };
  for (int y = bottom; y < 410; ++y) at(208, y) = at(591, y) = 0;
  blank(208, 410, 6), blank(586, 410, 6), blank(208, 454, 6), blank(586, 454, 6);
  blank(209, bottom, 6), blank(585, bottom, 6);
  for (int y = 459; y >= bottom; --y)
    for (int x = 208; x <= 591; ++x) out.push_back(at(x, y));
  return out;
}

// The current track's appearance: Nav tab, "Current Track", "Appearance";
// the dialog visible and, once Visibility is stepped to hidden, shrunk to
// two rows; back to visible, the colour stepped and saved.
TEST(ProgramNavEdit, CurrentTrackAppearance) {
  CWalkedUnit unit;
  std::vector<U16> visible, hidden;
  const std::string took = "NAV EDIT: dialog 2 took key";
  CKeyWalk& walk = unit.Walk();
  walk.MainMenu()
      .Tab("Nav")
      .Row("Current Track")
      .Key(DD_SLOT_CURSOR_EAST, "menu: Current Track list open")
      .Keys(DD_SLOT_CURSOR_SOUTH, 2, "menu: Current Track list choice")  // down to "Appearance"
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 2 open")
      .Screen(&visible)
      .Key(DD_SLOT_CURSOR_EAST, took)  // Visibility: its value, up to hidden
      .Key(DD_SLOT_CURSOR_NORTH, took)
      .Screen(&hidden);
  for (const char k : std::string("SESESE"))  // visible, Style, Color, one colour on
    walk.Key(k == 'S' ? DD_SLOT_CURSOR_SOUTH : DD_SLOT_CURSOR_EAST, took);
  walk.Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog closed");  // Save
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  const std::vector<U16> a = TitledBox(visible, 216), b = TitledBox(hidden, 314);
  ASSERT_EQ(a.size(), 384u * 244u);
  ExpectMatchesGolden(a.data(), 384, 244, 384, "navedit/current_track_visible");
  ExpectMatchesGolden(b.data(), 384, 146, 384, "navedit/current_track_hidden");
}

}  // namespace

namespace {

// The saved-track defaults: Nav tab, "Saved Tracks Defaults"; the style
// stepped to the first coloured one, and the colour up to the random
// colour, which shows the strip of every colour.
TEST(ProgramNavEdit, SavedTrackDefaultsWithTheRandomColour) {
  CWalkedUnit unit;
  std::vector<U16> defaults;
  const std::string took = "NAV EDIT: dialog 4 took key";
  unit.Walk()
      .MainMenu()
      .Tab("Nav")
      .Row("Saved Tracks Defaults")
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 4 open")
      .Key(DD_SLOT_CURSOR_SOUTH, took)  // Style, the first coloured one
      .Key(DD_SLOT_CURSOR_EAST, took)
      .Key(DD_SLOT_CURSOR_SOUTH, took)
      .Keys(DD_SLOT_CURSOR_EAST, 2, took)    // Color, its value
      .Keys(DD_SLOT_CURSOR_SOUTH, 16, took)  // from the first colour up to the random one
      .Key(DD_SLOT_EXIT, took)
      .Screen(&defaults);
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  const std::vector<U16> box = TitledBox(defaults, 151);
  ASSERT_EQ(box.size(), 384u * 309u);
  ExpectMatchesGolden(box.data(), 384, 309, 384, "navedit/track_defaults_random_program");
}

// "Cursor To Waypoint" of the chart view's quick-access menu once a
// waypoint is made at the boat: the waypoint list (the sort row, then the
// waypoint's row), closed by choosing the waypoint.
TEST(ProgramNavEdit, CursorToWaypointListsTheWaypoint) {
  CWalkedUnit unit;
  std::vector<U16> sortRow, row;
  unit.Walk()
      .Key(DD_SLOT_MARK, "alarm: showing \"Waypoint WP001 Created\"")
      .Key(DD_SLOT_EXIT, "\"Waypoint WP001 Created\" (kind 25) answered")
      .Key(DD_SLOT_MENU, "menu: open menu kind")
      .Row("Cursor To Waypoint")
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 5 open")
      .Screen(&sortRow)
      .Key(DD_SLOT_CURSOR_SOUTH, "NAV EDIT: dialog 5 took key")
      .Screen(&row)
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog closed");
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  const std::vector<U16> a = PointList(sortRow), b = PointList(row);
  ASSERT_EQ(a.size(), 384u * 351u);
  ExpectMatchesGolden(a.data(), 384, 351, 384, "navedit/waypoint_list_sort_row");
  ExpectMatchesGolden(b.data(), 384, 351, 384, "navedit/waypoint_list_row");
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// A store file's record as the unit reads it back: the name of a saved
// track (record offset 40, 20 bytes, not always terminated).
std::string StoredTrackName(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 8 + 60) return "";
  const std::string name = b.substr(8 + 40, 20);
  return name.substr(0, name.find('\0'));
}

// GO TO with a route in the store: the point list holds the route's start
// and end entries beside its waypoints (sorted by name), the end entry
// selected with the route's last waypoint in the info box.
TEST(ProgramNavEdit, PointListWithTheRouteStartAndEnd) {
  using namespace wpmstore;
  CWalkedUnit unit;
  const std::string store = unit.Program().HostRoot() + "/usr/tessix";
  const struct {
    U16 slot;
    const char* name;
    U8 icon;
  } wps[] = {{10, "Dock", 1}, {11, "Reef", 5}, {12, "Point", 9}};
  for (const auto& p : wps)
    Write(store + "/wpts/" + std::to_string(p.slot),
          File(2, p.slot, Waypoint(p.name, p.icon, 4000 * p.slot, 3000 * p.slot)));
  Write(store + "/routes/0", File(3, 0, Route("Harbor", {10, 11, 12})));
  std::vector<U16> endEntry;
  unit.Walk()
      .Key(DD_SLOT_GOTO, "NAV EDIT: point list, 5 entries")
      .Keys(DD_SLOT_CURSOR_SOUTH, 3, "NAV EDIT: dialog 14 took key")  // Dock, Harbor to start, Harbor to end
      .Screen(&endEntry)
      .Key(DD_SLOT_EXIT, "NAV EDIT: dialog closed");
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  const std::vector<U16> a = PointList(endEntry);
  ASSERT_EQ(a.size(), 384u * 351u);
  ExpectMatchesGolden(a.data(), 384, 351, 384, "navedit/point_list_route_end");
}

// The saved-track dialogs, opened as nothing in the unit opens them: the
// host's test opening (TESSIX_NAV_EDIT_HOOK) lists the saved tracks on GO
// TO; the second listed (SHORE) is chosen, renamed in the track editor and saved, and its
// store file holds the new name once the unit is switched off.
TEST(ProgramNavEdit, SelectAndEditASavedTrack) {
  using namespace wpmstore;
  CWalkedUnit unit;
  unit.Program().SetEnv("TESSIX_NAV_EDIT_HOOK", "tracks");
  const std::string store = unit.Program().HostRoot() + "/usr/tessix";
  Write(store + "/tracks/0", File(1, 0, Track("SHORE", 48000, 36000)));
  Write(store + "/tracks/1", File(1, 1, Track("BAY RUN", 52000, 30000)));
  std::vector<U16> list, naming;
  const std::string took = "NAV EDIT: dialog 3 took key";
  unit.Walk()
      .Key(DD_SLOT_GOTO, "NAV EDIT: dialog 1 open")
      .Key(DD_SLOT_CURSOR_SOUTH, "NAV EDIT: dialog 1 took key")
      .Screen(&list)
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 3 open")
      .Keys(DD_SLOT_CURSOR_EAST, 3, took)  // the name, its third character
      .Key(DD_SLOT_CURSOR_NORTH, took)
      .Screen(&naming)
      .Key(DD_SLOT_EXIT, took)  // off the name's characters
      .Key(DD_SLOT_EXIT, took)  // "Save Changes?"
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog closed");
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  const std::vector<U16> a = PointList(list), b = TitledBox(naming, 17);
  ASSERT_EQ(a.size(), 384u * 351u);
  ExpectMatchesGolden(a.data(), 384, 351, 384, "navedit/select_track_program");
  ASSERT_EQ(b.size(), 384u * 443u);
  ExpectMatchesGolden(b.data(), 384, 443, 384, "navedit/edit_track_naming_program");
  std::string names;
  for (const auto& e : fs::directory_iterator(store + "/tracks")) names += StoredTrackName(e.path().string()) + ";";
  EXPECT_EQ(names.find("SHORE;"), std::string::npos) << names;
  EXPECT_NE(names.find("SHPRE;"), std::string::npos) << names;
  EXPECT_NE(names.find("BAY RUN;"), std::string::npos) << names;
}

}  // namespace

namespace {

// The stored waypoint of the given name in the store folder: its file's
// record (after the 8-byte file header) as status, y and name; status
// 0xFF when none.
struct STORED_WAYPOINT {
  U8 status = 0xFF;
  S32 y = 0;
};
STORED_WAYPOINT StoredWaypoint(const std::string& store, const std::string& name) {
  STORED_WAYPOINT out;
  if (!fs::exists(store + "/wpts")) return out;
  for (const auto& e : fs::directory_iterator(store + "/wpts")) {
    std::ifstream f(e.path(), std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 8 + 28 || (U8)b[4] != 2) continue;
    const std::string stored = b.substr(8 + 16, 12);
    if (stored.substr(0, stored.find('\0')) != name) continue;
    out.status = (U8)b[8] & 0x3F;
    out.y = (S32)((U32)(U8)b[8 + 12] | (U32)(U8)b[8 + 13] << 8 | (U32)(U8)b[8 + 14] << 16 | (U32)(U8)b[8 + 15] << 24);
  }
  return out;
}

// The waypoint edit dialog, which nothing in the unit opens, opened by GO
// TO under the host's test opening (TESSIX_NAV_EDIT_HOOK=waypoint) over a
// waypoint of the store: renamed, its latitude stepped by one minute north,
// and saved; the store holds it under its new name at its new place.
TEST(ProgramNavEdit, EditAWaypointsNameAndPosition) {
  CWalkedUnit unit;
  unit.Program().SetEnv("TESSIX_NAV_EDIT_HOOK", "waypoint");
  const std::string store = unit.Program().HostRoot() + "/usr/tessix";
  wpmstore::Write(store + "/wpts/10", wpmstore::File(2, 10, wpmstore::Waypoint("Dock", 1, 40000, 30000)));
  std::vector<U16> latitude;
  const std::string took = "NAV EDIT: dialog 6 took key";
  unit.Walk()
      .Key(DD_SLOT_GOTO, "NAV EDIT: dialog 6 open")
      .Key(DD_SLOT_CURSOR_EAST, took)   // the name's first character
      .Key(DD_SLOT_CURSOR_NORTH, took)  // D to E
      .Key(DD_SLOT_EXIT, took)          // the Name row
      .Key(DD_SLOT_CURSOR_SOUTH, took)  // Latitude
      .Keys(DD_SLOT_CURSOR_EAST, 5, took)  // the hemisphere, the degrees, the minutes' tens and units
      .Key(DD_SLOT_CURSOR_NORTH, took)
      .Screen(&latitude)
      .Key(DD_SLOT_EXIT, took)  // the Latitude row
      .Keys(DD_SLOT_CURSOR_SOUTH, 3, took)  // Longitude, Icon, Save
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: waypoint");
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  int yNew = 0, yOld = 0;
  const std::string saved = TEST_sLastAfter(r.out, "saved as \"Eock\", y ");
  ASSERT_EQ(sscanf(saved.c_str(), "%d (was %d)", &yNew, &yOld), 2) << sDescribe(r);
  // One minute of latitude north near the equator: 1852 m, as many
  // Mercator metres.
  EXPECT_EQ(yOld, 30000);
  EXPECT_GT(yNew - yOld, 1800);
  EXPECT_LT(yNew - yOld, 1900);
  const STORED_WAYPOINT after = StoredWaypoint(store, "Eock");
  EXPECT_EQ(StoredWaypoint(store, "Dock").status, 0xFF);
  ASSERT_NE(after.status, 0xFF);
  EXPECT_EQ(after.y, yNew);
  const std::vector<U16> box = TitledBox(latitude, 23);
  ASSERT_EQ(box.size(), 384u * 437u);
  ExpectMatchesGolden(box.data(), 384, 437, 384, "navedit/waypoint_edit_latitude_program");
}

}  // namespace

namespace {

// The not-shared bit of the stored waypoint of the given name; -1 when
// there is none.
int StoredNotShared(const std::string& store, const std::string& name) {
  if (!fs::exists(store + "/wpts")) return -1;
  for (const auto& e : fs::directory_iterator(store + "/wpts")) {
    std::ifstream f(e.path(), std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 8 + 28 || (U8)b[4] != 2) continue;
    const std::string stored = b.substr(8 + 16, 12);
    if (stored.substr(0, stored.find('\0')) == name) return ((U8)b[8] & 0x80) != 0 ? 1 : 0;
  }
  return -1;
}

// The share list's fill and what is drawn on it, inside its rounded
// corners (the chart shows through beside it).
std::vector<U16> ShareList(const std::vector<U16>& px) {
  std::vector<U16> out;
  if (px.size() != 800u * 600u) return out;
  auto at = [&](int x, int y) { return px[(size_t)(599 - y) * 800 + x]; };
  const U16 fill = at(400, 150);
  int left = 400, right = 400;
  while (left > 5 && at(left - 1, 150) == fill) --left;
  while (right < 794 && at(right + 1, 150) == fill) ++right;
  for (int y = 398; y >= 112; --y)
    for (int x = left + 2; x <= right - 2; ++x) out.push_back(at(x, y));
  return out;
}

// The share-waypoints dialog, which nothing in the unit opens, opened by GO
// TO under the host's test opening (TESSIX_NAV_EDIT_HOOK=share-waypoints):
// of three waypoints, one locked and one in a shared route, the shared one
// is locked and the changes saved; the store holds the new mark.
TEST(ProgramNavEdit, ShareWaypointsLocksAWaypoint) {
  using namespace wpmstore;
  CWalkedUnit unit;
  unit.Program().SetEnv("TESSIX_NAV_EDIT_HOOK", "share-waypoints");
  const std::string store = unit.Program().HostRoot() + "/usr/tessix";
  std::vector<U8> buoy = Waypoint("BUOY", 2, 44000, 33000);
  buoy[0] |= 0x80;  // locked
  Write(store + "/wpts/10", File(2, 10, Waypoint("ANCHOR", 1, 40000, 30000)));
  Write(store + "/wpts/11", File(2, 11, buoy));
  Write(store + "/wpts/12", File(2, 12, Waypoint("CHANNEL", 3, 48000, 36000)));
  Write(store + "/routes/0", File(3, 0, Route("Harbor", {12})));
  std::vector<U16> list;
  const std::string took = "NAV EDIT: dialog 10 took key";
  unit.Walk()
      .Key(DD_SLOT_GOTO, "NAV EDIT: share waypoints, 3 waypoints, 2 shared")
      .Keys(DD_SLOT_CURSOR_SOUTH, 3, took)  // Lock All, Sort By, ANCHOR
      .Key(DD_SLOT_CURSOR_EAST, took)       // locked
      .Key(DD_SLOT_CURSOR_SOUTH, took)      // BUOY, locked
      .Screen(&list)
      .Key(DD_SLOT_EXIT, took)  // "Save Changes?"
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: share marks saved, 1 waypoint(s) changed");
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  // No link here: the share reaches the unit link, which takes no part.
  EXPECT_NE(r.out.find("GATEWAY NAV: bulk share of 0 route and "), std::string::npos) << sDescribe(r);
  EXPECT_NE(r.out.find("slot(s) not handed over: this head takes no part"), std::string::npos) << sDescribe(r);
  EXPECT_EQ(StoredNotShared(store, "ANCHOR"), 1);
  EXPECT_EQ(StoredNotShared(store, "BUOY"), 1);
  EXPECT_EQ(StoredNotShared(store, "CHANNEL"), 0);
  const std::vector<U16> box = ShareList(list);
  ASSERT_FALSE(box.empty());
  const int width = (int)(box.size() / 287);
  ExpectMatchesGolden(box.data(), width, 287, width, "navedit/share_waypoints_program");
}

}  // namespace

namespace {

// The route information's list box inside its rounded corners, below the
// Current Position row (the boat's distance there is the simulated boat's).
std::vector<U16> RouteInfoList(const std::vector<U16>& px) {
  std::vector<U16> out;
  if (px.size() != 800u * 600u) return out;
  for (int y = 349; y >= 113; --y)
    for (int x = 213; x <= 586; ++x) out.push_back(px[(size_t)(599 - y) * 800 + x]);
  return out;
}

// The route dialogs, which nothing in the unit opens, opened by GO TO under
// the host's test opening (TESSIX_NAV_EDIT_HOOK=routes): the saved route
// chosen in reverse from the route list shows its waypoints and legs.
TEST(ProgramNavEdit, ChooseARouteAndSeeItsLegs) {
  using namespace wpmstore;
  CWalkedUnit unit;
  unit.Program().SetEnv("TESSIX_NAV_EDIT_HOOK", "routes");
  const std::string store = unit.Program().HostRoot() + "/usr/tessix";
  Write(store + "/wpts/10", File(2, 10, Waypoint("Dock", 1, 40000, 30000)));
  Write(store + "/wpts/11", File(2, 11, Waypoint("Buoy", 2, 43000, 34000)));
  Write(store + "/wpts/12", File(2, 12, Waypoint("Point", 3, 47000, 34000)));
  Write(store + "/routes/0", File(3, 0, Route("Harbor", {10, 11, 12})));
  std::vector<U16> info;
  unit.Walk()
      .Key(DD_SLOT_GOTO, "NAV EDIT: route list, 1 routes")
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 7 took key")  // Reverse
      .Key(DD_SLOT_CURSOR_SOUTH, "NAV EDIT: dialog 7 took key")
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: route 0 information, 3 waypoints")
      .Screen(&info)
      .Key(DD_SLOT_EXIT, "NAV EDIT: dialog closed");
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  EXPECT_NE(r.out.find("NAV EDIT: route 0 chosen, reversed"), std::string::npos) << sDescribe(r);
  const std::vector<U16> box = RouteInfoList(info);
  ASSERT_EQ(box.size(), 374u * 237u);
  ExpectMatchesGolden(box.data(), 374, 237, 374, "navedit/route_info_program");
}

}  // namespace

namespace {

// The waypoint ids of the stored route in slot 0 (its file's record after
// the 8-byte file header: count, date, 20-character name, ids).
std::vector<U16> StoredRoute(const std::string& store) {
  std::ifstream f(store + "/routes/0", std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<U16> ids;
  if (b.size() < 8 + 128) return ids;
  const U32 n = (U8)b[8] | (U32)(U8)b[9] << 8;
  for (U32 i = 0; i < n && i < 50; ++i) ids.push_back((U16)((U8)b[8 + 28 + 2 * i] | (U8)b[8 + 29 + 2 * i] << 8));
  return ids;
}

// The route editor, which nothing in the unit opens, opened by GO TO under
// the host's test opening (TESSIX_NAV_EDIT_HOOK=route-editor) over the
// saved route: its first waypoint moved down through the menu and the
// route saved; the store holds the new order.
TEST(ProgramNavEdit, EditARoutesOrder) {
  using namespace wpmstore;
  CWalkedUnit unit;
  unit.Program().SetEnv("TESSIX_NAV_EDIT_HOOK", "route-editor");
  const std::string store = unit.Program().HostRoot() + "/usr/tessix";
  Write(store + "/wpts/10", File(2, 10, Waypoint("Dock", 1, 40000, 30000)));
  Write(store + "/wpts/11", File(2, 11, Waypoint("Buoy", 2, 43000, 34000)));
  Write(store + "/wpts/12", File(2, 12, Waypoint("Point", 3, 47000, 34000)));
  Write(store + "/routes/0", File(3, 0, Route("Harbor", {10, 11, 12})));
  const std::string took = "NAV EDIT: dialog 8 took key";
  unit.Walk()
      .Key(DD_SLOT_GOTO, "NAV EDIT: route list, 1 routes")
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: route 0 editor, 3 waypoints")
      .Key(DD_SLOT_CURSOR_SOUTH, took)  // Waypoints
      .Key(DD_SLOT_CURSOR_EAST, took)   // the route's first waypoint
      .Key(DD_SLOT_CURSOR_EAST, took)   // its menu, on Down
      .Key(DD_SLOT_CURSOR_EAST, took)   // moved down
      .Key(DD_SLOT_EXIT, took)          // the route's list
      .Key(DD_SLOT_EXIT, took)          // Waypoints
      .Key(DD_SLOT_EXIT, took)          // "Save Changes?"
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: route 0 saved as \"Harbor\", 3 waypoints");
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  const std::vector<U16> ids = StoredRoute(store);
  ASSERT_EQ(ids.size(), 3u) << sDescribe(r);
  // The store's ids of the three waypoints, in the new order.
  EXPECT_EQ(ids[0] & 0x0FFF, 11);
  EXPECT_EQ(ids[1] & 0x0FFF, 10);
  EXPECT_EQ(ids[2] & 0x0FFF, 12);
}

}  // namespace

namespace {

// The share-routes dialog, which nothing in the unit opens, opened by GO TO
// under the host's test opening (TESSIX_NAV_EDIT_HOOK=share-routes): the
// first route locked and the change saved; its store file holds the mark.
TEST(ProgramNavEdit, ShareRoutesLocksARoute) {
  using namespace wpmstore;
  CWalkedUnit unit;
  unit.Program().SetEnv("TESSIX_NAV_EDIT_HOOK", "share-routes");
  const std::string store = unit.Program().HostRoot() + "/usr/tessix";
  Write(store + "/wpts/10", File(2, 10, Waypoint("Dock", 1, 40000, 30000)));
  Write(store + "/wpts/11", File(2, 11, Waypoint("Buoy", 2, 43000, 34000)));
  Write(store + "/routes/0", File(3, 0, Route("Harbor", {10, 11})));
  Write(store + "/routes/1", File(3, 1, Route("Bay", {11, 10})));
  const std::string took = "NAV EDIT: dialog 11 took key";
  unit.Walk()
      .Key(DD_SLOT_GOTO, "NAV EDIT: share routes, 2 routes, 2 shared")
      .Keys(DD_SLOT_CURSOR_SOUTH, 3, took)  // Lock All, Bay, Harbor
      .Key(DD_SLOT_CURSOR_EAST, took)       // Harbor locked
      .Key(DD_SLOT_EXIT, took)              // "Save Changes?"
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: route share marks saved, 1 route(s) changed");
  RESULT r;
  ASSERT_TRUE(unit.bRun(&r)) << sDescribe(r) << "\n" << unit.sStage();
  // No link here: the share reaches the unit link, which takes no part.
  EXPECT_NE(r.out.find(" waypoint slot(s) not handed over: this head takes no part"), std::string::npos) << sDescribe(r);
  EXPECT_EQ(r.out.find("GATEWAY NAV: bulk share of 0 route and "), std::string::npos) << sDescribe(r);
  auto locked = [&](int slot) {
    std::ifstream f(store + "/routes/" + std::to_string(slot), std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return b.size() >= 8 + 128 && ((U8)b[8 + 3] & 0x80) != 0;
  };
  EXPECT_TRUE(locked(0));
  EXPECT_FALSE(locked(1));
}

}  // namespace
