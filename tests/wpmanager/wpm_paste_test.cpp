// The clipboard: duplicating and moving marked items into the listed
// directory (converted to the target's side where it differs), the notes
// that report the count, the refusal to move a group into itself, and the
// conversion the store asks for when the manager links an item.
#include "source/navstore/navstore_upcalls.h"
#include "source/wpmanager/t_wpm_icons.h"
#include "source/wpmanager/t_wpm_edit.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

constexpr U8 LOCKED = WP_STATUS_PERMANENT | WP_NOT_SHARED_BIT;

class Paste : public Manager {
 protected:
  void SetUp() override {
    Manager::SetUp();
    NAV_GROUP_vSetup();
    DrainClicks();
  }
  void Mark(U16 dir, U16 id) {
    const U16 n = g_NG.s_u16SelectedCount;
    g_NG.s_u16SelectedIDs[n] = id;
    g_NG.s_u16SelectedIDParents[n] = dir;
    g_NG.s_u16SelectedIDGrandparents[n] = NAV_NONE_ID;
    g_NG.s_u16SelectedCount = (U16)(n + 1);
  }
  // The clipboard filled (cut or copied) and pasted into the directory.
  void PasteInto(U16 target, bool cut) {
    ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(target, NAV_NONE_ID));
    if (cut) {
      T_NAV_GROUP_vCutSelectedItems(FALSE);
    } else {
      T_NAV_GROUP_vCopySelectedItems(FALSE);
    }
    ASSERT_EQ(g_NG.s_GroupMgrMode, MODE_PASTE);
    T_NAV_GROUP_vPasteSelectedItems();
    EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
    EXPECT_EQ(g_NG.s_u16SelectedCount, 0);
  }
  std::string Note() {
    const POPUP_ALARMWINDOW* w = g_NG.s_pPopupAlarmWindow;
    return w != nullptr && w->parent.bActive && w->pStrMessage != nullptr ? w->pStrMessage : "";
  }
  std::vector<U16> Links(U16 group) {
    std::vector<U16> v;
    const GROUP_HEADER* h = NG_pHeader(group);
    for (U16 body = h != nullptr ? h->u16FirstBodyIndex : NAV_NONE_ID; body != NAV_NONE_ID;) {
      const GROUP_BODY* b = NG_pBody(body);
      if (b == nullptr) break;
      for (U16 k : b->u16Item) {
        if (k != NAV_NONE_ID) v.push_back(k);
      }
      body = b->u16NextIndex;
    }
    return v;
  }
  U16 LockedGroup(const char* name, U16 parent) {
    const U16 g = Group(name, NAV_NONE_ID);
    GROUP_HEADER h = *NG_pHeader(g);
    h.vSetWpNotShared(TRUE);
    h.u16ParentIndex = NAV_NONE_ID;
    EXPECT_TRUE(T_NAV_GROUP_DATA_bModifyGroup(g, &h));
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, g));
    return g;
  }
};

// A route copied to the other side converts its points: the temporary
// cursor waypoint becomes a permanent copy and the man-overboard waypoint
// a man-overboard copy, so both are on flash and come back after a power
// off.
TEST_F(Paste, ACopiedRoutesTemporaryPointIsAPermanentCopyThatOutlivesAPowerOff) {
  const U16 cursor = Waypoint("CURSOR", 10, 10, NAV_NONE_ID, WP_STATUS_TEMPORARY);
  const U16 kept = Waypoint("KEPT", 20, 20, NAV_NONE_ID);
  const U16 mob = Waypoint("MOB", 30, 30, NAV_NONE_ID, WP_STATUS_MOB);
  const U16 rt = Route("R", {cursor, kept, mob}, root);
  const U16 locked = LockedGroup("LOCKED", root);
  Mark(root, rt);
  PasteInto(locked, false);
  // Power off and on: the store is read back from flash.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  const std::vector<U16> links = Links(locked);
  ASSERT_EQ(links.size(), 1u);
  const ROUTE* r = NG_pRoute(links[0]);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->bRtNotShared());
  ASSERT_EQ(r->nCount(), 3u);
  struct Point {
    const char* name;
    U8 status;
  };
  const Point want[] = {{"CURSOR", WP_STATUS_PERMANENT}, {"KEPT", WP_STATUS_PERMANENT}, {"MOB", WP_STATUS_MOB}};
  for (U32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].name);
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(r->anWaypoint[i]);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->sName, want[i].name);
    EXPECT_EQ(w->u8Status(), want[i].status);
    EXPECT_TRUE(w->bWpNotShared());
  }
}

