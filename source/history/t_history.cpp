// The history task: creates the sonar history, follows the sonar display
// settings, decides which beams are pinged, keeps the grey-scale tables and
// palettes current and marks windows for a rebuild.
#include "source/history/t_history.h"

#include "source/base/cmd_id.h"
#include "source/common/language.h"
#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/graphics/u_view.h"
#include "source/history/history_int.h"
#include "source/history/s_imaging.h"
#include "source/history/s_columns.h"
#include "source/history/s_cursor.h"
#include "source/history/s_enhance.h"
#include "source/sonar/s_accum.h"
#include "source/sonar/s_sonarmenus.h"
#include "source/sonar/s_sonarviews.h"
#include "source/sonar/s_transducer.h"
#include "source/sonar/sonar_upcalls.h"
#include "source/sonar/t_ping.h"

// Runs the history task, which seeds and registers the sonar display settings in the database and
// then loops on its mailbox and semaphores. Each changed setting is handled by updating shared
// view state, re-laying out windows under RES_S_INFO, rebuilding grey-scale tables and beam gains
// under RES_TSU, and asking for a redraw. The atomics at file scope are shared with other tasks,
// while the plain statics below hold the task's own state. A transducer or ping-mask change flows
// through vEnableViews into T_N_HISTORY_vUpdateAllViews, and then into ping-mode selection and the
// beam gains. Startup must register the items, build the history and tables, signal readiness,
// wait for the other tasks' keys, seed the transducer keys and finally replay every registered
// item through the mailbox.
std::atomic<BEAM> s_beamSelect{BEAM_NONE};
std::atomic<U32> db_u32SideBeamView{SIDE_BEAM_BOTH};
// Index 0 follows YST1, and index 1 follows whichever of YST2 or YST3 arrived last. Nothing in
// this file writes index 2.
std::atomic<U32> s_db_TransducerSelectArray[3];
std::atomic<F32> s_fCurrentDepth{0.0f};
// Set from SSZW. The default of 400 matches the default that SSZW is registered with.
std::atomic<U32> s_u32UnZoomedWidth{400};
// Cleared together with s_bWaitEndFillDone whenever the system state leaves playback.
std::atomic<BOOLEAN> s_bEndFill{FALSE};
std::atomic<BOOLEAN> s_bWaitEndFillDone{FALSE};
std::atomic<BOOLEAN> s_bCursorActive{FALSE};
std::atomic<BOOLEAN> bTemperatureOverlay{TRUE};
std::atomic<BOOLEAN> s_bSelectTvgView{FALSE};
// Mirrors CCST. It is compared against STATE_PLAYBACK, STATE_SIMULATION and STATE_POINT_OF_SALE.
std::atomic<U32> s_u32SystemState{0};

namespace {

// Fills a per-language table with the same text in every entry. The initializer holds 22 copies,
// so a NUMBER_OF_LANGUAGES above 22 leaves the last entries null, and one below 22 fails to
// compile.
#define HISTORY_TEXT_RECORD(name, text)                                                          \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
HISTORY_TEXT_RECORD(s_txtSonar, "Sonar");
HISTORY_TEXT_RECORD(s_txtColorBar, "Color Bar");
HISTORY_TEXT_RECORD(s_txtBottomView, "Bottom View");
HISTORY_TEXT_RECORD(s_txtSensitivity, "Sensitivity");
HISTORY_TEXT_RECORD(s_txtWhiteLine, "WhiteLine Level");
HISTORY_TEXT_RECORD(s_txtUnitsDepth, "Units - Depth");
HISTORY_TEXT_RECORD(s_txtChartSpeed, "Chart Speed");
HISTORY_TEXT_RECORD(s_txtBeamSelect, "Beam Select");
HISTORY_TEXT_RECORD(s_txtDepthLines, "Depth Lines");
HISTORY_TEXT_RECORD(s_txtConnected, "Connected Transducer");
HISTORY_TEXT_RECORD(s_txtTemperature, "Temperature");
// The names of the sonar views, shown wherever a view is chosen by name.
HISTORY_TEXT_RECORD(s_txtSonarView, "Sonar View");
HISTORY_TEXT_RECORD(s_txtNadscanView, "Nadscan View");
HISTORY_TEXT_RECORD(s_txtSonarZoomView, "Sonar Zoom View");
HISTORY_TEXT_RECORD(s_txtBigDigitsView, "Big Digits View");
HISTORY_TEXT_RECORD(s_txtSideBeamView, "Side Beam View");
HISTORY_TEXT_RECORD(s_txtLatscanView, "Latscan View");
HISTORY_TEXT_RECORD(s_txtSplitSonarView, "Split Sonar View");
HISTORY_TEXT_RECORD(s_txtSideSonarCombo, "Side/Sonar Combo View");
HISTORY_TEXT_RECORD(s_txtDownSonarCombo, "Down/Sonar Combo View");

// Task state (history task only unless atomic).
U32 s_db_SonarElementSelect = 0;
// Taken from ELPM on real hardware. Under simulation it is derived from SSTS's sonar sources
// instead.
U32 s_u32LocalPingMask = 0;
// Taken from ENPM, and forced to 0 while the unit is simulated. When it is nonzero, the main loop
// waits on the update semaphores even if the local sonar is disabled.
U32 s_u32NetworkPingMask = 0;
// Follows ISEN, and is TRUE only for a valid nonzero value.
BOOLEAN db_SonarEnabled = FALSE;
// Set from CSBP. During playback, bit b of this mask alone decides whether beam b pings. Leaving
// playback clears it.
U32 s_u32ReadBeamPingMask = 0;
// The imaging palette. Its default of 6 matches SDSC's registered default, and it is replaced only
// after T_N_HISTORY_vSetSonarColorTable accepts a new value.
U32 s_u32DIColor = 6;
// The sensitivity passed to the standard grey-scale table (SSS2). The 140 on the next line is the
// white-line level (SSWF).
U8 s_u8FullScreenSensitivity200kHz = 10;
U8 s_u8WhiteLineLevel = 140;
// Both gains are clamped by s8Clamp on arrival and turned into the low-frequency beam's gain by
// vSetLFBeamRelativeGain.
S8 s_s8RelativeGainSetting83kHz = 0, s_s8RelativeGainSetting50kHz = 0;
// Set from SSS4. vSetImagingGains multiplies it by 5 and clamps the result into S8.
S32 db_s32SidebeamSensitivity = 0;
// Imaging table parameters (SSSS; SDSS, SDSG, SDSN); a sensitivity of 0
// means automatic sensitivity.
U32 s_u32SideScanSensitivity = 10, s_u32SideScanGamma = 10, s_u32SideScanContrast = 10;
// Each sensitivity is capped at 20 on arrival. A Nadscan contrast change also resets the Nadscan
// gamma to 10.
U32 s_u32NadscanSensitivity = 10, s_u32NadscanGamma = 10, s_u32NadscanContrast = 10;
// The model's beam bitmask, read once at task start. It limits which beam selections YSSV accepts
// (bits 6 and 8) and which side-view frequencies YSSF accepts (bits 0x1000 and 0x800).
U32 s_u32SupportedBeams = 0;
// Set when a YST value differs from the stored one. It is cleared once T_N_HISTORY_vUpdateAllViews
// has applied the transducers.
BOOLEAN s_bTransducerChanged = FALSE;
// While TRUE, T_N_HISTORY_vUpdateAllViews re-arms the delay timer instead of applying the change.
// The main loop clears it when the timer fires.
BOOLEAN s_bApplyingTransducerChange = FALSE;
// Allocated at task start and may stay null, so every use checks it first.
TIMER_INFO* s_pTransducerSelectionDelay = nullptr;
// After CMD_ID_SHUTDOWN, new-data and key messages are dropped. Every message is still freed, and
// cursor resets are still handled.
BOOLEAN s_bShutdown = FALSE;

// One seeded database key: the four-character key, its default as a U32 (booleans and enums
// included), its data type, an optional text record, and whether the task registers for its
// notices.
struct SETTING {
  const char* key;
  U32 value;
  DATA_TYPE type;
  DB_TEXT_RECORD text;
  BOOLEAN bRegister;
  BOOLEAN bFloat;
};

// Reads exactly the first four characters, so every key string passed here needs at least four.
U32 u32Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// Saturates into S8. For example, 5 * 30 + 30 = 180 gives 127, and -200 gives -128.
S8 s8Clamp(S32 v) { return (S8)(v < -128 ? -128 : (v > 127 ? 127 : v)); }

// Point of sale counts as simulated along with simulation, so transducer numbers come from SSTS
// rather than the YST keys.
BOOLEAN bSimulated(void) {
  const U32 s = s_u32SystemState.load();
  return s == STATE_SIMULATION || s == STATE_POINT_OF_SALE;
}

// A view setting the column builder and the draws read under the window
// settings' lock changes under it.
template <typename T, typename V>
void vSetViewInfo(T* pField, V value) {
  (void)L_MUTEX_LockWait(RES_S_INFO);
  *pField = (T)value;
  (void)L_MUTEX_Unlock(RES_S_INFO);
}

// The grey-scale tables and the beams' gains are read by the column builder
// and the rebuild, both under the stores' lock: they change under it too.
void vRebuildStandardTable(void) {
  (void)L_MUTEX_LockWait(RES_TSU);
  // The standard table takes the full-screen sensitivity, a fixed gamma and contrast of 10, the
  // bottom-view mode and the white-line level.
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, s_u8FullScreenSensitivity200kHz, 10, 10,
                                        SonarViewInfo.BottomView, s_u8WhiteLineLevel, 0);
  (void)L_MUTEX_Unlock(RES_TSU);
}

