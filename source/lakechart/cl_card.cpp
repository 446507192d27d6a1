/*
 * Holds the state of the opened lake-chart card and the file layer the chart reader goes through.
 * LIMNORAToXJInit reads setup.bin and the grid definitions, checks which grid files exist, sizes
 * the image tile buffer and then loads the parameter file and depth-symbol list into the globals
 * here; LIMNORAToXJClose releases the buffers. Files opened with db_fopen2 get a small key, and
 * db_fread, db_fseek and db_ftell then work on a logical position per key, serving repeated reads
 * of the same offset and length from one shared read buffer allocated at the first db_fopen2 after
 * each init or close. Files without a key fall through to plain stdio.
 */
#include "source/lakechart/cl_card.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "source/lakechart/cl_tiles.h"
#include "source/platform/platform.h"

char LIMNORAPath[CL_PATH_SIZE];
char MapPrefix[4] = "mn";
S32 UTMZone;
S32 s_lUTMZoneHemisphere = 1;
S32 MaxDepthLayer;
char MaxSubFileID = 'A';
S32 NumGrids;
GridDef GridDefs[CL_MAX_GRIDS];
S32 GridDefsValid[CL_MAX_GRIDS];
char ImageLibraryIndex[CL_PATH_SIZE];
S32 isMetricEncoded;
S32 isFTCChip;

bool IsFTCCompatible(void) { return isFTCChip != 0; }
U8* ImageTileBuffer;
S32 MAXBUFFEREDIMAGETILES;
S32 InitialImageTileSize;
S32 ImageTileBufferSlots;
S32 ByteSwapNeeded;
bool Dbug;

S32 AllowDbug = 0;
S32 READ_BUFFER_SIZE = 1048576;
S32 SameDepthFilterBase = 300, DiffDepthFilterBase = 48;
S32 ChartTextSize = 14, CityTextSize = 16, LakeTextSize = 14;
// Text colours are packed as red + 256 * green + 65536 * blue, the way ParseTextColour builds
// them.
U32 ChartTextColor = 0, CityTextColor = 112 + 256 * 112 + 65536 * 112, LakeTextColor = 65536 * 255;
// Map colours are stored blue, green, red, 0, the way ParseColour writes them.
U8 HazardDepthColor[4] = {5, 0, 236, 0};
U8 DepthOffsetColor[4] = {99, 165, 178, 0};
U8 StandardResColor[4] = {229, 196, 106, 0};
U8 ProvastoColor[4] = {255, 128, 0, 0};
S32 MAX_CHARTOBJECT_SCALE = 10, MAX_CHARTTEXT_SCALE = 20, MIN_LAKENAME_TEXT_SCALE = 10, MIN_CITY_TEXT_SCALE = 20;
S32 MAX_CONTOURLINE_SCALE = 10, MAX_CONTOURTEXT_SCALE = 5;

S32 minsym = 1, maxsym = 0;
S16 SymDep[CL_MAX_SYMBOLS][2];

// One slot holds an ImageTile followed by 54 + 1024 + 65536 + 4 bytes, rounded up to a multiple of
// 8.
const S32 CL_TILE_SLOT_SIZE = (S32)((sizeof(ImageTile) + 54 + 1024 + 65536 + 4 + 7) & ~(size_t)7);

