// Threading test: also runs under ThreadSanitizer.
// The navigation data service on loopback through the real message layer:
// a destination that asked for this unit's waypoints (a mailbox of the
// test) gets each change of the own table as a slice; a vanished one
// (nothing listens) is removed at its twelfth failed push in a row while
// the live one keeps being served; a
// release frees the asker's entry; slices from a peer land in its table
// copy, and short or unknown senders' slices change nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/nav/t_nav_network_service.h"
#include "tests/support/db_test_env.h"
#include "tests/support/gmsg_pump.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bAddress = (setenv("TESSIX_UNIT_ADDRESS", "127.0.24.1", 1), true);
const bool s_bInstalled = (CORE_vInstall(), true);

const U32 LOCAL = GSOCKET_u32Address(127, 0, 24, 1);
const U32 PEER = GSOCKET_u32Address(127, 0, 24, 2);
const U16 PORT_NAV = (U16)(20000 + getpid() % 20000);
const U16 PORT_LIVE = (U16)(PORT_NAV + 1);
const U16 PORT_GONE = (U16)(PORT_NAV + 2);
// The asker's test has ports of its own: a mailbox unregistered by the test
// before may not have closed its socket yet.
const U16 PORT_SERVER = (U16)(PORT_NAV + 3);
const U16 PORT_ASKER = (U16)(PORT_NAV + 4);

struct SEEN {
  S32 op, start, count;
  std::vector<WAYPOINT> records;
};
std::mutex s_seenLock;
std::vector<SEEN> s_seen;

BOOLEAN bSlice(MBOX, GMSG_INFO* info, void*, void*) {
  const auto* s = static_cast<const DynamicWaypointArraySlice*>(info->pStructMsg);
  if (s == nullptr || info->bDecodeFailed) return TRUE;
  SEEN seen{s->s32NetworkOperation, s->s32StartIndex, s->s32Count, {}};
  const auto* w = static_cast<const WAYPOINT*>(s->dwtDynamicArray.pData);
  for (S32 i = 0; i < s->dwtDynamicArray.nMembers; ++i) seen.records.push_back(w[i]);
  std::lock_guard<std::mutex> lock(s_seenLock);
  s_seen.push_back(seen);
  return TRUE;
}
const GMSG_MAP_INFO s_testMap[] = {
    {GMSG_ID_NAV_RECEIVE_DATA, &bSlice, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr}};
const GMSG_MAP_INFO s_navMap[] = {{0, nullptr, nullptr, nullptr, nullptr}};

size_t Seen() {
  std::lock_guard<std::mutex> lock(s_seenLock);
  return s_seen.size();
}

GMSG_ADDRESS Address(U32 ip, U16 port) {
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, ip, port);
  return a;
}

// The message-layer tasks, started once for the tests of this program.
void StartMessageLayer() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    L_TASK_Start(TASK_GMSGTASK);
    L_TASK_Start(TASK_GMSGSOCKETTASK);
  });
}

// A request as the handler map hands it over.
void Request(U16 port, U32 flag, U32 source) {
  NAVRequestDataType body = {flag, source};
  GMSG_INFO info{};
  info.Header.SrcAddress = Address(LOCAL, port);
  info.pStructMsg = &body;
  EXPECT_TRUE(T_NAV_bHandleNewDataRequest(M_NAV, &info, nullptr, nullptr));
}

// A change of the own table as the store reports it: under RES_NAV_DATA.
void Push(U16 index, U16 count, WAYPOINT* records, NAV_NETWORK_OP op) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  vWaypointCallback(0, index, count, records, op);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

WAYPOINT Mark(int n) {
  WAYPOINT w{};
  w.vSetStatus(WP_STATUS_PERMANENT);
  w.u8Icon = (U8)n;
  w.u16Depth = (U16)(100 + n);
  w.u32DateTime = 0x5F000000u + (U32)n;
  w.pt = {1000 * n, -2000 * n};
  snprintf(w.sName, sizeof w.sName, "MARK%03d", n);
  return w;
}

