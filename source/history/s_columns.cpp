#include "source/history/s_columns.h"

#include <string.h>

#include <cmath>

#include "source/history/s_imaging.h"

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/history/history_int.h"
#include "source/sonar/s_accum.h"
#include "source/sonar/s_filter.h"
#include "source/sonar/s_fresample.h"
#include "source/sonar/t_process.h"
#include "source/startup/startup_upcalls.h"
#include "source/startup/t_mmc_record.h"
#include "source/sonar/s_transducer.h"

namespace {

U8 s_au8Main[800];
U8 s_au8Zoom[800];
U8 s_au8Nadscan[800];
U8 s_au8SavedNadscan[800];
TEMPERATURE_RECORD s_Temperature = {{}, 0.0f, 0.0f, TRUE, 20};

NADSCAN_FILTER s_aNadscanFilters[3];

BOOLEAN bSideLooking(U8 t) { return t == 5 || t == 9 || t == 10 || t == 16; }
BOOLEAN bNadscanType(U8 t) { return t == 15 || t == 17 || t == 18; }

const SONAR_WINDOW kDefaultWindow{};

U32 u32PrevSlot(U32 s) { return s == 0 ? HISTORY_RING_SLOTS - 1 : s - 1; }

// Bottom index from the previous slots' depth (up to five back).
U32 u32LiveBottomIndex(const FULL_SCREEN_TSU* store, U32 s, const SONAR_WINDOW* w, U32 h) {
  U32 p = u32PrevSlot(s);
  for (U32 tries = 0; tries < 5; ++tries, p = u32PrevSlot(p)) {
    const F32 x = store->aTsuStore[p].fDepthMetres;
    if (x > 0.0f) return S_COLUMNS_u32BottomIndex(x, w->fUpperDisplayedMetres, w->fLowerDisplayedMetres, h);
  }
  return h;
}

// The new column's fish go into the beam's own history (linked there) and,
// for a beam that feeds a combined picture, into the combined column's list,
// whose links are cleared so that it is linked afresh in its own history.
void vAddColumnFish(BEAM_INFO& bi) {
  S_FISHID_vAddFishTargetListToHistory(&bi.FishHistory, &bi.FishList);
  if (SonarViewInfo.bFishID) S_FISHID_vCheckAlarm(&bi.FishHistory, s_FishAlarmSize.load());
  if (bi.beamBlend == BEAM_NONE || bi.beamBlend >= HISTORY_BEAMS) return;
  BEAM_INFO& blend = s_sBeamInfo[bi.beamBlend];
  if (!blend.bFishListDirty) {
    blend.bFishListDirty = TRUE;
    S_FISHID_vCopyFishTargetList(&blend.FishList, &bi.FishList);
  } else {
    S_FISHID_vMergeFishTargetLists(&blend.FishList, &bi.FishList);
  }
  S_FISHID_vClearPreviousInstances(&blend.FishList);
}

// ------------------------------------------------------------ zoom column
// The zoom window of a beam: its own, else its blend target's.
SONAR_WINDOW* pZoomWindow(const BEAM_INFO& bi, const BEAM_INFO& blend) {
  return bi.pZoom != nullptr ? bi.pZoom : blend.pZoom;
}

U32 u32Height(const SONAR_WINDOW* w) { return w->u32HistoryHeight > 800 ? 800 : w->u32HistoryHeight; }

}  // namespace

ZOOM_INPUT S_COLUMNS_sZoomInput(const SONAR_WINDOW* Z, BOOLEAN bBottomLock, U32 d) {
  ZOOM_INPUT in{};
  if (Z == nullptr) return in;
  const U32 h = u32Height(Z), u = Z->u32UpperSample, l = Z->u32LowerSample;
  if (!bBottomLock) {
    in.u32Offset = u;
    in.u32Count = l > u ? l - u : 0;
    in.u32Size = h;
    return in;
  }
  // Bottom lock: the window's two sample values are distances above and
  // below the bottom. A bottom shallower than the upper distance would put
  // the top of the window above the surface: those rows stay blank.
  if (d >= u) {
    in.u32Offset = d - u;
    in.u32Count = u + l;
    in.u32Size = h;
    return in;
  }
  in.u32Count = d + l;
  in.u32Pad = u + l == 0 ? 0 : (U32)((U64)h * (u - d) / (u + l));
  if (in.u32Pad > h) in.u32Pad = h;
  in.u32Size = h - in.u32Pad;
  return in;
}

