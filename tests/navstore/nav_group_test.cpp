// The group tree of the navigation store: the root with its shared and
// locked parts, links into groups and routes, the start-up (found root,
// built root, a flat store linked into it) and the collection that deletes
// what no group reaches, merges identical waypoints and queues deletions
// for the autopilot; damaged chains end every walk.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "tests/navstore/nav_file_helpers.h"
#include "tests/navstore/nav_store_fixture.h"
#include "tests/support/db_test_env.h"

namespace fs = std::filesystem;
using namespace navfile;

namespace {

// Binding a reference at namespace scope makes dbtest::Install() run during static initialisation,
// before any test in this file; nothing here reads s_install afterwards.
dbtest::TempInstall& s_install = dbtest::Install();

// The id of the root's first locked body. A first start sets the shared body's u16NextIndex to it,
// and Links treats it as the end of a shared chain unless the walk starts there.
constexpr U16 ROOT_LOCKED = 0xCFFF;

// Runs the store's start-up again, as a restart would, while holding RES_NAV_DATA. The cases use
// it to build a fresh root, or to check that what reached flash loads back the same.
void vReload() {
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// The whole record is zeroed first, so two waypoints made from the same arguments are equal byte
// for byte. The date and y are derived from x: for x = 100 the date is 0x5A000064 and y is 50, so
// waypoints with different x never count as the same content when linked.
WAYPOINT tWaypoint(const char* name, BOOLEAN bLocked = FALSE, U8 status = WP_STATUS_PERMANENT, S32 x = 1000) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(status);
  w.vSetWpNotShared(bLocked);
  w.u8Icon = 3;
  w.u16Depth = 10;
  w.u32DateTime = 0x5A000000u + (U32)x;
  w.pt.x = x;
  w.pt.y = x / 2;
  // strncpy pads the rest of sName with zeros, which keeps the byte-for-byte comparisons stable; a
  // name as long as the field is stored without a terminator.
  strncpy(w.sName, name, sizeof w.sName);
  return w;
}

// A waypoint added and linked into the root.
U16 u16Linked(const char* name, BOOLEAN bLocked = FALSE, S32 x = 1000, U8 status = WP_STATUS_PERMANENT) {
  const WAYPOINT w = tWaypoint(name, bLocked, status, x);
  const U16 id = T_NAV_TWR_nAddWaypoint(&w, TRUE);
  // EXPECT rather than ASSERT: a failed add is reported, but the id, possibly NAV_NONE_ID, is
  // still linked and returned.
  EXPECT_NE(id, NAV_NONE_ID);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), id));
  return id;
}

// Builds a group header with no body yet and a date offset by the name's length, so "G", "BB" and
// "CCC" get different contents. The new group is then linked into parent, so its id appears in the
// parent's chain, where Links and the collection find it.
U16 u16NewGroup(const char* name, U16 parent, BOOLEAN bLocked = FALSE) {
  GROUP_HEADER h;
  memset(&h, 0, sizeof h);
  h.vSetStatus(WP_STATUS_GROUP_HEADER);
  h.vSetWpNotShared(bLocked);
  h.u8Icon = 2;
  h.u32DateTime = 0x5C000000u + (U32)strlen(name);
  h.u16ParentIndex = parent;
  h.u16FirstBodyIndex = NAV_NONE_ID;
  strncpy(h.sName, name, sizeof h.sName);
  const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
  EXPECT_NE(id, NAV_NONE_ID);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, id));
  return id;
}

// Both accessors dereference T_NAV_pGetGroupSlot without a null check, so they are only used for
// ids that still hold a slot; the reference reflects later changes to that slot.
const GROUP_HEADER& tHeader(U16 id) { return T_NAV_pGetGroupSlot(id)->tHeader; }
const GROUP_BODY& tBody(U16 id) { return T_NAV_pGetGroupSlot(id)->tBody; }

