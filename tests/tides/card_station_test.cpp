// Real stations of Debian's xtide-data written as card stations, loaded
// back through the port services and predicted: the loaded constituents are
// those of the station, and heights and speeds agree with the
// double-precision harmonic sum.
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "source/chartsvc/bp_service.h"
#include "source/tides/tc_station_load.h"
#include "tests/chartsvc/port_db_fixture.h"
#include "tests/tides/tide_station.h"
#include "tools/tidegen/tcd_station.h"

namespace {

using chartcard::TideStations;

struct CardStation : portdb::PortDbTest {
  static tidetest::Station& Tide() {
    static tidetest::Station s;
    return s;
  }
  static tidetest::Station& Current() {
    static tidetest::Station s;
    return s;
  }
  static void SetUpTestSuite() {
    ASSERT_TRUE(Tide().load("San Francisco, San Francisco Bay, California"));
    ASSERT_TRUE(Current().load("Baltimore Harbor Approach (off Sandy Point), Maryland Current"));
  }
  static void TearDownTestSuite() { close_tide_db(); }
  void SetUp() override {
    Load(TideStations::Db({tidegen::CardStation(Tide().record)}, {tidegen::CardStation(Current().record)}));
  }
  // The loaded constituents (in card order) against the station's own.
  void ExpectComponents(const tidetest::Station& s, const TC_HARMONIC_STATION& h) {
    std::vector<tide_component> byIndex = s.components;
    std::sort(byIndex.begin(), byIndex.end(), [](auto& a, auto& b) { return a.index < b.index; });
    ASSERT_EQ((S32)byIndex.size(), h.count);
    for (S32 i = 0; i < h.count; i++) {
      const tide_component &want = byIndex[(size_t)i], &got = h.pComponents[i];
      EXPECT_EQ(want.index, got.index);
      EXPECT_NEAR(want.amplitude, got.amplitude, 1);
      EXPECT_NEAR(want.phase, got.phase, 2);
    }
  }
};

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
