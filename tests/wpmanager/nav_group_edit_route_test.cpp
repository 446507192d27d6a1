// Route and group editing in the manager: reordering, adding and removing a
// route's points, the dialogs' names and saves, a group's members chosen and
// discarded, the group name counter, and the legs of the route information
// window.
#include <math.h>

#include <algorithm>

#include "source/common/u_convert.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navedit/t_nav_edit.h"
#include "source/wpmanager/t_wpm_edit.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

class RouteEdit : public Manager {
 protected:
  // Home: group Lake (waypoints L1, L2), route R of five points A to E,
  // the waypoints A to E themselves.
  void SetUp() override {
    Manager::SetUp();
    lake = Group("Lake", root);
    l1 = Waypoint("L1", 10000, 10000, lake);
    l2 = Waypoint("L2", 20000, 20000, lake);
    for (int i = 0; i < 5; ++i) {
      const char name[2] = {(char)('A' + i), '\0'};
      pts.push_back(Waypoint(name, 1000 * i, 500 * i, root));
    }
    route = Route("R", pts, root);
    NAV_GROUP_vSetup();
    DrainClicks();
  }
  std::vector<U16> Points() {
    const ROUTE* r = T_NAV_pGetRoute(NG_u16RouteIndex(route));
    return std::vector<U16>(r->anWaypoint, r->anWaypoint + r->nCount());
  }
  // The listed route with row i highlighted (first page).
  void InRoute(U16 highlight) {
    ASSERT_TRUE(T_NAV_GROUP_bEnterRoute(route, NAV_NONE_ID));
    g_NG.s_InputState = STATE_ITEM_LIST;
    g_NG.s_u16HighlightIndex = highlight;
  }
  void Highlight(U16 id) {
    for (U16 i = 0; i < g_NG.s_u16ShowItemsCount; ++i) {
      if (g_NG.s_u16ShowItemIDs[i] == id) {
        g_NG.s_u16HighlightIndex = i;
        return;
      }
    }
    FAIL() << "row " << id << " not shown";
  }
  U16 lake = NAV_NONE_ID, l1 = NAV_NONE_ID, l2 = NAV_NONE_ID, route = NAV_NONE_ID;
  std::vector<U16> pts;
};

TEST_F(RouteEdit, MovingAPointSwapsItWithItsNeighbourInTheStoredRecord) {
  const U16 A = pts[0], B = pts[1], C = pts[2], D = pts[3], E = pts[4];
  const struct {
    const char* what;
    S32 index;
    bool up;
    std::vector<U16> after;
  } cases[] = {
      {"the first point up changes nothing", 0, true, {A, B, C, D, E}},
      {"the last point down changes nothing", 4, false, {A, B, C, D, E}},
      {"point 3 up swaps points 2 and 3", 2, true, {A, C, B, D, E}},
      {"point 3 down swaps points 3 and 4", 2, false, {A, B, D, C, E}},
      {"the first point down", 0, false, {B, A, C, D, E}},
      {"the last point up", 4, true, {A, B, C, E, D}},
      {"an index beyond the route changes nothing", 9, true, {A, B, C, D, E}},
      {"a negative index changes nothing", -1, false, {A, B, C, D, E}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ROUTE r = *T_NAV_pGetRoute(NG_u16RouteIndex(route));
    for (size_t i = 0; i < pts.size(); ++i) r.anWaypoint[i] = pts[i];
    *T_NAV_pGetRoute(NG_u16RouteIndex(route)) = r;
    InRoute(2);
    T_NAV_GROUP_vRouteEditChangeWaypointOrder(c.index, c.up ? TRUE : FALSE);
    EXPECT_EQ(Points(), c.after);
    EXPECT_EQ(Listed(), c.after) << "the list is rebuilt from the route";
    EXPECT_EQ(g_NG.s_u16HighlightIndex, 2) << "the highlight is left to the key handler";
  }
}

TEST_F(RouteEdit, ReorderKeysCarryTheHighlightedPointAndDiscardRestoresTheRoute) {
  const U16 A = pts[0], B = pts[1], C = pts[2], D = pts[3], E = pts[4];
  InRoute(1);
  NG_vOpenItemMenu(NG_MENU_WAYPOINT_IN_ROUTE);
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));  // "Reorder"
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_REORDER_WAYPOINT_IN_ROUTE);
  EXPECT_STREQ(g_NG.s_strInstructionText, "Up/Down to move waypoint, right arrow to place");
  // B goes down twice, with the highlight following it.
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_EQ(Points(), (std::vector<U16>{A, C, D, B, E}));
  EXPECT_EQ(NG_u16HighlightedId(), B);
  // Placed: the route edit's texts; exit to the bar, then discard.
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_EDIT_ROUTE);
  EXPECT_STREQ(g_NG.s_strLowSelectionBarText, "Save R");
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  ASSERT_TRUE(Press(KEY_MASK_EXIT));  // "Exit and Discard?"
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(Points(), (std::vector<U16>{A, B, C, D, E})) << "the stored route is restored";
}

