// Data spaces, the import buffer and the exchange of the shared part of
// the store.
#include "source/navstore/t_nav_data_space.h"

#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"

namespace {

constexpr U16 NONE = NAV_NONE_ID;
// T_NAV_pGetGroupSlotFromMMC maps this id to the import buffer's current max used slot instead of
// to slot 0xFFF.
constexpr U16 ROOT_LOCKED = 0xCFFF;

// Scoped holder of RES_NAV_DATA; copying is deleted so that each lock is released once.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// The selection space lives on the heap. It is null until T_NAV_vInitializeNavDataBuffer publishes
// it and again after T_NAV_vFreeNavDataBuffer.
NAV_DATA_SPACE* s_pSelectNavData = nullptr;
// The import space owns no memory. Its table pointers are re-aimed at the card-side tables on
// every T_NAV_pGetImportDataSpace call.
NAV_DATA_SPACE s_ImportSpace{};

bool bIsGroupSlotStatus(U8 s) {
  return s == WP_STATUS_GROUP_HEADER || s == WP_STATUS_GROUP_BODY || s == WP_STATUS_GROUP_TAKEN;
}

// The root rule: a group header named "Home" in the current language (its
// first 12 characters) without a parent.
bool bIsRootByName(const WAYPOINT& w) {
  // A group slot shares a waypoint slot's storage, so a header is read through the waypoint.
  if (w.u8Status() != WP_STATUS_GROUP_HEADER) return false;
  const GROUP_HEADER& h = reinterpret_cast<const GROUP_HEADER&>(w);
  // The current-language name is zero-padded to 12 bytes, and all 12 are compared. So "Home"
  // matches only when sName holds "Home" followed by eight zero bytes; "Home2" does not match.
  char acHome[12] = {};
  strncpy(acHome, NAV_GROUP_apcHome[nCurrentLanguage()], sizeof acHome);
  return h.u16ParentIndex == NONE && memcmp(h.sName, acHome, sizeof acHome) == 0;
}

// Chained zlib CRC-32: pass 0 to start, or a previous result to continue.
U32 u32Crc(U32 crc, const void* p, size_t n) { return (U32)crc32(crc, (const Bytef*)p, (uInt)n); }

// A shared count is the highest shared index plus one, clamped to the table. A highest index of
// -1, meaning nothing is shared, gives 0.
S32 s32SharedWaypoints() { return std::clamp<S32>(T_NAV_s16GetMaxShareWaypointIndex() + 1, 0, NAV_WAYPOINTS); }
S32 s32SharedRoutes() { return std::clamp<S32>(T_NAV_s16GetMaxShareRouteIndex() + 1, 0, NAV_ROUTES); }

// Writes big-endian: vPutBe32(p, 0x12345678) stores 12 34 56 78.
void vPutBe16(U8* p, U16 v) {
  p[0] = (U8)(v >> 8);
  p[1] = (U8)v;
}
void vPutBe32(U8* p, U32 v) {
  vPutBe16(p, (U16)(v >> 16));
  vPutBe16(p + 2, (U16)v);
}

}  // namespace

// ------------------------------------------------------------ selection data space

void T_NAV_vInitializeNavDataBuffer(void) {
  // Any earlier selection space is freed first, so calling this twice does not leave the old
  // tables behind.
  T_NAV_vFreeNavDataBuffer();
  NAV_DATA_SPACE* s = (NAV_DATA_SPACE*)H_MEMORY_pvMalloc(sizeof(NAV_DATA_SPACE));
  if (s == nullptr) return;
  memset(s, 0, sizeof *s);
  auto alloc = [](size_t n) {
    void* p = H_MEMORY_pvMalloc(n);
    if (p != nullptr) memset(p, 0, n);
    return p;
  };
  s->pTrackHeader = (TRACK_HEADER*)alloc(sizeof(TRACK_HEADER) * NAV_TRACKS);
  s->pWaypoint = (WAYPOINT*)alloc(sizeof(WAYPOINT) * NAV_WAYPOINTS);
  s->pRoute = (ROUTE*)alloc(sizeof(ROUTE) * NAV_ROUTES);
  s->pSternixHeader = (STERNIX_HEADER*)alloc(sizeof(STERNIX_HEADER) * NAV_STERNIXS);
  if (s->pSternixHeader == nullptr)
    log_me("IntializeNavData Buffer - Memory Allocation for pSternixHeader failed");
  // A table that could not be had has no capacity, so nothing works through it.
  s->u16TrackCount = s->pTrackHeader != nullptr ? NAV_TRACKS : 0;
  s->u16WaypointCount = s->pWaypoint != nullptr ? NAV_WAYPOINTS : 0;
  s->u16RouteCount = s->pRoute != nullptr ? NAV_ROUTES : 0;
  s->u16SternixCount = s->pSternixHeader != nullptr ? NAV_STERNIXS : 0;
  // The space is published only after its tables are set up.
  s_pSelectNavData = s;
}

