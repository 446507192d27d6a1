// Waypoint searches, copies, counts and sorted lists (see t_nav_wpt_search.h).
#include "source/navstore/t_nav_wpt_search.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// X differences wrap at half of WORLD. For example, a difference of 40,000,000 becomes -76,600, so
// waypoints across the date line count as near.
constexpr S32 HALF_WORLD = 20038300;
constexpr S32 WORLD = 40076600;

// Holds RES_NAV_DATA for one scope and releases it on every return path. It cannot be copied, so
// the lock is never released twice.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// A slot counts as used for the permanent, temporary and man-overboard statuses. Free and group
// slots do not.
bool bUsed(U8 s) { return s == WP_STATUS_PERMANENT || s == WP_STATUS_TEMPORARY || s == WP_STATUS_MOB; }

// The distance cache of the sort by distance, and the boat position it uses.
double s_adDistance[4 * 4096];
// The boat position in degrees used by the distance sort. It is set before each sort by distance.
POSITION s_tBoat;

}  // namespace

// Needs an exact match of both coordinates. Tables are searched in order, and the first match
// wins.
U16 T_NAV_nFindWaypointAtPosition(const POINT* pPoint, BOOLEAN bIncludeNetwork) {
  if (pPoint == nullptr) return NAV_NONE_ID;
  NavLock lock;
  const U16 tables = bIncludeNetwork ? (U16)NAV_WAYPOINT_TABLES : (U16)1;
  for (U16 t = 0; t < tables; ++t) {
    // Each table is scanned up to its highest used index, capped at 3000, so the scan never leaves
    // the table.
    const S32 n = std::min<S32>(T_NAV_TWR_nGetMaxUsedWaypointIndex(t), NAV_WAYPOINTS);
    for (S32 s = 0; s < n; ++s) {
      const WAYPOINT* w = T_NAV_TWR_pGetNetworkWaypoint((U16)s, t);
      if (bUsed(w->u8Status()) && w->pt.x == pPoint->x && w->pt.y == pPoint->y) return NAV_u16MakeWaypointId(t, (U16)s);
    }
  }
  return NAV_NONE_ID;
}

// Keeps the waypoints inside a box aligned with the direction: ahead in (0, length] and across
// within ±width. It returns the one with the smallest Manhattan distance. A waypoint exactly at
// the point is skipped.
U16 T_NAV_nFindNearbyWaypoint(const POINT* pPoint, S32 s32Width, S32 s32Length, U16 u16Direction) {
  if (pPoint == nullptr) return NAV_NONE_ID;
  const S32 max = std::max(s32Width, s32Length);
  // Any difference inside the square prefilter has a Manhattan distance of at most 2*max, so the
  // first candidate always replaces this start value.
  S64 best = 2 * (S64)max + 1;
  U16 result = NAV_NONE_ID;
  const S64 s = U_NAV_nIntSin(u16Direction), c = U_NAV_nIntCos(u16Direction);
  NavLock lock;
  for (U16 t = 0; t < NAV_WAYPOINT_TABLES; ++t) {
    const S32 n = std::min<S32>(T_NAV_TWR_nGetMaxUsedWaypointIndex(t), NAV_WAYPOINTS);
    for (S32 slot = 0; slot < n; ++slot) {
      const WAYPOINT* w = T_NAV_TWR_pGetNetworkWaypoint((U16)slot, t);
      if (!bUsed(w->u8Status())) continue;
      S64 dx = (S64)w->pt.x - pPoint->x;
      if (dx > HALF_WORLD) dx -= WORLD;
      if (dx < -HALF_WORLD) dx += WORLD;
      S64 dy = (S64)w->pt.y - pPoint->y;
      if (dx < -max || dx > max || dy < -max || dy > max || (dx == 0 && dy == 0)) continue;
      S32 shift = 16;
      // Large differences are rounded down by 16-h bits before the multiplication, and the
      // products are shifted by only h. The total shift stays 16, as for small differences. For
      // example, with h = 13 the differences are rounded to multiples of 8.
      if (dx < -16383 || dx > 16383 || dy < -16383 || dy > 16383) {
        S32 h = std::min(29 - U_NAV_nIntLog2((S32)dx), 29 - U_NAV_nIntLog2((S32)dy));
        if (h < 0) h = 0;
        dx = (dx + ((S64)1 << (15 - h))) >> (16 - h);
        dy = (dy + ((S64)1 << (15 - h))) >> (16 - h);
        shift = h;
      }
      // The projection onto the direction uses sin for x and cos for y, so ahead must be strictly
      // positive and no more than the length.
      const S64 ahead = (s * dx + c * dy) >> shift;
      if (ahead <= 0 || ahead > s32Length) continue;
      const S64 across = (c * dx - s * dy) >> shift;
      if (across < -s32Width || across > s32Width) continue;
      const S64 d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
      if (d < best) {
        best = d;
        result = NAV_u16MakeWaypointId(t, (U16)slot);
      }
    }
  }
  return result;
}

