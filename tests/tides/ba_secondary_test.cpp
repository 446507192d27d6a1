// Admiralty secondary ports and a port's day: the height differences and
// which of them an event can use, constant and time-of-day time
// differences, seasonal changes, events leaving the day, double high
// waters, heights between converted events, and the standard port's high
// waters of a day. Expected figures are worked by hand from the method.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "source/tides/tc_ba_tide.h"
#include "source/tides/tc_sun_moon.h"
#include "tests/tides/ba_port.h"

namespace {

using tidetest::BaPort;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

S32 Seconds(const TIDE& e) { return ut_timeofstosecs(e.Time); }

// ------------------------------------------------------------ conversion
TEST(BaSecondary, WhichHeightDifferencesAnEventCanUse) {
  struct {
    const char* name;
    double diffs[4];  // MHWS, MHWN, MLWN, MLWS
    U8 high, low;
  } cases[] = {
      {"all four", {0.3, 0.2, 0.1, 0.0}, 0, 1},
      {"high water pair, one low water", {0.3, 0.2, 0.1, kNone}, 0, 6},
      {"spring high, both low", {0.3, kNone, 0.1, 0.0}, 6, 1},
      {"spring high only", {0.3, kNone, kNone, kNone}, 6, 6},
      {"spring high and neap low", {0.3, kNone, 0.1, kNone}, 6, 6},
      {"no spring difference", {kNone, 0.2, 0.1, kNone}, 6, 6},
      {"no spring high, both low", {kNone, 0.2, 0.1, 0.0}, 6, 1},
      {"spring low only", {kNone, kNone, kNone, 0.0}, 6, 6},
      {"the two spring ones", {0.3, kNone, kNone, 0.0}, 0, 1},
  };
  for (const auto& c : cases) {
    BaPort port;
    port.Secondary(600, -600, c.diffs);
    TIDE high{0, 100000, 4.0}, low{1, 160000, 1.0};
    EXPECT_EQ(tc_SetBASecHeight(&port.record, &high), TC_OK);
    EXPECT_EQ(tc_SetBASecHeight(&port.record, &low), TC_OK);
    EXPECT_EQ(high.Type, c.high) << c.name;
    EXPECT_EQ(low.Type, c.low) << c.name;
  }
}

TEST(BaSecondary, EventsTakeTheTimeAndHeightDifferences) {
  struct {
    const char* name;
    double diffs[4];
    TIDE standard;
    UT_DATE date;
    double monthStandard, monthSecondary;  // seasonal changes of the event's months
    UT_TIMEOFS time;
    double height;
  } cases[] = {
      // 4.0 + 0.2 + 0.1 / (4.4 − 3.4) × (4.0 − 3.4)
      {"high water", {0.3, 0.2, 0.1, 0.0}, {0, 100000, 4.0}, 150326, 0, 0, 102000, 4.26},
      // 1.0 + 0 + 0.1 / (1.4 − 0.5) × (1.0 − 0.5)
      {"low water", {0.3, 0.2, 0.1, 0.0}, {1, 50000, 1.0}, 150326, 0, 0, 45000, 1.0 + 0.05 / 0.9},
      // Seasonal: March's 0.05 of the standard port out, the secondary's
      // 0.02 in.
      {"with seasonal changes", {0.3, 0.2, 0.1, 0.0}, {0, 100000, 4.0}, 150326, 0.05, 0.02, 102000, 4.23},
      // Moved into 1 April: April's secondary change (0.07), March's
      // standard one.
      {"into the next month", {0.3, 0.2, 0.1, 0.0}, {0, 235000, 4.0}, 310326, 0.05, 0.07, 241000, 4.28},
      // One line through (4.4, 0.3) and (0.5, −0.1) for both kinds:
      // 4.0 − 0.1 + 0.4 / 3.9 × 3.5 and 1.0 − 0.1 + 0.4 / 3.9 × 0.5.
      {"spring-only high water", {0.3, kNone, kNone, -0.1}, {0, 100000, 4.0}, 150326, 0, 0, 102000,
       3.9 + 0.4 / 3.9 * 3.5},
      {"spring-only low water", {0.3, kNone, kNone, -0.1}, {1, 50000, 1.0}, 150326, 0, 0, 45000,
       0.9 + 0.4 / 3.9 * 0.5},
  };
  for (const auto& c : cases) {
    BaPort port;
    port.Secondary(1200, -600, c.diffs);
    port.record.monthly = TC_BA_MONTHLY_SEASONAL;
    for (FLOAT& v : port.record.seasonal) v = 0.0;
    port.record.seasonal[2] = c.monthStandard;
    port.record.secondarySeasonal[2] = c.name[0] == 'i' ? 0.0 : c.monthSecondary;
    port.record.secondarySeasonal[3] = c.name[0] == 'i' ? c.monthSecondary : 0.0;
    TIDE e = c.standard;
    tc_SetBASecHeight(&port.record, &e);
    ASSERT_EQ(tc_GetBABigSec(&port.record, c.date, &e), TC_OK) << c.name;
    EXPECT_EQ(e.Type, c.standard.Type) << c.name;
    EXPECT_EQ(e.Time, c.time) << c.name;
    EXPECT_NEAR(e.Intensity, c.height, 1e-9) << c.name;
  }
  // The spring-only line stays in the loaded record for the request.
  BaPort port;
  port.Secondary(0, 0, {0.3, kNone, kNone, -0.1});
  TIDE e{0, 100000, 4.0};
  tc_SetBASecHeight(&port.record, &e);
  EXPECT_EQ(port.record.levels[1], 0.5);
  EXPECT_EQ(port.record.heightDiffs[1], -0.1);
  EXPECT_EQ(port.record.levels[2], 4.4);
  EXPECT_EQ(port.record.heightDiffs[2], 0.3);
  // Equal levels of a kind, a none event and a rising sample.
  BaPort flat;
  flat.Secondary(0, 0, {0.3, 0.2, 0.1, 0.0});
  flat.record.levels[1] = 4.4;
  TIDE high{0, 100000, 4.0}, none{6, 0, 0}, rising{4, 0, 0};
  EXPECT_EQ(tc_GetBABigSec(&flat.record, 150326, &high), TC_ERR_UNSUPPORTED);
  EXPECT_EQ(tc_GetBABigSec(&flat.record, 150326, &none), TC_ERR_NO_DATA);
  EXPECT_EQ(tc_GetBABigSec(&flat.record, 150326, &rising), TC_ERR_UNSUPPORTED);
}

TEST(BaSecondary, TimeDifferencesByTheTimeOfDayOfTheStandardEvent) {
  // Data kind bit 3: high water differences 10 minutes at 00:00 and 30
  // minutes at 06:00 (repeating every 12 hours).
  struct {
    UT_TIMEOFS standard, secondary;
  } cases[] = {
      {30000, 32000},    // halfway: the mean, 20 minutes
      {0, 1000},         // on T1: D1
      {60000, 63000},    // on T2: D2
      {210000, 212000},  // 21:00, halfway from T2 + 12 h to T1 + 24 h
      {-10000, -4640},   // 23:00 the day before: 23:00 + 30 − 20 × 5/6 minutes, a day back
      {250000, 251320},  // 01:00 the day after: 01:00 + 10 + 20 / 6 minutes, a day on
  };
  for (const auto& c : cases) {
    BaPort port;
    port.record.stationKind = 0x88;
    port.record.times[0] = 0;
    port.record.times[1] = 21600;
    port.record.timeDiffs[0] = 600;
    port.record.timeDiffs[1] = 1800;
    port.record.times[2] = port.record.times[3] = port.record.timeDiffs[2] = port.record.timeDiffs[3] = 0;
    TIDE e{0, c.standard, 4.0};
    ASSERT_EQ(tc_GetBASecWaterTime(&port.record, &e, 1), TC_OK) << c.standard;
    EXPECT_EQ(e.Time, c.secondary) << c.standard;
  }
  // A time no bracket holds (reference times 16:40 and 19:26).
  BaPort port;
  port.record.times[0] = 60000;
  port.record.times[1] = 70000;
  port.record.timeDiffs[0] = port.record.timeDiffs[1] = 600;
  TIDE e{0, 24640, 4.0};  // 02:46:40
  EXPECT_EQ(tc_GetBASecWaterTime(&port.record, &e, 1), TC_ERR_NO_BRACKET);
  // Without the second difference of its kind the event has none.
  port.record.stationKind = 0x88;
  port.record.timeDiffs[1] = tc_MissingValue();
  port.Secondary(600, 600, {0.3, 0.2, 0.1, 0.0});
  port.record.timeDiffs[1] = tc_MissingValue();
  TIDE high{0, 30000, 4.0};
  EXPECT_EQ(tc_GetBABigSec(&port.record, 150326, &high), TC_OK);
  EXPECT_EQ(high.Type, TC_NO_TIDE_EVENT);
}

TEST(BaSecondary, EventsMovedOutOfTheDayHaveNone) {
  BaPort port;
  port.Secondary(1200, -600, {0.3, 0.2, 0.1, 0.0});
  DAILY_TIDES daily{};
  const TIDE slots[5] = {{1, 300, 1.0}, {0, 61000, 4.0}, {1, 123000, 1.0}, {0, 235000, 4.0}, {6, 0, 0}};
  for (int k = 0; k < 5; k++) daily.Tide[k] = slots[k];
  ASSERT_EQ(tc_BASecondaryDailyTides(&port.record, 150326, &daily), TC_OK);
  const U8 types[5] = {6, 0, 1, 6, 6};  // 00:03 − 10 min and 23:50 + 20 min leave the day
  const UT_TIMEOFS times[5] = {-700, 63000, 122000, 241000, 0};
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(daily.Tide[k].Type, types[k]) << k;
    if (k < 4) EXPECT_EQ(daily.Tide[k].Time, times[k]) << k;
  }
}

