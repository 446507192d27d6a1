// Fixed-point screen geometry, integer trigonometry and position texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "source/navcalc/u_nav.h"

namespace {

const GP_ROTCONTEXT kNoTurn{.IntSinAngle = 0, .IntCosAngle = 1024};
const GP_ROTCONTEXT kQuarterTurn{.IntSinAngle = 1024, .IntCosAngle = 0};  // 90° counter-clockwise

TEST(ScreenProjection, ChartPane) {
  struct CASE {
    POINT in;
    const GP_ROTCONTEXT* rot;
    S32 scale;
    POINT out;
  };
  const POINT centre{400, 300};
  const CASE cases[] = {
      {{16, 32}, nullptr, 65536, {401, 302}},
      {{-8, -9}, nullptr, 65536, {400, 299}},          // -0.5 rounds up, -0.5625 down
      {{4375, 0}, nullptr, 65536, {673, 300}},         // 273.9375
      {{4375, 0}, nullptr, 65551, {673, 300}},         // x16 path: the scale's low 4 bits go
      {{100, 0}, &kQuarterTurn, 1 << 20, {400, 400}},  // east turns to north
      {{100, 50}, &kNoTurn, 1 << 20, {500, 350}},
      {{-300, 700}, &kQuarterTurn, 1 << 21, {-1000, -300}},
      {{0x10000, 0}, nullptr, 0x1000F, {400, 300}},    // 16 x 2^16 x 4096 wraps to 0 in 32 bits
  };
  for (const CASE& c : cases) {
    POINT p = c.in;
    U_NAV_vConvertMMToPixel(&p, c.rot, &centre, c.scale);
    EXPECT_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y << " @" << c.scale;
    EXPECT_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y << " @" << c.scale;
    if (c.rot == nullptr) {
      POINT q = c.in;
      U_NAV_vConvertMMToPixelNoRotation(&q, &centre, c.scale);
      EXPECT_EQ(q.x, p.x);
      EXPECT_EQ(q.y, p.y);
    }
  }
  POINT r{0, 0};
  const POINT before{1000, 0};
  const GP_ROTCONTEXT thirty{.IntSinAngle = 512, .IntCosAngle = 886};
  U_NAV_vRotatePoint(&thirty, &before, &r);
  EXPECT_EQ(r.x, 865);  // (886000 + 512) >> 10
  EXPECT_EQ(r.y, 500);
}

TEST(ScreenProjection, HighwayPane) {
  const POINT centre{400, 200};
  const S32 eye = 1000;
  // Behind the camera: (0, 0) without the centre.
  POINT p{123, -eye};
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, &centre, 1 << 20, eye);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // A surface point at the origin lies eye/2 below the horizon row.
  p = {0, 0};
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, &centre, 1 << 20, eye);
  EXPECT_EQ(p.x, 400);
  EXPECT_EQ(p.y, 200 - eye / 2);
  // The same at the two sides of the x16 threshold.
  for (S32 scale : {262144, 262145}) {
    p = {0, 0};
    U_NAV_vConvertMMToHighwayViewPixel(&p, 0, &kNoTurn, &centre, scale, eye);
    EXPECT_EQ(p.y, 200 - 125) << scale;
  }
  // Perspective: a point ahead at the eye's height lies on the horizon, to
  // the side by x * eye / (y + eye), at a quarter pixel per metre.
  p = {400, 1000};
  U_NAV_vConvertMMToHighwayViewPixel(&p, eye / 2, nullptr, &centre, 0x40000, eye);
  EXPECT_EQ(p.x, 450);
  EXPECT_EQ(p.y, 200);
  p = {-400, 1000};
  U_NAV_vConvertMMToHighwayViewPixel(&p, eye / 2, nullptr, &centre, 0x40000, eye);
  EXPECT_EQ(p.x, 350);
  // With a turn the rotated point is left in place before projection.
  p = {0, -300};
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, &kQuarterTurn, &centre, 1 << 20, eye);
  EXPECT_EQ(p.x, 400 + 300);
  EXPECT_EQ(p.y, 200 - 500);
}

