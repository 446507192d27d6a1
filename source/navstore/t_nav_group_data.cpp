// The group tree, its links, its start-up and its collection (see
// t_nav_group_data.h).
#include "source/navstore/t_nav_group_data.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/version.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"

// Every language gets the same text; T_NAV_GROUP_DATA_bBuildRootGroup picks the entry by
// nCurrentLanguage().
#define NAV_HOME_TEXT "Home"
const char* const NAV_GROUP_apcHome[NUMBER_OF_LANGUAGES] = {
    NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT,
    NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT,
    NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT,
    NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT, NAV_HOME_TEXT};
#undef NAV_HOME_TEXT

namespace {

constexpr U16 NONE = NAV_NONE_ID;
// bLinkIsGroup refuses this id, because its low twelve bits exceed LAST_SLOT. Chains store
// ROOT_LOCKED as the link into the root's locked body, and every write to that body goes to the
// group id of LAST_SLOT instead.
constexpr U16 ROOT_LOCKED = 0xCFFF;  // the root's locked body, slot 2999
// Number of entries in one group body.
constexpr int ITEMS = 12;
constexpr U16 LAST_SLOT = NAV_WAYPOINTS - 1;
// Check buffer of a collection: table-0 slots, routes, saved tracks, recorded tracks.
constexpr size_t MARK_ROUTES = NAV_WAYPOINTS;
// Offsets into the check buffer: slot s at s, route i at MARK_ROUTES + i, saved track i at
// MARK_TRACKS + i, recorded track i at MARK_STERNIXS + i. A nonzero byte means the item was
// reached from the root.
constexpr size_t MARK_TRACKS = MARK_ROUTES + NAV_ROUTES;
constexpr size_t MARK_STERNIXS = MARK_TRACKS + NAV_TRACKS;
constexpr size_t MARK_SIZE = MARK_STERNIXS + NAV_STERNIXS;  // 3150

// A route slot in use: points, or a date-time. A route saved while the unit
// had no clock has points and date-time 0; the tree links it like any other,
// and every start must find it again.
bool bRouteInUse(const ROUTE& r) { return r.nCount() != 0 || r.u32DateTime != 0; }

// NONE until the start-up finds or builds the root; several entry points return FALSE or do
// nothing while it is NONE.
U16 s_IdRootGroup = NONE;
U16 s_DefaultGroupID = NONE;
// A multiple of 64 OR'd into track links: track 5 of unit 128 is 0x8000 | 128 | 5 = 0x8085.
// bLinkIsOwnTrack accepts only links carrying this number.
U16 s_u7UnitID = 1 << 6;

// Visited lists of one walk. Table 0 holds at most 3000 slots, so a list of
// 3000 ids never fills.
U16 s_u16GroupHeaderArray[NAV_WAYPOINTS];
// Fill levels of the visited lists; T_NAV_GROUP_DATA_vResetVisited sets each back to one entry.
int s_iTotalGroupHeaderCount = 0;
U16 s_u16GroupBodyArray[NAV_WAYPOINTS];
int s_iTotalGroupBodyCount = 0;

// The live collection.
U8* s_pu8Check = nullptr;
// Set by the mark phase when it cut a chain; the collection runs another round only if it is still
// set after the run.
BOOLEAN s_bForceBreak = FALSE;
BOOLEAN s_bRunBroken = FALSE;  // the root's own chain is damaged: no sweep
// Damage met by the mark phase: a chain cut (a missing or repeated body, a
// body naming itself) or, during the start-up, a link naming no item. While
// any is found, what no chain reaches is kept and linked into the root
// instead of being swept: the damage, not the user, unlinked it.
int s_nChainDamage = 0;
// Counted only during the start-up collection: entries emptied for naming no item, and own tracks
// named only by a link under another unit's number.
int s_nLinkDamage = 0;
// TRUE only around the collection inside T_NAV_GROUP_DATA_vInitGroups.
BOOLEAN s_bStartupCollection = FALSE;
// One bit per track index, set by the mark phase and read by vNoteForeignTrackLinks.
U64 s_u64ForeignTracks = 0;  // indexes of other units' tracks met in the walk
// The data-space collection's own check buffer. While it is non-null, a nested data-space
// collection returns at once.
U8* s_pu8CheckEX = nullptr;

// The autopilot deletion queues.
U16 s_au16Waypoints2Delete[NAV_WAYPOINTS];
// Waypoints and recorded tracks that the sweep would have deleted while IPUF is set.
// T_NAV_GROUP_vSendNavDataBeingDeletedToKeelar hands them on and empties the queues.
U16 s_u16WaypointsDeleted = 0;
U16 s_au16Sternixs2Delete[NAV_STERNIXS];
U16 s_u16SternixsDeleted = 0;

// Holds RES_NAV_DATA for one scope; the nested holds in this file rely on the lock being
// recursive.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

bool bIsWaypointStatus(U8 s) { return s == WP_STATUS_PERMANENT || s == WP_STATUS_TEMPORARY || s == WP_STATUS_MOB; }
bool bIsGroupStatus(U8 s) {
  return s == WP_STATUS_GROUP_HEADER || s == WP_STATUS_GROUP_BODY || s == WP_STATUS_GROUP_TAKEN;
}
// Link kinds as a walk sees them (slot at most 2999).
bool bLinkIsWaypoint(U16 id) { return (id & 0xC000) == 0 && (id & 0x0FFF) <= LAST_SLOT; }
bool bLinkIsGroup(U16 id) { return (id & 0xF000) == 0xC000 && (id & 0x0FFF) <= LAST_SLOT; }
bool bLinkIsRoute(U16 id) { return NAV_bIsRouteId(id); }
bool bLinkIsOwnTrack(U16 id) { return NAV_bIsTrackId(id, s_u7UnitID); }
bool bLinkIsAnyTrack(U16 id) { return (id & 0xC800) == 0x8000 && (id & 0x003F) < NAV_TRACKS; }
bool bLinkIsSternix(U16 id) { return NAV_bIsSternixId(id); }

// Group headers and bodies live in table-0 waypoint slots and differ from waypoints only by
// status, so one slot is read either way.
GROUP_SLOT* pSlotOf(WAYPOINT* w) { return reinterpret_cast<GROUP_SLOT*>(w); }
bool bIsHeader(const GROUP_SLOT* g) { return g != nullptr && g->tHeader.u8Status() == WP_STATUS_GROUP_HEADER; }
bool bIsBody(const GROUP_SLOT* g) { return g != nullptr && g->tBody.u8Status() == WP_STATUS_GROUP_BODY; }
// nullptr unless the slot holds that kind, so a header is never taken for a body or the reverse.
GROUP_SLOT* pHeader(U16 id) {
  GROUP_SLOT* g = T_NAV_pGetGroupSlot(id);
  return bIsHeader(g) ? g : nullptr;
}
GROUP_SLOT* pBody(U16 id) {
  GROUP_SLOT* g = T_NAV_pGetGroupSlot(id);
  return bIsBody(g) ? g : nullptr;
}

// All twelve entries are NONE; NONE marks a free entry for the link steps and for bBodyEmpty.
GROUP_SLOT tEmptyBody(BOOLEAN bNotShared, U16 u16Next) {
  GROUP_SLOT b;
  memset(&b, 0, sizeof b);
  b.tBody.vSetStatus(WP_STATUS_GROUP_BODY);
  b.tBody.vSetWpNotShared(bNotShared);
  b.tBody.u16NextIndex = u16Next;
  for (U16& e : b.tBody.u16Item) e = NONE;
  return b;
}

bool bBodyEmpty(const GROUP_BODY& b) {
  for (U16 e : b.u16Item)
    if (e != NONE) return false;
  return true;
}

// Gives dflt when the key is missing; *pbFound separates that case from a stored value equal to
// dflt.
U32 u32Fetch(FOURCHARID key, U32 dflt, bool* pbFound = nullptr) {
  U32 v = 0;
  const bool found = H_DATABASE_bFetchU32(key, &v) != FALSE;
  if (pbFound != nullptr) *pbFound = found;
  return found ? v : dflt;
}

void vWriteU32(FOURCHARID key, U32 value) {
  (void)H_DATABASE_bUpdateEverythingU32(key, value, P_NORMAL, D_UNKNOWN, nullptr, 0);
}

// snprintf cuts the note to 63 characters.
void vNote(const char* pcReason) {
  char text[64];
  snprintf(text, sizeof text, "Set Group Slot ERR: %s", pcReason);
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(text, 2);
}

// Names are compared up to their size or the first NUL.
bool bTrackHeaderEqual(const TRACK_HEADER& a, const TRACK_HEADER& b) {
  return a.u16Count == b.u16Count && a.u32DateTime == b.u32DateTime && a.ptFirst.x == b.ptFirst.x &&
         a.ptFirst.y == b.ptFirst.y && a.ptLast.x == b.ptLast.x && a.ptLast.y == b.ptLast.y &&
         strncmp(a.sName, b.sName, sizeof a.sName) == 0;
}
bool bSternixHeaderEqual(const STERNIX_HEADER& a, const STERNIX_HEADER& b) {
  return a.nCount == b.nCount && a.u32DateTime == b.u32DateTime && strncmp(a.sName, b.sName, sizeof a.sName) == 0 &&
         a.u64UID == b.u64UID;
}

// The content of two links of the same kind is equal (same-content rule).
bool bSameContent(U16 a, U16 b) {
  // Links of different kinds never match, and neither do tracks of another unit. A group link
  // whose slot holds no header matches nothing.
  if (bLinkIsWaypoint(a) && bLinkIsWaypoint(b)) {
    const WAYPOINT* wa = T_NAV_TWR_pGetWaypoint(a);
    const WAYPOINT* wb = T_NAV_TWR_pGetWaypoint(b);
    return wa != nullptr && wb != nullptr && T_NAV_bWaypointCompare(wa, wb);
  }
  if (bLinkIsGroup(a) && bLinkIsGroup(b)) {
    const GROUP_SLOT* ga = pHeader(a);
    const GROUP_SLOT* gb = pHeader(b);
    return ga != nullptr && gb != nullptr && T_NAV_bGroupCompare(&ga->tHeader, &gb->tHeader);
  }
  if (bLinkIsRoute(a) && bLinkIsRoute(b))
    return T_NAV_bRouteContentCompare(T_NAV_pGetRoute(NAV_u16RouteIndex(a)), T_NAV_pGetRoute(NAV_u16RouteIndex(b)));
  if (bLinkIsOwnTrack(a) && bLinkIsOwnTrack(b))
    return bTrackHeaderEqual(*T_NAV_pGetTrackHeader(NAV_u16TrackIndex(a)),
                             *T_NAV_pGetTrackHeader(NAV_u16TrackIndex(b)));
  if (bLinkIsSternix(a) && bLinkIsSternix(b))
    return bSternixHeaderEqual(*T_NAV_pGetSternixHeader(NAV_u16SternixIndex(a)),
                               *T_NAV_pGetSternixHeader(NAV_u16SternixIndex(b)));
  return false;
}

// Calls fn(bodyId, body) for each body of a chain from u16First, ending at
// 0xFFFF, at a body that links itself or at a next link met before (the
// visited-body list); bStopAtRootLocked also ends at 0xCFFF. fn returns
// false to stop.
template <typename F>
void vWalkChain(U16 u16First, bool bStopAtRootLocked, F fn) {
  // The visited list starts with the first body, so a chain leading back to it ends there. Each
  // later body is added by bIsUniqueLinkedGroupBodyEX, which refuses one met before or one that is
  // not a body. With bStopAtRootLocked set, the root's shared part is walked without its locked
  // part.
  T_NAV_GROUP_DATA_vResetVisited(u16First, NONE);
  U16 cur = u16First;
  while (cur != NONE && !(bStopAtRootLocked && cur == ROOT_LOCKED && cur != u16First)) {
    GROUP_SLOT* b = pBody(cur);
    if (b == nullptr) return;
    if (!fn(cur, b->tBody)) return;
    const U16 next = b->tBody.u16NextIndex;
    if (next == cur || next == NONE) return;
    if (bStopAtRootLocked && next == ROOT_LOCKED) return;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) return;
    cur = next;
  }
}

// The first body of the chain that holds the item's links in the group:
// the root's locked part for a locked item of the root.
U16 u16StartBody(U16 u16GroupId, const GROUP_SLOT& header, U16 u16FirstItem) {
  // The root keeps its locked links behind ROOT_LOCKED and its shared links in the chain from its
  // header; every other group keeps all its links in one chain from the header.
  if (u16GroupId == s_IdRootGroup && T_NAV_bIsNotSharedLink(u16FirstItem)) return ROOT_LOCKED;
  return header.tHeader.u16FirstBodyIndex;
}

