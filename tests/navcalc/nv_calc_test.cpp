// Mercator metres, rhumb lines, unit conversions, time to go and apparent
// wind: the edge cases the rest of the system relies on.
#include <gtest/gtest.h>

#include <cmath>

#include "source/navcalc/nv_calc.h"

namespace {

TEST(MercatorMetres, ConversionEdges) {
  POINT p{7, 7};
  POSITION zero{0.0, 0.0};
  // Latitude and longitude 0 map to the Mercator origin.
  EXPECT_EQ(nv_DegrToMeter(&zero, &p), NV_SUCCESS);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);

  p = {7, 7};
  const POSITION tooFarNorth{80.5, 10.0};
  // Past the latitude limit the result is NV_ERR_LATITUDE with y zeroed and x not written, so
  // latitude is handled before x.
  EXPECT_EQ(nv_DegrToMeter(&tooFarNorth, &p), NV_ERR_LATITUDE);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.x, 7) << "x stays untouched when the latitude is refused";

  p = {7, 7};
  const POSITION badLon{10.0, 180.5};
  // Past ±180° the longitude is refused with x zeroed while y keeps its computed value, so y is
  // written first.
  EXPECT_EQ(nv_DegrToMeter(&badLon, &p), NV_ERR_LONGITUDE);
  EXPECT_EQ(p.x, 0);
  EXPECT_NE(p.y, 0) << "y stays written when the longitude is refused";

  const POSITION nan{std::nan(""), 0.0};
  // A NaN latitude fails the range check too.
  EXPECT_EQ(nv_DegrToMeter(&nan, &p), NV_ERR_LATITUDE);

  POSITION d{9.0, 9.0};
  POINT north{0, 15433199};
  // The inverse refuses a y this far north, zeroing lat and leaving lon.
  EXPECT_EQ(nv_MeterToDegr(&north, &d), NV_ERR_LATITUDE);
  EXPECT_EQ(d.lat, 0.0);
  EXPECT_EQ(d.lon, 9.0);
  POINT east{20038300, 0};
  // x of 20038300 converts to exactly 180°, while -20038301 is refused with lat still written from
  // y.
  EXPECT_EQ(nv_MeterToDegr(&east, &d), NV_SUCCESS);
  EXPECT_EQ(d.lon, 180.0);
  POINT west{-20038301, 100};
  EXPECT_EQ(nv_MeterToDegr(&west, &d), NV_ERR_LONGITUDE);
  EXPECT_EQ(d.lon, 0.0);
  EXPECT_NE(d.lat, 0.0);

  // The rounded constants make the round trip land just short of 45°.
  const POSITION fortyFive{45.0, 0.0};
  ASSERT_EQ(nv_DegrToMeter(&fortyFive, &p), NV_SUCCESS);
  ASSERT_EQ(nv_MeterToDegr(&p, &d), NV_SUCCESS);
  EXPECT_NEAR(d.lat, 44.9999974, 5e-8);
}

