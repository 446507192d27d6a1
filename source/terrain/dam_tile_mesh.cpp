/*
 * Turns a tile's two triangle trees into vertex arrays refined against the global camera, and
 * answers height and face queries at a point. prepare places the camera relative to the tile's
 * south-west corner and derives the error scale. nRefineBoth then runs tree 0 and tree 1 into the
 * same buffers. The fixed and float entry points convert the tree-local vertices in place: x and y
 * are grid units times 8, and z is the raw height. Point queries first turn their coordinates into
 * grid units times 8, then ask each tree whose root triangle contains the point.
 */
#include "source/terrain/dam_tile_mesh.h"

#include <math.h>

#include <algorithm>

#include "source/terrain/dam_camera.h"
#include "source/terrain/dam_tile.h"

namespace {

// In float mode the camera offset is scaled by w3dScale/256, so w3dScale 128 and a camera 1000
// east of the west edge give camX 500. errorScale is exaggeration*projection divided by
// screenError, or left undivided when screenError is 0. mode carries screenError, and with 0
// bEmitWhole runs neither test, so the trees refine down to their stored leaves.
DamRefine prepare(DamTile* t, bool bFloat) {
  const DamCamera& c = gDamCamera;
  DamRefine r{};
  if (bFloat) {
    r.camX = (S32)(((S64)c.w3dScale * ((S64)c.x - t->west)) >> 8);
    r.camY = (S32)(((S64)c.w3dScale * ((S64)c.y - t->south)) >> 8);
  } else {
    r.camX = c.x - t->west;
    r.camY = c.y - t->south;
  }
  r.camZ = c.z;
  // The tile-relative camera is also written back into gDamCamera.
  gDamCamera.relX = r.camX, gDamCamera.relY = r.camY, gDamCamera.relZ = r.camZ;
  const S64 ep = (S64)c.exaggeration * c.projection;
  r.errorScale = c.screenError != 0 ? ep / c.screenError : ep;
  r.mode = c.screenError;
  t->lastStage = -1;
  return r;
}

struct Grid {
  S32 step, w, s;
};

// At w3dScale 256, or with a non-positive step, the tile's own step and corner are used unchanged.
// Otherwise the step is scaled by scale/256 and the corner is rebuilt as whole grid steps of the
// new size. For example, gridStep 16, west 160 and scale 128 give step 8 and w 80. The division of
// west by gridStep truncates.
Grid grid(const DamTile* t) {
  const S32 scale = gDamCamera.w3dScale;
  if (scale == 256 || t->gridStep <= 0) return Grid{t->gridStep, t->west, t->south};
  const S32 step = (S32)(((S64)scale * t->gridStep) >> 8);
  return Grid{step, step * (t->west / t->gridStep), step * (t->south / t->gridStep)};
}

// Shift from grid units times 8 to 16.16 texture coordinates: levels 18 gives 13 - 9 = 4.
S32 nShift(const DamTile* t) { return 13 - (t->levels >> 1); }

// A result above 0xFFFF is lowered by one, so the far edge stays below 1.0. For example, g 4096
// with shift 4 gives 65536, which is stored as 65535.
S32 nTex(S32 g, S32 shift) {
  S32 v = shift >= 0 ? g << shift : g >> -shift;
  if (v > 0xFFFF) v--;
  return v;
}

// Refines both trees; the vertices come out in place in `out`.
S32 nRefineBoth(DamTile* t, DamRefine* r, S32 capacity, bool bIdx) {
  // Tree 1 gets what capacity tree 0 left. In indexed mode the refine record carries vertexCount
  // and indexCount across both calls, so tree 1 continues the same arrays. In plain mode the
  // output pointers are moved past tree 0's n vertices, then restored, so the caller reads all
  // vertices from the start.
  S32 n = bIdx ? DamTree_RefineTreeScreenIdx(&t->tree[0], r, capacity)
               : DamTree_RefineTreeScreen(&t->tree[0], r, capacity);
  if (bIdx) {
    n += DamTree_RefineTreeScreenIdx(&t->tree[1], r, capacity - n);
  } else {
    DamVertex* v = r->vertices;
    U16* nm = r->normals;
    S32* val = r->values;
    r->vertices += n;
    if (r->normals != nullptr) r->normals += n;
    if (r->values != nullptr) r->values += n;
    n += DamTree_RefineTreeScreen(&t->tree[1], r, capacity - n);
    r->vertices = v, r->normals = nm, r->values = val;
  }
  return n;
}

// Refines with the camera unscaled, then rewrites each vertex in place. x becomes west + step*x/8;
// for example, step 16 and x 24 (three cells) give west + 48. z is multiplied by exaggeration/8.
// With bFlip the v coordinate is mirrored as 0x10000 - u.
S32 nFix(DamTile* t, DF_Point3d* out, S32* values, S32* tex, S32 capacity, DamIndexRecord* idx, bool bFlip) {
  if (t == nullptr || out == nullptr || capacity <= 0) return 0;
  DamRefine r = prepare(t, false);
  // out[i] shares storage with r.vertices[i], which is why each vertex is copied into v before it
  // is overwritten.
  static_assert(sizeof(DF_Point3d) == sizeof(DamVertex), "vertices converted in place");
  r.vertices = reinterpret_cast<DamVertex*>(out);
  r.values = values;
  if (idx != nullptr) {
    r.indices = idx->indices;
    r.indexCapacity = idx->capacity;
  }
  const S32 n = nRefineBoth(t, &r, capacity, idx != nullptr);
  if (idx != nullptr) idx->count = r.indexCount;
  const Grid g = grid(t);
  const S32 shift = nShift(t), e = gDamCamera.exaggeration;
  for (S32 i = 0; i < n; i++) {
    const DamVertex v = r.vertices[i];
    // The tree walk leaves each vertex's surface value here. It becomes the depth of that surface
    // above the vertex height, clamped to INT32_MAX, and 0 when the surface is at or below the
    // height.
    if (values != nullptr) values[i] = values[i] > v.z ? (S32)std::min<S64>((S64)values[i] - v.z, INT32_MAX) : 0;
    out[i].x = g.w + (S32)(((S64)g.step * v.x) >> 3);
    out[i].y = g.s + (S32)(((S64)g.step * v.y) >> 3);
    out[i].z = (S32)(((S64)v.z * e) >> 3);
    if (tex != nullptr) {
      const S32 s = nTex(v.x, shift), u = nTex(v.y, shift);
      tex[2 * i] = s;
      tex[2 * i + 1] = bFlip ? 0x10000 - u : u;
    }
  }
  return n;
}

}  // namespace

