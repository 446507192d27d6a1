// Waypoints on the autopilot link (t_keelar_waypt.h).
#include "source/autopilot/t_keelar_waypt.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "source/autopilot/t_keelar_multi.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/core/u_unicode.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_current.h"
#include "source/nav/t_nav_keelar_store.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"

namespace {

// A go-to record with this bit set is dropped by T_KEELAR_bGmsgGoToWaypoint whenever
// KEELAR_bNavigationActive is true.
constexpr U32 FLAG_WHILE_NAVIGATING = 0x4000;  // ignored while the unit already navigates
// 1852 m per nautical mile over 0.3048 m per foot, about 6076.12 feet per nautical mile.
constexpr F64 FEET_PER_NAUTICAL_MILE = 1852.0 / 0.3048;
// A query list grows by this many entries at a time: the 61st entry grows it from 60 to 120.
constexpr U32 QUERY_GROWTH = 60;

// One query slot's result, kept between messages so the entries can be read a page at a time. The
// count is reset by each query; the list and its capacity are kept and reused.
struct RMT_QUERY_INFO {
  U32 u32WayptCount;
  KL_WAYPT_ENTRY* pWayptList;
  U32 u32WayptListSize;
};
RMT_QUERY_INFO s_aRmtQuery[KEELAR_QUERY_SLOTS] = {};

// The token's low byte picks the slot; a byte at or past KEELAR_QUERY_SLOTS falls back to slot 0,
// so any token reads some slot.
U32 u32Slot(U64 u64Token) {
  const U32 id = (U32)(u64Token & 0xFF);
  return id < KEELAR_QUERY_SLOTS ? id : 0;
}
// Bits 16 to 31 of the token.
U16 u16TokenIndex(U64 u64Token) { return (U16)((u64Token >> 16) & 0xFFFF); }

// A waypoint id of a table, within it; anything else (a group or item id,
// a slot beyond the table) names no waypoint.
const WAYPOINT* pWaypointById(U16 u16Id) {
  // Ids with either of the top two bits set are refused; bits 12 and 13 are not tested and go on
  // to the lookup. With NAV_WAYPOINTS above 3, 0x8003 is refused and 0x1003 is looked up. Free
  // entries also give nullptr.
  if ((u16Id & 0xC000) != 0 || (u16Id & 0x0FFF) >= NAV_WAYPOINTS) return nullptr;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  return w != nullptr && w->u8Status() != WP_STATUS_FREE ? w : nullptr;
}

// When realloc fails the old list and count stay as they were and false is returned, so the caller
// keeps what it already collected.
bool bAppend(RMT_QUERY_INFO& q, const KL_WAYPT_ENTRY& e) {
  if (q.u32WayptCount == q.u32WayptListSize) {
    const U32 size = q.u32WayptListSize + QUERY_GROWTH;
    auto* list = static_cast<KL_WAYPT_ENTRY*>(realloc(q.pWayptList, size * sizeof(KL_WAYPT_ENTRY)));
    if (list == nullptr) return false;
    q.pWayptList = list;
    q.u32WayptListSize = size;
  }
  q.pWayptList[q.u32WayptCount++] = e;
  return true;
}

// The unit's own depth in centimetres (IDEP, metres), 0 without one.
U16 u16OwnDepthCm() {
  F32 metres = 0.0f;
  BOOLEAN valid = FALSE;
  // A failed fetch, an invalid value, zero, a negative depth and NaN (which fails the > test) all
  // give 0.
  if (!H_DATABASE_bFetchFloat(FCID("IDEP"), &metres, &valid) || !valid || !(metres > 0.0f)) return 0;
  // Rounds to the nearest centimetre: 3.456 m gives floor(346.1) = 346; 655.35 m and deeper
  // saturate at 0xFFFF.
  const F64 cm = std::floor((F64)metres * 100.0 + 0.5);
  return cm >= 65535.0 ? (U16)0xFFFF : (U16)cm;
}

// Answers with the received record, the result in u32commFlags.
void vEcho(MBOX mbox, const GMSG_INFO* pInfo, U32 u32Id, U32 u32Result) {
  // The answer is a copy of the received record, so every field returns as sent except
  // u32commFlags.
  GMSG_KELR_U_WAYPOINT g = *static_cast<const GMSG_KELR_U_WAYPOINT*>(pInfo->pStructMsg);
  g.u32commFlags = u32Result;
  KEELAR_vAnswer(mbox, pInfo, u32Id, &DT_GMSG_KELR_U_WAYPOINT, &g);
}

// Updates the last saved waypoint (KEELAR_ru16LastSavedWaypt), not one named in the record;
// refused unless navigation is active and the record converts.
U32 u32Update(const GMSG_KELR_U_WAYPOINT* g) {
  const U16 id = KEELAR_ru16LastSavedWaypt();
  WAYPOINT n{};
  if (!KEELAR_bNavigationActive() || T_KEELAR_bGmsgToWaypoint(g, &n) == FALSE) return KL_STATUS_FAIL;
  L_MUTEX_LockWait(RES_NAV_DATA);
  WAYPOINT* w = const_cast<WAYPOINT*>(pWaypointById(id));
  if (w == nullptr) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    log_me("KEELAR: update of waypoint 0x%04X refused, no such waypoint", (unsigned)id);
    return KL_STATUS_FAIL;
  }
  if ((KEELAR_bRouteTemporary() || n.u8Status() == WP_STATUS_TEMPORARY) && w->u8Status() == WP_STATUS_TEMPORARY) {
    // A temporary target moves; its name stays. A permanent one stays
    // permanent.
    w->vSetStatus(WP_STATUS_TEMPORARY);
    w->u8Icon = n.u8Icon;
    w->u32DateTime = n.u32DateTime;
    w->pt = n.pt;
    n = *w;
    L_MUTEX_Unlock(RES_NAV_DATA);
  } else {
    // A received point-style name is replaced by the stored one; the stored bits and time are kept
    // in both cases.
    if (KEELAR_bIsPointName(n.sName)) memcpy(n.sName, w->sName, sizeof n.sName);
    n.u8Bits = w->u8Bits;
    n.u32DateTime = w->u32DateTime;
    // The lock is released before the save and filing calls.
    L_MUTEX_Unlock(RES_NAV_DATA);
    T_NAV_vSaveWaypoint(id, &n, TRUE, FALSE);
    T_NAV_vFileKeelarWaypoint(id);
  }
  (void)T_NAV_bUpdateCurrentGoToWayPt(&n, id);
  // Read back after the save so the log shows the status actually stored.
  const WAYPOINT* stored = T_NAV_TWR_pGetWaypoint(id);
  log_me("KEELAR: waypoint 0x%04X updated, \"%.11s\" kind %u icon %u", (unsigned)id, n.sName,
         (unsigned)(stored != nullptr ? stored->u8Status() : 0), (unsigned)n.u8Icon);
  return KL_STATUS_SUCCESS;
}

}  // namespace