void vSetParent(U16 u16ItemId, U16 u16Parent) {
  // Changes only the header of a group item and never the root's; the new parent is saved through
  // T_NAV_bSetGroupSlot.
  if (!bLinkIsGroup(u16ItemId) || u16ItemId == s_IdRootGroup) return;
  GROUP_SLOT* child = pHeader(u16ItemId);
  if (child == nullptr) return;
  GROUP_SLOT copy = *child;
  copy.tHeader.u16ParentIndex = u16Parent;
  (void)T_NAV_bSetGroupSlot(u16ItemId, &copy);
}

}  // namespace

// ------------------------------------------------------------ anchors

U16 T_NAV_GROUP_DATA_nGetRootGroup(void) { return s_IdRootGroup; }
U16 T_NAV_GROUP_DATA_vGetRootGroupIndex(void) { return s_IdRootGroup; }
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void) { return s_DefaultGroupID; }

BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 u16GroupId) {
  if (!bLinkIsGroup(u16GroupId) || T_NAV_pGetGroupSlot(u16GroupId) == nullptr) return FALSE;
  s_DefaultGroupID = u16GroupId;
  // Stored in SNDG so that T_NAV_GROUP_DATA_vInitGroups finds it again.
  vWriteU32(FCID("SNDG"), u16GroupId);
  return TRUE;
}

U16 T_NAV_GROUP_DATA_u16Getu7UnitID(void) { return s_u7UnitID; }

namespace {

// One step budget is shared across the whole recursion, so a cycle or a deep tree ends with FALSE
// at NAV_GROUP_STEP_LIMIT. Links rewritten before then keep their new number. Each own-track link
// keeps its index and takes the new unit bits: 0x8045 under unit 64 becomes 0x8085 for unit 128.
BOOLEAN bChangeUnitInGroup(U16 u16GroupId, U16 u16New, S32* ps32Steps) {
  if (++*ps32Steps > NAV_GROUP_STEP_LIMIT) return FALSE;
  GROUP_SLOT* h = pHeader(u16GroupId);
  if (h == nullptr) return TRUE;
  U16 cur = h->tHeader.u16FirstBodyIndex;
  while (cur != NONE) {
    if (++*ps32Steps > NAV_GROUP_STEP_LIMIT) return FALSE;
    GROUP_SLOT* b = pBody(cur);
    if (b == nullptr) break;
    for (U16& e : b->tBody.u16Item) {
      if (++*ps32Steps > NAV_GROUP_STEP_LIMIT) return FALSE;
      if (bLinkIsOwnTrack(e)) {
        e = (U16)(0x8000 | u16New | NAV_u16TrackIndex(e));
      } else if (bLinkIsGroup(e)) {
        if (!bChangeUnitInGroup(e, u16New, ps32Steps)) return FALSE;
      }
    }
    cur = b->tBody.u16NextIndex;
  }
  return TRUE;
}

}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitID(U16 u16NewUnitId) {
  if (s_IdRootGroup == NONE) return FALSE;
  NavLock lock;
  S32 steps = 0;
  // The walk runs before s_u7UnitID changes, because bLinkIsOwnTrack has to recognise the links
  // under the old number. The new number is kept and written to SUID even when the walk stopped at
  // the step limit; only the result shows that.
  const BOOLEAN ok = bChangeUnitInGroup(s_IdRootGroup, u16NewUnitId, &steps);
  s_u7UnitID = u16NewUnitId;
  vWriteU32(FCID("SUID"), u16NewUnitId);
  return ok;
}

BOOLEAN T_NAV_GROUP_DATA_bLoadRootGroup(void) {
  // Sets root and default to id 0 and writes SNDG 0 without looking at the store.
  s_IdRootGroup = 0;
  s_DefaultGroupID = 0;
  vWriteU32(FCID("SNDG"), 0);
  return TRUE;
}

// ------------------------------------------------------------ slots

GROUP_SLOT* T_NAV_pGetGroupSlot(U16 u16GroupId) {
  // A slot holding a group header, a body or a taken mark is returned; a waypoint or a free slot
  // gives nullptr.
  if (!NAV_bIsGroupId(u16GroupId)) return nullptr;
  WAYPOINT* w = T_NAV_TWR_pGetWaypoint(NAV_u16GroupSlot(u16GroupId));
  return w != nullptr && bIsGroupStatus(w->u8Status()) ? pSlotOf(w) : nullptr;
}

GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pSpace, U16 u16GroupId) {
  if (pSpace == nullptr) return T_NAV_pGetGroupSlot(u16GroupId);
  if (!NAV_bIsGroupId(u16GroupId)) return nullptr;
  const U16 slot = NAV_u16GroupSlot(u16GroupId);
  // Slots at or beyond the space's count give nullptr.
  if (slot >= pSpace->u16WaypointCount) return nullptr;
  WAYPOINT* w = &pSpace->pWaypoint[slot];
  return bIsGroupStatus(w->u8Status()) ? pSlotOf(w) : nullptr;
}

BOOLEAN T_NAV_bSetGroupSlot(U16 u16GroupId, const GROUP_SLOT* pSlot) {
  if (pSlot == nullptr) return FALSE;
  const U8 status = pSlot->tBody.u8Status();
  // Only header or body status is written, so a slot taken by the allocator stays taken until a
  // header or body fills it.
  if (status != WP_STATUS_GROUP_HEADER && status != WP_STATUS_GROUP_BODY) return FALSE;
  U16 slot = 0;
  // Writes naming ROOT_LOCKED go to LAST_SLOT. A next link naming the written slot itself is
  // refused before the lock is taken. Otherwise the whole record is copied in and saved to NVRAM.
  if (u16GroupId == ROOT_LOCKED) {
    slot = LAST_SLOT;
  } else {
    if ((u16GroupId & 0x3FFF) > NAV_WAYPOINTS) return FALSE;
    if (!bLinkIsGroup(u16GroupId)) {
      vNote("SLOT INDEX INVALID !!!");
      return FALSE;
    }
    slot = NAV_u16GroupSlot(u16GroupId);
  }
  const U16 next = pSlot->tBody.u16NextIndex;
  if (NAV_bIsGroupId(next) && NAV_u16GroupSlot(next) == slot) {
    vNote("SLOT LINK ITSELF !!!");
    return FALSE;
  }
  NavLock lock;
  WAYPOINT* w = T_NAV_TWR_pGetWaypoint(slot);
  memcpy(w, pSlot, sizeof *w);
  T_NAV_NVRAM_vSaveWaypoint(w, slot, FALSE);
  return TRUE;
}

BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pSpace, U16 u16GroupId, const GROUP_SLOT* pSlot) {
  if (pSpace == nullptr) return T_NAV_bSetGroupSlot(u16GroupId, pSlot);
  // In a space, nothing is saved to NVRAM and no self-link check is made.
  if (pSlot == nullptr || !bLinkIsGroup(u16GroupId)) return FALSE;
  const U8 status = pSlot->tBody.u8Status();
  if (status != WP_STATUS_GROUP_HEADER && status != WP_STATUS_GROUP_BODY) return FALSE;
  const U16 slot = NAV_u16GroupSlot(u16GroupId);
  if (slot >= pSpace->u16WaypointCount) return FALSE;
  memcpy(&pSpace->pWaypoint[slot], pSlot, sizeof(WAYPOINT));
  return TRUE;
}

U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pSpace, BOOLEAN bNotShared) {
  if (pSpace == nullptr) return T_NAV_nAllocGroupSlot(bNotShared);
  // The first free slot is zeroed and marked taken, so a second allocation before the write skips
  // it. With no free slot, the space is collected, but NONE is still returned.
  for (U16 i = 0; i < pSpace->u16WaypointCount && i < NAV_WAYPOINTS; ++i) {
    WAYPOINT& w = pSpace->pWaypoint[i];
    if (w.u8Status() != WP_STATUS_FREE) continue;
    memset(&w, 0, sizeof w);
    w.vSetStatus(WP_STATUS_GROUP_TAKEN);
    return NAV_u16MakeGroupId(i);
  }
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(pSpace, s_IdRootGroup);
  return NONE;
}

void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pSpace, U16 u16GroupId) {
  if (pSpace == nullptr) {
    T_NAV_vFreeGroupSlot(u16GroupId);
    return;
  }
  // Zeroes the whole record; a slot without group status in the space is left as it is.
  if (GROUP_SLOT* g = T_NAV_pGetGroupSlotEX(pSpace, u16GroupId)) memset(g, 0, sizeof *g);
}

int T_NAV_TWR_nGetGroupTotalCount(void) {
  NavLock lock;
  int n = 0;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const U8 st = T_NAV_TWR_pGetWaypoint(s)->u8Status();
    // Taken marks are not counted; the visible count below counts headers only.
    n += st == WP_STATUS_GROUP_HEADER || st == WP_STATUS_GROUP_BODY ? 1 : 0;
  }
  return n;
}

int T_NAV_TWR_nGetGroupVisibleCount(void) {
  NavLock lock;
  int n = 0;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) n += T_NAV_TWR_pGetWaypoint(s)->u8Status() == WP_STATUS_GROUP_HEADER ? 1 : 0;
  return n;
}

// ------------------------------------------------------------ groups

U16 T_NAV_GROUP_DATA_nNewGroup(const GROUP_HEADER* pHeader) {
  if (pHeader == nullptr) return NONE;
  NavLock lock;
  // The slot is taken on the header's share side and the status is forced to header. If the write
  // is refused, the slot is freed again so no taken mark is left behind.
  const U16 id = T_NAV_nAllocGroupSlot(pHeader->bWpNotShared());
  if (id == NONE) return NONE;
  GROUP_SLOT g;
  g.tHeader = *pHeader;
  g.tHeader.vSetStatus(WP_STATUS_GROUP_HEADER);
  if (!T_NAV_bSetGroupSlot(id, &g)) {
    T_NAV_vFreeGroupSlot(id);
    return NONE;
  }
  return id;
}

U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pSpace, const GROUP_HEADER* pHeader) {
  if (pSpace == nullptr) return T_NAV_GROUP_DATA_nNewGroup(pHeader);
  if (pHeader == nullptr) return NONE;
  NavLock lock;
  const U16 id = T_NAV_nAllocGroupSlotEX(pSpace, pHeader->bWpNotShared());
  if (id == NONE) return NONE;
  GROUP_SLOT g;
  g.tHeader = *pHeader;
  g.tHeader.vSetStatus(WP_STATUS_GROUP_HEADER);
  (void)T_NAV_bSetGroupSlotEX(pSpace, id, &g);
  return id;
}

BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 u16GroupId, const GROUP_HEADER* pHeader) {
  if (pHeader == nullptr) return FALSE;
  GROUP_SLOT g;
  // The header is written as given, so its status must already be header or body, or
  // T_NAV_bSetGroupSlot refuses it.
  g.tHeader = *pHeader;
  return T_NAV_bSetGroupSlot(u16GroupId, &g);
}

namespace {

// Child groups are freed first, all within one step budget, so a cycle of groups ends at the
// limit. Links to the group itself and to the root are never followed, and a body whose next names
// itself ends the walk.
void vDeleteGroupDepthFirst(U16 u16GroupId, S32* ps32Steps) {
  if (++*ps32Steps > NAV_GROUP_STEP_LIMIT) return;
  GROUP_SLOT* h = T_NAV_pGetGroupSlot(u16GroupId);
  if (h == nullptr) return;
  if (bIsHeader(h)) {
    U16 cur = h->tHeader.u16FirstBodyIndex;
    while (cur != NONE && ++*ps32Steps <= NAV_GROUP_STEP_LIMIT) {
      GROUP_SLOT* b = pBody(cur);
      if (b == nullptr) break;
      for (U16 e : b->tBody.u16Item)
        if (bLinkIsGroup(e) && e != u16GroupId && e != s_IdRootGroup) vDeleteGroupDepthFirst(e, ps32Steps);
      if (b->tBody.u16NextIndex == cur) break;
      cur = b->tBody.u16NextIndex;
    }
  }
  T_NAV_vFreeGroupSlot(u16GroupId);
}

}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 u16GroupId) {
  NavLock lock;
  // FALSE only when no group slot is there; otherwise TRUE, even if the step limit cut the walk
  // short.
  if (T_NAV_pGetGroupSlot(u16GroupId) == nullptr) return FALSE;
  S32 steps = 0;
  vDeleteGroupDepthFirst(u16GroupId, &steps);
  return TRUE;
}

// ------------------------------------------------------------ membership

