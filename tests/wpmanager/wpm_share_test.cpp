// Sharing and locking: the conversion of marked items to the other side in
// their directory, and the change arrays the unit link receives at the end
// of a bulk change (taken over by a recording stand-in installed in place
// of the unit link, which also counts the offline changes).
#include <stdlib.h>

#include "source/navstore/navstore_upcalls.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/wpmanager_upcalls.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

constexpr U8 LOCKED = WP_STATUS_PERMANENT | WP_NOT_SHARED_BIT;

// What the unit link was handed.
struct LINK_RECORD {
  int shares = 0, routeShares = 0, waypointShares = 0, deleteAlls = 0, offline = 0;
  std::vector<U8> routes, waypoints;
  bool participating = false;
};
LINK_RECORD s_link;

void vTake(std::vector<U8>& into, U32 size, U8* p) {
  into.assign(p, p + (p != nullptr ? size : 0));
  free(p);
}
void vBulkShare(U32 nr, U8* r, U32 nw, U8* w) {
  ++s_link.shares;
  vTake(s_link.routes, nr, r);
  vTake(s_link.waypoints, nw, w);
}
void vBulkRoutes(U32 n, U8* r) {
  ++s_link.routeShares;
  vTake(s_link.routes, n, r);
}
void vBulkWaypoints(U32 n, U8* w) {
  ++s_link.waypointShares;
  vTake(s_link.waypoints, n, w);
}
void vDeleteAll(S32) { ++s_link.deleteAlls; }
void vOffline(void) { ++s_link.offline; }
BOOLEAN bParticipating(void) { return s_link.participating ? TRUE : FALSE; }
std::vector<std::string> s_notes;
void vNote(DB_TEXT_RECORD pText, const char*, BOOLEAN) { s_notes.push_back(pText != nullptr ? pText[0] : ""); }

class Share : public Manager {
 protected:
  void SetUp() override {
    Manager::SetUp();
    s_link = LINK_RECORD{};
    T_GATEWAY_NAV_vStartBulkShare_Install(&vBulkShare);
    T_GATEWAY_NAV_vStartBulkRouteShare_Install(&vBulkRoutes);
    T_GATEWAY_NAV_vStartBulkWayptShare_Install(&vBulkWaypoints);
    T_GATEWAY_NAV_vStartBulkDeleteAll_Install(&vDeleteAll);
    U_CONJUNX_vIncOfflineOperation_Install(&vOffline);
    T_GATEWAY_NAV_bIsParticipating_Install(&bParticipating);
    s_notes.clear();
    T_NAV_vSetNavUINote_Install(&vNote);
  }
  void TearDown() override {
    T_GATEWAY_NAV_vStartBulkShare_Install(nullptr);
    T_GATEWAY_NAV_vStartBulkRouteShare_Install(nullptr);
    T_GATEWAY_NAV_vStartBulkWayptShare_Install(nullptr);
    T_GATEWAY_NAV_vStartBulkDeleteAll_Install(nullptr);
    U_CONJUNX_vIncOfflineOperation_Install(nullptr);
    T_GATEWAY_NAV_bIsParticipating_Install(nullptr);
    T_NAV_vSetNavUINote_Install(nullptr);
    Manager::TearDown();
  }
  void Mark(U16 dir, U16 id) {
    const U16 n = g_NG.s_u16SelectedCount;
    g_NG.s_u16SelectedIDs[n] = id;
    g_NG.s_u16SelectedIDParents[n] = dir;
    g_NG.s_u16SelectedIDGrandparents[n] = NAV_NONE_ID;
    g_NG.s_u16SelectedCount = (U16)(n + 1);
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
  // The one waypoint linked in the group with the name, or none.
  U16 Named(U16 group, const char* name) {
    for (U16 id : Links(group)) {
      const WAYPOINT* w = NG_bIsWaypoint(id) ? T_NAV_TWR_pGetWaypoint(id) : nullptr;
      if (w != nullptr && strncmp(w->sName, name, sizeof w->sName) == 0) return id;
    }
    return NAV_NONE_ID;
  }
  static std::vector<U8> Only(size_t size, std::vector<std::pair<size_t, U8>> entries) {
    std::vector<U8> v(size, 0);
    for (auto [i, x] : entries) v[i] = x;
    return v;
  }
};

TEST_F(Share, LockingWaypointsTellsTheLinkToDeleteOnlySharedOnesThatAreGone) {
  // A is shared and linked in the root alone; B is shared and linked in
  // the root and in the shared group G.
  const U16 g = Group("G", root);
  ASSERT_FALSE(NG_pHeader(g)->bWpNotShared());
  const U16 a = Waypoint("A", 10, 10, root);
  const U16 b = Waypoint("B", 20, 20, root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, b));
  T_NAV_GROUP_vSelectMultipleAndLock(FALSE);
  Mark(root, a);
  Mark(root, b);
  T_NAV_GROUP_vNoShareSelectedItems(FALSE);
  const U16 lockedA = Named(root, "A"), lockedB = Named(root, "B");
  ASSERT_NE(lockedA, NAV_NONE_ID);
  ASSERT_NE(lockedB, NAV_NONE_ID);
  EXPECT_TRUE(T_NAV_TWR_pGetWaypoint(lockedA)->bWpNotShared());
  EXPECT_TRUE(T_NAV_TWR_pGetWaypoint(lockedB)->bWpNotShared());
  // The shared A is gone; the shared B stays in G.
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(a)->u8Status(), WP_STATUS_FREE);
  EXPECT_EQ(Links(g), std::vector<U16>{b});
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(b)->bWpNotShared());
  // The array runs to the highest flagged slot: 2 for A's copy only.
  const size_t n = (size_t)(std::max(lockedA, lockedB) & 0x0FFF) + 1;
  EXPECT_EQ(s_link.waypointShares, 1);
  EXPECT_EQ(s_link.waypoints, Only(n, {{lockedA & 0x0FFF, 2}}));
  EXPECT_EQ(s_link.offline, 1);
  EXPECT_EQ(s_link.shares + s_link.routeShares, 0);
  // The listing moved to the root, the multi-select ended.
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, root);
  EXPECT_EQ(g_NG.s_u16SelectedCount, 0);
}

