/*
 * Hands out fixed-size blocks carved from one memory area, in free-list order; taken only grows
 * until the cache is set up again. Each entry handed out is recorded in its tile's slot table and
 * joins the circular current list, where a ready block used again moves to the end. Starting a new
 * refinement splices the current list onto the end of the earlier list. The load buffer is a
 * separate single buffer.
 */
#include "source/terrain/dam_block_cache.h"

#include "source/lsvc/lsvc.h"

#include <cstring>

DamBlockCache gBlockCache;
// Returned when no entry is left; callers can tell it by its unusable state and its number of -1.
DamBlockEntry gNullBlock = {-1, nullptr, nullptr, nullptr, nullptr, 0, DAM_BLOCK_UNUSABLE};

namespace {

struct LoadBuffer {
  U8* data;
  S32 size;
  BOOLEAN owned;
};
LoadBuffer s_load;

void vEmptyList(DamBlockEntry* head) { head->next = head->prev = head; }
// A null link also counts as empty, since ReleaseBlockCache zeroes the list heads.
bool bListEmpty(const DamBlockEntry* head) { return head->next == head || head->next == nullptr; }
void vUnlink(DamBlockEntry* e) {
  e->prev->next = e->next;
  e->next->prev = e->prev;
  // Null links mark the entry as being in no list.
  e->next = e->prev = nullptr;
}
void vAppend(DamBlockEntry* head, DamBlockEntry* e) {
  e->prev = head->prev;
  e->next = head;
  head->prev->next = e;
  head->prev = e;
}

}  // namespace

S32 InitBlockCache(S32 count, S32 blockSize, void* memory) {
  // Releasing first lets a second setup free the arrays of the earlier one.
  ReleaseBlockCache();
  if (count <= 0 || blockSize <= 0) return 0;
  DamBlockCache& c = gBlockCache;
  const size_t bytes = (size_t)count * (size_t)blockSize;
  c.ownsMemory = memory == nullptr;
  c.memory = memory != nullptr ? (U8*)memory : (U8*)H_MEMORY_pvMallocNoWait(bytes);
  if (c.memory == nullptr) return 0;
  c.entries = (DamBlockEntry*)H_MEMORY_pvMallocNoWait((size_t)count * sizeof(DamBlockEntry));
  c.freeList = (S32*)H_MEMORY_pvMallocNoWait((size_t)count * sizeof(S32));
  // Release frees whichever parts were allocated, including owned memory, and zeroes the record.
  if (c.entries == nullptr || c.freeList == nullptr) {
    ReleaseBlockCache();
    return 0;
  }
  for (S32 i = 0; i < count; ++i) {
    c.entries[i] = DamBlockEntry{i, nullptr, nullptr, c.memory + (size_t)i * (size_t)blockSize, nullptr, 0,
                                 DAM_BLOCK_TO_LOAD};
    c.freeList[i] = i;
  }
  c.size = count;
  c.blockSize = blockSize;
  c.taken = 0;
  c.inUse = 0;
  vEmptyList(&c.current);
  vEmptyList(&c.earlier);
  // For example, 64 blocks of 4096 bytes give 262144.
  return (S32)bytes;
}

void ReleaseBlockCache(void) {
  DamBlockCache& c = gBlockCache;
  if (c.ownsMemory && c.memory != nullptr) H_MEMORY_vFree(c.memory);
  if (c.entries != nullptr) H_MEMORY_vFree(c.entries);
  if (c.freeList != nullptr) H_MEMORY_vFree(c.freeList);
  c = DamBlockCache{};
}

BOOLEAN InitLoadBuffer(S32 size, void* buffer) {
  ReleaseLoadBuffer();
  if (buffer != nullptr) {
    s_load = LoadBuffer{(U8*)buffer, size, FALSE};
    return TRUE;
  }
  U8* p = size > 0 ? (U8*)H_MEMORY_pvMallocNoWait((size_t)size) : nullptr;
  s_load = LoadBuffer{p, p != nullptr ? size : 0, (BOOLEAN)(p != nullptr ? TRUE : FALSE)};
  return p != nullptr ? TRUE : FALSE;
}

void ReleaseLoadBuffer(void) {
  if (s_load.owned && s_load.data != nullptr) H_MEMORY_vFree(s_load.data);
  s_load = LoadBuffer{};
}

U8* DamLoadBuffer_Ptr(void) { return s_load.data; }
S32 DamLoadBuffer_Size(void) { return s_load.size; }

DamBlockEntry* BlockCache_GetBlock(S32* pSlots, S16 blockNo) {
  DamBlockCache& c = gBlockCache;
  if (pSlots == nullptr || blockNo < 0) return &gNullBlock;
  // Holds an entry number or -1; any value outside the pool counts as no entry.
  const S32 slot = pSlots[blockNo];
  if (slot < 0 || slot >= c.size) {
    if (c.taken >= c.size) return &gNullBlock;
    DamBlockEntry* e = &c.entries[c.freeList[c.taken]];
    ++c.taken;
    ++c.inUse;
    e->state = DAM_BLOCK_TO_LOAD;
    e->owner = pSlots;
    e->blockNo = blockNo;
    vAppend(&c.current, e);
    pSlots[blockNo] = e->number;
    return e;
  }
  DamBlockEntry* e = &c.entries[slot];
  // Blocks still to load or loading keep their place, and a block already last is left alone.
  if (e->state == DAM_BLOCK_READY && c.current.prev != e) {
    // Unlinks the entry from whichever list holds it, current or earlier.
    if (e->next != nullptr) vUnlink(e);
    vAppend(&c.current, e);
  }
  return e;
}

S32 GetLoadedBlocks(void) { return gBlockCache.inUse; }

void BlockCache_BeginNewRefinement(void) {
  DamBlockCache& c = gBlockCache;
  if (c.entries == nullptr || bListEmpty(&c.current)) return;
  DamBlockEntry* first = c.current.next;
  DamBlockEntry* last = c.current.prev;
  // Splices first..last after the last entry of earlier in constant time; current is then emptied.
  first->prev = c.earlier.prev;
  c.earlier.prev->next = first;
  last->next = &c.earlier;
  c.earlier.prev = last;
  vEmptyList(&c.current);
}
