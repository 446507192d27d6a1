// The start-up of the store from a flash folder written here, byte by
// byte; the waypoint searches and sorted lists; duplicate marks and the
// declutter tables, whose build from icon-row neighbours is checked against
// the plain pair step on random layouts.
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
#include "source/navstore/t_nav_wpt_search.h"
#include "source/platform/platform.h"
#include "tests/navstore/nav_file_helpers.h"
#include "tests/navstore/nav_store_fixture.h"
#include "tests/support/db_test_env.h"

namespace fs = std::filesystem;
using namespace navfile;

namespace {

// Binding this reference at namespace scope calls dbtest::Install() during static initialisation.
// Scan builds on EmptyStore and then reloads the tables, so each test starts from what the flash
// folder holds. The start-up test erases NVRAM itself, writes its own folder with the navfile
// helpers and reloads again. Grouped tests run each case lambda after a fresh SetUp. The random
// test compares the duplicate scan and the row-built declutter table with their all-pairs forms
// over twelve seeded layouts.
dbtest::TempInstall& s_install = dbtest::Install();

// Rebuilds the tables from the flash folder while RES_NAV_DATA is held, the same way the fixtures
// in the other suites do.
void vReload() {
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// Icon 4 and a nonzero default time matter below: the icon check expects 4, and a waypoint dated 0
// takes no part in declutter.
WAYPOINT tWaypoint(const char* name, S32 x, S32 y, U8 status = WP_STATUS_PERMANENT, U32 when = 0x5A000000u) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(status);
  w.u8Icon = 4;
  w.u32DateTime = when;
  w.pt.x = x;
  w.pt.y = y;
  strncpy(w.sName, name, sizeof w.sName);
  return w;
}

// A failed add is recorded as a test failure without stopping, so the steps after it still run.
U16 u16Add(const WAYPOINT& w) {
  const U16 id = T_NAV_TWR_nAddWaypoint(&w, TRUE);
  EXPECT_NE(id, NAV_NONE_ID);
  return id;
}

class Scan : public EmptyStore {
 protected:
  void SetUp() override {
    EmptyStore::SetUp();
    vReload();
  }
};

// ------------------------------------------------------------ start-up

TEST_F(Scan, AFolderWrittenByHandLoadsWithCountsHashesCounterAndRoot) {
  // Erasing and re-initialising clears what EmptyStore left, so only the files written below exist
  // at the reload.
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  Write(Dir("wpts") + "/4", Item(2, 3, 4, Waypoint(0x01, 2, 150, 70, 1000, 2000, "WP0123")));
  Write(Dir("wpts") + "/6", Item(2, 3, 6, Waypoint(0x41, 2, 150, 71, 1100, 2100, "HIDDEN")));
  Write(Dir("wpts") + "/2990", Item(2, 3, 2990, Waypoint(0x83, 30, 0, 72, 1200, 2200, "MOB 12:00")));
  Write(Dir("wpts") + "/7", Item(2, 3, 7, Waypoint(0x02, 2, 0, 73, 1300, 2300, "STALE")));
  // Route 2 lists waypoints 4 and 6; route 3 lists none.
  Write(Dir("routes") + "/2", Item(3, 3, 2, Route(0x00000002u, 80, "SHAREDRT", {4, 6})));
  Write(Dir("routes") + "/3", Item(3, 3, 3, Route(0x40000000u, 0, "EMPTY", {})));
  // A recorded track with a 12-character name and no id; another with a good id.
  std::vector<U8> sx(3072, 0);
  Put32(sx, 0, 2);
  Put32(sx, 4, 99);
  memcpy(&sx[8], "TWELVECHARSX", 12);
  Write(Dir("sternixs") + "/5", Item(4, 1, 5, sx));
  std::vector<U8> good(3072, 0);
  Put32(good, 0, 3);
  Put32(good, 4, 98);
  memcpy(&good[8], "GOOD", 4);
  Put32(good, 64, 0x1234);
  Put32(good, 68, 0x6000);  // bits 44-47 of the id are 6
  Write(Dir("sternixs") + "/6", Item(4, 1, 6, good));
  // These bytes are kept so the test can show later that a track with a good id is not rewritten.
  const std::vector<U8> goodFile = Read(Dir("sternixs") + "/6");
  // The reload changes SWID from 123456 to 99999, as checked below.
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 123456, P_NORMAL);
  vReload();

  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(7)->u8Status(), WP_STATUS_FREE);  // a temporary file is stale
  // The three waypoints that were kept divide into 2 shared and 1 locked; the stale slot 7 counts
  // in neither group.
  EXPECT_EQ(T_NAV_TWR_s16GetSharedWaypoints(), 2);
  EXPECT_EQ(T_NAV_TWR_s16GetLockedWaypoints(), 1);
  const U16* hash = T_NAV_TWR_pu16GetWaypointsHash();
  // Each hash entry must equal the hash computed again from the loaded record.
  for (U16 s : {4, 6, 2990}) EXPECT_EQ(hash[s], T_NAV_TWR_u16HashWaypoint(T_NAV_TWR_pGetWaypoint(s))) << s;
  EXPECT_EQ(hash[0], 0);  // the root's slot
  S32 swid = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &swid));
  EXPECT_EQ(swid, 99999);
  // An all-zero route slot, no stray flag bits.
  const ROUTE* empty = T_NAV_pGetRoute(3);
  EXPECT_EQ(memcmp(empty, std::vector<U8>(sizeof(ROUTE), 0).data(), sizeof(ROUTE)), 0);
  // The root holds everything of the flat store.
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  // The root group is made at load time, and every loaded waypoint and the route become its
  // members.
  EXPECT_EQ(root, 0xC000);
  for (U16 id : {(U16)4, (U16)6, (U16)2990, NAV_u16MakeRouteId(2)})
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(id)) << id;
  // The recorded track's name is cut, its id made and its file rewritten.
  const STERNIX_HEADER* h = T_NAV_pGetSternixHeader(5);
  // The 12-character name is cut to 11 characters.
  EXPECT_STREQ(h->sName, "TWELVECHARS");
  EXPECT_EQ((h->u64UID >> 44) & 0xF, 6u);
  const std::vector<U8> file = Read(Dir("sternixs") + "/5");
  ASSERT_EQ(file.size(), 8u + 3072u);
  // Byte 11 of the name field, which starts 8 bytes into the record after the 8-byte header, is
  // the terminator that was written back to the file.
  EXPECT_EQ(file[8 + 8 + 11], 0);
  // The id that was made is stored little-endian at offset 64 of the record and matches the one in
  // memory.
  EXPECT_EQ(Le64(file, 8 + 64), h->u64UID);
  EXPECT_EQ(Read(Dir("sternixs") + "/6"), goodFile);
  EXPECT_EQ(T_NAV_pGetSternixHeader(6)->u64UID, 0x600000001234ull);
}