TEST_F(Share, SharingALockedRouteSharesItsPointsAndDropsTheLockedRoute) {
  const U16 p1 = Waypoint("P1", 10, 10, root, LOCKED);
  const U16 p2 = Waypoint("P2", 20, 20, NAV_NONE_ID, LOCKED);
  const U16 rt = Route("R", {p1, p2}, NAV_NONE_ID);
  {
    ROUTE copy = *NG_pRoute(rt);
    copy.vSetRtNotShared(TRUE);
    ASSERT_TRUE(T_NAV_bSaveRoute(NG_u16RouteIndex(rt), &copy, FALSE));
  }
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, rt));
  Mark(root, rt);
  Mark(root, p1);
  T_NAV_GROUP_vShareSelectedItems(FALSE);
  std::vector<U16> routes;
  for (U16 id : Links(root)) {
    if (NG_bIsRoute(id)) routes.push_back(id);
  }
  ASSERT_EQ(routes.size(), 1u);
  const ROUTE* shared = NG_pRoute(routes[0]);
  ASSERT_NE(shared, nullptr);
  EXPECT_FALSE(shared->bRtNotShared());
  ASSERT_EQ(shared->nCount(), 2u);
  const U16 s1 = shared->anWaypoint[0], s2 = shared->anWaypoint[1];
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(s1)->bWpNotShared());
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(s2)->bWpNotShared());
  EXPECT_EQ(Named(root, "P1"), s1) << "the root's P1 is the route's shared first point";
  // The locked route and its points are gone (P2 only lived in it).
  EXPECT_EQ(NG_pRoute(rt), nullptr);
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(p2)->u8Status(), WP_STATUS_FREE);
  // Both arrays: 1 for the new route and for the two new waypoints.
  EXPECT_EQ(s_link.shares, 1);
  EXPECT_EQ(s_link.routes, Only(NG_u16RouteIndex(routes[0]) + 1u, {{NG_u16RouteIndex(routes[0]), 1}}));
  const size_t n = (size_t)(std::max(s1, s2) & 0x0FFF) + 1;
  EXPECT_EQ(s_link.waypoints, Only(n, {{s1 & 0x0FFF, 1}, {s2 & 0x0FFF, 1}}));
  EXPECT_EQ(s_link.offline, 3);
}

