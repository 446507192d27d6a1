// Threading test
// The draws of the view task read what the history task rewrites on a
// setting change (grey-scale tables, beam gains) only under the stores'
// lock, the lock the history task changes them under. Run under the thread
// checker, an unlocked read is reported as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../support/db_test_env.h"
#include "../support/graphics_canvas.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/history/history_int.h"
#include "source/history/s_draw.h"
#include "source/sonar/s_grayscale.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bConversions = (U_CONVERT_vInitialiseConversionUtility(), true);

TEST(DrawLocks, RealTimeStripWhileTheTableAndGainChange) {
  (void)s_install;
  (void)s_bConversions;
  S_HISTORY_vCreate();
  SONAR_VIEW_INFO info{};
  info.RTSBeam = 1;
  info.u32RTSWidth = 20;
  SONAR_WINDOW w{};
  w.u32UpperSample = 0;
  w.u32LowerSample = 1200;
  std::atomic<bool> stop{false};
  // The history task's side: a new sensitivity and gain, under the lock.
  std::thread writer([&stop] {
    for (U8 s = 0; !stop.load(); s = (U8)((s + 1) % 21)) {
      (void)L_MUTEX_LockWait(RES_TSU);
      S_GRAYSCALE_vRecalculateFor(&StandardBeamGrayScaleTable, s, 10, 10, POST_PROCESS_NONE, 0, 1, 0, FALSE);
      s_sBeamInfo[1].s8Gain = (S8)(s - 10);
      (void)L_MUTEX_Unlock(RES_TSU);
    }
  });
  Canvas canvas(800, 600);
  for (int i = 0; i < 200; ++i) S_DRAW_vRealTimeStrip(canvas.bmp(), info, w, 700, 495, TRUE);
  stop.store(true);
  writer.join();
}

}  // namespace
