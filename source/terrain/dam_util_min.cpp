/*
 * Holds the state the terrain code shares: a pool of equal-sized blocks handed out from a stack of
 * free entry numbers, the load buffer, and 512-step cosine and sine tables scaled by 64. Each
 * block in use sits in one of two circular doubly linked lists whose heads live in gBlockCache.
 * Take appends to the current list, BeginNewRefinement moves every current block behind the
 * earlier ones, and Touch brings a block back to the end of current, so what stays at the front of
 * earlier is the block unused the longest. Each Init call releases its earlier setup first.
 */
#include "source/terrain/dam_util_min.h"

#include <math.h>
#include <string.h>

#include "source/lsvc/lsvc.h"

DamBlockCache gBlockCache;
// Handed out when the cache is unset or has no free entry; with state 0 and number -1, Touch and
// Free leave it alone.
DamBlock gNullBlock = {-1, nullptr, nullptr, nullptr, nullptr, -1, 0, false};
U8* gLoadBuffer = nullptr;
S32 gLoadBufferSize = 0;
S32 cosTable[512];
S32 sinTable[512];

namespace {
bool s_bLoadBufferOwned = false;
bool s_bTablesDone = false;

void vListInit(DamBlock* head) {
  head->next = head;
  head->prev = head;
}
// The linked flag means an entry in neither list is left as it is.
void vUnlink(DamBlock* e) {
  if (!e->linked) return;
  e->prev->next = e->next;
  e->next->prev = e->prev;
  e->next = e->prev = nullptr;
  e->linked = false;
}
// Inserts just before the head, that is at the tail, so each list runs from oldest to newest.
void vAppend(DamBlock* head, DamBlock* e) {
  e->prev = head->prev;
  e->next = head;
  head->prev->next = e;
  head->prev = e;
  e->linked = true;
}
// Rounds to the nearest 1/64 with halves away from zero: 0.7071 becomes 45.25 and so 45, and
// -0.5/64 becomes -1.
S32 nRound64(double v) { return (S32)(v < 0 ? -floor(-v * 64.0 + 0.5) : floor(v * 64.0 + 0.5)); }
}  // namespace

// Memory passed in is used as given and never freed here; otherwise the pool is allocated and
// owned. Entry i's data starts at i * blockSize in the pool, and the free stack starts as 0, 1, 2
// ..., so the first Take hands out entry 0.
S32 InitBlockCache(S32 count, S32 blockSize, U8* memory) {
  ReleaseBlockCache();
  if (count <= 0 || blockSize <= 0) return 0;
  const size_t bytes = (size_t)count * (size_t)blockSize;
  U8* mem = memory;
  if (mem == nullptr) mem = static_cast<U8*>(H_MEMORY_pvMallocNoWait(bytes));
  if (mem == nullptr) return 0;
  DamBlock* entries = static_cast<DamBlock*>(H_MEMORY_pvMallocNoWait(sizeof(DamBlock) * (size_t)count));
  S32* freeList = static_cast<S32*>(H_MEMORY_pvMallocNoWait(sizeof(S32) * (size_t)count));
  if (entries == nullptr || freeList == nullptr) {
    H_MEMORY_vFree(entries);
    H_MEMORY_vFree(freeList);
    if (memory == nullptr) H_MEMORY_vFree(mem);
    return 0;
  }
  gBlockCache.memory = mem;
  gBlockCache.ownsMemory = memory == nullptr;
  gBlockCache.entries = entries;
  gBlockCache.freeList = freeList;
  gBlockCache.size = count;
  gBlockCache.blockSize = blockSize;
  for (S32 i = 0; i < count; i++) {
    entries[i] = DamBlock{i, nullptr, nullptr, mem + (size_t)i * (size_t)blockSize, nullptr, -1, 1, false};
    freeList[i] = i;
  }
  return (S32)bytes;
}

// The heads are pointed at themselves after the zeroing, leaving two empty lists that later
// appends can use.
void ReleaseBlockCache(void) {
  if (gBlockCache.ownsMemory) H_MEMORY_vFree(gBlockCache.memory);
  H_MEMORY_vFree(gBlockCache.entries);
  H_MEMORY_vFree(gBlockCache.freeList);
  memset(&gBlockCache, 0, sizeof gBlockCache);
  vListInit(&gBlockCache.current);
  vListInit(&gBlockCache.earlier);
}

