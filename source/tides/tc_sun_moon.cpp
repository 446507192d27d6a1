// Time, sun and moon of the tide library.
#include "source/tides/tc_sun_moon.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589;
constexpr double kRad = 0.01745329251994;    // degrees to radians
constexpr double kDeg = 57.2957795130823;    // radians to degrees
constexpr double kHoursPerRadian = 3.819718634;
constexpr double kRadiansPerHour = 0.2617993878132;
constexpr double kUnixJd = 2440587.5;
constexpr double kHorizon = -0.83;
constexpr S64 kLibraryEpoch = 946684800;
constexpr S64 kDay = 86400;
// The rising and setting searches try guesses four hours apart for at most
// this long.
constexpr int kGuesses = 8;

// Two-digit years pivot at 70: 69 gives 2069 and 70 gives 1970. This is the same 1970 to 2069 span
// that tc_time2date64 enforces.
S32 centuryYear(S32 yy) { return yy > 69 ? 1900 + yy : 2000 + yy; }

// Days since 1970-01-01 of a civil date and back (proleptic Gregorian).
S64 daysFromCivil(S64 y, S64 m, S64 d) {
  // Counting the year from March puts February's leap day at the year's end, so January and
  // February belong to the previous year. Worked for 1970-01-01: y=1969, era=4, yoe=369, doy=306,
  // doe=135080, and 4×146097+135080−719468 = 0.
  y -= m <= 2;
  const S64 era = (y >= 0 ? y : y - 399) / 400;
  const S64 yoe = y - era * 400;
  const S64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const S64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(S64 z, S64* y, S64* m, S64* d) {
  z += 719468;
  // Negative day counts floor toward earlier 400-year eras rather than truncating toward zero. The
  // yoe line removes the leap days inside the era before dividing by 365.
  const S64 era = (z >= 0 ? z : z - 146096) / 146097;
  const S64 doe = z - era * 146097;
  const S64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const S64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const S64 mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2);
}

double sinDeg(double a) { return std::sin(a * kRad); }
double cosDeg(double a) { return std::cos(a * kRad); }

// The approximation and the table's correction of quarter k (0 to 2523).
S64 phaseTime(S32 k) { return (S64)moon_approximated_phase(k) + moon_phase_correction[k]; }

}  // namespace

// The date is DDMMYY and the time HHMMSS; the offset is subtracted, so a local time becomes
// seconds since 1970-01-01 UTC. Example: date 150370, time 123000, offset 3600 gives 73 days ×
// 86400 + 45000 − 3600 seconds.
bool tc_date2time64(S32 offset, UT_DATE date, UT_TIME time, S64* pSeconds) {
  if (ut_dateisvalid(date) != 0 || ut_timeisvalid(time) != 0) return false;
  const S64 days = daysFromCivil(centuryYear((S32)(date % 100)), date % 10000 / 100, date / 10000);
  *pSeconds = days * kDay + (S64)(time / 10000) * 3600 + (S64)(time % 10000 / 100) * 60 + time % 100 - offset;
  return true;
}

// The floor division keeps times before midnight on the previous day, even for negative seconds.
// Years outside 1970 to 2069 fail, because the two-digit year written back could not be read
// unambiguously.
bool tc_time2date64(S64 t, S32 offset, UT_DATE* pDate, UT_TIME* pTime) {
  const S64 local = t + offset;
  const S64 days = local >= 0 ? local / kDay : -((-local + kDay - 1) / kDay);
  const S64 sec = local - days * kDay;
  S64 y, m, d;
  civilFromDays(days, &y, &m, &d);
  if (y < 1970 || y > 2069) return false;
  *pDate = (UT_DATE)(d * 10000 + m * 100 + y % 100);
  *pTime = (UT_TIME)(sec / 3600 * 10000 + sec % 3600 / 60 * 100 + sec % 60);
  return true;
}

// A Julian date is a day count, so the seconds are divided by 86400 and added to the Julian date
// of 1970-01-01 00:00 UTC.
ERRORCODE tc_time_t2julian(S64 t, double* pJd) {
  *pJd = kUnixJd + (double)t / 86400.0;
  return TC_OK;
}

