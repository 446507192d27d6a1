// Fuzzer of the JPEG 2000 decoder's header and packet reading: arbitrary
// bytes as a raw codestream or a JP2 file, through the boxes, the main
// header, the output channel map and every tile-part header, dividing each
// tile met into resolutions, precincts and code-blocks and walking its
// packets in the progression in force, with an allocator capped like the
// memory service (no block above its largest partition, 64 MB in all).
#include "source/jp2/jp2_codestream.h"
#include "source/jp2/jp2_driver.h"
#include "source/jp2/jp2_file.h"
#include "tests/fuzz/jp2_fuzz_memory.h"

using namespace jp2fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Source src{data, size};
  JP2_Memory* mem = nullptr;
  if (JP2_Memory_New(&mem, Alloc, 0, Free, 0) != 0) return 0;
  JP2_Read_Data* rd = nullptr;
  JP2_Cache* cache = nullptr;
  JP2_Decomp* d = nullptr;
  if (JP2_Read_Data_New(&rd, mem, Read, (long)&src) == 0 &&
      JP2_Cache_New(&cache, mem, rd, JP2_CACHE_MEMORY, 1024) == 0 && JP2_Decomp_New(&d, cache, rd, mem) == 0) {
    U32 start = 0;
    if (JP2_Decomp_Read_To_Codestream_Box(d, &start) == 0 && JP2_Codestream_Read_Main_Header(d, &start) == 0) {
      (void)JP2_File_Build_Component_Map(d);
      (void)JP2_File_Read_Additional_Boxes(d);
      (void)JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(d, start);
    }
  }
  JP2_Decomp_Delete(&d);
  JP2_Cache_Delete(&cache);
  JP2_Read_Data_Delete(&rd, mem);
  JP2_Memory_Delete(&mem);
  if (g_total != 0) abort();  // everything goes back
  return 0;
}
