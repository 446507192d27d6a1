// The JPEG 2000 decoder's memory manager and the arithmetic it shares.
//
// Every byte of a decoder comes through one JP2_Memory: the caller's
// allocation and release callbacks (or the memory service's by default),
// with a reference count shared by every object of that decoder. Blocks
// carry a hidden prefix so that each one keeps the alignment of
// std::max_align_t. All functions return 0 or a negative decoder error.
#pragma once

#include <stddef.h>

#include "source/base/types.h"

// Error codes of the decoder (the ones its modules raise).
enum {
  JP2_ERR_NO_MEMORY = -1,
  JP2_ERR_SHORT_FIELD = -2,
  JP2_ERR_BAD_HANDLE = -4,
  JP2_ERR_NULL_POINTER = -5,
  JP2_ERR_COMPONENTS = -6,
  JP2_ERR_MALFORMED = -19,
  JP2_ERR_UNSUPPORTED = -35,
  JP2_ERR_READ = -50,
  JP2_ERR_INTERNAL = -100,
};

typedef void* (*JP2_Alloc_Func)(long size, long param);
typedef int (*JP2_Free_Func)(void* block, long param);

struct JP2_Memory {
  JP2_Alloc_Func alloc;
  long allocParam;
  JP2_Free_Func release;
  long releaseParam;
  S32 refs;
};

// The bytes ahead of every block handed out (its alignment).
constexpr size_t JP2_MEMORY_PREFIX = alignof(max_align_t);

int JP2_Memory_New(JP2_Memory** out, JP2_Alloc_Func alloc, long allocParam, JP2_Free_Func release, long releaseParam);
void JP2_Memory_Add_Ref(JP2_Memory* mem);
int JP2_Memory_Delete(JP2_Memory** mem);
// Null for a missing manager or callback, a size of 0 or below, or no memory.
void* JP2_Memory_Alloc(JP2_Memory* mem, long size);
// Releases *block (never null) and clears it.
int JP2_Memory_Free(JP2_Memory* mem, void** block);
// A block of newSize holding the old contents, the rest zeroed; null without
// change when newSize is 0 or not above oldSize. The old block is released
// whether or not the new one could be had.
void* JP2_Memory_Realloc(JP2_Memory* mem, void* old, long oldSize, long newSize);
// Rounds a size up to the alignment every piece of a shared block keeps.
void JP2_Memory_Align(size_t* value);

// The memory service's allocator and release. A request no partition can
// serve is answered with null (the memory service would end the program).
void* JP2_Memory_Default_Malloc(long size, long param);
int JP2_Memory_Default_Free(void* block, long param);

S32 JP2_Common_GCD(S32 a, S32 b);
S32 JP2_Common_LCM(S32 a, S32 b);
// 0 when the least significant byte comes first in memory, else 1.
int JP2_Common_Get_Native_Byte_Order(void);
int JP2_Common_SIMD_Support(void);

// One decomposition level of a tile-component as the wavelet synthesis sees
// it: the parities of its bounds and its split into low- and high-pass
// columns and rows.
struct JP2_Level_Size {
  U32 width, height, lines;
  U8 x0Odd, x1Odd, y0Odd, y1Odd;
  U32 lowWidth, highWidth, lowHeight, highHeight;
};
// Fills levels + 1 records (the last is the lowest resolution's size).
void JP2_Common_Calc_Widths_Heights(U32 width, U32 height, U32 x0, U32 y0, int levels, JP2_Level_Size* table);
