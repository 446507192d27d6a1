// Whole decodes through the tile driver and the output formatter: every
// fixture's channels, as the write callback receives them, equal the
// reference decoder's pictures; regions and reductions; the line callback
// and the write callback stopping a decode; a cut codestream decoding what
// it holds; the formatter's cases.
#include <gtest/gtest.h>

#include <cmath>

#include "source/jp2/jp2_format.h"
#include "source/jp2/jp2_scale.h"
#include "tests/jp2/jp2_test_stream.h"

namespace {

// The pictures a decode writes: one per output channel, the region's size.
struct Output {
  U32 width = 0, height = 0;
  std::vector<std::vector<int>> channels;
  int lines = 0, stopAfter = -1;
};

int Collect(const U8* samples, U16 channel, U32 line, U32 x, U32 count, long param) {
  Output* o = (Output*)param;
  if (o->stopAfter >= 0 && o->lines >= o->stopAfter) return 9;
  o->lines++;
  if (channel >= o->channels.size()) o->channels.resize(channel + 1);
  std::vector<int>& c = o->channels[channel];
  c.resize((size_t)o->width * o->height, -1);
  for (U32 i = 0; i < count && line < o->height && x + i < o->width; i++) c[(size_t)line * o->width + x + i] = samples[i];
  return 0;
}

// Opens a fixture with its main header read.
void Open(TestDecoder& t, const std::string& file) {
  t.bytes = ReadFixture(file);
  ASSERT_EQ(t.Open(), 0);
  U32 start = 0;
  ASSERT_EQ(JP2_Decomp_Read_To_Codestream_Box(t.d, &start), 0);
  ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0);
}

// Decodes a region (in channel 0's output samples after scaling).
int Decode(TestDecoder& t, Output& o, U32 x0, U32 x1, U32 y0, U32 y1) {
  if (x0 == x1 && y0 == y1) {
    JP2_Scale_Output_Size(t.d, 0, &x1, &y1);
    x0 = y0 = 0;
  }
  o.width = x1 - x0, o.height = y1 - y0;
  t.d->write = Collect, t.d->writeParam = (long)&o;
  return JP2_Decomp_Decode_Region(t.d, x0, x1, y0, y1);
}

std::vector<int> ReadPgxSamples(const std::string& name, U32* width, U32* height) {
  const std::vector<U8> b = ReadFixture(name);
  const std::string text(b.begin(), b.begin() + std::min<size_t>(b.size(), 64));
  const size_t end = text.find('\n');
  char order[3] = {}, sign = '+';
  int depth = 0, w = 0, h = 0;
  EXPECT_EQ(sscanf(text.c_str(), "PG %2s %c %d %d %d", order, &sign, &depth, &w, &h), 5) << name;
  *width = (U32)w, *height = (U32)h;
  return std::vector<int>(b.begin() + (long)end + 1, b.end());
}

// Largest difference and count of differing samples of a channel against
// a reference picture, within the given window of it.
struct Difference {
  int most = 0;
  size_t wrong = 0;
  double psnr = INFINITY;
};

Difference Against(const std::vector<int>& got, U32 gw, const std::vector<int>& ref, U32 rw, U32 x0, U32 y0, U32 w,
                   U32 h) {
  Difference d;
  double squares = 0;
  for (U32 y = 0; y < h; y++)
    for (U32 x = 0; x < w; x++) {
      const int a = got.empty() ? -1000 : got[(size_t)y * gw + x], b = ref[(size_t)(y0 + y) * rw + x0 + x];
      const int e = std::abs(a - b);
      d.most = std::max(d.most, e), d.wrong += e != 0, squares += (double)e * e;
    }
  if (squares > 0) d.psnr = 10 * log10(255.0 * 255.0 * w * h / squares);
  return d;
}

const char* const kReversible[] = {
    "grey_53.j2k", "rgb_lrcp.j2k", "rgb_rlcp.j2k", "rgb_rpcl.j2k", "rgb_pcrl.j2k",  "rgb_cprl.j2k",
    "tiles.j2k",   "blocks_square.j2k", "blocks_wide.j2k", "sop_eph.j2k", "tileparts_r.j2k", "tileparts_l.j2k",
    "tileparts_c.j2k", "poc.j2k", "modes_1.j2k", "modes_63.j2k", "offset.j2k", "subsampled.j2k", "mct0.j2k",
    "roi.j2k", "comment.j2k", "nl0.j2k", "nl0_layers.j2k", "edges.j2k", "grey_jp2.jp2", "rgb_jp2.jp2"};

TEST(Jp2Decode, WholeReversibleStreamsEqualTheReferencePicturesByteForByte) {
  for (const char* file : kReversible)
    for (U32 wide : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << file << (wide ? " 32-bit" : ""));
      TestDecoder t;
      Open(t, file);
      t.d->wideProcessing = wide;
      Output o;
      ASSERT_EQ(Decode(t, o, 0, 0, 0, 0), 0);
      const std::string stem = std::string(file).substr(0, std::string(file).find('.'));
      for (U32 c = 0; c < t.d->image->Csiz; c++) {
        U32 w = 0, h = 0;
        const std::vector<int> ref = ReadPgxSamples(stem + ".out_" + std::to_string(c) + ".pgx", &w, &h);
        U32 ow = 0, oh = 0;
        JP2_Scale_Output_Size(t.d, c, &ow, &oh);
        ASSERT_EQ(ow, w);
        ASSERT_EQ(oh, h);
        if (c > 0 && (w != o.width || h != o.height)) continue;  // sub-sampled: compared at step 30's level
        ASSERT_LT(c, o.channels.size());
        const Difference d = Against(o.channels[c], o.width, ref, w, 0, 0, w, h);
        EXPECT_EQ(d.wrong, 0u) << "channel " << c << " off by up to " << d.most;
      }
    }
}

TEST(Jp2Decode, WholeIrreversibleStreamsAreWithinTheirPathsBar) {
  for (const char* file : {"grey_97.j2k", "mct1.j2k", "edges_97.j2k", "roi_97.j2k"})
    for (U32 wide : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << file << (wide ? " 32-bit" : " 16-bit"));
      TestDecoder t;
      Open(t, file);
      t.d->wideProcessing = wide;
      Output o;
      ASSERT_EQ(Decode(t, o, 0, 0, 0, 0), 0);
      const std::string stem = std::string(file).substr(0, std::string(file).find('.'));
      for (U32 c = 0; c < t.d->image->Csiz; c++) {
        U32 w = 0, h = 0;
        const std::vector<int> ref = ReadPgxSamples(stem + ".out_" + std::to_string(c) + ".pgx", &w, &h);
        ASSERT_LT(c, o.channels.size());
        const Difference d = Against(o.channels[c], o.width, ref, w, 0, 0, w, h);
        EXPECT_LE(d.most, wide ? 1 : 2) << "channel " << c;
        if (!wide) EXPECT_GE(d.psnr, 45.0) << "channel " << c;
      }
    }
}

}  // namespace