SONAR_WINDOW S_COLUMNS_sZoomBlendRange(const SONAR_WINDOW* W, BOOLEAN bBottomLock, U32 d) {
  SONAR_WINDOW r = *W;
  if (!bBottomLock) return r;
  const U32 u = W->u32UpperSample, l = W->u32LowerSample;
  r.u32LowerSample = d + l;
  r.u32UpperSample = d < u ? 0 : d - u;
  return r;
}

U32 S_COLUMNS_u32TerrainCount(F32 fLower, F32 fDepth) {
  const F32 g2 = fLower * fLower - fDepth * fDepth;
  if (!(g2 > 0.0f)) return 0;
  return S_HISTORY_u32MetresToSample(std::sqrt(g2));
}

namespace {

// The zoom work column of a new ping coloured into the beam's zoom colour
// column, its bottom-black start from the previous stored depths as for
// the full-range column.
void vColourZoomColumn(U8 b, const SONAR_WINDOW* Z, const FULL_SCREEN_TSU* store, U32 s, const GRAYSCALE_TABLE* table,
                       BOOLEAN bNoBottomBlack, S8 s8Gain) {
  if (Z == nullptr) return;
  const U32 hZ = u32Height(Z);
  const U32 k = bNoBottomBlack ? hZ : u32LiveBottomIndex(store, s, Z, hZ);
  S_GRAYSCALE_vCategorize(s_au8Zoom, s_aColorColumnZoom[b], hZ, table, k, s8Gain);
}

// The zoom pixels of the call: a beam with a zoom window of its own draws,
// clears or repeats like its full-range window; the sources of a combined
// picture blend their last zoom columns into the combined zoom window
// (around each source's bottom in bottom lock).
void vZoomPixels(U8 b, BEAM first, BEAM last, BOOLEAN newColumn, BOOLEAN noise, BOOLEAN endFill) {
  const BEAM_INFO& bi = s_sBeamInfo[b];
  if (bi.pZoom != nullptr) {
    SONAR_HISTORY* ring = &bi.pZoom->ScreenHistory;
    // The end fill stops a ring once it is full, as for the full range.
    if (endFill && ring->u16NextFreeColumn == 1) return;
    const U32 H = (U32)ring->pBmp->pixels_high_full_screen;
    if (newColumn) {
      vDrawColumnInHistory(s_aColorColumnZoom[b], ring, H - 1, H - u32Height(bi.pZoom));
    } else if (s_u32SystemState.load() == STATE_PLAYBACK && !bi.bPinging) {
      vClearColumnInHistory(ring, H - 1, 0);
      vAdvanceHistory(ring);
    } else {
      vDuplicateColumnInHistory(ring, H - 1, 0);
    }
    return;
  }
  const BOOLEAN bLock = SonarViewInfo.bBottomLockZoom;
  for (BEAM j = first; j <= last; ++j) {
    const BEAM_INFO& src = s_sBeamInfo[j];
    if (src.beamBlend == BEAM_NONE || src.beamBlend >= HISTORY_BEAMS) continue;
    SONAR_WINDOW* W = s_sBeamInfo[src.beamBlend].pZoom;
    if (W == nullptr || (!src.bPinging && s_u32SystemState.load() == STATE_PLAYBACK)) continue;
    if (endFill && W->ScreenHistory.u16NextFreeColumn == 1) continue;
    const SONAR_WINDOW range =
        S_COLUMNS_sZoomBlendRange(W, bLock, bLock ? T_N_PROCESS_u32GetSmoothedDepthInSamples(j) : 0);
    SONAR_HISTORY* ring = &W->ScreenHistory;
    (void)L_MUTEX_LockWait(ring->Resource);
    COLOR* top = G_BITMAP_pPixels(ring->pBmp) + ring->u16NextFreeColumn;
    S_COLUMNS_vBlendInto(j, s_aColorColumnZoom[j], &range, u32Height(W), top, ring->pBmp->__u32PixelWidthOfBuffer,
                         noise);
    (void)L_MUTEX_Unlock(ring->Resource);
  }
}

// ------------------------------------------------------------ automatic imaging sensitivity
U32 s_u32SidePeak = 140;
U32 s_u32NadscanPeak = 140;

// Damps the column's peak into P and rebuilds the table from it.
void vAutoSensitivityTable(U32* P, GRAYSCALE_TABLE* table, const U8* column) {
  const U32 freq = s_fcidSideViewFreq.load();
  const U32 ue1 = S_GRAYSCALE_pu8GetSSSensitivityUE(freq, 1), ue20 = S_GRAYSCALE_pu8GetSSSensitivityUE(freq, 20);
  U32 peak = 0;
  for (U32 i = 0; i < 800; ++i) peak = column[i] > peak ? column[i] : peak;
  *P = (peak * 24 + *P * 1000) >> 10;
  if (*P > ue1) *P = ue1;
  if (*P < ue20) *P = ue20;
  U32 upper = (*P * 308) >> 8;
  if (upper > ue1) upper = ue1;
  if (upper < ue20) upper = ue20;
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(table, POST_PROCESS_SIDESCAN, S_GRAYSCALE_pu8GetSSSensitivityLE(freq, 20),
                                              (U8)upper, 0);
}

// The side-looking and Nadscan tables follow the echoes of the imaging
// beams (the 2D beams' echoes say nothing about them); the windows are
// rebuilt with the new table.
void vAutoSensitivity(U8 b, U8 timg) {
  if (b != 2 && b != 3) return;
  BOOLEAN changed = FALSE;
  if (s_bSideScanAutoSensitivity.load() && bSideLooking(timg)) {
    vAutoSensitivityTable(&s_u32SidePeak, &SidescanGrayScaleTable, s_au8Main);
    changed = TRUE;
  }
  if (s_bNadscanAutoSensitivity.load() && (bSideLooking(timg) || bNadscanType(timg))) {
    vAutoSensitivityTable(&s_u32NadscanPeak, &NadscanGrayScaleTable, s_au8Main);
    changed = TRUE;
  }
  if (!changed) return;
  vTriggerAllTotalScreenUpdate();
  bForceResample.store(TRUE);
}

// ------------------------------------------------------------ playback
U8 s_au8Redraw[800];

// Reverse play: the column at the history's right edge (the slot before
// the store's next) is where the played boat is. Its position, heading and
// depth are published as the forward pings publish theirs, so that the
// readouts, the depth alarm and a chart follow the walk back. A slot that
// holds no column (not played yet) publishes nothing; a depth of 0 is no
// bottom.
void vPublishReverseColumn(BEAM b, const FULL_SCREEN_TSU* store, U8 timg) {
  const U32 q = u32PrevSlot(store->u32NextFreeColumn);
  const TSU_STORE_COLUMN& slot = store->aTsuStore[q];
  if (slot.u32SamplesInStore == 0) return;
  if (slot.Location.bPositionValid) {
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), slot.Location.s32LatitudeMM, P_NORMAL, D_POSITION_LAT_MM,
                                          nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), slot.Location.s32LongitudeMM, P_NORMAL, D_POSITION_LON_MM,
                                          nullptr, DB_NO_TIMEOUT);
    if (slot.HeadingSource != HEADING_SOURCE_NO_DATA) {
      (void)H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), slot.fHeadingTrueDegrees, P_NORMAL, D_HEADING, nullptr,
                                              DB_NO_TIMEOUT);
    }
    if (T_NAV_bIsMyChartView(NAV_CURRENT_VIEW) || T_NAV_bIsMyBirdsEyeView(NAV_CURRENT_VIEW)) {
      (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
  }
  if (b >= 2 && !bNadscanType(timg)) return;
  if (!(slot.fDepthMetres > 0.0f)) return;
  T_N_PROCESS_vUpdateDepthInDatabase(slot.fDepthMetres);
  const FOURCHARID key = b == 0 ? FCID("IDE8") : b == 1 ? FCID("IDE2") : FCID("IDE4");
  (void)H_DATABASE_bUpdateEverythingFloat(key, slot.fDepthMetres, P_NORMAL, D_DEPTH, nullptr, DB_NO_TIMEOUT);
}

