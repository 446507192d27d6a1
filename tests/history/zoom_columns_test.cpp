// The columns beyond one beam's full-range window: the zoom window of the
// zoom view (plain and locked to the bottom) built live from the pings and
// equal to its rebuild from the stores, the combined beam's zoom window
// blended from both 2D beams, the side-looking windows in terrain mode and
// the automatic imaging sensitivity following the echoes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../support/db_test_env.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/history/history_int.h"
#include "source/history/s_columns.h"
#include "source/history/s_draw.h"
#include "source/history/s_imaging.h"
#include "source/sonar/s_accum.h"
#include "source/sonar/s_transducer.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bConversions = (U_CONVERT_vInitialiseConversionUtility(), true);

std::vector<U8> s_samples(PING_MAX_SAMPLES);

// A 2D ping of the beam over a bottom at the given depth (1200 samples):
// noise that changes from ping to ping, a strong echo 30 samples deep.
void vPing2D(BEAM beam, U32 n, F32 bottom) {
  PING_DESCRIPTOR d{};
  d.Beam = beam;
  d.u32NumberOfSamples = 1200;
  d.pu8TvgdData = s_samples.data();
  d.fDepthMetres = bottom;
  d.u8Transducer = 1;
  d.u32PingIndex = n + 1;
  d.u32TimeStampMilliSeconds = 1000 + n;
  const U32 b = S_HISTORY_u32MetresToSample(bottom);
  for (U32 i = 0; i < 1200; ++i)
    s_samples[i] = (U8)(i >= b && i < b + 30 ? 230 - 40 * beam : (i * 13 + n * 7 + beam * 5) % 60);
  S_ACCUM_vFold(&d, s_samples.data(), 1463, nullptr);
}

// A side-looking ping: quiet water, then a seabed whose strongest echo is
// the given peak, and one bright mark at sample `mark`.
void vPingSide(BEAM beam, U32 n, U32 samples, U8 peak, U32 mark) {
  PING_DESCRIPTOR d{};
  d.Beam = beam;
  d.u32NumberOfSamples = samples;
  d.pu8TvgdData = s_samples.data();
  d.fDepthMetres = 6.0f;
  d.u8Transducer = 5;
  d.u32PingIndex = n + 1;
  d.u32TimeStampMilliSeconds = 1000 + n;
  for (U32 i = 0; i < samples; ++i) s_samples[i] = (U8)(i < 300 ? 5 : 20 + (i * 7 + n) % (peak / 2));
  s_samples[mark] = peak;
  S_ACCUM_vFold(&d, s_samples.data(), 1463, nullptr);
}

std::vector<COLOR> RingOf(const SONAR_WINDOW& w) {
  const COLOR* px = G_BITMAP_pPixels(w.ScreenHistory.pBmp);
  return std::vector<COLOR>(px, px + 800 * 600);
}

