// The six orders of the item list. Each order compares keys taken once per
// entry, so that every comparison is a strict weak ordering (the sort may
// rely on it): names byte by byte; letters folded then the raw byte,
// position by position, for the descending letter order; icon class then
// name for the icon order.
#include "source/wpmanager/t_wpm_sort.h"

#include <string.h>

#include <algorithm>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/wpmanager/t_nav_group_priv.h"

namespace {

// Filled, sorted and zeroed again within each T_NAV_GROUP_vSortByOrder call, one entry per list
// item.
CMP_DATA s_CmpDataList[NG_LIST_MAX];
// The running largest distance of the group walk. T_NAV_GROUP_vCalGroupDistance zeroes it before
// and after each walk.
double s_u16GroupDistance = 0.0;

// The group walk of the distance: a group met twice (a link loop written
// by another unit) is walked once.
U8 s_au8DistanceSeen[NAV_WAYPOINTS];

// Only 'A' to 'Z' are lowered, so 'B' and 'b' both give 98, and every other byte stays.
U8 u8Fold(char c) { return (U8)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// The descending letter order: TRUE when a's name lies after b's, position
// by position on (folded letter, raw byte), an ended name being smallest.
bool bLetterGreater(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    const U8 ca = (U8)a[i], cb = (U8)b[i];
    // An ended name is smallest. Two names ending together give false both ways, so equal names
    // stay equal and the order stays strict.
    if (ca == 0 || cb == 0) return ca == 0 ? false : true;
    const U8 fa = u8Fold(a[i]), fb = u8Fold(b[i]);
    if (fa != fb) return fa > fb;
    // Folded ties are broken by the raw byte, so "Apple" and "apple" never compare equal: 'a' (97)
    // lies after 'A' (65), and "apple" goes first.
    if (ca != cb) return ca > cb;
  }
}

int nByteCmp(const char* a, const char* b) { return strcmp(a, b); }

void vWaypointDistance(U16 id, double* pdMax) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  // Free slots and records at or above group-header status are no waypoints and add nothing.
  if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->u8Status() >= WP_STATUS_GROUP_HEADER) return;
  double d = 0.0;
  T_NAV_GROUP_vCalDistance(w->pt.x, w->pt.y, &d);
  if (d > *pdMax) *pdMax = d;
}

void vRouteDistance(U16 id, double* pdMax) {
  const ROUTE* r = NG_pRoute(id);
  if (r == nullptr) return;
  // The count is clamped, so a count above NAV_ROUTE_POINTS reads no further than anWaypoint.
  const U32 n = r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS;
  for (U32 i = 0; i < n; ++i) vWaypointDistance(r->anWaypoint[i], pdMax);
}

void vGroupDistance(U16 g, int depth) {
  const GROUP_HEADER* h = NG_pHeader(g);
  // The depth limit of 64 and the seen table end the walk on deep nesting or loops. The table is
  // shared by the whole walk and indexed by the id's low 12 bits, so a group linked from two
  // parents is counted once.
  if (h == nullptr || depth > 64 || s_au8DistanceSeen[g & 0x0FFF]) return;
  s_au8DistanceSeen[g & 0x0FFF] = 1;
  // Bitset of the body slots met in this group's chain, so a chain that links back on itself ends
  // instead of running forever.
  U8 bodySeen[NAV_WAYPOINTS / 8 + 1] = {};
  for (U16 body = h->u16FirstBodyIndex;;) {
    const GROUP_BODY* b = NG_pBody(body);
    if (b == nullptr) break;
    // The body index 0xCFFF is tracked in the last bit, and any other by its low 12 bits.
    const U16 bs = (U16)(body == 0xCFFF ? NAV_WAYPOINTS - 1 : (body & 0x0FFF));
    if (bs >= NAV_WAYPOINTS || (bodySeen[bs / 8] & (1u << (bs % 8)))) break;
    bodySeen[bs / 8] |= (U8)(1u << (bs % 8));
    // Each body holds 12 item ids. Nested groups recurse one level deeper and add into the same
    // running maximum.
    for (int k = 0; k < 12; ++k) {
      const U16 id = b->u16Item[k];
      switch (NG_eKind(id)) {
        case NG_KIND_WAYPOINT: vWaypointDistance(id, &s_u16GroupDistance); break;
        case NG_KIND_ROUTE: vRouteDistance(id, &s_u16GroupDistance); break;
        case NG_KIND_GROUP: vGroupDistance(id, depth + 1); break;
        default: break;
      }
    }
    body = b->u16NextIndex;
  }
}

}  // namespace

