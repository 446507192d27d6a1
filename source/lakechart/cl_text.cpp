/*
 * Reads the chart-text cells of one sub-file, groups their per-character records into labels,
 * drops labels crowding earlier ones, and answers text queries around a point. GetLIMNORACTextInit
 * opens the file, sets the shared image globals and current grid, and starts a cell scan.
 * GetLIMNORACTextTile then returns one heap tile per non-empty cell until null, and
 * GetLIMNORACTextTerminate closes the file and frees the label buffer that FilterNearbyText fills.
 * A text enumeration chooses on its first step between lake names and a nearest-contour search
 * followed by symbols; GetDepthAtPoint uses it for one depth.
 */
#include "source/lakechart/cl_text.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_depth.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_instance.h"

// Positions and keys of the labels accepted since the last init, at most CL_MAX_TEXT_IN_IMAGE of
// them.
TextInImage* TextInImageBuffer;
S32 nTextInImage;

namespace {

// Little-endian. The top byte is widened to U32 first so its shift into the sign bit is done
// unsigned; bytes 01 00 00 80 give 0x80000001.
S32 S32At(const U8* b) { return (S32)(b[0] | b[1] << 8 | b[2] << 16 | (U32)b[3] << 24); }

// The text scan of one sub-file letter.
FILE* textFile;
// Held at file scope, so one text scan runs at a time; init closes any earlier one.
ClKeyedTrailer CTextFileHeader;
ClCellScan textScan;
char textLetter;

void CloseTextScan() {
  if (textFile != nullptr) db_fclose(textFile);
  textFile = nullptr;
}

S32 Abs(S32 v) { return v < 0 ? -v : v; }

}  // namespace

// Word 0 holds start in its low 16 bits and the character in the next 8. The other words hold
// signed 16-bit halves; w[1] 0xFFFE0005 gives x 5 and y -2.
void DecodeTextRec(const U32 w[3], TextRec* r) {
  r->start = (S32)(w[0] & 0xFFFF);
  r->character = (S32)((w[0] >> 16) & 0xFF);
  r->x = (S16)(w[1] & 0xFFFF);
  r->y = (S16)(w[1] >> 16);
  r->size = (S16)(w[2] & 0xFFFF);
  r->angle = (S16)(w[2] >> 16);
}

void GetLIMNORACTextInit(S32 width, S32 height, S32 centreX, S32 centreY, double metresPerPixel, S32 scanPosition[2],
                         char subFile) {
  // Closes any earlier scan and frees its label buffer.
  GetLIMNORACTextTerminate();
  ImageWidth = width;
  ImageHeight = height;
  XJImageCenter[0] = width / 2;
  XJImageCenter[1] = height / 2;
  XJImageCenterWorld[0] = centreX;
  XJImageCenterWorld[1] = centreY;
  MetersPerPixel = metresPerPixel;
  textLetter = subFile;
  scanPosition[0] = scanPosition[1] = 0;
  char name[CL_PATH_SIZE + 32];
  std::snprintf(name, sizeof name, "%s%sctext%c.bin", LIMNORAPath, MapPrefix, subFile);
  textFile = db_fopen2(name, "rb");
  S32 grid = -1;
  if (textFile != nullptr && ClReadKeyedTrailer(textFile, &CTextFileHeader))
    grid = ClGridIndexOfId(CTextFileHeader.keySpace);
  // Without the file, a readable trailer or a known grid id, textFile is null and no buffer is
  // allocated, so tile reads return null at once.
  if (grid < 0) {
    CloseTextScan();
    nGridCol = 0;
    return;
  }
  // From here keySpace holds the grid index, not the id read from the file.
  CTextFileHeader.keySpace = grid;
  ClMakeGridCurrent(grid);
  const S32 hw = (S32)(width * 0.5 * metresPerPixel), hh = (S32)(height * 0.5 * metresPerPixel);
  XJImageBounds = ClBounds{centreX - hw - 1, centreY - hh - 1, centreX + hw + 1, centreY + hh + 1};
  ClBeginCellScan(&textScan, XJImageBounds);
  scanPosition[0] = textScan.x;
  scanPosition[1] = textScan.y;
  nTextInImage = 0;
  TextInImageBuffer = (TextInImage*)cl_malloc_checked((S64)CL_MAX_TEXT_IN_IMAGE * sizeof(TextInImage));
}

