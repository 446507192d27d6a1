/*
 * Holds the single open terrain dataset in gDatasetMgr. Opening reads the descriptor's header,
 * tile records, placement table and supertile records through the DamDecode_ functions and checks
 * them; only after every check passes is the path copied to gDatasetFileName, which is what marks
 * the dataset as open. The point and rectangle queries scan every tile, or, when supertiles exist,
 * only the tiles of supertiles whose extents match. Tiles are loaded on demand into heap DamTile
 * objects held in the loaded table. A release frees a tile unless one of its stages is in state 2.
 * The profile and contour requests load the tiles they need and release them again when they
 * finish.
 */
#include "source/terrain/dataset_mgr.h"

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/terrain/dam_bytes.h"
#include "source/terrain/dam_fixed.h"
#include "source/terrain/dam_tile.h"
#include "source/terrain/dam_tile_mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The manager's whole state lives in this one global, shared by every function below.
DatasetMgr gDatasetMgr;
// A non-empty string here is what DatasetMgr_IsOpen reports as an open dataset.
char gDatasetFileName[DAM_PATH_CHARS];

namespace {

// The oldest accepted version, compared as eight raw bytes with memcmp, so "older" means lower in
// byte order.
constexpr char OLDEST_VERSION[8] = {'D', 'N', 'V', '2', '0', '0', 'a', '0'};

// A tile counts as locked while any of its stages is in state 2; DatasetMgr_ReleaseTile refuses to
// free such a tile.
bool bLocked(const DamTile* t) {
  for (S32 s = 0; s < t->stageCount; ++s)
    if (t->stageState[s] == 2) return true;
  return false;
}

// Tries every slot; the result is ignored, so locked tiles simply stay loaded.
void vReleaseAllTiles(void) {
  for (S32 i = 0; i < DAM_MAX_TILES; ++i) (void)DatasetMgr_ReleaseTile(i);
}

// The tile's resolution ratio: its grid step over the dataset's, rounded.
S32 nRatio(S32 tile) {
  // The open check guarantees that resolution is non-zero and finite, but gridStep comes straight
  // from the tile record. Example: a grid step of 4.0 over a resolution of 0.5 gives 8.
  const F64 r = gDatasetMgr.tiles[tile].gridStep / gDatasetMgr.header.resolution;
  // A NaN or infinite ratio, for example from a non-finite grid step, gives -1.
  if (!std::isfinite(r)) return -1;
  // Rounds half away from zero, and saturates instead of overflowing the S32: 2.5 gives 3 and -2.6
  // gives -3.
  if (r > 0) return r + 0.5 >= 2147483647.0 ? 2147483647 : (S32)(r + 0.5);
  return r - 0.5 <= -2147483648.0 ? -2147483647 : (S32)(r - 0.5);
}

// The edges are inclusive, so a point on an edge shared by two tiles goes to whichever tile is
// scanned first.
bool bContains(const DamExtents& e, F64 x, F64 y) {
  return x >= e.west && x <= e.east && y >= e.south && y <= e.north;
}

// Only an intersection with positive area counts. Example: tile east 10 and rectangle west 10 give
// w = east = 10, so there is no overlap.
bool bOverlaps(const DamExtents& e, const DamRect& r) {
  const F64 w = e.west > r.west ? e.west : r.west;
  const F64 east = e.east < r.east ? e.east : r.east;
  const F64 s = e.south > r.south ? e.south : r.south;
  const F64 n = e.north < r.north ? e.north : r.north;
  return w < east && s < n;
}

// The first tile of a supertile and its count, kept inside the tile table
// (checked at open).
S32 nFirstTile(const DamSupertileRecord& s) { return (S32)(s.firstBase + s.firstPart); }

// Why a descriptor whose tables were read is not sound, or null.
const char* pcUnsound(void) {
  // Adds in 64 bits so that firstBase + firstPart + count cannot wrap. Example: firstBase 100,
  // firstPart 5 and count 10 reach 115, which a table of 110 tiles refuses.
  const DatasetMgr& m = gDatasetMgr;
  for (S32 i = 0; i < m.supertileCount; ++i) {
    const DamSupertileRecord& s = m.supertiles[i];
    // Empty supertiles are also skipped by the queries, so their first index is never used and
    // need not be valid.
    if (s.count == 0) continue;
    if ((U64)s.firstBase + s.firstPart + s.count > (U64)m.tileCount) return "a supertile's tiles leave the tile table";
  }
  // Placements are checked only when supertiles exist, because DatasetMgr_GetTileSuperTileId
  // ignores them otherwise.
  if (m.supertileCount > 0) {
    for (S32 i = 0; i < m.tileCount; ++i) {
      if (m.placements[i].supertile >= m.supertileCount) return "a tile names a missing supertile";
    }
  }
  return nullptr;
}

// Returns 0 so that callers can return its result directly. The descriptor info is reset so that
// the tile and supertile counts read as 0.
S32 nFail(FILE* f, const char* path, const char* why) {
  if (f != nullptr) fclose(f);
  log_me("TERRAIN: dataset %s not opened: %s", path, why);
  // Nothing of a refused descriptor stays for the queries to read.
  DatasetMgr_InitDatasetInfo();
  return 0;
}

}  // namespace

