// Threading test: also runs under ThreadSanitizer.
// The menu task's containers as other modules fill them: items registered
// through the client functions reach the running menu task through its
// mailbox; the lists are then read under the menu lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/menu_test_env.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/ui/ui_install.h"

// The tasks under test run their own entries, not the placeholders.
static const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

namespace {

using menutest::Text;
using menutest::Titles;

// Bound at namespace scope, so dbtest::Install() is called during static initialization, before
// any test in this file runs.
dbtest::TempInstall& s_install = dbtest::Install();


class MenuModel : public ::testing::Test {
 protected:
  // Starts the menu task first and then calls ResetMenus, so every test begins from the state
  // ResetMenus leaves rather than from the previous test's items.
  void SetUp() override {
    menutest::StartMenuTask();
    menutest::ResetMenus();
  }

  // Registers a sub menu and returns its title.
  static DB_TEXT_RECORD SubMenu(const std::string& name) {
    // EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions can only be used in
    // functions returning void, and this helper returns the title.
    DB_TEXT_RECORD title = Text(name);
    EXPECT_TRUE(U_MENU_bRegisterSubMenu(title, NO_PRIORITY, nullptr, M_BASIC));
    return title;
  }

  // A failing ASSERT_TRUE here returns only from this helper, not from the calling test, so the
  // test body keeps going after a refused registration.
  static void Action(DB_TEXT_RECORD title, DB_TEXT_RECORD sub, S32 priority) {
    ASSERT_TRUE(U_MENU_bRegisterSubMenuActionMenu(title, sub, nullptr, (MENU_PRIORITY)priority, nullptr, FALSE,
                                                  M_BASIC));
  }

  static std::vector<std::string> SubMenuTitles(DB_TEXT_RECORD sub) {
    // The titles are copied out while RES_MENU is held, so the comparison in the test runs after
    // unlocking. A sub menu that is not found (slot -1) yields an empty list instead of an
    // out-of-range index.
    L_MUTEX_LockWait(RES_MENU);
    const S32 slot = T_MENU_s32FindSubMenu(sub);
    std::vector<std::string> out = slot >= 0 ? Titles(s_subMenus[slot].pFirstItem) : std::vector<std::string>{};
    L_MUTEX_Unlock(RES_MENU);
    return out;
  }

