// Tile caches and the tiled readers of TPG and JPEG 2000 files.
#include "source/imagery/iit_tiles.h"

#include <string.h>

#include "source/imagery/iit_state.h"
#include "source/imagery/lw_glue.h"
#include "source/imagery/tpglib.h"
#include "source/lsvc/lsvc.h"

namespace {

long s_decodes = 0;

// The JPEG 2000 file of the read in progress: read into the load buffer
// only when a tile of it must be decoded (cached tiles need no file).
const char* s_pcJp2Path = nullptr;
bool s_bJp2Loaded = false;

bool bLoadJp2(void) {
  if (!s_bJp2Loaded && s_pcJp2Path != nullptr) {
    s_bJp2Loaded = LwMemOpen(s_pcJp2Path) == 1;
    if (!s_bJp2Loaded) s_pcJp2Path = nullptr;  // tried once for the read
  }
  return s_bJp2Loaded;
}

void vUnlink(Tile* t) {
  t->prev->next = t->next;
  t->next->prev = t->prev;
}
void vInsertAfter(Tile* at, Tile* t) {
  t->prev = at, t->next = at->next;
  at->next->prev = t, at->next = t;
}

// The scale of one read and the cache it goes through.
struct Choice {
  int factor = 1, shift = 0;
  TileCache* cache = nullptr;
  ItlRect bounds{};  // the source widened to the tile grid (full-size pixels)
};

// Halves the scale while the ratio of the rectangles stays below the
// threshold; a tiled file (T not 0) goes through the cache of tile size
// T >> shift when there is one.
Choice xChoose(int T, const ItlRect& src, const ItlRect& dst) {
  Choice c;
  float ratio = 1.0f;
  if (dst.width < src.width && dst.height < src.height) {
    const float rx = (float)dst.width / (float)src.width, ry = (float)dst.height / (float)src.height;
    ratio = rx > ry ? rx : ry;
  }
  while (ratio < IitToolkitState().threshold && c.shift < 30) ratio *= 2.0f, c.factor *= 2, c.shift++;
  if (T <= 0) return c;
  c.cache = FindTileCache(T >> c.shift);
  if (c.cache == nullptr || (T >> c.shift) == 0) {
    c.cache = nullptr;
    return c;
  }
  c.bounds.left = T * (src.left / T);
  c.bounds.top = T * (src.top / T);
  c.bounds.width = T * ((src.left + src.width - 1) / T) + T - c.bounds.left;
  c.bounds.height = T * ((src.top + src.height - 1) / T) + T - c.bounds.top;
  return c;
}

// Room in the load buffer for decoded output: the JPEG 2000 file lies at
// its end, and output written from its start must stay clear of it.
S64 s64Room(bool jp2) {
  const IitState& st = IitToolkitState();
  if (st.loadBuffer == nullptr) return 0;
  return (S64)st.loadBufferSize - (jp2 ? LwMemBytes() : 0);
}

bool bCopyable(int srcDepth, int dstDepth) {
  return (srcDepth == 3 && (dstDepth == 3 || dstDepth == 2)) || (srcDepth == 2 && dstDepth == 2);
}

// What one format brings to the tiled loop: its tile decoding into the
// load buffer (1 decoded, 0 no data, negative failure).
struct Format {
  bool jp2;
  int width, height, components, T;
};

int nDecodeTile(const Format& f, const Choice& c, const ItlRect& tile, ItlImage* out) {
  if (f.jp2) return LwDecompress(out, &tile, c.factor) == 1 ? 1 : IIT_ERR_DECODE;
  const ItlRect region{tile.left * c.factor, tile.top * c.factor, tile.width * c.factor, tile.height * c.factor};
  int hasData = 1;
  const int ok = TpgDecompress(out, &region, c.factor, &hasData);
  if (hasData == 0) return 0;
  return ok == 1 ? 1 : IIT_ERR_DECODE;
}

// The slot of a tile (at the decoding scale) of the file: found in the
// cache, or decoded into the least recently used slot. 0 with the image,
// 0 without one (no data), or a failure; a failed tile leaves its slot as
// it was.
int nLoadTile(TileCache* cache, const char* path, const Format& f, const Choice& c, const ItlRect& tile,
              ItlImage** image) {
  *image = nullptr;
  for (Tile* t = cache->firstTile.next; t != &cache->lastTile && t->filename[0] != 0; t = t->next)
    if (t->tilePosX == tile.left && t->tilePosY == tile.top && strcmp(t->filename, path) == 0) {
      if (t != cache->firstTile.next) vUnlink(t), vInsertAfter(&cache->firstTile, t);
      *image = &t->image;
      return 0;
    }
  Tile* slot = cache->lastTile.prev;
  if (slot == &cache->firstTile) return IIT_ERR_BAD_ARGUMENT;
  vUnlink(slot);
  int st = f.jp2 && !bLoadJp2() ? IIT_ERR_DECODE : IIT_ERR_TOO_LARGE;
  ItlImage decoded{IitToolkitState().loadBuffer, tile.width, tile.height, f.components,
                   (unsigned)((S64)tile.width * tile.height * f.components)};
  if (st == IIT_ERR_TOO_LARGE && (S64)tile.width * tile.height * f.components <= s64Room(f.jp2)) {
    s_decodes++;
    log_me("PHOTO: tile %d,%d of %s decoded at 1/%d", tile.left, tile.top, path, c.factor);
    st = nDecodeTile(f, c, tile, &decoded);
  }
  if (st != 1) {
    vInsertAfter(cache->lastTile.prev, slot);
    return st;
  }
  memset(slot->image.data, 0, slot->image.imageSize);
  strcpy(slot->filename, path);
  slot->tilePosX = tile.left, slot->tilePosY = tile.top;
  const ItlRect whole{0, 0, tile.width, tile.height};
  (void)itlCopyImage(&decoded, &slot->image, &whole, &whole, IitToolkitState().method);
  vInsertAfter(&cache->firstTile, slot);
  *image = &slot->image;
  return 0;
}

// The region decoded whole at the chosen scale and copied into dstRect.
int nReadUntiled(const Format& f, const Choice& c, ItlImage* dst, const ItlRect& src, const ItlRect& dstRect) {
  const int fail = f.jp2 ? IIT_ERR_TOO_LARGE : IIT_ERR_NOT_DRAWN;
  ItlRect reduced{src.left >> c.shift, src.top >> c.shift, src.width >> c.shift, src.height >> c.shift};
  if (reduced.width < 1) reduced.width = 1;
  if (reduced.height < 1) reduced.height = 1;
  const S64 bytes = (S64)reduced.width * reduced.height * f.components;
  if (bytes > s64Room(f.jp2)) return fail;
  ItlImage decoded{IitToolkitState().loadBuffer, reduced.width, reduced.height, f.components, (unsigned)bytes};
  s_decodes++;
  const int st = nDecodeTile(f, c, reduced, &decoded);
  if (st != 1) return f.jp2 ? IIT_ERR_DECODE : IIT_ERR_NOT_DRAWN;
  ItlRect target = dstRect;
  (void)itlCopyImage(&decoded, dst, nullptr, &target, IitToolkitState().method);
  return 0;
}

// The tiled loop: each tile of the bounds looked up or decoded, and its part
// of the source copied into its place in dstRect.
int nReadTiled(const char* path, const Format& f, const Choice& c, ItlImage* dst, const ItlRect& src,
               const ItlRect& dstRect) {
  const int T = f.T, s = c.shift;
  float xScale = 1.0f, yScale = 1.0f, xOffset = 0.0f, yOffset = 0.0f;
  if (src.width != dstRect.width)
    xScale = (float)dstRect.width / (float)src.width, xOffset = (float)dstRect.left - xScale * (float)src.left;
  if (src.height != dstRect.height)
    yScale = (float)dstRect.height / (float)src.height, yOffset = (float)dstRect.top - yScale * (float)src.top;
  bool drawn = false, failed = false;
  int tpgError = 0;
  const ItlRect& b = c.bounds;
  for (int top = b.top; top < b.top + b.height && tpgError == 0; top += T)
    for (int left = b.left; left < b.left + b.width; left += T) {
      const int right = left + T < f.width ? left + T : f.width, bottom = top + T < f.height ? top + T : f.height;
      const ItlRect tile{left >> s, top >> s, (right - left) >> s, (bottom - top) >> s};
      if (tile.width < 1 || tile.height < 1) continue;  // an edge sliver the scale leaves nothing of
      ItlImage* image = nullptr;
      const int st = nLoadTile(c.cache, path, f, c, tile, &image);
      if (f.jp2 && (st != 0 || image == nullptr)) {
        failed = true;
        break;  // the rest of the row
      }
      if (st != 0) {
        tpgError = st;
        break;
      }
      if (image == nullptr) continue;  // a TPG tile without data
      const int x0 = left > src.left ? left : src.left, y0 = top > src.top ? top : src.top;
      const int w = (left + T < src.left + src.width ? left + T : src.left + src.width) - x0;
      const int h = (top + T < src.top + src.height ? top + T : src.top + src.height) - y0;
      if (w < 1 || h < 1) continue;
      auto place = [](float scale, float offset, int target0, int src0, int at, int n, int limit, int* pos, int* size) {
        if (scale == 1.0f) {
          *pos = target0 - src0 + at, *size = n;
        } else {
          *pos = (int)(offset + 0.5f + (float)at * scale);
          *size = (int)(offset + 0.5f + (float)(at + n) * scale) - *pos;
        }
        if (*pos + *size > limit) *size = limit - *pos;
      };
      ItlRect to{};
      place(xScale, xOffset, dstRect.left, src.left, x0, w, dst->width, &to.left, &to.width);
      place(yScale, yOffset, dstRect.top, src.top, y0, h, dst->height, &to.top, &to.height);
      ItlRect from{(x0 - left) >> s, (y0 - top) >> s, w >> s, h >> s};
      if (from.width < 1) from.width = 1;
      if (from.height < 1) from.height = 1;
      (void)itlCopyImage(image, dst, &from, &to, IitToolkitState().method);
      drawn = true;
    }
  if (f.jp2) return failed ? IIT_ERR_DECODE : 0;
  if (tpgError != 0) return drawn ? tpgError : IIT_ERR_NOT_DRAWN;
  return drawn ? 0 : IIT_ERR_NOT_DRAWN;
}

}  // namespace

