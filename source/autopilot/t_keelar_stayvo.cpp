// Position hold on the autopilot link (t_keelar_stayvo.h).
#include "source/autopilot/t_keelar_stayvo.h"

#include <cstdio>
#include <cstring>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/common/language.h"
#include "source/autopilot/t_keelar_quickvo.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/core/h_database.h"
#include "source/core/u_unicode.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_current.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_mark.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/nav/t_nav_keelar_store.h"

namespace {

// The results a hold handler writes into u32commFlags of its answer, read there as 1 held and 2
// refused.
constexpr U32 STAYVO_HELD = 1;
constexpr U32 STAYVO_REFUSED = 2;
constexpr U32 FLAG_RESYNC = 0x4000;  // announced again after a navigation synchronisation
constexpr U32 FLAG_PAUSES = 0x200;   // the hold pauses a navigation that can be resumed
constexpr U32 FLAG_FROM_UNIT = 0x8000;  // a go-to the unit asks for
// Set together with FLAG_FROM_UNIT by T_KEELAR_vStayvoHere, giving the flags 0x8100 of a go-to
// that holds position on arrival.
constexpr U32 FLAG_HOLD_ON_ARRIVAL = 0x100;

// Bytes written whole; the accessors read them without a lock.
bool s_bStayvoActive = false;
// Set only by KEELAR_vStayvoStarted(true) and cleared only when T_KEELAR_vCancelNavigationPause
// ends an active hold.
bool s_bNavigationPaused = false;
// The waypoint held or gone to, published under IPSL by vWriteHeldId; NAV_NONE_ID when there is
// none.
U16 s_u16LastSavedWaypt = NAV_NONE_ID;
// The waypoint stored or made permanent for the hold. T_KEELAR_vSaveTempWaypoint keeps it, and
// T_KEELAR_vCancelNavigationPause deletes it or gives it its former kind back.
U16 s_u16TempWaypt = NAV_NONE_ID;
U8 s_StayvoIconRestore = 0;    // the held waypoint's own icon + 1, or 0
U8 s_StayvoStatusRestore = 0;  // the kind it had before the hold, or 0

// The database result is ignored, so a failed write leaves the previous id published.
void vWriteHeldId(U16 u16Id) { (void)H_DATABASE_bUpdateValueU32(FCID("IPSL"), u16Id, P_NORMAL); }

// The held waypoint takes the position-hold icon (its own is kept + 1).
void vTakeHoldIcon(U16 u16Id) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  // The early return for a waypoint that already has the hold icon keeps s_StayvoIconRestore from
  // being set to the hold icon itself.
  if (w == nullptr || w->u8Icon == KEELAR_STAYVO_ICON) return;
  WAYPOINT rec = *w;
  // The +1 lets 0 mean "nothing to restore". For example, icon 5 is kept as 6, and
  // T_KEELAR_vCancelNavigationPause writes 6 - 1 = 5 back.
  s_StayvoIconRestore = (U8)(rec.u8Icon + 1);
  rec.u8Icon = KEELAR_STAYVO_ICON;
  T_NAV_vSaveWaypoint(u16Id, &rec, TRUE, FALSE);
}

