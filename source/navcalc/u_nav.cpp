// Fixed-point screen geometry, integer trigonometry and position texts.
//
// Every product, sum and shift that the projection keeps to 32 (or 64) bits
// wraps as two's complement; it is written through unsigned arithmetic so
// that the wrap is defined behaviour.
#include "source/navcalc/u_nav.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Low 32 bits of a 64-bit value, and wrapping 32-bit arithmetic.
S32 s32Low(S64 v) { return (S32)(U32)(U64)v; }
// The U32 arithmetic wraps modulo 2^32 and the cast back gives the two's-complement result, e.g.
// s32Add(0x7FFFFFFF, 1) is −2^31.
S32 s32Add(S32 a, S32 b) { return (S32)((U32)a + (U32)b); }
S32 s32Mul(S32 a, S32 b) { return (S32)((U32)a * (U32)b); }
S64 s64Add(S64 a, S64 b) { return (S64)((U64)a + (U64)b); }
S64 s64Sub(S64 a, S64 b) { return (S64)((U64)a - (U64)b); }
S64 s64Mul(S64 a, S64 b) { return (S64)((U64)a * (U64)b); }
// The magnitude is taken as U64, so −2^63 gives 2^63 instead of overflowing.
U64 u64Abs(S64 v) { return v < 0 ? 0 - (U64)v : (U64)v; }

// (v * scale + 0x80000) >> 20 in 32 bits, and in 64 bits keeping the low 32.
S32 s32Scale32(S32 v, S32 scale) { return (S32)((U32)v * (U32)scale + 0x80000u) >> 20; }
// Both round half up through the added 0x80000; e.g. v 3 with scale 0x80000 (0.5) gives 2.
S32 s32Scale64(S64 v, S32 scale) { return s32Low(s64Add(s64Mul(v, scale), 0x80000) >> 20); }

// Sine and cosine are × 1024, and 512 is added before the shift to round; with sin 1024 and cos 0
// the point (10, 0) becomes (0, 10). The products are 64-bit.
void vRotate(const GP_ROTCONTEXT* r, S32 x, S32 y, S32* px, S32* py) {
  const S64 s = r->IntSinAngle, c = r->IntCosAngle;
  *px = s32Low(s64Add(s64Sub(s64Mul(x, c), s64Mul(y, s)), 512) >> 10);
  *py = s32Low(s64Add(s64Add(s64Mul(x, s), s64Mul(y, c)), 512) >> 10);
}

constexpr S64 kOne = 0x40000000;  // Q30: the whole segment

// Sine of each whole degree from 0 to 90, × 65536, read by U_NAV_nIntSin; entry 90 is exactly
// 65536.
const S32 anSinTable[91] = {
    0, 1144, 2287, 3430, 4572, 5712, 6850, 7987, 9121, 10252, 11380, 12505, 13626, 14742, 15855, 16962,
    18064, 19161, 20252, 21336, 22415, 23486, 24550, 25607, 26656, 27697, 28729, 29753, 30767, 31772, 32768, 33754,
    34729, 35693, 36647, 37590, 38521, 39441, 40348, 41243, 42126, 42995, 43852, 44695, 45525, 46341, 47143, 47930,
    48703, 49461, 50203, 50931, 51643, 52339, 53020, 53684, 54332, 54963, 55578, 56175, 56756, 57319, 57865, 58393,
    58903, 59396, 59870, 60326, 60764, 61183, 61584, 61966, 62328, 62672, 62997, 63303, 63589, 63856, 64104, 64332,
    64540, 64729, 64898, 65048, 65177, 65287, 65376, 65446, 65496, 65526, 65536,};

}  // namespace

// ------------------------------------------------------- screen projection

void U_NAV_vRotatePoint(const GP_ROTCONTEXT* pRotInfo, const POINT* pptBefore, POINT* pptAfter) {
  // Goes through locals, so pptBefore and pptAfter may be the same point.
  S32 x = 0, y = 0;
  vRotate(pRotInfo, pptBefore->x, pptBefore->y, &x, &y);
  pptAfter->x = x;
  pptAfter->y = y;
}

