// The weather receiver's registers over the real accessory-bus link, with
// the bus simulator (tools/accbus-sim.py, frames through python3-pymodbus's
// ASCII framer, so every request the unit sends to address 5 is decoded by
// a codec not our own) serving a weather receiver at address 5. The test
// passes each request on to the link itself, so that it knows when the
// reply handling has sent nothing more, and counts the tries.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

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
      T_SATWX_DATA_vResetStatus();
      (void)Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); });
      SWX_STATUS b;
      T_SATWX_DATA_vReadSWXStatus(&b);
      return b.u32ConnectionStatusTimestamp != 0;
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
  T_SATWX_DATA_vResetStatus();
  EXPECT_EQ(1, Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); }));
  SWX_STATUS b;
  T_SATWX_DATA_vReadSWXStatus(&b);
  ASSERT_NE(0u, b.u32ConnectionStatusTimestamp);
  EXPECT_EQ(3, b.eConnectionStatus);
  EXPECT_EQ(2, b.eAlertStatus);
  EXPECT_EQ(14, b.u16DataAgeInMinutes);
  EXPECT_EQ(3, b.u16SignalStrength);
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
      {"silence 1", T_SATWX_DATA_vRequestPowerUpConfirm, 0, "unit 5 read 48+13", 2, true},
      {"badlrc 3", T_SATWX_DATA_vRequestSoftwareVersionInfo, 0, "unit 5 read 112+9", 3, false},
      {"count0 2", T_SATWX_DATA_vRequestHardwareVersionInfo, 0, "unit 5 read 128+2", 3, true},
      {"exc2 1", T_SATWX_DATA_vRequestEnhancedSignalQuality, 0, "unit 5 read 80+29", 1, false},
      {"exc3 1", T_SATWX_DATA_vRequestSoftwareModuleVersionInfo, 0, "unit 5 read 144+4", 1, false},
      {"exc6 1", T_SATWX_DATA_vClearAttentionFlag, 0x14, "unit 5 write 4+1", 2, false},
      {"silence 5", T_SATWX_DATA_vSendDebugMode, 1, "unit 5 write 35+1", 3, false},
      {"exc2 1", T_SATWX_DATA_vSendClearMemory, 0, "unit 5 write 40+1", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " " + c.logged);
    Command("fault 5 clear");
    Command(std::string("fault 5 ") + c.fault);
    T_SATWX_DATA_vResetStatus();
    const size_t before = Count(Log(), c.logged);
    EXPECT_EQ(c.tries, Exchange([&] { c.send(c.start); }));
    // The simulator logs a request after its answer.
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), c.logged) >= before + (size_t)c.tries; }));
    EXPECT_EQ(before + (size_t)c.tries, Count(Log(), c.logged));
    SWX_STATUS b;
    T_SATWX_DATA_vReadSWXStatus(&b);
    static const SWX_STATUS s_none{};
    const bool any = memcmp(&b, &s_none, sizeof b) != 0;
    EXPECT_EQ(c.stored, any);
  }
  Command("fault 5 clear");
}

