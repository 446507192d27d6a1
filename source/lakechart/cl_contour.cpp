/*
 * Follows a depth contour through the chart's raster tiles and turns it into a track. A locate
 * finds the contour text nearest a position; the walk then steps between pixels of that contour's
 * colour, overwriting each visited pixel with a marker index so it is not revisited, crossing tile
 * seams and recording items and spaced traced points. LIMNORAKeelarInit runs the first locate,
 * LIMNORAKeelarRequestTrack clones a state, retraces it and converts the points to a
 * latitude/longitude track, and the enable calls make a state the drawn one that
 * ProcessKeelarCrossingPoints paints into tiles. Changing the drawn state bumps a generation
 * number that invalidates ClRenderChart's cached image.
 */
#include "source/lakechart/cl_contour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_palette.h"
#include "source/lakechart/cl_text.h"
#include "source/lakechart/cl_utm.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The state ProcessKeelarCrossingPoints draws, or null; only the enable calls, LIMNORAKeelarClear
// and ClKeelarForgetAll change it, each bumping the generation below.
KeelarState* s_pDrawing;
// ClRenderChart compares it with the value saved at its last render; it starts at 1 and is only
// ever incremented.
U32 s_u32DrawingGeneration = 1;
// The command last processed; a different one clears the image tile buffer first. -1 matches no
// command, so the first call after ClKeelarForgetAll clears it.
S32 s_nLastCommand = -1;

