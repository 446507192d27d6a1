// The 3D view's state: the colour map, the view-info stack, the GL vertex
// origin's re-basing and the nested update of a pushed copy.
#include "source/chart3d/t_chart_3d_priv.h"
#include "source/chart3d/t_chart_3d_view.h"
#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_matrix.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

U16 Rgb565(int r, int g, int b, int k) {
  return (U16)(((k * r + 255) & 0xF800) | (((k * g + 255) >> 10) << 5) | ((k * b + 255) >> 11));
}

TEST(ColorMap, RampEntries) {
  T_CHART_3D_vCreateColorMap();
  struct Case {
    int height, shade;
    U16 want;
  };
  const Case cases[] = {
      {128, 255, Rgb565(167, 224, 163, 255)},  // midway between 127 and 129
      {255, 255, (U16)((31 << 11) | (61 << 5) | 11)},  // yellow, not white
      {0, 255, Rgb565(17, 82, 97, 255)},
      {42, 100, Rgb565(46, 115, 135, 100)},
      {21, 1, Rgb565(17 + (21 + 21 * 29) / 42, 82 + (21 + 21 * 33) / 42, 97 + (21 + 21 * 38) / 42, 1)},
      {200, 0, 0},
      {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(T_CHART_3D_u16ColorMap(c.height, c.shade), c.want) << c.height << " " << c.shade;
}

class View : public ::testing::Test {
 protected:
  void SetUp() override {
    xjDisplay_Init(&chart3d::s_Display, 800, 600, front, back, 0);
    g_CurDisplay = &chart3d::s_Display;
    base = NAV_VIEW_INFO{};
    base.nWindowWidth = 800, base.nWindowHeight = 600;
    base.CenterOffset = POINT{400, 100};
    base.nEyeOffsetMM = 512;
    base.bPremiumRender = TRUE;
    T_CHART_3D_vInitViewStack(&base);
  }
  void TearDown() override { g_CurDisplay = nullptr; }
  static U32 front[240000], back[240000];
  NAV_VIEW_INFO base;
};
U32 View::front[240000];
U32 View::back[240000];

TEST_F(View, PushAndPopCarryTheViewAndTheMatrices) {
  xjDisplay& d = chart3d::s_Display;
  NAV_VIEW_INFO* top = T_CHART_3D_pPush3DView();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->nEyeOffsetMM, 512);
  EXPECT_EQ(T_CHART_3D_nViewStackDepth(), 1);
  EXPECT_EQ(d.MVStackPtr, 1);
  EXPECT_EQ(d.ProjStackPtr, 1);
  T_CHART_3D_pPush3DView();
  T_CHART_3D_pPush3DView();
  EXPECT_EQ(T_CHART_3D_nViewStackDepth(), 3);
  EXPECT_EXIT(T_CHART_3D_pPush3DView(), ::testing::ExitedWithCode(10), "");  // "3D View Stack Overflow"
  EXPECT_EQ(T_CHART_3D_pPop3DView(), T_CHART_3D_pTop3DView());
  T_CHART_3D_pPop3DView();
  EXPECT_EQ(T_CHART_3D_pPop3DView(), &base);
  EXPECT_EQ(d.MVStackPtr, 0);
  EXPECT_EQ(d.ProjStackPtr, 0);
  EXPECT_EXIT(T_CHART_3D_pPop3DView(), ::testing::ExitedWithCode(10), "");  // "3D View Stack Underflow"
}

TEST_F(View, TheVertexOriginMovesOnlyBeyond1024Metres) {
  xjDisplay& d = chart3d::s_Display;
  struct Case {
    S32 dxUnits;  // 1/256 metre east of the last origin
    bool rebased;
  };
  // Heading 0: tx = -dx * 256 (the eye's sine term is 0).
  const Case cases[] = {{0x40000, false}, {0x40001, true}, {-0x40000, false}};
  for (const Case& c : cases) {
    d.vertOffsetX = 0, d.vertOffsetY = (512 * 256);  // tz with the centre at the origin
    chart3d::s_bReload = FALSE;
    base.ptOffsetCenterMM = POINT{0, 0};
    base.ptDataOrigin = POINT{0, 0};
    // Whole metres only move the centre: the 1/256 step is reached with a
    // matching vertex origin instead.
    const S32 metres = c.dxUnits / 256, rest = c.dxUnits % 256;
    base.ptOffsetCenterMM.x = -metres;
    d.vertOffsetX = -rest;
    d.UpdateOpenGlMatrix = TRUE;
    T_CHART_3D_vUpdate3DView(&base);
    d.UpdateOpenGlMatrix = FALSE;
    EXPECT_EQ(chart3d::s_bReload.load() != FALSE, c.rebased) << c.dxUnits;
    EXPECT_EQ(d.vertOffsetX, c.rebased ? metres * 256 : -rest) << c.dxUnits;
  }
}

TEST_F(View, ANestedUpdateOfAPushedCopyLeavesTheGlMatrixAlone) {
  xjDisplay& d = chart3d::s_Display;
  base.fHeading = 90.0f;
  base.nEyeOffsetMM = 2048;
  d.UpdateOpenGlMatrix = TRUE;
  T_CHART_3D_vUpdate3DView(&base);
  const xjMatrix gl = d.OpenGlMatrix;
  const S32 ox = d.vertOffsetX, oy = d.vertOffsetY;
  NAV_VIEW_INFO* copy = T_CHART_3D_pPush3DView();
  copy->fHeading = 0.0f;
  copy->ptOffsetCenterMM = POINT{5000, 7000};
  T_CHART_3D_vUpdate3DView(copy);
  T_CHART_3D_pPop3DView();
  d.UpdateOpenGlMatrix = FALSE;
  EXPECT_EQ(memcmp(&gl, &d.OpenGlMatrix, sizeof gl), 0);
  EXPECT_EQ(d.vertOffsetX, ox);
  EXPECT_EQ(d.vertOffsetY, oy);
  // Heading 90: the eye stands west of the centre (sine in radians).
  EXPECT_EQ(ox, 2048 * 256);
  EXPECT_EQ(oy, 0);
}

}  // namespace
