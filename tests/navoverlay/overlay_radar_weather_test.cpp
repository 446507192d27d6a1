// The navigation layers of the radar and weather views. The radar and
// weather views themselves are not part of this program: the rig fills
// their pane descriptions as they would (radar: pixels per metre as a float
// and no chart scale; weather: the scale published as IWPM) and calls the
// layers they call. The weather task's city table is a small table of the
// test's own. The weather pane of the chart view draws the weather layer
// too (the chart's own callback of the weather view). Pictures: tests/golden/navoverlay/radar_overlay.png and
// weather_overlay.png; what each layer draws or leaves out, the cities at
// the box edge and past the 155th, the AIS vectors on the radar and the
// weather view predicates as tables.
#include <cmath>
#include <cstring>
#include <vector>

#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_draw.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/navcalc/nv_calc.h"
#include "source/navoverlay/t_nav_radar_overlay.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/serial/ais_targets.h"
#include "tests/navoverlay/overlay_rig.h"

namespace {

// ------------------------------------------------------------ the weather task's cities
std::vector<POSITION> g_cities;
S64 g_highestCityAsked = -1;
BOOLEAN bCityLocation(U32 u32City, POSITION* pPosition) {
  if ((S64)u32City > g_highestCityAsked) g_highestCityAsked = u32City;
  if (u32City >= g_cities.size() || pPosition == nullptr) return FALSE;
  *pPosition = g_cities[u32City];
  return TRUE;
}
POSITION Degrees(POINT mm) {
  POSITION p{};
  nv_MeterToDegr(&mm, &p);
  return p;
}
// Mercator metres of a position, as the layer computes them.
POINT Metres(POSITION p) {
  POINT mm{};
  nv_DegrToMeter(&p, &mm);
  return mm;
}

// ------------------------------------------------------------ the pen seam

constexpr U32 kNow = 100000;
// The radar's scale of the scenes: two metres a pixel.
constexpr F32 kRadarScale = 0.5f;
// The radar picture under the layer: a dark blue.
constexpr COLOR kRadarPicture = 0x0109;

class OverlayRadarWeather : public OverlayRig {
 protected:
  void SetUp() override {
    OverlayRig::SetUp();
    g_cities.clear();
    g_highestCityAsked = -1;
    g_pen.clear();
    T_SATWX_DATA_bGetCityLocation_Install(&bCityLocation);
    L_MUTEX_LockWait(RES_AIS_DATA);
    std::memset(T_NMEA_pAisPool(), 0, sizeof(AISPOOL));
    L_MUTEX_Unlock(RES_AIS_DATA);
    L_MUTEX_LockWait(RES_NAV_DATA);
    *T_NAV_pSternixData() = ST_NAV_STERNIX_DATA{nullptr, FALSE, 0xFFFF, 0, STERNIX_TYPE_NONE, FALSE, {0, 0}};
    T_NAV_vResetMoveCopySternix();
    std::memset(T_NAV_KEELAR_pContourSternix(), 0, sizeof(STERNIX));
    L_MUTEX_Unlock(RES_NAV_DATA);
    SetU("IDTM", kNow);
    SetS("STCL", 0);
    Set("SAIS", TRUE);
  }
  void TearDown() override {
    T_SATWX_DATA_bGetCityLocation_Install(nullptr);
    NAV_OVERLAY_vSetPenSink(nullptr);
    L_MUTEX_LockWait(RES_AIS_DATA);
    T_NMEA_pAisPool()->NumOfTargets = 0;
    L_MUTEX_Unlock(RES_AIS_DATA);
    s_CurrentRoute.vSetCount(0);
    OverlayRig::TearDown();
  }

