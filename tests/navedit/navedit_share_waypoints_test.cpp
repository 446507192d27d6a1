// The share-waypoints dialog driven through the key dispatcher: its rows
// and scrolling, Share All and Lock All beside waypoints a shared route
// uses, marks kept across sort changes, the unit link's capacity and its
// question, saving into the store and the change list the unit link gets,
// and the dialog as drawn.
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
#include "source/navstore/t_nav_wpt_search.h"
#include "source/unitlink/u_gateway_nav.h"
#include "tests/nav/nav_test_env.h"
#include "tests/navedit/navedit_keys.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

using namespace navtest;
using naveditkeys::Press;
using navedit::nWaypointsOverLimit;
using navedit::vComposeTooMany;

namespace {

enum : S32 { NOT_LOCKABLE = -1, SHARED = 0, LOCKED = 1 };
enum : S32 { SHARE_ALL = -3, LOCK_ALL = -2, SORT = -1 };

// The unit link as the dialog sees it: the change lists it was handed (and
// freed), the feedback texts and the offline changes counted.
struct LINK {
  std::vector<std::vector<U8>> lists;
  std::vector<std::string> feedback;
  int offline = 0;
} s_link;

void vBulk(U32 n, U8* p) {
  s_link.lists.emplace_back(p, p + n);
  free(p);
}
void vFeedback(const char* s) { s_link.feedback.push_back(s); }
void vOffline(void) { ++s_link.offline; }

class NavEditShareWaypoints : public naveditkeys::NavEditFixture {
 protected:
  void SetUp() override {
    NavEditFixture::SetUp();
    SetBool("SNLF", TRUE);
    SetU32("SNWS", NAV_WPT_SORT_BY_NAME);
    s_link = LINK{};
    T_GATEWAY_NAV_vStartBulkWayptShare_Install(&vBulk);
    T_GATEWAY_NAV_vSetGatewayFeedbackMsg_Install(&vFeedback);
    U_CONJUNX_vIncOfflineOperation_Install(&vOffline);
    DrainClicks();
  }
  void TearDown() override {
    T_NAV_CONF_vReset(P_NORMAL);
    NAV_EDIT_vResetState();
    T_GATEWAY_NAV_vStartBulkWayptShare_Install(nullptr);
    T_GATEWAY_NAV_vSetGatewayFeedbackMsg_Install(nullptr);
    U_CONJUNX_vIncOfflineOperation_Install(nullptr);
  }
  static NAV_EDIT_SNAPSHOT S() { return T_NAV_EDIT_Snapshot(); }
  static U16 Waypoint(const char* name, double lat, bool bLocked = false) {
    const U16 id = AddWaypoint(name, Mercator(lat, -1.0));
    T_NAV_TWR_pGetWaypoint(id)->vSetWpNotShared(bLocked ? TRUE : FALSE);
    T_NAV_TWR_pGetWaypoint(id)->u32DateTime = 0x5A000000u + (U32)(lat * 1000);
    return id;
  }
  static void SharedRoute(std::vector<U16> ids) {
    ROUTE r{};
    r.vSetCount((U32)ids.size());
    for (size_t i = 0; i < ids.size(); ++i) r.anWaypoint[i] = ids[i];
    strcpy(r.sName, "SHARED");
    ASSERT_NE(T_NAV_nAddRoute(&r), 0xFFFF);
  }
  // Each listed waypoint's mark by its id.
  static std::map<U16, S32> Marks() {
    const NAV_EDIT_SNAPSHOT s = S();
    std::map<U16, S32> m;
    for (size_t i = 0; i < s.list.size(); ++i) m[s.list[i]] = s.marks[i];
    return m;
  }
};

TEST_F(NavEditShareWaypoints, OpensOnShareAllWithTheStoredMarks) {
  EXPECT_FALSE(T_NAV_EDIT_bShareWaypointSetup());  // no waypoint: nothing opens
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  const U16 a = Waypoint("A", 50.0), b = Waypoint("B", 50.1, true), c = Waypoint("C", 50.2);
  SharedRoute({c, Waypoint("D", 50.3)});
  ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
  EXPECT_EQ(S().eState, NAV_EDIT_SHARE_WAYPOINTS);
  EXPECT_EQ(S().nPosition, SHARE_ALL);
  EXPECT_EQ(S().nTop, SHARE_ALL);
  EXPECT_EQ(S().sharedCount, 3u);
  EXPECT_EQ(Marks()[a], SHARED);
  EXPECT_EQ(Marks()[b], LOCKED);
  EXPECT_EQ(Marks()[c], NOT_LOCKABLE);
  EXPECT_EQ(Press("X"), "g");  // nothing changed: closes at once
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
}

TEST_F(NavEditShareWaypoints, RowsAndScrolling) {
  for (int i = 0; i < 7; ++i) Waypoint(std::string(1, (char)('A' + i)).c_str(), 50.0 + i / 10.0);
  ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
  EXPECT_EQ(Press("NW"), "bb");  // above Share All; left on Share All
  EXPECT_EQ(Press("SW"), "gb");  // left on Lock All
  // Down from Lock All: the first waypoint row shown, row by row.
  const struct {
    S32 position, firstShown;
  } steps[] = {{SORT, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 2}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.position);
    EXPECT_EQ(Press("S"), "g");
    EXPECT_EQ(S().nPosition, s.position);
    EXPECT_EQ(std::max<S32>(S().nTop, 0), s.firstShown);
  }
  EXPECT_EQ(Press("S"), "b");  // the last waypoint
  EXPECT_EQ(Press("NNNNNN"), "gggggg");
  EXPECT_EQ(S().nTop, 0);
  EXPECT_EQ(Press("NNN"), "ggg");
  EXPECT_EQ(S().nPosition, SHARE_ALL);
  EXPECT_EQ(S().nTop, SHARE_ALL);
}

