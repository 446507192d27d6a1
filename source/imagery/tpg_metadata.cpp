// The TPG metadata section: keys in memory, read from and written to a
// TPG file.
#include "source/imagery/tpg_metadata.h"

#include <string.h>

#include "source/imagery/itl_image.h"
#include "source/imagery/tpglib.h"
#include "source/lsvc/lsvc.h"

namespace {

// The section's version tag, written as its first four bytes; a reader compares a file's tag
// against it byte by byte and refuses a lower one.
constexpr char VERSION[4] = {'0', '1', '0', '0'};
// Where the section's offset sits in the 52-byte TPG header; 0 there means the file has no
// section.
constexpr long METADATA_OFFSET_AT = 48;

// elementSize x count in bytes, or -1 when it is negative or overflows.
S64 s64Bytes(int elementSize, int count) {
  if (elementSize < 0 || count < 0) return -1;
  const S64 n = (S64)elementSize * count;
  // The product is formed in 64 bits, so 65536 x 65536 gives 4294967296 and is refused instead of
  // wrapping in int.
  return n > 0x7FFFFFFF ? -1 : n;
}

// A value of at most 4 bytes lives inline in the union. The same size test as pxMake picks the
// live member, so elementSize and count must not change once a key is made.
U8* pbValue(TpgKey* key) { return s64Bytes(key->elementSize, key->count) > 4 ? key->value.block : key->value.bytes; }
const U8* pbValue(const TpgKey* key) {
  return s64Bytes(key->elementSize, key->count) > 4 ? key->value.block : key->value.bytes;
}

// A key record with room for its value (not yet filled).
TpgKey* pxMake(int id, int elementSize, int count, TpgKey* key) {
  const S64 bytes = s64Bytes(elementSize, count);
  if (bytes < 0) return nullptr;
  // A caller's record is reused in place; otherwise a new record comes from the memory service.
  TpgKey* k = key != nullptr ? key : static_cast<TpgKey*>(H_MEMORY_pvMallocNoWait(sizeof(TpgKey)));
  if (k == nullptr) return nullptr;
  // Clearing the record leaves an inline value of 0 to 4 bytes zeroed.
  memset((void*)k, 0, sizeof *k);
  k->id = id, k->elementSize = elementSize, k->count = count;
  if (bytes > 4) {
    k->value.block = static_cast<U8*>(H_MEMORY_pvMallocNoWait((size_t)bytes));
    if (k->value.block == nullptr) {
      // Only a record this call allocated is freed; a caller's record stays cleared with its id
      // and sizes set.
      if (key == nullptr) H_MEMORY_vFree(k);
      return nullptr;
    }
    memset(k->value.block, 0, (size_t)bytes);
  }
  return k;
}

// Stores the low 32 bits little-endian: 0x01020304 becomes 04 03 02 01.
void vPut32(U8* at, int v) {
  for (int i = 0; i < 4; i++) at[i] = (U8)((U32)v >> (8 * i));
}

bool bReadAt(FILE* f, long offset, void* data, size_t size) {
  return offset >= 0 && fseek(f, offset, SEEK_SET) == 0 && fread(data, 1, size, f) == size;
}
// A zero-size write succeeds without calling fwrite, so an empty value or directory is not an
// error.
bool bWrite(FILE* f, const void* data, size_t size) { return size == 0 || fwrite(data, 1, size, f) == size; }

// Leaves the position at the end; callers seek again before they read or write.
long lFileSize(FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0) return -1;
  return ftell(f);
}

// A linear scan, so with repeated ids the earliest index wins.
int nFirst(const TpgMetadataSection* s, int id) {
  for (int i = 0; i < s->count; i++)
    if (s->keys[i]->id == id) return i;
  return -1;
}

}  // namespace

TpgKey* TpgKey_New(int id, int elementSize, int count, const void* value, TpgKey* key) {
  TpgKey* k = pxMake(id, elementSize, count, key);
  // Without a value, or for zero bytes, the value stays zeroed from pxMake.
  if (k != nullptr && value != nullptr && s64Bytes(elementSize, count) > 0)
    memcpy(pbValue(k), value, (size_t)s64Bytes(elementSize, count));
  return k;
}

