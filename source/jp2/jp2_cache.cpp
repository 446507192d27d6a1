// The read-data object and the codestream cache.
#include "source/jp2/jp2_cache.h"

#include <string.h>

int JP2_Read_Data_New(JP2_Read_Data** out, JP2_Memory* mem, JP2_Read_Func read, long param) {
  JP2_Read_Data* data = (JP2_Read_Data*)JP2_Memory_Alloc(mem, (long)sizeof(JP2_Read_Data));
  *out = data;
  if (data == nullptr) return JP2_ERR_NO_MEMORY;
  // The creator holds the first reference.
  data->read = read, data->param = param, data->refs = 1;
  return 0;
}

// A zero or negative result from the callback reads as nothing. More bytes than asked are capped
// at count.
U32 JP2_Read_Data_Array(JP2_Read_Data* data, U8* dest, U32 pos, U32 count) {
  if (data == nullptr || data->read == nullptr || count == 0) return 0;
  const long got = data->read(dest, pos, count, data->param);
  if (got <= 0) return 0;
  return (unsigned long)got > count ? count : (U32)got;
}

void JP2_Read_Data_Add_Ref(JP2_Read_Data* data) { data->refs++; }

// While other references remain, only the caller's pointer is cleared.
int JP2_Read_Data_Delete(JP2_Read_Data** data, JP2_Memory* mem) {
  if (*data == nullptr) return 0;
  if (--(*data)->refs > 0) {
    *data = nullptr;
    return 0;
  }
  return JP2_Memory_Free(mem, (void**)data);
}

namespace {

// The index of the block holding the last known byte; 0 when nothing is known.
U32 LastBlock(const JP2_Cache* c) { return c->known == 0 ? 0 : (c->known - 1) / c->blockSize; }

// Bytes block b holds, from the known size alone.
U32 Held(const JP2_Cache* c, U32 b) {
  if (c->known == 0 || b >= c->capacity || c->blocks[b] == nullptr) return 0;
  const U32 last = LastBlock(c);
  if (b < last) return c->blockSize;
  if (b == last) return (c->known - 1) % c->blockSize + 1;
  return 0;
}

void Release(JP2_Cache* c, U32 b) {
  if (c->blocks[b] != nullptr) (void)JP2_Memory_Free(c->mem, (void**)&c->blocks[b]);
}

// Makes the first want bytes of block b available where the source has them.
int FillBlock(JP2_Cache* c, U32 b, U32 want) {
  // Only the missing tail from h is read. known grows to the furthest byte read.
  const U32 h = Held(c, b);
  if (h >= want) return 0;
  if (c->blocks[b] == nullptr) {
    c->blocks[b] = (U8*)JP2_Memory_Alloc(c->mem, (long)c->blockSize);
    if (c->blocks[b] == nullptr) return JP2_ERR_NO_MEMORY;
  }
  const U32 start = b * c->blockSize + h;
  const U32 got = JP2_Read_Data_Array(c->source, c->blocks[b] + h, start, want - h);
  const U32 last = LastBlock(c);
  if (got < want - h && c->known != 0 && b < last) {
    // A block before the last one must be whole: read it afresh next time.
    Release(c, b);
    return 0;
  }
  // Frees a block past the known end that got nothing, including any block other than 0 while
  // nothing is known.
  if (got == 0 && ((c->known != 0 && b > last) || (c->known == 0 && b > 0))) {
    Release(c, b);
    return 0;
  }
  if (got > 0 && start + got > c->known) c->known = start + got;
  return 0;
}

// Makes bytes o to o+n-1 of block b available, never reading across a gap.
int FillRequired(JP2_Cache* c, U32 b, U32 o, U32 n) {
  if (c->source == nullptr) return 0;
  const U32 last = LastBlock(c);
  if (c->known != 0 && b < last) return FillBlock(c, b, c->blockSize);
  if (b == last || (c->known == 0 && b == 0)) return FillBlock(c, b, o + n);
  // Before a block past the last one is read, the last block is completed. If the source ends
  // inside it, nothing further is read.
  if (c->known % c->blockSize != 0) {
    const int err = FillBlock(c, last, c->blockSize);
    if (err != 0) return err;
    if (Held(c, last) < c->blockSize) return 0;  // the source ends inside it
  }
  return FillBlock(c, b, o + n);
}

// Grows the block table to cover block e. On failure the old table stays.
int GrowTable(JP2_Cache* c, U32 e) {
  if (e < c->capacity) return 0;
  // Rounds up past e to the next multiple of 32 (e=40 gives 64). New entries are null.
  const U32 entries = e == 0 ? 1 : e / 32 * 32 + 32;
  U8** table = (U8**)JP2_Memory_Alloc(c->mem, (long)(entries * sizeof(U8*)));
  if (table == nullptr) return JP2_ERR_NO_MEMORY;
  if (c->capacity > 0) memcpy(table, c->blocks, c->capacity * sizeof(U8*));
  memset(table + c->capacity, 0, (entries - c->capacity) * sizeof(U8*));
  if (c->blocks != nullptr) (void)JP2_Memory_Free(c->mem, (void**)&c->blocks);
  c->blocks = table, c->capacity = entries;
  return 0;
}

}  // namespace