// The links of a chain from its first body, in order (bodies met twice end
// it; the root's shared part ends at 0xCFFF).
std::vector<U16> Links(U16 first, std::vector<U16>* bodies = nullptr) {
  std::vector<U16> out, seen;
  // The walk ends at NAV_NONE_ID, or at ROOT_LOCKED when it started elsewhere. So Links(0xC001)
  // yields only the root's shared links, while Links(ROOT_LOCKED) walks the locked part to its
  // end.
  for (U16 b = first; b != NAV_NONE_ID && (b != ROOT_LOCKED || b == first);) {
    // A body met a second time ends the walk, so a chain damaged into a loop, as later cases
    // build, still terminates with each body's links taken once.
    if (std::find(seen.begin(), seen.end(), b) != seen.end()) break;
    seen.push_back(b);
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(b);
    // An id that gives no slot ends the walk with what was gathered so far.
    if (s == nullptr) break;
    // Empty entries (NAV_NONE_ID) are skipped, so the result holds only real links, in body order.
    for (U16 e : s->tBody.u16Item)
      if (e != NAV_NONE_ID) out.push_back(e);
    b = s->tBody.u16NextIndex;
  }
  // The visited bodies are handed back on request so a case can count how many bodies a chain
  // uses.
  if (bodies != nullptr) *bodies = seen;
  return out;
}

int Count(const std::vector<U16>& v, U16 x) { return (int)std::count(v.begin(), v.end(), x); }

// Collection always starts from the root, so only what the root reaches, directly or through
// groups and routes, is kept.
void vCollect() { T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup()); }

// Each slot is one file in the wpts folder named by its decimal slot number; for example,
// bFile(2999) checks for ".../wpts/2999".
bool bFile(unsigned slot) { return fs::exists(Dir("wpts") + "/" + std::to_string(slot)); }

// Every test starts from an empty store and clears the autopilot deletion queue before the
// start-up runs. The root, its shared body and its locked body are therefore freshly built.
class Groups : public EmptyStore {
 protected:
  void SetUp() override {
    EmptyStore::SetUp();
    T_NAV_GROUP_vInitKeelarDeleteData();
    vReload();
  }
};

// ------------------------------------------------------------ the edge cases, one fixture tree each

