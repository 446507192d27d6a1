// Fuzzer of the tile textures: the input as a JPEG or JPEG 2000 stream of a
// tile (coding, kind and texture size from the first byte), read through
// ReadTexture of each kind into a texture of exactly its size.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/terrain/damlib.h"
#include "tools/terraingen/terrain_folder.h"

namespace {
std::vector<U8> s_load(1 << 20), s_memory(4096 * 16);
std::string s_dir, s_path, s_descriptor;
void vRemove() { std::filesystem::remove_all(s_dir); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (s_path.empty()) {
    s_dir = "/tmp/tessix-terrain-tex-fuzz-" + std::to_string(getpid());
    s_path = s_dir + "/FUZZ.dam";
    s_descriptor = s_dir + "/FUZZ.DDS";
    std::filesystem::create_directories(s_dir);
    terraingen::SaveFile(s_descriptor, terraingen::EncodeDescriptor(terraingen::OneTileDataset("FUZZ", 16, 3)));
    atexit(vRemove);
  }
  if (size < 2) return 0;
  const uint16_t coding = (data[0] & 1) ? 1 : 2;
  const int texSize = 8 << ((data[0] >> 1) & 3);  // 8 to 64
  const int streamSize = texSize << ((data[0] >> 3) & 1);
  tilegen::Stream s;
  s.bytes.assign(data + 1, data + size);
  s.size = (uint16_t)streamSize;
  s.coding = coding;
  tilegen::Options o;
  o.gridSize = 3;
  o.rgb = o.hmap = o.shade = s;
  tilegen::Save(s_path, tilegen::Write(o).bytes);
  if (!InitDamLib((S32)s_load.size(), s_load.data(), 16, 4096, s_memory.data())) abort();
  if (!OpenDataset(s_descriptor.c_str())) abort();
  if (LoadTile(0)) {
    for (int kind = 0; kind < 4; kind++) {
      const int bpp = kind == 1 || kind == 2 ? 1 : 3;
      std::vector<U8> img((size_t)texSize * texSize * bpp);
      DamTexture t{0, (U32)texSize, (U32)texSize, img.data(), (U8)bpp};
      (void)ReadTexture(0, kind, &t);
    }
  }
  ShutDownDamLib();
  return 0;
}