TEST(ScreenProjection, RadarPane) {
  const POINT centre{300, 300};
  POINT p{1000, -1000};
  U_NAV_vConvertMMToRadarPixelNoRotation(&p, &centre, 0.0999f);
  EXPECT_EQ(p.x, 300 + 99);  // toward zero
  EXPECT_EQ(p.y, 300 - 99);
  p = {1000, 0};
  U_NAV_vConvertMMToRadarPixel(&p, &kQuarterTurn, &centre, 0.5f);
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 800);
  p = {INT_MAX, INT_MIN};
  U_NAV_vConvertMMToRadarPixelNoRotation(&p, &centre, 1e10f);  // saturates, no undefined conversion
  EXPECT_EQ(p.x, (S32)((U32)INT_MAX + 300u));
}

TEST(Clipping, BoxClip) {
  struct CASE {
    POINT a, b, outA, outB;
  };
  const CASE cases[] = {
      {{-50, -50}, {50, 50}, {-50, -50}, {50, 50}},      // inside: unchanged
      {{0, 0}, {200, 0}, {0, 0}, {99, 0}},               // one unit inside the crossing
      {{200, 0}, {0, 0}, {99, 0}, {0, 0}},
      {{-300, -300}, {300, 300}, {-100, -100}, {99, 99}},
      {{0, -200}, {0, 200}, {0, -100}, {0, 99}},
      {{200, 200}, {300, 300}, {100, 100}, {100, 100}},  // misses: clamped onto the border
      {{-300, 50}, {-200, 60}, {-100, 60}, {-100, 60}},
  };
  for (const CASE& c : cases) {
    POINT a = c.a, b = c.b;
    U_NAV_vClipLineToBox(&a, &b, -100, 100);
    EXPECT_EQ(a.x, c.outA.x) << c.a.x << "," << c.a.y << "->" << c.b.x << "," << c.b.y;
    EXPECT_EQ(a.y, c.outA.y) << c.a.x << "," << c.a.y << "->" << c.b.x << "," << c.b.y;
    EXPECT_EQ(b.x, c.outB.x) << c.a.x << "," << c.a.y << "->" << c.b.x << "," << c.b.y;
    EXPECT_EQ(b.y, c.outB.y) << c.a.x << "," << c.a.y << "->" << c.b.x << "," << c.b.y;
  }
  // Extreme coordinates: no overflow, the result stays on the box.
  POINT a{INT_MIN, INT_MIN}, b{INT_MAX, INT_MAX};
  U_NAV_vClipLineToBox(&a, &b, -1000, 1000);
  EXPECT_GE(a.x, -1000);
  EXPECT_LE(b.x, 1000);
  EXPECT_LT(a.x, -990);
  EXPECT_GT(b.x, 990);
}

TEST(Clipping, HighwayView) {
  const S32 eye = 1024;
  // Wholly outside the pentagon: FALSE, points untouched.
  POINT a{5000, 0}, b{6000, 100};
  EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&a, &b, &kNoTurn, eye));
  EXPECT_EQ(a.x, 5000);
  EXPECT_EQ(b.y, 100);
  // Behind the near edge.
  a = {0, -900};
  b = {10, -800};
  EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&a, &b, &kNoTurn, eye));
  // Wholly inside: unchanged.
  a = {-100, 0};
  b = {100, 1000};
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&a, &b, &kNoTurn, eye));
  EXPECT_EQ(a.x, -100);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(b.x, 100);
  EXPECT_EQ(b.y, 1000);
  // Straight ahead through the near edge (y = -512) and the apex (y = 4096).
  a = {0, -2000};
  b = {0, 6000};
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&a, &b, &kNoTurn, eye));
  EXPECT_EQ(a.x, 0);
  EXPECT_GE(a.y, -512);
  EXPECT_LE(a.y, -500);
  EXPECT_LT(b.y, 4096);
  EXPECT_GE(b.y, 4080);
  // Turned a quarter turn, the view looks along +x of the caller's frame,
  // and the far end comes back in that frame.
  a = {0, 0};
  b = {6000, 0};
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&a, &b, &kQuarterTurn, eye));
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(b.y, 0);
  EXPECT_GE(b.x, 4080);
  EXPECT_LT(b.x, 4096);
  a = {0, 0};
  b = {-6000, 0};  // from the origin backwards: only up to the near edge
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&a, &b, &kQuarterTurn, eye));
  EXPECT_EQ(b.x, -512);
}

