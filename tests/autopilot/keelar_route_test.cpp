// Routes and contours the autopilot starts: a route it follows (its points
// found or stored by the unified and temporary rules, a stored route with
// the same points taken as it is, one announced again while under way
// ignored, a record that does not hold together refused with nothing
// stored), its updates (a point dropped, replaced, added; the current route
// reloaded when it is no stored one), updates and follows refused with
// nothing changed, a point added during a hold, the hold that ends a route
// and the ones that keep it, the contours it follows and changes, and the
// request kept for the save question that a later one replaces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/autopilot/t_keelar_priv.h"
#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/nav/t_nav_current.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_keelar_store.h"
#include "source/navstore/t_nav_twr.h"
#include "tests/autopilot/keelar_test_env.h"
#include "tests/nav/nav_test_env.h"

namespace {

using namespace navtest;

constexpr double kLon = -93.0;

struct POINT_SPEC {
  const char* name;
  double lat;
};

GMSG_KELR_U_WAYPOINT Waypoint(const char* name, double lat, U8 status = WP_STATUS_PERMANENT) {
  GMSG_KELR_U_WAYPOINT g{};
  for (size_t i = 0; name[i] != '\0' && i < 12; ++i) g.uName[i] = (UCHAR16)name[i];
  g.u32DateTime = 1000;
  g.u8icon = 5;
  g.u8status = status;
  g.s32coordX = (S32)(kLon * 6000000);
  g.s32coordY = (S32)llround(lat * 6000000);
  return g;
}

// A route record over its own list of waypoint records.
struct ROUTE_RECORD {
  GMSG_KELR_U_ROUTE g{};
  std::vector<GMSG_KELR_U_WAYPOINT> points;
  ROUTE_RECORD(const char* name, const std::vector<POINT_SPEC>& specs, U32 flags = 0) {
    for (size_t i = 0; name[i] != '\0' && i < 20; ++i) g.uName[i] = (UCHAR16)name[i];
    for (const POINT_SPEC& p : specs) points.push_back(Waypoint(p.name, p.lat));
    g.u32commFlags = flags;
    g.u32Count = (U32)points.size();
    g.u32DateTime = 2000;
    g.u32TotalLengthFt = 1234;
    g.s32OriginPtX = (S32)(kLon * 6000000);
    g.s32OriginPtY = 45 * 6000000;
    g.daWaypts = DYNAMIC_ARRAY{(S32)points.size(), points.data()};
  }
};

bool IsWaypoint(const WAYPOINT* w) { return KEELAR_bIsWaypoint(w); }

std::string Name(U16 id) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  return w == nullptr ? "?" : std::string(w->sName, strnlen(w->sName, sizeof w->sName));
}

U8 Kind(U16 id) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  return IsWaypoint(w) ? w->u8Status() : 0;
}

int Waypoints() {
  int n = 0;
  for (U16 i = 0; i < NAV_WAYPOINTS; ++i) n += IsWaypoint(T_NAV_TWR_pGetWaypoint(i)) ? 1 : 0;
  return n;
}

int Routes() {
  int n = 0;
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    n += r != nullptr && r->nCount() > 0 ? 1 : 0;
  }
  return n;
}

// The names of the current route's points after its origin.
std::vector<std::string> CurrentNames() {
  std::vector<std::string> out;
  const ROUTE* r = T_NAV_vGetCurrentRoute();
  for (U32 i = 1; r != nullptr && i < r->nCount(); ++i) out.push_back(Name(r->anWaypoint[i]));
  return out;
}

std::vector<std::string> StoredNames(U16 index) {
  std::vector<std::string> out;
  const ROUTE* r = T_NAV_pGetRoute(index);
  for (U32 i = 0; r != nullptr && i < r->nCount(); ++i) out.push_back(Name(r->anWaypoint[i]));
  return out;
}

U16 Store(const char* name, double lat, U8 kind = WP_STATUS_PERMANENT) {
  WAYPOINT w{};
  const GMSG_KELR_U_WAYPOINT g = Waypoint(name, lat, kind);
  EXPECT_TRUE(T_KEELAR_bGmsgToWaypoint(&g, &w));
  return T_NAV_u16SaveWaypointFromKeelar(&w);
}