// Skips cells with less than one record. The header and records share one allocation, so a single
// cl_free releases a tile. Returns null at the end of the scan or on a failed read.
ClTextTile* GetLIMNORACTextTile(S32 scanPosition[2]) {
  if (textFile == nullptr) return nullptr;
  for (;;) {
    S32 length;
    bool failed;
    const S32 cell = ClNextCell(&textScan, textFile, CTextFileHeader, &length, &failed);
    scanPosition[0] = textScan.x;
    scanPosition[1] = textScan.y;
    if (cell < 0) return nullptr;
    const S32 count = length / CL_TEXT_RECORD;
    if (count <= 0) continue;  // an empty block holds no labels
    ClTextTile* t = (ClTextTile*)cl_malloc_checked((S64)sizeof(ClTextTile) + (S64)count * 12);
    if (t == nullptr) return nullptr;
    t->records = (U32(*)[3])(t + 1);
    U8* bytes = (U8*)t->records;
    if (db_fread(bytes, 11, count * 12, textFile) != count * 12) {
      cl_free(t);
      return nullptr;
    }
    // Converts each record's three little-endian words in place, in the same buffer.
    for (S32 i = 0; i < count * 3; i++) ((U32*)bytes)[i] = (U32)S32At(bytes + 4 * i);
    t->cell = cell;
    t->subFile = textLetter;
    t->count = count;
    t->scanX = textScan.x;
    t->scanY = textScan.y;
    ClBounds b;
    GetGridBounds(cell, &b);
    t->west = b.minX;
    t->south = b.minY;
    t->east = b.maxX;
    t->north = b.maxY;
    return t;
  }
}

void GetLIMNORACTextTerminate(void) {
  CloseTextScan();
  if (TextInImageBuffer != nullptr) cl_free(TextInImageBuffer);
  TextInImageBuffer = nullptr;
  nTextInImage = 0;
}

// Returns true (drop) for a point outside the picture, or closer in x+y distance to an accepted
// label than SameDepthFilter for the same key or DiffDepthFilter otherwise. Example: (104,197)
// against (100,200) is 7 apart. A kept point is recorded while the buffer has room.
bool FilterNearbyText(S32 key, S32 x, S32 y) {
  if (x < XJImageBounds.minX || y < XJImageBounds.minY || x > XJImageBounds.maxX || y > XJImageBounds.maxY)
    return true;
  for (S32 i = 0; i < nTextInImage; i++) {
    const TextInImage& e = TextInImageBuffer[i];
    const S64 d = (S64)Abs(y - e.y) + Abs(x - e.x);
    if (d < (key == e.key ? SameDepthFilter : DiffDepthFilter)) return true;
  }
  if (TextInImageBuffer != nullptr && nTextInImage < CL_MAX_TEXT_IN_IMAGE)
    TextInImageBuffer[nTextInImage++] = TextInImage{x, y, key};
  return false;
}

// A record with start 0 begins a new label. Positions are in 1/10000 of the cell, y measured from
// the north edge. Example: in a cell spanning 0..2000 east, a mean x of 5000 gives 1000, and a
// mean y of 2500 places the label three quarters of the way north. The size is that of the last
// record.
void ClGroupTextTile(const ClTextTile* tile, void (*emit)(const ClTextLabel&, void*), void* data) {
  ClTextLabel label{};
  S64 sumX = 0, sumY = 0, sumAngle = 0;
  // A label of more characters than a label holds is dropped whole, up to
  // the next start record.
  bool dropping = false;
  S32 size = 0;
  auto flush = [&]() {
    if (label.length < 1) return;
    const S64 c = label.length;
    label.x = (S32)(tile->west + (S64)(tile->east - tile->west) * ((sumX / c) / 10) / 1000);
    label.y = (S32)(tile->south + (S64)(tile->north - tile->south) * ((10000 - sumY / c) / 10) / 1000);
    label.angle = (S32)(sumAngle / c);
    label.size = size;
    label.text[label.length] = '\0';
    emit(label, data);
  };
  for (S32 i = 0; i < tile->count; i++) {
    TextRec r;
    DecodeTextRec(tile->records[i], &r);
    size = r.size;
    if (r.start == 0) {
      flush();
      label = ClTextLabel{};
      sumX = sumY = sumAngle = 0;
      dropping = false;
    }
    // '!' marks the label unfiltered, but any later character clears the mark again.
    if (r.character == '!') {
      label.unfiltered = true;
    } else if (dropping) {
    } else if (label.length == CL_MAX_LABEL) {
      dropping = true;
      label.length = 0;
    } else {
      label.text[label.length++] = (char)r.character;
      sumX += r.x;
      sumY += r.y;
      sumAngle += r.angle;
      label.unfiltered = false;
    }
  }
  if (!dropping) flush();
}

