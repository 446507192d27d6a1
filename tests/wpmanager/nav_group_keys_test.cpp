// The manager's keys: the focus, highlight and page moves of the browsing
// screen, the zoom keys' limits, the selection toggle, the menus' placement
// and keys, and the edit windows' stepping and cursor.
#include <functional>

#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

// Fixture: a root group holding a subgroup, a route and enough waypoints for three pages. Each
// test starts on the item list with row 0 lit.
class Keys : public Manager {
 protected:
  // Home: group Lake (with Bay below it and 2 waypoints), route R of 3
  // points, then 20 waypoints: 22 entries, three pages of 10.
  void SetUp() override {
    Manager::SetUp();
    lake = Group("Lake", root);
    bay = Group("Bay", lake);
    l1 = Waypoint("L1", 10, 10, lake);
    l2 = Waypoint("L2", 20, 20, lake);
    b1 = Waypoint("B1", 30, 30, bay);
    route = Route("R", {l1, l2, b1}, root);
    // Twenty root waypoints, W0 to W19, spaced 100 apart in x.
    for (int i = 0; i < 20; ++i) (void)Waypoint(("W" + std::to_string(i)).c_str(), 100 * i, 50, root);
    // Setup runs after all items exist, so the first listing counts them all.
    NAV_GROUP_vSetup();
    DrainClicks();
  }
  U16 lake = NAV_NONE_ID, bay = NAV_NONE_ID, l1 = NAV_NONE_ID, l2 = NAV_NONE_ID, b1 = NAV_NONE_ID,
      route = NAV_NONE_ID;
};

// A screen position: the focused bar or list, the index of the first entry shown, and the
// highlighted row on the page (NG_NONE while a bar has focus).
struct STATE {
  GROUP_MGR_INPUT_STATE input;
  U16 first, highlight;
};

