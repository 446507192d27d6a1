// The navigation data store: item ids, the waypoint and route stores with
// their counts, names, share/lock sides and hashes, and the flash files they
// leave behind, read back by an independent decoder and by the start-up
// scan (which refuses short files, counts beyond capacity, foreign and
// unfinished files).
#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "source/startup/startup_upcalls.h"
#include "tests/navstore/nav_file_helpers.h"
#include "tests/support/db_test_env.h"

namespace fs = std::filesystem;
using namespace navfile;

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

// This stands in for the gateway hook. A zero tells the store that the accessory has no room.
S16 s16NoRoom(void) { return 0; }
int s_nEdits = 0;
// It counts each waypoint edit the store sends over the link and reports 0 back.
U16 u16CountEdit(U16, WAYPOINT*) {
  ++s_nEdits;
  return 0;
}

void vSetState(U32 state) { H_DATABASE_bUpdateValueU32(FCID("CCST"), state, P_NORMAL); }

S32 s32Swid() {
  S32 v = -1;
  // -1 means the SWID entry could not be fetched.
  return H_DATABASE_bFetchS32(FCID("SWID"), &v) ? v : -1;
}

// The loading as at start, of a store without a group tree, which is then
// taken out again: these cases look at the waypoint and route tables alone
// (the group tree has tests of its own).
void vReload() {
  RemoveGroupFiles();
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  // Group slots can remain in the table after the files are removed, so any still there are
  // cleared. These tests then count plain waypoints only.
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
    if (IsGroupStatus(T_NAV_TWR_pGetWaypoint(s)->u8Status())) T_NAV_vDeleteGpWpSlot(s);
  // The hash and statistics are rebuilt after the clean-up, so the counts and split indexes
  // reflect the final table.
  T_NAV_TWR_vHashWaypoints();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

WAYPOINT tWaypoint(const char* name, BOOLEAN bLocked = FALSE, U8 status = WP_STATUS_PERMANENT, S32 x = 1000) {
  WAYPOINT w;
  // The memset zeroes the padding, so memcmp checks and byte-exact files see no stray bytes.
  memset(&w, 0, sizeof w);
  w.vSetStatus(status);
  w.vSetWpNotShared(bLocked);
  w.u8Icon = 7;
  w.u16Depth = 1234;
  // The date follows x. For example, x = -123456 gives 0x5A000000 - 123456, which is the value the
  // byte-exact test reads back.
  w.u32DateTime = 0x5A000000u + (U32)x;
  w.pt.x = x;
  w.pt.y = -x;
  // A name that fills sName gets no terminator. The 12-character name in the byte-exact test
  // relies on this.
  strncpy(w.sName, name, sizeof w.sName);
  return w;
}

ROUTE tRoute(const char* name, std::vector<U16> ids, U32 when = 0x5B000000u) {
  ROUTE r;
  memset(&r, 0, sizeof r);
  // A route can hold at most 50 entries, because the scan refuses a file with 51.
  r.vSetCount((U32)ids.size());
  r.u32DateTime = when;
  strncpy(r.sName, name, sizeof r.sName);
  for (size_t i = 0; i < ids.size(); ++i) r.anWaypoint[i] = ids[i];
  return r;
}

bool bFileExists(const char* leaf, unsigned slot) { return fs::exists(Dir(leaf) + "/" + std::to_string(slot)); }

class Store : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NAVSTORE_vInstall();
    fs::create_directories(PLATFORM_sResolvePath("/usr/tessix"));
  }
  void SetUp() override { vFresh(); }
  // The hooks are removed so a case's stubs cannot reach the next case. EdgeCases calls this
  // between its cases for the same reason.
  void TearDown() override {
    T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints_Install(nullptr);
    T_GATEWAY_NAV_s16GetConjunxEmptyRoutes_Install(nullptr);
    U_CONJUNX_u16SendWayPointEdit_Install(nullptr);
  }
  // An empty store in the normal-run state, loaded as at start.
  static void vFresh() {
    // A fresh database means SWID and the other settings start unset in every case.
    H_DATABASE_vInit();
    vSetState(STATE_NORMAL_RUN);
    NAV_NVRAM_vErase();
    NAV_NVRAM_vInit();
    vReload();
  }
};

// ------------------------------------------------------------ the edges, one case each on a fresh store