// The attention word of the poll: 0x0015 reads the power-up confirm and the
// software version and writes the word back to register 4, which clears
// those bits; 0x0014 (bit 0 clear) reads and writes nothing.
TEST_F(WeatherReceiverBus, AttentionWordsAndConfirmBlocks) {
  struct {
    const char* word;
    int requests;
    std::vector<const char*> logged;
  } const cases[] = {
      {"0x0015", 4, {"unit 5 read 48+13", "unit 5 read 112+9", "unit 5 write 4+1"}},
      {"0x0014", 1, {}},
      {"0x0079", 6, {"unit 5 read 80+29", "unit 5 read 112+9", "unit 5 read 128+2", "unit 5 read 144+4",
                     "unit 5 write 4+1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Command(std::string("wx 5 attention ") + c.word);
    const std::string before = Log();
    EXPECT_EQ(c.requests, Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); }));
    for (const char* line : c.logged) {
      EXPECT_TRUE(WaitFor([&] { return Count(Log(), line) == Count(before, line) + 1; })) << line;
    }
  }
  // The bits written back are cleared: the next poll finds nothing to read.
  Command("wx 5 attention 0x0015");
  EXPECT_EQ(4, Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); }));
  EXPECT_EQ(1, Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); }));

  T_SATWX_DATA_vResetStatus();
  for (auto send : {T_SATWX_DATA_vRequestPowerUpConfirm, T_SATWX_DATA_vRequestEnhancedSignalQuality,
                    T_SATWX_DATA_vRequestSoftwareVersionInfo, T_SATWX_DATA_vRequestHardwareVersionInfo,
                    T_SATWX_DATA_vRequestSoftwareModuleVersionInfo}) {
    EXPECT_EQ(1, Exchange([&] { send(0); }));
  }
  SWX_STATUS b;
  T_SATWX_DATA_vReadSWXStatus(&b);
  EXPECT_EQ(8, b.sPwrUpCfm.hwid_length);
  EXPECT_EQ(0, memcmp(b.sPwrUpCfm.hwid, "QXSW7RAD", 8));
  EXPECT_EQ(2, b.u16EnhSigQualAge);
  EXPECT_NE(0u, b.u32EnhSigQualTimestamp);
  EXPECT_EQ(0x4A, b.sEnhSigQual.terr_tdm_status_1);  // byte 10, then the padding
  EXPECT_EQ(0x4B, b.sEnhSigQual.sat1_ber_msb);
  EXPECT_EQ(0x76, b.sEnhSigQual.rs_ter_symbol_avg_lsb);
  EXPECT_EQ(0x71, b.sDiaSWVersionCfm.DSP_year);
  EXPECT_EQ(7, b.sDiaHWVersionCfm.hardware_specific);
  EXPECT_EQ(0x77, b.sDiaSWModuleCfm.swmodule_year);
  // Register 4 itself reads 0, as the bus master's attention poll expects.
  EXPECT_EQ(0u, Count(Log(), "unit 5 read 4+1: exception"));
}

// At start the receiver announces every confirm block (attention 0x007D, as
// after its power-up): the first answered poll read them all, in order, and
// wrote the word back; the polls after it read nothing more.
TEST_F(WeatherReceiverBus, ConfirmBlocksAnnouncedAtStart) {
  const std::string log = Log();
  const size_t written = log.find("unit 5 write 4+1");
  ASSERT_NE(std::string::npos, written) << log;
  size_t at = log.rfind("unit 5 read 32+6", written);
  ASSERT_NE(std::string::npos, at);
  for (const char* block : {"unit 5 read 48+13", "unit 5 read 80+29", "unit 5 read 112+9", "unit 5 read 128+2",
                            "unit 5 read 144+4"}) {
    const size_t next = log.find(block, at);
    EXPECT_LT(next, written) << block;
    at = next;
  }
  EXPECT_EQ(1, Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); }));
}

// A clear of the receiver's memory: the next poll reports alert state 4
// (clear successful), the one after it no alert; a second clear reports 4
// again.
TEST_F(WeatherReceiverBus, MemoryClearReportsAlertStateFourOnce) {
  Command("fault 5 clear");
  Command("wx 5 attention 0");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(1, Exchange([] { T_SATWX_DATA_vSendClearMemory(0); }));
    std::vector<int> states;
    for (int poll = 0; poll < 2; ++poll) {
      EXPECT_EQ(1, Exchange([] { T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES); }));
      SWX_STATUS b;
      T_SATWX_DATA_vReadSWXStatus(&b);
      states.push_back((int)b.eAlertStatus);
    }
    EXPECT_EQ((std::vector<int>{ALERT_NVN_CLEAR_SUCCESS, ALERT_NO_ALERT}), states);
  }
}

}  // namespace