// The side-looking and Nadscan tables from their settings; a table under
// automatic sensitivity is left to the column builder.
void vRebuildImagingTables(void) {
  (void)L_MUTEX_LockWait(RES_TSU);
  if (!s_bSideScanAutoSensitivity.load()) {
    // The side-looking and Nadscan tables are both built with POST_PROCESS_SIDESCAN. They differ
    // only in their three parameters.
    S_GRAYSCALE_vRecalulateGrayScaleTable(&SidescanGrayScaleTable, (U8)s_u32SideScanSensitivity, (U8)s_u32SideScanGamma,
                                          (U8)s_u32SideScanContrast, POST_PROCESS_SIDESCAN, 0, 0);
  }
  if (!s_bNadscanAutoSensitivity.load()) {
    S_GRAYSCALE_vRecalulateGrayScaleTable(&NadscanGrayScaleTable, (U8)s_u32NadscanSensitivity, (U8)s_u32NadscanGamma,
                                          (U8)s_u32NadscanContrast, POST_PROCESS_SIDESCAN, 0, 0);
  }
  (void)L_MUTEX_Unlock(RES_TSU);
}

// Each half takes RES_TSU separately. A reader can therefore see the new standard table beside the
// old imaging tables between the two calls.
void vRebuildAllTables(void) {
  vRebuildStandardTable();
  vRebuildImagingTables();
}

// The usual tail after a setting change: mark every window for a full update, force a resample,
// and wake the view-update wait.
void vRefresh(void) {
  vTriggerAllTotalScreenUpdate();
  bForceResample.store(TRUE);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Only 50000 and 83000 Hz pick a setting, and any other frequency leaves the beam's gain as it
// was. For example, a setting of -2 gives 5 * -2 + 30 = 20, while a setting of 20 gives 130, which
// clamps to 127.
void vSetLFBeamRelativeGain(U32 hertz) {
  S32 g;
  if (hertz == 50000) {
    g = s_s8RelativeGainSetting50kHz;
  } else if (hertz == 83000) {
    g = s_s8RelativeGainSetting83kHz;
  } else {
    return;
  }
  (void)L_MUTEX_LockWait(RES_TSU);
  s_sBeamInfo[0].s8Gain = s8Clamp(5 * g + 30);
  (void)L_MUTEX_Unlock(RES_TSU);
}

// Beam 2 gets the gain for imaging transducer numbers 2, 15, 17 and 18, and beam 3 only for number
// 2. Every other beam in that pair gets 0. For example, SSS4 = 3 gives 15, and SSS4 = 30 gives
// 150, which clamps to 127.
void vSetImagingGains(void) {
  const U32 t = s_db_TransducerSelectArray[1].load();
  const S8 g = s8Clamp(5 * db_s32SidebeamSensitivity);
  (void)L_MUTEX_LockWait(RES_TSU);
  s_sBeamInfo[2].s8Gain = (t == 2 || t == 15 || t == 17 || t == 18) ? g : 0;
  s_sBeamInfo[3].s8Gain = t == 2 ? g : 0;
  (void)L_MUTEX_Unlock(RES_TSU);
}

// In the dual-beam view, window 1 is overwritten with window 0 after the recalculation, so both
// halves show the same range.
void vConvertRanges(BOOLEAN bForce) {
  (void)L_MUTEX_LockWait(RES_S_INFO);
  vCalculateDisplayedDepthRanges(bForce);
  if (CurrentView.load() == SONAR_DUAL_BEAM_VIEW_PRIORITY) S_LAYOUT_vCopyWindow0To1();
  (void)L_MUTEX_Unlock(RES_S_INFO);
}

// Leaves a manual range from YSLD untouched, and picks a new lower range only while window 0 is
// automatic.
void vAutoRangeIfAutomatic(void) {
  if (SonarViewInfo.Window[0].bManualDepthRange) return;
  (void)L_MUTEX_LockWait(RES_S_INFO);
  vAutoSelectLowerDepthRange();
  (void)L_MUTEX_Unlock(RES_S_INFO);
}

// New windows need their ranges, so the range recalculation is forced right after the windows are
// rebuilt.
void vLayOut(void) {
  (void)L_MUTEX_LockWait(RES_S_INFO);
  vSetupSonarWindows();
  vCalculateDisplayedDepthRanges(TRUE);
  (void)L_MUTEX_Unlock(RES_S_INFO);
}

// Falls back to dflt whenever the key is missing.
U32 u32Fetch(const char* key, U32 dflt) {
  U32 v = dflt;
  return H_DATABASE_bFetchU32(u32Key(key), &v) ? v : dflt;
}

// Declared ahead because the notice handlers below call it before its definition.
void vEnableViews(void);

}  // namespace

