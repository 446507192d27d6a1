// Texts of the lake chart near a position.
#include "lakechart/cl_enumtext.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "lakechart/cl_card.h"
#include "lakechart/cl_depth.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_tiles.h"

namespace {

// The first layer, in file order, at least as detailed as the scale; the
// last one when none is.
S32 TextLayer(double metresPerPixel) {
  for (S32 i = 0; i < NumGrids; i++)
    if (GridDefs[i].metresPerPixel <= metresPerPixel) return i;
  return NumGrids - 1;
}

struct DepthHit {
  S32 distance = 1000000000;
  ImageTile* tile = nullptr;  // the tile of the best contour pixel, kept
  S32 x = 0, y = 0;
  U8 entry[4] = {};
  char text[40] = "";
};

// Looks for the contour nearest the point in one tile: the point's own
// pixel, then the columns east and west of it, nearer rows first. The best
// keeps the tile it was found in; range gets a depth range at the point.
void SearchTile(const ClTextEnumeration* h, ImageTile* tile, DepthHit* best, char* range, int rangeSize) {
  const S32 w = tile->maxX - tile->minX, hgt = tile->maxY - tile->minY;
  if (w <= 0 || hgt <= 0) return;
  const S32 px = (S32)(((double)h->x - tile->minX) * tile->width / w);
  const S32 py = (S32)(((double)h->y - tile->minY) * tile->height / hgt);
  U8 entry[4];
  char text[40];
  auto take = [&](S32 x, S32 y, S32 distance) {
    if (best->tile != nullptr && best->tile != tile) ClFreeTile(best->tile);
    best->tile = tile;
    best->distance = distance;
    best->x = x;
    best->y = y;
    std::memcpy(best->entry, entry, 4);
    std::snprintf(best->text, sizeof best->text, "%s", text);
  };
  const int here = GetTileElevAtPoint(px, py, tile, entry, text, sizeof text);
  if (here == 2) {
    take(px, py, 0);
    return;
  }
  if (here == 1 && range[0] == '\0') std::snprintf(range, rangeSize, "%s", text);
  const S32 r = h->radiusPixels / 2;
  for (S32 dx = 1; dx < r; dx++) {
    for (S32 x : {px + dx, px - dx}) {
      for (S32 dy = 1; dy < r; dy++) {
        if (dx + dy >= best->distance) break;
        for (S32 y : {py + dy, py - dy})
          if (GetTileElevAtPoint(x, y, tile, entry, text, sizeof text) == 2) {
            take(x, y, dx + dy);
            break;
          }
      }
    }
  }
}

// The first call on a depth layer: the nearest contour's depth, else the
// depth range at the point. TRUE with a text.
CL_BOOL FirstDepthText(ClTextEnumeration* h, char* buffer, int maxChars) {
  DepthHit best;
  char range[40] = "";
  for (char letter = 'A'; letter <= MaxSubFileID && best.distance != 0; letter++) {
    char probe = letter;
    if (!ImageBoundsInFileBounds(h->layer < 1 ? 1 : h->layer, &probe, &XJImageBounds)) continue;
    ClTileWalk walk;
    const S32 side = 2 * h->radiusPixels + 2;
    if (!GetLIMNORAImageInit(side, side, h->x, h->y, GridDefs[h->layer].metresPerPixel, h->layer, letter,
                             ShowDepthColors, ShowContourLines, HighlightDepth, HighlightDepthRange, &walk))
      continue;
    S32 failed = 0;
    while (best.distance != 0) {
      ImageTile* tile = GetLIMNORAImageTile(&walk, walk.grid, nullptr, &failed);
      if (tile == nullptr) break;
      SearchTile(h, tile, &best, range, sizeof range);
      if (best.tile != tile) ClFreeTile(tile);
    }
    ClCloseTileWalk(&walk);
  }
  if (best.tile != nullptr) {
    TilePointToWorldPoint(best.tile, best.x, best.y, &h->worldX, &h->worldY);
    h->cell = best.tile->id;
    h->pixelX = best.x;
    h->pixelY = best.y;
    std::memcpy(h->colour, best.entry, 4);
    h->kind = CL_TEXT_NEAREST_CONTOUR;
    ClFreeTile(best.tile);
    std::snprintf(buffer, (size_t)maxChars + 1, "%s", best.text);
    return 1;
  }
  if (range[0] != '\0') {
    h->kind = CL_TEXT_DEPTH_RANGE;
    std::snprintf(buffer, (size_t)maxChars + 1, "%s", range);
    return 1;
  }
  return 0;
}

}  // namespace

CL_BOOL LIMNORABeginEnumObjectsText(S32 x, S32 y, double radius, double metresPerPixel, ClEnumTextHandle* handle) {
  *handle = nullptr;
  const S32 r = (S32)(radius + 0.5);
  XJImageBounds = ClBounds{x - r - 1, y - r - 1, x + r + 1, y + r + 1};
  auto* h = static_cast<ClTextEnumeration*>(cl_malloc_checked((S64)sizeof(ClTextEnumeration)));
  if (h == nullptr) return 0;
  std::memset(h, 0, sizeof *h);
  h->x = x;
  h->y = y;
  h->radius = radius;
  h->scale = metresPerPixel;
  // Without a scale the radius counts in metres of the finest layer.
  const double perPixel = metresPerPixel > 0 ? metresPerPixel
                          : NumGrids > 0    ? GridDefs[NumGrids - 1].metresPerPixel
                                            : 1.0;
  h->radiusPixels = perPixel > 0 ? (S32)(radius / perPixel) : (S32)radius;
  h->firstCall = 1;
  *handle = h;
  return 1;
}

CL_BOOL LIMNORAEnumNextObjectText(ClEnumTextHandle handle, char* buffer, int maxChars) {
  auto* h = static_cast<ClTextEnumeration*>(handle);
  if (h == nullptr || buffer == nullptr || maxChars < 0) return 0;
  buffer[0] = '\0';
  if (h->firstCall) {
    h->firstCall = 0;
    if (NumGrids <= 0) return 0;
    h->layer = TextLayer(h->scale);
    // Coarse layers name the lakes; their names come with the object files.
    if (h->layer < MaxDepthLayer) return 0;
    if (FirstDepthText(h, buffer, maxChars)) return 1;
  }
  // The objects around the point: none until the card's object files are
  // read.
  return 0;
}

void LIMNORAEndEnumObjectsText(ClEnumTextHandle handle) {
  if (handle == nullptr) return;
  cl_free(handle);
}

CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle instance, double latitude, double longitude, double radius,
                               double metresPerPixel, ClEnumTextHandle* handle) {
  *handle = nullptr;
  if (instance == nullptr) return 0;
  int e = 0, n = 0;
  if (GeoToBitmapCoord(latitude, longitude, instance->utmZone, &e, &n) != 0) return 0;
  return LIMNORABeginEnumObjectsText(e, n, radius, metresPerPixel, handle) && *handle != nullptr ? 1 : 0;
}

CL_BOOL ClEnumNextObjectText(ClEnumTextHandle handle, char* buffer, int size) {
  if (size <= 0) return 0;
  return LIMNORAEnumNextObjectText(handle, buffer, size - 1);
}

void ClEndEnumObjectsText(ClEnumTextHandle handle) { LIMNORAEndEnumObjectsText(handle); }
