// Threading test: also runs under ThreadSanitizer.
// The cursor info window: lines added (whole, cut, wrapped, broken, refused
// past the last), the keys (scrolling, closing, the clicks), the fill for a
// cursor on a waypoint, the description of an AIS vessel, the weather text
// with its forecast icons, the lake chart's texts, and the window as drawn
// over the screen (golden).
#include <cmath>
#include <cstring>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "data/icons.h"
#include "source/lakechart/cl_utm.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_view.h"
#include "source/chart/u_chart_generic.h"
#include "tests/chart/chart_test_env.h"
#include "tools/lakecard/lake_card.h"
#include "source/nav/t_nav_ui_text.h"

#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/g_bmp.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/navoverlay/t_nav_info_priv.h"
#include "tests/chartsvc/port_table_env.h"
#include "tests/navoverlay/overlay_rig.h"

namespace {

bool Signalled(SEMA s) { return L_SEMA_WaitTicks(s, 0) == lsSUCCESS; }

class InfoWindow : public OverlayRig {
 protected:
  void SetUp() override {
    OverlayRig::SetUp();
    COLOR_vResetColorTable();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
    Clicks();
  }
  void TearDown() override {
    NAVOVERLAY_INFO_vReset(0);
    OverlayRig::TearDown();
  }
  // The clicks since the last call: 'g' good, 'b' bad, '-' none.
  static char Clicks() {
    const bool good = Signalled(SEMA_KEYCLICK_GOOD), bad = Signalled(SEMA_KEYCLICK_BAD);
    return good && !bad ? 'g' : (bad && !good ? 'b' : (good ? '?' : '-'));
  }
  static BOOLEAN Add(const char* text, S32 indent = 0) {
    return T_NAV_INFO_bAddLine(const_cast<char*>(text), FALSE, indent);
  }
  static char* Heap(const char* text) {
    char* p = static_cast<char*>(H_MEMORY_pvMalloc(strlen(text) + 1));
    strcpy(p, text);
    return p;
  }
  static BOOLEAN Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE m{};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = count;
    m.cursor = cursor;
    return NAVOVERLAY_INFO_bHandleKeys(&m);
  }
  static U32 Width(const std::string& s) { return G_STRING_u32GetWidth(std_16x17_font_def_ptr.load(), s.c_str()); }
};