// ---------------------------------------------------------------- file layer
namespace {

// One kept read: file key, file offset, length asked for, bytes actually got, and where those
// bytes start in pReadBuffer.
struct IndexEntry {
  S32 key, offset, length, got, at;
};

U8* pReadBuffer;
IndexEntry* pReadBufferIndex;
S32 nInBuffer;
S32 ReadBufferLength;
// Key names are at most 9 characters plus the terminator, as KeyName makes them.
char OpenedFiles[CL_MAX_FILE_KEYS][10];
S32 NumOpenedFiles;
S32 CurrentOpenFile = -1;
// Logical position and length per key; every read moves the stream's own position, so keyed reads
// seek to FilePos first.
S32 FilePos[CL_MAX_FILE_KEYS];
S32 FileLength[CL_MAX_FILE_KEYS];
// Set by init and close so that the next db_fopen2 allocates the buffer with the READ_BUFFER_SIZE
// in force at that time.
bool readBufferArmed = true;
char lastPath[CL_PATH_SIZE];
U32 fileReads;

// Files opened through the read buffer and their keys: each read uses the
// key of its own file, not of the file opened last.
struct OpenKey {
  FILE* file;
  S32 key;
};
OpenKey openKeys[CL_MAX_FILE_KEYS];

// -1 for null or unregistered files, which sends every db_ call on them straight to stdio.
S32 KeyOf(FILE* file) {
  for (auto& o : openKeys)
    if (o.file == file && file != nullptr) return o.key;
  return -1;
}

// Updates an existing entry or takes the first free one; with all CL_MAX_FILE_KEYS entries in use
// the file stays unkeyed.
void SetKeyOf(FILE* file, S32 key) {
  for (auto& o : openKeys)
    if (o.file == file) {
      o.key = key;
      return;
    }
  for (auto& o : openKeys)
    if (o.file == nullptr) {
      o.file = file;
      o.key = key;
      return;
    }
}

void ForgetFile(FILE* file) {
  for (auto& o : openKeys)
    if (o.file == file) o = OpenKey{nullptr, -1};
}

// fileReads counts calls that reach the file system, not bytes.
size_t RawRead(void* buffer, size_t length, FILE* file) {
  fileReads++;
  return std::fread(buffer, 1, length, file);
}

void FreeReadBuffer() {
  if (pReadBuffer != nullptr) cl_free(pReadBuffer);
  if (pReadBufferIndex != nullptr) cl_free(pReadBufferIndex);
  pReadBuffer = nullptr;
  pReadBufferIndex = nullptr;
  nInBuffer = 0;
  ReadBufferLength = 0;
  NumOpenedFiles = 0;
  CurrentOpenFile = -1;
  // Handle entries stay with key -1, so files still open keep working, unbuffered.
  for (auto& o : openKeys) o.key = -1;
}

// Empties the kept reads and the key table; the files still open keep
// keys of their own (keep first, then the others), so that their next
// reads find their positions.
void EmptyKeeping(S32 keep) {
  char names[CL_MAX_FILE_KEYS][10];
  S32 pos[CL_MAX_FILE_KEYS], len[CL_MAX_FILE_KEYS];
  std::memcpy(names, OpenedFiles, sizeof names);
  std::memcpy(pos, FilePos, sizeof pos);
  std::memcpy(len, FileLength, sizeof len);
  nInBuffer = 0;
  ReadBufferLength = 0;
  NumOpenedFiles = 0;
  S32 current = -1;
  // New keys are marked as -(k + 2) while renumbering, so they cannot be mistaken for old keys (0
  // and up) or for -1: old key 5 becoming key 0 is marked -2 and settled back to 0 at the end.
  // Every handle sharing an old key moves together.
  auto rekey = [&](S32 old) {
    S32 k = NumOpenedFiles++;
    std::memcpy(OpenedFiles[k], names[old], 10);
    FilePos[k] = pos[old];
    FileLength[k] = len[old];
    for (auto& o : openKeys)
      if (o.file != nullptr && o.key == old) o.key = -(k + 2);  // marked, settled below
    return k;
  };
  if (keep >= 0) current = rekey(keep);
  for (auto& o : openKeys)
    if (o.file != nullptr && o.key >= 0 && NumOpenedFiles < CL_MAX_FILE_KEYS - 1) rekey(o.key);
  for (auto& o : openKeys) o.key = o.key <= -2 ? -o.key - 2 : -1;
  CurrentOpenFile = current;
}

// Directory and extension are dropped and case is folded, so a path ending in MN12A.bin gives
// mn12a; key needs room for 10 bytes.
void KeyName(const char* path, char* key) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  int n = 0;
  while (name[n] != '\0' && name[n] != '.' && n < 9) {
    key[n] = (char)std::tolower((unsigned char)name[n]);
    n++;
  }
  key[n] = '\0';
}

