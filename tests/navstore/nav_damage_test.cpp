// A damaged store at start: the flash files are damaged by hand as a
// failing card or a kill would leave them, and the store is loaded again.
// Damage costs at most the damaged item: what a cut chain or a flipped link
// no longer reaches is kept and linked into the root, and only plainly
// impossible files (a temporary waypoint, a position off the chart, a file
// claiming another file's slot) are removed, each with its trace line.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "tests/navstore/nav_file_helpers.h"
#include "tests/navstore/nav_store_fixture.h"
#include "tests/navstore/nav_tree_walk.h"
#include "tests/support/db_test_env.h"

namespace fs = std::filesystem;
using namespace navfile;

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

// Loads the store as a start does; the trace it wrote.
std::string Reload() {
  testing::internal::CaptureStdout();
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  return testing::internal::GetCapturedStdout();
}

U16 u16Waypoint(const char* name, S32 x, U16 group) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(WP_STATUS_PERMANENT);
  w.u8Icon = 3;
  w.u32DateTime = 0x5A000000u + (U32)x;
  w.pt = POINT{x, x / 2};
  strncpy(w.sName, name, sizeof w.sName);
  const U16 id = T_NAV_TWR_nAddWaypoint(&w, TRUE);
  EXPECT_NE(id, NAV_NONE_ID);
  if (group != NAV_NONE_ID) EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
  return id;
}

U16 u16Group(const char* name, U16 parent) {
  GROUP_HEADER h;
  memset(&h, 0, sizeof h);
  h.vSetStatus(WP_STATUS_GROUP_HEADER);
  h.u8Icon = 2;
  h.u32DateTime = 0x5C000000u;
  h.u16ParentIndex = parent;
  h.u16FirstBodyIndex = NAV_NONE_ID;
  strncpy(h.sName, name, sizeof h.sName);
  const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
  EXPECT_NE(id, NAV_NONE_ID);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, id));
  return id;
}

U16 u16Route(const char* name, const std::vector<U16>& points, U16 group) {
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount((U32)points.size());
  r.u32DateTime = 0x5B000000u;
  strncpy(r.sName, name, sizeof r.sName);
  std::copy(points.begin(), points.end(), r.anWaypoint);
  const U16 index = T_NAV_nAddRoute(&r);
  EXPECT_LT(index, NAV_ROUTES);
  const U16 id = NAV_u16MakeRouteId(index);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
  return id;
}

