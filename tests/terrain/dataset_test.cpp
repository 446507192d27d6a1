// The dataset manager: opening descriptors, the tile under a point, the
// tiles meeting a rectangle, tile file names, and damaged descriptors.
#include "source/terrain/dataset_mgr.h"
#include "tests/terrain/terrain_files.h"
#include "tools/terraingen/dds_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The host root is set before the first card file is opened.
const std::string kDir = (terrain_files::Root(), "/mnt/mmc0/ZAVIDODA/CHARTS/");

// Encodes the descriptor, writes it under kDir with the given name and passes on the path that
// terrain_files::Put returns, which the tests then hand to DatasetMgr_OpenDataset.
std::string Put(const std::string& name, const terraingen::Dataset& d) {
  return terrain_files::Put(kDir + name, terraingen::EncodeDescriptor(d));
}

// 4 x 4 tiles of 100 units; the world origin at (1000, 2000).
terraingen::Dataset Grid(int superEdge = 0) { return terraingen::GridDataset(4, 4, 100.0, 1000.0, 2000.0, superEdge); }

// Fills all 64 slots with -7 so that slots the call leaves alone stand out. A negative count comes
// back as a one-element vector holding it, so mode 2 yields {-1}; otherwise the vector is cut to
// the count. Callers keep maximum at 64 or below, the size of the buffer.
std::vector<S32> InRect(DamRect r, S32 mode, S32 maximum = 64) {
  std::vector<S32> out(64, -7);
  const S32 n = DatasetMgr_GetTilesInRect(&r, mode, out.data(), maximum);
  if (n < 0) return {n};
  out.resize((size_t)n);
  return out;
}

// Each case rewrites VERSION.DDS with only the version string changed, then checks that the return
// value, DatasetMgr_IsOpen and gDatasetMgr.open agree. The backtick case sits just below "a" in
// the last-but-one character, and the lowercase and "DMV" cases show that the prefix is compared
// exactly.
TEST(DatasetDescriptor, VersionsThatOpen) {
  struct {
    const char* version;
    S32 opens;
  } const cases[] = {{"DNV200a0", 1}, {"DNV200b1", 1}, {"DNV300a0", 1}, {"DNV200`9", 0}, {"DNV199z9", 0},
                     {"DMV200a0", 0}, {"dnv200a0", 0}};
  for (const auto& c : cases) {
    terraingen::Dataset d = Grid();
    d.version = c.version;
    const std::string path = Put("VERSION.DDS", d);
    EXPECT_EQ(DatasetMgr_OpenDataset(path.c_str()), c.opens) << c.version;
    EXPECT_EQ(DatasetMgr_IsOpen(), c.opens) << c.version;
    EXPECT_EQ(gDatasetMgr.open, c.opens) << c.version;
  }
}

// A grid of c.tiles x 1 tiles: 16383 opens and 16384 is refused. Tile names put the column first,
// so the last tile of the 16383 grid is "T16382_0".
TEST(DatasetDescriptor, TileCountLimit) {
  struct {
    S32 tiles;
    S32 opens;
  } const cases[] = {{16383, 1}, {16384, 0}};
  for (const auto& c : cases) {
    terraingen::Dataset d = terraingen::GridDataset(c.tiles, 1, 1.0, 0.0, 0.0);
    const std::string path = Put("COUNT.DDS", d);
    EXPECT_EQ(DatasetMgr_OpenDataset(path.c_str()), c.opens) << c.tiles;
    if (c.opens) {
      EXPECT_EQ(gDatasetMgr.tileCount, c.tiles);
      EXPECT_STREQ(gDatasetMgr.tiles[c.tiles - 1].name, ("T" + std::to_string(c.tiles - 1) + "_0").c_str());
    }
  }
}

// With the origin at (1000, 2000), originXFix is 8000 and originYFix is 16000, eight times the
// units. Tile 5 of the flat 4 x 4 grid is column 1, row 1 (5 = 1 * 4 + 1), so its extents of
// 100..200 become 800..1600. The north bound is 2000 + 4 * 100 = 2400.
TEST(DatasetDescriptor, HeaderAndDataPath) {
  terraingen::Dataset d = Grid();
  d.zMin = -40.5f;
  d.format = 0x9;
  const std::string path = Put("HEADER.DDS", d);
  ASSERT_EQ(DatasetMgr_OpenDataset(path.c_str()), 1);
  EXPECT_STREQ(gDatasetMgr.dataPath, kDir.c_str());
  EXPECT_STREQ(gDatasetFileName, path.c_str());
  EXPECT_EQ(gDatasetMgr.header.zMin, -40.5f);
  EXPECT_EQ(gDatasetMgr.header.format, 0x9);
  EXPECT_EQ(gDatasetMgr.originXFix, 8000);
  EXPECT_EQ(gDatasetMgr.originYFix, 16000);
  DatasetMgr_InitTileInfoFix(5);
  const DamExtentsFix& f = gDatasetMgr.tilesFix[5];
  EXPECT_TRUE(f.computed);
  EXPECT_EQ(f.west, 800);
  EXPECT_EQ(f.south, 800);
  EXPECT_EQ(f.east, 1600);
  EXPECT_EQ(f.north, 1600);
  DamExtents e;
  ASSERT_EQ(DatasetMgr_ReadDatasetBounds(path.c_str(), &e), 1);
  EXPECT_EQ(e.west, 1000.0);
  EXPECT_EQ(e.north, 2400.0);
  EXPECT_EQ(DatasetMgr_ReadDatasetBounds((kDir + "NONE.DDS").c_str(), &e), 0);
  DatasetMgr_CloseDataset();
  EXPECT_FALSE(DatasetMgr_IsOpen());
  EXPECT_EQ(gDatasetFileName[0], '\0');
}

