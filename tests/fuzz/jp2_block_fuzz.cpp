// Fuzzer of the JPEG 2000 code-block decoder: a block of any size, coding
// style, bit-planes, pass count and segment lengths (from the first 16
// bytes) decoded over the rest of the bytes, with the allocator of the
// other decoder fuzzers.
#include "source/jp2/jp2_ebcot.h"
#include "tests/fuzz/jp2_fuzz_memory.h"

using namespace jp2fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  Source src{data, size};
  JP2_Memory* mem = nullptr;
  if (JP2_Memory_New(&mem, Alloc, 0, Free, 0) != 0) return 0;
  JP2_Read_Data* rd = nullptr;
  JP2_Cache* cache = nullptr;
  JP2_Image* im = nullptr;
  JP2_Band band{};
  U32 leaves[4] = {};
  if (JP2_Read_Data_New(&rd, mem, Read, (long)&src) == 0 &&
      JP2_Cache_New(&cache, mem, rd, JP2_CACHE_MEMORY, 1024) == 0 && JP2_Image_New(&im, mem, 1) == 0) {
    JP2_Component comp{};
    const U8 style = data[0];
    comp.styleBypass = style & 1, comp.styleReset = style >> 1 & 1, comp.styleTermAll = style >> 2 & 1;
    comp.styleCausal = style >> 3 & 1, comp.styleSegmark = style >> 5 & 1, comp.transform = style >> 6 & 1;
    comp.roiShift = data[1] % 40;
    const U32 w = 1 + data[2] % 64, h = 1 + data[3] % 64;
    const JP2_Block_Grid g{1, 1, 0, 0, w, h, 0, 0};
    if (JP2_EBCOT_Prepare(im, mem, 64, 64) == 0 && JP2_Block_Array_New(&band.blocks, mem, &comp, &g, 2, 64, 64) == 0) {
      band.inclusion = &leaves[0], band.zeroPlanes = &leaves[1], band.firstLayer = &leaves[2];
      band.codedPlanes = &leaves[3];
      band.codedPlanes[0] = data[4] % 40;
      band.gainStep = 0.5f, band.gainFixedStep = 1 << 27;
      JP2_Block_Array* a = band.blocks;
      JP2_Block_Array_Add_Passes_Read(a, 0, data[5]);
      // Two layers over the rest of the bytes; the segment lengths from
      // eight bytes, spread over the segments the style has.
      const U32 body = (U32)(size - 16);
      JP2_Block_Array_Set_Code_Position(a, 0, 0, 16), JP2_Block_Array_Add_Code_Length(a, 0, 0, body / 2);
      JP2_Block_Array_Set_Code_Position(a, 0, 1, 16 + body / 2);
      JP2_Block_Array_Add_Code_Length(a, 0, 1, body - body / 2 + data[6]);
      for (U32 i = 0; i < 8 && i < a->segments; i++)
        JP2_Block_Array_Add_Segment_Length(a, 0, (i * 7) % a->segments, data[8 + i]);
      (void)JP2_EBCOT_Decode_Block(im, &comp, &band, 0, im->sigHH, 2, mem, cache);
    }
  }
  JP2_Block_Array_Delete(&band.blocks, mem);
  JP2_Image_Delete(&im, mem);
  JP2_Cache_Delete(&cache);
  JP2_Read_Data_Delete(&rd, mem);
  JP2_Memory_Delete(&mem);
  if (g_total != 0) abort();  // everything goes back
  return 0;
}
