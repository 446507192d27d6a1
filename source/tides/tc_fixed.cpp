// The tide library's 16.16 fixed point.
#include "source/tides/tc_fixed.h"

#include <cmath>

namespace {

// The constant tables, each the nearest integer of its rule.
struct Tables {
  S32 sin_array[513];
  U16 atan_array[130];
  S32 distance_array[130];
  S32 sqrt_array[257];
  // Built at first use from the standard library's sin, atan and sqrt. Each table has at least one
  // entry past its last interval, so interpolation may read k + 1.
  Tables() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i <= 512; ++i) sin_array[i] = (S32)std::lround(65536.0 * std::sin(2.0 * pi * i / 512.0));
    for (int i = 0; i < 130; ++i) {
      atan_array[i] = (U16)std::lround(65536.0 * std::atan(i / 128.0) / (2.0 * pi));
      distance_array[i] = (S32)std::lround(65536.0 * std::sqrt(1.0 + (i / 128.0) * (i / 128.0)));
    }
    for (int i = 0; i <= 256; ++i) sqrt_array[i] = (S32)std::lround(65536.0 * std::sqrt(i / 64.0));
  }
};

const Tables& tables() {
  // A function-local static, constructed once on the first call.
  static const Tables t;
  return t;
}

// v0 + round(w × (v1 − v0) / 2^shift), the term rounded symmetrically.
S32 interpolate(S32 v0, S32 v1, U32 w, int shift) {
  S32 t = (S32)w * (v1 - v0);
  S32 half = 1 << (shift - 1);
  return t >= 0 ? v0 + ((t + half) >> shift) : v0 - ((half - t) >> shift);
}

U32 magnitude(fixed a) { return a < 0 ? 0u - (U32)a : (U32)a; }

// Sixteen fraction bits of r / b (r < b) and the rounding step.
U32 fraction_bits(U64 r, U64 b) {
  U32 q = 0;
  for (int i = 0; i < 16; ++i) {
    r <<= 1;
    q <<= 1;
    if (r >= b) {
      r -= b;
      q |= 1;
    }
  }
  if ((r << 1) >= b) ++q;
  return q;
}

}  // namespace

fixed int_to_fixed(S32 n) { return (fixed)((U32)n << 16); }

S32 round_fixed_to_int(fixed a) {
  if (a >= 0) return (S32)(((U32)a + 0x8000u) >> 16);
  return -(S32)((0x8000u - (U32)a) >> 16);
}

fixed tc_ToFixed(double x) {
  // Beyond the format (a corrupt card value) the nearest end of it.
  if (x != x) return 0;
  double v = x > 0 ? x * 65536.0 + 0.5 : x * 65536.0 - 0.5;
  if (!(v > -2147483648.0)) return x > 0 ? 0x7FFFFFFF : (fixed)0x80000000u;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  return (fixed)v;
}

double tc_ToFLOAT(fixed a) { return a / 65536.0; }

fixed fixed_scale(fixed a, S32 n) {
  if (n <= 0) return 0;
  U32 half = (U32)n / 2;
  if (a >= 0) return (fixed)(((U32)a + half) / (U32)n);
  return -(fixed)((half + magnitude(a)) / (U32)n);
}

fixed fixed_multiply(fixed a, fixed b) {
  U32 A = magnitude(a), B = magnitude(b);
  U32 ah = A >> 8, al = A & 0xFF, bh = B >> 8, bl = B & 0xFF;
  // Splitting each operand into a high part and a low byte keeps every partial product within 32
  // bits: 1.5 × 2.0 gives 0x180 × 0x200 = 0x30000, which is 3.0.
  U32 p = bh * ah + ((bh * al + bl * ah + 128) >> 8);
  return ((a < 0) != (b < 0)) ? (fixed)(0u - p) : (fixed)p;
}

fixed fixed_square(fixed a) {
  U32 A = magnitude(a);
  U32 ah = A >> 8, al = A & 0xFF;
  // The cross term appears twice, hence a shift of 7 instead of 8, with 64 added for rounding.
  return (fixed)(ah * ah + ((ah * al + 64) >> 7));
}

fixed fixed_long_ratio(U32 a, U32 b) {
  if (b == 0) return 0;
  if (a >= b) return FIXED_ONE;
  return (fixed)fraction_bits(a, b);
}

