// Tide prediction by the harmonic method: the primary search's edge cases
// on one-constituent stations, the zero search, the ring's height factor and
// time map, a real station against a plain double-precision harmonic sum of
// the same constituents, and a secondary station with equal high- and
// low-water corrections against its reference.
#include "source/tides/tc_noaa_tide.h"

#include <gtest/gtest.h>

#include "tests/tides/tide_station.h"

namespace {

using tidetest::library_time;

// S2 alone, amplitude 1 m: high water where its angle is 0 (t = 0, 43200,
// …), low water half a period later; its derivative is exactly zero there.
tide_component s2[] = {{0, 1000, 1}};
const TC_HARMONIC_STATION kS2{0, 1, s2, 0, 0};
const TC_HARMONIC_STATION kFlat{120, 0, nullptr, 0, 0};

TEST(TidePrimarySearch, EdgeCases) {
  struct {
    const char* what;
    const TC_HARMONIC_STATION* station;
    bool forward;
    U32 t;
    U32 type;
    U32 time;
    U32 slack;  // allowed distance from time
  } cases[] = {
      // Zero derivative at the start: stepped over by 600 s, then bracketed.
      {"flat start, forward", &kS2, true, 43200, TC_LOW_WATER, 43200 + 21600, 30},
      {"flat start, backward", &kS2, false, 216000, TC_LOW_WATER, 194400, 30},
      // A zero exactly at a three-hour probe is returned without refining.
      {"zero at a probe", &kS2, true, 10800, TC_LOW_WATER, 21600, 0},
      {"zero at a probe, backward", &kS2, false, 172800 + 75600, TC_LOW_WATER, 172800 + 64800, 0},
      {"falling, a high water next", &kS2, true, 43200 + 21600 + 1000, TC_HIGH_WATER, 86400, 30},
      {"no extreme in 40 hours", &kFlat, true, 5000, TC_NO_TIDE_EVENT, 5000 + TC_TIDE_WINDOW, 0},
      {"no extreme in 40 hours, backward", &kFlat, false, 300000, TC_NO_TIDE_EVENT, 300000 - TC_TIDE_WINDOW, 0},
      {"the window would pass 2^32", &kS2, true, TC_TIDE_LAST_START, TC_NO_TIDE_EVENT, TC_TIDE_LAST_START, 0},
      {"before the window's length", &kS2, false, TC_TIDE_WINDOW - 1, TC_NO_TIDE_EVENT, TC_TIDE_WINDOW - 1, 0},
      {"beyond the node-factor tables", &kS2, true, TC_TABLE_END, TC_NO_TIDE_EVENT, TC_TABLE_END, 0},
  };
  fixed ratios[TC_MAX_CONSTITUENTS];
  for (const auto& c : cases) {
    TC_EVENT e = c.forward ? next_primary_tide(c.station, c.t, ratios) : previous_primary_tide(c.station, c.t, ratios);
    EXPECT_EQ(e.type, c.type) << c.what;
    EXPECT_LE(e.time > c.time ? e.time - c.time : c.time - e.time, c.slack) << c.what << ": " << e.time;
  }
}

// A line through zero at 'zero' seconds, counting its evaluations.
struct Line {
  U32 zero;
  int evaluations = 0;
  int setups = 0;
};
ERRORCODE line_setup(const void* p, fixed*, CONSTITUENT_PAIR*, U32) {
  ++const_cast<Line*>(static_cast<const Line*>(p))->setups;
  return TC_OK;
}
fixed line_value(const void* p, fixed*, CONSTITUENT_PAIR*, U32 t) {
  Line* l = const_cast<Line*>(static_cast<const Line*>(p));
  ++l->evaluations;
  return ((S32)l->zero - (S32)t) * 16;
}

TEST(TideZeroSearch, Brackets) {
  struct {
    const char* what;
    U32 low, high, zero;
    int maxEvaluations;
  } cases[] = {
      {"a 60 s bracket: one false-position step, no evaluation", 1000, 1060, 1030, 0},
      {"a three-hour bracket", 1000, 11800, 4321, 40},
      {"the zero near the low end", 0, 10800, 7, 40},
      {"the zero near the high end", 0, 10800, 10795, 40},
  };
  for (const auto& c : cases) {
    Line line{c.zero};
    U32 last = c.low;
    fixed b = line_value(&line, nullptr, nullptr, c.low), d = line_value(&line, nullptr, nullptr, c.high);
    line.evaluations = 0;
    U32 z = search_zero(&line, nullptr, nullptr, &last, c.low, c.high, b, d, line_setup, line_value);
    EXPECT_GE(z, c.low) << c.what;
    EXPECT_LE(z, c.high) << c.what;
    EXPECT_LE(z > c.zero ? z - c.zero : c.zero - z, 1u) << c.what;
    EXPECT_LE(line.evaluations, c.maxEvaluations) << c.what;
  }
  // Values whose difference does not fit 32 bits (outside the format): the
  // result still lies in the bracket.
  struct {
    fixed b, d;
  } extremes[] = {{0x7FFFFFFF, -0x7FFFFFFF}, {0x40000000, -0x7FFFFFFF}, {-0x7FFFFFFF, 0x10}};
  for (const auto& e : extremes) {
    U32 last = 1000;
    U32 z = search_zero(&kS2, nullptr, nullptr, &last, 1000, 1060, e.b, e.d, setup_derivative,
                        evaluate_tide_derivative);
    EXPECT_TRUE(z >= 1000 && z <= 1060) << e.b << " " << e.d << ": " << z;
  }
}

TEST(TideRing, HeightFactorAndTimeMap) {
  EXTREMES_ARRAY ring{};
  ring.windowMin = -800;
  ring.windowMax = 1200;
  struct {
    S32 h;
    fixed want;
  } factors[] = {{1200, 0x10000}, {5000, 0x10000}, {-800, 0}, {-900, 0}, {0, 0x8000}, {600, 0xC000}, {-400, 0x4000}};
  for (const auto& f : factors) EXPECT_EQ(compute_height_factor(&ring, f.h), f.want) << f.h;
  struct {
    U32 a, pp, ps, np, ns, want;
  } maps[] = {
      {150, 100, 100, 200, 200, 150},  // equal shifts
      {160, 100, 120, 200, 140, 200},  // at the next secondary time
      {130, 100, 120, 200, 140, 150},  // halfway
      {130, 100, 130, 200, 130, 100},  // equal secondary times: the earlier event
  };
  for (const auto& m : maps) EXPECT_EQ(tc_map_time(m.a, m.pp, m.ps, m.np, m.ns), m.want) << m.a;
}

constexpr char kSanFrancisco[] = "San Francisco, San Francisco Bay, California";
using RealStation = tidetest::StationTest<kSanFrancisco>;

// Heights every 15 minutes on days spread over 2000 to 2050.
TEST_F(RealStation, HeightsAgreeWithTheHarmonicSum) {
  const tidetest::Station& s = station();
  ASSERT_GT(s.components.size(), 20u);
  double worst = tidetest::worst_day_difference(
      s, [&](U32 day, S32* v) { return compute_primary_tide_array(&s.harmonic, day, 900, 96, v); });
  EXPECT_LT(worst, 30.0) << "millimetres";
}

// The extremes of the search against those of the double-precision sum.
TEST_F(RealStation, ExtremesAgreeWithTheHarmonicSum) {
  const tidetest::Station& s = station();
  fixed ratios[TC_MAX_CONSTITUENTS];
  U32 worstTime = 0;
  double worstHeight = 0;
  for (int year = 2000; year <= 2050; year += 5) {
    U32 t = library_time(year, 3 + year % 7, 10);
    for (int k = 0; k < 8; ++k) {
      TC_EVENT e = next_primary_tide(&s.harmonic, t, ratios);
      U32 type, time;
      s.next_extreme(t, &type, &time);
      ASSERT_EQ(e.type, type) << year << " event " << k;
      worstTime = std::max(worstTime, e.time > time ? e.time - time : time - e.time);
      EXTREME_RECORD r = search_next_tide_extreme(&s.harmonic, t, ratios);
      worstHeight = std::max(worstHeight, std::fabs(r.value - s.height(time)));
      t = e.time + TC_TIDE_BRACKET;
    }
  }
  EXPECT_LE(worstTime, 300u) << "seconds";
  EXPECT_LT(worstHeight, 30.0) << "millimetres";
}

// Equal high- and low-water corrections shift and scale the reference's
// events and heights by them.
TEST_F(RealStation, SecondaryWithEqualCorrections) {
  const tidetest::Station& s = station();
  TC_SECONDARY_TIDE sub{&s.harmonic, 1800, 100, tc_ToFixed(1.1), 1800, 100, tc_ToFixed(1.1), 0, 0};
  fixed ratios[TC_MAX_CONSTITUENTS];
  U32 t = library_time(2024, 6, 1);
  TC_TIDE_EVENT events[8];
  next_secondary_tides(&sub, t, events, 8, ratios);
  U32 from = t - 1800;
  for (const TC_TIDE_EVENT& e : events) {
    EXTREME_RECORD r = search_next_tide_extreme(&s.harmonic, from, ratios);
    EXPECT_EQ(e.type, r.type);
    EXPECT_LE(e.time > r.primaryTime + 1800 ? e.time - r.primaryTime - 1800 : r.primaryTime + 1800 - e.time, 60u);
    EXPECT_NEAR(e.height, 100 + 1.1 * r.value, 3);
    from = r.primaryTime + TC_TIDE_BRACKET;
  }
  S32 secondary[40], reference[40];
  ASSERT_EQ(compute_secondary_tide_array(&sub, t, 900, 40, secondary, ratios), TC_OK);
  ASSERT_EQ(compute_primary_tide_array(&s.harmonic, t - 1800, 900, 40, reference), TC_OK);
  for (int k = 0; k < 40; ++k) EXPECT_NEAR(secondary[k], 100 + 1.1 * reference[k], 3) << k;
}

// Arrays whose times leave the node-factor tables are refused.
TEST(TideArrays, TimesBeyondTheTables) {
  S32 v[4];
  fixed ratios[TC_MAX_CONSTITUENTS];
  EXPECT_EQ(compute_primary_tide_array(&kS2, TC_TABLE_END - 1000, 600, 4, v), TC_ERR_TIME_RANGE);
  EXPECT_EQ(compute_primary_tide_array(&kS2, TC_TABLE_END - 3000, 600, 4, v), TC_OK);
  TC_SECONDARY_TIDE sub{&kS2, 0, 0, 0x10000, 0, 0, 0x10000, 0, 0};
  EXPECT_EQ(compute_secondary_tide_array(&sub, 0xFFFFFF00u, 600, 4, v, ratios), TC_ERR_TIME_RANGE);
  S32 h;
  EXPECT_EQ(compute_primary_tide(&kS2, TC_TABLE_END, &h), TC_ERR_TIME_RANGE);
}

}  // namespace
