// The navigation store's flash files: one file per item under
// "/usr/tessix" ("wpts", "routes", "tracks", "sternixs"), an 8-byte
// FILE_HEADER in front of the record, everything little-endian whatever the
// host. Writing one item, deleting it, loading every item at start and
// loading one saved track into the shared buffer.
//
// An item file is never rewritten in place: the new bytes go to a temporary
// file in the same folder, which is then renamed over the item's file, so a
// kill at any moment leaves either the old or the new item. The scan removes
// leftover temporaries, files too short for their record and records whose
// counts exceed their capacity, each with a trace line.
//
// Threads: callers that change the tables hold RES_NAV_DATA; the track
// buffer is guarded by RES_STATIC_TRACK from the load to the release.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

constexpr U32 NAV_FILE_SYSTEM_VERSION = 147984;

enum NAV_FILE_TYPE : U8 {
  NAV_FILE_TRACK = 1,
  NAV_FILE_WAYPOINT = 2,
  NAV_FILE_ROUTE = 3,
  NAV_FILE_STERNIX = 4,
};

// The header of every item file (8 bytes, little-endian).
struct FILE_HEADER {
  U32 U32FSVersion;  // NAV_FILE_SYSTEM_VERSION
  U8 u8Type;         // NAV_FILE_TYPE
  U8 u8Version;      // 3, a recorded track 1
  U16 u16Index;      // the item's slot
};
static_assert(sizeof(FILE_HEADER) == 8, "the item file header is 8 bytes");

// The folders, unit paths (resolved under the host root on the host).
extern const char* const NAV_DIR_WAYPOINTS;  // "/usr/tessix/wpts"
extern const char* const NAV_DIR_ROUTES;     // "/usr/tessix/routes"
extern const char* const NAV_DIR_TRACKS;     // "/usr/tessix/tracks"
extern const char* const NAV_DIR_CR_TRACK;   // "/usr/tessix/cr_track"
extern const char* const NAV_DIR_STERNIXS;   // "/usr/tessix/sternixs"

// Makes each of the five folders that cannot be opened (mode 0777); the
// store installs it as T_NAV_NVRAM_vInit (source/startup/startup_upcalls.h).
void NAV_NVRAM_vInit(void);

// Writes one item file. Without bOverridePointOfSale nothing is written when
// the system state CCST cannot be read or is the point-of-sale state.
void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Slot, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Slot, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Slot, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveSternix(const STERNIX* pSternix, U16 u16Slot, BOOLEAN bOverridePointOfSale);
// Removes one item file (a missing one is no error); the same state rule.
void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Slot, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteRoute(U16 u16Slot, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteTrack(U16 u16Slot, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteSternix(U16 u16Slot, BOOLEAN bOverridePointOfSale);

// Loads "wpts" (raising *ps32MaxWaypoint to one past the highest slot
// loaded), "routes" and the track headers of "tracks" into the tables.
void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeaders, WAYPOINT* pWaypoints, S32* ps32MaxWaypoint, ROUTE* pRoutes);
// Loads "sternixs", raising *ps32MaxSternix the same way.
void T_NAV_NVRAM_vScanSternix(STERNIX* pSternix, S32* ps32MaxSternix);
// The scan of one folder into the table of its kind (WAYPOINT, ROUTE,
// TRACK_HEADER or STERNIX by the folder); ps32Counter may be null. The slot
// is the header's, the kind the header's; a file of a kind that does not
// belong to the folder is left alone and ignored.
void T_NAV_NVRAM_vScanData(void* pTable, const char* pcDir, S32* ps32Counter);

// Locks RES_STATIC_TRACK and fills the one track buffer from the slot's
// file; a missing, short or unusable file gives an empty track (count 0).
// The caller always releases it.
TRACK* T_NAV_NVRAM_pLoadTrack(S32 s32Slot);
void T_NAV_NVRAM_vReleaseTrack(void);

// Removes every file of the folder, then the folder.
void T_NAV_NVRAM_vRemoveDir(const char* pcDir);
// Removes the five folders; installed as T_NAV_NVRAM_vErase.
void NAV_NVRAM_vErase(void);

// Little-endian images of the records, field by field (the file forms).
void NAV_FILE_vEncodeWaypoint(const WAYPOINT* p, U8* pu8Out);        // 28 bytes
void NAV_FILE_vDecodeWaypoint(const U8* pu8In, WAYPOINT* p);
void NAV_FILE_vEncodeRoute(const ROUTE* p, U8* pu8Out, BOOLEAN bBigEndian);  // 128 bytes
void NAV_FILE_vDecodeRoute(const U8* pu8In, ROUTE* p, BOOLEAN bBigEndian);
