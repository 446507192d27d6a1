#include "source/terrain/damlib.h"

#include <math.h>
#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/terrain/dam_camera.h"
#include "source/terrain/dam_dataset_min.h"
#include "source/terrain/dam_tile.h"
#include "source/terrain/dam_util_min.h"

namespace {
bool s_bInit = false;

DamTile* pLoaded(S32 i) { return i >= 0 && i < DatasetMgr_GetTileNum() ? DatasetMgr_GetTile(i) : nullptr; }
bool bIndex(S32 i) { return i >= 0 && i < DatasetMgr_GetTileNum(); }
}  // namespace

damFixed DamFloatToFixed(float v) { return ((S32)(v * 16.0f) + 1) >> 1; }

BOOLEAN DamLibIsInitialised(void) { return s_bInit ? TRUE : FALSE; }

BOOLEAN InitDamLib(S32 loadBufferSize, U8* loadBuffer, S32 blockCount, S32 blockSize, U8* blockMemory) {
  if (blockCount > 32766 || s_bInit) return FALSE;
  InitCosSinTables();
  (void)DatasetMgr_SetTiles(nullptr, 0);
  DamCamera_DamCamera(&gDamCamera);
  s_bInit = true;
  const S32 bytes = InitBlockCache(blockCount, blockSize, blockMemory);
  const bool full = bytes > 0 && (S64)bytes == (S64)blockCount * blockSize;
  if (full && loadBufferSize > 0 && InitLoadBuffer(loadBufferSize, loadBuffer)) return TRUE;
  // Without its cache or its load buffer the library is not usable: it is
  // undone and says so.
  log_me("TERRAIN: library not initialised (%d blocks of %d bytes, load buffer %d bytes)", (int)blockCount,
         (int)blockSize, (int)loadBufferSize);
  ShutDownDamLib();
  return FALSE;
}

void ShutDownDamLib(void) {
  ReleaseLoadBuffer();
  if (s_bInit) {
    (void)DatasetMgr_SetTiles(nullptr, 0);
    s_bInit = false;
    ReleaseBlockCache();
  }
  DamTile_FreeNormIdxBuffer();
}

DamLoadBlockCallback SetLoadBlockCallback(DamLoadBlockCallback cb) {
  const DamLoadBlockCallback old = DamTile_sLoadBlockCallback;
  DamTile_sLoadBlockCallback = cb;
  return old;
}

S32 GetTileNum(void) { return DatasetMgr_GetTileNum(); }

S32 GetTileStatus(S32 i) {
  if (!bIndex(i)) return eTileUnknown;
  return pLoaded(i) != nullptr ? eTileLoaded : eTileUnloaded;
}

