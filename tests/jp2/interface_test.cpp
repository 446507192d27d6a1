// The decoder's interface: a handle opened on bytes in memory through the
// caller's callbacks, its properties and getters, the reduce and enlarge
// factors, decodes through the handle (the same lines twice, tile-parts
// found by their TLM lengths) and the end of a handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "source/jp2/jp2_decoder.h"
#include "source/jp2/jp2_format.h"
#include "tests/jp2/jp2_test_stream.h"

namespace {

// A handle over bytes in memory with the counting allocator.
struct Handle {
  std::vector<U8> bytes;
  TestAllocator alloc;
  JP2_Decomp_Handle h = nullptr;

  static long Read(U8* dest, U32 pos, U32 count, long param) {
    return ReadBytes(((Handle*)param)->bytes, dest, pos, count);
  }
  int Start() {
    return JP2_Decompress_Start(&h, TestAllocator::Alloc, (long)&alloc, TestAllocator::Free, (long)&alloc, Read,
                                (long)this);
  }
  explicit Handle(const std::string& file = "") {
    if (!file.empty()) bytes = ReadFixture(file);
  }
  ~Handle() {
    if (h != nullptr) EXPECT_EQ(JP2_Decompress_End(h), 0);
    EXPECT_TRUE(alloc.live.empty()) << alloc.live.size() << " blocks left";
  }
  long Prop(int id, int tile = 0, U16 comp = 0) {
    long v = -1;
    EXPECT_EQ(JP2_Decompress_GetProp(h, id, &v, tile, comp), 0) << "property " << id;
    return v;
  }
};

std::vector<U32> Decoded(Handle& t, U32 x0 = 0, U32 x1 = 0, U32 y0 = 0, U32 y1 = 0) {
  std::vector<U32> v;
  EXPECT_EQ(JP2_Decompress_SetProp(t.h, JP2_PROP_WRITE, (long)AppendLine), 0);
  EXPECT_EQ(JP2_Decompress_SetProp(t.h, JP2_PROP_WRITE_PARAM, (long)&v), 0);
  EXPECT_EQ(JP2_Decompress_Region(t.h, x0, x1, y0, y1), 0);
  return v;
}

std::vector<U8> Cut(const char* file, size_t keep) {
  std::vector<U8> b = ReadFixture(file);
  b.resize(std::min(keep, b.size()));
  return b;
}

TEST(Jp2Interface, StartRefusesWhatItCannotOpenAndLeavesNothingBehind) {
  JP2_Decomp_Handle h = (JP2_Decomp_Handle)&h;
  EXPECT_EQ(JP2_Decompress_Start(nullptr, nullptr, 0, nullptr, 0, Handle::Read, 0), JP2_ERR_NULL_POINTER);
  EXPECT_EQ(JP2_Decompress_Start(&h, nullptr, 0, nullptr, 0, nullptr, 0), JP2_ERR_NO_READ_CALLBACK);
  EXPECT_EQ(h, nullptr);
  struct Case {
    const char* what;
    std::vector<U8> bytes;
  } cases[] = {
      {"nothing", {}},
      {"text", std::vector<U8>(200, 'x')},
      {"a cut main header", Cut("rgb_lrcp.j2k", 60)},
      {"a cut JP2 file", Cut("rgb_jp2.jp2", 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle t;
    t.bytes = c.bytes;
    EXPECT_LT(t.Start(), 0);
    EXPECT_EQ(t.h, nullptr);
  }
  // Every allocation Start makes can fail: the error comes back, the
  // handle stays null and every block made so far is released.
  Handle counted("rgb_jp2.jp2");
  ASSERT_EQ(counted.Start(), 0);
  const long needed = counted.alloc.requests;
  for (long n = 0; n < needed; n++) {
    SCOPED_TRACE(n);
    Handle t("rgb_jp2.jp2");
    t.alloc.failAt = n;
    EXPECT_EQ(t.Start(), JP2_ERR_NO_MEMORY);
    EXPECT_EQ(t.h, nullptr);
  }
}

// The colour transform needs three components of one precision and one
// sub-sampling; Start refuses a stream that asks for it otherwise, before
// any decode.
TEST(Jp2Interface, StartRefusesAColourTransformItCannotApply) {
  const auto patched = [](const char* file, std::vector<std::pair<size_t, U8>> bytes) {
    std::vector<U8> b = ReadFixture(file);
    for (const auto& [at, value] : bytes) b.at(at) = value;
    return b;
  };
  // SIZ: component c's precision at 42 + 3c, its sub-sampling after it;
  // the COD's transform byte 8 bytes after its marker.
  const size_t mct1Cod = 51, greyCod = 45;
  struct Case {
    const char* what;
    std::vector<U8> bytes;
    int result;
  } cases[] = {
      {"as made", ReadFixture("mct1.j2k"), 0},
      {"one component", patched("grey_53.j2k", {{greyCod + 8, 1}}), JP2_ERR_COMPONENTS},
      {"component 1 of 9 bits", patched("mct1.j2k", {{42 + 3, 8}}), JP2_ERR_MCT_PRECISION},
      {"component 2 signed", patched("mct1.j2k", {{42 + 6, 0x87}}), JP2_ERR_MCT_PRECISION},
      {"component 2 halved across", patched("mct1.j2k", {{43 + 6, 2}}), JP2_ERR_MCT_SAMPLING},
      {"component 1 halved down", patched("mct1.j2k", {{44 + 3, 2}}), JP2_ERR_MCT_SAMPLING},
      {"no transform asked", patched("mct1.j2k", {{42 + 3, 8}, {mct1Cod + 8, 0}}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle t;
    t.bytes = c.bytes;
    EXPECT_EQ(t.Start(), c.result);
    EXPECT_EQ(t.h == nullptr, c.result != 0);
  }
}

TEST(Jp2Interface, PropertiesOfTheFixtures) {
  struct Case {
    const char* file;
    int id, tile;
    U16 comp;
    long value;  // or the error
    int err;
  } cases[] = {
      {"rgb_lrcp.j2k", JP2_PROP_COMPONENTS, 7, 9, 3, 0},  // tile and component ignored
      {"rgb_lrcp.j2k", JP2_PROP_WIDTH, 0, 2, 40, 0},
      {"rgb_lrcp.j2k", JP2_PROP_HEIGHT, 0, 0, 24, 0},
      {"rgb_lrcp.j2k", JP2_PROP_WIDTH, 0, 3, 0, JP2_ERR_COMPONENT_INDEX},
      {"rgb_lrcp.j2k", JP2_PROP_SOP_EPH, -1, 0, 0, JP2_ERR_TILE_INDEX},
      {"rgb_lrcp.j2k", JP2_PROP_LAYERS, 0, 0, 3, 0},
      {"rgb_lrcp.j2k", JP2_PROP_ORDER, 0, 0, 0, 0},
      {"rgb_cprl.j2k", JP2_PROP_ORDER, 0, 1, 4, 0},
      {"rgb_lrcp.j2k", JP2_PROP_COLOUR_SPACE, 0, 0, 20, 0},  // a raw stream with the colour transform
      {"mct0.j2k", JP2_PROP_COLOUR_SPACE, 0, 0, 10, 0},      // without it
      {"grey_jp2.jp2", JP2_PROP_COLOUR_SPACE, 0, 0, 10, 0},
      {"rgb_jp2.jp2", JP2_PROP_COLOUR_SPACE, 0, 0, 20, 0},
      {"rgb_jp2.jp2", JP2_PROP_IS_JP2, 0, 0, 1, 0},
      {"grey_53.j2k", JP2_PROP_IS_JP2, 0, 0, 0, 0},
      {"grey_53.j2k", JP2_PROP_PRECISION, 0, 0, 8, 0},
      {"grey_53.j2k", JP2_PROP_NO_PRECISION, 0, 0, 0, 0},
      {"signed_53.j2k", JP2_PROP_PRECISION, 0, 0, 248, 0},  // 256 - 8
      {"tiles.j2k", JP2_PROP_TILES, 0, 0, 12, 0},
      {"tiles.j2k", JP2_PROP_TILE_WIDTH, 0, 0, 16, 0},
      {"tiles.j2k", JP2_PROP_XOSIZ, 0, 0, 5, 0},
      {"tiles.j2k", JP2_PROP_YOSIZ, 0, 0, 7, 0},
      {"tiles.j2k", JP2_PROP_XTOSIZ, 0, 0, 3, 0},
      {"tiles.j2k", JP2_PROP_XSIZ, 0, 0, 55, 0},
      {"tiles.j2k", JP2_PROP_LAYERS, 12, 0, 0, JP2_ERR_TILE_INDEX},
      {"sop_eph.j2k", JP2_PROP_SOP_EPH, 0, 0, 3, 0},
      {"grey_53.j2k", JP2_PROP_SOP_EPH, 0, 0, 0, 0},
      {"grey_53.j2k", JP2_PROP_REVERSIBLE, 0, 0, 1, 0},
      {"grey_97.j2k", JP2_PROP_REVERSIBLE, 0, 0, 0, 0},
      {"grey_53.j2k", JP2_PROP_LEVELS, 0, 0, 2, 0},
      {"grey_53.j2k", JP2_PROP_GUARD_BITS, 0, 0, 2, 0},
      {"blocks_wide.j2k", JP2_PROP_BLOCK_WIDTH, 0, 0, 32, 0},
      {"blocks_wide.j2k", JP2_PROP_BLOCK_HEIGHT, 0, 0, 8, 0},
      {"modes_63.j2k", JP2_PROP_BLOCK_STYLE, 0, 0, 63, 0},
      {"modes_1.j2k", JP2_PROP_BLOCK_STYLE, 0, 0, 1, 0},
      {"grey_53.j2k", JP2_PROP_WIDE, 0, 0, 0, 0},
      {"grey_53.j2k", JP2_PROP_REDUCE, 0, 0, 0, JP2_ERR_UNKNOWN_PROPERTY},
      {"grey_53.j2k", 76, 0, 0, 0, JP2_ERR_UNKNOWN_PROPERTY},
      {"grey_53.j2k", 41, 0, 0, 0, JP2_ERR_NOT_SUPPORTED},
      {"grey_53.j2k", 63, 0, 0, 0, JP2_ERR_NOT_SUPPORTED},
      {"grey_53.j2k", 999, 0, 0, 0, JP2_ERR_UNKNOWN_PROPERTY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " property " << c.id);
    Handle t(c.file);
    ASSERT_EQ(t.Start(), 0);
    long v = -1;
    EXPECT_EQ(JP2_Decompress_GetProp(t.h, c.id, &v, c.tile, c.comp), c.err);
    EXPECT_EQ(v, c.value);
  }
}

TEST(Jp2Interface, SetPropValueRules) {
  struct Case {
    int id;
    long value;
    int err;
  } cases[] = {
      {JP2_PROP_COLOUR_SPACE, 20, 0},
      {JP2_PROP_COLOUR_SPACE, 10, JP2_ERR_COLOUR_SPACE},
      {JP2_PROP_COLOUR_SPACE, 25, JP2_ERR_VALUE},
      {JP2_PROP_COLOUR_SPACE, 21, JP2_ERR_VALUE},
      {JP2_PROP_BYTE_ORDER, 1, 0},
      {JP2_PROP_BYTE_ORDER, 2, JP2_ERR_VALUE},
      {JP2_PROP_REDUCE, 3, JP2_ERR_VALUE},
      {JP2_PROP_REDUCE, 0, JP2_ERR_VALUE},
      {JP2_PROP_REDUCE, -2, JP2_ERR_VALUE},
      {JP2_PROP_REDUCE, 2, 0},
      {JP2_PROP_ENLARGE, 64, JP2_ERR_SCALE},
      {JP2_PROP_ENLARGE, 3, JP2_ERR_VALUE},
      {JP2_PROP_ENLARGE, 0, JP2_ERR_VALUE},
      {JP2_PROP_ENLARGE, 32, 0},
      {JP2_PROP_CACHE_STYLE, 0, 0},
      {JP2_PROP_WIDE, 5, 0},
      {JP2_PROP_WIDTH, 5, JP2_ERR_READ_ONLY},
      {JP2_PROP_LEVELS, 1, JP2_ERR_READ_ONLY},
      {76, 1, JP2_ERR_READ_ONLY},
      {JP2_PROP_TILES, 1, JP2_ERR_UNKNOWN_PROPERTY},
      {63, 1, JP2_ERR_UNKNOWN_PROPERTY},
      {40, 1, JP2_ERR_NOT_SUPPORTED},
      {999, 1, JP2_ERR_UNKNOWN_PROPERTY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "property " << c.id << " = " << c.value);
    Handle t("rgb_lrcp.j2k");
    ASSERT_EQ(t.Start(), 0);
    EXPECT_EQ(JP2_Decompress_SetProp(t.h, c.id, c.value), c.err);
  }
  Handle t("grey_53.j2k");
  ASSERT_EQ(t.Start(), 0);
  EXPECT_EQ(JP2_Decompress_SetProp(t.h, JP2_PROP_WIDE, 5), 0);
  EXPECT_EQ(t.Prop(JP2_PROP_WIDE), 1);
  EXPECT_EQ(JP2_Decompress_SetProp(t.h, JP2_PROP_LINE_PARAM, 77), 0);
  EXPECT_EQ(t.Prop(JP2_PROP_LINE_PARAM), 77);
}

// Output sizes follow the factor last set: ceil((x0 + w) / f) − ceil(x0 / f)
// when reducing, f times the size when enlarging, the full size again at
// 1; a factor that leaves a component without samples changes nothing.
TEST(Jp2Interface, ReduceAndEnlargeFactorsSetTheOutputSizes) {
  struct Case {
    const char* file;
    int id;
    long factor;
    int err;
    long width, height;
  } cases[] = {
      // 33 x 21 at origin 0: odd sizes round up.
      {"grey_53.j2k", JP2_PROP_REDUCE, 2, 0, 17, 11},
      {"grey_53.j2k", JP2_PROP_REDUCE, 4, 0, 9, 6},
      {"grey_53.j2k", JP2_PROP_ENLARGE, 4, 0, 132, 84},
      {"grey_53.j2k", JP2_PROP_REDUCE, 1, 0, 33, 21},
      {"grey_53.j2k", JP2_PROP_REDUCE, 64, 0, 1, 1},
      // 50 x 38 at origin (5, 7): ceil(55/2) − ceil(5/2) = 25, ceil(45/2) − ceil(7/2) = 19.
      {"tiles.j2k", JP2_PROP_REDUCE, 2, 0, 25, 19},
      {"tiles.j2k", JP2_PROP_REDUCE, 8, 0, 6, 5},
      // 38 x 35 at (1, 1): ceil(39/64) − ceil(1/64) = 0.
      {"edges.j2k", JP2_PROP_REDUCE, 64, JP2_ERR_SCALE, 38, 35},
      {"grey_53.j2k", JP2_PROP_ENLARGE, 64, JP2_ERR_SCALE, 33, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " property " << c.id << " = " << c.factor);
    Handle t(c.file);
    ASSERT_EQ(t.Start(), 0);
    EXPECT_EQ(JP2_Decompress_SetProp(t.h, c.id, c.factor), c.err);
    EXPECT_EQ(t.Prop(JP2_PROP_WIDTH), c.width);
    EXPECT_EQ(t.Prop(JP2_PROP_HEIGHT), c.height);
  }
  // Setting one factor cancels the other.
  Handle t("grey_53.j2k");
  ASSERT_EQ(t.Start(), 0);
  ASSERT_EQ(JP2_Decompress_SetProp(t.h, JP2_PROP_ENLARGE, 2), 0);
  ASSERT_EQ(JP2_Decompress_SetProp(t.h, JP2_PROP_REDUCE, 2), 0);
  EXPECT_EQ(t.Prop(JP2_PROP_WIDTH), 17);
  ASSERT_EQ(JP2_Decompress_SetProp(t.h, JP2_PROP_ENLARGE, 1), 0);
  EXPECT_EQ(t.Prop(JP2_PROP_WIDTH), 33);
}

// Decodes through the handle: a whole decode equals the reference
// picture; a second and third decode on the same handle write the same
// lines; a reduced decode followed by a full one decodes in full; an empty
// region stands for the whole picture.
TEST(Jp2Interface, DecodesThroughTheHandleRepeatThemselves) {
  for (const char* file : {"rgb_lrcp.j2k", "tiles.j2k", "poc.j2k", "tileparts_c.j2k", "rgb_jp2.jp2"}) {
    SCOPED_TRACE(file);
    Handle t(file);
    ASSERT_EQ(t.Start(), 0);
    const std::vector<U32> first = Decoded(t);
    ASSERT_FALSE(first.empty());
    // Channel 0 against the reference decoder's picture.
    const std::string stem = std::string(file).substr(0, std::string(file).find('.'));
    const std::vector<U8> pgx = ReadFixture(stem + ".out_0.pgx");
    const size_t header = std::find(pgx.begin(), pgx.end(), '\n') - pgx.begin() + 1;
    const long w = t.Prop(JP2_PROP_WIDTH);
    std::vector<U8> got((size_t)(w * t.Prop(JP2_PROP_HEIGHT)));
    for (size_t at = 0; at < first.size(); at += 4 + first[at + 3])
      if (first[at] == 0)
        for (U32 i = 0; i < first[at + 3]; i++) got[first[at + 1] * w + first[at + 2] + i] = (U8)first[at + 4 + i];
    EXPECT_EQ(got, std::vector<U8>(pgx.begin() + (long)header, pgx.end()));
    EXPECT_EQ(Decoded(t), first) << "second decode";
    EXPECT_EQ(Decoded(t, 5, 5, 9, 9), first) << "x0 = x1, y0 = y1";
    ASSERT_EQ(JP2_Decompress_SetProp(t.h, JP2_PROP_REDUCE, 2), 0);
    EXPECT_NE(Decoded(t), first);
    ASSERT_EQ(JP2_Decompress_SetProp(t.h, JP2_PROP_REDUCE, 1), 0);
    EXPECT_EQ(Decoded(t), first) << "after a reduced decode";
  }
}

// Tile-parts found by their TLM lengths: a region reads only the tiles it
// meets; a table that does not fit the stream is left for the walk from
// tile-part to tile-part, and the picture is the same.
TEST(Jp2Interface, TilePartsByTheirLengthsTable) {
  for (const char* file : {"tileparts_r.j2k", "tileparts_l.j2k", "tileparts_c.j2k"}) {
    SCOPED_TRACE(file);
    Handle whole(file);
    ASSERT_EQ(whole.Start(), 0);
    ASSERT_GT(JP2_TLM_Marker_Array_Get_Num_Markers(whole.h->image->tlm), 0u);
    const std::vector<U32> expected = Decoded(whole);
    // The region lies in the last of the four tiles.
    Decoded(whole, 20, 30, 20, 30);
    for (U32 n = 0; n < 3; n++) EXPECT_EQ(whole.h->image->tiles[n].tilePartsRead, 0u) << "tile " << n;
    EXPECT_GT(whole.h->image->tiles[3].tilePartsRead, 0u);
    // Every TLM length one short.
    Handle broken(file);
    const JP2_TLM_Marker_Array* tlm = whole.h->image->tlm;
    size_t pos = 2;
    while (((U32)broken.bytes[pos] << 8 | broken.bytes[pos + 1]) != JP2_TLM)
      pos += 2 + ((size_t)broken.bytes[pos + 2] << 8 | broken.bytes[pos + 3]);
    const U8 stlm = broken.bytes[pos + 5];
    const size_t st = stlm >> 4 & 3, size = st + 2 + 2 * (stlm >> 6 & 1);
    for (U32 i = 0; i < tlm->slots[0].count; i++) broken.bytes[pos + 6 + i * size + size - 1]--;
    ASSERT_EQ(broken.Start(), 0);
    EXPECT_EQ(Decoded(broken), expected);
  }
}

TEST(Jp2Interface, ABadHandleIsRefusedEverywhere) {
  JP2_Decomp fake;
  memset(&fake, 0, sizeof fake);
  fake.magic = 12345;
  for (JP2_Decomp_Handle h : {(JP2_Decomp_Handle) nullptr, &fake}) {
    long v = 0;
    U32 a = 0, b = 0;
    U8* p = nullptr;
    JP2_Palette* pal = nullptr;
    U32(*defs)[2] = nullptr;
    U32(*specs)[3] = nullptr;
    U32 lab[7];
    EXPECT_EQ(JP2_Decompress_GetProp(h, 1, &v, 0, 0), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_SetProp(h, 16, 1), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_Region(h, 0, 1, 0, 1), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_Image(h), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_GetPalette(h, &pal), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_GetChannelDefs(h, &defs, &a), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_GetColorSpec(h, &a, &specs), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_SetColorSpec(h, 0), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_No_Colour_Transform(h), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_GetResolution(h, &a, &b, nullptr, 0, 0), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_GetPrecinct(h, &a, &b, 0, 0, 0), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_GetICC(h, &p, &a), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_GetLAB(h, lab), JP2_ERR_BAD_HANDLE);
    EXPECT_EQ(JP2_Decompress_End(h), JP2_ERR_BAD_HANDLE);
  }
  // A decode without a write callback is refused.
  Handle t("grey_53.j2k");
  ASSERT_EQ(t.Start(), 0);
  EXPECT_EQ(JP2_Decompress_Image(t.h), JP2_ERR_NULL_POINTER);
}

// The getters of the file's colour and geometry.
TEST(Jp2Interface, Getters) {
  {
    Handle t("rgb_jp2.jp2");
    ASSERT_EQ(t.Start(), 0);
    U32 count = 0, (*specs)[3] = nullptr, (*defs)[2] = nullptr;
    ASSERT_EQ(JP2_Decompress_GetColorSpec(t.h, &count, &specs), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(specs[0][0], 20u);
    ASSERT_EQ(JP2_Decompress_GetChannelDefs(t.h, &defs, &count), 0);
    ASSERT_EQ(count, 3u);
    for (U32 i = 0; i < 3; i++) EXPECT_EQ(defs[i][1], i + 1);
    JP2_Palette* pal = (JP2_Palette*)&t;
    EXPECT_EQ(JP2_Decompress_GetPalette(t.h, &pal), 0);
    EXPECT_EQ(pal, nullptr);
    U8* profile = (U8*)&t;
    U32 length = 9;
    EXPECT_EQ(JP2_Decompress_GetICC(t.h, &profile, &length), JP2_ERR_COLOUR_SPACE);
    EXPECT_EQ(profile, nullptr);
    EXPECT_EQ(length, 0u);
    U32 lab[7] = {1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(JP2_Decompress_GetLAB(t.h, lab), JP2_ERR_COLOUR_SPACE);
    EXPECT_EQ(std::vector<U32>(lab, lab + 7), std::vector<U32>(7, 0));
    EXPECT_EQ(JP2_Decompress_SetColorSpec(t.h, 1), JP2_ERR_CSPEC_INDEX);
    EXPECT_EQ(JP2_Decompress_SetColorSpec(t.h, 0), 0);
    // Without a resolution box: 0 in every unit, the record 0/1.
    for (int unit : {0, 1, 2}) {
      U32 v = 7, h = 7;
      JP2_Resolution_Box r;
      EXPECT_EQ(JP2_Decompress_GetResolution(t.h, &v, &h, &r, 0, unit), 0);
      EXPECT_EQ(v, 0u);
      EXPECT_EQ(h, 0u);
      EXPECT_EQ(r.vd, 1);
    }
    U32 v = 0, h = 0;
    EXPECT_EQ(JP2_Decompress_GetResolution(t.h, &v, &h, nullptr, 2, 0), JP2_ERR_RESOLUTION_KIND);
    EXPECT_EQ(JP2_Decompress_GetResolution(t.h, &v, &h, nullptr, 0, 3), JP2_ERR_RESOLUTION_UNIT);
    // A capture resolution of 2835 per metre.
    t.h->colour.capture = {2835, 1, 2835, 1, 0, 0};
    const U32 expected[3] = {72, 283500, 2835};
    for (int unit : {0, 1, 2}) {
      EXPECT_EQ(JP2_Decompress_GetResolution(t.h, &v, &h, nullptr, 0, unit), 0);
      EXPECT_EQ(v, expected[unit]) << "unit " << unit;
      EXPECT_EQ(h, expected[unit]) << "unit " << unit;
    }
    t.h->colour.capture = {3, 2, 1, 1, -1, 127};  // 0.15 rounds to 0; far beyond 32 bits holds
    EXPECT_EQ(JP2_Decompress_GetResolution(t.h, &v, &h, nullptr, 0, 2), 0);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(h, 0xFFFFFFFFu);
  }
  {
    Handle t("rgb_lrcp.j2k");  // precincts 16 x 16 at the top level, 8 x 8 below
    ASSERT_EQ(t.Start(), 0);
    U32 ppx = 0, ppy = 0;
    EXPECT_EQ(JP2_Decompress_GetPrecinct(t.h, &ppx, &ppy, 0, 2, (int)t.Prop(JP2_PROP_LEVELS)), 0);
    EXPECT_EQ(ppx, 4u);
    EXPECT_EQ(ppy, 4u);
    EXPECT_EQ(JP2_Decompress_GetPrecinct(t.h, &ppx, &ppy, 0, 0, (int)t.Prop(JP2_PROP_LEVELS) - 1), 0);
    EXPECT_EQ(ppx, 3u);
    EXPECT_EQ(JP2_Decompress_GetPrecinct(t.h, &ppx, &ppy, 0, 0, -1), JP2_ERR_RESOLUTION);
    EXPECT_EQ(JP2_Decompress_GetPrecinct(t.h, &ppx, &ppy, 0, 0, 6), JP2_ERR_RESOLUTION);
    EXPECT_EQ(JP2_Decompress_GetPrecinct(t.h, &ppx, &ppy, 1, 0, 0), JP2_ERR_TILE_INDEX);
    EXPECT_EQ(JP2_Decompress_GetPrecinct(t.h, &ppx, &ppy, 0, 3, 0), JP2_ERR_COMPONENT_INDEX);
  }
}

// A box: its length, type and contents.
Bytes Box(const char* type, const Bytes& contents, bool lengthZero = false) {
  Bytes b;
  b.u32(lengthZero ? 0 : (U32)(8 + contents.b.size()));
  for (int i = 0; i < 4; i++) b.u8((U8)type[i]);
  return b.add(contents);
}

Bytes Text(const std::string& t) {
  Bytes b;
  for (char c : t) b.u8((U8)c);
  return b;
}

// The metadata getters on boxes behind the codestream: XML, IPR, UUID
// (IPTC among them), UUID info with its list and URL, a last box of
// length 0 running to the end; the main header's comments.
TEST(Jp2Interface, MetadataGetters) {
  const Bytes iptc =
      Bytes().raw({0x33, 0xC7, 0xA4, 0xD2, 0xB8, 0x1D, 0x47, 0x23, 0xA0, 0xBA, 0xF1, 0xA3, 0xE0, 0x97, 0xAD, 0x38});
  const Bytes other = Bytes().raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  Bytes list;
  list.u16(2).add(other).add(iptc);
  Bytes info = Box("ulst", list).add(Box("url ", Bytes().u32(0).add(Text("http://x/"))));
  Handle t("rgb_jp2.jp2");
  Bytes tail = Box("xml ", Text("<a/>"));
  tail.add(Box("uuid", Bytes().add(iptc).add(Text("IPTC one"))));
  tail.add(Box("jp2i", Text("rights")));
  tail.add(Box("uinf", info));
  tail.add(Box("uuid", Bytes().add(other).add(Text("other"))));
  tail.add(Box("uuid", Bytes().add(iptc).add(Text("to the end")), true));
  t.bytes.insert(t.bytes.end(), tail.b.begin(), tail.b.end());
  ASSERT_EQ(t.Start(), 0);
  auto text = [](const U8* p, U32 n) { return p == nullptr ? std::string("(null)") : std::string((const char*)p, n); };
  U32 n = 99;
  U8* data = nullptr;
  U32 length = 0;
  struct Case {
    int (*count)(JP2_Decomp_Handle, U32*);
    int (*get)(JP2_Decomp_Handle, U32, U8**, U32*);
    std::vector<std::string> contents;
  } cases[] = {
      {JP2_Decompress_GetXML_Num, JP2_Decompress_GetXML_Data, {"<a/>"}},
      {JP2_Decompress_GetIP_Num, JP2_Decompress_GetIP_Data, {"rights"}},
      {JP2_Decompress_GetUUID_Num, JP2_Decompress_GetUUID_Data, {"IPTC one", "other", "to the end"}},
      {JP2_Decompress_GetIPTC_Num, JP2_Decompress_GetIPTC_Data, {"IPTC one", "to the end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents[0]);
    EXPECT_EQ(c.count(t.h, &n), 0);
    ASSERT_EQ(n, c.contents.size());
    for (U32 i = 0; i < n; i++) {
      EXPECT_EQ(c.get(t.h, i, &data, &length), 0);
      EXPECT_EQ(text(data, length), c.contents[i]);
    }
    EXPECT_EQ(c.get(t.h, n, &data, &length), JP2_ERR_META_INDEX);
    EXPECT_EQ(data, nullptr);
  }
  U8 id[16];
  EXPECT_EQ(JP2_Decompress_GetUUID_Id(t.h, 1, id), 0);
  EXPECT_EQ(std::vector<U8>(id, id + 16), other.b);
  EXPECT_EQ(JP2_Decompress_GetUUID_Id(t.h, 3, id), JP2_ERR_META_INDEX);
  EXPECT_EQ(JP2_Decompress_GetUUID_Id(t.h, 0, nullptr), JP2_ERR_NULL_POINTER);
  EXPECT_EQ(JP2_Decompress_GetUUID_Info_Num(t.h, &n), 0);
  ASSERT_EQ(n, 1u);
  U8 *ids = nullptr, *url = nullptr;
  U16 idCount = 0;
  EXPECT_EQ(JP2_Decompress_GetUUID_Info_Data(t.h, 0, &ids, &idCount, &url, &length), 0);
  ASSERT_EQ(idCount, 2);
  EXPECT_EQ(std::vector<U8>(ids, ids + 32), Bytes().add(other).add(iptc).b);
  EXPECT_EQ(text(url, length), "http://x/");
  // Comments of the main header.
  Handle c("comment.j2k");
  ASSERT_EQ(c.Start(), 0);
  EXPECT_EQ(JP2_Decompress_GetCOM_Num(c.h, &n), 0);
  ASSERT_EQ(n, 1u);
  U16 registration = 0;
  EXPECT_EQ(JP2_Decompress_GetCOM_Data(c.h, 0, &registration, &data, &length), 0);
  EXPECT_EQ(registration, 1);
  EXPECT_EQ(text(data, length), "fixture comment");
  EXPECT_EQ(JP2_Decompress_GetCOM_Data(c.h, 1, &registration, &data, &length), JP2_ERR_META_INDEX);
  // A box announcing more than the file holds: what there is, and 10.
  Handle s("rgb_jp2.jp2");
  Bytes cut = Box("xml ", Text("<b/>"));
  cut.b[3] += 20;
  s.bytes.insert(s.bytes.end(), cut.b.begin(), cut.b.end());
  ASSERT_EQ(s.Start(), 0);
  EXPECT_EQ(JP2_Decompress_GetXML_Data(s.h, 0, &data, &length), JP2_WARN_META_SHORT);
  EXPECT_EQ(text(data, length), "<b/>");
}

}  // namespace
