// The chart panes' rules and decorations: the look-ahead offset (its
// rectangle, its steadiness and its speed limit), auto range and auto zoom
// by speed, the map offset across the date line, the scale bar and the
// stacked status strings (as golden pictures), and the chart settings'
// defaults, palettes and depth-folder switching.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "source/common/u_convert.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_decor.h"
#include "source/chart/t_chart_draw.h"
#include "source/chart/t_chart_settings.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/u_fonts.h"
#include "tests/chart/chart_test_env.h"
#include "tests/support/golden.h"

using namespace charttest;

namespace {

void SetFloat(const char* key, F32 v) {
  H_DATABASE_bUpdateEverythingFloat(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void SetS32(const char* key, S32 v) { H_DATABASE_bUpdateEverythingS32(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT); }
F32 FloatKey(const char* key) {
  F32 v = -99999.0f;
  H_DATABASE_bFetchFloat(K(key), &v);
  return v;
}

struct Pane : ::testing::Test {
  static void SetUpTestSuite() { U_CONVERT_vInitialiseConversionUtility(); }
};

// The rows of the offset rectangle in an 800 x 600 window: FX 266, FY 165,
// split at the window's diagonal, 36.87 degrees (the vertical factor uses
// H - 105, so the offset jumps there).
TEST_F(Pane, VesselOffsetRectangleRows) {
  const double FX = 266, FY = 165, D = atan(600.0 / 800.0) * 180.0 / M_PI;
  struct Case {
    double a, ox, oy;
  };
  const Case cases[] = {
      {0, FX, 0},
      {D, FX, FX * 0.75},                      // the first row at a = D
      {D + 1e-9, FY / 0.75, FY},               // just past the diagonal: the top edge
      {90, 0, FY},
      {180 - D, -FY * 4.0 / 3.0, FY},
      {180, -FX, 0},
      {180 + D, -FX, -FX * 0.75},
      {270, 0, -FY},
      {360 - D, FY * 4.0 / 3.0, -FY},
      {360, FX, 0},                            // the last row at a = 360
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    double ox = 0, oy = 0;
    T_CHART_vVesselOffsetOnRectangle(c.a, D, FX, FY, &ox, &oy);
    EXPECT_NEAR(c.ox, ox, 1e-6);
    EXPECT_NEAR(c.oy, oy, 1e-6);
  }
}

TEST_F(Pane, VesselOffsetFollowsTheSpeedLimitWithAOneMphHysteresis) {
  NAV_VIEW_INFO v{};
  v.nWindowWidth = 800;
  v.nWindowHeight = 600;
  v.nChartRotation = 0;
  v.fBoatHeading = 0;  // north: a = 90, the top edge
  const S32 ppm = 1 << 16;
  SetU32("SVOS", 1);
  SetFloat("SNOS", 5.0f);
  struct Case {
    F32 sog;
    F32 applied;  // the offset applied by the last draw (OSYS)
    bool result;
    F32 y;  // Mercator metres
  };
  const F32 kFull = 165.0f * 16.0f;
  const Case cases[] = {
      {6.0f, 0, true, kFull},        // above the limit
      {5.0f, 0, true, kFull},        // at it
      {4.9f, 0, true, 0},            // below, no offset applied yet
      {4.9f, kFull, true, kFull},    // below by less than 1 mph: kept
      {4.5f, kFull, true, 0},        // 1.1 mph below: dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sog << " m/s, applied " << c.applied);
    SetFloat("ISOG", c.sog);
    SetFloat("OSXS", 0.0f);
    SetFloat("OSYS", c.applied);
    F32 x = -1, y = -1;
    EXPECT_EQ(c.result, T_CHART_bGetVesselOffsetMMDistance(&v, ppm, &x, &y, FALSE) != FALSE);
    EXPECT_NEAR(0.0f, x, 1e-3);
    EXPECT_NEAR(c.y, y, 1e-3);
  }
  SetU32("SVOS", 0);
  F32 x = -1, y = -1;
  EXPECT_FALSE(T_CHART_bGetVesselOffsetMMDistance(&v, ppm, &x, &y, FALSE));
  EXPECT_EQ(0.0f, y);
}

TEST_F(Pane, VesselOffsetDirectionStaysSteadyAgainstSmallTurns) {
  struct Step {
    F32 last, previous, heading;
    S32 count;
    F32 direction;
    S32 countAfter;
  };
  const Step steps[] = {
      {-380.0f, 0, 47, 5, 47, 0},   // no offset last time: the heading
      {40.0f, 45, 50, 3, 40, 4},    // within 15 degrees: the last direction
      {40.0f, 45, 60, 3, 60, 0},    // 20 degrees off: the heading again
      {40.0f, 40, 45, 9999, 45, 0}, // held too long
      {45.0f, 45, 45, 9999, 45, 10000},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.heading);
    SetFloat("OMLC", s.last);
    SetFloat("OMPC", s.previous);
    SetS32("OMCC", s.count);
    F32 d = -1;
    ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, s.heading, FALSE, &d));
    EXPECT_EQ(s.direction, d);
    S32 n = -1;
    H_DATABASE_bFetchS32(K("OMCC"), &n);
    EXPECT_EQ(s.countAfter, n);
  }
  F32 d = -1;
  EXPECT_FALSE(T_CHART_bGetVesselOffsetAngle(TRUE, 10, FALSE, &d));
}