// ------------------------------------------------------------ a port's day
class BaDay : public ::testing::Test {};

// The port's turns of height in the day, sampled every minute.
struct Turn {
  U8 type;
  S32 seconds;
  double height;
};
std::vector<Turn> SampledTurns(BaPort& port, U32 date) {
  S64 midnight = 0;
  tc_date2time64(0, date, 0, &midnight);
  auto at = [&](S32 s) {
    TIDE t{};
    TC_ba_compute_primary_tide_array(port.record.pDayParams, midnight + s, 0, 1, &t, &port.table->HarmonicInfoTable);
    return t.Intensity;
  };
  // Millimetres: a turn is the middle of the run of equal heights between
  // a rise and a fall.
  std::vector<Turn> turns;
  double last = at(-3600), slope = 0;
  S32 runStart = -3600;
  for (S32 s = -3540; s < 86400 + 3600; s += 60) {
    const double h = at(s);
    if (h == last) continue;
    const double now = h > last ? 1 : -1;
    const S32 middle = (runStart + s - 60) / 2;
    if (slope != 0 && now != slope && middle >= 0 && middle < 86400)
      turns.push_back({(U8)(slope > 0 ? 0 : 1), middle, last});
    slope = now;
    last = h;
    runStart = s;
  }
  return turns;
}