TEST_F(Share, SelectAllShareOffersEverySharedItemAndLockDeletesAllOnTheOtherHead) {
  const U16 a = Waypoint("A", 10, 10, root, LOCKED);
  const U16 b = Waypoint("B", 20, 20, root);
  const U16 g = Group("G", root);
  const U16 inner = Waypoint("In", 30, 30, g, WP_STATUS_PERMANENT);
  (void)b;
  (void)inner;
  T_NAV_GROUP_vSelectAllAndShare(FALSE);
  const U16 sharedA = Named(root, "A");
  ASSERT_NE(sharedA, NAV_NONE_ID);
  EXPECT_FALSE(T_NAV_TWR_pGetWaypoint(sharedA)->bWpNotShared());
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(a)->u8Status(), WP_STATUS_FREE) << "the locked A went";
  EXPECT_EQ(s_link.shares, 1);
  // Every stored waypoint is shared now and offered; each counted once.
  size_t stored = 0;
  for (size_t i = 0; i < s_link.waypoints.size(); ++i) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)i);
    const bool isStored = w != nullptr && (w->u8Status() == WP_STATUS_PERMANENT || w->u8Status() == WP_STATUS_MOB);
    stored += isStored;
    EXPECT_EQ(s_link.waypoints[i], isStored ? 1 : 0) << i;
  }
  EXPECT_EQ(stored, 3u);
  EXPECT_EQ((size_t)s_link.offline, stored);
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, root);
  // Lock all: the root's own links become locked, the group G too (a deep
  // copy), the other head is asked to delete all shared data.
  T_NAV_GROUP_vSelectAllAndLock(FALSE);
  EXPECT_EQ(s_link.deleteAlls, 1);
  for (U16 id : Links(root)) {
    if (NG_bIsWaypoint(id)) EXPECT_TRUE(T_NAV_TWR_pGetWaypoint(id)->bWpNotShared()) << id;
    if (NG_bIsGroup(id)) EXPECT_TRUE(NG_pHeader(id)->bWpNotShared()) << id;
  }
}

TEST_F(Share, ASelectAllShareWithAFullTableStopsWithTheNoteAndStillHandsOverTheArrays) {
  const U16 a = Waypoint("A", 10, 10, root);
  const U16 b = Waypoint("B", 20, 20, root);
  (void)Waypoint("L", 30, 30, root, LOCKED);
  // The rest of the table, the margins at its share/lock separator too,
  // filled with waypoints linked nowhere (collected after the change,
  // before the arrays are made).
  (void)T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  for (U8 bits : {U8(WP_STATUS_PERMANENT), LOCKED}) {
    for (int i = 0; i < NAV_WAYPOINTS; ++i) {
      WAYPOINT w{};
      w.u8Bits = bits;
      w.u32DateTime = 0x50000000u + (U32)i;
      w.pt.x = 1000 + i;
      w.pt.y = bits;
      snprintf(w.sName, sizeof w.sName, "F%d", i);
      if (T_NAV_TWR_nAddWaypoint(&w, TRUE) == NAV_NONE_ID) break;
    }
  }
  (void)T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  T_NAV_GROUP_vSelectAllAndShare(FALSE);
  EXPECT_EQ(s_notes, std::vector<std::string>{"Out of waypoint/route memory."});
  EXPECT_EQ(s_link.shares, 1);
  // Exactly the shared waypoints are offered.
  std::vector<U16> offered;
  for (size_t i = 0; i < s_link.waypoints.size(); ++i) {
    if (s_link.waypoints[i] == 1) offered.push_back((U16)i);
  }
  EXPECT_EQ(offered, (std::vector<U16>{a, b}));
  EXPECT_NE(Named(root, "L"), NAV_NONE_ID) << "the locked one keeps its side and its link";
}

}  // namespace
