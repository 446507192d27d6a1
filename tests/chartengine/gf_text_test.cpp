// Text in the three built-in fonts and 4-bit bitmaps: advances, widths,
// guards, and golden grids of text directions and bitmap orientations.
#include <gtest/gtest.h>

#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_raster.h"
#include "tests/chartengine/engine_canvas.h"

namespace {

class ChartText : public ::testing::Test {
 protected:
  void SetUp() override { gr_InstallBuiltinFonts(); }
};

TEST_F(ChartText, AdvancesAlongThePrintingDirection) {
  struct Case {
    SINT angle, w, h, zx, zy, dx, dy;
  } cases[] = {
      {0, 6, 11, 1, 1, 6, 0},    {45, 6, 11, 1, 1, 6, 6},      {61, 6, 11, 1, 1, 6, 11},  {62, 6, 11, 1, 1, 6, 11},
      {90, 6, 11, 1, 1, 0, 11},  {135, 6, 11, 1, 1, -6, 6},    {180, 6, 11, 1, 1, -6, 0}, {225, 6, 11, 1, 1, -6, -6},
      {270, 6, 11, 1, 1, 0, -11}, {315, 6, 11, 1, 1, 6, -6},   {30, 6, 9, 2, 3, 12, 7},   {100, 6, 11, 1, 1, -2, 11},
  };
  for (const Case& k : cases) {
    SINT dx, dy;
    gf_ComputeNewCurPosInHorMode(k.angle, k.w, k.h, k.zx, k.zy, &dx, &dy);
    EXPECT_EQ(k.dx, dx) << k.angle;
    EXPECT_EQ(k.dy, dy) << k.angle;
  }
}

TEST_F(ChartText, WidthsAndSizes) {
  EngineCanvas c(10, 10);
  GR_CONTEXT* gc = c.ctx();
  gr_SetFontType(gc, 0);
  gr_SetFontZoom(gc, 2, 3);
  PIXELDIM size{};
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_StringPixelDim(gc, "123", &size));
  EXPECT_EQ(36, size.pw);
  EXPECT_EQ(27, size.ph);
  gr_SetFontDirection(gc, 2);
  EXPECT_EQ(GR_ERROR_OUT_OF_RANGE, gr_StringPixelDim(gc, "123", &size));
  gr_SetFontDirection(gc, 0);
  gr_SetFontZoom(gc, 1, 1);
  gr_SetFontType(gc, 1);
  const char counted[] = {3, 'a', 'b', 'c', 'x', 0};
  EXPECT_EQ(18, gr_GetPStrLen(gc, counted, 'L'));
  EXPECT_EQ(0, gr_GetPStrLen(gc, "\0", 'l'));
  EXPECT_EQ(24, gr_GetPStrLen(gc, "abcd", 's'));
  EXPECT_EQ(0, gr_GetPStrLen(gc, "", 'S'));
  EXPECT_EQ(-1, gr_GetPStrLen(gc, "abc", 'x'));
}

TEST_F(ChartText, GlyphCellAndPen) {
  EngineCanvas c(40, 40);
  GR_CONTEXT* gc = c.ctx();
  gr_SetFontType(gc, 1);
  Colour(gc, kWhite);
  gr_SetAbsPenPos(gc, 10, 20);
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_PrintString(gc, "8"));
  PIXELPOS pen;
  gr_GetLogicPosition(gc, &pen);
  EXPECT_EQ(16, pen.px);
  EXPECT_EQ(20, pen.py);
  // The opaque cell: columns 10-15, rows 20-30 hold the glyph and palette 0.
  int white = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (c.at(x, y) == 0xFFFF) {
        ++white;
        EXPECT_TRUE(x >= 10 && x <= 15 && y >= 20 && y <= 30) << x << "," << y;
      }
  EXPECT_GT(white, 8);
  // Opaque clear pixels take palette entry 0, transparent ones stay.
  EngineCanvas o(20, 20, 0x1111), t(20, 20, 0x1111);
  for (EngineCanvas* e : {&o, &t}) {
    gr_SetFontType(e->ctx(), 1);
    gr_SetTranspAttr(e->ctx(), e == &t ? 1 : 0, 0);
    gr_SetAbsPenPos(e->ctx(), 2, 2);
    gr_PrintString(e->ctx(), "\x01");  // no glyph of its own: the blank block
  }
  EXPECT_EQ(6 * 11, o.Count(0x1111));
  EXPECT_EQ(0, t.Count(0x1111));
}

