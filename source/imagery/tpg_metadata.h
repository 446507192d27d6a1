// The metadata section of a TPG file: keyed values, each an array of
// equal-sized elements, after the image data, found through the header's
// metadata offset (byte 48). Little-endian:
//
//   0  "0100" (a reader refuses a lower version)
//   4  key count n
//   8  n directory entries of 16 bytes: key id, element size, value
//      offset (from the section's start), element count
//   then the values, element size x count bytes each, in key order
//
// Key ids and the meaning of values are the writer's. A section holds at
// most TPG_METADATA_KEYS keys; ids may repeat, and lookups act on the
// first.
#pragma once

#include <stdio.h>

#include "source/base/types.h"

constexpr int TPG_METADATA_KEYS = 256;

struct TpgKey {
  int id;
  int elementSize;
  int count;
  union {
    U8 bytes[4];  // a value of at most 4 bytes
    U8* block;    // a larger one, owned by the key
  } value;
};

struct TpgMetadataSection {
  int count;
  TpgKey* keys[TPG_METADATA_KEYS];
};

// A key in *key (or a new record when key is null) holding elementSize x
// count bytes of value (cleared without one); null when memory is short.
TpgKey* TpgKey_New(int id, int elementSize, int count, const void* value, TpgKey* key);
// As TpgKey_New, the value read from the file's position.
TpgKey* TpgKey_Load(int id, int elementSize, int count, FILE* file, TpgKey* key);
// Flag 1 frees the value's block, flag 2 then the record.
void TpgKey_Release(TpgKey* key, int flags);

void TpgMetadata_InitMetadataSection(TpgMetadataSection* section);
// 0, IIT_ERR_NO_KEY when the section is full, IIT_ERR_NO_MEMORY.
int TpgMetadata_AddValue(TpgMetadataSection* section, int id, int elementSize, int count, const void* value);
int TpgMetadata_GetKeyCount(const TpgMetadataSection* section);
// The first key of that id: 0, or IIT_ERR_NO_KEY.
int TpgMetadata_GetKeyInfo(const TpgMetadataSection* section, int id, int* elementSize, int* count);
int TpgMetadata_GetValue(const TpgMetadataSection* section, int id, int first, int elements, void* dst);
int TpgMetadata_RemoveValue(TpgMetadataSection* section, int id);
void TpgMetadata_RemoveAllValues(TpgMetadataSection* section);
void TpgMetadata_ReleaseMetadataSection(TpgMetadataSection* section);
// Loads the section of a TPG file (an empty one when it has none): 0,
// IIT_ERR_DECODE (short or inconsistent), IIT_ERR_NOT_TPG (older version),
// IIT_ERR_NO_MEMORY. A failed read leaves the section empty.
int TpgMetadata_Read(FILE* file, TpgMetadataSection* section);
// Writes the section over the file's old one, or appends it and sets the
// header's metadata offset: 0, IIT_ERR_NO_MEMORY, IIT_ERR_SEEK.
int TpgMetadata_Write(FILE* file, const TpgMetadataSection* section);
