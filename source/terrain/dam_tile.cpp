// Terrain tiles: header, trees, blocks, stages, validity map, corner water
// levels, radii and the unit-normal table.
#include "source/terrain/dam_tile.h"

#include <math.h>
#include <stddef.h>
#include <string.h>
#include <zlib.h>

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/terrain/dam_block_cache.h"
#include "source/terrain/dataset_mgr.h"

// The loader DamTile_LoadBlock calls after marking a block loading. DoLoadStage sets it to
// DoLoadBlock for its duration and restores it afterwards.
DamLoadBlockFunc DamTile_sLoadBlockCallback = DoLoadBlock;
// Null until DamTile_InitNormalsTable points it at s_normTable.
float (*DamTile_sNormTable)[3] = nullptr;
// Grown by DamTile_ResizeNormIdxBuffer and never shrunk; its size counts U16 entries.
U16* DamTile_sNormIdxBuffer = nullptr;
S32 DamTile_sNormIdxBufferSize = 0;

namespace {
bool DamTile_sNormalTableInited = false;
// Staging for compressed blocks, shared by every compressed block load.
U8 sBlockTmp[DAM_BLOCK_TMP];
U8 sBufferValMap[DAM_VALMAP_TMP];
// One vector for each 16-bit normal code.
float s_normTable[65536][3];

// Little-endian reads, independent of the host's byte order.
U16 u16(const U8* p) { return (U16)(p[0] | (p[1] << 8)); }
U32 u32(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }
// The bit pattern is copied, so the file's IEEE single layout is taken as it stands.
float f32(const U8* p) {
  const U32 v = u32(p);
  float f;
  memcpy(&f, &v, 4);
  return f;
}
double f64(const U8* p) {
  const U64 v = (U64)u32(p) | ((U64)u32(p + 4) << 32);
  double d;
  memcpy(&d, &v, 8);
  return d;
}
// Four fields at the given byte offsets: a 32-bit offset, a 32-bit length, a 16-bit size and a
// 16-bit coding.
DamStream stream(const U8* p, int off, int len, int size, int coding) {
  return DamStream{u32(p + off), u32(p + len), u16(p + size), u16(p + coding)};
}

bool bReadAt(FILE* f, U64 at, void* to, size_t n) {
  return fseeko(f, (off_t)at, SEEK_SET) == 0 && fread(to, 1, n, f) == n;
}

// Splits the quad into two triangles sharing the diagonal 1–3: tree 0 is (0,1,3) and tree 1 is
// (2,3,1). Heights become eighths and sec starts at 0. Tree 1's blocks follow tree 0's.
void vSetupTrees(DamTile* t, const DamTileHeader& h) {
  const int apex[2] = {0, 2}, left[2] = {1, 3}, right[2] = {3, 1};
  for (int k = 0; k < 2; k++) {
    DamTree* tr = &t->tree[k];
    auto corner = [&](int v) {
      return DamTreeCorner{h.v[v].x, h.v[v].y, DamTile_FloatToFixed(h.v[v].z), 0, h.normal[v]};
    };
    tr->apex = corner(apex[k]);
    tr->left = corner(left[k]);
    tr->right = corner(right[k]);
    tr->levels = h.levels;
    tr->blockCount = k == 0 ? h.blocks0 : h.blocks1;
    tr->rootBlock = k == 0 ? 0 : h.blocks0;
  }
}

// Water levels are held to the heights' range (about 125000 km either way).
S32 nLevel(S32 w) {
  // Halves, rounding toward minus infinity with an arithmetic shift (-7 gives -4), then clamps to
  // ±2^30.
  const S32 v = w >> 1;
  return v > (1 << 30) ? (1 << 30) : v < -(1 << 30) ? -(1 << 30) : v;
}

// The corners map the same way as in vSetupTrees, so corners 1 and 3 each set two tree corners.
void vApplyWater(DamTile* t, const S32 w[4]) {
  const S32 l[4] = {nLevel(w[0]), nLevel(w[1]), nLevel(w[2]), nLevel(w[3])};
  t->tree[0].apex.sec = l[0], t->tree[0].left.sec = l[1], t->tree[0].right.sec = l[3];
  t->tree[1].apex.sec = l[2], t->tree[1].left.sec = l[3], t->tree[1].right.sec = l[1];
}
}  // namespace

