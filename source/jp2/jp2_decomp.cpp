// The decoder object and its metadata box lists.
#include "source/jp2/jp2_decomp.h"

#include <string.h>

#include "source/jp2/jp2_file.h"
#include "source/jp2/jp2_format.h"
#include "source/jp2/jp2_scale.h"

// Counts the image's components. A count found in the file's boxes is used first. When that lookup
// reports none (0), the 16-bit value at byte 40 of the cache is taken instead. Either way the
// count must lie in 1..JP2_MAX_COMPONENTS, or JP2_ERR_COMPONENTS is returned with *count left 0.
int JP2_Codestream_Get_Number_Components(JP2_Cache* cache, int* count) {
  *count = 0;
  int n = 0;
  const int found = JP2_File_Get_Number_Components(cache, &n);
  if (found < 0) return found;
  if (found == 0) {
    U16 csiz = 0;
    const int err = JP2_Cache_Read_UShort(cache, 40, &csiz);
    if (err != 0) return err;
    n = csiz;
  }
  if (n < 1 || n > JP2_MAX_COMPONENTS) return JP2_ERR_COMPONENTS;
  *count = n;
  return 0;
}

int JP2_Decomp_New(JP2_Decomp** out, JP2_Cache* cache, JP2_Read_Data* source, JP2_Memory* mem) {
  *out = nullptr;
  int n = 0;
  int err = JP2_Codestream_Get_Number_Components(cache, &n);
  if (err != 0) return err;
  JP2_Decomp* d = (JP2_Decomp*)JP2_Memory_Alloc(mem, (long)sizeof(JP2_Decomp));
  if (d == nullptr) return JP2_ERR_NO_MEMORY;
  memset(d, 0, sizeof *d);
  d->mem = mem, d->cache = cache, d->source = source;
  err = JP2_Image_New(&d->image, mem, n);
  // If the bit reader fails, the image already made is deleted here, because the free below
  // releases only the decoder block.
  if (err == 0 && (err = JP2_Read_Bits_New(&d->bits, mem, cache)) != 0) (void)JP2_Image_Delete(&d->image, mem);
  if (err != 0) {
    (void)JP2_Memory_Free(mem, (void**)&d);
    return err;
  }
  // Only the UUID list keeps a 16-byte id per entry.
  for (int i = 0; i < JP2_META_LISTS; i++) JP2_File_Meta_Data_Init(&d->meta[i], i == JP2_META_UUID);
  JP2_File_CSpec_Init(&d->cspec);
  d->colour.capture.vd = d->colour.capture.hd = d->colour.display.vd = d->colour.display.hd = 1;
  // These fields start at 1 rather than the 0 that memset left.
  d->scale.noScaling = d->scale.reduce = d->scale.enlarge = d->scale.reduceInForce = 1;
  d->byteOrder = (U32)JP2_Common_Get_Native_Byte_Order();
  // The magic is set last, so the handle check passes only on a fully built decoder.
  d->magic = JP2_DECOMP_MAGIC;
  *out = d;
  return 0;
}

// Releases in a fixed order and stops at the first failing release, returning its error with the
// block still allocated and the magic intact. The magic is cleared and the block freed through
// decomp only after every release succeeds.
int JP2_Decomp_Delete(JP2_Decomp** decomp) {
  JP2_Decomp* d = *decomp;
  if (d == nullptr) return 0;
  int err = JP2_Scale_Free_Structure(d);
  if (err == 0) err = JP2_Format_Free(d);
  if (err == 0) err = JP2_Image_Delete(&d->image, d->mem);
  if (err == 0) err = JP2_Read_Bits_Delete(&d->bits, d->mem);
  for (int i = 0; i < JP2_META_LISTS && err == 0; i++) err = JP2_File_Meta_Data_Free(d, &d->meta[i]);
  if (err == 0) err = JP2_File_CSpec_Free(d, &d->cspec);
  if (err == 0) err = JP2_File_Free_Header_Boxes(d);
  if (err == 0 && d->cspecEntries != nullptr) err = JP2_Memory_Free(d->mem, (void**)&d->cspecEntries);
  if (err == 0 && d->iccCopy != nullptr) err = JP2_Memory_Free(d->mem, (void**)&d->iccCopy);
  if (err == 0 && d->scratch != nullptr) err = JP2_Memory_Free(d->mem, (void**)&d->scratch);
  if (err != 0) return err;
  d->magic = 0;
  return JP2_Memory_Free(d->mem, (void**)decomp);
}

