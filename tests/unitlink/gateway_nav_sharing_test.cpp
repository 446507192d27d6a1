// Sharing of waypoints, routes and commands between two heads, as the
// sharing task does it through its mailboxes: the connection start-up that
// decides whether this head takes part, the local changes written to the
// link with their results handed back to their senders, and the other
// head's changes read from the link's windows into this head's store.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data_space.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/unitlink/u_gateway_nav_records.h"
#include "tests/unitlink/gateway_nav_fixture.h"

namespace {

using namespace gwnavtest;

// "W 369 1,2,3" as "W 369+3"; reads stay as they are.
std::string Shape(const std::string& what) {
  if (what.rfind("W ", 0) != 0) return what;
  const size_t space = what.find(' ', 2);
  const std::string values = what.substr(space + 1);
  const size_t n = values.empty() ? 0 : 1 + std::count(values.begin(), values.end(), ',');
  return what.substr(0, space) + "+" + std::to_string(n);
}
std::vector<std::string> Shapes(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& w : log) out.push_back(Shape(w));
  return out;
}

WAYPOINT Point(int i, const char* name = nullptr) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(WP_STATUS_PERMANENT);
  w.u8Icon = 3;
  w.u32DateTime = 1700000000u + (U32)i;
  w.pt.x = 300000 + 1000 * i;
  w.pt.y = -400000 - 1000 * i;
  if (name != nullptr) {
    strncpy(w.sName, name, sizeof w.sName);
  } else {
    snprintf(w.sName, sizeof w.sName, "WP%03d", i);
  }
  return w;
}


// A route change as the senders make it: the route(s) with their points'
// records from the store now.
GW_ROUTE_CHANGE Change(const ROUTE& first, const ROUTE* second = nullptr) {
  GW_ROUTE_CHANGE c;
  memset(&c, 0, sizeof c);
  const ROUTE* routes[2] = {&first, second};
  for (int i = 0; i < 2; ++i) {
    if (routes[i] == nullptr) continue;
    c.atRoute[i] = *routes[i];
    for (U32 k = 0; k < (routes[i]->nCount() & 0xFFFF) && k < NAV_ROUTE_POINTS; ++k)
      if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(routes[i]->anWaypoint[k])) c.aatPoints[i][k] = *w;
  }
  return c;
}

S16 SharedWaypoints() {
  S16 shared = 0, locked = 0, free = 0;
  T_NAV_vGetWaypointStatus(&shared, &locked, &free);
  return shared;
}

class GatewayNavSharing : public GatewayNavTask {
 protected:
  // The link keeps FULL for this head; the other head on line and taking
  // part when bRemote.
  void Participate(bool bRemote) {
    link.regs[64] = CONJUNX_CONNECT_FULL;
    link.regs[65] = bRemote ? 0x0003 : 0x0000;
    Found();
    ASSERT_TRUE(gwnav::s_bIsParticipating);
    ASSERT_EQ(gwnav::s_bRemoteOnLine != FALSE, bRemote);
  }

  // A change posted to mailbox 43 by a sender that waits for its result
  // on a thread of its own.
  struct SENDER {
    std::atomic<bool> done{false};
    U16 code = 0x1234;
    std::thread thread;
  };
  static void StartSend(SENDER& s, GATEWAY_DATA_IDS id, const void* p, size_t size) {
    auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
    memset(m, 0, sizeof *m);
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = id;
    m->gwdata = (U8*)H_MEMORY_pvMalloc((U32)size);
    memcpy(m->gwdata, p, size);
    s.thread = std::thread([&s, m] {
      if (L_MBOX_SendWait(M_GWNAVDATA, m, 3, SEMA_GWNAVDATA_ACK) == lsSUCCESS) s.code = m->completioncode;
      H_MEMORY_vFree(m);
      s.done = true;
    });
  }
  // The change sent while the link's side is served; its completion code.
  U16 Send(GATEWAY_DATA_IDS id, const void* p, size_t size) {
    SENDER s;
    StartSend(s, id, p, size);
    Serve(link, [&] { return s.done && !gwnav::s_bNavDataInProgress; });
    s.thread.join();
    return s.code;
  }
};

