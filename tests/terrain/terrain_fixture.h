// The terrain tests' set-up: the library initialised with a small block
// cache, tiles written into a temporary folder and a descriptor naming them
// opened there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/terrain/damlib.h"
#include "tools/terraingen/terrain_folder.h"

namespace terrain_test {

// A tile of `units` units a side at dataset (west, south), its file in the
// test's folder (named by the file's stem); base: where it starts in a
// supertile's ".tdm".
struct TileEntry {
  std::string name;
  uint32_t base;
  double west, south, units;
  int grid;
};

inline TileEntry Record(const std::string& file, uint32_t base, double west, double south, double units,
                        int grid = 33) {
  return TileEntry{std::filesystem::path(file).stem().string(), base, west, south, units, grid};
}

class TerrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("terrain_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ASSERT_TRUE(Init(blocks_));
    SetVerticalExageration(1.0f);
  }
  void TearDown() override {
    ShutDownDamLib();
    std::filesystem::remove_all(dir_);
  }
  // The load buffer and the block memory are the caller's (the 3D task's
  // static buffers).
  static bool Init(int blocks) {
    static std::vector<U8> load(1 << 20), memory(4096 * 1024);
    return InitDamLib((S32)load.size(), load.data(), blocks, 4096, memory.data()) != 0;
  }
  // Writes the tile and enters it as tile 0 (and any others given).
  std::string Put(const std::string& name, const tilegen::Tile& t) {
    const std::string path = (dir_ / name).string();
    tilegen::Save(path, t.bytes);
    return path;
  }
  // Writes the descriptor of the tiles (grid step 0 against a resolution of
  // 1: resolution ratio 0) and opens it. A single tile with a base lies in a
  // supertile of its name.
  void Table(const std::vector<TileEntry>& records) {
    terraingen::Dataset d;
    d.resolution = 1.0;
    d.extents = {1e9, 1e9, -1e9, -1e9};
    for (const TileEntry& r : records) {
      terraingen::Tile t;
      t.name = r.name;
      t.extents = {r.west, r.south, r.west + r.units, r.south + r.units};
      t.zMin = -16, t.zMax = 20;
      t.gridStep = 0;
      t.gridSize = (uint16_t)r.grid;
      t.offset = r.base;
      d.extents.west = std::min(d.extents.west, t.extents.west);
      d.extents.south = std::min(d.extents.south, t.extents.south);
      d.extents.east = std::max(d.extents.east, t.extents.east);
      d.extents.north = std::max(d.extents.north, t.extents.north);
      d.tiles.push_back(t);
    }
    if (records.size() == 1 && records[0].base != 0) {
      d.superCols = d.superRows = 1;
      terraingen::Supertile s;
      s.extents = d.tiles[0].extents;
      s.name = records[0].name;
      s.count = 1;
      d.supertiles.push_back(s);
    }
    ASSERT_TRUE(terraingen::SaveFile(dir_ / "TERRAIN.DDS", terraingen::EncodeDescriptor(d)));
    ASSERT_TRUE(OpenDataset((dir_ / "TERRAIN.DDS").c_str()));
  }
  // One tile of 32 cells of 8 units at (1000, 2000).
  void OneTile(const tilegen::Options& o, uint32_t base = 0) {
    const std::string p = Put(base != 0 ? "tile.tdm" : "tile.dam", tilegen::Write(o));
    Table({Record(p, base, 1000, 2000, 8.0 * (o.gridSize - 1), o.gridSize)});
  }
  std::filesystem::path dir_;
  int blocks_ = 256;
};

}  // namespace terrain_test