// The waypoint the autopilot brings is matched by position with one of the unit's own, or else
// stored. Its id is published, and then either the paused navigation is told or the route ends and
// status change STAYVO follows.
U32 u32StartStayvo(const GMSG_KELR_U_WAYPOINT* g) {
  // A re-announced hold while one is already active is answered held, and nothing here changes.
  if ((g->u32commFlags & FLAG_RESYNC) != 0 && s_bStayvoActive) return STAYVO_HELD;
  WAYPOINT w{};
  const bool converted = T_KEELAR_bGmsgToWaypoint(g, &w) != FALSE;
  // The ids are cleared before the conversion check, so a refused record leaves no id from an
  // earlier hold behind.
  s_StayvoIconRestore = 0;
  s_u16LastSavedWaypt = NAV_NONE_ID;
  s_u16TempWaypt = NAV_NONE_ID;
  if (!converted) return STAYVO_REFUSED;
  bool newTemporary = false;
  const U16 found = T_NAV_nFindWaypointAtPosition(&w.pt, FALSE);
  if (found == NAV_NONE_ID) {
    // A new waypoint is recorded as the hold's temporary one only when it was stored with the
    // temporary kind. A permanent one stays as stored.
    const U16 id = T_NAV_u16SaveWaypointFromKeelar(&w);
    s_u16LastSavedWaypt = id;
    if (id != NAV_NONE_ID && w.u8Status() == WP_STATUS_TEMPORARY) {
      s_u16TempWaypt = id;
      newTemporary = true;
    }
  } else {
    s_u16LastSavedWaypt = found;
    const WAYPOINT* f = T_NAV_TWR_pGetWaypoint(found);
    // An existing temporary waypoint is made permanent for the hold and its former kind is
    // remembered. T_KEELAR_vCancelNavigationPause then deletes it when the hold ends, unless
    // T_KEELAR_vSaveTempWaypoint kept it first.
    if (f != nullptr && f->u8Status() == WP_STATUS_TEMPORARY) {
      s_StayvoStatusRestore = WP_STATUS_TEMPORARY;
      T_NAV_vMakeWaypointPermanent(found);
      s_u16TempWaypt = found;
    }
    // Only a waypoint that already existed takes the hold icon; a newly stored one keeps the icon
    // from the record.
    vTakeHoldIcon(found);
  }
  // This is reached only when storing a new waypoint returned NAV_NONE_ID.
  if (s_u16LastSavedWaypt == NAV_NONE_ID) {
    log_me("KEELAR: position hold refused, the waypoint table is full");
    return STAYVO_REFUSED;
  }
  vWriteHeldId(s_u16LastSavedWaypt);
  const WAYPOINT* held = T_NAV_TWR_pGetWaypoint(s_u16LastSavedWaypt);
  if (held != nullptr)
    log_me("KEELAR: position hold at \"%.12s\", waypoint 0x%04X kind %u icon %u%s", held->sName,
           (unsigned)s_u16LastSavedWaypt, (unsigned)held->u8Status(), (unsigned)held->u8Icon,
           newTemporary ? ", stored for the hold" : "");
  // A pausing hold only hands over the temporary waypoint id. The route end, the OWT update and
  // the status change happen only when the hold does not pause.
  if ((g->u32commFlags & FLAG_PAUSES) != 0) {
    KEELAR_vPauseForStayvo(s_u16TempWaypt);
  } else {
    // A hold that does not pause ends the route the autopilot travels (a
    // changed route offered to be saved).
    if (KEELAR_bRouteActive()) KEELAR_vEndRouteForStayvo();
    POINT held = w.pt;
    T_NAV_vUpdateKeelarOWT(&held, TRUE);
    KEELAR_vStatusChange(KEELAR_STATUS_STAYVO, s_u16TempWaypt);
    // The Save Stayvo item is registered with FALSE only for a waypoint this hold stored.
    // T_KEELAR_vSaveTempWaypoint registers it with TRUE once the waypoint is kept.
    if (newTemporary) T_KEELAR_vRegister_SaveStayvo_Quickvo(FALSE);
  }
  return STAYVO_HELD;
}

// The target is found or stored by KEELAR_u16GoToTarget, and status change GOSTAYVO carries its
// id. A re-announced go-to during an active navigation is answered held and changes nothing.
U32 u32GoToStayvo(const GMSG_KELR_U_WAYPOINT* g) {
  if ((g->u32commFlags & FLAG_RESYNC) != 0 && KEELAR_bNavigationActive()) return STAYVO_HELD;
  WAYPOINT w{};
  if (T_KEELAR_bGmsgToWaypoint(g, &w) == FALSE) return STAYVO_REFUSED;
  bool stored = false;
  const U16 id = KEELAR_u16GoToTarget(g, &w, &stored);
  if (id == NAV_NONE_ID) {
    log_me("KEELAR: go to a position hold refused, the waypoint table is full");
    return STAYVO_REFUSED;
  }
  // The temporary id is cleared unless this call stored the target, so a temporary waypoint from
  // an earlier hold is no longer tracked.
  s_u16TempWaypt = stored ? id : NAV_NONE_ID;
  s_u16LastSavedWaypt = id;
  log_me("KEELAR: going to a position hold at waypoint 0x%04X%s", (unsigned)id,
         s_u16TempWaypt == id ? ", stored for it" : "");
  KEELAR_vStatusChange(KEELAR_STATUS_GOSTAYVO, id);
  return STAYVO_HELD;
}

}  // namespace

