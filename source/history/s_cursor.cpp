// The sonar cursor, run by the history task: shown at the centre of the
// region the draw callbacks leave for it, moved by the cursor key's repeat
// count, and published for the column under it.
#include "source/history/s_cursor.h"

#include <cmath>
#include <cstdlib>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/history/history_int.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navcalc/u_nav.h"
#include "source/history/history_upcalls.h"
#include "source/history/s_draw.h"
#include "source/ui/t_keyboard.h"

namespace {

// Written to CPSP while the cursor is shown during playback; the mode it replaces is kept in
// s_u32OldPlaybackMode and written back by vMakeCursorInactive.
constexpr U32 kPlaybackPaused = 6;
// Both zoom keys are registered and unregistered together as one mask.
constexpr U32 kZoomKeys = KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT;

// History task only.
POINT s_Cursor = {0, 0};
// Set while a shown cursor in a Nadscan view uses the zoom keys for IDIZ. With
// s_bZoomKeysRegistered it decides who owns kZoomKeys: each path registers only when neither flag
// is set, and unregisters only when the other flag is clear.
BOOLEAN s_bDIZoomKeysRegistered = FALSE;
BOOLEAN s_bZoomKeysRegistered = FALSE;
// These two flags hold the result of the register call, so a failed registration is tried again on
// the next pass.
BOOLEAN s_bCursorKeyRegistered = FALSE;
BOOLEAN s_bExitKeyRegistered = FALSE;
// Stays unchanged when the CPSP fetch fails, so the mode restored is then the one saved before.
U32 s_u32OldPlaybackMode = 8;  // PLAYBACK_MODE_FORWARD

// Reads exactly four characters of k.
FOURCHARID key4(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

BOOLEAN bIn(LAYER_ID v, std::initializer_list<LAYER_ID> list) {
  for (LAYER_ID l : list)
    if (l == v) return TRUE;
  return FALSE;
}

// UNKNOWN_VIEW and UNKNOWN_SPLIT stand for the current view and split, so callers may pass either.
LAYER_ID eViewOf(LAYER_ID v) { return v == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : v; }
SPLIT_WINDOW_TYPE eSplitOf(SPLIT_WINDOW_TYPE s) { return s == UNKNOWN_SPLIT ? U_VIEW_eCurrentSplit() : s; }

void vPutS32(const char* k, S32 v) {
  H_DATABASE_bUpdateEverythingS32(key4(k), v, P_NORMAL, D_SIGNED32, nullptr, DB_NO_TIMEOUT);
}
void vPutDepth(const char* k, F32 v) {
  H_DATABASE_bUpdateEverythingFloat(key4(k), v, P_NORMAL, D_DEPTH, nullptr, DB_NO_TIMEOUT);
}

U32 u32SideView(void) {
  const U32 v = db_u32SideBeamView.load();
  // A value outside LEFT..BOTH is taken as SIDE_BEAM_BOTH, the default branch of the side-view
  // range mapping.
  return v >= SIDE_BEAM_LEFT && v <= SIDE_BEAM_BOTH ? v : (U32)SIDE_BEAM_BOTH;
}

// Window 0's beam; the layout changes it under the window settings' lock.
BEAM eWindow0Beam(void) {
  (void)L_MUTEX_LockWait(RES_S_INFO);
  const BEAM b = SonarViewInfo.Window[0].Beam;
  (void)L_MUTEX_Unlock(RES_S_INFO);
  return b;
}

// The store of window 0's beam; null when it has none.
FULL_SCREEN_TSU* pWindow0Store(void) {
  const BEAM b = eWindow0Beam();
  // Beams 0 to 3 index s_sBeamInfo directly. Beam 5 takes beam 3's store when transducer-select
  // entry 1 holds 15, and beam 2's store otherwise. Beam 4 takes the first of beams 0 to 3 whose
  // beamBlend is 4 and that has a store. Every other beam gets null.
  if (b <= 3) return s_sBeamInfo[b].pTSUStore;
  if (b == 5) return s_sBeamInfo[s_db_TransducerSelectArray[1].load() == 15 ? 3 : 2].pTSUStore;
  if (b == 4) {
    for (BEAM k = 0; k < 4; ++k)
      if (s_sBeamInfo[k].beamBlend == 4 && s_sBeamInfo[k].pTSUStore != nullptr) return s_sBeamInfo[k].pTSUStore;
  }
  return nullptr;
}

// A copy of the column d back from the newest (its samples left out).
BOOLEAN bColumn(FULL_SCREEN_TSU* store, S32 d, TSU_STORE_COLUMN* pOut) {
  (void)L_MUTEX_LockWait(RES_TSU);
  // The column is copied under RES_TSU, so it is read whole while the builder writes. The sample
  // pointer is then cleared, so callers use only the copy's location, depth and heading. The
  // function always returns TRUE.
  const U32 index = S_CURSOR_u32ColumnIndex(store->u32NextFreeColumn, d);
  *pOut = store->aTsuStore[index];
  (void)L_MUTEX_Unlock(RES_TSU);
  pOut->au8Data = nullptr;
  return TRUE;
}

BOOLEAN bVerticalNow(void) { return bVerticalScrollingWindow(CurrentView.load(), U_VIEW_eCurrentSplit()); }

void vPublish(void) {
  const WINDOW_LOCATION region = CursorWindow;
  // Vertically scrolling windows count columns down from the top edge of the region and read its
  // width; horizontal ones count back from its right edge.
  if (bVerticalNow()) {
    vUpdateSonarCursorPositionVerticalScroll(s_Cursor, region);
  } else {
    vUpdateSonarCursorPositionHorizScroll(s_Cursor, region.s32ClipRight);
  }
}

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void vShowCursor(void) {
  const WINDOW_LOCATION r = CursorWindow;
  // The cursor starts at the centre of the region; clip x 0..400 and y 0..200 give (200, 100).
  s_Cursor = POINT{(r.s32ClipLeft + r.s32ClipRight) / 2, (r.s32ClipTop + r.s32ClipBottom) / 2};
  vPublish();
  if (!s_bExitKeyRegistered) {
    s_bExitKeyRegistered =
        U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_EXIT, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
  }
  s_bCursorActive.store(TRUE);
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  // Playback is paused while the cursor is up; the running mode is saved first so the exit can
  // restore it.
  if (s_u32SystemState.load() == STATE_PLAYBACK) {
    U32 mode = 0;
    if (H_DATABASE_bFetchU32(FCID("CPSP"), &mode)) s_u32OldPlaybackMode = mode;
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), kPlaybackPaused, P_NORMAL);
  }
  // The Nadscan zoom level starts at 0 each time the cursor is shown.
  H_DATABASE_bUpdateEverythingU32(FCID("IDIZ"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  if (T_N_HISTORY_bIsNadscanView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) {
    if (!s_bZoomKeysRegistered && !s_bDIZoomKeysRegistered) {
      (void)U_KEYBOARD_bRegisterKeys(M_HISTORY, kZoomKeys, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    }
    // Set even when the zoom keys were already registered by another path, so the exit can tell
    // whether it owns them.
    s_bDIZoomKeysRegistered = TRUE;
  }
}

void vZoomKey(U32 key) {
  const BOOLEAN up = key == KEY_MASK_ZOOM_IN;
  // With the cursor up in a Nadscan view the keys step IDIZ; otherwise they step the sonar zoom
  // level SSZL. Both are clamped to 0..3, and a step past either end only gives the bad click:
  // IDIZ 3 with zoom-in stays 3, while IDIZ 2 becomes 3.
  if (s_bCursorActive.load() && T_N_HISTORY_bIsNadscanView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) {
    U32 v = 0;
    (void)H_DATABASE_bFetchU32(FCID("IDIZ"), &v);
    if (v > 3) v = 3;
    if ((up && v >= 3) || (!up && v == 0)) {
      vClick(FALSE);
      return;
    }
    H_DATABASE_bUpdateValueU32(FCID("IDIZ"), up ? v + 1 : v - 1, P_NORMAL);
    vClick(TRUE);
    return;
  }
  // The zoom level is not changed while bottom-lock zoom is on.
  if (SonarViewInfo.bBottomLockZoom) {
    vClick(FALSE);
    return;
  }
  U32 level = SonarViewInfo.u32ZoomLevel > 3 ? 3 : SonarViewInfo.u32ZoomLevel;
  if ((up && level >= 3) || (!up && level == 0)) {
    vClick(FALSE);
    return;
  }
  level = up ? level + 1 : level - 1;
  H_DATABASE_bUpdateValueU32(FCID("SSZL"), level, P_NORMAL);
  vClick(TRUE);
}

}  // namespace

// ------------------------------------------------------------ views served
BOOLEAN S_CURSOR_bIsMyCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  const LAYER_ID v = eViewOf(eView);
  const SPLIT_WINDOW_TYPE s = eSplitOf(eSplit);
  // These seven views always take the cursor. The side view takes it unless YST3 is 3, and a
  // failed YST3 fetch leaves 0, so it does. The four split views at the end take it only in the
  // left window.
  if (bIn(v, {NADSCAN_VIEW_PRIORITY, SONAR_2D_PLUS_SI_VIEW_PRIORITY, SONAR_VIEW_PRIORITY, SONAR_ZOOM_VIEW_PRIORITY,
              SONAR_DUAL_BEAM_VIEW_PRIORITY, NADSCAN_PLUS_2D_VIEW_PRIORITY, SONAR_SIDESCAN_PLUS_2D_PRIORITY})) {
    return TRUE;
  }
  if (v == SONAR_SIDEVIEW) {
    U32 yst3 = 0;
    (void)H_DATABASE_bFetchU32(FCID("YST3"), &yst3);
    return yst3 != 3;
  }
  return s == SPLIT_LEFT_WINDOW && bIn(v, {CHART_PLUS_2D_VIEW_PRIORITY, SONAR_3D_PLUS_2D_VIEW_PRIORITY,
                                            CHART_PLUS_SIDESCAN_VIEW_PRIORITY, CHART_PLUS_NADSCAN_VIEW_PRIORITY});
}

BOOLEAN T_N_HISTORY_bIsNadscanView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  const LAYER_ID v = eViewOf(eView);
  const SPLIT_WINDOW_TYPE s = eSplitOf(eSplit);
  // Nadscan is shown in the full Nadscan view, the right half of Nadscan plus 2D, and the left
  // half of chart plus Nadscan.
  return v == NADSCAN_VIEW_PRIORITY || (v == NADSCAN_PLUS_2D_VIEW_PRIORITY && s == SPLIT_RIGHT_WINDOW) ||
         (v == CHART_PLUS_NADSCAN_VIEW_PRIORITY && s == SPLIT_LEFT_WINDOW);
}