// ------------------------------------------------------------ query
int T_KEELAR_nCompareWayptsByDist(const void* pA, const void* pB) {
  const auto* a = static_cast<const KL_WAYPT_ENTRY*>(pA);
  const auto* b = static_cast<const KL_WAYPT_ENTRY*>(pB);
  // Two U16 values as int cannot overflow the subtraction; nearest first.
  return (int)a->u16Distance - (int)b->u16Distance;
}

int T_KEELAR_nCompareWayptsByName(const void* pA, const void* pB) {
  const WAYPOINT* a = T_NAV_TWR_pGetWaypoint(static_cast<const KL_WAYPT_ENTRY*>(pA)->u16Index);
  const WAYPOINT* b = T_NAV_TWR_pGetWaypoint(static_cast<const KL_WAYPT_ENTRY*>(pB)->u16Index);
  // At most 12 name bytes into a zeroed 13-byte buffer, so strcmp always meets a terminator; a
  // missing waypoint compares as an empty name and sorts first.
  char na[13] = {}, nb[13] = {};
  if (a != nullptr) memcpy(na, a->sName, sizeof a->sName < 12 ? sizeof a->sName : 12);
  if (b != nullptr) memcpy(nb, b->sName, sizeof b->sName < 12 ? sizeof b->sName : 12);
  return strcmp(na, nb);
}

