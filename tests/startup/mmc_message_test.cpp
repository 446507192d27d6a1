// Threading test
// The card task's message layer shown by one task while the view task
// takes down the previous message whose time is up: whatever the order,
// the view task's last request for the layer is the newer message's
// register, and the message stays shown.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view.h"
#include "source/platform/platform.h"
#include "source/startup/startup_install.h"
#include "source/startup/t_mmc.h"
#include "source/startup/t_mmc_int.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), STARTUP_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
constexpr MBOX VIEW_STANDIN = M_NMEA;

// The view task's mailbox emptied: the last request for the message layer
// (CMD_ID_REGISTER_LAYER or CMD_ID_UNREGISTER_LAYER), 0 when none came.
S32 LastLayerRequest() {
  S32 last = 0;
  while (void* m = L_MBOX_Receive(VIEW_STANDIN)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(m);
    if (g->Cmd == CMD_ID_REGISTER_LAYER && static_cast<const MSG_REGISTER_LAYER*>(m)->layer == MMC_MESSAGE_LAYER) {
      last = CMD_ID_REGISTER_LAYER;
    } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER &&
               static_cast<const MSG_UNREGISTER_LAYER*>(m)->layer == MMC_MESSAGE_LAYER) {
      last = CMD_ID_UNREGISTER_LAYER;
    }
    H_MEMORY_vFree(m);
  }
  return last;
}

bool Shown() {
  char text[256];
  T_MMC_vMessageText(text, sizeof text);
  return text[0] != '\0';
}

TEST(MmcMessageLayer, NewMessageSurvivesTheTimeOutOfTheOldOne) {
  PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
  H_DATABASE_vInit();
  ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), VIEW_STANDIN, P_NORMAL, D_MAILBOX, nullptr,
                                               DB_NO_TIMEOUT));
  BITMAP bitmap{};
  // The previous message shown for its three seconds; then, at once, the
  // view task draws it (and takes it down) while another task shows a write
  // error.
  for (int round = 0; round < 2000; ++round) {
    T_MMC_vShowStatus(SUCCESS);
    T_MMC_vDrawMessage(&bitmap, nullptr);  // the display time starts
    PLATFORM_vTestClockAdvanceMs(3000);
    (void)LastLayerRequest();
    std::atomic<int> ready{0};
    std::thread view([&] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      T_MMC_vDrawMessage(&bitmap, nullptr);
    });
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    T_MMC_vShowStatus(MMC_WRITE_ERROR);
    view.join();
    ASSERT_EQ(LastLayerRequest(), CMD_ID_REGISTER_LAYER) << "round " << round;
    ASSERT_TRUE(Shown()) << "round " << round;
    // Drawn again now, the new message starts its own display time.
    T_MMC_vDrawMessage(&bitmap, nullptr);
    ASSERT_TRUE(Shown()) << "round " << round;
    EXPECT_EQ(T_MMC_eSaveStatus(), MMC_WRITE_ERROR);
  }
}

}  // namespace
