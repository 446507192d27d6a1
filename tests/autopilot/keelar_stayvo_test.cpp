// Position hold: a waypoint record of the autopilot as a waypoint of the
// unit (the name within its twelve characters, "U-ERR" when empty, the kind
// without the hidden and not-shared bits, the position in Mercator metres,
// a position beyond the chart's latitudes refused); the hold that pauses a
// navigation, the go-to a hold spot and the keeping of the hold's waypoint
// with the store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/nav/t_nav_keelar_store.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/serial/serial_upcalls.h"
#include "source/ui/ui_upcalls.h"
#include "tests/nav/nav_test_env.h"

namespace {

TEST(KeelarStayvo, AWaypointRecordBecomesAWaypoint) {
  struct CASE {
    const char* name;
    U8 status;
    S32 lat;  // degrees x 6,000,000
    bool converts;
    const char* stored;
    U8 kind;
  } cases[] = {{"", 2, 45 * 6000000, true, "U-ERR", 2},
               {"TWELVECHARSX", 0xC1, 45 * 6000000 + 60000, true, "TWELVECHARS", 1},
               {"NORTH", 1, 85 * 6000000, false, "NORTH", 1},
               // No kind but the two of a waypoint comes from the link.
               {"ZERO", 0, 45 * 6000000, true, "ZERO", 2},
               {"MOB", 3, 45 * 6000000, true, "MOB", 2},
               {"GROUP", 0x11, 45 * 6000000, true, "GROUP", 2},
               {"TAKEN", 0x3F, 45 * 6000000, true, "TAKEN", 2}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    GMSG_KELR_U_WAYPOINT g{};
    for (size_t i = 0; c.name[i] != '\0' && i < 12; ++i) g.uName[i] = (UCHAR16)c.name[i];
    g.u32DateTime = 1234;
    g.u16depth = 346;
    g.u8icon = 3;
    g.u8status = c.status;
    g.s32coordX = -93 * 6000000;
    g.s32coordY = c.lat;
    WAYPOINT w;
    EXPECT_EQ(T_KEELAR_bGmsgToWaypoint(&g, &w) != FALSE, c.converts);
    EXPECT_EQ(std::string(w.sName, strnlen(w.sName, sizeof w.sName)), c.stored);
    EXPECT_EQ(w.u8Status(), c.kind);
    EXPECT_EQ(w.u8Bits & ~WP_STATUS_MASK, 0) << "neither hidden nor locked";
    EXPECT_EQ(w.u8Icon, 3);
    EXPECT_EQ(w.u16Depth, 346);
    EXPECT_EQ(w.u32DateTime, 1234u);
    if (!c.converts) continue;
    const POSITION pos{(double)c.lat / 6000000.0, -93.0};
    POINT want{};
    ASSERT_EQ(nv_DegrToMeter(&pos, &want), NV_SUCCESS);
    EXPECT_EQ(w.pt.x, want.x);
    EXPECT_EQ(w.pt.y, want.y);
  }
}

// A waypoint of the unit as the record a go-to sends: the name in UTF-16
// within twelve characters, time, kind, icon, depth, the position in link
// units (within the metre the unit keeps), the other fields 0; and back.
TEST(KeelarStayvo, AWaypointBecomesALinkRecord) {
  struct CASE {
    const char* name;
    U8 kind;
    double lat;
    const char* sent;
  } cases[] = {{"DOCK", WP_STATUS_PERMANENT, 45.0, "DOCK"},
               {"TWELVECHARSX", WP_STATUS_TEMPORARY, 45.5, "TWELVECHARS"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    WAYPOINT w{};
    strncpy(w.sName, c.name, sizeof w.sName);
    w.vSetStatus(c.kind);
    w.u8Icon = 71;
    w.u16Depth = 346;
    w.u32DateTime = 4321;
    const POSITION pos{c.lat, -93.0};
    (void)nv_DegrToMeter(&pos, &w.pt);
    GMSG_KELR_U_WAYPOINT g;
    ASSERT_TRUE(T_KEELAR_bWaypointToGmsg(&w, &g));
    std::string name;
    for (size_t i = 0; i < 12 && g.uName[i] != 0; ++i) name += (char)g.uName[i];
    EXPECT_EQ(name, c.sent);
    EXPECT_EQ(g.u8status, c.kind);
    EXPECT_EQ(g.u8icon, 71);
    EXPECT_EQ(g.u16depth, 346);
    EXPECT_EQ(g.u32DateTime, 4321u);
    EXPECT_NEAR(g.s32coordY, c.lat * 6000000.0, 60.0) << "within a metre";
    EXPECT_NEAR(g.s32coordX, -93.0 * 6000000.0, 60.0);
    EXPECT_EQ(g.u32commFlags | g.u32UID_H | g.u32UID_L | (U32)g.s32OriginPtX | (U32)g.s32OriginPtY, 0u);
    // And back: the waypoint the autopilot's record makes.
    WAYPOINT back;
    ASSERT_TRUE(T_KEELAR_bGmsgToWaypoint(&g, &back));
    EXPECT_EQ(strncmp(back.sName, w.sName, 11), 0);
    EXPECT_LE(std::abs(back.pt.y - w.pt.y), 2);
    EXPECT_LE(std::abs(back.pt.x - w.pt.x), 2);
  }
}

}  // namespace

// ------------------------------------------------------------ holds with the store
namespace {

using namespace navtest;

// A waypoint record at 93 W: latitude in degrees, the flags of the hold.
GMSG_KELR_U_WAYPOINT Record(const char* name, U8 kind, U8 icon, double lat, U32 flags = 0) {
  GMSG_KELR_U_WAYPOINT g{};
  for (size_t i = 0; name[i] != '\0' && i < 12; ++i) g.uName[i] = (UCHAR16)name[i];
  g.u32DateTime = 1000;
  g.u8icon = icon;
  g.u8status = kind;
  g.s32coordX = -93 * 6000000;
  g.s32coordY = (S32)(lat * 6000000.0);
  g.s32OriginPtX = -93 * 6000000;
  g.s32OriginPtY = 45 * 6000000;
  g.u32commFlags = flags;
  return g;
}

using HANDLER = BOOLEAN (*)(MBOX, GMSG_INFO*, void*, void*);
void Deliver(HANDLER h, GMSG_KELR_U_WAYPOINT g) {
  GMSG_INFO info{};
  info.pStructMsg = &g;
  ASSERT_TRUE(h(M_KEELAR, &info, nullptr, nullptr));
}

bool IsWaypoint(const WAYPOINT* w) {
  return w != nullptr && (w->u8Status() == WP_STATUS_PERMANENT || w->u8Status() == WP_STATUS_TEMPORARY);
}
// The waypoints of that name (not the group tree's slots, which share the
// table).
U32 Waypoints(const char* name) {
  U32 n = 0;
  for (U16 i = 0; i < NAV_WAYPOINTS; ++i) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(i);
    n += IsWaypoint(w) && strncmp(w->sName, name, sizeof w->sName) == 0 ? 1 : 0;
  }
  return n;
}
void ClearWaypoints() {
  for (U16 i = 0; i < NAV_WAYPOINTS; ++i)
    if (IsWaypoint(T_NAV_TWR_pGetWaypoint(i))) (void)T_NAV_bDeleteWaypoint(i, TRUE);
}

class KeelarHold : public NavFixture {
 protected:
  void TearDown() override {
    KEELAR_vStatusChange(KEELAR_STATUS_DISCONNECTED, 0);
    Drain();
    NavFixture::TearDown();
  }
  static void Drain() {
    for (MBOX m : {M_NAV, M_KEELAR, M_MENU})
      while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
  }
};

// A hold the autopilot starts that pauses a navigation: paused and
// holding at the waypoint stored for it. The unit's own pause pauses
// whatever the waypoint id it carries, 0 included (a waypoint from before
// the group tree may have it), where the autopilot's own status change 31
// with 0 means the pause's end.
TEST_F(KeelarHold, AHoldThatPausesPausesWhateverItsWaypointsId) {
  Deliver(&T_KEELAR_bGmsgStartStayvo, Record("HERE", WP_STATUS_TEMPORARY, 5, 45.01, 0x200));
  const U16 held = T_KEELAR_u16GetStayvoIndex();
  ASSERT_NE(held, NAV_NONE_ID);
  EXPECT_TRUE(KEELAR_bIsNavigationPaused());
  EXPECT_TRUE(KEELAR_bIsStayvoActive());
  EXPECT_EQ(U32Key("IPSL"), held);
  char name[13];
  KEELAR_vGetStayvoWaypointName(name);
  EXPECT_STREQ(name, "HERE") << "the cursor information's name";
  for (const U16 id : {(U16)0, (U16)1, held, NAV_NONE_ID}) {
    SCOPED_TRACE(id);
    KEELAR_vStatusChange(KEELAR_STATUS_STAYVO_RESUME, 0);
    ASSERT_FALSE(KEELAR_bIsNavigationPaused()) << "the autopilot's 31 with 0 ends the pause";
    KEELAR_vPauseForStayvo(id);
    EXPECT_TRUE(KEELAR_bIsNavigationPaused());
    EXPECT_TRUE(KEELAR_bIsStayvoActive());
  }
  KEELAR_vStatusChange(KEELAR_STATUS_STAYVO_RESUME, 0);
  EXPECT_FALSE(KEELAR_bIsNavigationPaused());
  EXPECT_FALSE(KEELAR_bIsStayvoActive());
  EXPECT_EQ(T_KEELAR_u16GetStayvoIndex(), NAV_NONE_ID);
  KEELAR_vGetStayvoWaypointName(name);
  EXPECT_STREQ(name, "");
}

// The autopilot goes to a spot to hold there: a spot with no waypoint of
// the unit's gets a temporary one, an identical waypoint is used as it is;
// either becomes the go-to's target with mode 6. One announced again while
// navigating changes nothing, a spot beyond the chart's latitudes nothing.
TEST_F(KeelarHold, GoingToAHoldSpot) {
  struct CASE {
    const char* name;
    bool existing;  // an identical permanent waypoint is stored first
    bool navigating;
    U32 flags;
    double lat;
    U32 stored;     // waypoints named SPOT stored by the go-to
    bool goes;
  } cases[] = {
      {"new spot", false, false, 0, 45.01, 1, true},
      {"a waypoint of the unit's", true, false, 0, 45.01, 0, true},
      {"announced again while navigating", false, true, 0x4000, 45.02, 0, false},
      {"announced again while not navigating", false, false, 0x4000, 45.02, 1, true},
      {"beyond the chart", false, false, 0, 85.0, 0, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    KEELAR_vStatusChange(KEELAR_STATUS_NAVIGATION_CANCELLED, 0);
    ClearWaypoints();
    Drain();
    const GMSG_KELR_U_WAYPOINT g = Record("SPOT", WP_STATUS_PERMANENT, 9, c.lat, c.flags);
    U16 mine = NAV_NONE_ID;
    if (c.existing) {
      WAYPOINT w;
      ASSERT_TRUE(T_KEELAR_bGmsgToWaypoint(&g, &w));
      mine = T_NAV_u16SaveWaypointFromKeelar(&w);
      ASSERT_NE(mine, NAV_NONE_ID);
    }
    if (c.navigating) KEELAR_vStatusChange(KEELAR_STATUS_STAYVO, 0);
    const U32 before = Waypoints("SPOT");
    const U32 mode = U32Key("IPMD");
    Deliver(&T_KEELAR_bGmsgGoToStayvo, g);
    EXPECT_EQ(Waypoints("SPOT") - before, c.stored);
    if (!c.goes) {
      EXPECT_EQ(U32Key("IPMD"), mode);
      continue;
    }
    EXPECT_EQ(U32Key("IPMD"), 6u);
    const U16 target = T_KEELAR_u16GetStayvoIndex();
    ASSERT_NE(target, NAV_NONE_ID);
    if (c.existing) EXPECT_EQ(target, mine);
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(target);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->u8Status(), c.existing ? WP_STATUS_PERMANENT : WP_STATUS_TEMPORARY);
    EXPECT_EQ(U32Key("IDWP"), target) << "the navigation goes to it";
  }
}

// The hold's waypoint kept (status change 5): permanent, in the default
// group, and no longer deleted or made temporary again at the hold's end,
// whether stored for the hold or one of the unit's made permanent for it.
TEST_F(KeelarHold, TheHoldsWaypointKept) {
  for (const bool found : {false, true}) {
    SCOPED_TRACE(found ? "a temporary waypoint of the unit's" : "stored for the hold");
    ClearWaypoints();
    const GMSG_KELR_U_WAYPOINT g = Record("KEEP", WP_STATUS_TEMPORARY, 5, 45.03);
    if (found) {
      WAYPOINT w;
      ASSERT_TRUE(T_KEELAR_bGmsgToWaypoint(&g, &w));
      ASSERT_NE(T_NAV_u16SaveWaypointFromKeelar(&w), NAV_NONE_ID);
    }
    Deliver(&T_KEELAR_bGmsgStartStayvo, g);
    const U16 held = T_KEELAR_u16GetStayvoIndex();
    ASSERT_NE(held, NAV_NONE_ID);
    KEELAR_vStatusChange(KEELAR_STATUS_STAYVO_SAVE, 0);
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(held);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->u8Status(), WP_STATUS_PERMANENT);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInGroup(T_NAV_GROUP_DATA_nGetDefaultGroup(), held, nullptr));
    KEELAR_vStatusChange(KEELAR_STATUS_STAYVO_CANCEL, 0);
    w = T_NAV_TWR_pGetWaypoint(held);
    ASSERT_NE(w, nullptr) << "not deleted at the end";
    EXPECT_EQ(w->u8Status(), WP_STATUS_PERMANENT);
    EXPECT_EQ(w->u8Icon, 5) << "its own icon back";
    Drain();
  }
}

