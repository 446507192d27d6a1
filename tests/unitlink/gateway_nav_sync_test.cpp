// Synchronisation runs of the sharing task, through its mailboxes: the keep
// choices and the one-time send and receive against the link's list
// positions, the tracking tables read after "Keep Data on this Unit", the
// tracked run the other head's command 4 starts, and a run that fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "source/navstore/t_nav_data_space.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/startup/t_alarm.h"
#include "source/ui/ui_upcalls.h"
#include "source/unitlink/t_gateway_nav.h"
#include "source/unitlink/t_gateway_nav_bulk.h"
#include "source/unitlink/t_gateway_nav_menus.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/u_gateway_nav.h"
#include "source/unitlink/u_gateway_nav_records.h"
#include "tests/unitlink/gateway_nav_fixture.h"

namespace {

using namespace gwnavtest;

WAYPOINT Point(int i) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(WP_STATUS_PERMANENT);
  w.u8Icon = 2;
  w.u32DateTime = 1710000000u + (U32)i;
  w.pt.x = 500000 + 1000 * i;
  w.pt.y = -200000 - 1000 * i;
  snprintf(w.sName, sizeof w.sName, "SYNC%03d", i);
  return w;
}
WAYPOINT Locked(int i) {
  WAYPOINT w = Point(i);
  w.vSetWpNotShared(TRUE);
  return w;
}

// "W 369 1,2,3" as "W 369+3"; reads stay as they are.
std::string Shape(const std::string& what) {
  if (what.rfind("W ", 0) != 0) return what;
  const size_t space = what.find(' ', 2);
  const std::string values = what.substr(space + 1);
  const size_t n = values.empty() ? 0 : 1 + std::count(values.begin(), values.end(), ',');
  return what.substr(0, space) + "+" + std::to_string(n);
}
size_t Count(const std::vector<std::string>& log, const std::string& shape) {
  return (size_t)std::count_if(log.begin(), log.end(), [&](const std::string& w) { return Shape(w) == shape; });
}
bool Has(const std::vector<std::string>& log, const std::string& what) {
  return std::find(log.begin(), log.end(), what) != log.end();
}

// Registers of a request-shaped buffer filled by `fill`.
std::vector<U16> Registers(int n, const std::function<void(U8*)>& fill) {
  std::vector<U8> b(8 + 2 * n);
  fill(b.data());
  std::vector<U16> regs;
  for (int i = 0; i < n; ++i) regs.push_back((U16)(b[7 + 2 * i] << 8 | b[8 + 2 * i]));
  return regs;
}
std::vector<U16> Block(const WAYPOINT& w) {
  return Registers(GW_WAYPOINT_REGISTERS, [&](U8* b) { T_GATEWAY_NAV_vInsertWayPoint(b, 0, &w); });
}

std::vector<U16> RouteHeader(const ROUTE& r) {
  return Registers(GW_ROUTE_HEADER_REGISTERS, [&](U8* b) { T_GATEWAY_NAV_vInsertRouteHeader(b, 0, &r); });
}

S16 Shared() {
  S16 shared = 0, locked = 0, free = 0;
  T_NAV_vGetWaypointStatus(&shared, &locked, &free);
  return shared;
}
S16 LockedCount() {
  S16 shared = 0, locked = 0, free = 0;
  T_NAV_vGetWaypointStatus(&shared, &locked, &free);
  return locked;
}
bool Stored(const WAYPOINT& w) { return T_NAV_TWR_u16FindWaypoint(&w) != NAV_NONE_ID; }

class GatewayNavSync : public GatewayNavTask {
 protected:
  // Only this case's items: whatever shared data the store loaded goes,
  // and the locked waypoints are counted from what it holds.
  void SetUp() override {
    GatewayNavTask::SetUp();
    T_NAV_TWR_vDeleteSharedNavData();
    locked0 = LockedCount();
  }
  S16 locked0 = 0;
  // Taking part, agreed with the link (its sequence number, no offline
  // changes since): the start-up offers no menu.
  void Participate() {
    link.regs[64] = CONJUNX_CONNECT_FULL;
    link.regs[65] = 0;
    SetKey(FCID("SGSQ"), (U32)link.regs[48] << 16 | link.regs[49]);
    SetKey(FCID("SGNC"), 0);
    Found();
  }
  // The link's lists: waypoint n (from 1) at 4096 + n, route n's messages
  // at 8192 + 32 n + m; its slots at 12288 + s and 16384 + 32 s + m.
  void LinkWaypoints(const std::vector<WAYPOINT>& list) {
    link.regs[50] = (U16)list.size();
    for (size_t n = 0; n < list.size(); ++n) windows[(U16)(GW_REG_LIST_WAYPOINTS + 1 + n)] = Block(list[n]);
  }
  // A route whose points are the waypoints given, as messages at base.
  void LinkRoute(U16 base, const char* name, const std::vector<WAYPOINT>& points) {
    ROUTE r;
    memset(&r, 0, sizeof r);
    r.vSetCount((U32)points.size());
    r.u32DateTime = 1710009000u;
    snprintf(r.sName, sizeof r.sName, "%s", name);
    const U16 last = (U16)((points.size() + 5) / 6 + 1);
    auto head = [&](U8* b, U16 m, U16 n) {
      U_ACCESSORY_vInsertRegister(b, 0, m);
      U_ACCESSORY_vInsertRegister(b, 1, last);
      U_ACCESSORY_vInsertRegister(b, 2, n);
    };
    windows[base] = Registers(17, [&](U8* b) {
      head(b, 0, 0);
      T_GATEWAY_NAV_vInsertRouteHeader(b, 3, &r);
    });
    for (U16 m = 1; m < last; ++m) {
      const size_t from = (m - 1) * 6, n = std::min<size_t>(6, points.size() - from);
      windows[(U16)(base + m)] = Registers(3 + 15 * (int)n, [&](U8* b) {
        head(b, m, (U16)n);
        for (size_t k = 0; k < n; ++k) T_GATEWAY_NAV_vInsertWayPoint(b, 3 + 15 * (int)k, &points[from + k]);
      });
    }
    windows[(U16)(base + last)] = Registers(11, [&](U8* b) { head(b, last, 0); });
  }
  // A taking-part head with two shared waypoints of its own finds the link
  // changed since they last agreed (sequence 7, SGSQ 3) with room for one
  // more waypoint: its start-up compares the data before the
  // synchronisation menu.
  void FoundChanged() {
    for (int i : {1, 2}) {
      const WAYPOINT w = Point(i);
      ASSERT_NE(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), NAV_NONE_ID);
    }
    link.regs[48] = 0;
    link.regs[49] = 7;
    link.regs[50] = GW_MAX_WAYPOINTS - 1;
    link.regs[64] = CONJUNX_CONNECT_FULL;
    SetKey(FCID("SGSQ"), 3);
    SetKey(FCID("SGNC"), 0);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return gwnav::s_bGatewayFound != FALSE; }));
  }
  // The tracking tables: sizes in 56 and 57, flags by slot.
  void LinkTracking(U16 waypointSlots, const std::map<U16, U16>& waypointFlags, U16 routeSlots,
                    const std::map<U16, U16>& routeFlags) {
    link.regs[56] = waypointSlots;
    link.regs[57] = routeSlots;
    for (auto [s, f] : waypointFlags) link.regs[(U16)(GW_REG_WAYPT_TRACKING + s)] = f;
    for (auto [s, f] : routeFlags) link.regs[(U16)(GW_REG_ROUTE_TRACKING + s)] = f;
  }
  // The run started (as a keep choice of the menu starts it) and the link
  // served until it is over.
  void Run(const std::function<void()>& start) {
    link.log.clear();
    start();
    ServeRun();
  }
  // The other head's command 4 read and the tracked run it starts served
  // to its end, the summary (a short run may be over before its record
  // is seen).
  void ServeCommandedRun() {
    Attention(0x4000);
    Serve(link, [] {
      return gwnav::s_eNavDataViewState == GWNAVDATA_SYNC_COMPLETE && gwnav::s_ptConjunxSync == nullptr &&
             !gwnav::s_bLocalSyncInProgress;
    }, &windows);
  }
  void ServeRun() {
    ASSERT_TRUE(WaitFor([] { return gwnav::s_ptConjunxSync != nullptr; }));
    Serve(link, [] { return gwnav::s_ptConjunxSync == nullptr && !gwnav::s_bLocalSyncInProgress; }, &windows);
  }
  std::map<U16, std::vector<U16>> windows;
};

// The one-time receive reads every link waypoint and route by position:
// an equal shared waypoint is matched, one equal only to a locked waypoint
// is added beside it, a route is stored with its points; the run asks for
// no tracked run of the other head and ends out of participation.
TEST_F(GatewayNavSync, ReceiveOnceMatchesOrAddsTheLinksItems) {
  // The head joins in mode 2 ("receive once").
  link.regs[64] = CONJUNX_CONNECT_RECEIVE;
  Found();
  const WAYPOINT same = Point(1), locked = Locked(2), fresh = Point(3);
  ASSERT_NE(T_NAV_u16WaypointAdd(&same, FALSE, FALSE), NAV_NONE_ID);
  ASSERT_NE(T_NAV_u16WaypointAdd(&locked, FALSE, FALSE), NAV_NONE_ID);
  LinkWaypoints({Point(1), Point(2), fresh});
  std::vector<WAYPOINT> points;
  for (int i = 0; i < 7; ++i) points.push_back(Point(40 + i));
  link.regs[51] = 1;
  LinkRoute(GW_REG_LIST_ROUTES + 32, "SEVEN", points);
  const S16 shared = Shared();
  Run([] { T_GATEWAY_NAV_vSendStartSync(TRUE, FALSE, GATEWAY_RECEIVE); });
  const std::vector<std::string> order = {"R 50 8", "W 377 1", "R 4097 15", "R 4098 15", "R 4099 15",
                                          "R 8224 17", "R 8225 93", "R 8226 18", "R 8227 11"};
  ASSERT_GE(link.log.size(), order.size());
  EXPECT_EQ(std::vector<std::string>(link.log.begin(), link.log.begin() + order.size()), order);
  EXPECT_EQ(Shared(), shared + 2 + 7) << "the locked one's equal and the new one, and the route's points";
  EXPECT_EQ(LockedCount(), locked0 + 1);
  EXPECT_TRUE(Stored(fresh));
  S16 routes = 0;
  T_NAV_vGetRouteStatus(&routes, nullptr, nullptr);
  EXPECT_EQ(routes, 1);
  ASSERT_NE(gwnav::s_ptSyncResults, nullptr);
  EXPECT_EQ(gwnav::s_ptSyncResults->u16UnitWayptAdds, 2);
  EXPECT_EQ(gwnav::s_ptSyncResults->u16UnitRouteAdds, 1);
  EXPECT_TRUE(gwnav::s_ptSyncResults->bUnitChanged);
  EXPECT_TRUE(Has(link.log, "W 377 2")) << "tracking switched off";
  EXPECT_EQ(Count(link.log, "W 377+1"), 2u) << "no tracked run asked of the other head";
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_NONE);
  EXPECT_FALSE(gwnav::s_bIsParticipating);
}

