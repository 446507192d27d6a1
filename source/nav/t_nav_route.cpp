// The current route: its record and drawing list, starting a go-to,
// appending a waypoint and saving the route.
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_track.h"

#include <string.h>

#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/nav/t_nav_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/u_menu.h"

ROUTE s_CurrentRoute = {RT_NOT_SHARED_BIT, 0, {}, {}};
// The drawing list holds the origin's position at entry 0, then the route's waypoints in order. It
// has at most NAV_ROUTE_POINT_LIST (50) entries, and the add and insert functions drop any point
// beyond that.
POINT s_ptRoutePoint[NAV_ROUTE_POINT_LIST];
S32 s_nRoutePointUsed = 0;
// This starts at 1 because entry 0 is the origin, so the first entry steered to is the first
// destination. T_NAV_vClearRoutePoint restores the value.
S32 s_nRoutePointTarget = 1;
POINT s_ptRecalculateOrigin;
BOOLEAN s_bRecalculate = FALSE;
POINT s_ptOWT;
U32 s_u32TimeOWT = 0;
BOOLEAN s_bCurrentRouteHasChanged = FALSE;
BOOLEAN s_bCurrentRouteIsInReverse = FALSE;
ROUTE* s_pCurrentRoute = nullptr;
// When this is set, T_NAV_vSaveCurrentRoute keeps the current route's name and time, and deletes
// the saved route with this index after adding the new one.
S16 s_s16UnifiedRouteSave = -1;
BOOLEAN s_bUnifiedTempRoute = FALSE;
WAYPOINT s_RouteStartWaypoint;
// This stays -1 until a go-to fills s_RouteStartWaypoint, and every go-to refills it while it is
// -1. An origin that could not be had is NAV_NONE_ID (0xFFFF), which becomes -1 as an S16, so a
// go-to without an origin leaves it unset.
S16 s_s16RouteStartWPIndex = -1;
BOOLEAN s_bShortenedRoute = FALSE;
S32 s_s32MiddleWPIndex = -1;
BOOLEAN s_bInitialTravelBackwards = FALSE;
BOOLEAN s_bStartedRouteInMiddle = FALSE;
BOOLEAN s_bCurrentActiveRouteMenuCreated = FALSE;

// Chart plus birds-eye and chart plus chart each appear twice: once for the left split window and
// once for the right.
const VIEW_AND_SPLIT s_aNavViews[NAV_VIEWS] = {
    {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_NADSCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};


// ------------------------------------------------------------ helpers shared by the route modules
BOOLEAN NAV_bFetchU32(const char* key, U32* pValue) {
  // The key is built from the string's first four characters, so the string needs at least four.
  // Unlike NAV_bFetchBoat, no valid flag is asked for; only the read must succeed.
  return H_DATABASE_bFetchU32(NAV_Key(key), pValue);
}

// Latitude goes to y and longitude to x. The point is written only after both reads succeed with
// their valid flags set, so on FALSE the caller's point keeps its old value.
BOOLEAN NAV_bFetchBoat(POINT* pBoat) {
  S32 x = 0, y = 0;
  BOOLEAN vx = FALSE, vy = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &vy) || !vy) return FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &x, &vx) || !vx) return FALSE;
  pBoat->x = x;
  pBoat->y = y;
  return TRUE;
}

U32 NAV_u32Inip(void) {
  U32 inip = 0;
  return NAV_bFetchU32("INIP", &inip) ? inip : 0;
}

// Publishes the value only. The start of a go-to, by contrast, also sets the heading type and no
// time-out for ITRK.
void NAV_vPublishTrack(U16 u16From, U16 u16To) {
  const WAYPOINT* a = T_NAV_TWR_pGetWaypoint(u16From);
  const WAYPOINT* b = T_NAV_TWR_pGetWaypoint(u16To);
  if (a == nullptr || b == nullptr) return;
  (void)H_DATABASE_bUpdateValueFloat(FCID("ITRK"), (F32)T_NAV_dBearingBetweenPoints(&a->pt, &b->pt), P_NORMAL);
}


void NAV_vRegisterInViews(DB_TEXT_RECORD pName, MENU_PRIORITY ePriority, MENU_ACTION_FUNC pfn, BOOLEAN bConfirm) {
  for (const VIEW_AND_SPLIT& v : s_aNavViews) {
    (void)U_MENU_bRegisterHotActionMenu(pName, nullptr, ePriority, pfn, bConfirm, M_BASIC, v.eView, v.eSplit);
  }
}