// Plain triangle list with the texture v coordinate flipped.
S32 DamTile_RefineTileMesh_Fix(DamTile* t, DF_Point3d* v, S32* values, S32* tex, S32 capacity) {
  return nFix(t, v, values, tex, capacity, nullptr, true);
}

// Indexed variant: it needs an index record, whose count is zeroed first, and it leaves texture v
// unflipped.
S32 DamTile_RefineTileStrip_Fix(DamTile* t, DF_Point3d* v, S32* values, S32* tex, S32 capacity, DamIndexRecord* idx) {
  if (idx == nullptr) return 0;
  idx->count = 0;
  return nFix(t, v, values, tex, capacity, idx, false);
}

// The caller's float buffers double as work space: 3 floats per vertex hold the 3 S32 of a
// DamVertex, and values holds the S32 surface values. Normal indices go to the shared
// DamTile_sNormIdxBuffer, which must grow to capacity first; if it cannot, nothing is produced.
// Texture coordinates are the grid index over gridSize - 1, so they span 0 to 1.
S32 DamTile_RefineTileMesh(DamTile* t, float* vertices, float* normals, float* values, float* tex, S32 capacity) {
  if (t == nullptr || vertices == nullptr || capacity <= 0) return 0;
  if (!DamTile_ResizeNormIdxBuffer(capacity)) return 0;
  DamVertex* work = reinterpret_cast<DamVertex*>(vertices);  // 3 floats a vertex: room for 3 ints
  S32* sec = values != nullptr ? reinterpret_cast<S32*>(values) : nullptr;
  DamRefine r = prepare(t, true);
  r.vertices = work;
  r.normals = DamTile_sNormIdxBuffer;
  r.values = sec;
  const S32 n = nRefineBoth(t, &r, capacity, false);
  const Grid g = grid(t);
  const S32 e = gDamCamera.exaggeration;
  const float span = t->gridSize > 1 ? (float)(t->gridSize - 1) : 1.0f;
  for (S32 i = 0; i < n; i++) {
    // Copied first, because writing vertices[3*i...] overwrites work[i].
    const DamVertex v = work[i];
    if (values != nullptr) {
      const S64 d = sec[i] > v.z ? (S64)sec[i] - v.z : 0;
      values[i] = (float)d / 8.0f;
    }
    vertices[3 * i] = (float)(g.w + (S32)(((S64)g.step * v.x) >> 3)) / 8.0f;
    vertices[3 * i + 1] = (float)(g.s + (S32)(((S64)g.step * v.y) >> 3)) / 8.0f;
    vertices[3 * i + 2] = (float)(S32)(((S64)v.z * e) >> 3) / 8.0f;
    if (normals != nullptr)
      for (int c = 0; c < 3; c++) normals[3 * i + c] = DamTile_sNormTable[DamTile_sNormIdxBuffer[i]][c];
    if (tex != nullptr) {
      tex[2 * i] = (float)v.x * 0.125f / span;
      tex[2 * i + 1] = (float)v.y * 0.125f / span;
    }
  }
  return n;
}

