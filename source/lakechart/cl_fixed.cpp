#include "source/lakechart/cl_fixed.h"

#include <cmath>

namespace {

struct SinTable {
  S32 v[512];
  SinTable() {
    for (int i = 0; i < 512; i++) v[i] = (S32)(256.0 * std::sin(2.0 * M_PI * i / 512.0));
    // Exact quarter turns: the truncation must not leave 255 or -255.
    v[128] = 256;
    v[384] = -256;
    v[0] = v[256] = 0;
  }
};
const SinTable m_sinTable;

int Index(int angle) {
  // angle x 65536 x 0x028C1979 / 2^35 needs 64 bits; the modulo keeps
  // negative angles on the table.
  S64 i = ((S64)angle * 65536 * 42735993) / ((S64)1 << 35);
  i >>= 8;
  i %= 512;
  if (i < 0) i += 512;
  return (int)i;
}

}  // namespace

int FxSin(int angle) { return m_sinTable.v[Index(angle)]; }

int FxCos(int angle) { return m_sinTable.v[(Index(angle) + 128) % 512]; }

U32 FxSqrt(U32 x) {
  U32 root = 0;
  U32 bit = 1u << 30;
  while (bit > x) bit >>= 2;
  while (bit != 0) {
    if (x >= root + bit) {
      x -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root * 16;
}