void T_NAV_GROUP_vCalDistance(S32 x, S32 y, double* pdDistance) {
  if (pdDistance == nullptr) return;
  S32 lat = 0, lon = 0;
  BOOLEAN vLat = FALSE, vLon = FALSE;
  POINT boat = {0, 0};
  // Both fetches must succeed and be valid. Otherwise the boat stays at 0,0 and the distance is
  // measured from there.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &vLat) && vLat && H_DATABASE_bFetchS32(FCID("ILON"), &lon, &vLon) &&
      vLon) {
    boat = POINT{(PIXEL)lon, (PIXEL)lat};
  }
  const POINT to = {(PIXEL)x, (PIXEL)y};
  double course = 0.0, d = 0.0;
  (void)nv_RouteAngle(&boat, &to, &course);
  POSITION a = {}, b = {};
  (void)nv_MeterToDegr(&boat, &a);
  (void)nv_MeterToDegr(&to, &b);
  // Beyond 80 degrees the distance is not computed: it stays 0.
  if (!NV_bUsable(nv_CalcDistance(&a, &b, course, &d))) d = 0.0;
  U32 suds = 0;
  BOOLEAN v = FALSE;
  // The factors take nautical miles to statute miles or kilometres: 10 NM give 11.50779 mi or
  // 18.52 km. Any other unit, or an unfetchable SUDS, keeps the value.
  if (H_DATABASE_bFetchU32(FCID("SUDS"), &suds, &v) && v) {
    if (suds == U_STAT_MILES) d *= 1.150779;
    else if (suds == U_KM) d *= 1.852;
  }
  *pdDistance = d;
}

// The running maximum and the seen table are file-scope state, so both are reset before the walk.
// The maximum is cleared again afterwards. The result is 0 when no waypoint lies below the group.
void T_NAV_GROUP_vCalGroupDistance(U16 u16GroupId, double* pdDistance) {
  s_u16GroupDistance = 0.0;
  memset(s_au8DistanceSeen, 0, sizeof s_au8DistanceSeen);
  vGroupDistance(u16GroupId, 0);
  if (pdDistance != nullptr) *pdDistance = s_u16GroupDistance;
  s_u16GroupDistance = 0.0;
}

CMP_DATA NG_tSortEntry(U16 id, bool bWithDistance) {
  // Zero-filled, so an item whose record is missing sorts with date 0, class 0 and distance 0.
  CMP_DATA e = {};
  e.u16ListIDs = id;
  (void)NG_bItemName(id, e.acName.data(), e.acName.size());
  double d = 0.0;
  // Distances are computed only when bWithDistance asks for them. Every other key is always
  // filled.
  switch (NG_eKind(id)) {
    case NG_KIND_WAYPOINT:
      if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id)) {
        e.u8IconClass = w->u8Icon;
        e.u32DateTime = w->u32DateTime;
        if (bWithDistance) T_NAV_GROUP_vCalDistance(w->pt.x, w->pt.y, &d);
      }
      break;
    case NG_KIND_GROUP:
      e.u8IconClass = NG_CLASS_GROUP;
      if (const GROUP_HEADER* h = NG_pHeader(id)) e.u32DateTime = h->u32DateTime;
      if (bWithDistance) T_NAV_GROUP_vCalGroupDistance(id, &d);
      break;
    case NG_KIND_ROUTE:
      e.u8IconClass = NG_CLASS_ROUTE;
      if (const ROUTE* r = NG_pRoute(id)) {
        e.u32DateTime = r->u32DateTime;
        if (bWithDistance) {
          // The nearest of its waypoints.
          d = NG_EMPTY_ROUTE_DISTANCE;
          const U32 n = r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS;
          for (U32 i = 0; i < n; ++i) {
            const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(r->anWaypoint[i]);
            if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->u8Status() >= WP_STATUS_GROUP_HEADER) continue;
            double dw = 0.0;
            T_NAV_GROUP_vCalDistance(w->pt.x, w->pt.y, &dw);
            if (dw < d) d = dw;
          }
        }
      }
      break;
    case NG_KIND_TRACK:
      // Tracks get no distance: they keep 0 and so lead the distance order.
      e.u8IconClass = NG_CLASS_TRACK;
      if (const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NG_u16TrackIndex(id))) e.u32DateTime = t->u32DateTime;
      break;
    case NG_KIND_STERNIX: {
      e.u8IconClass = NG_CLASS_STERNIX;
      const U16 index = NG_u16TrackIndex(id);
      // This runs before the header is read. u32ClosestTP then picks the point measured, and an
      // index at or past the clamped count leaves the distance at 0.
      if (bWithDistance) T_NAV_vSetSternixClosest(index);
      if (const STERNIX* x = T_NAV_pGetSternix(index)) {
        e.u32DateTime = x->tHeader.u32DateTime;
        const U32 n = x->tHeader.nCount < NAV_STERNIX_POINTS ? x->tHeader.nCount : NAV_STERNIX_POINTS;
        if (bWithDistance && x->tHeader.u32ClosestTP < n) {
          const POINT& p = x->aTrackPoints[x->tHeader.u32ClosestTP];
          T_NAV_GROUP_vCalDistance(p.x, p.y, &d);
        }
      }
      break;
    }
    default:
      break;
  }
  e.fDistance = (float)d;
  return e;
}

