/*
 * Keeps the terrain camera in fixed point and tests boxes, tiles and supertiles against its view
 * frustum. SetViewDirection derives direction, right and up vectors at scale 64, and from them the
 * four side planes; until it runs, the planes are zero and reject nothing. Each box becomes a
 * bounding sphere that is tested against every plane and, when a limit is given, against a
 * distance bound.
 */
#include "source/terrain/dam_camera.h"

#include <math.h>
#include <stdlib.h>

#include <initializer_list>

#include "source/terrain/dam_angle.h"
#include "source/terrain/dataset_mgr.h"

DamCamera gDamCamera;

namespace {
// Rounds halves away from zero, so -2.5 gives -3.
S32 nRound(double v) { return (S32)(v > 0 ? v + 0.5 : v - 0.5); }
S32 nShr(S64 v, int n) { return (S32)(v >> n); }

S32 nInFrustum(const DamCamera* cam, DamExtentsFix& x, S32 limit) {
  return DamCamera_ExtentsInViewFrustum(cam, x.west, x.south, x.east, x.north, x.zMin, x.zMax, limit);
}
}  // namespace

void DamCamera_DamCamera(DamCamera* cam) {
  *cam = DamCamera{};
  cam->z = 2000;
  cam->dirY = 64;
  // 43 and 21 of 512 steps are about 30.2 and 14.8 degrees.
  cam->halfH = 43;
  cam->halfV = 21;
  cam->exaggeration = 64;
  cam->screenError = 24;
  cam->projection = 4800;
  cam->light[0] = 0.57735026f;
  cam->light[1] = -0.57735026f;
  cam->light[2] = 0.57735026f;
  cam->ambient = 0.25f;
  cam->w3dScale = 256;
}

void DamCamera_SetViewDirection(DamCamera* cam, float fx, float fy, float fz) {
  InitCosSinTables();
  double X = fx, Y = fy, Z = fz;
  const double len = sqrt(X * X + Y * Y + Z * Z);
  // The vector is normalized unless it is already unit length; a zero vector leaves every
  // direction component at 0.
  if (len != 0.0 && len != 1.0) X /= len, Y /= len, Z /= len;
  const S32 D[3] = {nRound(X * 64), nRound(Y * 64), nRound(Z * 64)};
  S32 R[3] = {-64, 0, 0};
  // R is the horizontal right vector (Y, -X) / h, so a view along +y gives (64, 0, 0); a vertical
  // view keeps the fallback.
  if (X != 0.0 || Y != 0.0) {
    const double h = sqrt(X * X + Y * Y);
    R[0] = nRound(Y / h * 64);
    R[1] = nRound(-X / h * 64);
  }
  // U = R x D, shifted back to scale 64: D (0, 64, 0) with R (64, 0, 0) gives U (0, 0, 64).
  const S32 U[3] = {nShr((S64)R[1] * D[2], 6), nShr(-(S64)R[0] * D[2], 6),
                    nShr((S64)R[0] * D[1] - (S64)R[1] * D[0], 6)};
  cam->dirX = D[0], cam->dirY = D[1], cam->dirZ = D[2];
  const S32 a = cam->halfH & 511, b = cam->halfV & 511;
  const S64 sa = sinTable[a], ca = cosTable[a], sb = sinTable[b], cb = cosTable[b];
  for (int i = 0; i < 3; i++) {
    // Products of two scale-64 values shifted by 8 leave the normals at scale 16; a point with a
    // positive dot product lies outside.
    cam->plane1[i] = nShr(-sa * D[i] - ca * R[i], 8);
    cam->plane2[i] = nShr(ca * R[i] - sa * D[i], 8);
    cam->plane3[i] = nShr(cb * U[i] - sb * D[i], 8);
    cam->plane4[i] = nShr(-sb * D[i] - cb * U[i], 8);
  }
}

void DamCamera_SetLightDir(DamCamera* cam, float x, float y, float z) {
  const float len = sqrtf(x * x + y * y + z * z);
  if (len != 0.0f && len != 1.0f) x /= len, y /= len, z /= len;
  cam->light[0] = x, cam->light[1] = y, cam->light[2] = z;
}

