// Browsing the group tree: what a directory lists, which page a highlighted
// item lands on, the path of names, the waypoint visibility flags, the
// preview's scale, the timed notes' count-down, and damaged trees (body
// chains and parent chains that loop) that must not hang the manager.
#include <chrono>
#include <functional>

#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

class Browse : public Manager {};

TEST_F(Browse, TheRootListsItsLinksAndOtherUnitsWaypointsAGroupOnlyItsOwnLinks) {
  const U16 lake = Group("Lake", root);
  const U16 a = Waypoint("A", 100, 100, root);
  const U16 inLake = Waypoint("InLake", 200, 200, lake);
  // A waypoint of another unit's table (table 1): used, not linked anywhere.
  WAYPOINT* remote = T_NAV_TWR_pGetNetworkWaypoint(5, 1);
  memset(remote, 0, sizeof *remote);
  remote->vSetStatus(WP_STATUS_PERMANENT);
  strncpy(remote->sName, "REMOTE", sizeof remote->sName);
  WAYPOINT* temp = T_NAV_TWR_pGetNetworkWaypoint(6, 1);
  memset(temp, 0, sizeof *temp);
  temp->vSetStatus(WP_STATUS_TEMPORARY);

  NAV_GROUP_vSetup();
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, root);
  EXPECT_EQ(g_NG.s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g_NG.s_u16MaxShowItems, 10) << "(444 - 5h) / (h + 9) with h = 22";
  const std::vector<U16> rootList = Listed();
  // In the manager's first order, names A to Z.
  EXPECT_EQ(rootList, (std::vector<U16>{a, lake, NAV_u16MakeWaypointId(1, 5)}));

  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(lake, NAV_NONE_ID));
  EXPECT_EQ(Listed(), (std::vector<U16>{inLake}));
  EXPECT_EQ(g_NG.s_u16ParentGroupID, root);
  EXPECT_EQ(g_NG.s_u16CurrentGroupPathDepth, 2);
  EXPECT_STREQ(g_NG.s_strGroupPath[0], "Home");
  EXPECT_STREQ(g_NG.s_strGroupPath[1], "Lake");
}

TEST_F(Browse, AnItemFurtherDownIsShownOnItsPageHighlighted) {
  std::vector<U16> ids;
  // Names in list order A to Z.
  for (int i = 0; i < 35; ++i) ids.push_back(Waypoint(((i < 10 ? "W0" : "W") + std::to_string(i)).c_str(), 100 * i, 0, root));
  NAV_GROUP_vSetup();
  const struct {
    int index;  // position in the list of the item to highlight
    U16 first, highlight, shown;
  } cases[] = {{0, 0, 0, 10}, {9, 0, 9, 10}, {10, 10, 0, 10}, {24, 20, 4, 10}, {34, 30, 4, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, ids[c.index]));
    EXPECT_EQ(g_NG.s_u16FirstShowItemIndexInList, c.first);
    EXPECT_EQ(g_NG.s_u16HighlightIndex, c.highlight);
    EXPECT_EQ(g_NG.s_u16ShowItemsCount, c.shown);
    EXPECT_EQ(NG_u16HighlightedId(), ids[c.index]);
  }
}

TEST_F(Browse, AnEmptyGroupFocusesTheOptionsBarAndKeepsThePreviewScale) {
  const U16 empty = Group("Empty", root);
  (void)Waypoint("A", 0, 0, root);
  NAV_GROUP_vSetup();
  (void)H_DATABASE_bUpdateEverythingS32(FCID("INCN"), 19, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(empty, NAV_NONE_ID));
  EXPECT_EQ(g_NG.s_u16ListCount, 0);
  EXPECT_EQ(g_NG.s_InputState, STATE_OPTIONS_MENU);
  EXPECT_EQ(g_NG.s_u16HighlightIndex, NG_NONE);
  EXPECT_EQ(Incn(), 19);
}

TEST_F(Browse, APathDeeperThanSixteenShowsItsLowestSixteenLevels) {
  U16 g = root;
  for (int i = 1; i <= 20; ++i) g = Group(("L" + std::to_string(i)).c_str(), g);
  NAV_GROUP_vSetup();
  T_NAV_GROUP_vGenerateGroupPath(g);
  EXPECT_EQ(g_NG.s_u16CurrentGroupPathDepth, 16);
  EXPECT_STREQ(g_NG.s_strGroupPath[0], "L5");
  EXPECT_STREQ(g_NG.s_strGroupPath[15], "L20");
  T_NAV_GROUP_vGenerateGroupPath(NAV_NONE_ID);
  EXPECT_EQ(g_NG.s_u16CurrentGroupPathDepth, 0);
}

