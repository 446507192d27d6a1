// Time, sun and moon of the tide library. Risings and settings are held
// against an independent computation: the apparent sun and the moon of
// libnova (its full lunar theory, made topocentric here; both carried from
// the equinox of 2000 to that of the date), their altitude
// scanned across the day and each crossing of −0.83 degrees bisected to
// the second. Quarter phases are held against libnova's ecliptic
// longitudes of the sun and the moon.
#include <gtest/gtest.h>
#include <libnova/dynamical_time.h>
#include <libnova/lunar.h>
#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "source/tides/tc_sun_moon.h"

namespace {

constexpr double kRad = M_PI / 180.0;

S64 Unix(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  S64 t = 0;
  EXPECT_TRUE(tc_date2time64(0, (UT_DATE)(d * 10000 + m * 100 + y % 100), (UT_TIME)(hh * 10000 + mm * 100 + ss), &t));
  return t;
}
double Jd(S64 t) { return 2440587.5 + t / 86400.0; }

// The reference altitude of the body's centre (degrees) at Unix time t.
double ReferenceAltitude(S32 body, S64 t, double lat, double lon) {
  const double jd = Jd((double)t), jde = jd + ln_get_dynamical_time_diff(jd) / 86400.0;
  ln_equ_posn p{};
  double x = 0, y = 0, z = 0;
  const double lst = (ln_get_apparent_sidereal_time(jd) * 15.0 + lon) * kRad;
  ln_equ_posn j2000{};
  if (body == TC_SUN) {
    ln_get_solar_equ_coords(jde, &j2000);
    ln_get_equ_prec(&j2000, jde, &p);
    x = std::cos(p.dec * kRad) * std::cos(p.ra * kRad);
    y = std::cos(p.dec * kRad) * std::sin(p.ra * kRad);
    z = std::sin(p.dec * kRad);
  } else {
    ln_get_lunar_equ_coords_prec(jde, &j2000, 0);
    ln_get_equ_prec(&j2000, jde, &p);
    const double r = ln_get_lunar_earth_dist(jde) / 6378.14;
    x = r * std::cos(p.dec * kRad) * std::cos(p.ra * kRad) - std::cos(lat * kRad) * std::cos(lst);
    y = r * std::cos(p.dec * kRad) * std::sin(p.ra * kRad) - std::cos(lat * kRad) * std::sin(lst);
    z = r * std::sin(p.dec * kRad) - std::sin(lat * kRad);
  }
  const double len = std::sqrt(x * x + y * y + z * z);
  const double dec = std::asin(z / len), ha = lst - std::atan2(y, x);
  return std::asin(std::sin(dec) * std::sin(lat * kRad) + std::cos(dec) * std::cos(lat * kRad) * std::cos(ha)) /
         kRad;
}

// The first crossing of −0.83 degrees upward (rising) or downward after
// from and not later than until, to the second.
std::optional<S64> ReferenceEvent(S32 body, bool rising, S64 from, S64 until, double lat, double lon) {
  auto f = [&](S64 t) { return ReferenceAltitude(body, t, lat, lon) + 0.83; };
  // Steps of 20 minutes: the moon's altitude turns back more slowly.
  double a = f(from);
  for (S64 t = from; t < until; t += 1200) {
    const S64 u = t + 1200 < until ? t + 1200 : until;
    const double b = f(u);
    if ((rising && a < 0 && b >= 0) || (!rising && a >= 0 && b < 0)) {
      S64 lo = t, hi = u;
      while (hi - lo > 1) {
        const S64 mid = (lo + hi) / 2;
        ((f(mid) < 0) == rising ? lo : hi) = mid;
      }
      return hi;
    }
    a = b;
  }
  return std::nullopt;
}

S64 SecondsOfDay(UT_TIMEOFS t) { return t / 10000 * 3600 + t % 10000 / 100 * 60 + t % 100; }

struct Place {
  double lat, lon;
  int y, m, d;
  S32 offset;
};

// Latitudes 0, 45, 60 and 70 north and south on dates across the table's
// years, 2038 and after included, in three time zones.
const Place kPlaces[] = {
    {0, 0, 2000, 3, 20, 0},        {0, 100, 2012, 7, 4, 36000},   {45, -75, 2005, 12, 21, -18000},
    {-45, 170, 2019, 6, 21, 36000}, {60, 25, 2024, 9, 23, 0},      {-60, -60, 2031, 1, 15, -18000},
    {70, 20, 2038, 1, 19, 0},      {70, 20, 2038, 6, 21, 36000},  {-70, 10, 2040, 6, 21, 0},
    {45, 5, 2044, 2, 29, 0},       {-70, 100, 2046, 12, 21, 0},   {60, -150, 2050, 11, 5, -18000},
    {70, -150, 2049, 3, 21, 36000}, {0, -170, 2027, 10, 1, -18000},
};

TEST(SunMoon, SunriseAndSunsetAgainstTheReference) {
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(::testing::Message() << p.lat << " " << p.lon << " " << p.y << "-" << p.m << "-" << p.d);
    const UT_DATE date = (UT_DATE)(p.d * 10000 + p.m * 100 + p.y % 100);
    const S64 t0 = Unix(p.y, p.m, p.d) - p.offset;
    const auto rise = ReferenceEvent(TC_SUN, true, t0, t0 + 86400, p.lat, p.lon);
    const auto set = ReferenceEvent(TC_SUN, false, rise ? *rise : t0, t0 + 86400, p.lat, p.lon);
    UT_TIMEOFS r = -1, s = -1;
    const ERRORCODE st = tc_GetSunriseSunset(p.offset, date, p.lat, p.lon, &r, &s);
    EXPECT_EQ(rise && set ? TC_OK : rise ? TC_NO_SUNSET : set ? TC_NO_SUNRISE : TC_NO_SUN_EVENTS, st);
    if (rise) EXPECT_NEAR((double)(*rise - t0), (double)SecondsOfDay(r), 120.0);
    if (set) EXPECT_NEAR((double)(*set - t0), (double)SecondsOfDay(s), 120.0);
  }
}

