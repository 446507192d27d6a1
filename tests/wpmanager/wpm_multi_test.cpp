// Working on many items at once: what each multi-select operation lets the
// user mark, the confirmation with "No" keeping the multi-select, the
// deletion of a multi-select (links removed where they were marked, the
// default group reset, the in-use refusal), every instance of an item
// removed from a tree (also one with a group cycle), and hiding.
#include "source/nav/t_nav_route.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

class Multi : public Manager {
 protected:
  // Home: group Lake (L1, L2 and group Bay with B1), route R (L1, L2),
  // waypoints W1 and a man-overboard waypoint, the saved track T.
  void SetUp() override {
    Manager::SetUp();
    lake = Group("Lake", root);
    bay = Group("Bay", lake);
    l1 = Waypoint("L1", 10, 10, lake);
    l2 = Waypoint("L2", 20, 20, lake);
    b1 = Waypoint("B1", 30, 30, bay);
    route = Route("R", {l1, l2}, root);
    w1 = Waypoint("W1", 40, 40, root);
    mob = Waypoint("MOB", 50, 50, root, WP_STATUS_MOB);
    track = Track(0, "T", POINT{0, 0}, POINT{100, 100}, root);
    NAV_GROUP_vSetup();
    DrainClicks();
  }
  void TearDown() override {
    (void)H_DATABASE_bUpdateEverythingU32(FCID("INIP"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    memset(&s_CurrentRoute, 0, sizeof s_CurrentRoute);
    Manager::TearDown();
  }
  // The row of the item made the first of the page and highlighted.
  void Highlight(U16 id) {
    for (U16 k = 0; k < g_NG.s_u16ListCount; ++k) {
      if (g_NG.s_u16ListIDs[k] != id) continue;
      g_NG.s_u16FirstShowItemIndexInList = k;
      NG_vFillPage();
      g_NG.s_u16HighlightIndex = 0;
    }
    ASSERT_EQ(NG_u16HighlightedId(), id);
  }
  // East on the row: TRUE for the good click.
  bool Mark(U16 id) {
    Highlight(id);
    DrainClicks();
    EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
    const bool good = Clicked(SEMA_KEYCLICK_GOOD);
    DrainClicks();
    return good;
  }
  std::vector<std::pair<U16, U16>> Entries() {
    std::vector<std::pair<U16, U16>> v;
    for (U16 i = 0; i < g_NG.s_u16SelectedCount; ++i) v.push_back({g_NG.s_u16SelectedIDs[i], g_NG.s_u16SelectedIDParents[i]});
    return v;
  }
  // East on the lower selection bar.
  void Confirm() {
    g_NG.s_InputState = STATE_OPTIONS_MENU;
    g_NG.s_u16HighlightIndex = NAV_NONE_ID;
    EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  }
  bool Linked(U16 group, U16 id) {
    const GROUP_HEADER* h = NG_pHeader(group);
    if (h == nullptr) return false;
    for (U16 body = h->u16FirstBodyIndex; body != NAV_NONE_ID;) {
      const GROUP_BODY* b = NG_pBody(body);
      if (b == nullptr) break;
      for (U16 k : b->u16Item) {
        if (k == id) return true;
      }
      body = b->u16NextIndex;
    }
    return false;
  }
  U16 lake = NAV_NONE_ID, bay = NAV_NONE_ID, l1 = NAV_NONE_ID, l2 = NAV_NONE_ID, b1 = NAV_NONE_ID,
      route = NAV_NONE_ID, w1 = NAV_NONE_ID, mob = NAV_NONE_ID, track = NAV_NONE_ID;
};

// What a row answers to the east key in each operation: marked, refused,
// the small popup (with which entries), or the directory entered at once.
enum ANSWER { MARKED, REFUSED, POPUP_OPEN_SELECT, POPUP_OPEN, POPUP_SELECT, OPENED };

TEST_F(Multi, EachOperationMarksOnlyTheKindsItWorksOn) {
  struct CASE {
    const char* name;
    void (*start)(BOOLEAN);
    ANSWER waypoint, mobWaypoint, group, routeRow, savedTrack;
  };
  const CASE cases[] = {
      {"delete", &T_NAV_GROUP_vSelectMultipleAndDelete, MARKED, MARKED, POPUP_OPEN_SELECT, POPUP_OPEN_SELECT, MARKED},
      {"export", &T_NAV_GROUP_vSelectMultipleAndExport, MARKED, MARKED, POPUP_OPEN_SELECT, POPUP_OPEN_SELECT, MARKED},
      {"duplicate", &T_NAV_GROUP_vSelectMultipleAndDuplicate, MARKED, REFUSED, POPUP_OPEN, POPUP_OPEN_SELECT, MARKED},
      {"move", &T_NAV_GROUP_vSelectMultipleAndMove, MARKED, REFUSED, POPUP_OPEN_SELECT, POPUP_OPEN_SELECT, MARKED},
      {"share", &T_NAV_GROUP_vSelectMultipleAndShare, MARKED, REFUSED, POPUP_SELECT, POPUP_SELECT, MARKED},
      {"lock", &T_NAV_GROUP_vSelectMultipleAndLock, MARKED, REFUSED, POPUP_SELECT, POPUP_SELECT, MARKED},
      {"show", &T_NAV_GROUP_vSelectMultipleAndShow, MARKED, REFUSED, POPUP_OPEN_SELECT, POPUP_OPEN_SELECT, MARKED},
      {"hide", &T_NAV_GROUP_vSelectMultipleAndHide, MARKED, REFUSED, POPUP_OPEN_SELECT, POPUP_OPEN_SELECT, MARKED},
      {"icon", &T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon, MARKED, REFUSED, OPENED, OPENED, REFUSED},
      {"autopilot", &T_NAV_GROUP_vSelectMultipleAndExportToKeelar, MARKED, MARKED, OPENED, OPENED, REFUSED},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const std::pair<U16, ANSWER> rows[] = {
        {w1, c.waypoint}, {mob, c.mobWaypoint}, {lake, c.group}, {route, c.routeRow}, {track, c.savedTrack}};
    for (const auto& [id, want] : rows) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID));
      NAV_GROUP_vReturnToBrowseState();
      g_NG.s_pPopupWindow = nullptr;
      c.start(FALSE);
      ASSERT_EQ(g_NG.s_GroupMgrMode, MODE_MULTI_SELECT);
      const bool good = Mark(id);
      std::vector<std::string> popup;
      if (g_NG.s_pPopupWindow != nullptr && g_NG.s_pPopupWindow->bActive) {
        for (GROUP_MGR_MENU_ITEM* i = reinterpret_cast<POPUP_MENU_WINDOW*>(g_NG.s_pPopupWindow)->pMenu; i != nullptr;
             i = i->next) {
          popup.push_back(i->strName[0]);
        }
      }
      switch (want) {
        case MARKED:
          EXPECT_TRUE(good);
          EXPECT_EQ(Entries(), (std::vector<std::pair<U16, U16>>{{id, root}}));
          break;
        case REFUSED:
          EXPECT_FALSE(good);
          EXPECT_TRUE(Entries().empty());
          break;
        case POPUP_OPEN_SELECT: EXPECT_EQ(popup, (std::vector<std::string>{"Open", "Select"})); break;
        case POPUP_OPEN: EXPECT_EQ(popup, (std::vector<std::string>{"Open"})); break;
        case POPUP_SELECT: EXPECT_EQ(popup, (std::vector<std::string>{"Select"})); break;
        case OPENED:
          EXPECT_TRUE(good);
          EXPECT_EQ(g_NG.s_u16CurrentGroupID, id);
          EXPECT_TRUE(popup.empty());
          break;
      }
      g_NG.s_pPopupWindow = nullptr;
    }
  }
}

