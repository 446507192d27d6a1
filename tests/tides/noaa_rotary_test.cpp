// Rotary currents: speed and direction of the current vector, the principal
// events of the speed (the stronger of two maxima, the weaker of two minima
// within three hours) and their classification by the flood and ebb
// half-circles, on stations built from S2, S1 and M4 alone.
#include "source/tides/tc_noaa_rotary.h"

#include <gtest/gtest.h>

namespace {

// An ellipse: A = 1 knot × cos(S2), B = 0.5 knot × sin(S2). Maxima along
// the axis at t = 0 (flood, direction 0) and 21600 (ebb, 10800), minima
// across it.
tide_component cosS2[] = {{0, 1000, 1}};
tide_component sinS2[] = {{0x4000, 500, 1}};
const TC_CURRENT_STATION kA{{0, 1, cosS2, 0, 0}, 0, 10800, 0};
const TC_CURRENT_STATION kB{{0, 1, sinS2, 0, 0}, 0, 10800, 0};
const TC_ROTARY_STATION kEllipse{&kA, &kB, 0, 0, 10800};

TEST(RotaryCurrent, SpeedAndDirection) {
  const TC_ROTARY_STATION turned{&kA, &kB, 600, 0, 10800};
  const TC_CURRENT_STATION still{{0, 0, nullptr, 0, 0}, 0, 0, 0};
  const TC_ROTARY_STATION calm{&still, &still, 600, 0, 10800};
  struct {
    const char* what;
    const TC_ROTARY_STATION* station;
    U32 t, direction, speed;
  } cases[] = {
      {"maximum flood", &kEllipse, 0, 0, 1000},
      {"across the axis", &kEllipse, 10800, 5400, 500},
      {"maximum ebb", &kEllipse, 21600, 10800, 1000},
      {"three quarters", &kEllipse, 32400, 16200, 500},
      {"with the axis turned", &turned, 0, 600, 1000},
      {"the axis past a turn", &turned, 32400, 16800, 500},
      {"no speed: no direction", &calm, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TC_DIRECTION_SPEED r;
    ASSERT_EQ(compute_primary_rotary(c.station, c.t, &r), TC_OK) << c.what;
    EXPECT_NEAR(r.direction, c.direction, 2) << c.what;
    EXPECT_NEAR(r.speed, c.speed, 2) << c.what;
  }
}

TEST(RotaryCurrent, PrincipalEvents) {
  // A double flood peak: A = cos(S2) − 0.3 cos(M4) − 0.05 sin(S1): two
  // maxima about 1.2 hours either side of t = 43200, the later the
  // stronger (0.732 against 0.703 knots), and a weak minimum between them.
  tide_component peaks[] = {{0, 1000, 1}, {0x8000, 300, 30}, {0x4000, 50, 9}};
  const TC_CURRENT_STATION a{{0, 3, peaks, 0, 0}, 0, 10800, 0};
  const TC_CURRENT_STATION none{{0, 0, nullptr, 0, 0}, 0, 10800, 0};
  const TC_ROTARY_STATION twoPeaks{&a, &none, 0, 0, 10800};
  const TC_CURRENT_STATION steadyA{{300, 0, nullptr, 0, 0}, 0, 0, 0}, steadyB{{400, 0, nullptr, 0, 0}, 0, 0, 0};
  const TC_ROTARY_STATION steady{&steadyA, &steadyB, 0, 0, 10800};
  struct {
    const char* what;
    const TC_ROTARY_STATION* station;
    U32 T;
    U32 type, time, slack;
  } cases[] = {
      {"a minimum before an ebb maximum: slack before ebb", &kEllipse, 1000, TC_SLACK_BEFORE_EBB, 10800, 60},
      {"a flood maximum", &kEllipse, 40000, TC_MAX_FLOOD, 43200, 60},
      {"an ebb maximum", &kEllipse, 11000, TC_MAX_EBB, 21600, 60},
      {"two flood maxima within three hours: the stronger", &twoPeaks, 37200, TC_MAX_FLOOD, 47620, 60},
      {"no change of trend in 30 hours", &steady, 50000, TC_NO_CURRENT_EVENT, 0, 0xFFFFFFFFu},
  };
  fixed ratios[2 * TC_MAX_CONSTITUENTS];
  for (const auto& c : cases) {
    TC_ROTARY_EVENT e = next_primary_rotary(c.station, c.T, ratios);
    EXPECT_EQ(e.type, c.type) << c.what;
    EXPECT_LE(e.time > c.time ? e.time - c.time : c.time - e.time, c.slack) << c.what << ": " << e.time;
    if (c.type == TC_NO_CURRENT_EVENT) {
      EXPECT_EQ(e.speed, 0u);
      EXPECT_EQ(e.direction, 0u);
    }
  }
}

TEST(RotaryCurrent, RunningStates) {
  struct {
    U32 type, state;
  } cases[] = {{TC_MAX_FLOOD, TC_FLOOD_CURRENT}, {TC_SLACK_BEFORE_EBB, TC_FLOOD_CURRENT},
               {TC_MAX_EBB, TC_EBB_CURRENT},     {TC_SLACK_BEFORE_FLOOD, TC_EBB_CURRENT},
               {TC_NO_CURRENT_EVENT, TC_NO_CURRENT_EVENT}};
  for (const auto& c : cases) EXPECT_EQ(identify_rotary(c.type), c.state) << c.type;
}

TEST(RotaryCurrent, SpeedFactorAndDirectionWithoutNeighbours) {
  EXTREMES_ARRAY ring{};
  ring.windowMin = 200;
  ring.windowMax = 1000;
  struct {
    S32 v;
    fixed want;
  } cases[] = {{200, 0}, {100, 0}, {1000, 0x10000}, {1200, 0x10000}, {600, 0x8000}};
  for (const auto& c : cases) EXPECT_EQ(tc_rotary_speed_factor(&ring, c.v), c.want) << c.v;
  // No event after the next slack: no direction to interpolate towards.
  ring.next = 3;
  ring.previous = 2;
  ring.ring[3].type = TC_SLACK_BEFORE_EBB;
  ring.ring[4].type = TC_NO_CURRENT_EVENT;
  EXPECT_EQ(secondary_rotary_direction(&ring, 0, 10800, 500), 10800u);
}

// Equal corrections shift and scale the reference's principal events.
TEST(RotaryCurrent, SecondaryWithEqualCorrections) {
  const fixed ratio = tc_ToFixed(0.8);
  TC_SECONDARY_CURRENT sub{{nullptr}, 1200, 0, ratio, 1200, 1200, 0, ratio, 1200, 0, 10800, 0, 0};
  sub.pRotaryReference = &kEllipse;
  fixed ratios[2 * TC_MAX_CONSTITUENTS];
  const U32 t = 400000;
  TC_ROTARY_EVENT events[6];
  next_secondary_rotaries(&sub, t, events, 6, ratios);
  U32 from = t - 1200;
  for (const TC_ROTARY_EVENT& e : events) {
    TC_ROTARY_EVENT r = next_primary_rotary(&kEllipse, from, ratios);
    EXPECT_EQ(e.type, r.type);
    EXPECT_LE(e.time > r.time + 1200 ? e.time - r.time - 1200 : r.time + 1200 - e.time, 60u) << e.time;
    EXPECT_NEAR(e.speed, 0.8 * r.speed, 3);
    if (e.type == TC_MAX_FLOOD) EXPECT_TRUE(e.direction < 60 || e.direction > 21540) << e.direction;
    if (e.type == TC_MAX_EBB) EXPECT_NEAR(e.direction, 10800, 60);
    from = r.time;
  }
  TC_DIRECTION_SPEED values[8], reference[8];
  U32 types[8];
  ASSERT_EQ(compute_secondary_rotary_array(&sub, t, 1800, 8, values, types, ratios), TC_OK);
  ASSERT_EQ(compute_primary_rotary_array(&kEllipse, t - 1200, 1800, 8, reference), TC_OK);
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(values[k].speed, 0.8 * reference[k].speed, 3) << k;
    EXPECT_TRUE(types[k] == TC_FLOOD_CURRENT || types[k] == TC_EBB_CURRENT) << k;
  }
}

}  // namespace
