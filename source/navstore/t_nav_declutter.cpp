// Duplicate marks and declutter tables (see t_nav_declutter.h).
#include "source/navstore/t_nav_declutter.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "source/common/db_types.h"
#include "data/nav_icons.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// vPair takes an east-west offset beyond HALF_WORLD the short way round by adding or taking away
// WORLD. Source x 20000000 and compare x -20000000 give dx -40000000, which becomes 76600.
// North-south offsets are never wrapped.
constexpr S32 HALF_WORLD = 20038300;
constexpr S32 WORLD = 40076600;

// Indexed by the full waypoint id: the table is in the top four bits and the slot below, so table
// 2 slot 5 uses entry 0x2005. The first table marks a used slot that repeats an earlier one, and
// the second holds that earlier id. Both stay 0 for unmarked ids.
BOOLEAN s_bWaypointDuplicateTable[NAV_WAYPOINT_IDS];
U32 s_nWaypointDuplicateTable[NAV_WAYPOINT_IDS];
// Each entry is NAV_DECLUTTER_NONE, NAV_DECLUTTER_OVERLAP, or the smallest x distance in map units
// to an icon of the same row lying east of it. The pair step only lowers entries with min, and
// OVERLAP (-1) lies below every distance. So an overlap, once set, stays until the table is filled
// with NONE again.
S32 s_bDeclutterWaypoints[NAV_WAYPOINT_IDS];
S32 s_bDeclutterWaypointsLeft[NAV_WAYPOINT_IDS];
// Switched by the navigation task, read by the chart task as well.
std::atomic<BOOLEAN> s_bTemporarilyDisableScanForDuplicates{FALSE};
std::atomic<BOOLEAN> s_bTemporarilyDisableDeclutterScan{FALSE};
// While set, NAV_DECLUTTER_vWaypointAdded and NAV_DECLUTTER_vWaypointDeleted return at once. Like
// the two switches above, it is read before any lock is taken.
std::atomic<BOOLEAN> s_bBulkChange{FALSE};

// Holds RES_NAV_DATA for one scope. The header states the lock is recursive, so a rescan that
// holds it can call builders that take it again.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// Splits an id into a table (top four bits) and a slot (low twelve bits): 0x1005 reads slot 5 of
// table 1.
const WAYPOINT* pSlot(U16 id) { return T_NAV_TWR_pGetNetworkWaypoint(id & 0x0FFF, (U16)(id >> 12)); }
// Clamped to 0..NAV_WAYPOINTS and used as an exclusive bound. A table whose highest-used index is
// negative gives 0, and none of its slots is visited.
S32 s32Limit(U16 t) { return std::min<S32>(std::max<S32>(T_NAV_TWR_nGetMaxUsedWaypointIndex(t), 0), NAV_WAYPOINTS); }

// Compares only icon, depth, date, position and name; the status and any other bytes of the record
// play no part.
bool bSameContent(const WAYPOINT& a, const WAYPOINT& b) {
  return a.u8Icon == b.u8Icon && a.u16Depth == b.u16Depth && a.u32DateTime == b.u32DateTime && a.pt.x == b.pt.x &&
         a.pt.y == b.pt.y && memcmp(a.sName, b.sName, sizeof a.sName) == 0;
}

// Calls fn(id) for every id from u16First on: the rest of its table, then
// the following tables, each below its highest-used index.
template <typename F>
void vEachFrom(U16 u16First, F fn) {
  // Only the first table starts part way, at u16First's slot; each later table starts at slot 0.
  for (U16 t = (U16)(u16First >> 12); t < NAV_WAYPOINT_TABLES; ++t) {
    const S32 n = s32Limit(t);
    for (S32 s = t == (u16First >> 12) ? (u16First & 0x0FFF) : 0; s < n; ++s) fn(NAV_u16MakeWaypointId(t, (U16)s));
  }
}

// Group slots live in the waypoint tables and are told apart by status; neither they nor free
// slots take part in the declutter.
bool bDeclutterStatus(U8 s) {
  return s != WP_STATUS_FREE && s != WP_STATUS_GROUP_HEADER && s != WP_STATUS_GROUP_BODY && s != WP_STATUS_GROUP_TAKEN;
}

