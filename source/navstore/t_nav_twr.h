// The navigation data store: the tables of waypoints (four tables of 3000:
// this unit's, with the group slots, and three other units'), routes and
// saved-track headers, the 16-bit item ids, the waypoint and route stores
// with their counts, hashes, flash files and the split of this unit's
// waypoint and route tables into a shared part at the low end and a locked
// part at the high end.
//
// Threads: the store is passive; its operations run on their callers'
// threads. RES_NAV_DATA (recursive for its owner) guards every table: every
// change and every scan that must see a consistent table takes it; the
// pointer look-ups take no lock and their callers hold it while they use the
// pointer. Unit-link notices are sent while it is held.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// ------------------------------------------------------------ item ids

constexpr bool NAV_bIsWaypointId(U16 id) { return id != NAV_NONE_ID && (id & 0xC000) == 0; }
constexpr U16 NAV_u16WaypointTable(U16 id) { return (U16)((id >> 12) & 3); }
constexpr U16 NAV_u16WaypointSlot(U16 id) { return (U16)(id & 0x0FFF); }
constexpr U16 NAV_u16MakeWaypointId(U16 u16Table, U16 u16Slot) { return (U16)((u16Table << 12) | u16Slot); }
// A group id: both top bits set, bits 12-13 clear and a slot of at most
// 2999; 0xCFFF also names slot 2999.
constexpr bool NAV_bIsGroupId(U16 id) {
  return id == 0xCFFF || ((id & 0xF000) == 0xC000 && (id & 0x0FFF) < NAV_WAYPOINTS);
}
constexpr U16 NAV_u16GroupSlot(U16 id) { return id == 0xCFFF ? (U16)(NAV_WAYPOINTS - 1) : (U16)(id & 0x0FFF); }
constexpr U16 NAV_u16MakeGroupId(U16 u16Slot) { return (U16)(0xC000 | u16Slot); }
constexpr bool NAV_bIsRouteId(U16 id) { return (id & 0xC800) == 0x8800 && (id & 0x07FF) < NAV_ROUTES; }
constexpr U16 NAV_u16RouteIndex(U16 id) { return (U16)(id & 0x07FF); }
constexpr U16 NAV_u16MakeRouteId(U16 u16Index) { return (U16)((u16Index & 0x37FF) | 0x8800); }
// A saved-track id of this unit: the unit's number (1-31 shifted left by 6)
// under mask 0x17C0.
constexpr bool NAV_bIsTrackId(U16 id, U16 u16UnitNumber) {
  return (id & 0xC800) == 0x8000 && (id & 0x003F) < NAV_TRACKS && (id & 0x17C0) == u16UnitNumber;
}
constexpr U16 NAV_u16TrackIndex(U16 id) { return (U16)(id & 0x003F); }
constexpr U16 NAV_u16MakeTrackId(U16 u16Index, U16 u16UnitNumber) {
  return (U16)((u16Index & 0x203F) | 0x8000 | u16UnitNumber);
}
constexpr bool NAV_bIsSternixId(U16 id) { return (id & 0xCE00) == 0x4C00 && (id & 0x01FF) < NAV_STERNIXS; }
constexpr U16 NAV_u16SternixIndex(U16 id) { return (U16)(id & 0x01FF); }
constexpr U16 NAV_u16MakeSternixId(U16 u16Index) { return (U16)((u16Index & 0x31FF) | 0x4C00); }

// ------------------------------------------------------------ look-ups (no lock)