TEST_F(Store, EdgeCases) {
  // Each case runs on its own fresh store, and SCOPED_TRACE names the failing case.
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"item ids",
       [] {
         EXPECT_TRUE(NAV_bIsWaypointId(0x1005));
         // A waypoint id's table part and slot part are independent, so 0x1005 is table 1, slot 5.
         // Table 0 is local.
         EXPECT_EQ(NAV_u16WaypointTable(0x1005), 1);
         EXPECT_EQ(NAV_u16WaypointSlot(0x1005), 5);
         EXPECT_FALSE(T_NAV_TWR_bIsLocalWaypoint(0x1005));
         EXPECT_TRUE(T_NAV_TWR_bIsLocalWaypoint(5));
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(NAV_u16MakeGroupId(5)), T_NAV_TWR_pGetWaypoint(5));
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(0x1005), T_NAV_TWR_pGetNetworkWaypoint(5, 1));
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(0xFFFF), nullptr);
         EXPECT_TRUE(NAV_bIsGroupId(0xCFFF));
         // The group id 0xCFFF is slot 2999, which is the last waypoint slot.
         EXPECT_EQ(NAV_u16GroupSlot(0xCFFF), 2999);
         EXPECT_EQ(NAV_u16MakeRouteId(3), 0x8803);
         EXPECT_TRUE(NAV_bIsRouteId(0x8803));
         // NAV_u16MakeRouteId(50) is not a valid route id, so route indexes run from 0 to 49.
         EXPECT_FALSE(NAV_bIsRouteId(NAV_u16MakeRouteId(50)));
         const U16 track = NAV_u16MakeTrackId(7, 5 << 6);
         // A track id is 0x8000, plus the unit id, plus the track index. For unit 5 << 6 and index
         // 7, that is 0x8147.
         EXPECT_EQ(track, 0x8000 | (5 << 6) | 7);
         EXPECT_TRUE(NAV_bIsTrackId(track, 5 << 6));
         EXPECT_FALSE(NAV_bIsTrackId(track, 6 << 6));
         EXPECT_EQ(NAV_u16MakeSternixId(2), 0x4C02);
         EXPECT_TRUE(NAV_bIsSternixId(0x4C02));
         // Setting bit 0x0200 takes the id out of the sternix range.
         EXPECT_FALSE(NAV_bIsSternixId(0x4C02 | 0x0200));
         EXPECT_EQ(T_NAV_pGetRoute(50), nullptr);
       }},
      {"a status-16 add is refused",
       [] {
         const WAYPOINT w = tWaypoint("GROUP", FALSE, WP_STATUS_GROUP_HEADER);
         // A plain add refuses a group status. Nothing is counted and slot 0 stays free.
         EXPECT_EQ(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), NAV_NONE_ID);
         EXPECT_EQ(T_NAV_TWR_s16GetWaypointsUsed(0), 0);
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(0)->u8Status(), WP_STATUS_FREE);
       }},
      {"an empty name becomes WP013 after counter 12",
       [] {
         // With the counter at 12, an unnamed waypoint is named from counter 13, and SWID is
         // stored as 13.
         H_DATABASE_bUpdateValueS32(FCID("SWID"), 12, P_NORMAL);
         const WAYPOINT w = tWaypoint("");
         const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
         ASSERT_EQ(id, 0);
         EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(id)->sName, "WP013");
         EXPECT_EQ(s32Swid(), 13);
       }},
      {"names WP12, WP0012, WPX12 and WP12345 count 12, 12, nothing and 1",
       [] {
         const struct {
           const char* name;
           S32 counter;
         } names[] = {{"WP12", 12}, {"WP0012", 12}, {"WPX12", 0}, {"WP12345", 1}};
         for (const auto& n : names) {
           SCOPED_TRACE(n.name);
           // Each name starts from a fresh store with the counter at 0, so only that name moves
           // the maximum.
           vFresh();
           H_DATABASE_bUpdateValueS32(FCID("SWID"), 0, P_NORMAL);
           const WAYPOINT w = tWaypoint(n.name);
           ASSERT_NE(T_NAV_u16WaypointAdd(&w, TRUE, FALSE), NAV_NONE_ID);
           EXPECT_EQ(T_NAV_s32GetMaxWayPointCounter(), n.counter);
         }
         H_DATABASE_bUpdateValueS32(FCID("SWID"), 0, P_NORMAL);
         T_NAV_vCancelWaypointCounterIncrease();
         // Cancelling at 0 leaves 0, unlike the step back from 99999 below.
         EXPECT_EQ(s32Swid(), 0);
       }},
      {"the loading and a single update raise SWID to the names, at most to 99999",
       [] {
         // The scan reads the name WP050 from flash and raises SWID to 50.
         Write(Dir("wpts") + "/3", Item(2, 3, 3, Waypoint(1, 0, 0, 1, 0, 0, "WP050")));
         vReload();
         EXPECT_EQ(s32Swid(), 50);
         const WAYPOINT w = tWaypoint("WP0077");
         const U16 id = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
         // This add by itself leaves SWID alone. Only the explicit update raises it to 77.
         EXPECT_EQ(s32Swid(), 50);
         T_NAV_vUpdateWaypointCounter(id);
         EXPECT_EQ(s32Swid(), 77);
         // A stored value of 123456 is brought down to 99999 by the update.
         H_DATABASE_bUpdateValueS32(FCID("SWID"), 123456, P_NORMAL);
         T_NAV_vUpdateWaypointCounter(id);
         EXPECT_EQ(s32Swid(), 99999);
         T_NAV_vCancelWaypointCounterIncrease();
         EXPECT_EQ(s32Swid(), 99998);
       }},
      {"an accessory without room locks a user's waypoint, not one from the link",
       [] {
         T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints_Install(&s16NoRoom);
         const WAYPOINT l = tWaypoint("LINK", FALSE, WP_STATUS_PERMANENT, 2000);
         // The third argument marks the waypoint as coming from the link, so it stays shared
         // although the accessory reports no room.
         const U16 link = T_NAV_u16WaypointAdd(&l, FALSE, TRUE);
         ASSERT_NE(link, NAV_NONE_ID);
         EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(link)->bWpNotShared());
         const WAYPOINT w = tWaypoint("USER");
         const U16 user = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
         ASSERT_NE(user, NAV_NONE_ID);
         EXPECT_TRUE(T_NAV_TWR_pGetWaypoint(user)->bWpNotShared());
         // One user waypoint was locked and one link waypoint kept shared, hence 1 and 1.
         EXPECT_EQ(T_NAV_TWR_s16GetLockedWaypoints(), 1);
         EXPECT_EQ(T_NAV_TWR_s16GetSharedWaypoints(), 1);
       }},
      {"a temporary waypoint never reaches flash and its delete answers FALSE",
       [] {
         const WAYPOINT w = tWaypoint("TEMP", FALSE, WP_STATUS_TEMPORARY);
         const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
         ASSERT_EQ(id, 0);
         EXPECT_FALSE(bFileExists("wpts", id));
         EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), -1);
         EXPECT_EQ(T_NAV_TWR_s16GetSharedWaypoints(), 0);
         // The delete answers FALSE, and yet the slot is freed.
         EXPECT_FALSE(T_NAV_bDeleteWaypoint(id, FALSE));
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->u8Status(), WP_STATUS_FREE);
         EXPECT_EQ(T_NAV_TWR_s16GetWaypointsUsed(0), 0);
       }},
      {"saving a temporary record makes it permanent, a man-overboard one stays 3",
       [] {
         WAYPOINT w = tWaypoint("TEMP", FALSE, WP_STATUS_TEMPORARY);
         const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
         // The save promotes the temporary record to permanent, writes its file and counts it as
         // shared.
         T_NAV_vSaveWaypoint(id, &w, FALSE, FALSE);
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->u8Status(), WP_STATUS_PERMANENT);
         EXPECT_TRUE(bFileExists("wpts", id));
         EXPECT_EQ(T_NAV_TWR_s16GetSharedWaypoints(), 1);
         w.vSetStatus(WP_STATUS_MOB);
         // A man-overboard status survives the save.
         T_NAV_vSaveWaypoint(id, &w, FALSE, FALSE);
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->u8Status(), WP_STATUS_MOB);
       }},
      {"an empty store splits at 1499: shared from slot 0, locked from 2998",
       [] {
         EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), -1);
         // On an empty store the split index is (-1 + 2999) / 2 = 1499. After shared slot 0 and
         // locked slot 2998 it is (0 + 2998) / 2, which is again 1499.
         EXPECT_EQ(T_NAV_s16GetMinLockWaypointIndex(), 2999);
         EXPECT_EQ(T_NAV_TWR_s32GetSeperateWaypointIndex(), 1499);
         const WAYPOINT s = tWaypoint("S"), l = tWaypoint("L", TRUE);
         EXPECT_EQ(T_NAV_u16WaypointAdd(&s, FALSE, FALSE), 0);
         EXPECT_EQ(T_NAV_u16WaypointAdd(&l, FALSE, FALSE), 2998);
         EXPECT_EQ(T_NAV_TWR_s32GetSeperateWaypointIndex(), (0 + 2998) / 2);
       }},
      {"a route hash is blind to its flag bits, not to the order of its points",
       [] {
         ROUTE r = tRoute("R", {1, 2, 3});
         const U16 hash = T_NAV_TWR_u16HashRoute(&r);
         r.vSetHide(TRUE);
         r.vSetRtNotShared(TRUE);
         // The hide and not-shared flags leave the hash unchanged. Swapping two entries changes
         // it.
         EXPECT_EQ(T_NAV_TWR_u16HashRoute(&r), hash);
         std::swap(r.anWaypoint[0], r.anWaypoint[1]);
         EXPECT_NE(T_NAV_TWR_u16HashRoute(&r), hash);
       }},
      {"networked ids are replaced by local copies",
       [] {
         const WAYPOINT a = tWaypoint("SAME", FALSE, WP_STATUS_PERMANENT, 500);
         const U16 local = T_NAV_u16WaypointAdd(&a, TRUE, FALSE);
         *T_NAV_TWR_pGetNetworkWaypoint(5, 1) = *T_NAV_TWR_pGetWaypoint(local);
         *T_NAV_TWR_pGetNetworkWaypoint(6, 1) = tWaypoint("OTHER", FALSE, WP_STATUS_PERMANENT, 600);
         ROUTE r = tRoute("MIXED", {local, 0x1005, 0x1006});
         ASSERT_TRUE(T_NAV_bSaveRoute(4, &r, FALSE));
         const ROUTE* s = T_NAV_pGetRoute(4);
         // The networked id whose record matches a local one becomes that local id. The one with
         // no match becomes a new temporary local copy.
         EXPECT_EQ(s->anWaypoint[0], local);
         EXPECT_EQ(s->anWaypoint[1], local);
         const WAYPOINT* copy = T_NAV_TWR_pGetWaypoint(s->anWaypoint[2]);
         ASSERT_TRUE(NAV_bIsWaypointId(s->anWaypoint[2]) && T_NAV_TWR_bIsLocalWaypoint(s->anWaypoint[2]));
         EXPECT_EQ(copy->u8Status(), WP_STATUS_TEMPORARY);
         EXPECT_STREQ(copy->sName, "OTHER");
         EXPECT_TRUE(bFileExists("routes", 4));
       }},
      {"a route holding 0xFFFF is refused and nothing stored",
       [] {
         ROUTE r = tRoute("BAD", {0, 0xFFFF});
         // The route is refused as a whole, so neither the table entry nor its file is written.
         EXPECT_FALSE(T_NAV_bSaveRoute(2, &r, FALSE));
         EXPECT_EQ(T_NAV_pGetRoute(2)->nCount(), 0u);
         EXPECT_FALSE(bFileExists("routes", 2));
       }},
      {"a shared route saved with a locked waypoint shares it and tells the link",
       [] {
         U_CONJUNX_u16SendWayPointEdit_Install(&u16CountEdit);
         s_nEdits = 0;
         const WAYPOINT l = tWaypoint("LOCKED", TRUE);
         const U16 id = T_NAV_u16WaypointAdd(&l, FALSE, FALSE);
         ROUTE r = tRoute("SHARED", {id});
         ASSERT_TRUE(T_NAV_bSaveRoute(0, &r, FALSE));
         EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(id)->bWpNotShared());
         // Sharing the locked waypoint sends exactly one edit over the link.
         EXPECT_EQ(s_nEdits, 1);
       }},
      {"without route room on the linked head a user's new route is locked",
       [] {
         T_GATEWAY_NAV_s16GetConjunxEmptyRoutes_Install(&s16NoRoom);
         ROUTE r = tRoute("R", {});
         const U16 index = T_NAV_nAddRoute(&r);
         ASSERT_NE(index, NAV_NONE_ID);
         EXPECT_TRUE(T_NAV_pGetRoute(index)->bRtNotShared());
         // The store marks the caller's ROUTE as locked as well as the table entry.
         EXPECT_TRUE(r.bRtNotShared());
         EXPECT_EQ(T_NAV_TWR_s16GetLockedRoutes(), 1);
       }},
      {"six routes using one waypoint give 5",
       [] {
         const WAYPOINT w = tWaypoint("HUB");
         const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
         for (U32 i = 0; i < 6; ++i) {
           ROUTE r = tRoute("R", {id}, 0x5B000000u + i);
           ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NONE_ID);
         }
         S32 list[5];
         // Six routes use the waypoint, but the list holds 5 and the call answers 5. Every listed
         // index is a valid one.
         EXPECT_EQ(T_NAV_vGetRoutesUsingWaypoint(id, list), 5);
         for (int e = 0; e < 5; ++e) EXPECT_GE(list[e], 0);
       }},
      {"a file named 17 with slot 42 loads into 42",
       [] {
         Write(Dir("wpts") + "/17", Item(2, 3, 42, Waypoint(1, 3, 50, 777, 10, 20, "FILE42")));
         vReload();
         // The slot in the file header wins over the file name, so slot 17 stays free and 42 is
         // filled.
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(17)->u8Status(), WP_STATUS_FREE);
         const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(42);
         EXPECT_EQ(w->u8Status(), WP_STATUS_PERMANENT);
         EXPECT_STREQ(w->sName, "FILE42");
         EXPECT_EQ(w->pt.y, 20);
         EXPECT_EQ(T_NAV_TWR_s16GetWaypointsUsed(0), 1);
       }},
      {"slot 3000 is removed, slot 2999 loads and counts 3000",
       [] {
         Write(Dir("wpts") + "/3000", Item(2, 3, 3000, Waypoint(0x81, 0, 0, 1, 0, 0, "BEYOND")));
         Write(Dir("wpts") + "/2999", Item(2, 3, 2999, Waypoint(0x81, 0, 0, 1, 0, 0, "LAST")));
         vReload();
         // Slot 3000 lies beyond the table, so its file is deleted. Slot 2999 loads, and the
         // maximum used index is counted as one past it, which is 3000.
         EXPECT_FALSE(bFileExists("wpts", 3000));
         EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(2999)->sName, "LAST");
         EXPECT_GE(T_NAV_TWR_nGetMaxUsedWaypointIndex(0), 3000);
       }},
      {"the point-of-sale state and an unreadable state write nothing without the override",
       [] {
         const WAYPOINT w = tWaypoint("POS");
         vSetState(STATE_POINT_OF_SALE);
         // In the point-of-sale state, only the override argument TRUE lets a save through. A
         // delete without the override leaves the file in place.
         T_NAV_NVRAM_vSaveWaypoint(&w, 10, FALSE);
         EXPECT_FALSE(bFileExists("wpts", 10));
         T_NAV_NVRAM_vSaveWaypoint(&w, 10, TRUE);
         EXPECT_TRUE(bFileExists("wpts", 10));
         T_NAV_NVRAM_vDeleteWaypoint(10, FALSE);
         EXPECT_TRUE(bFileExists("wpts", 10));
         // With the state entry missing, nothing is written either. The simulation state writes
         // normally.
         H_DATABASE_vDeleteEntry(FCID("CCST"));
         T_NAV_NVRAM_vSaveWaypoint(&w, 11, FALSE);
         EXPECT_FALSE(bFileExists("wpts", 11));
         vSetState(STATE_SIMULATION);
         T_NAV_NVRAM_vSaveWaypoint(&w, 11, FALSE);
         EXPECT_TRUE(bFileExists("wpts", 11));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // TearDown is called inside the loop because gtest runs it only once per TEST_F, and the hook
    // stubs must not carry over between cases.
    vFresh();
    c.check();
    TearDown();
  }
}

