// Fuzzer of the image toolkit's readers: arbitrary bytes as a JPEG, a JPEG
// 2000 and a TPG file, described and read at full, half, quarter and
// eighth scale through the tile caches, and once without them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "source/imagery/iit_tiles.h"
#include "source/imagery/iit_toolkit.h"

namespace {

constexpr int LOAD_BYTES = 3145728;
// Three tile caches for the cached pass, with tile sizes 64, 32 and 16 and eight tiles each; the
// buffers in memory[] are sized from these same pairs.
constexpr int SIZES[3] = {64, 32, 16};
constexpr int COUNTS[3] = {8, 8, 8};

std::string Root() {
  static const std::string root = [] {
    // A per-process directory, so that parallel fuzzer processes never overwrite each other's
    // photo files.
    std::string d = "/tmp/iit_read_fuzz." + std::to_string(getpid());
    (void)mkdir(d.c_str(), 0700);
    setenv("TESSIX_HOST_ROOT", d.c_str(), 1);
    return d;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Allocated once and reused for every input, so that each pass starts from the same buffers.
  static std::vector<uint8_t> load(LOAD_BYTES);
  static std::vector<uint8_t> memory[3] = {std::vector<uint8_t>((size_t)TileCacheBytes(64, 8)),
                                           std::vector<uint8_t>((size_t)TileCacheBytes(32, 8)),
                                           std::vector<uint8_t>((size_t)TileCacheBytes(16, 8))};
  static std::vector<U16> screen(256 * 256);
  const std::string root = Root();
  for (const char* ext : {"jpg", "jp2", "tpg"}) {
    const std::string name = std::string("/photo.") + ext;
    FILE* f = fopen((root + name).c_str(), "wb");
    if (f == nullptr) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    for (int cached : {1, 0}) {
      void* blocks[3] = {memory[0].data(), memory[1].data(), memory[2].data()};
      // With cached 0 no caches are passed; a failed init skips the pass, so iitShutdown runs only
      // after a successful init.
      if (iitInitToolkit(load.data(), LOAD_BYTES, cached ? 3 : 0, SIZES, COUNTS, blocks) != 0) continue;
      ImageInfo info{};
      if (iitGetImageInfo(name.c_str(), &info) == 0) {
        ItlImage dst{(U8*)screen.data(), 256, 256, 2, (unsigned)(screen.size() * 2)};
        // Clamped so the source region is at most 512 by 512 and centred; for a width of 2000, src
        // starts at x 1000 - 256 = 744.
        const int w = std::min(info.width, 512), h = std::min(info.height, 512);
        for (int scale : {1, 2, 4, 8}) {
          const ItlRect src{info.width / 2 - w / 2, info.height / 2 - h / 2, w, h};
          // The target starts at x -3, partly off the 256 by 256 screen; at scale 8 a 512-wide
          // source gives 64, and max keeps at least one pixel.
          const ItlRect to{-3, 5, std::max(1, w / scale), std::max(1, h / scale)};
          (void)iitReadImage(name.c_str(), &dst, &src, &to);
        }
      }
      iitShutdown();
    }
  }
  return 0;
}
