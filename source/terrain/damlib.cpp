/*
 * Forms the library's flat call interface over the dataset manager, the camera, the tiles and the
 * block cache, mostly as thin wrappers. InitDamLib must succeed before OpenDataset or LoadTile do
 * anything; most tile calls check the index against the tile count or need the tile loaded, and
 * otherwise give 0, -1 or eTileUnknown. Floats become 1/8-unit fixed point through
 * DamFloatToFixed. Positions come in world coordinates, dataset coordinates (world less the
 * dataset origin) and W3D coordinates (dataset scaled by the camera's w3dScale / 256), and heights
 * read from tiles are scaled by the camera's exaggeration.
 */
#include "source/terrain/damlib.h"

#include <math.h>
#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/terrain/dam_camera.h"
#include "source/terrain/dam_angle.h"
#include "source/terrain/dam_block_cache.h"
#include "source/terrain/dam_interp.h"
#include "source/terrain/dam_tile.h"

namespace {
bool s_bInit = false;

DamTile* pLoaded(S32 i) { return DatasetMgr_GetTile(i); }
bool bIndex(S32 i) { return i >= 0 && i < gDatasetMgr.tileCount; }
// A table coordinate without its fraction, in 1/8 unit.
S32 nTrunc8(F64 v) {
  // Values beyond ±268435455 are clamped so the product by 8 still fits an S32, and NaN fails both
  // tests and gives 0; inside, the fraction is dropped toward zero, so 3.9 gives 24 and -3.9 gives
  // -24.
  if (!(v > -268435455.0 && v < 268435455.0)) return v > 0 ? 268435455 * 8 : v < 0 ? -268435455 * 8 : 0;
  return (S32)v * 8;
}
const DamHeader& Header() { return gDatasetMgr.header; }
}  // namespace

// Rounds positive input to the nearest 1/8 by truncating to 1/16 and adding one before halving:
// 1.3 becomes 20.8, 20, 21 and then 10, that is 1.25; 1.32 becomes 11, that is 1.375.
damFixed DamFloatToFixed(float v) { return ((S32)(v * 16.0f) + 1) >> 1; }

BOOLEAN DamLibIsInitialised(void) { return s_bInit ? TRUE : FALSE; }

BOOLEAN InitDamLib(S32 loadBufferSize, U8* loadBuffer, S32 blockCount, S32 blockSize, U8* blockMemory) {
  // Refuses more than 32766 blocks and a second call while initialised.
  if (blockCount > 32766 || s_bInit) return FALSE;
  InitCosSinTables();
  DatasetMgr_DatasetMgr();
  DamCamera_DamCamera(&gDamCamera);
  // The flag is set before the cache is built so that ShutDownDamLib, on failure, also undoes the
  // dataset manager and releases the cache.
  s_bInit = true;
  const S32 bytes = InitBlockCache(blockCount, blockSize, blockMemory);
  // Comparing in 64 bits also rejects a pool whose byte count did not fit the S32 that
  // InitBlockCache returns. A positive loadBufferSize is needed even when loadBuffer is given.
  const bool full = bytes > 0 && (S64)bytes == (S64)blockCount * blockSize;
  if (full && loadBufferSize > 0 && InitLoadBuffer(loadBufferSize, loadBuffer)) return TRUE;
  // Without its cache or its load buffer the library is not usable: it is
  // undone and says so.
  log_me("TERRAIN: library not initialised (%d blocks of %d bytes, load buffer %d bytes)", (int)blockCount,
         (int)blockSize, (int)loadBufferSize);
  ShutDownDamLib();
  return FALSE;
}

// The load buffer, link file and normal index buffer are released on every call; the dataset
// manager and block cache only while the library is initialised.
void ShutDownDamLib(void) {
  ReleaseLoadBuffer();
  if (s_bInit) {
    DatasetMgr_Destructor();
    s_bInit = false;
    ReleaseBlockCache();
  }
  CloseTextureLinkFile();
  DamTile_FreeNormIdxBuffer();
}