TEST_F(Groups, EdgeCases) {
  // Each case is a name and a check. The loop at the end calls SetUp before every check, so no
  // case sees another's store, and SCOPED_TRACE names the one that fails.
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"a first start builds the root at slot 0, its shared body at 1 and its locked body at 2999",
       [] {
         // On a first start the root takes id 0xC000, is also the default group, and is published
         // under SNDG. The root and its two bodies each have a file and count as group slots, of
         // which only the root is visible.
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         EXPECT_EQ(root, 0xC000);
         EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
         const GROUP_HEADER& h = tHeader(root);
         EXPECT_EQ(h.u8Bits, WP_STATUS_GROUP_HEADER);
         EXPECT_EQ(h.u16ParentIndex, NAV_NONE_ID);
         EXPECT_STREQ(std::string(h.sName, 12).c_str(), "Home");
         EXPECT_EQ(h.u16FirstBodyIndex, 0xC001);
         EXPECT_EQ(tBody(0xC001).u16NextIndex, ROOT_LOCKED);
         // The locked body's slot 2999, read through the waypoint table, shows the same 0x91
         // status bits that a second locked body carries in the next case.
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(2999)->u8Bits, 0x91);
         EXPECT_EQ(tBody(ROOT_LOCKED).u16NextIndex, NAV_NONE_ID);
         U32 sndg = 0;
         EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SNDG"), &sndg));
         EXPECT_EQ(sndg, root);
         EXPECT_TRUE(bFile(0) && bFile(1) && bFile(2999));
         EXPECT_EQ(T_NAV_TWR_nGetGroupTotalCount(), 3);
         EXPECT_EQ(T_NAV_TWR_nGetGroupVisibleCount(), 1);
       }},
      {"12 locked links grow a second locked body; the shared part keeps 0xCFFF",
       [] {
         // Thirteen locked waypoints with x from 100 to 112. The first locked body takes ids[0] to
         // ids[11], and ids[12] opens a new body chained after ROOT_LOCKED; the shared body still
         // points at ROOT_LOCKED and holds nothing.
         std::vector<U16> ids;
         for (int i = 0; i < 13; ++i) ids.push_back(u16Linked(("L" + std::to_string(i)).c_str(), TRUE, 100 + i));
         const GROUP_BODY& first = tBody(ROOT_LOCKED);
         ASSERT_NE(first.u16NextIndex, NAV_NONE_ID);
         const GROUP_BODY& second = tBody(first.u16NextIndex);
         EXPECT_EQ(second.u8Bits, 0x91);
         EXPECT_EQ(second.u16Item[0], ids[12]);
         EXPECT_EQ(second.u16NextIndex, NAV_NONE_ID);
         EXPECT_EQ(tBody(0xC001).u16NextIndex, ROOT_LOCKED);
         EXPECT_EQ(Links(ROOT_LOCKED), ids);
         EXPECT_TRUE(Links(0xC001).empty());
       }},
      {"13 shared links grow a second shared body that takes over 0xCFFF",
       [] {
         // Thirteen shared waypoints need two shared bodies. The second, now the last of the
         // shared part, carries the link to ROOT_LOCKED and is itself marked shared.
         std::vector<U16> ids;
         for (int i = 0; i < 13; ++i) ids.push_back(u16Linked(("S" + std::to_string(i)).c_str(), FALSE, 100 + i));
         std::vector<U16> bodies;
         EXPECT_EQ(Links(0xC001, &bodies).size(), 13u);
         ASSERT_EQ(bodies.size(), 2u);
         EXPECT_EQ(tBody(bodies[1]).u16NextIndex, ROOT_LOCKED);
         EXPECT_FALSE(tBody(bodies[1]).bWpNotShared());
       }},
      {"the last link of a group's only body frees the body; the root's shared body stays",
       [] {
         // G gets one waypoint and so one body. Removing that link frees the body and its file and
         // clears the header. The root's shared body 0xC001 stays even after its last links, w and
         // G, are removed, and a second removal of w fails.
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         const U16 g = u16NewGroup("G", root);
         const U16 w = u16Linked("W");
         ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w));
         const U16 body = tHeader(g).u16FirstBodyIndex;
         EXPECT_EQ(tHeader(g).u16ParentIndex, root);
         ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(g, w));
         EXPECT_EQ(tHeader(g).u16FirstBodyIndex, NAV_NONE_ID);
         EXPECT_EQ(T_NAV_pGetGroupSlot(body), nullptr);
         EXPECT_FALSE(bFile(NAV_u16GroupSlot(body)));
         ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, w));
         ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, g));
         EXPECT_EQ(tHeader(root).u16FirstBodyIndex, 0xC001);
         EXPECT_NE(T_NAV_pGetGroupSlot(0xC001), nullptr);
         EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLink(root, w));
       }},
      {"linking the root, a group into itself or an item twice is refused",
       [] {
         // The refusals, in order: the root is linked nowhere, a group is never linked into
         // itself, w is already in the root from u16Linked, a twin in another slot has the same
         // bytes, and NAV_NONE_ID names nothing.
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         const U16 g = u16NewGroup("G", root);
         EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, root));
         EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, g));
         const U16 w = u16Linked("W");
         EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root, w));
         // Another slot with the same content is refused too.
         const WAYPOINT copy = *T_NAV_TWR_pGetWaypoint(w);
         const U16 twin = T_NAV_TWR_nAddWaypoint(&copy, TRUE);
         EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root, twin));
         EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root, NAV_NONE_ID));
       }},
      {"storing a body that links itself is refused with a note",
       [] {
         // Copies of both root bodies, with u16NextIndex pointing at themselves, are refused by
         // bSetGroupSlot. The stored shared body keeps its link to ROOT_LOCKED.
         GROUP_SLOT b = *T_NAV_pGetGroupSlot(0xC001);
         b.tBody.u16NextIndex = 0xC001;
         EXPECT_FALSE(T_NAV_bSetGroupSlot(0xC001, &b));
         b = *T_NAV_pGetGroupSlot(ROOT_LOCKED);
         b.tBody.u16NextIndex = ROOT_LOCKED;
         EXPECT_FALSE(T_NAV_bSetGroupSlot(0xC000 | 2999, &b));
         EXPECT_EQ(T_NAV_pGetGroupSlot(0xDFFF), nullptr);
         EXPECT_EQ(tBody(0xC001).u16NextIndex, ROOT_LOCKED);
       }},
      {"byte-identical waypoints in slots 5 and 9 merge into 5 in every group and route",
       [] {
         // On a fresh store the root is slot 0, its shared body slot 1 and G slot 2, so the seven
         // waypoints (x 10 to 16) take slots 3 to 9, and slot 5 holds x = 12. Slot 9 is then
         // overwritten with slot 5's record, making the two equal in their first 28 bytes.
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         const U16 g = u16NewGroup("G", root);  // slot 2
         std::vector<U16> ids;
         for (int i = 0; i < 7; ++i) ids.push_back(u16Linked(("W" + std::to_string(i)).c_str(), FALSE, 10 + i));
         ASSERT_EQ(ids.front(), 3);
         ASSERT_EQ(ids.back(), 9);
         const WAYPOINT five = *T_NAV_TWR_pGetWaypoint(5);
         T_NAV_vSaveWaypoint(9, &five, FALSE, FALSE);
         ASSERT_EQ(memcmp(T_NAV_TWR_pGetWaypoint(5), T_NAV_TWR_pGetWaypoint(9), 28), 0);
         // The group links 9 directly (its content check sees 5 first, so
         // link 9 before 5), and 5 through the same group again.
         GROUP_SLOT body;
         memset(&body, 0, sizeof body);
         // G links 9 through bAddLink. Entry 1 of its body is then written to 5 directly, past the
         // same-content refusal, so G holds both twins.
         ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, 9));
         GROUP_SLOT gb = *T_NAV_pGetGroupSlot(tHeader(g).u16FirstBodyIndex);
         gb.tBody.u16Item[1] = 5;
         ASSERT_TRUE(T_NAV_bSetGroupSlot(tHeader(g).u16FirstBodyIndex, &gb));
         // The route 3, 9, 4 is linked into the root, so slot 9 is also reached through a route.
         ROUTE r;
         memset(&r, 0, sizeof r);
         r.vSetCount(3);
         r.u32DateTime = 0x5B000000u;
         strcpy(r.sName, "R");
         r.anWaypoint[0] = 3;
         r.anWaypoint[1] = 9;
         r.anWaypoint[2] = 4;
         const U16 route = T_NAV_nAddRoute(&r);
         ASSERT_NE(route, NAV_NONE_ID);
         ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, NAV_u16MakeRouteId(route)));
         // After the collection slot 9 is free and has no file, G links only 5, the root's chain
         // holds 5 once and 9 never, and the route's second point names 5.
         vCollect();
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(9)->u8Status(), WP_STATUS_FREE);
         EXPECT_FALSE(bFile(9));
         EXPECT_EQ(Links(tHeader(g).u16FirstBodyIndex), std::vector<U16>{5});
         const std::vector<U16> rootLinks = Links(tHeader(root).u16FirstBodyIndex);
         EXPECT_EQ(Count(rootLinks, 5), 1);
         EXPECT_EQ(Count(rootLinks, 9), 0);
         EXPECT_EQ(T_NAV_pGetRoute(route)->anWaypoint[1], 5);
       }},
      {"a group linked from two parents keeps its first link",
       [] {
         // C is made under A. Entry 1 of B's body, which exists because X was linked first, is
         // overwritten with C to give C a second parent. After collection C stays in A once, is
         // gone from B, and keeps its slot.
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         const U16 a = u16NewGroup("A", root);
         const U16 b = u16NewGroup("BB", root);
         const U16 c = u16NewGroup("CCC", a);
         // A second link to C from B, written as a damaged store would hold it.
         ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, u16Linked("X")));
         GROUP_SLOT bb = *T_NAV_pGetGroupSlot(tHeader(b).u16FirstBodyIndex);
         bb.tBody.u16Item[1] = c;
         ASSERT_TRUE(T_NAV_bSetGroupSlot(tHeader(b).u16FirstBodyIndex, &bb));
         vCollect();
         EXPECT_EQ(Count(Links(tHeader(a).u16FirstBodyIndex), c), 1);
         EXPECT_EQ(Count(Links(tHeader(b).u16FirstBodyIndex), c), 0);
         EXPECT_NE(T_NAV_pGetGroupSlot(c), nullptr);
       }},
      {"temporary waypoints survive, unlinked and linked-only-by-route ones follow their route",
       [] {
         // Three waypoints, none linked to the root: a temporary one, a permanent one linked
         // nowhere, and one reached only through a route linked to the root. The first collection
         // keeps the temporary and the routed ones and frees the loose one. Once the route is
         // unlinked, the next collection frees the routed waypoint and leaves the route with no
         // points.
         const WAYPOINT t = tWaypoint("TEMP", FALSE, WP_STATUS_TEMPORARY, 7);
         const U16 temp = T_NAV_TWR_nAddWaypoint(&t, TRUE);
         const WAYPOINT u = tWaypoint("LOOSE", FALSE, WP_STATUS_PERMANENT, 8);
         const U16 loose = T_NAV_TWR_nAddWaypoint(&u, TRUE);
         const WAYPOINT v = tWaypoint("INROUTE", FALSE, WP_STATUS_PERMANENT, 9);
         const U16 inRoute = T_NAV_TWR_nAddWaypoint(&v, TRUE);
         ROUTE r;
         memset(&r, 0, sizeof r);
         r.vSetCount(1);
         r.u32DateTime = 0x5B000001u;
         r.anWaypoint[0] = inRoute;
         const U16 route = T_NAV_nAddRoute(&r);
         ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_u16MakeRouteId(route)));
         vCollect();
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(temp)->u8Status(), WP_STATUS_TEMPORARY);
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(loose)->u8Status(), WP_STATUS_FREE);
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(inRoute)->u8Status(), WP_STATUS_PERMANENT);
         EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(inRoute));
         ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_u16MakeRouteId(route)));
         vCollect();
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(inRoute)->u8Status(), WP_STATUS_FREE);
         EXPECT_EQ(T_NAV_pGetRoute(route)->nCount(), 0u);
       }},
      {"with the autopilot connected a permanent waypoint is queued once, a man-overboard one deleted",
       [] {
         // IPUF set TRUE is the state the case name calls a connected autopilot. Collecting twice
         // shows the permanent waypoint is queued only once, while the man-overboard one is freed
         // at once.
         H_DATABASE_bUpdateValueBoolean(FCID("IPUF"), TRUE, P_NORMAL);
         const WAYPOINT p = tWaypoint("P", FALSE, WP_STATUS_PERMANENT, 1);
         const U16 perm = T_NAV_TWR_nAddWaypoint(&p, TRUE);
         const WAYPOINT m = tWaypoint("MOB", FALSE, WP_STATUS_MOB, 2);
         const U16 mob = T_NAV_TWR_nAddWaypoint(&m, TRUE);
         vCollect();
         vCollect();
         const U16* queued = nullptr;
         ASSERT_EQ(T_NAV_GROUP_u16GetKeelarWaypointsQueued(&queued), 1);
         EXPECT_EQ(queued[0], perm);
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(perm)->u8Status(), WP_STATUS_PERMANENT);
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(mob)->u8Status(), WP_STATUS_FREE);
         // The hook lambda captures nothing, so it reports through a static. It frees both arrays
         // it is given and records 0xEEEE for any call other than exactly one waypoint.
         static U16 s_u16Sent = 0;
         s_u16Sent = 0;
         U_KEELAR_vDeleteWptsSternixs_Install([](U16 n, U16* w, U16, U16* s) {
           s_u16Sent = n == 1 && w != nullptr ? w[0] : 0xEEEE;
           free(w);
           free(s);
         });
         // Sending hands the queue to the hook, which receives perm, and leaves the queue empty;
         // the hook is removed before the checks.
         T_NAV_GROUP_vSendNavDataBeingDeletedToKeelar();
         U_KEELAR_vDeleteWptsSternixs_Install(nullptr);
         EXPECT_EQ(s_u16Sent, perm);
         EXPECT_EQ(T_NAV_GROUP_u16GetKeelarWaypointsQueued(nullptr), 0);
       }},
      {"a waypoint in a route of a hidden group is in a group, not in a visible one",
       [] {
         // G is hidden by setting the header's hide flag and storing it with bModifyGroup. w is
         // never linked directly, only through a route in G, so it counts as in a group but not in
         // a visible one.
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         const U16 g = u16NewGroup("HID", root);
         GROUP_HEADER h = tHeader(g);
         h.vSetHide(TRUE);
         ASSERT_TRUE(T_NAV_GROUP_DATA_bModifyGroup(g, &h));
         const WAYPOINT v = tWaypoint("V", FALSE, WP_STATUS_PERMANENT, 9);
         const U16 w = T_NAV_TWR_nAddWaypoint(&v, TRUE);
         ROUTE r;
         memset(&r, 0, sizeof r);
         r.vSetCount(1);
         r.u32DateTime = 1;
         r.anWaypoint[0] = w;
         const U16 route = T_NAV_nAddRoute(&r);
         ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, NAV_u16MakeRouteId(route)));
         EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(w));
         EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(w));
       }},
      {"a route of 50 refuses a 51st; the waypoint already last is refused, after another accepted",
       [] {
         // The route starts as [a]. Adding a again is refused because it would repeat the last
         // point; b gives [a, b], and a is then accepted. The loop adds 47 alternating points (odd
         // i gives b) to reach 50, and a 51st is refused. Removing a drops its first occurrence,
         // leaving 49 points starting with b.
         const U16 a = u16Linked("A", FALSE, 1), b = u16Linked("B", FALSE, 2);
         ROUTE r;
         memset(&r, 0, sizeof r);
         r.vSetCount(1);
         r.u32DateTime = 1;
         r.anWaypoint[0] = a;
         const U16 route = NAV_u16MakeRouteId(T_NAV_nAddRoute(&r));
         EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(route, a));
         EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(route, b));
         EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(route, a));
         for (int i = 3; i < 50; ++i) ASSERT_TRUE(T_NAV_GROUP_DATA_bRouteAddLink(route, i % 2 ? b : a)) << i;
         EXPECT_EQ(T_NAV_pGetRoute(NAV_u16RouteIndex(route))->nCount(), 50u);
         EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLink(route, b));
         EXPECT_TRUE(T_NAV_GROUP_DATA_bRouteRemoveLink(route, a));
         EXPECT_EQ(T_NAV_pGetRoute(NAV_u16RouteIndex(route))->nCount(), 49u);
         EXPECT_EQ(T_NAV_pGetRoute(NAV_u16RouteIndex(route))->anWaypoint[0], b);
       }},
      {"bulk linking a list whose items are all linked changes nothing",
       [] {
         // A and B already sit in the root's shared body, so linking both again in bulk returns
         // TRUE and leaves the body's first 28 bytes as they were.
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         const U16 ids[] = {u16Linked("A", FALSE, 1), u16Linked("B", FALSE, 2)};
         const GROUP_SLOT before = *T_NAV_pGetGroupSlot(0xC001);
         EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLinks(root, ids, 2));
         EXPECT_EQ(memcmp(&before, T_NAV_pGetGroupSlot(0xC001), 28), 0);
       }},
      {"a chain that turns back below the root is cut and the collection ends",
       [] {
         // Fourteen links into LOOP need two bodies; the second is then written to lead back to
         // the first. The collection cuts that link instead of looping. Afterwards lookups in LOOP
         // still end: an unknown id and an absent waypoint are not found, ids[13] from the second
         // body is found, and no linked waypoint was freed.
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         const U16 g = u16NewGroup("LOOP", root);
         std::vector<U16> ids;
         for (int i = 0; i < 14; ++i) {
           ids.push_back(u16Linked(("I" + std::to_string(i)).c_str(), FALSE, 50 + i));
           ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, ids.back()));
         }
         const U16 first = tHeader(g).u16FirstBodyIndex;
         const U16 second = tBody(first).u16NextIndex;
         GROUP_SLOT s = *T_NAV_pGetGroupSlot(second);
         s.tBody.u16NextIndex = first;  // the second body leads back to the first
         ASSERT_TRUE(T_NAV_bSetGroupSlot(second, &s));
         vCollect();
         EXPECT_EQ(tBody(second).u16NextIndex, NAV_NONE_ID);
         EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(g, 0x0BBB));
         WAYPOINT none = tWaypoint("NOPE", FALSE, WP_STATUS_PERMANENT, 4444);
         EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &none, g), NAV_NONE_ID);
         EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, T_NAV_TWR_pGetWaypoint(ids[13]), g), ids[13]);
         for (U16 id : ids) EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->u8Status(), WP_STATUS_PERMANENT);
       }},
      {"a loop of bodies in a membership walk ends after the step limit",
       [] {
         // b2 is allocated under the same lock vReload takes, then b1 and b2 are written to point
         // at each other. bIsInGroup stops, reports not found, and returns a step count above
         // NAV_GROUP_STEP_LIMIT.
         const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
         const U16 g = u16NewGroup("SPIN", root);
         ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, u16Linked("A")));
         const U16 b1 = tHeader(g).u16FirstBodyIndex;
         L_MUTEX_LockWait(RES_NAV_DATA);
         const U16 b2 = T_NAV_nAllocGroupSlot(FALSE);
         L_MUTEX_Unlock(RES_NAV_DATA);
         GROUP_SLOT s = *T_NAV_pGetGroupSlot(b1);
         s.tBody.u16NextIndex = b2;
         ASSERT_TRUE(T_NAV_bSetGroupSlot(b1, &s));
         s.tBody.u16NextIndex = b1;
         ASSERT_TRUE(T_NAV_bSetGroupSlot(b2, &s));
         S32 steps = 0;
         EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInGroup(g, 0x0BBB, &steps));
         EXPECT_GT(steps, NAV_GROUP_STEP_LIMIT);
       }},
  };
  // TEST_F has already run SetUp once; the loop runs it again before each case so every check
  // meets a fresh root.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.check();
  }
}

