// Polygon fill: edges, even-odd contours, clipping to the mask and to the
// context's clip rectangle, patterns, the inverse mask and cancelling; a
// property test that nothing outside the clip rectangle ever changes.
#include <gtest/gtest.h>

#include <random>

#include "source/chartengine/chartengine_install.h"
#include "source/chartengine/gr_fill.h"
#include "source/chartengine/gr_raster.h"
#include "source/graphics/u_poly.h"
#include "tests/chartengine/engine_canvas.h"

namespace {

// Every test shares this one static filler, so each calls gr_PolyFillInit with its own mask before
// using it. A test that changes a field directly must restore it, as is done for gtblnoedges and
// inversefillmask.
GL_POLYFILL* Filler() {
  static GL_POLYFILL fill;  // 1 MiB edge table
  return &fill;
}

// The mask is sized for one bit per pixel, with each row rounded up to whole 32-bit words. For w =
// 100 that is (100 + 31) / 32 = 4 words a row, or 400 words for 100 rows. The inverse mask has the
// same layout.
struct Masks {
  std::vector<U32> scan, inverse;
  Masks(int w, int h) : scan((size_t)((w + 31) / 32) * h), inverse(scan.size()) {}
};

// The vertices are flat x, y pairs in corner order. When closed, the first corner is repeated,
// giving five vertices; the open form has four.
std::vector<SINT> Square(SINT x0, SINT y0, SINT x1, SINT y1, bool closed = true) {
  std::vector<SINT> v = {x0, y0, x1, y0, x1, y1, x0, y1};
  if (closed) v.insert(v.end(), {x0, y0});
  return v;
}

// One polygon through the whole calling order.
ERRORCODE Fill(EngineCanvas& c, GL_POLYFILL* f, const std::vector<std::vector<SINT>>& contours, S32 colour,
               const GL_BOUNDINGBOX* box = nullptr) {
  // Vertex counts are half the length of each flat list. The result of gr_PolyFillProcess is
  // ignored, so only the status of the draw is returned.
  gr_PolyFillStart(f, box, 1);
  for (const auto& v : contours) EXPECT_EQ(GR_STATUS_SUCCESS, gf_PolyFillAddVertices(f, v.data(), (SINT)v.size() / 2));
  gr_PolyFillProcess(f, nullptr);
  return gr_PolyFillDraw(f, c.ctx(), colour, nullptr);
}

TEST(ChartFill, SquareCoversItsLeftAndTopButNotItsRightAndBottom) {
  EngineCanvas c(100, 100);
  Masks m(100, 100);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 100, 100, m.scan.data());
  // A 10 x 10 square, so exactly 100 pixels are set.
  EXPECT_EQ(GR_STATUS_SUCCESS, Fill(c, f, {Square(10, 10, 20, 20)}, kWhite));
  EXPECT_EQ(100, c.Count());
  // RowColumns takes a canvas row counted from the top, which is 99 - y here. Rows 79 to 88 are
  // logical y 20 down to 11, so the top edge at y = 20 is drawn and the bottom edge at y = 10 is
  // not. Columns 10 to 19 likewise leave out x = 20.
  for (int row = 79; row <= 88; ++row) {
    std::vector<int> cols;
    for (int x = 10; x <= 19; ++x) cols.push_back(x);
    EXPECT_EQ(cols, c.RowColumns(row)) << row;
  }
  // Four vertices, not closed: one edge a row pairs with nothing.
  EngineCanvas d(100, 100);
  // The status is NOTHING_TO_DO, not SUCCESS, and the canvas stays empty.
  EXPECT_EQ(GR_STATUS_NOTHING_TO_DO, Fill(d, f, {Square(10, 10, 20, 20, false)}, kWhite));
  EXPECT_EQ(0, d.Count());
}

