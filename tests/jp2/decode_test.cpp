// Whole decodes through the tile driver and the output formatter: every
// fixture's channels, as the write callback receives them, equal the
// reference decoder's pictures; regions and reductions; the line callback
// and the write callback stopping a decode; a cut codestream decoding what
// it holds; the formatter's cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

// Opens a codestream with its main header read.
void OpenBytes(TestDecoder& t, std::vector<U8> bytes) {
  t.bytes = std::move(bytes);
  ASSERT_EQ(t.Open(), 0);
  U32 start = 0;
  ASSERT_EQ(JP2_Decomp_Read_To_Codestream_Box(t.d, &start), 0);
  ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0);
  ASSERT_EQ(JP2_Format_Allocate_Main_Memory(t.d), 0);
}

// Opens a fixture with its main header read.
void Open(TestDecoder& t, const std::string& file) { OpenBytes(t, ReadFixture(file)); }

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

// Decodes file whole, in 16- or 32-bit lines, and hands each channel with
// the reference decoder's picture of it to check.
using CHANNEL_CHECK =
    std::function<void(TestDecoder& t, const Output& o, U32 c, const std::vector<int>& ref, U32 w, U32 h)>;
void WholeDecodeAgainstReference(const char* file, U32 wide, const CHANNEL_CHECK& check) {
  TestDecoder t;
  Open(t, file);
  t.d->wideProcessing = wide;
  Output o;
  ASSERT_EQ(Decode(t, o, 0, 0, 0, 0), 0);
  const std::string stem = std::string(file).substr(0, std::string(file).find('.'));
  for (U32 c = 0; c < t.d->image->Csiz; c++) {
    U32 w = 0, h = 0;
    const std::vector<int> ref = ReadPgxSamples(stem + ".out_" + std::to_string(c) + ".pgx", &w, &h);
    check(t, o, c, ref, w, h);
  }
}

TEST(Jp2Decode, WholeReversibleStreamsEqualTheReferencePicturesByteForByte) {
  for (const char* file : kReversible)
    for (U32 wide : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << file << (wide ? " 32-bit" : ""));
      WholeDecodeAgainstReference(file, wide, [](TestDecoder& t, const Output& o, U32 c, const std::vector<int>& ref,
                                                 U32 w, U32 h) {
        U32 ow = 0, oh = 0;
        JP2_Scale_Output_Size(t.d, c, &ow, &oh);
        ASSERT_EQ(ow, w);
        ASSERT_EQ(oh, h);
        if (c > 0 && (w != o.width || h != o.height)) return;  // sub-sampled: compared at step 30's level
        ASSERT_LT(c, o.channels.size());
        const Difference d = Against(o.channels[c], o.width, ref, w, 0, 0, w, h);
        EXPECT_EQ(d.wrong, 0u) << "channel " << c << " off by up to " << d.most;
      });
    }
}

TEST(Jp2Decode, WholeIrreversibleStreamsAreWithinTheirPathsBar) {
  for (const char* file : {"grey_97.j2k", "mct1.j2k", "edges_97.j2k", "roi_97.j2k"})
    for (U32 wide : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << file << (wide ? " 32-bit" : " 16-bit"));
      WholeDecodeAgainstReference(file, wide, [wide](TestDecoder&, const Output& o, U32 c, const std::vector<int>& ref,
                                                     U32 w, U32 h) {
        ASSERT_LT(c, o.channels.size());
        const Difference d = Against(o.channels[c], o.width, ref, w, 0, 0, w, h);
        EXPECT_LE(d.most, wide ? 1 : 2) << "channel " << c;
        if (!wide) EXPECT_GE(d.psnr, 45.0) << "channel " << c;
      });
    }
}

