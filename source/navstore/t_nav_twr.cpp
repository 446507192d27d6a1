// The navigation data store's tables, waypoint store and route store (see
// t_nav_twr.h).
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_sternix.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/u_crc16.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/ls_sync.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/platform/platform.h"
#include "source/startup/startup_upcalls.h"

namespace {

// ------------------------------------------------------------ tables

WAYPOINT s_Waypoint[NAV_WAYPOINT_TABLES][NAV_WAYPOINTS];
// One past the highest used slot of each table; scans and the name counter stop there.
S32 s_nMaxUsedWaypointIndex[NAV_WAYPOINT_TABLES];
// Occupied slots per table, temporaries and taken group slots included.
S16 s_nWaypointsUsed[NAV_WAYPOINT_TABLES];
// Table-0 waypoints by side: a record without the not-shared bit counts as shared, one with it as
// locked.
S16 s_nNumberSharedWaypoints;
S16 s_nNumberLockedWaypoints;
// A CRC-16 of each table-0 slot, 0 for a slot that holds no waypoint; u16FindIdenticalLocal uses
// it to pick candidates.
U16 s_WaypointHashTable[NAV_WAYPOINTS];
ROUTE s_Route[NAV_ROUTES];
// The last stored state of each route, kept in step by every store and delete; T_NAV_pGetOldRoute
// hands it out.
ROUTE s_RouteBackup[NAV_ROUTES];
S16 s_nRoutesUsed;
S16 s_nNumberLockedRoutes;
U16 s_RouteHashTable[NAV_ROUTES];
TRACK_HEADER s_TrackHeader[NAV_TRACKS];
STERNIX s_Sternix[NAV_STERNIXS];

// Share/lock bookkeeping; the separators start at -1.
S32 s_nMaxShareWaypointIndex = -1;
// The lowest slot holding a locked item, or NAV_WAYPOINTS - 1 when a count finds none.
S32 s_nMinLockWaypointIndex = -1;
// Shared items fill table 0 from the low end and locked ones from the high end; the separator is
// the midpoint of the two bounds, so 120 and 2900 give 1510.
S32 s_nSeperateWaypointIndex = -1;
S16 s_nMaxShareRouteIndex = -1;
S16 s_nMinLockRouteIndex = -1;
S16 s_nSeperateRouteIndex = -1;
// While TRUE, new items take the first free slot from their end, and no bound or separator is
// kept.
BOOLEAN s_bDisableShareLockSeperator = FALSE;

// While TRUE, each stored waypoint add also writes its slot to CLWC.
BOOLEAN s_bTemporarilyEnableCLWCUpdateForAllModels = FALSE;

// The card import buffer.
WAYPOINT s_pWaypoint_MMC[NAV_WAYPOINTS];
ROUTE s_pRoute_MMC[NAV_ROUTES];
// The slot the next card-import waypoint is written to, set through
// T_NAV_TWR_vSetMaxUsedWaypointIndexMMC.
S32 s_nMaxUsedWaypointIndex_MMC;

// The copy of the shared parts kept by the backup.
std::vector<WAYPOINT> s_BackupWaypoints;
std::vector<ROUTE> s_BackupRoutes;
// Only one backup exists at a time; a second backup call is refused until a restore clears it.
bool s_bBackupPresent = false;

// Slots kept clear on either side of the waypoint separator.
constexpr S32 SEPARATOR_MARGIN = 6;
// SWID, the counter behind default waypoint names, is never raised above this.
constexpr S32 MAX_WAYPOINT_COUNTER = 99999;
constexpr U16 HIGHEST_WAYPOINT_SLOT = NAV_WAYPOINTS - 2;  // 2999 is only a locked group slot

// Holds RES_NAV_DATA for a scope.
struct NavLock {
  // Functions here nest their locks (T_NAV_TWR_nAddWaypoint holds the mutex while
  // T_NAV_u16WaypointAdd takes it again), so it must allow recursion, as the sternix header says
  // it does.
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// Permanent and MOB waypoints are written to flash; a temporary one lives in memory only.
bool bIsStoredStatus(U8 s) { return s == WP_STATUS_PERMANENT || s == WP_STATUS_MOB; }
bool bIsWaypointStatus(U8 s) { return s == WP_STATUS_PERMANENT || s == WP_STATUS_TEMPORARY || s == WP_STATUS_MOB; }
// A route slot is in use when it has points or a date, so a dated empty route still holds its
// slot.
bool bRouteUsed(const ROUTE& r) { return r.nCount() != 0 || r.u32DateTime != 0; }

// A slot of table 0 for an id without table bits, else null.
WAYPOINT* pLocal(U16 u16Id) {
  // An id with any bit of the top nibble set (another table or another item kind) is refused, as
  // is a slot past the table.
  if (u16Id == NAV_NONE_ID || (u16Id & 0xF000) != 0 || u16Id >= NAV_WAYPOINTS) return nullptr;
  return &s_Waypoint[0][u16Id];
}

// The date-time of a new item: the fix's IDTM, or without one (no GPS time
// yet) the unit's own clock. An item dated 0 is no item to the group tree:
// it could not be linked and was gone at the next start.
U32 u32Now(void) {
  U32 when = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &when, &valid) && valid && when != 0) return when;
  struct timespec now{};
  PLATFORM_vClockRealtime(&now);
  // A clock at or before the epoch gives 1, so the result is never 0.
  return now.tv_sec > 0 ? (U32)now.tv_sec : 1u;
}

// SWID holds the default-name counter; an unset key reads as 0.
S32 s32FetchSwid(void) {
  S32 swid = 0;
  return H_DATABASE_bFetchS32(FCID("SWID"), &swid) ? swid : 0;
}

void vWriteSwid(S32 s32Value) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SWID"), s32Value, P_NORMAL, D_UNKNOWN, nullptr, 0);
}

// TRUE when a slot is refused as the separator or one of its margins.
bool bOnSeparator(S32 slot, S32 margin) {
  // With margin 6 and separator 1500, slots 1494, 1500 and 1506 are refused; with margin 0 (MOB)
  // only 1500 is.
  const S32 sep = s_nSeperateWaypointIndex;
  return slot == sep || slot == sep - margin || slot == sep + margin;
}

// Without the separator: the first free slot from the end of the table
// (not shared) or from slot 1 up (shared), or -1. Slot 0 is never given
// out this way, and a free slot 0 must not end the shared search.
S32 s32FirstFreeSlot(const WAYPOINT* t, BOOLEAN bNotShared) {
  if (bNotShared) {
    // The search stops at HIGHEST_WAYPOINT_SLOT, so slot 2999 is never handed to a waypoint here.
    for (S32 i = HIGHEST_WAYPOINT_SLOT; i >= 1; --i)
      if (t[i].u8Status() == WP_STATUS_FREE) return i;
  } else {
    for (S32 i = 1; i <= HIGHEST_WAYPOINT_SLOT; ++i)
      if (t[i].u8Status() == WP_STATUS_FREE) return i;
  }
  return -1;
}

// The slot for a new waypoint on the requested side, or -1 (no room).
S32 s32ChooseWaypointSlot(BOOLEAN bNotShared, S32 margin) {
  WAYPOINT* t = s_Waypoint[0];
  if (s_bDisableShareLockSeperator) {
    const S32 slot = s32FirstFreeSlot(t, bNotShared);
    return slot >= 1 && slot <= HIGHEST_WAYPOINT_SLOT ? slot : -1;
  }
  // A bound that reaches a margin edge triggers a compaction first, which may move items and set a
  // new separator.
  if (s_nSeperateWaypointIndex - margin == s_nMaxShareWaypointIndex ||
      s_nSeperateWaypointIndex + margin == s_nMinLockWaypointIndex)
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
  const S32 sep = s_nSeperateWaypointIndex;
  // Still touching after the compaction means the side is full; the test is skipped while the
  // separator or the lowest locked slot is 0.
  if (sep != 0 && s_nMinLockWaypointIndex != 0 &&
      (s_nMaxShareWaypointIndex >= sep - margin || s_nMinLockWaypointIndex <= sep + margin))
    return -1;
  S32 slot = -1;
  if (bNotShared) {
    // Locked side: the highest free slot down to sep + margin, which is 2998 down to 1506 with
    // separator 1500 and margin 6.
    for (S32 i = HIGHEST_WAYPOINT_SLOT; i >= sep + margin && i >= 0; --i)
      if (t[i].u8Status() == WP_STATUS_FREE) {
        slot = i;
        break;
      }
    if (slot < 0) {
      // With that range full, the slot just below its edge (1505 in that example) is tried, and it
      // is not one of the refused slots.
      const S32 past = std::max<S32>(sep + margin - 1, 0);
      if (past < (S32)NAV_WAYPOINTS && t[past].u8Status() == WP_STATUS_FREE) slot = past;
    }
  } else {
    // Shared side: the lowest free slot from 0 up to sep - margin, then sep - margin + 1 as a last
    // try; unlike s32FirstFreeSlot, slot 0 can be given out here.
    for (S32 i = 0; i <= sep - margin && i <= HIGHEST_WAYPOINT_SLOT; ++i)
      if (t[i].u8Status() == WP_STATUS_FREE) {
        slot = i;
        break;
      }
    if (slot < 0) {
      const S32 past = std::max<S32>(sep - margin + 1, 0);
      if (past <= HIGHEST_WAYPOINT_SLOT && t[past].u8Status() == WP_STATUS_FREE) slot = past;
    }
  }
  // A slot found right on the separator or on a margin edge is refused rather than searched past.
  if (slot < 0 || bOnSeparator(slot, margin)) return -1;
  return slot;
}

// TRUE when the unit-link accessory has room for one more shared waypoint
// (or route), or the change comes from the link itself.
bool bLinkHasWaypointRoom(BOOLEAN bFromUnitLink) {
  // A change made by the link itself never needs room there.
  return bFromUnitLink || T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints() > 0;
}
bool bLinkHasRouteRoom(BOOLEAN bFromUnitLink) {
  return bFromUnitLink || T_GATEWAY_NAV_s16GetConjunxEmptyRoutes() > 0;
}

// The number a waypoint name counts for the counter, or -1 when it counts
// for nothing: from its third character to its end (at most the twelfth)
// only digits; "WP" and up to 9999 counts that number, anything else 1.
S32 s32NameCounter(const WAYPOINT& w) {
  // The name need not be terminated, so its length is bounded by the field.
  const size_t len = strnlen(w.sName, sizeof w.sName);
  if (len == 0) return -1;
  // Examples: "WP042" counts 42, "WP12345" counts 1 (it is over 9999), "AB12" counts 1, and "WPX"
  // counts nothing (-1).
  for (size_t i = 2; i < len; ++i)
    if (w.sName[i] < '0' || w.sName[i] > '9') return -1;
  // A terminated copy lets sscanf read a name that fills the whole field.
  char name[sizeof w.sName + 1];
  memcpy(name, w.sName, len);
  name[len] = '\0';
  int n = 0;
  if (sscanf(name, "WP%10d", &n) != 1 || n > 9999) return 1;
  return n;
}

void vShareRouteWaypoints(const ROUTE& r) {
  // Only a shared route with points shares its waypoints; ids outside table 0, free slots and
  // waypoints already shared are passed over.
  if (r.bRtNotShared() || r.nCount() == 0) return;
  const U32 count = std::min<U32>(r.nCount(), NAV_ROUTE_POINTS);
  for (U32 i = 0; i < count; ++i) {
    const U16 id = r.anWaypoint[i];
    WAYPOINT* w = pLocal(id);
    if (w == nullptr || w->u8Status() == WP_STATUS_FREE || !w->bWpNotShared()) continue;
    // The copy goes to the link as an edit and is then saved through T_NAV_vSaveWaypoint, which
    // moves the slot from the locked count to the shared one.
    WAYPOINT copy = *w;
    copy.vSetWpNotShared(FALSE);
    (void)U_CONJUNX_u16SendWayPointEdit(id, &copy);
    T_NAV_vSaveWaypoint(id, &copy, FALSE, FALSE);
  }
}

// The id of a waypoint of this unit identical to the record, or 0xFFFF.
U16 u16FindIdenticalLocal(const WAYPOINT& w) {
  // The hash only narrows the search; icon, depth, date, position and name must then match, while
  // status and side are not compared.
  const U16 hash = T_NAV_TWR_u16HashWaypoint(&w);
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT& l = s_Waypoint[0][s];
    if (s_WaypointHashTable[s] != hash) continue;
    if (l.u8Icon == w.u8Icon && l.u16Depth == w.u16Depth && l.u32DateTime == w.u32DateTime && l.pt.x == w.pt.x &&
        l.pt.y == w.pt.y && memcmp(l.sName, w.sName, sizeof l.sName) == 0)
      return s;
  }
  return NAV_NONE_ID;
}

}  // namespace

// ------------------------------------------------------------ look-ups

WAYPOINT* T_NAV_TWR_pGetWaypoint(U16 u16Id) {
  // An id holds a table number and a slot, which NAV_u16WaypointTable and NAV_u16WaypointSlot take
  // apart.
  if (u16Id == NAV_NONE_ID) return nullptr;
  const U16 slot = NAV_u16WaypointSlot(u16Id);
  if (slot >= NAV_WAYPOINTS) return nullptr;
  return &s_Waypoint[NAV_u16WaypointTable(u16Id)][slot];
}

WAYPOINT* T_NAV_TWR_pGetNetworkWaypoint(U16 u16Slot, U16 u16Table) {
  // The table goes into bits 12-13, so slot 5 of table 2 becomes 0x2005.
  return T_NAV_TWR_pGetWaypoint((U16)(u16Slot | ((u16Table & 3) << 12)));
}

// Only bits 12-13 are looked at.
BOOLEAN T_NAV_TWR_bIsLocalWaypoint(U16 u16Id) { return (u16Id & 0x3000) == 0 ? TRUE : FALSE; }
ROUTE* T_NAV_pGetRoute(U16 u16Index) { return u16Index < NAV_ROUTES ? &s_Route[u16Index] : nullptr; }
STERNIX* T_NAV_TWR_pSternixTable(void) { return s_Sternix; }

