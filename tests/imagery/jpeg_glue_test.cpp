// The JPEG glue against djpeg: file and memory decodes at every scale,
// greyscale, streams cut short, wrong descriptors and corrupt streams.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "source/imagery/jpeg_glue.h"
#include "tests/imagery/djpeg.h"
#include "tests/support/temp_root.h"
#include "tools/tpggen/tpg_writer.h"

namespace {

std::vector<uint8_t> Picture(int w, int h, int components) {
  std::vector<uint8_t> px((size_t)w * h * components);
  uint32_t seed = 12345;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int k = 0; k < components; k++) {
        seed = seed * 1103515245u + 12345u;
        px[((size_t)y * w + x) * components + k] = (uint8_t)((x * 5 + y * 3 + k * 80) + (seed >> 28));
      }
  return px;
}

struct JpegGlue : ::testing::Test {
  static void SetUpTestSuite() {
    root = new std::string(temp_root::MakeHostRoot("jpeg_glue_test"));
    const std::vector<uint8_t> px = Picture(67, 45, 3);
    colour = new std::vector<uint8_t>(tpggen::EncodeJpeg(px.data(), 67 * 3, 67, 45, 85));
    const std::vector<uint8_t> greyPx = Picture(67, 45, 1);
    grey = new std::vector<uint8_t>(tpggen::EncodeJpeg(greyPx.data(), 67, 67, 45, 75, 1));
    djpeg::WriteFile(*root + "/colour.jpg", *colour);
    djpeg::WriteFile(*root + "/grey.jpg", *grey);
  }
  static JpegDesc Desc(const std::vector<uint8_t>& stream, std::vector<uint8_t>* out, int w, int h, int c) {
    JpegDesc d{};
    d.width = w;
    d.height = h;
    d.components = c;
    d.input = stream.data();
    d.inputSize = (int)stream.size();
    d.output = out->data();
    d.outputSize = (int)out->size();
    return d;
  }
  static std::string* root;
  static std::vector<uint8_t>* colour;
  static std::vector<uint8_t>* grey;
};
std::string* JpegGlue::root;
std::vector<uint8_t>* JpegGlue::colour;
std::vector<uint8_t>* JpegGlue::grey;

TEST_F(JpegGlue, InfoOfStreamsAndFiles) {
  JpegDesc d{};
  d.input = colour->data();
  d.inputSize = (int)colour->size();
  ASSERT_EQ(1, JpegMemGetInfo(&d));
  EXPECT_EQ(67, d.width);
  EXPECT_EQ(45, d.height);
  EXPECT_EQ(3, d.components);
  JpegDesc g{};
  ASSERT_EQ(1, JpegGetFileInfo("/grey.jpg", &g));
  EXPECT_EQ(1, g.components);
  EXPECT_EQ(0, ReadJPGInfo("/colour.jpg", &g));
  EXPECT_EQ(IIT_ERR_FILE, ReadJPGInfo("/missing.jpg", &g));
  const std::vector<uint8_t> junk(100, 0x55);
  JpegDesc j{};
  j.input = junk.data();
  j.inputSize = (int)junk.size();
  EXPECT_EQ(0, JpegMemGetInfo(&j));
  EXPECT_EQ(0, TJpegGetInfo(&j));
}