TEST(ChartFill, ContoursCombineEvenOdd) {
  EngineCanvas ring(60, 60), overlap(60, 60);
  Masks m(60, 60);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 60, 60, m.scan.data());
  Fill(ring, f, {Square(10, 10, 40, 40), Square(20, 20, 30, 30)}, kWhite);
  // The outer square has 900 pixels; the inner contour removes its 100, leaving 800.
  EXPECT_EQ(30 * 30 - 10 * 10, ring.Count());
  EXPECT_EQ(0, ring.at(25, 25));
  Fill(overlap, f, {Square(10, 10, 30, 30), Square(20, 20, 40, 40)}, kWhite);
  // Each square has 400 pixels. The shared 10 x 10 block is crossed twice and stays empty, so the
  // result is 400 + 400 - 2 * 100 = 600, not the union of 700.
  EXPECT_EQ(2 * 400 - 2 * 100, overlap.Count());
  EXPECT_EQ(0, overlap.at(25, 25));
}

// One area of several outlines: every outline is filled whatever rows
// without any edge lie between them, and even-odd still holds.
struct MultiOutline {
  const char* name;
  std::vector<std::vector<SINT>> contours;
  // The expected total of set pixels on the whole canvas.
  int pixels;
  std::vector<std::pair<int, int>> inside, outside;  // logical (x, y)
};

class ChartFillOutlines : public ::testing::TestWithParam<MultiOutline> {};

TEST_P(ChartFillOutlines, EveryOutlineIsFilled) {
  const MultiOutline& m = GetParam();
  // The canvas is 120 rows high, so the outlines at y 80 to 110 fit.
  EngineCanvas c(100, 120);
  Masks masks(100, 120);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 100, 120, masks.scan.data());
  EXPECT_EQ(GR_STATUS_SUCCESS, Fill(c, f, m.contours, kWhite));
  EXPECT_EQ(m.pixels, c.Count());
  for (auto [x, y] : m.inside) EXPECT_NE(0, c.at(x, y)) << x << "," << y;
  for (auto [x, y] : m.outside) EXPECT_EQ(0, c.at(x, y)) << x << "," << y;
}

