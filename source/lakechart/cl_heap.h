// The lake-chart library's private heap: one buffer lent by the caller,
// handed out by a circular free list ordered by address, in units of 8
// bytes, with next-fit search and merging of neighbours on release. Running
// out of it or finding the list damaged is fatal.
#pragma once

#include "source/base/types.h"

typedef int CL_BOOL;

// Unit size in bytes; a block's header is one unit.
constexpr int CL_HEAP_UNIT = 8;

// Lends the buffer (false: null, 15 bytes or less, or a heap already lent).
CL_BOOL ClSetHeap(void* buffer, U32 size);
// Takes the buffer back (null when none was lent); blocks still allocated
// are forgotten. Always true.
CL_BOOL ClReleaseHeap(void** buffer);
// n bytes, or null when the request is larger than the whole heap. A
// request that fits the heap but finds no free block is fatal.
void* cl_malloc(int n);
void cl_free(void* p);
void* limnora_malloc(int n);
// Free bytes less one header; does not look at fragmentation.
int ClFreeMemorySize(void);
// True when n bytes are no larger than the whole heap, free or not.
CL_BOOL cl_chkmalloc(int n);
// Writes the heap's state and free list to the trace.
void ClDumpFreeList(void);
// Highest number of units ever allocated at once.
U32 ClHeapMaxUnitsAllocated(void);
// Bytes of the largest free block less its header: a request of at most
// this many bytes finds a block. Sizes read from a card are checked
// against it before cl_malloc.
int ClLargestFreeBlock(void);
// cl_malloc for a size that comes from a card: null (never fatal) when it
// is not positive or no free block holds it.
void* cl_malloc_checked(S64 n);