TEST(MercatorMetres, SexagesimalForms) {
  POINT p{1, 1};
  // 60 minutes is out of range and reported against the latitude; -60 seconds in the longitude
  // part reports NV_ERR_LONGITUDE.
  const DMS_POSITION badMinutes{10, 60, 0, 10, 0, 0};
  EXPECT_EQ(nv_GeographicToMeters(&p, &badMinutes), NV_ERR_LATITUDE);
  const DMS_POSITION badSeconds{10, 0, 0, 10, 0, -60};
  EXPECT_EQ(nv_GeographicToMeters(&p, &badSeconds), NV_ERR_LONGITUDE);
  // Southern positions carry the sign on every part; the result must equal the decimal form to the
  // metre.
  const DMS_POSITION south{-33, -30, -36, 151, 12, 0};
  ASSERT_EQ(nv_GeographicToMeters(&p, &south), NV_SUCCESS);
  POINT q{0, 0};
  const POSITION decimal{-(33 + 30 / 60.0 + 36 / 3600.0), 151.2};
  ASSERT_EQ(nv_DegrToMeter(&decimal, &q), NV_SUCCESS);
  EXPECT_EQ(p.x, q.x);
  EXPECT_EQ(p.y, q.y);

  DMS_POSITION dms{};
  ASSERT_EQ(nv_MetersToGeographic(&p, &dms), NV_SUCCESS);
  EXPECT_EQ(dms.latDegrees, -33.0);
  // The 36 seconds come back folded into the minutes as 0.6, leaving seconds 0.
  EXPECT_NEAR(dms.latMinutes, -30.6, 1e-3);
  EXPECT_EQ(dms.latSeconds, 0.0);
  EXPECT_EQ(dms.lonDegrees, 151.0);
  EXPECT_NEAR(dms.lonMinutes, 12.0, 1e-3);
  DMS_POSITION untouched{1, 2, 3, 4, 5, 6};
  const POINT outside{0, -15433199};
  // A refused conversion leaves the whole output as it was.
  EXPECT_EQ(nv_MetersToGeographic(&outside, &untouched), NV_ERR_LATITUDE);
  EXPECT_EQ(untouched.latDegrees, 1.0);
}

TEST(RhumbLine, Bearings) {
  struct CASE {
    POINT from, to;
    ERRORCODE status;
    double bearing;
  };
  // Bearings are degrees clockwise from north on the Mercator plane; from x 20000000 to -20000000
  // the short way is east across the date line, and y 15433200 is outside the projection.
  const CASE cases[] = {
      {{100, 100}, {100, 100}, NV_WARN_SAME_POINT, 0.0},
      {{0, 0}, {1000, 0}, NV_SUCCESS, 90.0},
      {{0, 0}, {-1000, 0}, NV_SUCCESS, 270.0},
      {{20000000, 500}, {-20000000, 500}, NV_SUCCESS, 90.0},  // east across the date line
      {{0, 0}, {0, -1000}, NV_SUCCESS, 180.0},
      {{0, 0}, {1000, 1000}, NV_SUCCESS, 45.0},
      {{0, 0}, {-1000, 1000}, NV_SUCCESS, 315.0},
      {{0, 15433200}, {0, 0}, NV_ERR_OUTSIDE_MERCATOR, 0.0},
  };
  for (const CASE& c : cases) {
    double b = -1.0;
    EXPECT_EQ(nv_RouteAngle(&c.from, &c.to, &b), c.status) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(b, c.bearing, 1e-6) << c.to.x << "," << c.to.y;
  }
  double b = -1.0;
  const POINT a{0, 0}, n{0, 1000};
  ASSERT_EQ(nv_RouteAngle(&a, &n, &b), NV_SUCCESS);
  EXPECT_GT(b, 0.0) << "due north comes out a hair above 0";
  EXPECT_LT(b, 1e-6);

  const POSITION high{79.95, 0.0}, low{0.0, 0.0};
  // 79.95° converts but its y lies outside the Mercator band; 81° is refused earlier as a latitude
  // and zeroes the bearing.
  EXPECT_EQ(nv_GeoRouteAngle(&low, &high, &b), NV_ERR_OUTSIDE_MERCATOR);
  const POSITION bad{81.0, 0.0};
  b = 5.0;
  EXPECT_EQ(nv_GeoRouteAngle(&bad, &low, &b), NV_ERR_LATITUDE);
  EXPECT_EQ(b, 0.0);
}

