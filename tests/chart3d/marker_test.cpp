// The overlays place boats, tracks and routes on the 3D frame with the
// processor's projection while the GPU draws the terrain: both must put a
// point of the world on the same pixel. A small upright square, drawn as a
// tile of the GL cache through the view's GL matrix, is found in the frame
// read back from the GPU and compared with xjDisplay_ProjectPoint of its
// centre under the view's own matrices.
#include "source/chart3d/t_chart_3d_priv.h"
#include "source/chart3d/t_chart_3d_view.h"
#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_display_raster.h"
#include "source/chart3d/xj_tile_cache.h"
#include "source/graphics/dd_lcd_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int W = 800, H = 600;

class ProjectionAgainstTheGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DD_LCD_vInitGraphicsLib()) GTEST_SKIP() << "no GPU context";
    memset(g_TileCache, 0, sizeof g_TileCache);
    xjDisplay_Init(&chart3d::s_Display, W, H, front, back, 0);
    g_CurDisplay = &chart3d::s_Display;
    for (U16& t : texture) t = 0xFFFF;
  }
  void TearDown() override { g_CurDisplay = nullptr; }

  // The view of the 3D task: centre at the dataset origin, eye `eye` metres
  // behind it along the heading; matrices as its view update makes them.
  void SetView(float heading, S32 eye) {
    base = NAV_VIEW_INFO{};
    base.nWindowWidth = W, base.nWindowHeight = H;
    base.CenterOffset = POINT{W / 2, 100};
    base.nEyeOffsetMM = eye;
    base.fHeading = heading;
    base.bPremiumRender = TRUE;
    T_CHART_3D_vInitViewStack(&base);
    xjDisplay& d = chart3d::s_Display;
    d.UpdateOpenGlMatrix = TRUE;
    T_CHART_3D_vUpdate3DView(&base);
    d.UpdateOpenGlMatrix = FALSE;
  }

  // Draws a square of half-size s metres standing upright at (x, y, z)
  // metres, facing the eye along the heading, both windings (culling keeps
  // one), and returns the centre of the pixels it covers in the frame read
  // back (GL rows run bottom-up), from the left and from the top as the
  // processor's projection counts them.
  bool DrawMarker(float heading, double x, double y, double z, double s, double* cx, double* cy) {
    xjDisplay& d = chart3d::s_Display;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    (void)xjDisplay_BeginScene(&d);
    const double h = heading * M_PI / 180.0;
    const double rx = std::cos(h), ry = -std::sin(h);  // to the right of the view
    auto corner = [&](int i, int j, S32* v) {
      // Tile vertices are 1/8 metre.
      v[0] = (S32)std::lround((x + i * s * rx) * 8);
      v[1] = (S32)std::lround((y + i * s * ry) * 8);
      v[2] = (S32)std::lround((z + j * s) * 8);
    };
    const int quad[12][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1},
                             {-1, -1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    S32 vertices[36];
    S32 tc[24] = {0};
    for (int k = 0; k < 12; ++k) corner(quad[k][0], quad[k][1], &vertices[3 * k]);
    xjDisplay_DrawTile(&d, ++tile, vertices, 12, texture, tc, TRUE);
    glFinish();
    std::vector<GLubyte> rgba((size_t)W * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    double sx = 0, sy = 0;
    long n = 0;
    for (int row = 0; row < H; ++row)
      for (int col = 0; col < W; ++col) {
        const GLubyte* p = &rgba[((size_t)row * W + col) * 4];
        if (p[0] > 128 && p[1] > 128 && p[2] > 128) sx += col + 0.5, sy += row + 0.5, ++n;
      }
    if (n < 16) return false;  // too small to centre on
    *cx = sx / n, *cy = H - sy / n;
    return true;
  }

  static U32 front[240000], back[240000];
  static U16 texture[XJ_TEXTURE_SIZE * XJ_TEXTURE_SIZE];
  NAV_VIEW_INFO base;
  S32 tile = 1000;
};
U32 ProjectionAgainstTheGpu::front[240000];
U32 ProjectionAgainstTheGpu::back[240000];
U16 ProjectionAgainstTheGpu::texture[XJ_TEXTURE_SIZE * XJ_TEXTURE_SIZE];

TEST_F(ProjectionAgainstTheGpu, AMarkerLiesWithinOnePixelOfItsProjectedPoint) {
  struct Case {
    float heading;
    S32 eye;
    double x, y, z;  // metres from the dataset origin (the view's centre)
  };
  const Case cases[] = {
      {0.0f, 512, 0, 0, 0},          {0.0f, 512, -120, 260, 0},     {0.0f, 512, 150, 400, 30},
      {90.0f, 2048, 600, 300, 0},    {90.0f, 2048, 1500, -500, 60}, {37.0f, 1024, 300, 500, 10},
      {215.0f, 4096, -900, -2500, 0}, {0.0f, 16384, 4000, 9000, 0},
  };
  for (const Case& c : cases) {
    SetView(c.heading, c.eye);
    // About 20 pixels a side whatever the distance.
    const double h = c.heading * M_PI / 180.0;
    const double ex = -c.eye * std::sin(h), ey = -c.eye * std::cos(h);
    const double distance = std::hypot(c.x - ex, c.y - ey);
    double gx = 0, gy = 0;
    ASSERT_TRUE(DrawMarker(c.heading, c.x, c.y, c.z, distance / 100.0, &gx, &gy))
        << "heading " << c.heading << " at " << c.x << "," << c.y << " not drawn";
    S32 px = 0, py = 0;
    ASSERT_TRUE(xjDisplay_ProjectPoint(&chart3d::s_Display, (S32)(c.x * 256), (S32)(c.y * 256), (S32)(c.z * 256),
                                       &px, &py));
    EXPECT_NEAR(px, gx, 1.0) << "heading " << c.heading << " at " << c.x << "," << c.y << "," << c.z;
    EXPECT_NEAR(py, gy, 1.0) << "heading " << c.heading << " at " << c.x << "," << c.y << "," << c.z;
  }
}

}  // namespace
