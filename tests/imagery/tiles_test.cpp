// The tiled readers and their caches, and the JPEG 2000 glue: JPEG 2000
// photos (in 64-pixel tiles and untiled) read at full, half, quarter and
// eighth scale equal opj_decompress at the same reduction; TPG photos read
// through the caches equal the same region decoded whole; a second read
// decodes nothing, the least recently used tile goes first, another path
// or another scale decodes anew; emptying, resizing and shutting down the
// caches; each reader's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "source/imagery/iit_tiles.h"
#include "source/imagery/iit_toolkit.h"
#include "source/imagery/lw_glue.h"
#include "source/lsvc/lsvc.h"
#include "tests/imagery/opj.h"
#include "tests/support/temp_root.h"
#include "tools/tpggen/tpg_writer.h"

namespace {

constexpr int W = 200, H = 150, LOAD_BYTES = 3145728;
constexpr int SIZES[3] = {64, 32, 16};
constexpr int COUNTS[3] = {12, 12, 12};

std::vector<uint8_t> Photo(int components) {
  std::vector<uint8_t> px((size_t)W * H * components);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      for (int k = 0; k < components; k++)
        px[((size_t)y * W + x) * components + k] =
            (uint8_t)((x * 5 + y * 3 + k * 80 + ((x / 9 + y / 7) % 2) * 60) & 255);
  return px;
}

struct Tiles : ::testing::Test {
  static void SetUpTestSuite() {
    root = new std::string(temp_root::MakeHostRoot("tiles_test"));
    const std::vector<uint8_t> rgb = Photo(3), grey = Photo(1);
    djpeg::WriteFile(*root + "/tiled.jp2", opj::Compress(rgb, W, H, 3, "-t 64,64 -n 4", *root));
    djpeg::WriteFile(*root + "/other.jp2", opj::Compress(rgb, W, H, 3, "-t 64,64 -n 4", *root));
    djpeg::WriteFile(*root + "/untiled.jp2", opj::Compress(rgb, W, H, 3, "-n 5", *root));
    djpeg::WriteFile(*root + "/tiled97.jp2", opj::Compress(rgb, W, H, 3, "-t 64,64 -n 4 -I", *root));
    djpeg::WriteFile(*root + "/grey.jp2", opj::Compress(grey, W, H, 1, "", *root));
    std::vector<uint8_t> wide(grey.size() * 2);
    for (size_t i = 0; i < grey.size(); i++) wide[2 * i] = grey[i], wide[2 * i + 1] = 7;
    djpeg::WriteFile(*root + "/deep.jp2", opj::Compress(wide, W, H, 1, "", *root, 65535));
    djpeg::WriteFile(*root + "/junk.jp2", std::vector<uint8_t>(300, 0x5A));
    tpggen::Options o;
    o.tile = 64;
    djpeg::WriteFile(*root + "/photo.tpg", tpggen::Write(rgb.data(), W, H, o));
    o.empty = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}};
    djpeg::WriteFile(*root + "/empty.tpg", tpggen::Write(rgb.data(), W, H, o));
    buffer = new std::vector<uint8_t>(LOAD_BYTES);
    for (int i = 0; i < 3; i++) memory[i] = new std::vector<uint8_t>((size_t)TileCacheBytes(SIZES[i], COUNTS[i]));
  }
  void SetUp() override { ASSERT_EQ(0, Init(LOAD_BYTES)); }
  void TearDown() override { iitShutdown(); }
  static int Init(int bytes) {
    void* blocks[3] = {memory[0]->data(), memory[1]->data(), memory[2]->data()};
    (void)iitSetInterpolationMethod(ITL_NEAREST);
    return iitInitToolkit(buffer->data(), bytes, 3, SIZES, COUNTS, blocks);
  }
  static std::string* root;
  static std::vector<uint8_t>* buffer;
  static std::vector<uint8_t>* memory[3];
};
std::string* Tiles::root;
std::vector<uint8_t>* Tiles::buffer;
std::vector<uint8_t>* Tiles::memory[3];

struct Screen {
  std::vector<U16> px;
  ItlImage image;
  Screen(int w, int h) : px((size_t)w * h, 0xABCD), image{(U8*)px.data(), w, h, 2, (unsigned)(w * h * 2)} {}
  int Read(const std::string& path, ItlRect src, ItlRect dst) { return iitReadImage(path.c_str(), &image, &src, &dst); }
};

