// Sonar window layout and depth ranges: window beams and heights per view,
// the readout-row correction, depth conversion to digits and samples, the
// automatic lower range and its decay, the side range, standard ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/db_test_env.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/history/history_int.h"
#include "source/history/s_draw.h"

namespace {

// Obtained during static initialisation, so the install exists before any test runs; SetUp only
// touches it.
dbtest::TempInstall& s_install = dbtest::Install();
// The comma expression runs the conversion set-up once, at static initialisation, and yields a
// bool to initialise the constant.
const bool s_bConversions = (U_CONVERT_vInitialiseConversionUtility(), true);

U32 s_u32Readout = 0;
// Installed as the readout-row height hook, so each case controls the height of the readout row by
// setting s_u32Readout.
U32 ReadoutHeight(SPLIT_WINDOW_TYPE) { return s_u32Readout; }

struct Layout : ::testing::Test {
  void SetUp() override {
    (void)s_install;
    // TearDown installs nullptr again, so tests in other files never call back into this file's
    // hook.
    T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin_Install(&ReadoutHeight);
    S_HISTORY_vCreate();
    g_u32SpeedOfSoundInWater.store(1463);
    SonarViewInfo.unitsDepth = U_METRES;
    s_beamSelect.store(1);
    db_u32SideBeamView.store(SIDE_BEAM_BOTH);
  }
  void TearDown() override { T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin_Install(nullptr); }
  // Stores the view first, then lays out the windows whose beams, heights and bitmaps the tests
  // read.
  void Show(LAYER_ID view) {
    CurrentView.store(view);
    vSetupSonarWindows();
  }
};

TEST_F(Layout, WindowsPerView) {
  H_DATABASE_bUpdateValueU32(FCID("SZS2"), 50, P_NORMAL);
  // A beam of 255 marks a window the view leaves unused, and rts is the beam expected in
  // SonarViewInfo.RTSBeam. With a 105-row readout the single sonar window gets 600 - 105 = 495
  // rows, while the mega digit view keeps all 600.
  struct Case {
    LAYER_ID view;
    U32 readout;
    BEAM select;
    U32 side;
    BEAM beam[3];
    U32 height[3];
    BEAM rts;
  } cases[] = {
      {SONAR_VIEW_PRIORITY, 105, 1, 3, {1, 255, 255}, {495, 0, 0}, 1},
      {SONAR_VIEW_PRIORITY, 0, 1, 3, {1, 255, 255}, {600, 0, 0}, 1},
      {SONAR_VIEW_PRIORITY, 0, 4, 3, {4, 255, 255}, {600, 0, 0}, 1},  // combined: strip from 200 kHz
      {MEGA_DIGIT_VIEW_PRIORITY, 105, 1, 3, {1, 255, 255}, {600, 0, 0}, 1},
      {SONAR_SIDEVIEW, 0, 1, SIDE_BEAM_BOTH, {1, 2, 3}, {300, 398, 399}, 255},
      {SONAR_SIDEVIEW, 0, 1, SIDE_BEAM_LEFT, {1, 2, 255}, {300, 800, 399}, 255},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, 0, 1, SIDE_BEAM_BOTH, {1, 2, 3}, {600, 196, 196}, 1},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, 0, 1, SIDE_BEAM_RIGHT, {1, 255, 3}, {600, 196, 397}, 1},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 105, 1, 3, {1, 0, 255}, {495, 495, 0}, 255},
  };
  for (const Case& c : cases) {
    s_u32Readout = c.readout;
    s_beamSelect.store(c.select);
    db_u32SideBeamView.store(c.side);
    // Zeroing every height first means a height left over from the previous case cannot make a
    // check pass.
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.u32HistoryHeight = 0;
    Show(c.view);
    for (U32 i = 0; i < 3; ++i) {
      EXPECT_EQ(SonarViewInfo.Window[i].Beam, c.beam[i]) << "view " << c.view << " window " << i;
      // Unused windows whose table height is 0 have no height worth checking, so only their beam
      // is compared.
      if (c.beam[i] != 255 || c.height[i] != 0) {
        EXPECT_EQ(SonarViewInfo.Window[i].u32HistoryHeight, c.height[i]) << "view " << c.view << " window " << i;
      }
    }
    EXPECT_EQ(SonarViewInfo.RTSBeam, c.rts) << "view " << c.view;
    // The beam's main window points back at the window that shows it.
    if (c.beam[0] != 255) {
      EXPECT_EQ(s_sBeamInfo[c.beam[0]].pMain, &SonarViewInfo.Window[0]);
    }
  }
  // Resets the hook's height so the later tests start with no readout row.
  s_u32Readout = 0;
}