// Rounds to the nearest eighth with halves going up: 1.3 gives floor(10.9) = 10 and -0.0625 gives
// 0. NaN gives 0, and the result is clamped to ±1e9 eighths. Unlike DamFixed_FromFloat, the value
// is not narrowed to float.
S32 DamTile_FloatToFixed(double v) {
  if (!(v == v)) return 0;
  const double f = floor(v * 8.0 + 0.5);
  if (f > 1.0e9) return 1000000000;
  if (f < -1.0e9) return -1000000000;
  return (S32)f;
}

void DamTile_InitNormalsTable(void) {
  if (DamTile_sNormalTableInited) return;
  const double step = 2.0 * M_PI / 512.0;
  for (int code = 0; code < 65536; code++) {
    // a is 0..511 and spans a full turn; p is 0..127 and covers under a quarter turn from +z, so z
    // stays positive. Code 0 gives (0,0,1), and p=64 tilts the vector 45 degrees.
    const int a = code >> 7, p = code & 127;
    s_normTable[code][0] = (float)(cos(a * step) * sin(p * step));
    s_normTable[code][1] = (float)(sin(a * step) * sin(p * step));
    s_normTable[code][2] = (float)cos(p * step);
  }
  DamTile_sNormTable = s_normTable;
  DamTile_sNormalTableInited = true;
}

// A large enough buffer is kept. Otherwise the old one is freed before allocating, so contents are
// lost, and on failure or a size of 0 or less no buffer remains and the result is FALSE.
BOOLEAN DamTile_ResizeNormIdxBuffer(S32 size) {
  if (DamTile_sNormIdxBuffer != nullptr && DamTile_sNormIdxBufferSize >= size) return TRUE;
  DamTile_FreeNormIdxBuffer();
  DamTile_sNormIdxBuffer = size > 0 ? static_cast<U16*>(H_MEMORY_pvMallocNoWait(sizeof(U16) * (size_t)size)) : nullptr;
  DamTile_sNormIdxBufferSize = DamTile_sNormIdxBuffer != nullptr ? size : 0;
  return DamTile_sNormIdxBuffer != nullptr ? TRUE : FALSE;
}

void DamTile_FreeNormIdxBuffer(void) {
  H_MEMORY_vFree(DamTile_sNormIdxBuffer);
  DamTile_sNormIdxBuffer = nullptr;
  DamTile_sNormIdxBufferSize = 0;
}

void DamTile_DamTile(DamTile* t, S32 index) {
  // Zeroing first leaves every pointer null. Slot -1 means no cache entry, and gridStep 8 is one
  // whole unit in eighths.
  memset(t, 0, sizeof *t);
  t->index = index;
  for (S32& s : t->slot) s = -1;
  t->gridStep = 8;
  t->lastStage = -1;
  DamTile_InitNormalsTable();
  DamTree_DamTree(&t->tree[0], t, 0);
  DamTree_DamTree(&t->tree[1], t, 0);
}

// Trees are torn down first, then the stages, the offset table, the cached blocks and the validity
// map.
void DamTile_Destructor(DamTile* t) {
  DamTree_Destructor(&t->tree[0]);
  DamTree_Destructor(&t->tree[1]);
  DamTile_ReleaseStageInfo(t);
  H_MEMORY_vFree(t->blockOffsets);
  t->blockOffsets = nullptr;
  DamTile_DiscardAllBlocks(t);
  DamTile_ReleaseValidityMap(t);
}

void DamTile_UnpackHeader(const U8* b, DamTileHeader* h) {
  // The 40 extent bytes are copied in host order; every other field is decoded little-endian.
  // Corners start at 56, 12 bytes each, as two 32-bit grid coordinates and a float height.
  memcpy(h->extents, b, 40);
  h->minZ = f64(b + 40);
  h->maxZ = f64(b + 48);
  for (int i = 0; i < 4; i++) h->v[i] = DamHeaderVertex{(S32)u32(b + 56 + 12 * i), (S32)u32(b + 60 + 12 * i), f32(b + 64 + 12 * i)};
  h->gridSize = u16(b + 104);
  h->levels = b[106];
  h->normals = b[107];
  for (int i = 0; i < 4; i++) h->normal[i] = u16(b + 108 + 2 * i);
  h->blocks0 = u16(b + 116);
  h->blocks1 = u16(b + 118);
  h->dataOffset = u32(b + 120);
  h->blockSize = u16(b + 124);
  h->blockFlags = b[126];
  h->stages = b[127];
  h->stageOffset = u32(b + 128);
  h->auxOffset = u32(b + 132);
  h->rgb = stream(b, 136, 140, 144, 146);
  h->validOffset = u32(b + 148);
  h->validLength = u32(b + 152);
  h->hmap = stream(b, 156, 160, 164, 166);
  h->hmapLow = f32(b + 168);
  h->hmapHigh = f32(b + 172);
  h->reserved = u32(b + 176);
  h->shade = stream(b, 180, 184, 188, 190);
}