int T_KEELAR_nCompareWayptsByTime(const void* pA, const void* pB) {
  const WAYPOINT* a = T_NAV_TWR_pGetWaypoint(static_cast<const KL_WAYPT_ENTRY*>(pA)->u16Index);
  const WAYPOINT* b = T_NAV_TWR_pGetWaypoint(static_cast<const KL_WAYPT_ENTRY*>(pB)->u16Index);
  // A missing waypoint counts as time 0 and so sorts last.
  const U32 ta = a != nullptr ? a->u32DateTime : 0;
  const U32 tb = b != nullptr ? b->u32DateTime : 0;
  // Newest first.
  return (tb > ta) - (tb < ta);
}

// Fills the slot with waypoints within u16range of the query's centre, sorted, all under
// RES_NAV_DATA. The count is cleared first, so a centre that does not convert leaves the slot
// empty and returns 0.
U32 T_KEELAR_u32QueryWaypoints(U32 u32Slot, const GMSG_KEELAR_QUERY* q) {
  RMT_QUERY_INFO& slot = s_aRmtQuery[u32Slot < KEELAR_QUERY_SLOTS ? u32Slot : 0];
  L_MUTEX_LockWait(RES_NAV_DATA);
  slot.u32WayptCount = 0;
  // The link's Y goes first into POSITION, X second.
  const POSITION centreDeg{GMSG_KEELAR_dToDegrees(q->s32coordY), GMSG_KEELAR_dToDegrees(q->s32coordX)};
  POINT centre{0, 0};
  if (nv_DegrToMeter(&centreDeg, &centre) == NV_SUCCESS) {
    // The range is scaled by the Mercator factor at the centre's y over 1024: range 100 with
    // factor 2048 gives 200. S64 keeps the product from overflowing.
    const S32 limit = (S32)(((S64)q->u16range * U_NAV_u16ScalingMMPerKm(centre.y)) / 1024);
    U16 id = NAV_NONE_ID;
    WAYPOINT* w = nullptr;
    while (T_NAV_bScanWaypoints(&id, &w, FALSE)) {
      if (w == nullptr) continue;
      const U8 kind = w->u8Status();
      // Only permanent waypoints and temporary ones with id 4095 or less are listed.
      if (kind != WP_STATUS_PERMANENT && !(kind == WP_STATUS_TEMPORARY && id <= 4095)) continue;
      // Mask bit 1 selects hold-icon waypoints, bit 2 all others: mask 3 takes both, mask 1 only
      // the hold ones.
      const U8 bit = w->u8Icon == KEELAR_STAYVO_ICON ? 1 : 2;
      if ((q->u8typeMask & bit) == 0) continue;
      const POINT offset{w->pt.x - centre.x, w->pt.y - centre.y};
      // The cheap metre-offset test runs before the degree conversions.
      if (U_NAV_bDistanceLessThanOrEqual(offset, limit) == FALSE) continue;
      F64 bearing = 0.0, nm = 0.0;
      (void)nv_RouteAngle(&centre, &w->pt, &bearing);
      POSITION at{};
      // When the point does not convert, nm stays 0 and the entry shows distance 0.
      if (nv_MeterToDegr(&w->pt, &at) == NV_SUCCESS) (void)nv_CalcDistance(&centreDeg, &at, bearing, &nm);
      // Bearing rounded to whole degrees (45.5 gives 46); 2 nm gives 12152 feet, capped at 65535
      // by T_KEELAR_u16QueryFeet.
      const KL_WAYPT_ENTRY e{id, (U16)(bearing + 0.5), T_KEELAR_u16QueryFeet(nm * FEET_PER_NAUTICAL_MILE), 0};
      // A cut list is still sorted below.
      if (!bAppend(slot, e)) {
        log_me("KEELAR: waypoint query cut at %u entries, no memory", (unsigned)slot.u32WayptCount);
        break;
      }
    }
    if (slot.u32WayptCount > 0) {
      // Sort order 2 is by name, 3 by time, any other value by distance.
      int (*compare)(const void*, const void*) = q->u8SortOrder == 2   ? T_KEELAR_nCompareWayptsByName
                                                 : q->u8SortOrder == 3 ? T_KEELAR_nCompareWayptsByTime
                                                                       : T_KEELAR_nCompareWayptsByDist;
      // The name and time comparators read the waypoint tables, which is why the sort stays inside
      // the lock.
      qsort(slot.pWayptList, slot.u32WayptCount, sizeof(KL_WAYPT_ENTRY), compare);
    }
  }
  const U32 n = slot.u32WayptCount;
  L_MUTEX_Unlock(RES_NAV_DATA);
  return n;
}

