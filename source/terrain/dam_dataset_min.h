// What the tiles and the library interface ask of the dataset manager: the
// tile table of the open dataset (name, file, place in the file, extents,
// resolution ratio) and the tile objects loaded from it. This is the small
// table the tiles need; the descriptor reading fills it.
#pragma once

#include <stddef.h>

#include "source/base/types.h"

struct DamTile;

struct DamTileRecord {
  char name[16];
  char file[256];     // the tile file, a unit path
  U32 base;           // where the tile starts in it
  double west, south, east, north;  // dataset coordinates
  double minZ, maxZ;
  U16 gridSize;
  S32 resolutionRatio;
};

// Tiles of the open dataset (0 without one).
S32 DatasetMgr_GetTileNum(void);
const DamTileRecord* DatasetMgr_GetTileRecord(S32 index);
// The loaded tile, or null.
DamTile* DatasetMgr_GetTile(S32 index);
// The tile's file and base; false for a bad index.
bool DatasetMgr_GetTileFile(S32 index, char* path, size_t size, U32* base);
// Loads (0) or releases a tile; a tile that fails to load is destroyed and
// the error returned.
S32 DatasetMgr_LoadTile(S32 index);
void DatasetMgr_ReleaseTile(S32 index);
// The tile whose rectangle holds the dataset point, -1 when none.
S32 DatasetMgr_GetTileByPos(double x, double y);

// A table coordinate in 1/8 unit: its whole units times 8.
S32 DatasetMgr_Trunc8(double v);

// Fills the tile table (releasing every loaded tile first); count 0 closes it.
bool DatasetMgr_SetTiles(const DamTileRecord* records, S32 count);