int BufferedRead(void* buffer, int length, FILE* file, S32 key) {
  if (length <= 0) return 0;
  if (READ_BUFFER_SIZE == 0 || pReadBuffer == nullptr || key < 0) return (int)RawRead(buffer, length, file);
  // Reads as long as the buffer bypass it but still start at and advance the logical position.
  if (length >= READ_BUFFER_SIZE) {
    // Longer than the whole buffer: straight from the file.
    if (std::fseek(file, FilePos[key], SEEK_SET) != 0) return 0;
    int got = (int)RawRead(buffer, length, file);
    FilePos[key] += got;
    return got;
  }
  for (S32 i = 0; i < nInBuffer; i++) {
    const IndexEntry& e = pReadBufferIndex[i];
    // A hit needs the same file, offset and requested length; a short read kept at end of file is
    // replayed with its short count.
    if (e.key == key && e.offset == FilePos[key] && e.length == length) {
      std::memcpy(buffer, pReadBuffer + e.at, e.got);
      FilePos[key] += e.got;
      return e.got;
    }
  }
  // When the index or the buffer is full everything kept is dropped; the reading file is
  // renumbered first, so it becomes key 0 and CurrentOpenFile names it.
  if (nInBuffer > CL_READ_INDEX_ENTRIES - 1 || ReadBufferLength + length >= READ_BUFFER_SIZE) {
    EmptyKeeping(key);
    key = CurrentOpenFile;
  }
  if (std::fseek(file, FilePos[key], SEEK_SET) != 0) return 0;
  int got = (int)RawRead(pReadBuffer + ReadBufferLength, length, file);
  // Failed and empty reads are not kept.
  if (got <= 0) return got;
  pReadBufferIndex[nInBuffer++] = IndexEntry{key, FilePos[key], length, got, ReadBufferLength};
  std::memcpy(buffer, pReadBuffer + ReadBufferLength, got);
  ReadBufferLength += got;
  FilePos[key] += got;
  return got;
}

}  // namespace

U32 ClFileReadCount(void) { return fileReads; }

// Drops every kept read; files still open are renumbered and keep their positions, and no file
// stays current.
void ClEmptyReadBuffer(void) { EmptyKeeping(-1); }

FILE* db_fopen(const char* path, const char* mode) {
  // lastPath keeps a copy of the path, cut to CL_PATH_SIZE.
  std::snprintf(lastPath, sizeof lastPath, "%s", path);
  return PLATFORM_pFileOpen(path, mode);
}

// The key's name, position and kept reads survive, so reopening the same name with db_fopen2
// reuses them.
void db_fclose(FILE* file) {
  CurrentOpenFile = -1;
  if (file == nullptr) return;
  ForgetFile(file);
  std::fclose(file);
}

// The second argument is ignored; length is in bytes.
int db_fread(void* buffer, int, int length, FILE* file) {
  if (file == nullptr) return 0;
  return BufferedRead(buffer, length, file, KeyOf(file));
}

// Without the buffer the read starts at the stream's own position, not the logical one, and counts
// as success when any byte arrives.
bool db_fread2(void* buffer, int tag, int length, FILE* file, bool throughBuffer) {
  if (throughBuffer) return db_fread(buffer, tag, length, file) > 0;
  return file != nullptr && length > 0 && RawRead(buffer, length, file) > 0;
}

// For keyed files only the logical position moves, SEEK_END counting from the length found at
// open; SEEK_CUR is refused with -1.
int db_fseek(FILE* file, long offset, int whence) {
  S32 key = KeyOf(file);
  if (key < 0) return std::fseek(file, offset, whence);
  if (whence == SEEK_SET) {
    FilePos[key] = (S32)offset;
  } else if (whence == SEEK_END) {
    FilePos[key] = (S32)(offset + FileLength[key]);
  } else {
    return -1;
  }
  return FilePos[key] < 0 ? -1 : 0;
}

long db_ftell(FILE* file) {
  S32 key = KeyOf(file);
  return key < 0 ? std::ftell(file) : FilePos[key];
}

