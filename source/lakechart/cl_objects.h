// Point objects (symbols, chart texts, road shields), city and lake names
// of a lake-chart card: their records in the keyed cell files "pnts.bin",
// "cities.bin", "lnames.bin" and "<grid id>S.bin", the long object texts of
// "text.bin", the object-name list "objlst.txt", and the enumeration of the
// objects or names of one kind inside a square around a point.
#pragma once

#include <cstdio>

#include "source/base/types.h"
#include "source/lakechart/cl_keyed.h"

// Kinds of enumeration and types of the objects returned.
enum : S32 {
  CL_OBJ_SYMBOL = 3,
  CL_OBJ_CHART_TEXT = 4,
  CL_OBJ_CITY = 11,
  CL_OBJ_LAKE = 12,
  CL_OBJ_SHIELD = 13,
};

constexpr int CL_POINT_RECORD = 76;
constexpr int CL_NAME_RECORD = 84;
constexpr int CL_POINT_NAME = 64;
constexpr int CL_NAME_TEXT = 68;
// The largest scale (metres per pixel) whose grid carries shields.
constexpr double CL_SHIELD_SCALE_LIMIT = 800;

struct PointRec {
  S32 textKey;
  S32 id;
  S32 textKind;
  S32 x, y;  // 1/10000 of the cell from its west and south edges
  char name[CL_POINT_NAME + 1];
  S32 type;  // CL_OBJ_SYMBOL, CL_OBJ_CHART_TEXT or CL_OBJ_SHIELD
};

struct NameRec {
  S32 population;
  S32 nameKind;  // 1 city, 2 lake
  S32 length;    // at most CL_NAME_TEXT
  S32 x, y;
  S32 code;
  char name[CL_NAME_TEXT + 1];
  S32 type;  // nameKind + 10
};

// What an enumeration returns, from the private heap (cl_free).
struct ClObject {
  S32 type;
  S32 id;          // symbol or shield number; the name kind of names
  S32 population;  // 16 for point objects
  S32 code;        // a lake name's code, else 1
  S32 x, y;        // world metres
  S32 spare[2];
  S32 textLength;
  char text[1];  // textLength characters and a NUL
};

struct ClObjectEnum {
  S32 x, y, kind;
  FILE* file;
  ClKeyedTrailer trailer;
  S32 layer;
  ClCellScan scan;
  U8* block;  // the current cell's records
  S32 count, next, returned;
  ClBounds cellBounds;
};

// Object texts from "text.bin" are wanted; names below MinPopulation are
// not returned; at most MaxNamesPerTile names come from one cell (0 until
// a render has set it).
extern S32 WantExtendedText;
extern S32 MinPopulation;
extern S32 MaxNamesPerTile;

void DecodePointRec(const U8* record, PointRec* out);
void DecodeNameRec(const U8* record, NameRec* out);

// False (enumeration null) when the file is missing or unreadable or its
// grid is not on the card. Makes the file's grid the current grid.
bool LIMNORABeginEnumObjects(S32 x, S32 y, double radius, double scale, S32 kind, ClObjectEnum** enumeration);
// Kinds 3, -3, 4 and 13: the next object of the type inside the square.
bool LIMNORAEnumNextObject(ClObjectEnum* enumeration, ClObject** object);
// Kinds 11 and 12: the next name inside the square.
bool LIMNORAEnumNextName(ClObjectEnum* enumeration, ClObject** object);
void LIMNORAEndEnumObjects(ClObjectEnum* enumeration);

// The length of the record's text and a heap copy of it (0, no copy,
// without one). Two nulls close the long-text file.
S32 GetObjectText(const PointRec* record, char** text);
// The name of symbol id from "objlst.txt" into buffer (size bytes,
// truncated and terminated); false without the file or the entry.
bool LIMNORAGetObjectNameFromID(S32 id, char* buffer, int size);

bool LIMNORAGetNavaidData(const ClObject* object, S32* x, S32* y, S32* id);
S32 LIMNORAGetChartText(const ClObject* object, S32 type, S32* x, S32* y, char* buffer, S32 maxLen);
bool LIMNORAGetHighwayShieldData(void);
