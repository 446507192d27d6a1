// Tile files and block loading: header limits, block errors, the block
// cache running full, validity maps, corner water levels, radii, stages.
#include <gtest/gtest.h>

#include "source/terrain/dam_texture.h"
#include "source/terrain/dam_tile.h"
#include "source/terrain/dam_block_cache.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

using terrain_test::TerrainTest;
using tilegen::Blocks;

// g_loads counts calls that go through CountingLoad. A test resets it before installing the
// callback, so a count of 1 after two LoadBlock calls shows that the second call never reached the
// loader.
int g_loads = 0;
// Passes its arguments and result straight through to DoLoadBlock and only adds to g_loads, so
// installing it with SetLoadBlockCallback leaves loading behaviour unchanged.
S32 CountingLoad(S32 tile, S32 block) {
  g_loads++;
  return DoLoadBlock(tile, block);
}

// Each case edits a freshly written valid tile and loads it with extents of 256 x 8 eighths. want
// is 0 when the tile loads, -11 for each header limit the loader refuses, and -22 for a file cut
// inside the header. The first two cases bracket the level limit: 23 loads and 24 is refused.
TEST_F(TerrainTest, HeaderLimitsRefuseTheTile) {
  struct Case {
    const char* name;
    // make receives the options too, but Write has already consumed them, so every case here edits
    // only the tile's bytes.
    std::function<void(tilegen::Options&, tilegen::Tile&)> make;
    // ratio goes in as the fourth argument of DamTile_LoadDamData. Only the radius-table case sets
    // it: 20 levels load alone but are refused together with ratio 4.
    S32 ratio;
    S32 want;
  } cases[] = {
      {"23 levels", [](tilegen::Options&, tilegen::Tile& t) { t.bytes[106] = 23; }, 0, 0},
      {"24 levels", [](tilegen::Options&, tilegen::Tile& t) { t.bytes[106] = 24; }, 0, -11},
      {"levels and ratio past the radius table", [](tilegen::Options&, tilegen::Tile& t) { t.bytes[106] = 20; }, 4, -11},
      {"blocks of both trees above 1023",
       [](tilegen::Options&, tilegen::Tile& t) { t.bytes[116] = 0x00, t.bytes[117] = 0x02, t.bytes[118] = 0x00, t.bytes[119] = 0x02; },
       0, -11},
      {"block larger than a cache block", [](tilegen::Options&, tilegen::Tile& t) { t.bytes[124] = 0x01, t.bytes[125] = 0x20; }, 0, -11},
      {"block offsets that decrease",
       [](tilegen::Options&, tilegen::Tile& t) {
         // Zeroing the second offset-table entry makes it smaller than the first, so the offsets
         // decrease.
         t.bytes[t.blockOffsetTable + 4] = 0, t.bytes[t.blockOffsetTable + 5] = 0;
         t.bytes[t.blockOffsetTable + 6] = 0, t.bytes[t.blockOffsetTable + 7] = 0;
       },
       0, -11},
      {"corner off the grid", [](tilegen::Options&, tilegen::Tile& t) { t.bytes[56 + 12 * 2 + 3] = 0x15; }, 0, -11},
      {"file cut inside the header", [](tilegen::Options&, tilegen::Tile& t) { t.bytes.resize(100); }, 0, -22},
  };
  // Each case constructs, loads and destroys its own DamTile, so a refused load leaves nothing
  // behind for the next case.
  for (const auto& c : cases) {
    tilegen::Options o;
    tilegen::Tile t = tilegen::Write(o);
    c.make(o, t);
    DamTile tile;
    // The tile is constructed before the load and destroyed after it, whether or not the load
    // succeeded.
    DamTile_DamTile(&tile, 0);
    const std::string p = Put("t.dam", t);
    EXPECT_EQ(DamTile_LoadDamData(&tile, p.c_str(), 0, c.ratio, 0, 0, 256 * 8, 256 * 8), c.want) << c.name;
    DamTile_Destructor(&tile);
  }
  DamTile tile;
  DamTile_DamTile(&tile, 0);
  // A path that does not exist gives -2, which is distinct from the -11 and -22 of files that open
  // but are bad.
  EXPECT_EQ(DamTile_LoadDamData(&tile, (dir_ / "none.dam").c_str(), 0, 0, 0, 0, 8, 8), -2);
  DamTile_Destructor(&tile);
}