// Moving a locked route into a shared group stores a shared copy over
// shared copies of its points and lets the locked route go with the points
// nothing else links, while a point still linked in a locked group stays
// there, locked; a duplicate of a waypoint the group already holds the like
// of is refused.
TEST_F(Paste, MovingALockedRouteAndARefusedDuplicate) {
  {
    SCOPED_TRACE("a locked route moved into a shared group");
    SetUp();
    const U16 locked = LockedGroup("LOCKED", root);
    const U16 p1 = Waypoint("P1", 10, 10, NAV_NONE_ID, LOCKED);
    const U16 p2 = Waypoint("P2", 20, 20, locked, LOCKED);
    const U16 rt = Route("R", {p1, p2}, NAV_NONE_ID);
    {
      ROUTE copy = *NG_pRoute(rt);
      copy.vSetRtNotShared(TRUE);
      ASSERT_TRUE(T_NAV_bSaveRoute(NG_u16RouteIndex(rt), &copy, FALSE));
    }
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(locked, rt));
    ASSERT_TRUE(T_NAV_TWR_pGetWaypoint(p1)->bWpNotShared());
    ASSERT_TRUE(T_NAV_TWR_pGetWaypoint(p2)->bWpNotShared());
    const U16 shared = Group("SHARED", root);
    Mark(locked, rt);
    PasteInto(shared, true);
    EXPECT_EQ(Note(), "Total 1 items moved.");
    EXPECT_EQ(Links(locked), std::vector<U16>{p2});
    const std::vector<U16> links = Links(shared);
    ASSERT_EQ(links.size(), 1u);
    const ROUTE* r = NG_pRoute(links[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->bRtNotShared());
    ASSERT_EQ(r->nCount(), 2u);
    for (U32 i = 0; i < 2; ++i) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(r->anWaypoint[i]);
      EXPECT_STREQ(w->sName, i == 0 ? "P1" : "P2");
      EXPECT_FALSE(w->bWpNotShared());
      EXPECT_NE(r->anWaypoint[i], i == 0 ? p1 : p2) << "a copy";
    }
    EXPECT_EQ(NG_pRoute(rt), nullptr) << "the locked route goes";
    EXPECT_EQ(T_NAV_TWR_pGetWaypoint(p1)->u8Status(), WP_STATUS_FREE) << "its point linked nowhere else goes";
    const WAYPOINT* kept = T_NAV_TWR_pGetWaypoint(p2);
    EXPECT_EQ(kept->u8Status(), WP_STATUS_PERMANENT) << "its point still in the locked group stays";
    EXPECT_TRUE(kept->bWpNotShared()) << "and stays locked";
  }
  {
    SCOPED_TRACE("a duplicate of a waypoint the group already holds");
    SetUp();
    const U16 g = Group("G", root);
    const U16 a = Waypoint("A", 10, 10, g);
    const U16 other = Group("OTHER", root);
    const U16 twin = Waypoint("A", 10, 10, other);  // same icon, depth, time, position and name
    ASSERT_NE(twin, a);
    Mark(other, twin);
    PasteInto(g, false);
    EXPECT_EQ(Note(), "Total 0 items copied.");
    EXPECT_EQ(Links(g), std::vector<U16>{a});
  }
}

TEST_F(Paste, DuplicatingALockedWaypointLinksASharedCopyInASharedGroupAndItselfInTheRoot) {
  const U16 shared = Group("S", root);
  const U16 w = Waypoint("W", 10, 10, root, LOCKED);
  Mark(root, w);
  PasteInto(shared, false);
  const std::vector<U16> in = Links(shared);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_NE(in[0], w);
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(in[0])->bWpNotShared());
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(in[0])->sName, "W");
  EXPECT_EQ(Note(), "Total 1 items copied.");
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, shared);
  // Into the root: the same waypoint, in the locked chain; the root
  // already links it, so nothing is counted.
  Mark(root, w);
  PasteInto(root, false);
  EXPECT_EQ(Note(), "Total 0 items copied.");
}

