/*
 * Enumerates the point objects and names lying in a square around a world point, read from the
 * card's keyed cell files. LIMNORABeginEnumObjects picks the file by kind, reads its trailer and
 * makes the trailer's grid current. It then starts a cell scan over the square.
 * LIMNORAEnumNextObject and LIMNORAEnumNextName decode records from the current cell's block,
 * place and filter them, and call NextBlock for the next present cell. Point texts come from
 * GetObjectText, inline or from the long-text file. The caller frees each object with cl_free and
 * ends with LIMNORAEndEnumObjects. MinPopulation, MaxNamesPerTile and WantExtendedText are set by
 * the caller.
 */
#include "source/lakechart/cl_objects.h"

#include <cstdlib>
#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_heap.h"

S32 WantExtendedText;
S32 MinPopulation;
S32 MaxNamesPerTile;

namespace {

S32 S32At(const U8* b) { return (S32)(b[0] | b[1] << 8 | b[2] << 16 | (U32)b[3] << 24); }
S16 S16At(const U8* b) { return (S16)(b[0] | b[1] << 8); }

// The long-text file, open from a text lookup until it is read or the
// enumeration ends.
FILE* longTextFile;
ClKeyedTrailer longTextTrailer;

void CardFile(char* name, int size, const char* file) { std::snprintf(name, size, "%s%s%s", LIMNORAPath, MapPrefix, file); }

S32 Abs(S32 v) { return v < 0 ? -v : v; }

bool Inside(const ClBounds& b, S32 x, S32 y) { return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY; }

// A world position from a record's ten-thousandths of its cell.
void Place(const ClBounds& cell, S32 x, S32 y, S32* wx, S32* wy) {
  *wx = (S32)(cell.minX + (S64)(cell.maxX - cell.minX) * (x / 10) / 1000);
  *wy = (S32)(cell.minY + (S64)(cell.maxY - cell.minY) * (y / 10) / 1000);
}

// Allocates textLength bytes beyond the header for the text; only the header is zeroed, so the
// caller writes the text and its terminator.
ClObject* NewObject(S32 textLength) {
  ClObject* o = (ClObject*)cl_malloc_checked((S64)sizeof(ClObject) + textLength);
  if (o == nullptr) return nullptr;
  std::memset(o, 0, sizeof(ClObject));
  o->textLength = textLength;
  return o;
}

// Also resets the counters, so the enumerators see an empty block.
void FreeBlock(ClObjectEnum* e) {
  if (e->block != nullptr) cl_free(e->block);
  e->block = nullptr;
  e->count = e->next = e->returned = 0;
}

// Reads the next present cell of the square into the enumeration's block;
// false at the end of the scan, after a failed read or without memory.
bool NextBlock(ClObjectEnum* e, int recordSize) {
  // The previous cell's block is released before the next is read.
  FreeBlock(e);
  for (;;) {
    S32 length;
    bool failed;
    const S32 cell = ClNextCell(&e->scan, e->file, e->trailer, &length, &failed);
    if (cell < 0) return false;
    // Only whole records are read; any trailing bytes of the block are ignored.
    const S32 count = length / recordSize;
    if (count <= 0) continue;  // an empty block: nothing to read
    e->block = (U8*)cl_malloc_checked((S64)count * recordSize);
    if (e->block == nullptr) return false;
    if (db_fread(e->block, 9, count * recordSize, e->file) != count * recordSize) {
      FreeBlock(e);
      return false;
    }
    e->count = count;
    // These bounds are what Place scales the records' positions against.
    GetGridBounds(cell, &e->cellBounds);
    return true;
  }
}

}  // namespace

// Record layout: text key (4 bytes), id, text kind, x and y (2 bytes each), then the name from
// byte 12.
void DecodePointRec(const U8* r, PointRec* p) {
  p->textKey = S32At(r);
  p->id = S16At(r + 4);
  p->textKind = S16At(r + 6);
  p->x = S16At(r + 8);
  p->y = S16At(r + 10);
  std::memcpy(p->name, r + 12, CL_POINT_NAME);
  p->name[CL_POINT_NAME] = '\0';
  // A name or text kind 1 makes a chart text, otherwise a symbol; a negative id marks a shield, so
  // id -5 becomes shield 5.
  p->type = p->name[0] != '\0' || p->textKind == 1 ? CL_OBJ_CHART_TEXT : CL_OBJ_SYMBOL;
  if (p->id < 0) {
    p->type = CL_OBJ_SHIELD;
    p->id = -p->id;
  }
}

// Record layout: population (4 bytes), name kind, length, x and y (2 bytes each), then the name
// from byte 16.
void DecodeNameRec(const U8* r, NameRec* n) {
  n->population = S32At(r);
  n->nameKind = S16At(r + 4);
  n->length = S16At(r + 6);
  if (n->length < 0) n->length = 0;
  if (n->length > CL_NAME_TEXT) n->length = CL_NAME_TEXT;
  n->x = S16At(r + 8);
  n->y = S16At(r + 10);
  n->code = 1;
  // Only name kind 2 carries a code, as two ASCII digits at bytes 12 and 13; all others get 1.
  if (n->nameKind == 2) {
    char digits[3] = {(char)r[12], (char)r[13], '\0'};
    n->code = (S32)std::strtol(digits, nullptr, 10);
  }
  std::memcpy(n->name, r + 16, n->length);
  n->name[n->length] = '\0';
  n->type = n->nameKind + 10;
}

