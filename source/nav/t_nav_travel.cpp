// Travelling saved routes.
#include "source/nav/t_nav_travel.h"

#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/nav/t_nav_text.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// Set only by T_NAV_vTravelCursoredRouteFromPoint (to the route's count plus one) and compared in
// T_NAV_vTravelMemoryRoute with the number of points actually loaded; fewer loaded sets
// s_bShortenedRoute.
S16 s_s16RouteWPCount = 0;
// Set TRUE by T_NAV_vReverseRoute and read by T_NAV_vTravelMemoryRoute to pick the partial-reverse
// loads; that function clears it on every return path, invalid route included.
BOOLEAN s_bReverse = FALSE;

// Holds RES_NAV_DATA for the enclosing scope, so every return or early exit unlocks; it cannot be
// copied, so each lock is released exactly once.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock &) = delete;
  NavLock &operator=(const NavLock &) = delete;
};

// The completion pointer is cleared before ending, so the end of this navigation runs no pending
// completion; auto zoom is then restored.
void vEndNow(void) {
  s_pEndNavigationComplete = nullptr;
  T_NAV_vEndNavigationNow();
  T_NAV_vRestoreAutoZoom();
}

// Removes the "Reverse" entry from the views and clears the flag that records the active-route
// menu as created.
void vRemoveReverse(void) {
  NAV_vUnregisterInViews(Reverse);
  s_bCurrentActiveRouteMenuCreated = FALSE;
}

// TRUE only when IPNE is present and TRUE; a missing key counts as FALSE. When TRUE, travelling
// and reversing go to the autopilot (U_KEELAR) instead of loading the route here.
BOOLEAN bIpne(void) {
  BOOLEAN ipne = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("IPNE"), &ipne) && ipne ? TRUE : FALSE;
}

// The route index of slot N (IRT0..IRT4); -1 when none.
S32 s32SlotRoute(U32 u32Slot) {
  // The digit is the slot modulo 10: slot 3 reads "IRT3", slot 12 would read "IRT2".
  char key[5] = {'I', 'R', 'T', (char)('0' + (u32Slot % 10)), 0};
  S32 v = -1;
  return H_DATABASE_bFetchS32(NAV_Key(key), &v) ? v : -1;
}

// Travels from the route's start, then sends the same index and direction over U_CONJUNX whatever
// the travel's outcome.
void vTravelAndTell(U32 nIndex, BOOLEAN bReverse) {
  log_me("NAV: travel route %u %s", (unsigned)nIndex,
         bReverse ? "reverse" : "forward");
  T_NAV_vTravelSavedRoute(nIndex, 0, bReverse);
  (void)U_CONJUNX_u16SendTravelRoute((U16)nIndex, bReverse);
}

} // namespace

