// Threading test: also runs under ThreadSanitizer.
// The chart task running on its own thread, driven through its mailbox and
// the settings database as the rest of the unit drives it: the charts set
// up at run-system, the settings' mail (images dropped or only the panes
// redrawn), the factory reset, the auto-zoom switch, the background render
// of the chart view, and a card change handled inside a render, which
// reloads the charts only once the render has returned.
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "source/chartengine/chartengine_install.h"
#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_install.h"
#include "source/chart/t_chart.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_settings.h"
#include "source/chart/t_chart_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/chartcache/chartcache_install.h"
#include "source/core/core_upcalls.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/history/history_install.h"
#include "source/nav/nav_install.h"
#include "source/platform/platform.h"
#include "source/navstore/navstore_install.h"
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
// Every notice before it handled, and the task back at its wait (a second
// message is handled only after the first wake has finished).
void Sync() {
  Send(CMD_ID_WRITE_TO_NVR);
  Send(CMD_ID_WRITE_TO_NVR);
}

struct Task : ::testing::Test {
  static void SetUpTestSuite() {
    (void)s_bInstalled;
    ClearCards();
    ASSERT_TRUE(DenseCard::Write(SlotFolder(0), "DENSE", true));
    SetBool("CSD0", TRUE);
    SetS32("CVEW", NO_VIEW_PRIORITY);
    SetU32("SCSL", 0);
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    ASSERT_EQ(L_TASK_Start(TASK_CHARTTASK), lsSUCCESS);
    ASSERT_TRUE(WaitFor([] {
      U32 m = 0;
      return H_DATABASE_bFetchU32(K("TCRT"), &m) && m == M_CHART;
    }));
    Send(CMD_ID_RUN_SYSTEM);
    Sync();
  }
  void TearDown() override {
    SetS32("CVEW", NO_VIEW_PRIORITY);
    Sync();
  }
};

TEST_F(Task, RunSystemSetsUpTheCharts) {
  EXPECT_TRUE(T_CHART_bChartsAreLoaded());
  EXPECT_GE(T_CHART_Tables().nNumCharts, 1);
  U32 m = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(K("TCRT"), &m));
  EXPECT_EQ((U32)M_CHART, m);
  // The start wrote the chart settings' defaults.
  EXPECT_EQ(3u, U32Key("SCDL"));
  EXPECT_EQ(50u, U32Key("CART"));
}

TEST_F(Task, SettingMailDropsTheImagesOrOnlyRedraws) {
  struct Case {
    const char* key;
    U32 value;
    bool drops, mainRedrawn, weatherRedrawn;
  };
  const Case cases[] = {
      {"SCMB", 2, true, true, true},   {"SCLG", 1, true, true, true},   {"SNCS", 15, false, true, true},
      {"SUDS", 1, false, true, true},  {"SCDL", 2, true, true, true},   {"JL03", 0, true, true, true},
      {"SPAL", 2, true, true, false},  {"SCOR", 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    T_CHART_vInvalidateChartImages();
    for (CHART_TYPE e : {CHART_TYPE_MAIN, CHART_TYPE_WEATHER}) T_CHART_pBitmapState(e)->bInvalidateSavedBitmap = FALSE;
    CHART_IMAGE* a = T_CHART_pTakeChartImage();
    ASSERT_NE(nullptr, a);
    SetU32(c.key, c.value);
    Sync();
    CHART_IMAGE* b = T_CHART_pTakeChartImage();
    EXPECT_EQ(c.drops, a == b);
    EXPECT_EQ(c.mainRedrawn, T_CHART_pBitmapState(CHART_TYPE_MAIN)->bInvalidateSavedBitmap != FALSE);
    EXPECT_EQ(c.weatherRedrawn, T_CHART_pBitmapState(CHART_TYPE_WEATHER)->bInvalidateSavedBitmap != FALSE);
  }
  T_CHART_vInvalidateChartImages();
  SetU32("SPAL", 0);
  SetU32("SCOR", 0);
  Sync();
}

// The navigation's go-to asks the chart for the contour-following paths
// through its upward call: without depth folders, the lake chart's current
// path (none open here: an empty one).
TEST_F(Task, TheNavigationGetsTheContourFollowingPaths) {
  char paths[2][8];
  memset(paths, 'x', sizeof paths);
  EXPECT_EQ(1, T_CHART_nGetFTCPaths(paths));
  EXPECT_EQ('\0', paths[0][0]);
  EXPECT_EQ('\0', paths[1][0]);
}

// Mail that stops a render in progress leaves no stop standing when it
// comes between renders: the next render is not stopped by it.
TEST_F(Task, MailBetweenRendersLeavesNoStopForTheNextRender) {
  struct Case {
    const char* key;
    U32 value;
  };
  for (const Case& c : {Case{"SNCS", 15}, Case{"SNCS", 16}, Case{"SNCW", 14}, Case{"SPAL", 1}, Case{"SPAL", 0},
                        Case{"CSD0", 0}, Case{"CSD0", 1}}) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.value);
    if (std::string(c.key) == "CSD0") {
      SetBool(c.key, c.value != 0 ? TRUE : FALSE);
    } else {
      SetU32(c.key, c.value);
    }
    Sync();
    EXPECT_FALSE(T_CHART_bAbortDetailedRender());
  }
}