// Neighbour rings 1 to 5 in search order.
struct Ring {
  // Offsets in use; ring k holds 8k of them.
  S32 n;
  S32 dx[40], dy[40];
};
// Built once, on first use. Ring 1 tries the four orthogonal neighbours before the diagonals. Each
// ring k from 2 to 5 starts at (-k, 0), goes up the west side, along the top, down the east side,
// along the bottom and back up to (-k, -1): for k = 2, 3 + 4 + 4 + 4 + 1 = 16 offsets. Index 0
// stays unused.
const Ring* Rings() {
  static Ring rings[6];
  static bool ready = false;
  if (!ready) {
    const S32 r1x[8] = {-1, 0, 1, 0, -1, 1, 1, -1}, r1y[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    rings[1].n = 8;
    for (int i = 0; i < 8; i++) rings[1].dx[i] = r1x[i], rings[1].dy[i] = r1y[i];
    for (S32 k = 2; k <= 5; k++) {
      Ring& r = rings[k];
      r.n = 0;
      auto add = [&](S32 x, S32 y) { r.dx[r.n] = x, r.dy[r.n] = y, r.n++; };
      for (S32 y = 0; y <= k; y++) add(-k, y);              // up the west side
      for (S32 x = -k + 1; x <= k; x++) add(x, k);          // east along the top
      for (S32 y = k - 1; y >= -k; y--) add(k, y);          // down the east side
      for (S32 x = k - 1; x >= -k; x--) add(x, -k);         // west along the bottom
      for (S32 y = -k + 1; y <= -1; y++) add(-k, y);        // up the west side
    }
    ready = true;
  }
  return rings;
}

bool Inside(const ImageTile* t, S32 x, S32 y) { return x >= 0 && y >= 0 && x < t->width && y < t->height; }
// Pixels are row-major, width bytes to a row.
U8& Pixel(ImageTile* t, S32 x, S32 y) { return t->pixels[(size_t)y * t->width + x]; }

// A marker index of the tile that is not the contour's.
S32 Marker(const ImageTile* t, S32 which, S32 index) {
  // The low byte of spare1 or spare2 gives the marker for direction 1 or 2; when it equals the
  // contour's index it moves on by 2 (spare 5, index 5 gives 7), so a marked pixel never reads as
  // contour.
  S32 m = (which == 1 ? t->spare1 : t->spare2) & 0xFF;
  if (m == index) m = (m + 2) & 0xFF;
  return m;
}

// A tile of the state's layer by cell through the five-slot buffer; null
// when the cell lies outside the grid or cannot be read.
ImageTile* Fetch(S32 layer, S32 cell) {
  // Cells past columns × rows of the layer are rejected, the product taken in 64 bits.
  if (layer < 0 || layer >= NumGrids || cell < 0) return nullptr;
  const GridDef& g = GridDefs[layer];
  if ((S64)cell >= (S64)g.columns * g.rows) return nullptr;
  S32 status = 0;
  return GetLIMNORAImageTileFromScaleAndID(layer, cell, nullptr, &status, true);
}

// The cell and pixel a pixel outside the tile belongs to; false when that
// is the tile's own cell.
bool Wrap(const ImageTile* t, S32* x, S32* y, S32* cell) {
  // Moves a pixel at most one tile in x and one in y: with tiles 256 wide, x = -1 becomes 255 in
  // cell id - 1, and y = 256 becomes 0 in cell id + columns. A pixel further out is still outside
  // after the shift, and Inside rejects it.
  const S32 cols = t->level >= 0 && t->level < NumGrids ? GridDefs[t->level].columns : 0;
  S32 c = t->id;
  if (*x < 0) {
    c -= 1, *x += t->width;
  } else if (*x >= t->width) {
    c += 1, *x -= t->width;
  }
  if (*y < 0) {
    c -= cols, *y += t->height;
  } else if (*y >= t->height) {
    c += cols, *y -= t->height;
  }
  *cell = c;
  return c != t->id && Inside(t, *x, *y);
}

// World points are kept in 1/64 units; World turns them into doubles in whole units.
void World64(const ImageTile* t, S32 x, S32 y, S32* wx, S32* wy) { TilePointToWorldPoint64(t, x, y, wx, wy); }
ClPoint World(const ImageTile* t, S32 x, S32 y) {
  S32 wx, wy;
  World64(t, x, y, &wx, &wy);
  return ClPoint{wx / 64.0, wy / 64.0};
}

// Items are world points in 1/64 units; a point is dropped silently when the list is full or
// absent.
void AddItem(KeelarState* s, S32 x, S32 y) {
  if (s->items == nullptr || s->itemCount >= s->itemCapacity) return;
  s->items[s->itemCount][0] = x;
  s->items[s->itemCount][1] = y;
  s->itemCount++;
}
void AddItemWorld(KeelarState* s, const ClPoint& p) { AddItem(s, ININT(p.x * 64), ININT(p.y * 64)); }

// Commands that start by locating a contour: 1, the first pick, and 5 to 8, the re-traces.
bool IsLocate(S32 command) { return command == 1 || (command >= 5 && command <= 8); }

// The scale of the layer contours are traced in: the grid nearest 0.5
// metres per pixel among the valid ones; its index to layer.
double LayerScale(S32* layer) {
  // Valid grids are scanned in index order. At the first of at most 0.5 metres per pixel, the
  // nearer to 0.5 of it and the previous valid grid wins, ties to the finer: 1.0 then 0.4 picks
  // 0.4, 0.6 then 0.2 picks 0.6. Grid 0 qualifying returns 0.5 itself; none qualifying returns the
  // last valid grid, and no valid grid returns 0 with layer -1.
  S32 last = -1, lastBefore = -1;
  for (S32 i = 0; i < NumGrids; i++) {
    if (!GridDefsValid[i]) continue;
    if (GridDefs[i].metresPerPixel <= 0.5) {
      if (i == 0) {
        *layer = 0;
        return 0.5;
      }
      const S32 before = lastBefore >= 0 ? lastBefore : 0;
      const double mine = GridDefs[i].metresPerPixel, theirs = GridDefs[before].metresPerPixel;
      if (theirs - 0.5 < 0.5 - mine) {
        *layer = before;
        return theirs;
      }
      *layer = i;
      return mine;
    }
    lastBefore = i;
    last = i;
  }
  *layer = last;
  return last >= 0 ? GridDefs[last].metresPerPixel : 0;
}

// Each pointer is nulled after freeing, so a second call, or one on a state that never allocated,
// frees nothing.
void FreeBuffers(KeelarState* s) {
  if (s->items != nullptr) cl_free(s->items);
  if (s->traced != nullptr) cl_free(s->traced);
  if (s->offsetPoints != nullptr) cl_free(s->offsetPoints);
  if (s->track != nullptr) cl_free(s->track);
  if (s->depths != nullptr) cl_free(s->depths);
  if (s->offsetDepths != nullptr) cl_free(s->offsetDepths);
  s->items = nullptr;
  s->traced = nullptr;
  s->offsetPoints = nullptr;
  s->track = nullptr;
  s->depths = s->offsetDepths = nullptr;
}

bool NewItems(KeelarState* s) {
  // Each item is two S32, 8 bytes; itemCapacity must be set first.
  s->items = (S32(*)[2])cl_malloc_checked((S64)s->itemCapacity * 8);
  s->itemCount = 0;
  return s->items != nullptr;
}

// Sets up the picture globals a render of width x height at scale around
// (e, n) would, in the layer.
void SetPicture(S32 width, S32 height, const ClPoint& at, double scale, S32 layer) {
  // Bounds reach half the picture in metres, plus 1, either side of the truncated centre: 2048
  // pixels at 0.5 gives 512. GoToNextPoint checks these bounds during a first pick, and callers
  // restore them after a command.
  const S32 e = (S32)at.x, n = (S32)at.y;
  const S32 hw = (S32)(width * 0.5 * scale), hh = (S32)(height * 0.5 * scale);
  XJImageBounds = ClBounds{e - 1 - hw, n - 1 - hh, e + 1 + hw, n + 1 + hh};
  ImageWidth = width;
  ImageHeight = height;
  XJImageCenter[0] = width / 2;
  XJImageCenter[1] = height / 2;
  XJImageCenterWorld[0] = e;
  XJImageCenterWorld[1] = n;
  MetersPerPixel = scale;
  ClMakeGridCurrent(layer);
}

// ---------------------------------------------------------------- the walk
struct Walk {
  ImageTile* tile;
  S32 x, y;
  // The contour's palette index in this tile; every tile is searched for the contour colour, so
  // the index can change at a seam.
  S32 index;
};

// One direction of a walk from w (0 or 1 for directions 1 and 2); the
// steps taken. half > 0: the second pass of a closed contour.
S32 WalkDirection(KeelarState* s, S32 d, Walk* w, S32 half, bool* quarterSet, S32 quarter[2], double layerScale) {
  // Each step marks the pixel, records what the command needs, then moves on through
  // GetNextDepthPixel; the walk ends at the step limit, at a command's own stop, or when no
  // contour pixel lies within ring 5 of the pixel or of its saved neighbours.
  const S32 command = s->command;
  S32 sinceKept = 0;
  double walked = 0;
  ClPoint lastKept = s->start;
  // The spacing in layer pixels, divided by 3: 10 m spacing on a 0.5 m layer gives 20 / 3 = 6.
  const S32 skip = s->spacing > 0 && layerScale > 0 ? (S32)(s->spacing / layerScale) / 3 : 0;
  S32 k = 0;
  for (;; k++) {
    ClTileBufferKeep(w->tile);
    const S32 marker = Marker(w->tile, d + 1, w->index);
    // The contour pixels next to this one, erased below: a walk that finds
    // nothing from here looks once more from them, so that a gap of 4
    // pixels is crossed whichever pixel before it the walk stood on.
    S32 nearX[8], nearY[8], nearCount = 0;
    for (S32 i = 0; i < 8; i++) {
      const S32 nx = w->x + Rings()[1].dx[i], ny = w->y + Rings()[1].dy[i];
      if (Inside(w->tile, nx, ny) && Pixel(w->tile, nx, ny) == w->index) nearX[nearCount] = nx, nearY[nearCount++] = ny;
    }
    // The pixel and its eight neighbours take the direction's marker, so the next search cannot
    // step back onto pixels already passed.
    Pixel(w->tile, w->x, w->y) = (U8)marker;
    SetSurroundingPixels(w->x, w->y, w->tile, s, false, marker, w->index);
    // A locate records its first eight steps for the later trace to replay; the eighth gives the
    // direction point, and re-traces (5 to 8) stop there, needing only the direction.
    if (IsLocate(command) && k <= 7) {
      ClFirstSteps& f = s->first[d];
      f.x[k] = w->x;
      f.y[k] = w->y;
      f.cell[k] = w->tile->id;
      f.index[k] = (U8)w->index;
      f.count = k + 1;
      if (k == 7) {
        s->directionPoint[d] = World(w->tile, w->x, w->y);
        if (command != 1) break;
      }
    }
    // On the second pass round a closed loop each direction stops halfway round the loop; the
    // first direction of a first pick keeps that far point, and the point halfway to it becomes an
    // item. A loop of 400 steps gives half 200 and a quarter point at step 100.
    if (half > 0) {
      if (k == half) {
        if (command == 1 && d == 0) {
          World64(w->tile, w->x, w->y, &s->farPoint[0], &s->farPoint[1]);
          s->farSet = 1;
        }
        break;
      }
      if (k == half / 2) {
        World64(w->tile, w->x, w->y, &quarter[0], &quarter[1]);
        *quarterSet = true;
      }
    }
    // From skip + 1 steps after the last kept point, each step measures its distance, and a point
    // is kept once it is spacing away. The walk ends when maxPoints are kept or the kept distances
    // add up to maxPoints × spacing, its end also becoming an item.
    if (command == 3 && k > 0 && ++sinceKept > skip) {
      const ClPoint p = World(w->tile, w->x, w->y);
      const double distance = distpd(p, lastKept);
      if (distance >= s->spacing) {
        if (s->tracedCount < s->maxPoints) s->traced[s->tracedCount++] = p;
        walked += distance;
        lastKept = p;
        sinceKept = 0;
        if (s->tracedCount >= s->maxPoints || (s->maxPoints * s->spacing > 1 && walked >= s->maxPoints * s->spacing)) {
          AddItemWorld(s, p);
          break;
        }
      }
    }
    // Round a closed contour and back at the start: the tiles beside the
    // start may have left the buffer since, so that the walk would pass
    // it; it ends here instead.
    if (command == 1 && d == 0 && half == 0 && k >= 16) {
      S32 sx, sy;
      WorldPoint64ToTilePoint(w->tile, ININT(s->start.x * 64), ININT(s->start.y * 64), &sx, &sy);
      if (std::abs(sx - w->x) + std::abs(sy - w->y) <= 9) break;
    }
    // CL_MAX_WALK_STEPS bounds every walk, closed or not.
    if (k + 1 >= CL_MAX_WALK_STEPS) break;
    if (GetNextDepthPixel(&w->x, &w->y, &w->tile, s, k + 1, true, &w->index)) continue;
    bool found = false;
    ImageTile* const here = w->tile;
    for (S32 i = 0; i < nearCount && !found; i++) {
      S32 x = nearX[i], y = nearY[i], index = w->index;
      ImageTile* t = here;
      if (GetNextDepthPixel(&x, &y, &t, s, k + 1, true, &index)) {
        w->x = x, w->y = y, w->tile = t, w->index = index;
        found = true;
      }
    }
    if (!found) break;
  }
  ClTileBufferKeep(nullptr);
  // The steps taken; for a first pick this is how Trace finds half the loop.
  return k;
}

// Fetches the start tile and pixel afresh; false when the tile is gone or
// has no contour pixel there.
bool StartWalk(KeelarState* s, Walk* w) {
  w->tile = Fetch(s->layer, s->startCell);
  if (w->tile == nullptr || !Inside(w->tile, s->startX, s->startY)) return false;
  w->x = s->startX;
  w->y = s->startY;
  w->index = ClContourIndex(w->tile, s);
  return w->index >= 0;
}

// The tracing loop of a command (after a locate, or a trace).
bool Trace(KeelarState* s, double layerScale) {
  ClearKeelarTileBuffer();
  Walk w;
  if (!StartWalk(s, &w)) return false;
  // The start becomes the found pixel's world point, and the first item.
  s->start = World(w.tile, w.x, w.y);
  AddItemWorld(s, s->start);
  if (s->command == 3) {
    // One walk in the requested direction; GetNextDepthPixel replays the locate's first steps for
    // it.
    const S32 d = s->direction == 2 ? 1 : 0;
    s->tracedCount = 0;
    if (s->traced == nullptr) return false;
    s->traced[s->tracedCount++] = s->start;
    const S32 before = s->itemCount;
    WalkDirection(s, d, &w, 0, nullptr, nullptr, layerScale);
    s->hasTrace = 1;
    // A walk that ended at the contour's end still marks its last point.
    const ClPoint& last = s->traced[s->tracedCount - 1];
    if (s->itemCount == before || s->items == nullptr ||
        s->items[s->itemCount - 1][0] != ININT(last.x * 64) || s->items[s->itemCount - 1][1] != ININT(last.y * 64))
      AddItemWorld(s, last);
    // With more than two points, the end and the point before it are kept as restart and reference
    // for extending or reversing; the trace is closed when it ends within twice the spacing of its
    // start.
    if (s->tracedCount > 2) {
      s->restart = s->traced[s->tracedCount - 1];
      s->reference = s->traced[s->tracedCount - 2];
      s->closed = distpd(s->restart, s->start) <= 2 * s->spacing;
    }
    return true;
  }
  // Locates: direction 1, once more from the start when it came round.
  bool quarterSet = false;
  S32 quarter[2] = {0, 0};
  S32 half = 0;
  S32 steps = WalkDirection(s, 0, &w, 0, &quarterSet, quarter, layerScale);
  // Only a first pick checks for a loop: a walk of at least 2 steps ending within 9 pixels (x plus
  // y) of the start went round. It is walked again with items reset, stopping at half the steps,
  // so each direction covers half the loop.
  if (s->command == 1 && steps >= 2) {
    S32 sx, sy;
    WorldPoint64ToTilePoint(w.tile, ININT(s->start.x * 64), ININT(s->start.y * 64), &sx, &sy);
    if (std::abs(sx - w.x) + std::abs(sy - w.y) <= 9) {
      s->itemCount = 0;
      ClearKeelarTileBuffer();
      if (!StartWalk(s, &w)) return false;
      AddItemWorld(s, s->start);
      half = steps / 2;
      WalkDirection(s, 0, &w, half, &quarterSet, quarter, layerScale);
    }
  }
  if (quarterSet) AddItem(s, quarter[0], quarter[1]);
  // Direction 2, from the start again through the painted tiles. The first
  // steps of direction 1 are painted once more: a tile of theirs may have
  // left the buffer, and direction 2 must leave the start the other way.
  s->direction2Start = s->itemCount;
  for (S32 i = 0; i < s->first[0].count && i < 8; i++) {
    ImageTile* t = Fetch(s->layer, s->first[0].cell[i]);
    const S32 x = s->first[0].x[i], y = s->first[0].y[i];
    if (t == nullptr || !Inside(t, x, y)) continue;
    const S32 index = ClContourIndex(t, s);
    if (index < 0) continue;
    const S32 marker = Marker(t, 1, index);
    if (Pixel(t, x, y) == index) Pixel(t, x, y) = (U8)marker;
    SetSurroundingPixels(x, y, t, s, false, marker, index);
  }
  ClTileBufferKeep(nullptr);
  if (!StartWalk(s, &w)) return false;
  AddItemWorld(s, s->start);
  quarterSet = false;
  WalkDirection(s, 1, &w, half, &quarterSet, quarter, layerScale);
  if (quarterSet) AddItem(s, quarter[0], quarter[1]);
  // A closed loop ends with its first item again, joining the halves.
  if (half > 0 && s->itemCount > 0) AddItem(s, s->items[0][0], s->items[0][1]);
  return true;
}

// The locate of a command at the current point; false without a contour.
bool Locate(KeelarState* s, double renderScale) {
  S32 layer = -1;
  const double layerScale = LayerScale(&layer);
  if (layer < 0 || layerScale <= 0) return false;
  // A view scale of 3 gives a pickRadius of 6; at a render scale of 0.5 the radius is 1 + 0.5 × 6
  // = 4.
  const double radius = 1 + renderScale * s->pickRadius;
  // XJImageBounds is put back after the enumeration, found or not.
  const ClBounds kept = XJImageBounds;
  ClTextEnum* h = nullptr;
  bool found = false;
  if (LIMNORABeginEnumObjectsText((S32)s->current.x, (S32)s->current.y, radius, layerScale, &h)) {
    h->depthQuery = true;
    char text[33];
    // Only the first text is taken, and only when its kind is 1; its cell, pixel and layer become
    // the walk's start.
    if (LIMNORAEnumNextObjectText(h, text, 32) && h->kind == 1) {
      s->startCell = h->cell;
      s->startX = h->pixelX;
      s->startY = h->pixelY;
      // The colour is stored red, green, blue from an entry in blue, green, red order, the order
      // ClContourIndex compares and ProcessKeelarCrossingPoints writes.
      s->contourColour[0] = h->entry[2];
      s->contourColour[1] = h->entry[1];
      s->contourColour[2] = h->entry[0];
      s->layer = h->layer;
      std::snprintf(s->pickText, sizeof s->pickText, "%s", text);
      found = true;
    }
    LIMNORAEndEnumObjectsText(h);
  }
  XJImageBounds = kept;
  return found;
}

void Widen(ClBounds* b, S32 by) {
  b->minX -= by, b->minY -= by, b->maxX += by, b->maxY += by;
}

}  // namespace