// ------------------------------------------------------------ ping mode
namespace {

// The caller holds RES_S_INFO. Outside playback, element-select bit 1 drives beams 0 and 1, and
// bits 2 or 4 drive beams 2 and 3. A beam whose bits are clear keeps its previous bPinging.
void vSelectPingModeHeld(void) {
  if (s_u32SystemState.load() == STATE_PLAYBACK) {
    for (BEAM b = 0; b < 4; ++b) s_sBeamInfo[b].bPinging = (s_u32ReadBeamPingMask >> b) & 1;
    return;
  }
  const U32 S = s_db_SonarElementSelect;
  // A beam counts as shown when some window displays it, or displays its blend partner. Windows
  // showing BEAM_NONE are skipped.
  auto shown = [](BEAM b) {
    for (const SONAR_WINDOW& w : SonarViewInfo.Window)
      if (w.Beam == b || (w.Beam != BEAM_NONE && w.Beam == s_sBeamInfo[b].beamBlend)) return TRUE;
    return FALSE;
  };
  const BEAM sel = s_beamSelect.load();
  const U32 imaging = s_db_TransducerSelectArray[1].load();
  // Two groups of imaging transducer numbers. A side-group transducer keeps beams 2 and 3 pinging.
  // A Nadscan-group transducer keeps beam 3 pinging, and beam 2 only under the selection or depth
  // rule below.
  const BOOLEAN side = imaging == 5 || imaging == 9 || imaging == 10 || imaging == 16;
  const BOOLEAN nadscan = imaging == 15 || imaging == 17 || imaging == 18;
  const BOOLEAN pos = s_u32SystemState.load() == STATE_POINT_OF_SALE;
  if (S & 1) {
    // Beam 1 pings whenever any beam is selected. Beam 0 pings for selections 0 and 4, or when a
    // window shows it.
    s_sBeamInfo[0].bPinging = sel == 0 || sel == 4 || shown(0);
    s_sBeamInfo[1].bPinging = sel != BEAM_NONE;
  }
  // This block is also entered when YST1 is 15, even with no imaging bit in the element select.
  if ((S & 6) != 0 || s_db_TransducerSelectArray[0].load() == 15) {
    // For example, with a Nadscan-group transducer, selection 1 and nothing shown, a depth of 8.0
    // leaves beam 2 off while 4.0 turns it on. Point of sale always turns it on.
    s_sBeamInfo[2].bPinging = pos || shown(2) || side || (nadscan && (sel == 2 || s_fCurrentDepth.load() <= 5.0f));
  }
  if (S & 6) s_sBeamInfo[3].bPinging = pos || shown(3) || side || nadscan;
}

}  // namespace

// Which beams ping follows the windows' beams; the column builder reads it
// under the window settings' lock.
void S_HISTORY_vSelectPingMode(void) {
  (void)L_MUTEX_LockWait(RES_S_INFO);
  // Takes the window settings' lock around the work, so callers must not already hold RES_S_INFO.
  vSelectPingModeHeld();
  (void)L_MUTEX_Unlock(RES_S_INFO);
}

void T_N_HISTORY_vTriggerAllTotalScreenUpdate(void) { vTriggerAllTotalScreenUpdate(); }

// ------------------------------------------------------------ keys
void S_HISTORY_vKey(const MSG_KEY_CHANGE* pKey) {
  // The enhance editor takes keys while it is active, and the cursor takes them otherwise.
  // Afterwards the lower range is re-chosen only when it is automatic and the cursor is inactive.
  if (S_ENHANCE_bActive()) {
    S_ENHANCE_vKey(pKey);
  } else {
    S_CURSOR_vKey(pKey);
  }
  if (!SonarViewInfo.Window[0].bManualDepthRange && !s_bCursorActive.load()) {
    (void)L_MUTEX_LockWait(RES_S_INFO);
    vAutoSelectLowerDepthRange();
    vCalculateDisplayedDepthRanges(FALSE);
    (void)L_MUTEX_Unlock(RES_S_INFO);
  }
}

// ------------------------------------------------------------ transducer change
U8 T_N_HISTORY_u8CurrentSITransducer(void) { return (U8)(s_db_TransducerSelectArray[1].load() & 0xFF); }

// Under simulation all three transducer numbers come from SSTS. The mask is the full element
// select only when ISEN reads back valid and TRUE, and the network mask alone otherwise. The
// tables are rebuilt and the screen refreshed on every path, including the disabled and deferred
// ones.
void T_N_HISTORY_vUpdateAllViews(void) {
  U32 ssts = u32Fetch("SSTS", 0);
  U32 t1 = s_db_TransducerSelectArray[0].load(), t2 = u32Fetch("YST2", 0), t3 = u32Fetch("YST3", 0);
  if (bSimulated()) t1 = t2 = t3 = ssts;
  BOOLEAN isen = FALSE, valid = FALSE;
  const U32 mask = (H_DATABASE_bFetchBoolean(FCID("ISEN"), &isen, &valid) && valid && isen) ? s_db_SonarElementSelect
                                                                                             : s_u32NetworkPingMask;
  // No beam source at all: the transducers are switched off, and no per-bit enable is attempted.
  if (mask == 0) {
    S_TRANSDUCER_vEnable(FALSE);
  } else if (s_bApplyingTransducerChange && s_pTransducerSelectionDelay != nullptr) {
    (void)L_TIMER_Stop(s_pTransducerSelectionDelay);
    (void)L_TIMER_Start(s_pTransducerSelectionDelay, 2000, 2000, SEMA_TIMER_TRANSELECTION);
    log_me("history: transducer change already pending, applied in 2 s");
  } else {
    S_TRANSDUCER_vEnable(TRUE);
    if ((mask & 1) && t1 != 0) S_TRANSDUCER_v2DEnable((U8)t1);
    U32 imaging = 0;
    if ((mask & 2) && t2 != 0) {
      log_me("[%d]%s: call S_TRANSDUCER_vImagingEnable(%d)\n", __LINE__, __FILE__, (int)t2);
      S_TRANSDUCER_vImagingEnable((U8)t2);
      imaging = t2;
    }
    if (mask & 4) {
      if (t3 != 0) {
        log_me("[%d]%s - call S_TRANSDUCER_vImagingEnable(%d)\n", __LINE__, __FILE__, (int)t3);
        S_TRANSDUCER_vImagingEnable((U8)t3);
        imaging = t3;
      }
      vMenuJigging(t1, t3);
    }
    // The composite gets the last imaging transducer enabled, with t3 taking precedence over t2,
    // and falls back to t1. For example, mask 5 with t1 = 15 and t3 = 9 enables 2D on 15, imaging
    // on 9 and composite on 9 with mask 5.
    S_TRANSDUCER_vCompositeEnable((U8)(imaging != 0 ? imaging : t1), mask);
    s_bTransducerChanged = FALSE;
  }
  vRebuildStandardTable();
  vRefresh();
}