size_t Differ(const std::vector<COLOR>& a, const std::vector<COLOR>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Ring column x, rows 0 .. h-1.
std::vector<COLOR> Column(const SONAR_WINDOW& w, U32 x, U32 h) {
  const COLOR* px = G_BITMAP_pPixels(w.ScreenHistory.pBmp);
  std::vector<COLOR> c(h);
  for (U32 r = 0; r < h; ++r) c[r] = px[(size_t)r * w.ScreenHistory.pBmp->__u32PixelWidthOfBuffer + x];
  return c;
}

struct ZoomColumns : ::testing::Test {
  void SetUp() override {
    (void)s_install;
    (void)s_bConversions;
    S_ACCUM_vInit();
    S_HISTORY_vCreate();
    S_HISTORY_vEmpty();
    g_u32SpeedOfSoundInWater.store(1463);
    SonarViewInfo.unitsDepth = U_METRES;
    SonarViewInfo.BottomView = POST_PROCESS_NONE;
    SonarViewInfo.u32ZoomLevel = 0;
    SonarViewInfo.bBottomLockZoom = FALSE;
    SonarViewInfo.fBottomRange = 5.0f;
    s_bCursorActive.store(FALSE);
    s_bTerrainMode.store(FALSE);
    s_bSideScanAutoSensitivity.store(FALSE);
    s_bNadscanAutoSensitivity.store(FALSE);
    s_u32SystemState.store(STATE_NORMAL_RUN);
    s_u32UnZoomedWidth.store(400);
    s_fCurrentDepth.store(11.0f);
    S_TRANSDUCER_vSetCurrentTransducer(0, 1);
    S_TRANSDUCER_vSetCurrentTransducer(1, 0);
    S_PALETTE_vLoad2D(1, 1);
    S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&StandardBeamGrayScaleTable, POST_PROCESS_NONE, 63, 143, 0);
    for (BEAM b = 0; b < 4; ++b) s_sBeamInfo[b].bPinging = FALSE;
  }
  void TearDown() override {
    s_bTerrainMode.store(FALSE);
    s_bSideScanAutoSensitivity.store(FALSE);
    S_TRANSDUCER_vSetCurrentTransducer(1, 0);
    CurrentView.store(NO_VIEW_PRIORITY);
  }
  // The zoom view of the selected beam, 0 to 30 m in full range.
  void ZoomView(BEAM selected, BOOLEAN bLock, F32 bottomRange) {
    s_beamSelect.store(selected);
    SonarViewInfo.bBottomLockZoom = bLock;
    SonarViewInfo.fBottomRange = bottomRange;
    (void)L_MUTEX_LockWait(RES_S_INFO);
    CurrentView.store(NO_VIEW_PRIORITY);
    vVerifyAndUpdateWindowSettings(SONAR_ZOOM_VIEW_PRIORITY);
    SonarViewInfo.Window[0].bManualDepthRange = TRUE;
    SonarViewInfo.Window[0].fLowerDisplayedMetres = 30.0f;
    vCalculateDisplayedDepthRanges(TRUE);
    S_ZOOM_vReset();
    vSetupZoomRange(TRUE);
    (void)L_MUTEX_Unlock(RES_S_INFO);
  }
};

// The zoom input of the bottom-lock example: bottom at sample 100, 150
// samples above and 50 below, 200 rows: 50 blank rows, then input samples
// 0 to 149 in the other 150; with the bottom deeper than the upper
// distance the band around it fills the whole window; without bottom lock
// the window's own range.
TEST(ZoomInput, BandAroundTheBottomAndPadAboveTheSurface) {
  SONAR_WINDOW z{};
  z.u32UpperSample = 150;
  z.u32LowerSample = 50;
  z.u32HistoryHeight = 200;
  struct Case {
    BOOLEAN lock;
    U32 bottom;
    ZOOM_INPUT in;
  } cases[] = {
      {TRUE, 100, {0, 150, 150, 50}},
      {TRUE, 400, {250, 200, 200, 0}},
      {TRUE, 150, {0, 200, 200, 0}},
      {TRUE, 0, {0, 50, 50, 150}},
      {FALSE, 100, {150, 0, 200, 0}},
  };
  for (const Case& c : cases) {
    const ZOOM_INPUT in = S_COLUMNS_sZoomInput(&z, c.lock, c.bottom);
    EXPECT_EQ(in.u32Offset, c.in.u32Offset) << c.lock << " " << c.bottom;
    EXPECT_EQ(in.u32Count, c.in.u32Count) << c.lock << " " << c.bottom;
    EXPECT_EQ(in.u32Size, c.in.u32Size) << c.lock << " " << c.bottom;
    EXPECT_EQ(in.u32Pad, c.in.u32Pad) << c.lock << " " << c.bottom;
  }
  z.u32UpperSample = 300;
  z.u32LowerSample = 900;
  const ZOOM_INPUT plain = S_COLUMNS_sZoomInput(&z, FALSE, 0);
  EXPECT_EQ(plain.u32Offset, 300u);
  EXPECT_EQ(plain.u32Count, 600u);
  // The blend range of a combined zoom window in bottom lock lies around
  // the source's bottom, clipped at the surface.
  z.u32UpperSample = 150;
  z.u32LowerSample = 50;
  const SONAR_WINDOW deep = S_COLUMNS_sZoomBlendRange(&z, TRUE, 400);
  const SONAR_WINDOW shallow = S_COLUMNS_sZoomBlendRange(&z, TRUE, 100);
  EXPECT_EQ(deep.u32UpperSample, 250u);
  EXPECT_EQ(deep.u32LowerSample, 450u);
  EXPECT_EQ(shallow.u32UpperSample, 0u);
  EXPECT_EQ(shallow.u32LowerSample, 150u);
}