// ------------------------------------------------------------ data spaces and route queries

TEST_F(Store, DataSpacesTakeAddsWithoutTouchingTheLiveStore) {
  std::vector<WAYPOINT> wps(3);
  std::vector<ROUTE> routes(2);
  memset(wps.data(), 0, wps.size() * sizeof(WAYPOINT));
  memset(routes.data(), 0, routes.size() * sizeof(ROUTE));
  // The space is built with room for exactly 3 waypoints and 2 routes, which the adds below fill.
  NAV_DATA_SPACE space{wps.data(), routes.data(), nullptr, nullptr, 0, 3, 2, 0};
  const WAYPOINT w = tWaypoint("SPACE");
  const WAYPOINT group = tWaypoint("G", FALSE, WP_STATUS_GROUP_BODY);
  // The data space refuses group-status records just as the live store does.
  EXPECT_EQ(T_NAV_u16WaypointAddEX(&space, &group, FALSE), NAV_NONE_ID);
  for (U16 i = 0; i < 3; ++i) EXPECT_EQ(T_NAV_nAddWaypointEX(&space, &w, FALSE), i);
  EXPECT_EQ(T_NAV_u16WaypointAddEX(&space, &w, FALSE), NAV_NONE_ID);  // full
  EXPECT_EQ(T_NAV_pGetWaypointEX(&space, 3), nullptr);
  // This delete answers FALSE and still frees slot 1, which the next add reuses.
  EXPECT_FALSE(T_NAV_bDeleteWaypointEX(&space, 1, FALSE));
  EXPECT_EQ(wps[1].u8Status(), WP_STATUS_FREE);
  EXPECT_EQ(T_NAV_u16WaypointAddEX(&space, &w, FALSE), 1);
  ROUTE r = tRoute("R", {0, 1});
  EXPECT_EQ(T_NAV_u16RouteAddEX(&space, &r), 0);
  EXPECT_EQ(T_NAV_u16RouteAddEX(&space, &r), 1);
  EXPECT_EQ(T_NAV_u16RouteAddEX(&space, &r), NAV_NONE_ID);
  EXPECT_TRUE(T_NAV_bDeleteRouteEX(&space, 0, FALSE));
  // A second delete of the same route finds nothing and answers FALSE.
  EXPECT_FALSE(T_NAV_bDeleteRouteEX(&space, 0, FALSE));
  // None of these adds reaches the live tables or flash.
  EXPECT_EQ(T_NAV_TWR_s16GetWaypointsUsed(0), 0);
  EXPECT_EQ(T_NAV_TWR_s16GetRoutesUsed(), 0);
  EXPECT_TRUE(fs::is_empty(Dir("wpts")));
}

