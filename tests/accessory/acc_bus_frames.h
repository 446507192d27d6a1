// Reply frames of a simulated accessory for the accessory-bus tests, built
// here independently of the link's own formatter.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "source/base/types.h"

// ":" + hex(bytes + check value) + CR LF; lower-case digits on request, and
// a check value off by one for a corrupt frame.
inline std::string ACCTEST_sFrame(const std::vector<U8>& bytes, bool lower = false, int lrcError = 0) {
  U8 sum = 0;
  std::string out = ":";
  char digits[3];
  for (U8 b : bytes) {
    sum = (U8)(sum + b);
    snprintf(digits, sizeof digits, lower ? "%02x" : "%02X", b);
    out += digits;
  }
  snprintf(digits, sizeof digits, lower ? "%02x" : "%02X", (U8)((U8)(0u - sum) + lrcError));
  out += digits;
  return out + "\r\n";
}

// The read reply of n registers with the given values.
inline std::vector<U8> ACCTEST_vReadReply(U8 unit, const std::vector<U16>& registers) {
  std::vector<U8> bytes = {unit, 3, (U8)(2 * registers.size())};
  for (U16 r : registers) {
    bytes.push_back((U8)(r >> 8));
    bytes.push_back((U8)r);
  }
  return bytes;
}