// ---------------------------------------------------------------- walk steps
S32 ClContourIndex(const ImageTile* t, const KeelarState* s) {
  // Searches all 256 entries whatever paletteCount says; -1 when the tile lacks the colour.
  if (t == nullptr || s == nullptr) return -1;
  for (S32 i = 0; i < 256; i++) {
    const U8* e = t->palette[i];
    if (e[2] == s->contourColour[0] && e[1] == s->contourColour[1] && e[0] == s->contourColour[2]) return i;
  }
  return -1;
}

// (cx, cy) is a candidate near (x, y). Inside the tile it is taken only while it still holds the
// contour index, so marked pixels are refused. Outside, a first pick must stay within
// XJImageBounds, and the pixel must wrap into a same-sized neighbour tile where it holds that
// tile's own contour index.
bool GoToNextPoint(S32 x, S32 y, S32* cx, S32* cy, ImageTile** tile, KeelarState* s, bool crossTiles, S32* index) {
  (void)x, (void)y;
  ImageTile* t = *tile;
  if (*index < 0) return false;
  if (Inside(t, *cx, *cy)) return Pixel(t, *cx, *cy) == *index;
  if (!crossTiles || s == nullptr) return false;
  if (s->command == 1) {
    S32 wx, wy;
    World64(t, *cx, *cy, &wx, &wy);
    wx /= 64, wy /= 64;
    if (wx < XJImageBounds.minX || wx > XJImageBounds.maxX || wy < XJImageBounds.minY || wy > XJImageBounds.maxY)
      return false;
  }
  S32 nx = *cx, ny = *cy, cell;
  if (!Wrap(t, &nx, &ny, &cell)) return false;
  // Room for two items is needed: the last pixel in the old tile and the first in the new.
  // ProcessKeelarCrossingPoints starts a drawing walk in each tile from every item falling there.
  if (s->itemCount >= s->itemCapacity - 1) return false;
  ClTileBufferKeep(t);
  ImageTile* next = Fetch(t->level, cell);
  if (next == nullptr || next == t || next->width != t->width || next->height != t->height) return false;
  const S32 nextIndex = ClContourIndex(next, s);
  if (nextIndex < 0 || Pixel(next, nx, ny) != nextIndex) return false;
  S32 ax, ay;
  World64(t, x, y, &ax, &ay);
  AddItem(s, ax, ay);
  World64(next, nx, ny, &ax, &ay);
  AddItem(s, ax, ay);
  *tile = next;
  *cx = nx;
  *cy = ny;
  *index = nextIndex;
  ClTileBufferKeep(next);
  return true;
}