// Only a result of exactly 1 from the manager counts as opened.
BOOLEAN OpenDataset(const char* path) { return s_bInit && DatasetMgr_OpenDataset(path) == 1 ? TRUE : FALSE; }
void CloseDataset(void) { DatasetMgr_CloseDataset(); }
BOOLEAN DatasetIsOpen(void) { return DatasetMgr_IsOpen(); }

BOOLEAN ReadDatasetExtents(const char* path, DamRect* rect) {
  DamExtents e{};
  if (rect == nullptr || DatasetMgr_ReadDatasetBounds(path, &e) != 1) return FALSE;
  *rect = DamRect{e.west, e.south, e.east, e.north};
  return TRUE;
}

void SetDataPath(const char* path) {
  // Longer paths are cut to fit the buffer, and null stores an empty string.
  snprintf(gDatasetMgr.dataPath, sizeof gDatasetMgr.dataPath, "%s", path != nullptr ? path : "");
}
// path must hold as many bytes as the stored data path buffer.
void GetDataPath(char* path) { strcpy(path, gDatasetMgr.dataPath); }

// Unlike ReadDatasetExtents, which hands back the file's values, these are shifted by the origin
// into dataset coordinates.
void GetDatasetExtents(DamRect* rect) {
  const DamExtents& e = Header().extents;
  const F64 ox = Header().originX, oy = Header().originY;
  *rect = DamRect{e.west - ox, e.south - oy, e.east - ox, e.north - oy};
}
void GetDatasetOrigin(double* x, double* y) { *x = Header().originX, *y = Header().originY; }
void GetDatasetMinMaxZ(double* low, double* high) { *low = Header().zMin, *high = Header().zMax; }
double GetDatasetResolution(void) { return Header().resolution; }
S32 GetDatasetTileNum(void) { return gDatasetMgr.tileCount; }

// Queries 1 and 2 test bits 0x8 and 0x1 of the format; 4, 8 and 16 test that same bit of the
// texture kinds; any other query gives FALSE.
BOOLEAN GetDatasetFormatInfo(S32 query) {
  switch (query) {
    case 1: return (Header().format & 0x8) != 0 ? TRUE : FALSE;
    case 2: return (Header().format & 0x1) != 0 ? TRUE : FALSE;
    case 4:
    case 8:
    case 16: return (Header().textureKinds & query) != 0 ? TRUE : FALSE;
    default: return FALSE;
  }
}

void WorldToDataset(double* x, double* y) { *x -= Header().originX, *y -= Header().originY; }
void DatasetToWorld(double* x, double* y) { *x += Header().originX, *y += Header().originY; }
// w3dScale is in 1/256: 256 leaves the point as it is and 512 doubles it. The reverse skips a zero
// scale rather than divide by it.
void DatasetToW3D(double* x, double* y) {
  const S32 s = gDamCamera.w3dScale;
  if (s != 256) *x = *x * s / 256.0, *y = *y * s / 256.0;
}
void W3DToDataset(double* x, double* y) {
  const S32 s = gDamCamera.w3dScale;
  if (s != 256 && s != 0) *x = *x * 256.0 / s, *y = *y * 256.0 / s;
}
void WorldToW3D(double* x, double* y) { WorldToDataset(x, y), DatasetToW3D(x, y); }
void W3DToWorld(double* x, double* y) { W3DToDataset(x, y), DatasetToWorld(x, y); }

