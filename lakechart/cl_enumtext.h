// Texts of the lake chart near a position, for the cursor info window: the
// depth of the nearest contour (or the depth range) under the point, then
// the objects around it. One enumeration runs from begin to end; the handle
// lives in the private heap. The point and name records of the card's
// object files are enumerated by the object enumeration; until a card has
// them, an enumeration gives the depth text alone.
#pragma once

#include "common/types.h"
#include "lakechart/cl_chart.h"

// Result kinds of the first call.
constexpr S32 CL_TEXT_NEAREST_CONTOUR = 1;
constexpr S32 CL_TEXT_DEPTH_RANGE = 2;

struct ClTextEnumeration {
  S32 x, y;             // query point, world metres
  double radius;        // metres
  double scale;         // metres per pixel
  S32 radiusPixels;     // radius / scale
  S32 firstCall;
  // The first call's result.
  S32 layer;
  S32 worldX, worldY;   // the contour point found
  S32 cell;
  S32 pixelX, pixelY;   // in the tile, y from the south edge
  S32 kind;             // CL_TEXT_NEAREST_CONTOUR, CL_TEXT_DEPTH_RANGE or 0
  U8 colour[4];         // the pixel's palette entry
  void* objects;        // the object enumeration the later calls continue
};

// Starts listing the texts near (latitude, longitude) within radius metres
// at metresPerPixel; false when the position cannot be converted or the
// heap is exhausted.
CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle instance, double latitude, double longitude, double radius,
                               double metresPerPixel, ClEnumTextHandle* handle);
// The next text (tab- and newline-separated lines) into buffer of size
// bytes, terminated; false at the end.
CL_BOOL ClEnumNextObjectText(ClEnumTextHandle handle, char* buffer, int size);
void ClEndEnumObjectsText(ClEnumTextHandle handle);

CL_BOOL LIMNORABeginEnumObjectsText(S32 x, S32 y, double radius, double metresPerPixel, ClEnumTextHandle* handle);
CL_BOOL LIMNORAEnumNextObjectText(ClEnumTextHandle handle, char* buffer, int maxChars);
void LIMNORAEndEnumObjectsText(ClEnumTextHandle handle);
