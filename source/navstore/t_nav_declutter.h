// Tables derived from the waypoint tables: duplicate marks over all four
// tables (a waypoint held twice, here or by another unit, is drawn once)
// and one declutter table per chart pane (whether a waypoint's icon
// overlaps another's at the pane's scale, and how far east the next icon of
// its row lies).
//
// Threads: rebuilds run under RES_NAV_DATA (taken here, recursive); the
// renderers read the tables through the accessors without a lock.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// Entries of a declutter table: nothing found, or icons overlapping.
constexpr S32 NAV_DECLUTTER_NONE = 0x7FFFFFFF;
constexpr S32 NAV_DECLUTTER_OVERLAP = -1;
constexpr size_t NAV_WAYPOINT_IDS = 4 * 4096;  // indexed by waypoint id

enum DCLTR_TABLE { DCLTR_TABLE_RIGHT = 0, DCLTR_TABLE_LEFT = 1, DCLTR_TABLE_BOTH = 2 };

// The first slot of table 0 below its highest-used index whose hash
// equals u16Hash; 0xFFFF when none.
U16 T_NAV_TWR_u16FindWaypointHash(U16 u16Hash);
// The slot of table 0 identical to the record (status byte included).
U16 T_NAV_TWR_u16FindWaypoint(const WAYPOINT* pWaypoint);
U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pSpace, const WAYPOINT* pWaypoint);

// Rebuilds both duplicate tables: every used slot (below its table's
// highest-used index) that repeats an earlier one in id order is marked
// and records the last such earlier id. Skipped while switched off.
void T_NAV_TWR_vScanForDuplicates(void);
// The same result by comparing every pair (the plain form, for checks).
void NAV_DECLUTTER_vScanForDuplicatesAllPairs(void);
// Marks the later of each equal pair of the source and the slots from the
// compare id on; clears nothing.
void T_NAV_TWR_vSetDuplicateFlag(U16 u16Source, U16 u16FirstCompare);
BOOLEAN T_NAV_TWR_bIsDuplicateWaypoint(U16 u16Id);
U32 T_NAV_TWR_nGetDuplicateWaypointIndex(U16 u16Id);

// Rebuilds the chosen tables (all entries NONE first, then every pair);
// nothing while switched off.
void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable);
// Adds every pair into the table with the scale in the key (SNCS right,
// SNCL left), without clearing it.
void T_NAV_TWR_vDeclutterTable(DCLTR_TABLE eTable, FOURCHARID keyScale);
// Adds one new waypoint into both tables against all others.
void T_NAV_TWR_vDeclutterWaypointsAdd(U16 u16Id);
// The pair step for a source against the slots from the compare id on.
void T_NAV_TWR_vSetDeclutterFlag(U16 u16Source, U16 u16FirstCompare, S32 s32Scale, S32* ps32Table);
S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeft);
// The full build of one table at a scale: every pair by the pair step
// (the plain form), and the same result from neighbours within one icon
// row only (the form the store uses).
void NAV_DECLUTTER_vBuildAllPairs(S32 s32Scale, S32* ps32Table);
void NAV_DECLUTTER_vBuild(S32 s32Scale, S32* ps32Table);
// Width and height in pixels of the icon the declutter measures with.
void NAV_DECLUTTER_vIconSize(S32* ps32Width, S32* ps32Height);

// Switches: TRUE holds back the duplicate scan or every declutter rebuild.
void T_NAV_TWR_vTemporarilyDisableScanForDuplicates(BOOLEAN bDisable);
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(BOOLEAN bDisable);
// A bulk add or delete holds back the single updates; its end rescans.
void T_NAV_TWR_vSetBulkChange(BOOLEAN bBulk);
BOOLEAN T_NAV_TWR_bIsBulkChange(void);

// The updates of the store's adds and deletions (nothing during a bulk
// change): a new waypoint's duplicates and declutter entries; after a
// deletion the duplicate scan and both declutter tables again.
void NAV_DECLUTTER_vWaypointAdded(U16 u16Id);
void NAV_DECLUTTER_vWaypointDeleted(void);