// Regions (corners, one pixel, across tiles, past the edge) at reductions
// by levels: the reference decoder's pictures of the same area on the
// reference grid, and a crop of our own whole decode at the same reduction.
TEST(Jp2Decode, RegionsEqualTheReferenceAndACropOfTheWholeDecode) {
  struct Case {
    const char* name;
    U32 reduce;  // levels left out
    U32 x0, y0, x1, y1;  // reference grid, as the reference decoder takes them
    bool reference;      // whether it has a reference picture
  } cases[] = {
      {"grey_53", 0, 0, 0, 5, 4, true},       {"grey_53", 0, 16, 10, 17, 11, true},
      {"grey_53", 1, 20, 12, 33, 21, true},   {"tiles", 0, 15, 17, 40, 30, true},
      {"tiles", 1, 15, 17, 40, 30, true},     {"tiles", 2, 15, 17, 40, 30, true},
      {"offset", 1, 17, 9, 35, 23, true},     {"rgb_lrcp", 1, 3, 5, 30, 20, true},
      {"grey_97", 1, 10, 5, 30, 20, true},    {"edges", 2, 2, 2, 37, 20, true},
      {"grey_53", 0, 30, 18, 99, 99, false},  {"tiles", 2, 0, 0, 999, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " reduce " << c.reduce << " " << c.x0 << "," << c.y0 << "," << c.x1
                                    << "," << c.y1);
    const std::string file = std::string(c.name) + ".j2k";
    const U32 f = 1u << c.reduce;
    TestDecoder whole, part;
    Open(whole, file);
    Open(part, file);
    for (TestDecoder* t : {&whole, &part}) t->d->scale.reduce = f, t->d->scale.noScaling = f == 1;
    const JP2_Image* im = part.d->image;
    // The request in channel 0's samples after the reduction.
    auto at = [f](U32 v, U32 origin) {
      const U32 a = JP2_Ceil_Div(v, f), b = JP2_Ceil_Div(origin, f);
      return a > b ? a - b : 0;
    };
    const U32 x0 = at(c.x0, im->XOsiz), x1 = at(c.x1, im->XOsiz), y0 = at(c.y0, im->YOsiz), y1 = at(c.y1, im->YOsiz);
    Output all, o;
    ASSERT_EQ(Decode(whole, all, 0, 0, 0, 0), 0);
    ASSERT_EQ(Decode(part, o, x0, x1, y0, y1), 0);
    const U32* r = im->region[0];
    const U32 w = r[1] - r[0], h = r[3] - r[2];
    ASSERT_GT(w * h, 0u);
    for (U32 k = 0; k < im->Csiz; k++) {
      ASSERT_LT(k, o.channels.size());
      const Difference crop = Against(o.channels[k], o.width, all.channels[k], all.width, r[0], r[2], w, h);
      EXPECT_EQ(crop.wrong, 0u) << "channel " << k << " against the whole decode";
      if (!c.reference) continue;
      U32 rw = 0, rh = 0;
      const std::vector<int> ref = ReadPgxSamples(std::string(c.name) + ".r" + std::to_string(c.reduce) + ".d" +
                                                      std::to_string(c.x0) + "_" + std::to_string(c.y0) + "_" +
                                                      std::to_string(c.x1) + "_" + std::to_string(c.y1) + ".out_" +
                                                      std::to_string(k) + ".pgx",
                                                  &rw, &rh);
      ASSERT_EQ(rw, w);
      ASSERT_EQ(rh, h);
      const Difference d = Against(o.channels[k], o.width, ref, rw, 0, 0, w, h);
      if (im->tiles[0].comps[k].transform == 1)
        EXPECT_EQ(d.wrong, 0u) << "channel " << k << " off by up to " << d.most;
      else
        EXPECT_LE(d.most, 2) << "channel " << k;
    }
  }
}

// Signed components: no level shift, clipped to the signed range, packed
// as two's complement bytes.
TEST(Jp2Decode, SignedComponents) {
  for (const char* name : {"signed_53", "signed_97"})
    for (U32 wide : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << name << (wide ? " 32-bit" : " 16-bit"));
      TestDecoder t;
      Open(t, std::string(name) + ".j2k");
      t.d->wideProcessing = wide;
      Output o;
      ASSERT_EQ(Decode(t, o, 0, 0, 0, 0), 0);
      U32 w = 0, h = 0;
      std::vector<int> ref = ReadPgxSamples(std::string(name) + ".out_0.pgx", &w, &h);
      ASSERT_EQ(o.channels.size(), 1u);
      std::vector<int> got = o.channels[0];
      for (int& v : ref) v = (S8)v;
      for (int& v : got) v = (S8)v;
      const Difference d = Against(got, o.width, ref, w, 0, 0, w, h);
      EXPECT_LE(d.most, name == std::string("signed_53") ? 0 : wide ? 1 : 2);
    }
}