TRACK_HEADER* T_NAV_pGetTrackHeader(U16 u16Index) {
  return u16Index < NAV_TRACKS ? &s_TrackHeader[u16Index] : nullptr;
}
S32 T_NAV_TWR_nGetMaxUsedWaypointIndex(U16 u16Table) {
  return u16Table < NAV_WAYPOINT_TABLES ? s_nMaxUsedWaypointIndex[u16Table] : 0;
}
U16 T_NAV_TWR_u16GetMaxUsedWaypoint(void) {
  // 0 when table 0 holds nothing.
  return s_nMaxUsedWaypointIndex[0] < 1 ? 0 : (U16)s_nMaxUsedWaypointIndex[0];
}
U16 T_NAV_TWR_u16GetMaxUsedRoute(void) {
  NavLock lock;
  U16 n = 0;
  // The highest used slot plus one, over the whole table; 0 without routes.
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (s_Route[i].nCount() != 0) n = (U16)(i + 1);
  return n;
}
S16 T_NAV_TWR_s16GetWaypointsUsed(U16 u16Table) {
  return u16Table < NAV_WAYPOINT_TABLES ? s_nWaypointsUsed[u16Table] : 0;
}
S16 T_NAV_TWR_s16GetSharedWaypoints(void) { return s_nNumberSharedWaypoints; }
S16 T_NAV_TWR_s16GetLockedWaypoints(void) { return s_nNumberLockedWaypoints; }
S16 T_NAV_TWR_s16GetRoutesUsed(void) { return s_nRoutesUsed; }
S16 T_NAV_TWR_s16GetLockedRoutes(void) { return s_nNumberLockedRoutes; }

WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pSpace, U16 u16Index) {
  if (pSpace == nullptr) return T_NAV_TWR_pGetWaypoint(u16Index);
  // In a data space the id is a plain index without table bits.
  if (u16Index == NAV_NONE_ID || u16Index >= pSpace->u16WaypointCount) return nullptr;
  return &pSpace->pWaypoint[u16Index];
}

ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pSpace, U16 u16Index) {
  if (pSpace == nullptr) return T_NAV_pGetRoute(u16Index);
  if (u16Index >= NAV_ROUTES || u16Index >= pSpace->u16RouteCount) return nullptr;
  return &pSpace->pRoute[u16Index];
}

// ------------------------------------------------------------ the card import buffer

WAYPOINT* T_NAV_pGetWaypointFromMMC(U16 u16Index) {
  return u16Index < NAV_WAYPOINTS ? &s_pWaypoint_MMC[u16Index] : nullptr;
}
ROUTE* T_NAV_pGetRouteFromMMC(U16 u16Index) { return u16Index < NAV_ROUTES ? &s_pRoute_MMC[u16Index] : nullptr; }
WAYPOINT* T_NAV_pGetWaypointDataSpaceOnMMC(void) { return s_pWaypoint_MMC; }
ROUTE* T_NAV_pGetRouteDataSpaceOnMMC(void) { return s_pRoute_MMC; }
void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 s32Index) { s_nMaxUsedWaypointIndex_MMC = s32Index; }
S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(void) { return s_nMaxUsedWaypointIndex_MMC; }

// The import flag is passed on but not used by the add.
U16 T_NAV_nAddWaypointFromMMC(const WAYPOINT* pWaypoint, BOOLEAN bImport) {
  return T_NAV_u16WaypointAddFromMMC(pWaypoint, bImport);
}

U16 T_NAV_u16WaypointAddFromMMC(const WAYPOINT* pWaypoint, BOOLEAN) {
  // The index is not moved on here, so two adds without a new
  // T_NAV_TWR_vSetMaxUsedWaypointIndexMMC in between write the same entry.
  const S32 index = s_nMaxUsedWaypointIndex_MMC;
  if (pWaypoint == nullptr || index < 0 || index >= (S32)NAV_WAYPOINTS) return NAV_NONE_ID;
  s_pWaypoint_MMC[index] = *pWaypoint;
  return (U16)index;
}

U16 T_NAV_u16FindAvailableRouteFromMMC(void) {
  // The first entry that is neither counted nor dated, or NAV_NONE_ID when the buffer is full.
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (!bRouteUsed(s_pRoute_MMC[i])) return i;
  return NAV_NONE_ID;
}

// The record is copied whole into the import buffer; nothing reaches flash or the live tables.
void T_NAV_vSaveRouteFromMMC(U16 u16Index, const ROUTE* pRoute, BOOLEAN) {
  if (u16Index < NAV_ROUTES && pRoute != nullptr) s_pRoute_MMC[u16Index] = *pRoute;
}

// ------------------------------------------------------------ loading

void T_NAV_vInitTracksWaypointsRoutes(void) {
  NavLock lock;
  // The duplicate and declutter scans stay off while the tables are half filled; they are turned
  // on again once the counts and groups are rebuilt.
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
  memset(s_TrackHeader, 0, sizeof s_TrackHeader);
  for (U16 t = 0; t < NAV_WAYPOINT_TABLES; ++t) {
    // Only u8Bits of each record is cleared, in every table.
    for (WAYPOINT& w : s_Waypoint[t]) w.u8Bits = 0;
    s_nMaxUsedWaypointIndex[t] = 0;
  }
  memset(s_WaypointHashTable, 0, sizeof s_WaypointHashTable);
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    s_Route[i].vSetCount(0);
    s_Route[i].u32DateTime = 0;
    s_RouteHashTable[i] = 0;
  }
  for (STERNIX& s : s_Sternix) s.tHeader.nCount = 0;

  T_NAV_NVRAM_vInit();
  // Fills the track headers, table 0, its used bound and the routes from their flash files.
  T_NAV_NVRAM_vScan(s_TrackHeader, s_Waypoint[0], &s_nMaxUsedWaypointIndex[0], s_Route);
  // A temporary waypoint lives in memory only: a file holding one is stale.
  for (WAYPOINT& w : s_Waypoint[0])
    if (w.u8Status() == WP_STATUS_TEMPORARY) w.u8Bits = 0;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (!bRouteUsed(s_Route[i])) memset(&s_Route[i], 0, sizeof s_Route[i]);
  // The backup starts out equal to what flash holds.
  memcpy(s_RouteBackup, s_Route, sizeof s_Route);

  S32 maxSternix = 0;
  T_NAV_NVRAM_vScanSternix(s_Sternix, &maxSternix);
  // The plus line frames the recorded-track listing in the log.
  static const char kPlus[] = "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++";
  log_me("%s", kPlus);
  int sternixs = 0;
  for (U16 i = 0; i < NAV_STERNIXS; ++i) {
    STERNIX_HEADER& h = s_Sternix[i].tHeader;
    if (h.nCount == 0) continue;
    log_me("Sternix%d : nCount: %x   Name: %.12s ", (int)i, (unsigned)h.nCount, h.sName);
    ++sternixs;
    // A name that fills its field loses its last byte to a terminator, and its UID is cleared so
    // that it is made again from the new name.
    if (memchr(h.sName, '\0', sizeof h.sName) == nullptr) {
      h.sName[sizeof h.sName - 1] = '\0';
      h.u64UID = 0;
    }
    // A generated UID holds 6 in bits 44-47 (the 0x6000 of its high word); any other UID, or 0, is
    // generated afresh and written back to flash.
    if (h.u64UID == 0 || ((h.u64UID >> 44) & 0xF) != 6) {
      U_KEELAR_COMMON_vGenerateSternixUID(&s_Sternix[i]);
      T_NAV_NVRAM_vSaveSternix(&s_Sternix[i], i, TRUE);
    }
  }
  log_me("Number of Sternixs: %d", sternixs);
  log_me("%s", kPlus);

  const S32 swid = s32FetchSwid();
  const S32 counter = std::min(T_NAV_s32GetMaxWayPointCounter(), MAX_WAYPOINT_COUNTER);
  // SWID is set to the highest name counter found, capped at 99999, and written only when it
  // changed.
  if (counter != swid) vWriteSwid(counter);

  // Hashing also recounts the used, shared and locked waypoints and routes from the loaded tables,
  // before the groups are set up.
  T_NAV_TWR_vHashWaypoints();
  T_NAV_TWR_vHashRoutes();
  T_NAV_GROUP_DATA_vInitGroups();
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
  int tracks = 0;
  for (const TRACK_HEADER& h : s_TrackHeader) tracks += h.u16Count != 0 ? 1 : 0;
  log_me("NAV: flash scan loaded %d waypoints (%d shared, %d locked), %d routes, %d tracks, %d recorded tracks",
         (int)s_nWaypointsUsed[0], (int)s_nNumberSharedWaypoints, (int)s_nNumberLockedWaypoints, (int)s_nRoutesUsed,
         tracks, sternixs);
}

// ------------------------------------------------------------ waypoint store

U16 T_NAV_u16WaypointAdd(const WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN bFromUnitLink) {
  if (pWaypoint == nullptr) return NAV_NONE_ID;
  const U8 status = pWaypoint->u8Status();
  // Only permanent, temporary and MOB records are waypoints; anything else, group statuses
  // included, is refused.
  if (!bIsWaypointStatus(status)) return NAV_NONE_ID;
  // A MOB waypoint needs no margin, so it can take a slot right next to the separator.
  const S32 margin = status == WP_STATUS_MOB ? 0 : SEPARATOR_MARGIN;
  NavLock lock;
  // The side is chosen by the record's own not-shared bit.
  const S32 slot = s32ChooseWaypointSlot(pWaypoint->bWpNotShared(), margin);
  if (slot < 0) return NAV_NONE_ID;
  WAYPOINT& w = s_Waypoint[0][slot];
  w = *pWaypoint;
  // An imported record keeps an empty name; any other takes the group's default name when there is
  // one.
  if (!bImport && w.sName[0] == '\0') {
    if (const char* name = T_NAV_GROUP_pGetDefaultWaypointName()) strncpy(w.sName, name, sizeof w.sName);
  }
  // A waypoint of the unit-link accessory is kept as the link holds it (a
  // date filled in here would never match the link's block again: the
  // other head's next change of it would add a copy).
  if (w.u32DateTime == 0 && !bFromUnitLink) w.u32DateTime = u32Now();
  if (s_nMaxUsedWaypointIndex[0] < slot + 1) s_nMaxUsedWaypointIndex[0] = slot + 1;
  // With the link out of room, a new waypoint that is not temporary is made locked.
  if (!bFromUnitLink && status != WP_STATUS_TEMPORARY && T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints() <= 0)
    w.vSetWpNotShared(TRUE);
  // A temporary waypoint reaches neither flash nor CLWC.
  if (bIsStoredStatus(status)) {
    T_NAV_NVRAM_vSaveWaypoint(&w, (U16)slot, FALSE);
    if (s_bTemporarilyEnableCLWCUpdateForAllModels)
      (void)H_DATABASE_bUpdateValueU32(FCID("CLWC"), (U32)slot, P_NORMAL);
  }
  ++s_nWaypointsUsed[0];
  T_NAV_NETWORK_vAddWaypoint((U16)slot, 1);
  // The bound on the waypoint's side moves out to the new slot and the separator becomes the new
  // midpoint; temporaries move no bound.
  if (!s_bDisableShareLockSeperator && status != WP_STATUS_TEMPORARY) {
    if (w.bWpNotShared()) {
      if (slot < s_nMinLockWaypointIndex) s_nMinLockWaypointIndex = slot;
      ++s_nNumberLockedWaypoints;
    } else {
      if (slot > s_nMaxShareWaypointIndex) s_nMaxShareWaypointIndex = slot;
      ++s_nNumberSharedWaypoints;
    }
    s_nSeperateWaypointIndex = (s_nMaxShareWaypointIndex + s_nMinLockWaypointIndex) / 2;
  } else if (status != WP_STATUS_TEMPORARY) {
    ++(w.bWpNotShared() ? s_nNumberLockedWaypoints : s_nNumberSharedWaypoints);
  }
  // The hash is set last, once the record is final.
  T_NAV_vUpdateWaypointHashTableItem((U16)slot);
  NAV_DECLUTTER_vWaypointAdded((U16)slot);
  return (U16)slot;
}

U16 T_NAV_TWR_nAddWaypoint(const WAYPOINT* pWaypoint, BOOLEAN bImport) {
  // The lock spans both the add and the send, so the link receives the slot exactly as stored.
  NavLock lock;
  const U16 id = T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE);
  if (id != NAV_NONE_ID) (void)U_CONJUNX_u16SendWayPointAdd(&s_Waypoint[0][id]);
  return id;
}

namespace {

// The data-space add: the lowest free entry, nothing else touched. (The
// group garbage collection that may free entries of a full space is not
// set up yet: a full space refuses.)
U16 u16AddToSpace(NAV_DATA_SPACE* pSpace, const WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr || !bIsWaypointStatus(pWaypoint->u8Status())) return NAV_NONE_ID;
  for (U16 i = 0; i < pSpace->u16WaypointCount; ++i) {
    if (pSpace->pWaypoint[i].u8Status() != WP_STATUS_FREE) continue;
    pSpace->pWaypoint[i] = *pWaypoint;
    return i;
  }
  return NAV_NONE_ID;
}

}  // namespace

U16 T_NAV_u16WaypointAddEX(NAV_DATA_SPACE* pSpace, const WAYPOINT* pWaypoint, BOOLEAN bImport) {
  return pSpace == nullptr ? T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE) : u16AddToSpace(pSpace, pWaypoint);
}

U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pSpace, const WAYPOINT* pWaypoint, BOOLEAN bImport) {
  return pSpace == nullptr ? T_NAV_TWR_nAddWaypoint(pWaypoint, bImport) : u16AddToSpace(pSpace, pWaypoint);
}

BOOLEAN T_NAV_bDeleteWaypointEX(NAV_DATA_SPACE* pSpace, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (pSpace == nullptr) return T_NAV_bDeleteWaypoint(u16Index, bOverridePointOfSale);
  if (u16Index < pSpace->u16WaypointCount && pSpace->pWaypoint[u16Index].u8Status() != WP_STATUS_FREE)
    memset(&pSpace->pWaypoint[u16Index], 0, sizeof(WAYPOINT));
  // A data space always gives FALSE, even when the entry was cleared.
  return FALSE;
}

