// The selection copy of an export: the selected items with everything they
// contain, copied into the selection data space under a root of their own.
#include <string.h>

#include <algorithm>
#include <vector>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data_export.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// Alias for the store's "no item" id, used both as the end-of-chain marker and as the failure
// result of the add calls.
constexpr U16 NONE = NAV_NONE_ID;
// The export list is a 2-byte count followed by 2-byte ids, so this size holds (6002 - 2) / 2 =
// 3000 ids, the same bound that caps the count read from the list.
constexpr size_t SELECTION_LIST_SIZE = 6002;
// Limits how deep bCopyGroup may descend, so a group chain that contains itself cannot recurse
// without end.
constexpr int COPY_DEPTH_LIMIT = 64;

// Scoped holder of RES_NAV_DATA. Copying is deleted so that each lock taken is released exactly
// once, when the scope ends.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// A store waypoint id has its top two bits clear and a slot in 0..NAV_WAYPOINTS-1. For example,
// 0x0005 passes when the table has more than 5 slots, while 0x4005 fails on the top bits.
bool bStoreWaypointId(U16 id) { return (id & 0xC000) == 0 && (id & 0x0FFF) <= NAV_WAYPOINTS - 1; }

// The copy of a store waypoint: permanent unless man overboard, shared.
WAYPOINT tWaypointCopy(const WAYPOINT& w) {
  // The copy starts zeroed, so every flag not set below, including the not-shared flag, is clear,
  // and the copy comes out shared.
  WAYPOINT c{};
  c.vSetStatus(w.u8Status() == WP_STATUS_MOB ? WP_STATUS_MOB : WP_STATUS_PERMANENT);
  c.vSetHide(w.bHide());
  c.u8Icon = w.u8Icon;
  c.u16Depth = w.u16Depth;
  c.u32DateTime = w.u32DateTime;
  c.pt = w.pt;
  memcpy(c.sName, w.sName, sizeof c.sName);
  return c;
}

// Declared ahead because bCopyGroup and vCopyItem call each other for nested groups.
void vCopyItem(NAV_DATA_SPACE* pSpace, U16 id, U16 target, int nDepth);

// Free slots and statuses above MOB, such as group slots, are not copied. The link into the target
// is made only when the space had room for the waypoint.
void vCopyWaypoint(NAV_DATA_SPACE* pSpace, U16 id, U16 target) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->u8Status() > WP_STATUS_MOB) return;
  const WAYPOINT c = tWaypointCopy(*w);
  const U16 at = T_NAV_nAddWaypointEX(pSpace, &c, FALSE);
  if (at != NONE) (void)T_NAV_GROUP_DATA_bAddLinkEX(pSpace, target, at);
}

// idx is the route's index, not its id. An empty route carrying only the hide flag, date and name
// is added first. Its points then arrive as links of waypoints into the route id, so the route's
// list is rebuilt inside the space.
void vCopyRoute(NAV_DATA_SPACE* pSpace, U16 idx, U16 target) {
  const ROUTE* r = T_NAV_pGetRoute(idx);
  if (r == nullptr) return;
  ROUTE n{};
  n.vSetHide(r->bHide());
  n.u32DateTime = r->u32DateTime;
  memcpy(n.sName, r->sName, sizeof n.sName);
  const U16 at = T_NAV_nAddRouteEX(pSpace, &n);
  const U16 rid = at < NAV_ROUTES ? NAV_u16MakeRouteId(at) : NONE;
  (void)T_NAV_GROUP_DATA_bAddLinkEX(pSpace, target, rid);
  // The count is clamped so that a damaged count cannot read past anWaypoint.
  const U32 count = std::min<U32>(r->nCount(), NAV_ROUTE_POINTS);
  for (U32 j = 0; j < count; ++j) {
    const U16 wid = r->anWaypoint[j];
    // Only ids in the plain waypoint range with a slot inside the table are looked up. Any other
    // list entry yields nullptr and is skipped.
    const WAYPOINT* w = wid < 0x4000 && (wid & 0x0FFF) <= NAV_WAYPOINTS - 1 ? T_NAV_TWR_pGetWaypoint(wid) : nullptr;
    // Points are copied only for permanent or MOB waypoints, and only when the route itself got a
    // slot in the space.
    if (w != nullptr && (w->u8Status() == WP_STATUS_PERMANENT || w->u8Status() == WP_STATUS_MOB) && rid != NONE) {
      const WAYPOINT c = tWaypointCopy(*w);
      // An equal waypoint already in the space is reused, so a waypoint listed by several routes,
      // or already copied, appears only once.
      U16 sp = T_NAV_TWR_u16FindWaypointEX(pSpace, &c);
      if (sp == NONE) sp = T_NAV_nAddWaypointEX(pSpace, &c, FALSE);
      if (sp != NONE) (void)T_NAV_GROUP_DATA_bAddLinkEX(pSpace, rid, sp);
    }
    // For each list entry, the route as it now stands in the space is read and saved back through
    // T_NAV_vSaveRouteEX.
    if (ROUTE* made = T_NAV_pGetRouteEX(pSpace, at)) {
      ROUTE copy = *made;
      T_NAV_vSaveRouteEX(pSpace, at < NAV_ROUTES ? at : NONE, &copy, FALSE);
    }
  }
}