bool GetNextDepthPixel(S32* x, S32* y, ImageTile** tile, KeelarState* s, S32 step, bool crossTiles, S32* index) {
  // A trace replays the locate's recorded first steps for its direction, fetching a step's tile
  // when it differs; without crossTiles a step in another tile ends the walk.
  if (s != nullptr && s->command == 3) {
    const ClFirstSteps& f = s->first[s->direction == 2 ? 1 : 0];
    if (step < f.count && step < 8) {
      if (!crossTiles && f.cell[step] != (*tile)->id) return false;
      ImageTile* t = f.cell[step] == (*tile)->id ? *tile : Fetch(s->layer, f.cell[step]);
      if (t == nullptr || !Inside(t, f.x[step], f.y[step])) return false;
      *tile = t;
      *x = f.x[step];
      *y = f.y[step];
      *index = f.index[step];
      return true;
    }
  }
  // Otherwise rings 1 to 5 are tried nearest first, the first match winning, so up to four
  // non-contour pixels can be jumped.
  const Ring* rings = Rings();
  for (S32 k = 1; k <= 5; k++)
    for (S32 i = 0; i < rings[k].n; i++) {
      S32 cx = *x + rings[k].dx[i], cy = *y + rings[k].dy[i];
      if (GoToNextPoint(*x, *y, &cx, &cy, tile, s, crossTiles, index)) {
        *x = cx;
        *y = cy;
        return true;
      }
    }
  return false;
}

// A neighbour across a seam is marked in its own tile with that tile's marker of the same
// direction, chosen by comparing marker with this tile's direction-1 marker; without a state
// nothing outside the tile is touched.
void SetSurroundingPixels(S32 x, S32 y, ImageTile* t, KeelarState* s, bool ring2, S32 marker, S32 index) {
  const Ring* rings = Rings();
  for (S32 k = 1; k <= (ring2 ? 2 : 1); k++)
    for (S32 i = 0; i < rings[k].n; i++) {
      S32 nx = x + rings[k].dx[i], ny = y + rings[k].dy[i];
      if (Inside(t, nx, ny)) {
        if (Pixel(t, nx, ny) == index) Pixel(t, nx, ny) = (U8)marker;
        continue;
      }
      S32 cell;
      if (s == nullptr || !Wrap(t, &nx, &ny, &cell)) continue;
      ClTileBufferKeep(t);
      ImageTile* other = Fetch(t->level, cell);
      if (other == nullptr || other == t || other->width != t->width || other->height != t->height) continue;
      const S32 otherIndex = ClContourIndex(other, s);
      if (otherIndex >= 0 && Pixel(other, nx, ny) == otherIndex)
        Pixel(other, nx, ny) = (U8)Marker(other, marker == Marker(t, 1, index) ? 1 : 2, otherIndex);
    }
}

