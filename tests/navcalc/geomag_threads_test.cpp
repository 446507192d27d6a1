// Threading test
// The navigation and NMEA tasks compute the magnetic variation at the same
// time: each call must keep its own work arrays.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "source/navcalc/u_geomag.h"

namespace {

TEST(MagneticVariationThreads, ConcurrentCallsAgreeWithSingleCalls) {
  struct PLACE {
    double lat, lon;
  };
  const PLACE places[] = {{56.65, -11.09}, {-33.9, 151.2}, {78.0, 15.0}, {-70.0, 100.0}};
  double expected[4];
  for (int i = 0; i < 4; i++) expected[i] = dMagneticVariation(0.0, places[i].lat, places[i].lon, 1500000000u);
  std::vector<std::thread> threads;
  int mismatches[4] = {0, 0, 0, 0};
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 3000; k++) {
        if (dMagneticVariation(0.0, places[t].lat, places[t].lon, 1500000000u) != expected[t]) mismatches[t]++;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; t++) EXPECT_EQ(mismatches[t], 0) << t;
}

}  // namespace