TEST_F(BaDay, DoubleHighWatersCountOnceAsTheHigher) {
  // A quarter-diurnal term against the semidiurnal tide at high water
  // splits every high water in two, about four hours apart.
  tidetest::BaConstants c = tidetest::kBaPort;
  c.amplitude[0] = 1.0;
  c.amplitude[1] = 0.2;
  c.amplitude[4] = 0.45;
  c.phase[4] = 180;
  BaPort port(c);
  ASSERT_EQ(port.Load(150326), TC_OK);
  const std::vector<Turn> turns = SampledTurns(port, 150326);
  int highs = 0;
  for (const Turn& t : turns) highs += t.type == 0;
  ASSERT_GE(highs, 3) << "the sampled day has its double high waters";
  DAILY_TIDES daily{};
  ASSERT_EQ(tc_BADailyTides(&port.record, 1, 150326, &daily), TC_OK);
  int listed = 0;
  for (const TIDE& e : daily.Tide) {
    if (e.Type == TC_NO_TIDE_EVENT) continue;
    listed += e.Type == TC_HIGH_WATER;
    // Each listed event is the more extreme of the turns of its kind
    // within six hours.
    for (const Turn& t : turns)
      if (t.type == e.Type && std::abs(t.seconds - Seconds(e)) < 21600)
        EXPECT_TRUE(e.Type == 0 ? e.Intensity >= t.height - 0.002 : e.Intensity <= t.height + 0.002)
            << Seconds(e) << " against " << t.seconds;
  }
  EXPECT_EQ(listed * 2, highs) << "one listed for each pair";
  // Listed kinds alternate.
  for (int k = 1; k < 5 && daily.Tide[k].Type != TC_NO_TIDE_EVENT; k++)
    EXPECT_NE(daily.Tide[k].Type, daily.Tide[k - 1].Type) << k;
}

