// Threading test: the 3D chart task on its own thread, driven through its
// mailbox and the settings it watches: registration, idle passes, the
// freeze request, settings changes, cursor activity and shutdown.
#include "source/base/cmd_id.h"
#include "source/chart3d/chart3d_install.h"
#include "source/chart3d/t_chart_3d.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/lsvc/lsvc.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> s_bCursorPane{false};

BOOLEAN bCursorPane(LAYER_ID, SPLIT_WINDOW_TYPE) { return s_bCursorPane ? TRUE : FALSE; }

void SetS32(const char* key, S32 v) {
  H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NO_TIMEOUT);
}

// A freeze request returns only once the task has taken it: everything sent
// before has been handled too.
void Sync() { T_CHART_3D_vToggleDisplayUpdateFreeze(FALSE); }

void Send(CMD_ID cmd) {
  auto* msg = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(msg, 0, sizeof *msg);
  msg->Cmd = cmd;
  ASSERT_EQ(L_MBOX_Send(M_CHART3D, msg, 3, 0), lsSUCCESS);
}

class Chart3DTask : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    CHART3D_vInstall();
    T_NAV_bIsMyBirdsEyeCursorView_Install(&bCursorPane);
    ASSERT_EQ(L_MBOX_DefineSema(M_CHART3D, SEMA_MBOX_CHART3D), lsSUCCESS);
    ASSERT_EQ(L_TASK_Start(TASK_CHART3DTASK), lsSUCCESS);
    ASSERT_TRUE(WaitFor([] {
      U32 mbox = 0;
      return H_DATABASE_bFetchU32(FCID("TC3D"), &mbox) && mbox == M_CHART3D;
    }));
    Sync();
  }
};

TEST_F(Chart3DTask, IdlesOnceASecondWithoutData) {
  const U32 start = T_CHART_3D_GetState().u32IdlePasses;
  ASSERT_TRUE(WaitFor([&] { return T_CHART_3D_GetState().u32IdlePasses >= start + 2; }));
  EXPECT_FALSE(T_CHART_3D_GetState().b3DDataAvailable);
  // Mail wakes it at once: the request returns long before a second.
  Sync();
  EXPECT_FALSE(T_CHART_3D_GetState().b3DDataAvailable);
}

TEST_F(Chart3DTask, FreezeRequestReturnsWhenTaken) {
  T_CHART_3D_vToggleDisplayUpdateFreeze(TRUE);
  EXPECT_TRUE(T_CHART_3D_GetState().bFreezeLayer);
  T_CHART_3D_vToggleDisplayUpdateFreeze(FALSE);
  EXPECT_FALSE(T_CHART_3D_GetState().bFreezeLayer);
}

TEST_F(Chart3DTask, SettingsChangesAreTakenWhileIdle) {
  s_bCursorPane = false;
  Send(CMD_ID_RUN_SYSTEM);
  SetS32("SPVT", 1);
  SetS32("SP3O", 1);
  SetS32("SNBS", 17);  // not the bird's-eye cursor pane: no cursor activity
  Sync();
  CHART3D_STATE s = T_CHART_3D_GetState();
  EXPECT_TRUE(s.bReload);
  EXPECT_EQ(s.u32IterTile, 0u);
  EXPECT_FALSE(s.bGuiActivity);
  EXPECT_FALSE(s.b3DDataAvailable);
  const U32 passes = s.u32IdlePasses;
  SetS32("SPVT", 2);
  SetS32("SP3O", 0);
  SetS32("SNBS", 18);
  Sync();
  ASSERT_TRUE(WaitFor([&] { return T_CHART_3D_GetState().u32IdlePasses > passes; }));
}

// Both card slots changing at once (a card in each, then both out): each
// change asks for a rescan, which waits (bounded) for a chart set-up that
// never comes here; the rescans are merged, the task answers mail again and
// goes on idling.
TEST_F(Chart3DTask, BothCardSlotsChangingTogetherLeaveTheTaskRunning) {
  Send(CMD_ID_RUN_SYSTEM);
  Sync();
  const U32 passes = T_CHART_3D_GetState().u32IdlePasses;
  SetS32("CSD0", 1);
  SetS32("CSD1", 1);
  SetS32("CSD0", 0);
  SetS32("CSD1", 0);
  Sync();
  ASSERT_TRUE(WaitFor([&] { return T_CHART_3D_GetState().u32IdlePasses >= passes + 2; }));
  EXPECT_FALSE(T_CHART_3D_GetState().b3DDataAvailable);
}

// On this machine every task runs under the default policy and its table
// priority reads back unchanged (the kernel services map every priority to
// it): the activity itself is what shows.
TEST_F(Chart3DTask, CursorActivityLastsUntilHalfASecondAfterTheLastMove) {
  s_bCursorPane = true;
  SetS32("ICLT", 1000);
  Sync();
  CHART3D_STATE s = T_CHART_3D_GetState();
  EXPECT_TRUE(s.bGuiActivity);
  EXPECT_EQ(s.u32IterTile, 0u);
  SetS32("ICLN", 2000);  // prolongs it
  Sync();
  EXPECT_TRUE(T_CHART_3D_GetState().bGuiActivity);
  // Ends while the task is still idle.
  ASSERT_TRUE(WaitFor([] { return !T_CHART_3D_GetState().bGuiActivity; }));
  EXPECT_EQ(L_TASK_GetPriority(TASK_CHART3DTASK), T_CHART_3D_GetState().s32TaskPriority);
  s_bCursorPane = false;
}

TEST_F(Chart3DTask, AfterShutdownMailIsStillDisposedOf) {
  Send(CMD_ID_SHUTDOWN);
  Sync();
  EXPECT_TRUE(T_CHART_3D_GetState().bShutdown);
  const U32 passes = T_CHART_3D_GetState().u32IdlePasses;
  s_bCursorPane = true;
  SetS32("ICLT", 3000);  // taken from the mailbox, changes nothing
  T_CHART_3D_vToggleDisplayUpdateFreeze(TRUE);
  T_CHART_3D_vToggleDisplayUpdateFreeze(FALSE);
  EXPECT_FALSE(T_CHART_3D_GetState().bGuiActivity);
  ASSERT_TRUE(WaitFor([&] { return T_CHART_3D_GetState().u32IdlePasses >= passes + 2; }));
  EXPECT_FALSE(T_CHART_3D_GetState().b3DDataAvailable);
  s_bCursorPane = false;
}

}  // namespace