// The keep choices from differing sets: the link holds A and B, this head
// B (shared), C (shared), D (locked). Merge ends with all of them here and
// writes C only; Keep Data on the Network removes C here and keeps D;
// both stay taking part and clear the offline count.
TEST_F(GatewayNavSync, KeepChoicesFromDifferingSets) {
  struct CASE {
    const char* name;
    void (*choice)(void);
    bool cKept;
    size_t written;
  } cases[] = {
      {"merge", &T_GATEWAY_NAV_vSelKeepMergedData, true, 1},
      {"keep the network's", &T_GATEWAY_NAV_vSelKeepConjunxData, false, 0},
  };
  const WAYPOINT a = Point(10), b = Point(11), cc = Point(12), d = Locked(13);
  ASSERT_NE(T_NAV_u16WaypointAdd(&d, FALSE, FALSE), NAV_NONE_ID);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    T_NAV_TWR_vDeleteSharedNavData();
    for (const WAYPOINT* w : {&b, &cc}) ASSERT_NE(T_NAV_u16WaypointAdd(w, FALSE, FALSE), NAV_NONE_ID);
    Participate();
    LinkWaypoints({a, b});
    link.regs[51] = 0;
    SetKey(FCID("SGNC"), 3);
    Run(c.choice);
    EXPECT_TRUE(Stored(a));
    EXPECT_TRUE(Stored(b));
    EXPECT_EQ(Stored(cc), c.cKept);
    EXPECT_EQ(LockedCount(), locked0 + 1) << "the locked waypoint stays";
    EXPECT_EQ(Count(link.log, "W 369+17"), c.written);
    EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_FULL);
    EXPECT_EQ(Key(FCID("SGNC")), 0u);
    EXPECT_TRUE(gwnav::s_bIsParticipating);
    // Without the other head on line the link is told to settle its
    // tracking; a run that only read the link tells it nothing.
    EXPECT_EQ(link.log.back(), c.written != 0 ? "W 377 3" : "R 48 14");
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
    windows.clear();
  }
}

// The bus simulator's link (tools/accbus_navdata.py) in a process of its
// own, one request a line (tools/accbus-navdata-serve.py): the sharing
// task's requests go to it as head A's, the other head's changes as head
// B's, and what it holds is read back by content.
class SimulatedLink {
 public:
  using BLOCK = std::vector<U16>;
  using ITEMS = std::pair<std::multiset<BLOCK>, std::multiset<std::pair<BLOCK, std::vector<BLOCK>>>>;
  SimulatedLink() {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    char python[] = "python3", script[] = TESSIX_SOURCE_DIR "/tools/accbus-navdata-serve.py";
    char* argv[] = {python, script, nullptr};
    if (posix_spawn(&pid, "/usr/bin/python3", &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    to = fdopen(toChild[1], "w");
    from = fdopen(fromChild[0], "r");
  }
  ~SimulatedLink() {
    if (to != nullptr) fclose(to);
    if (from != nullptr) fclose(from);
    if (pid > 0) (void)waitpid(pid, nullptr, 0);
  }
  bool Running() const { return pid > 0 && to != nullptr && from != nullptr; }
  std::string Ask(const std::string& line) {
    fprintf(to, "%s\n", line.c_str());
    fflush(to);
    return Line();
  }
  // The other head's writes: values as the registers from start on.
  void Write(U16 start, const BLOCK& values) {
    std::string line = "B W " + std::to_string(start) + " ";
    for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + std::to_string(values[i]);
    EXPECT_EQ(Ask(line), "ok");
  }
  // A route change as the other head writes it at base: the header
  // message (one header, or before and after), the points' messages, the
  // trailer; the link takes the change at the trailer.
  void WriteRoute(U16 base, const std::vector<BLOCK>& headers, const std::vector<std::vector<BLOCK>>& pointSets) {
    std::vector<std::pair<U16, std::vector<BLOCK>>> parts;  // point messages
    U16 m = 1;
    for (const std::vector<BLOCK>& points : pointSets)
      for (size_t from = 0; from < points.size(); from += GW_ROUTE_POINTS_PER_MESSAGE, ++m)
        parts.emplace_back(m, std::vector<BLOCK>(points.begin() + (long)from,
                                                 points.begin() + (long)std::min(points.size(), from + 6)));
    const U16 last = m;
    BLOCK header = {0, last, 0};
    for (const BLOCK& h : headers) header.insert(header.end(), h.begin(), h.end());
    Write(base, header);
    for (const auto& [k, points] : parts) {
      BLOCK message = {k, last, (U16)points.size()};
      for (const BLOCK& b : points) message.insert(message.end(), b.begin(), b.end());
      Write((U16)(base + k), message);
    }
    Write((U16)(base + last), {last, last, 0, 0, 0, 0, 0});
  }
  ITEMS Held() {
    ITEMS held;
    fprintf(to, "DUMP\n");
    fflush(to);
    for (std::string line = Line(); line != "end" && !line.empty(); line = Line()) {
      const size_t bar = line.find('|');
      if (line[0] == 'W') {
        held.first.insert(Values(line.substr(2)));
      } else {
        std::vector<BLOCK> points;
        std::istringstream each(line.substr(bar + 1));
        for (std::string p; std::getline(each, p, ';');) points.push_back(Values(p));
        held.second.emplace(Values(line.substr(2, bar - 2)), points);
      }
    }
    return held;
  }
  static BLOCK Values(const std::string& text) {
    BLOCK v;
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', ' ');
    std::istringstream in(t);
    for (unsigned x; in >> x;) v.push_back((U16)x);
    return v;
  }

 private:
  std::string Line() {
    char* got = nullptr;
    size_t n = 0;
    std::string line;
    if (getline(&got, &n, from) > 0) line = got;
    free(got);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  pid_t pid = -1;
  FILE* to = nullptr;
  FILE* from = nullptr;
};

// Answers the task's requests from the simulated link until `done` holds;
// registers outside its area (the head's mode, the other head's status,
// its attention bits) from the fixture's.
void ServeFrom(SimulatedLink& sim, LINK& link, const std::function<bool()>& done) {
  for (;;) {
    TEST_ACC_REQUEST r;
    if (!NextRequest(&r, done)) return;
    link.log.push_back(r.what);
    SimulatedLink::BLOCK values;
    bool ours = false;
    if (r.values.empty()) {
      const std::string got = sim.Ask("A " + r.what);
      ours = got != "-";
      if (ours) values = SimulatedLink::Values(got);
    } else {
      for (size_t i = 0; i < r.values.size(); ++i) link.regs[(U16)(r.start + i)] = r.values[i];
      EXPECT_EQ(sim.Ask("A " + r.what), "ok");
    }
    TEST_vFillAccessoryReply(r, GW_ADDRESS, [&](U16 reg) {
      if (ours) {
        const size_t i = reg - r.start;
        return i < values.size() ? values[i] : (U16)0;
      }
      return link.regs.count(reg) ? link.regs[reg] : (U16)0;
    });
    ASSERT_EQ(L_MBOX_Send(r.m->replyMailbox, r.m, 3, 0), lsSUCCESS);
  }
}

// A keep choice started as the menu starts it, its run served by the
// simulated link to its end.
void RunAgainst(SimulatedLink& sim, LINK& link, void (*start)(void)) {
  link.log.clear();
  start();
  ASSERT_TRUE(WaitFor([] { return gwnav::s_ptConjunxSync != nullptr; }));
  ServeFrom(sim, link, [] { return gwnav::s_ptConjunxSync == nullptr && !gwnav::s_bLocalSyncInProgress; });
}

// Bounded random changes on both heads while they were apart, then one of
// the keep choices; the link is the simulator's. Each round starts from
// waypoints and routes both held. This head adds, edits and deletes
// waypoints in its store and adds, renames, re-points and deletes routes
// made of its shared waypoints; the other head does the same on the link
// through its windows and route messages, now and then adding a waypoint
// this head added too. A waypoint a route uses on either head is neither
// edited nor deleted (a route holds its points' blocks). Then:
//   "Merge Both Sets of Data": this head and the link hold the same;
//   "Keep Data on this Unit": the link holds what this head held;
//   "Keep Data on the Network": this head holds what the link held (what
//   only this head had is gone or locked, so no longer shared).
// Seeded and repeatable: a failing round prints its choice, seed and steps.
TEST_F(GatewayNavSync, RandomChangesOnBothHeadsThenEachKeepChoiceLeaveThemAsItSays) {
  using BLOCK = SimulatedLink::BLOCK;
  using ITEMS = SimulatedLink::ITEMS;
  struct CHOICE {
    const char* name;
    void (*start)(void);
  };
  const CHOICE choices[] = {{"merge", &T_GATEWAY_NAV_vSelKeepMergedData},
                            {"keep this unit's", &T_GATEWAY_NAV_vSelKeepUnitData},
                            {"keep the network's", &T_GATEWAY_NAV_vSelKeepConjunxData}};
  constexpr unsigned kRounds = 6;
  constexpr int kMostBase = 5, kMostBaseRoutes = 2, kMostChanges = 10, kMostPoints = 4;
  int made = 0;
  // A waypoint neither head held before.
  auto fresh = [&]() {
    WAYPOINT w = Point(0);
    ++made;
    w.u32DateTime += (U32)made;
    w.pt.x += 37 * made;
    snprintf(w.sName, sizeof w.sName, "RND%05d", made);
    return w;
  };
  auto freshRoute = [&](const std::vector<U16>& ids) {
    ROUTE r;
    memset(&r, 0, sizeof r);
    ++made;
    r.vSetCount((U32)ids.size());
    r.u32DateTime = 1710100000u + (U32)made;
    snprintf(r.sName, sizeof r.sName, "RTE%05d", made);
    for (size_t k = 0; k < ids.size(); ++k) r.anWaypoint[k] = ids[k];
    return r;
  };
  auto header = &RouteHeader;
  auto sharedIds = []() {
    std::vector<U16> ids;
    for (U16 i = 0; i < NAV_WAYPOINTS; ++i) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(i);
      if (w != nullptr && w->u8Status() == WP_STATUS_PERMANENT && !w->bWpNotShared()) ids.push_back(i);
    }
    return ids;
  };
  auto sharedRoutes = []() {
    std::vector<U16> slots;
    for (U16 i = 0; i < NAV_ROUTES; ++i)
      if (T_NAV_pGetRoute(i)->nCount() > 0 && T_NAV_TWR_bIsRouteShared(i)) slots.push_back(i);
    return slots;
  };
  auto points = [](const ROUTE& r) {
    std::vector<BLOCK> blocks;
    for (U32 k = 0; k < r.nCount(); ++k) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(r.anWaypoint[k]);
      blocks.push_back(w != nullptr ? Block(*w) : BLOCK());
    }
    return blocks;
  };
  auto heldHere = [&]() {
    ITEMS held;
    for (U16 id : sharedIds()) held.first.insert(Block(*T_NAV_TWR_pGetWaypoint(id)));
    for (U16 slot : sharedRoutes()) held.second.emplace(header(*T_NAV_pGetRoute(slot)), points(*T_NAV_pGetRoute(slot)));
    return held;
  };
  for (unsigned seed = 1; seed <= kRounds; ++seed) {
    const CHOICE& choice = choices[seed % 3];
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return (size_t)std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::vector<std::string> steps;
    T_NAV_TWR_vDeleteSharedNavData();
    SimulatedLink sim;
    ASSERT_TRUE(sim.Running());
    // The other head's items as it holds them: waypoints, and routes as
    // header and points.
    std::vector<WAYPOINT> there, addedHere;
    std::vector<std::pair<ROUTE, std::vector<WAYPOINT>>> routesThere;
    auto addThere = [&](const WAYPOINT& w) {
      BLOCK v = Block(w);
      v.insert(v.end(), {0, 0});
      sim.Write(GW_REG_WAYPOINT_ADDED, v);
      there.push_back(w);
    };
    auto blocksOf = [](const std::vector<WAYPOINT>& ws) {
      std::vector<BLOCK> v;
      for (const WAYPOINT& w : ws) v.push_back(Block(w));
      return v;
    };
    auto addRouteThere = [&](const ROUTE& r, const std::vector<WAYPOINT>& ws) {
      sim.WriteRoute(GW_REG_ROUTE_ADDED, {header(r)}, {blocksOf(ws)});
      routesThere.emplace_back(r, ws);
    };
    auto pointsFrom = [&](size_t n, const std::function<U16(size_t)>& at) {
      std::vector<U16> v;
      const size_t k = 1 + pick(std::min<size_t>(kMostPoints, n));
      for (size_t i = 0; i < k; ++i) v.push_back(at(pick(n)));
      return v;
    };
    // Blocks a route uses on either head: left as they are.
    auto inRoute = [&]() {
      std::set<BLOCK> used;
      for (U16 slot : sharedRoutes())
        for (const BLOCK& b : points(*T_NAV_pGetRoute(slot))) used.insert(b);
      for (const auto& [r, ws] : routesThere)
        for (const WAYPOINT& w : ws) used.insert(Block(w));
      return used;
    };
    const size_t base = pick(kMostBase + 1);
    for (size_t i = 0; i < base; ++i) {
      const WAYPOINT w = fresh();
      ASSERT_NE(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), NAV_NONE_ID);
      addThere(w);
    }
    const size_t baseRoutes = base == 0 ? 0 : pick(kMostBaseRoutes + 1);
    for (size_t i = 0; i < baseRoutes; ++i) {
      const std::vector<U16> ids = sharedIds();
      ROUTE r = freshRoute(pointsFrom(ids.size(), [&](size_t k) { return ids[k]; }));
      std::vector<WAYPOINT> ws;
      for (U32 k = 0; k < r.nCount(); ++k) ws.push_back(*T_NAV_TWR_pGetWaypoint(r.anWaypoint[k]));
      ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NONE_ID);
      addRouteThere(r, ws);
    }
    steps.push_back(std::to_string(base) + " waypoints and " + std::to_string(baseRoutes) + " routes held by both");
    const size_t changes = 1 + pick(kMostChanges);
    for (size_t c = 0; c < changes; ++c) {
      const bool here = pick(2) == 0;
      const bool route = pick(3) == 0;
      const int op = (int)pick(route ? 4 : 3);  // add, edit (rename), delete (re-point)
      const std::set<BLOCK> used = inRoute();
      if (here && route) {
        const std::vector<U16> ids = sharedIds(), slots = sharedRoutes();
        if (ids.empty()) continue;
        if (op == 0 || slots.empty()) {
          ROUTE r = freshRoute(pointsFrom(ids.size(), [&](size_t k) { return ids[k]; }));
          ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NONE_ID);
          steps.push_back(std::string("here: add route ") + r.sName + " of " + std::to_string(r.nCount()));
          continue;
        }
        const U16 slot = slots[pick(slots.size())];
        ROUTE r = *T_NAV_pGetRoute(slot);
        const std::string was = r.sName;
        if (op == 1) {
          snprintf(r.sName, sizeof r.sName, "%s", freshRoute({}).sName);
          ASSERT_TRUE(T_NAV_bSaveRoute(slot, &r, FALSE));
          steps.push_back("here: rename route " + was + " to " + r.sName);
        } else if (op == 2) {
          steps.push_back("here: delete route " + was);
          ASSERT_TRUE(T_NAV_bDeleteRoute(slot, FALSE));
        } else {
          const std::vector<U16> to = pointsFrom(ids.size(), [&](size_t k) { return ids[k]; });
          r.vSetCount((U32)to.size());
          for (size_t k = 0; k < to.size(); ++k) r.anWaypoint[k] = to[k];
          ASSERT_TRUE(T_NAV_bSaveRoute(slot, &r, FALSE));
          steps.push_back("here: route " + was + " now of " + std::to_string(to.size()) + " points");
        }
      } else if (route) {
        if (there.empty()) continue;
        auto pointsThere = [&]() {
          std::vector<WAYPOINT> ws;
          for (U16 k : pointsFrom(there.size(), [](size_t k) { return (U16)k; })) ws.push_back(there[k]);
          return ws;
        };
        if (op == 0 || routesThere.empty()) {
          const std::vector<WAYPOINT> ws = pointsThere();
          const ROUTE r = freshRoute(std::vector<U16>(ws.size(), 0));
          addRouteThere(r, ws);
          steps.push_back(std::string("other head: add route ") + r.sName + " of " + std::to_string(ws.size()));
          continue;
        }
        const size_t i = pick(routesThere.size());
        auto& [r, ws] = routesThere[i];
        const std::string was = r.sName;
        if (op == 1) {
          ROUTE after = r;
          snprintf(after.sName, sizeof after.sName, "%s", freshRoute({}).sName);
          sim.WriteRoute(GW_REG_ROUTE_EDITED, {header(r), header(after)}, {blocksOf(ws)});
          r = after;
          steps.push_back("other head: rename route " + was + " to " + r.sName);
        } else if (op == 2) {
          sim.WriteRoute(GW_REG_ROUTE_DELETED, {header(r)}, {blocksOf(ws)});
          routesThere.erase(routesThere.begin() + (long)i);
          steps.push_back("other head: delete route " + was);
        } else {
          const std::vector<WAYPOINT> to = pointsThere();
          ROUTE after = r;
          after.vSetCount((U32)to.size());
          sim.WriteRoute(GW_REG_ROUTE_MODIFIED, {header(r), header(after)}, {blocksOf(ws), blocksOf(to)});
          r = after;
          ws = to;
          steps.push_back("other head: route " + was + " now of " + std::to_string(to.size()) + " points");
        }
      } else if (here) {
        std::vector<U16> ids;
        for (U16 id : sharedIds())
          if (!used.count(Block(*T_NAV_TWR_pGetWaypoint(id)))) ids.push_back(id);
        if (op == 0 || ids.empty()) {
          const WAYPOINT w = fresh();
          ASSERT_NE(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), NAV_NONE_ID);
          addedHere.push_back(w);
          steps.push_back(std::string("here: add ") + w.sName);
        } else if (op == 1) {
          const U16 id = ids[pick(ids.size())];
          WAYPOINT w = *T_NAV_TWR_pGetWaypoint(id);
          const std::string was = w.sName;
          const WAYPOINT other = fresh();
          memcpy(w.sName, other.sName, sizeof w.sName);
          w.pt = other.pt;
          T_NAV_vSaveWaypoint(id, &w, FALSE, FALSE);
          steps.push_back("here: edit " + was + " to " + w.sName);
        } else {
          const U16 id = ids[pick(ids.size())];
          steps.push_back(std::string("here: delete ") + T_NAV_TWR_pGetWaypoint(id)->sName);
          ASSERT_TRUE(T_NAV_bDeleteWaypoint(id, FALSE));
        }
      } else {
        std::vector<size_t> free;
        for (size_t i = 0; i < there.size(); ++i)
          if (!used.count(Block(there[i]))) free.push_back(i);
        if (op == 0 || free.empty()) {
          // Now and then the other head adds what this head added.
          const bool same = !addedHere.empty() && pick(3) == 0;
          const WAYPOINT w = same ? addedHere[pick(addedHere.size())] : fresh();
          addThere(w);
          steps.push_back(std::string("other head: add ") + w.sName + (same ? " (as here)" : ""));
        } else if (op == 1) {
          WAYPOINT& w = there[free[pick(free.size())]];
          const std::string was = w.sName;
          BLOCK v = Block(w);
          const WAYPOINT other = fresh();
          memcpy(w.sName, other.sName, sizeof w.sName);
          w.pt = other.pt;
          const BLOCK after = Block(w);
          v.insert(v.end(), after.begin(), after.end());
          sim.Write(GW_REG_WAYPOINT_EDITED, v);
          steps.push_back("other head: edit " + was + " to " + w.sName);
        } else {
          const size_t i = free[pick(free.size())];
          steps.push_back(std::string("other head: delete ") + there[i].sName);
          BLOCK v = Block(there[i]);
          v.insert(v.end(), {0, 0});
          sim.Write(GW_REG_WAYPOINT_DELETED, v);
          there.erase(there.begin() + (long)i);
        }
      }
    }
    const ITEMS hereBefore = heldHere(), linkBefore = sim.Held();
    Participate();
    SetKey(FCID("SGNC"), (U32)changes);
    RunAgainst(sim, link, choice.start);
    const ITEMS hereAfter = heldHere(), linkAfter = sim.Held();
    std::string trail = std::string("\n") + choice.name + ", seed " + std::to_string(seed) + ":";
    for (const std::string& step : steps) trail += "\n  " + step;
    auto counts = [](const ITEMS& i) {
      return std::to_string(i.first.size()) + " waypoints, " + std::to_string(i.second.size()) + " routes";
    };
    trail += "\nhere " + counts(hereBefore) + " then " + counts(hereAfter) + "; link " + counts(linkBefore) +
             " then " + counts(linkAfter);
    if (choice.start == &T_GATEWAY_NAV_vSelKeepUnitData) {
      EXPECT_EQ(hereAfter, hereBefore) << trail;
      EXPECT_EQ(linkAfter, hereBefore) << trail;
    } else if (choice.start == &T_GATEWAY_NAV_vSelKeepConjunxData) {
      EXPECT_EQ(hereAfter, linkBefore) << trail;
      EXPECT_EQ(linkAfter, linkBefore) << trail;
    } else {
      EXPECT_EQ(hereAfter.first, linkAfter.first) << trail;
      EXPECT_EQ(hereAfter.second, linkAfter.second) << trail;
    }
    EXPECT_TRUE(gwnav::s_bIsParticipating) << trail;
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
    if (HasFailure()) break;
  }
}