// Every decoder at every scale equals djpeg -dct fast byte for byte: from
// memory, from a file, with the tile settings, colour and greyscale.
TEST_F(JpegGlue, DecodesEqualDjpegAtEveryScale) {
  enum Kind { Mem, File, Tile };
  struct Case {
    Kind kind;
    bool greyscale;
    int num, denom;
    int expectDenominator;
  };
  const Case cases[] = {
      {Mem, false, 1, 1, 1},  {Mem, false, 1, 2, 2},  {Mem, false, 1, 4, 4},  {Mem, false, 1, 8, 8},
      {File, false, 1, 1, 1}, {File, false, 1, 2, 2}, {File, false, 1, 4, 4}, {File, false, 1, 8, 8},
      {Tile, false, 1, 1, 1}, {Tile, false, 1, 2, 2}, {Tile, false, 1, 4, 4}, {Tile, false, 1, 8, 8},
      {Mem, true, 1, 1, 1},   {File, true, 1, 4, 4},  {Tile, true, 1, 8, 8},
      // Only the four powers of two: 3/8 decodes at 1/2, 1/3 at 1/2, 1/16 at 1/8.
      {Mem, false, 3, 8, 2},  {Tile, false, 1, 3, 2}, {File, false, 1, 16, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " grey " << c.greyscale << " " << c.num << "/"
                                      << c.denom);
    const std::vector<uint8_t>& stream = c.greyscale ? *grey : *colour;
    const djpeg::Picture want = djpeg::Decode(stream, c.expectDenominator, *root);
    ASSERT_GT(want.width, 0);
    const int comps = c.greyscale ? 1 : 3;
    std::vector<uint8_t> out(67 * 45 * comps, 0xEE);
    JpegDesc d = Desc(stream, &out, 67, 45, comps);
    int r = 0;
    if (c.kind == Mem) r = c.num == c.denom ? JpegMemDecompress(&d) : JpegMemDecompressScale(&d, c.num, c.denom);
    if (c.kind == File)
      r = c.num == c.denom ? JpegFileDecompress(c.greyscale ? "/grey.jpg" : "/colour.jpg", &d)
                           : JpegFileDecompressScale(c.greyscale ? "/grey.jpg" : "/colour.jpg", &d, c.num, c.denom);
    if (c.kind == Tile) r = TJpegDecompressScale(&d, c.num, c.denom);
    ASSERT_EQ(1, r);
    const std::vector<uint8_t> got(out.begin(), out.begin() + (long)want.pixels.size());
    EXPECT_EQ(want.pixels, got);
    // Nothing beyond the scaled image is written.
    for (size_t i = want.pixels.size(); i < out.size(); i++) ASSERT_EQ(0xEE, out[i]) << i;
  }
}

TEST_F(JpegGlue, StreamCutShortDecodesToFullSize) {
  for (size_t keep : {colour->size() / 2, colour->size() - 2, (size_t)700}) {
    SCOPED_TRACE(keep);
    const std::vector<uint8_t> cut(colour->begin(), colour->begin() + (long)keep);
    std::vector<uint8_t> out(67 * 45 * 3, 0xEE);
    JpegDesc d = Desc(cut, &out, 67, 45, 3);
    ASSERT_EQ(1, JpegMemDecompress(&d));
    EXPECT_EQ(djpeg::Decode(cut, 1, *root).pixels, out);
  }
}

