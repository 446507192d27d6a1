// Image copy, scaling and rectangle clipping.
//
// Positions through the source carry 18 fraction bits. They are kept in 64
// bits: a 32-bit step (size << 18) would overflow past 8191 pixels, and
// inside that limit the results are the same.
#include <string.h>

#include <algorithm>

#include "source/imagery/itl_image.h"
#include "source/imagery/itl_pixel.h"
#include "source/lsvc/lsvc.h"

namespace {

constexpr int FRACTION_BITS = 18;
constexpr S64 ONE = (S64)1 << FRACTION_BITS;

U8 s_aWeights[64][4];

// x scaled by the 14.18 ratio r, rounded half up.
int nScale(int x, S64 r) {
  if (r == ONE) return x;
  return (int)((((S64)x * r >> 17) + 1) >> 1);
}

// One direction of the clipping: the rectangle a (position *pa, size *pn)
// against an image of size limit, the other rectangle b following it at
// the ratio r = b / a. false when nothing is left.
bool bClip(int* pa, int* pn, int* pb, int* pm, int limit) {
  const S64 r = ((S64)*pm << FRACTION_BITS) / *pn;
  if (*pa < 0) {
    *pn += *pa;
    if (*pn < 1) return false;
    const int c = nScale(-*pa, r);
    *pb += c;
    *pm -= c;
    if (*pm < 1) return false;
    *pa = 0;
  }
  if ((S64)*pa + *pn > limit) {
    *pn = limit - *pa;
    if (*pn < 1) return false;
    *pm = nScale(*pn, r);
    // A rectangle cut to nothing by the rounding draws nothing (and leaves
    // no zero size to divide by).
    if (*pm < 1) return false;
  }
  return true;
}

// The source position of destination pixel j of n, for a source of m
// pixels: j·m/n exactly, cut down to FRACTION_BITS. Adding a step cut down
// once would fall short more with every pixel, and skip the source pixel
// a destination pixel lands on exactly (a one-pixel line lost).
struct CStep {
  S64 pos = 0, quotient, remainder, rest = 0, n;
  int j = 0;
  CStep(int m, int count)
      : quotient(((S64)m << FRACTION_BITS) / count), remainder(((S64)m << FRACTION_BITS) % count), n(count) {}
  void vNext() {
    j++, pos += quotient, rest += remainder;
    if (rest >= n) pos++, rest -= n;
  }
};

bool bUsable(const ItlImage* image) {
  return image != nullptr && image->data != nullptr && image->width > 0 && image->height > 0;
}

template <int S, int D>
int nCopyNear(const ItlImage* src, ItlImage* dst, ItlRect* sr, ItlRect* dr) {
  if (!bUsable(src) || !bUsable(dst) || !itlCheckRects(src, dst, sr, dr)) return 0;
  CStep stepY(sr->height, dr->height);
  for (int i = 0; i < dr->height; i++, stepY.vNext()) {
    const U8* row = itl::pPixel(src, sr->left, sr->top + (int)(stepY.pos >> FRACTION_BITS));
    U8* out = itl::pPixel(dst, dr->left, dr->top + i);
    for (CStep stepX(sr->width, dr->width); stepX.j < dr->width; stepX.vNext(), out += D)
      itl::vPutNearest<S, D>(out, row + (size_t)(stepX.pos >> FRACTION_BITS) * S);
  }
  return 1;
}

template <int S, int D>
int nCopyLinear(const ItlImage* src, ItlImage* dst, ItlRect* sr, ItlRect* dr) {
  if (!bUsable(src) || !bUsable(dst) || !itlCheckRects(src, dst, sr, dr)) return 0;
  const ptrdiff_t rowBytes = (ptrdiff_t)src->width * S;
  CStep stepY(sr->height, dr->height);
  for (int i = 0; i < dr->height; i++, stepY.vNext()) {
    const S64 posY = stepY.pos;
    const int y = sr->top + (int)(posY >> FRACTION_BITS);
    const int fy = y >= src->height - 1 ? 0 : (int)(posY >> 15) & 7;
    const U8* row = itl::pPixel(src, 0, y);
    U8* out = itl::pPixel(dst, dr->left, dr->top + i);
    for (CStep stepX(sr->width, dr->width); stepX.j < dr->width; stepX.vNext(), out += D) {
      const S64 posX = stepX.pos;
      const int x = sr->left + (int)(posX >> FRACTION_BITS);
      const int fx = x >= src->width - 1 ? 0 : (int)(posX >> 15) & 7;
      itl::vPutBilinear<S, D>(out, row + (size_t)x * S, S, rowBytes, s_aWeights[fy * 8 + fx]);
    }
  }
  return 1;
}

template <int S, int D>
int nCopyPlain(const ItlImage* src, ItlImage* dst, ItlRect* sr, ItlRect* dr) {
  if (!bUsable(src) || !bUsable(dst) || !itlCheckRects(src, dst, sr, dr)) return 0;
  // The rectangles are of one size when the copy chose this method; a
  // direct caller with unequal ones gets the part both hold.
  const int w = std::min(sr->width, dr->width), h = std::min(sr->height, dr->height);
  for (int i = 0; i < h; i++) {
    const U8* in = itl::pPixel(src, sr->left, sr->top + i);
    U8* out = itl::pPixel(dst, dr->left, dr->top + i);
    if constexpr (S == D) {
      memcpy(out, in, (size_t)w * S);
    } else {
      for (int j = 0; j < w; j++, in += S, out += D) itl::vPutNearest<S, D>(out, in);
    }
  }
  return 1;
}

}  // namespace