// The slot of a waypoint or group id (table bits 12-13, slot bits 0-11);
// null for 0xFFFF. Installed as T_NAV_pGetWaypoint for the subsystems below.
WAYPOINT* T_NAV_TWR_pGetWaypoint(U16 u16Id);
WAYPOINT* T_NAV_TWR_pGetNetworkWaypoint(U16 u16Slot, U16 u16Table);
BOOLEAN T_NAV_TWR_bIsLocalWaypoint(U16 u16Id);
// Route 0-49, else null.
ROUTE* T_NAV_pGetRoute(U16 u16Index);
TRACK_HEADER* T_NAV_pGetTrackHeader(U16 u16Index);
// The 50 recorded-track records (t_nav_sternix.h looks them up).
STERNIX* T_NAV_TWR_pSternixTable(void);
S32 T_NAV_TWR_nGetMaxUsedWaypointIndex(U16 u16Table);
U16 T_NAV_TWR_u16GetMaxUsedWaypoint(void);
U16 T_NAV_TWR_u16GetMaxUsedRoute(void);
// Counts of table 0 and of the routes.
S16 T_NAV_TWR_s16GetWaypointsUsed(U16 u16Table);
S16 T_NAV_TWR_s16GetSharedWaypoints(void);
S16 T_NAV_TWR_s16GetLockedWaypoints(void);
S16 T_NAV_TWR_s16GetRoutesUsed(void);
S16 T_NAV_TWR_s16GetLockedRoutes(void);

// With a data space its entry below its capacity (a plain slot number);
// with null the live tables as above. Null for 0xFFFF.
WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pSpace, U16 u16Index);
ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pSpace, U16 u16Index);

// ------------------------------------------------------------ the card import buffer