void T_NAV_vSaveWaypoint(U16 u16Id, const WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale, BOOLEAN bFromUnitLink) {
  WAYPOINT* cur = pLocal(u16Id);
  if (cur == nullptr || pWaypoint == nullptr) return;
  NavLock lock;
  // Works on a copy, so the caller's record is not changed when its side has to be forced.
  WAYPOINT rec = *pWaypoint;
  const U8 was = cur->u8Status();
  // Counts as shared when the link has room or the change comes from it;
  // otherwise the record is made locked.
  auto vCountNew = [&]() {
    if (rec.bWpNotShared()) {
      ++s_nNumberLockedWaypoints;
    } else if (bLinkHasWaypointRoom(bFromUnitLink)) {
      ++s_nNumberSharedWaypoints;
    } else {
      rec.vSetWpNotShared(TRUE);
      ++s_nNumberLockedWaypoints;
    }
  };
  // A free slot becomes used; a temporary record is put on the shared side before counting and is
  // made permanent below.
  if (was == WP_STATUS_FREE) {
    ++s_nWaypointsUsed[0];
    if (rec.u8Status() == WP_STATUS_TEMPORARY) rec.vSetWpNotShared(FALSE);
    vCountNew();
  } else if (was == WP_STATUS_TEMPORARY) {
    // A temporary waypoint was counted in neither part; it becomes permanent.
    vCountNew();
  } else if (rec.bWpNotShared() != cur->bWpNotShared()) {
    if (rec.bWpNotShared()) {
      ++s_nNumberLockedWaypoints;
      --s_nNumberSharedWaypoints;
    } else if (bLinkHasWaypointRoom(bFromUnitLink)) {
      --s_nNumberLockedWaypoints;
      ++s_nNumberSharedWaypoints;
    } else {
      rec.vSetWpNotShared(TRUE);
    }
  }
  // Every saved record ends up permanent unless it is MOB, so saving over a temporary one stores
  // it in flash.
  if (rec.u8Status() != WP_STATUS_MOB) rec.vSetStatus(WP_STATUS_PERMANENT);
  *cur = rec;
  if (s_nMaxUsedWaypointIndex[0] < u16Id + 1) s_nMaxUsedWaypointIndex[0] = u16Id + 1;
  T_NAV_NVRAM_vSaveWaypoint(cur, u16Id, bOverridePointOfSale);
  T_NAV_NETWORK_vEditWaypoint(u16Id, 1);
  (void)U_CONJUNX_u16SendStorageUpdate();
  T_NAV_vUpdateWaypointHashTableItem(u16Id);
}

BOOLEAN T_NAV_bDeleteWaypoint(U16 u16Id, BOOLEAN bOverridePointOfSale) {
  WAYPOINT* w = pLocal(u16Id);
  if (w == nullptr) return FALSE;
  // Taken by hand: each path releases it, either by the early return below or through
  // T_NAV_vProcessWaypointDeletion with bUnlock TRUE.
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (w->u8Status() == WP_STATUS_FREE) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  BOOLEAN deleted = FALSE;
  // Only a stored waypoint is uncounted by side, and the link is told only of a shared one.
  if (bIsStoredStatus(w->u8Status())) {
    if (w->bWpNotShared()) {
      --s_nNumberLockedWaypoints;
    } else {
      --s_nNumberSharedWaypoints;
      (void)U_CONJUNX_u16SendWayPointDel(w);
    }
    s_WaypointHashTable[u16Id] = 0;
    T_NAV_NVRAM_vDeleteWaypoint(u16Id, bOverridePointOfSale);
    // TRUE only for a permanent or MOB waypoint; a temporary one or a group slot is freed too but
    // gives FALSE.
    deleted = TRUE;
  } else if (w->u8Status() != WP_STATUS_TEMPORARY) {
    // A group slot: its file goes too, or the next start would load it again.
    s_WaypointHashTable[u16Id] = 0;
    T_NAV_NVRAM_vDeleteWaypoint(u16Id, bOverridePointOfSale);
  }
  T_NAV_NETWORK_vDeleteWaypoint(u16Id, 1);
  T_NAV_vProcessWaypointDeletion(u16Id, TRUE);
  (void)U_CONJUNX_u16SendStorageUpdate();
  return deleted;
}

void T_NAV_vRemoveWaypoint(U16 u16Id, BOOLEAN bUpdateStorage) {
  WAYPOINT* w = pLocal(u16Id);
  if (w == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (w->u8Status() == WP_STATUS_FREE) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return;
  }
  // Unlike T_NAV_bDeleteWaypoint, the link gets no delete message, every group loses the waypoint,
  // and the flash delete overrides the point-of-sale check; a temporary one or a group slot is
  // only freed in memory.
  if (bIsStoredStatus(w->u8Status())) {
    --(w->bWpNotShared() ? s_nNumberLockedWaypoints : s_nNumberSharedWaypoints);
    s_WaypointHashTable[u16Id] = 0;
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), u16Id);
    T_NAV_NVRAM_vDeleteWaypoint(u16Id, TRUE);
  }
  T_NAV_NETWORK_vDeleteWaypoint(u16Id, 1);
  // Releases the lock taken above.
  T_NAV_vProcessWaypointDeletion(u16Id, TRUE);
  if (bUpdateStorage) (void)U_CONJUNX_u16SendStorageUpdate();
}

void T_NAV_vProcessWaypointDeletion(U16 u16Id, BOOLEAN bUnlock) {
  // Works for any table; the caller holds RES_NAV_DATA, and with bUnlock TRUE this call releases
  // it.
  WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  if (w != nullptr) {
    const U16 table = NAV_u16WaypointTable(u16Id), slot = NAV_u16WaypointSlot(u16Id);
    w->vSetStatus(WP_STATUS_FREE);
    // The used bound drops only when the last slot is freed: bound 10 and slot 9 give 9, even if
    // slot 8 is free, while slot 5 leaves 10.
    if (s_nMaxUsedWaypointIndex[table] == slot + 1) s_nMaxUsedWaypointIndex[table] = slot;
    --s_nWaypointsUsed[table];
    T_NAV_vForgetDeletedWaypoint(u16Id);
    NAV_DECLUTTER_vWaypointDeleted();
  }
  if (bUnlock) L_MUTEX_Unlock(RES_NAV_DATA);
}

BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U16 u16Id) {
  WAYPOINT* w = pLocal(u16Id);
  if (w == nullptr) return FALSE;
  NavLock lock;
  // A temporary one is counted only as used, so the side counts stay as they are.
  if (w->u8Status() != WP_STATUS_TEMPORARY) return FALSE;
  --s_nWaypointsUsed[0];
  w->vSetStatus(WP_STATUS_FREE);
  T_NAV_NETWORK_vDeleteWaypoint(u16Id, 1);
  memset(w, 0, sizeof *w);
  return TRUE;
}

BOOLEAN T_NAV_bClearTemporaryWaypoint(U16 u16Id) {
  WAYPOINT* w = pLocal(u16Id);
  if (w == nullptr) return FALSE;
  NavLock lock;
  if (w->u8Status() != WP_STATUS_TEMPORARY) return FALSE;
  // Clears the record only; unlike T_NAV_bDeleteTemporaryWaypoint, it leaves the used count and
  // the network as they are.
  memset(w, 0, sizeof *w);
  return TRUE;
}

void T_NAV_vMakeWaypointPermanent(U16 u16Id) {
  WAYPOINT* w = pLocal(u16Id);
  if (w == nullptr) return;
  NavLock lock;
  // Only a temporary one is changed; it keeps its side bit and is counted on that side.
  if (w->u8Status() != WP_STATUS_TEMPORARY) return;
  w->vSetStatus(WP_STATUS_PERMANENT);
  T_NAV_NVRAM_vSaveWaypoint(w, u16Id, FALSE);
  T_NAV_NETWORK_vEditWaypoint(u16Id, 1);
  ++(w->bWpNotShared() ? s_nNumberLockedWaypoints : s_nNumberSharedWaypoints);
  T_NAV_vUpdateWaypointHashTableItem(u16Id);
}

S32 T_NAV_s32GetMaxWayPointCounter(void) {
  NavLock lock;
  // The greater of SWID and the name counter of every waypoint up to the used bound: SWID 50 with
  // WP007 and WP120 gives 120.
  S32 best = s32FetchSwid();
  const S32 last = std::min<S32>(s_nMaxUsedWaypointIndex[0], NAV_WAYPOINTS - 1);
  for (S32 s = 0; s <= last; ++s) {
    const WAYPOINT& w = s_Waypoint[0][s];
    if (bIsWaypointStatus(w.u8Status())) best = std::max(best, s32NameCounter(w));
  }
  return best;
}

const char* T_NAV_TWR_pcNextDefaultWaypointName(S32* ps32Previous) {
  // The name is returned in a static buffer that the next call overwrites.
  static char s_acName[sizeof(WAYPOINT::sName)];
  // Clamped so that n + 1 cannot overflow; n 120 gives "WP121" and SWID 121, and n 5 gives
  // "WP006".
  const S32 n = std::max<S32>(0, std::min<S32>(T_NAV_s32GetMaxWayPointCounter(), 0x7FFFFFFE));
  if (ps32Previous != nullptr) *ps32Previous = n;
  snprintf(s_acName, sizeof s_acName, "WP%03d", (int)(n + 1));
  vWriteSwid(n + 1);
  return s_acName;
}

void T_NAV_vUpdateWaypointCounter(U16 u16Slot) {
  if (u16Slot >= NAV_WAYPOINTS) return;
  NavLock lock;
  const WAYPOINT& w = s_Waypoint[0][u16Slot];
  // Only a stored waypoint can raise SWID, and a name that counts for nothing leaves it as it is.
  if (!bIsStoredStatus(w.u8Status())) return;
  const S32 swid = s32FetchSwid();
  const S32 value = std::min(std::max(swid, s32NameCounter(w)), MAX_WAYPOINT_COUNTER);
  if (value != swid) vWriteSwid(value);
}

void T_NAV_vCancelWaypointCounterIncrease(void) {
  // Takes back one increase: an unset SWID becomes 0, and 0 stays 0.
  S32 swid = 0;
  if (!H_DATABASE_bFetchS32(FCID("SWID"), &swid)) {
    vWriteSwid(0);
  } else if (swid > 0) {
    vWriteSwid(swid - 1);
  }
}

void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(BOOLEAN bEnable) {
  s_bTemporarilyEnableCLWCUpdateForAllModels = bEnable;
}
// Has no effect.
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(BOOLEAN) {}

// ------------------------------------------------------------ waypoint hashes

U16 T_NAV_TWR_u16HashWaypoint(const WAYPOINT* pWaypoint) {
  U8 bytes[sizeof(WAYPOINT)];
  // Hashes the file encoding rather than the record in memory, so the hash does not depend on the
  // layout in memory.
  NAV_FILE_vEncodeWaypoint(pWaypoint, bytes);
  U16 crc = 0;
  U_CRC16_vCrc16(&crc, bytes, sizeof bytes, TRUE);
  return crc;
}

void T_NAV_vUpdateWaypointHashTableItem(U16 u16Slot) {
  if (u16Slot >= NAV_WAYPOINTS) return;
  const WAYPOINT& w = s_Waypoint[0][u16Slot];
  // Free slots and group slots hash to 0.
  s_WaypointHashTable[u16Slot] = bIsWaypointStatus(w.u8Status()) ? T_NAV_TWR_u16HashWaypoint(&w) : 0;
}

void T_NAV_TWR_vHashWaypoints(void) {
  S32 highest = 0;
  {
    NavLock lock;
    s_nWaypointsUsed[0] = 0;
    s_nNumberSharedWaypoints = 0;
    s_nNumberLockedWaypoints = 0;
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
      const WAYPOINT& w = s_Waypoint[0][s];
      const U8 status = w.u8Status();
      s_WaypointHashTable[s] = 0;
      // Group headers and bodies are skipped, but a taken group slot is counted and hashed like a
      // waypoint.
      if (status == WP_STATUS_FREE || status == WP_STATUS_GROUP_HEADER || status == WP_STATUS_GROUP_BODY) continue;
      highest = s;
      ++s_nWaypointsUsed[0];
      // A locked record counts as locked whatever its status; a shared temporary one counts only
      // as used.
      if (w.bWpNotShared()) {
        ++s_nNumberLockedWaypoints;
      } else if (status != WP_STATUS_TEMPORARY) {
        ++s_nNumberSharedWaypoints;
      }
      s_WaypointHashTable[s] = T_NAV_TWR_u16HashWaypoint(&w);
    }
    // One past the highest counted slot; an empty table also gives 1.
    s_nMaxUsedWaypointIndex[0] = highest + 1;
  }
}

const U16* T_NAV_TWR_pu16GetWaypointsHash(void) { return s_WaypointHashTable; }

// ------------------------------------------------------------ share and lock space