namespace {

// Each group, body, entry and route point costs one step from a shared budget, and running out
// gives FALSE. A visible search stops at hidden groups and hidden routes. A plain search looks
// into routes only when the item is a waypoint.
BOOLEAN bIsIn(U16 u16GroupId, U16 u16ItemId, S32* ps32Steps, bool bVisible) {
  if (++*ps32Steps > NAV_GROUP_STEP_LIMIT) return FALSE;
  GROUP_SLOT* h = pHeader(u16GroupId);
  if (h == nullptr) return FALSE;
  if (bVisible && h->tHeader.bHide()) return FALSE;
  const bool bItemIsWaypoint = bLinkIsWaypoint(u16ItemId);
  U16 cur = h->tHeader.u16FirstBodyIndex;
  while (cur != NONE) {
    if (++*ps32Steps > NAV_GROUP_STEP_LIMIT) break;
    GROUP_SLOT* b = pBody(cur);
    if (b == nullptr) break;
    for (U16 e : b->tBody.u16Item) {
      if (++*ps32Steps > NAV_GROUP_STEP_LIMIT) return FALSE;
      if (e == NONE) continue;
      if (e == u16ItemId) return TRUE;
      if (bLinkIsGroup(e)) {
        if (bIsIn(e, u16ItemId, ps32Steps, bVisible)) return TRUE;
      } else if (bLinkIsRoute(e) && (bVisible || bItemIsWaypoint)) {
        const ROUTE* r = T_NAV_pGetRoute(NAV_u16RouteIndex(e));
        if (bVisible && r->bHide()) continue;
        const U32 n = std::min<U32>(r->nCount(), NAV_ROUTE_POINTS);
        for (U32 i = 0; i < n; ++i) {
          if (++*ps32Steps > NAV_GROUP_STEP_LIMIT) return FALSE;
          if (r->anWaypoint[i] == u16ItemId) return TRUE;
        }
      }
    }
    cur = b->tBody.u16NextIndex;
  }
  return FALSE;
}

}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bIsInGroup(U16 u16GroupId, U16 u16ItemId, S32* ps32Steps) {
  S32 local = 0;
  // A caller passing its own counter shares one budget over several calls; nullptr starts from 0.
  return bIsIn(u16GroupId, u16ItemId, ps32Steps != nullptr ? ps32Steps : &local, false);
}

BOOLEAN T_NAV_GROUP_DATA_bIsInVisibleGroup(U16 u16GroupId, U16 u16ItemId, S32* ps32Steps) {
  S32 local = 0;
  return bIsIn(u16GroupId, u16ItemId, ps32Steps != nullptr ? ps32Steps : &local, true);
}

BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 u16ItemId) {
  // Searches the whole tree from the root under the lock; FALSE before a root exists.
  if (s_IdRootGroup == NONE) return FALSE;
  NavLock lock;
  S32 steps = 0;
  return T_NAV_GROUP_DATA_bIsInGroup(s_IdRootGroup, u16ItemId, &steps);
}

BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 u16ItemId) {
  if (s_IdRootGroup == NONE) return FALSE;
  NavLock lock;
  S32 steps = 0;
  return T_NAV_GROUP_DATA_bIsInVisibleGroup(s_IdRootGroup, u16ItemId, &steps);
}

// ------------------------------------------------------------ visited lists

void T_NAV_GROUP_DATA_vResetVisited(U16 u16FirstBody, U16 u16FirstHeader) {
  // The body list starts with u16FirstBody and the header list with u16FirstHeader, so a walk
  // treats both as already met.
  s_u16GroupBodyArray[0] = u16FirstBody;
  s_iTotalGroupBodyCount = 1;
  s_u16GroupHeaderArray[0] = u16FirstHeader;
  s_iTotalGroupHeaderCount = 1;
}

BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pSpace, U16 u16BodyId) {
  // NONE passes as the end of a chain.
  if (u16BodyId == NONE) return TRUE;
  if (!NAV_bIsGroupId(u16BodyId)) return FALSE;
  const GROUP_SLOT* b = T_NAV_pGetGroupSlotEX(pSpace, u16BodyId);
  // In a space with fewer than NAV_WAYPOINTS slots, ROOT_LOCKED has no slot and passes.
  if (b == nullptr) return pSpace != nullptr && u16BodyId == ROOT_LOCKED && pSpace->u16WaypointCount < NAV_WAYPOINTS;
  if (b->tBody.u8Status() != WP_STATUS_GROUP_BODY) return FALSE;
  const U16 slot = NAV_u16GroupSlot(u16BodyId);
  // Bodies are compared by slot, so two ids of one slot count as the same body. Each passing call
  // adds the body, so a walk calls this once per step; a full list refuses.
  for (int i = 0; i < s_iTotalGroupBodyCount; ++i)
    if (NAV_u16GroupSlot(s_u16GroupBodyArray[i]) == slot && NAV_bIsGroupId(s_u16GroupBodyArray[i])) return FALSE;
  if (s_iTotalGroupBodyCount >= (int)NAV_WAYPOINTS) return FALSE;
  s_u16GroupBodyArray[s_iTotalGroupBodyCount++] = u16BodyId;
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupHeaderEX(U16 u16GroupId) {
  // A repeated header is refused and a new one is added, so the mark recursion enters each group
  // once.
  for (int i = 0; i < s_iTotalGroupHeaderCount; ++i)
    if (s_u16GroupHeaderArray[i] == u16GroupId) return FALSE;
  if (s_iTotalGroupHeaderCount >= (int)NAV_WAYPOINTS) return FALSE;
  s_u16GroupHeaderArray[s_iTotalGroupHeaderCount++] = u16GroupId;
  return TRUE;
}

// ------------------------------------------------------------ comparisons

BOOLEAN T_NAV_bIsNotSharedLink(U16 u16ItemId) { return T_NAV_bIsNotSharedLinkEX(nullptr, u16ItemId); }

BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE* pSpace, U16 u16ItemId) {
  // Waypoint and group links read the slot's own flag and route links the route's. Tracks and
  // recorded tracks give FALSE, so they go to the root's shared part.
  if (bLinkIsWaypoint(u16ItemId) || bLinkIsGroup(u16ItemId)) {
    const U16 slot = bLinkIsGroup(u16ItemId) ? NAV_u16GroupSlot(u16ItemId) : u16ItemId;
    const WAYPOINT* w = pSpace == nullptr ? T_NAV_TWR_pGetWaypoint(slot) : T_NAV_pGetWaypointEX(pSpace, slot & 0x0FFF);
    return w != nullptr ? w->bWpNotShared() : FALSE;
  }
  if (bLinkIsRoute(u16ItemId)) {
    const ROUTE* r = T_NAV_pGetRouteEX(pSpace, NAV_u16RouteIndex(u16ItemId));
    return r != nullptr ? r->bRtNotShared() : FALSE;
  }
  return FALSE;
}

BOOLEAN T_NAV_bWaypointCompare(const WAYPOINT* pA, const WAYPOINT* pB) {
  // Compares icon, depth, date, position and name only.
  return pA->u8Icon == pB->u8Icon && pA->u16Depth == pB->u16Depth && pA->u32DateTime == pB->u32DateTime &&
                 pA->pt.x == pB->pt.x && pA->pt.y == pB->pt.y && memcmp(pA->sName, pB->sName, sizeof pA->sName) == 0
             ? TRUE
             : FALSE;
}

BOOLEAN T_NAV_bGroupCompare(const GROUP_HEADER* pA, const GROUP_HEADER* pB) {
  // Unlike waypoints, u8Bits is compared as well.
  return pA->u8Bits == pB->u8Bits && pA->u8Icon == pB->u8Icon && pA->u16Depth == pB->u16Depth &&
                 pA->u32DateTime == pB->u32DateTime && memcmp(pA->sName, pB->sName, sizeof pA->sName) == 0
             ? TRUE
             : FALSE;
}

BOOLEAN T_NAV_bRouteContentCompare(const ROUTE* pA, const ROUTE* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  // Count, share flag and date first, then each point up to NAV_ROUTE_POINTS, then the name.
  if (pA->nCount() != pB->nCount() || pA->bRtNotShared() != pB->bRtNotShared() || pA->u32DateTime != pB->u32DateTime)
    return FALSE;
  const U32 n = std::min<U32>(pA->nCount(), NAV_ROUTE_POINTS);
  for (U32 i = 0; i < n; ++i)
    if (pA->anWaypoint[i] != pB->anWaypoint[i]) return FALSE;
  return strncmp(pA->sName, pB->sName, sizeof pA->sName) == 0 ? TRUE : FALSE;
}

// ------------------------------------------------------------ links

BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 u16ItemId) {
  if (u16ItemId == NONE) return FALSE;
  if ((u16ItemId & 0xC000) == 0xC000) {
    // A group link must carry no table bits and name a slot holding a header or body; a taken mark
    // does not pass.
    if ((u16ItemId & 0x0FFF) > LAST_SLOT || (u16ItemId & 0x3000) != 0) return FALSE;
    const U8 st = T_NAV_TWR_pGetWaypoint(NAV_u16GroupSlot(u16ItemId))->u8Status();
    return st == WP_STATUS_GROUP_HEADER || st == WP_STATUS_GROUP_BODY ? TRUE : FALSE;
  }
  if (bLinkIsWaypoint(u16ItemId)) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16ItemId);
    // A waypoint needs a waypoint status and a date. An own track needs a date and a name, and so
    // does a recorded track. Another unit's track passes unchecked.
    return bIsWaypointStatus(w->u8Status()) && w->u32DateTime != 0 ? TRUE : FALSE;
  }
  if (bLinkIsRoute(u16ItemId)) {
    const ROUTE* r = T_NAV_pGetRoute(NAV_u16RouteIndex(u16ItemId));
    return r->nCount() <= NAV_ROUTE_POINTS && bRouteInUse(*r) ? TRUE : FALSE;
  }
  if (bLinkIsOwnTrack(u16ItemId)) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_u16TrackIndex(u16ItemId));
    return t->u32DateTime != 0 && t->sName[0] != '\0' ? TRUE : FALSE;
  }
  if (bLinkIsAnyTrack(u16ItemId)) return TRUE;
  if (bLinkIsSternix(u16ItemId)) {
    const STERNIX_HEADER* s = T_NAV_pGetSternixHeader(NAV_u16SternixIndex(u16ItemId));
    return s->u32DateTime != 0 && s->sName[0] != '\0' ? TRUE : FALSE;
  }
  return FALSE;
}

BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 u16GroupId, U16 u16ItemId) {
  if (u16ItemId == NONE) return FALSE;
  const GROUP_SLOT* h = pHeader(u16GroupId);
  if (h == nullptr) return FALSE;
  // For the root, the start depends on the item's side, and a walk of the shared part stops at
  // ROOT_LOCKED, so locked links are not searched for a shared item.
  const U16 start = u16StartBody(u16GroupId, *h, u16ItemId);
  bool found = false;
  vWalkChain(start, start != ROOT_LOCKED && u16GroupId == s_IdRootGroup, [&](U16, GROUP_BODY& b) {
    for (U16 e : b.u16Item)
      if (e != NONE && bSameContent(e, u16ItemId)) {
        found = true;
        return false;
      }
    return true;
  });
  return found ? TRUE : FALSE;
}

BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 u16RouteId, U16 u16WaypointId) {
  const ROUTE* r = bLinkIsRoute(u16RouteId) ? T_NAV_pGetRoute(NAV_u16RouteIndex(u16RouteId)) : nullptr;
  if (r == nullptr || r->nCount() == 0 || r->nCount() > NAV_ROUTE_POINTS) return FALSE;
  // Only the route's last point is compared, so this keeps a waypoint from following an equal one,
  // not from appearing twice in the route.
  const WAYPOINT* last = T_NAV_TWR_pGetWaypoint(r->anWaypoint[r->nCount() - 1]);
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16WaypointId);
  return last != nullptr && w != nullptr && T_NAV_bWaypointCompare(last, w) ? TRUE : FALSE;
}

U16 T_NAV_u16FindInGroup(COMPARE_STYLE eStyle, const void* pRecord, U16 u16GroupId) {
  // Returns the first link in chain order whose record equals pRecord as eStyle reads it; links of
  // other kinds are passed over. Tracks match by header only.
  if (pRecord == nullptr) return NONE;
  const GROUP_SLOT* h = T_NAV_pGetGroupSlot(u16GroupId);
  if (h == nullptr) return NONE;
  const U16 start = u16GroupId == ROOT_LOCKED ? ROOT_LOCKED : h->tHeader.u16FirstBodyIndex;
  U16 result = NONE;
  vWalkChain(start, false, [&](U16, GROUP_BODY& b) {
    for (U16 e : b.u16Item) {
      if (e == NONE) continue;
      bool eq = false;
      switch (eStyle) {
        case FIND_GROUPHEADER_IN_GROUP:
          if (const GROUP_SLOT* g = bLinkIsGroup(e) ? pHeader(e) : nullptr)
            eq = T_NAV_bGroupCompare(&g->tHeader, static_cast<const GROUP_HEADER*>(pRecord));
          break;
        case FIND_WAYPOINT_IN_GROUP:
          if (bLinkIsWaypoint(e))
            eq = T_NAV_bWaypointCompare(T_NAV_TWR_pGetWaypoint(e), static_cast<const WAYPOINT*>(pRecord));
          break;
        case FIND_ROUTE_IN_GROUP:
          if (bLinkIsRoute(e))
            eq = T_NAV_bRouteContentCompare(T_NAV_pGetRoute(NAV_u16RouteIndex(e)), static_cast<const ROUTE*>(pRecord));
          break;
        case FIND_TRACK_IN_GROUP:
          if (bLinkIsOwnTrack(e))
            eq = bTrackHeaderEqual(*T_NAV_pGetTrackHeader(NAV_u16TrackIndex(e)),
                                   static_cast<const TRACK*>(pRecord)->sHeader);
          break;
        case FIND_STERNIX_IN_GROUP:
          if (bLinkIsSternix(e))
            eq = bSternixHeaderEqual(*T_NAV_pGetSternixHeader(NAV_u16SternixIndex(e)),
                                     *static_cast<const STERNIX_HEADER*>(pRecord));
          break;
      }
      if (eq) {
        result = e;
        return false;
      }
    }
    return true;
  });
  return result;
}