void NAV_vUnregisterInViews(DB_TEXT_RECORD pName) {
  for (const VIEW_AND_SPLIT& v : s_aNavViews) (void)U_MENU_bUnregisterHotMenuItem(pName, v.eView, v.eSplit);
}

// Ids that are NAV_NONE_ID or already in table 0 pass through unchanged. Otherwise table 0 is
// searched among permanent, temporary and man-overboard entries for the same icon, depth,
// date-time, position and name bytes. The first match is returned, so repeated calls for one peer
// waypoint reuse the same local record.
U16 NAV_u16MakeLocal(U16 u16Id) {
  if (u16Id == NAV_NONE_ID || NAV_u16WaypointTable(u16Id) == 0) return u16Id;
  const WAYPOINT* peer = T_NAV_TWR_pGetWaypoint(u16Id);
  if (peer == nullptr) return NAV_NONE_ID;
  const S32 n = T_NAV_TWR_nGetMaxUsedWaypointIndex(0);
  for (S32 s = 0; s < n; ++s) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)s);
    if (w == nullptr) continue;
    const U8 st = w->u8Status();
    if (st != WP_STATUS_PERMANENT && st != WP_STATUS_TEMPORARY && st != WP_STATUS_MOB) continue;
    if (w->u8Icon == peer->u8Icon && w->u16Depth == peer->u16Depth && w->u32DateTime == peer->u32DateTime &&
        w->pt.x == peer->pt.x && w->pt.y == peer->pt.y && memcmp(w->sName, peer->sName, sizeof w->sName) == 0) {
      return (U16)s;
    }
  }
  // With no match, a copy marked temporary is added, and the add's result is returned as it is.
  WAYPOINT copy = *peer;
  copy.vSetStatus(WP_STATUS_TEMPORARY);
  return T_NAV_TWR_nAddWaypoint(&copy, FALSE);
}

namespace {

// Holds RES_NAV_DATA for its scope. The mutex is recursive for its owner, so code holding a
// NavLock can call a function that takes another, as T_NAV_bWaypointToCurrentRoute does through
// T_NAV_bStartCurrentRouteWithWaypt. Copying is deleted so that each lock is released only once.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// The boat's depth in centimetres (IDEP in metres, at most 655.35), 0
// when unknown.
U16 u16Depth(void) {
  F32 depth = 0.0f;
  // A NaN reading also fails depth > 0 and gives 0.
  if (!H_DATABASE_bFetchFloat(FCID("IDEP"), &depth) || !(depth > 0.0f)) return 0;
  // The clamp keeps the result within U16: 655.35 m gives 65535. For example, 12.345 m gives
  // 1234.5 + 0.5, which truncates to 1235.
  const double m = depth > 655.35f ? 655.35 : (double)depth;
  return (U16)(m * 100.0 + 0.5);
}

void vNoteWithName(DB_TEXT_RECORD pText, U16 u16Id) {
  char name[13] = {};
  T_NAV_TWR_vCopyWaypointName(u16Id, name, sizeof name);
  T_NAV_vSetNavUINote(pText, name, TRUE);
}

}  // namespace

void T_NAV_vResetCurrentRoute(void) {
  // Zeroing clears the waypoint count along with every other field, so the not-shared bit has to
  // be set again afterwards.
  memset(&s_CurrentRoute, 0, sizeof s_CurrentRoute);
  s_CurrentRoute.vSetRtNotShared(TRUE);
  T_NAV_vClearRoutePoint();
}

// ------------------------------------------------------------ route points
void T_NAV_vClearRoutePoint(void) {
  s_nRoutePointTarget = 1;
  s_nRoutePointUsed = 0;
}

// Once all 50 entries are used, the point is silently ignored.
void T_NAV_vAddRoutePoint(const POINT* ptNew) {
  if (s_nRoutePointUsed == (S32)NAV_ROUTE_POINT_LIST) return;
  s_ptRoutePoint[s_nRoutePointUsed++] = *ptNew;
}

// Overwrites the entry at the target and moves the target on. s_nRoutePointUsed is left alone,
// which is why T_NAV_vInsertRoutePoint raises it first.
void T_NAV_vReplaceRoutePoint(const POINT* ptNew) {
  if (s_nRoutePointTarget >= (S32)NAV_ROUTE_POINT_LIST) return;
  s_ptRoutePoint[s_nRoutePointTarget++] = *ptNew;
}

