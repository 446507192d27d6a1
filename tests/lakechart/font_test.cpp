// Bitmap fonts of the lake charts: the font list and font files of a card
// (and what a damaged one gives), measuring and centring texts, turned
// glyphs and halos.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/lakechart/cl_bitmap.h"
#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_font.h"
#include "source/lakechart/cl_palette.h"
#include "tests/lakechart/lake_env.h"

namespace {

using lake_test::LakeTest;
using lake_test::WriteFile;

struct Glyph {
  int32_t code, width, height;
  bool solid;  // all ink; else a frame
};

// A font file of solid or framed glyphs.
std::string Font(const std::vector<Glyph>& glyphs, int32_t sizeDelta = 0, int32_t offsetDelta = 0) {
  // The file is a size word, a glyph count, one 16-byte header per glyph (code, offset, width,
  // height) and then every glyph's image bytes; sizeDelta and offsetDelta spoil the size word or
  // every offset for the damaged-file cases.
  lakecard::Bytes head, images;
  const int32_t n = (int32_t)glyphs.size();
  for (const Glyph& g : glyphs) {
    lakecard::Put32(head, g.code);
    // The offset counts from the start of the file: 8 bytes of size and count, 16 * n of headers,
    // then this glyph's place among the images.
    lakecard::Put32(head, 8 + 16 * n + (int32_t)images.size() + offsetDelta);
    lakecard::Put32(head, g.width);
    lakecard::Put32(head, g.height);
    // One byte per pixel, row by row: 0 is ink and 255 is empty, so a framed glyph leaves its
    // interior at 255.
    for (int y = 0; y < g.height; y++)
      for (int x = 0; x < g.width; x++)
        images.push_back(g.solid || x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1 ? 0 : 255);
  }
  lakecard::Bytes f;
  // The size word counts the bytes after itself, the count word included; a sizeDelta of 10 claims
  // more than the file holds and -60 claims fewer than the headers need.
  lakecard::Put32(f, 4 + (int32_t)head.size() + (int32_t)images.size() + sizeDelta);
  lakecard::Put32(f, n);
  f.insert(f.end(), head.begin(), head.end());
  f.insert(f.end(), images.begin(), images.end());
  return std::string(f.begin(), f.end());
}

// Sizes the measuring cases rely on: '1' is 4 x 10, '2' 6 x 10, 'A' 6 x 8 (48 pixels) and code 1
// is 3 x 5; ' ' and 'B' are frames.
const std::vector<Glyph> kGlyphs = {{'1', 4, 10, true}, {'2', 6, 10, true}, {'A', 6, 8, true},
                                    {1, 3, 5, true},    {' ', 5, 1, false}, {'B', 6, 12, false}};

// Each test owns one TextImages and one picture; TearDown destroys both, so a test may end with a
// font loaded.
class ClFont : public LakeTest {
 protected:
  TextImages t_{};
  BmImage image_;
  void SetUp() override {
    LakeTest::SetUp();
    BmInit(&image_);
  }
  void TearDown() override {
    TextImagesDestroy(&t_);
    BmDestroy(&image_);
    LakeTest::TearDown();
  }
  // A card folder /f/ with the list and the font files.
  std::string Folder(const std::string& list, const std::string& font = Font(kGlyphs)) {
    // The folder is emptied first so that a list or font written for an earlier case cannot
    // remain, which the "no list" case depends on.
    std::filesystem::remove_all(lake_test::Root() + "/f");
    WriteFile("/f/a.fnt", font);
    WriteFile("/f/b.fnt", Font({{'1', 9, 9, true}}));
    // A list of "-" writes no fonts.txt at all.
    if (list != "-") WriteFile("/f/fonts.txt", list);
    return "/f/";
  }
  // The picture's ink: the bounding box and count of pixels of index.
  struct Ink {
    int minX = 1 << 30, minRow = 1 << 30, maxX = -1, maxRow = -1, count = 0;
  };
  Ink InkOf(U8 index) {
    Ink k;
    for (int r = 0; r < image_.height; r++)
      for (int x = 0; x < image_.width; x++)
        if (image_.pixels[r * image_.width + x] == index) {
          k.minX = std::min(k.minX, x);
          k.maxX = std::max(k.maxX, x);
          k.minRow = std::min(k.minRow, r);
          k.maxRow = std::max(k.maxRow, r);
          k.count++;
        }
    return k;
  }
  // A 100 x 80 picture whose palette holds one grey at index 0, so any colour a render uses lands
  // at index 1 or above.
  void Canvas() {
    ClPalette p;
    std::memset(&p, 0, sizeof p);
    p.nColorCount = 1;
    p.colors[0] = ClColor{200, 200, 200};
    ASSERT_TRUE(BmCreate(&image_, 100, 80, &p));
    BmClear(&image_, 0);
  }
};

TEST_F(ClFont, LoadingTable) {
  struct Case {
    const char* what;
    std::string list, font;
    S32 height;
    ClError result;
  } cases[] = {
      {"a font of the list", "12 ,a.fnt\r\n14 ,b.fnt\r\n", Font(kGlyphs), 12, clError_Success},
      {"a list without the last line feed", "12 ,a.fnt", Font(kGlyphs), 12, clError_Success},
      {"no list", "-", Font(kGlyphs), 12, clError_FontFileIo},
      {"the list names a file that is not there", "12 ,none.fnt\n", Font(kGlyphs), 12, clError_FontFileIo},
      {"a height the list lacks", "12 ,a.fnt\n", Font(kGlyphs), 13, clError_FontFileMissing},
      {"an empty list", "", Font(kGlyphs), 12, clError_FontFileEmpty},
      {"blank lines only", "\r\n\n", Font(kGlyphs), 12, clError_FontFileEmpty},
      {"a line without a height", "abc ,a.fnt\n", Font(kGlyphs), 12, clError_FontFileInvalid},
      {"a line without a name", "12 ,\n", Font(kGlyphs), 12, clError_FontFileInvalid},
      {"a height beyond one byte", "268 ,a.fnt\n", Font(kGlyphs), 12, clError_FontFileInvalid},
      {"a name beyond 127 characters", "12 ," + std::string(130, 'n') + "\n", Font(kGlyphs), 12,
       clError_FontFileInvalid},
      {"a file shorter than its size word", "12 ,a.fnt\n", Font(kGlyphs, 10), 12, clError_FontFileIo},
      {"a glyph beyond the image data", "12 ,a.fnt\n", Font(kGlyphs, 0, 40), 12, clError_FontFileInvalid},
      {"a glyph before the image data", "12 ,a.fnt\n", Font(kGlyphs, 0, -200), 12, clError_FontFileInvalid},
      {"more glyph headers than bytes", "12 ,a.fnt\n", Font(kGlyphs, -60), 12, clError_FontFileInvalid},
  };
  // Every case loads from a fresh folder and destroys the font afterwards, so no case sees what
  // the one before it loaded.
  for (const Case& c : cases) {
    const std::string folder = Folder(c.list, c.font);
    EXPECT_EQ(TextImagesInit(&t_, folder.c_str(), c.height), c.result) << c.what;
    EXPECT_EQ(TextImagesAreValid(&t_) != 0, c.result == clError_Success) << c.what;
    if (c.result != clError_Success) {
      // A failed load leaves no font list allocated, whatever step it failed at.
      EXPECT_EQ(t_.fonts, nullptr) << c.what << ": everything freed";
    }
    TextImagesDestroy(&t_);
  }
}

TEST_F(ClFont, HeightChanges) {
  const std::string folder = Folder("12 ,a.fnt\n14 ,b.fnt\n12 ,b.fnt\n");
  ASSERT_EQ(TextImagesInit(&t_, folder.c_str(), 12), clError_Success);
  // Height 12 is listed twice; a '2' width of 6 shows a.fnt, the first entry, was the one loaded.
  EXPECT_EQ(t_.glyphs['2' - 30].width, 6) << "the first entry of a repeated height";
  const U8* data = t_.glyphData;
  EXPECT_EQ(TextChangeFontSize(&t_, folder.c_str(), 12), clError_Success);
  EXPECT_EQ(t_.glyphData, data) << "the current height is not loaded again";
  EXPECT_EQ(TextChangeFontSize(&t_, folder.c_str(), 14), clError_Success);
  EXPECT_EQ(t_.glyphs['1' - 30].width, 9);
  // b.fnt has only '1', so after the change the '2' slot is empty, showing the old glyphs were
  // dropped and not kept alongside.
  EXPECT_EQ(t_.glyphs['2' - 30].code, 0);
  EXPECT_EQ(TextChangeFontSize(&t_, folder.c_str(), 15), clError_FontFileMissing);
  // A failed change drops the font that was loaded before it instead of keeping it.
  EXPECT_FALSE(TextImagesAreValid(&t_)) << "no font after a failed change";
  EXPECT_EQ(TextChangeFontSize(&t_, folder.c_str(), 270), clError_FontFileMissing) << "270 is not 14";
  EXPECT_EQ(TextChangeFontSize(&t_, folder.c_str(), 12), clError_Success);
  EXPECT_TRUE(TextImagesAreValid(&t_));
}

TEST_F(ClFont, MeasuringTable) {
  const std::string folder = Folder("12 ,a.fnt\n");
  ASSERT_EQ(TextImagesInit(&t_, folder.c_str(), 12), clError_Success);
  // Worked sizes: "12" is 4 + 6 = 10 wide and 40 + 60 = 100 pixels; "1\xe9" adds the 3 x 5 default
  // glyph, 4 + 3 = 7 wide and 40 + 15 = 55 pixels; "1\n2" is as wide as its widest line, 6, and
  // two lines of 10 tall.
  struct Case {
    const char* what;
    std::string text;
    int inkWidth, inkHeight, ink;
  } cases[] = {
      {"two glyphs side by side", "12", 10, 10, 100},
      {"two lines centred together", "1\n2", 6, 20, 100},
      {"a character above 127 takes the default glyph", "1\xe9", 7, 10, 55},
      {"a code without a glyph takes no width", "1~2", 10, 10, 100},
  };
  for (const Case& c : cases) {
    Canvas();
    TextRender(&t_, &image_, c.text.data(), (int)c.text.size(), true, 50, 40, 0, 12, 0, 0);
    int index;
    // The render was asked for colour 0, so adding that colour again returns the palette index the
    // text was drawn with.
    ASSERT_TRUE(PaletteColorAdd(&image_.palette, 0, &index));
    const Ink k = InkOf((U8)index);
    EXPECT_EQ(k.maxX - k.minX + 1, c.inkWidth) << c.what;
    EXPECT_EQ(k.maxRow - k.minRow + 1, c.inkHeight) << c.what;
    EXPECT_EQ(k.count, c.ink) << c.what;
    // Centred on x 50 and row 80 - 40.
    EXPECT_LE(std::abs((k.minX + k.maxX + 1) / 2 - 50), 1) << c.what;
    EXPECT_LE(std::abs((k.minRow + k.maxRow + 1) / 2 - 40), 1) << c.what;
  }
}

TEST_F(ClFont, HalosAndTurns) {
  const std::string folder = Folder("12 ,a.fnt\n");
  ASSERT_EQ(TextImagesInit(&t_, folder.c_str(), 12), clError_Success);
  const U32 red = 255, white = 0xFFFFFF;
  Canvas();
  TextRender(&t_, &image_, "A", 1, true, 50, 40, 0, 12, red, 0);
  // The palette holds the grey background and red only; no halo colour is added.
  EXPECT_EQ(image_.palette.nColorCount, 2) << "halo 0: the text colour alone";
  Canvas();
  TextRender(&t_, &image_, "A", 1, true, 50, 40, 0, 12, red, white);
  ASSERT_EQ(image_.palette.nColorCount, 3);
  EXPECT_EQ(InkOf(1).count, 48) << "the text on top";
  // The halo rings the 6 x 8 glyph one pixel out along its sides only, with no corners: 2 * 8 + 2
  // * 6 = 28 pixels.
  EXPECT_EQ(InkOf(2).count, 2 * 8 + 2 * 6) << "a one-pixel halo round it";
  // A solid glyph at 90 degrees covers its turned box with no holes.
  for (int angle : {90, 30, 45, 180, 270}) {
    Canvas();
    TextRender(&t_, &image_, "A", 1, true, 50, 40, angle, 12, red, 0);
    const Ink k = InkOf(1);
    EXPECT_GE(k.count, 48) << angle;
    if (angle % 90 == 0) {
      // A quarter or three-quarter turn swaps the box to 8 wide and 6 tall; half turns keep 6 x 8.
      const int w = angle % 180 == 0 ? 6 : 8, h = angle % 180 == 0 ? 8 : 6;
      // Every pixel of the turned box is ink (a pixel more each way allowed
      // for the neighbours the blitter fills).
      int holes = 0;
      // Any pixel of the ink's bounding box that is not the text colour counts as a hole.
      for (int r = k.minRow; r <= k.maxRow; r++)
        for (int x = k.minX; x <= k.maxX; x++) holes += image_.pixels[r * image_.width + x] != 1;
      EXPECT_EQ(holes, 0) << angle;
      EXPECT_GE(k.maxX - k.minX + 1, w) << angle;
      EXPECT_GE(k.maxRow - k.minRow + 1, h) << angle;
      EXPECT_LE(k.maxX - k.minX + 1, w + 1) << angle;
      EXPECT_LE(k.maxRow - k.minRow + 1, h + 1) << angle;
    }
  }
  // Texts at the picture's edge are clipped.
  Canvas();
  // Texts at the top-left corner and, turned by 33 degrees, at the bottom-right pixel; the test
  // checks only that drawing them completes.
  TextRender(&t_, &image_, "12\n12", 5, true, 0, 0, 0, 12, red, white);
  TextRender(&t_, &image_, "12", 2, true, 99, 79, 33, 12, red, white);
}

TEST_F(ClFont, TheGeneratedCardsFonts) {
  const std::string path = lake_test::WriteCard(lakecard::Card::Standard(), "card") + "Limnora/";
  // The generated card's fonts sit in its Limnora/ folder, and every one of the four heights must
  // carry both a '7' and the default glyph.
  for (S32 height : {12, 14, 16, 18}) {
    EXPECT_EQ(TextImagesInit(&t_, path.c_str(), height), clError_Success) << height;
    EXPECT_NE(t_.glyphs['7' - 30].code, 0);
    EXPECT_NE(t_.glyphs[1].code, 0) << "a default glyph";
    TextImagesDestroy(&t_);
  }
}

}  // namespace
