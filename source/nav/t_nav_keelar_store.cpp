// Items from the autopilot (see t_nav_keelar_store.h).
#include "source/nav/t_nav_keelar_store.h"

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// Scoped holder of RES_NAV_DATA: the constructor waits for the mutex and the destructor releases
// it, so every return after a NavLock frees it. Copying is deleted so one object owns each lock.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// Links u16Id to the default group only when it is a real id the group does not already hold, so a
// second call adds no second link. A failed add is ignored.
void vLinkToDefaultGroup(U16 u16Id) {
  const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
  if (u16Id == NAV_NONE_ID || T_NAV_GROUP_DATA_bIsInGroup(group, u16Id, nullptr)) return;
  (void)T_NAV_GROUP_DATA_bAddLink(group, u16Id);
}

// Visible, in the default group and highlighted in the waypoint manager.
void vFileWaypoint(U16 u16Id) {
  T_NAV_GROUP_vSetWaypointVisible(u16Id);
  // Ids at or above NAV_WAYPOINTS become NAV_NONE_ID. The link step then returns early, and
  // NAV_NONE_ID is passed on as the highlight.
  const U16 item = u16Id < NAV_WAYPOINTS ? u16Id : NAV_NONE_ID;
  vLinkToDefaultGroup(item);
  T_NAV_GROUP_vSetCurrentHighlight(item);
}

}  // namespace

void T_NAV_vFileKeelarWaypoint(U16 u16Id) {
  NavLock lock;
  vFileWaypoint(u16Id);
}

U16 T_NAV_u16SaveWaypointFromKeelar(const WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return NAV_NONE_ID;
  NavLock lock;
  const U16 id = T_NAV_u16WaypointAdd(pWaypoint, FALSE, FALSE);
  if (id == NAV_NONE_ID) return NAV_NONE_ID;
  (void)U_CONJUNX_u16SendWayPointAdd(pWaypoint);
  if (pWaypoint->u8Status() != WP_STATUS_TEMPORARY) vFileWaypoint(id);
  return id;
}

U16 T_NAV_u16SaveRouteFromKeelar(ROUTE* pRoute) {
  if (pRoute == nullptr) return NAV_NONE_ID;
  NavLock lock;
  // Sharing is judged on the route as given, before T_NAV_u16RouteAdd. It is shared when not
  // flagged not-shared and it has points or a nonzero u32DateTime.
  const bool bShared = !pRoute->bRtNotShared() && (pRoute->nCount() != 0 || pRoute->u32DateTime != 0);
  const U16 slot = T_NAV_u16RouteAdd(pRoute);
  if (slot == NAV_NONE_ID) return NAV_NONE_ID;
  (void)H_DATABASE_bUpdateValueS32(FCID("CLRT"), slot, P_NORMAL);
  log_me("[%d]%s: CLRT updated to %d", __LINE__, "T_NAV_nAddRoute", (int)slot);
  const ROUTE* stored = T_NAV_pGetRoute(slot);
  // The stored copy must still be shared and non-empty. Each of its waypoints still flagged
  // not-shared is cleared, sent as an edit and saved before the route add is sent. The scan stops
  // at NAV_ROUTE_POINTS.
  if (bShared && stored != nullptr && !stored->bRtNotShared() && stored->nCount() != 0) {
    const U32 n = stored->nCount() <= NAV_ROUTE_POINTS ? stored->nCount() : NAV_ROUTE_POINTS;
    for (U32 i = 0; i < n; ++i) {
      const U16 w = stored->anWaypoint[i];
      const WAYPOINT* p = T_NAV_TWR_pGetWaypoint(w);
      if (p == nullptr || !p->bWpNotShared()) continue;
      WAYPOINT shared = *p;
      shared.vSetWpNotShared(FALSE);
      (void)U_CONJUNX_u16SendWayPointEdit(w, &shared);
      T_NAV_vSaveWaypoint(w, &shared, FALSE, FALSE);
    }
    (void)U_CONJUNX_u16SendRouteAdd(stored);
  }
  // Linked by the id from NAV_u16MakeRouteId rather than by slot, whether or not the route was
  // shared.
  vLinkToDefaultGroup(NAV_u16MakeRouteId(slot));
  return slot;
}

void T_NAV_vLinkSternixToDefaultGroup(U16 u16Slot) {
  // Out-of-range slots return before the mutex is taken.
  if (u16Slot >= NAV_STERNIXS) return;
  NavLock lock;
  vLinkToDefaultGroup(NAV_u16MakeSternixId(u16Slot));
}
