// Waypoints of networked units in the store: the peer table, received runs
// and slices (short or out-of-range slices refused), making a peer's
// waypoint local, and the reports of this unit's changes, held back during
// a bulk change and then made once for the whole table.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "tests/support/db_test_env.h"

namespace {

// Binding this reference at namespace scope calls dbtest::Install() during static initialisation,
// before any test runs. SetUp rebuilds the database, NVRAM and waypoint tables, removes the four
// test peers and registers this unit's address with vRecord as the report callback, so every
// report made afterwards lands in s_reports. The single test runs each case as a lambda and calls
// SetUp again before each one, so every case starts with no peers and an empty report list.
// TearDown registers the same address with a null callback.
dbtest::TempInstall& s_install = dbtest::Install();

constexpr U32 kOwn = 0x0300007Fu;  // 127.0.0.3, network byte order
constexpr U32 kPeerA = 0x0200000Au, kPeerB = 0x0300000Au, kPeerC = 0x0400000Au, kPeerD = 0x0500000Au;

// One call of the report callback. record keeps only whether a waypoint pointer was passed, not
// the waypoint itself.
struct Report {
  U32 address;
  U16 start, count;
  bool record;
  NAV_NETWORK_OP op;
};
std::vector<Report> s_reports;
// The callback handed to T_NAV_NETWORK_bInitWithAddress. It appends one entry per call in call
// order, so a case can check both how many reports were made and which came first.
void vRecord(U32 a, U16 s, U16 n, WAYPOINT* p, NAV_NETWORK_OP op) {
  s_reports.push_back({a, s, n, p != nullptr, op});
}

// Builds a zeroed waypoint whose fields all follow from x. For example, x = 3 gives point (3, -3)
// and time 0x5A000003, so different x values give different records. The memset leaves the name
// zero-terminated when the name is shorter than sName.
WAYPOINT tWaypoint(const char* name, U8 status, S32 x) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(status);
  w.u8Icon = 5;
  w.u32DateTime = 0x5A000000u + (U32)x;
  w.pt.x = x;
  w.pt.y = -x;
  strncpy(w.sName, name, sizeof w.sName);
  return w;
}

class NetworkStore : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any SetUp.
  static void SetUpTestSuite() {
    NAVSTORE_vInstall();
    std::filesystem::create_directories(PLATFORM_sResolvePath("/usr/tessix"));
  }
  // The order matters: the database and run state come first, then NVRAM is erased and
  // re-initialised, and then the tables are rebuilt while RES_NAV_DATA is held.
  void SetUp() override {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    NAV_NVRAM_vErase();
    NAV_NVRAM_vInit();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    L_MUTEX_Unlock(RES_NAV_DATA);
    // Results are ignored because a peer may not exist yet, for example on the first run.
    for (U32 a : {kPeerA, kPeerB, kPeerC, kPeerD}) (void)T_NAV_NETWORK_nDeletePeer(a);
    ASSERT_TRUE(T_NAV_NETWORK_bInitWithAddress(kOwn, &vRecord));
    // Cleared last, so anything reported by the steps above is not counted by a case.
    s_reports.clear();
  }
  // Registering the address with nullptr removes vRecord, so later suites make no entries in
  // s_reports.
  void TearDown() override { (void)T_NAV_NETWORK_bInitWithAddress(kOwn, nullptr); }
};