// Returns -2 when the name is null or the file does not open, -22 on a short read and 0 on
// success. h is untouched on failure.
S32 DamTile_ReadTileHeader(const char* file, U32 base, DamTileHeader* h) {
  FILE* f = file != nullptr ? PLATFORM_pFileOpen(file, "rb") : nullptr;
  if (f == nullptr) return -2;
  U8 b[DAM_TILE_HEADER];
  const bool ok = bReadAt(f, base, b, sizeof b);
  fclose(f);
  if (!ok) return -22;
  DamTile_UnpackHeader(b, h);
  return 0;
}

// Level n=levels+ratio must be 1..DAM_RADII-1; otherwise every radius stays 0. d starts at one
// grid step times √½, is shrunk by √½ per ratio, and grows by √2 per level going up, with radii
// accumulating. gridStep 8, levels 2, ratio 0 give radius[2]=ceil(5.66)=6 and
// radius[1]=ceil(6+8)=14. radius[0] stays 0.
void DamTile_SetRadii(DamTile* t, S32 ratio) {
  for (S32& r : t->radius) r = 0;
  const S32 n = t->levels + ratio;
  if (ratio < 0 || n >= DAM_RADII || n < 1) return;
  double d = (double)((float)(t->gridStep >> 3) * 0.70710677f);
  for (S32 i = 0; i < ratio; i++) d *= 0.7071067932881648;
  auto up = [](double v) {
    const double tr = trunc(v);
    return (S32)tr + (v != tr ? 1 : 0);
  };
  t->radius[n] = up(8.0 * d);
  for (S32 k = n - 1; k >= 1; k--) {
    d *= 1.4142135381698608;
    t->radius[k] = up(t->radius[k + 1] + 8.0 * d);
  }
}

// Each new stage is zeroed and gets state 1. A count of zero or less leaves none.
void DamTile_InitStageInfo(DamTile* t, S32 count) {
  DamTile_ReleaseStageInfo(t);
  if (count <= 0) return;
  t->stages = static_cast<DamStage*>(H_MEMORY_pvMalloc(sizeof(DamStage) * (size_t)count));
  t->stageState = static_cast<S32*>(H_MEMORY_pvMalloc(sizeof(S32) * (size_t)count));
  memset(t->stages, 0, sizeof(DamStage) * (size_t)count);
  for (S32 i = 0; i < count; i++) t->stageState[i] = 1;
  t->stageCount = count;
}

void DamTile_ReleaseStageInfo(DamTile* t) {
  H_MEMORY_vFree(t->stages);
  H_MEMORY_vFree(t->stageState);
  t->stages = nullptr;
  t->stageState = nullptr;
  t->stageCount = 0;
}

void DamTile_ReleaseTreeData(DamTile* t) {
  DamTree_ReleaseDamTree(&t->tree[0]);
  DamTree_ReleaseDamTree(&t->tree[1]);
}