BOOLEAN T_KEELAR_bGmsgToWaypoint(const GMSG_KELR_U_WAYPOINT* g, WAYPOINT* w) {
  // The record is zeroed first, so the fields the link does not carry read 0.
  memset(w, 0, sizeof *w);
  U8 name[12] = {};
  KEELAR_vNameFromLink(name, g->uName);
  memcpy(w->sName, name, sizeof w->sName);
  w->u32DateTime = g->u32DateTime;
  // Only the two kinds of a waypoint come from the link: any other value
  // (a man overboard, a group's record) would corrupt the table.
  const U8 kind = (U8)(g->u8status & WP_STATUS_MASK);
  // Any kind other than permanent, after masking, becomes temporary.
  w->vSetStatus(kind == WP_STATUS_PERMANENT ? WP_STATUS_PERMANENT : WP_STATUS_TEMPORARY);
  w->u8Icon = g->u8icon;
  w->u16Depth = g->u16depth;
  // Link Y is the latitude and link X the longitude, both converted to degrees before the Mercator
  // conversion.
  const POSITION pos{GMSG_KEELAR_dToDegrees(g->s32coordY), GMSG_KEELAR_dToDegrees(g->s32coordX)};
  // On FALSE, the name, kind, icon and depth are already filled in; only the position is unusable.
  return nv_DegrToMeter(&pos, &w->pt) == NV_SUCCESS ? TRUE : FALSE;
}

BOOLEAN T_KEELAR_bWaypointToGmsg(const WAYPOINT* w, GMSG_KELR_U_WAYPOINT* g) {
  memset(g, 0, sizeof *g);
  // The 13th byte stays zero, so the at most 12 copied name bytes are always terminated for the
  // conversion.
  U8 name[13] = {};
  memcpy(name, w->sName, sizeof w->sName < 12 ? sizeof w->sName : 12);
  U_UNICODE_vFromXJ(g->uName, name, 12, nCurrentLanguage());
  g->u32DateTime = w->u32DateTime;
  g->u8status = w->u8Status();
  g->u8icon = w->u8Icon;
  g->u16depth = w->u16Depth;
  POSITION pos{};
  // On FALSE, the name and other fields are already written, but the coordinates stay 0.
  if (nv_MeterToDegr(&w->pt, &pos) != NV_SUCCESS) return FALSE;
  g->s32coordX = GMSG_KEELAR_s32FromDegrees(pos.lon);
  g->s32coordY = GMSG_KEELAR_s32FromDegrees(pos.lat);
  return TRUE;
}

void T_KEELAR_vGotoWaypointIndex(U32 u32Id, U32 u32Flags) {
  // An id beyond the table is treated as a missing waypoint instead of being looked up.
  const WAYPOINT* w = u32Id < NAV_WAYPOINTS ? T_NAV_TWR_pGetWaypoint((U16)u32Id) : nullptr;
  GMSG_KELR_U_WAYPOINT g;
  if (w == nullptr || w->u8Status() == WP_STATUS_FREE || T_KEELAR_bWaypointToGmsg(w, &g) == FALSE) {
    log_me("KEELAR: go-to waypoint %u not sent, no such waypoint", (unsigned)u32Id);
    return;
  }
  // The unit's own flag is added to the caller's flags. For example, 0x100 (hold on arrival) is
  // sent as 0x8100.
  g.u32commFlags = u32Flags + FLAG_FROM_UNIT;
  KEELAR_vSend(GMSG_ID_KELR_U_GOTO_WAYPOINT, &DT_GMSG_KELR_U_WAYPOINT, &g);
  log_me("KEELAR: go-to waypoint %u sent, flags 0x%X", (unsigned)u32Id, (unsigned)g.u32commFlags);
}

