// Tile textures: JPEG and JPEG 2000 streams read from the tile file into
// the caller's texture, against djpeg and opj_decompress decoding the same
// streams; the composite of height colours and shading; refusals.
#include <gtest/gtest.h>

#include "source/imagery/jpeg_glue.h"
#include "source/terrain/dam_texture.h"
#include "source/terrain/dam_tile.h"
#include "tests/imagery/djpeg.h"
#include "tests/imagery/opj.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

using terrain_test::TerrainTest;

// A deterministic pattern, with each component offset by 50 and each picture shifted by its seed.
std::vector<uint8_t> Picture(int w, int h, int c, int seed) {
  std::vector<uint8_t> p((size_t)w * h * c);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int k = 0; k < c; k++) p[((size_t)y * w + x) * c + k] = (uint8_t)((x * 7 + y * 3 + k * 50 + seed) & 0xFF);
  return p;
}

std::vector<uint8_t> Jpeg(int w, int h, int c, int seed) {
  // The output gets 4096 bytes more than the raw pixels so compression has room. It is cut to the
  // compressed size afterwards.
  std::vector<uint8_t> pixels = Picture(w, h, c, seed), out((size_t)w * h * c + 4096);
  JpegDesc d{};
  d.width = w, d.height = h, d.components = c, d.quality = 90;
  d.input = pixels.data();
  d.inputSize = (int)pixels.size();
  d.output = out.data();
  d.outputSize = (int)out.size();
  EXPECT_TRUE(TJpegCompress(&d));
  out.resize((size_t)d.compressedSize);
  return out;
}

// In these tests, coding 2 marks JPEG streams and coding 1 JPEG 2000.
tilegen::Stream S(std::vector<uint8_t> bytes, int size, int coding) {
  tilegen::Stream s;
  s.bytes = std::move(bytes);
  s.size = (uint16_t)size;
  s.coding = (uint16_t)coding;
  return s;
}

class TextureTest : public TerrainTest {
 protected:
  std::vector<uint8_t> Read(int kind, int size, int bpp, int* ok) {
    // The 0xCD fill makes any byte ReadTexture leaves unwritten differ from the decoder's output.
    std::vector<uint8_t> img((size_t)size * size * bpp, 0xCD);
    // Kinds used in these tests are 0 RGB, 1 height map, 2 shading and 3 composite.
    DamTexture t{0, (U32)size, (U32)size, img.data(), (U8)bpp};
    *ok = ReadTexture(0, kind, &t);
    return img;
  }
  std::string Folder() const { return dir_.string(); }
  // opj_decompress of a one-component file into PGM.
  djpeg::Picture GreyDecompress(const std::string& file, int reduce) {
    const std::string out = Folder() + "/opj_grey.pgm";
    // The command's result is not checked. A missing output file gives an empty picture, which
    // then fails the width assertion.
    const std::string cmd =
        "opj_decompress -i " + file + " -o " + out + " -r " + std::to_string(reduce) + " >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
    std::ifstream f(out, std::ios::binary);
    djpeg::Picture p;
    std::string magic, comment;
    int maxval = 0;
    if (!(f >> magic)) return p;
    f.get();
    while (f.peek() == '#') std::getline(f, comment);
    // One byte per pixel is read, so maxval must be at most 255.
    if (!(f >> p.width >> p.height >> maxval)) return p;
    f.get();
    p.components = 1;
    p.pixels.resize((size_t)p.width * p.height);
    f.read(reinterpret_cast<char*>(p.pixels.data()), (std::streamsize)p.pixels.size());
    return p;
  }
};

TEST_F(TextureTest, JpegTexturesEqualDjpeg) {
  tilegen::Options o;
  o.rgb = S(Jpeg(64, 64, 3, 1), 64, 2);
  o.hmap = S(Jpeg(64, 64, 1, 2), 64, 2);
  o.shade = S(Jpeg(64, 64, 1, 3), 64, 2);
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  struct Case {
    const char* name;
    int kind, size, bpp;
    const std::vector<uint8_t>* stream;
  } cases[] = {
      {"rgb", 0, 64, 3, &o.rgb.bytes},       {"rgb at half size", 0, 32, 3, &o.rgb.bytes},
      {"height map", 1, 64, 1, &o.hmap.bytes}, {"shading at a quarter", 2, 16, 1, &o.shade.bytes},
  };
  for (const Case& c : cases) {
    int ok = 0;
    const std::vector<uint8_t> got = Read(c.kind, c.size, c.bpp, &ok);
    ASSERT_EQ(ok, 1) << c.name;
    // 64 / size gives the scale denominator: 1, 2 or 4, matching the requested size. The
    // comparison is byte for byte.
    const djpeg::Picture want = djpeg::Decode(*c.stream, 64 / c.size, Folder());
    ASSERT_EQ(want.width, c.size) << c.name;
    EXPECT_EQ(got, want.pixels) << c.name;
  }
}

