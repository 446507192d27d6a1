// Marks.
#include "source/nav/t_nav_mark.h"

#include <string.h>

#include "source/common/nav_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"

namespace {

constexpr U8 WAYPOINT1_ICON = 0;
constexpr U8 WAYPOINT_SNAPSHOT_ICON = 29;
constexpr U8 KEELAR_STAYVO_ICON = 71;

// Set through T_NAV_vOnMarkedWaypoint (the mark key passes TRUE) and returned by
// T_NAV_bOnMarkedWaypoint.
BOOLEAN s_bOnMarkedWaypoint = FALSE;

struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock &) = delete;
  NavLock &operator=(const NavLock &) = delete;
};

// Zero, negative and NaN all give 0, since !(m > 0) is true for NaN. Above 655.35 m the value is
// clamped so the result fits in U16. Example: 1.234 m gives 123.
U16 u16Centimetres(F32 m) {
  if (!(m > 0.0f))
    return 0;
  const double d = m > 655.35f ? 655.35 : (double)m;
  return (U16)(d * 100.0 + 0.5);
}

BOOLEAN bCursorActive(void) {
  BOOLEAN icac = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("ICAC"), &icac) && icac ? TRUE : FALSE;
}

enum WHERE { WHERE_REFUSED, WHERE_BOAT, WHERE_CURSOR };

// Where a mark goes and its depth. bBoatGiven: at the boat, *pt is taken
// as it stands (no fix needed). Refusals give the error and the bad click.
WHERE eWhere(POINT *pt, U16 *pDepth, BOOLEAN bBoatGiven) {
  // With the cursor inactive the mark goes at the boat. A given boat point is kept as is;
  // otherwise valid ILAT and ILON are required, or the result is Fix_Required and a bad click.
  if (!bCursorActive()) {
    if (bBoatGiven) {
      *pDepth = T_NAV_u16GetDepth();
      return WHERE_BOAT;
    }
    S32 x = 0, y = 0;
    BOOLEAN vx = FALSE, vy = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &vy) || !vy ||
        !H_DATABASE_bFetchS32(FCID("ILON"), &x, &vx) || !vx) {
      T_NAV_vSetNavUIError(Fix_Required);
      (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return WHERE_REFUSED;
    }
    pt->x = x;
    pt->y = y;
    *pDepth = T_NAV_u16GetDepth();
    return WHERE_BOAT;
  }
  const LAYER_ID view = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE side = U_VIEW_eCurrentSplit();
  S32 x = 0, y = 0;
  const BOOLEAN haveCursor = H_DATABASE_bFetchS32(FCID("ICLT"), &y) &&
                             H_DATABASE_bFetchS32(FCID("ICLN"), &x);
  // Chart and radar panes mark at the cursor with depth 0. The history pane also needs ICLV true
  // and a readable ICDP. Any other pane, or unreadable keys, refuses with only a bad click.
  if (T_NAV_bIsMyChartCursorView(view, side) ||
      T_RADAR_bIsMyRadarView(view, side)) {
    if (haveCursor) {
      pt->x = x;
      pt->y = y;
      *pDepth = 0;
      return WHERE_CURSOR;
    }
  } else if (T_N_HISTORY_bIsMyCursorView(view, side)) {
    BOOLEAN iclv = FALSE;
    F32 depth = 0.0f;
    if (haveCursor && H_DATABASE_bFetchBoolean(FCID("ICLV"), &iclv) && iclv &&
        H_DATABASE_bFetchFloat(FCID("ICDP"), &depth)) {
      pt->x = x;
      pt->y = y;
      *pDepth = T_NAV_u16CursorDepth(depth);
      return WHERE_CURSOR;
    }
  }
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  return WHERE_REFUSED;
}

void vNote(DB_TEXT_RECORD pText, U16 u16Id) {
  NavLock lock;
  // Zero-filled, so the name stays terminated when the copy writes less.
  char name[13] = {};
  T_NAV_vCopyWaypointName(u16Id, name, sizeof name);
  T_NAV_vSetNavUINote(pText, name, TRUE);
}