BOOLEAN T_N_HISTORY_bInLatscanView(void) {
  U32 icsi = 0;
  (void)H_DATABASE_bFetchU32(FCID("ICSI"), &icsi);
  const LAYER_ID v = U_VIEW_eCurrentView();
  return v == SONAR_SIDEVIEW || (v == SONAR_SIDESCAN_PLUS_2D_PRIORITY && U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW);
}

BOOLEAN bVerticalScrollingWindow(LAYER_ID eLayer, SPLIT_WINDOW_TYPE eSplit) {
  // These are the windows that scroll vertically, with columns running down from the top; the
  // cursor measures its column from the top edge in these.
  return eLayer == SONAR_SIDEVIEW || (eLayer == SONAR_SIDESCAN_PLUS_2D_PRIORITY && eSplit == SPLIT_RIGHT_WINDOW) ||
         (eLayer == CHART_PLUS_SIDESCAN_VIEW_PRIORITY && eSplit == SPLIT_LEFT_WINDOW);
}

// ------------------------------------------------------------ moving
POINT S_CURSOR_Move(POINT p, CURSOR_POSITION d, U32 u32Count, LAYER_ID eView, U32 W, const WINDOW_LOCATION& r) {
  // A key repeat count moves that many pixels, at most 200 per message. North adds to y, so y
  // grows upward here, and the clamp below takes yb as the lower edge.
  const S32 step = (S32)(u32Count > 200 ? 200 : u32Count);
  if (d == CURSOR_NORTH || d == CURSOR_NORTH_EAST || d == CURSOR_NORTH_WEST) p.y += step;
  if (d == CURSOR_SOUTH_EAST || d == CURSOR_SOUTH || d == CURSOR_SOUTH_WEST) p.y -= step;
  const BOOLEAN right = d == CURSOR_NORTH_EAST || d == CURSOR_EAST || d == CURSOR_SOUTH_EAST;
  const BOOLEAN left = d == CURSOR_SOUTH_WEST || d == CURSOR_WEST || d == CURSOR_NORTH_WEST;
  if (right) p.x += step;
  if (left) p.x -= step;
  // In the zoom view no x strictly between 796-W and 800-W is kept: a sideways move into that gap
  // jumps to its far side. With W = 300 the gap is 497..499, so moving right to 498 gives 500 and
  // moving left gives 496. A purely vertical move can leave x inside the gap.
  if (eView == SONAR_ZOOM_VIEW_PRIORITY) {
    const S32 a = 796 - (S32)W, b = 800 - (S32)W;
    if (p.x > a && p.x < b) {
      if (right) p.x = b;
      if (left) p.x = a;
    }
  } else if (eView == SONAR_DUAL_BEAM_VIEW_PRIORITY) {
    // The dual-beam view skips x 398..400 in the same way, to 401 going right or 397 going left.
    if (p.x > 397 && p.x < 401) {
      if (right) p.x = 401;
      if (left) p.x = 397;
    }
  }
  // The clip edges are sorted first, so the clamp holds whichever order the region gives them in.
  const S32 xl = r.s32ClipLeft < r.s32ClipRight ? r.s32ClipLeft : r.s32ClipRight;
  const S32 xr = r.s32ClipLeft < r.s32ClipRight ? r.s32ClipRight : r.s32ClipLeft;
  const S32 yb = r.s32ClipBottom < r.s32ClipTop ? r.s32ClipBottom : r.s32ClipTop;
  const S32 yt = r.s32ClipBottom < r.s32ClipTop ? r.s32ClipTop : r.s32ClipBottom;
  p.x = p.x < xl ? xl : (p.x > xr ? xr : p.x);
  p.y = p.y < yb ? yb : (p.y > yt ? yt : p.y);
  return p;
}

