// The terrain engine's integer lengths: 3 fractional bits.
#pragma once

#include "source/base/types.h"

// A floating value taken as single precision, times 16, truncated, plus 1,
// halved with sign: the nearest multiple of 1/8. 0 stays 0. A value beyond
// the 32-bit range (or not a number) from a damaged file is held at the
// range's edge (0 for not a number) instead of overflowing.
S32 DamFixed_FromFloat(F64 value);
