// The SHA-1 of some bytes as 40 lowercase hexadecimal digits, as the bus
// simulator logs the firmware images it receives.
#pragma once

#include <openssl/sha.h>
#include <stdio.h>

#include <string>

inline std::string TEST_sSha1Hex(const unsigned char* data, size_t size) {
  unsigned char d[SHA_DIGEST_LENGTH];
  SHA1(data, size, d);
  std::string out;
  char hex[3];
  for (unsigned char c : d) {
    snprintf(hex, sizeof hex, "%02x", c);
    out += hex;
  }
  return out;
}