namespace {

bool bGroupSlot(U8 s) {
  return s == WP_STATUS_GROUP_HEADER || s == WP_STATUS_GROUP_BODY || s == WP_STATUS_GROUP_TAKEN;
}

// The highest shared and lowest locked slot of table 0 (group slots bound
// them as waypoints do); the lowest locked is 2999 when none is locked.
void vCountWaypointBounds(void) {
  s_nMaxShareWaypointIndex = -1;
  s_nMinLockWaypointIndex = -1;
  for (S32 s = 0; s < (S32)NAV_WAYPOINTS; ++s) {
    const WAYPOINT& w = s_Waypoint[0][s];
    if (w.u8Status() == WP_STATUS_FREE) continue;
    if (w.bWpNotShared()) {
      if (s_nMinLockWaypointIndex < 0) s_nMinLockWaypointIndex = s;
    } else {
      s_nMaxShareWaypointIndex = s;
    }
  }
  if (s_nMinLockWaypointIndex < 0) s_nMinLockWaypointIndex = NAV_WAYPOINTS - 1;
}

bool bRouteCounts(const ROUTE& r) {
  const U32 n = r.nCount();
  // A route counts when its points fit the table, or when it is empty but dated.
  return (n >= 1 && n <= NAV_ROUTE_POINTS) || (n == 0 && r.u32DateTime != 0);
}

void vCountRouteBounds(void) {
  s_nMaxShareRouteIndex = -1;
  S16 minLock = -1;
  for (S16 i = 0; i < (S16)NAV_ROUTES; ++i) {
    if (!bRouteCounts(s_Route[i])) continue;
    if (s_Route[i].bRtNotShared()) {
      if (minLock < 0) minLock = i;
    } else {
      s_nMaxShareRouteIndex = i;
    }
  }
  s_nMinLockRouteIndex = minLock < 0 ? (S16)(NAV_ROUTES - 1) : minLock;
}

// Replaces waypoint ids in every used route (in place, then stored).
void vRewriteRoutes(const std::vector<std::pair<U16, U16>>& moves) {
  if (moves.empty()) return;
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    ROUTE& r = s_Route[i];
    // Empty and undated routes are skipped.
    if (r.nCount() == 0 || r.u32DateTime == 0) continue;
    bool changed = false;
    for (const auto& [from, to] : moves)
      for (U32 k = 0; k < std::min<U32>(r.nCount(), NAV_ROUTE_POINTS); ++k)
        if (r.anWaypoint[k] == from) {
          r.anWaypoint[k] = to;
          changed = true;
        }
    // Changed routes are stored through T_NAV_vRouteStore, so flash, backup and hash follow.
    if (changed) T_NAV_vRouteStore(i, &r, FALSE, FALSE);
  }
}

}  // namespace

U16 T_NAV_u16MoveWaypoint(U16 u16Id) {
  WAYPOINT* w = pLocal(u16Id);
  // Free slots and group slots are never moved.
  if (w == nullptr || w->u8Status() == WP_STATUS_FREE || bGroupSlot(w->u8Status())) return NAV_NONE_ID;
  NavLock lock;
  S32 slot = -1;
  if (w->bWpNotShared()) {
    // A locked waypoint goes to the highest free slot at least two above the highest shared item;
    // a shared one goes to the lowest free slot from 2 up to two below the lowest locked item.
    for (S32 i = HIGHEST_WAYPOINT_SLOT; i >= s_nMaxShareWaypointIndex + 2 && i >= 0; --i)
      if (s_Waypoint[0][i].u8Status() == WP_STATUS_FREE) {
        slot = i;
        break;
      }
    if (slot == s_nMaxShareWaypointIndex + 1) slot = -1;
  } else {
    for (S32 i = 2; i <= s_nMinLockWaypointIndex - 2 && i <= HIGHEST_WAYPOINT_SLOT; ++i)
      if (s_Waypoint[0][i].u8Status() == WP_STATUS_FREE) {
        slot = i;
        break;
      }
    if (slot == s_nMinLockWaypointIndex - 1) slot = -1;
  }
  if (slot < 0) return NAV_NONE_ID;
  WAYPOINT& to = s_Waypoint[0][slot];
  to = *w;
  if (to.u32DateTime == 0) to.u32DateTime = u32Now();
  if (s_nMaxUsedWaypointIndex[0] < slot + 1) s_nMaxUsedWaypointIndex[0] = slot + 1;
  // The new slot is written before the old file goes, so the record is never missing from flash.
  if (bIsStoredStatus(to.u8Status())) {
    T_NAV_NVRAM_vSaveWaypoint(&to, (U16)slot, FALSE);
    if (s_bTemporarilyEnableCLWCUpdateForAllModels)
      (void)H_DATABASE_bUpdateValueU32(FCID("CLWC"), (U32)slot, P_NORMAL);
    T_NAV_NVRAM_vDeleteWaypoint(u16Id, FALSE);
  }
  // Counted once more because T_NAV_vProcessWaypointDeletion below uncounts the old slot; the side
  // counts stay, and T_NAV_TWR_vStatisticWaypointStore rehashes after its moves.
  ++s_nWaypointsUsed[0];
  T_NAV_TWR_vDeclutterWaypointsAdd((U16)slot);
  // The lock is already held, so FALSE.
  T_NAV_vProcessWaypointDeletion(u16Id, FALSE);
  return (U16)slot;
}

// Recounts the bounds; with FALSE it also compacts table 0 until at least ten slots part the
// highest shared item from the lowest locked one.
void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bStatisticsOnly) {
  NavLock lock;
  s_nMaxShareWaypointIndex = -1;
  s_nMinLockWaypointIndex = -1;
  s_nSeperateWaypointIndex = -1;
  std::vector<U16> locked, shared;  // shared: the last 100, lowest first
  for (S32 s = 0; s < (S32)NAV_WAYPOINTS; ++s) {
    const WAYPOINT& w = s_Waypoint[0][s];
    const U8 status = w.u8Status();
    if (status == WP_STATUS_FREE) continue;
    // Group slots set the bounds but are never moved; with TRUE they are listed like waypoints.
    if (!bStatisticsOnly && bGroupSlot(status)) {
      if (w.bWpNotShared()) {
        if (s_nMinLockWaypointIndex < 0) s_nMinLockWaypointIndex = s;
      } else {
        s_nMaxShareWaypointIndex = s;
      }
      continue;
    }
    if (w.bWpNotShared()) {
      locked.push_back((U16)s);
      if (s_nMinLockWaypointIndex < 0) s_nMinLockWaypointIndex = s;
    } else {
      shared.push_back((U16)s);
      // Only the 100 highest shared waypoints are kept as candidates to move down.
      if (shared.size() > 100) shared.erase(shared.begin());
      s_nMaxShareWaypointIndex = s;
    }
  }
  if (s_nMinLockWaypointIndex < 0) s_nMinLockWaypointIndex = NAV_WAYPOINTS - 1;
  if (!bStatisticsOnly) {
    std::vector<std::pair<U16, U16>> lockedMoves, sharedMoves;
    // Example: highest shared 1400 and lowest locked 1405 leave a gap of 5, so the locked waypoint
    // of slot 1405 moves to the highest free slot, the bounds are counted again, and the loop
    // repeats until the gap exceeds 9.
    size_t next = 0;
    // Locked waypoints at the low end of a table without shared items (one
    // locked in slot 0, say) leave no shared slot: not for a new shared
    // waypoint, nor for the root group that a rebuilt tree needs. They are
    // moved up into the locked part as they would be with shared items
    // below them.
    while (s_nMinLockWaypointIndex - s_nMaxShareWaypointIndex <= 9) {
      if (s_nMaxShareWaypointIndex == -1 && next < locked.size()) {
        const U16 from = locked[next];
        const U16 moved = T_NAV_u16MoveWaypoint(from);
        if (moved == NAV_NONE_ID) {
          T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, __LINE__);
          break;
        }
        log_me("NAV: locked waypoint of slot %u moved to slot %u: the low end is for shared items", (unsigned)from,
               (unsigned)moved);
        lockedMoves.push_back({from, moved});
        ++next;
        vCountWaypointBounds();
        continue;
      }
      // With the shared bound still at -1 and no locked waypoint left to move, the loop ends.
      if (s_nMaxShareWaypointIndex == -1) break;
      if (next >= locked.size()) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, __LINE__);
        break;
      }
      // Locked waypoints move up first; only when that fails is the highest shared one moved down.
      const U16 moved = T_NAV_u16MoveWaypoint(locked[next]);
      if (moved != NAV_NONE_ID) {
        lockedMoves.push_back({locked[next], moved});
        ++next;
        // The bounds are counted after every move, so the loop test sees the new gap.
        vCountWaypointBounds();
        continue;
      }
      // The locked one stays for the next round; a shared one moves down.
      if (shared.empty()) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, __LINE__);
        break;
      }
      const U16 from = shared.back();
      shared.pop_back();
      const U16 to = T_NAV_u16MoveWaypoint(from);
      if (to == NAV_NONE_ID) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, __LINE__);
        break;
      }
      sharedMoves.push_back({from, to});
      vCountWaypointBounds();
    }
    // Routes and group links follow the moved waypoints (locked moves first).
    std::vector<std::pair<U16, U16>> moves = lockedMoves;
    moves.insert(moves.end(), sharedMoves.begin(), sharedMoves.end());
    vRewriteRoutes(moves);
    for (const auto& [from, to] : moves) T_NAV_GROUP_DATA_vReplaceInAllGroups(from, to);
    if (!moves.empty()) vCountWaypointBounds();
  }
  // The separator is set only when the bounds do not cross; otherwise it stays at -1.
  if (s_nMinLockWaypointIndex >= s_nMaxShareWaypointIndex)
    s_nSeperateWaypointIndex = (s_nMaxShareWaypointIndex + s_nMinLockWaypointIndex) / 2;
  // Rehashing recounts the used, shared and locked waypoints after the moves.
  T_NAV_TWR_vHashWaypoints();
}

namespace {

// Waypoints replaced in routes by copies of the other side, deleted at the
// end of a route compaction when no route uses them any more.
std::vector<U16> s_au16CheckDelete;

}  // namespace

BOOLEAN T_NAV_bProcessRouteWaypoints(U16 u16OldIndex, U16 u16NewIndex) {
  if (u16OldIndex >= NAV_ROUTES) return FALSE;
  NavLock lock;
  ROUTE copy = s_Route[u16OldIndex];
  bool replaced = false;
  // Only a route whose count fits is examined.
  if (copy.nCount() >= 1 && copy.nCount() <= NAV_ROUTE_POINTS) {
    for (U32 k = 0; k < copy.nCount(); ++k) {
      const U16 id = copy.anWaypoint[k];
      // Ids from 0x4000 up, or with a slot past the table, are not waypoints and are passed over.
      if (id >= 0x4000 || (id & 0x0FFF) >= NAV_WAYPOINTS) continue;
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
      // A free or group slot is no waypoint to copy.
      if (!bIsWaypointStatus(w->u8Status()) || w->bWpNotShared() == copy.bRtNotShared()) continue;
      WAYPOINT fresh = *w;
      fresh.vSetStatus(WP_STATUS_PERMANENT);
      fresh.vSetWpNotShared(copy.bRtNotShared());
      // The copy is added, and sent to the link, on the route's side; the original is noted for
      // the clean-up at the end of a compaction.
      copy.anWaypoint[k] = T_NAV_TWR_nAddWaypoint(&fresh, TRUE);
      if (std::find(s_au16CheckDelete.begin(), s_au16CheckDelete.end(), id) == s_au16CheckDelete.end())
        s_au16CheckDelete.push_back(id);
      replaced = true;
    }
  }
  // With a new index the copy is saved there whether it changed or not; otherwise it is saved in
  // place only when an entry was replaced.
  if (u16NewIndex != NAV_NONE_ID) {
    (void)T_NAV_bSaveRoute(u16NewIndex, &copy, FALSE);
  } else if (replaced) {
    (void)T_NAV_bSaveRoute(u16OldIndex, &copy, FALSE);
  }
  return TRUE;
}

U16 T_NAV_u16MoveRoute(U16 u16Index) {
  if (u16Index >= NAV_ROUTES) return NAV_NONE_ID;
  NavLock lock;
  S32 slot = -1;
  // A locked route goes to the highest free slot above the shared bound, a shared one to the
  // lowest free slot below the locked bound.
  if (s_Route[u16Index].bRtNotShared()) {
    for (S32 i = NAV_ROUTES - 1; i > s_nMaxShareRouteIndex; --i)
      if (!bRouteUsed(s_Route[i])) {
        slot = i;
        break;
      }
  } else {
    for (S32 i = 0; i < s_nMinLockRouteIndex; ++i)
      if (!bRouteUsed(s_Route[i])) {
        slot = i;
        break;
      }
  }
  if (slot < 0) return NAV_NONE_ID;
  (void)T_NAV_bProcessRouteWaypoints(u16Index, (U16)slot);
  // The old slot is cleared in flash, memory and backup only after the copy is saved in its new
  // slot, and groups point at the new id last.
  T_NAV_NVRAM_vDeleteRoute(u16Index, FALSE);
  memset(&s_Route[u16Index], 0, sizeof s_Route[u16Index]);
  memset(&s_RouteBackup[u16Index], 0, sizeof s_RouteBackup[u16Index]);
  T_NAV_GROUP_DATA_vReplaceInAllGroups(NAV_u16MakeRouteId(u16Index), NAV_u16MakeRouteId((U16)slot));
  return (U16)slot;
}