// "Keep Data on this Unit" against the simulated link: a waypoint and a
// route both held stay on the link (this head's write of each takes the
// slot the link held it in), what only the link held goes, what only this
// head held is added.
TEST_F(GatewayNavSync, KeepingThisUnitsDataKeepsOnTheLinkWhatBothHeld) {
  SimulatedLink sim;
  ASSERT_TRUE(sim.Running());
  const WAYPOINT both = Point(1), linkOnly = Point(2), hereOnly = Point(3);
  for (const WAYPOINT* w : {&both, &linkOnly}) {
    std::vector<U16> v = Block(*w);
    v.insert(v.end(), {0, 0});
    sim.Write(GW_REG_WAYPOINT_ADDED, v);
  }
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(1);
  r.u32DateTime = 1710009000u;
  strcpy(r.sName, "BOTH");
  sim.WriteRoute(GW_REG_ROUTE_ADDED, {RouteHeader(r)}, {{Block(both)}});
  r.anWaypoint[0] = T_NAV_u16WaypointAdd(&both, FALSE, FALSE);
  ASSERT_NE(T_NAV_u16WaypointAdd(&hereOnly, FALSE, FALSE), NAV_NONE_ID);
  ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NONE_ID);
  Participate();
  RunAgainst(sim, link, &T_GATEWAY_NAV_vSelKeepUnitData);
  const SimulatedLink::ITEMS held = sim.Held();
  EXPECT_EQ(held.first, (std::multiset<std::vector<U16>>{Block(both), Block(hereOnly)}));
  ASSERT_EQ(held.second.size(), 1u);
  EXPECT_EQ(held.second.begin()->first, RouteHeader(r));
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_FULL);
}