ERRORCODE tc_julian2time_t(double jd, S64* pT) {
  *pT = (S64)((jd - kUnixJd) * 86400.0);
  return TC_OK;
}

// With no pair, *pDate must already hold a date. The check is on that date's midnight UTC, against
// TC_FIRST_QUERY_DATE.
ERRORCODE tc_SplitDateTime(const UT_DATETIME* pPair, UT_DATE* pDate, UT_TIME* pTime, S32* pMonth, S32* pDay) {
  if (pPair != nullptr) {
    ut_getdate(*pPair, pDate);
    if (pTime != nullptr) ut_gettime(*pPair, pTime);
  }
  S64 t = 0;
  if (!tc_date2time64(0, *pDate, 0, &t)) return TC_ERR_DATE;
  if (t < TC_FIRST_QUERY_DATE) return TC_ERR_EARLY_DATE;
  if (pMonth != nullptr && pDay != nullptr) {
    *pMonth = (S32)(*pDate % 10000 / 100);
    *pDay = (S32)(*pDate / 10000);
  }
  return TC_OK;
}

S32 tc_sign(double x) { return x < 0 ? -1 : 1; }

// Returns the angle of the point (x, y) in [0, 2π). Example: x=−1, y=−1 gives atan(1)=π/4, plus π
// for the negative x, which is 5π/4.
double tc_atan_circ(double x, double y) {
  if (x == 0) {
    if (y > 0) return kPi / 2;
    if (y < 0) return 3 * kPi / 2;
    return 0;
  }
  double a = std::atan(y / x);
  if (x < 0) a += kPi;
  if (a < 0) a += 2 * kPi;
  return a;
}

ERRORCODE tc_lst(double jd, double lonHoursWest, double* pLst) {
  // Julian dates begin at noon, so the preceding 0h UT ends in .5. Example: jd 2451545.25 gives
  // midnight 2451544.5 and ut 0.75 of a day.
  const double d = std::floor(jd);
  double midnight, ut;
  if (jd - d < 0.5) {
    midnight = d - 0.5;
    ut = jd - d + 0.5;
  } else {
    midnight = d + 0.5;
    ut = jd - d - 0.5;
  }
  const double T = (midnight - 2451545.0) / 36525.0;
  // Sidereal time at midnight is computed in seconds and reduced to a fraction of a day. The UT
  // part then advances it at the sidereal rate, and west longitude in hours is subtracted as a
  // fraction of the day.
  double sid = (24110.54841 + 8640184.812866 * T + 0.093104 * T * T - 0.0000062 * T * T * T) / 86400.0;
  sid -= std::floor(sid);
  double x = sid + 1.0027379093 * ut - lonHoursWest / 24.0;
  x = (x - std::floor(x)) * 24.0;
  if (x < 0) x += 24.0;
  *pLst = x;
  return TC_OK;
}

ERRORCODE tc_lpsun(double jd, double* pRa, double* pDec) {
  // Days from the Julian date 2451545.0 drive the mean anomaly, the ecliptic longitude and the
  // obliquity. Right ascension comes out in hours and declination in degrees.
  const double n = jd - 2451545.0;
  const double g = 357.528 + 0.9856003 * n;
  const double lambda = 280.46 + 0.9856474 * n + 1.915 * sinDeg(g) + 0.02 * sinDeg(2 * g);
  const double eps = 23.439 - 0.0000004 * n;
  *pRa = tc_atan_circ(cosDeg(lambda), cosDeg(eps) * sinDeg(lambda)) * kHoursPerRadian;
  *pDec = std::asin(sinDeg(eps) * sinDeg(lambda)) * kDeg;
  return TC_OK;
}

