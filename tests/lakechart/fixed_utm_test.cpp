// Fixed-point trigonometry and the UTM conversions, the latter against
// PROJ's cs2cs (Debian proj-bin) as an independent reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "source/lakechart/cl_fixed.h"
#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_utm.h"
#include "tests/lakechart/lake_env.h"

namespace {

TEST(ClFixed, SineCosineAndRootTable) {
  struct Case {
    const char* what;
    int got, want;
  } cases[] = {
      {"FxSin(402)", FxSin(402), 256},   {"FxCos(0)", FxCos(0), 256},
      {"FxSin(804)", FxSin(804), 0},     {"FxSin(-402)", FxSin(-402), -256},
      {"FxCos(804)", FxCos(804), -256},  {"FxSin(1608) a full turn", FxSin(1608), 0},
      {"FxSin(-32768)", FxSin(-32768), FxSin(-32768 + 1608 * 20)},
      {"FxSqrt(65536)", (int)FxSqrt(65536), 4096}, {"FxSqrt(2)", (int)FxSqrt(2), 16},
      {"FxSqrt(0xFFFFFFFF)", (int)FxSqrt(0xFFFFFFFFu), 1048560}, {"FxSqrt(0)", (int)FxSqrt(0), 0},
      {"angle of 90 degrees", FxAngleOfDegrees(90), 402}, {"angle of 180 degrees", FxAngleOfDegrees(180), 804},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// cs2cs's answer for one point: "x y" in, "x y" out.
bool Proj(const std::string& from, const std::string& to, double x, double y, double* ox, double* oy) {
  char command[512];
  std::snprintf(command, sizeof command, "echo '%.10f %.10f' | cs2cs -f %%.6f %s +to %s", x, y, from.c_str(),
                to.c_str());
  FILE* p = popen(command, "r");
  if (p == nullptr) return false;
  const int n = std::fscanf(p, "%lf %lf", ox, oy);
  pclose(p);
  return n == 2;
}

TEST(ClUtm, BothWaysAgreeWithCs2csWithinACentimetre) {
  struct Case {
    double lat, lon;
    int zone, hemisphere;
  } cases[] = {
      {46.5, -93.5, 15, 1},  {45.1, -91.2, 15, 1},  {60.2, 24.9, 35, 1},
      {-33.9, 151.2, 56, 0}, {-45.0, 170.4, 59, 0}, {0.5, -78.4, 17, 1},
  };
  for (const Case& c : cases) {
    const std::string utm = "+proj=utm +zone=" + std::to_string(c.zone) + (c.hemisphere < 1 ? " +south" : "") +
                            " +datum=WGS84";
    double pe, pn;
    ASSERT_TRUE(Proj("+proj=longlat +datum=WGS84", utm, c.lon, c.lat, &pe, &pn)) << "cs2cs runs";
    CL_DPOINT p{c.lon, c.lat};
    char zoneText[4];
    ASSERT_TRUE(ConvertLatLontoUTM(&p, c.zone, zoneText, c.hemisphere));
    EXPECT_NEAR(p.x, pe, 0.01) << c.lat << " " << c.lon;
    EXPECT_NEAR(p.y, pn, 0.01) << c.lat << " " << c.lon;
    EXPECT_EQ(std::atoi(zoneText), c.zone);
    // And back from PROJ's easting and northing.
    CL_DPOINT q{pe, pn};
    ASSERT_TRUE(ConvertUTMtoLatLon(&q, c.zone, c.hemisphere));
    double back_e, back_n;
    ASSERT_TRUE(Proj("+proj=longlat +datum=WGS84", utm, q.x, q.y, &back_e, &back_n));
    EXPECT_NEAR(back_e, pe, 0.01);
    EXPECT_NEAR(back_n, pn, 0.01);
  }
}

TEST(ClUtm, ZoneBandAndHemisphereRules) {
  double n, e;
  char text[4];
  // A position one zone east is projected in the card's zone, about 6
  // degrees east of its central meridian.
  ASSERT_TRUE(LLtoUTM(CL_WGS84, 46.5, -87.0, &n, &e, 15, text, 1));
  EXPECT_STREQ(text, "16T");
  EXPECT_GT(e, 900000);
  // A southern card adds the false northing and takes it off again.
  double sn, se;
  ASSERT_TRUE(LLtoUTM(CL_WGS84, -10.0, -93.0, &sn, &se, 15, text, 0));
  ASSERT_TRUE(LLtoUTM(CL_WGS84, -10.0, -93.0, &n, &e, 15, text, 1));
  EXPECT_DOUBLE_EQ(sn - n, 10000000.0);
  EXPECT_STREQ(text, "15L");
  double lat, lon;
  ASSERT_TRUE(UTMtoLL(CL_WGS84, sn, se, 15, 0, &lat, &lon));
  EXPECT_NEAR(lat, -10.0, 1e-7);
  EXPECT_NEAR(lon, -93.0, 1e-7);
  EXPECT_EQ(UTMLetterDesignator(85), 'Z');
  EXPECT_EQ(UTMLetterDesignator(75), 'X');
  EXPECT_EQ(UTMLetterDesignator(-80), 'C');
  EXPECT_FALSE(LLtoUTM(CL_WGS84, NAN, 0, &n, &e, 15, nullptr, 1));
  EXPECT_FALSE(LLtoUTM(CL_WGS84, 91, 0, &n, &e, 15, nullptr, 1));
  CL_POINT ip;
  CL_DPOINT dp{-2.5, 2.5};
  DPOINTtoCL_POINT(&ip, &dp);
  EXPECT_EQ(ip.x, -3);
  EXPECT_EQ(ip.y, 3);
}

TEST(ClUtm, LocalCorrectionByCell) {
  // Two cells of 100 m from (1000, 2000); the first shifts by (+5, -3) and
  // scales x by 2, the second's box ends before its cell does.
  auto record = [](const char* numbers) {
    std::string r = std::string("  ") + numbers;
    r.resize(120, ' ');
    return r;
  };
  std::string header = "2 120 100 100 1000 2000";
  header.resize(100, ' ');
  lake_test::WriteFile("/corr/LLTRAN.txt", header + record("1000 2000 1100 2100 1000 2000 1005 2 0 1997 1 0 0") +
                                              record("1100 2000 1150 2100 1100 2000 0 1 0 0 1 0 0"));
  std::snprintf(LIMNORAPath, sizeof LIMNORAPath, "/corr/");
  struct Case {
    double x, y;
    bool corrected;
    double ox, oy;
  } cases[] = {
      {1010, 2020, true, 1025, 2017},  // 1005 + 2 x 10, 1997 + 20
      {1000, 2000, true, 1005, 1997},
      {1160, 2050, false, 1160, 2050},  // its cell's box ends at 1150
      {1120, 2050, true, 20, 50},
      {900, 2050, false, 900, 2050},    // west of every cell
      {1010, 2300, false, 1010, 2300},  // north of every cell
  };
  for (const Case& c : cases) {
    CL_DPOINT p{c.x, c.y};
    EXPECT_EQ(ConvertUTMtoLatLon_grid(&p, false), c.corrected) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(p.x, c.ox);
    EXPECT_DOUBLE_EQ(p.y, c.oy);
  }
  std::snprintf(LIMNORAPath, sizeof LIMNORAPath, "/none/");
  CL_DPOINT p{1010, 2020};
  EXPECT_FALSE(ConvertUTMtoLatLon_grid(&p, true)) << "no file";
}

}  // namespace