TEST_F(Multi, ThePopupOffersDeselectForAMarkedGroupAndTogglesIt) {
  T_NAV_GROUP_vSelectMultipleAndDelete(FALSE);
  Highlight(lake);
  T_NAV_GROUP_vSelectItem(FALSE);
  ASSERT_TRUE(Mark(lake));
  POPUP_MENU_WINDOW* w = reinterpret_cast<POPUP_MENU_WINDOW*>(g_NG.s_pPopupWindow);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->pMenu->next, nullptr);
  EXPECT_STREQ(w->pMenu->next->strName[0], "Deselect");
  // South to the second entry, east runs it: the mark goes.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(Multi, TheInstructionLinesAndTheAutopilotLimitOfSixteenPerKind) {
  T_NAV_GROUP_vSelectMultipleAndDelete(FALSE);
  EXPECT_STREQ(g_NG.s_strInstructionText, "Select items to Delete");
  EXPECT_STREQ(g_NG.s_strLowSelectionBarText, "Done");
  T_NAV_GROUP_vSelectMultipleAndExportToKeelar(FALSE);
  EXPECT_STREQ(g_NG.s_strInstructionText, "Select upto 16 Sternixs and 16 waypoints to store on Keelar.");
  EXPECT_STREQ(g_NG.s_strLowSelectionBarText, "Export Selected to Keelar");
  // Sixteen waypoints more in Bay: 15 of them and W1 in Home make 16, the
  // 17th is refused; unmarking one lets another in.
  std::vector<U16> more;
  for (int i = 0; i < 17; ++i) more.push_back(Waypoint(("X" + std::to_string(i)).c_str(), 200 + i, 5, bay));
  ASSERT_TRUE(Mark(w1));
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(bay, NAV_NONE_ID));
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(Mark(more[i])) << i;
  EXPECT_EQ(g_NG.s_nWaypointsSelected, 16);
  EXPECT_FALSE(Mark(more[15]));
  EXPECT_TRUE(Mark(more[0]));
  EXPECT_EQ(g_NG.s_nWaypointsSelected, 15);
  EXPECT_TRUE(Mark(more[15]));
  // The same waypoint marked in a second directory counts again.
  EXPECT_EQ(g_NG.s_u16SelectedCount, 16);
}

