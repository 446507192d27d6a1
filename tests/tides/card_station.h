// The San Francisco tide station and the Baltimore current station of
// Debian's xtide-data, written as card stations of a generated chart card
// (port 12 of items 13 and 14) for the tests to load back.
#pragma once

#include <algorithm>
#include <vector>

#include "source/chartsvc/bp_service.h"
#include "source/tides/tc_station_load.h"
#include "tests/chartsvc/port_db_fixture.h"
#include "tests/tides/tide_station.h"
#include "tools/tidegen/tcd_station.h"

namespace tidetest {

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

}  // namespace tidetest
