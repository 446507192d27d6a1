// Depth colours, the palette functions, the spare entries of a tile and the
// depth text of a tile pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/lakechart/cl_bitmap.h"
#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_depth.h"
#include "source/lakechart/cl_palette.h"
#include "source/lakechart/cl_tiles.h"

namespace {

// RGB of a tile palette entry.
std::string Rgb(const U8 e[4]) {
  // Tile entries are stored blue, green, red, spare, so the text reads bytes 2, 1, 0. In the U32
  // form blue is the low byte.
  return std::to_string(e[2]) + "," + std::to_string(e[1]) + "," + std::to_string(e[0]);
}

std::string Rgb(U32 bgr0) {
  const U8 e[4] = {(U8)bgr0, (U8)(bgr0 >> 8), (U8)(bgr0 >> 16), 0};
  return Rgb(e);
}

// The depth table of these tests: code 200 is the band 8-12, 201 the band
// 10-12, 202 a contour at 10, 203 a contour at 6, 204 a contour at 8, 205
// a contour at 3, 206 the band 4-8, 207 a contour at 12, 208 the band 4-4.
class ClDepthColours : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each row holds the two depths of one code, counting from minsym. A second depth of 0 marks a
    // contour. ConversionTable calls SetUp before each case, so every global is reset here.
    const S16 table[][2] = {{8, 12}, {10, 12}, {10, 0}, {6, 0}, {8, 0}, {3, 0}, {4, 8}, {12, 0}, {4, 4}};
    minsym = 200;
    maxsym = 208;
    std::memcpy(SymDep, table, sizeof table);
    DepthOffset = 0;
    DepthFactor = 4;
    ShowDepthColors = 4;
    ShowContourLines = 0;
    HighlightDepth = 0;
    HighlightDepthRange = 0;
    ShowHazardAreas = 0;
    HazardDepth = 0;
    SetOverlayInProgressLimnora(nullptr);
    ClSetLayerType(0);
    Dbug = false;
  }
  static void Code(int code, U8 e[4], bool hd = true) {
    // A depth code is stored plus 32768 across bytes 1 and 2, and byte 0 marks high (255) or
    // standard (254) definition. Code 200 becomes 32968, so bytes 1 and 2 are 128 and 200;
    // untouched by layer type 3, the entry reads 200,128,255.
    const int v = code + 32768;
    e[0] = hd ? 255 : 254;
    e[1] = (U8)(v >> 8);
    e[2] = (U8)v;
    e[3] = 0;
  }
  // The display colour of a code under the current settings.
  static std::string Converted(int code) {
    U8 pal[1][4];
    Code(code, pal[0]);
    ConvertQuorvaneColors(1, pal);
    return Rgb(pal[0]);
  }
};

TEST_F(ClDepthColours, ShadeTable) {
  struct Case {
    S32 factor, depth;
    const char* rgb;
  } cases[] = {
      {4, 0, "255,255,255"}, {4, 10, "235,235,255"}, {4, 11, "235,235,255"}, {4, 200, "1,1,255"},
      {1, 10, "175,175,255"}, {6, 12, "247,247,255"}, {5, 3, "255,255,255"}, {4, -2, "3,3,255"},
  };
  // Shades come in steps: at factor 4, depths 10 and 11 share one. The factor moves a depth's
  // shade, so depth 10 is 175 at factor 1 against 235 at 4. A negative depth still gets a shade.
  for (const Case& c : cases) {
    DepthFactor = c.factor;
    EXPECT_EQ(Rgb(ColorOfDepth(c.depth)), c.rgb) << "factor " << c.factor << " depth " << c.depth;
  }
}

