// The image toolkit's entry points: the kind of file by its extension, the
// JPEG reader through the load buffer (clipping, the buffer's limit, broken
// files, greyscale, the copy method), the files' descriptions and the
// resampling threshold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/imagery/iit_toolkit.h"
#include "tests/imagery/djpeg.h"
#include "tests/support/temp_root.h"
#include "tools/tpggen/tpg_writer.h"

namespace {

std::vector<uint8_t> Picture(int w, int h, int components) {
  std::vector<uint8_t> px((size_t)w * h * components);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int k = 0; k < components; k++) px[((size_t)y * w + x) * components + k] = (uint8_t)(x * 7 + y * 3 + k * 90);
  return px;
}

// Four quarters: red, green / blue, white.
std::vector<uint8_t> Quarters(int w, int h) {
  static const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  std::vector<uint8_t> px((size_t)w * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int k = 0; k < 3; k++) px[((size_t)y * w + x) * 3 + k] = colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)][k];
  return px;
}

constexpr int LOAD_BYTES = 3145728;

struct Toolkit : ::testing::Test {
  static void SetUpTestSuite() {
    root = new std::string(temp_root::MakeHostRoot("toolkit_test"));
    buffer = new std::vector<uint8_t>(LOAD_BYTES);
    const std::vector<uint8_t> colourPx = Picture(67, 45, 3);
    colour = new std::vector<uint8_t>(tpggen::EncodeJpeg(colourPx.data(), 67 * 3, 67, 45, 85));
    djpeg::WriteFile(*root + "/colour.jpg", *colour);
    djpeg::WriteFile(*root + "/COLOUR.G1", *colour);
    const std::vector<uint8_t> q = Quarters(64, 64);
    djpeg::WriteFile(*root + "/quarters.jpeg", tpggen::EncodeJpeg(q.data(), 64 * 3, 64, 64, 95));
    const std::vector<uint8_t> greyPx = Picture(40, 30, 1);
    djpeg::WriteFile(*root + "/grey.jpg", tpggen::EncodeJpeg(greyPx.data(), 40, 40, 30, 75, 1));
    djpeg::WriteFile(*root + "/junk.jpg", std::vector<uint8_t>(200, 0x55));
    // A header naming a quantisation table the stream never defines: it
    // reads, it does not decode.
    std::vector<uint8_t> broken = *colour;
    const size_t sof = tpggen::FramePosition(broken);
    broken[sof + 10 + 2] = 3;  // first component's table selector
    djpeg::WriteFile(*root + "/undecodable.jpg", broken);
    // A header claiming 1100 x 1000 pixels (3.3 MB decoded) over a stream
    // that holds far fewer: refused before any decoding.
    std::vector<uint8_t> huge = *colour;
    huge[sof + 5] = 1000 >> 8, huge[sof + 6] = 1000 & 0xFF, huge[sof + 7] = 1100 >> 8, huge[sof + 8] = 1100 & 0xFF;
    djpeg::WriteFile(*root + "/huge.jpg", huge);
    tpggen::Options o;
    o.tile = 32;
    djpeg::WriteFile(*root + "/photo.tpg", tpggen::Write(colourPx.data(), 67, 45, o));
    djpeg::WriteFile(*root + "/not.tpg", std::vector<uint8_t>(100, 0));
  }
  void SetUp() override {
    ASSERT_EQ(0, iitInitToolkit(buffer->data(), LOAD_BYTES, 0, nullptr, nullptr, nullptr));
    (void)iitSetInterpolationMethod(ITL_NEAREST);
  }
  void TearDown() override { iitShutdown(); }
  static std::string* root;
  static std::vector<uint8_t>* buffer;
  static std::vector<uint8_t>* colour;
};
std::string* Toolkit::root;
std::vector<uint8_t>* Toolkit::buffer;
std::vector<uint8_t>* Toolkit::colour;