// Reverse play reads pings a little further back than the history shows:
// the store keeps 820 columns, a ring 800. The column a ring takes at its
// next column is therefore not the ping just read but the stored slot that
// lies a ring width behind the slot the ping went to, the one that column
// of the ring stands for (as a total screen update would draw it). It is
// resampled for the window's range and height and coloured into pColours;
// FALSE when the slot holds no column (the caller blanks it).
BOOLEAN bRedrawFromSlot(BEAM b, const FULL_SCREEN_TSU* store, U32 u32Slot, const SONAR_WINDOW* w, U32 h,
                        const GRAYSCALE_TABLE* table, COLOR* pColours) {
  if (w->ScreenHistory.pBmp == nullptr) return FALSE;
  const U32 ringW = (U32)w->ScreenHistory.pBmp->pixels_wide;
  const U32 from = (u32Slot + HISTORY_RING_SLOTS - (ringW % HISTORY_RING_SLOTS)) % HISTORY_RING_SLOTS;
  const TSU_STORE_COLUMN& slot = store->aTsuStore[from];
  if (slot.u8SampleFactor == 0 || slot.u32SamplesInStore == 0 || h == 0) return FALSE;
  const U32 f = slot.u8SampleFactor;
  const U32 first = w->u32UpperSample / f;
  const U32 count = w->u32LowerSample > w->u32UpperSample ? (w->u32LowerSample - w->u32UpperSample) / f : 0;
  const U32 extent = slot.u32SamplesInStore > first ? slot.u32SamplesInStore - first : 0;
  const U8* in = slot.au8Data + (first < slot.u32TSUDataLength ? first : 0);
  S_FRESAMPLE_vFastResample(in, count, extent, s_au8Redraw, h);
  if ((b == 2 || b == 3) && S_TRANSDUCER_u8CurrentTransducer(1) == 2) S_COLUMNS_vQuadBoost(s_au8Redraw, h);
  const U32 k = (SonarViewInfo.BottomView == POST_PROCESS_BOTTOM_BLACK && slot.fDepthMetres > 0.0f && b != 2 && b != 3)
                    ? S_COLUMNS_u32BottomIndex(slot.fDepthMetres, w->fUpperDisplayedMetres, w->fLowerDisplayedMetres, h)
                    : h;
  S_GRAYSCALE_vCategorize(s_au8Redraw, pColours, h, table, k, s_sBeamInfo[b].s8Gain);
  return TRUE;
}

