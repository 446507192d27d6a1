// The decoder's source: the read callback behind a reference-counted
// read-data object, and the codestream cache in front of it.
//
// The cache keeps the source in blocks of S bytes (block b holds positions
// b*S to (b+1)*S-1) and reads each block from the source at most once. Its
// known size is the end of the data read so far; every block before the
// last known one is either absent or full, so the cache never reads across
// a gap. Style 0 keeps nothing and hands every read to the callback.
// Multi-byte values are read most significant byte first.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_memory.h"

// Delivers up to count bytes of the source from position pos into dest;
// fewer at its end, 0 when nothing can be read.
typedef long (*JP2_Read_Func)(U8* dest, U32 pos, U32 count, long param);

struct JP2_Read_Data {
  JP2_Read_Func read;
  long param;
  S32 refs;
};

int JP2_Read_Data_New(JP2_Read_Data** out, JP2_Memory* mem, JP2_Read_Func read, long param);
// The count delivered (0 without a callback).
U32 JP2_Read_Data_Array(JP2_Read_Data* data, U8* dest, U32 pos, U32 count);
void JP2_Read_Data_Add_Ref(JP2_Read_Data* data);
int JP2_Read_Data_Delete(JP2_Read_Data** data, JP2_Memory* mem);

enum { JP2_CACHE_DIRECT = 0, JP2_CACHE_MEMORY = 1, JP2_CACHE_EXTERNAL = 2 };

struct JP2_Cache {
  JP2_Memory* mem;
  JP2_Read_Data* source;
  int style;
  U32 blockSize;
  U32 known;     // end of the data read so far
  U8** blocks;   // style 1: one S-byte block per entry, null while absent
  U32 capacity;  // entries of the block table
};

// Style 2 (an external block store) is not part of the decoder: −100.
int JP2_Cache_New(JP2_Cache** out, JP2_Memory* mem, JP2_Read_Data* source, int style, U32 blockSize);
// Copies up to count bytes from pos; *got tells how many (short at the end
// of the source, which is no error).
int JP2_Cache_Read(JP2_Cache* cache, U32 pos, U32 count, U32* got, U8* dest);
// −2 when fewer bytes than the value's width could be read.
int JP2_Cache_Read_UChar(JP2_Cache* cache, U32 pos, U8* value);
int JP2_Cache_Read_UShort(JP2_Cache* cache, U32 pos, U16* value);
int JP2_Cache_Read_ULong(JP2_Cache* cache, U32 pos, U32* value);
U32 JP2_Cache_Get_Size(const JP2_Cache* cache);
int JP2_Cache_Get_Style(const JP2_Cache* cache);
// Shortens the cached data to newSize (never lengthens it).
int JP2_Cache_Resize(JP2_Cache* cache, U32 newSize);
int JP2_Cache_Empty(JP2_Cache* cache);
int JP2_Cache_Delete(JP2_Cache** cache);
