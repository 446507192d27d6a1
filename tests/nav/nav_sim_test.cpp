// The simulated boat of the simulation state, stepped on the test clock one
// second at a time: the square course from the start point, the steering
// limits, the published position at the date line, and the "Set
// Simulation Position" action.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <filesystem>

#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_sim.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "tests/support/db_test_env.h"

namespace {

// Evaluated during static initialisation, before any test of the file runs.
dbtest::TempInstall& s_install = dbtest::Install();

constexpr S32 START_X = -117220, START_Y = 6532084;  // about 50.68° N, 1.05° W

// A snapshot of the published position, speed over ground, heading and time keys.
struct Fix {
  S32 x, y;
  F32 sog, hdg;
  U32 time;
};

// Fetch results are ignored, so a missing key leaves the zero from f{}.
Fix fFix() {
  Fix f{};
  (void)H_DATABASE_bFetchS32(FCID("ILON"), &f.x);
  (void)H_DATABASE_bFetchS32(FCID("ILAT"), &f.y);
  (void)H_DATABASE_bFetchFloat(FCID("ISOG"), &f.sog);
  (void)H_DATABASE_bFetchFloat(FCID("IHDG"), &f.hdg);
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &f.time);
  return f;
}

// A zero-tick wait takes one pending count if there is one, so each call consumes at most one
// click.
bool bClicked(SEMA sema) { return L_SEMA_WaitTicks(sema, 0) == lsSUCCESS; }
// Drains both click semaphores so a case counts only the clicks its own action produced.
void vClearClicks() {
  while (bClicked(SEMA_KEYCLICK_GOOD)) {
  }
  while (bClicked(SEMA_KEYCLICK_BAD)) {
  }
}

// Moves the free-running millisecond counter out of the rudder wobble's
// first 4 s of every 20 s.
void vPastWobble() {
  while (H_TICK_u32ReadFreeRunningTimerInMilliSeconds() % 20000 < 5000) PLATFORM_vTestClockAdvanceMs(1000);
}

class Simulator : public ::testing::Test {
 protected:
  // Runs once for the suite. It enables the test clock with a fixed wall time, so the published
  // time in each test is predictable.
  static void SetUpTestSuite() {
    NAVSTORE_vInstall();
    U_CONVERT_vInitialiseConversionUtility();
    std::filesystem::create_directories(PLATFORM_sResolvePath("/usr/tessix"));
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
  }
  // Each test gets a fresh database with the simulation state set before the navigation data is
  // initialised. The track, waypoint and route initialisation runs under the navigation data lock.
  void SetUp() override {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_SIMULATION, P_NORMAL);
    NAV_NVRAM_vInit();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    L_MUTEX_Unlock(RES_NAV_DATA);
    T_NAV_vRestartSimulationSquare();
    vStartAt(START_X, START_Y);
  }
  // The start keys must be written before T_NAV_vInitSimulation, which places the boat at them.
  static void vStartAt(S32 x, S32 y) {
    H_DATABASE_bUpdateValueS32(FCID("SNLN"), x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("SNLT"), y, P_NORMAL);
    T_NAV_vInitSimulation();
  }
  // The clock moves first, so the step sees the elapsed milliseconds.
  static void vStep(U32 ms = 1000) {
    PLATFORM_vTestClockAdvanceMs(ms);
    T_NAV_vSimulationStep();
  }
};

