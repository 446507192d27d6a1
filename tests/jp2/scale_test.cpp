// Region, scaling and line writing: the regions of a request on every
// component and on the reference grid, the levels each tile-component
// decodes for a reduction, the reduction and enlargement of decoded lines,
// and the clipping of a line to the region before the write callback.
#include <gtest/gtest.h>

#include "source/jp2/jp2_scale.h"
#include "tests/jp2/jp2_test_stream.h"

namespace {

TEST(Jp2Scaling, LinesReducedAndEnlarged) {
  struct Down {
    std::vector<S32> lines;
    U32 n, L, m;
    int nearest;
    std::vector<S32> expected;
  } down[] = {
      // Samples 0 to 2 make the first output sample, 3 and 4 the second.
      {{10, 20, 30, 40, 50}, 5, 1, 2, 0, {20, 45}},
      // Over two lines: the mean of the two lines' group means.
      {{10, 20, 30, 40, 50, 30, 40, 50, 60, 70}, 5, 2, 2, 0, {30, 55}},
      // Palette indices: the last sample of each group of the first line.
      {{1, 2, 3, 4, 9, 9, 9, 9}, 4, 2, 2, 1, {2, 4}},
      // One sample per line: the running mean over the lines, rounded down at
      // each step ((10 + 21) / 2 = 15, then (2 x 15 + 32) / 3 = 20).
      {{10, 21, 32}, 1, 3, 1, 0, {20}},
  };
  for (const Down& c : down) {
    std::vector<S32> out(c.m, -1);
    EXPECT_EQ(JP2_Scale_Downwards(c.lines.data(), out.data(), c.n, c.L, c.m, 2, c.nearest), 0);
    EXPECT_EQ(out, c.expected);
  }
  struct Up {
    std::vector<S32> a, b;
    U32 e;
    std::vector<S32> expected;
  } up[] = {
      {{10, 20}, {10, 20}, 2, {10, 15, 20, 20, 10, 15, 20, 20}},
      {{0, 8}, {4, 0}, 2, {0, 4, 8, 8, 2, 3, 4, 4}},
      {{-7}, {7}, 4, {-7, -7, -7, -7, -4, -4, -4, -4, 0, 0, 0, 0, 3, 3, 3, 3}},
  };
  for (const Up& c : up) {
    std::vector<S32> out(c.a.size() * c.e * c.e, -1);
    EXPECT_EQ(JP2_Scale_Upwards(c.a.data(), c.b.data(), out.data(), (U32)c.a.size(), c.e), 0);
    EXPECT_EQ(out, c.expected);
  }
}

// Levels decoded for a reduction: as many as the factor asks, the rest of
// the factor on decoded lines; a later decode without reduction decodes
// in full again.
TEST(Jp2Scaling, LevelsDecodedForAReduction) {
  TestDecoder t;
  t.bytes = ReadFixture("grey_53.j2k");
  ASSERT_EQ(t.Open(), 0);
  ReadAll(t);
  JP2_Component& k = t.d->image->tiles[0].comps[0];  // 33 x 21
  struct Case {
    U32 levels, reduce, decoded, skip, rest, width, height;
    bool palette;
  } cases[] = {
      {5, 4, 3, 4, 1, 9, 6, false},  {1, 4, 0, 2, 2, 17, 11, false}, {3, 2, 2, 2, 1, 17, 11, false},
      {0, 2, 0, 1, 2, 33, 21, false}, {3, 2, 3, 1, 2, 33, 21, true},   {3, 1, 3, 1, 1, 33, 21, false},
  };
  int dummy = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "NL " << c.levels << " reduce " << c.reduce << " palette " << c.palette);
    k.levels = (U8)c.levels;
    t.d->scale.reduce = c.reduce, t.d->scale.noScaling = c.reduce == 1;
    t.d->palette = c.palette ? (JP2_Palette*)&dummy : nullptr;
    ASSERT_EQ(JP2_Partial_Decoding_Init(t.d, 0), 0);
    t.d->palette = nullptr;
    EXPECT_EQ(k.levelsToDecode, c.decoded);
    EXPECT_EQ(k.levelSkip, c.skip);
    EXPECT_EQ(k.reduceRest, c.rest);
    EXPECT_EQ(k.decodedWidth, c.width);
    EXPECT_EQ(k.decodedHeight, c.height);
  }
  k.levels = 2;
}

