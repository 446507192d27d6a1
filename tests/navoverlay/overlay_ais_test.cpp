// AIS targets on the chart and the radar: the symbols of the families in
// their colourings, the sectors, course and closest-approach lines and
// labels as pictures (tests/golden/navoverlay/ais_*.png), and the edge cases
// of a target's state, position, course and vectors as tables.
#include <cmath>
#include <cstring>
#include <vector>

#include "data/icons.h"
#include "source/navcalc/nv_calc.h"
#include "source/serial/ais_targets.h"
#include "tests/navoverlay/overlay_rig.h"

namespace {

constexpr U32 kNow = 100000;

struct Target {
  U32 mmsi = 366000001;
  POINT mm = kCentre;
  double cog = 0.0;
  bool cogValid = true;
  double sog = 0.0;  // knots
  U32 type = 70;
  U32 silent = 0;  // seconds since the last message
  bool danger = false;
  double tcpa = 0.0;  // minutes
};

class OverlayAis : public OverlayRig {
 protected:
  void SetUp() override {
    OverlayRig::SetUp();
    L_MUTEX_LockWait(RES_AIS_DATA);
    std::memset(T_NMEA_pAisPool(), 0, sizeof(AISPOOL));
    L_MUTEX_Unlock(RES_AIS_DATA);
    Set("SAIS", TRUE);
    Set("SLBL", FALSE);
    SetS("STCL", 0);
    SetU("IDTM", kNow);
  }
  void TearDown() override {
    L_MUTEX_LockWait(RES_AIS_DATA);
    T_NMEA_pAisPool()->NumOfTargets = 0;
    L_MUTEX_Unlock(RES_AIS_DATA);
    NAV_OVERLAY_vSetPenSink(nullptr);
    OverlayRig::TearDown();
  }

 public:
  static ais_DeviceInfo Record(const Target& t) {
    ais_DeviceInfo d{};
    POSITION pos{};
    nv_MeterToDegr(&t.mm, &pos);
    d.aisInfo.validTarget = TRUE;
    d.aisInfo.MMSI = t.mmsi;
    d.aisInfo.Latitude = pos.lat;
    d.aisInfo.Longitude = pos.lon;
    d.aisInfo.Cog = t.cog;
    d.aisInfo.Sog = t.sog;
    d.aisInfo.ShipType = (UCHAR)t.type;
    d.aisInfo.TCPA = t.tcpa;
    d.aisInfo.validityFlag[COG_FLAG_INDEX] = t.cogValid;
    d.ReceiveLastTime = (UT_TIMEOFS)(kNow - t.silent);
    d.bAisAlarmActive = t.danger;
    return d;
  }
  static void Add(const Target& t) {
    L_MUTEX_LockWait(RES_AIS_DATA);
    AISPOOL* pool = T_NMEA_pAisPool();
    pool->TargetStruct[pool->NumOfTargets++] = Record(t);
    L_MUTEX_Unlock(RES_AIS_DATA);
  }
  // One target alone into a fresh canvas (no boat, no other layer).
  static std::vector<U16> Alone(const Target& t, S32 scale = 12) {
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, scale);
    ais_DeviceInfo d = Record(t);
    L_MUTEX_LockWait(RES_AIS_DATA);
    T_NAV_vRenderAIS(&d, &nvi, FALSE);
    L_MUTEX_Unlock(RES_AIS_DATA);
    return c.pixels;
  }
  static bool Untouched(const std::vector<U16>& px) {
    for (U16 v : px)
      if (v != kSea) return false;
    return true;
  }
  static size_t Count(const std::vector<U16>& px, COLOR c) {
    size_t n = 0;
    for (U16 v : px) n += v == c;
    return n;
  }
};

// ------------------------------------------------------------ pictures
// Rows: normal, not heard (700 s), dangerous (closest approach now: the
// crosses lie on the target and on the boat). Columns: the eight families.
TEST_F(OverlayAis, FamiliesInTheirColourings) {
  const U32 types[8] = {33, 70, 60, 52, 35, 31, 36, 0};
  for (int row = 0; row < 3; ++row)
    for (int f = 0; f < 8; ++f) {
      Target t;
      t.mmsi = 366000000 + row * 10 + f;
      t.mm = At(-350 + 100 * f, 180 - 150 * row);
      t.cog = 30.0;
      t.type = types[f];
      t.silent = row == 1 ? 700 : 0;
      t.danger = row == 2;
      Add(t);
    }
  SetBoat(At(0, -250), 0.0f, 0.0f);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "ais_families");
}