// The copy is freed in every case except null, whether or not the delete was sent.
void T_KEELAR_vDeleteWaypoint(WAYPOINT* pCopy) {
  if (pCopy == nullptr) return;
  GMSG_KELR_U_WAYPOINT g;
  if (T_KEELAR_bWaypointToGmsg(pCopy, &g) != FALSE) {
    KEELAR_vSend(GMSG_ID_KELR_U_DELETE_WAYPOINT, &DT_GMSG_KELR_U_WAYPOINT, &g);
    log_me("KEELAR: delete of waypoint \"%.11s\" sent", pCopy->sName);
  }
  H_MEMORY_vFree(pCopy);
}

BOOLEAN T_KEELAR_bGmsgStartStayvo(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  // The answer echoes the received record; only u32commFlags is replaced by the result.
  GMSG_KELR_U_WAYPOINT answer = *static_cast<const GMSG_KELR_U_WAYPOINT*>(pInfo->pStructMsg);
  answer.u32commFlags = u32StartStayvo(&answer);
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KEELAR_START_SV_ACK, &DT_GMSG_KELR_U_WAYPOINT, &answer);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgGoToStayvo(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  GMSG_KELR_U_WAYPOINT answer = *static_cast<const GMSG_KELR_U_WAYPOINT*>(pInfo->pStructMsg);
  answer.u32commFlags = u32GoToStayvo(&answer);
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KEELAR_GOTO_SV_ACK, &DT_GMSG_KELR_U_WAYPOINT, &answer);
  return TRUE;
}

void T_KEELAR_vSaveTempWaypoint(void) {
  // Without a temporary waypoint nothing happens, and the quick item is not registered again.
  if (s_u16TempWaypt == NAV_NONE_ID) return;
  const U16 id = s_u16TempWaypt;
  const WAYPOINT* t = T_NAV_TWR_pGetWaypoint(id);
  if (t != nullptr) {
    WAYPOINT kept = *t;
    kept.vSetStatus(WP_STATUS_PERMANENT);
    T_NAV_vSaveWaypoint(id, &kept, TRUE, FALSE);
    T_NAV_vFileKeelarWaypoint(id);
    log_me("KEELAR: waypoint 0x%04X of the position hold kept", (unsigned)id);
  }
  // The id is cleared so that T_KEELAR_vCancelNavigationPause no longer deletes or changes the
  // waypoint just kept.
  s_u16TempWaypt = NAV_NONE_ID;
  // The kind it had before the hold is not given back any more.
  s_StayvoStatusRestore = 0;
  T_KEELAR_vRegister_SaveStayvo_Quickvo(TRUE);
}

// These references let the other link code set the ids that this file later reads and clears.
U16& KEELAR_ru16LastSavedWaypt(void) { return s_u16LastSavedWaypt; }
U16& KEELAR_ru16TempWaypt(void) { return s_u16TempWaypt; }

void KEELAR_vStayvoStarted(bool bPaused) {
  T_KEELAR_vRegister_StayvoNow_Quickvo(TRUE);
  if (bPaused) {
    T_KEELAR_vRegister_ResumeNav_Quickvo(FALSE);
    s_bNavigationPaused = true;
    log_me("KEELAR: navigation paused by the position hold");
  } else {
    T_KEELAR_vRegister_Cancel_Nav(TRUE);
  }
  // The flag is set after the quick items are registered; bPaused only chooses which item is
  // offered next to "Stayvo Now".
  s_bStayvoActive = true;
}

