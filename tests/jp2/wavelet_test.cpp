// Wavelet synthesis: every fixture's tile-components synthesised from
// their band buffers equal the reference decoder's pictures (exactly on the
// 5-3 filter, within the bar of each 9-7 path), the rows and columns of
// one sample, and the horizontal synthesis of the filters' examples.
#include <gtest/gtest.h>

#include <cmath>

#include "source/jp2/jp2_bandbuf.h"
#include "source/jp2/jp2_wavelet.h"
#include "tests/jp2/jp2_test_stream.h"

namespace {

// A PGX picture of one component: width, height and its samples.
struct Component {
  int width = 0, height = 0;
  std::vector<int> samples;
};

Component ReadPgx(const std::string& name) {
  const std::vector<U8> b = ReadFixture(name);
  Component p;
  const std::string text(b.begin(), b.begin() + std::min<size_t>(b.size(), 64));
  const size_t end = text.find('\n');
  EXPECT_NE(end, std::string::npos) << name;
  if (end == std::string::npos) return p;
  char order[3] = {}, sign = '+';
  int depth = 0;
  EXPECT_EQ(sscanf(text.c_str(), "PG %2s %c %d %d %d", order, &sign, &depth, &p.width, &p.height), 5);
  const size_t bytes = depth > 8 ? 2 : 1;
  for (size_t i = end + 1; i + bytes <= b.size(); i += bytes) {
    int v = bytes == 2 ? (b[i] << 8 | b[i + 1]) : b[i];
    if (sign == '-' && v >= (1 << (depth - 1))) v -= 1 << depth;
    p.samples.push_back(v);
  }
  return p;
}

// The arithmetic a decode runs on.
enum Path { NARROW, WIDE };

// Decodes every tile of the stream through band buffers and the wavelet
// synthesis, then the colour transform where the tile has it and the level
// shift, rounding and clipping, into one picture per component.
// With reduce r the r highest resolutions are left out.
std::vector<Component> Synthesise(TestDecoder& t, Path path, U32 reduce = 0) {
  JP2_Image* im = t.d->image;
  std::vector<Component> out(im->Csiz);
  const U32 f = 1u << reduce;
  for (U32 c = 0; c < im->Csiz; c++) {
    const U32 dx = im->XRsiz[c], dy = im->YRsiz[c];
    out[c].width = (int)(JP2_Ceil_Div(JP2_Ceil_Div(im->Xsiz, dx), f) - JP2_Ceil_Div(JP2_Ceil_Div(im->XOsiz, dx), f));
    out[c].height = (int)(JP2_Ceil_Div(JP2_Ceil_Div(im->Ysiz, dy), f) - JP2_Ceil_Div(JP2_Ceil_Div(im->YOsiz, dy), f));
    out[c].samples.assign((size_t)out[c].width * out[c].height, -1);
  }
  for (U32 ti = 0; ti < im->numTiles; ti++) {
    JP2_Tile& tile = im->tiles[ti];
    if (!tile.structures) continue;
    EXPECT_EQ(JP2_Dequant_Calculate_Step_Sizes(im, ti), 0);
    for (U32 c = 0; c < im->Csiz; c++) {
      tile.comps[c].wideSamples = path == WIDE;
      tile.comps[c].levelsToDecode = tile.comps[c].levels - reduce;
    }
    EXPECT_EQ(JP2_Tile_Allocate_Band_Buffers(im->tiles, t.mem, im, ti), 0);
    std::vector<JP2_Wavelet_Decomp*> w(im->Csiz, nullptr);
    for (U32 c = 0; c < im->Csiz; c++) EXPECT_EQ(JP2_Wavelet_Decomp_New(&w[c], t.mem, t.d, ti, c), 0);
    U32 height = 0;
    for (U32 c = 0; c < im->Csiz; c++) height = std::max(height, JP2_Wavelet_Decomp_Get_Line_Count(w[c]));
    for (U32 y = 0; y < height; y++) {
      // Each component's line in its real values.
      std::vector<std::vector<double>> lines(im->Csiz);
      for (U32 c = 0; c < im->Csiz; c++) {
        const JP2_Component& k = tile.comps[c];
        if (y >= JP2_Wavelet_Decomp_Get_Line_Count(w[c])) continue;
        void* line = nullptr;
        EXPECT_EQ(JP2_Wavelet_Decomp_Next_Line(w[c], &line), 0);
        const U32 width = JP2_Wavelet_Decomp_Get_Width(w[c]);
        const int P = im->precision[c], G = k.guardBits;
        const double scale = k.transform == 1 ? 1.0 : ldexp(1.0, -(path == WIDE ? 32 - G - P : 13 - G - P));
        for (U32 x = 0; x < width; x++) {
          double v;
          if (path == NARROW)
            v = ((const S16*)line)[x];
          else if (k.transform == 1)
            v = ((const S32*)line)[x];
          else
            v = ((const float*)line)[x];
          lines[c].push_back(v * scale);
        }
      }
      if (tile.mct && im->Csiz >= 3 && !lines[2].empty()) {
        for (size_t x = 0; x < lines[0].size(); x++) {
          double& a = lines[0][x];
          double& b = lines[1][x];
          double& r = lines[2][x];
          if (tile.comps[0].transform == 1) {
            const double g = a - floor((b + r) / 4);
            a = r + g, r = b + g, b = g;
          } else {
            const double yv = a, cb = b, cr = r;
            a = yv + 1.402 * cr, b = yv - 0.34413 * cb - 0.71414 * cr, r = yv + 1.772 * cb;
          }
        }
      }
      for (U32 c = 0; c < im->Csiz; c++) {
        const JP2_Component& k = tile.comps[c];
        const U32 dx = im->XRsiz[c], dy = im->YRsiz[c];
        const int ox = (int)(JP2_Ceil_Div(k.x0, f) - JP2_Ceil_Div(JP2_Ceil_Div(im->XOsiz, dx), f));
        const int oy = (int)(JP2_Ceil_Div(k.y0, f) - JP2_Ceil_Div(JP2_Ceil_Div(im->YOsiz, dy), f));
        const int P = im->precision[c], top = (1 << P) - 1;
        for (size_t x = 0; x < lines[c].size(); x++) {
          const double v = floor(lines[c][x] + (1 << (P - 1)) + (k.transform == 1 ? 0.0 : 0.5));
          out[c].samples[(size_t)(oy + (int)y) * out[c].width + ox + (int)x] = (int)std::clamp(v, 0.0, (double)top);
        }
      }
    }
    for (U32 c = 0; c < im->Csiz; c++) EXPECT_EQ(JP2_Wavelet_Decomp_Delete(&w[c], t.mem), 0);
    EXPECT_EQ(JP2_Tile_Free_Band_Buffers(im->tiles, t.mem, im, ti), 0);
  }
  return out;
}

struct Difference {
  int most = 0;
  size_t wrong = 0;
  double psnr = INFINITY;
};

Difference Compare(const Component& got, const Component& expected) {
  Difference d;
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.height, expected.height);
  if (got.samples.size() != expected.samples.size()) return d.wrong = 1, d.most = 1 << 30, d;
  double squares = 0;
  for (size_t i = 0; i < got.samples.size(); i++) {
    const int e = std::abs(got.samples[i] - expected.samples[i]);
    d.most = std::max(d.most, e), d.wrong += e != 0, squares += (double)e * e;
  }
  if (squares > 0) d.psnr = 10 * log10(255.0 * 255.0 * (double)got.samples.size() / squares);
  return d;
}