// Each ping of the beam draws a new zoom column: the zoom ring keeps step
// with the full-range ring, its columns differ from ping to ping, and the
// zoom window rebuilt from the stores shows exactly what was drawn live,
// plain, locked to a bottom deeper than the band, and locked with the band
// reaching above the surface (blank rows at the top).
TEST_F(ZoomColumns, ZoomRingIsBuiltLiveAsItsRebuild) {
  struct Case {
    BOOLEAN lock;
    F32 range;
    U32 blankTop;  // rows at the top that stay background
  } cases[] = {{FALSE, 5.0f, 0}, {TRUE, 4.0f, 0}, {TRUE, 15.0f, 1}};
  for (const Case& c : cases) {
    S_ACCUM_vInit();
    S_HISTORY_vEmpty();
    ZoomView(1, c.lock, c.range);
    s_sBeamInfo[1].bPinging = TRUE;
    SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
    SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
    ASSERT_EQ(s_sBeamInfo[1].pZoom, &w1);
    const U32 h = w1.u32HistoryHeight;
    std::vector<COLOR> before = RingOf(w1);
    for (U32 n = 0; n < 150; ++n) {
      vPing2D(1, n, 10.0f + (F32)(n % 20) * 0.05f);
      S_COLUMNS_vAddColumns(1, 1, 0);
    }
    EXPECT_EQ(w1.ScreenHistory.u16NextFreeColumn, 150) << c.lock << " " << c.range;
    EXPECT_EQ(w0.ScreenHistory.u16NextFreeColumn, 150) << c.lock << " " << c.range;
    const std::vector<COLOR> live = RingOf(w1);
    EXPECT_GT(Differ(before, live), 150u * 10) << c.lock << " " << c.range;
    EXPECT_NE(Column(w1, 148, h), Column(w1, 149, h)) << c.lock << " " << c.range;
    // The bottom echo is in the zoom column: some pixel takes the
    // strongest colour of the palette.
    const std::vector<COLOR> newest = Column(w1, 149, h);
    const COLOR strongest = StandardBeamGrayScaleTable.acColor[255];
    EXPECT_NE(std::find(newest.begin(), newest.end(), strongest), newest.end()) << c.lock << " " << c.range;
    if (c.blankTop) {
      // Band of 15 m above, 3 m below a bottom near 10 m: the top third
      // lies above the surface.
      const COLOR zero = StandardBeamGrayScaleTable.acColor[0];
      for (U32 r = 0; r < h / 4; ++r) ASSERT_EQ(newest[r], zero) << r;
    }
    // The same window rebuilt from the stored columns.
    SONAR_WINDOW copy = w1;
    S_HISTORY_vFillBackground(&w1);
    w1.ScreenHistory.u16NextFreeColumn = 150;
    copy.ScreenHistory = w1.ScreenHistory;
    vTotalScreenUpdate(&copy, h, 150, POST_PROCESS_NONE, c.lock);
    EXPECT_EQ(Differ(live, RingOf(w1)), 0u) << c.lock << " " << c.range;
  }
}

// A moving bottom moves the plain zoom window's band (the zoom range
// follows the bottom): the zoom ring goes on drawing new columns and the
// newest column shows the bottom echo.
TEST_F(ZoomColumns, ZoomRingFollowsAMovingBottom) {
  ZoomView(1, FALSE, 5.0f);
  s_sBeamInfo[1].bPinging = TRUE;
  SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
  const U32 upperBefore = w1.u32UpperSample;
  for (U32 n = 0; n < 60; ++n) {
    const F32 depth = 8.0f + 10.0f * (F32)n / 60.0f;
    s_fCurrentDepth.store(depth);
    vPing2D(1, n, depth);
    S_COLUMNS_vAddColumns(1, 1, 0);
  }
  EXPECT_GT(w1.u32UpperSample, upperBefore);
  EXPECT_EQ(w1.ScreenHistory.u16NextFreeColumn, 60);
  const std::vector<COLOR> newest = Column(w1, 59, w1.u32HistoryHeight);
  EXPECT_NE(std::find(newest.begin(), newest.end(), StandardBeamGrayScaleTable.acColor[255]), newest.end());
}

