// Raster primitives: the end pixels of lines, clipping, patterns, brush,
// spans, rectangles and arcs; a golden grid of all the line kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "source/chartengine/gr_raster.h"
#include "tests/chartengine/engine_canvas.h"

namespace {

std::vector<int> Range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

TEST(ChartRaster, SolidLineEndsAndClipping) {
  struct Case {
    const char* what;
    SINT x0, x1, clipWidth;
    std::vector<int> columns;
  } cases[] = {
      {"unclipped: P1 not drawn", 0, 10, 300, Range(0, 9)},
      {"end outside: the border column is drawn", 0, 200, 100, Range(0, 99)},
      {"start outside: the given end stays clear", 200, 10, 100, Range(11, 99)},
      {"reversed inside", 10, 0, 300, Range(1, 10)},
  };
  for (const Case& k : cases) {
    EngineCanvas c(300, 4);
    gr_SetClipArea(c.ctx(), 0, 0, k.clipWidth, 4);
    Colour(c.ctx(), kWhite);
    gf_DrawSolidLine(c.ctx(), k.x0, 0, k.x1, 0, 1);
    EXPECT_EQ(k.columns, c.RowColumns(0)) << k.what;
    EXPECT_EQ(k.x1, c->cp.px) << k.what;  // the pen on the given end
  }
}

TEST(ChartRaster, ShortLinesDrawTheirFirstPointOnly) {
  EngineCanvas c(20, 20);
  EXPECT_EQ(GR_STATUS_SUCCESS, gf_DrawSolidLine(c.ctx(), 5, 5, 6, 6, 1));
  EXPECT_EQ(1, c.Count());
  EXPECT_NE(0, c.px(5, 5));
  EXPECT_EQ(GR_STATUS_SUCCESS, gf_DrawSolidLine(c.ctx(), 8, 8, 8, 8, 0));
  EXPECT_EQ(2, c.Count());
  EXPECT_EQ(GR_STATUS_CLIPPED, gf_DrawSolidLine(c.ctx(), -1, 3, 0, 3, 0));  // tested even unclipped
  EXPECT_EQ(2, c.Count());
}

TEST(ChartRaster, XorPolylineKeepsItsCorners) {
  EngineCanvas c(20, 20);
  gr_SetGMode(c.ctx(), GR_MODE_XOR);
  gr_SetAbsPenPos(c.ctx(), 0, 0);
  gr_DrawAbsLine(c.ctx(), 10, 0);
  gr_DrawAbsLine(c.ctx(), 10, 10);
  EXPECT_EQ(0xFFFF, c.at(10, 0));  // drawn once, not cleared
  EXPECT_EQ(0xFFFF, c.at(0, 0));
  EXPECT_EQ(0, c.at(10, 10));  // the last end is not drawn
  EXPECT_EQ(20, c.Count());
}

TEST(ChartRaster, PatternStepsAdvanceBeforeReading) {
  static const UCHAR dash[1] = {0x0F};
  gr_InitPattern(dash, 47, 8, 1, 1);
  struct Case {
    UCHAR zoom;
    std::vector<int> columns;
  } cases[] = {
      // Bits 1, 2, 3 drawn, 4-7 skipped, then bit 0 of the next round...
      {1, {0, 1, 2, 7, 8, 9, 10, 15, 16, 17, 18}},
      // ...at zoom 2 the bits run 0, 1, 1, 2, 2, 3, 3, 4...
      {2, {0, 1, 2, 3, 4, 5, 6, 15, 16, 17, 18, 19}},
      // A zoom of 0 counts as 1.
      {0, {0, 1, 2, 7, 8, 9, 10, 15, 16, 17, 18}},
  };
  for (const Case& k : cases) {
    EngineCanvas c(40, 2);
    gr_SetPatternType(c.ctx(), 47);
    gr_SetPatternStatus(c.ctx(), 1);
    gr_SetPatternZoom(c.ctx(), k.zoom, 1);
    gf_DrawPttrnLine(c.ctx(), 0, 0, 20, 0, 1);
    std::vector<int> got = c.RowColumns(0);
    EXPECT_EQ(k.columns, got) << "zoom " << (int)k.zoom;
  }
  // A pixel with a 0 bit: success and nothing; a short line: 0x10000401.
  EngineCanvas c(40, 2);
  gr_SetPatternType(c.ctx(), 47);
  gr_SetPatternStatus(c.ctx(), 1);
  for (int i = 0; i < 3; ++i) gr_SetPixel(c.ctx(), i, 0);  // bits 1-3
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetPixel(c.ctx(), 20, 0));  // bit 4
  EXPECT_EQ(3, c.Count());
  EXPECT_EQ(GR_STATUS_CLIPPED, gf_DrawPttrnLine(c.ctx(), 30, 0, 31, 0, 1));  // bit 5
}