TEST_F(Pane, AutoRangeAndAutoZoomScales) {
  const POINT boat{1000, 2000};
  struct Case {
    S32 dx, dy, scale;
  };
  const Case cases[] = {
      {0, 0, 10},             // the destination at the boat: both axes at a distance of 1
      {20000, 0, 18},         // 17 by the x axis, then one added
      {2000000, 0, 24},       // 19 to 25 stay
      {40000000, 0, 25},      // 28, limited to 25
      {0, 500000, 22},        // y: 495 pixels for 500 km
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    const POINT dest{boat.x + c.dx, boat.y + c.dy};
    EXPECT_EQ(c.scale, T_CHART_nAutoRangeScale(800, 600, &boat, &dest));
  }
  struct Speed {
    double mph;
    S32 scale;
  };
  for (const Speed& s : {Speed{5.9, 0}, Speed{6, 13}, Speed{20, 13}, Speed{20.1, 14}, Speed{49, 14}, Speed{49.1, 15}})
    EXPECT_EQ(s.scale, T_CHART_nAutoZoomScaleForMph(s.mph)) << s.mph;
}

TEST_F(Pane, MapOffsetWrapsAcrossTheDateLineAndClampsY) {
  struct Case {
    S32 north, east;
    POINT centre, expected;
    bool offset;
  };
  const Case cases[] = {
      {0, 0, {20000000, 100}, {20000000, 100}, false},
      {0, 100000, {20000000, 100}, {-19976600, 100}, true},
      {0, -100000, {-20000000, 100}, {19976600, 100}, true},
      {900000, 0, {5, 15000000}, {5, 15433198}, true},
      {-900000, 0, {5, -15000000}, {5, -15433198}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.north << ", " << c.east);
    SetS32("SCOT", c.north);
    SetS32("SCON", c.east);
    POINT out{0, 0};
    EXPECT_EQ(c.offset, T_CHART_bApplyMapOffset(&c.centre, &out) != FALSE);
    EXPECT_EQ(c.expected.x, out.x);
    EXPECT_EQ(c.expected.y, out.y);
  }
  SetS32("SCOT", 0);
  SetS32("SCON", 0);
}

// The scale bar at the left edge and the status strings at the top right of
// an 800 x 600 pane, as the chart view draws them; a missing first string
// lets the second take the top line; nothing of the scale bar in
// point-of-sale mode.
TEST_F(Pane, ScaleBarAndStackedStrings) {
  static U16 s_buffer[800 * 600];
  BITMAP b;
  G_BUFFERS_pCreateBitmap(800, 600, &b, s_buffer);
  static const char* const kOne[NUMBER_OF_LANGUAGES] = {"Map Offset Active"};
  static const char* const kTwo[NUMBER_OF_LANGUAGES] = {"Loading Charts"};
  static const char* const kThree[NUMBER_OF_LANGUAGES] = {"Overzoom"};
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = CHART_VIEW_PRIORITY;
  ws.drawWindow = WINDOW_LOCATION{0, 599, 799, 0};
  NAV_VIEW_INFO v{};
  v.pBitmap = &b;
  v.nChartScale = 16;
  v.nPixelsPerMMM = 1 << 16;
  v.ptCenterMM = {0, 6532084};
  SetBool("ICAC", FALSE);
  SetU32("IPCG", 0);
  // The overlays' table stands in: 2 km at every scale.
  T_NAV_pGetScaleBarLengths_Install(+[](S32) -> const SCALE_BAR_LENGTHS* {
    static const SCALE_BAR_LENGTHS s_bar = {"2", "2", "2", "km", 2000};
    return &s_bar;
  });
  struct Case {
    const char* name;
    DB_TEXT_RECORD s1, s2, s3;
  };
  const Case cases[] = {{"chart/pane_strings_three", kOne, kTwo, kThree}, {"chart/pane_strings_second_third", nullptr, kTwo, kThree}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    G_BMP_vSet(&b, 0x8410);
    T_CHART_vRenderChartScale(&v, 2, 300, std_11x14_font_def_ptr.load());
    T_CHART_vDrawUpperRightStrings(&b, &ws, 800, c.s1, c.s2, c.s3);
    // A screen bitmap holds its top row first.
    ExpectMatchesGolden(s_buffer, 800, 600, 800, c.name);
  }
  SetU32("CCST", 6);  // point of sale
  SetU32("IPCG", 1);
  G_BMP_vSet(&b, 0x8410);
  T_CHART_vRenderChartScale(&v, 2, 300, std_11x14_font_def_ptr.load());
  EXPECT_TRUE(std::all_of(s_buffer, s_buffer + 800 * 600, [](U16 p) { return p == 0x8410; }));
  SetU32("IPCG", 0);
  SetU32("CCST", 4);
  // No table: no bar.
  T_NAV_pGetScaleBarLengths_Install(nullptr);
  G_BMP_vSet(&b, 0x8410);
  T_CHART_vRenderChartScale(&v, 2, 300, std_11x14_font_def_ptr.load());
  EXPECT_TRUE(std::all_of(s_buffer, s_buffer + 800 * 600, [](U16 p) { return p == 0x8410; }));
}