TEST_F(Keys, CursorKeysMoveTheHighlightThePageAndTheFocus) {
  // The 22 entries are Lake, R and W0 to W19. Bay, L1 and L2 sit inside Lake.
  ASSERT_EQ(g_NG.s_u16ListCount, 22);
  const struct {
    const char* what;
    STATE from;
    U32 key;
    CURSOR_POSITION dir;
    STATE to;
    bool good;
  } cases[] = {
      {"south moves down a row", {STATE_ITEM_LIST, 0, 0}, KEY_MASK_CURSOR, CURSOR_SOUTH, {STATE_ITEM_LIST, 0, 1}, true},
      {"south on the last row scrolls by one entry", {STATE_ITEM_LIST, 0, 9}, KEY_MASK_CURSOR, CURSOR_SOUTH,
       {STATE_ITEM_LIST, 1, 9}, true},
      {"south on the last row of the list is refused", {STATE_ITEM_LIST, 12, 9}, KEY_MASK_CURSOR, CURSOR_SOUTH,
       {STATE_ITEM_LIST, 12, 9}, false},
      {"north moves up a row", {STATE_ITEM_LIST, 5, 3}, KEY_MASK_CURSOR, CURSOR_NORTH, {STATE_ITEM_LIST, 5, 2}, true},
      {"north on row 0 scrolls by one entry", {STATE_ITEM_LIST, 5, 0}, KEY_MASK_CURSOR, CURSOR_NORTH,
       {STATE_ITEM_LIST, 4, 0}, true},
      {"north on row 0 of the first page focuses the options bar", {STATE_ITEM_LIST, 0, 0}, KEY_MASK_CURSOR,
       CURSOR_NORTH, {STATE_OPTIONS_MENU, 0, NG_NONE}, true},
      {"exit in the list focuses the options bar", {STATE_ITEM_LIST, 0, 4}, KEY_MASK_EXIT, CURSOR_UP,
       {STATE_OPTIONS_MENU, 0, NG_NONE}, true},
      {"south from the options bar highlights row 0", {STATE_OPTIONS_MENU, 0, NG_NONE}, KEY_MASK_CURSOR,
       CURSOR_SOUTH, {STATE_ITEM_LIST, 0, 0}, true},
      {"north from the options bar focuses the sort bar", {STATE_OPTIONS_MENU, 0, NG_NONE}, KEY_MASK_CURSOR,
       CURSOR_NORTH, {STATE_SORTBY_MENU, 0, NG_NONE}, true},
      {"north on the sort bar is refused", {STATE_SORTBY_MENU, 0, NG_NONE}, KEY_MASK_CURSOR, CURSOR_NORTH,
       {STATE_SORTBY_MENU, 0, NG_NONE}, false},
      {"south from the sort bar focuses the options bar", {STATE_SORTBY_MENU, 0, NG_NONE}, KEY_MASK_CURSOR,
       CURSOR_SOUTH, {STATE_OPTIONS_MENU, 0, NG_NONE}, true},
      {"west in the root is refused", {STATE_ITEM_LIST, 0, 2}, KEY_MASK_CURSOR, CURSOR_WEST, {STATE_ITEM_LIST, 0, 2},
       false},
      {"west on the options bar in the root is refused", {STATE_OPTIONS_MENU, 0, NG_NONE}, KEY_MASK_CURSOR,
       CURSOR_WEST, {STATE_OPTIONS_MENU, 0, NG_NONE}, false},
      {"go to on a group row is refused", {STATE_ITEM_LIST, 0, 0}, KEY_MASK_GOTO, CURSOR_UP, {STATE_ITEM_LIST, 0, 0},
       false},
      {"the info key is refused and consumed", {STATE_ITEM_LIST, 0, 1}, KEY_MASK_INFO, CURSOR_UP,
       {STATE_ITEM_LIST, 0, 1}, false},
  };
  // Each case sets its own starting state. With first 12 and row 9, the highlight is on entry 21,
  // the last of 22, so south is refused there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Re-entering the root resets the list before each case.
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID));
    g_NG.s_InputState = c.from.input;
    g_NG.s_u16FirstShowItemIndexInList = c.from.first;
    NG_vFillPage();
    // The highlight is set after the page is filled, so the key acts on the case's row.
    g_NG.s_u16HighlightIndex = c.from.highlight;
    DrainClicks();
    // Press returns true even for refused keys: they are consumed, with a bad click.
    EXPECT_TRUE(Press(c.key, c.dir));
    EXPECT_EQ(g_NG.s_InputState, c.to.input);
    EXPECT_EQ(g_NG.s_u16FirstShowItemIndexInList, c.to.first);
    EXPECT_EQ(g_NG.s_u16HighlightIndex, c.to.highlight);
    // Each key gives exactly one click, good or bad, as the case says.
    EXPECT_EQ(Clicked(SEMA_KEYCLICK_GOOD), c.good);
    EXPECT_EQ(Clicked(SEMA_KEYCLICK_BAD), !c.good);
  }
}

TEST_F(Keys, EastAndWestWalkDownIntoGroupsAndRoutesAndBackUp) {
  // Row 0 is Lake: east opens its item menu, east again runs "Open".
  ASSERT_EQ(NG_u16HighlightedId(), lake);
  // The first east opens Lake's item menu. The second runs its first entry, Open.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  ASSERT_NE(g_NG.s_pPopupWindow, nullptr);
  EXPECT_TRUE(g_NG.s_pPopupWindow->bActive);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_FALSE(g_NG.s_pPopupWindow->bActive);
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, lake);
  EXPECT_EQ(Listed(), (std::vector<U16>{bay, l1, l2}));
  // Depth 2 is Home plus Lake.
  EXPECT_EQ(g_NG.s_u16CurrentGroupPathDepth, 2);
  // Down into Bay the same way, then west twice back to Home with Lake lit.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, bay);
  EXPECT_STREQ(g_NG.s_strGroupPath[2], "Bay");
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, lake);
  // Going west highlights the group just left in its parent's list.
  EXPECT_EQ(NG_u16HighlightedId(), bay);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, root);
  EXPECT_EQ(NG_u16HighlightedId(), lake);
  // The route (row 1): its points in route order; west lists Home with the
  // route highlighted.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  ASSERT_EQ(NG_u16HighlightedId(), route);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, route);
  // A route lists its points in route order, including B1 from Bay.
  EXPECT_EQ(Listed(), (std::vector<U16>{l1, l2, b1}));
  EXPECT_STREQ(g_NG.s_strHighSelectionBarText, "Reverse");
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, root);
  EXPECT_EQ(NG_u16HighlightedId(), route);
}

