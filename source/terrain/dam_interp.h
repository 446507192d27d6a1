// Resampling a polyline into n points evenly spaced along it.
#pragma once

#include "source/base/types.h"

// 0, or -1 when the work array cannot be had or the line cannot be
// resampled (fewer than 2 points, or a sample falls on a segment of zero
// length).
S32 InterpPolyLine(const F32* x, const F32* y, S32 m, F32* xOut, F32* yOut, S32 n);
// The same in 32-bit integers.
S32 InterpPolyLine_Fix(const S32* x, const S32* y, S32 m, S32* xOut, S32* yOut, S32 n);