// Each case is named after its name field. The expected counts are the sums of the 10 x 10, 20 x
// 20 and 40 x 40 squares involved. In HoleInTheLower the hole subtracts its 400 pixels once.
INSTANTIATE_TEST_SUITE_P(
    Outlines, ChartFillOutlines,
    ::testing::Values(
        MultiOutline{"RowsBetween", {Square(10, 80, 20, 90), Square(10, 10, 20, 20)}, 200, {{15, 85}, {15, 15}},
                     {{15, 50}}},
        MultiOutline{"LowerOutlineFirst", {Square(10, 10, 20, 20), Square(10, 80, 20, 90)}, 200, {{15, 85}, {15, 15}},
                     {{15, 50}}},
        MultiOutline{"HoleInTheLower",
                     {Square(5, 90, 25, 110), Square(5, 5, 45, 45), Square(15, 15, 35, 35)},
                     400 + 1600 - 400,
                     {{10, 100}, {10, 10}, {40, 40}},
                     {{25, 25}, {30, 60}}},
        MultiOutline{"Touching", {Square(10, 50, 30, 70), Square(10, 30, 30, 50)}, 800, {{20, 60}, {20, 40}, {20, 50}}, {}},
        MultiOutline{"FarApartThree",
                     {Square(80, 100, 90, 110), Square(40, 60, 50, 70), Square(0, 0, 10, 10)},
                     300,
                     {{85, 105}, {45, 65}, {5, 5}},
                     {{45, 30}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartFill, PastTheRightEdgeFillsUpToTheLastColumn) {
  EngineCanvas c(50, 20);
  Masks m(50, 20);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 50, 20, m.scan.data());
  // The square reaches x = 80 on a 50-wide canvas.
  Fill(c, f, {Square(40, 5, 80, 10)}, kWhite);
  // Filling left the polygon's clip box limited to the last column, 49.
  EXPECT_EQ(49, f->polyctx.clipbox.xmax);
  std::vector<int> cols;
  for (int x = 40; x <= 49; ++x) cols.push_back(x);
  // Canvas row 9 is logical y 10, the square's top edge. It is filled from column 40 to column 49
  // and no further.
  EXPECT_EQ(cols, c.RowColumns(19 - 10));
}

TEST(ChartFill, FullEdgeTableRefusesTheList) {
  Masks m(50, 20);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 50, 20, m.scan.data());
  gr_PolyFillStart(f, nullptr, 1);
  // The edge count is forced close to the table's limit, so a ten-vertex list cannot fit.
  f->gtblnoedges = 65530;
  std::vector<SINT> v;
  for (int i = 0; i < 10; ++i) v.insert(v.end(), {i, i % 2 * 10});
  // The whole list is refused: the count stays at 65530, with no partial add.
  EXPECT_EQ(GR_STATUS_EDGE_TABLE_FULL, gf_PolyFillAddVertices(f, v.data(), 10));
  EXPECT_EQ(65530, f->gtblnoedges);
  // The count is reset because the filler is shared with later tests.
  f->gtblnoedges = 0;
}

// This cancel callback asks to stop the first time it is consulted.
SINT iStop(void) { return 1; }

TEST(ChartFill, CancelStopsTheSortOrTheFirstRow) {
  Masks m(200, 100);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 200, 100, m.scan.data());
  gr_PolyFillStart(f, nullptr, 1);
  std::vector<SINT> zig;
  // 81 vertices zigzag between y = 10 and y = 90 from x = 10 to x = 170, giving 80 edges.
  for (int i = 0; i <= 80; ++i) zig.insert(zig.end(), {10 + 2 * i, i % 2 ? 90 : 10});
  gf_PolyFillAddVertices(f, zig.data(), (SINT)zig.size() / 2);
  EXPECT_EQ(GR_STATUS_CANCELLED, gr_PolyFillProcess(f, &iStop));
  // The mask is still all zero, so cancelling took effect before any row was written.
  EXPECT_EQ(std::vector<U32>(m.scan.size(), 0u), m.scan);  // no row scanned
  gr_PolyFillStart(f, nullptr, 1);
  auto sq = Square(10, 10, 20, 20);
  // A closed square of five vertices, the shape that fills normally.
  gf_PolyFillAddVertices(f, sq.data(), 5);
  EXPECT_EQ(GR_STATUS_CANCELLED, gr_PolyFillProcess(f, &iStop));
  int rows = 0;
  // With 200 columns there are (200 + 31) / 32 = 7 words a row. Word r * 7 holds columns 0 to 31
  // of row r, which contain the square's columns 10 to 19.
  for (int r = 0; r < 100; ++r) rows += m.scan[(size_t)r * 7] != 0;
  EXPECT_EQ(1, rows);  // the first row only
}

// The runs of the mask end exactly at the context's clip rectangle, not at
// the 32-pixel word that holds its edge.
TEST(ChartFill, DrawingStopsExactlyAtTheClipRectangle) {
  EngineCanvas c(100, 40);
  Masks m(100, 40);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 100, 40, m.scan.data());
  // Column 32 starts word 1, so the rectangle begins and ends inside one mask word.
  gr_SetClipArea(c.ctx(), 37, 0, 20, 40);  // columns 37-56, inside words 1
  Fill(c, f, {Square(0, 5, 100, 30)}, kWhite);
  std::vector<int> cols;
  for (int x = 37; x <= 56; ++x) cols.push_back(x);
  // Canvas row 20 is logical y 19, well inside the square's rows. Only columns 37 to 56 change,
  // even though the fill spans the whole width.
  EXPECT_EQ(cols, c.RowColumns(20));
}

TEST(ChartFill, PatternDrawsItsOneBitsOnlyWithinTheRun) {
  static const UCHAR checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  // The checkerboard is registered as pattern 45: 8 x 8 pixels in 8 bytes.
  gr_InitPattern(checker, 45, 8, 8, 8);
  EngineCanvas c(40, 40);
  Masks m(40, 40);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 40, 40, m.scan.data());
  gr_SetPatternType(c.ctx(), 45);
  gr_SetPatternStatus(c.ctx(), 1);
  Fill(c, f, {Square(3, 3, 13, 13)}, kWhite);
  // Half of the 10 x 10 square matches the checker's one bits: 50 pixels.
  EXPECT_EQ(50, c.Count());
  // Logical rows 4 to 13 and columns 3 to 12 are exactly the pixels the square covers.
  for (int y = 4; y <= 13; ++y)
    for (int x = 3; x <= 12; ++x)
      // Logical row y uses pattern row 7 - y mod 8 (top row first); column x bit x mod 8.
      EXPECT_EQ(((checker[7 - y % 8] >> (x % 8)) & 1) ? 0xFFFF : 0, c.at(x, y)) << x << "," << y;
}