// The tables an import from an SD card fills before its items are merged.
WAYPOINT* T_NAV_pGetWaypointFromMMC(U16 u16Index);  // below 3000, else null
ROUTE* T_NAV_pGetRouteFromMMC(U16 u16Index);        // below 50, else null
WAYPOINT* T_NAV_pGetWaypointDataSpaceOnMMC(void);
ROUTE* T_NAV_pGetRouteDataSpaceOnMMC(void);
// The buffer's current index, set by the importer before each add.
void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 s32Index);
S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(void);
// Copies the record to the buffer's current index and returns it; 0xFFFF
// when the index lies outside the buffer.
U16 T_NAV_nAddWaypointFromMMC(const WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_u16WaypointAddFromMMC(const WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_u16FindAvailableRouteFromMMC(void);
void T_NAV_vSaveRouteFromMMC(U16 u16Index, const ROUTE* pRoute, BOOLEAN bOverridePointOfSale);

// ------------------------------------------------------------ loading

// Empties the tables and loads every item file; brings the waypoint-name
// counter up to date, rebuilds hashes and counts and the share/lock
// bookkeeping. The caller holds RES_NAV_DATA.
void T_NAV_vInitTracksWaypointsRoutes(void);

// ------------------------------------------------------------ waypoint store

// Adds a waypoint of status 1, 2 or 3 to table 0: its new id, or 0xFFFF
// with nothing changed. A date of 0 is filled from IDTM unless the waypoint
// comes from the unit-link accessory, whose blocks are kept as they are.
U16 T_NAV_u16WaypointAdd(const WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN bFromUnitLink);
// The add, announced to the unit-link accessory on success; installed as
// T_NAV_nAddWaypoint.
U16 T_NAV_TWR_nAddWaypoint(const WAYPOINT* pWaypoint, BOOLEAN bImport);
// With null the adds above (not from the unit link); with a data space the
// record goes to its lowest free entry (0xFFFF when none or for a status
// other than 1-3), and nothing else is touched.
U16 T_NAV_u16WaypointAddEX(NAV_DATA_SPACE* pSpace, const WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pSpace, const WAYPOINT* pWaypoint, BOOLEAN bImport);
// With a data space: zeroes a used entry and answers FALSE.
BOOLEAN T_NAV_bDeleteWaypointEX(NAV_DATA_SPACE* pSpace, U16 u16Index, BOOLEAN bOverridePointOfSale);
// Overwrites or fills a slot of table 0; the record becomes permanent
// unless it is a man-overboard waypoint.
void T_NAV_vSaveWaypoint(U16 u16Id, const WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale, BOOLEAN bFromUnitLink);
// TRUE when a stored (status 1 or 3) waypoint was deleted; a temporary one
// is freed and gives FALSE.
BOOLEAN T_NAV_bDeleteWaypoint(U16 u16Id, BOOLEAN bOverridePointOfSale);
// Deletion on behalf of the unit link (no unit-link notice).
void T_NAV_vRemoveWaypoint(U16 u16Id, BOOLEAN bUpdateStorage);
// Frees the slot; entered with RES_NAV_DATA held, releases one lock level
// when bUnlock.
void T_NAV_vProcessWaypointDeletion(U16 u16Id, BOOLEAN bUnlock);
BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U16 u16Id);
BOOLEAN T_NAV_bClearTemporaryWaypoint(U16 u16Id);
void T_NAV_vMakeWaypointPermanent(U16 u16Id);
// The waypoint counter: the largest of SWID and the numbers of names "WP"N.
S32 T_NAV_s32GetMaxWayPointCounter(void);
// The next default waypoint name, "WP%03d" of the counter + 1 bounded to a
// waypoint name (12 bytes with the NUL), in a static buffer the next call
// overwrites; SWID becomes counter + 1. The counter before is left in
// *ps32Previous (may be null) for taking the name back.
const char* T_NAV_TWR_pcNextDefaultWaypointName(S32* ps32Previous);
void T_NAV_vUpdateWaypointCounter(U16 u16Slot);
void T_NAV_vCancelWaypointCounterIncrease(void);
void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(BOOLEAN bEnable);
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(BOOLEAN bDisable);

// ------------------------------------------------------------ waypoint hashes

// CRC16 of the 28 bytes of the record as stored, from 0.
U16 T_NAV_TWR_u16HashWaypoint(const WAYPOINT* pWaypoint);
void T_NAV_vUpdateWaypointHashTableItem(U16 u16Slot);
// Rebuilds the hashes and the counts of table 0.
void T_NAV_TWR_vHashWaypoints(void);
const U16* T_NAV_TWR_pu16GetWaypointsHash(void);

// ------------------------------------------------------------ share and lock space

// Recomputes the waypoint (route) bookkeeping from the table; without
// bStatisticsOnly it first compacts the table when the gap between the
// shared and the locked part is 9 slots (2 routes) or less, moving items
// across to free slots; routes and group links follow moved waypoints.
void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bStatisticsOnly);
void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bStatisticsOnly);
// Moves a waypoint to the free slot of its part farthest from the other
// part: its new slot, or 0xFFFF.
U16 T_NAV_u16MoveWaypoint(U16 u16Id);
U16 T_NAV_u16MoveRoute(U16 u16Index);
// Copies a route's waypoints of the other side to the route's side and
// stores it at the new index (at the old one for 0xFFFF when one changed).
BOOLEAN T_NAV_bProcessRouteWaypoints(U16 u16OldIndex, U16 u16NewIndex);
// The room check without the margin; the caller holds RES_NAV_DATA, which
// is released once when the answer is FALSE.
BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bNotShared);
// Locks a shared item in place.
void T_NAV_vLockWaypoint(U16 u16Id, BOOLEAN bUpdateStorage);
void T_NAV_vLockRoute(U16 u16Index, BOOLEAN bUpdateStorage);
// A free route slot on the requested side (caller holds RES_NAV_DATA), or
// 0xFFFF; updates the route bookkeeping.
U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared);
BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bNotShared);
S16 T_NAV_s16GetMaxShareWaypointIndex(void);
S16 T_NAV_s16GetMinLockWaypointIndex(void);
S32 T_NAV_TWR_s32GetSeperateWaypointIndex(void);
S16 T_NAV_s16GetMaxShareRouteIndex(void);
S16 T_NAV_s16GetMinLockRouteIndex(void);
BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bDisable);

// ------------------------------------------------------------ route store