// Returns -2 when the file does not open, -22 on any short read and -11 for a refused header or
// decreasing offsets. A failure after validation leaves the tile partly updated.
S32 DamTile_LoadDamData(DamTile* t, const char* file, U32 base, S32 ratio, S32 west, S32 south, S32 east, S32 north) {
  FILE* f = file != nullptr ? PLATFORM_pFileOpen(file, "rb") : nullptr;
  if (f == nullptr) return -2;
  U8 b[DAM_TILE_HEADER];
  DamTileHeader h;
  if (!bReadAt(f, base, b, sizeof b)) {
    fclose(f);
    return -22;
  }
  DamTile_UnpackHeader(b, &h);
  const S32 blocks = (S32)h.blocks0 + h.blocks1;
  bool cornersOnGrid = true;
  for (const DamHeaderVertex& v : h.v)
    cornersOnGrid = cornersOnGrid && v.x >= 0 && v.y >= 0 && v.x < (S32)h.gridSize && v.y < (S32)h.gridSize;
  // Tiles the fixed tables cannot hold are refused like too many levels.
  if (h.gridSize < 2 || h.levels > DAM_MAX_LEVELS || ratio < 0 || h.levels + ratio >= DAM_RADII ||
      blocks > DAM_MAX_BLOCKS - 1 || h.blockSize == 0 || (S32)h.blockSize > gBlockCache.blockSize ||
      !cornersOnGrid) {
    log_me("TERRAIN: %s: tile refused (grid %u, levels %u + %d, %d blocks of %u bytes)", file, h.gridSize, h.levels,
           (int)ratio, (int)blocks, h.blockSize);
    fclose(f);
    return -11;
  }
  t->gridSize = h.gridSize;
  t->west = west, t->south = south, t->east = east, t->north = north;
  t->minZ = DamTile_FloatToFixed(h.minZ);
  t->maxZ = DamTile_FloatToFixed(h.maxZ);
  // Sums are taken in 64 bits, so midpoints of extreme extents do not overflow.
  t->cx = (S32)(((S64)west + east) >> 1);
  t->cy = (S32)(((S64)south + north) >> 1);
  t->cz = (S32)(((S64)t->minZ + t->maxZ) >> 1);
  // The width in eighths becomes whole units, divided over the cells and scaled back to eighths:
  // east 8000, west 0, grid 11 gives 100 units and a step of 800. Larger results clamp to the
  // biggest multiple of 8, and negative ones to 0.
  const S64 units = (((S64)east - west) >> 3) / (t->gridSize - 1);
  const S32 step = units > 0x0FFFFFFF ? 0x7FFFFFF8 : units < 0 ? 0 : (S32)units * 8;
  // Radii are recomputed only when the levels or the step change; otherwise the stored ones stay.
  if (h.levels != t->levels || step != t->gridStep) {
    t->gridStep = step;
    t->levels = h.levels;
    DamTile_SetRadii(t, ratio);
  }
  vSetupTrees(t, h);
  t->normals = h.normals != 0;
  t->blockSize = h.blockSize;
  t->blockCount = blocks;
  t->rgb = h.rgb, t->hmap = h.hmap, t->shade = h.shade;
  t->validOffset = h.validOffset, t->validLength = h.validLength;
  t->hmapLow = h.hmapLow, t->hmapHigh = h.hmapHigh;
  t->blockFlags = h.blockFlags;
  // The stage arrays are reallocated, and their states reset, only when the count changes.
  if (h.stages != t->stageCount) DamTile_InitStageInfo(t, h.stages);
  if (h.stageOffset != 0) {
    for (S32 i = 0; i < t->stageCount; i++) {
      U8 r[28];
      // Stage records are 28 bytes each, at stageOffset past base.
      if (!bReadAt(f, (U64)base + h.stageOffset + 28u * (U32)i, r, sizeof r)) {
        fclose(f);
        return -22;
      }
      t->stages[i] = DamStage{(S32)u32(r), (S32)u32(r + 4), (S32)u32(r + 8), (S32)u32(r + 12), (S32)u32(r + 16),
                              (S32)u32(r + 20), (S32)u32(r + 24)};
    }
  }
  // Bit 0 set means fixed-size blocks whose start offset is stored at dataOffset. Otherwise there
  // is a table of blocks+1 offsets bounding each block.
  if (h.blockFlags & 1) {
    U8 s[4];
    if (!bReadAt(f, (U64)base + h.dataOffset, s, 4)) {
      fclose(f);
      return -22;
    }
    t->dataOffset = u32(s);
  } else {
    t->dataOffset = h.dataOffset;
    if (t->blockOffsets == nullptr)
      t->blockOffsets = static_cast<U32*>(H_MEMORY_pvMalloc(sizeof(U32) * DAM_MAX_BLOCKS));
    U8 raw[4 * DAM_MAX_BLOCKS];
    if (!bReadAt(f, (U64)base + h.dataOffset, raw, 4 * ((size_t)blocks + 1))) {
      fclose(f);
      return -22;
    }
    for (S32 i = 0; i <= blocks; i++) {
      t->blockOffsets[i] = u32(raw + 4 * i);
      // Nondecreasing offsets keep to-minus-from in DoLoadBlock from wrapping.
      if (i > 0 && t->blockOffsets[i] < t->blockOffsets[i - 1]) {
        log_me("TERRAIN: %s: block offsets decrease at block %d", file, (int)i);
        fclose(f);
        return -11;
      }
    }
  }
  if (h.auxOffset != 0) DamTile_LoadAuxiliaryData(t, f, base, h.auxOffset);
  fclose(f);
  return 0;
}