void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bStatisticsOnly) {
  NavLock lock;
  s_nMaxShareRouteIndex = -1;
  s_nSeperateRouteIndex = -1;
  // A full run starts a fresh list of replaced waypoints.
  if (!bStatisticsOnly) s_au16CheckDelete.clear();
  std::vector<U16> locked, shared;
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    if (!bRouteCounts(s_Route[i])) continue;
    if (s_Route[i].bRtNotShared()) {
      locked.push_back(i);
    } else {
      shared.push_back(i);
      // Only the 12 highest shared routes are kept as candidates.
      if (shared.size() > 12) shared.erase(shared.begin());
    }
  }
  vCountRouteBounds();
  if (!bStatisticsOnly) {
    size_t next = 0;
    // Compaction goes on while the bounds are two or fewer slots apart, as with shared routes up
    // to slot 10 and locked ones from slot 12.
    while (s_nMinLockRouteIndex - s_nMaxShareRouteIndex <= 2 && s_nMaxShareRouteIndex != -1) {
      // With no locked route left to move the compaction ends: moving shared
      // routes alone only shifts them about, and the add finds no room.
      if (next >= locked.size()) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, __LINE__);
        break;
      }
      if (T_NAV_u16MoveRoute(locked[next]) != NAV_NONE_ID) {
        ++next;
        vCountRouteBounds();
        continue;
      }
      // A shared route moves down only when no locked route could move up.
      if (shared.empty() || T_NAV_u16MoveRoute(shared.back()) == NAV_NONE_ID) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, __LINE__);
        break;
      }
      shared.pop_back();
      vCountRouteBounds();
    }
    // After the moves, each route from the shared bound up gets its waypoints onto its own side.
    for (S32 i = std::max<S32>(s_nMaxShareRouteIndex, 0); i < (S32)NAV_ROUTES; ++i)
      if (bRouteCounts(s_Route[i])) (void)T_NAV_bProcessRouteWaypoints((U16)i, NAV_NONE_ID);
    // A replaced waypoint that no route uses any more goes.
    bool cleared = false;
    for (U16 id : s_au16CheckDelete) {
      bool used = false;
      for (const ROUTE& r : s_Route)
        for (U32 k = 0; k < std::min<U32>(r.nCount(), NAV_ROUTE_POINTS) && !used; ++k) used = r.anWaypoint[k] == id;
      // Only table-0 ids are deleted, and only when no route still names them.
      if (used || (id & 0xF000) != 0) continue;
      T_NAV_NVRAM_vDeleteWaypoint(id, FALSE);
      memset(&s_Waypoint[0][id], 0, sizeof(WAYPOINT));
      cleared = true;
    }
    s_au16CheckDelete.clear();
    // Slots cleared directly: the counts and hashes follow.
    if (cleared) T_NAV_TWR_vStatisticWaypointStore(TRUE);
    vCountRouteBounds();
  }
  if (s_nMinLockRouteIndex >= s_nMaxShareRouteIndex)
    s_nSeperateRouteIndex = (S16)((s_nMaxShareRouteIndex + s_nMinLockRouteIndex) / 2);
  T_NAV_TWR_vHashRoutes();
}

BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bNotShared) {
  const S32 sep0 = s_nSeperateWaypointIndex;
  // A separator sitting on a bound triggers a compaction before the answer.
  if (sep0 == s_nMaxShareWaypointIndex || sep0 == s_nMinLockWaypointIndex) T_NAV_TWR_vStatisticWaypointStore(FALSE);
  const S32 sep = s_nSeperateWaypointIndex;
  bool room = true;
  if (sep != 0 && s_nMinLockWaypointIndex != 0 && (sep == s_nMaxShareWaypointIndex || sep == s_nMinLockWaypointIndex)) {
    room = false;
  } else if (bNotShared) {
    if (sep <= HIGHEST_WAYPOINT_SLOT) {
      // The first free slot from the top (locked) or from 0 up to 2998 (shared) counts as room
      // unless it is the separator itself.
      for (S32 i = HIGHEST_WAYPOINT_SLOT; i >= 0; --i)
        if (s_Waypoint[0][i].u8Status() == WP_STATUS_FREE) {
          room = i != sep;
          break;
        }
    }
  } else {
    for (S32 i = 0; i <= (S32)NAV_WAYPOINTS - 3; ++i)
      if (s_Waypoint[0][i].u8Status() == WP_STATUS_FREE) {
        room = i != sep;
        break;
      }
  }
  if (!room) L_MUTEX_Unlock(RES_NAV_DATA);
  return room ? TRUE : FALSE;
}

void T_NAV_vLockWaypoint(U16 u16Id, BOOLEAN bUpdateStorage) {
  WAYPOINT* w = pLocal(u16Id);
  // Only a used, shared waypoint is locked.
  if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->bWpNotShared()) return;
  {
    NavLock lock;
    w->vSetWpNotShared(TRUE);
    T_NAV_NVRAM_vSaveWaypoint(w, u16Id, FALSE);
    ++s_nNumberLockedWaypoints;
    --s_nNumberSharedWaypoints;
    T_NAV_NETWORK_vEditWaypoint(u16Id, 1);
    T_NAV_vUpdateWaypointHashTableItem(u16Id);
  }
  // The link is told after the lock is released.
  if (bUpdateStorage) (void)U_CONJUNX_u16SendStorageUpdate();
}

void T_NAV_vLockRoute(U16 u16Index, BOOLEAN bUpdateStorage) {
  if (u16Index >= NAV_ROUTES) return;
  ROUTE& r = s_Route[u16Index];
  // Only a shared route with points is locked; no shared route count is kept, so only the locked
  // count rises.
  if (r.nCount() == 0 || r.bRtNotShared()) return;
  {
    NavLock lock;
    r.vSetRtNotShared(TRUE);
    T_NAV_NVRAM_vSaveRoute(&r, u16Index, FALSE);
    s_RouteBackup[u16Index] = r;
    ++s_nNumberLockedRoutes;
    T_NAV_vUpdateRouteHashTableItem(u16Index);
  }
  if (bUpdateStorage) (void)U_CONJUNX_u16SendStorageUpdate();
}

U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared) {
  NavLock lock;
  S32 found = -1;
  if (bNotShared) {
    for (S32 i = NAV_ROUTES - 1; i >= 0; --i) {
      // Reaching the separator before a free slot means the side is full.
      if (!s_bDisableShareLockSeperator && i == s_nSeperateRouteIndex) return NAV_NONE_ID;
      if (!bRouteUsed(s_Route[i])) {
        found = i;
        break;
      }
    }
  } else {
    for (S32 i = 0; i < (S32)NAV_ROUTES; ++i) {
      if (!s_bDisableShareLockSeperator && i == s_nSeperateRouteIndex) return NAV_NONE_ID;
      if (!bRouteUsed(s_Route[i])) {
        found = i;
        break;
      }
    }
  }
  if (found < 0) return NAV_NONE_ID;
  // The bounds move as if the slot were already taken, so the caller must fill it: with shared
  // bound 3, locked bound 20 and new shared slot 4, the separator becomes 12.
  if (!s_bDisableShareLockSeperator) {
    if (bNotShared) {
      if (found < s_nMinLockRouteIndex) s_nMinLockRouteIndex = (S16)found;
    } else if (found > s_nMaxShareRouteIndex) {
      s_nMaxShareRouteIndex = (S16)found;
    }
    if (s_nMaxShareRouteIndex < s_nMinLockRouteIndex)
      s_nSeperateRouteIndex = (S16)((s_nMaxShareRouteIndex + s_nMinLockRouteIndex) / 2);
  }
  return (U16)found;
}

BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bNotShared) {
  NavLock lock;
  const WAYPOINT* t = s_Waypoint[0];
  S32 slot = -1;
  if (s_bDisableShareLockSeperator) {
    slot = s32FirstFreeSlot(t, bNotShared);
  } else {
    const S32 sep = s_nSeperateWaypointIndex;
    if (bNotShared) {
      // With nothing free, the margin edge itself is tested, and bOnSeparator refuses it, so a
      // full side gives FALSE.
      slot = sep + SEPARATOR_MARGIN;
      for (S32 i = HIGHEST_WAYPOINT_SLOT; i >= sep + SEPARATOR_MARGIN && i >= 0; --i)
        if (t[i].u8Status() == WP_STATUS_FREE) {
          slot = i;
          break;
        }
    } else {
      slot = sep - SEPARATOR_MARGIN;
      for (S32 i = 0; i <= sep - SEPARATOR_MARGIN && i <= HIGHEST_WAYPOINT_SLOT; ++i)
        if (t[i].u8Status() == WP_STATUS_FREE) {
          slot = i;
          break;
        }
    }
  }
  if (slot < 0) return FALSE;
  return bOnSeparator(slot, SEPARATOR_MARGIN) ? FALSE : TRUE;
}

S16 T_NAV_s16GetMaxShareWaypointIndex(void) { return (S16)s_nMaxShareWaypointIndex; }
S16 T_NAV_s16GetMinLockWaypointIndex(void) { return (S16)s_nMinLockWaypointIndex; }
S32 T_NAV_TWR_s32GetSeperateWaypointIndex(void) { return s_nSeperateWaypointIndex; }
S16 T_NAV_s16GetMaxShareRouteIndex(void) { return s_nMaxShareRouteIndex; }
S16 T_NAV_s16GetMinLockRouteIndex(void) { return s_nMinLockRouteIndex; }
// Always TRUE.
BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bDisable) {
  s_bDisableShareLockSeperator = bDisable;
  return TRUE;
}

// ------------------------------------------------------------ route store

U16 T_NAV_TWR_u16HashRoute(const ROUTE* pRoute) {
  U16 crc = 0;
  const U32 word0 = pRoute->u32CountBits;
  // Bits 30-31 of u32CountBits stay out of the hash; each field is fed in as 16-bit words, high
  // half first.
  U_CRC16_vCrcU16HighLow(&crc, (U16)((word0 >> 16) & 0x3FFF), TRUE);
  U_CRC16_vCrcU16HighLow(&crc, (U16)word0, FALSE);
  U_CRC16_vCrcU16HighLow(&crc, (U16)(pRoute->u32DateTime >> 16), FALSE);
  U_CRC16_vCrcU16HighLow(&crc, (U16)pRoute->u32DateTime, FALSE);
  // The name is hashed two bytes to a word, high byte first.
  for (size_t i = 0; i < sizeof pRoute->sName; i += 2)
    U_CRC16_vCrcU16HighLow(&crc, (U16)((U8)pRoute->sName[i] << 8 | (U8)pRoute->sName[i + 1]), FALSE);
  const U32 count = std::min<U32>(pRoute->nCount(), NAV_ROUTE_POINTS);
  for (U32 i = 0; i < count; ++i) U_CRC16_vCrcU16HighLow(&crc, pRoute->anWaypoint[i], FALSE);
  return crc;
}

void T_NAV_vUpdateRouteHashTableItem(U16 u16Index) {
  if (u16Index < NAV_ROUTES) s_RouteHashTable[u16Index] = T_NAV_TWR_u16HashRoute(&s_Route[u16Index]);
}

void T_NAV_TWR_vHashRoutes(void) {
  NavLock lock;
  s_nRoutesUsed = 0;
  s_nNumberLockedRoutes = 0;
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    // An unused slot hashes to 0.
    if (!bRouteUsed(s_Route[i])) {
      s_RouteHashTable[i] = 0;
      continue;
    }
    ++s_nRoutesUsed;
    if (s_Route[i].bRtNotShared()) ++s_nNumberLockedRoutes;
    T_NAV_vUpdateRouteHashTableItem(i);
  }
}

U16 T_NAV_TWR_u16FindRouteHash(U16 u16Hash) {
  // The first slot with that hash; a hash may match several routes.
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (s_RouteHashTable[i] == u16Hash) return i;
  return NAV_NONE_ID;
}

U16 T_NAV_u16RouteAdd(ROUTE* pRoute) {
  if (pRoute == nullptr) return NAV_NONE_ID;
  NavLock lock;
  // The search also moves the slot bounds and the separator.
  const U16 index = T_NAV_u16FindAvailableRoute(pRoute->bRtNotShared());
  if (index == NAV_NONE_ID) return NAV_NONE_ID;
  ROUTE& r = s_Route[index];
  r = *pRoute;
  // An undated route takes the current time.
  if (pRoute->u32DateTime == 0) r.u32DateTime = u32Now();
  if (bRouteUsed(r)) {
    // With the link full, the route is made locked in the caller's record too, so T_NAV_nAddRoute
    // sees the change.
    if (T_GATEWAY_NAV_s16GetConjunxEmptyRoutes() <= 0) {
      r.vSetRtNotShared(TRUE);
      pRoute->vSetRtNotShared(TRUE);
    }
    if (r.bRtNotShared()) ++s_nNumberLockedRoutes;
    T_NAV_vUpdateRouteHashTableItem(index);
    T_NAV_NVRAM_vSaveRoute(&r, index, FALSE);
    s_RouteBackup[index] = r;
    ++s_nRoutesUsed;
  }
  return index;
}

U16 T_NAV_nAddRoute(ROUTE* pRoute) {
  NavLock lock;
  const U16 index = T_NAV_u16RouteAdd(pRoute);
  if (index == NAV_NONE_ID) return index;
  (void)H_DATABASE_bUpdateValueU32(FCID("CLRT"), index, P_NORMAL);
  log_me("[%d]%s: CLRT updated to %d\n", 4575, "T_NAV_nAddRoute", (int)index);
  // Locked routes, whether chosen or forced above, are not sent.
  if (!bRouteUsed(*pRoute) || pRoute->bRtNotShared()) return index;
  const ROUTE& r = s_Route[index];
  if (!r.bRtNotShared()) {
    // The waypoints go to the link before the route that names them.
    vShareRouteWaypoints(r);
    (void)U_CONJUNX_u16SendRouteAdd(&r);
  }
  return index;
}

BOOLEAN T_NAV_bSaveRoute(U16 u16Index, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (u16Index >= NAV_ROUTES || pRoute == nullptr) return FALSE;
  NavLock lock;
  const U32 count = pRoute->nCount();
  if (count > NAV_ROUTE_POINTS) return FALSE;
  for (U32 i = 0; i < count; ++i) {
    const U16 id = pRoute->anWaypoint[i];
    if (id == NAV_NONE_ID) return FALSE;
    // Only waypoint ids of a networked table need replacing; local ids and ids of other kinds pass
    // through as they are.
    if (!NAV_bIsWaypointId(id) || NAV_u16WaypointTable(id) == 0) continue;
    const WAYPOINT* remote = T_NAV_TWR_pGetWaypoint(id);
    if (remote == nullptr) return FALSE;
    // A networked waypoint is replaced by an identical local one, or else by a temporary local
    // copy that is also sent to the link.
    U16 local = u16FindIdenticalLocal(*remote);
    if (local == NAV_NONE_ID) {
      WAYPOINT copy = *remote;
      copy.vSetStatus(WP_STATUS_TEMPORARY);
      local = T_NAV_u16WaypointAdd(&copy, FALSE, FALSE);
      if (local == NAV_NONE_ID) return FALSE;
      (void)U_CONJUNX_u16SendWayPointAdd(&s_Waypoint[0][local]);
    }
    // Entries are replaced in the caller's route as they are met, so a later refusal leaves the
    // earlier ones already changed.
    pRoute->anWaypoint[i] = local;
  }
  vShareRouteWaypoints(*pRoute);
  (void)U_CONJUNX_u16SendRouteSave(u16Index, pRoute);
  T_NAV_vRouteStore(u16Index, pRoute, bOverridePointOfSale, FALSE);
  return TRUE;
}