// The whole photo read into a picture 2^shift times smaller (equal sizes at
// that scale, so every copy is plain): opj_decompress -r shift, as 16-bit
// pixels, for every JPEG 2000 file: the reversible (5-3) ones exactly, the
// irreversible (9-7) one within a step of each 565 channel (the decoder's
// samples lie within 2 of the reference's).
TEST_F(Tiles, Jp2AtEveryScaleEqualsTheReferenceDecoder) {
  const struct {
    const char* name;
    bool exact;
  } files[] = {{"tiled.jp2", true}, {"untiled.jp2", true}, {"tiled97.jp2", false}};
  for (const auto& f : files)
    for (int shift : {0, 1, 2, 3}) {
      SCOPED_TRACE(std::string(f.name) + " 1/" + std::to_string(1 << shift));
      const int w = W >> shift, h = H >> shift;
      Screen s(w, h);
      ASSERT_EQ(0, s.Read("/" + std::string(f.name), {0, 0, W, H}, {0, 0, w, h}));
      const djpeg::Picture ref = opj::Decompress(*root + "/" + f.name, shift, *root);
      ASSERT_GE(ref.width, w);
      ASSERT_GE(ref.height, h);
      int wrong = 0, most = 0;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          const uint8_t* p = &ref.pixels[((size_t)y * ref.width + x) * 3];
          const U16 got = s.px[(size_t)y * w + x], want = itlPack565(p[0], p[1], p[2]);
          wrong += got != want;
          for (const auto& [shiftBits, mask] : {std::pair{11, 31}, std::pair{5, 63}, std::pair{0, 31}})
            most = std::max(most, std::abs((got >> shiftBits & mask) - (want >> shiftBits & mask)));
        }
      if (f.exact) EXPECT_EQ(0, wrong);
      else EXPECT_LE(most, 1) << wrong << " pixels differ";
    }
}

// Rectangles clipped at every edge and parts of tiles: a read through the
// caches equals the same read of the region decoded whole (no caches).
TEST_F(Tiles, ClippedRectanglesDrawTheSameThroughTheCaches) {
  const struct {
    ItlRect src, dst;
  } cases[] = {
      {{-10, -5, 80, 60}, {0, 0, 80, 60}},      {{150, 100, 80, 80}, {10, 20, 80, 80}},
      {{30, 40, 100, 50}, {-20, -10, 100, 50}}, {{70, 70, 64, 64}, {100, 60, 64, 64}},
      {{0, 0, W, H}, {0, 0, W / 2, H / 2}},     {{64, 0, 136, 150}, {30, 0, 34, 37}},
  };
  for (const char* path : {"/tiled.jp2", "/photo.tpg"})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << path << " " << c.src.left << "," << c.src.top << " -> " << c.dst.left << ","
                                      << c.dst.top);
      Screen cached(160, 120), whole(160, 120);
      EXPECT_EQ(0, cached.Read(path, c.src, c.dst));
      iitShutdown();
      ASSERT_EQ(0, iitInitToolkit(buffer->data(), LOAD_BYTES, 0, nullptr, nullptr, nullptr));
      EXPECT_EQ(0, whole.Read(path, c.src, c.dst));
      EXPECT_EQ(cached.px, whole.px);
      ASSERT_EQ(0, Init(LOAD_BYTES));
    }
}

// A JPEG 2000 file is read whole into the load buffer only by a read that
// decodes one of its tiles: one whose tiles are all cached reads none of
// it.
TEST_F(Tiles, CachesDecodeEachTileOnce) {
  Screen s(W, H);
  const ItlRect whole{0, 0, W, H}, half{0, 0, W / 2, H / 2};
  long before = IitTileDecodes(), loads = LwFilesLoaded();
  ASSERT_EQ(0, s.Read("/tiled.jp2", whole, whole));
  EXPECT_EQ(12, IitTileDecodes() - before);  // 4 x 3 tiles of 64
  EXPECT_EQ(1, LwFilesLoaded() - loads);     // once for all of them
  struct Step {
    const char* what;
    const char* path;
    ItlRect src, dst;
    long decodes, filesLoaded;
  } steps[] = {
      {"again", "/tiled.jp2", whole, whole, 0, 0},
      {"another path", "/other.jp2", whole, whole, 12, 1},
      {"half scale", "/tiled.jp2", whole, half, 12, 1},
      {"half scale again", "/tiled.jp2", whole, half, 0, 0},
      {"a full-scale read of another path", "/other.jp2", whole, whole, 0, 0},
      {"a half-scale tile of the first file, in its own cache", "/tiled.jp2", {64, 64, 64, 64}, {0, 0, 32, 32}, 0, 0},
      {"a TPG", "/photo.tpg", whole, whole, 12, 0},
      {"the TPG again", "/photo.tpg", whole, whole, 0, 0},
      {"the untiled file, decoded on every read", "/untiled.jp2", whole, whole, 1, 1},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    before = IitTileDecodes(), loads = LwFilesLoaded();
    EXPECT_EQ(0, s.Read(st.path, st.src, st.dst));
    EXPECT_EQ(st.decodes, IitTileDecodes() - before);
    EXPECT_EQ(st.filesLoaded, LwFilesLoaded() - loads);
  }
  ASSERT_EQ(0, iitEmptyCache(64));
  before = IitTileDecodes();
  EXPECT_EQ(0, s.Read("/photo.tpg", whole, whole));
  EXPECT_EQ(12, IitTileDecodes() - before);
}