TEST_F(RouteEdit, ReorderOfARouteOfOnePointOnlyClicks) {
  const U16 one = Route("One", {pts[0]}, root);
  ASSERT_TRUE(T_NAV_GROUP_bEnterRoute(one, NAV_NONE_ID));
  DrainClicks();
  T_NAV_GROUP_vRouteEditReorder(FALSE);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
}

TEST_F(RouteEdit, RemovingAPointHighlightsTheRowThatTakesItsPlace) {
  const U16 A = pts[0], B = pts[1], C = pts[2], D = pts[3], E = pts[4];
  const struct {
    const char* what;
    U16 row;
    std::vector<U16> after;
    U16 highlighted;
  } cases[] = {
      {"the first point: the second takes its row", 0, {B, C, D, E}, B},
      {"a middle point: the next one takes its row", 2, {A, B, D, E}, D},
      {"the last point: the one before it", 4, {A, B, C, D}, D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ROUTE r = *T_NAV_pGetRoute(NG_u16RouteIndex(route));
    r.vSetCount(5);
    for (size_t i = 0; i < pts.size(); ++i) r.anWaypoint[i] = pts[i];
    ASSERT_TRUE(T_NAV_bSaveRoute(NG_u16RouteIndex(route), &r, FALSE));
    InRoute(c.row);
    T_NAV_GROUP_vRouteEditDelete(FALSE);
    EXPECT_EQ(Points(), c.after);
    EXPECT_EQ(NG_u16HighlightedId(), c.highlighted);
  }
}

TEST_F(RouteEdit, AddingWaypointsToTheEditedRoute) {
  const U16 A = pts[0], B = pts[1], C = pts[2], D = pts[3], E = pts[4];
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, route));
  g_NG.s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vAddRemoveRoute(FALSE);
  ASSERT_EQ(g_NG.s_GroupMgrMode, MODE_EDIT_ROUTE);
  EXPECT_STREQ(g_NG.s_strInstructionText, "Edit Route: R, then select Save");
  // East on Lake opens it; its waypoints are appended to R.
  Highlight(lake);
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  ASSERT_EQ(g_NG.s_u16CurrentGroupID, lake);
  const struct {
    const char* what;
    U16 row;
    bool good;
    std::vector<U16> after;
  } cases[] = {
      {"L1 appended", l1, true, {A, B, C, D, E, l1}},
      {"L1 again right after itself is refused", l1, false, {A, B, C, D, E, l1}},
      {"L2 appended", l2, true, {A, B, C, D, E, l1, l2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Highlight(c.row);
    DrainClicks();
    ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
    EXPECT_EQ(Clicked(c.good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD), true);
    EXPECT_EQ(Points(), c.after);
  }
  // Up to Home, the lower bar: "Save" keeps the route.
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(Points(), (std::vector<U16>{A, B, C, D, E, l1, l2}));
}

TEST_F(RouteEdit, AddingToAFullRouteIsRefused) {
  std::vector<U16> fifty;
  for (int i = 0; i < 50; ++i) fifty.push_back(pts[i % 2]);
  const U16 full = Route("Full", fifty, root);
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, full));
  T_NAV_GROUP_vAddRemoveRoute(FALSE);
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(lake, l1));
  g_NG.s_InputState = STATE_ITEM_LIST;
  DrainClicks();
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(T_NAV_pGetRoute(NG_u16RouteIndex(full))->nCount(), 50u);
}

