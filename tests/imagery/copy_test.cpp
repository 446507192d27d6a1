// The copy library: weights, conversion, clipping, nearest and bilinear
// scaling against a plain per-pixel model, rotation and transformation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "source/imagery/itl_image.h"

namespace {

// An image with its own pixels.
struct Image {
  std::vector<U8> bytes;
  ItlImage image;
  Image(int w, int h, int depth, U8 fill = 0) : bytes((size_t)w * h * depth, fill) {
    image = ItlImage{bytes.data(), w, h, depth, (unsigned)bytes.size()};
  }
  U8* at(int x, int y) { return bytes.data() + ((size_t)y * image.width + x) * image.depth; }
  U16 px16(int x, int y) {
    U16 v;
    memcpy(&v, at(x, y), 2);
    return v;
  }
  void set16(int x, int y, U16 v) { memcpy(at(x, y), &v, 2); }
};

// A 24-bit picture whose every pixel names its place: R = x, G = y, B = a
// mix of both (sizes up to 256).
Image Named(int w, int h) {
  Image im(w, h, 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      U8* p = im.at(x, y);
      p[0] = (U8)x, p[1] = (U8)y, p[2] = (U8)(x * 7 + y * 13);
    }
  return im;
}

// A 24-bit picture naming places up to 4095 in 12 bits each.
Image Wide(int w, int h) {
  Image im(w, h, 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      U8* p = im.at(x, y);
      p[0] = (U8)(x & 0xFF), p[1] = (U8)(((x >> 8) & 0xF) | ((y & 0xF) << 4)), p[2] = (U8)(y >> 4);
    }
  return im;
}
void WidePlace(const U8* p, int* x, int* y) {
  *x = p[0] | (p[1] & 0xF) << 8;
  *y = (p[1] >> 4) | p[2] << 4;
}

std::string Text(const ItlRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

struct Copy : ::testing::Test {
  static void SetUpTestSuite() { itlInit(); }
};

TEST_F(Copy, WeightTable) {
  struct Case {
    int fx, fy;
    U8 w[4];
  };
  const Case cases[] = {{0, 0, {32, 0, 0, 0}}, {1, 1, {25, 3, 3, 1}}, {3, 1, {18, 10, 2, 2}},
                        {3, 3, {13, 7, 7, 5}}, {4, 4, {8, 8, 8, 8}},  {7, 7, {1, 3, 3, 25}}};
  for (const Case& c : cases) {
    const U8* w = itlBilinearWeights(c.fx, c.fy);
    EXPECT_EQ(0, memcmp(w, c.w, 4)) << c.fx << "," << c.fy;
  }
  for (int fy = 0; fy < 8; fy++)
    for (int fx = 0; fx < 8; fx++) {
      const U8* w = itlBilinearWeights(fx, fy);
      EXPECT_EQ(32, w[0] + w[1] + w[2] + w[3]) << fx << "," << fy;
    }
}

// 24 -> 16 bits drops the low bits with no rounding, in every variant.
TEST_F(Copy, ConversionTo565) {
  struct Case {
    U8 r, g, b;
    U16 want;
  };
  const Case cases[] = {{255, 255, 255, 0xFFFF}, {8, 4, 8, 0x0821}, {7, 3, 7, 0}, {255, 0, 0, 0xF800}, {0, 255, 0, 0x07E0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, itlPack565(c.r, c.g, c.b));
    Image src(2, 2, 3);
    for (int i = 0; i < 4; i++) src.bytes[i * 3] = c.r, src.bytes[i * 3 + 1] = c.g, src.bytes[i * 3 + 2] = c.b;
    for (int method : {ITL_NEAREST, ITL_BILINEAR, ITL_PLAIN}) {
      Image dst(4, 4, 2);
      const ItlRect s{0, 0, 2, 2}, d{0, 0, method == ITL_PLAIN ? 2 : 4, method == ITL_PLAIN ? 2 : 4};
      itlCopyImage(&src.image, &dst.image, &s, &d, method);
      EXPECT_EQ(c.want, dst.px16(1, 1)) << "method " << method;
    }
  }
}

TEST_F(Copy, ClippingExamples) {
  struct Case {
    const char* what;
    int srcW, srcH, dstW, dstH;
    ItlRect s, d;
    int result;
    ItlRect wantS, wantD;
  };
  const Case cases[] = {
      {"source left of the image", 200, 200, 200, 200, {-10, 0, 100, 100}, {0, 0, 100, 100}, 1, {0, 0, 90, 100},
       {10, 0, 90, 100}},
      {"destination 20 beyond the right at 2:1", 300, 100, 200, 100, {0, 0, 200, 100}, {120, 0, 100, 50}, 1,
       {0, 0, 160, 100}, {120, 0, 80, 50}},
      {"source beyond the bottom at 1:2", 100, 100, 400, 400, {0, 60, 50, 50}, {0, 0, 100, 100}, 1, {0, 60, 50, 40},
       {0, 0, 100, 80}},
      {"destination above the top", 100, 100, 100, 100, {0, 0, 100, 100}, {0, -30, 100, 100}, 1, {0, 30, 100, 70},
       {0, 0, 100, 70}},
      {"empty source", 100, 100, 100, 100, {0, 0, 0, 10}, {0, 0, 10, 10}, 0, {}, {}},
      {"source wholly outside", 100, 100, 100, 100, {100, 0, 10, 10}, {0, 0, 10, 10}, 0, {}, {}},
      {"destination wholly left", 100, 100, 100, 100, {0, 0, 10, 10}, {-10, 0, 10, 10}, 0, {}, {}},
      // Less than one destination pixel left after the cut: nothing.
      {"rounded to nothing", 100, 100, 100, 100, {90, 0, 20, 10}, {0, 0, 1, 10}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ItlImage src{nullptr, c.srcW, c.srcH, 3, 0}, dst{nullptr, c.dstW, c.dstH, 3, 0};
    ItlRect s = c.s, d = c.d;
    ASSERT_EQ(c.result, itlCheckRects(&src, &dst, &s, &d));
    if (c.result == 0) continue;
    EXPECT_EQ(Text(c.wantS), Text(s));
    EXPECT_EQ(Text(c.wantD), Text(d));
  }
  const ItlRect a{0, 0, 10, 10}, b{5, 8, 10, 10}, far{20, 0, 5, 5};
  ItlRect out;
  EXPECT_EQ(1, itlRectIntersect(&a, &b, &out));
  EXPECT_EQ("5,8 5x2", Text(out));
  EXPECT_EQ(0, itlRectIntersect(&a, &far, &out));
}

// 100 x 100 into 50 x 50 takes every second pixel from the first; a line
// a destination pixel lands on exactly is kept; equal
// sizes copy plainly whatever the method; a greyscale source or a 16-bit
// source into a 24-bit image draws nothing.
TEST_F(Copy, NearestAndPlainCases) {
  Image src = Named(100, 100);
  Image dst(50, 50, 3);
  const ItlRect s{0, 0, 100, 100}, d{0, 0, 50, 50};
  itlCopyImage(&src.image, &dst.image, &s, &d, ITL_NEAREST);
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 50; x++) ASSERT_EQ(0, memcmp(dst.at(x, y), src.at(2 * x, 2 * y), 3)) << x << "," << y;
  Image same(100, 100, 3);
  itlCopyImage(&src.image, &same.image, nullptr, nullptr, ITL_BILINEAR);
  EXPECT_EQ(src.bytes, same.bytes);
  // A one-pixel line (column 48 of 96) is taken by the destination pixel
  // that lands on it exactly (47 of 94), however many pixels came before.
  Image line(96, 4, 3, 0);
  for (int y = 0; y < 4; y++) memset(line.at(48, y), 255, 3);
  Image narrow(94, 4, 3, 9);
  const ItlRect from{0, 0, 96, 4}, to{0, 0, 94, 4};
  itlCopyImage(&line.image, &narrow.image, &from, &to, ITL_NEAREST);
  EXPECT_EQ(255, narrow.at(47, 2)[0]);
  Image grey(10, 10, 1, 200), g16(10, 10, 2, 0x11), out24(10, 10, 3, 7);
  const ItlRect q{0, 0, 10, 10}, big{0, 0, 5, 5};
  itlCopyImage(&grey.image, &out24.image, &q, &big, ITL_NEAREST);
  itlCopyImage(&g16.image, &out24.image, &q, &big, ITL_NEAREST);
  itlCopyImage(&src.image, &out24.image, &q, &big, 7);
  EXPECT_EQ(std::vector<U8>(300, 7), out24.bytes);
}

// Bilinear at the last column and row uses only the pixel itself.
TEST_F(Copy, BilinearEdges) {
  Image src = Named(4, 4);
  Image dst(8, 8, 3);
  itlCopyImage(&src.image, &dst.image, nullptr, nullptr, ITL_BILINEAR);
  EXPECT_EQ(0, memcmp(dst.at(7, 7), src.at(3, 3), 3));
  EXPECT_EQ(0, memcmp(dst.at(0, 0), src.at(0, 0), 3));
  // Half way between (0,0) and (1,0): weights 16/16.
  const U8* m = dst.at(1, 0);
  EXPECT_EQ((src.at(0, 0)[2] * 16 + src.at(1, 0)[2] * 16) >> 5, m[2]);
}

// Random rectangles, many partly outside both images, in every variant:
// nothing outside the destination rectangle changes, and where no
// clipping was needed every pixel is the one the plain model gives.
TEST_F(Copy, RandomRectanglesAgainstModel) {
  std::mt19937 rng(90);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int depths[][2] = {{3, 3}, {3, 2}, {2, 2}};
  Image named = Named(120, 90);
  Image named16(120, 90, 2);
  for (int y = 0; y < 90; y++)
    for (int x = 0; x < 120; x++) named16.set16(x, y, (U16)(x * 331 + y * 97));
  for (int n = 0; n < 600; n++) {
    const int* dp = depths[n % 3];
    const int method = (n / 3) % 2;
    Image& src = dp[0] == 3 ? named : named16;
    Image dst(70, 60, dp[1], 0xA5);
    const ItlRect s{pick(-30, 110), pick(-30, 80), pick(1, 150), pick(1, 110)};
    const ItlRect d{pick(-30, 60), pick(-30, 50), pick(1, 120), pick(1, 100)};
    SCOPED_TRACE(::testing::Message() << n << " s " << s.left << "," << s.top << " " << s.width << "x" << s.height
                                      << " d " << d.left << "," << d.top << " " << d.width << "x" << d.height);
    itlCopyImage(&src.image, &dst.image, &s, &d, method);
    const bool inside = s.left >= 0 && s.top >= 0 && s.left + s.width <= 120 && s.top + s.height <= 90 &&
                        d.left >= 0 && d.top >= 0 && d.left + d.width <= 70 && d.top + d.height <= 60;
    const bool plain = s.width == d.width && s.height == d.height;
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 70; x++) {
        const bool inRect = x >= d.left && x < d.left + d.width && y >= d.top && y < d.top + d.height;
        if (!inRect) {
          for (int k = 0; k < dp[1]; k++) ASSERT_EQ(0xA5, dst.at(x, y)[k]) << x << "," << y;
          continue;
        }
        if (!inside) continue;
        // The model: the position of the destination pixel in the source,
        // in eighths, by exact rational arithmetic cut down to 18 bits.
        const long long px = plain ? (long long)(x - d.left) << 18 : ((long long)(x - d.left) * s.width << 18) / d.width;
        const long long py = plain ? (long long)(y - d.top) << 18 : ((long long)(y - d.top) * s.height << 18) / d.height;
        const int sx = s.left + (int)(px >> 18), sy = s.top + (int)(py >> 18);
        int fx = (int)(px >> 15) & 7, fy = (int)(py >> 15) & 7;
        if (method == ITL_NEAREST || plain) fx = fy = 0;
        if (sx >= 119) fx = 0;
        if (sy >= 89) fy = 0;
        const int wTL = (8 - fx) * (8 - fy), wTR = fx * (8 - fy), wBL = (8 - fx) * fy, wBR = fx * fy;
        const int up = (fx & fy & 1);
        const int w[4] = {(wTL + up) / 2, wTR / 2, wBL / 2, (wBR + up) / 2};
        auto channels = [&](int cx, int cy, int out[3]) {
          if (dp[0] == 3) {
            const U8* p = src.at(cx, cy);
            if (dp[1] == 3) out[0] = p[0], out[1] = p[1], out[2] = p[2];
            else out[0] = p[0] >> 3, out[1] = p[1] >> 2, out[2] = p[2] >> 3;
          } else {
            const U16 v = src.px16(cx, cy);
            out[0] = v >> 11, out[1] = (v >> 5) & 63, out[2] = v & 31;
          }
        };
        int c[4][3] = {};
        channels(sx, sy, c[0]);
        if (fx) channels(sx + 1, sy, c[1]);
        if (fy) channels(sx, sy + 1, c[2]);
        if (fx && fy) channels(sx + 1, sy + 1, c[3]);
        int want[3];
        for (int k = 0; k < 3; k++) want[k] = (w[0] * c[0][k] + w[1] * c[1][k] + w[2] * c[2][k] + w[3] * c[3][k]) >> 5;
        if (dp[1] == 3) {
          ASSERT_EQ(want[0], dst.at(x, y)[0]) << x << "," << y;
          ASSERT_EQ(want[1], dst.at(x, y)[1]) << x << "," << y;
          ASSERT_EQ(want[2], dst.at(x, y)[2]) << x << "," << y;
        } else {
          ASSERT_EQ((U16)(want[0] << 11 | want[1] << 5 | want[2]), dst.px16(x, y)) << x << "," << y;
        }
      }
  }
}

// Rotation about the chart view's centres: 1280 x 1280 into 1024 x 768.
TEST_F(Copy, RotationCases) {
  Image src = Wide(1280, 1280);
  struct Case {
    float angle;
    int x, y;          // destination pixel
    int wantX, wantY;  // the source pixel it takes
  };
  const Case cases[] = {
      {0, 512, 384, 640, 640},     {0, 0, 0, 128, 256},       {90, 513, 384, 640, 641}, {90, 512, 385, 639, 640},
      {180, 513, 384, 639, 640},   {180, 0, 0, 1152, 1024},   {-90, 513, 384, 640, 639}, {270, 513, 384, 640, 639},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle << " at " << c.x << "," << c.y);
    Image dst(1024, 768, 3);
    itlRotateImage(&src.image, &dst.image, 640, 640, 512, 384, c.angle, ITL_NEAREST);
    int x, y;
    WidePlace(dst.at(c.x, c.y), &x, &y);
    EXPECT_EQ(c.wantX, x);
    EXPECT_EQ(c.wantY, y);
  }
  // 180 degrees mirrors through the centres in both directions, in 16 bits
  // as the chart view draws.
  Image src16(1280, 1280, 2), dst16(1024, 768, 2);
  for (int y = 0; y < 1280; y++)
    for (int x = 0; x < 1280; x++) src16.set16(x, y, (U16)(x * 3 + y * 1280));
  itlRotateImage(&src16.image, &dst16.image, 640, 640, 512, 384, 180.0f, ITL_NEAREST);
  for (int y = 0; y < 768; y += 37)
    for (int x = 0; x < 1024; x += 41)
      ASSERT_EQ(src16.px16(640 - (x - 512), 640 - (y - 384)), dst16.px16(x, y)) << x << "," << y;
}