// Corners are offsets from the start. limit is the speed limit on the leg towards the next corner,
// read as corners[corner % 4] below.
TEST_F(Simulator, SailsItsSquareFromTheStartPoint) {
  const POINT start = {START_X, START_Y};
  const struct {
    POINT aim;
    float limit;
    float heading;  // of the leg that ends at this corner
  } corners[] = {
      {{0, 1000}, 2.5f, 0.0f}, {{-1000, 1000}, 2.0f, 270.0f}, {{-1000, 0}, 2.5f, 180.0f}, {{0, 0}, 2.5f, 90.0f}};

  Fix f = fFix();
  EXPECT_EQ(f.x, START_X);
  EXPECT_EQ(f.y, START_Y);
  EXPECT_FLOAT_EQ(f.sog, 0.0f);
  EXPECT_EQ(f.time, 1213461000u);
  // The first aim is the first corner, 1000 units north of the start.
  EXPECT_EQ(T_NAV_ptSimulationAimPoint().y, START_Y + 1000);

  // Speeds up by 0.1 m/s each second to 2.5 m/s.
  for (int k = 1; k <= 30; ++k) {
    vStep();
    // Step k expects min(0.1·k, 2.5), so the speed reaches 2.5 at step 25 and stays there to step
    // 30.
    ASSERT_NEAR(fFix().sog, fminf(0.1f * k, 2.5f), 1e-4) << k;
  }

  U32 index = 0;
  int corner = 1, steps = 30;
  // The 3000-step bound stops a boat that never reaches its corners.
  while (corner <= 4 && steps < 3000) {
    const Fix before = fFix();
    const POINT boat = {before.x, before.y};
    const POINT aim = T_NAV_ptSimulationAimPoint();
    const double distance = T_NAV_fDistanceBetweenPoints(&boat, &aim);
    vStep();
    ++steps;
    // An unchanged step index means no corner was taken, and the boat must then have been at least
    // 15 from the aim before the step.
    if (T_NAV_u32SimulationStepIndex() == index) {
      ASSERT_GE(distance, 15.0) << "the corner is taken the first time the boat is within 15 m";
      continue;
    }
    SCOPED_TRACE(corner);
    // After reaching corner 1 (aim index 0), the next aim is corners[1], with limit 2.0. Reaching
    // corner 4 wraps back to corners[0], so the square starts again with index 0.
    const auto& next = corners[corner % 4];
    const auto& reached = corners[(corner - 1) % 4];
    index = T_NAV_u32SimulationStepIndex();
    EXPECT_EQ(index, (U32)(corner % 4));
    EXPECT_LT(distance, 15.0);
    // remainder folds the difference into ±180°, so a heading of 359° on the 0° leg counts as 1°
    // off.
    EXPECT_LT(fabs(remainder(before.hdg - reached.heading, 360.0)), 5.0) << before.hdg;
    EXPECT_EQ(T_NAV_ptSimulationAimPoint().x, start.x + next.aim.x);
    EXPECT_EQ(T_NAV_ptSimulationAimPoint().y, start.y + next.aim.y);
    EXPECT_FLOAT_EQ(T_NAV_pSimulatedBoat()->fSpeedLimitMetresPerSecond, next.limit);
    // The first check runs right after the step that turned the corner. The speed drops 2.5, 2.45
    // … and is held at 2.0 from k = 10.
    if (corner == 1) {
      // Towards the north-west corner the boat slows by 0.05 m/s each
      // second, from the step that turned the corner on.
      for (int k = 1; k <= 12; ++k) {
        ASSERT_NEAR(fFix().sog, fmaxf(2.5f - 0.05f * k, 2.0f), 1e-4) << k;
        vStep();
        ++steps;
      }
    }
    ++corner;
  }
  // corner reaches 5 only when all four corners were taken within the step bound.
  EXPECT_EQ(corner, 5) << "the square was not sailed in " << steps << " steps";
  EXPECT_TRUE(T_NAV_bSimulatingSquare());
}

