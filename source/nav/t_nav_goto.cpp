// Go-to (see t_nav_goto.h).
#include "source/nav/t_nav_goto.h"

#include "source/common/db_types.h"
#include <string.h>

#include "source/lakechart/cl_card.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/nav/t_nav_travel.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

// Up to five routes using the cursor waypoint, with -1 marking an empty slot; filled by
// T_NAV_vGetRoutesUsingWaypoint in T_NAV_vHandleGoTo and read by vOpenGoToMenu.
S32 s_aRoutesUnderCursor[5] = {-1, -1, -1, -1, -1};

namespace {

// Note, error and menu texts shown by the go-to and cursor-to actions below.
NAV_LOCAL_TEXT(MOB_navigation_in_progress, "MOB navigation is in progress");
NAV_LOCAL_TEXT(Fix_Required_Text, "GPS Fix required for this operation");
NAV_LOCAL_TEXT(No_Waypoints_Text, "No more waypoints can be saved. Out of waypoint memory.");
NAV_LOCAL_TEXT(No_Saved_Waypoints, "No Saved Waypoints Available");
NAV_LOCAL_TEXT(Far_for_Keelar_Navigation, "The point is too far away for autopilot navigation");
NAV_LOCAL_TEXT(Select_Point_to_GoTo, "Select Point to Go To");
NAV_LOCAL_TEXT(Select_Waypoint_To_Move_Cursor_To, "Select Waypoint To Move Cursor To");
NAV_LOCAL_TEXT(Select_Point_To_Move_Cursor_To, "Select Point To Move Cursor To");
NAV_LOCAL_TEXT(Cannot_Follow_Sternix, "Autopilot navigation is off: the Sternix cannot be followed");
NAV_LOCAL_TEXT(Navigate_Sternix, "Navigate Sternix");
NAV_LOCAL_TEXT(Navigate_To_Start, "Navigate to Start");
NAV_LOCAL_TEXT(Navigate_To_End, "Navigate to End");
NAV_LOCAL_TEXT(GoTo_Position, "Go To Position");
NAV_LOCAL_TEXT(GoTo_, "Go To");
NAV_LOCAL_TEXT(Follow_the_Contour, "Follow the Contour");

// Set by each T_NAV_vHandleGoTo from the current view and kept until the next one; while TRUE, no
// track or cursor waypoint is sought, the contour pick is skipped, and a new temporary waypoint
// does not become the cursor waypoint.
bool s_bSonarCursorView = false;

// Every outcome below ends in exactly one of these two clicks, or in none where a callee sounds
// its own.
void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// A missing key counts as FALSE.
bool bTrue(FOURCHARID key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(key, &b) && b;
}

// *pValue may be written even when the value is flagged invalid; only the return value says
// whether it is usable.
bool bValidS32(FOURCHARID key, S32* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(key, pValue, &bValid) && bValid;
}

bool bMOB(void) { return T_NAV_u16MOBWaypoint() != NAV_NONE_ID; }

// Any go-to is refused while a MOB waypoint is set: a timed note with a timeout of 2, then the bad
// click.
void vRefuseMOB(void) {
  T_NAV_vSetNavUINoteWithTimeout(MOB_navigation_in_progress, nullptr, 2, FALSE);
  vClick(FALSE);
}

// Opens the go-to info menu for a cursor waypoint used by n saved routes.
void vOpenGoToMenu(S32 n) {
  const NAV_INFO_MENU_TEXTS* t = T_NAV_pInfoMenuTexts();
  S32 ccrt = -1;
  // With CCRT unreadable, -1 never equals a filled slot, since filled slots are non-negative.
  if (!H_DATABASE_bFetchS32(FCID("CCRT"), &ccrt)) ccrt = -1;
  static DB_TEXT_RECORD s_aEntries[6];
  U8 count = 0;
  s_aEntries[count++] = t->pGoToPoint;
  // One route: go to point, forward and reverse from it, plus travel forward and reverse when that
  // route is not CCRT, so at most five entries.
  if (n == 1) {
    s_aEntries[count++] = t->pForwardFromPoint;
    s_aEntries[count++] = t->pReverseFromPoint;
    if (s_aRoutesUnderCursor[0] != ccrt) {
      s_aEntries[count++] = t->pTravelForward;
      s_aEntries[count++] = t->pTravelReverse;
    }
  } else {
    // Several routes: one entry per filled slot, named by slot index, the navigating text for
    // CCRT. For slots {3, 7, -1, -1, -1} and CCRT 7 the entries are go to point, pRoutes[0],
    // pRoutesNav[1]: count 3. At most six, the array's size.
    for (S32 i = 0; i < 5; ++i) {
      if (s_aRoutesUnderCursor[i] < 0) continue;
      s_aEntries[count++] = s_aRoutesUnderCursor[i] == ccrt ? t->pRoutesNav[i] : t->pRoutes[i];
    }
  }
  U_MENU_ActivateInfoMenu(t->pGoToMenu, s_aEntries, count);
  vClick(TRUE);
}

// The actions of a recorded track at the cursor.
void vOpenSternixMenu(U16 u16Track) {
  // Makes the track the cursor track before its header is read.
  vClick(TRUE);
  T_NAV_vUpdateCursorSternix(u16Track);
  const STERNIX_HEADER* h = T_NAV_pGetSternixHeader(u16Track);
  // The 13-byte zeroed buffer takes at most 12 name bytes, so the name is always terminated;
  // without a header it stays empty.
  char name[13] = {0};
  if (h != nullptr) memcpy(name, h->sName, 12);
  (void)U_MENU_bRegisterFloatingMenu(
      Navigate_Sternix, [](FLOATING_MENU_TYPE*) { T_NAV_vHandleGoTo_GoToCursorPosition(); }, nullptr, TRUE, name);
  (void)U_MENU_bRegisterFloatingMenuActionExtItem(Navigate_Sternix, Navigate_To_Start, nullptr, TRUE, FALSE,
                                                  MENU_STERNIX_NAV_TO_START, &T_NAV_vGoToCursorSternix_NavToStart,
                                                  FALSE, M_BASIC);
  (void)U_MENU_bRegisterFloatingMenuActionExtItem(Navigate_Sternix, Navigate_To_End, nullptr, TRUE, FALSE,
                                                  MENU_STERNIX_NAV_TO_STOP, &T_NAV_vGoToCursorSternix_NavToEnd, FALSE,
                                                  M_BASIC);
  (void)U_MENU_bRegisterFloatingMenuActionExtItem(Navigate_Sternix, GoTo_Position, nullptr, FALSE, FALSE,
                                                  MENU_FOLLOW_CONTOUR, &T_NAV_vHandleGoTo_GoToCursorPosition, FALSE,
                                                  M_BASIC);
  U_MENU_ActivateFloatingMenu(Navigate_Sternix);
}

// The contour choice: with depth contours shown and autopilot navigation
// on, the contour at the cursor of the first lake chart that supports
// contour following is offered to follow; without one, the go-to is to the
// cursor position.
void vContourChoice(bool bIpne) {
  // The mutex guards the contour pick; each path out of this function unlocks it before calling
  // T_NAV_vHandleGoTo_Waypoint.
  L_MUTEX_LockWait(RES_LIMNORA_XJIMAGE);
  BOOLEAN sccl = FALSE;
  const bool bContours = H_DATABASE_bFetchBoolean(FCID("SCCL"), &sccl) && sccl;
  // In a sonar cursor view, or without shown contours or without IPNE, the go-to is to the cursor
  // position, with its own click.
  if (s_bSonarCursorView || !bContours || !bIpne) {
    L_MUTEX_Unlock(RES_LIMNORA_XJIMAGE);
    T_NAV_vHandleGoTo_Waypoint(NAV_NONE_ID, TRUE);
    return;
  }
  // A previous pick is released before a new one is tried.
  NAV_CONTOUR_PICK* pick = T_NAV_KEELAR_pPick();
  if (pick->s_pContourAddr != nullptr) {
    LIMNORAKeelarClear(pick->s_pContourAddr);
    pick->s_pContourAddr = nullptr;
  }
  vClick(TRUE);
  char paths[2][8] = {};
  // At most two paths are tried, the size of the buffer.
  int n = T_CHART_nGetFTCPaths(paths);
  if (n > 2) n = 2;
  S32 clt = 0, cln = 0, scon = 0, scot = 0;
  (void)H_DATABASE_bFetchS32(FCID("ICLT"), &clt);
  (void)H_DATABASE_bFetchS32(FCID("ICLN"), &cln);
  BOOLEAN vx = FALSE, vy = FALSE;
  // The offsets SCON and SCOT apply only when both are read and both are valid; otherwise neither
  // does.
  if (!H_DATABASE_bFetchS32(FCID("SCON"), &scon, &vx) || !H_DATABASE_bFetchS32(FCID("SCOT"), &scot, &vy) || !vx ||
      !vy) {
    scon = 0;
    scot = 0;
  }
  // x is longitude and y is latitude, in millimetres: with ICLN 1000 and SCON 50, x is 1050. ICLT
  // and ICLN stay zero if they cannot be read.
  POINT at{cln + scon, clt + scot};
  POSITION deg{0.0, 0.0};
  (void)nv_MeterToDegr(&at, &deg);
  // Tries each path in turn, skips charts without contour following, and stops at the first that
  // yields a contour handle.
  for (int i = 0; i < n && pick->s_pContourAddr == nullptr; ++i) {
    T_CHART_vSetKeelarPath(paths[i]);
    if (!IsFTCCompatible()) continue;
    void* h = U_CHART_GENERIC_vLIMNORAPilotInit(deg.lat, deg.lon, 60, 8.0, pick->s_achPickText,
                                                &pick->s_nPickDepthActual, pick->s_anAzimuthFromStart,
                                                pick->s_anDeeperFlag, pick->s_anUserPicked);
    if (h != nullptr) {
      pick->s_pContourAddr = h;
      // The chosen path is kept so that T_NAV_vHandleGoTo_GoToCursorPosition can select it again
      // before releasing the pick.
      memcpy(pick->sDepthoraKeelarPath, paths[i], sizeof pick->sDepthoraKeelarPath);
    }
  }
  const bool bPicked = pick->s_pContourAddr != nullptr;
  // The menu's main action goes to the cursor position; its close callback clears the contour.
  if (bPicked) {
    pick->s_bInGoToContourMenu = TRUE;
    (void)U_MENU_bRegisterFloatingMenu(GoTo_, [](FLOATING_MENU_TYPE*) { T_NAV_vHandleGoTo_GoToCursorPosition(); },
                                       [](S32*, FLOATING_MENU_TYPE*) { T_NAV_vClearContour(); }, FALSE, nullptr);
    (void)U_MENU_bRegisterFloatingMenuActionExtItem(GoTo_, Follow_the_Contour, nullptr, FALSE, FALSE,
                                                    MENU_FOLLOW_CONTOUR, &T_NAV_vHandleGoTo_ShowFollowContour, FALSE,
                                                    M_BASIC);
    (void)U_MENU_bRegisterFloatingMenuActionExtItem(GoTo_, GoTo_Position, nullptr, FALSE, FALSE, MENU_FOLLOW_CONTOUR,
                                                    &T_NAV_vHandleGoTo_GoToCursorPosition, FALSE, M_BASIC);
    U_MENU_ActivateFloatingMenu(GoTo_);
  }
  L_MUTEX_Unlock(RES_LIMNORA_XJIMAGE);
  // Without a pick the fallback sounds no click, because the good click at the start of the search
  // has already sounded.
  if (!bPicked) T_NAV_vHandleGoTo_Waypoint(NAV_NONE_ID, FALSE);
}

}  // namespace