void T_NAV_vFreeNavDataBuffer(void) {
  // The global pointer is cleared before the tables are freed, so a later
  // T_NAV_nGetSelectNavDataSpace returns null rather than freed memory.
  NAV_DATA_SPACE* s = s_pSelectNavData;
  if (s == nullptr) return;
  s_pSelectNavData = nullptr;
  for (void* p : {(void*)s->pTrackHeader, (void*)s->pWaypoint, (void*)s->pRoute, (void*)s->pSternixHeader})
    if (p != nullptr) H_MEMORY_vFree(p);
  s->u16TrackCount = s->u16WaypointCount = s->u16RouteCount = s->u16SternixCount = 0;
  H_MEMORY_vFree(s);
}

NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace(void) { return s_pSelectNavData; }

// ------------------------------------------------------------ import buffer

NAV_DATA_SPACE* T_NAV_pGetImportDataSpace(void) {
  // All four counts are always full capacity, whatever the card read filled in.
  s_ImportSpace.pWaypoint = T_NAV_pGetWaypointDataSpaceOnMMC();
  s_ImportSpace.pRoute = T_NAV_pGetRouteDataSpaceOnMMC();
  s_ImportSpace.pTrackHeader = T_NAV_pGetTrackHeaderFromMMC(0);
  s_ImportSpace.pSternixHeader = T_NAV_pGetSternixHeaderFromMMC(0);
  s_ImportSpace.u16WaypointCount = NAV_WAYPOINTS;
  s_ImportSpace.u16RouteCount = NAV_ROUTES;
  s_ImportSpace.u16TrackCount = NAV_TRACKS;
  s_ImportSpace.u16SternixCount = NAV_STERNIXS;
  return &s_ImportSpace;
}

// Zeroes the four card-side tables and resets the max used waypoint index to 0. It relies on
// T_NAV_pGetImportDataSpace returning non-null tables.
void T_NAV_vInitializeImportingBuffer(void) {
  NAV_DATA_SPACE* s = T_NAV_pGetImportDataSpace();
  memset(s->pWaypoint, 0, sizeof(WAYPOINT) * NAV_WAYPOINTS);
  memset(s->pRoute, 0, sizeof(ROUTE) * NAV_ROUTES);
  memset(s->pTrackHeader, 0, sizeof(TRACK_HEADER) * NAV_TRACKS);
  memset(s->pSternixHeader, 0, sizeof(STERNIX_HEADER) * NAV_STERNIXS);
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(0);
}

void T_NAV_vFreeImportingBuffer(void) {
  // The buffer's tables are fixed; released means emptied.
  T_NAV_vInitializeImportingBuffer();
}

// Only a group header or body slot is accepted. It goes into import slot 0, and the max used index
// becomes at least 1 so the next group added lands after it. Returns 0, or NONE for any other
// status. The flag is unused.
U16 T_NAV_nReplaceRootGroup(const WAYPOINT* pSlot, BOOLEAN) {
  if (pSlot == nullptr) return NONE;
  const U8 st = pSlot->u8Status();
  if (st != WP_STATUS_GROUP_HEADER && st != WP_STATUS_GROUP_BODY) return NONE;
  *T_NAV_pGetWaypointFromMMC(0) = *pSlot;
  if (T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC() < 1) T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(1);
  return 0;
}
U16 T_NAV_u16ReplaceRootGroup(const WAYPOINT* pSlot, BOOLEAN bImport) { return T_NAV_nReplaceRootGroup(pSlot, bImport); }

