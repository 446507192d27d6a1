// Lake-chart card folder: the setup and grid definition files, the optional
// parameter file, the depth-symbol list, and the library's file layer with
// its read buffer (a cache of earlier reads keyed by file, offset and
// length). Card files are little-endian.
#pragma once

#include <cstdio>

#include "source/base/types.h"
#include "source/lakechart/cl_heap.h"

constexpr int CL_MAX_GRIDS = 18;
constexpr int CL_PATH_SIZE = 128;
constexpr int CL_MAX_FILE_KEYS = 33;
constexpr int CL_READ_INDEX_ENTRIES = 1024;
constexpr U32 CL_METRIC_MARKER = 0x7f73e4c3u;
constexpr U32 CL_FTC_MARKER = 0x21435446u;  // "FTC!"
// The two characters that mark high-definition data.
#define CL_HIDEF_MARK "HD"

struct GridDef {
  S32 id;
  S32 minX, minY, maxX, maxY;
  S32 tileWidth, tileHeight;
  S32 columns, rows;
  double metresPerPixel;
};

// Card state.
extern char LIMNORAPath[CL_PATH_SIZE];
extern char MapPrefix[4];
extern S32 UTMZone;
extern S32 s_lUTMZoneHemisphere;
extern S32 MaxDepthLayer;
extern char MaxSubFileID;
extern S32 NumGrids;
extern GridDef GridDefs[CL_MAX_GRIDS];
extern S32 GridDefsValid[CL_MAX_GRIDS];
extern char ImageLibraryIndex[CL_PATH_SIZE];
extern S32 isMetricEncoded;
extern S32 isFTCChip;
// The selected lake-chart card supports contour following.
bool IsFTCCompatible(void);
extern U8* ImageTileBuffer;
extern S32 MAXBUFFEREDIMAGETILES;
extern S32 InitialImageTileSize;
// Slots the image tile buffer was allocated with.
extern S32 ImageTileBufferSlots;
extern S32 ByteSwapNeeded;
extern bool Dbug;

// Parameter file values (they persist from one opening to the next).
extern S32 AllowDbug;
extern S32 READ_BUFFER_SIZE;
extern S32 SameDepthFilterBase, DiffDepthFilterBase;
extern S32 ChartTextSize, CityTextSize, LakeTextSize;
extern U32 ChartTextColor, CityTextColor, LakeTextColor;
extern U8 HazardDepthColor[4], DepthOffsetColor[4], StandardResColor[4], ProvastoColor[4];
extern S32 MAX_CHARTOBJECT_SCALE, MAX_CHARTTEXT_SCALE, MIN_LAKENAME_TEXT_SCALE, MIN_CITY_TEXT_SCALE;
extern S32 MAX_CONTOURLINE_SCALE, MAX_CONTOURTEXT_SCALE;
// The parameter-file key of the high-definition colour.
#define CL_HIDEF_COLOR_KEY "PVC="

// Depth-symbol table: codes minsym..maxsym, {first depth, second depth}.
constexpr int CL_MAX_SYMBOLS = 4096;
extern S32 minsym, maxsym;
extern S16 SymDep[CL_MAX_SYMBOLS][2];

// Slot of the image tile buffer: one decoded 256 x 256 tile.
extern const S32 CL_TILE_SLOT_SIZE;
// The most slots "IMAGEBUF=" may ask for.
constexpr S32 CL_MAX_TILE_SLOTS = 64;
// The largest "READBUF=" honoured.
constexpr S32 CL_MAX_READ_BUFFER = 16 * 1048576;

// Opens the card folder (ending in "/"); the UTM zone, 0 on failure. The
// card name goes to name (at least 12 bytes) when it is not null.
S32 LIMNORAToXJInit(const char* path, char* name);
void LIMNORAToXJClose(void);
bool LIMNORAGetCardName(const char* path, char* text, int len);
bool LoadXJParms(const char* path);
bool LoadXJSymList(const char* path);
S32 LimnoraXj_lGetUtmZoneHemisphere(void);

inline bool IsByteSwapNeeded(void) { return false; }
inline void swap16(void*) {}
inline void swap32(void*) {}

// File layer.
FILE* db_fopen(const char* path, const char* mode);
void db_fclose(FILE* file);
// Reads through the read buffer when the file was opened with db_fopen2.
int db_fread(void* buffer, int tag, int length, FILE* file);
bool db_fread2(void* buffer, int tag, int length, FILE* file, bool throughBuffer);
int db_fseek(FILE* file, long offset, int whence);
long db_ftell(FILE* file);
FILE* db_fopen2(const char* path, const char* mode);
S32 cl_freadS32(FILE* file);
S16 cl_freadS16(FILE* file);
double cl_freadF64(FILE* file);
// Forgets every read kept and every file key.
void ClEmptyReadBuffer(void);
// Reads of card bytes that reached the file system since program start.
U32 ClFileReadCount(void);
