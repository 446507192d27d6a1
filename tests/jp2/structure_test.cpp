// The division of a tile below a tile-component: resolution and band
// bounds, precincts (empty ones included), code-block sizes and counts, and
// the release of everything, also after a failed allocation.
#include <gtest/gtest.h>

#include "source/jp2/jp2_structure.h"
#include "tests/jp2/jp2_test_memory.h"

namespace {

// One tile of one component spanning [x0, x1) x [y0, y1) on the grid.
struct OneTile {
  TestAllocator alloc;
  JP2_Memory* mem = alloc.Manager();
  JP2_Image* im = nullptr;
  OneTile(U32 x0, U32 y0, U32 x1, U32 y1, U8 levels, U8 xcb, U8 ycb, std::vector<U8> precincts, U16 layers = 2) {
    EXPECT_EQ(JP2_Image_New(&im, mem, 1), 0);
    im->Xsiz = x1, im->Ysiz = y1, im->XOsiz = x0, im->YOsiz = y0, im->XTsiz = x1, im->YTsiz = y1;
    im->XRsiz[0] = im->YRsiz[0] = 1;
    EXPECT_EQ(JP2_Tile_Array_New(&im->tiles, mem, im), 0);
    EXPECT_EQ(JP2_Component_Array_New(&im->tiles[0].comps, mem, im, 0), 0);
    im->tiles[0].layers = layers;
    JP2_Component& k = im->tiles[0].comps[0];
    k.levels = levels, k.xcb = xcb, k.ycb = ycb;
    for (U32 r = 0; r <= levels; r++) k.precincts[r] = r < precincts.size() ? precincts[r] : 0xFF;
  }
  ~OneTile() {
    EXPECT_EQ(JP2_Image_Delete(&im, mem), 0);
    JP2_Memory_Delete(&mem);
    EXPECT_TRUE(alloc.live.empty());
  }
  int Build() { return JP2_Tile_Allocate_Resolution_to_Block_Arrays(im->tiles, mem, im, 0); }
  const JP2_Resolution& Res(U32 r) { return im->tiles[0].comps[0].resolutions[r]; }
};

TEST(Jp2Structure, ResolutionsAndBands) {
  {
    OneTile t(0, 0, 20, 12, 0, 6, 6, {});  // no levels: one LL band, the whole tile
    ASSERT_EQ(t.Build(), 0);
    const JP2_Resolution& r = t.Res(0);
    EXPECT_EQ(r.bands, 1u);
    EXPECT_EQ(r.across * r.down, 1u);
    const JP2_Band& b = r.precincts[0].bands[0];
    EXPECT_EQ(b.x0, 0u);
    EXPECT_EQ(b.x1, 20u);
    EXPECT_EQ(b.y1, 12u);
    EXPECT_EQ(b.across, 1u);
    EXPECT_EQ(b.down, 1u);
    EXPECT_EQ(t.im->tiles[0].structures, 1u);
  }
  {
    OneTile t(3, 0, 8, 4, 1, 6, 6, {});  // x 3 to 8 with one level
    ASSERT_EQ(t.Build(), 0);
    EXPECT_EQ(t.Res(0).bandX0[0], 2u);
    EXPECT_EQ(t.Res(0).bandX1[0], 4u);
    EXPECT_EQ(t.Res(1).bandX0[1], 1u);
    EXPECT_EQ(t.Res(1).bandX1[1], 4u);
    EXPECT_EQ(t.Res(1).x0, 3u);
    EXPECT_EQ(t.Res(1).x1, 8u);
    EXPECT_EQ(t.Res(1).bands, 3u);
  }
}

TEST(Jp2Structure, PrecinctsAndCodeBlocks) {
  // 100 x 40, two levels, code-blocks 2^6; precincts 2^4 at r 0, 2^5 at r 1 and 2.
  OneTile t(0, 0, 100, 40, 2, 6, 6, {0x44, 0x55, 0x55});
  ASSERT_EQ(t.Build(), 0);
  struct Case {
    U32 r, across, down, xcb;
  } cases[] = {{0, 2, 1, 4}, {1, 2, 1, 4}, {2, 4, 2, 4}};
  for (const Case& c : cases) {
    const JP2_Resolution& r = t.Res(c.r);
    EXPECT_EQ(r.across, c.across) << c.r;
    EXPECT_EQ(r.down, c.down) << c.r;
    EXPECT_EQ(r.xcb, c.xcb) << c.r;  // exponent 6 in precincts of 2^5 at r > 0: blocks of 16
  }
  // Resolution 2 is 100 x 40: the last precinct column spans 96 to 128, its
  // HL band part (halved) 48 to 50: one block of 2 columns.
  const JP2_Precinct& p = t.Res(2).precincts[3];
  EXPECT_EQ(p.x0, 96u);
  EXPECT_EQ(p.x1, 128u);
  EXPECT_EQ(p.empty, 0u);
  const JP2_Band& hl = p.bands[0];
  EXPECT_EQ(hl.x0, 48u);
  EXPECT_EQ(hl.x1, 50u);
  EXPECT_EQ(hl.across, 1u);
  EXPECT_EQ(hl.down, 1u);
  U32 x, y, w, h;
  JP2_Block_Array_Get_Position(hl.blocks, 0, &x, &y, &w, &h);
  EXPECT_EQ(x, 48u);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 16u);
  EXPECT_EQ(p.headerPositions[1], 0u);
  EXPECT_EQ(JP2_Precinct_Array_Get_Processed(&p, 1), 0u);
  EXPECT_EQ(JP2_Tile_Free_Resolution_to_Block_Arrays(t.im->tiles, t.mem, t.im, 0), 0);
  EXPECT_EQ(t.im->tiles[0].structures, 0u);
}