namespace {

void vEnableViews(void) { T_N_HISTORY_vUpdateAllViews(); }

// Views are enabled first. The low-frequency gain then comes from the current low-frequency beam
// frequency, followed by ping mode and imaging gains, with the standard table rebuilt last.
void vTransducerChange(void) {
  vEnableViews();
  vSetLFBeamRelativeGain(S_TRANSDUCER_u32LFBeamFrequencyHertz());
  S_HISTORY_vSelectPingMode();
  vSetImagingGains();
  vRebuildStandardTable();
}

// S_LAYOUT_bMinRangeDifference both validates the unit and supplies its minimum range gap. The
// unit and the gap are then stored together under the lock, so readers never see one without the
// other.
void vApplyUnits(U32 value) {
  F32 minimum = 0.0f;
  if (!S_LAYOUT_bMinRangeDifference((UNIT_TYPE)value, &minimum)) {
    // A unit from a peer or a saved store that is none of feet, metres and
    // fathoms keeps the previous one.
    log_me("history: depth unit %u is not feet, metres or fathoms; kept %d", value, (int)SonarViewInfo.unitsDepth);
    return;
  }
  (void)L_MUTEX_LockWait(RES_S_INFO);
  SonarViewInfo.unitsDepth = (UNIT_TYPE)value;
  SonarViewInfo.fMinDepthRangeDifference = minimum;
  (void)L_MUTEX_Unlock(RES_S_INFO);
}

// The zoom view's zoom range, under mutex 28.
void vZoomRange(BOOLEAN bForce) {
  if (CurrentView.load() != SONAR_ZOOM_VIEW_PRIORITY) return;
  (void)L_MUTEX_LockWait(RES_S_INFO);
  vSetupZoomRange(bForce);
  (void)L_MUTEX_Unlock(RES_S_INFO);
}

// The range change is forced into every window. Views that contain a side beam also get the
// side-beam range recalculated, and the zoom view gets a forced zoom range.
void vAfterRangeChange(void) {
  vConvertRanges(TRUE);
  if (s_bCursorActive.load()) vUpdateCursorDepthHorizScroll();
  const LAYER_ID v = CurrentView.load();
  if (v == SONAR_SIDEVIEW_AND_DOWN || v == SONAR_SIDEVIEW || v == SONAR_SIDESCAN_PLUS_2D_PRIORITY ||
      v == SONAR_2D_PLUS_SI_VIEW_PRIORITY || v == CHART_PLUS_SIDESCAN_VIEW_PRIORITY ||
      v == CHART_PLUS_SI_VIEW_PRIORITY) {
    (void)L_MUTEX_LockWait(RES_S_INFO);
    vSetSideBeamRange(TRUE);
    (void)L_MUTEX_Unlock(RES_S_INFO);
  }
  if (v == SONAR_ZOOM_VIEW_PRIORITY) vZoomRange(TRUE);
}

// Dispatches on the key. The variables u and f are the same stored value read as U32 and as F32,
// and each branch uses the one that matches its key's type.
void vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID k = m->FourCharId;
  const U32 u = m->dbValue.u32Val;
  const F32 f = m->dbValue.fVal;
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  // YST2 and YST3 share index 1, so the later of the two wins. The change is applied only for a
  // nonzero value while sonar is enabled or a network mask is set.
  if (k == FCID("YST1") || k == FCID("YST2") || k == FCID("YST3")) {
    const U32 index = k == FCID("YST1") ? 0 : 1;
    if (s_db_TransducerSelectArray[index].load() != u) {
      s_db_TransducerSelectArray[index].store(u);
      s_bTransducerChanged = TRUE;
    }
    if (u != 0 && (db_SonarEnabled || s_u32NetworkPingMask != 0)) {
      vTransducerChange();
      vRefresh();
    }
  } else if (k == FCID("YSWA")) {
    // 0 selects 1463 and any other value selects 1500. A new sound speed shifts depths, so the
    // ranges are redone.
    g_u32SpeedOfSoundInWater.store(u == 0 ? 1463 : 1500);
    vAutoRangeIfAutomatic();
    vAfterRangeChange();
  } else if (k == FCID("YSLD")) {
    (void)L_MUTEX_LockWait(RES_S_INFO);
    // A depth the ping task treats as automatic returns window 0 to automatic ranging. Otherwise
    // the range becomes manual, and SSUD is pulled below it. For example, f = 20 with a gap of 3
    // and SSUD at 19 writes 17, while f = 2 would give -1 and writes 0.
    if (!T_N_PING_bAutoDepthRange(f, (U32)SonarViewInfo.unitsDepth)) {
      w0.fLowerDisplayedMetres = f;
      w0.bManualDepthRange = TRUE;
      F32 ssud = 0.0f;
      (void)H_DATABASE_bFetchFloat(FCID("SSUD"), &ssud);
      const F32 limit = f - SonarViewInfo.fMinDepthRangeDifference;
      if (ssud > limit) H_DATABASE_bUpdateValueFloat(FCID("SSUD"), limit > 0.0f ? limit : 0.0f, P_NORMAL);
    } else {
      vAutoSelectLowerDepthRange();
      w0.bManualDepthRange = FALSE;
    }
    (void)L_MUTEX_Unlock(RES_S_INFO);
    vAfterRangeChange();
  } else if (k == FCID("SSUD")) {
    // Ignored in the zoom view. For example, with a manual lower range of 20, a gap of 3 and f =
    // 18, 18 > 17 pushes the lower range to 21, and that value is written back to YSLD.
    if (CurrentView.load() != SONAR_ZOOM_VIEW_PRIORITY) {
      (void)L_MUTEX_LockWait(RES_S_INFO);
      w0.fUpperDisplayedMetres = f;
      if (w0.bManualDepthRange && f > w0.fLowerDisplayedMetres - SonarViewInfo.fMinDepthRangeDifference) {
        w0.fLowerDisplayedMetres = f + SonarViewInfo.fMinDepthRangeDifference;
        H_DATABASE_bUpdateValueFloat(FCID("YSLD"), w0.fLowerDisplayedMetres, P_NORMAL);
      }
      (void)L_MUTEX_Unlock(RES_S_INFO);
      vConvertRanges(FALSE);
      if (s_bCursorActive.load()) vUpdateCursorDepthHorizScroll();
    }
  } else if (k == FCID("YUDP")) {
    vApplyUnits(u);
    vAutoRangeIfAutomatic();
    vAfterRangeChange();
  } else if (k == FCID("IDEP")) {
    // An invalid depth keeps the previous one, but ping mode is re-chosen either way, since the
    // Nadscan depth rule reads it.
    if (m->bValid) s_fCurrentDepth.store(f);
    S_HISTORY_vSelectPingMode();
  } else if (k == FCID("CSBP")) {
    if (s_u32ReadBeamPingMask != u) {
      s_u32ReadBeamPingMask = u;
      S_HISTORY_vSelectPingMode();
    }
  } else if (k == FCID("CCST")) {
    // Leaving playback drops the recorded ping mask and the fill and reverse-scroll flags, then
    // rebuilds all tables.
    if (s_u32SystemState.load() == STATE_PLAYBACK && u != STATE_PLAYBACK) {
      s_u32ReadBeamPingMask = 0;
      s_bEndFill.store(FALSE);
      s_bWaitEndFillDone.store(FALSE);
      s_bReverseScroll.store(FALSE);
      vRebuildAllTables();
      vRefresh();
    }
    s_u32SystemState.store(u);
  } else if (k == FCID("ISEN")) {
    db_SonarEnabled = m->bValid && u != 0;
    vEnableViews();
  } else if (k == FCID("ELPM")) {
    // Notices queue up while the task sleeps at its start and the ping task
    // sets the mask bit by bit: a stale value (0 before the first bit) would
    // take every sonar view away, and the view task would leave the sonar
    // view for good. The mask as it stands now is what counts.
    const U32 u = u32Fetch("ELPM", m->dbValue.u32Val);
    // Under simulation the local mask is derived from SSTS's sources, with bit 8 added for the
    // side group, and it replaces the element select outright. ELPM's own value is not used.
    if (bSimulated()) {
      const U32 ssts = u32Fetch("SSTS", 0);
      s_u32LocalPingMask = S_TRANSDUCER_u32GetSonarSources((U8)ssts);
      if (ssts == 5 || ssts == 9 || ssts == 10 || ssts == 16) s_u32LocalPingMask |= 8;
      s_db_SonarElementSelect = s_u32LocalPingMask;
      log_me("[%d]%s: s_db_SonarElementSelect = %d\n", __LINE__, __FILE__, (int)s_db_SonarElementSelect);
    } else {
      // On real hardware the element select is the union of the local and network masks.
      s_u32LocalPingMask = u;
      s_db_SonarElementSelect = u | s_u32NetworkPingMask;
      log_me("[%d]%s: vHandleNewData(): ELPM = %d call T_N_HISTORY_vUpdateAllViews, s_db_SonarElementSelect = %d\n",
             __LINE__, __FILE__, (int)u, (int)s_db_SonarElementSelect);
    }
    vEnableViews();
  } else if (k == FCID("ENPM")) {
    const U32 u = u32Fetch("ENPM", m->dbValue.u32Val);
    if (bSimulated()) {
      // Under simulation the network mask is dropped, and the element select is left as it was.
      s_u32NetworkPingMask = 0;
    } else {
      s_u32NetworkPingMask = u;
      s_db_SonarElementSelect = u | s_u32LocalPingMask;
      log_me("[%d]%s: vHandleNewData(): ENPM = %d call T_N_HISTORY_vUpdateAllViews, s_db_SonarElementSelect = %d\n",
             __LINE__, __FILE__, (int)u, (int)s_db_SonarElementSelect);
    }
    vEnableViews();
  } else if (k == FCID("CVEW")) {
    (void)L_MUTEX_LockWait(RES_S_INFO);
    // Verifies the new view's window settings under the lock, updates the key registration, then
    // deactivates the cursor.
    vVerifyAndUpdateWindowSettings((LAYER_ID)m->dbValue.s32Val);
    (void)L_MUTEX_Unlock(RES_S_INFO);
    vCheckKeyRegistration((LAYER_ID)m->dbValue.s32Val, UNKNOWN_SPLIT);
    (void)vMakeCursorInactive(0);
  } else if (k == FCID("CVAS")) {
    vCheckKeyRegistration(UNKNOWN_VIEW, (SPLIT_WINDOW_TYPE)m->dbValue.s32Val);
    (void)vMakeCursorInactive(0);
  } else if (k == FCID("SLNG")) {
    S_ENHANCE_vLanguageChanged();
  } else if (k == FCID("YSSV")) {
    // Values 3 and anything above 4 become 4. For example, 7 gives 4 and 2 stays 2. Selections 0
    // and 4 need beam bits 6, and selection 2 needs bit 8. A refused selection falls back to beam
    // 1 with no re-layout.
    BEAM sel = (BEAM)(u == 3 || u > 4 ? 4 : u);
    const U32 beams = S_TRANSDUCER_u32GetBeamsForTransducer((U8)s_db_TransducerSelectArray[0].load()) &
                      s_u32SupportedBeams;
    if (((beams & 6) == 0 && (sel == 0 || sel == 4)) || ((beams & 8) == 0 && sel == 2)) {
      s_beamSelect.store(1);
      return;
    }
    // An accepted selection re-lays the windows, clears the accumulators, re-chooses ping mode and
    // redraws.
    s_beamSelect.store(sel);
    vLayOut();
    T_N_PROCESS_vClearAllAccumulators();
    S_HISTORY_vSelectPingMode();
    vTriggerAllTotalScreenUpdate();
    T_N_HISTORY_vEnableShortTransmit(TRUE);
  } else if (k == FCID("SSWV")) {
    db_u32SideBeamView.store(S_IMAGING_u32SideBeamView(u));
    vLayOut();
    S_HISTORY_vSelectPingMode();
    vRefresh();
  } else if (k == FCID("SSQL")) {
    // The quad layout affects only the side-view-and-down screen, so that is the only view re-laid
    // out here.
    vSetViewInfo(&SonarViewInfo.eQuadLayout, (QUAD_LAYOUT)u);
    if (CurrentView.load() == SONAR_SIDEVIEW_AND_DOWN) {
      vLayOut();
      vRefresh();
    }
  } else if (k == FCID("SSZW")) {
    s_u32UnZoomedWidth.store(u);
    vLayOut();
    vTriggerAllTotalScreenUpdate();
  } else if (k == FCID("SSRW")) {
    vSetViewInfo(&SonarViewInfo.u32RTSWidth, u);
    vTriggerAllTotalScreenUpdate();
  } else if (k == FCID("SSZL")) {
    vSetViewInfo(&SonarViewInfo.u32ZoomLevel, u);
    // Each zoom setting is applied only in the zoom view. A bottom-lock change forces the range to
    // be recomputed.
    vZoomRange(FALSE);
  } else if (k == FCID("SSBR")) {
    vSetViewInfo(&SonarViewInfo.fBottomRange, f);
    vZoomRange(FALSE);
  } else if (k == FCID("SSBL")) {
    vSetViewInfo(&SonarViewInfo.bBottomLockZoom, u != 0);
    vZoomRange(TRUE);
  } else if (k == FCID("SITM")) {
    s_bTerrainMode.store(m->bValid && u != 0);
    vTriggerAllTotalScreenUpdate();
  } else if (k == FCID("SDSL")) {
    // The Nadscan filter: every filter starts afresh at the new level.
    s_u32NadscanFilter.store(m->bValid ? u : 0);
    S_COLUMNS_vFlagNadscanFilters();
    S_ZOOM_vForceDiZoomUpdate();
    vTriggerAllTotalScreenUpdate();
    vRefresh();
  } else if (k == FCID("SSDL")) {
    vSetViewInfo(&SonarViewInfo.u32DepthLines, u);
    S_ZOOM_vForceDiZoomUpdate();
  } else if (k == FCID("SSCI")) {
    vSetViewInfo(&SonarViewInfo.bColorIntensityBar, u != 0);
  } else if (k == FCID("YSFI")) {
    vSetViewInfo(&SonarViewInfo.bFishID, u != 0);
  } else if (k == FCID("YSFA")) {
    // Any value above FISH_SIZE_ALARM_L turns the alarm off.
    s_FishAlarmSize.store(u <= FISH_SIZE_ALARM_L ? (FISH_SIZE_ALARM)u : FISH_SIZE_ALARM_OFF);
  } else if (k == FCID("SSTO")) {
    bTemperatureOverlay.store(u != 0);
  } else if (k == FCID("SSSP")) {
    vSetViewInfo(&SonarViewInfo.u32ChartSpeed, u);
  } else if (k == FCID("SSBV")) {
    // 1 selects the white line, 2 selects a black bottom, and any other value selects neither.
    vSetViewInfo(&SonarViewInfo.BottomView, u == 1 ? POST_PROCESS_WHITE_LINE : (u == 2 ? POST_PROCESS_BOTTOM_BLACK : POST_PROCESS_NONE));
    vRebuildStandardTable();
    vRefresh();
  } else if (k == FCID("SSS2")) {
    s_u8FullScreenSensitivity200kHz = (U8)u;
    vRebuildStandardTable();
    vRefresh();
  } else if (k == FCID("SSWF")) {
    s_u8WhiteLineLevel = (U8)u;
    vRebuildStandardTable();
    vRefresh();
  } else if (k == FCID("YTVG")) {
    s_bSelectTvgView.store(u != 0);
    vRebuildStandardTable();
    vRefresh();
  } else if (k == FCID("SPAL") || k == FCID("SSPL")) {
    // Either key re-applies the palette stored in SPAL, defaulting to 1, rather than this notice's
    // own value.
    T_N_HISTORY_vSet2DColorTable(u32Fetch("SPAL", 1));
    vRebuildStandardTable();
    vRefresh();
  } else if (k == FCID("CPF2") || k == FCID("CPFL") || k == FCID("CPFS") || k == FCID("CPTS")) {
    vRebuildAllTables();
    vRefresh();
  } else if (k == FCID("SDSC")) {
    if (!T_N_HISTORY_vSetSonarColorTable(u)) {
      // A palette number from a peer or a saved store outside 1-8 keeps the
      // previous palette.
      log_me("history: imaging palette %u is not 1 to 8; kept %u", u, s_u32DIColor);
      return;
    }
    s_u32DIColor = u;
    vRebuildAllTables();
    vRefresh();
  } else if (k == FCID("SSS8")) {
    // Stored on every notice, but applied to the beam only while the low-frequency beam runs at
    // 83000 Hz or above. A later transducer change applies it otherwise.
    s_s8RelativeGainSetting83kHz = s8Clamp(m->dbValue.s32Val);
    if (S_TRANSDUCER_u32LFBeamFrequencyHertz() >= 83000) {
      vSetLFBeamRelativeGain(83000);
      vRefresh();
    }
  } else if (k == FCID("SSS5")) {
    s_s8RelativeGainSetting50kHz = s8Clamp(m->dbValue.s32Val);
    const U32 hz = S_TRANSDUCER_u32LFBeamFrequencyHertz();
    // Applied only for a known frequency of 50000 Hz or below. A frequency of 0 stores the setting
    // and waits.
    if (hz != 0 && hz <= 50000) {
      vSetLFBeamRelativeGain(50000);
      vRefresh();
    }
  } else if (k == FCID("SSSS")) {
    // Capped at 20, and a value of 0 switches to automatic sensitivity.
    s_u32SideScanSensitivity = u > 20 ? 20 : u;
    s_bSideScanAutoSensitivity.store(u == 0);
    vRebuildImagingTables();
    vRefresh();
  } else if (k == FCID("SDSS")) {
    s_u32NadscanSensitivity = u > 20 ? 20 : u;
    s_bNadscanAutoSensitivity.store(u == 0);
    S_ZOOM_vForceDiZoomUpdate();
    vRebuildImagingTables();
    vRefresh();
  } else if (k == FCID("SDSN")) {
    // A repeated contrast does nothing. A new contrast puts the gamma back to 10, both here and in
    // SDSG.
    if (u == s_u32NadscanContrast) return;
    s_u32NadscanContrast = u;
    if (s_u32NadscanGamma != 10) {
      s_u32NadscanGamma = 10;
      H_DATABASE_bUpdateValueU32(FCID("SDSG"), 10, P_NORMAL);
    }
    S_ZOOM_vForceDiZoomUpdate();
    vRebuildImagingTables();
    vRefresh();
  } else if (k == FCID("YSSF")) {
    // SSF3 needs model bit 0x1000 and SSF5 needs bit 0x800. Any other frequency key is accepted.
    const BOOLEAN bRefused = (u == FCID("SSF3") && !(s_u32SupportedBeams & 0x1000)) ||
                             (u == FCID("SSF5") && !(s_u32SupportedBeams & 0x800));
    if (bRefused) {
      log_me("history: side-view frequency %08X not supported by the model; kept", u);
      return;
    }
    s_fcidSideViewFreq.store(u);
    vRebuildImagingTables();
    vRefresh();
  } else if (k == FCID("SSS4")) {
    db_s32SidebeamSensitivity = m->dbValue.s32Val;
    vSetImagingGains();
    vRefresh();
  }
}