// A duplicate, a group slot or an undated waypoint is never a partner of the pair step. The full
// builds also never pick it as a source, so its entry keeps what the last fill wrote.
bool bTakesPart(U16 id) {
  const WAYPOINT* w = pSlot(id);
  return !s_bWaypointDuplicateTable[id] && bDeclutterStatus(w->u8Status()) && w->u32DateTime != 0;
}

// Pixels per Mercator metre, 20 fractional bits: 2^(32 - scale).
S64 s64PixelsPerMetre(S32 s32Scale) {
  if (s32Scale > 32) return 0;
  if (s32Scale < 2) return 0x7FFFFFFF;
  return (S64)1 << (32 - s32Scale);
}

// The chart conversion without rotation, about the centre 0, 0 (the
// product taken in 64 bits: offsets here are not clipped first).
S64 s64Pixel(S64 d, S64 ppm) {
  // With a power-of-two factor, scaling d by 16 while shifting ppm right by 4 leaves the product
  // unchanged. Adding 0x80000, half of 1 << 20, rounds to the nearest pixel: d 1000 at 1 << 20
  // becomes (16000 × 65536 + 0x80000) >> 20 = 1000.
  if (ppm > 65536) {
    d *= 16;
    ppm >>= 4;
  }
  return (d * ppm + 0x80000) >> 20;
}

S32 s32Scale(FOURCHARID key) {
  // A missing key gives 0, which s64PixelsPerMetre treats as a scale below 2.
  S32 v = 0;
  return H_DATABASE_bFetchS32(key, &v) ? v : 0;
}

// The pair step for one pair, S the source (the earlier id).
void vPair(U16 s, U16 c, const WAYPOINT& ws, const WAYPOINT& wc, S64 ppm, S32 w, S32 h, S32* table) {
  // dx runs from source to compare, so dx ≥ 0 means the compare lies east. Overlap needs both
  // pixel offsets strictly inside one icon width and height; the row test needs only the height. A
  // source at x 100 and a compare at 130 on one row lower the source's entry to at most 30; at
  // equal x, both entries drop to 0.
  S64 dx = (S64)wc.pt.x - ws.pt.x;
  if (dx > HALF_WORLD) dx -= WORLD;
  if (dx < -HALF_WORLD) dx += WORLD;
  const S64 dy = (S64)wc.pt.y - ws.pt.y;
  const S64 px = s64Pixel(dx, ppm), py = s64Pixel(dy, ppm);
  if (px > -w && px < w && py > -h && py < h) {
    table[c] = NAV_DECLUTTER_OVERLAP;
    table[s] = NAV_DECLUTTER_OVERLAP;
  }
  if (py > -h && py < h) {
    if (dx >= 0) table[s] = (S32)std::min<S64>(table[s], dx);
    if (dx <= 0) table[c] = (S32)std::min<S64>(table[c], -dx);
  }
}

}  // namespace

// ------------------------------------------------------------ hashes

U16 T_NAV_TWR_u16FindWaypointHash(U16 u16Hash) {
  // Searches only table 0, below its highest-used index, and returns the first match in slot
  // order.
  NavLock lock;
  const U16* hash = T_NAV_TWR_pu16GetWaypointsHash();
  const S32 n = s32Limit(0);
  for (S32 s = 0; s < n; ++s)
    if (hash[s] == u16Hash) return (U16)s;
  return NAV_NONE_ID;
}

// Visits every slot of table 0, not just those below the highest-used index. The hash picks
// candidates and bSameContent confirms them, so a hash collision alone never returns a slot.
U16 T_NAV_TWR_u16FindWaypoint(const WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return NAV_NONE_ID;
  NavLock lock;
  const U16 h = T_NAV_TWR_u16HashWaypoint(pWaypoint);
  const U16* hash = T_NAV_TWR_pu16GetWaypointsHash();
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
    if (hash[s] == h && bSameContent(*T_NAV_TWR_pGetWaypoint(s), *pWaypoint)) return s;
  return NAV_NONE_ID;
}