// A highlight marks a band that holds the depth inside it, or a contour at that depth. Offset -5
// takes the contour at 3 below 0, and it draws as dry land even with lines shown.
TEST_F(ClDepthColours, ConversionTable) {
  const std::string water = "180,180,255", green = "8,243,0", black = "0,0,0", khaki = "178,165,99",
                    red = "236,0,5", shade10 = "235,235,255", shade6 = "243,243,255", shade11 = "235,235,255";
  struct Case {
    const char* what;
    std::function<void()> set;
    int code;
    std::string rgb;
  } cases[] = {
      {"band 8-12 with highlight 10 range 0", [] { HighlightDepth = 10; }, 200, green},
      {"band 10-12: 10 not strictly inside", [] { HighlightDepth = 10; }, 201, shade11},
      {"contour at 10 with highlight 10", [] { HighlightDepth = 10; }, 202, green},
      {"contour at 6, mode 5: water of depth 6", [] { ShowContourLines = 5; }, 203, shade6},
      {"contour at 8, mode 5: a line", [] { ShowContourLines = 5; }, 204, black},
      {"contour at 10, mode 1: a line", [] { ShowContourLines = 1; }, 202, black},
      {"offset -5 dries a contour at 3", [] { DepthOffset = -5; }, 205, khaki},
      {"offset -5 dries it with lines too", [] { DepthOffset = -5; ShowContourLines = 1; }, 205, khaki},
      {"safety depth 6 reddens band 4-8", [] { ShowHazardAreas = 1; HazardDepth = 6; }, 206, red},
      {"safety depth 6 leaves band 8-12", [] { ShowHazardAreas = 1; HazardDepth = 6; }, 200, shade10},
      {"no shading: water", [] { ShowDepthColors = 0; }, 200, water},
      {"no shading, band 2 either side of 9", [] { ShowDepthColors = 0; HighlightDepth = 9; HighlightDepthRange = 2; }, 200, green},
      {"overlay, layer type 2: key colour", [] { SetOverlayInProgressLimnora((void*)1); ClSetLayerType(2); }, 200, "255,0,255"},
      {"layer type 3 converts nothing", [] { ClSetLayerType(3); }, 200, "200,128,255"},
  };
  for (const Case& c : cases) {
    SetUp();
    c.set();
    EXPECT_EQ(Converted(c.code), c.rgb) << c.what;
  }
}

TEST_F(ClDepthColours, AreaMarkersOverlayEntriesAndPlainColours) {
  U8 pal[5][4] = {{240, 240, 0, 0}, {251, 128, 0, 0}, {10, 20, 30, 1}, {82, 124, 255, 0}, {10, 20, 30, 0}};
  // Entries 2 and 4 share a colour and differ only in byte 3, yet under an overlay of layer type 1
  // both become the key colour 255,0,255.
  ConvertQuorvaneColors(5, pal);
  EXPECT_EQ(Rgb(pal[0]), "106,196,229");
  EXPECT_EQ(Rgb(pal[1]), "0,128,255");
  EXPECT_EQ(Rgb(pal[2]), "30,20,10") << "no overlay: unchanged";
  U8 over[5][4] = {{240, 240, 0, 0}, {251, 128, 0, 0}, {10, 20, 30, 1}, {82, 124, 255, 0}, {10, 20, 30, 0}};
  SetOverlayInProgressLimnora((void*)1);
  ClSetLayerType(1);
  ConvertQuorvaneColors(5, over);
  EXPECT_EQ(Rgb(over[2]), "255,0,255");
  EXPECT_EQ(Rgb(over[3]), "255,124,82") << "the one colour kept in overlays";
  EXPECT_EQ(Rgb(over[4]), "255,0,255");
}

