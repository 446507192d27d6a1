// Column building while a recording plays back: going to the end fills an
// emptied history from the recording's last ping backwards and pauses at
// the end with the same picture as playing the recording to its end;
// playing backwards keeps every ring column in step with the stored slot
// it stands for and publishes the depth of the column at the right edge;
// a walk back that empties the history returns the playback to its
// beginning.
#include <gtest/gtest.h>

#include <vector>

#include "../support/db_test_env.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/history/history_install.h"
#include "source/history/history_int.h"
#include "source/history/s_columns.h"
#include "source/history/s_draw.h"
#include "source/sonar/s_accum.h"
#include "source/sonar/sonar_upcalls.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bReady = (U_CONVERT_vInitialiseConversionUtility(), HISTORY_vInstall(), true);

constexpr U32 PINGS = 900;  // more than a store holds
std::vector<U8> s_samples(PING_MAX_SAMPLES);

F32 fBottom(U32 n) { return 8.0f + 4.0f * (F32)n / (F32)PINGS; }

// Ping n of the recording: beam 1 over a bottom deepening with n, noise
// that differs from ping to ping.
void vPing(U32 n) {
  PING_DESCRIPTOR d{};
  d.Beam = 1;
  d.u32NumberOfSamples = 1200;
  d.pu8TvgdData = s_samples.data();
  d.fDepthMetres = fBottom(n);
  d.u8Transducer = 1;
  d.u32PingIndex = n + 1;
  d.u32TimeStampMilliSeconds = 1000 + 60 * n;
  const U32 b = S_HISTORY_u32MetresToSample(fBottom(n));
  for (U32 i = 0; i < 1200; ++i) s_samples[i] = (U8)(i >= b && i < b + 30 ? 230 : (i * 13 + n * 7) % 60);
  S_ACCUM_vFold(&d, s_samples.data(), 1463, nullptr);
}

U32 u32Key(const char (&key)[5]) {
  U32 v = 0;
  (void)H_DATABASE_bFetchU32(FCID(key), &v);
  return v;
}
F32 fKey(const char (&key)[5]) {
  F32 v = 0;
  (void)H_DATABASE_bFetchFloat(FCID(key), &v);
  return v;
}

struct PlaybackColumns : ::testing::Test {
  void SetUp() override {
    (void)s_install;
    (void)s_bReady;
    S_ACCUM_vInit();
    S_HISTORY_vCreate();
    g_u32SpeedOfSoundInWater.store(1463);
    SonarViewInfo.unitsDepth = U_METRES;
    SonarViewInfo.BottomView = POST_PROCESS_NONE;
    s_bCursorActive.store(FALSE);
    s_beamSelect.store(1);
    CurrentView.store(SONAR_VIEW_PRIORITY);
    vSetupSonarWindows();
    s_sBeamInfo[1].bPinging = TRUE;
    SonarViewInfo.Window[0].bManualDepthRange = TRUE;
    S_PALETTE_vLoad2D(1, 1);
    S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&StandardBeamGrayScaleTable, POST_PROCESS_NONE, 63, 143, 0);
    SonarViewInfo.Window[0].fLowerDisplayedMetres = 15.0f;
    vCalculateDisplayedDepthRanges(TRUE);
    T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);
    s_u32SystemState.store(STATE_PLAYBACK);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("CPSP"), PLAYBACK_MODE_FORWARD, P_NORMAL, D_UNSIGNED32, nullptr,
                                          DB_NO_TIMEOUT);
  }
  void TearDown() override {
    T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);
    s_u32SystemState.store(STATE_NORMAL_RUN);
  }
  SONAR_WINDOW& W() { return SonarViewInfo.Window[0]; }
  void Forward(U32 pings) {
    for (U32 n = 0; n < pings; ++n) {
      vPing(n);
      S_COLUMNS_vAddColumns(1, 1, 0);
    }
  }
  // The ring as an 800-wide window shows it, oldest column first.
  std::vector<COLOR> Shown() {
    const SONAR_HISTORY& ring = W().ScreenHistory;
    const COLOR* px = G_BITMAP_pPixels(ring.pBmp);
    const U32 ringW = (U32)ring.pBmp->pixels_wide, next = ring.u16NextFreeColumn;
    std::vector<COLOR> v;
    for (U32 i = 0; i < ringW; ++i) {
      const U32 x = (next + i) % ringW;
      for (U32 r = 0; r < W().u32HistoryHeight; ++r) v.push_back(px[r * ringW + x]);
    }
    return v;
  }
  // The ring rebuilt from the stores (as the draw does on its trigger).
  void Rebuild() { vTotalScreenUpdate(&W(), W().u32HistoryHeight, 800, POST_PROCESS_NONE, FALSE); }
};

