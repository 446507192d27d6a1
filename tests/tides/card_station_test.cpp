// Real stations of Debian's xtide-data written as card stations, loaded
// back through the port services and predicted: the loaded constituents are
// those of the station, and heights and speeds agree with the
// double-precision harmonic sum.
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/tides/card_station.h"

namespace {

using tidetest::CardStation;

TEST_F(CardStation, TideHeights) {
  U32 kind = 0, size = 0, word = 0, value = 0;
  ASSERT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortServiceDataInfo(t.get(), 5, 12, &kind, &size, &word, &value); }));
  TC_NOAA_TIDE_RECORD r;
  tc_InitGlobalsStruct(&r, 0, t.get());
  ASSERT_EQ(TC_OK, Query([&] { return tc_NOAATideDataLoad(&r, 5, 12, 0, &size, &kind); }));
  ExpectComponents(Tide(), r.harmonic);
  EXPECT_EQ(Tide().harmonic.timeBase, r.harmonic.timeBase);
  EXPECT_NEAR(Tide().harmonic.meanLevel, r.harmonic.meanLevel, 1);
  const double worst = tidetest::worst_day_difference(
      Tide(), [&](U32 day, S32* v) { return compute_primary_tide_array(&r.harmonic, day, 900, 96, v); });
  EXPECT_LT(worst, 30.0) << "millimetres";
}

TEST_F(CardStation, CurrentSpeeds) {
  U32 kind = 0, size = 0, word = 0, value = 0;
  ASSERT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortServiceDataInfo(t.get(), 6, 12, &kind, &size, &word, &value); }));
  TC_NOAA_CURRENT_RECORD r;
  tc_InitGlobalsStruct(&r, 0, t.get());
  ASSERT_EQ(TC_OK, Query([&] { return tc_NOAACurrentDataLoad(&r, 6, 12, 0, 0, &size, &kind); }));
  ExpectComponents(Current(), r.a.harmonic);
  EXPECT_EQ(Current().current.floodDirection, r.a.floodDirection);
  EXPECT_EQ(Current().current.ebbDirection, r.a.ebbDirection);
  const double worst = tidetest::worst_day_difference(
      Current(), [&](U32 day, S32* v) { return compute_primary_current_array(&r.a, day, 900, 96, v); });
  EXPECT_LT(worst, 20.0) << "thousandths of a knot";
}

}  // namespace
