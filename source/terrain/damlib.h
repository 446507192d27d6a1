// The terrain library's interface: set-up, the camera, tiles, heights at
// points, meshes and textures, each function checking its tile index and
// forwarding to the dataset manager, the camera or the tile. Every call
// comes from the 3D chart task; nothing here locks.
#pragma once

#include "source/base/types.h"
#include "source/terrain/dam_texture.h"
#include "source/terrain/dam_tile_mesh.h"
#include "source/terrain/dam_txl.h"
#include "source/terrain/dataset_mgr.h"

typedef S32 damFixed;

// The height grid of a contour request: width x height values of a kind
// (4: heights in 1/8 unit).
struct DamContourGrid {
  S32 width;
  S32 height;
  S32 kind;
  S32* values;
};

enum ETileStatus { eTileUnknown = -1, eTileUnloaded = 0, eTileLoaded = 1 };

typedef S32 (*DamLoadBlockCallback)(S32 tile, S32 block);

BOOLEAN InitDamLib(S32 loadBufferSize, U8* loadBuffer, S32 blockCount, S32 blockSize, U8* blockMemory);
void ShutDownDamLib(void);
BOOLEAN DamLibIsInitialised(void);
DamLoadBlockCallback SetLoadBlockCallback(DamLoadBlockCallback callback);

// Fixed point: (int)(v * 16) + 1 shifted right by one; back as f / 8.
damFixed DamFloatToFixed(float v);

BOOLEAN OpenDataset(const char* path);
void CloseDataset(void);
BOOLEAN DatasetIsOpen(void);
BOOLEAN ReadDatasetExtents(const char* path, DamRect* rect);
void SetDataPath(const char* path);
void GetDataPath(char* path);

void GetDatasetExtents(DamRect* rect);
void GetDatasetOrigin(double* x, double* y);
void GetDatasetMinMaxZ(double* low, double* high);
double GetDatasetResolution(void);
S32 GetDatasetTileNum(void);
BOOLEAN GetDatasetFormatInfo(S32 query);

void WorldToDataset(double* x, double* y);
void DatasetToWorld(double* x, double* y);
void DatasetToW3D(double* x, double* y);
void W3DToDataset(double* x, double* y);
void WorldToW3D(double* x, double* y);
void W3DToWorld(double* x, double* y);

S32 GetTileNum(void);
S32 GetTileExtents(S32 tile, DamRect* rect);
S32 GetTileMinMaxZ(S32 tile, double* low, double* high);
S32 GetTileMinMaxZ_Fix(S32 tile, S32* low, S32* high);
S32 GetTileGridSize(S32 tile);
double GetTileGridStep(S32 tile);
S32 GetTileDataSize(S32 tile);
S32 GetTileName(S32 tile, char* name);
S32 GetTileFileName(S32 tile, char* name);
S32 GetHMapMinMax(S32 tile, float* low, float* high);
S32 GetTileLoadedStages(S32 tile);
S32 GetTileStatus(S32 tile);
S32 GetTileExtents_Fix(S32 tile, S32* west, S32* south, S32* east, S32* north);
S32 GetTileStageNum(S32 tile);
long GetTileTexture(S32 tile);
S32 SetTileTexture(S32 tile, long value);
S32 GetTextureInfo(S32 tile, S32 type, DamTextureInfo* info);
S32 ReadTexture(S32 tile, S32 type, DamTexture* texture);
S32 GetValidityMap(S32 tile, DamTexture* map);
S32 TileHasInvalidPoints(S32 tile);
S32 GetLoadedTiles(S32* out, S32 n);
S32 GetLoadedBlocks(void);

S32 LoadTile(S32 tile);
S32 ReleaseTile(S32 tile);
S32 LoadTileStage(S32 tile, S32 stage);
S32 ReleaseTileStage(S32 tile, S32 stage);
S32 DiscardAllTileBlocks(S32 tile);
S32 GetTileBlocks(S32 tile);
S32 GetTileLoadedBlocks(S32 tile);
S32 DiscardUnusedBlocks(S32 age);
void BeginNewRefinement(void);

void SetCameraPos(float x, float y, float z);
void SetCameraPos_Fix(damFixed x, damFixed y, damFixed z);
void GetCameraPos(float* x, float* y, float* z);
void GetCameraPos_Fix(damFixed* x, damFixed* y, damFixed* z);
void SetCameraViewDirection(float x, float y, float z);
void GetCameraViewDirection(float* x, float* y, float* z);
void SetScreenError(float e);
float GetScreenError(void);
void SetVerticalExageration(float e);
float GetVerticalExageration(void);
void SetLightDir(float x, float y, float z);
void SetFieldOfViewParams(float horizontal, float vertical, float width);
BOOLEAN TileIsInViewFrustum(S32 tile, float margin);
S32 GetTilesInViewFrustum(float margin, S32* out, S32 n);

// kind 0 world, 1 dataset, 3 W3D (heights only).
S32 GetTileByPos(double x, double y, S32 kind);
S32 GetZValue(double x, double y, S32 kind, S32* z, S32* depth, S32* tile);
S32 GetTilesInRect(const DamRect* rect, S32 kind, S32* out, S32 n);
// Heights along a world polyline resampled to n points. out: kind 0 floats
// in units (-99999.0 for no data), kind 2 16.16 fixed point, others 1/8 unit.
BOOLEAN GetZProfile(const double* xs, const double* ys, S32 count, S32 n, S32 kind, void* out, double* xOut,
                    double* yOut);
// Loads and releases again the tiles of the world rectangle; no line is
// written yet.
BOOLEAN GetContourLines(const DamRect* rect, const DamContourGrid* grid, const void* parameters, S32* buffer,
                        S32 capacity, DamContourGrid* reuse);

S32 RefineTileMesh_Fix(S32 tile, DF_Point3d* vertices, S32* depths, S32* texcoords, S32 max);
S32 RefineTileStrip_Fix(S32 tile, DF_Point3d* vertices, S32* depths, S32* texcoords, S32 max, DamIndexRecord* index);
S32 RefineTileMesh(S32 tile, float* vertices, float* normals, float* depths, float* texcoords, S32 max);

void SetHeightMapBits(const U8* map);
BOOLEAN LoadHeightMap(const char* path);
BOOLEAN SetHeightMap(S32 n, const float* levels, const U8* colours);