TEST(RhumbLine, DistancesPickTheirFormulaByCourse) {
  const POSITION a{10.0, 20.0}, b{10.0, 21.0}, c{11.0, 20.0};
  double d = -1.0;
  // Near east the longitude formula: one degree at 10°N.
  ASSERT_EQ(nv_CalcDistance(&a, &b, 95.0, &d), NV_SUCCESS);
  // 60 / sin 95° · cos 10° ≈ 59.32 nautical miles.
  EXPECT_NEAR(d, 60.0 / std::sin(95.0 * M_PI / 180) * std::cos(10.0 * M_PI / 180), 1e-9);
  // Just beyond the 5° band the latitude formula: no latitude change, no distance.
  ASSERT_EQ(nv_CalcDistance(&a, &b, 95.0001, &d), NV_SUCCESS);
  EXPECT_NEAR(d, 0.0, 1e-9);
  ASSERT_EQ(nv_CalcDistance(&a, &c, 0.0, &d), NV_SUCCESS);
  // One degree north is 60 nautical miles.
  EXPECT_NEAR(d, 60.0, 1e-9);
  const POSITION dateline1{0.0, 179.5}, dateline2{0.0, -179.5};
  ASSERT_EQ(nv_CalcDistance(&dateline1, &dateline2, 90.0, &d), NV_SUCCESS);
  EXPECT_NEAR(d, 60.0, 1e-9) << "the short way across 180°";

  struct BAD {
    POSITION from, to;
    double course;
    ERRORCODE status;
  };
  const BAD bad[] = {{{80.1, 0}, {0, 0}, 0, NV_ERR_LATITUDE},
                     {{0, 0}, {0, -180.1}, 0, NV_ERR_LONGITUDE},
                     {{0, 0}, {1, 0}, 360.5, NV_ERR_ANGLE}};
  // Each refused input zeroes the distance.
  for (const BAD& x : bad) {
    d = 5.0;
    EXPECT_EQ(nv_CalcDistance(&x.from, &x.to, x.course, &d), x.status);
    EXPECT_EQ(d, 0.0);
  }
}

TEST(RhumbLine, RangeAndMagneticBearing) {
  POSITION pa{56.0, -11.0}, pb{56.5, -10.0};
  POINT a{0, 0}, b{0, 0};
  ASSERT_EQ(nv_DegrToMeter(&pa, &a), NV_SUCCESS);
  ASSERT_EQ(nv_DegrToMeter(&pb, &b), NV_SUCCESS);
  POLAR polar{-1, -1};
  ASSERT_EQ(nv_CalcRngBrg(&a, &b, 10.0, &polar), NV_SUCCESS);
  double bearing = 0.0;
  ASSERT_EQ(nv_RouteAngle(&a, &b, &bearing), NV_SUCCESS);
  // With a variation of 10 the bearing is the rhumb-line bearing less 10, and the range equals the
  // distance along that bearing between the positions converted back from metres.
  EXPECT_NEAR(polar.Bearing, bearing - 10.0, 1e-9);
  double d = 0.0;
  POSITION da{}, db{};
  (void)nv_MeterToDegr(&a, &da);
  (void)nv_MeterToDegr(&b, &db);
  ASSERT_EQ(nv_CalcDistance(&da, &db, bearing, &d), NV_SUCCESS);
  EXPECT_DOUBLE_EQ(polar.Range, d);

  polar = {-1, -1};
  // A variation of 400 is refused and leaves the bearing untouched.
  EXPECT_EQ(nv_CalcRngBrg(&a, &b, 400.0, &polar), NV_ERR_ANGLE);
  EXPECT_EQ(polar.Bearing, -1.0);
  ASSERT_EQ(nv_CalcRngBrg(&a, &a, 0.0, &polar), NV_SUCCESS) << "the same-point warning is not passed on";
  EXPECT_EQ(polar.Range, 0.0);
}