// Allocation failure turns buffering off by setting READ_BUFFER_SIZE to 0, which lasts until a
// parameter file sets READBUF= again.
FILE* db_fopen2(const char* path, const char* mode) {
  if (readBufferArmed) {
    readBufferArmed = false;
    nInBuffer = 0;
    ReadBufferLength = 0;
    if (READ_BUFFER_SIZE > 0) {
      pReadBufferIndex = (IndexEntry*)cl_malloc_checked((S64)CL_READ_INDEX_ENTRIES * sizeof(IndexEntry));
      pReadBuffer = (U8*)cl_malloc_checked(READ_BUFFER_SIZE);
      if (pReadBufferIndex == nullptr || pReadBuffer == nullptr) {
        FreeReadBuffer();
        READ_BUFFER_SIZE = 0;
      }
    }
  }
  if (READ_BUFFER_SIZE == 0 || pReadBuffer == nullptr) return db_fopen(path, mode);
  char key[10];
  KeyName(path, key);
  S32 k = -1;
  // Files are matched by KeyName, so names differing only in directory, extension or case share a
  // key.
  for (S32 i = 0; i < NumOpenedFiles; i++)
    if (std::strcmp(OpenedFiles[i], key) == 0) k = i;
  if (k >= 0) {
    // A negative position records a failed open of that name, which is then not retried.
    if (FilePos[k] < 0) return nullptr;
  } else {
    if (NumOpenedFiles >= CL_MAX_FILE_KEYS - 1) EmptyKeeping(-1);
    k = NumOpenedFiles++;
    std::memcpy(OpenedFiles[k], key, sizeof key);
    S32 kept = 0;
    // Kept reads still labelled with the new number are dropped so they are not taken for this
    // file.
    for (S32 i = 0; i < nInBuffer; i++)
      if (pReadBufferIndex[i].key != k) pReadBufferIndex[kept++] = pReadBufferIndex[i];
    nInBuffer = kept;
  }
  CurrentOpenFile = k;
  FILE* file = db_fopen(path, mode);
  if (file == nullptr) {
    FilePos[k] = -1;
    CurrentOpenFile = -1;
    return nullptr;
  }
  FilePos[k] = 0;
  // The length is measured once; sizes ftell cannot report or beyond S32 are stored as 0.
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  FileLength[k] = size < 0 || size > 0x7FFFFFFF ? 0 : (S32)size;
  std::fseek(file, 0, SEEK_SET);
  SetKeyOf(file, k);
  return file;
}

// Little-endian; a short read yields 0, which cannot be told from a stored 0.
S32 cl_freadS32(FILE* file) {
  U8 b[4];
  if (db_fread(b, 1, 4, file) != 4) return 0;
  return (S32)(b[0] | b[1] << 8 | b[2] << 16 | (U32)b[3] << 24);
}

S16 cl_freadS16(FILE* file) {
  U8 b[2];
  if (db_fread(b, 1, 2, file) != 2) return 0;
  return (S16)(b[0] | b[1] << 8);
}