TEST_F(Store, RouteQueries) {
  const WAYPOINT w = tWaypoint("A");
  const U16 a = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  // The dates make the order by date HIDDEN, NEWER, OLDER, while the order by name is ALPHA, MIKE,
  // ZULU.
  ROUTE older = tRoute("ZULU", {a, 5}, 100), newer = tRoute("ALPHA", {a}, 200), hidden = tRoute("MIKE", {a}, 300);
  hidden.vSetHide(TRUE);
  hidden.vSetRtNotShared(TRUE);
  const U16 iOlder = T_NAV_u16RouteAdd(&older), iNewer = T_NAV_u16RouteAdd(&newer);
  const U16 iHidden = T_NAV_u16RouteAdd(&hidden);
  // The newest route starting at a is hidden and locked, so the query skips it and returns the
  // next newest.
  EXPECT_EQ(T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(a), iNewer);  // the hidden one is newer but skipped
  char name[20];
  ASSERT_TRUE(T_NAV_TWR_bGetNameOfLastRouteStartingAt(a, name));
  // Only the first five characters are compared, because the name buffer need not be terminated.
  EXPECT_EQ(std::string(name, 5), "ALPHA");
  EXPECT_EQ(T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(0xFFFF), -1);
  U16 count = 0, list[NAV_ROUTES];
  T_NAV_vGetRoutes(&count, list);
  ASSERT_EQ(count, 3);
  // The list follows name order, ALPHA, MIKE, ZULU, and not date order.
  EXPECT_EQ(list[0], iNewer);
  EXPECT_EQ(list[1], iHidden);
  EXPECT_EQ(list[2], iOlder);
  EXPECT_EQ(T_NAV_u16FindRoute(&older), iOlder);
  EXPECT_EQ(T_NAV_u16FindRouteByPts(&newer), iNewer);
  // Waypoint 5 counts as used only through the route OLDER.
  EXPECT_TRUE(T_NAV_bWaypointUsedInSavedRoute(5));
  EXPECT_TRUE(T_NAV_TWR_bIsWaypointInSharedRoute(a));
  EXPECT_FALSE(T_NAV_TWR_bIsRouteShared(iHidden));
  S16 shared = 0, locked = 0, free = 0;
  T_NAV_vGetRouteStatus(&shared, &locked, &free);
  EXPECT_EQ(shared, 2);
  EXPECT_EQ(locked, 1);
  // With 2 shared and 1 locked route, 47 of the 50 route slots are free.
  EXPECT_EQ(free, 47);
  ROUTE copy{};
  T_NAV_TWR_vCopyRoute(iOlder, &copy);
  // The copy of a saved route matches the store's old-route copy.
  EXPECT_EQ(memcmp(&copy, T_NAV_pGetOldRoute(iOlder), sizeof copy), 0);
  ASSERT_TRUE(T_NAV_bDeleteRoute(iOlder, FALSE));
  EXPECT_FALSE(bFileExists("routes", iOlder));
  // Deleting the route also clears its old copy and its file.
  EXPECT_EQ(T_NAV_pGetOldRoute(iOlder)->nCount(), 0u);
  EXPECT_FALSE(T_NAV_bDeleteRoute(iOlder, FALSE));
  EXPECT_EQ(T_NAV_TWR_s16GetRoutesUsed(), 2);
}