// ------------------------------------------------------------ adding lines
TEST_F(InfoWindow, LinesWholeCutWrappedAndBroken) {
  const std::string address =
      "Harbour office, 12 Quay Street, Northern Basin, Port of Example Bay, open from dawn to dusk";
  const std::string word(60, 'W');
  struct CASE {
    const char* what;
    std::string text;
    S32 indent;
    std::vector<std::string> lines;  // empty: checked by the rule below
  } cases[] = {
      {"30 narrow characters stay whole", std::string(30, 'i'), 0, {std::string(30, 'i')}},
      {"50 narrow characters are cut to 42", std::string(50, '.'), 0, {std::string(42, '.')}},
      {"an indented line keeps its indent", "Depth: 3.5m", 1, {"Depth: 3.5m"}},
      {"a negative indent counts as none", "Left", -4, {"Left"}},
      {"a long address is wrapped at blanks", address, 0, {}},
      {"an indented long address is wrapped one level deeper", address, 2, {}},
      {"a word wider than the area is broken", word, 0, {}},
      {"words after a broken word wrap on", word + " and more words after it", 1, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    ASSERT_TRUE(Add(c.text.c_str(), c.indent));
    const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
    const U32 first = (U32)std::max<S32>(c.indent, 0);
    if (!c.lines.empty()) {
      EXPECT_EQ(s.lines, c.lines);
      EXPECT_EQ(s.indents[0], first);
      continue;
    }
    // Wrapped: the pieces give the text back in order, the first at the
    // indent and the rest one level deeper, each narrower than the area.
    ASSERT_GE(s.lines.size(), 2u);
    std::string joined;
    for (size_t i = 0; i < s.lines.size(); ++i) {
      joined += s.lines[i];
      EXPECT_EQ(s.indents[i], i == 0 ? first : first + 1) << i;
      const std::string shown = s.lines[i].substr(0, s.lines[i].find_last_not_of(' ') + 1);
      EXPECT_LT(Width(shown) + 20 * s.indents[i], 356u) << "\"" << s.lines[i] << "\"";
      EXPECT_FALSE(s.lines[i].empty()) << i;
      // Blanks end a piece; a piece starts with a word.
      EXPECT_NE(s.lines[i][0], ' ') << i;
    }
    EXPECT_EQ(joined, c.text);
  }
}

TEST_F(InfoWindow, The287thLineIsRefusedAndEveryHeapTextFreed) {
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  for (int i = 0; i < 286; ++i) ASSERT_TRUE(T_NAV_INFO_bAddLine(Heap(std::to_string(i).c_str()), TRUE, 0)) << i;
  EXPECT_FALSE(T_NAV_INFO_bAddLine(Heap("one too many"), TRUE, 0));
  EXPECT_FALSE(Add("one too many"));
  EXPECT_EQ(T_NAV_INFO_Snapshot().lines.size(), 286u);
  EXPECT_EQ(T_NAV_INFO_Snapshot().lines.back(), "285");
  // A wrapped text that reaches the limit keeps what fitted.
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  for (int i = 0; i < 285; ++i) ASSERT_TRUE(Add("x"));
  EXPECT_TRUE(Add("a text of many words that needs three lines or more to be shown in the info window whole"));
  EXPECT_EQ(T_NAV_INFO_Snapshot().lines.size(), 286u);
  // A closed window takes nothing, and a heap text is still freed.
  NAVOVERLAY_INFO_vReset(0);
  EXPECT_FALSE(T_NAV_INFO_bAddLine(Heap("closed"), TRUE, 0));
  EXPECT_FALSE(T_NAV_INFO_Snapshot().bActive);
  EXPECT_TRUE(T_NAV_INFO_Snapshot().lines.empty());
  EXPECT_FALSE(T_NAV_INFO_bAddLine(nullptr, TRUE, 0));
}

// ------------------------------------------------------------ keys
TEST_F(InfoWindow, KeysScrollCloseAndClick) {
  struct STEP {
    U32 key;
    CURSOR_POSITION cursor;
    U32 count;
    BOOLEAN used;
    char click;
    U32 top;
    bool open;
  };
  struct CASE {
    const char* what;
    int lines;
    std::vector<STEP> steps;
  } cases[] = {
      {"nine lines do not scroll", 9,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'b', 0, true},
        {KEY_MASK_CURSOR, CURSOR_NORTH, 1, TRUE, 'b', 0, true}}},
      {"ten lines scroll once", 10,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'g', 1, true},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'b', 1, true},
        {KEY_MASK_CURSOR, CURSOR_NORTH, 1, TRUE, 'g', 0, true}}},
      {"a held key scrolls without clicking", 12,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'g', 1, true},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 2, TRUE, '-', 2, true},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 3, TRUE, '-', 3, true},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 4, TRUE, 'b', 3, true}}},
      {"right and left without a graph, and the diagonals, are refused", 3,
       {{KEY_MASK_CURSOR, CURSOR_EAST, 1, TRUE, 'b', 0, true},
        {KEY_MASK_CURSOR, CURSOR_WEST, 1, TRUE, 'b', 0, true},
        {KEY_MASK_CURSOR, CURSOR_NORTH_EAST, 1, TRUE, 'b', 0, true}}},
      {"other keys are left to the view", 3, {{KEY_MASK_MENU, CURSOR_UP, 1, FALSE, '-', 0, true}}},
      {"EXIT closes", 12, {{KEY_MASK_EXIT, CURSOR_UP, 1, TRUE, 'g', 0, false}}},
      {"INFO closes", 12,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'g', 1, true}, {KEY_MASK_INFO, CURSOR_UP, 1, TRUE, 'g', 0, false}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    for (int i = 0; i < c.lines; ++i) Add(("line " + std::to_string(i)).c_str());
    Clicks();
    int n = 0;
    for (const STEP& s : c.steps) {
      SCOPED_TRACE(n++);
      EXPECT_EQ(Key(s.key, s.cursor, s.count), s.used);
      EXPECT_EQ(Clicks(), s.click);
      EXPECT_EQ(T_NAV_INFO_Snapshot().nTop, s.top);
      EXPECT_EQ(T_NAV_INFO_Snapshot().bActive, s.open);
    }
  }
  // A closed window uses no key, also while the fill goes on.
  EXPECT_FALSE(Key(KEY_MASK_EXIT));
  EXPECT_EQ(Clicks(), '-');
}