// "Keep Data on the Network" with 25 unmatched shared waypoints removes them
// all, ten a tick; one a stored route uses is locked instead.
TEST_F(GatewayNavSync, KeepingTheNetworksDataRemovesOrLocksTheUnmatched) {
  std::vector<U16> ids;
  for (int i = 0; i < 26; ++i) {
    const WAYPOINT w = Point(100 + i);
    ids.push_back(T_NAV_u16WaypointAdd(&w, FALSE, FALSE));
  }
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(1);
  r.u32DateTime = 5;
  strcpy(r.sName, "LOCAL");
  r.anWaypoint[0] = ids[25];
  const U16 slot = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(slot, NAV_NONE_ID);
  T_NAV_vLockRoute(slot, FALSE);
  Participate();
  LinkWaypoints({});
  Run(&T_GATEWAY_NAV_vSelKeepConjunxData);
  ASSERT_NE(gwnav::s_ptSyncResults, nullptr);
  EXPECT_EQ(gwnav::s_ptSyncResults->u16UnitWayptDels, 25);
  EXPECT_EQ(gwnav::s_ptSyncResults->u16UnitWayptLocks, 1);
  EXPECT_EQ(Shared(), 0);
  EXPECT_EQ(LockedCount(), locked0 + 1);
}

// "Keep Data on this Unit" writes this head's shared waypoints and route,
// then reads the tracking tables in blocks of at most 50 and removes from
// the link every slot it did not write: held (8) and removed (2) slots,
// routes first.
TEST_F(GatewayNavSync, KeepingThisUnitsDataClearsTheRestOfTheLink) {
  const WAYPOINT p = Point(1), q = Point(2), locked = Locked(3);
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(2);
  r.u32DateTime = 7;
  strcpy(r.sName, "MINE");
  r.anWaypoint[0] = T_NAV_u16WaypointAdd(&p, FALSE, FALSE);
  r.anWaypoint[1] = T_NAV_u16WaypointAdd(&q, FALSE, FALSE);
  (void)T_NAV_u16WaypointAdd(&locked, FALSE, FALSE);
  ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NONE_ID);
  Participate();
  link.regs[50] = 3;
  link.regs[51] = 1;
  LinkTracking(120, {{5, 8}, {7, 1}, {9, 2}, {119, 8}}, 3, {{1, 8}, {2, 1}});
  Run(&T_GATEWAY_NAV_vSelKeepUnitData);
  std::vector<std::string> writes;
  for (const std::string& w : link.log)
    if (w.rfind("W 3", 0) == 0 || w.rfind("W 1", 0) == 0 || w.rfind("R 2", 0) == 0) writes.push_back(Shape(w));
  const std::vector<std::string> expected = {
      "W 377+1",   "W 369+17",  "W 369+17",  "W 384+17",  "W 385+33",  "W 386+7",   "R 20480 50",
      "R 20530 50", "R 20580 20", "R 24320 3", "W 16416+1", "W 12293+1", "W 12297+1", "W 12407+1",
      "W 377+1",   "W 377+1"};
  EXPECT_EQ(writes, expected);
  EXPECT_TRUE(Has(link.log, "W 377 2"));
  EXPECT_EQ(link.log.back(), "W 377 3");
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_FULL);
}

// The other head's command 4 starts a tracked run here: its additions are
// read by slot and added (an equal one matched), its removals read and
// removed; a removed route whose point is not here adds no waypoint and
// removes nothing.
TEST_F(GatewayNavSync, TheOtherHeadsCommandStartsATrackedRun) {
  const WAYPOINT kept = Point(1), gone = Point(2), added = Point(3), missing = Point(4);
  ASSERT_NE(T_NAV_u16WaypointAdd(&kept, FALSE, FALSE), NAV_NONE_ID);
  ASSERT_NE(T_NAV_u16WaypointAdd(&gone, FALSE, FALSE), NAV_NONE_ID);
  Participate();
  LinkTracking(4, {{0, 1}, {1, 2}, {2, 1}}, 2, {{1, 2}});
  windows[GW_REG_SLOT_WAYPOINTS + 0] = Block(kept);
  windows[GW_REG_SLOT_WAYPOINTS + 1] = Block(gone);
  windows[GW_REG_SLOT_WAYPOINTS + 2] = Block(added);
  LinkRoute(GW_REG_SLOT_ROUTES + 32, "ELSEWHERE", {kept, missing});
  link.regs[GW_REG_NAVDATA_SYNC_COMMAND] = NDC_START_REMOTE_TRACKED_SYNC;
  link.log.clear();
  ServeCommandedRun();
  for (const char* read : {"R 377 1", "R 20480 4", "R 24320 2", "R 12288 15", "R 12290 15", "R 16416 17",
                           "R 12289 15"})
    EXPECT_TRUE(Has(link.log, read)) << read;
  EXPECT_TRUE(Stored(kept));
  EXPECT_TRUE(Stored(added));
  EXPECT_FALSE(Stored(gone));
  EXPECT_FALSE(Stored(missing)) << "a point of a route being removed was added";
  ASSERT_NE(gwnav::s_ptSyncResults, nullptr);
  EXPECT_EQ(gwnav::s_ptSyncResults->u16UnitWayptAdds, 1);
  EXPECT_EQ(gwnav::s_ptSyncResults->u16UnitWayptDels, 1);
  EXPECT_EQ(gwnav::s_ptSyncResults->u16UnitRouteDels, 0);
  EXPECT_FALSE(Has(link.log, "W 377 1")) << "a tracked run switches no tracking";
  EXPECT_TRUE(gwnav::s_bIsParticipating);
}

// A run whose step fails for good, or that the user cancels, ends as
// failed: the message, connection mode NONE, no longer taking part; the
// link's tracking is still switched off.
TEST_F(GatewayNavSync, AFailedOrCancelledRunEndsParticipation) {
  struct CASE {
    const char* name;
    bool cancel;
  } cases[] = {{"five timeouts", false}, {"cancelled", true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Participate();
    ASSERT_TRUE(gwnav::s_bIsParticipating);
    LinkWaypoints({Point(1), Point(2)});
    link.log.clear();
    T_GATEWAY_NAV_vSelKeepMergedData();
    if (c.cancel) {
      gwnav::s_bAbortLocalSync = TRUE;
    } else {
      // The pre-synchronisation read and the tracking start pass; the first
      // waypoint read fails five times.
      link.faultsOn = "R 4097 15";
      link.faults.assign(5, {0, ERROR_TIMEOUT});
    }
    ServeRun();
    link.faultsOn.clear();
    EXPECT_STREQ(T_GATEWAY_NAV_vGetGatewayMsgBuffer(), "Conjunx Sync Failed--Participation Cancelled");
    EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_NONE);
    EXPECT_FALSE(gwnav::s_bIsParticipating);
    // Cancelled at its first reply, the run never switched tracking on.
    EXPECT_EQ(Has(link.log, "W 377 2"), !c.cancel);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
  }
}

// ------------------------------------------------------------ bulk runs
// The run's writes to the windows, the lists and the command register,
// shaped, without this head's figures (52) and the status reads.
std::vector<std::string> RunWrites(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& w : log)
    if (w.rfind("W ", 0) == 0 && w.rfind("W 52 ", 0) != 0 && w.rfind("W 4 ", 0) != 0 && w.rfind("W 70 ", 0) != 0)
      out.push_back(w);
  return out;
}

// A bulk delete empties the link's route list and then its waypoint list
// from the last position down to 1, one removal a tick; with nothing on
// the link it only switches tracking on and off.
TEST_F(GatewayNavSync, ABulkDeleteEmptiesTheLinkFromTheLastPosition) {
  struct CASE {
    U16 waypoints, routes;
    std::vector<std::string> writes;
  } cases[] = {
      {5, 3, {"W 377 1", "W 8288 3", "W 8256 2", "W 8224 1", "W 4101 5", "W 4100 4", "W 4099 3", "W 4098 2",
              "W 4097 1", "W 377 2", "W 377 3"}},
      {0, 2, {"W 377 1", "W 8256 2", "W 8224 1", "W 377 2", "W 377 3"}},
      {0, 0, {"W 377 1", "W 377 2", "W 377 3"}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.waypoints) + " waypoints, " + std::to_string(c.routes) + " routes");
    Participate();
    link.regs[50] = c.waypoints;
    link.regs[51] = c.routes;
    SetKey(FCID("SGNC"), 5);
    Run([] { T_GATEWAY_NAV_vStartBulkDeleteAll(0); });
    EXPECT_EQ(link.log.front(), "R 50 8") << "the link's figures first";
    EXPECT_EQ(RunWrites(link.log), c.writes);
    EXPECT_EQ(Key(FCID("SGNC")), 0u) << "a good run while taking part settles every offline change";
    EXPECT_TRUE(gwnav::s_bIsParticipating);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
  }
}

