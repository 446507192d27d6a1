// The packet-header bit reader (bit stuffing, markers, SOP and EPH), the
// tag trees (sizes, the 2 x 1 tree layer by layer, zero bit-planes) and the
// code-block state of a band of a precinct.
#include <gtest/gtest.h>

#include "source/jp2/jp2_bits.h"
#include "source/jp2/jp2_block.h"
#include "tests/jp2/jp2_test_stream.h"

namespace {

// A bit reader over bytes in memory.
struct Reader {
  // Each layer wraps the one before, so the order is fixed. The source reads src's bytes through
  // TestDecoder::Read, with &src passed as a long. A 64-byte memory cache sits over the source,
  // and the bit reader sits over the cache, set to position 0.
  TestDecoder src;
  JP2_Read_Bits* r = nullptr;
  explicit Reader(std::vector<U8> bytes) {
    src.bytes = std::move(bytes);
    src.mem = src.alloc.Manager();
    EXPECT_EQ(JP2_Read_Data_New(&src.source, src.mem, TestDecoder::Read, (long)&src), 0);
    EXPECT_EQ(JP2_Cache_New(&src.cache, src.mem, src.source, JP2_CACHE_MEMORY, 64), 0);
    EXPECT_EQ(JP2_Read_Bits_New(&r, src.mem, src.cache), 0);
    EXPECT_EQ(JP2_Read_Bits_Set_Position(r, 0), 0);
  }
  // Only the bit reader is deleted here.
  ~Reader() { EXPECT_EQ(JP2_Read_Bits_Delete(&r, src.mem), 0); }
  // Returns n successive bits. The cases below show 255 where a bit cannot be had.
  std::vector<int> Bits(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; i++) out.push_back(JP2_Read_Bits_Get_Next_Bit(r));
    return out;
  }
};

