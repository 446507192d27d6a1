// Tile caches and tiled region reading. TPG files and JPEG 2000 files with
// square tiles are read tile by tile at a reduced scale chosen from the
// ratio of the rectangles; decoded tiles are kept, already as 16-bit
// pixels, in caches of one tile size each, so that a view drawn again over
// the same area decodes nothing. Without a cache of the needed tile size
// the region is decoded whole into the load buffer.
#pragma once

#include "source/base/types.h"
#include "source/imagery/itl_image.h"

enum ELoadStatus { eLoadStatus_unloaded = 0, eLoadStatus_loading = 1, eLoadStatus_inMem = 2 };

constexpr int TILE_NAME_SIZE = 260;

// One cache slot; an empty name marks a free one.
struct Tile {
  Tile* prev;
  Tile* next;
  ItlImage image;  // depth 2 over the slot's pixel area
  char filename[TILE_NAME_SIZE];
  int tilePosX,
      tilePosY;  // left and top in the pixels of the image at the decoding scale
  ELoadStatus status;
};

// The list runs from firstTile.next to lastTile.prev, most recently used
// first. The memory block is the caller's: tileCount Tile records, then
// tileCount areas of tileSize x tileSize x 2 bytes.
struct TileCache {
  int tileSize;
  Tile* tiles;
  int tileCount;
  Tile firstTile, lastTile;
};

// The bytes of a cache's memory block.
constexpr long TileCacheBytes(int tileSize, int tileCount) {
  return (long)tileCount * ((long)sizeof(Tile) + (long)tileSize * tileSize * 2);
}

// The toolkit's cache table: 0, -1 (no memory for the table) or the first
// cache's failure (no cache then remains).
int InitTileCaches(const int* tileSizes, const int* tileCounts, void** memory, int count);
// -8 for a count outside 1 to 1000; a null cache or memory gives a cache
// without slots (never chosen).
int InitTileCache(TileCache* cache, int tileSize, int count, void* memory);
void ReleaseTileCache(TileCache* cache);
void ReleaseAllTileCaches(void);
// Frees every slot (pixels and order stay).
void EmptyCache(TileCache* cache);
int ResizeCache(TileCache* cache, int count, void* memory);
// The first cache of that tile size, or null.
TileCache* FindTileCache(int tileSize);

// The readers: rectangles are the reader's own copies, clipped in place.
int ReadTpgImage(const char* path, ItlImage* dst, ItlRect* src, ItlRect* dstRect);
int ReadJP2Image(const char* path, ItlImage* dst, ItlRect* src, ItlRect* dstRect);

// Tiles decoded since start (cache misses that decoded), for the tests and
// the trace.
long IitTileDecodes(void);
