// The navigation-data sharing task as it runs, for the tests of its steps:
// its own thread, its timer, its mailboxes 43 and 44. The fixture stands in
// for the accessory-bus link task (the mailbox in TACC) and answers the
// task's requests as the link accessory would, from its registers.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/unitlink/t_gateway_nav_menus.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/unitlink_install.h"
#include "tests/navstore/nav_store_fixture.h"
#include "tests/support/acc_mail.h"
#include "tests/support/wait_for.h"

namespace gwnavtest {

constexpr MBOX LINK_STANDIN = M_ACC_COMM;

// What the link answers: registers of the other head's side, and the
// faults to give the next replies (only to the requests `faultsOn` names
// when it is set, so that a poll in between takes none).
struct LINK {
  std::map<U16, U16> regs;
  std::deque<std::pair<U8, ACC_COMM_ERROR>> faults;  // exception, bus error
  std::string faultsOn;
  std::vector<std::string> log;
};

// The next request, or FALSE once `done` holds with none waiting.
inline bool NextRequest(TEST_ACC_REQUEST* r, const std::function<bool()>& done) {
  bool got = false;
  const bool ended = WaitFor([&] { return (got = TEST_bNextAccessoryRequest(LINK_STANDIN, r)) || done(); });
  EXPECT_TRUE(ended) << "the task asked nothing more";
  return got;
}

// Answers one request taken from the task as the link would: its reply
// goes back to the task's mailbox as the link task would send it. A read
// that starts at a register of `windows` is answered from that window's
// own registers (a route message at its base + m).
inline void Answer(LINK& link, TEST_ACC_REQUEST& r, const std::map<U16, std::vector<U16>>* windows = nullptr) {
  link.log.push_back(r.what);
  for (size_t i = 0; i < r.values.size(); ++i) link.regs[(U16)(r.start + i)] = r.values[i];
  U8 exception = 0;
  ACC_COMM_ERROR error = ERROR_NO_ERROR;
  if (!link.faults.empty() && (link.faultsOn.empty() || r.what == link.faultsOn)) {
    std::tie(exception, error) = link.faults.front();
    link.faults.pop_front();
  }
  const std::vector<U16>* window = nullptr;
  if (windows != nullptr && r.values.empty() && windows->count(r.start)) window = &windows->at(r.start);
  TEST_vFillAccessoryReply(
      r, GW_ADDRESS,
      [&](U16 reg) {
        if (window != nullptr) {
          const size_t i = reg - r.start;
          return i < window->size() ? (*window)[i] : (U16)0;
        }
        return link.regs.count(reg) ? link.regs[reg] : (U16)0;
      },
      exception, error);
  ASSERT_EQ(L_MBOX_Send(r.m->replyMailbox, r.m, 3, 0), lsSUCCESS);
}

// Answers the task's requests until `done` holds and none is waiting.
inline void Serve(LINK& link, const std::function<bool()>& done,
                  const std::map<U16, std::vector<U16>>* windows = nullptr) {
  for (;;) {
    TEST_ACC_REQUEST r;
    if (!NextRequest(&r, done)) return;
    Answer(link, r, windows);
  }
}

// Answers the task's requests until `what` is asked: that request is
// taken unanswered (what asked for it waits) and handed back.
inline TEST_ACC_REQUEST ServeUntilAsked(LINK& link, const std::string& what,
                                        const std::map<U16, std::vector<U16>>* windows = nullptr) {
  for (;;) {
    TEST_ACC_REQUEST r;
    if (!NextRequest(&r, [] { return false; }) || r.what == what) return r;
    Answer(link, r, windows);
  }
}

// A key's value, 0xFFFFFFFF when it is missing or invalid; a key written
// as the task writes its own.
inline U32 Key(FOURCHARID key) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, &v, &valid) && valid ? v : 0xFFFFFFFFu;
}
inline void SetKey(FOURCHARID key, U32 v) {
  (void)H_DATABASE_bUpdateEverythingU32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

inline void PostData(GATEWAY_DATA_IDS id, std::vector<U8> body) {
  auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_GATEWAY_DATA;
  m->datatype = id;
  if (!body.empty()) {
    m->gwdata = (U8*)H_MEMORY_pvMalloc((U32)body.size());
    memcpy(m->gwdata, body.data(), body.size());
  }
  ASSERT_EQ(L_MBOX_Send(M_GATEWAY_NAV, m, 3, 0), lsSUCCESS);
}
inline void Attention(U16 word) { PostData(GW_GN_NavData_Attn, {(U8)word, (U8)(word >> 8)}); }

// A key of the sharing screens, as the keyboard task sends it to the
// sharing task's mailbox while a screen is up.
inline void Press(U32 mask, CURSOR_POSITION d = CURSOR_UP) {
  auto* k = (MSG_KEY_CHANGE*)H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE));
  memset(k, 0, sizeof *k);
  k->Header.Cmd = CMD_ID_KEY_CHANGE;
  k->key = mask;
  k->state = KEY_DOWN;
  k->cursor = d;
  ASSERT_EQ(L_MBOX_Send(M_GATEWAY_NAV, k, 3, 0), lsSUCCESS);
}
inline bool InState(GWNAVDATA_VIEW_STATE s) {
  return WaitFor([s] { return T_GATEWAY_NAV_eViewState() == s; });
}

