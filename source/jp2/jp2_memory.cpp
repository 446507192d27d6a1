// The decoder's memory manager, its default allocators and the shared
// arithmetic.
#include "source/jp2/jp2_memory.h"

#include <string.h>

#include "source/lsvc/lsvc.h"

namespace {

// The largest block the memory service's partitions hold: above it the
// waiting allocator would end the program, so such requests take the one
// that answers null.
constexpr long SERVICE_LARGEST = 960096;

}  // namespace

// The param argument is ignored, and a size of 0 or below yields null without calling the memory
// service at all.
void* JP2_Memory_Default_Malloc(long size, long /*param*/) {
  if (size <= 0) return nullptr;
  if (size > SERVICE_LARGEST) return H_MEMORY_pvMallocNoWait((size_t)size);
  return H_MEMORY_pvMalloc((size_t)size);
}

// The param argument is ignored and the result is 0 every time, whatever the service does.
int JP2_Memory_Default_Free(void* block, long /*param*/) {
  H_MEMORY_vFree(block);
  return 0;
}

int JP2_Memory_New(JP2_Memory** out, JP2_Alloc_Func alloc, long allocParam, JP2_Free_Func release, long releaseParam) {
  // Each missing callback is replaced together with its parameter, so a parameter meant for a
  // caller's callback is never passed to a default one.
  if (alloc == nullptr) alloc = JP2_Memory_Default_Malloc, allocParam = 0;
  if (release == nullptr) release = JP2_Memory_Default_Free, releaseParam = 0;
  // The manager record comes straight from the alloc callback, without the hidden prefix, so it
  // must go back through the release callback directly (as JP2_Memory_Delete does) and never
  // through JP2_Memory_Free.
  JP2_Memory* mem = (JP2_Memory*)alloc((long)sizeof(JP2_Memory), allocParam);
  *out = mem;
  // *out is already set, so on failure the caller holds null rather than a stale pointer.
  if (mem == nullptr) return JP2_ERR_NO_MEMORY;
  mem->alloc = alloc, mem->allocParam = allocParam;
  mem->release = release, mem->releaseParam = releaseParam;
  // The creator holds the first reference; each JP2_Memory_Add_Ref adds one and each
  // JP2_Memory_Delete drops one.
  mem->refs = 1;
  return 0;
}

void JP2_Memory_Add_Ref(JP2_Memory* mem) {
  if (mem != nullptr) mem->refs++;
}

int JP2_Memory_Delete(JP2_Memory** mem) {
  if (mem == nullptr || *mem == nullptr) return 0;
  // Only the call that brings the count to 0 releases the record; earlier calls just decrement it
  // and leave *mem as it was.
  if (--(*mem)->refs > 0) return 0;
  // The callback and its parameter are copied out first because the record that holds them is the
  // block being released.
  JP2_Free_Func release = (*mem)->release;
  const long param = (*mem)->releaseParam;
  void* record = *mem;
  *mem = nullptr;
  return release(record, param);
}

void* JP2_Memory_Alloc(JP2_Memory* mem, long size) {
  if (mem == nullptr || mem->alloc == nullptr || size <= 0) return nullptr;
  // Keeps size plus prefix within 0x7FFFFFFF so the long sum cannot overflow; with a 16-byte
  // prefix, anything above 0x7FFFFFEF is refused.
  if ((unsigned long)size > (unsigned long)(0x7FFFFFFFL - JP2_MEMORY_PREFIX)) return nullptr;
  U8* block = (U8*)mem->alloc(size + (long)JP2_MEMORY_PREFIX, mem->allocParam);
  // The caller gets the address just past the prefix, which JP2_Memory_Free steps back over.
  return block == nullptr ? nullptr : block + JP2_MEMORY_PREFIX;
}

int JP2_Memory_Free(JP2_Memory* mem, void** block) {
  // Valid only for blocks from JP2_Memory_Alloc: this recovers the address the alloc callback
  // returned.
  U8* p = (U8*)*block - JP2_MEMORY_PREFIX;
  *block = nullptr;
  return mem->release(p, mem->releaseParam);
}

