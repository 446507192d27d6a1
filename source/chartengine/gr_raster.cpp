// Raster primitives. Every pixel goes through the raster operation of the
// context; clipped operations test each pixel they write against the clip
// rectangle, so nothing outside it ever changes.
#include "source/chartengine/gr_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct CircleTables {
  double c[200], s[200];
  CircleTables() {
    for (int k = 0; k < 200; ++k) {
      c[k] = std::cos(2 * kPi * k / 200);
      s[k] = std::sin(2 * kPi * k / 200);
    }
  }
};
const CircleTables s_circle;

int iSign(S64 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// One clipped pixel; FALSE when it lay outside.
bool bClippedPixel(GR_CONTEXT* gc, SINT x, SINT row) {
  if (!gr_InClip(gc, x, row)) return false;
  gf_PutPixel(gc, x, row);
  return true;
}

// A line pixel: tested against the clip rectangle when the line is clipped
// (the clipper's truncated ends keep the walk inside; the test is the
// guarantee), written as it is otherwise.
inline void vLinePixel(GR_CONTEXT* gc, SINT x, SINT row, SINT clip) {
  if (clip == 0 || gr_InClip(gc, x, row)) gf_PutPixel(gc, x, row);
}

// The 32-bit pattern of a span word: the colour in both halves.
U32 u32Doubled(GL_COLOUR c) { return (c & 0xFFFFu) | ((c & 0xFFFFu) << 16); }

void vWordOp(U32* w, U32 mask, U32 c2, UCHAR mode) { gf_SetMasked(w, mask, c2, mode); }

// Columns a to b (a <= b) of one row, a word at a time.
void vSpan(GR_CONTEXT* gc, SINT a, SINT b, SINT row) {
  if (a > b) return;
  U32* rowp = gc->vsptr + (size_t)row * gc->scrdim.rowsize;
  const U32 c2 = u32Doubled(gc->colour);
  const UCHAR mode = gc->mode;
  SINT wa = a >> 1, wb = b >> 1;
  U32 first = (a & 1) ? 0xFFFF0000u : 0xFFFFFFFFu;
  U32 last = (b & 1) ? 0xFFFFFFFFu : 0x0000FFFFu;
  if (wa == wb) {
    vWordOp(rowp + wa, first & last, c2, mode);
    return;
  }
  vWordOp(rowp + wa, first, c2, mode);
  U32* w = rowp + wa + 1;
  U32* end = rowp + wb;
  switch (mode) {
    case GR_MODE_COPY:
      for (; w < end; ++w) *w = c2;
      break;
    case GR_MODE_AND:
      for (; w < end; ++w) *w &= c2;
      break;
    case GR_MODE_OR:
      for (; w < end; ++w) *w |= c2;
      break;
    case GR_MODE_XOR:
      for (; w < end; ++w) *w ^= c2;
      break;
    default: break;
  }
  vWordOp(rowp + wb, last, c2, mode);
}

// The Bresenham walk of a line between P0 and P1 (buffer coordinates);
// visit(x, row, stepX, stepRow) for P0 (when first) and every pixel stepped
// to before P1. A tie steps the minor coordinate.
template <typename Visit>
void vBresenham(SINT x0, SINT r0, SINT x1, SINT r1, bool first, Visit visit) {
  const S64 dx = std::llabs((S64)x1 - x0), dy = std::llabs((S64)r1 - r0);
  const SINT sx = iSign((S64)x1 - x0), sy = iSign((S64)r1 - r0);
  SINT x = x0, r = r0;
  if (first) visit(x, r, 0, 0);
  if (dx >= dy) {
    S64 e = 2 * dy - dx;
    for (S64 i = 1; i < dx; ++i) {
      SINT stepR = 0;
      if (e >= 0) {
        r += sy;
        stepR = sy;
        e += 2 * dy - 2 * dx;
      } else {
        e += 2 * dy;
      }
      x += sx;
      visit(x, r, sx, stepR);
    }
  } else {
    S64 e = 2 * dx - dy;
    for (S64 i = 1; i < dy; ++i) {
      SINT stepX = 0;
      if (e >= 0) {
        x += sx;
        stepX = sx;
        e += 2 * dx - 2 * dy;
      } else {
        e += 2 * dx;
      }
      r += sy;
      visit(x, r, stepX, sy);
    }
  }
}

}  // namespace


// ---------------------------------------------------------------- spans
void gf_HorLine(GR_CONTEXT* gc, SINT x, SINT row, SINT length) {
  if (length == 0) return;
  if (length > 0)
    vSpan(gc, x, x + length - 1, row);
  else
    vSpan(gc, x + length + 1, x, row);
}

void gf_VertLine(GR_CONTEXT* gc, SINT x, SINT row, SINT length) {
  if (length == 0) return;
  SINT a = length > 0 ? row : row + length + 1;
  SINT b = length > 0 ? row + length - 1 : row;
  for (SINT r = a; r <= b; ++r) gf_PutPixel(gc, x, r);
}

