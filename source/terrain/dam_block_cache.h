// The block cache of decompressed tile blocks and the load buffer of
// compressed block data. One instance of each.
#pragma once

#include "source/base/types.h"

enum DAM_BLOCK_STATE : S32 {
  DAM_BLOCK_UNUSABLE = 0,  // only the null block
  DAM_BLOCK_TO_LOAD = 1,   // the bytes are not valid
  DAM_BLOCK_LOADING = 2,   // being loaded, or failed to load
  DAM_BLOCK_READY = 3,
};

struct DamBlockEntry {
  S32 number;  // entry number; -1 for the null block
  DamBlockEntry* next;
  DamBlockEntry* prev;
  U8* bytes;
  S32* owner;  // the owning tile's block-slot table
  S16 blockNo;  // block number in the tile
  S32 state;
};

struct DamBlockCache {
  U8* memory;
  BOOLEAN ownsMemory;
  DamBlockEntry* entries;
  S32* freeList;
  S32 size;
  S32 blockSize;
  S32 taken;
  S32 inUse;
  DamBlockEntry current;  // head of the blocks used in this refinement
  DamBlockEntry earlier;  // head of the blocks used before
};

extern DamBlockCache gBlockCache;
extern DamBlockEntry gNullBlock;

// Sets up count blocks of blockSize bytes over memory (null: allocated and
// owned). Result count x blockSize, 0 when an allocation failed.
S32 InitBlockCache(S32 count, S32 blockSize, void* memory);
void ReleaseBlockCache(void);
// The caller's buffer (not owned) or an allocated one of size bytes.
BOOLEAN InitLoadBuffer(S32 size, void* buffer);
void ReleaseLoadBuffer(void);
U8* DamLoadBuffer_Ptr(void);
S32 DamLoadBuffer_Size(void);
// The cache entry of block blockNo of a tile whose slot table is pSlots
// (entry number or -1 per block): hands out the next free entry (state to
// load) when the tile has none, the null block when none is left; a ready
// block used again moves to the end of the current list.
DamBlockEntry* BlockCache_GetBlock(S32* pSlots, S16 blockNo);
// Blocks in use (GetLoadedBlocks).
S32 GetLoadedBlocks(void);
// The blocks of the current refinement join the earlier ones.
void BlockCache_BeginNewRefinement(void);