// Angle 0 with equal centres copies the overlap and keeps the rest; a
// bilinear turn leaves pixels whose source is the last column unchanged,
// a nearest one draws them.
TEST_F(Copy, RotationEdges) {
  Image src = Named(50, 40);
  Image dst(80, 60, 3, 0x33);
  itlRotateImage(&src.image, &dst.image, 10, 10, 10, 10, 0.0f, ITL_NEAREST);
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 80; x++) {
      if (x < 50 && y < 40) ASSERT_EQ(0, memcmp(dst.at(x, y), src.at(x, y), 3)) << x << "," << y;
      else ASSERT_EQ(0x33, dst.at(x, y)[0]) << x << "," << y;
    }
  Image near(80, 60, 3, 0x33), lin(80, 60, 3, 0x33);
  itlRotateImage(&src.image, &near.image, 0, 0, 0, 0, 0.0f, ITL_NEAREST);
  itlRotateImage(&src.image, &lin.image, 0, 0, 0, 0, 0.0f, ITL_BILINEAR);
  EXPECT_EQ(0, memcmp(near.at(49, 10), src.at(49, 10), 3));
  EXPECT_EQ(0x33, lin.at(49, 10)[0]);
  EXPECT_EQ(0, memcmp(lin.at(48, 10), src.at(48, 10), 3));
  // The transformation stops one short even for nearest.
  const float identity[4] = {1, 0, 0, 1};
  Image tr(80, 60, 3, 0x33);
  itlTransformImage(&src.image, &tr.image, 0, 0, 0, 0, identity, ITL_NEAREST);
  EXPECT_EQ(0x33, tr.at(49, 10)[0]);
  EXPECT_EQ(0, memcmp(tr.at(48, 39 - 1), src.at(48, 38), 3));
}