// The newest column sits at nextFree-1, and d counts back from it, wrapping below 0. With d
// clamped to 0..SLOTS-1: n=5, d=2 gives 2; n=1, d=2 gives SLOTS-2; n=0, d=0 gives SLOTS-1.
U32 S_CURSOR_u32ColumnIndex(U32 u32NextFree, S32 d) {
  if (d < 0) d = 0;
  if (d >= (S32)HISTORY_RING_SLOTS) d = HISTORY_RING_SLOTS - 1;
  if (u32NextFree >= HISTORY_RING_SLOTS) u32NextFree %= HISTORY_RING_SLOTS;
  const S32 n = (S32)u32NextFree;
  return (U32)(n - d > 0 ? n - 1 - d : n + (S32)HISTORY_RING_SLOTS - 1 - d);
}

// ------------------------------------------------------------ publishing
void vUpdateSonarCursorPositionHorizScroll(POINT cursor, S32 s32RightPixel) {
  const LAYER_ID view = CurrentView.load();
  // In the zoom view the part left of 796 minus the unzoomed width counts back from its own right
  // edge. In the dual-beam view the left half counts back from 397. The cursor at a part's right
  // edge is therefore that part's newest column.
  const S32 zoomRight = 796 - (S32)s_u32UnZoomedWidth.load();
  if (view == SONAR_ZOOM_VIEW_PRIORITY && cursor.x <= zoomRight) s32RightPixel = zoomRight;
  if (view == SONAR_DUAL_BEAM_VIEW_PRIORITY && cursor.x < 398) s32RightPixel = 397;
  FULL_SCREEN_TSU* store = pWindow0Store();
  if (store == nullptr) {
    // A view whose window 0 shows no beam has nothing under the cursor.
    log_me("history: no TSUStore for window 0 in view %d; cursor publishes nothing", (int)view);
    return;
  }
  // ICPX and ICPY are written before the depth is worked out, because
  // vUpdateCursorDepthHorizScroll reads them back from the database.
  vPutS32("ICPX", cursor.x);
  vPutS32("ICPY", cursor.y);
  TSU_STORE_COLUMN column;
  (void)bColumn(store, s32RightPixel - cursor.x, &column);
  vUpdateCursorDepthHorizScroll();
  vUpdateCursorNavData(column.Location);
  vPutDepth("ICDP", column.fDepthMetres);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vUpdateCursorDepthHorizScroll(void) {
  S32 x = 0, y = 0;
  BOOLEAN valid = FALSE;
  // Without a valid ICPY nothing is written to ICCD.
  if (!H_DATABASE_bFetchS32(FCID("ICPY"), &y, &valid) || !valid) return;
  (void)H_DATABASE_bFetchS32(FCID("ICPX"), &x);
  const S32 R = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  const S32 T = CursorWindow.s32ClipTop;
  // Equal edges give no height to map a row over, and the division below would be by zero.
  if (T == R) return;
  const BOOLEAN inZoom = CurrentView.load() == SONAR_ZOOM_VIEW_PRIORITY &&
                         x <= 796 - (S32)s_u32UnZoomedWidth.load();
  (void)L_MUTEX_LockWait(RES_S_INFO);
  // A cursor in the zoom part reads window 1's range, and anywhere else window 0's range.
  const SONAR_WINDOW& w = SonarViewInfo.Window[inZoom ? 1 : 0];
  const F32 U = w.fUpperDisplayedMetres, L = w.fLowerDisplayedMetres;
  const BOOLEAN lock = SonarViewInfo.bBottomLockZoom;
  (void)L_MUTEX_Unlock(RES_S_INFO);
  // f is 0 at row R and 1 at the top row T. Normally depth runs from L at R to U at T, so U=0,
  // L=20 and f=0.25 give 15. With bottom lock in the zoom part it runs from -L to U around the
  // bottom, so U=2, L=3 and f=0.5 give -0.5.
  const F32 f = (F32)(y - R) / (F32)(T - R);
  vPutDepth("ICCD", inZoom && lock ? f * (L + U) - L : f * (U - L) + L);
}

void vUpdateSonarCursorPositionVerticalScroll(POINT cursor, WINDOW_LOCATION region) {
  // Window 0 showing beam 0 reads beam 0's store; any other beam reads beam 1's store.
  const BEAM b = eWindow0Beam() == 0 ? 0 : 1;
  FULL_SCREEN_TSU* store = s_sBeamInfo[b].pTSUStore;
  if (store == nullptr) {
    log_me("history: no TSUStore for window 0 in the side view; cursor publishes nothing");
    return;
  }
  vPutS32("ICPX", cursor.x);
  vPutS32("ICPY", cursor.y);
  TSU_STORE_COLUMN column;
  (void)bColumn(store, region.s32ClipTop - cursor.y, &column);
  // A column with no heading publishes only the pixel position. A column with no position
  // publishes it as not valid, which clears ICLV.
  if (column.HeadingSource == HEADING_SOURCE_NO_DATA) {
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (!column.Location.bPositionValid) {
    vUpdateCursorNavData(column.Location);
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  (void)L_MUTEX_LockWait(RES_S_INFO);
  const F32 U = SonarViewInfo.Window[1].fUpperDisplayedMetres, L = SonarViewInfo.Window[1].fLowerDisplayedMetres;
  (void)L_MUTEX_Unlock(RES_S_INFO);
  // r is the slant range under the cursor, negative on the left side. Right maps the left edge to
  // U and the right edge to L. Left maps the right edge to U and the left edge to L. For both
  // sides with U=0, L=40 and P=400, an offset of 100 gives -20, which is 20 m to the left.
  const F32 P = (F32)(region.s32ClipRight - region.s32ClipLeft);
  F32 r = 0.0f;
  if (P > 0.0f) {
    switch (u32SideView()) {
      case SIDE_BEAM_RIGHT:
        r = (F32)(cursor.x - region.s32ClipLeft) * (L - U) / P + U;
        break;
      case SIDE_BEAM_LEFT:
        r = -((F32)(region.s32ClipRight - cursor.x) * (L - U) / P + U);
        break;
      default:
        r = (L - U) * 2.0f * ((F32)(cursor.x - region.s32ClipLeft) - P / 2.0f) / P + U;
        break;
    }
  }
  const F32 ar = std::fabs(r);
  vPutDepth("ICCD", ar);
  // The column's depth is published only within 2 m of the centre line, and 0 beyond it.
  vPutDepth("ICDP", ar <= 2.0f ? column.fDepthMetres : 0.0f);
  const F32 D = column.fDepthMetres;
  // The ground range sqrt(r² - D²) keeps the sign of r, and is 0 when |r| is not beyond the depth;
  // r=-50 and D=30 give -40.
  const F32 across = ar > D ? (r < 0.0f ? -1.0f : 1.0f) * std::sqrt(r * r - D * D) : 0.0f;
  SONAR_PING_LOCATION at = column.Location;
  // Metres become latitude-scaled millimetres through U_NAV_u16ScalingMMPerKm and a division by
  // 1024, with 0.5 added before truncation.
  const S32 mm = (S32)(across * (F32)U_NAV_u16ScalingMMPerKm(at.s32LatitudeMM) / 1024.0f + 0.5f);
  const S32 h = (S32)std::lround(column.fHeadingTrueDegrees);
  // The products are taken in 64 bits before dividing by 65536, so mm times the sine or cosine
  // value cannot overflow. The heading is first rounded to whole degrees.
  at.s32LatitudeMM -= (S32)((S64)mm * U_NAV_nIntSin(h) / 65536);
  at.s32LongitudeMM += (S32)((S64)mm * U_NAV_nIntCos(h) / 65536);
  vUpdateCursorNavData(at);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vUpdateCursorNavData(SONAR_PING_LOCATION location) {
  // The longitude and latitude are written even when not valid, so they always follow the column
  // under the cursor.
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), location.s32LongitudeMM, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                  DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), location.s32LatitudeMM, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                  DB_NO_TIMEOUT);
  // A column without a position (no ping there yet, or a ping without a
  // fix) has none to measure from: the cursor's position is not valid, and
  // no distance or bearing is made of the empty place (it would be the
  // distance to 0 N 0 E).
  const BOOLEAN bValid = location.bPositionValid ? TRUE : FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICLV"), bValid, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  if (!bValid) return;
  // x is longitude and y latitude in millimetres, as for the boat. If the ILON or ILAT fetch
  // fails, that coordinate stays 0.
  const POINT cursor{location.s32LongitudeMM, location.s32LatitudeMM};
  POINT boat{0, 0};
  (void)H_DATABASE_bFetchS32(FCID("ILON"), &boat.x);
  (void)H_DATABASE_bFetchS32(FCID("ILAT"), &boat.y);
  T_NAV_vUpdateCursorDistAndBearing(&boat, &cursor);
  POSITION degrees{0.0, 0.0};
  (void)nv_MeterToDegr(&cursor, &degrees);
  U32 datum = DATUM_WGS_84;
  // The degrees stay in WGS 84 unless an SDTM datum can be fetched.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum)) {
    WGS84_2_Datum(degrees.lat, degrees.lon, &degrees.lat, &degrees.lon, (DATUM_PLANE)datum);
  }
  H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), (F32)degrees.lat, P_NORMAL, D_POSITION_LAT, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), (F32)degrees.lon, P_NORMAL, D_POSITION_LON, nullptr, DB_NO_TIMEOUT);
}