TEST_F(Task, FactoryResetRewritesTheChartSettings) {
  SetU32("SCMB", 0);
  SetU32("CALT", 10);
  Send(CMD_ID_RESET_POS);
  EXPECT_EQ(1u, U32Key("SCMB"));
  EXPECT_EQ(50u, U32Key("CALT"));
}

TEST_F(Task, AutoZoomSwitchHandsThePanesBack) {
  SetS32("KZMC", 1);
  SetS32("KTMC", 7);
  SetS32("KZLC", 1);
  SetBool("SAZM", TRUE);
  Sync();
  S32 v = -1;
  for (const char* k : {"KZMC", "KTMC", "KZLC", "KTLC"}) {
    ASSERT_TRUE(H_DATABASE_bFetchS32(K(k), &v)) << k;
    EXPECT_EQ(0, v) << k;
  }
  SetBool("SAZM", FALSE);
  Sync();
}

// The boat at a point of the dense card, the chart view on screen.
void ShowChartView(S32 x, S32 y) {
  SetU32("SCOR", 0);
  SetS32("SNCS", 16);
  SetS32("ILAT", y);
  SetS32("ILON", x);
  SetFloat("IHDG", 0.0f);
  SetS32("CVEW", CHART_VIEW_PRIORITY);
}

TEST_F(Task, TheChartViewGetsACompleteImageInTheBackground) {
  const U32 before = T_CHART_u32ImagesCompleted();
  ShowChartView(DenseCard::kSize / 2, DenseCard::kSize / 2);
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32ImagesCompleted() > before; }));
  SetS32("CVEW", NO_VIEW_PRIORITY);
  Sync();
  // The pool now holds it for the view's centre at the pane's scale.
  const POINT c{DenseCard::kSize / 2, DenseCard::kSize / 2};
  BOOLEAN bCovered = FALSE;
  CHART_IMAGE* p = T_CHART_pGetChartImage(&c, 0, 16, nullptr, &bCovered, TRUE, FALSE, "", 0, 0);
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(p->bRenderComplete);
  EXPECT_EQ(16, p->nChartScale);
  // A scale below 8 renders nothing.
  EXPECT_FALSE(T_CHART_bBackgroundRender(7, CHART_TYPE_MAIN, TRUE));
}

// A zoom renders the new scale at once, not at the task's next one-second
// redraw: with the clock standing still that redraw never comes.
TEST_F(Task, AScaleChangeRendersWithoutWaitingForTheRedrawTimer) {
  ShowChartView(DenseCard::kSize / 2, DenseCard::kSize / 2);
  Sync();
  PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), time(nullptr));
  for (S32 scale : {15, 17}) {
    SCOPED_TRACE(scale);
    const U32 before = T_CHART_u32ImagesCompleted();
    SetS32("SNCS", scale);
    EXPECT_TRUE(WaitFor([&] { return T_CHART_u32ImagesCompleted() > before; }));
  }
  PLATFORM_vTestClockDisable();
  SetS32("SNCS", 16);
  Sync();
}

TEST_F(Task, ACardChangeInsideARenderReloadsTheChartsOnlyAfterIt) {
  T_CHART_vInvalidateChartImages();
  const U32 images = T_CHART_u32ImagesCompleted(), reloads = T_CHART_u32ReloadsAfterRender();
  // The view task's own render holds the chart task at its first layer.
  L_SEMA_Signal(SEMA_CHART_SLEEP);
  ShowChartView(DenseCard::kSize / 3, DenseCard::kSize / 3);
  ASSERT_TRUE(WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE) == TASK_CHARTTASK; }));
  EXPECT_TRUE(T_CHART_bRendering());
  SetU32("SCSL", CHART_SELECT_BOTTOMCHART);  // Chart Select: the left card
  L_SEMA_Signal(SEMA_CHART_AWAKE);
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32ReloadsAfterRender() > reloads; }));
  EXPECT_EQ(images, T_CHART_u32ImagesCompleted()) << "the stopped render left its image incomplete";
  // The charts are back and the next tick renders the pane.
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32ImagesCompleted() > images; }));
  EXPECT_TRUE(T_CHART_bChartsAreLoaded());
  SetS32("CVEW", NO_VIEW_PRIORITY);
  SetU32("SCSL", CHART_SELECT_AUTO);
  Sync();
}

// The image of the chart view at scale 16 that the pool holds for the
// point, or null.
CHART_IMAGE* pPoolImage(POINT c) {
  BOOLEAN bCovered = FALSE;
  CHART_IMAGE* p = T_CHART_pGetChartImage(&c, 0, 16, nullptr, &bCovered, TRUE, FALSE, "", 0, 0);
  return p != nullptr && p->nChartScale == 16 ? p : nullptr;
}

