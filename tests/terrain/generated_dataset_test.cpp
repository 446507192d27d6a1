// A dataset folder written by tools/terraingen opened end to end through
// the library: descriptor, tile under a world point, tile file, height and
// water depth there, and heights along a path; with and without supertiles.
#include "source/terrain/damlib.h"
#include "tests/terrain/terrain_files.h"
#include "tools/terraingen/landscape.h"
#include "tools/terraingen/tile_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kOriginX = 5000, kOriginY = 7000;
constexpr double kTile = 1024, kStep = 16;  // 4 x 4 tiles of 65 x 65 points

const std::string& Charts() { return terrain_files::GeneratedCharts(); }

struct Point {
  int col, row, gx, gy;  // tile and grid point in it
  double X() const { return kOriginX + col * kTile + gx * kStep; }
  double Y() const { return kOriginY + row * kTile + gy * kStep; }
};

class GeneratedDataset : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // A whole tile of the landscape takes about 260 blocks.
    static std::vector<U8> load(1 << 20), memory(4096 * 512);
    ASSERT_TRUE(InitDamLib((S32)load.size(), load.data(), 512, 4096, memory.data()));
    SetVerticalExageration(1.0f);
    ASSERT_TRUE(OpenDataset((Charts() + GetParam()).c_str()));
    // The tiles lie in "3D/" below the descriptor, as the 3D view finds them.
    char path[DAM_PATH_CHARS + 8];
    GetDataPath(path);
    SetDataPath((std::string(path) + "3D/").c_str());
  }
  void TearDown() override { ShutDownDamLib(); }
};

TEST_P(GeneratedDataset, HeightsAtWorldPointsComeFromTheTileFiles) {
  double ox = 0, oy = 0;
  GetDatasetOrigin(&ox, &oy);
  EXPECT_EQ(ox, kOriginX);
  EXPECT_EQ(oy, kOriginY);
  EXPECT_EQ(GetTileNum(), 16);
  // On land, on the lake's bed (tile 1_1 under water) and on the ridge.
  const Point points[] = {{0, 0, 2, 3}, {1, 2, 5, 7}, {3, 1, 16, 10}, {2, 3, 40, 60}, {1, 1, 60, 45}, {2, 2, 30, 12}};
  for (const Point& p : points) {
    const S32 tile = GetTileByPos(p.X(), p.Y(), 0);
    ASSERT_GE(tile, 0) << p.col << "," << p.row;
    EXPECT_EQ(GetTileByPos(p.X() - kOriginX, p.Y() - kOriginY, 1), tile) << "dataset coordinates";
    char name[16];
    ASSERT_EQ(GetTileName(tile, name), 1);
    EXPECT_EQ(std::string(name), "T" + std::to_string(p.col) + "_" + std::to_string(p.row));
    S32 z = 0, depth = 0, under = -1;
    EXPECT_EQ(GetZValue(p.X(), p.Y(), 0, &z, &depth, &under), 0) << "not loaded yet";
    ASSERT_EQ(LoadTile(tile), 1);
    ASSERT_EQ(GetZValue(p.X(), p.Y(), 0, &z, &depth, &under), 1);
    const double want = terraingen::Landscape(p.col * 64 + p.gx, p.row * 64 + p.gy);
    EXPECT_EQ(under, tile);
    EXPECT_EQ(z, tilegen::Fix(want)) << p.col << "," << p.row;
    // The water surface over the sea bed, both as stored (1/8 unit).
    EXPECT_EQ(depth, std::max(0, tilegen::Fix(tilegen::kWater) - tilegen::Fix(want))) << p.col << "," << p.row;
    EXPECT_EQ(ReleaseTile(tile), 1);
  }
  S32 z = 0, depth = 0;
  EXPECT_EQ(GetZValue(kOriginX - 10, kOriginY + 10, 0, &z, &depth, nullptr), -1) << "west of the dataset";
}

TEST_P(GeneratedDataset, ProfileAcrossTilesLoadsAndReleasesThem) {
  // Grid points along a row, crossing from tile 0_0 into 1_0, and one point
  // beyond the dataset.
  std::vector<double> xs, ys;
  std::vector<double> want;
  for (int gx = 60; gx <= 70; gx += 2) {
    xs.push_back(kOriginX + gx * kStep), ys.push_back(kOriginY + 20 * kStep);
    want.push_back(terraingen::Landscape(gx, 20));
  }
  xs.push_back(kOriginX + 5000), ys.push_back(kOriginY);
  std::vector<S32> heights(xs.size(), 77);
  ASSERT_TRUE(GetZProfile(xs.data(), ys.data(), (S32)xs.size(), (S32)xs.size(), 1, heights.data(), nullptr, nullptr));
  for (size_t i = 0; i < want.size(); ++i) {
    if (xs[i] == kOriginX + kTile) continue;  // on the common edge either tile answers
    EXPECT_EQ(heights[i], tilegen::Fix(want[i])) << i;
  }
  EXPECT_EQ(heights.back(), 0) << "outside the dataset";
  EXPECT_EQ(GetLoadedTiles(nullptr, 0), 0) << "the profile releases what it loaded";
  EXPECT_EQ(GetLoadedBlocks(), 0);
}

TEST_P(GeneratedDataset, EveryTileIsSeenFromHighAbove) {
  SetFieldOfViewParams(90, 90, 800);
  SetCameraPos(2048, 2048, 20000);
  SetCameraViewDirection(0, 0.001f, -1);
  std::vector<S32> seen(32, -1);
  EXPECT_EQ(GetTilesInViewFrustum(0, seen.data(), 32), 16);
  std::sort(seen.begin(), seen.begin() + 16);
  for (S32 i = 0; i < 16; ++i) EXPECT_EQ(seen[(size_t)i], i);
}

// The bird's-eye view's terrain camera (screen error 22, a 60-degree view
// straight down from half its eye distance of 4096 units) over the tile
// under the boat: the landscape's relief refines the tile's two triangles
// into a mesh, and the exaggeration refines it further.
TEST_P(GeneratedDataset, TheBirdsEyeCameraRefinesTheTileBelowItIntoAMesh) {
  static DF_Point3d vertices[12384];
  static S32 texels[2 * 12384];
  const S32 tile = GetTileByPos(1536, 1536, 1);
  ASSERT_GE(tile, 0);
  ASSERT_EQ(LoadTile(tile), 1);
  S32 counts[2] = {0, 0};
  const float exaggerations[2] = {1.0f, 3.0f};
  for (int i = 0; i < 2; ++i) {
    SetVerticalExageration(exaggerations[i]);
    SetScreenError(22.0f);
    SetFieldOfViewParams(60, 60, 800);
    SetCameraPos(1536, 1536, 2048);
    SetCameraViewDirection(0, 0, -1);
    counts[i] = RefineTileMesh_Fix(tile, vertices, nullptr, texels, 12384);
  }
  EXPECT_GT(counts[0], 6) << "the tile is drawn as its two triangles";
  EXPECT_GT(counts[1], counts[0]) << "the exaggeration does not refine the mesh";
  EXPECT_EQ(ReleaseTile(tile), 1);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, GeneratedDataset, ::testing::Values("DEMO3D.DDS", "DEMO3DS.DDS"));

}  // namespace