  // Linear scan for the quick-access menu of one view and split side; -1 when there is none. It
  // takes no lock itself, so callers hold RES_MENU around it.
  static S32 HotSlot(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    for (S32 i = 0; i < MENU_MAX_HOT_MENUS; ++i) {
      if (s_hotMenus[i].view == view && s_hotMenus[i].type == split) return i;
    }
    return -1;
  }
};

// ------------------------------------------------------------ order
struct OrderCase {
  const char* name;
  // The position in this vector becomes the item title: {10, 5, 7} registers "0" at 10, "1" at 5
  // and "2" at 7.
  std::vector<S32> priorities;  // registered in this order as items "0", "1", ...
  // Titles in the order the sub menu lists them after all registrations are processed.
  std::vector<std::string> expected;
};

class MenuOrder : public MenuModel, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(MenuOrder, ItemsFollowTheirPriority) {
  const OrderCase& c = GetParam();
  DB_TEXT_RECORD sub = SubMenu(std::string("order ") + c.name);
  // Registrations reach the task through its mailbox, so Sync comes before the list is read.
  for (size_t i = 0; i < c.priorities.size(); ++i) Action(Text(std::to_string(i)), sub, c.priorities[i]);
  menutest::Sync();
  EXPECT_EQ(SubMenuTitles(sub), c.expected);
}

// Traced for "ascending": "1"(5), "2"(7), "0"(10) in rising priority. For "unprioritised first",
// the prioritised "3"(2) and "1"(3) come first, then the unprioritised "0" and "2" in the order
// they arrived.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuOrder,
    ::testing::Values(OrderCase{"ascending", {10, 5, 7}, {"1", "2", "0"}},
                      // A new item equal to the first goes second ...
                      OrderCase{"equal to the first", {5, 5}, {"0", "1"}},
                      // ... and one equal to a later item goes before it.
                      OrderCase{"equal to a later", {1, 5, 5}, {"0", "2", "1"}},
                      // Unprioritised items follow every prioritised one, in arrival order.
                      OrderCase{"unprioritised first", {NO_PRIORITY, 3, NO_PRIORITY, 2}, {"3", "1", "0", "2"}},
                      OrderCase{"unprioritised between", {5, NO_PRIORITY, 7}, {"0", "2", "1"}},
                      OrderCase{"last of all", {MENU_CANCEL_NAV, MENU_SNAPSHOT_INFO, MENU_USER_MODE},
                                {"0", "2", "1"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
      // gtest parameter names may hold only letters, digits and underscores, so the spaces in the
      // case names become underscores.
      std::string n = info.param.name;
      for (char& ch : n) {
        if (ch == ' ') ch = '_';
      }
      return n;
    });

TEST_F(MenuModel, RegisteringATitleAgainReplacesTheItemInPlace) {
  DB_TEXT_RECORD sub = SubMenu("replace");
  DB_TEXT_RECORD x = Text("x");
  Action(x, sub, 5);
  Action(Text("y"), sub, 7);
  // Same title, another priority and control: new contents, same place.
  ASSERT_TRUE(U_MENU_bRegisterSubMenuSelectorMenu(x, sub, nullptr, (MENU_PRIORITY)9, FCID("SXXX"), 0, nullptr,
                                                  nullptr, M_BASIC));
  // "x" keeps first place although its new priority 9 is above "y"'s 7, so a re-registration
  // replaces the item without re-sorting. The count stays 2, not 3.
  menutest::Sync();
  EXPECT_EQ(SubMenuTitles(sub), (std::vector<std::string>{"x", "y"}));
  L_MUTEX_LockWait(RES_MENU);
  const SUB_MENU& menu = s_subMenus[T_MENU_s32FindSubMenu(sub)];
  EXPECT_EQ(menu.numMenuItems, 2);
  EXPECT_EQ(menu.pFirstItem->control, M_SELECTION_BOX);
  EXPECT_EQ(menu.pFirstItem->priority, 9);
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuModel, KeyBoundItemsTakeTheKeysValueAndKind) {
  // The key is written before the slider is registered, so the item can pick up the key's value
  // 2.5, its D_DEPTH type and float format.
  H_DATABASE_bUpdateEverythingFloat(FCID("SKBI"), 2.5f, P_DEFAULT_SETTING, D_DEPTH, nullptr, DB_NO_TIMEOUT);
  DB_TEXT_RECORD sub = SubMenu("key bound");
  // Static, so the limits array outlives this test whatever the task keeps of the pointer passed
  // with the message.
  static const MENU_LIMITS limits[] = {{U_NONE, 0.0f, 10.0f, 0.5f}};
  ASSERT_TRUE(U_MENU_bRegisterSubMenuSliderMenu(Text("slider"), sub, nullptr, MENU_PRIORITY_0, FCID("SKBI"), limits,
                                                nullptr, nullptr, nullptr, M_BASIC));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  const MENU_ITEM* item = s_subMenus[T_MENU_s32FindSubMenu(sub)].pFirstItem;
  ASSERT_NE(item, nullptr);
  EXPECT_FLOAT_EQ(item->value.fVal, 2.5f);
  EXPECT_EQ(item->DataType, D_DEPTH);
  EXPECT_EQ(item->dataFormat, DF_FLOAT);
  L_MUTEX_Unlock(RES_MENU);
}

// ------------------------------------------------------------ quick-access menus
TEST_F(MenuModel, AnItemForEveryViewReachesQuickAccessMenusMadeLater) {
  DB_TEXT_RECORD all = Text("for every view");
  // Registered for USED_BY_ALL before any menu for view 20 exists.
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(all, nullptr, MENU_PRIORITY_5, nullptr, FALSE, M_BASIC, USED_BY_ALL,
                                            SPLIT_FULL_WINDOW));
  // This is the first item for view 20, so it is what brings that view's quick-access menu into
  // being.
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(Text("own"), nullptr, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC,
                                            (LAYER_ID)20, SPLIT_FULL_WINDOW));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  const S32 slot = HotSlot((LAYER_ID)20, SPLIT_FULL_WINDOW);
  ASSERT_GE(slot, 0);
  // "own" (priority 1) sorts ahead of the copied item (priority 5). The copy is in the list but
  // leaves numMenuItems at 1.
  EXPECT_EQ(Titles(s_hotMenus[slot].pFirstItem), (std::vector<std::string>{"own", "for every view"}));
  // The copy made when the menu was created is not counted.
  EXPECT_EQ(s_hotMenus[slot].numMenuItems, 1);
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuModel, AnItemForAnotherSplitSideIsDroppedUnlessThatSidesMenuExists) {
  DB_TEXT_RECORD left = Text("left item");
  DB_TEXT_RECORD right = Text("right item");
  // The left item is for view 30's left side; the test later finds a left menu holding it.
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(left, nullptr, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC, (LAYER_ID)30,
                                            SPLIT_LEFT_WINDOW));
  // The right item is for the other side of the same view. No right-side menu exists yet, so it is
  // dropped.
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(right, nullptr, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC, (LAYER_ID)30,
                                            SPLIT_RIGHT_WINDOW));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  EXPECT_EQ(HotSlot((LAYER_ID)30, SPLIT_RIGHT_WINDOW), -1);
  L_MUTEX_Unlock(RES_MENU);

  // Creating the right-side menu explicitly lets the same registration succeed this time.
  ASSERT_TRUE(U_MENU_bRegisterExpressMenu((LAYER_ID)30, SPLIT_RIGHT_WINDOW));
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(right, nullptr, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC, (LAYER_ID)30,
                                            SPLIT_RIGHT_WINDOW));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  // Each side ends up with only its own item, with no cross-over between left and right.
  EXPECT_EQ(Titles(s_hotMenus[HotSlot((LAYER_ID)30, SPLIT_LEFT_WINDOW)].pFirstItem),
            (std::vector<std::string>{"left item"}));
  EXPECT_EQ(Titles(s_hotMenus[HotSlot((LAYER_ID)30, SPLIT_RIGHT_WINDOW)].pFirstItem),
            (std::vector<std::string>{"right item"}));
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuModel, RemovingACopyNeverDrivesTheCountBelowZero) {
  DB_TEXT_RECORD all = Text("every view");
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(all, nullptr, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC, USED_BY_ALL,
                                            SPLIT_FULL_WINDOW));
  // The menu for view 40 is made after the all-views item, so it receives a copy of it.
  ASSERT_TRUE(U_MENU_bRegisterExpressMenu((LAYER_ID)40, SPLIT_FULL_WINDOW));
  menutest::Sync();
  // Unregistering removes both the copy in view 40's menu and the saved all-views item. The count,
  // which never included the copy, must stay 0 rather than going to -1.
  ASSERT_TRUE(U_MENU_bUnregisterQuickMenuItem(all));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  const S32 slot = HotSlot((LAYER_ID)40, SPLIT_FULL_WINDOW);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(s_hotMenus[slot].pFirstItem, nullptr);
  EXPECT_EQ(s_hotMenus[slot].numMenuItems, 0);
  EXPECT_EQ(s_savedHotMenuItems.pFirstItem, nullptr);
  L_MUTEX_Unlock(RES_MENU);
}

