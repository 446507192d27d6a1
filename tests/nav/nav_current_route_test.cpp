// Current-route changes from outside: the autopilot's reverse (twice gives
// the route back), its reload and update with counts and indexes out of
// range refused, and a deleted waypoint leaving the route once.
#include <vector>

#include "source/nav/t_nav_current.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

// Each test starts with the boat at 45 N, 93 W and a current route begun at P1 with P2 to P4
// appended; the route array starts with an origin entry ahead of the four ids.
class CurrentRoute : public NavFixture {
protected:
  void SetUp() override {
    NavFixture::SetUp();
    Fix(Mercator(45.0, -93.0), 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
      char name[12];
      snprintf(name, sizeof name, "P%d", i + 1);
      m_ids.push_back(AddWaypoint(name, Mercator(45.01 + 0.01 * i, -93.0)));
    }
    ASSERT_TRUE(T_NAV_bStartCurrentRouteWithWaypt(m_ids[0]));
    for (int i = 1; i < 4; ++i)
      ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(m_ids[i]));
    m_origin = s_CurrentRoute.anWaypoint[0];
  }
  // Copies the first nCount() ids of the current route for whole-route comparisons.
  std::vector<U16> Ids() const {
    return std::vector<U16>(s_CurrentRoute.anWaypoint,
                            s_CurrentRoute.anWaypoint +
                                s_CurrentRoute.nCount());
  }
  std::vector<U16> m_ids;
  U16 m_origin = NAV_NONE_ID;
};

TEST_F(CurrentRoute, ReverseTurnsTheRouteAndMovesTheOriginToTheBoat) {
  const std::vector<U16> before = Ids();
  // INIP 3 before the reverse; the test expects it unchanged afterwards while the destination
  // changes.
  SetU32("INIP", 3);
  const POINT boat = Mercator(45.025, -93.001);
  Fix(boat, 0.0f, 0.0f);
  // The reversed route keeps the origin first, then P4 to P1; the origin is moved to the boat's
  // position and the destination becomes P2; a second reverse restores the route and clears the
  // flag.
  ASSERT_TRUE(T_NAV_bReverseCurrentRoute());
  EXPECT_EQ(Ids(), (std::vector<U16>{m_origin, m_ids[3], m_ids[2], m_ids[1],
                                     m_ids[0]}));
  EXPECT_EQ(U32Key("INIP"), 3u);
  EXPECT_EQ(U32Key("IDWP"), m_ids[1]) << "back to the point the boat came from";
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(m_origin)->pt.x, boat.x);
  EXPECT_TRUE(s_bCurrentRouteIsInReverse);
  ASSERT_TRUE(T_NAV_bReverseCurrentRoute());
  EXPECT_EQ(Ids(), before);
  EXPECT_FALSE(s_bCurrentRouteIsInReverse);
}

TEST_F(CurrentRoute, OutOfRangeCountsAndIndexesLeaveTheRouteUnchanged) {
  SetU32("INIP", 2);
  const std::vector<U16> before = Ids();
  ROUTE big;
  memset(&big, 0, sizeof big);
  // 50 points plus the origin entry exceed the route capacity, so this update must be refused.
  big.vSetCount(50); // origin + 50 would not fit
  ROUTE four;
  memset(&four, 0, sizeof four);
  for (int i = 0; i < 4; ++i)
    four.anWaypoint[i] = m_ids[i];
  four.vSetCount(4);
  struct Case {
    const char *what;
    BOOLEAN (*fn)(void);
  };
  // The lambdas must convert to plain function pointers, so they cannot capture; the routes are
  // reached through these statics instead.
  static ROUTE *s_big;
  static ROUTE *s_four;
  s_big = &big;
  s_four = &four;
  const Case cases[] = {
      {"update of 50",
       [] { return T_NAV_bUpdateCurrentRoute(s_big, 1, FALSE); }},
      {"update index beyond",
       [] { return T_NAV_bUpdateCurrentRoute(s_four, 9, FALSE); }},
      {"reversed index beyond",
       [] { return T_NAV_bUpdateCurrentRoute(s_four, 4, TRUE); }},
      {"reload of 50",
       [] {
         // The test frees the array only when the reload refuses it.
         U16 *a = (U16 *)H_MEMORY_pvCalloc(51, sizeof(U16));
         const BOOLEAN ok = T_NAV_bReLoadCurrentRoute(a, 1, 50);
         if (!ok)
           H_MEMORY_vFree(a);
         return ok;
       }},
      {"reload index beyond",
       [] {
         U16 *a = (U16 *)H_MEMORY_pvCalloc(3, sizeof(U16));
         // Index 3 is past the two points being loaded.
         const BOOLEAN ok = T_NAV_bReLoadCurrentRoute(a, 3, 2);
         if (!ok)
           H_MEMORY_vFree(a);
         return ok;
       }},
  };
  // Each refused case must leave both the route and INIP 2 as they were.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.fn());
    EXPECT_EQ(Ids(), before);
    EXPECT_EQ(U32Key("INIP"), 2u);
  }
  // In range: a reversed update with index 0 steers to the saved route's
  // first waypoint, the last point of the current route.
  ASSERT_TRUE(T_NAV_bUpdateCurrentRoute(&four, 0, TRUE));
  // The route is the origin plus four points, so the last point sits at index 4.
  EXPECT_EQ(U32Key("INIP"), 4u);
  EXPECT_EQ(U32Key("IDWP"), m_ids[0]);
}

TEST_F(CurrentRoute, DeletedWaypointLeavesTheRouteOnce) {
  // The route becomes origin, P1, P2, P3, P4, P2.
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(m_ids[1])); // P2 twice
  // Deleting P2 removes one occurrence, the first, leaving the appended P2 at the end.
  NAV_CURRENT_vUpdateCurrentRouteArray(m_ids[1]);
  EXPECT_EQ(Ids(), (std::vector<U16>{m_origin, m_ids[0], m_ids[2], m_ids[3],
                                     m_ids[1]}));
  // Passing the origin's id leaves the route at five entries with the origin still first.
  NAV_CURRENT_vUpdateCurrentRouteArray(m_origin); // the origin stays
  EXPECT_EQ(Ids().front(), m_origin);
  EXPECT_EQ(Ids().size(), 5u);
}

} // namespace