int InitTileCache(TileCache* cache, int tileSize, int count, void* memory) {
  if (count < 1 || count > 1000) return IIT_ERR_BAD_ARGUMENT;
  if (cache == nullptr) return 0;
  *cache = TileCache{};
  cache->firstTile.next = &cache->lastTile, cache->lastTile.prev = &cache->firstTile;
  if (memory == nullptr || tileSize < 1) return 0;
  cache->tiles = (Tile*)memory;
  cache->tileSize = tileSize;
  cache->tileCount = count;
  U8* pixels = (U8*)memory + (size_t)count * sizeof(Tile);
  const size_t area = (size_t)tileSize * tileSize * 2;
  for (int i = 0; i < count; i++) {
    Tile* t = &cache->tiles[i];
    memset((void*)t, 0, sizeof *t);
    t->image = ItlImage{pixels + (size_t)i * area, tileSize, tileSize, 2, (unsigned)area};
    vInsertAfter(&cache->firstTile, t);
  }
  return 0;
}

void ReleaseTileCache(TileCache* cache) {
  if (cache == nullptr) return;
  if (cache->tiles != nullptr)
    for (int i = 0; i < cache->tileCount; i++) cache->tiles[i].image.data = nullptr;
  cache->tileSize = 0, cache->tiles = nullptr, cache->tileCount = 0;
  cache->firstTile.next = &cache->lastTile, cache->lastTile.prev = &cache->firstTile;
}

