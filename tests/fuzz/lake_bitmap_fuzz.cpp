// Fuzzer of the lake charts' bitmap file reader: any file loads into a
// valid image or is refused with nothing left allocated.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "source/lakechart/cl_bitmap.h"
#include "source/lakechart/cl_heap.h"
#include "tools/lakecard/lake_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<U8> heap(1 << 20);
  static const std::string root = [] {
    std::string r = std::filesystem::temp_directory_path() / ("lake_bitmap_fuzz." + std::to_string(getpid()));
    std::filesystem::create_directories(r);
    // The host root points at this per-process folder, so the path "/t.bmp" below resolves to the
    // file written inside it.
    setenv("TESSIX_HOST_ROOT", r.c_str(), 1);
    lakecard::RemoveAtExit(r);
    ClSetHeap(heap.data(), (U32)heap.size());
    return r;
  }();
  std::ofstream(root + "/t.bmp", std::ios::binary).write((const char*)data, (std::streamsize)size);
  const int freeBefore = ClFreeMemorySize();
  BmImage image;
  BmInit(&image);
  const ClError e = BmLoad(&image, "/t.bmp");
  if (e == clError_Success) {
    if (!BmIsValid(&image) || image.palette.nColorCount > 256 || image.palette.nColorCount < 0) abort();
    // Reading the last pixel lets the sanitizer check that the pixel buffer really spans width
    // times height bytes.
    volatile U8 last = image.pixels[image.width * image.height - 1];
    (void)last;
    BmDestroy(&image);
  } else if (BmIsValid(&image)) {
    abort();
  }
  if (ClFreeMemorySize() != freeBefore) abort();
  return 0;
}