// Ids whose slot bits are 3000 or more are refused, including the group id 0xCFFF.
void T_NAV_TWR_vCopyWaypoint(U16 u16Id, WAYPOINT* pWaypoint) {
  if (u16Id == NAV_NONE_ID || pWaypoint == nullptr || (u16Id & 0x0FFF) >= NAV_WAYPOINTS) return;
  NavLock lock;
  if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id)) *pWaypoint = *w;
}

void T_NAV_vCopyWaypointPoint(U16 u16Id, POINT* pPoint) {
  if (u16Id == NAV_NONE_ID || pPoint == nullptr || (u16Id & 0x0FFF) >= NAV_WAYPOINTS) return;
  NavLock lock;
  if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id)) *pPoint = w->pt;
}

// Copies at most u32Limit - 1 characters and always ends with a NUL, even when the stored name has
// none. For example, with a limit of 5, "WP001" becomes "WP00".
void T_NAV_TWR_vCopyWaypointName(U16 u16Id, char* pcName, U32 u32Limit) {
  if (u16Id == NAV_NONE_ID || pcName == nullptr || u32Limit == 0 || (u16Id & 0x0FFF) >= NAV_WAYPOINTS) return;
  NavLock lock;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  if (w == nullptr) return;
  const size_t room = u32Limit - 1;
  const size_t n = std::min(strnlen(w->sName, sizeof w->sName), room);
  memcpy(pcName, w->sName, n);
  pcName[n] = '\0';
  pcName[room] = '\0';
}

U8 T_NAV_TWR_u8GetWaypointIcon(U16 u16Id) {
  if (u16Id == NAV_NONE_ID || (u16Id & 0x0FFF) >= NAV_WAYPOINTS) return 0;
  NavLock lock;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  return w != nullptr ? w->u8Icon : 0;
}

// Counts the permanent and man-overboard waypoints of all four tables. Temporary ones are not
// counted.
S32 T_NAV_TWR_nGetWaypointCount(void) {
  NavLock lock;
  S32 n = 0;
  for (U16 t = 0; t < NAV_WAYPOINT_TABLES; ++t)
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
      const U8 st = T_NAV_TWR_pGetNetworkWaypoint(s, t)->u8Status();
      n += st == WP_STATUS_PERMANENT || st == WP_STATUS_MOB ? 1 : 0;
    }
  return n;
}

BOOLEAN T_NAV_bWaypointsExist(void) {
  NavLock lock;
  for (U16 t = 0; t < NAV_WAYPOINT_TABLES; ++t)
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
      if (bUsed(T_NAV_TWR_pGetNetworkWaypoint(s, t)->u8Status())) return TRUE;
  return FALSE;
}

// Only entries below both the space's count and 3000 are checked.
BOOLEAN T_NAV_bWaypointsExistEX(NAV_DATA_SPACE* pSpace) {
  if (pSpace == nullptr) return T_NAV_bWaypointsExist();
  NavLock lock;
  for (U16 i = 0; i < pSpace->u16WaypointCount && i < NAV_WAYPOINTS; ++i)
    if (bUsed(pSpace->pWaypoint[i].u8Status())) return TRUE;
  return FALSE;
}

// Counts table 0 only; its waypoint ids equal its slot numbers. A used slot counts as locked or
// shared according to its not-shared flag. Group slots fall in none of the three counts.
void T_NAV_vGetWaypointStatus(S16* ps16Shared, S16* ps16Locked, S16* ps16Free) {
  NavLock lock;
  S16 shared = 0, locked = 0, free = 0;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s);
    if (bUsed(w->u8Status())) {
      ++(w->bWpNotShared() ? locked : shared);
    } else if (w->u8Status() == WP_STATUS_FREE) {
      ++free;
    }
  }
  if (ps16Shared != nullptr) *ps16Shared = shared;
  if (ps16Locked != nullptr) *ps16Locked = locked;
  if (ps16Free != nullptr) *ps16Free = free;
}