// A 32-bit count is followed by 12-byte entries. Type 1 points (relative to base) at a water-level
// record, and other types are ignored. Read failures end the scan; only a truncated table is
// logged.
void DamTile_LoadAuxiliaryData(DamTile* t, FILE* f, U32 base, U32 offset) {
  U8 c[4];
  if (!bReadAt(f, (U64)base + offset, c, 4)) return;
  const U32 count = u32(c);
  for (U32 i = 0; i < count; i++) {
    U8 e[12];
    // The count is bounded by the file: the scan ends at its end.
    if (!bReadAt(f, (U64)base + offset + 4 + 12ull * i, e, 12)) {
      log_me("TERRAIN: tile %d: auxiliary table ends after %u of %u entries", (int)t->index, i, count);
      return;
    }
    if (u32(e) == 1) DamTile_LoadCornerWaterLevel(t, f, base + u32(e + 4));
  }
}

// offset is absolute, since the caller adds base. A short read leaves the levels unchanged.
void DamTile_LoadCornerWaterLevel(DamTile* t, FILE* f, U32 offset) {
  U8 r[16];
  if (!bReadAt(f, offset, r, sizeof r)) return;
  const S32 w[4] = {(S32)u32(r), (S32)u32(r + 4), (S32)u32(r + 8), (S32)u32(r + 12)};
  vApplyWater(t, w);
}

namespace {
// The cache entry of a block. A block not cached while the cache is full
// takes the place of the oldest block not used since the last refinement;
// only when every block was used in this one does it get the null block.
DamBlockEntry* pBlockEntry(DamTile* t, S32 block) {
  const S32 slot = t->slot[block];
  if ((slot < 0 || slot >= gBlockCache.size) && gBlockCache.taken >= gBlockCache.size) (void)DamTile_ReleaseUnusedBlocks(1);
  return BlockCache_GetBlock(t->slot, (S16)block);
}
}  // namespace

// Out-of-range block numbers give null. A block still to load is loaded through the callback, and
// the entry is returned only if it is ready afterwards.
DamBlockEntry* DamTile_GetReadyBlock(DamTile* t, S32 block) {
  if (block < 0 || block >= t->blockCount) return nullptr;
  DamBlockEntry* e = pBlockEntry(t, block);
  if (e->state == DAM_BLOCK_TO_LOAD) (void)DamTile_LoadBlock(t, block);
  return e->state == DAM_BLOCK_READY ? e : nullptr;
}

namespace {
// The tile whose block-slot table owns a cache entry.
DamTile* pOwner(const DamBlockEntry* e) {
  // owner is the address of a tile's slot array, so subtracting the member's offset gives back the
  // tile.
  return e->owner == nullptr ? nullptr
                             : reinterpret_cast<DamTile*>(reinterpret_cast<char*>(e->owner) - offsetof(DamTile, slot));
}
}  // namespace

// Returns -14 for out of range and -19 for unusable, and 0 when already loading or ready. Marking
// the block loading before the callback makes a repeated request return 0 instead of starting a
// second load.
S32 DamTile_LoadBlock(DamTile* t, S32 block) {
  if (block < 0 || block >= t->blockCount) return -14;
  DamBlockEntry* e = pBlockEntry(t, block);
  if (e->state == DAM_BLOCK_UNUSABLE) return -19;
  if (e->state != DAM_BLOCK_TO_LOAD) return 0;
  e->state = DAM_BLOCK_LOADING;
  return DamTile_sLoadBlockCallback(t->index, block);
}

