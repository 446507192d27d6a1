// Import of navigation data from an SD card's TESSIX folder: the card is
// read into the import buffer (t_nav_data_space.h) and merged into the
// store group by group; items the unit already holds are only linked, so
// importing the same card twice adds nothing.
//
// Threads: the import runs on the navigation task inside the answer of its
// confirmation and holds RES_NAV_DATA while it reads the folder and while
// it merges.
#pragma once

#include <stdio.h>

#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"

// Keeps the slot and asks "Upload Nav Data from SD card?"; installed as
// T_NAV_DATA_vImportFromMMC for the card task.
void NAV_DATA_vImportFromMMC(S32 s32Slot);
void T_NAV_DATA_vDoImportFromMMC(void);
// Reads the folder (a unit path) into the import buffer and merges it; the
// import of a card without the question (the answer's work).
void NAV_DATA_vImportFolder(S32 s32Slot, const char* pcFolder);
void T_NAV_DATA_vInsertFromRootToUnit(void);
// Merges the import-buffer group (null: the whole buffer flat) into the
// store group.
void T_NAV_DATA_vInsertNewToUnit(const GROUP_HEADER* pImportGroup, U16 u16StoreGroup);
// Copies into the destination (131072 bytes) the track of the card's
// folder whose header equals the given one; FALSE, untouched, when none.
BOOLEAN T_NAV_DATA_vGetTrackFromMMCByTrackHeader(S32 s32Slot, const TRACK_HEADER* pHeader, TRACK* pTrack);
BOOLEAN T_NAV_DATA_vGetMMCLoading(void);
void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK* pA, const TRACK* pB);
BOOLEAN T_NAV_DATA_bSternixCompareEX(const STERNIX_HEADER* pA, const STERNIX_HEADER* pB);
// Splits the text in place at each "#": the number of pieces.
S32 T_NAV_DATA_nSplitString(char* pcText, char** ppcStrings, S32 s32MaxLength, S32 s32MaxStrings);
// The counts of the last import and its note.
struct NAV_IMPORT_RESULT {
  S32 nGroups, nWaypoints, nRoutes, nTracks, nSternixs;
  S32 nRefused;        // damaged or impossible records left out
  S32 nTracksSkipped;  // tracks for which there was no room
  BOOLEAN bOutOfMemory;
  char acNote[256];
};
const NAV_IMPORT_RESULT* NAV_DATA_pGetImportResult(void);
// The pauses (100 ms and 500 ms) before mutex 9 is taken for the folder and
// for each track fetch, which let the loading message be drawn; on by
// default, off for the tests and fuzzers that run many imports.
void NAV_DATA_vSetImportPauses(BOOLEAN bPauses);
