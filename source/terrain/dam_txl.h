// The texture-link index file ("D2T") of a dataset: per tile and resolution
// level, the photo and the rectangle of it that belongs on the tile.
#pragma once

#include "source/base/types.h"

#include <cstdio>

constexpr S32 DAM_TXL_MAX_LEVELS = 5;
constexpr S32 DAM_TXL_HEADER_BYTES = 28;
constexpr S32 DAM_TXL_ENTRY_BYTES = 32;
constexpr S32 DAM_TXL_NAME_BYTES = 16;

struct DamTxlMgr {
  S32 levels;
  S32 entries;  // per level
  U32 offsets[DAM_TXL_MAX_LEVELS];
  FILE* file;
};

struct DamTxlEntry {
  char name[DAM_TXL_NAME_BYTES];  // NUL-padded; 16 characters have no terminator
  S32 left;
  S32 top;
  S32 width;
  S32 height;
};

// mode 0 read-only, 1 read and write. A file shorter than its header, or
// with a level count outside 1 ... 5, is refused.
BOOLEAN DamTxl_OpenTxlMgr(DamTxlMgr* mgr, const char* path, S32 mode);
void DamTxl_CloseTxlMgr(DamTxlMgr* mgr);
// FALSE for a level outside 1 ... count, a tile outside the level, no file
// or a short read.
BOOLEAN DamTxl_GetEntry(DamTxlMgr* mgr, S32 level, S32 tile, DamTxlEntry* entry);
BOOLEAN DamTxl_UpdateEntry(DamTxlMgr* mgr, S32 level, S32 tile, const U8* bytes32);
BOOLEAN DamTxl_CreateIndexFile(const char* path, S32 levels, S32 entries);
BOOLEAN DamTxl_ResizeResolutionCount(const char* path, S32 levels);
// The 32 bytes of an entry as the file holds them.
void DamTxl_EncodeEntry(const DamTxlEntry* entry, U8* bytes32);

// The library's one texture-link file.
BOOLEAN OpenTextureLinkFile(const char* path);
void CloseTextureLinkFile(void);
// name receives 17 bytes: the 16 of the entry and a terminator.
BOOLEAN GetTextureLink(S32 tile, S32 level, char* name, S32* left, S32* top, S32* width, S32* height);
