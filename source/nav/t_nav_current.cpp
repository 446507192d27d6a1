// Current-route changes from the autopilot, the unit link and the store.
#include "source/nav/t_nav_current.h"

#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// Holds RES_NAV_DATA to the end of the enclosing scope, so early returns unlock too; copying is
// deleted so each lock is released exactly once.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock &) = delete;
  NavLock &operator=(const NavLock &) = delete;
};

void vAddPointOf(U16 id) {
  POINT p = {};
  T_NAV_vCopyWaypointPoint(id, &p);
  T_NAV_vAddRoutePoint(&p);
}

// The new destination: INIP, IDWP and the leg restarted at the boat.
void vSteerTo(U32 progress) {
  (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), progress, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(
      FCID("IDWP"), s_CurrentRoute.anWaypoint[progress], P_NORMAL);
  // Runs after INIP and IDWP are written, so the recalculation sees the new target; every caller
  // here holds RES_NAV_DATA and has already stored the ids that progress indexes.
  T_NAV_vRecalculate();
}

// Rebuilds the drawing list from the ids, the target at progress.
void vRebuildPoints(U32 progress) {
  // Every id from entry 0 is added, so drawing-list positions match anWaypoint indexes and
  // progress can serve directly as the drawn target; ids past NAV_ROUTE_POINTS are not drawn.
  T_NAV_vClearRoutePoint();
  for (U32 i = 0; i < s_CurrentRoute.nCount() && i < NAV_ROUTE_POINTS; ++i)
    vAddPointOf(s_CurrentRoute.anWaypoint[i]);
  s_nRoutePointTarget = (S32)progress;
}

} // namespace

BOOLEAN T_NAV_bReLoadCurrentRoute(U16 *pNewIndexArray, U16 NewIndex,
                                  U32 nNewCnt) {
  // Only while navigating (INIP nonzero); on any FALSE the caller keeps the array, which is freed
  // only after a successful copy.
  if (NAV_u32Inip() == 0 || pNewIndexArray == nullptr)
    return FALSE;
  // At most NAV_ROUTE_POINTS - 1 destinations, so the origin plus nNewCnt ids fit; NewIndex may be
  // any of 0..nNewCnt.
  if (nNewCnt > NAV_ROUTE_POINTS - 1 || NewIndex > nNewCnt) {
    log_me("NAV: autopilot route of %u points steering to %u refused",
           (unsigned)nNewCnt, (unsigned)NewIndex);
    return FALSE;
  }
  {
    NavLock lock;
    T_NAV_vClearRoutePoint();
    s_nRoutePointUsed = 1; // the origin's drawn position stays
    for (U32 i = 1; i <= nNewCnt; ++i)
      vAddPointOf(pNewIndexArray[i]);
    s_nRoutePointTarget = NewIndex;
    // The ids, entry 0 included, come from the array, while the drawn origin point kept above is
    // not redrawn from it.
    s_CurrentRoute.vSetCount(nNewCnt + 1);
    memcpy(s_CurrentRoute.anWaypoint, pNewIndexArray,
           (nNewCnt + 1) * sizeof(U16));
    vSteerTo(NewIndex);
    // Released inside the lock once its ids are copied; the caller must not touch the array after
    // TRUE.
    H_MEMORY_vFree(pNewIndexArray);
  }
  return TRUE;
}

BOOLEAN T_NAV_bUpdateCurrentRoute(ROUTE *pUpdatedRoute, U16 NewIndex,
                                  BOOLEAN bReversed) {
  if (NAV_u32Inip() == 0 || pUpdatedRoute == nullptr)
    return FALSE;
  // The updated route has no origin entry: its n destinations become entries 1..n behind the
  // current origin, so n may be at most NAV_ROUTE_POINTS - 1.
  const U32 n = pUpdatedRoute->nCount();
  if (n > NAV_ROUTE_POINTS - 1) {
    log_me("NAV: autopilot route of %u waypoints refused: the current route "
           "holds %u",
           (unsigned)n, (unsigned)NAV_ROUTE_POINTS);
    return FALSE;
  }
  // Reversed, NewIndex indexes the updated route (0..n-1); forward it is the progress in the
  // current route itself (up to n).
  if (bReversed ? NewIndex >= n : NewIndex > n) {
    log_me("NAV: autopilot progress %u beyond %u waypoints refused",
           (unsigned)NewIndex, (unsigned)n);
    return FALSE;
  }
  NavLock lock;
  U16 ids[NAV_ROUTE_POINTS];
  ids[0] = s_CurrentRoute.anWaypoint[0];
  T_NAV_vClearRoutePoint();
  s_nRoutePointUsed = 1;
  U32 progress = 0;
  if (bReversed) {
    U32 i = 1;
    // Example with n = 3: k = 2, 1, 0 land at i = 1, 2, 3, so NewIndex = 1 gives progress 2.
    for (S32 k = (S32)n - 1; k >= 0; --k, ++i) {
      ids[i] = pUpdatedRoute->anWaypoint[k];
      vAddPointOf(ids[i]);
      if ((U32)k == NewIndex)
        progress = i;
    }
  } else {
    for (U32 k = 0; k < n; ++k) {
      ids[k + 1] = pUpdatedRoute->anWaypoint[k];
      vAddPointOf(ids[k + 1]);
    }
    progress = NewIndex;
  }
  s_nRoutePointTarget = (S32)progress;
  s_bCurrentRouteIsInReverse = bReversed;
  s_CurrentRoute.vSetCount(n + 1);
  memcpy(s_CurrentRoute.anWaypoint, ids, (n + 1) * sizeof(U16));
  vSteerTo(progress);
  s_bCurrentRouteHasChanged = TRUE;
  return TRUE;
}

