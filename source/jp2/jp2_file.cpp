// The JP2 file format's boxes.
#include "source/jp2/jp2_file.h"

namespace {

constexpr U32 BOX_JP2H = 0x6A703268, BOX_IHDR = 0x69686472;

// Reads the header of the box at pos: its length (0: to the end of the
// source) and type, and where its data starts. 0 when unreadable or when an
// extended length does not fit 32 bits.
bool BoxHeader(JP2_Cache* c, U32 pos, U32* len, U32* type, U32* data) {
  if (JP2_Cache_Read_ULong(c, pos, len) != 0 || JP2_Cache_Read_ULong(c, pos + 4, type) != 0) return false;
  *data = pos + 8;
  if (*len == 1) {
    U32 high = 0;
    if (JP2_Cache_Read_ULong(c, pos + 8, &high) != 0 || high != 0) return false;
    if (JP2_Cache_Read_ULong(c, pos + 12, len) != 0 || *len < 16) return false;
    *data = pos + 16;
  }
  return true;
}

}  // namespace

int JP2_File_Get_Number_Components(JP2_Cache* c, int* count) {
  static const U8 SIGNATURE[12] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  U8 sig[12];
  U32 got = 0;
  if (JP2_Cache_Read(c, 0, 12, &got, sig) != 0 || got != 12) return 0;
  for (int i = 0; i < 12; i++)
    if (sig[i] != SIGNATURE[i]) return 0;
  U32 pos = 12, len, type, data;
  while (BoxHeader(c, pos, &len, &type, &data) && len != 0) {
    if (len < 8) return 0;
    if (type == BOX_JP2H) {
      const U32 end = pos + len;
      U32 child = data;
      while (child + 8 <= end && BoxHeader(c, child, &len, &type, &data) && len >= 8) {
        if (type == BOX_IHDR) {
          U16 nc = 0;
          if (JP2_Cache_Read_UShort(c, data + 8, &nc) != 0) return 0;
          *count = nc;
          return 1;
        }
        if (child + len < child) return 0;
        child += len;
      }
      return 0;
    }
    if (pos + len < pos) return 0;
    pos += len;
  }
  return 0;
}