// Each kind of local change goes to its window with its register count,
// counts SGNC down only when it is a shared item's change, and releases its
// sender with its completion code; a route goes as numbered messages.
TEST_F(GatewayNavSharing, LocalChangesGoToTheirWindows) {
  Participate(true);
  // Stored waypoints for the routes' points.
  U16 ids[13];
  for (int i = 0; i < 13; ++i) {
    const WAYPOINT w = Point(i);
    ids[i] = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  }
  auto route = [&](int n, U32 extra) {
    ROUTE r;
    memset(&r, 0, sizeof r);
    r.vSetCount((U32)n + extra);
    r.u32DateTime = 1700001000u + (U32)n;
    snprintf(r.sName, sizeof r.sName, "ROUTE %d", n);
    for (int i = 0; i < n; ++i) r.anWaypoint[i] = ids[i];
    return r;
  };
  const WAYPOINT one = Point(1), pair[2] = {Point(1), Point(2, "EDITED")};
  const U16 skip = NDC_SKIP_WAYPOINT;
  const U32 deleteAll = NDDC_DELETE_ALL_SHARED;
  const ROUTE before = route(7, 0), after = route(2, 0);
  const GW_ROUTE_CHANGE r13 = Change(route(13, 0)), r2 = Change(route(2, 0x10000)), modified = Change(before, &after);
  struct CASE {
    const char* name;
    GATEWAY_DATA_IDS id;
    const void* p;
    size_t size;
    std::vector<std::string> writes;
    bool counted;  // SGNC down by one
  } cases[] = {
      {"waypoint added", GW_WP_Add_Waypoint, &one, sizeof one, {"W 369+17"}, true},
      {"waypoint edited", GW_WP_Edit_Waypoint, pair, sizeof pair, {"W 370+30"}, true},
      {"waypoint deleted", GW_WP_Delete_Waypoint, &one, sizeof one, {"W 371+17"}, true},
      {"target", GW_WP_Target_Waypoint, &one, sizeof one, {"W 372+15"}, false},
      {"grid", GW_WP_Grid_Waypoint, &one, sizeof one, {"W 373+15"}, false},
      {"appended to the route", GW_WP_Add_Waypoint2_Current, &one, sizeof one, {"W 374+15"}, false},
      {"man overboard", GW_WP_MOB_Waypoint, &one, sizeof one, {"W 375+17"}, false},
      {"navigation command", GW_ND_NavData_Command, &skip, sizeof skip, {"W 368+1"}, false},
      {"delete all shared", GW_ND_NavDataDelete_Command, &deleteAll, sizeof deleteAll, {"W 376+1"}, false},
      {"route of 13 points", GW_RT_Add_Route, &r13, sizeof r13,
       {"W 384+17", "W 385+93", "W 386+93", "W 387+18", "W 388+7"}, true},
      {"route modified from 7 to 2 points", GW_RT_Modify_Route, &modified, sizeof modified,
       {"W 448+31", "W 449+93", "W 450+18", "W 451+33", "W 452+7"}, true},
      {"route edited", GW_RT_Edit_Route, &modified, sizeof modified, {"W 416+31", "W 417+93", "W 418+18", "W 419+7"},
       true},
      {"route deleted", GW_RT_Delete_Route, &r13, sizeof r13,
       {"W 496+17", "W 497+93", "W 498+93", "W 499+18", "W 500+7"}, true},
      {"route travelled in reverse", GW_RT_Travel_Route, &r2, sizeof r2, {"W 528+17", "W 529+33", "W 530+7"}, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SetKey(FCID("SGNC"), 5);
    link.log.clear();
    EXPECT_EQ(Send(c.id, c.p, c.size), 0);
    EXPECT_EQ(Shapes(link.log), c.writes);
    EXPECT_EQ(Key(FCID("SGNC")), c.counted ? 4u : 5u);
    EXPECT_EQ(gwnav::s_ptActiveNavDataMsg, nullptr);
  }
  // The written values: the skip command; the travelled route's header
  // (message 0 of L = 2) with the reverse flag in the count's high word.
  link.log.clear();
  (void)Send(GW_ND_NavData_Command, &skip, sizeof skip);
  (void)Send(GW_RT_Travel_Route, &r2, sizeof r2);
  ASSERT_EQ(link.log.size(), 4u);
  EXPECT_EQ(link.log[0], "W 368 5");
  EXPECT_EQ(link.log[1].substr(0, 16), "W 528 0,2,0,1,2,");
}

// The store goes on while a route change waits for the sharing task: a
// route deleted together with one of its points, a point taken out of the
// route and then deleted everywhere ("All Instances"). The change is
// written with the points as they were when it was sent, so that the other
// head finds the route it holds; zeros there would leave it a route it
// can no longer match.
TEST_F(GatewayNavSharing, ARouteChangeIsWrittenWithItsPointsAsSent) {
  Participate(true);
  U16 ids[3];
  for (int i = 0; i < 3; ++i) {
    const WAYPOINT w = Point(i + 1);
    ids[i] = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    ASSERT_NE(ids[i], NAV_NONE_ID);
  }
  ROUTE three;
  memset(&three, 0, sizeof three);
  three.vSetCount(3);
  three.u32DateTime = 1700002000u;
  strcpy(three.sName, "ST001");
  for (int i = 0; i < 3; ++i) three.anWaypoint[i] = ids[i];
  ROUTE two = three;
  two.vSetCount(2);
  two.anWaypoint[0] = ids[1];
  two.anWaypoint[1] = ids[2];
  struct CASE {
    const char* name;
    GATEWAY_DATA_IDS id;
    GW_ROUTE_CHANGE change;
  } cases[] = {
      {"route deleted with its first point", GW_RT_Delete_Route, Change(three)},
      {"first point taken out, then deleted", GW_RT_Modify_Route, Change(three, &two)},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link.log.clear();
    ASSERT_EQ(Send(c.id, &c.change, sizeof c.change), 0);
    const std::vector<std::string> whole = link.log;
    // The first point's waypoint gone from the store (quietly: no change of
    // its own among the writes).
    U_CONJUNX_bEnableSingleSend(FALSE);
    ASSERT_TRUE(T_NAV_bDeleteWaypoint(ids[0], FALSE));
    U_CONJUNX_bEnableSingleSend(TRUE);
    link.log.clear();
    ASSERT_EQ(Send(c.id, &c.change, sizeof c.change), 0);
    // The trailer carries this head's figures, which the deletion changed.
    ASSERT_EQ(link.log.size(), whole.size());
    for (size_t i = 0; i + 1 < whole.size(); ++i) EXPECT_EQ(link.log[i], whole[i]) << "message " << i;
    const WAYPOINT w = Point(1);
    ids[0] = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    ASSERT_NE(ids[0], NAV_NONE_ID);
  }
}

// Without participation only the storage figures go out; without the other
// head the navigation waypoints and commands are dropped; a write that
// fails for good hands 0xFFFF back and is not tried again.
TEST_F(GatewayNavSharing, ChangesThatCannotBeSharedAreDisposedOfAtOnce) {
  const WAYPOINT one = Point(1);
  const U16 stop = NDC_CANCEL_NAVIGATION;
  Found();  // the link keeps no mode for this head: not taking part
  SetKey(FCID("SGNC"), 3);
  EXPECT_EQ(Send(GW_WP_Add_Waypoint, &one, sizeof one), 0);
  EXPECT_TRUE(link.log.empty()) << link.log.front();
  EXPECT_EQ(Key(FCID("SGNC")), 3u);
  const U8 zero = 0;
  EXPECT_EQ(Send(GW_ND_Storage_Update, &zero, 1), 0);
  EXPECT_EQ(Shapes(link.log), (std::vector<std::string>{"W 52+4"}));

  (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
  ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
  // No offline changes at the start-up: no comparison whose reads would
  // come among the changes' (they count again after it).
  SetKey(FCID("SGNC"), 0);
  Participate(false);
  SetKey(FCID("SGNC"), 3);
  for (GATEWAY_DATA_IDS id : {GW_WP_Target_Waypoint, GW_WP_Grid_Waypoint, GW_WP_Add_Waypoint2_Current,
                              GW_WP_MOB_Waypoint, GW_ND_NavData_Command}) {
    link.log.clear();
    EXPECT_EQ(id == GW_ND_NavData_Command ? Send(id, &stop, sizeof stop) : Send(id, &one, sizeof one), 0);
    EXPECT_TRUE(link.log.empty()) << id;
  }
  link.log.clear();
  link.faults.assign(5, {0, ERROR_TIMEOUT});
  EXPECT_EQ(Send(GW_WP_Add_Waypoint, &one, sizeof one), 0xFFFF);
  EXPECT_EQ(Shapes(link.log), std::vector<std::string>(5, "W 369+17"));
  EXPECT_EQ(Key(FCID("SGNC")), 3u) << "a failed change stays unsettled";
}

// A storage request reads the link's figures and keeps its sequence number;
// only in full mode is it also the agreed one (SGSQ). The read ends with
// the link's storage-status attention cleared.
TEST_F(GatewayNavSharing, StorageRequestAgreesOnTheSequenceNumberOnlyInFullMode) {
  struct CASE {
    const char* name;
    U16 mode;
    U32 agreed;
  } cases[] = {{"full", 1, 77}, {"ignoring the network", 4, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link.regs.clear();
    link.regs[64] = c.mode;
    SetKey(FCID("SGSQ"), 0);
    Found();
    link.regs[49] = 77;
    const U8 zero = 0;
    (void)Send(GW_ND_Storage_Request, &zero, 1);
    Serve(link, [&] { return !link.log.empty() && link.log.back() == "W 4 512"; });
    EXPECT_EQ(Shapes(link.log), (std::vector<std::string>{"R 48 8", "W 4+1"}));
    EXPECT_EQ(gwnav::s_u32ConjunxSequenceNumber, 77u);
    EXPECT_EQ(Key(FCID("SGSQ")), c.agreed);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
  }
}

// The link lost while a change's write is out: the change ends as failed,
// so that its sender does not wait for ever.
TEST_F(GatewayNavSharing, ALinkLostWhileAChangeIsWrittenFailsTheChange) {
  Participate(false);
  const WAYPOINT one = Point(1);
  SENDER sender;
  StartSend(sender, GW_WP_Add_Waypoint, &one, sizeof one);
  TEST_ACC_REQUEST r;
  ASSERT_TRUE(NextRequest(&r, [] { return false; }));
  EXPECT_EQ(Shape(r.what), "W 369+17");
  (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
  const bool released = WaitFor([&] { return sender.done.load(); });
  if (!released) (void)L_SEMA_Signal(SEMA_GWNAVDATA_ACK);
  sender.thread.join();
  EXPECT_TRUE(released) << "the sender still waits";
  EXPECT_EQ(sender.code, 0xFFFF);
  // The write's message goes back to the stand-in's mailbox, drained at the end.
  ASSERT_EQ(L_MBOX_Send(LINK_STANDIN, r.m, 3, 0), lsSUCCESS);
}

// The start-up decides which unit of the link this head is and whether it
// takes part: FULL kept by the link and nothing changed since the last
// agreement, or any other mode kept as it is.
TEST_F(GatewayNavSharing, StartUpTakesTheLinksModeAndUnit) {
  struct CASE {
    const char* name;
    U16 unitType, mode;
    U32 sequence, agreed, offline, model;
    bool primary, participating;
    U32 ownModel;
  } cases[] = {
      {"unit 1, full, in step", 0, 1, 0, 0xFFFFFFFF, 0, 512, true, true, 512},
      {"unit 2 by any non-zero type", 7, 1, 9, 9, 0, 513, false, true, 511},
      {"ignoring the network", 0, 4, 0, 0xFFFFFFFF, 0, 100, true, false, 100},
      {"mode still open", 1, 5, 0, 0xFFFFFFFF, 0, 100, false, false, 100},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link.regs.clear();
    link.regs[0] = c.unitType;
    link.regs[48] = (U16)(c.sequence >> 16);
    link.regs[49] = (U16)c.sequence;
    link.regs[64] = c.mode;
    if (c.agreed != 0xFFFFFFFF) SetKey(FCID("SGSQ"), c.agreed);
    SetKey(FCID("SGNC"), c.offline);
    SetKey(FCID("SMDL"), c.model);
    Found();
    EXPECT_EQ(gwnav::s_bPrimaryUnit != FALSE, c.primary);
    EXPECT_EQ(gwnav::s_bIsParticipating != FALSE, c.participating);
    EXPECT_EQ(c.primary ? gwnav::s_ConjunxStatus.u1Model : gwnav::s_ConjunxStatus.u2Model, c.ownModel);
    EXPECT_EQ(Key(FCID("CNLC")), c.mode);
    EXPECT_EQ(T_GATEWAY_NAV_bIsParticipating(), c.participating ? TRUE : FALSE);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
  }
}

// A start-up that meets the other head in a run ends when that run has
// ended, whether this head takes part (the tick settles the run's end) or
// not (at once); the other head's status with bit 0x0001 clear counts as
// off line whatever its other bits say.
TEST_F(GatewayNavSharing, StartUpMeetingTheOtherHeadsRunEndsWithIt) {
  struct CASE {
    const char* name;
    U16 mode;
    bool participating;
  } cases[] = {{"taking part", 1, true}, {"not taking part", 4, false}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link.regs.clear();
    link.regs[64] = c.mode;
    link.regs[65] = 0x0103;  // on line, taking part, in a run
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
    Serve(link, [] { return gwnav::s_bRemoteSyncInProgress != FALSE; });
    EXPECT_FALSE(gwnav::s_bStartupComplete);
    EXPECT_EQ(gwnav::s_bIsParticipating != FALSE, c.participating);
    PostData(GW_ND_Remote_SyncStatus, {0});
    Serve(link, [] { return gwnav::s_bStartupComplete != FALSE; });
    EXPECT_FALSE(gwnav::s_bRemoteSyncInProgress);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
  }
  link.regs.clear();
  link.regs[65] = 0x0102;  // bit 0x0001 clear
  Found();
  EXPECT_FALSE(gwnav::s_bRemoteOnLine);
  EXPECT_FALSE(gwnav::s_bRemoteParticipating);
  EXPECT_FALSE(gwnav::s_bRemoteSyncStatus);
}

// The link's window of a waypoint change: sequence number, waypoints held,
// the other head's counts, then the block(s), as registers from `at`.
void SetWindow(LINK& link, U16 at, const std::vector<const WAYPOINT*>& blocks, bool counts) {
  std::vector<U8> b(8 + 2 * 40);
  U_ACCESSORY_vInsertRegister32(b.data(), 0, 41);
  U_ACCESSORY_vInsertRegister(b.data(), 2, 12);
  int at0 = 3;
  if (counts) {
    U_ACCESSORY_vInsertRegister(b.data(), 3, 6);
    U_ACCESSORY_vInsertRegister(b.data(), 4, 1);
    at0 = 5;
  }
  if (at >= GW_REG_TARGET_WAYPOINT && at <= GW_REG_MOB_WAYPOINT) at0 = 0;
  for (size_t k = 0; k < blocks.size(); ++k) T_GATEWAY_NAV_vInsertWayPoint(b.data(), at0 + 15 * (int)k, blocks[k]);
  for (int i = 0; i < 40; ++i) link.regs[(U16)(at + i)] = (U16)(b[7 + 2 * i] << 8 | b[8 + 2 * i]);
}

// The messages of a route change in the link's area from `base`, each a
// window of its own at base + m: the header (message 0), up to six points
// a message, then the trailer (message L).
std::map<U16, std::vector<U16>> RouteMessages(U16 base, const ROUTE& r, const std::vector<const WAYPOINT*>& points) {
  std::map<U16, std::vector<U16>> out;
  const U16 last = (U16)((points.size() + 5) / 6 + 1);
  auto message = [&](U16 m, size_t first, size_t n, int regs) {
    std::vector<U8> b(8 + 2 * regs);
    U_ACCESSORY_vInsertRegister(b.data(), 0, m);
    U_ACCESSORY_vInsertRegister(b.data(), 1, last);
    U_ACCESSORY_vInsertRegister(b.data(), 2, (U16)n);
    if (m == 0) T_GATEWAY_NAV_vInsertRouteHeader(b.data(), 3, &r);
    for (size_t k = 0; k < n; ++k) T_GATEWAY_NAV_vInsertWayPoint(b.data(), 3 + 15 * (int)k, points[first + k]);
    std::vector<U16>& window = out[(U16)(base + m)];
    for (int i = 0; i < regs; ++i) window.push_back((U16)(b[7 + 2 * i] << 8 | b[8 + 2 * i]));
  };
  message(0, 0, 0, 17);
  for (U16 m = 1; m < last; ++m) {
    const size_t first = (size_t)(m - 1) * 6, n = std::min<size_t>(6, points.size() - first);
    message(m, first, n, 3 + 15 * (int)n);
  }
  message(last, 0, 0, 11);
  return out;
}

// The other head's waypoint changes: matched by content against shared,
// unhidden waypoints only; a deletion of a waypoint a route uses locks it.
TEST_F(GatewayNavSharing, TheOtherHeadsWaypointChangesReachTheStore) {
  FoundTakingPart();
  const WAYPOINT a = Point(1, "ALPHA"), b = Point(2, "BRAVO"), c = Point(3, "CHARLIE"), d = Point(4, "DELTA");
  const U16 idB = T_NAV_u16WaypointAdd(&b, FALSE, FALSE);
  const U16 idC = T_NAV_u16WaypointAdd(&c, FALSE, FALSE);
  T_NAV_vLockWaypoint(idC, FALSE);
  const U16 idD = T_NAV_u16WaypointAdd(&d, FALSE, FALSE);
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(1);
  r.u32DateTime = 5;
  r.anWaypoint[0] = idD;
  ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NONE_ID);
  WAYPOINT bEdited = b;
  strcpy(bEdited.sName, "BRAVO2");
  WAYPOINT e = Point(5, "ECHO"), eEdited = Point(5, "ECHO2");
  struct CASE {
    const char* name;
    U16 word, window;
    std::vector<const WAYPOINT*> blocks;
    int sharedChange;
  } cases[] = {
      {"new waypoint added", 0x0001, GW_REG_WAYPOINT_ADDED, {&a}, +1},
      {"equal to a shared one: nothing", 0x0001, GW_REG_WAYPOINT_ADDED, {&b}, 0},
      {"equal to a locked one: added beside it", 0x0001, GW_REG_WAYPOINT_ADDED, {&c}, +1},
      {"edited in place", 0x0002, GW_REG_WAYPOINT_EDITED, {&b, &bEdited}, 0},
      {"edited but not here: added", 0x0002, GW_REG_WAYPOINT_EDITED, {&e, &eEdited}, +1},
      {"deleted", 0x0004, GW_REG_WAYPOINT_DELETED, {&a}, -1},
      {"deleted but used by a route: locked", 0x0004, GW_REG_WAYPOINT_DELETED, {&d}, -1},
      {"deleted but not here: nothing", 0x0004, GW_REG_WAYPOINT_DELETED, {&a}, 0},
  };
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.name);
    link.regs.clear();
    SetWindow(link, k.window, k.blocks, k.window != GW_REG_WAYPOINT_EDITED);
    const S16 before = SharedWaypoints();
    link.log.clear();
    Operation(k.word);
    EXPECT_EQ(SharedWaypoints() - before, k.sharedChange);
    ASSERT_FALSE(link.log.empty());
    EXPECT_EQ(link.log.back(), "W 70 " + std::to_string(k.word));
    EXPECT_EQ(gwnav::s_u32ConjunxSequenceNumber, 41u);
    EXPECT_EQ(gwnav::s_ConjunxStatus.ConjunxWyptFull, 12);
  }
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(idB)->sName, "BRAVO2");
  const WAYPOINT* locked = T_NAV_TWR_pGetWaypoint(idD);
  ASSERT_NE(locked, nullptr) << "the route keeps its point";
  EXPECT_TRUE(locked->bWpNotShared());
  EXPECT_EQ(gwnav::s_ConjunxStatus.u2WyptShared, 6) << "the other head's counts (this head is unit 1)";
}

