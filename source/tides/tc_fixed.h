// The tide library's 16.16 fixed point: conversions, the four operations
// with their rounding, square root, sine and cosine of an angle given as a
// fraction of a cycle, and a vector's angle and length. Every routine is a
// pure function on 32-bit integers: the multiplications split their
// operands into a high part and a low byte, the divisions are bit-serial
// long divisions, and the transcendental functions interpolate small
// tables once.
#pragma once

#include "source/base/types.h"

// value × 65536: 0x10000 is 1.0. As an angle, 0x10000 is one full turn and
// only the low 16 bits matter to the sine and cosine.
typedef S32 fixed;

constexpr fixed FIXED_ONE = 0x10000;

fixed int_to_fixed(S32 n);
// Nearest integer, halves away from zero.
S32 round_fixed_to_int(fixed a);
// Nearest 16.16 of x, halves away from zero.
fixed tc_ToFixed(double x);
double tc_ToFLOAT(fixed a);

inline fixed fixed_add(fixed a, fixed b) { return (fixed)((U32)a + (U32)b); }
inline fixed fixed_subtract(fixed a, fixed b) { return (fixed)((U32)a - (U32)b); }
inline fixed fixed_minus(fixed a) { return (fixed)(0u - (U32)a); }
inline fixed unsigned_change_sign(fixed a) { return fixed_minus(a); }
inline fixed fixed_multiply_int(fixed a, S32 n) { return (fixed)((U32)a * (U32)n); }
// 1 when both are negative or both are not.
inline S32 fixed_same_sign(fixed a, fixed b) { return (a < 0) == (b < 0) ? 1 : 0; }
inline S32 int_same_sign(S32 a, S32 b) { return (a < 0) == (b < 0) ? 1 : 0; }

// a / n for a positive integer n, nearest with halves away from zero.
fixed fixed_scale(fixed a, S32 n);
// The product of two fixed numbers from their high parts and low bytes (the
// product of the two low bytes is dropped).
fixed fixed_multiply(fixed a, fixed b);
fixed fixed_square(fixed a);
// a / b as fixed for 0 <= a < b: sixteen quotient bits and one rounding
// step. a >= b gives 1.0 and a zero b gives 0.
fixed fixed_long_ratio(U32 a, U32 b);
// a / b; a zero divisor gives 0 (outside the format).
fixed fixed_divide(fixed a, fixed b);
// √a for a >= 0 (a negative a gives 0).
fixed fixed_square_root(fixed a);
fixed fixed_positive_sin(fixed a);
fixed fixed_positive_cos(fixed a);
// atan(r) as a fraction of a cycle and √(1 + r²), for 0 <= r <= 1.0.
fixed fixed_reduced_atan(fixed r);
fixed fixed_distance(fixed r);
// The direction of (x, y) counter-clockwise from +x as a fraction of a
// cycle (0 to 0xFFFF) and its length in the units of x and y.
void cartesian_to_polar(fixed x, fixed y, fixed* pAngle, fixed* pLength);
