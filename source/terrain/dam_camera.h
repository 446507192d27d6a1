// The terrain engine's camera: eye, view direction, field of view, the four
// side planes of the view frustum and the screen-error parameters, and the
// visibility tests of tiles and boxes by bounding sphere.
#pragma once

#include "source/base/types.h"

struct DamCamera {
  S32 x, y, z;
  S32 relX, relY, relZ;
  S32 dirX, dirY, dirZ;  // unit vector x 64
  S32 halfH, halfV;      // 512ths of a turn
  S32 plane1[3], plane2[3], plane3[3], plane4[3];  // outward normals, scale 16
  S32 exaggeration;      // 1/8 unit
  S32 screenError;
  S32 projection;
  float light[3];
  float ambient;
  S32 w3dScale;          // 256 = 1.0
};

extern DamCamera gDamCamera;

void DamCamera_DamCamera(DamCamera* cam);
void DamCamera_SetViewDirection(DamCamera* cam, float x, float y, float z);
void DamCamera_SetLightDir(DamCamera* cam, float x, float y, float z);
// The sphere test of a box given by its extents in 1/8 unit.
S32 DamCamera_ExtentsInViewFrustum(const DamCamera* cam, S32 west, S32 south, S32 east, S32 north, S32 low, S32 high,
                                   S32 limit);
S32 DamCamera_BoxIsInViewFrustum(const DamCamera* cam, S32 cx, S32 cy, S32 cz, S32 hw, S32 hd, S32 dz, S32 limit);
S32 DamCamera_TileIsInViewFrustum(const DamCamera* cam, S32 tile, S32 limit);
S32 DamCamera_SuperTileIsInViewFrustum(const DamCamera* cam, S32 supertile, S32 limit);
S32 DamCamera_GetTilesInViewFrustum(const DamCamera* cam, S32 limit, S32* out, S32 max);
