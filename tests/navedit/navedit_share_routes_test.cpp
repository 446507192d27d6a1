// The share-routes dialog driven through the key dispatcher: its rows,
// Share All and Lock All, the unit link's capacity of 50 routes and the
// question naming both excesses, saving only changed marks into the store
// and the change list the unit link gets, and the dialog as drawn.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "source/nav/t_nav_conf.h"
#include "source/navedit/navedit_install.h"
#include "source/navedit/t_nav_edit.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_twr.h"
#include "source/unitlink/u_gateway_nav.h"
#include "tests/nav/nav_test_env.h"
#include "tests/navedit/navedit_keys.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

using namespace navtest;
using naveditkeys::Press;

namespace {

std::vector<std::vector<U8>> s_lists;
int s_offline = 0;
void vBulk(U32 n, U8* p) {
  s_lists.emplace_back(p, p + n);
  free(p);
}
void vOffline(void) { ++s_offline; }

class NavEditShareRoutes : public naveditkeys::NavEditFixture {
 protected:
  void SetUp() override {
    NavEditFixture::SetUp();
    s_lists.clear();
    s_offline = 0;
    T_GATEWAY_NAV_vStartBulkRouteShare_Install(&vBulk);
    U_CONJUNX_vIncOfflineOperation_Install(&vOffline);
    a = AddWaypoint("A", Mercator(50.0, -1.0));
    b = AddWaypoint("B", Mercator(50.1, -1.0));
    DrainClicks();
  }
  void TearDown() override {
    T_NAV_CONF_vReset(P_NORMAL);
    NAV_EDIT_vResetState();
    T_GATEWAY_NAV_vStartBulkRouteShare_Install(nullptr);
    U_CONJUNX_vIncOfflineOperation_Install(nullptr);
  }
  U16 a = 0, b = 0;
  U16 Route(const char* name, bool bLocked = false) {
    ROUTE r{};
    r.vSetCount(2);
    r.anWaypoint[0] = a;
    r.anWaypoint[1] = b;
    r.vSetRtNotShared(bLocked ? TRUE : FALSE);
    snprintf(r.sName, sizeof r.sName, "%s", name);
    r.u32DateTime = 0x5B000000u;
    const U16 slot = T_NAV_nAddRoute(&r);
    EXPECT_NE(slot, 0xFFFF);
    return slot;
  }
  static NAV_EDIT_SNAPSHOT S() { return T_NAV_EDIT_Snapshot(); }
  // A change list's entries other than 0, by slot.
  static std::map<size_t, U8> Changed(const std::vector<U8>& list) {
    std::map<size_t, U8> m;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] != 0) m[i] = list[i];
    return m;
  }
  static std::map<U16, S32> Marks() {
    const NAV_EDIT_SNAPSHOT s = S();
    std::map<U16, S32> m;
    for (size_t i = 0; i < s.list.size(); ++i) m[s.list[i]] = s.marks[i];
    return m;
  }
};

TEST_F(NavEditShareRoutes, RowsAndMarks) {
  EXPECT_FALSE(T_NAV_EDIT_bShareRoutesSetup());  // no route: nothing opens
  const U16 c = Route("C"), l = Route("L", true), z = Route("Z");
  ASSERT_TRUE(T_NAV_EDIT_bShareRoutesSetup());
  EXPECT_EQ(S().eState, NAV_EDIT_SHARE_ROUTES);
  EXPECT_EQ(S().list, (std::vector<U16>{c, l, z}));
  EXPECT_EQ(S().sharedCount, 2u);
  EXPECT_EQ(S().nPosition, -2);
  EXPECT_EQ(Press("NWSWS"), "bbgbg");  // Share All, Lock All, the first route
  EXPECT_EQ(S().nPosition, 0);
  EXPECT_EQ(Press("SSS"), "ggb");
  EXPECT_EQ(Press("NNNE"), "gggg");  // Lock All
  EXPECT_EQ(S().sharedCount, 0u);
  EXPECT_EQ(Press("SESESE"), "gggggg");  // each shared again
  EXPECT_EQ(S().sharedCount, 3u);
  EXPECT_FALSE(S().bTooMany);
  EXPECT_EQ(Press("W"), "g");
  EXPECT_EQ(Marks(), (std::map<U16, S32>{{c, 0}, {l, 0}, {z, 1}}));
  EXPECT_EQ(S().sharedCount, 2u);
}

