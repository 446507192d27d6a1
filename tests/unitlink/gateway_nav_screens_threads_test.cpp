// Threading test: the sharing screens drawn by the view task while the
// sharing task takes in new figures of the link. The drawing reads only the
// figures the task copies under RES_CONJUNX after each message, never the
// task's own state, so that the two threads share nothing else (run under
// ThreadSanitizer); the screen up is redrawn with the figures once they
// changed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "source/graphics/graphics_upcalls.h"
#include "source/ui/ui_install.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "tests/support/graphics_canvas.h"
#include "tests/unitlink/gateway_nav_fixture.h"

namespace {

using namespace gwnavtest;

const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

TEST_F(GatewayNavTask, TheStatusScreenIsDrawnFromTheFiguresTheTaskCopied) {
  ASSERT_TRUE(s_bInstalled);
  Found();
  T_GATEWAY_NAV_vConjunxStatus();
  ASSERT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_STATUS_VIEW);
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread view([&] {
    Canvas canvas(800, 600, 0x0000);
    WINDOW_SPECIFICATION w{};
    w.drawWindow = {0, 599, 799, 0};
    while (!stop) {
      T_GATEWAY_NAV_vDrawSyncView(canvas.bmp(), &w);
      ++draws;
    }
  });
  // The link's figures change under the drawing: the storage notice has the
  // task read them again (registers 48-55).
  for (U16 held = 1; held <= 40; ++held) {
    link.regs[50] = held;
    link.regs[51] = (U16)(held % 7);
    link.log.clear();
    PostData(GW_GN_StorageStatus_Attn, {});
    Serve(link, [&] { return !link.log.empty(); });
  }
  ASSERT_TRUE(WaitFor([&] { return draws.load() > 40; }));
  stop = true;
  view.join();
  T_GATEWAY_NAV_vRemoveNavDataView();
  EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_NO_VIEW);
}

}  // namespace