// The end of a walk back in playback. Playing backwards, the history runs
// out when window 0's store holds no column any more: the playback goes
// back to its beginning. The end fill (going to the end of a recording)
// fills an emptied history from the recording's last ping backwards; once
// the store is full it pauses at the end and tells the reader.
void vPlaybackEndFill(void) {
  if (s_u32SystemState.load() != STATE_PLAYBACK || !s_bReverseScroll.load()) return;
  const BEAM shown = SonarViewInfo.Window[0].Beam;
  const FULL_SCREEN_TSU* store = s_sBeamInfo[shown != 0 ? 1 : 0].pTSUStore;
  if (store == nullptr) FATAL_ERROR("No TSUStore for Window 0");
  if (!s_bEndFill.load()) {
    if (store->u32ColumnsInUse == 0) {
      U32 mode = 0;
      (void)H_DATABASE_bFetchU32(FCID("CPSP"), &mode);
      if (mode != PLAYBACK_MODE_BEGIN && mode != PLAYBACK_MODE_PAUSED_BEGIN) {
        (void)H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_BEGIN, P_NORMAL);
      }
    }
    return;
  }
  const U32 next = store->u32NextFreeColumn;
  (void)H_DATABASE_bUpdateValueU32(FCID("CTCU"), next <= 819 ? 819 - next : 0, P_NORMAL);
  if (next < 2 && !s_bWaitEndFillDone.load()) {
    (void)H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_PAUSED_END, P_NORMAL);
    T_MMC_vSetEndFillDone();
    s_bWaitEndFillDone.store(TRUE);
    log_me("history: end fill done");
  }
}

}  // namespace

std::atomic<U32> s_u32NadscanFilter{0};
std::atomic<BOOLEAN> s_bSideScanAutoSensitivity{FALSE};
std::atomic<BOOLEAN> s_bNadscanAutoSensitivity{FALSE};
std::atomic<U32> s_fcidSideViewFreq{FCID("SSF4")};

void S_COLUMNS_vResetAutoSensitivity(void) { s_u32SidePeak = s_u32NadscanPeak = 140; }

NADSCAN_FILTER* S_COLUMNS_pNadscanFilter(NADSCAN_FILTER_USER eUser) {
  return eUser <= NADSCAN_FILTER_INSET ? &s_aNadscanFilters[eUser] : nullptr;
}

void S_COLUMNS_vNadscanFilter(NADSCAN_FILTER* p, U8* pu8Column, U32 n) {
  if (p == nullptr || pu8Column == nullptr) return;
  if (p->bClear.exchange(FALSE)) {
    memset(p->au8Lines, 0, sizeof p->au8Lines);
    p->u32Line = 0;
  }
  const U32 level = s_u32NadscanFilter.load();
  if (level == 0 || n > 600) return;
  S_FILTER_v2D_Latscan_Filter(n, pu8Column, pu8Column, (FILTER_TYPE)level, &p->u32Line, p->au8Lines, 600);
}

