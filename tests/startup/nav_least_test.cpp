// The navigation store as the start-up subsystem sees it before the
// navigation subsystem is set up: marks report the boat's fix and store
// nothing, and deleting everything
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

TEST_F(NavStore, MarksReportTheBoatAndStoreNothing) {
  POINT pt{1, 2};
  BOOLEAN valid = TRUE;
  T_NAV_vHandleNamedMarkWithIcon("S00001", 29, &pt, &valid);  // no position
  EXPECT_FALSE(valid);
  EXPECT_EQ(pt.x, 1);
  vBoatAt(-5000000, 6000000);
  T_NAV_vHandleNamedMarkWithIcon("S00001", 29, &pt, &valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(pt.x, -5000000);
  EXPECT_EQ(pt.y, 6000000);
  T_NAV_vHandleNamedMarkWithIcon("R00001", 28, nullptr, nullptr);
  EXPECT_TRUE(s_added.empty());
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