TEST(RhumbLine, MidpointsSquaresAndDestinations) {
  POSITION m{};
  const POSITION a{10, 170}, b{20, -170}, c{0, 10}, d{0, -10};
  ASSERT_EQ(nv_MiddlePosition(&a, &b, &m), NV_SUCCESS);
  // Longitudes 170 and -170 meet at 180, not at 0, while 10 and -10 meet at 0.
  EXPECT_EQ(m.lat, 15.0);
  EXPECT_EQ(m.lon, 180.0);
  ASSERT_EQ(nv_MiddlePosition(&c, &d, &m), NV_SUCCESS);
  EXPECT_EQ(m.lon, 0.0);

  POINT pa{}, pb{}, mid{};
  (void)nv_DegrToMeter(&a, &pa);
  (void)nv_DegrToMeter(&b, &pb);
  ASSERT_EQ(nv_MiddleMMPosition(&pa, &pb, &mid), NV_SUCCESS);
  EXPECT_NEAR(mid.x, 20037710, 600) << "on the 180° meridian, not at 0";

  POINT low{}, high{};
  // A half-side above 21600 is refused; 60 miles give ±111324 metres of x, and y is symmetric
  // about the equator.
  EXPECT_EQ(nv_CenteredSquare(POINT{0, 0}, 21600.5, &low, &high), NV_ERR_DISTANCE);
  ASSERT_EQ(nv_CenteredSquare(POINT{0, 0}, 60.0, &low, &high), NV_SUCCESS);
  EXPECT_EQ(low.x, -111324);
  EXPECT_EQ(high.x, 111324);
  EXPECT_EQ(low.y, -high.y);

  POINT out{};
  const POINT start{0, 0};
  // Too long a distance or a bearing above 360 is refused.
  EXPECT_EQ(nv_PolarToGeographic(start, POLAR{21600.5, 0}, &out), NV_ERR_DISTANCE);
  EXPECT_EQ(nv_PolarToGeographic(start, POLAR{1, 361}, &out), NV_ERR_ANGLE);
  POINT viaZero{}, via360{}, viaMinus{}, via330{};
  ASSERT_EQ(nv_PolarToGeographic(start, POLAR{30, 0}, &viaZero), NV_SUCCESS);
  ASSERT_EQ(nv_PolarToGeographic(start, POLAR{30, 360}, &via360), NV_SUCCESS);
  // 0 and 360 land on the same point, as do -30 and 330, so bearings are taken modulo 360.
  EXPECT_EQ(viaZero.x, via360.x);
  EXPECT_EQ(viaZero.y, via360.y);
  ASSERT_EQ(nv_PolarToGeographic(start, POLAR{30, -30}, &viaMinus), NV_SUCCESS);
  ASSERT_EQ(nv_PolarToGeographic(start, POLAR{30, 330}, &via330), NV_SUCCESS);
  EXPECT_EQ(viaMinus.x, via330.x);
  EXPECT_EQ(viaMinus.y, via330.y);
  // Each quadrant goes its own way: 30 nautical miles, half a degree.
  const double bearings[] = {45, 135, 225, 315};
  const int sx[] = {1, 1, -1, -1}, sy[] = {1, -1, -1, 1};
  // 45° goes north-east, 135° south-east, 225° south-west and 315° north-west, each sign of x and
  // y checked.
  for (int i = 0; i < 4; i++) {
    ASSERT_EQ(nv_PolarToGeographic(start, POLAR{30, bearings[i]}, &out), NV_SUCCESS);
    EXPECT_EQ(out.x > 0 ? 1 : -1, sx[i]) << bearings[i];
    EXPECT_EQ(out.y > 0 ? 1 : -1, sy[i]) << bearings[i];
  }
  const POINT farNorth{0, 15400000};
  // 100 miles north from y 15400000 leaves the latitude range.
  EXPECT_EQ(nv_PolarToGeographic(farNorth, POLAR{100, 0}, &out), NV_ERR_LATITUDE);
}

