// Fuzzer of the texture-link index reader: arbitrary bytes as a D2T file,
// opened read-only and read-write, every level and tile around the header's
// counts read, and an entry written back where the file allows it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_host_root.h"
#include "source/terrain/dam_txl.h"

namespace {

const std::string& Root() {
  static const std::string root = [] {
    FUZZ_vTempHostRoot("terrain_texture_link");
    return FUZZ_sHostRootBase();
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen((Root() + "/FUZZ.D2T").c_str(), "wb");
  if (f == nullptr) abort();
  fwrite(data, 1, size, f);
  fclose(f);
  for (S32 mode = 0; mode < 2; ++mode) {
    DamTxlMgr mgr{};
    if (!DamTxl_OpenTxlMgr(&mgr, "/FUZZ.D2T", mode)) continue;
    DamTxlEntry e;
    const S32 tiles = mgr.entries < 8 ? mgr.entries : 8;
    for (S32 level = 0; level <= mgr.levels + 1; ++level)
      for (S32 tile = -1; tile <= tiles; ++tile) (void)DamTxl_GetEntry(&mgr, level, tile, &e);
    (void)DamTxl_GetEntry(&mgr, 1, mgr.entries - 1, &e);
    if (mode == 1) {
      const U8 bytes[32] = {'F'};
      (void)DamTxl_UpdateEntry(&mgr, 1, 0, bytes);
    }
    DamTxl_CloseTxlMgr(&mgr);
  }
  (void)DamTxl_ResizeResolutionCount("/FUZZ.D2T", 5);
  if (OpenTextureLinkFile("/FUZZ.D2T")) {
    char name[17];
    S32 l, t, w, h;
    (void)GetTextureLink(0, 1, name, &l, &t, &w, &h);
    CloseTextureLinkFile();
  }
  return 0;
}
