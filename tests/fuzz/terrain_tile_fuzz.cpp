// Fuzzer of the terrain tile reader: a tile written from the tests' height
// function (its form chosen by the first byte) with the input's bytes laid
// over it at the offsets the input gives, or the input itself as the file;
// then loaded, refined to its leaves and asked for heights on a grid.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/terrain/damlib.h"
#include "tools/terraingen/terrain_folder.h"

namespace {
std::vector<U8> s_load(1 << 20), s_memory(4096 * 64);
std::string s_dir, s_path, s_descriptor;
std::vector<tilegen::Tile> s_tiles;

void vRemove() { std::filesystem::remove_all(s_dir); }

void vSetUp() {
  s_dir = "/tmp/tessix-terrain-fuzz-" + std::to_string(getpid());
  s_path = s_dir + "/FUZZ.dam";
  s_descriptor = s_dir + "/FUZZ.DDS";
  std::filesystem::create_directories(s_dir);
  terraingen::SaveFile(s_descriptor, terraingen::EncodeDescriptor(terraingen::OneTileDataset("FUZZ", 64, 9)));
  atexit(vRemove);
  for (tilegen::Blocks b : {tilegen::Blocks::Raw, tilegen::Blocks::Zlib, tilegen::Blocks::Fixed}) {
    tilegen::Options o;
    o.gridSize = 9;
    o.blocks = b;
    o.blockSize = 1024;
    o.normals = b == tilegen::Blocks::Zlib;
    o.validity.assign(8, 0xF0);
    o.stages = 1;
    s_tiles.push_back(tilegen::Write(o));
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (s_tiles.empty()) vSetUp();
  if (size < 1) return 0;
  std::vector<uint8_t> file;
  const unsigned form = data[0] % 4;
  if (form == 3) {
    file.assign(data + 1, data + size);
  } else {
    file = s_tiles[form].bytes;
    // (offset lo, offset hi, value) triples
    for (size_t i = 1; i + 2 < size; i += 3) file[(data[i] | (data[i + 1] << 8)) % file.size()] = data[i + 2];
  }
  tilegen::Save(s_path, file);
  if (!InitDamLib((S32)s_load.size(), s_load.data(), 64, 4096, s_memory.data())) abort();
  if (!OpenDataset(s_descriptor.c_str())) abort();
  if (LoadTile(0)) {
    SetScreenError(0);
    std::vector<DF_Point3d> v(4096);
    std::vector<S32> depth(4096), tex(8192);
    (void)RefineTileMesh_Fix(0, v.data(), depth.data(), tex.data(), (S32)v.size());
    std::vector<U16> idx(4096);
    DamIndexRecord rec{idx.data(), (S32)idx.size(), 0};
    (void)RefineTileStrip_Fix(0, v.data(), nullptr, nullptr, (S32)v.size(), &rec);
    for (double y = -1; y <= 65; y += 6.5)
      for (double x = -1; x <= 65; x += 5.5) {
        S32 z, d, t;
        (void)GetZValue(x, y, 1, &z, &d, &t);
      }
    (void)LoadTileStage(0, 0);
    std::vector<U8> map(8 * 8);
    DamTexture req{0, 8, 8, map.data(), 1};
    (void)GetValidityMap(0, &req);
  }
  ShutDownDamLib();
  return 0;
}
