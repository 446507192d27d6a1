// The limits of the navigation alarms on a chart pane: the drift ring, the
// arrival ring and the off-course corridor as pictures
// (tests/golden/navoverlay/alarm_*.png), and which of them a state draws as a
// table of cases, through the overlay's pen seam.
#include <cmath>
#include <vector>

#include "source/graphics/g_bitmap.h"
#include "source/nav/t_nav_mob.h"
#include "tests/navoverlay/overlay_rig.h"

namespace {


POINT g_sternixEnd{0, 0};
void vSternixEnd(POINT* p) { *p = g_sternixEnd; }

class OverlayAlarmRings : public OverlayRig {
 protected:
  void SetUp() override {
    OverlayRig::SetUp();
    g_pen.clear();
    T_NAV_vSetMOBWaypoint(0xFFFF);
  }
  void TearDown() override {
    NAV_OVERLAY_vSetPenSink(nullptr);
    T_KEELAR_vGetSternixEndPt_Install(nullptr);
    T_NAV_vSetMOBWaypoint(0xFFFF);
    s_CurrentRoute.vSetCount(0);
    s_bRecalculate = FALSE;
    OverlayRig::TearDown();
  }

 public:
  // The navigated route over the points, leg `leg` travelled (INIP), with
  // its course.
  static void Navigate(std::initializer_list<POINT> pts, U32 leg) {
    std::vector<POINT> v(pts);
    s_CurrentRoute.vSetCount((U32)v.size());
    char name[8];
    for (size_t i = 0; i < v.size(); ++i) {
      snprintf(name, sizeof name, "W%zu", i);
      s_CurrentRoute.anWaypoint[i] = AddWaypoint(name, v[i]);
    }
    SetU("INIP", leg);
    if (leg >= 1 && leg < v.size()) {
      const double dx = v[leg].x - v[leg - 1].x, dy = v[leg].y - v[leg - 1].y;
      SetF("ITRK", (F32)std::fmod(std::atan2(dx, dy) * 180.0 / M_PI + 360.0, 360.0));
    }
  }
  static void Limits(F32 offCourse, F32 arrival) {
    SetF("SNAO", offCourse);
    SetF("SNAA", arrival);
  }
  static void Drift(F32 radius, POINT at) {
    SetF("CNDA", radius);
    SetS("IDLT", at.y);
    SetS("IDLN", at.x);
  }
  // Moves and lines of one pass of the limits over a scale-12 pane.
  struct Calls {
    int moves = 0, lines = 0;
  };
  static Calls Draw() {
    g_pen.clear();
    NAV_OVERLAY_vSetPenSink(&kPen);
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, 12);
    T_NAV_vRenderAlarmLimits(&nvi, FALSE);
    NAV_OVERLAY_vSetPenSink(nullptr);
    Calls k;
    for (const Pen& p : g_pen) (p.kind == 'm' ? k.moves : k.lines)++;
    return k;
  }
};

// The drift ring, and a leg under way with its arrival ring and corridor.
TEST_F(OverlayAlarmRings, DriftArrivalAndCorridor) {
  Drift(90.0f, At(-250, 150));
  Limits(45.0f, 70.0f);
  Navigate({At(-300, -220), At(220, 120), At(330, 260)}, 1);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  T_NAV_vRenderAlarmLimits(&nvi, FALSE);
  Golden(c, "alarm_rings");
}

// The screen box (800 pixels either way of the centre, here put near the
// lower-left corner) cuts the rings and the corridor into arcs and pieces.
TEST_F(OverlayAlarmRings, CutByTheScreenBox) {
  Drift(260.0f, At(620, 180));
  Limits(120.0f, 200.0f);
  Navigate({At(100, 500), At(760, 720)}, 1);
  Canvas c(1100, 1000, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12, kCentre, POINT{100, 100});
  T_NAV_vRenderAlarmLimits(&nvi, FALSE);
  Golden(c, "alarm_rings_cut");
}