// A data space keeps no hash. Each permanent or MOB slot below the space's count is compared in
// order, and the slot number is returned as the id.
U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pSpace, const WAYPOINT* pWaypoint) {
  if (pSpace == nullptr) return T_NAV_TWR_u16FindWaypoint(pWaypoint);
  if (pWaypoint == nullptr) return NAV_NONE_ID;
  for (U16 i = 0; i < pSpace->u16WaypointCount && i < NAV_WAYPOINTS; ++i) {
    const WAYPOINT& w = pSpace->pWaypoint[i];
    if ((w.u8Status() == WP_STATUS_PERMANENT || w.u8Status() == WP_STATUS_MOB) && bSameContent(w, *pWaypoint)) return i;
  }
  return NAV_NONE_ID;
}

// ------------------------------------------------------------ duplicates

void T_NAV_TWR_vScanForDuplicates(void) {
  // While switched off, it returns before the lock and before clearing, so the old marks stay.
  if (s_bTemporarilyDisableScanForDuplicates) return;
  NavLock lock;
  memset(s_bWaypointDuplicateTable, 0, sizeof s_bWaypointDuplicateTable);
  memset(s_nWaypointDuplicateTable, 0, sizeof s_nWaypointDuplicateTable);
  // The last earlier id of each content, in id order.
  std::unordered_map<std::string, U16> last;
  last.reserve(4096);
  vEachFrom(0, [&](U16 id) {
    const WAYPOINT* w = pSlot(id);
    if (w->u8Status() == WP_STATUS_FREE) return;
    // The key is the record's bytes from the second on, so two slots differing only in the first
    // byte count as equal. The map keeps the latest id of each key: copies at ids 5, 9 and 12 mark
    // 9 with 5 and 12 with 9, and leave 5 unmarked.
    std::string key(reinterpret_cast<const char*>(w) + 1, sizeof(WAYPOINT) - 1);
    auto [it, fresh] = last.try_emplace(std::move(key), id);
    if (!fresh) {
      s_bWaypointDuplicateTable[id] = TRUE;
      s_nWaypointDuplicateTable[id] = it->second;
      it->second = id;
    }
  });
}

void NAV_DECLUTTER_vScanForDuplicatesAllPairs(void) {
  NavLock lock;
  memset(s_bWaypointDuplicateTable, 0, sizeof s_bWaypointDuplicateTable);
  memset(s_nWaypointDuplicateTable, 0, sizeof s_nWaypointDuplicateTable);
  vEachFrom(0, [&](U16 a) {
    const WAYPOINT* wa = pSlot(a);
    if (wa->u8Status() == WP_STATUS_FREE) return;
    // The compare starts at a + 1, or at slot 0 of the next table when a + 1 would be slot
    // NAV_WAYPOINTS of a's table; past the last table, vEachFrom visits nothing. Since a rises,
    // the last a written into an entry is the latest earlier match.
    vEachFrom((U16)(a + 1) == (U16)((a & 0xF000) | NAV_WAYPOINTS) ? (U16)((a & 0xF000) + 0x1000) : (U16)(a + 1),
              [&](U16 b) {
                const WAYPOINT* wb = pSlot(b);
                if (wb->u8Status() != WP_STATUS_FREE && bSameContent(*wa, *wb)) {
                  s_bWaypointDuplicateTable[b] = TRUE;
                  s_nWaypointDuplicateTable[b] = a;
                }
              });
  });
}

// A match before the source marks the source, and a match after it marks the match. With several
// earlier matches, the one visited last is recorded. Since nothing is cleared, a deletion needs
// the full scan.
void T_NAV_TWR_vSetDuplicateFlag(U16 u16Source, U16 u16FirstCompare) {
  NavLock lock;
  const WAYPOINT* src = pSlot(u16Source);
  if (src == nullptr || src->u8Status() == WP_STATUS_FREE) return;
  vEachFrom(u16FirstCompare, [&](U16 c) {
    if (c == u16Source) return;
    const WAYPOINT* w = pSlot(c);
    if (w->u8Status() == WP_STATUS_FREE || !bSameContent(*src, *w)) return;
    const U16 later = std::max(c, u16Source), earlier = std::min(c, u16Source);
    s_bWaypointDuplicateTable[later] = TRUE;
    s_nWaypointDuplicateTable[later] = earlier;
  });
}