// Writes the slot at the current max used index and returns that index. The index itself is left
// unchanged.
U16 T_NAV_nAddGroupFromMMC(const WAYPOINT* pSlot, BOOLEAN) {
  const S32 index = T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC();
  if (pSlot == nullptr || index < 0 || index >= (S32)NAV_WAYPOINTS) return NONE;
  *T_NAV_pGetWaypointFromMMC((U16)index) = *pSlot;
  return (U16)index;
}
U16 T_NAV_u16GroupAddFromMMC(const WAYPOINT* pSlot, BOOLEAN bImport) { return T_NAV_nAddGroupFromMMC(pSlot, bImport); }

// Maps a group id to its import-buffer slot and returns the slot only when it holds a group
// header, body or taken status.
GROUP_SLOT* T_NAV_pGetGroupSlotFromMMC(U16 u16GroupId) {
  if (!NAV_bIsGroupId(u16GroupId)) return nullptr;
  const S32 slot = u16GroupId == ROOT_LOCKED ? T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC() : (S32)(u16GroupId & 0x0FFF);
  if (slot < 0 || slot >= (S32)NAV_WAYPOINTS) return nullptr;
  WAYPOINT* w = T_NAV_pGetWaypointFromMMC((U16)slot);
  return bIsGroupSlotStatus(w->u8Status()) ? reinterpret_cast<GROUP_SLOT*>(w) : nullptr;
}

// Returns the first import slot that meets the root rule, or null.
GROUP_SLOT* T_NAV_pGetRootSlotFromMMC(void) {
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    WAYPOINT* w = T_NAV_pGetWaypointFromMMC(s);
    if (bIsRootByName(*w)) return reinterpret_cast<GROUP_SLOT*>(w);
  }
  return nullptr;
}

// Same search over a data space, bounded by both its count and the table size. It returns the
// root's group id, or NONE.
U16 T_NAV_vGetRootGroupIDEx(NAV_DATA_SPACE* pSpace) {
  if (pSpace == nullptr || pSpace->pWaypoint == nullptr) return NONE;
  for (U16 s = 0; s < pSpace->u16WaypointCount && s < NAV_WAYPOINTS; ++s)
    if (bIsRootByName(pSpace->pWaypoint[s])) return NAV_u16MakeGroupId(s);
  return NONE;
}

GROUP_SLOT* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pSpace) {
  const U16 id = T_NAV_vGetRootGroupIDEx(pSpace);
  return id == NONE ? nullptr : reinterpret_cast<GROUP_SLOT*>(&pSpace->pWaypoint[NAV_u16GroupSlot(id)]);
}

// ------------------------------------------------------------ exchange of the shared part

namespace {

// Network forms of n slots of table 0 and of m routes, one after the other.
void vNetworkRecords(S32 n, S32 m, std::vector<U8>& out) {
  out.resize((size_t)n * sizeof(WAYPOINT) + (size_t)m * sizeof(ROUTE));
  U8* p = out.data();
  for (S32 s = 0; s < n; ++s, p += sizeof(WAYPOINT)) {
    memcpy(p, T_NAV_TWR_pGetWaypoint((U16)s), sizeof(WAYPOINT));
    T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_WAYPOINT, p);
  }
  for (S32 r = 0; r < m; ++r, p += sizeof(ROUTE)) {
    memcpy(p, T_NAV_pGetRoute((U16)r), sizeof(ROUTE));
    T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_ROUTE, p);
  }
}

}  // namespace

// CRC of every waypoint and route slot in network form.
U32 T_NAV_u32HashAllNavData(void) {
  NavLock lock;
  std::vector<U8> b;
  vNetworkRecords(NAV_WAYPOINTS, NAV_ROUTES, b);
  return u32Crc(0, b.data(), b.size());
}

// CRC of only the shared leading slots, in the same form that T_NAV_pGetGroupNavData sends.
U32 T_NAV_u32HashAllSharedNavData(void) {
  NavLock lock;
  std::vector<U8> b;
  vNetworkRecords(s32SharedWaypoints(), s32SharedRoutes(), b);
  return u32Crc(0, b.data(), b.size());
}

// The length comes from the local shared counts. The received bytes give the same CRC as the
// sender only when both sides count the same shared slots.
U32 T_NAV_u32HashAllSharedNavDataInBuffer(const U8* pu8Data) {
  if (pu8Data == nullptr) return 0;
  const size_t n = (size_t)s32SharedWaypoints() * sizeof(WAYPOINT) + (size_t)s32SharedRoutes() * sizeof(ROUTE);
  return u32Crc(0, pu8Data, n);
}