// A bulk share removes from the link the routes and then the waypoints
// that became locked (a route as the messages of a deleted route, a
// waypoint through the deletion window) and then writes what became
// shared; with nothing to remove it writes at once, with nothing flagged
// it ends at once; a slot flagged for removal whose waypoint is gone is
// skipped.
TEST_F(GatewayNavSync, ABulkShareRemovesTheLockedThenWritesTheShared) {
  const WAYPOINT a = Point(1), b = Point(2), lockedWp = Locked(3);
  const U16 ia = T_NAV_u16WaypointAdd(&a, FALSE, FALSE), ib = T_NAV_u16WaypointAdd(&b, FALSE, FALSE);
  const U16 il = T_NAV_u16WaypointAdd(&lockedWp, FALSE, FALSE);
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(2);
  r.u32DateTime = 11;
  r.anWaypoint[0] = ia;
  r.anWaypoint[1] = ib;
  strcpy(r.sName, "SHARED");
  const U16 shared = T_NAV_u16RouteAdd(&r);
  strcpy(r.sName, "LOCKED");
  const U16 locked = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(shared, NAV_NONE_ID);
  ASSERT_NE(locked, NAV_NONE_ID);
  T_NAV_vLockRoute(locked, FALSE);
  U16 freed = (U16)(std::max(ia, ib) + 1);
  while (T_NAV_TWR_pGetWaypoint(freed)->u8Status() != WP_STATUS_FREE || freed == il) ++freed;
  const U16 nw = (U16)(std::max({ia, ib, il, freed}) + 1), nr = (U16)(std::max(shared, locked) + 1);
  struct CASE {
    const char* name;
    std::map<U16, U8> waypoints, routes;
    std::vector<std::string> writes;
  } cases[] = {
      {"locks and shares",
       {{ia, 1}, {il, 2}},
       {{shared, 1}, {locked, 2}},
       {"W 377+1", "W 496+17", "W 497+33", "W 498+7", "W 371+17", "W 369+17", "W 384+17", "W 385+33", "W 386+7",
        "W 377+1", "W 377+1"}},
      {"shares only", {{ib, 1}}, {}, {"W 377+1", "W 369+17", "W 377+1", "W 377+1"}},
      {"a freed slot flagged for removal", {{ib, 1}, {freed, 2}}, {}, {"W 377+1", "W 369+17", "W 377+1", "W 377+1"}},
      {"nothing flagged", {}, {}, {"W 377+1", "W 377+1", "W 377+1"}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Participate();
    U8* w = (U8*)calloc(nw, 1);
    U8* rt = (U8*)calloc(nr, 1);
    for (auto [slot, f] : c.waypoints) w[slot] = f;
    for (auto [slot, f] : c.routes) rt[slot] = f;
    Run([&] { T_GATEWAY_NAV_vStartBulkShare(nr, rt, nw, w); });
    EXPECT_EQ(link.log.front(), "W 377 1") << "tracking on at once, no figures read";
    std::vector<std::string> writes;
    for (const std::string& x : RunWrites(link.log)) writes.push_back(Shape(x));
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(link.log.back(), "W 377 3");
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
  }
}

// What an import added and shared (the store's lists) is written to the
// link at once, waypoints before routes; the slots not flagged stay. The
// run takes the screen over (the status up before it gives way to the
// synchronisation view) and ends on its summary.
TEST_F(GatewayNavSync, ABulkAddWritesWhatTheImportAdded) {
  const WAYPOINT a = Point(1), b = Point(2);
  const U16 ia = T_NAV_u16WaypointAdd(&a, FALSE, FALSE);
  (void)T_NAV_u16WaypointAdd(&b, FALSE, FALSE);
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(1);
  r.u32DateTime = 12;
  r.anWaypoint[0] = ia;
  strcpy(r.sName, "IMPORTED");
  const U16 slot = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(slot, NAV_NONE_ID);
  Participate();
  U8* w = (U8*)H_MEMORY_pvMalloc(NAV_WAYPOINTS);
  U8* rt = (U8*)H_MEMORY_pvMalloc(NAV_ROUTES);
  memset(w, 0, NAV_WAYPOINTS);
  memset(rt, 0, NAV_ROUTES);
  w[ia] = 1;
  rt[slot] = 1;
  T_GATEWAY_NAV_vConjunxStatus();
  ASSERT_TRUE(WaitFor([] { return gwnav::s_eNavDataViewState == GWNAVDATA_STATUS_VIEW; }));
  Run([&] { T_GATEWAY_NAV_vStartBulkAdd(1, w, 1, rt); });
  EXPECT_EQ(gwnav::s_eNavDataViewState, GWNAVDATA_SYNC_COMPLETE);
  std::vector<std::string> writes;
  for (const std::string& x : RunWrites(link.log)) writes.push_back(Shape(x));
  const std::vector<std::string> expected = {"W 377+1", "W 369+17", "W 384+17", "W 385+18",
                                             "W 386+7", "W 377+1",  "W 377+1"};
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(link.log.front(), "W 377 1");
}

// A waypoint the link asks to remove is looked up, and removed or locked,
// under the navigation-data lock: no route can take it in between.
std::vector<bool> s_held;
void vNoteLock(U16, U16) { s_held.push_back(L_MUTEX_GetOwnerTaskID(RES_NAV_DATA) == L_TASK_GetMyID()); }
TEST_F(GatewayNavSync, ARemovalAskedByTheLinkHoldsTheNavigationDataLock) {
  const WAYPOINT a = Point(1);
  const U16 id = T_NAV_u16WaypointAdd(&a, FALSE, FALSE);
  s_held.clear();
  T_NAV_GROUP_vDeleteAllInstancesFromGroup_Install(&vNoteLock);
  EXPECT_FALSE(T_GATEWAY_NAV_bRemoveOrLockWaypoint(id, FALSE));
  T_NAV_GROUP_vDeleteAllInstancesFromGroup_Install(nullptr);
  EXPECT_FALSE(Stored(a));
  ASSERT_FALSE(s_held.empty());
  for (bool h : s_held) EXPECT_TRUE(h);
  EXPECT_NE(L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), L_TASK_GetMyID()) << "and given back";
}

// "Delete all shared": refused while navigating (the note, nothing asked);
// otherwise asked with the text for a head that takes part or not, and
// the yes answer deletes the shared items here, keeps the locked ones and,
// while taking part, has the link and the other head delete theirs
// (376 := 2).
std::string s_asked, s_noted;
void (*s_pfYes)(void) = nullptr;
void vAsk(const char* text, void (*yes)(void), void (*)(void)) {
  s_asked = text;
  s_pfYes = yes;
}
void vNoteText(DB_TEXT_RECORD text, const char*, BOOLEAN) { s_noted = text[0]; }
TEST_F(GatewayNavSync, DeletingAllSharedDataIsAskedAndReachesTheLink) {
  struct CASE {
    const char* name;
    U32 navigating;
    bool participating;
    const char* asked;
  } cases[] = {
      {"navigating", 1, true, ""},
      {"taking part", 0, true,
       "Delete All Shared Waypoints from this control head, the Conjunx, and any participating control heads?"},
      {"not taking part", 0, false,
       "This will delete all data marked as shared.  Locked data will not be affected.  Continue?"},
  };
  T_NAV_DATA_vQueueConfirmation_Install(&vAsk);
  T_NAV_vSetNavUINote_Install(&vNoteText);
  const WAYPOINT a = Point(1), locked = Locked(2);
  ASSERT_NE(T_NAV_u16WaypointAdd(&locked, FALSE, FALSE), NAV_NONE_ID);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    if (!Stored(a)) ASSERT_NE(T_NAV_u16WaypointAdd(&a, FALSE, FALSE), NAV_NONE_ID);
    link.regs[64] = c.participating ? CONJUNX_CONNECT_FULL : CONJUNX_CONNECT_NONE;
    link.regs[65] = 0;
    Found();
    ASSERT_TRUE(WaitFor([&] { return (T_GATEWAY_NAV_bIsParticipating() != FALSE) == c.participating; }));
    SetKey(FCID("INIP"), c.navigating);
    s_asked.clear();
    s_noted.clear();
    s_pfYes = nullptr;
    T_GATEWAY_NAV_vDeleteSharedNavData();
    EXPECT_EQ(s_asked, c.asked);
    EXPECT_EQ(!s_noted.empty(), c.navigating != 0);
    if (s_pfYes != nullptr) {
      std::atomic<bool> done{false};
      std::thread yes([&] {
        s_pfYes();
        done = true;
      });
      Serve(link, [&] { return done.load(); });
      yes.join();
    }
    EXPECT_EQ(Stored(a), c.navigating != 0);
    EXPECT_EQ(LockedCount(), locked0 + 1) << "the locked waypoint stays";
    EXPECT_EQ(Has(link.log, "W 376 2"), c.participating && c.navigating == 0);
    SetKey(FCID("INIP"), 0);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
    link.log.clear();
  }
  T_NAV_DATA_vQueueConfirmation_Install(nullptr);
  T_NAV_vSetNavUINote_Install(nullptr);
}

}  // namespace

// A head whose mode is still open compares its data with the link's by
// hash at start-up. Only what a full run would send counts as this head's
// own: the locked waypoints and route and the free slots below the highest
// used one do not. A link hash of 0 or 0xFFFF marks no item; a link hash
// that only a locked item here carries is the link's own; a link copy of a
// hash already matched is matched too. What an earlier run left is freed.
TEST_F(GatewayNavSync, TheHashComparisonCountsOnlyWhatARunWouldSend) {
  const WAYPOINT a = Point(1), b = Point(2), c = Locked(3);
  const U16 sa = T_NAV_u16WaypointAdd(&a, FALSE, FALSE);
  ASSERT_NE(sa, NAV_NONE_ID);
  const U16 sb = T_NAV_u16WaypointAdd(&b, FALSE, FALSE);
  ASSERT_NE(sb, NAV_NONE_ID);
  const U16 sc = T_NAV_u16WaypointAdd(&c, FALSE, FALSE);
  ASSERT_NE(sc, NAV_NONE_ID);
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.u32DateTime = 1710009000u;
  snprintf(r.sName, sizeof r.sName, "%s", "SAME");
  r.vSetCount(2);
  r.anWaypoint[0] = sa;
  r.anWaypoint[1] = sb;
  const U16 rs = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(rs, NAV_NONE_ID);
  ROUTE kept = r;
  snprintf(kept.sName, sizeof kept.sName, "%s", "KEPT");
  kept.vSetRtNotShared(TRUE);
  ASSERT_NE(T_NAV_u16RouteAdd(&kept), NAV_NONE_ID);
  const U16 ha = T_NAV_TWR_pu16GetWaypointsHash()[sa], hc = T_NAV_TWR_pu16GetWaypointsHash()[sc];
  // The link's slot hashes (the route's as this head's own ids give it,
  // from equal slot layouts).
  const std::vector<U16> wh = {ha, 0, 0xFFFF, hc, 0x1234, ha};
  const std::vector<U16> rh = {T_NAV_TWR_u16HashRoute(T_NAV_pGetRoute(rs)), 0x4321};
  link.regs[50] = 3;
  link.regs[51] = 1;
  link.regs[56] = (U16)wh.size();
  link.regs[57] = (U16)rh.size();
  for (size_t i = 0; i < wh.size(); ++i) link.regs[(U16)(GW_REG_WAYPT_HASHES + i)] = wh[i];
  for (size_t i = 0; i < rh.size(); ++i) link.regs[(U16)(GW_REG_ROUTE_HASHES + i)] = rh[i];
  link.regs[64] = CONJUNX_CONNECT_UNKNOWN;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
  ASSERT_TRUE(WaitFor([] { return gwnav::s_bGatewayFound != FALSE; }));
  Serve(link, [] { return gwnav::s_bStartupComplete && gwnav::s_ptConjunxSync == nullptr; });
  EXPECT_TRUE(Has(link.log, "R 24576 6"));
  EXPECT_TRUE(Has(link.log, "R 28416 2"));
  EXPECT_EQ(gwnav::s_UnitUniqueWypts, 1) << "B only";
  EXPECT_EQ(gwnav::s_ConjunxUniqueWypts, 2) << "the locked one's hash and 0x1234";
  EXPECT_EQ(gwnav::s_UnitUniqueRtes, 0);
  EXPECT_EQ(gwnav::s_ConjunxUniqueRtes, 1);
  EXPECT_EQ(gwnav::s_ptSyncResults, nullptr);
  EXPECT_EQ(gwnav::s_tLocalConnection, (U32)CONJUNX_CONNECT_UNKNOWN) << "the mode stays open";
  EXPECT_EQ(Count(link.log, "W 377+1"), 0u) << "the comparison writes no command";
}

// A participating head whose link changed since they last agreed compares
// the data at start-up before it offers the synchronisation menu, whose
// choices rest on those counts: two shared waypoints here only and room for
// one on the link leave only "Keep Data on the Network" (without the
// comparison all four were offered from counts of 0).
TEST_F(GatewayNavSync, AParticipatingHeadsSyncMenuRestsOnTheComparison) {
  FoundChanged();
  Serve(link, [] { return gwnav::s_bStartupComplete && gwnav::s_ptConjunxSync == nullptr; });
  ASSERT_TRUE(WaitFor([] { return gwnav::s_eNavDataViewState == GWNAVDATA_SYNC_MENU; }));
  EXPECT_TRUE(Has(link.log, "R 50 8")) << "the comparison read the link's figures";
  EXPECT_EQ(gwnav::s_UnitUniqueWypts, 2);
  std::vector<std::string> lines;
  for (int i = 0; i < gwnav::s_CurMenuCtrl.numItems; ++i) lines.emplace_back(gwnav::s_CurMenuCtrl.pMenuItem[i]->pString);
  EXPECT_EQ(lines, (std::vector<std::string>{"Keep Data on the Network", "Return to Previous Menu"}));
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_FULL) << "the mode waits for the choice";
  T_GATEWAY_NAV_vRemoveNavDataView();
}