TEST(NavNetworkService, ChangesReachTheAskersAndAVanishedOneIsRemovedAtItsTwelfthFailure) {
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
  StartMessageLayer();
  ASSERT_TRUE(T_NAV_NETWORK_bInitWithAddress(LOCAL, &vWaypointCallback));
  T_NAV_vCreateNetworkDestinations();
  ASSERT_TRUE(U_GMSG_bRegisterMailbox(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_navMap, PORT_NAV));
  ASSERT_TRUE(U_GMSG_bRegisterMailbox(M_GMSG_TEST, RES_GMSG_TEST, SEMA_GMSG_TEST, s_testMap, PORT_LIVE));
  GmsgPump pump;
  pump.Start(M_GMSG_TEST, nullptr);

  Request(PORT_LIVE, 1, 0);
  Request(PORT_GONE, 1, 7);
  EXPECT_EQ(T_NAV_u32NetworkDestinationCount(), 2u);

  // An addition and a deletion of the own table, as the store reports them.
  WAYPOINT marks[2] = {Mark(1), Mark(2)};
  Push(7, 2, marks, NAV_NETWORK_OP_ADD);
  Push(10, 5, nullptr, NAV_NETWORK_OP_DELETE);
  for (int i = 0; i < 2000 && Seen() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    std::lock_guard<std::mutex> lock(s_seenLock);
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].op, NAV_NETWORK_OP_ADD);
    EXPECT_EQ(s_seen[0].start, 7);
    EXPECT_EQ(s_seen[0].count, 2);
    ASSERT_EQ(s_seen[0].records.size(), 2u);
    EXPECT_EQ(memcmp(&s_seen[0].records[0], &marks[0], sizeof(WAYPOINT)), 0);
    EXPECT_EQ(memcmp(&s_seen[0].records[1], &marks[1], sizeof(WAYPOINT)), 0);
    EXPECT_EQ(s_seen[1].op, NAV_NETWORK_OP_DELETE);
    EXPECT_EQ(s_seen[1].start, 10);
    EXPECT_EQ(s_seen[1].count, 5);
    EXPECT_TRUE(s_seen[1].records.empty());
  }
  // Failures count per destination: the live one's successes do not set
  // the vanished one's back.
  const GMSG_ADDRESS live = Address(LOCAL, PORT_LIVE), gone = Address(LOCAL, PORT_GONE);
  EXPECT_EQ(T_NAV_u32SendConsecutiveErrorCount(&live), 0u);
  EXPECT_EQ(T_NAV_u32SendConsecutiveErrorCount(&gone), 2u);
  EXPECT_EQ(T_NAV_u32NetworkDestinationCount(), 2u);

  // The vanished one goes at its twelfth failure in a row, the live one
  // stays; then the live asker releases with its tag.
  for (int i = 3; i <= 12; ++i) {
    Push(3, 1, marks, NAV_NETWORK_OP_EDIT);
    EXPECT_EQ(T_NAV_u32NetworkDestinationCount(), i < 12 ? 2u : 1u) << i;
  }
  for (int i = 0; i < 2000 && Seen() < 12; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Seen(), 12u);
  Request(PORT_LIVE, 0, 0);
  EXPECT_EQ(T_NAV_u32NetworkDestinationCount(), 0u);

  // With SEND off a request is refused and nothing is registered or pushed.
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, P_NORMAL);
  Request(PORT_LIVE, 1, 0);
  EXPECT_EQ(T_NAV_u32NetworkDestinationCount(), 0u);

  EXPECT_TRUE(T_NAV_vUnregisterForAllNetworkData());
  pump.Stop();
  (void)U_GMSG_bUnregisterMailbox(M_GMSG_TEST);
  (void)U_GMSG_bUnregisterMailbox(M_NAV);
}

