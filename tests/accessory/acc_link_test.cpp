// The accessory-bus link task on port 1: frames go out on the port's
// pseudo-terminal, reply characters come in through channel 1's receive
// queue, where each case puts its reply once the frame is out. The link
// runs on the test clock: its 40 ms pass only when a case lets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/accessory/accessory_install.h"
#include "source/accessory/t_acc_comm.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/core/start.h"
#include "source/platform/platform.h"
#include "tests/accessory/acc_bus_frames.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

// The driver's mailbox in these cases (no driver task runs here).
constexpr MBOX kReply = M_BAROMETER;

class AccessoryLink : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    START_vBindMailboxes();
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    (void)L_QUEUE_DefineSema(Q_RECEIVE_UART1, SEMA_QUEUE_RX1, QNE);
    ACCESSORY_vInstall();
    ASSERT_EQ(L_TASK_Start(TASK_ACCCOMM), lsSUCCESS);
    ASSERT_TRUE(WaitFor([] {
      U32 v = 0;
      return H_DATABASE_bFetchU32(FCID("TACC"), &v) && v == M_ACC_COMM;
    }));
  }
  SerialPeer m_port{1};

  static void Queue(const std::string& chars) {
    for (char c : chars) {
      const U16 element = (U8)c;
      ASSERT_EQ(L_QUEUE_Put(Q_RECEIVE_UART1, &element), lsSUCCESS);
    }
  }
  // One exchange: the request posted, its frame taken off the line (the
  // clock moved on meanwhile, past the pause after the last reply), the
  // reply put into the queue, the clock moved on a millisecond a real one
  // until the message comes back (the 40 ms of a reply that does not end
  // a request pass only after its characters were parsed).
  MSG_SEND_2_ACCESSORY* Exchange(const std::function<void()>& post, const std::string& reply) {
    post();
    m_frame.clear();
    while (m_frame.find('\n') == std::string::npos) {
      PLATFORM_vTestClockAdvanceMs(1);
      m_frame += m_port.ReadFor(1);
    }
    Queue(reply);
    MSG_SEND_2_ACCESSORY* m = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      m = static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(kReply));
      if (m == nullptr) PLATFORM_vTestClockAdvanceMs(1);
      return m != nullptr;
    }));
    return m;
  }
  // The read of 14 registers of unit 1.
  MSG_SEND_2_ACCESSORY* Read14(const std::string& reply) {
    return Exchange([] { U_ACCESSORY_vSendReceiveMessage(7, 8, M_ACC_COMM, kReply, 0, 14, 1); }, reply);
  }
  static void Free(MSG_SEND_2_ACCESSORY* m) {
    H_MEMORY_vFree(m->pu8Receive);
    H_MEMORY_vFree(m);
  }
  std::string m_frame;
};

TEST(AccessoryFrameFormat, FramesOfRequests) {
  struct Case {
    std::vector<U8> bytes;
    std::string frame;
  };
  const Case cases[] = {
      {{}, ":00\r\n"},
      {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0E}, ":01030000000EEE\r\n"},
      {{0x05, 0x10, 0x00, 0x05, 0x00, 0x01, 0x02, 0x00, 0x02}, ":051000050001020002E1\r\n"},
  };
  for (const Case& c : cases) {
    const std::string& want = c.frame;
    const U32 n = T_ACC_COMM_u32FormatTx(c.bytes.data(), (U32)c.bytes.size());
    EXPECT_EQ(std::string(T_ACC_COMM_pcFormattedFrame(), n), want);
    EXPECT_EQ(n, 2 * c.bytes.size() + 5);
  }
  // 253 bytes fill the send buffer; one more does not fit.
  std::vector<U8> big(254, 0x11);
  EXPECT_EQ(T_ACC_COMM_u32FormatTx(big.data(), 253), 511u);
  EXPECT_EQ(T_ACC_COMM_u32FormatTx(big.data(), 254), 0u);
}

TEST_F(AccessoryLink, RepliesAsTheLinkReturnsThem) {
  const std::vector<U16> regs = {0x0101, 2, 3, 0, 0, 0, 0, 0, 0x4241, 0x524F, 0, 0, 0, 0};
  const std::vector<U8> good = ACCTEST_vReadReply(1, regs);
  std::vector<U8> goodWithLrc = good;
  {
    U8 sum = 0;
    for (U8 b : good) sum = (U8)(sum + b);
    goodWithLrc.push_back((U8)(0u - sum));
  }
  const std::vector<U8> exception = {0x01, 0x83, 0x02, 0x7A};
  struct Case {
    const char* name;
    std::string queued;
    ACC_COMM_ERROR error;
    std::vector<U8> received;  // the buffer's start after the return
  };
  const Case cases[] = {
      {"upper case", ACCTEST_sFrame(good), ERROR_NO_ERROR, goodWithLrc},
      {"lower case", ACCTEST_sFrame(good, true), ERROR_NO_ERROR, goodWithLrc},
      {"noise and a second colon", "\x7f#:01:" + ACCTEST_sFrame(good).substr(1), ERROR_NO_ERROR, goodWithLrc},
      {"a space inside", ACCTEST_sFrame(good).insert(9, " "), ERROR_TIMEOUT, {}},
      {"byte count 0", ACCTEST_sFrame({1, 3, 0}), ERROR_TIMEOUT, {}},
      {"another function", ACCTEST_sFrame({1, 4, 2, 0, 1}), ERROR_TIMEOUT, {}},
      {"exception 0x83 02", ACCTEST_sFrame({1, 0x83, 2}), ERROR_NO_ERROR, exception},
      {"wrong unit, then right unit", ACCTEST_sFrame(ACCTEST_vReadReply(2, regs)) + ACCTEST_sFrame(good),
       ERROR_NO_ERROR, goodWithLrc},
      {"wrong unit only", ACCTEST_sFrame(ACCTEST_vReadReply(2, regs)), ERROR_TIMEOUT, {}},
      {"address 0", ACCTEST_sFrame(ACCTEST_vReadReply(0, regs)), ERROR_TIMEOUT, {}},
      {"bad check value", ACCTEST_sFrame(good, false, 1), ERROR_LRC, good},
      {"nothing", "", ERROR_TIMEOUT, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MSG_SEND_2_ACCESSORY* m = Read14(c.queued);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m_frame, ":01030000000EEE\r\n");
    EXPECT_EQ(m->error, c.error);
    EXPECT_EQ(m->private1, 7u);
    EXPECT_EQ(m->private2, 8u);
    EXPECT_EQ(m->u32RxCount, 35u);
    if (!c.received.empty()) {
      EXPECT_EQ(std::vector<U8>(m->pu8Receive, m->pu8Receive + c.received.size()), c.received);
    }
    EXPECT_EQ(U_ACCESSORY_bTransmitGood(m), c.error == ERROR_NO_ERROR && c.received != exception);
    Free(m);
  }
}

