// Sorting the item list and searching the tree: tables of cases over small
// group trees built through the store's own operations. Distances are
// measured from latitude 0, longitude 0 (no boat position), where a
// Mercator metre east is close to a metre, so a waypoint 1852 * k metres
// east lies k nautical miles away.
#include <string>

#include "source/wpmanager/t_wpm_icons.h"
#include "source/wpmanager/t_wpm_search.h"
#include "source/wpmanager/t_wpm_sort.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

using Names = std::vector<std::string>;

class Sorting : public Manager {
 protected:
  std::vector<std::string> Order(S32 order) {
    g_NG.s_SortByOrder = order;
    EXPECT_TRUE(T_NAV_GROUP_bEnterGroup(group, NAV_NONE_ID));
    std::vector<std::string> out;
    for (U16 id : Listed()) {
      char ac[24];
      EXPECT_TRUE(NG_bItemName(id, ac, sizeof ac));
      out.push_back(ac);
    }
    return out;
  }
  // Each waypoint a metre north of the one before, so that none is the
  // twin of another for the store.
  U16 Wp(const char* name, S32 nm = 0, U8 icon = 3, U32 when = 0) {
    const U16 id = Waypoint(name, 1852 * nm, ++north, group);
    WAYPOINT w = *T_NAV_TWR_pGetWaypoint(id);
    w.u8Icon = icon;
    if (when != 0) w.u32DateTime = when;
    T_NAV_vSaveWaypoint(id, &w, FALSE, FALSE);
    return id;
  }
  void SetUp() override {
    Manager::SetUp();
    group = Group("G", root);
  }
  U16 group = NAV_NONE_ID;
  S32 north = 0;
};

TEST_F(Sorting, NameOrdersFollowBytesAscendingAndLettersDescending) {
  const struct {
    const char* a;
    const char* b;
    Names atoz, ztoa;
  } cases[] = {
      {"Bob", "alice", {"Bob", "alice"}, {"Bob", "alice"}},
      {"abc", "ABC", {"ABC", "abc"}, {"abc", "ABC"}},
      // Decided at the first character (small a against capital A).
      {"aB", "Ac", {"Ac", "aB"}, {"aB", "Ac"}},
      // A name that ends first lies below one that goes on.
      {"Ab", "Abc", {"Ab", "Abc"}, {"Abc", "Ab"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    group = Group((std::string("Case") + c.a).c_str(), root);
    Wp(c.a);
    Wp(c.b);
    EXPECT_EQ(Order(SORTBY_ATOZ), c.atoz);
    EXPECT_EQ(Order(SORTBY_ZTOA), c.ztoa);
  }
}

TEST_F(Sorting, EveryOrderIsStrictOnEqualKeys) {
  // Equal names, times, distances and classes: no entry goes before its
  // twin in either direction (the sort may rely on it).
  const U16 a = Wp("Same", 2, 5, 100), b = Wp("Same", 2, 5, 100);
  CMP_DATA ea = NG_tSortEntry(a, true), eb = NG_tSortEntry(b, true);
  eb.fDistance = ea.fDistance;
  for (S32 order = SORTBY_ATOZ; order <= SORTBY_ICON; ++order) {
    EXPECT_FALSE(NG_bSortsBefore(order, ea, eb)) << order;
    EXPECT_FALSE(NG_bSortsBefore(order, eb, ea)) << order;
    EXPECT_FALSE(NG_bSortsBefore(order, ea, ea)) << order;
  }
  // Many equal names sort without harm.
  for (int i = 0; i < 40; ++i) Wp("Same", i % 3);
  EXPECT_EQ(Order(SORTBY_ZTOA).size(), 42u);
}

TEST_F(Sorting, TimeDistanceAndIconOrders) {
  Wp("Near", 1, 22, 300);
  Wp("Far", 10, 32, 100);
  Wp("Mid", 3, 32, 200);
  const U16 sub = Group("Sub", group);
  Waypoint("Deep", 1852 * 20, 0, sub);
  Route("Empty", {}, group);
  Track(2, "Trail", POINT{0, 0}, POINT{10, 10}, group);
  EXPECT_EQ(Order(SORTBY_OLDEST).front(), "Far");
  EXPECT_EQ(Order(SORTBY_NEWEST).back(), "Far");
  // The saved track has distance 0, the group its farthest waypoint (20),
  // the route without waypoints 40075004.
  EXPECT_EQ(Order(SORTBY_DISTANCE), (Names{"Trail", "Near", "Mid", "Far", "Sub", "Empty"}));
  // Tracks, routes, groups, then waypoints by icon number downwards and by
  // name inside one icon.
  EXPECT_EQ(Order(SORTBY_ICON), (Names{"Trail", "Empty", "Sub", "Far", "Mid", "Near"}));
  double d = 0.0;
  T_NAV_GROUP_vCalGroupDistance(group, &d);
  EXPECT_NEAR(d, 20.0, 0.1);
  const CMP_DATA e = NG_tSortEntry(NAV_u16MakeRouteId(0), true);
  EXPECT_EQ(e.fDistance, NG_EMPTY_ROUTE_DISTANCE);
}

TEST_F(Sorting, DistancesBeyondEightyDegreesAndInOtherUnitsAreDefined) {
  const struct {
    S32 x, y;
    U32 suds;  // 0: unset
    double expected;
  } cases[] = {
      {1852 * 5, 0, 0, 5.0},
      {1852 * 5, 0, U_KM, 5.0 * 1.852},
      {1852 * 5, 0, U_STAT_MILES, 5.0 * 1.150779},
      {1852 * 5, 0, U_NAUT_MILES_M, 5.0},
      // Beyond 80 degrees of latitude no distance is computed: 0.
      {1852 * 5, 17000000, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    if (c.suds != 0) H_DATABASE_bUpdateValueU32(FCID("SUDS"), c.suds, P_NORMAL);
    double d = -1.0;
    T_NAV_GROUP_vCalDistance(c.x, c.y, &d);
    EXPECT_NEAR(d, c.expected, 0.01 * (c.expected + 0.1));
  }
}

TEST_F(Sorting, TheSortBarReordersAndShowsTheListFromItsTop) {
  Wp("b");
  Wp("A");
  NAV_GROUP_vSetup();
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(group, NAV_NONE_ID));
  g_NG.s_InputState = STATE_SORTBY_MENU;
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(g_NG.s_SortByOrder, SORTBY_ZTOA);
  EXPECT_EQ(g_NG.s_u16HighlightIndex, NAV_NONE_ID);
  char ac[24];
  ASSERT_TRUE(NG_bItemName(g_NG.s_u16ShowItemIDs[0], ac, sizeof ac));
  EXPECT_STREQ(ac, "b");
  // An empty group: nothing shown.
  const U16 empty = Group("Empty", root);
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(empty, NAV_NONE_ID));
  T_NAV_GROUP_vShowItemListSortByOrder();
  EXPECT_EQ(g_NG.s_u16ShowItemIDs[0], NAV_NONE_ID);
}

// ------------------------------------------------------------ searching
class Searching : public Sorting {
 protected:
  std::vector<std::string> Search(S32 kind, SEARCHBYMODE c) {
    T_NAV_GROUP_vSearchData(&c, (U32)kind);
    EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_SEARCH);
    std::vector<std::string> out;
    for (U16 id : Listed()) {
      char ac[24];
      EXPECT_TRUE(NG_bItemName(id, ac, sizeof ac));
      out.push_back(ac);
    }
    return out;
  }
};