TEST(Clipping, SegmentIntersection) {
  S32 cross = 1;
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {0, 5}, {10, 5}, &cross), 0x7FFFFFFF);
  EXPECT_EQ(cross, 0) << "parallel: the cross product is stored as 0";
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {5, -5}, {5, 5}, &cross), 0x8000);
  EXPECT_EQ(cross, 100);
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {-5, -5}, {-5, 5}, nullptr), -0x8000);
  // Far beyond the segment: saturates.
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {1, 0}, {1 << 30, -1}, {1 << 30, 1}, nullptr), 0x7FFFFFFF);
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {1, 0}, {-(1 << 30), -1}, {-(1 << 30), 1}, nullptr),
            (S32)0x80000000);
  // Products beyond 2^47: both rounded down in precision, the end still found.
  cross = 0;
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({INT_MIN, 0}, {INT_MAX, 0}, {INT_MAX, -(1 << 30)}, {INT_MAX, 1 << 30},
                                             &cross),
            0x10000);
  EXPECT_EQ(cross, 0x7FFFFFFF) << "saturated cross product";
}

TEST(Clipping, DistanceTest) {
  struct CASE {
    POINT v;
    S32 threshold;
    bool within;
  };
  const CASE cases[] = {
      {{3, 4}, 5, true},          {{3, 4}, 4, false},          {{-3, -4}, 5, true},
      {{30000, 40000}, 50000, true}, {{30000, 40000}, 49999, false}, {{0, 70000}, 70000, true},
      {{INT_MIN, 0}, INT_MAX, false}, {{1 << 29, 1 << 29}, INT_MAX, true},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(U_NAV_bDistanceLessThanOrEqual(c.v, c.threshold) != FALSE, c.within) << c.v.x << "," << c.v.y;
  }
}

TEST(ScreenProjection, ScalingTable) {
  const int rows[][2] = {{0, 1019},    {16, 1033},  {32, 1076},  {48, 1149},  {64, 1253},  {80, 1392},
                         {96, 1568},   {112, 1788}, {128, 2055}, {144, 2379}, {160, 2767}, {176, 3231},
                         {192, 3781},  {208, 4434}, {224, 5208}, {240, 6122}, {255, 7129}};
  for (const auto& r : rows) {
    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(r[0] * 65536), r[1]) << r[0];
    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(-r[0] * 65536 - 32767), r[1]) << r[0];
  }
  for (int i = 1; i < 256; i++) EXPECT_LE(au16ScalingMMPerKm[i - 1], au16ScalingMMPerKm[i]) << i;
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(32767), 1019);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(32768), au16ScalingMMPerKm[1]);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(255 * 65536 - 32768), 7129);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(INT_MIN), 7129);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(INT_MAX), 7129);
}