void vMark(const char *sName, U8 u8Icon, POINT *ptMark, BOOLEAN *bMarkValid,
           BOOLEAN bBoatGiven) {
  // Cleared first so refusals report FALSE. It becomes TRUE as soon as a position is found, even
  // if a duplicate or a full store then stops the mark.
  if (bMarkValid != nullptr)
    *bMarkValid = FALSE;
  POINT pt = {};
  if (bBoatGiven && ptMark != nullptr)
    pt = *ptMark;
  U16 depth = 0;
  const WHERE where = eWhere(&pt, &depth, bBoatGiven);
  if (where == WHERE_REFUSED)
    return;
  if (ptMark != nullptr)
    *ptMark = pt;
  if (bMarkValid != nullptr)
    *bMarkValid = TRUE;
  // Marks with the snapshot icon make no good click.
  const BOOLEAN click = u8Icon != WAYPOINT_SNAPSHOT_ICON ? TRUE : FALSE;

  // Only one waypoint per position: on a duplicate, the existing one is named and no waypoint is
  // added.
  const U16 existing = T_NAV_nFindWaypointAtPosition(&pt, FALSE);
  if (existing != NAV_NONE_ID) {
    vNote(Waypoint_Already_Exists, existing);
    if (click)
      (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return;
  }
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(WP_STATUS_PERMANENT);
  const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
  // The not-shared flag follows the default group the waypoint is linked into.
  w.vSetWpNotShared(T_NAV_bIsNotSharedLinkEX(nullptr, group) ? TRUE : FALSE);
  w.u8Icon = u8Icon;
  w.u16Depth = depth;
  w.pt = pt;
  // At most 11 characters are copied; the memset leaves the rest of sName zero.
  if (sName != nullptr)
    strncpy(w.sName, sName, 11);
  const U16 id = T_NAV_TWR_nAddWaypoint(&w, FALSE);
  if (id == NAV_NONE_ID) {
    T_NAV_vSetNavUIError(No_Waypoints);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_GROUP_vSetWaypointVisible(id);
  (void)T_NAV_GROUP_DATA_bAddLink(group, id);
  T_NAV_GROUP_vSetCurrentHighlight(id);
  // The Stayvo note is used only for icon 71 when the position was looked up, not given.
  vNote(!bBoatGiven && u8Icon == KEELAR_STAYVO_ICON ? Stayvo_Created
                                                    : Waypoint_Created,
        id);
  // Only cursor marks publish the new id as ICWP.
  if (where == WHERE_CURSOR) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), id, P_NORMAL,
                                          D_WAYPOINT, nullptr, DB_NO_TIMEOUT);
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  if (click)
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

} // namespace

U16 T_NAV_u16CursorDepth(F32 fMetres) { return u16Centimetres(fMetres); }

U16 T_NAV_u16GetDepth(void) {
  F32 depth = 0.0f;
  return H_DATABASE_bFetchFloat(FCID("IDEP"), &depth) ? u16Centimetres(depth)
                                                      : 0;
}

void NAV_MARK_vHandleNamedMarkWithIcon(const char *sWaypointName, U8 u8Icon,
                                       POINT *ptMark, BOOLEAN *bMarkValid) {
  vMark(sWaypointName, u8Icon, ptMark, bMarkValid, FALSE);
}

void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char *sWaypointName,
                                              U8 u8Icon, POINT *ptMark,
                                              BOOLEAN *bMarkValid) {
  vMark(sWaypointName, u8Icon, ptMark, bMarkValid, TRUE);
}

void T_NAV_vHandleNamedMark(const char *sWaypointName) {
  NAV_MARK_vHandleNamedMarkWithIcon(sWaypointName, WAYPOINT1_ICON, nullptr,
                                    nullptr);
}

void NAV_MARK_vHandleMark(void) {
  U32 icon = WAYPOINT1_ICON;
  BOOLEAN valid = FALSE;
  // An unreadable, invalid or over-0xFF SWDI falls back to the default icon.
  if (!H_DATABASE_bFetchU32(FCID("SWDI"), &icon, &valid) || !valid ||
      icon > 0xFF)
    icon = WAYPOINT1_ICON;
  // The CLWC update is enabled only for the duration of this one mark.
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  NAV_MARK_vHandleNamedMarkWithIcon(nullptr, (U8)icon, nullptr, nullptr);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
}

BOOLEAN T_NAV_vGetPosBeforeMark(POINT *ptMark) {
  if (ptMark == nullptr)
    return FALSE;
  U16 depth = 0;
  // Uses the same lookup as a real mark, so refusals give the same error and click, but nothing is
  // stored.
  return eWhere(ptMark, &depth, FALSE) != WHERE_REFUSED ? TRUE : FALSE;
}

void T_NAV_vOnMarkedWaypoint(BOOLEAN moved) { s_bOnMarkedWaypoint = moved; }
BOOLEAN T_NAV_bOnMarkedWaypoint(void) { return s_bOnMarkedWaypoint; }
