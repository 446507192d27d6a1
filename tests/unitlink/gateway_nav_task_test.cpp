// The navigation-data sharing task as it runs: its own thread, its timer,
// its mailboxes 43 and 44. The test stands in for the accessory-bus link
// task (the mailbox in TACC) and answers the task's requests as the link
// accessory would, with the registers of the other head's changes.
#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_twr.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/unitlink_install.h"
#include "tests/support/acc_mail.h"
#include "tests/support/wait_for.h"
#include "tests/unitlink/gateway_nav_fixture.h"

namespace {

using namespace gwnavtest;

// A change sent by a waiting sender: taken off mailbox 43 by a tick, its
// data freed, its sender released.
struct SENT {
  bool bReleased = false;
  bool bDataFreed = false;
};
SENT SendChange() {
  auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_GATEWAY_DATA;
  m->datatype = GW_WP_Add_Waypoint;
  m->gwdata = (U8*)H_MEMORY_pvMalloc(sizeof(WAYPOINT));
  SENT s;
  s.bReleased = L_MBOX_SendWait(M_GWNAVDATA, m, 3, SEMA_GWNAVDATA_ACK) == lsSUCCESS;
  const U8* data = m->gwdata;
  s.bDataFreed = data == nullptr;
  H_MEMORY_vFree(m);
  return s;
}

TEST_F(GatewayNavTask, ChangesAreDiscardedAndTheirSendersReleasedWithoutALink) {
  for (int i = 0; i < 2; ++i) {
    const SENT s = SendChange();
    EXPECT_TRUE(s.bReleased);
    EXPECT_TRUE(s.bDataFreed);
  }
  TEST_ACC_REQUEST r;
  EXPECT_FALSE(TEST_bNextAccessoryRequest(LINK_STANDIN, &r)) << "the link was asked though not found";
  // With the link, one change per tick while none is under way.
  Found();
  const SENT s = SendChange();
  EXPECT_TRUE(s.bReleased);
  EXPECT_TRUE(s.bDataFreed);
}

// The attention word is served one group at a time in its order; each
// change read ends with its bits cleared, the word without a known bit is
// written back at once.
TEST_F(GatewayNavTask, AttentionBitsAreReadInTheirOrder) {
  FoundTakingPart();
  struct CASE {
    U16 word;
    const char* first;
  } cases[] = {
      {0xFFFF, "R 377 1"},  {0xBFFF, "R 368 1"},  {0x2041, "R 376 1"},  {0x0041, "R 375 15"},
      {0x0003, "R 369 20"}, {0x0002, "R 370 33"}, {0x0004, "R 371 20"}, {0x0008, "R 372 15"},
      {0x0010, "R 373 15"}, {0x0020, "R 374 15"}, {0x1F00, "R 528 17"}, {0x0F00, "R 384 17"},
      {0x0200, "R 416 31"}, {0x0400, "R 448 31"}, {0x0800, "R 496 17"}, {0x0080, "W 70 128"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.first);
    link.log.clear();
    Operation(c.word);
    ASSERT_FALSE(link.log.empty());
    EXPECT_EQ(link.log.front(), c.first);
    EXPECT_EQ(link.log.back().substr(0, 5), "W 70 ") << "the operation ends with its bits cleared";
  }
}

// Busy is asked again without limit and without counting; two and three
// fail at once; other faults are retried and the fifth in a row gives up.
// A good reply resets the count.
TEST_F(GatewayNavTask, ReplyRuleOfTheStorageRead) {
  FoundTakingPart();
  const std::pair<U8, ACC_COMM_ERROR> busy{6, ERROR_NO_ERROR}, lost{0, ERROR_TIMEOUT}, illegal{2, ERROR_NO_ERROR};
  struct CASE {
    const char* name;
    std::vector<std::pair<U8, ACC_COMM_ERROR>> faults;
    size_t requests;
    bool taken;
  } cases[] = {
      {"busy nine times", std::vector<std::pair<U8, ACC_COMM_ERROR>>(9, busy), 10, true},
      {"four lost", std::vector<std::pair<U8, ACC_COMM_ERROR>>(4, lost), 5, true},
      {"five lost", std::vector<std::pair<U8, ACC_COMM_ERROR>>(5, lost), 5, false},
      {"illegal register", {illegal}, 1, false},
      {"busy between lost ones", {lost, lost, busy, lost, lost, busy}, 7, true},
  };
  link.regs[50] = 2951;  // waypoints on the link
  link.regs[51] = 51;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link.log.clear();
    link.faults.assign(c.faults.begin(), c.faults.end());
    gwnav::s_ConjunxStatus.ConjunxWyptFull = 5;
    PostData(GW_GN_StorageStatus_Attn, {});
    Serve(link, [&] { return link.faults.empty() && link.log.size() >= c.requests; });
    // A request asked after the last reply comes next: no further try of
    // the read given up came before it.
    Operation(0x0080);
    // A read taken clears the link's storage-status attention (W 4 512).
    ASSERT_EQ(link.log.size(), c.requests + (c.taken ? 2 : 1));
    EXPECT_EQ(link.log.back(), "W 70 128");
    EXPECT_EQ(gwnav::s_ConjunxStatus.ConjunxWyptFull, c.taken ? 2951 : 5);
    if (c.taken) {
      EXPECT_EQ(T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints(), 0) << "never negative";
      EXPECT_EQ(T_GATEWAY_NAV_s16GetConjunxEmptyRoutes(), 0);
    }
    EXPECT_EQ(gwnav::s_nRetryCount, 0u);
  }
}

