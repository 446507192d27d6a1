// The terrain library's interface: set-up, camera settings, heights at
// points through the dataset table, tile indexes, the height colour map.
#include <gtest/gtest.h>

#include "source/terrain/dam_camera.h"
#include "source/terrain/dam_block_cache.h"
#include "source/terrain/dam_texture.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

using terrain_test::TerrainTest;

// The fixture has already initialised the library, so the first Init is refused. After shutting
// down, each refused set-up leaves gBlockCache.entries null and the library uninitialised. A later
// Init(16) succeeds and restores the camera defaults.
TEST_F(TerrainTest, InitialisationRefusals) {
  EXPECT_FALSE(Init(16)) << "already initialised";
  ShutDownDamLib();
  EXPECT_FALSE(Init(32767));
  EXPECT_FALSE(InitDamLib(1 << 20, nullptr, 16, 4096, nullptr)) << "no load buffer to be had";
  EXPECT_EQ(gBlockCache.entries, nullptr) << "the cache is undone";
  static std::vector<U8> memory(16 * 4096);
  EXPECT_FALSE(InitDamLib(0, nullptr, 16, 4096, memory.data())) << "a full cache but no load buffer";
  EXPECT_FALSE(DamLibIsInitialised());
  EXPECT_EQ(gBlockCache.entries, nullptr);
  EXPECT_TRUE(Init(16));
  EXPECT_EQ(gDamCamera.z, 2000);
  EXPECT_EQ(gDamCamera.exaggeration, 64);
  EXPECT_EQ(gDamCamera.projection, 4800);
}

// Setting 0.05 reads back as 1.0. A field of 60 by 40 degrees stores halfH 43 and halfV 28. The
// 170-degree and 0-degree calls change neither the half angles nor the projection. Camera
// positions are stored in eighths: 1.5 becomes 12 and 250 becomes 2000.
TEST_F(TerrainTest, CameraSettings) {
  SetVerticalExageration(0.05f);
  EXPECT_FLOAT_EQ(GetVerticalExageration(), 1.0f);
  SetFieldOfViewParams(60, 40, 800);
  EXPECT_EQ(gDamCamera.halfH, 43);
  EXPECT_EQ(gDamCamera.halfV, 28);
  const S32 proj = gDamCamera.projection;
  EXPECT_EQ(proj, DamFloatToFixed(800.0f / tanf(30.0f * (float)M_PI / 180.0f)));
  SetFieldOfViewParams(170, 40, 800);
  SetFieldOfViewParams(60, 0, 800);
  EXPECT_EQ(gDamCamera.halfH, 43) << "170 degrees is ignored";
  EXPECT_EQ(gDamCamera.projection, proj);
  SetCameraPos(1.5f, -2.0f, 250.0f);
  S32 x, y, z;
  GetCameraPos_Fix(&x, &y, &z);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -16 + 0);  // (int)(-32) + 1 >> 1 = -16 (rounded half up)
  EXPECT_EQ(z, 2000);
  SetScreenError(0.0f);
  EXPECT_EQ(gDamCamera.screenError, 0);
}

// Mode 2 and a point outside every tile both return -1 and write nothing. A point inside an
// unloaded tile returns 0 and fills in only the tile index. Heights are sampled on an 8-unit grid,
// so (x - 1000) / 8 is the grid column. The tolerance of 0.25 allows for values stored in eighths.
// An exaggeration of 2 doubles both the height and the depth.
TEST_F(TerrainTest, ZValuesThroughTheDatasetTable) {
  tilegen::Options o;
  OneTile(o);
  S32 z = 77, depth = 77, tile = 77;
  EXPECT_EQ(GetZValue(1040, 2072, 2, &z, &depth, &tile), -1);
  EXPECT_EQ(GetZValue(0, 0, 1, &z, &depth, &tile), -1) << "in no tile";
  EXPECT_EQ(std::tie(z, depth, tile), std::make_tuple(77, 77, 77)) << "nothing written";
  EXPECT_EQ(GetZValue(1040, 2072, 1, &z, &depth, &tile), 0) << "tile not loaded";
  EXPECT_EQ(std::tie(z, depth, tile), std::make_tuple(77, 77, 0));
  ASSERT_EQ(LoadTile(0), 1);
  for (double y = 2000; y <= 2256; y += 13.5)
    for (double x = 1000; x <= 1256; x += 17.25) {
      ASSERT_EQ(GetZValue(x, y, 1, &z, &depth, nullptr), 1) << x << "," << y;
      const double want = tilegen::Height((x - 1000) / 8, (y - 2000) / 8);
      EXPECT_NEAR(z / 8.0, want, 0.25) << x << "," << y;
      EXPECT_NEAR(depth / 8.0, std::max(0.0, tilegen::kWater - want), 0.25) << x << "," << y;
    }
  SetVerticalExageration(2.0f);
  ASSERT_EQ(GetZValue(1000, 2000, 1, &z, &depth, nullptr), 1);
  EXPECT_EQ(z, 2 * tilegen::Fix(tilegen::Height(0, 0)));
  EXPECT_EQ(depth, 2 * tilegen::Fix(tilegen::kWater - tilegen::Height(0, 0)));
}