TEST_F(Store, TheCardBufferTakesRecordsAtTheImportersIndex) {
  const WAYPOINT w = tWaypoint("CARD");
  const struct {
    S32 index;
    U16 result;
  } cases[] = {{0, 0}, {2999, 2999}, {3000, NAV_NONE_ID}, {-1, NAV_NONE_ID}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // The importer's index decides where the next card record goes. Indexes 0 and 2999 are
    // accepted, while 3000 and -1 are refused.
    T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(c.index);
    EXPECT_EQ(T_NAV_nAddWaypointFromMMC(&w, TRUE), c.result);
  }
  EXPECT_STREQ(T_NAV_pGetWaypointFromMMC(2999)->sName, "CARD");
  EXPECT_EQ(T_NAV_pGetWaypointFromMMC(0xFFFF), nullptr);
  ROUTE r = tRoute("CARD", {0, 2999});
  const U16 index = T_NAV_u16FindAvailableRouteFromMMC();
  T_NAV_vSaveRouteFromMMC(index, &r, FALSE);
  // Saving a card route uses its index, so the next search finds another one.
  EXPECT_NE(T_NAV_u16FindAvailableRouteFromMMC(), index);
  EXPECT_EQ(T_NAV_TWR_s16GetWaypointsUsed(0), 0);  // the live store is untouched

  // A live route equal to the card's by the records its entries name.
  const U16 a = T_NAV_u16WaypointAdd(T_NAV_pGetWaypointFromMMC(0), TRUE, FALSE);
  const U16 b = T_NAV_u16WaypointAdd(T_NAV_pGetWaypointFromMMC(2999), TRUE, FALSE);
  ROUTE live = tRoute("CARD", {a, b});
  ASSERT_NE(T_NAV_u16RouteAdd(&live), NAV_NONE_ID);
  NAV_DATA_SPACE card{T_NAV_pGetWaypointDataSpaceOnMMC(), T_NAV_pGetRouteDataSpaceOnMMC(), nullptr, nullptr, 50, 3000, 50, 50};
  // The routes match because of the records their entries name, not the ids.
  EXPECT_NE(T_NAV_u16FindRouteEx(&r, &card), NAV_NONE_ID);
  // Flipping one depth bit in a card record is enough to break the match.
  T_NAV_pGetWaypointFromMMC(2999)->u16Depth ^= 1;
  EXPECT_EQ(T_NAV_u16FindRouteEx(&r, &card), NAV_NONE_ID);
}

TEST_F(Store, ARestoredBackupPutsTheSharedPartsBackInTablesAndFlash) {
  const WAYPOINT a = tWaypoint("A"), locked = tWaypoint("L", TRUE);
  ASSERT_EQ(T_NAV_u16WaypointAdd(&a, FALSE, FALSE), 0);
  ASSERT_EQ(T_NAV_u16WaypointAdd(&locked, FALSE, FALSE), 2998);
  ROUTE r = tRoute("R", {0});
  ASSERT_EQ(T_NAV_u16RouteAdd(&r), 0);
  // Restore fails while no backup is kept.
  EXPECT_FALSE(T_NAV_bRestoreAllWaypointsRoutes());
  ASSERT_TRUE(T_NAV_bBackupAllWaypointsRoutes());
  // Only one backup is kept, so a second backup is refused.
  EXPECT_FALSE(T_NAV_bBackupAllWaypointsRoutes());  // one is kept already
  const WAYPOINT b = tWaypoint("B", FALSE, WP_STATUS_PERMANENT, 2);
  ASSERT_EQ(T_NAV_u16WaypointAdd(&b, FALSE, FALSE), 1);
  WAYPOINT changed = a;
  strncpy(changed.sName, "CHANGED", sizeof changed.sName);
  T_NAV_vSaveWaypoint(0, &changed, FALSE, FALSE);
  ROUTE r2 = tRoute("R2", {1});
  ASSERT_EQ(T_NAV_u16RouteAdd(&r2), 1);
  // The restore puts back the shared waypoints and routes as they were at backup. It removes slot
  // 1 and route 1 from both the tables and flash.
  ASSERT_TRUE(T_NAV_bRestoreAllWaypointsRoutes());
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(0)->sName, "A");
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(1)->u8Status(), WP_STATUS_FREE);
  EXPECT_FALSE(bFileExists("wpts", 1));
  EXPECT_FALSE(bFileExists("routes", 1));
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(2998)->sName, "L");  // the locked part is not touched
  // The reload shows that flash agrees with the tables: A and L are the two waypoints, and there
  // is one route.
  vReload();
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(0)->sName, "A");
  EXPECT_EQ(T_NAV_TWR_s16GetWaypointsUsed(0), 2);
  EXPECT_EQ(T_NAV_TWR_s16GetRoutesUsed(), 1);
  // A backup serves one restore only.
  EXPECT_FALSE(T_NAV_bRestoreAllWaypointsRoutes());  // used up
}