TEST_F(ChartText, LeftwardTextReadsFromItsFarEnd) {
  EngineCanvas ab(60, 20), a(60, 20), b(60, 20);
  for (EngineCanvas* e : {&ab, &a, &b}) {
    gr_SetFontType(e->ctx(), 1);
    gr_SetTranspAttr(e->ctx(), 1, 0);
    gr_SetPrintingDirection(e->ctx(), 180);
    gr_SetAbsPenPos(e->ctx(), 30, 4);
  }
  gr_PrintString(ab.ctx(), "AB");
  gr_PrintString(b.ctx(), "B");  // B first at the pen...
  gr_PrintString(b.ctx(), "A");  // ...then A to its left
  EXPECT_EQ(b.Pixels(), ab.Pixels());
  EXPECT_EQ(18, ab->cp.px);
}

TEST_F(ChartText, CodesAndNumbersBeyondTheTablesDrawNothing) {
  EngineCanvas c(40, 40);
  GR_CONTEXT* gc = c.ctx();
  static FONT narrow;
  fnt_INIT_Zavidodas06x11(&narrow);
  narrow.LastChar = 0x7A;
  gr_AddFont(&narrow, 30);
  gr_SetFontType(gc, 30);
  gr_SetAbsPenPos(gc, 2, 2);
  EXPECT_EQ(GR_STATUS_CLIPPED, gr_PrintString(gc, "\xE9"));
  EXPECT_EQ(0, c.Count());
  EXPECT_EQ(2, gc->cp.px);
  static const UCHAR two[2 * 2] = {0x12, 0x34, 0x56, 0x78};
  gr_InitBitmap(gc, two, 40, 2, 2, 2, 2);
  EXPECT_EQ(GR_STATUS_CLIPPED, gr_PrintBitmapWithType(gc, 40, 2));
  EXPECT_EQ(GR_ERROR_OUT_OF_RANGE, gr_PrintBitmapWithType(gc, 100, 0));
  EXPECT_EQ(0, c.Count());
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_PrintBitmapWithType(gc, 40, 1));
  EXPECT_EQ(4, c.Count());  // the second bitmap: one byte a row, codes 5, 6 and 7, 8
}

TEST_F(ChartText, TurnedZoomedBitmapCoversItsTurnedCells) {
  static const UCHAR bmp[2 * 3] = {0x11, 0x10, 0x11, 0x10, 0x11, 0x10};  // 3 x 3 of code 1
  EngineCanvas c(20, 20);
  GR_CONTEXT* gc = c.ctx();
  gr_InitBitmap(gc, bmp, 41, 3, 3, 6, 1);
  gr_SetBitmapDirection(gc, 1);
  gr_SetBitmapZoom(gc, 2, 1);
  gr_SetAbsPenPos(gc, 5, 15);
  gr_PrintBitmapWithType(gc, 41, 0);
  EXPECT_EQ(3 * 6, c.Count());
  for (int x = 5; x <= 7; ++x)
    for (int row = 4; row <= 9; ++row) EXPECT_EQ(0xFFFF, c.px(x, row)) << x << "," << row;
  EXPECT_EQ(5, gc->cp.px);  // the pen stays
  // A zoom of 0 counts as 1.
  EngineCanvas z(20, 20);
  gr_InitBitmap(z.ctx(), bmp, 41, 3, 3, 6, 1);
  gr_SetBitmapZoom(z.ctx(), 0, 0);
  gr_SetBitmapDirection(z.ctx(), 2);
  gr_SetAbsPenPos(z.ctx(), 10, 10);
  gr_PrintBitmapWithType(z.ctx(), 41, 0);
  EXPECT_EQ(9, z.Count());
  // Transparent colour code 1 leaves the pixels while the flag is set.
  EngineCanvas t(20, 20);
  gr_InitBitmap(t.ctx(), bmp, 41, 3, 3, 6, 1);
  gr_SetTranspAttr(t.ctx(), 1, 1);
  gr_SetAbsPenPos(t.ctx(), 5, 5);
  gr_PrintBitmapWithType(t.ctx(), 41, 0);
  EXPECT_EQ(0, t.Count());
}