// With the margins the unit starts with (no view task runs here to set a
// pane's), the image drawn for a view stands for it: the redraw timer's
// next passes draw nothing anew.
TEST_F(Task, AViewDrawnOnceIsNotDrawnAgainOnTheNextPasses) {
  T_CHART_vInvalidateChartImages();
  const U32 images = T_CHART_u32ImagesCompleted();
  ShowChartView(DenseCard::kSize / 2, DenseCard::kSize / 2);
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32ImagesCompleted() > images; }));
  const U32 drawn = T_CHART_u32ImagesCompleted(), ticks = T_CHART_u32RenderTicks();
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32RenderTicks() >= ticks + 2; }));
  EXPECT_EQ(drawn, T_CHART_u32ImagesCompleted()) << "the same view was drawn again";
  BOOLEAN bCovered = FALSE;
  const POINT c{DenseCard::kSize / 2, DenseCard::kSize / 2};
  ASSERT_NE(nullptr, T_CHART_pGetChartImage(&c, 0, 16, nullptr, &bCovered, TRUE, FALSE, "", 0, 0));
  EXPECT_TRUE(bCovered);
}

// A render stopped part way, after it released its image at the scale
// (the view shows it from then on): the image stays incomplete, and the
// next pass draws the same view again, to the end.
TEST_F(Task, AStoppedRenderIsDrawnAgainToTheEnd) {
  T_CHART_vInvalidateChartImages();
  const U32 images = T_CHART_u32ImagesCompleted(), stops = T_CHART_u32StopsTaken();
  const POINT c{DenseCard::kSize / 2, DenseCard::kSize / 2};
  // The render held at each checkpoint (layer by layer) until it has
  // released its image. A pause asked for is taken at the next checkpoint;
  // one asked for while another is still untaken is refused, so a pause
  // asked for anew shows that the one before was taken.
  auto bPauseAskedAnew = [] { return L_SEMA_Signal(SEMA_CHART_SLEEP) == lsSUCCESS; };
  auto bHeld = [] { return L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE) == TASK_CHARTTASK; };
  ASSERT_TRUE(bPauseAskedAnew());
  ShowChartView(c.x, c.y);
  ASSERT_TRUE(WaitFor(bPauseAskedAnew));
  bool bReleased = false;
  int layer = 0;
  for (; layer < 20000; layer++) {
    ASSERT_TRUE(WaitFor(bHeld));
    const CHART_IMAGE* p = pPoolImage(c);
    bReleased = p != nullptr && !p->bRenderComplete;
    if (bReleased) break;
    L_SEMA_Signal(SEMA_CHART_AWAKE);
    ASSERT_TRUE(WaitFor(bPauseAskedAnew)) << "the render ended before it released its image";
  }
  ASSERT_TRUE(bReleased) << "the render never released its image";
  T_CHART_vRequestAbortDetailedRender();
  L_SEMA_Signal(SEMA_CHART_AWAKE);
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32StopsTaken() > stops; }));
  EXPECT_EQ(images, T_CHART_u32ImagesCompleted()) << "the stopped render completed its image";
  // The pause still asked for holds the next render at its first
  // checkpoint: that render comes (the pool's incomplete image does not
  // stand for the view), and is let on.
  ASSERT_TRUE(WaitFor(bHeld)) << "the view was not drawn again";
  L_SEMA_Signal(SEMA_CHART_AWAKE);
  // The redraw timer's next pass draws the view again.
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32ImagesCompleted() > images; }));
}

// A render that fails on the chart itself (the point-of-sale chart without
// the store of its pictures) is not a stop: its image stands in the pool
// for the view, at the view's scale, failed and incomplete, and the same
// view is not drawn again on every pass.
TEST_F(Task, AFailedRenderIsNotDrawnAgainForTheSameView) {
  T_CHART_vInvalidateChartImages();
  const U32 failed = T_CHART_u32RendersFailed(), images = T_CHART_u32ImagesCompleted();
  const U32 stops = T_CHART_u32StopsTaken();
  U32 u32State = 0;
  const bool bState = H_DATABASE_bFetchU32(K("CCST"), &u32State);
  SetU32("CCST", 6);
  SetBool("IPCG", TRUE);
  const POINT c{DenseCard::kSize / 2, DenseCard::kSize / 2};
  ShowChartView(c.x, c.y);
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32RendersFailed() > failed; }));
  // Two more passes of the redraw timer.
  const U32 ticks = T_CHART_u32RenderTicks();
  ASSERT_TRUE(WaitFor([&] { return T_CHART_u32RenderTicks() >= ticks + 2; }));
  SetS32("CVEW", NO_VIEW_PRIORITY);
  Sync();
  EXPECT_EQ(failed + 1, T_CHART_u32RendersFailed());
  EXPECT_EQ(images, T_CHART_u32ImagesCompleted());
  EXPECT_EQ(stops, T_CHART_u32StopsTaken());
  const CHART_IMAGE* p = pPoolImage(c);
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(p->bRenderFailed);
  EXPECT_FALSE(p->bRenderComplete);
  SetBool("IPCG", FALSE);
  SetU32("CCST", bState ? u32State : 0);
  Sync();
  T_CHART_vInvalidateChartImages();
}

}  // namespace