// The hold's actions as the menu task runs them, read from the trace (the
// link's sends are written there): "Stayvo At Cursor" with no waypoint at
// the cursor marks "SV%03d" with SWID + 1 there and asks a go-to to it
// holding on arrival; "AutoPilot" steers to the cursor's bearing in whole
// degrees and takes the cursor down, without a cursor it simply engages.
BOOLEAN bChartOwnsTheCursor(LAYER_ID, SPLIT_WINDOW_TYPE) { return TRUE; }

TEST_F(KeelarHold, TheHoldActionsSendTheirCommands) {
  T_NAV_bIsMyChartCursorView_Install(&bChartOwnsTheCursor);
  const POINT spot = Mercator(45.04, -93.0);
  auto cursor = [spot](BOOLEAN up) {
    SetBool("ICAC", up);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), spot.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), spot.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    SetU32("ICWP", NAV_NONE_ID);
  };
  struct CASE {
    const char* name;
    std::function<void()> arrange;
    void (*act)(void);
    std::string line;
    std::function<void()> check;
  } cases[] = {
      {"hold at the cursor, no waypoint there",
       [&] {
         cursor(TRUE);
         H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
       },
       &T_KEELAR_vStayvoHere, "KEELAR: mark SV008 made",
       [] {
         EXPECT_EQ(S32Key("SWID"), 8) << "counted on at once";
         EXPECT_EQ(Waypoints("SV008"), 1u);
         const U32 id = U32Key("ICWP");
         ASSERT_LT(id, (U32)NAV_WAYPOINTS);
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint((U16)id)->u8Icon, KEELAR_STAYVO_ICON);
       }},
      {"AutoPilot with the cursor at 123.9 degrees", [&] { cursor(TRUE); SetFloat("ICBH", 123.9f); },
       &T_KEELAR_vStartAutoPilot, "KEELAR: command 21 sent, parameter 123",
       [] { EXPECT_FALSE(BoolKey("ICAC")) << "the cursor taken down"; }},
      {"AutoPilot without a cursor", [&] { cursor(FALSE); SetFloat("ICBH", 123.9f); }, &T_KEELAR_vStartAutoPilot,
       "KEELAR: command 20 sent, parameter 0", [] {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWaypoints();
    c.arrange();
    testing::internal::CaptureStdout();
    c.act();
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find(c.line), std::string::npos) << trace;
    c.check();
    if (c.act == &T_KEELAR_vStayvoHere) {
      const std::string goTo = "KEELAR: go-to waypoint " + std::to_string(U32Key("ICWP")) + " sent, flags 0x8100";
      EXPECT_NE(trace.find(goTo), std::string::npos) << trace;
    }
    DrainClicks();
    Drain();
  }
  T_NAV_bIsMyChartCursorView_Install(nullptr);
}