// ------------------------------------------------------------ the fill
TEST_F(InfoWindow, FillListsThePositionAndTheWaypointUnderTheCursor) {
  struct CASE {
    const char* what;
    bool cursor;
    U16 depth;
    U8 status;
    std::vector<std::string> after;  // the lines after the position
  } cases[] = {
      {"a waypoint without depth", true, 0, 1, {"Waypoint: HARBOUR", "Created: *"}},
      {"a temporary waypoint with depth", true, 350, 2,
       {"Waypoint: HARBOUR", "Depth: *", "Created: *", "Temporary"}},
      {"without the cursor no waypoint", false, 350, 1, {}},
  };
  const POINT mm = At(0, 0);
  POSITION pos{};
  ASSERT_TRUE(NV_bUsable(nv_MeterToDegr(&mm, &pos)));
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const U16 id = AddWaypoint("HARBOUR", mm, 0, c.status);
    ASSERT_NE(id, 0xFFFF);
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_TWR_pGetWaypoint(id)->u16Depth = c.depth;
    L_MUTEX_Unlock(RES_NAV_DATA);
    Set("ICAC", c.cursor ? TRUE : FALSE);
    SetU("ICWP", id);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    EXPECT_TRUE(T_NAV_INFO_Snapshot().bRetrievingData);
    NAVOVERLAY_INFO_vFill(&mm, &pos);
    const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
    EXPECT_FALSE(s.bRetrievingData);
    ASSERT_EQ(s.lines.size(), 2 + c.after.size());
    EXPECT_EQ(s.lines[0].rfind("Latitude: ", 0), 0u) << s.lines[0];
    EXPECT_EQ(s.lines[1].rfind("Longitude: ", 0), 0u) << s.lines[1];
    for (size_t i = 0; i < c.after.size(); ++i) {
      const std::string& want = c.after[i];
      const std::string& got = s.lines[2 + i];
      if (want.back() == '*') {
        EXPECT_EQ(got.rfind(want.substr(0, want.size() - 1), 0), 0u) << got;
        EXPECT_GE(got.size(), want.size()) << got;
      } else {
        EXPECT_EQ(got, want);
      }
      EXPECT_EQ(s.indents[2 + i], i == 0 ? 0u : 1u) << got;
    }
    NAVOVERLAY_INFO_vReset(0);
  }
  // A closed window is not filled.
  NAVOVERLAY_INFO_vFill(&mm, &pos);
  EXPECT_TRUE(T_NAV_INFO_Snapshot().lines.empty());
}

// ------------------------------------------------------------ drawing
TEST_F(InfoWindow, DrawnOverTheScreen) {
  struct CASE {
    const char* name;
    int lines;
    int down;
    bool retrieving;
  } cases[] = {
      {"info_window_scrolled", 14, 2, false},
      {"info_window_retrieving", 3, 0, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(800, 600, kSea);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    Add("Latitude: N 45\xBA 30.000'");
    Add("Longitude: W 085\xBA 15.500'");
    for (int i = 2; i < c.lines; ++i) Add(("Line " + std::to_string(i)).c_str(), i % 3 == 0 ? 1 : 0);
    if (!c.retrieving) {
      const POINT mm = At(0, 0);
      POSITION pos{};
      Set("ICAC", FALSE);
      NAVOVERLAY_INFO_vFill(&mm, &pos);  // ends the retrieving
      for (int i = 0; i < c.down; ++i) Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
    }
    T_NAV_INFO_vRender(canvas.bmp(), nullptr);
    Golden(canvas, c.name);
    NAVOVERLAY_INFO_vReset(0);
  }
  // Photo mode: only the retrieving box until the photo is decoded, then
  // the photo in its frame over the whole screen.
  {
    Canvas screen(800, 600, kSea);
    NAVOVERLAY_INFO_vSetup(TRUE, TRUE);
    T_NAV_INFO_vRender(screen.bmp(), nullptr);
    EXPECT_EQ(screen.at(400, 590), kSea);  // no title
    EXPECT_EQ(screen.at(400, 200), kSea);  // no window
    EXPECT_FALSE(screen.written(kSea).empty());  // the box
    const POINT mm = At(0, 0);
    POSITION pos{};
    Set("ICAC", FALSE);
    NAVOVERLAY_INFO_vFill(&mm, &pos);
    {
      navinfo::InfoLockGuard lock;
      navinfo::s_Info.pPhotoBitmap = G_BUFFERS_pCreateBitmap(800, 600, nullptr, nullptr);
      G_BMP_vSet(navinfo::s_Info.pPhotoBitmap, 0x07E0);
      navinfo::s_Info.bPhotoPresent = TRUE;
    }
    T_NAV_INFO_vRender(screen.bmp(), nullptr);
    EXPECT_EQ(screen.at(400, 300), 0x07E0);
    EXPECT_EQ(screen.at(0, 300), G_COLOR_Load(gCOLOR_pcolColorTable + 128));
    EXPECT_EQ(screen.at(2, 300), G_COLOR_Load(gCOLOR_pcolColorTable + 131));
    EXPECT_EQ(screen.at(3, 300), 0x07E0);
    NAVOVERLAY_INFO_vReset(0);  // the photo is freed with the window
  }
  // Closed: nothing drawn.
  Canvas canvas(800, 600, kSea);
  T_NAV_INFO_vRender(canvas.bmp(), nullptr);
  EXPECT_TRUE(canvas.written(kSea).empty());
}

}  // namespace