TEST(ChartRaster, BrushStampsSquares) {
  EngineCanvas c(20, 20);
  gr_SetDrawingTool(c.ctx(), BRUSH);
  gr_SetPixelSize(c.ctx(), 3);
  gr_SetPixel(c.ctx(), 10, 10);
  EXPECT_EQ(25, c.Count());
  for (int x = 8; x <= 12; ++x)
    for (int y = 8; y <= 12; ++y) EXPECT_NE(0, c.at(x, y)) << x << "," << y;
  EngineCanvas d(20, 20);
  gr_SetDrawingTool(d.ctx(), BRUSH);
  gr_SetPixelSize(d.ctx(), 3);
  gr_SetAbsPenPos(d.ctx(), 0, 0);
  gr_DrawAbsLine(d.ctx(), 5, 0);
  // Columns -2 to 6 (clipped to 0-6), rows -2 to 2 (clipped to 0-2).
  EXPECT_EQ(7 * 3, d.Count());
  EXPECT_EQ(Range(0, 6), d.RowColumns(19));
}

// A brush line under a clip rectangle leaves exactly the pixels of the same
// line drawn unclipped that lie inside it, in every raster mode (XOR shows
// a pixel stamped twice), and says CLIPPED exactly when some lay outside;
// lines long enough to leave the rectangle on every side, and ones that
// never meet it, included.
TEST(ChartRaster, BrushLinesClipToTheSamePixels) {
  std::mt19937 rng(7013);
  std::uniform_int_distribution<int> end(8, 232), size(2, 4), side(10, 120), corner(0, 200);
  const UCHAR modes[] = {GR_MODE_COPY, GR_MODE_XOR, GR_MODE_OR};
  for (int t = 0; t < 600; ++t) {
    EngineCanvas whole(240, 240), cut(240, 240);
    const int cx = corner(rng), cy = corner(rng), cw = side(rng), ch = side(rng);
    gr_SetClipArea(cut.ctx(), cx, cy, cw, ch);
    const int pixelSize = size(rng);
    const UCHAR mode = modes[t % 3];
    for (EngineCanvas* c : {&whole, &cut}) {
      gr_SetDrawingTool(c->ctx(), BRUSH);
      gr_SetPixelSize(c->ctx(), pixelSize);
      Colour(c->ctx(), kRed + t % 4);
      c->gc.mode = mode;
    }
    // Ends at least the brush's reach inside the canvas: the unclipped
    // line is whole.
    SINT x = end(rng), row = end(rng);
    bool outside = false, toldClipped = false;
    for (int s = 0; s < 3; ++s) {
      const SINT nx = end(rng), nrow = end(rng);
      gf_DrawBrushLine(whole.ctx(), x, row, nx, nrow);
      toldClipped |= gf_DrawBrushLine(cut.ctx(), x, row, nx, nrow) == GR_STATUS_CLIPPED;
      x = nx;
      row = nrow;
    }
    const PIXELPOS lo = cut->cliporig, hi = cut->cliplim;
    for (int r = 0; r < 240; ++r)
      for (int c = 0; c < 240; ++c) {
        const bool in = c >= lo.px && c <= hi.px && r >= lo.py && r <= hi.py;
        if (!in && whole.px(c, r) != 0) outside = true;
        ASSERT_EQ(in ? whole.px(c, r) : 0, cut.px(c, r)) << "line set " << t << " at " << c << "," << r;
      }
    if (mode == GR_MODE_COPY) EXPECT_EQ(outside, toldClipped) << "line set " << t;
  }
}

