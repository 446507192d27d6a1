// Navigation data as it leaves the unit and comes back: the big-endian
// records of the SD-card files, of the record stream to the PC and of the
// unit-link bodies. Every record sits behind an 8-byte header; the fields
// marked "as held" in the encoders are written little-endian whatever the
// host's order. Records from a card or a stream are untrusted: one whose
// counts exceed its arrays, or a waypoint slot of an unknown status, is
// refused with a trace line.
//
// Threads: plain functions on the caller's thread; no lock of their own.
#pragma once

#include <stdio.h>

#include "source/common/nav_types.h"
#include "source/base/types.h"

// The card folder below the card's mount point, and its file extensions.
extern const char* const NAV_DATA_FOLDER;         // "TESSIX"
extern const char* const NAV_DATA_WAYPOINT_FILE;  // "DATA.QWR"
extern const char* const NAV_DATA_STERNIX_FILE;   // "DATA.QIT"
extern const char* const NAV_DATA_TRACK_EXT;      // "ZT"

constexpr U8 NAV_DATA_TRACK = 1;
constexpr U8 NAV_DATA_WAYPOINT = 2;
constexpr U8 NAV_DATA_ROUTE = 3;
constexpr U8 NAV_DATA_STERNIX = 4;

struct NAV_DATA_STRUCTURE_HEADER {
  U8 u8Type;
  U8 u8Version;
  U16 u16Size;   // header included; 0 for a current track
  U16 u16Index;  // slot or index in the writing unit
  U16 u16Reserved;
};
static_assert(sizeof(NAV_DATA_STRUCTURE_HEADER) == 8, "the record header is 8 bytes");
constexpr U32 NAV_DATA_HEADER_SIZE = 8;

// Older track and route records still accepted.
constexpr U32 NAV_TRACK_V1_DELTAS = 699;
constexpr U32 NAV_TRACK_V2_DELTAS = 1999;
constexpr U32 NAV_ROUTE_V1_POINTS = 20;
struct TRACK_DELTA_PAIR {
  S16 x;
  S16 y;
};
template <U32 N>
struct TRACK_OLD {
  U16 u16Count;
  U16 u16FirstDelta;
  U32 u32DateTime;
  POINT ptFirst;
  POINT ptLast;
  TRACK_DELTA_PAIR aDelta[N];
  char sName[20];
};
typedef TRACK_OLD<NAV_TRACK_V1_DELTAS> TRACK_V1;
typedef TRACK_OLD<NAV_TRACK_V2_DELTAS> TRACK_V2;
static_assert(sizeof(TRACK_V1) == 2840 && sizeof(TRACK_V2) == 8040, "old track records");
struct ROUTE_V1 {
  U32 u32CountBits;
  U32 u32DateTime;
  U16 anWaypoint[NAV_ROUTE_V1_POINTS];
  char sName[20];
};
static_assert(sizeof(ROUTE_V1) == 68, "an old route is 68 bytes");

// The record sizes (header included) of the current versions.
constexpr U16 NAV_DATA_WAYPOINT_SIZE = 36;
constexpr U16 NAV_DATA_ROUTE_SIZE = 136;
constexpr U16 NAV_DATA_STERNIX_SIZE = 3080;
constexpr U16 NAV_DATA_TRACK_V2_SIZE = 8048;
constexpr U32 NAV_DATA_TRACK_FILE_SIZE = 8 + sizeof(TRACK);

// A header followed by its current record, in host order, converted in
// place to the file form; another kind converts only size and index.
void T_NAV_DATA_vHostToBigEndian(void* pvHeaderAndRecord);
// Header and record (possibly apart) from the file form to host order by
// kind and version; a record it cannot take sets the header's u8Type to 0.
void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* pHeader, void* pvRecord);
// The unit-link form of a waypoint slot (kind 2) or current route (kind 3):
// the body alone; a free waypoint slot passes unconverted.
void T_NAV_DATA_vGNDHostToBigEndian(U8 u8Type, void* pvRecord);
void T_NAV_DATA_vGNDBigEndianToHost(U8 u8Version, U8 u8Type, void* pvRecord);
// Reads the record behind the header just read from the file: a new record
// (H_MEMORY_vFree) in host order, the header converted too; null for a
// record the card reader does not take or a short read.
void* T_NAV_DATA_pvReadItem(FILE* pFile, NAV_DATA_STRUCTURE_HEADER* pHeader);
// TRUE when the last T_NAV_DATA_pvReadItem gave null for a record it read
// whole and refused (a count or status it cannot take): the file goes on
// after it. FALSE when the record could not be read at all.
BOOLEAN T_NAV_DATA_bLastItemRefused(void);
// Writes the current version of the source (header then record, host
// order) to the destination: the current size, 0 for a track or an
// unknown kind.
S32 T_NAV_DATA_nConvertRecord(NAV_DATA_STRUCTURE_HEADER* pDstHeader, void* pvDst, const void* pvSrcHeaderAndRecord);
void vConvertV2ToV3Track(const TRACK_V2* pOld, TRACK* pNew);
void vConvertV1ToV3Track(const TRACK_V1* pOld, TRACK* pNew);
// The icon of old "WS" waypoints, and the flags of slots whose flash file
// is of an old version.
void T_NAV_DATA_vFixBadStayvoIcon(U16 u16Slot, U32 u32FileVersion, WAYPOINT* pWaypoint);
void T_NAV_DATA_vRewriteFlaggedWaypoints(WAYPOINT* pTable);