TEST_F(Browse, VisibilityFlagsFollowHiddenGroupsAndHiddenRoutes) {
  const U16 shown = Group("Shown", root);
  const U16 hidden = Group("Hidden", root, true);
  const U16 inHidden = Waypoint("InHidden", 1, 1, hidden);
  const U16 inBoth = Waypoint("InBoth", 2, 2, hidden);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(shown, inBoth));
  const U16 inShown = Waypoint("InShown", 3, 3, shown);
  const U16 hiddenWp = Waypoint("HiddenWp", 4, 4, shown, WP_STATUS_PERMANENT | WP_HIDE_BIT);
  const U16 onHiddenRoute = Waypoint("OnHidRoute", 5, 5, hidden);
  const U16 onShownRoute = Waypoint("OnRoute", 6, 6, hidden);
  (void)Route("HidRoute", {onHiddenRoute}, root, true);
  (void)Route("Route", {onShownRoute}, shown);
  NAV_GROUP_vCheckWaypointInVisibleGroup();
  const struct {
    U16 id;
    bool visible;
    const char* why;
  } cases[] = {{inHidden, false, "only in a hidden group"},
               {inBoth, true, "in a hidden and a visible group"},
               {inShown, true, "in a visible group"},
               {hiddenWp, false, "its own hide bit"},
               {onHiddenRoute, false, "only on a hidden route (and in a hidden group)"},
               {onShownRoute, true, "on a visible route of a visible group"}};
  for (const auto& c : cases) EXPECT_EQ(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(c.id) != FALSE, c.visible) << c.why;
  EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(3000));
}

TEST_F(Browse, ThePreviewScaleFollowsTheHighlightedItemWithinEightToTwentyFive) {
  const U16 wide = Group("Wide", root);
  (void)Waypoint("W1", 100000, 50000, wide);
  (void)Waypoint("W2", 101000, 50010, wide);  // 1000 m east-west, 10 m north-south
  const U16 tiny = Group("Tiny", root);
  (void)Waypoint("T1", 7000, 7000, tiny);  // one position: extent 1 x 1
  const U16 huge = Group("Huge", root);
  (void)Waypoint("H1", -19000000, 0, huge);
  (void)Waypoint("H2", 19000000, 0, huge);
  const U16 wp = Waypoint("Single", 5, 5, root);
  const U16 track = Track(0, "Trk", POINT{0, 0}, POINT{50, 50}, root);
  NAV_GROUP_vSetup();
  const struct {
    U16 id;
    S32 incn;
    const char* why;
  } cases[] = {{wide, 14, "the east-west requirement: 32 - bitlen((391 * 2^20 / 1000) / 2)"},
               {tiny, 8, "limited below"},
               {huge, 25, "limited above"},
               {wp, 16, "a single waypoint"},
               {track, 15, "a saved track"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    (void)H_DATABASE_bUpdateEverythingS32(FCID("INCN"), 20, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, c.id));
    EXPECT_EQ(NG_u16HighlightedId(), c.id);
    EXPECT_EQ(Incn(), c.incn);
  }
}

TEST_F(Browse, RoutesAndTracksTakePartInThePreviewExtentByTheirOwnPositions) {
  const U16 g = Group("Mixed", root);
  const U16 a = Waypoint("A", 1000, 1000, NAV_NONE_ID);
  const U16 b = Waypoint("B", 3000, 5000, NAV_NONE_ID);
  (void)Route("R", {a, b}, g);
  (void)Track(1, "T", POINT{-2000, 0}, POINT{0, 9000}, g);
  NAV_GROUP_vSetup();
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, g));
  POINT centre{0, 0}, lo{0, 0}, hi{0, 0};
  T_NAV_GROUP_vComputeCenterPosition(&centre, &lo, &hi);
  EXPECT_EQ(lo.x, -2000);
  EXPECT_EQ(lo.y, 0);
  EXPECT_EQ(hi.x, 3000);
  EXPECT_EQ(hi.y, 9000);
  EXPECT_EQ(centre.x, 500);
  EXPECT_EQ(centre.y, 4500);
}

