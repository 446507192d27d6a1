// Prediction arrays and runs of events in the caller's clock: chunks of the
// work buffers, the kinds of samples, directions of slow currents, event
// runs in chunks, on the San Francisco station (user at the station's
// clock: engine time is clock time less 2000).
#include <memory>
#include <vector>

#include "source/tides/tc_arrays.h"
#include "tests/tides/tide_station.h"

namespace {

// The station name is the template argument that selects the fixture's station.
constexpr char kSanFrancisco[] = "San Francisco, San Francisco Bay, California";

struct Arrays : tidetest::StationTest<kSanFrancisco> {
  // Scratch memory passed to every TC_ call. make_unique value-initialises it.
  std::unique_ptr<HARMONICINFOTABLE> work = std::make_unique<HARMONICINFOTABLE>();
  const TC_HARMONIC_STATION* h() { return &station().harmonic; }
  static S64 Clock(U32 e) { return tc_caller_time(e, 0); }
};

// The engine's 300 samples every 900 s are compared with the chunked TC_ wrapper's. Times must
// match, intensities must be the thousandths scaled to units, and out[300] must keep its 99 so
// nothing is written past the count.
TEST_F(Arrays, TableInChunksIsTheEngineTable) {
  const U32 start = tidetest::library_time(2021, 3, 14), step = 900;
  std::vector<S32> want(300);
  ASSERT_EQ(TC_OK, compute_primary_tide_array(h(), start, step, 300, want.data()));
  std::vector<TIDE> out(301, TIDE{99, 0, 0});
  ASSERT_EQ(TC_OK, TC_compute_primary_tide_array(h(), Clock(start), step, 300, out.data(), work.get()));
  EXPECT_EQ(99, out[300].Type);
  for (U32 k = 0; k < 300; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Clock(start) + (S64)k * step, tc_record_caller_time(out[k].Time));
    EXPECT_DOUBLE_EQ(want[k] * 0.001, out[k].Intensity);
    if (k > 0) {
      // A sample is rising only if its value is above the previous one, so equal values count as
      // falling.
      EXPECT_EQ(want[k] > want[k - 1] ? TC_RISING : TC_FALLING, out[k].Type);
    }
  }
  EXPECT_EQ(out[1].Type, out[0].Type) << "the first sample takes the second's kind";
}

// A single sample with step 0 takes its kind from the next extreme: falling when a low water comes
// next. Over 26 hourly starts both kinds must appear.
TEST_F(Arrays, SingleSampleKindIsTheNextExtremes) {
  fixed ratios[TC_MAX_CONSTITUENTS];
  int seen[2] = {};
  for (U32 hour = 0; hour < 26; hour++) {
    const U32 e = tidetest::library_time(2033, 10, 2) + hour * 3600;
    const U32 next = next_primary_tide(h(), e, ratios).type;
    ASSERT_LT(next, 2u);
    ++seen[next];
    TIDE one{};
    ASSERT_EQ(TC_OK, TC_compute_primary_tide_array(h(), Clock(e), 0, 1, &one, work.get()));
    EXPECT_EQ(next == TC_LOW_WATER ? TC_FALLING : TC_RISING, one.Type) << hour;
  }
  EXPECT_GT(seen[0] * seen[1], 0) << "both kinds met";
}

// With only a mean level, magnitudes below 100 thousandths get direction 0. From 100 up, flood
// takes 600 and ebb takes 1200, and a speed of 0 counts as flood.
TEST_F(Arrays, SlowCurrentsHaveNoDirection) {
  // No constituents: the speed is the mean level.
  const struct {
    S16 speed;
    U8 type;
    double direction;
  } cases[] = {{-50, TC_EBB_CURRENT, 0}, {50, TC_FLOOD_CURRENT, 0}, {99, TC_FLOOD_CURRENT, 0},
               {100, TC_FLOOD_CURRENT, 600}, {-100, TC_EBB_CURRENT, 1200}, {0, TC_FLOOD_CURRENT, 0}};
  for (const auto& c : cases) {
    // The two values after the harmonic part are the directions returned for flood and ebb.
    const TC_CURRENT_STATION s{{c.speed, 0, nullptr, 0, 0}, 600, 1200, 0};
    CURRENT out[2];
    ASSERT_EQ(TC_OK, TC_compute_primary_current_array(&s, Clock(1000000), 60, 2, out, work.get()));
    EXPECT_EQ(c.type, out[1].Type) << c.speed;
    EXPECT_EQ(c.direction, out[1].Direction) << c.speed;
    EXPECT_DOUBLE_EQ(c.speed * 0.001, out[1].Intensity) << c.speed;
  }
}

