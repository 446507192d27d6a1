// The decoder's memory manager: block alignment, reference counts,
// reallocation, the default allocators' refusal of oversized requests, and
// the shared arithmetic (GCD, LCM, per-level sizes).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "source/jp2/jp2_memory.h"
#include "source/lsvc/lsvc.h"
#include "tests/jp2/jp2_test_memory.h"

namespace {

TEST(Jp2Memory, BlocksKeepTheLargestAlignmentAndGoBackWhole) {
  TestAllocator t;
  JP2_Memory* mem = t.Manager();
  ASSERT_NE(mem, nullptr);
  for (long size : {1L, 3L, 17L, 4096L}) {
    void* p = JP2_Memory_Alloc(mem, size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % alignof(max_align_t), 0u) << size;
    memset(p, 0xAB, (size_t)size);
    EXPECT_EQ(JP2_Memory_Free(mem, &p), 0);
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_EQ(JP2_Memory_Alloc(mem, 0), nullptr);
  EXPECT_EQ(JP2_Memory_Alloc(mem, -5), nullptr);
  EXPECT_EQ(JP2_Memory_Alloc(nullptr, 8), nullptr);
  // Two holders: the record goes back with the second delete only.
  JP2_Memory_Add_Ref(mem);
  JP2_Memory* other = mem;
  EXPECT_EQ(JP2_Memory_Delete(&other), 0);
  EXPECT_EQ(t.live.size(), 1u);
  EXPECT_EQ(JP2_Memory_Delete(&mem), 0);
  EXPECT_EQ(mem, nullptr);
  EXPECT_TRUE(t.live.empty());
}

TEST(Jp2Memory, AlignRoundsUpToTheLargestAlignment) {
  const size_t a = alignof(max_align_t);
  for (size_t v : {(size_t)0, (size_t)1, a - 1, a, a + 1, 5 * a + 3}) {
    size_t r = v;
    JP2_Memory_Align(&r);
    EXPECT_EQ(r % a, 0u);
    EXPECT_GE(r, v);
    EXPECT_LT(r - v, a);
  }
}

TEST(Jp2Memory, ReallocKeepsTheOldContentsAndZeroesTheRest) {
  TestAllocator t;
  JP2_Memory* mem = t.Manager();
  U8* old = (U8*)JP2_Memory_Alloc(mem, 4);
  memcpy(old, "abcd", 4);
  U8* grown = (U8*)JP2_Memory_Realloc(mem, old, 4, 8);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(memcmp(grown, "abcd\0\0\0\0", 8), 0);
  // Not larger: nothing changes.
  EXPECT_EQ(JP2_Memory_Realloc(mem, grown, 8, 8), nullptr);
  EXPECT_EQ(JP2_Memory_Realloc(mem, grown, 8, 0), nullptr);
  // Refused: the old block is released all the same.
  t.failAbove = 16;
  EXPECT_EQ(JP2_Memory_Realloc(mem, grown, 8, 64), nullptr);
  JP2_Memory_Delete(&mem);
  EXPECT_TRUE(t.live.empty());
}

TEST(Jp2Memory, DefaultAllocatorRefusesWhatNoPartitionHolds) {
  H_MEMORY_vSetup();
  JP2_Memory* mem = nullptr;
  ASSERT_EQ(JP2_Memory_New(&mem, nullptr, 0, nullptr, 0), 0);
  void* small = JP2_Memory_Alloc(mem, 1000);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(JP2_Memory_Free(mem, &small), 0);
  // A palette or a tile this large answers null instead of ending the program.
  EXPECT_EQ(JP2_Memory_Alloc(mem, 2000000), nullptr);
  EXPECT_EQ(JP2_Memory_Alloc(mem, 960096), nullptr);  // the prefix pushes it over
  EXPECT_EQ(JP2_Memory_Delete(&mem), 0);
}

TEST(Jp2Common, GcdAndLcm) {
  struct Case {
    S32 a, b, gcd, lcm;
  } cases[] = {{12, 18, 6, 36}, {7, 1, 1, 7}, {32, 32, 32, 32}, {5, 0, 5, 0}, {1, 65536, 1, 65536}};
  for (const Case& c : cases) {
    EXPECT_EQ(JP2_Common_GCD(c.a, c.b), c.gcd) << c.a << " " << c.b;
    EXPECT_EQ(JP2_Common_LCM(c.a, c.b), c.lcm) << c.a << " " << c.b;
  }
  const U32 probe = 1;
  EXPECT_EQ(JP2_Common_Get_Native_Byte_Order(), *(const U8*)&probe == 1 ? 0 : 1);
  EXPECT_EQ(JP2_Common_SIMD_Support(), 0);
}

TEST(Jp2Common, LevelSizesSplitAsAnnexBSays) {
  struct Case {
    U32 w, h, x0, y0;
    int levels;
    U32 lowW0, highW0, lowH0, highH0, lines0, lastW, lastH;
  } cases[] = {
      {8, 8, 0, 0, 3, 4, 4, 4, 4, 8, 1, 1},
      {5, 3, 1, 1, 1, 2, 3, 1, 2, 4, 2, 1},  // odd origin: the first column is high-pass
      {1, 1, 3, 3, 2, 0, 1, 0, 1, 4, 0, 0},  // a single high-pass sample
      {7, 9, 0, 2, 2, 4, 3, 5, 4, 11, 2, 2},
  };
  for (const Case& c : cases) {
    JP2_Level_Size t[8];
    JP2_Common_Calc_Widths_Heights(c.w, c.h, c.x0, c.y0, c.levels, t);
    EXPECT_EQ(t[0].width, c.w);
    EXPECT_EQ(t[0].lowWidth, c.lowW0) << c.w << "x" << c.h;
    EXPECT_EQ(t[0].highWidth, c.highW0);
    EXPECT_EQ(t[0].lowHeight, c.lowH0);
    EXPECT_EQ(t[0].highHeight, c.highH0);
    EXPECT_EQ(t[0].lines, c.lines0);
    EXPECT_EQ(t[0].x0Odd, c.x0 & 1);
    EXPECT_EQ(t[c.levels].width, c.lastW);
    EXPECT_EQ(t[c.levels].height, c.lastH);
    for (int i = 0; i < c.levels; i++) EXPECT_EQ(t[i + 1].width, t[i].lowWidth);
  }
}

}  // namespace