TEST_F(TextureTest, Jpeg2000TexturesEqualOpjDecompress) {
  // "-n 3" gives three resolution levels, so a reduction of 1 (half size) can be decoded.
  const std::vector<uint8_t> rgb = opj::Compress(Picture(64, 64, 3, 9), 64, 64, 3, "-n 3", Folder());
  const std::vector<uint8_t> grey = opj::Compress(Picture(64, 64, 1, 4), 64, 64, 1, "-n 3", Folder());
  ASSERT_FALSE(rgb.empty());
  tilegen::Options o;
  o.rgb = S(rgb, 64, 1);
  o.hmap = S(grey, 64, 1);
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  // The same streams are written out so the command-line decoder reads exactly what the tile
  // holds.
  tilegen::Save(Folder() + "/rgb.jp2", rgb);
  tilegen::Save(Folder() + "/grey.jp2", grey);
  struct Case {
    const char* name;
    int kind, size, bpp, reduce;
    const char* file;
  } cases[] = {
      {"rgb", 0, 64, 3, 0, "rgb.jp2"},
      {"rgb, reduction factor 2", 0, 32, 3, 1, "rgb.jp2"},
      {"height map", 1, 64, 1, 0, "grey.jp2"},
  };
  for (const Case& c : cases) {
    int ok = 0;
    const std::vector<uint8_t> got = Read(c.kind, c.size, c.bpp, &ok);
    ASSERT_EQ(ok, 1) << c.name;
    // RGB goes through opj::Decompress and one component through the PGM reader above.
    const djpeg::Picture want = c.bpp == 3 ? opj::Decompress(Folder() + "/" + c.file, c.reduce, Folder())
                                           : GreyDecompress(Folder() + "/" + c.file, c.reduce);
    ASSERT_EQ(want.width, c.size) << c.name;
    ASSERT_EQ(got.size(), want.pixels.size()) << c.name << " components " << want.components;
    // Comparing bytes one at a time reports the first difference.
    for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], want.pixels[i]) << c.name << " byte " << i;
  }
}

TEST_F(TextureTest, InfoAndRefusals) {
  tilegen::Options o;
  o.rgb = S(Jpeg(64, 64, 3, 1), 64, 2);
  o.hmap = S(Jpeg(64, 64, 3, 2), 64, 2);  // three components: not a height map
  o.shade = S(Jpeg(64, 32, 1, 3), 64, 2);  // not square
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTextureInfo info;
  EXPECT_EQ(GetTextureInfo(0, 0, &info), 1);
  EXPECT_EQ(info.present, 1);
  EXPECT_EQ(info.bytesPerPixel, 3);
  EXPECT_EQ(info.width, 64);
  // 4 is not a texture kind.
  EXPECT_EQ(GetTextureInfo(0, 4, &info), 0);
  int ok = 1;
  (void)Read(0, 64, 1, &ok);
  EXPECT_EQ(ok, 0) << "RGB into one byte a pixel";
  (void)Read(1, 64, 1, &ok);
  EXPECT_EQ(ok, 0) << "three components as a height map";
  (void)Read(2, 64, 1, &ok);
  EXPECT_EQ(ok, 0) << "a stream that is not square";
  (void)Read(0, 48, 3, &ok);
  EXPECT_EQ(ok, 0) << "a scale libjpeg cannot give";
  (void)Read(5, 64, 3, &ok);
  // 5 is not a texture kind.
  EXPECT_EQ(ok, 0);
}

