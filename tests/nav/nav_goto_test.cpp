// A go-to followed through a scripted series of fixes: the published
// bearing and distance against an independent rhumb-line solver
// (GeographicLib's RhumbSolve), the cross-track error's size and side, the
// time to go, and the arrival alarm with its route step five ticks later.
#include <stdio.h>

#include <cmath>
#include <string>

#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

struct Rhumb {
  double a, b, c;
};

// One line of RhumbSolve: direct (lat lon azi s -> lat2 lon2) or inverse
// (-i: lat1 lon1 lat2 lon2 -> azi s).
Rhumb Solve(const char* args, double p1, double p2, double p3, double p4) {
  char cmd[256];
  snprintf(cmd, sizeof cmd, "echo %.12f %.12f %.12f %.12f | RhumbSolve %s -p 9", p1, p2, p3, p4, args);
  FILE* f = popen(cmd, "r");
  Rhumb r{NAN, NAN, NAN};
  if (f == nullptr) return r;
  if (fscanf(f, "%lf %lf %lf", &r.a, &r.b, &r.c) < 2) r = {NAN, NAN, NAN};
  pclose(f);
  return r;
}
POSITION Along(POSITION from, double azi, double metres) {
  const Rhumb r = Solve("", from.lat, from.lon, azi, metres);
  return {r.a, r.b};
}
Rhumb Inverse(POSITION a, POSITION b) { return Solve("-i", a.lat, a.lon, b.lat, b.lon); }

}  // namespace

class GoTo : public NavFixture {};

TEST_F(GoTo, FollowsTheRhumbLineAndEndsOnArrival) {
  ASSERT_EQ(system("RhumbSolve --version > /dev/null 2>&1"), 0) << "RhumbSolve (geographiclib-tools) is needed";
  const double legAzi = 60.0;
  const POSITION start{50.68, -1.05};
  const POSITION destDeg = Along(start, legAzi, 5000.0);
  const U16 dest = AddWaypoint("LAKE", Mercator(destDeg.lat, destDeg.lon));
  ASSERT_NE(dest, NAV_NONE_ID);

  Fix(Mercator(start.lat, start.lon), 2.0f, (F32)legAzi);
  ASSERT_TRUE(T_NAV_bStartCurrentRouteWithWaypt(dest));
  const U16 origin = (U16)U32Key("IOWP");
  EXPECT_EQ(U32Key("INIP"), 1u);
  EXPECT_EQ(U32Key("IDWP"), dest);
  ASSERT_EQ(Status(origin), WP_STATUS_TEMPORARY);
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(origin)->sName, "START");
  EXPECT_NEAR(FloatKey("ITRK"), legAzi, 0.05);
  EXPECT_EQ(T_NAV_ALARM_pcLastNote(), std::string("Navigation started toward waypoint LAKE"));

  // Along the leg, 80 m to starboard, heading 10 degrees off the leg.
  int compared = 0;
  for (double d = 0.0; d <= 3000.0; d += 250.0) {
    const POSITION boatDeg = Along(Along(start, legAzi, d), legAzi + 90.0, 80.0);
    const POINT boat = Mercator(boatDeg.lat, boatDeg.lon);
    const POSITION fixDeg = Degrees(boat);  // the fix as the unit holds it
    Fix(boat, 2.5f, (F32)(legAzi + 10.0));
    Tick();
    const Rhumb ref = Inverse(fixDeg, destDeg);
    if (ref.b < 2000.0) break;
    SCOPED_TRACE("along " + std::to_string(d) + " m");
    ++compared;
    const double brg = FloatKey("IBRG"), dtg = FloatKey("IDTG");
    EXPECT_NEAR(std::remainder(brg - ref.a, 360.0), 0.0, 0.05);
    EXPECT_NEAR(dtg, ref.b, ref.b * 0.006);
    const double xte = std::sin((FloatKey("ITRK") - ref.a) * M_PI / 180.0) * ref.b;
    EXPECT_GT(FloatKey("IXTE"), 0.0f) << "the boat is to starboard of the leg";
    EXPECT_NEAR(FloatKey("IXTE"), xte, std::fabs(xte) * 0.006 + 1.0);
    const double dcv = 2.5 * std::cos((legAzi + 10.0 - brg) * M_PI / 180.0);
    EXPECT_NEAR(FloatKey("IDCV"), dcv, 1e-4);
    EXPECT_NEAR(S32Key("ITTG"), (double)std::lrint(dtg / FloatKey("IDCV")), 1.0);
    EXPECT_FALSE(BoolKey("IACE"));
    EXPECT_TRUE(Alarms().empty());
  }
  EXPECT_GE(compared, 8);

  // Inside the arrival distance (50 m): the arrival alarm, then five ticks
  // later its clear and the end of the go-to.
  Fix(Mercator(Along(start, legAzi, 4970.0).lat, Along(start, legAzi, 4970.0).lon), 2.5f, (F32)legAzi);
  Tick();
  EXPECT_TRUE(BoolKey("IACE"));
  EXPECT_EQ(Alarms(), std::vector<std::string>{"+22 Arrival Alarm"});
  for (int i = 1; i <= 4; ++i) {
    Tick();
    EXPECT_TRUE(Alarms().empty()) << "tick " << i;
    EXPECT_EQ(U32Key("INIP"), 1u);
  }
  Tick();
  EXPECT_EQ(Alarms(), std::vector<std::string>{"-22"});
  EXPECT_EQ(U32Key("INIP"), 0u);
  EXPECT_EQ(s_CurrentRoute.nCount(), 0u);
  EXPECT_EQ(Status(origin), WP_STATUS_FREE) << "the temporary START waypoint is deleted";
  EXPECT_EQ(Status(dest), WP_STATUS_PERMANENT);
  EXPECT_FALSE(T_NAV_ALARM_bArrivalPending());
  // Nothing navigated: no further alarm.
  Tick();
  EXPECT_TRUE(Alarms().empty());
}