TEST_F(NetworkStore, Cases) {
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"a fourth peer is refused; after a delete it gets that table, empty",
       [] {
         EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kPeerA), 1);
         EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kPeerB), 2);
         EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kPeerC), 3);
         // There are three peer slots. A fourth distinct peer gets -1, while this unit's own
         // address answers 0 and uses no slot.
         EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kPeerD), -1);
         EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kOwn), 0);
         const WAYPOINT w = tWaypoint("B1", WP_STATUS_PERMANENT, 1);
         ASSERT_TRUE(T_NAV_NETWORK_bSetWaypointData(kPeerB, 7, 1, &w, NAV_NETWORK_OP_ADD));
         // The maximum index is one past the highest used slot: a waypoint in slot 7 gives 8.
         EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(kPeerB), 8);
         // Deleting a peer returns the table number it held; this unit's own address cannot be
         // deleted and gives -1.
         EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(kPeerB), 2);
         EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(kOwn), -1);
         // Table 2, freed by B, goes to D and starts empty; the slot written for B is free again.
         EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kPeerD), 2);
         EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(kPeerD), 0);
         EXPECT_EQ(T_NAV_TWR_pGetNetworkWaypoint(7, 2)->u8Status(), WP_STATUS_FREE);
       }},
      {"an edit run of statuses 1, 0 and 16 stores, deletes and skips, and reports nothing",
       [] {
         ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeerA), 1);
         const WAYPOINT add[] = {tWaypoint("X", 1, 1), tWaypoint("Y", 1, 2), tWaypoint("Z", 1, 3)};
         ASSERT_TRUE(T_NAV_NETWORK_bSetWaypointData(kPeerA, 10, 3, add, NAV_NETWORK_OP_ADD));
         s_reports.clear();
         // Status 1 overwrites the slot, status 0 frees it and status 16 leaves the stored record
         // as it was, as the three checks below show.
         WAYPOINT edit[] = {tWaypoint("X2", 1, 4), tWaypoint("", 0, 0), tWaypoint("G", 16, 5)};
         ASSERT_TRUE(T_NAV_NETWORK_bSetWaypointData(kPeerA, 10, 3, edit, NAV_NETWORK_OP_EDIT));
         EXPECT_STREQ(T_NAV_TWR_pGetNetworkWaypoint(10, 1)->sName, "X2");
         EXPECT_EQ(T_NAV_TWR_pGetNetworkWaypoint(11, 1)->u8Status(), WP_STATUS_FREE);
         EXPECT_STREQ(T_NAV_TWR_pGetNetworkWaypoint(12, 1)->sName, "Z");
         // Edits to a peer's table are applied without calling the report callback.
         EXPECT_TRUE(s_reports.empty());
       }},
      {"a run from this unit, 127.0.0.1 or 0 changes nothing and answers TRUE; an unknown sender FALSE",
       [] {
         const WAYPOINT w = tWaypoint("OWN", 1, 1);
         const S32 before = T_NAV_TWR_nGetMaxUsedWaypointIndex(0);
         // Own address, loopback and zero are each accepted but ignored; the unchanged highest
         // used index of table 0 shows that nothing was written.
         for (U32 a : {kOwn, 0x7F000001u, 0u})
           EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointData(a, 100, 1, &w, NAV_NETWORK_OP_ADD));
         EXPECT_EQ(T_NAV_TWR_nGetMaxUsedWaypointIndex(0), before);
         // kPeerC was never added in this case, so it has no table.
         EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointData(kPeerC, 0, 1, &w, NAV_NETWORK_OP_ADD));
       }},
      {"slices with a negative start or count, beyond 3000 or short of records are refused",
       [] {
         ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeerA), 1);
         const WAYPOINT two[] = {tWaypoint("A", 1, 1), tWaypoint("B", 1, 2)};
         // Refused cases: a negative start; a negative count; 2999 + 2, which passes 3000; 65536,
         // which is beyond the U16 range; and an edit asking for 3 records when only 2 are given.
         EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointSlice(kPeerA, NAV_NETWORK_OP_ADD, -1, 2, two, 2));
         EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointSlice(kPeerA, NAV_NETWORK_OP_ADD, 0, -2, two, 2));
         EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointSlice(kPeerA, NAV_NETWORK_OP_ADD, 2999, 2, two, 2));
         EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointSlice(kPeerA, NAV_NETWORK_OP_ADD, 65536, 2, two, 2));
         EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointSlice(kPeerA, NAV_NETWORK_OP_EDIT, 0, 3, two, 2));
         // No refused slice wrote anything.
         EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(kPeerA), 0);
         // 2998 + 2 = 3000 fits exactly, so slot 2999 is the last one that can be written.
         EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointSlice(kPeerA, NAV_NETWORK_OP_ADD, 2998, 2, two, 2));
         // A delete needs no records, so a null pointer with a length of 0 is accepted.
         EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointSlice(kPeerA, NAV_NETWORK_OP_DELETE, 2998, 2, nullptr, 0));
         EXPECT_EQ(T_NAV_TWR_pGetNetworkWaypoint(2999, 1)->u8Status(), WP_STATUS_FREE);
       }},
      {"making a peer's waypoint local twice gives the same local id",
       [] {
         ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeerA), 1);
         const WAYPOINT w = tWaypoint("PEER", 1, 42);
         ASSERT_TRUE(T_NAV_NETWORK_bSetWaypointData(kPeerA, 3, 1, &w, NAV_NETWORK_OP_ADD));
         // 0x1003 is the id of the waypoint just written to slot 3 of peer A's table 1.
         const U16 local = T_NAV_TWR_u16CopyLocal(0x1003);
         ASSERT_NE(local, NAV_NONE_ID);
         EXPECT_EQ(NAV_u16WaypointTable(local), 0);
         // A second copy finds the existing local copy instead of adding another one, and copying
         // a local id returns that id unchanged.
         EXPECT_EQ(T_NAV_TWR_u16CopyLocal(0x1003), local);
         EXPECT_EQ(T_NAV_TWR_u16CopyLocal(local), local);
       }},
      {"a bulk change holds back single reports and makes one whole-table report",
       [] {
         const WAYPOINT w = tWaypoint("LOCAL", 1, 9);
         // Adding a local waypoint makes exactly one ADD report, and its address is 0 rather than
         // kOwn.
         ASSERT_NE(T_NAV_TWR_nAddWaypoint(&w, TRUE), NAV_NONE_ID);
         ASSERT_EQ(s_reports.size(), 1u);
         EXPECT_EQ(s_reports[0].op, NAV_NETWORK_OP_ADD);
         EXPECT_EQ(s_reports[0].address, 0u);
         s_reports.clear();
         // While the flag is set, the three adds below make no report.
         T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
         for (int i = 0; i < 3; ++i) {
           const WAYPOINT v = tWaypoint("BULK", 1, 100 + i);
           (void)T_NAV_TWR_nAddWaypoint(&v, TRUE);
         }
         EXPECT_TRUE(s_reports.empty());
         // Clearing the flag makes a single EDIT report that covers all 3000 slots.
         T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
         ASSERT_EQ(s_reports.size(), 1u);
         EXPECT_EQ(s_reports[0].count, 3000);
         EXPECT_EQ(s_reports[0].op, NAV_NETWORK_OP_EDIT);
         // Setting and clearing the flag with no change in between adds no report.
         T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
         T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
         EXPECT_EQ(s_reports.size(), 1u);
       }},
  };
  // SetUp is called for every case because gtest runs it only once for this single TEST_F, so the
  // first case goes through SetUp twice. SCOPED_TRACE puts the case name on any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.check();
  }
}

}  // namespace