TEST(IntegerTrigonometry, SineCosineLogarithmHeadings) {
  const S32 sines[][2] = {{0, 0}, {30, 32768}, {-30, -32768}, {90, 65536}, {270, -65536}, {450, 65536},
                          {-720, 0}, {150, 32768}, {210, -32768}, {INT_MIN, U_NAV_nIntSin(INT_MIN % 360)}};
  for (const auto& s : sines) EXPECT_EQ(U_NAV_nIntSin(s[0]), s[1]) << s[0];
  EXPECT_EQ(U_NAV_nIntCos(0), 65536);
  EXPECT_EQ(U_NAV_nIntCos(180), -65536);
  EXPECT_EQ(U_NAV_nIntCos(60), 32768);
  const S32 logs[][2] = {{0, 0}, {1, 0}, {-1, 0}, {2, 1}, {3, 1}, {65536, 16}, {-1024, 10}, {INT_MIN, 31}};
  for (const auto& l : logs) EXPECT_EQ(U_NAV_nIntLog2(l[0]), l[1]) << l[0];
  EXPECT_EQ(U_NAV_nIntLog2_S64((S64)1 << 40), 40);
  EXPECT_EQ(U_NAV_nIntLog2_S64(INT64_MIN), 63);
  const int diffs[][3] = {{10, 350, 20}, {350, 10, -20}, {0, 180, 180}, {180, 0, 180}, {0, 359, 1}, {65535, 0, 15}};
  for (const auto& d : diffs) EXPECT_EQ(U_NAV_nHeadingDiff((U16)d[0], (U16)d[1]), d[2]) << d[0] << "-" << d[1];
  const int sums[][3] = {{350, 20, 10}, {5, -10, 355}, {0, -720, 0}, {359, 1, 0}, {0, -32768, 352}};
  for (const auto& s : sums) EXPECT_EQ(U_NAV_nHeadingSum((U16)s[0], (S16)s[1]), s[2]) << s[0] << "+" << s[1];
}

std::string sFormat(DATA_TYPE type, double v, NAV_FORMAT_ENUM f, U32 lang, INFO_POSITION_SPACING space) {
  char text[NAV_POSITION_TEXT_SIZE];
  memset(text, 'x', sizeof text);
  U_NAV_vFormatPosition(type, v, text, f, lang, space);
  return text;
}

TEST(PositionText, Formats) {
  struct CASE {
    DATA_TYPE type;
    double value;
    NAV_FORMAT_ENUM format;
    U32 lang;
    INFO_POSITION_SPACING space;
    const char* text;
  };
  const CASE cases[] = {
      {D_POSITION_LAT, -45.5, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE, "S 45\xBA" "30.000'"},
      {D_POSITION_LAT, -5.5, F_DD_DDDDD, LANGUAGE_ENGLISH, IPS_SPACE, "S 05.50000\xBA"},
      {D_POSITION_LON, 0.0, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_NO_SPACE, "E000\xBA" "00.000'"},
      {D_POSITION_LAT, 0.0, F_DD_MM_SS, LANGUAGE_ENGLISH, IPS_SPACE, "N 00\xBA" "00'00\""},
      {D_POSITION_LON, -11.0898, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE, "W 011\xBA" "05.388'"},
      {D_POSITION_LON, 123.45678, F_DD_DDDDD, LANGUAGE_ENGLISH, IPS_SPACE, "E 123.45678\xBA"},
      {D_POSITION_LAT, 10.51, F_DD_MM_SS, LANGUAGE_ENGLISH, IPS_SPACE, "N 10\xBA" "30'36\""},
      // Seconds that round to 60 carry into the minutes and on into the degrees.
      {D_POSITION_LAT, 10.9999999, F_DD_MM_SS, LANGUAGE_ENGLISH, IPS_SPACE, "N 11\xBA" "00'00\""},
      {D_POSITION_LAT, 10.5 - 0.1 / 3600, F_DD_MM_SS, LANGUAGE_ENGLISH, IPS_SPACE, "N 10\xBA" "30'00\""},
      // Minutes of 59.9995 and more carry into the degrees; just below they do not.
      {D_POSITION_LAT, 10.99999, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE, "N 10\xBA" "59.999'"},
      {D_POSITION_LAT, 10.999999, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE, "N 11\xBA" "00.000'"},
      // The letters of the language passed in.
      {D_POSITION_LON, -3.5, F_DD_MM_MMM, LANGUAGE_FRENCH, IPS_SPACE, "O 003\xBA" "30.000'"},
      {D_POSITION_LAT, -3.5, F_DD_MM_MMM, LANGUAGE_DUTCH, IPS_SPACE, "Z 03\xBA" "30.000'"},
      {D_POSITION_LON, 3.5, F_DD_MM_MMM, 99, IPS_SPACE, "E 003\xBA" "30.000'"},  // unknown language: English
      {D_POSITION_LON, 3.5, (NAV_FORMAT_ENUM)99, 0, IPS_SPACE, "E 003\xBA" "30.000'"},  // unknown format: minutes
      // A huge value is cut to the text's room.
      {D_POSITION_LON, 1e300, F_DD_DDDDD, LANGUAGE_ENGLISH, IPS_SPACE, nullptr},
  };
  for (const CASE& c : cases) {
    const std::string text = sFormat(c.type, c.value, c.format, c.lang, c.space);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text) << c.value;
    } else {
      EXPECT_EQ(text.size(), 2u + 30u);
    }
  }
}

