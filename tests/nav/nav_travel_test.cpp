// Travelling saved routes: the points loaded, INIP and the note, from a
// point forward and in reverse, "Reverse" after a travel from a point, a
// route too long for the current route, a route loaded behind a given origin
// and the autopilot's turn at the last point.
#include <string>
#include <vector>

#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_travel.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

// Each test gets a fresh fixture: SetUp clears the travel state and puts the boat at 45°N 93°W,
// and Route adds waypoints 0.01° apart to the north of it, so every loaded route runs straight
// north or south past the boat.
class Travel : public NavFixture {
protected:
  void SetUp() override {
    NavFixture::SetUp();
    SetBool("IPNE", FALSE);
    // CCRT of -1 stands for no saved route being travelled; later checks expect the route's index
    // after a successful travel and -1 after a refusal or for a route not in the store.
    H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), -1, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
    // Cleared each time so a test does not start with the middle-waypoint index or the reverse and
    // shortened flags that an earlier travel set.
    s_s32MiddleWPIndex = -1;
    s_bInitialTravelBackwards = FALSE;
    s_bShortenedRoute = FALSE;
    Fix(Mercator(45.0, -93.0), 0.0f, 0.0f);
  }
  // A saved route of n waypoints north of the boat; its index.
  U16 Route(U32 n, const char *name = "RIVER") {
    // Zeroing the whole ROUTE leaves every waypoint slot past n as 0.
    ROUTE r;
    memset(&r, 0, sizeof r);
    strncpy(r.sName, name, sizeof r.sName);
    for (U32 i = 0; i < n; ++i) {
      char wp[12];
      // Names are the route name plus the index, "RIVER0" to "RIVER3" for Route(4) or up to
      // "LONG49", each within the 12-byte buffer.
      snprintf(wp, sizeof wp, "%s%u", name, (unsigned)i);
      // Waypoint i stands at 45.01 + 0.01·i degrees, so for Route(4) the last one is at 45.04;
      // m_ids keeps the ids in saved order and grows with each call within a test.
      m_ids.push_back(AddWaypoint(wp, Mercator(45.01 + 0.01 * i, -93.0)));
      r.anWaypoint[i] = m_ids.back();
    }
    r.vSetCount(n);
    r.u32DateTime = 1;
    // The store's index of the new route, compared against NAV_NONE_ID for failure.
    return T_NAV_nAddRoute(&r);
  }
  // The current route after the origin.
  std::vector<U16> Loaded() const {
    std::vector<U16> v;
    // Slot 0 of the current route holds the origin, so the waypoints proper start at slot 1.
    for (U32 i = 1; i < s_CurrentRoute.nCount(); ++i)
      v.push_back(s_CurrentRoute.anWaypoint[i]);
    return v;
  }
  std::vector<U16> m_ids;
};

// Each case travels the same four-point route: the whole route is always loaded, five slots with
// the origin, and only INIP moves. Forward from 2 sets INIP 3, the slot of m_ids[2]; reverse from
// 2 loads m3, m2, m1, m0 and sets INIP 2, again the slot holding m_ids[2].
TEST_F(Travel, FromTheStartOrFromAPoint) {
  struct Case {
    U32 startAt;
    BOOLEAN reverse;
    U32 inip;
    bool reversed;
  } cases[] = {{0, FALSE, 1, false},
               {2, FALSE, 3, false},
               {2, TRUE, 2, true},
               {0, TRUE, 1, true}};
  const U16 route = Route(4);
  ASSERT_NE(route, NAV_NONE_ID);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.startAt) +
                 (c.reverse ? " reverse" : " forward"));
    // Emptied first so Clicked sees only this case's click.
    DrainClicks();
    T_NAV_vTravelSavedRoute(route, c.startAt, c.reverse);
    EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(s_CurrentRoute.nCount(), 5u);
    EXPECT_EQ(U32Key("INIP"), c.inip);
    EXPECT_EQ(S32Key("CCRT"), route);
    std::vector<U16> want(m_ids.begin(), m_ids.end());
    if (c.reversed)
      want.assign(m_ids.rbegin(), m_ids.rend());
    EXPECT_EQ(Loaded(), want);
    // IDWP names the waypoint in the slot INIP points at.
    EXPECT_EQ(U32Key("IDWP"), s_CurrentRoute.anWaypoint[c.inip]);
    EXPECT_EQ(T_NAV_ALARM_pcLastNote(),
              std::string("Navigation begun along route RIVER") +
                  (c.reverse ? " in reverse" : ""));
    // Reset between cases so each starts as SetUp leaves it.
    s_bShortenedRoute = FALSE;
  }
}