TEST(SunMoon, MoonriseAndMoonsetAgainstTheReference) {
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(::testing::Message() << p.lat << " " << p.lon << " " << p.y << "-" << p.m << "-" << p.d);
    const UT_DATE date = (UT_DATE)(p.d * 10000 + p.m * 100 + p.y % 100);
    const S64 t0 = Unix(p.y, p.m, p.d) - p.offset;
    UT_TIMEOFS r = -1, s = -1;
    const ERRORCODE st = tc_GetMoonriseMoonset(p.offset, date, p.lat, p.lon, &r, &s);
    // The query's events are the next two after local midnight, each on
    // the day or not; the reference looks for each within two days.
    const auto rise = ReferenceEvent(TC_MOON, true, t0, t0 + 2 * 86400, p.lat, p.lon);
    const auto set = ReferenceEvent(TC_MOON, false, t0, t0 + 2 * 86400, p.lat, p.lon);
    const bool riseOn = rise && *rise < t0 + 86400, setOn = set && *set < t0 + 86400;
    EXPECT_EQ(riseOn && setOn ? TC_OK : setOn ? TC_MOONRISE_OTHER_DAY : riseOn ? TC_MOONSET_OTHER_DAY
                                                                        : TC_MOON_EVENTS_OTHER_DAY,
              st);
    if (riseOn) EXPECT_NEAR((double)(*rise - t0), (double)SecondsOfDay(r), 300.0);
    if (setOn) EXPECT_NEAR((double)(*set - t0), (double)SecondsOfDay(s), 300.0);
  }
}

// The sun above the horizon all day and below it all day near the poles:
// the searches end, and the day has no event.
TEST(SunMoon, PolarDayAndNightHaveNoEvents) {
  struct Case {
    double lat;
    UT_DATE date;
    ERRORCODE status;
  } cases[] = {{78, 210624, TC_NO_SUN_EVENTS}, {-78, 210624, TC_NO_SUN_EVENTS}, {85, 211224, TC_NO_SUN_EVENTS}};
  for (const Case& c : cases) {
    UT_TIMEOFS r = 0, s = 0;
    EXPECT_EQ(c.status, tc_GetSunriseSunset(0, c.date, c.lat, 15, &r, &s)) << c.lat;
  }
  // The moon too: at 85 north it stays up or down for days in turn.
  int none = 0;
  for (int d = 1; d <= 28; ++d) {
    UT_TIMEOFS r = 0, s = 0;
    const ERRORCODE st = tc_GetMoonriseMoonset(0, (UT_DATE)(d * 10000 + 324), 85, 15, &r, &s);
    EXPECT_TRUE(st == TC_OK || st == TC_MOONRISE_OTHER_DAY || st == TC_MOONSET_OTHER_DAY ||
                st == TC_MOON_EVENTS_OTHER_DAY)
        << d << " " << std::hex << st;
    none += st == TC_MOON_EVENTS_OTHER_DAY;
  }
  EXPECT_GT(none, 5);
}