S32 GetTileExtents(S32 i, DamRect* rect) {
  if (!bIndex(i)) return 0;
  const DamExtents& e = gDatasetMgr.tiles[i].extents;
  *rect = DamRect{e.west, e.south, e.east, e.north};
  return 1;
}
S32 GetTileMinMaxZ(S32 i, double* low, double* high) {
  if (!bIndex(i)) return 0;
  *low = gDatasetMgr.tiles[i].zMin, *high = gDatasetMgr.tiles[i].zMax;
  return 1;
}
// Unlike GetTileMinMaxZ, which reads the tile table in doubles, this needs a loaded tile and gives
// its fixed-point range.
S32 GetTileMinMaxZ_Fix(S32 i, S32* low, S32* high) {
  const DamTile* t = pLoaded(i);
  if (t == nullptr) return 0;
  *low = t->minZ, *high = t->maxZ;
  return 1;
}
S32 GetTileGridSize(S32 i) { return bIndex(i) ? gDatasetMgr.tiles[i].gridSize : 0; }
double GetTileGridStep(S32 i) { return bIndex(i) ? gDatasetMgr.tiles[i].gridStep : 0; }
S32 GetTileDataSize(S32 i) { return bIndex(i) ? gDatasetMgr.tiles[i].dataSize : 0; }
// The last of the DAM_TILE_NAME_CHARS bytes is overwritten by the terminator, so name needs that
// many bytes.
S32 GetTileName(S32 i, char* name) {
  if (!bIndex(i)) return 0;
  memcpy(name, gDatasetMgr.tiles[i].name, DAM_TILE_NAME_CHARS);
  name[DAM_TILE_NAME_CHARS - 1] = '\0';
  return 1;
}
S32 GetTileFileName(S32 i, char* name) {
  // The file offset the manager reports is dropped.
  U32 offset = 0;
  return DatasetMgr_GetTileFileInfo(i, name, &offset) ? 1 : 0;
}
S32 GetHMapMinMax(S32 i, float* low, float* high) { return bIndex(i) ? DatasetMgr_GetHMapMinMax(i, low, high) : 0; }
// -1 marks an index outside the tile table.
S32 GetTileLoadedStages(S32 i) { return bIndex(i) ? DatasetMgr_GetTileLoadedStages(i) : -1; }

DamLoadBlockCallback SetLoadBlockCallback(DamLoadBlockCallback cb) {
  const DamLoadBlockCallback old = DamTile_sLoadBlockCallback;
  DamTile_sLoadBlockCallback = cb;
  return old;
}

S32 GetTileNum(void) { return gDatasetMgr.tileCount; }

S32 GetTileStatus(S32 i) {
  if (!bIndex(i)) return eTileUnknown;
  return pLoaded(i) != nullptr ? eTileLoaded : eTileUnloaded;
}

// A loaded tile gives its own fixed-point extents; otherwise the table's doubles are truncated to
// whole units in 1/8.
S32 GetTileExtents_Fix(S32 i, S32* w, S32* s, S32* e, S32* n) {
  if (!bIndex(i)) return 0;
  const DamTile* t = pLoaded(i);
  if (t != nullptr) {
    *w = t->west, *s = t->south, *e = t->east, *n = t->north;
  } else {
    const DamExtents& x = gDatasetMgr.tiles[i].extents;
    *w = nTrunc8(x.west), *s = nTrunc8(x.south), *e = nTrunc8(x.east), *n = nTrunc8(x.north);
  }
  return 1;
}

S32 GetTileStageNum(S32 i) {
  const DamTile* t = pLoaded(i);
  return t != nullptr ? t->stageCount : -1;
}

long GetTileTexture(S32 i) {
  const DamTile* t = pLoaded(i);
  return t != nullptr ? t->texture : 0;
}

S32 SetTileTexture(S32 i, long value) {
  DamTile* t = pLoaded(i);
  if (t == nullptr) return 0;
  t->texture = value;
  return 1;
}

S32 GetTextureInfo(S32 i, S32 type, DamTextureInfo* info) {
  DamTile* t = pLoaded(i);
  return t != nullptr ? DamTile_GetTextureInfo(t, type, info) : 0;
}

S32 ReadTexture(S32 i, S32 type, DamTexture* tex) {
  DamTile* t = pLoaded(i);
  return t != nullptr ? DamTile_ReadTexture(t, type, tex) : 0;
}

