// Admiralty tide prediction: a standard port's height and its next high or
// low water held against a plain double-precision sum written here from
// the method's table of ratios (libtcd's speeds, node factors and
// equilibrium arguments, its own inverse tangent for the shallow-water
// terms), and the events about an instant relative to the date.
#include "source/tides/tc_ba_tide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "source/tides/tc_sun_moon.h"
#include "tests/tides/tide_station.h"

namespace {

using tidetest::library_time;

// The three sets: the main constituent followed (0 M2, 1 S2, 2 K1, 3 O1),
// the ratio to its amplitude, the phase offset in degrees and the
// constituent, with the set (1 and 2 semidiurnal, 3 diurnal).
struct Entry {
  int set, from;
  double ratio, offset;
  int index;
};
const Entry kEntries[] = {
    {1, 0, 1, 0, 0},           {1, 0, 0.02534, 330, 16}, {1, 0, 0.03056, 330, 17}, {1, 0, 0.19147, 345, 12},
    {1, 0, 0.03636, 345, 13},  {1, 0, 0.00739, 15, 32},  {1, 0, 0.02827, 15, 15},  {2, 1, 1, 0, 1},
    {2, 1, 0.05861, 0, 18},    {2, 1, 0.27216, 0, 14},   {3, 2, 1, 0, 2},          {3, 2, 0.01939, 0, 40},
    {3, 2, 0.33093, 0, 11},    {3, 2, 0.01424, 0, 42},   {3, 2, 0.05591, 0, 22},   {3, 3, 1, 0, 3},
    {3, 3, 0.02534, 0, 28},    {3, 3, 0.03056, 0, 38},   {3, 3, 0.19147, 0, 10},   {3, 3, 0.03638, 0, 33},
};

// A port of real shape: a strong semidiurnal tide with a marked
// quarter-diurnal distortion. Amplitudes in metres, phases in degrees.
struct Port {
  double level, seasonal;
  double amplitude[6], phase[6];
  S32 timeBase;
};
const Port kPort{3.70, 0.02, {2.20, 0.71, 0.08, 0.06, 0.020, 0.004}, {305, 350, 15, 190, 80, 210}, 0};
const Port kFlat{1.00, 0.00, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0};

TC_BA_DAY_PARAMS DayOf(const Port& p) {
  TC_BA_DAY_PARAMS d{};
  d.meanLevel = (S16)std::lround(p.level * 1000);
  d.seasonal = (S16)std::lround(p.seasonal * 1000);
  for (int c = 0; c < 6; c++)
    d.constituents[c] = {(U32)tc_ToFixed(p.phase[c] / 360.0), (S16)std::lround(p.amplitude[c] * 1000)};
  d.timeBase = p.timeBase;
  d.timeZoneDiff = 0;
  return d;
}

// libtcd's constituent of the table's.
int Tcd(int index) {
  for (int c = 0; c < (int)get_tide_db_header().constituents; c++)
    if (tidetest::table_index(get_speed(c)) == index) return c;
  return -1;
}

// The height in millimetres at library time t of the port's clock.
double Height(const Port& p, U32 t) {
  const int year = tidetest::year_of(t);
  const int start = get_tide_db_header().start_year;
  const double since = (double)t - library_time(year, 1, 1);
  double x = 0, y = 0, diurnal = 0;
  for (const Entry& e : kEntries) {
    const int c = Tcd(e.index);
    const double a = e.ratio * p.amplitude[e.from] * 1000 * get_node_factor(c, year - start);
    const double angle =
        (get_speed(c) / 3600.0 * since + get_equilibrium(c, year - start) - p.phase[e.from] - e.offset) * M_PI / 180;
    if (e.set == 3) {
      diurnal += a * std::cos(angle);
    } else {
      x += a * std::cos(angle);
      y += a * std::sin(angle);
    }
  }
  const double r = std::hypot(x, y) / 1000, theta = std::atan2(-y, x);
  const double quarter = r * r * p.amplitude[4] * 1000 * std::cos(2 * theta + p.phase[4] * M_PI / 180);
  const double sixth = r * r * r * p.amplitude[5] * 1000 * std::cos(3 * theta + p.phase[5] * M_PI / 180);
  return x + diurnal + (p.level + p.seasonal) * 1000 + quarter + sixth;
}

// The first turn of the height after t, sampled every 30 s and placed on
// the parabola through the three samples about it.
TC_EVENT NextTurn(const Port& p, U32 t) {
  double a = Height(p, t), b = Height(p, t + 30);
  for (U32 s = t + 60; s < t + TC_TIDE_WINDOW; s += 30) {
    const double c = Height(p, s);
    if ((b - a) * (c - b) < 0) {
      const double shift = 15.0 * (a - c) / (a + c - 2 * b);
      return {c < b ? TC_HIGH_WATER : TC_LOW_WATER, (U32)std::lround(s - 30 + shift)};
    }
    a = b;
    b = c;
  }
  return {TC_NO_TIDE_EVENT, t + TC_TIDE_WINDOW};
}

class BaTide : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(open_tide_db((NV_CHAR*)tidetest::tide_file())); }
};

