// The weather receiver's registers over the real accessory-bus link, with
// the bus simulator (tools/accbus-sim.py, frames through python3-pymodbus's
// ASCII framer, so every request the unit sends to address 5 is decoded by
// a codec not our own) serving a weather receiver at address 5. The test
// passes each request on to the link itself, so that it knows when the
// reply handling has sent nothing more, and counts the tries.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "source/accessory/t_acc_comm.h"
#include "source/accessory/u_accessory.h"
#include "source/weather/t_satwx_data.h"
#include "tests/support/acc_link_sim.h"
#include "tests/support/db_test_env.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

// Requests stop here on their way to the link.
constexpr MBOX kHold = M_BAROMETER;

class WeatherReceiverBus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vStartAccessoryLink();
    T_SATWX_DATA_vSetLinkMailbox(kHold);
    s_sim.Start("--unit 5:weather", s_install.base + "/accbus.log");
    // Until the simulator listens and the port's first 800 ms are over.
    ASSERT_TRUE(WaitFor([] {
      T_SATWX_DATA_vForgetReceiverBlocks();
      (void)Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); });
      SATWX_RECEIVER_BLOCKS b;
      T_SATWX_DATA_vReadReceiverBlocks(&b);
      return b.bPoll != FALSE;
    }));
  }
  static void TearDownTestSuite() { s_sim.Quit(); }
  static std::string Log() { return s_sim.Log(); }
  static void Command(const std::string& line) { s_sim.Command(line); }
  // Starts a request and carries it and its retries through the link and
  // the reply handling; the number of requests sent.
  template <typename Start>
  static int Exchange(Start start) {
    start();
    int sent = 0;
    while (void* p = L_MBOX_Receive(kHold)) {
      ++sent;
      EXPECT_EQ(lsSUCCESS, L_MBOX_Send(M_ACC_COMM, p, ACC_DRIVER_PRIORITY, 0));
      auto* reply = static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_ReceiveWaitTicks(M_SATWX_DATA, 10000));
      if (reply == nullptr) {
        ADD_FAILURE() << "the link did not return a request";
        break;
      }
      T_SATWX_DATA_vHandleAccessoryReply(reply);
    }
    return sent;
  }
  static CAccBusSim s_sim;
};
CAccBusSim WeatherReceiverBus::s_sim;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(WeatherReceiverBus, PollBlockFromTheReceiver) {
  Command("wx 5 connection 3");
  Command("wx 5 alert 2");
  Command("wx 5 age 14");
  T_SATWX_DATA_vForgetReceiverBlocks();
  EXPECT_EQ(1, Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); }));
  SATWX_RECEIVER_BLOCKS b;
  T_SATWX_DATA_vReadReceiverBlocks(&b);
  ASSERT_TRUE(b.bPoll);
  EXPECT_EQ(3, b.poll.u16ConnectionStatus);
  EXPECT_EQ(2, b.poll.u16AlertStatus);
  EXPECT_EQ(14, b.poll.u16DataAge);
  EXPECT_EQ(3, b.poll.u16SignalStrength);
}

