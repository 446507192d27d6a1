// Selectable points and nearby recorded tracks.
#include "source/navstore/t_nav_points_list.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// Every language slot of a text record gets the same English text; the initializer holds 22
// copies, so it compiles only while NUMBER_OF_LANGUAGES is at least 22.
#define POINTS_TEXT_RECORD(name, text)                                                                   \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, text, \
                                                 text, text, text, text}
POINTS_TEXT_RECORD(to_start, "to start");
POINTS_TEXT_RECORD(to_end, "to end");

// The x extent of the chart in Mercator metres and half of it; s64Dx uses them to take the shorter
// way across the x wrap.
constexpr S64 WORLD = 40076600;
constexpr S64 HALF_WORLD = 20038300;
// Size of the distance cache; it matches the 14-bit mask that T_NAV_dGetTwrPointDistance applies
// to waypoint ids.
constexpr U32 DISTANCE_SLOTS = 16384;

// Holds RES_NAV_DATA for the scope of a list build or search and releases it on every return path.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// Distances from the boat by waypoint id; -1.0 until computed.
struct DISTANCES {
  // One cached distance per masked waypoint id, where a negative value means not yet computed. The
  // list build resets every slot to -1.0 before a distance sort, so each sort measures from the
  // boat position fetched just before it.
  double ad[DISTANCE_SLOTS];
  DISTANCES() {
    for (double& d : ad) d = -1.0;
  }
} s_Distances;
double (&s_adDistance)[DISTANCE_SLOTS] = s_Distances.ad;
// The boat position in chart metres. vFetchBoat refreshes it, and the distance helpers read
// whatever was fetched last.
POINT s_ptBoat{0, 0};

void vFetchBoat() {
  S32 y = 0, x = 0;
  // If either coordinate cannot be read, both fall back to 0, so a half-updated position is never
  // used.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y) || !H_DATABASE_bFetchS32(FCID("ILON"), &x)) x = y = 0;
  s_ptBoat = POINT{x, y};
}

// Nautical miles along the rhumb line from one point to another.
double dMiles(POINT from, POINT to) {
  // The distance routine needs degree positions and a bearing, and the bearing is taken from the
  // metre points. None of the three calls has its return code checked.
  POSITION a{0, 0}, b{0, 0};
  (void)nv_MeterToDegr(&from, &a);
  (void)nv_MeterToDegr(&to, &b);
  double bearing = 0.0, distance = 0.0;
  (void)nv_RouteAngle(&from, &to, &bearing);
  (void)nv_CalcDistance(&a, &b, bearing, &distance);
  return distance;
}

// The start/end value goes only into the field that belongs to a route or a recorded track, so a
// waypoint entry always keeps both fields at 0.
ST_POINT_TYPE_INDEX tEntry(U32 type, U16 index, U32 startEnd) {
  ST_POINT_TYPE_INDEX e{};
  e.nIndex = index;
  e.nType = type;
  if (type == POINT_TYPE_ROUTE) e.nRouteStartEnd = startEnd;
  if (type == POINT_TYPE_STERNIX) e.nSternixStartEnd = startEnd;
  return e;
}

// Reads the start/end field that matches the entry's type; a waypoint gives 0.
U32 u32StartEnd(const ST_POINT_TYPE_INDEX& e) {
  return e.nType == POINT_TYPE_ROUTE ? e.nRouteStartEnd : e.nType == POINT_TYPE_STERNIX ? e.nSternixStartEnd : 0;
}

// The start and end entries of one route or recorded track: start first.
bool bSamePair(const ST_POINT_TYPE_INDEX& a, const ST_POINT_TYPE_INDEX& b, int* pnOrder) {
  // Only the start (1) and end (2) entries of the same route or recorded track form a pair. For
  // example, route 5 start against route 5 end gives -1, and the reverse gives 1, whichever
  // comparator asks, so the pair never sorts out of order. *pnOrder is written only when true is
  // returned.
  if (a.nType != b.nType || a.nIndex != b.nIndex || a.nType == POINT_TYPE_WAYPOINT) return false;
  const U32 sa = u32StartEnd(a), sb = u32StartEnd(b);
  if (sa == 0 || sb == 0 || sa == sb) return false;
  *pnOrder = sa < sb ? -1 : 1;
  return true;
}