// The other head's route arrives message by message: its points become
// this head's waypoints, found by content when this head has them.
TEST_F(GatewayNavTask, RouteOfTheOtherHeadIsReadThroughItsMessages) {
  FoundTakingPart();
  WAYPOINT points[7];
  for (int i = 0; i < 7; ++i) {
    memset(&points[i], 0, sizeof points[i]);
    points[i].vSetStatus(1);
    points[i].u32DateTime = 1700000000u + (U32)i;
    points[i].pt.x = 100000 + 5000 * i;
    points[i].pt.y = -200000 - 5000 * i;
    snprintf(points[i].sName, sizeof points[i].sName, i == 0 ? "TWELVE CHARS" : "P%d", i);
  }
  const U16 existing = T_NAV_u16WaypointAdd(&points[3], FALSE, FALSE);
  ASSERT_NE(existing, NAV_NONE_ID);
  ROUTE route;
  memset(&route, 0, sizeof route);
  route.vSetCount(7);
  route.u32DateTime = 1234;
  strcpy(route.sName, "FROM THE OTHER HEAD");
  // Register numbers of message m are 384 + m, each a window of its own;
  // the link keeps message m's registers at 384 + m.
  std::map<U16, std::vector<U16>> messages;
  auto message = [&](U16 m, U16 count, const std::function<void(U8*)>& fill, int n) {
    std::vector<U8> b(8 + 2 * n);
    U_ACCESSORY_vInsertRegister(b.data(), 0, m);
    U_ACCESSORY_vInsertRegister(b.data(), 1, 3);
    U_ACCESSORY_vInsertRegister(b.data(), 2, count);
    fill(b.data());
    std::vector<U16> regs;
    for (int i = 0; i < n; ++i) regs.push_back((U16)(b[7 + 2 * i] << 8 | b[8 + 2 * i]));
    messages[(U16)(384 + m)] = regs;
  };
  message(0, 0, [&](U8* b) { T_GATEWAY_NAV_vInsertRouteHeader(b, 3, &route); }, 17);
  message(1, 6, [&](U8* b) { for (int k = 0; k < 6; ++k) T_GATEWAY_NAV_vInsertWayPoint(b, 3 + 15 * k, &points[k]); },
          3 + 90);
  message(2, 1, [&](U8* b) { T_GATEWAY_NAV_vInsertWayPoint(b, 3, &points[6]); }, 18);
  message(3, 0, [&](U8* b) {
    U_ACCESSORY_vInsertRegister32(b, 3, 77);
    U_ACCESSORY_vInsertRegister(b, 5, 40);
    U_ACCESSORY_vInsertRegister(b, 6, 2);
  }, 11);
  Attention(0x0100);
  ASSERT_TRUE(WaitFor([] { return gwnav::s_bNavDataInProgress != FALSE; }));
  // Each read of 384 + m sees message m.
  while (true) {
    TEST_ACC_REQUEST r;
    if (!NextRequest(&r, [] { return false; })) break;
    link.log.push_back(r.what);
    auto found = messages.find(r.start);
    TEST_vFillAccessoryReply(r, GW_ADDRESS, [&](U16 reg) {
      if (found == messages.end()) return (U16)0;
      const size_t i = reg - r.start;
      return i < found->second.size() ? found->second[i] : (U16)0;
    });
    ASSERT_EQ(L_MBOX_Send(r.m->replyMailbox, r.m, 3, 0), lsSUCCESS);
    if (r.what.rfind("W 70 ", 0) == 0) break;
  }
  // The route stored changes this head's figures, written before the bit.
  ASSERT_EQ(link.log.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(link.log.begin(), link.log.begin() + 4),
            (std::vector<std::string>{"R 384 17", "R 385 93", "R 386 18", "R 387 11"}));
  EXPECT_EQ(link.log[4].substr(0, 5), "W 52 ");
  EXPECT_EQ(link.log[5], "W 70 256");
  ASSERT_TRUE(WaitFor([] { return !gwnav::s_bNavDataInProgress; }));
  const ROUTE& got = gwnav::s_tRouteRead.tNew_Route;
  EXPECT_EQ(got.nCount(), 7u);
  EXPECT_EQ(std::string(got.sName), "FROM THE OTHER HEAD");
  for (int i = 0; i < 7; ++i) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(got.anWaypoint[i]);
    ASSERT_NE(w, nullptr) << i;
    EXPECT_EQ(memcmp(w->sName, points[i].sName, 12), 0) << i;
    EXPECT_EQ(w->pt.x, points[i].pt.x);
  }
  EXPECT_EQ(got.anWaypoint[3], existing) << "a waypoint this head has is not added again";
  EXPECT_NE(T_NAV_TWR_u16FindRoute(&got), NAV_NONE_ID) << "the route is stored";
  EXPECT_EQ(gwnav::s_ConjunxStatus.ConjunxWyptFull, 40);
  EXPECT_EQ(gwnav::s_u32ConjunxSequenceNumber, 77u);
}