BOOLEAN T_NAV_TWR_bIsDuplicateWaypoint(U16 u16Id) {
  // Ids beyond the tables read as not duplicate, with index 0.
  return u16Id < NAV_WAYPOINT_IDS ? s_bWaypointDuplicateTable[u16Id] : FALSE;
}
U32 T_NAV_TWR_nGetDuplicateWaypointIndex(U16 u16Id) {
  return u16Id < NAV_WAYPOINT_IDS ? s_nWaypointDuplicateTable[u16Id] : 0;
}

// ------------------------------------------------------------ declutter

void NAV_DECLUTTER_vIconSize(S32* ps32Width, S32* ps32Height) {
  // The size of the first large icon, or 0 × 0 when there is none. With 0 × 0, no pair passes the
  // strict bounds of the pair step, and the tables keep what they were filled with.
  const ICON* icon = g_NAV_Icons_Large[0];
  if (ps32Width != nullptr) *ps32Width = icon != nullptr ? icon->nWidth : 0;
  if (ps32Height != nullptr) *ps32Height = icon != nullptr ? icon->nHeight : 0;
}

void T_NAV_TWR_vSetDeclutterFlag(U16 u16Source, U16 u16FirstCompare, S32 s32Scale, S32* ps32Table) {
  // Takes no lock: its callers hold RES_NAV_DATA. A duplicate source adds nothing. Only bTakesPart
  // filters the compares; the source itself is checked just against the duplicate table.
  if (ps32Table == nullptr || u16Source >= NAV_WAYPOINT_IDS || s_bWaypointDuplicateTable[u16Source]) return;
  S32 w = 0, h = 0;
  NAV_DECLUTTER_vIconSize(&w, &h);
  const S64 ppm = s64PixelsPerMetre(s32Scale);
  const WAYPOINT& ws = *pSlot(u16Source);
  vEachFrom(u16FirstCompare, [&](U16 c) {
    if (c == u16Source || !bTakesPart(c)) return;
    vPair(u16Source, c, ws, *pSlot(c), ppm, w, h, ps32Table);
  });
}

void NAV_DECLUTTER_vBuildAllPairs(S32 s32Scale, S32* ps32Table) {
  NavLock lock;
  vEachFrom(0, [&](U16 s) {
    if (!bTakesPart(s)) return;
    // Each id is the source once against every later id, so each pair is stepped once. The next id
    // moves to slot 0 of the next table at a table's end, and a source at the end of the last
    // table has no later partner.
    const U16 next = (s & 0x0FFF) + 1 >= NAV_WAYPOINTS ? (U16)((s & 0xF000) + 0x1000) : (U16)(s + 1);
    if ((next >> 12) < NAV_WAYPOINT_TABLES) T_NAV_TWR_vSetDeclutterFlag(s, next, s32Scale, ps32Table);
  });
}

// Gives the all-pairs entries with fewer pairs: after sorting by y, only neighbours within band
// map units are paired. Each entry is a minimum or OVERLAP, so the order the sort leaves equal y
// values in does not change the result.
void NAV_DECLUTTER_vBuild(S32 s32Scale, S32* ps32Table) {
  NavLock lock;
  S32 w = 0, h = 0;
  NAV_DECLUTTER_vIconSize(&w, &h);
  const S64 ppm = s64PixelsPerMetre(s32Scale);
  struct Item {
    S32 y;
    U16 id;
  };
  std::vector<Item> items;
  items.reserve(4096);
  vEachFrom(0, [&](U16 id) {
    if (bTakesPart(id)) items.push_back({pSlot(id)->pt.y, id});
  });
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.y < b.y; });
  // Two waypoints share an icon row only when their y lies within the
  // height of an icon in metres (bounded from above; the pair step decides).
  const S64 eff = ppm > 65536 ? (ppm >> 4) * 16 : ppm;
  // eff is the factor as s64Pixel applies it. For an icon 20 high at 1 << 20: (21 << 20) / (1 <<
  // 20) + 2 = 23. Points 24 apart in y are never paired, and their py of 24 would fail |py| < 20
  // anyway. A factor of 0 pairs everything.
  const S64 band = eff == 0 ? INT64_MAX : (((S64)h + 1) << 20) / eff + 2;
  for (size_t i = 0; i < items.size(); ++i) {
    for (size_t j = i + 1; j < items.size() && (S64)items[j].y - items[i].y <= band; ++j) {
      // The lower id is passed as source, as in the all-pairs form.
      const U16 s = std::min(items[i].id, items[j].id), c = std::max(items[i].id, items[j].id);
      vPair(s, c, *pSlot(s), *pSlot(c), ppm, w, h, ps32Table);
    }
  }
}