// A waypoint stored from the other head's window is the one a later change
// of the same block finds: the same window read again stores nothing more,
// and the block's deletion removes it.
TEST_F(GatewayNavSharing, AWaypointStoredFromTheWindowIsFoundOnItsBlock) {
  FoundTakingPart();
  const auto named = [](int i, std::initializer_list<char> name) {
    WAYPOINT w = Point(i);
    memset(w.sName, 0, sizeof w.sName);
    size_t k = 0;
    for (char c : name) w.sName[k++] = c;
    return w;
  };
  WAYPOINT undated = Point(42, "UNDATED"), mob = Point(43, "MOB"), far = Point(44, "FAR");
  undated.u32DateTime = 0;
  mob.vSetStatus(WP_STATUS_MOB);
  far.pt.x = -0x7FFFFFFF;
  far.pt.y = 0x7FFFFFFF;
  far.u16Depth = 0xFFFF;
  far.u8Icon = 71;
  const struct CASE {
    const char* name;
    WAYPOINT w;
  } cases[] = {
      {"a plain name", Point(40, "PLAIN")},
      {"twelve characters, no terminator", named(41, {'T', 'W', 'E', 'L', 'V', 'E', 'C', 'H', 'A', 'R', 'S', '1'})},
      {"bytes after the terminator", named(45, {'A', 'B', 0, 'x', 'y', ' ', ' '})},
      {"no date", undated},
      {"man overboard", mob},
      {"far corner, deepest, last icon", far},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link.regs.clear();
    SetWindow(link, GW_REG_WAYPOINT_ADDED, {&c.w}, true);
    const S16 before = SharedWaypoints();
    Operation(0x0001);
    ASSERT_EQ(SharedWaypoints() - before, 1) << "stored";
    // The block as the task reads it (a block carries the status only).
    WAYPOINT read = c.w;
    read.u8Bits = c.w.u8Status();
    EXPECT_NE(T_NAV_TWR_u16FindWaypoint(&read), NAV_NONE_ID) << "not found again";
    Operation(0x0001);
    EXPECT_EQ(SharedWaypoints() - before, 1) << "the same block stored twice";
    SetWindow(link, GW_REG_WAYPOINT_DELETED, {&c.w}, true);
    Operation(0x0004);
    EXPECT_EQ(SharedWaypoints(), before) << "its deletion left it";
  }
}