void gf_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT row, SINT widthLess1, SINT heightLess1) {
  for (SINT r = row; r <= row + heightLess1; ++r) vSpan(gc, x, x + widthLess1, r);
}

// ---------------------------------------------------------------- pattern
SINT gf_CheckPattern(GR_CONTEXT* gc) {
  PATTERNATTRIB& p = gc->ptrnattrib;
  if (p.status == 0) return 1;
  const UCHAR zx = p.zx == 0 ? 1 : p.zx;  // a zoom of 0 counts as 1
  p.zxcounter = (UCHAR)((p.zxcounter + 1) % zx);
  if (p.zxcounter == 0) {
    p.curbit = (UCHAR)((p.curbit + 1) % 8);
    if (p.curbit == 0) {
      p.curbyte = (UCHAR)(p.curbyte + 1);
      if (p.curbyte >= p.bytes) p.curbyte = 0;
    }
  }
  if (p.ptr == nullptr || p.bytes <= 0) return 0;
  return (p.ptr[p.curbyte] >> p.curbit) & 1;
}

// ---------------------------------------------------------------- pixels
ERRORCODE gf_PutBrushPixel(GR_CONTEXT* gc, SINT x, SINT row, SINT stepX, SINT stepRow) {
  const SINT r = gc->PixelSize - 1;
  bool clipped = false;
  auto put = [&](SINT px, SINT pr) {
    if (!bClippedPixel(gc, px, pr)) clipped = true;
  };
  if (x == gc->cp.px && row == gc->cp.py) {
    for (SINT j = row - r; j <= row + r; ++j)
      for (SINT i = x - r; i <= x + r; ++i) put(i, j);
  } else {
    if (stepX != 0)
      for (SINT j = row - r; j <= row + r; ++j) put(x + stepX * r, j);
    if (stepRow != 0)
      for (SINT i = x - r; i <= x + r; ++i)
        if (stepX == 0 || i != x + stepX * r) put(i, row + stepRow * r);
  }
  return clipped ? GR_STATUS_CLIPPED : GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetPixel(GR_CONTEXT* gc, SINT x, SINT y) {
  const SINT row = gc->pixdim.ph - 1 - y;
  gc->cp = PIXELPOS{x, row};
  if (!gr_InClip(gc, x, row)) return GR_STATUS_CLIPPED;
  if (gf_CheckPattern(gc) == 0) return GR_STATUS_SUCCESS;
  if (gc->DrTool == BRUSH && gc->PixelSize > 1) {
    gf_PutBrushPixel(gc, x, row, 0, 0);
  } else {
    gf_PutPixel(gc, x, row);
  }
  return GR_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- clipping
ERRORCODE gf_ClipLine(const GR_CONTEXT* gc, SINT* px0, SINT* pr0, SINT* px1, SINT* pr1, SINT* drawLast,
                      SINT* skipFirst) {
  const double xmin = gc->cliporig.px, xmax = gc->cliplim.px;
  const double rmin = gc->cliporig.py, rmax = gc->cliplim.py;
  const SINT x0 = *px0, r0 = *pr0, x1 = *px1, r1 = *pr1;
  auto inside = [&](SINT x, SINT r) { return gr_InClip(gc, x, r); };
  *drawLast = 0;
  *skipFirst = 0;
  const bool in0 = inside(x0, r0), in1 = inside(x1, r1);
  if (in0 && in1) return GR_STATUS_SUCCESS;

  // Crossing with edge e (0 top, 1 bottom, 2 left, 3 right); FALSE when
  // the line runs along it or the crossing is beyond the rectangle.
  auto crossing = [&](int e, double* cx, double* cr) {
    if (e < 2) {
      if (r1 == r0) return false;
      const double row = e == 0 ? rmin : rmax;
      *cr = row;
      *cx = x0 + (double)(x1 - x0) / (double)(r1 - r0) * (row - r0);
      return *cx >= xmin && *cx <= xmax;
    }
    if (x1 == x0) return false;
    const double col = e == 2 ? xmin : xmax;
    *cx = col;
    *cr = r0 + (double)(r1 - r0) / (double)(x1 - x0) * (col - x0);
    return *cr >= rmin && *cr <= rmax;
  };

  if (!in0 && !in1) {
    *drawLast = 1;
    if ((x0 < xmin && x1 < xmin) || (x0 > xmax && x1 > xmax) || (r0 < rmin && r1 < rmin) ||
        (r0 > rmax && r1 > rmax))
      return GR_STATUS_CLIPPED;
    if (x0 == x1) {
      *pr0 = (SINT)rmin;
      *pr1 = (SINT)rmax;
      return GR_STATUS_SUCCESS;
    }
    if (r0 == r1) {
      *px0 = (SINT)xmin;
      *px1 = (SINT)xmax;
      return GR_STATUS_SUCCESS;
    }
    double pts[2][2];
    int found = 0;
    for (int e = 0; e < 4 && found < 2; ++e) {
      double cx, cr;
      if (crossing(e, &cx, &cr)) {
        pts[found][0] = cx;
        pts[found][1] = cr;
        ++found;
      }
    }
    if (found < 2) return GR_STATUS_CLIPPED;
    *px0 = (SINT)pts[0][0];
    *pr0 = (SINT)pts[0][1];
    *px1 = (SINT)pts[1][0];
    *pr1 = (SINT)pts[1][1];
    return GR_STATUS_SUCCESS;
  }

  // Exactly one end inside.
  const SINT ox = in0 ? x1 : x0, orow = in0 ? r1 : r0;  // the outside end
  const SINT ix = in0 ? x0 : x1, irow = in0 ? r0 : r1;  // the inside end
  if (x0 == x1 || r0 == r1) {
    SINT cx = ox, cr = orow;
    if (x0 == x1)
      cr = orow < rmin ? (SINT)rmin : (SINT)rmax;
    else
      cx = ox < xmin ? (SINT)xmin : (SINT)xmax;
    *drawLast = 1;
    if (in0) {
      *px1 = cx;
      *pr1 = cr;
      return GR_STATUS_SUCCESS;
    }
    // The given end is not drawn: start one pixel past it, toward the edge.
    SINT sx = iSign((S64)cx - ix), sr = iSign((S64)cr - irow);
    SINT nx = ix + sx, nr = irow + sr;
    if (!inside(nx, nr)) return GR_STATUS_CLIPPED;
    *px0 = nx;
    *pr0 = nr;
    *px1 = cx;
    *pr1 = cr;
    return GR_STATUS_SUCCESS;
  }
  const bool passes[4] = {orow < rmin, orow > rmax, ox < xmin, ox > xmax};
  for (int e = 0; e < 4; ++e) {
    double cx, cr;
    if (!passes[e] || !crossing(e, &cx, &cr)) continue;
    *drawLast = 1;
    if (!in0) *skipFirst = 1;
    *px0 = ix;
    *pr0 = irow;
    *px1 = (SINT)cx;
    *pr1 = (SINT)cr;
    return GR_STATUS_SUCCESS;
  }
  return GR_STATUS_CLIPPED;
}

// ---------------------------------------------------------------- lines
namespace {

// The common walk of the solid and the patterned line; pattern asks the
// pattern before each pixel but the draw-last one.
ERRORCODE eStraightLine(GR_CONTEXT* gc, SINT x0, SINT r0, SINT x1, SINT r1, SINT clip, bool pattern) {
  gc->cp = PIXELPOS{x1, r1};
  if (std::abs(x1 - x0) <= 1 && std::abs(r1 - r0) <= 1) {
    if (pattern && gf_CheckPattern(gc) == 0) return GR_STATUS_CLIPPED;
    if (!gr_InClip(gc, x0, r0)) return GR_STATUS_CLIPPED;
    gf_PutPixel(gc, x0, r0);
    return GR_STATUS_SUCCESS;
  }
  SINT drawLast = 0, skipFirst = 0;
  if (clip != 0) {
    const ERRORCODE e = gf_ClipLine(gc, &x0, &r0, &x1, &r1, &drawLast, &skipFirst);
    if (e != GR_STATUS_SUCCESS) return e;
  }
  if (!pattern && r0 == r1 && skipFirst == 0) {
    // A horizontal run: x0 up to the column before x1, as one span.
    if (x1 != x0) {
      const SINT back = x1 - iSign((S64)x1 - x0);
      SINT a = std::min(x0, back), b = std::max(x0, back);
      bool visible = true;
      if (clip != 0) {
        a = std::max(a, gc->cliporig.px);
        b = std::min(b, gc->cliplim.px);
        visible = r0 >= gc->cliporig.py && r0 <= gc->cliplim.py;
      }
      if (visible) vSpan(gc, a, b, r0);
    }
  } else {
    vBresenham(x0, r0, x1, r1, skipFirst == 0, [&](SINT x, SINT r, SINT, SINT) {
      if (!pattern || gf_CheckPattern(gc) != 0) vLinePixel(gc, x, r, clip);
    });
  }
  if (drawLast != 0) vLinePixel(gc, x1, r1, clip);
  return GR_STATUS_SUCCESS;
}

}  // namespace

ERRORCODE gf_DrawSolidLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT clip) {
  return eStraightLine(gc, x0, row0, x1, row1, clip, false);
}

ERRORCODE gf_DrawPttrnLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT clip) {
  if (gc->ptrnattrib.type == 0 && gc->ptrnattrib.index == 255) return gf_DrawUndulatedLine(gc, x0, row0, x1, row1);
  if (gc->ptrnattrib.type == 0 && gc->ptrnattrib.index == 254) return gf_DrawCrossLine(gc, x0, row0, x1, row1, 1);
  return eStraightLine(gc, x0, row0, x1, row1, clip, true);
}