// A route slot counts as used when it has points or a nonzero date; any other slot is left out of
// the list.
const ROUTE* pUsedRoute(U16 idx) {
  const ROUTE* r = T_NAV_pGetRoute(idx);
  return r != nullptr && (r->nCount() != 0 || r->u32DateTime != 0) ? r : nullptr;
}

// The route's first (or, for an end entry, last) waypoint.
const WAYPOINT* pRouteEnd(const ROUTE* r, bool bEnd) {
  // The count is clamped to the point array. An empty route has no end waypoint and gives null.
  const U32 n = std::min<U32>(r->nCount(), NAV_ROUTE_POINTS);
  if (n == 0) return nullptr;
  return T_NAV_TWR_pGetWaypoint(r->anWaypoint[bEnd ? n - 1 : 0]);
}

// With bPairs, a route or recorded track adds a start entry (1) and an end entry (2); without it,
// one whole-item entry (0). The caller must have room for two entries.
void vAppend(ST_POINT_TYPE_INDEX* pList, U32* pn, U32 type, U16 index, bool bPairs) {
  if (bPairs) {
    pList[(*pn)++] = tEntry(type, index, 1);
    pList[(*pn)++] = tEntry(type, index, 2);
  } else {
    pList[(*pn)++] = tEntry(type, index, 0);
  }
}

}  // namespace

