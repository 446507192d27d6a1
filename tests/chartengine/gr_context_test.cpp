// The drawing context: set-up, pen, clip area, colours, registries and the
// rotation context, as exact results.
#include <gtest/gtest.h>

#include "source/chartengine/chartengine_install.h"
#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_context.h"
#include "source/core/core_upcalls.h"
#include "source/graphics/g_bitmap.h"
#include "tests/chartengine/engine_canvas.h"

namespace {

TEST(ChartContext, InitBindsTheBufferWithItsOwnPitch) {
  std::vector<U32> buf(4 * 5);
  GR_CONTEXT gc{};
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_InitGC(&gc, 7, 5, buf.data()));
  EXPECT_EQ(4, gc.scrdim.rowsize);  // 7 pixels: rows of 4 words
  EXPECT_EQ(5, gc.scrdim.nrows);
  EXPECT_EQ(16u * 5, gc.nbytes);
  EXPECT_EQ(0xFFFFu, gc.colour);
  EXPECT_EQ(6, gc.cliplim.px);
  EXPECT_EQ(4, gc.cliplim.py);
  PIXELPOS p;
  gr_GetLogicPosition(&gc, &p);
  EXPECT_EQ(0, p.px);
  EXPECT_EQ(4, p.py);  // the pen starts at the top-left corner
}

TEST(ChartContext, StatusWordsAndPenPositions) {
  EngineCanvas c(100, 50);
  GR_CONTEXT* gc = c.ctx();
  struct Case {
    const char* what;
    ERRORCODE result;
  };
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetAbsPenPos(gc, 0, 0));
  EXPECT_EQ(49, gc->cp.py);  // logical row 0 is the bottom buffer row
  EXPECT_EQ(GR_STATUS_CLIPPED, gr_SetAbsPenPos(gc, -1, 0));
  EXPECT_EQ(-1, gc->cp.px);  // stored all the same
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetRelPenPos(gc, 11, 3));
  EXPECT_EQ(10, gc->cp.px);
  EXPECT_EQ(46, gc->cp.py);
  EXPECT_EQ(GR_ERROR_PIXEL_SIZE, gr_SetPixelSize(gc, 0));
  EXPECT_EQ(1, gc->PixelSize);
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetDrawingTool(gc, BRUSH));
  EXPECT_EQ(GR_STATUS_XOR_WITH_BRUSH, gr_SetGMode(gc, GR_MODE_XOR));
  EXPECT_EQ(GR_MODE_XOR, gc->mode);
  EXPECT_EQ(GR_STATUS_BRUSH_WITH_XOR, gr_SetDrawingTool(gc, BRUSH));
  EXPECT_EQ(GR_ERROR_OUT_OF_RANGE, gr_SetPrintingDirection(gc, 360));
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetPrintingDirection(gc, 359));
  EXPECT_EQ(359, gc->PrintDir);
}

TEST(ChartContext, ClipAreaIsOrderedAndPulledOntoTheBuffer) {
  struct Case {
    SINT x, y, w, h;
    ERRORCODE result;
    SINT left, top, right, bottom;
  } cases[] = {
      {10, 0, 20, 5, GR_STATUS_SUCCESS, 10, 45, 29, 49},
      {-5, 0, 20, 5, GR_STATUS_CLIPPED, 0, 45, 14, 49},
      {10, 10, 0, 0, GR_STATUS_SUCCESS, 9, 39, 10, 40},  // zero sizes: two columns, two rows
      {10, 10, -3, -2, GR_STATUS_SUCCESS, 6, 39, 10, 42},
      {90, 40, 20, 20, GR_STATUS_CLIPPED, 90, 0, 99, 9},
      {200, 0, 5, 5, GR_STATUS_CLIPPED, 200, 45, 99, 49},  // wholly outside: not rejected
  };
  for (const Case& k : cases) {
    EngineCanvas c(100, 50);
    EXPECT_EQ(k.result, gr_SetClipArea(c.ctx(), k.x, k.y, k.w, k.h)) << k.x << "," << k.y;
    EXPECT_EQ(k.left, c->cliporig.px) << k.x;
    EXPECT_EQ(k.top, c->cliporig.py) << k.x;
    EXPECT_EQ(k.right, c->cliplim.px) << k.x;
    EXPECT_EQ(k.bottom, c->cliplim.py) << k.x;
  }
}