void T_NAV_vInsertRoutePoint(const POINT* ptNew) {
  if (s_nRoutePointUsed == (S32)NAV_ROUTE_POINT_LIST) return;
  // Shifts the entries from the target upward by one. Example: with used 3 and target 1, entry 2
  // moves to 3 and entry 1 to 2, used becomes 4, the new point lands at 1, and the target ends at
  // 2.
  for (S32 i = s_nRoutePointUsed; i > s_nRoutePointTarget; --i) s_ptRoutePoint[i] = s_ptRoutePoint[i - 1];
  ++s_nRoutePointUsed;
  T_NAV_vReplaceRoutePoint(ptNew);
}

void T_NAV_vNextTarget(void) { ++s_nRoutePointTarget; }

// Needs a non-zero INIP and a fix; without either, nothing changes. s_bRecalculate is set before
// the count check, so with INIP past the route's end the leg still restarts at the boat but no
// ITRK is published. Otherwise ITRK is the bearing from the boat to entry INIP: INIP 2 of [origin,
// A, B] gives the bearing to B.
void T_NAV_vRecalculate(void) {
  U32 inip = 0;
  if (!NAV_bFetchU32("INIP", &inip) || inip == 0) return;
  if (!NAV_bFetchBoat(&s_ptRecalculateOrigin)) return;
  s_bRecalculate = TRUE;
  if (inip >= s_CurrentRoute.nCount()) return;
  POINT dest = s_ptRecalculateOrigin;
  T_NAV_vCopyWaypointPoint(s_CurrentRoute.anWaypoint[inip], &dest);
  (void)H_DATABASE_bUpdateValueFloat(FCID("ITRK"), (F32)T_NAV_dBearingBetweenPoints(&s_ptRecalculateOrigin, &dest),
                                     P_NORMAL);
}

// ------------------------------------------------------------ operations
BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U32 nIndex, const POINT* ptOrigin) {
  BOOLEAN sars = FALSE;
  const BOOLEAN autoRange = H_DATABASE_bFetchBoolean(FCID("SARS"), &sars) && sars;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("IAZR"), autoRange ? FALSE : TRUE, P_NORMAL);

  U32 now = 0;
  BOOLEAN nowValid = FALSE;
  const U32 when = H_DATABASE_bFetchU32(FCID("IDTM"), &now, &nowValid) && nowValid ? now : 0;

  U16 origin = T_NAV_nFindWaypointAtPosition(ptOrigin, TRUE);
  if (origin == NAV_NONE_ID) {
    WAYPOINT w;
    memset(&w, 0, sizeof w);
    w.vSetStatus(WP_STATUS_TEMPORARY);
    w.u16Depth = u16Depth();
    w.pt = *ptOrigin;
    // At most 11 characters are copied into the zeroed record.
    strncpy(w.sName, START_UC[nCurrentLanguage()], 11);
    origin = T_NAV_TWR_nAddWaypoint(&w, TRUE);
  }
  // The start record is filled before the failure checks below. So when this call then fails on
  // the destination, s_s16RouteStartWPIndex is already set.
  if (s_s16RouteStartWPIndex == -1) {
    s_RouteStartWaypoint.vSetStatus(WP_STATUS_TEMPORARY);
    s_RouteStartWaypoint.pt = *ptOrigin;
    s_RouteStartWaypoint.u16Depth = u16Depth();
    memset(s_RouteStartWaypoint.sName, 0, sizeof s_RouteStartWaypoint.sName);
    strncpy(s_RouteStartWaypoint.sName, "BEGIN", sizeof s_RouteStartWaypoint.sName);
    s_RouteStartWaypoint.u8Icon = 23;  // the flag
    s_s16RouteStartWPIndex = (S16)origin;
  }
  if (origin == NAV_NONE_ID) {
    T_NAV_vSetNavUIError(No_Waypoints);
    return FALSE;
  }
  // A waypoint from another unit's table becomes a local one here, possibly as a new temporary
  // copy, so this go-to stores a local id.
  const U16 dest = NAV_u16MakeLocal((U16)nIndex);
  if (dest == NAV_NONE_ID) {
    T_NAV_vSetNavUIError(No_Waypoints);
    return FALSE;
  }
  if (T_NAV_TWR_pGetWaypoint(dest) != nullptr) vNoteWithName(Navigation_Started, dest);

  POINT ptDest = *ptOrigin;
  {
    // The route record, drawing list and leg-start values change together under the lock, so a
    // reader holding RES_NAV_DATA never sees a new origin with an old destination. The database
    // updates follow after the lock is released.
    NavLock lock;
    s_CurrentRoute.u32DateTime = when;
    // The count goes to 1, then 2, so the route becomes [origin, destination], matching the two
    // drawing-list entries.
    s_CurrentRoute.anWaypoint[0] = origin;
    s_CurrentRoute.vSetCount(1);
    T_NAV_vClearRoutePoint();
    POINT p = *ptOrigin;
    T_NAV_vCopyWaypointPoint(origin, &p);
    T_NAV_vAddRoutePoint(&p);
    s_CurrentRoute.anWaypoint[1] = dest;
    s_CurrentRoute.vSetCount(2);
    T_NAV_vCopyWaypointPoint(dest, &ptDest);
    T_NAV_vAddRoutePoint(&ptDest);
    if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(origin)) s_ptOWT = w->pt;
    s_u32TimeOWT = when;
    s_u32NavStartTime = when;
    s_fDistTraveled = -1.0f;
  }
  (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, P_NORMAL);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("IARO"), FALSE, P_NORMAL);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("IARA"), TRUE, P_NORMAL);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IOWP"), origin, P_NORMAL, D_WAYPOINT, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IDWP"), dest, P_NORMAL, D_WAYPOINT, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ITRK"), (F32)T_NAV_dBearingBetweenPoints(ptOrigin, &ptDest),
                                          P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);

  // When the track is not being recorded, its two menu items are removed from the 14 panes.
  if (!T_NAV_bIsTrackEnabled()) {
    NAV_vUnregisterInViews(Clear_Current_Track);
    NAV_vUnregisterInViews(Save_Current_Track);
  }
  // Cancel Navigation is offered unless IPNE reads as TRUE. Reset XTE is registered in every case.
  BOOLEAN ipne = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("IPNE"), &ipne) || !ipne) {
    (void)U_MENU_bRegisterHotActionMenu(Cancel_Navigation, nullptr, MENU_CANCEL_NAV, &T_NAV_vCancelNavigation, TRUE,
                                        M_BASIC, (LAYER_ID)USED_BY_ALL, SPLIT_FULL_WINDOW);
  }
  (void)U_MENU_bRegisterHotActionMenu(Reset_XTE, nullptr, MENU_RESET_XTE, &T_NAV_vResetXTE, FALSE, M_BASIC,
                                      (LAYER_ID)USED_BY_ALL, SPLIT_FULL_WINDOW);
  return TRUE;
}