// Builds the list in two parts: man-overboard waypoints are written straight to the front of
// pList, and everything else is gathered in a static buffer. Each part is sorted on its own with
// the same comparator, and the second part is then copied after the first, so MOB entries stay in
// front in every order. pList needs room for NAV_POINTS_LIST_CAPACITY entries.
void T_NAV_vGetSortedPointsList(U32 eOrder, U32* pu32Count, ST_POINT_TYPE_INDEX* pList,
                                BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints,
                                BOOLEAN bKeelarConnected, BOOLEAN bInclSternixStartEnd) {
  if (pu32Count == nullptr || pList == nullptr) return;
  NavLock lock;
  U32 nMob = 0, n = 0;
  const bool bPairs = bInclSternixStartEnd != FALSE;
  // Man-overboard waypoints first, the rest gathered after them.
  ST_POINT_TYPE_INDEX* rest = pList + 0;
  // Static, so the large buffer stays off the stack. The RES_NAV_DATA lock held here stops two
  // builds from filling it at once.
  static ST_POINT_TYPE_INDEX s_aOthers[NAV_POINTS_LIST_CAPACITY];
  // Only table 0 is walked unless non-local waypoints are asked for.
  const U16 tables = bIncludeNonLocalWaypoints ? NAV_WAYPOINT_TABLES : 1;
  const bool bWaypoints = eOrder <= NAV_WPT_SORT_BY_WAYPOINTS;
  // The waypoint tables are walked only for orders up to NAV_WPT_SORT_BY_WAYPOINTS and for
  // NAV_WPT_SORT_BY_STAYVOS.
  for (U16 t = 0; t < tables && (bWaypoints || eOrder == NAV_WPT_SORT_BY_STAYVOS); ++t) {
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
      const WAYPOINT* w = T_NAV_TWR_pGetNetworkWaypoint(s, t);
      if (w == nullptr) continue;
      const U8 st = w->u8Status();
      // A waypoint counts when it is permanent, or temporary when temporary ones are requested.
      // Group and free slots never count.
      const bool bCounted = st == WP_STATUS_PERMANENT || (bIncludeTempWaypoints && st == WP_STATUS_TEMPORARY);
      const U16 id = NAV_u16MakeWaypointId(t, s);
      // The NAV_WPT_SORT_BY_STAYVOS order lists only counted waypoints with KEELAR_STAYVO_ICON,
      // and it skips man-overboard ones.
      if (eOrder == NAV_WPT_SORT_BY_STAYVOS) {
        if (bCounted && w->u8Icon == KEELAR_STAYVO_ICON) s_aOthers[n++] = tEntry(POINT_TYPE_WAYPOINT, id, 0);
        continue;
      }
      // MOB waypoints go to the front part whatever the temporary flag says.
      // NAV_WPT_SORT_BY_WAYPOINTS drops counted waypoints that carry KEELAR_STAYVO_ICON.
      if (st == WP_STATUS_MOB) {
        rest[nMob++] = tEntry(POINT_TYPE_WAYPOINT, id, 0);
      } else if (bCounted && !(eOrder == NAV_WPT_SORT_BY_WAYPOINTS && w->u8Icon == KEELAR_STAYVO_ICON)) {
        s_aOthers[n++] = tEntry(POINT_TYPE_WAYPOINT, id, 0);
      }
    }
  }
  // Recorded tracks join only while bKeelarConnected, and only for orders up to
  // NAV_WPT_SORT_BY_DISTANCE or for NAV_WPT_SORT_BY_STERNIXS. A slot with count 0 is skipped as
  // empty.
  if (bKeelarConnected && (eOrder <= NAV_WPT_SORT_BY_DISTANCE || eOrder == NAV_WPT_SORT_BY_STERNIXS)) {
    for (U16 i = 0; i < NAV_STERNIXS; ++i) {
      const STERNIX_HEADER* h = T_NAV_pGetSternixHeader((U32)i);
      if (h != nullptr && h->nCount != 0) vAppend(s_aOthers, &n, POINT_TYPE_STERNIX, i, bPairs);
    }
  }
  // Used routes join for orders up to NAV_WPT_SORT_BY_DISTANCE and for NAV_WPT_SORT_BY_ROUTES.
  if (eOrder <= NAV_WPT_SORT_BY_DISTANCE || eOrder == NAV_WPT_SORT_BY_ROUTES) {
    for (U16 i = 0; i < NAV_ROUTES; ++i)
      if (pUsedRoute(i) != nullptr) vAppend(s_aOthers, &n, POINT_TYPE_ROUTE, i, bPairs);
  }
  // Name order is used unless distance or time is asked for.
  int (*cmp)(const void*, const void*) = &T_NAV_nCompareTwrPointsByName;
  if (eOrder == NAV_WPT_SORT_BY_DISTANCE) {
    // The distance order clears the cache and fetches the boat first. Each waypoint's distance is
    // then computed once per build and reused across qsort's many comparisons.
    for (double& d : s_adDistance) d = -1.0;
    vFetchBoat();
    cmp = &T_NAV_nCompareTwrPointsByDistance;
  } else if (eOrder == NAV_WPT_SORT_BY_TIME) {
    cmp = &T_NAV_nCompareTwrPointsByTime;
  }
  qsort(rest, nMob, sizeof *rest, cmp);
  qsort(s_aOthers, n, sizeof *s_aOthers, cmp);
  // The other entries land right after the nMob MOB entries.
  memcpy(pList + nMob, s_aOthers, n * sizeof *s_aOthers);
  *pu32Count = nMob + n;
}

void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* p, char* pcText, S32 s32Size, BOOLEAN bStartEnd) {
  // A null or empty buffer is left alone. Every later return leaves at least an empty string.
  if (pcText == nullptr || s32Size <= 0) return;
  pcText[0] = '\0';
  if (p == nullptr) return;
  // Zeroed, so an entry whose item is missing gives an empty name.
  char acName[24] = {};
  U32 startEnd = 0;
  switch (p->nType) {
    case POINT_TYPE_WAYPOINT:
      if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)p->nIndex)) memcpy(acName, w->sName, sizeof w->sName);
      break;
    case POINT_TYPE_ROUTE:
      if (const ROUTE* r = T_NAV_pGetRoute((U16)p->nIndex)) memcpy(acName, r->sName, sizeof r->sName);
      startEnd = p->nRouteStartEnd;
      break;
    case POINT_TYPE_STERNIX:
      if (const STERNIX_HEADER* h = T_NAV_pGetSternixHeader((U32)p->nIndex)) memcpy(acName, h->sName, sizeof h->sName);
      startEnd = p->nSternixStartEnd;
      break;
    default:
      // An unknown type is traced and leaves the empty name.
      log_me("WRONG TWR nType: %d", (int)p->nType);
      return;
  }
  // The suffix is added only when asked for and only to a start (1) or end (2) entry. For example,
  // a name "Bay" with an end entry becomes "Bay to end", and snprintf cuts the result to s32Size.
  if (bStartEnd && (startEnd == 1 || startEnd == 2)) {
    const DB_TEXT_RECORD text = startEnd == 1 ? to_start : to_end;
    snprintf(pcText, (size_t)s32Size, "%s %s", acName, text[nCurrentLanguage()]);
  } else {
    snprintf(pcText, (size_t)s32Size, "%s", acName);
  }
}

