// Threading test: also runs under ThreadSanitizer.
// The serial-port service task, running as task 2 over this machine's
// pseudo-terminals, driven through its client functions from other tasks
// and through the far ends of the ports as a cable would. A request that is
// refused leaves no trace a client sees, so each is followed by a rate
// change of the free port 3, which the task handles after it: once the far
// end of port 3 shows the new rate, the refusal has been handled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "source/base/cmd_id.h"

#include "source/lsvc/lsvc.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"
#include "source/platform/platform.h"
#include "source/serial/serial_install.h"
#include "source/serial/t_uart.h"
#include "tests/lsvc/run_as_task.h"
#include "tests/support/db_test_env.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

constexpr TASK OWNER = TASK_NMEATASK;
constexpr TASK OTHER = TASK_PCCTASK;


// The characters in a channel's receive queue.
std::string Queued(U8 channel) {
  std::string got;
  U16 element = 0;
  while (L_QUEUE_Get((QUEUE)T_UART_nGetQueue(channel, FALSE), &element) == lsSUCCESS) got.push_back((char)element);
  return got;
}

// Waits until the channel's queue holds the text (and returns what it held).
std::string QueuedUntil(U8 channel, const std::string& want) {
  std::string got;
  WaitFor([&] {
    got += Queued(channel);
    return got.find(want) != std::string::npos;
  });
  return got;
}

void As(TASK task, const std::function<void()>& body) { as_task::Run(task, body); }

class UartTask : public ::testing::Test {
 protected:
  static inline std::chrono::steady_clock::time_point s_started;
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    DD_UART_vPublish();
    SERIAL_vInstall();
    s_started = std::chrono::steady_clock::now();
    ASSERT_EQ(L_TASK_Start(TASK_UARTTASK), lsSUCCESS);
    ASSERT_TRUE(WaitFor([] {
      U32 mbox = 0;
      BOOLEAN valid = FALSE;
      return H_DATABASE_bFetchU32(FCID("TURT"), &mbox, &valid) && valid;
    }));
  }
  // The task has handled every request posted before this.
  static void Sync() {
    static bool s_high = false;
    s_high = !s_high;
    const SerialPeer p3(3);
    ASSERT_TRUE(U_UART_bChangeBaudRate(3, s_high ? 19200 : 9600));
    ASSERT_TRUE(WaitFor([&] { return p3.Speed() == (s_high ? B19200 : B9600); }));
  }
};

// The first 800 ms discard everything, even on a channel taken over
// outright; afterwards a taken-over channel hands on every byte at once.
TEST_F(UartTask, StartDiscardsThenATakeOverReceivesEverything) {
  const SerialPeer p2(2);
  As(OWNER, [] { EXPECT_TRUE(U_UART_bRegisterForChannel(2, 0, UART_TAKE_OVER)); });
  ASSERT_TRUE(WaitFor([] { return T_UART_bChannelIsOwned(2) != FALSE; }));
  p2.Write("early");
  // Only a write well inside the start-up period must be lost.
  const bool bEarly = std::chrono::steady_clock::now() - s_started < std::chrono::milliseconds(600);
  // Written again until one arrives: the start-up discard then has ended.
  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    p2.Write("x");
    got += Queued(2);
    return !got.empty();
  }));
  if (bEarly) {
    EXPECT_EQ(got.find("early"), std::string::npos) << got;
    EXPECT_EQ(got.find_first_not_of('x'), std::string::npos) << got;
  }
  // Binary bytes too, 255 and 0 among them.
  const std::string bytes("mid-line \xff\x00 bytes", 17);
  p2.Write(bytes);
  got = QueuedUntil(2, "bytes");
  got.erase(0, got.find_first_not_of('x'));  // x written while the first was under way
  EXPECT_EQ(got, bytes);
  As(OWNER, [] { EXPECT_TRUE(U_UART_bReleaseChannel(2, FALSE)); });
  ASSERT_TRUE(WaitFor([] { return T_UART_bChannelIsOwned(2) == FALSE; }));
}

// A trigger captures a free channel only as the first character of a line,
// after the discard up to the first line end; the newest lock with that
// trigger wins, and the owner's queue begins with the trigger.
TEST_F(UartTask, ATriggerAtALineStartCapturesForTheNewestLock) {
  const SerialPeer p0(0);
  As(OTHER, [] { EXPECT_TRUE(U_UART_bRegisterForChannel(0, '?', SEMA_TEST_CONNECT)); });
  As(OWNER, [] { EXPECT_TRUE(U_UART_bRegisterForChannel(0, '?', SEMA_GPS_DETECTED)); });
  Sync();
  (void)L_SEMA_WaitTicks(SEMA_GPS_DETECTED, 1);
  (void)L_SEMA_WaitTicks(SEMA_TEST_CONNECT, 1);
  // Past the start-up discard (the first test waited for its end).
  p0.Write("?partial line?\r");  // discarded up to and including the first line end
  p0.Write("a?b\n");             // "?" inside a line
  Sync();
  EXPECT_FALSE(T_UART_bChannelIsOwned(0));
  p0.Write("?hello");
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_GPS_DETECTED, 5000), lsSUCCESS);
  EXPECT_EQ(QueuedUntil(0, "hello"), "?hello");
  EXPECT_NE(L_SEMA_WaitTicks(SEMA_TEST_CONNECT, 1), lsSUCCESS);
  EXPECT_TRUE(T_UART_bChannelIsOwned(0));

  // Owned through a lock: a further lock is accepted, an allocation by the
  // owner refused while locks exist; the owner's release frees the channel.
  As(OWNER, [] { EXPECT_TRUE(U_UART_bAllocateChannel(0)); });
  As(OTHER, [] { EXPECT_TRUE(U_UART_bReleaseChannel(0, FALSE)); });  // not the owner: ignored
  Sync();
  EXPECT_TRUE(T_UART_bChannelIsOwned(0));
  As(OWNER, [] { EXPECT_TRUE(U_UART_bReleaseChannel(0, FALSE)); });
  Sync();
  EXPECT_FALSE(T_UART_bChannelIsOwned(0));
  // After the release the line under way is discarded; the next "?" at a
  // line start captures again.
  p0.Write("?still the old line\r\n?x");
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_GPS_DETECTED, 5000), lsSUCCESS);
  EXPECT_EQ(QueuedUntil(0, "?x"), "?x");
  As(OWNER, [] { EXPECT_TRUE(U_UART_bReleaseChannel(0, FALSE)); });
  Sync();
}

