// Threading test
// The arrival path with two tasks: the navigation task ticks a route of six
// legs while the alarm task's thread dismisses alarms at random moments
// (the arrival step then runs on that thread) and other tasks show notes.
// Every leg raises its arrival alarm once and steps exactly once, whether
// the dismissal or the expiry comes first.
#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "tests/nav/nav_test_env.h"

using namespace navtest;

class ArrivalThreads : public NavFixture {};

TEST_F(ArrivalThreads, DismissalsDuringTicksStepEachLegOnce) {
  constexpr S32 X0 = -116886, Y0 = 6564880;
  constexpr int LEGS = 6;
  Fix({X0, Y0}, 2.0f, 0.0f);
  for (int i = 1; i <= LEGS; ++i) ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(AddWaypoint("W", {X0, Y0 + 1000 * i})));
  ASSERT_EQ(s_CurrentRoute.nCount(), (U32)LEGS + 1);
  Alarms();

  std::atomic<bool> done{false};
  std::thread alarmTask([&] {
    std::mt19937 rng(37);
    while (!done.load()) {
      switch (rng() % 4) {
        case 0: T_NAV_vArrivalAlarmCancelled(); break;
        case 1: T_NAV_vOffCourseAlarmCancelled(); break;
        case 2: T_NAV_vUINoteCancelled(); break;
        default: break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400));
    }
  });
  std::thread noteTask([&] {
    while (!done.load()) {
      T_NAV_ALARM_vSetNavUIRawNote("from another task");
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });

  std::set<U32> legsSeen;
  std::vector<std::string> sent;
  U32 last = 1;
  bool monotonic = true;
  for (int tick = 0; tick < 3000; ++tick) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    const U32 inip = U32Key("INIP", 0);
    const U16 dest = inip < s_CurrentRoute.nCount() ? s_CurrentRoute.anWaypoint[inip] : NAV_NONE_ID;
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(dest);
    const POINT p = w != nullptr ? POINT{w->pt.x, w->pt.y - 10} : POINT{X0, Y0};
    // The final arrival asks whether to save the route: its step waits.
    const bool asking = s_pEndNavigationComplete != nullptr;
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (asking) break;
    if (inip < last) monotonic = false;
    last = inip;
    legsSeen.insert(inip);
    Fix(p, 2.0f, 0.0f);
    Tick();
    for (const std::string& a : Alarms()) sent.push_back(a);
    // A tick about as long as the alarm task's pauses, so that some legs
    // step at the dismissal and some at the expiry.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  done = true;
  alarmTask.join();
  noteTask.join();

  EXPECT_TRUE(monotonic);
  for (U32 leg = 1; leg <= LEGS; ++leg) EXPECT_TRUE(legsSeen.count(leg)) << leg;
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "+22 Arrival Alarm"), LEGS);
  EXPECT_EQ(U32Key("INIP"), (U32)LEGS) << "the save prompt waits";
  T_NAV_vEndNavigationOnly();
  EXPECT_EQ(U32Key("INIP"), 0u);
  EXPECT_FALSE(T_NAV_ALARM_bArrivalPending()) << "the ending completed the arrival step";
}