// Checks of the descriptor: nothing is written when they fail.
TEST_F(JpegGlue, WrongDescriptorWritesNothing) {
  struct Case {
    const char* what;
    int w, h, c;
    int room;
    int scaleDenom;  // 0: JpegMemDecompress, else TJpegDecompressScale(1, denom)
  };
  const Case cases[] = {
      {"width", 66, 45, 3, 67 * 45 * 3, 0},
      {"height", 67, 46, 3, 67 * 45 * 3, 0},
      {"components", 67, 45, 1, 67 * 45 * 3, 0},
      {"room", 67, 45, 3, 67 * 45 * 3 - 1, 0},
      // The tile decoder asks room for the full-size image even at 1/2.
      {"tile room", 0, 0, 3, 67 * 45 * 3 - 1, 2},
      {"tile components", 0, 0, 1, 67 * 45 * 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out(67 * 45 * 3, 0xEE);
    JpegDesc d = Desc(*colour, &out, c.w, c.h, c.c);
    d.outputSize = c.room;
    EXPECT_EQ(0, c.scaleDenom == 0 ? JpegMemDecompress(&d) : TJpegDecompressScale(&d, 1, c.scaleDenom));
    EXPECT_EQ(std::vector<uint8_t>(out.size(), 0xEE), out);
  }
}

// Corrupt input fails and the process lives on: garbage, a damaged frame
// header, a segment whose length runs past the end of the stream (the
// source's skip stops at the end), a file that is not a JPEG.
TEST_F(JpegGlue, CorruptStreamsFail) {
  std::vector<uint8_t> badFrame = *colour;
  const size_t sof = tpggen::FramePosition(badFrame);
  ASSERT_LT(sof + 9, badFrame.size());
  badFrame[sof + 5] = 0, badFrame[sof + 6] = 0;  // height 0
  badFrame[sof + 7] = 0, badFrame[sof + 8] = 0;  // width 0
  std::vector<uint8_t> longSegment = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 1, 2, 3};
  std::vector<uint8_t> badHuffman = *colour;
  for (size_t i = sof + 20; i < badHuffman.size() - 2; i += 7) badHuffman[i] = 0xFF;
  const std::vector<std::vector<uint8_t>> streams = {std::vector<uint8_t>(300, 0x00), badFrame, longSegment,
                                                     std::vector<uint8_t>{0xFF, 0xD8}};
  for (size_t i = 0; i < streams.size(); i++) {
    SCOPED_TRACE(i);
    std::vector<uint8_t> out(67 * 45 * 3, 0xEE);
    JpegDesc d = Desc(streams[i], &out, 67, 45, 3);
    EXPECT_EQ(0, JpegMemDecompress(&d));
    EXPECT_EQ(0, TJpegDecompressScale(&d, 1, 2));
    JpegDesc info = Desc(streams[i], &out, 0, 0, 0);
    EXPECT_EQ(0, JpegMemGetInfo(&info));
  }
  // Damaged entropy-coded data decodes (the library repairs what it can)
  // and never writes beyond the room.
  std::vector<uint8_t> out(67 * 45 * 3 + 16, 0xEE);
  JpegDesc d = Desc(badHuffman, &out, 67, 45, 3);
  d.outputSize = 67 * 45 * 3;
  (void)JpegMemDecompress(&d);
  for (size_t i = 67 * 45 * 3; i < out.size(); i++) ASSERT_EQ(0xEE, out[i]);
  djpeg::WriteFile(*root + "/bad.jpg", std::vector<uint8_t>(50, 0x42));
  JpegDesc f = Desc(*colour, &out, 67, 45, 3);
  EXPECT_EQ(0, JpegFileDecompress("/bad.jpg", &f));
  EXPECT_EQ(0, JpegFileDecompress("/missing.jpg", &f));
  EXPECT_EQ(0, JpegGetFileInfo("/bad.jpg", &f));
}

// Compression into memory decodes back; a room too small for the stream
// is a failure, not the end of the program.
TEST_F(JpegGlue, CompressIntoMemory) {
  std::vector<uint8_t> px(40 * 30 * 3);
  for (size_t i = 0; i < px.size(); i++) px[i] = (uint8_t)((i / 3 % 40) * 4 + (i / 120) * 2 + (i % 3) * 20);
  std::vector<uint8_t> stream(20000);
  JpegDesc c{};
  c.width = 40, c.height = 30, c.components = 3, c.quality = 90;
  c.input = px.data();
  c.inputSize = (int)px.size();
  c.output = stream.data();
  c.outputSize = (int)stream.size();
  ASSERT_EQ(1, TJpegCompress(&c));
  stream.resize((size_t)c.compressedSize);
  std::vector<uint8_t> back(40 * 30 * 3);
  JpegDesc d = Desc(stream, &back, 40, 30, 3);
  ASSERT_EQ(1, JpegMemDecompress(&d));
  // Lossy, but close on the whole: the mean difference is small.
  long total = 0;
  for (size_t i = 0; i < px.size(); i++) total += std::abs((int)px[i] - (int)back[i]);
  EXPECT_LT(total / (long)px.size(), 3);
  std::vector<uint8_t> small(200);
  c.output = small.data();
  c.outputSize = (int)small.size();
  EXPECT_EQ(0, TJpegCompress(&c));
  c.width = 0;
  EXPECT_EQ(0, TJpegCompress(&c));
}

}  // namespace