// ------------------------------------------------------------ start-up

TEST_F(Groups, AStoreWrittenWithoutGroupsIsLinkedIntoANewRootAndKeptAtTheNextStart) {
  // The flash is erased and set up again, then item files are written with the test's own byte
  // layout, not the store's structs. The start-up thus meets waypoints and a route with no group
  // tree.
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  // Slot 0 holds a waypoint: the root goes to the lowest free slot.
  Write(Dir("wpts") + "/0", Item(2, 3, 0, Waypoint(0x01, 1, 0, 11, 100, 100, "WP001")));
  Write(Dir("wpts") + "/1", Item(2, 3, 1, Waypoint(0x03, 1, 0, 12, 200, 200, "MOB")));
  Write(Dir("wpts") + "/2998", Item(2, 3, 2998, Waypoint(0x81, 1, 0, 13, 300, 300, "LOCKED")));
  Write(Dir("wpts") + "/5", Item(2, 3, 5, Waypoint(0x01, 1, 0, 14, 400, 400, "INROUTE")));
  Write(Dir("routes") + "/0", Item(3, 3, 0, Route(2, 99, "R", {0, 5})));
  // With slots 0 and 1 taken, the root goes to slot 2, id 0xC002. The shared waypoints 0, 1 and 5
  // and route 0 are linked in that order into its shared chain, and the locked waypoint 2998 into
  // the locked one.
  vReload();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  EXPECT_EQ(root, 0xC002);
  EXPECT_EQ(tBody(ROOT_LOCKED).u8Bits, 0x91);
  EXPECT_EQ(Links(tHeader(root).u16FirstBodyIndex), (std::vector<U16>{0, 1, 5, NAV_u16MakeRouteId(0)}));
  EXPECT_EQ(Links(ROOT_LOCKED), std::vector<U16>{2998});
  // The next start finds the root and deletes nothing the rebuild linked.
  vReload();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), root);
  for (U16 s : {0, 1, 5, 2998}) EXPECT_NE(T_NAV_TWR_pGetWaypoint(s)->u8Status(), WP_STATUS_FREE) << s;
  EXPECT_EQ(T_NAV_pGetRoute(0)->nCount(), 2u);
  // After the second start there are three shared waypoints (0, 1, 5) and one locked one (2998).
  EXPECT_EQ(T_NAV_TWR_s16GetSharedWaypoints(), 3);
  EXPECT_EQ(T_NAV_TWR_s16GetLockedWaypoints(), 1);
}