namespace {

// The brush line's pixels, written by the raster operation MODE. The line
// stamps a square of side 2r + 1 at every step of its Bresenham walk; the
// union of those squares meets each row in one run of columns (the walk
// moves at most one pixel a step, monotonically), so the line is filled a
// row at a time, each pixel once, as the stamps leave it.
// A pixel is the low half of its word for an even column: on a
// little-endian machine that is the first of the word's two 16-bit halves.
constexpr bool kHalfStores = std::endian::native == std::endian::little;
typedef U16 __attribute__((may_alias)) U16_HALF;

template <UCHAR MODE>
struct BrushSpans {
  U32* base;
  SINT stride, r;
  U32 c2;                   // the colour in both halves of a word
  U16 colour;
  S64 cx0, cx1, cr0, cr1;   // the clip rectangle
  bool clipped = false;

  // Columns lo to hi of one row, cut to the clip rectangle.
  [[gnu::always_inline]] void row(S64 lo, S64 hi, S64 row) {
    if (row < cr0 || row > cr1) {
      clipped = true;
      return;
    }
    if (lo < cx0) {
      clipped = true;
      lo = cx0;
    }
    if (hi > cx1) {
      clipped = true;
      hi = cx1;
    }
    if (lo > hi) return;
    U32* rowp = base + (size_t)row * (size_t)stride;
    if constexpr (MODE == GR_MODE_COPY && kHalfStores) {
      // A copy is plain stores of the pixels' halves: no read of a word.
      U16_HALF* h = reinterpret_cast<U16_HALF*>(rowp);
      for (S64 x = lo; x <= hi; ++x) h[x] = colour;
      return;
    }
    const S64 wa = lo >> 1, wb = hi >> 1;
    const U32 first = (lo & 1) ? 0xFFFF0000u : 0xFFFFFFFFu;
    const U32 last = (hi & 1) ? 0xFFFFFFFFu : 0x0000FFFFu;
    if (wa == wb) {
      op(rowp + wa, first & last);
      return;
    }
    op(rowp + wa, first);
    for (U32* w = rowp + wa + 1, *end = rowp + wb; w < end; ++w) {
      if constexpr (MODE == GR_MODE_COPY) *w = c2;
      else if constexpr (MODE == GR_MODE_AND) *w &= c2;
      else if constexpr (MODE == GR_MODE_OR) *w |= c2;
      else if constexpr (MODE == GR_MODE_XOR) *w ^= c2;
    }
    op(rowp + wb, last);
  }
  // The run between the centres a and b of one row, widened by the brush.
  [[gnu::always_inline]] void run(S64 a, S64 b, S64 row) {
    if (a > b) std::swap(a, b);
    this->row(a - r, b + r, row);
  }
  [[gnu::always_inline]] void op(U32* w, U32 mask) const {
    if constexpr (MODE == GR_MODE_COPY) *w = (*w & ~mask) | (c2 & mask);
    else if constexpr (MODE == GR_MODE_AND) *w &= c2 | ~mask;
    else if constexpr (MODE == GR_MODE_OR) *w |= c2 & mask;
    else if constexpr (MODE == GR_MODE_XOR) *w ^= c2 & mask;
  }
};

// One Bresenham step of the major coordinate a, the minor b and the error e.
struct BrushWalk {
  S64 a, b, e;
  S64 da, db;
  SINT sa, sb;
  [[gnu::always_inline]] bool advance() {
    a += sa;
    if (e >= 0) {
      b += sb;
      e += 2 * db - 2 * da;
      return true;
    }
    e += 2 * db;
    return false;
  }
};

// The squares of the walk's current step and the count steps after it, for
// a line whose major coordinate is the column: each row is entered when the
// minor coordinate comes within r of it and left when it moves beyond, and
// the row entered takes the slot of the row left in a ring of 2r + 1 start
// columns.
template <UCHAR MODE>
void vRowsOfColumnMajor(BrushSpans<MODE>& s, BrushWalk w, S64 count, S64* ring) {
  const S64 n = 2 * (S64)s.r + 1;
  for (S64 i = 0; i < n; ++i) ring[i] = w.a;
  S64 p = 0, leaving = w.b - (S64)w.sb * s.r;  // the next row left, its slot
  const SINT dir = w.sb != 0 ? w.sb : 1;
  for (S64 i = 0; i < count; ++i) {
    const S64 before = w.a;
    if (w.advance()) {
      s.run(ring[p], before, leaving);
      ring[p] = w.a;
      p = p + 1 == n ? 0 : p + 1;
      leaving += w.sb;
    }
  }
  if (w.sb == 0) leaving = w.b - s.r;
  for (S64 m = 0; m < n; ++m) {
    s.run(ring[p], w.a, leaving + (S64)dir * m);
    p = p + 1 == n ? 0 : p + 1;
  }
}

// The same for a line whose major coordinate is the row: each step is a row
// of its own, and a row's run goes from the column of the step r before it
// to the one r after it, kept in a ring of the last 2r + 1 columns.
template <UCHAR MODE>
void vRowsOfRowMajor(BrushSpans<MODE>& s, BrushWalk w, S64 count, S64* ring) {
  const S64 n = 2 * (S64)s.r + 1;
  for (S64 i = 0; i < n; ++i) ring[i] = w.b;
  S64 q = 0;
  for (S64 i = 0;; ++i) {
    ring[q] = w.b;
    q = q + 1 == n ? 0 : q + 1;
    s.run(ring[q], w.b, w.a - (S64)w.sa * s.r);
    if (i == count) break;
    w.advance();
  }
  for (S64 m = 1; m < n; ++m) s.run(ring[(q + m) % n], w.b, w.a + (S64)w.sa * (m - s.r));
}

// Products of two 32-bit spans need more than 64 bits.
using S128 = __int128;
S128 s128CeilDiv(S128 a, S128 b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The Bresenham walk from P0 to the pixel before P1 (major axis a, minor
// b), filled, but begun and ended at the steps whose squares can reach the
// clip rectangle: after k steps the minor coordinate has moved
// floor((2 db k + da) / (2 da)) times, so the walk can start at any step.
// Steps left out are outside the clip (their pixels clipped); so is P0's
// square when the walk starts later.
template <UCHAR MODE, bool xMajor>
bool bBrushWalk(BrushSpans<MODE>& s, SINT a0, SINT b0, SINT a1, SINT b1) {
  const S64 da = std::llabs((S64)a1 - a0), db = std::llabs((S64)b1 - b0);
  const SINT sa = iSign((S64)a1 - a0), sb = iSign((S64)b1 - b0);
  const S64 r = s.r;
  const S64 amin = xMajor ? s.cx0 : s.cr0, amax = xMajor ? s.cx1 : s.cr1;
  const S64 bmin = xMajor ? s.cr0 : s.cx0, bmax = xMajor ? s.cr1 : s.cx1;
  const S64 n = 2 * r + 1;
  S64 local[32];
  std::vector<S64> wide;
  S64* ring = local;
  if (n > 32) {
    wide.resize((size_t)n);
    ring = wide.data();
  }
  // The fill works on a copy of its own: the pixel stores then cannot
  // alias the fields, which stay in registers.
  auto fill = [&](BrushWalk w, S64 count) {
    BrushSpans<MODE> k = s;
    if constexpr (xMajor) vRowsOfColumnMajor(k, w, count, ring);
    else vRowsOfRowMajor(k, w, count, ring);
    s.clipped = k.clipped;
  };
  const BrushWalk start{a0, b0, 2 * db - da, da, db, sa, sb};
  if (da <= 1) {
    fill(start, 0);
    return s.clipped;
  }
  // Steps 1 .. da - 1, cut by the major coordinate's reach ...
  S64 kLo = 1, kHi = da - 1;
  const S64 aLo = sa > 0 ? amin - r - a0 : a0 - (amax + r), aHi = sa > 0 ? amax + r - a0 : a0 - (amin - r);
  kLo = std::max(kLo, aLo);
  kHi = std::min(kHi, aHi);
  // ... and by the minor's: n(k) moves lie between N and M.
  const S64 N = sb > 0 ? bmin - r - b0 : (sb < 0 ? b0 - (bmax + r) : 0);
  const S64 M = sb > 0 ? bmax + r - b0 : (sb < 0 ? b0 - (bmin - r) : 0);
  if (sb == 0) {
    if ((S64)b0 + r < bmin || (S64)b0 - r > bmax) kHi = 0;
  } else {
    // n(k) >= N from k = ceil((2 da N - da) / (2 db)); n(k) <= M up to
    // ceil((2 da (M + 1) - da) / (2 db)) - 1.
    if (N > db) kHi = 0;
    else if (N > 0) kLo = std::max<S64>(kLo, (S64)s128CeilDiv((S128)2 * da * N - da, (S128)2 * db));
    if (M < 0) kHi = 0;
    else if (M < db) kHi = std::min<S64>(kHi, (S64)s128CeilDiv((S128)2 * da * (M + 1) - da, (S128)2 * db) - 1);
  }
  // A step of margin on both sides: the rows' cuts decide exactly.
  kLo = std::max<S64>(1, kLo - 2);
  kHi = std::min<S64>(da - 1, kHi + 2);
  if (kLo > 1 || kHi < da - 1) s.clipped = true;
  if (kLo == 1 && kHi >= 1) {
    fill(start, kHi);
    return s.clipped;
  }
  fill(start, 0);
  if (kLo > kHi) return s.clipped;
  // The state at step kLo - 1, then one step on.
  const S64 k = kLo - 1;
  const S64 m = (S64)(((S128)2 * db * k + da) / ((S128)2 * da));
  BrushWalk w{a0 + sa * k, b0 + sb * m, (S64)((S128)2 * db * (k + 1) - da - (S128)2 * da * m), da, db, sa, sb};
  w.advance();
  fill(w, kHi - kLo);
  return s.clipped;
}

template <UCHAR MODE>
bool bBrushLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1) {
  BrushSpans<MODE> s{gc->vsptr,       gc->scrdim.rowsize, gc->PixelSize - 1, u32Doubled(gc->colour),
                     (U16)gc->colour, gc->cliporig.px,    gc->cliplim.px,    gc->cliporig.py,
                     gc->cliplim.py};
  const bool xMajor = std::llabs((S64)x1 - x0) >= std::llabs((S64)row1 - row0);
  return xMajor ? bBrushWalk<MODE, true>(s, x0, row0, x1, row1) : bBrushWalk<MODE, false>(s, row0, x0, row1, x1);
}

}  // namespace

ERRORCODE gf_DrawBrushLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1) {
  if (x0 == x1 && row0 == row1) return GR_STATUS_SUCCESS;
  bool clipped = false;
  switch (gc->mode) {
    case GR_MODE_COPY: clipped = bBrushLine<GR_MODE_COPY>(gc, x0, row0, x1, row1); break;
    case GR_MODE_AND: clipped = bBrushLine<GR_MODE_AND>(gc, x0, row0, x1, row1); break;
    case GR_MODE_OR: clipped = bBrushLine<GR_MODE_OR>(gc, x0, row0, x1, row1); break;
    case GR_MODE_XOR: clipped = bBrushLine<GR_MODE_XOR>(gc, x0, row0, x1, row1); break;
    default: clipped = bBrushLine<0xFF>(gc, x0, row0, x1, row1); break;  // writes nothing
  }
  gc->cp = PIXELPOS{x1, row1};
  return clipped ? GR_STATUS_CLIPPED : GR_STATUS_SUCCESS;
}