S32 GetTileExtents_Fix(S32 i, S32* w, S32* s, S32* e, S32* n) {
  if (!bIndex(i)) return 0;
  const DamTile* t = pLoaded(i);
  if (t != nullptr) {
    *w = t->west, *s = t->south, *e = t->east, *n = t->north;
  } else {
    const DamTileRecord* r = DatasetMgr_GetTileRecord(i);
    *w = DatasetMgr_Trunc8(r->west), *s = DatasetMgr_Trunc8(r->south), *e = DatasetMgr_Trunc8(r->east),
    *n = DatasetMgr_Trunc8(r->north);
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

S32 GetLoadedTiles(S32* out, S32 n) {
  S32 count = 0, written = 0;
  for (S32 i = 0; i < DatasetMgr_GetTileNum(); i++)
    if (DatasetMgr_GetTile(i) != nullptr) {
      if (out != nullptr && written < n) out[written++] = i;
      count++;
    }
  return count;
}

S32 GetLoadedBlocks(void) { return gBlockCache.inUse; }

S32 LoadTile(S32 i) {
  if (!bIndex(i) || !s_bInit) return 0;
  return DatasetMgr_LoadTile(i) == 0 ? 1 : 0;
}

S32 ReleaseTile(S32 i) {
  if (!bIndex(i)) return 0;
  DatasetMgr_ReleaseTile(i);
  return 1;
}

S32 LoadTileStage(S32 i, S32 stage) { return pLoaded(i) != nullptr ? DoLoadStage(i, stage) : 0; }

S32 ReleaseTileStage(S32 i, S32 stage) {
  DamTile* t = pLoaded(i);
  return t != nullptr ? DamTile_ReleaseStage(t, stage) : 0;
}

S32 DiscardAllTileBlocks(S32 i) {
  if (!bIndex(i)) return -1;
  DamTile* t = pLoaded(i);
  if (t != nullptr) DamTile_DiscardAllBlocks(t);
  return 0;
}

S32 GetTileBlocks(S32 i) {
  if (!bIndex(i)) return -1;
  const DamTile* t = pLoaded(i);
  return t != nullptr ? t->blockCount : 0;
}

S32 GetTileLoadedBlocks(S32 i) {
  if (!bIndex(i)) return -1;
  const DamTile* t = pLoaded(i);
  return t != nullptr ? t->cachedBlocks : 0;
}

S32 DiscardUnusedBlocks(S32 age) { return age - DamTile_ReleaseUnusedBlocks(age); }

void DamBeginNewRefinement(void) { BeginNewRefinement(); }

void SetCameraPos(float x, float y, float z) {
  SetCameraPos_Fix(DamFloatToFixed(x), DamFloatToFixed(y), DamFloatToFixed(z));
}
void SetCameraPos_Fix(damFixed x, damFixed y, damFixed z) { gDamCamera.x = x, gDamCamera.y = y, gDamCamera.z = z; }
void GetCameraPos(float* x, float* y, float* z) {
  *x = (float)gDamCamera.x / 8.0f, *y = (float)gDamCamera.y / 8.0f, *z = (float)gDamCamera.z / 8.0f;
}
void GetCameraPos_Fix(damFixed* x, damFixed* y, damFixed* z) { *x = gDamCamera.x, *y = gDamCamera.y, *z = gDamCamera.z; }
void SetCameraViewDirection(float x, float y, float z) { DamCamera_SetViewDirection(&gDamCamera, x, y, z); }
void GetCameraViewDirection(float* x, float* y, float* z) {
  *x = (float)gDamCamera.dirX / 64.0f, *y = (float)gDamCamera.dirY / 64.0f, *z = (float)gDamCamera.dirZ / 64.0f;
}
void SetScreenError(float e) { gDamCamera.screenError = DamFloatToFixed(e); }
float GetScreenError(void) { return (float)gDamCamera.screenError / 8.0f; }
void SetVerticalExageration(float e) { gDamCamera.exaggeration = DamFloatToFixed(e > 0.1f ? e : 1.0f); }
float GetVerticalExageration(void) { return (float)gDamCamera.exaggeration / 8.0f; }
void SetLightDir(float x, float y, float z) { DamCamera_SetLightDir(&gDamCamera, x, y, z); }

void SetFieldOfViewParams(float h, float v, float width) {
  if (!(h > 0.0f && h < 170.0f && v > 0.0f && v < 170.0f)) return;
  gDamCamera.halfH = (S32)lround(h * 256.0 / 360.0) & 511;
  gDamCamera.halfV = (S32)lround(v * 256.0 / 360.0) & 511;
  gDamCamera.projection = DamFloatToFixed((float)(width / tan(h * M_PI / 360.0)));
}

BOOLEAN TileIsInViewFrustum(S32 i, float margin) {
  if (!bIndex(i)) return FALSE;
  const S32 m = margin > 0 ? DamFloatToFixed(margin) : 0;
  return DamCamera_TileIsInViewFrustum(&gDamCamera, i, m) ? TRUE : FALSE;
}

S32 GetTilesInViewFrustum(float margin, S32* out, S32 n) {
  const S32 m = margin > 0 ? DamFloatToFixed(margin) : 0;
  return DamCamera_GetTilesInViewFrustum(&gDamCamera, m, out, n);
}

S32 GetTileByPos(double x, double y, S32 kind) {
  if (kind != 0 && kind != 1) return -1;
  return DatasetMgr_GetTileByPos(x, y);
}

S32 GetZValue(double x, double y, S32 kind, S32* z, S32* depth, S32* tileOut) {
  if (depth == nullptr || z == nullptr) return -1;
  if (kind == 3) {
    const S32 s = gDamCamera.w3dScale;
    if (s != 256 && s != 0) x = x * 256.0 / s, y = y * 256.0 / s;
  } else if (kind != 0 && kind != 1) {
    return -1;
  }
  const S32 i = DatasetMgr_GetTileByPos(x, y);
  if (i < 0) return -1;
  if (tileOut != nullptr) *tileOut = i;
  DamTile* t = pLoaded(i);
  if (t == nullptr) return 0;
  S32 h = 0, d = 0;
  if (!DamTile_GetMeshValue(t, DamFloatToFixed((float)x), DamFloatToFixed((float)y), 1, &h, &d, nullptr)) return 0;
  if (h == 0x7FFFFFFF) {
    *z = 0x7FFFFFFF;
    *depth = 0;
    return 1;
  }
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

void SetHeightMapBits(const U8* map) { memcpy(gHeightColorMap, map, sizeof gHeightColorMap); }

BOOLEAN LoadHeightMap(const char* path) {
  FILE* f = path != nullptr ? PLATFORM_pFileOpen(path, "rb") : nullptr;
  if (f == nullptr) return FALSE;
  memset(gHeightColorMap, 0xFF, sizeof gHeightColorMap);
  if (fread(gHeightColorMap, 1, sizeof gHeightColorMap, f) != sizeof gHeightColorMap)
    log_me("TERRAIN: %s: colour map shorter than 768 bytes", path);
  fclose(f);
  return TRUE;
}

BOOLEAN SetHeightMap(S32 n, const float* L, const U8* colours) {
  if (n <= 0 || n > 256 || L == nullptr || colours == nullptr || !(L[0] < 0) || !(L[n] > 0)) return FALSE;
  S32 I[257];
  for (S32 k = 0; k <= n; k++) {
    const double v = L[k] < 0 ? (L[k] - L[0]) * 127.0 / fabs(L[0]) : 128.0 + L[k] * 127.0 / fabs(L[n]);
    I[k] = (S32)(U8)(S32)(v < 0 ? -floor(-v + 0.5) : floor(v + 0.5));
  }
  I[0] = 0;
  S32 j = 0;
  for (S32 i = 0; i < 256; i++) {
    const S32 at = i == 255 ? 254 : i;
    while (j < n - 1 && I[j + 1] <= at) j++;
    memcpy(&gHeightColorMap[3 * (255 - i)], &colours[3 * j], 3);
  }
  return TRUE;
}
