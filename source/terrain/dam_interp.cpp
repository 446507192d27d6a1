/*
 * Resamples a polyline of m points into n points spaced evenly by arc length, in float or in
 * integer coordinates. Both versions let nEnds place the end points, then build a temporary
 * cumulative-length array, place each interior sample in one forward walk over the segments, and
 * free the array on every path after it is allocated.
 */
#include "source/terrain/dam_interp.h"

#include "source/lsvc/lsvc.h"

#include <cmath>

namespace {

// Floor of the square root. The double estimate can be off by one for large values, so the two
// loops correct it both ways; for example, 10 gives 3.
U64 u64Isqrt(U64 v) {
  U64 r = (U64)std::sqrt((double)v);
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// The end points, which every resampling keeps: -1 when there is no line,
// 1 when they are all (n of 2 or less), 0 when points in between follow.
template <typename T>
S32 nEnds(const T* x, const T* y, S32 m, T* xOut, T* yOut, S32 n) {
  if (m < 2 || n < 1) return -1;
  xOut[0] = x[0];
  yOut[0] = y[0];
  if (n == 1) return 1;
  xOut[n - 1] = x[m - 1];
  yOut[n - 1] = y[m - 1];
  return n <= 2 ? 1 : 0;
}

}  // namespace

S32 InterpPolyLine(const F32* x, const F32* y, S32 m, F32* xOut, F32* yOut, S32 n) {
  const S32 ends = nEnds(x, y, m, xOut, yOut, n);
  if (ends != 0) return ends < 0 ? -1 : 0;
  F32* len = (F32*)H_MEMORY_pvMallocNoWait((size_t)m * sizeof(F32));
  if (len == nullptr) return -1;
  len[0] = 0.0f;
  for (S32 i = 1; i < m; ++i) {
    const F32 dx = x[i] - x[i - 1];
    const F32 dy = y[i] - y[i - 1];
    len[i] = len[i - 1] + std::sqrt(dx * dx + dy * dy);
  }
  // Example: points (0,0),(3,0),(3,4) give len 0,3,7. With n=3 the step is 3.5, so the single
  // interior sample lands 0.5 into the second segment, at (3,0.5).
  const F32 step = len[m - 1] / (F32)(n - 1);
  S32 seg = 1;
  S32 result = 0;
  for (S32 j = 1; j <= n - 2; ++j) {
    const F32 d = step * (F32)j;
    while (seg < m - 1 && len[seg] < d) ++seg;
    const F32 segLen = len[seg] - len[seg - 1];
    // If every point coincides, the total is 0 and the first sample's segment has zero length, so
    // the call fails. Outputs already written are left as they are.
    if (!(segLen > 0.0f)) {
      result = -1;
      break;
    }
    const F32 t = (d - len[seg - 1]) / segLen;
    xOut[j] = x[seg - 1] + (x[seg] - x[seg - 1]) * t;
    yOut[j] = y[seg - 1] + (y[seg] - y[seg - 1]) * t;
  }
  H_MEMORY_vFree(len);
  return result;
}

S32 InterpPolyLine_Fix(const S32* x, const S32* y, S32 m, S32* xOut, S32* yOut, S32 n) {
  const S32 ends = nEnds(x, y, m, xOut, yOut, n);
  if (ends != 0) return ends < 0 ? -1 : 0;
  S32* len = (S32*)H_MEMORY_pvMallocNoWait((size_t)m * sizeof(S32));
  if (len == nullptr) return -1;
  len[0] = 0;
  for (S32 i = 1; i < m; ++i) {
    // Segments of a few km square past 32 bits.
    const S64 dx = (S64)x[i] - x[i - 1];
    const S64 dy = (S64)y[i] - y[i - 1];
    len[i] = len[i - 1] + (S32)u64Isqrt((U64)(dx * dx) + (U64)(dy * dy));
  }
  const S32 total = len[m - 1];
  S32 seg = 1;
  S32 result = 0;
  for (S32 j = 1; j <= n - 2; ++j) {
    // Lengths are floored per segment and d is truncated. Points (0,0),(30,40),(30,100) with n=3
    // give lengths 0,50,110, d=55, along=5 and output (30,45).
    const S32 d = (S32)((S64)j * total / (n - 1));
    while (seg < m - 1 && len[seg] < d) ++seg;
    const S32 segLen = len[seg] - len[seg - 1];
    if (segLen <= 0) {
      result = -1;
      break;
    }
    const S64 along = (S64)d - len[seg - 1];
    xOut[j] = (S32)(x[seg - 1] + ((S64)x[seg] - x[seg - 1]) * along / segLen);
    yOut[j] = (S32)(y[seg - 1] + ((S64)y[seg] - y[seg - 1]) * along / segLen);
  }
  H_MEMORY_vFree(len);
  return result;
}