 public:
  // The radar pane over the canvas: the radar's scale, no chart scale.
  static NAV_VIEW_INFO Radar(Canvas& c, F32 fPixelsPerMM = kRadarScale) {
    NAV_VIEW_INFO nvi = Pane(c, 13);
    nvi.nPixelsPerMMM = 0;
    nvi.fPixelsPerMM = fPixelsPerMM;
    return nvi;
  }
  // The weather pane: a chart pane at a scale step whose scale the weather
  // view has published as IWPM.
  static NAV_VIEW_INFO Weather(Canvas& c, S32 scale, POINT centre = kCentre, POINT offset = {-1, -1}) {
    NAV_VIEW_INFO nvi = Pane(c, scale, centre, offset);
    SetS("IWPM", nvi.nPixelsPerMMM);
    return nvi;
  }
  static bool Untouched(const Canvas& c) {
    for (U16 v : c.pixels)
      if (v != kSea) return false;
    return true;
  }
  static void AddTarget(POINT mm, double cog, double sog, bool danger, double tcpa) {
    ais_DeviceInfo d{};
    const POSITION pos = Degrees(mm);
    d.aisInfo.validTarget = TRUE;
    d.aisInfo.MMSI = 366000777;
    d.aisInfo.Latitude = pos.lat;
    d.aisInfo.Longitude = pos.lon;
    d.aisInfo.Cog = cog;
    d.aisInfo.Sog = sog;
    d.aisInfo.ShipType = 70;
    d.aisInfo.TCPA = tcpa;
    d.aisInfo.validityFlag[COG_FLAG_INDEX] = TRUE;
    d.ReceiveLastTime = (UT_TIMEOFS)kNow;
    d.bAisAlarmActive = danger;
    L_MUTEX_LockWait(RES_AIS_DATA);
    AISPOOL* pool = T_NMEA_pAisPool();
    pool->TargetStruct[pool->NumOfTargets++] = d;
    L_MUTEX_Unlock(RES_AIS_DATA);
  }
  static STERNIX Sternix(const char* name, std::initializer_list<POINT> offsets) {
    STERNIX s{};
    std::strncpy(s.tHeader.sName, name, sizeof s.tHeader.sName);
    s.tHeader.u32Color = 2;
    s.tHeader.u32Style = 1;
    s.tHeader.u32Visible = 1;
    s.tHeader.u32DateTime = 1000;
    for (POINT o : offsets) s.aTrackPoints[s.tHeader.nCount++] = At(o.x, o.y);
    T_NAV_KEELAR_vCalculateLLURPoints(&s);
    return s;
  }
  static void StoreSternix(const STERNIX& s) {
    const U16 slot = T_NAV_u16SternixAdd(&s);
    T_NAV_vSetSternixVisibility(slot, TRUE);
  }
};

// ------------------------------------------------------------ pictures
// The radar view's layers as the radar view draws them over its picture:
// the navigation layer, then the AIS targets. A navigated route with its
// arrival ring and off-course corridor, the drift ring, the current track,
// a plain waypoint, a hidden one (shown on the radar), the position-hold
// waypoint and a recorded autopilot track (an autopilot has been
// connected), and a dangerous AIS target with its course line and its
// closest-approach lines, all at two metres a pixel over a dark radar
// picture (the radar's labels are light).
TEST_F(OverlayRadarWeather, RadarPicture) {
  SetBoat(At(-650, -420), 60.0f, 4.0f);
  const U16 from = AddWaypoint("FROM", At(-600, -400));
  const U16 to = AddWaypoint("TO", At(450, 300));
  s_CurrentRoute.vSetCount(2);
  s_CurrentRoute.anWaypoint[0] = from;
  s_CurrentRoute.anWaypoint[1] = to;
  s_ptRoutePoint[0] = At(-650, -420);
  s_ptRoutePoint[1] = At(-600, -400);
  s_ptRoutePoint[2] = At(450, 300);
  s_nRoutePointUsed = 3;
  s_nRoutePointTarget = 2;
  SetU("INIP", 1);
  SetF("ITRK", (F32)(std::atan2(1050.0, 700.0) * 180.0 / M_PI));
  SetF("SNAO", 60.0f);
  SetF("SNAA", 80.0f);
  SetF("CNDA", 70.0f);
  SetS("IDLT", At(550, -380).y);
  SetS("IDLN", At(550, -380).x);
  TRACK* t = NAV_TRACK_pCurrentTrack();
  for (int i = 0; i <= 30; ++i) U_NAV_vAddTrackPoint(t, At(-720 + i * 20, 60 + (i * i) / 4 - 5 * i), 0, FALSE);
  AddWaypoint("PLAIN", At(-500, 300));
  const U16 hidden = AddWaypoint("HIDDEN", At(550, -120));
  T_NAV_TWR_pGetWaypoint(hidden)->u8Bits |= WP_HIDE_BIT;
  const U16 hold = AddWaypoint("HOLD", At(150, -480));
  SetU("IPSL", hold);
  Set("SIUF", TRUE);
  StoreSternix(Sternix("Reed bed", {{-700, 480}, {-450, 520}, {-200, 450}, {0, 530}, {250, 470}, {500, 520}}));
  SetS("STCL", 120);
  AddTarget(At(700, 150), 250.0, 9.0, true, 3.0);

  Canvas c(800, 600, kRadarPicture);
  NAV_VIEW_INFO nvi = Radar(c);
  T_NAV_vDrawRadarOverlay(&nvi, TRUE, FALSE);
  T_NAV_vDrawRadarAisOverlay(&nvi);
  Golden(c, "radar_overlay");
}

// The weather view's layer through the chart's upward call: the boat and
// the markers of the cities of the weather table inside the pane (the one
// far to the east is off it).
TEST_F(OverlayRadarWeather, WeatherPicture) {
  SetBoat(At(-40, -60), 30.0f, 5.0f);
  for (POINT o : {POINT{-300, 200}, POINT{250, 180}, POINT{120, -210}, POINT{-330, -250}, POINT{0, 90},
                  POINT{370, -20}, POINT{90000, 0}})
    g_cities.push_back(Degrees(At(o.x, o.y)));
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Weather(c, 12);
  T_NAV_WEATHER_vRenderWeatherNavOverlay(c.bmp(), &nvi);
  Golden(c, "weather_overlay");
}

// ------------------------------------------------------------ tables
// What the radar's layer draws and leaves out, each case alone on a pane
// with the boat far away (the chart would draw it).
TEST_F(OverlayRadarWeather, RadarDrawsAndLeavesOut) {
  const struct Case {
    const char* what;
    void (*scene)();
    bool chart, radar;  // something drawn on the chart pane, on the radar pane
    F32 scale;
  } cases[] = {
      {"a hidden waypoint: not on the chart, on the radar",
       [] {
         const U16 id = AddWaypoint("HID", At(100, 50));
         T_NAV_TWR_pGetWaypoint(id)->u8Bits |= WP_HIDE_BIT;
       },
       false, true, kRadarScale},
      {"a waypoint in no visible group: not on the chart, on the radar",
       [] { g_hiddenByGroup.push_back(AddWaypoint("GRP", At(-100, 50))); }, false, true, kRadarScale},
      {"the position-hold waypoint, no autopilot ever connected: on neither",
       [] {
         SetU("IPSL", AddWaypoint("HOLD", At(100, -50)));
         Set("SIUF", FALSE);
       },
       true, false, kRadarScale},
      {"the position-hold waypoint with an autopilot connected: on both",
       [] {
         SetU("IPSL", AddWaypoint("HOLD", At(100, -50)));
         Set("SIUF", TRUE);
       },
       true, true, kRadarScale},
      {"a recorded autopilot track, no autopilot ever connected: on neither",
       [] {
         StoreSternix(Sternix("T", {{-200, 0}, {0, 100}, {200, 0}}));
         Set("SIUF", FALSE);
       },
       false, false, kRadarScale},
      {"a recorded autopilot track with an autopilot connected: on both",
       [] {
         StoreSternix(Sternix("T", {{-200, 0}, {0, 100}, {200, 0}}));
         Set("SIUF", TRUE);
       },
       true, true, kRadarScale},
      {"the boat: on the chart only", [] { SetBoat(kCentre, 90.0f, 2.0f); }, true, false, kRadarScale},
      {"AIS targets: on the chart only (the radar view draws its own)",
       [] { AddTarget(At(50, 50), 10.0, 5.0, false, 0.0); }, true, false, kRadarScale},
      {"a waypoint on a radar pane without a scale: nothing", [] { AddWaypoint("W", At(10, 10)); }, true, false,
       0.0f},
  };
  for (const Case& k : cases) {
    SetUp();
    SetBoat(At(5000000, 0), 0.0f, 0.0f);
    k.scene();
    Canvas chart(800, 600, kSea), radar(800, 600, kSea);
    NAV_VIEW_INFO cp = Pane(chart, 13);
    NAVOVERLAY_vDrawChartOverlay(&cp, TRUE, FALSE);
    NAV_VIEW_INFO rp = Radar(radar, k.scale);
    T_NAV_vDrawRadarOverlay(&rp, TRUE, FALSE);
    EXPECT_EQ(!Untouched(chart), k.chart) << k.what;
    EXPECT_EQ(!Untouched(radar), k.radar) << k.what;
    TearDown();
  }
}

// A saved route that is not being navigated is left out on the radar: only
// its waypoints are there.
TEST_F(OverlayRadarWeather, RadarLeavesSavedRoutesOut) {
  SetBoat(At(5000000, 0), 0.0f, 0.0f);
  const U16 a = AddWaypoint("A", At(-300, 0)), b = AddWaypoint("B", At(300, 100));
  Canvas without(800, 600, kSea), with(800, 600, kSea), chartWithout(800, 600, kSea), chartWith(800, 600, kSea);
  NAV_VIEW_INFO r1 = Radar(without), c1 = Pane(chartWithout, 13);
  T_NAV_vDrawRadarOverlay(&r1, TRUE, FALSE);
  NAVOVERLAY_vDrawChartOverlay(&c1, TRUE, FALSE);
  AddRoute("SAVED", {a, b});
  NAV_VIEW_INFO r2 = Radar(with), c2 = Pane(chartWith, 13);
  T_NAV_vDrawRadarOverlay(&r2, TRUE, FALSE);
  NAVOVERLAY_vDrawChartOverlay(&c2, TRUE, FALSE);
  EXPECT_EQ(with.pixels, without.pixels);
  EXPECT_NE(chartWith.pixels, chartWithout.pixels);
}

// On the radar the chart scale is 0: the AIS course line and the lines to
// the closest approach take their length from the radar's pixels per metre,
// as long as on a chart pane of the same scale, and twice as long at twice
// the scale. A target heading east (the lines run along x): 10 knots for
// the 60 s of STCL, and for the 2 minutes to the closest approach.
TEST_F(OverlayRadarWeather, RadarAisVectors) {
  SetS("STCL", 60);
  AddTarget(kCentre, 90.0, 10.0, true, 2.0);
  NAV_OVERLAY_vSetPenSink(&kPen);
  struct Lengths {
    S32 course, approach;
  };
  auto lengths = [](bool radar, F32 scale) {
    g_pen.clear();
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Radar(c, scale);
    if (!radar) {
      nvi.fPixelsPerMM = 0.0f;
      nvi.nPixelsPerMMM = (S32)std::lround(scale * 1048576.0);
      L_MUTEX_LockWait(RES_AIS_DATA);
      ais_DeviceInfo* t = nullptr;
      for (int i = 0; T_NMEA_bScanAisPoints(i, &t); ++i) T_NAV_vRenderAIS(t, &nvi, FALSE);
      L_MUTEX_Unlock(RES_AIS_DATA);
    } else {
      T_NAV_vDrawRadarAisOverlay(&nvi);
    }
    // Move to the target, line to the course end; move, line to the closest
    // approach; the own boat's line (it is not moving) last.
    std::vector<S32> ends;
    for (size_t i = 1; i < g_pen.size(); ++i)
      if (g_pen[i].kind == 'l' && g_pen[i - 1].kind == 'm') ends.push_back(g_pen[i].x - g_pen[i - 1].x);
    return ends.size() >= 2 ? Lengths{ends[0], ends[1]} : Lengths{-1, -1};
  };
  const double K = U_NAV_u16ScalingMMPerKm(kCentre.y) / 1024.0;
  const double courseM = std::trunc(0.5144444444444445 * 10 * 60), approachM = std::trunc(2 * 10 * 30.866666666666667);
  const struct {
    F32 scale;
  } cases[] = {{0.25f}, {0.5f}, {1.0f}};
  for (const auto& k : cases) {
    const Lengths r = lengths(true, k.scale), ch = lengths(false, k.scale);
    EXPECT_NEAR(r.course, courseM * K * k.scale, 1.0) << "radar at " << k.scale;
    EXPECT_NEAR(r.approach, approachM * K * k.scale, 1.0) << "radar at " << k.scale;
    EXPECT_GT(r.course, 50) << "radar at " << k.scale;
    EXPECT_NEAR(r.course, ch.course, 1) << "radar and chart at " << k.scale;
    EXPECT_NEAR(r.approach, ch.approach, 1) << "radar and chart at " << k.scale;
  }
  EXPECT_NEAR(lengths(true, 1.0f).course, 2 * lengths(true, 0.5f).course, 1);
}

// The cities at the pane's box: the box is 800 pixels each way at IWPM
// (800 Mercator metres at scale 12). The canvas is large enough for every
// edge of the box to lie on it.
TEST_F(OverlayRadarWeather, WeatherCitiesAtTheBox) {
  const POSITION city{25.0, -80.0};
  const POINT mm = Metres(city);
  const S32 box = 838860800 / (1 << 20);
  ASSERT_EQ(box, 800);
  const struct {
    const char* what;
    POINT cityFromCentre;
    bool drawn;
  } cases[] = {
      {"well inside", {300, 100}, true},
      {"one metre inside the right edge", {box - 1, 0}, true},
      {"on the right edge", {box, 0}, false},
      {"on the top edge", {0, box}, false},
      {"one metre inside the top edge", {0, box - 1}, true},
      {"on the left edge", {-box, 0}, false},
      {"on the bottom edge", {0, -box}, false},
      {"on the corner", {box, box}, false},
      {"beyond the right edge", {box + 1, 0}, false},
  };
  for (const auto& k : cases) {
    g_cities.assign(1, city);
    Canvas c(1800, 1800, kSea);
    const POINT centre{mm.x - k.cityFromCentre.x, mm.y - k.cityFromCentre.y};
    NAV_VIEW_INFO nvi = Weather(c, 12, centre, POINT{900, 900});
    NAVOVERLAY_WEATHER_vRenderCities(&nvi);
    EXPECT_EQ(!Untouched(c), k.drawn) << k.what;
  }
}

// The weather layer looks at the first 155 cities of the table at most: a
// city at index 154 is drawn, the same city at index 155 (the 156th) never.
// A table that ends early ends the walk; across the date line a city is
// drawn beside the pane's centre; without the weather scale no city.
TEST_F(OverlayRadarWeather, WeatherCityTable) {
  const POSITION far{10.0, 100.0};  // off every pane below
  const struct {
    const char* what;
    std::vector<POSITION> table;
    POINT centre;
    bool scale;
    bool drawn;
    S64 highestAsked;
  } cases[] = {
      {"the 155th city (index 154)",
       [&] {
         std::vector<POSITION> t(155, far);
         t[154] = Degrees(kCentre);
         return t;
       }(),
       kCentre, true, true, 154},
      {"the 156th city (index 155)",
       [&] {
         std::vector<POSITION> t(200, far);
         t[155] = Degrees(kCentre);
         return t;
       }(),
       kCentre, true, false, 154},
      {"after the end of a table of 3",
       [&] {
         std::vector<POSITION> t(3, far);
         return t;
       }(),
       kCentre, true, false, 3},
      {"the only city, no weather scale yet", {Degrees(kCentre)}, kCentre, false, false, -1},
      {"a city just west of the date line, the pane just east of it", {POSITION{10.0, 179.999}},
       Metres(POSITION{10.0, -179.999}), true, true, 1},
  };
  for (const auto& k : cases) {
    g_cities = k.table;
    g_highestCityAsked = -1;
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Weather(c, 12, k.centre);
    if (!k.scale) H_DATABASE_bUpdateValueS32(FCID("IWPM"), 0, P_NORMAL);
    NAVOVERLAY_WEATHER_vRenderCities(&nvi);
    EXPECT_EQ(!Untouched(c), k.drawn) << k.what;
    EXPECT_EQ(g_highestCityAsked, k.highestAsked) << k.what;
  }
}

// The weather layer without a city table (the weather task's default) still
// draws the boat.
TEST_F(OverlayRadarWeather, WeatherWithoutCities) {
  T_SATWX_DATA_bGetCityLocation_Install(nullptr);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Weather(c, 12);
  T_NAV_WEATHER_vRenderWeatherNavOverlay(c.bmp(), &nvi);
  EXPECT_FALSE(Untouched(c));
  Canvas empty(800, 600, kSea);
  NAV_VIEW_INFO e = Weather(empty, 12);
  NAVOVERLAY_WEATHER_vRenderCities(&e);
  EXPECT_TRUE(Untouched(empty));
}

// The weather predicates, asked with a view and split or with the current
// ones (CVEW, CVAS) standing in for UNKNOWN_VIEW and UNKNOWN_SPLIT. The
// cursor predicate is the one the navigation task and the chart ask.
TEST_F(OverlayRadarWeather, WeatherViews) {
  const struct {
    S32 view, split;          // asked
    S32 currentView, active;  // CVEW, CVAS
    bool cursor, weather;
  } cases[] = {
      {SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, true},
      {SATWX_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, true},
      {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true, true},
      {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, false, false},
      {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, true, false},
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, false},
      {UNKNOWN_VIEW, UNKNOWN_SPLIT, SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, true},
      {UNKNOWN_VIEW, UNKNOWN_SPLIT, CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true, true},
      {UNKNOWN_VIEW, UNKNOWN_SPLIT, CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, false, false},
      {UNKNOWN_VIEW, SPLIT_RIGHT_WINDOW, CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, true, false},
      {UNKNOWN_VIEW, UNKNOWN_SPLIT, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, false},
  };
  for (const auto& k : cases) {
    SetS("CVEW", k.currentView);
    SetS("CVAS", k.active);
    EXPECT_EQ(T_NAV_WEATHER_bIsMyWeatherCursorView((LAYER_ID)k.view, (SPLIT_WINDOW_TYPE)k.split) != FALSE, k.cursor)
        << "view " << k.view << " split " << k.split << " current " << k.currentView << "/" << k.active;
    EXPECT_EQ(T_NAV_WEATHER_bIsMyWeatherView((LAYER_ID)k.view) != FALSE, k.weather)
        << "view " << k.view << " current " << k.currentView << "/" << k.active;
  }
}