// The secondary has equal high and low corrections of 3600 s and 200 thousandths. Its run starts
// an hour after the reference run, so event k matches: same kind, time within 2 minutes and
// intensity within 0.01.
TEST_F(Arrays, EventRunsRestartAfterEachEventAndChunk) {
  const U32 start = tidetest::library_time(2005, 5, 5);
  // A secondary station with equal corrections: the reference's events
  // an hour later and 0.2 higher, in chunks of 50 and 10.
  const TC_SECONDARY_TIDE secondary{h(), 3600, 200, FIXED_ONE, 3600, 200, FIXED_ONE, h()->timeBase, 0};
  std::vector<TIDE> primary(61), shifted(61, TIDE{99, 0, 0});
  ASSERT_EQ(TC_OK, TC_next_primary_tides(h(), Clock(start), primary.data(), 61, work.get()));
  ASSERT_EQ(TC_OK, TC_next_secondary_tides(&secondary, Clock(start + 3600), shifted.data(), 60, work.get()));
  EXPECT_EQ(99, shifted[60].Type);
  for (U32 k = 0; k < 60; k++) {
    SCOPED_TRACE(k);
    if (k > 0) {
      // Consecutive primary events are at least 3 hours apart.
      EXPECT_GE(primary[k].Time - primary[k - 1].Time, 10800);
    }
    EXPECT_EQ(primary[k].Type, shifted[k].Type);
    EXPECT_NEAR(primary[k].Time + 3600, shifted[k].Time, 120);
    EXPECT_NEAR(primary[k].Intensity + 0.2, shifted[k].Intensity, 0.01);
  }
}

// Each entry point given a count of 0 returns TC_OK and leaves the sentinel 99 untouched.
TEST_F(Arrays, CountZeroWritesNothing) {
  const TC_CURRENT_STATION c{*h(), 0, 0, 0};
  const TC_ROTARY_STATION rotary{&c, &c, 0, 0, 0};
  const TC_SECONDARY_TIDE st{h(), 0, 0, FIXED_ONE, 0, 0, FIXED_ONE, 0, 0};
  TC_SECONDARY_CURRENT sc{};
  sc.pReference = &c;
  TIDE t{99, 7, 0};
  CURRENT cur{99, 7, 0, 0};
  const S64 at = Clock(tidetest::library_time(2010, 1, 1));
  HARMONICINFOTABLE* w = work.get();
  EXPECT_EQ(TC_OK, TC_next_primary_tides(h(), at, &t, 0, w));
  EXPECT_EQ(TC_OK, TC_next_secondary_tides(&st, at, &t, 0, w));
  EXPECT_EQ(TC_OK, TC_compute_primary_tide_array(h(), at, 60, 0, &t, w));
  EXPECT_EQ(TC_OK, TC_next_primary_currents(&c, at, &cur, 0, w));
  EXPECT_EQ(TC_OK, TC_next_secondary_currents(&sc, at, &cur, 0, w));
  EXPECT_EQ(TC_OK, TC_next_primary_rotaries(&rotary, at, &cur, 0, w));
  EXPECT_EQ(TC_OK, TC_compute_primary_rotary_array(&rotary, at, 60, 0, &cur, w));
  EXPECT_EQ(99, t.Type);
  EXPECT_EQ(99, cur.Type);
}

TEST_F(Arrays, StartOutsideTheEngineRange) {
  TIDE t[2];
  HARMONICINFOTABLE* w = work.get();
  // Starts one second before TC_EPOCH_2000 and 2^32 seconds after it are both refused with
  // TC_ERR_DATE.
  EXPECT_EQ(TC_ERR_DATE, TC_compute_primary_tide_array(h(), TC_EPOCH_2000 - 1, 60, 2, t, w));
  EXPECT_EQ(TC_ERR_DATE, TC_next_primary_tides(h(), TC_EPOCH_2000 - 1, t, 2, w));
  EXPECT_EQ(TC_ERR_DATE, TC_compute_primary_tide_array(h(), TC_EPOCH_2000 + 0x100000000LL, 60, 2, t, w));
}

}  // namespace