// The formatter's cases: level shift, rounding and clipping on each path,
// and packing by precision in either byte order.
TEST(Jp2Decode, FormatterCases) {
  struct Case {
    int reversible, wide;
    U8 precision;
    U32 guard;
    std::vector<double> in;
    std::vector<S32> out;
  } cases[] = {
      {1, 0, 8, 2, {-128, 0, 127, 200}, {0, 128, 255, 255}},
      {1, 1, 12, 2, {-2048, 2047, 5000, -9000}, {0, 4095, 4095, 0}},
      {0, 0, 8, 2, {12, -12, -1100, 1100}, {130, 127, 0, 255}},           // F = 3: 1.5 rounds up
      {0, 1, 8, 2, {1.5 * 4194304, -1.5 * 4194304, 200 * 4194304.0}, {130, 127, 255}},  // F = 22
      {1, 0, 248, 2, {-200, -5, 100, 200}, {-128, -5, 100, 127}},          // signed 8-bit
      {0, 0, 16, 2, {-1, 1, 2000}, {32736, 32800, 65535}},                // F = -5: times 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reversible << c.wide << " precision " << (int)c.precision);
    std::vector<S32> in(c.in.size()), out(c.in.size());
    for (size_t i = 0; i < c.in.size(); i++) {
      if (c.wide && !c.reversible) {
        const float f = (float)c.in[i];
        memcpy(&in[i], &f, 4);
      } else {
        in[i] = (S32)c.in[i];
      }
    }
    JP2_Format_Level_Shift(in.data(), out.data(), (U32)in.size(), c.reversible, c.wide, c.precision, c.guard);
    EXPECT_EQ(out, c.out);
  }
  const S32 values[2] = {0xABC, 0x123};
  U8 packed[4];
  JP2_Format_Pack(values, packed, 2, 12, 1);
  EXPECT_EQ(std::vector<U8>(packed, packed + 4), (std::vector<U8>{0x0A, 0xBC, 0x01, 0x23}));
  JP2_Format_Pack(values, packed, 2, 12, 0);
  EXPECT_EQ(std::vector<U8>(packed, packed + 4), (std::vector<U8>{0xBC, 0x0A, 0x23, 0x01}));
}

int StopAtOnce(long, U32, U32) { return 1; }

// A decode with nowhere to write its lines, or no lines to work in, is
// refused before anything is read or allocated.
TEST(Jp2Decode, ADecodeWithoutAWriteCallbackIsRefused) {
  TestDecoder t;
  Open(t, "grey_53.j2k");
  const long before = t.alloc.requests;
  EXPECT_EQ(JP2_Decomp_Decode_Region(t.d, 0, 0, 0, 0), JP2_ERR_NULL_POINTER);
  EXPECT_EQ(t.alloc.requests, before);
  // Nor is a decoder without the formatter's working lines (a handle gets
  // them as it starts).
  TestDecoder bare;
  bare.bytes = ReadFixture("grey_53.j2k");
  ASSERT_EQ(bare.Open(), 0);
  U32 start = 0;
  ASSERT_EQ(JP2_Codestream_Read_Main_Header(bare.d, &start), 0);
  std::vector<U32> lines;
  bare.d->write = AppendLine, bare.d->writeParam = (long)&lines;
  const long made = bare.alloc.requests;
  EXPECT_EQ(JP2_Decomp_Decode_Region(bare.d, 0, 0, 0, 0), JP2_ERR_BAD_HANDLE);
  EXPECT_EQ(bare.alloc.requests, made);
  EXPECT_TRUE(lines.empty());
}