TEST(Jp2Structure, EmptyPrecinctsAndBands) {
  // A tile-component at x 33 to 34 at resolution 1 of 2^5 precincts: the
  // first precinct column (0 to 32) lies outside.
  OneTile t(64, 0, 68, 8, 1, 4, 4, {0x55, 0x55});
  ASSERT_EQ(t.Build(), 0);
  const JP2_Resolution& r0 = t.Res(0);
  EXPECT_EQ(r0.across, 1u);
  OneTile odd(1, 0, 2, 4, 1, 4, 4, {});  // one column at an odd position: no LL samples
  ASSERT_EQ(odd.Build(), 0);
  const JP2_Resolution& r = odd.Res(0);
  EXPECT_EQ(r.x0, 1u);
  EXPECT_EQ(r.x1, 1u);
  EXPECT_EQ(r.across, 0u);  // a resolution without precincts: an empty table
  EXPECT_EQ(r.precincts, nullptr);
  const JP2_Resolution& r1 = odd.Res(1);
  ASSERT_EQ(r1.across * r1.down, 1u);
  EXPECT_EQ(r1.precincts[0].bands[0].across, 1u);  // HL holds the column
  EXPECT_EQ(r1.precincts[0].bands[1].across, 0u);  // LH: none
  EXPECT_EQ(r1.precincts[0].bands[1].blocks, nullptr);
  // Precincts of 2^0 above resolution 0 leave no room for a code-block.
  OneTile bad(0, 0, 8, 8, 1, 4, 4, {0x55, 0x00});
  EXPECT_EQ(bad.Build(), JP2_ERR_MALFORMED);
}

TEST(Jp2Structure, FailedAllocationsLeaveNothingBehind) {
  for (long fail = 0; fail < 40; fail++) {
    OneTile t(0, 0, 100, 40, 2, 4, 4, {0x44, 0x55, 0x55});
    t.alloc.failAt = t.alloc.requests + fail;
    const int err = t.Build();
    EXPECT_TRUE(err == 0 || err == JP2_ERR_NO_MEMORY) << err;
    EXPECT_EQ(t.im->tiles[0].structures, err == 0 ? 1u : 0u);
    t.alloc.failAt = -1;
  }
}

}  // namespace
