// The overlay's rules as tables of cases: view predicates, boat sector and
// size, scale bars, flag texts, casting rings, polyline clipping (the pen
// moves and lines it hands the drawing context), waypoint labels, the
// proximity pass and the guards against a pane without a chart scale.
#include "tests/navoverlay/overlay_rig.h"

#include <cmath>

#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_mark.h"
#include "source/ui/ui_upcalls.h"

namespace {

// ------------------------------------------------------------ view predicates
struct ViewCase {
  S32 view;
  // Expected per predicate for splits 2 (left) and 3 (right).
  bool chartView, birdsEye, chartPlusChart;
  bool chartLeft[2], birdsCursor[2], chartMain[2], chartCursor[2], myView[2];
};
const ViewCase kViews[] = {
    {23, false, true, false, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {1, 1}},
    {25, true, true, false, {0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 1}},
    {26, true, false, true, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 1}},
    {28, true, false, false, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}},
    {29, true, false, false, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}},
    {33, true, false, false, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 1}},
    {35, true, false, false, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 1}},
    {66, true, false, false, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}},
    {104, true, false, false, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 1}},
    {105, true, false, false, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}},
    {106, true, false, false, {0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}},
    {2, false, false, false, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

TEST(OverlayViews, EveryListedViewWithEachSplit) {
  for (const ViewCase& c : kViews) {
    const LAYER_ID v = (LAYER_ID)c.view;
    EXPECT_EQ(NAVOVERLAY_bIsMyChartView(v) != FALSE, c.chartView) << c.view;
    EXPECT_EQ(NAVOVERLAY_bIsMyBirdsEyeView(v) != FALSE, c.birdsEye) << c.view;
    EXPECT_EQ(T_NAV_bIsMyChartPlusChartView(v) != FALSE, c.chartPlusChart) << c.view;
    for (int s = 0; s < 2; ++s) {
      const SPLIT_WINDOW_TYPE side = s == 0 ? SPLIT_LEFT_WINDOW : SPLIT_RIGHT_WINDOW;
      EXPECT_EQ(NAVOVERLAY_bIsMyChartPlusChartLeftView(v, side) != FALSE, c.chartLeft[s]) << c.view << " " << side;
      EXPECT_EQ(NAVOVERLAY_bIsMyBirdsEyeCursorView(v, side) != FALSE, c.birdsCursor[s]) << c.view << " " << side;
      EXPECT_EQ(T_NAV_bIsMyChartMainView(v, side) != FALSE, c.chartMain[s]) << c.view << " " << side;
      EXPECT_EQ(NAVOVERLAY_bIsMyChartCursorView(v, side) != FALSE, c.chartCursor[s]) << c.view << " " << side;
      EXPECT_EQ(T_NAV_bIsMyView(v, side) != FALSE, c.myView[s]) << c.view << " " << side;
    }
  }
}

class OverlayRules : public OverlayRig {};

// UNKNOWN_VIEW and UNKNOWN_SPLIT read the current view and side, and the
// lower libraries' upward calls answer with these predicates once installed.
TEST_F(OverlayRules, UnknownViewIsTheCurrentOneAndTheUpwardCallsAnswer) {
  SetS("CVEW", CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY);
  SetS("CVAS", SPLIT_LEFT_WINDOW);
  EXPECT_TRUE(NAVOVERLAY_bIsMyChartCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT));
  SetS("CVAS", SPLIT_RIGHT_WINDOW);
  EXPECT_FALSE(NAVOVERLAY_bIsMyChartCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT));
  EXPECT_TRUE(T_NAV_bIsMyChartCursorView(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
  EXPECT_FALSE(T_NAV_bIsMyChartCursorView(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_TRUE(T_NAV_bIsMyBirdsEyeCursorView(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_FALSE(T_NAV_bIsMyBirdsEyeCursorView(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
}

// ------------------------------------------------------------ boat
TEST(OverlayBoat, SectorAndSizeGroup) {
  const struct {
    double heading;
    U32 sector;
  } sectors[] = {{354.9, 35}, {355.0, 0}, {0.0, 0}, {4.99, 0}, {5.0, 1}, {84.9, 8}, {85.0, 9},
                 {175.0, 18}, {265.0, 27}, {359.99, 0}, {180.0, 18}, {94.9, 9}, {95.0, 10}};
  for (const auto& c : sectors) EXPECT_EQ(NAV_OVERLAY_u32BoatSector(c.heading), c.sector) << c.heading;
  const struct {
    S32 scale;
    U32 group;
  } sizes[] = {{8, 2}, {13, 2}, {14, 1}, {21, 1}, {22, 0}, {25, 0}};
  for (const auto& c : sizes) EXPECT_EQ(NAV_OVERLAY_u32BoatSizeGroup(c.scale), c.group) << c.scale;
}

// ------------------------------------------------------------ scale bars
TEST_F(OverlayRules, ScaleBarTables) {
  const struct {
    U32 suds;
    S32 scale;
    const char *n1, *n2, *n3, *unit;
    U32 metres;
  } cases[] = {
      {2, 8, "10", "20", "30", "ft", 3},          {2, 15, "0.25", "0.5", "0.75", "sm", 402},
      {2, 25, "250", "500", "750", "sm", 402336}, {32, 14, "1000", "2000", "3000", "ft", 305},
      {32, 21, "15", "30", "45", "nm", 27780},    {33, 8, "5", "10", "15", "m", 5},
      {33, 15, "0.25", "0.5", "0.75", "nm", 463}, {33, 25, "250", "500", "750", "nm", 463000},
      {4, 15, "500", "1000", "1500", "m", 500},   {4, 16, "1", "2", "3", "km", 1000},
      {4, 25, "500", "1000", "1500", "km", 500000}, {3, 17, "1", "2", "3", "sm", 1609},
  };
  for (const auto& c : cases) {
    SetU("SUDS", c.suds);
    const SCALE_BAR_LENGTHS* e = NAVOVERLAY_pGetScaleBarLengths(c.scale);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->sNumber, c.n1) << c.suds << "/" << c.scale;
    EXPECT_STREQ(e->sNumber2, c.n2) << c.suds << "/" << c.scale;
    EXPECT_STREQ(e->sNumber3, c.n3) << c.suds << "/" << c.scale;
    EXPECT_STREQ(e->sUnits, c.unit) << c.suds << "/" << c.scale;
    EXPECT_EQ(e->nMeters, c.metres) << c.suds << "/" << c.scale;
  }
  // Every table grows with the scale.
  for (U32 suds : {2u, 32u, 33u, 4u}) {
    SetU("SUDS", suds);
    for (S32 s = 9; s <= 25; ++s)
      EXPECT_GT(NAVOVERLAY_pGetScaleBarLengths(s)->nMeters, NAVOVERLAY_pGetScaleBarLengths(s - 1)->nMeters) << suds << "/" << s;
  }
}

// ------------------------------------------------------------ proximity flag texts
TEST_F(OverlayRules, FlagTextPerDistanceUnit) {
  const struct {
    U32 suds;
    F32 metres;
    const char* text;
  } cases[] = {
      {33, 999.0f, "999m"},   {33, 1000.0f, "0.54nm"}, {4, 999.0f, "999m"},    {4, 1500.0f, "1.50km"},
      {2, 300.0f, "984ft"},   {2, 305.0f, "0.19sm"},   {32, 264.0f, "866ft"},  {32, 265.0f, "0.14nm"},
      {0, 250.0f, "0.25km"},  {33, 5.0f, "  5m"},
  };
  for (const auto& c : cases) {
    char text[32];
    NAV_OVERLAY_vProximityText(c.metres, c.suds, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.suds << " " << c.metres;
  }
}

// ------------------------------------------------------------ casting rings
TEST_F(OverlayRules, CastingRingDiameters) {
  Canvas c(100, 100);
  // diameter = r * 2 * pixels per metre * floor(m * s / 1024) / m + 0.5,
  // m the scale bar's step, s the Mercator metres per 1024 metres there.
  auto formula = [](S32 scale, F32 r, S32 y) {
    const SCALE_BAR_LENGTHS* e = NAVOVERLAY_pGetScaleBarLengths(scale);
    const U32 s = U_NAV_u16ScalingMMPerKm(y);
    return (U32)(r * 2.0 * std::ldexp(1.0, 12 - scale) * (double)((e->nMeters * s) >> 10) / e->nMeters + 0.5);
  };
  SetU("SUDS", 33);
  const struct {
    S32 scale;
    F32 radius;
    S32 y;
    U32 atLeast, atMost;
  } cases[] = {
      {12, 20.0f, 0, 38, 40},        // about one pixel a metre at the equator
      {11, 20.0f, 0, 76, 80},        // two pixels a metre
      {8, 5.0f, 0, 120, 160},        // sixteen (the 5 m step loses a fifth)
      {12, 20.0f, 8000000, 60, 90},  // more Mercator metres a metre up north
      {12, 0.0f, 0, 0, 0},           // SNCR 0 draws none
      {13, 20.0f, 0, 0, 0},          // none from scale 13 on
  };
  for (const auto& k : cases) {
    SetF("SNCR", k.radius);
    NAV_VIEW_INFO nvi = Pane(c, k.scale, POINT{0, k.y});
    const U32 d = NAV_OVERLAY_u32CastingRingDiameter(&nvi);
    EXPECT_GE(d, k.atLeast) << k.scale << " " << k.radius;
    EXPECT_LE(d, k.atMost) << k.scale << " " << k.radius;
    if (k.atMost != 0) EXPECT_EQ(d, formula(k.scale, k.radius, k.y)) << k.scale << " " << k.radius;
  }
  H_DATABASE_vDeleteEntry(FCID("SNCR"));
  NAV_VIEW_INFO nvi = Pane(c, 12);
  EXPECT_EQ(NAV_OVERLAY_u32CastingRingDiameter(&nvi), 0u);
}

// ------------------------------------------------------------ polyline clipping
struct PenCall {
  char kind;  // 'm' move, 'l' line
  S32 x, y;
  bool operator==(const PenCall& o) const { return kind == o.kind && x == o.x && y == o.y; }
};
std::vector<PenCall> g_calls;
void vMove(GR_CONTEXT*, S32 x, S32 y) { g_calls.push_back({'m', x, y}); }
void vLine(GR_CONTEXT*, S32 x, S32 y) { g_calls.push_back({'l', x, y}); }
const NAV_PEN_SINK kRecorder{&vMove, &vLine};

std::ostream& operator<<(std::ostream& o, const PenCall& c) { return o << c.kind << "(" << c.x << "," << c.y << ")"; }

class OverlayClip : public OverlayRig {
 protected:
  void SetUp() override {
    OverlayRig::SetUp();
    g_calls.clear();
    NAV_OVERLAY_vSetPenSink(&kRecorder);
  }
  void TearDown() override {
    NAV_OVERLAY_vSetPenSink(nullptr);
    OverlayRig::TearDown();
  }
};

// At scale 12 (one pixel a metre) on a 200 x 200 pane centred at (100, 100)
// the screen box is 800 metres either way.
TEST_F(OverlayClip, PenAndLineCalls) {
  Canvas c(200, 200);
  NAV_VIEW_INFO nvi = Pane(c, 12, POINT{0, 0});
  const struct {
    const char* what;
    std::vector<POINT> pts;
    std::vector<PenCall> calls;
  } cases[] = {
      {"one point places the pen", {{10, 20}}, {{'m', 110, 120}}},
      {"one point outside: nothing", {{900, 0}}, {}},
      {"inside to inside", {{0, 0}, {50, -30}}, {{'m', 100, 100}, {'l', 150, 70}}},
      {"far to inside: from the box edge", {{-2000, 0}, {0, 0}}, {{'m', -700, 100}, {'l', 100, 100}}},
      // (the clipper's edge point rounds to 799)
      {"inside to far: to the box edge", {{0, 0}, {0, 5000}}, {{'m', 100, 100}, {'m', 100, 100}, {'l', 100, 899}}},
      {"same edge skipped", {{-900, -850}, {-2000, 500}, {-1200, 900}}, {}},
      {"outside, across, outside", {{-1000, 0}, {1000, 0}}, {{'m', -700, 100}, {'l', 899, 100}}},
      {"nothing drawn with no points", {}, {}},
  };
  for (const auto& k : cases) {
    g_calls.clear();
    T_NAV_vRenderPolyLineMM(k.pts.data(), (S32)k.pts.size(), &nvi, FALSE);
    EXPECT_EQ(g_calls, k.calls) << k.what;
  }
}

// Points just across the date line lie beside the centre on the other side.
TEST_F(OverlayClip, DateLine) {
  Canvas c(200, 200);
  const POINT centre{20038000, 0};
  NAV_VIEW_INFO nvi = Pane(c, 12, centre);
  const WAYPOINT* w = nullptr;
  const U16 east = AddWaypoint("EAST", POINT{-20038250, 10});  // 350 m east, across the line
  const U16 west = AddWaypoint("WEST", POINT{20037900, 10});
  const U16 r = AddRoute("ACROSS", {west, east});
  T_NAV_vRenderRouteForPopupWindow(T_NAV_pGetRoute(r), &nvi, FALSE);
  (void)w;
  const std::vector<PenCall> want = {{'m', 0, 110}, {'l', 450, 110}};
  EXPECT_EQ(g_calls, want);
}

// A pane whose scale is 0 or negative (a radar pane through the chart
// path) draws nothing and divides by nothing.
TEST_F(OverlayClip, NoScaleDrawsNothing) {
  Canvas c(200, 200, kSea);
  const U16 a = AddWaypoint("A", At(0, 0)), b = AddWaypoint("B", At(50, 50));
  AddRoute("R", {a, b});
  Set("SNUP", TRUE);
  for (S32 scale : {0, -1048576}) {
    NAV_VIEW_INFO nvi = Pane(c, 12);
    nvi.nPixelsPerMMM = scale;
    const POINT pts[2] = {{0, 0}, {10, 10}};
    T_NAV_vRenderPolyLineMM(pts, 2, &nvi, FALSE);
    T_NAV_vRenderBoat(&nvi);
    T_NAV_vRenderWaypoint(a, T_NAV_TWR_pGetWaypoint(a), &nvi, 0, FALSE, FALSE);
    NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  }
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(c.written(kSea).empty());
}

// ------------------------------------------------------------ labels and declutter
TEST_F(OverlayRules, WaypointLabels) {
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  const S32 full = (S32)G_STRING_u32GetWidth(f, "LONGWAYNAME"), dots = (S32)G_STRING_u32GetWidth(f, "...");
  const S32 icon = 20;
  const S32 cutTo = (S32)G_STRING_u32GetWidth(f, "LON") + dots + icon + 1;
  const struct {
    const char* what;
    const char* name;
    BOOLEAN on, decluttered;
    S32 width;
    const char* label;
  } cases[] = {
      {"decluttered: no name", "HOME", TRUE, TRUE, 200, ""},
      {"declutter off: whole name", "LONGWAYNAME", FALSE, FALSE, 5, "LONGWAYNAME"},
      {"declutter off even when decluttered", "HOME", FALSE, TRUE, 0, "HOME"},
      {"no width: whole name", "LONGWAYNAME", TRUE, FALSE, 0, "LONGWAYNAME"},
      {"fits", "LONGWAYNAME", TRUE, FALSE, full + icon, "LONGWAYNAME"},
      {"one pixel short: cut", "LONGWAYNAME", TRUE, FALSE, full + icon - 1, nullptr},
      {"cut to its room", "LONGWAYNAME", TRUE, FALSE, cutTo, "LON..."},
      {"only the dots fit", "LONGWAYNAME", TRUE, FALSE, dots + icon, "..."},
      {"not even the dots", "LONGWAYNAME", TRUE, FALSE, dots + icon - 1, ""},
      {"twelve characters: eleven shown", "ABCDEFGHIJKL", FALSE, FALSE, 0, "ABCDEFGHIJK"},
  };
  for (const auto& k : cases) {
    char out[16];
    NAV_OVERLAY_vWaypointLabel(k.name, k.on, k.decluttered, k.width, (U32)icon, out, sizeof out);
    if (k.label != nullptr) {
      EXPECT_STREQ(out, k.label) << k.what;
    } else {
      const std::string s(out);
      EXPECT_TRUE(s.size() > 3 && s.substr(s.size() - 3) == "...") << k.what << ": " << s;
      EXPECT_LE((S32)G_STRING_u32GetWidth(f, out) + icon, k.width) << k.what;
    }
  }
}

// Decluttered and hidden waypoints on a pane: the decluttered one draws its
// small mark without a name, one hidden by its group or its hide bit is
// not drawn, a temporary one is drawn whatever its group.
TEST_F(OverlayRules, WhichWaypointsAreDrawn) {
  const U16 shown = AddWaypoint("SHOWN", At(-60, 0));
  const U16 hidden = AddWaypoint("HIDDEN", At(0, 0));
  const U16 grouped = AddWaypoint("GROUPED", At(60, 0));
  const U16 temp = AddWaypoint("TEMP", At(0, 60), 0, 2);
  const U16 bad = AddWaypoint("BAD", At(0, -60));
  T_NAV_TWR_pGetWaypoint(hidden)->vSetHide(TRUE);
  T_NAV_TWR_pGetWaypoint(bad)->vSetStatus(4);
  g_hiddenByGroup = {grouped, temp};
  (void)shown;
  Canvas c(200, 200, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, FALSE, FALSE);
  auto painted = [&](S32 dx, S32 dy) {
    for (int y = -5; y <= 5; ++y)
      for (int x = -5; x <= 5; ++x)
        if (c.at(100 + dx + x, 100 + dy + y) != kSea) return true;
    return false;
  };
  EXPECT_TRUE(painted(-60, 0));
  EXPECT_FALSE(painted(60, 0));
  EXPECT_TRUE(painted(0, 60));
  EXPECT_FALSE(painted(0, -60));
  // The boat (at the centre) is drawn; the hidden waypoint under it is not
  // told apart here.
}

// ------------------------------------------------------------ proximity pass
// Twelve qualifying waypoints give ten flags, the nearest to the boat drawn
// last; with the cursor active the nearest to the pane centre.
TEST_F(OverlayRules, TwelveCandidatesTenFlagsNearestLast) {
  Set("SNWP", TRUE);
  SetF("ISPD", 1.0f);
  std::vector<POINT> pts;
  for (int i = 0; i < 12; ++i) {
    // Around the boat at growing distances, in shuffled order.
    const int k = (i * 5) % 12;
    const POINT p = At(-300 + 20 * k, 250 - 35 * k);
    pts.push_back(p);
    AddWaypoint(("P" + std::to_string(i)).c_str(), p);
  }
  SetBoat(At(-320, 280), 0.0f, 0.0f);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  EXPECT_EQ(NAV_OVERLAY_u32ProximityCount(), 10u);
  POINT drawn[12];
  ASSERT_EQ(NAV_OVERLAY_u32ProximityDrawn(drawn, 12), 10u);
  auto dist = [](POINT a, POINT b) { return std::hypot((double)a.x - b.x, (double)a.y - b.y); };
  const POINT boat = At(-320, 280);
  for (int i = 1; i < 10; ++i) EXPECT_GE(dist(drawn[i - 1], boat), dist(drawn[i], boat)) << i;
  // The nearest of all twelve is the last drawn; the two farthest are absent.
  std::vector<double> all;
  for (POINT p : pts) all.push_back(dist(p, boat));
  std::sort(all.begin(), all.end());
  EXPECT_DOUBLE_EQ(dist(drawn[9], boat), all[0]);
  EXPECT_DOUBLE_EQ(dist(drawn[0], boat), all[9]);

  // The cursor active: nearest to the centre instead.
  Set("ICAC", TRUE);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  ASSERT_EQ(NAV_OVERLAY_u32ProximityDrawn(drawn, 12), 10u);
  for (int i = 1; i < 10; ++i) EXPECT_GE(dist(drawn[i - 1], kCentre), dist(drawn[i], kCentre)) << i;
}

// No candidate at scales above 16 or speeds above 15, nor with the flags
// off.
TEST_F(OverlayRules, ProximityCandidatesOnlyWhenAsked) {
  AddWaypoint("ONE", At(10, 10));
  Canvas c(200, 200, kSea);
  const struct {
    BOOLEAN on;
    S32 scale;
    F32 speed;
    U32 count;
  } cases[] = {{TRUE, 16, 15.0f, 1}, {TRUE, 17, 1.0f, 0}, {TRUE, 12, 15.5f, 0}, {FALSE, 12, 1.0f, 0}};
  for (const auto& k : cases) {
    Set("SNWP", k.on);
    SetF("ISPD", k.speed);
    NAV_VIEW_INFO nvi = Pane(c, k.scale);
    NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
    EXPECT_EQ(NAV_OVERLAY_u32ProximityCount(), k.count) << k.scale << " " << k.speed;
  }
}

// Beyond 80 degrees of latitude the distance is unknown: such a waypoint
// is sorted last and gets no flag (no unset distance is printed).
TEST_F(OverlayRules, UnknownDistanceGetsNoFlag) {
  Set("SNWP", TRUE);
  SetF("ISPD", 1.0f);
  // A record beyond the projection's range (above 80 degrees north).
  const POINT north{0, 15600000};
  AddWaypoint("POLAR", POINT{north.x + 20, north.y + 20});
  SetBoat(north, 0.0f, 0.0f);
  Canvas c(200, 200, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12, north);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  POINT drawn[10];
  EXPECT_EQ(NAV_OVERLAY_u32ProximityDrawn(drawn, 10), 0u);
}

// ------------------------------------------------------------ a pane of a split
// A pane given by its window draws only inside it, and the bitmap's clip
// rectangle is as it was afterwards.
TEST_F(OverlayRules, PaneDrawsOnlyInItsWindow) {
  const U16 a = AddWaypoint("A", At(-150, 0)), b = AddWaypoint("B", At(150, 40));
  AddRoute("ACROSS", {a, b});
  SetBoat(At(0, 0), 90.0f, 3.0f);
  Canvas c(400, 200, kSea);
  NAVOVERLAY_PANE pane{};
  pane.window = WINDOW_LOCATION{200, 199, 399, 0};
  pane.ptCenterMM = At(0, 0);
  pane.CenterOffset = POINT{300, 100};
  pane.nChartScale = 12;
  pane.nPixelsPerMMM = 1 << 20;
  pane.bRenderCursorWaypoint = TRUE;
  NAVOVERLAY_vDrawChartPane(c.bmp(), &pane);
  const PixelSet written = c.written(kSea);
  ASSERT_FALSE(written.empty());
  for (const auto& [x, y] : written) ASSERT_GE(x, 200) << x << "," << y;
  EXPECT_EQ(c->s32ClipLeft, 0);
  EXPECT_EQ(c->s32ClipRight, 399);
  EXPECT_EQ(c->s32ClipTop, 199);
  EXPECT_EQ(c->s32ClipBottom, 0);
}

// ------------------------------------------------------------ depth for marks
// IDEP in metres to centimetres: rounded, capped at 655.35 m; a missing,
// negative or NaN depth gives 0.
TEST_F(OverlayRules, DepthForMarks) {
  EXPECT_EQ(T_NAV_u16GetDepth(), 0);
  const struct {
    F32 metres;
    U16 cm;
  } cases[] = {{3.456f, 346}, {0.0f, 0}, {-2.0f, 0}, {NAN, 0}, {655.35f, 65535}, {900.0f, 65535}, {INFINITY, 65535}};
  for (const auto& k : cases) {
    SetF("IDEP", k.metres);
    EXPECT_EQ(T_NAV_u16GetDepth(), k.cm) << k.metres;
  }
}

// Colour by depth colours this drawing's own context: the shared colour
// table (entry 176, chart colour 28) is left alone, since the chart task's
// background render and other panes draw at the same time.
TEST_F(OverlayRules, DepthColourStaysInTheContext) {
  static TRACK t;
  U_NAV_vClearTrack(&t.sHeader);
  for (int i = 0; i < 30; ++i) U_NAV_vAddTrackPoint(&t, At(-100 + 7 * i, (i % 2) * 9), (U16)(i * 100), FALSE);
  SetU("SNTN", 10);
  const COLOR before = gCOLOR_pcolColorTable[176];
  Canvas c(200, 200, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  T_NAV_vRenderTrack(&t, &nvi, FALSE, TRACK_STYLE_COLOR_BY_DEPTH, 3, FALSE);
  EXPECT_EQ(gCOLOR_pcolColorTable[176], before);
  // Shallow points green, the deepest (beyond 10 m) yellow.
  bool green = false, yellow = false;
  for (const auto& [x, y] : c.written(kSea)) {
    green |= c.at(x, y) == 0x07E0 || (c.at(x, y) & 0xF81F) == 0;
    yellow |= c.at(x, y) == 0xFFE0;
  }
  EXPECT_TRUE(green);
  EXPECT_TRUE(yellow);
}

// ------------------------------------------------------------ depth colour
TEST(OverlayDepth, ColourByDepth) {
  EXPECT_EQ(NAV_OVERLAY_colDepthColour(0, 20, 0), 0x07E0);
  EXPECT_EQ(NAV_OVERLAY_colDepthColour(2001, 20, 1), 0x0000);
  EXPECT_EQ(NAV_OVERLAY_colDepthColour(2001, 20, 0), 0xFFE0);
  EXPECT_EQ(NAV_OVERLAY_colDepthColour(2000, 20, 0), 0x0000);  // at the range: F = 0
  EXPECT_EQ(NAV_OVERLAY_colDepthColour(1000, 20, 0), (COLOR)(((255 - 127) * 8) & 0x07E0));
  EXPECT_EQ(NAV_OVERLAY_colDepthColour(5, 0, 2), 0xFFE0);  // no range: everything beyond it
}

// ------------------------------------------------------------ previews
// A route id may carry bits 12-13 beside its slot: the preview takes the
// slot from bits 0-10 and never indexes the route table with the rest.
TEST_F(OverlayClip, PreviewDecodesItemIds) {
  const U16 a = AddWaypoint("A", At(-50, 0)), b = AddWaypoint("B", At(50, 0));
  const U16 slot = AddRoute("R", {a, b});
  Canvas c(200, 200, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  const U16 ids[] = {(U16)(0x8800 | slot), (U16)(0x8800 | 0x1000 | slot), 0xFFFF};
  NAVOVERLAY_vDrawChartTwrSelected(&nvi, ids);
  // Both ids draw the route: one move and one line each.
  const std::vector<PenCall> want = {{'m', 50, 100}, {'l', 150, 100}, {'m', 50, 100}, {'l', 150, 100}};
  EXPECT_EQ(g_calls, want);
}

}  // namespace