TEST_F(NavEditShareRoutes, SavingWritesOnlyChangedMarks) {
  const U16 c = Route("C"), l = Route("L", true), z = Route("Z");
  ASSERT_TRUE(T_NAV_EDIT_bShareRoutesSetup());
  EXPECT_EQ(Press("SSEW"), "gggg");  // C flipped twice
  EXPECT_EQ(Press("SE" "SE"), "gggg");  // L shared, Z locked
  EXPECT_EQ(Press("X"), "g");
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  T_NAV_EDIT_vDoSaveSharedRoutes();
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_FALSE(T_NAV_pGetRoute(c)->bRtNotShared());
  EXPECT_FALSE(T_NAV_pGetRoute(l)->bRtNotShared());
  EXPECT_TRUE(T_NAV_pGetRoute(z)->bRtNotShared());
  EXPECT_EQ(s_offline, 2);
  ASSERT_EQ(s_lists.size(), 1u);
  EXPECT_EQ(s_lists[0].size(), (size_t)T_NAV_TWR_u16GetMaxUsedRoute());
  EXPECT_EQ(Changed(s_lists[0]), (std::map<size_t, U8>{{l, 1}, {z, 2}}));
  // Flipping one twice and saving writes nothing.
  ASSERT_TRUE(T_NAV_EDIT_bShareRoutesSetup());
  EXPECT_EQ(Press("SSEEX"), "ggggg");
  T_NAV_EDIT_vDoSaveSharedRoutes();
  ASSERT_EQ(s_lists.size(), 2u);
  EXPECT_TRUE(Changed(s_lists[1]).empty());
  EXPECT_EQ(s_offline, 2);
}

TEST_F(NavEditShareRoutes, MoreThanTheLinkTakesAsksToDiscard) {
  // 55 listed routes, more than the store's slots: the ones beyond show no
  // name and are never saved.
  std::vector<U16> slots;
  for (U16 i = 0; i < 55; ++i) slots.push_back(i);
  Route("R0");
  ASSERT_TRUE(T_NAV_EDIT_bShareRoutesSetupList(slots.data(), (U32)slots.size()));
  EXPECT_EQ(Press("E"), "g");  // Share All
  EXPECT_TRUE(S().bTooMany);
  EXPECT_EQ(S().nCountTooMany, 5);
  char question[200];
  navedit::vComposeTooMany("# waypoint(s) and # route(s)", navedit::nWaypointsOverLimit(), S().nCountTooMany,
                           question, sizeof question);
  EXPECT_STREQ(question, "0  waypoint(s) and 5  route(s)");
  EXPECT_EQ(Press("X"), "g");
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  MSG_KEY_CHANGE m{};
  m.key = KEY_MASK_CURSOR;
  m.state = KEY_DOWN;
  m.cursor = CURSOR_WEST;  // no: the dialog stays
  EXPECT_TRUE(T_NAV_CONF_bHandleKeys(&m));
  EXPECT_EQ(S().eState, NAV_EDIT_SHARE_ROUTES);
  EXPECT_EQ(Press("SE"), "gg");  // Lock All: within the limit again
  EXPECT_FALSE(S().bTooMany);
  EXPECT_EQ(Press("X"), "g");  // now "Save Changes?"
  T_NAV_EDIT_vDoSaveSharedRoutes();
  ASSERT_EQ(s_lists.size(), 1u);
  EXPECT_EQ(s_lists[0], std::vector<U8>(1, 2));
}

TEST_F(NavEditShareRoutes, Picture) {
  Route("COAST");
  Route("HARBOR RUN", true);
  Route("ISLANDS");
  ASSERT_TRUE(T_NAV_EDIT_bShareRoutesSetup());
  Press("SSS");  // HARBOR RUN, locked, selected
  Canvas canvas(800, 600, 0x001F);
  T_NAV_EDIT_vRender(canvas.bmp(), nullptr);
  ExpectMatchesGolden(canvas.pixels.data(), 800, 600, canvas.pitch, "navedit/share_routes");
}

}  // namespace