// A ring of 36 targets, one a sector, each with a 60-second course line.
TEST_F(OverlayAis, SectorsAndCourseLines) {
  SetS("STCL", 60);
  for (int k = 0; k < 36; ++k) {
    Target t;
    t.mmsi = 366100000 + k;
    const double a = k * 10.0 * M_PI / 180.0;
    t.mm = At((S32)std::lround(900 * std::sin(a)), (S32)std::lround(900 * std::cos(a)));
    t.cog = k * 10.0 + 2.0;
    t.sog = 3.0;
    t.type = 70;
    Add(t);
  }
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 14);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "ais_sectors");
}

// Two dangerous targets closing on the moving boat, each with its own red
// lines to the closest approach; a target without a course; a silent one;
// labels on at zoom 13 and, in the second picture, the same at zoom 18
// where they are gone.
void ClosingScene(OverlayAis&) {
  OverlayRig::SetS("STCL", 120);
  OverlayRig::Set("SLBL", TRUE);
  OverlayRig::SetBoat(OverlayRig::At(-100, -300), 20.0f, 6.0f * 0.5144444f);
  Target a;
  a.mmsi = 244000001, a.mm = OverlayRig::At(500, 100), a.cog = 250.0, a.sog = 9.0, a.danger = true, a.tcpa = 4.0;
  a.type = 60;
  OverlayAis::Add(a);
  Target b;
  b.mmsi = 244000002, b.mm = OverlayRig::At(-600, 300), b.cog = 120.0, b.sog = 5.0, b.danger = true, b.tcpa = 2.5;
  b.type = 36;
  OverlayAis::Add(b);
  Target n;
  n.mmsi = 244000003, n.mm = OverlayRig::At(300, 450), n.cogValid = false, n.type = 99;
  OverlayAis::Add(n);
  Target s;
  s.mmsi = 244000004, s.mm = OverlayRig::At(-400, -350), s.cog = 45.0, s.sog = 12.0, s.silent = 900, s.type = 52;
  OverlayAis::Add(s);
}

TEST_F(OverlayAis, ClosestApproachLinesAndLabels) {
  ClosingScene(*this);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 13);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "ais_cpa_labels");
}

// The radar scales its vectors by its own pixels per metre: the course and
// closest-approach lines have their length there too (the chart's integer
// scale is 0 on the radar).
TEST_F(OverlayAis, RadarVectors) {
  ClosingScene(*this);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 13);
  nvi.nPixelsPerMMM = 0;
  nvi.fPixelsPerMM = 0.5f;
  T_NAV_vDrawRadarAisOverlay(&nvi);
  Golden(c, "ais_radar");
  // Nothing at all while the display is off.
  Canvas off(800, 600, kSea);
  NAV_VIEW_INFO nvo = Pane(off, 13);
  nvo.nPixelsPerMMM = 0;
  nvo.fPixelsPerMM = 0.5f;
  Set("SAIS", FALSE);
  T_NAV_vDrawRadarAisOverlay(&nvo);
  EXPECT_TRUE(Untouched(off.pixels));
}

// ------------------------------------------------------------ tables
TEST(OverlayAisTables, FamilyByShipType) {
  const struct {
    U32 type, family;
  } cases[] = {{20, 0}, {29, 0}, {33, 0}, {39, 0}, {54, 0}, {55, 0}, {59, 0}, {40, 1}, {53, 1},  {70, 1},
               {89, 1}, {30, 2}, {37, 2}, {60, 2}, {69, 2}, {50, 3}, {52, 3}, {35, 4}, {31, 5}, {32, 5},
               {36, 6}, {51, 7}, {90, 7}, {95, 7}, {99, 7}, {0, 7},  {19, 7}, {255, 7}};
  for (const auto& k : cases) EXPECT_EQ(NAV_OVERLAY_u32AisFamily(k.type), k.family) << "ship type " << k.type;
}