// A head that meets the other head's run at start-up finishes its start-up
// when that run ends: at once when it does not take part, three ticks after
// the end notice when it does.
TEST_F(GatewayNavSync, AStartUpThatMeetsTheOtherHeadsRunEndsWithIt) {
  struct CASE {
    const char* name;
    U16 mode;
  } cases[] = {{"not taking part", CONJUNX_CONNECT_NONE}, {"taking part", CONJUNX_CONNECT_FULL}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link.regs[64] = c.mode;
    link.regs[65] = 0x0001 | (CONJUNX_CONNECT_FULL << 1) | 0x0100;  // on line, taking part, in a run
    SetKey(FCID("SGSQ"), 0);
    SetKey(FCID("SGNC"), 0);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return gwnav::s_bGatewayFound != FALSE; }));
    Serve(link, [] { return gwnav::s_bRemoteSyncInProgress != FALSE; });
    EXPECT_FALSE(gwnav::s_bStartupComplete);
    PostData(GW_ND_Remote_SyncStatus, {0});
    Serve(link, [] { return gwnav::s_bStartupComplete != FALSE; });
    EXPECT_FALSE(gwnav::s_bRemoteSyncInProgress);
    EXPECT_EQ(Key(FCID("CNLC")), (U32)c.mode);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
    T_GATEWAY_NAV_vRemoveNavDataView();
  }
}

// The choice menus' keys reach the sharing task's mailbox, and the choice
// runs there. An open head is offered the setup menu after the comparison;
// "Fully participate" with a link that changed since the last agreement
// leads to the synchronisation menu; "Keep Data on this Unit" asks first,
// and confirmed its run writes this head's waypoint and ends taking part.
// EXIT in a menu stops participating.
class GatewayNavMenus : public GatewayNavSync {
 protected:
  // A view up for a sharing screen to take the place of (the case's
  // database names none).
  static void ChartInView() { SetKey(FCID("CVEW"), (U32)CHART_VIEW_PRIORITY); }
  // An open head meets a link holding sequence 7; its setup menu is up.
  void Join() {
    link.regs[48] = 0;
    link.regs[49] = 7;
    link.regs[64] = CONJUNX_CONNECT_UNKNOWN;
    SetKey(FCID("SGSQ"), 3);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return gwnav::s_bGatewayFound != FALSE; }));
    Serve(link, [] { return gwnav::s_bStartupComplete && gwnav::s_ptConjunxSync == nullptr; });
    ASSERT_TRUE(InState(GWNAVDATA_SETUP_MENU));
    link.log.clear();
  }
};

// The screen-shot switch (SCSC) is put aside from the run's start until
// the sharing screens close.
TEST_F(GatewayNavMenus, AKeepChoiceRunsOnTheSharingTask) {
  const WAYPOINT a = Point(1);
  ASSERT_NE(T_NAV_u16WaypointAdd(&a, FALSE, FALSE), NAV_NONE_ID);
  SetKey(FCID("SCSC"), 3);
  Join();
  EXPECT_EQ(gwnav::s_CurMenuCtrl.numItems, 4);
  Press(KEY_MASK_CURSOR, CURSOR_EAST);  // "Fully participate in the network"
  ASSERT_TRUE(InState(GWNAVDATA_SYNC_MENU));
  EXPECT_STREQ(gwnav::s_CurMenuCtrl.pMenuItem[1]->pString, "Keep Data on this Unit");
  Press(KEY_MASK_CURSOR, CURSOR_SOUTH);
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  ASSERT_TRUE(InState(GWNAVDATA_OVERWRITE_NETWORK));
  Press(KEY_MASK_CURSOR, CURSOR_WEST);
  ASSERT_TRUE(InState(GWNAVDATA_SYNC_MENU));
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  ASSERT_TRUE(InState(GWNAVDATA_OVERWRITE_NETWORK));
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  ServeRun();
  EXPECT_TRUE(Has(link.log, "W 377 1"));
  EXPECT_EQ(Count(link.log, "W 369+17"), 1u) << "this head's waypoint written";
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_FULL);
  // The run ends on its summary; EXIT leaves the synchronisation view, and
  // EXIT there (no run, the other head off line) closes it without a word
  // to the other head.
  ASSERT_TRUE(InState(GWNAVDATA_SYNC_COMPLETE));
  EXPECT_NE(gwnav::s_ptSyncResults, nullptr);
  EXPECT_EQ(Key(FCID("SCSC")), 0u) << "put aside while the screens are up";
  Press(KEY_MASK_EXIT);
  ASSERT_TRUE(InState(GWNAVDATA_SYNC_VIEW));
  EXPECT_EQ(gwnav::s_ptSyncResults, nullptr) << "the results go with the summary";
  Press(KEY_MASK_EXIT);
  ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
  EXPECT_EQ(Count(link.log, "W 377 5"), 0u);
  EXPECT_TRUE(WaitFor([] { return Key(FCID("SCSC")) == 3u; })) << "given back when they close";
}

// EXIT while a run is under way asks first: "No" goes back and the run goes
// on, "Yes" goes back too and the run fails at its next reply, ending
// participation.
TEST_F(GatewayNavMenus, ExitDuringARunAsksBeforeCancelling) {
  const WAYPOINT a = Point(1);
  ASSERT_NE(T_NAV_u16WaypointAdd(&a, FALSE, FALSE), NAV_NONE_ID);
  Join();
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  ASSERT_TRUE(InState(GWNAVDATA_SYNC_MENU));
  Press(KEY_MASK_CURSOR, CURSOR_EAST);  // "Merge Both Sets of Data"
  Serve(link, [] { return gwnav::s_eNavDataViewState == GWNAVDATA_SYNC_VIEW; }, &windows);
  for (CURSOR_POSITION answer : {CURSOR_WEST, CURSOR_EAST}) {
    Press(KEY_MASK_EXIT);
    ASSERT_TRUE(InState(GWNAVDATA_CONFIRM_3));
    Press(KEY_MASK_CURSOR, answer);
    ASSERT_TRUE(InState(GWNAVDATA_SYNC_VIEW));
    EXPECT_EQ(gwnav::s_bLocalSyncInProgress, TRUE);
  }
  ServeRun();
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_NONE);
  EXPECT_STREQ(T_GATEWAY_NAV_vGetGatewayMsgBuffer(), "Conjunx Sync Failed--Participation Cancelled");
  EXPECT_TRUE(InState(GWNAVDATA_SYNC_COMPLETE));
}

// A line that starts a run gives the screen to the run at once: EXIT
// before the run's first replies asks the run's question, as during the
// run, and does not act on the menu (stop taking part and close the
// screen while the run goes on). Each case chooses its lines from the
// setup menu on; "Yes" answers an overwrite question.
TEST_F(GatewayNavMenus, ExitBeforeTheRunsFirstRepliesAsksTheRunsQuestion) {
  const WAYPOINT a = Point(1);
  ASSERT_NE(T_NAV_u16WaypointAdd(&a, FALSE, FALSE), NAV_NONE_ID);
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"send once", {"Send shared data once"}},
      {"receive once", {"Receive shared data once"}},
      {"merge", {"Fully participate in the network", "Merge Both Sets of Data"}},
      {"keep this unit's", {"Fully participate in the network", "Keep Data on this Unit", "Yes"}},
      {"keep the network's", {"Fully participate in the network", "Keep Data on the Network", "Yes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Join();
    for (const std::string& line : c.lines) {
      if (line != "Yes") {
        const GWNAVDATA_VIEW_STATE menu = T_GATEWAY_NAV_eViewState();
        // Down to the line, then chosen.
        for (int i = 0; i < 4 && strcmp(gwnav::s_CurMenuCtrl.pMenuItem[gwnav::s_CurMenuCtrl.nCurPos]->pString,
                                        line.c_str()) != 0;
             ++i) {
          const S8 at = gwnav::s_CurMenuCtrl.nCurPos;
          Press(KEY_MASK_CURSOR, CURSOR_SOUTH);
          ASSERT_TRUE(WaitFor([at] { return gwnav::s_CurMenuCtrl.nCurPos != at; }));
        }
        ASSERT_STREQ(gwnav::s_CurMenuCtrl.pMenuItem[gwnav::s_CurMenuCtrl.nCurPos]->pString, line.c_str());
        Press(KEY_MASK_CURSOR, CURSOR_EAST);
        if (&line != &c.lines.back())
          ASSERT_TRUE(WaitFor([menu] { return T_GATEWAY_NAV_eViewState() != menu; })) << line;
      } else {
        Press(KEY_MASK_CURSOR, CURSOR_EAST);
      }
    }
    // The run's first request waits unanswered: the key comes in the gap.
    ASSERT_TRUE(WaitFor([] { return gwnav::s_ptConjunxSync != nullptr; }));
    ASSERT_EQ(gwnav::s_tSyncMode, SYNC_NOT_RUNNING);
    Press(KEY_MASK_EXIT);
    ASSERT_TRUE(InState(GWNAVDATA_CONFIRM_3));
    EXPECT_EQ(gwnav::s_bLocalSyncInProgress, TRUE);
    // The question stays up while the run gets under way.
    Serve(link, [] { return gwnav::s_tSyncMode != SYNC_NOT_RUNNING; }, &windows);
    EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_CONFIRM_3);
    Press(KEY_MASK_CURSOR, CURSOR_WEST);  // "No": the run goes on
    ASSERT_TRUE(InState(GWNAVDATA_SYNC_VIEW));
    ServeRun();
    EXPECT_TRUE(InState(GWNAVDATA_SYNC_COMPLETE)) << "the run ends on its summary";
    // The link lost closes the screens for the next case.
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] {
      return !gwnav::s_bGatewayFound && !gwnav::s_bNavDataInProgress && gwnav::s_eNavDataViewState == GWNAVDATA_NO_VIEW;
    }));
    TEST_vDrainAccessoryMail(LINK_STANDIN);
    link = {};
    windows.clear();
  }
}

TEST_F(GatewayNavMenus, ExitStopsParticipating) {
  Join();
  Press(KEY_MASK_EXIT);
  ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_NONE);
  EXPECT_EQ(Count(link.log, "W 377+1"), 0u);
}

// ------------------------------------------------------------ the main menu
// The link's items in the "Conjunx" sub menu as the menu task receives
// them (a stand-in's mailbox in TMNU), and their actions run as the menu
// task runs them.
class GatewayNavMainMenu : public GatewayNavMenus {
 protected:
  static constexpr MBOX MENU_STANDIN = M_RADAR;
  void SetUp() override {
    GatewayNavMenus::SetUp();
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), MENU_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    TEST_MenuItems(MENU_STANDIN);
    SetKey(FCID("SGSQ"), 0);
    SetKey(FCID("SGNC"), 0);
  }
  void TearDown() override {
    GatewayNavMenus::TearDown();
    T_GATEWAY_NAV_vRemoveNavDataView();
    H_DATABASE_vDeleteEntry(FCID("TMNU"));
    TEST_MenuItems(MENU_STANDIN);
  }
  // The items sent since the last look, in order; their actions kept.
  std::vector<std::string> Items() { return TEST_MenuItems(MENU_STANDIN, nullptr, &actions); }
  // Runs the item's action as the menu task does.
  void Choose(const std::string& item) {
    ASSERT_TRUE(actions.count(item)) << item;
    actions[item]();
  }
  // The last word of the items on the participation item: the one shown.
  static std::string Participation(const std::vector<std::string>& items) {
    std::string shown;
    for (const std::string& i : items)
      if (i == "+Start Participating]Conjunx" || i == "+Stop Participating]Conjunx") shown = i.substr(1, i.find(']') - 1);
    return shown;
  }
  // The driver's mailbox emptied: whether the erase was asked of it.
  static bool Erased() {
    bool got = false;
    while (void* p = L_MBOX_Receive(M_GATEWAY)) {
      auto* m = (GATEWAY_DATA_MESSAGE*)p;
      if (m->msg.Cmd == CMD_ID_GATEWAY_DATA && m->datatype == GW_ND_Erase_Conjunx) got = true;
      if (m->msg.Cmd == CMD_ID_GATEWAY_DATA) H_MEMORY_vFree(m->gwdata);
      H_MEMORY_vFree(p);
    }
    return got;
  }
  std::map<std::string, MENU_ACTION_FUNC> actions;
};