TEST(SunMoon, JulianDatesAndTheDateCheck) {
  double jd = 0;
  tc_time_t2julian(0, &jd);
  EXPECT_DOUBLE_EQ(2440587.5, jd);
  S64 t = 0;
  tc_julian2time_t(2451545.0, &t);
  EXPECT_EQ(946728000, t);
  tc_julian2time_t(2440587.5 - 1.5 / 86400, &t);
  EXPECT_EQ(-1, t) << "truncated toward zero";
  struct Case {
    UT_DATE date;
    ERRORCODE status;
  } cases[] = {{10200, TC_OK},          {310100, TC_ERR_EARLY_DATE}, {320100, TC_ERR_DATE},
               {290200, TC_OK},         {300200, TC_ERR_DATE},       {190138, TC_OK},
               {200138, TC_OK},         {311250, TC_OK},             {10170, TC_ERR_EARLY_DATE}};
  for (const Case& c : cases) {
    UT_DATE date = c.date;
    S32 month = 0, day = 0;
    EXPECT_EQ(c.status, tc_SplitDateTime(nullptr, &date, nullptr, &month, &day)) << c.date;
    if (c.status == TC_OK) {
      EXPECT_EQ((S32)(c.date % 10000 / 100), month);
      EXPECT_EQ((S32)(c.date / 10000), day);
    }
  }
}

// Across the end of the board's 32-bit seconds (19 January 2038 03:14:07
// UTC) the dates keep counting.
TEST(SunMoon, DatesAcrossTheEndOf32BitSeconds) {
  struct Case {
    UT_DATE date;
    UT_TIME time;
    S32 offset;
    S64 seconds;
  } cases[] = {{190138, 31407, 0, 2147483647LL}, {190138, 31408, 0, 2147483648LL},
               {190138, 131408, 36000, 2147483648LL}, {10150, 0, 0, 2524608000LL},
               {311269, 235959, 0, 3155759999LL}, {10170, 0, 0, 0}, {10100, 0, -18000, 946702800LL}};
  for (const Case& c : cases) {
    S64 t = 0;
    ASSERT_TRUE(tc_date2time64(c.offset, c.date, c.time, &t)) << c.date;
    EXPECT_EQ(c.seconds, t) << c.date;
    UT_DATE d = 0;
    UT_TIME tod = 0;
    ASSERT_TRUE(tc_time2date64(t, c.offset, &d, &tod));
    EXPECT_EQ(c.date, d);
    EXPECT_EQ(c.time, tod);
  }
  UT_DATE d = 0;
  UT_TIME tod = 0;
  EXPECT_FALSE(tc_time2date64(3155760000LL, 0, &d, &tod)) << "2070 has no two-digit year of its own";
  EXPECT_FALSE(tc_time2date64(-1, 0, &d, &tod));
  S64 t = 0;
  EXPECT_FALSE(tc_date2time64(0, 300238, 0, &t));
  EXPECT_FALSE(tc_date2time64(0, 10138, 240000, &t));
}

