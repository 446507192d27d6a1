// Sets of navigation tables apart from the live store: the selection data
// space an export of selected items is copied into, and the import buffer
// an SD-card import reads the card into before it is merged. Also the
// whole-store checksums and the buffers in which the shared part of the
// store is exchanged with a linked head, the storing of such received data,
// the merge of a received group into the local tree and the deletion of all
// shared data on the link's command.
//
// Threads: a data space and the import buffer belong to the task that
// exports or imports from their set-up to their release; the operations on
// the live store take RES_NAV_DATA.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// The synced group data buffer: CRC-32, the two record counts and two
// reserved words, all big-endian, then the records.
constexpr U32 NAV_SYNC_HEADER_SIZE = 12;

// ------------------------------------------------------------ selection data space

// Allocates and clears the selection data space (3000 waypoint slots, 50
// routes, 50 track headers, 50 recorded-track headers).
void T_NAV_vInitializeNavDataBuffer(void);
void T_NAV_vFreeNavDataBuffer(void);
NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace(void);

// ------------------------------------------------------------ import buffer

void T_NAV_vInitializeImportingBuffer(void);
void T_NAV_vFreeImportingBuffer(void);
// The import buffer seen as a data space (its waypoint slots, routes, track
// and recorded-track headers).
NAV_DATA_SPACE* T_NAV_pGetImportDataSpace(void);
// The record (status 16 or 17) to import slot 0, the slot index raised to at
// least 1: 0, or 0xFFFF for another status.
U16 T_NAV_nReplaceRootGroup(const WAYPOINT* pSlot, BOOLEAN bImport);
U16 T_NAV_u16ReplaceRootGroup(const WAYPOINT* pSlot, BOOLEAN bImport);
// The record to the import slot the slot index names: that slot, 0xFFFF
// when the index lies outside the buffer.
U16 T_NAV_nAddGroupFromMMC(const WAYPOINT* pSlot, BOOLEAN bImport);
U16 T_NAV_u16GroupAddFromMMC(const WAYPOINT* pSlot, BOOLEAN bImport);
// The import slot of a group id (0xCFFF: the slot the index names) holding
// status 16, 17 or 63; else null.
GROUP_SLOT* T_NAV_pGetGroupSlotFromMMC(U16 u16GroupId);
// The import buffer's root: the first group header named "Home" in the
// current language without a parent; null when none.
GROUP_SLOT* T_NAV_pGetRootSlotFromMMC(void);
// The root of a data space by the same rule: its group id, 0xFFFF when
// none or for null.
U16 T_NAV_vGetRootGroupIDEx(NAV_DATA_SPACE* pSpace);
GROUP_SLOT* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pSpace);

// ------------------------------------------------------------ exchange of the shared part

// CRC-32 (zlib, from 0) of all 3000 slots of table 0 and all 50 routes in
// their network form.
U32 T_NAV_u32HashAllNavData(void);
// The same over the shared part: slots 0 to the highest shared waypoint
// index, routes 0 to the highest shared route index.
U32 T_NAV_u32HashAllSharedNavData(void);
// The same over a buffer of big-endian records (a synced buffer's data),
// delimited by this unit's highest shared indexes.
U32 T_NAV_u32HashAllSharedNavDataInBuffer(const U8* pu8Data);
// Fills a synced group data buffer (12 + 28 × waypoints + 128 × routes
// bytes); returns the byte just past the last route record.
U8* T_NAV_pBufferSendSyncedGroupNavDataToConjunx(U8* pu8Buffer);
U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* pu8Buffer);
// The same; the caller holds RES_NAV_DATA.
U8* T_NAV_pGetGroupNavData(U8* pu8Buffer);
// Replaces the shared part by received records (big-endian, converted in
// place): slots 0 to n - 1, the rest of the shared part cleared; the same
// for the routes.
void T_NAV_vStoreAllSyncedGroupNavDataReceived(U8* pu8Waypoints, U16 u16Waypoints, U8* pu8Routes, U16 u16Routes);
// Replaces the shared part by a data space's tables; FALSE (nothing copied)
// when they do not fit below the locked parts.
BOOLEAN T_NAV_bReplaceSharedNavDataSpace(NAV_DATA_SPACE* pSpace);
// Merges a group of the data space into the local tree below the parent:
// items the store holds are not added again; locked data never merges.
BOOLEAN T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pSpace, const GROUP_HEADER* pHeader,
                                                     U16 u16ParentId);
BOOLEAN T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pSpace, const GROUP_HEADER* pHeader,
                                                       U16 u16ParentId);
// Deletes every shared waypoint and route (locked routes keep their
// waypoints, which become locked), on the link's delete-all-shared command.
void T_NAV_TWR_vDeleteSharedNavData(void);
