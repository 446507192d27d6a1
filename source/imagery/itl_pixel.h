// Pixel access of the copy library, specialised per depth pair so that the
// inner loops carry no branch on the format (private to source/imagery).
#pragma once

#include <string.h>

#include "source/imagery/itl_image.h"

namespace itl {

// Three channels in the precision of the result: 8-bit R, G, B for a 24-bit
// destination, 5-6-5 for a 16-bit one.
struct Channels {
  unsigned r, g, b;
};

template <int SrcDepth, int DstDepth>
struct Conv;

template <>
struct Conv<3, 3> {
  static Channels fetch(const U8* p) { return {p[0], p[1], p[2]}; }
  static void store(U8* q, Channels c) {
    q[0] = (U8)c.r;
    q[1] = (U8)c.g;
    q[2] = (U8)c.b;
  }
};

inline void vStore565(U8* q, Channels c) {
  const U16 v = (U16)((c.r << 11) | (c.g << 5) | c.b);
  memcpy(q, &v, 2);
}

template <>
struct Conv<3, 2> {
  static Channels fetch(const U8* p) { return {(unsigned)p[0] >> 3, (unsigned)p[1] >> 2, (unsigned)p[2] >> 3}; }
  static void store(U8* q, Channels c) { vStore565(q, c); }
};

template <>
struct Conv<2, 2> {
  static Channels fetch(const U8* p) {
    U16 v;
    memcpy(&v, p, 2);
    return {(unsigned)v >> 11, ((unsigned)v >> 5) & 63u, (unsigned)v & 31u};
  }
  static void store(U8* q, Channels c) { vStore565(q, c); }
};

// One source pixel written as it is (equal depths) or converted.
template <int S, int D>
inline void vPutNearest(U8* q, const U8* p) {
  if constexpr (S == D) memcpy(q, p, S);
  else Conv<S, D>::store(q, Conv<S, D>::fetch(p));
}

// The weighted sum of the pixel p, its right neighbour (dx bytes on), the
// one below (dy bytes on) and the one below right, with the weights w.
// A neighbour of weight 0 is not read.
template <int S, int D>
inline void vPutBilinear(U8* q, const U8* p, ptrdiff_t dx, ptrdiff_t dy, const U8* w) {
  const Channels tl = Conv<S, D>::fetch(p);
  const Channels tr = w[1] != 0 ? Conv<S, D>::fetch(p + dx) : tl;
  const Channels bl = w[2] != 0 ? Conv<S, D>::fetch(p + dy) : tl;
  const Channels br = w[3] != 0 ? Conv<S, D>::fetch(p + dx + dy) : tl;
  Conv<S, D>::store(q, {(w[0] * tl.r + w[1] * tr.r + w[2] * bl.r + w[3] * br.r) >> 5,
                        (w[0] * tl.g + w[1] * tr.g + w[2] * bl.g + w[3] * br.g) >> 5,
                        (w[0] * tl.b + w[1] * tr.b + w[2] * bl.b + w[3] * br.b) >> 5});
}

inline U8* pPixel(const ItlImage* image, int x, int y) {
  return image->data + ((size_t)y * (size_t)image->width + (size_t)x) * (size_t)image->depth;
}

}  // namespace itl