// Returns -6 for an unknown tile or missing file info, -21 when the file does not open, -19 for
// unusable, -22 on a bad read, and zlib status codes pass through. cachedBlocks counts only
// successful loads.
S32 DoLoadBlock(S32 index, S32 block) {
  DamTile* t = DatasetMgr_GetTile(index);
  if (t == nullptr) return -6;
  if (block < 0 || block >= t->blockCount) return -14;
  char path[DAM_PATH_CHARS];
  U32 base = 0;
  if (!DatasetMgr_GetTileFileInfo(index, path, &base)) return -6;
  FILE* f = PLATFORM_pFileOpen(path, "rb");
  if (f == nullptr) return -21;
  DamBlockEntry* e = pBlockEntry(t, block);
  if (e->state == DAM_BLOCK_UNUSABLE) {
    fclose(f);
    return -19;
  }
  e->state = DAM_BLOCK_LOADING;
  S32 rc = 0;
  if (t->blockFlags & 1) {
    // With fixed-size blocks, block b lies at dataOffset plus b times blockSize.
    if (!bReadAt(f, (U64)base + t->dataOffset + (U64)block * (U32)t->blockSize, e->bytes, (size_t)t->blockSize)) rc = -22;
  } else {
    const U32 from = t->blockOffsets[block], to = t->blockOffsets[block + 1];
    // Offsets 100 and 160 give a 60-byte stored block.
    const U32 len = to - from;
    // Bit 1 marks zlib-compressed blocks. They are inflated into at most blockSize bytes, and any
    // shorter output is zero-padded.
    if (t->blockFlags & 2) {
      if (len > DAM_BLOCK_TMP || !bReadAt(f, (U64)base + from, sBlockTmp, len)) {
        rc = -22;
      } else {
        uLongf out = (uLongf)t->blockSize;
        const int z = uncompress(e->bytes, &out, sBlockTmp, len);
        if (z != Z_OK) rc = z;
        else if (out < (uLongf)t->blockSize) memset(e->bytes + out, 0, (size_t)t->blockSize - out);
      }
    } else if (len > (U32)t->blockSize || !bReadAt(f, (U64)base + from, e->bytes, len)) {
      rc = -22;
    } else if (len < (U32)t->blockSize) {
      memset(e->bytes + len, 0, (size_t)t->blockSize - len);
    }
  }
  fclose(f);
  if (rc != 0) {
    log_me("TERRAIN: tile %d block %d not loaded (%d)", (int)index, (int)block, (int)rc);
    return rc;
  }
  t->cachedBlocks++;
  e->state = DAM_BLOCK_READY;
  return 0;
}

// Loads both trees' block ranges for the stage, skipping blocks that already have a slot and
// stopping at the first error. DoLoadBlock is forced as the callback so the loads run here, and
// the previous callback is restored afterwards.
S32 DoLoadStage(S32 index, S32 stage) {
  DamTile* t = DatasetMgr_GetTile(index);
  if (t == nullptr) return -6;
  if (stage < 0 || stage >= t->stageCount) return -14;
  const DamLoadBlockFunc previous = DamTile_sLoadBlockCallback;
  DamTile_sLoadBlockCallback = DoLoadBlock;
  S32 rc = 0;
  const DamStage& s = t->stages[stage];
  const S32 first[2] = {s.first0, s.first1}, count[2] = {s.count0, s.count1};
  for (int k = 0; k < 2 && rc == 0; k++)
    for (S32 b = first[k]; b < first[k] + count[k] && rc == 0; b++)
      if (b < 0 || b >= t->blockCount) rc = -14;
      else if (t->slot[b] < 0) rc = DamTile_LoadBlock(t, b);
  DamTile_sLoadBlockCallback = previous;
  return rc;
}

// Acts only if the given stage is in state 3. It walks down from the last stage, releasing every
// state-3 stage in both trees and setting it to 1; a state-2 stage stops the walk. With states
// [3,3,2,3], releasing 1 frees only stage 3 and returns 1.
S32 DamTile_ReleaseStage(DamTile* t, S32 stage) {
  if (stage < 0 || stage >= t->stageCount || t->stageState[stage] != 3) return 0;
  S32 released = 0;
  for (S32 s = t->stageCount - 1; s >= stage; s--) {
    if (t->stageState[s] == 2) break;
    if (t->stageState[s] == 3) {
      DamTree_ReleaseStage(&t->tree[0], s);
      DamTree_ReleaseStage(&t->tree[1], s);
      t->stageState[s] = 1;
      released = 1;
    }
  }
  return released;
}

