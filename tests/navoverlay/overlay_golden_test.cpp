// The navigation layer drawn into a plain bitmap from a hand-made pane, one
// picture a behaviour (tests/golden/navoverlay/*.png).
#include "source/navedit/t_nav_edit.h"
#include "tests/navoverlay/overlay_rig.h"

#include <cmath>

#include "source/chart/chart_upcalls.h"
#include "source/chart3d/t_chart_3d_overlay.h"
#include "source/chart3d/t_chart_3d_view.h"
#include "source/chart3d/xj_display.h"
#include "tests/support/scene_3d.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/t_view.h"

namespace {

class OverlayGolden : public OverlayRig {};

// A route travelled from a start point over five waypoints, two legs behind,
// one steered, two ahead; the saved route's third point is skipped.
struct RouteScene {
  U16 wp[6];
  U16 saved;
};
RouteScene MakeRoute(OverlayRig&) {
  RouteScene s{};
  const POINT pts[6] = {OverlayRig::At(-700, -500), OverlayRig::At(-400, -200), OverlayRig::At(-100, -350),
                        OverlayRig::At(100, 0),     OverlayRig::At(400, 250),   OverlayRig::At(650, 450)};
  const char* names[6] = {"START", "ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
  for (int i = 0; i < 6; ++i) s.wp[i] = OverlayRig::AddWaypoint(names[i], pts[i], (U8)(i + 1));
  s.saved = OverlayRig::AddRoute("Harbour run", {s.wp[0], s.wp[1], s.wp[2], s.wp[3], s.wp[4], s.wp[5]});
  // Travelled without BRAVO: the boat, then the points of the route.
  s_pCurrentRoute = T_NAV_pGetRoute(s.saved);
  const U16 used[5] = {s.wp[0], s.wp[1], s.wp[3], s.wp[4], s.wp[5]};
  s_CurrentRoute.vSetCount(5);
  for (int i = 0; i < 5; ++i) s_CurrentRoute.anWaypoint[i] = used[i];
  s_ptRoutePoint[0] = OverlayRig::At(-750, -560);
  for (int i = 0; i < 5; ++i) s_ptRoutePoint[i + 1] = T_NAV_TWR_pGetWaypoint(used[i])->pt;
  s_nRoutePointUsed = 6;
  s_nRoutePointTarget = 3;
  OverlayRig::SetS("CCRT", (S32)s.saved);
  OverlayRig::SetBoat(OverlayRig::At(-250, -120), 100.0f, 3.0f);
  return s;
}

TEST_F(OverlayGolden, RouteUnderNavigation) {
  MakeRoute(*this);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 13);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "route_navigation");
}

// The autopilot's colour on the active leg and the dashed link from the
// final waypoint to the cursor at the pane centre.
TEST_F(OverlayGolden, RouteWithAutopilotAndCursorLink) {
  MakeRoute(*this);
  Set("IPNE", TRUE);
  Set("ICAC", TRUE);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 13, At(-200, 0), {-1, -1}, 0, TRUE);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "route_autopilot_cursor");
}

// Past the final waypoint in continuous navigation only the line from the
// boat to it remains.
TEST_F(OverlayGolden, ContinuousNavigation) {
  MakeRoute(*this);
  Set("CCNC", TRUE);
  SetBoat(At(720, 540), 45.0f, 3.0f);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 13);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "route_continuous");
}

// Saved routes with their names; the one whose first waypoint is under the
// cursor is drawn again highlighted with its name boxed; a hidden route
// and the route being navigated are not drawn by the saved-route pass.
TEST_F(OverlayGolden, SavedRoutes) {
  const U16 a = AddWaypoint("A1", At(-300, 200)), b = AddWaypoint("A2", At(-100, 250)), c1 = AddWaypoint("A3", At(50, 120));
  const U16 d = AddWaypoint("B1", At(-300, -150)), e = AddWaypoint("B2", At(200, -220));
  const U16 f = AddWaypoint("C1", At(150, 50)), g = AddWaypoint("C2", At(320, 180));
  AddRoute("North loop", {a, b, c1});
  const U16 south = AddRoute("South leg", {d, e});
  const U16 hidden = AddRoute("Hidden", {f, g});
  ROUTE* r = T_NAV_pGetRoute(hidden);
  r->vSetHide(TRUE);
  SetU("ICWP", d);
  (void)south;
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "saved_routes");
}