int JP2_Cache_New(JP2_Cache** out, JP2_Memory* mem, JP2_Read_Data* source, int style, U32 blockSize) {
  *out = nullptr;
  if (style == JP2_CACHE_EXTERNAL) return JP2_ERR_INTERNAL;
  JP2_Cache* c = (JP2_Cache*)JP2_Memory_Alloc(mem, (long)sizeof(JP2_Cache));
  if (c == nullptr) return JP2_ERR_NO_MEMORY;
  memset(c, 0, sizeof *c);
  c->mem = mem, c->source = source, c->style = style == JP2_CACHE_DIRECT ? 0 : 1;
  // A block size of 0 means 1024 bytes.
  c->blockSize = blockSize == 0 ? 1024 : blockSize;
  *out = c;
  return 0;
}

// Copies block by block and stops at the first block that comes up short. got counts the bytes
// copied, including those copied before an error. Example: pos 1000, count 100, blockSize 1024
// gives 24 bytes from block 0, then 76 from block 1.
int JP2_Cache_Read(JP2_Cache* c, U32 pos, U32 count, U32* got, U8* dest) {
  *got = 0;
  if (count == 0) return 0;
  if (c->style == JP2_CACHE_DIRECT) {
    *got = JP2_Read_Data_Array(c->source, dest, pos, count);
    return 0;
  }
  // Positions past 4 GiB do not exist: the read stops at the last byte.
  if (pos + count < pos) count = 0xFFFFFFFFu - pos + 1;
  if (count == 0) return 0;
  // The table must cover the request's last block before any block is filled.
  int err = GrowTable(c, (U32)(((U64)pos + count - 1) / c->blockSize));
  if (err != 0) return err;
  U32 b = pos / c->blockSize, o = pos % c->blockSize, left = count;
  for (;;) {
    const U32 chunk = c->blockSize - o < left ? c->blockSize - o : left;
    err = FillRequired(c, b, o, chunk);
    if (err != 0) break;
    const U32 held = Held(c, b);
    const U32 n = o >= held ? 0 : (held - o < chunk ? held - o : chunk);
    if (n > 0) memcpy(dest + (count - left), c->blocks[b] + o, n);
    left -= n;
    if (n < chunk || left == 0) break;
    b++, o = 0;
  }
  *got = count - left;
  return err;
}

int JP2_Cache_Read_UChar(JP2_Cache* c, U32 pos, U8* value) {
  U32 got;
  const int err = JP2_Cache_Read(c, pos, 1, &got, value);
  if (err != 0) return err;
  // A short read becomes JP2_ERR_SHORT_FIELD, so the end of the data can be told apart from other
  // errors.
  return got < 1 ? JP2_ERR_SHORT_FIELD : 0;
}

int JP2_Cache_Read_UShort(JP2_Cache* c, U32 pos, U16* value) {
  U8 b[2];
  U32 got;
  const int err = JP2_Cache_Read(c, pos, 2, &got, b);
  if (err != 0) return err;
  if (got < 2) return JP2_ERR_SHORT_FIELD;
  *value = (U16)(b[0] << 8 | b[1]);
  return 0;
}

int JP2_Cache_Read_ULong(JP2_Cache* c, U32 pos, U32* value) {
  U8 b[4];
  U32 got;
  const int err = JP2_Cache_Read(c, pos, 4, &got, b);
  if (err != 0) return err;
  if (got < 4) return JP2_ERR_SHORT_FIELD;
  *value = (U32)b[0] << 24 | (U32)b[1] << 16 | (U32)b[2] << 8 | b[3];
  return 0;
}

U32 JP2_Cache_Get_Size(const JP2_Cache* c) { return c == nullptr ? 0 : c->known; }

int JP2_Cache_Get_Style(const JP2_Cache* c) { return c == nullptr ? 1 : c->style; }

// Only shrinks. Example: newSize 1500, blockSize 1024 keeps blocks 0–1 and frees the rest. Block 1
// keeps its memory, but only 476 bytes of it count.
int JP2_Cache_Resize(JP2_Cache* c, U32 newSize) {
  if (c == nullptr || c->style == JP2_CACHE_DIRECT || newSize == 0 || newSize >= c->known) return 0;
  const U32 keep = (newSize - 1) / c->blockSize;
  for (U32 b = LastBlock(c); b > keep; b--)
    if (b < c->capacity) Release(c, b);
  c->known = newSize;
  return 0;
}

int JP2_Cache_Empty(JP2_Cache* c) {
  if (c == nullptr || c->known == 0) return 0;
  // The block table stays allocated for reuse.
  for (U32 b = 0; b < c->capacity; b++) Release(c, b);
  c->known = 0;
  return 0;
}

int JP2_Cache_Delete(JP2_Cache** cache) {
  JP2_Cache* c = *cache;
  if (c == nullptr) return 0;
  // Stops at the first failed free, leaving the remaining blocks allocated.
  for (U32 b = 0; b < c->capacity; b++)
    if (c->blocks[b] != nullptr) {
      const int err = JP2_Memory_Free(c->mem, (void**)&c->blocks[b]);
      if (err != 0) return err;
    }
  if (c->blocks != nullptr) {
    const int err = JP2_Memory_Free(c->mem, (void**)&c->blocks);
    if (err != 0) return err;
  }
  return JP2_Memory_Free(c->mem, (void**)cache);
}
