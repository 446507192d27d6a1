// The recorded autopilot tracks: 50 STERNIX records held whole in memory,
// each mirrored in its flash file. Slot n is taken when its nCount is not
// 0. A record never holds more than 352 points: one that claims more (from
// the autopilot, a card or flash) is refused with a trace line.
//
// Threads: the adds, stores, deletes and lists take RES_NAV_DATA
// (recursive); the look-ups take no lock and their callers hold it while
// they use the pointer.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

STERNIX* T_NAV_pGetSternix(U32 u32Slot);
STERNIX_HEADER* T_NAV_pGetSternixHeader(U32 u32Slot);
U16 T_NAV_u16FindAvailableSternix(void);
U16 T_NAV_u16FindSternixByUid(U64 u64Uid);
BOOLEAN T_NAV_bCompareSternixs(const STERNIX* pA, const STERNIX* pB);
U16 T_NAV_u16FindSternix(const STERNIX* pSternix);
U16 T_NAV_u16FindSternixTrackPoints(const STERNIX* pSternix);
U16 T_NAV_TWR_u16GetMaxUsedSternix(void);
U16 T_NAV_TWR_u16GetSternixCount(void);
BOOLEAN T_NAV_TWR_bSternixExist(void);
// Copies the 256-byte header under RES_NAV_DATA (slots 0-49); installed as
// T_NAV_vCopySternixHeader.
void T_NAV_TWR_vCopySternixHeader(U32 u32Slot, STERNIX_HEADER* pHeader);

BOOLEAN T_NAV_bGetSternixVisibility(U32 u32Slot);
void T_NAV_vSetSternixVisibility(U32 u32Slot, BOOLEAN bVisible);
U32 T_NAV_nGetSternixStyle(U32 u32Slot);
void T_NAV_bSetSternixStyle(U32 u32Slot, U32 u32Style);
U32 T_NAV_nGetSternixColor(U32 u32Slot);
void T_NAV_bSetSternixColor(U32 u32Slot, U32 u32Color);
void T_NAV_vRenameSternix(U32 u32Slot, const char* pcName);

// The taken slots sorted by name; a given list sorted by distance
// (NAV_WPT_SORT_BY_DISTANCE 2), time (1, newest first) or name.
void T_NAV_vGetSternixs(U32* pu32Count, U16* pu16List);
void T_NAV_vGetSortedSternixs(U32 u32Order, U32 u32Count, U16* pu16List);

// The data-space and card-import forms (null: the live store, where that
// makes sense).
STERNIX_HEADER* T_NAV_pGetSternixHeaderEX(NAV_DATA_SPACE* pSpace, U32 u32Slot);
STERNIX_HEADER* T_NAV_pGetSternixHeaderFromMMC(U32 u32Slot);
void T_NAV_vDeleteSternixEX(NAV_DATA_SPACE* pSpace, U32 u32Slot, BOOLEAN bOverridePointOfSale);
U16 T_NAV_nAddSternixHeaderEX(NAV_DATA_SPACE* pSpace, const STERNIX_HEADER* pHeader, BOOLEAN bOverridePointOfSale);
U16 T_NAV_nAddSternixHeaderFromMMC(STERNIX_HEADER* pHeader, U32 u32DateTime, const char* pcName,
                                   BOOLEAN bOverridePointOfSale);

U16 T_NAV_u16SternixAdd(const STERNIX* pSternix);
void T_NAV_vSternixStore(U32 u32Slot, const STERNIX* pSternix, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
BOOLEAN T_NAV_bSaveSternix(U32 u32Slot, const STERNIX* pSternix, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bDeleteSternix(U32 u32Slot, BOOLEAN bOverridePointOfSale);
// Wide, KLCOLOR_FUSCHIA, added as by T_NAV_u16SternixAdd.
U16 T_NAV_u16SaveSternixFromKeelar(STERNIX* pSternix);

// The box of the record's points (all 0 for an empty track).
void T_NAV_KEELAR_vCalculateLLURPoints(STERNIX* pSternix);
// The index of the point closest to the position (of equal distances the
// first), its bearing (whole degrees) and distance (metres, truncated).
U32 T_NAV_u32FindClosestSternixPoint2Pos(POINT pt, const STERNIX* pSternix, U32* pu32Bearing, U32* pu32Distance);
U32 T_NAV_u32FindClosestSternixPoint(const STERNIX* pSternix, U32* pu32Bearing, U32* pu32Distance);
void T_NAV_vSetSternixClosest(U32 u32Slot);
void T_NAV_vSetAllSternixClosest2Pos(POINT pt);
void T_NAV_vSetAllSternixClosest(void);

// Builds a recorded track leading back along the newest part of the
// current track (points about dSpacing metres apart), stores it and asks
// the autopilot to follow it.
void T_NAV_TWR_vCreateRetravoSternix(double dSpacing);

// Sets the record's u64UID: SHA-1 over the unit's MAC address (its system
// status page's: 02:54:58 and the low 24 bits of SMAC), the name up to its
// terminator, nCount and u32DateTime (4 bytes each, least significant
// first); low word H0, high word (H1 AND 0x0FFF) OR 0x6000. Used by the
// store for the tracks it makes or imports and by the autopilot link for
// its recordings.
void U_KEELAR_COMMON_vGenerateSternixUID(STERNIX* pSternix);