TEST_F(Paste, ADuplicateWithAGroupOnTheClipboardPastesTheRestWithTheGroupsNoteOnly) {
  const U16 target = Group("T", root);
  const U16 g = Group("G", root);
  const U16 a = Waypoint("A", 10, 10, root), b = Waypoint("B", 20, 20, root);
  Mark(root, a);
  Mark(root, g);
  Mark(root, b);
  PasteInto(target, false);
  EXPECT_EQ(Links(target), (std::vector<U16>{a, b}));
  EXPECT_EQ(Note(), "All items except groups will be copied");
}

TEST_F(Paste, MovingALockedGroupIntoASharedGroupLeavesOneSharedCopyThereAndUnlinksTheSource) {
  const U16 target = Group("Shared", root);
  const U16 locked = LockedGroup("Locked", root);
  (void)Waypoint("In", 10, 10, locked, LOCKED);
  Mark(root, locked);
  PasteInto(target, true);
  const std::vector<U16> in = Links(target);
  ASSERT_EQ(in.size(), 1u);
  ASSERT_TRUE(NG_bIsGroup(in[0]));
  EXPECT_FALSE(NG_pHeader(in[0])->bWpNotShared());
  EXPECT_STREQ(NG_pHeader(in[0])->sName, "Locked");
  const std::vector<U16> content = Links(in[0]);
  ASSERT_EQ(content.size(), 1u);
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(content[0])->bWpNotShared());
  for (U16 id : Links(root)) EXPECT_NE(id, locked);
  EXPECT_EQ(Note(), "Total 1 items moved.");
}

TEST_F(Paste, AMoveIntoTheMovedGroupOrBelowItIsRefusedAtAnyDepth) {
  const U16 a = Group("A", root);
  const U16 b = Group("B", a);
  const U16 c = Group("C", b);
  for (U16 target : {a, b, c}) {
    SCOPED_TRACE(target);
    Mark(root, a);
    PasteInto(target, true);
    EXPECT_EQ(Note(), "The items cannot be moved into the desired directory.");
    EXPECT_EQ(NG_pHeader(a)->u16ParentIndex, root);
  }
  // A parent cycle above the target ends the check.
  GROUP_HEADER h = *NG_pHeader(a);
  h.u16ParentIndex = c;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bModifyGroup(a, &h));
  const U16 w = Waypoint("W", 1, 1, root);
  Mark(root, w);
  PasteInto(c, true);
  EXPECT_EQ(Note(), "Total 1 items moved.");
}

TEST_F(Paste, IntoARouteOnlyWaypointsMoveAppendedInClipboardOrder) {
  const U16 p = Waypoint("P", 1, 1, root);
  const U16 r = Route("R", {p}, root);
  const U16 other = Route("O", {p}, root);
  const U16 x = Waypoint("X", 2, 2, root), y = Waypoint("Y", 3, 3, root);
  Mark(root, other);
  PasteInto(r, true);
  EXPECT_EQ(Note(), "Total 0 items moved.");
  Mark(root, y);
  Mark(root, x);
  PasteInto(r, true);
  EXPECT_EQ(Note(), "Total 2 items moved.");
  const ROUTE* rt = NG_pRoute(r);
  ASSERT_EQ(rt->nCount(), 3u);
  EXPECT_EQ(rt->anWaypoint[1], y);
  EXPECT_EQ(rt->anWaypoint[2], x);
}

TEST_F(Paste, TheStoreLinksAConvertedCopyOnlyInTheManagersLinkingModes) {
  const U16 shared = Group("S", root);
  const U16 w = Waypoint("W", 10, 10, root, LOCKED);
  struct CASE {
    GROUP_MGR_MODE mode;
    bool converted;
  };
  for (const CASE c : {CASE{MODE_BROWSE, true}, CASE{MODE_PASTE, true}, CASE{MODE_EDIT_GROUP, true},
                       CASE{MODE_EDIT_ROUTE, true}, CASE{MODE_MULTI_SELECT, false}, CASE{MODE_SEARCH, false}}) {
    SCOPED_TRACE(c.mode);
    g_NG.s_GroupMgrMode = c.mode;
    const U16 id = T_NAV_GROUP_u16CopyContentForAddLink(FALSE, shared, w);
    EXPECT_EQ(id != w, c.converted);
    if (c.converted) EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(id)->bWpNotShared());
  }
  g_NG.s_GroupMgrMode = MODE_BROWSE;
  EXPECT_EQ(T_NAV_GROUP_u16CopyContentForAddLink(TRUE, shared, w), w) << "already on the side";
}

}  // namespace