// Waits for CCST to exist, polling every 1, before seeding. bForce writes at P_NORMAL, and
// otherwise at P_DEFAULT_SETTING.
void vRegisterDatabaseItems(BOOLEAN bForce) {
  U32 state = 0;
  while (!H_DATABASE_bFetchU32(FCID("CCST"), &state)) L_CLOCK_Sleep(1);
  const U32 pri = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  // Each entry's value column is the key's default. The view keys default to TRUE except SVSS, and
  // bRegister decides whether notices reach M_HISTORY.
  const SETTING settings[] = {
      // The sonar views' display keys: a view registered later takes its
      // name from its key.
      {"SVSO", TRUE, D_UNKNOWN, s_txtSonarView, FALSE, FALSE},
      {"SVDO", TRUE, D_UNKNOWN, s_txtNadscanView, FALSE, FALSE},
      {"SVSZ", TRUE, D_UNKNOWN, s_txtSonarZoomView, FALSE, FALSE},
      {"SVBD", TRUE, D_UNKNOWN, s_txtBigDigitsView, FALSE, FALSE},
      {"SVSB", TRUE, D_UNKNOWN, s_txtSideBeamView, FALSE, FALSE},
      {"SVSV", TRUE, D_UNKNOWN, s_txtLatscanView, FALSE, FALSE},
      {"SVSS", FALSE, D_UNKNOWN, s_txtSplitSonarView, FALSE, FALSE},
      {"SVS2", TRUE, D_UNKNOWN, s_txtSideSonarCombo, FALSE, FALSE},
      {"SV2D", TRUE, D_UNKNOWN, s_txtDownSonarCombo, FALSE, FALSE},
      {"SSCI", TRUE, D_UNKNOWN, s_txtColorBar, TRUE, FALSE},
      {"SSTO", TRUE, D_UNKNOWN, s_txtTemperature, TRUE, FALSE},
      {"SSBV", 0, D_UNKNOWN, s_txtBottomView, TRUE, FALSE},
      {"SSPL", 1, D_UNKNOWN, s_txtSonar, TRUE, FALSE},
      {"SSS2", 10, D_UNKNOWN, s_txtSensitivity, TRUE, FALSE},
      {"SSS8", 0, D_SIGNED32, nullptr, TRUE, FALSE},
      {"SSS5", 0, D_SIGNED32, nullptr, TRUE, FALSE},
      {"SSS4", 0, D_SIGNED32, nullptr, TRUE, FALSE},
      {"SSSS", 10, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SDSS", 10, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SDSN", 10, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SDSG", 10, D_UNKNOWN, nullptr, FALSE, FALSE},
      {"SDSC", 6, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SSSC", 6, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SSWV", 3, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SSZL", 0, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SSBL", FALSE, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SSZB", 25, D_PERCENT, nullptr, TRUE, FALSE},
      {"SSWF", 140, D_UNKNOWN, s_txtWhiteLine, TRUE, FALSE},
      {"SSSP", 5, D_UNKNOWN, s_txtChartSpeed, TRUE, FALSE},
      {"SSRW", 66, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SSQL", QUAD_LAYOUT_HORIZONTAL, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"YSWA", 0, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SDBW", 2, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SSSV", 1, D_UNKNOWN, s_txtBeamSelect, FALSE, FALSE},
      {"YSSV", 1, D_UNKNOWN, s_txtBeamSelect, TRUE, FALSE},
      {"SSDL", 3, D_UNKNOWN, s_txtDepthLines, TRUE, FALSE},
      {"SSFI", FALSE, D_UNKNOWN, nullptr, FALSE, FALSE},
      {"YSFI", FALSE, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SSFA", FISH_SIZE_ALARM_OFF, D_UNKNOWN, nullptr, FALSE, FALSE},
      {"YSFA", FISH_SIZE_ALARM_OFF, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SSZW", 400, D_UNKNOWN, nullptr, TRUE, FALSE},
      {"SZS2", 50, D_SIGNED32, nullptr, TRUE, FALSE},
      {"SZD2", 50, D_SIGNED32, nullptr, TRUE, FALSE},
      {"SUDP", U_METRES, D_UNITS, s_txtUnitsDepth, FALSE, FALSE},
      {"YUDP", U_METRES, D_UNITS, s_txtUnitsDepth, TRUE, FALSE},
  };
  // Every entry is written with its type and text, and registration follows only where bRegister
  // is set.
  for (const SETTING& s : settings) {
    H_DATABASE_bUpdateEverythingU32(u32Key(s.key), s.value, pri, s.type, s.text, DB_NO_TIMEOUT);
    if (s.bRegister) H_DATABASE_bRegisterForDataWithConditions(u32Key(s.key), M_HISTORY, TRUE, FALSE, FALSE);
  }
  // Depth keys are floats of type D_DEPTH. On domestic models SSBR defaults to 15 feet in metres
  // (4.572), and to 5.0 elsewhere.
  const struct {
    const char* key;
    F32 value;
    BOOLEAN bRegister;
  } depths[] = {{"SSLD", 0.0f, FALSE}, {"YSLD", 0.0f, TRUE}, {"SSUD", 0.0f, TRUE}, {"CSPD", 30.0f, TRUE},
                 {"SSBR", MODEL_bDomesticModel() ? 15.0f * 0.3048f : 5.0f, TRUE}};
  for (const auto& d : depths) {
    H_DATABASE_bUpdateEverythingFloat(u32Key(d.key), d.value, pri, D_DEPTH, nullptr, DB_NO_TIMEOUT);
    if (d.bRegister) H_DATABASE_bRegisterForDataWithConditions(u32Key(d.key), M_HISTORY, TRUE, FALSE, FALSE);
  }
  // ISEN is seeded TRUE as unowned. IDEP is registered with its fourth flag TRUE, unlike every
  // other key here.
  H_DATABASE_bUpdateEverythingBoolean(FCID("ISEN"), TRUE, P_UNOWNED, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bRegisterForDataWithConditions(FCID("ISEN"), M_HISTORY, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("IDEP"), M_HISTORY, TRUE, TRUE, FALSE);
  // Keys this task listens to without seeding them.
  for (const char* key : {"YST1", "YST2", "YST3", "SPAL", "YTVG", "ENPM", "ELPM", "CVEW", "CVAS", "SLNG", "CSBP",
                          "CCST", "CPTS", "CPFL", "CPF2", "CPFS", "SITM", "SDSL", "YSSF"}) {
    H_DATABASE_bRegisterForDataWithConditions(u32Key(key), M_HISTORY, TRUE, FALSE, FALSE);
  }
  // Seeds the view fields with the SSRW and SSQL defaults, and metres as the unit, before any
  // notice arrives.
  SonarViewInfo.u32RTSWidth = 66;
  SonarViewInfo.eQuadLayout = QUAD_LAYOUT_HORIZONTAL;
  vApplyUnits(U_METRES);
  S_COLUMNS_vResetTemperature();
  // Publishes this task's mailbox under TSMG.
  H_DATABASE_bUpdateEverythingU32(FCID("TSMG"), M_HISTORY, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

// The connected transducer's keys, as the unit had them: a value already
// stored is kept.
void vWriteTransducerKeys(void) {
  // SSTD falls back to 15. SSTS comes from SSTD, with 0 replaced by 15. Each YST key that is
  // missing starts as SSTS, and every stored value is kept.
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(FCID("SSTD"), &v)) H_DATABASE_bUpdateValueU32(FCID("SSTD"), 15, P_NORMAL);
  U32 ssts = 0;
  if (!H_DATABASE_bFetchU32(FCID("SSTS"), &ssts)) {
    ssts = u32Fetch("SSTD", 15);
    if (ssts == 0) ssts = 15;
    H_DATABASE_bUpdateEverythingU32(FCID("SSTS"), ssts, P_NORMAL, D_UNKNOWN, s_txtConnected, DB_NO_TIMEOUT);
  }
  for (FOURCHARID key : {FCID("YST1"), FCID("YST2"), FCID("YST3")}) {
    if (!H_DATABASE_bFetchU32(key, &v)) H_DATABASE_bUpdateValueU32(key, ssts, P_NORMAL);
  }
}

// Drains the mailbox until it is empty. Every message is freed after its command runs, whatever
// the command and even after shutdown.
void vServeMailbox(void) {
  while (void* p = L_MBOX_Receive(M_HISTORY)) {
    const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)p;
    switch (g->Cmd) {
      case CMD_ID_SHUTDOWN:
        s_bShutdown = TRUE;
        break;
      case CMD_ID_NEW_DATA:
        if (!s_bShutdown) vHandleNewData((const MESSAGE_NEW_DATA*)p);
        break;
      case CMD_ID_RESET_POS:
        (void)vMakeCursorInactive(0);
        S_ENHANCE_vClose(FALSE);
        break;
      case CMD_ID_KEY_CHANGE:
        if (!s_bShutdown) S_HISTORY_vKey((const MSG_KEY_CHANGE*)p);
        break;
      default:
        break;
    }
    H_MEMORY_vDumpMail(p);
  }
}

}  // namespace

void T_N_HISTORY_vTask(void) {
  // Registration must come first, because the mailbox replay near the end sends every registered
  // item.
  vRegisterDatabaseItems(FALSE);
  s_pTransducerSelectionDelay = L_TIMER_Allocate();
  if (s_pTransducerSelectionDelay == nullptr) log_me("history: no timers available");
  s_u32SupportedBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  // The history, both palettes and all tables are ready before gbSonarWindowsSetup and
  // SEMA_TNHIST_WAIT announce the windows to waiting tasks.
  S_HISTORY_vCreate();
  T_N_HISTORY_vSet2DColorTable(u32Fetch("SPAL", 1));
  (void)T_N_HISTORY_vSetSonarColorTable(s_u32DIColor);
  S_HISTORY_vEmpty();
  vRebuildAllTables();
  gbSonarWindowsSetup.store(TRUE);
  (void)L_SEMA_Signal(SEMA_TNHIST_WAIT);
  U32 v = 0;
  // Blocks until TVUE, TPNG and TSNR all exist, polling every 5, then sleeps 2000 before seeding
  // the transducer keys.
  for (FOURCHARID key : {FCID("TVUE"), FCID("TPNG"), FCID("TSNR")}) {
    while (!H_DATABASE_bFetchU32(key, &v)) L_CLOCK_Sleep(5);
  }
  L_CLOCK_Sleep(2000);
  vWriteTransducerKeys();
  // SSTS is fetched but never stored. YST1 goes to index 0, and YST2 then YST3 go to index 1, so
  // YST3 wins when both exist.
  for (FOURCHARID key : {FCID("SSTS"), FCID("YST1"), FCID("YST2"), FCID("YST3")}) {
    if (H_DATABASE_bFetchU32(key, &v) && key != FCID("SSTS")) s_db_TransducerSelectArray[key == FCID("YST1") ? 0 : 1].store(v);
  }
  // Replays every registered key, so each handler above runs once with the stored values.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_HISTORY);
  for (;;) {
    // With the sonar off and no network mask, only the mailbox is waited on.
    if (!db_SonarEnabled && s_u32NetworkPingMask == 0) {
      const SEMA list[] = {SEMA_MBOX_HISTORY, 0};
      (void)L_SEMA_WaitMultiple(list);
      vServeMailbox();
      continue;
    }
    // The RTS semaphore joins the wait only while an RTS width is set and the RTS window can be
    // updated.
    const BOOLEAN rts = SonarViewInfo.u32RTSWidth != 0 && bRtsWindowUpdateable.load();
    const SEMA withRts[] = {SEMA_MBOX_HISTORY, SEMA_UPDATE_HISTORY, SEMA_RTS, SEMA_TIMER_TRANSELECTION, 0};
    const SEMA without[] = {SEMA_MBOX_HISTORY, SEMA_UPDATE_HISTORY, SEMA_TIMER_TRANSELECTION, 0};
    const S32 fired = L_SEMA_WaitMultiple(rts ? withRts : without);
    // An RTS tick only wakes the view update.
    if (fired == SEMA_RTS) (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    // The delay has expired: the timer is stopped, the pending flag is cleared and the deferred
    // transducer change is applied.
    if (fired == SEMA_TIMER_TRANSELECTION) {
      if (s_pTransducerSelectionDelay != nullptr) (void)L_TIMER_Stop(s_pTransducerSelectionDelay);
      s_bApplyingTransducerChange = FALSE;
      vEnableViews();
    }
    // The mailbox is served after every wake, whichever semaphore fired.
    vServeMailbox();
  }
}