// Which limits a state draws: (moves, lines) of the pass. A whole ring is
// one move and 72 lines, the corridor two half rings of 36 lines and two
// sides.
TEST_F(OverlayAlarmRings, WhatIsDrawn) {
  const int RING_M = 1, RING_L = 72, CORRIDOR_M = 4, CORRIDOR_L = 74;
  struct Case {
    const char* what;
    void (*setup)();
    int moves, lines;  // lines -1: fewer than a whole ring's
  };
  const Case cases[] = {
      {"nothing set", [] {}, 0, 0},
      {"drift radius 0: no ring", [] { Drift(0.0f, At(0, 0)); }, 0, 0},
      {"drift ring", [] { Drift(25.0f, At(10, 10)); }, RING_M, RING_L},
      {"drift without its centre", [] { SetF("CNDA", 25.0f); }, 0, 0},
      {"a leg: arrival ring and corridor",
       [] {
         Limits(20.0f, 30.0f);
         Navigate({At(-200, -100), At(150, 100)}, 1);
       },
       RING_M + CORRIDOR_M, RING_L + CORRIDOR_L},
      {"not navigating (INIP 0)",
       [] {
         Limits(20.0f, 30.0f);
         Navigate({At(-200, -100), At(150, 100)}, 0);
       },
       0, 0},
      {"arrival limit 0: the corridor only",
       [] {
         Limits(20.0f, 0.0f);
         Navigate({At(-200, -100), At(150, 100)}, 1);
       },
       CORRIDOR_M, CORRIDOR_L},
      {"off-course limit 0: the arrival ring only",
       [] {
         Limits(0.0f, 30.0f);
         Navigate({At(-200, -100), At(150, 100)}, 1);
       },
       RING_M, RING_L},
      {"a limit missing: none",
       [] {
         SetF("SNAO", 20.0f);
         Navigate({At(-200, -100), At(150, 100)}, 1);
       },
       0, 0},
      {"continuous navigation: neither ring nor corridor",
       [] {
         Limits(20.0f, 30.0f);
         Navigate({At(-200, -100), At(150, 100)}, 1);
         Set("CCNC", TRUE);
       },
       0, 0},
      {"recalculated leg: the corridor from the restart point",
       [] {
         Limits(20.0f, 30.0f);
         Navigate({At(-200, -100), At(150, 100)}, 1);
         s_bRecalculate = TRUE;
         s_ptRecalculateOrigin = At(-50, -150);
       },
       RING_M + CORRIDOR_M, RING_L + CORRIDOR_L},
      {"autopilot on a middle leg: nothing",
       [] {
         Set("IPNO", TRUE);
         SetU("IPMD", 0);
         SetF("SIOC", 20.0f);
         SetF("SIAA", 30.0f);
         Navigate({At(-200, -100), At(150, 100), At(250, 200)}, 1);
       },
       0, 0},
      {"autopilot on the last leg: the arrival ring, no corridor",
       [] {
         Set("IPNO", TRUE);
         SetU("IPMD", 0);
         SetF("SIOC", 20.0f);
         SetF("SIAA", 30.0f);
         Navigate({At(-200, -100), At(150, 100), At(250, 200)}, 2);
       },
       RING_M, RING_L},
      {"autopilot without its limits: nothing",
       [] {
         Set("IPNO", TRUE);
         Limits(20.0f, 30.0f);
         Navigate({At(-200, -100), At(150, 100)}, 1);
       },
       0, 0},
      {"recorded track played back: the ring at its end",
       [] {
         Set("IPNO", TRUE);
         SetU("IPMD", 2);
         SetF("SIOC", 20.0f);
         SetF("SIAA", 30.0f);
         g_sternixEnd = At(100, -80);
         T_KEELAR_vGetSternixEndPt_Install(&vSternixEnd);
       },
       RING_M, RING_L},
      {"recorded track without the autopilot link: no end, no ring",
       [] {
         Set("IPNO", TRUE);
         SetU("IPMD", 1);
         SetF("SIOC", 20.0f);
         SetF("SIAA", 30.0f);
       },
       0, 0},
      {"man overboard: the drift ring only",
       [] {
         Drift(25.0f, At(10, 10));
         Limits(20.0f, 30.0f);
         Navigate({At(-200, -100), At(150, 100)}, 1);
         T_NAV_vSetMOBWaypoint(s_CurrentRoute.anWaypoint[1]);
       },
       RING_M, RING_L},
      {"a ring across the box: separate arcs",
       [] { Drift(600.0f, At(500, 0)); }, 2, -1},
  };
  for (const Case& k : cases) {
    SetUp();
    k.setup();
    const Calls got = Draw();
    EXPECT_EQ(got.moves, k.moves) << k.what;
    if (k.lines >= 0) EXPECT_EQ(got.lines, k.lines) << k.what;
    else EXPECT_LT(got.lines, RING_L - 10) << k.what;
    TearDown();
  }
}

// A limit counts in whole metres: 10.9 m draws the ring of 10 m, 11 m that
// of 11; radii are Mercator metres at the pane centre's latitude.
TEST_F(OverlayAlarmRings, RadiusInWholeMetres) {
  const S64 s = U_NAV_u16ScalingMMPerKm(kCentre.y);
  const struct {
    F32 metres;
    S64 whole;
  } cases[] = {{10.9f, 10}, {10.0f, 10}, {11.0f, 11}, {250.5f, 250}};
  for (const auto& k : cases) {
    Drift(k.metres, kCentre);
    Draw();
    ASSERT_FALSE(g_pen.empty()) << k.metres;
    // The first point is due north of the centre (400, 300), one pixel a
    // Mercator metre at scale 12.
    EXPECT_EQ(g_pen[0].kind, 'm');
    EXPECT_EQ(g_pen[0].x, 400) << k.metres;
    EXPECT_EQ(g_pen[0].y, 300 + s * k.whole / 1024) << k.metres;
  }
}

// The autopilot's arrival ring is drawn in its own colour, the unit's in
// palette entry 20.
TEST_F(OverlayAlarmRings, AutopilotColour) {
  const COLOR autopilot = COLOR_vGetKeelarColorDef(16);
  auto count = [](const Canvas& c, COLOR col) {
    size_t n = 0;
    for (U16 v : c.pixels) n += v == col;
    return n;
  };
  Navigate({At(-200, -100), At(150, 100)}, 1);
  Limits(0.0f, 60.0f);
  Canvas unit(800, 600, kSea);
  NAV_VIEW_INFO a = Pane(unit, 12);
  T_NAV_vRenderAlarmLimits(&a, FALSE);
  EXPECT_EQ(count(unit, autopilot), 0u);
  EXPECT_GT(count(unit, gCOLOR_pcolColorTable[GR_PALETTE_FIRST + 20]), 100u);

  Set("IPNO", TRUE);
  SetF("SIOC", 0.0f);
  SetF("SIAA", 60.0f);
  Canvas ap(800, 600, kSea);
  NAV_VIEW_INFO b = Pane(ap, 12);
  T_NAV_vRenderAlarmLimits(&b, FALSE);
  EXPECT_GT(count(ap, autopilot), 100u);
}

}  // namespace
