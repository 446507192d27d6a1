// The TPG decoder: regions against the picture assembled from djpeg decodes
// of the same tile streams, the header modes, empty tiles, the magic
// table and the files it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "source/imagery/itl_image.h"
#include "source/imagery/tpglib.h"
#include "tests/imagery/djpeg.h"
#include "tests/support/temp_root.h"
#include "tools/tpggen/tpg_writer.h"

namespace {

// Edge tiles of 45 x 11 pixels: at reduced scales the library rounds their
// size up.
constexpr int W = 301, H = 203, T = 64;

// Red rises with x and green with y. Blue alternates between 200 and 40 in 9 x 7 cells, so a pixel
// taken from the wrong place changes the bytes compared.
std::vector<uint8_t> Photo() {
  std::vector<uint8_t> px((size_t)W * H * 3);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      uint8_t* p = &px[((size_t)y * W + x) * 3];
      p[0] = (uint8_t)(x * 255 / W), p[1] = (uint8_t)(y * 255 / H), p[2] = (uint8_t)((x / 9 + y / 7) % 2 ? 200 : 40);
    }
  return px;
}

// The root folder and photo are built once per suite and shared by all tests. The streams vector
// belongs to each test and is filled by Make. TearDown closes whatever file a failed assertion
// left open.
struct Tpg : ::testing::Test {
  static void SetUpTestSuite() {
    itlInit();
    root = new std::string(temp_root::MakeHostRoot("tpg_test"));
    photo = new std::vector<uint8_t>(Photo());
  }
  void TearDown() override { (void)TpgClose(); }

  // Writes the file /name.tpg; the tile streams are kept for the oracle.
  std::vector<uint8_t> Make(const std::string& name, const tpggen::Options& o) {
    // The streams come back one per tile. Expected indexes them as c + r * across and skips empty
    // entries.
    const std::vector<uint8_t> file = tpggen::Write(photo->data(), W, H, o, &streams);
    djpeg::WriteFile(*root + "/" + name + ".tpg", file);
    return file;
  }
  static void Put(std::vector<uint8_t>& file, size_t at, int32_t v) { tpggen::Put32(file, at, v); }

  // What the region must give: djpeg's decode of each touched tile at the
  // library's scale, placed by the corners of the region and the tile at
  // 1/scale.
  std::vector<uint8_t> Expected(const ItlRect& region, int scale, int outW, int outH, uint8_t fill) {
    std::vector<uint8_t> out((size_t)outW * outH * 3, fill);
    // Sets the djpeg reduction to the largest of 8, 4, 2 and 1 not above scale: scale 3 decodes at
    // 1/2 and scales 5 to 7 at 1/4.
    const int d = scale >= 8 ? 8 : scale >= 4 ? 4 : scale >= 2 ? 2 : 1;
    // There are (301 + 63) / 64 = 5 tile columns. The last column is 301 - 256 = 45 pixels wide,
    // and the last of the 4 rows is 203 - 192 = 11 high.
    const int across = (W + T - 1) / T;
    // Visits each tile the region touches: {65, 65, 64, 64} spans rows and columns 1 and 2, four
    // tiles.
    for (int r = region.top / T; r <= (region.top + region.height - 1) / T; r++)
      for (int c = region.left / T; c <= (region.left + region.width - 1) / T; c++) {
        const std::vector<uint8_t>& s = streams[(size_t)(c + r * across)];
        if (s.empty()) continue;
        const djpeg::Picture pic = djpeg::Decode(s, d, *root);
        const int tl = c * T, tt = r * T, tw = std::min(T, W - tl), th = std::min(T, H - tt);
        const int il = std::max(tl, region.left), it = std::max(tt, region.top);
        const int iw = std::min(tl + tw, region.left + region.width) - il;
        const int ih = std::min(tt + th, region.top + region.height) - it;
        if (iw < 1 || ih < 1) continue;
        // Offsets are differences of corners each divided by scale, so both ends round alike. For
        // left 10 at scale 3 and the tile at 64: sx = 21 - 21 = 0 and dx = 21 - 3 = 18.
        const int sx = il / scale - tl / scale, sy = it / scale - tt / scale;
        const int dx = il / scale - region.left / scale, dy = it / scale - region.top / scale;
        // Rounding can reach past the decoded tile or the output. The test below drops those
        // pixels and leaves the fill there.
        for (int j = 0; j < ih / scale; j++)
          for (int i = 0; i < iw / scale; i++) {
            if (sx + i >= pic.width || sy + j >= pic.height || dx + i >= outW || dy + j >= outH) continue;
            for (int k = 0; k < 3; k++)
              out[((size_t)(dy + j) * outW + dx + i) * 3 + k] =
                  pic.pixels[((size_t)(sy + j) * pic.width + sx + i) * 3 + k];
          }
      }
    return out;
  }