TEST_F(Simulator, HundredDegreeErrorGivesFullRudderAndATenDegreeTurn) {
  // A destination 5 km away at 190°, 100° to starboard of the start heading.
  const double b = 190.0 * M_PI / 180.0;
  WAYPOINT wp;
  memset(&wp, 0, sizeof wp);
  wp.vSetStatus(WP_STATUS_TEMPORARY);
  // sin 190° ≈ -0.174 and cos 190° ≈ -0.985, so the point is about 868 west and 4924 south of the
  // start.
  wp.pt = POINT{START_X + (S32)lrint(5000 * sin(b)), START_Y + (S32)lrint(5000 * cos(b))};
  const U16 id = T_NAV_u16WaypointAdd(&wp, FALSE, FALSE);
  ASSERT_NE(id, NAV_NONE_ID);
  // IDWP names the destination and INIP turns navigation on, so the next step steers for wp
  // instead of the square.
  H_DATABASE_bUpdateValueU32(FCID("IDWP"), id, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, P_NORMAL);
  // Without this, the rudder wobble could change the rudder angle checked after the first step.
  vPastWobble();

  vStep();
  const BOAT_DESCRIPTOR* boat = T_NAV_pSimulatedBoat();
  EXPECT_FLOAT_EQ(boat->fRudderAngle, 20.0f);
  EXPECT_NEAR(fFix().hdg, 100.0f, 1e-3);
  EXPECT_FLOAT_EQ(fFix().sog, 2.5f);
  EXPECT_FALSE(T_NAV_bSimulatingSquare());
  // The aim becomes the destination once the square is given up.
  EXPECT_EQ(T_NAV_ptSimulationAimPoint().x, wp.pt.x);
}

TEST_F(Simulator, PublishedXWrapsAtTheDateLineAndTheClockTicksOncePerStep) {
  // Starts one unit short of NV_MAX_X, so the first metres eastward cross the date line.
  vStartAt(NV_MAX_X - 1, 1000000);
  bool wrapped = false;
  U32 time = fFix().time;
  for (int k = 0; k < 12 && !wrapped; ++k) {
    // The 3000 ms step still advances the published time by exactly one, which the next check
    // proves.
    vStep(k == 3 ? 3000 : 1000);  // one late step
    const Fix f = fFix();
    EXPECT_EQ(f.time, ++time);
    // The simulated position keeps growing past NV_MAX_X as a double. Only the published value
    // wraps, by subtracting NV_WORLD_WIDTH from the rounded position.
    if (f.x < 0) {
      wrapped = true;
      const double x = T_NAV_pSimulatedBoat()->CurrentPositionDoubleMM.x;
      EXPECT_GT(x, (double)NV_MAX_X);
      EXPECT_EQ(f.x, (S32)lrint(x) - NV_WORLD_WIDTH);
    } else {
      EXPECT_LE(f.x, NV_MAX_X);
    }
  }
  EXPECT_TRUE(wrapped);
}

// A good click and a new start need an active cursor with a known position. Both other cases give
// a bad click and leave SNLT and the boat at the start.
TEST_F(Simulator, SetSimulationPositionFromTheCursor) {
  const struct {
    const char* name;
    bool active;
    bool position;
    bool good;
  } cases[] = {
      {"cursor inactive", false, true, false},
      {"cursor active, position unknown", true, false, false},  // refused, the program goes on
      {"cursor active", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reinitialises the database and the boat for every case, so one case's new start does not
    // carry into the next.
    SetUp();
    vClearClicks();
    if (c.active) H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
    // Removes the cursor position keys so the "position unknown" case has none.
    H_DATABASE_vDeleteEntry(FCID("ICLT"));
    H_DATABASE_vDeleteEntry(FCID("ICLN"));
    if (c.position) {
      H_DATABASE_bUpdateValueS32(FCID("ICLT"), START_Y + 5000, P_NORMAL);
      H_DATABASE_bUpdateValueS32(FCID("ICLN"), START_X - 7000, P_NORMAL);
    }
    T_NAV_vSetBoatSimulationStartPosition();
    EXPECT_EQ(bClicked(SEMA_KEYCLICK_GOOD), c.good);
    EXPECT_EQ(bClicked(SEMA_KEYCLICK_BAD), !c.good);
    S32 y = 0;
    ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SNLT"), &y));
    EXPECT_EQ(y, c.good ? START_Y + 5000 : START_Y);
    // The boat itself moves too, not just the stored start key.
    EXPECT_EQ(fFix().y, c.good ? START_Y + 5000 : START_Y);  // the boat jumps to the new start
  }
}

}  // namespace