// Tracks in the five styles, one above the other, each with a gap; the
// colour by depth darkens with depth; palette 1 turns colour 15 into 0.
TEST_F(OverlayGolden, TrackStyles) {
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  static TRACK t;
  SetU("SNTN", 20);
  const U32 colours[5] = {0, 9, 10, 1, 0};
  for (U32 style = 0; style < 5; ++style) {
    U_NAV_vClearTrack(&t.sHeader);
    const S32 y = 220 - (S32)style * 110;
    for (int i = 0; i <= 60; ++i) {
      const S32 x = -360 + i * 12;
      const BOOLEAN gap = i == 35 ? TRUE : FALSE;
      if (i > 28 && i < 35) continue;  // the stretch the gap leaves out
      U_NAV_vAddTrackPoint(&t, At(x, y + (S32)(30 * ((i % 10) < 5 ? (i % 5) : 5 - (i % 5)))), (U16)(i * 40), gap);
    }
    T_NAV_vRenderTrack(&t, &nvi, FALSE, style, colours[style], FALSE);
  }
  // Palette 1: colour 15 (white) is drawn in colour 0 instead.
  SetU("SPAL", 1);
  U_NAV_vClearTrack(&t.sHeader);
  for (int i = 0; i <= 20; ++i) U_NAV_vAddTrackPoint(&t, At(-360 + i * 12, -270), 0, FALSE);
  T_NAV_vRenderTrack(&t, &nvi, FALSE, TRACK_STYLE_WIDE_LINE, 15, FALSE);
  Golden(c, "track_styles");
}

// The current track in the overlay, continued to the boat.
TEST_F(OverlayGolden, CurrentTrackToBoat) {
  TRACK* t = NAV_TRACK_pCurrentTrack();
  for (int i = 0; i < 40; ++i) U_NAV_vAddTrackPoint(t, At(-300 + i * 10, -100 + (i * i) / 8), 0, FALSE);
  SetBoat(At(120, 130), 60.0f, 4.0f);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "current_track");
}


// Boats in one picture, each its own pane centred on it: at rest, the four
// quarters of the compass at three sizes, and a compass receiver's boat
// with its heading line.
TEST_F(OverlayGolden, BoatSymbols) {
  Canvas c(800, 600, kSea);
  const F32 headings[4] = {0.0f, 95.0f, 184.9f, 275.0f};
  const S32 scales[3] = {22, 18, 12};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      SetBoat(kCentre, headings[col], 0.0f);  // at rest the symbol is still turned with a compass
      SetU("GPSC", 5);
      SetF("IHDC", headings[col]);
      NAV_VIEW_INFO nvi = Pane(c, scales[row], kCentre, POINT{90 + col * 120, 520 - row * 90});
      nvi.fBoatHeading = headings[col];
      SetU("SCCP", 0);
      T_NAV_vRenderBoat(&nvi);
    }
  // At rest without a compass receiver.
  SetU("GPSC", 0);
  SetBoat(kCentre, 0.0f, 0.1f);
  NAV_VIEW_INFO rest = Pane(c, 12, kCentre, POINT{600, 520});
  T_NAV_vRenderBoat(&rest);
  // A compass receiver, the heading line on, moving.
  SetU("GPSC", 5);
  SetF("IHDC", 30.0f);
  Set("SNHL", TRUE);
  SetU("SCCP", 0);
  SetBoat(kCentre, 30.0f, 2.0f);
  NAV_VIEW_INFO hl = Pane(c, 12, kCentre, POINT{600, 250});
  T_NAV_vRenderBoat(&hl);
  Golden(c, "boat_symbols");
}

// The three projection lines: standard arrow, single vector, COG/SOG with
// its marks, times and distances; and the chart turned heading up.
TEST_F(OverlayGolden, ProjectionLines) {
  Canvas c(800, 600, kSea);
  SetBoat(kCentre, 60.0f, 5.0f);
  SetU("GPSC", 0);
  SetU("SUDS", 33);
  SetU("SCCP", 1);
  NAV_VIEW_INFO a = Pane(c, 14, kCentre, POINT{80, 450});
  T_NAV_vRenderBoat(&a);
  SetU("SCCP", 2);
  NAV_VIEW_INFO b = Pane(c, 14, kCentre, POINT{80, 300});
  T_NAV_vRenderBoat(&b);
  SetU("SCCP", 3);
  NAV_VIEW_INFO d = Pane(c, 16, kCentre, POINT{120, 80});
  T_NAV_vRenderBoat(&d);
  // Heading up: the symbol and the line point up the screen.
  SetU("SCCP", 1);
  NAV_VIEW_INFO e = Pane(c, 14, kCentre, POINT{700, 80}, 60);
  T_NAV_vRenderBoat(&e);
  Golden(c, "projection_lines");
}