// Reads the slot without the lock; a later query that grows the list can move it.
const KL_WAYPT_ENTRY* T_KEELAR_pQueryEntries(U32 u32Slot, U32* pu32Count) {
  const RMT_QUERY_INFO& slot = s_aRmtQuery[u32Slot < KEELAR_QUERY_SLOTS ? u32Slot : 0];
  *pu32Count = slot.u32WayptCount;
  return slot.pWayptList;
}

// Answers with the count only; the entries are read afterwards by T_KEELAR_bGmsgGetWaypoints with
// a token naming the same slot.
BOOLEAN T_KEELAR_bGmsgQueryWaypoints(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* q = static_cast<const GMSG_KEELAR_QUERY*>(pInfo->pStructMsg);
  const U32 slot = u32Slot(pInfo->Header.u64Token);
  const U32 count = T_KEELAR_u32QueryWaypoints(slot, q);
  log_me("KEELAR: waypoint query in slot %u: %u found", (unsigned)slot, (unsigned)count);
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KEELAR_WAYPOINT_INFO, &DT_UNSIGNED32, &count);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgGetWaypoints(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const U32 word = *static_cast<const U32*>(pInfo->pStructMsg);
  // The high half is the first entry, the low half how many: 0x000A0014 asks for up to 20 from
  // entry 10.
  const U32 start = word >> 16, asked = word & 0xFFFF;
  const int language = nCurrentLanguage();
  L_MUTEX_LockWait(RES_NAV_DATA);
  const RMT_QUERY_INFO& slot = s_aRmtQuery[u32Slot(pInfo->Header.u64Token)];
  U32 n = start < slot.u32WayptCount ? slot.u32WayptCount - start : 0;
  if (n > asked) n = asked;
  auto* list = n > 0 ? static_cast<QUERY_LIST_DATA*>(H_MEMORY_pvMallocNoWait(n * sizeof(QUERY_LIST_DATA))) : nullptr;
  // An allocation failure answers with an empty list.
  if (list == nullptr) n = 0;
  for (U32 i = 0; i < n; ++i) {
    const KL_WAYPT_ENTRY& e = slot.pWayptList[start + i];
    QUERY_LIST_DATA& d = list[i];
    // Zeroed first, so a waypoint gone since the query leaves name and times empty but keeps
    // distance, bearing and id.
    d = QUERY_LIST_DATA{};
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(e.u16Index);
    if (w != nullptr) {
      U8 name[13] = {};
      memcpy(name, w->sName, sizeof w->sName < 12 ? sizeof w->sName : 12);
      U_UNICODE_vFromXJ(d.uName, name, 12, language);
      d.u32CreationTime = w->u32DateTime;
      // The creation time is sent as the last-used time as well.
      d.u32LastUsed = w->u32DateTime;
    }
    d.u16Distance = e.u16Distance;
    d.u16Bearing = e.u16Bearing;
    d.u16Index = e.u16Index;
  }
  const DYNAMIC_ARRAY answer{(S32)n, list};
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KELR_U_WAYPOINT_LIST, &DT_KEELAR_QUERY_LIST, &answer);
  // The block is freed once the answer call returns.
  if (list != nullptr) H_MEMORY_vFree(list);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgGetWaypointData(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  // The id is the token's u16Index; beyond the tables there is no such
  // waypoint (icon 0xFF).
  const U16 id = u16TokenIndex(pInfo->Header.u64Token);
  GMSG_KELR_U_WAYPOINT g{};
  L_MUTEX_LockWait(RES_NAV_DATA);
  const WAYPOINT* w = pWaypointById(id);
  if (w != nullptr) {
    (void)T_KEELAR_bWaypointToGmsg(w, &g);  // coordinates stay 0 when they do not convert
    // The request body's word is echoed in u32commFlags.
    g.u32commFlags = *static_cast<const U32*>(pInfo->pStructMsg);
  } else {
    // Icon 0xFF marks a missing waypoint; every other field stays zero.
    g.u8icon = 0xFF;
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KELR_U_GOTO_WAYPOINT, &DT_GMSG_KELR_U_WAYPOINT, &g);
  return TRUE;
}