// NAV_NONE_ID when ICWP cannot be read.
U32 T_NAV_nCursorWaypoint(void) {
  U32 v = NAV_NONE_ID;
  return H_DATABASE_bFetchU32(FCID("ICWP"), &v) ? v : NAV_NONE_ID;
}

// With IPNE set, the waypoint goes to the autopilot, flagged when its icon is the Stayvo icon, and
// the result is always TRUE.
BOOLEAN T_NAV_bAddWaypointToCurrentRoute(U32 nIndex) {
  if (bTrue(FCID("IPNE"))) {
    U_KEELAR_vGotoWaypoint(nIndex, T_NAV_u8GetWaypointIcon((U16)nIndex) == KEELAR_STAYVO_ICON ? TRUE : FALSE);
    return TRUE;
  }
  // Otherwise FALSE only when the waypoint cannot join the current route; the result of sending it
  // on is ignored.
  if (!T_NAV_bWaypointToCurrentRoute(nIndex)) return FALSE;
  (void)U_CONJUNX_u16SendAddToTravelRoute((U16)nIndex);
  return TRUE;
}

void T_NAV_vGoToWaypoint(U32 nIndex) {
  vClick(T_NAV_bAddWaypointToCurrentRoute(nIndex));
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_vGoToLastWaypoint(void) {
  // One click by the outcome.
  U32 clwc = NAV_NONE_ID;
  // Without CLWC the go-to is tried with NAV_NONE_ID.
  if (!H_DATABASE_bFetchU32(FCID("CLWC"), &clwc)) clwc = NAV_NONE_ID;
  T_NAV_vGoToWaypoint(clwc);
}

void NAV_GOTO_vGoToWaypointInMenu(void) {
  const U32 nWaypoint = T_NAV_nCursorWaypoint();
  // With no cursor waypoint nothing happens, not even a click.
  if (nWaypoint != NAV_NONE_ID) T_NAV_vHandleGoTo_Waypoint(nWaypoint, TRUE);
}

void T_NAV_vHandleGoTo_Waypoint(U32 nCursorWaypoint, BOOLEAN bSignalKeyClick) {
  // No waypoint given: a temporary waypoint is made at the cursor, with x as longitude and y as
  // latitude; an unreadable cursor or a full waypoint memory ends with the bad click, when clicks
  // are asked for.
  if (nCursorWaypoint == NAV_NONE_ID) {
    S32 clt = 0, cln = 0;
    if (!H_DATABASE_bFetchS32(FCID("ICLT"), &clt) || !H_DATABASE_bFetchS32(FCID("ICLN"), &cln)) {
      if (bSignalKeyClick) vClick(FALSE);
      return;
    }
    WAYPOINT wp{};
    wp.vSetStatus(WP_STATUS_TEMPORARY);
    wp.pt = POINT{cln, clt};
    nCursorWaypoint = T_NAV_nAddWaypoint(&wp, FALSE);
    if (nCursorWaypoint == NAV_NONE_ID) {
      T_NAV_vSetNavUIError(No_Waypoints_Text);
      if (bSignalKeyClick) vClick(FALSE);
      return;
    }
    // In a sonar cursor view the temporary waypoint is not made the cursor waypoint.
    if (!s_bSonarCursorView) T_NAV_vUpdateCursorWaypoint(nCursorWaypoint);
  }
  const BOOLEAN bDone = T_NAV_bAddWaypointToCurrentRoute(nCursorWaypoint);
  if (bSignalKeyClick) vClick(bDone);
}

void T_NAV_vHandleGoTo_GoToCursorPosition(void) {
  {
    // A pending contour pick is given up.
    L_MUTEX_LockWait(RES_LIMNORA_XJIMAGE);
    // The saved path is selected again before the pick is cleared, so the clear acts on the chart
    // it came from.
    NAV_CONTOUR_PICK* pick = T_NAV_KEELAR_pPick();
    if (pick->s_pContourAddr != nullptr) {
      T_CHART_vSetKeelarPath(pick->sDepthoraKeelarPath);
      LIMNORAKeelarClear(pick->s_pContourAddr);
      pick->s_pContourAddr = nullptr;
    }
    pick->s_bInGoToContourMenu = FALSE;
    L_MUTEX_Unlock(RES_LIMNORA_XJIMAGE);
  }
  U_MENU_vClearMenus();
  // Goes to the cursor waypoint; without one, a temporary waypoint is made at the cursor position.
  T_NAV_vHandleGoTo_Waypoint(T_NAV_nCursorWaypoint(), TRUE);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_vHandleGoTo(void) {
  const bool ipne = bTrue(FCID("IPNE"));
  // The checks run in this order: MOB refusal, boat position fix, cursor view with an active
  // cursor (ICAC), and readable cursor position; without a cursor view or active cursor, the point
  // list opens instead.
  if (bMOB()) {
    vRefuseMOB();
    return;
  }
  S32 lat = 0, lon = 0;
  if (!bValidS32(FCID("ILAT"), &lat) || !bValidS32(FCID("ILON"), &lon)) {
    T_NAV_vSetNavUIError(Fix_Required_Text);
    vClick(FALSE);
    return;
  }
  const LAYER_ID eView = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE eSplit = U_VIEW_eCurrentSplit();
  s_bSonarCursorView = T_N_HISTORY_bIsMyCursorView(eView, eSplit) != FALSE;
  const bool bCursorView =
      T_NAV_bIsMyChartCursorView(eView, eSplit) || s_bSonarCursorView || T_RADAR_bIsMyRadarView(eView, eSplit);
  if (!bCursorView || !bTrue(FCID("ICAC"))) {
    T_NAV_vSelectPointToGoTo();
    return;
  }
  S32 clt = 0, cln = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &clt) || !H_DATABASE_bFetchS32(FCID("ICLN"), &cln)) {
    vClick(FALSE);
    return;
  }
  const bool ipuf = bTrue(FCID("IPUF"));
  U32 nWaypoint = NAV_NONE_ID;
  U16 u16Track = NAV_NONE_ID;
  // In a sonar cursor view neither a track nor a cursor waypoint is sought, so the go-to falls
  // through to vContourChoice, which goes straight to the cursor position.
  if (!s_bSonarCursorView) {
    // A track near the cursor is sought only when IPUF is set.
    if (ipuf) u16Track = T_NAV_nNearByCursorSternix();
    nWaypoint = T_NAV_nCursorWaypoint();
  }
  if (ipne) {
    // With IPNE set, a track alone at the cursor is offered only when it is close enough for
    // autopilot navigation.
    if (u16Track != NAV_NONE_ID && nWaypoint == NAV_NONE_ID) {
      if (U_NAV_KEELAR_bIsSternixCloseForKeelarNav(u16Track)) {
        vOpenSternixMenu(u16Track);
      } else {
        T_NAV_vSetNavUINoteWithTimeout(Far_for_Keelar_Navigation, nullptr, 3, FALSE);
        vClick(FALSE);
      }
      (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
      return;
    }
    U32 inip = 0;
    // When INIP is zero or unreadable, the cursor point itself must also be close enough.
    const bool bNavigating = H_DATABASE_bFetchU32(FCID("INIP"), &inip) && inip != 0;
    if (!bNavigating && !U_NAV_KEELAR_bIsCursorPointCloseForKeelarNav()) {
      T_NAV_vSetNavUINoteWithTimeout(Far_for_Keelar_Navigation, nullptr, 3, FALSE);
      vClick(FALSE);
      return;
    }
  } else if (ipuf && u16Track != NAV_NONE_ID) {
    T_NAV_vSetNavUINoteWithTimeout(Cannot_Follow_Sternix, nullptr, 3, FALSE);
    vClick(FALSE);
    return;
  }
  if (nWaypoint != NAV_NONE_ID) {
    // A waypoint used by no saved route is gone to at once; otherwise the menu lists the routes
    // found.
    const S32 n = T_NAV_vGetRoutesUsingWaypoint((U16)nWaypoint, s_aRoutesUnderCursor);
    if (n <= 0) {
      T_NAV_vHandleGoTo_Waypoint(nWaypoint, TRUE);
    } else {
      vOpenGoToMenu(n);
    }
  } else if (u16Track != NAV_NONE_ID) {
    vOpenSternixMenu(u16Track);
  } else {
    vContourChoice(ipne);
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Needs at least one permanent or MOB waypoint, or recorded tracks reachable through an autopilot
// that was connected before.
void T_NAV_vSelectPointToGoTo(void) {
  if (bMOB()) {
    vRefuseMOB();
    return;
  }
  bool bAny = false;
  {
    // The scan holds the navigation data mutex and stops at the first match; each table is bounded
    // by its highest used index and by NAV_WAYPOINTS.
    L_MUTEX_LockWait(RES_NAV_DATA);
    for (U16 t = 0; t < NAV_WAYPOINT_TABLES && !bAny; ++t) {
      const S32 n = T_NAV_TWR_nGetMaxUsedWaypointIndex(t);
      for (S32 s = 0; s < n && s < (S32)NAV_WAYPOINTS && !bAny; ++s) {
        const WAYPOINT* w = T_NAV_TWR_pGetNetworkWaypoint((U16)s, t);
        bAny = w != nullptr && (w->u8Status() == WP_STATUS_PERMANENT || w->u8Status() == WP_STATUS_MOB);
      }
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  if (!bAny && !(U_NAV_KEELAR_bIsKeelarConnectedBefore() && T_NAV_TWR_bSternixExist())) {
    T_NAV_vSetNavUIError(No_Saved_Waypoints);
    vClick(FALSE);
    return;
  }
  // The click follows whether the point list could be set up; the chosen point arrives in
  // T_NAV_vGoToPoint.
  vClick(T_NAV_EDIT_bSelectTWRPointSetup(&T_NAV_vGoToPoint, nullptr, Select_Point_to_GoTo, TRUE, TRUE));
}

void T_NAV_vGoToPoint(ST_POINT_TYPE_INDEX* pPoint) {
  // No point chosen gives the bad click and no view update.
  if (pPoint == nullptr) {
    vClick(FALSE);
    return;
  }
  const U32 index = pPoint->nIndex;
  if (bTrue(FCID("IPNE"))) {
    BOOLEAN bDone = FALSE;
    if (pPoint->nType == POINT_TYPE_WAYPOINT) {
      // The closeness test comes first, so a far waypoint is never added; the note shows whenever
      // the go-to is not done.
      bDone = U_NAV_KEELAR_bIsWaypointCloseForKeelarNav(index) && T_NAV_bAddWaypointToCurrentRoute(index);
      if (!bDone) T_NAV_vSetNavUINoteWithTimeout(Far_for_Keelar_Navigation, nullptr, 3, FALSE);
    } else if (pPoint->nType == POINT_TYPE_STERNIX) {
      T_NAV_vSetSternixClosest(index);
      bDone = U_NAV_KEELAR_bIsSternixCloseForKeelarNav(index);
      if (bDone) {
        // The TRUE flag is passed only when nSternixStartEnd is 1.
        U_KEELAR_vFollowSternix(index, pPoint->nSternixStartEnd == 1 ? TRUE : FALSE);
      } else {
        T_NAV_vSetNavUINoteWithTimeout(Far_for_Keelar_Navigation, nullptr, 3, FALSE);
      }
    } else if (pPoint->nType == POINT_TYPE_ROUTE) {
      // The flag is TRUE unless the end entry (2) was chosen.
      U_KEELAR_vFollowRoute(index, pPoint->nRouteStartEnd != 2 ? TRUE : FALSE);
      bDone = TRUE;
    }
    // With IPNE set, any other point type gives the bad click.
    vClick(bDone);
  } else if (pPoint->nType == POINT_TYPE_WAYPOINT) {
    vClick(T_NAV_bAddWaypointToCurrentRoute(index));
  } else if (pPoint->nType == POINT_TYPE_ROUTE) {
    // The travel sounds its own click. From the end entry the route is
    // travelled forward, from its start or as a whole in reverse.
    T_NAV_vTravelSelectedRoute(index, 0, pPoint->nRouteStartEnd != 2 ? TRUE : FALSE);
  } else {
    vClick(FALSE);
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_vSelectWaypointToCursorTo(void) {
  // A failed setup is taken to mean no saved waypoints.
  if (!T_NAV_EDIT_bSelectWaypointSetup(&T_NAV_vCursorToWaypoint, nullptr, Select_Waypoint_To_Move_Cursor_To, TRUE)) {
    T_NAV_vSetNavUIError(No_Saved_Waypoints);
    vClick(FALSE);
    return;
  }
  vClick(TRUE);
}

// The result of the setup is ignored; the good click sounds in every case.
void T_NAV_vSelectTWRPointToCursorTo(void) {
  (void)T_NAV_EDIT_bSelectTWRPointSetup(&T_NAV_vCursorToTWRPoint, nullptr, Select_Point_To_Move_Cursor_To, TRUE,
                                        FALSE);
  vClick(TRUE);
}

void T_NAV_vCursorToWaypoint(U32 nIndex) {
  POINT pt{0, 0};
  // An index with no waypoint gives the bad click and leaves the cursor where it is.
  if (T_NAV_TWR_pGetWaypoint((U16)nIndex) == nullptr) {
    vClick(FALSE);
    return;
  }
  T_NAV_vCopyWaypointPoint((U16)nIndex, &pt);
  T_NAV_vMoveCursorToWaypoint(&pt);
  // The waypoint becomes the cursor waypoint after the cursor move, whatever its outcome.
  T_NAV_vUpdateCursorWaypoint(nIndex);
}

// Only waypoint points can take the cursor; a null point or any other type gives the bad click.
void T_NAV_vCursorToTWRPoint(ST_POINT_TYPE_INDEX* pPoint) {
  if (pPoint != nullptr && pPoint->nType == POINT_TYPE_WAYPOINT) {
    T_NAV_vCursorToWaypoint(pPoint->nIndex);
    return;
  }
  vClick(FALSE);
}

// pptCursorMM must not be null. The millimetre position is published first, then degrees in the
// SDTM datum, left in WGS84 when SDTM cannot be read.
void T_NAV_vPublishCursor(const POINT* pptCursorMM) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), pptCursorMM->y, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                        DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), pptCursorMM->x, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                        DB_NO_TIMEOUT);
  POSITION degrees{0.0, 0.0};
  (void)nv_MeterToDegr(pptCursorMM, &degrees);
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum)) {
    WGS84_2_Datum(degrees.lat, degrees.lon, &degrees.lat, &degrees.lon, (DATUM_PLANE)datum);
  }
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), (F32)degrees.lat, P_NORMAL, D_POSITION_LAT, nullptr,
                                          DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), (F32)degrees.lon, P_NORMAL, D_POSITION_LON, nullptr,
                                          DB_NO_TIMEOUT);
  S32 lat = 0, lon = 0;
  // Distance and bearing from the boat are refreshed only when the boat's position can be read.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat) && H_DATABASE_bFetchS32(FCID("ILON"), &lon)) {
    const POINT boat{lon, lat};
    NAV_POINTS_vUpdateCursorDistAndBearing(&boat, pptCursorMM);
  }
}

void T_NAV_vMoveCursorToWaypoint(POINT* pptCursorMM) {
  S32 lat = 0, lon = 0;
  F32 heading = 0.0f, hdc = 0.0f;
  // Needs a point, the boat position and IHDG; IHDC replaces the heading when it can be read.
  if (pptCursorMM == nullptr || !H_DATABASE_bFetchS32(FCID("ILAT"), &lat) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &lon) || !H_DATABASE_bFetchFloat(FCID("IHDG"), &heading)) {
    vClick(FALSE);
    return;
  }
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &hdc)) heading = hdc;
  // The snapshot thumbnail is removed and the cursor made active before the heading and position
  // are published.
  T_NAV_vRemoveSnapshotThumbnail();
  if (!bTrue(FCID("ICAC"))) T_NAV_vMakeCursorActive();
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), heading, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  T_NAV_vPublishCursor(pptCursorMM);
  vClick(TRUE);
}