ERRORCODE tc_lpmoon(double jd, double lat, double lst, double* pRa, double* pDec) {
  const double T = (jd - 2451545.0) / 36525.0;
  const double lambda = 218.32 + 481267.883 * T + 6.29 * sinDeg(134.9 + 477198.85 * T) -
                        1.27 * sinDeg(259.2 - 413335.38 * T) + 0.66 * sinDeg(235.7 + 890534.23 * T) +
                        0.21 * sinDeg(269.9 + 954397.7 * T) - 0.19 * sinDeg(357.5 + 35999.05 * T) -
                        0.11 * sinDeg(186.6 + 966404.05 * T);
  const double beta = 5.13 * sinDeg(93.3 + 483202.03 * T) + 0.28 * sinDeg(228.2 + 960400.87 * T) -
                      0.28 * sinDeg(318.3 + 6003.18 * T) - 0.17 * sinDeg(217.6 - 407332.2 * T);
  const double pie = 0.9508 + 0.0518 * cosDeg(134.9 + 477198.85 * T) + 0.0095 * cosDeg(259.2 - 413335.38 * T) +
                     0.0078 * cosDeg(235.7 + 890534.23 * T) + 0.0028 * cosDeg(269.9 + 954397.7 * T);
  // The distance in Earth radii comes from the parallax. Subtracting the observer's unit-sphere
  // position at angle lst×15° gives the direction seen from the surface, which is normalised
  // before the angles are taken.
  const double r = 1.0 / sinDeg(pie);
  const double l = cosDeg(beta) * cosDeg(lambda);
  const double m = 0.9175 * cosDeg(beta) * sinDeg(lambda) - 0.3978 * sinDeg(beta);
  const double n = 0.3978 * cosDeg(beta) * sinDeg(lambda) + 0.9175 * sinDeg(beta);
  const double theta = lst * 15.0;
  double x = r * l - cosDeg(lat) * cosDeg(theta);
  double y = r * m - cosDeg(lat) * sinDeg(theta);
  double z = r * n - sinDeg(lat);
  const double len = std::sqrt(x * x + y * y + z * z);
  x /= len;
  y /= len;
  z /= len;
  *pRa = tc_atan_circ(x, y) * kHoursPerRadian;
  *pDec = std::asin(z) * kDeg;
  return TC_OK;
}

ERRORCODE tc_altit(double dec, double hourAngle, double lat, double* pAlt) {
  // The hour angle arrives in hours and is converted to radians. The other angles are in degrees.
  const double h = hourAngle * kRadiansPerHour;
  *pAlt = std::asin(sinDeg(dec) * sinDeg(lat) + cosDeg(dec) * cosDeg(lat) * std::cos(h)) * kDeg;
  return TC_OK;
}

ERRORCODE tc_body_altitude(double jd, double lat, double lonHoursWest, S32 body, double* pAlt) {
  double lst = 0, ra = 0, dec = 0;
  tc_lst(jd, lonHoursWest, &lst);
  // Any body other than TC_SUN is computed as the moon. The moon also needs the latitude and
  // sidereal time for its topocentric position.
  if (body == TC_SUN)
    tc_lpsun(jd, &ra, &dec);
  else
    tc_lpmoon(jd, lat, lst, &ra, &dec);
  return tc_altit(dec, lst - ra, lat, pAlt);
}

ERRORCODE tc_jd_sun_alt(double target, double jd, double lat, double lonHoursWest, S32* pRising, S32 body,
                        double* pJd) {
  auto alt = [&](double at) {
    double a = 0;
    tc_body_altitude(at, lat, lonHoursWest, body, &a);
    return a;
  };
  const double b = jd;
  // A secant search: two points 0.002 days apart give the first slope, and each step moves by
  // (target − altitude) / slope.
  double g = b + 0.002;
  double last = alt(g);
  double s = (last - alt(b)) / 0.002;
  for (int made = 0;; ++made) {
    if (s == 0) break;
    const double c = (target - last) / s;
    // A step under 0.00017361 days is about 15 seconds. The event counts as rising when the
    // altitude 0.0000578704 days earlier (about 5 seconds) is lower.
    if (std::fabs(c) < 0.00017361) {
      *pJd = g;
      *pRising = alt(g - 0.0000578704) < alt(g) ? 1 : 0;
      return TC_OK;
    }
    if (made == 12) break;
    g += c;
    if (std::fabs(g - b) > 0.5) break;
    const double now = alt(g);
    s = (now - last) / c;
    last = now;
  }
  *pJd = -1.0e10;
  return TC_ERR_NO_CONVERGENCE;
}