// A brush line is the stamps of gf_PutBrushPixel along its Bresenham walk
// from P0 to the pixel before P1: the whole square first, then at each step
// the new column and row. Lines of every slope, brushes up to a ring wider
// than the fill keeps on its stack, ends far outside the canvas (the walk
// starts and stops mid-line) and on it; XOR shows a pixel written twice.
TEST(ChartRaster, BrushLinesAreTheStampsOfTheirWalk) {
  std::mt19937 rng(4421);
  std::uniform_int_distribution<int> near(-20, 140), far(-4000, 4000), corner(0, 60), side(5, 100);
  const int sizes[] = {2, 3, 4, 5, 9, 18};
  const UCHAR modes[] = {GR_MODE_XOR, GR_MODE_COPY, GR_MODE_OR, GR_MODE_AND};
  for (int t = 0; t < 900; ++t) {
    EngineCanvas line(121, 121, 0x5A5A), stamps(121, 121, 0x5A5A);
    const bool clip = t % 3 != 0;
    const int cx = corner(rng), cy = corner(rng), cw = side(rng), ch = side(rng);
    const int pixelSize = sizes[t % 6];
    for (EngineCanvas* c : {&line, &stamps}) {
      if (clip) gr_SetClipArea(c->ctx(), cx, cy, cw, ch);
      gr_SetDrawingTool(c->ctx(), BRUSH);
      gr_SetPixelSize(c->ctx(), pixelSize);
      Colour(c->ctx(), kRed + t % 4);
      c->gc.mode = modes[(t / 6) % 4];
    }
    auto end = [&](bool outside) { return outside ? far(rng) : near(rng); };
    const SINT x0 = end(t % 4 == 1), r0 = end(t % 4 == 1), x1 = end(t % 5 == 2), r1 = end(t % 5 == 2);
    const bool toldClipped = gf_DrawBrushLine(line.ctx(), x0, r0, x1, r1) == GR_STATUS_CLIPPED;
    // The walk, stamped (a line of no length draws nothing).
    bool clipped = false;
    if (x0 != x1 || r0 != r1) {
      GR_CONTEXT* g = stamps.ctx();
      const S64 dx = std::llabs((S64)x1 - x0), dy = std::llabs((S64)r1 - r0);
      const SINT sx = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0), sy = r1 > r0 ? 1 : (r1 < r0 ? -1 : 0);
      const bool xMajor = dx >= dy;
      const S64 da = xMajor ? dx : dy, db = xMajor ? dy : dx;
      SINT x = x0, r = r0;
      g->cp = PIXELPOS{x0, r0};
      clipped = gf_PutBrushPixel(g, x, r, 0, 0) == GR_STATUS_CLIPPED;
      S64 e = 2 * db - da;
      for (S64 i = 1; i < da; ++i) {
        const bool minor = e >= 0;
        e += minor ? 2 * db - 2 * da : 2 * db;
        const SINT stepX = xMajor ? sx : (minor ? sx : 0), stepRow = xMajor ? (minor ? sy : 0) : sy;
        x += stepX;
        r += stepRow;
        clipped |= gf_PutBrushPixel(g, x, r, stepX, stepRow) == GR_STATUS_CLIPPED;
      }
    }
    ASSERT_EQ(stamps.Pixels(), line.Pixels()) << "line " << t << ": " << x0 << "," << r0 << " to " << x1 << "," << r1
                                               << " brush " << pixelSize;
    EXPECT_EQ(clipped, toldClipped) << "line " << t;
  }
}