// A reply naming another message than the one asked for ends the read: it
// neither goes back (0 would be the header again, 0xFFFF wraps to it) nor
// skips ahead; the route is not taken and the attention bit stays set, so
// the next attention reads the change again from its header.
TEST_F(GatewayNavTask, RouteReplyNamingAnotherMessageEndsTheRead) {
  FoundTakingPart();
  for (U16 named : {(U16)0xFFFF, (U16)0, (U16)2}) {
    SCOPED_TRACE(named);
    link.log.clear();
    Attention(0x0100);
    ASSERT_TRUE(WaitFor([] { return gwnav::s_bNavDataInProgress != FALSE; }));
    // The header (message 0 of L = 3, no points) and message 1, which
    // answers with the number `named`.
    for (;;) {
      TEST_ACC_REQUEST r;
      if (!NextRequest(&r, [] { return !gwnav::s_bNavDataInProgress; })) break;
      link.log.push_back(r.what);
      ASSERT_LT(link.log.size(), 8u) << "the read goes on";
      TEST_vFillAccessoryReply(r, GW_ADDRESS, [&](U16 reg) -> U16 {
        const int i = reg - r.start;
        if (i == 0) return r.start == 384 ? 0 : named;
        if (i == 1) return 3;
        return 0;
      });
      ASSERT_EQ(L_MBOX_Send(r.m->replyMailbox, r.m, 3, 0), lsSUCCESS);
    }
    EXPECT_EQ(link.log, (std::vector<std::string>{"R 384 17", "R 385 3"}));
    EXPECT_FALSE(gwnav::s_tRouteRead.bActive);
  }
}

// The attention word handed over again while its change is read (the
// driver reads register 70 on each attention) starts no second read.
TEST_F(GatewayNavTask, RepeatedAttentionWordReadsItsWindowOnce) {
  FoundTakingPart();
  link.log.clear();
  Attention(0x0001);
  Attention(0x0001);
  Attention(0x0003);
  ASSERT_TRUE(WaitFor([] { return gwnav::s_bNavDataInProgress != FALSE; }));
  // All three handled before the first request is answered (the mailbox
  // is served in order): the other head's mode, watched, comes after them.
  SetKey(FCID("RNLC"), CONJUNX_CONNECT_SEND);
  ASSERT_TRUE(WaitFor([] { return gwnav::s_tRemoteConnection == CONJUNX_CONNECT_SEND; }));
  Serve(link, [] { return !gwnav::s_bNavDataInProgress; });
  EXPECT_EQ(link.log, (std::vector<std::string>{"R 369 20", "W 70 1"}));
}