fixed fixed_divide(fixed a, fixed b) {
  U32 A = magnitude(a), B = magnitude(b);
  if (B == 0) return 0;
  // The integer part keeps 16 bits, so quotients of 65536 or more wrap.
  U32 ip = (A / B) & 0xFFFF;
  U32 q = (ip << 16) + fraction_bits(A % B, B);
  return ((a < 0) != (b < 0)) ? (fixed)(0u - q) : (fixed)q;
}

fixed fixed_square_root(fixed a) {
  if (a <= 0) return 0;
  const S32* s = tables().sqrt_array;
  int i = 0;
  if (a < 0x40000) {
    U32 x = (U32)a;
    // Scales by 16 (two factors of 4) until x reaches 0.25, then once more by 4 if needed, so the
    // lookup sees [1.0, 4.0). Each factor of 4 doubles the root, and fixed_scale by 2^i undoes
    // this.
    while (x < 0x4000) {
      x *= 16;
      i += 2;
    }
    if (x < 0x10000) {
      x *= 4;
      i += 1;
    }
    U32 k = x >> 10;
    S32 v = interpolate(s[k], s[k + 1], x & 0x3FF, 10);
    return i > 0 ? fixed_scale(v, 1 << i) : v;
  }
  U32 b = (U32)a;
  if ((U32)a >= 0x100000) {
    while (b > 0xFFFFF) {
      b = (b + 8) >> 4;
      i += 2;
    }
  } else {
    b = (b + 2) >> 2;
    i += 1;
  }
  while (b > 0x3FFFF) {
    b = (b + 2) >> 2;
    i += 1;
  }
  U32 k = b >> 10;
  S32 e = interpolate(s[k], s[k + 1], b & 0x3FF, 10) << i;
  // The table estimate e, scaled back up by 2^i, is refined by one Newton step, (e + a / e) / 2,
  // with halves rounded up.
  return (fixed)(((U32)e + (U32)fixed_divide(a, e) + 1) >> 1);
}

fixed fixed_positive_sin(fixed a) {
  const S32* s = tables().sin_array;
  U32 u = (U32)a & 0xFFFF;
  // Only the low 16 bits are used: 512 intervals of 128 units each, with the low 7 bits
  // interpolating.
  U32 k = u >> 7;
  return interpolate(s[k], s[k + 1], u & 0x7F, 7);
}

fixed fixed_positive_cos(fixed a) { return fixed_positive_sin((fixed)((U32)a + 0x4000)); }

fixed fixed_reduced_atan(fixed r) {
  if (r <= 0) return 0;
  if (r > FIXED_ONE) r = FIXED_ONE;
  const U16* t = tables().atan_array;
  // There are 128 intervals of 0x200 over 0 to 1.0; r = 1.0 gives k = 128, hence the 130-entry
  // table.
  U32 k = (U32)r >> 9;
  return interpolate(t[k], t[k + 1], (U32)r & 0x1FF, 9);
}

fixed fixed_distance(fixed r) {
  if (r < 0) r = 0;
  if (r > FIXED_ONE) r = FIXED_ONE;
  const S32* t = tables().distance_array;
  U32 k = (U32)r >> 9;
  return interpolate(t[k], t[k + 1], (U32)r & 0x1FF, 9);
}

void cartesian_to_polar(fixed x, fixed y, fixed* pAngle, fixed* pLength) {
  U32 ax = magnitude(x), ay = magnitude(y);
  U32 m = ax > ay ? ax : ay, n = ax > ay ? ay : ax;
  if (m == 0) {
    *pAngle = 0;
    *pLength = 0;
    return;
  }
  fixed q = fixed_divide((fixed)n, (fixed)m);
  // atan of the smaller over the larger gives the first-octant angle. Above the diagonal the angle
  // is taken from a quarter turn, then mirrored for negative x and for negative y.
  fixed angle = ay < ax ? (q ? fixed_reduced_atan(q) : 0) : 0x4000 - fixed_reduced_atan(q);
  if (x < 0) angle = 0x8000 - angle;
  if (y < 0 && angle != 0) angle = 0x10000 - angle;
  *pAngle = angle;
  *pLength = fixed_multiply((fixed)m, q ? fixed_distance(q) : FIXED_ONE);
}
