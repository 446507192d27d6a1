// The private heap. A block header is {link, size}: the link is the next
// free block as a unit index into the buffer (plus one; 0 is the sentinel
// outside the buffer), so the header stays 8 bytes on any host.
#include "source/lakechart/cl_heap.h"

#include <unistd.h>

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

namespace {

// A free block's size counts its header: a block of size 4 offers 24 bytes to the caller.
struct Header {
  U32 link;  // 0: the sentinel; k: unit k - 1 of the buffer; NULL_LINK: none
  U32 size;  // units, header included
};
static_assert(sizeof(Header) == CL_HEAP_UNIT, "one unit");

constexpr U32 NULL_LINK = 0xFFFFFFFFu;

// heap is non-null only while a buffer is lent. freep is where the next search starts and where
// the last release left off. base is the zero-size sentinel kept in the circle so the list is
// never empty.
U8* heap = nullptr;
U8* heapStart = nullptr;
U8* heapEnd = nullptr;
U32 heapSize = 0;
Header base = {0, 0};
Header* freep = nullptr;
// Units now in use, and the most ever in use at once.
U32 unNumAllocUnits = 0;
U32 ulMaxUnitsAllocated = 0;

// Reports the message, then calls the reset, which is declared not to return.
[[noreturn]] void Fatal(const char* text) {
  ERROR_error("ClMalloc", __LINE__, text);
  U_RESET_vReset();
}

// The block a link names; null for a null or out-of-range link.
Header* Next(const Header* p) {
  if (p->link == 0) return &base;
  if (p->link == NULL_LINK || p->link > heapSize) return nullptr;
  // Link k names unit k - 1: a block 16 bytes into the buffer has link 3.
  return (Header*)(heapStart + (size_t)(p->link - 1) * CL_HEAP_UNIT);
}

void SetNext(Header* p, const Header* q) {
  if (q == &base) {
    p->link = 0;
  } else if (q == nullptr) {
    p->link = NULL_LINK;
  } else {
    p->link = (U32)(((const U8*)q - heapStart) / CL_HEAP_UNIT) + 1;
  }
}

// Address order with the sentinel below every block.
uintptr_t Order(const Header* p) { return p == &base ? 0 : (uintptr_t)p; }

bool InHeap(const Header* p) { return (const U8*)p >= heapStart && (const U8*)p < heapEnd; }

void EmptyCircle() {
  base.link = 0;
  base.size = 0;
  freep = &base;
}

}  // namespace

void ClDumpFreeList(void) {
  if (heap == nullptr) PLATFORM_vTrace("Heap does not exist.");
  PLATFORM_vTrace("Header Size: %ld", (long)sizeof(Header));
  PLATFORM_vTrace("Heap Size: %ld units\t%ld bytes", (long)heapSize, (long)heapSize * CL_HEAP_UNIT);
  PLATFORM_vTrace("Heap Start: %p", (void*)heapStart);
  PLATFORM_vTrace("Heap End: %p", (void*)(heapEnd > heapStart ? heapEnd - 1 : heapStart));
  PLATFORM_vTrace("cl_malloc Search Start:\t%p", freep != nullptr ? (void*)Next(freep) : nullptr);
  PLATFORM_vTrace("cl_malloc Search End:\t%p", (void*)freep);
  PLATFORM_vTrace("Free List\n----------\n");
  long index = 1;
  // Walks from the sentinel; a null or outside link, or more steps than the heap has units, ends
  // the dump.
  for (Header* p = Next(&base); p != &base; p = Next(p), index++) {
    if (p == nullptr) {
      PLATFORM_vTrace("Free list pointer is NULL");
      break;
    }
    if (!InHeap(p)) {
      PLATFORM_vTrace("Free list pointer is INVALID - %p", (void*)p);
      break;
    }
    PLATFORM_vTrace("Index:%ld \tStart:%p \tLast:%ld \tsize:%ld \tbytes:%ld \tNext:%p", index, (void*)p,
                    (long)((uintptr_t)p + (uintptr_t)p->size * CL_HEAP_UNIT - 1), (long)p->size,
                    (long)p->size * CL_HEAP_UNIT, (void*)Next(p));
    if (index > (long)heapSize) break;  // a circle that never comes back
  }
  // Pauses two seconds after the dump.
  sleep(2);
}

