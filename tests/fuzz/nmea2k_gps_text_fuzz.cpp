// Fuzzer of the information text of an NMEA 2000 GPS (64 characters as the
// source registry hands them on): nothing is read past them, and whatever is
// accepted has a model of at most 12 and a serial of at most 20 characters,
// with a serial number that is the value of its leading digits, held at all
// ones.
#include <cstdlib>
#include <cstring>

#include "source/unitnet/t_ethernet_sources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 64) return 0;
  char* text = (char*)malloc(64);  // exactly 64: a read past them is caught
  memcpy(text, data, 64);
  NMEA2K_GPS_TEXT out{};
  if (T_ETHERNET_bParseNmea2kGpsText(text, &out)) {
    if (strnlen(out.model, 13) > 12 || strnlen(out.serial, 21) > 20) abort();
    unsigned long long v = 0;
    for (const char* p = out.serial; *p >= '0' && *p <= '9'; ++p) {
      v = v * 10 + (unsigned)(*p - '0');
      if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
    }
    if (v != out.u32SerialNumber) abort();
  }
  free(text);
  return 0;
}
