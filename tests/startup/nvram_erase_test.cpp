// Threading test
// The factory test's erase works on the NVRAM files itself while the NVRAM
// task still answers requests and may still save: with the store lock held
// over the erase, the two never work on the files at once (the thread
// checker watches the file layer's state), and the store ends whole, with
// what the task wrote after the last erase.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "source/lsvc/lsvc.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/core/h_nvram.h"
#include "source/core/start.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/startup/startup_install.h"
#include "source/startup/t_nvram.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), STARTUP_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

TEST(NvramErase, EraseUnderTheStoreLockWhileTheTaskSaves) {
  std::filesystem::create_directories(s_install.install);
  H_DATABASE_vInit();
  START_vBindMailboxes();
  ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr,
                                               DB_NO_TIMEOUT));
  ASSERT_EQ(L_TASK_Start(TASK_NVRTASK), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] { return H_DATABASE_bFetch(FCID("TNVR"), nullptr) != FALSE; }));

  // One task keeps changing settings and has them saved, one by one and by
  // whole passes, while this one erases the store again and again.
  std::atomic<bool> stop{false};
  std::atomic<U32> saved{0};
  std::thread writer([&] {
    for (U32 i = 1; !stop.load(); ++i) {
      (void)H_DATABASE_bUpdateEverythingU32(FCID("SSSV"), i, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
      (void)H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), i % 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
      (void)L_SEMA_Signal(SEMA_NVRAM_UPDATE);
      if (T_NVRAM_bSaveKeyNow(FCID("SSSV"), SEMA_USER_TEST)) saved.store(i);
    }
  });
  for (int round = 0; round < 30; ++round) {
    T_NVRAM_vLockStore();
    ASSERT_TRUE(H_NVRAM_bScratchNVR(H_NVRAM_SCRATCH_CODE_1, H_NVRAM_SCRATCH_CODE_2));
    T_NVRAM_vInitHardware();
    H_NVRAM_vFlashWriteBack();
    T_NVRAM_vUnlockStore();
    ASSERT_TRUE(WaitFor([&, from = saved.load()] { return saved.load() > from + 1; }));
  }
  stop.store(true);
  writer.join();

  // Read through the file layer from the start: the format version and the
  // last value saved are there.
  T_NVRAM_vLockStore();
  EXPECT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);
  NVR_ENTRY entry = {FCID("SSSV"), DB_dataU32(0)};
  EXPECT_TRUE(H_NVRAM_bGetItemByID(&entry));
  EXPECT_EQ(entry.data.u32Val, saved.load());
  NVR_ENTRY version = {0, DB_dataU32(0)};
  EXPECT_TRUE(H_NVRAM_bReadUnitHeaderEntry(T_NVRAM_u32FetchItemNumber(FCID("NVER")), &version));
  EXPECT_EQ(version.id, FCID("NVER"));
  T_NVRAM_vUnlockStore();
}

}  // namespace