void S_COLUMNS_vFlagNadscanFilters(void) {
  for (NADSCAN_FILTER& f : s_aNadscanFilters) f.bClear.store(TRUE);
}

U32 S_COLUMNS_u32BottomIndex(F32 x, F32 upper, F32 lower, U32 h) {
  if (x <= upper) return 0;
  if (x > lower || lower <= upper) return h;
  return (U32)((x - upper) * (F32)h / (lower - upper) + 0.5f);
}

void S_COLUMNS_vQuadBoost(U8* p, U32 n) {
  for (U32 i = 0; i < n; ++i) {
    const U32 v = (U32)p[i] * 2 + p[i] / 2;
    p[i] = (U8)(v > 255 ? 255 : v);
  }
}

U8 S_COLUMNS_u8CombineNadscan(U8 a, U8 b, U32 sdbw) {
  const U32 hi = a > b ? a : b, lo = a > b ? b : a;
  U32 w1 = 256, w2 = 0;
  if (sdbw == 0) {
    w1 = 0;
    w2 = 256;
  } else if (sdbw == 1) {
    w1 = 90;
    w2 = 166;
  }
  return (U8)((w1 * hi + w2 * lo) >> 8);
}

const GRAYSCALE_TABLE* S_COLUMNS_pTableForWindow(BEAM beam) {
  const U8 t = S_TRANSDUCER_u8CurrentTransducer(1);
  if (((beam == 2 || beam == 3) && bSideLooking(t)) || (beam == 3 && bNadscanType(t))) return &SidescanGrayScaleTable;
  if (beam == 5) return &NadscanGrayScaleTable;
  return &StandardBeamGrayScaleTable;
}

U32 S_COLUMNS_u32BlendDepth(const SONAR_WINDOW* w, U32 h, U32 i) {
  if (h < 2) return w->u32UpperSample;
  const U32 span = w->u32LowerSample > w->u32UpperSample ? w->u32LowerSample - w->u32UpperSample : 0;
  return w->u32UpperSample + ((span * 256 / (h - 1) * i) >> 8);
}

void S_COLUMNS_vBlendInto(BEAM source, const COLOR* colours, const SONAR_WINDOW* w, U32 h, COLOR* top, U32 pitch,
                          BOOLEAN bNoise) {
  BLENDING_FUNCTION* blend = s_sBeamInfo[source].pfBlend;
  if (blend == nullptr || h < 2) return;
  const COLOR bg = BackGroundColor.load();
  for (U32 i = 0; i < h; ++i) {
    if (colours[i] == bg) continue;
    const COLOR c = blend(colours[i], S_COLUMNS_u32BlendDepth(w, h, i), bNoise);
    if (c != bg) top[(size_t)i * pitch] = c;
  }
}

void S_COLUMNS_vTemperatureSample(F32 v, BOOLEAN bFahrenheit) {
  TEMPERATURE_RECORD& t = s_Temperature;
  t.u32Range = bFahrenheit ? 20 : 10;
  if (t.bInitialCycle) {
    for (F32& r : t.fReading) r = -300.0f;
    if (v != -300.0f) {
      t.fMax = v + (F32)t.u32Range / 2;
      t.fMin = v - (F32)t.u32Range / 2;
    }
    t.bInitialCycle = FALSE;
    return;
  }
  for (U32 i = 799; i > 0; --i) t.fReading[i] = t.fReading[i - 1];
  t.fReading[0] = v;
  F32 mx = v, mn = v;
  for (U32 i = 1; i < 800; ++i) {
    const F32 r = t.fReading[i];
    if (r > mx) mx = r;
    if (r != -300.0f && r < mn && r <= mx) mn = r;
  }
  t.fMax = mx;
  t.fMin = mn;
}

const TEMPERATURE_RECORD* S_COLUMNS_pTemperature(void) { return &s_Temperature; }
void S_COLUMNS_vResetTemperature(void) { s_Temperature.bInitialCycle = TRUE; }