BOOLEAN T_NAV_vTravelMemoryRoute(ROUTE *pRoute, U32 u32StartAt,
                                 BOOLEAN bReverse) {
  log_me("NAV: start from waypoint %u in list, middle %d, reverse action %d, "
         "reverse %d, initial backwards %d",
         (unsigned)u32StartAt, (int)s_s32MiddleWPIndex, (int)s_bReverse,
         (int)bReverse, (int)s_bInitialTravelBackwards);
  vEndNow();
  vRemoveReverse();
  // A previous call that loaded fewer points than s_s16RouteWPCount left s_bShortenedRoute set; a
  // forward-start call then begins one waypoint further on and clears it.
  if (s_bShortenedRoute && !s_bInitialTravelBackwards) {
    s_bShortenedRoute = FALSE;
    ++u32StartAt;
  }
  BOOLEAN invalid = FALSE;
  // A null, empty or over-capacity route loads nothing and returns TRUE; the flags at the end are
  // still reset.
  const U32 n = pRoute != nullptr ? pRoute->nCount() : 0;
  if (n == 0 || n > NAV_ROUTE_POINTS) {
    invalid = TRUE;
  } else {
    {
      NavLock lock;
      // The whole record is copied for its other fields, then the count is zeroed so the waypoints
      // are appended one by one below.
      s_CurrentRoute = *pRoute;
      s_CurrentRoute.vSetCount(0);
      s_bCurrentRouteIsInReverse = bReverse;
      s_pCurrentRoute = pRoute;
      s_s16UnifiedRouteSave = -1;
      T_NAV_vClearRoutePoint();
    }
    // After the first failed append the remaining ones are skipped, so the route ends at the
    // failure and the result is TRUE.
    auto add = [&](U16 id) {
      if (invalid)
        return;
      if (!T_NAV_bWaypointToCurrentRoute(id))
        invalid = TRUE;
    };
    const S32 middle = s_s32MiddleWPIndex;
    // Reverse action on a route started in the middle: from the last waypoint down to the middle
    // one, then the start waypoint T_NAV_vReverseRoute added. With 6 points and middle 2: indices
    // 5, 4, 3, 2, then the start.
    if (s_bReverse && middle != -1 && !s_bInitialTravelBackwards && bReverse) {
      for (S32 i = (S32)n - 1; i >= middle && i >= 0; --i)
        add(pRoute->anWaypoint[i]);
      add((U16)s_s16RouteStartWPIndex);
    } else if (s_bReverse && middle >= 0 && s_bInitialTravelBackwards &&
               !bReverse) {
      for (S32 i = 0; i <= middle && i < (S32)n; ++i)
        add(pRoute->anWaypoint[i]);
      add((U16)s_s16RouteStartWPIndex);
    } else if (bReverse) {
      for (S32 i = (S32)n - 1; i >= 0; --i)
        add(pRoute->anWaypoint[i]);
    } else {
      for (U32 i = 0; i < n; ++i)
        add(pRoute->anWaypoint[i]);
    }
    char name[21] = {};
    memcpy(name, pRoute->sName, sizeof pRoute->sName);
    T_NAV_vSetNavUINote(bReverse ? Navigation_Begun_Reverse : Navigation_Begun,
                        name, FALSE);
    // Forward the target slot is u32StartAt + 1 (start 2 gives slot 3); in reverse it is n -
    // u32StartAt (6 points, start 2 gives slot 4). Outside 1 to the loaded count minus one nothing
    // is changed.
    if (u32StartAt != 0 && !invalid) {
      NavLock lock;
      const U32 have = s_CurrentRoute.nCount();
      if ((S32)have < (S32)s_s16RouteWPCount)
        s_bShortenedRoute = TRUE;
      const U32 target = bReverse ? n - u32StartAt : u32StartAt + 1;
      if (target >= 1 && target < have) {
        // INIP and IDWP are moved to the chosen slot and its waypoint before the navigation values
        // are recalculated.
        s_nRoutePointTarget = (S32)target;
        (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), target, P_NORMAL);
        (void)H_DATABASE_bUpdateValueU32(
            FCID("IDWP"), s_CurrentRoute.anWaypoint[target], P_NORMAL);
        T_NAV_vRecalculate();
      }
    }
  }
  s_bCurrentRouteHasChanged = FALSE;
  s_bReverse = FALSE;
  return invalid;
}

