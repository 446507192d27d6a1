/*
 * Holds the tile table of the open dataset, with one tile pointer per record, in file-static
 * arrays. SetTiles replaces both after releasing every loaded tile; LoadTile builds a tile from
 * its record on demand, with the extents turned into 1/8 units, and ReleaseTile destroys it. Every
 * accessor checks the index against the table.
 */
#include "source/terrain/dam_dataset_min.h"

#include <math.h>
#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/terrain/dam_tile.h"

namespace {
DamTileRecord* s_records = nullptr;
DamTile** s_tiles = nullptr;
S32 s_count = 0;

}  // namespace

S32 DatasetMgr_Trunc8(double v) {
  // A NaN fails v == v and gives 0.
  if (!(v == v)) return 0;
  const double f = trunc(v);
  // The value is clamped so the result fits S32: 12.9 gives 96 and -3.7 gives -24.
  return f > 268435455.0 ? 268435455 * 8 : f < -268435455.0 ? -268435455 * 8 : (S32)f * 8;
}

S32 DatasetMgr_GetTileNum(void) { return s_count; }

const DamTileRecord* DatasetMgr_GetTileRecord(S32 index) {
  return index >= 0 && index < s_count ? &s_records[index] : nullptr;
}

DamTile* DatasetMgr_GetTile(S32 index) { return index >= 0 && index < s_count ? s_tiles[index] : nullptr; }

bool DatasetMgr_GetTileFile(S32 index, char* path, size_t size, U32* base) {
  if (index < 0 || index >= s_count || path == nullptr || size == 0) return false;
  // Longer names are cut to size - 1 bytes and always terminated.
  strncpy(path, s_records[index].file, size - 1);
  path[size - 1] = '\0';
  if (base != nullptr) *base = s_records[index].base;
  return true;
}

S32 DatasetMgr_LoadTile(S32 index) {
  // Returns -14 for a bad index and 0 when the tile is already loaded.
  if (index < 0 || index >= s_count) return -14;
  if (s_tiles[index] != nullptr) return 0;
  DamTile* t = static_cast<DamTile*>(H_MEMORY_pvMalloc(sizeof(DamTile)));
  DamTile_DamTile(t, index);
  s_tiles[index] = t;  // the block loader finds the tile while it loads
  const DamTileRecord& r = s_records[index];
  const S32 st = DamTile_LoadDamData(t, r.file, r.base, r.resolutionRatio, DatasetMgr_Trunc8(r.west), DatasetMgr_Trunc8(r.south), DatasetMgr_Trunc8(r.east),
                                     DatasetMgr_Trunc8(r.north));
  // The slot is cleared before the tile is destroyed, so lookups no longer find it.
  if (st != 0) {
    log_me("TERRAIN: tile %d (%s) not loaded (%d)", (int)index, r.file, (int)st);
    s_tiles[index] = nullptr;
    DamTile_Destructor(t);
    H_MEMORY_vFree(t);
  }
  return st;
}

void DatasetMgr_ReleaseTile(S32 index) {
  DamTile* t = DatasetMgr_GetTile(index);
  if (t == nullptr) return;
  s_tiles[index] = nullptr;
  DamTile_Destructor(t);
  H_MEMORY_vFree(t);
}

S32 DatasetMgr_GetTileByPos(double x, double y) {
  for (S32 i = 0; i < s_count; i++) {
    const DamTileRecord& r = s_records[i];
    // Extents are inclusive and the first match wins, so a point on a shared edge goes to the
    // earlier tile.
    if (x >= r.west && x <= r.east && y >= r.south && y <= r.north) return i;
  }
  return -1;
}

bool DatasetMgr_SetTiles(const DamTileRecord* records, S32 count) {
  // This runs before s_tiles is freed, because ReleaseTile reads it.
  for (S32 i = 0; i < s_count; i++) DatasetMgr_ReleaseTile(i);
  H_MEMORY_vFree(s_records);
  H_MEMORY_vFree(s_tiles);
  s_records = nullptr;
  s_tiles = nullptr;
  s_count = 0;
  // No records closes the dataset and counts as success.
  if (count <= 0 || records == nullptr) return true;
  s_records = static_cast<DamTileRecord*>(H_MEMORY_pvMallocNoWait(sizeof(DamTileRecord) * (size_t)count));
  s_tiles = static_cast<DamTile**>(H_MEMORY_pvMallocNoWait(sizeof(DamTile*) * (size_t)count));
  // On failure the table is left empty, with a count of 0.
  if (s_records == nullptr || s_tiles == nullptr) {
    H_MEMORY_vFree(s_records);
    H_MEMORY_vFree(s_tiles);
    s_records = nullptr;
    s_tiles = nullptr;
    return false;
  }
  memcpy(s_records, records, sizeof(DamTileRecord) * (size_t)count);
  for (S32 i = 0; i < count; i++) s_tiles[i] = nullptr;
  s_count = count;
  return true;
}