TEST(ChartRaster, SpansAndRectangles) {
  EngineCanvas c(30, 10);
  gf_HorLine(c.ctx(), 10, 0, 0);
  EXPECT_EQ(0, c.Count());
  gf_HorLine(c.ctx(), 10, 0, -3);
  EXPECT_EQ(Range(8, 10), c.RowColumns(0));
  struct Case {
    SINT x, w;
    std::vector<int> columns;
  } cases[] = {{5, 3, Range(5, 7)}, {5, 0, Range(4, 5)}, {5, -2, Range(2, 5)}, {5, 1, {5}}};
  for (const Case& k : cases) {
    EngineCanvas r(30, 10);
    EXPECT_EQ(GR_STATUS_SUCCESS, gr_DrawRectangle(r.ctx(), k.x, 2, k.w, 1));
    EXPECT_EQ(k.columns, r.RowColumns(7)) << k.w;
  }
  EngineCanvas r(30, 10);
  EXPECT_EQ(GR_STATUS_CLIPPED, gr_DrawRectangle(r.ctx(), 40, 2, 5, 5));
  EXPECT_EQ(0, r.Count());
}

TEST(ChartRaster, SmartLineIgnoresTheOrderOfItsEnds) {
  EngineCanvas a(20, 10), b(20, 10);
  gr_SmartDrawLine(a.ctx(), 1, 0, 0, 10, 3);
  gr_SmartDrawLine(b.ctx(), 1, 10, 3, 0, 0);
  EXPECT_EQ(a.Pixels(), b.Pixels());
  EXPECT_EQ(0, a.at(10, 3));
  EXPECT_EQ(10, a.Count());
  EXPECT_EQ(GR_STATUS_CLIPPED, gr_SmartDrawLine(a.ctx(), 1, 30, 0, 40, 5));
}

TEST(ChartRaster, ArcsRunCounterClockwiseAndEndOnTheirLastPoint) {
  EngineCanvas c(40, 40);
  gr_SetAbsPenPos(c.ctx(), 20, 20);
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_DrawArc(c.ctx(), 0, 0, 0, M_PI / 2, 10));
  EXPECT_NE(0, c.at(30, 20));  // from (cx + 10, cy)
  EXPECT_NE(0, c.at(20, 30));  // to (cx, cy + 10)
  EXPECT_EQ(20, c->cp.px);
  EXPECT_EQ(39 - 30, c->cp.py);
  EXPECT_EQ(0, c.at(10, 20));
  EngineCanvas d(40, 40);
  gr_SetAbsPenPos(d.ctx(), 20, 20);
  gr_DrawArc(d.ctx(), 0, 0, 1, 1 + 2 * M_PI, 10);  // a full turn is one pixel
  EXPECT_EQ(1, d.Count());
}

TEST(ChartRaster, CrossLineTicksAndGaps) {
  EngineCanvas c(40, 20);
  gr_SetPatternStatus(c.ctx(), 0);
  gf_DrawCrossLine(c.ctx(), 5, 10, 25, 10, 1);
  // Line pixels: steps 0-20 but 3, 4, 10, 11, 17, 18; ticks at 0, 7, 14.
  std::vector<int> row;
  for (int i = 0; i <= 20; ++i)
    if (i % 7 != 3 && i % 7 != 4) row.push_back(5 + i);
  EXPECT_EQ(row, c.RowColumns(10));
  for (int t : {5, 12, 19}) {
    EXPECT_NE(0, c.px(t, 8));
    EXPECT_NE(0, c.px(t, 12));
  }
  EXPECT_EQ(1u, c->ptrnattrib.status);  // switched on again
}

