// The current track (see t_nav_track.h).
#include "source/nav/t_nav_track.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"

#include <stdio.h>
#include <string.h>

#include <deque>

#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/common/u_convert.h"
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/nav/t_nav_text.h"
#include "source/navcalc/u_nav.h"
#include "source/navcalc/u_nav_track.h"
#include "source/navstore/t_nav_cr_track.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/ui/t_info.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

// Same per-language pattern as the navigation text records: 22 copies of one literal.
#define TRACK_TEXT(name, text)                                                                          \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}

namespace {

TRACK_TEXT(Nav, "Nav");
TRACK_TEXT(Current_Track, "Current Track");
TRACK_TEXT(Save, "Save");
TRACK_TEXT(Clear, "Clear");
TRACK_TEXT(Appearance, "Appearance");
TRACK_TEXT(Stop_Tracking, "Stop Tracking");
TRACK_TEXT(Start_Tracking, "Start Tracking");
TRACK_TEXT(No_Tracks, "No more tracks can be saved. Out of track memory.");
TRACK_TEXT(Track_Saved, "Track {XXX} Saved");
TRACK_TEXT(Track_cleared, "Track cleared");

// The key held while the memory warning shows. The warning is hidden after vMemoryWarning has been
// called more than WARNING_PASSES times while it is displayed.
constexpr U32 WARNING_KEY = 8;
constexpr U32 WARNING_PASSES = 10;

TRACK s_CurrentTrack;
// Gates only the adding of points to the ring; the flash write in vTakePoint still runs when it is
// FALSE.
BOOLEAN s_bTrackEnable = TRUE;
// Steps since the last point was taken or held. It is reset only once a point passes every check,
// so a boat that has not moved keeps being tested on each later step.
U32 s_nTrackTickCounter = 0;
// TRUE at start and during contour following; the next point taken is then marked as a gap, and
// the flag is consumed at that point.
BOOLEAN s_bAddPowerOnGapPoint = TRUE;
BOOLEAN s_bFTCNavOn = FALSE;
// The low-memory condition has been seen. It stays set after the warning is hidden, so the warning
// is not shown again until the condition clears and comes back.
BOOLEAN s_bTrackingMemoryWarning = FALSE;
BOOLEAN s_bTrackingMemoryWarningDisplayed = FALSE;
U8 s_u8TrackingMemoryWarningTime = 0;

bool bU32(FOURCHARID k, U32* v) { return H_DATABASE_bFetchU32(k, v) == TRUE; }

void vWarningLayer(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) { T_NAV_vTrackMemoryWarning(pBitmap); }

void vHideWarning(void) {
  (void)U_VIEW_bUnRegisterLayer(INFO_TRACKING_MEMORY_WARNING_LAYER);
  (void)U_KEYBOARD_bUnregisterKeys(M_NAV, WARNING_KEY);
  s_bTrackingMemoryWarningDisplayed = FALSE;
}

// Warns when the remaining entries times the interval fall below 600, computed in S64 so the
// product cannot overflow. For example, with an interval of 5, 120 free entries give 600 and no
// warning, while 119 give 595 and a warning.
void vMemoryWarning(S32 s32Interval) {
  if ((S64)s32Interval * (NAV_TRACK_MAX_COUNT - s_CurrentTrack.sHeader.u16Count) >= 600) {
    s_bTrackingMemoryWarning = FALSE;
    return;
  }
  if (!s_bTrackingMemoryWarning) {
    (void)U_VIEW_bRegisterLayer(&vWarningLayer, INFO_TRACKING_MEMORY_WARNING_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                nullptr, nullptr);
    (void)U_KEYBOARD_bRegisterKeys(M_NAV, WARNING_KEY, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    s_bTrackingMemoryWarning = TRUE;
    s_bTrackingMemoryWarningDisplayed = TRUE;
    s_u8TrackingMemoryWarningTime = 0;
    log_me("NAV: track memory warning shown (%u entries)", (unsigned)s_CurrentTrack.sHeader.u16Count);
  }
  // Counts the calls while the warning is displayed; the eleventh call hides it.
  if (s_bTrackingMemoryWarningDisplayed && ++s_u8TrackingMemoryWarningTime > WARNING_PASSES) vHideWarning();
}

// The boat has moved at least SNTD from the last point.
bool bMovedFarEnough(POINT b) {
  const TRACK_HEADER& h = s_CurrentTrack.sHeader;
  // An empty track is measured from (0,0), so its first point is taken unless the boat is within
  // the threshold of that origin.
  const POINT l = h.u16Count != 0 ? h.ptLast : POINT{0, 0};
  const S32 dx = (S32)U_NAV_s64ShortDx((S64)l.x - b.x);
  const S32 dy = (S32)((S64)l.y - b.y);
  F32 sntd = 5.0f;
  if (!H_DATABASE_bFetchFloat(FCID("SNTD"), &sntd)) sntd = 5.0f;
  const double metres = dConvertFromInternal(sntd, D_DISTANCE, U_METRES);
  const double scaled = metres * U_NAV_u16ScalingMMPerKm(b.y);
  // Converts SNTD from metres into position units at the boat's latitude, rounded and then divided
  // by 1024. For example, 5 m with a scaling of 2048 gives 10240, hence a threshold of 10.
  const S32 threshold = (S32)((S64)(scaled + (scaled >= 0 ? 0.5 : -0.5)) / 1024);
  return !U_NAV_bDistanceLessThanOrEqual(POINT{dx, dy}, threshold);
}

// IDEP in hundredths, capped at 655.35 so the result fits in U16. For example, 12.345 gives 1235.
// A missing or non-positive depth gives 0.
U16 u16Depth(void) {
  F32 d = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("IDEP"), &d) || d <= 0.0f) return 0;
  if (d > 655.35f) d = 655.35f;
  return (U16)(d * 100.0f + 0.5f);
}