// Only tracks whose unit bits (mask 0x17C0) equal this unit's id are copied. Only the header is
// taken, and tracks with no points are left out.
void vCopyTrack(NAV_DATA_SPACE* pSpace, U16 id, U16 target) {
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  if ((id & 0x17C0) != unit) return;  // another unit's track stays behind
  const U16 idx = NAV_u16TrackIndex(id);
  const TRACK_HEADER* h = T_NAV_pGetTrackHeader(idx);
  if (h == nullptr || h->u16Count == 0) return;
  TRACK t;
  t.sHeader = *h;
  char acName[21] = {};
  // Twenty name bytes go into a 21-byte zeroed buffer, so the name stays terminated even when
  // sName is full.
  memcpy(acName, h->sName, 20);
  const U16 at = T_NAV_nAddTrackEX(pSpace, &t, h->u32DateTime, acName, FALSE, idx);
  (void)T_NAV_GROUP_DATA_bAddLinkEX(pSpace, target, at < NAV_TRACKS ? NAV_u16MakeTrackId(at, unit) : NONE);
}

// The copied header records its store index in u32MMCToSternixId. Headers with no points are
// skipped.
void vCopySternix(NAV_DATA_SPACE* pSpace, U16 id, U16 target) {
  const U16 idx = NAV_u16SternixIndex(id);
  STERNIX_HEADER* h = T_NAV_pGetSternixHeader((U32)idx);
  if (h == nullptr || h->nCount == 0) return;
  log_me("Adding Sternix %d to NavDataStore", (int)idx);
  STERNIX_HEADER c = *h;
  c.u32MMCToSternixId = idx;
  const U16 at = T_NAV_nAddSternixHeaderEX(pSpace, &c, FALSE);
  if (at != NONE) (void)T_NAV_GROUP_DATA_bAddLinkEX(pSpace, target, NAV_u16MakeSternixId(at));
}

// Adds a new header under target, links it, then copies every item in the store group's body chain
// one level deeper. The result is that of linking the header, not of the items. FALSE is returned
// when the slot is missing or not a header, when the depth passes 64, or when the space has no
// room.
BOOLEAN bCopyGroup(NAV_DATA_SPACE* pSpace, U16 u16StoreGroup, U16 target, int nDepth) {
  const GROUP_SLOT* g = T_NAV_pGetGroupSlot(u16StoreGroup);
  if (g == nullptr || g->tHeader.u8Status() != WP_STATUS_GROUP_HEADER || nDepth > COPY_DEPTH_LIMIT) return FALSE;
  GROUP_HEADER h{};
  h.vSetStatus(WP_STATUS_GROUP_HEADER);
  h.vSetHide(g->tHeader.bHide());
  h.u8Icon = g->tHeader.u8Icon;
  h.u32DateTime = g->tHeader.u32DateTime;
  h.u16ParentIndex = target;
  // The new group starts with no body; the links made for its items fill it.
  h.u16FirstBodyIndex = NONE;
  memcpy(h.sName, g->tHeader.sName, sizeof h.sName);
  const U16 local = T_NAV_GROUP_DATA_nNewGroupEX(pSpace, &h);
  if (local == NONE) return FALSE;
  BOOLEAN bLast = T_NAV_GROUP_DATA_bAddLinkEX(pSpace, target, local);
  // Body ids already visited are kept in met. Meeting one again stops the walk, so a looping chain
  // visits each body only once.
  std::vector<U16> met;  // a damaged chain ends the walk
  U16 next = g->tHeader.u16FirstBodyIndex;
  while (next != NONE) {
    const GROUP_SLOT* b = T_NAV_pGetGroupSlot(next);
    if (b == nullptr || b->tBody.u8Status() != WP_STATUS_GROUP_BODY) break;
    if (std::find(met.begin(), met.end(), next) != met.end()) break;
    met.push_back(next);
    const GROUP_BODY body = b->tBody;
    for (U16 e : body.u16Item) vCopyItem(pSpace, e, local, nDepth + 1);
    next = body.u16NextIndex;
  }
  return bLast;
}