// The parameter is the supertile edge passed to Grid. With 0 the grid is flat; with 2 the 16 tiles
// are grouped into four supertiles of 2 x 2. SetUp opens the matching descriptor before each test.
class DatasetQueries : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::string path = Put(GetParam() ? "GROUPED.DDS" : "FLAT.DDS", Grid(GetParam()));
    ASSERT_EQ(DatasetMgr_OpenDataset(path.c_str()), 1);
  }
  // The index of the grid tile at column c, row r.
  S32 Tile(int c, int r) const {
    // Flat grids number tiles row by row. In a grouped grid the supertiles are numbered row by
    // row, and so are the four tiles inside each one. For example, Tile(3, 1): st = 0 * 2 + 1 = 1,
    // giving 1 * 4 + 1 * 2 + 1 = 7.
    if (!GetParam()) return r * 4 + c;
    const int st = (r / 2) * 2 + c / 2;
    return st * 4 + (r % 2) * 2 + c % 2;
  }
};

// The points are relative to the origin, since (50, 50) lands in tile (0, 0). The dataset's outer
// edges at 0 and 400 count as inside, while 0.5 beyond them does not.
TEST_P(DatasetQueries, PointsInsideOnBordersAndOutside) {
  struct {
    double x, y;
    int c, r;  // -1: no tile
  } const cases[] = {
      {50, 50, 0, 0},    {150, 250, 1, 2}, {399, 399, 3, 3},
      {100, 50, 0, 0},   // the border of two tiles: the first in order
      {200, 200, 1, 1},  // the corner of four tiles (and of four supertiles)
      {0, 0, 0, 0},      {400, 400, 3, 3}, {-0.5, 50, -1, -1}, {50, 400.5, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DatasetMgr_FindTileByPos(c.x, c.y), c.c < 0 ? -1 : Tile(c.c, c.r)) << c.x << "," << c.y;
  }
}

TEST_P(DatasetQueries, RectanglesOverlapStrictly) {
  // Dataset coordinates (mode 1).
  EXPECT_EQ(InRect({100, 100, 200, 200}, 1), std::vector<S32>{Tile(1, 1)});  // touches 8 more tiles
  EXPECT_EQ(InRect({400, 0, 500, 400}, 1), std::vector<S32>{});             // only shares the east edge
  std::vector<S32> two = InRect({150, 50, 250, 60}, 1);
  EXPECT_EQ(two, (std::vector<S32>{Tile(1, 0), Tile(2, 0)}));
  EXPECT_EQ(InRect({0, 0, 400, 400}, 1).size(), 16u);
  EXPECT_EQ(InRect({0, 0, 400, 400}, 1, 3).size(), 3u);
  // World coordinates (mode 0): the origin is taken off.
  EXPECT_EQ(InRect({1110, 2110, 1120, 2120}, 0), std::vector<S32>{Tile(1, 1)});
  EXPECT_EQ(InRect({0, 0, 1, 1}, 2), std::vector<S32>{-1});
}

// Tile(3, 1) is tile 7 in both layouts. Flat, it has its own file at offset 0 and no supertile.
// Grouped, it lies in supertile 1 at position (1 % 2) * 2 + 3 % 2 = 3, so it starts 3 * 4096 bytes
// into the supertile's file. Index 16 is one past the last tile.
TEST_P(DatasetQueries, TileFilesAndSupertiles) {
  char path[DAM_PATH_CHARS];
  U32 offset = 99;
  const S32 t = Tile(3, 1);
  ASSERT_TRUE(DatasetMgr_GetTileFileInfo(t, path, &offset));
  if (!GetParam()) {
    EXPECT_EQ(std::string(path), kDir + "T3_1.dam");
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(DatasetMgr_GetTileSuperTileId(t), -1);
  } else {
    EXPECT_EQ(std::string(path), kDir + "S1_0.tdm");
    EXPECT_EQ(offset, 3u * 4096u);  // the fourth tile of its supertile
    EXPECT_EQ(DatasetMgr_GetTileSuperTileId(t), 1);
  }
  EXPECT_FALSE(DatasetMgr_GetTileFileInfo(16, path, &offset));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutSupertiles, DatasetQueries, ::testing::Values(0, 2));

// A maximum of 0 returns no tiles, even though every tile meets the rectangle.
TEST(DatasetDescriptor, MaximumZeroWithoutSupertiles) {
  ASSERT_EQ(DatasetMgr_OpenDataset(Put("FLAT.DDS", Grid()).c_str()), 1);
  EXPECT_EQ(InRect({0, 0, 400, 400}, 1, 0), std::vector<S32>{});
}