TpgKey* TpgKey_Load(int id, int elementSize, int count, FILE* file, TpgKey* key) {
  TpgKey* k = pxMake(id, elementSize, count, key);
  if (k == nullptr) return nullptr;
  const size_t bytes = (size_t)s64Bytes(elementSize, count);
  if (bytes > 0 && fread(pbValue(k), 1, bytes, file) != bytes) {
    // Flags 3 free the block and the record when this call made the record; flag 1 frees only the
    // block of a caller's record.
    TpgKey_Release(k, key == nullptr ? 3 : 1);
    return nullptr;
  }
  return k;
}

void TpgKey_Release(TpgKey* key, int flags) {
  if (key == nullptr) return;
  if ((flags & 1) != 0 && s64Bytes(key->elementSize, key->count) > 4 && key->value.block != nullptr)
    H_MEMORY_vFree(key->value.block);
  // Clearing the value keeps a later release from freeing the same block again.
  memset(&key->value, 0, sizeof key->value);
  if ((flags & 2) != 0) H_MEMORY_vFree(key);
}

void TpgMetadata_InitMetadataSection(TpgMetadataSection* section) {
  section->count = 0;
  for (TpgKey*& k : section->keys) k = nullptr;
}

int TpgMetadata_AddValue(TpgMetadataSection* section, int id, int elementSize, int count, const void* value) {
  // Checked before allocating, so a full section costs no memory.
  if (section->count >= TPG_METADATA_KEYS) return IIT_ERR_NO_KEY;
  TpgKey* k = TpgKey_New(id, elementSize, count, value, nullptr);
  if (k == nullptr) return IIT_ERR_NO_MEMORY;
  section->keys[section->count++] = k;
  return 0;
}

int TpgMetadata_GetKeyCount(const TpgMetadataSection* section) { return section->count; }

int TpgMetadata_GetKeyInfo(const TpgMetadataSection* section, int id, int* elementSize, int* count) {
  const int i = nFirst(section, id);
  if (i < 0) return IIT_ERR_NO_KEY;
  *elementSize = section->keys[i]->elementSize;
  *count = section->keys[i]->count;
  return 0;
}

int TpgMetadata_GetValue(const TpgMetadataSection* section, int id, int first, int elements, void* dst) {
  const int i = nFirst(section, id);
  if (i < 0) return IIT_ERR_NO_KEY;
  const TpgKey* k = section->keys[i];
  // The range is checked in 64 bits: with count 10, first 8 and 3 elements, 11 > 10 is refused.
  if (first < 0 || elements < 0 || (S64)first + elements > k->count) return IIT_ERR_BAD_ARGUMENT;
  const size_t bytes = (size_t)elements * k->elementSize;
  if (bytes > 0) memcpy(dst, pbValue(k) + (size_t)first * k->elementSize, bytes);
  return 0;
}

int TpgMetadata_RemoveValue(TpgMetadataSection* section, int id) {
  const int i = nFirst(section, id);
  if (i < 0) return IIT_ERR_NO_KEY;
  TpgKey_Release(section->keys[i], 3);
  // Later keys move down one place in order, so a later key of the same id becomes the first.
  for (int j = i; j + 1 < section->count; j++) section->keys[j] = section->keys[j + 1];
  section->keys[--section->count] = nullptr;
  return 0;
}

void TpgMetadata_RemoveAllValues(TpgMetadataSection* section) {
  for (int i = 0; i < section->count && i < TPG_METADATA_KEYS; i++) TpgKey_Release(section->keys[i], 3);
  TpgMetadata_InitMetadataSection(section);
}

void TpgMetadata_ReleaseMetadataSection(TpgMetadataSection* section) { TpgMetadata_RemoveAllValues(section); }