// The outputs stay untouched when the entry's item is missing, and either output pointer may be
// null.
void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* p, U32* pu32DateTime, POINT* pPosition) {
  if (p == nullptr) return;
  switch (p->nType) {
    case POINT_TYPE_WAYPOINT:
      if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)p->nIndex)) {
        if (pu32DateTime != nullptr) *pu32DateTime = w->u32DateTime;
        if (pPosition != nullptr) *pPosition = w->pt;
      }
      break;
    case POINT_TYPE_ROUTE:
      if (const ROUTE* r = T_NAV_pGetRoute((U16)p->nIndex)) {
        if (pu32DateTime != nullptr) *pu32DateTime = r->u32DateTime;
        // A route's time is its own. Its position is its first waypoint, or its last waypoint for
        // an end entry, and an empty route leaves the position untouched.
        const WAYPOINT* w = pRouteEnd(r, p->nRouteStartEnd == 2);
        if (w != nullptr && pPosition != nullptr) *pPosition = w->pt;
      }
      break;
    case POINT_TYPE_STERNIX:
      if (const STERNIX* s = T_NAV_pGetSternix((U32)p->nIndex)) {
        if (pu32DateTime != nullptr) *pu32DateTime = s->tHeader.u32DateTime;
        // A recorded track's position is its first point, or its last point for an end entry, with
        // the count clamped to the array. An empty track leaves the position untouched.
        const U32 n = std::min<U32>(s->tHeader.nCount, NAV_STERNIX_POINTS);
        if (n != 0 && pPosition != nullptr) *pPosition = s->aTrackPoints[p->nSternixStartEnd == 2 ? n - 1 : 0];
      }
      break;
    default:
      break;
  }
}

double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* p) {
  if (p == nullptr) return -1.0;
  switch (p->nType) {
    case POINT_TYPE_WAYPOINT: {
      // Waypoint distances are cached by the id's low 14 bits; for example, id 0x4005 uses slot 5.
      // A cached value is returned without looking up the waypoint again.
      const U32 slot = p->nIndex & 0x3FFF;
      if (slot < DISTANCE_SLOTS && s_adDistance[slot] >= 0.0) return s_adDistance[slot];
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)p->nIndex);
      if (w == nullptr) return -1.0;
      const double d = dMiles(s_ptBoat, w->pt);
      if (slot < DISTANCE_SLOTS) s_adDistance[slot] = d;
      return d;
    }
    case POINT_TYPE_STERNIX: {
      const STERNIX_HEADER* h = T_NAV_pGetSternixHeader((U32)p->nIndex);
      if (h == nullptr) return -1.0;
      // A recorded track's distance is its stored u32ClosestDTG converted to nautical miles. It
      // reflects the last closest-point calculation, not s_ptBoat.
      return dConvertFromInternal((double)h->u32ClosestDTG, D_DISTANCE, U_NAUT_MILES);
    }
    case POINT_TYPE_ROUTE: {
      const ROUTE* r = T_NAV_pGetRoute((U16)p->nIndex);
      const WAYPOINT* w = r != nullptr ? pRouteEnd(r, p->nRouteStartEnd == 2) : nullptr;
      // A route's distance is not cached; it is recomputed on every call from the chosen end
      // waypoint.
      return w != nullptr ? dMiles(s_ptBoat, w->pt) : -1.0;
    }
    default:
      return -1.0;
  }
}