TEST_F(NavEditShareWaypoints, AllRowsAndWaypointsOfASharedRoute) {
  const U16 a = Waypoint("A", 50.0), b = Waypoint("B", 50.1, true);
  const U16 c = Waypoint("C", 50.2), d = Waypoint("D", 50.3);
  SharedRoute({c, d});
  ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
  EXPECT_EQ(Press("SE"), "gg");  // Lock All: the route's two stay shared
  EXPECT_EQ(S().sharedCount, 2u);
  EXPECT_EQ(Marks(), (std::map<U16, S32>{{a, LOCKED}, {b, LOCKED}, {c, NOT_LOCKABLE}, {d, NOT_LOCKABLE}}));
  EXPECT_EQ(Press("NE"), "gg");  // Share All counts every listed waypoint
  EXPECT_EQ(S().sharedCount, 4u);
  EXPECT_EQ(Marks(), (std::map<U16, S32>{{a, SHARED}, {b, SHARED}, {c, NOT_LOCKABLE}, {d, NOT_LOCKABLE}}));
  // C (third by name) cannot be locked, by either direction.
  EXPECT_EQ(Press("SSSSS"), "ggggg");
  EXPECT_EQ(S().nPosition, 2);
  EXPECT_EQ(Press("EW"), "bb");
  EXPECT_EQ(Marks()[c], NOT_LOCKABLE);
  EXPECT_EQ(s_link.feedback,
            std::vector<std::string>(2, "The waypoint cannot be locked because it is used in a shared route"));
  EXPECT_EQ(Press("NW"), "gg");  // B flips back and forth
  EXPECT_EQ(Marks()[b], LOCKED);
  EXPECT_EQ(S().sharedCount, 3u);
  EXPECT_EQ(Press("E"), "g");
  EXPECT_EQ(Marks()[b], SHARED);
  EXPECT_EQ(S().sharedCount, 4u);
}

TEST_F(NavEditShareWaypoints, SortChangesKeepEveryMark) {
  // Names, times and distances in different orders.
  const U16 a = Waypoint("A", 50.3), b = Waypoint("B", 50.1, true), c = Waypoint("C", 50.2);
  T_NAV_TWR_pGetWaypoint(a)->u32DateTime = 1;
  ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
  EXPECT_EQ(Press("SSS"), "ggg");  // A, shared, locked here (unsaved)
  EXPECT_EQ(Press("E"), "g");
  const std::map<U16, S32> before = Marks();
  EXPECT_EQ(Press("NW"), "gb");  // at Name already
  const struct {
    char key;
    U32 order;
    const char* clicks;
  } steps[] = {{'E', NAV_WPT_SORT_BY_TIME, "g"},
               {'E', NAV_WPT_SORT_BY_DISTANCE, "g"},
               {'E', NAV_WPT_SORT_BY_DISTANCE, "b"},
               {'W', NAV_WPT_SORT_BY_TIME, "g"},
               {'W', NAV_WPT_SORT_BY_NAME, "g"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.order);
    EXPECT_EQ(Press(std::string(1, s.key)), s.clicks);
    EXPECT_EQ(S().eSortBy, s.order);
    EXPECT_EQ(U32Key("SNWS"), s.order);
    EXPECT_EQ(Marks(), before);
  }
  EXPECT_EQ(before, (std::map<U16, S32>{{a, LOCKED}, {b, LOCKED}, {c, SHARED}}));
}