size_t Differ(const std::vector<COLOR>& a, const std::vector<COLOR>& b, size_t from = 0) {
  size_t n = a.size() == b.size() ? 0 : 1;
  for (size_t i = from; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST_F(PlaybackColumns, GoingToTheEndShowsTheScreenOfPlayingToTheEnd) {
  Forward(PINGS);
  const std::vector<COLOR> played = Shown();
  // Go to the end: the history is emptied and filled from the last ping
  // backwards, one column per ping, until the store is full.
  S_ACCUM_vInit();
  T_N_HISTORY_vSetReverseScroll(TRUE, TRUE);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 0u);
  U32 columns = 0;
  for (U32 n = PINGS; n-- > 0 && u32Key("CPSP") != PLAYBACK_MODE_PAUSED_END;) {
    vPing(n);
    S_COLUMNS_vAddColumns(1, 1, 0);
    ++columns;
  }
  EXPECT_EQ(columns, 819u);
  EXPECT_EQ(u32Key("CPSP"), (U32)PLAYBACK_MODE_PAUSED_END);
  EXPECT_EQ(u32Key("CTCU"), 818u);
  EXPECT_EQ(TSUStore[1].u32NextFreeColumn, 1u);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 819u);
  EXPECT_EQ(TSUStore[1].aTsuStore[0].u32PingIndex, PINGS);
  // The depth shown is the last ping's.
  EXPECT_NEAR(fKey("IDE2"), fBottom(PINGS - 1), 0.01f);
  // Pings still on their way add nothing.
  vPing(10);
  S_COLUMNS_vAddColumns(1, 1, 0);
  EXPECT_EQ(TSUStore[1].u32NextFreeColumn, 1u);
  // The end fill is switched off at the pause: the windows are rebuilt
  // from the stores and show what playing to the end showed.
  T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);
  EXPECT_TRUE(W().bTriggerTotalScreenUpdate);
  Rebuild();
  EXPECT_EQ(Differ(played, Shown()), 0u);
}

TEST_F(PlaybackColumns, PlayingBackwardsDrawsEachRevealedColumnFromItsSlotAndPublishesTheRightEdge) {
  Forward(PINGS);
  S_ACCUM_vInit();
  T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);
  Rebuild();
  F32 first = 0, later = 0;
  // More pings than a ring is wide, so that the ring wraps onto columns
  // built backwards (the pings themselves only need to differ).
  for (U32 k = 0; k < 850; ++k) {
    vPing(879 - k);
    S_COLUMNS_vAddColumns(1, 1, 0);
    const U32 edge = (TSUStore[1].u32NextFreeColumn + HISTORY_RING_SLOTS - 1) % HISTORY_RING_SLOTS;
    ASSERT_NEAR(fKey("IDE2"), TSUStore[1].aTsuStore[edge].fDepthMetres, 0.001f) << k;
    if (k == 0) first = fKey("IDE2");
    if (k == 799) later = fKey("IDE2");
    if (k % 200 == 199 || k == 849) {
      // Every column but the ring's next one (the column about to be
      // written) is the one a rebuild from the stores draws.
      const std::vector<COLOR> live = Shown();
      Rebuild();
      EXPECT_EQ(Differ(live, Shown(), W().u32HistoryHeight), 0u) << k;
    }
  }
  // The right edge walked back over the shallower bottoms played earlier.
  EXPECT_NEAR(first, fBottom(PINGS - 2), 0.01f);
  EXPECT_LT(later, first - 3.0f);
  EXPECT_EQ(u32Key("CPSP"), (U32)PLAYBACK_MODE_FORWARD);
}

TEST_F(PlaybackColumns, WalkingBackPastTheFirstColumnReturnsToTheBeginning) {
  Forward(3);
  S_ACCUM_vInit();
  T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);
  // Before the recording's first ping the beam has nothing to play.
  s_sBeamInfo[1].bPinging = FALSE;
  for (U32 k = 0; k < 2; ++k) S_COLUMNS_vAddColumns(1, 1, 0);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 1u);
  EXPECT_EQ(u32Key("CPSP"), (U32)PLAYBACK_MODE_FORWARD);
  S_COLUMNS_vAddColumns(1, 1, 0);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 0u);
  EXPECT_EQ(u32Key("CPSP"), (U32)PLAYBACK_MODE_BEGIN);
}

}  // namespace