TEST_F(AccessoryLink, AReplyLongerThanTheBufferLeavesItUnchanged) {
  const std::vector<U16> regs(14, 0x1234);
  U8 request[6] = {1, 3, 0, 0, 0, 14};
  U8 small[5] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(MSG_SEND_2_ACCESSORY)));
  memset(m, 0, sizeof *m);
  m->pu8Transmit = request;
  m->u32TxCount = 6;
  m->pu8Receive = small;
  m->u32RxCount = sizeof small;
  ASSERT_EQ(Exchange([&] { U_ACCESSORY_vSend2Accessory(m, M_ACC_COMM, kReply); },
                     ACCTEST_sFrame(ACCTEST_vReadReply(1, regs))),
            m);
  EXPECT_EQ(m->error, ERROR_OVERRUN_ON_CONVERT);
  EXPECT_EQ(std::vector<U8>(small, small + 5), std::vector<U8>(5, 0xA5));
  EXPECT_FALSE(U_ACCESSORY_bTransmitGood(m));
  H_MEMORY_vFree(m);
}

// Separate request and reply buffers: the reply of another unit is still
// refused (the address asked is kept, not read back from the buffer).
TEST_F(AccessoryLink, AnotherUnitsReplyIsRefusedWhateverTheBuffers) {
  const std::vector<U16> regs = {9};
  for (bool oneBuffer : {true, false}) {
    SCOPED_TRACE(oneBuffer ? "one buffer" : "two buffers");
    U8 request[10] = {3, 3, 0, 4, 0, 1};
    U8 reply[10] = {};
    auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(MSG_SEND_2_ACCESSORY)));
    memset(m, 0, sizeof *m);
    m->pu8Transmit = request;
    m->u32TxCount = 6;
    m->pu8Receive = oneBuffer ? request : reply;
    m->u32RxCount = 10;
    ASSERT_EQ(Exchange([&] { U_ACCESSORY_vSend2Accessory(m, M_ACC_COMM, kReply); },
                       ACCTEST_sFrame(ACCTEST_vReadReply(4, regs))),
              m);
    EXPECT_EQ(m_frame, ":030300040001F5\r\n");
    EXPECT_EQ(m->error, ERROR_TIMEOUT);
    H_MEMORY_vFree(m);
  }
}

// The late reply of a request that timed out is dropped before the next
// request goes out, not taken for its reply.
TEST_F(AccessoryLink, ALateReplyIsNotTakenForTheNextOne) {
  MSG_SEND_2_ACCESSORY* m = Read14("");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->error, ERROR_TIMEOUT);
  Free(m);
  Queue(ACCTEST_sFrame(ACCTEST_vReadReply(1, std::vector<U16>(14, 0x0101))));
  m = Read14("");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->error, ERROR_TIMEOUT);
  Free(m);
  // A frame cut off by a time-out leaves nothing behind either.
  Queue(":0103");
  const std::vector<U16> regs(14, 0x0202);
  m = Read14("1C" + ACCTEST_sFrame(ACCTEST_vReadReply(1, regs)));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->error, ERROR_NO_ERROR);
  EXPECT_EQ(U_ACCESSORY_vExtractRegister(m->pu8Receive, 13), 0x0202);
  Free(m);
}

// A write's reply and the shutdown, after which the channel is given back
// and the link goes on serving requests.
TEST_F(AccessoryLink, WritesAndShutdown) {
  U8* buffer = U_ACCESSORY_pu8GetTxMessageBuffer(1, 5);
  buffer[2] = 0;
  buffer[3] = 5;
  U_ACCESSORY_vInsertRegister(buffer, 0, 2);
  MSG_SEND_2_ACCESSORY* m = Exchange([&] { U_ACCESSORY_vSendTransmitMessage(buffer, 1, 0, M_ACC_COMM, kReply); },
                                     ACCTEST_sFrame({5, 0x10, 0, 5, 0, 1}));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m_frame, ":051000050001020002E1\r\n");
  EXPECT_TRUE(U_ACCESSORY_bTransmitGood(m));
  EXPECT_EQ(m->u32TxCount, 9u);
  EXPECT_EQ(m->u32RxCount, 9u);
  Free(m);

  // Taken before the next request (same priority, first in first out).
  auto* stop = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  stop->Cmd = CMD_ID_SHUTDOWN;
  ASSERT_EQ(L_MBOX_Send(M_ACC_COMM, stop, 3, 0), lsSUCCESS);
  m = Read14("");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->error, ERROR_TIMEOUT);
  Free(m);
}

}  // namespace