S32 GetValidityMap(S32 i, DamTexture* map) {
  DamTile* t = pLoaded(i);
  return t != nullptr ? DamTile_GetValidityMap(t, map) : 0;
}

S32 TileHasInvalidPoints(S32 i) {
  const DamTile* t = pLoaded(i);
  return t != nullptr && t->validOffset != 0 ? 1 : 0;
}

// Returns the count of every loaded tile even when it exceeds n; at most n indices are written,
// and a null out only counts.
S32 GetLoadedTiles(S32* out, S32 n) {
  S32 count = 0, written = 0;
  for (S32 i = 0; i < gDatasetMgr.tileCount; i++)
    if (DatasetMgr_GetTile(i) != nullptr) {
      if (out != nullptr && written < n) out[written++] = i;
      count++;
    }
  return count;
}

S32 LoadTile(S32 i) {
  // Loading also needs the library initialised.
  if (!bIndex(i) || !s_bInit) return 0;
  return DatasetMgr_LoadTile(i);
}

S32 ReleaseTile(S32 i) { return bIndex(i) ? DatasetMgr_ReleaseTile(i) : 0; }
S32 LoadTileStage(S32 i, S32 stage) { return bIndex(i) ? DatasetMgr_LoadTileStage(i, stage) : 0; }
S32 ReleaseTileStage(S32 i, S32 stage) { return bIndex(i) ? DatasetMgr_ReleaseTileStage(i, stage) : 0; }

S32 DiscardAllTileBlocks(S32 i) {
  // -1 for a bad index, otherwise 0 whatever the discard did.
  if (!bIndex(i)) return -1;
  DatasetMgr_DiscardAllTileBlocks(i);
  return 0;
}

S32 GetTileBlocks(S32 i) { return bIndex(i) ? DatasetMgr_GetTileBlocks(i) : -1; }
S32 GetTileLoadedBlocks(S32 i) { return bIndex(i) ? DatasetMgr_GetTileLoadedBlocks(i) : -1; }

S32 DiscardUnusedBlocks(S32 age) { return age - DamTile_ReleaseUnusedBlocks(age); }

void BeginNewRefinement(void) { BlockCache_BeginNewRefinement(); }

void SetCameraPos(float x, float y, float z) {
  // Each coordinate is rounded to 1/8: 1.3 is stored as 10.
  SetCameraPos_Fix(DamFloatToFixed(x), DamFloatToFixed(y), DamFloatToFixed(z));
}
void SetCameraPos_Fix(damFixed x, damFixed y, damFixed z) { gDamCamera.x = x, gDamCamera.y = y, gDamCamera.z = z; }
void GetCameraPos(float* x, float* y, float* z) {
  *x = (float)gDamCamera.x / 8.0f, *y = (float)gDamCamera.y / 8.0f, *z = (float)gDamCamera.z / 8.0f;
}
void GetCameraPos_Fix(damFixed* x, damFixed* y, damFixed* z) { *x = gDamCamera.x, *y = gDamCamera.y, *z = gDamCamera.z; }
void SetCameraViewDirection(float x, float y, float z) { DamCamera_SetViewDirection(&gDamCamera, x, y, z); }
// Direction components are stored in 1/64, positions in 1/8.
void GetCameraViewDirection(float* x, float* y, float* z) {
  *x = (float)gDamCamera.dirX / 64.0f, *y = (float)gDamCamera.dirY / 64.0f, *z = (float)gDamCamera.dirZ / 64.0f;
}
void SetScreenError(float e) { gDamCamera.screenError = DamFloatToFixed(e); }
float GetScreenError(void) { return (float)gDamCamera.screenError / 8.0f; }
// Factors of 0.1 or less, and NaN, become 1.0.
void SetVerticalExageration(float e) { gDamCamera.exaggeration = DamFloatToFixed(e > 0.1f ? e : 1.0f); }
float GetVerticalExageration(void) { return (float)gDamCamera.exaggeration / 8.0f; }
void SetLightDir(float x, float y, float z) { DamCamera_SetLightDir(&gDamCamera, x, y, z); }