TEST(ChartContext, ColoursComeFromTheChartPaletteWithinItsSize) {
  EngineCanvas c(8, 8);
  GR_CONTEXT* gc = c.ctx();
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetColor(gc, kRed));
  EXPECT_EQ(0xF800u, gr_GetColor(gc));
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetColor(gc, -1));
  EXPECT_EQ(0x7FFFFFFFu, gr_GetColor(gc));
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetColor(gc, (S32)(0x80000000u | 0x1234u)));
  EXPECT_EQ(0x1234u, gr_GetColor(gc));
  // Beyond the 48 chart colours: refused, the colour kept.
  EXPECT_EQ(GR_ERROR_OUT_OF_RANGE, gr_SetColor(gc, GR_PALETTE_ENTRIES));
  EXPECT_EQ(GR_ERROR_OUT_OF_RANGE, gr_SetColor(gc, 100000));
  EXPECT_EQ(0x1234u, gr_GetColor(gc));
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetColor(gc, GR_PALETTE_ENTRIES - 1));
}

TEST(ChartContext, RegistriesRefuseNumbersBeyondThem) {
  EngineCanvas c(8, 8);
  GR_CONTEXT* gc = c.ctx();
  gr_InstallBuiltinFonts();
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetFontType(gc, 1));
  EXPECT_EQ(GR_ERROR_FONT_NUMBER, gr_SetFontType(gc, 70));
  EXPECT_EQ(1, gc->fntattrib.Ftyp);  // kept
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetFontType(gc, 69));
  EXPECT_EQ(nullptr, gc->fntattrib.Fptr);  // never filled
  EXPECT_EQ(GR_ERROR_FONT_NUMBER, gr_AddFont(gr_GetFont(0), 70));
  EXPECT_EQ(6, gr_GetFontWidth(1));
  EXPECT_EQ(11, gr_GetFontHeight(1));
  EXPECT_EQ(3, gr_GetFontDescender(2));
  EXPECT_EQ(0, gr_GetFontWidth(70));
  EXPECT_EQ(0, gr_GetFontWidth(-1));
  static const UCHAR bits[8] = {0x0F};
  EXPECT_EQ(GR_ERROR_OUT_OF_RANGE, gr_InitPattern(bits, 50, 8, 8, 8));
  EXPECT_EQ(GR_ERROR_OUT_OF_RANGE, gr_SetPatternType(gc, 50));
  EXPECT_EQ(GR_ERROR_OUT_OF_RANGE, gr_InitBitmap(gc, bits, 100, 2, 2, 2, 1));
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_InitPattern(bits, 48, 8, 8, 8));
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetPatternType(gc, 48));
  EXPECT_EQ(bits, gc->ptrnattrib.ptr);
  EXPECT_EQ(8, gc->ptrnattrib.bytes);
}

TEST(ChartContext, FontDescriptorsOfTheBuiltInFonts) {
  struct Case {
    SINT (*init)(FONT*);
    const char* name;
    SINT w, h, block, row, descender;
  } cases[] = {
      {fnt_INIT_Zavidodas06x09, "Zavidodas06x09", 6, 9, 10, 1, 2},
      {fnt_INIT_Zavidodas06x11, "Zavidodas06x11", 6, 11, 12, 1, 2},
      {fnt_INIT_Zavidodas09x15, "Zavidodas09x15", 9, 15, 31, 2, 3},
  };
  for (const Case& k : cases) {
    FONT f{};
    EXPECT_EQ(0, k.init(&f));
    EXPECT_STREQ(k.name, reinterpret_cast<const char*>(f.FontDescr));
    EXPECT_EQ(k.w, f.PixWidth);
    EXPECT_EQ(k.h, f.PixHeight);
    EXPECT_EQ(k.block, f.BlockSize);
    EXPECT_EQ(k.row, f.RowSize);
    EXPECT_EQ(0, f.FirstChar);
    EXPECT_EQ(255, f.LastChar);
    EXPECT_EQ(k.descender, f.Descender);
    EXPECT_EQ(1, k.init(nullptr));
    // The body: offsets of codes without a glyph point to the blank block.
    EXPECT_EQ(1028u, (U32)f.TablePtr[0] | ((U32)f.TablePtr[1] << 8));
    EXPECT_EQ(0xFF, f.TablePtr[1024]);
  }
}