// A block loader that answers every request with a negative value, so no block can ever be loaded.
S32 nFailingLoad(S32, S32) { return -22; }

// The 64 units between the two points are split into 4 steps of 16, which is 2 grid steps each; x
// = 1016 is grid column 2 and y = 2024 is grid row 3. Output kind 0 gives floats in units (Fix /
// 8), and kind 2 gives Fix * 8192, which is 65536ths of a unit.
TEST_F(TerrainTest, ProfileResampledInEachOutputKind) {
  tilegen::Options o;
  OneTile(o);  // the descriptor's origin is 0: world is dataset
  // Two points 64 units apart along grid row 3, resampled to 5 points
  // every 2 grid steps; the tile loaded for the call only.
  const double xs[2] = {1016, 1080}, ys[2] = {2024, 2024};
  float metres[5];
  double xo[5], yo[5];
  ASSERT_TRUE(GetZProfile(xs, ys, 2, 5, 0, metres, xo, yo));
  S32 fixed16[5];
  ASSERT_TRUE(GetZProfile(xs, ys, 2, 5, 2, fixed16, nullptr, nullptr));
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(xo[k], 1016 + 16 * k);
    EXPECT_EQ(yo[k], 2024);
    const double want = tilegen::Height(2 + 2 * k, 3);
    EXPECT_EQ(metres[k], (float)(tilegen::Fix(want) / 8.0)) << k;
    EXPECT_EQ(fixed16[k], tilegen::Fix(want) * 8192) << k;
  }
  EXPECT_EQ(GetTileStatus(0), eTileUnloaded);
  const double one[1] = {1016};
  EXPECT_FALSE(GetZProfile(one, one, 1, 5, 0, metres, nullptr, nullptr)) << "one point cannot be resampled";
  // A tile whose blocks cannot be had answers nothing: the walk goes on
  // and the points say no data.
  const DamLoadBlockCallback loader = SetLoadBlockCallback(nFailingLoad);
  ASSERT_TRUE(GetZProfile(xs, ys, 2, 5, 0, metres, nullptr, nullptr));
  for (int k = 0; k < 5; k++) EXPECT_EQ(metres[k], -99999.0f) << k;
  (void)SetLoadBlockCallback(loader);
}