void* JP2_Memory_Realloc(JP2_Memory* mem, void* old, long oldSize, long newSize) {
  // A request to shrink or keep the size returns null and leaves old untouched and still owned by
  // the caller.
  if (mem == nullptr || mem->alloc == nullptr || newSize <= 0 || newSize <= oldSize) return nullptr;
  U8* block = (U8*)JP2_Memory_Alloc(mem, newSize);
  if (block != nullptr) {
    long kept = 0;
    // With oldSize 8 and newSize 20, 8 bytes are copied and the remaining 12 zeroed; without an
    // old block all 20 are zeroed.
    if (old != nullptr && oldSize > 0) memcpy(block, old, (size_t)oldSize), kept = oldSize;
    memset(block + kept, 0, (size_t)(newSize - kept));
  }
  if (old != nullptr) (void)JP2_Memory_Free(mem, &old);
  return block;
}

// Rounds up to the next multiple of the platform's widest alignment: with 16, a value of 20
// becomes 32 and 32 stays 32.
void JP2_Memory_Align(size_t* value) {
  const size_t a = alignof(max_align_t);
  *value = (*value + a - 1) / a * a;
}

// Euclid's algorithm: (12, 18) steps to (18, 12), (12, 6) and (6, 0), giving 6; GCD(0, 0) is 0.
S32 JP2_Common_GCD(S32 a, S32 b) {
  while (b != 0) {
    const S32 r = a % b;
    a = b, b = r;
  }
  return a;
}

S32 JP2_Common_LCM(S32 a, S32 b) {
  const S32 g = JP2_Common_GCD(a, b);
  // Dividing before multiplying keeps the intermediate small: LCM(4, 6) is 4 / 2 * 6 = 12. g is 0
  // only when both inputs are 0.
  return g == 0 ? 0 : a / g * b;
}

int JP2_Common_Get_Native_Byte_Order(void) {
  const U16 probe = 1;
  U8 first;
  memcpy(&first, &probe, 1);
  // Reads the first byte in memory of a 16-bit 1, which holds the 1 only on a little-endian
  // machine.
  return first == 1 ? 0 : 1;
}

int JP2_Common_SIMD_Support(void) { return 0; }

void JP2_Common_Calc_Widths_Heights(U32 width, U32 height, U32 x0, U32 y0, int levels, JP2_Level_Size* table) {
  U32 y1 = y0 + height, x1 = x0 + width;
  for (int i = 0; i <= levels; i++) {
    JP2_Level_Size& r = table[i];
    const int rest = levels - i;
    r.width = x1 - x0, r.height = y1 - y0;
    // lines adds the rows between the last multiple of 2^rest at or below y0 and y0 itself; a
    // shift of 32 or more is avoided by taking y0 whole. With levels 2, i 0, y0 5 and height 10:
    // rest 2, lines = 10 + 5 % 4 = 11.
    r.lines = r.height + (rest >= 32 ? y0 : y0 % (1u << rest));
    r.x0Odd = x0 & 1, r.x1Odd = x1 & 1, r.y0Odd = y0 & 1, r.y1Odd = y1 & 1;
    // Annex B: the low-pass samples are the even positions of [x0, x1).
    r.lowWidth = (x1 + 1) / 2 - (x0 + 1) / 2, r.highWidth = x1 / 2 - x0 / 2;
    r.lowHeight = (y1 + 1) / 2 - (y0 + 1) / 2, r.highHeight = y1 / 2 - y0 / 2;
    // Each next level's bounds are the ceiling halves of these, so its width equals this level's
    // lowWidth: x0 3 and x1 10 give lowWidth 3 and highWidth 4, then bounds 2 and 5.
    x0 = (x0 + 1) / 2, x1 = (x1 + 1) / 2, y0 = (y0 + 1) / 2, y1 = (y1 + 1) / 2;
  }
}
