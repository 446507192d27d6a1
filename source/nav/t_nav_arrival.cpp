// Ending, skipping and arrival.
#include "source/nav/t_nav_arrival.h"

#include <string.h>

#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_menus.h"
#include "source/nav/t_nav_track.h"
#include "source/nav/t_nav_travel.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/nav/t_nav_text.h"
#include "source/nav/t_nav_conf.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/u_menu.h"

NAV_COMPLETION_FUNCTION* s_pEndNavigationComplete = nullptr;


namespace {

constexpr U32 KL_CMD_CLR_ROUTE_CONFIRM = 45;
constexpr U32 KL_ROUTE_SAVED = 0x80000;

struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

const char* pcSavePrompt(void) { return Save_Current_Route[nCurrentLanguage()]; }

BOOLEAN bFetchBoolean(const char* key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(NAV_Key(key), &b) && b ? TRUE : FALSE;
}

U32 u32FetchId(const char* key) {
  U32 v = NAV_NONE_ID;
  return NAV_bFetchU32(key, &v) ? v : NAV_NONE_ID;
}

// The start waypoint of the route, deleted when temporary, forgotten.
void vForgetStartWaypoint(void) {
  if (s_s16RouteStartWPIndex >= 0) (void)T_NAV_bDeleteTemporaryWaypoint((U16)s_s16RouteStartWPIndex);
  s_s16RouteStartWPIndex = -1;
}

// Removes entry u32At of the current route (later entries move down).
void vRemoveRouteEntry(U32 u32At) {
  const U32 n = s_CurrentRoute.nCount();
  if (u32At >= n) return;
  for (U32 i = u32At; i + 1 < n; ++i) s_CurrentRoute.anWaypoint[i] = s_CurrentRoute.anWaypoint[i + 1];
  s_CurrentRoute.vSetCount(n - 1);
}

// Stop with the save prompt when asked and useful; bNeedsChange adds the
// condition that the route changed after its start.
void vStop(BOOLEAN bConfirm, NAV_COMPLETION_FUNCTION* pfnComplete, BOOLEAN bNeedsChange) {
  {
    NavLock lock;
    U32 state = 0;
    const BOOLEAN ask = bConfirm && s_CurrentRoute.nCount() > 2 && NAV_bFetchU32("CCST", &state) &&
                        state != STATE_POINT_OF_SALE && (!bNeedsChange || s_bCurrentRouteHasChanged);
    s_pEndNavigationComplete = pfnComplete;
    if (ask) {
      T_NAV_CONF_vSetup(pcSavePrompt(), &T_NAV_vSaveRouteAndEndNavigation, &T_NAV_vEndNavigationOnly);
    } else {
      T_NAV_vEndNavigationNow();
    }
  }
  T_NAV_vRestoreAutoZoom();
}

}  // namespace

void T_NAV_vRestoreAutoZoom(void) {
  if (TIMER_INFO* t = T_NAV_pAutoZoomTimer()) (void)L_TIMER_Start(t, 5000, 0, SEMA_NAVI_AUTOZOOM_RESTORE);
}