// Waypoints: local and remote icons, a temporary waypoint in its own
// colour, the man-overboard mark never decluttered, decluttered marks
// without names, names cut to their declutter width (or dropped), casting
// rings, and the waypoint under the cursor boxed.
TEST_F(OverlayGolden, Waypoints) {
  SetF("SNCR", 20.0f);
  S32* decl = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
  const U16 plain = AddWaypoint("HOME", At(-300, 200), 0);
  const U16 temp = AddWaypoint("TEMPORARY", At(-100, 200), 5, 2);
  const U16 mob = AddWaypoint("MOB", At(100, 200), 30, 3);
  const U16 d1 = AddWaypoint("HIDDENNAME", At(300, 200), 7);
  const U16 cut = AddWaypoint("LONGWAYNAME", At(-300, 0), 12);
  const U16 none = AddWaypoint("NOROOM", At(-300, -100), 14);
  const U16 cursor = AddWaypoint("CURSOR", At(100, -50), 20);
  const U16 grouped = AddWaypoint("GROUPHIDE", At(300, -150), 3);
  decl[mob] = -1;
  decl[d1] = -1;
  decl[cut] = 90;   // room for a few letters and "..."
  decl[none] = 25;  // not even "..." fits beside the icon
  SetU("ICWP", cursor);
  g_hiddenByGroup.push_back(grouped);
  (void)plain;
  (void)temp;
  // A remote waypoint: table 1 of another unit.
  WAYPOINT remote{};
  remote.vSetStatus(1);
  remote.u8Icon = 9;
  remote.u32DateTime = 1000;
  remote.pt = At(-100, -200);
  std::strncpy(remote.sName, "FRIEND", sizeof remote.sName);
  ASSERT_NE(T_NAV_TWR_nAddNetworkWaypoint(5, &remote, 1), 0xFFFF);
  // The same waypoint decluttered shows the remote small mark.
  remote.pt = At(100, -200);
  std::strncpy(remote.sName, "FRIEND2", sizeof remote.sName);
  const U16 r2 = T_NAV_TWR_nAddNetworkWaypoint(6, &remote, 1);
  ASSERT_NE(r2, 0xFFFF);
  decl[r2] = -1;
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "waypoints");
}

// Labels of every kind end before one drawn earlier: a route's name runs
// east from below its first point; a waypoint's name that would run into
// it is cut with "...", and the man-overboard waypoint whose name would
// start on it keeps its icon without a name. With decluttering off every
// name is whole, over one another.
TEST_F(OverlayGolden, LabelsOfEveryKindEndBeforeEachOther) {
  for (const bool bDeclutter : {true, false}) {
    SetUp();
    Set("SNWD", bDeclutter ? TRUE : FALSE);
    const U16 r1 = AddWaypoint("R1", At(-250, 150)), r2 = AddWaypoint("R2", At(250, 230));
    AddRoute("Harbour approach", {r1, r2});
    AddWaypoint("WESTERNBUOY", At(-330, 120), 3);
    AddWaypoint("MOB06141142", At(-180, 120), 30, 3);
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, 12);
    NAVOVERLAY_vDrawChartOverlay(&nvi, FALSE, FALSE);
    Golden(c, bDeclutter ? "labels_declutter" : "labels_declutter_off");
  }
}

// Three labelled rings around the target waypoint and a trolling grid
// turned 30 degrees around the grid waypoint, partly off the pane.
TEST_F(OverlayGolden, TargetRingsAndGrid) {
  SetU("SUDS", 33);
  const U16 target = AddWaypoint("TARGET", At(-150, 50), 2);
  const U16 grid = AddWaypoint("GRID", At(230, -120), 4);
  SetU("ITWP", target);
  SetU("IGWP", grid);
  SetF("SNGA", 30.0f);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "target_grid");
}

// Proximity flags at the four corners of the pane, flipped left, down and
// both where they would leave it; distances from the boat in metres and
// nautical miles.
TEST_F(OverlayGolden, ProximityFlags) {
  Set("SNWP", TRUE);
  SetF("ISPD", 2.0f);
  SetU("SUDS", 33);
  AddWaypoint("NEAR", At(-300, -200), 1);
  AddWaypoint("EAST", At(340, -220), 1);
  AddWaypoint("NORTH", At(-320, 250), 1);
  AddWaypoint("FAR", At(330, 260), 1);
  SetBoat(At(-150, -100), 0.0f, 0.0f);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "proximity_flags");
}