  static std::string* root;
  static std::vector<uint8_t>* photo;
  std::vector<std::vector<uint8_t>> streams;
};
std::string* Tpg::root;
std::vector<uint8_t>* Tpg::photo;

TEST_F(Tpg, RegionsEqualDjpegTiles) {
  using tpggen::SharedHeader;
  struct Case {
    const char* what;
    SharedHeader mode;
    ItlRect region;
    int scale;
  };
  const Case cases[] = {
      {"one whole tile, straight into the output", SharedHeader::Common, {64, 64, 64, 64}, 1},
      {"shifted one pixel: four tiles", SharedHeader::Common, {65, 65, 64, 64}, 1},
      {"edge tiles", SharedHeader::Common, {251, 153, 50, 50}, 1},
      {"whole picture, whole streams per tile", SharedHeader::None, {0, 0, W, H}, 1},
      {"built-in shared header", SharedHeader::Builtin, {10, 20, 200, 150}, 1},
      {"one whole tile at 1/2", SharedHeader::Common, {128, 64, 64, 64}, 2},
      {"edge tiles at 1/2, rounded up by the library", SharedHeader::Common, {240, 180, 60, 22}, 2},
      {"scale 2", SharedHeader::Common, {10, 5, 60, 40}, 2},
      {"scale 3", SharedHeader::Common, {10, 5, 90, 60}, 3},
      {"scale 4", SharedHeader::Builtin, {10, 5, 120, 80}, 4},
      {"scale 5", SharedHeader::Common, {10, 5, 150, 100}, 5},
      {"scale 6", SharedHeader::None, {10, 5, 180, 120}, 6},
      {"scale 7", SharedHeader::Common, {10, 5, 210, 140}, 7},
      {"scale 8", SharedHeader::Common, {10, 5, 240, 160}, 8},
      {"whole picture at 1/8 with edges", SharedHeader::Common, {1, 3, 296, 200}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tpggen::Options o;
    o.tile = T;
    o.mode = c.mode;
    Make("p", o);
    ASSERT_EQ(1, TpgOpen("/p.tpg"));
    TpgInfo info{};
    ASSERT_EQ(1, TpgGetInfo(&info));
    EXPECT_EQ(W, info.width);
    EXPECT_EQ(H, info.height);
    EXPECT_EQ(3, info.depth);
    // The output is the region divided by scale: {10, 5, 90, 60} at scale 3 gives 30 x 20.
    const int ow = c.region.width / c.scale, oh = c.region.height / c.scale;
    // The 0x5A fill matches Expected's fill, so any pixel the decoder should leave untouched must
    // still hold it.
    std::vector<uint8_t> pixels((size_t)ow * oh * 3, 0x5A);
    ItlImage out{pixels.data(), ow, oh, 3, (unsigned)pixels.size()};
    int hasData = -1;
    // No tile is empty here, so hasData must come back as 1.
    ASSERT_EQ(0, Tpg_DecodeRegion(TpgCurrent(), &c.region, &out, c.scale, &hasData));
    EXPECT_EQ(1, hasData);
    EXPECT_EQ(Expected(c.region, c.scale, ow, oh, 0x5A), pixels);
    EXPECT_EQ(0, TpgClose());
  }
}

TEST_F(Tpg, EmptyTiles) {
  tpggen::Options o;
  o.tile = T;
  // The four empty tiles are the top-left 2 x 2 block.
  o.empty = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  Make("e", o);
  ASSERT_EQ(1, TpgOpen("/e.tpg"));
  struct Case {
    ItlRect region;
    int hasData;
  };
  // {0, 0, 128, 128} and {64, 64, 64, 64} touch only empty tiles and report no data. {100, 100,
  // 64, 64} reaches column and row 2, so it reports data. Empty tiles keep the 0x5A fill because
  // Expected skips their empty streams.
  const Case cases[] = {{{0, 0, 128, 128}, 0}, {{64, 64, 64, 64}, 0}, {{100, 100, 64, 64}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region.left);
    std::vector<uint8_t> pixels((size_t)c.region.width * c.region.height * 3, 0x5A);
    ItlImage out{pixels.data(), c.region.width, c.region.height, 3, (unsigned)pixels.size()};
    int hasData = -1;
    ASSERT_EQ(0, Tpg_DecodeRegion(TpgCurrent(), &c.region, &out, 1, &hasData));
    EXPECT_EQ(c.hasData, hasData);
    EXPECT_EQ(Expected(c.region, 1, c.region.width, c.region.height, 0x5A), pixels);
  }
  EXPECT_EQ(0, Tpg_TileContainsData(TpgCurrent(), 1, 1));
  EXPECT_EQ(1, Tpg_TileContainsData(TpgCurrent(), 4, 3));
  ItlRect edge;
  // Tile (4, 3) is the bottom-right corner: it starts at 4 * 64 = 256 and is 45 x 11.
  ASSERT_EQ(0, Tpg_GetTileRect(TpgCurrent(), 4, 3, &edge));
  EXPECT_EQ(256, edge.left);
  EXPECT_EQ(45, edge.width);
  EXPECT_EQ(11, edge.height);
  // Column 5 lies outside the grid of 5 columns, numbered 0 to 4.
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, Tpg_GetTileRect(TpgCurrent(), 5, 0, &edge));
}

