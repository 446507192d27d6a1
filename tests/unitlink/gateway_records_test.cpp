// The records of the link's navigation-data area: the waypoint block and
// route header byte for byte, and the message plan of route transfers.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/accessory/u_accessory.h"
#include "source/unitlink/u_gateway_nav_records.h"

namespace {

// Register values of a reply or request buffer laid out as the accessory
// sends them: address, function, byte count, then the registers high byte
// first (a write buffer keeps its values from offset 7).
std::vector<U16> Registers(const U8* p, int n) {
  std::vector<U16> out;
  for (int i = 0; i < n; ++i) out.push_back((U16)(p[2 * i] << 8 | p[2 * i + 1]));
  return out;
}

struct Buffer {
  // Large enough for a message of six points.
  U8 bytes[8 + 2 * (3 + 15 * 6)] = {};
  // The request's register values start at offset 7, a reply's at offset 3.
  U8* Request() { return bytes; }
  std::vector<U16> Written(int n) { return Registers(bytes + 7, n); }
  // The written registers as a reply carries them.
  std::vector<U8> AsReply(int n) {
    std::vector<U8> reply(3 + 2 * n);
    reply[0] = 3;
    reply[1] = 3;
    reply[2] = (U8)(2 * n);
    memcpy(reply.data() + 3, bytes + 7, 2 * n);
    return reply;
  }
};

WAYPOINT Waypoint(const char* name, U8 bits, S32 x, S32 y) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.u8Bits = bits;
  w.u8Icon = 17;
  w.u16Depth = 1234;
  w.u32DateTime = 0x12345678;
  w.pt.x = x;
  w.pt.y = y;
  memcpy(w.sName, name, strlen(name) < 12 ? strlen(name) + 1 : 12);
  return w;
}