// The north arrow with the orientation label: north up, heading up with a
// valid compass, heading up without one ("COG"), course up (the autopilot's
// heading); the arrow turned as the chart's orientation says.
TEST_F(OverlayGolden, NorthArrowLabels) {
  Canvas out(220, 4 * 80, kSea);
  struct Case {
    U32 scor;
    bool compass;
    S32 rotation;
  } cases[4] = {{0, false, 0}, {1, true, 40}, {1, false, 300}, {2, false, 135}};
  Set("SNUP", TRUE);
  for (int i = 0; i < 4; ++i) {
    Canvas c(800, 600, kSea);
    SetU("SCOR", cases[i].scor);
    if (cases[i].compass) SetF("IHDC", 40.0f);
    else H_DATABASE_vDeleteEntry(FCID("IHDC"));
    // Heading up without a compass takes the GPS heading; course up the
    // autopilot's heading (stored plus one).
    SetF("IHDG", (F32)cases[i].rotation);
    SetU("IPAH", cases[i].scor == 2 ? (U32)cases[i].rotation + 1 : 0);
    NAV_VIEW_INFO nvi = Pane(c, 12, At(0, 5000), {-1, -1}, cases[i].rotation);
    T_NAV_vRenderNupArrow(&nvi);
    T_NAV_vRenderOrientationText(&nvi);
    SetU("IPAH", 0);
    // The corner the arrow lives in: x 580..800, y 110..190.
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 220; ++x) out.set(x, (3 - i) * 80 + y, c.at(580 + x, 110 + y));
  }
  Golden(out, "north_arrow");
}


// The bird's-eye pane's ground area outlined on the chart of view 25: the
// pane drawn by the perspective projection (from the keys it publishes),
// and by the textured renderer from the view and scene of the frame on
// screen, set up as the 3D task sets them.
TEST_F(OverlayGolden, BirdsEyeOutline) {
  SetS("CVEW", CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  SetS("CVAS", SPLIT_RIGHT_WINDOW);
  Set("SPVO", TRUE);
  SetBoat(At(-100, -150), 30.0f, 0.0f);
  SetS("IBCR", 399);
  SetS("IBCX", 200);
  SetS("IBCY", 590);
  SetS("IBEO", 64);
  SetS("IBPM", 1 << 22);
  Set("IBP3", FALSE);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  // The textured view: its own centre and heading, in the left pane of the
  // split at 50 % as the 3D task sets it up.
  Set("IBP3", TRUE);
  SetS("IBCR", T_VIEW_s32SplitViewClipRight(800, 50, SPLIT_LEFT_WINDOW));
  auto scene = std::make_unique<xjDisplay>();
  vSetUpSoftwareScene(scene.get(), 400, 600);
  g_CurDisplay = scene.get();
  NAV_VIEW_INFO* view = T_CHART_3D_pTop3DView();
  *view = NAV_VIEW_INFO{};
  view->ptCenterMM = view->ptOffsetCenterMM = At(150, 100);
  view->ptDataOrigin = At(0, 0);
  view->fHeading = 300.0f;
  view->nEyeOffsetMM = 100;
  view->nWindowWidth = T_VIEW_s32SplitViewLeftWidth(800, 50);
  view->nWindowHeight = 600;
  view->CenterOffset = POINT{view->nWindowWidth / 2, 590};
  view->bPremiumRender = TRUE;
  T_CHART_3D_vForgetClipFactors();
  T_CHART_3D_vUpdate3DView(view);
  T_CHART_3D_vPublishActiveFrame(view, scene.get());
  T_CHART_3D_vProjectPoint_Install(&T_CHART_3D_vProjectPointRoutine);
  SetBoat(At(150, 100), 300.0f, 0.0f);
  NAV_VIEW_INFO second = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&second, TRUE, FALSE);
  T_CHART_3D_vProjectPoint_Install(nullptr);
  T_CHART_3D_vInvalidateActiveFrame();
  g_CurDisplay = nullptr;
  Golden(c, "birds_eye_outline");
}

