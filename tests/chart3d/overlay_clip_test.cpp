// Overlays placed into the 3D view: the ground trapezoid of a view, the
// segment clipping against it, the in-view tests and the point projection,
// over the view stack and scene matrices the 3D task uses.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "source/chart3d/t_chart_3d_overlay.h"
#include "source/chart3d/t_chart_3d_view.h"
#include "source/chart3d/xj_display.h"
#include "source/chartengine/gr_context.h"
#include "tests/support/scene_3d.h"

namespace {

// The 3D task's 800 x 600 scene (without the GPU) and its base view.
struct View3D {
  std::unique_ptr<xjDisplay> scene = std::make_unique<xjDisplay>();
  std::vector<U16> pixels = std::vector<U16>(800 * 600, 0);
  xjTVertex tverts[6]{};
  xjVertex sverts[6]{};
  NAV_VIEW_INFO* view = nullptr;
  explicit View3D(S32 eye = 200, F32 heading = 0.0f) {
    vSetUpSoftwareScene(scene.get(), 800, 600, pixels.data());
    xjDisplay_SetVertexBuffers(scene.get(), tverts, sverts, 6);
    g_CurDisplay = scene.get();
    view = T_CHART_3D_pTop3DView();
    *view = NAV_VIEW_INFO{};
    view->ptOffsetCenterMM = view->ptCenterMM = POINT{1000000, 5000000};
    view->ptDataOrigin = POINT{990000, 4990000};
    view->nWindowWidth = 800;
    view->nWindowHeight = 600;
    view->CenterOffset = POINT{400, 300};
    view->nEyeOffsetMM = eye;
    view->fHeading = heading;
    view->bPremiumRender = TRUE;
    gr_ResetRotationContext(&view->RotContext);
    T_CHART_3D_vForgetClipFactors();
    T_CHART_3D_vUpdate3DView(view);
  }
  ~View3D() { g_CurDisplay = nullptr; }
};

TEST(OverlayClipFactors, GroundTrapezoidOncePerWidthAndEye) {
  View3D v(200);
  const NAV_VIEW_INFO f = *v.view;
  // Ahead of the centre up to the horizon, the near edge behind it; the
  // sides symmetric and wider far away.
  EXPECT_GT(f.nHorizonMM, 200);
  EXPECT_LT(f.nClipBottom, 0);
  EXPECT_GT(f.nClipBottom, -200);
  EXPECT_NEAR(f.nClipLeftHorizon, -f.nClipRightHorizon, 2);
  EXPECT_NEAR(f.nClipLeftBottom, -f.nClipRightBottom, 2);
  EXPECT_GT(f.nClipRightHorizon, f.nClipRightBottom);
  EXPECT_GT(f.nClipRightBottom, 0);
  // The same width and eye: the factors the view carries stay.
  v.view->nHorizonMM = 1;
  v.view->fHeading = 90.0f;
  T_CHART_3D_vUpdate3DView(v.view);
  EXPECT_EQ(v.view->nHorizonMM, 1);
  // Another eye offset: computed again, heading or not, twice the size.
  v.view->nEyeOffsetMM = 400;
  T_CHART_3D_vUpdate3DView(v.view);
  EXPECT_NEAR(v.view->nHorizonMM, 2 * f.nHorizonMM, 2);
  EXPECT_NEAR(v.view->nClipRightBottom, 2 * f.nClipRightBottom, 2);
  // A push and pop in between leaves the stack at its base.
  NAV_VIEW_INFO* q = T_CHART_3D_pPush3DView();
  q->nEyeOffsetMM = 100;
  T_CHART_3D_vUpdate3DView(q);
  EXPECT_NEAR(q->nHorizonMM, f.nHorizonMM / 2, 2);
  EXPECT_EQ(T_CHART_3D_pPop3DView(), v.view);
  EXPECT_NEAR(v.view->nHorizonMM, 2 * f.nHorizonMM, 2);
}

// A trapezoid by hand: near edge 100 m behind, 200 m each side, widening to
// 2000 m at the horizon 1000 m ahead; the cap's chords run from (+-500, 866)
// to (0, 1000).
NAV_VIEW_INFO Trapezoid() {
  NAV_VIEW_INFO n{};
  n.nHorizonMM = 1000;
  n.nClipBottom = -100;
  n.nClipLeftBottom = -200;
  n.nClipRightBottom = 200;
  n.nClipLeftHorizon = -2000;
  n.nClipRightHorizon = 2000;
  gr_ResetRotationContext(&n.RotContext);
  return n;
}

TEST(OverlayClipping, SegmentsAgainstTheGroundArea) {
  const NAV_VIEW_INFO n = Trapezoid();
  struct Case {
    const char* what;
    POINT a, b;
    BOOLEAN visible;
    POINT wantA, wantB;
  } const cases[] = {
      {"inside", {0, 0}, {50, 500}, TRUE, {0, 0}, {50, 500}},
      {"across the near edge", {0, -300}, {0, 500}, TRUE, {0, -100}, {0, 500}},
      {"out through the near edge", {0, 500}, {0, -300}, TRUE, {0, 500}, {0, -100}},
      {"beyond the right chord", {200, 500}, {200, 990}, TRUE, {200, 500}, {200, 946}},
      {"straight ahead up to the chords' apex", {0, 950}, {0, 990}, TRUE, {0, 950}, {0, 990}},
      {"wholly beyond the horizon", {0, 1100}, {100, 1200}, FALSE, {0, 1100}, {100, 1200}},
      {"behind the near edge", {-50, -150}, {50, -160}, FALSE, {-50, -150}, {50, -160}},
      {"left of the left edge", {-700, 0}, {-700, 100}, FALSE, {-700, 0}, {-700, 100}},
      {"along the near edge inside", {-100, -50}, {100, -50}, TRUE, {-100, -50}, {100, -50}},
  };
  for (const Case& c : cases) {
    POINT a = c.a, b = c.b;
    EXPECT_EQ(T_CHART_3D_bClipLineTo3DViewRoutine(&a, &b, &n.RotContext, &n), c.visible) << c.what;
    EXPECT_EQ(a.x, c.wantA.x) << c.what;
    EXPECT_EQ(a.y, c.wantA.y) << c.what;
    EXPECT_EQ(b.x, c.wantB.x) << c.what;
    EXPECT_EQ(b.y, c.wantB.y) << c.what;
  }
  // The points are turned into the north-up frame first: with the view
  // turned a quarter, east is ahead.
  NAV_VIEW_INFO turned = n;
  gr_SetRotationAngle(&turned.RotContext, 90.0);
  POINT a{0, 0}, b{3000, 0};
  POINT r{};
  U_NAV_vRotatePoint(&turned.RotContext, &b, &r);
  ASSERT_TRUE(T_CHART_3D_bClipLineTo3DViewRoutine(&a, &b, &turned.RotContext, &turned));
  EXPECT_EQ(b.y, 0);
  EXPECT_NEAR(std::abs(b.x), r.y > 0 ? 1000 : 100, 1);
}

TEST(OverlayInView, HorizonDistanceAndPlanes) {
  View3D v(200);
  const S32 H = v.view->nHorizonMM;
  ASSERT_GT(H, 0);
  struct Case {
    POINT p;
    U32 mask;
    BOOLEAN in;
  } const cases[] = {
      {{0, H}, 0, TRUE},                    // exactly at the horizon distance
      {{0, H + 1}, 0, FALSE},
      {{0, -H}, 0, TRUE},                   // mask 0 is the distance only
      {{0, H - 10}, 127, TRUE},
      {{0, H + 10}, 127, FALSE},            // in the planes, beyond the horizon
      {{0, H + 10}, 31, TRUE},
      {{0, 0}, 18, TRUE},
      {{0, -4 * 200}, 18, FALSE},           // behind the eye
      {{2 * H, H / 2}, 8, FALSE},           // right of the view
      {{2 * H, H / 2}, 4, TRUE},
      {{-2 * H, H / 2}, 4, FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(T_CHART_3D_bIn3DViewRoutine(&c.p, c.mask, v.view), c.in) << c.p.x << "," << c.p.y << " mask " << c.mask;
}

TEST(OverlayProjection, PointsOnTheFrameAndLines) {
  View3D v(200);
  // The view centre shows on the centre column, below the middle; a point
  // ahead shows higher, one raised higher still.
  POINT centre{0, 0}, ahead{0, 200}, raised{0, 200};
  T_CHART_3D_vProjectPointRoutine(&centre, 0, &v.view->ptOffsetCenterMM, &v.view->ptDataOrigin, nullptr);
  T_CHART_3D_vProjectPointRoutine(&ahead, 0, &v.view->ptOffsetCenterMM, &v.view->ptDataOrigin, nullptr);
  T_CHART_3D_vProjectPointRoutine(&raised, 50, &v.view->ptOffsetCenterMM, &v.view->ptDataOrigin, nullptr);
  EXPECT_EQ(centre.x, 400);
  EXPECT_LT(centre.y, 300);
  EXPECT_EQ(ahead.x, 400);
  EXPECT_GT(ahead.y, centre.y);
  EXPECT_GT(raised.y, ahead.y);
  // A copy of the scene gives the same pixels.
  auto copy = std::make_unique<xjDisplay>(*v.scene);
  POINT again{0, 0};
  T_CHART_3D_vProjectPointRoutine(&again, 0, &v.view->ptOffsetCenterMM, &v.view->ptDataOrigin, copy.get());
  EXPECT_EQ(again.x, centre.x);
  EXPECT_EQ(again.y, centre.y);

  // A line on the ground across the centre is drawn in the set colour, with
  // the texture coordinates of its vertices (0, 0); one behind the eye is
  // not.
  T_CHART_3D_vSetColor(0x001F);
  const POINT a{-50, 0}, b{50, 0};
  ASSERT_TRUE(T_CHART_3D_bDrawClippedLine(&a, 0, &b, 0, v.view));
  EXPECT_EQ(v.tverts[0].u, 0);
  EXPECT_EQ(v.tverts[0].v, 0xFFFF);
  EXPECT_EQ(v.scene->RenderMode, xjRM_FLAT);
  int drawn = 0;
  for (U16 p : v.pixels) drawn += p == 0x001F;
  EXPECT_GT(drawn, 20);
  const POINT c{-50, -1000}, d{50, -1000};
  EXPECT_FALSE(T_CHART_3D_bDrawClippedLine(&c, 0, &d, 0, v.view));
}

}  // namespace