// Only a head that takes part takes the other head's changes: a head whose
// mode is still open (its setup menu up) or that ignores the network
// clears their bits unread, so the other head's waypoint is not stored and
// its "delete all shared" deletes nothing here; its synchronisation
// command is still read.
TEST_F(GatewayNavSharing, OnlyAHeadThatTakesPartTakesTheOtherHeadsChanges) {
  const WAYPOINT added = Point(30, "ADDED"), mine = Point(31, "MINE");
  struct CASE {
    const char* name;
    U16 mode;
    bool takes;
  } cases[] = {{"mode still open", CONJUNX_CONNECT_UNKNOWN, false},
               {"ignoring the network", CONJUNX_CONNECT_NONE, false},
               {"taking part", CONJUNX_CONNECT_FULL, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    T_NAV_TWR_vDeleteSharedNavData();
    ASSERT_NE(T_NAV_u16WaypointAdd(&mine, FALSE, FALSE), NAV_NONE_ID);
    link.regs.clear();
    link.regs[64] = c.mode;
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return gwnav::s_bGatewayFound != FALSE; }));
    // The open head's comparison ends in its setup menu.
    Serve(link, [] { return gwnav::s_bStartupComplete && gwnav::s_ptConjunxSync == nullptr; });
    ASSERT_EQ(gwnav::s_bIsParticipating != FALSE, c.takes);
    SetWindow(link, GW_REG_WAYPOINT_ADDED, {&added}, true);
    link.regs[GW_REG_NAVDATA_DELETE_COMMAND] = NDDC_DELETE_ALL_SHARED;
    const S16 before = SharedWaypoints();
    // The change moved the link's sequence number on.
    link.regs[49] = 9;
    const auto Has = [&](const std::string& what) {
      return std::find(link.log.begin(), link.log.end(), what) != link.log.end();
    };
    for (U16 word : {(U16)0x0001, (U16)0x2000}) {
      link.log.clear();
      Operation(word);
      EXPECT_TRUE(Has("W 70 " + std::to_string(word))) << "the bit cleared";
      EXPECT_EQ(Has("R 369 20") || Has("R 376 1"), c.takes) << "the change read";
      if (word == 0x0001) {
        EXPECT_EQ(SharedWaypoints() - before, c.takes ? 1 : 0) << "the other head's waypoint";
        EXPECT_EQ(gwnav::s_u32ConjunxSequenceNumber, c.takes ? 41u : 9u) << "from the window or the figures";
      }
    }
    EXPECT_EQ(SharedWaypoints(), c.takes ? 0 : before) << "deleted only while taking part";
    // The synchronisation command is read whatever the mode.
    link.regs[GW_REG_NAVDATA_SYNC_COMMAND] = NDC_CANCEL_SYNC_VIEW;
    link.log.clear();
    Operation(0x4000);
    EXPECT_EQ(link.log.front(), "R 377 1");
    T_GATEWAY_NAV_vRemoveNavDataView();
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
  }
}