// Regions the decoder refuses before reading a tile.
TEST_F(Tpg, BadRegions) {
  tpggen::Options o;
  o.tile = T;
  Make("r", o);
  std::vector<uint8_t> pixels(64 * 64 * 3, 0x5A);
  ItlImage out{pixels.data(), 32, 32, 3, (unsigned)pixels.size()};
  int hasData = -1;
  const ItlRect notTwice{0, 0, 63, 64}, offGrid{300, 0, 64, 64}, negative{-2, 0, 64, 64};
  // Before TpgOpen no file is current, so the call fails with IIT_ERR_NOT_STARTED.
  EXPECT_EQ(IIT_ERR_NOT_STARTED, Tpg_DecodeRegion(TpgCurrent(), &notTwice, &out, 2, &hasData));
  ASSERT_EQ(1, TpgOpen("/r.tpg"));
  // A width of 63 at scale 2 is refused.
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, Tpg_DecodeRegion(TpgCurrent(), &notTwice, &out, 2, &hasData));
  // Beyond the tile grid there are no records to read.
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, Tpg_DecodeRegion(TpgCurrent(), &offGrid, &out, 2, &hasData));
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, Tpg_DecodeRegion(TpgCurrent(), &negative, &out, 2, &hasData));
  // None of the refusals writes hasData or a single pixel.
  EXPECT_EQ(-1, hasData);
  EXPECT_EQ(std::vector<uint8_t>(pixels.size(), 0x5A), pixels);
}

TEST_F(Tpg, MagicTable) {
  struct Case {
    const char* magic;
    int start;
  };
  // The first three magics start decoding. The last two are refused with IIT_ERR_NOT_TPG.
  const Case cases[] = {{"TPG100a0", 0},
                        {"TPG100a1", 0},
                        {"TPG200a0", 0},
                        {"TPG099z9", IIT_ERR_NOT_TPG},
                        {"TPX100a0", IIT_ERR_NOT_TPG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magic);
    tpggen::Options o;
    o.tile = T;
    o.magic = c.magic;
    Make("m", o);
    TpgDecomp d{};
    d.file = std::fopen((*root + "/m.tpg").c_str(), "rb");
    ASSERT_NE(nullptr, d.file);
    // Tpg_Decompress_Start returns 0 or an error code, while TpgOpen below returns 1 or 0 for the
    // same file.
    EXPECT_EQ(c.start, Tpg_Decompress_Start(&d));
    Tpg_Decompress_End(&d);
    std::fclose(d.file);
    EXPECT_EQ(c.start == 0 ? 1 : 0, TpgOpen("/m.tpg"));
    (void)TpgClose();
  }
  // The last file written carries TPX100a0, which TpgOpen refused. Tpg_GetImageInfo still reports
  // its width, its height and the tile size of 64.
  int w = 0, h = 0, t = 0;
  EXPECT_EQ(0, Tpg_GetImageInfo("/m.tpg", &w, &h, &t));
  EXPECT_EQ(W, w);
  EXPECT_EQ(H, h);
  EXPECT_EQ(T, t);
  EXPECT_EQ(IIT_ERR_FILE, Tpg_GetImageInfo("/none.tpg", &w, &h, &t));
}

