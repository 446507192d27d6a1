// The terrain tests' set-up: the library initialised with a small block
// cache, tiles written into a temporary folder and entered in the dataset
// table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/terrain/dam_dataset_min.h"
#include "source/terrain/damlib.h"
#include "tests/terrain/tile_writer.h"

namespace terrain_test {

// A tile of `units` units a side at dataset (west, south).
inline DamTileRecord Record(const std::string& file, uint32_t base, double west, double south, double units,
                            int grid = 33) {
  DamTileRecord r{};
  snprintf(r.name, sizeof r.name, "T%d", (int)west);
  snprintf(r.file, sizeof r.file, "%s", file.c_str());
  r.base = base;
  r.west = west, r.south = south, r.east = west + units, r.north = south + units;
  r.minZ = -16, r.maxZ = 20;
  r.gridSize = (U16)grid;
  return r;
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
  void Table(const std::vector<DamTileRecord>& records) {
    ASSERT_TRUE(DatasetMgr_SetTiles(records.data(), (S32)records.size()));
  }
  // One tile of 32 cells of 8 units at (1000, 2000).
  void OneTile(const tilegen::Options& o, uint32_t base = 0) {
    const std::string p = Put("tile.dam", tilegen::Write(o));
    Table({Record(p, base, 1000, 2000, 8.0 * (o.gridSize - 1), o.gridSize)});
  }
  std::filesystem::path dir_;
  int blocks_ = 256;
};

}  // namespace terrain_test