// Commands of the other head: the grid rotation is kept and not sent back;
// a command of another high byte does nothing; "delete all shared" keeps
// locked items.
TEST_F(GatewayNavSharing, TheOtherHeadsCommandsAreFollowed) {
  // The angle before the key is watched.
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("SNGA"), 10.0f, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
  Participate(true);
  struct CASE {
    const char* name;
    U16 word, reg, value;
    F32 angle;
  } cases[] = {
      {"rotate the grid to 45", 0x8000, GW_REG_NAVDATA_COMMAND, 0x8000 | 45, 45.0f},
      {"high byte 1: nothing", 0x8000, GW_REG_NAVDATA_COMMAND, 0x0100, 45.0f},
      {"rotate to 45 again", 0x8000, GW_REG_NAVDATA_COMMAND, 0x8000 | 45, 45.0f},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link.regs[c.reg] = c.value;
    link.log.clear();
    Operation(c.word);
    F32 angle = 0;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SNGA"), &angle));
    EXPECT_EQ(angle, c.angle);
    // A later operation shows whether the rotation was written back.
    Operation(0x0080);
    for (const std::string& w : link.log) EXPECT_NE(w.substr(0, 6), "W 368 ") << "echoed";
  }
  // A rotation made here goes to the other head.
  link.log.clear();
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("SNGA"), 30.0f, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
  Serve(link, [&] { return !link.log.empty(); });
  EXPECT_EQ(link.log, (std::vector<std::string>{"W 368 " + std::to_string(0x8000 | 30)}));

  const WAYPOINT shared = Point(7), kept = Point(8);
  (void)T_NAV_u16WaypointAdd(&shared, FALSE, FALSE);
  T_NAV_vLockWaypoint(T_NAV_u16WaypointAdd(&kept, FALSE, FALSE), FALSE);
  link.regs[GW_REG_NAVDATA_DELETE_COMMAND] = NDDC_DELETE_ALL_SHARED;
  Operation(0x2000);
  EXPECT_EQ(SharedWaypoints(), 0);
  S16 s = 0, locked = 0, free = 0;
  T_NAV_vGetWaypointStatus(&s, &locked, &free);
  EXPECT_EQ(locked, 1);
}

