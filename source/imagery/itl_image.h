// The image copy library: images and rectangles in memory, copies with
// scaling, clipping and pixel conversion, rotation and free 2 x 2
// transformation. Integer fixed point throughout; the only state is the
// bilinear weight table that itlInit builds.
#pragma once

#include "source/base/types.h"

// An image in memory. Rows run downward with no gap between them: row y
// starts at data + y * width * depth. depth 3: bytes R, G, B; depth 2: one
// 16-bit RGB 5-6-5 value (red in bits 11-15, green 5-10, blue 0-4).
// Drawing-library bitmaps run y upward: callers pass tops counted from the
// top row.
struct ItlImage {
  U8* data;
  int width;
  int height;
  int depth;
  unsigned imageSize;  // width * height * depth
};

struct ItlRect {
  int left;
  int top;
  int width;
  int height;
};

// The statuses of the image toolkit and its readers: 0 or one of these.
constexpr int IIT_ERR_NO_MEMORY = -1;
constexpr int IIT_ERR_FILE = -2;            // cannot be opened or read; not a valid TPG
constexpr int IIT_ERR_UNKNOWN_TYPE = -3;    // unrecognised extension
constexpr int IIT_ERR_NOT_STARTED = -6;     // TPG decoder without open file
constexpr int IIT_ERR_BAD_ARGUMENT = -8;
constexpr int IIT_ERR_NOT_TPG = -9;         // not a TPG file, or an older version
constexpr int IIT_ERR_DECODE = -11;         // cannot be decoded or described
constexpr int IIT_ERR_NO_KEY = -14;
constexpr int IIT_ERR_TOO_LARGE = -17;      // does not fit the load buffer
constexpr int IIT_ERR_NOT_DRAWN = -18;
constexpr int IIT_ERR_JPEG = -20;           // JPEG file or tile that cannot be read
constexpr int IIT_ERR_SEEK = -26;           // seek or read in a file failed

// Interpolation methods.
constexpr int ITL_NEAREST = 0;
constexpr int ITL_BILINEAR = 1;
constexpr int ITL_PLAIN = 2;

// Builds the bilinear weight table: 64 entries {top-left, top-right,
// bottom-left, bottom-right}, entry fy * 8 + fx for fractions in eighths,
// each adding up to 32.
void itlInit(void);
// The four weights of entry fy * 8 + fx (itlInit first).
const U8* itlBilinearWeights(int fx, int fy);

// Copies srcRect of src scaled into dstRect of dst (null: the whole image)
// by the method; equal sizes copy plainly whatever the method. Depth pairs
// 3->3, 3->2 and 2->2; any other pair or method draws nothing. The result
// carries no meaning.
int itlCopyImage(const ItlImage* src, ItlImage* dst, const ItlRect* srcRect, const ItlRect* dstRect, int method);
int itlCopyImage_24to24Near(const ItlImage* src, ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
int itlCopyImage_24to24Linear(const ItlImage* src, ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
int itlCopyImage_24to24(const ItlImage* src, ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
int itlCopyImage_24to16Near(const ItlImage* src, ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
int itlCopyImage_24to16Linear(const ItlImage* src, ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
int itlCopyImage_24to16(const ItlImage* src, ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
int itlCopyImage_16to16Near(const ItlImage* src, ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
int itlCopyImage_16to16Linear(const ItlImage* src, ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
int itlCopyImage_16to16(const ItlImage* src, ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);

// Clips both rectangles in place against the images, keeping their ratio;
// 1 when something is left to draw, else 0.
int itlCheckRects(const ItlImage* src, const ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
// out = the overlap of a and b; 1 when it is at least one pixel each way.
int itlRectIntersect(const ItlRect* a, const ItlRect* b, ItlRect* out);
ItlRect* itlSetRect(ItlRect* rect, int left, int top, int width, int height);
// Takes width * height * depth bytes from the memory service (cleared when
// clear is not 0); 1 when the image has its pixels, 0 when memory is short.
int itlAllocateImage(ItlImage* image, int width, int height, int depth, int clear);
void itlDeallocateImage(ItlImage* image);

// One 24-bit pixel as RGB 5-6-5, low bits dropped.
inline U16 itlPack565(U8 r, U8 g, U8 b) {
  return (U16)(((unsigned)(r >> 3) << 11) | ((unsigned)(g >> 2) << 5) | (unsigned)(b >> 3));
}

// Draws src turned by angle degrees about (srcCx, srcCy) into dst about
// (dstCx, dstCy); a positive angle turns the picture counter-clockwise on
// the destination (rows downward). Nearest or bilinear; destination pixels
// whose source lies outside src keep their values.
void itlRotateImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy, float angle,
                    int method);
// Rotation with a magnification of scaleX, scaleY.
void itlScaleRotateImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy,
                         float scaleX, float scaleY, float angle, int method);
// m = {m0, m1, m2, m3}: the destination offset (dx, dy) from the destination
// centre takes the source pixel at offset (m0 dx + m1 dy, m2 dx + m3 dy)
// from the source centre.
void itlTransformImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy, const float* m,
                       int method);