TEST_F(Multi, ShareAndLockStartOnlyInADirectoryOfTheirSide) {
  // Lake is a locked group (other than the root): share is refused.
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(lake, NAV_NONE_ID));
  const bool lakeLocked = NG_pHeader(lake)->bWpNotShared() != FALSE;
  T_NAV_GROUP_vSelectMultipleAndShare(FALSE);
  EXPECT_EQ(g_NG.s_GroupMgrMode, lakeLocked ? MODE_BROWSE : MODE_MULTI_SELECT);
  NAV_GROUP_vReturnToBrowseState();
  T_NAV_GROUP_vSelectMultipleAndLock(FALSE);
  EXPECT_EQ(g_NG.s_GroupMgrMode, lakeLocked ? MODE_MULTI_SELECT : MODE_BROWSE);
  // In the root both start.
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID));
  NAV_GROUP_vReturnToBrowseState();
  T_NAV_GROUP_vSelectMultipleAndShare(FALSE);
  EXPECT_EQ(g_NG.s_GroupMultiSelectMode, GROUP_MULTI_SELECT_SHARE);
  NAV_GROUP_vReturnToBrowseState();
  T_NAV_GROUP_vSelectMultipleAndLock(FALSE);
  EXPECT_EQ(g_NG.s_GroupMultiSelectMode, GROUP_MULTI_SELECT_LOCK);
}

TEST_F(Multi, NoToTheDeletionKeepsTheMultiSelectAndYesDeletesWhereMarked) {
  T_NAV_GROUP_vSelectMultipleAndDelete(FALSE);
  ASSERT_TRUE(Mark(w1));
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(lake, NAV_NONE_ID));
  ASSERT_TRUE(Mark(l1));
  Confirm();
  EXPECT_EQ(g_NG.s_GroupMultiSelectMode, GROUP_MULTI_SELECT_INVALID) << "cleared until answered";
  T_NAV_GROUP_vNavConfNo();
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g_NG.s_GroupMultiSelectMode, GROUP_MULTI_SELECT_DELETE);
  EXPECT_EQ(Entries(), (std::vector<std::pair<U16, U16>>{{w1, root}, {l1, lake}}));
  // Confirmed again: "Yes" removes both links; L1 stays stored (the route
  // still holds it), W1 is collected.
  Confirm();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NG.s_u16SelectedCount, 0);
  EXPECT_FALSE(Linked(root, w1));
  EXPECT_FALSE(Linked(lake, l1));
  EXPECT_TRUE(Linked(lake, l2));
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(w1)->u8Status(), WP_STATUS_FREE);
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(l1)->u8Status(), WP_STATUS_PERMANENT);
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, lake);
}