// The wireless remote's hold key (the serial task's call) toggles the hold:
// 16 while there is none, 18 once the autopilot holds, 16 again after it
// ended.
TEST_F(KeelarHold, TheRemotesHoldKeyTogglesTheHold) {
  T_KEELAR_vBluetoothRemoteStayvo_Install(&KEELAR_vBluetoothRemoteStayvo);
  struct STEP {
    const char* name;
    std::function<void()> autopilot;  // what the autopilot did before the key
    const char* line;
  } steps[] = {
      {"no hold", [] {}, "KEELAR: command 16 sent"},
      {"holding", [] { Deliver(&T_KEELAR_bGmsgStartStayvo, Record("REMOTE", WP_STATUS_TEMPORARY, 5, 45.05)); },
       "KEELAR: command 18 sent"},
      {"the hold ended", [] { KEELAR_vStatusChange(KEELAR_STATUS_STAYVO_CANCEL, 0); }, "KEELAR: command 16 sent"},
  };
  for (const STEP& s : steps) {
    SCOPED_TRACE(s.name);
    s.autopilot();
    testing::internal::CaptureStdout();
    T_KEELAR_vBluetoothRemoteStayvo();
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find(s.line), std::string::npos) << trace;
  }
  T_KEELAR_vBluetoothRemoteStayvo_Install(nullptr);
}

}  // namespace