// The first rectangle lies inside the written tile. The second reaches into "gone.dam", which is
// never written, so the call fails. Either way, no tile is left loaded afterwards. The 8 x 16 grid
// is refused because its size differs from the 16 x 16 grid.
TEST_F(TerrainTest, ContourLinesLoadAndReleaseTheirTiles) {
  tilegen::Options o;
  const std::string p = Put("tile.dam", tilegen::Write(o));
  Table({terrain_test::Record(p, 0, 1000, 2000, 256), terrain_test::Record("gone.dam", 0, 2000, 2000, 256)});
  DamContourGrid grid{16, 16, 4, nullptr};
  const DamRect first{1010, 2010, 1100, 2100}, both{1010, 2010, 2100, 2100};
  EXPECT_TRUE(GetContourLines(&first, &grid, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(GetLoadedTiles(nullptr, 0), 0);
  EXPECT_FALSE(GetContourLines(&both, &grid, nullptr, nullptr, 0, nullptr)) << "a tile file is missing";
  EXPECT_EQ(GetLoadedTiles(nullptr, 0), 0);
  DamContourGrid other{8, 16, 4, nullptr};
  EXPECT_FALSE(GetContourLines(&first, &grid, nullptr, nullptr, 0, &other)) << "a grid of another size";
}

// In this test each query is a single value: 3, 0 and 32 answer FALSE even when nearby values
// answer TRUE. Rewriting and reopening FORMAT.DDS swaps the answers. The extents are given in
// dataset coordinates (0..200 for 2 x 2 tiles of 100), and WorldToW3D takes the origin off.
TEST_F(TerrainTest, DatasetFormatAndCoordinates) {
  terraingen::Dataset d = terraingen::GridDataset(2, 2, 100, 1000, 2000);
  d.format = 0x0009;        // format queries 1 and 2
  d.textureKinds = 0x0014;  // texture kinds 4 and 16
  ASSERT_TRUE(terraingen::SaveFile(dir_ / "FORMAT.DDS", terraingen::EncodeDescriptor(d)));
  EXPECT_FALSE(GetDatasetFormatInfo(1)) << "before a dataset is open";
  ASSERT_TRUE(OpenDataset((dir_ / "FORMAT.DDS").c_str()));
  const struct {
    S32 query;
    BOOLEAN answer;
  } cases[] = {{1, TRUE}, {2, TRUE}, {4, TRUE}, {8, FALSE}, {16, TRUE}, {3, FALSE}, {0, FALSE}, {32, FALSE}};
  for (const auto& c : cases) EXPECT_EQ(GetDatasetFormatInfo(c.query), c.answer) << c.query;
  d.format = 0x0001 << 1;
  d.textureKinds = 0x0008;
  ASSERT_TRUE(terraingen::SaveFile(dir_ / "FORMAT.DDS", terraingen::EncodeDescriptor(d)));
  ASSERT_TRUE(OpenDataset((dir_ / "FORMAT.DDS").c_str()));
  EXPECT_FALSE(GetDatasetFormatInfo(1));
  EXPECT_FALSE(GetDatasetFormatInfo(2));
  EXPECT_TRUE(GetDatasetFormatInfo(8));
  DamRect r{};
  GetDatasetExtents(&r);
  EXPECT_EQ(std::make_tuple(r.west, r.south, r.east, r.north), std::make_tuple(0.0, 0.0, 200.0, 200.0));
  double x = 1150, y = 2050;
  WorldToW3D(&x, &y);
  EXPECT_EQ(std::make_tuple(x, y), std::make_tuple(150.0, 50.0)) << "W3D is dataset at the initial scale";
  W3DToWorld(&x, &y);
  EXPECT_EQ(std::make_tuple(x, y), std::make_tuple(1150.0, 2050.0));
  EXPECT_EQ(GetTileByPos(1150, 2050, 0), GetTileByPos(150, 50, 1));
  EXPECT_EQ(GetTileByPos(150, 50, 2), -1);
}

// Index n is one past the last tile, and -1 is below the first. Both are refused by every call
// here. Stage counts and mesh refinement answer -1 and 0 until the tile has been loaded.
TEST_F(TerrainTest, TileIndexesAreChecked) {
  tilegen::Options o;
  OneTile(o);
  const S32 n = GetTileNum();
  EXPECT_EQ(GetTileStatus(n), eTileUnknown);
  EXPECT_EQ(GetTileStatus(-1), eTileUnknown);
  EXPECT_EQ(GetTileStatus(0), eTileUnloaded);
  EXPECT_EQ(LoadTile(n), 0);
  EXPECT_EQ(GetTileBlocks(n), -1);
  EXPECT_EQ(DiscardAllTileBlocks(n), -1);
  EXPECT_EQ(GetTileStageNum(0), -1);
  DF_Point3d v[3];
  EXPECT_EQ(RefineTileMesh_Fix(0, v, nullptr, nullptr, 3), 0) << "not loaded";
  ASSERT_EQ(LoadTile(0), 1);
  EXPECT_EQ(GetTileStatus(0), eTileLoaded);
  S32 loaded[4];
  EXPECT_EQ(GetLoadedTiles(loaded, 4), 1);
  EXPECT_EQ(SetTileTexture(0, 42), 1);
  EXPECT_EQ(GetTileTexture(0), 42);
  EXPECT_EQ(ReleaseTile(0), 1);
  EXPECT_EQ(GetTileStatus(0), eTileUnloaded);
}

// Two colours of three bytes each, split at three levels. The map holds 256 entries of three
// bytes: depths fill entries 128..255 with the first colour, and land fills entries 0..127 with
// the second. A refused map, whose lowest level is not below 0 or whose highest is not above 0,
// leaves the earlier map in place.
TEST_F(TerrainTest, HeightColourMapFillsFromItsLastEntry) {
  const float levels[] = {-10, 0, 10};
  const U8 colours[] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(SetHeightMap(2, levels, colours));
  // depths (0..127) take colour 0 and land in entries 255..128
  EXPECT_EQ(gHeightColorMap[3 * 255], 1);
  EXPECT_EQ(gHeightColorMap[3 * 128], 1);
  EXPECT_EQ(gHeightColorMap[3 * 127], 4);
  EXPECT_EQ(gHeightColorMap[0], 4);
  const float dry[] = {1, 10};
  EXPECT_FALSE(SetHeightMap(1, dry, colours)) << "lowest level not below the water line";
  const float wet[] = {-10, -1};
  EXPECT_FALSE(SetHeightMap(1, wet, colours));
  EXPECT_EQ(gHeightColorMap[3 * 255], 1) << "map unchanged";
  EXPECT_FALSE(LoadHeightMap((dir_ / "none.map").c_str()));
}

}  // namespace