TEST_F(RouteEdit, NewRouteProposesTheFirstFreeSlotAndPlansItsPoints) {
  // Routes in slots 0 to 4 (R and four more), slot 5 free.
  for (int i = 0; i < 4; ++i) (void)Route(("S" + std::to_string(i)).c_str(), {pts[0]}, NAV_NONE_ID);
  ASSERT_STREQ(NAV_GROUP_pGetDefaultRouteName(), "RT006");
  // Without a boat position New Route is refused.
  DrainClicks();
  T_NAV_GROUP_vNewRoute(FALSE);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 0x5E000000u, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 1000, P_NORMAL, D_POSITION_LAT, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 1000, P_NORMAL, D_POSITION_LON, nullptr, DB_NO_TIMEOUT);
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID));
  T_NAV_GROUP_vNewRoute(FALSE);
  ASSERT_NE(g_NG.s_pPopupWindow, nullptr);
  ASSERT_TRUE(g_NG.s_pPopupWindow->bActive);
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  EXPECT_STREQ(w->pEditFields[0].value_string, "RT006");
  EXPECT_STREQ(w->pEditFields[3].name[0], "Plan Route");
  // "Plan Route": the new, empty route is listed, highlighted and edited.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_FALSE(g_NG.s_pPopupWindow->bActive);
  const U16 created = g_NG.s_u16CurrentEditGroupID;
  ASSERT_TRUE(NG_bIsRoute(created));
  EXPECT_EQ(NG_u16RouteIndex(created), 5);
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_EDIT_ROUTE);
  EXPECT_EQ(NG_u16HighlightedId(), created);
  EXPECT_STREQ(g_NG.s_strInstructionText, "Select items and save");
  // Discarding deletes it again.
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(NG_pRoute(created), nullptr);
  // With every slot taken New Route refuses.
  for (int i = 0; i < NAV_ROUTES; ++i) {
    ROUTE r;
    memset(&r, 0, sizeof r);
    r.vSetCount(1);
    r.u32DateTime = 0x5B000000u;
    r.anWaypoint[0] = pts[0];
    if (T_NAV_u16RouteAdd(&r) == NAV_NONE_ID) break;
  }
  EXPECT_EQ(NAV_GROUP_pGetDefaultRouteName(), nullptr);
  DrainClicks();
  T_NAV_GROUP_vNewRoute(FALSE);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
}

TEST_F(RouteEdit, EditRouteRenamesInPlaceAndSaveAsRefusesTheSameName) {
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, route));
  g_NG.s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vEditRoute(FALSE);
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  ASSERT_NE(w, nullptr);
  // "R" becomes "S  " (trailing blanks are trimmed away on save).
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_NORTH));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_STREQ(T_NAV_pGetRoute(NG_u16RouteIndex(route))->sName, "S");
  EXPECT_EQ(Points().size(), 5u) << "the points stay";
  EXPECT_EQ(NG_u16HighlightedId(), route) << "the id stays";
  // Save As under the same name is refused; under a new one it adds a copy.
  T_NAV_GROUP_vSaveAsRoute(FALSE);
  w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  DrainClicks();
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_TRUE(w->parent.bActive);
  w->pEditFields[0].value_string[0] = 'T';
  T_NAV_GROUP_vEditWindowSaveAndExit();
  const U16 copy = NG_u16HighlightedId();
  ASSERT_TRUE(NG_bIsRoute(copy));
  ASSERT_NE(copy, route);
  EXPECT_STREQ(NG_pRoute(copy)->sName, "T");
  const ROUTE* c = NG_pRoute(copy);
  EXPECT_EQ(std::vector<U16>(c->anWaypoint, c->anWaypoint + c->nCount()), pts);
}