// The start-up gives the sub menu its status and erase items and the
// participation item of the mode the link keeps for this head.
TEST_F(GatewayNavMainMenu, TheStartUpOffersTheItemsOfTheModeKept) {
  struct CASE {
    U16 mode;
    const char* item;
  } cases[] = {{CONJUNX_CONNECT_NONE, "Start Participating"}, {CONJUNX_CONNECT_FULL, "Stop Participating"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.item);
    link.regs[64] = c.mode;
    Found();
    const std::vector<std::string> items = Items();
    for (const char* i : {"+Conjunx Status]Conjunx", "+Erase Conjunx]Conjunx"})
      EXPECT_TRUE(Has(items, i)) << i;
    EXPECT_EQ(Participation(items), c.item);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
    // The link lost: the items of a head that takes no part.
    ASSERT_TRUE(WaitFor([&] { return Participation(Items()) == "Start Participating"; }));
  }
}

// "Start Participating" compares the data and asks how to take part;
// choosing full participation turns the item into "Stop Participating",
// which ends taking part and turns it back.
TEST_F(GatewayNavMainMenu, StartAndStopParticipatingFromTheMenu) {
  link.regs[64] = CONJUNX_CONNECT_NONE;
  Found();
  (void)Items();
  Choose("Start Participating");
  Serve(link, [] { return gwnav::s_eNavDataViewState == GWNAVDATA_SETUP_MENU && gwnav::s_ptConjunxSync == nullptr; },
        &windows);
  EXPECT_TRUE(Has(link.log, "R 50 8")) << "the link's figures read for the comparison";
  EXPECT_EQ(gwnav::s_CurMenuCtrl.numItems, 4);
  Press(KEY_MASK_CURSOR, CURSOR_EAST);  // "Fully participate in the network"
  ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
  ASSERT_TRUE(WaitFor([] { return gwnav::s_bIsParticipating != FALSE; }));
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_FULL);
  EXPECT_EQ(Participation(Items()), "Stop Participating");
  Choose("Stop Participating");
  ASSERT_TRUE(WaitFor([] { return !gwnav::s_bIsParticipating; }));
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_NONE);
  EXPECT_EQ(Participation(Items()), "Start Participating");
}

// "Conjunx Status" lays the status screen over every view until EXIT;
// "Erase Conjunx" asks twice, "No" to either leaves the link alone, "Yes"
// to both has the driver erase it; without the link the item does nothing.
TEST_F(GatewayNavMainMenu, StatusAndEraseOpenTheirScreens) {
  link.regs[64] = CONJUNX_CONNECT_FULL;
  Found();
  (void)Items();
  const U32 view = Key(FCID("CVEW"));
  Choose("Conjunx Status");
  EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_STATUS_VIEW);
  EXPECT_EQ(Key(FCID("CVEW")), view) << "laid over the view, not in its place";
  Press(KEY_MASK_EXIT);
  ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
  (void)Erased();
  struct CASE {
    const char* name;
    std::vector<CURSOR_POSITION> answers;
    bool erase;
  } cases[] = {{"no to the first", {CURSOR_WEST}, false},
               {"no to the second", {CURSOR_EAST, CURSOR_WEST}, false},
               {"yes to both", {CURSOR_EAST, CURSOR_EAST}, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Choose("Erase Conjunx");
    EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_CONFIRM_1);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      Press(KEY_MASK_CURSOR, c.answers[i]);
      if (i + 1 < c.answers.size()) ASSERT_TRUE(InState(GWNAVDATA_CONFIRM_2));
    }
    ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
    if (c.erase) {
      ASSERT_TRUE(WaitFor([] { return !gwnav::s_bRemoteOnLine && gwnav::s_tRemoteConnection == CONJUNX_CONNECT_UNKNOWN; }));
    }
    EXPECT_EQ(Erased(), c.erase);
  }
  (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
  ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
  Choose("Erase Conjunx");
  EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_NO_VIEW) << "no link, nothing to erase";
}

// ------------------------------------------------------------ the other head gone
// The other head goes off line in the middle of its run. When the last run
// here was its own (a tracked run its command started), this head takes
// over what it changed with a tracked run of its own, started here; when
// the last run was started here, the other head's run only ends.
TEST_F(GatewayNavSync, TheOtherHeadLeavingDuringItsRun) {
  struct CASE {
    const char* name;
    bool lastRunHere;
  } cases[] = {{"last run the other head's", false}, {"last run started here", true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const WAYPOINT added = Point(60 + (int)c.lastRunHere);
    Participate();
    LinkTracking(0, {}, 0, {});
    if (c.lastRunHere) {
      Run([] { T_GATEWAY_NAV_vStartBulkDeleteAll(0); });
    } else {
      link.regs[GW_REG_NAVDATA_SYNC_COMMAND] = NDC_START_REMOTE_TRACKED_SYNC;
      ServeCommandedRun();
    }
    ASSERT_EQ(T_GATEWAY_NAV_bLastRunStartedHere(), c.lastRunHere ? TRUE : FALSE);
    // The other head on line, taking part, and in a run.
    link.regs[65] = 0x0001 | (CONJUNX_CONNECT_FULL << 1);
    SetKey(FCID("RONL"), 1);
    Serve(link, [] { return gwnav::s_bRemoteParticipating != FALSE; });
    PostData(GW_ND_Remote_SyncStatus, {1});
    Serve(link, [] { return gwnav::s_bRemoteSyncInProgress != FALSE; });
    // What it wrote to the link before it left.
    LinkTracking(2, {{1, 1}}, 0, {});
    windows[GW_REG_SLOT_WAYPOINTS + 1] = Block(added);
    link.log.clear();
    SetKey(FCID("RONL"), 0);
    if (c.lastRunHere) {
      Serve(link, [] { return !gwnav::s_bRemoteSyncInProgress; }, &windows);
      EXPECT_FALSE(Has(link.log, "R 20480 2")) << "no tracked run";
      EXPECT_FALSE(Stored(added));
    } else {
      Serve(link, [] { return gwnav::s_ptConjunxSync != nullptr; }, &windows);
      ServeRun();
      EXPECT_TRUE(Has(link.log, "R 20480 2"));
      EXPECT_TRUE(Stored(added));
      ASSERT_NE(gwnav::s_ptSyncResults, nullptr);
      EXPECT_TRUE(gwnav::s_ptSyncResults->bLocallyInitiated);
      EXPECT_EQ(gwnav::s_ptSyncResults->u16UnitWayptAdds, 1);
      EXPECT_TRUE(Has(link.log, "W 377 3")) << "the other head is gone: no tracked run asked of it";
      EXPECT_FALSE(gwnav::s_bRemoteSyncInProgress);
    }
    // The other head's figures forgotten.
    EXPECT_FALSE(gwnav::s_bRemoteOnLine);
    EXPECT_EQ(gwnav::s_tRemoteConnection, (U32)CONJUNX_CONNECT_UNKNOWN);
    EXPECT_EQ(gwnav::s_ConjunxStatus.u2MaxWaypoints, GW_MAX_WAYPOINTS);
    EXPECT_TRUE(gwnav::s_bIsParticipating);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
    link.regs.clear();
    windows.clear();
  }
}

// ------------------------------------------------------------ bulk runs on screen
// A bulk run takes the current view's place with the synchronisation view
// and ends on its summary; EXIT twice gives the view back.
TEST_F(GatewayNavMenus, ABulkRunShowsOnTheSynchronisationView) {
  ChartInView();
  Participate();
  link.regs[50] = 2;
  const U32 view = Key(FCID("CVEW"));
  Run([] { T_GATEWAY_NAV_vStartBulkDeleteAll(0); });
  EXPECT_EQ(Key(FCID("CVEW")), (U32)GATEWAY_MENU_LAYER);
  ASSERT_TRUE(InState(GWNAVDATA_SYNC_COMPLETE));
  ASSERT_NE(gwnav::s_ptSyncResults, nullptr);
  Press(KEY_MASK_EXIT);
  ASSERT_TRUE(InState(GWNAVDATA_SYNC_VIEW));
  Press(KEY_MASK_EXIT);
  ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
  EXPECT_EQ(Key(FCID("CVEW")), view);
}

// A failed run's message goes to the alarm task (its mailbox in TALR) as
// the link's silent message; a second message first clears the first,
// unless the user cancelled it (the alarm task's cancel call).
TEST_F(GatewayNavSync, AFailedRunsMessageIsShown) {
  constexpr MBOX ALARM_STANDIN = M_RADAR;
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  ALARM_CALLBACK* cancel = nullptr;
  const auto alarms = [&cancel] {
    std::vector<std::string> out;
    while (void* p = L_MBOX_Receive(ALARM_STANDIN)) {
      const auto* g = (const GENERIC_MESSAGE*)p;
      if (g->Cmd == CMD_ID_SET_ALARM) {
        const auto* a = (const ALARM_SET_MESSAGE*)p;
        EXPECT_EQ(a->Priority, GATEWAY_UI_ALARM);
        EXPECT_EQ(a->InitialToneID, TONE_USE_CUSTOM) << "silent";
        EXPECT_NE(a->pFunctionAlarmCancel, nullptr);
        cancel = a->pFunctionAlarmCancel;
        out.push_back(std::string("set ") + a->pMessageString);
      } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
        out.push_back("clear");
      }
      H_MEMORY_vFree(p);
    }
    return out;
  };
  (void)alarms();
  const std::string set = "set Conjunx Sync Failed--Participation Cancelled";
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    Participate();
    link.log.clear();
    T_GATEWAY_NAV_vSelKeepMergedData();
    gwnav::s_bAbortLocalSync = TRUE;
    ServeRun();
    const std::vector<std::string> got = alarms();
    if (run == 0) {
      // Whatever an earlier case left up goes first.
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.back(), set);
    } else if (run == 1) {
      EXPECT_EQ(got, (std::vector<std::string>{"clear", set}));
      ASSERT_NE(cancel, nullptr);
      cancel();
    } else {
      EXPECT_EQ(got, std::vector<std::string>{set}) << "a message the user cancelled is not cleared";
    }
    (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return !gwnav::s_bGatewayFound; }));
    T_GATEWAY_NAV_vRemoveNavDataView();
  }
  H_DATABASE_vDeleteEntry(FCID("TALR"));
}

// The link lost while a sharing screen stands in the view's place: the
// screen closes and the view it replaced comes back.
TEST_F(GatewayNavMenus, ALinkLostGivesTheViewBack) {
  ChartInView();
  Participate();
  const U32 view = Key(FCID("CVEW"));
  Run([] { T_GATEWAY_NAV_vStartBulkDeleteAll(0); });
  ASSERT_TRUE(InState(GWNAVDATA_SYNC_COMPLETE));
  EXPECT_EQ(Key(FCID("CVEW")), (U32)GATEWAY_MENU_LAYER);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), FALSE, P_NORMAL);
  ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
  EXPECT_EQ(Key(FCID("CVEW")), view);
}