TEST_F(BaTide, EveryConstituentOfTheSetsIsOneOfLibtcds) {
  for (const Entry& e : kEntries) EXPECT_GE(Tcd(e.index), 0) << e.index;
}

TEST_F(BaTide, HeightsFollowTheSetsAndTheShallowWaterTerms) {
  const TC_BA_DAY_PARAMS day = DayOf(kPort);
  const U32 cases[] = {library_time(2003, 1, 10, 4, 17), library_time(2012, 6, 30, 23, 59),
                       library_time(2026, 3, 15, 12), library_time(2040, 9, 1, 7, 45),
                       library_time(2050, 12, 31, 18)};
  for (U32 t : cases) {
    S32 h = 0;
    ASSERT_EQ(ba_compute_primary_tide(&day, t, &h), TC_OK);
    // Node factors interpolated here, yearly in libtcd: a few millimetres.
    EXPECT_NEAR(h, Height(kPort, t), 25.0) << t;
  }
  // A table refreshes its pairs every half hour and agrees with single
  // heights.
  S32 values[49];
  const U32 start = library_time(2026, 3, 15);
  ASSERT_EQ(ba_compute_primary_tide_array(&day, start, 1800, 49, values), TC_OK);
  for (U32 k = 0; k < 49; k += 6) {
    S32 h = 0;
    ba_compute_primary_tide(&day, start + 1800 * k, &h);
    EXPECT_EQ(values[k], h) << k;
  }
}

TEST_F(BaTide, NextHighOrLowWaterIsTheHeightsTurn) {
  const TC_BA_DAY_PARAMS day = DayOf(kPort);
  for (int k = 0; k < 12; k++) {
    const U32 t = library_time(2001 + 4 * k, 1 + k, 3 + 2 * k, 2 * k, 7 * k);
    const TC_EVENT got = ba_next_primary_tide(&day, t), want = NextTurn(kPort, t);
    EXPECT_EQ(got.type, want.type) << k;
    EXPECT_NEAR((double)got.time, (double)want.time, 150.0) << k;
  }
  // No turn within 40 hours.
  const TC_BA_DAY_PARAMS flat = DayOf(kFlat);
  const TC_EVENT none = ba_next_primary_tide(&flat, 5000);
  EXPECT_EQ(none.type, TC_NO_TIDE_EVENT);
  EXPECT_EQ(none.time, 5000 + TC_TIDE_WINDOW);
}

// The seconds of a time of day relative to its date (negative the day
// before, 86400 and more the day after).
S32 Seconds(const TIDE& e) { return ut_timeofstosecs(e.Time); }