// A 40-byte block: two reserved U32 values, then west, south, east and north as F64 at offsets 8,
// 16, 24 and 32.
void DamDecode_Extents(const U8* p, DamExtents* e) {
  e->reserved0 = DamBytes_U32(p);
  e->reserved1 = DamBytes_U32(p + 4);
  e->west = DamBytes_F64(p + 8);
  e->south = DamBytes_F64(p + 16);
  e->east = DamBytes_F64(p + 24);
  e->north = DamBytes_F64(p + 32);
}

// A 112-byte header: extents in bytes 0 to 39, the version at 40, then the fields in order up to
// supertileOffset, which ends at byte 112.
void DamDecode_Header(const U8* p, DamHeader* h) {
  DamDecode_Extents(p, &h->extents);
  memcpy(h->version, p + 40, 8);
  h->originX = DamBytes_F64(p + 48);
  h->originY = DamBytes_F64(p + 56);
  h->zMin = DamBytes_F32(p + 64);
  h->zMax = DamBytes_F32(p + 68);
  h->reserved[0] = DamBytes_U32(p + 72);
  h->reserved[1] = DamBytes_U32(p + 76);
  h->resolution = DamBytes_F64(p + 80);
  h->tileCount = DamBytes_S32(p + 88);
  h->format = DamBytes_U16(p + 92);
  h->textureKinds = DamBytes_U16(p + 94);
  h->superCols = DamBytes_U16(p + 96);
  h->superRows = DamBytes_U16(p + 98);
  h->tileRecordOffset = DamBytes_U32(p + 100);
  h->placementOffset = DamBytes_U32(p + 104);
  h->supertileOffset = DamBytes_U32(p + 108);
}

// An 80-byte record: the 16-byte name, the extents in bytes 16 to 55, then the heights, grid step
// and sizes up to dataSize, which ends at byte 80.
void DamDecode_TileRecord(const U8* p, DamTileRecord* t) {
  memcpy(t->name, p, DAM_TILE_NAME_CHARS);
  t->name[DAM_TILE_NAME_CHARS - 1] = '\0';  // a name without terminator ends at its field
  DamDecode_Extents(p + 16, &t->extents);
  t->zMin = DamBytes_F32(p + 56);
  t->zMax = DamBytes_F32(p + 60);
  t->gridStep = DamBytes_F64(p + 64);
  t->gridSize = DamBytes_U16(p + 72);
  t->stages = DamBytes_U16(p + 74);
  t->dataSize = DamBytes_S32(p + 76);
}

// An 8-byte record: reserved, supertile index, then the byte offset of the tile's data in the
// supertile file.
void DamDecode_Placement(const U8* p, DamPlacement* pl) {
  pl->reserved = DamBytes_U16(p);
  pl->supertile = DamBytes_U16(p + 2);
  pl->offset = DamBytes_U32(p + 4);
}

// A 64-byte record. The name is copied without a terminator, so readers must bound it by
// DAM_SUPERTILE_NAME_CHARS, as DatasetMgr_GetTileFileInfo does.
void DamDecode_SupertileRecord(const U8* p, DamSupertileRecord* s) {
  DamDecode_Extents(p, &s->extents);
  memcpy(s->name, p + 40, DAM_SUPERTILE_NAME_CHARS);
  s->zMin = DamBytes_F32(p + 48);
  s->zMax = DamBytes_F32(p + 52);
  s->firstPart = DamBytes_U16(p + 56);
  s->count = DamBytes_U16(p + 58);
  s->firstBase = DamBytes_U32(p + 60);
}