// ------------------------------------------------------------ tabs
TEST_F(MenuModel, ATabRemovedAndRegisteredAgainGetsItsItemsBack) {
  DB_TEXT_RECORD tab = Text("Chart");
  ASSERT_TRUE(U_MENU_bRegisterTab(tab, CHART_TAB_PRIORITY, nullptr, M_BASIC));
  // The item is added while the tab exists and is then orphaned by the unregister.
  ASSERT_TRUE(U_MENU_bRegisterMainActionMenu(Text("kept"), tab, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC));
  ASSERT_TRUE(U_MENU_bUnregisterTab(tab));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  // Unregistering clears the tab's title.
  EXPECT_EQ(s_mainMenuTabs[CHART_TAB_PRIORITY].pTabTitle, nullptr);
  L_MUTEX_Unlock(RES_MENU);
  ASSERT_TRUE(U_MENU_bRegisterTab(tab, CHART_TAB_PRIORITY, nullptr, M_BASIC));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  // The item survives the unregister and reappears once the same title is registered at the same
  // priority again.
  EXPECT_EQ(Titles(s_mainMenuTabs[CHART_TAB_PRIORITY].pFirstItem), (std::vector<std::string>{"kept"}));
  L_MUTEX_Unlock(RES_MENU);
}

// The view task's entries on the "Views" tab: a selector for each view with
// a named display key, listed by layer, "Hidden" or "Visible" by the key;
// removed with the view.
TEST_F(MenuModel, TheViewsTabListsTheNamedViews) {
  ASSERT_TRUE(U_MENU_bRegisterTab(g_MENU_txtViewsTab, SELECT_VIEWS_TAB_PRIORITY, nullptr, M_BASIC));
  DB_TEXT_RECORD radar = Text("Radar View"), combo = Text("Chart/Radar Combo View");
  // Layer 66 is registered before layer 65; the expected order below shows the list follows layer
  // number, not arrival.
  VIEW_SEAM_vRegisterViewsMenuItem((LAYER_ID)66, FCID("SVRC"), combo);
  VIEW_SEAM_vRegisterViewsMenuItem((LAYER_ID)65, FCID("SVRD"), radar);
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  const MENU_TAB& tab = s_mainMenuTabs[SELECT_VIEWS_TAB_PRIORITY];
  // Radar View (layer 65) comes before the combo view (layer 66).
  EXPECT_EQ(Titles(tab.pFirstItem), (std::vector<std::string>{"Radar View", "Chart/Radar Combo View"}));
  // EXPECT_EQ above only records a failure, so the item is checked for null before its selector is
  // read.
  if (tab.pFirstItem != nullptr) {
    const M_SELECTION_BOX_PARAMETERS& box = tab.pFirstItem->parameters.selector;
    EXPECT_EQ(tab.pFirstItem->control, M_SELECTION_BOX);
    EXPECT_EQ(box.FourCharId, FCID("SVRD"));
    ASSERT_EQ(box.numberSelections, 2u);
    // Selection 0 is "Hidden" with value 0 and selection 1 is "Visible" with value 1, the two
    // values of the view's display key SVRD.
    EXPECT_STREQ(box.pSelectionList[0][0], "Hidden");
    EXPECT_STREQ(box.pSelectionList[1][0], "Visible");
    EXPECT_EQ(box.pSelectionValueArray[0], 0u);
    EXPECT_EQ(box.pSelectionValueArray[1], 1u);
  }
  L_MUTEX_Unlock(RES_MENU);
  // Removing a view takes its item off the tab and leaves the other view's entry.
  VIEW_SEAM_vUnregisterViewsMenuItem(radar);
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  EXPECT_EQ(Titles(tab.pFirstItem), (std::vector<std::string>{"Chart/Radar Combo View"}));
  L_MUTEX_Unlock(RES_MENU);
  // Also removes the second view's entry before the test ends.
  VIEW_SEAM_vUnregisterViewsMenuItem(combo);
}

