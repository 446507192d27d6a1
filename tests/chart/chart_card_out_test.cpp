// Threading test: also runs under ThreadSanitizer.
// A chart card pulled out of its slot while the chart task renders from
// it: the card is mounted through the host's card stand-in, so that the
// chart files opened on it fail with EIO from the moment it is out, as on
// the unit. The render in progress ends with a trace line and leaves its
// image incomplete; once the card task reports the slot empty the charts
// are set up again without the card, and when the card comes back the
// charts return with it and the pane's image is completed again.
#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "source/chartengine/chartengine_install.h"
#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_install.h"
#include "source/chart/t_chart.h"
#include "source/chartcache/chartcache_install.h"
#include "source/core/core_upcalls.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/history/history_install.h"
#include "source/nav/nav_install.h"
#include "source/navstore/navstore_install.h"
#include "source/platform/platform.h"
#include "source/serial/serial_install.h"
#include "source/sonar/sonar_install.h"
#include "source/startup/startup_install.h"
#include "source/ui/ui_install.h"
#include "tests/chart/chart_test_env.h"
#include "tests/chart/dense_card.h"
#include "tests/support/wait_for.h"

using namespace charttest;

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), STARTUP_vInstall(),
                                  SONAR_vInstall(), HISTORY_vInstall(), CHARTCACHE_vInstall(), CHARTENGINE_vInstall(),
                                  NAVSTORE_vInstall(), SERIAL_vInstall(), NAV_vInstall(), CHART_vInstall(), true);

namespace {

constexpr SEMA SYNC_SEMA = SEMA_MBOX_NAV;  // no navigation task runs here

void SetS32(const char* key, S32 v) { H_DATABASE_bUpdateEverythingS32(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT); }
void SetFloat(const char* key, F32 v) {
  H_DATABASE_bUpdateEverythingFloat(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void Send(CMD_ID cmd) {
  auto* msg = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(msg, 0, sizeof *msg);
  msg->Cmd = cmd;
  ASSERT_EQ(L_MBOX_SendWait(M_CHART, msg, 3, SYNC_SEMA), lsSUCCESS);
  H_MEMORY_vFree(msg);
}
void Sync() {
  Send(CMD_ID_WRITE_TO_NVR);
  Send(CMD_ID_WRITE_TO_NVR);
}

std::string CardFolder() { return s_install.base + "/card"; }

// The card in the first slot and mounted, as the card task mounts it.
void InsertCard() {
  const std::string folder = CardFolder();
  const PLATFORM_SD_CARD card = {folder.c_str(), "035344535530344780000000010000e1", "SD", TRUE};
  ASSERT_TRUE(PLATFORM_bInsertCard(0, &card));
  ASSERT_EQ(0, PLATFORM_nMount("/dev/mmcblk1p1", "/mnt/mmc0", "msdos", FALSE, ""));
}

bool bTraced(const std::string& out, const char* text) { return out.find(text) != std::string::npos; }

TEST(CardOut, ACardPulledOutDuringARenderEndsItAndTheChartsReturnWithTheCard) {
  (void)s_bInstalled;
  ClearCards();
  std::filesystem::create_directories(SlotFolder(0));
  ASSERT_TRUE(DenseCard::Write(CardFolder()));
  InsertCard();
  SetBool("CSD0", TRUE);
  SetS32("CVEW", NO_VIEW_PRIORITY);
  SetU32("SCSL", 0);
  // The pane's scale and the boat, set before the task starts.
  SetU32("SCOR", 0);
  SetS32("SNCS", 16);
  SetS32("ILAT", DenseCard::kSize / 2);
  SetS32("ILON", DenseCard::kSize / 2);
  SetFloat("IHDG", 0.0f);
  COLOR_vResetColorTable();
  gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
  ASSERT_EQ(L_TASK_Start(TASK_CHARTTASK), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] {
    U32 m = 0;
    return H_DATABASE_bFetchU32(K("TCRT"), &m) && m == M_CHART;
  }));
  Send(CMD_ID_RUN_SYSTEM);
  Sync();
  ASSERT_TRUE(T_CHART_bChartsAreLoaded());
  ASSERT_EQ(1, T_CHART_Tables().nNumCharts);

  // The chart view over the card; the view task's own render holds the
  // chart task at the first layer boundary of its render.
  const U32 images = T_CHART_u32ImagesCompleted();
  testing::internal::CaptureStdout();
  L_SEMA_Signal(SEMA_CHART_SLEEP);
  SetS32("CVEW", CHART_VIEW_PRIORITY);
  ASSERT_TRUE(WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE) == TASK_CHARTTASK; }));
  ASSERT_TRUE(T_CHART_bRendering());

  // Out: the files on the card fail from now on; the card task has not
  // noticed yet when the render goes on.
  ASSERT_TRUE(PLATFORM_bRemoveCard(0));
  L_SEMA_Signal(SEMA_CHART_AWAKE);
  ASSERT_TRUE(WaitFor([] { return !T_CHART_bRendering(); }));
  // The card task notices and unmounts.
  ASSERT_EQ(0, PLATFORM_nUmount("/mnt/mmc0"));
  SetBool("CSD0", FALSE);
  Sync();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(bTraced(out, "failed: Input/output error")) << out;
  EXPECT_TRUE(bTraced(out, "CHART: detailed render stopped, a chart read failed")) << out;
  EXPECT_EQ(images, T_CHART_u32ImagesCompleted()) << "the render without its card completed an image";
  EXPECT_EQ(0, T_CHART_Tables().nNumCharts);

  // In again: the charts return and the pane gets its image.
  InsertCard();
  SetBool("CSD0", TRUE);
  Sync();
  EXPECT_EQ(1, T_CHART_Tables().nNumCharts);
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32ImagesCompleted() > images; }));
  EXPECT_TRUE(T_CHART_bChartsAreLoaded());
  SetS32("CVEW", NO_VIEW_PRIORITY);
  Sync();
  // Out again with no render going: the card's files are closed.
  ASSERT_TRUE(PLATFORM_bRemoveCard(0));
  ASSERT_EQ(0, PLATFORM_nUmount("/mnt/mmc0"));
  SetBool("CSD0", FALSE);
  Sync();
  EXPECT_EQ(0, T_CHART_Tables().nNumCharts);
}

}  // namespace
