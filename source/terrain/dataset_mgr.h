// The dataset manager: one open terrain dataset, its descriptor ("DDS")
// header and tile tables, and the spatial queries on them.
#pragma once

#include "source/base/types.h"

constexpr S32 DAM_MAX_TILES = 16384;
constexpr S32 DAM_MAX_SUPERTILES = 4096;
constexpr S32 DAM_PATH_CHARS = 260;
constexpr S32 DAM_HEADER_BYTES = 112;
constexpr S32 DAM_TILE_RECORD_BYTES = 80;
constexpr S32 DAM_PLACEMENT_BYTES = 8;
constexpr S32 DAM_SUPERTILE_RECORD_BYTES = 64;
constexpr S32 DAM_EXTENTS_BYTES = 40;
constexpr S32 DAM_TILE_NAME_CHARS = 16;
constexpr S32 DAM_SUPERTILE_NAME_CHARS = 8;

struct DamExtents {
  U32 reserved0;
  U32 reserved1;
  F64 west;
  F64 south;
  F64 east;
  F64 north;
};

struct DamHeader {
  DamExtents extents;  // world coordinates
  char version[8];
  F64 originX;
  F64 originY;
  F32 zMin;
  F32 zMax;
  U32 reserved[2];
  F64 resolution;
  S32 tileCount;
  U16 format;
  U16 textureKinds;
  U16 superCols;
  U16 superRows;
  U32 tileRecordOffset;
  U32 placementOffset;
  U32 supertileOffset;
};

struct DamTileRecord {
  char name[DAM_TILE_NAME_CHARS];  // NUL-terminated within the field
  DamExtents extents;              // dataset coordinates
  F32 zMin;
  F32 zMax;
  F64 gridStep;
  U16 gridSize;
  U16 stages;
  S32 dataSize;
};

struct DamPlacement {
  U16 reserved;
  U16 supertile;
  U32 offset;
};

struct DamSupertileRecord {
  DamExtents extents;  // dataset coordinates
  char name[DAM_SUPERTILE_NAME_CHARS];
  F32 zMin;
  F32 zMax;
  U16 firstPart;
  U16 count;
  U32 firstBase;
};

// Extents in the engine's fixed point (3 fractional bits).
struct DamExtentsFix {
  S32 west, south, east, north, zMin, zMax;
  BOOLEAN computed;
};

struct DamRect {
  F64 west, south, east, north;
};

struct DatasetMgr {
  BOOLEAN open;
  char dataPath[DAM_PATH_CHARS + 1];
  S32 tileCount;
  DamTileRecord tiles[DAM_MAX_TILES];
  DamExtentsFix tilesFix[DAM_MAX_TILES];
  void* loaded[DAM_MAX_TILES];  // tile objects, null when not loaded
  S32 loadedCount;
  U8 headerBytes[DAM_HEADER_BYTES];
  DamHeader header;
  S32 originXFix;
  S32 originYFix;
  DamPlacement placements[DAM_MAX_TILES];
  DamSupertileRecord supertiles[DAM_MAX_SUPERTILES];
  DamExtentsFix supertilesFix[DAM_MAX_SUPERTILES];
  S32 supertileCount;
};

extern DatasetMgr gDatasetMgr;
extern char gDatasetFileName[DAM_PATH_CHARS];

void DatasetMgr_DatasetMgr(void);
void DatasetMgr_InitDatasetInfo(void);
void DatasetMgr_Destructor(void);
void DatasetMgr_CloseDataset(void);
// 1 when the descriptor at path was read and is sound, else 0 (closed).
S32 DatasetMgr_OpenDataset(const char* path);
// 1 and the header's extents of the descriptor at path, else 0.
S32 DatasetMgr_ReadDatasetBounds(const char* path, DamExtents* extents);
// The tile's file ("%s%s.dam" or the supertile's "%s%s.tdm") and the offset
// of its data there. FALSE for a tile outside the table.
BOOLEAN DatasetMgr_GetTileFileInfo(S32 tile, char* path, U32* offset);
S32 DatasetMgr_GetTileSuperTileId(S32 tile);
// The tile under a point in dataset coordinates, or -1.
S32 DatasetMgr_FindTileByPos(F64 x, F64 y);
// Mode 0: world coordinates, mode 1: dataset coordinates; -1 for another.
S32 DatasetMgr_GetTilesInRect(const DamRect* rect, S32 mode, S32* indices, S32 maximum);
void DatasetMgr_InitTileInfoFix(S32 tile);
void DatasetMgr_InitSupertileInfoFix(S32 supertile);
// Whether a dataset is open (its descriptor path is set).
BOOLEAN DatasetMgr_IsOpen(void);

// Decoding of the descriptor's records from their bytes.
void DamDecode_Extents(const U8* p, DamExtents* e);
void DamDecode_Header(const U8* p, DamHeader* h);
void DamDecode_TileRecord(const U8* p, DamTileRecord* t);
void DamDecode_Placement(const U8* p, DamPlacement* pl);
void DamDecode_SupertileRecord(const U8* p, DamSupertileRecord* s);