ERRORCODE tc_find_next_body_event(double* pJd, double lat, double lonHoursWest, S32* pRising, S32 direction,
                                  S32 body) {
  if (direction != 1 && direction != -1) return TC_ERR_MOON_SEARCH;
  // Searching starts one minute past the given time in the search direction. Forward, a body now
  // below the horizon must rise next; backward, the sense is flipped.
  const double e = *pJd + direction / 1440.0;
  double a = 0;
  tc_body_altitude(e, lat, lonHoursWest, body, &a);
  S32 wanted = a < kHorizon ? 1 : 0;
  if (direction < 0) wanted = 1 - wanted;
  ERRORCODE s = TC_OK;
  for (int i = 0; i < kGuesses; ++i) {
    double found = 0;
    S32 rising = 0;
    // Starting guesses are i/6 days (four hours) apart. A root is accepted only if it lies
    // strictly beyond the start in the search direction and has the expected sense.
    s = tc_jd_sun_alt(kHorizon, e + direction * i / 6.0, lat, lonHoursWest, &rising, body, &found);
    if (s == TC_OK && found >= 0 && (direction > 0 ? found > e : found < e) && rising == wanted) {
      *pJd = found;
      *pRising = rising;
      return TC_OK;
    }
  }
  // No crossing of the horizon: polar day or night. The time moves to the
  // end of the search, past the day asked about.
  *pJd = e + direction * kGuesses / 6.0;
  *pRising = wanted;
  return TC_OK;
}

namespace {
ERRORCODE nextEvent(S64* pT, double lat, double lon, S32 direction, S32* pRising, S32 body) {
  double jd = 0;
  tc_time_t2julian(*pT, &jd);
  // Longitude in degrees, east positive, becomes hours west, as tc_find_next_body_event expects.
  const ERRORCODE s = tc_find_next_body_event(&jd, lat, -lon / 15.0, pRising, direction, body);
  tc_julian2time_t(jd, pT);
  return s;
}
}  // namespace

ERRORCODE tc_next_sun_event(S64* pT, double lat, double lon, S32 direction, S32* pRising) {
  if (direction != 1 && direction != -1) {
    // Kept as it was: no search, the time through its Julian date.
    double jd = 0;
    tc_time_t2julian(*pT, &jd);
    tc_julian2time_t(jd, pT);
    return TC_OK;
  }
  // The search status is not returned. A polar-day or polar-night result is still moved time, as
  // for any event.
  nextEvent(pT, lat, lon, direction, pRising, TC_SUN);
  return TC_OK;
}

ERRORCODE tc_next_moon_event(S64* pT, double lat, double lon, S32 direction, S32* pRising) {
  if (direction != 1 && direction != -1) return TC_ERR_MOON_SEARCH;
  // Every failure of the moon search is reported as TC_ERR_MOON_SEARCH.
  return nextEvent(pT, lat, lon, direction, pRising, TC_MOON) == TC_OK ? TC_OK : TC_ERR_MOON_SEARCH;
}

namespace {
bool timeOfDay(S64 t, S32 offset, UT_TIMEOFS* pOut, UT_DATE* pDate = nullptr) {
  UT_DATE d = 0;
  UT_TIME tod = 0;
  if (!tc_time2date64(t, offset, &d, &tod)) return false;
  *pOut = (UT_TIMEOFS)tod;
  if (pDate != nullptr) *pDate = d;
  return true;
}

// The first event of the wanted kind after from within the day beginning
// at t0; false for none (the output then holds the last event examined).
enum class Found { Yes, No, Fails };
Found sunEvent(S64 from, S64 t0, S32 offset, double lat, double lon, S32 wanted, UT_TIMEOFS* pOut, S64* pAt) {
  S64 t = from, previous = from;
  for (;;) {
    S32 rising = 0;
    tc_next_sun_event(&t, lat, lon, 1, &rising);
    if (!timeOfDay(t, offset, pOut)) return Found::Fails;
    // The walk stops once an event passes the end of the day, or when the search no longer moves
    // the time. Without the second test, a repeated result would loop forever.
    if (t > t0 + kDay || t == previous) return Found::No;
    if (rising == wanted) {
      *pAt = t;
      return Found::Yes;
    }
    previous = t;
  }
}
}  // namespace