void T_NAV_vRouteStore(U16 u16Index, ROUTE* pRoute, BOOLEAN bOverridePointOfSale, BOOLEAN bFromUnitLink) {
  if (u16Index >= NAV_ROUTES || pRoute == nullptr) return;
  NavLock lock;
  ROUTE& cur = s_Route[u16Index];
  // A new slot is counted, locked or not; for a used slot only a change of side moves the locked
  // count, and locked to shared needs room in the link.
  if (!bRouteUsed(cur)) {
    ++s_nRoutesUsed;
    if (pRoute->bRtNotShared()) ++s_nNumberLockedRoutes;
  } else if (cur.bRtNotShared() && !pRoute->bRtNotShared()) {
    if (bLinkHasRouteRoom(bFromUnitLink)) {
      --s_nNumberLockedRoutes;
    } else {
      pRoute->vSetRtNotShared(TRUE);
    }
  } else if (!cur.bRtNotShared() && pRoute->bRtNotShared()) {
    ++s_nNumberLockedRoutes;
  }
  cur = *pRoute;
  // An unused record clears the slot in memory only: no flash, backup or hash.
  if (!bRouteUsed(cur)) return;
  T_NAV_NVRAM_vSaveRoute(&cur, u16Index, bOverridePointOfSale);
  s_RouteBackup[u16Index] = cur;
  (void)U_CONJUNX_u16SendStorageUpdate();
  T_NAV_vUpdateRouteHashTableItem(u16Index);
}

BOOLEAN T_NAV_bDeleteRoute(U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (u16Index >= NAV_ROUTES) return FALSE;
  {
    NavLock lock;
    ROUTE& r = s_Route[u16Index];
    if (!bRouteUsed(r)) return FALSE;
    --s_nRoutesUsed;
    // A locked route is unknown to the link, which gets only a storage update; a shared one is
    // deleted there.
    if (r.bRtNotShared()) {
      --s_nNumberLockedRoutes;
      (void)U_CONJUNX_u16SendStorageUpdate();
    } else {
      (void)U_CONJUNX_u16SendRouteDelete(&r);
    }
    s_RouteHashTable[u16Index] = 0;
    T_NAV_NVRAM_vDeleteRoute(u16Index, bOverridePointOfSale);
    memset(&s_RouteBackup[u16Index], 0, sizeof(ROUTE));
    memset(&r, 0, sizeof r);
    // The bounds are recounted without compaction.
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    (void)U_CONJUNX_u16SendStorageUpdate();
  }
  // Called after the lock is released.
  T_NAV_vForgetDeletedRoute(u16Index);
  return TRUE;
}

// In a data space the lowest unused entry is taken whatever the side.
U16 T_NAV_u16FindAvailableRouteEX(NAV_DATA_SPACE* pSpace, BOOLEAN bNotShared) {
  if (pSpace == nullptr) return T_NAV_u16FindAvailableRoute(bNotShared);
  for (U16 i = 0; i < pSpace->u16RouteCount && i < NAV_ROUTES; ++i)
    if (!bRouteUsed(pSpace->pRoute[i])) return i;
  return NAV_NONE_ID;
}

// A data-space add copies the record only: no date, count, flash or link.
U16 T_NAV_u16RouteAddEX(NAV_DATA_SPACE* pSpace, ROUTE* pRoute) {
  if (pSpace == nullptr) return T_NAV_u16RouteAdd(pRoute);
  if (pRoute == nullptr) return NAV_NONE_ID;
  const U16 index = T_NAV_u16FindAvailableRouteEX(pSpace, pRoute->bRtNotShared());
  if (index != NAV_NONE_ID) pSpace->pRoute[index] = *pRoute;
  return index;
}

U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pSpace, ROUTE* pRoute) {
  return pSpace == nullptr ? T_NAV_nAddRoute(pRoute) : T_NAV_u16RouteAddEX(pSpace, pRoute);
}

namespace {

// Stores into a data space only; a locked route stays locked when no local route is available.
void vStoreInSpace(NAV_DATA_SPACE* pSpace, U16 u16Index, ROUTE* pRoute) {
  if (u16Index >= NAV_ROUTES || u16Index >= pSpace->u16RouteCount || pRoute == nullptr) return;
  const ROUTE& cur = pSpace->pRoute[u16Index];
  if (bRouteUsed(cur) && cur.bRtNotShared() && !pRoute->bRtNotShared() && T_GATEWAY_NAV_s16AvailableLocalRoutes() < 1)
    pRoute->vSetRtNotShared(TRUE);
  pSpace->pRoute[u16Index] = *pRoute;
}

}  // namespace

void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pSpace, U16 u16Index, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (pSpace == nullptr) {
    (void)T_NAV_bSaveRoute(u16Index, pRoute, bOverridePointOfSale);
  } else {
    vStoreInSpace(pSpace, u16Index, pRoute);
  }
}

void T_NAV_vRouteStoreEX(NAV_DATA_SPACE* pSpace, U16 u16Index, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (pSpace == nullptr) {
    T_NAV_vRouteStore(u16Index, pRoute, bOverridePointOfSale, FALSE);
  } else {
    vStoreInSpace(pSpace, u16Index, pRoute);
  }
}

BOOLEAN T_NAV_bDeleteRouteEX(NAV_DATA_SPACE* pSpace, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (pSpace == nullptr) return T_NAV_bDeleteRoute(u16Index, bOverridePointOfSale);
  if (u16Index >= NAV_ROUTES || u16Index >= pSpace->u16RouteCount || !bRouteUsed(pSpace->pRoute[u16Index]))
    return FALSE;
  memset(&pSpace->pRoute[u16Index], 0, sizeof(ROUTE));
  return TRUE;
}

// Removes a route without any message to the link beyond an optional storage update.
void T_NAV_vRouteDelete(U16 u16Index, BOOLEAN bUpdateStorage) {
  if (u16Index >= NAV_ROUTES) return;
  {
    NavLock lock;
    ROUTE& r = s_Route[u16Index];
    // Only the count and the date are cleared; a dated route with no points is left as it is.
    if (r.nCount() == 0) return;
    --s_nRoutesUsed;
    if (r.bRtNotShared()) --s_nNumberLockedRoutes;
    s_RouteHashTable[u16Index] = 0;
    T_NAV_NVRAM_vDeleteRoute(u16Index, TRUE);
    memset(&s_RouteBackup[u16Index], 0, sizeof(ROUTE));
    r.vSetCount(0);
    r.u32DateTime = 0;
  }
  if (bUpdateStorage) (void)U_CONJUNX_u16SendStorageUpdate();
}

// The record arrives in network byte order and is decoded into the slot, with its count capped to
// the table; the used counts are not changed.
void T_NAV_vSaveRouteSlot(U16 u16Index, const ROUTE* pNetworkOrderRoute) {
  if (u16Index >= NAV_ROUTES || pNetworkOrderRoute == nullptr) return;
  NavLock lock;
  U8 bytes[sizeof(ROUTE)];
  memcpy(bytes, pNetworkOrderRoute, sizeof bytes);
  NAV_FILE_vDecodeRoute(bytes, &s_Route[u16Index], TRUE);
  if (s_Route[u16Index].nCount() > NAV_ROUTE_POINTS) s_Route[u16Index].vSetCount(NAV_ROUTE_POINTS);
  T_NAV_vUpdateRouteHashTableItem(u16Index);
  T_NAV_NVRAM_vSaveRoute(&s_Route[u16Index], u16Index, FALSE);
  s_RouteBackup[u16Index] = s_Route[u16Index];
}

// Clears a slot without touching the counts.
void T_NAV_vDeleteRouteSlot(U16 u16Index) {
  if (u16Index >= NAV_ROUTES) return;
  NavLock lock;
  memset(&s_Route[u16Index], 0, sizeof(ROUTE));
  // The hash is taken of the cleared record.
  T_NAV_vUpdateRouteHashTableItem(u16Index);
  T_NAV_NVRAM_vDeleteRoute(u16Index, FALSE);
  memset(&s_RouteBackup[u16Index], 0, sizeof(ROUTE));
}

U16 T_NAV_TWR_u16FindRoute(const ROUTE* pRoute) {
  if (pRoute == nullptr) return NAV_NONE_ID;
  NavLock lock;
  // The hash picks candidates; count, side, date, name and point ids must then match, and the
  // first match wins.
  const U16 hash = T_NAV_TWR_u16HashRoute(pRoute);
  const U32 count = std::min<U32>(pRoute->nCount(), NAV_ROUTE_POINTS);
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE& r = s_Route[i];
    if (s_RouteHashTable[i] != hash || r.nCount() != pRoute->nCount() || r.bRtNotShared() != pRoute->bRtNotShared() ||
        r.u32DateTime != pRoute->u32DateTime || memcmp(r.sName, pRoute->sName, sizeof r.sName) != 0 ||
        memcmp(r.anWaypoint, pRoute->anWaypoint, count * sizeof(U16)) != 0)
      continue;
    return i;
  }
  return NAV_NONE_ID;
}

U16 T_NAV_u16FindRoute(const ROUTE* pRoute) { return T_NAV_TWR_u16FindRoute(pRoute); }

U16 T_NAV_u16FindRouteByPts(const ROUTE* pRoute) {
  if (pRoute == nullptr) return NAV_NONE_ID;
  NavLock lock;
  const U32 count = std::min<U32>(pRoute->nCount(), NAV_ROUTE_POINTS);
  // Only the count and the point ids decide.
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (s_Route[i].nCount() == pRoute->nCount() &&
        memcmp(s_Route[i].anWaypoint, pRoute->anWaypoint, count * sizeof(U16)) == 0)
      return i;
  return NAV_NONE_ID;
}

BOOLEAN T_NAV_bCompareRoutes(const ROUTE* pA, const ROUTE* pB) {
  if (pA->nCount() != pB->nCount() || pA->bRtNotShared() != pB->bRtNotShared() || pA->u32DateTime != pB->u32DateTime ||
      memcmp(pA->sName, pB->sName, sizeof pA->sName) != 0)
    return FALSE;
  const U32 count = std::min<U32>(pA->nCount(), NAV_ROUTE_POINTS);
  return memcmp(pA->anWaypoint, pB->anWaypoint, count * sizeof(U16)) == 0 ? TRUE : FALSE;
}

// Compares the point ids up to pB's count, and the name; counts, side and date are not compared.
BOOLEAN T_NAV_bCompareRoutes1(const ROUTE* pA, const ROUTE* pB) {
  const U32 count = std::min<U32>(pB->nCount(), NAV_ROUTE_POINTS);
  if (memcmp(pA->anWaypoint, pB->anWaypoint, count * sizeof(U16)) != 0) return FALSE;
  return memcmp(pA->sName, pB->sName, sizeof pA->sName) == 0 ? TRUE : FALSE;
}

BOOLEAN T_NAV_bCheckCurrentRoute(const ROUTE* pRoute) {
  if (pRoute == nullptr) return FALSE;
  ROUTE current;
  NavLock lock;
  T_NAV_vCopyCurrentRoute(&current);
  // The travelled route takes the given one's points only when they stand
  // in for at least one of its temporary points and every other point is
  // the same waypoint: a route of another length, or one sharing no
  // temporary point, is a different route.
  const U32 n = current.nCount();
  // The travelled route holds one more entry, its first, which is not compared: entry i is matched
  // with given entry i - 1.
  if (n != pRoute->nCount() + 1) return FALSE;
  bool compared = false;
  for (U32 i = 1; i < n && i < NAV_ROUTE_POINTS; ++i) {
    const WAYPOINT* here = T_NAV_TWR_pGetWaypoint(current.anWaypoint[i]);
    if (here == nullptr || here->u8Status() != WP_STATUS_TEMPORARY) {
      if (current.anWaypoint[i] != pRoute->anWaypoint[i - 1]) return FALSE;
      continue;
    }
    const WAYPOINT* given = T_NAV_TWR_pGetWaypoint(pRoute->anWaypoint[i - 1]);
    if (given == nullptr) return FALSE;
    // Example: current [A, T, B] with T temporary, and given [P, B] where P equals T save its
    // permanent status, gives TRUE.
    WAYPOINT permanent = *here;
    permanent.vSetStatus(WP_STATUS_PERMANENT);
    if (memcmp(&permanent, given, sizeof permanent) != 0) return FALSE;
    compared = true;
  }
  return compared ? TRUE : FALSE;
}

BOOLEAN T_NAV_TWR_bIsWaypointInSharedRoute(U16 u16Id) {
  NavLock lock;
  for (const ROUTE& r : s_Route)
    if (r.nCount() != 0 && !r.bRtNotShared() && T_NAV_bWaypointUsedInRoute(u16Id, &r)) return TRUE;
  return FALSE;
}

BOOLEAN T_NAV_TWR_bIsRouteShared(U16 u16Index) {
  return u16Index < NAV_ROUTES && !s_Route[u16Index].bRtNotShared() ? TRUE : FALSE;
}

BOOLEAN T_NAV_TWR_bIsWaypointShared(U16 u16Id) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  return w != nullptr && !w->bWpNotShared() ? TRUE : FALSE;
}

S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(U16 u16Id) {
  if (u16Id == NAV_NONE_ID) return -1;
  NavLock lock;
  S32 best = -1;
  for (S32 i = 0; i < (S32)NAV_ROUTES; ++i) {
    const ROUTE& r = s_Route[i];
    if (r.bHide() || r.anWaypoint[0] != u16Id) continue;
    // Hidden routes are skipped; of equal dates, the lowest slot is kept.
    if (best < 0 || r.u32DateTime > s_Route[best].u32DateTime) best = i;
  }
  return best;
}

BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U16 u16Id, char acName[20]) {
  NavLock lock;
  const S32 index = T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(u16Id);
  if (index < 0) return FALSE;
  // Copies the whole 20-byte field.
  memcpy(acName, s_Route[index].sName, sizeof s_Route[index].sName);
  return TRUE;
}