// False without a state, when the pixel is in this tile's cell or more than a tile out, or when
// the tile cannot be fetched or differs in size.
bool GetAdjoiningTile(S32* x, S32* y, ImageTile** tile, KeelarState* s) {
  S32 nx = *x, ny = *y, cell;
  if (s == nullptr || !Wrap(*tile, &nx, &ny, &cell)) return false;
  ClTileBufferKeep(*tile);
  ImageTile* next = Fetch((*tile)->level, cell);
  if (next == nullptr || next->width != (*tile)->width || next->height != (*tile)->height) return false;
  *tile = next;
  *x = nx;
  *y = ny;
  return true;
}

// ---------------------------------------------------------------- commands
CL_BOOL ProcessKeelarCommand(KeelarState* s, double renderScale) {
  if (s == nullptr) return 0;
  if (s->command != s_nLastCommand) ClClearImageTileBuffer();
  s_nLastCommand = s->command;
  // 2 and 4 are drawing states with nothing to compute; they return 0, as failure does.
  if (s->command == 2 || s->command == 4) return 0;
  // Extend (5) and reverse (6) start from the previous trace's end; reverse also flips the offset
  // side.
  if (s->command == 5 || s->command == 6) s->current = s->restart;
  if (s->command == 6) s->offset = -s->offset;
  S32 layer = -1;
  const double layerScale = LayerScale(&layer);
  const S32 width = ImageWidth, height = ImageHeight;
  bool ok = true;
  if (IsLocate(s->command)) {
    s->locating = 1;
    ok = Locate(s, renderScale);
    s->locating = 0;
  }
  if (ok) {
    // The area a walk may use.
    if (s->command == 3) {
      // A trace may run far past the picture, so its bounds grow by 200000 each way.
      Widen(&XJImageBounds, 200000);
    } else if (s->command != 1) {
      // Re-traces get a picture around the start at layer scale; a first pick keeps the picture
      // its caller set.
      SetPicture(width, height, s->start, layerScale, s->layer);
      Widen(&XJImageBounds, 1);
    }
    // Locates are widened by the layer's tileWidth as well.
    if (IsLocate(s->command) && s->layer >= 0 && s->layer < NumGrids)
      Widen(&XJImageBounds, GridDefs[s->layer].tileWidth);
    // A locate's first steps restart from zero; a plain trace keeps those of the earlier locate to
    // replay.
    if (IsLocate(s->command)) std::memset(s->first, 0, sizeof s->first);
    ok = Trace(s, layerScale);
  }
  if (ok && s->command >= 5 && s->command <= 8) {
    // The direction of the new trace: by the eighth steps and the reference.
    const double d1 = distpd(s->directionPoint[0], s->reference), d2 = distpd(s->directionPoint[1], s->reference);
    // Reverse (6) and restart along the way (7) head for the reference
    // point; extend (5) and restart against the way (8) leave it.
    if (s->command == 6 || s->command == 7) {
      // With the direction-1 point 10 from the reference and the direction-2 point 3 from it,
      // extend takes direction 1, away from it; reverse takes direction 1 only when its point is
      // the nearer or equally near.
      s->direction = d1 > d2 ? 2 : 1;
    } else {
      s->direction = d2 > d1 ? 2 : 1;
    }
    // The re-trace then runs as an ordinary trace of the chosen direction.
    s->command = 3;
    s->itemCount = 0;
    ok = Trace(s, layerScale);
  } else if (ok && s->command == 1) {
    // For each direction: its azimuth from the start, the side of the picked point, and the deeper
    // side from depths sampled 2 × MAX_CONTOURTEXT_SCALE right and left of the eighth step. A pick
    // at or above HazardDepth in number, read from the pick text, takes the deeper side as its
    // pick side.
    for (S32 d = 0; d < 2; d++) {
      s->angle[d] = GetAZMInDegrees(s->start, s->directionPoint[d]);
      const double a = getazmd(s->start, s->directionPoint[d]);
      s->pickSide[d] = DeltaAZ(a, getazmd(s->start, s->picked)) >= 0 ? -1 : 1;
      ClPoint right, left;
      dnewpt(&right, s->directionPoint[d], a - kPi / 2, 2.0 * MAX_CONTOURTEXT_SCALE);
      dnewpt(&left, s->directionPoint[d], a + kPi / 2, 2.0 * MAX_CONTOURTEXT_SCALE);
      s->deeperSide[d] = GetDepthAtPoint(right.x, right.y) < GetDepthAtPoint(left.x, left.y) ? -1 : 1;
      if (std::strtol(s->pickText, nullptr, 10) <= HazardDepth) s->pickSide[d] = s->deeperSide[d];
    }
  }
  ClearKeelarTileBuffer();
  if (!ok) return 0;
  // Success moves 1 to 2 and 3 to 4, the states the drawing uses.
  if (s->command == 1 || s->command == 3) s->command++;
  return 1;
}

// ---------------------------------------------------------------- states
KeelarState* LIMNORAKeelarInit(S32 easting, S32 northing, double viewScale, S32 maxTrackPoints, double spacing,
                               char* pickText, S32* depth, S32 angles[2], S32 deeperSides[2], S32 pickSides[2]) {
  if (pickText != nullptr) pickText[0] = '\0';
  // NaN view scales and spacings fail these tests; more than CL_MAX_TRACK_POINTS track points are
  // capped.
  if (!(viewScale >= 0) || viewScale > 1e6 || !(spacing > 0) || spacing > 1e6 || maxTrackPoints < 1) return nullptr;
  if (maxTrackPoints > CL_MAX_TRACK_POINTS) maxTrackPoints = CL_MAX_TRACK_POINTS;
  S32 layer = -1;
  const double layerScale = LayerScale(&layer);
  if (layer < 0 || layerScale <= 0) return nullptr;
  KeelarState* s = (KeelarState*)cl_malloc_checked(sizeof(KeelarState));
  if (s == nullptr) return nullptr;
  std::memset(s, 0, sizeof *s);
  // The pick is the start, the current point and the picked point that pick sides are measured
  // against.
  s->start = s->current = s->picked = ClPoint{(double)easting, (double)northing};
  s->command = 1;
  s->itemCapacity = CL_KEELAR_ITEMS;
  // Twice the view scale, truncated: 1.7 gives 3.
  s->pickRadius = (S32)(2 * viewScale);
  s->maxPoints = maxTrackPoints;
  s->spacing = spacing;
  s->direction = 1;
  if (!NewItems(s)) {
    LIMNORAKeelarClear(s);
    return nullptr;
  }
  // DepthOffset is zeroed during the locate so the pick text holds the raw chart depth; it and the
  // bounds are restored after it.
  const S32 offset = DepthOffset;
  const ClBounds kept = XJImageBounds;
  DepthOffset = 0;
  // The locate works in a 2048 × 2048 picture around the pick at the contour layer's scale.
  SetPicture(2048, 2048, s->current, layerScale, layer);
  const CL_BOOL done = ProcessKeelarCommand(s, layerScale);
  DepthOffset = offset;
  XJImageBounds = kept;
  // The pick text must start with its number: with a DepthOffset of -3 a pick of 12 returns depth
  // 12 and the text 9 feet, while an offset of -15 fails the call.
  const S32 number = (S32)std::strtol(s->pickText, nullptr, 10);
  if (!done || s->command != 2 || number + offset < 0) {
    LIMNORAKeelarClear(s);
    return nullptr;
  }
  if (depth != nullptr) *depth = number;
  std::snprintf(s->pickText, sizeof s->pickText, "%d feet", (int)(number + offset));
  if (pickText != nullptr) std::snprintf(pickText, 32, "%s", s->pickText);
  for (int d = 0; d < 2; d++) {
    if (angles != nullptr) angles[d] = s->angle[d];
    if (deeperSides != nullptr) deeperSides[d] = s->deeperSide[d];
    if (pickSides != nullptr) pickSides[d] = s->pickSide[d];
  }
  return s;
}

