// The edges of the one-second update, the navigation alarms and notes, the
// current route and its ending, one case each on a fresh unit.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "source/nav/t_nav_mob.h"
#include "source/nav/t_nav_travel.h"
#include "source/serial/ais_targets.h"
#include "source/nav/t_nav_text.h"
#include "source/startup/startup_upcalls.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

// Boat at the origin, the destination DEST_NORTH metres (Mercator) due
// north: a go-to along course 0.
constexpr S32 X0 = -116886, Y0 = 6564880;
constexpr S32 DEST_NORTH = 3000;

// Adds DEST, puts the boat at the origin with the given speed and heading, starts a two-point
// go-to, and drains the alarms so each case sees only the alarms it causes.
U16 GoToNorth(F32 sog = 2.0f, F32 hdg = 0.0f) {
  const U16 d = AddWaypoint("DEST", {X0, Y0 + DEST_NORTH});
  Fix({X0, Y0}, sog, hdg);
  EXPECT_TRUE(T_NAV_bStartCurrentRouteWithWaypt(d));
  Alarms();
  return d;
}

int s_nArrivalCalls = 0;
// Stands in for the step function passed to T_NAV_vUpdateAlarms: it counts calls and runs the
// completion function when one is given.
void CountArrival(NAV_COMPLETION_FUNCTION* pfnComplete) {
  ++s_nArrivalCalls;
  if (pfnComplete != nullptr) pfnComplete();
}
int s_nCompletions = 0;
void CountCompletion(void) { ++s_nCompletions; }

}  // namespace

// Adds nothing to NavFixture; each test below calls SetUp again before every case, so the cases do
// not share state.
class Edges : public NavFixture {};

