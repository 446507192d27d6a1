// The engine utilities the tiles, trees and camera are built on, in the
// small form they need: the block cache of decompressed tile blocks, the
// load buffer the texture streams are read into, and the angle tables.
// The full utilities (polyline resampling, strings) live beside them.
#pragma once

#include <stddef.h>

#include "source/base/types.h"

struct DamTile;

// One cache entry. state: 0 unusable (the null block), 1 to load, 2 being
// loaded or failed, 3 ready.
struct DamBlock {
  S32 number;
  DamBlock* next;
  DamBlock* prev;
  U8* data;
  DamTile* owner;
  S16 block;
  S32 state;
  bool linked;
};

struct DamBlockCache {
  U8* memory;
  bool ownsMemory;
  DamBlock* entries;
  S32* freeList;
  S32 size;
  S32 blockSize;
  S32 taken;
  S32 inUse;
  DamBlock current;  // head of the blocks used in this refinement, most recent last
  DamBlock earlier;  // head of the blocks used before
};

extern DamBlockCache gBlockCache;
extern DamBlock gNullBlock;
extern U8* gLoadBuffer;
extern S32 gLoadBufferSize;
extern S32 cosTable[512];
extern S32 sinTable[512];

// Bytes set up (count x block size), 0 when memory cannot be had.
S32 InitBlockCache(S32 count, S32 blockSize, U8* memory);
void ReleaseBlockCache(void);
BOOLEAN InitLoadBuffer(S32 size, U8* buffer);
void ReleaseLoadBuffer(void);
void InitCosSinTables(void);
// Moves the current refinement's blocks behind the earlier ones.
void BeginNewRefinement(void);
// The next free entry for block `block` of `tile`, marked to load and
// appended to the current list; the null block when none is left.
DamBlock* BlockCache_Take(DamTile* tile, S32 block);
// A used block moves to the end of the current list.
void BlockCache_Touch(DamBlock* entry);
// The entry goes back to the free entries (unlinked, state 1).
void BlockCache_Free(DamBlock* entry);
// The oldest block not used since the last BeginNewRefinement, or null.
DamBlock* BlockCache_OldestUnused(void);