TEST(ChartContext, RotationQuadrantsResidualsAndPoints) {
  struct Case {
    double angle;
    SINT quadrant;
    double residualDeg;
    SINT sin, cos;
  } cases[] = {
      {0, 1, 0, 0, 1024},      {-45, 1, -45, -724, 724}, {45, 2, -45, 724, 724},    {90, 2, 0, 1024, 0},
      {135, 3, -45, 724, -724}, {180, 3, 0, 0, -1024},    {-180, 3, 0, 0, -1024},   {270, 4, 0, -1024, 0},
      {-360, 1, 0, 0, 1024},   {725, 1, 5, 89, 1020},    {-135, 4, -45, -724, -724},
  };
  for (const Case& k : cases) {
    GP_ROTCONTEXT rc{};
    gr_SetRotationAngle(&rc, k.angle);
    EXPECT_EQ(k.quadrant, rc.Quadrant) << k.angle;
    EXPECT_NEAR(k.residualDeg * 0.017453292520882225, rc.AngleNorm, 1e-12) << k.angle;
    EXPECT_EQ(k.sin, rc.IntSinAngle) << k.angle;
    EXPECT_EQ(k.cos, rc.IntCosAngle) << k.angle;
  }
  GP_ROTCONTEXT rc{};
  gr_SetRotationAngle(&rc, 90);
  SINT x, y;
  gr_RotatePoint(&rc, 10, 0, &x, &y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(10, y);
  gr_PutStraightPoint(&rc, x, y, &x, &y);
  EXPECT_EQ(10, x);
  EXPECT_EQ(0, y);
  // Half away from zero on both sides.
  EXPECT_EQ(1, gr_RoundRotation(512));
  EXPECT_EQ(-1, gr_RoundRotation(-512));
  EXPECT_EQ(0, gr_RoundRotation(511));
  EXPECT_EQ(0, gr_RoundRotation(-511));
  gr_SetRotationAreaDestOrg(&rc, 5, 6);
  gr_SetRotationAngle(&rc, 360);
  EXPECT_EQ(0, rc.RotAreaDestOrg[0]);
  gr_SetCenterOfRotation(&rc, 3, 4);
  gr_ResetRotationContext(&rc);
  EXPECT_EQ(1, rc.Quadrant);
  EXPECT_EQ(1024, rc.IntCosAngle);
  EXPECT_EQ(0, rc.CenterX);
}

// The platform set-up installs the engine's palette (colour table from
// entry 148: engine colour 31 is entry 179, bitmap code 15 entry 163) and
// its three fonts.
TEST(ChartContext, PlatformSetUpInstallsPaletteAndFonts) {
  CHARTENGINE_vInstall();
  gr_AddFont(nullptr, 0);
  H_PLATFORM_vSetupChartPalette();
  H_PLATFORM_vSetupChartFonts();
  const COLOR saved179 = gCOLOR_pcolColorTable[179], saved163 = gCOLOR_pcolColorTable[163];
  gCOLOR_pcolColorTable[179] = 0xC5F7;
  gCOLOR_pcolColorTable[163] = 0x1234;
  std::vector<U32> buf(4);
  GR_CONTEXT gc{};
  gr_InitGC(&gc, 2, 4, buf.data());
  EXPECT_EQ(GR_STATUS_SUCCESS, gr_SetColor(&gc, 31));
  EXPECT_EQ(0xC5F7u, gr_GetColor(&gc));
  EXPECT_EQ(0x1234, gr_PaletteColour(15));
  gCOLOR_pcolColorTable[179] = saved179;
  gCOLOR_pcolColorTable[163] = saved163;
  const char* names[3] = {"Zavidodas06x09", "Zavidodas06x11", "Zavidodas09x15"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(nullptr, gr_GetFont(i));
    EXPECT_STREQ(names[i], reinterpret_cast<const char*>(gr_GetFont(i)->FontDescr));
  }
}

}  // namespace