void T_KEELAR_vCancelNavigationPause(void) {
  bool writeIcon = false;
  // The id is copied before the hold state is cleared, because the icon restore below still needs
  // it.
  const U16 held = s_u16LastSavedWaypt;
  WAYPOINT rec{};
  if (s_bStayvoActive) {
    s_bStayvoActive = false;
    s_bNavigationPaused = false;
    KEELAR_rSternixState().tNavOriginPt = POINT{0, 0};
    vWriteHeldId(NAV_NONE_ID);
    s_u16LastSavedWaypt = NAV_NONE_ID;
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(held);
    if (s_StayvoIconRestore != 0 && w != nullptr) {
      rec = *w;
      rec.u8Icon = (U8)(s_StayvoIconRestore - 1);
      writeIcon = true;
    }
    s_StayvoIconRestore = 0;
    if (KEELAR_bNavAllowed()) T_KEELAR_vRegister_StayvoNow_Quickvo(FALSE);
    T_KEELAR_vRegister_SaveStayvo_Quickvo(TRUE);
    T_KEELAR_vRegister_ResumeNav_Quickvo(TRUE);
    log_me("KEELAR: position hold at waypoint 0x%04X ended", (unsigned)held);
  }
  // The kind is given back only when both a temporary waypoint and a remembered kind exist;
  // otherwise both are just cleared.
  if (s_u16TempWaypt != NAV_NONE_ID && s_StayvoStatusRestore != 0) {
    const U16 temp = s_u16TempWaypt;
    const U8 kind = s_StayvoStatusRestore;
    s_u16TempWaypt = NAV_NONE_ID;
    s_StayvoStatusRestore = 0;
    if (kind == WP_STATUS_TEMPORARY) {
      // The waypoint existed only for the hold.
      (void)T_NAV_bDeleteWaypoint(temp, TRUE);
      log_me("KEELAR: waypoint 0x%04X of the hold deleted", (unsigned)temp);
      // The early return also skips the icon write below, because the waypoint no longer exists.
      return;
    }
    const WAYPOINT* t = T_NAV_TWR_pGetWaypoint(temp);
    if (t != nullptr) {
      WAYPOINT k = *t;
      k.vSetStatus(kind);
      T_NAV_vSaveWaypoint(temp, &k, TRUE, FALSE);
    }
  } else {
    s_u16TempWaypt = NAV_NONE_ID;
    s_StayvoStatusRestore = 0;
  }
  // The icon record was copied before the kind was restored, and it is written last.
  if (writeIcon) {
    T_NAV_vSaveWaypoint(held, &rec, TRUE, FALSE);
    log_me("KEELAR: waypoint 0x%04X has icon %u again", (unsigned)held, (unsigned)rec.u8Icon);
  }
}

namespace {

void vCommand(U32 u32Cmd, U32 u32Param = 0) {
  T_KEELAR_vSendGmsgCmdOneParam(u32Cmd, u32Param);
  log_me("KEELAR: command %u sent, parameter %u", (unsigned)u32Cmd, (unsigned)u32Param);
}

void vClick(SEMA eSema = SEMA_KEYCLICK_GOOD) { (void)L_SEMA_Signal(eSema); }

bool bCursorActive() {
  BOOLEAN b = FALSE, valid = FALSE;
  // This is true only when the fetch succeeds, the value is valid and the cursor flag is set.
  return H_DATABASE_bFetchBoolean(FCID("ICAC"), &b, &valid) && valid && b;
}

U16 u16CursorWaypoint() {
  U32 id = NAV_NONE_ID;
  BOOLEAN valid = FALSE;
  // A missing value, an invalid value or a value above 0xFFFF all read as no waypoint.
  if (!H_DATABASE_bFetchU32(FCID("ICWP"), &id, &valid) || !valid || id > 0xFFFF) return NAV_NONE_ID;
  return (U16)id;
}

// A mark "SV%03d" with the position-hold icon, SWID counted on at once: at
// the cursor while it is up in a chart, radar or sonar view, else at the
// boat (the mark clicks).
void vMarkStayvo() {
  S32 swid = 0;
  (void)H_DATABASE_bFetchS32(FCID("SWID"), &swid);
  // The counter is advanced before use and saved even when the mark fails. For example, SWID 4
  // gives the mark "SV005" and writes back 5.
  ++swid;
  char name[16];
  snprintf(name, sizeof name, "SV%03d", (int)swid);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SWID"), swid, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  BOOLEAN valid = FALSE;
  POINT at{0, 0};
  // The point and validity are outputs of the mark call; at starts at 0,0 and is only logged
  // through valid.
  NAV_MARK_vHandleNamedMarkWithIcon(name, KEELAR_STAYVO_ICON, &at, &valid);
  log_me("KEELAR: mark %s %s", name, valid ? "made" : "not made");
}

}  // namespace

// Each quick action sends one command with parameter 0 and then clicks good.
void T_KEELAR_vStartStayvo(void) {
  vCommand(KL_CMD_START_STAYVO);
  vClick();
}
void T_KEELAR_vCancelAutoPilot(void) {
  vCommand(KL_CMD_STOP_AUTOPILOT);
  vClick();
}
void T_KEELAR_vResumeNavigation(void) {
  vCommand(KL_CMD_RESUME_NAV);
  vClick();
}
void T_KEELAR_vReverseNavigation(void) {
  vCommand(KL_CMD_REVERSE_NAV);
  vClick();
}