int TpgMetadata_Read(FILE* file, TpgMetadataSection* section) {
  // The section starts empty, so every early return leaves it empty.
  TpgMetadata_InitMetadataSection(section);
  U8 head[TPG_HEADER_SIZE];
  if (!bReadAt(file, 0, head, sizeof head)) return IIT_ERR_DECODE;
  const U8* cursor = head + METADATA_OFFSET_AT;
  const int start = iitReadLong(&cursor);
  // An offset of 0 means no section: success with no keys.
  if (start == 0) return 0;
  const long size = lFileSize(file);
  if (start < 0 || size < 0 || start > size) return IIT_ERR_DECODE;
  U8 top[8];
  if (!bReadAt(file, start, top, sizeof top)) return IIT_ERR_DECODE;
  if (memcmp(top, VERSION, 4) < 0) return IIT_ERR_NOT_TPG;
  cursor = top + 4;
  const int n = iitReadLong(&cursor);
  // The count is bounded by the fixed key array and the directory buffer on the stack.
  if (n < 0 || n > TPG_METADATA_KEYS) {
    log_me("TPG: metadata directory of %d keys refused", n);
    return IIT_ERR_DECODE;
  }
  U8 directory[16 * TPG_METADATA_KEYS];
  // The directory is read from the current position, right after the 8 bytes at the section's
  // start.
  if (n > 0 && fread(directory, 1, (size_t)n * 16, file) != (size_t)n * 16) return IIT_ERR_DECODE;
  int st = 0;
  for (int i = 0; i < n && st == 0; i++) {
    cursor = directory + 16 * i;
    const int id = iitReadLong(&cursor), elementSize = iitReadLong(&cursor), offset = iitReadLong(&cursor),
              count = iitReadLong(&cursor);
    const S64 bytes = s64Bytes(elementSize, count);
    // Each value must lie wholly inside the file; its offset counts from the section's start.
    if (bytes < 0 || offset < 0 || (S64)start + offset + bytes > size ||
        fseek(file, (long)((S64)start + offset), SEEK_SET) != 0) {
      st = IIT_ERR_DECODE;
      break;
    }
    TpgKey* k = TpgKey_Load(id, elementSize, count, file, nullptr);
    // A value the memory service has no block for is refused like one
    // past the file's end.
    if (k == nullptr) {
      st = bytes > 4 ? IIT_ERR_DECODE : IIT_ERR_NO_MEMORY;
      break;
    }
    section->keys[section->count++] = k;
  }
  if (st != 0) {
    log_me("TPG: metadata section not read (%d)", st);
    // Keys already loaded are freed.
    TpgMetadata_RemoveAllValues(section);
  }
  return st;
}

int TpgMetadata_Write(FILE* file, const TpgMetadataSection* section) {
  U8 head[TPG_HEADER_SIZE];
  if (!bReadAt(file, 0, head, sizeof head)) return IIT_ERR_SEEK;
  const U8* cursor = head + METADATA_OFFSET_AT;
  long start = iitReadLong(&cursor);
  // A nonzero offset means the old section is overwritten in place; 0 means append at the file's
  // end.
  const bool append = start == 0;
  if (append) start = lFileSize(file);
  if (start < 0) return IIT_ERR_SEEK;
  const int n = section->count;
  // At least 16 bytes, so an empty section still gets a block.
  U8* directory = static_cast<U8*>(H_MEMORY_pvMallocNoWait((size_t)(n > 0 ? n : 1) * 16));
  if (directory == nullptr) return IIT_ERR_NO_MEMORY;
  U8 top[8];
  memcpy(top, VERSION, 4);
  vPut32(top + 4, n);
  // The values follow the top and the directory. With n = 2 the first value is at 8 + 32 = 40 and
  // the second at 40 plus the first's bytes.
  S64 at = 8 + (S64)n * 16;
  for (int i = 0; i < n; i++) {
    const TpgKey* k = section->keys[i];
    U8* e = directory + 16 * i;
    vPut32(e, k->id), vPut32(e + 4, k->elementSize), vPut32(e + 8, (int)at), vPut32(e + 12, k->count);
    at += s64Bytes(k->elementSize, k->count);
  }
  bool ok =
      fseek(file, start, SEEK_SET) == 0 && bWrite(file, top, sizeof top) && bWrite(file, directory, (size_t)n * 16);
  for (int i = 0; i < n && ok; i++) {
    const TpgKey* k = section->keys[i];
    ok = bWrite(file, pbValue(k), (size_t)s64Bytes(k->elementSize, k->count));
  }
  H_MEMORY_vFree(directory);
  // The header is pointed at the section only after all of it is appended, so a failed append
  // leaves the header without a section.
  if (ok && append) {
    U8 offset[4];
    vPut32(offset, (int)start);
    ok = fseek(file, METADATA_OFFSET_AT, SEEK_SET) == 0 && bWrite(file, offset, sizeof offset);
  }
  // A failed flush is also reported as IIT_ERR_SEEK.
  if (ok) ok = fflush(file) == 0;
  return ok ? 0 : IIT_ERR_SEEK;
}