// Each case sets SUID or leaves it out, with a model (SMDL) and a serial (SENU). 320 and 1984 are
// kept; 1000 and 0 are made again, as is a missing SUID. The made values follow ((model·2^32 +
// serial) mod 31 + 1)·64: serial 30 gives 31·64 = 1984, and model 1 with serial 0 gives (4 + 1)·64
// = 320, since 2^32 mod 31 is 4.
TEST_F(Groups, TheUnitNumberIsAValidSuidOrMadeFromModelAndSerial) {
  const struct {
    bool haveSuid;
    U32 suid, smdl, senu, expect;
  } cases[] = {
      {true, 5 << 6, 0, 0, 5 << 6},
      {true, 1984, 0, 0, 1984},
      {false, 0, 0, 31, 64},            // (31 mod 31 + 1) * 64
      {true, 1000, 0, 30, 31 * 64},     // not a multiple of 64: made again
      {true, 0, 1, 0, ((((1ull << 32) % 31) + 1) * 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suid);
    // Each case starts from a fresh database in the normal-run state, so no SUID from an earlier
    // case leaks in. The start-up then writes the id back to SUID and sets CGRP to 1.
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    if (c.haveSuid) H_DATABASE_bUpdateValueU32(FCID("SUID"), c.suid, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), c.smdl, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SENU"), c.senu, P_NORMAL);
    vReload();
    EXPECT_EQ(T_NAV_GROUP_DATA_u16Getu7UnitID(), c.expect);
    U32 suid = 0, cgrp = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SUID"), &suid));
    EXPECT_EQ(suid, c.expect);
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CGRP"), &cgrp));
    EXPECT_EQ(cgrp, 1u);
  }
}

}  // namespace
