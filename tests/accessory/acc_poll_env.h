// The accessory poller's tests: the poller task runs on the test clock; the
// test stands in for the link task (the mailbox in TACC) with a bank of
// simulated accessories, answering each poll as the link would return it,
// and for a driver registered under XX01.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "source/accessory/accessory_install.h"
#include "source/accessory/t_acc.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/core/start.h"
#include "source/platform/platform.h"
#include "tests/support/clock_pump.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace acctest {

constexpr MBOX kDriver = M_BAROMETER;

struct Poll {
  U8 address;
  U16 start;
  U64 ms;               // test clock
  UNIT_CONNECT before;  // the address's state when it was polled
  MSG_SEND_2_ACCESSORY* message;
};

class FakeBus {
 public:
  std::mutex mu;
  std::map<U8, std::array<U16, 14>> units;
  std::vector<Poll> log;
  bool hold = false;
  std::vector<MSG_SEND_2_ACCESSORY*> held;

  FakeBus() {
    m_thread = std::thread([this] {
      while (!m_stop.load()) {
        void* p = L_MBOX_ReceiveWaitTicks(M_ACC_COMM, 20);
        if (p == nullptr) continue;
        auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(p);
        if (m->header.Cmd != CMD_ID_SEND_2_ACCESSORY) {
          H_MEMORY_vDumpMail(p);
          continue;
        }
        std::lock_guard<std::mutex> lock(mu);
        const U8 address = m->pu8Transmit[0];
        const U16 start = (U16)((m->pu8Transmit[2] << 8) | m->pu8Transmit[3]);
        log.push_back({address, start, L_CLOCK_qwGetTimeInMillis(), T_ACC_tUnitStatus(address).unitStatus, m});
        if (hold) {
          held.push_back(m);
          continue;
        }
        Answer(m);
      }
    });
  }
  ~FakeBus() {
    m_stop.store(true);
    m_thread.join();
  }
  // As the link returns a read of registers: the reply, an exception for
  // registers the unit lacks, a time-out for an empty address.
  void Answer(MSG_SEND_2_ACCESSORY* m) {
    const U8 address = m->pu8Transmit[0];
    const U16 start = (U16)((m->pu8Transmit[2] << 8) | m->pu8Transmit[3]);
    const U16 count = (U16)((m->pu8Transmit[4] << 8) | m->pu8Transmit[5]);
    auto unit = units.find(address);
    if (unit == units.end()) {
      m->error = ERROR_TIMEOUT;
    } else if (start + count > 14) {
      const U8 reply[] = {address, 0x83, 2, (U8)(0u - (U8)(address + 0x85))};
      memcpy(m->pu8Receive, reply, sizeof reply);
      m->error = ERROR_NO_ERROR;
    } else {
      U8* r = m->pu8Receive;
      r[0] = address;
      r[1] = 3;
      r[2] = (U8)(2 * count);
      for (U16 i = 0; i < count; ++i) {
        r[3 + 2 * i] = (U8)(unit->second[start + i] >> 8);
        r[4 + 2 * i] = (U8)unit->second[start + i];
      }
      m->error = ERROR_NO_ERROR;
    }
    (void)L_MBOX_Send(m->replyMailbox, m, 3, 0);
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mu);
    hold = false;
    for (MSG_SEND_2_ACCESSORY* m : held) Answer(m);
    held.clear();
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mu);
    return log.size();
  }
  std::vector<Poll> Log() {
    std::lock_guard<std::mutex> lock(mu);
    return log;
  }
  bool WaitForPolls(size_t n) {
    return WaitFor([&] { return Count() >= n; });
  }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

inline std::array<U16, 14> Identity(U16 type, U16 hw, U16 sw, const char* name) {
  std::array<U16, 14> r{};
  r[0] = type;
  r[1] = hw;
  r[2] = sw;
  char padded[12] = {};
  strncpy(padded, name, sizeof padded);
  for (int i = 0; i < 6; ++i) r[8 + i] = (U16)(((U8)padded[2 * i] << 8) | (U8)padded[2 * i + 1]);
  return r;
}

inline void SetState(SYSTEM_STATE state) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CCST"), state, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// Returns once the poller has handled what is in its mailbox now: a message
// it ignores, queued behind everything else.
inline void Settle() {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_INVALID_ID;
  ASSERT_EQ(L_MBOX_SendWaitTicks(M_ACCESSORY, m, 250, SEMA_USER_TEST, 600000), lsSUCCESS);
  H_MEMORY_vFree(m);
}

inline void Post(MBOX mbox, CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = cmd;
  ASSERT_EQ(L_MBOX_Send(mbox, m, 3, 0), lsSUCCESS);
}

// The database, the link's key, the test clock with its pump and the
// poller started and running the system in normal operation.
struct PollerEnv {
  std::unique_ptr<ClockPump> pump;
  PollerEnv() {
    H_DATABASE_vInit();
    START_vBindMailboxes();
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TACC"), M_ACC_COMM, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    SetState(STATE_NORMAL_RUN);
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    pump = std::make_unique<ClockPump>();
    ACCESSORY_vInstall();
    EXPECT_EQ(L_TASK_Start(TASK_ACCTASK), lsSUCCESS);
    EXPECT_TRUE(WaitFor([] {
      U32 v = 0;
      return H_DATABASE_bFetchU32(FCID("TAUX"), &v) && v == M_ACCESSORY;
    }));
  }
};

}  // namespace acctest
