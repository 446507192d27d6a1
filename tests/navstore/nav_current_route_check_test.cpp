// Whether the route being navigated may take a stored route's points: only
// a route one point shorter than the travelled one (its start point) is
// looked at; its temporary points, taken as permanent, must equal the stored
// route's points in their places, its other points must be the same
// waypoints, and at least one point must be temporary.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_twr.h"
#include "tests/navstore/nav_store_fixture.h"

namespace {

ROUTE s_current;
void CopyCurrent(ROUTE* pRoute) { *pRoute = s_current; }

WAYPOINT Point(int n, U8 status) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(status);
  w.u32DateTime = 0x5B000000u + (U32)n;
  w.pt.x = n * 300;
  w.pt.y = n * 70;
  snprintf(w.sName, sizeof w.sName, "R%d", n);
  return w;
}

ROUTE Route(const std::vector<U16>& ids) {
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount((U32)ids.size());
  for (size_t i = 0; i < ids.size(); ++i) r.anWaypoint[i] = ids[i];
  return r;
}

class CurrentRouteCheck : public EmptyStore {
 protected:
  void SetUp() override {
    EmptyStore::SetUp();
    LoadAsAtStart();
    T_NAV_vCopyCurrentRoute_Install(&CopyCurrent);
  }
  void TearDown() override { T_NAV_vCopyCurrentRoute_Install(nullptr); }
  // Written straight into the slot (memory only).
  static U16 Put(U16 slot, const WAYPOINT& w) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    *T_NAV_TWR_pGetWaypoint(slot) = w;
    L_MUTEX_Unlock(RES_NAV_DATA);
    return slot;
  }
};

TEST_F(CurrentRouteCheck, TakesOnlyARouteStandingInForTemporaryPoints) {
  const U16 p1 = Put(10, Point(1, WP_STATUS_PERMANENT)), p2 = Put(11, Point(2, WP_STATUS_PERMANENT));
  const U16 start = Put(20, Point(9, WP_STATUS_TEMPORARY));
  const U16 t1 = Put(21, Point(1, WP_STATUS_TEMPORARY));  // p1's content, travelled
  WAYPOINT other = Point(1, WP_STATUS_TEMPORARY);
  other.sName[0] = 'X';
  const U16 t1Other = Put(22, other);
  const U16 q2 = Put(23, Point(5, WP_STATUS_PERMANENT));  // a permanent point that differs
  const ROUTE stored = Route({p1, p2});
  struct CASE {
    const char* name;
    std::vector<U16> current;
    BOOLEAN expected;
  } cases[] = {
      {"nothing travelled", {}, FALSE},
      {"another length", {start, t1}, FALSE},
      {"equal temporary point", {start, t1, p2}, TRUE},
      {"no temporary point", {start, p1, p2}, FALSE},
      {"no temporary point, other waypoints of the same length", {start, q2, p1}, FALSE},
      {"another permanent point", {start, t1, q2}, FALSE},
      {"differing temporary point", {start, t1Other, p2}, FALSE},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    s_current = Route(c.current);
    EXPECT_EQ(T_NAV_bCheckCurrentRoute(&stored), c.expected);
    EXPECT_EQ(T_NAV_TWR_pGetWaypoint(t1)->u8Status(), WP_STATUS_TEMPORARY) << "the travelled point stays temporary";
  }
  EXPECT_EQ(T_NAV_bCheckCurrentRoute(nullptr), FALSE);
}

}  // namespace
