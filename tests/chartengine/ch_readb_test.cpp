// The older engine interface's readers of a memory cursor.
#include <cmath>
#include <cstring>
#include <vector>

#include "source/chartengine/ch_readb.h"

namespace {

TEST(MemoryReaders, Float) {
  struct Case {
    std::vector<U8> bytes;
    double value;  // NaN: the error value
  };
  const double err = std::nan("");
  const Case cases[] = {
      {{0x00, 0x00, 0x80, 0x3F}, 1.0},
      {{0x00, 0x00, 0x00, 0x00}, 0.0},
      {{0x00, 0x00, 0x00, 0x80}, 0.0},  // exponent 0: zero, whatever the sign bit
      {{0x00, 0x00, 0xC0, 0xBF}, -1.5},
      {{0x00, 0x00, 0x80, 0x7F}, err},   // exponent 255
      {{0x01, 0x00, 0x80, 0xFF}, err},   // exponent 255, negative
      {{0x00, 0x00, 0x80, 0x4F}, err},   // 2^32: beyond 31 of the bias
      {{0x00, 0x00, 0x00, 0x4F}, 2147483648.0},  // 2^31
      {{0x00, 0x00, 0x00, 0x30}, std::ldexp(1.0, -31)},
      {{0x00, 0x00, 0x80, 0x2F}, err},   // 2^-32
  };
  for (const Case& c : cases) {
    std::vector<U8> b = c.bytes;
    UCHAR* p = b.data();
    const double v = ch_ReadFloatCache(&p);
    EXPECT_EQ(b.data() + 4, p);
    if (std::isnan(c.value)) {
      U8 raw[8];
      memcpy(raw, &v, 8);
      for (U8 x : raw) EXPECT_EQ(0xFF, x);
    } else {
      EXPECT_EQ(c.value, v);
      EXPECT_EQ(std::signbit(c.value), std::signbit(v));
    }
  }
}

TEST(MemoryReaders, SignedBytesWordsAndDoubleWords) {
  std::vector<U8> b = {0xFF, 0x34, 0x82, 0x10, 0x80, 0x00, 0x01, 0x02, 0x03, 0x7F, 0x05, 0x06};
  UCHAR* p = b.data();
  EXPECT_EQ(-1, ch_ReadByteCache(&p));
  EXPECT_EQ((S16)0x8234, ch_ReadWordCache(&p));
  // b1 of 0x80 or more: 65536 less than the plain little-endian value.
  EXPECT_EQ(0x01008010u - 65536u, ch_GetChUDblWordCache(&p));
  EXPECT_EQ((SLONG)0x057F0302, ch_GetChSDblWordCache(&p));
  EXPECT_EQ(b.data() + 11, p);
}

}  // namespace