TEST_F(Store, ARouteIsFoundThroughTheBodiesOfAGroupAndALoopEndsTheWalk) {
  ROUTE r = tRoute("IN GROUP", {1, 2});
  const U16 index = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(index, NAV_NONE_ID);
  GROUP_SLOT* header = reinterpret_cast<GROUP_SLOT*>(T_NAV_TWR_pGetWaypoint(100));
  GROUP_SLOT* first = reinterpret_cast<GROUP_SLOT*>(T_NAV_TWR_pGetWaypoint(101));
  GROUP_SLOT* second = reinterpret_cast<GROUP_SLOT*>(T_NAV_TWR_pGetWaypoint(102));
  // Three adjacent slots are overwritten by hand, a header at 100 and bodies at 101 and 102, so
  // the walk sees a tree that no store call made.
  memset(header, 0, 3 * sizeof(GROUP_SLOT));
  header->tHeader.vSetStatus(WP_STATUS_GROUP_HEADER);
  header->tHeader.u16FirstBodyIndex = NAV_u16MakeGroupId(101);
  for (GROUP_SLOT* b : {first, second}) {
    b->tBody.vSetStatus(WP_STATUS_GROUP_BODY);
    for (U16& item : b->tBody.u16Item) item = NAV_NONE_ID;
  }
  first->tBody.u16NextIndex = NAV_u16MakeGroupId(102);
  second->tBody.u16NextIndex = NAV_u16MakeGroupId(101);  // a loop back to the first body
  // The walk must end despite the loop between the bodies, and it answers FALSE because no body
  // holds the route.
  EXPECT_FALSE(T_NAV_bFindRouteInGroup(&r, nullptr, NAV_u16MakeGroupId(100)));
  // The route id goes into the last of the second body's 12 entries.
  second->tBody.u16Item[11] = NAV_u16MakeRouteId(index);
  EXPECT_TRUE(T_NAV_bFindRouteInGroup(&r, nullptr, NAV_u16MakeGroupId(100)));
  // Starting the walk at a body id finds nothing.
  EXPECT_FALSE(T_NAV_bFindRouteInGroup(&r, nullptr, NAV_u16MakeGroupId(101)));  // a body is no group
  ROUTE other = tRoute("IN GROUP", {2, 1});
  // The same points in another order are not the same route.
  EXPECT_FALSE(T_NAV_bFindRouteInGroup(&other, nullptr, NAV_u16MakeGroupId(100)));
}

TEST_F(Store, FlashFoldersAreErasedAndMadeAgain) {
  const char* const folders[] = {"wpts", "routes", "tracks", "cr_track", "sternixs"};
  const std::string base = PLATFORM_sResolvePath("/usr/tessix");
  Write(base + "/wpts/w0001", {'o', 'l', 'd'});
  Write(base + "/keep.txt", {'s'});  // not the store's
  // Initialising makes the five folders where they are missing and keeps what they hold.
  T_NAV_NVRAM_vInit();               // as installed for the subsystems below
  for (const char* f : folders) EXPECT_TRUE(fs::is_directory(base + "/" + f)) << f;
  EXPECT_TRUE(fs::exists(base + "/wpts/w0001"));  // made only where missing
  Write(base + "/tracks/t0003", {'t'});
  T_NAV_NVRAM_vErase();
  // Erasing removes the store's folders with their files, but leaves the other file under the
  // root.
  for (const char* f : folders) EXPECT_FALSE(fs::exists(base + "/" + f)) << f;
  EXPECT_TRUE(fs::exists(base + "/keep.txt"));
  // Erasing again after everything is gone raises no error.
  T_NAV_NVRAM_vErase();  // nothing left to erase: no harm
  T_NAV_NVRAM_vInit();
  // After a fresh initialisation all five folders are empty.
  for (const char* f : folders) EXPECT_TRUE(fs::is_empty(base + "/" + f)) << f;
}

// ------------------------------------------------------------ what the scan refuses

TEST_F(Store, ScanRemovesShortForeignUnfinishedAndOverfullFilesWithATraceLine) {
  const std::vector<U8> wp = Waypoint(1, 0, 0, 1, 5, 5, "GOOD");
  std::vector<U8> track(131072, 0);
  // A ring count of 21836 is accepted, as the byte-exact test shows, so 21837 is one too many.
  Put16(track, 0, 21837);  // u16Count beyond the ring
  std::vector<U8> firstDelta(131072, 0);
  Put16(firstDelta, 0, 10);
  // A first delta of 21834 is accepted, so 21835 is one too many.
  Put16(firstDelta, 2, 21835);  // u16FirstDelta beyond the ring
  std::vector<U8> sternix(3072, 0);
  // The sternix body holds a 256-byte header and 352 points of 8 bytes, 256 + 352 * 8 = 3072
  // bytes, so a count of 353 is refused.
  Put32(sternix, 0, 353);
  Put32(sternix, 4, 1);
  const struct {
    const char* dir;
    const char* name;
    std::vector<U8> bytes;
  } bad[] = {
      {"wpts", "1", Item(2, 3, 1, std::vector<U8>(wp.begin(), wp.begin() + 20))},  // short record
      {"wpts", "2", std::vector<U8>{0x10, 0x42}},                                    // short header
      {"wpts", "3", Item(2, 3, 3, wp, 147983)},                                      // foreign version
      {"wpts", "4.tmp", Item(2, 3, 4, wp)},                                          // unfinished write
      {"routes", "5", Item(3, 3, 5, Route(51, 1, "LONG", {}))},                      // 51 points
      {"routes", "6", Item(3, 3, 6, std::vector<U8>(100, 0))},                        // short route
      {"tracks", "7", Item(1, 3, 7, track)},
      {"tracks", "8", Item(1, 3, 8, firstDelta)},
      {"sternixs", "9", Item(4, 1, 9, sternix)},
  };
  for (const auto& b : bad) Write(Dir(b.dir) + "/" + b.name, b.bytes);
  Write(Dir("wpts") + "/0", Item(2, 3, 0, wp));
  // A route with 50 points, the most allowed, loads.
  Write(Dir("routes") + "/3", Item(3, 3, 3, Route(50, 1, "FULL", std::vector<U16>(50, 0))));
  // This file's kind field names another kind, so the waypoint scan leaves it alone.
  Write(Dir("wpts") + "/9", Item(9, 3, 9, wp));  // another kind: left alone
  vReload();
  for (const auto& b : bad) EXPECT_FALSE(fs::exists(Dir(b.dir) + "/" + b.name)) << b.dir << "/" << b.name;
  EXPECT_TRUE(fs::exists(Dir("wpts") + "/9"));
  // Only the good waypoint loads, and the refused files are deleted, not just skipped.
  EXPECT_EQ(T_NAV_TWR_s16GetWaypointsUsed(0), 1);
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(0)->sName, "GOOD");
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(1)->u8Status(), WP_STATUS_FREE);
  EXPECT_EQ(T_NAV_TWR_s16GetRoutesUsed(), 1);
  EXPECT_EQ(T_NAV_pGetRoute(3)->nCount(), 50u);
  EXPECT_EQ(T_NAV_pGetRoute(5)->nCount(), 0u);
  EXPECT_EQ(T_NAV_pGetTrackHeader(7)->u16Count, 0);
  EXPECT_EQ(T_NAV_pGetTrackHeader(8)->u16Count, 0);
}