// Sync header layout: a CRC-32 of the records, the waypoint count and the route count (all
// big-endian), then two zero words. The records follow at NAV_SYNC_HEADER_SIZE. Returns the byte
// after the last record. The caller sizes the buffer and holds the lock; this function takes none.
U8* T_NAV_pGetGroupNavData(U8* pu8Buffer) {
  if (pu8Buffer == nullptr) return nullptr;
  const S32 n = s32SharedWaypoints(), m = s32SharedRoutes();
  std::vector<U8> b;
  vNetworkRecords(n, m, b);
  vPutBe32(pu8Buffer, u32Crc(0, b.data(), b.size()));
  vPutBe16(pu8Buffer + 4, (U16)n);
  vPutBe16(pu8Buffer + 6, (U16)m);
  vPutBe16(pu8Buffer + 8, 0);
  vPutBe16(pu8Buffer + 10, 0);
  if (!b.empty()) memcpy(pu8Buffer + NAV_SYNC_HEADER_SIZE, b.data(), b.size());
  return pu8Buffer + NAV_SYNC_HEADER_SIZE + b.size();
}

U8* T_NAV_pBufferSendSyncedGroupNavDataToConjunx(U8* pu8Buffer) {
  NavLock lock;
  return T_NAV_pGetGroupNavData(pu8Buffer);
}
U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* pu8Buffer) { return T_NAV_pBufferSendSyncedGroupNavDataToConjunx(pu8Buffer); }

// Records are converted to host order in place, so the caller's buffers change. Each record is
// copied into the store and saved.
void T_NAV_vStoreAllSyncedGroupNavDataReceived(U8* pu8Waypoints, U16 u16Waypoints, U8* pu8Routes, U16 u16Routes) {
  NavLock lock;
  const U16 n = std::min<U16>(u16Waypoints, NAV_WAYPOINTS), m = std::min<U16>(u16Routes, NAV_ROUTES);
  for (U16 i = 0; i < n && pu8Waypoints != nullptr; ++i) {
    U8* p = pu8Waypoints + (size_t)i * sizeof(WAYPOINT);
    T_NAV_DATA_vGNDBigEndianToHost(3, NAV_DATA_WAYPOINT, p);
    WAYPOINT* w = T_NAV_TWR_pGetWaypoint(i);
    memcpy(w, p, sizeof *w);
    T_NAV_NVRAM_vSaveWaypoint(w, i, FALSE);
  }
  // Local shared slots past the received count are cleared and deleted. For example, with 10
  // shared locally and 7 received, slots 7 to 9 are emptied.
  for (S32 i = n; i < s32SharedWaypoints(); ++i) {
    memset(T_NAV_TWR_pGetWaypoint((U16)i), 0, sizeof(WAYPOINT));
    T_NAV_NVRAM_vDeleteWaypoint((U16)i, FALSE);
  }
  for (U16 j = 0; j < m && pu8Routes != nullptr; ++j) {
    U8* p = pu8Routes + (size_t)j * sizeof(ROUTE);
    T_NAV_DATA_vGNDBigEndianToHost(3, NAV_DATA_ROUTE, p);
    ROUTE* r = T_NAV_pGetRoute(j);
    memcpy(r, p, sizeof *r);
    // A received count never exceeds the route's list.
    if (r->nCount() > NAV_ROUTE_POINTS) r->vSetCount(NAV_ROUTE_POINTS);
    T_NAV_NVRAM_vSaveRoute(r, j, FALSE);
    *T_NAV_pGetOldRoute(j) = *r;
  }
  for (S32 j = m; j < s32SharedRoutes(); ++j) {
    memset(T_NAV_pGetRoute((U16)j), 0, sizeof(ROUTE));
    T_NAV_NVRAM_vDeleteRoute((U16)j, FALSE);
    if (ROUTE* old = T_NAV_pGetOldRoute((U16)j)) memset(old, 0, sizeof *old);
  }
}

