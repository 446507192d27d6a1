// Code-block decoding: streams without wavelet levels, whose code-blocks
// hold the picture's samples, decode to the picture the reference decoder
// makes of them (every coding style, truncated layers, small blocks); and
// the passes' cases on blocks set up by hand; the band buffers serving
// the decoded blocks as lines, and the dequantisation steps.
#include <gtest/gtest.h>

#include <cmath>

#include "source/jp2/jp2_bandbuf.h"
#include "source/jp2/jp2_ebcot.h"
#include "tests/jp2/jp2_test_stream.h"

namespace {

// Decodes every code-block of a one-component stream without wavelet
// levels into a picture (samples level-shifted back and clipped).
Picture DecodeBlocks(TestDecoder& t) {
  JP2_Image* im = t.d->image;
  Picture out;
  out.width = (int)(im->Xsiz - im->XOsiz), out.height = (int)(im->Ysiz - im->YOsiz), out.channels = 1;
  out.samples.assign((size_t)out.width * out.height, 0);
  EXPECT_EQ(JP2_EBCOT_Prepare(im, t.mem, 64, 64), 0);
  ForEachPrecinct(im, [&](U32 tile, U32 c, U32, U32, const JP2_Precinct& p) {
    JP2_Component& k = im->tiles[tile].comps[c];
    JP2_Band& band = p.bands[0];
    if (band.blocks == nullptr) return;
    for (U32 b = 0; b < band.blocks->count; b++) {
      U32 x0, y0, w, h;
      JP2_Block_Array_Get_Position(band.blocks, b, &x0, &y0, &w, &h);
      EXPECT_EQ(JP2_EBCOT_Decode_Block(im, &k, &band, b, im->sigLL, im->tiles[tile].layers, t.mem, t.cache), 0);
      for (U32 y = 0; y < h; y++)
        for (U32 x = 0; x < w; x++) {
          const S32 v = (S32)im->blockState[JP2_EBCOT_Sample(w, x, y) + 1] + 128;
          out.samples[(size_t)(y0 + y) * out.width + x0 + x] = (U8)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
  });
  return out;
}

TEST(Jp2CodeBlocks, BlocksWithoutWaveletDecodeToTheReferencePicture) {
  for (const char* name : {"nl0", "nl0_blocks", "nl0_modes", "nl0_bypass", "nl0_layers"}) {
    SCOPED_TRACE(name);
    TestDecoder t;
    t.bytes = ReadFixture(std::string(name) + ".j2k");
    ASSERT_EQ(t.Open(), 0);
    ReadAll(t);
    const Picture expected = ReadPicture(std::string(name) + ".out.pgm");
    const Picture got = DecodeBlocks(t);
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.height, expected.height);
    size_t wrong = 0;
    for (size_t i = 0; i < got.samples.size(); i++) wrong += got.samples[i] != expected.samples[i];
    EXPECT_EQ(wrong, 0u) << "of " << got.samples.size();
  }
}

}  // namespace

namespace {

// The decoder over a fixture, every header and packet read.
void OpenAndRead(TestDecoder& t, const char* name) {
  t.bytes = ReadFixture(name);
  ASSERT_EQ(t.Open(), 0);
  ReadAll(t);
}

// The values of block b of the first band of the first precinct, decoded.
std::vector<S32> DecodeFirst(TestDecoder& t, U32 b, int status = 0) {
  JP2_Image* im = t.d->image;
  JP2_Component& k = im->tiles[0].comps[0];
  JP2_Band& band = k.resolutions[0].precincts[0].bands[0];
  U32 x0, y0, w, h;
  JP2_Block_Array_Get_Position(band.blocks, b, &x0, &y0, &w, &h);
  EXPECT_EQ(JP2_EBCOT_Decode_Block(im, &k, &band, b, im->sigLL, im->tiles[0].layers, t.mem, t.cache), status);
  std::vector<S32> v;
  for (U32 y = 0; y < h; y++)
    for (U32 x = 0; x < w; x++) v.push_back((S32)im->blockState[JP2_EBCOT_Sample(w, x, y) + 1]);
  return v;
}

TEST(Jp2CodeBlocks, ABlockWhoseBytesCannotBeHeldFailsAndANoneBlockIsZeros) {
  TestDecoder t;
  OpenAndRead(t, "nl0_blocks.j2k");
  if (HasFatalFailure()) return;
  ASSERT_EQ(JP2_EBCOT_Prepare(t.d->image, t.mem, 64, 64), 0);
  const std::vector<S32> first = DecodeFirst(t, 0);
  ASSERT_NE(std::count(first.begin(), first.end(), 0), (long)first.size());
  // Its bytes' buffer refused: −1 (the decode fails), and nothing left
  // allocated.
  t.alloc.failAt = t.alloc.requests;
  (void)DecodeFirst(t, 1, JP2_ERR_NO_MEMORY);
  // A block whose coded bit-planes are none decodes nothing.
  t.alloc.failAt = -1;
  JP2_Band& band = t.d->image->tiles[0].comps[0].resolutions[0].precincts[0].bands[0];
  band.codedPlanes[0] = 0;
  const std::vector<S32> none = DecodeFirst(t, 0);
  EXPECT_EQ(std::count(none.begin(), none.end(), 0), (long)none.size());
}

// A decoded block goes out to its lines (16-bit and 32-bit) and leaves the
// state array clear behind it, so the next block needs no clearing; a
// block the array does not hold (another size, or taken already) goes out
// as zeros, never as the values of the block before.
TEST(Jp2CodeBlocks, TakingABlockOutLeavesTheStateClear) {
  TestDecoder t;
  OpenAndRead(t, "nl0_blocks.j2k");
  if (HasFatalFailure()) return;
  JP2_Image* im = t.d->image;
  ASSERT_EQ(JP2_EBCOT_Prepare(im, t.mem, 64, 64), 0);
  JP2_Band& band = im->tiles[0].comps[0].resolutions[0].precincts[0].bands[0];
  U32 x0, y0, w, h;
  JP2_Block_Array_Get_Position(band.blocks, 0, &x0, &y0, &w, &h);
  for (int wide : {0, 1}) {
    SCOPED_TRACE(wide);
    const std::vector<S32> values = DecodeFirst(t, 0);
    const size_t stride = w + 3;  // lines with room to spare, which stays untouched
    std::vector<S32> lines32(stride * h, 7777);
    std::vector<S16> lines16(stride * h, 7777);
    void* lines = wide ? (void*)lines32.data() : (void*)lines16.data();
    auto at = [&](U32 x, U32 y) { return wide ? lines32[y * stride + x] : (S32)lines16[y * stride + x]; };
    JP2_EBCOT_Take_Block(im, w, h, lines, stride, wide);
    for (U32 y = 0; y < h; y++) {
      for (U32 x = 0; x < w; x++) ASSERT_EQ(at(x, y), values[(size_t)y * w + x]) << x << "," << y;
      EXPECT_EQ(at(w, y), 7777);
    }
    EXPECT_EQ(std::count(im->blockState, im->blockState + im->blockStateWords, 0u), (long)im->blockStateWords);
    JP2_EBCOT_Take_Block(im, w, h, lines, stride, wide);
    for (U32 y = 0; y < h; y++)
      for (U32 x = 0; x < w; x++) ASSERT_EQ(at(x, y), 0) << x << "," << y;
  }
  (void)DecodeFirst(t, 0);
  std::vector<S16> other((size_t)(w - 1) * h, 5);
  JP2_EBCOT_Take_Block(im, w - 1, h, other.data(), w - 1, 0);
  EXPECT_EQ(std::count(other.begin(), other.end(), 0), (long)other.size());
}

}  // namespace

namespace {

// Band buffers: the lines of a stream without wavelet levels are the
// picture's samples, level-shifted; every line of the band is delivered
// once, and none after its end.
TEST(Jp2BandBuffers, LinesOfTheOnlyBandAreThePicture) {
  for (const char* name : {"nl0", "nl0_blocks", "nl0_modes", "nl0_layers"}) {
    SCOPED_TRACE(name);
    TestDecoder t;
    t.bytes = ReadFixture(std::string(name) + ".j2k");
    ASSERT_EQ(t.Open(), 0);
    ReadAll(t);
    JP2_Image* im = t.d->image;
    ASSERT_EQ(JP2_Dequant_Calculate_Step_Sizes(im, 0), 0);
    const Picture expected = ReadPicture(std::string(name) + ".out.pgm");
    for (U32 wide : {0, 1}) {
      // 16-bit samples, and 32-bit ones.
      im->tiles[0].comps[0].wideSamples = wide;
      JP2_Band_Buffer* bb = nullptr;
      ASSERT_EQ(JP2_Band_Buffer_New(&bb, t.mem, im, 0, 0, 0, 0, 1.0f), 0);
      size_t wrong = 0;
      for (int y = 0; y < expected.height; y++) {
        void* line = nullptr;
        ASSERT_EQ(JP2_Band_Buffer_Get_Next_Line(bb, t.d, &line), 0);
        ASSERT_NE(line, nullptr);
        for (int x = 0; x < expected.width; x++) {
          S16 v16 = 0;
          S32 v32 = 0;
          if (wide)
            memcpy(&v32, (U8*)line + 4 * x, 4);
          else
            memcpy(&v16, (U8*)line + 2 * x, 2);
          const int v = (wide ? v32 : v16) + 128, s = v < 0 ? 0 : v > 255 ? 255 : v;
          wrong += s != expected.samples[(size_t)y * expected.width + x];
        }
      }
      EXPECT_EQ(wrong, 0u) << wide;
      void* past = &wrong;
      EXPECT_EQ(JP2_Band_Buffer_Get_Next_Line(bb, t.d, &past), 0);
      EXPECT_EQ(past, nullptr);
      EXPECT_EQ(JP2_Band_Buffer_Delete(&bb, t.mem), 0);
    }
  }
}

// Steps: reversible bands step 1 (2^28 fixed); with derived quantisation
// the HH band of resolution 2 takes the LL exponent less one and gb = 2.
TEST(Jp2BandBuffers, DequantisationSteps) {
  TestDecoder t;
  OpenAndRead(t, "grey_97.j2k");
  if (HasFatalFailure()) return;
  JP2_Image* im = t.d->image;
  JP2_Component& k = im->tiles[0].comps[0];
  ASSERT_EQ(JP2_Dequant_Calculate_Step_Sizes(im, 0), 0);
  const JP2_Band& hh = k.resolutions[2].precincts[0].bands[2];
  const U32 i = 3 * (2 - 1) + 1 + 2;
  EXPECT_FLOAT_EQ(hh.step, (1 + k.mantissa[i] / 2048.0f) * ldexpf(1, 2 - (int)k.guardBits - (int)k.exponent[i]));
  EXPECT_EQ(hh.fixedStep, (S32)ldexp(hh.step, 28));
  // The same stream quantised by derivation.
  k.quantStyle = 1;
  ASSERT_EQ(JP2_Dequant_Calculate_Step_Sizes(im, 0), 0);
  EXPECT_EQ(k.exponent[i], k.exponent[0] - 1);
  EXPECT_EQ(k.mantissa[i], k.mantissa[0]);
  TestDecoder r;
  r.bytes = ReadFixture("grey_53.j2k");
  ASSERT_EQ(r.Open(), 0);
  ReadAll(r);
  ASSERT_EQ(JP2_Dequant_Calculate_Step_Sizes(r.d->image, 0), 0);
  const JP2_Band& rev = r.d->image->tiles[0].comps[0].resolutions[1].precincts[0].bands[0];
  EXPECT_FLOAT_EQ(rev.step, 1.0f);
  EXPECT_EQ(rev.fixedStep, 1 << 28);
}

}  // namespace

namespace {

// Dequantisation with a region of interest shifted up by s = 3: a
// coefficient whose magnitude reaches 2^s is in the region and comes down
// by s, its half bit with it; a background one (5, below 2^s though above
// 2^(s-1)) keeps its value. Irreversible values here are u = 2m + 1 with
// a step of one half.
TEST(Jp2BandBuffers, RegionOfInterestDequantisation) {
  struct Case {
    U32 value;  // sign in bit 31, magnitude below
    int irreversible;
    double expected;
  } cases[] = {
      {5, 1, 11}, {24, 1, 6}, {0x80000000u | 24, 1, -6}, {0, 1, 0}, {5, 0, 5}, {24, 0, 3}, {0x80000000u | 24, 0, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " irreversible " << c.irreversible);
    JP2_Band band{};
    band.gainStep = ldexpf(1.0f, -31);
    U32 state[64] = {};
    U32& v = state[JP2_EBCOT_Sample(1, 0, 0) + 1];
    v = c.value;
    ASSERT_EQ(JP2_Dequant_Block(&band, 1, 1, state, c.irreversible, 3, 0, 1), 0);
    float f;
    memcpy(&f, &v, 4);
    EXPECT_EQ(c.irreversible ? (double)f : (double)(S32)v, c.expected);
  }
}

}  // namespace