TEST_F(RouteEdit, ChangingSharedCopiesTheRouteToTheOtherSide) {
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, route));
  T_NAV_GROUP_vEditRoute(FALSE);
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  ASSERT_EQ(w->pEditFields[1].bDisabled, FALSE) << "chosen only in the root group";
  w->pEditFields[1].value_string[0] = 0;
  T_NAV_GROUP_vEditWindowSaveAndExit();
  const U16 moved = NG_u16HighlightedId();
  ASSERT_TRUE(NG_bIsRoute(moved));
  ASSERT_NE(moved, route);
  const std::vector<U16> listed = Listed();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), route), 0) << "the old route left the group";
  EXPECT_EQ(std::count(listed.begin(), listed.end(), moved), 1);
  const ROUTE* r = NG_pRoute(moved);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->bRtNotShared());
  EXPECT_STREQ(r->sName, "R");
  ASSERT_EQ(r->nCount(), 5u);
  for (U32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const WAYPOINT* wp = T_NAV_TWR_pGetWaypoint(r->anWaypoint[i]);
    ASSERT_NE(wp, nullptr);
    EXPECT_TRUE(wp->bWpNotShared()) << "a point of a locked route is a locked waypoint";
    EXPECT_EQ(wp->pt.x, T_NAV_TWR_pGetWaypoint(pts[i])->pt.x);
  }
}

TEST_F(RouteEdit, RouteEditedFromTheChartClosesTheDialogModeOnSave) {
  NAV_GROUP_vShutdown();
  ASSERT_TRUE(NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(NG_u16RouteIndex(route)));
  EXPECT_EQ(g_NG.s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, NAV_NONE_ID);
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->parent.strTitle[0], "Edit Route");
  memcpy(w->pEditFields[0].value_string, "Outer", 6);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_STREQ(T_NAV_pGetRoute(NG_u16RouteIndex(route))->sName, "Outer");
  EXPECT_EQ(Points(), pts);
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP) << "the dialog mode closed with the window";
}

// ------------------------------------------------------------ groups
TEST_F(RouteEdit, GroupMembersChosenThenDiscardedReplayTheUndoList) {
  const U16 other = Group("Other", root);
  const U16 a = pts[0];
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, other));
  g_NG.s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vAddRemoveGroup(FALSE);
  ASSERT_EQ(g_NG.s_GroupMgrMode, MODE_EDIT_GROUP);
  EXPECT_STREQ(g_NG.s_strInstructionText, "Edit Group: Other, then select Save");
  auto members = [&] {
    (void)T_NAV_GROUP_bEnterGroup(other, NAV_NONE_ID);
    std::vector<U16> m = Listed();
    (void)T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID);
    return m;
  };
  const struct {
    const char* what;
    U16 row;
    std::vector<U16> after;
    U32 undo;
  } cases[] = {
      {"a waypoint is linked", a, {a}, 1},
      {"the same again is already in the group", a, {a}, 1},
      {"a route is linked", route, {a, route}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID);
    Highlight(c.row);
    ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
    EXPECT_EQ(members(), c.after);
    EXPECT_EQ(g_NG.s_u32GroupEditUndoListCount, c.undo);
  }
  // Inside the edited group east asks to remove the member; yes removes it.
  (void)T_NAV_GROUP_bEnterGroup(other, a);
  g_NG.s_InputState = STATE_ITEM_LIST;
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(members(), (std::vector<U16>{route}));
  // Discard: every step undone in reverse, the group as it was.
  (void)T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID);
  g_NG.s_InputState = STATE_OPTIONS_MENU;
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_TRUE(members().empty());
}

TEST_F(RouteEdit, ChangingSharedOfTheDefaultGroupMakesItsCopyTheDefault) {
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(lake));
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, lake));
  T_NAV_GROUP_vEditGroup(FALSE);
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->pEditFields[1].bDisabled, FALSE);
  memcpy(w->pEditFields[0].value_string, "Pond", 5);
  w->pEditFields[1].value_string[0] = 0;
  T_NAV_GROUP_vEditWindowSaveAndExit();
  const U16 moved = NG_u16HighlightedId();
  ASSERT_TRUE(NG_bIsGroup(moved));
  ASSERT_NE(moved, lake);
  const std::vector<U16> listed = Listed();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), lake), 0);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), moved);
  const GROUP_HEADER* h = NG_pHeader(moved);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->bWpNotShared());
  EXPECT_STREQ(h->sName, "Pond");
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(moved, NAV_NONE_ID));
  const std::vector<U16> members = Listed();
  ASSERT_EQ(members.size(), 2u);
  for (U16 m : members) {
    const WAYPOINT* wp = T_NAV_TWR_pGetWaypoint(m);
    ASSERT_NE(wp, nullptr);
    EXPECT_TRUE(wp->bWpNotShared());
  }
}

