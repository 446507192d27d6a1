// Threading test: the sharing screens drawn by the view task while the
// sharing task changes its figures (the link's and both heads' counts, a
// run under way, its results), the screens' state and the menu lines. The drawing reads only the copy the task
// makes under RES_CONJUNX after each of its messages, never the task's own
// state, so the two threads share nothing else (run under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "source/graphics/graphics_upcalls.h"
#include "source/ui/ui_install.h"
#include "source/unitlink/t_gateway_nav_menus.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/u_gateway_nav_records.h"
#include "tests/support/db_test_env.h"
#include "tests/support/graphics_canvas.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

// The view task: draws whatever sharing screen is up until stopped.
std::thread ViewTask(std::atomic<bool>& stop, std::atomic<int>& draws) {
  return std::thread([&stop, &draws] {
    Canvas canvas(800, 600, 0x0000);
    WINDOW_SPECIFICATION w{};
    w.drawWindow = {0, 599, 799, 0};
    while (!stop) {
      T_GATEWAY_NAV_vDrawSyncView(canvas.bmp(), &w);
      ++draws;
    }
  });
}

TEST(GatewayNavScreensThreads, TheScreensDrawFromTheFiguresTheTaskCopied) {
  ASSERT_TRUE(s_bInstalled);
  // This thread stands in for the sharing task: the status screen of a run
  // over every view.
  gwnav::s_bLocalSyncInProgress = TRUE;
  T_GATEWAY_NAV_vPublishScreenFigures();
  T_GATEWAY_NAV_vStartSyncView(FALSE, GWNAVDATA_STATUS_VIEW);
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread view = ViewTask(stop, draws);
  // The task's figures change as its replies come in; after each message it
  // copies them for the screens.
  for (int n = 0; n < 2000 || draws.load() < 20; ++n) {
    CONJUNX_STATUS& c = gwnav::s_ConjunxStatus;
    c.ConjunxWyptFull = (S16)(n % 2950);
    c.ConjunxWyptEmpty = (S16)(2950 - n % 2950);
    c.u1WyptShared = (S16)(n % 100);
    c.u2RteLocked = (S16)(n % 50);
    gwnav::s_bPrimaryUnit = n % 2 == 0 ? TRUE : FALSE;
    gwnav::s_bRemoteSyncInProgress = n % 3 == 0 ? TRUE : FALSE;
    T_GATEWAY_NAV_vPublishScreenFigures();
  }
  stop = true;
  view.join();
  T_GATEWAY_NAV_vRemoveNavDataView();
  EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_NO_VIEW);
  gwnav::s_bLocalSyncInProgress = gwnav::s_bRemoteSyncInProgress = FALSE;
}

// Every screen, not only the status: the task moves the layer through its
// states, lays out the setup menu in its three forms (lines and highlight
// under RES_CONJUNX) and puts new run results in place of the old ones
// (freed) while the view task draws whatever state is up.
TEST(GatewayNavScreensThreads, EveryScreenDrawsWhileTheTaskChangesIt) {
  ASSERT_TRUE(s_bInstalled);
  T_GATEWAY_NAV_vStartSyncView(FALSE, GWNAVDATA_STATUS_VIEW);
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread view = ViewTask(stop, draws);
  static const GATEWAY_MENU_MODE s_aForms[] = {GATEWAY_SEND_ONCE, GATEWAY_RECV_ONCE, GATEWAY_FULLY_PARTICIPATE};
  for (int n = 0; n < 600 || draws.load() < 40; ++n) {
    if (n % 10 == 0) {
      gwnav::s_eMenuMode = s_aForms[n / 10 % 3];
      T_GATEWAY_NAV_vStartSetupMenu();
    }
    CONJUNX_SYNC_RESULTS* r = T_GATEWAY_NAV_pNewSyncResults();
    if (r != nullptr) {
      r->u16UnitWayptAdds = (U16)n;
      r->u16ConjunxRouteDels = (U16)(n % 7);
      r->bLocallyInitiated = n % 2 == 0 ? TRUE : FALSE;
    }
    gwnav::T_GATEWAY_NAV_vReplaceSyncResults(r);
    gwnav::s_bLocalSyncInProgress = n % 4 == 0 ? TRUE : FALSE;
    gwnav::s_ConjunxStatus.u2WyptShared = (S16)(n % 100);
    T_GATEWAY_NAV_vPublishScreenFigures();
    // States 2 to 11 in turn.
    T_GATEWAY_NAV_vSetViewState((GWNAVDATA_VIEW_STATE)(GWNAVDATA_STATUS_VIEW + n % 10));
  }
  stop = true;
  view.join();
  gwnav::T_GATEWAY_NAV_vReplaceSyncResults(nullptr);
  T_GATEWAY_NAV_vRemoveNavDataView();
  EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_NO_VIEW);
  gwnav::s_bLocalSyncInProgress = FALSE;
}

}  // namespace
