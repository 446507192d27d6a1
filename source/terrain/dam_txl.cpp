/*
 * Reads and writes the texture-link index file: a 28-byte header holding the level count, the
 * entries per level and five level offsets, then one run of 32-byte entries per level. A DamTxlMgr
 * keeps the open FILE and the header it read. Opening must succeed before DamTxl_GetEntry or
 * DamTxl_UpdateEntry, which find an entry at its level's stored offset plus tile * 32 and seek
 * there on every call. CreateIndexFile writes a header and zeroed entries for every level, while
 * ResizeResolutionCount only rewrites the header for a larger level count. A file-scope manager
 * serves the single-file calls at the end.
 */
#include "source/terrain/dam_txl.h"

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/terrain/dam_bytes.h"

#include <cstring>

namespace {

DamTxlMgr s_linkMgr;

// Level n's entries start after the header and the n - 1 earlier levels: for 100 entries, level 3
// starts at 28 + 2 * 100 * 32 = 6428. The S64 product keeps large counts from overflowing before
// the U32 cast.
U32 u32LevelOffset(S32 level, S32 entries) {
  return (U32)(DAM_TXL_HEADER_BYTES + (S64)(level - 1) * entries * DAM_TXL_ENTRY_BYTES);
}

// All five offset slots are written, so slots beyond the level count carry whatever offsets holds
// (zeros from CreateIndexFile).
void vEncodeHeader(U8* h, S32 levels, S32 entries, const U32* offsets) {
  DamBytes_PutU32(h, (U32)levels);
  DamBytes_PutU32(h + 4, (U32)entries);
  for (int i = 0; i < DAM_TXL_MAX_LEVELS; ++i) DamBytes_PutU32(h + 8 + 4 * i, offsets[i]);
}

// Accepts 1 to 5 levels and a non-negative entry count; the offsets are taken as read and not
// checked against the file size.
BOOLEAN bReadHeader(FILE* f, DamTxlMgr* mgr) {
  U8 h[DAM_TXL_HEADER_BYTES];
  if (fread(h, 1, sizeof h, f) != sizeof h) return FALSE;
  mgr->levels = DamBytes_S32(h);
  mgr->entries = DamBytes_S32(h + 4);
  for (int i = 0; i < DAM_TXL_MAX_LEVELS; ++i) mgr->offsets[i] = DamBytes_U32(h + 8 + 4 * i);
  return mgr->levels >= 1 && mgr->levels <= DAM_TXL_MAX_LEVELS && mgr->entries >= 0 ? TRUE : FALSE;
}

// The file position of an entry, or -1 when level or tile lie outside.
long lEntryPosition(const DamTxlMgr* mgr, S32 level, S32 tile) {
  if (mgr->file == nullptr || level < 1 || level > mgr->levels || tile < 0 || tile >= mgr->entries) return -1;
  // Uses the offset stored in the header, not one recomputed from the counts.
  return (long)((S64)tile * DAM_TXL_ENTRY_BYTES + mgr->offsets[level - 1]);
}

}  // namespace

// Any file the manager already holds is closed first, so mgr->file must be null or open on entry.
// Mode 1 opens for update and so needs an existing file.
BOOLEAN DamTxl_OpenTxlMgr(DamTxlMgr* mgr, const char* path, S32 mode) {
  DamTxl_CloseTxlMgr(mgr);
  mgr->levels = 0;
  if (mode != 0 && mode != 1) return FALSE;
  FILE* f = PLATFORM_pFileOpen(path, mode == 0 ? "rb" : "rb+");
  if (f == nullptr) return FALSE;
  if (!bReadHeader(f, mgr)) {
    log_me("TERRAIN: texture links %s: no valid header, not opened", path);
    fclose(f);
    mgr->levels = 0;
    return FALSE;
  }
  mgr->file = f;
  return TRUE;
}

void DamTxl_CloseTxlMgr(DamTxlMgr* mgr) {
  if (mgr->file != nullptr) fclose(mgr->file);
  mgr->file = nullptr;
}

BOOLEAN DamTxl_GetEntry(DamTxlMgr* mgr, S32 level, S32 tile, DamTxlEntry* entry) {
  const long at = lEntryPosition(mgr, level, tile);
  // Seeking on every call lets gets and updates alternate on one update stream, which C only
  // allows with a seek or flush in between.
  if (at < 0 || fseek(mgr->file, at, SEEK_SET) != 0) return FALSE;
  U8 b[DAM_TXL_ENTRY_BYTES];
  if (fread(b, 1, sizeof b, mgr->file) != sizeof b) return FALSE;
  // The name is copied without a terminator; the four S32 fields sit at bytes 16 to 31.
  memcpy(entry->name, b, DAM_TXL_NAME_BYTES);
  entry->left = DamBytes_S32(b + 16);
  entry->top = DamBytes_S32(b + 20);
  entry->width = DamBytes_S32(b + 24);
  entry->height = DamBytes_S32(b + 28);
  return TRUE;
}