void itlInit(void) {
  for (int fy = 0; fy < 8; fy++) {
    for (int fx = 0; fx < 8; fx++) {
      U8* w = s_aWeights[fy * 8 + fx];
      const int tl = (8 - fx) * (8 - fy), tr = fx * (8 - fy), bl = (8 - fx) * fy, br = fx * fy;
      // Both fractions odd: all four products are odd; the top-left and
      // bottom-right halves round up, the others down, so they add to 32.
      const int up = (fx & fy & 1) != 0 ? 1 : 0;
      w[0] = (U8)((tl + up) / 2);
      w[1] = (U8)(tr / 2);
      w[2] = (U8)(bl / 2);
      w[3] = (U8)((br + up) / 2);
    }
  }
}

const U8* itlBilinearWeights(int fx, int fy) { return s_aWeights[(fy & 7) * 8 + (fx & 7)]; }

int itlCheckRects(const ItlImage* src, const ItlImage* dst, ItlRect* sr, ItlRect* dr) {
  if (sr->width < 1 || sr->height < 1 || dr->width < 1 || dr->height < 1) return 0;
  if (!bClip(&sr->left, &sr->width, &dr->left, &dr->width, src->width)) return 0;
  if (!bClip(&sr->top, &sr->height, &dr->top, &dr->height, src->height)) return 0;
  if (!bClip(&dr->left, &dr->width, &sr->left, &sr->width, dst->width)) return 0;
  if (!bClip(&dr->top, &dr->height, &sr->top, &sr->height, dst->height)) return 0;
  return 1;
}

int itlRectIntersect(const ItlRect* a, const ItlRect* b, ItlRect* out) {
  const int left = std::max(a->left, b->left), top = std::max(a->top, b->top);
  const S64 right = std::min((S64)a->left + a->width, (S64)b->left + b->width);
  const S64 bottom = std::min((S64)a->top + a->height, (S64)b->top + b->height);
  out->left = left;
  out->top = top;
  out->width = (int)std::max<S64>(right - left, -1);
  out->height = (int)std::max<S64>(bottom - top, -1);
  return out->width >= 1 && out->height >= 1 ? 1 : 0;
}

ItlRect* itlSetRect(ItlRect* rect, int left, int top, int width, int height) {
  *rect = ItlRect{left, top, width, height};
  return rect;
}

int itlAllocateImage(ItlImage* image, int width, int height, int depth, int clear) {
  image->width = width;
  image->height = height;
  image->depth = depth;
  image->data = nullptr;
  const S64 size = (S64)width * height * depth;
  image->imageSize = size > 0 && size <= 0x7fffffff ? (unsigned)size : 0;
  if (image->imageSize == 0) return 0;
  // Never waits and never ends the program: a request the memory service
  // cannot serve is a failure the caller reports.
  image->data = static_cast<U8*>(H_MEMORY_pvMallocNoWait(image->imageSize));
  if (image->data != nullptr && clear != 0) memset(image->data, 0, image->imageSize);
  return image->data != nullptr ? 1 : 0;
}