// Gives the group an empty shared body and, after it, an empty locked body. The header points to
// the shared body before the second allocation, so a failure there leaves a one-body chain and
// returns FALSE. A locked body landing in LAST_SLOT is linked as ROOT_LOCKED. A missing header
// gives TRUE.
BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 u16GroupId) {
  NavLock lock;
  GROUP_SLOT* h = pHeader(u16GroupId);
  if (h == nullptr) return TRUE;
  const U16 shared = T_NAV_nAllocGroupSlot(FALSE);
  if (shared == NONE) return FALSE;
  GROUP_SLOT body = tEmptyBody(FALSE, NONE);
  (void)T_NAV_bSetGroupSlot(shared, &body);
  GROUP_SLOT header = *h;
  header.tHeader.u16FirstBodyIndex = shared;
  (void)T_NAV_bSetGroupSlot(u16GroupId, &header);
  const U16 locked = T_NAV_nAllocGroupSlot(TRUE);
  if (locked == NONE) return FALSE;
  body.tBody.u16NextIndex = locked == NAV_u16MakeGroupId(LAST_SLOT) ? ROOT_LOCKED : locked;
  (void)T_NAV_bSetGroupSlot(shared, &body);
  GROUP_SLOT lockedBody = tEmptyBody(TRUE, NONE);
  (void)T_NAV_bSetGroupSlot(locked, &lockedBody);
  return TRUE;
}

namespace {

// Walks the chain from u16Start for the link step: FALSE in *pbLinked when
// the id is in it already; the first empty entry; the last body met.
struct ChainScan {
  // bLinked: the id is already in the chain. u16BlankBody and nBlank: the first NONE entry.
  // u16Last: the last body walked. bMissing: the chain led to a slot holding no body.
  bool bLinked = false;
  U16 u16BlankBody = NONE;
  int nBlank = -1;
  U16 u16Last = NONE;
  bool bMissing = false;
};

ChainScan tScanChain(NAV_DATA_SPACE* pSpace, U16 u16Start, U16 u16Id) {
  ChainScan r;
  T_NAV_GROUP_DATA_vResetVisited(u16Start, NONE);
  U16 cur = u16Start;
  while (cur != NONE) {
    GROUP_SLOT* b = T_NAV_pGetGroupSlotEX(pSpace, cur);
    if (!bIsBody(b)) {
      r.bMissing = true;
      return r;
    }
    r.u16Last = cur;
    // A body whose next names itself ends the scan before its entries are read, so neither the id
    // nor a blank there is seen.
    if (b->tBody.u16NextIndex == cur) return r;
    for (int i = 0; i < ITEMS; ++i) {
      const U16 e = b->tBody.u16Item[i];
      if (e == u16Id) {
        r.bLinked = true;
        return r;
      }
      if (e == NONE && r.u16BlankBody == NONE) {
        r.u16BlankBody = cur;
        r.nBlank = i;
      }
    }
    const U16 next = b->tBody.u16NextIndex;
    // Stops at ROOT_LOCKED, which keeps a scan of the root's shared part out of its locked part.
    if (next == NONE || next == ROOT_LOCKED) return r;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pSpace, next)) return r;
    cur = next;
  }
  return r;
}

// Appends a new body holding u16Id after the chain's last body (or as the
// group's first body). bRootShared: the body ends the root's shared part.
BOOLEAN bAppendBody(NAV_DATA_SPACE* pSpace, U16 u16GroupId, U16 u16Last, BOOLEAN bNotShared, bool bRootShared,
                    U16 u16Id) {
  GROUP_SLOT* last = u16Last != NONE ? T_NAV_pGetGroupSlotEX(pSpace, u16Last) : nullptr;
  if (u16Last != NONE && last == nullptr) return FALSE;
  // Refused when u16Last is not the chain's end, that is, when its next is neither NONE nor
  // ROOT_LOCKED.
  if (last != nullptr && last->tBody.u16NextIndex != NONE && last->tBody.u16NextIndex != ROOT_LOCKED) return FALSE;
  const U16 id = T_NAV_nAllocGroupSlotEX(pSpace, bNotShared);
  if (id == NONE) return FALSE;
  // A body that ends the root's shared part carries ROOT_LOCKED on, so the locked part stays
  // reachable once the old last body points to the new one. A last body of ROOT_LOCKED is written
  // under LAST_SLOT's group id.
  GROUP_SLOT body = tEmptyBody(bNotShared, bRootShared ? ROOT_LOCKED : NONE);
  body.tBody.u16Item[0] = u16Id;
  (void)T_NAV_bSetGroupSlotEX(pSpace, id, &body);
  if (last == nullptr) {
    GROUP_SLOT header = *T_NAV_pGetGroupSlotEX(pSpace, u16GroupId);
    header.tHeader.u16FirstBodyIndex = id;
    (void)T_NAV_bSetGroupSlotEX(pSpace, u16GroupId, &header);
  } else {
    GROUP_SLOT copy = *last;
    copy.tBody.u16NextIndex = id;
    (void)T_NAV_bSetGroupSlotEX(pSpace, u16Last == ROOT_LOCKED ? NAV_u16MakeGroupId(LAST_SLOT) : u16Last, &copy);
  }
  return TRUE;
}

}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 u16TargetId, U16 u16ItemId) {
  if (!bLinkIsGroup(u16TargetId)) {
    if (bLinkIsRoute(u16TargetId)) {
      const WAYPOINT* w = bLinkIsWaypoint(u16ItemId) ? T_NAV_TWR_pGetWaypoint(u16ItemId) : nullptr;
      if (w != nullptr && bIsWaypointStatus(w->u8Status()))
        return T_NAV_GROUP_DATA_bRouteAddLink(u16TargetId, u16ItemId);
    }
    return FALSE;
  }
  // The item must be valid, not the root, not the target, and its content must not already be in
  // the target. A route target takes only a live waypoint.
  if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(u16ItemId) || u16ItemId == s_IdRootGroup ||
      u16ItemId == u16TargetId || T_NAV_bHasSameContentLinkInTargetGroup(u16TargetId, u16ItemId))
    return FALSE;
  NavLock lock;
  GROUP_SLOT* h = pHeader(u16TargetId);
  if (h == nullptr || u16ItemId == NONE) return FALSE;
  const bool bRoot = u16TargetId == s_IdRootGroup;
  U16 id = u16ItemId;
  U16 start = NONE;
  if (bRoot) {
    start = u16StartBody(u16TargetId, *h, id);
  } else {
    // For a group other than the root, the content is first copied to the header's side. A copied
    // group, or an id that stays on the other side, returns TRUE with nothing linked here. The
    // copy can write slots, so the header is fetched again.
    if (!bLinkIsAnyTrack(id) && !bLinkIsSternix(id)) {
      const BOOLEAN side = h->tHeader.bWpNotShared();
      id = T_NAV_GROUP_u16CopyContentForAddLink(side, u16TargetId, u16ItemId);
      if (id == NONE) return FALSE;
      if (bLinkIsGroup(u16ItemId) && id != u16ItemId) return TRUE;
      if (T_NAV_bIsNotSharedLink(id) != side) return TRUE;
      h = pHeader(u16TargetId);
      if (h == nullptr) return FALSE;
    }
    start = h->tHeader.u16FirstBodyIndex;
  }
  // For a shared item, a root chain starting at ROOT_LOCKED means the shared part has no body. A
  // new empty one is put in front of the locked part.
  if (bRoot && start == ROOT_LOCKED && !T_NAV_bIsNotSharedLink(id)) {
    // The root's shared part has no body left.
    const U16 fresh = T_NAV_nAllocGroupSlot(FALSE);
    if (fresh == NONE) return FALSE;
    GROUP_SLOT body = tEmptyBody(FALSE, ROOT_LOCKED);
    (void)T_NAV_bSetGroupSlot(fresh, &body);
    GROUP_SLOT header = *h;
    header.tHeader.u16FirstBodyIndex = fresh;
    (void)T_NAV_bSetGroupSlot(u16TargetId, &header);
    start = fresh;
  }
  const ChainScan scan = tScanChain(nullptr, start, id);
  if (scan.bLinked) return FALSE;
  // The first blank entry is used before any body is appended. A chain ending at a missing body
  // still gets a blank found before the break, but never a new body.
  if (scan.u16BlankBody != NONE) {
    GROUP_SLOT body = *T_NAV_pGetGroupSlot(scan.u16BlankBody);
    body.tBody.u16Item[scan.nBlank] = id;
    (void)T_NAV_bSetGroupSlot(scan.u16BlankBody, &body);
    vSetParent(id, u16TargetId);
    return TRUE;
  }
  if (scan.bMissing) return FALSE;
  // A new body on the chain's side: the root's locked part is locked, the
  // rest of a chain takes its last body's side (the header's when empty).
  BOOLEAN side = h->tHeader.bWpNotShared();
  if (start == ROOT_LOCKED) {
    side = TRUE;
  } else if (scan.u16Last != NONE) {
    side = T_NAV_pGetGroupSlot(scan.u16Last)->tBody.bWpNotShared();
  }
  // A new body on the root's shared side leads into ROOT_LOCKED.
  const bool bRootShared = bRoot && !side;
  if (!bAppendBody(nullptr, u16TargetId, scan.u16Last, side, bRootShared, id)) return FALSE;
  vSetParent(id, u16TargetId);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pSpace, U16 u16TargetId, U16 u16ItemId) {
  // In a space, the item is linked as given, with no validity check, no content copy and no
  // same-content check. A blank in the root's locked body is written under LAST_SLOT's id.
  if (pSpace == nullptr) return T_NAV_GROUP_DATA_bAddLink(u16TargetId, u16ItemId);
  if (!bLinkIsGroup(u16TargetId)) {
    if (bLinkIsRoute(u16TargetId)) return T_NAV_GROUP_DATA_bRouteAddLinkEX(pSpace, u16TargetId, u16ItemId);
    return FALSE;
  }
  NavLock lock;
  GROUP_SLOT* h = T_NAV_pGetGroupSlotEX(pSpace, u16TargetId);
  if (!bIsHeader(h)) return FALSE;
  const bool bLockedPart = u16TargetId == s_IdRootGroup && T_NAV_bIsNotSharedLinkEX(pSpace, u16ItemId);
  const U16 start = bLockedPart ? ROOT_LOCKED : h->tHeader.u16FirstBodyIndex;
  const ChainScan scan = tScanChain(pSpace, start, u16ItemId);
  if (scan.bLinked) return FALSE;
  if (scan.u16BlankBody != NONE) {
    GROUP_SLOT body = *T_NAV_pGetGroupSlotEX(pSpace, scan.u16BlankBody);
    body.tBody.u16Item[scan.nBlank] = u16ItemId;
    const U16 at = scan.u16BlankBody == ROOT_LOCKED ? NAV_u16MakeGroupId(LAST_SLOT) : scan.u16BlankBody;
    return T_NAV_bSetGroupSlotEX(pSpace, at, &body);
  }
  if (scan.bMissing) return FALSE;
  BOOLEAN side = h->tHeader.bWpNotShared();
  if (bLockedPart) {
    side = TRUE;
  } else if (scan.u16Last != NONE) {
    side = T_NAV_pGetGroupSlotEX(pSpace, scan.u16Last)->tBody.bWpNotShared();
  }
  return bAppendBody(pSpace, u16TargetId, scan.u16Last, side, u16TargetId == s_IdRootGroup && !side, u16ItemId);
}

BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 u16TargetId, const U16* pu16Items, U16 u16Count) {
  // On a route target, items go in order, and the first refusal returns FALSE with the earlier
  // ones left in the route. On a group target, no validity or same-content check is made.
  if (u16Count == 0 || pu16Items == nullptr) return FALSE;
  if (!bLinkIsGroup(u16TargetId)) {
    if (!bLinkIsRoute(u16TargetId)) return FALSE;
    for (U16 i = 0; i < u16Count; ++i)
      if (!T_NAV_GROUP_DATA_bRouteAddLink(u16TargetId, pu16Items[i])) return FALSE;
    return TRUE;
  }
  NavLock lock;
  GROUP_SLOT* h = pHeader(u16TargetId);
  if (h == nullptr) return FALSE;
  const bool bRoot = u16TargetId == s_IdRootGroup;
  // The first item's side chooses the part of the root for the whole list, so a list is expected
  // to hold one side only. Thirty new items on an empty chain make bodies of 12, 12 and 6.
  const U16 start = u16StartBody(u16TargetId, *h, pu16Items[0]);
  std::vector<bool> done(u16Count, false);

  // Which items the chain holds already, the first body with room, the last body.
  T_NAV_GROUP_DATA_vResetVisited(start, NONE);
  U16 firstRoom = NONE, last = NONE;
  for (U16 cur = start; cur != NONE;) {
    GROUP_SLOT* b = pBody(cur);
    if (b == nullptr) break;
    last = cur;
    for (U16 e : b->tBody.u16Item) {
      if (e == NONE) {
        if (firstRoom == NONE) firstRoom = cur;
        continue;
      }
      // Each chain entry marks the first undone list position holding it; a list item given twice
      // is caught by the pass below.
      for (U16 i = 0; i < u16Count; ++i)
        if (!done[i] && pu16Items[i] == e) {
          done[i] = true;
          break;
        }
    }
    const U16 next = b->tBody.u16NextIndex;
    if (next == NONE || next == ROOT_LOCKED || next == cur) break;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) {
      b->tBody.u16NextIndex = NONE;  // cut off in memory
      break;
    }
    cur = next;
  }
  // Items equal to an earlier item of the list go in once.
  for (U16 i = 0; i < u16Count; ++i)
    for (U16 j = 0; j < i && !done[i]; ++j)
      if (pu16Items[j] == pu16Items[i]) done[i] = true;
  U16 next = 0;
  // nextItem returns the next undone index and moves past it; remaining looks from there on.
  auto nextItem = [&]() -> int {
    while (next < u16Count && done[next]) ++next;
    return next < u16Count ? next++ : -1;
  };
  auto remaining = [&]() {
    for (U16 i = next; i < u16Count; ++i)
      if (!done[i]) return true;
    return false;
  };
  if (!remaining()) return TRUE;

  // Fill the empty entries from the first body with room.
  if (firstRoom != NONE) {
    T_NAV_GROUP_DATA_vResetVisited(firstRoom, NONE);
    for (U16 cur = firstRoom; cur != NONE;) {
      GROUP_SLOT* b = pBody(cur);
      if (b == nullptr) break;
      GROUP_SLOT copy = *b;
      bool changed = false;
      for (U16& e : copy.tBody.u16Item) {
        if (e != NONE) continue;
        const int k = nextItem();
        if (k < 0) break;
        e = pu16Items[k];
        vSetParent(e, u16TargetId);
        changed = true;
      }
      if (changed) (void)T_NAV_bSetGroupSlot(cur, &copy);
      if (!remaining()) return TRUE;
      const U16 n = copy.tBody.u16NextIndex;
      if (n == NONE || n == ROOT_LOCKED || n == cur || !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, n)) break;
      cur = n;
    }
  }

  // New bodies for the rest.
  while (remaining()) {
    // Each new body takes the locked side in the root's locked part, else its last body's side,
    // else the header's.
    BOOLEAN side = h->tHeader.bWpNotShared();
    if (start == ROOT_LOCKED) {
      side = TRUE;
    } else if (last != NONE) {
      side = pBody(last)->tBody.bWpNotShared();
    }
    const U16 id = T_NAV_nAllocGroupSlot(side);
    if (id == NONE) return FALSE;
    GROUP_SLOT body = tEmptyBody(side, NONE);
    for (U16& e : body.tBody.u16Item) {
      const int k = nextItem();
      if (k < 0) break;
      e = pu16Items[k];
      vSetParent(e, u16TargetId);
    }
    // A shared body of the root leads into the locked part.
    body.tBody.u16NextIndex = bRoot && !side ? ROOT_LOCKED : NONE;
    (void)T_NAV_bSetGroupSlot(id, &body);
    if (last == NONE) {
      GROUP_SLOT header = *pHeader(u16TargetId);
      header.tHeader.u16FirstBodyIndex = id;
      (void)T_NAV_bSetGroupSlot(u16TargetId, &header);
    } else {
      GROUP_SLOT copy = *pBody(last);
      copy.tBody.u16NextIndex = id;
      (void)T_NAV_bSetGroupSlot(last, &copy);
    }
    last = id;
    // The header is fetched again after the writes.
    h = pHeader(u16TargetId);
  }
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 u16TargetId, U16 u16ItemId) {
  // Only the first live link is removed. A body left empty is unlinked and freed, except the
  // root's locked body and a body leading into it, which keeps the shared part joined to the
  // locked part.
  if (!bLinkIsGroup(u16TargetId)) {
    return bLinkIsRoute(u16TargetId) ? T_NAV_GROUP_DATA_bRouteRemoveLink(u16TargetId, u16ItemId) : FALSE;
  }
  NavLock lock;
  GROUP_SLOT* h = pHeader(u16TargetId);
  if (h == nullptr) return FALSE;
  const U16 start = u16StartBody(u16TargetId, *h, u16ItemId);
  // A link naming a group that is gone is cleared in the body in memory, and the same body is
  // searched again before the walk moves on.
  const bool bStaleGroup = (bLinkIsGroup(u16ItemId) || u16ItemId == s_DefaultGroupID) &&
                           T_NAV_pGetGroupSlot(u16ItemId) == nullptr;
  T_NAV_GROUP_DATA_vResetVisited(start, NONE);
  U16 prev = NONE;
  for (U16 cur = start; cur != NONE;) {
    GROUP_SLOT* b = pBody(cur);
    if (b == nullptr) return FALSE;
    int at = -1;
    for (int i = 0; i < ITEMS; ++i)
      if (b->tBody.u16Item[i] == u16ItemId) {
        at = i;
        break;
      }
    if (at >= 0 && bStaleGroup) {
      // A link to a group that is gone: cleared in memory, and the chain is
      // searched on for further links to it.
      b->tBody.u16Item[at] = NONE;
      continue;
    }
    if (at >= 0) {
      GROUP_SLOT copy = *b;
      copy.tBody.u16Item[at] = NONE;
      const U16 next = copy.tBody.u16NextIndex;
      if (bBodyEmpty(copy.tBody) && cur != ROOT_LOCKED && next != ROOT_LOCKED) {
        if (prev == NONE) {
          GROUP_SLOT header = *h;
          header.tHeader.u16FirstBodyIndex = next;
          (void)T_NAV_bSetGroupSlot(u16TargetId, &header);
        } else {
          GROUP_SLOT p = *pBody(prev);
          p.tBody.u16NextIndex = next;
          (void)T_NAV_bSetGroupSlot(prev, &p);
        }
        T_NAV_vFreeGroupSlot(cur);
      } else {
        (void)T_NAV_bSetGroupSlot(cur, &copy);
      }
      return TRUE;
    }
    const U16 next = b->tBody.u16NextIndex;
    if (next == ROOT_LOCKED || next == NONE || next == cur) return FALSE;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) {
      b->tBody.u16NextIndex = NONE;
      return FALSE;
    }
    prev = cur;
    cur = next;
  }
  return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bReplaceLink(U16 u16GroupId, U16 u16OldId, U16 u16NewId) {
  // Replaces only the first link found in this group's chain. T_NAV_GROUP_DATA_vReplaceInAllGroups
  // changes every body.
  NavLock lock;
  const GROUP_SLOT* h = pHeader(u16GroupId);
  if (h == nullptr) return FALSE;
  BOOLEAN replaced = FALSE;
  vWalkChain(h->tHeader.u16FirstBodyIndex, false, [&](U16 id, GROUP_BODY& b) {
    for (U16 e = 0; e < ITEMS; ++e)
      if (b.u16Item[e] == u16OldId) {
        GROUP_SLOT copy;
        copy.tBody = b;
        copy.tBody.u16Item[e] = u16NewId;
        (void)T_NAV_bSetGroupSlot(id == ROOT_LOCKED ? NAV_u16MakeGroupId(LAST_SLOT) : id, &copy);
        replaced = TRUE;
        return false;
      }
    return true;
  });
  return replaced;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 u16RouteId, U16 u16WaypointId) {
  // Only table-0 slot ids are taken.
  if ((u16WaypointId & 0xF000) != 0 || u16WaypointId >= NAV_WAYPOINTS || !bLinkIsRoute(u16RouteId)) return FALSE;
  const U16 index = NAV_u16RouteIndex(u16RouteId);
  NavLock lock;
  ROUTE* r = T_NAV_pGetRoute(index);
  WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16WaypointId);
  if (r == nullptr || !bIsWaypointStatus(w->u8Status())) return FALSE;
  // A waypoint on the other side from the route goes in as a copy on the route's side. It is
  // refused if the route already ends with that content, and the count is checked before the copy
  // is made.
  const bool bOtherSide = r->bRtNotShared() != w->bWpNotShared();
  if (bOtherSide && T_NAV_bHasSameContentLinkInTargetRoute(u16RouteId, u16WaypointId)) return FALSE;
  if (r->nCount() >= NAV_ROUTE_POINTS) return FALSE;
  U16 id = u16WaypointId;
  if (bOtherSide) {
    WAYPOINT copy = *w;
    copy.vSetWpNotShared(r->bRtNotShared());
    id = T_NAV_TWR_nAddWaypoint(&copy, FALSE);
    if (id == NONE) return FALSE;
  }
  // A point equal to the current last point is refused.
  if (r->nCount() > 0) {
    const WAYPOINT* last = T_NAV_TWR_pGetWaypoint(r->anWaypoint[r->nCount() - 1]);
    if (last != nullptr && T_NAV_bWaypointCompare(last, T_NAV_TWR_pGetWaypoint(id))) return FALSE;
  }
  ROUTE copy = *r;
  copy.anWaypoint[copy.nCount()] = id;
  copy.vSetCount(copy.nCount() + 1);
  (void)T_NAV_bSaveRoute(index, &copy, FALSE);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pSpace, U16 u16RouteId, U16 u16WaypointId) {
  if (pSpace == nullptr) return T_NAV_GROUP_DATA_bRouteAddLink(u16RouteId, u16WaypointId);
  NavLock lock;
  // In a space, the index is masked to eleven bits, and any repeat of the id anywhere in the route
  // is refused.
  ROUTE* r = T_NAV_pGetRouteEX(pSpace, NAV_u16RouteIndex(u16RouteId) & 0x07FF);
  if (r == nullptr || r->nCount() >= NAV_ROUTE_POINTS) return FALSE;
  for (U32 i = 0; i < r->nCount(); ++i)
    if (r->anWaypoint[i] == u16WaypointId) return FALSE;
  r->anWaypoint[r->nCount()] = u16WaypointId;
  r->vSetCount(r->nCount() + 1);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 u16RouteId, U16 u16WaypointId) {
  if (!bLinkIsRoute(u16RouteId)) return FALSE;
  const U16 index = NAV_u16RouteIndex(u16RouteId);
  // Search, change and store under one hold of the lock.
  NavLock lock;
  const ROUTE* r = T_NAV_pGetRoute(index);
  if (r == nullptr) return FALSE;
  ROUTE copy = *r;
  const U32 n = std::min<U32>(copy.nCount(), NAV_ROUTE_POINTS);
  // Removes the first occurrence and moves the rest down: points 4, 7, 9 without 7 become 4, 9
  // with count 2. The old last entry stays beyond the count.
  for (U32 i = 0; i < n; ++i) {
    if (copy.anWaypoint[i] != u16WaypointId) continue;
    for (U32 k = i; k + 1 < n; ++k) copy.anWaypoint[k] = copy.anWaypoint[k + 1];
    copy.vSetCount(n - 1);
    (void)T_NAV_bSaveRoute(index, &copy, FALSE);
    return TRUE;
  }
  return FALSE;
}

void T_NAV_GROUP_DATA_vReplaceInAllGroups(U16 u16OldId, U16 u16NewId) {
  if (u16OldId == NONE || u16OldId == u16NewId) return;
  NavLock lock;
  // Rewrites every occurrence in every body of table 0, whether or not a chain reaches that body.
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    GROUP_SLOT* g = pSlotOf(T_NAV_TWR_pGetWaypoint(s));
    if (!bIsBody(g)) continue;
    bool changed = false;
    GROUP_SLOT copy = *g;
    for (U16& e : copy.tBody.u16Item)
      if (e == u16OldId) {
        e = u16NewId;
        changed = true;
      }
    if (changed) (void)T_NAV_bSetGroupSlot(NAV_u16MakeGroupId(s), &copy);
  }
}

void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, int nLine) {
  (void)pcFile;
  (void)nLine;
}

// ------------------------------------------------------------ start-up