// The textured view's outline comes from the frame on screen only while
// that frame was made for the chart view's bird's-eye pane: right after a
// change from the bird's-eye view or of the split the 3D task may not yet
// have made one in the new size, and the last frame's ground area (the
// whole screen's, or another split's) is not this pane's.
TEST_F(OverlayGolden, BirdsEyeOutlineOnlyFromFrameOfThisPane) {
  struct Case {
    const char* name;
    S32 frameWidth;  // the pane the frame on screen was made for
    S32 split;       // SZCB when the chart is drawn
    bool outlined;
  };
  const Case cases[] = {
      {"split 50, its own frame", T_VIEW_s32SplitViewLeftWidth(800, 50), 50, true},
      {"split 30, its own frame", T_VIEW_s32SplitViewLeftWidth(800, 30), 30, true},
      {"frame of the full-width bird's-eye view", 800, 50, false},
      {"frame of the split before", T_VIEW_s32SplitViewLeftWidth(800, 50), 30, false},
  };
  SetS("CVEW", CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  SetS("CVAS", SPLIT_RIGHT_WINDOW);
  Set("SPVO", TRUE);
  Set("IBP3", TRUE);
  SetS("IBCY", 590);
  SetBoat(At(150, 100), 300.0f, 0.0f);
  auto scene = std::make_unique<xjDisplay>();
  vSetUpSoftwareScene(scene.get(), 800, 600);
  g_CurDisplay = scene.get();
  T_CHART_3D_vProjectPoint_Install(&T_CHART_3D_vProjectPointRoutine);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetS("SZCB", k.split);
    SetS("IBCR", k.frameWidth - 1);  // the frame's pane starts at column 0
    NAV_VIEW_INFO* view = T_CHART_3D_pTop3DView();
    *view = NAV_VIEW_INFO{};
    view->ptCenterMM = view->ptOffsetCenterMM = At(150, 100);
    view->ptDataOrigin = At(0, 0);
    view->fHeading = 300.0f;
    view->nEyeOffsetMM = 100;
    view->nWindowWidth = k.frameWidth;
    view->nWindowHeight = 600;
    view->CenterOffset = POINT{k.frameWidth / 2, 590};
    view->bPremiumRender = TRUE;
    T_CHART_3D_vForgetClipFactors();
    T_CHART_3D_vUpdate3DView(view);
    // The chart without a frame on screen, then with this one.
    T_CHART_3D_vInvalidateActiveFrame();
    Canvas bare(800, 600, kSea);
    NAV_VIEW_INFO first = Pane(bare, 12);
    NAVOVERLAY_vDrawChartOverlay(&first, TRUE, FALSE);
    T_CHART_3D_vPublishActiveFrame(view, scene.get());
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO second = Pane(c, 12);
    NAVOVERLAY_vDrawChartOverlay(&second, TRUE, FALSE);
    EXPECT_EQ(c.pixels != bare.pixels, k.outlined);
  }
  T_CHART_3D_vProjectPoint_Install(nullptr);
  T_CHART_3D_vInvalidateActiveFrame();
  H_DATABASE_vDeleteEntry(FCID("SZCB"));
  g_CurDisplay = nullptr;
}


// The navigation dialogs' decorations the info window uses: a title box
// (the narrow and the long title) and scroll tabs.
TEST_F(OverlayGolden, DialogDecorations) {
  static const char* const kShort[] = {"Waypoints", nullptr};
  static const char* const kLong[] = {
      "A title far too wide for the large font of the navigation dialogs' title boxes here", nullptr};
  Canvas top(800, 600, kSea);
  T_NAV_vDrawTitleBox(top.bmp(), kShort, 0);
  Canvas wide(800, 600, kSea);
  T_NAV_vDrawTitleBox(wide.bmp(), kLong, 0);
  T_NAV_vDrawScrollTab(wide.bmp(), POINT{700, 300}, TRUE, TRUE);
  T_NAV_vDrawScrollTab(wide.bmp(), POINT{730, 300}, TRUE, FALSE);
  T_NAV_vDrawScrollTab(wide.bmp(), POINT{760, 300}, FALSE, TRUE);
  T_NAV_vDrawScrollTab(wide.bmp(), POINT{680, 200}, FALSE, FALSE);  // nothing
  // The 60 rows around each title box (y 410 to 459), one above the other,
  // and the tabs.
  Canvas out(800, 180, kSea);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 800; ++x) {
      out.set(x, 179 - y, top.at(x, 464 - y));
      out.set(x, 119 - y, wide.at(x, 464 - y));
      out.set(x, 59 - y, wide.at(x, 320 - y));
    }
  EXPECT_EQ(wide.at(690, 220), kSea);
  Golden(out, "dialog_decorations");
}

}  // namespace