// Clears the header and the counts but leaves the loaded table, the tile tables, dataPath and the
// open flag alone. With tileCount at 0, every index check refuses any tile.
void DatasetMgr_InitDatasetInfo(void) {
  DatasetMgr& m = gDatasetMgr;
  memset(m.headerBytes, 0, sizeof m.headerBytes);
  m.header = DamHeader{};
  m.tileCount = 0;
  m.supertileCount = 0;
  m.loadedCount = 0;
  m.originXFix = 0;
  m.originYFix = 0;
  memset(m.supertilesFix, 0, sizeof m.supertilesFix);
}

// Must run before any load: DatasetMgr_LoadTile treats a non-null loaded entry as an already
// loaded tile.
void DatasetMgr_DatasetMgr(void) {
  DatasetMgr_InitDatasetInfo();
  for (S32 i = 0; i < DAM_MAX_TILES; ++i) gDatasetMgr.loaded[i] = nullptr;
  gDatasetMgr.open = FALSE;
  gDatasetFileName[0] = '\0';
}

void DatasetMgr_CloseDataset(void) {
  // Either the path or the flag may mark a dataset that still has tiles, so the function returns
  // early only when both are clear.
  if (!DatasetMgr_IsOpen() && !gDatasetMgr.open) return;
  vReleaseAllTiles();
  // Setting tileCount to 0 makes every tile-index check fail until the next open.
  gDatasetMgr.tileCount = 0;  // no tiles of the closed dataset stay listed
  gDatasetFileName[0] = '\0';
  gDatasetMgr.open = FALSE;
}

void DatasetMgr_Destructor(void) { DatasetMgr_CloseDataset(); }

// Judged by the path, not the open flag; the path is written only as the final step of a
// successful open.
BOOLEAN DatasetMgr_IsOpen(void) { return gDatasetFileName[0] != '\0' ? TRUE : FALSE; }