BOOLEAN T_NAV_GROUP_DATA_bScanForRootGroup(void) {
  NavLock lock;
  s_IdRootGroup = NONE;
  // The first header in slot order whose parent is NONE becomes the root; any later one is not
  // looked at.
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const GROUP_SLOT* g = pSlotOf(T_NAV_TWR_pGetWaypoint(s));
    if (bIsHeader(g) && g->tHeader.u16ParentIndex == NONE) {
      s_IdRootGroup = NAV_u16MakeGroupId(s);
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup(void) {
  NavLock lock;
  GROUP_HEADER h;
  memset(&h, 0, sizeof h);
  h.vSetStatus(WP_STATUS_GROUP_HEADER);
  h.u8Icon = 1;
  h.u16ParentIndex = NONE;
  h.u16FirstBodyIndex = NONE;
  strncpy(h.sName, NAV_GROUP_apcHome[nCurrentLanguage()], sizeof h.sName);
  const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
  if (id == NONE) return FALSE;
  // Root, default and SNDG are set before the two parts exist; the result is that of building
  // them.
  s_IdRootGroup = id;
  s_DefaultGroupID = id;
  vWriteU32(FCID("SNDG"), id);
  return T_NAV_GROUP_DATA_bAddShareLockBody(id);
}

void T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup(void) {
  NavLock lock;
  std::vector<U16> list;
  list.reserve(3100);
  // Shared and locked items go in separate flushes because bAddLinks puts a whole list into the
  // part chosen by its first item. Waypoints come first, then routes, then saved tracks under the
  // own unit number. Recorded tracks are not linked here.
  auto vFlush = [&]() {
    if (!list.empty()) (void)T_NAV_GROUP_DATA_bAddLinks(s_IdRootGroup, list.data(), (U16)list.size());
    list.clear();
  };
  const S32 maxShared = T_NAV_s16GetMaxShareWaypointIndex();
  const S32 minLocked = T_NAV_s16GetMinLockWaypointIndex();
  for (S32 s = 0; s <= maxShared && s < (S32)NAV_WAYPOINTS; ++s)
    if (bIsWaypointStatus(T_NAV_TWR_pGetWaypoint((U16)s)->u8Status()) &&
        !T_NAV_TWR_pGetWaypoint((U16)s)->bWpNotShared())
      list.push_back((U16)s);
  vFlush();
  for (S32 s = std::max<S32>(minLocked, 0); s < (S32)NAV_WAYPOINTS; ++s)
    if (bIsWaypointStatus(T_NAV_TWR_pGetWaypoint((U16)s)->u8Status()) && T_NAV_TWR_pGetWaypoint((U16)s)->bWpNotShared())
      list.push_back((U16)s);
  vFlush();
  // A route of every count the store keeps, a full one of 50 points too
  // (left out, it would stay in the table reached by no group).
  auto bRouteCounts = [](const ROUTE* r) {
    return (r->nCount() >= 1 && r->nCount() <= NAV_ROUTE_POINTS) || r->u32DateTime != 0;
  };
  for (S32 i = 0; i <= T_NAV_s16GetMaxShareRouteIndex() && i < (S32)NAV_ROUTES; ++i) {
    const ROUTE* r = T_NAV_pGetRoute((U16)i);
    if (bRouteCounts(r) && !r->bRtNotShared()) list.push_back(NAV_u16MakeRouteId((U16)i));
  }
  vFlush();
  for (S32 i = std::max<S32>(T_NAV_s16GetMinLockRouteIndex(), 0); i < (S32)NAV_ROUTES; ++i) {
    const ROUTE* r = T_NAV_pGetRoute((U16)i);
    if (bRouteCounts(r) && r->bRtNotShared()) list.push_back(NAV_u16MakeRouteId((U16)i));
  }
  vFlush();
  for (U16 i = 0; i < NAV_TRACKS; ++i)
    if (T_NAV_pGetTrackHeader(i)->u16Count != 0) list.push_back(NAV_u16MakeTrackId(i, s_u7UnitID));
  vFlush();
}

void T_NAV_GROUP_DATA_vInitGroups(void) {
  NavLock lock;
  // The unit number: SUID when it is a valid number (a multiple of 64 from
  // 64 to 1984), else made from the model and serial number.
  U32 suid = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("SUID"), &suid, &valid) && valid && suid >= 64 && suid <= 1984 && suid % 64 == 0) {
    s_u7UnitID = (U16)suid;
  } else {
    // Model 0 and serial 100 give 100 % 31 = 7 and (7 + 1) × 64 = 512. Every result lies between
    // 64 and 1984, the range accepted from SUID.
    const U64 model = u32Fetch(FCID("SMDL"), 0), serial = u32Fetch(FCID("SENU"), 0);
    const U64 n = (model << 32) + serial;
    s_u7UnitID = (U16)(((n % 31) + 1) * 64);
    vWriteU32(FCID("SUID"), s_u7UnitID);
  }
  bool bHasCgrp = false;
  (void)u32Fetch(FCID("CGRP"), 0, &bHasCgrp);
  // CGRP is written only when missing.
  if (!bHasCgrp) vWriteU32(FCID("CGRP"), 1);

  // On an upgrade, or with no root found, every group slot is deleted. A root with both parts is
  // then built and every item is linked into it.
  if (VERSION_bIsUpgradingToGroupedWaypointManagement() || !T_NAV_GROUP_DATA_bScanForRootGroup()) {
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
      if (bIsGroupStatus(T_NAV_TWR_pGetWaypoint(s)->u8Status())) T_NAV_vDeleteGpWpSlot(s);
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    T_NAV_TWR_vStatisticRouteStore(FALSE);
    if (T_NAV_GROUP_DATA_bBuildRootGroup()) T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup();
    log_me("NAV: group tree built, root %04X", (unsigned)s_IdRootGroup);
  } else {
    // Otherwise the found tree is collected with the start-up flag set, so damaged links are
    // counted and what they cut off is kept. The statistics are taken again afterwards because the
    // sweep can change them.
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    s_bStartupCollection = TRUE;
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(s_IdRootGroup);
    s_bStartupCollection = FALSE;
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    log_me("NAV: group tree found, root %04X", (unsigned)s_IdRootGroup);
  }
  bool bHasSndg = false;
  const U32 sndg = u32Fetch(FCID("SNDG"), NONE, &bHasSndg);
  // SNDG is kept only when it is a 16-bit number naming an existing group; otherwise the root
  // becomes the default and is stored.
  if (!bHasSndg || sndg > 0xFFFF || !bLinkIsGroup((U16)sndg) || T_NAV_pGetGroupSlot((U16)sndg) == nullptr) {
    vWriteU32(FCID("SNDG"), s_IdRootGroup);
    s_DefaultGroupID = s_IdRootGroup;
  } else {
    s_DefaultGroupID = (U16)sndg;
  }
}

// ------------------------------------------------------------ collection

namespace {

void vMark(size_t at) { s_pu8Check[at] = 1; }

// The mark phase for one group. FALSE when the root's own chain is broken
// (the run then ends without a sweep).
void vMarkGroup(U16 u16GroupId) {
  // Recursion is bounded by the header list: each header enters once. Links naming no item are
  // emptied and the body is saved. s_bRunBroken ends the whole run.
  GROUP_SLOT* h = T_NAV_pGetGroupSlot(u16GroupId);
  if (h == nullptr) return;
  const bool bRoot = u16GroupId == s_IdRootGroup;
  vMark(NAV_u16GroupSlot(u16GroupId));
  U16 cur = h->tHeader.u16FirstBodyIndex;
  // A damaged chain is cut where the damage is: a group's chain ends there,
  // the root's shared part goes on into its locked part.
  bool bInLocked = false;
  // A cut in the root's shared part leads into ROOT_LOCKED, so the locked part is still walked;
  // any other cut ends the chain.
  auto u16CutTo = [&]() { return bRoot && !bInLocked ? ROOT_LOCKED : NONE; };
  // The first body joins the visited list too, so that a chain leading
  // back to it ends there.
  if (cur != NONE && !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, cur)) {
    s_bForceBreak = TRUE;
    ++s_nChainDamage;
    log_me("NAV: group %04X: first body %04X missing or met before", (unsigned)u16GroupId, (unsigned)cur);
    GROUP_SLOT header = *h;
    header.tHeader.u16FirstBodyIndex = u16CutTo();
    (void)T_NAV_bSetGroupSlot(u16GroupId, &header);
    cur = header.tHeader.u16FirstBodyIndex;
    if (cur != NONE && !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, cur)) {
      s_bRunBroken = TRUE;
      return;
    }
  }
  while (cur != NONE) {
    GROUP_SLOT* b = T_NAV_pGetGroupSlot(cur);
    if (b == nullptr) {
      if (bRoot) s_bRunBroken = TRUE;
      return;
    }
    // Once the walk reaches the root's locked body, as ROOT_LOCKED or as LAST_SLOT's id, later
    // cuts end the chain instead of leading back into it.
    if (cur == ROOT_LOCKED || NAV_u16GroupSlot(cur) == LAST_SLOT) bInLocked = true;
    vMark(NAV_u16GroupSlot(cur));
    const U16 storeAs = cur == ROOT_LOCKED ? NAV_u16MakeGroupId(LAST_SLOT) : cur;
    // Comparing slots also catches a next id that differs only in its upper bits but names the
    // same slot.
    const bool bSelfLinked = b->tBody.u16NextIndex == cur || (NAV_bIsGroupId(b->tBody.u16NextIndex) &&
                                         NAV_u16GroupSlot(b->tBody.u16NextIndex) == NAV_u16GroupSlot(cur));
    if (bSelfLinked) {
      ++s_nChainDamage;
      log_me("NAV: group %04X: body %04X names itself as its next body", (unsigned)u16GroupId, (unsigned)cur);
      // The chain is cut here; its entries are still marked below.
      b->tBody.u16NextIndex = u16CutTo();
      (void)T_NAV_bSetGroupSlot(storeAs, b);
    }
    bool changed = false;
    U16 before[ITEMS];
    memcpy(before, b->tBody.u16Item, sizeof before);
    for (U16& e : b->tBody.u16Item) {
      if (e == NONE) continue;
      if (bLinkIsWaypoint(e)) {
        const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(e);
        // A waypoint link stays when its slot is not free and has a date; only table-0 slots are
        // marked, as only those are swept.
        if (w->u8Status() != WP_STATUS_FREE && w->u32DateTime != 0) {
          if (NAV_u16WaypointTable(e) == 0) vMark(e);
        } else {
          e = NONE;
          changed = true;
        }
      } else if (bLinkIsGroup(e)) {
        const GROUP_SLOT* g = T_NAV_pGetGroupSlot(e);
        // A second link to a group already visited is emptied, so each group stays at one place in
        // the tree.
        if (bIsHeader(g) && T_NAV_GROUP_DATA_bIsUniqueLinkedGroupHeaderEX(e)) {
          vMarkGroup(e);
          if (s_bRunBroken) return;
        } else {
          e = NONE;
          changed = true;
        }
      } else if (bLinkIsRoute(e)) {
        const U16 index = NAV_u16RouteIndex(e);
        const ROUTE* r = T_NAV_pGetRoute(index);
        // A route link with a bad count or an unused route is emptied. Points naming a free slot,
        // a group slot or no waypoint id are dropped, and the route is saved compacted: points 3,
        // 8 (free), 12 become 3, 12 with count 2, the tail zeroed.
        if (r->nCount() > NAV_ROUTE_POINTS || !bRouteInUse(*r)) {
          e = NONE;
          changed = true;
          continue;
        }
        vMark(MARK_ROUTES + index);
        // A point naming no waypoint (a lost file, a damaged id) is left out
        // of the route: the route and its other points stay.
        ROUTE copy = *r;
        U32 kept = 0;
        for (U32 i = 0; i < r->nCount(); ++i) {
          const U16 id = r->anWaypoint[i];
          const WAYPOINT* w = bLinkIsWaypoint(id) ? T_NAV_TWR_pGetWaypoint(id) : nullptr;
          const U8 st = w != nullptr ? w->u8Status() : WP_STATUS_FREE;
          if (st == WP_STATUS_FREE || bIsGroupStatus(st)) {
            log_me("NAV: route %u: point %04X names no waypoint, left out", (unsigned)index, (unsigned)id);
            continue;
          }
          if (NAV_u16WaypointTable(id) == 0) vMark(NAV_u16WaypointSlot(id));
          copy.anWaypoint[kept++] = id;
        }
        if (kept != r->nCount()) {
          for (U32 i = kept; i < NAV_ROUTE_POINTS; ++i) copy.anWaypoint[i] = 0;
          copy.vSetCount(kept);
          (void)T_NAV_bSaveRoute(index, &copy, FALSE);
        }
      } else if (bLinkIsOwnTrack(e)) {
        vMark(MARK_TRACKS + NAV_u16TrackIndex(e));
      } else if (bLinkIsSternix(e)) {
        vMark(MARK_STERNIXS + NAV_u16SternixIndex(e));
      } else if (bLinkIsAnyTrack(e)) {
        // Left in place; noted in case it is a damaged link to one of ours.
        s_u64ForeignTracks |= 1ull << NAV_u16TrackIndex(e);
      }
    }
    if (changed) {
      // Emptied entries count as link damage only at start-up; in a later collection, whatever
      // they alone reached is swept.
      if (s_bStartupCollection) {
        for (int i = 0; i < ITEMS; ++i)
          if (before[i] != b->tBody.u16Item[i]) {
            ++s_nLinkDamage;
            log_me("NAV: group %04X: link %04X names no item, emptied", (unsigned)u16GroupId, (unsigned)before[i]);
          }
      }
      (void)T_NAV_bSetGroupSlot(storeAs, b);
    }
    const U16 next = b->tBody.u16NextIndex;
    if (next == NONE) return;
    // A next body that is missing or met before cuts the chain. If the cut leads to a ROOT_LOCKED
    // that is itself unusable, the run is broken.
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) {
      s_bForceBreak = TRUE;
      ++s_nChainDamage;
      log_me("NAV: group %04X: body %04X leads to %04X, missing or met before", (unsigned)u16GroupId,
             (unsigned)cur, (unsigned)next);
      // Cut the chain where it turns back, so that the repeat of the run
      // does not meet the same link again.
      b->tBody.u16NextIndex = u16CutTo();
      (void)T_NAV_bSetGroupSlot(storeAs, b);
      if (b->tBody.u16NextIndex == NONE) return;
      if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, b->tBody.u16NextIndex)) {
        s_bRunBroken = TRUE;
        return;
      }
      cur = b->tBody.u16NextIndex;
      continue;
    }
    cur = next;
  }
}