// The simulator's faults against the tries the handling makes, for a
// periodic read (one try) and a confirm read (three), and the writes.
TEST_F(WeatherReceiverBus, FaultsAndTries) {
  struct {
    const char* fault;
    void (*send)(U32);
    U32 start;
    const char* logged;
    int tries;
    bool stored;
  } const cases[] = {
      {"exc6 2", T_SATWX_DATA_vSendPoll, SATWX_PERIODIC_TRIES, "unit 5 read 32+6", 3, true},
      {"silence 1", T_SATWX_DATA_vSendPoll, SATWX_PERIODIC_TRIES, "unit 5 read 32+6", 1, false},
      {"badlrc 1", T_SATWX_DATA_vSendPoll, SATWX_PERIODIC_TRIES, "unit 5 read 32+6", 1, false},
      {"silence 1", T_SATWX_DATA_vSendPowerupRead, 0, "unit 5 read 48+13", 2, true},
      {"badlrc 3", T_SATWX_DATA_vSendSwVersionRead, 0, "unit 5 read 112+9", 3, false},
      {"count0 2", T_SATWX_DATA_vSendHwVersionRead, 0, "unit 5 read 128+2", 3, true},
      {"exc2 1", T_SATWX_DATA_vSendSignalRead, 0, "unit 5 read 80+29", 1, false},
      {"exc3 1", T_SATWX_DATA_vSendModuleVersionRead, 0, "unit 5 read 144+4", 1, false},
      {"exc6 1", T_SATWX_DATA_vSendAttentionClear, 0x14, "unit 5 write 4+1", 2, false},
      {"silence 5", T_SATWX_DATA_vSendDebugMode, 1, "unit 5 write 35+1", 3, false},
      {"exc2 1", T_SATWX_DATA_vSendClearMemory, 0, "unit 5 write 40+1", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " " + c.logged);
    Command("fault 5 clear");
    Command(std::string("fault 5 ") + c.fault);
    T_SATWX_DATA_vForgetReceiverBlocks();
    const size_t before = Count(Log(), c.logged);
    EXPECT_EQ(c.tries, Exchange([&] { c.send(c.start); }));
    // The simulator logs a request after its answer.
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), c.logged) >= before + (size_t)c.tries; }));
    EXPECT_EQ(before + (size_t)c.tries, Count(Log(), c.logged));
    SATWX_RECEIVER_BLOCKS b;
    T_SATWX_DATA_vReadReceiverBlocks(&b);
    const bool any = b.bPoll || b.bPowerup || b.bSignal || b.bSwVersion || b.bHwVersion || b.bModuleVersion;
    EXPECT_EQ(c.stored, any);
  }
  Command("fault 5 clear");
}

TEST_F(WeatherReceiverBus, ConfirmBlocksAndAttentionClear) {
  Command("wx 5 attention 0x0015");
  T_SATWX_DATA_vForgetReceiverBlocks();
  for (auto send : {T_SATWX_DATA_vSendPowerupRead, T_SATWX_DATA_vSendSignalRead, T_SATWX_DATA_vSendSwVersionRead,
                    T_SATWX_DATA_vSendHwVersionRead, T_SATWX_DATA_vSendModuleVersionRead}) {
    EXPECT_EQ(1, Exchange([&] { send(0); }));
  }
  SATWX_RECEIVER_BLOCKS b;
  T_SATWX_DATA_vReadReceiverBlocks(&b);
  ASSERT_TRUE(b.bPowerup && b.bSignal && b.bSwVersion && b.bHwVersion && b.bModuleVersion);
  EXPECT_EQ(8, b.powerup.hwid_length);
  EXPECT_EQ(0, memcmp(b.powerup.hwid, "QXSW7RAD", 8));
  EXPECT_EQ(2, b.u16SignalAge);
  EXPECT_EQ(0x4A, b.signal.terr_tdm_status_1);  // byte 10, then the padding
  EXPECT_EQ(0x4B, b.signal.sat1_ber_msb);
  EXPECT_EQ(0x76, b.signal.rs_ter_symbol_avg_lsb);
  EXPECT_EQ(0x71, b.swVersion.DSP_year);
  EXPECT_EQ(7, b.hwVersion.hardware_specific);
  EXPECT_EQ(0x77, b.moduleVersion.swmodule_year);
  // The attention clear writes the word read; the receiver clears those bits.
  EXPECT_EQ(1, Exchange([] { T_SATWX_DATA_vSendAttentionClear(0x0014); }));
  EXPECT_EQ(1, Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); }));
  T_SATWX_DATA_vReadReceiverBlocks(&b);
  EXPECT_EQ(0x0001, b.poll.u16Attention);
  // Register 4 itself reads 0, as the bus master's attention poll expects.
  EXPECT_EQ(0u, Count(Log(), "unit 5 read 4+1: exception"));
}

}  // namespace
