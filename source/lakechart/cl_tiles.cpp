/*
 * Reads chart image tiles for a picture. A tile file's 24-byte trailer gives the tile size and the
 * shape of a multi-level index, and the index leads into a chain of (id, length) records. Each
 * record is expanded in two stages into a bitmap, which MakeTile wraps in an ImageTile placed in
 * world and picture coordinates. All placement maths reads the current-grid and picture globals,
 * so GetLIMNORAImageInit or ClMakeGridCurrent must run first. A walk visits the cells that meet
 * XJImageBounds west to east and south to north, jumping ahead to ids the index names; tiles
 * fetched by id may go into a five-slot cache that owns and frees them.
 */
#include "source/lakechart/cl_tiles.h"

#include <lzo/lzo1x.h>

#include <cmath>
#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_contour.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_palette.h"

// Set together by ClMakeGridCurrent. LevUsed stays -1 until a grid is first made current. nGridCol
// is zeroed when a grid or its file can't be used, so GetGridBounds and the walk then give
// nothing.
S32 GridMinX, GridMinY, GridMaxX, GridMaxY, GridWidth, GridHeight, nGridCol, nGridRow, LevUsed = -1;
S32 CurSubFileLev = -1;
S32 ImageWidth, ImageHeight;
S32 XJImageCenter[2];
S32 XJImageCenterWorld[2];
S32 XJImageCenterWorld_100[2];
// Stays 1 until a picture is set. ClMakeGridCurrent scales the label filters by it, so it must
// hold the picture's scale before a grid is made current.
double MetersPerPixel = 1;
S32 MetersPerPixel_100000;
ClBounds XJImageBounds;
S32 SameDepthFilter, DiffDepthFilter;
S32 ShowDepthColors, ShowContourLines, HighlightDepth, HighlightDepthRange;

