// Fuzzer of the lake-chart texts and objects: one of the keyed cell files
// (contour texts, point objects, cities, lake names, shields, long texts)
// or the object-name list replaced by the input, then the text tile scan
// with its grouping and spacing, every enumeration kind, the texts at a
// point and a depth query on the generated card. Every scan ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_text.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tools/lakecard/lake_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<U8> heap(8 << 20);
  static const lakecard::Card card = lakecard::Card::Standard();
  static const std::string root = [] {
    std::string r = std::filesystem::temp_directory_path() / ("lake_text_fuzz." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", r.c_str(), 1);
    lakecard::RemoveAtExit(r);
    card.Write(r + "/c/Limnora");
    return r;
  }();
  static const char* const files[] = {"mnctextA.bin", "mnpnts.bin", "mncities.bin", "mnlnames.bin",
                                      "mn4S.bin",     "mntext.bin", "objlst.txt"};
  constexpr size_t kFiles = sizeof files / sizeof files[0];
  static std::vector<std::string> originals = [] {
    std::vector<std::string> o;
    for (const char* f : files) {
      std::ifstream s(root + "/c/Limnora/" + f, std::ios::binary);
      o.emplace_back(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
    }
    return o;
  }();
  FuzzInput in{data, size};
  const size_t which = in.u8() % kFiles;
  const std::string path = root + "/c/Limnora/" + files[which];
  std::ofstream(path, std::ios::binary).write((const char*)in.data, (std::streamsize)in.size);
  ClSetHeap(heap.data(), (U32)heap.size());
  ClInstanceHandle h = ClCreateInstance("/c/");
  if (h != nullptr) {
    const S32 cx = (S32)card.lake.cx, cy = (S32)card.lake.cy;
    S32 scan[2];
    GetLIMNORACTextInit(1100, 1100, cx, cy, 2.0, scan, 'A');
    while (ClTextTile* t = GetLIMNORACTextTile(scan)) {
      ClGroupTextTile(t, [](const ClTextLabel& l, void*) { FilterNearbyText(l.text[0], l.x, l.y); }, nullptr);
      cl_free(t);
    }
    GetLIMNORACTextTerminate();
    WantExtendedText = 1;
    MaxNamesPerTile = 3;
    for (S32 kind : {3, -3, 4, 13, 11, 12}) {
      ClObjectEnum* e;
      if (!LIMNORABeginEnumObjects(cx, cy, 1500, 2, kind, &e)) continue;
      ClObject* o;
      while (kind >= 11 ? LIMNORAEnumNextName(e, &o) : LIMNORAEnumNextObject(e, &o)) {
        if ((S32)std::strlen(o->text) != o->textLength) abort();
        cl_free(o);
      }
      LIMNORAEndEnumObjects(e);
    }
    for (double scale : {2.0, 16.0}) {
      ClTextEnum* t;
      if (!LIMNORABeginEnumObjectsText(cx, cy, 600, scale, &t)) continue;
      char b[40];
      while (LIMNORAEnumNextObjectText(t, b, sizeof b - 1))
        if (std::strlen(b) >= sizeof b) abort();
      LIMNORAEndEnumObjectsText(t);
    }
    GetDepthAtPoint(cx, cy);
    ClDestroyInstance(h);
  }
  void* back;
  ClReleaseHeap(&back);
  std::ofstream(path, std::ios::binary) << originals[which];
  return 0;
}