void T_NAV_vGetRoutes(U16* pu16Count, U16* pu16List) {
  NavLock lock;
  U16 n = 0;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (bRouteUsed(s_Route[i])) pu16List[n++] = i;
  // pu16List must hold NAV_ROUTES entries; the stable sort keeps routes with equal names in slot
  // order.
  std::stable_sort(pu16List, pu16List + n, [](U16 a, U16 b) {
    return strncmp(s_Route[a].sName, s_Route[b].sName, sizeof s_Route[a].sName) < 0;
  });
  *pu16Count = n;
}

void T_NAV_vShareAllRouteWaypoints(const ROUTE* pRoute) {
  if (pRoute == nullptr) return;
  NavLock lock;
  vShareRouteWaypoints(*pRoute);
}

void T_NAV_vShareAllRouteWaypointsEX(NAV_DATA_SPACE* pSpace, const ROUTE* pRoute) {
  // Nothing is shared in a data space.
  if (pSpace == nullptr) T_NAV_vShareAllRouteWaypoints(pRoute);
}

U16 T_NAV_u16FindRouteEx(const ROUTE* pRoute, NAV_DATA_SPACE* pSpace) {
  if (pRoute == nullptr) return NAV_NONE_ID;
  NavLock lock;
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE& r = s_Route[i];
    if (pSpace == nullptr) {
      if (T_NAV_bCompareRoutes(&r, pRoute)) return i;
      continue;
    }
    // For a data space, the given route's entries are looked up in that space and the live route's
    // in the live tables; the side bit is not compared.
    if (r.nCount() != pRoute->nCount() || r.u32DateTime != pRoute->u32DateTime ||
        memcmp(r.sName, pRoute->sName, sizeof r.sName) != 0)
      continue;
    const U32 count = std::min<U32>(r.nCount(), NAV_ROUTE_POINTS);
    bool same = true;
    for (U32 e = 0; e < count && same; ++e) {
      const WAYPOINT* mine = T_NAV_TWR_pGetWaypoint(r.anWaypoint[e]);
      const WAYPOINT* theirs = T_NAV_pGetWaypointEX(pSpace, pRoute->anWaypoint[e]);
      // An entry that names nothing matches only an entry that names nothing.
      same = mine == nullptr || theirs == nullptr ? mine == theirs : memcmp(mine, theirs, sizeof(WAYPOINT)) == 0;
    }
    if (same) return i;
  }
  return NAV_NONE_ID;
}

namespace {

// TRUE when the data-space route equals the given one by count, date-time,
// name and the records its entries name.
bool bSpaceRouteEqual(const ROUTE& a, const ROUTE& b, NAV_DATA_SPACE* pSpace) {
  if (a.nCount() != b.nCount() || a.u32DateTime != b.u32DateTime || memcmp(a.sName, b.sName, sizeof a.sName) != 0)
    return false;
  const U32 count = std::min<U32>(a.nCount(), NAV_ROUTE_POINTS);
  for (U32 e = 0; e < count; ++e) {
    // Both routes' entries are looked up in the space.
    const WAYPOINT* x = T_NAV_pGetWaypointEX(pSpace, a.anWaypoint[e]);
    const WAYPOINT* y = T_NAV_pGetWaypointEX(pSpace, b.anWaypoint[e]);
    if (x == nullptr || y == nullptr ? x != y : memcmp(x, y, sizeof(WAYPOINT)) != 0) return false;
  }
  return true;
}

}  // namespace

BOOLEAN T_NAV_bFindRouteInGroup(const ROUTE* pRoute, NAV_DATA_SPACE* pSpace, U16 u16GroupId) {
  if (pRoute == nullptr || !NAV_bIsGroupId(u16GroupId)) return FALSE;
  NavLock lock;
  auto slotOf = [pSpace](U16 id) -> const GROUP_SLOT* {
    if (!NAV_bIsGroupId(id)) return nullptr;
    return reinterpret_cast<const GROUP_SLOT*>(T_NAV_pGetWaypointEX(pSpace, NAV_u16GroupSlot(id)));
  };
  const GROUP_SLOT* group = slotOf(u16GroupId);
  if (group == nullptr || group->tHeader.u8Status() != WP_STATUS_GROUP_HEADER) return FALSE;
  std::vector<U16> met;  // the bodies walked, so that a loop ends the walk
  U16 next = group->tHeader.u16FirstBodyIndex;
  // The walk follows u16NextIndex from the first body and stops at a slot that is no group body,
  // at one met before, or at one that links to itself.
  while (const GROUP_SLOT* body = slotOf(next)) {
    if (body->tBody.u8Status() != WP_STATUS_GROUP_BODY) break;
    if (std::find(met.begin(), met.end(), NAV_u16GroupSlot(next)) != met.end()) break;
    met.push_back(NAV_u16GroupSlot(next));
    for (U16 item : body->tBody.u16Item) {
      // Only route ids among the items are compared.
      if (!NAV_bIsRouteId(item)) continue;
      const ROUTE* r = T_NAV_pGetRouteEX(pSpace, NAV_u16RouteIndex(item));
      if (r == nullptr) continue;
      if (pSpace == nullptr ? T_NAV_bCompareRoutes(r, pRoute) != FALSE : bSpaceRouteEqual(*r, *pRoute, pSpace))
        return TRUE;
    }
    if (body->tBody.u16NextIndex == next) break;
    next = body->tBody.u16NextIndex;
  }
  return FALSE;
}

// Keeps a copy of the shared parts for T_NAV_bRestoreAllWaypointsRoutes.
BOOLEAN T_NAV_bBackupAllWaypointsRoutes(void) {
  NavLock lock;
  if (s_bBackupPresent) return FALSE;
  // Only the shared parts are kept: table-0 slots up to the highest shared one and routes up to
  // the highest shared route.
  const S32 wps = s_nMaxShareWaypointIndex + 1, routes = s_nMaxShareRouteIndex + 1;
  s_BackupWaypoints.assign(s_Waypoint[0], s_Waypoint[0] + std::max<S32>(wps, 0));
  s_BackupRoutes.assign(s_Route, s_Route + std::max<S32>(routes, 0));
  s_bBackupPresent = true;
  return TRUE;
}

BOOLEAN T_NAV_bRestoreAllWaypointsRoutes(void) {
  NavLock lock;
  if (!s_bBackupPresent) return FALSE;
  for (U16 s = 0; s < s_BackupWaypoints.size(); ++s) {
    s_Waypoint[0][s] = s_BackupWaypoints[s];
    const U8 status = s_Waypoint[0][s].u8Status();
    // Free and temporary entries lose their files; all others are written back.
    if (status == WP_STATUS_FREE || status == WP_STATUS_TEMPORARY) {
      T_NAV_NVRAM_vDeleteWaypoint(s, FALSE);
    } else {
      T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][s], s, FALSE);
    }
  }
  // Slots the shared part grew into after the backup are cleared: a 100-slot backup with the
  // shared bound now at 120 clears slots 100-120.
  for (S32 s = (S32)s_BackupWaypoints.size(); s <= s_nMaxShareWaypointIndex && s < (S32)NAV_WAYPOINTS; ++s) {
    memset(&s_Waypoint[0][s], 0, sizeof(WAYPOINT));
    T_NAV_NVRAM_vDeleteWaypoint((U16)s, FALSE);
  }
  for (U16 i = 0; i < s_BackupRoutes.size(); ++i) {
    s_Route[i] = s_BackupRoutes[i];
    if (bRouteUsed(s_Route[i])) {
      T_NAV_NVRAM_vSaveRoute(&s_Route[i], i, FALSE);
    } else {
      T_NAV_NVRAM_vDeleteRoute(i, FALSE);
    }
    s_RouteBackup[i] = s_Route[i];
  }
  for (S32 i = (S32)s_BackupRoutes.size(); i <= s_nMaxShareRouteIndex && i < (S32)NAV_ROUTES; ++i) {
    memset(&s_Route[i], 0, sizeof(ROUTE));
    memset(&s_RouteBackup[i], 0, sizeof(ROUTE));
    T_NAV_NVRAM_vDeleteRoute((U16)i, FALSE);
  }
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  s_BackupWaypoints.clear();
  s_BackupRoutes.clear();
  s_bBackupPresent = false;
  return TRUE;
}

// Rewrites every kept item to flash.
void T_NAV_vSolidStoreAllWaypointsRoutes(void) {
  NavLock lock;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const U8 status = s_Waypoint[0][s].u8Status();
    // Every item but free and temporary slots is written, group slots included.
    if (status != WP_STATUS_FREE && status != WP_STATUS_TEMPORARY)
      T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][s], s, FALSE);
  }
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    if (bRouteUsed(s_Route[i])) T_NAV_NVRAM_vSaveRoute(&s_Route[i], i, FALSE);
    // The backup table is made equal to memory for every slot.
    s_RouteBackup[i] = s_Route[i];
  }
}

BOOLEAN T_NAV_bWaypointUsedInRoute(U16 u16Id, const ROUTE* pRoute) {
  if (pRoute == nullptr) return FALSE;
  const U32 count = std::min<U32>(pRoute->nCount(), NAV_ROUTE_POINTS);
  for (U32 i = 0; i < count; ++i)
    if (pRoute->anWaypoint[i] == u16Id) return TRUE;
  return FALSE;
}

BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U16 u16Id) {
  NavLock lock;
  for (const ROUTE& r : s_Route)
    if (bRouteUsed(r) && T_NAV_bWaypointUsedInRoute(u16Id, &r)) return TRUE;
  return FALSE;
}

// Up to five routes that use the waypoint, newest first, with -1 in unused entries.
S32 T_NAV_vGetRoutesUsingWaypoint(U16 u16Id, S32 as32List[5]) {
  NavLock lock;
  for (int e = 0; e < 5; ++e) as32List[e] = -1;
  S32 found = 0;
  for (S32 i = 0; i < (S32)NAV_ROUTES; ++i) {
    const ROUTE& r = s_Route[i];
    if (r.nCount() == 0 || !T_NAV_bWaypointUsedInRoute(u16Id, &r)) continue;
    // The first route found goes in front.
    if (found++ == 0) {
      as32List[0] = i;
      continue;
    }
    // After the last entry at least as new, newest first; the fifth drops off.
    int after = -1;
    // The route goes after the last entry at least as new, never after the fifth: with dates 30
    // and 20 listed, a route dated 25 goes between them.
    for (int e = 4; e >= 0; --e) {
      if (as32List[e] < 0 || s_Route[as32List[e]].u32DateTime < r.u32DateTime) continue;
      if (e == 4) continue;
      after = e;
      break;
    }
    for (int e = 4; e > after + 1; --e) as32List[e] = as32List[e - 1];
    as32List[after + 1] = i;
  }
  // The count is capped at 5, the size of the list.
  return std::min<S32>(found, 5);
}

// Counts every route slot by bRouteUsed and side; any of the three pointers may be null.
void T_NAV_vGetRouteStatus(S16* ps16Shared, S16* ps16Locked, S16* ps16Free) {
  NavLock lock;
  S16 shared = 0, locked = 0, free = 0;
  for (const ROUTE& r : s_Route) {
    if (!bRouteUsed(r)) {
      ++free;
    } else {
      ++(r.bRtNotShared() ? locked : shared);
    }
  }
  if (ps16Shared != nullptr) *ps16Shared = shared;
  if (ps16Locked != nullptr) *ps16Locked = locked;
  if (ps16Free != nullptr) *ps16Free = free;
}

void T_NAV_TWR_vCopyRoute(U16 u16Index, ROUTE* pRoute) {
  if (u16Index >= NAV_ROUTES || pRoute == nullptr) return;
  NavLock lock;
  *pRoute = s_Route[u16Index];
}

// Always TRUE for a valid index, since the stores keep the old routes themselves.
BOOLEAN T_NAV_bStoreOldRoute(U16 u16Index) { return u16Index < NAV_ROUTES ? TRUE : FALSE; }
ROUTE* T_NAV_pGetOldRoute(U16 u16Index) { return u16Index < NAV_ROUTES ? &s_RouteBackup[u16Index] : nullptr; }

// ------------------------------------------------------------ group slots of table 0

namespace {

bool bIsGroupSlotStatus(U8 s) {
  return s == WP_STATUS_GROUP_HEADER || s == WP_STATUS_GROUP_BODY || s == WP_STATUS_GROUP_TAKEN;
}

// The slot the group-slot allocation would take on that half, or -1.
S32 s32FindGroupSlot(BOOLEAN bNotShared, BOOLEAN bMayCompact) {
  const WAYPOINT* t = s_Waypoint[0];
  // With the separator off, a group slot comes from 2998 down (locked) or from 1 up (shared).
  if (s_bDisableShareLockSeperator) {
    if (bNotShared) {
      for (S32 i = NAV_WAYPOINTS - 2; i >= 1; --i)
        if (t[i].u8Status() == WP_STATUS_FREE) return i;
    } else {
      for (S32 i = 1; i <= (S32)NAV_WAYPOINTS - 2; ++i)
        if (t[i].u8Status() == WP_STATUS_FREE) return i;
    }
    return -1;
  }
  if (bMayCompact &&
      (s_nSeperateWaypointIndex == s_nMaxShareWaypointIndex || s_nSeperateWaypointIndex == s_nMinLockWaypointIndex))
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
  const S32 sep = s_nSeperateWaypointIndex;
  if (sep != 0 && s_nMinLockWaypointIndex != 0 && (sep == s_nMaxShareWaypointIndex || sep == s_nMinLockWaypointIndex))
    return -1;
  S32 slot = -1;
  if (bNotShared) {
    // Unlike a waypoint, a locked group may take slot 2999 and keeps no margin; the separator slot
    // itself is still refused.
    for (S32 i = NAV_WAYPOINTS - 1; i >= sep && i >= 0; --i)
      if (t[i].u8Status() == WP_STATUS_FREE) {
        slot = i;
        break;
      }
  } else {
    for (S32 i = 0; i <= sep && i < (S32)NAV_WAYPOINTS; ++i)
      if (t[i].u8Status() == WP_STATUS_FREE) {
        slot = i;
        break;
      }
  }
  return slot == sep ? -1 : slot;
}

}  // namespace

