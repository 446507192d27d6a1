// Fuzzer of lake-chart card opening: the setup, grid definition, parameter,
// lake list, symbol list and sub-file table files cut from the input, then
// an instance opened, its lake list read and a small picture rendered.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_heap.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tools/lakecard/lake_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<U8> heap(4 << 20);
  static const std::string root = [] {
    std::string r = std::filesystem::temp_directory_path() / ("lake_card_fuzz." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", r.c_str(), 1);
    lakecard::RemoveAtExit(r);
    lakecard::Card::Standard().Write(r + "/c/Limnora");
    ClSetHeap(heap.data(), (U32)heap.size());
    return r;
  }();
  FuzzInput in{data, size};
  for (const char* name : {"setup.bin", "mngrddef.bin", "XJParm.txt", "lakelist.txt", "symls2.bin", "mn3X.bin"}) {
    size_t n = in.u8();
    if (n > in.size) n = in.size;
    // A length byte of 255 keeps the generated file.
    if (n == 255) continue;
    std::ofstream(root + "/c/Limnora/" + name, std::ios::binary).write((const char*)in.data, (std::streamsize)n);
    in.data += n;
    in.size -= n;
  }
  const int freeBefore = ClFreeMemorySize();
  ClInstanceHandle h = ClCreateInstance("/c/");
  if (h != nullptr) {
    const int count = ClLakeListGetNumberOfRecords(h);
    for (int i = -1; i <= count; i++) {
      const char* name = ClLakeListGetLakeName(h, i);
      if ((name != nullptr) != (i >= 0 && i < count)) abort();
    }
    std::vector<U8> pixels(32 * 24);
    ClBitmap b{32, 24, pixels.data()};
    ClRenderChartParams p{};
    p.dblLatitude = 46.5 + (in.s8() / 2000.0);
    p.dblLongitude = -93.5 + (in.s8() / 2000.0);
    p.dblScale = 1 + in.u8() / 16.0;
    p.iWantDepthColors = in.u8() % 8;
    p.iWantContourLines = in.u8() % 6;
    ClRenderChart(h, &p, &b, nullptr, 0);
    ClDestroyInstance(h);
  }
  // The lake list text stays until the heap is taken back; start afresh.
  void* back;
  ClReleaseHeap(&back);
  ClSetHeap(heap.data(), (U32)heap.size());
  (void)freeBefore;
  return 0;
}