U32 vMakeCursorInactive(U32 u32Any) {
  // The function returns its argument unchanged, and does nothing else when the cursor is not
  // shown.
  if (!s_bCursorActive.load()) return u32Any;
  if (s_bExitKeyRegistered) {
    (void)U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_EXIT);
    s_bExitKeyRegistered = FALSE;
  }
  if (s_u32SystemState.load() == STATE_PLAYBACK) H_DATABASE_bUpdateValueU32(FCID("CPSP"), s_u32OldPlaybackMode, P_NORMAL);
  // The zoom keys are left registered when the zoom view registered them too.
  if (s_bDIZoomKeysRegistered && !s_bZoomKeysRegistered) (void)U_KEYBOARD_bUnregisterKeys(M_HISTORY, kZoomKeys);
  s_bDIZoomKeysRegistered = FALSE;
  s_bCursorActive.store(FALSE);
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return u32Any;
}

// ------------------------------------------------------------ keys
void S_CURSOR_vKey(const MSG_KEY_CHANGE* pKey) {
  // Only key-down messages are handled. The first cursor press shows the cursor without moving it.
  // Directions outside the NORTH..NORTH_WEST run of the enum are ignored. Only a count of 1
  // clicks, so repeats stay silent.
  if (pKey == nullptr || pKey->state != KEY_DOWN) return;
  switch (pKey->key) {
    case KEY_MASK_CURSOR:
      if (!s_bCursorActive.load()) {
        vShowCursor();
        return;
      }
      if (pKey->cursor < CURSOR_NORTH || pKey->cursor > CURSOR_NORTH_WEST) return;
      s_Cursor = S_CURSOR_Move(s_Cursor, pKey->cursor, pKey->count, CurrentView.load(), s_u32UnZoomedWidth.load(),
                               CursorWindow);
      vPublish();
      if (pKey->count == 1) vClick(TRUE);
      return;
    case KEY_MASK_EXIT:
      if (!s_bCursorActive.load()) return;
      (void)vMakeCursorInactive(0);
      // Hiding the cursor also sets bForceResample.
      bForceResample.store(TRUE);
      vClick(TRUE);
      return;
    case KEY_MASK_ZOOM_IN:
    case KEY_MASK_ZOOM_OUT:
      vZoomKey(pKey->key);
      return;
    default:
      return;
  }
}

void vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  const LAYER_ID v = eViewOf(eView);
  const SPLIT_WINDOW_TYPE s = eSplitOf(eSplit);
  const BOOLEAN zoom = v == SONAR_ZOOM_VIEW_PRIORITY;
  // The zoom keys follow the zoom view, but are not unregistered while the Nadscan cursor still
  // uses them.
  if (zoom && !s_bZoomKeysRegistered) {
    s_bZoomKeysRegistered =
        U_KEYBOARD_bRegisterKeys(M_HISTORY, kZoomKeys, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
  } else if (!zoom && s_bZoomKeysRegistered) {
    if (!s_bDIZoomKeysRegistered) (void)U_KEYBOARD_bUnregisterKeys(M_HISTORY, kZoomKeys);
    s_bZoomKeysRegistered = FALSE;
  }
  // The cursor key is registered only in views that S_CURSOR_bIsMyCursorView accepts, and
  // unregistered on leaving them.
  const BOOLEAN cursor = S_CURSOR_bIsMyCursorView(v, s);
  if (cursor && !s_bCursorKeyRegistered) {
    s_bCursorKeyRegistered =
        U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
  } else if (!cursor && s_bCursorKeyRegistered) {
    (void)U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_CURSOR);
    s_bCursorKeyRegistered = FALSE;
  }
}

// The position is the last one set by showing or moving the cursor, and is kept after the cursor
// is hidden.
POINT S_CURSOR_Position(void) { return s_Cursor; }