TEST(OverlayAisTables, SectorByCourse) {
  const struct {
    double course;
    U32 sector;
  } cases[] = {{0.0, 0}, {4.9, 0}, {5.0, 1}, {89.9, 9}, {95.0, 10}, {184.9, 18}, {265.0, 27}, {354.9, 35}, {355.0, 0},
               {359.99, 0}};
  for (const auto& k : cases) EXPECT_EQ(NAV_OVERLAY_u32AisSector(k.course), k.sector) << "course " << k.course;
}

// Lengths at small scales pass 32 bits before the shift: 64-bit products
// with the same rounding as the narrow ones; beyond twice the clip range the
// line has that length.
TEST_F(OverlayAis, VectorLengths) {
  Canvas c(800, 600, kSea);
  const struct {
    S32 scale;
    S64 metres;
  } cases[] = {{8, 188870}, {8, 1000}, {12, 5000}, {16, 188870}, {25, 188870}, {10, 60000}};
  for (const auto& k : cases) {
    NAV_VIEW_INFO nvi = Pane(c, k.scale);
    const S32 R = 0x32000000 / nvi.nPixelsPerMMM;
    const long double K = U_NAV_u16ScalingMMPerKm(nvi.ptCenterMM.y);
    const long double exact =
        std::floor((std::floor((k.metres * (long double)nvi.nPixelsPerMMM + 512) / 1024) * K + 0x80000) / 1048576);
    const S64 want = exact > 2.0L * R ? 2 * (S64)R : (S64)exact;
    EXPECT_EQ(NAV_OVERLAY_s32AisVectorLength(&nvi, k.metres, R, FALSE), want) << "scale " << k.scale;
  }
  NAV_VIEW_INFO nvi = Pane(c, 12);
  const S32 R = 0x32000000 / nvi.nPixelsPerMMM;
  EXPECT_EQ(NAV_OVERLAY_s32AisVectorLength(&nvi, -1, R, FALSE), 2 * R);
  // The radar: pixels per metre times the stretch at the centre's latitude.
  nvi.nPixelsPerMMM = 0;
  nvi.fPixelsPerMM = 0.5f;
  const double K = U_NAV_u16ScalingMMPerKm(nvi.ptCenterMM.y);
  EXPECT_EQ(NAV_OVERLAY_s32AisVectorLength(&nvi, 200, 1600, TRUE), (S32)std::llround(200 * K / 1024 * 0.5));
  EXPECT_EQ(NAV_OVERLAY_s32AisVectorLength(&nvi, 1000000, 1600, TRUE), 3200);
}

// Pictures that must be the same, or must differ.
TEST_F(OverlayAis, StateAndCourseCases) {
  Target base;
  base.mm = At(40, 30);
  base.type = 70;
  auto with = [&](auto f) {
    Target t = base;
    f(t);
    return Alone(t);
  };
  const struct {
    const char* what;
    std::vector<U16> a, b;
    bool same;
  } cases[] = {
      {"354.9 draws like 350", with([](Target& t) { t.cog = 354.9; }), with([](Target& t) { t.cog = 350.0; }), true},
      {"355.0 draws like 0", with([](Target& t) { t.cog = 355.0; }), with([](Target& t) { t.cog = 0.0; }), true},
      {"354.9 differs from 355.0", with([](Target& t) { t.cog = 354.9; }), with([](Target& t) { t.cog = 355.0; }),
       false},
      {"659 s silent is normal", with([](Target& t) { t.silent = 659; }), with([](Target&) {}), true},
      {"660 s silent is grey", with([](Target& t) { t.silent = 660; }), with([](Target& t) { t.silent = 5000; }), true},
      {"660 s differs from 659 s", with([](Target& t) { t.silent = 660; }), with([](Target& t) { t.silent = 659; }),
       false},
      {"dangerous stays red however old", with([](Target& t) { t.danger = true, t.silent = 5000; }),
       with([](Target& t) { t.danger = true; }), true},
      {"ship type 51 is unknown", with([](Target& t) { t.type = 51; }), with([](Target& t) { t.type = 0; }), true},
      {"ship types 90 and 99 are unknown", with([](Target& t) { t.type = 90; }), with([](Target& t) { t.type = 99; }),
       true},
      {"fishing is a passenger symbol", with([](Target& t) { t.type = 30; }), with([](Target& t) { t.type = 60; }),
       true},
      {"pleasure craft is a passenger symbol", with([](Target& t) { t.type = 37; }),
       with([](Target& t) { t.type = 60; }), true},
      {"cargo differs from passenger", with([](Target& t) { t.type = 70; }), with([](Target& t) { t.type = 60; }),
       false},
  };
  for (const auto& k : cases) EXPECT_EQ(k.a == k.b, k.same) << k.what;
  // The colourings themselves: grey pixels only when not heard, red only
  // when dangerous.
  const COLOR grey = gCOLOR_pcolColorTable[82], red = gCOLOR_pcolColorTable[85];
  EXPECT_EQ(Count(with([](Target&) {}), grey), 0u);
  EXPECT_GT(Count(with([](Target& t) { t.silent = 660; }), grey), 50u);
  EXPECT_EQ(Count(with([](Target& t) { t.silent = 659; }), red), 0u);
  EXPECT_GT(Count(with([](Target& t) { t.danger = true, t.silent = 5000; }), red), 50u);
}