TEST_F(ChartText, GoldenText) {
  EngineCanvas c(320, 200, 0x0010);
  GR_CONTEXT* gc = c.ctx();
  gr_SetTranspAttr(gc, 1, 0);
  Colour(gc, kWhite);
  // The three fonts upright.
  const char* samples[3] = {"+12.5-3:07", "Depth 12m Aa", "Buoy 0.5"};
  for (int f = 0; f < 3; ++f) {
    gr_SetFontType(gc, (U32)f);
    gr_SetAbsPenPos(gc, 4, 184 - 18 * f);
    gr_PrintString(gc, samples[f]);
  }
  // Glyph orientations 0 to 3 of the 6 x 11 font, zoom 1.
  gr_SetFontType(gc, 1);
  Colour(gc, kYellow);
  for (int d = 0; d < 4; ++d) {
    gr_SetFontDirection(gc, (UCHAR)d);
    gr_SetAbsPenPos(gc, 150 + 40 * d, d == 2 ? 140 : 175);
    gr_PrintString(gc, "Ab1");
  }
  gr_SetFontDirection(gc, 0);
  // Zoom 2 x 3 and opaque.
  gr_SetTranspAttr(gc, 0, 0);
  Colour(gc, kGreen);
  gr_SetFontZoom(gc, 2, 3);
  gr_SetAbsPenPos(gc, 4, 100);
  gr_PrintString(gc, "Zx9");
  gr_SetTranspAttr(gc, 1, 0);
  gr_SetFontZoom(gc, 1, 1);
  // Printing directions from one centre, 9 x 15 font.
  gr_SetFontType(gc, 2);
  const SINT dirs[] = {0, 45, 90, 180, 315};
  const S32 colours[] = {kWhite, kRed, kGreen, kCyan, kYellow};
  for (int i = 0; i < 5; ++i) {
    Colour(gc, colours[i]);
    gr_SetPrintingDirection(gc, (U32)dirs[i]);
    gr_SetAbsPenPos(gc, 230, 60);
    gr_PrintString(gc, "ABC");
  }
  gr_SetPrintingDirection(gc, 0);
  c.ExpectGolden("chartengine/text");
}

TEST_F(ChartText, GoldenBitmaps) {
  // An 8 x 6 arrow in colour codes 0 (transparent), 2 (red) and 5 (yellow).
  static const char* art[6] = {"00022000", "00222200", "02255220", "22255222", "00055000", "00055000"};
  static UCHAR table[6 * 4];
  for (int r = 0; r < 6; ++r)
    for (int col = 0; col < 8; ++col) {
      // Bottom row first.
      const UCHAR code = (UCHAR)(art[5 - r][col] - '0');
      UCHAR& b = table[r * 4 + col / 2];
      b = (UCHAR)(col % 2 == 0 ? (b & 0x0F) | (code << 4) : (b & 0xF0) | code);
    }
  EngineCanvas c(200, 60, 0x4208);
  GR_CONTEXT* gc = c.ctx();
  gr_InitBitmap(gc, table, 42, 8, 6, 24, 1);
  for (int dir = 0; dir < 4; ++dir) {
    for (int t = 0; t < 2; ++t) {
      gr_SetTranspAttr(gc, t, 0);
      gr_InitBitmap(gc, table, 42, 8, 6, 24, 1);
      gr_SetBitmapDirection(gc, (UCHAR)dir);
      gr_SetAbsPenPos(gc, 12 + 24 * dir, 40 - 24 * t);
      gr_PrintBitmapWithType(gc, 42, 0);
    }
  }
  gr_SetTranspAttr(gc, 1, 0);
  gr_InitBitmap(gc, table, 42, 8, 6, 24, 1);
  gr_SetBitmapZoom(gc, 3, 2);
  gr_SetAbsPenPos(gc, 110, 10);
  gr_PrintBitmapWithType(gc, 42, 0);
  gr_SetBitmapDirection(gc, 1);
  gr_SetAbsPenPos(gc, 150, 50);
  gr_PrintBitmapWithType(gc, 42, 0);
  c.ExpectGolden("chartengine/bitmaps");
}

}  // namespace
