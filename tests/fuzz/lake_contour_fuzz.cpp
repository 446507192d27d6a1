// Fuzzer of contour following over corrupt depth tiles: a small card whose
// finest grid holds tiles of arbitrary size, palette and pixels (some
// cells missing), a pick anywhere with arbitrary radius, point count and
// spacing, every kind of request on what it locates, and the selection
// image painted into every tile. Every walk ends, nothing is read or
// written outside a tile, and nothing leaks from the heap.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_contour.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_palette.h"
#include "source/lakechart/cl_tiles.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tools/lakecard/lake_card.h"

namespace {

constexpr int kX = 461000, kY = 5149000;

struct Card {
  std::string root, folder;
  std::vector<U8> heap = std::vector<U8>(8 << 20);
  Card() {
    root = std::filesystem::temp_directory_path() / ("lake_contour_fuzz." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", root.c_str(), 1);
    lakecard::RemoveAtExit(root);
    lakecard::Card c;
    c.maxSub = 'A';
    c.textFiles = false;
    c.depthLayer = 1;
    c.grids = {lakecard::GridSpec{1, kX, kY, 64, 1, 1, 8}, lakecard::GridSpec{2, kX, kY, 16, 4, 4, 16}};
    c.Write(root + "/c/Limnora");
    folder = "/c/Limnora/";
    ClSetHeap(heap.data(), (U32)heap.size());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Card card;
  FuzzInput in{data, size};
  // Tile size of the file, cells present, palette changes.
  const int w = 1 + in.u8() % 32, h = 1 + in.u8() % 32;
  const unsigned present = in.u8() | in.u8() << 8;
  std::vector<lakecard::Entry> palette = lakecard::LakePalette();
  for (int n = in.u8() % 8; n > 0; n--) {
    lakecard::Entry& e = palette[in.u8()];
    e = lakecard::Entry{in.u8(), in.u8(), in.u8(), in.u8()};
  }
  // Pixels: mostly the 12 ft contour and two bands, sometimes any index.
  const uint8_t choice[4] = {(uint8_t)(lakecard::kContour0 + 5), lakecard::kBand0 + 2, lakecard::kBand0 + 3, 0};
  std::map<int32_t, lakecard::Bytes> records;
  for (int32_t id = 0; id < 16; id++) {
    if ((present & (1u << id)) == 0) continue;
    lakecard::Bytes b(54, 0);
    for (const lakecard::Entry& e : palette) b.insert(b.end(), {e.b, e.g, e.r, e.x});
    for (int i = 0; i < w * h; i++) {
      const uint8_t v = in.size > 0 ? in.u8() : (uint8_t)(i * 7 + id);
      b.push_back((v & 0xC0) == 0xC0 ? v : choice[v & 3]);
    }
    records[id] = lakecard::Compress(b);
  }
  const lakecard::Bytes file = lakecard::TileFile(w, h, records);
  std::ofstream(card.root + card.folder + "mn2A.bin", std::ios::binary)
      .write((const char*)file.data(), (std::streamsize)file.size());

  const int freeBefore = ClFreeMemorySize();
  if (LIMNORAToXJInit(card.folder.c_str(), nullptr) != 15) abort();
  DepthOffset = 0;
  HazardDepth = in.u8() % 16;
  char text[32];
  S32 depth = 0, angles[2], deeper[2], sides[2];
  const S32 e = kX + in.u8() % 64, n = kY + in.u8() % 64;
  const double viewScale = in.u8() % 16;
  const S32 points = 1 + in.u8() % 64;
  const double spacing = 0.25 + in.u8() % 8;
  KeelarState* s = LIMNORAKeelarInit(e, n, viewScale, points, spacing, text, &depth, angles, deeper, sides);
  if (s != nullptr) {
    if (std::strlen(text) > 31) abort();
    std::vector<KeelarState*> states{s};
    for (int kind = 1; kind <= 7; kind++) {
      KeelarState* from = states[in.u8() % states.size()];
      KeelarState* t = LIMNORAKeelarRequestTrack(from, kind, 46.49, -93.51, in.s8() / 8.0, in.u8() % 20, 0, 1);
      if (t == nullptr) continue;
      S32 count = 0, depths = 0;
      const ClTrackPoint* p = GetFTCTrack(t, &count);
      const S32* d = GetFTCTrackDepths(t, &depths);
      if (count < 0 || count > points || (count > 0 && p == nullptr) || depths != count) abort();
      for (S32 i = 0; i < depths && d != nullptr; i++)
        if (d[i] < 0) abort();
      states.push_back(t);
    }
    KeelarState* shown = states[in.u8() % states.size()];
    if (in.u8() & 1) {
      LIMNORAKeelarEnableSelectionImage(shown, ClRgb{255, 0, 0, 0}, ClRgb{0, 0, 255, 0}, in.u8() % 12, in.u8() & 1);
    } else {
      LIMNORAKeelarEnableSelectedContourHighlight(shown, ClRgb{0, 0, 0, 0}, in.u8() % 12);
    }
    for (S32 id = 0; id < 16; id++) {
      S32 status;
      ImageTile* t = GetLIMNORAImageTileFromScaleAndID(1, id, nullptr, &status, false);
      if (t == nullptr) continue;
      ProcessKeelarCrossingPoints(ClKeelarDrawingState(), t);
      ClFreeTile(t);
    }
    for (KeelarState* t : states) LIMNORAKeelarClear(t);
    if (ClKeelarDrawingState() != nullptr) abort();
  }
  ClKeelarForgetAll();
  LIMNORAToXJClose();
  if (ClFreeMemorySize() != freeBefore) abort();  // nothing leaks from the heap
  return 0;
}
