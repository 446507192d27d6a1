#include "source/terrain/dam_camera.h"

#include <math.h>
#include <stdlib.h>

#include <initializer_list>

#include "source/terrain/dam_dataset_min.h"
#include "source/terrain/dam_tile.h"
#include "source/terrain/dam_util_min.h"

DamCamera gDamCamera;

namespace {
S32 nRound(double v) { return (S32)(v > 0 ? v + 0.5 : v - 0.5); }
S32 nShr(S64 v, int n) { return (S32)(v >> n); }

// A tile's box in 1/8 unit: a loaded tile's own, else the table's.
bool bTileBox(S32 index, S32 box[6]) {
  const DamTile* t = DatasetMgr_GetTile(index);
  if (t != nullptr) {
    const S32 b[6] = {t->west, t->south, t->east, t->north, t->minZ, t->maxZ};
    for (int i = 0; i < 6; i++) box[i] = b[i];
    return true;
  }
  const DamTileRecord* r = DatasetMgr_GetTileRecord(index);
  if (r == nullptr) return false;
  box[0] = DatasetMgr_Trunc8(r->west);
  box[1] = DatasetMgr_Trunc8(r->south);
  box[2] = DatasetMgr_Trunc8(r->east);
  box[3] = DatasetMgr_Trunc8(r->north);
  box[4] = DamTile_FloatToFixed(r->minZ);
  box[5] = DamTile_FloatToFixed(r->maxZ);
  return true;
}
}  // namespace

void DamCamera_DamCamera(DamCamera* cam) {
  *cam = DamCamera{};
  cam->z = 2000;
  cam->dirY = 64;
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
  if (len != 0.0 && len != 1.0) X /= len, Y /= len, Z /= len;
  const S32 D[3] = {nRound(X * 64), nRound(Y * 64), nRound(Z * 64)};
  S32 R[3] = {-64, 0, 0};
  if (X != 0.0 || Y != 0.0) {
    const double h = sqrt(X * X + Y * Y);
    R[0] = nRound(Y / h * 64);
    R[1] = nRound(-X / h * 64);
  }
  const S32 U[3] = {nShr((S64)R[1] * D[2], 6), nShr(-(S64)R[0] * D[2], 6),
                    nShr((S64)R[0] * D[1] - (S64)R[1] * D[0], 6)};
  cam->dirX = D[0], cam->dirY = D[1], cam->dirZ = D[2];
  const S32 a = cam->halfH & 511, b = cam->halfV & 511;
  const S64 sa = sinTable[a], ca = cosTable[a], sb = sinTable[b], cb = cosTable[b];
  for (int i = 0; i < 3; i++) {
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
  const S64 k = (S64)dz * dz / (U32)hw;
  const S64 r = 128 * k + (U32)hw;
  const S64 u[3] = {(S64)cx - cam->x, (S64)cy - cam->y, (S64)cz - cam->z};
  const S64 reach = (91 * r) >> 2;
  for (const S32* p : {cam->plane1, cam->plane2, cam->plane3, cam->plane4})
    if (p[0] * u[0] + p[1] * u[1] + p[2] * u[2] > reach) return 0;
  if (limit > 0 && llabs(u[0]) + llabs(u[1]) + llabs(u[2]) - ((91 * r) >> 6) > limit) return 0;
  return 1;
}

S32 DamCamera_ExtentsInViewFrustum(const DamCamera* cam, S32 west, S32 south, S32 east, S32 north, S32 low, S32 high,
                                   S32 limit) {
  const S32 hw = (S32)((U32)(east - west) >> 1), hd = (S32)((U32)(north - south) >> 1);
  if (hw == 0 || hd == 0) return 0;
  const S64 e = cam->exaggeration;
  const S32 dz = (S32)((e * ((S64)high - low)) >> 8);
  const S32 cz = (S32)((e * ((S64)high + low)) >> 4);
  return DamCamera_BoxIsInViewFrustum(cam, (S32)(((S64)west + east) >> 1), (S32)(((S64)south + north) >> 1), cz, hw, hd,
                                      dz, limit);
}

S32 DamCamera_TileIsInViewFrustum(const DamCamera* cam, S32 tile, S32 limit) {
  S32 b[6];
  if (!bTileBox(tile, b)) return 0;
  return DamCamera_ExtentsInViewFrustum(cam, b[0], b[1], b[2], b[3], b[4], b[5], limit);
}

S32 DamCamera_GetTilesInViewFrustum(const DamCamera* cam, S32 limit, S32* out, S32 max) {
  S32 n = 0;
  for (S32 i = 0; i < DatasetMgr_GetTileNum() && n < max; i++)
    if (DamCamera_TileIsInViewFrustum(cam, i, limit)) out[n++] = i;
  return n;
}
