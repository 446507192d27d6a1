// Stretching tiles into an image, the turned copy, and bitmap files, some
// written by ImageMagick as an independent reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "source/lakechart/cl_bitmap.h"
#include "source/lakechart/cl_palette.h"
#include "tests/lakechart/lake_env.h"

namespace {

using lake_test::LakeTest;

class ClBitmapTest : public LakeTest {
 protected:
  BmImage image_;
  void SetUp() override {
    LakeTest::SetUp();
    BmInit(&image_);
  }
  // Palette of the source tiles: 0 white, 1 black, 2 red, 3 green.
  const U8 quads_[4][4] = {{255, 255, 255, 0}, {0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
  // The colour of an image pixel as "r,g,b"; (x, y) with y from the top.
  std::string At(int x, int yTop) {
    const ClColor& c = image_.palette.colors[image_.pixels[(image_.height - 1 - yTop) * image_.width + x]];
    return std::to_string(c.ucRed) + "," + std::to_string(c.ucGreen) + "," + std::to_string(c.ucBlue);
  }
};

TEST_F(ClBitmapTest, ShrinkingByTwoLetsBlackWin) {
  ASSERT_TRUE(BmCreate(&image_, 128, 128, nullptr));
  int grey;
  PaletteColorAdd(&image_.palette, 0x404040, &grey);
  BmClear(&image_, (U8)grey);
  // 256 x 256 white; source rows 2k - 1 and 2k fall on destination row k,
  // and the second of them is black in column 0.
  std::vector<U8> tile(256 * 256, 0);
  for (int r = 2; r < 256; r += 2) tile[r * 256] = 1;
  TransparentStretchXJBits(&image_, 0, 0, 128, 128, 0, 0, 256, 256, tile.data(), 256, 256, 4, quads_, false, nullptr);
  EXPECT_EQ(At(0, 0), "0,0,0");
  EXPECT_EQ(At(0, 126), "0,0,0");
  EXPECT_EQ(At(0, 127), "255,255,255") << "row 0 alone";
  EXPECT_EQ(At(1, 64), "255,255,255");
}

TEST_F(ClBitmapTest, StretchTable) {
  // A 4 x 2 source, bottom row red red green green, top row black white
  // white white (rows stored south first).
  const std::vector<U8> src = {2, 2, 3, 3, 1, 0, 0, 0};
  struct Case {
    const char* what;
    S32 x, y, w, h;
    std::vector<std::pair<std::pair<int, int>, const char*>> pixels;  // (x, yTop) -> colour
  } cases[] = {
      {"doubled onto 8 x 4", 0, 0, 8, 4,
       {{{0, 0}, "0,0,0"}, {{1, 1}, "0,0,0"}, {{2, 0}, "255,255,255"}, {{0, 2}, "255,0,0"}, {{7, 3}, "0,255,0"}}},
      {"4 pixels over the left edge", -4, 0, 8, 4, {{{0, 0}, "255,255,255"}, {{0, 3}, "0,255,0"}, {{4, 0}, "64,64,64"}}},
      {"over the bottom edge", 0, 6, 8, 4, {{{0, 6}, "0,0,0"}, {{0, 7}, "0,0,0"}, {{0, 5}, "64,64,64"}}},
      {"wholly outside", 20, 0, 8, 4, {{{0, 0}, "64,64,64"}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(BmCreate(&image_, 8, 8, nullptr));
    int grey;
    PaletteColorAdd(&image_.palette, 0x404040, &grey);
    BmClear(&image_, (U8)grey);
    TransparentStretchXJBits(&image_, c.x, c.y, c.w, c.h, 0, 0, 4, 2, src.data(), 2, 4, 4, quads_, false, nullptr);
    for (const auto& [at, colour] : c.pixels) EXPECT_EQ(At(at.first, at.second), colour) << c.what << " at " << at.first << "," << at.second;
  }
}

TEST_F(ClBitmapTest, TurnedCopies) {
  // A 5 x 5 image numbered 0..24 from the bottom-left.
  ASSERT_TRUE(BmCreate(&image_, 5, 5, nullptr));
  for (int i = 0; i < 25; i++) image_.pixels[i] = (U8)i;
  U8 out[9];
  std::memset(out, 99, sizeof out);
  BmRotateCopy(&image_, 2, 2, 0, out, 3, 3);
  EXPECT_EQ(std::vector<U8>(out, out + 9), (std::vector<U8>{6, 7, 8, 11, 12, 13, 16, 17, 18}));
  BmRotateCopy(&image_, 2, 2, 180, out, 3, 3);
  EXPECT_EQ(std::vector<U8>(out, out + 9), (std::vector<U8>{18, 17, 16, 13, 12, 11, 8, 7, 6}));
  BmRotateCopy(&image_, 2, 2, 90, out, 3, 3);
  EXPECT_EQ(out[4], 12) << "the centre stays";
  EXPECT_EQ(out[0], 16) << "a quarter turn (counter-clockwise picture) brings the top-left corner down";
  std::memset(out, 99, sizeof out);
  BmRotateCopy(&image_, 0, 0, 0, out, 3, 3);
  EXPECT_EQ(out[0], 99) << "source outside: the pixel keeps its value";
  EXPECT_EQ(out[4], 0);
}

// An 8-bit bitmap file: w x h (negative h: rows from the top), colours used.
std::string Bmp(S32 w, S32 h, U32 used, U16 bits = 8) {
  lakecard::Bytes b = {'B', 'M'};
  const S32 rows = h < 0 ? -h : h, stride = (w + 3) & ~3;
  const U32 n = used == 0 ? 256 : used;
  lakecard::Put32(b, 54 + 4 * n + stride * rows);
  lakecard::Put32(b, 0);
  lakecard::Put32(b, 54 + 4 * n);
  for (S32 v : {40, w, h}) lakecard::Put32(b, v);
  lakecard::Put16(b, 1);
  lakecard::Put16(b, (S16)bits);
  for (U32 v : {0u, 0u, 0u, 0u, used, 0u}) lakecard::Put32(b, (S32)v);
  for (U32 i = 0; i < n; i++) b.insert(b.end(), {(U8)i, (U8)(i * 2), (U8)(i * 3), 0});
  for (S32 r = 0; r < rows; r++)
    for (S32 x = 0; x < stride; x++) b.push_back(x < w ? (U8)(r * 10 + x) : 0xEE);
  return std::string(b.begin(), b.end());
}

TEST_F(ClBitmapTest, BitmapFileTable) {
  struct Case {
    const char* what;
    std::string bytes;
    ClError result;
    S32 w, h, colours;
    U8 row0, row3;
  } cases[] = {
      {"3 x 4 bottom-up, padded rows", Bmp(3, 4, 0), clError_Success, 3, 4, 256, 0, 30},
      {"height -4: the first stored row becomes row 3", Bmp(3, -4, 0), clError_Success, 3, 4, 256, 30, 0},
      {"16 colours used", Bmp(2, 1, 16), clError_Success, 2, 1, 16, 0, 0},
      {"300 colours used", Bmp(2, 1, 300), clError_FileIo, 0, 0, 0, 0, 0},
      {"24 bits per pixel", Bmp(2, 1, 0, 24), clError_FileIo, 0, 0, 0, 0, 0},
      {"cut short", Bmp(3, 4, 0).substr(0, 1085), clError_FileIo, 0, 0, 0, 0, 0},
      {"60000 x 60000", Bmp(1, 1, 0).replace(18, 8, "\x60\xea\x00\x00\x60\xea\x00\x00", 8), clError_FileIo, 0, 0, 0, 0, 0},
      {"too big for the heap", Bmp(1, 1, 0).replace(18, 8, "\x00\x1f\x00\x00\x00\x1f\x00\x00", 8), clError_MemAlloc, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    lake_test::WriteFile("/bmp/t.bmp", c.bytes);
    EXPECT_EQ(BmLoad(&image_, "/bmp/t.bmp"), c.result) << c.what;
    EXPECT_EQ(image_.width, c.w) << c.what;
    EXPECT_EQ(image_.height, c.h) << c.what;
    if (c.result != clError_Success) {
      EXPECT_FALSE(BmIsValid(&image_)) << c.what;
      continue;
    }
    EXPECT_EQ(image_.palette.nColorCount, c.colours) << c.what;
    EXPECT_EQ(image_.pixels[0], c.row0) << c.what;
    if (c.h == 4) EXPECT_EQ(image_.pixels[3 * c.w], c.row3) << c.what;
    EXPECT_EQ(image_.palette.colors[5].ucRed, 15) << c.what;
  }
  EXPECT_EQ(BmLoad(&image_, "/bmp/none.bmp"), clError_FileIo);
}

TEST_F(ClBitmapTest, BitmapsWrittenByImageMagickReadAsImageMagickSeesThem) {
  // 6 x 40, 40 shades from red at the top to blue at the bottom: an 8-bit
  // palette picture with padded rows; ImageMagick's own pixel dump is the
  // reference.
  const std::string file = lake_test::Root() + "/bmp/magick.bmp";
  const std::string make = "/usr/bin/convert -size 6x40 gradient:red-blue -type Palette";
  if (std::system((make + " BMP3:" + file + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "ImageMagick (Debian imagemagick) is not installed";
  }
  EXPECT_EQ(BmLoad(&image_, "/bmp/magick.bmp"), clError_FileIo) << "run-length compressed: refused";
  ASSERT_EQ(std::system((make + " -compress none BMP3:" + file).c_str()), 0);
  ASSERT_EQ(BmLoad(&image_, "/bmp/magick.bmp"), clError_Success);
  ASSERT_EQ(image_.width, 6);
  ASSERT_EQ(image_.height, 40);
  FILE* dump = popen(("/usr/bin/convert " + file + " txt:-").c_str(), "r");
  ASSERT_NE(dump, nullptr);
  char line[256];
  int compared = 0;
  while (std::fgets(line, sizeof line, dump) != nullptr) {
    int x, y, r, g, b;
    if (std::sscanf(line, "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) != 5) continue;
    EXPECT_EQ(At(x, y), std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b)) << x << "," << y;
    compared++;
  }
  pclose(dump);
  EXPECT_EQ(compared, 240);
}

}  // namespace
