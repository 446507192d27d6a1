// A loaded tile turned into geometry: meshes refined to the camera's
// screen error (fixed point with 16.16 texture coordinates, or floating
// point with normals), the height at a point and the face under a point.
#pragma once

#include "source/base/types.h"
#include "source/terrain/dam_tree.h"

struct DamTile;

struct DF_Point3d {
  S32 x, y, z;
};

struct DamIndexRecord {
  U16* indices;
  S32 capacity;
  S32 count;
};

S32 DamTile_RefineTileMesh_Fix(DamTile* tile, DF_Point3d* vertices, S32* values, S32* texcoords, S32 capacity);
S32 DamTile_RefineTileStrip_Fix(DamTile* tile, DF_Point3d* vertices, S32* values, S32* texcoords, S32 capacity,
                                DamIndexRecord* index);
S32 DamTile_RefineTileMesh(DamTile* tile, float* vertices, float* normals, float* values, float* texcoords,
                           S32 capacity);
S32 DamTile_GetTileMesh_Fix(DamTile* tile, S32 west, S32 south, S32 east, S32 north, DF_Point3d* vertices, S32 arg,
                            S32 capacity);
// mode 1 dataset, 2 tile-relative (1/8 unit), 3 grid x 8; else 0.
S32 DamTile_GetMeshValue(DamTile* tile, S32 x, S32 y, S32 mode, S32* height, S32* water, DamFace* face);
S32 DamTile_GetFace2D(DamTile* tile, S32 gx, S32 gy, float face[16]);
void DamTile_GetZProfile(DamTile* tile, const float* xs, const float* ys, S32 count, S32* heights, S32* index);