TEST_F(Edges, OneSecondUpdate) {
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"a coordinate of exactly 0 is no fix: nothing published",
       [] {
         GoToNorth();
         H_DATABASE_vDeleteEntry(FCID("IBRG"));
         // A fix with x or y exactly 0 counts as no fix: IBRG, deleted just before, stays absent
         // until a real fix comes back.
         Fix({0, Y0}, 2.0f, 0.0f);
         Tick();
         Fix({X0, 0}, 2.0f, 0.0f);
         Tick();
         EXPECT_FALSE(Has("IBRG"));
         Fix({X0, Y0}, 2.0f, 0.0f);
         Tick();
         EXPECT_TRUE(Has("IBRG"));
       }},
      {"ISOG 0: no closing speed, every time -1",
       [] {
         // At 0 speed the times come out -1 and the ETAs as all ones.
         GoToNorth(0.0f);
         Tick();
         EXPECT_EQ(S32Key("ITTG"), -1);
         EXPECT_EQ(S32Key("ITTF"), -1);
         EXPECT_EQ(U32Key("IETA"), 0xFFFFFFFFu);
         EXPECT_EQ(U32Key("IETF"), 0xFFFFFFFFu);
       }},
      {"passing: 90 to 270 inclusive",
       [] {
         GoToNorth();
         SetFloat("SNAO", 0.0f);
         Fix({X0 - 1000, Y0 + DEST_NORTH}, 2.0f, 0.0f);  // due west of the destination: bearing 90
         // Passed means the bearing 90 minus the leg course lies in 90 to 270 inclusive: course
         // 180 gives 90 and 270 gives 180, both passed; 179.9 and 0.1 give 89.9 and 90.1, not
         // passed; 0 gives exactly 90.
         for (const auto& c : std::vector<std::pair<F32, bool>>{{179.9f, false}, {180.0f, true}, {270.0f, true},
                                                                 {0.0f, true}, {0.1f, false}}) {
           H_DATABASE_bUpdateValueFloat(FCID("ITRK"), c.first, P_NORMAL);
           Tick();
           EXPECT_EQ(FloatKey("IBRG"), 90.0f);
           EXPECT_EQ(BoolKey("IPPD"), c.second) << "leg course " << c.first;
         }
       }},
      {"arrival needs the distance strictly below the limit; a limit of 0 never arrives",
       [] {
         GoToNorth();
         Fix({X0, Y0 + DEST_NORTH}, 2.0f, 0.0f);  // on the waypoint
         // On the waypoint the distance is 0; 0 < 0 fails with SNAA 0, while 0 < 50 raises the
         // priority-22 arrival.
         SetFloat("SNAA", 0.0f);
         Tick();
         EXPECT_FALSE(BoolKey("IACE"));
         EXPECT_TRUE(Alarms().empty());
         SetFloat("SNAA", 50.0f);
         Tick();
         EXPECT_TRUE(BoolKey("IACE"));
         EXPECT_EQ(Alarms(), std::vector<std::string>{"+22 Arrival Alarm"});
       }},
      {"continuous navigation on the final leg: CCNC instead of arrival, off course astern",
       [] {
         GoToNorth();
         // With SNCM set, being 10 m short of the final point sets CCNC and raises no arrival; 300
         // m past it raises the off-course alarm while CCNC stays set.
         SetBool("SNCM", TRUE);
         SetBool("IACE", FALSE);
         Fix({X0, Y0 + DEST_NORTH - 10}, 2.0f, 0.0f);
         Tick();
         EXPECT_TRUE(BoolKey("CCNC"));
         EXPECT_FALSE(BoolKey("IACE"));
         EXPECT_TRUE(Alarms().empty());
         Fix({X0, Y0 + DEST_NORTH + 300}, 2.0f, 0.0f);  // astern of the final point, beyond 100 m
         Tick();
         EXPECT_EQ(Alarms(), std::vector<std::string>{"+19 Off Course Alarm"});
         EXPECT_TRUE(BoolKey("CCNC"));
       }},
      {"the held zoom key: KZHD after 1800 ms, tested once a tick",
       [] {
         Fix({X0, Y0}, 2.0f, 0.0f);
         SetBool("KZHD", FALSE);
         // Held 1000 ms is below 1800, so no KZHD; held 1900 ms sets KZHD and resets the down time
         // to 0.
         s_u32ZoomKeyDownTime = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - 1000;
         Tick();
         EXPECT_FALSE(BoolKey("KZHD"));
         s_u32ZoomKeyDownTime = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - 1900;
         Tick();
         EXPECT_TRUE(BoolKey("KZHD"));
         EXPECT_EQ(s_u32ZoomKeyDownTime, 0u);
       }},
      {"ISMG is deleted until 5 m and 5 s are made good on the leg",
       [] {
         GoToNorth();
         SetFloat("ISMG", 1.0f);
         // 4 m made good keeps ISMG deleted however many ticks pass; 200 m restores it.
         Fix({X0, Y0 + 4}, 2.0f, 0.0f);
         Tick();
         EXPECT_FALSE(Has("ISMG"));
         for (int i = 0; i < 5; ++i) Tick();
         EXPECT_FALSE(Has("ISMG")) << "4 m made good";
         Fix({X0, Y0 + 200}, 2.0f, 0.0f);
         Tick();
         EXPECT_TRUE(Has("ISMG"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the unit before each case; the test's own SetUp already ran once before the body.
    SetUp();
    c.check();
  }
}

// A saved route north 3000, east 3000 and north 3000 (Mercator metres)
// from the boat, travelled forward from its first point: the current route
// is the origin at the boat and the three points, INIP 1.
void TravelThreeLegs() {
  const U16 a = AddWaypoint("A", {X0, Y0 + 3000}), b = AddWaypoint("B", {X0 + 3000, Y0 + 3000}),
            c = AddWaypoint("C", {X0 + 3000, Y0 + 6000});
  ROUTE r;
  memset(&r, 0, sizeof r);
  strncpy(r.sName, "LEGS", sizeof r.sName);
  r.anWaypoint[0] = a, r.anWaypoint[1] = b, r.anWaypoint[2] = c;
  r.vSetCount(3);
  r.u32DateTime = 1;
  // An index below NAV_ROUTES means the route was stored.
  const U16 index = T_NAV_nAddRoute(&r);
  ASSERT_LT(index, NAV_ROUTES);
  Fix({X0, Y0}, 2.0f, 0.0f);
  T_NAV_vTravelSavedRoute(index, 0, FALSE);
  ASSERT_EQ(U32Key("INIP"), 1u);
  Alarms();
}

// True metres of a Mercator distance near the boat (50.68 degrees north).
double Ground(double mercator) { return mercator * std::cos(Degrees({X0, Y0}).lat * M_PI / 180); }

TEST_F(Edges, RouteValuesOfTheOneSecondUpdate) {
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"distance and time to the end of a three-leg route, then after a skip",
       [] {
         // Worked case: at 1000 north, A is 2000 ahead, then 3000 to B and 3000 to C; at 2 m/s
         // ITTF is IDTF/2. After the skip, B is hypot(3000, 2000) from the boat, with 3000 more to
         // C.
         TravelThreeLegs();
         Fix({X0, Y0 + 1000}, 2.0f, 0.0f);
         Tick();
         const double dtg = FloatKey("IDTG");
         EXPECT_NEAR(dtg, Ground(2000), 5);
         EXPECT_NEAR(FloatKey("IDTF"), dtg + Ground(3000) + Ground(3000), 10);
         EXPECT_EQ(S32Key("ITTF"), std::lrint(FloatKey("IDTF") / 2.0));
         T_NAV_vSkipNextWaypoint();  // A leaves the route: on to B from the boat, one leg left after it
         ASSERT_EQ(s_CurrentRoute.nCount(), 3u);
         EXPECT_STREQ(T_NAV_TWR_pGetWaypoint((U16)U32Key("IDWP"))->sName, "B");
         Tick();
         EXPECT_NEAR(FloatKey("IDTG"), Ground(std::hypot(3000.0, 2000.0)), 10);
         EXPECT_NEAR(FloatKey("IDTF"), FloatKey("IDTG") + Ground(3000), 10);
       }},
      {"Reset XTE: the leg starts again at the boat, off to the side of the old one",
       [] {
         TravelThreeLegs();
         // Trace: the boat is 1000 east of the leg course 0, so IXTE exceeds the ground value of
         // 900. After the reset, the leg runs from the boat to A, 1000 west and 2000 north: course
         // 360 - atan2(1000, 2000) in degrees, about 333.4.
         Fix({X0 + 1000, Y0 + 1000}, 2.0f, 0.0f);
         Tick();
         EXPECT_GT(FloatKey("IXTE"), Ground(900));  // to starboard of the leg course 0
         T_NAV_vResetXTE();
         Tick();
         EXPECT_NEAR(FloatKey("IXTE"), 0.0f, 1.0f);
         EXPECT_NEAR(FloatKey("ITRK"), 360 - std::atan2(1000.0, 2000.0) * 180 / M_PI, 0.01);
         EXPECT_EQ(U32Key("INIP"), 1u);
         EXPECT_STREQ(T_NAV_TWR_pGetWaypoint((U16)U32Key("IDWP"))->sName, "A");
       }},
      {"course and velocity made good, distance travelled and elapsed time",
       [] {
         TravelThreeLegs();
         Tick();
         const S32 started = S32Key("IETM");
         Fix({X0 + 300, Y0 + 300}, 2.0f, 60.0f);
         Tick();
         Fix({X0 + 300, Y0 + 600}, 2.0f, 60.0f);
         Tick();
         // From the leg start to (300, 600): CMG atan2(300, 600), about 26.6 degrees; VMG is 2 x
         // cos(60 - 0) = 1; IDST adds the two moves; IETM gains one per tick.
         EXPECT_NEAR(FloatKey("ICMG"), std::atan2(300.0, 600.0) * 180 / M_PI, 0.01);  // from the leg's start
         EXPECT_NEAR(FloatKey("IVMG"), 2.0 * std::cos(60 * M_PI / 180), 1e-4);       // along the leg course 0
         EXPECT_NEAR(FloatKey("IDST"), Ground(std::hypot(300.0, 300.0)) + Ground(300), 2);
         EXPECT_EQ(S32Key("IETM"), started + 2);
       }},
      {"man overboard: no velocity made good, MOBT counts from the start",
       [] {
         Fix({X0, Y0}, 2.0f, 90.0f);
         Tick();
         // Three ticks after the start make MOBT 3, and IVMG is forced to 0 while man overboard
         // runs.
         T_NAV_vStartMOB();
         for (int i = 0; i < 3; ++i) Tick();
         EXPECT_EQ(U32Key("MOBT"), 3u);
         EXPECT_EQ(FloatKey("IVMG"), 0.0f);
         T_NAV_vCancelMOB();
       }},
      {"drift: the alarm when the boat is farther than CNDA from the drift centre",
       [] {
         Fix({X0, Y0}, 0.0f, 0.0f);
         SetFloat("CNDA", 100.0f);
         // The drift centre is put at the boat, so only the later moves change the distance
         // compared with CNDA 100.
         H_DATABASE_bUpdateEverythingS32(FCID("IDLT"), Y0, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
         H_DATABASE_bUpdateEverythingS32(FCID("IDLN"), X0, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
         Alarms();
         Fix({X0, Y0 + 100}, 0.0f, 0.0f);  // 63 m
         Tick();
         EXPECT_TRUE(Alarms().empty());
         Fix({X0, Y0 + 200}, 0.0f, 0.0f);  // 127 m
         Tick();
         const std::vector<std::string> raised = Alarms();
         ASSERT_EQ(raised.size(), 1u);
         EXPECT_EQ(raised[0].rfind("+" + std::to_string((int)NAV_DRIFT_ALARM) + " ", 0), 0u) << raised[0];
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.check();
  }
}

TEST_F(Edges, AlarmsAndNotes) {
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"a dismissed off-course condition alarms once, ends silently, alarms again later",
       [] {
         // A cancelled off-course condition stays silent through its end; the next time it occurs
         // it alarms again and is cleared when it ends.
         T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+19 Off Course Alarm"});
         T_NAV_vOffCourseAlarmCancelled();
         T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);
         T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
         EXPECT_TRUE(Alarms(true).empty());
         T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);
         T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
         EXPECT_EQ(Alarms(true), (std::vector<std::string>{"+19 Off Course Alarm", "-19"}));
       }},
      {"past waypoint wins over arrival in the same tick",
       [] {
         // With both past-waypoint and arrival raised in one update, only past waypoint, priority
         // 21, is shown.
         T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, TRUE, &CountArrival);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+21 Past Waypoint"});
       }},
      {"expiry: the step at the fifth tick, with the clear; nothing new while pending",
       [] {
         s_nArrivalCalls = 0;
         // Arrival is raised with no step function; four more updates add no alarm and make no
         // step; the fifth makes the single step and clears it, and a later dismissal makes no
         // second step.
         T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, nullptr);  // raised, no step function yet
         for (int i = 0; i < 4; ++i) T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, TRUE, &CountArrival);
         EXPECT_EQ(s_nArrivalCalls, 0);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+22 Arrival Alarm"});
         T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, &CountArrival);
         EXPECT_EQ(s_nArrivalCalls, 1);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"-22"});
         T_NAV_vArrivalAlarmCancelled();  // a late dismissal does not step again
         EXPECT_EQ(s_nArrivalCalls, 1);
       }},
      {"dismissal at the second tick steps at once; no clear follows",
       [] {
         s_nArrivalCalls = 0;
         // Dismissing after two updates makes the step at once; six further updates neither step
         // again nor send a clear.
         T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, &CountArrival);
         T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, &CountArrival);
         T_NAV_vArrivalAlarmCancelled();
         EXPECT_EQ(s_nArrivalCalls, 1);
         for (int i = 0; i < 6; ++i) T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, &CountArrival);
         EXPECT_EQ(s_nArrivalCalls, 1);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+22 Arrival Alarm"});
       }},
      {"a step never completed blocks new arrival alarms",
       [] {
         // With no step function ever given, the arrival alarm expires and is cleared, but the
         // arrival stays pending.
         T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, nullptr);
         for (int i = 0; i < 8; ++i) T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, TRUE, nullptr);
         EXPECT_EQ(Alarms(true), (std::vector<std::string>{"+22 Arrival Alarm", "-22"}));
         EXPECT_TRUE(T_NAV_ALARM_bArrivalPending());
       }},
      {"the note placeholder: replaced by the parameter, removed without one",
       [] {
         // With "LAKE" the placeholder is replaced; with nullptr it is removed and nothing is put
         // in its place.
         T_NAV_vSetNavUINote(Navigation_Begun, "LAKE", FALSE);
         EXPECT_EQ(T_NAV_ALARM_pcLastNote(), std::string("Navigation begun along route LAKE"));
         T_NAV_vSetNavUINote(Navigation_Begun, nullptr, FALSE);
         EXPECT_EQ(T_NAV_ALARM_pcLastNote(), std::string("Navigation begun along route "));
         EXPECT_EQ(Alarms(true), (std::vector<std::string>{"+25 Navigation begun along route LAKE",
                                                       "+25 Navigation begun along route "}));
       }},
      {"a note is cut to 254 characters",
       [] {
         // 400 characters are kept as 254, both in the last note and in the alarm text.
         const std::string longText(400, 'x');
         T_NAV_ALARM_vSetNavUIRawNote(longText.c_str());
         EXPECT_EQ(std::string(T_NAV_ALARM_pcLastNote()), std::string(254, 'x'));
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+25 " + std::string(254, 'x')});
       }},
      {"a note's time-out of 5 clears the slot at the fifth update; dismissing the only note stops it",
       [] {
         T_NAV_ALARM_vSetNavUIRawNote("hello");
         // Four updates keep the note and the fifth clears it; a note dismissed at once has its
         // countdown set to 0, so six updates send no clear.
         for (int i = 0; i < 4; ++i) T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+25 hello"});
         T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"-25"});
         T_NAV_ALARM_vSetNavUIRawNote("again");
         T_NAV_vUINoteCancelled();
         EXPECT_EQ(T_NAV_ALARM_nNoteCountdown(), 0);
         for (int i = 0; i < 6; ++i) T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+25 again"});
       }},
      {"a note raised before the alarm task runs is shown once the task is ready, the latest only",
       [] {
         // With TALR deleted, notes cannot be sent and only the latest is held; once TALR names
         // the mailbox, T_ALARM_vTaskReady shows that one note, and a second call finds nothing
         // held.
         H_DATABASE_vDeleteEntry(FCID("TALR"));
         T_NAV_ALARM_vSetNavUIRawNote("card looked at");
         T_NAV_ALARM_vSetNavUIRawNote("No update required.");
         EXPECT_TRUE(Alarms(true).empty());
         H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_STANDIN, P_NORMAL, D_MAILBOX, nullptr,
                                         DB_NO_TIMEOUT);
         T_ALARM_vTaskReady();
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+25 No update required."});
         T_ALARM_vTaskReady();  // nothing held any more
         EXPECT_TRUE(Alarms(true).empty());
       }},
      {"an error over an error clears first",
       [] {
         // A second error clears the first before it is shown.
         T_NAV_vSetNavUIError(Fix_Required);
         T_NAV_vSetNavUIError(No_Routes);
         EXPECT_EQ(Alarms(true), (std::vector<std::string>{"+25 GPS Fix required for this operation", "-25",
                                                       "+25 No more routes can be saved. Out of route memory."}));
       }},
      {"the AIS alarm text: whole in the alarm, cut to the target's 21 bytes",
       [] {
         ais_DeviceInfo t{};
         t.aisInfo.MMSI = 235012345;
         // Filling with '#' shows where the copy stops: "AIS Alarm for <23501" is 20 characters
         // plus the terminator, 21 bytes.
         memset(t.sAlarmString, '#', sizeof t.sAlarmString);
         T_NAV_vUpdateAisAlarm(TRUE, &t);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+40 AIS Alarm for <235012345>"});
         EXPECT_EQ(std::string(t.sAlarmString), std::string("AIS Alarm for <23501"));
         T_NAV_vUpdateAisAlarm(FALSE, &t);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"-40"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.check();
  }
}