void ReleaseAllTileCaches(void) {
  IitState& st = IitToolkitState();
  for (int i = 0; i < st.cacheCount; i++) ReleaseTileCache(&st.caches[i]);
  if (st.caches != nullptr) H_MEMORY_vFree(st.caches);
  st.caches = nullptr;
  st.cacheCount = 0;
}

int InitTileCaches(const int* tileSizes, const int* tileCounts, void** memory, int count) {
  IitState& st = IitToolkitState();
  st.cacheCount = 0;
  if (count < 1) return 0;
  st.caches = (TileCache*)H_MEMORY_pvMallocNoWait((size_t)count * sizeof(TileCache));
  if (st.caches == nullptr) return IIT_ERR_NO_MEMORY;
  memset((void*)st.caches, 0, (size_t)count * sizeof(TileCache));
  for (int i = 0; i < count; i++) {
    const int r = InitTileCache(&st.caches[i], tileSizes[i], tileCounts[i], memory != nullptr ? memory[i] : nullptr);
    if (r != 0) {
      ReleaseAllTileCaches();
      return r;
    }
    st.cacheCount++;
  }
  return 0;
}

void EmptyCache(TileCache* cache) {
  for (Tile* t = cache->firstTile.next; t != nullptr && t != &cache->lastTile && t->filename[0] != 0; t = t->next)
    t->filename[0] = 0;
}