// Only during STATE_PLAYBACK, and only for CPSP values 2 to 5 or 12. A missing CPSP counts as 1,
// which is not reverse.
bool bReversePlayback(void) {
  U32 state = 0, mode = 1;
  if (!bU32(FCID("CCST"), &state) || state != STATE_PLAYBACK) return false;
  if (!bU32(FCID("CPSP"), &mode)) mode = 1;
  return mode == 2 || mode == 3 || mode == 4 || mode == 5 || mode == 12;
}

// Empties the ring and erases its flash copy as well.
void vEmptyAndErase(void) {
  U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
  T_NAV_NVRAM_vEraseCurrentTrack();
}

// The counts 4 and 2 passed in vRegisterList must match these arrays. Save, Clear and Stop ask for
// confirmation.
const DB_TEXT_RECORD s_aOnChoices[] = {Save, Clear, Appearance, Stop_Tracking};
const MENU_LIST_FUNC s_aOnFunctions[] = {
    [](U32) { T_NAV_vSaveCurrentTrack(); }, [](U32) { T_NAV_vClearCurrentTrack(); },
    [](U32) { T_NAV_vCurrentTrackAppearance(); }, [](U32) { T_NAV_vStopTrack(); }};
const BOOLEAN s_aOnConfirm[] = {TRUE, TRUE, FALSE, TRUE};
const DB_TEXT_RECORD s_aOffChoices[] = {Appearance, Start_Tracking};
const MENU_LIST_FUNC s_aOffFunctions[] = {[](U32) { T_NAV_vCurrentTrackAppearance(); },
                                          [](U32) { T_NAV_vStartTrack(); }};
const BOOLEAN s_aOffConfirm[] = {FALSE, FALSE};

// Unregisters first, so only one of the on and off lists is ever registered.
void vRegisterList(BOOLEAN bOn) {
  (void)U_MENU_bUnregisterMainMenuItem(Current_Track, Nav);
  if (bOn) {
    (void)U_MENU_bRegisterMainActionListMenu(Current_Track, Nav, MENU_CURRENT_TRACK, s_aOnChoices, s_aOnFunctions, 4,
                                             M_BASIC, 0, s_aOnConfirm);
  } else {
    (void)U_MENU_bRegisterMainActionListMenu(Current_Track, Nav, MENU_CURRENT_TRACK, s_aOffChoices, s_aOffFunctions,
                                             2, M_BASIC, 0, s_aOffConfirm);
  }
}

}  // namespace