// Eleven slots for twelve tiles: the least recently used goes first, a
// tile used in between stays.
TEST_F(Tiles, TheLeastRecentlyUsedTileIsReplaced) {
  ASSERT_EQ(0, iitResizeCache(64, 11, memory[0]->data()));
  Screen s(W, H);
  long before = IitTileDecodes();
  ASSERT_EQ(0, s.Read("/tiled.jp2", {0, 0, W, H}, {0, 0, W, H}));  // the twelfth pushes out (0, 0)
  EXPECT_EQ(12, IitTileDecodes() - before);
  const struct {
    int left, top;
    long decodes;
  } steps[] = {{64, 0, 0}, {0, 0, 1}, {64, 0, 0}, {128, 0, 1}};
  for (const auto& st : steps) {
    SCOPED_TRACE(testing::Message() << st.left << "," << st.top);
    before = IitTileDecodes();
    ASSERT_EQ(0, s.Read("/tiled.jp2", {st.left, st.top, 64, 64}, {0, 0, 64, 64}));
    EXPECT_EQ(st.decodes, IitTileDecodes() - before);
  }
}

TEST_F(Tiles, CacheCalls) {
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, iitEmptyCache(128));
  EXPECT_EQ(0, iitEmptyCache(32));
  EXPECT_EQ(0, iitResizeCache(32, 12, memory[1]->data()));  // unchanged
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, iitResizeCache(32, 0, memory[1]->data()));
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, iitResizeCache(32, 1001, memory[1]->data()));
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, iitResizeCache(48, 4, memory[1]->data()));
  EXPECT_EQ(0, iitResizeCache(32, 4, memory[1]->data()));
  iitShutdown();
  const int sizes[2] = {64, 32}, counts[2] = {4, 1001};
  void* blocks[2] = {memory[0]->data(), memory[1]->data()};
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, iitInitToolkit(buffer->data(), LOAD_BYTES, 2, sizes, counts, blocks));
  EXPECT_EQ(IIT_ERR_BAD_ARGUMENT, iitEmptyCache(64));  // no cache remains
}

// A path of 260 characters or more does not fit a slot's name: it is
// read, as often as asked, without the caches (the region decoded whole) (one a character shorter
// still goes through them), draws the same, and leaves the names of the
// tiles already cached as they were.
TEST_F(Tiles, APathTooLongForASlotIsReadWithoutTheCaches) {
  const ItlRect whole{0, 0, W, H};
  for (const std::string name : {"tiled.jp2", "photo.tpg"})
    for (const size_t length : {TILE_NAME_SIZE - 1, TILE_NAME_SIZE, TILE_NAME_SIZE + 40}) {
      SCOPED_TRACE(testing::Message() << name << ", " << length << " characters");
      ASSERT_EQ(0, iitEmptyCache(64));
      Screen near(W, H);
      ASSERT_EQ(0, near.Read("/" + name, whole, whole));
      // Folders of at most 200 characters down to the length asked.
      std::string path;
      while (path.size() + 1 + name.size() < length) {
        const size_t n = std::min<size_t>(200, length - path.size() - 2 - name.size());
        path += "/" + std::string(std::max<size_t>(n, 1), (char)('a' + path.size() % 26));
      }
      path += "/" + name;
      ASSERT_EQ(length, path.size());
      std::filesystem::create_directories(std::filesystem::path(*root + path).parent_path());
      std::filesystem::copy_file(*root + "/" + name, *root + path, std::filesystem::copy_options::overwrite_existing);
      // Through the caches: 12 tiles, then none; without: the region in
      // one decode each time.
      const bool bCached = length < (size_t)TILE_NAME_SIZE;
      for (const long decodes : {bCached ? 12L : 1L, bCached ? 0L : 1L}) {
        Screen far(W, H);
        const long before = IitTileDecodes();
        EXPECT_EQ(0, far.Read(path, whole, whole));
        EXPECT_EQ(decodes, IitTileDecodes() - before);
        EXPECT_EQ(near.px, far.px);
      }
      const long before = IitTileDecodes();
      EXPECT_EQ(0, near.Read("/" + name, whole, whole));
      EXPECT_EQ(bCached ? 12 : 0, IitTileDecodes() - before)
          << "the short path's tiles, pushed out only by a cached long one";
    }
}