TEST_F(RouteEdit, GroupNamesCountFromSgid) {
  auto sgid = [] {
    S32 v = -1;
    return H_DATABASE_bFetchS32(FCID("SGID"), &v) ? v : -1;
  };
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID));
  T_NAV_GROUP_vNewGroup(FALSE);
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  EXPECT_STREQ(w->pEditFields[0].value_string, "GP001");
  EXPECT_EQ(sgid(), 2);
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_EQ(sgid(), 1) << "leaving without saving takes the number back";
  T_NAV_GROUP_vNewGroup(FALSE);
  EXPECT_EQ(sgid(), 2);
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_EQ(sgid(), 2) << "saving keeps it";
  const U16 created = g_NG.s_u16CurrentEditGroupID;
  ASSERT_NE(NG_pHeader(created), nullptr);
  EXPECT_STREQ(NG_pHeader(created)->sName, "GP001");
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_EDIT_GROUP);
  // Inside a route New Group advances the counter and opens nothing.
  T_NAV_GROUP_vSwitchToBrowseMode();
  ASSERT_TRUE(T_NAV_GROUP_bEnterRoute(route, NAV_NONE_ID));
  g_NG.s_pPopupWindow = nullptr;
  T_NAV_GROUP_vNewGroup(FALSE);
  EXPECT_EQ(sgid(), 3);
  EXPECT_EQ(g_NG.s_pPopupWindow, nullptr);
  // The store's notice of a received group advances it too.
  NAV_GROUP_vUpdateGroupNameCounter();
  EXPECT_EQ(sgid(), 4);
}

TEST_F(RouteEdit, GroupNamesOfLargeCountersStayWithinTheName) {
  const struct {
    S32 n;
    const char* name;
  } cases[] = {{1, "GP001"}, {42, "GP042"}, {1000, "GP1000"}, {2147483647, "GP214748364"}, {-2147483647 - 1, "GP-21474836"}};
  for (const auto& c : cases) {
    char buf[40];
    memset(buf, 'x', sizeof buf);
    NG_vGroupName(c.n, buf, sizeof buf);
    EXPECT_STREQ(buf, c.name) << c.n;
    EXPECT_EQ(buf[12], 'x') << "nothing written past a group name";
  }
}

TEST_F(RouteEdit, SetAsDefaultTakesGroupsOnly) {
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(lake, NAV_NONE_ID));
  T_NAV_GROUP_vSetAsDefaultGroup(FALSE);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), lake);
  EXPECT_NE(std::string(g_NG.s_strInstructionText).find("Default Group: "), std::string::npos);
  EXPECT_NE(std::string(g_NG.s_strInstructionText).find("Lake"), std::string::npos);
  ASSERT_TRUE(T_NAV_GROUP_bEnterRoute(route, NAV_NONE_ID));
  DrainClicks();
  T_NAV_GROUP_vSetAsDefaultGroup(FALSE);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), lake);
  ASSERT_NE(g_NG.s_pPopupAlarmWindow, nullptr);
  EXPECT_STREQ(g_NG.s_pPopupAlarmWindow->pStrMessage, "Only groups can be set as the default");
}