U16 T_NAV_u16RouteAdd(ROUTE* pRoute);
// The add, then CLRT and the unit-link work.
U16 T_NAV_nAddRoute(ROUTE* pRoute);
// Replaces other units' waypoints by local ones, shares the waypoints of a
// shared route and stores it; FALSE for 0xFFFF or an unusable list.
BOOLEAN T_NAV_bSaveRoute(U16 u16Index, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
// Writes a slot without touching waypoints; the caller holds RES_NAV_DATA.
void T_NAV_vRouteStore(U16 u16Index, ROUTE* pRoute, BOOLEAN bOverridePointOfSale, BOOLEAN bFromUnitLink);
BOOLEAN T_NAV_bDeleteRoute(U16 u16Index, BOOLEAN bOverridePointOfSale);
// The data-space forms: with null the live operations.
U16 T_NAV_u16FindAvailableRouteEX(NAV_DATA_SPACE* pSpace, BOOLEAN bNotShared);
U16 T_NAV_u16RouteAddEX(NAV_DATA_SPACE* pSpace, ROUTE* pRoute);
U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pSpace, ROUTE* pRoute);
void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pSpace, U16 u16Index, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
void T_NAV_vRouteStoreEX(NAV_DATA_SPACE* pSpace, U16 u16Index, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bDeleteRouteEX(NAV_DATA_SPACE* pSpace, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_vRouteDelete(U16 u16Index, BOOLEAN bUpdateStorage);
void T_NAV_vSaveRouteSlot(U16 u16Index, const ROUTE* pNetworkOrderRoute);
void T_NAV_vDeleteRouteSlot(U16 u16Index);
U16 T_NAV_TWR_u16FindRoute(const ROUTE* pRoute);
U16 T_NAV_u16FindRoute(const ROUTE* pRoute);
U16 T_NAV_u16FindRouteByPts(const ROUTE* pRoute);
BOOLEAN T_NAV_bCompareRoutes(const ROUTE* pA, const ROUTE* pB);
// The first route's list equals the second's over the second's count, and
// the names are equal.
BOOLEAN T_NAV_bCompareRoutes1(const ROUTE* pA, const ROUTE* pB);
// Whether the route being navigated may take the given route's points:
// TRUE unless it has the given route's count + 1 points and one of its
// temporary points (taken as permanent) differs from the given route's
// point in that place.
BOOLEAN T_NAV_bCheckCurrentRoute(const ROUTE* pRoute);
BOOLEAN T_NAV_TWR_bIsWaypointInSharedRoute(U16 u16Id);
BOOLEAN T_NAV_TWR_bIsRouteShared(U16 u16Index);
BOOLEAN T_NAV_TWR_bIsWaypointShared(U16 u16Id);
// The newest visible route starting at the waypoint (of equal date-times
// the lowest index): its index or -1, its 20 name characters.
S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(U16 u16Id);
BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U16 u16Id, char acName[20]);
// The used routes' indexes sorted by name.
void T_NAV_vGetRoutes(U16* pu16Count, U16* pu16List);
// Makes the locked waypoints of a shared route shared, announcing each.
void T_NAV_vShareAllRouteWaypoints(const ROUTE* pRoute);
void T_NAV_vShareAllRouteWaypointsEX(NAV_DATA_SPACE* pSpace, const ROUTE* pRoute);
// A stored route equal to the given one: with null as T_NAV_bCompareRoutes;
// with the data space the route belongs to, by count, date-time, name and
// the waypoint records its entries name. 0xFFFF when none.
U16 T_NAV_u16FindRouteEx(const ROUTE* pRoute, NAV_DATA_SPACE* pSpace);
// TRUE when the group (0xCFFF: slot 2999) holds a link to a route equal to
// the given one, compared as T_NAV_u16FindRouteEx compares; the group and
// its routes are those of the data space, or the live ones for null.
BOOLEAN T_NAV_bFindRouteInGroup(const ROUTE* pRoute, NAV_DATA_SPACE* pSpace, U16 u16GroupId);
// Keeps a copy of the shared parts of the waypoint and route tables (FALSE
// when one is kept already) and puts it back (FALSE without one).
BOOLEAN T_NAV_bBackupAllWaypointsRoutes(void);
BOOLEAN T_NAV_bRestoreAllWaypointsRoutes(void);
// Writes every slot of table 0 and every route to flash.
void T_NAV_vSolidStoreAllWaypointsRoutes(void);
BOOLEAN T_NAV_bWaypointUsedInRoute(U16 u16Id, const ROUTE* pRoute);
BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U16 u16Id);
// Up to 5 routes holding the waypoint, newest first; the number found.
S32 T_NAV_vGetRoutesUsingWaypoint(U16 u16Id, S32 as32List[5]);
void T_NAV_vGetRouteStatus(S16* ps16Shared, S16* ps16Locked, S16* ps16Free);
// Copies the route under RES_NAV_DATA (nothing for an index above 49);
// installed as T_NAV_vCopyRoute.
void T_NAV_TWR_vCopyRoute(U16 u16Index, ROUTE* pRoute);
// CRC16 of the route written big-endian with both flags cleared, over its
// nCount entries.
U16 T_NAV_TWR_u16HashRoute(const ROUTE* pRoute);
void T_NAV_vUpdateRouteHashTableItem(U16 u16Index);
void T_NAV_TWR_vHashRoutes(void);
U16 T_NAV_TWR_u16FindRouteHash(U16 u16Hash);
BOOLEAN T_NAV_bStoreOldRoute(U16 u16Index);
ROUTE* T_NAV_pGetOldRoute(U16 u16Index);