// After shut-down the caches' blocks are the caller's again: reads fail
// without touching them.
TEST_F(Tiles, ReadsAfterShutdownFailWithoutTheCaches) {
  Screen s(W, H);
  const ItlRect whole{0, 0, W, H};
  ASSERT_EQ(0, s.Read("/tiled.jp2", whole, whole));
  iitShutdown();
  for (auto* m : memory) std::fill(m->begin(), m->end(), 0xEE);
  EXPECT_EQ(IIT_ERR_UNKNOWN_TYPE, s.Read("/tiled.jp2", whole, whole));
  EXPECT_EQ(IIT_ERR_NOT_DRAWN, s.Read("/photo.tpg", whole, whole));
  for (auto* m : memory) EXPECT_EQ(std::count(m->begin(), m->end(), 0xEE), (long)m->size());
}

TEST_F(Tiles, ReadersFailures) {
  const ItlRect whole{0, 0, W, H};
  const struct {
    const char* path;
    ItlRect src, dst;
    int status;
  } cases[] = {
      {"/missing.jp2", whole, whole, IIT_ERR_UNKNOWN_TYPE},
      {"/junk.jp2", whole, whole, IIT_ERR_UNKNOWN_TYPE},
      {"/deep.jp2", whole, whole, IIT_ERR_UNKNOWN_TYPE},  // 16-bit samples
      {"/grey.jp2", whole, whole, IIT_ERR_DECODE},        // one component: no copy draws it
      {"/tiled.jp2", {300, 300, 10, 10}, whole, 0},       // nothing left to draw
      {"/missing.tpg", whole, whole, IIT_ERR_FILE},
      {"/photo.tpg", {300, 300, 10, 10}, whole, IIT_ERR_NOT_DRAWN},
      {"/empty.tpg", whole, whole, IIT_ERR_NOT_DRAWN},  // no tile holds data
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Screen s(W, H);
    EXPECT_EQ(c.status, s.Read(c.path, c.src, c.dst));
    if (c.status != 0) EXPECT_EQ(std::count(s.px.begin(), s.px.end(), 0xABCD), (long)s.px.size());
  }
}