TEST_F(Keys, TheSortBarStepsThroughSixOrdersWithoutWrappingAndARouteReversesOnIt) {
  g_NG.s_InputState = STATE_SORTBY_MENU;
  // Five east steps move from order 0 to order 5, the last of six.
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(g_NG.s_s16SortByMenuSelection, 5);
  DrainClicks();
  // A sixth east is refused and does not wrap to 0. West from 0 is refused the same way.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(g_NG.s_s16SortByMenuSelection, 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(g_NG.s_s16SortByMenuSelection, 0);
  DrainClicks();
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));

  ASSERT_TRUE(T_NAV_GROUP_bEnterRoute(route, NAV_NONE_ID));
  g_NG.s_InputState = STATE_SORTBY_MENU;
  // Inside a route, east on the sort bar reverses the route itself: the stored order changes, not
  // just the listing.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(Listed(), (std::vector<U16>{b1, l2, l1}));
  const ROUTE* r = T_NAV_pGetRoute(NAV_u16RouteIndex(route));
  EXPECT_EQ(r->anWaypoint[0], b1);
  EXPECT_EQ(r->anWaypoint[2], l1);
}

TEST_F(Keys, ZoomKeysKeepThePreviewScaleWithinEightToTwentyFive) {
  const struct {
    S32 from;
    U32 key;
    S32 to;
    bool good;
  } cases[] = {{16, KEY_MASK_ZOOM_IN, 15, true},  {9, KEY_MASK_ZOOM_IN, 8, true},   {8, KEY_MASK_ZOOM_IN, 8, false},
               {24, KEY_MASK_ZOOM_OUT, 25, true}, {25, KEY_MASK_ZOOM_OUT, 25, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    (void)H_DATABASE_bUpdateEverythingS32(FCID("INCN"), c.from, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    DrainClicks();
    EXPECT_TRUE(Press(c.key));
    EXPECT_EQ(Incn(), c.to);
    EXPECT_EQ(Clicked(SEMA_KEYCLICK_GOOD), c.good);
  }
}

TEST_F(Keys, ExitOnABarClosesTheManagerAndLaterKeysAreNotTaken) {
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  // The first exit moves focus from the list to the options bar. The second closes the manager.
  EXPECT_EQ(g_NG.s_InputState, STATE_OPTIONS_MENU);
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP);
  EXPECT_FALSE(NAV_GROUP_vWindowExist());
  // Once closed, the manager no longer takes keys, so Press reports them unhandled.
  EXPECT_FALSE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  NAV_GROUP_vShutdown();  // closing twice is harmless
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP);
}