bool bSameWaypointBytes(U16 a, U16 b) {
  // The whole record is compared, status and flags included, which is stricter than
  // T_NAV_bWaypointCompare.
  return memcmp(T_NAV_TWR_pGetWaypoint(a), T_NAV_TWR_pGetWaypoint(b), sizeof(WAYPOINT)) == 0;
}
bool bSlotUsedNotGroup(U16 s) {
  const U8 st = T_NAV_TWR_pGetWaypoint(s)->u8Status();
  return st != WP_STATUS_FREE && !bIsGroupStatus(st);
}

void vMergeDuplicates(void) {
  const U16* hash = T_NAV_TWR_pu16GetWaypointsHash();
  const S32 maxShared = T_NAV_s16GetMaxShareWaypointIndex();
  const S32 minLocked = std::max<S32>(T_NAV_s16GetMinLockWaypointIndex(), 0);
  // Shared slots are scanned upward and keep the lower slot.
  for (S32 i = 0; i <= maxShared && i < (S32)NAV_WAYPOINTS; ++i) {
    if (hash[i] == 0 || s_pu8Check[i] == 0 || !bSlotUsedNotGroup((U16)i)) continue;
    for (S32 j = i + 1; j <= maxShared && j < (S32)NAV_WAYPOINTS; ++j)
      if (hash[j] == hash[i] && bSlotUsedNotGroup((U16)j) && bSameWaypointBytes((U16)i, (U16)j))
        (void)T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(FALSE, TRUE, (U16)i, (U16)j);
  }
  // Locked slots are scanned downward from NAV_WAYPOINTS - 2, since LAST_SLOT holds the root's
  // locked body, and keep the higher slot. A keeper must be reached, have a nonzero hash and be a
  // used non-group slot; its duplicate need not be reached.
  for (S32 i = NAV_WAYPOINTS - 2; i >= minLocked; --i) {
    if (hash[i] == 0 || s_pu8Check[i] == 0 || !bSlotUsedNotGroup((U16)i)) continue;
    for (S32 j = i - 1; j >= minLocked; --j)
      if (hash[j] == hash[i] && bSlotUsedNotGroup((U16)j) && bSameWaypointBytes((U16)i, (U16)j))
        (void)T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(TRUE, TRUE, (U16)i, (U16)j);
  }
  auto bSameRoute = [](S32 a, S32 b) {
    return memcmp(T_NAV_pGetRoute((U16)a), T_NAV_pGetRoute((U16)b), sizeof(ROUTE)) == 0;
  };
  auto bUsed = [](S32 a) {
    return T_NAV_pGetRoute((U16)a)->nCount() != 0 || T_NAV_pGetRoute((U16)a)->u32DateTime != 0;
  };
  auto vMerge = [](BOOLEAN bLocked, S32 keep, S32 dup) {
    (void)T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(bLocked, FALSE, (U16)keep, (U16)dup);
  };
  const S32 maxSharedRoute = T_NAV_s16GetMaxShareRouteIndex();
  const S32 minLockedRoute = std::max<S32>(T_NAV_s16GetMinLockRouteIndex(), 0);
  // Routes follow the same order rule and are compared byte for byte. A keeper must be reached,
  // and its duplicate must be in use.
  for (S32 i = 0; i <= maxSharedRoute && i < (S32)NAV_ROUTES; ++i) {
    if (s_pu8Check[MARK_ROUTES + i] == 0) continue;
    for (S32 j = i + 1; j <= maxSharedRoute && j < (S32)NAV_ROUTES; ++j)
      if (bUsed(j) && bSameRoute(i, j)) vMerge(FALSE, i, j);
  }
  for (S32 i = NAV_ROUTES - 1; i >= minLockedRoute; --i) {
    if (s_pu8Check[MARK_ROUTES + i] == 0) continue;
    for (S32 j = i - 1; j >= minLockedRoute; --j)
      if (bUsed(j) && bSameRoute(i, j)) vMerge(TRUE, i, j);
  }
}

void vQueue(U16* pu16List, U16* pu16Count, U16 u16Capacity, U16 u16Value) {
  // A value already queued is ignored, and a full queue drops the new one.
  for (U16 i = 0; i < *pu16Count; ++i)
    if (pu16List[i] == u16Value) return;
  if (*pu16Count < u16Capacity) pu16List[(*pu16Count)++] = u16Value;
}

void vSweep(void) {
  BOOLEAN ipuf = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("IPUF"), &ipuf)) ipuf = FALSE;
  // Unreached routes in use are deleted.
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (s_pu8Check[MARK_ROUTES + i] == 0 && (r->nCount() != 0 || r->u32DateTime != 0))
      (void)T_NAV_bDeleteRoute(i, FALSE);
  }
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const U8 st = T_NAV_TWR_pGetWaypoint(s)->u8Status();
    // An unreached table-0 slot is deleted unless it is free or temporary, and group slots are
    // included. With IPUF set, a permanent waypoint is queued instead, while MOB and group slots
    // are still deleted.
    if (s_pu8Check[s] != 0 || st == WP_STATUS_FREE || st == WP_STATUS_TEMPORARY) continue;
    if (ipuf && st == WP_STATUS_PERMANENT) {
      vQueue(s_au16Waypoints2Delete, &s_u16WaypointsDeleted, NAV_WAYPOINTS, s);
    } else {
      (void)T_NAV_bDeleteWaypoint(s, FALSE);
    }
  }
  for (U16 i = 0; i < NAV_TRACKS; ++i)
    if (s_pu8Check[MARK_TRACKS + i] == 0 && T_NAV_pGetTrackHeader(i)->u16Count != 0) T_NAV_vDeleteTrack(i, FALSE);
  // Unreached recorded tracks in use are queued while IPUF is set and deleted otherwise.
  for (U16 i = 0; i < NAV_STERNIXS; ++i) {
    if (s_pu8Check[MARK_STERNIXS + i] != 0 || T_NAV_pGetSternixHeader(i)->nCount == 0) continue;
    if (ipuf) {
      vQueue(s_au16Sternixs2Delete, &s_u16SternixsDeleted, NAV_STERNIXS, i);
    } else {
      (void)T_NAV_bDeleteSternix(i, FALSE);
      log_me("Delete Sternix: %d", (int)i);
    }
  }
}

}  // namespace

namespace {

// One mark phase from the root over a cleared check buffer.
void vMarkFromRoot(void) {
  // The root's locked part starts at slot 2999; a lost one is made again
  // empty, so that the root's links can be walked and added to.
  WAYPOINT* last = T_NAV_TWR_pGetWaypoint(LAST_SLOT);
  // A recreated locked body counts as chain damage, so the unreached items get linked back.
  if (last->u8Status() == WP_STATUS_FREE) {
    ++s_nChainDamage;
    log_me("NAV: the root's locked body %04X was missing, made again", (unsigned)ROOT_LOCKED);
    GROUP_SLOT body = tEmptyBody(TRUE, NONE);
    (void)T_NAV_bSetGroupSlot(NAV_u16MakeGroupId(LAST_SLOT), &body);
  }
  memset(s_pu8Check, 0, MARK_SIZE);
  // The root is both the first body and the first header, so any link back to the root from inside
  // the tree is emptied.
  T_NAV_GROUP_DATA_vResetVisited(s_IdRootGroup, s_IdRootGroup);
  s_bForceBreak = FALSE;
  s_bRunBroken = FALSE;
  s_u64ForeignTracks = 0;
  vMarkGroup(s_IdRootGroup);
}

// At the start: a track of ours that no link reaches while a link names the
// same index under another unit's number was most likely linked by it.
void vNoteForeignTrackLinks(void) {
  for (U16 i = 0; i < NAV_TRACKS; ++i)
    if ((s_u64ForeignTracks >> i & 1) != 0 && s_pu8Check[MARK_TRACKS + i] == 0 &&
        T_NAV_pGetTrackHeader(i)->u16Count != 0) {
      ++s_nLinkDamage;
      log_me("NAV: track %u is linked only under another unit's number", (unsigned)i);
    }
}

// After damage: every sound item that no chain reaches is linked into the
// root, a group into its own parent when that is reached and on its side.
// The marks are made again after each group, whose contents come back with
// it. Plainly broken items (status 63, loose bodies, a waypoint without a
// date, a route with a bad count) are left to the sweep.
void vRelinkUnreached(void) {
  // Each unreached group is tried once. A group whose parent is reached goes back there when it is
  // on the parent's side or the parent is the root; otherwise the lowest unreached group goes to
  // the root.
  int nGroups = 0, nWaypoints = 0, nRoutes = 0, nTracks = 0, nSternixs = 0;
  std::vector<bool> tried(NAV_WAYPOINTS, false);
  auto bLinkInto = [](U16 target, U16 id) {
    if (T_NAV_GROUP_DATA_bAddLink(target, id)) return true;
    log_me("NAV: %04X could not be linked into %04X", (unsigned)id, (unsigned)target);
    return false;
  };
  for (;;) {
    U16 pick = NONE, target = NONE;
    for (U16 s = 0; s < NAV_WAYPOINTS && pick == NONE; ++s) {
      const U16 id = NAV_u16MakeGroupId(s);
      const GROUP_SLOT* g = pHeader(id);
      if (g == nullptr || id == s_IdRootGroup || s_pu8Check[s] != 0 || tried[s]) continue;
      const U16 parent = g->tHeader.u16ParentIndex;
      const GROUP_SLOT* p = bLinkIsGroup(parent) && parent != id ? pHeader(parent) : nullptr;
      if (p != nullptr && s_pu8Check[NAV_u16GroupSlot(parent)] != 0 &&
          (parent == s_IdRootGroup || p->tHeader.bWpNotShared() == g->tHeader.bWpNotShared())) {
        pick = id;
        target = parent;
      }
    }
    if (pick == NONE) {
      // No lost group whose parent is reached: the lowest goes to the root.
      for (U16 s = 0; s < NAV_WAYPOINTS && pick == NONE; ++s) {
        const U16 id = NAV_u16MakeGroupId(s);
        if (pHeader(id) != nullptr && id != s_IdRootGroup && s_pu8Check[s] == 0 && !tried[s]) pick = id;
      }
      target = s_IdRootGroup;
    }
    if (pick == NONE) break;
    tried[NAV_u16GroupSlot(pick)] = true;
    if (bLinkInto(target, pick)) {
      ++nGroups;
      log_me("NAV: group %04X kept and linked into %04X", (unsigned)pick, (unsigned)target);
      // The marks are made again, so the group's contents count as reached and its subgroups are
      // not picked on their own.
      vMarkFromRoot();
    }
  }
  // Unreached routes go to the root. The marks are redone once for all of them, so their points
  // count as reached before the waypoints are looked at.
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (s_pu8Check[MARK_ROUTES + i] == 0 && bRouteInUse(*r) && r->nCount() <= NAV_ROUTE_POINTS &&
        bLinkInto(s_IdRootGroup, NAV_u16MakeRouteId(i)))
      ++nRoutes;
  }
  // A route brings its points back with it.
  if (nRoutes != 0) vMarkFromRoot();
  // Only dated permanent or MOB waypoints below LAST_SLOT are linked; tracks and recorded tracks
  // in use follow.
  for (U16 s = 0; s < LAST_SLOT; ++s) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s);
    const U8 st = w->u8Status();
    if (s_pu8Check[s] == 0 && (st == WP_STATUS_PERMANENT || st == WP_STATUS_MOB) && w->u32DateTime != 0 &&
        bLinkInto(s_IdRootGroup, s))
      ++nWaypoints;
  }
  for (U16 i = 0; i < NAV_TRACKS; ++i)
    if (s_pu8Check[MARK_TRACKS + i] == 0 && T_NAV_pGetTrackHeader(i)->u16Count != 0 &&
        bLinkInto(s_IdRootGroup, NAV_u16MakeTrackId(i, s_u7UnitID)))
      ++nTracks;
  for (U16 i = 0; i < NAV_STERNIXS; ++i)
    if (s_pu8Check[MARK_STERNIXS + i] == 0 && T_NAV_pGetSternixHeader(i)->nCount != 0 &&
        bLinkInto(s_IdRootGroup, NAV_u16MakeSternixId(i)))
      ++nSternixs;
  log_me("NAV: damaged group chains: kept and linked %d groups, %d waypoints, %d routes, %d tracks and %d recorded "
         "tracks",
         nGroups, nWaypoints, nRoutes, nTracks, nSternixs);
  // The final marks are the ones the duplicate merge and the sweep read.
  vMarkFromRoot();
}

}  // namespace