TEST_F(Browse, ANoteClosesOnTheTickAfterItsCountDownOrNeverByTime) {
  const struct {
    U32 countdown;
    int closesOnTick;  // 0: never within 10 ticks
  } cases[] = {{1, 2}, {2, 3}, {5, 6}, {0, 0}, {65535, 0}, {70000, 0}};
  static const char kText[] = "note";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.countdown);
    NAV_GROUP_vSetNavUIRawNoteWithTimeout(kText, c.countdown);
    int closed = 0;
    for (int tick = 1; tick <= 10 && closed == 0; ++tick) {
      NAV_GROUP_vHandleUpdateNAVUITimer();
      if (g_NG.s_pPopupAlarmWindow == nullptr) closed = tick;
    }
    EXPECT_EQ(closed, c.closesOnTick);
    (void)T_NAV_GROUP_vExitAlarmMessage();
  }
}

TEST_F(Browse, AnyKeyClosesTheNoteAndIsStillHandled) {
  for (int i = 0; i < 3; ++i) (void)Waypoint(("K" + std::to_string(i)).c_str(), i, i, root);
  NAV_GROUP_vSetup();
  static const char kText[] = "note";
  NAV_GROUP_vSetNavUIRawNoteWithTimeout(kText, 2);
  ASSERT_NE(g_NG.s_pPopupAlarmWindow, nullptr);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_EQ(g_NG.s_pPopupAlarmWindow, nullptr);
  EXPECT_EQ(g_NG.s_u16HighlightIndex, 1);
}

// A damaged tree as another unit or a card may bring it: every operation
// that walks it ends, in well under a second each.
TEST_F(Browse, LoopingBodyChainsAndParentChainsNeitherHangNorRepeat) {
  const U16 a = Group("A", root);
  const U16 b = Group("B", a);
  for (int i = 0; i < 14; ++i) (void)Waypoint(("P" + std::to_string(i)).c_str(), i * 10, i * 10, a);
  // A's chain has two bodies: make the second point back to the first.
  GROUP_SLOT* head = T_NAV_pGetGroupSlot(a);
  const U16 first = head->tHeader.u16FirstBodyIndex;
  const U16 second = T_NAV_pGetGroupSlot(first)->tBody.u16NextIndex;
  ASSERT_NE(second, NAV_NONE_ID);
  T_NAV_pGetGroupSlot(second)->tBody.u16NextIndex = first;
  // A's parent is B, whose parent is A; B's chain is A's, so B holds
  // itself.
  T_NAV_pGetGroupSlot(a)->tHeader.u16ParentIndex = b;
  T_NAV_pGetGroupSlot(b)->tHeader.u16FirstBodyIndex = first;

  using clock = std::chrono::steady_clock;
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"open", [] { NAV_GROUP_vSetup(); }},
      {"enter the looping group", [&] { EXPECT_TRUE(T_NAV_GROUP_bEnterGroup(a, NAV_NONE_ID)); }},
      {"its listing holds each link once",
       [&] {
         std::vector<U16> l = Listed();
         std::sort(l.begin(), l.end());
         EXPECT_EQ(std::adjacent_find(l.begin(), l.end()), l.end());
         EXPECT_EQ(l.size(), 15u);  // B and the 14 waypoints
       }},
      {"path", [&] { T_NAV_GROUP_vGenerateGroupPath(a); }},
      {"ancestor test", [&] { EXPECT_FALSE(T_NAV_GROUP_bIsValidAllParentGroup(a)); }},
      {"visibility", [] { NAV_GROUP_vCheckWaypointInVisibleGroup(); }},
      {"preview of the cycle", [&] { T_NAV_GROUP_vShowGroupList(b); }},
      {"selection test", [&] {
         g_NG.s_GroupMgrMode = MODE_MULTI_SELECT;
         g_NG.s_u16SelectedIDs[0] = root;
         g_NG.s_u16SelectedIDParents[0] = NAV_NONE_ID;
         g_NG.s_u16SelectedCount = 1;
         EXPECT_FALSE(T_NAV_GROUP_bItemSelected(a, b, a));
         g_NG.s_GroupMgrMode = MODE_BROWSE;
       }},
      {"default-group repair", [&] {
         (void)T_NAV_GROUP_DATA_bSetDefaultGroup(a);
         T_NAV_GROUP_vUpdateDefaultGroup();
         EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
       }},
      {"close", [] { NAV_GROUP_vShutdown(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t0 = clock::now();
    c.run();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - t0).count(), 1000);
  }
}

}  // namespace