ERRORCODE gf_DrawAbsLine(GR_CONTEXT* gc, SINT x1, SINT row1) {
  const SINT x0 = gc->cp.px, r0 = gc->cp.py;
  if (gc->ptrnattrib.status != 0) return gf_DrawPttrnLine(gc, x0, r0, x1, row1, 1);
  if (gc->DrTool == BRUSH && gc->PixelSize > 1) return gf_DrawBrushLine(gc, x0, r0, x1, row1);
  return gf_DrawSolidLine(gc, x0, r0, x1, row1, 1);
}

ERRORCODE gf_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT drow) {
  return gf_DrawAbsLine(gc, gc->cp.px + dx, gc->cp.py + drow);
}

ERRORCODE gr_ClipAndDrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y, SINT clip) {
  const SINT x0 = gc->cp.px, r0 = gc->cp.py, row = gc->pixdim.ph - 1 - y;
  const SINT c = clip != 0 ? 1 : 0;
  if (gc->ptrnattrib.status != 0) return gf_DrawPttrnLine(gc, x0, r0, x, row, c);
  if (gc->DrTool == BRUSH && gc->PixelSize > 1) return gf_DrawBrushLine(gc, x0, r0, x, row);
  return gf_DrawSolidLine(gc, x0, r0, x, row, c);
}