// Ownership and rates, one row per request; the far end of port 2 shows the
// rate and T_UART_bChannelIsOwned the owner.
TEST_F(UartTask, OwnershipAndRateRequests) {
  const SerialPeer p2(2);
  struct Row {
    const char* what;
    TASK task;
    std::function<BOOLEAN()> request;
    bool owned;
    speed_t speed;
  };
  const Row rows[] = {
      {"free channel: any task changes the rate", OTHER, [] { return U_UART_bChangeBaudRate(2, 9600); }, false,
       B9600},
      {"allocate a free channel", OWNER, [] { return U_UART_bAllocateChannel(2); }, true, B9600},
      {"owner allocates again (no locks)", OWNER, [] { return U_UART_bAllocateChannel(2); }, true, B9600},
      {"another task cannot allocate", OTHER, [] { return U_UART_bAllocateChannel(2); }, true, B9600},
      {"conditional lock on an allocated channel refused", OTHER,
       [] { return U_UART_bRegisterForChannel(2, '$', SEMA_TEST_CONNECT); }, true, B9600},
      {"non-owner's rate change refused", OTHER, [] { return U_UART_bChangeBaudRate(2, 38400); }, true, B9600},
      {"owner's rate change granted", OWNER, [] { return U_UART_bChangeBaudRate(2, 57600); }, true, B57600},
      {"non-owner's release ignored", OTHER, [] { return U_UART_bReleaseChannel(2, TRUE); }, true, B57600},
      {"release with the 4800 option", OWNER, [] { return U_UART_bReleaseChannel(2, TRUE); }, false, B4800},
      {"take-over of an owned channel", OWNER, [] { return U_UART_bRegisterForChannel(2, 0, UART_TAKE_OVER); },
       true, B4800},
      {"take-over from the owner", OTHER, [] { return U_UART_bRegisterForChannel(2, 0, UART_TAKE_OVER); }, true,
       B4800},
      {"owner changes the rate", OTHER, [] { return U_UART_bChangeBaudRate(2, 115200); }, true, B115200},
      {"release back to the initial rate", OTHER, [] { return U_UART_bReleaseChannel(2, FALSE); }, false, B4800},
  };
  for (const Row& row : rows) {
    As(row.task, [&] { EXPECT_TRUE(row.request()) << row.what; });
    Sync();
    EXPECT_EQ(T_UART_bChannelIsOwned(2) != FALSE, row.owned) << row.what;
    EXPECT_EQ(p2.Speed(), row.speed) << row.what;
  }
}

TEST_F(UartTask, ChannelNumbersAboveThreeAreRefusedAndTransmitQueuesInOrder) {
  EXPECT_FALSE(U_UART_bAllocateChannel(4));
  EXPECT_FALSE(U_UART_bRegisterForChannel(4, '?', SEMA_TEST_CONNECT));
  EXPECT_FALSE(U_UART_bReleaseChannel(4, FALSE));
  EXPECT_FALSE(U_UART_bChangeBaudRate(4, 4800));
  EXPECT_FALSE(U_UART_bTransmitData(4, "x", 1));
  EXPECT_EQ(T_UART_nGetQueue(4, TRUE), -1);
  EXPECT_FALSE(T_UART_bChannelIsOwned(4));
  EXPECT_FALSE(T_UART_bChannelIsOwned(255));

  const SerialPeer p3(3);
  EXPECT_TRUE(U_UART_bTransmitData(3, "never", 0));
  EXPECT_TRUE(U_UART_bTransmitData(3, "never", -5));
  // More than the transmit queue holds: the caller waits for room.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "$GPTXT," + std::to_string(i) + "\r\n";
  As(OWNER, [&] { EXPECT_TRUE(U_UART_bTransmitData(3, text.data(), (int)text.size())); });
  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    got += p3.ReadFor(20);
    return got.size() >= text.size();
  }));
  EXPECT_EQ(got, text);
}

// Last: after shutdown nothing queued is sent and the ports are closed.
TEST_F(UartTask, ZShutdownPurgesTransmitData) {
  const SerialPeer p3(3);
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  ASSERT_NE(msg, nullptr);
  msg->Cmd = CMD_ID_SHUTDOWN;
  ASSERT_EQ(L_MBOX_Send(M_COM1A, msg, 3, 0), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] { return DD_UART_nReaders() == 0; }));
  EXPECT_TRUE(U_UART_bTransmitData(3, "lost", 4));
  EXPECT_EQ(p3.ReadFor(300), "");
  EXPECT_TRUE(WaitFor([] { return L_QUEUE_Inquire((QUEUE)T_UART_nGetQueue(3, TRUE)) == 0; }));
}

}  // namespace