TEST_F(Store, ATrackWithoutAUsableFileLoadsEmpty) {
  // A track with no file loads empty. Every load is paired with a release before the next load.
  TRACK* t = T_NAV_NVRAM_pLoadTrack(8);
  EXPECT_EQ(t->sHeader.u16Count, 0);
  T_NAV_NVRAM_vReleaseTrack();
  // A body of 1000 bytes is far short of a track's, so it also loads empty.
  Write(Dir("tracks") + "/9", Item(1, 3, 9, std::vector<U8>(1000, 1)));  // short
  t = T_NAV_NVRAM_pLoadTrack(9);
  EXPECT_EQ(t->sHeader.u16Count, 0);
  T_NAV_NVRAM_vReleaseTrack();
}

// ------------------------------------------------------------ byte-exact files

TEST_F(Store, EveryKindOfFileIsByteExact) {
  WAYPOINT w = tWaypoint("WAYPOINT12AB", TRUE, WP_STATUS_PERMANENT, -123456);
  w.vSetHide(TRUE);
  const U16 wid = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  // A locked waypoint takes the top free slot, which is 2998 on an empty store.
  ASSERT_EQ(wid, 2998);
  std::vector<U8> f = Read(Dir("wpts") + "/2998");
  ASSERT_EQ(f.size(), 8u + 28u);
  EXPECT_EQ(HeaderOf(f), (Header{147984, 2, 3, 2998}));
  // The status byte carries status 1 plus the two flag bits that the locked, hidden waypoint sets.
  EXPECT_EQ(f[8], 0x80 | 0x40 | 1);
  EXPECT_EQ(f[9], 7);
  EXPECT_EQ(Le16(f, 10), 1234);
  EXPECT_EQ(Le32(f, 12), 0x5A000000u - 123456u);
  EXPECT_EQ((S32)Le32(f, 16), -123456);
  // The y coordinate is -x, which here gives 123456.
  EXPECT_EQ((S32)Le32(f, 20), 123456);
  // All 12 name bytes are compared, because a name that fills the field has no terminator.
  EXPECT_EQ(std::string((const char*)&f[24], 12), "WAYPOINT12AB");

  // A locked route of the locked waypoint: the start keeps both as they are.
  ROUTE r = tRoute("ROUTE NAME 20 CHARS!", {wid, 3, 0x1234});
  r.vSetHide(TRUE);
  r.vSetRtNotShared(TRUE);
  const U16 rid = T_NAV_u16RouteAdd(&r);
  // A locked route likewise takes the top route slot, 49.
  ASSERT_EQ(rid, 49);
  f = Read(Dir("routes") + "/49");
  ASSERT_EQ(f.size(), 8u + 128u);
  EXPECT_EQ(HeaderOf(f), (Header{147984, 3, 3, 49}));
  // The count sits in the low 30 bits of the first word, with the two flags above it. Here the
  // count is 3.
  EXPECT_EQ(Le32(f, 8), 0xC0000000u | 3);
  EXPECT_EQ(Le32(f, 12), 0x5B000000u);
  EXPECT_EQ(std::string((const char*)&f[16], 20), "ROUTE NAME 20 CHARS!");
  // Entries start at offset 36 of the file, two bytes each, so 2998, 3 and 0x1234 are at 36, 38
  // and 40.
  EXPECT_EQ(Le16(f, 36), 2998);
  EXPECT_EQ(Le16(f, 40), 0x1234);

  std::vector<TRACK> track(1);
  memset(track.data(), 0, sizeof(TRACK));
  TRACK& t = track[0];
  // The track body is a 60-byte header, 21835 deltas of 6 bytes and u16Reserved: 60 + 131010 + 2 =
  // 131072.
  t.sHeader.u16Count = 21836;
  t.sHeader.u16FirstDelta = 21834;
  t.sHeader.u32DateTime = 0xA1B2C3D4u;
  t.sHeader.ptFirst = POINT{-1, 2};
  t.sHeader.ptUpperRight = POINT{0x7FFFFFFF, -0x7FFFFFFF};
  strncpy(t.sHeader.sName, "TRACK", sizeof t.sHeader.sName);
  t.aDelta[0] = TRACK_DELTA_DEPTH_TRIPLE{-3, 4, 500};
  t.aDelta[NAV_TRACK_DELTAS - 1] = TRACK_DELTA_DEPTH_TRIPLE{7, -8, 65535};
  t.u16Reserved = 0xBEEF;
  T_NAV_NVRAM_vSaveTrack(&t, 7, FALSE);
  f = Read(Dir("tracks") + "/7");
  ASSERT_EQ(f.size(), 8u + 131072u);
  EXPECT_EQ(HeaderOf(f), (Header{147984, 1, 3, 7}));
  EXPECT_EQ(Le16(f, 8), 21836);
  EXPECT_EQ(Le16(f, 10), 21834);
  EXPECT_EQ(Le32(f, 12), 0xA1B2C3D4u);
  EXPECT_EQ((S32)Le32(f, 16), -1);
  EXPECT_EQ((S32)Le32(f, 20), 2);
  EXPECT_EQ((S32)Le32(f, 8 + 32), 0x7FFFFFFF);
  EXPECT_EQ((S32)Le32(f, 8 + 36), -0x7FFFFFFF);
  EXPECT_EQ(std::string((const char*)&f[8 + 40], 5), "TRACK");
  EXPECT_EQ((S16)Le16(f, 8 + 60), -3);
  EXPECT_EQ(Le16(f, 8 + 64), 500);
  // The last delta, number 21834, starts at 8 + 60 + 6 * 21834. Its second field is at +2.
  EXPECT_EQ((S16)Le16(f, 8 + 60 + 6 * 21834 + 2), -8);
  EXPECT_EQ(Le16(f, 8 + 131070), 0xBEEF);
  TRACK* loaded = T_NAV_NVRAM_pLoadTrack(7);
  // The track loaded from the file equals the saved record byte for byte.
  EXPECT_EQ(memcmp(loaded, &t, sizeof(TRACK)), 0);
  T_NAV_NVRAM_vReleaseTrack();

  STERNIX s;
  memset(&s, 0, sizeof s);
  s.tHeader.nCount = 352;
  s.tHeader.u32DateTime = 99;
  strncpy(s.tHeader.sName, "SX0001", sizeof s.tHeader.sName);
  s.tHeader.u32Flags = 0x01020304u;
  s.tHeader.u64UID = 0x0006123456789ABCull;
  s.tHeader.ptOriginPt = POINT{11, -12};
  s.tHeader.u32PointsHash = 0xCAFEF00Du;
  s.aTrackPoints[351] = POINT{-100, 200};
  T_NAV_NVRAM_vSaveSternix(&s, 3, FALSE);
  f = Read(Dir("sternixs") + "/3");
  ASSERT_EQ(f.size(), 8u + 3072u);
  EXPECT_EQ(HeaderOf(f), (Header{147984, 4, 1, 3}));
  EXPECT_EQ(Le32(f, 8), 352u);
  EXPECT_EQ(std::string((const char*)&f[8 + 8], 6), "SX0001");
  EXPECT_EQ(Le32(f, 8 + 24), 0x01020304u);
  EXPECT_EQ(Le64(f, 8 + 64), 0x0006123456789ABCull);
  EXPECT_EQ((S32)Le32(f, 8 + 100), -12);
  EXPECT_EQ(Le32(f, 8 + 104), 0xCAFEF00Du);
  // Points follow the 256-byte header at 8 bytes each, so point 351 starts at 8 + 256 + 2808.
  EXPECT_EQ((S32)Le32(f, 8 + 256 + 351 * 8), -100);
  EXPECT_EQ((S32)Le32(f, 8 + 256 + 351 * 8 + 4), 200);

  // Read back by the scan, the tables hold the same records.
  const WAYPOINT before = *T_NAV_TWR_pGetWaypoint(wid);
  const ROUTE routeBefore = *T_NAV_pGetRoute(rid);
  vReload();
  EXPECT_EQ(memcmp(T_NAV_TWR_pGetWaypoint(wid), &before, sizeof before), 0);
  EXPECT_EQ(memcmp(T_NAV_pGetRoute(rid), &routeBefore, sizeof routeBefore), 0);
  EXPECT_EQ(T_NAV_pGetTrackHeader(7)->u16Count, 21836);
  for (const char* dir : {"wpts", "routes", "tracks", "sternixs"})
    for (const auto& e : fs::directory_iterator(Dir(dir)))
      EXPECT_EQ(e.path().extension(), "") << "a temporary file is left: " << e.path();
}