TEST(PositionText, Parsing) {
  struct CASE {
    DATA_TYPE type;
    const char* text;
    U32 lang;
    bool recognised;
    bool written;
    double value;
  };
  const CASE cases[] = {
      {D_POSITION_LAT, "S 45\xBA" "30.000'", LANGUAGE_ENGLISH, true, true, -45.5},
      {D_POSITION_LAT, "N 10\xBA" "30'36\"", LANGUAGE_ENGLISH, true, true, 10.51},
      {D_POSITION_LON, "W 011.50000\xBA", LANGUAGE_ENGLISH, true, true, -11.5},
      {D_POSITION_LON, "E 011.5", LANGUAGE_ENGLISH, true, true, 0.0},  // no degree sign: no value
      {D_POSITION_LON, "E 011\xBA" "30", LANGUAGE_ENGLISH, true, true, 11.0},  // no apostrophe: no minutes
      {D_POSITION_LAT, "X 45\xBA" "30'", LANGUAGE_ENGLISH, false, true, 45.5},
      {D_POSITION_LON, "O 003\xBA" "30.000'", LANGUAGE_FRENCH, true, true, -3.5},
      {D_POSITION_LON, "O 003\xBA" "30.000'", LANGUAGE_ENGLISH, false, true, 3.5},  // not the current language's letter
      {D_POSITION_LAT, "S45\xBA" "30.000'", LANGUAGE_ENGLISH, false, false, 0.0},   // written without the blank
      {D_POSITION_LAT, "S", LANGUAGE_ENGLISH, false, false, 0.0},
      {D_POSITION_LAT, "", LANGUAGE_ENGLISH, false, false, 0.0},
  };
  for (const CASE& c : cases) {
    double v = 777.0;
    EXPECT_EQ(U_NAV_bParsePosition(c.type, c.text, &v, F_DD_MM_MMM, c.lang) != FALSE, c.recognised) << c.text;
    if (c.written) {
      EXPECT_NEAR(v, c.value, 1e-12) << c.text;
    } else {
      EXPECT_EQ(v, 777.0) << c.text;
    }
  }
  // Whatever was written with a blank reads back.
  for (NAV_FORMAT_ENUM f : {F_DD_DDDDD, F_DD_MM_MMM, F_DD_MM_SS}) {
    for (double v : {-56.6548, 0.25, 179.99}) {
      const std::string text = sFormat(D_POSITION_LON, v, f, LANGUAGE_GERMAN, IPS_SPACE);
      double back = 0.0;
      EXPECT_TRUE(U_NAV_bParsePosition(D_POSITION_LON, text.c_str(), &back, f, LANGUAGE_GERMAN)) << text;
      EXPECT_NEAR(back, v, 1.0 / 3600) << text;
    }
  }
}

}  // namespace