TEST_F(BaDay, HighWatersOfADayWithFourEvents) {
  BaPort port;
  int fourEventDays = 0;
  for (U32 date : {150326U, 10145U, 70749U}) {
    ASSERT_EQ(port.Load(date), TC_OK);
    DAILY_TIDES daily{};
    ASSERT_EQ(tc_BADailyTides(&port.record, 1, date, &daily), TC_OK);
    std::vector<S32> highs;
    int events = 0;
    for (const TIDE& e : daily.Tide) {
      events += e.Type != TC_NO_TIDE_EVENT;
      if (e.Type == TC_HIGH_WATER) highs.push_back(Seconds(e));
    }
    // The day's events are the sampled turns, to the minute's rounding.
    const std::vector<Turn> turns = SampledTurns(port, date);
    ASSERT_EQ((size_t)events, turns.size()) << date;
    for (int k = 0; k < events; k++) {
      EXPECT_EQ(daily.Tide[k].Type, turns[k].type) << date;
      EXPECT_NEAR(Seconds(daily.Tide[k]), turns[k].seconds, 180) << date;
    }
    S32 count = 0;
    S64 t[3] = {};
    ASSERT_EQ(tc_GetHWTides(&port.record, date, &count, &t[0], &t[1], &t[2]), TC_OK);
    ASSERT_EQ((size_t)count, highs.size()) << date;
    S64 midnight = 0;
    tc_date2time64(0, date, 0, &midnight);
    for (int k = 0; k < count; k++) EXPECT_EQ(t[k] - midnight, highs[k]) << date;
    if (events == 4) {
      EXPECT_EQ(count, 2) << date;
      fourEventDays++;
    }
  }
  EXPECT_GT(fourEventDays, 0);
}

TEST_F(BaDay, TableOfHeightsIsTheHeightAtEachInstant) {
  BaPort port;
  TIDE table[100];
  ASSERT_EQ(tc_BATides(&port.record, 1, 150326, 123000, 25, 5, table), TC_OK);
  ASSERT_EQ(port.Load(150326), TC_OK);
  for (int k = 0; k < 100; k += 11) {
    const S32 s = 45000 + 900 * k;
    TIDE one{};
    ASSERT_EQ(tc_BATide(&port.record, 1, s < 86400 ? 150326 : 160326, ut_secstotimeofs(s % 86400), &one), TC_OK);
    EXPECT_EQ(table[k].Time, ut_secstotimeofs(s)) << k;
    EXPECT_NEAR(table[k].Intensity, one.Intensity, 0.0015) << k;  // pairs refreshed half-hourly
    EXPECT_EQ(table[k].Type, one.Type);
  }
}