TEST(GatewayRecords, WaypointBlockLayoutAndRoundTrip) {
  struct Case {
    const char* name;
    U8 bits;  // status with the hide and not-shared bits
    S32 x, y;
  } cases[] = {
      {"TWELVE CHARS", 1, 1000, -2000},
      {"AB", 2 | WP_HIDE_BIT | WP_NOT_SHARED_BIT, -1, 0x7FFFFFFF},
      {"", 3, 0, -0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WAYPOINT w = Waypoint(c.name, c.bits, c.x, c.y);
    Buffer b;
    T_GATEWAY_NAV_vInsertWayPoint(b.Request(), 0, &w);
    const auto r = b.Written(15);
    EXPECT_EQ(r[0], c.bits & WP_STATUS_MASK);
    EXPECT_EQ(r[1], 17);
    EXPECT_EQ(r[2], 1234);
    EXPECT_EQ(r[3], 0x1234);
    EXPECT_EQ(r[4], 0x5678);
    EXPECT_EQ((U32)(r[5] << 16 | r[6]), (U32)c.x);
    EXPECT_EQ((U32)(r[7] << 16 | r[8]), (U32)c.y);
    EXPECT_EQ(r[9], (U16)((U8)w.sName[0] << 8 | (U8)w.sName[1]));
    const auto reply = b.AsReply(15);
    WAYPOINT back;
    memset(&back, 0xA5, sizeof back);
    T_GATEWAY_NAV_vExtractWayPoint(reply.data(), 0, &back);
    EXPECT_EQ(back.u8Bits, c.bits & WP_STATUS_MASK) << "arrives neither hidden nor locked";
    EXPECT_EQ(back.pt.x, c.x);
    EXPECT_EQ(back.pt.y, c.y);
    EXPECT_EQ(memcmp(back.sName, w.sName, 12), 0);
  }
}

TEST(GatewayRecords, RouteHeaderKeepsTheReverseBitAndDropsTheFlags) {
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.u32CountBits = 7 | (1u << 16) | RT_HIDE_BIT | RT_NOT_SHARED_BIT;
  r.u32DateTime = 99;
  strcpy(r.sName, "TWENTY CHARACTERS OK");
  Buffer b;
  T_GATEWAY_NAV_vInsertRouteHeader(b.Request(), 3, &r);
  const auto regs = b.Written(3 + 14);
  EXPECT_EQ((U32)(regs[3] << 16 | regs[4]), 7u | (1u << 16));
  const auto reply = b.AsReply(3 + 14);
  ROUTE back;
  memset(&back, 0, sizeof back);
  back.vSetRtNotShared(TRUE);
  back.vSetHide(TRUE);
  T_GATEWAY_NAV_vExtractRouteHeader(reply.data(), 3, &back);
  EXPECT_EQ(back.nCount(), 7u | (1u << 16));
  EXPECT_FALSE(back.bRtNotShared());
  EXPECT_TRUE(back.bHide()) << "the hide bit stays as it was";
  EXPECT_EQ(std::string(back.sName, 20), std::string(r.sName, 20));
}

// A count read from the bus never exceeds the points a route holds; the
// reverse bit goes with it.
TEST(GatewayRecords, RouteCountFromTheBusIsHeldToFifty) {
  struct Case {
    U32 sent, taken;
  } cases[] = {{50, 50}, {51, 50}, {0xFFFF, 50}, {(1u << 16) | 0xFFFF, (1u << 16) | 50}, {(1u << 16) | 3, (1u << 16) | 3}};
  for (const Case& c : cases) {
    Buffer b;
    U_ACCESSORY_vInsertRegister32(b.Request(), 3, c.sent);
    const auto reply = b.AsReply(3 + 14);
    ROUTE back;
    memset(&back, 0, sizeof back);
    T_GATEWAY_NAV_vExtractRouteHeader(reply.data(), 3, &back);
    EXPECT_EQ(back.nCount(), c.taken) << c.sent;
  }
}

// Every message of a transfer: "H" header, "T" trailer, else the route's
// points as o<i> (before the change) or n<i> (after).
std::string Plan(U32 before, U32 after, GW_ROUTE_TRANSFER kind) {
  ROUTE_MULTI_MESSAGE t;
  memset(&t, 0, sizeof t);
  t.tOld_Route.vSetCount(before);
  t.tNew_Route.vSetCount(after);
  T_GATEWAY_NAV_vStartRouteTransfer(&t, kind);
  std::string out = "L" + std::to_string(t.u16Max_Messages) + ":";
  do {
    if (t.u16Message_Number == 0) {
      out += " H" + std::to_string(T_GATEWAY_NAV_nRouteMessageRegisters(&t, FALSE));
    } else if (t.u16Message_Number == t.u16Max_Messages) {
      out += " T" + std::to_string(T_GATEWAY_NAV_nRouteMessageRegisters(&t, FALSE)) + "/" +
             std::to_string(T_GATEWAY_NAV_nRouteMessageRegisters(&t, TRUE));
    } else {
      out += " ";
      for (int k = 0; k < t.u16Waypoint_Count; ++k)
        out += std::string(k ? "," : "") + (t.bOldNotNew ? "o" : "n") +
               std::to_string(T_GATEWAY_NAV_u16RoutePointIndex(&t, k));
    }
  } while (T_GATEWAY_NAV_bNextRouteMessage(&t));
  EXPECT_FALSE(t.bActive);
  return out;
}

TEST(GatewayRecords, RouteMessagePlans) {
  struct Case {
    U32 before, after;
    GW_ROUTE_TRANSFER kind;
    const char* plan;
  } cases[] = {
      {0, 0, GW_ROUTE_ONE_NEW, "L1: H17 T7/11"},
      {0, 6, GW_ROUTE_ONE_NEW, "L2: H17 n0,n1,n2,n3,n4,n5 T7/11"},
      {0, 7, GW_ROUTE_ONE_NEW, "L3: H17 n0,n1,n2,n3,n4,n5 n6 T7/11"},
      {2, 0, GW_ROUTE_ONE_OLD, "L2: H17 o0,o1 T7/11"},
      {0, 4, GW_ROUTE_MODIFIED, "L2: H31 n0,n1,n2,n3 T7/11"},
      {6, 6, GW_ROUTE_MODIFIED, "L3: H31 o0,o1,o2,o3,o4,o5 n0,n1,n2,n3,n4,n5 T7/11"},
      {7, 1, GW_ROUTE_MODIFIED, "L4: H31 o0,o1,o2,o3,o4,o5 o6 n0 T7/11"},
      {3, 3, GW_ROUTE_EDITED, "L2: H31 o0,o1,o2 T7/11"},
  };
  for (const Case& c : cases) EXPECT_EQ(Plan(c.before, c.after, c.kind), c.plan) << c.before << "->" << c.after;
  // Fifty points: ten messages, eight of six and one of two.
  const std::string fifty = Plan(0, 50, GW_ROUTE_ONE_NEW);
  EXPECT_EQ(fifty.substr(0, 8), "L10: H17");
  EXPECT_NE(fifty.find(" n48,n49 T7/11"), std::string::npos);
}

}  // namespace
