// The terrain engine's utilities: block cache, load buffer, angle tables,
// polyline resampling, owned strings and the fixed-point rule.
#include "source/terrain/dam_angle.h"
#include "source/terrain/dam_block_cache.h"
#include "source/terrain/dam_fixed.h"
#include "source/terrain/dam_interp.h"
#include "source/terrain/lstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 4096 blocks of 4096 bytes return 16777216 bytes in total. Entry k's bytes begin k x 4096 bytes
// into the caller's memory, and the entries start in DAM_BLOCK_TO_LOAD.
TEST(BlockCache, FourThousandBlocksOfFourKilobytesOverTheCallersMemory) {
  std::vector<U8> memory(4096u * 4096u);
  ASSERT_EQ(InitBlockCache(4096, 4096, memory.data()), 16777216);
  EXPECT_EQ(gBlockCache.entries[4095].bytes, memory.data() + 4095u * 4096u);
  EXPECT_EQ(gBlockCache.entries[7].state, DAM_BLOCK_TO_LOAD);
  EXPECT_EQ(GetLoadedBlocks(), 0);
  ReleaseBlockCache();
  EXPECT_EQ(gBlockCache.entries, nullptr);
}

// Without caller memory, the same 4096 x 4096 request returns 0 instead of the byte count.
TEST(BlockCache, TooLargeToAllocateGivesZero) { EXPECT_EQ(InitBlockCache(4096, 4096, nullptr), 0); }

// Three blocks of 16 bytes give 48. slots is the caller's per-block table, with -1 meaning no
// entry. Free entries are handed out in order, and a request after all three are taken gets
// gNullBlock with its slot left at -1.
TEST(BlockCache, BlocksAreHandedOutInOrderThenTheNullBlock) {
  std::vector<U8> memory(3 * 16);
  ASSERT_EQ(InitBlockCache(3, 16, memory.data()), 48);
  S32 slots[5] = {-1, -1, -1, -1, -1};
  DamBlockEntry* a = BlockCache_GetBlock(slots, 2);
  EXPECT_EQ(a->number, 0);
  EXPECT_EQ(slots[2], 0);
  EXPECT_EQ(BlockCache_GetBlock(slots, 2), a);  // the same block again
  EXPECT_EQ(BlockCache_GetBlock(slots, 0)->number, 1);
  EXPECT_EQ(BlockCache_GetBlock(slots, 4)->number, 2);
  EXPECT_EQ(BlockCache_GetBlock(slots, 3), &gNullBlock);
  EXPECT_EQ(slots[3], -1);
  // All three entries count as loaded even though the fourth request failed.
  EXPECT_EQ(GetLoadedBlocks(), 3);
  // A ready block used again moves to the end of the current list.
  a->state = DAM_BLOCK_READY;
  (void)BlockCache_GetBlock(slots, 2);
  EXPECT_EQ(gBlockCache.current.prev, a);
  EXPECT_EQ(gBlockCache.current.next->number, 1);
  // A new refinement moves them all, in order, to the earlier list.
  BlockCache_BeginNewRefinement();
  EXPECT_EQ(gBlockCache.current.next, &gBlockCache.current);
  std::vector<S32> order;
  for (DamBlockEntry* e = gBlockCache.earlier.next; e != &gBlockCache.earlier; e = e->next) order.push_back(e->number);
  EXPECT_EQ(order, (std::vector<S32>{1, 2, 0}));
  ReleaseBlockCache();
}

// A caller's buffer is used as given, and a null pointer makes the library allocate. A failed
// request of 1 << 30 returns false and leaves the size at 0, and releasing sets the pointer to
// null.
TEST(LoadBuffer, CallersBufferOrOwnedOne) {
  U8 mine[64];
  EXPECT_TRUE(InitLoadBuffer(64, mine));
  EXPECT_EQ(DamLoadBuffer_Ptr(), mine);
  EXPECT_TRUE(InitLoadBuffer(1000, nullptr));
  EXPECT_NE(DamLoadBuffer_Ptr(), nullptr);
  EXPECT_EQ(DamLoadBuffer_Size(), 1000);
  EXPECT_FALSE(InitLoadBuffer(1 << 30, nullptr));
  EXPECT_EQ(DamLoadBuffer_Size(), 0);
  ReleaseLoadBuffer();
  EXPECT_EQ(DamLoadBuffer_Ptr(), nullptr);
}