// Where a target is drawn: not at all on or beyond the clip range, nor when
// its position does not convert; across the date line next to the centre.
TEST_F(OverlayAis, PositionCases) {
  Canvas c(800, 600, kSea);
  const S32 R = 0x32000000 / Pane(c, 12).nPixelsPerMMM;  // 800 metres at scale 12
  struct Case {
    const char* what;
    POINT offset;
    bool drawn;
  };
  const Case cases[] = {{"exactly R east", {R, 0}, false},          {"exactly R west", {-R, 0}, false},
                        {"exactly R north", {0, R}, false},         {"exactly R south", {0, -R}, false},
                        {"just inside east", {R - 1, 0}, true},     {"just inside south", {0, -R + 1}, true},
                        {"beyond north-east", {R + 50, R + 50}, false}};
  for (const Case& k : cases) {
    // The centre is placed from the target's own Mercator point, so that the
    // offset is exact.
    Target t;
    t.mm = At(0, 0);
    ais_DeviceInfo d = Record(t);
    POSITION pos{d.aisInfo.Latitude, d.aisInfo.Longitude};
    POINT mm{};
    ASSERT_EQ(nv_DegrToMeter(&pos, &mm), 0x80000000u);
    // Large enough that a target just inside the range is on the canvas.
    Canvas k2(1700, 1700, kSea);
    NAV_VIEW_INFO nvi = Pane(k2, 12, POINT{mm.x - k.offset.x, mm.y - k.offset.y});
    Set("SLBL", TRUE);
    T_NAV_vRenderAIS(&d, &nvi, FALSE);
    EXPECT_EQ(!Untouched(k2.pixels), k.drawn) << k.what;
  }
  // Beyond 80 degrees the position does not convert: nothing, not even the label.
  {
    Target t;
    ais_DeviceInfo d = Record(t);
    d.aisInfo.Latitude = 85.0;
    Canvas k2(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(k2, 12);
    T_NAV_vRenderAIS(&d, &nvi, FALSE);
    EXPECT_TRUE(Untouched(k2.pixels));
  }
  // 2 m east of the date line seen from 2 m west of it.
  Set("SLBL", FALSE);
  {
    Target t;
    ais_DeviceInfo d = Record(t);
    d.aisInfo.Latitude = 10.0;
    d.aisInfo.Longitude = -180.0 + 2.0 / (40076600.0 / 360.0);
    const POSITION west{10.0, 180.0 - 2.0 / (40076600.0 / 360.0)};
    POINT centre{};
    ASSERT_EQ(nv_DegrToMeter(&west, &centre), 0x80000000u);
    Canvas k2(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(k2, 12, centre);
    T_NAV_vRenderAIS(&d, &nvi, FALSE);
    Bounds b;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x)
        if (k2.at(x, y) != kSea) {
          b.left = std::min(b.left, x), b.right = std::max(b.right, x);
          b.bottom = std::min(b.bottom, y), b.top = std::max(b.top, y);
        }
    ASSERT_TRUE(b.any());
    // 4 m apart, plus the few metres by which the world's width in the
    // wrap and in the projection differ: a dozen pixels, not half a world.
    EXPECT_NEAR((b.left + b.right) / 2.0, 400, 12);
    EXPECT_NEAR((b.bottom + b.top) / 2.0, 300, 3);
  }
}

// The lines themselves, through the pen seam: the target at pixel (440,
// 330) of a scale-12 pane (one pixel a metre, plus the latitude's stretch).
TEST_F(OverlayAis, LineCases) {
  NAV_OVERLAY_vSetPenSink(&kPen);
  const POINT P{440, 330}, B{400, 300};
  struct Case {
    const char* what;
    S32 stcl;
    F32 ownKnots;
    Target t;
    std::vector<std::pair<POINT, POINT>> lines;  // from, to; (-1, -1): any end
  };
  Target fast;
  fast.mm = At(40, 30), fast.cog = 90.0, fast.sog = 60.0;
  Target still = fast;
  still.sog = 0.0;
  Target near = fast;
  near.danger = true, near.tcpa = 0.0;
  Target nocog = near;
  nocog.cogValid = false, nocog.tcpa = 3.0;
  const Case cases[] = {
      {"STCL 0: the circle on the target", 0, 0.0f, fast, {{P, P}}},
      {"STCL 3600 fast: cut at the 800 box", 3600, 0.0f, fast, {{P, {799, 330}}}},
      {"no speed, no line", 600, 0.0f, still, {{P, P}}},
      {"TCPA 0: crosses on target and boat", 0, 10.0f, near, {{P, P}, {P, P}, {B, B}}},
      {"own speed 0.2 kn: the cross on the boat", 0, 0.2f, nocog, {{B, B}}},
  };
  for (const Case& k : cases) {
    g_pen.clear();
    SetS("STCL", k.stcl);
    SetBoat(kCentre, 90.0f, k.ownKnots * 0.5144444f);
    ais_DeviceInfo d = Record(k.t);
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, 12);
    T_NAV_vRenderAIS(&d, &nvi, FALSE);
    ASSERT_EQ(g_pen.size(), 2 * k.lines.size()) << k.what;
    for (size_t i = 0; i < k.lines.size(); ++i) {
      EXPECT_EQ(g_pen[2 * i].kind, 'm');
      EXPECT_EQ(g_pen[2 * i].x, k.lines[i].first.x) << k.what << " line " << i;
      EXPECT_EQ(g_pen[2 * i].y, k.lines[i].first.y) << k.what << " line " << i;
      EXPECT_EQ(g_pen[2 * i + 1].x, k.lines[i].second.x) << k.what << " line " << i;
      EXPECT_EQ(g_pen[2 * i + 1].y, k.lines[i].second.y) << k.what << " line " << i;
    }
  }
}

// The label: at zoom 17 beside the symbol, from 18 on not at all, and never
// with SLBL off or missing.
TEST_F(OverlayAis, LabelCases) {
  Target t;
  t.mm = At(0, 0);
  t.cog = 0.0;
  const struct {
    S32 zoom;
    int slbl;  // -1 missing
    bool label;
  } cases[] = {{17, 1, true}, {18, 1, false}, {12, 1, true}, {17, 0, false}, {12, -1, false}};
  for (const auto& k : cases) {
    if (k.slbl < 0) H_DATABASE_vDeleteEntry(FCID("SLBL"));
    else Set("SLBL", k.slbl != 0);
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, k.zoom);
    ais_DeviceInfo d = Record(t);
    T_NAV_vRenderAIS(&d, &nvi, FALSE);
    // Right of the symbol (34 wide, centred on x 400): only the label.
    bool any = false;
    for (int y = 280; y < 320; ++y)
      for (int x = 420; x < 520; ++x) any = any || c.at(x, y) != kSea;
    EXPECT_EQ(any, k.label) << "zoom " << k.zoom << " SLBL " << k.slbl;
  }
}

}  // namespace