// Decode errors of the tile walk (a malformed tile-part header, a malformed
// packet header) fail the read with a trace line, as the reference decoder
// refuses the same file; overwritten tile data is no error (both decode it
// into whatever the bytes make), and a stream cut short decodes what it
// holds (the reference decoder too where it is allowed partial streams).
// Padding after the last tile-part without an end marker decodes whole,
// where the reference decoder, which takes more than two bytes there for a
// marker segment, refuses it.
TEST_F(Tiles, DecodeErrorsFailTheReadAndCutStreamsDecodeAsTheReferenceDecoderDoes) {
  std::ifstream in(*root + "/tiled.jp2", std::ios::binary);
  const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), {});
  // The tile-parts' SOT markers (FF 90).
  std::vector<size_t> sots;
  for (size_t i = 0; i + 1 < good.size(); i++)
    if (good[i] == 0xFF && good[i + 1] == 0x90) sots.push_back(i);
  ASSERT_GT(sots.size(), 2u);
  const size_t sot = sots[1];
  ASSERT_LT(sot + 2100, sots[2]);
  ASSERT_EQ(0xD9, good.back());
  // The codestream box's length, set to run to the end of the file.
  const auto boxToTheEnd = [](std::vector<uint8_t>& b) {
    const size_t at = std::string(b.begin(), b.end()).find("jp2c");
    ASSERT_NE(at, std::string::npos);
    const uint32_t n = (uint32_t)(b.size() - (at - 4));
    for (int k = 0; k < 4; k++) b[at - 4 + k] = (uint8_t)(n >> (24 - 8 * k));
  };
  const auto cutAt = [&](size_t keep) {
    return [keep, &boxToTheEnd](std::vector<uint8_t>& b) {
      b.resize(keep);
      boxToTheEnd(b);
    };
  };
  const auto endMarkerOut = [&](size_t padding, uint8_t value) {
    return [padding, value, &boxToTheEnd](std::vector<uint8_t>& b) {
      b.resize(b.size() - 2);
      b.insert(b.end(), padding, value);
      boxToTheEnd(b);
    };
  };
  const struct {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    bool fails, referenceFails;
  } cases[] = {
      {"no SOT marker", [&](std::vector<uint8_t>& b) { b[sot + 1] = 0x91; }, true, true},
      {"header length 11", [&](std::vector<uint8_t>& b) { b[sot + 3] = 11; }, true, true},
      {"tile index past the tiles", [&](std::vector<uint8_t>& b) { b[sot + 4] = 0x40; }, true, true},
      {"a packet header of ones",
       [&](std::vector<uint8_t>& b) {
         for (size_t k = sot + 14; k < sot + 40; k += 2) b[k] = 0xFF, b[k + 1] = 0x7F;
       },
       true, true},
      {"tile data overwritten",
       [&](std::vector<uint8_t>& b) { std::fill(b.begin() + (long)sot + 16, b.begin() + (long)sot + 40, 0x5A); },
       false, false},
      {"cut inside the second tile-part's packets", cutAt(sot + 2000), false, false},
      {"cut inside the last tile-part's packets", cutAt(sots.back() + 300), false, false},
      {"the end marker overwritten", endMarkerOut(2, 0), false, false},
      {"64 bytes of padding for the end marker", endMarkerOut(64, 0), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.change(bytes);
    djpeg::WriteFile(*root + "/broken.jp2", bytes);
    const std::string out = *root + "/broken.ppm";
    std::remove(out.c_str());
    const int reference = std::system(
        ("opj_decompress -allow-partial -i " + *root + "/broken.jp2 -o " + out + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(c.referenceFails, reference != 0 || !std::filesystem::exists(out)) << "opj_decompress " << reference;
    const ItlRect whole{0, 0, W, H};
    for (bool tiled : {true, false}) {
      SCOPED_TRACE(tiled ? "through the caches" : "without the caches");
      iitShutdown();
      ASSERT_EQ(0, tiled ? Init(LOAD_BYTES) : iitInitToolkit(buffer->data(), LOAD_BYTES, 0, nullptr, nullptr, nullptr));
      Screen s(W, H);
      testing::internal::CaptureStdout();
      const int st = s.Read("/broken.jp2", whole, whole);
      const std::string trace = testing::internal::GetCapturedStdout();
      EXPECT_EQ(c.fails ? IIT_ERR_DECODE : 0, st);
      EXPECT_EQ(c.fails, trace.find("not decoded (-19: malformed codestream)") != std::string::npos) << trace;
    }
  }
}

// The file lies at the end of the load buffer: decoded output must fit
// before it.
TEST_F(Tiles, OutputMustFitBeforeTheFileInTheLoadBuffer) {
  const long file = (long)std::ifstream(*root + "/untiled.jp2", std::ios::binary | std::ios::ate).tellg();
  const int output = W * H * 3;
  iitShutdown();
  Screen s(W, H);
  const ItlRect whole{0, 0, W, H};
  ASSERT_EQ(0, iitInitToolkit(buffer->data(), (int)(file + output - 1), 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(IIT_ERR_TOO_LARGE, s.Read("/untiled.jp2", whole, whole));
  ASSERT_EQ(0, iitInitToolkit(buffer->data(), (int)(file + output), 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(0, s.Read("/untiled.jp2", whole, whole));
  ASSERT_EQ(0, iitInitToolkit(buffer->data(), (int)(file - 1), 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(IIT_ERR_UNKNOWN_TYPE, s.Read("/untiled.jp2", whole, whole));  // the file itself does not fit
}

TEST_F(Tiles, Jp2Descriptions) {
  const struct {
    const char* path;
    int status, width, height, depth;
  } cases[] = {
      {"/tiled.jp2", 0, W, H, 3},
      {"/untiled.jp2", 0, W, H, 3},
      {"/grey.jp2", 0, W, H, 1},
      {"/deep.jp2", IIT_ERR_DECODE, 0, 0, 0},
      {"/junk.jp2", IIT_ERR_DECODE, 0, 0, 0},
      {"/missing.jp2", IIT_ERR_FILE, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ImageInfo info{-1, -1, -1};
    EXPECT_EQ(c.status, iitGetImageInfo(c.path, &info));
    if (c.status == 0) {
      EXPECT_EQ(c.width, info.width);
      EXPECT_EQ(c.height, info.height);
      EXPECT_EQ(c.depth, info.depth);
    } else {
      EXPECT_EQ(-1, info.width);
    }
  }
  ASSERT_EQ(1, LwMemOpen("/tiled.jp2"));
  LwImageInfo lw{};
  ASSERT_EQ(1, LwGetInfo(&lw));
  EXPECT_EQ(12, lw.tiles);
  EXPECT_EQ(64, lw.tileWidth);
  LwMemClose();
  ASSERT_EQ(1, LwMemOpen("/untiled.jp2"));
  ASSERT_EQ(1, LwGetInfo(&lw));
  EXPECT_EQ(1, lw.tiles);  // one tile of the whole image
  EXPECT_EQ(W, lw.tileWidth);
  EXPECT_EQ(H, lw.tileHeight);
  LwMemClose();
}

// The description of the file described last is kept while the file is
// unchanged; a file written anew under the same name is described anew.
TEST_F(Tiles, AFileWrittenAnewIsDescribedAnew) {
  LwImageInfo lw{};
  std::filesystem::copy_file(*root + "/tiled.jp2", *root + "/changed.jp2",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(1, LwReadInfo("/changed.jp2", &lw));
  EXPECT_EQ(12, lw.tiles);
  ASSERT_EQ(1, LwReadInfo("/changed.jp2", &lw));
  EXPECT_EQ(12, lw.tiles);
  std::filesystem::copy_file(*root + "/untiled.jp2", *root + "/changed.jp2",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(1, LwReadInfo("/changed.jp2", &lw));
  EXPECT_EQ(1, lw.tiles);
  std::filesystem::remove(*root + "/changed.jp2");
  EXPECT_EQ(0, LwReadInfo("/changed.jp2", &lw));
}

// A photo of the unit's size (768 x 768 in 256-pixel tiles, a file of
// well over a megabyte) read whole at full scale through the unit's own
// caches: every tile decodes on the one decoder of the read, within the
// memory service's blocks.
TEST_F(Tiles, EveryTileOfALargeTiledPhotoDecodes) {
  iitShutdown();
  constexpr int N = 768;
  std::vector<uint8_t> rgb((size_t)N * N * 3);
  uint32_t seed = 12345;
  for (uint8_t& v : rgb) seed = seed * 1103515245u + 12345u, v = (uint8_t)(seed >> 24);
  djpeg::WriteFile(*root + "/large.jp2", opj::Compress(rgb, N, N, 3, "-t 256,256", *root));
  const int sizes[3] = {256, 128, 64}, counts[3] = {64, 128, 256};
  std::vector<uint8_t> m0((size_t)TileCacheBytes(256, 64)), m1((size_t)TileCacheBytes(128, 128)),
      m2((size_t)TileCacheBytes(64, 256));
  void* blocks[3] = {m0.data(), m1.data(), m2.data()};
  ASSERT_EQ(0, iitInitToolkit(buffer->data(), LOAD_BYTES, 3, sizes, counts, blocks));
  std::vector<U16> px((size_t)N * N, 0);
  ItlImage image{(U8*)px.data(), N, N, 2, (unsigned)(px.size() * 2)};
  const ItlRect whole{0, 0, N, N};
  const long before = IitTileDecodes();
  EXPECT_EQ(0, iitReadImage("/large.jp2", &image, &whole, &whole));
  EXPECT_EQ(9, IitTileDecodes() - before);
  int wrong = 0;
  for (size_t i = 0; i < px.size(); i++) wrong += px[i] != itlPack565(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  EXPECT_EQ(0, wrong);
  iitShutdown();  // before the caches' blocks go
}

TEST(LwGlue, Compatibility) {
  const struct {
    int precision, noPrecision, colourSpace, compatible;
  } cases[] = {{8, 0, 20, 1}, {8, 0, 10, 1}, {16, 0, 20, 0}, {8, 1, 20, 0}, {8, 0, 30, 0}, {8, 0, 21, 0}};
  for (const auto& c : cases) {
    LwImageInfo info{};
    info.precision = c.precision, info.noPrecision = c.noPrecision, info.colourSpace = c.colourSpace;
    EXPECT_EQ(c.compatible, LwCompatible(&info)) << c.precision << " " << c.colourSpace;
  }
}

TEST(LwGlue, MemoryReadsAndInterleavedWrites) {
  const U8 bytes[5] = {1, 2, 3, 4, 5};
  const LwMemInput in{5, bytes};
  U8 got[4] = {9, 9, 9, 9};
  EXPECT_EQ(3, Lw_Decomp_MemRead(got, 1, 3, (long)&in));
  EXPECT_EQ(std::vector<U8>({2, 3, 4, 9}), std::vector<U8>(got, got + 4));
  EXPECT_EQ(2, Lw_Decomp_MemRead(got, 3, 4,
                                 (long)&in));  // past the end: the rest cleared
  EXPECT_EQ(std::vector<U8>({4, 5, 0, 0}), std::vector<U8>(got, got + 4));
  EXPECT_EQ(0, Lw_Decomp_MemRead(got, 5, 1, (long)&in));
  EXPECT_EQ(0, Lw_Decomp_MemRead(got, 0, 1, 0));
  U8 pixels[2 * 3 * 3] = {};
  LwOutput out{3, 2, 3, pixels};
  const U8 reds[2] = {10, 11}, blues[2] = {30, 31};
  EXPECT_EQ(0, Lw_Decomp_Write(reds, 0, 1, 1, 2, (long)&out));
  EXPECT_EQ(0, Lw_Decomp_Write(blues, 2, 1, 1, 2, (long)&out));
  EXPECT_EQ(0, Lw_Decomp_Write(blues, 2, 5, 0, 2,
                               (long)&out));  // past the last line: dropped
  EXPECT_EQ(std::vector<U8>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 30, 11, 0, 31}),
            std::vector<U8>(pixels, pixels + 18));
  EXPECT_EQ(-3, Lw_Decomp_Write(reds, 0, 0, 0, 1, 0));
}

}  // namespace

// The blocks of the memory service's largest partition that can be had now
// (each given back at once).
int LargestBlocksFree() {
  std::vector<void*> taken;
  for (void* p; (p = H_MEMORY_pvMallocNoWait(900000)) != nullptr;) taken.push_back(p);
  for (void* p : taken) H_MEMORY_vFree(p);
  return (int)taken.size();
}

// An untiled photo of the unit's size is one tile of 768 x 768 in six
// levels: read whole at full and half scale it decodes within the memory
// service's blocks and draws the photo, and every block the decoder took
// is back afterwards.
TEST_F(Tiles, AnUntiledPhotoOfTheUnitsSizeDecodesWithinTheMemoryBlocks) {
  constexpr int N = 768;
  std::vector<uint8_t> rgb((size_t)N * N * 3);
  for (int y = 0; y < N; y++)
    for (int x = 0; x < N; x++)
      for (int k = 0; k < 3; k++) rgb[((size_t)y * N + x) * 3 + k] = (uint8_t)(((x >> 3) * 9 + (y >> 3) * 5 + k * 70) & 255);
  djpeg::WriteFile(*root + "/large_untiled.jp2", opj::Compress(rgb, N, N, 3, "-n 6", *root));
  const int before = LargestBlocksFree();
  for (const int shift : {0, 1}) {
    SCOPED_TRACE(shift);
    const int n = N >> shift;
    std::vector<U16> px((size_t)n * n, 0);
    ItlImage image{(U8*)px.data(), n, n, 2, (unsigned)(px.size() * 2)};
    const ItlRect src{0, 0, N, N}, dst{0, 0, n, n};
    ASSERT_EQ(0, iitReadImage("/large_untiled.jp2", &image, &src, &dst));
    const djpeg::Picture ref = opj::Decompress(*root + "/large_untiled.jp2", shift, *root);
    ASSERT_EQ(n, ref.width);
    int wrong = 0;
    for (size_t i = 0; i < px.size(); i++)
      wrong += px[i] != itlPack565(ref.pixels[3 * i], ref.pixels[3 * i + 1], ref.pixels[3 * i + 2]);
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(before, LargestBlocksFree());
  }
}