// Both angles are full angles in degrees and must lie strictly between 0 and 170, else nothing
// changes. The stored half angles use 512 steps per turn: h = 90 gives 45 degrees, that is 64
// steps. projection is width over tan(h / 2) in 1/8: width 800 with h = 90 gives 800, stored as
// 6400.
void SetFieldOfViewParams(float h, float v, float width) {
  if (!(h > 0.0f && h < 170.0f && v > 0.0f && v < 170.0f)) return;
  gDamCamera.halfH = (S32)lround(h * 256.0 / 360.0) & 511;
  gDamCamera.halfV = (S32)lround(v * 256.0 / 360.0) & 511;
  gDamCamera.projection = DamFloatToFixed((float)(width / tan(h * M_PI / 360.0)));
}

BOOLEAN TileIsInViewFrustum(S32 i, float margin) {
  if (!bIndex(i)) return FALSE;
  // A margin of zero or less, or NaN, becomes 0.
  const S32 m = margin > 0 ? DamFloatToFixed(margin) : 0;
  return DamCamera_TileIsInViewFrustum(&gDamCamera, i, m) ? TRUE : FALSE;
}

S32 GetTilesInViewFrustum(float margin, S32* out, S32 n) {
  const S32 m = margin > 0 ? DamFloatToFixed(margin) : 0;
  return DamCamera_GetTilesInViewFrustum(&gDamCamera, m, out, n);
}

S32 GetTileByPos(double x, double y, S32 kind) {
  // kind 0 takes world coordinates and 1 dataset coordinates; other kinds give -1.
  if (kind == 0) WorldToDataset(&x, &y);
  else if (kind != 1) return -1;
  return DatasetMgr_FindTileByPos(x, y);
}

S32 GetTilesInRect(const DamRect* rect, S32 kind, S32* out, S32 n) {
  const S32 found = DatasetMgr_GetTilesInRect(rect, kind, out, n);
  // A negative count from the manager comes back as 0.
  return found < 0 ? 0 : found;
}

// Returns -1 for missing outputs, an unknown kind or a point in no tile, 0 when the tile is not
// loaded or holds no value there, 1 otherwise; kind 3 is W3D, 0 world, 1 dataset. tileOut is set
// as soon as a tile is found.
S32 GetZValue(double x, double y, S32 kind, S32* z, S32* depth, S32* tileOut) {
  if (depth == nullptr || z == nullptr) return -1;
  if (kind == 3) W3DToDataset(&x, &y);
  else if (kind == 0) WorldToDataset(&x, &y);
  else if (kind != 1) return -1;
  const S32 i = DatasetMgr_FindTileByPos(x, y);
  if (i < 0) return -1;
  if (tileOut != nullptr) *tileOut = i;
  DamTile* t = pLoaded(i);
  if (t == nullptr) return 0;
  S32 h = 0, d = 0;
  if (!DamTile_GetMeshValue(t, DamFloatToFixed((float)x), DamFloatToFixed((float)y), 1, &h, &d, nullptr)) return 0;
  // The height 0x7FFFFFFF passes through unscaled, with depth 0.
  if (h == 0x7FFFFFFF) {
    *z = 0x7FFFFFFF;
    *depth = 0;
    return 1;
  }
  // Height and depth are scaled by the exaggeration in 1/8, in 64 bits before the shift:
  // exaggeration 16 (2.0) turns a height of 80 (10 units) into 1280 >> 3 = 160 (20 units).
  const S64 e = gDamCamera.exaggeration;
  *z = (S32)(((S64)h * e) >> 3);
  *depth = (S32)(((S64)d * e) >> 3);
  return 1;
}