namespace {

// ------------------------------------------------------------ the vessel
ais_DeviceInfo Vessel() {
  ais_DeviceInfo v{};
  aisTargetINFO& t = v.aisInfo;
  t.validTarget = TRUE;
  for (BOOL& f : t.validityFlag) f = TRUE;
  t.MMSI = 244000001;
  t.LastMsg = 5;
  t.NavStatus = AT_ANCHOR;
  t.Rot = {3.5, TRUE};
  t.Sog = 5.0;
  t.PosAccuracy = LOWER_TEN_METERS;
  t.Latitude = 50.5;
  t.Longitude = -1.25;
  t.Cog = 90.25;
  t.TrueHeading = 91;
  t.TimeStamp_UTCsec = 7;
  memcpy(t.Name, "ALPHA", 6);
  t.ShipType = 70;
  t.ShipDimension = {50, 10, 5, 6};
  t.IMO = 9074729;
  memcpy(t.CallSign, "PA1234", 7);
  memcpy(t.Destination, "ROTTERDAM", 10);
  t.Draught = 7.5;
  t.TCPA = 12.0;
  v.ReceiveLastTime = 1717237850;  // 2024-06-01 10:30:50 UTC, 50 s into the minute
  return v;
}

// The value after "label: ", with the continuation lines of a wrapped line.
std::string Value(const NAV_INFO_SNAPSHOT& s, const std::string& label) {
  for (size_t i = 0; i < s.lines.size(); ++i) {
    std::string text = s.lines[i];
    for (size_t j = i + 1; j < s.lines.size() && s.indents[j] > s.indents[i]; ++j) text += s.lines[j];
    if (text.rfind(label + ":", 0) != 0) continue;
    return text.size() > label.size() + 2 ? text.substr(label.size() + 2) : "";
  }
  return "(no line)";
}

TEST_F(InfoWindow, VesselDescription) {
  struct CASE {
    const char* what;
    std::function<void(ais_DeviceInfo&)> change;
    std::vector<std::pair<std::string, std::string>> values;  // label, value
    size_t lines;
  } cases[] = {
      {"every field known",
       [](ais_DeviceInfo&) {},
       {{"Target Information", ""},
        {"Name", "ALPHA"},
        {"Ship Dimension / vessel length", ""},
        {"Speed", "5.000000"},
        {"Course", "90.250000"},
        {"MMSI", "244000001"},
        {"Position Accuracy", "Lower Ten Meters"},
        {"Rotation", "  3.50\xBA Right"},
        {"Heading True", "91"},
        {"Navigation Status", "At Anchor"},
        {"TCPA", "12.000000"},
        {"IMO", "9074729"},
        {"Call sign", "PA1234"},
        {"Destination", "ROTTERDAM"},
        {"Draught", "7.500000"},
        {"Last Message", "5"}},
       28},
      {"sailing, turning left, no dimensions, an empty name",
       [](ais_DeviceInfo& v) {
         v.aisInfo.NavStatus = UNDER_WAY_SAILING;
         v.aisInfo.Rot = {12.25, FALSE};
         v.aisInfo.validityFlag[SHIPDIM_FLAG_INDEX] = FALSE;
         v.aisInfo.Name[0] = 0;
       },
       {{"Name", "---"},
        {"Ship Dimension / vessel length", "---"},
        {"Rotation", " 12.25\xBA Left"},
        {"Navigation Status", "---"}},
       24},
      {"unknown values and radio texts without their ends",
       [](ais_DeviceInfo& v) {
         for (BOOL& f : v.aisInfo.validityFlag) f = FALSE;
         memset(v.aisInfo.Name, 'N', sizeof v.aisInfo.Name);
         memset(v.aisInfo.CallSign, 'C', sizeof v.aisInfo.CallSign);
         memset(v.aisInfo.Destination, 'D', sizeof v.aisInfo.Destination);
         v.aisInfo.NavStatus = (enNavStatus)99;
       },
       {{"Name", "---"},
        {"Speed", "---"},
        {"MMSI", "244000001"},
        {"TCPA", "12.000000"},
        {"Rotation", "---"},
        {"Navigation Status", "---"},
        {"Call sign", "---"},
        {"Destination", "---"}},
       23},
      {"radio texts as long as their fields",
       [](ais_DeviceInfo& v) {
         memset(v.aisInfo.Name, 'N', sizeof v.aisInfo.Name);
         memset(v.aisInfo.CallSign, 'C', sizeof v.aisInfo.CallSign);
         memset(v.aisInfo.Destination, 'D', sizeof v.aisInfo.Destination);
       },
       {{"Name", std::string(21, 'N')}, {"Call sign", std::string(8, 'C')}, {"Destination", std::string(21, 'D')}},
       32},
  };
  SetU("SITF", 4);  // 24-hour time
  SetS("SLTZ", 0);
  SetU("SDST", 0);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    ais_DeviceInfo v = Vessel();
    c.change(v);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vFillVessel(&v);
    const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
    EXPECT_STREQ(s.pcTitle, "Target Information");
    EXPECT_EQ(s.lines.size(), c.lines) << ::testing::PrintToString(s.lines);
    for (const auto& [label, value] : c.values) EXPECT_EQ(Value(s, label), value) << label;
    // The report's second with the minute it was heard.
    EXPECT_NE(Value(s, "Time stamp").find("30:07"), std::string::npos) << Value(s, "Time stamp");
    const bool dims = v.aisInfo.validityFlag[SHIPDIM_FLAG_INDEX] != FALSE;
    EXPECT_EQ(std::count(s.lines.begin(), s.lines.end(), " Bow 50"), dims ? 1 : 0);
    EXPECT_EQ(std::count(s.lines.begin(), s.lines.end(), " Starboard 6"), dims ? 1 : 0);
    NAVOVERLAY_INFO_vReset(0);
  }
  // A closed window and a null target are left alone.
  ais_DeviceInfo v = Vessel();
  T_NAV_INFO_vFillVessel(&v);
  T_NAV_INFO_vFillVessel(nullptr);
  EXPECT_TRUE(T_NAV_INFO_Snapshot().lines.empty());
}

