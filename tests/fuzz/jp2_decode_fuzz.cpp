// Fuzzer of the whole JPEG 2000 decode: arbitrary bytes as a raw codestream
// or a JP2 file, its main header read, then a decode of the whole picture
// and one of a small region of it, each through band buffers, the wavelet
// synthesis, the output formatter and the write callback, with an
// allocator capped like the memory service (no block above its largest
// partition, 64 MB in all). The last input byte chooses the 32-bit paths
// and a reduction (a codestream decodes without its last byte, so the
// fixtures seed it as they are).
#include "source/jp2/jp2_codestream.h"
#include "source/jp2/jp2_driver.h"
#include "source/jp2/jp2_file.h"
#include "source/jp2/jp2_scale.h"
#include "tests/fuzz/jp2_fuzz_memory.h"

using namespace jp2fuzz;

namespace {

// Touches every byte it is given, so that a sample outside the line shows.
int Sink(const U8* samples, U16, U32, U32, U32 count, long param) {
  U32* sum = (U32*)param;
  for (U32 i = 0; i < count; i++) *sum += samples[i];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const U8 choice = data[size - 1];
  Source src{data, size - 1};
  JP2_Memory* mem = nullptr;
  if (JP2_Memory_New(&mem, Alloc, 0, Free, 0) != 0) return 0;
  JP2_Read_Data* rd = nullptr;
  JP2_Cache* cache = nullptr;
  JP2_Decomp* d = nullptr;
  U32 sum = 0;
  if (JP2_Read_Data_New(&rd, mem, Read, (long)&src) == 0 &&
      JP2_Cache_New(&cache, mem, rd, JP2_CACHE_MEMORY, 1024) == 0 && JP2_Decomp_New(&d, cache, rd, mem) == 0) {
    U32 start = 0;
    if (JP2_Decomp_Read_To_Codestream_Box(d, &start) == 0 && JP2_Codestream_Read_Main_Header(d, &start) == 0 &&
        JP2_File_Build_Component_Map(d) == 0) {
      d->write = Sink, d->writeParam = (long)&sum;
      d->wideProcessing = choice & 1;
      d->scale.reduce = 1u << ((choice >> 1) & 3), d->scale.noScaling = d->scale.reduce == 1;
      U32 w = 0, h = 0;
      JP2_Scale_Output_Size(d, 0, &w, &h);
      // Pictures too large to decode within the fuzzer's time are left out.
      if ((U64)w * h * d->image->Csiz <= (1u << 20)) {
        (void)JP2_Decomp_Decode_Region(d, 0, 0, 0, 0);
        // The decoder reads its tile-parts again for the second decode.
        for (U32 t = 0; t < d->image->numTiles; t++) {
          JP2_Tile& tile = d->image->tiles[t];
          tile.tilePartsRead = 0, tile.changeCurrent = 0;
        }
        (void)JP2_Decomp_Decode_Region(d, w / 3, w / 3 + 3, h / 2, h / 2 + 2);
      }
    }
  }
  JP2_Decomp_Delete(&d);
  JP2_Cache_Delete(&cache);
  JP2_Read_Data_Delete(&rd, mem);
  JP2_Memory_Delete(&mem);
  if (g_total != 0) abort();  // everything goes back
  return 0;
}
