/*
 * Default bodies for the sonar's upward calls into the history and the unit network. Each body
 * either ignores its arguments, writes neutral output values, or writes a trace line, so callers
 * can run with no history or network subsystem. Output pointers are checked for null before any
 * write.
 */
#include "source/sonar/sonar_upcalls.h"

#include <atomic>

#include "source/lsvc/lsvc.h"

// The short-transmit request is dropped; nothing is kept for a later call.
L_UPCALL_DEFINE(void, T_N_HISTORY_vEnableShortTransmit, (BOOLEAN bEnable), (bEnable)) { (void)bEnable; }

// A constant 10 m. T_N_PING_vModifyPingDepth turns this into a 12 m jigging depth.
L_UPCALL_DEFINE(F32, T_N_HISTORY_fGetLowerRangeForDisplay, (void), ()) { return 10.0f; }

L_UPCALL_DEFINE(void, T_N_HISTORY_vAddColumns, (U32 u32NumColumns, U8 Beam, U8 u8Transducer),
                (u32NumColumns, Beam, u8Transducer)) {
  (void)u32NumColumns;
  (void)u8Transducer;
  // This process-wide flag makes the trace appear once, on the first call from any beam. Later
  // calls log nothing, so the processing task's per-column calls do not flood the log.
  static std::atomic<bool> traced{false};
  // exchange(true) returns the previous value, so only the first caller ever sees false and logs.
  if (!traced.exchange(true)) log_me("history: no history, columns of beam %u not drawn", Beam);
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vSetReverseScroll, (BOOLEAN bReverseScroll, BOOLEAN bEndFill),
                (bReverseScroll, bEndFill)) {
  // Unlike vAddColumns, this logs on every call, because scroll changes come from user or playback
  // actions rather than from each ping.
  log_me("history: no history, reverse scroll %d end fill %d", bReverseScroll, bEndFill);
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vLookupColumnPingTimeStamps, (BOOLEAN bReverseScroll, U32* pu32TimeStamps),
                (bReverseScroll, pu32TimeStamps)) {
  (void)bReverseScroll;
  // The caller's array must hold at least four entries, one per beam 0 to 3. A null pointer is
  // ignored.
  if (pu32TimeStamps != nullptr) {
    for (int i = 0; i < 4; ++i) pu32TimeStamps[i] = 0;
  }
}

// Modes 2 to 5 and 12 force reverse scrolling, and modes 7 to 10 and 13 force forward scrolling.
// Any other mode keeps the caller's flag; for example, mode 6 with bReverseScroll TRUE returns
// TRUE.
L_UPCALL_DEFINE(BOOLEAN, T_N_HISTORY_bReverseScrollForMode, (U32 u32PlaybackMode, BOOLEAN bReverseScroll),
                (u32PlaybackMode, bReverseScroll)) {
  switch (u32PlaybackMode) {
    case 2: case 3: case 4: case 5: case 12: return TRUE;
    case 7: case 8: case 9: case 10: case 13: return FALSE;
    default: return bReverseScroll;
  }
}

// Only a trace line; no dialog opens.
L_UPCALL_DEFINE(void, T_N_HISTORY_vCreateDiEnhanceDialog, (void), ()) {
  log_me("T_N_HISTORY_vCreateDiEnhanceDialog: no enhance dialog");
}

// Each draw default leaves the bitmap untouched, so the sonar panes stay as they were.
L_UPCALL_DEFINE(void, T_N_HISTORY_vDrawSonarSplit, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pSpec),
                (pBitmap, pSpec)) {
  (void)pBitmap;
  (void)pSpec;
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vDrawFullScreenSonar, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pSpec),
                (pBitmap, pSpec)) {
  (void)pBitmap;
  (void)pSpec;
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vDrawDualBeamView, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pSpec),
                (pBitmap, pSpec)) {
  (void)pBitmap;
  (void)pSpec;
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vDrawZoomSonar, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pSpec),
                (pBitmap, pSpec)) {
  (void)pBitmap;
  (void)pSpec;
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vDrawNadscan, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pSpec),
                (pBitmap, pSpec)) {
  (void)pBitmap;
  (void)pSpec;
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vDrawNadscanSplit, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pSpec),
                (pBitmap, pSpec)) {
  (void)pBitmap;
  (void)pSpec;
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vDrawDownAndSidebeamView, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pSpec),
                (pBitmap, pSpec)) {
  (void)pBitmap;
  (void)pSpec;
}

L_UPCALL_DEFINE(void, T_N_HISTORY_vDrawVerticalScrollView, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pSpec),
                (pBitmap, pSpec)) {
  (void)pBitmap;
  (void)pSpec;
}

// Writes 0, meaning no local ping mask is restored, when a pointer is given.
L_UPCALL_DEFINE(void, T_ETHERNET_vRestoreSavedSonarSource, (U32 * pu32ELPM), (pu32ELPM)) {
  if (pu32ELPM != nullptr) *pu32ELPM = 0;
}

// Network source reconnections are ignored.
L_UPCALL_DEFINE(void, T_ETHERNET_vNetsourceConnected, (U32 u32fcid, U32 u32Mac), (u32fcid, u32Mac)) {
  (void)u32fcid;
  (void)u32Mac;
}