TEST_F(TextureTest, MissingKindsAndDamagedStreams) {
  tilegen::Options o;
  std::vector<uint8_t> cut = Jpeg(64, 64, 3, 1);
  // The stream keeps only its first third.
  cut.resize(cut.size() / 3);
  o.rgb = S(cut, 64, 2);
  o.shade = S(std::vector<uint8_t>(300, 0x55), 64, 1);  // no JPEG 2000 at all
  // A JPEG whose frame header is damaged: libjpeg's fatal error comes back
  // as a failed read.
  std::vector<uint8_t> bad = Jpeg(64, 64, 1, 2);
  // This finds the baseline frame marker 0xFF 0xC0. In the frame header the component count sits 9
  // bytes after the marker's first byte.
  for (size_t i = 2; i + 1 < bad.size(); i++)
    if (bad[i] == 0xFF && bad[i + 1] == 0xC0) {
      bad[i + 9] = 9;  // nine components
      break;
    }
  o.hmap = S(bad, 64, 2);
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  int ok = 1;
  (void)Read(0, 64, 3, &ok);
  EXPECT_EQ(ok, 1) << "a stream cut short decodes what is there (the source ends the image)";
  (void)Read(1, 64, 1, &ok);
  EXPECT_EQ(ok, 0) << "damaged frame header";
  (void)Read(2, 64, 1, &ok);
  // 300 bytes of 0x55 declared as JPEG 2000 cannot be decoded as shading.
  EXPECT_EQ(ok, 0);
  (void)Read(3, 64, 3, &ok);
  // Kind 3 combines the damaged height map and shading.
  EXPECT_EQ(ok, 0) << "the composite fails with its streams";
}

TEST_F(TextureTest, CompositeOfHeightColoursAndShading) {
  // Height byte 0 everywhere and shading 0 or 255 in halves.
  std::vector<uint8_t> h(64 * 64, 0), g(64 * 64);
  // Columns 0–31 get shading 0 and columns 32–63 shading 255, so pixel 40 of row 0 is lit and
  // pixel 0 is dark.
  for (size_t i = 0; i < g.size(); i++) g[i] = (i % 64) < 32 ? 0 : 255;
  tilegen::Options o;
  o.hmap = S(opj::Compress(h, 64, 64, 1, "", Folder()), 64, 1);
  o.shade = S(opj::Compress(g, 64, 64, 1, "", Folder()), 64, 1);
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  U8 map[768] = {};
  // The map holds 256 RGB entries of 3 bytes.
  map[3 * 255] = 200, map[3 * 255 + 1] = 129, map[3 * 255 + 2] = 255;  // entry 255 - 0
  SetHeightMapBits(map);
  int ok = 0;
  const std::vector<uint8_t> img = Read(3, 64, 3, &ok);
  ASSERT_EQ(ok, 1);
  // Shading 255 reproduces the colour; shading 0 leaves (c + 128) >> 8.
  EXPECT_EQ(img[3 * 40], 200);
  EXPECT_EQ(img[3 * 40 + 1], 129);
  EXPECT_EQ(img[3 * 40 + 2], 255);
  // With shading 0 each channel becomes 1: (200 + 128) >> 8, (129 + 128) >> 8 and (255 + 128) >> 8
  // all equal 1.
  EXPECT_EQ(img[0], (200 + 128) >> 8);
  EXPECT_EQ(img[1], (129 + 128) >> 8);
  EXPECT_EQ(img[2], (255 + 128) >> 8);
  DamTextureInfo info;
  // The composite is reported present when its height map and shading are both in the tile.
  ASSERT_EQ(GetTextureInfo(0, 3, &info), 1);
  EXPECT_EQ(info.present, 1);
}

TEST_F(TextureTest, CompositeWithoutShadingAndStreamsPastTheLoadBuffer) {
  tilegen::Options o;
  o.hmap = S(Jpeg(64, 64, 1, 2), 64, 2);
  // One byte more than the fixture's 1 << 20 load buffer.
  o.rgb = S(std::vector<uint8_t>((1 << 20) + 1, 0xFF), 64, 2);
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  // The 9s show the call writes zeros for an absent composite.
  DamTextureInfo info{9, 9, 9, 9};
  ASSERT_EQ(GetTextureInfo(0, 3, &info), 1);
  EXPECT_EQ(info.present, 0);
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(info.bytesPerPixel, 0);
  int ok = 1;
  (void)Read(3, 64, 3, &ok);
  EXPECT_EQ(ok, 0);
  (void)Read(0, 64, 3, &ok);
  EXPECT_EQ(ok, 0) << "longer than the load buffer";
}

}  // namespace