// The weather view's chart pane (the chart's own draw callback of the
// weather view) publishes its scale as IWPM and draws the layer over its
// picture: a city beside the boat appears as its marker, the same pane
// without the city table has none.
TEST_F(OverlayRadarWeather, WeatherPaneOfTheChart) {
  SetU("IPFI", 1);
  SetS("SNCW", 12);
  SetBoat(kCentre, 0.0f, 0.0f);
  SetS("CVEW", SATWX_VIEW_PRIORITY);
  SetS("CVAS", SPLIT_FULL_WINDOW);
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = SATWX_VIEW_PRIORITY;
  ws.activeWindow = SPLIT_FULL_WINDOW;
  ws.drawWindowType = SPLIT_FULL_WINDOW;
  ws.drawWindow = WINDOW_LOCATION{0, 599, 799, 0};
  auto draw = [&](bool cities) {
    g_cities.clear();
    if (cities) g_cities.push_back(Degrees(At(200, 100)));
    Canvas c(800, 600, kSea);
    T_CHART_vDrawWeatherView(c.bmp(), &ws);
    return std::vector<U16>(c.pixels);
  };
  draw(false);
  const std::vector<U16> without = draw(false), with = draw(true);
  S32 iwpm = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("IWPM"), &iwpm));
  EXPECT_EQ(iwpm, 1 << 20);
  size_t differ = 0, marker = 0;
  for (size_t i = 0; i < with.size(); ++i) {
    differ += with[i] != without[i];
    marker += with[i] == 0xFC80 && without[i] != 0xFC80;
  }
  EXPECT_GT(marker, 0u);
  EXPECT_LE(differ, 8u * 7u);
}

}  // namespace