// ------------------------------------------------------------ the selection toggle
TEST_F(Keys, DeselectingInsideASelectedGroupExpandsItAndSelectingAGroupAbsorbsItsMembers) {
  // Multi-select mode makes each toggle edit the list of selected (ID, parent) entries.
  g_NG.s_GroupMgrMode = MODE_MULTI_SELECT;
  auto entries = [] {
    std::vector<std::pair<U16, U16>> v;
    for (U16 i = 0; i < g_NG.s_u16SelectedCount; ++i) v.push_back({g_NG.s_u16SelectedIDs[i], g_NG.s_u16SelectedIDParents[i]});
    return v;
  };
  // Finds the item's row on the current page and highlights it; the assertion stops a test whose
  // item is not on the page.
  auto highlight = [](U16 id) {
    for (U16 k = 0; k < g_NG.s_u16ShowItemsCount; ++k) {
      if (g_NG.s_u16ShowItemIDs[k] == id) g_NG.s_u16HighlightIndex = k;
    }
    ASSERT_EQ(NG_u16HighlightedId(), id);
  };
  // Select Lake in Home, then deselect L1 inside it: Lake's entry becomes
  // entries for its other members.
  highlight(lake);
  T_NAV_GROUP_vSelectItem(FALSE);
  // Selecting Lake makes a single entry under root. Its members count as selected through it.
  EXPECT_EQ(entries(), (std::vector<std::pair<U16, U16>>{{lake, root}}));
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(lake, l1));
  // L1 counts as selected through Lake, even though only Lake has an entry.
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(l1, lake, root));
  T_NAV_GROUP_vSelectItem(FALSE);
  // Toggling L1 replaces Lake's entry with entries for its other members, Bay and L2, each with
  // Lake as parent.
  EXPECT_EQ(entries(), (std::vector<std::pair<U16, U16>>{{bay, lake}, {l2, lake}}));
  EXPECT_FALSE(T_NAV_GROUP_bItemSelected(l1, lake, root));
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(l2, lake, root));
  // Deselecting B1 inside Bay (selected through the expansion) expands Bay.
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(bay, b1));
  T_NAV_GROUP_vSelectItem(FALSE);
  // Bay's only member is B1, so expanding Bay leaves no entries for it, and only L2 remains.
  EXPECT_EQ(entries(), (std::vector<std::pair<U16, U16>>{{l2, lake}}));
  // Selecting Lake again in Home absorbs the entries made inside it.
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, lake));
  T_NAV_GROUP_vSelectItem(FALSE);
  // Selecting Lake drops every entry whose parent is Lake and stores Lake alone.
  EXPECT_EQ(entries(), (std::vector<std::pair<U16, U16>>{{lake, root}}));
  // A direct toggle removes it again.
  T_NAV_GROUP_vSelectItem(FALSE);
  EXPECT_TRUE(entries().empty());
}

// ------------------------------------------------------------ menus
TEST_F(Keys, MenusStayOnTheScreenNearItsEdges) {
  // Each menu row is the font height plus 4 high. Rows stack downward from the top row, and y
  // grows upward with 600 at the top.
  const S32 h = NG_nFontHeight(), p = h + 4;
  const struct {
    const char* what;
    S32 n, w;
    POINT anchor;
    BOOLEAN centred;
    S32 x, row0;  // left edge, lower edge of the top row
  } cases[] = {
      {"centred in the middle", 5, 100, POINT{300, 300}, TRUE, 300, 300 + 2 * p},
      {"near the top: pushed down below 600", 5, 100, POINT{300, 590}, TRUE, 300, 590 - p},
      {"near the bottom: pushed up above 0", 6, 100, POINT{300, 30}, FALSE, 300, 30 + 4 * p},
      {"near the right edge: it ends at 799", 3, 150, POINT{700, 300}, FALSE, 649, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    S32 x = 0, y0 = 0, pitch = 0;
    NG_vMenuPlacement(c.n, c.w, c.anchor, c.centred, &x, &y0, &pitch);
    EXPECT_EQ(pitch, p);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y0, c.row0);
    // These bounds hold in every case: no column past 799, the top row within 600 and the bottom
    // row at or above 0.
    EXPECT_LE(x + c.w - 1, 799);
    EXPECT_LE(y0 + h + 6, 600) << "the top row's upper edge";
    EXPECT_GE(y0 - (c.n - 1) * p, 0) << "the bottom row's lower edge";
  }
}