// ------------------------------------------------------------ store, upload, update, delete
BOOLEAN T_KEELAR_bSaveGmsgWaypoint(const GMSG_KELR_U_WAYPOINT* g, BOOLEAN bNew) {
  WAYPOINT w{};
  if (T_KEELAR_bGmsgToWaypoint(g, &w) == FALSE) return FALSE;
  // Only a store takes the unit's own depth; an upload keeps the depth the conversion gave.
  if (bNew != FALSE) w.u16Depth = u16OwnDepthCm();
  // During a hold its waypoint ids stay the hold's: they tell what to give
  // back and delete at its end.
  U16 ownTemp = NAV_NONE_ID, ownLast = NAV_NONE_ID;
  const bool holding = KEELAR_bIsStayvoActive() != FALSE;
  // During a hold these references point at locals, so the shared temporary and last-saved ids are
  // left untouched.
  U16& temp = holding ? ownTemp : KEELAR_ru16TempWaypt();
  U16& last = holding ? ownLast : KEELAR_ru16LastSavedWaypt();
  // Cleared first, so only a newly stored waypoint becomes the temporary one; a match at the same
  // position leaves it NAV_NONE_ID.
  temp = NAV_NONE_ID;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U16 there = T_NAV_nFindWaypointAtPosition(&w.pt, TRUE);
  L_MUTEX_Unlock(RES_NAV_DATA);
  // A waypoint already at this position is reused: no new entry and no stored notice, but it
  // becomes the last saved.
  if (there != NAV_NONE_ID) {
    last = there;
    log_me("KEELAR: waypoint \"%.11s\" already there, 0x%04X", w.sName, (unsigned)there);
    return TRUE;
  }
  const U16 id = T_NAV_u16SaveWaypointFromKeelar(&w);
  // A full table sends the refusal notice and leaves the last-saved id unchanged.
  if (id == NAV_NONE_ID) {
    log_me("KEELAR: waypoint \"%.11s\" not stored, the table is full", w.sName);
    KEELAR_vUploadRefused();
    return FALSE;
  }
  last = id;
  temp = id;
  KEELAR_vUploadStored(FALSE, id);
  log_me("KEELAR: waypoint \"%.11s\" stored, 0x%04X kind %u depth %u", w.sName, (unsigned)id,
         (unsigned)w.u8Status(), (unsigned)w.u16Depth);
  return TRUE;
}