void U_NAV_vConvertMMToPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                             S32 nPixelsPerMMM) {
  S32 x = pPoint->x, y = pPoint->y, scale = nPixelsPerMMM;
  // Above 65536, which is 1/16 pixel per Mercator metre, the coordinates gain four bits and the
  // scale loses four, so the rotation rounds sixteenths of a metre instead of metres. E.g. x 100
  // at 0x200000 becomes 1600 at 0x20000 and still maps to 200 pixels.
  if (scale > 65536) {
    x = s32Mul(x, 16);
    y = s32Mul(y, 16);
    scale >>= 4;
  }
  // A null context skips the rotation; the NoRotation variants pass null.
  if (pRotContext != nullptr) vRotate(pRotContext, x, y, &x, &y);
  pPoint->x = s32Add(s32Scale32(x, scale), pCenterOffset->x);
  pPoint->y = s32Add(s32Scale32(y, scale), pCenterOffset->y);
}

void U_NAV_vConvertMMToPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset, S32 nPixelsPerMMM) {
  U_NAV_vConvertMMToPixel(pPoint, nullptr, pCenterOffset, nPixelsPerMMM);
}

void U_NAV_vConvertMMToHighwayViewPixel(POINT* pPoint, S32 nAltitude, const GP_ROTCONTEXT* pRotContext,
                                        const POINT* pCenterOffset, S32 nPixelsPerMMM, S32 nEyeOffsetMM) {
  S32 x = pPoint->x, y = pPoint->y, alt = nAltitude, eye = nEyeOffsetMM, scale = nPixelsPerMMM;
  // The same trade of four bits as in U_NAV_vConvertMMToPixel from a higher threshold, applied
  // also to the altitude and eye offset so the perspective ratios keep their value.
  if (scale > 0x40000) {
    x = s32Mul(x, 16);
    y = s32Mul(y, 16);
    alt = s32Mul(alt, 16);
    eye = s32Mul(eye, 16);
    scale >>= 4;
  }
  if (pRotContext != nullptr) {
    vRotate(pRotContext, x, y, &x, &y);
    pPoint->x = x;
    pPoint->y = y;
  }
  // A point level with or behind the eye (y + eye ≤ 0) has no projection and comes back as (0, 0)
  // without the centre offset.
  if ((S64)y <= -(S64)eye) {
    pPoint->x = 0;
    pPoint->y = 0;
    return;
  }
  // d is the distance ahead of the eye; x and the height term eye/2 − alt both shrink by eye / d,
  // rounded half away from zero. E.g. eye 100, x 50, y 100 gives d 200 and nX 25.
  const S64 d = (S64)y + eye;
  const S64 ex = (S64)eye * x;  // both 32-bit: fits
  const S64 nX = (ex >= 0 ? ex + d / 2 : ex - d / 2) / d;
  const S64 n = (S64)eye * ((S64)(eye / 2) - alt);
  const S64 nY = (n >= 0 ? -n - d / 2 : -n + d / 2) / d;
  pPoint->x = s32Add(pCenterOffset->x, s32Scale64(nX, scale));
  pPoint->y = s32Add(pCenterOffset->y, s32Scale64(nY, scale));
}

namespace {
// float → S32 toward zero; a value out of range (or not a number) saturates.
S32 s32FromFloat(F32 v) {
  // v == v is false only for a NaN.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return 0x7FFFFFFF;
  if (v <= -2147483648.0f) return (S32)0x80000000;
  return (S32)v;
}
}  // namespace

void U_NAV_vConvertMMToRadarPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                                  F32 fPixelsPerMMM) {
  S32 x = pPoint->x, y = pPoint->y;
  if (pRotContext != nullptr) vRotate(pRotContext, x, y, &x, &y);
  pPoint->x = s32Add(s32FromFloat(fPixelsPerMMM * (F32)x), pCenterOffset->x);
  pPoint->y = s32Add(s32FromFloat(fPixelsPerMMM * (F32)y), pCenterOffset->y);
}

void U_NAV_vConvertMMToRadarPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset, F32 fPixelsPerMMM) {
  U_NAV_vConvertMMToRadarPixel(pPoint, nullptr, pCenterOffset, fPixelsPerMMM);
}

// ---------------------------------------------------------------- clipping