// Clips the requested rectangle to the tile and returns 0 when nothing is left. Otherwise it
// passes the tile-relative rectangle to each tree in turn and shares the capacity between them.
S32 DamTile_GetTileMesh_Fix(DamTile* t, S32 west, S32 south, S32 east, S32 north, DF_Point3d*, S32, S32 capacity) {
  if (t == nullptr) return 0;
  const S32 w = west > t->west ? west : t->west, e = east < t->east ? east : t->east;
  const S32 s = south > t->south ? south : t->south, n = north < t->north ? north : t->north;
  if (e - w <= 0 || n - s <= 0) return 0;
  S32 got = DamTree_GetTreeMesh(&t->tree[0], w - t->west, s - t->south, e - t->west, n - t->south, capacity);
  got += DamTree_GetTreeMesh(&t->tree[1], w - t->west, s - t->south, e - t->west, n - t->south, capacity - got);
  return got;
}

// Mode 1 subtracts the tile corner. Modes 1 and 2 then scale by 8/gridStep, so a tile-relative x
// of 40 with gridStep 16 becomes 20. Mode 3 is taken as already in grid units times 8. Coordinates
// outside the 32-bit range give 0. A point on the edge shared by both trees is answered by tree 0.
S32 DamTile_GetMeshValue(DamTile* t, S32 x, S32 y, S32 mode, S32* height, S32* water, DamFace* face) {
  if (t == nullptr) return 0;
  S64 gx = x, gy = y;
  if (mode == 1) gx -= t->west, gy -= t->south;
  if (mode == 1 || mode == 2) {
    if (t->gridStep > 0) gx = gx * 8 / t->gridStep, gy = gy * 8 / t->gridStep;
  } else if (mode != 3) {
    return 0;
  }
  if (gx < INT32_MIN || gx > INT32_MAX || gy < INT32_MIN || gy > INT32_MAX) return 0;
  for (int k = 0; k < 2; k++)
    if (DamTree_Contains(&t->tree[k], (S32)gx, (S32)gy))
      return DamTree_GetMeshValue(&t->tree[k], (S32)gx, (S32)gy, height, water, nullptr, face);
  return 0;
}

// Layout of f, in grid units: 0 to 5 hold the corners as x,y pairs; 6 to 11 the edge vectors from
// corner i to corner i+1; 12 to 15 the bounding box as min x, min y, max x, max y.
S32 DamTile_GetFace2D(DamTile* t, S32 gx, S32 gy, float f[16]) {
  DamFace face;
  S32 h, d;
  if (t == nullptr || !DamTile_GetMeshValue(t, gx, gy, 3, &h, &d, &face)) return 0;
  for (int i = 0; i < 3; i++) {
    f[2 * i] = (float)face.corner[i].x / 8.0f;
    f[2 * i + 1] = (float)face.corner[i].y / 8.0f;
  }
  for (int i = 0; i < 3; i++) {
    const int j = (i + 1) % 3;
    f[6 + 2 * i] = f[2 * j] - f[2 * i];
    f[7 + 2 * i] = f[2 * j + 1] - f[2 * i + 1];
  }
  f[12] = fminf(f[0], fminf(f[2], f[4]));
  f[13] = fminf(f[1], fminf(f[3], f[5]));
  f[14] = fmaxf(f[0], fmaxf(f[2], f[4]));
  f[15] = fmaxf(f[1], fmaxf(f[3], f[5]));
  return 1;
}

// Can be resumed: it starts at *index and stops at the first point that neither tree covers,
// leaving *index at that point, or at count when all are done. Inputs are dataset coordinates,
// turned into 1/8 units by DamTile_FloatToFixed.
void DamTile_GetZProfile(DamTile* t, const float* xs, const float* ys, S32 count, S32* heights, S32* index) {
  if (t == nullptr || index == nullptr) return;
  int tree = 0;
  S32 i = *index;
  for (; i < count; i++) {
    S64 gx = DamTile_FloatToFixed(xs[i]) - (S64)t->west, gy = DamTile_FloatToFixed(ys[i]) - (S64)t->south;
    if (t->gridStep > 0) gx = gx * 8 / t->gridStep, gy = gy * 8 / t->gridStep;
    S32 h = 0, d = 0;
    bool found = false;
    for (int k = 0; k < 2 && !found; k++) {
      // The tree that answered the previous point is tried first, since consecutive points tend to
      // lie in the same tree.
      const int tr = k == 0 ? tree : 1 - tree;
      if (DamTree_Contains(&t->tree[tr], (S32)gx, (S32)gy) &&
          DamTree_GetMeshValue(&t->tree[tr], (S32)gx, (S32)gy, &h, &d, nullptr, nullptr)) {
        found = true;
        tree = tr;
      }
    }
    if (!found) break;
    heights[i] = h;
  }
  *index = i;
}