// The tables hold 512 steps per turn, scaled by 64, so index 128 is a quarter turn. Index 64 is an
// eighth of a turn: 64 x 0.7071 = 45.25, which rounds to 45.
TEST(AngleTables, QuarterTurnsAndRounding) {
  InitCosSinTables();
  struct {
    int i;
    S32 cos, sin;
  } const cases[] = {{0, 64, 0}, {128, 0, 64}, {256, -64, 0}, {384, 0, -64}, {64, 45, 45}};
  for (const auto& c : cases) {
    EXPECT_EQ(cosTable[c.i], c.cos) << c.i;
    EXPECT_EQ(sinTable[c.i], c.sin) << c.i;
  }
  // 64 x cos(2 pi x 100 / 512) = 21.56: rounds to 22.
  EXPECT_EQ(cosTable[100], 22);
}

// Results are in eighths, with halves rounding up. 0.0625 gives 0.5 and so 1, while -0.0625 gives
// -0.5 and so 0. 0.06 gives 0.48 and so 0, and 100.3 gives 802.4 and so 802.
TEST(FixedPoint, NearestEighthFromSinglePrecision) {
  struct {
    double in;
    S32 out;
  } const cases[] = {{0.0, 0}, {1.0, 8}, {0.0625, 1}, {-1.0, -8}, {0.06, 0}, {-0.0625, 0}, {100.3, 802}, {1e30, 1073741760}};
  for (const auto& c : cases) EXPECT_EQ(DamFixed_FromFloat(c.in), c.out) << c.in;
}

// With two output points the result is the first and last input points, whatever lies between
// them, and 0 means success.
TEST(InterpPolyLine, TwoPointsAreTheEnds) {
  const F32 x[] = {1, 2, 5}, y[] = {0, 0, 4};
  F32 xo[2], yo[2];
  ASSERT_EQ(InterpPolyLine(x, y, 3, xo, yo, 2), 0);
  EXPECT_EQ(xo[0], 1.0f);
  EXPECT_EQ(yo[0], 0.0f);
  EXPECT_EQ(xo[1], 5.0f);
  EXPECT_EQ(yo[1], 4.0f);
}

TEST(InterpPolyLine, EvenStepsAlongAnElbow) {
  // Lengths 4 and 4: five points every 2 units.
  const F32 x[] = {0, 4, 4}, y[] = {0, 0, 4};
  F32 xo[5], yo[5];
  ASSERT_EQ(InterpPolyLine(x, y, 3, xo, yo, 5), 0);
  const F32 ex[] = {0, 2, 4, 4, 4}, ey[] = {0, 0, 0, 2, 4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(xo[i], ex[i]) << i;
    EXPECT_FLOAT_EQ(yo[i], ey[i]) << i;
  }
  // The fixed-point version gets the same elbow scaled by 10 and must give the same even steps.
  const S32 xf[] = {0, 40, 40}, yf[] = {0, 0, 40};
  S32 xfo[5], yfo[5];
  ASSERT_EQ(InterpPolyLine_Fix(xf, yf, 3, xfo, yfo, 5), 0);
  const S32 efx[] = {0, 20, 40, 40, 40}, efy[] = {0, 0, 0, 20, 40};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(xfo[i], efx[i]) << i;
    EXPECT_EQ(yfo[i], efy[i]) << i;
  }
}