// With 129 grid points there are 128 cells. An extent of 1024 x 8 + 5 eighths gives 8197 / 128 =
// 64.04, and the step stays 64.
TEST_F(TerrainTest, GridStepAndRadii) {
  tilegen::Options o;
  o.gridSize = 129;
  const std::string p = Put("t.dam", tilegen::Write(o));
  DamTile tile;
  DamTile_DamTile(&tile, 0);
  // 1024 units and a few eighths more: the step is still a whole 8 units.
  ASSERT_EQ(DamTile_LoadDamData(&tile, p.c_str(), 0, 0, 0, 0, 1024 * 8 + 5, 1024 * 8), 0);
  EXPECT_EQ(tile.gridStep, 64);
  EXPECT_EQ(tile.levels, 14);
  // 8 x 0.7071 = 5.657: 45.25 -> 46, then + 64 -> 110, + 90.5 -> 201.
  EXPECT_EQ(tile.radius[14], 46);
  EXPECT_EQ(tile.radius[13], 110);
  EXPECT_EQ(tile.radius[12], 201);
  // After DamTile_SetRadii(&tile, 1) the test reads index 15, one level past the 14 that the load
  // reported.
  DamTile_SetRadii(&tile, 1);
  EXPECT_EQ(tile.radius[15], 32);  // 5.657 x 0.7071 falls just short of 4
  DamTile_Destructor(&tile);
}

// The first half uses the fixture's cache and the second half a cache started with Init(2), where
// exactly two blocks fit. Block 0 and block 1 load there, and block 2 fails with -19 because
// LoadBlock does not evict anything.
TEST_F(TerrainTest, BlockErrorsAndTheFullCache) {
  tilegen::Options o;
  o.blocks = Blocks::Raw;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  // At least four blocks are needed so that indices 0 to 3, used here and in the next test, are
  // real blocks.
  ASSERT_GE(t->blockCount, 4);
  const S32 inUse = gBlockCache.inUse;
  // blockCount is one past the last valid index. It gives -14 and must not take a cache entry.
  EXPECT_EQ(DamTile_LoadBlock(t, t->blockCount), -14);
  EXPECT_EQ(gBlockCache.inUse, inUse) << "the cache is not touched";
  // No tile 7 is loaded here, so the direct loader gives -6.
  EXPECT_EQ(DoLoadBlock(7, 0), -6);
  ReleaseTile(0);
  // Restarting the library drops the tile table, so the tile must be set up and loaded again after
  // Init.
  ShutDownDamLib();
  ASSERT_TRUE(Init(2));
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  t = DatasetMgr_GetTile(0);
  EXPECT_EQ(DamTile_LoadBlock(t, 0), 0);
  EXPECT_EQ(DamTile_LoadBlock(t, 1), 0);
  EXPECT_EQ(DamTile_LoadBlock(t, 2), -19);
  EXPECT_EQ(GetTileLoadedBlocks(0), 2);
  // A refinement with the cache full still answers what it has.
  BeginNewRefinement();
  // Both cached blocks were last used before BeginNewRefinement, so both are given back, and the
  // tile and global counts fall to 0.
  EXPECT_EQ(DiscardUnusedBlocks(5), 2);
  EXPECT_EQ(GetTileLoadedBlocks(0), 0);
  EXPECT_EQ(GetLoadedBlocks(), 0);
}

// The cache again holds two blocks. Unlike LoadBlock, GetReadyBlock takes back the block that was
// used earliest and not since the latest BeginNewRefinement.
TEST_F(TerrainTest, AFullCacheReusesTheOldestUnusedBlock) {
  ShutDownDamLib();
  ASSERT_TRUE(Init(2));
  tilegen::Options o;
  o.blocks = Blocks::Raw;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  ASSERT_GE(t->blockCount, 4);
  // Blocks 0 and 1 fill both entries during the refinement that ends at BeginNewRefinement.
  ASSERT_NE(DamTile_GetReadyBlock(t, 0), nullptr);
  ASSERT_NE(DamTile_GetReadyBlock(t, 1), nullptr);
  BeginNewRefinement();
  // Block 1 is used again in the new refinement; block 0 is the oldest unused.
  ASSERT_NE(DamTile_GetReadyBlock(t, 1), nullptr);
  const DamBlockEntry* two = DamTile_GetReadyBlock(t, 2);
  ASSERT_NE(two, nullptr) << "a full cache gives back its oldest unused block";
  // slot[b] holds the number of the cache entry owned by tile block b, or -1 for none. Block 0
  // lost its entry and block 2 took it.
  EXPECT_EQ(t->slot[0], -1);
  EXPECT_EQ(t->slot[2], two->number);
  EXPECT_GE(t->slot[1], 0);
  EXPECT_EQ(GetTileLoadedBlocks(0), 2);
  EXPECT_EQ(GetLoadedBlocks(), 2);
  // Every block was used in this refinement: nothing to give back.
  EXPECT_EQ(DamTile_GetReadyBlock(t, 3), nullptr);
  // LoadBlock fails the same way and leaves slot 3 at -1 and the two held slots unchanged.
  EXPECT_EQ(DamTile_LoadBlock(t, 3), -19);
  EXPECT_EQ(t->slot[3], -1);
  EXPECT_GE(t->slot[1], 0);
  EXPECT_EQ(t->slot[2], two->number);
}

