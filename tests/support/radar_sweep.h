// A sweep packet as the antenna sends it, with only its head filled in:
// sweeps in it, samples per sweep, sweeps per turn, position of its first
// sweep, and its size in bytes.
#pragma once

#include <vector>

#include "source/base/types.h"

inline std::vector<U8> TEST_RadarSweep(U32 count, U32 samples, U32 perRevolution, U32 position, U32 bytes) {
  std::vector<U8> b(bytes, 0);
  b[0] = '{';
  b[37] = (U8)count;
  b[38] = (U8)samples;
  b[39] = (U8)(samples >> 8);
  b[40] = (U8)perRevolution;
  b[41] = (U8)(perRevolution >> 8);
  b[42] = (U8)position;
  b[43] = (U8)(position >> 8);
  return b;
}