// Fills the waypoint table with temporary waypoints far off, then frees
// the last u32Free of them.
void FillTable(U32 u32Free) {
  std::vector<U16> ids;
  for (;;) {
    const U16 id = Store("FILL", 10.0 + 0.0001 * (double)ids.size(), WP_STATUS_TEMPORARY);
    if (id == NAV_NONE_ID) break;
    ids.push_back(id);
  }
  ASSERT_GE(ids.size(), (size_t)u32Free);
  for (U32 i = 0; i < u32Free; ++i) ASSERT_TRUE(T_NAV_bDeleteTemporaryWaypoint(ids[ids.size() - 1 - i]));
}

class KeelarRoute : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    SetS32Pos(45.0, kLon);
    Drain();
  }
  void TearDown() override {
    KEELAR_vStatusChange(KEELAR_STATUS_DISCONNECTED, 0);
    Drain();
    NavFixture::TearDown();
  }
  static void SetS32Pos(double lat, double lon) {
    const POINT p = Mercator(lat, lon);
    H_DATABASE_bUpdateEverythingS32(K("ILAT"), p.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(K("ILON"), p.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  static void Drain() {
    for (MBOX m : {M_NAV, M_KEELAR, M_MENU})
      while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
  }
  // A fresh start: the autopilot follows the five points A to E, stored
  // as a route (flags: unified, temporary 0x40000) at *pIndex.
  static void FollowFive(U32 u32Flags, U16* pIndex);
  static void Forget() {
    KEELAR_vStatusChange(KEELAR_STATUS_NAVIGATION_CANCELLED, 0);
    T_NAV_vEndNavigationNow();
    for (U16 i = 0; i < NAV_ROUTES; ++i)
      if (const ROUTE* r = T_NAV_pGetRoute(i); r != nullptr && r->nCount() > 0) T_NAV_vDeleteRouteSlot(i);
    for (U16 i = 0; i < NAV_WAYPOINTS; ++i)
      if (IsWaypoint(T_NAV_TWR_pGetWaypoint(i))) (void)T_NAV_bDeleteWaypoint(i, TRUE);
    Drain();
  }
};

const std::vector<POINT_SPEC> kFive = {{"A", 45.01}, {"B", 45.02}, {"C", 45.03}, {"D", 45.04}, {"E", 45.05}};

void KeelarRoute::FollowFive(U32 u32Flags, U16* pIndex) {
  Forget();
  ROUTE_RECORD r("TRIP", kFive, u32Flags);
  ASSERT_EQ(KEELAR_u32FollowRoute(&r.g), 1u);
  *pIndex = KEELAR_u16ActiveRouteIndex();
  ASSERT_NE(*pIndex, NAV_NONE_ID);
  ASSERT_EQ(KEELAR_bRouteTemporary(), (u32Flags & 0x40000) != 0);
}

// A route the autopilot follows: where its points come from, whether the
// route is stored, which way it goes; what is refused stores nothing.
TEST_F(KeelarRoute, FollowRoute) {
  struct CASE {
    const char* what;
    std::vector<POINT_SPEC> points;
    U32 flags;
    bool existing;  // points and route stored first
    U32 result;
    int stored;     // waypoints the follow stores
    std::vector<std::string> names;  // the current route after its origin ("" a name given by the store)
    U8 kind;        // of the last point
    bool temporary;
    U32 mode;
  } cases[] = {
      {"unknown points: temporary", kFive, 0, false, 1, 5, {"A", "B", "C", "D", "E"}, WP_STATUS_TEMPORARY, true, 7},
      {"the same as a stored route", kFive, 0, true, 1, 0, {"A", "B", "C", "D", "E"}, WP_STATUS_PERMANENT, false, 7},
      {"toward its start", {{"A", 45.01}, {"B", 45.02}}, 1, false, 1, 2, {"B", "A"}, WP_STATUS_TEMPORARY, true, 8},
      {"unified: unknown points permanent", {{"A", 45.01}, {"B", 45.02}}, 0x20000, false, 1, 2, {"A", "B"},
       WP_STATUS_PERMANENT, false, 7},
      {"unified: a Point on a named waypoint", {{"A", 45.01}, {"Point", 45.0}}, 0x20000, false, 1, 1, {"A", "HOME"},
       WP_STATUS_PERMANENT, false, 7},
      {"unified temporary: a Point on nothing", {{"A", 45.01}, {"Point", 45.06}}, 0x60000, false, 1, 2, {"A", ""},
       WP_STATUS_TEMPORARY, true, 7},
      {"a count other than its list", {{"A", 45.01}}, 0, false, 2, 0, {}, 0, false, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    const U16 home = Store("HOME", 45.0);
    ROUTE_RECORD r("TRIP", c.points, c.flags);
    if (std::string(c.what) == "a count other than its list") r.g.u32Count = 2;
    U16 index = NAV_NONE_ID;
    if (c.existing) {
      ROUTE mine{};
      strncpy(mine.sName, "MINE", sizeof mine.sName);
      for (const POINT_SPEC& p : c.points) {
        mine.anWaypoint[mine.nCount()] = Store(p.name, p.lat);
        mine.vSetCount(mine.nCount() + 1);
      }
      index = T_NAV_u16SaveRouteFromKeelar(&mine);
      ASSERT_NE(index, NAV_NONE_ID);
    }
    const int waypoints = Waypoints(), routes = Routes();
    EXPECT_EQ(KEELAR_u32FollowRoute(&r.g), c.result);
    EXPECT_EQ(Waypoints() - waypoints, c.stored);
    if (c.result != 1) {
      EXPECT_EQ(Routes(), routes);
      EXPECT_FALSE(KEELAR_bRouteActive());
      continue;
    }
    EXPECT_TRUE(KEELAR_bRouteActive());
    EXPECT_EQ(U32Key("IPMD"), c.mode);
    EXPECT_NE(U32Key("INIP"), 0u) << "navigating";
    EXPECT_EQ(KEELAR_bRouteTemporary(), c.temporary);
    if (c.existing) {
      EXPECT_EQ(KEELAR_u16ActiveRouteIndex(), index) << "the stored route taken";
      EXPECT_EQ(Routes(), routes);
    } else {
      EXPECT_NE(KEELAR_u16ActiveRouteIndex(), NAV_NONE_ID);
      EXPECT_EQ(Routes(), routes + 1);
      EXPECT_EQ(StoredNames(KEELAR_u16ActiveRouteIndex()).size(), c.points.size());
    }
    // "" stands for a name the store gives a point stored without one.
    const std::vector<std::string> names = CurrentNames();
    ASSERT_EQ(names.size(), c.names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      if (c.names[i].empty()) {
        EXPECT_NE(names[i], "Point");
      } else {
        EXPECT_EQ(names[i], c.names[i]);
      }
    }
    const ROUTE* cur = T_NAV_vGetCurrentRoute();
    ASSERT_NE(cur, nullptr);
    const U16 last = cur->anWaypoint[cur->nCount() - 1];
    EXPECT_EQ(Kind(last), c.kind);
    if (c.names.back() == "HOME") EXPECT_EQ(last, home);
  }
}

// A record of more than 50 points, or whose count is not its list's, is
// refused before anything is stored; a route announced again while one is
// under way changes nothing.
TEST_F(KeelarRoute, RecordsThatDoNotHoldTogetherAndAnnouncementsAgain) {
  std::vector<POINT_SPEC> many;
  for (int i = 0; i < 51; ++i) many.push_back({"P", 45.0 + 0.001 * (i + 1)});
  struct CASE {
    const char* what;
    U32 count;
    S32 members;
  } cases[] = {{"51 points", 51, 51}, {"count above the list", 3, 2}, {"count below the list", 1, 2},
               {"no list", 0, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    ROUTE_RECORD r("BAD", many);
    r.g.u32Count = c.count;
    r.g.daWaypts.nMembers = c.members;
    const int waypoints = Waypoints();
    EXPECT_FALSE(KEELAR_bRouteRecordFits(&r.g));
    EXPECT_EQ(KEELAR_u32FollowRoute(&r.g), 2u);
    EXPECT_EQ(Waypoints(), waypoints);
    EXPECT_EQ(Routes(), 0);
  }
  Forget();
  ROUTE_RECORD first("FIRST", {{"A", 45.01}, {"B", 45.02}});
  ASSERT_EQ(KEELAR_u32FollowRoute(&first.g), 1u);
  ROUTE_RECORD again("AGAIN", {{"X", 45.03}}, 0x4000);
  const int waypoints = Waypoints();
  EXPECT_EQ(KEELAR_u32FollowRoute(&again.g), 1u);
  EXPECT_EQ(Waypoints(), waypoints);
  EXPECT_EQ(CurrentNames(), (std::vector<std::string>{"A", "B"}));
  ROUTE_RECORD other("OTHER", {{"X", 45.03}});
  EXPECT_EQ(KEELAR_u32FollowRoute(&other.g), 1u) << "without bit 14 it replaces the route";
  EXPECT_EQ(CurrentNames(), (std::vector<std::string>{"X"}));
}

// Updates of a stored route: the same points, a point dropped (its
// waypoint deleted), an unknown "Point" in place of a temporary one (the
// name kept, the old one deleted), a point added; with no route under way
// an update starts one.
TEST_F(KeelarRoute, UpdatesOfAStoredRoute) {
  struct CASE {
    const char* what;
    std::vector<POINT_SPEC> update;
    std::vector<std::string> names;
    int waypoints;  // change of the store's waypoints
  } cases[] = {
      {"the same points", kFive, {"A", "B", "C", "D", "E"}, 0},
      {"the third dropped", {{"A", 45.01}, {"B", 45.02}, {"D", 45.04}, {"E", 45.05}}, {"A", "B", "D", "E"}, -1},
      {"a Point for the third", {{"A", 45.01}, {"B", 45.02}, {"Point", 45.035}, {"D", 45.04}, {"E", 45.05}},
       {"A", "B", "C", "D", "E"}, 0},
      {"a sixth added", {{"A", 45.01}, {"B", 45.02}, {"C", 45.03}, {"D", 45.04}, {"E", 45.05}, {"F", 45.06}},
       {"A", "B", "C", "D", "E", "F"}, 1},
      {"two dropped", {{"A", 45.01}, {"D", 45.04}, {"E", 45.05}}, {"A", "D", "E"}, -2},
      {"the last two dropped", {{"A", 45.01}, {"B", 45.02}, {"C", 45.03}}, {"A", "B", "C"}, -2},
      {"one dropped, one new", {{"A", 45.01}, {"B", 45.02}, {"D", 45.04}, {"E", 45.05}, {"G", 45.07}, {"H", 45.08}},
       {"A", "B", "D", "E", "G", "H"}, 1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    ROUTE_RECORD r("TRIP", kFive);
    ROUTE_RECORD u("TRIP", c.update);
    EXPECT_EQ(KEELAR_u32UpdateRoute(&r.g), 1u) << "with no route under way it is followed";
    ASSERT_TRUE(KEELAR_bRouteActive());
    const U16 index = KEELAR_u16ActiveRouteIndex();
    ASSERT_NE(index, NAV_NONE_ID);
    const int waypoints = Waypoints();
    EXPECT_EQ(KEELAR_u32UpdateRoute(&u.g), 1u);
    EXPECT_EQ(StoredNames(index), c.names);
    EXPECT_EQ(CurrentNames(), c.names);
    EXPECT_EQ(Waypoints() - waypoints, c.waypoints);
  }
}

// A point dropped from a route of the user's own waypoints leaves the
// waypoint stored (another route uses it too); only temporary ones go.
TEST_F(KeelarRoute, ADroppedPointOfTheUsersOwnStays) {
  Forget();
  ROUTE mine{}, other{};
  strncpy(mine.sName, "MINE", sizeof mine.sName);
  strncpy(other.sName, "OTHER", sizeof other.sName);
  for (const POINT_SPEC& p : kFive) {
    const U16 id = Store(p.name, p.lat);
    mine.anWaypoint[mine.nCount()] = id;
    mine.vSetCount(mine.nCount() + 1);
    if (std::string(p.name) >= "C") {
      other.anWaypoint[other.nCount()] = id;
      other.vSetCount(other.nCount() + 1);
    }
  }
  const U16 index = T_NAV_u16SaveRouteFromKeelar(&mine);
  const U16 otherIndex = T_NAV_u16SaveRouteFromKeelar(&other);
  ASSERT_NE(otherIndex, NAV_NONE_ID);
  const U16 c = mine.anWaypoint[2], e = mine.anWaypoint[4];
  ROUTE_RECORD r("MINE", kFive);
  ASSERT_EQ(KEELAR_u32FollowRoute(&r.g), 1u);
  ASSERT_EQ(KEELAR_u16ActiveRouteIndex(), index);
  const int waypoints = Waypoints();
  ROUTE_RECORD u("MINE", {{"A", 45.01}, {"B", 45.02}, {"D", 45.04}});
  EXPECT_EQ(KEELAR_u32UpdateRoute(&u.g), 1u);
  EXPECT_EQ(StoredNames(index), (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(Waypoints(), waypoints);
  EXPECT_EQ(Kind(c), WP_STATUS_PERMANENT);
  EXPECT_EQ(Kind(e), WP_STATUS_PERMANENT);
  EXPECT_EQ(StoredNames(otherIndex), (std::vector<std::string>{"C", "D", "E"}));
}

// What the store or the navigation cannot take is refused before anything
// changes: the route, its points and its kind stay as they were; a
// follow refused part way leaves none of its points stored.
TEST_F(KeelarRoute, RefusedRoutesChangeNothing) {
  std::vector<POINT_SPEC> fifty;
  for (int i = 0; i < 50; ++i) fifty.push_back({"P", 45.0 + 0.001 * (i + 1)});
  struct CASE {
    const char* what;
    std::vector<POINT_SPEC> update;
    U32 flags;
    U32 target;
    U32 free;  // waypoint slots left free (0: the table as it is)
  } cases[] = {
      {"50 points on a stored route", fifty, 0, 0, 0},
      {"a target past its end", {{"A", 45.01}, {"B", 45.02}, {"D", 45.04}}, 0, 9, 0},
      {"a temporary update whose point does not convert", {{"A", 45.01}, {"B", 95.0}}, 0x40000, 0, 0},
      {"two new temporary points, one free slot", {{"A", 45.01}, {"F", 45.06}, {"G", 45.07}}, 0x40000, 0, 1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    U16 index = NAV_NONE_ID;
    ASSERT_NO_FATAL_FAILURE(FollowFive(0x20000, &index));
    if (c.free > 0) FillTable(c.free);
    ROUTE_RECORD u("TRIP", c.update, c.flags);
    u.g.u32TargetPt = c.target;
    const int waypoints = Waypoints();
    EXPECT_EQ(KEELAR_u32UpdateRoute(&u.g), 2u);
    const std::vector<std::string> five = {"A", "B", "C", "D", "E"};
    EXPECT_EQ(StoredNames(index), five);
    EXPECT_EQ(CurrentNames(), five);
    EXPECT_EQ(Waypoints(), waypoints);
    EXPECT_TRUE(KEELAR_bRouteActive());
    EXPECT_FALSE(KEELAR_bRouteTemporary());
  }
  // A follow whose third point finds the table full.
  Forget();
  FillTable(2);
  const int waypoints = Waypoints();
  ROUTE_RECORD r("TRIP", kFive);
  EXPECT_EQ(KEELAR_u32FollowRoute(&r.g), 2u);
  EXPECT_EQ(Waypoints(), waypoints);
  EXPECT_FALSE(KEELAR_bRouteActive());
}

// A point added while the boat holds position and no route is under way
// makes a route of two points, the held waypoint and the new one; an
// update of that route (no stored one) compares from its second point and
// reloads the current route. A hold that starts during a route ends it.
TEST_F(KeelarRoute, APointAddedDuringAHoldAndTheHoldThatEndsARoute) {
  Forget();
  GMSG_KELR_U_WAYPOINT spot = Waypoint("HELD", 45.0);
  GMSG_INFO info{};
  info.pStructMsg = &spot;
  ASSERT_TRUE(T_KEELAR_bGmsgStartStayvo(M_KEELAR, &info, nullptr, nullptr));
  ASSERT_TRUE(KEELAR_bIsStayvoActive());
  const GMSG_KELR_U_WAYPOINT next = Waypoint("NEXT", 45.01);
  EXPECT_EQ(KEELAR_u32RouteAdd(&next), 1u);
  EXPECT_TRUE(KEELAR_bRouteActive());
  EXPECT_EQ(U32Key("IPMD"), 7u);
  EXPECT_EQ(CurrentNames(), (std::vector<std::string>{"HELD", "NEXT"}));
  EXPECT_EQ(KEELAR_u16ActiveRouteIndex(), NAV_NONE_ID) << "no stored route";
  const int waypoints = Waypoints();
  ROUTE_RECORD u("", {{"HELD", 45.0}, {"NEXT", 45.01}, {"LAST", 45.02}});
  EXPECT_EQ(KEELAR_u32UpdateRoute(&u.g), 1u);
  EXPECT_EQ(CurrentNames(), (std::vector<std::string>{"HELD", "NEXT", "LAST"}));
  EXPECT_EQ(Waypoints() - waypoints, 1);
  EXPECT_EQ(Routes(), 0) << "the current route only";

  // A hold during the route ends it.
  GMSG_KELR_U_WAYPOINT again = Waypoint("HOLD2", 45.015);
  info.pStructMsg = &again;
  ASSERT_TRUE(T_KEELAR_bGmsgStartStayvo(M_KEELAR, &info, nullptr, nullptr));
  EXPECT_FALSE(KEELAR_bRouteActive());
  EXPECT_EQ(U32Key("IPMD"), 3u);
  EXPECT_EQ(U32Key("INIP"), 0u) << "the route's navigation ended";
}

// A hold that only pauses the route, or that the full table refuses,
// leaves the route as it was, its stored route and kind known.
TEST_F(KeelarRoute, AHoldThatPausesOrIsRefusedKeepsTheRoute) {
  U16 index = NAV_NONE_ID;
  ASSERT_NO_FATAL_FAILURE(FollowFive(0x60000, &index));
  GMSG_KELR_U_WAYPOINT pause = Waypoint("PAUSE", 45.012);
  pause.u32commFlags = 0x200;
  GMSG_KELR_U_WAYPOINT full = Waypoint("FULL", 45.5);
  GMSG_INFO info{};
  for (GMSG_KELR_U_WAYPOINT* g : {&pause, &full}) {
    SCOPED_TRACE(g == &pause ? "paused" : "refused");
    if (g == &full) FillTable(0);
    info.pStructMsg = g;
    ASSERT_TRUE(T_KEELAR_bGmsgStartStayvo(M_KEELAR, &info, nullptr, nullptr));
    EXPECT_TRUE(KEELAR_bRouteActive());
    EXPECT_EQ(KEELAR_u16ActiveRouteIndex(), index);
    EXPECT_TRUE(KEELAR_bRouteTemporary());
  }
}

// The contour notice posted to the navigation task (its sub command, 0
// none); its track, of three points, freed.
int TakeContourNotice() {
  int sub = 0;
  while (void* p = L_MBOX_Receive(M_NAV)) {
    auto* m = static_cast<NAV_KEELAR_DATA_MSG*>(p);
    if (m->Header.Cmd == CMD_ID_NAV_KEELAR && m->eKlCmd == NAV_KEELAR_FTC && m->pData != nullptr) {
      sub = m->eKlSubCmd;
      auto* s = static_cast<STERNIX*>(m->pData);
      EXPECT_EQ(s->tHeader.nCount, 3u);
      H_MEMORY_vFree(s);
      m->pData = nullptr;
    }
    H_MEMORY_vDumpMail(p);
  }
  return sub;
}

// Contours the autopilot follows and changes; refused while navigation is
// not allowed.
TEST_F(KeelarRoute, ContoursFollowedAndChanged) {
  KEELAR_TEST_vRegister();
  ASSERT_TRUE(KEELAR_bNavAllowed());
  S32 words[6] = {(S32)(kLon * 6000000), 45 * 6000000, (S32)(kLon * 6000000) + 600, 45 * 6000000 + 400,
                  (S32)(kLon * 6000000) + 1200, 45 * 6000000 + 800};
  GMSG_KELR_U_STERNIX g{};
  const char* name = "15 ft contour";
  for (size_t i = 0; i < 12; ++i) g.uName[i] = (UCHAR16)name[i];
  g.u32ClosestPt = 1;
  g.u16bearing = 1234;  // 123.4 degrees
  g.s32OriginPtX = (S32)(kLon * 6000000);
  g.s32OriginPtY = 45 * 6000000;
  g.daPoints = DYNAMIC_ARRAY{6, words};
  // In command lockout: a follow and an update refused alike.
  KEELAR_vStatusChange(KEELAR_STATUS_COMMAND_LOCKOUT, 1);
  ASSERT_FALSE(KEELAR_bNavAllowed());
  EXPECT_EQ(KEELAR_u32FollowContour(&g), 2u);
  g.u32commFlags = 0x80;
  Drain();
  EXPECT_EQ(KEELAR_u32UpdateContour(&g), 2u);
  EXPECT_EQ(TakeContourNotice(), 0) << "nothing handed to the navigation task";
  g.u32commFlags = 0;
  KEELAR_vStatusChange(KEELAR_STATUS_COMMAND_LOCKOUT, 0);
  ASSERT_TRUE(KEELAR_bNavAllowed());
  Drain();
  EXPECT_EQ(KEELAR_u32FollowContour(&g), 1u);
  EXPECT_EQ(TakeContourNotice(), NAV_KL_FTC_NOTIFY_START);
  EXPECT_TRUE(KEELAR_bContourActive());
  EXPECT_FALSE(KEELAR_bContourInitiator());
  EXPECT_EQ(U32Key("IPMD"), 9u);
  POINT target{};
  KEELAR_vGetSternixTargetPt(&target);
  const POINT second = Mercator((45 * 6000000 + 400) / 6000000.0, ((S32)(kLon * 6000000) + 600) / 6000000.0);
  EXPECT_NEAR(target.x, second.x, 1);
  EXPECT_NEAR(target.y, second.y, 1);
  EXPECT_NEAR(FloatKey("IBRG"), dConvertToInternal(123, D_HEADING, U_DEG_TRUE), 1e-3);
  g.u32commFlags = 0x4000;
  EXPECT_EQ(KEELAR_u32FollowContour(&g), 1u) << "announced again";
  g.daPoints.nMembers = 5;
  g.u32commFlags = 0;
  EXPECT_EQ(KEELAR_u32FollowContour(&g), 2u) << "an odd count of point words";
  EXPECT_EQ(KEELAR_u32UpdateContour(&g), 2u);
  g.daPoints.nMembers = 6;
  // What each update hands to the navigation task: 0x80 before 0x20 before
  // 0x40, none of them nothing.
  struct CASE {
    U32 flags;
    int sub;  // 0: no notice
  } cases[] = {{0xA0, NAV_KL_FTC_NOTIFY_REVERSE},
               {0x20, NAV_KL_FTC_NOTIFY_EXTEND},
               {0x60, NAV_KL_FTC_NOTIFY_EXTEND},
               {0x40, NAV_KL_FTC_NOTIFY_NEW_OFFSET},
               {0x10, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.flags);
    Drain();
    g.u32commFlags = c.flags;
    EXPECT_EQ(KEELAR_u32UpdateContour(&g), 1u);
    EXPECT_EQ(TakeContourNotice(), c.sub);
  }
}

}  // namespace