TEST_F(Layout, VerticalWindowsAreLaidOutTall) {
  // A vertical side view gives window 1 a 600 by 800 history bitmap, and the plain sonar view
  // gives it 800 by 600.
  Show(SONAR_SIDEVIEW);
  EXPECT_EQ(SonarViewInfo.Window[1].ScreenHistory.pBmp->pixels_wide, 600);
  EXPECT_EQ(SonarViewInfo.Window[1].ScreenHistory.pBmp->pixels_high, 800);
  Show(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(SonarViewInfo.Window[1].ScreenHistory.pBmp->pixels_wide, 800);
  EXPECT_EQ(SonarViewInfo.Window[1].ScreenHistory.pBmp->pixels_high, 600);
}

TEST_F(Layout, ReadoutRowCorrectsHeightsAndTriggersRebuild) {
  Show(SONAR_VIEW_PRIORITY);
  // Each call is preceded by clearing the rebuild flags, so the second call shows that an
  // unchanged 105 sets no rebuild.
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
  S_LAYOUT_vReVerifyAndUpdateActiveSonarWindowSettings(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 105);
  EXPECT_EQ(SonarViewInfo.Window[0].u32HistoryHeight, 495u);
  EXPECT_TRUE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
  S_LAYOUT_vReVerifyAndUpdateActiveSonarWindowSettings(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 105);
  EXPECT_FALSE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);  // unchanged: no rebuild
}

// The downrigger views' overlay keeps the readout row free only when it
// says so: window 0 takes the overlay's height, and a change rebuilds the
// picture, so that new columns are drawn to the same scale as the old.
TEST_F(Layout, DownriggerOverlayGivesWindowZeroItsHeight) {
  s_u32Readout = 105;
  Show(DOWNRIGGER_VIEW_PRIORITY);
  ASSERT_EQ(SonarViewInfo.Window[0].u32HistoryHeight, 495u);
  struct Case {
    U32 offset, height;
    bool rebuilt;
  } cases[] = {{0, 600, true}, {0, 600, false}, {105, 495, true}};
  for (const Case& c : cases) {
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
    // Out-parameters that this test does not check.
    S32 lower = 0, upper = 0;
    T_N_HISTORY_vDrawSonarOverlay(nullptr, 0, &lower, &upper, TRUE, c.offset);
    EXPECT_EQ(SonarViewInfo.Window[0].u32HistoryHeight, c.height) << c.offset;
    EXPECT_EQ(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate != FALSE, c.rebuilt) << c.offset;
  }
  s_u32Readout = 0;
}

TEST_F(Layout, DepthConversion) {
  // Faster sound means fewer samples for the same depth: 15 m is sample 789 at 1463 m/s, and 789 x
  // 1463 / 1500 is about 769 at 1500 m/s. The 14.6 m case is first rounded to 15 digits, so it
  // lands on the same 789.
  struct Case {
    UNIT_TYPE units;
    U32 speed;
    F32 lower;
    U32 digits, sample;
  } cases[] = {
      {U_FEET, 1463, 30.48f, 100, 1603},  // 100 ft in fresh water
      {U_METRES, 1463, 15.0f, 15, 789},
      {U_METRES, 1500, 15.0f, 15, 769},
      {U_METRES, 1463, 14.6f, 15, 789},  // rounded to whole digits, then converted
  };
  for (const Case& c : cases) {
    g_u32SpeedOfSoundInWater.store(c.speed);
    SonarViewInfo.unitsDepth = c.units;
    SonarViewInfo.Window[0].fUpperDisplayedMetres = 0.0f;
    SonarViewInfo.Window[0].fLowerDisplayedMetres = c.lower;
    vCalculateDisplayedDepthRanges(TRUE);
    EXPECT_EQ(SonarViewInfo.Window[0].u32LowerDigits, c.digits) << c.lower;
    EXPECT_EQ(SonarViewInfo.Window[0].u32LowerSample, c.sample) << c.lower;
    EXPECT_EQ(SonarViewInfo.Window[0].u32UpperSample, 0u);
  }
}

