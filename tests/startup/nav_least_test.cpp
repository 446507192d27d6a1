// The navigation store as the start-up subsystem sees it before the
// navigation subsystem is set up: marks made at the boat's position are
// handed to the store's add and read back from it, and deleting everything
// resets the name counters (kept in the point-of-sale state unless
// overridden). The store itself is a fake installed here.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/db_types.h"
#include "source/core/h_database.h"
#include "source/startup/startup_upcalls.h"
#include "tests/support/db_test_env.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

std::vector<WAYPOINT> s_added;
bool s_bStoreFull = false;

U16 u16FakeAdd(const WAYPOINT* pWaypoint, BOOLEAN) {
  if (s_bStoreFull) return 0xFFFF;
  s_added.push_back(*pWaypoint);
  return (U16)(s_added.size() - 1);
}
const WAYPOINT* pFakeGet(U16 u16Id) { return u16Id < s_added.size() ? &s_added[u16Id] : nullptr; }

void vBoatAt(S32 x, S32 y) {
  H_DATABASE_bUpdateValueS32(FCID("ILON"), x, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), y, P_NORMAL);
}

class NavStore : public ::testing::Test {
 protected:
  void SetUp() override {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    s_added.clear();
    s_bStoreFull = false;
    T_NAV_nAddWaypoint_Install(&u16FakeAdd);
    T_NAV_pGetWaypoint_Install(&pFakeGet);
  }
  void TearDown() override {
    T_NAV_nAddWaypoint_Install(nullptr);
    T_NAV_pGetWaypoint_Install(nullptr);
  }
};

TEST_F(NavStore, MarksAreAddedToTheStoreAtTheBoat) {
  WAYPOINT wp;
  memset(&wp, 0, sizeof wp);
  EXPECT_FALSE(T_NAV_bHandleNamedMarkWithIcon("S00001", 29, &wp));  // no position: no mark
  EXPECT_TRUE(s_added.empty());

  vBoatAt(-5000000, 6000000);
  ASSERT_TRUE(T_NAV_bHandleNamedMarkWithIcon("S00001", 29, &wp));
  EXPECT_EQ(wp.pt.x, -5000000);
  EXPECT_EQ(wp.pt.y, 6000000);
  vBoatAt(100, 200);
  ASSERT_TRUE(T_NAV_bHandleNamedMarkWithIcon("A NAME THAT IS TOO LONG", 28, nullptr));
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), 5, P_NORMAL);
  T_NAV_vHandleMark();

  const struct {
    S32 x;
    U8 icon;
    const char* name;
  } cases[] = {
      {-5000000, 29, "S00001"},
      {100, 28, "A NAME THAT"},  // 11 characters kept
      {100, 5, ""},              // the plain mark: default icon, no name (the store names it)
  };
  ASSERT_EQ(s_added.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const WAYPOINT& w = s_added[i];
    EXPECT_EQ(w.u8Status(), WP_STATUS_PERMANENT);
    EXPECT_FALSE(w.bHide());
    EXPECT_FALSE(w.bWpNotShared());
    EXPECT_EQ(w.pt.x, cases[i].x);
    EXPECT_EQ(w.u8Icon, cases[i].icon);
    EXPECT_EQ(std::string(w.sName, strnlen(w.sName, sizeof w.sName)), cases[i].name);
  }
  s_bStoreFull = true;
  EXPECT_FALSE(T_NAV_bHandleNamedMarkWithIcon("FULL", 1, &wp));
}

TEST_F(NavStore, DeletingEverythingKeepsPointOfSaleCountersUnlessOverridden) {
  const struct {
    SYSTEM_STATE state;
    BOOLEAN override;
    bool kept;
  } cases[] = {{STATE_POINT_OF_SALE, FALSE, true},
               {STATE_POINT_OF_SALE, TRUE, false},
               {STATE_NORMAL_RUN, FALSE, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    H_DATABASE_bUpdateValueS32(FCID("SWID"), 7, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), c.state, P_NORMAL);
    T_NAV_vDeleteAllTracksWaypointsRoutes(c.override);
    S32 swid = -1;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &swid));
    EXPECT_EQ(swid, c.kept ? 7 : 0);
  }
}

}  // namespace