// The combined beam's zoom window takes both 2D beams' zoom columns
// through their blend functions, one column per pair of pings, and its
// rebuild shows the same.
TEST_F(ZoomColumns, CombinedZoomWindowBlendsBothBeams) {
  for (const BOOLEAN lock : {FALSE, TRUE}) {
    S_ACCUM_vInit();
    S_HISTORY_vEmpty();
    ZoomView(4, lock, 4.0f);
    s_sBeamInfo[0].bPinging = s_sBeamInfo[1].bPinging = TRUE;
    SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
    ASSERT_EQ(s_sBeamInfo[4].pZoom, &w1);
    const U32 h = w1.u32HistoryHeight;
    const std::vector<COLOR> before = RingOf(w1);
    for (U32 n = 0; n < 100; ++n) {
      vPing2D(0, n, 10.0f);
      S_COLUMNS_vAddColumns(1, 0, 0);
      vPing2D(1, n, 10.0f);
      S_COLUMNS_vAddColumns(1, 1, 0);
    }
    EXPECT_EQ(w1.ScreenHistory.u16NextFreeColumn, 100) << lock;
    const std::vector<COLOR> live = RingOf(w1);
    EXPECT_GT(Differ(before, live), 100u * 10) << lock;
    SONAR_WINDOW copy = w1;
    S_HISTORY_vFillBackground(&w1);
    w1.ScreenHistory.u16NextFreeColumn = 100;
    copy.ScreenHistory = w1.ScreenHistory;
    vTotalScreenUpdate(&copy, h, 100, POST_PROCESS_NONE, lock);
    EXPECT_EQ(Differ(live, RingOf(w1)), 0u) << lock;
  }
}

// Terrain mode counts the ground range sqrt(L^2 - D^2) in samples at the
// speed of sound of fresh water: (truncate(g x 2,000,000 / 1463) + 13) / 26.
TEST(Terrain, SlantRangeCounts) {
  g_u32SpeedOfSoundInWater.store(1463);
  struct Case {
    F32 lower, depth;
    U32 count;
  } cases[] = {
      {30.0f, 0.0f, 1577},   // no bottom: the whole slant range
      {30.0f, 6.0f, 1546},   // ground range 29.394 m
      {36.0f, 10.0f, 1818},  // 34.583 m
      {50.0f, 30.0f, 2103},  // 40 m
      {10.0f, 10.0f, 0},     // the bottom at the window's edge
      {10.0f, 12.0f, 0},     // beyond it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S_COLUMNS_u32TerrainCount(c.lower, c.depth), c.count) << c.lower << " " << c.depth;
  }
  g_u32SpeedOfSoundInWater.store(1500);
  EXPECT_EQ(S_COLUMNS_u32TerrainCount(30.0f, 6.0f), 1507u);  // truncate(39192.3) = 39192
}

// In the side view with a side-looking transducer, terrain mode spreads
// the ground range over the window: a mark at slant sample S lands at row
// S x h / count instead of S x h / (the window's whole range).
TEST_F(ZoomColumns, TerrainModeSpreadsTheGroundRangeOverTheSideWindow) {
  S_TRANSDUCER_vSetCurrentTransducer(1, 5);
  s_db_TransducerSelectArray[1].store(5);
  db_u32SideBeamView.store(SIDE_BEAM_BOTH);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&SidescanGrayScaleTable, 10, 10, 10, POST_PROCESS_SIDESCAN, 0, 0);
  s_fCurrentDepth.store(12.0f);
  (void)L_MUTEX_LockWait(RES_S_INFO);
  CurrentView.store(NO_VIEW_PRIORITY);
  vVerifyAndUpdateWindowSettings(SONAR_SIDEVIEW);
  SonarViewInfo.Window[1].fLowerDisplayedMetres = 30.0f;
  SonarViewInfo.Window[1].bManualDepthRange = TRUE;
  vSetSideBeamRange(TRUE);
  (void)L_MUTEX_Unlock(RES_S_INFO);
  s_sBeamInfo[2].bPinging = TRUE;
  SONAR_WINDOW& w = SonarViewInfo.Window[1];
  ASSERT_EQ(w.Beam, 2);
  const U32 h = w.u32HistoryHeight, range = w.u32LowerSample - w.u32UpperSample;
  const U32 mark = 1200;
  for (const BOOLEAN terrain : {FALSE, TRUE}) {
    s_bTerrainMode.store(terrain);
    S_ACCUM_vInit();
    vPingSide(2, 0, 1700, 250, mark);
    S_COLUMNS_vAddColumns(1, 2, 0);
    const U32 next = w.ScreenHistory.u16NextFreeColumn;
    const U32 x = next == 0 ? (U32)w.ScreenHistory.pBmp->pixels_wide - 1 : next - 1;
    const std::vector<COLOR> col = Column(w, x, h);
    const COLOR strongest = SidescanGrayScaleTable.acColor[255];
    const U32 count = terrain ? S_COLUMNS_u32TerrainCount(w.fLowerDisplayedMetres, 12.0f) : range;
    const U32 row = mark * h / count;
    bool found = false;
    for (U32 r = row > 2 ? row - 2 : 0; r <= row + 2 && r < h; ++r) found = found || col[r] == strongest;
    EXPECT_TRUE(found) << "terrain " << terrain << " row " << row;
  }
}