ERRORCODE tc_GetSunriseSunset(S32 offset, UT_DATE date, double lat, double lon, UT_TIMEOFS* pRise,
                              UT_TIMEOFS* pSet) {
  S64 t0 = 0;
  if (!tc_date2time64(offset, date, 0, &t0)) return TC_ERR_DATE;
  S64 rise = t0, set = t0;
  const Found r = sunEvent(t0, t0, offset, lat, lon, 1, pRise, &rise);
  if (r == Found::Fails) return TC_ERR_DATE;
  // Sunset is searched from the sunrise when one was found, so the set returned follows it.
  // Otherwise the search starts from the day's midnight.
  const Found s = sunEvent(r == Found::Yes ? rise : t0, t0, offset, lat, lon, 0, pSet, &set);
  if (s == Found::Fails) return TC_ERR_DATE;
  if (r == Found::Yes && s == Found::Yes) return TC_OK;
  if (r == Found::Yes) return TC_NO_SUNSET;
  if (s == Found::Yes) return TC_NO_SUNRISE;
  return TC_NO_SUN_EVENTS;
}

ERRORCODE tc_GetMoonriseMoonset(S32 offset, UT_DATE date, double lat, double lon, UT_TIMEOFS* pRise,
                                UT_TIMEOFS* pSet) {
  S64 t0 = 0;
  if (!tc_date2time64(offset, date, 0, &t0)) return TC_ERR_DATE;
  S64 e1 = t0;
  S32 r1 = 0, r2 = 0;
  ERRORCODE s = tc_next_moon_event(&e1, lat, lon, 1, &r1);
  if (s != TC_OK) return s;
  S64 e2 = e1;
  s = tc_next_moon_event(&e2, lat, lon, 1, &r2);
  if (s != TC_OK) return s;
  // The next two moon events after local midnight are taken whatever their days. The sense of the
  // second decides which is the rise: if it rises, the first was the set.
  const S64 rise = r2 ? e2 : e1, set = r2 ? e1 : e2;
  UT_DATE riseDate = 0, setDate = 0;
  if (!timeOfDay(rise, offset, pRise, &riseDate) || !timeOfDay(set, offset, pSet, &setDate)) return TC_ERR_DATE;
  // Only the day-of-month part of each date (DD of DDMMYY) is compared with the asked date.
  const bool riseOn = riseDate / 10000 == date / 10000, setOn = setDate / 10000 == date / 10000;
  if (riseOn && setOn) return TC_OK;
  if (setOn) return TC_MOONRISE_OTHER_DAY;
  if (riseOn) return TC_MOONSET_OTHER_DAY;
  return TC_MOON_EVENTS_OTHER_DAY;
}

S32 moon_approximated_phase(S32 k) {
  // A linear term in k plus a periodic correction, computed in fixed point, gives the quarter's
  // time in seconds from the library epoch.
  const fixed r = fixed_multiply(0x7466C8B, fixed_positive_sin((fixed)(0x8F56u + 0x4497u * (U32)k)));
  return 483638 + 637861 * k - 24 * round_fixed_to_int(r);
}

ERRORCODE next_moon_phase(S64 a, S64* pOut, S32* pPhase) {
  // The starting index comes from dividing by the linear step, one back to allow for the
  // correction. The scan returns the first quarter strictly after a, and k mod 4 is its phase.
  // Past the table's end, the result is TC_NO_MOON_PHASE.
  S64 k = a < 483638 ? 0 : (a - 483638) / 637861 - 1;
  if (k < 0) k = 0;
  for (; k < TC_MOON_PHASES; ++k) {
    const S64 t = phaseTime((S32)k);
    if (t > a) {
      *pOut = t;
      *pPhase = (S32)(k % 4);
      return TC_OK;
    }
  }
  return TC_NO_MOON_PHASE;
}