// Names are compared without the start/end suffix and byte by byte with strcmp, after being cut to
// 23 characters.
int T_NAV_nCompareTwrPointsByName(const void* pA, const void* pB) {
  const ST_POINT_TYPE_INDEX &a = *(const ST_POINT_TYPE_INDEX*)pA, &b = *(const ST_POINT_TYPE_INDEX*)pB;
  int order = 0;
  if (bSamePair(a, b, &order)) return order;
  char na[24], nb[24];
  T_NAV_vGetTwrPointName(&a, na, sizeof na, FALSE);
  T_NAV_vGetTwrPointName(&b, nb, sizeof nb, FALSE);
  return strcmp(na, nb);
}

int T_NAV_nCompareTwrPointsByTime(const void* pA, const void* pB) {
  const ST_POINT_TYPE_INDEX &a = *(const ST_POINT_TYPE_INDEX*)pA, &b = *(const ST_POINT_TYPE_INDEX*)pB;
  int order = 0;
  if (bSamePair(a, b, &order)) return order;
  U32 ta = 0, tb = 0;
  POINT unused{0, 0};
  T_NAV_vGetTwrPointDateTime(&a, &ta, &unused);
  T_NAV_vGetTwrPointDateTime(&b, &tb, &unused);
  // The later first; compared without the overflow of a plain difference.
  return ta == tb ? 0 : ta > tb ? -1 : 1;
}

int T_NAV_nCompareTwrPointsByDistance(const void* pA, const void* pB) {
  const ST_POINT_TYPE_INDEX &a = *(const ST_POINT_TYPE_INDEX*)pA, &b = *(const ST_POINT_TYPE_INDEX*)pB;
  int order = 0;
  if (bSamePair(a, b, &order)) return order;
  const double da = T_NAV_dGetTwrPointDistance(&a), db = T_NAV_dGetTwrPointDistance(&b);
  // Entries with no distance (-1.0) sort before every measured one.
  return da < db ? -1 : da > db ? 1 : 0;
}