// Regions: channel 0's request on every component and on the grid, with
// the image's offset, sub-sampling and a reduction; empty ones refused.
TEST(Jp2Scaling, RegionsOfARequest) {
  struct Case {
    const char* file;
    U32 reduce;
    U32 x0, x1, y0, y1;
    int result;
    U32 grid[4];    // rx0, rx1, ry0, ry1
    U32 region[4];  // component 0's
  } cases[] = {
      {"grey_53.j2k", 1, 0, 33, 0, 21, 0, {0, 33, 0, 21}, {0, 33, 0, 21}},
      {"grey_53.j2k", 1, 30, 99, 20, 99, 0, {30, 33, 20, 21}, {30, 33, 20, 21}},
      {"grey_53.j2k", 1, 10, 10, 0, 5, JP2_ERR_EMPTY_REGION, {}, {}},
      {"offset.j2k", 1, 2, 5, 1, 4, 0, {7, 10, 4, 7}, {2, 5, 1, 4}},
      {"offset.j2k", 2, 1, 3, 0, 2, 0, {8, 12, 4, 8}, {1, 3, 0, 2}},
      {"subsampled.j2k", 1, 1, 3, 2, 5, 0, {2, 6, 4, 10}, {1, 3, 2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.x0 << "," << c.x1 << "," << c.y0 << "," << c.y1);
    TestDecoder t;
    t.bytes = ReadFixture(c.file);
    ASSERT_EQ(t.Open(), 0);
    ReadAll(t);
    t.d->scale.reduce = c.reduce, t.d->scale.noScaling = c.reduce == 1;
    ASSERT_EQ(JP2_Partial_Decoding_Valid_Region(t.d, c.x0, c.x1, c.y0, c.y1), c.result);
    if (c.result != 0) continue;
    const JP2_Image* im = t.d->image;
    EXPECT_EQ((std::vector<U32>{im->rx0, im->rx1, im->ry0, im->ry1}), std::vector<U32>(c.grid, c.grid + 4));
    for (U32 k = 0; k < im->Csiz; k++)
      EXPECT_EQ(std::vector<U32>(im->region[k], im->region[k] + 4), std::vector<U32>(c.region, c.region + 4));
  }
}

struct Written {
  std::vector<U8> samples;
  U32 channel = 0, line = 0, x = 0;
  int calls = 0;
};

int Write(const U8* samples, U16 channel, U32 line, U32 x, U32 count, long param) {
  Written* w = (Written*)param;
  w->samples.assign(samples, samples + count);
  w->channel = channel, w->line = line, w->x = x, w->calls++;
  return 7;
}

// A line is cut to the region: samples left of it are dropped and the
// rest reported from x offset 0; lines outside it are not written.
TEST(Jp2Scaling, LinesAreClippedToTheRegion) {
  TestDecoder t;
  t.bytes = ReadFixture("grey_53.j2k");
  ASSERT_EQ(t.Open(), 0);
  ReadAll(t);
  ASSERT_EQ(JP2_Partial_Decoding_Valid_Region(t.d, 13, 17, 5, 9), 0);
  Written w;
  t.d->write = Write, t.d->writeParam = (long)&w, t.d->outputIndex = 0;
  const U8 line[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(JP2_Clip_and_Write_Decomp_Array(t.d, line, 8, 6, 10, 0), 7);
  EXPECT_EQ(w.samples, (std::vector<U8>{4, 5, 6, 7}));
  EXPECT_EQ(w.line, 1u);
  EXPECT_EQ(w.x, 0u);
  EXPECT_EQ(JP2_Clip_and_Write_Decomp_Array(t.d, line, 2, 6, 15, 0), 7);
  EXPECT_EQ(w.samples, (std::vector<U8>{1, 2}));
  EXPECT_EQ(w.x, 2u);
  for (auto [y, x] : {std::pair<U32, U32>{4, 13}, {9, 13}, {6, 17}, {6, 5}}) {
    EXPECT_EQ(JP2_Clip_and_Write_Decomp_Array(t.d, line, 8, y, x, 0), 0);
  }
  EXPECT_EQ(w.calls, 2);
}

}  // namespace
