// Fuzzer of the TPG decoder: arbitrary bytes as a TPG file, opened and
// read through a few regions at full and reduced scale.
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "source/imagery/itl_image.h"
#include "source/imagery/tpglib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static's initialiser runs itlInit once per process; the comma expression gives it a bool
  // to hold.
  static const bool init = (itlInit(), true);
  (void)init;
  if (size == 0) return 0;
  TpgDecomp d{};
  // fmemopen reads the input in place, and the const_cast only satisfies its signature under a
  // read-only mode.
  d.file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (d.file == nullptr) return 0;
  if (Tpg_Decompress_Start(&d) == 0) {
    const int T = d.tileSize;
    // The image is clamped to what its tiles cover: a width of 1000 with 3 tiles of 256 gives 768.
    const int w = std::min(d.width, d.tilesAcross * T), h = std::min(d.height, d.tilesDown * T);
    const ItlRect regions[] = {{0, 0, T, T}, {1, 1, T, T}, {0, 0, std::min(w, 256), std::min(h, 256)},
                               {w / 2, h / 2, 2 * T, 2 * T}};
    for (const ItlRect& r : regions) {
      for (int scale : {1, 2, 3, 8}) {
        const int ow = r.width / scale, oh = r.height / scale;
        // Regions whose output would be empty or over 262144 pixels are skipped.
        if (ow < 1 || oh < 1 || (long)ow * oh > 1 << 18) continue;
        std::vector<U8> pixels((size_t)ow * oh * 3);
        ItlImage out{pixels.data(), ow, oh, 3, (unsigned)pixels.size()};
        int hasData = 0;
        // The region is trimmed to a multiple of the scale: a width of 257 at scale 2 reads 256.
        const ItlRect region{r.left, r.top, ow * scale, oh * scale};
        (void)Tpg_DecodeRegion(&d, &region, &out, scale, &hasData);
      }
    }
    Tpg_Decompress_End(&d);
  }
  // The file is closed whether or not the start succeeded; Tpg_Decompress_End runs only after a
  // successful start.
  fclose(d.file);
  return 0;
}