TEST_F(MenuModel, AnItemForATabAboveTheUserLevelIsKeptWhileTheMainMenuIsOpen) {
  // User level M_ADVANCED: below Premium's M_SUPER_USER but enough for Sonar's M_BASIC.
  H_DATABASE_bUpdateValueU32(FCID("CUSR"), M_ADVANCED, P_NORMAL);
  DB_TEXT_RECORD basic = Text("Sonar");
  DB_TEXT_RECORD expert = Text("Premium");
  ASSERT_TRUE(U_MENU_bRegisterTab(basic, SONAR_TAB_PRIORITY, nullptr, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterTab(expert, PREMIUM_TAB_PRIORITY, nullptr, M_SUPER_USER));
  menutest::Sync();
  // Opens the main menu, so the next registration arrives while it is showing.
  menutest::Press(KEY_MASK_MENU);
  ASSERT_EQ(menutest::Snapshot().kind, MAIN_MENU);
  ASSERT_TRUE(U_MENU_bRegisterMainActionMenu(Text("late"), expert, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  // The Premium tab stays inactive at this user level, yet the item registered while the menu was
  // open is kept in its list.
  EXPECT_FALSE(s_mainMenuTabs[PREMIUM_TAB_PRIORITY].bTabActive);
  EXPECT_EQ(Titles(s_mainMenuTabs[PREMIUM_TAB_PRIORITY].pFirstItem), (std::vector<std::string>{"late"}));
  L_MUTEX_Unlock(RES_MENU);
  // A second press of the menu key closes the menu opened above.
  menutest::Press(KEY_MASK_MENU);
}

// ------------------------------------------------------------ capacity
TEST_F(MenuModel, ATabOutsideTheTwelveSlotsIsRefused) {
  // NUM_TAB_PRIORITIES is one past the last slot and -1 is below the first. The client call still
  // returns true because the refusal happens in the menu task.
  ASSERT_TRUE(U_MENU_bRegisterTab(Text("thirteenth"), (TAB_PRIORITY)NUM_TAB_PRIORITIES, nullptr, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterTab(Text("negative"), (TAB_PRIORITY)-1, nullptr, M_BASIC));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  for (const MENU_TAB& tab : s_mainMenuTabs) EXPECT_EQ(tab.pTabTitle, nullptr);
  // The refused tabs must not push s_lastTabIndex outside the slot range.
  EXPECT_LT(s_lastTabIndex, NUM_TAB_PRIORITIES);
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuModel, QuickAccessMenusBeyondFortyEightAreRefused) {
  // v runs from 0 to MENU_MAX_HOT_MENUS inclusive, one view more than there are slots.
  for (S32 v = 0; v <= MENU_MAX_HOT_MENUS; ++v) ASSERT_TRUE(U_MENU_bRegisterExpressMenu((LAYER_ID)(100 + v), SPLIT_FULL_WINDOW));
  DB_TEXT_RECORD late = Text("late");
  // The item for the refused view must not create a menu or land in any existing one.
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(late, nullptr, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC,
                                            (LAYER_ID)(100 + MENU_MAX_HOT_MENUS), SPLIT_FULL_WINDOW));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  for (S32 v = 0; v < MENU_MAX_HOT_MENUS; ++v) EXPECT_GE(HotSlot((LAYER_ID)(100 + v), SPLIT_FULL_WINDOW), 0);
  EXPECT_EQ(HotSlot((LAYER_ID)(100 + MENU_MAX_HOT_MENUS), SPLIT_FULL_WINDOW), -1);
  // No slot holds any item, the refused item included.
  for (const HOT_MENU& menu : s_hotMenus) EXPECT_EQ(menu.pFirstItem, nullptr);
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuModel, SubMenusBeyondSeventyAreRefusedAndTheirItemsNotAdded) {
  DB_TEXT_RECORD tab = Text("Setup");
  ASSERT_TRUE(U_MENU_bRegisterTab(tab, SETUP_TAB_PRIORITY, nullptr, M_BASIC));
  // Fills every sub-menu slot, so the next registration is one too many.
  for (S32 i = 0; i < MENU_MAX_SUB_MENUS; ++i) SubMenu("sub " + std::to_string(i));
  DB_TEXT_RECORD extra = SubMenu("one too many");
  // An item for the refused sub menu is dropped with it.
  Action(Text("lost"), extra, 1);
  // A sub-menu item naming a sub menu there is no room for is not added.
  static const DB_TEXT_RECORD s_choices[] = {Text("choice")};
  static const DB_TEXT_RECORD s_names[] = {Text("no room")};
  // "opener" names the sub menu "no room", which can get no slot, so the opener itself is not
  // added to the Setup tab.
  ASSERT_TRUE(U_MENU_bRegisterMainSubMenu(Text("opener"), tab, MENU_PRIORITY_1, s_choices, s_names, nullptr, 1,
                                          M_BASIC));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  EXPECT_EQ(T_MENU_s32FindSubMenu(extra), -1);
  // s_SubMenuIndex sits at the last filled slot, MENU_MAX_SUB_MENUS - 1, after the extra is
  // refused.
  EXPECT_EQ(s_SubMenuIndex, MENU_MAX_SUB_MENUS - 1);
  EXPECT_EQ(s_mainMenuTabs[SETUP_TAB_PRIORITY].pFirstItem, nullptr);
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuModel, AnInfoMenuPastTheSlotsIsRefused) {
  std::vector<DB_TEXT_RECORD> titles;
  for (S32 i = 0; i < MENU_MAX_INFO_MENUS; ++i) {
    titles.push_back(Text("info " + std::to_string(i)));
    ASSERT_TRUE(U_MENU_bRegisterInfoMenu(titles.back()));
  }
  menutest::Sync();
  // The refusal names the menus holding the slots.
  const std::string extra = "info " + std::to_string(MENU_MAX_INFO_MENUS);
  std::string holders;
  // Builds the list of holders, e.g. for three slots "info 0, info 1, info 2".
  for (S32 i = 0; i < MENU_MAX_INFO_MENUS; ++i) holders += (i ? ", info " : "info ") + std::to_string(i);
  titles.push_back(Text(extra));
  // The refusal is only traced to stdout, so the output is captured around the extra registration
  // and its Sync.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(U_MENU_bRegisterInfoMenu(titles.back()));
  menutest::Sync();
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos,
            trace.find("menu: info menu " + extra + " refused, all " + std::to_string(MENU_MAX_INFO_MENUS) +
                       " slots in use (" + holders + ")"))
      << trace;
  // An item for the refused info menu must not land in any slot.
  ASSERT_TRUE(U_MENU_bRegisterInfoActionMenu(Text("lost"), titles.back(), MENU_GO_TO_WAYPOINT, nullptr, FALSE,
                                             M_BASIC));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  for (S32 i = 0; i < MENU_MAX_INFO_MENUS; ++i) {
    // Every slot keeps the title it was given and has no items.
    EXPECT_EQ(s_infoMenus[i].pInfoMenuName, titles[i]);
    EXPECT_EQ(s_infoMenus[i].pFirstItem, nullptr);
  }
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuModel, AFifthFloatingMenuIsRefusedAndTheFourthKeepsItsItems) {
  std::vector<DB_TEXT_RECORD> titles;
  for (S32 i = 0; i < MENU_MAX_FLOATING_MENUS; ++i) {
    titles.push_back(Text("floating " + std::to_string(i)));
    ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(titles.back(), nullptr, nullptr, FALSE, nullptr));
  }
  // Adds an item to the menu in slot 3 before the extra floating menu is tried.
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenuActionExtItem(titles[3], Text("kept"), nullptr, FALSE, FALSE,
                                                        MENU_PRIORITY_1, nullptr, FALSE, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(Text("fifth"), nullptr, nullptr, TRUE, "a name of twenty-five ch"));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  // After the refusal, slot 3 still holds its own title and its item.
  EXPECT_EQ(s_floatingMenus[3].pFloatingMenuName, titles[3]);
  EXPECT_EQ(Titles(s_floatingMenus[3].pFirstItem), (std::vector<std::string>{"kept"}));
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuModel, TheOpenMenuShowsAtMostSixtyRows) {
  DB_TEXT_RECORD tab = Text("Alarms");
  ASSERT_TRUE(U_MENU_bRegisterTab(tab, ALARM_TAB_PRIORITY, nullptr, M_BASIC));
  // Priorities 500 + i rise with i, so the list order is the registration order, with five items
  // more than can be shown.
  for (S32 i = 0; i < MENU_MAX_ACTIVE_ITEMS + 5; ++i) {
    ASSERT_TRUE(U_MENU_bRegisterMainActionMenu(Text("alarm " + std::to_string(i)), tab, (MENU_PRIORITY)(500 + i),
                                               nullptr, FALSE, M_BASIC));
  }
  menutest::Sync();
  menutest::Press(KEY_MASK_MENU);
  const menutest::Open open = menutest::Snapshot();
  EXPECT_EQ(open.kind, MAIN_MENU);
  // Only MENU_MAX_ACTIVE_ITEMS rows are shown; the last row is the sixtieth item, "alarm 59", and
  // the five after it are cut.
  ASSERT_EQ(open.rows.size(), (size_t)MENU_MAX_ACTIVE_ITEMS);
  EXPECT_EQ(open.rows.back(), "alarm 59");
  menutest::Press(KEY_MASK_MENU);
}

// ------------------------------------------------------------ client messages
TEST_F(MenuModel, AFloatingMenusAlternativeNameIsCutToNineteenCharacters) {
  DB_TEXT_RECORD title = Text("alt");
  // 25 characters in; the expected name is "A" through "S", 19 characters.
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(title, nullptr, nullptr, TRUE, "ABCDEFGHIJKLMNOPQRSTUVWXY"));
  DB_TEXT_RECORD plain = Text("plain");
  // Asks for the alternative name but gives none, so bDisplayAltName stays false for slot 1.
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(plain, nullptr, nullptr, TRUE, nullptr));
  menutest::Sync();
  L_MUTEX_LockWait(RES_MENU);
  EXPECT_STREQ(s_floatingMenus[0].aStrAltName, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_TRUE(s_floatingMenus[0].bDisplayAltName);
  EXPECT_FALSE(s_floatingMenus[1].bDisplayAltName);
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuModel, WithoutTheMenuTasksKeyNothingIsSent) {
  DB_DATA_TYPE saved;
  // The TMNU entry is saved so it can be put back, since later tests need the client functions to
  // reach the task.
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("TMNU"), &saved));
  H_DATABASE_vDeleteEntry(FCID("TMNU"));
  // With TMNU deleted, the client functions fail before anything is sent and return FALSE.
  EXPECT_FALSE(U_MENU_bRegisterMainSliderMenu(Text("s"), Text("t"), MENU_PRIORITY_1, FCID("SABC"), nullptr, nullptr,
                                              nullptr, nullptr, M_BASIC));
  EXPECT_FALSE(U_MENU_bRegisterTab(Text("t"), SONAR_TAB_PRIORITY, nullptr, M_BASIC));
  // Restores the saved entry as a D_MAILBOX key.
  H_DATABASE_bUpdateEverything(FCID("TMNU"), saved, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

}  // namespace
