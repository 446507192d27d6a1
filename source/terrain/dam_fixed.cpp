/*
 * Rounds a double, first narrowed to float, to a signed count of eighths, clamping huge values and
 * mapping NaN to zero.
 */
#include "source/terrain/dam_fixed.h"

S32 DamFixed_FromFloat(F64 value) {
  const F32 f = (F32)value;
  if (f == 0.0f || f != f) return 0;
  const F32 scaled = f * 16.0f;
  if (scaled >= 2147483520.0f) return (S32)(2147483520 / 2);
  if (scaled <= -2147483648.0f) return (S32)(-2147483647 / 2);
  const S32 t = (S32)scaled;
  return (t + 1) >> 1;
}