TEST_F(Keys, MenuKeysWrapWithinALevelAndLeftOrExitCloseWithoutRunningAnything) {
  g_NG.s_InputState = STATE_OPTIONS_MENU;
  // While a bar has focus, no list row is highlighted.
  g_NG.s_u16HighlightIndex = NG_NONE;
  // East on the options bar opens the top-level menu.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  GROUP_MGR_MENU_ITEM* top = NG_pLastOpenedMenu();
  ASSERT_NE(top, nullptr);
  auto names = [](GROUP_MGR_MENU_ITEM* first) {
    std::vector<std::string> v;
    // Collects the names at one level by following the next links.
    for (GROUP_MGR_MENU_ITEM* i = first; i != nullptr; i = i->next) v.push_back(i->strName[0]);
    return v;
  };
  EXPECT_EQ(names(top), (std::vector<std::string>{"New", "Select Multiple and . . .", "Search By",
                                                  "Select All and. . .", "Set As Default"}));
  // Returns the highlighted item's name at the top level, or an empty string if none is lit.
  auto lit = [&] {
    for (GROUP_MGR_MENU_ITEM* i = top; i != nullptr; i = i->next)
      if (i->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) return std::string(i->strName[0]);
    return std::string();
  };
  EXPECT_EQ(lit(), "New");
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_NORTH));
  EXPECT_EQ(lit(), "Set As Default") << "up on the first wraps to the last";
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_EQ(lit(), "New") << "down on the last wraps to the first";
  // Into "New": its entries without an autopilot ever connected.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(names(top->first_child), (std::vector<std::string>{"New Group", "New Waypoint", "New Route"}));
  EXPECT_EQ(top->status, GROUP_MGR_MENU_ITEM_STATE_EXPANDED);
  // West at a sub-level collapses it back to New and keeps the popup open.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(lit(), "New");
  EXPECT_TRUE(g_NG.s_pPopupWindow->bActive);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_FALSE(g_NG.s_pPopupWindow->bActive) << "left at the top level closes";
  // Closing the menu without running an entry leaves the current group unchanged.
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, root);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_FALSE(g_NG.s_pPopupWindow->bActive) << "exit closes from any depth";
  // Focus stays on the options bar after exit.
  EXPECT_EQ(g_NG.s_InputState, STATE_OPTIONS_MENU);
}

TEST_F(Keys, TheOptionsMenuCarriesTheAutopilotEntriesOnlyWhenTheirConditionsHold) {
  // With SIUF, IPNE and CTRE true and IPNO false, the menu adds "Retravo" at the top level and
  // "New Sternix" under New.
  for (const char* k : {"SIUF", "IPNE", "CTRE"}) {
    (void)H_DATABASE_bUpdateEverythingBoolean(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), TRUE, P_NORMAL, D_UNKNOWN,
                                              nullptr, DB_NO_TIMEOUT);
  }
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("IPNO"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  g_NG.s_InputState = STATE_OPTIONS_MENU;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  GROUP_MGR_MENU_ITEM* top = NG_pLastOpenedMenu();
  std::vector<std::string> v, nw;
  for (GROUP_MGR_MENU_ITEM* i = top; i != nullptr; i = i->next) v.push_back(i->strName[0]);
  for (GROUP_MGR_MENU_ITEM* i = top->first_child; i != nullptr; i = i->next) nw.push_back(i->strName[0]);
  EXPECT_EQ(v.back(), "Retravo");
  EXPECT_EQ(nw.back(), "New Sternix");
  // The last links were re-made with the splice: up from the first item of
  // "New" lands on "New Sternix".
  for (GROUP_MGR_MENU_ITEM* i = top->first_child; i != nullptr; i = i->next) {
    if (i->next != nullptr) EXPECT_EQ(i->next->last, i);
  }
}