ERRORCODE previous_moon_phase(S64 a, S64* pOut, S32* pPhase) {
  // The scan starts two past the estimate, clamped to the last quarter, and walks back to the
  // first quarter strictly before a.
  S64 k = a < 483638 ? 2 : (a - 483638) / 637861 + 2;
  if (k > TC_MOON_PHASES - 1) k = TC_MOON_PHASES - 1;
  for (; k >= 0; --k) {
    const S64 t = phaseTime((S32)k);
    if (t < a) {
      *pOut = t;
      *pPhase = (S32)(k % 4);
      return TC_OK;
    }
  }
  return TC_NO_MOON_PHASE;
}

ERRORCODE moon_phase_fraction(S64 a, fixed* pFraction) {
  // Only between the table's first and last quarter.
  if (a < phaseTime(0) || a > phaseTime(TC_MOON_PHASES - 1)) return TC_NO_MOON_PHASE;
  // Multiplying by 220639745 and shifting right 47 approximates dividing by 637861, the step the
  // other searches use. The index is then raised until quarter k is not before a.
  S64 k = a < 483638 ? -2 : (S64)((U64)(a - 483638) * 220639745u >> 47) - 2;
  if (k < 1) k = 1;
  while (phaseTime((S32)k) < a) ++k;
  const S64 g = phaseTime((S32)k), f = phaseTime((S32)(k - 1));
  // The fraction of the way from quarter k−1 to k is added to k−1. Equal times give a part of 0,
  // avoiding a division by zero.
  const fixed part = g == f ? 0 : fixed_long_ratio((U32)(a - f), (U32)(g - f));
  *pFraction = fixed_scale(fixed_add(int_to_fixed((S32)(k - 1)), part), 4);
  return TC_OK;
}

ERRORCODE TC_next_moon_phase(S64 t, S64* pOut, S32* pPhase) {
  // Callers pass seconds since 1970; the phase functions work from kLibraryEpoch, so times are
  // shifted in and back out.
  const ERRORCODE s = next_moon_phase(t - kLibraryEpoch, pOut, pPhase);
  if (s == TC_OK) *pOut += kLibraryEpoch;
  return s;
}

ERRORCODE TC_previous_moon_phase(S64 t, S64* pOut, S32* pPhase) {
  const ERRORCODE s = previous_moon_phase(t - kLibraryEpoch, pOut, pPhase);
  if (s == TC_OK) *pOut += kLibraryEpoch;
  return s;
}

ERRORCODE TC_moon_phase_fraction(S64 t, fixed* pFraction) { return moon_phase_fraction(t - kLibraryEpoch, pFraction); }

ERRORCODE tc_GetNextPrevMoonPhase(S32 offset, UT_DATETIME* pPair, S32* pPhase, S32 direction) {
  UT_DATE date = 0;
  UT_TIME time = 0;
  const ERRORCODE v = tc_SplitDateTime(pPair, &date, &time, nullptr, nullptr);
  if (v != TC_OK) return v;
  S64 t = 0;
  if (!tc_date2time64(offset, date, time, &t)) return TC_ERR_DATE;
  S64 event = 0;
  // A direction of 1 searches forward; any other value searches backward. The found time is
  // written back into *pPair as local time.
  const ERRORCODE s = direction == 1 ? TC_next_moon_phase(t, &event, pPhase)
                                     : TC_previous_moon_phase(t, &event, pPhase);
  if (s != TC_OK) return s;
  if (!tc_time2date64(event, offset, &date, &time) || ut_mkdatetime(pPair, date, time) != 0) return TC_ERR_DATE;
  return TC_OK;
}

ERRORCODE tc_GetNextMoonPhase(S32 offset, UT_DATETIME* pPair, S32* pPhase) {
  return tc_GetNextPrevMoonPhase(offset, pPair, pPhase, 1);
}

ERRORCODE tc_GetPrevMoonPhase(S32 offset, UT_DATETIME* pPair, S32* pPhase) {
  return tc_GetNextPrevMoonPhase(offset, pPair, pPhase, -1);
}