TEST_F(Travel, ReverseAfterAForwardTravelFromAPointLeadsBackToTheStart) {
  const U16 route = Route(4);
  // The cursor waypoint is m_ids[1], which sits in slot 2 once the route is loaded forward, hence
  // INIP 2.
  SetU32("ICWP", m_ids[1]);
  H_DATABASE_bUpdateEverythingS32(FCID("IRT0"), route, P_NORMAL, D_UNKNOWN,
                                  nullptr, DB_NO_TIMEOUT);
  T_NAV_vGoToRouteSlot(0, 0); // forward from the cursor waypoint, m = 1
  ASSERT_EQ(U32Key("INIP"), 2u);
  // On towards waypoint 2 (INIP 3), then "Reverse".
  SetU32("INIP", 3);
  T_NAV_vReverseRoute();
  // Reversing while heading for slot 3 turns back through waypoints 3, 2 and 1 and then ends at
  // the start the forward travel began from, s_s16RouteStartWPIndex, rather than at m_ids[0].
  std::vector<U16> want = {m_ids[3], m_ids[2], m_ids[1],
                           (U16)s_s16RouteStartWPIndex};
  EXPECT_EQ(Loaded(), want);
  EXPECT_EQ(S32Key("CCRT"), route);
}

// With INIP 1 there is no leg behind the boat to reverse onto, so navigation stops: INIP 0 and an
// empty current route.
TEST_F(Travel, ReverseOnTheFirstLegEndsNavigation) {
  const U16 route = Route(3);
  T_NAV_vTravelSavedRoute(route, 0, FALSE);
  ASSERT_EQ(U32Key("INIP"), 1u);
  T_NAV_vReverseRoute();
  EXPECT_EQ(U32Key("INIP"), 0u);
  EXPECT_EQ(s_CurrentRoute.nCount(), 0u);
}

TEST_F(Travel, RefusedWithoutAFixOrWhenTooLong) {
  // Fifty waypoints plus the origin exceed the current route's slots, so the travel is refused
  // with a bad click and CCRT stays -1.
  const U16 longRoute = Route(50, "LONG");
  DrainClicks();
  T_NAV_vTravelSavedRoute(longRoute, 0, FALSE);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(S32Key("CCRT"), -1) << "origin + 50 points do not fit";
  // An index past the store's routes is refused the same way.
  T_NAV_vTravelSavedRoute(NAV_ROUTES + 3, 0, FALSE); // no such route
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
}

// The positions in m_ids of the waypoints loaded after the origin.
std::vector<int> Positions(const std::vector<U16> &ids,
                           const std::vector<U16> &loaded) {
  std::vector<int> out;
  for (U16 id : loaded) {
    // -1 marks an id not in ids; with duplicates the last match wins, since the loop does not stop
    // at the first.
    int k = -1;
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id)
        k = (int)i;
    out.push_back(k);
  }
  return out;
}

POINT OriginPoint() {
  // Slot 0 is the origin; a missing waypoint gives (0, 0).
  const WAYPOINT *w = T_NAV_TWR_pGetWaypoint(s_CurrentRoute.anWaypoint[0]);
  return w != nullptr ? w->pt : POINT{0, 0};
}

// Read from the rows: a start index k from 1 to 4 begins at saved position k − 1, upwards forward
// and downwards in reverse, while 0 means the whole route; past the end, forward loads nothing but
// reverse loads the whole route. An origin with a zero x counts as none and the boat's fix is used
// instead; with neither origin nor fix nothing is loaded.
TEST_F(Travel, LoadedBehindAnOrigin) {
  const POINT boat = Mercator(45.0, -93.0);
  const POINT given = Mercator(44.99, -93.01);
  enum Origin { GIVEN, ZERO_X, NONE };
  struct Case {
    const char *what;
    U16 startNdx;
    BOOLEAN reverse;
    Origin origin;
    bool stored; // the route's own index, else 0xFFFF
    bool fix;
    std::vector<int> loaded; // positions in the saved route
  } cases[] = {
      {"forward from the start", 0, FALSE, GIVEN, true, true, {0, 1, 2, 3}},
      {"forward from position 1", 1, FALSE, GIVEN, true, true, {0, 1, 2, 3}},
      {"forward from position 2", 2, FALSE, GIVEN, true, true, {1, 2, 3}},
      {"forward beyond the end", 9, FALSE, GIVEN, true, true, {}},
      {"reverse, whole route", 0, TRUE, GIVEN, true, true, {3, 2, 1, 0}},
      {"reverse from 1: whole route", 1, TRUE, GIVEN, true, true, {3, 2, 1, 0}},
      {"reverse from 3: the third down", 3, TRUE, GIVEN, true, true, {2, 1, 0}},
      {"reverse beyond the end", 9, TRUE, GIVEN, true, true, {3, 2, 1, 0}},
      {"a zero coordinate: from the boat", 0, FALSE, ZERO_X, true, true,
       {0, 1, 2, 3}},
      {"no origin: from the boat", 2, FALSE, NONE, true, true, {1, 2, 3}},
      {"no origin and no fix: nothing", 0, FALSE, NONE, true, false, {}},
      {"no fix with an origin", 0, TRUE, GIVEN, true, false, {3, 2, 1, 0}},
      {"a route not in the store", 0, FALSE, GIVEN, false, true, {0, 1, 2, 3}},
  };
  const U16 route = Route(4);
  ASSERT_NE(route, NAV_NONE_ID);
  // A copy of the stored route; a case passes its index, or NAV_NONE_ID when stored is false, and
  // then the route still loads but CCRT stays -1 and s_pCurrentRoute null.
  const ROUTE saved = *T_NAV_pGetRoute(route);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fix)
      Fix(boat, 0.0f, 0.0f);
    else
      H_DATABASE_vDeleteEntry(FCID("ILAT"));
    // A marker note, so a case that loads nothing can be seen to write no start note.
    T_NAV_ALARM_vSetNavUIRawNoteWithTimeout("-", 1);
    POINT start = given;
    if (c.origin == ZERO_X)
      start.x = 0;
    T_NAV_vTravelRoute(&saved, c.stored ? route : NAV_NONE_ID, c.startNdx,
                       c.reverse, c.origin == NONE ? nullptr : &start);
    EXPECT_EQ(Positions(m_ids, Loaded()), c.loaded);
    EXPECT_EQ(S32Key("CCRT"), c.stored ? (S32)route : -1);
    EXPECT_EQ(s_pCurrentRoute, c.stored ? T_NAV_pGetRoute(route) : nullptr);
    EXPECT_EQ(s_bCurrentRouteIsInReverse, c.reverse);
    // An empty load leaves INIP 0 and the marker note.
    if (c.loaded.empty()) {
      EXPECT_EQ(U32Key("INIP"), 0u);
      EXPECT_STREQ(T_NAV_ALARM_pcLastNote(), "-") << "no note of a start";
      continue;
    }
    EXPECT_EQ(T_NAV_ALARM_pcLastNote(),
              std::string("Navigation begun along route RIVER") +
                  (c.reverse ? " in reverse" : ""));
    EXPECT_EQ(U32Key("INIP"), 1u);
    // INIP 1 makes the first loaded waypoint the destination.
    EXPECT_EQ(U32Key("IDWP"), m_ids[c.loaded[0]]);
    const POINT o = OriginPoint();
    // Only a GIVEN origin is used as is; ZERO_X and NONE take the boat's fix for slot 0.
    const POINT want = c.origin == GIVEN ? given : boat;
    EXPECT_EQ(o.x, want.x);
    EXPECT_EQ(o.y, want.y);
  }
}