// Takes a slot for a group item and returns its group id, or NAV_NONE_ID.
U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared) {
  NavLock lock;
  const S32 slot = s32FindGroupSlot(bNotShared, TRUE);
  if (slot < 0) return NAV_NONE_ID;
  WAYPOINT& w = s_Waypoint[0][slot];
  memset(&w, 0, sizeof w);
  s_WaypointHashTable[slot] = 0;
  // A taken group slot counts as used but belongs to neither side count.
  w.vSetStatus(WP_STATUS_GROUP_TAKEN);
  ++s_nWaypointsUsed[0];
  if (s_nMaxUsedWaypointIndex[0] < slot + 1) s_nMaxUsedWaypointIndex[0] = slot + 1;
  if (bNotShared) {
    if (s_nMinLockWaypointIndex == 0 || s_nMinLockWaypointIndex > slot) s_nMinLockWaypointIndex = slot;
  } else if (s_nMaxShareWaypointIndex < slot) {
    s_nMaxShareWaypointIndex = slot;
  }
  if (!s_bDisableShareLockSeperator) {
    // While the separator or the lowest locked slot is 0, the separator follows the shared bound;
    // otherwise it is the midpoint.
    s_nSeperateWaypointIndex = s_nSeperateWaypointIndex != 0 && s_nMinLockWaypointIndex != 0
                                   ? (s_nMinLockWaypointIndex + s_nMaxShareWaypointIndex) / 2
                                   : s_nMaxShareWaypointIndex;
  }
  return NAV_u16MakeGroupId((U16)slot);
}

BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared) {
  NavLock lock;
  // Answering may compact table 0.
  return s32FindGroupSlot(bNotShared, TRUE) >= 0 ? TRUE : FALSE;
}

// Frees a group slot in memory and flash.
void T_NAV_vFreeGroupSlot(U16 u16GroupId) {
  if (!NAV_bIsGroupId(u16GroupId)) return;
  const U16 slot = NAV_u16GroupSlot(u16GroupId);
  NavLock lock;
  WAYPOINT& w = s_Waypoint[0][slot];
  // Only a group slot is freed; the side bounds are left for the next count.
  if (!bIsGroupSlotStatus(w.u8Status())) return;
  memset(&w, 0, sizeof w);
  s_WaypointHashTable[slot] = 0;
  --s_nWaypointsUsed[0];
  if (s_nMaxUsedWaypointIndex[0] == slot + 1) s_nMaxUsedWaypointIndex[0] = slot;
  T_NAV_NVRAM_vDeleteWaypoint(slot, FALSE);
}

void T_NAV_vDeleteGpWpSlot(U16 u16Slot) {
  if (u16Slot >= NAV_WAYPOINTS) return;
  NavLock lock;
  // The current route is updated before the slot goes.
  T_NAV_vUpdateCurrentRouteArray(u16Slot);
  WAYPOINT& w = s_Waypoint[0][u16Slot];
  memset(&w, 0, sizeof w);
  // The slot keeps the hash of its cleared record, and no count changes.
  s_WaypointHashTable[u16Slot] = T_NAV_TWR_u16HashWaypoint(&w);
  T_NAV_NVRAM_vDeleteWaypoint(u16Slot, FALSE);
}

// ------------------------------------------------------------ saved and recorded tracks

STERNIX_HEADER* T_NAV_pGetSternixHeader(U16 u16Index) {
  return u16Index < NAV_STERNIXS ? &s_Sternix[u16Index].tHeader : nullptr;
}

// Unlike the track store's U32 form, the header is cleared and its file deleted whether or not it
// held a track, and visibility is left as it was.
void T_NAV_vDeleteTrack(U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (u16Index >= NAV_TRACKS) return;
  NavLock lock;
  memset(&s_TrackHeader[u16Index], 0, sizeof s_TrackHeader[u16Index]);
  T_NAV_NVRAM_vDeleteTrack(u16Index, bOverridePointOfSale);
}

// ------------------------------------------------------------ second pass, walkers, networked tables

void T_NAV_TWR_vInitialScan(void) {
  NavLock lock;
  T_NAV_TWR_vScanForDuplicates();
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}

void T_NAV_TWR_vInitWaypointTable(U16 u16Table) {
  if (u16Table < 1 || u16Table >= NAV_WAYPOINT_TABLES) return;
  NavLock lock;
  // Only the status is reset; the bounds start again from 0.
  for (WAYPOINT& w : s_Waypoint[u16Table]) w.vSetStatus(WP_STATUS_FREE);
  s_nMaxUsedWaypointIndex[u16Table] = 0;
  s_nWaypointsUsed[u16Table] = 0;
}

BOOLEAN T_NAV_bScanWaypoints(U16* pu16Id, WAYPOINT** ppWaypoint, BOOLEAN bOnlyRemote) {
  if (pu16Id == nullptr) return FALSE;
  U16 table = 0;
  S32 slot = 0;
  // A slot past the table (NAV_NONE_ID, say) starts the walk, at table 1 for remote tables only,
  // else at table 0.
  if ((*pu16Id & 0x0FFF) >= NAV_WAYPOINTS) {
    table = bOnlyRemote ? 1 : 0;
  } else {
    table = NAV_u16WaypointTable(*pu16Id);
    slot = (*pu16Id & 0x0FFF) + 1;
  }
  // A start in a table that holds nothing moves on like a step past its end.
  while (table < NAV_WAYPOINT_TABLES && slot >= s_nMaxUsedWaypointIndex[table]) {
    ++table;
    slot = 0;
  }
  // Every slot below a table's used bound is returned, free or not, so the caller checks the
  // status; a table-0 bound of 3 gives slots 0, 1 and 2 before the walk moves to table 1.
  if (table >= NAV_WAYPOINT_TABLES) return FALSE;
  *pu16Id = NAV_u16MakeWaypointId(table, (U16)slot);
  if (ppWaypoint != nullptr) *ppWaypoint = &s_Waypoint[table][slot];
  return TRUE;
}

BOOLEAN T_NAV_bScanRoutes(S32* ps32Index, ROUTE** ppRoute) {
  if (ps32Index == nullptr) return FALSE;
  const S32 next = *ps32Index + 1;
  // Starts from -1; every slot is returned, used or not.
  if (next < 0 || next >= (S32)NAV_ROUTES) return FALSE;
  *ps32Index = next;
  if (ppRoute != nullptr) *ppRoute = &s_Route[next];
  return TRUE;
}

namespace {
BOOLEAN s_bFlashHashCorrect = FALSE;
}
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bCorrect) { s_bFlashHashCorrect = bCorrect; }
BOOLEAN T_NAV_TWR_bIsFlashHashCorrect(void) { return s_bFlashHashCorrect; }

// ------------------------------------------------------------ networked units' tables

U16 T_NAV_TWR_nAddNetworkWaypoint(U16 u16Slot, const WAYPOINT* pWaypoint, U16 u16Table) {
  // Only networked tables 1 and up are written here.
  if (u16Table < 1 || u16Table >= NAV_WAYPOINT_TABLES || pWaypoint == nullptr) return NAV_NONE_ID;
  if (!bIsWaypointStatus(pWaypoint->u8Status())) return NAV_NONE_ID;
  NavLock lock;
  WAYPOINT* t = s_Waypoint[u16Table];
  // Without a slot, the first free one is taken.
  if (u16Slot == NAV_NONE_ID) {
    for (U16 s = 0; s < NAV_WAYPOINTS && u16Slot == NAV_NONE_ID; ++s)
      if (t[s].u8Status() == WP_STATUS_FREE) u16Slot = s;
    if (u16Slot == NAV_NONE_ID) return NAV_NONE_ID;
  }
  if (u16Slot >= NAV_WAYPOINTS) return NAV_NONE_ID;
  const U16 id = NAV_u16MakeWaypointId(u16Table, u16Slot);
  // An occupied slot is overwritten without counting; the duplicate and declutter scans run again
  // unless a bulk change is under way.
  if (t[u16Slot].u8Status() != WP_STATUS_FREE) {
    t[u16Slot] = *pWaypoint;
    if (!T_NAV_TWR_bIsBulkChange()) {
      T_NAV_TWR_vScanForDuplicates();
      T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
    }
    return id;
  }
  if (s_nMaxUsedWaypointIndex[u16Table] < u16Slot + 1) s_nMaxUsedWaypointIndex[u16Table] = u16Slot + 1;
  ++s_nWaypointsUsed[u16Table];
  t[u16Slot] = *pWaypoint;
  NAV_DECLUTTER_vWaypointAdded(id);
  return id;
}

BOOLEAN T_NAV_TWR_bDeleteNetworkWaypoint(U16 u16Slot, U16 u16Table) {
  if (u16Slot >= NAV_WAYPOINTS || u16Table < 1 || u16Table >= NAV_WAYPOINT_TABLES) return FALSE;
  NavLock lock;
  // TRUE for valid arguments, even when the slot was already free.
  if (s_Waypoint[u16Table][u16Slot].u8Status() != WP_STATUS_FREE)
    T_NAV_vProcessWaypointDeletion(NAV_u16MakeWaypointId(u16Table, u16Slot), FALSE);
  return TRUE;
}

// ------------------------------------------------------------ wipe and streamed items

void NAV_TWR_vDeleteWaypointFiles(BOOLEAN bOverridePointOfSale) {
  std::vector<U16> files;
  // Slots are gathered first and their files deleted after the directory is closed, so the listing
  // does not change while it is read.
  if (FS_DIR* d = FS_OpenDir(NAV_DIR_WAYPOINTS)) {
    while (TESSIX_DIRENT* e = FS_ReadDir(d)) {
      char acName[FS_NAME_SIZE];
      FS_DirEnt2Name(e, acName);
      char* end = nullptr;
      const unsigned long slot = strtoul(acName, &end, 10);
      // Only names that are wholly decimal and below NAV_WAYPOINTS count: "12" is slot 12, while
      // "12a" and "" are passed over.
      if (end != acName && *end == '\0' && slot < NAV_WAYPOINTS) files.push_back((U16)slot);
    }
    (void)FS_CloseDir(d);
  }
  for (U16 s : files) T_NAV_NVRAM_vDeleteWaypoint(s, bOverridePointOfSale);
}

// Clears every route and every table-0 slot in memory and flash, and reports the deleted routes
// and which noted slots held an item.
void NAV_TWR_vWipeRoutesAndWaypoints(BOOLEAN bOverridePointOfSale, const U16 au16Noted[4], BOOLEAN abHit[4],
                                     std::vector<U16>* pRoutesDeleted) {
  NavLock lock;
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    ROUTE& r = s_Route[i];
    // Every used route is listed for the caller before its file goes.
    if (r.nCount() != 0 || r.u32DateTime != 0) {
      if (pRoutesDeleted != nullptr) pRoutesDeleted->push_back(i);
      T_NAV_NVRAM_vDeleteRoute(i, bOverridePointOfSale);
    }
    memset(&r, 0, sizeof r);
    memset(&s_RouteBackup[i], 0, sizeof(ROUTE));
    s_RouteHashTable[i] = 0;
  }
  s_nRoutesUsed = 0;
  s_nNumberLockedRoutes = 0;
  // The offline operation count is raised both before and after the wipe.
  U_CONJUNX_vIncOfflineOperation();
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
  // Every file of "wpts" goes, group slots and temporaries alike, so that no
  // deleted item comes back at the next start.
  NAV_TWR_vDeleteWaypointFiles(bOverridePointOfSale);
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    WAYPOINT& w = s_Waypoint[0][s];
    if (w.u8Status() == WP_STATUS_FREE) continue;
    // abHit entries are only ever set, never cleared, so the caller starts them off.
    for (int k = 0; k < 4; ++k)
      if (au16Noted[k] == s) abHit[k] = TRUE;
    w.vSetStatus(WP_STATUS_FREE);
    s_WaypointHashTable[s] = 0;
  }
  s_nWaypointsUsed[0] = 0;
  s_nNumberSharedWaypoints = 0;
  s_nNumberLockedWaypoints = 0;
  s_nMaxUsedWaypointIndex[0] = 0;
  // SWID restarts from 0.
  vWriteSwid(0);
  U_CONJUNX_vIncOfflineOperation();
}

void NAV_TWR_vStoreStreamedItem(U8 u8Type, U16 u16Index, const void* pvHostRecord) {
  NavLock lock;
  // Type 2 is a waypoint, 3 a route and 1 a track, and other types are ignored; records are copied
  // whole and written with the point-of-sale check overridden, and the used counts are not
  // changed.
  switch (u8Type) {
    case 2:
      if (u16Index >= NAV_WAYPOINTS) return;
      memcpy(&s_Waypoint[0][u16Index], pvHostRecord, sizeof(WAYPOINT));
      if (s_nMaxUsedWaypointIndex[0] < u16Index + 1) s_nMaxUsedWaypointIndex[0] = u16Index + 1;
      T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][u16Index], u16Index, TRUE);
      s_WaypointHashTable[u16Index] = T_NAV_TWR_u16HashWaypoint(&s_Waypoint[0][u16Index]);
      break;
    case 3:
      if (u16Index >= NAV_ROUTES) return;
      memcpy(&s_Route[u16Index], pvHostRecord, sizeof(ROUTE));
      if (s_Route[u16Index].nCount() > NAV_ROUTE_POINTS) s_Route[u16Index].vSetCount(NAV_ROUTE_POINTS);
      T_NAV_NVRAM_vSaveRoute(&s_Route[u16Index], u16Index, TRUE);
      s_RouteBackup[u16Index] = s_Route[u16Index];
      break;
    case 1: {
      if (u16Index >= NAV_TRACKS) return;
      const TRACK* t = (const TRACK*)pvHostRecord;
      T_NAV_NVRAM_vSaveTrack(t, u16Index, TRUE);
      s_TrackHeader[u16Index] = t->sHeader;
      break;
    }
    default:
      break;
  }
}