// Refused when the space's count reaches the first locked index. With a locked waypoint at 50, a
// space of 50 waypoints returns FALSE, so locked slots are never overwritten. A negative minimum
// means nothing is locked.
BOOLEAN T_NAV_bReplaceSharedNavDataSpace(NAV_DATA_SPACE* pSpace) {
  NavLock lock;
  if (pSpace == nullptr || pSpace->pWaypoint == nullptr || pSpace->u16WaypointCount == 0) return FALSE;
  const S32 minLockW = T_NAV_s16GetMinLockWaypointIndex(), minLockR = T_NAV_s16GetMinLockRouteIndex();
  if (minLockW >= 0 && pSpace->u16WaypointCount >= minLockW) return FALSE;
  if (minLockR >= 0 && pSpace->pRoute != nullptr && pSpace->u16RouteCount >= minLockR) return FALSE;
  const U16 n = std::min<U16>(pSpace->u16WaypointCount, NAV_WAYPOINTS);
  for (U16 i = 0; i < n; ++i) {
    WAYPOINT* w = T_NAV_TWR_pGetWaypoint(i);
    *w = pSpace->pWaypoint[i];
    // Free slots are copied over the store but not saved.
    if (w->u8Status() != WP_STATUS_FREE) T_NAV_NVRAM_vSaveWaypoint(w, i, FALSE);
  }
  if (pSpace->pRoute != nullptr && pSpace->u16RouteCount != 0) {
    const U16 m = std::min<U16>(pSpace->u16RouteCount, NAV_ROUTES);
    for (U16 j = 0; j < m; ++j) {
      ROUTE* r = T_NAV_pGetRoute(j);
      *r = pSpace->pRoute[j];
      if (r->nCount() > NAV_ROUTE_POINTS) r->vSetCount(NAV_ROUTE_POINTS);
      // Routes with no date are copied but neither saved nor mirrored into the old-route copy.
      if (r->u32DateTime != 0) {
        T_NAV_NVRAM_vSaveRoute(r, j, FALSE);
        *T_NAV_pGetOldRoute(j) = *r;
      }
    }
  }
  // The share/lock bookkeeping follows the new tables.
  T_NAV_TWR_vHashWaypoints();
  T_NAV_TWR_vHashRoutes();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  return TRUE;
}

