// The GPU side of the 3D scene: texture fusion and pixel scaling on the
// processor, the colour key, the tile cache's eviction, reloads and kicks,
// the vertices handed to the GPU and the frame's transform.
#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_matrix.h"
#include "source/chart3d/xj_tile_cache.h"
#include "source/graphics/dd_lcd_gl.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int N = XJ_TEXTURE_SIZE;

// Each case's f is a factor out of 32 applied to every 5/6/5 channel with the result truncated, so
// 32 leaves the pixel as it is and 0 blacks it out; for 0xFFFF at 31, red and blue give 31 × 31 /
// 32 → 30 and green gives 63 × 31 / 32 → 61, which packs to 0xF7BE.
TEST(TileTextures, ScalingSpreadsTheChannels) {
  struct Case {
    U16 pixel;
    U32 f;
    U16 want;
  };
  const Case cases[] = {{0xFFFF, 31, 0xF7BE}, {0xFFFF, 32, 0xFFFF}, {0xFFFF, 0, 0}, {0xF800, 16, 0x7800},
                        {0x07E0, 16, 0x03E0}, {0x001F, 16, 0x000F}};
  for (const Case& c : cases) EXPECT_EQ(xjDisplay_Scale565(c.pixel, c.f), c.want) << c.pixel << " " << c.f;
}

// Colour is a 256 × 256 table indexed by height × 256 + shade. Both it and the photo are filled
// with varied values, so each expected pixel points to one entry.
struct Maps {
  std::vector<U8> height = std::vector<U8>(N * N), shade = std::vector<U8>(N * N);
  std::vector<U16> colour = std::vector<U16>(256 * 256), photo = std::vector<U16>(N * N), out = std::vector<U16>(N * N);
  Maps() {
    for (int i = 0; i < 256 * 256; ++i) colour[i] = (U16)(i ^ 0x5A5A);
    for (int i = 0; i < N * N; ++i) photo[i] = (U16)(i * 7);
  }
};

TEST(TileTextures, FusionTurnsTheMapsUpsideDownAndKeepsThePhotoOrder) {
  Maps m;
  // Row 511 of the maps is texture row 0.
  m.height[(N - 1) * N + 3] = 200, m.shade[(N - 1) * N + 3] = 100;
  m.height[(N - 1) * N + 4] = 128, m.shade[(N - 1) * N + 4] = 9;
  m.height[(N - 1) * N + 5] = 129, m.shade[(N - 1) * N + 5] = 255;
  xjDisplay_FuseShadeHeight(m.out.data(), m.shade.data(), m.height.data(), m.colour.data());
  EXPECT_EQ(m.out[3], m.colour[200 * 256 + 100]);
  // Map row 0 is still all zero, and it lands in the last texture row, so the last texel takes
  // colour entry 0.
  EXPECT_EQ(m.out[N * N - 1], m.colour[0]);
  xjDisplay_FusePhotoShadeHeight(m.out.data(), m.photo.data(), m.shade.data(), m.height.data(), m.colour.data(), 0);
  // Heights above 128 take the photo texel at the same texture index, darkened by the shade. Shade
  // 100 gives (100 + 16) >> 3 = 14 of 32, and shade 255 is expected at 255 >> 3 = 31.
  EXPECT_EQ(m.out[3], xjDisplay_Scale565(m.photo[3], (100 + 16) >> 3));
  EXPECT_EQ(m.out[4], m.colour[128 * 256 + 9]) << "height 128 takes the colour map";
  EXPECT_EQ(m.out[5], xjDisplay_Scale565(m.photo[5], 255 >> 3));
}

TEST(TileTextures, AnEnlargedPhotoCoversTwoByTwoTexels) {
  Maps m;
  std::fill(m.height.begin(), m.height.end(), 255);
  std::fill(m.shade.begin(), m.shade.end(), 255);
  // With the last argument set to 1, the photo is read with a row stride of 256 and each photo
  // texel fills a 2 × 2 block. Height and shade are 255 everywhere, so every texel is scaled by
  // 31.
  xjDisplay_FusePhotoShadeHeight(m.out.data(), m.photo.data(), m.shade.data(), m.height.data(), m.colour.data(), 1);
  const U16 p00 = xjDisplay_Scale565(m.photo[0], 31);
  EXPECT_EQ(m.out[0], p00);
  EXPECT_EQ(m.out[1], p00);
  EXPECT_EQ(m.out[N], p00);
  EXPECT_EQ(m.out[N + 1], p00);
  EXPECT_EQ(m.out[2], xjDisplay_Scale565(m.photo[1], 31));
  EXPECT_EQ(m.out[2 * N], xjDisplay_Scale565(m.photo[256], 31));
  EXPECT_EQ(m.out[N * N - 1], xjDisplay_Scale565(m.photo[256 * 256 - 1], 31));
}

TEST(TileTextures, ColorKeyAndReductions) {
  static U32 buffer[240001];
  xjDisplay d{};
  d.Height = 600;
  d.BackBuffer = buffer;
  // 600 rows fill words 0 to 239999, 400 words per row, so the guard word just past them must keep
  // its 7.
  buffer[240000] = 7;
  xjDisplay_DrawColorKey(&d);
  EXPECT_EQ(buffer[0], XJ_COLOR_KEY_WORD);
  EXPECT_EQ(buffer[239999], XJ_COLOR_KEY_WORD);
  EXPECT_EQ(buffer[240000], 7u);
  U8 rgb[3] = {1, 1, 1};
  const U16 red = 0xF800;
  // The 5-bit red of 0xF800 lands in the top bits of the first byte, and the other two bytes
  // become zero.
  xjDisplay_UpScale24(rgb, 1, 1, &red);
  EXPECT_EQ(rgb[0], 0xF8);
  EXPECT_EQ(rgb[1], 0);
  EXPECT_EQ(rgb[2], 0);
  xjDisplay_UpScale24(rgb, 0, 5, &red);  // nothing written
  EXPECT_EQ(rgb[0], 0xF8);
}