TRACK* NAV_TRACK_pCurrentTrack(void) { return &s_CurrentTrack; }
BOOLEAN T_NAV_bIsTrackEnabled(void) { return s_bTrackEnable; }
void T_NAV_vSetTrackEnabled(BOOLEAN bEnabled) { s_bTrackEnable = bEnabled; }
BOOLEAN T_NAV_bTrackGapPending(void) { return s_bAddPowerOnGapPoint; }
void T_NAV_vSetTrackGapPending(BOOLEAN bGap) { s_bAddPowerOnGapPoint = bGap; }
BOOLEAN T_NAV_bTrackMemoryWarningShown(void) { return s_bTrackingMemoryWarningDisplayed; }
void T_NAV_vCloseTrackMemoryWarning(void) {
  if (s_bTrackingMemoryWarningDisplayed) vHideWarning();
}
// Empties only the ring; the flash copy is kept, for example so that T_NAV_vRebuildCurrentTrack
// can scan it back in.
void T_NAV_vEmptyCurrentTrack(void) { U_NAV_vClearTrack(&s_CurrentTrack.sHeader); }
void T_NAV_vRebuildCurrentTrack(void) { T_NAV_NVRAM_vScanCurrentTrack(&s_CurrentTrack); }

// TRUE only when IPMD is fetched and equals 9.
BOOLEAN T_NAV_KEELAR_bIsFTCNavOn(void) {
  U32 mode = 0;
  return bU32(FCID("IPMD"), &mode) && mode == 9 ? TRUE : FALSE;
}

namespace {

// Points the ring could not take while another task held the store, oldest
// first: taken at the next step that finds the store free, before anything
// newer. Bounded: with the store held for longer than the queue covers, the
// oldest held points give way (traced).
struct PENDING_POINT {
  POINT pt;
  U16 u16Depth;
  BOOLEAN bGap;
};
// At 1024 held points, each new one pushes out the oldest.
constexpr size_t MAX_PENDING_POINTS = 1024;
std::deque<PENDING_POINT> s_pending;

// Adds the point to the ring and its new entries to the flash store.
// RES_NAV_DATA held.
void vTakePoint(const POINT& b, U16 depth, BOOLEAN gap) {
  const TRACK_HEADER& h = s_CurrentTrack.sHeader;
  const U16 first = (U16)((U16)(h.u16FirstDelta + h.u16Count - 1) % NAV_TRACK_DELTAS);
  if (s_bTrackEnable) {
    U_NAV_vAddTrackPoint(&s_CurrentTrack, b, depth, gap);
    // Logs the first entry and every hundredth, to keep the log small.
    if (h.u16Count == 1 || h.u16Count % 100 == 0) {
      log_me("NAV: current track: %u entries, newest %d,%d%s", (unsigned)h.u16Count, (int)b.x, (int)b.y,
             gap && h.u16Count > 1 ? " after a gap" : "");
    }
  }
  U32 state = 0;
  // No flash writes during playback; the callee further requires STATE_NORMAL_RUN.
  if (!bU32(FCID("CCST"), &state) || state != STATE_PLAYBACK) T_NAV_vAddCurrentTrackPointsToNVRAM(&s_CurrentTrack, first);
}

// A lock result other than these two is taken as the lock being obtained, and every caller unlocks
// after it.
bool bStoreBusy(S32 lock) { return lock == -lsMUTEX_BUSY || lock == -lsMUTEX_INVALID; }

}  // namespace