S32 RefineTileMesh_Fix(S32 i, DF_Point3d* v, S32* depths, S32* tex, S32 max) {
  DamTile* t = pLoaded(i);
  return t != nullptr ? DamTile_RefineTileMesh_Fix(t, v, depths, tex, max) : 0;
}

S32 RefineTileStrip_Fix(S32 i, DF_Point3d* v, S32* depths, S32* tex, S32 max, DamIndexRecord* idx) {
  DamTile* t = pLoaded(i);
  return t != nullptr ? DamTile_RefineTileStrip_Fix(t, v, depths, tex, max, idx) : 0;
}

S32 RefineTileMesh(S32 i, float* v, float* normals, float* depths, float* tex, S32 max) {
  DamTile* t = pLoaded(i);
  return t != nullptr ? DamTile_RefineTileMesh(t, v, normals, depths, tex, max) : 0;
}

// map must hold as many bytes as gHeightColorMap.
void SetHeightMapBits(const U8* map) { memcpy(gHeightColorMap, map, sizeof gHeightColorMap); }

BOOLEAN LoadHeightMap(const char* path) {
  FILE* f = path != nullptr ? PLATFORM_pFileOpen(path, "rb") : nullptr;
  if (f == nullptr) return FALSE;
  // The map is filled with 0xFF first, so a short file leaves its tail at 0xFF; a short read is
  // logged but still gives TRUE.
  memset(gHeightColorMap, 0xFF, sizeof gHeightColorMap);
  if (fread(gHeightColorMap, 1, sizeof gHeightColorMap, f) != sizeof gHeightColorMap)
    log_me("TERRAIN: %s: colour map shorter than 768 bytes", path);
  fclose(f);
  return TRUE;
}

// L holds n + 1 levels from a negative L[0] to a positive L[n], and colours holds n RGB triples.
// Negative levels map linearly onto 0 to 127 from L[0], the rest onto 128 to 255 by L[n]; values
// outside 0 to 255 wrap through the U8 cast.
BOOLEAN SetHeightMap(S32 n, const float* L, const U8* colours) {
  if (n <= 0 || n > 256 || L == nullptr || colours == nullptr || !(L[0] < 0) || !(L[n] > 0)) return FALSE;
  S32 I[257];
  for (S32 k = 0; k <= n; k++) {
    const double v = L[k] < 0 ? (L[k] - L[0]) * 127.0 / fabs(L[0]) : 128.0 + L[k] * 127.0 / fabs(L[n]);
    I[k] = (S32)(U8)(S32)(v < 0 ? -floor(-v + 0.5) : floor(v + 0.5));
  }
  I[0] = 0;
  // Each index i takes the colour of the last level at or below it, capped at colour n - 1, and
  // lands at map entry 255 - i; index 255 is looked up as 254. With L = {-100, 0, 50}, I = {0,
  // 128, 255}, so indices 0 to 127 take colour 0 and 128 to 255 colour 1.
  S32 j = 0;
  for (S32 i = 0; i < 256; i++) {
    const S32 at = i == 255 ? 254 : i;
    while (j < n - 1 && I[j + 1] <= at) j++;
    memcpy(&gHeightColorMap[3 * (255 - i)], &colours[3 * j], 3);
  }
  return TRUE;
}

