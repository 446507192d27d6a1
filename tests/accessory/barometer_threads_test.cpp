// Threading test
// The barometer's history is loaded by the unit-link task and cleared by the
// menu task while the view task draws from it: every change and every read
// of the graph takes the barometer lock, so a reader sees one history whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "source/accessory/accessory_install.h"
#include "source/accessory/t_barometer.h"
#include "source/core/core_upcalls.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), ACCESSORY_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

TEST(BarometerThreads, LoadsAndClearsWhileTheViewReads) {
  T_BAROMETER_vResetState();
  std::atomic<bool> stop{false};
  // The unit link: whole histories of one reading each, entries 0-25 or the
  // accessory's 1-24 with entry 0 following them.
  std::thread link([&] {
    std::vector<U16> block(BARO_HISTORY_ENTRIES);
    for (U16 i = 0; !stop.load(); ++i) {
      std::fill(block.begin(), block.end(), (U16)(10000 + i % 500));
      if (i % 2 == 0) {
        T_BAROMETER_vLoadSampleData(block.data());
      } else {
        T_BAROMETER_vLoadTrendData(block.data());
      }
      T_BAROMETER_vLoadCurrentTrend();
      T_BAROMETER_vTrendNextSample();
    }
  });
  // The menu task's Clear History (no barometer on this unit's bus).
  std::thread menu([&] {
    while (!stop.load()) T_BAROMETER_vClearHistory();
  });
  int torn = 0;
  for (int n = 0; n < 3000; ++n) {
    BARO_HISTORY h;
    T_BAROMETER_vReadHistory(&h);
    // Entries 1-24 are one load's or one clear's.
    for (U32 i = 2; i <= 24; ++i) torn += h.as32Entries[i] != h.as32Entries[1];
    S32 bars[BARO_GRAPH_BARS];
    T_BAROMETER_vGraphBars(bars);
    // Bars 1-11 come from entries 2-22 of one history: all equal.
    for (U32 k = 2; k + 1 < BARO_GRAPH_BARS; ++k) torn += bars[k] != bars[1];
  }
  stop = true;
  link.join();
  menu.join();
  EXPECT_EQ(torn, 0);
  T_BAROMETER_vResetState();
}

}  // namespace