namespace {

// Limits how deep bMerge descends into nested groups.
constexpr int MERGE_DEPTH_LIMIT = 64;

// A copy of a received waypoint (status 1 or 3) as a new local waypoint, or
// an equal one the store holds: its id, 0xFFFF when there is no room.
U16 u16LocalWaypoint(const WAYPOINT& w, bool bKeepShare) {
  WAYPOINT c{};
  c.vSetStatus(w.u8Status() == WP_STATUS_MOB ? WP_STATUS_MOB : WP_STATUS_PERMANENT);
  c.vSetHide(w.bHide());
  c.vSetWpNotShared(bKeepShare ? w.bWpNotShared() : FALSE);
  c.u8Icon = w.u8Icon;
  c.u16Depth = w.u16Depth;
  c.u32DateTime = w.u32DateTime;
  c.pt = w.pt;
  memcpy(c.sName, w.sName, sizeof c.sName);
  const U16 found = T_NAV_TWR_u16FindWaypoint(&c);
  if (found != NONE) return found;
  return T_NAV_TWR_nAddWaypoint(&c, TRUE);
}

// Walks the space group's body chain and adds every shared item the store lacks under u16Parent.
// It returns false only when the store runs out of room for a waypoint, group or route. Headers
// marked not shared, and depths past the limit, count as done.
bool bMerge(NAV_DATA_SPACE* pSpace, const GROUP_HEADER* pHeader, U16 u16Parent, int nDepth) {
  if (pHeader == nullptr || pHeader->bWpNotShared()) return true;
  if (nDepth > MERGE_DEPTH_LIMIT) return true;
  std::vector<U16> met;
  U16 next = pHeader->u16FirstBodyIndex;
  while (next != NONE) {
    const GROUP_SLOT* b = T_NAV_pGetGroupSlotEX(pSpace, next);
    if (b == nullptr || b->tBody.u8Status() != WP_STATUS_GROUP_BODY) break;
    const U16 slot = NAV_u16GroupSlot(next);
    if (std::find(met.begin(), met.end(), slot) != met.end()) break;
    met.push_back(slot);
    for (U16 e : b->tBody.u16Item) {
      if (e == NONE) continue;
      // A plain waypoint id whose slot lies inside the table.
      if ((e & 0xC000) == 0 && (e & 0x0FFF) < NAV_WAYPOINTS) {
        const WAYPOINT* w = T_NAV_pGetWaypointEX(pSpace, (U16)(e & 0x0FFF));
        if (w == nullptr || w->bWpNotShared() || (w->u8Status() != WP_STATUS_PERMANENT && w->u8Status() != WP_STATUS_MOB))
          continue;
        // The flag is cleared before the search because a merged copy is stored shared. A waypoint
        // already held, even one that was not shared in the space, is therefore skipped.
        WAYPOINT c = *w;
        c.vSetWpNotShared(FALSE);
        if (T_NAV_TWR_u16FindWaypoint(&c) != NONE) continue;
        const U16 id = u16LocalWaypoint(*w, false);
        if (id == NONE) return false;
        (void)T_NAV_GROUP_DATA_bAddLink(u16Parent, id);
      } else if (NAV_bIsGroupId(e)) {
        const GROUP_SLOT* g = T_NAV_pGetGroupSlotEX(pSpace, e);
        if (g == nullptr || g->tHeader.u8Status() != WP_STATUS_GROUP_HEADER || g->tHeader.bWpNotShared()) continue;
        // A group with the same header already under u16Parent is reused and merged into. A second
        // import only descends instead of adding groups.
        U16 local = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &g->tHeader, u16Parent);
        if (local == NONE) {
          GROUP_HEADER h{};
          h.vSetStatus(WP_STATUS_GROUP_HEADER);
          h.vSetHide(g->tHeader.bHide());
          h.u8Icon = g->tHeader.u8Icon;
          h.u32DateTime = g->tHeader.u32DateTime;
          h.u16ParentIndex = u16Parent;
          h.u16FirstBodyIndex = NONE;
          memcpy(h.sName, g->tHeader.sName, sizeof h.sName);
          local = T_NAV_GROUP_DATA_nNewGroup(&h);
          if (local == NONE) return false;
          (void)T_NAV_GROUP_DATA_bAddLink(u16Parent, local);
        }
        (void)bMerge(pSpace, &g->tHeader, local, nDepth + 1);
      } else if (NAV_bIsRouteId(e)) {
        const ROUTE* r = T_NAV_pGetRouteEX(pSpace, NAV_u16RouteIndex(e));
        // Routes are left out when not shared, undated, or carrying a count longer than a route
        // can hold.
        if (r == nullptr || r->bRtNotShared() || r->u32DateTime == 0 || r->nCount() > NAV_ROUTE_POINTS) continue;
        if (T_NAV_u16FindRouteEx(r, pSpace) != NONE) continue;
        ROUTE n{};
        // Only the hide and not-shared bits are kept. The count starts at zero, and the points are
        // added below as links.
        n.u32CountBits = r->u32CountBits & (RT_HIDE_BIT | RT_NOT_SHARED_BIT);
        n.u32DateTime = r->u32DateTime;
        memcpy(n.sName, r->sName, sizeof n.sName);
        const U16 idx = T_NAV_nAddRoute(&n);
        if (idx >= NAV_ROUTES) return false;
        const U16 rid = NAV_u16MakeRouteId(idx);
        // If the route cannot be linked under the parent, it stays in the store with no points.
        if (!T_NAV_GROUP_DATA_bAddLink(u16Parent, rid)) continue;
        for (U32 j = 0; j < r->nCount(); ++j) {
          const U16 wid = r->anWaypoint[j];
          const WAYPOINT* w = wid < 0x4000 ? T_NAV_pGetWaypointEX(pSpace, (U16)(wid & 0x0FFF)) : nullptr;
          if (w == nullptr || (w->u8Status() != WP_STATUS_PERMANENT && w->u8Status() != WP_STATUS_MOB)) continue;
          const U16 id = u16LocalWaypoint(*w, true);
          if (id != NONE) (void)T_NAV_GROUP_DATA_bAddLink(rid, id);
        }
        if (ROUTE* made = T_NAV_pGetRoute(idx)) {
          ROUTE copy = *made;
          (void)T_NAV_bSaveRoute(idx, &copy, FALSE);
        }
      } else if ((e & 0xC800) == 0x8000 && (e & 0x003F) < NAV_TRACKS &&
                 (e & 0x17C0) != T_NAV_GROUP_DATA_u16Getu7UnitID()) {
        (void)T_NAV_GROUP_DATA_bAddLink(u16Parent, e);
      }
    }
    // A body that names itself as next ends the walk.
    if (b->tBody.u16NextIndex == next) break;
    next = b->tBody.u16NextIndex;
  }
  return true;
}

}  // namespace