// After 0xFF only the next byte's low 7 bits are read, so 0xFF 0x7F gives fifteen ones before the
// first bit of 0x00. When no byte follows, or 0x90 follows, the eighth read gives 255.
TEST(Jp2Bits, BitStuffingAndMarkers) {
  struct Case {
    const char* what;
    std::vector<U8> bytes;
    int n;
    std::vector<int> bits;
  } cases[] = {
      {"plain bytes, most significant first", {0xA5, 0x0F, 0x00}, 16, {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
      {"after 0xFF a byte below 0x80 gives 7 bits",
       {0xFF, 0x7F, 0x00},
       16,
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"after 0xFF a byte of 0x90 is a marker", {0xFF, 0x90}, 8, {1, 1, 1, 1, 1, 1, 1, 255}},
      {"the last bit of the source", {0x80}, 8, {1, 0, 0, 0, 0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    Reader rd(c.bytes);
    EXPECT_EQ(rd.Bits(c.n), c.bits) << c.what;
  }
}

TEST(Jp2Bits, AlignAndSkipMarkers) {
  // After 0x80 comes an SOP: FF 91, a length of 4 and two more bytes, filling positions 1 to 6. An
  // EPH, FF 92, follows at 7 and 8, then 0xC0 and a final 0xFF.
  Reader rd({0x80, 0xFF, 0x91, 0, 4, 0, 0, 0xFF, 0x92, 0xC0, 0xFF});
  EXPECT_EQ(rd.Bits(1), std::vector<int>{1});
  EXPECT_EQ(JP2_Read_Bits_Byte_Align(rd.r), 0);
  EXPECT_EQ(JP2_Read_Bits_Get_Position(rd.r), 1u);
  EXPECT_EQ(JP2_Read_Bits_Byte_Align(rd.r), 0);  // aligned already
  EXPECT_EQ(JP2_Read_Bits_Get_Position(rd.r), 1u);
  EXPECT_EQ(JP2_Read_Bits_Skip_EPH_Marker(rd.r), 0);  // an SOP is no EPH
  EXPECT_EQ(JP2_Read_Bits_Get_Position(rd.r), 1u);
  EXPECT_EQ(JP2_Read_Bits_Skip_Optional_SOP_Marker(rd.r), 0);
  // Skipping the SOP moves the position by its six bytes, from 1 to 7.
  EXPECT_EQ(JP2_Read_Bits_Get_Position(rd.r), 7u);
  EXPECT_EQ(JP2_Read_Bits_Skip_EPH_Marker(rd.r), 0);
  EXPECT_EQ(JP2_Read_Bits_Get_Position(rd.r), 9u);
  EXPECT_EQ(rd.Bits(2), (std::vector<int>{1, 1}));
  // 0xFF as the last byte: no second byte, no skip, no error.
  EXPECT_EQ(JP2_Read_Bits_Set_Position(rd.r, 10), 0);
  EXPECT_EQ(JP2_Read_Bits_Skip_EPH_Marker(rd.r), 0);
  EXPECT_EQ(JP2_Read_Bits_Get_Position(rd.r), 10u);
  // Position 11 equals the source length and is refused with JP2_ERR_READ.
  EXPECT_EQ(JP2_Read_Bits_Set_Position(rd.r, 11), JP2_ERR_READ);
}

// A 3 x 5 grid halves to 2 x 3, 1 x 2 and 1 x 1: 15 + 6 + 2 + 1 = 24 nodes. An 8 x 8 grid gives 64
// + 16 + 4 + 1 = 85.
TEST(Jp2TagTree, SizesOfTheLevels) {
  struct Case {
    U32 w, h, levels, nodes;
  } cases[] = {{1, 1, 1, 1}, {2, 1, 2, 3}, {3, 5, 4, 24}, {8, 8, 4, 85}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(JP2_Tag_Num_Levels(c.w, c.h), c.levels) << c.w << "x" << c.h;
    EXPECT_EQ(JP2_Tag_Calc_Sum_Elements(c.w, c.h, c.levels), c.nodes) << c.w << "x" << c.h;
  }
  TestAllocator alloc;
  JP2_Memory* mem = alloc.Manager();
  JP2_Tag_Tree t{};
  U32 leaves[15];
  ASSERT_EQ(JP2_Tag_Init_Tree(&t, mem, leaves, 3, 5, 0, JP2_TAG_INCLUSION), 0);
  const U32 counts[] = {15, 6, 2, 1};
  for (U32 k = 0; k < 4; k++) EXPECT_EQ(t.levelTable[k].count, counts[k]);
  // A tree that cannot be had is an error, not a tree without nodes.
  JP2_Tag_Tree big{};
  // With failAbove set to 64, a 16 x 16 tree cannot be built. Freeing the failed tree still
  // returns 0.
  alloc.failAbove = 64;
  EXPECT_EQ(JP2_Tag_Init_Tree(&big, mem, leaves, 16, 16, 0, JP2_TAG_INCLUSION), JP2_ERR_NO_MEMORY);
  EXPECT_EQ(JP2_Tag_Free_Tree(&big, mem), 0);
  EXPECT_EQ(JP2_Tag_Free_Tree(&t, mem), 0);
  JP2_Memory_Delete(&mem);
  // Every allocation made in this test has been freed.
  EXPECT_TRUE(alloc.live.empty());
}

// Bits for a tag tree: each a byte 0x00 or 0x80 read as its top bit would
// not do, so the bits are packed.
std::vector<U8> Pack(const std::vector<int>& bits) {
  // Adds one zero byte after the bits, because the reader gives 255 for the last bit of its
  // source.
  std::vector<U8> out((bits.size() + 7) / 8 + 1);
  for (size_t i = 0; i < bits.size(); i++)
    if (bits[i]) out[i / 8] |= (U8)(0x80 >> (i % 8));
  return out;
}

TEST(Jp2TagTree, InclusionOfTheTwoByOneTreeLayerByLayer) {
  // Leaves 2 and 3: the root's bits 0, 0, 1, then leaf 0's 1 and leaf 1's 0.
  Reader rd(Pack({0, 0, 1, 1, 0}));
  TestAllocator alloc;
  JP2_Memory* mem = alloc.Manager();
  JP2_Tag_Tree t{};
  U32 leaves[2] = {77, 77};
  ASSERT_EQ(JP2_Tag_Init_Tree(&t, mem, leaves, 2, 1, 0, JP2_TAG_INCLUSION), 0);
  // All ones is the value the test expects for a leaf once it is included.
  const U32 included = 0xFFFFFFFFu;
  struct Step {
    S32 layer;
    U32 leaf0, leaf1, bitsRead;
  } steps[] = {{0, 0, 77, 1}, {1, 0, 77, 2}, {2, included, 3, 5}};
  for (const Step& s : steps) {
    for (U32 col = 0; col < 2; col++) JP2_Tag_Rec_Read_Part_Tree(&t, 0, col, 0, 0, s.layer, rd.r);
    EXPECT_EQ(leaves[0], s.leaf0) << "layer " << s.layer;
    // A leaf1 of 77 marks a step where leaf 1 is not checked.
    if (s.leaf1 != 77) EXPECT_EQ(leaves[1], s.leaf1) << "layer " << s.layer;
    // Counts bits read as byte position * 8 + (7 - bit), so bit 2 in byte 0 counts as 5 bits read.
    EXPECT_EQ(JP2_Read_Bits_Get_Position(rd.r) * 8 + (7 - rd.r->bit), s.bitsRead) << "layer " << s.layer;
  }
  JP2_Tag_Free_Tree(&t, mem);
  JP2_Memory_Delete(&mem);
}

TEST(Jp2TagTree, ZeroBitPlanes) {
  // A 2 x 2 grid of leaves 1, 2, 1, 3: the root 1 (bits 0 1), then each leaf
  // from it: 1 (1), 2 (0 1), 1 (1), 3 (0 0 1).
  Reader rd(Pack({0, 1, 1, 0, 1, 1, 0, 0, 1}));
  TestAllocator alloc;
  JP2_Memory* mem = alloc.Manager();
  JP2_Tag_Tree t{};
  U32 leaves[4] = {};
  ASSERT_EQ(JP2_Tag_Init_Tree(&t, mem, leaves, 2, 2, 0, JP2_TAG_ZERO_PLANES), 0);
  // Reads the leaves in raster order: b % 2 is the column and b / 2 the row.
  for (U32 b = 0; b < 4; b++) JP2_Tag_Rec_Read_Tree(&t, 0, b % 2, b / 2, 0, rd.r);
  EXPECT_EQ(leaves[0], 1u);
  EXPECT_EQ(leaves[1], 2u);
  EXPECT_EQ(leaves[2], 1u);
  EXPECT_EQ(leaves[3], 3u);
  // 1 x 1: the root alone.
  Reader one(Pack({0, 0, 0, 1}));
  U32 leaf = 0;
  ASSERT_EQ(JP2_Tag_Init_Tree(&t, mem, &leaf, 1, 1, 0, JP2_TAG_ZERO_PLANES), 0);
  // Three zero bits, then a one, give the root, and so the single leaf, a value of 3.
  JP2_Tag_Rec_Read_Tree(&t, 0, 0, 0, 0, one.r);
  EXPECT_EQ(leaf, 3u);
  JP2_Tag_Free_Tree(&t, mem);
  JP2_Memory_Delete(&mem);
  EXPECT_TRUE(alloc.live.empty());
}

TEST(Jp2BlockArray, SegmentsPositionsAndEmptyBands) {
  TestAllocator alloc;
  JP2_Memory* mem = alloc.Manager();
  struct Case {
    U8 termAll, bypass;
    JP2_Block_Grid grid;
    U32 block, x, y, w, h, segments;
  } cases[] = {
      {1, 0, {3, 2, 10, 0, 75, 40, 0, 0}, 2, 64, 0, 11, 32, 60},  // right edge: narrower
      {0, 1, {3, 2, 10, 0, 75, 40, 0, 0}, 0, 10, 0, 22, 32, 40},  // left edge starts inside
      {0, 0, {1, 1, 32, 32, 32, 40, 0, 32}, 0, 32, 32, 0, 8, 1},  // empty width
      {0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 1},         // no blocks at all
  };
  for (const Case& c : cases) {
    JP2_Component comp{};
    comp.styleTermAll = c.termAll, comp.styleBypass = c.bypass;
    JP2_Block_Array* a = nullptr;
    ASSERT_EQ(JP2_Block_Array_New(&a, mem, &comp, &c.grid, 3, 32, 32), 0);
    EXPECT_EQ(a->segments, c.segments);
    // A grid without blocks has nothing to position or update, but it still gets one segment.
    if (a->count > 0) {
      U32 x, y, w, h;
      // In the first case block 2 starts at 64 and is 75 - 64 = 11 wide. In the second case block
      // 0 starts at 10 and is 32 - 10 = 22 wide.
      JP2_Block_Array_Get_Position(a, c.block, &x, &y, &w, &h);
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
      EXPECT_EQ(JP2_Block_Array_Get_LBlock(a, c.block), 3u);
      JP2_Block_Array_Add_Segment_Length(a, c.block, c.segments - 1, 9);
      EXPECT_EQ(JP2_Block_Array_Get_Segment_Length_Array(a, c.block)[c.segments - 1], 9u);
      JP2_Block_Array_Set_Code_Position(a, c.block, 2, 1234);
      JP2_Block_Array_Add_Code_Length(a, c.block, 2, 5);
      // Code lengths add up: 5 + 6 = 11.
      JP2_Block_Array_Add_Code_Length(a, c.block, 2, 6);
      JP2_Block_Array_Increment_LBlock(a, c.block);
      EXPECT_EQ(JP2_Block_Array_Get_Code_Position(a, c.block, 2), 1234u);
      EXPECT_EQ(JP2_Block_Array_Get_Code_Length(a, c.block, 2), 11u);
      JP2_Block_Array_Reset(a);
      // Reset clears the code lengths but keeps LBlock at 3, even though it was incremented above.
      EXPECT_EQ(JP2_Block_Array_Get_Code_Length(a, c.block, 2), 0u);
      EXPECT_EQ(JP2_Block_Array_Get_LBlock(a, c.block), 3u);
    }
    EXPECT_EQ(JP2_Block_Array_Delete(&a, mem), 0);
  }
  // Every failed allocation leaves nothing behind.
  for (long fail = 0; fail < 7; fail++) {
    JP2_Component comp{};
    JP2_Block_Grid g{2, 2, 0, 0, 64, 64, 0, 0};
    // The fail-th request from this point fails, for fail from 0 to 6. Either the array is built
    // and deleted, or the call fails and leaves the pointer null.
    alloc.failAt = alloc.requests + fail;
    JP2_Block_Array* a = nullptr;
    const int err = JP2_Block_Array_New(&a, mem, &comp, &g, 2, 32, 32);
    if (err == 0)
      JP2_Block_Array_Delete(&a, mem);
    else
      EXPECT_EQ(a, nullptr);
  }
  alloc.failAt = -1;
  JP2_Memory_Delete(&mem);
  EXPECT_TRUE(alloc.live.empty());
}

}  // namespace