void T_NAV_vEndNavigationNow(void) {
  T_NAV_CONF_vRemoveAllMatching(pcSavePrompt());
  const BOOLEAN ipne = bFetchBoolean("IPNE");
  const U32 oldInip = NAV_u32Inip();
  (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, P_NORMAL);
  // The saved route being travelled is no longer: when the cursor rests on
  // one of its waypoints, its menu under the cursor offers travelling again.
  S32 oldCcrt = -1;
  if (!H_DATABASE_bFetchS32(FCID("CCRT"), &oldCcrt)) oldCcrt = -1;
  (void)H_DATABASE_bUpdateValueS32(FCID("CCRT"), -1, P_NORMAL);
  if (oldCcrt >= 0 && u32FetchId("ICWP") != NAV_NONE_ID) T_NAV_vRefreshTravelledRouteSlot(oldCcrt);

  if (oldInip != 0 || ipne) {
    if (oldInip != 0 && !ipne) {
      (void)U_MENU_bUnregisterHotMenuItem(Cancel_Navigation, (LAYER_ID)USED_BY_ALL, SPLIT_FULL_WINDOW);
    }
    (void)U_MENU_bUnregisterHotMenuItem(Reset_XTE, (LAYER_ID)USED_BY_ALL, SPLIT_FULL_WINDOW);
    const BOOLEAN noMob = T_NAV_u16MOBWaypoint() == NAV_NONE_ID;
    const BOOLEAN track = T_NAV_bIsTrackEnabled();
    for (const VIEW_AND_SPLIT& v : s_aNavViews) {
      if (noMob) {
        (void)U_MENU_bUnregisterHotMenuItem(Skip_Next_Waypoint, v.eView, v.eSplit);
        (void)U_MENU_bUnregisterHotMenuItem(Save_Current_Route, v.eView, v.eSplit);
      }
      if (track) {
        (void)U_MENU_bRegisterHotActionMenu(Clear_Current_Track, nullptr, MENU_CLEAR_CTRACK, &T_NAV_vClearCurrentTrack,
                                            TRUE, M_BASIC, v.eView, v.eSplit);
        (void)U_MENU_bRegisterHotActionMenu(Save_Current_Track, nullptr, MENU_SAVE_CTRACK, &T_NAV_vSaveCurrentTrack,
                                            TRUE, M_BASIC, v.eView, v.eSplit);
      }
    }
    const U32 cursor = u32FetchId("ICWP");
    const U32 target = u32FetchId("ITWP");
    const U32 grid = u32FetchId("IGWP");
    NavLock lock;
    U32 removed = 0;
    for (U32 i = 0; i < s_CurrentRoute.nCount() && i < NAV_ROUTE_POINTS; ++i) {
      const U16 id = s_CurrentRoute.anWaypoint[i];
      if (id == NAV_NONE_ID || !T_NAV_bDeleteTemporaryWaypoint(id)) continue;
      ++removed;
      if (id == cursor) (void)H_DATABASE_bUpdateValueU32(FCID("ICWP"), NAV_NONE_ID, P_NORMAL);
      if (id == target) {
        (void)H_DATABASE_bUpdateValueU32(FCID("ITWP"), NAV_NONE_ID, P_NORMAL);
        NAV_vUnregisterInViews(Remove_Target);
      }
      if (id == grid) {
        (void)H_DATABASE_bUpdateValueU32(FCID("IGWP"), NAV_NONE_ID, P_NORMAL);
        NAV_vUnregisterInViews(Remove_Grid);
      }
    }
    log_me("NAV: navigation ended, %u temporary waypoint(s) of its route removed", (unsigned)removed);
    s_CurrentRoute.vSetCount(0);
    T_NAV_vClearRoutePoint();
    memset(s_CurrentRoute.sName, 0, sizeof s_CurrentRoute.sName);
    s_CurrentRoute.u32DateTime = 0;
  }

  NavLock lock;
  // Called once: a later ending without a completion function of its own
  // calls none.
  if (NAV_COMPLETION_FUNCTION* f = s_pEndNavigationComplete) {
    s_pEndNavigationComplete = nullptr;
    f();
    s_bShortenedRoute = FALSE;
    s_s32MiddleWPIndex = -1;
    s_bInitialTravelBackwards = FALSE;
    vForgetStartWaypoint();
  }
  T_NAV_vResetCurrentRoute();
  s_pCurrentRoute = nullptr;
  s_bCurrentRouteIsInReverse = FALSE;
  NAV_vUnregisterInViews(Reverse);
  s_bCurrentActiveRouteMenuCreated = FALSE;
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CCNC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  if (s_s16UnifiedRouteSave != -1) {
    if (s_bUnifiedTempRoute) {
      if (const ROUTE* r = T_NAV_pGetRoute((U16)s_s16UnifiedRouteSave)) {
        const ROUTE copy = *r;
        for (U32 i = 0; i < copy.nCount() && i < NAV_ROUTE_POINTS; ++i) {
          (void)T_NAV_bDeleteTemporaryWaypoint(copy.anWaypoint[i]);
        }
      }
      (void)T_NAV_bDeleteRoute((U16)s_s16UnifiedRouteSave, TRUE);
    }
    s_s16UnifiedRouteSave = -1;
  }
}