TEST(ToolkitTypes, KindByExtension) {
  const struct {
    const char* path;
    int kind;
  } cases[] = {
      {"/a/B.JPG", 1},    {"x.jpeg", 1},     {"/c/P.g1", 1},        {"/c/P.G2", 2},  {"p.jp2", 2},
      {"a.b.tpg", 3},     {"A.TPG", 3},      {"/a/noextension", 0}, {"/a/dot.", 0},  {"/a/p.png", 0},
      {"", 0},            {nullptr, 0},      {"/a.jpg/x", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
    EXPECT_EQ(c.kind, TypeFromExtension(c.path));
  }
}

TEST_F(Toolkit, FailuresDrawNothing) {
  std::vector<U16> pixels(100 * 80, 0x1234);
  ItlImage image{reinterpret_cast<U8*>(pixels.data()), 100, 80, 2, (unsigned)(pixels.size() * 2)};
  const ItlRect whole{0, 0, 67, 45}, target{0, 0, 50, 40};
  const struct {
    const char* path;
    int status;
  } cases[] = {
      {"/colour.png", IIT_ERR_UNKNOWN_TYPE}, {"/missing.jpg", IIT_ERR_JPEG}, {"/junk.jpg", IIT_ERR_JPEG},
      {"/undecodable.jpg", IIT_ERR_DECODE},  {"/huge.jpg", IIT_ERR_TOO_LARGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.status, iitReadImage(c.path, &image, &whole, &target));
  }
  // Without a load buffer nothing fits.
  iitShutdown();
  EXPECT_EQ(IIT_ERR_TOO_LARGE, iitReadImage("/colour.jpg", &image, &whole, &target));
  for (U16 p : pixels) ASSERT_EQ(0x1234, p);
}

// Clipped to nothing is success; a greyscale photo, which no copy can
// draw, is a failure (not drawn, not reported as drawn).
TEST_F(Toolkit, ClippedToNothingSucceedsGreyFails) {
  std::vector<U16> pixels(100 * 80, 0x1234);
  ItlImage image{reinterpret_cast<U8*>(pixels.data()), 100, 80, 2, (unsigned)(pixels.size() * 2)};
  const ItlRect whole{0, 0, 67, 45}, outside{200, 0, 50, 40}, target{0, 0, 50, 40};
  EXPECT_EQ(0, iitReadImage("/colour.jpg", &image, &whole, &outside));
  EXPECT_EQ(IIT_ERR_DECODE, iitReadImage("/grey.jpg", &image, &whole, &target));
  for (U16 p : pixels) ASSERT_EQ(0x1234, p);
}

// Targets far larger than the image are clipped with their source: the
// image's corner of the photo fills it (rows counted from the top), and the
// caller's rectangles stay as they were.
TEST_F(Toolkit, ClippingKeepsTheRatioAndTheCallersRectangles) {
  std::vector<U16> pixels(100 * 80, 0x1234);
  ItlImage image{reinterpret_cast<U8*>(pixels.data()), 100, 80, 2, (unsigned)(pixels.size() * 2)};
  const ItlRect whole{0, 0, 64, 64}, topLeft{0, 0, 2000, 2000}, bottomRight{-1900, -1920, 2000, 2000};
  EXPECT_EQ(0, iitReadImage("/quarters.jpeg", &image, &whole, &topLeft));
  EXPECT_EQ(0xF800, pixels.front());
  EXPECT_EQ(0xF800, pixels.back());
  EXPECT_EQ(2000, topLeft.width);
  EXPECT_EQ(0, iitReadImage("/quarters.jpeg", &image, &whole, &bottomRight));
  EXPECT_EQ(0xFFFF, pixels.front());
  EXPECT_EQ(0xFFFF, pixels.back());
  EXPECT_EQ(-1900, bottomRight.left);
}

// The reader decodes as djpeg does and copies with the toolkit's method: an
// equal-size copy is the decoded picture whatever the method; a reduction
// follows the method set.
TEST_F(Toolkit, DecodedPixelsAndTheCopyMethod) {
  const djpeg::Picture ref = djpeg::Decode(*colour, 1, *root);
  ASSERT_EQ(67, ref.width);
  ItlImage decoded{const_cast<U8*>(ref.pixels.data()), 67, 45, 3, (unsigned)ref.pixels.size()};
  for (int method : {ITL_NEAREST, ITL_BILINEAR}) {
    SCOPED_TRACE(method);
    (void)iitSetInterpolationMethod(method);
    std::vector<U8> same(67 * 45 * 3, 0);
    ItlImage sameImage{same.data(), 67, 45, 3, (unsigned)same.size()};
    const ItlRect whole{0, 0, 67, 45}, half{0, 0, 33, 22};
    ASSERT_EQ(0, iitReadImage("/COLOUR.G1", &sameImage, &whole, &whole));
    EXPECT_EQ(ref.pixels, same);
    std::vector<U16> got(40 * 30, 0), want(40 * 30, 0);
    ItlImage gotImage{reinterpret_cast<U8*>(got.data()), 40, 30, 2, (unsigned)got.size() * 2};
    ItlImage wantImage{reinterpret_cast<U8*>(want.data()), 40, 30, 2, (unsigned)want.size() * 2};
    ASSERT_EQ(0, iitReadImage("/colour.jpg", &gotImage, &whole, &half));
    (void)itlCopyImage(&decoded, &wantImage, &whole, &half, method);
    EXPECT_EQ(want, got);
  }
  EXPECT_EQ(ITL_BILINEAR, iitSetInterpolationMethod(ITL_NEAREST));
}

TEST_F(Toolkit, Descriptions) {
  ImageInfo info{-1, -1, -1};
  ASSERT_EQ(0, iitGetImageInfo("/colour.jpg", &info));
  EXPECT_EQ(67, info.width);
  EXPECT_EQ(45, info.height);
  EXPECT_EQ(3, info.depth);
  ASSERT_EQ(0, iitGetImageInfo("/grey.jpg", &info));
  EXPECT_EQ(1, info.depth);
  ASSERT_EQ(0, iitGetImageInfo("/photo.tpg", &info));
  EXPECT_EQ(67, info.width);
  EXPECT_EQ(45, info.height);
  EXPECT_EQ(3, info.depth);
  info = ImageInfo{-1, -1, -1};
  EXPECT_EQ(IIT_ERR_UNKNOWN_TYPE, iitGetImageInfo("/colour.bmp", &info));
  EXPECT_EQ(IIT_ERR_FILE, iitGetImageInfo("/missing.jpg", &info));
  EXPECT_EQ(IIT_ERR_DECODE, iitGetImageInfo("/not.tpg", &info));
  EXPECT_EQ(-1, info.width);  // written only on success
}

TEST(ToolkitSettings, ResamplingThresholdIsKeptHalvedAndReportedDoubled) {
  EXPECT_FLOAT_EQ(1.3f, iitSetResamplingThreshold(2.0f));
  EXPECT_FLOAT_EQ(-1.0f, iitSetResamplingThreshold(2.5f));
  EXPECT_FLOAT_EQ(-1.0f, iitSetResamplingThreshold(0.99f));
  EXPECT_FLOAT_EQ(2.0f, iitSetResamplingThreshold(1.0f));
  EXPECT_FLOAT_EQ(1.0f, iitSetResamplingThreshold(1.3f));
}

}  // namespace