int ResizeCache(TileCache* cache, int count, void* memory) {
  if (count == cache->tileCount) return 0;
  if (count < 1 || count > 1000) return IIT_ERR_BAD_ARGUMENT;
  const int size = cache->tileSize;
  ReleaseTileCache(cache);
  return InitTileCache(cache, size, count, memory);
}

TileCache* FindTileCache(int tileSize) {
  IitState& st = IitToolkitState();
  for (int i = 0; i < st.cacheCount; i++)
    if (st.caches[i].tileCount > 0 && st.caches[i].tileSize == tileSize) return &st.caches[i];
  return nullptr;
}

long IitTileDecodes(void) { return s_decodes; }

int ReadJP2Image(const char* path, ItlImage* dst, ItlRect* src, ItlRect* dstRect) {
  LwImageInfo info{};
  if (LwReadInfo(path, &info) != 1 || LwCompatible(&info) != 1) {
    log_me("PHOTO: %s is not a JPEG 2000 photo the toolkit can read", path);
    return IIT_ERR_UNKNOWN_TYPE;
  }
  s_pcJp2Path = path;
  s_bJp2Loaded = false;
  const Format f{true, info.width, info.height, info.components,
                 info.tileWidth == info.tileHeight ? info.tileWidth : 0};
  const ItlImage file{nullptr, info.width, info.height, info.components, 0};
  int st = 0;
  if (itlCheckRects(&file, dst, src, dstRect) != 0) {
    Choice c = xChoose(f.T, *src, *dstRect);
    // A name too long for a slot is read without the cache.
    if (strlen(path) >= (size_t)TILE_NAME_SIZE) c.cache = nullptr;
    if (c.cache != nullptr && (f.components != 3 || dst->depth != 2))
      st = IIT_ERR_DECODE;
    else if (c.cache == nullptr && !bCopyable(f.components, dst->depth))
      st = IIT_ERR_DECODE;
    else if (c.cache != nullptr)
      st = nReadTiled(path, f, c, dst, *src, *dstRect);
    else if (!bLoadJp2())
      st = IIT_ERR_DECODE;
    else
      st = nReadUntiled(f, c, dst, *src, *dstRect);
  }
  if (s_bJp2Loaded) LwMemClose();
  s_pcJp2Path = nullptr;
  s_bJp2Loaded = false;
  return st;
}

int ReadTpgImage(const char* path, ItlImage* dst, ItlRect* src, ItlRect* dstRect) {
  if (TpgOpen(path) != 1) return IIT_ERR_FILE;
  TpgInfo info{};
  int st = IIT_ERR_NOT_DRAWN;
  if (TpgGetInfo(&info) == 1) {
    const ItlImage whole{nullptr, info.width, info.height, 3, 0};
    if (itlCheckRects(&whole, dst, src, dstRect) != 0) {
      const Format f{false, info.width, info.height, 3, info.tileSize};
      Choice c = xChoose(f.T, *src, *dstRect);
      if (strlen(path) >= (size_t)TILE_NAME_SIZE) c.cache = nullptr;
      if (c.cache != nullptr && dst->depth != 2) {
        st = IIT_ERR_DECODE;
      } else if (c.cache != nullptr) {
        st = nReadTiled(path, f, c, dst, *src, *dstRect);
      } else if (!bCopyable(3, dst->depth)) {
        st = IIT_ERR_DECODE;
      } else {
        // The JPEG library decodes at no less than an eighth: the rest of
        // the reduction is left to the copy.
        while (c.factor > 8) c.factor /= 2, c.shift--;
        st = nReadUntiled(f, c, dst, *src, *dstRect);
      }
    }
  }
  (void)TpgClose();
  return st;
}