void T_NAV_TWR_vDeclutterTable(DCLTR_TABLE eTable, FOURCHARID keyScale) {
  // Any eTable other than LEFT picks the right table. Entries only fall, so a rebuild needs the
  // table filled with NONE first.
  S32* table = eTable == DCLTR_TABLE_LEFT ? s_bDeclutterWaypointsLeft : s_bDeclutterWaypoints;
  NAV_DECLUTTER_vBuild(s32Scale(keyScale), table);
}

void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable) {
  // Skipped before the lock while switched off. BOTH is neither LEFT nor RIGHT, so it rebuilds
  // both tables.
  if (s_bTemporarilyDisableDeclutterScan) return;
  NavLock lock;
  if (eTable != DCLTR_TABLE_LEFT) {
    std::fill(std::begin(s_bDeclutterWaypoints), std::end(s_bDeclutterWaypoints), NAV_DECLUTTER_NONE);
    T_NAV_TWR_vDeclutterTable(DCLTR_TABLE_RIGHT, FCID("SNCS"));
  }
  if (eTable != DCLTR_TABLE_RIGHT) {
    std::fill(std::begin(s_bDeclutterWaypointsLeft), std::end(s_bDeclutterWaypointsLeft), NAV_DECLUTTER_NONE);
    T_NAV_TWR_vDeclutterTable(DCLTR_TABLE_LEFT, FCID("SNCL"));
  }
}

void T_NAV_TWR_vDeclutterWaypointsAdd(U16 u16Id) {
  NavLock lock;
  // Steps the new id against every other id from 0 under one hold of the lock. Entries can only
  // fall: an addition can only bring icons closer, which a minimum records.
  T_NAV_TWR_vSetDeclutterFlag(u16Id, 0, s32Scale(FCID("SNCS")), s_bDeclutterWaypoints);
  T_NAV_TWR_vSetDeclutterFlag(u16Id, 0, s32Scale(FCID("SNCL")), s_bDeclutterWaypointsLeft);
}

S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeft) {
  // Returned without the lock, so a reader may see a table while a rebuild changes it.
  return bLeft ? s_bDeclutterWaypointsLeft : s_bDeclutterWaypoints;
}

// ------------------------------------------------------------ switches and the store's updates

void T_NAV_TWR_vTemporarilyDisableScanForDuplicates(BOOLEAN bDisable) {
  s_bTemporarilyDisableScanForDuplicates = bDisable;
}
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(BOOLEAN bDisable) {
  s_bTemporarilyDisableDeclutterScan = bDisable;
}
void T_NAV_TWR_vSetBulkChange(BOOLEAN bBulk) { s_bBulkChange = bBulk; }
BOOLEAN T_NAV_TWR_bIsBulkChange(void) { return s_bBulkChange; }

void NAV_DECLUTTER_vWaypointAdded(U16 u16Id) {
  // The duplicate switch also holds back the declutter entries, because both are skipped by this
  // one return.
  if (s_bBulkChange || s_bTemporarilyDisableScanForDuplicates) return;
  T_NAV_TWR_vSetDuplicateFlag(u16Id, 0);
  if (!s_bTemporarilyDisableDeclutterScan) T_NAV_TWR_vDeclutterWaypointsAdd(u16Id);
}

void NAV_DECLUTTER_vWaypointDeleted(void) {
  // Full rescans, because neither the duplicate marks nor the declutter minima can be taken back
  // one waypoint at a time; each rescan still obeys its own switch.
  if (s_bBulkChange) return;
  T_NAV_TWR_vScanForDuplicates();
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}