TEST(ChartRaster, HorizontalWaveHasSixPixelsAnArcAndOne) {
  EngineCanvas c(40, 20);
  gf_DrawUndulatedLine(c.ctx(), 5, 10, 17, 10);  // 12 long: 3 arcs
  EXPECT_EQ(6 * 3 + 1, c.Count());
  EXPECT_NE(0, c.px(7, 8));   // the first arc bulges toward smaller rows
  EXPECT_NE(0, c.px(11, 12));  // the second the other way
}

// Every line kind in a grid of small cells.
TEST(ChartRaster, GoldenLines) {
  EngineCanvas c(256, 160, 0x0000);
  GR_CONTEXT* gc = c.ctx();
  auto cell = [&](int i, int j) {  // lower-left corner of cell (i, j), 32 x 32
    return std::pair<int, int>{i * 32, 160 - 32 * (j + 1)};
  };
  // Row 0: the eight octants from the cell centre, each end pixel blue.
  for (int o = 0; o < 8; ++o) {
    auto [x, y] = cell(o, 0);
    const int cx = x + 15, cy = y + 15;
    const double a = (o * 45 + 22) * M_PI / 180;
    const int ex = cx + (int)std::lround(13 * std::cos(a)), ey = cy + (int)std::lround(13 * std::sin(a));
    Colour(gc, kWhite);
    gr_SetAbsPenPos(gc, cx, cy);
    gr_DrawAbsLine(gc, ex, ey);
    Colour(gc, kBlue);
    gr_SetPixel(gc, ex, ey);
    Colour(gc, kRed);
    gr_SetPixel(gc, cx, cy);
  }
  // Row 1: clipped from inside and from outside, an XOR polyline, patterns.
  {
    auto [x, y] = cell(0, 1);
    gr_SetClipArea(gc, x + 6, y + 6, 20, 20);
    Colour(gc, kGreen);
    gr_SetAbsPenPos(gc, x + 15, y + 15);
    gr_DrawAbsLine(gc, x + 40, y + 28);  // inside to outside
    gr_SetAbsPenPos(gc, x - 5, y + 2);
    gr_DrawAbsLine(gc, x + 14, y + 14);  // outside to inside
    gr_SetAbsPenPos(gc, x - 2, y + 30);
    gr_DrawAbsLine(gc, x + 40, y + 4);  // through
    gr_SetClipArea(gc, 0, 0, 256, 160);
    auto [x2, y2] = cell(1, 1);
    Colour(gc, kYellow);
    gr_SetGMode(gc, GR_MODE_XOR);
    gr_SetAbsPenPos(gc, x2 + 4, y2 + 4);
    for (auto [px, py] : {std::pair{26, 4}, {26, 26}, {4, 26}, {4, 4}, {20, 14}}) gr_DrawAbsLine(gc, x2 + px, y2 + py);
    gr_SetGMode(gc, GR_MODE_COPY);
    static const UCHAR dash[1] = {0x0F};
    gr_InitPattern(dash, 46, 8, 1, 1);
    for (int z = 1; z <= 2; ++z) {
      auto [x3, y3] = cell(1 + z, 1);
      gr_SetPatternType(gc, 46);
      gr_SetPatternStatus(gc, 1);
      gr_SetPatternZoom(gc, (UCHAR)z, 1);
      Colour(gc, kCyan);
      gr_SetAbsPenPos(gc, x3 + 2, y3 + 4);
      gr_DrawAbsLine(gc, x3 + 29, y3 + 4);
      gr_DrawAbsLine(gc, x3 + 29, y3 + 28);
      gr_DrawAbsLine(gc, x3 + 2, y3 + 10);
      gr_SetPatternStatus(gc, 0);
    }
    auto [x4, y4] = cell(4, 1);
    gr_SetDrawingTool(gc, BRUSH);
    gr_SetPixelSize(gc, 3);
    Colour(gc, kRed);
    gr_SetAbsPenPos(gc, x4 + 5, y4 + 5);
    gr_DrawAbsLine(gc, x4 + 26, y4 + 12);
    gr_DrawAbsLine(gc, x4 + 10, y4 + 26);
    gr_SetDrawingTool(gc, STD_PEN);
    gr_SetPixelSize(gc, 1);
    auto [x5, y5] = cell(5, 1);
    Colour(gc, kWhite);
    gf_DrawCrossLine(gc, x5 + 2, 159 - (y5 + 8), x5 + 29, 159 - (y5 + 8), 1);
    gf_DrawCrossLine(gc, x5 + 3, 159 - (y5 + 14), x5 + 28, 159 - (y5 + 28), 0);
    auto [x6, y6] = cell(6, 1);
    gf_DrawUndulatedLine(gc, x6 + 2, 159 - (y6 + 6), x6 + 29, 159 - (y6 + 6));
    gf_DrawUndulatedLine(gc, x6 + 4, 159 - (y6 + 12), x6 + 28, 159 - (y6 + 28));
    auto [x7, y7] = cell(7, 1);
    gf_DrawUndulatedLine(gc, x7 + 8, 159 - (y7 + 2), x7 + 8, 159 - (y7 + 29));
    gf_DrawUndulatedLine(gc, x7 + 26, 159 - (y7 + 2), x7 + 16, 159 - (y7 + 29));
    gr_SetPatternStatus(gc, 0);
  }
  // Row 2: arcs (quarter, half, full turn) and smart lines.
  {
    Colour(gc, kGreen);
    auto [x, y] = cell(0, 2);
    gr_SetAbsPenPos(gc, x + 4, y + 4);
    gr_DrawArc(gc, 0, 0, 0, M_PI / 2, 24);
    auto [x1, y1] = cell(1, 2);
    gr_SetAbsPenPos(gc, x1 + 16, y1 + 16);
    gr_DrawArc(gc, 0, 0, 0.3, 0.3 + M_PI, 12);
    auto [x2, y2] = cell(2, 2);
    gr_SetAbsPenPos(gc, x2 + 16, y2 + 16);
    gr_DrawArc(gc, 0, 0, 0, 2 * M_PI - 0.001, 12);
    auto [x3, y3] = cell(3, 2);
    gr_SetAbsPenPos(gc, x3 + 16, y3 + 16);
    gr_DrawArc(gc, 0, 0, 1, 1 + 2 * M_PI, 12);  // one pixel
    Colour(gc, kYellow);
    auto [x4, y4] = cell(4, 2);
    gr_SmartDrawLine(gc, 1, x4 + 2, y4 + 2, x4 + 29, y4 + 11);
    gr_SmartDrawLine(gc, 1, x4 + 29, y4 + 29, x4 + 2, y4 + 14);
  }
  // Row 3: rectangles with positive, zero and negative sizes; in raster modes.
  {
    struct R {
      int x, y, w, h;
      S32 colour;
    } rects[] = {{4, 4, 10, 6, kRed}, {20, 4, 0, 0, kWhite}, {26, 20, -6, -4, kBlue}, {4, 20, 1, 8, kGreen}};
    for (const R& r : rects) {
      auto [x, y] = cell(0, 3);
      Colour(gc, r.colour);
      gr_DrawRectangle(gc, x + r.x, y + r.y, r.w, r.h);
    }
    auto [x1, y1] = cell(1, 3);
    Colour(gc, kWhite);
    gr_DrawRectangle(gc, x1 + 2, y1 + 2, 28, 28);
    const UCHAR modes[] = {GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR};
    for (int m = 0; m < 3; ++m) {
      gr_SetGMode(gc, modes[m]);
      Colour(gc, kRed);
      gr_DrawRectangle(gc, x1 + 4 + 8 * m, y1 + 8, 6, 16);
    }
    gr_SetGMode(gc, GR_MODE_COPY);
  }
  c.ExpectGolden("chartengine/lines");
}

}  // namespace