// The side window rebuilt from its stored columns in terrain mode shows
// what the column builder drew: each column's ground range over its ping's
// bottom spread over the window.
TEST_F(ZoomColumns, TerrainModeRebuildContinuesTheLiveColumns) {
  S_TRANSDUCER_vSetCurrentTransducer(1, 5);
  s_db_TransducerSelectArray[1].store(5);
  db_u32SideBeamView.store(SIDE_BEAM_BOTH);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&SidescanGrayScaleTable, 10, 10, 10, POST_PROCESS_SIDESCAN, 0, 0);
  (void)L_MUTEX_LockWait(RES_S_INFO);
  CurrentView.store(NO_VIEW_PRIORITY);
  vVerifyAndUpdateWindowSettings(SONAR_SIDEVIEW);
  SonarViewInfo.Window[1].fLowerDisplayedMetres = 30.0f;
  SonarViewInfo.Window[1].bManualDepthRange = TRUE;
  vSetSideBeamRange(TRUE);
  (void)L_MUTEX_Unlock(RES_S_INFO);
  SONAR_WINDOW& w = SonarViewInfo.Window[1];
  ASSERT_EQ(w.Beam, 2);
  s_sBeamInfo[2].bPinging = TRUE;
  s_fCurrentDepth.store(6.0f);  // the pings' depth
  for (const BOOLEAN terrain : {FALSE, TRUE}) {
    s_bTerrainMode.store(terrain);
    S_ACCUM_vInit();
    S_HISTORY_vEmpty();
    for (U32 n = 0; n < 40; ++n) {
      vPingSide(2, n, 1700, 240, 900 + 5 * n);
      S_COLUMNS_vAddColumns(1, 2, 0);
    }
    const std::vector<COLOR> live = RingOf(w);
    S_HISTORY_vFillBackground(&w);
    w.ScreenHistory.u16NextFreeColumn = 40;
    vTotalScreenUpdate(&w, w.u32HistoryHeight, 40, POST_PROCESS_NONE, FALSE);
    EXPECT_EQ(Differ(live, RingOf(w)), 0u) << "terrain " << terrain;
  }
}

// The Nadscan window of a side-looking transducer: each pair of side pings
// makes one column of the two beams combined by the beam width (SDBW 2:
// the brighter), drawn live exactly as the window's rebuild draws it.
TEST_F(ZoomColumns, NadscanColumnsAreBuiltLiveAsTheirRebuild) {
  S_TRANSDUCER_vSetCurrentTransducer(1, 5);
  s_db_TransducerSelectArray[1].store(5);
  H_DATABASE_bUpdateValueU32(FCID("SDBW"), 2, P_NORMAL);
  s_u32NadscanFilter.store(0);
  (void)T_N_HISTORY_vSetSonarColorTable(6);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&NadscanGrayScaleTable, 10, 10, 10, POST_PROCESS_SIDESCAN, 0, 0);
  (void)L_MUTEX_LockWait(RES_S_INFO);
  CurrentView.store(NO_VIEW_PRIORITY);
  vVerifyAndUpdateWindowSettings(NADSCAN_VIEW_PRIORITY);
  SonarViewInfo.Window[0].bManualDepthRange = TRUE;
  SonarViewInfo.Window[0].fLowerDisplayedMetres = 30.0f;
  vCalculateDisplayedDepthRanges(TRUE);
  (void)L_MUTEX_Unlock(RES_S_INFO);
  SONAR_WINDOW& w = SonarViewInfo.Window[0];
  ASSERT_EQ(w.Beam, 5);
  s_sBeamInfo[2].bPinging = s_sBeamInfo[3].bPinging = TRUE;
  const std::vector<COLOR> before = RingOf(w);
  for (U32 n = 0; n < 80; ++n) {
    vPingSide(2, n, 1700, 200, 600 + n);
    S_COLUMNS_vAddColumns(1, 2, 0);
    vPingSide(3, n, 1700, 240, 1200 - n);
    S_COLUMNS_vAddColumns(1, 3, 0);
  }
  EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 80);
  const std::vector<COLOR> live = RingOf(w);
  EXPECT_GT(Differ(before, live), 80u * 10);
  // Both beams' marks are in the newest column.
  const std::vector<COLOR> newest = Column(w, 79, w.u32HistoryHeight);
  const U32 span = w.u32LowerSample - w.u32UpperSample;
  for (U32 mark : {600u + 79, 1200u - 79}) {
    const U32 row = (mark - w.u32UpperSample) * w.u32HistoryHeight / span;
    bool found = false;
    for (U32 r = row - 2; r <= row + 2; ++r) found = found || newest[r] == NadscanGrayScaleTable.acColor[255];
    EXPECT_TRUE(found) << mark;
  }
  S_HISTORY_vFillBackground(&w);
  w.ScreenHistory.u16NextFreeColumn = 80;
  vTotalScreenUpdate(&w, w.u32HistoryHeight, 80, POST_PROCESS_NONE, FALSE);
  EXPECT_EQ(Differ(live, RingOf(w)), 0u);
}