// ---------------------------------------------------------------- enumeration
namespace {

// The first grid no coarser than the scale, else the last.
S32 LayerFor(double scale) {
  for (S32 i = 0; i < NumGrids; i++)
    if (GridDefs[i].metresPerPixel <= scale) return i;
  return NumGrids - 1;
}

// The name of greatest population left in the enumeration, into buffer.
bool BestName(ClObjectEnum* e, char* buffer, S32 maxChars) {
  ClObject* best = nullptr;
  ClObject* o;
  while (LIMNORAEnumNextName(e, &o)) {
    if (o->text[0] != '\0' && (best == nullptr || o->population > best->population)) {
      if (best != nullptr) cl_free(best);
      best = o;
    } else {
      cl_free(o);
    }
  }
  if (best == nullptr) return false;
  S32 n = best->textLength < maxChars ? best->textLength : maxChars;
  if (n < 0) n = 0;
  std::memcpy(buffer, best->text, n);
  buffer[n] = '\0';
  cl_free(best);
  return true;
}

// Searches the layer's depth tiles around the handle's point for the
// nearest contour pixel; text gets its depth, or the depth at the point.
void FindContour(ClTextEnum* h, char* buffer, S32 maxChars) {
  S32 best = 1000000000;
  char fallback[64] = "";
  char found[64] = "";
  const S32 R = h->radiusPixels / 2;
  const ClBounds square = XJImageBounds;
  // ImageBoundsInFileBounds changes XJImageBounds, so the square is restored before each letter
  // and at the end. The search stops once an exact hit (distance 0) is found.
  for (char letter = 'A'; letter <= MaxSubFileID && best > 0; letter++) {
    char probe = letter;
    XJImageBounds = square;
    if (!ImageBoundsInFileBounds(h->layer, &probe, &XJImageBounds)) continue;
    ClTileWalk walk;
    const S32 side = 2 * (h->radiusPixels + 1);
    if (!GetLIMNORAImageInit(side, side, h->x, h->y, h->scale, h->layer, letter, ShowDepthColors, ShowContourLines,
                             HighlightDepth, HighlightDepthRange, &walk))
      continue;
    S32 failed = 0;
    while (best > 0) {
      ImageTile* t = GetLIMNORAImageTile(&walk, h->layer, nullptr, &failed);
      if (t == nullptr) break;
      const double w = (double)t->maxX - t->minX, hgt = (double)t->maxY - t->minY;
      // The point's pixel in the tile; take maps a pixel back the same way. Example: minX 1000,
      // maxX 2000, width 100, pixel 25 gives 1250.
      const S32 px = (S32)(((double)h->x - t->minX) * t->width / w);
      const S32 py = (S32)(((double)h->y - t->minY) * t->height / hgt);
      U8 entry[4];
      char text[64];
      auto take = [&](S32 x, S32 y, S32 distance) {
        std::snprintf(found, sizeof found, "%s", text);
        best = distance;
        h->pixelX = x;
        h->pixelY = y;
        h->cell = t->id;
        std::memcpy(h->entry, entry, 4);
        h->worldX = (S32)(t->minX + (S64)x * (t->maxX - t->minX) / t->width);
        h->worldY = (S32)(t->minY + (S64)y * (t->maxY - t->minY) / t->height);
      };
      const int at = GetTileElevAtPoint(px, py, t, entry, text, sizeof text);
      // 2 is a contour pixel and stops the search. 1 gives a depth text kept only as the fallback.
      if (at == 2) {
        take(px, py, 0);
      } else {
        if (at == 1) std::snprintf(fallback, sizeof fallback, "%s", text);
        // Rings at growing x distance are searched on both sides; a hit replaces the best only
        // when its x+y distance is smaller.
        for (S32 dx = 1; dx < R && best > 0; dx++)
          for (S32 col : {px + dx, px - dx})
            for (S32 dy = 1; dy < R; dy++)
              for (S32 row : {py + dy, py - dy})
                if (dx + dy < best && GetTileElevAtPoint(col, row, t, entry, text, sizeof text) == 2)
                  take(col, row, dx + dy);
      }
      ClFreeTile(t);
    }
    ClCloseTileWalk(&walk);
  }
  XJImageBounds = square;
  // kind 1 means a contour was found, 2 only a fallback depth, 0 neither.
  h->kind = 0;
  if (best < 1000000000) {
    h->kind = 1;
    std::snprintf(buffer, (size_t)maxChars + 1, "%s", found);
  } else if (fallback[0] != '\0') {
    h->kind = 2;
    std::snprintf(buffer, (size_t)maxChars + 1, "%s", fallback);
  }
}

}  // namespace

bool LIMNORABeginEnumObjectsText(S32 x, S32 y, double radius, double scale, ClTextEnum** handle) {
  *handle = nullptr;
  const S32 r = (S32)(radius + 0.5);
  XJImageBounds = ClBounds{x - r - 1, y - r - 1, x + r + 1, y + r + 1};
  ClTextEnum* h = (ClTextEnum*)cl_malloc_checked(sizeof(ClTextEnum));
  if (h == nullptr) return false;
  std::memset(h, 0, sizeof *h);
  h->x = x;
  h->y = y;
  h->radius = radius;
  h->scale = scale > 0 ? scale : 1;
  h->radiusPixels = (S32)(radius / h->scale);
  h->first = true;
  h->layer = -1;
  WantExtendedText = 1;
  *handle = h;
  return true;
}