// Reversible streams: every order, tiles, tile-parts, offsets, code-block
// shapes, mode switches, layers, subsampling, the colour transform, an ROI,
// a JP2 file; both integer widths, byte for byte.
TEST(Jp2Wavelet, ReversibleStreamsEqualTheReferencePictures) {
  for (const char* name : {"grey_53", "rgb_lrcp", "rgb_rlcp", "rgb_rpcl", "rgb_pcrl", "rgb_cprl", "tiles",
                           "blocks_square", "blocks_wide", "sop_eph", "tileparts_r", "tileparts_l", "tileparts_c",
                           "poc", "modes_1", "modes_63", "offset", "subsampled", "mct0", "roi", "comment", "nl0",
                           "nl0_layers", "edges", "grey_jp2.jp2", "rgb_jp2.jp2"}) {
    const std::string file = strchr(name, '.') ? name : std::string(name) + ".j2k";
    const std::string stem = file.substr(0, file.find('.'));
    for (Path path : {NARROW, WIDE}) {
      SCOPED_TRACE(file + (path == WIDE ? " 32-bit" : " 16-bit"));
      TestDecoder t;
      t.bytes = ReadFixture(file);
      ASSERT_EQ(t.Open(), 0);
      ReadAll(t);
      const std::vector<Component> got = Synthesise(t, path);
      for (size_t c = 0; c < got.size(); c++) {
        const Difference d = Compare(got[c], ReadPgx(stem + ".out_" + std::to_string(c) + ".pgx"));
        EXPECT_EQ(d.wrong, 0u) << "component " << c << ", off by up to " << d.most;
      }
    }
  }
}

