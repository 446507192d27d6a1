// Routes and groups copied to the other share side: new records on that
// side whose points and members are items of that side (an identical stored
// waypoint or route when there is one, else a converted copy).
#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/wpmanager/t_wpm_edit.h"

U16 NG_u16ConvertedWaypoint(U16 u16Id, BOOLEAN bNotShared) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->u8Status() >= WP_STATUS_GROUP_HEADER) return NG_NONE;
  if (w->bWpNotShared() == bNotShared) return u16Id;
  // The copy is a stored waypoint of its own: permanent, or man overboard
  // for the man-overboard waypoint; a temporary one (the cursor waypoint)
  // would never reach flash and be lost at power-off.
  WAYPOINT copy = *w;
  copy.vSetStatus(w->u8Status() == WP_STATUS_MOB ? WP_STATUS_MOB : WP_STATUS_PERMANENT);
  copy.vSetWpNotShared(bNotShared);
  const U16 same = T_NAV_TWR_u16FindWaypoint(&copy);
  return same != NG_NONE ? same : T_NAV_TWR_nAddWaypoint(&copy, FALSE);
}

U16 T_NAV_GROUP_u16CopyRouteContent(const ROUTE* pRecord) {
  if (pRecord == nullptr) return NG_NONE;
  NG_LOCK lock;
  const BOOLEAN bNotShared = pRecord->bRtNotShared();
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetRtNotShared(bNotShared);
  r.vSetHide(pRecord->bHide());
  r.u32DateTime = pRecord->u32DateTime;
  memcpy(r.sName, pRecord->sName, sizeof r.sName);
  const U16 index = T_NAV_nAddRoute(&r);
  const U16 id = index < NAV_ROUTES ? (U16)(index | 0x8800) : NG_NONE;
  const U32 n = pRecord->nCount() < NAV_ROUTE_POINTS ? pRecord->nCount() : NAV_ROUTE_POINTS;
  for (U32 i = 0; id != NG_NONE && i < n; ++i) {
    const U16 p = pRecord->anWaypoint[i];
    if ((p & 0xC000) != 0 || (p & 0x0FFF) >= NAV_WAYPOINTS) continue;
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(p);
    if (w == nullptr || w->bWpNotShared() == bNotShared) continue;
    const U16 converted = NG_u16ConvertedWaypoint(p, bNotShared);
    if (converted == NG_NONE || !T_NAV_GROUP_DATA_bAddLink(id, converted)) {
      log_me("NAV_GROUP: route copy %04x stopped at point %u", (unsigned)id, (unsigned)i);
      return NG_NONE;
    }
  }
  ROUTE stored = id != NG_NONE ? *T_NAV_pGetRoute(index) : r;
  stored.vSetRtNotShared(bNotShared);
  stored.vSetHide(pRecord->bHide());
  (void)T_NAV_bSaveRoute(id != NG_NONE ? index : NG_NONE, &stored, FALSE);
  return id;
}

// ------------------------------------------------------------ a group and its content
namespace {

// Groups copied inside one another at most this deep: a parent cycle from
// a damaged tree never recurses without end.
constexpr int kCopyDepth = 32;

// A route converted to the side: an identical stored route, else a new one
// (none when the table is full); *pbAdded tells which.
U16 u16ConvertedRoute(U16 u16Id, BOOLEAN bNotShared, bool* pbAdded) {
  *pbAdded = false;
  const ROUTE* src = NG_pRoute(u16Id);
  if (src == nullptr) return NG_NONE;
  ROUTE r = *src;
  r.vSetRtNotShared(bNotShared);
  const U32 n = r.nCount();
  if (n >= 1 && n <= NAV_ROUTE_POINTS) {
    for (U32 i = 0; i < n; ++i) {
      const U16 p = r.anWaypoint[i];
      if ((p & 0xC000) == 0 && (p & 0x0FFF) < NAV_WAYPOINTS) r.anWaypoint[i] = NG_u16ConvertedWaypoint(p, bNotShared);
    }
  }
  T_NAV_vActivateUpdateHideStatus();
  const U16 same = T_NAV_u16FindRoute(&r);
  if (same < NAV_ROUTES) return (U16)(same | 0x8800);
  const U16 index = T_NAV_nAddRoute(&r);
  if (index >= NAV_ROUTES) return NG_NONE;
  *pbAdded = true;
  return (U16)(index | 0x8800);
}

U16 u16CopyGroup(U16 u16Source, U16 u16Parent, BOOLEAN bNotShared, int nDepth) {
  const GROUP_HEADER* src = NG_pHeader(u16Source);
  if (src == nullptr || nDepth > kCopyDepth) return NG_NONE;
  GROUP_HEADER h;
  memset(&h, 0, sizeof h);
  h.vSetStatus(WP_STATUS_GROUP_HEADER);
  h.vSetHide(src->bHide());
  h.vSetWpNotShared(bNotShared);
  h.u8Icon = src->u8Icon;
  h.u32DateTime = src->u32DateTime;
  h.u16ParentIndex = u16Parent;
  h.u16FirstBodyIndex = NG_NONE;
  memcpy(h.sName, src->sName, sizeof h.sName);
  const U16 first = src->u16FirstBodyIndex;
  const U16 created = T_NAV_GROUP_DATA_nNewGroup(&h);
  if (created == NG_NONE) return NG_NONE;
  if (u16Source == T_NAV_GROUP_DATA_nGetDefaultGroup()) (void)T_NAV_GROUP_DATA_bSetDefaultGroup(created);
  (void)T_NAV_GROUP_DATA_bAddLink(u16Parent, created);
  U32 steps = 0;
  for (U16 body = first; steps < NG_UPWARD_WALK_LIMIT; ++steps) {
    const GROUP_BODY* b = NG_pBody(body);
    if (b == nullptr) break;
    const GROUP_BODY links = *b;  // the adds below may move slots
    for (int k = 0; k < 12; ++k) {
      const U16 item = links.u16Item[k];
      switch (NG_eKind(item)) {
        case NG_KIND_WAYPOINT: {
          const U16 w = NG_u16ConvertedWaypoint(item, bNotShared);
          if (w != NG_NONE) (void)T_NAV_GROUP_DATA_bAddLink(created, w);
          break;
        }
        case NG_KIND_GROUP:
          (void)u16CopyGroup(item, created, bNotShared, nDepth + 1);
          break;
        case NG_KIND_TRACK: {
          const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NG_u16TrackIndex(item));
          if (t != nullptr && t->u16Count != 0) (void)T_NAV_GROUP_DATA_bAddLink(created, item);
          break;
        }
        case NG_KIND_STERNIX:
          if (const STERNIX_HEADER* x = T_NAV_pGetSternixHeader((U32)(item & 0x003F))) {
            if (x->nCount != 0) (void)T_NAV_GROUP_DATA_bAddLink(created, item);
          }
          break;
        case NG_KIND_ROUTE: {
          bool bAdded = false;
          const U16 r = u16ConvertedRoute(item, bNotShared, &bAdded);
          if (r != NG_NONE && T_NAV_GROUP_DATA_bAddLink(created, r) && bAdded) {
            ROUTE copy = *T_NAV_pGetRoute(NG_u16RouteIndex(r));
            (void)T_NAV_bSaveRoute(NG_u16RouteIndex(r), &copy, FALSE);
          }
          break;
        }
        default:
          break;
      }
    }
    body = links.u16NextIndex;
  }
  return created;
}

}  // namespace

U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 u16Source, U16 u16Parent, BOOLEAN bNotShared) {
  NG_LOCK lock;
  return u16CopyGroup(u16Source, u16Parent, bNotShared, 0);
}