TEST(InterpPolyLine, FixedPointSegmentsOfSomeKilometres) {
  // Legs of 300000 and 400000 eighths: squares and products pass 32 bits.
  const S32 x[] = {0, 300000, 300000}, y[] = {0, 0, 400000};
  S32 xo[8], yo[8];
  // The total length is 700000, and eight points give 7 steps of 100000, one landing exactly on
  // the elbow.
  ASSERT_EQ(InterpPolyLine_Fix(x, y, 3, xo, yo, 8), 0);
  const S32 ex[] = {0, 100000, 200000, 300000, 300000, 300000, 300000, 300000};
  const S32 ey[] = {0, 0, 0, 0, 100000, 200000, 300000, 400000};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(xo[i], ex[i]) << i;
    EXPECT_EQ(yo[i], ey[i]) << i;
  }
}

// One point, or two identical points with zero length, give -1 in both versions.
TEST(InterpPolyLine, NoLineToResampleIsRefused) {
  const F32 one[] = {3}, same[] = {1, 1};
  F32 xo[4], yo[4];
  EXPECT_EQ(InterpPolyLine(one, one, 1, xo, yo, 4), -1);
  EXPECT_EQ(InterpPolyLine(same, same, 2, xo, yo, 4), -1);
  const S32 onef[] = {3}, samef[] = {1, 1};
  S32 xfo[4], yfo[4];
  EXPECT_EQ(InterpPolyLine_Fix(onef, onef, 1, xfo, yfo, 4), -1);
  EXPECT_EQ(InterpPolyLine_Fix(samef, samef, 2, xfo, yfo, 4), -1);
}

// Maps a null text pointer to "(null)", so strings with no text can still be compared as
// std::string.
std::string Text(const LString& s) { return s.text != nullptr ? s.text : "(null)"; }

// The folder keeps its trailing slash and the name follows it. The extension is the text after the
// last dot and is empty after a trailing dot or when there is no dot.
TEST(LString, ExtensionsAndPaths) {
  struct {
    const char* path;
    const char* extension;
    const char* folder;
    const char* name;
  } const cases[] = {
      {"/mnt/mmc0/ZAVIDODA/CHARTS/DEMO.DDS", "DDS", "/mnt/mmc0/ZAVIDODA/CHARTS/", "DEMO.DDS"},
      {"tile.", "", "", "tile."},
      {"a.b.tdm", "tdm", "", "a.b.tdm"},
      {"noext", "", "", "noext"},
  };
  for (const auto& c : cases) {
    LString s, ext, folder, name;
    LString_LString2(&s, c.path);
    LString_LString(&ext);
    LString_LString(&folder);
    LString_LString(&name);
    LString_GetExtension(&s, &ext);
    LString_SplitFilePath(&s, &folder, &name);
    EXPECT_EQ(Text(ext), c.extension) << c.path;
    EXPECT_EQ(Text(folder), c.folder) << c.path;
    EXPECT_EQ(Text(name), c.name) << c.path;
    for (LString* p : {&s, &ext, &folder, &name}) LString_Destructor(p);
  }
}

TEST(LString, EqualityLengthAndCopies) {
  LString empty;
  LString_LString(&empty);
  // An empty LString does not compare equal to "", and its length and its offset to '/' are both
  // 0.
  EXPECT_FALSE(LString_IsEqualString(&empty, ""));
  EXPECT_EQ(LString_Length(&empty), 0);
  EXPECT_EQ(LString_OffsetCharEnd(&empty, '/'), 0);
  LString s;
  LString_LString2(&s, "Tile.DAM");
  // The comparison ignores case.
  EXPECT_TRUE(LString_IsEqualString(&s, "tile.dam"));
  // 5 is one past the '.' at index 4.
  EXPECT_EQ(LString_OffsetCharEnd(&s, '.'), 5);
  LString part;
  LString_LString(&part);
  LString_CopyChars(&s, 2, 99, &part);
  EXPECT_EQ(Text(part), "ile.DAM");
  LString_CopyChars(&s, 9, 3, &part);
  EXPECT_EQ(Text(part), "l");
  // Setting a string from its own text keeps the same content.
  LString_Set(&s, LString_StrPtr(&s));  // set from its own text
  EXPECT_EQ(Text(s), "Tile.DAM");
  LString_SetNullStr(&s);
  EXPECT_EQ(LString_Length(&s), 0);
  LString_Destructor(&s);
  LString_Destructor(&part);
}

}  // namespace