// Files whose header or table would make the decoder read or write out of
// bounds, or ask the memory service for more than it has, are refused.
TEST_F(Tpg, RefusedFiles) {
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    int start;
  };
  // The first tile record follows the 52-byte header. The case names tell what each patched offset
  // holds.
  const size_t rec0 = 52;
  // In the read-buffer case, T * T * 3 - 9 is 12279, nine bytes under 64 * 64 * 3.
  const Case cases[] = {
      {"tile size above 565", 8, 566, IIT_ERR_NOT_TPG},
      {"tile size 0", 8, 0, IIT_ERR_NOT_TPG},
      {"negative tiles across", 28, -5, IIT_ERR_NOT_TPG},
      {"tables beyond any count", 32, 0x7fffffff, IIT_ERR_NOT_TPG},
      {"tables beyond the memory service", 32, 100000, IIT_ERR_NO_MEMORY},
      {"built-in header of 11 bytes", 44, 11, IIT_ERR_NOT_TPG},
      {"negative header length", 44, -1, IIT_ERR_NOT_TPG},
      {"negative tile data length", rec0 + 20, -5, IIT_ERR_NOT_TPG},
      {"header and tile data above the read buffer", rec0 + 20, T * T * 3 - 9, IIT_ERR_NOT_TPG},
      {"tile table beyond the end", 36, 1 << 30, IIT_ERR_SEEK},
      {"negative tile table offset", 36, -52, IIT_ERR_NOT_TPG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tpggen::Options o;
    o.tile = T;
    o.mode = tpggen::SharedHeader::Builtin;
    std::vector<uint8_t> file = Make("x", o);
    // Patches one 32-bit field of the bytes Make returned, then writes them over the x.tpg that
    // Make wrote.
    Put(file, c.at, c.value);
    djpeg::WriteFile(*root + "/x.tpg", file);
    TpgDecomp d{};
    d.file = std::fopen((*root + "/x.tpg").c_str(), "rb");
    ASSERT_NE(nullptr, d.file);
    EXPECT_EQ(c.start, Tpg_Decompress_Start(&d));
    // After a refused start the tiles, buffer and header are all still null, so this path calls no
    // Tpg_Decompress_End.
    EXPECT_EQ(nullptr, d.tiles);
    EXPECT_EQ(nullptr, d.buffer);
    EXPECT_EQ(nullptr, d.header);
    std::fclose(d.file);
    EXPECT_EQ(0, TpgOpen("/x.tpg"));
  }
  // Twenty bytes do not reach the end of the 52-byte header.
  djpeg::WriteFile(*root + "/short.tpg", std::vector<uint8_t>(20, 'T'));
  EXPECT_EQ(0, TpgOpen("/short.tpg"));
  EXPECT_EQ(0, TpgOpen("/missing.tpg"));
}

// A tile whose data is not a JPEG stream fails with -20 and the unit
// lives on.
TEST_F(Tpg, CorruptTileData) {
  tpggen::Options o;
  o.tile = T;
  o.mode = tpggen::SharedHeader::None;
  std::vector<uint8_t> file = Make("c", o);
  // Reads record 0's little-endian 32-bit field at 52 + 16, the file offset of tile 0's stream.
  // The first 40 bytes there are then overwritten with 0x11.
  const int32_t offset = (int32_t)(file[52 + 16] | file[52 + 17] << 8 | file[52 + 18] << 16 | file[52 + 19] << 24);
  for (int i = 0; i < 40; i++) file[(size_t)offset + i] = 0x11;
  djpeg::WriteFile(*root + "/c.tpg", file);
  ASSERT_EQ(1, TpgOpen("/c.tpg"));
  std::vector<uint8_t> pixels(64 * 64 * 3, 0x5A);
  ItlImage out{pixels.data(), 64, 64, 3, (unsigned)pixels.size()};
  const ItlRect whole{0, 0, 64, 64}, shifted{1, 1, 64, 64};
  int hasData = 0;
  EXPECT_EQ(IIT_ERR_JPEG, Tpg_DecodeRegion(TpgCurrent(), &whole, &out, 1, &hasData));
  // Both the whole tile and the shifted region include tile 0, so both fail with IIT_ERR_JPEG.
  EXPECT_EQ(IIT_ERR_JPEG, Tpg_DecodeRegion(TpgCurrent(), &shifted, &out, 1, &hasData));
  // TpgDecompress on the same region returns 0 where Tpg_DecodeRegion gave IIT_ERR_JPEG.
  EXPECT_EQ(0, TpgDecompress(&out, &whole, 1, &hasData));
}

}  // namespace
