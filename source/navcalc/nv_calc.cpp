// Mercator metres, degrees, rhumb-line bearings, distances and destinations.
#include "source/navcalc/nv_calc.h"

#include <cmath>

namespace {

// Radius of the sphere in metres. kInvR is its reciprocal. kMetresPerDegreeLon is kR times the
// radians per degree, so x grows by 111323.87 m per degree of longitude, and kDegreesPerMetre is
// the reciprocal of that.
constexpr double kR = 6378388.0;
constexpr double kInvR = 1.5677942451917318e-07;
constexpr double kMetresPerDegreeLon = 111323.8715697006;
constexpr double kDegreesPerMetre = 8.982799339438115e-06;
// Going to metres the tangent of latitude is multiplied by kLatDegToM, and coming back by
// kLatMToDeg. The two are near reciprocals, so a round trip returns close to the starting
// latitude.
constexpr double kLatDegToM = 0.9932811555305968;
constexpr double kLatMToDeg = 1.0067642927;
constexpr double kPi = 3.141592654;
constexpr double kHalfPi = 1.570796327;
constexpr double kTwoPi = 6.283185308;
constexpr double kDegPerRad = 57.29577951308;
constexpr double kRadPerDeg = 0.017453292519944003;
constexpr double kHalfRadPerDeg = 0.008726646259972002;
constexpr double kEps = 2.220446049250313e-16;
// The largest distance, in nautical miles, that the square and destination functions accept.
constexpr double kLongestDistance = 21600.0;

// Indexed by the absolute latitude rounded to whole degrees in nv_DistCorrection. Latitudes beyond
// 80 are refused first, so only entries 0 to 80 are ever read.
const double KlatTable[88] = {
    1.0015, 1.0013, 1.0008, 0.9999, 0.9988, 0.9974, 0.9957, 0.9936, 0.9913, 0.9886, 0.9857, 0.9824, 0.9789,
    0.975,  0.9709, 0.9664, 0.9617, 0.9567, 0.9513, 0.9457, 0.9398, 0.9336, 0.9271, 0.9204, 0.9133, 0.906,
    0.8984, 0.8905, 0.8824, 0.8739, 0.8653, 0.8563, 0.8471, 0.8376, 0.8279, 0.8179, 0.8077, 0.7973, 0.7866,
    0.7756, 0.7644, 0.753,  0.7414, 0.7295, 0.7174, 0.7051, 0.6926, 0.6799, 0.6669, 0.6538, 0.6405, 0.6269,
    0.6132, 0.5993, 0.5852, 0.571,  0.5565, 0.542,  0.5272, 0.5123, 0.4972, 0.482,  0.4666, 0.4511, 0.4355,
    0.4197, 0.4038, 0.3878, 0.3716, 0.3554, 0.339,  0.3226, 0.306,  0.2894, 0.2726, 0.2558, 0.2389, 0.222,
    0.2049, 0.1878, 0.1707, 0.1535, 0.1362, 0.1189, 0.1016, 0.0842, 0.0668, 0.0493};

// Range tests written so that a NaN fails them.
bool bWithin(double v, double limit) { return std::fabs(v) <= limit; }
// Integer form for Mercator metres. Both bounds are inclusive, so ±limit itself passes.
bool bWithin(S32 v, S32 limit) { return v >= -limit && v <= limit; }

bool bBelow60(double v) { return std::fabs(v) < 60.0; }

// Inverse of the y formula in nv_DegrToMeter: 2*atan(exp(y/R)) - pi/2 undoes the Mercator stretch,
// then the tangent is rescaled by kLatMToDeg. y = 0 returns exactly 0, so the equator carries no
// rounding.
double dLatitudeOfY(S32 y) {
  if (y == 0) return 0.0;
  return std::atan(kLatMToDeg * std::tan(2.0 * std::atan(std::exp(y * kInvR)) - kHalfPi)) * kDegPerRad;
}

// Clamped, not wrapped: any x beyond the half width pins the longitude to ±180.
double dLongitudeOfX(S32 x) {
  double lon = x * kDegreesPerMetre;
  if (lon > 180.0) lon = 180.0;
  if (lon < -180.0) lon = -180.0;
  return lon;
}

// Rhumb-line distance in nautical miles on a course (steps 2-3 of the
// distance): the latitude formula, or near east and west the longitude one.
double dRhumbDistance(const POSITION& from, const POSITION& to, double course) {
  // Within 5 degrees of east or west, cos(course) nears zero, so the longitude formula is used
  // instead. Course 0 gives |180-90| = 90 > 5 and takes the latitude formula; course 88 gives
  // |92-90| = 2 and takes the longitude formula.
  if (std::fabs(std::fabs(course - 180.0) - 90.0) > 5.0) {
    // Latitude difference in minutes divided by cos(course): one degree north on course 0 is 60
    // nm.
    return std::fabs((to.lat - from.lat) * 60.0 / std::cos(course * kRadPerDeg));
  }
  // Both longitudes are brought into 0..360 and their difference into -180..180, so a leg across
  // the antimeridian takes the short way. From 179 to -179 gives a = 179, b = 181, d = 2.
  double a = std::fmod(from.lon, 360.0);
  if (a < 0) a += 360.0;
  double b = std::fmod(to.lon, 360.0);
  if (b < 0) b += 360.0;
  double d = std::fmod(b - a, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  // The departure is divided by sin(course) and scaled by cos of the mean latitude, which is the
  // sum of the latitudes times half a radian per degree.
  return std::fabs(d * 60.0 / std::sin(course * kRadPerDeg) * std::cos((from.lat + to.lat) * kHalfRadPerDeg));
}

// Steps 1-4 of the rhumb-line bearing on the Mercator plane.
ERRORCODE eRouteAngle(const POINT& from, const POINT& to, double* bearing) {
  // Every coordinate must lie inside the Mercator limits; on failure the bearing is 0.
  if (!bWithin(from.y, NV_MAX_Y_ROUTE) || !bWithin(to.y, NV_MAX_Y_ROUTE) || !bWithin(from.x, NV_MAX_X) ||
      !bWithin(to.x, NV_MAX_X)) {
    *bearing = 0.0;
    return NV_ERR_OUTSIDE_MERCATOR;
  }
  S32 dx = to.x - from.x;
  // dx is wrapped by one world width so the bearing follows the shorter way around the globe.
  if (dx > NV_MAX_X) dx -= NV_WORLD_WIDTH;
  else if (dx < -NV_MAX_X) dx += NV_WORLD_WIDTH;
  const double ddx = dx, ddy = (double)to.y - from.y;
  // East-west legs and identical points are handled here, because atan(dx/dy) would divide by
  // zero. Identical points give a usable warning with bearing 0.
  if (std::fabs(ddy) < kEps) {
    if (std::fabs(ddx) < kEps) {
      *bearing = 0.0;
      return NV_WARN_SAME_POINT;
    }
    *bearing = ddx > kEps ? 90.0 : 270.0;
    return NV_SUCCESS;
  }
  // atan gives -90..90 degrees. A southward leg (dy < 0) adds 180 degrees; a northward leg with a
  // negative angle adds 360. dx 100, dy -100 gives -45 + 180 = 135; dx -100, dy 100 gives -45 +
  // 360 = 315.
  double a = std::atan(ddx / ddy);
  if (ddy < kEps) a += kPi;
  else if (a < kEps) a += kTwoPi;
  *bearing = nv_RoundTo360(a * kDegPerRad);
  return NV_SUCCESS;
}

}  // namespace

ERRORCODE nv_DegrToMeter(const POSITION* in, POINT* out) {
  // On a latitude error only y is written, as 0, and x keeps its old value. On a longitude error,
  // y already holds the valid result and x is 0.
  if (!bWithin(in->lat, 80.0)) {
    out->y = 0;
    return NV_ERR_LATITUDE;
  }
  // Mercator y of the rescaled latitude: R * ln(tan((lat' + 90°)/2)), rounded to the nearest
  // metre.
  out->y = (S32)std::lrint(kR * std::log(std::tan((std::atan(kLatDegToM * std::tan(in->lat * kRadPerDeg)) + kHalfPi) * 0.5)));
  if (!bWithin(in->lon, 180.0)) {
    out->x = 0;
    return NV_ERR_LONGITUDE;
  }
  out->x = (S32)std::lrint(in->lon * kMetresPerDegreeLon);
  return NV_SUCCESS;
}

ERRORCODE nv_MeterToDegr(const POINT* in, POSITION* out) {
  // Same order as nv_DegrToMeter: on a latitude error the longitude is left unwritten.
  if (!bWithin(in->y, NV_MAX_Y_DEGREES)) {
    out->lat = 0.0;
    return NV_ERR_LATITUDE;
  }
  out->lat = dLatitudeOfY(in->y);
  if (!bWithin(in->x, NV_MAX_X)) {
    out->lon = 0.0;
    return NV_ERR_LONGITUDE;
  }
  out->lon = dLongitudeOfX(in->x);
  return NV_SUCCESS;
}

ERRORCODE nv_GeographicToMeters(POINT* out, const DMS_POSITION* in) {
  // Degrees are not checked here; nv_DegrToMeter refuses a summed value beyond ±80 or ±180.
  // 54°30'36" sums to 54 + 0.5 + 0.01 = 54.51.
  if (!bBelow60(in->latMinutes)) return NV_ERR_LATITUDE;
  if (!bBelow60(in->latSeconds)) return NV_ERR_LATITUDE;
  if (!bBelow60(in->lonMinutes)) return NV_ERR_LONGITUDE;
  if (!bBelow60(in->lonSeconds)) return NV_ERR_LONGITUDE;
  POSITION p;
  p.lat = in->latSeconds * 0.0002777777777777778;
  p.lat += in->latMinutes * 0.016666666666666666;
  p.lat += in->latDegrees;
  p.lon = in->lonSeconds * 0.0002777777777777778;
  p.lon += in->lonMinutes * 0.016666666666666666;
  p.lon += in->lonDegrees;
  return nv_DegrToMeter(&p, out);
}

namespace {
void vSplitDegrees(double v, double* degrees, double* minutes, double* seconds) {
  double whole = 0.0;
  const double fraction = std::modf(v, &whole);
  double m = fraction * 60.0;
  if (m >= 60.0) {
    m = 0.0;
    whole += 1.0;
  } else if (m <= -60.0) {
    m = 0.0;
    whole -= 1.0;
  }
  *degrees = whole;
  *minutes = m;
  *seconds = 0.0;
}
}  // namespace

ERRORCODE nv_MetersToGeographic(const POINT* in, DMS_POSITION* out) {
  // Both ranges are checked before anything is written, so on an error out is unchanged.
  if (!bWithin(in->y, NV_MAX_Y_DEGREES)) return NV_ERR_LATITUDE;
  if (!bWithin(in->x, NV_MAX_X)) return NV_ERR_LONGITUDE;
  vSplitDegrees(dLatitudeOfY(in->y), &out->latDegrees, &out->latMinutes, &out->latSeconds);
  vSplitDegrees(dLongitudeOfX(in->x), &out->lonDegrees, &out->lonMinutes, &out->lonSeconds);
  return NV_SUCCESS;
}

ERRORCODE nv_RouteAngle(const POINT* from, const POINT* to, double* bearing) { return eRouteAngle(*from, *to, bearing); }

// If either position fails to convert, that error returns with bearing 0.
ERRORCODE nv_GeoRouteAngle(const POSITION* from, const POSITION* to, double* bearing) {
  POINT a{0, 0}, b{0, 0};
  ERRORCODE e = nv_DegrToMeter(from, &a);
  if (e != NV_SUCCESS) {
    *bearing = 0.0;
    return e;
  }
  e = nv_DegrToMeter(to, &b);
  if (e != NV_SUCCESS) {
    *bearing = 0.0;
    return e;
  }
  return eRouteAngle(a, b, bearing);
}

ERRORCODE nv_CalcDistance(const POSITION* from, const POSITION* to, double course, double* distance) {
  if (!bWithin(from->lat, 80.0) || !bWithin(to->lat, 80.0)) {
    *distance = 0.0;
    return NV_ERR_LATITUDE;
  }
  if (!bWithin(from->lon, 180.0) || !bWithin(to->lon, 180.0)) {
    *distance = 0.0;
    return NV_ERR_LONGITUDE;
  }
  if (!bWithin(course, 360.0)) {
    *distance = 0.0;
    return NV_ERR_ANGLE;
  }
  *distance = dRhumbDistance(*from, *to, course);
  return NV_SUCCESS;
}

ERRORCODE nv_RhumbLeg(const POINT* from, const POINT* to, double* bearing, double* distance) {
  *bearing = 0.0;
  (void)nv_RouteAngle(from, to, bearing);
  POSITION a{0.0, 0.0}, b{0.0, 0.0};
  ERRORCODE e = nv_MeterToDegr(from, &a);
  if (e == NV_SUCCESS) e = nv_MeterToDegr(to, &b);
  if (e != NV_SUCCESS) {
    *distance = 0.0;
    return e;
  }
  return nv_CalcDistance(&a, &b, *bearing, distance);
}

ERRORCODE nv_CalcRngBrg(const POINT* from, const POINT* to, double variation, POLAR* out) {
  // True bearing comes from the Mercator metres; range comes from the degree positions along that
  // bearing. The same-point warning carries on, giving range 0 and status success.
  if (!bWithin(variation, 360.0)) return NV_ERR_ANGLE;
  double bearing = 0.0;
  ERRORCODE e = eRouteAngle(*from, *to, &bearing);
  // If an error returns after this point, Bearing holds the true bearing or 0. Range is written
  // only on success.
  out->Bearing = bearing;
  if (!NV_bUsable(e)) return e;
  POSITION a{0.0, 0.0}, b{0.0, 0.0};
  e = nv_MeterToDegr(from, &a);
  if (e != NV_SUCCESS) return e;
  e = nv_MeterToDegr(to, &b);
  if (e != NV_SUCCESS) return e;
  out->Range = dRhumbDistance(a, b, bearing);
  // Magnetic bearing is true minus variation, brought into 0..360: true 10 with variation 15 gives
  // 355.
  double m = std::fmod(bearing - variation, 360.0);
  if (m < 0) m += 360.0;
  out->Bearing = m;
  return NV_SUCCESS;
}

ERRORCODE nv_MiddlePosition(const POSITION* a, const POSITION* b, POSITION* out) {
  if (!bWithin(a->lat, 80.0) || !bWithin(b->lat, 80.0)) return NV_ERR_LATITUDE;
  if (!bWithin(a->lon, 180.0) || !bWithin(b->lon, 180.0)) return NV_ERR_LONGITUDE;
  out->lat = (a->lat + b->lat) * 0.5;
  // Opposite-sign longitudes whose magnitudes sum past 180 straddle the antimeridian. 170 and -170
  // become 170 and 190, which average to 180 instead of 0. -10 and 10 sum to only 20 and take the
  // plain average.
  if ((a->lon > 0.0) != (b->lon > 0.0) && std::fabs(a->lon) + std::fabs(b->lon) > 180.0) {
    out->lon = nv_Coangle((nv_RoundTo360(a->lon) + nv_RoundTo360(b->lon)) * 0.5);
  } else {
    out->lon = (a->lon + b->lon) * 0.5;
  }
  return NV_SUCCESS;
}

ERRORCODE nv_MiddleMMPosition(const POINT* a, const POINT* b, POINT* out) {
  POSITION pa{0.0, 0.0}, pb{0.0, 0.0}, mid{0.0, 0.0};
  ERRORCODE e = nv_MeterToDegr(a, &pa);
  if (e != NV_SUCCESS) return e;
  e = nv_MeterToDegr(b, &pb);
  if (e != NV_SUCCESS) return e;
  (void)nv_MiddlePosition(&pa, &pb, &mid);
  return nv_DegrToMeter(&mid, out);
}

ERRORCODE nv_CenteredSquare(POINT centre, double distance, POINT* lowCorner, POINT* highCorner) {
  if (!bWithin(centre.y, NV_MAX_Y_ROUTE)) return NV_ERR_LATITUDE;
  if (!bWithin(centre.x, NV_MAX_X)) return NV_ERR_LONGITUDE;
  if (!(distance >= 0.0 && distance <= kLongestDistance)) return NV_ERR_DISTANCE;
  POSITION c{0.0, 0.0};
  ERRORCODE e = nv_MeterToDegr(&centre, &c);
  if (e != NV_SUCCESS) return e;
  // Half side in degrees at one degree per 60 nm, applied to latitude and longitude alike with no
  // cos(latitude): 30 nm puts each corner 0.5 degree away. A low-corner failure returns before
  // highCorner is written.
  const double h = distance / 60.0;
  const POSITION low{c.lat - h, nv_Coangle(c.lon - h)};
  e = nv_DegrToMeter(&low, lowCorner);
  if (e != NV_SUCCESS) return e;
  const POSITION high{c.lat + h, nv_Coangle(c.lon + h)};
  return nv_DegrToMeter(&high, highCorner);
}

ERRORCODE nv_PolarToGeographic(POINT from, POLAR polar, POINT* out) {
  if (!bWithin(from.y, NV_MAX_Y_ROUTE)) return NV_ERR_LATITUDE;
  if (!bWithin(from.x, NV_MAX_X)) return NV_ERR_LONGITUDE;
  if (!bWithin(polar.Bearing, 360.0)) return NV_ERR_ANGLE;
  if (!(polar.Range >= 0.0 && polar.Range <= kLongestDistance)) return NV_ERR_DISTANCE;
  POSITION p{0.0, 0.0};
  const ERRORCODE e = nv_MeterToDegr(&from, &p);
  if (e != NV_SUCCESS) return e;
  const double d = polar.Range / 60.0;
  // By quadrant of the bearing brought into 0..360: the sine and cosine of
  // the angle from the nearer east-west line give both shifts.
  double b = std::fmod(polar.Bearing, 360.0);
  if (b < 0.0) b += 360.0;
  // fmod of a tiny negative bearing plus 360 can round to exactly 360, which would otherwise give
  // quadrant 4.
  if (b >= 360.0) b = 0.0;
  // Bearing 30 is quadrant 0 with a = ||30-180|-90| = 60 degrees: north by d*sin 60 and east by
  // d*cos 60. Bearing 200 is quadrant 2 with a = 70: south and west.
  const int quadrant = (int)(b / 90.0);
  const double a = std::fabs(std::fabs(b - 180.0) - 90.0) * kRadPerDeg;
  const double dLat = d * std::sin(a);
  const double lat2 = (quadrant == 0 || quadrant == 3) ? p.lat + dLat : p.lat - dLat;
  // The longitude shift is widened by 1/cos of the mean of the start and end latitudes.
  const double dLon = d * std::cos(a) / std::cos((p.lat + lat2) * kHalfRadPerDeg);
  const double lon2 = (quadrant <= 1) ? p.lon + dLon : p.lon - dLon;
  const POSITION dest{lat2, nv_Coangle(lon2)};
  return nv_DegrToMeter(&dest, out);
}

S32 nv_AllAround(S32 x) {
  // The magnitude is taken in S64, so negating the most negative S32 cannot overflow. Up to the
  // bound one width is subtracted, beyond it the remainder is taken, and a negative x is counted
  // back from the width. 50000000 gives 9923400; -1000 gives 40075600.
  S64 a = x < 0 ? -(S64)x : (S64)x;
  if (a >= NV_WORLD_WIDTH) {
    if (a <= 80153199) a -= NV_WORLD_WIDTH;
    else a %= NV_WORLD_WIDTH;
  }
  return x >= 0 ? (S32)a : (S32)(NV_WORLD_WIDTH - a);
}

double nv_RoundTo360(double angle) {
  // Result in [0, 360): -30 gives 330 and 725 gives 5.
  double r = std::fmod(angle, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

double nv_Coangle(double angle) {
  // Folds into -180..180: 190 gives -170, -190 gives 170, and 540 gives 180.
  double r = std::fmod(angle, 360.0);
  if (r > 180.0) r -= 360.0;
  else if (r < -180.0) r += 360.0;
  return r;
}

ERRORCODE nv_DistCorrection(double lat, double* factor) {
  if (!bWithin(lat, 80.0)) {
    *factor = 0.0;
    return NV_ERR_LATITUDE;
  }
  *factor = KlatTable[(unsigned)(std::fabs(lat) + 0.5)];
  return NV_SUCCESS;
}
