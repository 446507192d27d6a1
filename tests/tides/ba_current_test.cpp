// Admiralty tidal streams: the day's hourly rates, the hours of slack and
// maximum stream worked by hand from the rows, the classification of the
// hours where two tides meet, the stream at an instant (directions along
// the shorter arc, the stream's card word in minutes), and the day's
// events counted from the standard port's high waters.
#include "source/tides/tc_ba_current.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "source/tides/tc_sun_moon.h"
#include "tests/tides/ba_port.h"

namespace {

using tidetest::BaPort;

// Rows of equal spring and neap rates (the day's ratio then does not
// matter), the directions 45 degrees for flood hours and 225 for ebb.
TC_BA_CURRENT_RECORD Stream(const std::vector<double>& rates, S16 word = 0) {
  TC_BA_CURRENT_RECORD c{};
  c.timeOffset = word;
  for (int k = 0; k < 13; k++) c.rows[k] = {(double)(k - 6), k < 6 ? 45.0 : 225.0, rates[k], 0.0, rates[k]};
  return c;
}

// Slack at −6 and 0, maxima at −3 and +3.
const std::vector<double> kRates = {0.1, 0.8, 1.5, 1.8, 1.5, 0.8, 0.1, 0.9, 1.6, 2.0, 1.6, 0.9, 0.2};

TEST(BaCurrent, RowsAreCheckedAndTheDaysRateLiesBetweenSpringAndNeap) {
  TC_BA_CURRENT_RECORD c = Stream(kRates);
  EXPECT_EQ(tc_CheckBACurrent(&c), TC_OK);
  c.rows[4].firstDirection = -1;
  EXPECT_EQ(tc_CheckBACurrent(&c), TC_ERR_NO_DATA);
  const TC_BA_CURRENT_RECORD equal = Stream(std::vector<double>(13, 1.0));
  EXPECT_EQ(tc_CheckBACurrent(&equal), TC_ERR_EQUAL_RATES);
  // Spring 2.0, neap 1.0 at hour −2: towards springs by the ratio after a
  // quarter, towards neaps after a new or full moon.
  TC_BA_CURRENT_RECORD s = Stream(kRates);
  s.rows[4] = {-2, 30, 2.0, 0, 1.0};
  struct {
    S32 kind;
    double ratio, rate;
  } cases[] = {{1, 0.25, 1.25}, {3, 0.25, 1.25}, {0, 0.25, 1.75}, {2, 1.0, 1.0}};
  for (const auto& k : cases) {
    CURRENT v{};
    tc_BADayCurrent(&s, -2, k.kind, k.ratio, &v);
    EXPECT_EQ((S8)v.Type, -2);
    EXPECT_EQ(v.Direction, 30.0);
    EXPECT_DOUBLE_EQ(v.Intensity, k.rate) << k.kind;
  }
}

TEST(BaCurrent, EventHoursOfTheRates) {
  struct {
    const char* name;
    std::vector<double> rates;
    S32 P, Q, S, T;
    ERRORCODE status;
  } cases[] = {
      {"slack at −6 and 0", kRates, -6, -3, 0, 3, TC_OK},
      // Rising from −6 to +6: the first maximum runs on to +6 and no
      // minimum follows it.
      {"a peak at +6", {0.1, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 1.9, 2.0, 2.1}, -6, 6, 6, 6,
       TC_ERR_EVENT_HOURS},
      // The weakest rate late in the table (+5): the slack before the next
      // tide's flood. The maximum flood is searched from −6 to −2 (P − 7),
      // the slack before ebb from there to 0 (shortened by 6 − P), the
      // maximum ebb from there to +4.
      {"slack before flood at +5",
       {1.2, 1.6, 1.1, 0.6, 0.3, 0.2, 0.9, 1.5, 1.9, 1.4, 0.8, 0.1, 0.4},
       5, -5, -1, 2, TC_OK},
  };
  for (const auto& c : cases) {
    const TC_BA_CURRENT_RECORD s = Stream(c.rates);
    S32 P = 0, Q = 0, S = 0, T = 0;
    EXPECT_EQ(tc_FindBACurrentOffsets(&s, 0, 0.5, &P, &Q, &S, &T), c.status) << c.name;
    EXPECT_EQ(P, c.P) << c.name;
    EXPECT_EQ(Q, c.Q) << c.name;
    EXPECT_EQ(S, c.S) << c.name;
    EXPECT_EQ(T, c.T) << c.name;
  }
}

CURRENT Hour(S32 h, double rate) { return {(U8)(S8)h, 0, 0.0, rate}; }

TEST(BaCurrent, HoursAreClassifiedAndTwoTidesMeetingKeepOneEvent) {
  // Inside the tide: the four event hours and the others.
  struct {
    S32 hour;
    U8 type;
  } inside[] = {{-3, TC_MAX_FLOOD}, {0, TC_SLACK_BEFORE_EBB}, {3, TC_MAX_EBB}, {-1, TC_INDIRECT}, {5, TC_INDIRECT}};
  for (const auto& c : inside) {
    CURRENT v = Hour(c.hour, 1.0);
    tc_BACurrentType(&v, nullptr, -6, -3, 0, 3);
    EXPECT_EQ(v.Type, c.type) << c.hour;
  }
  // The hour +6 of one tide and −6 of the next: the weaker slack and the
  // stronger maximum stay, the earlier one giving way on equal rates.
  struct {
    const char* name;
    S32 P, Q;
    double before, after;
    U8 beforeType, afterType;
  } meet[] = {
      {"weaker slack after", -6, -3, 0.2, 0.1, TC_INDIRECT, TC_SLACK_BEFORE_FLOOD},
      {"weaker slack before", -6, -3, 0.1, 0.2, TC_SLACK_BEFORE_FLOOD, TC_INDIRECT},
      {"equal slacks", -6, -3, 0.1, 0.1, TC_INDIRECT, TC_SLACK_BEFORE_FLOOD},
      {"stronger maximum before", -5, 6, 2.0, 1.8, TC_MAX_FLOOD, TC_INDIRECT},
      {"stronger maximum after", -5, 6, 1.8, 2.0, TC_INDIRECT, TC_MAX_FLOOD},
  };
  for (const auto& c : meet) {
    CURRENT before = Hour(6, c.before), after = Hour(-6, c.after);
    tc_BACurrentType(&before, nullptr, c.P, c.Q, 0, 3);
    tc_BACurrentType(&after, &before, c.P, c.Q, 0, 3);
    EXPECT_EQ(before.Type, c.beforeType) << c.name;
    EXPECT_EQ(after.Type, c.afterType) << c.name;
  }
}

// ------------------------------------------------------------ on a standard port
class BaStream : public ::testing::Test {
 protected:
  BaPort port;
  // The standard port's high waters of a date (UTC seconds; its clock is
  // UTC).
  std::vector<S64> HighWaters(U32 date) {
    EXPECT_EQ(port.Load(date), TC_OK);
    S32 n = 0;
    S64 t[3] = {};
    EXPECT_EQ(tc_GetHWTides(&port.record, date, &n, &t[0], &t[1], &t[2]), TC_OK);
    return std::vector<S64>(t, t + n);
  }
  static void DateOf(S64 t, S32 offset, UT_DATE* d, UT_TIME* tod) { tc_time2date64(t, offset, d, tod); }
};

TEST_F(BaStream, DirectionsBetweenHoursTakeTheShorterArc) {
  const S64 hw = HighWaters(150326)[0];
  struct {
    double a, b, mean;
  } cases[] = {{359, 1, 0}, {1, 359, 0}, {350, 30, 10}, {90, 130, 110}, {200, 20, 110}};
  for (const auto& c : cases) {
    // Halfway between hours −2 and −1 of the day's first high water: the
    // mean of the two rows (in the stream's clock: its card word, 60, is
    // minutes, one hour ahead of UTC).
    for (S16 word : {(S16)0, (S16)60}) {
      TC_BA_CURRENT_RECORD s = Stream(kRates, word);
      s.rows[4].firstDirection = c.a;
      s.rows[5].firstDirection = c.b;
      UT_DATE d = 0;
      UT_TIME tod = 0;
      DateOf(hw - 5400, word * 60, &d, &tod);
      CURRENT v{};
      ASSERT_EQ(tc_BACurrent(&port.record, &s, d, tod, &v), TC_OK);
      EXPECT_NEAR(std::fmod(v.Direction - c.mean + 540.0, 360.0) - 180.0, 0.0, 1e-9) << c.a << " " << c.b;
      EXPECT_NEAR(v.Intensity, (1.5 + 0.8) / 2, 1e-9) << word;
      EXPECT_EQ(v.Type, TC_INDIRECT);
      EXPECT_EQ(v.Time, (UT_TIMEOFS)tod);
    }
  }
  // Equal spring rates: computed, and said.
  const TC_BA_CURRENT_RECORD equal = Stream(std::vector<double>(13, 1.0));
  CURRENT v{};
  EXPECT_EQ(tc_BACurrent(&port.record, &equal, 150326, 120000, &v), TC_ERR_EQUAL_RATES);
  EXPECT_DOUBLE_EQ(v.Intensity, 1.0);
}

TEST_F(BaStream, DaysEventsCountFromTheHighWaters) {
  for (U32 date : {150326U, 160326U, 10145U}) {
    // By hand: every high water of the day and of the days either side
    // gives slack before flood 6 hours before it, maximum flood 3 hours
    // before, slack before ebb at it and maximum ebb 3 hours after; the
    // hour +6 of one tide gives way to the weaker −6 of the next, and the
    // hours past ±6 give nothing.
    U32 before = date, after = date, zero = 0;
    subtract_days(0, &before, &zero, 1);
    subtract_days(0, &after, &zero, -1);
    std::vector<S64> highs = HighWaters(before);
    for (U32 d : {date, after})
      for (S64 t : HighWaters(d)) highs.push_back(t);
    S64 midnight = 0;
    tc_date2time64(0, date, 0, &midnight);
    struct Event {
      U8 type;
      S64 at;
    };
    std::vector<Event> want;
    for (S64 h : highs)
      for (const Event& e : {Event{TC_SLACK_BEFORE_FLOOD, h - 21600}, Event{TC_MAX_FLOOD, h - 10800},
                             Event{TC_SLACK_BEFORE_EBB, h}, Event{TC_MAX_EBB, h + 10800}})
        if (e.at >= midnight && e.at < midnight + 86400) want.push_back(e);
    ASSERT_EQ(port.Load(date), TC_OK);
    const TC_BA_CURRENT_RECORD s = Stream(kRates);
    DAILY_CURRENTS daily{};
    ASSERT_EQ(tc_BADailyCurrents(&port.record, &s, date, &daily), TC_OK);
    size_t n = 0;
    while (n < 11 && daily.Curr[n].Type != TC_NO_CURRENT_EVENT) n++;
    ASSERT_EQ(n, want.size()) << date;
    for (size_t k = 0; k < n; k++) {
      EXPECT_EQ(daily.Curr[k].Type, want[k].type) << date << " " << k;
      EXPECT_EQ(ut_timeofstosecs(daily.Curr[k].Time), want[k].at - midnight) << date << " " << k;
    }
    for (size_t k = n; k < 11; k++) EXPECT_EQ(daily.Curr[k].Type, TC_NO_CURRENT_EVENT);
  }
}

TEST_F(BaStream, CoincidingEventHoursLeaveOneSlackOfEqualConsecutiveTypes) {
  // The rates peak at +6: only the hours ±6 carry an event (slack before
  // flood, every tide), and the equal types that follow collapse to the
  // first.
  const TC_BA_CURRENT_RECORD s = Stream({0.1, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 1.9, 2.0, 2.1});
  ASSERT_EQ(port.Load(150326), TC_OK);
  DAILY_CURRENTS daily{};
  ASSERT_EQ(tc_BADailyCurrents(&port.record, &s, 150326, &daily), TC_OK);
  EXPECT_EQ(daily.Curr[0].Type, TC_SLACK_BEFORE_FLOOD);
  EXPECT_EQ(daily.Curr[1].Type, TC_NO_CURRENT_EVENT);
  // The table marks every entry 6 and says why.
  CURRENT table[20];
  EXPECT_EQ(tc_BACurrents(&port.record, &s, 150326, 0, 1, 1, table), TC_ERR_EVENT_HOURS);
  for (const CURRENT& v : table) EXPECT_EQ(v.Type, TC_INDIRECT);
  // Missing rows.
  TC_BA_CURRENT_RECORD missing = Stream(kRates);
  missing.rows[0].firstDirection = -1;
  EXPECT_EQ(tc_BADailyCurrents(&port.record, &missing, 150326, &daily), TC_ERR_NO_DATA);
  EXPECT_EQ(tc_BACurrents(&port.record, &missing, 150326, 0, 1, 1, table), TC_ERR_NO_DATA);
}

TEST_F(BaStream, TableIsTheStreamAtEachInstantFloodingFromSlackBeforeFlood) {
  const TC_BA_CURRENT_RECORD s = Stream(kRates);
  ASSERT_EQ(port.Load(150326), TC_OK);
  CURRENT table[100];
  ASSERT_EQ(tc_BACurrents(&port.record, &s, 150326, 30000, 25, 5, table), TC_OK);
  const std::vector<S64> highs = HighWaters(150326);
  S64 start = 0;
  tc_date2time64(0, 150326, 30000, &start);
  for (int k = 0; k < 100; k++) {
    const S64 t = start + 900 * k;
    UT_DATE d = 0;
    UT_TIME tod = 0;
    DateOf(t, 0, &d, &tod);
    CURRENT one{};
    ASSERT_EQ(tc_BACurrent(&port.record, &s, d, tod, &one), TC_OK);
    EXPECT_NEAR(table[k].Intensity, one.Intensity, 1e-9) << k;
    EXPECT_NEAR(table[k].Direction, one.Direction, 1e-9) << k;
    EXPECT_EQ(ut_timeofstosecs(table[k].Time), 3 * 3600 + 900 * k) << k;
    // Ebb from the slack at high water for six hours, flood from six hours
    // before it.
    if (d == 150326)
      for (S64 h : highs) {
        if (t >= h && t < h + 6 * 3600) EXPECT_EQ(table[k].Type, TC_EBB) << k;
        if (t >= h - 6 * 3600 && t < h) EXPECT_EQ(table[k].Type, TC_FLOOD) << k;
      }
  }
}

}  // namespace