// The eight bytes are assembled little-endian and their bit pattern copied into the double.
double cl_freadF64(FILE* file) {
  U8 b[8];
  if (db_fread(b, 1, 8, file) != 8) return 0;
  U64 v = 0;
  for (int i = 7; i >= 0; i--) v = v << 8 | b[i];
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// ---------------------------------------------------------------- opening
namespace {

S32 S32At(const U8* b) { return (S32)(b[0] | b[1] << 8 | b[2] << 16 | (U32)b[3] << 24); }

// The whole of a small file into a std buffer of at most max bytes; -1 when
// it cannot be opened.
long ReadSmall(const char* path, U8* buffer, long max) {
  // Opened with db_fopen, so these reads bypass the read buffer but still count in fileReads; the
  // count may be 0.
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return -1;
  long n = (long)RawRead(buffer, max, f);
  std::fclose(f);
  return n;
}

// Besides positive sizes, the far edges computed as min plus count times tile size must fit in
// S32; a NaN scale fails the metresPerPixel test.
bool SaneGrid(const GridDef& g) {
  return g.tileWidth > 0 && g.tileHeight > 0 && g.columns > 0 && g.rows > 0 &&
         (S64)g.columns * g.rows <= 0x7FFFFFFF && g.minX <= g.maxX && g.minY <= g.maxY &&
         (S64)g.minX + (S64)g.columns * g.tileWidth <= 0x7FFFFFFF &&
         (S64)g.minY + (S64)g.rows * g.tileHeight <= 0x7FFFFFFF && g.metresPerPixel > 0 && g.metresPerPixel < 1e9;
}

// Layout: S32 grid count, then 44 bytes per grid (nine S32 from id to rows, then a little-endian
// double at 36), then up to two S32 marker words. Any unreasonable grid fails the whole read with
// NumGrids left 0, though earlier GridDefs entries may already be overwritten.
bool ReadGridDefs(const char* path) {
  NumGrids = 0;
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return false;
  U8 b[44 * CL_MAX_GRIDS + 12];
  long got = (long)RawRead(b, sizeof b, f);
  std::fclose(f);
  if (got < 4) return false;
  S32 n = S32At(b);
  if (n < 0 || n > CL_MAX_GRIDS || got < 4 + 44L * n) return false;
  for (S32 i = 0; i < n; i++) {
    const U8* g = b + 4 + 44 * i;
    GridDef d;
    d.id = S32At(g);
    d.minX = S32At(g + 4);
    d.minY = S32At(g + 8);
    d.maxX = S32At(g + 12);
    d.maxY = S32At(g + 16);
    d.tileWidth = S32At(g + 20);
    d.tileHeight = S32At(g + 24);
    d.columns = S32At(g + 28);
    d.rows = S32At(g + 32);
    U64 v = 0;
    for (int k = 7; k >= 0; k--) v = v << 8 | g[36 + k];
    std::memcpy(&d.metresPerPixel, &v, 8);
    if (!SaneGrid(d)) return false;
    GridDefs[i] = d;
  }
  NumGrids = n;
  isFTCChip = 0;
  isMetricEncoded = 0;
  // With n = 2 the marker words sit at 92 and 96; either word may hold either marker, and a
  // missing word keeps its flag 0.
  for (int m = 0; m < 2; m++) {
    long at = 4 + 44L * n + 4 * m;
    if (got < at + 4) break;
    U32 word = (U32)S32At(b + at);
    if (word == CL_METRIC_MARKER) isMetricEncoded = 1;
    if (word == CL_FTC_MARKER) isFTCChip = 1;
  }
  return true;
}

void ParseInt(const char* text, const char* key, S32* value) {
  const char* at = std::strstr(text, key);
  // The first occurrence anywhere in the text wins; a key followed by no number gives 0.
  if (at != nullptr) *value = (S32)std::strtol(at + std::strlen(key), nullptr, 10);
}

bool ParseTriple(const char* text, const char* key, long rgb[3]) {
  const char* at = std::strstr(text, key);
  if (at == nullptr) return false;
  char* p = (char*)at + std::strlen(key);
  // Base 0 accepts decimal, 0x hex and leading-zero octal; values must be separated by white
  // space, since any other character stops strtol and leaves the rest 0; each value is cut to one
  // byte.
  for (int i = 0; i < 3; i++) rgb[i] = std::strtol(p, &p, 0) & 0xFF;
  return true;
}

void ParseColour(const char* text, const char* key, U8 bgr0[4]) {
  long rgb[3];
  if (!ParseTriple(text, key, rgb)) return;
  // Text order is red, green, blue: HDC=255 0 0 stores {0, 0, 255, 0}.
  bgr0[0] = (U8)rgb[2];
  bgr0[1] = (U8)rgb[1];
  bgr0[2] = (U8)rgb[0];
  bgr0[3] = 0;
}

void ParseTextColour(const char* text, const char* key, U32* colour) {
  long rgb[3];
  // CITYTC=112 112 112 gives the default CityTextColor.
  if (ParseTriple(text, key, rgb)) *colour = (U32)(rgb[0] + 256 * rgb[1] + 65536 * rgb[2]);
}

}  // namespace

bool LoadXJParms(const char* path) {
  char name[CL_PATH_SIZE + 16];
  std::snprintf(name, sizeof name, "%sXJParm.txt", path);
  // Static buffer: at most 4096 bytes are read and terminated; a missing file changes nothing and
  // returns false, and keys absent from the text keep their current values.
  static char text[4097];
  long n = ReadSmall(name, (U8*)text, sizeof text - 1);
  if (n < 0) return false;
  text[n] = '\0';
  ParseInt(text, "DBUG=", &AllowDbug);
  ParseInt(text, "READBUF=", &READ_BUFFER_SIZE);
  // READBUF= is clamped to 0..CL_MAX_READ_BUFFER, and IMAGEBUF= below to 0..CL_MAX_TILE_SLOTS.
  if (READ_BUFFER_SIZE < 0) READ_BUFFER_SIZE = 0;
  if (READ_BUFFER_SIZE > CL_MAX_READ_BUFFER) READ_BUFFER_SIZE = CL_MAX_READ_BUFFER;
  ParseInt(text, "IMAGEBUF=", &MAXBUFFEREDIMAGETILES);
  if (MAXBUFFEREDIMAGETILES < 0) MAXBUFFEREDIMAGETILES = 0;
  if (MAXBUFFEREDIMAGETILES > CL_MAX_TILE_SLOTS) MAXBUFFEREDIMAGETILES = CL_MAX_TILE_SLOTS;
  ParseInt(text, "SDF=", &SameDepthFilterBase);
  ParseInt(text, "DDF=", &DiffDepthFilterBase);
  ParseInt(text, "CHARTTS=", &ChartTextSize);
  ParseInt(text, "CITYTS=", &CityTextSize);
  ParseInt(text, "LAKETS=", &LakeTextSize);
  ParseTextColour(text, "CHARTTC=", &ChartTextColor);
  ParseTextColour(text, "CITYTC=", &CityTextColor);
  ParseTextColour(text, "LAKETC=", &LakeTextColor);
  ParseColour(text, "HDC=", HazardDepthColor);
  ParseColour(text, "DOC=", DepthOffsetColor);
  ParseColour(text, "SRC=", StandardResColor);
  ParseColour(text, CL_HIDEF_COLOR_KEY, ProvastoColor);
  ParseInt(text, "MXCOS=", &MAX_CHARTOBJECT_SCALE);
  ParseInt(text, "MXCTS=", &MAX_CHARTTEXT_SCALE);
  ParseInt(text, "MNLTS=", &MIN_LAKENAME_TEXT_SCALE);
  ParseInt(text, "MNCTYTS=", &MIN_CITY_TEXT_SCALE);
  ParseInt(text, "MXCTLS=", &MAX_CONTOURLINE_SCALE);
  ParseInt(text, "MXCTTS=", &MAX_CONTOURTEXT_SCALE);
  return true;
}

bool LoadXJSymList(const char* path) {
  // Reset first so a failed load leaves an empty code range.
  minsym = 1;
  maxsym = 0;
  char name[CL_PATH_SIZE + 16];
  static U8 b[4 + 4 * CL_MAX_SYMBOLS];
  std::snprintf(name, sizeof name, "%ssymls2.bin", path);
  long n = ReadSmall(name, b, sizeof b);
  // symls2.bin holds two S16 depths per code; the fallback symlst.bin holds two single bytes per
  // code and is read for at most 2500 codes.
  bool wide = true;
  if (n < 0) {
    std::snprintf(name, sizeof name, "%ssymlst.bin", path);
    n = ReadSmall(name, b, 4 + 2 * 2500);
    wide = false;
  }
  if (n < 4) return false;
  // Both files start with the first and last code as S16. The count is cut to the entries read and
  // to CL_MAX_SYMBOLS: lo = 10, hi = 19 with a 24-byte wide file gives five entries, codes 10 to
  // 14.
  S32 lo = (S16)(b[0] | b[1] << 8), hi = (S16)(b[2] | b[3] << 8);
  S32 width = wide ? 4 : 2;
  S32 count = hi - lo + 1;
  if (count > (n - 4) / width) count = (S32)((n - 4) / width);
  if (count > CL_MAX_SYMBOLS) count = CL_MAX_SYMBOLS;
  if (count <= 0) return false;
  for (S32 i = 0; i < count; i++) {
    const U8* e = b + 4 + width * i;
    SymDep[i][0] = wide ? (S16)(e[0] | e[1] << 8) : e[0];
    SymDep[i][1] = wide ? (S16)(e[2] | e[3] << 8) : e[1];
  }
  minsym = lo;
  maxsym = lo + count - 1;
  return true;
}

bool LIMNORAGetCardName(const char* path, char* text, int len) {
  if (len <= 0) return false;
  text[0] = '\0';
  char name[CL_PATH_SIZE + 16];
  std::snprintf(name, sizeof name, "%ssetup.bin", path);
  U8 b[24];
  if (ReadSmall(name, b, 24) < 0) return false;
  // The name is the 12 bytes at offset 12 of setup.bin, cut to 11 characters and to len - 1.
  int n = len < 12 ? len : 12;
  std::memcpy(text, b + 12, n);
  text[n - 1 < 11 ? n - 1 : 11] = '\0';
  text[len - 1] = '\0';
  return true;
}

S32 LimnoraXj_lGetUtmZoneHemisphere(void) { return s_lUTMZoneHemisphere; }

// Re-arms the read buffer for the next db_fopen2; files still open keep their handles but lose
// their keys.
void LIMNORAToXJClose(void) {
  FreeReadBuffer();
  readBufferArmed = true;
  if (ImageTileBuffer != nullptr) cl_free(ImageTileBuffer);
  ImageTileBuffer = nullptr;
  ImageTileBufferSlots = 0;
}

S32 LIMNORAToXJInit(const char* path, char* cardName) {
  FreeReadBuffer();
  readBufferArmed = true;
  CurSubFileLev = -1;
  ByteSwapNeeded = 0;
  UTMZone = 0;
  NumGrids = 0;
  std::snprintf(LIMNORAPath, sizeof LIMNORAPath, "%s", path);
  char name[CL_PATH_SIZE + 32];
  std::snprintf(name, sizeof name, "%ssetup.bin", LIMNORAPath);
  U8 b[64];
  long n = ReadSmall(name, b, sizeof b);
  // setup.bin layout: S32 zone at 0, S32 deepest layer at 4, prefix characters at 8 and 9, last
  // sub-file letter at 10, card name at 12 to 23.
  if (n < 24) return 0;
  s_lUTMZoneHemisphere = 1;
  // The hemisphere word is at 24 in a 28-byte file and at 25 in a longer one; shorter files keep
  // 1.
  if (n == 28) {
    s_lUTMZoneHemisphere = S32At(b + 24);
  } else if (n > 28) {
    s_lUTMZoneHemisphere = S32At(b + 25);
  }
  S32 zone = S32At(b);
  // Zones outside 1 to 60 return 0; UTMZone was zeroed above and is set only at the end, so every
  // failure leaves it 0.
  if (zone < 1 || zone > 60) return 0;
  MaxDepthLayer = S32At(b + 4);
  MapPrefix[0] = (char)b[8];
  MapPrefix[1] = (char)b[9];
  MapPrefix[2] = '\0';
  MaxSubFileID = (char)b[10];
  if (MaxSubFileID < 'A' || MaxSubFileID > 'Z') MaxSubFileID = 'A';
  if (cardName != nullptr) {
    std::memcpy(cardName, b + 12, 12);
    cardName[11] = '\0';
  }
  std::snprintf(ImageLibraryIndex, sizeof ImageLibraryIndex, "%s%s", LIMNORAPath, MapPrefix);
  std::snprintf(name, sizeof name, "%sgrddef.bin", ImageLibraryIndex);
  if (!ReadGridDefs(name)) return 0;
  for (S32 i = 0; i < NumGrids; i++) {
    // A grid counts as valid when its first file, prefix plus id plus A.bin, can be opened.
    std::snprintf(name, sizeof name, "%s%dA.bin", ImageLibraryIndex, (int)GridDefs[i].id);
    FILE* f = db_fopen(name, "rb");
    GridDefsValid[i] = f != nullptr;
    if (f != nullptr) std::fclose(f);
  }
  InitialImageTileSize = MAXBUFFEREDIMAGETILES;
  // The tile buffer is allocated only when none exists, so an existing one keeps its old slot
  // count, recorded in ImageTileBufferSlots. The parameter file is loaded after this, so a new
  // IMAGEBUF= applies from the next opening, while READBUF= applies to this one because the read
  // buffer is allocated at the first db_fopen2.
  if (ImageTileBuffer == nullptr && MAXBUFFEREDIMAGETILES > 0) {
    S64 bytes = (S64)MAXBUFFEREDIMAGETILES * CL_TILE_SLOT_SIZE;
    // Sizes over 0x7FFFFFFF or refused by cl_chkmalloc leave no buffer and set
    // MAXBUFFEREDIMAGETILES to 0.
    ImageTileBuffer = bytes <= 0x7FFFFFFF && cl_chkmalloc((int)bytes) ? (U8*)cl_malloc_checked(bytes) : nullptr;
    if (ImageTileBuffer == nullptr) {
      MAXBUFFEREDIMAGETILES = 0;
    } else {
      ImageTileBufferSlots = MAXBUFFEREDIMAGETILES;
      std::memset(ImageTileBuffer, 0, (size_t)bytes);
    }
  }
  ClClearImageTileBuffer();
  LoadXJParms(LIMNORAPath);
  LoadXJSymList(LIMNORAPath);
  UTMZone = zone;
  return UTMZone;
}