U16 u16Track(const char* name, U16 group) {
  static TRACK t;
  memset(&t, 0, sizeof t);
  t.sHeader.u16Count = 2;
  t.sHeader.ptFirst = POINT{1000, 2000};
  t.aDelta[0] = TRACK_DELTA_DEPTH_TRIPLE{5, -7, 100};
  t.sHeader.ptLast = POINT{1005, 1993};
  const U16 slot = T_NAV_nAddTrack(&t, 0x5D000000u, name, TRUE);
  EXPECT_LT(slot, NAV_TRACKS);
  const U16 id = (U16)(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
  return id;
}

std::string SlotFile(U16 id) { return Dir("wpts") + "/" + std::to_string(id & 0x0FFF); }

// The store every case starts from: the root holds W1, group G and track
// T; G holds W2, W3 in its first body, twelve more in a second body, and
// route R over W4, W5 (linked nowhere else).
struct Store {
  U16 root, g, w1, w2, w3, w4, w5, r, t;
  std::vector<U16> many;
};

Store tBuild() {
  Store s;
  s.root = T_NAV_GROUP_DATA_nGetRootGroup();
  s.w1 = u16Waypoint("W1", 100, s.root);
  s.g = u16Group("G", s.root);
  s.w2 = u16Waypoint("W2", 200, s.g);
  s.w3 = u16Waypoint("W3", 300, s.g);
  s.w4 = u16Waypoint("W4", 400, NAV_NONE_ID);
  s.w5 = u16Waypoint("W5", 500, NAV_NONE_ID);
  s.r = u16Route("R", {s.w4, s.w5}, s.g);
  for (int i = 0; i < 12; ++i) s.many.push_back(u16Waypoint(("M" + std::to_string(i)).c_str(), 600 + i, s.g));
  s.t = u16Track("T", s.root);
  return s;
}

// Every item of the store is still there and reached from the root.
void vExpectAllKept(const Store& s) {
  const std::set<U16> reach = navtree::Reachable();
  std::vector<U16> items{s.g, s.w1, s.w2, s.w3, s.w4, s.w5, s.r, s.t};
  items.insert(items.end(), s.many.begin(), s.many.end());
  for (U16 id : items) EXPECT_TRUE(reach.count(id)) << std::hex << id;
  for (U16 w : {s.w1, s.w2, s.w3, s.w4, s.w5}) EXPECT_EQ(T_NAV_TWR_pGetWaypoint(w)->u8Status(), WP_STATUS_PERMANENT);
  for (U16 w : s.many) EXPECT_EQ(T_NAV_TWR_pGetWaypoint(w)->u8Status(), WP_STATUS_PERMANENT);
  EXPECT_EQ(T_NAV_pGetRoute(NAV_u16RouteIndex(s.r))->nCount(), 2u);
  EXPECT_NE(T_NAV_pGetTrackHeader(s.t & 0x3F)->u16Count, 0);
}

bool bHas(const std::string& trace, const std::string& line) { return trace.find(line) != std::string::npos; }

std::string Hex(U16 v) {
  char b[8];
  snprintf(b, sizeof b, "%04X", (unsigned)v);
  return b;
}

// Rewrites the 16-bit field at a record offset of a slot's file.
void vPatch16(U16 slotId, size_t recordOffset, U16 value) {
  std::vector<U8> b = Read(SlotFile(slotId));
  ASSERT_GE(b.size(), 36u);
  Put16(b, 8 + recordOffset, value);
  Write(SlotFile(slotId), b);
}

class DamagedStore : public EmptyStore {
 protected:
  void SetUp() override {
    EmptyStore::SetUp();
    (void)Reload();
  }
};

TEST_F(DamagedStore, ChainDamageKeepsAndRelinksWhatItNoLongerReaches) {
  const struct {
    const char* name;
    std::function<void(const Store&)> damage;
    std::function<void(const Store&, const std::string&)> check;
  } cases[] = {
      {"G's first body missing: its links come back under the root, G is kept empty",
       [](const Store& s) { fs::remove(SlotFile(T_NAV_pGetGroupSlot(s.g)->tHeader.u16FirstBodyIndex)); },
       [](const Store& s, const std::string& trace) {
         EXPECT_EQ(T_NAV_pGetGroupSlot(s.g)->tHeader.u16FirstBodyIndex, NAV_NONE_ID);
         EXPECT_TRUE(bHas(trace, "NAV: group " + Hex(s.g) + ": first body ")) << trace;
         // W2, W3, R and the twelve of the second body; R brings W4 and W5.
         EXPECT_TRUE(bHas(trace, "NAV: damaged group chains: kept and linked 0 groups, 14 waypoints, 1 routes, "
                                 "0 tracks and 0 recorded tracks"))
             << trace;
       }},
      {"a flipped bit in the root's link to W1 and to T: both kept and linked again",
       [](const Store& s) {
         const U16 body = T_NAV_pGetGroupSlot(s.root)->tHeader.u16FirstBodyIndex;
         const GROUP_BODY& b = T_NAV_pGetGroupSlot(body)->tBody;
         for (size_t i = 0; i < 12; ++i) {
           if (b.u16Item[i] == s.w1) vPatch16(body, 4 + 2 * i, (U16)(s.w1 | 0x0400));
           if (b.u16Item[i] == s.t) vPatch16(body, 4 + 2 * i, (U16)(s.t ^ 0x0400));
         }
       },
       [](const Store& s, const std::string& trace) {
         EXPECT_TRUE(bHas(trace, "link " + Hex((U16)(s.w1 | 0x0400)) + " names no item, emptied")) << trace;
         EXPECT_TRUE(bHas(trace, "NAV: track " + std::to_string(s.t & 0x3F) + " is linked only under another unit's number"))
             << trace;
         EXPECT_TRUE(bHas(trace, "kept and linked 0 groups, 1 waypoints, 0 routes, 1 tracks")) << trace;
       }},
      {"G's first body naming itself: the chain is cut there, the second body's links come back",
       [](const Store& s) {
         const U16 first = T_NAV_pGetGroupSlot(s.g)->tHeader.u16FirstBodyIndex;
         vPatch16(first, 2, first);
       },
       [](const Store& s, const std::string& trace) {
         const U16 first = T_NAV_pGetGroupSlot(s.g)->tHeader.u16FirstBodyIndex;
         EXPECT_EQ(T_NAV_pGetGroupSlot(first)->tBody.u16NextIndex, NAV_NONE_ID);
         EXPECT_TRUE(bHas(trace, "body " + Hex(first) + " names itself as its next body")) << trace;
         EXPECT_TRUE(bHas(trace, "kept and linked 0 groups, ")) << trace;
       }},
      {"the root's link to G flipped: G comes back into the root with all it holds",
       [](const Store& s) {
         const U16 body = T_NAV_pGetGroupSlot(s.root)->tHeader.u16FirstBodyIndex;
         const GROUP_BODY& b = T_NAV_pGetGroupSlot(body)->tBody;
         for (size_t i = 0; i < 12; ++i)
           if (b.u16Item[i] == s.g) vPatch16(body, 4 + 2 * i, 0xC000 | 2990);
       },
       [](const Store& s, const std::string& trace) {
         EXPECT_TRUE(bHas(trace, "NAV: group " + Hex(s.g) + " kept and linked into " + Hex(s.root))) << trace;
         EXPECT_TRUE(bHas(trace, "kept and linked 1 groups, 0 waypoints, 0 routes")) << trace;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const Store s = tBuild();
    c.damage(s);
    const std::string trace = Reload();
    vExpectAllKept(s);
    c.check(s, trace);
    // The next start finds a sound tree: nothing more to mend or delete.
    const std::string again = Reload();
    EXPECT_FALSE(bHas(again, "damaged")) << again;
    vExpectAllKept(s);
  }
}

TEST_F(DamagedStore, WithoutDamageAnUnlinkedItemIsStillCollected) {
  const Store s = tBuild();
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(s.root, s.w1));
  const std::string trace = Reload();
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(s.w1)->u8Status(), WP_STATUS_FREE);
  EXPECT_FALSE(bHas(trace, "damaged")) << trace;
}

// Without a fix time (no GPS yet) a new waypoint and route take the unit's
// own clock: they are linked like any other and kept over every start.
TEST_F(DamagedStore, ItemsStoredWithoutAFixTimeAreKept) {
  U32 idtm = 0;
  ASSERT_FALSE(H_DATABASE_bFetchU32(FCID("IDTM"), &idtm));
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(WP_STATUS_PERMANENT);
  w.u8Icon = 3;
  w.pt = POINT{700, 350};
  strncpy(w.sName, "NOFIX", sizeof w.sName);
  const U16 wp = T_NAV_TWR_nAddWaypoint(&w, TRUE);
  ASSERT_NE(wp, NAV_NONE_ID);
  EXPECT_NE(T_NAV_TWR_pGetWaypoint(wp)->u32DateTime, 0u);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, wp));
  const U16 other = u16Waypoint("OTHER", 800, NAV_NONE_ID);
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount(2);
  strncpy(r.sName, "NOFIX", sizeof r.sName);
  r.anWaypoint[0] = wp;
  r.anWaypoint[1] = other;
  const U16 index = T_NAV_nAddRoute(&r);
  ASSERT_LT(index, NAV_ROUTES);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, NAV_u16MakeRouteId(index)));
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const std::string trace = Reload();
    EXPECT_EQ(T_NAV_TWR_pGetWaypoint(wp)->u8Status(), WP_STATUS_PERMANENT) << trace;
    EXPECT_EQ(T_NAV_pGetRoute(index)->nCount(), 2u) << trace;
    const std::set<U16> reach = navtree::Reachable();
    EXPECT_TRUE(reach.count(wp)) << trace;
    EXPECT_TRUE(reach.count(NAV_u16MakeRouteId(index))) << trace;
  }
}

