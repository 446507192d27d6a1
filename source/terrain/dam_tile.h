// A loaded terrain tile: its header, its two triangle trees, the table of
// its blocks in the block cache, stages, validity map and corner water
// levels, and the shared table of unit normals.
#pragma once

#include <stdio.h>

#include "source/base/types.h"
#include "source/terrain/dam_tree.h"

struct DamBlockEntry;

constexpr int DAM_TILE_HEADER = 192;
constexpr int DAM_MAX_BLOCKS = 1024;
constexpr int DAM_MAX_LEVELS = 23;
constexpr int DAM_RADII = 24;
constexpr int DAM_BLOCK_TMP = 16384;
constexpr int DAM_VALMAP_TMP = 32768;

struct DamHeaderVertex {
  S32 x, y;
  float z;
};

struct DamStream {
  U32 offset, length;
  U16 size, coding;
};

struct DamTileHeader {
  U8 extents[40];
  double minZ, maxZ;
  DamHeaderVertex v[4];
  U16 gridSize;
  U8 levels;
  U8 normals;
  U16 normal[4];
  U16 blocks0, blocks1;
  U32 dataOffset;
  U16 blockSize;
  U8 blockFlags;
  U8 stages;
  U32 stageOffset;
  U32 auxOffset;
  DamStream rgb;
  U32 validOffset, validLength;
  DamStream hmap;
  float hmapLow, hmapHigh;
  U32 reserved;
  DamStream shade;
};

struct DamStage {
  S32 first0, spare0, count0, first1, spare1, count1, spare2;
};

struct DamTile {
  S32 index;
  S32 gridSize, levels;
  bool normals;
  S32 west, south, east, north, gridStep, minZ, maxZ, cx, cy, cz;
  DamTree tree[2];
  DamStage* stages;
  S32* stageState;
  S32 stageCount;
  S16 lastStage;
  S32 cachedBlocks;
  U32 dataOffset;
  U32* blockOffsets;
  U8 blockFlags;
  S32 blockSize;
  S32 blockCount;
  S32 slot[DAM_MAX_BLOCKS];  // cache entry per block, -1 when none
  U8* validity;
  S32 radius[DAM_RADII];
  long texture;
  DamStream rgb, hmap, shade;
  U32 validOffset, validLength;
  float hmapLow, hmapHigh;
};

// The load-block callback: tile index, block → 0 or an error code.
typedef S32 (*DamLoadBlockFunc)(S32 tile, S32 block);
extern DamLoadBlockFunc DamTile_sLoadBlockCallback;
extern float (*DamTile_sNormTable)[3];
extern U16* DamTile_sNormIdxBuffer;
extern S32 DamTile_sNormIdxBufferSize;

void DamTile_DamTile(DamTile* tile, S32 index);
void DamTile_Destructor(DamTile* tile);
S32 DamTile_LoadDamData(DamTile* tile, const char* file, U32 base, S32 ratio, S32 west, S32 south, S32 east,
                        S32 north);
S32 DamTile_ReadTileHeader(const char* file, U32 base, DamTileHeader* header);
// Unpacks 192 header bytes.
void DamTile_UnpackHeader(const U8* bytes, DamTileHeader* header);
void DamTile_InitStageInfo(DamTile* tile, S32 count);
void DamTile_ReleaseStageInfo(DamTile* tile);
void DamTile_ReleaseTreeData(DamTile* tile);
S32 DoLoadStage(S32 tile, S32 stage);
S32 DamTile_ReleaseStage(DamTile* tile, S32 stage);
S32 DamTile_LoadBlock(DamTile* tile, S32 block);
S32 DoLoadBlock(S32 tile, S32 block);
void DamTile_DiscardBlock(DamBlockEntry* entry);
void DamTile_DiscardAllBlocks(DamTile* tile);
S32 DamTile_ReleaseUnusedBlocks(S32 count);
S32 DamTile_LoadValidityMap(DamTile* tile);
S32 DamTile_IsValidPoint(DamTile* tile, S32 x, S32 y);
void DamTile_ReleaseValidityMap(DamTile* tile);
void DamTile_LoadAuxiliaryData(DamTile* tile, FILE* file, U32 base, U32 offset);
void DamTile_LoadCornerWaterLevel(DamTile* tile, FILE* file, U32 offset);
void DamTile_SetRadii(DamTile* tile, S32 ratio);
S32 DamTile_GetHMapMinMax(DamTile* tile, float* low, float* high);
BOOLEAN DamTile_ResizeNormIdxBuffer(S32 size);
void DamTile_FreeNormIdxBuffer(void);
void DamTile_InitNormalsTable(void);
// The cache entry of a block when it is ready (state 3), made ready through
// the load-block callback when needed; null when it cannot be had.
DamBlockEntry* DamTile_GetReadyBlock(DamTile* tile, S32 block);
// A float height in 1/8 unit (NaN and out-of-range values held to the ends).
S32 DamTile_FloatToFixed(double v);
