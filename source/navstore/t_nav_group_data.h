// The group tree of the navigation store: every waypoint, route, saved track
// and recorded track of the unit is filed under named groups that form one
// tree under the root group "Home". Groups live in 28-byte slots of waypoint
// table 0: a header (status 16) per group and a chain of bodies (status 17)
// of 12 item ids each. The root's chain has a shared part from its first
// body and a locked part from slot 2999 (named 0xCFFF); every other group's
// chain lies on its own group's half of the table.
//
// Also here: linking and unlinking (of groups and of saved routes), the
// start-up of the tree (finding or building the root, linking a flat store
// into it) and the mark-and-sweep collection that deletes every item no
// group reaches and merges byte-identical waypoints and routes.
//
// Threads: every operation that reads or changes slots runs under
// RES_NAV_DATA (recursive for its owner); the entry points take it
// themselves, the slot look-ups rely on their callers' hold. The visited
// lists and step counters are statics used only under that lock. A
// collection holds the lock from its start to its end.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// A walk gives up after this many steps.
constexpr S32 NAV_GROUP_STEP_LIMIT = 99999;

// The text record of the root group's name, one string per language.
extern const char* const NAV_GROUP_apcHome[];

// ------------------------------------------------------------ anchors

U16 T_NAV_GROUP_DATA_nGetRootGroup(void);
U16 T_NAV_GROUP_DATA_vGetRootGroupIndex(void);
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void);
// FALSE unless the id names a group slot; else stores it (and SNDG).
BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 u16GroupId);
// This unit's number in saved-track ids: 1 to 31 shifted left by 6.
U16 T_NAV_GROUP_DATA_u16Getu7UnitID(void);
// Rewrites this unit's saved-track links to the new number, then stores it
// (and SUID). FALSE without a root or when the walk gives up.
BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitID(U16 u16NewUnitId);
BOOLEAN T_NAV_GROUP_DATA_bLoadRootGroup(void);

// ------------------------------------------------------------ slots

// The slot of a group id (0xCFFF: slot 2999) whose status is 16, 17 or 63;
// else null. No lock.
GROUP_SLOT* T_NAV_pGetGroupSlot(U16 u16GroupId);
GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pSpace, U16 u16GroupId);
// Stores a header or body (status 16 or 17) and writes its flash file.
// Refuses an invalid id and a record whose next link names its own slot,
// each with a note.
BOOLEAN T_NAV_bSetGroupSlot(U16 u16GroupId, const GROUP_SLOT* pSlot);
BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pSpace, U16 u16GroupId, const GROUP_SLOT* pSlot);
// Inside a data space: the lowest free entry (status 63); 0xFFFF when full.
U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pSpace, BOOLEAN bNotShared);
void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pSpace, U16 u16GroupId);
// Slots of table 0 of status 16 or 17; of status 16.
int T_NAV_TWR_nGetGroupTotalCount(void);
int T_NAV_TWR_nGetGroupVisibleCount(void);

// ------------------------------------------------------------ groups

// A new group from the header (its bWpNotShared chooses the half): its id,
// or 0xFFFF. The caller links it into its parent.
U16 T_NAV_GROUP_DATA_nNewGroup(const GROUP_HEADER* pHeader);
U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pSpace, const GROUP_HEADER* pHeader);
BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 u16GroupId, const GROUP_HEADER* pHeader);
// Frees the header of the group and, depth first, of every group it links;
// bodies and items stay for the next collection.
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 u16GroupId);

// ------------------------------------------------------------ membership

BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 u16ItemId);
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 u16ItemId);
// TRUE when the item is linked in the group or below it (a waypoint also
// through a linked route); the step counter is shared by all levels.
BOOLEAN T_NAV_GROUP_DATA_bIsInGroup(U16 u16GroupId, U16 u16ItemId, S32* ps32Steps);
// The same, not looking into hidden groups and hidden routes.
BOOLEAN T_NAV_GROUP_DATA_bIsInVisibleGroup(U16 u16GroupId, U16 u16ItemId, S32* ps32Steps);

// ------------------------------------------------------------ visited lists (3000 ids each)

// TRUE and appended when the body id (0xCFFF: slot 2999) names a body not
// met before in this walk; TRUE for 0xFFFF.
BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pSpace, U16 u16BodyId);
BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupHeaderEX(U16 u16GroupId);
// Both lists hold only the given id.
void T_NAV_GROUP_DATA_vResetVisited(U16 u16FirstBody, U16 u16FirstHeader);