S32 DatasetMgr_OpenDataset(const char* path) {
  DatasetMgr& m = gDatasetMgr;
  // Closing first releases the old tiles before their tables are overwritten.
  DatasetMgr_CloseDataset();
  DatasetMgr_InitDatasetInfo();
  // A null path, or one of DAM_PATH_CHARS (260) characters or more, is refused; 259 characters fit
  // with the terminator.
  if (path == nullptr || strlen(path) >= (size_t)DAM_PATH_CHARS) return nFail(nullptr, "(name)", "path too long");
  FILE* f = PLATFORM_pFileOpen(path, "rb");
  // A file that cannot be opened returns 0 without logging and without going through nFail.
  if (f == nullptr) return 0;
  // dataPath keeps the folder up to and including the last '/': "maps/a.dds" gives "maps/".
  // Without a slash it is empty, so tile paths become bare names. dataPath has DAM_PATH_CHARS + 1
  // bytes, so any checked path fits.
  const char* slash = strrchr(path, '/');
  const size_t folder = slash != nullptr ? (size_t)(slash - path) + 1 : 0;
  memcpy(m.dataPath, path, folder);
  m.dataPath[folder] = '\0';
  if (fread(m.headerBytes, 1, DAM_HEADER_BYTES, f) != (size_t)DAM_HEADER_BYTES) {
    return nFail(f, path, "header cut short");
  }
  DamDecode_Header(m.headerBytes, &m.header);
  const DamHeader& h = m.header;
  // The first three bytes must match the family prefix, and all eight bytes must not sort below
  // OLDEST_VERSION.
  if (memcmp(h.version, "DNV", 3) != 0 || memcmp(h.version, OLDEST_VERSION, 8) < 0) {
    return nFail(f, path, "unknown version");
  }
  // The count must stay below DAM_MAX_TILES: 16383 is accepted, 16384 refused.
  if (h.tileCount >= DAM_MAX_TILES) return nFail(f, path, "too many tiles");
  if (h.tileCount < 0) return nFail(f, path, "negative tile count");
  // The resolution is the divisor in nRatio, so zero, NaN and infinity are refused here.
  if (!(h.resolution != 0.0 && std::isfinite(h.resolution))) return nFail(f, path, "no dataset resolution");
  // The product is formed in 64 bits. Example: 64 × 64 = 4096 is accepted, while 65 × 64 is
  // refused.
  const S64 supertileCells = (S64)h.superCols * (S64)h.superRows;
  if (supertileCells > DAM_MAX_SUPERTILES) return nFail(f, path, "too many supertiles");
  const S32 supertiles = (S32)supertileCells;
  m.tileCount = h.tileCount;
  m.originXFix = DamFixed_FromFloat(h.originX);
  m.originYFix = DamFixed_FromFloat(h.originY);
  for (S32 i = 0; i < DAM_MAX_TILES; ++i) m.loaded[i] = nullptr;
  // Fixed-point extents are computed lazily on a tile's first load; clearing the table resets each
  // tile's computed flag.
  memset(m.tilesFix, 0, sizeof(DamExtentsFix) * (size_t)m.tileCount);
  U8 record[DAM_TILE_RECORD_BYTES];
  if (fseek(f, (long)h.tileRecordOffset, SEEK_SET) != 0) return nFail(f, path, "tile records cut short");
  // Any short read aborts the open, so tileCount never counts records that were not read.
  for (S32 i = 0; i < m.tileCount; ++i) {
    if (fread(record, 1, sizeof record, f) != sizeof record) return nFail(f, path, "tile records cut short");
    DamDecode_TileRecord(record, &m.tiles[i]);
  }
  // The placement table is read always; it counts only with supertiles.
  bool placements = fseek(f, (long)h.placementOffset, SEEK_SET) == 0;
  // A short read leaves b zeroed and sets placements to false, yet every entry is still decoded.
  // The failure only matters once supertiles exist.
  for (S32 i = 0; i < m.tileCount; ++i) {
    U8 b[DAM_PLACEMENT_BYTES] = {};
    placements = placements && fread(b, 1, sizeof b, f) == sizeof b;
    DamDecode_Placement(b, &m.placements[i]);
  }
  m.supertileCount = supertiles;
  if (supertiles > 0) {
    if (!placements) return nFail(f, path, "placement table cut short");
    if (fseek(f, (long)h.supertileOffset, SEEK_SET) != 0) return nFail(f, path, "supertile records cut short");
    U8 b[DAM_SUPERTILE_RECORD_BYTES];
    for (S32 i = 0; i < supertiles; ++i) {
      if (fread(b, 1, sizeof b, f) != sizeof b) return nFail(f, path, "supertile records cut short");
      DamDecode_SupertileRecord(b, &m.supertiles[i]);
    }
  }
  // Runs after every table is read, because the check crosses the supertile ranges against
  // tileCount and the placements against supertileCount.
  if (const char* why = pcUnsound()) {
    m.supertileCount = 0;
    return nFail(f, path, why);
  }
  // The open flag and the path are set only after every check, so a refused descriptor never reads
  // as open.
  m.open = TRUE;
  snprintf(gDatasetFileName, sizeof gDatasetFileName, "%s", path);
  fclose(f);
  return 1;
}

// Reads only the header's first 40 bytes, as the extents, and checks no version. The manager's
// state is left untouched, so this works with or without an open dataset.
S32 DatasetMgr_ReadDatasetBounds(const char* path, DamExtents* extents) {
  FILE* f = PLATFORM_pFileOpen(path, "rb");
  if (f == nullptr) return 0;
  U8 h[DAM_HEADER_BYTES];
  const bool ok = fread(h, 1, sizeof h, f) == sizeof h;
  fclose(f);
  if (!ok) return 0;
  DamDecode_Extents(h, extents);
  return 1;
}

S32 DatasetMgr_GetTileSuperTileId(S32 tile) {
  const DatasetMgr& m = gDatasetMgr;
  // Returns -1 whenever there are no supertiles, which makes DatasetMgr_GetTileFileInfo use the
  // tile's own file.
  if (m.supertileCount <= 0 || tile < 0 || tile >= m.tileCount) return -1;
  return m.placements[tile].supertile;
}