// A patterned fill is the solid fill of the same polygon in the same raster
// mode, kept where the pattern bit of the pixel is 1: for patterns narrower
// and wider than a mask word, of widths that do and do not divide it, and
// one wider than the word-at-a-time drawing takes.
TEST(ChartFill, PatternedFillIsTheSolidFillWhereThePatternHasOnes) {
  struct Case {
    SINT width, height;
  } cases[] = {{8, 8}, {16, 3}, {24, 5}, {105, 105}, {200, 7}};
  std::mt19937 rng(7001);
  auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int W = 150, H = 70;
  const UCHAR modes[] = {GR_MODE_COPY, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR};
  Masks m(W, H);
  GL_POLYFILL* f = Filler();
  for (const Case& k : cases) {
    int drawn = 0;
    // Rows are padded to whole bytes. For example, width 105 gives 14 bytes and width 200 gives
    // 25.
    const SINT rowBytes = (k.width + 7) / 8;
    std::vector<UCHAR> bits((size_t)rowBytes * k.height);
    for (UCHAR& b : bits) b = (UCHAR)r(0, 255);
    gr_InitPattern(bits.data(), 42, k.width, k.height, (SINT)bits.size());
    for (int round = 0; round < 12; ++round) {
      std::vector<SINT> poly;
      // Vertices fall up to 20 pixels beyond each side, so polygons often cross the canvas edges.
      for (int i = 0; i < r(3, 8); ++i) poly.insert(poly.end(), {r(-20, W + 20), r(-20, H + 20)});
      poly.insert(poly.end(), {poly[0], poly[1]});
      const UCHAR mode = modes[round % 4];
      const S32 colour = r(1, 7);
      // Both canvases start at 0x1234, so pixels left untouched can be told apart from pixels that
      // were drawn.
      EngineCanvas solid(W, H, 0x1234), patterned(W, H, 0x1234);
      for (EngineCanvas* c : {&solid, &patterned}) {
        // The mask is reinitialised before each canvas because the filler is shared.
        gr_PolyFillInit(f, W, H, m.scan.data());
        gr_SetGMode(c->ctx(), mode);
        gr_SetPatternType(c->ctx(), 42);
        // The canvases differ only in whether the pattern is on.
        gr_SetPatternStatus(c->ctx(), c == &patterned ? 1 : 0);
        Fill(*c, f, {poly}, colour);
      }
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          // Pattern rows are stored top row first while y counts up, so y = 0 with height 3 reads
          // row 2. Within a row, column 9 is byte 1, bit 1 (low bit first).
          const SINT col = x % k.width, prow = k.height - 1 - y % k.height;
          const bool one = (bits[(size_t)prow * rowBytes + col / 8] >> (col % 8)) & 1;
          // Where the pattern bit is 0, the patterned canvas must keep its background.
          ASSERT_EQ(one ? solid.at(x, y) : 0x1234, patterned.at(x, y))
              << k.width << "x" << k.height << " round " << round << " at " << x << "," << y;
          drawn += patterned.at(x, y) != 0x1234;
        }
    }
    // This guards against random polygons that covered too little for the comparisons to mean
    // anything.
    EXPECT_GT(drawn, 1000) << k.width << "x" << k.height;
  }
}