class GatewayNavTask : public EmptyStore {
 protected:
  static void SetUpTestSuite() {
    EmptyStore::SetUpTestSuite();
    UNITLINK_vInstall();
  }
  void SetUp() override {
    EmptyStore::SetUp();
    LoadAsAtStart();
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TACC"), LINK_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    static bool s_bStarted = false;
    if (!s_bStarted) {
      s_bStarted = true;
      ASSERT_EQ(L_MBOX_DefineSema(M_GATEWAY_NAV, SEMA_MBOX_GATEWAY_NAV), lsSUCCESS);
      ASSERT_EQ(L_TASK_Start(TASK_GATEWAYNAVTASK), lsSUCCESS);
      ASSERT_TRUE(WaitFor([] {
        U32 v = 0;
        return H_DATABASE_bFetchU32(FCID("TGWN"), &v) && v == M_GATEWAY_NAV;
      }));
    } else {
      // The fresh database of this case: the watch the task set at its start.
      (void)H_DATABASE_bRegisterForDataWithConditions(FCID("NLUF"), M_GATEWAY_NAV, TRUE, FALSE, FALSE);
    }
    PostRun();
  }
  // The run's command, as the start-up task sends it.
  static void PostRun() {
    auto* g = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
    memset(g, 0, sizeof *g);
    g->Cmd = CMD_ID_RUN_SYSTEM;
    ASSERT_EQ(L_MBOX_Send(M_GATEWAY_NAV, g, 3, 0), lsSUCCESS);
  }
  void TearDown() override {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    // The link lost closes any sharing screen (its state goes last).
    ASSERT_TRUE(WaitFor([] {
      return !gwnav::s_bGatewayFound && !gwnav::s_bNavDataInProgress && gwnav::s_eNavDataViewState == GWNAVDATA_NO_VIEW;
    }));
    TEST_vDrainAccessoryMail(LINK_STANDIN);
  }
  // The link found and its connection start-up answered from the link's
  // registers (64 the mode the link keeps for this head, 65 the other
  // head's host status); the start-up's requests are not logged.
  void Found() {
    // The task watches the key for changes: from FALSE to TRUE.
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return gwnav::s_bGatewayFound != FALSE; }));
    Serve(link, [] { return gwnav::s_bStartupComplete != FALSE; });
    link.log.clear();
  }
  // Found as a head that takes part (the mode the link keeps for it): only
  // such a head takes the other head's changes.
  void FoundTakingPart() {
    link.regs[64] = CONJUNX_CONNECT_FULL;
    Found();
    ASSERT_TRUE(gwnav::s_bIsParticipating);
  }
  // The attention word handed to the task, and its requests answered
  // until the operation it started has ended.
  void Operation(U16 word) {
    Attention(word);
    ASSERT_TRUE(WaitFor([] { return gwnav::s_bNavDataInProgress != FALSE; }));
    Serve(link, [] { return !gwnav::s_bNavDataInProgress; });
  }
  LINK link;
};

}  // namespace gwnavtest