// ------------------------------------------------------------ on the GPU
U16 s_texture[N * N];

class TileCache : public ::testing::Test {
 protected:
  xjDisplay d{};
  void SetUp() override {
    // Clearing the global cache gives each test empty entries, whatever earlier tests left behind.
    if (!DD_LCD_vInitGraphicsLib()) GTEST_SKIP() << "no GPU context";
    memset(g_TileCache, 0, sizeof g_TileCache);
  }
  // The vertices and texture coordinates are all zero. Only the tile number, the count and the
  // reload flag matter to the cache tests.
  void Draw(S32 tile, bool reload, S32 n = 3) {
    std::vector<S32> v((size_t)n * 3, 0), tc((size_t)n * 2, 0);
    xjDisplay_DrawTile(&d, tile, v.data(), n, s_texture, tc.data(), reload ? TRUE : FALSE);
  }
};

TEST_F(TileCache, The65thTileTakesTheEntryDrawnLongestAgo) {
  for (S32 t = 0; t < 64; ++t) Draw(100 + t, true);
  // Entry 5 is drawn again: entry 0's tile is now the oldest.
  PLATFORM_vSleepNs(3000000);
  // Redrawing tiles 1 to 63 without a reload refreshes their times. Tile 100 in entry 0 is left
  // the oldest, so tile 500 must replace it there.
  for (S32 t = 1; t < 64; ++t) Draw(100 + t, false);
  Draw(500, true);
  EXPECT_EQ(xjDisplay_CheckCache(100), nullptr);
  ASSERT_NE(xjDisplay_CheckCache(500), nullptr);
  EXPECT_EQ(xjDisplay_CheckCache(500), &g_TileCache[0]);
  for (S32 t = 1; t < 64; ++t) EXPECT_NE(xjDisplay_CheckCache(100 + t), nullptr) << t;
}

TEST_F(TileCache, ReloadKeepsTheTextureAndKicksFreeTheEntry) {
  Draw(7, true);
  xjTileCache* e = xjDisplay_CheckCache(7);
  ASSERT_NE(e, nullptr);
  const GLuint texture = e->TexBuffTag;
  const GLuint vbo = e->vbos[0];
  // A reload of a cached tile keeps its texture name but takes the new vertex count.
  Draw(7, true, 6);
  EXPECT_EQ(e->TexBuffTag, texture);
  EXPECT_EQ(e->vcount, 6);
  Draw(7, false, 9);  // from the cache: nothing uploaded
  EXPECT_EQ(e->vcount, 6);
  const S32 other = 8, seven = 7;
  xjDisplay_KickTiles(&d, &other, 1);
  EXPECT_EQ(xjDisplay_CheckCache(7), e);
  xjDisplay_KickTiles(&d, &seven, 0);
  EXPECT_EQ(xjDisplay_CheckCache(7), e);
  // A kick needs the tile in its list and a nonzero count. The freed entry is the one the next new
  // tile takes, and it reuses its buffer names.
  xjDisplay_KickTiles(&d, &seven, 1);
  EXPECT_EQ(xjDisplay_CheckCache(7), nullptr);
  EXPECT_EQ(e->TexBuffTag, texture) << "GL names stay with the entry";
  Draw(9, true);
  EXPECT_EQ(xjDisplay_CheckCache(9), e);
  EXPECT_EQ(e->vbos[0], vbo);
}

TEST_F(TileCache, VerticesBecomeFloatsAroundTheOrigin) {
  struct Case {
    S32 offX, offY;
    S32 in[3];
    F32 want[3];
  };
  // Each vertex is rewritten in place as the floats (x + offX / 32, -z, y + offY / 32) / 2048,
  // with the division truncating. For example, z = 64 gives -0.03125 and y = 2048 gives 1.0.
  const Case cases[] = {
      {0, 0, {1024, 2048, 64}, {0.5f, -0.03125f, 1.0f}},
      {-33, 0, {1, 0, 0}, {0.0f, -0.0f, 0.0f}},  // -33 / 32 is -1, not -2
      {64, -64, {0, 0, 0}, {2.0f / 2048, -0.0f, -2.0f / 2048}},
  };
  for (const Case& c : cases) {
    d.vertOffsetX = c.offX, d.vertOffsetY = c.offY;
    S32 v[3] = {c.in[0], c.in[1], c.in[2]};
    S32 tc[2] = {0, 0};
    xjDisplay_DrawTile(&d, 1, v, 1, s_texture, tc, TRUE);
    F32 f[3];
    memcpy(f, v, sizeof f);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(f[i], c.want[i]) << c.offX << " " << i;
  }
}

// BeginScene returns TRUE only when the matrix equals the one from the previous call, so the first
// call and each change return FALSE.
TEST_F(TileCache, BeginSceneTellsAnUnchangedTransform) {
  xjMatrix_Identity(&d.OpenGlMatrix);
  d.OpenGlMatrix.m[3][0] = 12345;
  EXPECT_FALSE(xjDisplay_BeginScene(&d));
  EXPECT_TRUE(xjDisplay_BeginScene(&d));
  d.OpenGlMatrix.m[3][1] = 1;
  EXPECT_FALSE(xjDisplay_BeginScene(&d));
  EXPECT_TRUE(xjDisplay_BeginScene(&d));
}

}  // namespace
