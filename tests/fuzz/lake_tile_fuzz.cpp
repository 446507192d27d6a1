// Fuzzer of the lake-chart tiles: run-length and LZO streams decoded into
// outputs of arbitrary size, and arbitrary tile files (trailer, index,
// records) walked and fetched on a small generated card. Every walk ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_tiles.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tools/lakecard/lake_card.h"

namespace {

struct Card {
  std::string root, folder;
  std::vector<U8> heap = std::vector<U8>(4 << 20);
  Card() {
    root = std::filesystem::temp_directory_path() / ("lake_tile_fuzz." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", root.c_str(), 1);
    lakecard::RemoveAtExit(root);
    lakecard::Card c;
    c.maxSub = 'A';
    c.grids = {lakecard::GridSpec{1, 1000, 2000, 64, 1, 1, 8}, lakecard::GridSpec{2, 1000, 2000, 16, 4, 4, 8}};
    c.Write(root + "/c/Limnora");
    folder = "/c/Limnora/";
    ClSetHeap(heap.data(), (U32)heap.size());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Card card;
  FuzzInput in{data, size};
  const int room = in.u8() | in.u8() << 8;
  std::vector<U8> out(room + 1);
  const int n = DeCompressByteArray(in.data, (int)in.size, out.data(), room);
  if (n < 0 || n > room) abort();
  if (room > 0) DecompressTile(out.data(), room, in.data, (int)in.size);

  std::ofstream(card.root + card.folder + "mn2A.bin", std::ios::binary).write((const char*)in.data, (std::streamsize)in.size);
  const int freeBefore = ClFreeMemorySize();
  if (LIMNORAToXJInit(card.folder.c_str(), nullptr) != 15) abort();
  XJImageBounds = ClBounds{990, 1990, 1070, 2070};
  ClTileWalk walk;
  S32 failed = 0;
  int tiles = 0;
  if (GetLIMNORAImageInit(40, 40, 1032, 2032, 2.0, 1, 'A', 1, 1, 0, 0, &walk)) {
    while (ImageTile* t = GetLIMNORAImageTile(&walk, 1, nullptr, &failed)) {
      if (t->width <= 0 || t->width > CL_MAX_TILE_SIDE || t->id < 0 || t->id >= 16) abort();
      ClFreeTile(t);
      if (++tiles > 16) abort();  // each cell at most once
    }
    ClCloseTileWalk(&walk);
  }
  S32 status;
  for (S32 id : {0, 5, 15}) GetLIMNORAImageTileFromScaleAndID(1, id, nullptr, &status, id != 5);
  ClearKeelarTileBuffer();
  LIMNORAToXJClose();
  if (ClFreeMemorySize() != freeBefore) abort();  // nothing leaks from the heap
  return 0;
}