// Checks only for a non-null pointer that carries the magic value.
int JP2_Decomp_Check_Handle_and_Timeout(const JP2_Decomp* d) {
  return d != nullptr && d->magic == JP2_DECOMP_MAGIC ? 0 : JP2_ERR_BAD_HANDLE;
}

// A zero result from the format check is taken as a raw codestream at byte 0. Otherwise the boxes
// are walked from ftypEnd, and the codestream starts at ftypEnd plus the offset found: for
// example, 20 + 45 = 65.
int JP2_Decomp_Read_To_Codestream_Box(JP2_Decomp* d, U32* start) {
  U32 ftypEnd = 0, offset = 0;
  if (JP2_File_Check_Format(d, &ftypEnd, 0) == 0) {
    d->image->isJP2 = 0;
    d->lastBoxPos = d->lastBoxLen = 0;
    *start = 0;
    return 0;
  }
  d->image->isJP2 = 1;
  const int err = JP2_File_Read_To_Codestream_Box(d, &offset, ftypEnd);
  if (err != 0) return err;
  *start = ftypEnd + offset;
  return 0;
}

void JP2_File_Meta_Data_Init(JP2_Meta_List* list, int keepsIds) {
  memset(list, 0, sizeof *list);
  list->keepsIds = keepsIds != 0;
}

int JP2_File_Meta_Data_Add(JP2_Decomp* d, JP2_Meta_List* list, U32 pos, U32 len, const U8* id) {
  if (list->keepsIds && id == nullptr) return JP2_ERR_INTERNAL;
  if (list->count == list->capacity) {
    // One block holds every array at the new capacity.
    const U32 cap = list->capacity + 32;
    const size_t idBytes = list->keepsIds ? 16 : 0;
    // For example, a full UUID list of 32 grows to 64 entries in 64 * (8 + 16) = 1536 bytes, laid
    // out as positions, then lengths, then ids; other lists take 512 bytes.
    U8* block = (U8*)JP2_Memory_Alloc(d->mem, (long)(cap * (8 + idBytes)));
    if (block == nullptr) return JP2_ERR_NO_MEMORY;
    U32* positions = (U32*)block;
    U32* lengths = positions + cap;
    U8(*ids)[16] = idBytes ? (U8(*)[16])(lengths + cap) : nullptr;
    if (list->count > 0) {
      memcpy(positions, list->positions, list->count * 4);
      memcpy(lengths, list->lengths, list->count * 4);
      if (ids != nullptr) memcpy(ids, list->ids, list->count * 16);
    }
    // Positions starts the old block, so freeing it releases lengths and ids too. A failure of
    // this free is ignored.
    if (list->positions != nullptr) (void)JP2_Memory_Free(d->mem, (void**)&list->positions);
    list->positions = positions, list->lengths = lengths, list->ids = ids, list->capacity = cap;
  }
  list->positions[list->count] = pos;
  list->lengths[list->count] = len;
  if (list->ids != nullptr) memcpy(list->ids[list->count], id, 16);
  list->count++;
  return 0;
}

// The list is reset even when the free fails, and that error is returned.
int JP2_File_Meta_Data_Free(JP2_Decomp* d, JP2_Meta_List* list) {
  int err = 0;
  if (list->positions != nullptr) err = JP2_Memory_Free(d->mem, (void**)&list->positions);
  list->lengths = nullptr, list->ids = nullptr, list->count = list->capacity = 0;
  return err;
}