// ------------------------------------------------------------ edit windows
TEST(EditStep, EachMaskLetterStepsThroughItsSet) {
  // A display list of 3 sets the length that the list masks wrap on.
  EDIT_FIELD list{};
  list.nDisplayList = 3;
  const struct {
    const char* what;
    U8 old, mask;
    bool forward;
    U8 expect;
  } cases[] = {
      {"Z up gives a", 'Z', EDIT_TYPE_CHAR, true, 'a'},
      {"A down gives +", 'A', EDIT_TYPE_CHAR, false, '+'},
      {"+ up gives A", '+', EDIT_TYPE_CHAR, true, 'A'},
      {"the end of a text steps as a blank", '\0', EDIT_TYPE_CHAR, true, '-'},
      {"mask 5: 5 up gives 0", '5', EDIT_TYPE_05, true, '0'},
      {"mask 5: 0 down gives 5", '0', EDIT_TYPE_05, false, '5'},
      {"a character outside the set becomes A", '.', EDIT_TYPE_09, true, 'A'},
      {"mask 0 holds a blank first", ' ', EDIT_TYPE_00, true, '0'},
      {"N up gives S", 'N', EDIT_TYPE_NS, true, 'S'},
      {"W down gives E", 'W', EDIT_TYPE_EW, false, 'E'},
      {"icon 71 up gives 0", 71, EDIT_TYPE_ICON, true, 0},
      {"17 colours: 0 down gives 16", 0, EDIT_TYPE_STERNIXCOLOR, false, 16},
      {"16 colours: 0 down gives 15", 0, EDIT_TYPE_COLOR, false, 15},
      {"Yes/No 2 becomes 0", 2, EDIT_TYPE_YESNO, true, 0},
      {"Yes/No 2 becomes 0 backward too", 2, EDIT_TYPE_YESNO, false, 0},
      {"Yes/No 0 becomes 1", 0, EDIT_TYPE_YESNO, false, 1},
      {"track style 0 down gives 4", 0, EDIT_TYPE_TRACKSTYLE, false, 4},
      {"autopilot style 1 up gives 0", 1, EDIT_TYPE_STERNIXSTYLE, true, 0},
      {"a list of 3: 2 up gives 0", 2, EDIT_TYPE_STRING_LIST, true, 0},
      {"a list of 3: 0 down gives 2", 0, EDIT_TYPE_ICON_VAR, false, 2},
      {"any other letter gives 255", 'x', EDIT_TYPE_MIXED_CHAR, true, 255},
  };
  for (const auto& c : cases) {
    // Each case steps one value once, in the direction the case gives.
    EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(&list, c.old, c.mask, c.forward ? TRUE : FALSE), c.expect) << c.what;
  }
}