TEST_F(Multi, DeletingTheDefaultGroupOrOneHoldingItResetsTheDefaultToTheRoot) {
  auto deleteMarked = [&](U16 listed, U16 marked) {
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(listed, NAV_NONE_ID));
    T_NAV_GROUP_vSelectMultipleAndDelete(FALSE);
    Highlight(marked);
    T_NAV_GROUP_vSelectItem(FALSE);
    Confirm();
    T_NAV_GROUP_vNavConfYes();
  };
  auto expectRootDefault = [&] {
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
    S32 sndg = 0;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("SNDG"), &sndg));
    EXPECT_EQ((U16)sndg, root);
  };
  // The default group itself.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(bay));
  deleteMarked(lake, bay);
  expectRootDefault();
  EXPECT_EQ(NG_pHeader(bay), nullptr);
  // A group that holds the default group below it.
  const U16 inner = Group("Inner", lake);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(inner));
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SNDG"), (S32)inner, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  deleteMarked(root, lake);
  expectRootDefault();
  EXPECT_EQ(NG_pHeader(inner), nullptr);
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, root);
}

TEST_F(Multi, ADeletionWithARouteInUseIsRefusedUntilThatRouteIsUnmarked) {
  // The route R is being travelled.
  s_CurrentRoute = *NG_pRoute(route);
  H_DATABASE_bUpdateEverythingU32(FCID("INIP"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  U32 inip = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("INIP"), &inip));
  ASSERT_EQ(inip, 2u);
  T_NAV_GROUP_vSelectMultipleAndDelete(FALSE);
  ASSERT_TRUE(Mark(w1));
  Highlight(route);
  T_NAV_GROUP_vSelectItem(FALSE);
  Confirm();
  DrainClicks();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_TRUE(Linked(root, w1)) << "nothing deleted";
  EXPECT_TRUE(Linked(root, route));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g_NG.s_GroupMultiSelectMode, GROUP_MULTI_SELECT_DELETE);
  // Unmark the route and confirm again: the rest goes.
  g_NG.s_InputState = STATE_ITEM_LIST;
  Highlight(route);
  T_NAV_GROUP_vSelectItem(FALSE);
  Confirm();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_FALSE(Linked(root, w1));
  EXPECT_TRUE(Linked(root, route));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
}

TEST_F(Multi, AllInstancesLeaveEveryGroupAndEveryRoutePointEvenInAGroupCycle) {
  // L1 linked once more in Bay, twice more in a route in Bay.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(bay, l1));
  const U16 r2 = Route("R2", {l1, b1, l1}, bay);
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, l1);
  EXPECT_FALSE(Linked(lake, l1));
  EXPECT_FALSE(Linked(bay, l1));
  EXPECT_EQ(NG_pRoute(route)->nCount(), 1u);
  EXPECT_EQ(NG_pRoute(route)->anWaypoint[0], l2);
  EXPECT_EQ(NG_pRoute(r2)->nCount(), 1u);
  EXPECT_EQ(NG_pRoute(r2)->anWaypoint[0], b1);
  // A group cycle (Bay linked into itself through Lake's link in Bay)
  // ends: each group is walked once.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(bay, l2));
  GROUP_SLOT* slot = T_NAV_pGetGroupSlot(NG_pHeader(bay)->u16FirstBodyIndex);
  ASSERT_NE(slot, nullptr);
  for (U16& k : slot->tBody.u16Item) {
    if (k == NAV_NONE_ID) {
      k = lake;
      break;
    }
  }
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, l2);
  EXPECT_FALSE(Linked(lake, l2));
  EXPECT_FALSE(Linked(bay, l2));
  // Nothing happens for a group as the item or a non-group as the tree.
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, bay);
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(w1, b1);
  EXPECT_TRUE(Linked(lake, bay));
  EXPECT_TRUE(Linked(bay, b1));
}