namespace {

// Q30 parameter where a coordinate running from a to b meets the limit:
// -1 before the start, ONE + 1 after the end.
S64 s64Crossing(S32 a, S32 b, S32 limit) {
  // E.g. a 0, b 100, limit 25 gives 25/100 of ONE (0x10000000); for a 100, b 0 both signs flip and
  // the same limit gives 0.75 of ONE. A coordinate that does not change reports after-the-end.
  S64 den = (S64)b - a, num = (S64)limit - a;
  if (den == 0) return kOne + 1;
  if (den < 0) {
    den = -den;
    num = -num;
  }
  if (num < 0) return -1;
  if (num > den) return kOne + 1;
  // Here num ≤ den ≤ 2^32, so num << 30 stays below 2^62 and the quotient is at most ONE.
  return (S64)(((U64)num << 30) / (U64)den);
}

BOOLEAN U_NAV_bLineSegmentXIntersection(const POINT* p0, const POINT* p1, S32 limit, S64* pu) {
  *pu = s64Crossing(p0->x, p1->x, limit);
  // TRUE when the crossing lies on the segment, ends included; *pu is written in every case.
  return *pu >= 0 && *pu <= kOne ? TRUE : FALSE;
}

BOOLEAN U_NAV_bLineSegmentYIntersection(const POINT* p0, const POINT* p1, S32 limit, S64* pu) {
  *pu = s64Crossing(p0->y, p1->y, limit);
  return *pu >= 0 && *pu <= kOne ? TRUE : FALSE;
}

S64 s64Max(S64 a, S64 b) { return a > b ? a : b; }
S64 s64Min(S64 a, S64 b) { return a < b ? a : b; }
S32 s32Clamp(S32 v, S32 lo, S32 hi) {
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

}  // namespace

void U_NAV_vClipLineToBox(POINT* ppt0, POINT* ppt1, S32 nLowerLimit, S32 nUpperLimit) {
  // u0 and u1 bound the Q30 part of the segment inside the box, first from x, then narrowed by y;
  // a coordinate that does not change sets no bounds.
  S64 u0 = 0, u1 = kOne, lo = 0, hi = 0;
  if (ppt0->x != ppt1->x) {
    (void)U_NAV_bLineSegmentXIntersection(ppt0, ppt1, nLowerLimit, &lo);
    (void)U_NAV_bLineSegmentXIntersection(ppt0, ppt1, nUpperLimit, &hi);
    // Running upward, a coordinate enters at the lower limit and leaves at the upper; running
    // downward the roles swap.
    if (ppt1->x > ppt0->x) {
      u0 = s64Max(lo, 0);
      u1 = s64Min(hi, kOne);
    } else {
      u0 = s64Max(hi, 0);
      u1 = s64Min(lo, kOne);
    }
  }
  if (ppt0->y != ppt1->y) {
    (void)U_NAV_bLineSegmentYIntersection(ppt0, ppt1, nLowerLimit, &lo);
    (void)U_NAV_bLineSegmentYIntersection(ppt0, ppt1, nUpperLimit, &hi);
    if (ppt1->y > ppt0->y) {
      u0 = s64Max(u0, lo);
      u1 = s64Min(u1, hi);
    } else {
      u0 = s64Max(u0, hi);
      u1 = s64Min(u1, lo);
    }
  }
  const S64 dx = (S64)ppt1->x - ppt0->x, dy = (S64)ppt1->y - ppt0->y;
  POINT a = *ppt0, b = *ppt0;
  // The ends move one Q30 unit inward before the floor of >> 30. E.g. box [0, 100] with (−50, 50)
  // to (150, 50) gives u0 0.25 and u1 0.75, and ends (0, 50) and (99, 50).
  if (u0 != 0) {
    a.x = s32Add(ppt0->x, s32Low(s64Mul(u0 + 1, dx) >> 30));
    a.y = s32Add(ppt0->y, s32Low(s64Mul(u0 + 1, dy) >> 30));
  }
  // An end that is not cut is taken exactly, without the inward unit.
  if (u1 == kOne) {
    b.x = s32Low(ppt0->x + dx);
    b.y = s32Low(ppt0->y + dy);
  } else {
    b.x = s32Add(ppt0->x, s32Low(s64Mul(u1 - 1, dx) >> 30));
    b.y = s32Add(ppt0->y, s32Low(s64Mul(u1 - 1, dy) >> 30));
  }
  // The clamp puts every end inside the box, even when u0 > u1 and the segment missed it.
  ppt0->x = s32Clamp(a.x, nLowerLimit, nUpperLimit);
  ppt0->y = s32Clamp(a.y, nLowerLimit, nUpperLimit);
  ppt1->x = s32Clamp(b.x, nLowerLimit, nUpperLimit);
  ppt1->y = s32Clamp(b.y, nLowerLimit, nUpperLimit);
}

BOOLEAN U_NAV_bClipLineToHighwayView(POINT* ppt0, POINT* ppt1, const GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM) {
  // The parallel result of U_NAV_s32LineSegmentIntersection, and 1.0 as its 16.16 parameter.
  constexpr S32 kParallel = 0x7FFFFFFF;
  constexpr S32 kWhole = 0x10000;
  const S32 eye = nEyeOffsetMM;
  POINT p0r{0, 0}, p1r{0, 0};
  U_NAV_vRotatePoint(pRotContext, ppt0, &p0r);
  U_NAV_vRotatePoint(pRotContext, ppt1, &p1r);
  // Visible region in rotated space: the eye at (0, −eye), a near edge at y = −eye/2 from −eye/4
  // to eye/4, and far edges from (±2220/1024 eye, 3415/1024 eye) to the apex (0, 4 eye).
  const POINT eyePt{0, -eye};
  const POINT nearRight{eye / 4, -(eye / 2)};
  const POINT nearLeft{-(eye / 4), -(eye / 2)};
  const POINT apex{0, s32Mul(eye, 4)};
  const S32 farX = (S32)((S64)2220 * eye / 1024), farY = (S32)((S64)3415 * eye / 1024);
  const POINT farRight{farX, farY};
  const POINT farLeft{-farX, farY};

  // F and G are the lowest and highest 16.16 parameters still visible; the sign of the cross
  // product tells whether the segment enters or leaves across an edge's line.
  S32 F = 0, G = kWhole, cross = 0;
  S32 u = U_NAV_s32LineSegmentIntersection(p0r, p1r, eyePt, nearRight, &cross);
  if (u != kParallel) {
    if (cross < 0) {
      F = u > 0 ? u : 0;
      if (F >= kWhole) return FALSE;
    } else {
      G = u < kWhole ? u : kWhole;
      if (G <= 0) return FALSE;
    }
  }
  struct EDGE {
    POINT a, b;
    bool bRaiseOnPositive;
  };
  // bRaiseOnPositive picks which cross-product sign means entering; entering raises F, and leaving
  // lowers G.
  const EDGE edges[] = {
      {eyePt, nearLeft, true}, {nearLeft, nearRight, false}, {farLeft, apex, true}, {apex, farRight, true}};
  for (const EDGE& e : edges) {
    u = U_NAV_s32LineSegmentIntersection(p0r, p1r, e.a, e.b, &cross);
    if (u != kParallel) {
      const bool raise = e.bRaiseOnPositive ? cross > 0 : cross < 0;
      if (raise) {
        if (u > F) F = u;
      } else {
        if (u < G) G = u;
      }
    }
    // An empty range after any edge ends the test with the points untouched.
    if (F >= G) return FALSE;
  }
  // The cut is applied to the unrotated points, since a rotation keeps the parameter along the
  // segment; F + 1 and G − 1 move the ends inward as in U_NAV_vClipLineToBox.
  const S64 dx = (S64)ppt1->x - ppt0->x, dy = (S64)ppt1->y - ppt0->y;
  const POINT p0 = *ppt0;
  if (F != 0) {
    ppt0->x = s32Add(p0.x, s32Low(s64Mul((S64)F + 1, dx) >> 16));
    ppt0->y = s32Add(p0.y, s32Low(s64Mul((S64)F + 1, dy) >> 16));
  }
  const S64 W = G == kWhole ? kWhole : (S64)G - 1;
  ppt1->x = s32Add(p0.x, s32Low(s64Mul(W, dx) >> 16));
  ppt1->y = s32Add(p0.y, s32Low(s64Mul(W, dy) >> 16));
  return TRUE;
}

S32 U_NAV_s32LineSegmentIntersection(POINT pt1, POINT pt2, POINT pt3, POINT pt4, S32* ps32CrossProduct) {
  const S64 d1x = (S64)pt2.x - pt1.x, d1y = (S64)pt2.y - pt1.y;
  const S64 d2x = (S64)pt4.x - pt3.x, d2y = (S64)pt4.y - pt3.y;
  const S64 wx = (S64)pt1.x - pt3.x, wy = (S64)pt1.y - pt3.y;
  // den is the cross product of the two directions, zero when they are parallel; num / den is
  // where pt1 + t(pt2 − pt1) meets the line through pt3 and pt4. E.g. (0,0)→(10,0) against
  // (4,−5)→(4,5) gives num 40, den 100 and 26214, about 0.4.
  S64 den = s64Sub(s64Mul(d1x, d2y), s64Mul(d1y, d2x));
  if (ps32CrossProduct != nullptr) {
    *ps32CrossProduct = den < -2147483648LL ? (S32)0x80000000 : den > 2147483647LL ? 0x7FFFFFFF : (S32)den;
  }
  if (den == 0) return 0x7FFFFFFF;
  S64 num = s64Sub(s64Mul(d2x, wy), s64Mul(d2y, wx));
  const bool negative = (num < 0) != (den < 0);
  U64 un = u64Abs(num), ud = u64Abs(den);
  // un << 16 must fit in 64 bits, so a larger numerator is shifted with rounding below 2^47 and
  // the denominator with it; a denominator that would vanish saturates.
  if (un > ((U64)1 << 47) - 1) {
    const S32 shift = U_NAV_nIntLog2_S64(num) - 46;
    if (shift > U_NAV_nIntLog2_S64(den)) return negative ? (S32)0x80000000 : 0x7FFFFFFF;
    const S64 half = (S64)1 << (shift - 1);
    num = s64Add(num, half) >> shift;
    den = s64Add(den, half) >> shift;
    if (den == 0) return negative ? (S32)0x80000000 : 0x7FFFFFFF;
    un = u64Abs(num);
    ud = u64Abs(den);
  }
  // The quotient by magnitudes truncates toward zero as a signed division.
  const U64 q = (un << 16) / ud;
  // A negative quotient saturates at −2^31, a positive one at 2^31 − 1.
  if (negative) return q > 0x80000000ull ? (S32)0x80000000 : s32Low(-(S64)q);
  return q > 0x7FFFFFFFull ? 0x7FFFFFFF : (S32)q;
}

BOOLEAN U_NAV_bDistanceLessThanOrEqual(POINT ptMM, S32 nThresholdMM) {
  const S64 T = nThresholdMM;
  // Cheap tests come first: beyond T on either axis is outside, and |x| + |y| ≤ T is inside
  // because that sum is never less than the distance. E.g. T 100 and (60, 70): the sum 130 decides
  // nothing, then 3600 + 4900 ≤ 10000 gives TRUE.
  const S64 ax = ptMM.x < 0 ? -(S64)ptMM.x : ptMM.x, ay = ptMM.y < 0 ? -(S64)ptMM.y : ptMM.y;
  if (ax > T || ay > T) return FALSE;
  if (ax + ay <= T) return TRUE;
  if (T < 32768) return ax * ax + ay * ay <= T * T ? TRUE : FALSE;
  // For larger T all three values drop bits until T keeps 15, so the result can differ by what the
  // dropped low bits held.
  const S32 shift = U_NAV_nIntLog2(nThresholdMM) - 14;
  const S64 sx = ax >> shift, sy = ay >> shift, st = T >> shift;
  return sx * sx + sy * sy <= st * st ? TRUE : FALSE;
}

U16 U_NAV_u16ScalingMMPerKm(S32 nLatMM) {
  const S64 a = nLatMM < 0 ? -(S64)nLatMM : nLatMM;
  // One table row per 65536 Mercator metres, rounded to the nearest and capped at 255, whatever
  // the sign; e.g. −100000 gives row 2.
  S64 index = (a + 32768) >> 16;
  if (index > 255) index = 255;
  return au16ScalingMMPerKm[index];
}

// ------------------------------------------------------ integer trigonometry

S32 U_NAV_nIntLog2_S64(S64 nVal) {
  // The floor of log2 of the magnitude, found by halving steps; 0 and 1 both give 0, and 1000
  // gives 9.
  U64 v = u64Abs(nVal);
  S32 r = 0;
  for (S32 step : {32, 16, 8, 4, 2, 1}) {
    if (v >= ((U64)1 << step)) {
      v >>= step;
      r += step;
    }
  }
  return r;
}

S32 U_NAV_nIntLog2(S32 nVal) {
  // The U32 negation lets −2^31 give 31.
  U32 v = nVal < 0 ? 0u - (U32)nVal : (U32)nVal;
  S32 r = 0;
  for (S32 step : {16, 8, 4, 2, 1}) {
    if (v >= (1u << step)) {
      v >>= step;
      r += step;
    }
  }
  return r;
}

S32 U_NAV_nIntSin(S32 nAngle) {
  bool negate = false;
  // Held in 64 bits so that −2^31 can be negated. E.g. −200 becomes 200 with the sign negated, the
  // step past 180 leaves 20 with the sign restored, and the result is 22415.
  S64 a = nAngle;
  if (a < 0) {
    a = -a;
    negate = true;
  }
  // One subtraction covers 360 to 719; only larger angles use %.
  if (a >= 360) a = a < 720 ? a - 360 : a % 360;
  if (a > 180) {
    a -= 180;
    negate = !negate;
  }
  if (a > 90) a = 180 - a;
  return negate ? -anSinTable[a] : anSinTable[a];
}

// Uses cos a = sin(a + 90); the U32 addition wraps instead of overflowing near the top of S32.
S32 U_NAV_nIntCos(S32 nAngle) { return U_NAV_nIntSin((S32)((U32)nAngle + 90u)); }

S16 U_NAV_nHeadingDiff(U16 nHeading1, U16 nHeading2) {
  const S32 d = (S32)nHeading1 - (S32)nHeading2;
  // Folds to −179..180, positive when nHeading1 lies clockwise of nHeading2; the + 360 keeps the
  // remainder non-negative. E.g. 10 and 350 give 20.
  return (S16)((((d + 179) % 360) + 360) % 360 - 179);
}

U16 U_NAV_nHeadingSum(U16 nHeading, S16 nOffset) {
  S32 s = (S32)nHeading + nOffset;
  // Wraps to 0..359 for either sign of the offset; e.g. 350 + 20 gives 10, and 5 − 10 gives 355.
  s = ((s % 360) + 360) % 360;
  return (U16)s;
}

// ------------------------------------------------------------ position text

#define NAV_LETTERS(name, en, nl, fr, de, it, pt, es)                                                    \
  const char* const name[NUMBER_OF_LANGUAGES] = {en, en, nl, en, fr, de, en, en, it, en, en, \
                                                 pt, es, en, en, en, en, en, en, en, en, en}
// Languages whose letters need characters outside ASCII use the English ones.
NAV_LETTERS(Direction_N, "N", "N", "N", "N", "N", "N", "N");
// Each table holds 22 entries: positions 2, 4, 5, 8, 11 and 12 take the nl, fr, de, it, pt and es
// letters, and all others the English one. Parsing reads only the first character, so one axis's
// two letters must differ.
NAV_LETTERS(Direction_S, "S", "Z", "S", "S", "S", "S", "S");
NAV_LETTERS(Direction_E, "E", "O", "E", "O", "E", "L", "E");
NAV_LETTERS(Direction_W, "W", "W", "O", "W", "O", "O", "O");
#undef NAV_LETTERS

namespace {

// A language out of range falls back to English instead of indexing past the tables.
U32 u32Language(U32 nLang) { return nLang < NUMBER_OF_LANGUAGES ? nLang : (U32)LANGUAGE_ENGLISH; }

// Whole degrees: two digits for a latitude, three for a longitude.
void vDegrees(char* pcText, size_t size, double d, bool latitude) {
  // D is already whole, so %.0f only pads: a longitude of 5 reads 005.
  if (latitude) {
    snprintf(pcText, size, "%02.0f", d);
  } else {
    snprintf(pcText, size, "%03.0f", d);
  }
}

}  // namespace

void U_NAV_vFormatPosition(DATA_TYPE eType, double dValue, char* sValue, NAV_FORMAT_ENUM eFormat, U32 nLang,
                           INFO_POSITION_SPACING ePositionHasSpace) {
  const U32 lang = u32Language(nLang);
  const bool latitude = eType == D_POSITION_LAT;
  // Zero and positive values take N or E.
  const char* letter = dValue < 0 ? (latitude ? Direction_S : Direction_W)[lang]
                                  : (latitude ? Direction_N : Direction_E)[lang];
  size_t n = strnlen(letter, 2);
  memcpy(sValue, letter, n);
  // The blank comes only with IPS_SPACE, and U_NAV_bParsePosition refuses a text without it.
  if (ePositionHasSpace == IPS_SPACE) sValue[n++] = ' ';
  sValue[n] = '\0';

  const double v = std::fabs(dValue);
  char work[31] = "";
  char deg[24] = "";
  switch (eFormat) {
    case F_DD_DDDDD:
      if (latitude) {
        snprintf(work, sizeof work, "%08.5f%c", v, NAV_DEGREE_SIGN);
      } else {
        snprintf(work, sizeof work, "%09.5f%c", v, NAV_DEGREE_SIGN);
      }
      break;
    case F_DD_MM_SS: {
      // Seconds are rounded, so 59.5 or more carries into the minute and a minute of 60 into the
      // degree; e.g. 12.9999 comes out as 13, 00 minutes, 00 seconds.
      double D = std::floor(v);
      const double M = (v - D) * 60.0;
      double MI = std::floor(M);
      double S = std::floor((M - MI) * 60.0 + 0.5);
      if (S >= 59.5) {
        S = 0.0;
        MI += 1.0;
      }
      if (MI >= 59.5) {
        MI = 0.0;
        D += 1.0;
      }
      vDegrees(deg, sizeof deg, D, latitude);
      snprintf(work, sizeof work, "%s%c%02.0f'%02.0f\"", deg, NAV_DEGREE_SIGN, MI, S);
      break;
    }
    // F_DD_MM_MMM and every other format land here. Minutes of 59.9995 or more would print as
    // 60.000 at three decimals, so they carry into the degree.
    default: {
      double D = std::floor(v);
      double M = (v - D) * 60.0;
      if (M >= 59.9995) {
        M = 0.0;
        D += 1.0;
      }
      vDegrees(deg, sizeof deg, D, latitude);
      snprintf(work, sizeof work, "%s%c%06.3f'", deg, NAV_DEGREE_SIGN, M);
      break;
    }
  }
  // At most 30 characters follow the letter and blank, which with the terminator fit
  // NAV_POSITION_TEXT_SIZE.
  strncat(sValue, work, 30);
}

BOOLEAN U_NAV_bParsePosition(DATA_TYPE eType, const char* sValue, double* pdValue, NAV_FORMAT_ENUM eFormat,
                             U32 nLang) {
  (void)eFormat;
  // A text shorter than the letter and its blank is refused before reading on.
  if (sValue == nullptr || sValue[0] == '\0' || sValue[1] != ' ') return FALSE;
  char work[20];
  // The copy is made so that parsing can cut it at each separator.
  strncpy(work, sValue + 2, 19);
  work[19] = '\0';
  double value = 0.0;
  char* degree = strchr(work, NAV_DEGREE_SIGN);
  // Degrees come before the degree sign, minutes before the apostrophe and seconds before the
  // quote, each read only if the one before was found; with no degree sign the value is 0. E.g. S
  // 33, 52.500 minutes gives 33.875, then −33.875.
  if (degree != nullptr) {
    *degree = '\0';
    value = strtod(work, nullptr);
    char* minutes = degree + 1;
    char* apostrophe = strchr(minutes, '\'');
    if (apostrophe != nullptr) {
      *apostrophe = '\0';
      value += strtod(minutes, nullptr) * (1.0 / 60.0);
      char* seconds = apostrophe + 1;
      char* quote = strchr(seconds, '"');
      if (quote != nullptr) {
        *quote = '\0';
        value += strtod(seconds, nullptr) * (1.0 / 3600.0);
      }
    }
  }
  const U32 lang = u32Language(nLang);
  const bool latitude = eType == D_POSITION_LAT;
  const char negative = (latitude ? Direction_S : Direction_W)[lang][0];
  const char positive = (latitude ? Direction_N : Direction_E)[lang][0];
  // The negative letter is checked first and returns the value negated. Anything else keeps the
  // value positive and is TRUE only for the positive letter.
  if (sValue[0] == negative) {
    *pdValue = -value;
    return TRUE;
  }
  *pdValue = value;
  return sValue[0] == positive ? TRUE : FALSE;
}
