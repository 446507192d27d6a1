// The split of waypoint table 0 and the route table into a shared low part
// and a locked high part: the bookkeeping, the slot a new waypoint gets,
// locking in place and the compaction that moves items across the gap
// (their routes and group links following), and a random run of adds,
// locks and deletes that keeps the parts apart with the separator between.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "tests/navstore/nav_file_helpers.h"
#include "tests/navstore/nav_store_fixture.h"
#include "tests/support/db_test_env.h"

namespace fs = std::filesystem;
using namespace navfile;

namespace {

// Binding this reference at namespace scope calls dbtest::Install() during static initialisation.
// ShareLock reloads the tables on top of EmptyStore; vFlat then frees the group slots so that a
// case works on a table with no tree. vFill and vRoutes write records straight into slots and
// recount by passing TRUE to the statistic calls, while the cases show that passing FALSE compacts
// the table. PartsApart scans every slot to check the split and where the separator lies, and the
// random test applies it after each of 400 steps.
dbtest::TempInstall& s_install = dbtest::Install();

// Runs f while RES_NAV_DATA is held; the direct slot writes and statistic calls below go through
// this.
void vLocked(const std::function<void()>& f) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  f();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// The point (n*100, n*50), the time and the name "S<n>" all follow from n, so different n values
// give different records.
WAYPOINT tWaypoint(S32 n, BOOLEAN bLocked, U8 status = WP_STATUS_PERMANENT) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(status);
  w.vSetWpNotShared(bLocked);
  w.u32DateTime = 0x5A000000u + (U32)n;
  w.pt.x = n * 100;
  w.pt.y = n * 50;
  snprintf(w.sName, sizeof w.sName, "S%d", (int)n);
  return w;
}

// Writes records straight into slots (memory only) and recounts.
void vFill(S32 from, S32 to, BOOLEAN bLocked) {
  vLocked([&] {
    for (S32 s = from; s <= to; ++s) *T_NAV_TWR_pGetWaypoint((U16)s) = tWaypoint(s, bLocked, WP_STATUS_TEMPORARY);
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
  });
}

// The separator rule switched off while it lives.
struct CRuleOff {
  CRuleOff() { T_NAV_TWR_bDisableShareLockSeperator(TRUE); }
  ~CRuleOff() { T_NAV_TWR_bDisableShareLockSeperator(FALSE); }
};

// Every shared slot lies below every locked slot, and the separator between.
::testing::AssertionResult PartsApart() {
  S32 maxShared = -1, minLocked = NAV_WAYPOINTS;
  for (S32 s = 0; s < (S32)NAV_WAYPOINTS; ++s) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)s);
    if (w->u8Status() == WP_STATUS_FREE) continue;
    if (w->bWpNotShared()) minLocked = std::min(minLocked, s);
    else maxShared = s;
  }
  if (maxShared >= minLocked)
    return ::testing::AssertionFailure() << "shared slot " << maxShared << " above locked slot " << minLocked;
  const S32 sep = T_NAV_TWR_s32GetSeperateWaypointIndex();
  if (sep <= maxShared || sep >= minLocked)
    return ::testing::AssertionFailure() << "separator " << sep << " outside " << maxShared << ".." << minLocked;
  return ::testing::AssertionSuccess();
}

class ShareLock : public EmptyStore {
 protected:
  void SetUp() override {
    EmptyStore::SetUp();
    vLocked([] { T_NAV_vInitTracksWaypointsRoutes(); });
  }
  // The table without its group tree, as an empty store.
  static void vFlat() {
    vLocked([] {
      for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
        if (IsGroupStatus(T_NAV_TWR_pGetWaypoint(s)->u8Status())) T_NAV_vDeleteGpWpSlot(s);
      T_NAV_TWR_vStatisticWaypointStore(TRUE);
      T_NAV_TWR_vStatisticRouteStore(TRUE);
    });
  }
};