ERRORCODE gr_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y) { return gr_ClipAndDrawAbsLine(gc, x, y, 1); }

ERRORCODE gr_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT dy) { return gf_DrawRelLine(gc, dx, -dy); }

// ---------------------------------------------------------------- cross line
ERRORCODE gf_DrawCrossLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT gaps) {
  gc->ptrnattrib.status = 0;
  const bool xMajor = std::abs(x1 - x0) >= std::abs(row1 - row0);
  const SINT ma0 = xMajor ? x0 : row0, ma1 = xMajor ? x1 : row1;
  const SINT mi0 = xMajor ? row0 : x0, mi1 = xMajor ? row1 : x1;
  const S64 majorDelta = (S64)ma1 - ma0;
  const int d = majorDelta >= 0 ? 1 : -1;
  S64 step = 0;
  if (majorDelta == -1)
    step = -((S64)(mi1 - mi0) * 65536);
  else if (majorDelta != 0)
    step = ((S64)(mi1 - mi0) * 65536) / majorDelta;
  const double s = (double)step / 65536.0 * d;  // minor change per major pixel walked
  bool clipped = false;
  auto put = [&](double major, double minor) {
    const SINT ma = (SINT)major, mi = (SINT)minor;
    const SINT x = xMajor ? ma : mi, r = xMajor ? mi : ma;
    if (!bClippedPixel(gc, x, r)) clipped = true;
  };
  S64 minorFix = (S64)mi0 * 65536 + 32768;
  const S64 count = std::llabs(majorDelta);
  for (S64 i = 0; i <= count; ++i) {
    const double major = (double)ma0 + (double)(i * d);
    const double minor = (double)minorFix / 65536.0;
    const S64 phase = i % 7;
    if (phase == 0) {
      put(major, minor);
      // Square to the line: minor +k goes with major -k * s.
      for (int k : {1, -1, 2, -2}) put(major - k * s * d, minor + k);
    } else if (!(gaps != 0 && (phase == 3 || phase == 4))) {
      put(major, minor);
    }
    minorFix += step * d;
  }
  gr_SetPatternStatus(gc, 1);
  return clipped ? GR_STATUS_CLIPPED : GR_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- wavy line
ERRORCODE gf_DrawUndulatedLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1) {
  gc->ptrnattrib.status = 0;
  bool clipped = false;
  auto put = [&](SINT x, SINT r) {
    if (!bClippedPixel(gc, x, r)) clipped = true;
  };
  const SINT adx = std::abs(x1 - x0), ady = std::abs(row1 - row0);
  if (adx == 0 && ady == 0) {
    const ERRORCODE e = gr_SetPixel(gc, x0, gc->pixdim.ph - 1 - row0);
    gr_SetPatternStatus(gc, 1);
    return e;
  }
  const bool xMajor = adx >= ady;
  const SINT L = xMajor ? adx : ady;
  const SINT n = (L + 3) / 4;
  const int sx = iSign((S64)x1 - x0), sr = iSign((S64)row1 - row0);
  if (ady == 0 || adx == 0) {
    for (SINT k = 0; k < n; ++k) {
      const SINT sgn = (k % 2 == 0) ? -1 : 1;  // even arcs: smaller rows / larger x
      if (ady == 0) {
        const SINT c = x0 + sx * (2 + 4 * k), r = row0;
        const SINT pts[7][2] = {{c - 2, r},           {c - 2, r + sgn},     {c - 1, r + 2 * sgn}, {c, r + 2 * sgn},
                                {c + 1, r + 2 * sgn}, {c + 2, r + sgn},     {c + 2, r}};
        for (auto& p : pts) put(p[0], p[1]);
      } else {
        const SINT c = row0 + sr * (2 + 4 * k), x = x0;
        const SINT g = -sgn;
        const SINT pts[7][2] = {{x, c - 2},           {x + g, c - 2},       {x + 2 * g, c - 1}, {x + 2 * g, c},
                                {x + 2 * g, c + 1},   {x + g, c + 2},       {x, c + 2}};
        for (auto& p : pts) put(p[0], p[1]);
      }
    }
  } else {
    // Sloped: anchors every 4 pixels of the major axis on the line; each
    // pair joined by a half circle of radius 2 on alternating sides.
    const double ux = (double)(x1 - x0) / L, ur = (double)(row1 - row0) / L;  // per major pixel
    // The normal of the first bulge: toward smaller rows (x-major) or larger x.
    double nx = -ur, nr = ux;
    const double len = std::sqrt(nx * nx + nr * nr);
    nx /= len;
    nr /= len;
    if ((xMajor && nr > 0) || (!xMajor && nx < 0)) {
      nx = -nx;
      nr = -nr;
    }
    for (SINT k = 0; k < n; ++k) {
      const double ax = x0 + ux * 4 * k, ar = row0 + ur * 4 * k;
      const double mx = ax + ux * 2, mr = ar + ur * 2;
      const double side = (k % 2 == 0) ? 1.0 : -1.0;
      for (int t = 0; t <= 6; ++t) {
        const double th = kPi * t / 6;
        const double px = mx - std::cos(th) * ux * 2 + side * std::sin(th) * 2 * nx;
        const double pr = mr - std::cos(th) * ur * 2 + side * std::sin(th) * 2 * nr;
        put((SINT)std::lround(px), (SINT)std::lround(pr));
      }
    }
  }
  gr_SetPatternStatus(gc, 1);
  return clipped ? GR_STATUS_CLIPPED : GR_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- smart line
ERRORCODE gr_SmartDrawLine(GR_CONTEXT* gc, SINT clip, SINT x0, SINT y0, SINT x1, SINT y1) {
  double fx0 = x0, fr0 = gc->pixdim.ph - 1 - y0, fx1 = x1, fr1 = gc->pixdim.ph - 1 - y1;
  const double xmin = gc->cliporig.px, xmax = gc->cliplim.px, rmin = gc->cliporig.py, rmax = gc->cliplim.py;
  if (clip == 1) {
    auto code = [&](double x, double r) {
      int c = 0;
      if (r > rmax) c |= 1;
      if (r < rmin) c |= 2;
      if (x > xmax) c |= 4;
      if (x < xmin) c |= 8;
      return c;
    };
    int c0 = code(fx0, fr0), c1 = code(fx1, fr1);
    while (true) {
      if ((c0 & c1) != 0) return GR_STATUS_CLIPPED;
      if (c0 == 0 && c1 == 0) break;
      const bool firstEnd = c0 != 0;
      double& x = firstEnd ? fx0 : fx1;
      double& r = firstEnd ? fr0 : fr1;
      int& c = firstEnd ? c0 : c1;
      const double ox = firstEnd ? fx1 : fx0, orr = firstEnd ? fr1 : fr0;
      if (c & 1 || c & 2) {
        const double edge = (c & 1) ? rmax : rmin;
        x = x + (ox - x) * (edge - r) / (orr - r);
        r = edge;
        c = (x > xmax ? 4 : 0) | (x < xmin ? 8 : 0);
      } else {
        const double edge = (c & 4) ? xmax : xmin;
        r = r + (orr - r) * (edge - x) / (ox - x);
        x = edge;
        c = (r > rmax ? 1 : 0) | (r < rmin ? 2 : 0);
      }
      x = (double)(SINT)x;
      r = (double)(SINT)r;
    }
  }
  SINT ax = (SINT)fx0, ar = (SINT)fr0, bx = (SINT)fx1, br = (SINT)fr1;
  if (ax == bx && ar == br) return GR_STATUS_SUCCESS;
  if (ax == bx) {
    gf_VertLine(gc, ax, ar, br - ar);
    return GR_STATUS_SUCCESS;
  }
  if (ar == br) {
    gf_HorLine(gc, ax, ar, bx - ax);
    return GR_STATUS_SUCCESS;
  }
  const bool xMajor = std::abs(bx - ax) >= std::abs(br - ar);
  if ((xMajor && ax > bx) || (!xMajor && ar > br)) {
    std::swap(ax, bx);
    std::swap(ar, br);
  }
  vBresenham(ax, ar, bx, br, true, [&](SINT x, SINT r, SINT, SINT) {
    gf_SetBit(gc->vsptr + (x >> 1) + r * gc->scrdim.rowsize, (x & 1) ? 16 : 0, gc->colour, gc->mode);
  });
  return GR_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- rectangle
ERRORCODE gr_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT y, SINT width, SINT height) {
  SINT xa = x, xb = x + width - 1;
  SINT ra = gc->pixdim.ph - 1 - y, rb = gc->pixdim.ph - 1 - (y + height - 1);
  if (xa > xb) std::swap(xa, xb);
  if (ra > rb) std::swap(ra, rb);
  if (xb < gc->cliporig.px || xa > gc->cliplim.px || rb < gc->cliporig.py || ra > gc->cliplim.py)
    return GR_STATUS_CLIPPED;
  xa = std::max(xa, gc->cliporig.px);
  xb = std::min(xb, gc->cliplim.px);
  ra = std::max(ra, gc->cliporig.py);
  rb = std::min(rb, gc->cliplim.py);
  gf_DrawRectangle(gc, xa, ra, xb - xa, rb - ra);
  return GR_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- arc
ERRORCODE gr_DrawArc(GR_CONTEXT* gc, SINT dx, SINT dy, DOUBLE start, DOUBLE end, SINT radius) {
  if (radius < 1) return GR_STATUS_SUCCESS;
  gr_ResetPattern(gc);
  const SINT cx = gc->cp.px + dx, crow = gc->cp.py - dy;
  auto index = [](double a) {
    long k = std::lround(a * 31.830989161357202) % 200;
    if (k < 0) k += 200;
    return (SINT)k;
  };
  const SINT h = index(start), e = index(end);
  auto point = [&](SINT k, SINT* px, SINT* pr) {
    *px = cx + (SINT)std::lround(radius * s_circle.c[k]);
    *pr = crow - (SINT)std::lround(radius * s_circle.s[k]);
  };
  SINT k = (h + 1) % 200;
  const SINT stop = (e + 1) % 200;
  SINT px, pr;
  while (k != stop && h != e) {
    point((k + 199) % 200, &px, &pr);
    gc->cp = PIXELPOS{px, pr};
    SINT qx, qr;
    point(k, &qx, &qr);
    const ERRORCODE r = gf_DrawAbsLine(gc, qx, qr);
    if (r < 0x10000000u) return r;
    k = (k + 1) % 200;
  }
  point(e, &px, &pr);
  gc->cp = PIXELPOS{px, pr};
  if (!gr_InClip(gc, px, pr)) return GR_STATUS_CLIPPED;
  gf_PutPixel(gc, px, pr);
  return GR_STATUS_SUCCESS;
}
