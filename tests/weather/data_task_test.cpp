// The weather data task's mail in the test's thread: unit-found messages
// before and after the run message, the versions run as they are and those
// replaced, the poll timer, a receiver lost during a download, and the two
// outcomes of the reset that follows a download. The test stands in for the
// accessory-bus link (TACC), the accessory master (mailbox 23) and the view
// task (mailbox 47).
#include <gtest/gtest.h>

#include "source/accessory/t_acc.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/weather/t_satwx_data.h"
#include "tests/support/acc_mail.h"

namespace {

constexpr MBOX LINK = M_ACC_COMM;

void Drain(MBOX m) { TEST_vDrainAccessoryMail(m); }

void Post(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
  m->Cmd = cmd;
  T_SATWX_DATA_vHandleMessage(m);
}

void Found(bool state, U16 version) {
  auto* m = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
  m->header.Cmd = CMD_ID_UNIT_FOUND;
  m->state = state ? TRUE : FALSE;
  m->unittype = 5;
  m->versionSoftware = version;
  T_SATWX_DATA_vHandleMessage(m);
}

// The first register of the request waiting for the link, or -1.
int NextRegister(U8* function = nullptr, MSG_SEND_2_ACCESSORY** keep = nullptr) {
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(LINK));
  if (m == nullptr) return -1;
  const int reg = m->pu8Transmit[2] << 8 | m->pu8Transmit[3];
  if (function != nullptr) *function = m->pu8Transmit[1];
  if (keep != nullptr) {
    *keep = m;
  } else {
    H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
  }
  return reg;
}

class WeatherDataTask : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vRouteAccessoryMail(LINK, M_NMEA);
    T_SATWX_DATA_vStart();
    Drain(LINK);
    Drain(M_ACCESSORY);
    Drain(M_SATWX);
  }
  void TearDown() override {
    Found(false, 0);
    Drain(LINK);
    Drain(M_ACCESSORY);
    Drain(M_SATWX);
  }
};

TEST_F(WeatherDataTask, VersionsRunOrReplaced) {
  struct {
    U16 version;
    bool accepted;
  } const cases[] = {{0, true}, {2, true}, {3, true}, {1020, true}, {4, false},
                     {1019, false}, {1021, false}, {0xFFFF, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    T_SATWX_DATA_vStart();
    Post(CMD_ID_RUN_SYSTEM);
    Found(true, c.version);
    EXPECT_EQ(c.accepted, T_SATWX_DATA_bPollTimerRunning() != FALSE);
    EXPECT_EQ(c.accepted ? ACCESSORY_FOUND : ACCESSORY_PROGRAMMING, T_SATWX_DATA_u32AccessoryStatus());
    U8 function = 0;
    if (c.accepted) {
      EXPECT_EQ(-1, NextRegister());
      T_SATWX_DATA_vHandleTimer();  // a tick polls
      EXPECT_EQ(SATWX_REG_POLL, NextRegister(&function));
      EXPECT_EQ(ACC_FUNCTION_READ, function);
    } else {
      EXPECT_EQ(ACC_PROGRAM_MODE_REGISTER, NextRegister(&function));  // the switch to program mode
      EXPECT_EQ(ACC_FUNCTION_WRITE, function);
    }
    // The unit-found message goes on to the view task.
    auto* fwd = static_cast<MSG_UNIT_FOUND*>(L_MBOX_Receive(M_SATWX));
    ASSERT_NE(nullptr, fwd);
    EXPECT_EQ(c.version, fwd->versionSoftware);
    H_MEMORY_vFree(fwd);
    Found(false, 0);
    Drain(LINK);
    Drain(M_SATWX);
  }
}

TEST_F(WeatherDataTask, FoundBeforeRunIsReplayedByRun) {
  Found(true, 1020);
  EXPECT_EQ(ACCESSORY_FOUND, T_SATWX_DATA_u32AccessoryStatus());
  EXPECT_FALSE(T_SATWX_DATA_bPollTimerRunning());
  EXPECT_EQ(-1, NextRegister());
  Post(CMD_ID_RUN_SYSTEM);
  EXPECT_TRUE(T_SATWX_DATA_bPollTimerRunning());
  // A tick in another state stops the timer and polls nothing.
  T_SATWX_DATA_vSetAccessoryStatus(ACCESSORY_READY);
  T_SATWX_DATA_vHandleTimer();
  EXPECT_FALSE(T_SATWX_DATA_bPollTimerRunning());
  EXPECT_EQ(-1, NextRegister());
}

// Lost in the middle of a download: the control block is freed (the
// sanitizer build finds it otherwise), and the download's reply that comes
// back afterwards is dropped unread.
TEST_F(WeatherDataTask, LostDuringDownload) {
  Post(CMD_ID_RUN_SYSTEM);
  Found(true, 1019);
  MSG_SEND_2_ACCESSORY* inFlight = nullptr;
  ASSERT_EQ(ACC_PROGRAM_MODE_REGISTER, NextRegister(nullptr, &inFlight));
  Found(false, 0);
  EXPECT_EQ(ACCESSORY_NOT_FOUND, T_SATWX_DATA_u32AccessoryStatus());
  inFlight->error = ERROR_NO_ERROR;
  T_SATWX_DATA_vHandleMessage(inFlight);
  EXPECT_EQ(-1, NextRegister());
  // Found again, the download starts afresh.
  Found(true, 1019);
  EXPECT_EQ(ACC_PROGRAM_MODE_REGISTER, NextRegister());
}

// The reset after a download: answered, the master is asked to find the
// receiver afresh; never answered, the state says the reset failed.
TEST_F(WeatherDataTask, ResetAfterDownload) {
  struct {
    ACC_COMM_ERROR error;
    bool answered;
  } const cases[] = {{ERROR_NO_ERROR, true}, {ERROR_TIMEOUT, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answered);
    Post(CMD_ID_RUN_SYSTEM);
    Found(true, 1020);
    Drain(M_SATWX);
    T_SATWX_DATA_vSetAccessoryStatus(ACCESSORY_PROGRAMMING_SUCCESSFUL);
    T_SATWX_DATA_vZeroTaskRetries();
    T_SATWX_DATA_vSendReset(0);
    int tries = 0;
    for (MSG_SEND_2_ACCESSORY* m = nullptr; NextRegister(nullptr, &m) == SATWX_REG_RESET; m = nullptr) {
      ++tries;
      m->error = c.error;
      T_SATWX_DATA_vHandleMessage(m);
    }
    EXPECT_EQ(c.answered ? 1 : 3, tries);
    auto* reset = static_cast<MSG_UNIT_RESET*>(L_MBOX_Receive(M_ACCESSORY));
    if (c.answered) {
      ASSERT_NE(nullptr, reset);
      EXPECT_EQ(CMD_ID_UNIT_RESET, reset->header.Cmd);
      EXPECT_EQ(SATWX_ADDRESS, reset->unitID);
      H_MEMORY_vFree(reset);
      EXPECT_EQ(ACCESSORY_NOT_FOUND, T_SATWX_DATA_u32AccessoryStatus());
    } else {
      EXPECT_EQ(nullptr, reset);
      EXPECT_EQ(ACCESSORY_FATAL_ERROR_RESETING, T_SATWX_DATA_u32AccessoryStatus());
    }
    Found(false, 0);
  }
}

}  // namespace