BOOLEAN T_NAV_bReverseCurrentRoute(void) {
  const U32 inip = NAV_u32Inip();
  if (inip == 0)
    return FALSE;
  // Reversing while steering to entry 1 ends navigation instead and cancels the pending
  // recalculation; the result is still FALSE.
  if (inip == 1) {
    T_NAV_vStopNavigating(TRUE, nullptr);
    s_bRecalculate = FALSE;
    return FALSE;
  }
  NavLock lock;
  const U32 n = s_CurrentRoute.nCount();
  // Needs an origin and at least one destination, a count within the array and a target inside the
  // route.
  if (n < 2 || n > NAV_ROUTE_POINTS || inip >= n)
    return FALSE;
  U16 old[NAV_ROUTE_POINTS];
  memcpy(old, s_CurrentRoute.anWaypoint, n * sizeof(U16));
  // The new target is the waypoint passed before the old one. Example: n = 5, INIP = 3 (old[3]);
  // reversed, old[j] sits at n - j, and progress 5 - 3 + 1 = 3 holds old[2].
  const U32 progress = n - inip + 1;
  const U16 origin = old[0];
  // The origin waypoint is moved to the boat's ILAT/ILON and saved, so the first reversed leg
  // starts at the boat.
  if (const WAYPOINT *w = T_NAV_TWR_pGetWaypoint(origin)) {
    WAYPOINT moved = *w;
    S32 x = moved.pt.x, y = moved.pt.y;
    (void)H_DATABASE_bFetchS32(FCID("ILAT"), &y);
    (void)H_DATABASE_bFetchS32(FCID("ILON"), &x);
    moved.pt.x = x;
    moved.pt.y = y;
    T_NAV_vSaveWaypoint(origin, &moved, TRUE, FALSE);
  }
  // Destinations swap end for end (position i takes old[n - i]); the origin stays in entry 0.
  for (U32 i = 1; i < n; ++i)
    s_CurrentRoute.anWaypoint[i] = old[n - i];
  s_bCurrentRouteIsInReverse = s_bCurrentRouteIsInReverse ? FALSE : TRUE;
  // The drawing list follows the new order; the leg starts at the boat.
  vRebuildPoints(progress);
  vSteerTo(progress);
  return TRUE;
}

BOOLEAN T_NAV_bUpdateCurrentGoToWayPt(WAYPOINT *pWaypt, U16 WayptIndex) {
  // Only for a single go-to leg (INIP == 1): the destination in entry 1 is replaced, both id and
  // drawn point, and ITRK becomes the bearing from the origin to it.
  if (NAV_u32Inip() != 1 || pWaypt == nullptr)
    return FALSE;
  NavLock lock;
  s_CurrentRoute.anWaypoint[1] = WayptIndex;
  s_ptRoutePoint[1] = pWaypt->pt;
  POINT from = pWaypt->pt;
  T_NAV_vCopyWaypointPoint(s_CurrentRoute.anWaypoint[0], &from);
  double bearing = 0.0;
  (void)nv_RouteAngle(&from, &pWaypt->pt, &bearing);
  (void)H_DATABASE_bUpdateValueFloat(FCID("ITRK"), (F32)bearing, P_NORMAL);
  return TRUE;
}

void T_NAV_vUpdateKeelarOWT(POINT *ptNewOWT, BOOLEAN bInitStartTime) {
  if (ptNewOWT == nullptr)
    return;
  // The time is read before the lock is taken; the start time follows only when bInitStartTime
  // asks for it.
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  NavLock lock; // the one-second update reads the leg origin
  s_ptOWT = *ptNewOWT;
  s_u32TimeOWT = now;
  if (bInitStartTime)
    s_u32NavStartTime = s_u32TimeOWT;
}

void T_NAV_vUpdateCurrentRoute(ROUTE *pRoute) {
  if (pRoute == nullptr)
    return;
  NavLock lock; // the one-second update reads the route
  const U32 n = s_CurrentRoute.nCount();
  // Accepted only with the same number of destinations; any other count leaves the route
  // untouched, with no message.
  if (n != pRoute->nCount() + 1 || n > NAV_ROUTE_POINTS)
    return;
  s_CurrentRoute.u32DateTime = pRoute->u32DateTime;
  // Each replaced destination is first cleared as a temporary waypoint; the origin and the count
  // stay.
  for (U32 i = 1; i < n; ++i) {
    (void)T_NAV_bClearTemporaryWaypoint(s_CurrentRoute.anWaypoint[i]);
    s_CurrentRoute.anWaypoint[i] = pRoute->anWaypoint[i - 1];
  }
}

void NAV_CURRENT_vCopyCurrentRoute(ROUTE *pRoute) {
  if (pRoute == nullptr)
    return;
  NavLock lock;
  *pRoute = s_CurrentRoute;
}

void NAV_CURRENT_vUpdateCurrentRouteArray(U16 uCheckWptIndex) {
  NavLock lock;
  const U32 n = s_CurrentRoute.nCount() > NAV_ROUTE_POINTS
                    ? NAV_ROUTE_POINTS
                    : s_CurrentRoute.nCount();
  // Entry 0, the origin, is never checked and only the first match goes. Example: [o, a, b, c]
  // without b shifts c into entry 2, count 3.
  for (U32 i = 1; i < n; ++i) {
    if (s_CurrentRoute.anWaypoint[i] != uCheckWptIndex)
      continue;
    memmove(&s_CurrentRoute.anWaypoint[i], &s_CurrentRoute.anWaypoint[i + 1],
            (n - i - 1) * sizeof(U16));
    s_CurrentRoute.vSetCount(n - 1);
    return;
  }
}
