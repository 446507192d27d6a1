// The highway view's navigation layer drawn from a hand-made perspective
// view: pictures of the route, rings, pins, AIS vessels, the boat and the
// compass (tests/golden/navoverlay/highway_*.png), the view wedge's edges,
// and what continuous navigation, man overboard and autopilot navigation
// leave of the route and the alarm circles.
#include "tests/navoverlay/overlay_rig.h"

#include <cmath>

#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_highway.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_mob.h"
#include "source/navoverlay/t_nav_highway.h"
#include "source/serial/ais_targets.h"

namespace {

// A colour the overlay draws in, as the drawing context holds it.
GL_COLOUR Palette(S32 n) {
  GR_CONTEXT gc{};
  gr_SetColor(&gc, n);
  return gc.colour;
}
GL_COLOUR Raw(COLOR c) {
  GR_CONTEXT gc{};
  gr_SetColor(&gc, (S32)(0x80000000u | c));
  return gc.colour;
}

struct Stroke {
  char kind;  // 'm' move, 'l' line
  S32 x, y;
  GL_COLOUR colour;
};
std::vector<Stroke> g_strokes;
void vMove(GR_CONTEXT* gc, S32 x, S32 y) { g_strokes.push_back({'m', x, y, gc->colour}); }
void vLine(GR_CONTEXT* gc, S32 x, S32 y) { g_strokes.push_back({'l', x, y, gc->colour}); }
const NAV_PEN_SINK kRecorder{&vMove, &vLine};
size_t Lines(GL_COLOUR c) {
  size_t n = 0;
  for (const Stroke& s : g_strokes) n += s.kind == 'l' && s.colour == c;
  return n;
}

constexpr U32 kNow = 1000000;

class OverlayHighway : public OverlayRig {
 protected:
  void SetUp() override {
    OverlayRig::SetUp();
    T_NAV_vSetMOBWaypoint(0xFFFF);
    L_MUTEX_LockWait(RES_AIS_DATA);
    std::memset(T_NMEA_pAisPool(), 0, sizeof(AISPOOL));
    L_MUTEX_Unlock(RES_AIS_DATA);
    SetU("IDTM", kNow);
    g_strokes.clear();
  }
  void TearDown() override {
    NAV_OVERLAY_vSetPenSink(nullptr);
    T_NAV_vSetMOBWaypoint(0xFFFF);
    L_MUTEX_LockWait(RES_AIS_DATA);
    T_NMEA_pAisPool()->NumOfTargets = 0;
    L_MUTEX_Unlock(RES_AIS_DATA);
    OverlayRig::TearDown();
  }

 public:
  // The flat highway view over an 800 x 600 canvas as the chart view sets
  // it up: the horizon point at (400, 590), looking along the heading from
  // E behind and E/2 above the centre, which is also the boat.
  static NAV_VIEW_INFO Highway(Canvas& c, S32 zoom, F32 heading = 0.0f, POINT centre = kCentre) {
    NAV_VIEW_INFO v = Pane(c, zoom, centre);
    v.fHeading = heading;
    v.fBoatHeading = heading;
    v.ptBoatMM = centre;
    gr_ResetRotationContext(&v.RotContext);
    gr_SetRotationAngle(&v.RotContext, heading);
    v.CenterOffset = POINT{400, 590};
    v.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(zoom);
    v.nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(zoom);
    v.nHorizonMM = 4 * v.nEyeOffsetMM;
    v.bPremiumRender = FALSE;
    return v;
  }
  // The sky above the horizon row, so that the pictures read as a view.
  static void Sky(Canvas& c) {
    for (int y = 590; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) c.set(x, y, 0xDF1F);
  }
  static void AddAis(U32 mmsi, POINT mm, U32 type, U32 silent, bool danger) {
    ais_DeviceInfo d{};
    POSITION pos{};
    nv_MeterToDegr(&mm, &pos);
    d.aisInfo.validTarget = TRUE;
    d.aisInfo.MMSI = mmsi;
    d.aisInfo.Latitude = pos.lat;
    d.aisInfo.Longitude = pos.lon;
    d.aisInfo.ShipType = (UCHAR)type;
    d.aisInfo.validityFlag[COG_FLAG_INDEX] = TRUE;
    d.ReceiveLastTime = (UT_TIMEOFS)(kNow - silent);
    d.bAisAlarmActive = danger;
    L_MUTEX_LockWait(RES_AIS_DATA);
    AISPOOL* pool = T_NMEA_pAisPool();
    pool->TargetStruct[pool->NumOfTargets++] = d;
    L_MUTEX_Unlock(RES_AIS_DATA);
  }