// Each case spoils only the last block. The first load returns the error, and a second load
// returns 0 without calling the loader, because the failed block keeps its cache entry.
TEST_F(TerrainTest, ShortAndOverlongBlocksFailOnceAndStay) {
  struct Case {
    const char* name;
    Blocks blocks;
    std::function<void(tilegen::Tile&)> spoil;
    S32 want;
  } cases[] = {
      {"raw block longer than the block size", Blocks::Raw,
       [](tilegen::Tile& t) {
         // The entry at index blocks0 + blocks1 is the end offset of the last block. Entries are 4
         // bytes, written low byte first by the loop below.
         const uint32_t at = t.blockOffsetTable + 4 * (uint32_t)(t.blocks0 + t.blocks1);
         // The last block now ends 5000 bytes past the old file end. The file is padded with zeros
         // up to 16 bytes beyond that end, so the bytes exist and the test still expects -22.
         const uint32_t end = (uint32_t)t.bytes.size() + 5000;
         t.bytes.resize(end + 16, 0);
         for (int i = 0; i < 4; i++) t.bytes[at + (uint32_t)i] = (uint8_t)(end >> (8 * i));
       },
       -22},
      {"compressed block past the staging buffer", Blocks::Zlib,
       [](tilegen::Tile& t) {
         const uint32_t at = t.blockOffsetTable + 4 * (uint32_t)(t.blocks0 + t.blocks1);
         // For the zlib form the end moves 20000 bytes past the file, and the file is padded to
         // exactly that length.
         const uint32_t end = (uint32_t)t.bytes.size() + 20000;
         t.bytes.resize(end, 0);
         for (int i = 0; i < 4; i++) t.bytes[at + (uint32_t)i] = (uint8_t)(end >> (8 * i));
       },
       -22},
      {"compressed block that does not inflate", Blocks::Zlib,
       [](tilegen::Tile& t) { t.bytes[t.blockStarts.back() + 2] ^= 0xFF; }, Z_DATA_ERROR},
      {"file cut inside the last block", Blocks::Fixed, [](tilegen::Tile& t) { t.bytes.resize(t.bytes.size() - 100); },
       -22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tilegen::Options o;
    o.blocks = c.blocks;
    tilegen::Tile tile = tilegen::Write(o);
    c.spoil(tile);
    Table({terrain_test::Record(Put("t.dam", tile), 0, 0, 0, 256)});
    ASSERT_EQ(LoadTile(0), 1);
    DamTile* t = DatasetMgr_GetTile(0);
    const S32 last = t->blockCount - 1;
    g_loads = 0;
    // The previous callback is kept and reinstalled before the tile is released, so later cases
    // and tests use the normal loader.
    const DamLoadBlockCallback old = SetLoadBlockCallback(CountingLoad);
    EXPECT_EQ(DamTile_LoadBlock(t, last), c.want);
    EXPECT_EQ(DamTile_LoadBlock(t, last), 0) << "a failed block is not read again";
    EXPECT_EQ(g_loads, 1);
    // The test expects the failed block's cache entry to be in state 2.
    EXPECT_EQ(gBlockCache.entries[t->slot[last]].state, 2);
    (void)SetLoadBlockCallback(old);
    ReleaseTile(0);
  }
}

TEST_F(TerrainTest, ValidityMaps) {
  tilegen::Options o;
  // (32 x 32 + 7) / 8 rounds 1024 bits up to whole bytes, giving 128. Every bit set means every
  // cell is valid.
  o.validity.assign((32 * 32 + 7) / 8, 0xFF);
  o.validity[0] = 0x7F;  // cell (0, 0) invalid
  o.validity[4] = 0xFE;  // cell (39 % 32, 1) = (7, 1) invalid
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  EXPECT_EQ(TileHasInvalidPoints(0), 1);
  EXPECT_EQ(DamTile_IsValidPoint(t, 0, 0), 0);
  EXPECT_EQ(DamTile_IsValidPoint(t, 1, 0), 1);
  EXPECT_EQ(DamTile_IsValidPoint(t, 7, 1), 0);
  // The map is written with 2 bytes per cell, so cell 39, which is (7, 1), lands at byte 78. Valid
  // cells read 0xFF and invalid cells read 0.
  std::vector<uint8_t> img(32 * 32 * 2);
  DamTexture req{0, 32, 32, img.data(), 2};
  ASSERT_EQ(GetValidityMap(0, &req), 1);
  EXPECT_EQ(img[0], 0);
  EXPECT_EQ(img[2], 0xFF);
  EXPECT_EQ(img[2 * 39], 0);
  req.width = 33;
  EXPECT_EQ(GetValidityMap(0, &req), 0) << "width other than grid size - 1";
  ReleaseTile(0);
  // A tile written without validity data has every point valid, and GetValidityMap returns 0
  // because there is no map to give.
  tilegen::Options plain;
  OneTile(plain);
  ASSERT_EQ(LoadTile(0), 1);
  EXPECT_EQ(DamTile_IsValidPoint(DatasetMgr_GetTile(0), 3, 3), 1);
  req.width = 32;
  EXPECT_EQ(GetValidityMap(0, &req), 0);
}

// Each water entry has four corner values. The expected surface of -8 for values of -128 shows
// these values are in sixteenths, and with two entries the later -128 decides. Point (8, 8) in
// eighths is grid point (1, 1), so depth is the surface minus Height(1, 1), floored at zero.
TEST_F(TerrainTest, CornerWaterLevelsTheLaterEntryWins) {
  struct Case {
    const char* name;
    std::vector<int32_t> water;
    int otherKind;
    double surface;
  } cases[] = {
      {"none: surface 0 at the corners", {}, 0, 0.0},
      {"two entries", {-64, -64, -64, -64, -128, -128, -128, -128}, 0, -8.0},
      {"another kind first", {-128, -128, -128, -128}, 7, -8.0},
  };
  for (const Case& c : cases) {
    tilegen::Options o;
    o.water = c.water;
    o.extraAuxKind = c.otherKind;
    o.storeSecondaries = false;
    OneTile(o);
    ASSERT_EQ(LoadTile(0), 1);
    S32 h, d;
    ASSERT_TRUE(DamTile_GetMeshValue(DatasetMgr_GetTile(0), 8, 8, 3, &h, &d, nullptr));
    EXPECT_NEAR(d / 8.0, std::max(0.0, c.surface - tilegen::Height(1, 1)), 0.125) << c.name;
    ReleaseTile(0);
  }
}

TEST_F(TerrainTest, AuxiliaryCountBeyondTheFile) {
  tilegen::Options o;
  tilegen::Tile t = tilegen::Write(o);
  // the entry count claims a billion entries
  const uint32_t aux = (uint32_t)t.bytes[132] | ((uint32_t)t.bytes[133] << 8);
  // The tile must still load (1) despite the huge count.
  t.bytes[aux + 3] = 0x40;
  Table({terrain_test::Record(Put("t.dam", t), 0, 0, 0, 256)});
  EXPECT_EQ(LoadTile(0), 1);
}

// Two stages are numbered 0 and 1. Asking for stage 2 gives 0 through LoadTileStage and -14
// through DoLoadStage.
TEST_F(TerrainTest, StagesLoadTheirBlocks) {
  tilegen::Options o;
  o.stages = 2;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  EXPECT_EQ(GetTileStageNum(0), 2);
  EXPECT_EQ(LoadTileStage(0, 2), 0) << "no such stage";
  EXPECT_EQ(DoLoadStage(0, 2), -14);
  EXPECT_EQ(LoadTileStage(0, 0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  // Loading stage 0 puts block 0 and the root block of tree 1 into the cache.
  EXPECT_GE(t->slot[0], 0);
  EXPECT_GE(t->slot[t->tree[1].rootBlock], 0);
  EXPECT_EQ(GetTileLoadedBlocks(0), GetLoadedBlocks()) << "the stage's blocks are the tile's";
  EXPECT_EQ(GetTileLoadedStages(0), -1) << "nothing marks a stage loaded";
  EXPECT_EQ(ReleaseTileStage(0, 0), 0);
  // Releasing the whole tile returns 1 and gives back the blocks that ReleaseTileStage left in
  // place.
  EXPECT_EQ(ReleaseTile(0), 1);
  EXPECT_EQ(GetLoadedBlocks(), 0) << "a released tile gives its blocks back";
  EXPECT_EQ(GetTileStatus(0), eTileUnloaded);
}

}  // namespace