TEST_F(Pane, FactoryDefaultsRewriteEveryChartSettingAtPriorityTwo) {
  T_CHART_vSetDefaultSettings(FALSE);
  SetU32("SCMB", 2);
  SetU32("CALT", 80);
  SetU32("SCSL", 3);
  T_CHART_vSetDefaultSettings(FALSE);  // saved and user values win over the start's defaults
  EXPECT_EQ(2u, U32Key("SCMB"));
  EXPECT_EQ(80u, U32Key("CALT"));
  T_CHART_vSetDefaultSettings(TRUE);
  struct Case {
    const char* key;
    U32 value;
  };
  for (const Case& c : {Case{"SCMB", 1}, Case{"SCDL", 3}, Case{"SCSN", 1}, Case{"SCCL", 1}, Case{"SCDC", 4},
                        Case{"CCAB", 1}, Case{"CALT", 50}, Case{"CACR", 1}, Case{"CART", 50}, Case{"SCSL", 0}})
    EXPECT_EQ(c.value, U32Key(c.key)) << c.key;
  BOOLEAN b = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(K("SCSS"), &b));
  EXPECT_TRUE(b);
  EXPECT_GT(FloatKey("SCSD"), 0.0f);
  EXPECT_EQ(0.0f, FloatKey("SCHD"));
}

TEST_F(Pane, PalettesLoadTheirColourSections) {
  struct Case {
    U32 palette;
    COLOR nav0, carto0, carto15;
  };
  for (const Case& c : {Case{1, 0xFFFF, 0x0000, 0xFFFF}, Case{2, 0x2815, 0xDED5, 0x2815}, Case{3, 0x0000, 0xDED5, 0x0000},
                        Case{0, 0xFFFF, 0x0000, 0xFFFF}}) {
    SCOPED_TRACE(c.palette);
    T_CHART_vHandlePaletteChange(c.palette);
    EXPECT_EQ(c.nav0, (COLOR)gCOLOR_pcolColorTable[96]);
    EXPECT_EQ(c.carto0, (COLOR)gCOLOR_pcolColorTable[148]);
    EXPECT_EQ(c.carto15, (COLOR)gCOLOR_pcolColorTable[163]);
    EXPECT_EQ(0x0000, (COLOR)gCOLOR_pcolColorTable[195]);
  }
}

TEST_F(Pane, DepthFolderSwitchingWithoutFolders) {
  T_CHART_vResetDepthora();
  // Satellite base 37 with 80 % opacity still shows it whole.
  SetU32("CALT", 80);
  T_CHART_vHandleBaseLayerMail(37, FALSE);
  EXPECT_EQ(255, T_CHART_Depthora(FALSE).u8UserDataAlpha);
  EXPECT_EQ(1u, T_CHART_Depthora(FALSE).u32SatelliteMapOption);
  // A right-pane overlay change under satellite base 38 only sets option 2.
  SetU32("CARB", 38);
  const CHART_DEPTHORA_SIDE before = T_CHART_Depthora(TRUE);
  T_CHART_vHandleOverlayLayerMail(3, TRUE);
  EXPECT_EQ(2u, T_CHART_Depthora(TRUE).u32SatelliteMapOption);
  EXPECT_EQ(before.u32OverlayLayeridx, T_CHART_Depthora(TRUE).u32OverlayLayeridx);
  // Opacity percent to 0..255.
  T_CHART_vHandleOpacityMail(100, FALSE);
  EXPECT_EQ(255, T_CHART_Depthora(FALSE).u8UserDataAlpha);
  T_CHART_vHandleOpacityMail(50, FALSE);
  EXPECT_EQ(127, T_CHART_Depthora(FALSE).u8UserDataAlpha);
  // Contour following with no folders and no lake chart: one empty path.
  char paths[16];
  memset(paths, 'x', sizeof paths);
  EXPECT_EQ(1, T_CHART_nGetFTCPaths(paths));
  EXPECT_EQ('\0', paths[0]);
}

}  // namespace
