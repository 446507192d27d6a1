// The scene's transform on the processor and its software rasteriser:
// exact pixels for small hand-made transforms.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_display_raster.h"
#include "source/lsvc/lsvc.h"
#include "tests/support/scene_3d.h"

namespace {

constexpr S32 ONE = 0x10000;

// An 800 x 600 (or narrower) context over its own 800-pixel-row buffer.
struct Scene {
  std::unique_ptr<xjDisplay> d = std::make_unique<xjDisplay>();
  std::vector<U16> pixels = std::vector<U16>(800 * 600, 0);
  xjTVertex tverts[8]{};
  xjVertex sverts[8]{};
  explicit Scene(S32 width = 800, S32 height = 600) {
    vSetUpSoftwareScene(d.get(), width, height, pixels.data());
    d->TVerts = tverts;
    d->SVerts = sverts;
    d->TVertCount = d->SVertCount = 8;
    d->RenderMode = xjRM_FULL;
    Orthographic();
  }
  // Clip x = world x, clip y = height, depth = world y, w = 1.0.
  void Orthographic() {
    d->Combine = xjMatrix{};
    d->Combine.m[0][0] = ONE;
    d->Combine.m[1][1] = -ONE;
    d->Combine.m[2][2] = ONE;
    d->Combine.m[3][3] = ONE;
  }
  // As above but w = world y (the eye at the origin looking along +y).
  void Perspective() {
    Orthographic();
    d->Combine.m[3][3] = 0;
    d->Combine.m[2][3] = ONE;
  }
  U16 at(S32 x, S32 row) const { return pixels[(size_t)row * 800 + x]; }
  int count() const {
    int n = 0;
    for (U16 p : pixels) n += p != 0;
    return n;
  }
};

TEST(SoftwareProjection, CentreAndBorderPoints) {
  Scene s;
  struct Case {
    S32 x, y, z;
    S32 sx, sy;
  } const cases[] = {
      {0, ONE / 2, 0, 400, 300},        // the view centre
      {ONE / 2, 0, ONE / 4, 600, 375},  // inside: 400 + 0.5 x 400, 300 + 0.25 x 300
      {3 * ONE, 0, 0, 800, 300},        // right of the view: on the border
      {-3 * ONE, 0, -2 * ONE, 0, 0},    // left and below
      {0, 0, 5 * ONE, 400, 600},        // above
  };
  for (const Case& c : cases) {
    S32 sx = -1, sy = -1;
    ASSERT_TRUE(xjDisplay_ProjectPoint(s.d.get(), c.x, c.y, c.z, &sx, &sy));
    EXPECT_EQ(sx, c.sx) << c.x << " " << c.z;
    EXPECT_EQ(sy, c.sy) << c.x << " " << c.z;
  }
  // No depth: FALSE, the outputs untouched.
  s.Perspective();
  S32 sx = 7, sy = 9;
  EXPECT_FALSE(xjDisplay_ProjectPoint(s.d.get(), ONE, 0, 0, &sx, &sy));
  EXPECT_EQ(sx, 7);
  EXPECT_EQ(sy, 9);
  ASSERT_TRUE(xjDisplay_ProjectPoint(s.d.get(), ONE, 2 * ONE, 0, &sx, &sy));
  EXPECT_EQ(sx, 600);
  EXPECT_EQ(sy, 300);
}

TEST(SoftwareProjection, ClipCheckMasks) {
  Scene s;
  struct Case {
    S32 x, y, z;
    U32 mask;
    BOOLEAN inside;
  } const cases[] = {
      {0, ONE / 2, 0, 0, TRUE},         {5 * ONE, -ONE, 5 * ONE, 0, TRUE},  // mask 0: anything with depth
      {0, -1, 0, 16, FALSE},            {0, 0, 0, 16, TRUE},                // near: depth below 0 only
      {5 * ONE, ONE / 2, 0, 16, TRUE},  {5 * ONE, ONE / 2, 0, 8, FALSE},    // right of the view
      {0, 2 * ONE, 0, 127, FALSE},      {0, 2 * ONE, 0, 95, TRUE},          // beyond the far plane
      {0, ONE / 2, -2 * ONE, 1, FALSE}, {0, ONE / 2, 2 * ONE, 2, FALSE},    // below, above
  };
  for (const Case& c : cases)
    EXPECT_EQ(xjDisplay_ClipCheck(s.d.get(), c.x, c.y, c.z, c.mask), c.inside) << c.x << " " << c.y << " " << c.mask;
  s.Perspective();
  EXPECT_FALSE(xjDisplay_ClipCheck(s.d.get(), 0, 0, 0, 0));  // w = 0
}

TEST(SoftwareProjection, InverseOnTheGround) {
  // The perspective scene with the ground one unit below the eye: row r
  // sees the ground at depth 1 / ((300 - r) / 300).
  Scene s;
  s.Perspective();
  S32 z = 0;
  xjDisplay_CalcZ(s.d.get(), 150, 0, -ONE, &z);
  EXPECT_NEAR(z, 2 * ONE, 8);
  S32 x = 0;
  xjDisplay_CalcX(s.d.get(), 600, &x, -ONE, 2 * ONE);
  EXPECT_NEAR(x, ONE, 8);
  // The centre row never meets the ground: nothing written.
  z = 12345;
  xjDisplay_CalcZ(s.d.get(), 300, 0, -ONE, &z);
  EXPECT_EQ(z, 12345);
}

TEST(SoftwareVertices, RunsModesAndTextureCoordinates) {
  Scene s;
  // (a, b, c) x 32 are the 16.16 world coordinates.
  S32 vertices[] = {1024, 1024, 512, 1024, 1024, -512, -4096, 1024, 0, -8192, 512, 0};
  S32 tex[] = {0, 0, 0x8000, 0x1000, 1, 2, 3, 4};
  xjDisplay_VertexPointer(s.d.get(), 3, 5, 12, vertices);
  xjDisplay_TexCoordPointer(s.d.get(), 2, 5, 8, tex);
  // No vertices: FALSE, nothing written.
  s.sverts[0].x = 0x5A5A;
  EXPECT_FALSE(xjDisplay_ProcessVertices(s.d.get(), 0, 0));
  EXPECT_EQ(s.sverts[0].x, 0x5A5A);
  // One vertex inside.
  ASSERT_TRUE(xjDisplay_ProcessVertices(s.d.get(), 0, 1));
  EXPECT_EQ(s.tverts[0].clip, 0);
  EXPECT_EQ(s.sverts[0].x, 600 << 16);
  EXPECT_EQ(s.sverts[0].y, 375 << 16);
  EXPECT_EQ(s.sverts[0].iw, ONE);
  EXPECT_EQ(s.sverts[0].u, 0);  // the pair (0, 0)
  EXPECT_EQ(s.sverts[0].v, 0xFFFF);
  EXPECT_EQ(s.tverts[1].u, 0);
  // Full mode keeps the heights apart, flat mode puts both on the ground.
  ASSERT_TRUE(xjDisplay_ProcessVertices(s.d.get(), 0, 2));
  EXPECT_NE(s.tverts[0].y, s.tverts[1].y);
  EXPECT_EQ(s.tverts[1].u, 0x8000);
  EXPECT_EQ(s.tverts[1].v, 0xFFFF - 0x1000);
  s.d->RenderMode = xjRM_FLAT;
  ASSERT_TRUE(xjDisplay_ProcessVertices(s.d.get(), 0, 2));
  EXPECT_EQ(s.tverts[0].y, 0);
  for (S32 xjTVertex::*f : {&xjTVertex::x, &xjTVertex::y, &xjTVertex::z, &xjTVertex::w, &xjTVertex::clip})
    EXPECT_EQ(s.tverts[0].*f, s.tverts[1].*f);
  EXPECT_EQ(s.sverts[0].x, s.sverts[1].x);
  EXPECT_EQ(s.sverts[0].y, s.sverts[1].y);
  // Both left of the view: nothing in common with the view.
  EXPECT_FALSE(xjDisplay_ProcessVertices(s.d.get(), 2, 4));
  EXPECT_EQ(s.tverts[0].clip, XJ_CLIP_LEFT);
  EXPECT_EQ(s.sverts[0].x, 0);
  // A vertex without depth is marked 64 alone.
  s.Perspective();
  S32 onEye[] = {0, 0, 0};
  xjDisplay_VertexPointer(s.d.get(), 3, 5, 12, onEye);
  EXPECT_FALSE(xjDisplay_ProcessVertices(s.d.get(), 0, 1));
  EXPECT_EQ(s.tverts[0].clip, XJ_CLIP_W0);
}

TEST(SoftwareVertices, MoreVerticesThanTheBuffersHoldAreRefused) {
  Scene s;
  xjTVertex tOne[1]{};
  xjVertex sOne[1]{};
  xjDisplay_SetVertexBuffers(s.d.get(), tOne, sOne, 1);  // the caller's, as the task's static ones
  S32 vertices[9] = {0, 1024, 0, 1024, 1024, 0, 2048, 1024, 0};
  xjDisplay_VertexPointer(s.d.get(), 3, 5, 12, vertices);
  xjDisplay_TexCoordPointer(s.d.get(), 2, 5, 8, nullptr);
  EXPECT_FALSE(xjDisplay_ProcessVertices(s.d.get(), 0, 3));
  EXPECT_EQ(s.d->TVerts, tOne);
  EXPECT_EQ(s.d->SVerts, sOne);
  EXPECT_EQ(s.d->TVertCount, 1);
  ASSERT_TRUE(xjDisplay_ProcessVertices(s.d.get(), 0, 1));  // one fits
  EXPECT_EQ(sOne[0].v, 0xFFFF);
}

// Two processed vertices from screen pixels (inside the view).
void Place(Scene& s, S32 x0, S32 y0, S32 x1, S32 y1) {
  s.tverts[0] = s.tverts[1] = xjTVertex{};
  s.sverts[0] = xjVertex{x0 << 16, y0 << 16, ONE, ONE, 0, 0, 0};
  s.sverts[1] = xjVertex{x1 << 16, y1 << 16, ONE, ONE, 0, 0, 0};
}

TEST(SoftwareLines, PixelsOfShortLines) {
  const S32 strip[2] = {0, 1};
  Scene s;
  s.d->CurColor = 0x1F;
  Place(s, 10, 10, 13, 10);
  xjDisplay_DrawLineStrip(s.d.get(), 1, strip);
  EXPECT_EQ(s.at(10, 10), 0x1F);
  EXPECT_EQ(s.at(11, 10), 0x1F);
  EXPECT_EQ(s.at(12, 10), 0x1F);
  EXPECT_EQ(s.count(), 3);  // the end pixel is not drawn
  // Zero length: nothing.
  Scene z;
  z.d->CurColor = 0x1F;
  Place(z, 20, 20, 20, 20);
  xjDisplay_DrawLineStrip(z.d.get(), 1, strip);
  EXPECT_EQ(z.count(), 0);
  // A steep line in a 400-wide pane still steps 800 pixels per row.
  Scene n(400, 600);
  n.d->CurColor = 0x7E0;
  Place(n, 5, 2, 6, 6);
  xjDisplay_DrawLineStrip(n.d.get(), 1, strip);
  EXPECT_EQ(n.count(), 4);
  EXPECT_EQ(n.at(5, 2), 0x7E0);
  EXPECT_EQ(n.at(6, 5), 0x7E0);
}

TEST(SoftwareLines, ClippedAtEachPlane) {
  // From (0.25 right of the centre, on the ground, depth 0.5) to an end
  // outside one plane; the far plane is not clipped.
  struct Case {
    const char* plane;
    S32 a, b, c;      // the outer end, world units of 1/2048
    S32 firstX, firstRow, lastX, lastRow;  // the pixels drawn first and last
    int pixels;
  } const cases[] = {
      {"left", -6144, 1024, 0, 500, 300, 1, 300, 500},
      {"right", 6144, 1024, 0, 500, 300, 798, 300, 299},
      {"bottom", 512, 1024, -6144, 500, 300, 500, 1, 300},
      {"top", 512, 1024, 6144, 500, 300, 500, 598, 299},
      {"near", 1536, -1024, 0, 500, 300, 599, 300, 100},
      {"far", 1536, 4096, 0, 500, 300, 699, 300, 200},
  };
  const S32 strip[2] = {0, 1};
  for (const Case& c : cases) {
    Scene s;
    s.d->CurColor = 0xF800;
    S32 vertices[6] = {512, 1024, 0, c.a, c.b, c.c};
    xjDisplay_VertexPointer(s.d.get(), 3, 5, 12, vertices);
    xjDisplay_TexCoordPointer(s.d.get(), 2, 5, 8, nullptr);
    ASSERT_TRUE(xjDisplay_ProcessVertices(s.d.get(), 0, 2)) << c.plane;
    xjDisplay_DrawLineStrip(s.d.get(), 1, strip);
    EXPECT_EQ(s.at(c.firstX, c.firstRow), 0xF800) << c.plane;
    EXPECT_EQ(s.at(c.lastX, c.lastRow), 0xF800) << c.plane;
    EXPECT_EQ(s.count(), c.pixels) << c.plane;
  }
  // Both ends beyond the same plane: nothing.
  Scene s;
  s.d->CurColor = 0xF800;
  S32 vertices[6] = {-4096, 1024, 0, -6144, 1024, 512};
  xjDisplay_VertexPointer(s.d.get(), 3, 5, 12, vertices);
  EXPECT_FALSE(xjDisplay_ProcessVertices(s.d.get(), 0, 2));
  xjDisplay_DrawLineStrip(s.d.get(), 1, strip);
  EXPECT_EQ(s.count(), 0);
}

TEST(SoftwareScans, EdgesOutsideTheRowsAndHorizontal) {
  Scene s;
  s.d->MinScan = 480;
  s.d->MaxScan = 0;
  const xjVertex a{10 << 16, 20 << 16, ONE, ONE, 0, 0, 0}, b{50 << 16, 20 << 16, ONE, ONE, 0, 0, 0};
  EXPECT_EQ(xjDisplay_CalcScans(s.d.get(), &a, &b), 1);  // horizontal: nothing
  EXPECT_EQ(s.d->MinScan, 480);
  EXPECT_EQ(s.d->MaxScan, 0);
  // Entirely beyond the context's 600 rows: the bounds move, no entry.
  const xjVertex c{10 << 16, 700 << 16, ONE, ONE, 0, 0, 0}, e{50 << 16, 720 << 16, ONE, ONE, 0, 0, 0};
  xjDisplay_CalcScans(s.d.get(), &c, &e);
  EXPECT_EQ(s.d->MinScan, 480);
  EXPECT_EQ(s.d->MaxScan, 600);
  for (const xjScanInfo& r : s.d->Scans) ASSERT_EQ(r.points, 0);
  // Rows 480 to 599 of a 600-row context have their own entries.
  const xjVertex f{10 << 16, 550 << 16, ONE, ONE, 0, 0, 0}, g{30 << 16, 590 << 16, ONE, ONE, 0, 0, 0};
  xjDisplay_CalcScans(s.d.get(), &f, &g);
  EXPECT_EQ(s.d->Scans[570].points, 1);
  EXPECT_EQ(s.d->Scans[570].x1, 20 << 16);
  EXPECT_EQ(s.d->Scans[590].points, 0);
}

TEST(SoftwareScans, OnePixelSpansAndTexels) {
  // Texel (U, V) holds U + 1 so each pixel tells which column it took.
  std::vector<U16> texture(512 * 512);
  for (S32 v = 0; v < 512; ++v)
    for (S32 u = 0; u < 512; ++u) texture[xjDisplay_TexelIndex(u, v)] = (U16)(u + 1);
  Scene s(400, 600);
  s.d->CurTexturePtr = texture.data();
  auto span = [&](S32 row, S32 x1, S32 x2, S32 u1, S32 u2) {
    xjScanInfo& r = s.d->Scans[row];
    r = xjScanInfo{2, x1, (S64)1 << 40, u1, 0, x2, u2, 0};
  };
  span(10, 10 << 16, 11 << 16, 0, 0);             // exactly one pixel
  span(11, (10 << 16) + 0x4000, (10 << 16) + 0xC000, 0, 0);  // ends in one pixel: none
  span(12, 0, 8 << 16, 0, 8 << 15);               // texels 0 ... 7 over 8 pixels
  span(13, 390 << 16, 400 << 16, 0, 0);           // up to the pane's right edge
  s.d->MinScan = 10;
  s.d->MaxScan = 14;
  EXPECT_EQ(xjDisplay_DrawScans(s.d.get()), 0);
  EXPECT_EQ(s.at(10, 10), 1);
  EXPECT_EQ(s.at(9, 10) + s.at(11, 10), 0);
  for (S32 x = 0; x < 800; ++x) ASSERT_EQ(s.at(x, 11), 0);
  const U16 row12[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (S32 x = 0; x < 8; ++x) EXPECT_EQ(s.at(x, 12), row12[x]) << x;
  EXPECT_EQ(s.at(399, 13), 1);
  EXPECT_EQ(s.at(400, 13), 0);
  EXPECT_EQ(s.count(), 1 + 8 + 10);
  for (S32 r = 10; r < 14; ++r) EXPECT_EQ(s.d->Scans[r].points, 0);
}

TEST(SoftwareScans, TexturedQuadInsideAndAcrossTheLeftPlane) {
  std::vector<U16> texture(512 * 512, 0x07E0);
  const S32 quad[4] = {0, 1, 2, 3};
  struct Case {
    S32 left;  // world x of the quad's left side, 1/2048
    int pixels;
  } const cases[] = {{-1024, 300 * 150}, {-3072, 500 * 150}};
  for (const Case& c : cases) {
    Scene s;
    s.d->CurTexturePtr = texture.data();
    // A screen rectangle from x = left (pixel 200, or beyond the left
    // border) to 0.25 right of the centre (pixel 500), rows 300 to 449
    // (heights 0 to 1/2).
    S32 vertices[12] = {c.left, 1024, 0, 512, 1024, 0, 512, 1024, 1024, c.left, 1024, 1024};
    xjDisplay_VertexPointer(s.d.get(), 3, 5, 12, vertices);
    xjDisplay_TexCoordPointer(s.d.get(), 2, 5, 8, nullptr);
    xjDisplay_ProcessVertices(s.d.get(), 0, 4);
    xjDisplay_DrawTextureQuad(s.d.get(), 4, quad);
    EXPECT_EQ(s.count(), c.pixels) << c.left;
    EXPECT_EQ(s.at(c.left < -2048 ? 0 : 200, 449), 0x07E0);
    EXPECT_EQ(s.at(300, 450), 0);
    EXPECT_EQ(s.at(499, 350), 0x07E0);
    EXPECT_EQ(s.at(500, 350), 0);
  }
}

}  // namespace