void cl_free(void* ptr) {
  if (heap == nullptr) Fatal("Heap ptr is NULL");
  if (ptr == nullptr) Fatal("ptr is NULL");
  // ptr must be an address cl_malloc returned; the header one unit below it gives the size.
  Header* bp = (Header*)ptr - 1;
  if (freep == nullptr) EmptyCircle();
  unNumAllocUnits -= bp->size;
  Header* p = freep;
  for (;;) {
    Header* n = Next(p);
    if (n == nullptr) Fatal("null ptr in free list");
    // A block already on the list is left as it is.
    if (p == bp || n == bp) return;
    // bp lies between p and its successor in address order. Or p is the highest block and n the
    // lowest, with the sentinel counting as address 0, and bp lies beyond either end of that wrap.
    if (Order(bp) > Order(p) && Order(bp) < Order(n)) break;
    if (Order(p) >= Order(n) && (Order(bp) > Order(p) || Order(bp) < Order(n))) break;
    p = n;
  }
  Header* n = Next(p);
  // Merges with the free block just above when the two touch; the sentinel is never merged.
  if (n != &base && (U8*)bp + (size_t)bp->size * CL_HEAP_UNIT == (U8*)n) {
    bp->size += n->size;
    SetNext(bp, Next(n));
  } else {
    SetNext(bp, n);
  }
  if (p != &base && (U8*)p + (size_t)p->size * CL_HEAP_UNIT == (U8*)bp) {
    p->size += bp->size;
    SetNext(p, Next(bp));
  } else {
    SetNext(p, bp);
  }
  // The next search starts from the block before the one released.
  freep = p;
}

void* cl_malloc(int n) {
  if (heap == nullptr) Fatal("Heap ptr is NULL");
  if (n == 0) Fatal("request 0 bytes");
  if (n < 0) return nullptr;
  // Whole units plus one for the header: 20 bytes give 3 + 1 = 4 units, 32 bytes.
  U32 units = (U32)(((U64)n + 7) / 8 + 1);
  if (units > heapSize) return nullptr;
  if (freep == nullptr) EmptyCircle();
  Header* prev = freep;
  Header* p = Next(prev);
  for (;;) {
    if (p == nullptr) {
      ClDumpFreeList();
      Fatal("null ptr in free list");
    }
    if (p->size >= units) break;
    // Next fit: a full circle back to freep without a large enough block is fatal.
    if (p == freep) {
      ClDumpFreeList();
      Fatal("wrapped around free list");
    }
    prev = p;
    p = Next(p);
  }
  // An exact fit is unlinked. A larger block gives away its tail, so its own header and link stay
  // on the list unchanged.
  if (p->size == units) {
    SetNext(prev, Next(p));
  } else {
    p->size -= units;
    p = (Header*)((U8*)p + (size_t)p->size * CL_HEAP_UNIT);
    p->size = units;
  }
  if (!InHeap(p) || (U8*)p + (size_t)units * CL_HEAP_UNIT > heapEnd) {
    ClDumpFreeList();
    Fatal("invalid ptr free list");
  }
  // The next search resumes here.
  freep = prev;
  unNumAllocUnits += units;
  if (unNumAllocUnits > ulMaxUnitsAllocated) ulMaxUnitsAllocated = unNumAllocUnits;
  return p + 1;
}

void* limnora_malloc(int n) { return cl_malloc(n); }

CL_BOOL ClSetHeap(void* buffer, U32 size) {
  if (buffer == nullptr || size <= 15 || heap != nullptr) return 0;
  heap = heapStart = (U8*)buffer;
  heapEnd = heapStart + size;
  // Bytes past the last whole unit go unused: 1000 bytes give 125 units.
  heapSize = size / CL_HEAP_UNIT;
  EmptyCircle();
  // The whole buffer becomes one block, released into the empty circle to seed the free list.
  Header* whole = (Header*)heapStart;
  whole->size = heapSize;
  unNumAllocUnits = heapSize;  // the release path takes it off again
  cl_free(whole + 1);
  unNumAllocUnits = 0;
  return 1;
}

CL_BOOL ClReleaseHeap(void** buffer) {
  if (buffer != nullptr) *buffer = heap;
  // The sentinel is reset so no free-list entry points into the returned buffer.
  EmptyCircle();
  heap = nullptr;
  heapStart = heapEnd = nullptr;
  heapSize = 0;
  unNumAllocUnits = 0;
  return 1;
}

// 125 units with none allocated give 124 x 8 = 992 bytes.
int ClFreeMemorySize(void) { return ((int)heapSize - (int)unNumAllocUnits - 1) * CL_HEAP_UNIT; }

CL_BOOL cl_chkmalloc(int n) { return n >= 0 && (U64)heapSize >= ((U64)n + 7) / 8 + 1; }

U32 ClHeapMaxUnitsAllocated(void) { return ulMaxUnitsAllocated; }

int ClLargestFreeBlock(void) {
  if (heap == nullptr || freep == nullptr) return 0;
  U32 largest = 0;
  U32 count = 0;
  // The step count stops the walk on a damaged circle.
  for (Header* p = Next(&base); p != nullptr && p != &base && count <= heapSize; p = Next(p), count++) {
    if (p->size > largest) largest = p->size;
  }
  // A block of L units holds (L - 1) x 8 bytes, and cl_malloc asks for at most L units for that
  // many.
  return largest == 0 ? 0 : (int)(largest - 1) * CL_HEAP_UNIT;
}

void* cl_malloc_checked(S64 n) {
  // The next-fit search visits every free block, so a request no larger than the largest one finds
  // a block instead of reaching the fatal end of the search.
  if (n <= 0 || n > ClLargestFreeBlock()) return nullptr;
  return cl_malloc((int)n);
}