void vProcessAccumulators(U8 b) {
  if (b > 3) return;
  // The end fill is complete: nothing more until it is switched off.
  if (s_u32SystemState.load() == STATE_PLAYBACK && s_bWaitEndFillDone.load()) return;
  const U8 t2d = S_TRANSDUCER_u8CurrentTransducer(0), timg = S_TRANSDUCER_u8CurrentTransducer(1);
  const BEAM B = b < 2 ? 4 : 5;
  BEAM first = b < 2 ? 0 : 2, last = b < 2 ? 1 : 3;
  BOOLEAN opens = b == 1 || b == 3;
  if (t2d == 15 && b == 3) first = 3;
  if (t2d == 15 && b == 2) {
    first = last = 2;
    opens = FALSE;
  }
  BEAM_INFO& bi = s_sBeamInfo[b];
  BEAM_INFO& blend = s_sBeamInfo[B];
  if (opens) {
    for (SONAR_WINDOW* w : {blend.pMain, blend.pZoom}) {
      if (w == nullptr) continue;
      const U32 H = (U32)w->ScreenHistory.pBmp->pixels_high_full_screen;
      vClearColumnInHistory(&w->ScreenHistory, H - 1, 0);
    }
    blend.bFishListDirty = FALSE;
  }
  // The end fill builds its columns like reverse play: the stores fill
  // from the recording's last ping backwards, each beam's own ring takes
  // the columns until it is full (its next column 1), the blended rings
  // stand still; switching the end fill off rebuilds every window from the
  // stores, so the history then shows the recording's end.
  const BOOLEAN endFill = s_bEndFill.load();
  const BOOLEAN playback = s_u32SystemState.load() == STATE_PLAYBACK;
  {
    const GRAYSCALE_TABLE* table =
        (((b == 2 || b == 3) && bSideLooking(timg)) || (b == 3 && bNadscanType(timg))) ? &SidescanGrayScaleTable
                                                                                      : &StandardBeamGrayScaleTable;
    const SONAR_WINDOW* M = bi.pMain != nullptr ? bi.pMain : (blend.pMain != nullptr ? blend.pMain : &kDefaultWindow);
    const SONAR_WINDOW* N = bi.beamBlend == 5 ? s_sBeamInfo[5].pMain : nullptr;
    FULL_SCREEN_TSU* store = bi.pTSUStore;
    (void)L_MUTEX_LockWait(RES_TSU);
    const U32 s = store->u32NextFreeColumn;
    const U32 hM = M->u32HistoryHeight > 800 ? 800 : M->u32HistoryHeight;
    const BOOLEAN sideTable = (b == 2 || b == 3) && bSideLooking(timg);
    const U32 mainCount = sideTable && s_bTerrainMode.load()
                              ? S_COLUMNS_u32TerrainCount(M->fLowerDisplayedMetres, s_fCurrentDepth.load())
                              : (M->u32LowerSample > M->u32UpperSample ? M->u32LowerSample - M->u32UpperSample : 0);
    const SONAR_WINDOW* Z = pZoomWindow(bi, blend);
    const BOOLEAN bLock = SonarViewInfo.bBottomLockZoom;
    const ZOOM_INPUT zin =
        S_COLUMNS_sZoomInput(Z, bLock, Z != nullptr && bLock ? T_N_PROCESS_u32GetSmoothedDepthInSamples(b) : 0);
    if (zin.u32Pad > 0) memset(s_au8Zoom, 0, zin.u32Pad);
    const U32 hN = N != nullptr ? (N->u32HistoryHeight > 800 ? 800 : N->u32HistoryHeight) : 0;
    BOOLEAN noise = FALSE;
    const ACCUMULATOR_STATUS st = T_N_PROCESS_eGetDataForDisplay(
        b, &store->aTsuStore[s], s_au8Main, M->u32UpperSample, mainCount,
        Z != nullptr ? s_au8Zoom + zin.u32Pad : nullptr, zin.u32Offset, zin.u32Count,
        N != nullptr ? s_au8Nadscan : nullptr, N != nullptr ? N->u32UpperSample : 0,
        N != nullptr && N->u32LowerSample > N->u32UpperSample ? N->u32LowerSample - N->u32UpperSample : 0, &bi.FishList,
        hM, zin.u32Size, hN, bForceResample.load(), &noise);
    BOOLEAN newColumn = FALSE;
    if (st == ACCUMULATOR_HAD_NO_DATA) {
      S_TSU_vResetColumn(&store->aTsuStore[s]);
      S_FISHID_vAddEmptyFishTargetListToHistory(&bi.FishHistory);
    } else if (st == ACCUMULATOR_HAD_NO_NEW_DATA) {
      const U32 p = s_bReverseScroll.load() ? (s + 1 >= HISTORY_RING_SLOTS ? 0 : s + 1) : u32PrevSlot(s);
      if (bi.bPinging) {
        S_TSU_vCopyTsuColumn(&store->aTsuStore[s], &store->aTsuStore[p]);
        S_FISHID_vDuplicateFishTargetListInHistory(&bi.FishHistory);
      } else {
        S_TSU_vResetColumn(&store->aTsuStore[s]);
        S_FISHID_vAddEmptyFishTargetListToHistory(&bi.FishHistory);
      }
    } else {
      newColumn = TRUE;
      const BOOLEAN imagingWindow = M->Beam == 2 || M->Beam == 3;
      const U32 k = (imagingWindow || SonarViewInfo.BottomView != POST_PROCESS_BOTTOM_BLACK)
                        ? hM
                        : u32LiveBottomIndex(store, s, M, hM);
      vAutoSensitivity(b, timg);
      if ((b == 2 || b == 3) && timg == 2) S_COLUMNS_vQuadBoost(s_au8Main, hM);
      S_GRAYSCALE_vCategorize(s_au8Main, s_aColorColumnMain[b], hM, table, k, bi.s8Gain);
      if (N != nullptr && hN <= 600) {
        if (b == 2 && !bNadscanType(timg)) {
          for (U32 i = 0; i < hN; ++i) s_au8SavedNadscan[i] = s_au8Nadscan[i];
        } else if (b == 3) {
          if (bNadscanType(timg))
            for (U32 i = 0; i < hN; ++i) s_au8SavedNadscan[i] = s_au8Nadscan[i];
          U32 sdbw = 2;
          (void)H_DATABASE_bFetchU32(FCID("SDBW"), &sdbw);
          for (U32 i = 0; i < hN; ++i) s_au8Nadscan[i] = S_COLUMNS_u8CombineNadscan(s_au8SavedNadscan[i], s_au8Nadscan[i], sdbw);
          S_COLUMNS_vNadscanFilter(&s_aNadscanFilters[NADSCAN_FILTER_COLUMNS], s_au8Nadscan, hN);
          S_GRAYSCALE_vCategorize(s_au8Nadscan, s_aColorColumnNadscan, hN, &NadscanGrayScaleTable, k, bi.s8Gain);
        }
      }
      vColourZoomColumn(b, Z, store, s, table, imagingWindow || SonarViewInfo.BottomView != POST_PROCESS_BOTTOM_BLACK,
                        bi.s8Gain);
      vAddColumnFish(bi);
    }
    // Store bookkeeping.
    if (s_bReverseScroll.load()) {
      store->u32NextFreeColumn = u32PrevSlot(s);
      vPublishReverseColumn(b, store, timg);
      if (newColumn && endFill && store->u32ColumnsInUse < HISTORY_RING_SLOTS) ++store->u32ColumnsInUse;
    } else {
      store->u32NextFreeColumn = s + 1 >= HISTORY_RING_SLOTS ? 0 : s + 1;
      if (store->u32ColumnsInUse < HISTORY_RING_SLOTS) ++store->u32ColumnsInUse;
    }
    if (!newColumn && playback && !endFill && !bi.bPinging && store->u32ColumnsInUse > 0 &&
        s_bReverseScroll.load()) {
      --store->u32ColumnsInUse;
    }
    // Reverse play draws the column the ring reveals from its slot.
    if (newColumn && playback && s_bReverseScroll.load() && !endFill &&
        !bRedrawFromSlot(b, store, s, M, hM, table, s_aColorColumnMain[b])) {
      const COLOR bg = BackGroundColor.load();
      for (U32 i = 0; i < hM; ++i) s_aColorColumnMain[b][i] = bg;
    }
    // Likewise the zoom column, where the zoom range is fixed; in bottom
    // lock the band follows each ping's bottom, and the live column stays.
    if (newColumn && playback && s_bReverseScroll.load() && !endFill && Z != nullptr && !bLock &&
        !bRedrawFromSlot(b, store, s, Z, u32Height(Z), table, s_aColorColumnZoom[b])) {
      const COLOR bg = BackGroundColor.load();
      for (U32 i = 0; i < u32Height(Z); ++i) s_aColorColumnZoom[b][i] = bg;
    }
    (void)L_MUTEX_Unlock(RES_TSU);
    // Pixels.
    if (bi.pMain != nullptr && !(endFill && bi.pMain->ScreenHistory.u16NextFreeColumn == 1)) {
      SONAR_HISTORY* ring = &bi.pMain->ScreenHistory;
      const U32 H = (U32)ring->pBmp->pixels_high_full_screen;
      if (newColumn) {
        vDrawColumnInHistory(s_aColorColumnMain[b], ring, H - 1, H - hM);
      } else if (s_u32SystemState.load() == STATE_PLAYBACK && !bi.bPinging) {
        vClearColumnInHistory(ring, H - 1, 0);
        vAdvanceHistory(ring);
      } else {
        vDuplicateColumnInHistory(ring, H - 1, 0);
      }
    }
    for (BEAM j = first; j <= last; ++j) {
      const BEAM_INFO& src = s_sBeamInfo[j];
      if (src.beamBlend == BEAM_NONE) continue;
      SONAR_WINDOW* W = s_sBeamInfo[src.beamBlend].pMain;
      if (W == nullptr || (!src.bPinging && playback)) continue;
      if (endFill && W->ScreenHistory.u16NextFreeColumn == 1) continue;
      SONAR_HISTORY* ring = &W->ScreenHistory;
      const U32 hW = W->u32HistoryHeight > 800 ? 800 : W->u32HistoryHeight;
      const COLOR* colours = src.beamBlend == 5 ? s_aColorColumnNadscan : s_aColorColumnMain[j];
      (void)L_MUTEX_LockWait(ring->Resource);
      COLOR* top = G_BITMAP_pPixels(ring->pBmp) + ring->u16NextFreeColumn;
      S_COLUMNS_vBlendInto(j, colours, W, hW, top, ring->pBmp->__u32PixelWidthOfBuffer,
                           noise);
      (void)L_MUTEX_Unlock(ring->Resource);
    }
    vZoomPixels(b, first, last, newColumn, noise, endFill);
  }
  if (opens && !endFill) {
    if (blend.pMain != nullptr) vAdvanceHistory(&blend.pMain->ScreenHistory);
    if (blend.pZoom != nullptr) vAdvanceHistory(&blend.pZoom->ScreenHistory);
    if (blend.bFishListDirty) {
      S_FISHID_vAddFishTargetListToHistory(&blend.FishHistory, &blend.FishList);
    } else {
      S_FISHID_vDuplicateFishTargetListInHistory(&blend.FishHistory);
    }
  }
  vPlaybackEndFill();
  bForceResample.store(FALSE);
}