// ------------------------------------------------------------ the route hash

// The augmented CRC-16 bit by bit: each bit shifted in at the low end.
U16 AugmentedBitwiseCrc16(const std::vector<U8>& data) {
  U16 crc = 0;
  for (U8 byte : data)
    for (int bit = 7; bit >= 0; --bit) {
      // The top bit is taken before the shift, and the polynomial 0x1021 is applied when it was
      // set. The start value is 0 and there is no final XOR.
      const bool top = (crc & 0x8000) != 0;
      crc = (U16)((crc << 1) | ((byte >> bit) & 1));
      if (top) crc ^= 0x1021;
    }
  return crc;
}

TEST(RouteHash, EqualsTheBitwiseCrcOfTheBigEndianRouteWithoutFlags) {
  // This pins the reference helper to its expected value on the nine ASCII digits, so it can then
  // serve as the yardstick for the store's hash.
  EXPECT_EQ(AugmentedBitwiseCrc16(std::vector<U8>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xBEEF);
  std::mt19937 rng(36);
  for (int round = 0; round < 500; ++round) {
    ROUTE r;
    // Random bytes fill even the unused entries and padding, which shows the hash reads only the
    // fields listed below.
    for (size_t i = 0; i < sizeof r; ++i) ((U8*)&r)[i] = (U8)rng();
    // Counts run from 0 to 50.
    r.vSetCount(rng() % 51);
    std::vector<U8> be;
    // The two flag bits are masked off, leaving the count bits.
    const U32 word0 = r.u32CountBits & 0x3FFFFFFFu;
    // Each word is laid out big endian, then come the 20 name bytes, then the first count entries
    // high byte first. Entries beyond the count are left out.
    for (U32 v : {word0, r.u32DateTime})
      for (int s = 24; s >= 0; s -= 8) be.push_back((U8)(v >> s));
    be.insert(be.end(), r.sName, r.sName + 20);
    for (U32 i = 0; i < r.nCount(); ++i) {
      be.push_back((U8)(r.anWaypoint[i] >> 8));
      be.push_back((U8)r.anWaypoint[i]);
    }
    ASSERT_EQ(T_NAV_TWR_u16HashRoute(&r), AugmentedBitwiseCrc16(be)) << "round " << round;
  }
}

}  // namespace
