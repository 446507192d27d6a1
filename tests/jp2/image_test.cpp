// The image record: the code-block context tables, the tile grid and the
// tile-component bounds, and its release on a failed allocation.
#include <gtest/gtest.h>

#include "source/jp2/jp2_image.h"
#include "tests/jp2/jp2_test_memory.h"

namespace {

// TearDown deletes the image and then the manager and expects no live blocks, so every allocation
// a test makes must belong to im.
struct Jp2Image : ::testing::Test {
  TestAllocator alloc;
  JP2_Memory* mem = alloc.Manager();
  JP2_Image* im = nullptr;
  void TearDown() override {
    EXPECT_EQ(JP2_Image_Delete(&im, mem), 0);
    EXPECT_EQ(JP2_Memory_Delete(&mem), 0);
    EXPECT_TRUE(alloc.live.empty());
  }
};

// The significance tables are indexed by an 8-bit neighbour pattern and give a context per
// subband.
TEST_F(Jp2Image, ContextTables) {
  ASSERT_EQ(JP2_Image_New(&im, mem, 1), 0);
  struct Sig {
    int index, ll, hl, hh;
  } sig[] = {
      {0x00, 1, 1, 1}, {0x18, 9, 5, 3},  // both horizontal neighbours
      {0x42, 5, 9, 3},                   // both vertical neighbours
      {0xFF, 9, 9, 9}, {0x01, 2, 2, 4},  // one diagonal
      {0x08, 6, 4, 2},                   // one horizontal
      {0x09, 7, 4, 5},                   // horizontal and diagonal
      {0x0A, 8, 8, 3},                   // horizontal and vertical
      {0xA5, 3, 3, 9},                   // four diagonals
      {0x21, 3, 3, 7},                   // two diagonals
  };
  for (const Sig& s : sig) {
    EXPECT_EQ(im->sigLL[s.index], s.ll) << s.index;
    EXPECT_EQ(im->sigHL[s.index], s.hl) << s.index;
    EXPECT_EQ(im->sigHH[s.index], s.hh) << s.index;
  }
  const U32 X = 1u << 31;
  // Indexed by V | H << 2; codes 1 positive, 2 negative, 0 and 3 none.
  const U32 sign[16] = {10, 11, 11 | X, 10, 13, 14, 12, 13, 13 | X, 12 | X, 14 | X, 13 | X, 10, 11, 11 | X, 10};
  for (int i = 0; i < 16; i++) EXPECT_EQ(im->signCtx[i], sign[i]) << i;
}

// The tile grid is set by hand. In the third case, ceil((50 − 3) / 16) = 3 across and ceil((38 −
// 5) / 16) = 3 down. Tile 5 (row 1, column 2) spans x from max(3 + 32, 5) = 35 to min(51, 50) = 50
// and y from 21 to 37. With YRsiz 3, ceil(21 / 3) = 7 and ceil(37 / 3) = 13.
TEST_F(Jp2Image, TileGridAndComponentBounds) {
  ASSERT_EQ(JP2_Image_New(&im, mem, 2), 0);
  struct Case {
    U32 xsiz, ysiz, xo, yo, xt, yt, xto, yto;
    U8 dx, dy;
    U32 across, down, tile, tx0, ty0, tx1, ty1, cx0, cx1, cy0, cy1;
  } cases[] = {
      {1000, 800, 0, 0, 512, 512, 0, 0, 1, 1, 2, 2, 3, 512, 512, 1000, 800, 512, 1000, 512, 800},
      {8, 8, 3, 0, 5, 8, 3, 0, 2, 1, 1, 1, 0, 3, 0, 8, 8, 2, 4, 0, 8},  // XRsiz 2: x 3 to 8 gives 2 to 4
      {50, 38, 5, 7, 16, 16, 3, 5, 1, 3, 3, 3, 5, 35, 21, 50, 37, 35, 50, 7, 13},
  };
  for (const Case& c : cases) {
    im->Xsiz = c.xsiz, im->Ysiz = c.ysiz, im->XOsiz = c.xo, im->YOsiz = c.yo;
    im->XTsiz = c.xt, im->YTsiz = c.yt, im->XTOsiz = c.xto, im->YTOsiz = c.yto;
    im->XRsiz[1] = c.dx, im->YRsiz[1] = c.dy, im->XRsiz[0] = im->YRsiz[0] = 1;
    im->tilesAcross = JP2_Ceil_Div(c.xsiz - c.xto, c.xt), im->tilesDown = JP2_Ceil_Div(c.ysiz - c.yto, c.yt);
    im->numTiles = im->tilesAcross * im->tilesDown;
    EXPECT_EQ(im->tilesAcross, c.across);
    EXPECT_EQ(im->tilesDown, c.down);
    // Tiles must exist before each tile's component array; all are deleted per case so the next
    // grid is rebuilt.
    ASSERT_EQ(JP2_Tile_Array_New(&im->tiles, mem, im), 0);
    for (U32 t = 0; t < im->numTiles; t++) ASSERT_EQ(JP2_Component_Array_New(&im->tiles[t].comps, mem, im, t), 0);
    const JP2_Tile& tile = im->tiles[c.tile];
    EXPECT_EQ(tile.x0, c.tx0);
    EXPECT_EQ(tile.y0, c.ty0);
    EXPECT_EQ(tile.x1, c.tx1);
    EXPECT_EQ(tile.y1, c.ty1);
    const JP2_Component& k = tile.comps[1];
    EXPECT_EQ(k.x0, c.cx0);
    EXPECT_EQ(k.x1, c.cx1);
    EXPECT_EQ(k.y0, c.cy0);
    EXPECT_EQ(k.y1, c.cy1);
    EXPECT_EQ(k.width, c.cx1 - c.cx0);
    EXPECT_EQ(k.outWidth, k.width);
    EXPECT_EQ(k.wideSamples, 1u);
    EXPECT_EQ(JP2_Tile_Array_Delete(&im->tiles, mem, im), 0);
  }
}

// failAt makes the fail-th request from here fail; whether New succeeds or fails, no block may
// stay live once the manager is deleted.
TEST(Jp2ImageNew, EveryFailedAllocationLeavesNothing) {
  for (long fail = 0; fail < 12; fail++) {
    TestAllocator alloc;
    JP2_Memory* mem = alloc.Manager();
    alloc.failAt = alloc.requests + fail;
    JP2_Image* im = nullptr;
    const int err = JP2_Image_New(&im, mem, 3);
    if (err == 0) {
      EXPECT_EQ(JP2_Image_Delete(&im, mem), 0);
    } else {
      EXPECT_EQ(err, JP2_ERR_NO_MEMORY);
      // A failed New must leave the caller's pointer null.
      EXPECT_EQ(im, nullptr);
    }
    JP2_Memory_Delete(&mem);
    EXPECT_TRUE(alloc.live.empty()) << fail;
  }
}

}  // namespace