TEST_F(Scan, TheWalkersVisitTheUsedPartsAndTheRouteSlots) {
  U16 id = NAV_NONE_ID;
  // On the fresh store, a scan with TRUE as its third argument finds nothing.
  EXPECT_FALSE(T_NAV_bScanWaypoints(&id, nullptr, TRUE));
  *T_NAV_TWR_pGetNetworkWaypoint(1, 2) = tWaypoint("NET", 1, 1);
  // Re-initialising network table 2 drops the record just written to it, so its highest used index
  // is 0.
  T_NAV_TWR_vInitWaypointTable(2);
  EXPECT_EQ(T_NAV_TWR_nGetMaxUsedWaypointIndex(2), 0);
  S32 route = -1;
  int routes = 0;
  while (T_NAV_bScanRoutes(&route, nullptr)) ++routes;
  EXPECT_EQ(routes, 50);
  id = NAV_NONE_ID;
  int slots = 0;
  WAYPOINT* w = nullptr;
  while (T_NAV_bScanWaypoints(&id, &w, FALSE)) ++slots;
  // The waypoint walker visits exactly as many slots as table 0's highest used index.
  EXPECT_EQ(slots, T_NAV_TWR_nGetMaxUsedWaypointIndex(0));
}

// ------------------------------------------------------------ searches