void T_KEELAR_vSaveStayvo(void) {
  KEELAR_vPostSaveStayvo();
  vClick();
}

void T_KEELAR_vServeSaveStayvo(void) {
  // The temporary waypoint is kept before the command goes out.
  T_KEELAR_vSaveTempWaypoint();
  vCommand(KL_CMD_SAVE_STAYVO);
}

void T_KEELAR_vCancelNavigation(void) {
  vCommand(s_bStayvoActive ? KL_CMD_STOP_STAYVO : KL_CMD_STOP_GOTO);
  vClick();
}

void T_KEELAR_vStartAutoPilot(void) {
  F32 bearing = 0.0f;
  BOOLEAN valid = FALSE;
  // The heading command is used only when the cursor is up and its bearing is valid. A bearing of
  // 0 or less is sent as 0, and a positive one is truncated: 123.7 becomes 123.
  if (bCursorActive() && H_DATABASE_bFetchFloat(FCID("ICBH"), &bearing, &valid) && valid) {
    vCommand(KL_CMD_START_AP_HEADING, bearing > 0.0f ? (U32)bearing : 0u);
    T_NAV_vMakeCursorInactive();
  } else {
    vCommand(KL_CMD_START_AUTOPILOT);
  }
  vClick();
}

void T_KEELAR_vStayvoHere(void) {
  // With no waypoint under the cursor, a mark is made and the cursor waypoint is read again. If
  // there is still none, the request is refused with a bad click.
  U16 id = u16CursorWaypoint();
  if (id == NAV_NONE_ID) {
    vMarkStayvo();
    id = u16CursorWaypoint();
  }
  const WAYPOINT* w = id != NAV_NONE_ID ? T_NAV_TWR_pGetWaypoint(id) : nullptr;
  GMSG_KELR_U_WAYPOINT g;
  if (w == nullptr || w->u8Status() == WP_STATUS_FREE || T_KEELAR_bWaypointToGmsg(w, &g) == FALSE) {
    log_me("KEELAR: position hold at the cursor refused, no waypoint there");
    vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  g.u32commFlags = FLAG_FROM_UNIT | FLAG_HOLD_ON_ARRIVAL;
  KEELAR_vSend(GMSG_ID_KELR_U_GOTO_WAYPOINT, &DT_GMSG_KELR_U_WAYPOINT, &g);
  log_me("KEELAR: go-to waypoint %u sent, flags 0x%X", (unsigned)id, (unsigned)g.u32commFlags);
  vClick();
}

void T_KEELAR_vMarkStayvo(void) {
  // Without an autopilot connection, or with the cursor up, the mark is made on the unit and no
  // command is sent.
  if (bCursorActive() || !KEELAR_bConnected()) {
    vMarkStayvo();
    return;
  }
  vCommand(KL_CMD_MARK_STAYVO);
  vClick();
}

void KEELAR_vBluetoothRemoteStayvo(void) {
  // This only sends a command; the hold state changes when the autopilot's status change arrives.
  vCommand(s_bStayvoActive ? KL_CMD_STOP_STAYVO : KL_CMD_START_STAYVO);
}

BOOLEAN KEELAR_bIsStayvoActive(void) { return s_bStayvoActive ? TRUE : FALSE; }
BOOLEAN KEELAR_bIsNavigationPaused(void) { return s_bNavigationPaused ? TRUE : FALSE; }
U16 T_KEELAR_u16GetStayvoIndex(void) { return s_u16LastSavedWaypt; }
void KEELAR_vGetStayvoWaypointName(char* pcName) {
  if (pcName == nullptr) return;
  // The caller's buffer must hold 13 bytes. At most 12 name bytes are copied, so the last byte
  // stays zero.
  memset(pcName, 0, 13);
  const WAYPOINT* w = s_u16LastSavedWaypt != NAV_NONE_ID ? T_NAV_TWR_pGetWaypoint(s_u16LastSavedWaypt) : nullptr;
  if (w != nullptr) memcpy(pcName, w->sName, sizeof w->sName < 12 ? sizeof w->sName : 12);
}