// Slices from a peer, as the handler map hands them over.
BOOLEAN Slice(U32 from, S32 op, S32 start, S32 count, WAYPOINT* records, S32 n) {
  DynamicWaypointArraySlice body = {op, start, count, {n, records}};
  GMSG_INFO info{};
  info.Header.SrcAddress = Address(from, PORT_NAV);
  info.pStructMsg = &body;
  return T_NAV_bHandleRecieveWaypointArraySlice(M_NAV, &info, nullptr, nullptr);
}

void Status(U32 from, U32 status, U32 id) {
  GMSG_STATUS body = {status, id, 0};
  GMSG_INFO info{};
  info.Header.SrcAddress = Address(from, PORT_NAV);
  info.pStructMsg = &body;
  EXPECT_TRUE(T_NAV_bHandleStatus(M_NAV, &info, nullptr, nullptr));
}

TEST(NavNetworkService, APeersSlicesLandInItsCopyAndOthersAreIgnored) {
  ASSERT_TRUE(T_NAV_NETWORK_bInitWithAddress(LOCAL, &vWaypointCallback));
  WAYPOINT marks[3] = {Mark(4), Mark(5), Mark(6)};
  // Not yet a peer: ignored.
  Slice(PEER, NAV_NETWORK_OP_ADD, 20, 3, marks, 3);
  // A status for another message adds nothing; the acceptance adds it.
  Status(PEER, NAV_STATUS_ACCEPTED, GMSG_ID_NAV_RECEIVE_DATA);
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(PEER), -1);
  Status(PEER, NAV_STATUS_ACCEPTED, GMSG_ID_NAV_REQUEST_DATA);
  const S32 table = T_NAV_NETWORK_nGetPeer(PEER);
  ASSERT_GT(table, 0);
  WAYPOINT got[3] = {};
  ASSERT_TRUE(T_NAV_NETWORK_bFetchWaypointData(PEER, 20, 3, got));
  EXPECT_EQ(got[0].u8Icon, 0);  // the slice before the acceptance was not kept
  Slice(PEER, NAV_NETWORK_OP_ADD, 20, 3, marks, 3);
  ASSERT_TRUE(T_NAV_NETWORK_bFetchWaypointData(PEER, 20, 3, got));
  EXPECT_EQ(memcmp(got, marks, sizeof marks), 0);
  // A slice claiming more slots than it carries, or past the table, changes nothing.
  WAYPOINT other = Mark(9);
  Slice(PEER, NAV_NETWORK_OP_EDIT, 20, 3, &other, 1);
  Slice(PEER, NAV_NETWORK_OP_EDIT, 2999, 2, &other, 1);
  Slice(PEER, NAV_NETWORK_OP_EDIT, -1, 1, &other, 1);
  ASSERT_TRUE(T_NAV_NETWORK_bFetchWaypointData(PEER, 20, 3, got));
  EXPECT_EQ(memcmp(got, marks, sizeof marks), 0);
  // A refusal or a timed-out request drops the peer and its copy; any
  // other status leaves it.
  struct CASE {
    U32 status;
    bool dropped;
  } cases[] = {{0x001A0001u, true}, {GMSG_STATUS_TIMED_OUT, true}, {0x001A0002u, false}};
  for (const CASE& c : cases) {
    Status(PEER, NAV_STATUS_ACCEPTED, GMSG_ID_NAV_REQUEST_DATA);
    ASSERT_GT(T_NAV_NETWORK_nGetPeer(PEER), 0);
    Status(PEER, c.status, GMSG_ID_NAV_REQUEST_DATA);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(PEER) == -1, c.dropped) << std::hex << c.status;
  }
  Status(PEER, 0x001A0001u, GMSG_ID_NAV_REQUEST_DATA);
}

// What an asking unit gets back over the network: the status answering its
// request, 0x001A0000 when accepted and 0x001A0001 (the request's own id)
// when refused, with sharing off or for a release; only an accepted
// request leaves a destination.
std::mutex s_statusLock;
std::vector<GMSG_STATUS> s_statuses;