TEST(ChartFill, InverseMaskKeepsWhatNoPolygonCovered) {
  EngineCanvas c(64, 32);
  Masks m(64, 32);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 64, 32, m.scan.data());
  // The inverse mask is attached and cleared before the first polygon is added to it.
  f->inversefillmask = m.inverse.data();
  gr_PolyFillClearInverseMask(f);
  // Starting at y = -1 lets logical row 0 be covered, since rows from y0 + 1 to y1 are filled.
  for (auto sq : {Square(0, -1, 20, 32), Square(20, -1, 40, 16), Square(44, -1, 64, 32)}) {
    Fill(c, f, {sq}, kGreen);
    gr_PolyFillAddToInverseMask(f);
  }
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_PolyFillDrawInverseMask(f, c.ctx(), kRed, nullptr));
  // The pointer is detached again for later tests sharing the filler.
  f->inversefillmask = nullptr;
  int red = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) red += c.at(x, y) == 0xF800;
  // The uncovered pixels are columns 20 to 39 in logical rows 17 to 31 (20 * 15), plus columns 40
  // to 43 over all 32 rows (4 * 32).
  EXPECT_EQ(20 * 15 + 4 * 32, red);
  EXPECT_EQ(64 * 32, c.Count());  // every pixel painted
}

TEST(ChartFill, InstalledIntakeFeedsThePolygonClipper) {
  // This is installed before the POINT list is handed to U_POLY_eClipSegment, which adds edges to
  // the filler.
  CHARTENGINE_vInstall();
  Masks m(100, 100);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, 100, 100, m.scan.data());
  gr_PolyFillStart(f, nullptr, 1);
  // The outline rises to y = 150 on a 100-row canvas.
  std::vector<POINT> v = {{10, 10}, {10, 150}, {60, 150}, {60, 10}, {10, 10}};  // cut at the top
  EXPECT_EQ(GR_STATUS_SUCCESS, U_POLY_eClipSegment(f, v.data(), (S32)v.size()));
  EXPECT_GE(f->gtblnoedges, 2);
  EngineCanvas c(100, 100);
  gr_PolyFillProcess(f, nullptr);
  gr_PolyFillDraw(f, c.ctx(), kWhite, nullptr);
  // 50 columns (10 to 59) times 89 logical rows (11 to 99) gives 4450 pixels.
  EXPECT_EQ(50 * 89, c.Count());  // logical rows 11 to 99
}

// Random polygons, lines and raster modes under random clip rectangles: no
// pixel outside the rectangle changes.
TEST(ChartFill, NothingOutsideTheClipRectangleEverChanges) {
  std::mt19937 rng(4511);
  auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int W = 130, H = 90;
  Masks m(W, H);
  GL_POLYFILL* f = Filler();
  const UCHAR modes[] = {GR_MODE_COPY, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR};
  static const UCHAR bits[8] = {0x3C, 0x7E, 0xFF, 0x81, 0x18, 0x24, 0x42, 0x99};
  gr_InitPattern(bits, 44, 8, 8, 8);
  for (int round = 0; round < 300; ++round) {
    EngineCanvas c(W, H, 0x1234);
    gr_PolyFillInit(f, W, H, m.scan.data());
    // The rectangle may start off the canvas or have a zero or negative size.
    const SINT cx = r(-10, W), cy = r(-10, H), cw = r(-30, 60), ch = r(-30, 60);
    gr_SetClipArea(c.ctx(), cx, cy, cw, ch);
    // The bounds are read back from the context after it settles the rectangle, so the check uses
    // what the context actually holds.
    const PIXELPOS lo = c->cliporig, hi = c->cliplim;
    gr_SetGMode(c.ctx(), modes[r(0, 3)]);
    // This colour applies to the lines drawn after the fill, which passes its own colour.
    Colour(c.ctx(), r(1, 7));
    if (r(0, 1)) {
      gr_SetPatternType(c.ctx(), 44);
      gr_SetPatternStatus(c.ctx(), 1);
    }
    std::vector<SINT> poly;
    const int n = r(3, 9);
    for (int i = 0; i < n; ++i) poly.insert(poly.end(), {r(-40, W + 40), r(-40, H + 40)});
    poly.insert(poly.end(), {poly[0], poly[1]});
    Fill(c, f, {poly}, r(1, 7));
    // The pattern is turned off so that lines only use one when the branch below switches it on.
    gr_SetPatternStatus(c.ctx(), 0);
    if (r(0, 1)) {
      gr_SetDrawingTool(c.ctx(), BRUSH);
      gr_SetPixelSize(c.ctx(), r(1, 4));
    }
    if (r(0, 2) == 0) {
      gr_SetPatternType(c.ctx(), 0);
      gr_SetPatternIndex(c.ctx(), r(254, 255));
      gr_SetPatternStatus(c.ctx(), 1);
    }
    gr_SetAbsPenPos(c.ctx(), r(-50, W + 50), r(-50, H + 50));
    for (int i = 0; i < 6; ++i) gr_DrawAbsLine(c.ctx(), r(-50, W + 50), r(-50, H + 50));
    gr_SmartDrawLine(c.ctx(), 1, r(-50, W + 50), r(-50, H + 50), r(-50, W + 50), r(-50, H + 50));
    gr_DrawArc(c.ctx(), r(-20, 20), r(-20, 20), r(0, 6), r(0, 12), r(1, 60));
    gr_DrawRectangle(c.ctx(), r(-20, W), r(-20, H), r(-40, 60), r(-40, 60));
    gr_SetPixel(c.ctx(), r(-5, W + 5), r(-5, H + 5));
    // px takes canvas rows, the same coordinates as cliporig and cliplim.
    for (int row = 0; row < H; ++row)
      for (int x = 0; x < W; ++x)
        if (x < lo.px || x > hi.px || row < lo.py || row > hi.py)
          ASSERT_EQ(0x1234, c.px(x, row)) << "round " << round << " at " << x << "," << row;
  }
}