// An eight-character supertile name is kept whole in the file name, with ".tdm" appended.
TEST(DatasetDescriptor, SupertileNameOfEightCharacters) {
  terraingen::Dataset d = Grid(2);
  d.supertiles[0].name = "ABCDEFGH";
  ASSERT_EQ(DatasetMgr_OpenDataset(Put("EIGHT.DDS", d).c_str()), 1);
  char path[DAM_PATH_CHARS];
  U32 offset;
  ASSERT_TRUE(DatasetMgr_GetTileFileInfo(0, path, &offset));
  EXPECT_EQ(std::string(path), kDir + "ABCDEFGH.tdm");
}

// Each case changes one field of the grouped grid. Because a good dataset is opened first, the
// checks show that a refusal closes it: the counts drop to zero, and the point, rectangle and file
// queries all answer as if nothing were open.
TEST(DatasetDescriptor, DamagedDescriptorsAreRefused) {
  const std::vector<uint8_t> good = terraingen::EncodeDescriptor(Grid(2));
  struct {
    const char* what;
    std::function<void(terraingen::Dataset&)> change;
  } const cases[] = {
      {"negative tile count", [](terraingen::Dataset& d) { d.tileCount = -1; }},
      {"resolution 0", [](terraingen::Dataset& d) { d.resolution = 0; }},
      {"resolution not finite", [](terraingen::Dataset& d) { d.resolution = std::numeric_limits<double>::quiet_NaN(); }},
      {"more than 4096 supertiles", [](terraingen::Dataset& d) { d.superCols = 65; d.superRows = 64; }},
      {"supertile grid past 32 bits", [](terraingen::Dataset& d) { d.superCols = 65535; d.superRows = 65535; }},
      {"tile count past the table", [](terraingen::Dataset& d) { d.tileCount = 20000; }},
      {"supertile records cut", [](terraingen::Dataset& d) { d.superCols = 3; }},
      {"supertile past the tiles", [](terraingen::Dataset& d) { d.supertiles[3].firstBase = 13; }},
      {"placement names a missing supertile", [](terraingen::Dataset& d) { d.tiles[5].supertile = 4; }},
  };
  for (const auto& c : cases) {
    terraingen::Dataset d = Grid(2);
    c.change(d);
    // A good dataset first, so a refused one must clear what it left.
    ASSERT_EQ(DatasetMgr_OpenDataset(Put("GOOD.DDS", Grid(2)).c_str()), 1);
    EXPECT_EQ(DatasetMgr_OpenDataset(Put("DAMAGED.DDS", d).c_str()), 0) << c.what;
    EXPECT_FALSE(DatasetMgr_IsOpen()) << c.what;
    EXPECT_EQ(gDatasetMgr.tileCount, 0) << c.what;
    EXPECT_EQ(gDatasetMgr.supertileCount, 0) << c.what;
    EXPECT_EQ(DatasetMgr_FindTileByPos(1050.0, 2050.0), -1) << c.what;
    EXPECT_EQ(InRect({0, 0, 1e9, 1e9}, 0), std::vector<S32>{}) << c.what;
    char file[DAM_PATH_CHARS];
    U32 offset;
    EXPECT_FALSE(DatasetMgr_GetTileFileInfo(0, file, &offset)) << c.what;
  }
  // A 111-byte cut of the grouped descriptor and the first 112 + 80 * 10 = 912 bytes of the flat
  // one are both refused. ReadDatasetBounds also refuses the 111-byte file.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 111);
  EXPECT_EQ(DatasetMgr_OpenDataset(terrain_files::Put(kDir + "CUT.DDS", cut).c_str()), 0);
  const std::vector<uint8_t> flat = terraingen::EncodeDescriptor(Grid());
  const std::vector<uint8_t> records(flat.begin(), flat.begin() + 112 + 80 * 10);
  EXPECT_EQ(DatasetMgr_OpenDataset(terrain_files::Put(kDir + "RECORDS.DDS", records).c_str()), 0);
  DamExtents e;
  EXPECT_EQ(DatasetMgr_ReadDatasetBounds((kDir + "CUT.DDS").c_str(), &e), 0);
  EXPECT_EQ(DatasetMgr_OpenDataset((kDir + "MISSING.DDS").c_str()), 0);
  // A tile name that fills its field is cut to the field.
  terraingen::Dataset d = Grid();
  // A 16-character name fills its field, and the stored copy keeps 15 characters so that room is
  // left for the terminator.
  d.tiles[0].name = "SIXTEENCHARSLONG";
  ASSERT_EQ(DatasetMgr_OpenDataset(Put("LONGNAME.DDS", d).c_str()), 1);
  EXPECT_EQ(strlen(gDatasetMgr.tiles[0].name), 15u);
  // A path longer than the manager holds is refused.
  EXPECT_EQ(DatasetMgr_OpenDataset(("/mnt/mmc0/" + std::string(300, 'x') + ".DDS").c_str()), 0);
}

}  // namespace