TEST_F(Scan, Searches) {
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"the point itself is found at its position, never by the nearby search",
       [] {
         const U16 a = u16Add(tWaypoint("A", 5000, 5000));
         const POINT p{5000, 5000};
         EXPECT_EQ(T_NAV_nFindWaypointAtPosition(&p, FALSE), a);
         // The search starts one step ahead (dy from 1), so a point at the search position itself
         // is never returned.
         EXPECT_EQ(T_NAV_nFindNearbyWaypoint(&p, 100, 100, 0), NAV_NONE_ID);
       }},
      {"north: dy from 1 to length, |dx| up to width; the first of equal distances wins",
       [] {
         const U16 a = u16Add(tWaypoint("A", 10, 110));
         u16Add(tWaypoint("B", -10, 110));
         u16Add(tWaypoint("BEHIND", 0, -5));
         u16Add(tWaypoint("WIDE", 60, 50));
         const POINT p{0, 0};
         // The arguments after the point are width and length, then the heading. A and B are the
         // same distance away, and A wins because it was added first. BEHIND has a negative dy and
         // WIDE has |dx| 60, which is more than the width of 50.
         EXPECT_EQ(T_NAV_nFindNearbyWaypoint(&p, 50, 200, 0), a);
         // A length of 100 falls short of dy 110.
         EXPECT_EQ(T_NAV_nFindNearbyWaypoint(&p, 50, 100, 0), NAV_NONE_ID);
       }},
      {"a waypoint across the date line is found ahead",
       [] {
         const U16 w = u16Add(tWaypoint("WEST", -20038000, 0));
         const POINT p{20038000, 0};  // dx is about -40 million before wrapping
         // After the wrap, heading 90 finds the waypoint and heading 270, the opposite way, does
         // not.
         EXPECT_EQ(T_NAV_nFindNearbyWaypoint(&p, 100, 1000, 90), w);
         EXPECT_EQ(T_NAV_nFindNearbyWaypoint(&p, 100, 1000, 270), NAV_NONE_ID);
       }},
      {"man-overboard waypoints of every table come first; order 3 sorts by name",
       [] {
         u16Add(tWaypoint("ZULU", 1, 1, WP_STATUS_PERMANENT, 3));
         u16Add(tWaypoint("ALFA", 2, 2, WP_STATUS_PERMANENT, 9));
         const U16 mob = u16Add(tWaypoint("MOB", 3, 3, WP_STATUS_MOB, 1));
         u16Add(tWaypoint("TEMP", 4, 4, WP_STATUS_TEMPORARY, 5));
         *T_NAV_TWR_pGetNetworkWaypoint(0, 1) = tWaypoint("NETMOB", 5, 5, WP_STATUS_MOB, 2);
         // The list is sized for four tables of 3000 slots each.
         std::vector<U16> list(4 * 3000);
         U16 n = 0;
         T_NAV_vGetSortedWaypoints(3, &n, list.data(), FALSE, TRUE);
         // ZULU, ALFA, the local MOB and the network MOB are counted; TEMP is not.
         ASSERT_EQ(n, 4);
         EXPECT_EQ(list[0], mob);
         // 0x1000 is the id of the network MOB in table 1, slot 0, which comes right after the
         // local one.
         EXPECT_EQ(list[1], 0x1000);
         EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(list[2])->sName, "ALFA");
         T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_BY_TIME, &n, list.data(), TRUE, FALSE);
         ASSERT_EQ(n, 4);
         // After the man-overboard entry, ALFA (time 9) comes before ZULU (time 3).
         EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(list[1])->sName, "ALFA");  // newest first
         EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(list[3])->sName, "ZULU");
         // With the own position at (0, 0), ZULU at (1, 1) is the nearest entry after the
         // man-overboard one.
         H_DATABASE_bUpdateValueS32(FCID("ILAT"), 0, P_NORMAL);
         H_DATABASE_bUpdateValueS32(FCID("ILON"), 0, P_NORMAL);
         T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_BY_DISTANCE, &n, list.data(), FALSE, FALSE);
         EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(list[1])->sName, "ZULU");
       }},
      {"copies: a name limit of 5 gives four characters, 0xFFFF copies nothing",
       [] {
         const U16 a = u16Add(tWaypoint("ABCDEFGH", 1, 2));
         char name[8];
         memset(name, 'x', sizeof name);
         // The limit of 5 includes the terminator, so four characters are copied.
         T_NAV_TWR_vCopyWaypointName(a, name, 5);
         EXPECT_STREQ(name, "ABCD");
         POINT p{7, 7};
         // An invalid id leaves the output point untouched, and the icon query for it returns 0.
         T_NAV_vCopyWaypointPoint(NAV_NONE_ID, &p);
         EXPECT_EQ(p.x, 7);
         T_NAV_vCopyWaypointPoint(a, &p);
         EXPECT_EQ(p.y, 2);
         EXPECT_EQ(T_NAV_TWR_u8GetWaypointIcon(NAV_NONE_ID), 0);
         EXPECT_EQ(T_NAV_TWR_u8GetWaypointIcon(a), 4);
         S16 shared = 0, locked = 0, free = 0;
         T_NAV_vGetWaypointStatus(&shared, &locked, &free);
         EXPECT_EQ(shared, 1);
         EXPECT_EQ(free, 3000 - 4);  // the waypoint and the three slots of the root
         EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.check();
  }
}

