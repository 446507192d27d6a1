// Route and waypoint records against the bus simulator's own handling of
// the link's navigation-data area: what this head writes, the simulated
// link takes apart into the route it holds; what the link gives to read,
// this head takes back into its store.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/accessory/u_accessory.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/t_nav_twr.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/u_gateway_nav_records.h"
#include "tests/navstore/nav_store_fixture.h"

namespace {

class GatewayRecordsSim : public EmptyStore {
 protected:
  void SetUp() override {
    EmptyStore::SetUp();
    LoadAsAtStart();
    memset(&gwnav::s_tRouteWrite, 0, sizeof gwnav::s_tRouteWrite);
    memset(&gwnav::s_tRouteRead, 0, sizeof gwnav::s_tRouteRead);
  }
  void TearDown() override {
    (void)remove(in.c_str());
    (void)remove(out.c_str());
  }
  const std::string in = testing::TempDir() + "route_writes.txt";
  const std::string out = testing::TempDir() + "route_link.txt";
};

// A point's name: twelve characters (the whole field, no terminator) or
// a short one.
std::string PointName(const char* prefix, int i, bool twelve) {
  char s[16];
  snprintf(s, sizeof s, twelve ? "%s%010d" : "%s%d", prefix, i);
  return s;
}

// A route of n stored waypoints; their names in `names`.
ROUTE StoredRoute(const char* name, const char* prefix, int n, bool twelve, bool reverse, int at,
                  std::vector<std::string>* names) {
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount((U32)n | (reverse ? 1u << 16 : 0u));
  r.u32DateTime = 0x01020304;
  memcpy(r.sName, name, strlen(name) < 20 ? strlen(name) + 1 : 20);
  for (int i = 0; i < n; ++i) {
    WAYPOINT w;
    memset(&w, 0, sizeof w);
    w.vSetStatus(WP_STATUS_PERMANENT);
    w.u8Icon = (U8)(i % 70);
    w.u16Depth = (U16)(100 * i);
    w.pt.x = 1000 * (at + i) + 17;
    w.pt.y = -500 * (at + i) - 3;
    const std::string s = PointName(prefix, i, twelve);
    memcpy(w.sName, s.c_str(), s.size() < 12 ? s.size() + 1 : 12);
    r.anWaypoint[i] = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    EXPECT_NE(r.anWaypoint[i], NAV_NONE_ID);
    names->push_back(s);
  }
  return r;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v[i];
  return s;
}

TEST_F(GatewayRecordsSim, RoutesThroughTheSimulatedLinkBothWays) {
  struct Case {
    const char* what;
    GW_ROUTE_TRANSFER kind;
    U16 base, bit;
    int before, after;  // points of the route before and after the change
    bool twelve, reverse;
    const char* name;  // the route's name after the change
    int messages;      // L: the trailer's number
  } cases[] = {
      {"empty", GW_ROUTE_ONE_NEW, GW_REG_ROUTE_ADDED, 0x0100, 0, 0, false, false, "EMPTY", 1},
      {"six", GW_ROUTE_ONE_NEW, GW_REG_ROUTE_ADDED, 0x0100, 0, 6, true, false, "TWENTY CHARACTERS OK", 2},
      {"seven reversed", GW_ROUTE_ONE_NEW, GW_REG_ROUTE_ADDED, 0x0100, 0, 7, false, true, "R7", 3},
      {"fifty", GW_ROUTE_ONE_NEW, GW_REG_ROUTE_ADDED, 0x0100, 0, 50, true, true, "FIFTY POINTS", 10},
      {"modified 0 to 4", GW_ROUTE_MODIFIED, GW_REG_ROUTE_MODIFIED, 0x0400, 0, 4, true, false, "NOW FOUR", 2},
      {"modified 6 to 6", GW_ROUTE_MODIFIED, GW_REG_ROUTE_MODIFIED, 0x0400, 6, 6, false, true, "SIX AGAIN REVERSED", 3},
  };
  int at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> oldNames, names;
    ROUTE* tw = &gwnav::s_tRouteWrite.tOld_Route;
    *tw = StoredRoute("BEFORE", "OL", c.before, c.twelve, false, at, &oldNames);
    at += c.before;
    gwnav::s_tRouteWrite.tNew_Route = StoredRoute(c.name, "PT", c.after, c.twelve, c.reverse, at, &names);
    at += c.after;
    const ROUTE sent = gwnav::s_tRouteWrite.tNew_Route;

    // This head's messages, as written, into the simulated link.
    T_GATEWAY_NAV_vStartRouteTransfer(&gwnav::s_tRouteWrite, c.kind);
    EXPECT_EQ(gwnav::s_tRouteWrite.u16Max_Messages, c.messages);
    {
      std::ofstream f(in);
      int written = 0;
      do {
        U8* b = T_GATEWAY_NAV_pSetupRouteWriteMsg((U16)(c.base + gwnav::s_tRouteWrite.u16Message_Number));
        ASSERT_NE(b, nullptr);
        f << (b[2] << 8 | b[3]);
        for (int i = 0; i < b[6] / 2; ++i) f << ' ' << U_ACCESSORY_vExtractRegister(b + 4, i);
        f << '\n';
        H_MEMORY_vFree(b);
        ++written;
      } while (T_GATEWAY_NAV_bNextRouteMessage(&gwnav::s_tRouteWrite));
      EXPECT_EQ(written, c.messages + 1);
    }
    const std::string command = "/usr/bin/python3 " TESSIX_SOURCE_DIR "/tools/accbus-navdata-codec.py " + in + " " + out;
    ASSERT_EQ(system(command.c_str()), 0) << command;

    // What the link made of them: the change's bit and the route it holds.
    std::ifstream f(out);
    std::string line;
    ASSERT_TRUE(std::getline(f, line));
    EXPECT_EQ(line, "bit " + std::to_string(c.bit));
    ASSERT_TRUE(std::getline(f, line));
    EXPECT_EQ(line, "route " + std::to_string(c.after) + " " + (c.reverse ? "1" : "0") + " " + c.name + "|" +
                        Joined(names));
    std::vector<std::vector<U8>> replies;
    while (std::getline(f, line)) {
      std::istringstream words(line);
      std::string tag;
      words >> tag;
      ASSERT_EQ(tag, "read");
      std::vector<U8> reply = {GW_ADDRESS, 3, 0};
      unsigned v = 0;
      while (words >> v) reply.push_back((U8)(v >> 8)), reply.push_back((U8)v);
      reply[2] = (U8)(reply.size() - 3);
      replies.push_back(reply);
    }
    // The link holds the route after the change: its points only.
    const size_t held = (size_t)(c.after + GW_ROUTE_POINTS_PER_MESSAGE - 1) / GW_ROUTE_POINTS_PER_MESSAGE + 2;
    ASSERT_EQ(replies.size(), held);

    // The link's messages of the route it holds, read back by this head.
    ROUTE_MULTI_MESSAGE* t = &gwnav::s_tRouteRead;
    memset(t, 0, sizeof *t);
    T_GATEWAY_NAV_vStartRouteTransfer(t, GW_ROUTE_ONE_NEW);
    size_t read = 0;
    for (;;) {
      ASSERT_LT(t->u16Message_Number, replies.size());
      std::vector<U8>& reply = replies[t->u16Message_Number];
      MSG_SEND_2_ACCESSORY m;
      memset(&m, 0, sizeof m);
      m.pu8Receive = reply.data();
      m.u32RxCount = (U32)reply.size();
      m.private1 = GWN_RSP_READ_ROUTE_ADDED;
      ++read;
      if (T_GATEWAY_NAV_vProcessRoute(&m, FALSE)) break;
      ASSERT_TRUE(T_GATEWAY_NAV_bNextRouteMessage(t));
    }
    EXPECT_EQ(read, held);
    EXPECT_EQ(t->tNew_Route.nCount(), sent.nCount()) << "points and the reverse bit";
    EXPECT_EQ(std::string(t->tNew_Route.sName, strnlen(t->tNew_Route.sName, 20)), c.name);
    std::vector<std::string> back;
    for (int i = 0; i < c.after; ++i) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(t->tNew_Route.anWaypoint[i]);
      back.push_back(w == nullptr ? "?" : std::string(w->sName, strnlen(w->sName, 12)));
    }
    EXPECT_EQ(Joined(back), Joined(names));
    EXPECT_EQ(std::vector<U16>(t->tNew_Route.anWaypoint, t->tNew_Route.anWaypoint + c.after),
              std::vector<U16>(sent.anWaypoint, sent.anWaypoint + c.after))
        << "each point found as the waypoint it was";
  }
}

}  // namespace
