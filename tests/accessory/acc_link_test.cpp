// The accessory-bus link task on port 1: frames go out on the port's
// pseudo-terminal, reply characters come in through channel 1's receive
// queue. The link does not empty the queue before a request, so each case
// queues its reply first and the request then finds it, without a wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/accessory/accessory_install.h"
#include "source/accessory/t_acc_comm.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/core/start.h"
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
  // Posts the read of 14 registers of unit 1 and waits for its return.
  static MSG_SEND_2_ACCESSORY* Read14() {
    U_ACCESSORY_vSendReceiveMessage(7, 8, M_ACC_COMM, kReply, 0, 14, 1);
    return Returned();
  }
  static MSG_SEND_2_ACCESSORY* Returned() {
    auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_ReceiveWaitTicks(kReply, 10000));
    EXPECT_NE(m, nullptr);
    return m;
  }
  static void Free(MSG_SEND_2_ACCESSORY* m) {
    H_MEMORY_vFree(m->pu8Receive);
    H_MEMORY_vFree(m);
  }
  // What the unit wrote on the line until a frame's end.
  std::string Sent() const {
    std::string got;
    (void)WaitFor([&] {
      got += m_port.ReadFor(5);
      return got.find('\n') != std::string::npos;
    });
    return got;
  }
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
    Queue(c.queued);
    MSG_SEND_2_ACCESSORY* m = Read14();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Sent(), ":01030000000EEE\r\n");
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
  Queue(ACCTEST_sFrame(ACCTEST_vReadReply(1, regs)));
  U8 request[6] = {1, 3, 0, 0, 0, 14};
  U8 small[5] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(MSG_SEND_2_ACCESSORY)));
  memset(m, 0, sizeof *m);
  m->pu8Transmit = request;
  m->u32TxCount = 6;
  m->pu8Receive = small;
  m->u32RxCount = sizeof small;
  U_ACCESSORY_vSend2Accessory(m, M_ACC_COMM, kReply);
  ASSERT_EQ(Returned(), m);
  EXPECT_EQ(Sent(), ":01030000000EEE\r\n");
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
    Queue(ACCTEST_sFrame(ACCTEST_vReadReply(4, regs)));
    U8 request[10] = {3, 3, 0, 4, 0, 1};
    U8 reply[10] = {};
    auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(MSG_SEND_2_ACCESSORY)));
    memset(m, 0, sizeof *m);
    m->pu8Transmit = request;
    m->u32TxCount = 6;
    m->pu8Receive = oneBuffer ? request : reply;
    m->u32RxCount = 10;
    U_ACCESSORY_vSend2Accessory(m, M_ACC_COMM, kReply);
    ASSERT_EQ(Returned(), m);
    EXPECT_EQ(Sent(), ":030300040001F5\r\n");
    EXPECT_EQ(m->error, ERROR_TIMEOUT);
    H_MEMORY_vFree(m);
  }
}

// A write's reply and the shutdown, after which the channel is given back
// and the link goes on serving requests.
TEST_F(AccessoryLink, WritesAndShutdown) {
  U8* buffer = U_ACCESSORY_pu8GetTxMessageBuffer(1, 5);
  buffer[2] = 0;
  buffer[3] = 5;
  U_ACCESSORY_vInsertRegister(buffer, 0, 2);
  Queue(ACCTEST_sFrame({5, 0x10, 0, 5, 0, 1}));
  U_ACCESSORY_vSendTransmitMessage(buffer, 1, 0, M_ACC_COMM, kReply);
  MSG_SEND_2_ACCESSORY* m = Returned();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Sent(), ":051000050001020002E1\r\n");
  EXPECT_TRUE(U_ACCESSORY_bTransmitGood(m));
  EXPECT_EQ(m->u32TxCount, 9u);
  EXPECT_EQ(m->u32RxCount, 9u);
  Free(m);

  auto* stop = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  stop->Cmd = CMD_ID_SHUTDOWN;
  ASSERT_EQ(L_MBOX_SendWaitTicks(M_ACC_COMM, stop, 3, SEMA_USER_TEST, 10000), lsSUCCESS);
  H_MEMORY_vFree(stop);
  m = Read14();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->error, ERROR_TIMEOUT);
  Free(m);
}

}  // namespace