void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, NAV_COMPLETION_FUNCTION* pfnComplete) {
  vStop(bStopNavConfirm, pfnComplete, FALSE);
}

void T_NAV_vEndNavigation(BOOLEAN bEndNavConfirm, NAV_COMPLETION_FUNCTION* pfnComplete) {
  T_NAV_vStopNavigating(bEndNavConfirm, pfnComplete);
  (void)U_CONJUNX_u16SendStopNavigation();
}

void T_NAV_vCancelNavigation(void) {
  T_NAV_vEndNavigation(TRUE, nullptr);
  {
    NavLock lock;
    s_bRecalculate = FALSE;
    s_bShortenedRoute = FALSE;
    s_bInitialTravelBackwards = FALSE;
    s_s32MiddleWPIndex = -1;
    vForgetStartWaypoint();
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, NAV_COMPLETION_FUNCTION* pfnComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute) {
  {
    NavLock lock;
    s_bUnifiedTempRoute = bTempRoute;
    s_s16UnifiedRouteSave = (S16)u16SaveIndex;
  }
  vStop(bConfirm, pfnComplete, TRUE);
}

void T_NAV_vSaveRouteAndEndNavigation(void) {
  if (bFetchBoolean("IPNE")) U_KEELAR_vSendCommandOneParam(KL_CMD_CLR_ROUTE_CONFIRM, KL_ROUTE_SAVED);
  T_NAV_vSaveCurrentRoute();
  T_NAV_vEndNavigationNow();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vEndNavigationOnly(void) {
  if (bFetchBoolean("IPNE")) U_KEELAR_vSendCommandOneParam(KL_CMD_CLR_ROUTE_CONFIRM, 0);
  T_NAV_vEndNavigationNow();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vSkipNextWaypoint(void) {
  if (NAV_u32Inip() == 0) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  if (bFetchBoolean("IPNE")) {
    U_KEELAR_vSkipNextRoutePt();
  } else {
    T_NAV_vSkipCurrentRouteWaypoint();
    (void)U_CONJUNX_u16SendSkipWaypoint();
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

namespace {

// The destination at INIP leaves the route and the new leg starts at the
// boat; bDelete also deletes it when temporary.
void vSkipDestination(U32 u32Inip, BOOLEAN bDelete) {
  const U16 dest = s_CurrentRoute.anWaypoint[u32Inip];
  if (bDelete && T_NAV_bDeleteTemporaryWaypoint(dest) && dest == u32FetchId("ICWP")) {
    (void)H_DATABASE_bUpdateValueU32(FCID("ICWP"), NAV_NONE_ID, P_NORMAL);
  }
  vRemoveRouteEntry(u32Inip);
  (void)H_DATABASE_bUpdateValueU32(FCID("IDWP"), s_CurrentRoute.anWaypoint[u32Inip], P_NORMAL);
  T_NAV_vRecalculate();
  T_NAV_vReplaceRoutePoint(&s_ptRecalculateOrigin);
}

}  // namespace

void T_NAV_vSkipCurrentRouteWaypoint(void) {
  const U32 inip = NAV_u32Inip();
  if (inip == 0) return;
  NavLock lock;
  if (s_CurrentRoute.nCount() == inip + 1) {
    T_NAV_vStopNavigating(TRUE, nullptr);
    s_bRecalculate = FALSE;
  } else if (inip < s_CurrentRoute.nCount()) {
    vSkipDestination(inip, TRUE);
  }
}

void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RteNdx) {
  const U32 inip = NAV_u32Inip();
  if (inip == 0) return;
  NavLock lock;
  if (inip + 1 == s_CurrentRoute.nCount()) {
    // At the last point the autopilot travels the route again the other way
    // from the boat: from the second waypoint, or from the one before the
    // last.
    S32 y = 0, x = 0;
    (void)H_DATABASE_bFetchS32(FCID("ILAT"), &y);
    (void)H_DATABASE_bFetchS32(FCID("ILON"), &x);
    const POINT start = {x, y};
    const ROUTE* route = u16RteNdx < NAV_ROUTES ? T_NAV_pGetRoute(u16RteNdx) : nullptr;
    if (route == nullptr) {
      log_me("NAV: route %u: no such saved route to turn back along", (unsigned)u16RteNdx);
    } else if (s_bCurrentRouteIsInReverse) {
      T_NAV_vTravelRoute(route, u16RteNdx, 2, FALSE, &start);
    } else {
      const U32 n = route->nCount() < NAV_ROUTE_POINTS ? route->nCount() : NAV_ROUTE_POINTS;
      T_NAV_vTravelRoute(route, u16RteNdx, (U16)(n > 0 ? n - 1 : 0), TRUE, &start);
    }
  } else if (inip < s_CurrentRoute.nCount()) {
    vSkipDestination(inip, FALSE);
  }
}

void T_NAV_vOnArrival(NAV_COMPLETION_FUNCTION* pfnComplete) {
  NavLock lock;
  U32 inip = 0;
  const BOOLEAN haveInip = NAV_bFetchU32("INIP", &inip);
  const U32 count = s_CurrentRoute.nCount();
  if (haveInip && inip != 0 && inip + 1 < count) {
    T_NAV_vNextTarget();
    inip += 1;
    (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), inip, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("IOWP"), s_CurrentRoute.anWaypoint[inip - 1], P_NORMAL);
    S32 y = 0, x = 0;
    U32 now = 0;
    (void)H_DATABASE_bFetchS32(FCID("ILAT"), &y);
    (void)H_DATABASE_bFetchS32(FCID("ILON"), &x);
    (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
    s_ptOWT.x = x;
    s_ptOWT.y = y;
    s_u32TimeOWT = now;
    (void)H_DATABASE_bUpdateValueU32(FCID("IDWP"), s_CurrentRoute.anWaypoint[inip], P_NORMAL);
    NAV_vPublishTrack(s_CurrentRoute.anWaypoint[inip - 1], s_CurrentRoute.anWaypoint[inip]);
    if (pfnComplete != nullptr) pfnComplete();
    (void)H_DATABASE_bUpdateValueBoolean(FCID("IARO"), FALSE, P_NORMAL);
  } else {
    BOOLEAN ipno = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("IPNO"), &ipno) || !ipno) T_NAV_vStopNavigating(TRUE, pfnComplete);
    const U32 now = NAV_u32Inip();
    if (now != 0 && now < s_CurrentRoute.nCount()) {
      NAV_vPublishTrack(s_CurrentRoute.anWaypoint[now - 1], s_CurrentRoute.anWaypoint[now]);
    }
  }
  s_bRecalculate = FALSE;
  s_bStartedRouteInMiddle = FALSE;
}

void T_NAV_vResetXTE(void) {
  {
    NavLock lock;
    T_NAV_vRecalculate();
    T_NAV_vInsertRoutePoint(&s_ptRecalculateOrigin);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vSendRemainingCurrentRoute(void) {
  NavLock lock;
  U32 inip = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("INIP"), &inip, &valid) || !valid || inip == 0) return;
  const U32 n = s_CurrentRoute.nCount();
  if (inip >= n) return;
  ROUTE copy = s_CurrentRoute;
  const U32 rest = n - inip;
  for (U32 i = 0; i < rest; ++i) {
    copy.anWaypoint[i] = s_bCurrentRouteIsInReverse ? s_CurrentRoute.anWaypoint[n - 1 - i]
                                                    : s_CurrentRoute.anWaypoint[inip + i];
  }
  copy.vSetCount(rest);
  (void)U_CONJUNX_u16SendCurrentRoute(&copy, s_bCurrentRouteIsInReverse);
}