TEST(ChartFill, GoldenFills) {
  const int W = 256, H = 96;
  EngineCanvas c(W, H);
  Masks m(W, H);
  GL_POLYFILL* f = Filler();
  gr_PolyFillInit(f, W, H, m.scan.data());
  GR_CONTEXT* gc = c.ctx();
  // Top row of cells (y 48-95): closed square, unclosed square, a hole, two
  // overlapping squares, past the right edge of a clip rectangle, patterned.
  Fill(c, f, {Square(4, 52, 36, 84)}, kWhite);
  // The unclosed square draws nothing, leaving its cell empty in the golden image.
  Fill(c, f, {Square(44, 52, 76, 84, false)}, kWhite);
  Fill(c, f, {Square(84, 52, 116, 84), Square(92, 60, 108, 76)}, kGreen);
  Fill(c, f, {Square(124, 52, 146, 74), Square(134, 62, 156, 84)}, kYellow);
  // The clip rectangle covers columns 164 to 193, while the polygon reaches x = 230.
  gr_SetClipArea(gc, 164, 48, 30, 48);
  Fill(c, f, {{164, 52, 230, 60, 200, 90, 170, 84, 164, 52}}, kCyan);
  // The full canvas is restored before the patterned fill.
  gr_SetClipArea(gc, 0, 0, W, H);
  static const UCHAR hatch[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
  gr_InitPattern(hatch, 43, 8, 8, 8);
  gr_SetPatternType(gc, 43);
  gr_SetPatternStatus(gc, 1);
  Fill(c, f, {{214, 52, 250, 60, 236, 92, 214, 52}}, kRed);
  // The pattern is switched off so that the inverse-mask fills below are solid.
  gr_SetPatternStatus(gc, 0);
  // Bottom half: the inverse mask after three polygons, painted blue.
  f->inversefillmask = m.inverse.data();
  gr_PolyFillClearInverseMask(f);
  // Both the three grey fills and the blue inverse paint are limited to the 44 rows at the
  // rectangle's origin.
  gr_SetClipArea(gc, 0, 0, W, 44);
  const std::vector<std::vector<SINT>> three = {
      {10, 4, 80, 10, 60, 40, 10, 4}, {90, 4, 150, 4, 150, 40, 90, 40, 90, 4}, {160, 20, 200, 2, 250, 30, 190, 42, 160, 20}};
  for (const auto& p : three) {
    Fill(c, f, {p}, kGrey);
    gr_PolyFillAddToInverseMask(f);
  }
  gr_PolyFillDrawInverseMask(f, gc, kBlue, nullptr);
  f->inversefillmask = nullptr;
  // The whole canvas is compared against the stored image of this name.
  c.ExpectGolden("chartengine/fills");
}

}  // namespace
