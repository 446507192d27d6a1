// Image rotation and free 2 x 2 transformation. Every destination pixel
// takes the source pixel that maps onto it; two accumulators follow the
// source offset with one addition each per pixel.
#include <math.h>

#include "source/imagery/itl_image.h"
#include "source/imagery/itl_pixel.h"

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// The fixed-point map of one draw: the source offset of the destination
// offset (dx, dy) is (ux dx + uy dy, vx dx + vy dy) with `bits` fraction
// bits. Nearest sampling rounds half up; `lastInside` is 1 when a nearest
// pixel may come from the last column and row (rotation), 0 when it may
// not (transformation, and every bilinear draw).
struct Map {
  S64 ux, uy, vx, vy;
  int bits;
  int lastInside;
};

template <int S, int D, bool Bilinear>
void vDraw(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy, const Map& m) {
  const int limitX = Bilinear || m.lastInside == 0 ? src->width - 1 : src->width;
  const int limitY = Bilinear || m.lastInside == 0 ? src->height - 1 : src->height;
  const ptrdiff_t rowBytes = (ptrdiff_t)src->width * S;
  const int fracShift = m.bits - 3;
  // The top-left destination pixel.
  S64 rowU = m.ux * -dstCx + m.uy * -dstCy, rowV = m.vx * -dstCx + m.vy * -dstCy;
  for (int y = 0; y < dst->height; y++, rowU += m.uy, rowV += m.vy) {
    U8* out = itl::pPixel(dst, 0, y);
    S64 u = rowU, v = rowV;
    for (int x = 0; x < dst->width; x++, u += m.ux, v += m.vx, out += D) {
      if constexpr (Bilinear) {
        const S64 sx = srcCx + (u >> m.bits), sy = srcCy + (v >> m.bits);
        if (sx < 0 || sx >= limitX || sy < 0 || sy >= limitY) continue;
        const int fx = (int)(u >> fracShift) & 7, fy = (int)(v >> fracShift) & 7;
        itl::vPutBilinear<S, D>(out, itl::pPixel(src, (int)sx, (int)sy), S, rowBytes, itlBilinearWeights(fx, fy));
      } else {
        const S64 sx = srcCx + (((u >> (m.bits - 1)) + 1) >> 1), sy = srcCy + (((v >> (m.bits - 1)) + 1) >> 1);
        if (sx < 0 || sx >= limitX || sy < 0 || sy >= limitY) continue;
        itl::vPutNearest<S, D>(out, itl::pPixel(src, (int)sx, (int)sy));
      }
    }
  }
}

void vDispatch(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy, const Map& m,
               int method) {
  if (src == nullptr || dst == nullptr || src->data == nullptr || dst->data == nullptr || src->width < 1 ||
      src->height < 1)
    return;
  switch (method | (src->depth << 16) | (dst->depth << 8)) {
    case ITL_NEAREST | 3 << 16 | 3 << 8: return vDraw<3, 3, false>(src, dst, srcCx, srcCy, dstCx, dstCy, m);
    case ITL_BILINEAR | 3 << 16 | 3 << 8: return vDraw<3, 3, true>(src, dst, srcCx, srcCy, dstCx, dstCy, m);
    case ITL_NEAREST | 3 << 16 | 2 << 8: return vDraw<3, 2, false>(src, dst, srcCx, srcCy, dstCx, dstCy, m);
    case ITL_BILINEAR | 3 << 16 | 2 << 8: return vDraw<3, 2, true>(src, dst, srcCx, srcCy, dstCx, dstCy, m);
    case ITL_NEAREST | 2 << 16 | 2 << 8: return vDraw<2, 2, false>(src, dst, srcCx, srcCy, dstCx, dstCy, m);
    case ITL_BILINEAR | 2 << 16 | 2 << 8: return vDraw<2, 2, true>(src, dst, srcCx, srcCy, dstCx, dstCy, m);
    default: return;
  }
}

// A coefficient with `bits` fraction bits: scaled by 2^(bits + 1), cut
// toward zero, then halved rounding up.
S64 s64Fixed(double value, int bits) { return (S64)((((S64)trunc(value * (double)(1 << (bits + 1)))) + 1) >> 1); }

}  // namespace

void itlRotateImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy, float angle,
                    int method) {
  const float a = angle * DEGREES_TO_RADIANS;
  const S64 c = s64Fixed(cos((double)a), 12), s = s64Fixed(sin((double)a), 12);
  vDispatch(src, dst, srcCx, srcCy, dstCx, dstCy, Map{c, -s, s, c, 12, 1}, method);
}

void itlTransformImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy, const float* m,
                       int method) {
  if (m == nullptr) return;
  // A coefficient beyond any picture's size maps everything outside.
  for (int i = 0; i < 4; i++)
    if (!(fabsf(m[i]) <= 65536.0f)) return;
  // The products in single precision, as the coefficients are given.
  const Map map{(S64)(((S64)truncf(m[0] * 32768.0f) + 1) >> 1), (S64)(((S64)truncf(m[1] * 32768.0f) + 1) >> 1),
                (S64)(((S64)truncf(m[2] * 32768.0f) + 1) >> 1), (S64)(((S64)truncf(m[3] * 32768.0f) + 1) >> 1), 14,
                0};
  vDispatch(src, dst, srcCx, srcCy, dstCx, dstCy, map, method);
}

void itlScaleRotateImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy,
                         float scaleX, float scaleY, float angle, int method) {
  if (scaleX == 0.0f || scaleY == 0.0f) return;
  const float a = angle * DEGREES_TO_RADIANS;
  const float c = cosf(a), s = sinf(a);
  const float m[4] = {c / scaleX, -s / scaleX, s / scaleY, c / scaleY};
  itlTransformImage(src, dst, srcCx, srcCy, dstCx, dstCy, m, method);
}