// ------------------------------------------------------------ duplicates and declutter

TEST_F(Scan, DuplicatesAndDeclutter) {
  S32 iw = 0, ih = 0;
  NAV_DECLUTTER_vIconSize(&iw, &ih);
  // The declutter checks below depend on an icon of positive size.
  ASSERT_GT(iw, 0);
  ASSERT_GT(ih, 0);
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"equal waypoints at 4 and 9: 9 repeats 4, and a later copy repeats 9",
       [] {
         std::vector<U16> ids;
         for (int i = 0; i < 9; ++i) ids.push_back(u16Add(tWaypoint(("W" + std::to_string(i)).c_str(), i * 10, 0)));
         // These checks pin down the slots the adds receive, so the slot numbers used below are
         // valid.
         ASSERT_EQ(ids[2], 4);
         ASSERT_EQ(ids[7], 9);
         const WAYPOINT four = *T_NAV_TWR_pGetWaypoint(4);
         // Slot 9 is overwritten with an exact copy of slot 4.
         T_NAV_vSaveWaypoint(9, &four, FALSE, FALSE);
         WAYPOINT locked = four;
         locked.vSetWpNotShared(TRUE);  // flags are not compared
         T_NAV_vSaveWaypoint(10, &locked, FALSE, FALSE);
         T_NAV_TWR_vScanForDuplicates();
         EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(4));
         EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(9), 4u);
         // Each duplicate points to the nearest earlier equal record: 10 points to 9, not to 4.
         EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(10), 9u);
         // The record lookup returns 4, the first equal record, while the hash lookup below
         // returns 10.
         EXPECT_EQ(T_NAV_TWR_u16FindWaypoint(&four), 4);
         EXPECT_EQ(T_NAV_TWR_u16FindWaypointHash(T_NAV_TWR_u16HashWaypoint(&locked)), 10);
       }},
      {"a duplicate gets no declutter entry; overlapping icons both get -1",
       [] {
         H_DATABASE_bUpdateValueS32(FCID("SNCS"), 12, P_NORMAL);  // one pixel a metre
         const U16 a = u16Add(tWaypoint("A", 0, 0));
         const U16 b = u16Add(tWaypoint("B", 5, 5));
         const U16 c = u16Add(tWaypoint("C", 1000, 3));
         const U16 d = u16Add(tWaypoint("A", 0, 0));
         T_NAV_TWR_vScanForDuplicates();
         EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(d));
         EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(d), a);
         T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
         const S32* t = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
         EXPECT_EQ(t[a], NAV_DECLUTTER_OVERLAP);
         EXPECT_EQ(t[b], NAV_DECLUTTER_OVERLAP);
         // The duplicate D is not checked for overlap; its entry stays empty.
         EXPECT_EQ(t[d], NAV_DECLUTTER_NONE);
         EXPECT_EQ(t[c], NAV_DECLUTTER_NONE);  // the easternmost of its row
         // At a smaller scale B and C stay one row apart: B keeps its overlap,
         // and with A gone the western one gets the distance to the eastern.
         ASSERT_TRUE(T_NAV_bDeleteWaypoint(a, FALSE));
         ASSERT_TRUE(T_NAV_bDeleteWaypoint(d, FALSE));
         // 995 is C's x of 1000 minus B's x of 5. The deletes refreshed table t without a new scan
         // call.
         EXPECT_EQ(t[b], 995);
         EXPECT_EQ(t[c], NAV_DECLUTTER_NONE);
       }},
      {"a waypoint without a date takes no part; the switch keeps the tables",
       [] {
         H_DATABASE_bUpdateValueS32(FCID("SNCS"), 12, P_NORMAL);
         const U16 a = u16Add(tWaypoint("A", 0, 0));
         WAYPOINT n = tWaypoint("N", 2, 2);
         const U16 b = u16Add(n);
         T_NAV_TWR_pGetWaypoint(b)->u32DateTime = 0;
         T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
         const S32* t = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
         // B has no date and is left out, so A has nothing to overlap and both entries stay empty.
         EXPECT_EQ(t[a], NAV_DECLUTTER_NONE);
         EXPECT_EQ(t[b], NAV_DECLUTTER_NONE);
         T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
         T_NAV_TWR_pGetWaypoint(b)->u32DateTime = 5;
         // With the scan switched off, this call leaves the table as it was even though B now has
         // a date.
         T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
         EXPECT_EQ(t[a], NAV_DECLUTTER_NONE);
         T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
         T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
         // Once the scan is switched back on, A and B overlap.
         EXPECT_EQ(t[a], NAV_DECLUTTER_OVERLAP);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.check();
  }
}