class Edit : public Manager {
 protected:
  // The accept check answers from the shared flag, so a test can make the window refuse a value.
  static BOOLEAN bAccept(POPUP_EDIT_WINDOW*) { return s_bAccept ? TRUE : FALSE; }
  // The save callback records the index passed when the window opened (0x1234 here).
  static void vSave(void*, U32 index) { s_saved = (int)index; }
  static inline bool s_bAccept = true;
  static inline int s_saved = -1;
  void SetUp() override {
    Manager::SetUp();
    s_bAccept = true;
    s_saved = -1;
    strcpy(name, "AB");
    icon[0] = 3;
    yes[0] = 1;
    static const char* const* kLabels[] = {nullptr};
    (void)kLabels;
    // A four-character name with mask CCCC, a one-byte icon, a Yes/No field and a Save button. The
    // Yes/No field is flagged TRUE in its last member, which the cursor test shows it skips. A
    // zeroed fifth field ends the list.
    fields[0] = EDIT_FIELD{kName, -1, EDIT_TYPE_CHAR, 4, name, "CCCC", 0, FALSE, nullptr, nullptr, 0, FALSE};
    fields[1] = EDIT_FIELD{kIcon, -1, EDIT_TYPE_ICON, 1, icon, "I", 0, FALSE, nullptr, nullptr, 0, FALSE};
    fields[2] = EDIT_FIELD{kShared, -1, EDIT_TYPE_YESNO, 1, yes, "B", 0, FALSE, nullptr, nullptr, 0, TRUE};
    fields[3] = EDIT_FIELD{kSave, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
    fields[4] = EDIT_FIELD{};
    NAV_GROUP_vSetup();
    window = POPUP_EDIT_WINDOW{};
    // The count of 5 includes the zeroed last field. The index 0x1234 is handed back to the save
    // callback.
    NG_vOpenEditWindow(&window, kName, fields, 5, &bAccept, &vSave, nullptr, 0x1234);
    DrainClicks();
  }
  // The highlight is 0 on the label, the character index plus 1 inside the value, and -1 when the
  // field is not focused.
  S16 hl(int i) const { return fields[i].highlight; }
  static inline const char* const kName[22] = {"Name", "Name", "Name", "Name", "Name", "Name", "Name", "Name",
                                                "Name", "Name", "Name", "Name", "Name", "Name", "Name", "Name",
                                                "Name", "Name", "Name", "Name", "Name", "Name"};
  static inline const char* const kIcon[22] = {"Icon", "Icon", "Icon", "Icon", "Icon", "Icon", "Icon", "Icon",
                                                "Icon", "Icon", "Icon", "Icon", "Icon", "Icon", "Icon", "Icon",
                                                "Icon", "Icon", "Icon", "Icon", "Icon", "Icon"};
  static inline const char* const kShared[22] = {"Shared", "Shared", "Shared", "Shared", "Shared", "Shared",
                                                  "Shared", "Shared", "Shared", "Shared", "Shared", "Shared",
                                                  "Shared", "Shared", "Shared", "Shared", "Shared", "Shared",
                                                  "Shared", "Shared", "Shared", "Shared"};
  static inline const char* const kSave[22] = {"Save", "Save", "Save", "Save", "Save", "Save", "Save", "Save",
                                                "Save", "Save", "Save", "Save", "Save", "Save", "Save", "Save",
                                                "Save", "Save", "Save", "Save", "Save", "Save"};
  // Eight bytes hold the four-character name with its terminator.
  char name[8] = {};
  char icon[2] = {};
  char yes[2] = {};
  EDIT_FIELD fields[5];
  POPUP_EDIT_WINDOW window;
};

TEST_F(Edit, TheCursorWalksTheCharactersStepsThemAndSavesThroughTheButton) {
  // For five fields the height is (22 + 15) * 5 - 9 = 176. The anchor's y is (495 - 176) / 2 + 105
  // = 159 + 105 = 264.
  EXPECT_EQ(window.parent.nHeight, (22 + 15) * 5 - 9);
  EXPECT_EQ(window.parent.ptAnchor.x, 160);
  EXPECT_EQ(window.parent.ptAnchor.y, (495 - window.parent.nHeight) / 2 + 105);
  EXPECT_EQ(hl(0), 0);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));  // into the value, on 'A'
  EXPECT_EQ(hl(0), 1);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));  // 'A' down: '+'
  EXPECT_STREQ(name, "+B");
  EXPECT_TRUE(window.bDirty);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  // Moving right past the text's end appends a blank: "+B " is three long, and the cursor is on
  // position 3.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));  // past the end: a blank appended
  EXPECT_EQ(hl(0), 3);
  EXPECT_STREQ(name, "+B ");
  // The fourth position fills the four-character field.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(hl(0), 4);
  EXPECT_STREQ(name, "+B  ");
  // Right on the last position commits and moves to the icon field.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(hl(0), -1);
  EXPECT_EQ(hl(1), 0);
  // Down skips the disabled Yes/No field and lands on the button.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_EQ(hl(3), 0);
  DrainClicks();
  // South on the button, the last selectable row, is refused.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD)) << "nothing selectable below the button";
  // East on the button saves through the callback with the window's index and closes the window.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_saved, 0x1234);
  EXPECT_FALSE(window.parent.bActive);
}

TEST_F(Edit, ARefusedValueKeepsTheCursorAndTheWindow) {
  s_bAccept = false;
  // This press moves into the value, onto its first character.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  DrainClicks();
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));  // left on position 1 commits
  // The refusal gives a bad click and leaves the cursor on the character.
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(hl(0), 1);
  // Left on a selected label with no field above: two bad clicks.
  s_bAccept = true;
  // Once the value is accepted, the cursor returns to the label.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(hl(0), 0);
  DrainClicks();
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(Clicked(SEMA_KEYCLICK_GOOD));
  // Exit without a change closes without saving.
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_FALSE(window.parent.bActive);
  EXPECT_EQ(s_saved, -1);
}

}  // namespace