BOOLEAN DamTxl_UpdateEntry(DamTxlMgr* mgr, S32 level, S32 tile, const U8* bytes32) {
  const long at = lEntryPosition(mgr, level, tile);
  if (at < 0 || fseek(mgr->file, at, SEEK_SET) != 0) return FALSE;
  // The flush makes each update reach the file at once; a short write or a failed flush gives
  // FALSE.
  return fwrite(bytes32, 1, DAM_TXL_ENTRY_BYTES, mgr->file) == DAM_TXL_ENTRY_BYTES && fflush(mgr->file) == 0 ? TRUE
                                                                                                            : FALSE;
}

void DamTxl_EncodeEntry(const DamTxlEntry* entry, U8* bytes32) {
  memcpy(bytes32, entry->name, DAM_TXL_NAME_BYTES);
  DamBytes_PutU32(bytes32 + 16, (U32)entry->left);
  DamBytes_PutU32(bytes32 + 20, (U32)entry->top);
  DamBytes_PutU32(bytes32 + 24, (U32)entry->width);
  DamBytes_PutU32(bytes32 + 28, (U32)entry->height);
}

BOOLEAN DamTxl_CreateIndexFile(const char* path, S32 levels, S32 entries) {
  if (levels < 1 || levels > DAM_TXL_MAX_LEVELS || entries < 0) return FALSE;
  // Mode wb replaces any existing file of that name.
  FILE* f = PLATFORM_pFileOpen(path, "wb");
  if (f == nullptr) return FALSE;
  U32 offsets[DAM_TXL_MAX_LEVELS] = {};
  for (S32 i = 1; i <= levels; ++i) offsets[i - 1] = u32LevelOffset(i, entries);
  U8 h[DAM_TXL_HEADER_BYTES];
  vEncodeHeader(h, levels, entries, offsets);
  bool ok = fwrite(h, 1, sizeof h, f) == sizeof h;
  const U8 zero[DAM_TXL_ENTRY_BYTES] = {};
  // One zeroed entry per tile and level; the S64 count keeps levels * entries from overflowing,
  // and the loop stops at the first short write.
  for (S64 i = 0; ok && i < (S64)levels * entries; ++i) ok = fwrite(zero, 1, sizeof zero, f) == sizeof zero;
  // fclose runs even after a failed write, and a failing close also gives FALSE.
  ok = fclose(f) == 0 && ok;
  return ok ? TRUE : FALSE;
}

BOOLEAN DamTxl_ResizeResolutionCount(const char* path, S32 levels) {
  if (levels > DAM_TXL_MAX_LEVELS) return FALSE;
  FILE* f = PLATFORM_pFileOpen(path, "rb+");
  if (f == nullptr) return FALSE;
  DamTxlMgr mgr{};
  if (!bReadHeader(f, &mgr)) {
    fclose(f);
    return FALSE;
  }
  bool ok = true;
  // Only a growing level count changes the file; a count at or below the present one returns TRUE
  // with nothing written.
  if (mgr.levels < levels) {
    // The header is rewritten only when a seek to the end of the new last level succeeds.
    ok = fseek(f, (long)u32LevelOffset(levels + 1, mgr.entries), SEEK_SET) == 0;
    if (ok) {
      // Existing levels keep their stored offsets; the new ones get the offsets CreateIndexFile
      // would give them.
      for (S32 i = mgr.levels + 1; i <= levels; ++i) mgr.offsets[i - 1] = u32LevelOffset(i, mgr.entries);
      U8 h[DAM_TXL_HEADER_BYTES];
      vEncodeHeader(h, levels, mgr.entries, mgr.offsets);
      ok = fseek(f, 0, SEEK_SET) == 0 && fwrite(h, 1, sizeof h, f) == sizeof h;
    }
  }
  ok = fclose(f) == 0 && ok;
  return ok ? TRUE : FALSE;
}

BOOLEAN OpenTextureLinkFile(const char* path) { return DamTxl_OpenTxlMgr(&s_linkMgr, path, 0); }

void CloseTextureLinkFile(void) { DamTxl_CloseTxlMgr(&s_linkMgr); }

// Takes tile before level, while DamTxl_GetEntry takes level before tile. Gives FALSE while no
// link file is open.
BOOLEAN GetTextureLink(S32 tile, S32 level, char* name, S32* left, S32* top, S32* width, S32* height) {
  DamTxlEntry e;
  if (!DamTxl_GetEntry(&s_linkMgr, level, tile, &e)) return FALSE;
  memcpy(name, e.name, DAM_TXL_NAME_BYTES);
  name[DAM_TXL_NAME_BYTES] = '\0';
  *left = e.left;
  *top = e.top;
  *width = e.width;
  *height = e.height;
  return TRUE;
}