void itlDeallocateImage(ItlImage* image) {
  if (image->data == nullptr) return;
  H_MEMORY_vFree(image->data);
  image->data = nullptr;
  image->imageSize = 0;
}

int itlCopyImage_24to24Near(const ItlImage* s, ItlImage* d, ItlRect* sr, ItlRect* dr) {
  return nCopyNear<3, 3>(s, d, sr, dr);
}
int itlCopyImage_24to24Linear(const ItlImage* s, ItlImage* d, ItlRect* sr, ItlRect* dr) {
  return nCopyLinear<3, 3>(s, d, sr, dr);
}
int itlCopyImage_24to24(const ItlImage* s, ItlImage* d, ItlRect* sr, ItlRect* dr) {
  return nCopyPlain<3, 3>(s, d, sr, dr);
}
int itlCopyImage_24to16Near(const ItlImage* s, ItlImage* d, ItlRect* sr, ItlRect* dr) {
  return nCopyNear<3, 2>(s, d, sr, dr);
}
int itlCopyImage_24to16Linear(const ItlImage* s, ItlImage* d, ItlRect* sr, ItlRect* dr) {
  return nCopyLinear<3, 2>(s, d, sr, dr);
}
int itlCopyImage_24to16(const ItlImage* s, ItlImage* d, ItlRect* sr, ItlRect* dr) {
  return nCopyPlain<3, 2>(s, d, sr, dr);
}
int itlCopyImage_16to16Near(const ItlImage* s, ItlImage* d, ItlRect* sr, ItlRect* dr) {
  return nCopyNear<2, 2>(s, d, sr, dr);
}
int itlCopyImage_16to16Linear(const ItlImage* s, ItlImage* d, ItlRect* sr, ItlRect* dr) {
  return nCopyLinear<2, 2>(s, d, sr, dr);
}
int itlCopyImage_16to16(const ItlImage* s, ItlImage* d, ItlRect* sr, ItlRect* dr) {
  return nCopyPlain<2, 2>(s, d, sr, dr);
}

int itlCopyImage(const ItlImage* src, ItlImage* dst, const ItlRect* srcRect, const ItlRect* dstRect, int method) {
  if (src == nullptr || dst == nullptr) return 0;
  ItlRect sr = srcRect != nullptr ? *srcRect : ItlRect{0, 0, src->width, src->height};
  ItlRect dr = dstRect != nullptr ? *dstRect : ItlRect{0, 0, dst->width, dst->height};
  if (sr.width == dr.width && sr.height == dr.height) method = ITL_PLAIN;
  const int key = method | (src->depth << 16) | (dst->depth << 8);
  switch (key) {
    case ITL_NEAREST | 3 << 16 | 3 << 8: return itlCopyImage_24to24Near(src, dst, &sr, &dr);
    case ITL_BILINEAR | 3 << 16 | 3 << 8: return itlCopyImage_24to24Linear(src, dst, &sr, &dr);
    case ITL_PLAIN | 3 << 16 | 3 << 8: return itlCopyImage_24to24(src, dst, &sr, &dr);
    case ITL_NEAREST | 3 << 16 | 2 << 8: return itlCopyImage_24to16Near(src, dst, &sr, &dr);
    case ITL_BILINEAR | 3 << 16 | 2 << 8: return itlCopyImage_24to16Linear(src, dst, &sr, &dr);
    case ITL_PLAIN | 3 << 16 | 2 << 8: return itlCopyImage_24to16(src, dst, &sr, &dr);
    case ITL_NEAREST | 2 << 16 | 2 << 8: return itlCopyImage_16to16Near(src, dst, &sr, &dr);
    case ITL_BILINEAR | 2 << 16 | 2 << 8: return itlCopyImage_16to16Linear(src, dst, &sr, &dr);
    case ITL_PLAIN | 2 << 16 | 2 << 8: return itlCopyImage_16to16(src, dst, &sr, &dr);
    default: return 0;
  }
}