TEST(ClPalette, AFullPaletteRefusesNewColours) {
  BmImage image;
  BmInit(&image);
  for (U32 i = 0; i < 256; i++) {
    int index;
    // Colour i * 3 goes to index i, so the 256 entries fill in order and colour 9 sits at index 3.
    ASSERT_TRUE(PaletteColorAdd(&image.palette, i * 3, &index));
    EXPECT_EQ(index, (int)i);
  }
  int index = -1;
  EXPECT_TRUE(PaletteColorAdd(&image.palette, 9, &index));
  EXPECT_EQ(index, 3) << "a known colour";
  EXPECT_FALSE(PaletteColorAdd(&image.palette, 1, &index));
  ClPaletteMap map;
  PaletteMapInit(&map);
  U8 pixel = 77;
  // The lookup is for source index 5. Colour 1 is new to a full palette, so it fails. Colour 6 is
  // found at index 2, and the map then remembers 5 as 2, which wins over colour 999.
  EXPECT_FALSE(PaletteColorIndexGet(&image, &map, 1, 5, &pixel));
  EXPECT_EQ(pixel, 77) << "the pixel is left as it was";
  EXPECT_TRUE(PaletteColorIndexGet(&image, &map, 6, 5, &pixel));
  EXPECT_EQ(pixel, 2);
  EXPECT_TRUE(PaletteColorIndexGet(&image, &map, 999, 5, &pixel));
  EXPECT_EQ(pixel, 2) << "source index 5 is known from the map";
  U8 quads[2][4] = {{1, 2, 3, 9}, {4, 5, 6, 9}};
  ClPalette p;
  // Quads are read blue, green, red, spare, so the second quad's red is its third byte, 6. Copying
  // back writes the spare byte as 0.
  PaletteCopyFromRgbQuad(&p, quads, 2);
  EXPECT_EQ(p.nColorCount, 2);
  EXPECT_EQ(p.colors[1].ucRed, 6);
  U8 back[2][4];
  PaletteCopyToRgbQuad(back, 5, &p);
  EXPECT_EQ(back[1][0], 4);
  EXPECT_EQ(back[1][3], 0);
}

TEST(ClPalette, SpareEntriesOfATile) {
  struct Case {
    const char* what;
    std::vector<U8> pixels;
    S32 count, spare1, spare2;
  } cases[] = {
      {"highest used 10", {0, 3, 10, 10}, 13, 11, 12},
      {"index 255 used: the least used", {255, 0, 1, 1}, 256, 2, 3},
      {"254 the highest: the least used", {254, 254, 2, 2}, 256, 0, 1},
  };
  for (const Case& c : cases) {
    std::vector<U8> block(sizeof(ImageTile) + c.pixels.size());
    ImageTile* t = (ImageTile*)block.data();
    t->width = (S32)c.pixels.size();
    t->height = 1;
    t->pixels = block.data() + sizeof(ImageTile);
    std::memcpy(t->pixels, c.pixels.data(), c.pixels.size());
    // When two entries above the highest used index exist, they are the spares: 10 gives 11 and
    // 12, with count 13. Otherwise the count is 256 and the spares are the least used entries,
    // here two unused ones.
    GetLeastUsedPaletteEntry(t);
    EXPECT_EQ(t->paletteCount, c.count) << c.what;
    EXPECT_EQ(t->spare1, c.spare1) << c.what;
    EXPECT_EQ(t->spare2, c.spare2) << c.what;
  }
}