// Reduced resolutions, the highest levels left out: the reference decoder's
// reduced pictures, by the same bars.
TEST(Jp2Wavelet, ReducedResolutionsEqualTheReferencePictures) {
  struct Case {
    const char* name;
    U32 reduce;
  } cases[] = {{"grey_53", 1}, {"grey_53", 2}, {"grey_97", 1}, {"grey_97", 2}, {"tiles", 1},
               {"tiles", 2},   {"offset", 1},  {"offset", 2},  {"rgb_lrcp", 1}, {"rgb_lrcp", 2},
               {"edges", 1},   {"edges", 3},   {"subsampled", 1}};
  for (const Case& c : cases)
    for (Path path : {NARROW, WIDE}) {
      SCOPED_TRACE(testing::Message() << c.name << " reduce " << c.reduce << (path == WIDE ? " 32-bit" : " 16-bit"));
      TestDecoder t;
      t.bytes = ReadFixture(std::string(c.name) + ".j2k");
      ASSERT_EQ(t.Open(), 0);
      ReadAll(t);
      const bool reversible = t.d->image->tiles[0].comps[0].transform == 1;
      const std::vector<Component> got = Synthesise(t, path, c.reduce);
      for (size_t k = 0; k < got.size(); k++) {
        const Difference d = Compare(
            got[k], ReadPgx(std::string(c.name) + ".r" + std::to_string(c.reduce) + ".out_" + std::to_string(k) + ".pgx"));
        if (reversible)
          EXPECT_EQ(d.wrong, 0u) << "component " << k << ", off by up to " << d.most;
        else
          EXPECT_LE(d.most, path == WIDE ? 1 : 2) << "component " << k;
      }
    }
}

// Irreversible streams: within 1 per sample in single precision; within 2
// and at least 45 dB in 16-bit fixed point. With an ROI the magnitude is
// compared with 2^s, as for reversible data.
TEST(Jp2Wavelet, IrreversibleStreamsAreWithinTheirPathsBar) {
  for (const char* name : {"grey_97", "mct1", "edges_97", "roi_97"}) {
    for (Path path : {NARROW, WIDE}) {
      SCOPED_TRACE(std::string(name) + (path == WIDE ? " float" : " fixed"));
      TestDecoder t;
      t.bytes = ReadFixture(std::string(name) + ".j2k");
      ASSERT_EQ(t.Open(), 0);
      ReadAll(t);
      const std::vector<Component> got = Synthesise(t, path);
      for (size_t c = 0; c < got.size(); c++) {
        const Difference d = Compare(got[c], ReadPgx(std::string(name) + ".out_" + std::to_string(c) + ".pgx"));
        EXPECT_LE(d.most, path == WIDE ? 1 : 2) << "component " << c;
        if (path == NARROW) EXPECT_GE(d.psnr, 45.0) << "component " << c;
      }
    }
  }
}

// A region narrows every band buffer's window to the lines and columns the
// region needs, with 5 to spare: lines above it are null, and the pictures
// synthesised within the region equal the whole decode's.
TEST(Jp2Wavelet, RegionsDecodeOnlyTheirWindowAndEqualTheWholeDecode) {
  struct Case {
    const char* name;
    U32 x0, y0, x1, y1;  // on the reference grid
  } cases[] = {
      {"blocks_square", 20, 24, 31, 40}, {"blocks_square", 0, 0, 1, 1},   {"grey_97", 12, 9, 13, 10},
      {"offset", 17, 9, 35, 23},         {"tiles", 20, 20, 40, 30},        {"edges_97", 30, 1, 39, 36},
  };
  for (const Case& c : cases)
    for (Path path : {NARROW, WIDE}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << c.x0 << "," << c.y0 << " " << path);
      TestDecoder whole, part;
      whole.bytes = part.bytes = ReadFixture(std::string(c.name) + ".j2k");
      ASSERT_EQ(whole.Open(), 0);
      ASSERT_EQ(part.Open(), 0);
      ReadAll(whole);
      ReadAll(part);
      JP2_Image* im = part.d->image;
      im->rx0 = c.x0, im->ry0 = c.y0, im->rx1 = c.x1, im->ry1 = c.y1;
      const Component a = Synthesise(whole, path)[0], b = Synthesise(part, path)[0];
      size_t wrong = 0, inside = 0;
      for (U32 y = std::max(c.y0, im->YOsiz); y < std::min(c.y1, im->Ysiz); y++)
        for (U32 x = std::max(c.x0, im->XOsiz); x < std::min(c.x1, im->Xsiz); x++) {
          const size_t i = (size_t)(y - im->YOsiz) * a.width + (x - im->XOsiz);
          wrong += a.samples[i] != b.samples[i], inside++;
        }
      EXPECT_GT(inside, 0u);
      EXPECT_EQ(wrong, 0u) << "of " << inside;
    }
  // The highest resolution's LH band (resolution 2) of a 40 x 40 picture with the region's
  // top at row 30: band rows 0 to 9 are above the window.
  TestDecoder t;
  t.bytes = ReadFixture("blocks_square.j2k");
  ASSERT_EQ(t.Open(), 0);
  ReadAll(t);
  JP2_Image* im = t.d->image;
  im->rx0 = 0, im->ry0 = 30, im->rx1 = 40, im->ry1 = 40;
  ASSERT_EQ(JP2_Dequant_Calculate_Step_Sizes(im, 0), 0);
  JP2_Band_Buffer* bb = nullptr;
  ASSERT_EQ(JP2_Band_Buffer_New(&bb, t.mem, im, 0, 0, 2, 1, 1.0f), 0);
  for (int y = 0; y < 20; y++) {
    void* line = &t;
    ASSERT_EQ(JP2_Band_Buffer_Get_Next_Line(bb, t.d, &line), 0);
    EXPECT_EQ(line == nullptr, y < 10) << y;
  }
  EXPECT_EQ(JP2_Band_Buffer_Delete(&bb, t.mem), 0);
}