// ------------------------------------------------------------ one run at a time
// "Start Participating" chosen again while the first choice's comparison
// runs starts no second one (it would take over the first one's record):
// the link's figures are read once and the setup menu comes once.
TEST_F(GatewayNavMainMenu, StartParticipatingTwiceComparesOnce) {
  link.regs[64] = CONJUNX_CONNECT_NONE;
  Found();
  (void)Items();
  Choose("Start Participating");
  ASSERT_TRUE(WaitFor([] { return gwnav::s_ptConjunxSync != nullptr; }));
  Choose("Start Participating");
  Serve(link, [] { return gwnav::s_eNavDataViewState == GWNAVDATA_SETUP_MENU && gwnav::s_ptConjunxSync == nullptr; },
        &windows);
  EXPECT_EQ(Count(link.log, "R 50 8"), 1u) << "one comparison";
  EXPECT_EQ(gwnav::s_CurMenuCtrl.numItems, 4);
}

// The other head's command 4 read while the start-up's comparison runs
// starts no tracked run over it: the comparison ends in the
// synchronisation menu with its own counts.
TEST_F(GatewayNavSync, ARunAskedForDuringTheComparisonIsNotStarted) {
  FoundChanged();
  // The comparison's first read waits while the command is read.
  TEST_ACC_REQUEST figures = ServeUntilAsked(link, "R 50 8");
  ASSERT_EQ(figures.what, "R 50 8");
  link.regs[GW_REG_NAVDATA_SYNC_COMMAND] = NDC_START_REMOTE_TRACKED_SYNC;
  Attention(0x4000);
  Serve(link, [&] { return Has(link.log, "W 70 16384"); });
  Answer(link, figures);
  Serve(link, [] { return gwnav::s_eNavDataViewState == GWNAVDATA_SYNC_MENU && gwnav::s_ptConjunxSync == nullptr; });
  EXPECT_EQ(Count(link.log, "R 50 8"), 1u) << "no tracked run read the figures";
  EXPECT_FALSE(Has(link.log, "W 377 1"));
  EXPECT_EQ(gwnav::s_UnitUniqueWypts, 2);
  EXPECT_FALSE(gwnav::s_bLocalSyncInProgress);
  T_GATEWAY_NAV_vRemoveNavDataView();
}

// The confirmed erase forgets the other head; a run of the other head's
// under way ends here without being taken over (a tracked run would read
// the link while the driver erases it).
TEST_F(GatewayNavMainMenu, TheConfirmedEraseStartsNoRun) {
  Participate();
  // The last run here was the other head's.
  LinkTracking(0, {}, 0, {});
  link.regs[GW_REG_NAVDATA_SYNC_COMMAND] = NDC_START_REMOTE_TRACKED_SYNC;
  ServeCommandedRun();
  ASSERT_FALSE(T_GATEWAY_NAV_bLastRunStartedHere());
  // The other head on line, taking part, and in a run.
  link.regs[65] = 0x0001 | (CONJUNX_CONNECT_FULL << 1);
  SetKey(FCID("RONL"), 1);
  Serve(link, [] { return gwnav::s_bRemoteParticipating != FALSE; });
  PostData(GW_ND_Remote_SyncStatus, {1});
  Serve(link, [] { return gwnav::s_bRemoteSyncInProgress != FALSE; });
  (void)Items();
  Choose("Erase Conjunx");
  ASSERT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_CONFIRM_1);
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  Serve(link, [] { return gwnav::s_eNavDataViewState == GWNAVDATA_CONFIRM_2; });
  link.log.clear();
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  // The other head's mode, watched, is taken after the erase.
  SetKey(FCID("RNLC"), CONJUNX_CONNECT_SEND);
  Serve(link, [] { return gwnav::s_tRemoteConnection == CONJUNX_CONNECT_SEND; });
  EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_NO_VIEW);
  EXPECT_FALSE(Has(link.log, "R 50 8")) << "no tracked run";
  EXPECT_EQ(gwnav::s_ptConjunxSync, nullptr);
  EXPECT_FALSE(gwnav::s_bLocalSyncInProgress);
  EXPECT_FALSE(gwnav::s_bRemoteSyncInProgress);
  EXPECT_FALSE(gwnav::s_bRemoteOnLine);
  // "Stop participating on the Conjunx and erase ...": this head no longer
  // takes part.
  EXPECT_FALSE(gwnav::s_bIsParticipating);
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_NONE);
  EXPECT_EQ(Participation(Items()), "Start Participating");
}

// A bulk run handed over while the erase question is up runs behind it:
// the question and the view under it stay, neither the run's view nor its
// summary takes their place.
TEST_F(GatewayNavMainMenu, ABulkRunLeavesTheQuestionUp) {
  ChartInView();
  Participate();
  (void)Items();
  Choose("Erase Conjunx");
  ASSERT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_CONFIRM_1);
  Run([] { T_GATEWAY_NAV_vStartBulkDeleteAll(0); });
  EXPECT_TRUE(Has(link.log, "W 377 1")) << "the run ran";
  EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_CONFIRM_1);
  EXPECT_EQ(Key(FCID("CVEW")), (U32)CHART_VIEW_PRIORITY);
  Press(KEY_MASK_CURSOR, CURSOR_WEST);
  ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
}

// The other head's run met here: a question up stays (the run goes on
// behind it) and the view under it too; a status screen gives way to the
// synchronisation view.
TEST_F(GatewayNavMainMenu, TheOtherHeadsRunLeavesTheQuestionUp) {
  ChartInView();
  Participate();
  (void)Items();
  (void)Erased();
  struct CASE {
    const char* name;
    const char* item;
    std::vector<CURSOR_POSITION> keys;
    GWNAVDATA_VIEW_STATE shown, during;
    U32 view;
  } cases[] = {
      {"the erase question", "Erase Conjunx", {}, GWNAVDATA_CONFIRM_1, GWNAVDATA_CONFIRM_1, CHART_VIEW_PRIORITY},
      {"its second question", "Erase Conjunx", {CURSOR_EAST}, GWNAVDATA_CONFIRM_2, GWNAVDATA_CONFIRM_2,
       CHART_VIEW_PRIORITY},
      {"the status screen", "Conjunx Status", {}, GWNAVDATA_STATUS_VIEW, GWNAVDATA_SYNC_VIEW, GATEWAY_MENU_LAYER},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(c.item);
    for (CURSOR_POSITION k : c.keys) Press(KEY_MASK_CURSOR, k);
    ASSERT_TRUE(InState(c.shown));
    PostData(GW_ND_Remote_SyncStatus, {1});
    Serve(link, [] { return gwnav::s_bRemoteSyncInProgress != FALSE; });
    EXPECT_EQ(T_GATEWAY_NAV_eViewState(), c.during);
    EXPECT_EQ(Key(FCID("CVEW")), c.view);
    PostData(GW_ND_Remote_SyncStatus, {0});
    Serve(link, [] { return !gwnav::s_bRemoteSyncInProgress; });
    EXPECT_EQ(T_GATEWAY_NAV_eViewState(), c.during) << "the run's end changes nothing shown";
    Press(KEY_MASK_EXIT);
    ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
    EXPECT_EQ(Key(FCID("CVEW")), (U32)CHART_VIEW_PRIORITY);
    EXPECT_FALSE(Erased());
  }
}

// The tracked run the other head's command asks for runs behind a question
// up here, as its own run does.
TEST_F(GatewayNavMainMenu, ATrackedRunTheOtherHeadAsksForLeavesTheQuestionUp) {
  ChartInView();
  Participate();
  LinkTracking(0, {}, 0, {});
  (void)Items();
  (void)Erased();
  Choose("Erase Conjunx");
  ASSERT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_CONFIRM_1);
  link.log.clear();
  link.regs[GW_REG_NAVDATA_SYNC_COMMAND] = NDC_START_REMOTE_TRACKED_SYNC;
  Attention(0x4000);
  // The run has started when the command's bit is cleared.
  Serve(link, [&] {
    return Has(link.log, "W 70 16384") && gwnav::s_ptConjunxSync == nullptr && !gwnav::s_bLocalSyncInProgress;
  }, &windows);
  EXPECT_TRUE(Has(link.log, "R 50 8")) << "the run ran";
  EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_CONFIRM_1);
  EXPECT_EQ(Key(FCID("CVEW")), (U32)CHART_VIEW_PRIORITY);
  Press(KEY_MASK_CURSOR, CURSOR_WEST);
  ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
  EXPECT_FALSE(Erased());
}

// "Yes" to the erase while a run of this head's goes on behind the question
// is refused (the erase would pull the link out from under the run): the
// question stays, the run ends whole, and "Yes" then erases the link and
// ends taking part without a run.
TEST_F(GatewayNavMainMenu, TheEraseWaitsForARunHere) {
  ChartInView();
  Participate();
  (void)Items();
  (void)Erased();
  Choose("Erase Conjunx");
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  ASSERT_TRUE(InState(GWNAVDATA_CONFIRM_2));
  link.log.clear();
  T_GATEWAY_NAV_vStartBulkDeleteAll(0);
  // The run's first read waits while "Yes" is pressed.
  TEST_ACC_REQUEST figures = ServeUntilAsked(link, "R 50 8");
  ASSERT_EQ(figures.what, "R 50 8");
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  Answer(link, figures);
  Serve(link, [] { return gwnav::s_ptConjunxSync == nullptr && !gwnav::s_bLocalSyncInProgress; });
  EXPECT_TRUE(Has(link.log, "W 377 1")) << "the run ran";
  EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_CONFIRM_2);
  EXPECT_FALSE(Erased()) << "erased under the run";
  EXPECT_TRUE(gwnav::s_bIsParticipating);
  link.log.clear();
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  ASSERT_TRUE(InState(GWNAVDATA_NO_VIEW));
  ASSERT_TRUE(WaitFor([] { return !gwnav::s_bIsParticipating; }));
  EXPECT_TRUE(Erased());
  EXPECT_EQ(Key(FCID("CNLC")), (U32)CONJUNX_CONNECT_NONE);
  Serve(link, [] { return true; });
  EXPECT_FALSE(Has(link.log, "R 50 8")) << "no run after the erase";
  EXPECT_EQ(gwnav::s_ptConjunxSync, nullptr);
}

// Each message of the link keeps its own text while the alarm task holds
// it: a later message, or the driver's alarm, does not rewrite the text of
// the one before, which stays on screen until its clear is taken.
TEST_F(GatewayNavSync, EachMessageKeepsItsOwnText) {
  constexpr MBOX ALARM_STANDIN = M_RADAR;
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  while (void* p = L_MBOX_Receive(ALARM_STANDIN)) H_MEMORY_vFree(p);
  const std::string longText(300, 'x');
  T_GATEWAY_NAV_vSetGatewayFeedbackMsg("Conjunx Sync Failed--Participation Cancelled");
  T_GATEWAY_NAV_vSetGatewayAlarm("Conjunx Unit Incompatible");
  T_GATEWAY_NAV_vSetGatewayFeedbackMsg(longText.c_str());
  // The three alarms as the alarm task holds them, all at once.
  std::vector<void*> held;
  std::vector<std::string> texts;
  while (void* p = L_MBOX_Receive(ALARM_STANDIN)) {
    held.push_back(p);
    if (((const GENERIC_MESSAGE*)p)->Cmd == CMD_ID_SET_ALARM)
      texts.emplace_back(((const ALARM_SET_MESSAGE*)p)->pMessageString);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Conjunx Sync Failed--Participation Cancelled",
                                             "Conjunx Unit Incompatible", std::string(256, 'x')}));
  for (void* p : held) H_MEMORY_vFree(p);
  H_DATABASE_vDeleteEntry(FCID("TALR"));
}