// ------------------------------------------------------------ comparisons

BOOLEAN T_NAV_bIsNotSharedLink(U16 u16ItemId);
BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE* pSpace, U16 u16ItemId);
// Icon, depth, date-time, position and 12 name characters (byte 0 not).
BOOLEAN T_NAV_bWaypointCompare(const WAYPOINT* pA, const WAYPOINT* pB);
// Byte 0, icon, depth, date-time and 12 name characters.
BOOLEAN T_NAV_bGroupCompare(const GROUP_HEADER* pA, const GROUP_HEADER* pB);
// Count, locked bit, date-time, the first nCount waypoint ids and the name.
BOOLEAN T_NAV_bRouteContentCompare(const ROUTE* pA, const ROUTE* pB);

// ------------------------------------------------------------ links

// Links an item into a group (or appends a waypoint to a saved route).
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 u16TargetId, U16 u16ItemId);
// The same inside a data space, without validity, content and share checks.
BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pSpace, U16 u16TargetId, U16 u16ItemId);
// Links a list at once (items already linked are skipped).
BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 u16TargetId, const U16* pu16Items, U16 u16Count);
// Gives a group (the root) its shared first body and its locked body.
BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 u16GroupId);
// Removes one link from a group (or a waypoint from a saved route); a body
// left empty is freed, except the root's two ends.
BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 u16TargetId, U16 u16ItemId);
BOOLEAN T_NAV_GROUP_DATA_bReplaceLink(U16 u16GroupId, U16 u16OldId, U16 u16NewId);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 u16RouteId, U16 u16WaypointId);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pSpace, U16 u16RouteId, U16 u16WaypointId);
BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 u16RouteId, U16 u16WaypointId);
BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 u16ItemId);
// TRUE when the group directly holds an item of the same kind and content.
BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 u16GroupId, U16 u16ItemId);
// TRUE when the route's last waypoint equals the waypoint in content.
BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 u16RouteId, U16 u16WaypointId);

enum COMPARE_STYLE {
  FIND_GROUPHEADER_IN_GROUP = 0,
  FIND_WAYPOINT_IN_GROUP = 1,
  FIND_ROUTE_IN_GROUP = 2,
  FIND_TRACK_IN_GROUP = 3,
  FIND_STERNIX_IN_GROUP = 4,
};
// The first item directly in the group equal in content to the record (a
// GROUP_HEADER, WAYPOINT, ROUTE, TRACK or STERNIX_HEADER by the style);
// 0xFFFF when none. No lock of its own.
U16 T_NAV_u16FindInGroup(COMPARE_STYLE eStyle, const void* pRecord, U16 u16GroupId);

// Every link equal to the old id, in every body of table 0, becomes the
// new id (an item moved to another slot).
void T_NAV_GROUP_DATA_vReplaceInAllGroups(U16 u16OldId, U16 u16NewId);
// The hook for a damaged group or store structure: nothing.
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, int nLine);

// ------------------------------------------------------------ start-up and collection

// The unit number, CGRP, the root (found, or built with everything of a
// flat store linked into it), a collection, and the default group.
void T_NAV_GROUP_DATA_vInitGroups(void);
BOOLEAN T_NAV_GROUP_DATA_bScanForRootGroup(void);
BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup(void);
void T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup(void);
// The collection, called with the root's id: marks what the tree reaches,
// merges byte-identical waypoints and routes, deletes the rest (queues
// permanent waypoints and recorded tracks for the autopilot while IPUF).
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 u16GroupId);
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pSpace, U16 u16GroupId);
// Every link and (for a waypoint) route entry naming the duplicate names
// the kept item, once per group; then the duplicate is deleted.
BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bNotShared, BOOLEAN bIsWaypoint, U16 u16Keep,
                                                      U16 u16Duplicate);

// The autopilot deletion queues (3000 waypoint slots, 50 recorded tracks).
void T_NAV_GROUP_vInitKeelarDeleteData(void);
void T_NAV_GROUP_vSendNavDataBeingDeletedToKeelar(void);
U16 T_NAV_GROUP_u16GetKeelarWaypointsQueued(const U16** ppu16List);
U16 T_NAV_GROUP_u16GetKeelarSternixsQueued(const U16** ppu16List);