// The reference's quarter instant near t: the moment the moon's ecliptic
// longitude leads the sun's by phase × 90 degrees.
S64 ReferenceQuarter(S64 near, int phase) {
  auto lead = [&](S64 t) {
    const double jd = Jd((double)t), jde = jd + ln_get_dynamical_time_diff(jd) / 86400.0;
    ln_lnlat_posn sun{}, moon{};
    ln_get_solar_ecl_coords(jde, &sun);
    ln_get_lunar_ecl_coords(jde, &moon, 0);
    double d = std::fmod(moon.lng - sun.lng - phase * 90.0, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
  };
  // Halving the half day either side of the approximation to a few
  // minutes, then the straight line between the ends: the lead grows
  // almost evenly, about 12 degrees a day.
  S64 lo = near - 43200, hi = near + 43200;
  while (hi - lo > 256) {
    const S64 mid = (lo + hi) / 2;
    (lead(mid) < 0 ? lo : hi) = mid;
  }
  const double a = lead(lo), b = lead(hi);
  return lo + (S64)std::llround(-a * (double)(hi - lo) / (b - a));
}

// The table's quarters, one in every 23 across its span (each quarter
// kind in turn) and its first and last, within two minutes of the
// reference.
TEST(SunMoon, QuarterPhasesAgainstTheReference) {
  std::vector<int> quarters;
  for (int k = 0; k < TC_MOON_PHASES - 1; k += 23) quarters.push_back(k);
  quarters.push_back(TC_MOON_PHASES - 1);
  for (int k : quarters) {
    SCOPED_TRACE(k);
    const S64 approx = moon_approximated_phase(k) + 946684800LL;
    const S64 want = ReferenceQuarter(approx, k % 4);
    S64 got = 0;
    S32 phase = -1;
    ASSERT_EQ(TC_OK, TC_next_moon_phase(want - 600, &got, &phase));
    EXPECT_EQ(k % 4, phase);
    EXPECT_NEAR((double)want, (double)got, 120.0);
  }
}

TEST(SunMoon, QuarterPhasesOfTheTable) {
  S64 t = 0;
  S32 phase = -1;
  // The first new moon and the first full moon.
  ASSERT_EQ(TC_OK, next_moon_phase(0, &t, &phase));
  EXPECT_EQ(0, phase);
  EXPECT_EQ(500078, moon_approximated_phase(0));
  EXPECT_EQ(moon_approximated_phase(0) + moon_phase_correction[0], t);
  const S64 first = t;
  ASSERT_EQ(TC_OK, next_moon_phase(first, &t, &phase)) << "a tabulated instant gives the one after it";
  EXPECT_EQ(1, phase);
  ASSERT_EQ(TC_OK, next_moon_phase(t, &t, &phase));
  EXPECT_EQ(2, phase);
  EXPECT_NEAR(1744856.0, (double)t, 60.0);
  S64 before = 0;
  ASSERT_EQ(TC_OK, previous_moon_phase(t, &before, &phase));
  EXPECT_EQ(1, phase) << "and the one before it";
  EXPECT_EQ(TC_NO_MOON_PHASE, previous_moon_phase(first, &before, &phase)) << "nothing before the first";
  // After the last quarter of the table: none, nothing read beyond it.
  const S64 last = moon_approximated_phase(TC_MOON_PHASES - 1) + moon_phase_correction[TC_MOON_PHASES - 1];
  EXPECT_EQ(TC_NO_MOON_PHASE, next_moon_phase(last, &t, &phase));
  EXPECT_EQ(TC_NO_MOON_PHASE, next_moon_phase(4000000000LL, &t, &phase));
  ASSERT_EQ(TC_OK, previous_moon_phase(4000000000LL, &t, &phase));
  EXPECT_EQ(last, t);
  EXPECT_EQ((TC_MOON_PHASES - 1) % 4, phase);
  fixed f = 0;
  EXPECT_EQ(TC_NO_MOON_PHASE, moon_phase_fraction(last + 1, &f));
  EXPECT_EQ(TC_NO_MOON_PHASE, moon_phase_fraction(first - 1, &f));
  // The fraction: whole quarters at the events, halfway between them.
  struct Case {
    int k;
    double within, lunations;
  } cases[] = {{4, 0.0, 1.0}, {6, 0.0, 1.5}, {1001, 0.5, 1001.5 / 4}, {2522, 0.25, 2522.25 / 4}};
  for (const Case& c : cases) {
    const S64 a = moon_approximated_phase(c.k) + moon_phase_correction[c.k];
    const S64 b = moon_approximated_phase(c.k + 1) + moon_phase_correction[c.k + 1];
    ASSERT_EQ(TC_OK, moon_phase_fraction(a + (S64)((b - a) * c.within), &f));
    EXPECT_NEAR(c.lunations, tc_ToFLOAT(f), 0.001) << c.k;
  }
}

// The moon's phase of a date in the user's clock: the last quarter before
// the moment; the full moon of 19 February 2000 16:27 UTC is 02:27 the next
// day at UTC+10 and 11:27 at UTC−5, the first quarter before it 12 February
// 23:21 UTC.
TEST(SunMoon, MoonPhaseOfAMomentInTheUsersClock) {
  struct Case {
    S32 offset;
    UT_DATETIME at;
    S32 phase;
    UT_DATETIME previous;
  } cases[] = {{36000, {200200, 30000}, 2, {200200, 22700}},
               {36000, {200200, 20000}, 1, {130200, 92100}},
               {-18000, {190200, 120000}, 2, {190200, 112700}}};
  for (const Case& c : cases) {
    S32 phase = -1;
    EXPECT_EQ(TC_OK, tc_GetMoonPhase(c.offset, c.at, &phase));
    EXPECT_EQ(c.phase, phase);
    UT_DATETIME p = c.at;
    ASSERT_EQ(TC_OK, tc_GetPrevMoonPhase(c.offset, &p, &phase));
    EXPECT_EQ(c.previous.Date, p.Date);
    EXPECT_NEAR(SecondsOfDay(c.previous.Time), SecondsOfDay(p.Time), 120);
  }
  S32 phase = 0;
  EXPECT_EQ(TC_ERR_EARLY_DATE, tc_GetMoonPhase(0, {310100, 120000}, &phase));
  EXPECT_EQ(TC_ERR_DATE, tc_GetMoonPhase(0, {320100, 120000}, &phase));
}

// The search's direction: the sun keeps its time and succeeds, the moon
// fails.
TEST(SunMoon, BadSearchDirection) {
  S64 t = Unix(2020, 5, 5, 12);
  const S64 before = t;
  S32 rising = 0;
  EXPECT_EQ(TC_OK, tc_next_sun_event(&t, 45, 0, 2, &rising));
  EXPECT_NEAR((double)before, (double)t, 1.0);
  EXPECT_EQ(TC_ERR_MOON_SEARCH, tc_next_moon_event(&t, 45, 0, 0, &rising));
  double jd = Jd((double)before);
  EXPECT_EQ(TC_ERR_MOON_SEARCH, tc_find_next_body_event(&jd, 45, 0, &rising, 3, TC_SUN));
  // Forward and back from noon: the setting after, the rising before.
  t = before;
  ASSERT_EQ(TC_OK, tc_next_sun_event(&t, 45, 0, 1, &rising));
  EXPECT_EQ(0, rising);
  EXPECT_GT(t, before);
  t = before;
  ASSERT_EQ(TC_OK, tc_next_sun_event(&t, 45, 0, -1, &rising));
  EXPECT_EQ(1, rising);
  EXPECT_LT(t, before);
}

// The classical series of new and full moons lands within a few minutes of
// the table's quarters.
TEST(SunMoon, SeriesOfNewAndFullMoons) {
  // Lunation 1237 of the series (from January 1900) is the new moon of
  // 6 January 2000.
  for (int n : {1237, 1300, 1500, 1861}) {
    for (int phase = 0; phase < 4; ++phase) {
      double jd = 0;
      tc_flmoon(n, phase, &jd);
      S64 t = 0;
      tc_julian2time_t(jd, &t);
      S64 table = 0;
      S32 got = -1;
      ASSERT_EQ(TC_OK, TC_next_moon_phase(t - 86400, &table, &got));
      EXPECT_EQ(phase, got);
      EXPECT_NEAR((double)table, (double)t, 900.0) << n << " " << phase;
    }
  }
}

// The table's variation turns a direction once into 0 to 360; a slow
// current's 0 stays 0.
TEST(SunMoon, MagneticVariationAndTheUsersClock) {
  auto table = std::make_unique<BPTABLE>();
  struct Case {
    double variation, direction, corrected;
  } cases[] = {{10, 355, 5},  {-10, 5, 355},  {10, 0, 0},     {-10, 0, 0},     {0, 123.5, 123.5},
               {-10, 10, 0},  {370, 20, 30},  {-725, 20, 15}, {2.5, 359.5, 2}, {10, 350, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(TC_OK, tc_SetMagneticVariation(table.get(), c.variation));
    EXPECT_NEAR(c.corrected, tc_MagneticVariation(table.get(), c.direction), 1e-9)
        << c.variation << " " << c.direction;
  }
  struct Offset {
    UT_TIMEOFS hhmmss;
    S32 seconds;
  } offsets[] = {{100000, 36000}, {-50000, -18000}, {53000, 19800}, {0, 0}, {-123000, -45000}};
  for (const Offset& o : offsets) {
    ASSERT_EQ(TC_OK, tc_SetLocalTimeOffset(table.get(), o.hhmmss));
    EXPECT_EQ(o.seconds, table->HarmonicInfoTable.LocalTimeOffset) << o.hhmmss;
  }
}

}  // namespace
