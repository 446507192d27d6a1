// Image tiles: run-length and LZO decoding, grid choice and cell
// arithmetic, the tile walk over a tile file with a two-level index, and
// tile files whose trailers, indexes or records are damaged.
#include <gtest/gtest.h>

#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_tiles.h"
#include "tests/lakechart/lake_env.h"

namespace {

using lake_test::LakeTest;
using lakecard::Bytes;

// A control byte n from 1 to 127 copies the next n bytes; a negative one repeats the next byte -n
// times, so 0xFD gives three 0x5A and 0x80 gives 128. Output past the capacity or a literal cut
// short gives nothing at all, and the trailing 0x00, 0x07 of the first case add nothing.
TEST(ClRunLength, Table) {
  struct Case {
    const char* what;
    Bytes in;
    int capacity;
    Bytes out;
  } cases[] = {
      {"literals, a run, a skip", {3, 0x41, 0x42, 0x43, 0xFD, 0x5A, 0x00, 0x07}, 16, {0x41, 0x42, 0x43, 0x5A, 0x5A, 0x5A}},
      {"exactly the capacity", {0xFA, 0x11}, 6, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
      {"one byte more than the capacity", {0xFA, 0x11, 0x01, 0x22}, 6, {}},
      {"a literal cut short", {5, 1, 2}, 16, {}},
      {"-128: the longest run", {0x80, 0x09}, 200, Bytes(128, 0x09)},
      {"empty", {}, 16, {}},
  };
  for (const Case& c : cases) {
    // 256 bytes holds the largest capacity used, 200.
    U8 out[256];
    const int n = DeCompressByteArray(c.in.data(), (int)c.in.size(), out, c.capacity);
    // A failure returns 0, which the empty expectations compare against.
    EXPECT_EQ(Bytes(out, out + n), c.out) << c.what;
  }
}

class ClTiles : public LakeTest {
 protected:
  // The tile cache and the opened card are global; both are cleared after each test.
  void TearDown() override {
    ClearKeelarTileBuffer();
    LIMNORAToXJClose();
    LakeTest::TearDown();
  }
};

// lakecard::Compress feeds the LZO stage, whose output is then run-length decoded into the
// capacity, so 8 raw bytes fail in 7.
TEST_F(ClTiles, DecompressTakesLzoThenRunLengthWithinTheCapacity) {
  const Bytes raw = {1, 2, 3, 3, 3, 3, 3, 4};
  const Bytes packed = lakecard::Compress(raw);
  U8 out[16];
  ASSERT_TRUE(DecompressTile(out, 16, packed.data(), (int)packed.size()));
  EXPECT_EQ(Bytes(out, out + 8), raw);
  EXPECT_FALSE(DecompressTile(out, 7, packed.data(), (int)packed.size())) << "one byte short";
  Bytes broken = packed;
  // Flipping bits of the first byte and dropping the last two bytes breaks the LZO stream.
  broken[0] ^= 0x55;
  broken.resize(broken.size() - 2);
  EXPECT_FALSE(DecompressTile(out, 16, broken.data(), (int)broken.size()));
}

// The chosen grid is the coarsest whose metres per pixel do not exceed the scale, never grid 0:
// scale 3 gives grid 2 (2 m), scales 4 to 10 give grid 1, and scales down to 1 m and below fall to
// the finest, grid 3.
TEST_F(ClTiles, GridChoiceTable) {
  NumGrids = 4;
  const double mpp[4] = {8, 4, 2, 1};
  for (int i = 0; i < 4; i++) GridDefs[i] = GridDef{i, 0, 0, 1000, 1000, 100, 100, 10, 10, mpp[i]};
  struct Case {
    double scale;
    S32 grid;
  } cases[] = {{3, 2}, {10, 1}, {0.5, 3}, {1, 3}, {8, 1}, {4, 1}};
  for (const Case& c : cases) EXPECT_EQ(ClChooseGrid(c.scale, -1), c.grid) << c.scale;
  EXPECT_EQ(ClChooseGrid(3, 0), 1) << "grid 0 is never drawn";
  // With one grid there is only grid 0, so nothing is chosen; no grids also gives -1.
  NumGrids = 1;
  EXPECT_EQ(ClChooseGrid(3, -1), -1) << "a one-grid card draws nothing";
  NumGrids = 0;
  EXPECT_EQ(ClChooseGrid(3, -1), -1);
}

// This grid starts at (1000, 2000) with 100 m cells, four columns and three rows; a cell id is
// column + 4 * row, so (1250, 2150) is column 2, row 1, cell 6.
TEST_F(ClTiles, CellArithmetic) {
  NumGrids = 1;
  GridDefs[0] = GridDef{1, 1000, 2000, 1400, 2300, 100, 100, 4, 3, 1.0};
  ASSERT_TRUE(ClMakeGridCurrent(0));
  EXPECT_EQ(GridCellID(1400, 2000), -1) << "column nGridCol";
  EXPECT_EQ(GridCellID(1000, 2300), -1) << "row nGridRow";
  // (999 - 1000) / 100 is -0.01, which truncates to column 0 rather than -1.
  EXPECT_EQ(GridCellID(999, 2000), 0) << "1 m west still falls in column 0";
  EXPECT_EQ(GridCellID(1250, 2150), 2 + 4 * 1);
  ClBounds b;
  ASSERT_TRUE(GetGridBounds(6, &b));
  EXPECT_EQ(b.minX, 1200);
  EXPECT_EQ(b.minY, 2100);
  EXPECT_EQ(b.maxX, 1300);
  EXPECT_EQ(b.maxY, 2200);
  // BoundsInBound holds when the first box lies inside the second grown by the margin: touching
  // reaches x 3 = 2 + 1, while apart reaches 4, which fails with a margin of 1 and passes with 7.
  const ClBounds inner{1, 1, 2, 2}, outer{0, 0, 2, 2}, touching{2, 2, 3, 3}, apart{3, 3, 4, 4};
  EXPECT_TRUE(BoundsInBound(&inner, &outer, 0));
  EXPECT_FALSE(BoundsInBound(&outer, &inner, 0));
  EXPECT_TRUE(BoundsInBound(&touching, &outer, 1));
  EXPECT_FALSE(BoundsInBound(&apart, &outer, 1));
  EXPECT_TRUE(BoundsInBound(&apart, &outer, 7));
}

// The cache holds five slots. Slot 0 keeps the first tile added; later tiles replace the oldest of
// slots 1 to 4, so the sixth tile replaced tiles[1].
TEST_F(ClTiles, TheCacheKeepsItsFirstTile) {
  ImageTile* tiles[6];
  for (int i = 0; i < 6; i++) {
    tiles[i] = (ImageTile*)cl_malloc(sizeof(ImageTile));
    std::memset(tiles[i], 0, sizeof(ImageTile));
    tiles[i]->id = i;
    AddTileToBuffer(tiles[i]);
  }
  EXPECT_EQ(ClTileCacheSlot(0), tiles[0]);
  EXPECT_EQ(ClTileCacheSlot(1), tiles[5]) << "the oldest of slots 1 to 4 went";
  // The tile a walk stands on stays, however old: the next oldest goes.
  ClTileBufferKeep(tiles[2]);
  ImageTile* more = (ImageTile*)cl_malloc(sizeof(ImageTile));
  std::memset(more, 0, sizeof(ImageTile));
  AddTileToBuffer(more);
  EXPECT_EQ(ClTileCacheSlot(2), tiles[2]);
  EXPECT_EQ(ClTileCacheSlot(3), more);
  ClearKeelarTileBuffer();
  // After clearing, all five slots are null.
  for (int i = 0; i < 5; i++) EXPECT_EQ(nullptr, ClTileCacheSlot(i));
}

// A card of one 40 x 40 m grid of 2 x 2 tiles of 2 x 3 pixels (grid 1,
// beside an unused grid 0), tiles 0, 1 and 3 present.
class ClTileWalkTest : public ClTiles {
 protected:
  // A bitmap: a 54-byte zero header, 256 palette entries of (i, i + 1, i + 2, 0), so entry 7 has 8
  // as its second byte, then the six pixels base to base + 5.
  static Bytes Bitmap(U8 base) {
    Bytes b(54, 0);
    for (int i = 0; i < 256; i++) b.insert(b.end(), {(U8)i, (U8)(i + 1), (U8)(i + 2), 0});
    for (int p = 0; p < 6; p++) b.push_back((U8)(base + p));  // rows south to north
    return b;
  }
  std::string Card(const Bytes& tileFile) {
    lakecard::Card card;
    card.maxSub = 'A';
    card.grids = {lakecard::GridSpec{1, 1000, 2000, 40, 1, 1, 2}, lakecard::GridSpec{2, 1000, 2000, 20, 2, 2, 2}};
    card.missing[0] = {0};
    card.missing[1] = {0, 1, 2, 3};
    // The card is written first; then its tile file is replaced by the bytes under test.
    const std::string path = lake_test::WriteCard(card, "walk") + "Limnora/";
    std::ofstream(lake_test::Root() + "/walk/Limnora/mn2A.bin", std::ios::binary)
        .write((const char*)tileFile.data(), (std::streamsize)tileFile.size());
    return path;
  }
  static Bytes Good() {
    return lakecard::TileFile(2, 3, {{0, lakecard::Compress(Bitmap(10))}, {1, lakecard::Compress(Bitmap(20))},
                                     {3, lakecard::Compress(Bitmap(40))}});
  }
  // Walks grid 1 with a picture of 20 x 20 pixels at 2 m per pixel around
  // the grid's centre; the tiles' ids, their picture corners and their
  // south-west pixel.
  std::vector<std::array<S32, 4>> Walk(S32* failed) {
    // The picture bounds reach one metre past the 40 m grid on each side.
    XJImageBounds = ClBounds{1000 - 1, 2000 - 1, 1040 + 1, 2040 + 1};
    ClTileWalk walk;
    std::vector<std::array<S32, 4>> seen;
    // 20 pixels at 2 m centred on (1020, 2020) cover 1000 to 1040 each way.
    if (!GetLIMNORAImageInit(20, 20, 1020, 2020, 2.0, 1, 'A', 1, 0, 0, 0, &walk)) return seen;
    while (ImageTile* t = GetLIMNORAImageTile(&walk, 1, nullptr, failed)) {
      seen.push_back({t->id, t->imageX, t->imageY, t->pixels[0]});
      EXPECT_EQ(t->palette[7][1], 8) << "palette copied from the bitmap";
      ClFreeTile(t);
      // More than ten tiles would mean a walk going round; the loop stops there.
      if (seen.size() > 10) break;
    }
    ClCloseTileWalk(&walk);
    return seen;
  }
};

// Tile 0 sits at picture x 0, y 10 and tile 3 at x 10, y 0: picture rows count down from the
// north, so northern tiles get smaller y. pixels[0] is each tile's base value, its south-west
// pixel.
TEST_F(ClTileWalkTest, TilesComeInIdOrderPlacedNorthUp) {
  ASSERT_EQ(LIMNORAToXJInit(Card(Good()).c_str(), nullptr), 15);
  S32 failed = 0;
  const auto seen = Walk(&failed);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(failed, 0);
  // Tile 0 is south-west: its north-west corner (1000, 2020) is the
  // picture's left edge, half-way down; tile 3 north-east at the top.
  EXPECT_EQ(seen[0], (std::array<S32, 4>{0, 0, 10, 10}));
  EXPECT_EQ(seen[1], (std::array<S32, 4>{1, 10, 10, 20}));
  EXPECT_EQ(seen[2], (std::array<S32, 4>{3, 10, 0, 40}));
}

TEST_F(ClTileWalkTest, DamagedTileFilesGiveNoTilesAndEnd) {
  const Bytes good = Good();
  // Overwrites one 32-bit word counted from the end of the 24-byte trailer: 24 holds the width, 20
  // the height, 16 k, 12 the index levels and 8 the root, as the cases name them.
  auto patched = [&](size_t fromEnd, S32 value) {
    Bytes b = good;
    std::memcpy(b.data() + b.size() - fromEnd, &value, 4);
    return b;
  };
  const Bytes record0 = lakecard::Compress(Bitmap(10));
  struct Case {
    const char* what;
    Bytes file;
    size_t tiles;
    S32 failed;
  } cases[] = {
      {"width 0", patched(24, 0), 0, 0},
      {"width -1", patched(24, -1), 0, 0},
      {"height huge", patched(20, 1 << 30), 0, 0},
      {"k above 64", patched(16, 65), 0, 0},
      {"no index levels", patched(12, 0), 0, 0},
      {"a thousand index levels", patched(12, 1000), 0, 0},
      {"root beyond the file", patched(8, 1 << 30), 0, 0},
      {"negative root", patched(8, -8), 0, 0},
      {"a record of length 0",
       lakecard::TileFile(2, 3, {{0, {}}, {1, lakecard::Compress(Bitmap(20))}}), 1, 0},
      {"a record longer than the heap", [&] {
         Bytes b = lakecard::TileFile(2, 3, {{0, record0}});
         const S32 huge = 0x7FFFFF00;
         // Bytes 4 to 7, the first record's length as the case name says, are set near the largest
         // S32.
         std::memcpy(b.data() + 4, &huge, 4);
         return b;
       }(), 0, 0},
      {"garbage instead of LZO", lakecard::TileFile(2, 3, {{0, Bytes(40, 0xEE)}}), 0, 1},
      {"a tile bigger than its trailer", lakecard::TileFile(1, 1, {{0, record0}}), 0, 1},
      {"only the trailer", Bytes(good.end() - 24, good.end()), 0, 0},
      {"an empty file", {}, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(LIMNORAToXJInit(Card(c.file).c_str(), nullptr), 15) << c.what;
    S32 failed = 0;
    EXPECT_EQ(Walk(&failed).size(), c.tiles) << c.what;
    // Damage to the trailer or index ends the walk with no failure counted; a record that reaches
    // decoding and fails counts one, as the LZO garbage and the tile too big for a 1 by 1 trailer
    // do, while a zero-length record is passed over and tile 1 still comes.
    EXPECT_EQ(failed, c.failed) << c.what;
    LIMNORAToXJClose();
  }
}

TEST_F(ClTileWalkTest, AnIndexThatPointsAtItselfEnds) {
  // Root block at offset 0 whose entry sends the walk to offset 0 again:
  // the record read there has id 0 and length 16, then garbage.
  Bytes f;
  // Six words of the self-pointing block, then a trailer of width 2, height 3, k 2, two index
  // levels and root 0, in the word order of the patched offsets above.
  for (S32 v : {0, 0, 0x7FFFFFFF, -1, 0x7FFFFFFF, -1}) lakecard::Put32(f, v);
  for (S32 v : {2, 3, 2, 2, 0, 0}) lakecard::Put32(f, v);
  ASSERT_EQ(LIMNORAToXJInit(Card(f).c_str(), nullptr), 15);
  S32 failed = 0;
  // The walk must end, giving at most the one record at offset 0.
  EXPECT_LE(Walk(&failed).size(), 1u);
}

TEST_F(ClTileWalkTest, OneTileByGridAndIdAndTheCache) {
  ASSERT_EQ(LIMNORAToXJInit(Card(Good()).c_str(), nullptr), 15);
  XJImageBounds = ClBounds{1000, 2000, 1040, 2040};
  S32 status = -1;
  // Grid 1, tile 3: status is 0 for a tile, 1 for an id the file lacks (tile 2), and 2 for a grid
  // that does not exist.
  ImageTile* t = GetLIMNORAImageTileFromScaleAndID(1, 3, nullptr, &status, true);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(status, 0);
  // pixels[5] is 40 + 5, the last pixel: rows run south to north, so the last one is north-east.
  EXPECT_EQ(t->pixels[5], 45) << "north-east pixel of tile 3";
  // The second request returns the same pointer, taken from the cache.
  EXPECT_EQ(GetLIMNORAImageTileFromScaleAndID(1, 3, nullptr, &status, true), t) << "from the cache";
  EXPECT_EQ(GetLIMNORAImageTileFromScaleAndID(1, 2, nullptr, &status, true), nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(GetLIMNORAImageTileFromScaleAndID(7, 2, nullptr, &status, true), nullptr);
  EXPECT_EQ(status, 2);
}

}  // namespace
