// Map datums and magnetic variation.
#include <gtest/gtest.h>

#include <cmath>

#include "source/navcalc/u_datum.h"
#include "source/navcalc/u_geomag.h"

namespace {

// EXPECT_EQ rather than NEAR: for these four datums both directions hand back the input bit for
// bit.
TEST(Datum, UnchangedDatumsReturnTheInputExactly) {
  const double lat = 12.345678901234567, lon = -98.76543210987654;
  for (DATUM_PLANE d : {DATUM_WGS_84, DATUM_Ghana, DATUM_Montjong_Lowe, DATUM_Sierra_Leone_1960}) {
    double a = 0, b = 0;
    WGS84_2_Datum(lat, lon, &a, &b, d);
    EXPECT_EQ(a, lat) << d;
    EXPECT_EQ(b, lon) << d;
    Datum_2_WGS84(d, lat, lon, &a, &b);
    EXPECT_EQ(a, lat) << d;
    EXPECT_EQ(b, lon) << d;
  }
}

TEST(Datum, DatumsWithoutARowShiftNothing) {
  // Each of these indices leaves the position within 1e-12 degrees of the input, as a zero shift
  // would.
  for (U32 d : {30u, 59u, 120u, 123u, 124u, 999u}) {
    double a = 0, b = 0;
    WGS84_2_Datum(47.5, 8.25, &a, &b, (DATUM_PLANE)d);
    EXPECT_NEAR(a, 47.5, 1e-12) << d;
    EXPECT_NEAR(b, 8.25, 1e-12) << d;
  }
}

TEST(Datum, NorthAmerican1927Example) {
  double lat = 0, lon = 0;
  // At 40°N 100°W the mean NAD 27 shift to WGS 84 adds about 0.000009° of latitude and takes
  // 0.000418° of longitude, and the other direction mirrors it.
  Datum_2_WGS84(DATUM_North_American_1927_Mean, 40.0, -100.0, &lat, &lon);
  EXPECT_NEAR(lat, 40.000009, 5e-7);
  EXPECT_NEAR(lon, -100.000418, 5e-7);
  WGS84_2_Datum(40.0, -100.0, &lat, &lon, DATUM_North_American_1927_Mean);
  EXPECT_NEAR(lat, 39.999991, 5e-7);
  EXPECT_NEAR(lon, -99.999582, 5e-7);
}

TEST(Datum, RoundTripAndLongitudeRange) {
  for (U32 d = 1; d < 30; d++) {
    for (double lat : {-60.0, -10.0, 0.0, 35.0, 70.0}) {
      double a = 0, b = 0, c = 0, e = 0;
      WGS84_2_Datum(lat, 45.0, &a, &b, (DATUM_PLANE)d);
      Datum_2_WGS84((DATUM_PLANE)d, a, b, &c, &e);
      // 3e-6 degrees of latitude; the longitude bound is divided by cos(lat) to keep the same
      // distance on the ground, 3e-6 / cos 70° ≈ 8.8e-6 at 70°.
      EXPECT_NEAR(c, lat, 3e-6) << d;  // a third of a metre
      EXPECT_NEAR(e, 45.0, 3e-6 / std::cos(lat * M_PI / 180)) << d;
    }
  }
  // Tokyo shifts west at these places: across 180° the longitude comes back
  // into -180..180.
  double lat = 0, lon = 0;
  Datum_2_WGS84(DATUM_Tokyo_Mean, 35.0, -179.99999, &lat, &lon);
  EXPECT_GT(lon, -180.0);
  EXPECT_LE(lon, 180.0);
  WGS84_2_Datum(35.0, 179.99999, &lat, &lon, DATUM_Tokyo_Mean);
  EXPECT_GT(lon, -180.0);
  EXPECT_LE(lon, 180.0);
  // A point just east of 180° moved west wraps to the negative side rather than past +180.
  EXPECT_LT(lon, 0.0);
}

// 2015.0 and 2017.5 in the model's years (31556926 s) from 1970.
const U32 k2015 = (U32)std::ceil(45.0 / 3.168876464081849e-08);
const U32 k2017_5 = (U32)std::ceil(47.5 / 3.168876464081849e-08);

TEST(MagneticVariation, ModelExamples) {
  ASSERT_NEAR(k2015 * 3.168876464081849e-08 - 45, 0.0, 1e-7);
  struct CASE {
    double lat, lon;
    U32 time;
    double declination;
  };
  const CASE cases[] = {
      {80, 0, k2015, -3.848},     {0, 120, k2015, 0.570},    {-80, 240, k2015, 69.805},
      {80, 0, k2017_5, -2.751},   {0, 120, k2017_5, 0.322},  {-80, 240, k2017_5, 69.585},
      {40, -100, 0u, 5.644},                                    // an unset clock counts as 2015.0
      {90, 0, k2015, -6.148},                                   // the pole sums
  };
  for (const CASE& c : cases) {
    const double d = dMagneticVariation(0.0, c.lat, c.lon, c.time);
    EXPECT_NEAR(d, c.declination, 0.002) << c.lat << "," << c.lon << " @" << c.time;
  }
  // After 2020.0 the model stays at 2020.0.
  EXPECT_EQ(dMagneticVariation(0.0, 40, -100, (U32)std::ceil(50.0 / 3.168876464081849e-08)),
            dMagneticVariation(0.0, 40, -100, 0xFFFFFFFFu));
  // At the south pole the result is a finite number.
  EXPECT_TRUE(std::isfinite(dMagneticVariation(0.0, -90, 33, k2015)));
}

struct REFERENCE {
  U32 time;
  double lat, lon, declination;
};
const REFERENCE kReference[] = {
#include "tests/navcalc/geomag_reference.inc"
};

TEST(MagneticVariation, AgreesWithAnIndependentImplementation) {
  // At least 200 rows are required so an empty or short include cannot pass with no checks.
  ASSERT_GE(sizeof kReference / sizeof kReference[0], 200u);
  for (const REFERENCE& r : kReference) {
    EXPECT_NEAR(dMagneticVariation(0.0, r.lat, r.lon, r.time), r.declination, 0.01)
        << r.lat << "," << r.lon << " @" << r.time;
  }
}

}  // namespace