TEST_F(ClDepthColours, DepthTextOfATilePixel) {
  std::vector<U8> block(sizeof(ImageTile) + 8);
  ImageTile* t = (ImageTile*)block.data();
  t->width = 4;
  t->height = 2;
  t->pixels = block.data() + sizeof(ImageTile);
  // Pixel i lies at x = i % 4, y = i / 4 and uses palette entry i, so (0, 1) reads entry 4.
  for (int i = 0; i < 8; i++) t->pixels[i] = (U8)i;
  Code(207, t->palette[0]);                           // contour at 12
  Code(206, t->palette[1]);                           // band 4-8
  Code(208, t->palette[2]);                           // band 4-4
  std::memcpy(t->palette[3], "\xf0\xf0\x00\x00", 4);  // standard-resolution area
  std::memcpy(t->palette[4], "\x10\x20\x30\x00", 4);  // land
  Code(999, t->palette[5]);                           // outside the table
  Code(206, t->palette[6], false);                    // band 4-8, standard resolution
  std::memcpy(t->palette[7], "\xff\xff\xff\x00", 4);  // white
  struct Case {
    const char* what;
    S32 x, y, offset;
    bool debug;
    int result;
    const char* text;
  } cases[] = {
      {"contour 12, offset -2", 0, 0, -2, false, 2, "10 feet "},
      {"band 4-8, offset -6", 1, 0, -6, false, 1, "0 to 2 feet "},
      {"band 4-4", 2, 0, 0, false, 1, "4 feet "},
      {"area marker", 3, 0, 0, false, 0, ""},
      {"land", 0, 1, 0, false, 1, "-999"},
      {"code outside the table", 1, 1, 0, false, 0, ""},
      {"debug, standard resolution", 2, 1, 0, true, 1, "4 to 8 feet (SR)"},
      {"debug, high definition", 1, 0, 0, true, 1, "4 to 8 feet (HD)"},
      {"white", 3, 1, 0, false, 1, "-999"},
      {"outside east", 4, 0, 0, false, 0, ""},
      {"outside south", 0, -1, 0, false, 0, ""},
  };
  for (const Case& c : cases) {
    DepthOffset = c.offset;
    Dbug = c.debug;
    U8 entry[4];
    // The text starts as x, so each case also checks that a pixel with no depth leaves the text
    // empty.
    char text[40] = "x";
    // The result is 2 for a contour, 1 for a band, land or white, and 0 otherwise. The offset is
    // added to the depths, and a band that falls below 0 starts at 0: 4-8 with -6 reads 0 to 2.
    EXPECT_EQ(GetTileElevAtPoint(c.x, c.y, t, entry, text, sizeof text), c.result) << c.what;
    EXPECT_STREQ(text, c.text) << c.what;
  }
  Dbug = false;
}

TEST(ClDepthQuery, ResolutionNearOneMetrePerPixel) {
  struct Case {
    const char* what;
    std::vector<double> grids;
    std::vector<S32> valid;
    double scale;
    S32 half;
  } cases[] = {
      {"4, 2, 1.5, 0.5: a tie goes to the finer", {4, 2, 1.5, 0.5}, {1, 1, 1, 1}, 0.5, 1},
      {"4, 2, 1.2, 0.5: 1.2 lies nearer", {4, 2, 1.2, 0.5}, {1, 1, 1, 1}, 1.2, 1},
      {"1.2 without tiles", {4, 2, 1.2, 0.5}, {1, 1, 0, 1}, 0.5, 1},
      {"nothing at 1 or finer", {8, 4, 3}, {1, 1, 1}, 3, 3},
      {"grid 0 fine enough", {0.8, 0.4}, {1, 1}, 1, 1},
      {"no grid with tiles", {4, 2}, {0, 0}, 4, 4},
  };
  for (const Case& c : cases) {
    NumGrids = (S32)c.grids.size();
    for (size_t i = 0; i < c.grids.size(); i++) {
      // Only the index and the last field vary between grids, and the chosen scale is taken from
      // that last field.
      GridDefs[i] = GridDef{(S32)i, 0, 0, 1, 1, 1, 1, 1, 1, c.grids[i]};
      GridDefsValid[i] = c.valid[i];
    }
    double scale = 0;
    S32 half = 0;
    // The valid grid nearest 1 metre a pixel wins, and a tie goes to the finer one: 1.5 and 0.5
    // are both 0.5 away, so 0.5 is chosen. A grid without tiles is passed over.
    ClDepthQueryResolution(&scale, &half);
    EXPECT_DOUBLE_EQ(scale, c.scale) << c.what;
    EXPECT_EQ(half, c.half) << c.what;
  }
  // The grids are globals, so the count is reset for later tests.
  NumGrids = 0;
}

}  // namespace