bool LIMNORABeginEnumObjects(S32 x, S32 y, double radius, double scale, S32 kind, ClObjectEnum** out) {
  *out = nullptr;
  if (NumGrids <= 0) return false;
  char file[24];
  // The file is chosen by the kind's magnitude; the sign only affects text fetching.
  switch (Abs(kind)) {
    case CL_OBJ_SYMBOL:
    case CL_OBJ_CHART_TEXT:
      std::snprintf(file, sizeof file, "pnts.bin");
      break;
    case CL_OBJ_CITY:
      std::snprintf(file, sizeof file, "cities.bin");
      break;
    case CL_OBJ_LAKE:
      std::snprintf(file, sizeof file, "lnames.bin");
      break;
    case CL_OBJ_SHIELD: {
      // The first grid, in definition order, at or finer than the smaller of the scale and the
      // limit; the last grid when none is.
      const double limit = scale < CL_SHIELD_SCALE_LIMIT ? scale : CL_SHIELD_SCALE_LIMIT;
      S32 grid = NumGrids - 1;
      for (S32 i = 0; i < NumGrids; i++)
        if (GridDefs[i].metresPerPixel <= limit) {
          grid = i;
          break;
        }
      std::snprintf(file, sizeof file, "%dS.bin", (int)GridDefs[grid].id);
      break;
    }
    default:
      return false;
  }
  char name[CL_PATH_SIZE + 32];
  CardFile(name, sizeof name, file);
  FILE* f = db_fopen2(name, "rb");
  if (f == nullptr) return false;
  ClKeyedTrailer t;
  // The trailer's key space must name a known grid, or the file is refused.
  const S32 layer = ClReadKeyedTrailer(f, &t) ? ClGridIndexOfId(t.keySpace) : -1;
  if (layer < 0) {
    db_fclose(f);
    return false;
  }
  ClObjectEnum* e = (ClObjectEnum*)cl_malloc_checked(sizeof(ClObjectEnum));
  if (e == nullptr) {
    db_fclose(f);
    return false;
  }
  std::memset(e, 0, sizeof *e);
  // Changes the shared current grid that the cell scan and GetGridBounds use.
  ClMakeGridCurrent(layer);
  // The radius is rounded, giving a square of side 2r centred on the point.
  const S32 r = (S32)(radius + 0.5);
  e->x = x;
  e->y = y;
  e->kind = kind;
  e->file = f;
  e->trailer = t;
  e->layer = layer;
  ClBeginCellScan(&e->scan, ClBounds{(S32)((S64)x - r), (S32)((S64)y - r), (S32)((S64)x + r), (S32)((S64)y + r)});
  *out = e;
  return true;
}

bool LIMNORAEnumNextObject(ClObjectEnum* e, ClObject** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (e == nullptr) return false;
  for (;;) {
    while (e->next < e->count) {
      PointRec p;
      DecodePointRec(e->block + (size_t)CL_POINT_RECORD * e->next++, &p);
      S32 wx, wy;
      Place(e->cellBounds, p.x, p.y, &wx, &wy);
      // Records are dropped when they fall outside the square or are of another type.
      if (!Inside(e->scan.square, wx, wy) || p.type != Abs(e->kind)) continue;
      char* text = nullptr;
      const S32 length = e->kind > 2 ? GetObjectText(&p, &text) : 0;
      ClObject* o = NewObject(length);
      if (o == nullptr) {
        if (text != nullptr) cl_free(text);
        return false;
      }
      o->type = p.type;
      o->id = p.id;
      // Point objects get a fixed population of 16 and code 1.
      o->population = 16;
      o->code = 1;
      o->x = wx;
      o->y = wy;
      if (text != nullptr) {
        std::memcpy(o->text, text, length);
        cl_free(text);
      }
      o->text[length] = '\0';
      *out = o;
      return true;
    }
    if (!NextBlock(e, CL_POINT_RECORD)) return false;
  }
}