// The link's free places other tasks ask for are the task's own figures:
// asking changes nothing in them.
TEST_F(GatewayNavTask, FreePlacesAreReadWithoutWritingTheFigures) {
  Found();
  link.regs[50] = 2900;
  link.regs[51] = 10;
  PostData(GW_GN_StorageStatus_Attn, {});
  Serve(link, [&] { return link.log.size() >= 1 && gwnav::s_ConjunxStatus.ConjunxWyptFull == 2900; });
  ASSERT_TRUE(WaitFor([] { return T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints() == 50; }));
  EXPECT_EQ(T_GATEWAY_NAV_s16GetConjunxEmptyRoutes(), 40);
  // A mark in the task's record (the task is idle): the queries leave it.
  gwnav::s_ConjunxStatus.ConjunxWyptEmpty = 123;
  gwnav::s_ConjunxStatus.ConjunxRteEmpty = 321;
  EXPECT_EQ(T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints(), 50);
  EXPECT_EQ(T_GATEWAY_NAV_s16GetConjunxEmptyRoutes(), 40);
  EXPECT_EQ(gwnav::s_ConjunxStatus.ConjunxWyptEmpty, 123);
  EXPECT_EQ(gwnav::s_ConjunxStatus.ConjunxRteEmpty, 321);
}

// The other head's four counts land in the same fields whether they come
// from registers 52-55 of the storage status or from a route's trailer,
// for unit 1 and unit 2 alike; the results of a run go with the link.
TEST_F(GatewayNavTask, OtherHeadsCountsFromEitherLayoutAndTheLinkLost) {
  Found();
  // The storage status carries the other head's counts only while it is on
  // line.
  gwnav::s_bRemoteOnLine = TRUE;
  for (BOOLEAN primary : {TRUE, FALSE}) {
    SCOPED_TRACE(primary);
    gwnav::s_bPrimaryUnit = primary;
    CONJUNX_STATUS& c = gwnav::s_ConjunxStatus;
    S16* ws = primary ? &c.u2WyptShared : &c.u1WyptShared;
    S16* rs = primary ? &c.u2RteShared : &c.u1RteShared;
    S16* wl = primary ? &c.u2WyptLocked : &c.u1WyptLocked;
    S16* rl = primary ? &c.u2RteLocked : &c.u1RteLocked;
    // Registers 52-55: shared waypoints, shared routes, locked waypoints,
    // locked routes.
    link.regs[52] = 11, link.regs[53] = 12, link.regs[54] = 13, link.regs[55] = 14;
    link.log.clear();
    PostData(GW_GN_StorageStatus_Attn, {});
    Serve(link, [&] { return link.log.size() >= 1 && *rl == 14; });
    EXPECT_EQ((std::vector<S16>{*ws, *rs, *wl, *rl}), (std::vector<S16>{11, 12, 13, 14}));
    // A trailer, registers 7-10: shared waypoints, locked waypoints,
    // shared routes, locked routes.
    std::vector<U8> reply(3 + 22);
    reply[2] = 22;
    const U16 words[11] = {1, 1, 0, 0, 5, 0, 0, 21, 23, 22, 24};
    for (int i = 0; i < 11; ++i) reply[3 + 2 * i] = (U8)(words[i] >> 8), reply[4 + 2 * i] = (U8)words[i];
    MSG_SEND_2_ACCESSORY m;
    memset(&m, 0, sizeof m);
    m.pu8Receive = reply.data();
    m.u32RxCount = (U32)reply.size();
    m.private1 = GWN_RSP_READ_ROUTE_ADDED;
    memset(&gwnav::s_tRouteRead, 0, sizeof gwnav::s_tRouteRead);
    T_GATEWAY_NAV_vStartRouteTransfer(&gwnav::s_tRouteRead, GW_ROUTE_ONE_NEW);
    gwnav::s_tRouteRead.u16Message_Number = 1;
    EXPECT_TRUE(T_GATEWAY_NAV_vProcessRoute(&m, FALSE));
    EXPECT_EQ((std::vector<S16>{*ws, *rs, *wl, *rl}), (std::vector<S16>{21, 22, 23, 24}));
  }
  gwnav::s_bPrimaryUnit = FALSE;
  gwnav::s_ptSyncResults = T_GATEWAY_NAV_pNewSyncResults();
  (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
  EXPECT_TRUE(WaitFor([] { return gwnav::s_ptSyncResults == nullptr; })) << "the run's results are kept";
}

}  // namespace