TEST_F(Scan, TheDuplicateScanAndTheRowBuildEqualThePlainFormsOnRandomLayouts) {
  // A fixed seed makes every layout repeatable when a failure is being traced.
  std::mt19937 rng(41);
  std::vector<S32> fast(NAV_WAYPOINT_IDS), plain(NAV_WAYPOINT_IDS);
  for (int layout = 0; layout < 12; ++layout) {
    SCOPED_TRACE(layout);
    SetUp();
    // Temporary waypoints (memory only) take part like stored ones.
    T_NAV_TWR_vSetBulkChange(TRUE);
    // 50 to 449 waypoints, spread over a square whose side is a power of two from 2^10 to 2^23.
    const int n = 50 + (int)(rng() % 400);
    const S32 spread = 1 << (10 + rng() % 14);
    std::vector<WAYPOINT> made;
    for (int i = 0; i < n; ++i) {
      // Names drawn from only 40 choices and times from 3 make equal-looking records common.
      WAYPOINT w = tWaypoint(("R" + std::to_string(rng() % 40)).c_str(), (S32)(rng() % spread) - spread / 2,
                             (S32)(rng() % spread) - spread / 2, WP_STATUS_TEMPORARY, 1 + rng() % 3);
      // One add in eight repeats an earlier record exactly, which forces duplicates to appear.
      if (!made.empty() && rng() % 8 == 0) w = made[rng() % made.size()];
      if (rng() % 50 == 0) w.pt.x = 20038000 - (S32)(rng() % 100);  // near the date line
      made.push_back(w);
      u16Add(w);
    }
    T_NAV_TWR_vSetBulkChange(FALSE);
    NAV_DECLUTTER_vScanForDuplicatesAllPairs();
    std::vector<std::pair<BOOLEAN, U32>> dupPlain;
    // The marks from the all-pairs scan are saved first, because the scan below overwrites them.
    for (U16 id = 0; id < 3000; ++id)
      dupPlain.push_back({T_NAV_TWR_bIsDuplicateWaypoint(id), T_NAV_TWR_nGetDuplicateWaypointIndex(id)});
    T_NAV_TWR_vScanForDuplicates();
    for (U16 id = 0; id < 3000; ++id) {
      ASSERT_EQ(T_NAV_TWR_bIsDuplicateWaypoint(id), dupPlain[id].first) << id;
      ASSERT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(id), dupPlain[id].second) << id;
    }
    for (S32 scale : {14, 20, 24, 28, 31, 40}) {
      // Both tables start empty, so entries that a build does not write still compare equal.
      std::fill(fast.begin(), fast.end(), NAV_DECLUTTER_NONE);
      std::fill(plain.begin(), plain.end(), NAV_DECLUTTER_NONE);
      NAV_DECLUTTER_vBuild(scale, fast.data());
      NAV_DECLUTTER_vBuildAllPairs(scale, plain.data());
      ASSERT_EQ(fast, plain) << "scale " << scale;
    }
  }
}

}  // namespace