// Automatic side-looking sensitivity: the damped peak of the side columns
// sets the upper clip of the side table ((P x 308) >> 8 within the
// sensitivity band), so as the echoes grow an amplitude that showed in the
// strongest colour falls back to a weaker one; without it the table stays.
TEST_F(ZoomColumns, AutomaticSensitivityFollowsGrowingEchoes) {
  S_TRANSDUCER_vSetCurrentTransducer(1, 5);
  s_db_TransducerSelectArray[1].store(5);
  db_u32SideBeamView.store(SIDE_BEAM_LEFT);
  s_fcidSideViewFreq.store(FCID("SSF4"));
  (void)T_N_HISTORY_vSetSonarColorTable(6);
  (void)L_MUTEX_LockWait(RES_S_INFO);
  CurrentView.store(NO_VIEW_PRIORITY);
  vVerifyAndUpdateWindowSettings(SONAR_SIDEVIEW);
  SonarViewInfo.Window[1].fLowerDisplayedMetres = 30.0f;
  SonarViewInfo.Window[1].bManualDepthRange = TRUE;
  vSetSideBeamRange(TRUE);
  (void)L_MUTEX_Unlock(RES_S_INFO);
  s_sBeamInfo[2].bPinging = TRUE;
  const COLOR strongest = gCOLOR_pcolColorTable[SONAR_COLOR_IMAGING_FIRST];
  for (const BOOLEAN automatic : {TRUE, FALSE}) {
    S_COLUMNS_vResetAutoSensitivity();
    S_GRAYSCALE_vRecalulateGrayScaleTable(&SidescanGrayScaleTable, 10, 10, 10, POST_PROCESS_SIDESCAN, 0, 0);
    s_bSideScanAutoSensitivity.store(automatic);
    // Weak echoes: the damped peak sinks to the bottom of the band
    // (UE(20) = 135), the upper clip to (135 x 308) >> 8 = 162.
    for (U32 n = 0; n < 400; ++n) {
      vPingSide(2, n, 1700, 60, 1000);
      S_COLUMNS_vAddColumns(1, 2, 0);
    }
    const COLOR weakEchoes = SidescanGrayScaleTable.acColor[200];
    // Echoes grow: the peak rises to the top of the band (UE(1) = 245) and
    // the clip with it.
    vTriggerAllTotalScreenUpdate();
    for (U32 n = 0; n < 400; ++n) {
      vPingSide(2, n, 1700, 255, 1000);
      S_COLUMNS_vAddColumns(1, 2, 0);
    }
    const COLOR strongEchoes = SidescanGrayScaleTable.acColor[200];
    if (automatic) {
      EXPECT_EQ(weakEchoes, strongest);
      EXPECT_NE(strongEchoes, strongest);
      EXPECT_EQ(SidescanGrayScaleTable.acColor[246], strongest);
      EXPECT_TRUE(SonarViewInfo.Window[1].bTriggerTotalScreenUpdate);
    } else {
      EXPECT_EQ(weakEchoes, strongEchoes);
    }
  }
}

}  // namespace
