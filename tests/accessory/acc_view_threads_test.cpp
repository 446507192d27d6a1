// Threading test: also runs under ThreadSanitizer.
// The connection messages' queue filled by two tasks while the view task
// draws and takes messages down: every message queued is shown and freed,
// none is lost and nothing is touched after it was freed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "source/accessory/t_acc_view.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/platform/platform.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"
#include "tests/support/graphics_canvas.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

TEST(AccessoryMessagesThreads, TwoSendersAndTheViewTask) {
  GRAPHICS_vInstall();
  UI_vInstall();
  H_DATABASE_vInit();
  COLOR_vResetColorTable();
  PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
  T_ACC_vResetMessages();
  constexpr int kEach = 200;
  std::atomic<int> senders{2};
  auto send = [&](T_ACC_MESSAGES kind) {
    for (int i = 0; i < kEach; ++i) T_ACC_vAddMessage(kind, 1 + (U32)(i % 30));
    senders.fetch_sub(1);
  };
  std::thread a(send, MESSAGE_ONLINE), b(send, MESSAGE_OFFLINE);
  // The view task: each refresh 8 s after the one before takes one message
  // down or shows the next.
  Canvas c(400, 120, 0x0000);
  int shown = 0;
  while (senders.load() > 0 || T_ACC_u32QueuedMessages() > 0) {
    c.clear(0x0000);
    T_ACC_vDisplayMessage(c.bmp(), nullptr);
    if (!c.written().empty()) ++shown;
    PLATFORM_vTestClockAdvanceMs(8000);
  }
  a.join();
  b.join();
  EXPECT_EQ(T_ACC_u32QueuedMessages(), 0u);
  EXPECT_GE(shown, 2 * kEach);
  T_ACC_vResetMessages();
}

}  // namespace