void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 u16GroupId) {
  if (u16GroupId == NONE) return;
  // Only a call for the root starts a run; a call made while a check buffer exists returns.
  if (u16GroupId != s_IdRootGroup || s_pu8Check != nullptr) {
    // The recursion into a child group runs inside the mark phase.
    return;
  }
  NavLock lock;
  for (int round = 0; round < 2; ++round) {
    s_pu8Check = static_cast<U8*>(calloc(MARK_SIZE, 1));
    if (s_pu8Check == nullptr) return;
    // Both scans are held back for the run and switched on again after it.
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
    s_nChainDamage = 0;
    s_nLinkDamage = 0;
    vMarkFromRoot();
    if (s_bStartupCollection) vNoteForeignTrackLinks();
    // The relink runs only when damage was found and the root's chain was usable.
    if (!s_bRunBroken && (s_nChainDamage != 0 || s_nLinkDamage != 0)) {
      vRelinkUnreached();
      // The damaged chains are cut and what they held is linked again.
      s_bForceBreak = FALSE;
    }
    // The relink's new marks can break the run too; then nothing is merged or swept.
    if (!s_bRunBroken) {
      vMergeDuplicates();
      vSweep();
    } else {
      log_me("NAV: the root group's chain is damaged, nothing collected");
    }
    free(s_pu8Check);
    s_pu8Check = nullptr;
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
    // A chain cut below the root: what only its tail referred to is gone,
    // and one more run settles the rest.
    if (s_bRunBroken || !s_bForceBreak) break;
  }
}

// The mark runs iteratively over the space's tree, with each header queued once and one step
// budget for all. The run counts as broken only when a body of the root's own chain names itself.
// Unmarked used slots (group slots included) and unused routes are deleted in the space; unmarked
// track and recorded-track headers are zeroed.
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pSpace, U16 u16GroupId) {
  if (pSpace == nullptr) {
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(u16GroupId);
    return;
  }
  if (u16GroupId == NONE || u16GroupId != s_IdRootGroup || s_pu8CheckEX != nullptr) return;
  NavLock lock;
  s_pu8CheckEX = static_cast<U8*>(calloc(MARK_SIZE, 1));
  if (s_pu8CheckEX == nullptr) return;
  bool broken = false;
  int steps = 0;
  std::vector<U16> headers{u16GroupId};
  // Iterative mark over the space's tree.
  std::vector<U16> todo{u16GroupId};
  while (!todo.empty() && !broken) {
    const U16 g = todo.back();
    todo.pop_back();
    GROUP_SLOT* h = T_NAV_pGetGroupSlotEX(pSpace, g);
    if (h == nullptr) continue;
    s_pu8CheckEX[NAV_u16GroupSlot(g)] = 1;
    T_NAV_GROUP_DATA_vResetVisited(h->tHeader.u16FirstBodyIndex, NONE);
    for (U16 cur = h->tHeader.u16FirstBodyIndex; cur != NONE && ++steps < NAV_GROUP_STEP_LIMIT;) {
      GROUP_SLOT* b = T_NAV_pGetGroupSlotEX(pSpace, cur);
      if (b == nullptr) break;
      s_pu8CheckEX[NAV_u16GroupSlot(cur)] = 1;
      if (b->tBody.u16NextIndex == cur) {
        broken = g == u16GroupId;
        break;
      }
      for (U16 e : b->tBody.u16Item) {
        if (e == NONE) continue;
        if (bLinkIsWaypoint(e)) {
          // Waypoint and route-point marks are taken only below the space's waypoint count.
          if ((e & 0x0FFF) < pSpace->u16WaypointCount) s_pu8CheckEX[e & 0x0FFF] = 1;
        } else if (bLinkIsGroup(e)) {
          if (std::find(headers.begin(), headers.end(), e) == headers.end()) {
            headers.push_back(e);
            todo.push_back(e);
          }
        } else if (bLinkIsRoute(e)) {
          const U16 index = NAV_u16RouteIndex(e);
          if (const ROUTE* r = T_NAV_pGetRouteEX(pSpace, index)) {
            s_pu8CheckEX[MARK_ROUTES + index] = 1;
            for (U32 i = 0; i < std::min<U32>(r->nCount(), NAV_ROUTE_POINTS); ++i)
              if ((r->anWaypoint[i] & 0x0FFF) < pSpace->u16WaypointCount) s_pu8CheckEX[r->anWaypoint[i] & 0x0FFF] = 1;
          }
        } else if (bLinkIsOwnTrack(e)) {
          s_pu8CheckEX[MARK_TRACKS + NAV_u16TrackIndex(e)] = 1;
        } else if (bLinkIsSternix(e)) {
          s_pu8CheckEX[MARK_STERNIXS + NAV_u16SternixIndex(e)] = 1;
        }
      }
      const U16 next = b->tBody.u16NextIndex;
      if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pSpace, next)) break;
      cur = next;
    }
  }
  if (!broken) {
    for (U16 s = 0; s < pSpace->u16WaypointCount && s < NAV_WAYPOINTS; ++s)
      if (s_pu8CheckEX[s] == 0 && pSpace->pWaypoint[s].u8Status() != WP_STATUS_FREE)
        (void)T_NAV_bDeleteWaypointEX(pSpace, s, FALSE);
    for (U16 i = 0; i < pSpace->u16RouteCount && i < NAV_ROUTES; ++i) {
      const ROUTE& r = pSpace->pRoute[i];
      if (s_pu8CheckEX[MARK_ROUTES + i] == 0 && (r.nCount() != 0 || r.u32DateTime != 0))
        (void)T_NAV_bDeleteRouteEX(pSpace, i, FALSE);
    }
    for (U16 i = 0; i < pSpace->u16TrackCount && i < NAV_TRACKS && pSpace->pTrackHeader != nullptr; ++i)
      if (s_pu8CheckEX[MARK_TRACKS + i] == 0 && pSpace->pTrackHeader[i].u16Count != 0)
        memset(&pSpace->pTrackHeader[i], 0, sizeof pSpace->pTrackHeader[i]);
    for (U16 i = 0; i < pSpace->u16SternixCount && i < NAV_STERNIXS && pSpace->pSternixHeader != nullptr; ++i)
      if (s_pu8CheckEX[MARK_STERNIXS + i] == 0 && pSpace->pSternixHeader[i].nCount != 0)
        memset(&pSpace->pSternixHeader[i], 0, sizeof pSpace->pSternixHeader[i]);
  }
  free(s_pu8CheckEX);
  s_pu8CheckEX = nullptr;
}

// Within each chain, the first link to either id stays, as the kept id, and later ones are
// emptied. Shared chains are walked from headers up to the highest shared index and stop at
// ROOT_LOCKED. Locked chains are the root's locked part, then headers from NAV_WAYPOINTS - 2 down.
BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bNotShared, BOOLEAN bIsWaypoint, U16 u16Keep,
                                                      U16 u16Duplicate) {
  NavLock lock;
  const U16 keep = bIsWaypoint ? u16Keep : NAV_u16MakeRouteId(u16Keep);
  const U16 dup = bIsWaypoint ? u16Duplicate : NAV_u16MakeRouteId(u16Duplicate);
  // Within one group's chain the first link to either stays (as the kept
  // id), every later one is emptied.
  auto vGroup = [&](U16 u16First, bool bStopAtRootLocked) {
    bool seen = false;
    vWalkChain(u16First, bStopAtRootLocked, [&](U16 id, GROUP_BODY& b) {
      GROUP_SLOT copy;
      copy.tBody = b;
      bool changed = false;
      for (U16& e : copy.tBody.u16Item) {
        if (e != keep && e != dup) continue;
        if (!seen) {
          seen = true;
          if (e == dup) {
            e = keep;
            changed = true;
          }
        } else {
          e = NONE;
          changed = true;
        }
      }
      if (changed) (void)T_NAV_bSetGroupSlot(id == ROOT_LOCKED ? NAV_u16MakeGroupId(LAST_SLOT) : id, &copy);
      return true;
    });
  };
  if (!bNotShared) {
    const S32 maxShared = T_NAV_s16GetMaxShareWaypointIndex();
    for (S32 s = 0; s <= maxShared && s < (S32)NAV_WAYPOINTS; ++s) {
      const GROUP_SLOT* g = pSlotOf(T_NAV_TWR_pGetWaypoint((U16)s));
      if (bIsHeader(g)) vGroup(g->tHeader.u16FirstBodyIndex, true);
    }
  } else {
    vGroup(ROOT_LOCKED, false);
    const S32 minLocked = std::max<S32>(T_NAV_s16GetMinLockWaypointIndex(), 0);
    for (S32 s = NAV_WAYPOINTS - 2; s >= minLocked; --s) {
      const GROUP_SLOT* g = pSlotOf(T_NAV_TWR_pGetWaypoint((U16)s));
      if (bIsHeader(g)) vGroup(g->tHeader.u16FirstBodyIndex, false);
    }
  }
  // Route points on the same side are rewritten to the kept waypoint before the duplicate is
  // deleted; for routes, the duplicate route is deleted.
  if (bIsWaypoint) {
    auto vRoute = [&](S32 i) {
      ROUTE copy = *T_NAV_pGetRoute((U16)i);
      bool changed = false;
      for (U32 k = 0; k < std::min<U32>(copy.nCount(), NAV_ROUTE_POINTS); ++k)
        if (copy.anWaypoint[k] == dup) {
          copy.anWaypoint[k] = keep;
          changed = true;
        }
      if (changed) (void)T_NAV_bSaveRoute((U16)i, &copy, FALSE);
    };
    if (!bNotShared) {
      for (S32 i = 0; i <= T_NAV_s16GetMaxShareRouteIndex() && i < (S32)NAV_ROUTES; ++i) vRoute(i);
    } else {
      for (S32 i = NAV_ROUTES - 1; i >= std::max<S32>(T_NAV_s16GetMinLockRouteIndex(), 0); --i) vRoute(i);
    }
    (void)T_NAV_bDeleteWaypoint(u16Duplicate, FALSE);
  } else {
    (void)T_NAV_bDeleteRoute(u16Duplicate, FALSE);
  }
  return TRUE;
}

// ------------------------------------------------------------ autopilot queues

void T_NAV_GROUP_vInitKeelarDeleteData(void) {
  // Empties both queues and their contents.
  s_u16WaypointsDeleted = 0;
  s_u16SternixsDeleted = 0;
  memset(s_au16Waypoints2Delete, 0, sizeof s_au16Waypoints2Delete);
  memset(s_au16Sternixs2Delete, 0, sizeof s_au16Sternixs2Delete);
}

void T_NAV_GROUP_vSendNavDataBeingDeletedToKeelar(void) {
  if (s_u16WaypointsDeleted == 0 && s_u16SternixsDeleted == 0) return;
  // Each queue is copied into its own block and handed on. A failed copy is passed with count 0,
  // and both queues are emptied either way.
  auto pCopy = [](const U16* list, U16 count) -> U16* {
    if (count == 0) return nullptr;
    U16* block = static_cast<U16*>(malloc((size_t)count * 2));
    if (block != nullptr) memcpy(block, list, (size_t)count * 2);
    return block;
  };
  U16* wpts = pCopy(s_au16Waypoints2Delete, s_u16WaypointsDeleted);
  U16* sternixs = pCopy(s_au16Sternixs2Delete, s_u16SternixsDeleted);
  U_KEELAR_vDeleteWptsSternixs(wpts != nullptr ? s_u16WaypointsDeleted : 0, wpts,
                               sternixs != nullptr ? s_u16SternixsDeleted : 0, sternixs);
  T_NAV_GROUP_vInitKeelarDeleteData();
}

U16 T_NAV_GROUP_u16GetKeelarWaypointsQueued(const U16** ppu16List) {
  // Returns the live queue and its count, not a copy.
  if (ppu16List != nullptr) *ppu16List = s_au16Waypoints2Delete;
  return s_u16WaypointsDeleted;
}

U16 T_NAV_GROUP_u16GetKeelarSternixsQueued(const U16** ppu16List) {
  if (ppu16List != nullptr) *ppu16List = s_au16Sternixs2Delete;
  return s_u16SternixsDeleted;
}