// The line callback stops a decode before anything is written (−51); the
// write callback's non-zero result ends it and comes back; a cut
// codestream decodes what it holds, every line written.
TEST(Jp2Decode, CallbacksStopADecodeAndACutStreamDecodesWhatItHolds) {
  {
    TestDecoder t;
    Open(t, "rgb_lrcp.j2k");
    t.d->lineCallback = StopAtOnce;
    Output o;
    EXPECT_EQ(Decode(t, o, 0, 0, 0, 0), JP2_ERR_LINE_STOPPED);
    EXPECT_EQ(o.lines, 0);
  }
  {
    TestDecoder t;
    Open(t, "tiles.j2k");
    Output o;
    o.stopAfter = 3;
    EXPECT_EQ(Decode(t, o, 0, 0, 0, 0), 9);
    EXPECT_EQ(o.lines, 3);
  }
  for (size_t keep : {700u, 1200u, 2000u}) {
    SCOPED_TRACE(keep);
    std::vector<U8> cut = ReadFixture("rgb_lrcp.j2k");
    ASSERT_LT(keep, cut.size());
    cut.resize(keep);  // before the decoder reads (and caches) any of it
    TestDecoder t;
    OpenBytes(t, cut);
    Output o;
    EXPECT_EQ(Decode(t, o, 0, 0, 0, 0), 0);
    EXPECT_EQ(o.lines, 3 * 24);
  }
}

// Every allocation a decode makes while it walks the tile-parts and
// decodes the tiles, refused in turn: the decode fails with -1, or (where
// the decoder has another way) decodes the same picture; a refusal never
// ends in success with a tile missing.
TEST(Jp2Decode, AnAllocationRefusedDuringTheDecodeFailsItOrChangesNothing) {
  TestDecoder whole;
  Open(whole, "tiles.j2k");
  const long opened = whole.alloc.requests;
  Output expected;
  ASSERT_EQ(Decode(whole, expected, 0, 0, 0, 0), 0);
  const long decoded = whole.alloc.requests;
  ASSERT_GT(decoded, opened);
  long failures = 0;
  for (long n = opened; n < decoded; n++) {
    SCOPED_TRACE(n);
    TestDecoder t;
    Open(t, "tiles.j2k");
    ASSERT_EQ(t.alloc.requests, opened);
    t.alloc.failAt = n;
    Output got;
    const int st = Decode(t, got, 0, 0, 0, 0);
    if (st == 0) {
      EXPECT_EQ(got.channels, expected.channels);
    } else {
      EXPECT_EQ(st, JP2_ERR_NO_MEMORY);
      failures++;
    }
  }
  EXPECT_GT(failures, 0);
}

// After its last tile-part a codestream may end without its end marker,
// followed by padding: every tile is there, and the picture is the whole
// stream's. Padding where a tile-part is still to come is a malformed
// stream (-19).
TEST(Jp2Decode, PaddingAfterTheLastTilePartIsNoTilePart) {
  TestDecoder good;
  Open(good, "tiles.j2k");
  Output expected;
  ASSERT_EQ(Decode(good, expected, 0, 0, 0, 0), 0);
  const std::vector<U8> bytes = ReadFixture("tiles.j2k");
  ASSERT_EQ(bytes[bytes.size() - 2], 0xFF);
  ASSERT_EQ(bytes[bytes.size() - 1], 0xD9);
  const std::vector<U8> body(bytes.begin(), bytes.end() - 2);
  // Where the last tile-part begins (its SOT marker).
  size_t last = 0;
  for (size_t i = 0; i + 1 < body.size(); i++)
    if (body[i] == 0xFF && body[i + 1] == 0x90) last = i;
  ASSERT_GT(last, 0u);
  const struct {
    const char* name;
    std::vector<U8> tail;
    bool lastTilePart;  // false: the padding stands in the last tile-part's place
    int status;
  } cases[] = {
      {"no end marker", {}, true, 0},
      {"two bytes of zeros", {0, 0}, true, 0},
      {"64 bytes of zeros", std::vector<U8>(64, 0), true, 0},
      {"64 bytes of 0xFF", std::vector<U8>(64, 0xFF), true, 0},
      {"64 bytes of 0x5A", std::vector<U8>(64, 0x5A), true, 0},
      {"zeros for the last tile-part", std::vector<U8>(64, 0), false, JP2_ERR_MALFORMED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<U8> b(body.begin(), c.lastTilePart ? body.end() : body.begin() + (long)last);
    b.insert(b.end(), c.tail.begin(), c.tail.end());
    TestDecoder t;
    OpenBytes(t, b);
    Output got;
    EXPECT_EQ(Decode(t, got, 0, 0, 0, 0), c.status);
    if (c.status == 0) EXPECT_EQ(got.channels, expected.channels);
  }
}

}  // namespace