// One row of two samples, low then high in the row: each path's
// arithmetic at an even and an odd first column.
TEST(Jp2Wavelet, RowsOfTwoSamples) {
  struct Case {
    int reversible, wide;
    double low, high, even0, even1;
  } cases[] = {
      {1, 0, 10, 4, 8, 12},
      {1, 1, 10, 4, 8, 12},
      {0, 0, 100, 10, 75, 87},
      {0, 1, 100, 10, 75.138435, 87.44017},
  };
  for (const Case& c : cases)
    for (U32 q : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << c.reversible << c.wide << " x0 parity " << q);
      union Sample {
        S16 s16;
        S32 s32;
        float f;
      };
      auto set = [&](double v) {
        Sample s{};
        if (!c.wide)
          s.s16 = (S16)v;
        else if (c.reversible)
          s.s32 = (S32)v;
        else
          s.f = (float)v;
        return s;
      };
      auto get = [&](const U8* p) {
        if (!c.wide) return (double)*(const S16*)p;
        if (c.reversible) return (double)*(const S32*)p;
        return (double)*(const float*)p;
      };
      const Sample low = set(c.low), high = set(c.high);
      alignas(4) U8 out[6 * 4] = {};
      const size_t size = c.wide ? 4 : 2;
      alignas(4) U8 scratch[12 * 4];
      JP2_Wavelet_Synthesis_Horizontal(c.reversible, c.wide, q, 2, &low, &high, out + size, scratch);
      const double first = get(out + size), second = get(out + 2 * size);
      EXPECT_FLOAT_EQ((float)first, (float)(q ? c.even1 : c.even0));
      EXPECT_FLOAT_EQ((float)second, (float)(q ? c.even0 : c.even1));
    }
}

// A level one column wide: the low sample at an even column, the high
// sample halved at an odd one (an arithmetic shift: -3 gives -2).
TEST(Jp2Wavelet, OneColumn) {
  const S16 l16 = 7, h16 = -3;
  const S32 l32 = 7, h32 = -3;
  const float lf = 7, hf = -3;
  S16 o16[3];
  S32 o32[3];
  float of[3];
  alignas(4) U8 scratch[10 * 4];
  JP2_Wavelet_Synthesis_Horizontal(1, 0, 0, 1, &l16, &h16, o16 + 1, scratch);
  EXPECT_EQ(o16[1], 7);
  JP2_Wavelet_Synthesis_Horizontal(1, 0, 1, 1, &l16, &h16, o16 + 1, scratch);
  EXPECT_EQ(o16[1], -2);
  JP2_Wavelet_Synthesis_Horizontal(1, 1, 1, 1, &l32, &h32, o32 + 1, scratch);
  EXPECT_EQ(o32[1], -2);
  JP2_Wavelet_Synthesis_Horizontal(0, 0, 1, 1, &l16, &h16, o16 + 1, scratch);
  EXPECT_EQ(o16[1], -2);
  JP2_Wavelet_Synthesis_Horizontal(0, 1, 1, 1, &lf, &hf, of + 1, scratch);
  EXPECT_FLOAT_EQ(of[1], -1.5f);
  JP2_Wavelet_Synthesis_Horizontal(0, 1, 0, 1, &lf, &hf, of + 1, scratch);
  EXPECT_FLOAT_EQ(of[1], 7.0f);
}

}  // namespace