TEST_F(Layout, AutomaticRangeDecaysTowardsTheCurrentDepth) {
  SonarViewInfo.unitsDepth = U_METRES;
  SonarViewInfo.Window[0].fUpperDisplayedMetres = 0.0f;
  // Records 30 m as the deepest depth, stamped at tick 1000.
  S_LAYOUT_vResetDeepest(30.0f, 1000);
  s_fCurrentDepth.store(20.0f);
  S_LAYOUT_vAutoSelectLowerDepthRangeAt(1000 + 4000);  // younger than 5 s: kept
  EXPECT_FLOAT_EQ(S_LAYOUT_fDeepestDepth(), 30.0f);
  // At an age of 6000 ticks, the expected depth eases from 30 m towards the current 20 m, to 20 +
  // 10 x 5000 / 6000 = 28.3 m.
  S_LAYOUT_vAutoSelectLowerDepthRangeAt(1000 + 6000);
  EXPECT_NEAR(S_LAYOUT_fDeepestDepth(), 20.0f + 10.0f * 5000.0f / 6000.0f, 0.01f);  // 28.3 m
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fLowerDisplayedMetres, 40.0f);       // 28.3 m → 33 → 40 m range
  s_fCurrentDepth.store(12.0f);
  // A fresh reset to the current 12 m makes the range follow the bottom at once, after only 10
  // ticks.
  S_LAYOUT_vResetDeepest(12.0f, 0);
  S_LAYOUT_vAutoSelectLowerDepthRangeAt(10);
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fLowerDisplayedMetres, 15.0f);  // the flat 12 m bottom
}

TEST_F(Layout, SideRangeFromDepth) {
  struct Case {
    F32 feet, range;
  } cases[] = {{5, 50}, {19.685f, 98.425f}, {22, 100}, {30, 120}, {45, 150}, {65.617f, 196.85f}, {80, 240}, {200, 240}};
  for (const Case& c : cases) EXPECT_NEAR(S_LAYOUT_fSideRangeFeet(c.feet), c.range, 0.01f) << c.feet;
}

TEST_F(Layout, MinimumRangeDifferencePerUnit) {
  F32 m = 0;
  // The expected minimum differences are 2 fathoms = 3.6576 m, 10 ft = 3.048 m and 3 m. A unit
  // that is not a depth unit returns FALSE.
  ASSERT_TRUE(S_LAYOUT_bMinRangeDifference(U_FATHOMS, &m));
  EXPECT_NEAR(m, 2 * 1.8288f, 0.001f);
  ASSERT_TRUE(S_LAYOUT_bMinRangeDifference(U_FEET, &m));
  EXPECT_NEAR(m, 3.048f, 0.001f);
  ASSERT_TRUE(S_LAYOUT_bMinRangeDifference(U_METRES, &m));
  EXPECT_FLOAT_EQ(m, 3.0f);
  EXPECT_FALSE(S_LAYOUT_bMinRangeDifference(U_CELSIUS, &m));
}

TEST_F(Layout, SideRangeKeepsItsValueForAnInvalidUnit) {
  SonarViewInfo.Window[1].fLowerDisplayedMetres = 12.0f;
  s_db_TransducerSelectArray[1].store(15);
  SonarViewInfo.unitsDepth = U_CELSIUS;
  // Under U_CELSIUS the side range stays at its earlier 12 m. The next line restores metres so the
  // unit does not carry over.
  vSetSideBeamRange(TRUE);
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[1].fLowerDisplayedMetres, 12.0f);
  SonarViewInfo.unitsDepth = U_METRES;
}

}  // namespace