// A caller's buffer is not owned and its size is stored as given; an own buffer is only allocated
// for a positive size.
BOOLEAN InitLoadBuffer(S32 size, U8* buffer) {
  ReleaseLoadBuffer();
  if (buffer != nullptr) {
    gLoadBuffer = buffer;
    gLoadBufferSize = size;
    return TRUE;
  }
  gLoadBuffer = size > 0 ? static_cast<U8*>(H_MEMORY_pvMallocNoWait((size_t)size)) : nullptr;
  gLoadBufferSize = gLoadBuffer != nullptr ? size : 0;
  s_bLoadBufferOwned = gLoadBuffer != nullptr;
  return gLoadBuffer != nullptr ? TRUE : FALSE;
}

void ReleaseLoadBuffer(void) {
  if (s_bLoadBufferOwned) H_MEMORY_vFree(gLoadBuffer);
  s_bLoadBufferOwned = false;
  gLoadBuffer = nullptr;
  gLoadBufferSize = 0;
}

void InitCosSinTables(void) {
  if (s_bTablesDone) return;
  // 512 steps per turn: index 128 is a quarter turn, with cos 0 and sin 64.
  for (int i = 0; i < 512; i++) {
    cosTable[i] = nRound64(cos(i * 2.0 * M_PI / 512.0));
    sinTable[i] = nRound64(sin(i * 2.0 * M_PI / 512.0));
  }
  s_bTablesDone = true;
}

// Heads still zero from static initialisation are made empty lists first. Entries leave from the
// front of current and join the tail of earlier, so earlier keeps older refinements' blocks ahead
// of the ones just used, each group in its order of use.
void BeginNewRefinement(void) {
  DamBlock* cur = &gBlockCache.current;
  if (cur->next == nullptr) vListInit(cur);
  if (gBlockCache.earlier.next == nullptr) vListInit(&gBlockCache.earlier);
  while (cur->next != cur) {
    DamBlock* e = cur->next;
    vUnlink(e);
    vAppend(&gBlockCache.earlier, e);
  }
}

// freeList works as a stack: slots from taken up hold free entry numbers, and the one at taken is
// handed out next. The block number is kept in an S16.
DamBlock* BlockCache_Take(DamTile* tile, S32 block) {
  if (gBlockCache.entries == nullptr || gBlockCache.taken >= gBlockCache.size) return &gNullBlock;
  if (gBlockCache.current.next == nullptr) vListInit(&gBlockCache.current);
  DamBlock* e = &gBlockCache.entries[gBlockCache.freeList[gBlockCache.taken]];
  gBlockCache.taken++;
  gBlockCache.inUse++;
  e->state = 1;
  e->owner = tile;
  e->block = (S16)block;
  vAppend(&gBlockCache.current, e);
  return e;
}

// Also pulls an entry out of the earlier list, marking it as used in this refinement; the last
// entry of current stays in place.
void BlockCache_Touch(DamBlock* e) {
  if (e == &gNullBlock || gBlockCache.current.prev == e) return;
  vUnlink(e);
  vAppend(&gBlockCache.current, e);
}

// The freed number goes back on top of the free stack, so it is the next one taken. Unlinked
// entries are refused, so a second free of one entry does not push it twice.
void BlockCache_Free(DamBlock* e) {
  if (e == &gNullBlock || gBlockCache.inUse <= 0 || !e->linked) return;
  vUnlink(e);
  gBlockCache.inUse--;
  gBlockCache.taken--;
  gBlockCache.freeList[gBlockCache.taken] = e->number;
  e->owner = nullptr;
  e->block = -1;
  e->state = 1;
}

// The entry is only looked at, not unlinked.
DamBlock* BlockCache_OldestUnused(void) {
  DamBlock* head = &gBlockCache.earlier;
  if (head->next == nullptr || head->next == head) return nullptr;
  return head->next;
}