// ------------------------------------------------------------ group slots of table 0

// A fresh group slot (status 63, cleared, hash 0) on the requested half of
// table 0, with the share/lock bookkeeping updated: its group id, or 0xFFFF
// when that half has no room. With the separator rule off the search runs
// over slots 1 to 2998 (slot 0 and slot 2999 are never given out that way).
// The caller holds RES_NAV_DATA.
U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared);
// TRUE when T_NAV_nAllocGroupSlot would find a slot (nothing taken).
BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared);
// Frees a slot that holds a group slot (16, 17 or 63): cleared, hash 0, one
// used slot less, the highest-used index lowered when it was the last, its
// flash file deleted. The caller holds RES_NAV_DATA.
void T_NAV_vFreeGroupSlot(U16 u16GroupId);
// Hard clear of any slot of table 0: the current route forgets it, the slot
// is zeroed with the hash of the zeroed record and its flash file deleted.
void T_NAV_vDeleteGpWpSlot(U16 u16Slot);

// ------------------------------------------------------------ saved and recorded tracks

STERNIX_HEADER* T_NAV_pGetSternixHeader(U16 u16Index);  // 0-49, else null
// Empties a saved-track slot (header cleared, flash file deleted).
void T_NAV_vDeleteTrack(U16 u16Index, BOOLEAN bOverridePointOfSale);

// ------------------------------------------------------------ second pass, walkers, networked tables

// Duplicate marks and both declutter tables of the whole store, once the
// system runs.
void T_NAV_TWR_vInitialScan(void);
// Empties the table of a networked unit (1-3; other numbers do nothing).
void T_NAV_TWR_vInitWaypointTable(U16 u16Table);
// Walker over the used part of the waypoint tables: from an id whose slot
// is above 2999 (0xFFFF) it starts at slot 0 of table 0 (of table 1 with
// bOnlyRemote); each call gives the next slot, free or not, and FALSE at
// the end.
BOOLEAN T_NAV_bScanWaypoints(U16* pu16Id, WAYPOINT** ppWaypoint, BOOLEAN bOnlyRemote);
// Walker over all 50 route slots from -1.
BOOLEAN T_NAV_bScanRoutes(S32* ps32Index, ROUTE** ppRoute);
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bCorrect);
BOOLEAN T_NAV_TWR_bIsFlashHashCorrect(void);

// ------------------------------------------------------------ networked units' tables

// Stores a peer's waypoint (status 1-3) in table 1-3 at the slot, or at the
// lowest free slot for 0xFFFF: its id, or 0xFFFF.
U16 T_NAV_TWR_nAddNetworkWaypoint(U16 u16Slot, const WAYPOINT* pWaypoint, U16 u16Table);
// Frees a peer's waypoint; FALSE for a slot of 3000 or more or another table.
BOOLEAN T_NAV_TWR_bDeleteNetworkWaypoint(U16 u16Slot, U16 u16Table);