KeelarState* CloneKeelar(const KeelarState* s) {
  if (s == nullptr) return nullptr;
  // The whole struct is copied, then every buffer pointer is dropped so the copy owns none of the
  // original's memory; it gets a fresh empty item list, and traced points and the track come
  // later.
  KeelarState* c = (KeelarState*)cl_malloc_checked(sizeof(KeelarState));
  if (c == nullptr) return nullptr;
  *c = *s;
  c->items = nullptr;
  c->traced = nullptr;
  c->offsetPoints = nullptr;
  c->track = nullptr;
  c->depths = c->offsetDepths = nullptr;
  c->trackCount = c->tracedCount = c->offsetCount = 0;
  if (!NewItems(c)) {
    LIMNORAKeelarClear(c);
    return nullptr;
  }
  return c;
}

namespace {

// Offsets, resamples and converts the state's traced points into its track
// (with depths when wanted); false when memory is short.
bool MakeTrack(KeelarState* s, S32 wantDepths) {
  if (s->offsetPoints != nullptr) cl_free(s->offsetPoints);
  s->offsetPoints = nullptr;
  // OffsetTrackPoints allocates the offset points; a positive count with a null array is a memory
  // failure.
  S32 n = OffsetTrackPoints(s->traced, s->tracedCount, s->offset, s->offsetMargin, s->option, &s->offsetPoints);
  if (n > 0 && s->offsetPoints == nullptr) return false;
  double length = 0;
  for (S32 i = 0; i + 1 < n; i++) length += distpd(s->offsetPoints[i], s->offsetPoints[i + 1]);
  if (n > 0) {
    // One point per spacing of length plus one, at least 2 for any length, at most maxPoints: 95 m
    // at 10 m spacing gives 10.
    S32 wanted = length > 0 ? (S32)(length / s->spacing) + 1 : 1;
    if (wanted < 2 && length > 0) wanted = 2;
    if (wanted > s->maxPoints) wanted = s->maxPoints;
    n = ReSampleToOriginalSpacing(n, &s->offsetPoints, wanted);
  }
  s->offsetCount = n;
  s->trackCount = 0;
  if (n <= 0) return true;
  s->track = (ClTrackPoint*)cl_malloc_checked((S64)n * sizeof(ClTrackPoint));
  if (s->track == nullptr) return false;
  if (wantDepths) {
    // Depths are tenths sampled with DepthOffset zeroed; GetFTCTrackDepths adds the offset when
    // read, so an offset change needs no retrace.
    s->depths = (S32*)cl_malloc_checked((S64)n * 4);
    s->offsetDepths = (S32*)cl_malloc_checked((S64)n * 4);
    if (s->depths == nullptr || s->offsetDepths == nullptr) return false;
    const S32 kept = DepthOffset;
    DepthOffset = 0;
    for (S32 i = 0; i < n; i++) s->depths[i] = (S32)(GetDepthAtPoint(s->offsetPoints[i].x, s->offsetPoints[i].y) * 10);
    DepthOffset = kept;
  }
  for (S32 i = 0; i < n; i++) {
    CL_DPOINT p{s->offsetPoints[i].x, s->offsetPoints[i].y};
    if (!ConvertUTMtoLatLon(&p, UTMZone, s_lUTMZoneHemisphere)) return false;
    // Track points hold longitude as x and latitude as y, times 1e6, as integers.
    s->track[i].x = (S32)(p.x * 1e6);
    s->track[i].y = (S32)(p.y * 1e6);
  }
  s->trackCount = n;
  cl_free(s->offsetPoints);
  s->offsetPoints = nullptr;
  return true;
}

}  // namespace