BOOLEAN DatasetMgr_GetTileFileInfo(S32 tile, char* path, U32* offset) {
  const DatasetMgr& m = gDatasetMgr;
  if (tile < 0 || tile >= m.tileCount) return FALSE;
  const S32 st = DatasetMgr_GetTileSuperTileId(tile);
  // A tile outside any supertile lives in its own ".dam" file, named after the tile, at offset 0.
  // Otherwise it lives in its supertile's shared ".tdm" file at the offset from its placement.
  if (st < 0) {
    snprintf(path, DAM_PATH_CHARS, "%s%s.dam", m.dataPath, m.tiles[tile].name);
    *offset = 0;
  } else {
    // One extra byte terminates the 8-character name, which may fill its whole field.
    char name[DAM_SUPERTILE_NAME_CHARS + 1];
    memcpy(name, m.supertiles[st].name, DAM_SUPERTILE_NAME_CHARS);
    name[DAM_SUPERTILE_NAME_CHARS] = '\0';
    snprintf(path, DAM_PATH_CHARS, "%s%s.tdm", m.dataPath, name);
    *offset = m.placements[tile].offset;
  }
  return TRUE;
}

S32 DatasetMgr_FindTileByPos(F64 x, F64 y) {
  const DatasetMgr& m = gDatasetMgr;
  // Header extents are in world coordinates and tile extents in dataset coordinates. The point is
  // therefore shifted by the origin only for this test. Example: origin (1000, 2000) and point (5,
  // 5) test (1005, 2005).
  if (!bContains(m.header.extents, x + m.header.originX, y + m.header.originY)) return -1;
  if (m.supertileCount <= 0) {
    for (S32 i = 0; i < m.tileCount; ++i) {
      if (bContains(m.tiles[i].extents, x, y)) return i;
    }
    return -1;
  }
  // The first match wins: supertiles in table order, then tiles within each supertile's range.
  for (S32 s = 0; s < m.supertileCount; ++s) {
    const DamSupertileRecord& st = m.supertiles[s];
    if (st.count == 0 || !bContains(st.extents, x, y)) continue;
    const S32 first = nFirstTile(st);
    for (S32 i = first; i < first + st.count; ++i) {
      if (bContains(m.tiles[i].extents, x, y)) return i;
    }
  }
  return -1;
}

S32 DatasetMgr_GetTilesInRect(const DamRect* rect, S32 mode, S32* indices, S32 maximum) {
  const DatasetMgr& m = gDatasetMgr;
  DamRect r = *rect;
  // Mode 0 moves the rectangle into dataset coordinates, subtracting an origin first rounded to
  // F32 precision.
  if (mode == 0) {
    const F64 ox = (F32)m.header.originX;
    const F64 oy = (F32)m.header.originY;
    r = DamRect{r.west - ox, r.south - oy, r.east - ox, r.north - oy};
  } else if (mode != 1) {
    return -1;
  }
  S32 n = 0;
  if (m.supertileCount <= 0) {
    // Stops once maximum indices are written; further matches are not reported, and the return
    // value is the number written.
    for (S32 i = 0; i < m.tileCount && n < maximum; ++i) {
      if (bOverlaps(m.tiles[i].extents, r)) indices[n++] = i;
    }
    return n;
  }
  for (S32 s = 0; s < m.supertileCount; ++s) {
    const DamSupertileRecord& st = m.supertiles[s];
    if (st.count == 0 || !bOverlaps(st.extents, r)) continue;
    const S32 first = nFirstTile(st);
    for (S32 i = first; i < first + st.count && n < maximum; ++i) {
      if (bOverlaps(m.tiles[i].extents, r)) indices[n++] = i;
    }
  }
  return n;
}

// Converts the tile's extents and heights to fixed point and sets computed. DatasetMgr_LoadTile
// calls this on a tile's first load.
void DatasetMgr_InitTileInfoFix(S32 tile) {
  DatasetMgr& m = gDatasetMgr;
  if (tile < 0 || tile >= m.tileCount) return;
  const DamTileRecord& t = m.tiles[tile];
  m.tilesFix[tile] = DamExtentsFix{DamFixed_FromFloat(t.extents.west), DamFixed_FromFloat(t.extents.south),
                                   DamFixed_FromFloat(t.extents.east), DamFixed_FromFloat(t.extents.north),
                                   DamFixed_FromFloat(t.zMin),         DamFixed_FromFloat(t.zMax),
                                   TRUE};
}