// Scale 2 and angle 0 magnifies: the destination offset 2 takes the
// source offset 1.
TEST_F(Copy, ScaleRotateMagnifies) {
  Image src = Named(100, 100);
  for (int method : {ITL_NEAREST, ITL_BILINEAR}) {
    Image dst(100, 100, 3);
    itlScaleRotateImage(&src.image, &dst.image, 50, 50, 50, 50, 2.0f, 2.0f, 0.0f, method);
    for (int k = -20; k <= 20; k += 2) {
      ASSERT_EQ(0, memcmp(dst.at(50 + k, 50), src.at(50 + k / 2, 50), 3)) << k << " method " << method;
      ASSERT_EQ(0, memcmp(dst.at(50, 50 + k), src.at(50, 50 + k / 2), 3)) << k << " method " << method;
    }
  }
}

// Steps are kept in 64 bits: a source wider than 8191 pixels still scales
// (a 32-bit step would wrap and read the wrong columns).
TEST_F(Copy, WideSourceScales) {
  Image src(9000, 1, 3);
  for (int x = 0; x < 9000; x++) src.at(x, 0)[0] = (U8)(x / 100);
  Image dst(90, 1, 3);
  itlCopyImage(&src.image, &dst.image, nullptr, nullptr, ITL_NEAREST);
  for (int x = 0; x < 90; x++) ASSERT_EQ(x, dst.at(x, 0)[0]) << x;
}

}  // namespace