namespace {

// Only tracks that are non-empty, dated, visible and marked as displayed on the chart are
// searched.
bool bShownOnChart(const STERNIX_HEADER& h) {
  return h.nCount != 0 && h.u32DateTime != 0 && h.u32Visible != 0 && h.u32DisplayedOnChart != 0;
}

// The x difference is taken the short way round. For example, from 20000000 to -20000000 the raw
// -40000000 is below -HALF_WORLD, so it becomes 76600.
S64 s64Dx(S32 from, S32 to) {
  S64 dx = (S64)to - from;
  if (dx > HALF_WORLD) dx -= WORLD;
  if (dx < -HALF_WORLD) dx += WORLD;
  return dx;
}

// A candidate point ahead of p along the heading: its score |dx| + |dy|,
// or -1 when it lies outside the corridor.
S64 s64AheadScore(POINT p, POINT q, S32 w, S32 l, S32 m, U16 h) {
  // Points outside the square of half-side m around p are rejected before any rotation, and so is
  // p itself.
  S64 dx = s64Dx(p.x, q.x), dy = (S64)q.y - p.y;
  if (dx < -m || dx > m || dy < -m || dy > m || (dx == 0 && dy == 0)) return -1;
  // The offset is rotated into the heading frame: ahead = dx·sin + dy·cos and aside = dx·cos −
  // dy·sin, with both products shifted right.
  const S64 s = U_NAV_nIntSin(h), c = U_NAV_nIntCos(h);
  S32 shift = 16;
  // Offsets within ±16383 are multiplied first and then shifted by 16. Larger ones are first
  // rounded and shifted right by 16−k, and the products by k, giving the same total shift of 16.
  // Here k comes from the bit length of the offsets, so that the products stay in range.
  if (dx < -16383 || dx > 16383 || dy < -16383 || dy > 16383) {
    S32 k = std::min(29 - U_NAV_nIntLog2((S32)dx), 29 - U_NAV_nIntLog2((S32)dy));
    if (k < 0) k = 0;
    dx = (dx + ((S64)1 << (15 - k))) >> (16 - k);
    dy = (dy + ((S64)1 << (15 - k))) >> (16 - k);
    shift = k;
  }
  const S64 ahead = (dx * s + dy * c) >> shift;
  const S64 aside = (dx * c - dy * s) >> shift;
  // A point is accepted only when it is strictly ahead, no farther than l, and within w to either
  // side.
  if (ahead <= 0 || ahead > l || aside < -w || aside > w) return -1;
  return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

}  // namespace

// Returns the first slot in slot order whose closest point lies in the square of half-side
// max(width, length); this is not necessarily the nearest such track. That point's index is stored
// in the header's u32ClosestTP while the lock is held.
U16 T_NAV_nFindNearbySternix(POINT p, S32 s32Width, S32 s32Length) {
  const S64 m = std::max(s32Width, s32Length);
  NavLock lock;
  for (U16 i = 0; i < NAV_STERNIXS; ++i) {
    STERNIX* s = T_NAV_pGetSternix(i);
    if (s == nullptr || !bShownOnChart(s->tHeader)) continue;
    // An index at or beyond the clamped count means the track gave no usable point.
    const U32 k = T_NAV_u32FindClosestSternixPoint2Pos(p, s, nullptr, nullptr);
    if (k >= std::min<U32>(s->tHeader.nCount, NAV_STERNIX_POINTS)) continue;
    const POINT q = s->aTrackPoints[k];
    const S64 dx = s64Dx(p.x, q.x), dy = (S64)q.y - p.y;
    if (dx < -m || dx > m || dy < -m || dy > m) continue;
    s->tHeader.u32ClosestTP = k;
    return i;
  }
  return NAV_NONE_ID;
}

U16 T_NAV_nFindNearbySternixStartEnd(POINT p, S32 s32Width, S32 s32Length, U16 u16Heading, POINT* pptOut) {
  const S32 m = std::max(s32Width, s32Length);
  // Any score inside the square is at most 2m, so this starting value of 2m+1 is beaten by the
  // first accepted point.
  S64 best = 2 * (S64)m + 1;
  U16 result = NAV_NONE_ID;
  POINT chosen{0, 0};
  NavLock lock;
  for (U16 i = 0; i < NAV_STERNIXS; ++i) {
    const STERNIX* s = T_NAV_pGetSternix(i);
    if (s == nullptr || !bShownOnChart(s->tHeader)) continue;
    // bShownOnChart guarantees a nonzero count, so n−1 is a valid index.
    const U32 n = std::min<U32>(s->tHeader.nCount, NAV_STERNIX_POINTS);
    const POINT start = s->aTrackPoints[0], end = s->aTrackPoints[n - 1];
    S64 score = s64AheadScore(p, start, s32Width, s32Length, m, u16Heading);
    // The start is tried first, and the end of the same track is scored only when its start does
    // not win. Strict < keeps the lower slot on ties.
    if (score >= 0 && score < best) {
      best = score, result = i, chosen = start;
      continue;
    }
    score = s64AheadScore(p, end, s32Width, s32Length, m, u16Heading);
    if (score >= 0 && score < best) best = score, result = i, chosen = end;
  }
  // pptOut is written only when a track was found.
  if (result != NAV_NONE_ID && pptOut != nullptr) *pptOut = chosen;
  return result;
}

U32 T_NAV_u32BoatPosToWayptinFt(U32 u32WaypointId) {
  vFetchBoat();
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)u32WaypointId);
  if (w == nullptr) return 0;
  const double miles = dMiles(s_ptBoat, w->pt);
  // Nautical miles go through the internal unit to feet. A result at or below 0 gives 0, and
  // anything beyond the U32 range saturates.
  const double feet = dConvertFromInternal(dConvertToInternal(miles, D_DISTANCE, U_NAUT_MILES), D_DISTANCE, U_FEET);
  return feet <= 0.0 ? 0 : feet >= 4294967295.0 ? 0xFFFFFFFFu : (U32)feet;
}