// ------------------------------------------------------------ route information
TEST_F(RouteEdit, RouteInfoBearingsFollowTheHeadingUnit) {
  // A leg due east-south-east: 095 degrees true.
  const double rad = 95.0 * M_PI / 180.0;
  const U16 p = Waypoint("P", 0, 0, NAV_NONE_ID);
  const U16 q = Waypoint("Q", (S32)(10000 * sin(rad)), (S32)(10000 * cos(rad)), NAV_NONE_ID);
  const U16 leg = Route("Leg", {p, q}, root);
  const struct {
    const char* what;
    bool magnetic;
    float variation;
    double shown;
  } cases[] = {
      {"true", false, 10.0f, 95.0},
      {"magnetic, variation 10 east", true, 10.0f, 85.0},
      {"magnetic, variation 10 west", true, -10.0f, 105.0},
  };
  U_CONVERT_vInitialiseConversionUtility();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), c.variation, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SUHD"), c.magnetic ? U_DEG_MAGNETIC : U_DEG_TRUE, P_NORMAL, D_UNKNOWN,
                                          nullptr, DB_NO_TIMEOUT);
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, leg));
    T_NAV_GROUP_vRouteInfo(FALSE);
    const double *brg = nullptr, *dist = nullptr;
    ASSERT_EQ(NG_u16RouteInfoLegs(&brg, &dist), 1);
    EXPECT_NEAR(brg[0], c.shown, 0.5);
    EXPECT_NEAR(dist[0], 10000.0, 100.0) << "metres along the rhumb line near the equator";
    MSG_KEY_CHANGE m = Key(KEY_MASK_EXIT);
    EXPECT_TRUE(T_NAV_GROUP_vRouteInfoHandleKeys(g_NG.s_pPopupWindow, &m));
    EXPECT_EQ(g_NG.s_pPopupWindow, nullptr);
  }
}

// The manager's route information and the navigation dialogs' show the
// same legs of a route, true and magnetic.
TEST_F(RouteEdit, RouteInfoLegsEqualTheNavigationDialogs) {
  static const char* const kTitle[NUMBER_OF_LANGUAGES] = {};
  std::vector<U16> ids;
  const S32 at[][2] = {{0, 0}, {12000, 9000}, {-30000, 52000}, {2000000, 6000000}, {2100000, 6010000}};
  for (size_t i = 0; i < 5; ++i)
    ids.push_back(Waypoint(("L" + std::to_string(i)).c_str(), at[i][0], at[i][1], NAV_NONE_ID));
  const U16 route = Route("Legs", ids, root);
  U_CONVERT_vInitialiseConversionUtility();
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), 7.5f, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  for (const U32 unit : {U_DEG_TRUE, U_DEG_MAGNETIC}) {
    SCOPED_TRACE(unit);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SUHD"), unit, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, route));
    T_NAV_GROUP_vRouteInfo(FALSE);
    const double *brg = nullptr, *dist = nullptr;
    ASSERT_EQ(NG_u16RouteInfoLegs(&brg, &dist), 4);
    T_NAV_EDIT_vRouteInfoSetup(NAV_u16RouteIndex(route), kTitle);
    const NAV_EDIT_SNAPSHOT s = T_NAV_EDIT_Snapshot();
    NAV_EDIT_vResetState();
    ASSERT_EQ(s.legBearings.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(s.legBearings[i], brg[i], 1e-4) << i;
      EXPECT_DOUBLE_EQ(s.legDistances[i], dist[i]) << i;
    }
    MSG_KEY_CHANGE m = Key(KEY_MASK_EXIT);
    EXPECT_TRUE(T_NAV_GROUP_vRouteInfoHandleKeys(g_NG.s_pPopupWindow, &m));
  }
}

TEST_F(RouteEdit, RouteInfoScrollsItsLegsAndStopsAtTheLast) {
  std::vector<U16> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(pts[i % 5]);
  const U16 long12 = Route("Twelve", twelve, root);
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, long12));
  T_NAV_GROUP_vRouteInfo(FALSE);
  ASSERT_EQ(NG_u16RouteInfoLegs(nullptr, nullptr), 11);
  // 8 shown before the first drawing; south to the end: 3 scrolls.
  int good = 0;
  for (int i = 0; i < 20; ++i) {
    DrainClicks();
    MSG_KEY_CHANGE m = Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
    (void)T_NAV_GROUP_vRouteInfoHandleKeys(g_NG.s_pPopupWindow, &m);
    if (Clicked(SEMA_KEYCLICK_GOOD)) ++good;
  }
  EXPECT_EQ(good, 10) << "7 rows down, then 3 scrolls to leg 11";
}

}  // namespace