  // A route navigated straight ahead at zoom 12 (E = 64 m, the view reaches
  // 256 m): the start behind the boat, ALPHA passed, BRAVO steered to,
  // CHARLIE and DELTA HARBOUR ahead; the stored route also had SKIP between ALPHA
  // and BRAVO.
  struct Route {
    U16 alpha, skip, bravo, charlie, delta;
  };
  static Route MakeRoute() {
    Route r{};
    r.alpha = AddWaypoint("ALPHA", At(-10, 20));
    r.skip = AddWaypoint("SKIP", At(-60, 50));
    r.bravo = AddWaypoint("BRAVO", At(20, 90));
    r.charlie = AddWaypoint("CHARLIE", At(-30, 160));
    r.delta = AddWaypoint("DELTA HARBOUR", At(40, 230));
    const U16 saved = AddRoute("Out", {r.alpha, r.skip, r.bravo, r.charlie, r.delta});
    s_pCurrentRoute = T_NAV_pGetRoute(saved);
    const U16 used[4] = {r.alpha, r.bravo, r.charlie, r.delta};
    s_CurrentRoute.vSetCount(4);
    for (int i = 0; i < 4; ++i) s_CurrentRoute.anWaypoint[i] = used[i];
    s_ptRoutePoint[0] = At(5, -70);
    for (int i = 0; i < 4; ++i) s_ptRoutePoint[i + 1] = T_NAV_TWR_pGetWaypoint(used[i])->pt;
    s_nRoutePointUsed = 5;
    s_nRoutePointTarget = 2;
    SetU("INIP", 1);
    SetF("SNAO", 6.0f);
    SetF("SNAA", 8.0f);
    SetF("ITRK", 20.0f);
    return r;
  }
};

// ------------------------------------------------------------ pictures
// Legs behind (grey, the skipped ones too), the leg steered (green), legs
// ahead; the arrival ring at BRAVO and the off-course outline of the leg;
// the drift ring; pins with names (DELTA HARBOUR cut to 11 characters); the boat
// on top.
TEST_F(OverlayHighway, RouteRingsPinsAndNames) {
  MakeRoute();
  SetF("CNDA", 12.0f);
  SetS("IDLT", kCentre.y + 130);
  SetS("IDLN", kCentre.x + 70);
  Canvas c(800, 600, kSea);
  Sky(c);
  NAV_VIEW_INFO v = Highway(c, 12);
  NAVOVERLAY_vDrawHighwayOverlay(&v);
  Golden(c, "highway_route");
}

// Vessels of three families in their three colourings, standing on their
// positions with the MMSI above; labels are off on the chart and the zoom
// is past the chart's label limit, yet the labels show.
TEST_F(OverlayHighway, AisVesselsWithLabels) {
  Set("SAIS", TRUE);
  Set("SLBL", FALSE);
  AddAis(366000001, At(-180, 700), 70, 0, false);
  AddAis(366000002, At(150, 500), 52, 700, false);
  AddAis(366000003, At(-40, 300), 60, 0, true);
  AddAis(366000004, At(-350, 880), 36, 0, false);
  AddAis(366000005, At(0, 1200), 31, 0, false);
  Canvas c(800, 600, kSea);
  Sky(c);
  NAV_VIEW_INFO v = Highway(c, 14);
  NAVOVERLAY_vDrawHighwayOverlay(&v);
  Golden(c, "highway_ais");
  size_t label = 0;
  for (U16 px : c.pixels) label += px == gCOLOR_pcolColorTable[101];
  EXPECT_GT(label, 0u);
  // At zoom 20, beyond the chart's limit of 17, one vessel still has its
  // label; not heard for 659 s it is drawn as heard, for 660 s grey.
  auto alone = [&](U32 silent, Canvas& d) {
    L_MUTEX_LockWait(RES_AIS_DATA);
    T_NMEA_pAisPool()->NumOfTargets = 0;
    L_MUTEX_Unlock(RES_AIS_DATA);
    AddAis(366000009, At(0, 20000), 70, silent, false);
    NAV_VIEW_INFO z = Highway(d, 20);
    L_MUTEX_LockWait(RES_AIS_DATA);
    T_NAV_vRenderPerspectiveAis(&T_NMEA_pAisPool()->TargetStruct[0], &z);
    L_MUTEX_Unlock(RES_AIS_DATA);
  };
  Canvas heard(800, 600, kSea), grey(800, 600, kSea), stillHeard(800, 600, kSea);
  alone(0, heard);
  alone(659, stillHeard);
  alone(660, grey);
  size_t z20 = 0;
  for (U16 px : heard.pixels) z20 += px == gCOLOR_pcolColorTable[101];
  EXPECT_GT(z20, 0u);
  EXPECT_TRUE(heard.pixels == stillHeard.pixels);
  EXPECT_FALSE(heard.pixels == grey.pixels);
}

// The boat seen at zoom 12 and at zoom 20 from the same place relative to
// the eye is the same picture; beyond four eye offsets it is not drawn.
TEST_F(OverlayHighway, BoatSameSizeAtZoom12And20) {
  auto draw = [&](Canvas& c, S32 zoom, POINT offset) {
    Sky(c);
    NAV_VIEW_INFO v = Highway(c, zoom);
    v.ptBoatMM = At(offset.x, offset.y);
    v.fBoatHeading = 30.0f;
    T_NAV_vRenderPerspectiveBoat(&v);
  };
  Canvas z12(800, 600, kSea), z20(800, 600, kSea), empty(800, 600, kSea);
  Sky(empty);
  draw(z12, 12, POINT{-8, 40});
  draw(z20, 20, POINT{-8 * 256, 40 * 256});
  Golden(z12, "highway_boat");
  EXPECT_TRUE(z12.pixels == z20.pixels);
  size_t drawn = 0;
  for (U16 px : z12.pixels) drawn += px == gCOLOR_pcolColorTable[GR_PALETTE_FIRST + 22];
  EXPECT_GT(drawn, 200u);
  // Four eye offsets at zoom 12 are 256 m.
  Canvas inside(800, 600, kSea), beyond(800, 600, kSea);
  draw(inside, 12, POINT{0, 256});
  draw(beyond, 12, POINT{0, 257});
  EXPECT_FALSE(inside.pixels == empty.pixels);
  EXPECT_TRUE(beyond.pixels == empty.pixels);
}

// Heading 3 degrees: the posts run from 320 through N to 040, labelled
// every 15 degrees.
TEST_F(OverlayHighway, CompassTrueNorth) {
  Canvas c(800, 600, kSea);
  Sky(c);
  NAV_VIEW_INFO v = Highway(c, 12, 3.0f);
  NAVOVERLAY_vDrawHighwayCompass(&v);
  Golden(c, "highway_compass");
}

// Magnetic heading units with 10 degrees of variation: N stands 10 degrees
// right of true north; the view still looks 3 degrees true.
TEST_F(OverlayHighway, CompassWithMagneticVariation) {
  SetU("SUHD", 31);
  SetF("IMGV", 10.0f);
  Canvas c(800, 600, kSea);
  Sky(c);
  NAV_VIEW_INFO v = Highway(c, 12, 3.0f);
  NAVOVERLAY_vDrawHighwayCompass(&v);
  Golden(c, "highway_compass_variation");
}

TEST(HighwayCompass, MarksAndDistance) {
  const struct {
    S32 heading, variation, first;
  } cases[] = {{3, 0, 320}, {0, 0, 320}, {44, 0, 0}, {3, 10, 315}, {359, 0, 315}, {3, -10, 330}, {180, 10, 130}};
  for (const auto& k : cases)
    EXPECT_EQ(NAV_HIGHWAY_s32FirstCompassMark(k.heading, k.variation), k.first)
        << "heading " << k.heading << " variation " << k.variation;
  // Four eye offsets, 2^(zoom - 4) metres: below zoom 22 a division (a
  // negative factor stays negative and exact), above it a product.
  EXPECT_EQ(NAV_HIGHWAY_s64CompassDistance(65536, 12), 256);
  EXPECT_EQ(NAV_HIGHWAY_s64CompassDistance(-65536, 12), -256);
  EXPECT_EQ(NAV_HIGHWAY_s64CompassDistance(65536, 22), 262144);
  EXPECT_EQ(NAV_HIGHWAY_s64CompassDistance(65536, 25), 2097152);
  EXPECT_EQ(NAV_HIGHWAY_s64CompassDistance(-32768, 20), -32768);
}

TEST(HighwayBoat, OffsetBroughtToZoom18) {
  EXPECT_EQ(NAV_HIGHWAY_ptToZoom18(POINT{-3, 5}, 12).x, -192);
  EXPECT_EQ(NAV_HIGHWAY_ptToZoom18(POINT{-3, 5}, 12).y, 320);
  // Above 18 a division toward zero: -3 / 4 is 0, where a shift gives -1.
  EXPECT_EQ(NAV_HIGHWAY_ptToZoom18(POINT{-3, 5}, 20).x, 0);
  EXPECT_EQ(NAV_HIGHWAY_ptToZoom18(POINT{-1024, 1024}, 20).x, -256);
  EXPECT_EQ(NAV_HIGHWAY_ptToZoom18(POINT{-1024, 1024}, 18).y, 1024);
}

// ------------------------------------------------------------ the wedge
// Zoom 12: E = 64. Right edge 2x - y <= E, left edge 2x + y >= -E, near
// edge 2y >= -E, far limit 4E from the centre; points on an edge count.
TEST_F(OverlayHighway, VisibilityOfPoints) {
  Canvas c(800, 600);
  const struct {
    F32 heading;
    POINT p;
    bool visible;
    const char* what;
  } cases[] = {
      {0, {0, 0}, true, "the centre"},
      {0, {48, 32}, true, "on the right edge, 2x - y = E"},
      {0, {49, 32}, false, "just right of it"},
      {0, {-48, 32}, true, "on the left edge, 2x + y = -E"},
      {0, {-49, 32}, false, "just left of it"},
      {0, {0, -32}, true, "on the near edge"},
      {0, {0, -33}, false, "just behind it"},
      {0, {0, 256}, true, "at the far limit"},
      {0, {0, 257}, false, "beyond it"},
      {0, {100, 235}, true, "within the far limit off the axis (255.4)"},
      {0, {100, 237}, false, "beyond it off the axis (257.2)"},
      {180, {0, -200}, true, "looking south: south ahead"},
      {180, {0, 200}, false, "looking south: north behind"},
      {90, {200, 0}, true, "looking east: east ahead"},
      {90, {-200, 0}, false, "looking east: west behind"},
  };
  for (const auto& k : cases) {
    NAV_VIEW_INFO v = Highway(c, 12, k.heading);
    EXPECT_EQ(NAV_HIGHWAY_bVisible(&v, k.p) != FALSE, k.visible) << k.what;
  }
}

// A leg crossing the side edge is cut at the edge; one lying wholly left of
// the left edge is skipped.
TEST_F(OverlayHighway, LegsAtTheEdges) {
  Canvas c(800, 600);
  NAV_VIEW_INFO v = Highway(c, 12);
  NAV_OVERLAY_vSetPenSink(&kRecorder);
  const POINT crossing[2] = {{0, 100}, {200, 100}};
  T_NAV_vRenderPerspectivePolyLineMM(crossing, 2, &v);
  // The pen on the first point, then the clipped piece.
  ASSERT_EQ(g_strokes.size(), 3u);
  EXPECT_EQ(g_strokes[0].kind, 'm');
  EXPECT_EQ(g_strokes[1].kind, 'm');
  EXPECT_EQ(g_strokes[1].x, g_strokes[0].x);
  EXPECT_EQ(g_strokes[2].kind, 'l');
  // The edge at y 100 lies at x = (E + y) / 2 = 82: its pixel.
  POINT edge{82, 100};
  U_NAV_vConvertMMToHighwayViewPixel(&edge, 0, &v.RotContext, &v.CenterOffset, v.nPixelsPerMMM, v.nEyeOffsetMM);
  EXPECT_NEAR(g_strokes[2].x, edge.x, 6);  // within a metre (5 pixels there)
  EXPECT_NEAR(g_strokes[2].y, edge.y, 2);
  g_strokes.clear();
  const POINT left[2] = {{-200, 50}, {-150, 150}};
  T_NAV_vRenderPerspectivePolyLineMM(left, 2, &v);
  EXPECT_TRUE(g_strokes.empty());
}

// ------------------------------------------------------------ navigation states
// What is left of the route and the alarm circles: lines in colour 20 are
// the circles (and, past the final destination, the one line from the
// boat); colour 21 the legs ahead.
TEST_F(OverlayHighway, ContinuousNavigationAndManOverboard) {
  const Route r = MakeRoute();
  const U16 mob = AddWaypoint("MOB", At(0, 120), 30, 2);
  const GL_COLOUR limits = Palette(20), ahead = Palette(21), travelled = Palette(7);
  const struct {
    const char* what;
    bool ccnc, mob;
    bool route;   // the route's polylines
    bool rings;   // arrival ring and outline (many colour-20 lines)
    size_t only;  // exactly this many colour-20 lines when not rings
  } cases[] = {
      {"navigating", false, false, true, true, 0},
      {"continuous past the end: the line from the boat alone", true, false, false, false, 1},
      {"man overboard: the route whatever CCNC says, no rings", true, true, true, false, 0},
      {"man overboard without CCNC", false, true, true, false, 0},
  };
  for (const auto& k : cases) {
    Set("CCNC", k.ccnc ? TRUE : FALSE);
    T_NAV_vSetMOBWaypoint(k.mob ? mob : 0xFFFF);
    Canvas c(800, 600);
    NAV_VIEW_INFO v = Highway(c, 12);
    g_strokes.clear();
    NAV_OVERLAY_vSetPenSink(&kRecorder);
    NAVOVERLAY_vDrawHighwayOverlay(&v);
    NAV_OVERLAY_vSetPenSink(nullptr);
    EXPECT_EQ(Lines(ahead) > 0, k.route) << k.what;
    EXPECT_EQ(Lines(travelled) > 0, k.route) << k.what;
    if (k.rings) EXPECT_GT(Lines(limits), 20u) << k.what;
    else EXPECT_EQ(Lines(limits), k.only) << k.what;
  }
  (void)r;
}

// Under autopilot navigation on an intermediate leg there is no arrival
// ring but the outline of the leg is drawn (the chart draws no corridor
// then); on the final leg the arrival ring is the autopilot's colour.
TEST_F(OverlayHighway, AutopilotLegs) {
  MakeRoute();
  Set("IPNO", TRUE);
  SetU("IPMD", 0);
  SetF("SIOC", 6.0f);
  auto draw = [&](F32 arrival, U32 inip) {
    SetF("SIAA", arrival);
    SetU("INIP", inip);
    Canvas c(800, 600);
    NAV_VIEW_INFO v = Highway(c, 12);
    g_strokes.clear();
    NAV_OVERLAY_vSetPenSink(&kRecorder);
    NAVOVERLAY_vDrawHighwayOverlay(&v);
    NAV_OVERLAY_vSetPenSink(nullptr);
  };
  const GL_COLOUR limits = Palette(20), keelar = Raw(COLOR_vGetKeelarColorDef(16));
  draw(8.0f, 1);
  const size_t withArrival = Lines(limits);
  EXPECT_GT(withArrival, 10u) << "the outline of the intermediate leg";
  EXPECT_EQ(Lines(keelar), 0u);
  draw(0.0f, 1);
  EXPECT_EQ(Lines(limits), withArrival) << "no arrival ring on an intermediate leg";
  // The final leg (CHARLIE to DELTA, the last index): the ring and the
  // outline after it in the autopilot's colour.
  draw(8.0f, 3);
  EXPECT_GT(Lines(keelar), 10u);

  // The chart's alarm limits under autopilot navigation: no corridor.
  Canvas c(800, 600);
  NAV_VIEW_INFO chart = Pane(c, 12);
  SetF("SIAA", 0.0f);
  SetU("INIP", 1);
  g_strokes.clear();
  NAV_OVERLAY_vSetPenSink(&kRecorder);
  T_NAV_vRenderAlarmLimits(&chart, FALSE);
  NAV_OVERLAY_vSetPenSink(nullptr);
  EXPECT_EQ(Lines(limits), 0u);
}

// A waypoint name of 12 characters is drawn with its first 11: the
// picture is the one of the same waypoint named with those 11.
TEST_F(OverlayHighway, NameCutTo11Characters) {
  const U16 id = AddWaypoint("ABCDEFGHIJKL", At(0, 100));
  gCOLOR_pcolColorTable[98] = 0xFFFF;  // names in a colour of their own
  Canvas twelve(800, 600);
  NAV_VIEW_INFO v = Highway(twelve, 12);
  NAVOVERLAY_vDrawHighwayOverlay(&v);
  WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  ASSERT_NE(w, nullptr);
  memcpy(w->sName, "ABCDEFGHIJK\0", 12);
  Canvas eleven(800, 600);
  NAV_VIEW_INFO v2 = Highway(eleven, 12);
  NAVOVERLAY_vDrawHighwayOverlay(&v2);
  EXPECT_TRUE(twelve.pixels == eleven.pixels);
  memcpy(w->sName, "ABCDEFGHIJ\0\0", 12);
  Canvas ten(800, 600);
  NAV_VIEW_INFO v3 = Highway(ten, 12);
  NAVOVERLAY_vDrawHighwayOverlay(&v3);
  EXPECT_FALSE(ten.pixels == eleven.pixels);  // the name is drawn at all
  COLOR_vResetColorTable();
}

// The target rings of the go-to waypoint (their arcs end within a degree of
// the view's edges) and the trolling grid of another, turned 20 degrees.
TEST_F(OverlayHighway, TargetRingsAndGrid) {
  const U16 target = AddWaypoint("TARGET", At(-30, 110));
  const U16 grid = AddWaypoint("GRID", At(50, 180));
  SetU("ITWP", target);
  SetU("IGWP", grid);
  SetF("SNGA", 20.0f);
  Canvas c(800, 600, kSea);
  Sky(c);
  NAV_VIEW_INFO v = Highway(c, 12);
  T_NAV_vRenderPerspectiveWaypointTarget(&v);
  T_NAV_vRenderPerspectiveWaypointGrid(&v);
  Golden(c, "highway_target_grid");
  // A grid waypoint in a free slot (status 0) draws no grid.
  WAYPOINT* w = T_NAV_TWR_pGetWaypoint(grid);
  ASSERT_NE(w, nullptr);
  w->vSetStatus(0);
  Canvas d(800, 600, kSea), empty(800, 600, kSea);
  NAV_VIEW_INFO dv = Highway(d, 12);
  T_NAV_vRenderPerspectiveWaypointGrid(&dv);
  EXPECT_TRUE(d.pixels == empty.pixels);
}

// A saved track in dots that shrink toward the horizon, the current track
// dashed with a break in it (no line across the break), and a recorded
// autopilot track being followed: the whole track with its pins, the way
// onto it from the start waypoint and the part still to go.
TEST_F(OverlayHighway, TracksDotsLinesAndRecordedTrack) {
  std::vector<unsigned char> store(sizeof(TRACK));
  TRACK* saved = reinterpret_cast<TRACK*>(store.data());
  U_NAV_vClearTrack(&saved->sHeader);
  for (int i = 0; i <= 60; ++i) U_NAV_vAddTrackPoint(saved, At(-70 + i, -20 + 4 * i), 0, FALSE);
  TRACK* cur = NAV_TRACK_pCurrentTrack();
  for (int i = 0; i <= 40; ++i) U_NAV_vAddTrackPoint(cur, At(20 + (i % 7), -10 + 5 * i), 0, i == 20 ? TRUE : FALSE);
  Set("SCTV", TRUE);

  static STERNIX s;
  std::memset(&s, 0, sizeof s);
  s.tHeader.nCount = 9;
  s.tHeader.u32DateTime = 1000;
  s.tHeader.u32Color = 2;
  s.tHeader.u32Style = 0;
  for (int i = 0; i < 9; ++i) s.aTrackPoints[i] = At(40 - 10 * i + (i % 2) * 8, 40 + 22 * i);
  const U16 start = AddWaypoint("JOIN", At(30, 10), 0, 2);
  ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  const ST_NAV_STERNIX_DATA keep = *d;
  d->pSternix = &s;
  d->eSternixType = STERNIX_TYPE_REGULAR;
  d->u16wpt = start;
  d->u32ClosestTP = 3;
  d->bToStart = FALSE;

  Canvas c(800, 600, kSea);
  Sky(c);
  NAV_VIEW_INFO v = Highway(c, 12);
  SetU("SNCP", TRACK_STYLE_SHORT_DASHED_LINE);
  SetU("SNCC", 0);
  T_NAV_vRenderPerspectiveTrack(saved, &v, FALSE, TRACK_STYLE_BREADCRUMBS, 12);
  NAVOVERLAY_vDrawHighwayOverlay(&v);
  *d = keep;
  Golden(c, "highway_tracks");

  // The break: in line styles the pen only moves onto the point after it.
  g_strokes.clear();
  NAV_OVERLAY_vSetPenSink(&kRecorder);
  T_NAV_vRenderPerspectiveTrack(cur, &v, TRUE, TRACK_STYLE_THIN_LINE, 0);
  NAV_OVERLAY_vSetPenSink(nullptr);
  POINT after = {20 + (20 % 7), -10 + 5 * 20};
  U_NAV_vConvertMMToHighwayViewPixel(&after, 0, &v.RotContext, &v.CenterOffset, v.nPixelsPerMMM, v.nEyeOffsetMM);
  bool moved = false;
  for (const Stroke& k : g_strokes) {
    if (k.x != after.x || k.y != after.y) continue;
    EXPECT_EQ(k.kind, 'm') << "no line into the first point after the break";
    moved = true;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