TEST_F(Edges, CurrentRouteAndEnding) {
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"the 50th point is accepted, the 51st refused",
       [] {
         // The origin plus 49 appended points make 50; the 51st is refused with a note and the
         // count stays 50.
         Fix({X0, Y0}, 2.0f, 0.0f);
         for (int i = 1; i <= 49; ++i) {
           ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(AddWaypoint("P", {X0 + 100 * i, Y0}))) << i;
         }
         EXPECT_EQ(s_CurrentRoute.nCount(), 50u);
         EXPECT_EQ(s_nRoutePointUsed, 50);
         Alarms(true);
         EXPECT_FALSE(T_NAV_bWaypointToCurrentRoute(AddWaypoint("Q", {X0, Y0 + 100})));
         EXPECT_EQ(s_CurrentRoute.nCount(), 50u);
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+25 No more waypoints can be added to the route"});
       }},
      {"the last point again: already in the route; after another one it is appended",
       [] {
         // Appending the current last point is accepted but adds nothing, only a note; after B it
         // is appended, making origin, DEST, B, DEST, 4 entries.
         const U16 a = GoToNorth();
         EXPECT_TRUE(T_NAV_bWaypointToCurrentRoute(a));
         EXPECT_EQ(s_CurrentRoute.nCount(), 2u);
         EXPECT_EQ(T_NAV_ALARM_pcLastNote(), std::string("Waypoint DEST already in the current route"));
         EXPECT_TRUE(T_NAV_bWaypointToCurrentRoute(AddWaypoint("B", {X0 + 500, Y0})));
         EXPECT_TRUE(T_NAV_bWaypointToCurrentRoute(a));
         EXPECT_EQ(s_CurrentRoute.nCount(), 4u);
       }},
      {"playback refuses every append without a note",
       [] {
         // In the playback state, appends are refused and no note is raised.
         H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_PLAYBACK, P_NORMAL);
         Fix({X0, Y0}, 2.0f, 0.0f);
         EXPECT_FALSE(T_NAV_bWaypointToCurrentRoute(AddWaypoint("P", {X0, Y0 + 100})));
         EXPECT_TRUE(Alarms(true).empty());
       }},
      {"no fix: Fix_Required only, nothing started",
       [] {
         // No Fix call in this case: the start fails with only the fix-required note and leaves
         // the route empty.
         const U16 d = AddWaypoint("DEST", {X0, Y0 + DEST_NORTH});
         EXPECT_FALSE(T_NAV_bStartCurrentRouteWithWaypt(d));
         EXPECT_EQ(Alarms(true), std::vector<std::string>{"+25 GPS Fix required for this operation"});
         EXPECT_EQ(s_CurrentRoute.nCount(), 0u);
       }},
      {"ending a go-to never asks; a route of 3 points asks; point of sale never asks",
       [] {
         // Two points end at once; three points wait at INIP 1 for the save prompt until "No"; in
         // the point-of-sale state three points end at once.
         GoToNorth();
         T_NAV_vStopNavigating(TRUE, nullptr);
         EXPECT_EQ(U32Key("INIP"), 0u) << "2 points: ended at once";
         GoToNorth();
         T_NAV_bWaypointToCurrentRoute(AddWaypoint("C", {X0 + 700, Y0}));
         T_NAV_vStopNavigating(TRUE, nullptr);
         EXPECT_EQ(U32Key("INIP"), 1u) << "3 points: the save prompt waits";
         EXPECT_EQ(s_CurrentRoute.nCount(), 3u);
         T_NAV_vEndNavigationOnly();  // "No"
         EXPECT_EQ(U32Key("INIP"), 0u);
         H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
         GoToNorth();
         T_NAV_bWaypointToCurrentRoute(AddWaypoint("D", {X0 + 900, Y0}));
         T_NAV_vStopNavigating(TRUE, nullptr);
         EXPECT_EQ(U32Key("INIP"), 0u) << "point of sale: ended at once";
       }},
      {"cancelling deletes the temporary start even while the save prompt waits",
       [] {
         GoToNorth();
         // IOWP gives the temporary origin; cancelling frees it while the save prompt still holds
         // INIP 1.
         const U16 origin = (U16)U32Key("IOWP");
         T_NAV_bWaypointToCurrentRoute(AddWaypoint("C", {X0 + 700, Y0}));
         T_NAV_vCancelNavigation();
         EXPECT_EQ(U32Key("INIP"), 1u) << "the prompt waits";
         EXPECT_EQ(Status(origin), WP_STATUS_FREE);
         EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
       }},
      {"arrival at the last point while the autopilot navigates ends nothing",
       [] {
         s_nCompletions = 0;
         GoToNorth();
         // With IPNO set, arrival at the last point keeps the route, INIP and the completion
         // function untouched.
         SetBool("IPNO", TRUE);
         T_NAV_vOnArrival(&CountCompletion);
         EXPECT_EQ(U32Key("INIP"), 1u);
         EXPECT_EQ(s_CurrentRoute.nCount(), 2u);
         EXPECT_EQ(s_nCompletions, 0);
       }},
      {"the completion function is called once, not again by a later ending",
       [] {
         s_nCompletions = 0;
         GoToNorth();
         // The completion function runs once; a later ending stores none, so it is not called
         // again.
         T_NAV_vStopNavigating(FALSE, &CountCompletion);
         EXPECT_EQ(s_nCompletions, 1);
         GoToNorth();
         T_NAV_vEndNavigationNow();  // an ending that stores none
         EXPECT_EQ(s_nCompletions, 1);
       }},
      {"saving with nothing navigated is refused with the bad click",
       [] {
         // With nothing navigated, the save gives the bad click and no good one.
         T_NAV_vSaveCurrentRoute();
         EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
         EXPECT_FALSE(Clicked(SEMA_KEYCLICK_GOOD));
       }},
      {"saving a route of 3 points stores its 2 destinations",
       [] {
         // The current route is origin, DEST, B; the saved route drops the origin and keeps DEST
         // and B.
         const U16 a = GoToNorth();
         const U16 b = AddWaypoint("B", {X0 + 500, Y0});
         T_NAV_bWaypointToCurrentRoute(b);
         T_NAV_vSaveCurrentRoute();
         EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
         ASSERT_EQ(T_NAV_TWR_s16GetRoutesUsed(), 1);
         const ROUTE* r = T_NAV_pGetRoute(0);
         ASSERT_EQ(r->nCount(), 2u);
         EXPECT_EQ(r->anWaypoint[0], a);
         EXPECT_EQ(r->anWaypoint[1], b);
       }},
      {"skipping on the last leg ends navigation and deletes the temporary start",
       [] {
         GoToNorth();
         const U16 origin = (U16)U32Key("IOWP");
         // On the last leg a skip leaves no waypoint ahead, so navigation ends and the temporary
         // origin is freed.
         T_NAV_vSkipCurrentRouteWaypoint();
         EXPECT_EQ(U32Key("INIP"), 0u);
         EXPECT_EQ(Status(origin), WP_STATUS_FREE);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.check();
  }
}