namespace {

class Single : public Paste {
 protected:
  void Highlight(U16 id) {
    for (U16 k = 0; k < g_NG.s_u16ListCount; ++k) {
      if (g_NG.s_u16ListIDs[k] != id) continue;
      g_NG.s_u16FirstShowItemIndexInList = k;
      NG_vFillPage();
      g_NG.s_u16HighlightIndex = 0;
    }
    ASSERT_EQ(NG_u16HighlightedId(), id);
  }
};

TEST_F(Single, MovingAWaypointListedInARouteTakesThatPointOutOfTheRoute) {
  const U16 g = Group("G", root);
  const U16 a = Waypoint("A", 1, 1, root), b = Waypoint("B", 2, 2, root);
  const U16 r = Route("R", {a, b}, root);
  ASSERT_TRUE(T_NAV_GROUP_bEnterRoute(r, NAV_NONE_ID));
  Highlight(a);
  DrainClicks();
  T_NAV_GROUP_vCutHighlightedItem(FALSE);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_PASTE);
  EXPECT_STREQ(g_NG.s_strLowSelectionBarText, "Paste here");
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(g, NAV_NONE_ID));
  T_NAV_GROUP_vPasteSelectedItems();
  EXPECT_EQ(Links(g), std::vector<U16>{a});
  ASSERT_EQ(NG_pRoute(r)->nCount(), 1u);
  EXPECT_EQ(NG_pRoute(r)->anWaypoint[0], b);
}

TEST_F(Single, TheManOverboardWaypointIsNeitherMovedNorDuplicated) {
  const U16 mob = Waypoint("MOB", 1, 1, root, WP_STATUS_MOB);
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NONE_ID));
  for (void (*start)(BOOLEAN) : {&T_NAV_GROUP_vCutHighlightedItem, &T_NAV_GROUP_vCopyHighlightedItem}) {
    Highlight(mob);
    DrainClicks();
    start(FALSE);
    EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
    EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  }
}

TEST_F(Single, TheMarkedWaypointsGetTheNewIconExceptThoseShowingTheManOverboardIcon) {
  const U16 g = Group("G", root);
  const U16 a = Waypoint("A", 1, 1, root);
  const U16 b = Waypoint("B", 2, 2, root);
  {
    WAYPOINT w = *T_NAV_TWR_pGetWaypoint(b);
    w.u8Icon = MOB_ICON;
    T_NAV_vSaveWaypoint(b, &w, FALSE, FALSE);
  }
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a));
  // Confirming with nothing marked goes back to browsing, no window.
  T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(FALSE);
  g_NG.s_InputState = STATE_OPTIONS_MENU;
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NG.s_pPopupWindow, nullptr);
  // A marked in the root and in G, and B: the icon window opens.
  T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(FALSE);
  Mark(root, a);
  Mark(g, a);
  Mark(root, b);
  g_NG.s_InputState = STATE_OPTIONS_MENU;
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  ASSERT_NE(g_NG.s_pPopupWindow, nullptr);
  EXPECT_TRUE(g_NG.s_pPopupWindow->bActive);
  // Leaving the window keeps the multi-select.
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g_NG.s_GroupMultiSelectMode, GROUP_MULTI_SELECT_SETWAYPOINTICON);
  EXPECT_EQ(g_NG.s_u16SelectedCount, 3);
  const U8 icon = 12;
  T_NAV_GROUP_vSaveWaypointIconForMultiSelect(const_cast<U8*>(&icon), 0);
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(a)->u8Icon, 12);
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(b)->u8Icon, MOB_ICON);
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NG.s_u16SelectedCount, 0);
}

}  // namespace