// ------------------------------------------------------------ heights between events
TEST_F(BaDay, SecondaryHeightsFollowTheStandardPortShifted) {
  // A constant height difference and a constant time difference: the
  // secondary port's height is the standard one 20 minutes before, 0.3 m
  // higher, less the standard port's seasonal change (0.02 m), which the
  // secondary port does not have.
  BaPort port;
  port.Secondary(1200, 1200, {0.3, 0.3, 0.3, 0.3});
  ASSERT_EQ(port.Load(150326), TC_OK);
  TIDE table[100];
  ASSERT_EQ(tc_BASecondaryTides(&port.record, 150326, 10000, 25, 5, table), TC_OK);
  for (int k = 0; k < 100; k++) {
    const S32 s = 3600 + 900 * k;
    TIDE standard{}, single{};
    ASSERT_EQ(tc_BATide(&port.record, 1, 150326, 0, &standard), TC_OK);
    S64 midnight = 0;
    tc_date2time64(0, 150326, 0, &midnight);
    TC_ba_compute_primary_tide_array(port.record.pDayParams, midnight + s - 1200, 0, 1, &standard,
                                     &port.table->HarmonicInfoTable);
    EXPECT_NEAR(table[k].Intensity, standard.Intensity + 0.3 - 0.02, 0.002) << k;
    EXPECT_EQ(table[k].Time, ut_secstotimeofs(s)) << k;
    if (s < 86400 && k % 7 == 0) {
      ASSERT_EQ(tc_BASecondaryTide(&port.record, 150326, ut_secstotimeofs(s), &single), TC_OK);
      EXPECT_NEAR(single.Intensity, table[k].Intensity, 0.002) << k;
    }
  }
}

TEST_F(BaDay, NoStandardEventInTheTwelveHoursBeforeGivesNoHeight) {
  // A diurnal port: high and low waters 12.9 hours apart. Ten minutes before
  // an event the one before lies outside the 12 hours searched.
  tidetest::BaConstants c{1.0, 0.0, {0, 0, 0, 0.6, 0, 0}, {0, 0, 0, 40, 0, 0}};
  BaPort port(c);
  port.Secondary(0, 0, {0.3, 0.2, 0.1, 0.0});
  ASSERT_EQ(port.Load(150326), TC_OK);
  TIDE previous{}, next{};
  ASSERT_EQ(tc_GetBABigEvents(&port.record, 150326, 120000, &previous, &next), TC_OK);
  ASSERT_GT(Seconds(next), 43200 + 600);
  const UT_TIMEOFS before = ut_secstotimeofs(Seconds(next) - 600);
  ASSERT_EQ(tc_GetBABigEvents(&port.record, 150326, (U32)before, &previous, &next), TC_OK);
  EXPECT_EQ(previous.Type, TC_NO_TIDE_EVENT);
  TIDE tide{};
  EXPECT_EQ(tc_BASecondaryTide(&port.record, 150326, (U32)before, &tide), TC_ERR_NO_DATA);
  TIDE table[4];
  EXPECT_EQ(tc_BASecondaryTides(&port.record, 150326, (U32)before, 1, 5, table), TC_ERR_NO_DATA);
  // A port that never turns has no events about an instant at all.
  BaPort flat(tidetest::BaConstants{1.0, 0.0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
  ASSERT_EQ(flat.Load(150326), TC_OK);
  EXPECT_EQ(tc_GetBABigEvents(&flat.record, 150326, 120000, &previous, &next), TC_ERR_NO_DATA);
  EXPECT_EQ(tc_BASecondaryTide(&flat.record, 150326, 120000, &tide), TC_ERR_NO_DATA);
}

}  // namespace