// Each case is a strict comparison on keys fixed before sorting, as std::sort needs. An unknown
// order falls to A to Z.
bool NG_bSortsBefore(S32 order, const CMP_DATA& a, const CMP_DATA& b) {
  switch (order) {
    case SORTBY_ZTOA: return bLetterGreater(a.acName.data(), b.acName.data());
    // Newest first means the larger u32DateTime first. Ties keep no defined order, since std::sort
    // is not stable.
    case SORTBY_NEWEST: return a.u32DateTime > b.u32DateTime;
    case SORTBY_OLDEST: return a.u32DateTime < b.u32DateTime;
    case SORTBY_DISTANCE: return a.fDistance < b.fDistance;
    case SORTBY_ICON:
      // Higher class first, so of the non-waypoint classes sternix (203) comes before track, route
      // and group (200). Equal classes go by name bytes.
      if (a.u8IconClass != b.u8IconClass) return a.u8IconClass > b.u8IconClass;
      return nByteCmp(a.acName.data(), b.acName.data()) < 0;
    case SORTBY_ATOZ:
    default:
      // strcmp compares bytes, so capitals (65 to 90) come before small letters: "Zulu" sorts
      // before "alpha".
      return nByteCmp(a.acName.data(), b.acName.data()) < 0;
  }
}

void T_NAV_GROUP_vSortByOrder(S32 order) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 n = s.s_u16ListCount < NG_LIST_MAX ? s.s_u16ListCount : NG_LIST_MAX;
  // Distance keys are taken only for the distance order.
  for (U16 i = 0; i < n; ++i) s_CmpDataList[i] = NG_tSortEntry(s.s_u16ListIDs[i], order == SORTBY_DISTANCE);
  std::sort(s_CmpDataList, s_CmpDataList + n,
            [order](const CMP_DATA& a, const CMP_DATA& b) { return NG_bSortsBefore(order, a, b); });
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const bool bRootIsGroup = NG_bIsGroup(root);
  U16 kept = 0;
  for (U16 i = 0; i < n; ++i) {
    const U16 id = s_CmpDataList[i].u16ListIDs;
    // The root group is dropped both by its plain id and, when it is a group, by its id with the
    // top two bits cleared. The remaining ids are packed to the front and the count lowered.
    if (id == root || (bRootIsGroup && id == (U16)(root & 0x3FFF))) continue;
    s.s_u16ListIDs[kept++] = id;
  }
  s.s_u16ListCount = kept;
  memset(s_CmpDataList, 0, sizeof(CMP_DATA) * n);
}

void T_NAV_GROUP_vShowItemListSortByOrder(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  T_NAV_GROUP_vSortByOrder(s.s_SortByOrder);
  // The shown count is the smallest of the list count, s_u16MaxShowItems and NG_SHOW_MAX. For
  // example, 30 items with a maximum of 8 show 8, from index 0.
  s.s_u16ShowItemsCount = s.s_u16ListCount < s.s_u16MaxShowItems ? s.s_u16ListCount : s.s_u16MaxShowItems;
  if (s.s_u16ShowItemsCount > NG_SHOW_MAX) s.s_u16ShowItemsCount = NG_SHOW_MAX;
  s.s_u16FirstShowItemIndexInList = 0;
  for (U16 i = 0; i < s.s_u16ShowItemsCount; ++i) {
    s.s_u16ShowItemIDs[i] = s.s_u16ListIDs[i];
    s.s_u16ShowCurrentParentID[i] = s.s_u16CurrentParentID[i];
  }
  // An empty list marks the first shown slot NG_NONE.
  if (s.s_u16ListCount == 0) s.s_u16ShowItemIDs[0] = NG_NONE;
  s.s_u16HighlightIndex = NG_NONE;
}