// A route deleted on the other head whose points are not all here is not
// here: its missing points are not added and nothing is deleted; with all
// its points here it is deleted.
TEST_F(GatewayNavSharing, ARouteDeletedElsewhereAddsNoWaypoints) {
  FoundTakingPart();
  const WAYPOINT p0 = Point(20), p1 = Point(21);
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(2);
  r.u32DateTime = 99;
  strcpy(r.sName, "GONE");
  r.anWaypoint[0] = T_NAV_u16WaypointAdd(&p0, FALSE, FALSE);
  r.anWaypoint[1] = T_NAV_u16WaypointAdd(&p1, FALSE, FALSE);
  ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NONE_ID);
  const WAYPOINT missing = Point(22);
  const ROUTE* gone = &r;
  auto deleted = [&](const WAYPOINT* second) {
    const std::map<U16, std::vector<U16>> messages = RouteMessages(GW_REG_ROUTE_DELETED, *gone, {&p0, second});
    Attention(0x0800);
    ASSERT_TRUE(WaitFor([] { return gwnav::s_bNavDataInProgress != FALSE; }));
    Serve(link, [] { return !gwnav::s_bNavDataInProgress; }, &messages);
  };
  S16 routes = 0;
  T_NAV_vGetRouteStatus(&routes, nullptr, nullptr);
  const S16 waypoints = SharedWaypoints();
  deleted(&missing);
  EXPECT_EQ(SharedWaypoints(), waypoints) << "the missing point was added";
  EXPECT_EQ(T_NAV_TWR_u16FindWaypoint(&missing), NAV_NONE_ID);
  S16 now = 0;
  T_NAV_vGetRouteStatus(&now, nullptr, nullptr);
  EXPECT_EQ(now, routes) << "another route was deleted";
  deleted(&p1);
  T_NAV_vGetRouteStatus(&now, nullptr, nullptr);
  EXPECT_EQ(now, routes - 1);

  // A point that the other head deleted while the route still used it is
  // kept here locked for the route: the route's deletion still finds it by
  // that point and deletes it.
  ROUTE held = r;
  strcpy(held.sName, "HELD");
  held.anWaypoint[0] = T_NAV_TWR_u16FindWaypoint(&p0);
  held.anWaypoint[1] = T_NAV_TWR_u16FindWaypoint(&p1);
  ASSERT_NE(T_NAV_u16RouteAdd(&held), NAV_NONE_ID);
  T_NAV_vLockWaypoint(held.anWaypoint[1], FALSE);
  ASSERT_EQ(T_NAV_TWR_u16FindWaypoint(&p1), NAV_NONE_ID) << "a locked point is not matched as a shared one";
  gone = &held;
  deleted(&p1);
  T_NAV_vGetRouteStatus(&now, nullptr, nullptr);
  EXPECT_EQ(now, routes - 1) << "the route with a locked point was not deleted";
}