TEST_F(Travel, AtTheLastPointTheAutopilotTurnsBack) {
  // Temporary waypoints, as an autopilot's route brings them, stay through
  // each turn.
  const U16 route = Route(4);
  for (U16 id : m_ids) {
    WAYPOINT *w = T_NAV_TWR_pGetWaypoint(id);
    ASSERT_NE(w, nullptr);
    w->vSetStatus(WP_STATUS_TEMPORARY);
  }
  const POINT start = Mercator(44.99, -93.01);
  // Loaded forward from a point south-west of the boat, so the turns start with all four
  // waypoints.
  T_NAV_vTravelRoute(T_NAV_pGetRoute(route), route, 0, FALSE, &start);
  ASSERT_EQ(Positions(m_ids, Loaded()), (std::vector<int>{0, 1, 2, 3}));
  struct Turn {
    double lat; // where the boat stands at the last point
    std::vector<int> loaded;
    bool reverse;
  } turns[] = {{45.0405, {2, 1, 0}, true}, {45.0095, {1, 2, 3}, false}};
  for (const Turn &t : turns) {
    SCOPED_TRACE(t.reverse ? "into reverse" : "forward again");
    const POINT boat = Mercator(t.lat, -93.0);
    Fix(boat, 0.0f, 0.0f);
    // INIP on the last slot is the boat at its last point.
    SetU32("INIP", s_CurrentRoute.nCount() - 1);
    T_NAV_vUnifiedNextRouteWaypoint(route);
    EXPECT_EQ(Positions(m_ids, Loaded()), t.loaded);
    EXPECT_EQ(s_bCurrentRouteIsInReverse, t.reverse ? TRUE : FALSE);
    EXPECT_EQ(U32Key("INIP"), 1u);
    EXPECT_EQ(S32Key("CCRT"), (S32)route);
    EXPECT_EQ(OriginPoint().y, boat.y) << "the new leg starts at the boat";
    for (U16 id : m_ids)
      EXPECT_EQ(Status(id), WP_STATUS_TEMPORARY) << "waypoint " << id;
  }
  // Before the last point the destination is skipped instead.
  SetU32("INIP", 1);
  T_NAV_vUnifiedNextRouteWaypoint(route);
  // From {1, 2, 3} with INIP 1 the waypoint at position 1 is dropped, leaving {2, 3}.
  EXPECT_EQ(Positions(m_ids, Loaded()), (std::vector<int>{2, 3}));
  // A saved route that is gone leaves the route as it was.
  SetU32("INIP", s_CurrentRoute.nCount() - 1);
  T_NAV_vUnifiedNextRouteWaypoint(NAV_ROUTES + 1);
  EXPECT_EQ(Positions(m_ids, Loaded()), (std::vector<int>{2, 3}));
  T_NAV_vTravelRoute(nullptr, route, 0, FALSE, &start); // nothing to load
  EXPECT_EQ(Positions(m_ids, Loaded()), (std::vector<int>{2, 3}));
}

} // namespace
