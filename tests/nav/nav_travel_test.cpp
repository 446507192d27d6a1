// Travelling saved routes: the points loaded, INIP and the note, from a
// point forward and in reverse, "Reverse" after a travel from a point, and
// a route too long for the current route.
#include <string>
#include <vector>

#include "source/nav/t_nav_travel.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

class Travel : public NavFixture {
protected:
  void SetUp() override {
    NavFixture::SetUp();
    SetBool("IPNE", FALSE);
    H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), -1, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
    s_s32MiddleWPIndex = -1;
    s_bInitialTravelBackwards = FALSE;
    s_bShortenedRoute = FALSE;
    Fix(Mercator(45.0, -93.0), 0.0f, 0.0f);
  }
  // A saved route of n waypoints north of the boat; its index.
  U16 Route(U32 n, const char *name = "RIVER") {
    ROUTE r;
    memset(&r, 0, sizeof r);
    strncpy(r.sName, name, sizeof r.sName);
    for (U32 i = 0; i < n; ++i) {
      char wp[12];
      snprintf(wp, sizeof wp, "%s%u", name, (unsigned)i);
      m_ids.push_back(AddWaypoint(wp, Mercator(45.01 + 0.01 * i, -93.0)));
      r.anWaypoint[i] = m_ids.back();
    }
    r.vSetCount(n);
    r.u32DateTime = 1;
    return T_NAV_nAddRoute(&r);
  }
  // The current route after the origin.
  std::vector<U16> Loaded() const {
    std::vector<U16> v;
    for (U32 i = 1; i < s_CurrentRoute.nCount(); ++i)
      v.push_back(s_CurrentRoute.anWaypoint[i]);
    return v;
  }
  std::vector<U16> m_ids;
};

TEST_F(Travel, FromTheStartOrFromAPoint) {
  struct Case {
    U32 startAt;
    BOOLEAN reverse;
    U32 inip;
    bool reversed;
  } cases[] = {{0, FALSE, 1, false},
               {2, FALSE, 3, false},
               {2, TRUE, 2, true},
               {0, TRUE, 1, true}};
  const U16 route = Route(4);
  ASSERT_NE(route, NAV_NONE_ID);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.startAt) +
                 (c.reverse ? " reverse" : " forward"));
    DrainClicks();
    T_NAV_vTravelSavedRoute(route, c.startAt, c.reverse);
    EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(s_CurrentRoute.nCount(), 5u);
    EXPECT_EQ(U32Key("INIP"), c.inip);
    EXPECT_EQ(S32Key("CCRT"), route);
    std::vector<U16> want(m_ids.begin(), m_ids.end());
    if (c.reversed)
      want.assign(m_ids.rbegin(), m_ids.rend());
    EXPECT_EQ(Loaded(), want);
    EXPECT_EQ(U32Key("IDWP"), s_CurrentRoute.anWaypoint[c.inip]);
    EXPECT_EQ(T_NAV_ALARM_pcLastNote(),
              std::string("Navigation begun along route RIVER") +
                  (c.reverse ? " in reverse" : ""));
    s_bShortenedRoute = FALSE;
  }
}

TEST_F(Travel, ReverseAfterAForwardTravelFromAPointLeadsBackToTheStart) {
  const U16 route = Route(4);
  SetU32("ICWP", m_ids[1]);
  H_DATABASE_bUpdateEverythingS32(FCID("IRT0"), route, P_NORMAL, D_UNKNOWN,
                                  nullptr, DB_NO_TIMEOUT);
  T_NAV_vGoToRouteSlot(0, 0); // forward from the cursor waypoint, m = 1
  ASSERT_EQ(U32Key("INIP"), 2u);
  // On towards waypoint 2 (INIP 3), then "Reverse".
  SetU32("INIP", 3);
  T_NAV_vReverseRoute();
  std::vector<U16> want = {m_ids[3], m_ids[2], m_ids[1],
                           (U16)s_s16RouteStartWPIndex};
  EXPECT_EQ(Loaded(), want);
  EXPECT_EQ(S32Key("CCRT"), route);
}

TEST_F(Travel, ReverseOnTheFirstLegEndsNavigation) {
  const U16 route = Route(3);
  T_NAV_vTravelSavedRoute(route, 0, FALSE);
  ASSERT_EQ(U32Key("INIP"), 1u);
  T_NAV_vReverseRoute();
  EXPECT_EQ(U32Key("INIP"), 0u);
  EXPECT_EQ(s_CurrentRoute.nCount(), 0u);
}

TEST_F(Travel, RefusedWithoutAFixOrWhenTooLong) {
  const U16 longRoute = Route(50, "LONG");
  DrainClicks();
  T_NAV_vTravelSavedRoute(longRoute, 0, FALSE);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(S32Key("CCRT"), -1) << "origin + 50 points do not fit";
  T_NAV_vTravelSavedRoute(NAV_ROUTES + 3, 0, FALSE); // no such route
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
}

} // namespace