// ------------------------------------------------------------ the weather
NAV_LOCAL_TEXT(Grid_Data, "Grid Data");

std::unique_ptr<SWX_WEATHER_FORMAT_STRUCT> Weather(const std::vector<std::string>& rows) {
  auto w = std::make_unique<SWX_WEATHER_FORMAT_STRUCT>();
  memset(w.get(), 0, sizeof *w);
  w->u32LineCount = (U32)rows.size();
  for (size_t i = 0; i < rows.size() && i < SWX_WEATHER_ROWS; ++i)
    strncpy(w->sWeatherInfo[i], rows[i].c_str(), 43);
  for (int d = 0; d < 3; ++d) {
    w->pForecastIconDay[d] = &confirm_icon;
    w->pForecastIconNight[d] = &confirm_icon;
  }
  return w;
}

TEST_F(InfoWindow, WeatherText) {
  std::vector<std::string> forecast = {"Wind: 12 kts NW", "Waves: 1.5 m", "",           "Forecast-Day 1",
                                       "Sunny",           "Forecast-Night 1", "Clear", "Forecast-Day 2",
                                       "Showers",         "Forecast-Night 3", "Fog"};
  // Rows of two lines each: the window fills up half-way.
  std::vector<std::string> many(256, "Overcast, light rain later, wind backing SW");
  many[2] = "Forecast-Day 1";
  std::vector<std::string> deep(256, "row");
  deep[255] = "Forecast-Day 2";
  deep[254] = "Forecast-Night 2";
  struct CASE {
    const char* what;
    std::vector<std::string> rows;
    U32 topBefore;
    size_t lines;
    U8 day[3], night[3];
    U32 top;
  } cases[] = {
      {"icons on the lines after their headings", forecast, 0, 11, {4, 8, 0}, {6, 0, 10}, 0},
      {"the scroll position kept within the text", forecast, 20, 11, {4, 8, 0}, {6, 0, 10}, 2},
      {"rows beyond the window's last line: no icons", many, 0, 286, {0, 0, 0}, {0, 0, 0}, 0},
      {"a heading beyond line 255 gets no icon", deep, 0, 256, {0, 0, 0}, {0, 255, 0}, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    NAVOVERLAY_INFO_vSetup(FALSE, FALSE);
    EXPECT_STREQ(T_NAV_INFO_Snapshot().pcTitle, "Weather Info");
    for (int i = 0; i < 40; ++i) Add("old line");
    for (U32 i = 0; i < c.topBefore; ++i) Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
    auto w = Weather(c.rows);
    if (c.rows.size() == SWX_WEATHER_ROWS) w->u32LineCount = 100000;  // more than it holds
    T_NAV_INFO_vFillWeather(w.get(), Grid_Data);
    const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
    EXPECT_STREQ(s.pcTitle, "Grid Data");
    EXPECT_FALSE(s.bRetrievingData);
    EXPECT_EQ(s.lines.size(), c.lines);
    EXPECT_EQ(s.nTop, c.top);
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(s.u8IconDayLine[d], c.day[d]) << d;
      EXPECT_EQ(s.u8IconNightLine[d], c.night[d]) << d;
    }
    NAVOVERLAY_INFO_vReset(0);
  }
  // A window closed meanwhile is left alone.
  auto w = Weather(forecast);
  T_NAV_INFO_vFillWeather(w.get(), Grid_Data);
  EXPECT_FALSE(T_NAV_INFO_Snapshot().bActive);
}