// Runs once per navigation step. Held points are flushed first; then come, in order, position,
// reverse playback, contour following, interval, fix, memory warning and distance, and only a
// point that passes them all is taken or held.
void T_NAV_vCurrentTrackStep(void) {
  // Points held back by a busy store go in first, once the store is free.
  if (!s_pending.empty() && !bStoreBusy(L_MUTEX_Lock(RES_NAV_DATA))) {
    for (const PENDING_POINT& p : s_pending) vTakePoint(p.pt, p.u16Depth, p.bGap);
    L_MUTEX_Unlock(RES_NAV_DATA);
    log_me("NAV: %u held track points taken", (unsigned)s_pending.size());
    s_pending.clear();
  }
  S32 lat = 0, lon = 0;
  // Without a position even the tick counter stays as it is.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat) || !H_DATABASE_bFetchS32(FCID("ILON"), &lon)) return;
  const POINT b{lon, lat};
  // 1. Reverse playback cuts the trail back to the position.
  if (bReversePlayback()) {
    // Waits for the lock, unlike the try-locks in this step, since removing points cannot be
    // deferred.
    L_MUTEX_LockWait(RES_NAV_DATA);
    (void)U_NAV_bRemoveTrackPoint(&s_CurrentTrack, b);
    L_MUTEX_Unlock(RES_NAV_DATA);
    return;
  }
  // 2. Contour following records nothing and leaves a gap behind it.
  s_bFTCNavOn = T_NAV_KEELAR_bIsFTCNavOn();
  if (s_bFTCNavOn) s_bAddPowerOnGapPoint = TRUE;
  // 3. The interval.
  ++s_nTrackTickCounter;
  S32 snti = 0;
  if (!H_DATABASE_bFetchS32(FCID("SNTI"), &snti) || s_bFTCNavOn || (S64)s_nTrackTickCounter < snti) return;
  // 4. A fix.
  U32 ipfi = 0;
  BOOLEAN valid = FALSE;
  // An invalid or zero fix takes no point and leaves the counter, so the next step tries again.
  if (!H_DATABASE_bFetchU32(FCID("IPFI"), &ipfi, &valid) || !valid || ipfi == 0) return;
  // 5. Ten minutes before the ring is full.
  vMemoryWarning(snti);
  // 6. Far enough from the last point.
  if (!bMovedFarEnough(b)) return;
  // 7.-8.
  const BOOLEAN gap = s_bAddPowerOnGapPoint;
  // Consumed even when the point is held; the gap travels with it in the queue.
  s_bAddPowerOnGapPoint = FALSE;
  const U16 depth = u16Depth();
  // 9. Only when nobody else holds the store; otherwise the point is held
  // until it is free again.
  s_nTrackTickCounter = 0;
  // With points already held, no lock is tried, so the new point goes behind them and the
  // oldest-first order is kept.
  if (!s_pending.empty() || bStoreBusy(L_MUTEX_Lock(RES_NAV_DATA))) {
    if (s_pending.empty()) log_me("NAV: track point held: navigation data busy");
    if (s_pending.size() >= MAX_PENDING_POINTS) {
      log_me("NAV: oldest held track point given up: navigation data busy for %u points", (unsigned)s_pending.size());
      s_pending.pop_front();
    }
    s_pending.push_back(PENDING_POINT{b, depth, gap});
    return;
  }
  // 10.-12.
  vTakePoint(b, depth, gap);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// Writes the entries from u16First to the newest, only in STATE_NORMAL_RUN. The newest index wraps
// through U16, so count 1 with u16FirstDelta 0 gives 0xFFFF, and then a single call is made with
// 0xFFFF as the last index.
void T_NAV_vAddCurrentTrackPointsToNVRAM(const TRACK* t, U16 u16First) {
  U32 state = 0;
  if (t == nullptr || !bU32(FCID("CCST"), &state) || state != STATE_NORMAL_RUN) return;
  const TRACK_HEADER& h = t->sHeader;
  U16 last = (U16)(h.u16Count + h.u16FirstDelta - 2);
  if (last == 0xFFFF) {
    T_NAV_NVRAM_vAddCurrentTrackPoint(t, u16First, 0xFFFF, FALSE);
    return;
  }
  last = (U16)(last % NAV_TRACK_DELTAS);
  S32 n = (S32)last + 1 - (S32)u16First;
  // When last is below first, the range wraps past the ring's end, and adding NAV_TRACK_DELTAS
  // counts the entries to the end and then from 0.
  if (n < 0) n += NAV_TRACK_DELTAS;
  U32 f = u16First;
  while (n > 0) {
    const U16 s = (U16)(f % NAV_TRACK_DELTAS);
    const BOOLEAN gap = U_NAV_bTrackDeltaIsGapPoint(t, s);
    T_NAV_NVRAM_vAddCurrentTrackPoint(t, s, last, gap);
    // A gap point is one call covering three slots. For example, with first 14 and last 16, if 14
    // is a gap, one call is made and n drops to 0.
    f += gap ? 3 : 1;
    n -= gap ? 3 : 1;
  }
}

// Holds RES_NAV_DATA throughout. The name is the date and time from IDTM when that is valid;
// otherwise the track is added with no name. When no slot is free, the error is shown with a bad
// click and the ring is kept.
void T_NAV_vSaveCurrentTrack(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  U32 now = 0;
  BOOLEAN valid = FALSE;
  U16 slot;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &now, &valid) && valid) {
    char time[32] = {}, date[32] = {}, name[80] = {};
    T_INFO_vFormatTimeAscii(now, FALSE, TRUE, time, date, nullptr);
    snprintf(name, sizeof name, "%s %s", date, time);
    slot = T_NAV_nAddTrack(&s_CurrentTrack, now, name, FALSE);
  } else {
    slot = T_NAV_nAddTrack(&s_CurrentTrack, 0, nullptr, FALSE);
  }
  if (slot == NAV_NONE_ID) {
    T_NAV_vSetNavUIError(No_Tracks);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    L_MUTEX_Unlock(RES_NAV_DATA);
    return;
  }
  const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
  const U16 id = NAV_u16MakeTrackId(slot, T_NAV_GROUP_DATA_u16Getu7UnitID());
  // The link is added only when absent, so saving never duplicates it.
  if (!T_NAV_GROUP_DATA_bIsInGroup(group, id, nullptr)) (void)T_NAV_GROUP_DATA_bAddLink(group, id);
  char saved[21] = {};
  // The header name is copied, up to 20 characters plus NUL, before the ring is emptied, so the
  // note can still show it.
  memcpy(saved, s_CurrentTrack.sHeader.sName, 20);
  T_CHART_vReRenderAll();
  vEmptyAndErase();
  log_me("NAV: current track saved as track %u \"%s\"", (unsigned)slot, saved);
  T_NAV_vSetNavUINote(Track_Saved, saved, FALSE);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_vClearCurrentTrack(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  vEmptyAndErase();
  L_MUTEX_Unlock(RES_NAV_DATA);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Empties the ring and its flash copy, swaps in the off list, removes the hot items, shows the
// cleared note, then disables tracking and writes CTRE FALSE.
void T_NAV_vStopTrack(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  vEmptyAndErase();
  L_MUTEX_Unlock(RES_NAV_DATA);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  vRegisterList(FALSE);
  NAV_vUnregisterInViews(Clear_Current_Track);
  NAV_vUnregisterInViews(Save_Current_Track);
  T_NAV_vSetNavUINote(Track_cleared, nullptr, FALSE);
  s_bTrackEnable = FALSE;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("CTRE"), FALSE, P_NORMAL);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Offers the on list and the hot Clear and Save items in each navigation view, then enables
// tracking and writes CTRE TRUE; the ring is not cleared.
void T_NAV_vStartTrack(void) {
  vRegisterList(TRUE);
  for (const VIEW_AND_SPLIT& v : s_aNavViews) {
    (void)U_MENU_bRegisterHotActionMenu(Clear_Current_Track, nullptr, MENU_CLEAR_CTRACK, &T_NAV_vClearCurrentTrack,
                                        TRUE, M_BASIC, v.eView, v.eSplit);
    (void)U_MENU_bRegisterHotActionMenu(Save_Current_Track, nullptr, MENU_SAVE_CTRACK, &T_NAV_vSaveCurrentTrack, TRUE,
                                        M_BASIC, v.eView, v.eSplit);
  }
  s_bTrackEnable = TRUE;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("CTRE"), TRUE, P_NORMAL);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Registers whichever list matches the current enable state.
void T_NAV_vRegisterCurrentTrackMenus(void) { vRegisterList(s_bTrackEnable); }

void T_NAV_vCurrentTrackAppearance(void) {
  T_NAV_EDIT_vCurrentTrackAppearanceSetup();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vTrackDefaults(void) {
  T_NAV_EDIT_vTrackDefaultsSetup();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