// Takes no lock of its own; the sorted-list builder calls it while holding RES_NAV_DATA.
int T_NAV_nCompareWaypointsByName(const void* pA, const void* pB) {
  const WAYPOINT* a = T_NAV_TWR_pGetWaypoint(*static_cast<const U16*>(pA));
  const WAYPOINT* b = T_NAV_TWR_pGetWaypoint(*static_cast<const U16*>(pB));
  return strncmp(a->sName, b->sName, sizeof a->sName);
}

int T_NAV_nCompareWaypointsByTime(const void* pA, const void* pB) {
  const WAYPOINT* a = T_NAV_TWR_pGetWaypoint(*static_cast<const U16*>(pA));
  const WAYPOINT* b = T_NAV_TWR_pGetWaypoint(*static_cast<const U16*>(pB));
  // Sorts newest first. The unsigned difference is read as signed: for a = 100 and b = 200 it
  // gives 100, so b comes before a.
  return (int)(S32)(b->u32DateTime - a->u32DateTime);
}

namespace {

// Computed once per id, with table and slot bits as the index, while the entry is still negative.
// It takes the bearing from the boat's metric point to the waypoint, then the distance between
// their degree positions.
double dDistance(U16 u16Id) {
  double& cached = s_adDistance[u16Id & 0x3FFF];
  if (cached < 0.0) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
    POINT boat{};
    (void)nv_DegrToMeter(&s_tBoat, &boat);
    double bearing = 0.0, nm = 0.0;
    POSITION to{};
    (void)nv_RouteAngle(&boat, &w->pt, &bearing);
    (void)nv_MeterToDegr(&w->pt, &to);
    (void)nv_CalcDistance(&s_tBoat, &to, bearing, &nm);
    cached = nm;
  }
  return cached;
}

}  // namespace

// Never answers 0, so equal distances give 1.
int T_NAV_nCompareWaypointsByDistance(const void* pA, const void* pB) {
  return dDistance(*static_cast<const U16*>(pB)) > dDistance(*static_cast<const U16*>(pA)) ? -1 : 1;
}

// Man-overboard ids are listed first, then permanent ids and, if asked, temporary ones. The two
// groups are sorted separately, so man-overboard waypoints always lead. The list needs room for
// every matching slot, up to 3000 per table scanned.
void T_NAV_vGetSortedWaypoints(U32 eOrder, U16* pu16Count, U16* pu16List, BOOLEAN bIncludeTemporary,
                               BOOLEAN bIncludeNetwork) {
  if (pu16Count == nullptr || pu16List == nullptr) return;
  NavLock lock;
  const U16 tables = bIncludeNetwork ? (U16)NAV_WAYPOINT_TABLES : (U16)1;
  U16 mob = 0;
  for (U16 t = 0; t < tables; ++t)
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
      if (T_NAV_TWR_pGetNetworkWaypoint(s, t)->u8Status() == WP_STATUS_MOB)
        pu16List[mob++] = NAV_u16MakeWaypointId(t, s);
  U16 n = mob;
  for (U16 t = 0; t < tables; ++t)
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
      const U8 st = T_NAV_TWR_pGetNetworkWaypoint(s, t)->u8Status();
      if (st == WP_STATUS_PERMANENT || (bIncludeTemporary && st == WP_STATUS_TEMPORARY))
        pu16List[n++] = NAV_u16MakeWaypointId(t, s);
    }
  *pu16Count = n;
  int (*compare)(const void*, const void*) = &T_NAV_nCompareWaypointsByName;
  if (eOrder == NAV_WPT_SORT_BY_TIME) compare = &T_NAV_nCompareWaypointsByTime;
  // The distance cache is reset to -1 for this sort. The boat is taken from ILAT and ILON, or from
  // point 0,0 when either fetch fails.
  if (eOrder == NAV_WPT_SORT_BY_DISTANCE) {
    compare = &T_NAV_nCompareWaypointsByDistance;
    for (double& d : s_adDistance) d = -1.0;
    S32 lat = 0, lon = 0;
    POINT boat{0, 0};
    if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat) && H_DATABASE_bFetchS32(FCID("ILON"), &lon)) boat = POINT{lon, lat};
    s_tBoat = POSITION{};
    (void)nv_MeterToDegr(&boat, &s_tBoat);
  }
  qsort(pu16List, mob, sizeof(U16), compare);
  qsort(pu16List + mob, (size_t)(n - mob), sizeof(U16), compare);
}