TEST(RhumbLine, AnglesAndCorrections) {
  // x wraps into 0..40076599: -1 becomes 40076599, a full 40076600 becomes 0, and both ends of the
  // S32 range come back in range.
  EXPECT_EQ(nv_AllAround(-1), 40076599);
  EXPECT_EQ(nv_AllAround(40076600), 0);
  EXPECT_EQ(nv_AllAround(-40076600), 40076600);
  EXPECT_EQ(nv_AllAround(0), 0);
  EXPECT_EQ(nv_AllAround(2147483647), 2147483647 % 40076600);
  EXPECT_EQ(nv_AllAround(-2147483647 - 1), 40076600 - (int)(2147483648LL % 40076600));
  // Both reduce modulo 360: 540 gives 180, -190 gives 170 and -30 gives 330.
  EXPECT_EQ(nv_Coangle(540), 180.0);
  EXPECT_EQ(nv_Coangle(-190), 170.0);
  EXPECT_EQ(nv_RoundTo360(-30), 330.0);
  double f = -1;
  // The factor is compared exactly: 0.1707 at 79.6° and 1.0015 at -0.4°, while 80.1° is refused
  // with the factor zeroed.
  EXPECT_EQ(nv_DistCorrection(79.6, &f), NV_SUCCESS);
  EXPECT_EQ(f, 0.1707);
  EXPECT_EQ(nv_DistCorrection(-0.4, &f), NV_SUCCESS);
  EXPECT_EQ(f, 1.0015);
  EXPECT_EQ(nv_DistCorrection(80.1, &f), NV_ERR_LATITUDE);
  EXPECT_EQ(f, 0.0);
}

TEST(UnitConversions, FlagsChooseTheDirection) {
  // The flag's meaning differs per function: 0 is metres to feet here but nautical miles to
  // kilometres for NMilesKilometers and gallons to litres for LitersGallons.
  EXPECT_NEAR(nv_FeetMeters(1.0, 0), 3.280839895, 1e-12);        // metres to feet
  EXPECT_NEAR(nv_FeetMeters(1.0, 1), 0.3048, 1e-11);             // feet to metres
  EXPECT_NEAR(nv_FathomsMeters(1.0, 0), 0.54701999, 1e-12);      // metres to fathoms
  EXPECT_NEAR(nv_NMilesKilometers(1.0, 0), 1.8522700032, 1e-12); // miles to kilometres
  EXPECT_NEAR(nv_NMilesKilometers(1.0, 1), 0.5398780945933315, 1e-12);
  EXPECT_NEAR(nv_NMilesTMiles(1.0, 0), 1.1511900425, 1e-12);
  EXPECT_NEAR(nv_LitersGallons(1.0, 0), 3.78501, 1e-12);          // gallons to litres
  // Converting 7 gallons to litres and back gives 7 within 1e-9.
  EXPECT_NEAR(nv_LitersGallons(nv_LitersGallons(7.0, 0), 1), 7.0, 1e-9);
}

TEST(TimeToGo, SplitsHoursMinutesAndSeconds) {
  struct CASE {
    double distance, speed;
    ERRORCODE status;
    S32 h;
    int m, s;
  };
  // 10 miles at 4 knots is 2.5 h, so 2 h 30 m 0 s; too slow a speed warns with zeros; 2500 h warns
  // as too long yet still fills the hours; a negative speed is taken by its size, 1 mile at -4
  // giving 15 minutes; 1e300 clamps hours to the S32 maximum, and m of -1 skips checking minutes
  // and seconds.
  const CASE cases[] = {
      {10, 4, NV_SUCCESS, 2, 30, 0},
      {10, 0.05, NV_WARN_SPEED_TOO_SMALL, 0, 0, 0},
      {25000, 10, NV_WARN_DISTANCE_TOO_LONG, 2500, 0, 0},
      {-1, 10, NV_ERR_DISTANCE, 0, 0, 0},
      {0, 10, NV_SUCCESS, 0, 0, 0},
      {1, -4, NV_SUCCESS, 0, 15, 0},
      {1e300, 1, NV_WARN_DISTANCE_TOO_LONG, 2147483647, -1, -1},
  };
  for (const CASE& c : cases) {
    // Nines first, so every field the call writes is seen to change.
    TIME_TO_GO t{9, 9, 9};
    EXPECT_EQ(nv_CalcTimeToGo(&c.distance, c.speed, &t), c.status) << c.distance;
    EXPECT_EQ(t.hours, c.h) << c.distance;
    if (c.m >= 0) {
      EXPECT_EQ(t.minutes, c.m) << c.distance;
      EXPECT_EQ(t.seconds, c.s) << c.distance;
    }
  }
}