ERRORCODE tc_GetMoonPhase(S32 offset, UT_DATETIME pair, S32* pPhase) {
  // The current phase is the most recent quarter before the time; the pair is a copy, so the
  // caller's value stays unchanged.
  return tc_GetPrevMoonPhase(offset, &pair, pPhase);
}

ERRORCODE tc_flmoon(S32 n, S32 phase, double* pJd) {
  // Lunation n plus phase/4 gives the fractional lunation that drives the mean time and the three
  // angles.
  const double lun = n + phase / 4.0;
  const double T = lun / 1236.85, T2 = T * T, T3 = T2 * T;
  double jd = 2415020.75933 + 29.53058868 * lun + 0.0001178 * T2 - 0.000000155 * T3 +
              0.00033 * sinDeg(166.56 + 132.87 * T - 0.009173 * T2);
  const double M = 359.2242 + 29.10535608 * lun - 0.0000333 * T2 - 0.00000347 * T3;
  const double Mp = 306.0253 + 385.81691806 * lun + 0.0107306 * T2 + 0.00001236 * T3;
  const double F = 21.2964 + 390.67050646 * lun - 0.0016528 * T2 - 0.00000239 * T3;
  double c;
  // Phases 0 and 2 use one correction series. Phases 1 and 3 use another, plus w, which is added
  // for 1 and subtracted for 3.
  if (phase == 0 || phase == 2) {
    c = (0.1734 - 0.000393 * T) * sinDeg(M) + 0.0021 * sinDeg(2 * M) - 0.4068 * sinDeg(Mp) +
        0.0161 * sinDeg(2 * Mp) - 0.0004 * sinDeg(3 * Mp) + 0.0104 * sinDeg(2 * F) - 0.0051 * sinDeg(M + Mp) -
        0.0074 * sinDeg(M - Mp) + 0.0004 * sinDeg(2 * F + M) - 0.0004 * sinDeg(2 * F - M) -
        0.0006 * sinDeg(2 * F + Mp) + 0.0010 * sinDeg(2 * F - Mp) + 0.0005 * sinDeg(M + 2 * Mp);
  } else {
    c = (0.1721 - 0.0004 * T) * sinDeg(M) + 0.0021 * sinDeg(2 * M) - 0.6280 * sinDeg(Mp) +
        0.0089 * sinDeg(2 * Mp) - 0.0004 * sinDeg(3 * Mp) + 0.0079 * sinDeg(2 * F) - 0.0119 * sinDeg(M + Mp) -
        0.0047 * sinDeg(M - Mp) + 0.0003 * sinDeg(2 * F + M) - 0.0004 * sinDeg(2 * F - M) -
        0.0006 * sinDeg(2 * F + Mp) + 0.0021 * sinDeg(2 * F - Mp) + 0.0003 * sinDeg(M + 2 * Mp) +
        0.0004 * sinDeg(M - 2 * Mp) - 0.0003 * sinDeg(2 * M + Mp);
    const double w = 0.0028 - 0.0004 * cosDeg(M) + 0.0003 * cosDeg(Mp);
    c += phase == 1 ? w : -w;
  }
  *pJd = jd + c;
  return TC_OK;
}

double tc_MagneticVariation(const BPTABLE* pTable, double direction) {
  const double v = pTable->HarmonicInfoTable.MagneticVariation;
  // A direction of zero or less, or a zero variation, is returned unchanged. Otherwise the sum
  // wraps into [0, 360): 350 + 15 gives 5.
  if (!(direction > 0) || v == 0) return direction;
  double d = direction + v - 360.0 * std::floor((direction + v) / 360.0);
  if (d < 0) d += 360.0;
  return d;
}

ERRORCODE tc_SetLocalTimeOffset(BPTABLE* pTable, UT_TIMEOFS offset) {
  // The offset is stored in seconds; station loads subtract their time base from it.
  pTable->HarmonicInfoTable.LocalTimeOffset = ut_timeofstosecs(offset);
  return TC_OK;
}

ERRORCODE tc_SetMagneticVariation(BPTABLE* pTable, double variation) {
  pTable->HarmonicInfoTable.MagneticVariation = variation;
  return TC_OK;
}