void S_COLUMNS_vAddColumns(U32 u32NumColumns, U8 Beam, U8) {
  if (s_bCursorActive.load()) {
    T_N_PROCESS_vClearAllAccumulators();
    return;
  }
  // The builder reads the window layout (beam, height, samples) all through
  // a column, and the history task may lay the windows out anew at any time:
  // hold the stores and the window settings, in their order, for the whole
  // build.
  (void)L_MUTEX_LockWait(RES_TSU);
  (void)L_MUTEX_LockWait(RES_S_INFO);
  for (U32 i = 0; i < u32NumColumns; ++i) vProcessAccumulators(Beam);
  (void)L_MUTEX_Unlock(RES_S_INFO);
  (void)L_MUTEX_Unlock(RES_TSU);
  F32 temperature = 0.0f;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchFloat(FCID("ITMP"), &temperature, &valid) && valid) {
    S_COLUMNS_vTemperatureSample(temperature, H_DATABASE_CurrentUnits(D_TEMPERATURE) == U_FAHRENHEIT);
  }
  if (!SonarViewInfo.Window[0].bManualDepthRange) {
    (void)L_MUTEX_LockWait(RES_S_INFO);
    vAutoSelectLowerDepthRange();
    vCalculateDisplayedDepthRanges(FALSE);
    if (CurrentView.load() == SONAR_DUAL_BEAM_VIEW_PRIORITY) S_LAYOUT_vCopyWindow0To1();
    (void)L_MUTEX_Unlock(RES_S_INFO);
  }
  if (CurrentView.load() == SONAR_ZOOM_VIEW_PRIORITY) {
    (void)L_MUTEX_LockWait(RES_S_INFO);
    vSetupZoomRange(FALSE);
    (void)L_MUTEX_Unlock(RES_S_INFO);
  }
  switch (CurrentView.load()) {
    case SONAR_VIEW_PRIORITY:
    case SONAR_SIDEVIEW_AND_DOWN:
    case SONAR_SIDEVIEW:
    case CHART_PLUS_NADSCAN_VIEW_PRIORITY:
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case CHART_PLUS_SI_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case NADSCAN_VIEW_PRIORITY:
    case NADSCAN_PLUS_2D_VIEW_PRIORITY:
    case SONAR_2D_PLUS_SI_VIEW_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY:
    case SONAR_DUAL_BEAM_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case MEGA_DIGIT_VIEW_PRIORITY:
    case SONAR_FLASHER_PRIORITY:
    case SONAR_3D_PLUS_2D_VIEW_PRIORITY:
    case DOWNRIGGER_VIEW_PRIORITY:
      (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    default:
      break;
  }
}