BOOLEAN bStatus(MBOX, GMSG_INFO* info, void*, void*) {
  const auto* st = static_cast<const GMSG_STATUS*>(info->pStructMsg);
  if (st == nullptr || info->bDecodeFailed) return TRUE;
  // Only answers to this mailbox's own requests: the test before leaves
  // statuses of its hand-made requests on the way.
  if (!info->bReply) return TRUE;
  std::lock_guard<std::mutex> lock(s_statusLock);
  s_statuses.push_back(*st);
  return TRUE;
}
const GMSG_MAP_INFO s_askerMap[] = {{GMSG_ID_STATUS, &bStatus, &DT_GMSG_STATUS, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, nullptr}};
const GMSG_MAP_INFO s_serverMap[] = {
    {GMSG_ID_NAV_REQUEST_DATA, &T_NAV_bHandleNewDataRequest, &DT_NAV_REQUEST_DATA, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr}};

TEST(NavNetworkService, AnAskerGetsItsRequestsIdBackWhenRefused) {
  H_DATABASE_vInit();
  StartMessageLayer();
  ASSERT_TRUE(T_NAV_NETWORK_bInitWithAddress(LOCAL, &vWaypointCallback));
  T_NAV_vCreateNetworkDestinations();
  ASSERT_TRUE(U_GMSG_bRegisterMailbox(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_serverMap, PORT_SERVER));
  ASSERT_TRUE(U_GMSG_bRegisterMailbox(M_GMSG_TEST, RES_GMSG_TEST, SEMA_GMSG_TEST, s_askerMap, PORT_ASKER));
  GmsgPump server, asker;
  server.Start(M_NAV, nullptr);
  asker.Start(M_GMSG_TEST, nullptr);
  const GMSG_ADDRESS nav = Address(LOCAL, PORT_SERVER);
  struct CASE {
    BOOLEAN send;
    U32 flag, status, destinations;
  } cases[] = {
      {FALSE, 1, 0x001A0001u, 0},  // sharing off: refused
      {TRUE, 1, 0x001A0000u, 1},   // accepted
      {TRUE, 0, 0x001A0001u, 0},   // released: answered as refused
  };
  for (const CASE& c : cases) {
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), c.send, P_NORMAL);
    {
      std::lock_guard<std::mutex> lock(s_statusLock);
      s_statuses.clear();
    }
    const NAVRequestDataType request = {c.flag, 5};
    {
      auto owner = asker.AsOwner();
      ASSERT_TRUE(U_GMSG_bRequest(M_GMSG_TEST, &nav, GMSG_ID_NAV_REQUEST_DATA, &DT_NAV_REQUEST_DATA, &request, 0));
    }
    for (int i = 0; i < 12000; ++i) {
      {
        std::lock_guard<std::mutex> lock(s_statusLock);
        if (!s_statuses.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> lock(s_statusLock);
    std::string got;
    for (const GMSG_STATUS& st : s_statuses) {
      char one[40];
      snprintf(one, sizeof one, "%08X for %08X; ", (unsigned)st.u32MsgStatus, (unsigned)st.u32MsgId);
      got += one;
    }
    EXPECT_FALSE(s_statuses.empty()) << c.send << " " << c.flag;
    if (s_statuses.empty()) continue;
    EXPECT_EQ(s_statuses[0].u32MsgId, GMSG_ID_NAV_REQUEST_DATA) << got;
    EXPECT_EQ(s_statuses[0].u32MsgStatus, c.status) << got;
    EXPECT_EQ(T_NAV_u32NetworkDestinationCount(), c.destinations);
  }
  server.Stop();
  asker.Stop();
  (void)U_GMSG_bUnregisterMailbox(M_GMSG_TEST);
  (void)U_GMSG_bUnregisterMailbox(M_NAV);
}

}  // namespace