// Dispatches on the id's bit pattern. A group is 0xC000 plus a slot (0xC002 is slot 2). A route is
// 0x8800 plus an index (0x8803 is route 3). A track is 0x8000 with bit 11 clear and its index in
// the low 6 bits. A sternix matches 0x4C00 under mask 0xCE00. Ids that match no pattern are
// ignored.
void vCopyItem(NAV_DATA_SPACE* pSpace, U16 id, U16 target, int nDepth) {
  if (id == NONE) return;
  if ((id & 0xC000) == 0xC000 && (id & 0x3000) == 0 && (id & 0x0FFF) <= NAV_WAYPOINTS - 1) {
    (void)bCopyGroup(pSpace, id, target, nDepth);
  } else if (bStoreWaypointId(id)) {
    vCopyWaypoint(pSpace, id, target);
  } else if ((id & 0xC800) == 0x8800 && (id & 0x07FF) <= NAV_ROUTES - 1) {
    vCopyRoute(pSpace, (U16)(id & 0x07FF), target);
  } else if ((id & 0xC800) == 0x8000 && (id & 0x003F) <= NAV_TRACKS - 1) {
    vCopyTrack(pSpace, id, target);
  } else if ((id & 0xCE00) == 0x4C00 && (id & 0x01FF) <= NAV_STERNIXS - 1) {
    vCopySternix(pSpace, id, target);
  }
}

}  // namespace

// Builds a root group in the space, then copies each listed id under it. The root is made first so
// every item has a parent. Nothing happens without the space's waypoint table or the list.
void NAV_DATA_vCopyListToSpace(NAV_DATA_SPACE* pSpace, const U8* pu8List) {
  if (pSpace == nullptr || pSpace->pWaypoint == nullptr || pu8List == nullptr) return;
  NavLock lock;
  // The root at the live root's slot, so that the data space's links take
  // the root's shared and locked parts as the live ones do.
  const U16 root = T_NAV_GROUP_DATA_vGetRootGroupIndex();
  if (!NAV_bIsGroupId(root)) return;
  GROUP_SLOT rs{};
  rs.tHeader.vSetStatus(WP_STATUS_GROUP_HEADER);
  rs.tHeader.u8Icon = 1;
  rs.tHeader.u16ParentIndex = NONE;
  rs.tHeader.u16FirstBodyIndex = NONE;
  strncpy(rs.tHeader.sName, NAV_GROUP_apcHome[nCurrentLanguage()], sizeof rs.tHeader.sName);
  // If the root cannot be placed, nothing is copied.
  if (!T_NAV_bSetGroupSlotEX(pSpace, root, &rs)) return;
  // The last group slot receives a body flagged not shared, to mirror the live root's locked part.
  GROUP_SLOT locked{};
  locked.tBody.vSetStatus(WP_STATUS_GROUP_BODY);
  locked.tBody.vSetWpNotShared(TRUE);
  locked.tBody.u16NextIndex = NONE;
  for (U16& e : locked.tBody.u16Item) e = NONE;
  (void)T_NAV_bSetGroupSlotEX(pSpace, NAV_u16MakeGroupId(NAV_WAYPOINTS - 1), &locked);
  // The shared body is chained to 0xCFFF, the value the data-space code names ROOT_LOCKED. The
  // root header is then re-read and rewritten so its first body is this shared body. If allocation
  // fails, the root keeps no body.
  const U16 body = T_NAV_nAllocGroupSlotEX(pSpace, FALSE);
  if (body != NONE) {
    GROUP_SLOT shared{};
    shared.tBody.vSetStatus(WP_STATUS_GROUP_BODY);
    shared.tBody.u16NextIndex = 0xCFFF;
    for (U16& e : shared.tBody.u16Item) e = NONE;
    (void)T_NAV_bSetGroupSlotEX(pSpace, body, &shared);
    GROUP_SLOT header = *T_NAV_pGetGroupSlotEX(pSpace, root);
    header.tHeader.u16FirstBodyIndex = body;
    (void)T_NAV_bSetGroupSlotEX(pSpace, root, &header);
  }
  U16 count = 0;
  // The count and the ids are read with memcpy because the list is a plain byte buffer with no
  // alignment.
  memcpy(&count, pu8List, sizeof count);
  count = std::min<U16>(count, (U16)((SELECTION_LIST_SIZE - 2) / 2));
  for (U16 i = 0; i < count; ++i) {
    U16 id;
    memcpy(&id, pu8List + 2 + 2 * i, sizeof id);
    vCopyItem(pSpace, id, root, 0);
  }
}

// The list is zeroed before the export, so an export that writes nothing leaves a count of 0 and
// nothing is copied. If the allocation fails, the call does nothing.
void T_NAV_DATA_vCopySelectedBufferSegment(NAV_DATA_SPACE* pSpace) {
  U8* list = (U8*)H_MEMORY_pvMalloc(SELECTION_LIST_SIZE);
  if (list == nullptr) return;
  memset(list, 0, SELECTION_LIST_SIZE);
  T_NAV_GROUP_vExportSelectedDataItems(list);
  NAV_DATA_vCopyListToSpace(pSpace, list);
  H_MEMORY_vFree(list);
}

// Copies one store group under u16TargetGroup while holding RES_NAV_DATA, which bCopyGroup does
// not take itself. The result is bCopyGroup's.
BOOLEAN T_NAV_DATA_vCopySelectedGroupBufferSegment(NAV_DATA_SPACE* pSpace, U16 u16StoreGroup, U16 u16TargetGroup) {
  NavLock lock;
  return bCopyGroup(pSpace, u16StoreGroup, u16TargetGroup, 0);
}
