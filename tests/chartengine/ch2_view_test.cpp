// Map zoom and view, conversions between metres and pixels, and ranges.
#include <gtest/gtest.h>

#include "source/chartengine/ch2_view.h"

namespace {

// A map of 500 km by 500 km at 256 file units of resolution (2^22 pixels).
MAPCONTEXT2 Map(int32_t left, int32_t right, int32_t bottom = 5000000, int32_t top = 5500000) {
  MAPCONTEXT2 mc{};
  MAPHEADER2& h = mc.sMapHeader;
  h.iMapId = 0;
  h.slLeftInMercatorMeters = left;
  h.slRightInMercatorMeters = right;
  h.slBottomInMercatorMeters = bottom;
  h.slTopInMercatorMeters = top;
  h.slResolutionX = h.slResolutionY = 256 * 16384;
  h.iMaxScale = 13;
  h.fMinField = 500000.0 / 8192;
  h.sEnvLim = {6, 14};
  return mc;
}

TEST(MapConversions, MetresToPixelsAndBack) {
  const MAPCONTEXT2 mc = Map(1000000, 1500000);
  struct Case {
    POINT metres;
    POINT pixels;
    U32 status;
  } cases[] = {
      {{1000000, 5000000}, {0, 0}, CH2_OK},
      {{1500000, 5500000}, {4194304, 4194304}, CH2_OK},
      {{1250000, 5250000}, {2097152, 2097152}, CH2_OK},
      // (4194304 * -1 - 250000) / 500000, truncated: -8.9 gives -8.
      {{999999, 5000000}, {-8, 0}, CH2_OUTSIDE_MAP},
      // 4194304 * 1 / 500000 = 8.39: 8.
      {{1000001, 5000000}, {8, 0}, CH2_OK},
      {{1000000, 15433199}, {0, 0}, CH2_OUT_OF_RANGE},
      {{-20038301, 5000000}, {0, 0}, CH2_OUT_OF_RANGE},
  };
  for (const auto& c : cases) {
    POINT p{-1, -1};
    EXPECT_EQ(c.status, ch2_MeterToPixel(&mc, &c.metres, &p)) << c.metres.x;
    EXPECT_EQ(c.pixels.x, p.x) << c.metres.x;
    EXPECT_EQ(c.pixels.y, p.y) << c.metres.x;
  }
  const POINT px{2097152, 8};
  POINT m{};
  EXPECT_EQ(CH2_OK, ch2_PixelToMeter(&mc, &px, &m));
  EXPECT_EQ(1250000, m.x);
  EXPECT_EQ(5000001, m.y);  // 8 * 500000 / 4194304 = 0.95: 1
}

TEST(MapConversions, AMapAcrossTheDateLine) {
  const MAPCONTEXT2 mc = Map(19000000, -19000000);
  S32 last = -1;
  for (S32 x : {19000000, 19500000, 20038300, -20038299, -19500000, -19000000}) {
    const POINT m{x, 5000000};
    POINT p{};
    EXPECT_EQ(CH2_OK, ch2_MeterToPixel(&mc, &m, &p)) << x;
    EXPECT_GT(p.x, last) << x;
    last = p.x;
    POINT back{};
    ch2_PixelToMeter(&mc, &p, &back);
    EXPECT_NEAR(x, back.x, 1) << x;
  }
  EXPECT_EQ(4194304, last);
}

TEST(MapConversions, RelativeAndAbsolutePixelsMultiply) {
  MAPCONTEXT2 mc = Map(0, 500000);
  mc.sMapZoom.iScaling = 2;
  mc.sMapView.sPointScreenOrg = {100, 200};
  const POINT rel{-3, 5};
  POINT abs{}, back{};
  ch2_AbsolutePixels(&mc, &rel, &abs);
  EXPECT_EQ(88, abs.x);
  EXPECT_EQ(220, abs.y);
  ch2_RelativePixels(&mc, &abs, &back);
  EXPECT_EQ(-3, back.x);
  EXPECT_EQ(5, back.y);
}

TEST(MapZoom, ScalingLimitsAndView) {
  struct Case {
    SINT scaling;
    U32 status;
    SINT kept;
  } cases[] = {{0, CH2_OK, 0}, {5, CH2_OK, 5}, {13, CH2_OK, 13}, {14, CH2_ZOOM_TOO_FINE, 13}, {-1, CH2_ZOOM_NEGATIVE, -1}};
  for (const auto& c : cases) {
    MAPCONTEXT2 mc = Map(0, 500000);
    EXPECT_EQ(c.status, ch2_CalcMapZoom(&mc, c.scaling, 640, 0)) << c.scaling;
    EXPECT_EQ(c.kept, mc.sMapZoom.iScaling) << c.scaling;
  }
  MAPCONTEXT2 mc = Map(0, 500000);
  ASSERT_EQ(CH2_OK, ch2_CalcMapZoom(&mc, 3, 640, 480));
  EXPECT_EQ(5120, mc.sMapZoom.slGCSizeX);
  EXPECT_EQ(3840, mc.sMapZoom.slGCSizeY);
  EXPECT_EQ(256 << 14, mc.sMapZoom.slMsize);
  BOOL free = 1;
  EXPECT_EQ(CH2_OK, ch2_CalcMapView(&mc, POINT{100, 100}, 10, &free));
  EXPECT_FALSE(free);  // clamped at the corner
  EXPECT_EQ(0, mc.sMapView.sPointScreenOrg.x);
  EXPECT_EQ(80, mc.sMapView.sPointLeftBottom.x);
  EXPECT_EQ(CH2_OK, ch2_CalcMapView(&mc, POINT{1000000, 1000000}, 0, &free));
  EXPECT_TRUE(free);
  EXPECT_EQ(1000000 - 2560, mc.sMapView.sPointScreenOrg.x);
  ch2_CalcChartView(&mc);
  EXPECT_EQ(3 - 14, mc.sChartView.iScaling);
  EXPECT_EQ((UINT32)(1000000 - 2560) >> 14, mc.sChartView.ulViewOrigX);
  EXPECT_EQ(CH2_OUTSIDE_MAP, ch2_CalcMapView(&mc, POINT{5000000, 0}, 0, &free));
  MAPCONTEXT2 none = Map(0, 500000);
  none.sMapHeader.slResolutionX = 0;
  EXPECT_EQ(CH2_ZERO_DIVISOR, ch2_CalcMapZoom(&none, 3, 0, 0));
}

TEST(MapRanges, RoundingAndSnapping) {
  FLOAT r = 0;
  struct { double x, r; } rounds[] = {{3.0, 4.0}, {4.0, 4.0}, {0.3, 0.5}, {1000, 1024}};
  for (const auto& c : rounds) {
    ch2_RoundRange(c.x, &r);
    EXPECT_NEAR(c.r, r, 1e-4) << c.x;  // e^(n * 0.69314718) is a shade below 2^n
  }
  MAPCONTEXT2 mc = Map(0, 500000);
  struct { double range, snapped; } snaps[] = {{0.3, 0.25}, {0.36, 0}, {0.03, 0.03125}, {0.2, 0.25}, {0.9, 1}, {2.6, 3}};
  for (const auto& c : snaps) {
    mc.sMapView.fRange = c.range;
    ASSERT_EQ(CH2_OK, ctk2r_GetViewRange(&mc, &r));
    EXPECT_EQ(c.snapped, r) << c.range;
  }
  mc.sMapHeader.iMapId = -1;
  EXPECT_EQ(CH2_NO_MAP, ctk2r_GetViewRange(&mc, &r));
  EXPECT_EQ(CH2_BAD_STEP, ch2_RoundToMileFrac(1.0, 0, &r));
  ch2_RoundToMileFrac(1.26, 0.25, &r);
  EXPECT_DOUBLE_EQ(1.25, r);
  EXPECT_EQ(CH2_ZERO_DIVISOR, ch2_CalcRatio(1, 0, &r));
  EXPECT_EQ(0.1, ch2_RoundGridStep(0));
  EXPECT_EQ(1, ch2_RoundGridStep(3.0));      // log2 3 = 1.58: 1 + 3 = entry 4
  EXPECT_EQ(2400, ch2_RoundGridStep(1e9));   // never beyond the table
  EXPECT_EQ(CH2_OUT_OF_RANGE, ch2_CalcField(0, 15433199, 0, 0, &r));
  EXPECT_EQ(0.0, r);
}

TEST(MapRanges, AutoRange) {
  FLOAT r = 0;
  EXPECT_EQ(CH2_NO_EXTENT, ch2_AutoRange(1000, 2000, 1000, 2000, 0.5, 640, &r));
  EXPECT_EQ(0.5, r);
  // About 10.8 nautical miles north-south at the equator: half 5.4, rounded
  // up to 8.
  ASSERT_EQ(CH2_OK, ch2_AutoRange(0, 0, 0, 20000, 0.5, 512, &r));
  EXPECT_NEAR(8.0, r, 1e-6);
  FLOAT d = 0;
  const POINT a{0, 0}, b{0, 20000};
  ASSERT_EQ(CH2_OK, ch2_LinearDistance(nullptr, &a, &b, 1, &d));
  EXPECT_NEAR(10.8, d, 0.1);
}

}  // namespace