// A waypoint stored here while the other head's route is being read: the
// route is read and stored whole, and the waypoint's change waits its turn
// and is written after it.
TEST_F(GatewayNavSharing, AWaypointStoredWhileARouteIsReadFinishesBoth) {
  Participate(true);
  const WAYPOINT p0 = Point(50), p1 = Point(51), mine = Point(52, "MINE");
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(2);
  r.u32DateTime = 77;
  strcpy(r.sName, "FROM A");
  const std::map<U16, std::vector<U16>> messages = RouteMessages(GW_REG_ROUTE_ADDED, r, {&p0, &p1});
  link.log.clear();
  Attention(0x0100);
  // The route's points wait while this head stores its own waypoint (under
  // the store's lock, as a mark does: the change is posted, not waited for).
  TEST_ACC_REQUEST points = ServeUntilAsked(link, "R 385 33", &messages);
  ASSERT_EQ(points.what, "R 385 33");
  const U16 id = T_NAV_TWR_nAddWaypoint(&mine, FALSE);
  ASSERT_NE(id, NAV_NONE_ID);
  Answer(link, points, &messages);
  const auto at = [&](const std::string& what) {
    const std::vector<std::string> shapes = Shapes(link.log);
    return std::find(shapes.begin(), shapes.end(), what) - shapes.begin();
  };
  Serve(link, [&] {
    return at("W 369+17") < (long)link.log.size() && !gwnav::s_bNavDataInProgress &&
           gwnav::s_ptActiveNavDataMsg == nullptr;
  }, &messages);
  EXPECT_LT(at("W 70+1"), at("W 369+17")) << "the waypoint written before the route's bit was cleared";
  const ROUTE* stored = nullptr;
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE* q = T_NAV_pGetRoute(i);
    if (q != nullptr && q->nCount() != 0 && strcmp(q->sName, "FROM A") == 0) stored = q;
  }
  ASSERT_NE(stored, nullptr) << "the route not stored";
  ASSERT_EQ(stored->nCount(), 2u);
  const WAYPOINT* want[] = {&p0, &p1};
  for (int k = 0; k < 2; ++k) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(stored->anWaypoint[k]);
    ASSERT_NE(w, nullptr) << "point " << k;
    EXPECT_STREQ(w->sName, want[k]->sName);
    EXPECT_EQ(w->pt.x, want[k]->pt.x);
  }
  const WAYPOINT* kept = T_NAV_TWR_pGetWaypoint(id);
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept->sName, "MINE");
  EXPECT_FALSE(kept->bWpNotShared());
}

// The points the other head travels to: a point held here (shared) is
// travelled as it is, and only a point missing here is added, as a
// temporary waypoint. Both for a travelled route (its messages at 528 + m)
// and for a waypoint appended to the travelled route (374).
TEST_F(GatewayNavSharing, TravelledPointsHeldHereAreNotCopied) {
  FoundTakingPart();
  const WAYPOINT held = Point(30), missing = Point(31);
  const U16 heldId = T_NAV_u16WaypointAdd(&held, FALSE, FALSE);
  ASSERT_NE(heldId, NAV_NONE_ID);
  const auto asTemporary = [](WAYPOINT w) {
    w.vSetStatus(WP_STATUS_TEMPORARY);
    return w;
  };
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(2);
  r.u32DateTime = 77;
  strcpy(r.sName, "AWAY");
  // The count word as the other head writes it for a reverse travel.
  r.u32CountBits |= 0x10000u;
  const auto travelRoute = [&](const WAYPOINT* first, const WAYPOINT* second) {
    const auto messages = RouteMessages(GW_REG_ROUTE_TRAVELLED, r, {first, second});
    Attention(0x1000);
    ASSERT_TRUE(WaitFor([] { return gwnav::s_bNavDataInProgress != FALSE; }));
    Serve(link, [] { return !gwnav::s_bNavDataInProgress; }, &messages);
  };
  const auto travelWaypoint = [&](const WAYPOINT* w) {
    SetWindow(link, GW_REG_TRAVEL_WAYPOINT, {w}, false);
    Operation(0x0020);
  };
  struct CASE {
    const char* name;
    std::function<void()> travel;
  } cases[] = {
      {"a route travelled in reverse", [&] { travelRoute(&held, &missing); }},
      {"a waypoint appended to the travelled route", [&] { travelWaypoint(&held); travelWaypoint(&missing); }},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    c.travel();
    EXPECT_EQ(T_NAV_TWR_pGetWaypoint(heldId)->u8Status(), WP_STATUS_PERMANENT);
    EXPECT_EQ(T_NAV_TWR_u16FindWaypoint(&held), heldId);
    const WAYPOINT heldCopy = asTemporary(held), missingCopy = asTemporary(missing);
    EXPECT_EQ(T_NAV_TWR_u16FindWaypoint(&heldCopy), NAV_NONE_ID) << "the held point was copied";
    const U16 added = T_NAV_TWR_u16FindWaypoint(&missingCopy);
    EXPECT_NE(added, NAV_NONE_ID) << "the missing point was not added for the travel";
    if (added != NAV_NONE_ID) T_NAV_vRemoveWaypoint(added, FALSE);
  }
}

}  // namespace

