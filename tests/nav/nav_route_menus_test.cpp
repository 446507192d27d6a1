// Route menus under the cursor: one slot per saved route using the cursor
// waypoint, its key IRTN, and the slots rebuilt after a delete.
#include <vector>

#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_route_menus.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

class RouteMenus : public NavFixture {
protected:
  void SetUp() override {
    NavFixture::SetUp();
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL,
                                    D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), -1, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
    for (int k = 0; k < 5; ++k) {
      const char key[5] = {'I', 'R', 'T', (char)('0' + k), 0};
      H_DATABASE_bUpdateEverythingS32(K(key), -1, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    }
    T_NAV_vUnregister_Routes_Under_Cursor_Menu(CHART_VIEW_PRIORITY,
                                               SPLIT_FULL_WINDOW, -1);
  }
  U16 Route(U16 shared, const char *name) {
    ROUTE r;
    memset(&r, 0, sizeof r);
    strncpy(r.sName, name, sizeof r.sName);
    r.anWaypoint[0] = AddWaypoint(name, Mercator(44.0 + m_n++ * 0.01, -92.0));
    r.anWaypoint[1] = shared;
    r.vSetCount(2);
    r.u32DateTime = 1;
    return T_NAV_nAddRoute(&r);
  }
  std::vector<S32> Slots() {
    std::vector<S32> v;
    for (int k = 0; k < 5; ++k) {
      const char key[5] = {'I', 'R', 'T', (char)('0' + k), 0};
      v.push_back(S32Key(key));
    }
    return v;
  }
  int m_n = 0;
};

TEST_F(RouteMenus, SlotsFollowTheRoutesOfTheCursorWaypoint) {
  const U16 shared = AddWaypoint("SHARED", Mercator(45.0, -93.0));
  const U16 a = Route(shared, "A"), b = Route(shared, "B"),
            c = Route(shared, "C");
  SetU32("ICWP", shared);
  SetU32("CLRT", c);
  T_NAV_vRegisterLastSavedRouteMenu();
  EXPECT_EQ(Slots(), (std::vector<S32>{a, b, c, -1, -1}));
  for (U32 k = 0; k < 5; ++k)
    EXPECT_EQ(T_NAV_bRouteSlotShown(k), k < 3);

  T_NAV_vDeleteCursoredRoute(1);
  EXPECT_EQ(Slots(), (std::vector<S32>{a, c, -1, -1, -1}));
  EXPECT_FALSE(T_NAV_bRouteSlotShown(2));
}

TEST_F(RouteMenus, TheCursorWaypointOfThreeRoutesShowsSlotsZeroToTwoUntilTheCursorLeaves) {
  const U16 shared = AddWaypoint("SHARED", Mercator(45.0, -93.0));
  const U16 a = Route(shared, "A"), b = Route(shared, "B"),
            c = Route(shared, "C");
  const U16 alone = AddWaypoint("ALONE", Mercator(45.5, -93.0));
  T_NAV_vUpdateCursorWaypoint(shared);
  EXPECT_EQ(Slots(), (std::vector<S32>{a, b, c, -1, -1}));
  for (U32 k = 0; k < 5; ++k)
    EXPECT_EQ(T_NAV_bRouteSlotShown(k), k < 3) << k;
  T_NAV_vUpdateCursorWaypoint(alone);
  for (U32 k = 0; k < 5; ++k)
    EXPECT_FALSE(T_NAV_bRouteSlotShown(k)) << k;
  T_NAV_vUpdateCursorWaypoint(shared);
  T_NAV_vUpdateCursorWaypoint(NAV_NONE_ID);
  for (U32 k = 0; k < 5; ++k)
    EXPECT_FALSE(T_NAV_bRouteSlotShown(k)) << k;
}

} // namespace
