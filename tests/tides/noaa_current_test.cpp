// Current prediction by the harmonic method for reversing currents: the
// search's edge cases on one-constituent stations, the square-root speeds,
// and a real current station against a plain double-precision harmonic sum
// of the same constituents.
#include "source/tides/tc_noaa_current.h"

#include <gtest/gtest.h>

#include "tests/tides/tide_station.h"

namespace {

using tidetest::library_time;

// S2 alone, one knot: maximum flood where its angle is 0, ebb half a
// period later, slacks between.
tide_component s2[] = {{0, 1000, 1}};
// Builds a current station over one harmonic station with the given mean and components; count 0
// leaves only the mean, and sqrtFlag 1 turns on the square-root speeds.
TC_CURRENT_STATION station(S16 mean, S32 count = 1, U32 sqrtFlag = 0, tide_component* c = s2) {
  return {{mean, count, c, 0, 0}, 0, 10800, sqrtFlag};
}

TEST(CurrentPrimarySearch, EdgeCases) {
  // weak has speed −990 + 1000 cos, so its slack falls where cos = 0.99, about 973 s before the
  // flood maximum at 43200, near 42228, both in one bracket; still has no speed at all and steady
  // a constant 500.
  const TC_CURRENT_STATION plain = station(0), weak = station(-990), still = station(0, 0), steady = station(500, 0);
  struct {
    const char* what;
    const TC_CURRENT_STATION* station;
    U32 t;
    U32 type;
    U32 time;
    U32 slack;
  } cases[] = {
      {"a zero derivative at the start is stepped over", &plain, 43200, TC_SLACK_BEFORE_EBB, 43200 + 10800, 30},
      {"zero speed at a probe: a slack there", &plain, 3600, TC_SLACK_BEFORE_EBB, 10800, 0},
      {"zero derivative at a probe: a maximum there", &plain, 18000, TC_MAX_EBB, 21600, 0},
      {"a slack and a maximum in one bracket: the slack first", &weak, 39600, TC_SLACK_BEFORE_FLOOD, 42228, 60},
      {"no speed at all", &still, 1000, TC_NO_CURRENT_EVENT, 1000 + TC_CURRENT_WINDOW, 0},
      {"a speed that never changes", &steady, 1000, TC_NO_CURRENT_EVENT, 1000 + TC_CURRENT_WINDOW, 0},
      {"the window would pass 2^32", &plain, TC_CURRENT_LAST_START + 1, TC_NO_CURRENT_EVENT,
       TC_CURRENT_LAST_START + 1, 0},
  };
  // Working array passed to each search, sized for the most constituents a station may have.
  fixed ratios[TC_MAX_CONSTITUENTS];
  for (const auto& c : cases) {
    TC_EVENT e = next_primary_current(c.station, c.t, ratios);
    EXPECT_EQ(e.type, c.type) << c.what;
    // Absolute difference taken without wrapping below zero in U32.
    EXPECT_LE(e.time > c.time ? e.time - c.time : c.time - e.time, c.slack) << c.what << ": " << e.time;
  }
}

// With the square-root flag the constituents are hundredths of the squared
// speed: 4.00 gives two knots at the maximum.
TEST(CurrentSpeeds, SquareRootFlag) {
  tide_component squared[] = {{0, 400, 1}};
  const TC_CURRENT_STATION st = station(0, 1, 1, squared), offset = station(5, 1, 1, squared);
  // At 7200 s S2 is a sixth of a turn, cos 0.5, so 4.00 × 0.5 = 2.00 squared and √2 knots, 1414;
  // at 21600 the sign is kept, −2000; the offset station's mean of 5 adds 50 to the root's 2000.
  struct {
    const TC_CURRENT_STATION* station;
    U32 t;
    S32 want;
  } cases[] = {{&st, 0, 2000}, {&st, 21600, -2000}, {&st, 10800, 0}, {&st, 7200, 1414}, {&offset, 0, 2050}};
  for (const auto& c : cases) {
    S32 speed = 0;
    ASSERT_EQ(compute_primary_current(c.station, c.t, &speed), TC_OK);
    EXPECT_NEAR(speed, c.want, 2) << c.t;
  }
}

// A constexpr array rather than a literal, so the name can be a template argument of StationTest.
constexpr char kBaltimore[] = "Baltimore Harbor Approach (off Sandy Point), Maryland Current";
using RealCurrent = tidetest::StationTest<kBaltimore>;

// Speeds every 15 minutes on days spread over 2000 to 2050.
TEST_F(RealCurrent, SpeedsAgreeWithTheHarmonicSum) {
  const tidetest::Station& s = station();
  ASSERT_GT(s.components.size(), 8u);
  // 96 samples 900 s apart cover each whole day.
  double worst = tidetest::worst_day_difference(
      s, [&](U32 day, S32* v) { return compute_primary_current_array(&s.current, day, 900, 96, v); });
  EXPECT_LT(worst, 20.0) << "thousandths of a knot";
}

TEST_F(RealCurrent, MaximaAndSlacksAgreeWithTheHarmonicSum) {
  const tidetest::Station& s = station();
  fixed ratios[TC_MAX_CONSTITUENTS];
  U32 worst = 0;
  // Eight starts, one every seven years, each in a different month (2 + year mod 9), each followed
  // by eight events.
  for (int year = 2001; year <= 2050; year += 7) {
    U32 t = library_time(year, 2 + year % 9, 20);
    for (int k = 0; k < 8; ++k) {
      TC_EVENT e = next_primary_current(&s.current, t, ratios);
      U32 type, time;
      s.next_current_event(t, &type, &time);
      ASSERT_EQ(e.type, type) << year << " event " << k << " at " << t;
      worst = std::max(worst, e.time > time ? e.time - time : time - e.time);
      // Restarting 600 s past the event keeps the search from finding that same event again.
      t = e.time + 600;
    }
  }
  EXPECT_LE(worst, 300u) << "seconds";
}

// Equal flood and ebb corrections shift and scale the reference's maxima
// and slacks by them.
TEST_F(RealCurrent, SecondaryWithEqualCorrections) {
  const tidetest::Station& s = station();
  const fixed ratio = tc_ToFixed(0.8);
  // Flood and ebb both shift times by 1200 s and scale speeds by 0.8, as the checks below expect.
  TC_SECONDARY_CURRENT sub{{&s.current}, 1200, 0, ratio, 1200, 1200, 0, ratio, 1200, 0, 10800, 0, 0};
  fixed ratios[TC_MAX_CONSTITUENTS];
  const U32 a = library_time(2031, 4, 2);
  // The reference's events over the span, shifted.
  std::vector<TC_EVENT> reference;
  // Reference events from two hours before the shifted start, 24 of them, so each of the 11
  // secondary events has a candidate to match.
  for (U32 t = a - 1200 - 7200; reference.size() < 24;) {
    TC_EVENT e = next_primary_current(&s.current, t, ratios);
    ASSERT_NE(e.type, TC_NO_CURRENT_EVENT);
    reference.push_back({e.type, e.time + 1200});
    t = e.time + 600;
  }
  TC_CURRENT_EVENT events[11];
  next_secondary_currents(&sub, a, events, 11, ratios);
  int slacks = 0;
  for (const TC_CURRENT_EVENT& e : events) slacks += e.type == TC_SLACK_BEFORE_FLOOD || e.type == TC_SLACK_BEFORE_EBB;
  EXPECT_GE(slacks, 4);
  EXPECT_LE(slacks, 7);
  for (const TC_CURRENT_EVENT& e : events) {
    auto match = std::find_if(reference.begin(), reference.end(), [&](const TC_EVENT& r) {
      return r.type == e.type && (r.time > e.time ? r.time - e.time : e.time - r.time) <= 120;
    });
    EXPECT_NE(match, reference.end()) << "type " << e.type << " at " << e.time - a;
    // Types up to TC_MAX_EBB are the maxima; their speed must be 0.8 of the reference's at the
    // unshifted time.
    if (e.type <= TC_MAX_EBB && match != reference.end()) {
      S32 v;
      ASSERT_EQ(compute_primary_current(&s.current, match->time - 1200, &v), TC_OK);
      EXPECT_NEAR(e.speed, 0.8 * v, 5);
    }
  }
  S32 secondary[48], primary[48];
  // Twelve hours at 15 minutes: the secondary from a must be 0.8 of the reference sampled 1200 s
  // earlier.
  ASSERT_EQ(compute_secondary_current_array(&sub, a, 900, 48, secondary, ratios), TC_OK);
  ASSERT_EQ(compute_primary_current_array(&s.current, a - 1200, 900, 48, primary), TC_OK);
  for (int k = 0; k < 48; ++k) EXPECT_NEAR(secondary[k], 0.8 * primary[k], 3) << k;
}

}  // namespace