namespace {

void Answer(TEST_ACC_REQUEST& r, U8 exception = 0, ACC_COMM_ERROR error = ERROR_NO_ERROR) {
  TEST_vFillAccessoryReply(r, GW_ADDRESS, [](U16) { return (U16)0; }, exception, error);
  ASSERT_EQ(L_MBOX_Send(r.m->replyMailbox, r.m, 3, 0), lsSUCCESS);
}
bool Logged(const LINK& link, const std::string& what) {
  return std::find(link.log.begin(), link.log.end(), what) != link.log.end();
}

}  // namespace

// While the other head runs, the attention word read on the tick is served
// like any other: its sync command read and its bit cleared, and the task
// goes on asking.
TEST_F(GatewayNavSharing, AttentionReadDuringTheOtherHeadsRunIsServed) {
  Participate(true);
  PostData(GW_ND_Remote_SyncStatus, {1});
  ASSERT_TRUE(WaitFor([] { return gwnav::s_bRemoteSyncInProgress != FALSE; }));
  link.regs[GW_REG_NAV_ATTENTION] = 0x4000;
  Serve(link, [&] { return Logged(link, "W 70 16384") && !gwnav::s_bNavDataInProgress; });
  EXPECT_TRUE(Logged(link, "R 70 1"));
  EXPECT_TRUE(Logged(link, "R 377 1")) << "the sync command is read";
}

// A change whose write is tried again after the other head went off line
// (or this head stopped taking part) ends as failed: its sender learns it,
// and the task takes the next change.
TEST_F(GatewayNavSharing, AChangeTriedAgainAfterTheOtherHeadLeftEndsAsFailed) {
  Participate(true);
  SetKey(FCID("RONL"), TRUE);
  const WAYPOINT target = Point(2);
  SENDER s;
  StartSend(s, GW_WP_Target_Waypoint, &target, sizeof target);
  // Changes the start-up sent ahead of it (a man overboard of the store) answered.
  TEST_ACC_REQUEST r;
  for (;;) {
    ASSERT_TRUE(NextRequest(&r, [] { return false; }));
    if (Shape(r.what) == "W 372+15") break;
    Answer(r);
  }
  SetKey(FCID("RONL"), FALSE);
  ASSERT_TRUE(WaitFor([] { return gwnav::s_bRemoteOnLine == FALSE; }));
  Answer(r, 0, ERROR_TIMEOUT);  // tried again
  const bool released = WaitFor([&] { return s.done.load(); });
  if (!released) (void)L_SEMA_Signal(SEMA_GWNAVDATA_ACK);
  s.thread.join();
  ASSERT_TRUE(released);
  EXPECT_EQ(s.code, 0xFFFF);
  EXPECT_TRUE(WaitFor([] { return gwnav::s_ptActiveNavDataMsg == nullptr && !gwnav::s_bNavDataInProgress; }));
  const WAYPOINT one = Point(3);
  link.log.clear();
  EXPECT_EQ(Send(GW_WP_Add_Waypoint, &one, sizeof one), 0) << "the next change is written";
  EXPECT_EQ(Shapes(link.log), (std::vector<std::string>{"W 369+17"}));
}

// The grid rotation of this head's key goes on its own: its reply is not
// taken for the change that is out, and an angle out of range goes as 0.
TEST_F(GatewayNavSharing, GridRotationIsNotTakenForTheChangeOut) {
  Participate(true);
  SENDER s;
  const U16 command = 2;
  StartSend(s, GW_ND_NavData_Command, &command, sizeof command);
  TEST_ACC_REQUEST change, rotation;
  ASSERT_TRUE(NextRequest(&change, [] { return false; }));
  EXPECT_EQ(change.what, "W 368 2");
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("SNGA"), -30.0f, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
  ASSERT_TRUE(NextRequest(&rotation, [] { return false; }));
  EXPECT_EQ(rotation.what, "W 368 32768");
  Answer(rotation);
  Answer(change, 2);  // refused by the link: the change fails
  const bool released = WaitFor([&] { return s.done.load(); });
  if (!released) (void)L_SEMA_Signal(SEMA_GWNAVDATA_ACK);
  s.thread.join();
  EXPECT_EQ(s.code, 0xFFFF) << "the change ended by its own reply";
}

// The link found in the simulation starts up at once, as in the normal run.
TEST_F(GatewayNavSharing, LinkFoundInTheSimulationStartsUpAtOnce) {
  SetKey(FCID("CCST"), STATE_SIMULATION);
  Found();
  EXPECT_TRUE(gwnav::s_bStartupComplete);
  SetKey(FCID("CCST"), STATE_NORMAL_RUN);
}

// The link found before the normal run is kept; its start-up waits for the
// run's command.
TEST_F(GatewayNavSharing, LinkFoundBeforeTheRunStartsUpWithTheRun) {
  // The run's command of the set-up taken first (the mailbox is served in order).
  PostData(GW_ND_Remote_SyncStatus, {1});
  ASSERT_TRUE(WaitFor([] { return gwnav::s_bRemoteSyncStatus != FALSE; }));
  SetKey(FCID("CCST"), STATE_STARTUP);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
  ASSERT_TRUE(WaitFor([] { return gwnav::s_bGatewayFound != FALSE; }));
  EXPECT_FALSE(gwnav::s_bStartupComplete);
  SetKey(FCID("CCST"), STATE_NORMAL_RUN);
  PostRun();
  Serve(link, [] { return gwnav::s_bStartupComplete != FALSE; });
  EXPECT_EQ(std::count(link.log.begin(), link.log.end(), std::string("R 0 1")), 1) << "one start-up";
}