TEST_F(DamagedStore, ImpossibleFilesAreRemovedWithTheirReason) {
  const struct {
    const char* name;
    std::function<void(const Store&)> damage;
    std::string file, reason;
    std::function<void(const Store&)> check;
  } cases[] = {
      {"a file claiming W2's slot: W2's own file wins, the claimant goes",
       [](const Store& s) {
         Write(Dir("wpts") + "/2500", Item(2, 3, s.w2, Waypoint(0x01, 3, 0, 77, 900, 450, "STRAY")));
       },
       "/usr/tessix/wpts/2500", "claims slot ",
       [](const Store& s) {
         EXPECT_STREQ(std::string(T_NAV_TWR_pGetWaypoint(s.w2)->sName, 12).c_str(), "W2");
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(2500)->u8Status(), WP_STATUS_FREE);
       }},
      {"a temporary waypoint in flash",
       [](const Store&) { Write(Dir("wpts") + "/2400", Item(2, 3, 2400, Waypoint(0x02, 3, 0, 78, 900, 450, "TMP"))); },
       "/usr/tessix/wpts/2400", "temporary waypoint",
       [](const Store&) { EXPECT_EQ(T_NAV_TWR_pGetWaypoint(2400)->u8Status(), WP_STATUS_FREE); }},
      {"a waypoint at x = 2^30",
       [](const Store&) {
         Write(Dir("wpts") + "/2401", Item(2, 3, 2401, Waypoint(0x01, 3, 0, 79, 1 << 30, 450, "FAR")));
       },
       "/usr/tessix/wpts/2401", "position off the chart",
       [](const Store&) { EXPECT_EQ(T_NAV_TWR_pGetWaypoint(2401)->u8Status(), WP_STATUS_FREE); }},
      {"a waypoint at y = 2^28",
       [](const Store&) {
         Write(Dir("wpts") + "/2402", Item(2, 3, 2402, Waypoint(0x01, 3, 0, 80, 5, 1 << 28, "NORTH")));
       },
       "/usr/tessix/wpts/2402", "position off the chart",
       [](const Store&) { EXPECT_EQ(T_NAV_TWR_pGetWaypoint(2402)->u8Status(), WP_STATUS_FREE); }},
      {"a track starting at x = 2^30",
       [](const Store& s) {
         const std::string path = Dir("tracks") + "/" + std::to_string(s.t & 0x3F);
         std::vector<U8> b = Read(path);
         Put32(b, 8 + 8, 1u << 30);  // the first point's x
         Write(path, b);
       },
       "/usr/tessix/tracks/0", "position off the chart",
       [](const Store& s) { EXPECT_EQ(T_NAV_pGetTrackHeader(s.t & 0x3F)->u16Count, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const Store s = tBuild();
    c.damage(s);
    const std::string trace = Reload();
    EXPECT_TRUE(bHas(trace, "NAV: " + c.file + " removed: " + c.reason)) << trace;
    EXPECT_FALSE(fs::exists(PLATFORM_sResolvePath(c.file.c_str())));
    c.check(s);
    for (U16 w : {s.w1, s.w2, s.w3, s.w4, s.w5}) EXPECT_EQ(T_NAV_TWR_pGetWaypoint(w)->u8Status(), WP_STATUS_PERMANENT);
    EXPECT_EQ(T_NAV_pGetRoute(NAV_u16RouteIndex(s.r))->anWaypoint[0], s.w4);
  }
}

}  // namespace

namespace {

// A store without a group tree whose only items are locked waypoints at the
// low end of the table (one in slot 0) and a locked route over them: the
// start moves the waypoints up into the locked part, the route follows
// them, and the root built in the freed low end links everything.
TEST_F(DamagedStore, LockedWaypointsAtTheLowEndMakeRoomForTheRoot) {
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  const U8 kLocked = 0x80 | WP_STATUS_PERMANENT;
  Write(Dir("wpts") + "/0", Item(2, 3, 0, Waypoint(kLocked, 3, 0, 0x5A000001u, 100, 50, "LOCK0")));
  Write(Dir("wpts") + "/1", Item(2, 3, 1, Waypoint(kLocked, 3, 0, 0x5A000002u, 200, 100, "LOCK1")));
  Write(Dir("routes") + "/49", Item(3, 3, 49, Route(2u | 0x80000000u, 0x5B000000u, "LR", {0, 1})));
  const std::string trace = Reload();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_NE(root, NAV_NONE_ID) << trace;
  EXPECT_FALSE(T_NAV_pGetGroupSlot(root)->tHeader.bWpNotShared());
  EXPECT_TRUE(bHas(trace, "NAV: locked waypoint of slot 0 moved to slot ")) << trace;
  EXPECT_TRUE(bHas(trace, "NAV: locked waypoint of slot 1 moved to slot ")) << trace;
  const std::set<U16> reach = navtree::Reachable();
  std::vector<std::string> kept;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s);
    if (w->u8Status() != WP_STATUS_PERMANENT) continue;
    kept.push_back(std::string(w->sName, strnlen(w->sName, 12)));
    EXPECT_TRUE(w->bWpNotShared()) << s;
    EXPECT_TRUE(reach.count(s)) << s;
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"LOCK1", "LOCK0"}));
  const ROUTE* r = T_NAV_pGetRoute(49);
  ASSERT_EQ(r->nCount(), 2u);
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(r->anWaypoint[0])->sName, "LOCK0");
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(r->anWaypoint[1])->sName, "LOCK1");
  EXPECT_TRUE(reach.count(NAV_u16MakeRouteId(49)));
  // What the start moved is on flash: the next start finds the same tree.
  const std::string again = Reload();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), root) << again;
  EXPECT_FALSE(bHas(again, "moved to slot")) << again;
}

}  // namespace