TEST_F(ShareLock, Cases) {
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"an empty store: -1, 2999, 1499; shared from slot 0, locked from 2998",
       [] {
         vFlat();
         EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), -1);
         EXPECT_EQ(T_NAV_s16GetMinLockWaypointIndex(), 2999);
         // The separator is the midpoint: (-1 + 2999) / 2 = 1499. A new shared waypoint goes one
         // above the shared maximum, and a locked one goes one below the locked minimum.
         EXPECT_EQ(T_NAV_TWR_s32GetSeperateWaypointIndex(), 1499);
         const WAYPOINT s = tWaypoint(1, FALSE), l = tWaypoint(2, TRUE);
         EXPECT_EQ(T_NAV_u16WaypointAdd(&s, TRUE, FALSE), 0);
         EXPECT_EQ(T_NAV_u16WaypointAdd(&l, TRUE, FALSE), 2998);
       }},
      {"the tree's slots bound the parts: root and body shared, 2999 locked",
       [] {
         EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), 1);
         EXPECT_EQ(T_NAV_s16GetMinLockWaypointIndex(), 2999);
         // (1 + 2999) / 2 = 1500.
         EXPECT_EQ(T_NAV_TWR_s32GetSeperateWaypointIndex(), 1500);
       }},
      {"rule off, empty table: slot 0 is passed over, shared items from slot 1 up, locked from 2998 down",
       [] {
         vFlat();
         const CRuleOff ruleOff;
         EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(FALSE));
         EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(TRUE));
         vLocked([] { EXPECT_TRUE(T_NAV_bThereIsMoreRoomForGroup(FALSE)); });
         const WAYPOINT s = tWaypoint(1, FALSE), l = tWaypoint(2, TRUE);
         EXPECT_EQ(T_NAV_u16WaypointAdd(&s, TRUE, FALSE), 1);
         EXPECT_EQ(T_NAV_u16WaypointAdd(&l, TRUE, FALSE), 2998);
         vLocked([] {
           // With waypoints already in slots 1 and 2998, the shared group gets the next slot up
           // and the locked group the next slot down.
           EXPECT_EQ(T_NAV_nAllocGroupSlot(FALSE), NAV_u16MakeGroupId(2));
           EXPECT_EQ(T_NAV_nAllocGroupSlot(TRUE), NAV_u16MakeGroupId(2997));
         });
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(0)->u8Status(), WP_STATUS_FREE);
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(2999)->u8Status(), WP_STATUS_FREE);
       }},
      {"rule off: a shared group slot on an empty table is slot 1",
       [] {
         vFlat();
         const CRuleOff ruleOff;
         vLocked([] { EXPECT_EQ(T_NAV_nAllocGroupSlot(FALSE), NAV_u16MakeGroupId(1)); });
       }},
      {"1490 shared, 1510 locked, separator 1500: shared takes 1491, locked 1509",
       [] {
         vFlat();
         vFill(0, 1490, FALSE);
         vFill(1510, 2998, TRUE);
         EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), 1490);
         EXPECT_EQ(T_NAV_s16GetMinLockWaypointIndex(), 1510);
         // (1490 + 1510) / 2 = 1500, so there is room on both sides of the separator and each new
         // waypoint goes right next to its part.
         EXPECT_EQ(T_NAV_TWR_s32GetSeperateWaypointIndex(), 1500);
         const WAYPOINT s = tWaypoint(5000, FALSE), l = tWaypoint(5001, TRUE);
         EXPECT_EQ(T_NAV_u16WaypointAdd(&s, TRUE, FALSE), 1491);
         EXPECT_EQ(T_NAV_u16WaypointAdd(&l, TRUE, FALSE), 1509);
       }},
      {"shared up to 1494 compacts first: a gap of 16 moves nothing, the separator becomes 1502",
       [] {
         vFlat();
         vFill(0, 1494, FALSE);
         vFill(1510, 2998, TRUE);
         // The raw table bytes are compared before and after, showing that the compacting call
         // moved no record.
         const U8* table = (const U8*)T_NAV_TWR_pGetWaypoint(0);
         const std::vector<U8> before(table, table + 28 * 3000);
         const WAYPOINT s = tWaypoint(5000, FALSE, WP_STATUS_MOB);
         vLocked([] { T_NAV_TWR_vStatisticWaypointStore(FALSE); });
         EXPECT_EQ(memcmp(before.data(), T_NAV_TWR_pGetWaypoint(0), before.size()), 0);
         // (1494 + 1510) / 2 = 1502.
         EXPECT_EQ(T_NAV_TWR_s32GetSeperateWaypointIndex(), 1502);
         // Even a man-overboard waypoint goes next to the shared part, in slot 1495.
         EXPECT_EQ(T_NAV_u16WaypointAdd(&s, TRUE, FALSE), 1495);
       }},
      {"locking in place changes the counts; the compaction moves it up with its links",
       [] {
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         std::vector<U16> ids;
         for (int i = 0; i < 4; ++i) {
           const WAYPOINT w = tWaypoint(i, FALSE);
           ids.push_back(T_NAV_TWR_nAddWaypoint(&w, TRUE));
           ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, ids.back()));
         }
         ROUTE r;
         memset(&r, 0, sizeof r);
         r.vSetCount(2);
         r.vSetRtNotShared(TRUE);
         r.u32DateTime = 7;
         r.anWaypoint[0] = ids[3];
         const WAYPOINT other = tWaypoint(77, TRUE);
         r.anWaypoint[1] = T_NAV_TWR_nAddWaypoint(&other, TRUE);
         const S16 shared = T_NAV_TWR_s16GetSharedWaypoints(), locked = T_NAV_TWR_s16GetLockedWaypoints();
         // Locking in place leaves the waypoint in its low slot, so the split is broken until the
         // compaction runs.
         T_NAV_vLockWaypoint(ids[3], FALSE);
         EXPECT_TRUE(T_NAV_TWR_pGetWaypoint(ids[3])->bWpNotShared());
         EXPECT_EQ(T_NAV_TWR_s16GetSharedWaypoints(), shared - 1);
         EXPECT_EQ(T_NAV_TWR_s16GetLockedWaypoints(), locked + 1);
         const U16 route = T_NAV_nAddRoute(&r);
         ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, NAV_u16MakeRouteId(route)));
         const WAYPOINT moved = *T_NAV_TWR_pGetWaypoint(ids[3]);
         // Compaction moves the locked waypoint above the separator. Its route point and its group
         // link are updated to the new slot, and the old slot is freed.
         vLocked([] { T_NAV_TWR_vStatisticWaypointStore(FALSE); });
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(ids[3])->u8Status(), WP_STATUS_FREE);
         const U16 now = T_NAV_pGetRoute(route)->anWaypoint[0];
         EXPECT_GT(now, 2900);
         EXPECT_EQ(memcmp(T_NAV_TWR_pGetWaypoint(now), &moved, 28), 0);
         EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(now));
         EXPECT_TRUE(PartsApart());
         // The next collection keeps it.
         T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
         EXPECT_NE(T_NAV_TWR_pGetWaypoint(now)->u8Status(), WP_STATUS_FREE);
       }},
      {"a route lock without the update flag sends no storage update",
       [] {
         // A static counter can be used inside the lambda without a capture, and a lambda with no
         // capture can be passed where a plain function pointer is expected.
         static int s_nUpdates = 0;
         s_nUpdates = 0;
         U_CONJUNX_u16SendStorageUpdate_Install([]() -> U16 {
           ++s_nUpdates;
           return 0;
         });
         ROUTE r;
         memset(&r, 0, sizeof r);
         r.vSetCount(0);
         r.u32DateTime = 9;
         const U16 route = T_NAV_u16RouteAdd(&r);
         T_NAV_pGetRoute(route)->vSetCount(1);
         // Reset after the add, so only updates sent by the locks are counted.
         s_nUpdates = 0;
         T_NAV_vLockRoute(route, FALSE);
         EXPECT_TRUE(T_NAV_pGetRoute(route)->bRtNotShared());
         EXPECT_EQ(s_nUpdates, 0);
         T_NAV_vLockRoute(route, TRUE);  // already locked: left alone
         EXPECT_EQ(s_nUpdates, 0);
         // The counting upcall is removed so later cases send updates as before.
         U_CONJUNX_u16SendStorageUpdate_Install(nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.check();
  }
}

// Routes written straight into slots (memory only), shared or locked, with
// the given points, and recounted.
void vRoutes(S32 from, S32 to, BOOLEAN bLocked, const std::vector<U16>& points = {}) {
  vLocked([&] {
    for (S32 i = from; i <= to; ++i) {
      ROUTE* r = T_NAV_pGetRoute((U16)i);
      memset(r, 0, sizeof *r);
      r->vSetRtNotShared(bLocked);
      r->u32DateTime = 0x5B000000u + (U32)i;
      snprintf(r->sName, sizeof r->sName, "R%d", (int)i);
      for (size_t k = 0; k < points.size(); ++k) r->anWaypoint[k] = points[k];
      r->vSetCount((U32)points.size());
    }
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  });
}

TEST_F(ShareLock, RouteCompaction) {
  // A locked route just above the shared ones moves to the top of the
  // table; its shared point is replaced by a locked copy and the shared
  // one, used by no other route, goes.
  {
    SCOPED_TRACE("a locked route among the shared ones");
    SetUp();
    vFlat();
    const WAYPOINT w = tWaypoint(3, FALSE);
    const U16 shared = T_NAV_TWR_nAddWaypoint(&w, TRUE);
    vRoutes(0, 46, FALSE);
    vRoutes(47, 47, TRUE, {shared});
    // Route 47 is locked while every slot below it is shared, so the split is broken.
    ASSERT_EQ(T_NAV_s16GetMinLockRouteIndex(), 47);
    vLocked([] { T_NAV_TWR_vStatisticRouteStore(FALSE); });
    // The old slot is cleared, leaving a time of 0.
    EXPECT_EQ(T_NAV_pGetRoute(47)->u32DateTime, 0u);
    // The route moves to 49, the top of the 50-slot table.
    const ROUTE* moved = T_NAV_pGetRoute(49);
    EXPECT_STREQ(moved->sName, "R47");
    EXPECT_TRUE(moved->bRtNotShared());
    ASSERT_EQ(moved->nCount(), 1u);
    const WAYPOINT* copy = T_NAV_TWR_pGetWaypoint(moved->anWaypoint[0]);
    EXPECT_NE(moved->anWaypoint[0], shared);
    EXPECT_STREQ(copy->sName, w.sName);
    EXPECT_TRUE(copy->bWpNotShared());
    // The shared original, which no other route uses, is freed once the locked copy takes its
    // place.
    EXPECT_EQ(T_NAV_TWR_pGetWaypoint(shared)->u8Status(), WP_STATUS_FREE);
    EXPECT_EQ(T_NAV_s16GetMinLockRouteIndex(), 49);
    EXPECT_EQ(T_NAV_s16GetMaxShareRouteIndex(), 46);
  }
  // Only shared routes up to the gap: with no locked route to move, the
  // compaction stops at once and moves no shared route.
  {
    SCOPED_TRACE("no locked route to move");
    SetUp();
    vFlat();
    vRoutes(0, 47, FALSE);
    std::vector<U8> before((const U8*)T_NAV_pGetRoute(0), (const U8*)T_NAV_pGetRoute(0) + sizeof(ROUTE) * NAV_ROUTES);
    vLocked([] { T_NAV_TWR_vStatisticRouteStore(FALSE); });
    EXPECT_EQ(memcmp(before.data(), T_NAV_pGetRoute(0), before.size()), 0);
    EXPECT_EQ(T_NAV_s16GetMaxShareRouteIndex(), 47);
    // With no locked route, the locked minimum reads as the top slot, 49.
    EXPECT_EQ(T_NAV_s16GetMinLockRouteIndex(), 49);
  }
}

TEST_F(ShareLock, RandomAddsLocksAndDeletesKeepThePartsApart) {
  std::mt19937 rng(4105);
  std::vector<U16> live;
  ASSERT_TRUE(PartsApart());
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    // About 60% of steps add (every step adds while nothing is live), 20% delete and 20% lock in
    // place and then compact.
    const int op = (int)(rng() % 10);
    if (op < 6 || live.empty()) {
      const U8 status = rng() % 10 == 0 ? WP_STATUS_MOB : WP_STATUS_PERMANENT;
      const WAYPOINT w = tWaypoint(step, rng() % 2 ? TRUE : FALSE, status);
      const U16 id = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
      // An add can fail when there is no room; a failed add is not tracked.
      if (id != NAV_NONE_ID) live.push_back(id);
    } else if (op < 8) {
      const size_t k = rng() % live.size();
      ASSERT_TRUE(T_NAV_bDeleteWaypoint(live[k], FALSE));
      live.erase(live.begin() + (long)k);
    } else {
      const U16 id = live[rng() % live.size()];
      T_NAV_vLockWaypoint(id, FALSE);
      // Locking leaves the waypoint in place; the compaction restores the split.
      vLocked([] { T_NAV_TWR_vStatisticWaypointStore(FALSE); });
      // Compaction can move waypoints, so the live list is rebuilt from the table. Only PERMANENT
      // and MOB records count, which leaves group slots out.
      live.clear();
      for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
        const U8 st = T_NAV_TWR_pGetWaypoint(s)->u8Status();
        if (st == WP_STATUS_PERMANENT || st == WP_STATUS_MOB) live.push_back(s);
      }
    }
    ASSERT_TRUE(PartsApart());
  }
}

}  // namespace