TEST_F(BaTide, BigEventsAboutAnInstantStayRelativeToTheDate) {
  TC_BA_DAY_PARAMS day = DayOf(kPort);
  TC_BA_TIDE_RECORD port{};
  port.pDayParams = &day;
  const U32 midnight = library_time(2040, 3, 15);  // past the board's 32-bit seconds
  struct {
    UT_TIME time;
    S32 seconds;
  } cases[] = {{3000, 1800}, {120000, 43200}, {235000, 86400 - 600}};
  for (const auto& c : cases) {
    TIDE previous{}, next{};
    ASSERT_EQ(tc_GetBABigEvents(&port, 150340, c.time, &previous, &next), TC_OK);
    const U32 instant = midnight + (U32)c.seconds;
    // The model's events about the instant.
    TC_EVENT before = NextTurn(kPort, instant - 43200), after = before;
    while (after.time < instant) {
      before = after;
      after = NextTurn(kPort, after.time + 600);
    }
    EXPECT_EQ(previous.Type, before.type) << c.time;
    EXPECT_NEAR(Seconds(previous), (double)before.time - midnight, 180.0) << c.time;
    EXPECT_EQ(next.Type, after.type) << c.time;
    EXPECT_NEAR(Seconds(next), (double)after.time - midnight, 180.0) << c.time;
    EXPECT_NEAR(previous.Intensity * 1000, Height(kPort, before.time), 30.0);
  }
}

TEST_F(BaTide, APortThatNeverTurnsHasNoEventsAboutAnInstant) {
  TC_BA_DAY_PARAMS day = DayOf(kFlat);
  auto table = std::make_unique<BPTABLE>();
  TC_BA_TIDE_RECORD port{};
  port.pTable = table.get();
  port.pDayParams = &day;
  TIDE previous{99, 123456, 7.0}, next{};
  EXPECT_EQ(tc_GetBABigEvents(&port, 150326, 120000, &previous, &next), TC_ERR_NO_DATA);
  EXPECT_EQ(previous.Type, TC_NO_TIDE_EVENT);
}

TEST_F(BaTide, StandardTideIsTheHeightAtTheInstant) {
  TC_BA_DAY_PARAMS day = DayOf(kPort);
  auto table = std::make_unique<BPTABLE>();  // its work buffers
  TC_BA_TIDE_RECORD port{};
  port.pTable = table.get();
  port.pDayParams = &day;
  struct {
    UT_DATE date;
    UT_TIME time;
    U32 t;
  } cases[] = {{150326, 123000, library_time(2026, 3, 15, 12, 30)}, {10145, 0, library_time(2045, 1, 1)}};
  for (const auto& c : cases) {
    TIDE tide{};
    ASSERT_EQ(tc_BATide(&port, 1, c.date, c.time, &tide), TC_OK);
    EXPECT_EQ(tide.Type, TC_AT_OR_ABOVE_DATUM);
    EXPECT_EQ(tide.Time, (UT_TIMEOFS)c.time);
    EXPECT_NEAR(tide.Intensity * 1000, Height(kPort, c.t), 25.0);
  }
  EXPECT_EQ(tc_BATide(&port, 1, 320126, 0, nullptr), TC_ERR_DATE);
}

}  // namespace

namespace {

// Between the last quarter of 11 March 2026 (09:38 UTC) and the new moon of
// 19 March (01:23 UTC): whole days, rounded up, from the one and to the
// other. The stream's word is minutes: 600 puts the instant ten hours
// earlier in UTC.
TEST(BaSpringNeap, RatioCountsWholeDaysBetweenTheQuarters) {
  struct {
    S16 offset;
    UT_TIME time;
    double ratio;
  } cases[] = {{0, 120000, 4.0 / 9.0}, {600, 120000, 4.0 / 8.0}, {0, 0, 5.0 / 9.0}};
  for (const auto& c : cases) {
    TC_BA_CURRENT_RECORD stream{};
    stream.timeOffset = c.offset;
    S32 kind = -1;
    double ratio = 0;
    ASSERT_EQ(tc_DaySpringNeapRatio(&stream, 150326, c.time, &kind, &ratio), TC_OK);
    EXPECT_EQ(kind, 0) << "the next is a new moon";
    EXPECT_DOUBLE_EQ(ratio, c.ratio) << c.offset << " " << c.time;
  }
  TC_BA_CURRENT_RECORD stream{};
  S32 kind = 0;
  double ratio = 0;
  EXPECT_EQ(tc_DaySpringNeapRatio(&stream, 150399, 0, &kind, &ratio), TC_ERR_EARLY_DATE);
}

}  // namespace