TEST_F(InfoWindow, WeatherDrawnWithItsIcons) {
  Canvas canvas(800, 600, kSea);
  NAVOVERLAY_INFO_vSetup(FALSE, FALSE);
  auto w = Weather({"Wind: 12 kts NW", "Forecast-Day 1", "Sunny", "Forecast-Night 1", "Clear", "Forecast-Day 2",
                    "Showers"});
  w->pForecastIconNight[0] = &Light_icon;
  T_NAV_INFO_vFillWeather(w.get(), Grid_Data);
  T_NAV_INFO_vRender(canvas.bmp(), nullptr);
  Golden(canvas, "info_window_weather");
}

}  // namespace

namespace {

// ------------------------------------------------------------ closing while filling
// The fill's slow search for the nearest vessel (as slow as a chart read)
// lets the navigation task close the window meanwhile: the closing does not
// wait for the fill, the fill stops at its next line, and every line is
// given back (the leak checker sees the rest).
std::atomic<int> g_searchState{0};  // 1 searching, 2 may go on
ais_DeviceInfo g_slowVessel;
BOOLEAN bSlowSearch(const POINT*, double, ais_DeviceInfo** ppTarget) {
  g_searchState = 1;
  for (int i = 0; i < 5000 && g_searchState != 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  *ppTarget = &g_slowVessel;
  return TRUE;
}

TEST_F(InfoWindow, ExitWhileTheFillSearchesClosesAtOnceAndTheFillStops) {
  g_slowVessel = Vessel();
  T_NAV_bFindNearbyAisTarget_Install(&bSlowSearch);
  const POINT mm = At(0, 0);
  POSITION pos{};
  ASSERT_TRUE(NV_bUsable(nv_MeterToDegr(&mm, &pos)));
  const U16 id = AddWaypoint("HARBOUR", mm);
  Set("ICAC", TRUE);
  SetU("ICWP", id);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    g_searchState = 0;
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    std::thread fill([&] { NAVOVERLAY_INFO_vFill(&mm, &pos); });
    while (g_searchState != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // EXIT on this thread while the fill holds the AIS pool's lock.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(Key(KEY_MASK_EXIT));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_FALSE(T_NAV_INFO_Snapshot().bActive);
    g_searchState = 2;
    fill.join();
    const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
    EXPECT_FALSE(s.bActive);
    EXPECT_TRUE(s.lines.empty());
    EXPECT_FALSE(s.bRetrievingData);
  }
  T_NAV_bFindNearbyAisTarget_Install(nullptr);
}

}  // namespace

namespace {

// ------------------------------------------------------------ the tide and current graph
// Stations of a generated database: the generator's harmonic tide station
// ("Example Bay", and station 7 with a long name), one whose low waters
// fall below datum, a flat one, a site whose tide item names no station, and
// the generator's harmonic current station.
enum : U32 { kBay = 1, kBelowDatum, kFlat, kNoStation, kLongName = 7, kCurrentStation };
std::unique_ptr<BPTABLE> StationTable() {
  static int files = 0;
  using chartcard::TideStations;
  std::vector<TideStations::Station> tides = chartcard::PortCard::TideTable();
  const uint32_t below = TideStations::Reference((int)tides.size());
  tides.push_back({0x00, TideStations::HarmonicTide(0, 0.6f, {{1.8f, 110.0f}})});
  const uint32_t flat = TideStations::Reference((int)tides.size());
  tides.push_back({0x00, TideStations::HarmonicTide(0, 0.0f, {})});
  std::vector<porttable::SiteAt> sites;
  for (U32 i = 1; i <= 7; ++i) {
    porttable::SiteAt site{porttable::kTide, POINT{1000 * (S32)i, 6532084},
                           i == kBay ? "Example Bay" : i == kLongName ? "A Harbour With A Very Long Name Indeed, Outer Basin" : "Pier"};
    site.station = i == kBelowDatum ? below : i == kFlat ? flat : i == kNoStation ? 0 : 12;
    sites.push_back(site);
  }
  sites.push_back({porttable::kCurrent, POINT{8000, 6532084}, "Narrows"});
  chartcard::PortDb db = porttable::Db(sites);
  for (auto& table : db.extra)
    if (table.type == 13) table = TideStations::Table(13, tides);
  auto table = porttable::Table(porttable::OpenFile(db, "info_graph" + std::to_string(files++) + ".zv2"));
  EXPECT_NE(table, nullptr);
  return table;
}

class InfoGraph : public InfoWindow {
 protected:
  void SetUp() override {
    InfoWindow::SetUp();
    SetU("YUDP", U_METRES);
    SetU("SUSP", U_KNOTS);
    SetU("SUHD", U_DEG_TRUE);
    SetU("SITF", 4);
    SetU("SIDF", 1);
    SetS("SLTZ", 0);
    SetU("SDST", 0);
  }
  // The graph bitmap as drawn (empty when there is none).
  static Canvas* Graph(Canvas* c) {
    navinfo::InfoLockGuard lock;
    const BITMAP* b = navinfo::s_Info.pGraphBitmap;
    if (b == nullptr || !navinfo::s_Info.bGraphPresent) return nullptr;
    G_BMP_vPlaceLogicalOnLogical(c->bmp(), POINT{0, 0}, b, POINT{0, 0}, 460, 180);
    return c;
  }
};

// 2025-06-14 at 06:00 UTC; 2000-02-01 00:00 UTC, the first day predicted.
constexpr S32 kMorning = 1749880800, kFirstDay = 949363200;

TEST_F(InfoGraph, Goldens) {
  const std::unique_ptr<BPTABLE> table = StationTable();
  ASSERT_NE(table, nullptr);
  struct CASE {
    const char* name;
    bool tide;
    S32 date, offset;
    bool twelveHour;
    U32 code;
  } cases[] = {
      // 0.3 to 3.9 m: the axis 0 to 4, the middle line at 77; 06:00 at x 164
      {"info_graph_tide", true, kMorning, 0, false, kBay},
      // The user's day ten hours east and five hours west of UTC: the curve
      // moves by the offset, the heights stay.
      {"info_graph_tide_utc10", true, kMorning, 36000, false, kBay},
      {"info_graph_tide_utc-5", true, kMorning, -18000, false, kBay},
      // Low waters below datum: the axis -2 to 3, zero at 17 + 240 / 5
      {"info_graph_tide_below_datum", true, kMorning, 0, false, kBelowDatum},
      // 23:59 station time (a station one hour behind UTC) at x 450, 12-hour labels, a long name cut
      {"info_graph_tide_late", true, kMorning + 17 * 3600 + 59 * 60 + 3600, -3600, true, kLongName},
      {"info_graph_tide_flat", true, kMorning, 0, false, kFlat},
      {"info_graph_current", false, kMorning, 0, false, kCurrentStation},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    table->HarmonicInfoTable.LocalTimeOffset = c.offset;
    SetU("SITF", c.twelveHour ? 3 : 4);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    navinfo::vAttachGraph(table.get(), c.code, c.tide, c.date);
    Canvas canvas(460, 180);
    ASSERT_NE(Graph(&canvas), nullptr);
    Golden(canvas, c.name);
    NAVOVERLAY_INFO_vReset(0);
  }
}

TEST_F(InfoGraph, RulesOfThePlot) {
  const std::unique_ptr<BPTABLE> table = StationTable();
  ASSERT_NE(table, nullptr);
  const COLOR grid = G_COLOR_Load(gCOLOR_pcolColorTable + 130), now = G_COLOR_Load(gCOLOR_pcolColorTable + 129);
  struct CASE {
    const char* what;
    U32 code;
    S32 date, offset;
    int gridY;  // a horizontal grid line at this height between the hours
    int nowX;   // the present-time line
  } cases[] = {
      {"above datum: the middle line at 77", kBay, kMorning, 0, 77, 164},
      {"down to -1.2 m: axis -2 to 3, zero at 17 + 240 / 5", kBelowDatum, kMorning, 0, 65, 164},
      {"23:59 at x 450", kBay, kMorning + 17 * 3600 + 59 * 60, 0, 77, 450},
      {"a station offset behind UTC keeps the time of day positive", kBay, 1749859200 + 3600, -7200, 77, 68 + 23 * 16},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    table->HarmonicInfoTable.LocalTimeOffset = c.offset;
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    navinfo::vAttachGraph(table.get(), c.code, TRUE, c.date);
    Canvas canvas(460, 180);
    ASSERT_NE(Graph(&canvas), nullptr);
    int onGrid = 0;
    for (int x = 68; x <= 452; ++x) onGrid += canvas.at(x, c.gridY) == grid;
    EXPECT_GT(onGrid, 300);
    EXPECT_EQ(canvas.at(c.nowX, 100), now);
    NAVOVERLAY_INFO_vReset(0);
  }
}

TEST_F(InfoGraph, DayKeysStepTheGraphAndAFailedDayDropsIt) {
  const std::unique_ptr<BPTABLE> table = StationTable();
  ASSERT_NE(table, nullptr);
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  for (int i = 0; i < 12; ++i) Add(("line " + std::to_string(i)).c_str());
  navinfo::vAttachGraph(table.get(), kBay, TRUE, kFirstDay + 2 * 86400 + 3600);
  ASSERT_TRUE(T_NAV_INFO_Snapshot().bGraphPresent);
  Clicks();
  // With the graph five lines show: seven lines down at most.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_EQ(Clicks(), 'g');
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_EQ(Clicks(), 'b');
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(Clicks(), 'g');
  EXPECT_EQ(T_NAV_INFO_Snapshot().nGraphDate, kFirstDay + 86400 + 3600);
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(T_NAV_INFO_Snapshot().nGraphDate, kFirstDay + 3 * 86400 + 3600);
  EXPECT_TRUE(T_NAV_INFO_Snapshot().bGraphPresent);
  EXPECT_FALSE(T_NAV_INFO_Snapshot().bRetrievingData);
  // Back to 1 February 2000, the first day predicted; the day before it
  // has none: the graph goes, the text stays.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(T_NAV_INFO_Snapshot().nGraphDate, kFirstDay + 3600);
  EXPECT_TRUE(T_NAV_INFO_Snapshot().bGraphPresent);
  Clicks();
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_FALSE(T_NAV_INFO_Snapshot().bGraphPresent);
  EXPECT_EQ(T_NAV_INFO_Snapshot().lines.size(), 12u);
  Clicks();
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(Clicks(), 'b');
  // Drawn over the screen with the graph.
  NAVOVERLAY_INFO_vReset(0);
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  for (int i = 0; i < 7; ++i) Add(("line " + std::to_string(i)).c_str());
  navinfo::vAttachGraph(table.get(), 1, TRUE, kMorning);
  Set("ICAC", FALSE);
  const POINT mm = At(0, 0);
  POSITION pos{};
  NAVOVERLAY_INFO_vFill(&mm, &pos);
  Canvas screen(800, 600, kSea);
  T_NAV_INFO_vRender(screen.bmp(), nullptr);
  Golden(screen, "info_window_graph");
  // The palette's change draws it again.
  NAVOVERLAY_INFO_vRedrawGraph();
  EXPECT_TRUE(T_NAV_INFO_Snapshot().bGraphPresent);
  // A site whose tide item names no station: nothing predicted, no graph.
  NAVOVERLAY_INFO_vReset(0);
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  navinfo::vAttachGraph(table.get(), kNoStation, TRUE, kMorning);
  EXPECT_FALSE(T_NAV_INFO_Snapshot().bGraphPresent);
}

}  // namespace

namespace {

// ------------------------------------------------------------ lake-chart texts
// With a lake-chart card open the window lists the card's texts at the
// cursor (the depth band at the lake's centre) and looks for no vessel.
TEST_F(InfoWindow, LakeChartTextsAtTheCursor) {
  const std::string slot = charttest::SlotFolder(0);
  std::filesystem::remove_all(slot);
  lakecard::Card card = lakecard::Card::Standard();
  card.depthLayer = 0;  // every layer carries depths
  card.Write(slot + "/Limnora");
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHORA_BASE, 1024, 768);
  ASSERT_TRUE(CHART_GENERIC_bIsChartCardOpen());
  T_CHART_vSetLakeChartOpen(TRUE);
  CL_DPOINT p{card.lake.cx, card.lake.cy + 1};
  ASSERT_TRUE(ConvertUTMtoLatLon(&p, card.zone, card.hemisphere));
  POSITION pos{p.y, p.x};
  POINT mm{0, 0};
  ASSERT_TRUE(NV_bUsable(nv_DegrToMeter(&pos, &mm)));
  SetS("SCON", 0);
  SetS("SCOT", 0);
  g_slowVessel = Vessel();
  T_NAV_bFindNearbyAisTarget_Install(&bSlowSearch);
  g_searchState = 2;
  Set("ICAC", TRUE);
  SetU("ICWP", 0xFFFF);
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  NAVOVERLAY_INFO_vFill(&mm, &pos);
  const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
  ASSERT_EQ(s.lines.size(), 3u) << ::testing::PrintToString(s.lines);
  EXPECT_EQ(s.lines[2], "36 to 40 feet ");
  NAVOVERLAY_INFO_vReset(0);
  // The card gone: no texts, and the vessel is looked for again.
  T_CHART_vSetLakeChartOpen(FALSE);
  U_CHART_GENERIC_vChartCardClose();
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  NAVOVERLAY_INFO_vFill(&mm, &pos);
  EXPECT_EQ(Value(T_NAV_INFO_Snapshot(), "Name"), "ALPHA");
  T_NAV_bFindNearbyAisTarget_Install(nullptr);
}

}  // namespace