namespace {

// A store without a group tree holding a full route (50 points) without a
// date: the tree built at start links it like every other route it holds.
TEST_F(DamagedStore, AFullRouteWithoutADateIsLinkedWhenTheTreeIsBuilt) {
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  Write(Dir("wpts") + "/5", Item(2, 3, 5, Waypoint(WP_STATUS_PERMANENT, 3, 0, 0x5A000001u, 100, 50, "P")));
  Write(Dir("routes") + "/0", Item(3, 3, 0, Route(50, 0, "FULL", std::vector<U16>(50, 5))));
  const std::string built = Reload();
  ASSERT_EQ(T_NAV_pGetRoute(0)->nCount(), 50u) << built;
  EXPECT_TRUE(navtree::Reachable().count(NAV_u16MakeRouteId(0))) << built;
  // The route the tree took in is still there at the starts after.
  for (int start = 2; start <= 3; ++start) {
    SCOPED_TRACE(start);
    const std::string trace = Reload();
    EXPECT_EQ(T_NAV_pGetRoute(0)->nCount(), 50u) << trace;
    EXPECT_TRUE(navtree::Reachable().count(NAV_u16MakeRouteId(0))) << trace;
    EXPECT_FALSE(bHas(trace, "names no item")) << trace;
  }
}

}  // namespace