// The supertile counterpart, kept in supertilesFix and bounded by supertileCount.
void DatasetMgr_InitSupertileInfoFix(S32 supertile) {
  DatasetMgr& m = gDatasetMgr;
  if (supertile < 0 || supertile >= m.supertileCount) return;
  const DamSupertileRecord& s = m.supertiles[supertile];
  m.supertilesFix[supertile] = DamExtentsFix{
      DamFixed_FromFloat(s.extents.west), DamFixed_FromFloat(s.extents.south), DamFixed_FromFloat(s.extents.east),
      DamFixed_FromFloat(s.extents.north), DamFixed_FromFloat(s.zMin), DamFixed_FromFloat(s.zMax), TRUE};
}

DamTile* DatasetMgr_GetTile(S32 tile) {
  // Null for an index outside the table or for a tile that is not loaded.
  return tile >= 0 && tile < gDatasetMgr.tileCount && tile < DAM_MAX_TILES ? gDatasetMgr.loaded[tile] : nullptr;
}

S32 DatasetMgr_LoadTile(S32 tile) {
  DatasetMgr& m = gDatasetMgr;
  if (tile < 0 || tile >= m.tileCount) return 0;
  // A tile already loaded returns 1 without being read again.
  if (m.loaded[tile] != nullptr) return 1;
  DamTile* t = static_cast<DamTile*>(H_MEMORY_pvMalloc(sizeof(DamTile)));
  DamTile_DamTile(t, tile);
  char path[DAM_PATH_CHARS];
  U32 offset = 0;
  (void)DatasetMgr_GetTileFileInfo(tile, path, &offset);
  // The fixed-point extents, computed now if needed, and the ratio are passed to the tile's data
  // loader.
  const S32 ratio = nRatio(tile);
  if (!m.tilesFix[tile].computed) DatasetMgr_InitTileInfoFix(tile);
  const DamExtentsFix& x = m.tilesFix[tile];
  // The block loader finds the tile through the table while it loads.
  m.loaded[tile] = t;
  const S32 rc = DamTile_LoadDamData(t, path, offset, ratio, x.west, x.south, x.east, x.north);
  // On failure the entry is cleared again, and the tile is destroyed and freed, so no partly
  // loaded tile stays listed.
  if (rc != 0) {
    log_me("TERRAIN: tile %d (%s) not loaded (%d)", (int)tile, path, (int)rc);
    m.loaded[tile] = nullptr;
    DamTile_Destructor(t);
    H_MEMORY_vFree(t);
    return 0;
  }
  // loadedCount counts only successful loads and is decremented by DatasetMgr_ReleaseTile.
  ++m.loadedCount;
  return 1;
}

S32 DatasetMgr_ReleaseTile(S32 tile) {
  DatasetMgr& m = gDatasetMgr;
  // An index out of range, or a tile that is not loaded, counts as released and returns 1.
  if (tile < 0 || tile >= DAM_MAX_TILES || m.loaded[tile] == nullptr) return 1;
  DamTile* t = m.loaded[tile];
  // A locked tile stays loaded and returns 0; callers that ignore the result leave it in place.
  if (bLocked(t)) return 0;
  // The entry is cleared before the object is destroyed, so nothing finds the tile through the
  // table while it is torn down.
  m.loaded[tile] = nullptr;
  --m.loadedCount;
  DamTile_Destructor(t);
  H_MEMORY_vFree(t);
  return 1;
}

void DatasetMgr_ReleaseAllTileInfo(void) { vReleaseAllTiles(); }

S32 DatasetMgr_LoadTileStage(S32 tile, S32 stage) {
  DamTile* t = DatasetMgr_GetTile(tile);
  if (t == nullptr || stage < 0 || stage >= t->stageCount) return 0;
  // Stage state 3 means loaded; DoLoadStage returning 0 means success.
  if (t->stageState[stage] == 3) return 1;
  return DoLoadStage(tile, stage) == 0 ? 1 : 0;
}

S32 DatasetMgr_ReleaseTileStage(S32 tile, S32 stage) {
  DamTile* t = DatasetMgr_GetTile(tile);
  return t == nullptr ? 0 : DamTile_ReleaseStage(t, stage);
}

S32 DatasetMgr_GetTileLoadedStages(S32 tile) {
  const DamTile* t = DatasetMgr_GetTile(tile);
  if (t == nullptr) return -1;
  S32 s = 0;
  while (s < t->stageCount && t->stageState[s] == 3) ++s;
  return s - 1;
}