void T_NAV_vTravelRoute(const ROUTE *pRoute, U16 u16RouteNdx, U16 u16StartNdx,
                        BOOLEAN bReverse, const POINT *ptStart) {
  if (pRoute == nullptr) {
    log_me("NAV: travel route %u: no route given, nothing travelled",
           (unsigned)u16RouteNdx);
    return;
  }
  // A copy: the caller's record may be the store's or its own buffer, and
  // ending the navigation below must not change what is loaded.
  const ROUTE route = *pRoute;
  U32 n = route.nCount();
  // Only the first NAV_ROUTE_POINTS waypoints are read; the rest are ignored.
  if (n > NAV_ROUTE_POINTS) {
    log_me("NAV: travel route %u: %u points, only %u are read",
           (unsigned)u16RouteNdx, (unsigned)n, (unsigned)NAV_ROUTE_POINTS);
    n = NAV_ROUTE_POINTS;
  }
  NavLock lock;
  // Ending deletes the temporary waypoints of the current route; those the
  // route to load uses (an autopilot's route turned back at its end) stay.
  for (U32 i = 0; i < s_CurrentRoute.nCount() && i < NAV_ROUTE_POINTS; ++i) {
    for (U32 j = 0; j < n; ++j) {
      if (s_CurrentRoute.anWaypoint[i] == route.anWaypoint[j]) {
        s_CurrentRoute.anWaypoint[i] = NAV_NONE_ID;
        break;
      }
    }
  }
  vEndNow();
  s_CurrentRoute = route;
  s_CurrentRoute.vSetCount(0);
  s_bCurrentRouteIsInReverse = bReverse;
  s_s16UnifiedRouteSave = -1;
  // NAV_NONE_ID means a route not in the store: no stored route is linked and CCRT is left alone.
  // Any other index is written to CCRT, even one beyond NAV_ROUTES that links no route.
  if (u16RouteNdx == NAV_NONE_ID) {
    s_pCurrentRoute = nullptr;
  } else {
    s_pCurrentRoute = u16RouteNdx < NAV_ROUTES ? T_NAV_pGetRoute(u16RouteNdx)
                                               : nullptr;
    (void)H_DATABASE_bUpdateValueS32(FCID("CCRT"), (S32)u16RouteNdx,
                                     P_NORMAL);
  }
  T_NAV_vClearRoutePoint();

  // Both coordinates must be non-zero; otherwise the first waypoint is appended as usual, which
  // puts the origin at the boat.
  const BOOLEAN useOrigin =
      ptStart != nullptr && ptStart->x != 0 && ptStart->y != 0 ? TRUE : FALSE;
  // The waypoints to load, in the order they are steered to: [first, end)
  // forward, [0, end) from end - 1 down in reverse.
  U32 first = 0, end = n;
  if (bReverse) {
    // Example: 6 points, start 4 gives end 4 and loads indices 3, 2, 1, 0; start 0 or 1 loads all
    // 6 from index 5 down.
    if (u16StartNdx > 1) end = u16StartNdx;
    if (end > n) {
      log_me("NAV: travel route %u: start %u beyond its %u points",
             (unsigned)u16RouteNdx, (unsigned)u16StartNdx, (unsigned)n);
      end = n;
    }
  } else if (u16StartNdx > 0) {
    // Positions count from 1: start 3 gives first 2. A start beyond the route clamps first to n,
    // so total is 0 and nothing loads.
    first = (U32)u16StartNdx - 1;
    if (first > n) first = n;
  }
  const U32 total = end - first;
  U32 loaded = 0;
  for (U32 k = 0; k < total; ++k) {
    // Forward with first 2, k 0 reads index 2; reverse with end 4, k 0 reads index 3.
    const U16 id = route.anWaypoint[bReverse ? end - 1 - k : first + k];
    log_me("NAV: add WP %u to route", (unsigned)id);
    const BOOLEAN added =
        k == 0 && useOrigin ? T_NAV_bStartRouteWithWayptOrigin(id, ptStart)
                            : T_NAV_bWaypointToCurrentRoute(id);
    // Loading stops at the first failed append; loaded counts only the successes.
    if (!added) break;
    ++loaded;
  }
  if (loaded == 0) {
    // Nothing to steer to: no note that navigation has begun.
    log_me("NAV: travel route %u from %u: nothing loaded",
           (unsigned)u16RouteNdx, (unsigned)u16StartNdx);
  } else {
    // One byte longer than the name field and zeroed, so the copied name is always terminated.
    char name[sizeof route.sName + 1] = {};
    memcpy(name, route.sName, sizeof route.sName);
    T_NAV_vSetNavUINote(bReverse ? Navigation_Begun_Reverse : Navigation_Begun,
                        name, FALSE);
  }
  s_bCurrentRouteHasChanged = FALSE;
}

