// Chart orientation, auto zoom by speed and the ten-second declutter, driven
// through the settings database as the chart task and the views see it.
#include <gtest/gtest.h>

#include <vector>

#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_orient.h"
#include "tests/chart/chart_test_env.h"

using namespace charttest;

namespace {

void SetFloat(const char* key, F32 v) {
  H_DATABASE_bUpdateEverythingFloat(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void SetS32(const char* key, S32 v) { H_DATABASE_bUpdateEverythingS32(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT); }
// The fetch result is not checked. A key that cannot be read leaves the -12345 start value, which
// the zoom test treats as missing.
S32 S32Key(const char* key) {
  S32 v = -12345;
  H_DATABASE_bFetchS32(K(key), &v);
  return v;
}
// ISOG (m/s) for a speed in miles per hour.
void SetMph(double mph) { SetFloat("ISOG", (F32)(dGenericConvert(mph, U_MPH, U_KPH) / 3.6)); }

struct Orient : ::testing::Test {
  void SetUp() override {
    // The function-local static runs the conversion setup once per process, before SetMph first
    // converts a speed.
    static const bool s_bOnce = (U_CONVERT_vInitialiseConversionUtility(), true);
    (void)s_bOnce;
    // Resetting the orientation state and deleting the keys it reads keeps earlier tests'
    // headings, tracks and grabbed angles out of each case.
    T_CHART_ORIENT_vReset();
    for (const char* k : {"SCOR", "ICHH", "IPNO", "IPMD", "IPAH", "INIP", "ITRK", "IHDC", "IHDG", "ISOG"})
      H_DATABASE_vDeleteEntry(K(k));
  }
};

TEST_F(Orient, SpeedRangesAndTheirBoundaries) {
  struct Case {
    F32 mph;
    S32 range, scale;
  };
  // The range boundaries are 6, 20 and 49. At 6 mph the range becomes 1; 20 still gives range 1
  // and 49 still gives range 2, while 20.5 and 49.5 move up. The auto-zoom scales are 13, 14 and
  // 15 for ranges 1 to 3, and 0 when stopped.
  const Case cases[] = {{0, 0, 0}, {5.99f, 0, 0}, {6, 1, 13}, {19.9f, 1, 13}, {20, 1, 13}, {20.5f, 2, 14},
                        {49, 2, 14}, {49.5f, 3, 15}, {80, 3, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mph);
    EXPECT_EQ(c.range, T_CHART_s32GetSpeedRange(c.mph));
    SetMph(c.mph);
    EXPECT_EQ(c.scale, T_CHART_s32GetAutoZoomScale());
  }
}

TEST_F(Orient, ANewRangeIsConfirmedAtItsThirdSecondOnlyFromTheNeighbouringRange) {
  struct Case {
    std::vector<double> mph;
    std::vector<bool> confirmed;
  };
  // Each entry is one call, one second apart. 5 to 7 mph moves into the next range and is
  // confirmed on the third second there. 5 to 25 mph skips a range and is never confirmed.
  // Dropping back to 5 restarts the count, so the last case confirms only at its sixth second.
  const Case cases[] = {
      {{5, 7, 7, 7}, {false, false, false, true}},
      {{5, 25, 25, 25}, {false, false, false, false}},
      {{5, 7, 5, 7, 7, 7}, {false, false, false, false, false, true}},
  };
  SetBool("SAZM", TRUE);
  for (const Case& c : cases) {
    T_CHART_ORIENT_vReset();
    for (size_t i = 0; i < c.mph.size(); i++) {
      SCOPED_TRACE(testing::Message() << "second " << i << " at " << c.mph[i] << " mph");
      SetMph(c.mph[i]);
      EXPECT_EQ(c.confirmed[i], T_CHART_bCrossSpeedRange() != FALSE);
    }
  }
  // With auto zoom off, no range crossing is ever confirmed.
  SetBool("SAZM", FALSE);
  SetMph(7);
  EXPECT_FALSE(T_CHART_bCrossSpeedRange());
}

TEST_F(Orient, TheTwentiethAutoZoomTickAfterAZoomByHandRestoresAutoZoom) {
  // KZMC 1 stands for a zoom by hand, and KTMC counts the ticks since then.
  SetS32("KZMC", 1);
  SetS32("KTMC", 0);
  SetS32("KZLC", 0);
  // Any update already pending is taken first, so the loop can check that none appears before the
  // twentieth tick.
  T_CHART_bTakeUpdateAutoZoomScale();
  for (int i = 1; i < 20; i++) {
    T_CHART_vAutoZoomTimerTick();
    ASSERT_EQ(i, S32Key("KTMC"));
    ASSERT_FALSE(T_CHART_bUpdateAutoZoomScalePending());
  }
  // The twentieth tick clears both counters and leaves an auto-zoom update pending.
  T_CHART_vAutoZoomTimerTick();
  EXPECT_EQ(0, S32Key("KZMC"));
  EXPECT_EQ(0, S32Key("KTMC"));
  EXPECT_TRUE(T_CHART_bTakeUpdateAutoZoomScale());
  EXPECT_EQ(0, S32Key("KTLC") == -12345 ? 0 : S32Key("KTLC"));  // the left pane was not zoomed by hand
}

TEST_F(Orient, OrientationAngles) {
  struct Case {
    const char* what;
    U32 scor;
    F32 ihdg, ihdc;  // -1: missing
    BOOLEAN cursor;
    F32 ichh;
    U32 inip, ipah;
    F32 itrk, sog;
    S32 expected;
  };
  // Angles come out rounded to whole degrees: 30.4 gives 30, 44.6 gives 45, 211.5 gives 212 and
  // 275.6 gives 276.
  const Case cases[] = {
      {"north up", 0, 123.4f, -1, FALSE, 0, 0, 0, 0, 3, 0},
      {"head up from IHDG", 1, 30.4f, -1, FALSE, 0, 0, 0, 0, 3, 30},
      {"head up prefers IHDC", 1, 30.4f, 44.6f, FALSE, 0, 0, 0, 0, 3, 45},
      {"the held cursor heading", 1, 30.4f, -1, TRUE, 211.5f, 0, 0, 0, 3, 212},
      {"course up navigating: the track", 2, 30, -1, FALSE, 0, 1, 0, 275.6f, 3, 276},
      {"course up with an autopilot heading", 2, 30, -1, FALSE, 0, 1, 91, 275.6f, 3, 90},
      {"course up under way: the heading", 2, 77.2f, -1, FALSE, 0, 0, 0, 0, 3, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_CHART_ORIENT_vReset();
    SetU32("SCOR", c.scor);
    SetFloat("IHDG", c.ihdg);
    if (c.ihdc >= 0) SetFloat("IHDC", c.ihdc);
    else H_DATABASE_vDeleteEntry(K("IHDC"));
    SetFloat("ICHH", c.ichh);
    SetU32("INIP", c.inip);
    SetU32("IPAH", c.ipah);
    SetFloat("ITRK", c.itrk);
    SetFloat("ISOG", c.sog);
    EXPECT_EQ(c.expected, T_CHART_s32GetChartOrientationAngle(c.cursor));
  }
}

TEST_F(Orient, CourseUpAtRestKeepsTheHeadingGrabbedWhenChosen) {
  SetU32("INIP", 0);
  SetU32("IPAH", 0);
  SetFloat("ISOG", 0.0f);
  SetFloat("IHDG", 40.0f);
  H_DATABASE_vDeleteEntry(K("IHDC"));
  SetU32("SCOR", 2);
  // Choosing course up at rest grabs the current heading, 40. The later change of IHDG to 100 does
  // not move the chart until the boat is under way.
  T_CHART_vHandleOrientationChange(2);
  SetFloat("IHDG", 100.0f);
  EXPECT_EQ(40, T_CHART_s32GetChartOrientationAngle(FALSE));
  // Under way the boat's heading wins.
  SetFloat("ISOG", 1.0f);
  EXPECT_EQ(100, T_CHART_s32GetChartOrientationAngle(FALSE));
  // Without a grabbed heading: the first heading of at least 0.05 degrees.
  T_CHART_ORIENT_vReset();
  SetFloat("ISOG", 0.0f);
  SetFloat("IHDG", 0.01f);
  // After a reset, a heading of 0.01 degrees is below the 0.05 threshold and is not grabbed. 12 is
  // grabbed, and 200 is then ignored.
  EXPECT_EQ(0, T_CHART_s32GetChartOrientationAngle(FALSE));
  SetFloat("IHDG", 12.0f);
  EXPECT_EQ(12, T_CHART_s32GetChartOrientationAngle(FALSE));
  SetFloat("IHDG", 200.0f);
  EXPECT_EQ(12, T_CHART_s32GetChartOrientationAngle(FALSE));
  // Once navigation has happened the last navigation angle stays.
  SetU32("INIP", 1);
  SetFloat("ITRK", 300.0f);
  EXPECT_EQ(300, T_CHART_s32GetChartOrientationAngle(FALSE));
  SetU32("INIP", 0);
  // The angle from the track stays at 300 after navigation stops.
  EXPECT_EQ(300, T_CHART_s32GetChartOrientationAngle(FALSE));
}

TEST_F(Orient, DeclutterLastsUntilItsTimerOrAZoom) {
  // Draining the good-click semaphore makes each following wait see only the click of the press
  // just made.
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == lsSUCCESS) {
  }
  CHART_vChartDeclutter();
  EXPECT_TRUE(T_CHART_bChartDeclutterEnabled());
  EXPECT_EQ(lsSUCCESS, L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0));
  // A second press only clicks.
  CHART_vChartDeclutter();
  EXPECT_TRUE(T_CHART_bChartDeclutterEnabled());
  EXPECT_EQ(lsSUCCESS, L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0));
  // A zoom ends it.
  CHART_vChartDeclutterHandleZoom();
  EXPECT_FALSE(T_CHART_bChartDeclutterEnabled());
  // The timer's expiry ends it too; with Custom detail the first layer
  // group follows bit 0 of the layer mask again.
  CHART_vChartDeclutter();
  SetU32("SCDL", 4);
  SetU32("SLAY", 0xFFFFFFFEu);
  T_CHART_vChartDeclutterOnTimer();
  EXPECT_FALSE(T_CHART_bChartDeclutterEnabled());
  // The real timer signals the chart task after 10 s, not before.
  CHART_vChartDeclutter();
  // The 9000-tick wait must time out and the next 2000-tick wait must see the signal, which
  // brackets the timer's expiry.
  EXPECT_NE(lsSUCCESS, L_SEMA_WaitTicks(SEMA_CHART_CHART_DECLUTTER, 9000));
  EXPECT_EQ(lsSUCCESS, L_SEMA_WaitTicks(SEMA_CHART_CHART_DECLUTTER, 2000));
  T_CHART_vChartDeclutterOnTimer();
  EXPECT_FALSE(T_CHART_bChartDeclutterEnabled());
}

}  // namespace