TEST(HeadingsAndAngles, Conversions) {
  // 5° less 10° of variation wraps below 0 to 355, and TrueHead undoes it.
  EXPECT_EQ(nv_MagHead(5, 10), 355.0);
  EXPECT_EQ(nv_TrueHead(355, 10), 5.0);
  struct CASE {
    S32 d, m, s;
    ERRORCODE status;
    double value;
  };
  // The sign of the degrees carries to the minutes, so -10° 30' is -10.5 and 0° -30' is -0.5; 360°
  // 0' 1", 60 minutes and the S32 minimum are refused with 0.
  const CASE cases[] = {{10, 30, 0, NV_SUCCESS, 10.5},  {-10, 30, 0, NV_SUCCESS, -10.5},
                        {0, -30, 0, NV_SUCCESS, -0.5},   {360, 0, 1, NV_ERR_ANGLE, 0.0},
                        {12, 60, 0, NV_ERR_ANGLE, 0.0},  {-2147483647 - 1, 0, 0, NV_ERR_ANGLE, 0.0}};
  for (const CASE& c : cases) {
    double v = 99;
    EXPECT_EQ(nv_SessToDecm(c.d, c.m, c.s, &v), c.status) << c.d;
    EXPECT_DOUBLE_EQ(v, c.value) << c.d;
  }
  S32 e = -1;
  EXPECT_EQ(nv_ExpOfTwo(3, &e), NV_SUCCESS);
  EXPECT_EQ(e, 2);
  EXPECT_EQ(nv_ExpOfTwo(0, &e), NV_SUCCESS);
  EXPECT_EQ(e, 0);
  double fuel = -1;
  // Exactly 38; zero speed warns and zeroes the fuel, zero power is refused.
  EXPECT_EQ(nv_DieselConsumption(10, 5, 100, &fuel), NV_SUCCESS);
  EXPECT_EQ(fuel, 38.0);
  EXPECT_EQ(nv_DieselConsumption(10, 0, 100, &fuel), NV_WARN_SPEED_TOO_SMALL);
  EXPECT_EQ(fuel, 0.0);
  EXPECT_EQ(nv_DieselConsumption(10, 5, 0, &fuel), NV_ERR_POWER);
}

TEST(ApparentWind, VectorSum) {
  struct CASE {
    double angle, trueSpeed, heading, boat;
    double speed, appAngle, direction;
  };
  // Wind 90° at 10 knots with the boat at 5: speed √125 ≈ 11.18, angle atan(10/5) ≈ 63.43
  // truncated to 63, direction heading plus angle, 0 + 63; with heading 350 and the wind at -90 it
  // is 350 − 63 = 287. Head-on, 15 against 10 leaves 5 at 180; with no true wind the apparent wind
  // is the boat's own, 7 knots along the heading.
  const CASE cases[] = {
      {90, 10, 0, 5, 11.1803399, 63, 63},  // atan(2), truncated
      {-90, 10, 350, 5, 11.1803399, -63, 287},
      {1, 10, 0, 10, 20.0, 0, 0},  // the half degree truncates away
      {180, 15, 10, 10, 5.0, 180, 190},
      {270, 10, 0, 0, 10, -90, 270},
      {30, 0, 123, 7, 7, 0, 123},
  };
  for (const CASE& c : cases) {
    double s = 0, a = 0, d = 0;
    EXPECT_EQ(nv_CalcAppWind(c.angle, c.trueSpeed, c.heading, c.boat, &s, &a, &d), NV_SUCCESS);
    EXPECT_NEAR(s, c.speed, 1e-3) << c.angle;
    EXPECT_EQ(a, c.appAngle) << c.angle;
    EXPECT_NEAR(d, c.direction, 1e-9) << c.angle;
  }
}

}  // namespace