TEST_F(GoTo, ArrivalAtAnIntermediatePointStartsTheNextLeg) {
  const POSITION start{50.68, -1.05};
  const POSITION aDeg = Along(start, 0.0, 1000.0);
  const POSITION bDeg = Along(aDeg, 90.0, 1000.0);
  const U16 a = AddWaypoint("A", Mercator(aDeg.lat, aDeg.lon));
  const U16 b = AddWaypoint("B", Mercator(bDeg.lat, bDeg.lon));
  Fix(Mercator(start.lat, start.lon), 2.0f, 0.0f);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(a));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(b));
  EXPECT_EQ(s_CurrentRoute.nCount(), 3u);
  EXPECT_EQ(T_NAV_ALARM_pcLastNote(), std::string("Waypoint B added to the current route"));

  const POINT nearA = Mercator(Along(aDeg, 180.0, 20.0).lat, Along(aDeg, 180.0, 20.0).lon);
  Fix(nearA, 2.0f, 0.0f);
  Tick();
  EXPECT_EQ(Alarms(), std::vector<std::string>{"+22 Arrival Alarm"});
  const U32 when = U32Key("IDTM");
  T_NAV_vArrivalAlarmCancelled();  // the user's dismissal steps at once
  EXPECT_EQ(U32Key("INIP"), 2u);
  EXPECT_EQ(U32Key("IOWP"), a);
  EXPECT_EQ(U32Key("IDWP"), b);
  EXPECT_EQ(s_ptOWT.x, nearA.x);
  EXPECT_EQ(s_ptOWT.y, nearA.y);
  EXPECT_EQ(s_u32TimeOWT, when);
  EXPECT_NEAR(FloatKey("ITRK"), 90.0, 0.05);
  for (int i = 0; i < 6; ++i) Tick();
  EXPECT_TRUE(Alarms().empty()) << "a dismissed alarm is not cleared again at its expiry";
}