TEST_F(NavEditShareWaypoints, SavingStoresTheChangedWaypointsAndHandsTheLinkTheirSlots) {
  const U16 a = Waypoint("A", 50.0), b = Waypoint("B", 50.1, true), c = Waypoint("C", 50.2);
  const U16 d = Waypoint("D", 50.3), e = Waypoint("E", 50.4);
  SharedRoute({e});
  ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
  // A locked, B shared, C flipped twice, D and E left.
  EXPECT_EQ(Press("SSSE" "SE" "SEE"), "gggg" "gg" "ggg");
  EXPECT_EQ(Press("X"), "g");  // "Save Changes?"
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  EXPECT_EQ(S().eState, NAV_EDIT_SHARE_WAYPOINTS);
  T_NAV_EDIT_vDoSaveSharedWaypoints();
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_TRUE(T_NAV_TWR_pGetWaypoint(a)->bWpNotShared());
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(b)->bWpNotShared());
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(c)->bWpNotShared());
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(d)->bWpNotShared());
  EXPECT_EQ(s_link.offline, 2);
  ASSERT_EQ(s_link.lists.size(), 1u);
  std::map<size_t, U8> changed;
  for (size_t i = 0; i < s_link.lists[0].size(); ++i)
    if (s_link.lists[0][i] != 0) changed[i] = s_link.lists[0][i];
  EXPECT_EQ(changed, (std::map<size_t, U8>{{NAV_u16WaypointSlot(a), 2}, {NAV_u16WaypointSlot(b), 1}}));
  EXPECT_EQ(T_NAV_TWR_s16GetLockedWaypoints(), 1);

  // The no of the question closes without storing.
  ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
  EXPECT_EQ(Press("SSSE" "X"), "gggg" "g");
  T_NAV_vSWCancel();
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(b)->bWpNotShared());
  EXPECT_EQ(s_link.lists.size(), 1u);
}

TEST_F(NavEditShareWaypoints, MoreThanTheLinkTakesAsksToDiscard) {
  // The store filled with unlocked waypoints (its group slots take a few
  // of the 3000).
  for (U16 i = 0; i < NAV_WAYPOINTS; ++i) {
    char name[12];
    snprintf(name, sizeof name, "W%04u", (unsigned)i);
    if (AddWaypoint(name, Mercator(50.0 + i / 10000.0, -1.0)) == NAV_NONE_ID) break;
  }
  ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
  const S32 n = (S32)S().nCount;
  ASSERT_GT(n, 2951);
  ASSERT_EQ(S().sharedCount, (U32)n);
  EXPECT_FALSE(S().bTooMany);
  EXPECT_EQ(Press("S"), "g");  // any cursor key counts
  EXPECT_TRUE(S().bTooMany);
  EXPECT_EQ(S().nCountTooMany, n - 2950);
  EXPECT_EQ(nWaypointsOverLimit(), n - 2950);
  EXPECT_EQ(Press("SSSE"), "gggg");  // one locked: one fewer over, still too many
  EXPECT_EQ(S().nCountTooMany, n - 2951);
  EXPECT_EQ(Press("X"), "g");
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  // Its no keeps the dialog; its yes discards.
  MSG_KEY_CHANGE m{};
  m.key = KEY_MASK_CURSOR;
  m.state = KEY_DOWN;
  m.cursor = CURSOR_WEST;
  EXPECT_TRUE(T_NAV_CONF_bHandleKeys(&m));
  EXPECT_EQ(S().eState, NAV_EDIT_SHARE_WAYPOINTS);
  EXPECT_EQ(Press("X"), "g");
  m.cursor = CURSOR_EAST;
  EXPECT_TRUE(T_NAV_CONF_bHandleKeys(&m));
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_TRUE(s_link.lists.empty());
  EXPECT_EQ(T_NAV_TWR_s16GetLockedWaypoints(), 0);
}

TEST_F(NavEditShareWaypoints, TheCapacityQuestionShowsBothFiguresWhateverItsText) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"Over # waypoint(s) and # route(s).", "Over 50  waypoint(s) and 3  route(s)."},
      {"Over # items.", "Over 50  items. 3"},
      {"Too much.", "Too much. 50 3"},
  };
  for (const auto& c : cases) {
    char out[200];
    vComposeTooMany(c.text, 50, 3, out, sizeof out);
    EXPECT_STREQ(out, c.want);
  }
  // A text as long as the question's room: cut, never written past it.
  const std::string longText = std::string(150, 'x') + "#" + std::string(150, 'y') + "#z";
  char out[201];
  memset(out, '!', sizeof out);
  vComposeTooMany(longText.c_str(), 123456, 7, out, 200);
  EXPECT_EQ(strlen(out), 199u);
  EXPECT_EQ(out[200], '!');
}

TEST_F(NavEditShareWaypoints, Picture) {
  const U16 c = Waypoint("CHANNEL", 50.2);
  Waypoint("BUOY", 50.1, true);
  Waypoint("ANCHOR", 50.0);
  SharedRoute({c});
  ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
  Press("SSSS");  // BUOY, locked, selected
  Canvas canvas(800, 600, 0x001F);
  T_NAV_EDIT_vRender(canvas.bmp(), nullptr);
  ExpectMatchesGolden(canvas.pixels.data(), 800, 600, canvas.pitch, "navedit/share_waypoints");
}

}  // namespace
