// Route menus under the cursor: one slot per saved route using the cursor
// waypoint, its key IRTN, and the slots rebuilt after a delete.
#include <vector>

#include "source/nav/t_nav_arrival.h"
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

// The number of choices of each registration of a slot's route menu that
// reached the menu task since the last call, in order.
std::vector<U32> SlotRegistrations(U32 slot) {
  std::vector<U32> out;
  while (void *p = L_MBOX_Receive(M_MENU)) {
    const auto *g = (const GENERIC_MESSAGE *)p;
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const MENU_DESCRIPTOR &d = ((const MSG_ADD_MENU_ITEM *)p)->descriptor;
      if (d.menuPriority == (MENU_PRIORITY)(MENU_CURSORED_ROUTE_0 + (S32)slot))
        out.push_back(d.parameters.actionList.numberChoices);
    }
    H_MEMORY_vFree(p);
  }
  return out;
}

// Ending the navigation along a saved route while the cursor rests on one
// of its waypoints offers that route's full menu again (travel forward and
// in reverse) at once, without the cursor moving.
TEST_F(RouteMenus, EndingTheTravelOffersTheFullRouteMenuAgain) {
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX,
                                  nullptr, DB_NO_TIMEOUT);
  const U16 shared = AddWaypoint("SHARED", Mercator(45.0, -93.0));
  const U16 a = Route(shared, "A"), b = Route(shared, "B");
  (void)a;
  T_NAV_vUpdateCursorWaypoint(shared);
  SetU32("ICWP", shared);
  SlotRegistrations(1);
  // Travelling B: its slot shows the short list (the reaction to CCRT).
  H_DATABASE_bUpdateValueS32(FCID("CCRT"), b, P_NORMAL);
  T_NAV_vRefreshTravelledRouteSlot(b);
  EXPECT_EQ(SlotRegistrations(1), (std::vector<U32>{2}));
  SetU32("INIP", 1);
  T_NAV_vEndNavigationNow();
  EXPECT_EQ(S32Key("CCRT"), -1);
  EXPECT_EQ(SlotRegistrations(1), (std::vector<U32>{4}));
  EXPECT_TRUE(T_NAV_bRouteSlotShown(1));
}

} // namespace