// Store and upload differ only in bNew and the acknowledgement id.
BOOLEAN T_KEELAR_bGmsgStoreWaypoint(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* g = static_cast<const GMSG_KELR_U_WAYPOINT*>(pInfo->pStructMsg);
  vEcho(mbox, pInfo, GMSG_ID_KELR_U_STORE_WP_ACK,
        T_KEELAR_bSaveGmsgWaypoint(g, TRUE) != FALSE ? KL_STATUS_SUCCESS : KL_STATUS_FAIL);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgUploadWaypoint(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* g = static_cast<const GMSG_KELR_U_WAYPOINT*>(pInfo->pStructMsg);
  vEcho(mbox, pInfo, GMSG_ID_KEELAR_UPLOAD_WP_ACK,
        T_KEELAR_bSaveGmsgWaypoint(g, FALSE) != FALSE ? KL_STATUS_SUCCESS : KL_STATUS_FAIL);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgUpdateWaypoint(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const U32 result = u32Update(static_cast<const GMSG_KELR_U_WAYPOINT*>(pInfo->pStructMsg));
  if (result != KL_STATUS_SUCCESS) log_me("KEELAR: waypoint update refused");
  vEcho(mbox, pInfo, GMSG_ID_KELR_UPDATE_WAYPOINT_ACK, result);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgDeleteWaypoint(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  WAYPOINT w{};
  // A record that does not convert or matches nothing still gets a success answer.
  if (T_KEELAR_bGmsgToWaypoint(static_cast<const GMSG_KELR_U_WAYPOINT*>(pInfo->pStructMsg), &w) != FALSE) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    const U16 id = T_NAV_TWR_u16FindWaypoint(&w);
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (id != NAV_NONE_ID) {
      (void)T_NAV_bDeleteWaypoint(id, TRUE);
      log_me("KEELAR: waypoint \"%.11s\" deleted, 0x%04X", w.sName, (unsigned)id);
    }
  }
  vEcho(mbox, pInfo, GMSG_ID_KEELAR_DELETE_WAYPT_ACK, KL_STATUS_SUCCESS);
  return TRUE;
}

// ------------------------------------------------------------ go-to
U16 KEELAR_u16GoToTarget(const GMSG_KELR_U_WAYPOINT* g, WAYPOINT* w, bool* pbStored) {
  // The leg's origin, received in link units.
  const POINT origin = KEELAR_ptFromLink(g->s32OriginPtX, g->s32OriginPtY);
  // The origin is stored before the lookup, even when no target results.
  KEELAR_rSternixState().tNavOriginPt = origin;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U16 id = T_NAV_TWR_u16FindWaypoint(w);
  L_MUTEX_Unlock(RES_NAV_DATA);
  *pbStored = false;
  if (id != NAV_NONE_ID) return id;
  // An unknown target is saved as temporary; *pbStored is true even when that save fails and
  // returns NAV_NONE_ID.
  w->vSetStatus(WP_STATUS_TEMPORARY);
  *pbStored = true;
  return T_NAV_u16SaveWaypointFromKeelar(w);
}

// No answer is sent on any path; the checks run in order: navigation allowed, the while-navigating
// flag, conversion, target.
BOOLEAN T_KEELAR_bGmsgGoToWaypoint(MBOX, GMSG_INFO* pInfo, void*, void*) {
  const auto* g = static_cast<const GMSG_KELR_U_WAYPOINT*>(pInfo->pStructMsg);
  if (!KEELAR_bNavAllowed()) {
    log_me("KEELAR: go-to waypoint ignored, navigation not allowed");
    return TRUE;
  }
  if ((g->u32commFlags & FLAG_WHILE_NAVIGATING) != 0 && KEELAR_bNavigationActive()) return TRUE;
  WAYPOINT w{};
  if (T_KEELAR_bGmsgToWaypoint(g, &w) == FALSE) {
    log_me("KEELAR: go-to waypoint ignored, its position does not convert");
    return TRUE;
  }
  U16& temp = KEELAR_ru16TempWaypt();
  bool stored = false;
  const U16 id = KEELAR_u16GoToTarget(g, &w, &stored);
  // Marks the target temporary only when it was stored for this go-to.
  temp = stored ? id : NAV_NONE_ID;
  if (id == NAV_NONE_ID) {
    log_me("KEELAR: go-to waypoint ignored, the waypoint table is full");
    return TRUE;
  }
  // Later update records (u32Update) apply to this target.
  KEELAR_ru16LastSavedWaypt() = id;
  log_me("KEELAR: the autopilot goes to waypoint 0x%04X%s", (unsigned)id, temp == id ? ", stored for it" : "");
  KEELAR_vStatusChange(KEELAR_STATUS_GOWAYPT, id);
  return TRUE;
}