void T_NAV_vTravelSavedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse) {
  // Navigation ends before the lock is taken and before the index is checked, so a bad index still
  // stops the current navigation.
  vEndNow();
  vRemoveReverse();
  L_MUTEX_LockWait(RES_NAV_DATA);
  // An index of NAV_ROUTES or more, or one with no route, gives the bad key click and loads
  // nothing.
  ROUTE *route = nIndex < NAV_ROUTES ? T_NAV_pGetRoute((U16)nIndex) : nullptr;
  if (route == nullptr) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // Autopilot path: an empty route is refused; otherwise the autopilot follows it from u32StartAt,
  // and CCRT is written after the mutex is released.
  if (bIpne()) {
    if (route->nCount() == 0) {
      L_MUTEX_Unlock(RES_NAV_DATA);
      (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    U_KEELAR_vFollowRouteFromPt(nIndex, u32StartAt, bReverse);
    L_MUTEX_Unlock(RES_NAV_DATA);
    (void)H_DATABASE_bUpdateValueS32(FCID("CCRT"), (S32)nIndex, P_NORMAL);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return;
  }
  // Memory path: CCRT and the good click follow only when every waypoint was loaded.
  const BOOLEAN invalid = T_NAV_vTravelMemoryRoute(route, u32StartAt, bReverse);
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (invalid) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  (void)H_DATABASE_bUpdateValueS32(FCID("CCRT"), (S32)nIndex, P_NORMAL);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vTravelSelectedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse) {
  T_NAV_vTravelSavedRoute(nIndex, u32StartAt, bReverse);
  (void)U_CONJUNX_u16SendTravelRoute((U16)nIndex, bReverse);
}

void T_NAV_vTravelForward(void) {
  U32 clrt = NAV_NONE_ID;
  // Without CLRT nothing happens; with it the route is travelled from its start.
  if (NAV_bFetchU32("CLRT", &clrt))
    vTravelAndTell(clrt, FALSE);
}
void T_NAV_vTravelReverse(void) {
  U32 clrt = NAV_NONE_ID;
  if (NAV_bFetchU32("CLRT", &clrt))
    vTravelAndTell(clrt, TRUE);
}

void T_NAV_vTravelCursoredRouteFromPoint(U32 u32Index, BOOLEAN bReverse) {
  U32 icwp = NAV_NONE_ID;
  // With no ICWP the search below looks for NAV_NONE_ID.
  if (!NAV_bFetchU32("ICWP", &icwp))
    icwp = NAV_NONE_ID;
  const S32 routeIndex = s32SlotRoute(u32Index);
  log_me("NAV: travel route %d (partial) %s", (int)routeIndex,
         bReverse ? "reverse" : "forward");
  const ROUTE *route = routeIndex >= 0 && routeIndex < (S32)NAV_ROUTES
                           ? T_NAV_pGetRoute((U16)routeIndex)
                           : nullptr;
  if (route == nullptr || route->nCount() == 0)
    return;
  const U32 n =
      route->nCount() > NAV_ROUTE_POINTS ? NAV_ROUTE_POINTS : route->nCount();
  U32 i = 0;
  // The first waypoint equal to ICWP wins; at index 3 the log reads "4 of n". Not found within the
  // first n points, nothing is travelled and no state changes.
  while (i < n && route->anWaypoint[i] != icwp)
    ++i;
  if (i == n)
    return;
  log_me("NAV: cursored waypoint is %u of %u", (unsigned)(i + 1), (unsigned)n);
  // The middle index, the expected count n + 1 and, in reverse, the backwards start are kept for
  // T_NAV_vTravelMemoryRoute and T_NAV_vReverseRoute; s_bInitialTravelBackwards is only set here,
  // never cleared.
  s_bStartedRouteInMiddle = TRUE;
  s_s32MiddleWPIndex = (S32)i;
  s_s16RouteWPCount = (S16)(n + 1);
  if (bReverse)
    s_bInitialTravelBackwards = TRUE;
  T_NAV_vTravelSavedRoute((U32)routeIndex, i, bReverse);
  (void)U_CONJUNX_u16SendTravelRoute((U16)routeIndex, bReverse);
}

void T_NAV_vReverseRoute(void) {
  if (bIpne()) {
    U_KEELAR_vReverseRoute();
    return;
  }
  S32 ccrt = -1;
  // Without a current route index (missing or negative CCRT) there is nothing to reverse.
  if (!H_DATABASE_bFetchS32(FCID("CCRT"), &ccrt) || ccrt < 0)
    return;
  const U32 inip = NAV_u32Inip();
  // The start waypoint is stored as a new waypoint and its index kept, to close the
  // partial-reverse loads in T_NAV_vTravelMemoryRoute.
  s_s16RouteStartWPIndex =
      (S16)T_NAV_TWR_nAddWaypoint(&s_RouteStartWaypoint, TRUE);
  s_bReverse = TRUE;
  log_me("NAV: current stop = %u, start WP index = %d", (unsigned)inip,
         (int)s_s16RouteStartWPIndex);
  // Before the second stop there is no leg behind the boat to turn back along, so navigation ends
  // and no recalculation follows.
  if (inip < 2) {
    T_NAV_vEndNavigation(FALSE, nullptr);
    s_bRecalculate = FALSE;
    return;
  }
  const ROUTE *route = T_NAV_pGetRoute((U16)ccrt);
  const U32 n = route != nullptr ? route->nCount() : 0;
  // In reverse the route is travelled forward from n - inip (6 points, inip 3: start 3); otherwise
  // in reverse from inip - 2 (inip 3: start 1).
  if (s_bCurrentRouteIsInReverse) {
    T_NAV_vTravelSavedRoute((U32)ccrt, n >= inip ? n - inip : 0, FALSE);
    (void)U_CONJUNX_u16SendTravelRoute((U16)ccrt, FALSE);
  } else {
    T_NAV_vTravelSavedRoute((U32)ccrt, inip - 2, TRUE);
    (void)U_CONJUNX_u16SendTravelRoute((U16)ccrt, TRUE);
  }
}

void T_NAV_vGoToRouteSlot(U32 u32Slot, U32 u32Choice) {
  // Choices above 3 do nothing; choices 2 and 3 act only when the slot holds a route index.
  switch (u32Choice) {
  case 0:
    T_NAV_vTravelCursoredRouteFromPoint(u32Slot, FALSE);
    break;
  case 1:
    T_NAV_vTravelCursoredRouteFromPoint(u32Slot, TRUE);
    break;
  case 2:
  case 3: {
    const S32 route = s32SlotRoute(u32Slot);
    if (route >= 0)
      vTravelAndTell((U32)route, u32Choice == 3 ? TRUE : FALSE);
    break;
  }
  default:
    break;
  }
}