// Without a valid ILAT and ILON, this sets Fix_Required and returns FALSE, and nothing else
// changes.
BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U32 nIndex) {
  POINT boat{};
  if (!NAV_bFetchBoat(&boat)) {
    T_NAV_vSetNavUIError(Fix_Required);
    return FALSE;
  }
  return T_NAV_bStartRouteWithWayptOrigin(nIndex, &boat);
}

// Refused while CCST is in playback. Under the lock, an unknown id is refused and an empty route
// starts a go-to, which takes the recursive lock again. Otherwise the waypoint is made local and
// appended to both the route and the drawing list, and the route is marked changed.
BOOLEAN T_NAV_bWaypointToCurrentRoute(U32 nIndex) {
  U32 state = 0;
  if (NAV_bFetchU32("CCST", &state) && state == STATE_PLAYBACK) return FALSE;
  NavLock lock;
  if (nIndex == NAV_NONE_ID || T_NAV_TWR_pGetWaypoint((U16)nIndex) == nullptr) return FALSE;
  const U32 count = s_CurrentRoute.nCount();
  if (count == 0) return T_NAV_bStartCurrentRouteWithWaypt(nIndex);
  // This is where a go-to grows into a route. Skip and Save are registered whenever the count is
  // 2, before the duplicate and size checks, so they appear even if this append is refused.
  if (count == 2) {
    NAV_vRegisterInViews(Skip_Next_Waypoint, MENU_SKIP_NEXT_WPT, &T_NAV_vSkipNextWaypoint, TRUE);
    NAV_vRegisterInViews(Save_Current_Route, MENU_SAVE_CROUTE, &T_NAV_vSaveCurrentRoute, TRUE);
  }
  // Only the last entry is compared, using the id as given, so the same waypoint may still appear
  // earlier in the route.
  if (nIndex == s_CurrentRoute.anWaypoint[count - 1]) {
    vNoteWithName(Waypoint_Already_In_Route, (U16)nIndex);
    return TRUE;
  }
  // Refuses once the route holds NAV_ROUTE_POINTS entries, so count is a valid index for the write
  // below.
  if (count > NAV_ROUTE_POINTS - 1) {
    T_NAV_vSetNavUIError(Max_Waypoints_in_Route);
    return FALSE;
  }
  const U16 local = NAV_u16MakeLocal((U16)nIndex);
  if (local == NAV_NONE_ID) {
    T_NAV_vSetNavUIError(No_Waypoints);
    return FALSE;
  }
  s_CurrentRoute.anWaypoint[count] = local;
  s_CurrentRoute.vSetCount(count + 1);
  if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(local)) T_NAV_vAddRoutePoint(&w->pt);
  vNoteWithName(Waypoint_Added, local);
  s_bCurrentRouteHasChanged = TRUE;
  return TRUE;
}

