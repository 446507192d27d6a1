// The saved tracks: up to 50, their 60-byte headers in memory, each whole
// TRACK in its flash file (loaded into the shared buffer when needed).
// Colour, line style and visibility of a slot live in settings keys: 4-bit
// fields of SNC1-SNC8 and SNS1-SNS8, bits of SNTV (slots 0-31) and SNV2
// (32-49); an unset key means colour 16, style 4, visible.
//
// Threads: the adds, delete, rename, copy and list take RES_NAV_DATA; the
// colour and style getters and setters take no lock and expect slots 0-49.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// Stores the track in the first free slot (its date-time and name set in
// the caller's record: at most 19 characters, or the slot number + 1 as
// "%02d" without a name); 0xFFFF when all 50 are in use.
U16 T_NAV_nAddTrack(TRACK* pTrack, U32 u32DateTime, const char* pcName, BOOLEAN bOverridePointOfSale);
void T_NAV_vDeleteTrack(U32 u32Slot, BOOLEAN bOverridePointOfSale);
// With null the live forms above; with a data space its header table only
// (the add takes the slot the caller gives; nothing reaches flash).
U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pSpace, TRACK* pTrack, U32 u32DateTime, const char* pcName,
                      BOOLEAN bOverridePointOfSale, U16 u16Slot);
void T_NAV_vDeleteTrackEX(NAV_DATA_SPACE* pSpace, U32 u32Slot, BOOLEAN bOverridePointOfSale);
TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pSpace, U32 u32Slot);
BOOLEAN T_NAV_bGetTrackVisibilityEX(NAV_DATA_SPACE* pSpace, U32 u32Slot);
// The SD-card import buffer's 50 headers.
U16 T_NAV_nAddTrackFromMMC(TRACK* pTrack, U32 u32DateTime, const char* pcName, BOOLEAN bOverridePointOfSale);
TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U32 u32Slot);
void T_NAV_vRenameTrack(U32 u32Slot, const char* pcName);
void T_NAV_vCopyTrackInfo(U32 u32Slot, char* pcName, U32 u32Size, U16* pu16Count, U32* pu32DateTime);
// The slots in use sorted by name.
void T_NAV_vGetTracks(U32* pu32Count, U16* pu16List);
int T_NAV_nCompareTracks(const void* pA, const void* pB);

U32 T_NAV_nGetTrackColor(U32 u32Slot);
U32 T_NAV_nGetTrackStyle(U32 u32Slot);
void T_NAV_bSetTrackColor(U32 u32Slot, U32 u32Color);
void T_NAV_bSetTrackStyle(U32 u32Slot, U32 u32Style);
BOOLEAN T_NAV_bGetTrackVisibility(U32 u32Slot);
void T_NAV_vSetTrackVisibility(U32 u32Slot, BOOLEAN bVisible);

// The next visible track whose box meets the square of half-side s32Clip
// round the centre (the date line taken into account); start with -1.
BOOLEAN T_NAV_bScanVisibleTracks(POINT ptCentre, S32 s32Clip, S32* ps32Iterator, TRACK_HEADER** ppHeader);
