// Fuzzer of the card record reader: arbitrary bytes as a card file read
// record by record as the import reads it; every record handed back is of
// a kind the reader takes and its counts lie within its arrays.
#include <stdio.h>

#include "source/lsvc/lsvc.h"
#include "source/navstore/t_nav_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  NAV_DATA_STRUCTURE_HEADER h;
  while (fread(&h, 1, sizeof h, f) == sizeof h) {
    void* p = T_NAV_DATA_pvReadItem(f, &h);
    if (p == nullptr) break;
    switch (h.u8Type) {
      case NAV_DATA_TRACK:
        if (((TRACK*)p)->sHeader.u16Count > NAV_TRACK_DELTAS + 1) __builtin_trap();
        break;
      case NAV_DATA_WAYPOINT: {
        const U8 st = ((WAYPOINT*)p)->u8Status();
        if (st > 3 && st != 16 && st != 17) __builtin_trap();
        break;
      }
      case NAV_DATA_ROUTE:
        if (((ROUTE*)p)->nCount() > NAV_ROUTE_POINTS) __builtin_trap();
        break;
      case NAV_DATA_STERNIX:
        if (((STERNIX*)p)->tHeader.nCount > NAV_STERNIX_POINTS) __builtin_trap();
        break;
      default:
        __builtin_trap();
    }
    H_MEMORY_vFree(p);
  }
  fclose(f);
  return 0;
}