// Takes no lock; for callers that already hold RES_NAV_DATA.
BOOLEAN T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pSpace, const GROUP_HEADER* pHeader,
                                                       U16 u16ParentId) {
  return bMerge(pSpace, pHeader, u16ParentId, 0) ? TRUE : FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pSpace, const GROUP_HEADER* pHeader,
                                                     U16 u16ParentId) {
  NavLock lock;
  return T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(pSpace, pHeader, u16ParentId);
}

// Notes of the shared-data deletion.
namespace {
// Fills all 22 language entries with the same text.
#define NAV_SPACE_TEXT(name, text) \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, text, text, text}
NAV_SPACE_TEXT(Shared_WR_Deleted, "All shared waypoints and routes have been deleted.  All locked data remain.");

// Returns NONE when the key is absent; otherwise the stored value truncated to 16 bits.
U16 u16FetchId(FOURCHARID key) {
  U32 v = NONE;
  if (!H_DATABASE_bFetchU32(key, &v)) return NONE;
  return (U16)v;
}
}  // namespace

void T_NAV_TWR_vDeleteSharedNavData(void) {
  std::vector<U16> forgotten;
  {
    NavLock lock;
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    // Ids noted in the database under these four keys. Those among the deleted waypoints are
    // collected and forgotten after the lock is released.
    const U16 noted[4] = {u16FetchId(FCID("ICWP")), u16FetchId(FCID("CLWC")), u16FetchId(FCID("ITWP")),
                            u16FetchId(FCID("IGWP"))};
    // Locked routes keep their waypoints: they become locked.
    for (U16 i = 0; i < NAV_ROUTES; ++i) {
      const ROUTE* r = T_NAV_pGetRoute(i);
      if (r->nCount() == 0 || !r->bRtNotShared()) continue;
      for (U32 j = 0; j < std::min<U32>(r->nCount(), NAV_ROUTE_POINTS); ++j)
        if (NAV_bIsWaypointId(r->anWaypoint[j]) && T_NAV_TWR_bIsWaypointShared(r->anWaypoint[j]))
          T_NAV_vLockWaypoint(r->anWaypoint[j], FALSE);
    }
    const U16 root = T_NAV_GROUP_DATA_vGetRootGroupIndex();
    // Every shared route that has points or a date is removed from all groups under the root, then
    // deleted.
    for (U16 i = 0; i < NAV_ROUTES; ++i) {
      const ROUTE* r = T_NAV_pGetRoute(i);
      if ((r->nCount() == 0 && r->u32DateTime == 0) || r->bRtNotShared()) continue;
      T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, NAV_u16MakeRouteId(i));
      (void)T_NAV_bDeleteRoute(i, FALSE);
    }
    U_CONJUNX_vIncOfflineOperation();
    // Every shared permanent or MOB waypoint is removed from the groups and deleted. Locked ones,
    // including those just locked, remain.
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s);
      const U8 st = w->u8Status();
      if ((st != WP_STATUS_PERMANENT && st != WP_STATUS_MOB) || w->bWpNotShared()) continue;
      T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, s);
      (void)T_NAV_bDeleteWaypoint(s, FALSE);
      if (std::find(std::begin(noted), std::end(noted), s) != std::end(noted)) forgotten.push_back(s);
    }
    U_CONJUNX_vIncOfflineOperation();
    T_NAV_vSetNavUINote(Shared_WR_Deleted, nullptr, FALSE);
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    // Reports the whole waypoint range, 0 to NAV_WAYPOINTS, as edited to the network.
    T_NAV_NETWORK_vEditWaypoint(0, NAV_WAYPOINTS);
  }
  // The forget calls and the directory refresh run after the lock is released.
  for (U16 id : forgotten) T_NAV_vForgetDeletedWaypoint(id);
  T_NAV_GROUP_vRefreshDirectory();
}