namespace {

// Bounds of each sub-file letter of the grid in CurSubFileLev, starting with 'A'. They are read
// once per grid change, up to 32 letters.
constexpr int kMaxSubFiles = 32;
ClBounds subFileBounds[kMaxSubFiles];
int subFileCount;
// Grid of the last walk; when the grid changes, the read buffer is emptied.
S32 previousGrid = -1;
ImageTile* pLIMNORATileBuffer[5];
const ImageTile* keptTile;
// Use stamp that only grows, so the slot with the smallest lastUse is the oldest.
U32 lastUse;

// Little-endian 32-bit read. The top byte is cast first so the shift is done unsigned.
S32 S32At(const U8* b) { return (S32)(b[0] | b[1] << 8 | b[2] << 16 | (U32)b[3] << 24); }

struct Trailer {
  S32 w, h, k, d, root;
};

// The tile file's trailer; false when it is missing or out of bounds.
bool ReadTrailer(FILE* f, Trailer* t) {
  U8 b[24];
  // The trailer is the file's last 24 bytes. Only its first five words are used: tile width and
  // height, pairs per index block, index depth and the root block's offset. The checks below keep
  // SearchIndex's block buffer and MakeTile's allocation within their limits.
  if (db_fseek(f, -24, SEEK_END) != 0 || db_fread(b, 2, 24, f) != 24) return false;
  t->w = S32At(b);
  t->h = S32At(b + 4);
  t->k = S32At(b + 8);
  t->d = S32At(b + 12);
  t->root = S32At(b + 16);
  return t->w > 0 && t->h > 0 && t->w <= CL_MAX_TILE_SIDE && t->h <= CL_MAX_TILE_SIDE && t->k >= 0 &&
         t->k <= CL_MAX_INDEX_K && t->d >= 1 && t->d <= CL_MAX_INDEX_LEVELS && t->root >= 0;
}

// Searches the index for id; the offset of the record chain to read from,
// or -1. nextId gets the next id the index knows (-1 none).
S32 SearchIndex(FILE* f, const Trailer& t, S32 id, S32* nextId) {
  *nextId = -1;
  S32 offset = t.root;
  S32 chosen = -1;
  U8 block[(CL_MAX_INDEX_K + 1) * 8];
  // Descends one block per level for t.d levels. Each block is read as k+1 (id, offset) pairs,
  // only the first k are examined, and a negative offset ends them. The last pair whose id does
  // not exceed the wanted one is followed. Example: pairs (0,o0) (40,o40) (80,o80), wanted 55: the
  // choice is o40 and nextId becomes 80, the next id a walk can jump to.
  for (S32 level = 1; level <= t.d; level++) {
    const int bytes = (t.k + 1) * 8;
    if (db_fseek(f, offset, SEEK_SET) != 0 || db_fread(block, 3, bytes, f) != bytes) return -1;
    S32 first = S32At(block), firstOffset = S32At(block + 4);
    // An empty block ends the descent with the previous level's choice, which is -1 at the root.
    if (t.k == 0 || firstOffset < 0) return chosen;
    // Every id in this block is above the wanted one, so the id is absent, but the block's first
    // id is the next one worth trying.
    if (first > id) {
      *nextId = first;
      return -1;
    }
    S32 levelChoice = -1;
    for (S32 i = 0; i < t.k; i++) {
      S32 eid = S32At(block + 8 * i), eoff = S32At(block + 8 * i + 4);
      if (eoff < 0) break;
      if (eid > id) {
        *nextId = eid;
        break;
      }
      levelChoice = eoff;
    }
    chosen = levelChoice;
    if (chosen < 0) return -1;
    offset = chosen;
  }
  return chosen;
}

// Reads the record chain from offset for id: the compressed bytes in the
// private heap (length out), or null.
U8* FindRecord(FILE* f, S32 offset, S32 id, S32* length) {
  // Records sit back to back as an 8-byte head (id, length) followed by length bytes. The chain is
  // read forward from the index offset until the id matches, passes the wanted one, or a length is
  // negative. A matching record of length 0 is stepped over. The returned block belongs to the
  // caller and is freed with cl_free.
  for (;;) {
    S32 head[2];
    U8 b[8];
    if (db_fseek(f, offset, SEEK_SET) != 0 || db_fread(b, 4, 8, f) != 8) return nullptr;
    head[0] = S32At(b);
    head[1] = S32At(b + 4);
    if (head[1] < 0 || head[0] > id) return nullptr;
    if (head[0] == id && head[1] > 0) {
      U8* data = (U8*)cl_malloc_checked(head[1]);
      if (data == nullptr) return nullptr;
      if (db_fread(data, 5, head[1], f) != head[1]) {
        cl_free(data);
        return nullptr;
      }
      *length = head[1];
      return data;
    }
    // Stops before the next offset would exceed 31 bits.
    if ((S64)offset + 8 + head[1] > 0x7FFFFFFF) return nullptr;
    offset += 8 + head[1];
  }
}

// Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
S32 Round64(double v) { return (S32)(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Decodes a record into a new tile of the trailer's size; null when the
// heap has no room (failed false) or the decode fails (failed true).
ImageTile* MakeTile(const U8* data, S32 length, const Trailer& t, S32 grid, char subFile, S32 id, bool* failed) {
  *failed = false;
  // Room for the expanded bitmap: 54-byte header, 1024-byte palette, w*h pixel bytes and 4 spare.
  // A 256 by 256 tile needs 66,618 bytes.
  const S64 capacity = CL_TILE_BITMAP_HEADER + 1024 + (S64)t.w * t.h + 4;
  // Head and bitmap share one allocation. One cl_free of the tile releases both, and pixels points
  // inside it.
  ImageTile* tile = (ImageTile*)cl_malloc_checked((S64)sizeof(ImageTile) + capacity);
  if (tile == nullptr) return nullptr;
  U8* bitmap = (U8*)(tile + 1);
  if (!DecompressTile(bitmap, (int)capacity, data, length)) {
    cl_free(tile);
    *failed = true;
    return nullptr;
  }
  tile->width = tile->srcWidth = t.w;
  tile->height = tile->srcHeight = t.h;
  tile->srcX = tile->srcY = 0;
  std::memcpy(tile->palette, bitmap + CL_TILE_BITMAP_HEADER, 1024);
  tile->pixels = bitmap + CL_TILE_BITMAP_HEADER + 1024;
  tile->level = grid;
  tile->subFile = subFile;
  tile->id = id;
  tile->lastUse = 0;
  // World bounds come from the id under the current grid, so the tile's grid must still be
  // current.
  ClBounds b;
  GetGridBounds(id, &b);
  tile->minX = b.minX;
  tile->minY = b.minY;
  tile->maxX = b.maxX;
  tile->maxY = b.maxY;
  // Also kept in 1/64 metre for TilePointToWorldPoint64 and WorldPoint64ToTilePoint.
  tile->minX64 = b.minX * 64;
  tile->minY64 = b.minY * 64;
  tile->maxX64 = b.maxX * 64;
  tile->maxY64 = b.maxY * 64;
  tile->walkX = tile->walkY = 0;
  GetLeastUsedPaletteEntry(tile);
  S32 x1, y1, x2, y2;
  // The north-west corner gives the top-left picture point and the south-east corner the
  // bottom-right, because picture y grows southwards.
  WorldPointToImagePoint(b.minX, b.maxY, &x1, &y1);
  WorldPointToImagePoint(b.maxX, b.minY, &x2, &y2);
  tile->imageX = x1;
  tile->imageY = y1;
  tile->imageW = x2 - x1;
  tile->imageH = y2 - y1;
  return tile;
}

// Tests against the area covered by nGridCol by nGridRow cells, not GridMaxX and GridMaxY. The
// sums are done in 64 bits so the far edge can't wrap.
bool CellInGrid(S32 x, S32 y) {
  return x >= GridMinX && y >= GridMinY && (S64)x < (S64)GridMinX + (S64)nGridCol * GridWidth &&
         (S64)y < (S64)GridMinY + (S64)nGridRow * GridHeight;
}

// Cells that only touch the picture's edge count, because mode 1 is inclusive.
bool CellMeetsPicture(S32 id) {
  ClBounds b;
  return id >= 0 && GetGridBounds(id, &b) && BoundsInBound(&b, &XJImageBounds, 1);
}

}  // namespace

// ---------------------------------------------------------------- decoding
int DeCompressByteArray(const U8* data, int length, U8* destination, int capacity) {
  // Each control byte is signed. A positive count c copies the next c bytes; zero or negative
  // repeats the next byte -c times. Example: 03 61 62 63 FD 07 gives 61 62 63 07 07 07, six bytes.
  // Any overrun of input or output returns 0, the same as an empty result.
  int in = 0, out = 0;
  while (in < length) {
    const int c = (S8)data[in++];
    if (c > 0) {
      if (out + c > capacity || in + c > length) return 0;
      std::memcpy(destination + out, data + in, c);
      in += c;
      out += c;
    } else {
      // A run control in the last byte, with no byte left to repeat, ends the stream.
      if (in >= length) break;
      const U8 v = data[in++];
      if (out - c > capacity) return 0;
      std::memset(destination + out, v, -c);
      out -= c;
    }
  }
  return out;
}

bool DecompressTile(U8* destination, int capacity, const U8* data, int length) {
  // LZO1X expands the record into a scratch buffer of capacity bytes. The run-length stage then
  // expands that into destination, and the rest is zero-filled. An empty run-length result counts
  // as failure.
  static bool lzoReady = false;
  if (data == nullptr || destination == nullptr || length <= 0 || capacity <= 0) return false;
  U8* work = (U8*)cl_malloc_checked(capacity);
  if (work == nullptr) return false;
  // lzo_init is retried on each call until it succeeds.
  if (!lzoReady) lzoReady = lzo_init() == LZO_E_OK;
  bool ok = false;
  if (lzoReady) {
    lzo_uint got = (lzo_uint)capacity;
    if (lzo1x_decompress_safe(data, (lzo_uint)length, work, &got, nullptr) == LZO_E_OK && got > 0) {
      int written = DeCompressByteArray(work, (int)got, destination, capacity);
      if (written > 0) {
        std::memset(destination + written, 0, capacity - written);
        ok = true;
      }
    }
  }
  cl_free(work);
  return ok;
}

void ClFreeTile(ImageTile* tile) {
  if (tile != nullptr) cl_free(tile);
}

// ---------------------------------------------------------------- grids
S32 ClChooseGrid(double metresPerPixel, S32 grid) {
  // A negative grid picks the first entry in GridDefs order whose scale is at or below
  // metresPerPixel, or else the last entry. Example: scales 20, 5, 2 and 0.5 with 3 metres per
  // pixel choose grid 2. Grid 0 is raised to 1, so with only one grid nothing is drawn.
  if (grid < 0) {
    if (NumGrids == 0) return -1;
    grid = NumGrids - 1;
    for (S32 i = 0; i < NumGrids; i++)
      if (GridDefs[i].metresPerPixel <= metresPerPixel) {
        grid = i;
        break;
      }
  }
  if (grid < 1) grid = 1;
  return grid < NumGrids ? grid : -1;
}

bool ClMakeGridCurrent(S32 grid) {
  // An invalid grid zeroes the column and row counts, so cell lookups and walks find nothing.
  if (grid < 0 || grid >= NumGrids) {
    nGridCol = nGridRow = 0;
    return false;
  }
  const GridDef& g = GridDefs[grid];
  GridMinX = g.minX;
  GridMinY = g.minY;
  GridMaxX = g.maxX;
  GridMaxY = g.maxY;
  GridWidth = g.tileWidth;
  GridHeight = g.tileHeight;
  nGridCol = g.columns;
  nGridRow = g.rows;
  LevUsed = g.id;
  SameDepthFilter = (S32)(MetersPerPixel * SameDepthFilterBase);
  DiffDepthFilter = (S32)(MetersPerPixel * DiffDepthFilterBase);
  return true;
}

S32 GridCellID(S32 x, S32 y) {
  if (GridWidth <= 0 || GridHeight <= 0) return -1;
  // Column and row come from division from the grid origin. Only the upper ends are checked, so
  // callers test CellInGrid first. Example: origin 1000, width 500 and x 2600 give column 3; with
  // 10 columns, row 2 gives id 23.
  S32 col = (S32)(((S64)x - GridMinX) / GridWidth);
  S32 row = (S32)(((S64)y - GridMinY) / GridHeight);
  if (col >= nGridCol || row >= nGridRow) return -1;
  return (S32)((S64)col + (S64)nGridCol * row);
}

bool GetGridBounds(S32 id, ClBounds* b) {
  if (nGridCol <= 0) return false;
  // Inverse of GridCellID: id 23 with 10 columns gives column 3, row 2.
  b->minX = (S32)((S64)GridMinX + (S64)(id % nGridCol) * GridWidth);
  b->minY = (S32)((S64)GridMinY + (S64)(id / nGridCol) * GridHeight);
  b->maxX = b->minX + GridWidth;
  b->maxY = b->minY + GridHeight;
  return true;
}

bool BoundsInBound(const ClBounds* a, const ClBounds* b, int mode) {
  // Mode 0 means a lies wholly inside b, mode 1 means they overlap or touch, and any other mode is
  // always true.
  if (mode == 0) return a->minX >= b->minX && a->maxX <= b->maxX && a->minY >= b->minY && a->maxY <= b->maxY;
  if (mode == 1) return a->minX <= b->maxX && a->maxX >= b->minX && a->minY <= b->maxY && a->maxY >= b->minY;
  return true;
}

// x and y are in 1/10000 of the tile from its west and north edges, truncated to thousandths
// first. x 5000 gives the tile's middle, and y 0 gives maxY.
void TilePointToWorldPoint(const ImageTile* t, S32 x, S32 y, S32* wx, S32* wy) {
  *wx = t->minX + (t->maxX - t->minX) * (x / 10) / 1000;
  *wy = t->minY + ((10000 - y) / 10) * (t->maxY - t->minY) / 1000;
}

// Maps tile pixels to 1/64 metre, counting rows from the south edge, and rounds the result.
void TilePointToWorldPoint64(const ImageTile* t, S32 x, S32 y, S32* wx, S32* wy) {
  *wx = Round64(t->minX64 + (double)x * (t->maxX64 - t->minX64) / t->width);
  *wy = Round64(t->minY64 + (double)y * (t->maxY64 - t->minY64) / t->height);
}

// Inverse of TilePointToWorldPoint64, truncating toward zero.
void WorldPoint64ToTilePoint(const ImageTile* t, S32 X, S32 Y, S32* x, S32* y) {
  *x = (S32)(((S64)X - t->minX64) * t->width / ((S64)t->maxX64 - t->minX64));
  *y = (S32)(((S64)Y - t->minY64) * t->height / ((S64)t->maxY64 - t->minY64));
}

// Example: centre pixel (400, 300) at world E 5000 with 2 metres per pixel maps E 5100 to x 450.
// Points north of the centre get a smaller y.
void WorldPointToImagePoint(S32 E, S32 N, S32* x, S32* y) {
  *x = XJImageCenter[0] - (S32)(((double)XJImageCenterWorld[0] - E) / MetersPerPixel);
  *y = XJImageCenter[1] + (S32)(((double)XJImageCenterWorld[1] - N) / MetersPerPixel);
}

// ---------------------------------------------------------------- sub-files
bool ImageBoundsInFileBounds(S32 grid, char* subFile, const ClBounds*) {
  // The bounds file is reread only on a grid change; grid -2 reads the contour-text bounds file
  // instead.
  if (grid != CurSubFileLev) {
    CurSubFileLev = grid;
    subFileCount = 0;
    char name[CL_PATH_SIZE + 32];
    if (grid == -2) {
      std::snprintf(name, sizeof name, "%sctextX.bin", LIMNORAPath);
    } else if (grid >= 0 && grid < NumGrids) {
      std::snprintf(name, sizeof name, "%s%dX.bin", ImageLibraryIndex, (int)GridDefs[grid].id);
    } else {
      name[0] = '\0';
    }
    FILE* f = name[0] != '\0' ? db_fopen(name, "rb") : nullptr;
    if (f != nullptr) {
      // Up to 32 records of four little-endian words (minX, minY, maxX, maxY), one per letter from
      // 'A'. A shorter file gives fewer letters.
      U8 b[kMaxSubFiles * 16];
      int got = (int)std::fread(b, 1, sizeof b, f);
      std::fclose(f);
      subFileCount = got / 16;
      for (int i = 0; i < subFileCount; i++)
        subFileBounds[i] = ClBounds{S32At(b + 16 * i), S32At(b + 16 * i + 4), S32At(b + 16 * i + 8),
                                    S32At(b + 16 * i + 12)};
    }
  }
  // An unknown letter is overwritten with MaxSubFileID, so callers pass a copy when the letter
  // must stay. The bounds argument is not read; the test is always against XJImageBounds.
  int index = *subFile - 'A';
  if (index < 0 || index >= subFileCount) {
    *subFile = MaxSubFileID;
    return false;
  }
  return BoundsInBound(&subFileBounds[index], &XJImageBounds, 1);
}

// ---------------------------------------------------------------- walk
bool GetLIMNORAImageInit(S32 width, S32 height, S32 centreE, S32 centreN, double metresPerPixel, S32 grid,
                         char subFile, S32 depthColors, S32 contourLines, S32 highlightDepth, S32 highlightRange,
                         ClTileWalk* walk) {
  // Settings and the picture frame are stored before anything can fail. XJImageBounds is read here
  // but not set, so it must already hold the picture's world bounds.
  ShowDepthColors = depthColors;
  ShowContourLines = contourLines;
  HighlightDepth = highlightDepth;
  HighlightDepthRange = highlightRange;
  ImageWidth = width;
  ImageHeight = height;
  XJImageCenter[0] = width / 2;
  XJImageCenter[1] = height / 2;
  XJImageCenterWorld[0] = centreE;
  XJImageCenterWorld[1] = centreN;
  XJImageCenterWorld_100[0] = centreE * 100;
  XJImageCenterWorld_100[1] = centreN * 100;
  MetersPerPixel = metresPerPixel;
  MetersPerPixel_100000 = (S32)(metresPerPixel * 100000);
  *walk = ClTileWalk{};
  walk->file = nullptr;
  walk->done = true;
  walk->nextId = -1;
  grid = ClChooseGrid(metresPerPixel, grid);
  if (!ClMakeGridCurrent(grid)) return false;
  if (grid != previousGrid) {
    ClEmptyReadBuffer();
    previousGrid = grid;
  }
  walk->grid = grid;
  walk->subFile = subFile;
  // One tile west of the picture's first column inside the grid, on its
  // first row inside the grid.
  walk->x = (XJImageBounds.minX > GridMinX ? XJImageBounds.minX : GridMinX) - GridWidth;
  walk->y = XJImageBounds.minY > GridMinY ? XJImageBounds.minY : GridMinY;
  char name[CL_PATH_SIZE + 32];
  // File name is the library index, the grid id and the sub-file letter.
  std::snprintf(name, sizeof name, "%s%d%c.bin", ImageLibraryIndex, (int)GridDefs[grid].id, subFile);
  walk->file = db_fopen2(name, "rb");
  if (walk->file == nullptr) {
    nGridCol = 0;
    return false;
  }
  Trailer t;
  if (!ReadTrailer(walk->file, &t)) {
    ClCloseTileWalk(walk);
    nGridCol = 0;
    return false;
  }
  walk->w = t.w;
  walk->h = t.h;
  walk->k = t.k;
  walk->d = t.d;
  walk->root = t.root;
  walk->done = false;
  return true;
}

// Can be called more than once, because the file pointer is cleared.
void ClCloseTileWalk(ClTileWalk* walk) {
  if (walk->file != nullptr) db_fclose(walk->file);
  walk->file = nullptr;
  walk->done = true;
}

namespace {

// Moves the walk to the next wanted cell; -1 at the end.
S32 StepWalk(ClTileWalk* w) {
  // Moves one cell east. When that cell is outside the grid or misses the picture, the row is
  // finished and the next row starts at the picture's (or grid's) west edge. The walk ends once a
  // row's first cell is outside the grid or misses the picture, that is, past the picture's north
  // edge.
  w->x += GridWidth;
  if (CellInGrid(w->x, w->y)) {
    S32 id = GridCellID(w->x, w->y);
    if (CellMeetsPicture(id)) return id;
  }
  w->x = XJImageBounds.minX > GridMinX ? XJImageBounds.minX : GridMinX;
  // A row south of the grid is clamped to the grid's first row.
  w->y = (S32)((S64)w->y + GridHeight < GridMinY ? GridMinY : (S64)w->y + GridHeight);
  if (!CellInGrid(w->x, w->y)) return -1;
  S32 id = GridCellID(w->x, w->y);
  return CellMeetsPicture(id) ? id : -1;
}

// Moves the walk onto the cell of id (a later cell than the current one).
S32 JumpWalk(ClTileWalk* w, S32 current, S32 id) {
  ClBounds b;
  // Only forward jumps onto a row inside the grid are taken.
  if (id <= current || !GetGridBounds(id, &b) || id / nGridCol >= nGridRow) return -1;
  // A cell wholly south of the picture restarts the walk at the first row the picture touches.
  if (b.maxY < XJImageBounds.minY) {
    w->x = (XJImageBounds.minX > GridMinX ? XJImageBounds.minX : GridMinX) - GridWidth;
    w->y = XJImageBounds.minY;
    return StepWalk(w);
  }
  w->x = b.minX;
  w->y = b.minY;
  if (CellMeetsPicture(id)) return id;
  return StepWalk(w);
}

}  // namespace

ImageTile* GetLIMNORAImageTile(ClTileWalk* w, S32 grid, void* contourState, S32* failed) {
  // Each call reads at most one tile. The returned tile goes into no cache and belongs to the
  // caller, who frees it with ClFreeTile.
  if (w->done || w->file == nullptr || nGridCol <= 0) return nullptr;
  const Trailer t{w->w, w->h, w->k, w->d, w->root};
  S32 id = StepWalk(w);
  while (id >= 0) {
    S32 nextId;
    S32 offset = SearchIndex(w->file, t, id, &nextId);
    // An offset without a matching record steps on; no offset but a later id jumps to that id.
    if (offset >= 0) {
      S32 length = 0;
      U8* data = FindRecord(w->file, offset, id, &length);
      if (data != nullptr) {
        bool bad;
        ImageTile* tile = MakeTile(data, length, t, grid, w->subFile, id, &bad);
        cl_free(data);
        if (tile == nullptr) {
          // Lack of heap room ends the walk without setting failed; only a decode failure sets it.
          if (bad) *failed = 1;
          w->done = true;
          return nullptr;
        }
        tile->walkX = w->x;
        tile->walkY = w->y;
        // The tile's crossing points go to the contour state before the tile is returned.
        if (contourState != nullptr) ProcessKeelarCrossingPoints((KeelarState*)contourState, tile);
        return tile;
      }
    } else if (nextId < 0) {
      w->done = true;
      return nullptr;
    }
    const S32 before = id;
    id = nextId > id ? JumpWalk(w, id, nextId) : StepWalk(w);
    if (id >= 0 && id <= before) break;  // never walk back
  }
  w->done = true;
  return nullptr;
}

ImageTile* GetLIMNORAImageTileFromScaleAndID(S32 grid, S32 id, void*, S32* status, bool useCache) {
  *status = 0;
  if (!ClMakeGridCurrent(grid) || nGridCol <= 0) {
    *status = 2;
    return nullptr;
  }
  if (useCache) {
    // A hit refreshes the stamp and returns the tile, which the cache still owns.
    for (ImageTile* t : pLIMNORATileBuffer)
      if (t != nullptr && t->level == grid && t->id == id) {
        t->lastUse = ++lastUse;
        return t;
      }
  }
  // Letters from 'A' to MaxSubFileID whose bounds meet the picture are tried in order, and the
  // first holding the id wins.
  for (char letter = 'A'; letter <= MaxSubFileID; letter++) {
    char probe = letter;
    if (!ImageBoundsInFileBounds(grid, &probe, &XJImageBounds)) continue;
    char name[CL_PATH_SIZE + 32];
    std::snprintf(name, sizeof name, "%s%d%c.bin", ImageLibraryIndex, (int)GridDefs[grid].id, letter);
    FILE* f = db_fopen(name, "rb");
    if (f == nullptr) continue;
    Trailer t;
    ImageTile* tile = nullptr;
    bool bad = false;
    if (ReadTrailer(f, &t)) {
      S32 nextId;
      S32 offset = SearchIndex(f, t, id, &nextId);
      S32 length = 0;
      U8* data = offset >= 0 ? FindRecord(f, offset, id, &length) : nullptr;
      if (data != nullptr) {
        tile = MakeTile(data, length, t, grid, letter, id, &bad);
        cl_free(data);
      }
    }
    db_fclose(f);
    // A decode failure ends the search instead of trying the next letter.
    if (bad) {
      *status = 1;
      return nullptr;
    }
    if (tile != nullptr) {
      // Without the cache, the tile belongs to the caller.
      if (useCache) AddTileToBuffer(tile);
      return tile;
    }
  }
  *status = 1;
  return nullptr;
}

// ---------------------------------------------------------------- caches
void AddTileToBuffer(ImageTile* tile) {
  // Empty slots fill from slot 0; once all five are full, slot 0 is never replaced. Example:
  // stamps 7, 3, 9, 5, 6 in slots 0 to 4 with slot 1 kept: slot 3, stamp 5, is freed and refilled.
  tile->lastUse = ++lastUse;
  for (ImageTile*& slot : pLIMNORATileBuffer)
    if (slot == nullptr) {
      slot = tile;
      return;
    }
  // The oldest of slots 1 to 4, never the tile a walk stands on.
  int oldest = -1;
  for (int i = 1; i < 5; i++)
    if (pLIMNORATileBuffer[i] != keptTile &&
        (oldest < 0 || pLIMNORATileBuffer[i]->lastUse < pLIMNORATileBuffer[oldest]->lastUse))
      oldest = i;
  cl_free(pLIMNORATileBuffer[oldest]);
  pLIMNORATileBuffer[oldest] = tile;
}

// The kept pointer is only compared, never freed; null keeps nothing.
void ClTileBufferKeep(const ImageTile* tile) { keptTile = tile; }

void ClearKeelarTileBuffer(void) {
  // Frees every cached tile, so pointers from earlier cache hits or ClTileCacheSlot must not be
  // used afterwards.
  keptTile = nullptr;
  for (ImageTile*& slot : pLIMNORATileBuffer) {
    if (slot != nullptr) cl_free(slot);
    slot = nullptr;
  }
}

// Slots outside 0 to 4 give null.
ImageTile* ClTileCacheSlot(int slot) { return slot >= 0 && slot < 5 ? pLIMNORATileBuffer[slot] : nullptr; }

// Only each slot's level field is reset; the rest of the slot stays as it was.
void ClClearImageTileBuffer(void) {
  if (ImageTileBuffer == nullptr) return;
  // The slots it was made with: a later parameter file may ask for more.
  for (S32 i = 0; i < ImageTileBufferSlots; i++)
    ((ImageTile*)(ImageTileBuffer + (size_t)i * CL_TILE_SLOT_SIZE))->level = 0;
}
