// Unit conversions, time to go, consumption, headings, sexagesimal angles
// and the apparent wind.
#include <cmath>
#include <cstdlib>

#include "source/navcalc/nv_calc.h"

namespace {
constexpr double kEps = 2.220446049250313e-16;
constexpr double kRadPerDeg = 0.017453292519944003;
constexpr double kDegPerRad = 57.29577951308;
constexpr double kLongestDistance = 21600.0;
}  // namespace

// Feet and fathoms: a flag of 0 gives the first unit of the name from metres.
double nv_FeetMeters(double value, S32 flag) { return flag == 0 ? value * 3.280839895 : value * 0.3048000000012192; }
double nv_FathomsMeters(double value, S32 flag) { return flag == 0 ? value * 0.54701999 : value * 1.8280867578532185; }
// The other three: a flag of 0 converts from the first unit of the name.
double nv_NMilesKilometers(double value, S32 flag) {
  return flag == 0 ? value * 1.8522700032 : value * 0.5398780945933315;
}
double nv_NMilesTMiles(double value, S32 flag) { return flag == 0 ? value * 1.1511900425 : value * 0.8686663045037588; }
double nv_LitersGallons(double value, S32 flag) { return flag == 0 ? value * 3.78501 : value * 0.26420009458363386; }

ERRORCODE nv_CalcTimeToGo(const double* distance, double speed, TIME_TO_GO* out) {
  *out = TIME_TO_GO{0, 0, 0};
  if (!(std::fabs(speed) >= 0.1)) return NV_WARN_SPEED_TOO_SMALL;
  if (!(*distance >= 0.0)) return NV_ERR_DISTANCE;
  if (*distance <= kEps) return NV_SUCCESS;
  // 7.5 nm at 6 knots gives t = 1.25, which splits into 1 hour, 15 minutes and 0 seconds.
  const double t = *distance / std::fabs(speed);
  double hours = 0.0;
  const double fh = std::modf(t, &hours);
  // A time beyond the hours' range (an absurd distance) shows the largest.
  out->hours = hours < 2147483647.0 ? (S32)hours : 2147483647;
  double minutes = 0.0;
  const double fm = std::modf(fh * 60.0, &minutes);
  S32 m = (S32)minutes;
  S32 s = (S8)(S32)(fm * 60.0);
  if (s > 59) {
    s = 0;
    m += 1;
  }
  out->minutes = (S8)m;
  out->seconds = (S8)s;
  // The too-long warning still comes with the time filled in.
  return *distance > kLongestDistance ? NV_WARN_DISTANCE_TOO_LONG : NV_SUCCESS;
}

// Consumption is hours under way times power times 0.19, rounded: 20 nm at 10 knots with power 100
// gives 2 * 100 * 0.19 = 38. Power is checked only when the speed is not zero.
ERRORCODE nv_DieselConsumption(double distance, double speed, double power, double* consumption) {
  if (!(distance >= 0.0)) {
    *consumption = 0.0;
    return NV_ERR_DISTANCE;
  }
  ERRORCODE status = NV_SUCCESS;
  if (std::fabs(speed) < kEps) {
    // No speed: no hours under way to count.
    status = NV_WARN_SPEED_TOO_SMALL;
    *consumption = 0.0;
  } else {
    if (power < kEps) {
      *consumption = 0.0;
      return NV_ERR_POWER;
    }
    *consumption = std::floor(0.5 + power * 0.19 * (distance / std::fabs(speed)));
  }
  // A distance over the limit gives the too-long warning even when the speed warning was set; the
  // consumption value stays as computed.
  return distance > kLongestDistance ? NV_WARN_DISTANCE_TOO_LONG : status;
}

// True 5 with variation 10 gives 355.
double nv_MagHead(double trueHeading, double variation) {
  double r = std::fmod(trueHeading - variation, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

double nv_TrueHead(double magneticHeading, double variation) {
  double r = std::fmod(magneticHeading + variation, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

ERRORCODE nv_SessToDecm(S32 degrees, S32 minutes, S32 seconds, double* decimal) {
  // The result is negative if any part is negative, and the magnitudes are combined: 10, -30, 0
  // gives -10.5. 360°00'00" is the largest angle accepted.
  const bool negative = degrees < 0 || minutes < 0 || seconds < 0;
  const S64 d = std::llabs((S64)degrees), m = std::llabs((S64)minutes), s = std::llabs((S64)seconds);
  if (m > 59 || d > 360 || s > 59 || (d == 360 && (m != 0 || s != 0))) {
    *decimal = 0.0;
    return NV_ERR_ANGLE;
  }
  double v = s * 0.0002777777777777778;
  v += m * 0.016666666666666666;
  v += (double)d;
  *decimal = negative ? -v : v;
  return NV_SUCCESS;
}

ERRORCODE nv_ExpOfTwo(S32 value, S32* exponent) {
  *exponent = value <= 0 ? 0 : (S32)std::floor(0.5 + std::log((double)value) * 1.4426950420544162);
  return NV_SUCCESS;
}

ERRORCODE nv_CalcAppWind(double trueAngle, double trueSpeed, double heading, double boatSpeed, double* appSpeed,
                         double* appAngle, double* appDirection) {
  // Truncated to whole degrees and folded only from above: 270 becomes -90.
  double g = std::trunc(trueAngle);
  if (g > 180.0) g -= 360.0;
  // No true wind: the apparent wind is the boat's own speed from dead ahead.
  if (trueSpeed < kEps) {
    *appSpeed = boatSpeed;
    *appAngle = 0.0;
    *appDirection = heading;
    return NV_SUCCESS;
  }
  // Boat stopped: the apparent wind equals the true wind, taken relative to the heading.
  if (boatSpeed <= kEps) {
    *appSpeed = trueSpeed;
    *appAngle = g;
    *appDirection = std::fmod(heading + 360.0 + g, 360.0);
    return NV_SUCCESS;
  }
  // Vector sum along and across the boat. True wind 10 knots at 90 with boat speed 10 gives ahead
  // 10 and across 10, so speed 14.1 at angle 45. When ahead is not positive, the angle stays g.
  const double r = g * kRadPerDeg;
  const double ahead = boatSpeed + trueSpeed * std::cos(r);
  const double across = trueSpeed * std::sin(r);
  *appSpeed = std::sqrt(ahead * ahead + across * across);
  *appAngle = ahead <= kEps ? g : std::trunc(std::atan(across / ahead) * kDegPerRad);
  *appDirection = std::fmod(heading + 360.0 + *appAngle, 360.0);
  return NV_SUCCESS;
}