SEARCHBYMODE Name(const char* n) {
  SEARCHBYMODE c = {};
  snprintf(c.sName, sizeof c.sName, "%s", n);
  return c;
}
SEARCHBYMODE Limits(double lo, double hi) {
  SEARCHBYMODE c = {};
  c.uDsitanceMin = lo;
  c.uDsitanceMax = hi;
  return c;
}
SEARCHBYMODE Category(U8 cat) {
  SEARCHBYMODE c = {};
  c.u8IconCategory = cat;
  return c;
}

TEST_F(Searching, NameDistanceCategoryAndIconCases) {
  Wp("Anchor", 1, BASS_ICON);
  Wp("BANK", 3, ROCK_PILE_ICON);
  Wp("Stan", 6, FISH1_ICON);
  Wp("Cove", 10, WAYPOINT1_ICON);
  const U16 sub = Group("Sub", group);
  Route("Line", {}, sub);
  NAV_GROUP_vSetup();
  const struct {
    const char* what;
    S32 kind;
    SEARCHBYMODE c;
    Names found;
  } cases[] = {
      {"an", SEARCHBY_NAME, Name("an"), {"Anchor", "BANK", "Stan"}},
      {"spaces only (trimmed by the dialog)", SEARCHBY_NAME, Name(""), {"G", "Anchor", "BANK", "Stan", "Cove", "Sub", "Line"}},
      {"limits 0 and 0", SEARCHBY_DISTANCE, Limits(0, 0), {"Anchor", "BANK", "Stan", "Cove"}},
      {"limits 5 and 2", SEARCHBY_DISTANCE, Limits(5, 2), {"Stan", "Cove"}},
      {"limits 2 and 5", SEARCHBY_DISTANCE, Limits(2, 5), {"BANK"}},
      {"category All", SEARCHBY_ICON_CATEGORY, Category(0), {"G", "Anchor", "BANK", "Stan", "Cove", "Sub", "Line"}},
      {"category Fish", SEARCHBY_ICON_CATEGORY, Category(2), {"Anchor", "Stan"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Search(c.kind, c.c), c.found);
    T_NAV_GROUP_vExitSearch();
    EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  }
  SEARCHBYMODE icon = {};
  icon.u8Icon = BASS_ICON;
  EXPECT_EQ(Search(SEARCHBY_ICON, icon), (Names{"Anchor"}));
  // An icon search never finds groups, routes or tracks.
  icon.u8Icon = NG_CLASS_GROUP;
  EXPECT_EQ(Search(SEARCHBY_ICON, icon), Names{});
}

TEST_F(Searching, AnImpossibleDateIsAcceptedAndFindsNothing) {
  Wp("Dated");
  H_DATABASE_bUpdateValueU32(FCID("SIDF"), 1, P_NORMAL);
  SEARCHBYMODE c = {};
  snprintf(c.sDateTime, sizeof c.sDateTime, "%s", "31.02.15");
  EXPECT_EQ(Search(SEARCHBY_DATE, c), Names{});
}

TEST_F(Searching, AWaypointLinkedThreeTimesIsFoundWithEachParent) {
  const U16 w = Wp("Twice");
  const U16 other = Group("Other", root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(other, w));
  const U16 r = Route("Path", {w}, group);
  Search(SEARCHBY_NAME, Name("twice"));
  ASSERT_EQ(g_NG.s_u16SearchResultListCount, 3);
  std::vector<std::pair<U16, U16>> found;
  for (U16 i = 0; i < 3; ++i) {
    EXPECT_EQ(g_NG.s_u16ListIDs[i], w);
    found.push_back({g_NG.s_u16CurrentParentID[i], g_NG.s_u16CurrentGrandParentID[i]});
  }
  EXPECT_EQ(found, (std::vector<std::pair<U16, U16>>{{group, root}, {r, group}, {other, root}}));
}

TEST_F(Searching, JumpToOpensTheResultsDirectoryAndDeleteTakesTheLinkAway) {
  const U16 w = Wp("Point");
  const U16 r = Route("Path", {w}, group);
  const U16 doomed = Group("Pointless", root);
  NAV_GROUP_vSetup();
  Search(SEARCHBY_NAME, Name("point"));
  // Found: Point in G, Point in Path, Pointless in the root.
  ASSERT_EQ(g_NG.s_u16SearchResultListCount, 3);
  g_NG.s_u16HighlightIndex = 1;
  g_NG.s_u16HighLightSearchResultListIndex = 1;
  T_NAV_GROUP_vSearchJumpTo();
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, r);
  EXPECT_EQ(g_NG.s_u16ParentGroupID, group);
  EXPECT_EQ(NG_u16HighlightedId(), w);

  Search(SEARCHBY_NAME, Name("point"));
  g_NG.s_u16HighlightIndex = 2;
  g_NG.s_u16HighLightSearchResultListIndex = 2;
  T_NAV_GROUP_vSearchDelete();
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_SEARCH);
  EXPECT_EQ(g_NG.s_u16SearchResultListCount, 2);
  EXPECT_EQ(Listed(), (std::vector<U16>{w, w}));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLink(root, doomed)) << "the link is gone";
  ASSERT_TRUE(Press(KEY_MASK_MARK));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, root);
}

TEST_F(Searching, StringMatchingAndTheDistanceFieldStayInTheirBounds) {
  EXPECT_STREQ(stristr("Harbour", "BOU"), "bour");
  EXPECT_EQ(stristr("Harbour", "bx"), nullptr);
  EXPECT_STREQ(stristr("aaab", "aab"), "aab");
  EXPECT_STREQ(stristr("x", ""), "x");
  // Eight characters and no terminator: nothing beyond them is read.
  const char field[16] = {'0', '0', '1', '2', ' ', '9', '9', '9', '7', '7', '7', '7', '7', '7', '7', '7'};
  EXPECT_EQ(NG_dReadDistanceField(field), 12.0);
  const char zeros[16] = {'0', '0', '0', '0', '0', '0', '0', '0', '5', '5', '5', '5', '5', '5', '5', '5'};
  EXPECT_EQ(NG_dReadDistanceField(zeros), 0.0);
  const char full[16] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '9', '9', '9', '9', '9', '9', '9'};
  EXPECT_EQ(NG_dReadDistanceField(full), 12345678.0);
}

}  // namespace