// The saved route leaves out entry 0: [start, A, B] is saved as [A, B]. With s_s16UnifiedRouteSave
// set, the current name and time are kept and that older saved route is deleted after the add.
// Otherwise the default route name is given to both the current and the saved route.
void T_NAV_vSaveCurrentRoute(void) {
  if (s_CurrentRoute.nCount() == 0) {
    // Nothing navigated: nothing saved, so the request was refused.
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  NavLock lock;
  ROUTE r;
  memset(&r, 0, sizeof r);
  if (s_s16UnifiedRouteSave != -1) {
    memcpy(r.sName, s_CurrentRoute.sName, sizeof r.sName);
    r.u32DateTime = s_CurrentRoute.u32DateTime;
  } else {
    const char* name = T_NAV_GROUP_pGetDefaultRouteName();
    if (name == nullptr) {
      T_NAV_vSetNavUIError(No_Routes);
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    strncpy(s_CurrentRoute.sName, name, sizeof s_CurrentRoute.sName);
    strncpy(r.sName, name, sizeof r.sName);
  }
  const U32 n = s_CurrentRoute.nCount() - 1;
  r.vSetCount(n);
  for (U32 i = 0; i < n; ++i) {
    const U16 id = s_CurrentRoute.anWaypoint[i + 1];
    // Local waypoints are made permanent before their ids are resolved. A waypoint that cannot be
    // made local stops the save before any route is added.
    if (T_NAV_TWR_bIsLocalWaypoint(id)) T_NAV_vMakeWaypointPermanent(id);
    const U16 local = NAV_u16MakeLocal(id);
    if (local == NAV_NONE_ID) {
      T_NAV_vSetNavUIError(No_Waypoints);
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    r.anWaypoint[i] = local;
  }
  const U16 index = T_NAV_nAddRoute(&r);
  T_NAV_vActivateUpdateHideStatus();
  if (index == NAV_NONE_ID) {
    T_NAV_vSetNavUIError(No_Routes);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  } else {
    (void)T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), NAV_u16MakeRouteId(index));
    // This buffer is one byte longer than sName and zeroed, so the note always gets a terminated
    // name, even when strncpy filled sName without a terminator.
    char name[sizeof r.sName + 1] = {};
    memcpy(name, r.sName, sizeof r.sName);
    T_NAV_vSetNavUINote(Route_Saved, name, FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  }
  if (s_s16UnifiedRouteSave != -1) {
    (void)T_NAV_bDeleteRoute((U16)s_s16UnifiedRouteSave, FALSE);
    s_s16UnifiedRouteSave = -1;
  }
}

void T_NAV_vSetRouteHasChanged(void) { s_bCurrentRouteHasChanged = TRUE; }
// Both getters return the same record.
ROUTE* T_NAV_pGetCurrentRoute(void) { return &s_CurrentRoute; }
ROUTE* T_NAV_vGetCurrentRoute(void) { return &s_CurrentRoute; }

// Checks each entry up to the route's count, capped at NAV_ROUTE_POINTS, and stops at the first
// waypoint that is also in the current route. An unknown route gives FALSE.
BOOLEAN T_NAV_bIsRouteActive(U32 u32RteId) {
  NavLock lock;
  const ROUTE* r = T_NAV_pGetRoute((U16)u32RteId);
  if (r == nullptr) return FALSE;
  for (U32 i = 0; i < r->nCount() && i < NAV_ROUTE_POINTS; ++i) {
    if (T_NAV_bWaypointUsedInRoute(r->anWaypoint[i], &s_CurrentRoute)) return TRUE;
  }
  return FALSE;
}