S32 DamCamera_BoxIsInViewFrustum(const DamCamera* cam, S32 cx, S32 cy, S32 cz, S32 hw, S32 hd, S32 dz, S32 limit) {
  if (hw == 0 || hd == 0) return 0;
  // The radius estimate is r = 128 dz*dz/hw + hw: hw 1000 and dz 100 give k 10 and r 2280.
  const S64 k = (S64)dz * dz / (U32)hw;
  const S64 r = 128 * k + (U32)hw;
  const S64 u[3] = {(S64)cx - cam->x, (S64)cy - cam->y, (S64)cz - cam->z};
  // 91/4 is about 1.42 r at the planes' scale of 16; for r 2280 the reach is 51870.
  const S64 reach = (91 * r) >> 2;
  for (const S32* p : {cam->plane1, cam->plane2, cam->plane3, cam->plane4})
    if (p[0] * u[0] + p[1] * u[1] + p[2] * u[2] > reach) return 0;
  // A limit of 0 or less turns the distance test off; otherwise the summed axis distance, less
  // about 1.42 r, must not exceed the limit.
  if (limit > 0 && llabs(u[0]) + llabs(u[1]) + llabs(u[2]) - ((91 * r) >> 6) > limit) return 0;
  return 1;
}

S32 DamCamera_ExtentsInViewFrustum(const DamCamera* cam, S32 west, S32 south, S32 east, S32 north, S32 low, S32 high,
                                   S32 limit) {
  const S32 hw = (S32)((U32)(east - west) >> 1), hd = (S32)((U32)(north - south) >> 1);
  if (hw == 0 || hd == 0) return 0;
  const S64 e = cam->exaggeration;
  // With exaggeration 64, low 0 and high 800, dz is 200 and cz is 3200.
  const S32 dz = (S32)((e * ((S64)high - low)) >> 8);
  const S32 cz = (S32)((e * ((S64)high + low)) >> 4);
  return DamCamera_BoxIsInViewFrustum(cam, (S32)(((S64)west + east) >> 1), (S32)(((S64)south + north) >> 1), cz, hw, hd,
                                      dz, limit);
}

S32 DamCamera_TileIsInViewFrustum(const DamCamera* cam, S32 tile, S32 limit) {
  if (tile < 0 || tile >= gDatasetMgr.tileCount) return 0;
  // Fixed extents are computed on first use and kept.
  if (!gDatasetMgr.tilesFix[tile].computed) DatasetMgr_InitTileInfoFix(tile);
  return nInFrustum(cam, gDatasetMgr.tilesFix[tile], limit);
}

S32 DamCamera_SuperTileIsInViewFrustum(const DamCamera* cam, S32 supertile, S32 limit) {
  if (supertile < 0 || supertile >= gDatasetMgr.supertileCount) return 0;
  if (!gDatasetMgr.supertilesFix[supertile].computed) DatasetMgr_InitSupertileInfoFix(supertile);
  return nInFrustum(cam, gDatasetMgr.supertilesFix[supertile], limit);
}

S32 DamCamera_GetTilesInViewFrustum(const DamCamera* cam, S32 limit, S32* out, S32 max) {
  const DatasetMgr& m = gDatasetMgr;
  S32 n = 0;
  // Without supertiles, every tile is tested; max caps the output.
  if (m.supertileCount <= 0) {
    for (S32 i = 0; i < m.tileCount && n < max; i++)
      if (DamCamera_TileIsInViewFrustum(cam, i, limit)) out[n++] = i;
    return n;
  }
  for (S32 s = 0; s < m.supertileCount && n < max; s++) {
    const DamSupertileRecord& st = m.supertiles[s];
    if (st.count == 0 || !DamCamera_SuperTileIsInViewFrustum(cam, s, limit)) continue;
    // A supertile's tiles are consecutive from firstBase + firstPart, clipped to the tile count.
    const S32 first = (S32)(st.firstBase + st.firstPart);
    for (S32 i = first; i < first + st.count && i < m.tileCount && n < max; i++)
      if (DamCamera_TileIsInViewFrustum(cam, i, limit)) out[n++] = i;
  }
  return n;
}
