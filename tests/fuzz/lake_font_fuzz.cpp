// Fuzzer of the lake-chart fonts: a font list and a font file cut from the
// input, loaded at the heights the list names and used to draw a text,
// straight and turned, into a small picture.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "source/lakechart/cl_bitmap.h"
#include "source/lakechart/cl_font.h"
#include "source/lakechart/cl_heap.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tools/lakecard/lake_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<U8> heap(1 << 20);
  static const std::string root = [] {
    std::string r = std::filesystem::temp_directory_path() / ("lake_font_fuzz." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", r.c_str(), 1);
    lakecard::RemoveAtExit(r);
    std::filesystem::create_directories(r + "/f");
    return r;
  }();
  FuzzInput in{data, size};
  size_t n = in.u8();
  if (n > in.size) n = in.size;
  std::ofstream(root + "/f/fonts.txt", std::ios::binary).write((const char*)in.data, (std::streamsize)n);
  in.data += n;
  in.size -= n;
  const S32 height = in.u8();
  const S32 angle = in.s8() * 3;
  std::ofstream(root + "/f/a.fnt", std::ios::binary).write((const char*)in.data, (std::streamsize)in.size);
  ClSetHeap(heap.data(), (U32)heap.size());
  TextImages t;
  if (TextImagesInit(&t, "/f/", height) == clError_Success) {
    BmImage image;
    BmInit(&image);
    if (BmCreate(&image, 40, 30, nullptr)) {
      const char text[] = "12\n\xe9 A~";
      TextRender(&t, &image, text, sizeof text - 1, true, 20, 15, 0, height, 255, 0xFFFFFF);
      TextRender(&t, &image, text, sizeof text - 1, true, 38, 2, angle, height, 255, 0xFFFFFF);
      BmDestroy(&image);
    }
    TextChangeFontSize(&t, "/f/", height + 1);
    TextImagesDestroy(&t);
  }
  void* back;
  ClReleaseHeap(&back);
  return 0;
}