TEST_F(Multi, HidingAMultiSelectAndHidingAllInTheRootLeaveGroupContentsAlone) {
  T_NAV_GROUP_vSelectMultipleAndHide(FALSE);
  ASSERT_TRUE(Mark(w1));
  Highlight(route);
  T_NAV_GROUP_vSelectItem(FALSE);
  ASSERT_TRUE(Mark(track));
  Confirm();
  EXPECT_TRUE(T_NAV_TWR_pGetWaypoint(w1)->bHide());
  EXPECT_TRUE(NG_pRoute(route)->bHide());
  EXPECT_FALSE(T_NAV_bGetTrackVisibility(0));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_FALSE(NG_pHeader(lake)->bHide());
  // Show all in the root: what was hidden shows; then hide all: Lake is
  // hidden but not its waypoints, the man-overboard waypoint is skipped.
  T_NAV_GROUP_vSelectAllAndShow(FALSE);
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(w1)->bHide());
  EXPECT_FALSE(NG_pRoute(route)->bHide());
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(0));
  T_NAV_GROUP_vSelectAllAndHide(FALSE);
  EXPECT_TRUE(NG_pHeader(lake)->bHide());
  EXPECT_TRUE(T_NAV_TWR_pGetWaypoint(w1)->bHide());
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(l1)->bHide());
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(mob)->bHide());
}

// The item menus' "Delete": the question and its "Yes" remove the link
// where it is listed (the waypoint survives in its other group), "All
// Instances" every link; a waypoint of the navigated route is refused
// before the question, a route in use after it.
TEST_F(Multi, SingleDeletionsRemoveTheListedLinkOrEveryInstance) {
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(bay, l2));
  struct CASE {
    const char* name;
    void (*ask)(BOOLEAN);
    U16 listed, row;
    bool direct;  // the dialog runs the action itself
  };
  const CASE cases[] = {
      {"waypoint selected", &T_NAV_GROUP_vDeleteWaypointEX, bay, l2, false},
      {"route selected", &T_NAV_GROUP_vDeleteRouteEX, root, route, false},
      {"waypoint everywhere", &T_NAV_GROUP_vDeleteAllInstancesWaypoint, lake, l1, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(c.listed, NAV_NONE_ID));
    Highlight(c.row);
    c.ask(FALSE);
    if (c.direct) {
      T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm();
    } else {
      T_NAV_GROUP_vNavConfYes();
    }
    EXPECT_FALSE(Linked(c.listed, c.row));
  }
  EXPECT_TRUE(Linked(lake, l2)) << "the other link of L2 stays";
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(l2)->u8Status(), WP_STATUS_PERMANENT);
  EXPECT_FALSE(Linked(bay, l1));
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(l1)->u8Status(), WP_STATUS_FREE) << "no instance left";
  EXPECT_EQ(NG_pRoute(route), nullptr);
}

TEST_F(Multi, AWaypointOfTheNavigatedRouteIsRefusedBeforeTheQuestionARouteInUseAfterIt) {
  s_CurrentRoute = *NG_pRoute(route);
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(lake, NAV_NONE_ID));
  Highlight(l1);
  DrainClicks();
  T_NAV_GROUP_vDeleteWaypointEX(FALSE);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(g_NG.s_FuncPtr_NavConf_Yes, nullptr) << "nothing asked";
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID));
  Highlight(route);
  T_NAV_GROUP_vDeleteRouteEX(FALSE);
  DrainClicks();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_TRUE(Linked(root, route));
}

TEST_F(Multi, DeletingAGroupHoldingTheDefaultDirectlyOrDeeperResetsTheDefault) {
  for (U16 deleted : {lake, NAV_NONE_ID}) {
    // First Lake holding Bay (the default) directly; then a new group
    // holding the default two levels down.
    U16 top = deleted, def = bay;
    if (deleted == NAV_NONE_ID) {
      top = Group("Top", root);
      const U16 mid = Group("Mid", top);
      def = Group("Deep", mid);
    }
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(def));
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID));
    Highlight(top);
    T_NAV_GROUP_vDeleteGroupEX(FALSE);
    T_NAV_GROUP_vNavConfYes();
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
    EXPECT_EQ(NG_pHeader(def), nullptr);
    EXPECT_FALSE(Linked(root, top));
  }
}

}  // namespace
