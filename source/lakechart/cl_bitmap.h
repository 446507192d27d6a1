// 8-bit indexed images of the lake charts (row 0 at the bottom), the
// stretch that copies a tile of another palette into an image while merging
// the palettes, the turned copy into the caller's bitmap, and the reader of
// 8-bit bitmap files.
#pragma once

#include "source/base/types.h"
#include "source/lakechart/cl_chart.h"

struct BmImage {
  ClPalette palette;
  S32 width, height;
  U8* pixels;
};

void BmInit(BmImage* image);
CL_BOOL BmIsValid(const BmImage* image);
CL_BOOL BmCreate(BmImage* image, S32 width, S32 height, const ClPalette* palette);
void BmDestroy(BmImage* image);
void BmClear(BmImage* image, U8 index);
ClError BmLoad(BmImage* image, const char* path);
// Copies the image turned by rotation degrees about (cx, cy) into the
// destination (row 0 at the bottom); pixels whose source lies outside the
// image keep their value.
void BmRotateCopy(const BmImage* image, S32 cx, S32 cy, S32 rotation, U8* destination, S32 width, S32 height);

// Rectangles by top-left corner (y down) and size; source palette entries
// blue, green, red, reserved; transparent colour blue, green, red.
int TransparentStretchXJBits(BmImage* destination, S32 dx, S32 dy, S32 dw, S32 dh, S32 sx, S32 sy, S32 sw, S32 sh,
                             const U8* pixels, S32 sourceHeight, S32 sourceWidth, int paletteSize,
                             const U8 (*palette)[4], bool transparent, const U8* transparentColour);
int StretchXJBits(ClInstanceHandle instance, S32 dx, S32 dy, S32 dw, S32 dh, S32 sx, S32 sy, S32 sw, S32 sh,
                  const U8* pixels, S32 sourceHeight, S32 sourceWidth, int paletteSize, const U8 (*palette)[4]);
