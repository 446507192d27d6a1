// Contour depth labels of a lake chart: the contour-text tile files
// "ctext<letter>.bin" (keyed cell files of text records, one cell of a grid
// per block), their scan over the picture, the grouping of records into
// labels, the spacing of labels, and the enumeration of the texts at a
// point (the depth there, the nearest contour, lake names and objects) for
// the cursor info window and the depth queries.
#pragma once

#include "source/base/types.h"
#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_objects.h"

struct TextRec {
  S32 start;      // 0: a new label begins
  S32 character;  // '!' marks the label unfiltered
  S32 x, y;       // 1/10000 of the cell from its west and north edges
  S32 size;       // font height in pixels
  S32 angle;      // tenths of a degree, counter-clockwise
};

constexpr int CL_TEXT_RECORD = 12;
constexpr S32 CL_MAX_TEXT_IN_IMAGE = 2048;
constexpr int CL_MAX_LABEL = 4;

// A text tile from the private heap (cl_free): the cell's head and its
// records, as read (three words each).
struct ClTextTile {
  S32 cell;
  char subFile;
  S32 count;
  S32 scanX, scanY;
  S32 west, south, east, north;
  U32 (*records)[3];
};

struct ClTextLabel {
  char text[CL_MAX_LABEL + 1];
  S32 length;
  S32 x, y;  // world metres
  S32 angle;
  S32 size;
  bool unfiltered;
};

struct TextInImage {
  S32 x, y, key;
};
extern TextInImage* TextInImageBuffer;
extern S32 nTextInImage;

void DecodeTextRec(const U32 words[3], TextRec* out);

// Opens the text tiles of a sub-file letter for a picture; without them the
// scan is empty. scanPosition gets where the scan starts.
void GetLIMNORACTextInit(S32 width, S32 height, S32 centreX, S32 centreY, double metresPerPixel, S32 scanPosition[2],
                         char subFile);
// The next text tile that meets the picture, null at the end.
ClTextTile* GetLIMNORACTextTile(S32 scanPosition[2]);
void GetLIMNORACTextTerminate(void);
// True when a label of this key (its depth) at x, y (world metres) must
// not be drawn: outside the picture or too near one drawn before.
bool FilterNearbyText(S32 key, S32 x, S32 y);

// Groups the tile's records into labels, handing each to emit.
void ClGroupTextTile(const ClTextTile* tile, void (*emit)(const ClTextLabel& label, void* data), void* data);

// Text enumeration at a point (world metres); kind of its first text:
// 1 the nearest contour, 2 the depth (or its range) at the point.
struct ClTextEnum {
  S32 x, y;
  double radius, scale;
  S32 radiusPixels;
  bool first;
  bool depthQuery;  // only the depth at the point, no names or objects
  S32 layer;
  S32 worldX, worldY;
  S32 cell;
  S32 pixelX, pixelY;
  S32 kind;
  U8 entry[4];
  ClObjectEnum* objects;
};

bool LIMNORABeginEnumObjectsText(S32 x, S32 y, double radius, double scale, ClTextEnum** handle);
bool LIMNORAEnumNextObjectText(ClTextEnum* handle, char* buffer, S32 maxChars);
void LIMNORAEndEnumObjectsText(ClTextEnum* handle);

CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle instance, double latitude, double longitude, double radius,
                               double metresPerPixel, ClEnumTextHandle* handle);
CL_BOOL ClEnumNextObjectText(ClEnumTextHandle handle, char* buffer, int size);
void ClEndEnumObjectsText(ClEnumTextHandle handle);

// The depth at a position (UTM metres) from the tiles nearest one metre per
// pixel, with the lake-level offset; 0 without a depth there.
double GetDepthAtPoint(double easting, double northing);