// MinPopulation is reset to 0 on every step so names of any population are returned.
bool LIMNORAEnumNextObjectText(ClTextEnum* h, char* buffer, S32 maxChars) {
  if (h == nullptr || buffer == nullptr || maxChars < 0) return false;
  MinPopulation = 0;
  buffer[0] = '\0';
  if (h->first) {
    h->first = false;
    if (NumGrids <= 0) return false;
    h->layer = LayerFor(h->scale);
    // Layers below MaxDepthLayer give only the most populous lake name; depth queries always take
    // the contour path.
    if (h->layer < MaxDepthLayer && !h->depthQuery) {
      LIMNORABeginEnumObjects(h->x, h->y, h->radius, h->scale, CL_OBJ_LAKE, &h->objects);
      return h->objects != nullptr && BestName(h->objects, buffer, maxChars);
    }
    FindContour(h, buffer, maxChars);
    if (h->depthQuery) return h->kind != 0;
    LIMNORABeginEnumObjects(h->x, h->y, h->radius, h->scale, CL_OBJ_SYMBOL, &h->objects);
    // With no contour text found, this same call goes on to return the first symbol.
    if (h->kind != 0) return true;
  }
  if (h->depthQuery || h->objects == nullptr) return false;
  if (h->objects->kind == CL_OBJ_LAKE) return BestName(h->objects, buffer, maxChars);
  ClObject* o;
  if (!LIMNORAEnumNextObject(h->objects, &o)) return false;
  // Without its own text, a symbol's name comes from the name list by id; an empty buffer still
  // counts as a result.
  if (o->textLength > 0) {
    S32 n = o->textLength < maxChars ? o->textLength : maxChars;
    std::memcpy(buffer, o->text, n);
    buffer[n] = '\0';
  } else if (!LIMNORAGetObjectNameFromID(o->id, buffer, maxChars + 1)) {
    buffer[0] = '\0';
  }
  cl_free(o);
  return true;
}

void LIMNORAEndEnumObjectsText(ClTextEnum* h) {
  if (h == nullptr) return;
  if (h->objects != nullptr) LIMNORAEndEnumObjects(h->objects);
  cl_free(h);
}

CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle instance, double latitude, double longitude, double radius,
                               double metresPerPixel, ClEnumTextHandle* handle) {
  *handle = nullptr;
  if (instance == nullptr) return 0;
  int x, y;
  // Converts to world metres in the instance's UTM zone; a null instance or a failed conversion
  // leaves the handle null.
  if (GeoToBitmapCoord(latitude, longitude, instance->utmZone, &x, &y) != 0) return 0;
  ClTextEnum* h;
  LIMNORABeginEnumObjectsText(x, y, radius, metresPerPixel, &h);
  *handle = h;
  return h != nullptr;
}

CL_BOOL ClEnumNextObjectText(ClEnumTextHandle handle, char* buffer, int size) {
  if (size < 1) return 0;
  // size counts the terminating NUL.
  return LIMNORAEnumNextObjectText((ClTextEnum*)handle, buffer, size - 1);
}

void ClEndEnumObjectsText(ClEnumTextHandle handle) { LIMNORAEndEnumObjectsText((ClTextEnum*)handle); }

// Saves and restores XJImageBounds around the query and returns 0 when nothing is found. For a
// depth query the first step alone can succeed, so the loop runs once.
double GetDepthAtPoint(double easting, double northing) {
  const ClBounds kept = XJImageBounds;
  const S32 x = (S32)easting, y = (S32)northing;
  double scale = 1;
  S32 half = 1;
  ClDepthQueryResolution(&scale, &half);
  XJImageBounds = ClBounds{x - half - 1, y - half - 1, x + half + 1, y + half + 1};
  double result = 0;
  ClTextEnum* h;
  if (LIMNORABeginEnumObjectsText(x, y, half, scale, &h)) {
    h->depthQuery = true;
    char text[64];
    while (LIMNORAEnumNextObjectText(h, text, sizeof text - 1)) {
      if (h->kind == 1) {
        result = std::strtol(text, nullptr, 10);
      } else if (h->kind == 2) {
        // A fallback of the form "10 to 15" gives the mean of its ends, 12.5.
        const char* to = std::strstr(text, " to ");
        result = to == nullptr ? (double)std::strtol(text, nullptr, 10)
                               : (std::strtol(text, nullptr, 10) + std::strtol(to + 4, nullptr, 10)) / 2.0;
        break;
      }
    }
    LIMNORAEndEnumObjectsText(h);
  }
  XJImageBounds = kept;
  return result;
}