KeelarState* LIMNORAKeelarRequestTrack(KeelarState* old, S32 kind, double latitude, double longitude, double offset,
                                       S32 offsetMargin, S32 option, S32 wantDepths) {
  // Kinds 1 and 2 trace from the pick in that direction; 3 and 4 extend or reverse from the
  // previous end; 5 only applies a new offset; 6 and 7 restart at the traced point nearest a
  // position, along or against the way. Kinds 3 and above need a previous trace.
  if (old == nullptr || kind < 1 || kind > 7) return nullptr;
  if (kind >= 3 && (!old->hasTrace || old->traced == nullptr || old->tracedCount <= 0)) return nullptr;
  if (!std::isfinite(offset) || std::fabs(offset) > 10000) return nullptr;
  S32 layer = -1;
  const double layerScale = LayerScale(&layer);
  if (layer < 0 || layerScale <= 0) return nullptr;
  KeelarState* s = CloneKeelar(old);
  if (s == nullptr) return nullptr;
  ClPoint at = s->start;
  if (kind == 1 || kind == 2) {
    s->command = 3;
    s->direction = kind;
    s->layer = old->layer;
    s->hasTrace = 0;
  } else if (kind == 3 || kind == 4) {
    s->command = kind + 2;
    at = s->restart;
  } else if (kind == 6 || kind == 7) {
    CL_DPOINT p{longitude, latitude};
    if (!ConvertLatLontoUTM(&p, UTMZone, nullptr, s_lUTMZoneHemisphere)) {
      LIMNORAKeelarClear(s);
      return nullptr;
    }
    const ClPoint q{p.x, p.y};
    // A linear scan, the first point winning a tie; the heading is to the next point, or from the
    // previous at the end, or 0 for a single point.
    S32 nearest = 0;
    for (S32 i = 1; i < old->tracedCount; i++)
      if (distpd(old->traced[i], q) < distpd(old->traced[nearest], q)) nearest = i;
    const ClPoint* t = old->traced;
    const double angle = nearest + 1 < old->tracedCount ? getazmd(t[nearest], t[nearest + 1])
                         : nearest > 0                   ? getazmd(t[nearest - 1], t[nearest])
                                                         : 0;
    s->command = kind + 1;
    s->start = s->current = t[nearest];
    // The reference lies 4 layer pixels ahead along the trace, so commands 7 and 8 can tell along
    // from against.
    dnewpt(&s->reference, t[nearest], angle, 4 * layerScale);
    at = s->start;
  }
  // Each kind but 5 retraces in a 1024 × 1024 picture with DepthOffset zeroed and the bounds
  // restored; a trace with no points fails the request.
  if (kind != 5) {
    s->itemCount = 0;
    s->traced = (ClPoint*)cl_malloc_checked((S64)s->maxPoints * sizeof(ClPoint));
    if (s->traced == nullptr) {
      LIMNORAKeelarClear(s);
      return nullptr;
    }
    s->tracedCount = 0;
    const S32 kept = DepthOffset;
    const ClBounds bounds = XJImageBounds;
    DepthOffset = 0;
    SetPicture(1024, 1024, at, layerScale, s->layer >= 0 ? s->layer : layer);
    const CL_BOOL done = ProcessKeelarCommand(s, layerScale);
    DepthOffset = kept;
    XJImageBounds = bounds;
    if (!done || s->tracedCount <= 0) {
      LIMNORAKeelarClear(s);
      return nullptr;
    }
  } else {
    // A new offset on the previous trace, without tracing.
    if (old->items != nullptr) std::memcpy(s->items, old->items, (size_t)old->itemCount * 8);
    // Kind 5 copies the items and traced points of the previous state unchanged.
    s->itemCount = old->itemCount;
    s->traced = (ClPoint*)cl_malloc_checked((S64)s->maxPoints * sizeof(ClPoint));
    if (s->traced == nullptr) {
      LIMNORAKeelarClear(s);
      return nullptr;
    }
    std::memcpy(s->traced, old->traced, (size_t)old->tracedCount * sizeof(ClPoint));
    s->tracedCount = old->tracedCount;
  }
  // Extend and reverse keep the cloned offset, reverse's flipped sign included; the others take
  // the offset passed.
  if (kind != 3 && kind != 4) {
    s->offset = offset;
    s->offsetMargin = offsetMargin;
    s->option = option;
  }
  if (!MakeTrack(s, wantDepths)) {
    LIMNORAKeelarClear(s);
    return nullptr;
  }
  return s;
}

// The line width is held to 0..8 and the generation bumped so a cached chart is drawn again.
CL_BOOL LIMNORAKeelarEnableSelectionImage(KeelarState* s, ClRgb colour1, ClRgb colour2, S32 lineWidth, S32 dashed) {
  if (s == nullptr) return 0;
  s->colour1 = colour1;
  s->colour2 = colour2;
  s->lineWidth = lineWidth < 0 ? 0 : lineWidth > 8 ? 8 : lineWidth;
  s->dashed = dashed;
  s->command = 2;
  s_pDrawing = s;
  s_u32DrawingGeneration++;
  return 1;
}

// A null state only stops the drawing; otherwise the contour is drawn as the highlight, command 4.
void LIMNORAKeelarEnableSelectedContourHighlight(KeelarState* s, ClRgb colour, S32 lineWidth) {
  s_pDrawing = s;
  s_u32DrawingGeneration++;
  if (s == nullptr) return;
  s->colour1 = colour;
  s->lineWidth = lineWidth < 0 ? 0 : lineWidth > 8 ? 8 : lineWidth;
  s->command = 4;
  s->highlightOn = 1;
}

// count is set even without a track; the array stays owned by the state.
const ClTrackPoint* GetFTCTrack(const KeelarState* s, S32* count) {
  if (count != nullptr) *count = s != nullptr ? s->trackCount : 0;
  return s != nullptr && s->trackCount > 0 ? s->track : nullptr;
}

// Adds 10 × DepthOffset to the stored tenths, clamped to 0..0x7FFFFFFF: 123 with an offset of -2
// gives 103. The buffer is rewritten on each call.
const S32* GetFTCTrackDepths(KeelarState* s, S32* count) {
  if (count != nullptr) *count = 0;
  if (s == nullptr || s->depths == nullptr || s->offsetDepths == nullptr) return nullptr;
  for (S32 i = 0; i < s->trackCount; i++) {
    const S64 d = (S64)s->depths[i] + 10 * (S64)DepthOffset;
    s->offsetDepths[i] = d < 0 ? 0 : d > 0x7FFFFFFF ? 0x7FFFFFFF : (S32)d;
  }
  if (count != nullptr) *count = s->trackCount;
  return s->offsetDepths;
}

S32 IsFTCTrackContinuous(const KeelarState* s) { return s != nullptr ? s->closed : 0; }

// A drawn state stops being drawn, with a generation bump so a cached chart showing it is redrawn.
void LIMNORAKeelarClear(KeelarState* s) {
  if (s == nullptr) return;
  if (s == s_pDrawing) {
    s_pDrawing = nullptr;
    s_u32DrawingGeneration++;
  }
  FreeBuffers(s);
  cl_free(s);
}

KeelarState* ClKeelarDrawingState(void) { return s_pDrawing; }
// The last command goes back to -1, so the next command clears the tile buffer again.
void ClKeelarForgetAll(void) {
  s_pDrawing = nullptr;
  s_u32DrawingGeneration++;
  s_nLastCommand = -1;
  ClearKeelarTileBuffer();
}
U32 ClKeelarDrawingGeneration(void) { return s_u32DrawingGeneration; }