BOOLEAN GetZProfile(const double* xs, const double* ys, S32 count, S32 n, S32 kind, void* out, double* xOut,
                    double* yOut) {
  // count input points become n samples: when count equals n they are used as they are, otherwise
  // InterpPolyLine resamples them and at least two are needed.
  if (xs == nullptr || ys == nullptr || out == nullptr || count <= 0 || n <= 0) return FALSE;
  if (count != n && count < 2) return FALSE;
  const F64 ox = Header().originX, oy = Header().originY;
  // One allocation holds the shifted input x and y followed by the sample x and y, each as F32.
  F32* in = static_cast<F32*>(H_MEMORY_pvMallocNoWait(sizeof(F32) * 2 * ((size_t)count + (size_t)n)));
  S32* heights = static_cast<S32*>(H_MEMORY_pvMallocNoWait(sizeof(S32) * (size_t)n));
  if (in == nullptr || heights == nullptr) {
    H_MEMORY_vFree(in);
    H_MEMORY_vFree(heights);
    return FALSE;
  }
  F32* inX = in;
  F32* inY = in + count;
  F32* px = in + 2 * count;
  F32* py = px + n;
  for (S32 i = 0; i < count; i++) inX[i] = (F32)(xs[i] - ox), inY[i] = (F32)(ys[i] - oy);
  bool ok = true;
  if (count == n) {
    memcpy(px, inX, sizeof(F32) * (size_t)n);
    memcpy(py, inY, sizeof(F32) * (size_t)n);
  } else {
    ok = InterpPolyLine(inX, inY, count, px, py, n) == 0;
  }
  if (ok) {
    for (S32 i = 0; i < n; i++) {
      // 0x1000000 marks a sample with no height. Sample positions are handed back in world
      // coordinates.
      heights[i] = 0x1000000;
      if (xOut != nullptr) xOut[i] = px[i] + ox;
      if (yOut != nullptr) yOut[i] = py[i] + oy;
    }
    DatasetMgr_GetZProfile(px, py, n, heights);
    for (S32 i = 0; i < n; i++) {
      // kind 0 writes floats in units with -99999 for no height; kind 2 shifts the 1/8 value left
      // by 13; any other kind writes the raw 1/8 value. memcpy stores 4 bytes per sample whatever
      // out's alignment.
      if (kind == 0) {
        const F32 v = heights[i] == 0x1000000 ? -99999.0f : (F32)heights[i] / 8.0f;
        memcpy(static_cast<U8*>(out) + 4 * (size_t)i, &v, 4);
      } else {
        const S32 v = kind == 2 && heights[i] != 0x1000000 ? (S32)((U32)heights[i] << 13) : heights[i];
        memcpy(static_cast<U8*>(out) + 4 * (size_t)i, &v, 4);
      }
    }
  }
  H_MEMORY_vFree(in);
  H_MEMORY_vFree(heights);
  return ok ? TRUE : FALSE;
}

BOOLEAN GetContourLines(const DamRect* rect, const DamContourGrid* grid, const void* parameters, S32* buffer,
                        S32 capacity, DamContourGrid* reuse) {
  (void)parameters;
  (void)capacity;
  if (rect == nullptr || grid == nullptr || grid->width <= 0 || grid->height <= 0) return FALSE;
  // reuse, when given, must match the grid's width and height and have kind 4.
  if (reuse != nullptr && (reuse->width != grid->width || reuse->height != grid->height || reuse->kind != 4))
    return FALSE;
  // A value grid is allocated only without reuse, and a 393216-byte scratch only without a buffer;
  // both are freed before returning.
  S32* values = nullptr;
  if (reuse == nullptr) {
    values = static_cast<S32*>(H_MEMORY_pvMallocNoWait(sizeof(S32) * (size_t)grid->width * (size_t)grid->height));
    if (values == nullptr) return FALSE;
  }
  S32* temporary = nullptr;
  if (buffer == nullptr) {
    temporary = static_cast<S32*>(H_MEMORY_pvMallocNoWait(393216));
    if (temporary == nullptr) {
      H_MEMORY_vFree(values);
      return FALSE;
    }
  }
  // The rectangle is moved from world into dataset coordinates before the manager traces it, and
  // TRUE means the manager returned 0.
  DamRect r = *rect;
  WorldToDataset(&r.west, &r.south);
  WorldToDataset(&r.east, &r.north);
  const S32 rc = DatasetMgr_GetContourLines(&r);
  H_MEMORY_vFree(values);
  H_MEMORY_vFree(temporary);
  return rc == 0 ? TRUE : FALSE;
}