void DamTile_DiscardBlock(DamBlockEntry* e) {
  DamTile* t = pOwner(e);
  if (t == nullptr) return;
  if (e->blockNo >= 0 && e->blockNo < DAM_MAX_BLOCKS) t->slot[e->blockNo] = -1;
  BlockCache_FreeEntry(e);
  t->cachedBlocks--;
}

// Skips slots that are out of range or held while the cache has no entries. The counter is reset
// rather than decremented.
void DamTile_DiscardAllBlocks(DamTile* t) {
  for (S32 b = 0; b < DAM_MAX_BLOCKS; b++) {
    if (t->slot[b] < 0 || t->slot[b] >= gBlockCache.size || gBlockCache.entries == nullptr) continue;
    DamBlockEntry* e = &gBlockCache.entries[t->slot[b]];
    t->slot[b] = -1;
    BlockCache_FreeEntry(e);
  }
  t->cachedBlocks = 0;
}

// Frees up to count oldest unused entries, discarding owned ones through their tile. Returns how
// many could not be freed, 0 when all were.
S32 DamTile_ReleaseUnusedBlocks(S32 count) {
  while (count > 0) {
    DamBlockEntry* e = BlockCache_OldestUnused();
    if (e == nullptr) break;
    if (e->owner != nullptr) DamTile_DiscardBlock(e);
    else BlockCache_FreeEntry(e);
    count--;
  }
  return count;
}

// Returns 0 when the tile has no map or already holds it. It returns -23 when the compressed map
// exceeds its staging buffer, -2 when the file does not open, -22 on a short read, and -11 on a
// failed allocation or inflate. Failure frees the map so a later call retries. Grid 10 has 81
// cells, needing 11 bytes.
S32 DamTile_LoadValidityMap(DamTile* t) {
  if (t->validOffset == 0 || t->validity != nullptr) return 0;
  if (t->validLength > DAM_VALMAP_TMP) return -23;
  const size_t cells = (size_t)(t->gridSize - 1) * (size_t)(t->gridSize - 1);
  const size_t bytes = (cells + 7) / 8;
  t->validity = static_cast<U8*>(H_MEMORY_pvMallocNoWait(bytes));
  if (t->validity == nullptr) return -11;
  char path[DAM_PATH_CHARS];
  U32 base = 0;
  FILE* f = DatasetMgr_GetTileFileInfo(t->index, path, &base) ? PLATFORM_pFileOpen(path, "rb") : nullptr;
  S32 rc = 0;
  if (f == nullptr) {
    rc = -2;
  } else {
    if (!bReadAt(f, (U64)base + t->validOffset, sBufferValMap, t->validLength)) rc = -22;
    fclose(f);
    uLongf out = (uLongf)bytes;
    if (rc == 0 && uncompress(t->validity, &out, sBufferValMap, t->validLength) != Z_OK) rc = -11;
  }
  if (rc != 0) DamTile_ReleaseValidityMap(t);
  return rc;
}

// A tile without a map counts every point valid, while a failed load counts none. x and y are cell
// indices 0..gridSize-2.
S32 DamTile_IsValidPoint(DamTile* t, S32 x, S32 y) {
  if (t->validOffset == 0) return 1;
  if (t->validity == nullptr && DamTile_LoadValidityMap(t) != 0) return 0;
  const S32 w = t->gridSize - 1;
  if (x < 0 || y < 0 || x >= w || y >= w) return 0;
  const S32 bit = x + y * w;
  return (t->validity[bit >> 3] >> (7 - (bit & 7))) & 1;
}

void DamTile_ReleaseValidityMap(DamTile* t) {
  H_MEMORY_vFree(t->validity);
  t->validity = nullptr;
}

// Returns 0 when there is no height map or its bounds are equal.
S32 DamTile_GetHMapMinMax(DamTile* t, float* low, float* high) {
  if (t->hmap.coding == 0 || t->hmapLow == t->hmapHigh) return 0;
  if (low != nullptr) *low = t->hmapLow;
  if (high != nullptr) *high = t->hmapHigh;
  return 1;
}