bool LIMNORAEnumNextName(ClObjectEnum* e, ClObject** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (e == nullptr) return false;
  for (;;) {
    while (e->next < e->count) {
      // Once MaxNamesPerTile names have come from this cell, the rest of the block is skipped.
      if (e->returned >= MaxNamesPerTile) {
        e->next = e->count;
        break;
      }
      NameRec n;
      DecodeNameRec(e->block + (size_t)CL_NAME_RECORD * e->next++, &n);
      if (n.population < MinPopulation) {
        e->next = e->count;  // the cell's names come by decreasing population
        break;
      }
      S32 wx, wy;
      Place(e->cellBounds, n.x, n.y, &wx, &wy);
      if (n.type != Abs(e->kind) || !Inside(e->scan.square, wx, wy)) continue;
      ClObject* o = NewObject(n.length);
      if (o == nullptr) return false;
      o->type = n.type;
      o->id = n.nameKind;
      o->population = n.population;
      o->code = n.code;
      o->x = wx;
      o->y = wy;
      // Copies the terminator too, since DecodeNameRec wrote one after length bytes.
      std::memcpy(o->text, n.name, n.length + 1);
      e->returned++;
      *out = o;
      return true;
    }
    if (!NextBlock(e, CL_NAME_RECORD)) return false;
  }
}

void LIMNORAEndEnumObjects(ClObjectEnum* e) {
  // The long-text file is closed even when no enumeration is given.
  GetObjectText(nullptr, nullptr);
  if (e == nullptr) return;
  if (e->file != nullptr) db_fclose(e->file);
  FreeBlock(e);
  cl_free(e);
}

S32 GetObjectText(const PointRec* p, char** text) {
  // Null arguments just close the long-text file.
  if (p == nullptr || text == nullptr) {
    if (longTextFile != nullptr) db_fclose(longTextFile);
    longTextFile = nullptr;
    return 0;
  }
  *text = nullptr;
  // An inline name is preferred to the long-text file.
  if (p->name[0] != '\0') {
    const S32 n = (S32)strnlen(p->name, CL_POINT_NAME);
    *text = (char*)cl_malloc_checked(n + 1);
    if (*text == nullptr) return 0;
    std::memcpy(*text, p->name, n);
    (*text)[n] = '\0';
    return n;
  }
  if (p->textKind == 0 || !WantExtendedText) return 0;
  // Opened lazily on the first long text needed.
  if (longTextFile == nullptr) {
    char name[CL_PATH_SIZE + 32];
    CardFile(name, sizeof name, "text.bin");
    longTextFile = db_fopen2(name, "rb");
    if (longTextFile == nullptr) return 0;
    if (!ClReadKeyedTrailer(longTextFile, &longTextTrailer)) {
      GetObjectText(nullptr, nullptr);
      return 0;
    }
  }
  S32 length, jump;
  if (ClKeyedLookup(longTextFile, longTextTrailer, p->textKey, &length, &jump) != CL_KEY_FOUND) return 0;
  char* copy = length > 0 ? (char*)cl_malloc_checked((S64)length + 1) : nullptr;
  if (copy == nullptr || db_fread(copy, 10, length, longTextFile) != length) {
    if (copy != nullptr) cl_free(copy);
    GetObjectText(nullptr, nullptr);
    return 0;
  }
  copy[length] = '\0';
  // The file is closed after each read, so every long text reopens it.
  GetObjectText(nullptr, nullptr);
  *text = copy;
  return length;
}

bool LIMNORAGetObjectNameFromID(S32 id, char* buffer, int size) {
  char name[CL_PATH_SIZE + 32];
  std::snprintf(name, sizeof name, "%sobjlst.txt", LIMNORAPath);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr || size <= 0) {
    if (f != nullptr) db_fclose(f);
    return false;
  }
  char text[1025];
  // Only the first 1024 bytes of the list are searched.
  const size_t got = std::fread(text, 1, 1024, f);
  db_fclose(f);
  text[got] = '\0';
  char mark[24];
  // Entries are searched as "|id,"; the value follows the comma.
  std::snprintf(mark, sizeof mark, "|%d,", (int)id);
  const char* at = nullptr;
  // The text may hold NULs: search each piece.
  for (size_t i = 0; i < got && at == nullptr; i += std::strlen(text + i) + 1) at = std::strstr(text + i, mark);
  if (at == nullptr) return false;
  at += std::strlen(mark);
  int n = 0;
  while (at + n < text + got && at[n] != '\r' && at[n] != '\0' && n < size - 1) n++;
  std::memcpy(buffer, at, n);
  buffer[n] = '\0';
  return true;
}

bool LIMNORAGetNavaidData(const ClObject* o, S32* x, S32* y, S32* id) {
  // Only symbols carry navaid data.
  if (o == nullptr || o->type != CL_OBJ_SYMBOL) return false;
  *x = o->x;
  *y = o->y;
  *id = o->id;
  return true;
}

S32 LIMNORAGetChartText(const ClObject* o, S32 type, S32* x, S32* y, char* buffer, S32 maxLen) {
  // Type 0 accepts any object.
  if (o == nullptr || (type != 0 && type != o->type)) return 0;
  *x = o->x;
  *y = o->y;
  // At most maxLen bytes are copied, then a NUL, so the buffer needs maxLen + 1 bytes.
  S32 n = o->textLength < maxLen ? o->textLength : maxLen;
  if (n < 0) n = 0;
  std::memcpy(buffer, o->text, n);
  buffer[n] = '\0';
  return n;
}

bool LIMNORAGetHighwayShieldData(void) { return true; }