S32 DatasetMgr_GetTileLoadedSize(S32 tile) {
  const DamTile* t = DatasetMgr_GetTile(tile);
  if (t == nullptr) return 0;
  S64 size = 0;
  // Sums both trees' stage sizes for loaded stages, looking at 256 stages at most, in 64 bits,
  // then clamps to 0x7FFFFFFF.
  for (S32 s = 0; s < t->stageCount && s < 256; ++s)
    if (t->stageState[s] == 3) size += (S64)t->tree[0].stageSize[s] + t->tree[1].stageSize[s];
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : (S32)size;
}

S32 DatasetMgr_GetTileLastUsedStage(S32 tile) {
  const DamTile* t = DatasetMgr_GetTile(tile);
  return t == nullptr ? -1 : t->lastStage;
}

S32 DatasetMgr_GetTileLoadedBlocks(S32 tile) {
  const DamTile* t = DatasetMgr_GetTile(tile);
  return t == nullptr ? 0 : t->cachedBlocks;
}

S32 DatasetMgr_GetTileBlocks(S32 tile) {
  const DamTile* t = DatasetMgr_GetTile(tile);
  return t == nullptr ? 0 : t->blockCount;
}

void DatasetMgr_DiscardAllTileBlocks(S32 tile) {
  DamTile* t = DatasetMgr_GetTile(tile);
  if (t != nullptr) DamTile_DiscardAllBlocks(t);
}

S32 DatasetMgr_GetHMapMinMax(S32 tile, F32* low, F32* high) {
  DamTile* t = DatasetMgr_GetTile(tile);
  return t == nullptr ? 0 : DamTile_GetHMapMinMax(t, low, high);
}

void DatasetMgr_GetZProfile(const F32* xs, const F32* ys, S32 count, S32* heights) {
  const DatasetMgr& m = gDatasetMgr;
  constexpr S32 LISTED = 64;
  S32 listed[LISTED];
  S32 n = 0;
  S32 i = 0;
  // The points are in dataset coordinates, as DatasetMgr_FindTileByPos expects. i is advanced
  // either here or by the tile's walk.
  while (i < count) {
    const S32 tile = bContains(m.header.extents, xs[i] + m.header.originX, ys[i] + m.header.originY)
                         ? DatasetMgr_FindTileByPos(xs[i], ys[i])
                         : -1;
    // A point outside every tile gets height 0, and the walk moves on by one point.
    if (tile < 0) {
      heights[i++] = 0;
      continue;
    }
    // Only tiles loaded by this call are listed. When 64 are listed, the oldest is released to
    // make room, and a locked tile stays loaded. Tiles that were already loaded before the call
    // are never released here.
    if (m.loaded[tile] == nullptr) {
      // A failed load ends the walk; the remaining heights keep the caller's values.
      if (DatasetMgr_LoadTile(tile) == 0) break;
      if (n == LISTED) {
        (void)DatasetMgr_ReleaseTile(listed[0]);
        memmove(listed, listed + 1, sizeof(S32) * (LISTED - 1));
        --n;
      }
      listed[n++] = tile;
    }
    const S32 before = i;
    // The tile answers a run of points starting at i and advances i past them.
    DamTile_GetZProfile(m.loaded[tile], xs, ys, count, heights, &i);
    // A point of the tile's rectangle that its mesh cannot answer keeps the
    // caller's value instead of holding the walk there for ever.
    if (i <= before) ++i;
  }
  // Releases the tiles this call loaded and still lists.
  for (S32 k = 0; k < n; ++k) (void)DatasetMgr_ReleaseTile(listed[k]);
}

S32 DatasetMgr_GetContourLines(const DamRect* rect) {
  constexpr S32 MOST = 16;
  S32 tiles[MOST];
  // Uses mode 1, so the rectangle is taken in dataset coordinates. At most 16 overlapping tiles
  // are handled.
  const S32 n = DatasetMgr_GetTilesInRect(rect, 1, tiles, MOST);
  S32 rc = 0;
  S32 went = 0;
  for (; went < n; ++went) {
    // The first tile that fails to load stops the loop with -11.
    if (DatasetMgr_LoadTile(tiles[went]) == 0) {
      rc = -11;
      break;
    }
  }
  // Releases only the tiles before the failing one; the failed tile was already removed by
  // DatasetMgr_LoadTile.
  for (S32 k = 0; k < went; ++k) (void)DatasetMgr_ReleaseTile(tiles[k]);
  return rc;
}
