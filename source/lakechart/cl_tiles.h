// Image tiles of the lake charts: per grid (level of detail) and sub-file
// (an area of the lake) a tile file with a multi-level index and a chain of
// records, each an LZO1X stream over a run-length stream that expands to a
// tile bitmap. Walks the tiles that meet the picture, fetches one tile by
// grid and id, keeps the five-slot tile cache of the contour following and
// the grid-cell arithmetic.
#pragma once

#include <cstdio>

#include "source/base/types.h"

struct ClBounds {
  S32 minX, minY, maxX, maxY;
};

struct ImageTile {
  S32 width, height;
  S32 srcX, srcY, srcWidth, srcHeight;
  S32 imageX, imageY, imageW, imageH;
  S32 id;
  S32 level;
  char subFile;
  U32 lastUse;
  S32 minX, minY, maxX, maxY;
  S32 minX64, minY64, maxX64, maxY64;
  S32 walkX, walkY;
  S32 paletteCount;
  S32 spare1, spare2;
  U8 palette[256][4];  // blue, green, red, reserved
  U8* pixels;          // rows from south to north
  // followed by the bitmap: 54-byte header, 1024-byte palette, pixels
};

constexpr int CL_TILE_BITMAP_HEADER = 54;
// Tile trailer limits: a tile is at most this many pixels across and up,
// an index block at most 65 entries, the index at most this deep.
constexpr S32 CL_MAX_TILE_SIDE = 4096;
constexpr S32 CL_MAX_INDEX_K = 64;
constexpr S32 CL_MAX_INDEX_LEVELS = 8;

// Current grid.
extern S32 GridMinX, GridMinY, GridMaxX, GridMaxY, GridWidth, GridHeight, nGridCol, nGridRow, LevUsed;
extern S32 CurSubFileLev;
// Picture being built.
extern S32 ImageWidth, ImageHeight;
extern S32 XJImageCenter[2];
extern S32 XJImageCenterWorld[2];
extern S32 XJImageCenterWorld_100[2];
extern double MetersPerPixel;
extern S32 MetersPerPixel_100000;
extern ClBounds XJImageBounds;
extern S32 SameDepthFilter, DiffDepthFilter;
// Display settings of the depth colours.
extern S32 ShowDepthColors, ShowContourLines, HighlightDepth, HighlightDepthRange;

struct ClTileWalk {
  FILE* file;
  S32 grid;
  char subFile;
  S32 x, y;
  S32 w, h, k, d, root;
  S32 nextId;  // id the index named after the wanted one, -1 none
  bool done;
};

// Run-length expansion: bytes written, 0 when the stream would overrun.
int DeCompressByteArray(const U8* data, int length, U8* destination, int capacity);
bool DecompressTile(U8* destination, int capacity, const U8* data, int length);

// The grid a picture at metres per pixel uses (negative: choose); -1 when
// none can be drawn (grid 0 is never drawn).
S32 ClChooseGrid(double metresPerPixel, S32 grid);
bool ClMakeGridCurrent(S32 grid);
bool GetLIMNORAImageInit(S32 width, S32 height, S32 centreE, S32 centreN, double metresPerPixel, S32 grid,
                         char subFile, S32 depthColors, S32 contourLines, S32 highlightDepth, S32 highlightRange,
                         ClTileWalk* walk);
// The next tile of the walk that meets the picture, null at its end.
ImageTile* GetLIMNORAImageTile(ClTileWalk* walk, S32 grid, void* contourState, S32* failed);
void ClCloseTileWalk(ClTileWalk* walk);
ImageTile* GetLIMNORAImageTileFromScaleAndID(S32 grid, S32 id, void* contourState, S32* status, bool useCache);
bool ImageBoundsInFileBounds(S32 grid, char* subFile, const ClBounds* bounds);
void ClFreeTile(ImageTile* tile);

// The five-slot buffer of the contour walk owns its tiles: slot 0 stays
// once filled; a new tile replaces the oldest of slots 1 to 4 except the
// one kept (the tile a walk stands on, null for none).
void AddTileToBuffer(ImageTile* tile);
void ClTileBufferKeep(const ImageTile* tile);
void ClearKeelarTileBuffer(void);
ImageTile* ClTileCacheSlot(int slot);
// Marks every slot of the image tile buffer empty.
void ClClearImageTileBuffer(void);

S32 GridCellID(S32 x, S32 y);
bool GetGridBounds(S32 id, ClBounds* bounds);
bool BoundsInBound(const ClBounds* a, const ClBounds* b, int mode);
void TilePointToWorldPoint(const ImageTile* tile, S32 x, S32 y, S32* wx, S32* wy);
void TilePointToWorldPoint64(const ImageTile* tile, S32 x, S32 y, S32* wx, S32* wy);
void WorldPoint64ToTilePoint(const ImageTile* tile, S32 X, S32 Y, S32* x, S32* y);
void WorldPointToImagePoint(S32 E, S32 N, S32* x, S32* y);