// ---------------------------------------------------------------- drawing
namespace {

// Fills a disc of the radius in the copy, clipped to the tile; radius 0 fills only the centre.
void WidePoint(ImageTile* t, U8* copy, S32 x, S32 y, S32 radius, U8 marker) {
  for (S32 dy = -radius; dy <= radius; dy++)
    for (S32 dx = -radius; dx <= radius; dx++)
      if (dx * dx + dy * dy <= radius * radius && Inside(t, x + dx, y + dy))
        copy[(size_t)(y + dy) * t->width + x + dx] = marker;
}

// Items and tile bounds are both in 1/64 units; zero-width bounds are refused. A point on the max
// edge maps to width, so it is clamped to the last column or row.
bool ItemInTile(const ImageTile* t, const S32 item[2], S32* x, S32* y) {
  if (item[0] < t->minX64 || item[0] > t->maxX64 || item[1] < t->minY64 || item[1] > t->maxY64) return false;
  if (t->maxX64 == t->minX64 || t->maxY64 == t->minY64) return false;
  WorldPoint64ToTilePoint(t, item[0], item[1], x, y);
  if (*x >= t->width) *x = t->width - 1;
  if (*y >= t->height) *y = t->height - 1;
  return Inside(t, *x, *y);
}

// The traced points of the state joined by straight lines, in the tile's
// pixels, with the marker (and the line width on the copy).
void DrawTraced(const KeelarState* s, ImageTile* t, U8* copy, U8 marker, S32 width) {
  // Points map linearly from the tile's world bounds onto its pixels; each segment is sampled once
  // per pixel of its longer side, and the last point pairs with itself.
  if (s->traced == nullptr || s->tracedCount <= 0 || t->maxX == t->minX || t->maxY == t->minY) return;
  const double kx = (double)t->width / ((double)t->maxX - t->minX), ky = (double)t->height / ((double)t->maxY - t->minY);
  auto pixel = [&](const ClPoint& p, double* x, double* y) {
    *x = (p.x - t->minX) * kx;
    *y = (p.y - t->minY) * ky;
  };
  for (S32 i = 0; i < s->tracedCount; i++) {
    double x0, y0, x1, y1;
    pixel(s->traced[i], &x0, &y0);
    pixel(s->traced[i + 1 < s->tracedCount ? i + 1 : i], &x1, &y1);
    // Segments wholly beside the tile, or absurdly long, are left out.
    if ((x0 < -1 && x1 < -1) || (y0 < -1 && y1 < -1) || (x0 > t->width && x1 > t->width) ||
        (y0 > t->height && y1 > t->height))
      continue;
    const double steps = std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
    // NaN lengths fail this test as well.
    if (!(steps < 4 * CL_MAX_TILE_SIDE)) continue;
    for (S32 k = 0; k <= (S32)steps; k++) {
      const double f = steps > 0 ? k / steps : 0;
      const S32 x = (S32)std::floor(x0 + (x1 - x0) * f), y = (S32)std::floor(y0 + (y1 - y0) * f);
      if (!Inside(t, x, y)) continue;
      Pixel(t, x, y) = marker;
      if (copy != nullptr) WidePoint(t, copy, x, y, width, marker);
    }
  }
}

}  // namespace

void ProcessKeelarCrossingPoints(KeelarState* s, ImageTile* t) {
  if (s == nullptr || t == nullptr || t->pixels == nullptr || t->width <= 0 || t->height <= 0) return;
  // Only drawing states paint: 2, the selection, and 4, the highlight while switched on.
  if (s->command == 4 && !s->highlightOn) return;
  if (s->command != 2 && s->command != 4) return;
  const S32 index = ClContourIndex(t, s);
  if (index < 0) return;
  const S32 m1 = Marker(t, 1, index), m2 = Marker(t, 2, index);
  // The two markers' palette entries get the colours, blue first, and the palette count grows to
  // cover them.
  t->palette[m1][0] = s->colour1.blue, t->palette[m1][1] = s->colour1.green, t->palette[m1][2] = s->colour1.red;
  t->palette[m1][3] = 0;
  t->palette[m2][0] = s->colour2.blue, t->palette[m2][1] = s->colour2.green, t->palette[m2][2] = s->colour2.red;
  t->palette[m2][3] = 0;
  if (t->paletteCount <= m1) t->paletteCount = m1 + 1;
  if (t->paletteCount <= m2) t->paletteCount = m2 + 1;
  const size_t size = (size_t)t->width * t->height;
  const S32 width = s->lineWidth;
  // With a line width, discs go to a copy while the walk marks single pixels in the tile, so no
  // disc hides contour pixels still to be followed; the copy replaces the tile at the end.
  U8* copy = width > 0 ? (U8*)cl_malloc_checked((S64)size) : nullptr;
  if (copy != nullptr) std::memcpy(copy, t->pixels, size);
  S32 x, y;
  // The first and last items get discs of radius 5.
  if (s->itemCount > 0) {
    if (ItemInTile(t, s->items[0], &x, &y)) WidePoint(t, copy != nullptr ? copy : t->pixels, x, y, 5, (U8)m1);
    if (ItemInTile(t, s->items[s->itemCount - 1], &x, &y))
      WidePoint(t, copy != nullptr ? copy : t->pixels, x, y, 5, (U8)m1);
  }
  if (s->command == 4) {
    // The followed contour from its first traced point to its last: walked
    // from the items, a tile's contour runs on past the track's ends.
    DrawTraced(s, t, copy, (U8)m1, width);
    if (copy != nullptr) {
      std::memcpy(t->pixels, copy, size);
      cl_free(copy);
    }
    return;
  }
  S32 stopX = -1, stopY = -1;
  S32 walks = 1;
  if (s->command == 2) {
    if (s->farSet && ItemInTile(t, s->farPoint, &x, &y)) WidePoint(t, copy != nullptr ? copy : t->pixels, x, y, 3, (U8)m1);
    // The far point gets a disc of radius 3, and a walk that reaches the pixel of the first
    // direction-2 item stops there.
    if (s->direction2Start > 0 && s->direction2Start < s->itemCount) ItemInTile(t, s->items[s->direction2Start], &stopX, &stopY);
    walks = 2;
  }
  U32 counter = 0;
  for (S32 pass = 0; pass < walks; pass++)
    for (S32 j = 0; j + 1 < s->itemCount; j++) {
      S32 px, py;
      if (!ItemInTile(t, s->items[j], &px, &py)) continue;
      const bool second = s->command == 2 && j >= s->direction2Start;
      const U8 marker = (U8)(second ? m2 : m1);
      S32 walkIndex = index;
      ImageTile* walkTile = t;
      for (S32 steps = 0; steps < CL_MAX_WALK_STEPS; steps++) {
        if (Pixel(t, px, py) == index) Pixel(t, px, py) = marker;
        // Dashed second-direction lines widen only while bit 3 of the counter is set: 8 steps on,
        // 8 off.
        if (copy != nullptr && (!second || !s->dashed || (counter & 8) != 0)) WidePoint(t, copy, px, py, width, marker);
        counter++;
        if (px == stopX && py == stopY) break;
        if (!GetNextDepthPixel(&px, &py, &walkTile, nullptr, steps + 1, false, &walkIndex)) break;
      }
    }
  if (copy != nullptr) {
    std::memcpy(t->pixels, copy, size);
    cl_free(copy);
  }
}
