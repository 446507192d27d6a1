// The codestream cache: reads across block edges, a source that ends or
// runs short, the typed big-endian readers, the direct style, shortening,
// and a block table that cannot grow.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "source/jp2/jp2_cache.h"
#include "tests/jp2/jp2_test_memory.h"

namespace {

// A source of n bytes (byte i is i * 7 + 1) that records every request and
// can deliver fewer bytes than asked once.
struct Source {
  std::vector<U8> bytes;
  struct Request {
    U32 pos, count;
  };
  std::vector<Request> requests;
  long shortOnce = -1;  // the next request at this position gets one byte fewer

  explicit Source(size_t n) : bytes(n) {
    for (size_t i = 0; i < n; i++) bytes[i] = (U8)(i * 7 + 1);
  }
  static long Read(U8* dest, U32 pos, U32 count, long param) {
    Source* s = (Source*)param;
    s->requests.push_back({pos, count});
    if (pos >= s->bytes.size()) return 0;
    U32 n = std::min<U32>(count, (U32)(s->bytes.size() - pos));
    if ((long)pos == s->shortOnce && n > 0) n--, s->shortOnce = -1;
    memcpy(dest, &s->bytes[pos], n);
    return n;
  }
};

struct Jp2Cache : ::testing::Test {
  TestAllocator alloc;
  JP2_Memory* mem = nullptr;
  JP2_Read_Data* data = nullptr;
  JP2_Cache* cache = nullptr;

  void Open(Source& src, int style, U32 block) {
    mem = alloc.Manager();
    ASSERT_EQ(JP2_Read_Data_New(&data, mem, Source::Read, (long)&src), 0);
    ASSERT_EQ(JP2_Cache_New(&cache, mem, data, style, block), 0);
  }
  void TearDown() override {
    EXPECT_EQ(JP2_Cache_Delete(&cache), 0);
    EXPECT_EQ(JP2_Read_Data_Delete(&data, mem), 0);
    EXPECT_EQ(JP2_Memory_Delete(&mem), 0);
    EXPECT_TRUE(alloc.live.empty());
  }
  std::vector<U8> Read(U32 pos, U32 count, int* err = nullptr) {
    std::vector<U8> out(count);
    U32 got = 99;
    const int e = JP2_Cache_Read(cache, pos, count, &got, out.data());
    if (err != nullptr)
      *err = e;
    else
      EXPECT_EQ(e, 0);
    out.resize(got);
    return out;
  }
};

std::vector<U8> Slice(const Source& s, U32 pos, U32 n) { return {s.bytes.begin() + pos, s.bytes.begin() + pos + n}; }

TEST_F(Jp2Cache, ReadsAcrossBlocksInSourceOrderAndOnlyOnce) {
  Source src(5000);
  Open(src, JP2_CACHE_MEMORY, 1024);
  struct Case {
    U32 pos, count, expect;
  } cases[] = {
      {1022, 4, 4},                      // the last 2 bytes of block 0 and the first 2 of block 1
      {0, 1, 1},    {3000, 3000, 2000},  // short at the end of the source
      {4999, 1, 1}, {5000, 10, 0},      {0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<U8> got = Read(c.pos, c.count);
    EXPECT_EQ(got.size(), c.expect) << c.pos;
    if (!got.empty()) EXPECT_EQ(got, Slice(src, c.pos, c.expect)) << c.pos;
  }
  EXPECT_EQ(JP2_Cache_Get_Size(cache), 5000u);
  // Everything read again comes from memory.
  const size_t before = src.requests.size();
  EXPECT_EQ(Read(0, 5000), Slice(src, 0, 5000));
  EXPECT_EQ(src.requests.size(), before);
}

TEST_F(Jp2Cache, ReadBeyondTheKnownDataCompletesTheLastBlockFirst) {
  Source src(5000);
  Open(src, JP2_CACHE_MEMORY, 1024);
  src.bytes.resize(4500);  // the source turns out shorter than block 4's end
  EXPECT_EQ(Read(0, 4100).size(), 4100u);
  src.requests.clear();
  EXPECT_TRUE(Read(10240, 16).empty());
  ASSERT_EQ(src.requests.size(), 1u);  // block 10 is never asked for
  EXPECT_EQ(src.requests[0].pos, 4100u);
  EXPECT_EQ(src.requests[0].count, 1024u - 4u);
  EXPECT_EQ(JP2_Cache_Get_Size(cache), 4500u);
}

TEST_F(Jp2Cache, ShortDeliveryInsideTheSourceDropsTheBlockAndRereadsIt) {
  Source src(4096);
  Open(src, JP2_CACHE_MEMORY, 1024);
  EXPECT_EQ(Read(3000, 10).size(), 10u);  // blocks 0 to 1 absent, 2 partly held
  src.shortOnce = 1024;
  EXPECT_TRUE(Read(1024, 8).empty());  // block 1 came short: nothing from it
  EXPECT_EQ(Read(1024, 8), Slice(src, 1024, 8));
}

TEST_F(Jp2Cache, TypedReadersAreBigEndianAndShortAtTheEnd) {
  Source src(8);
  const U8 b[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  memcpy(src.bytes.data(), b, 8);
  Open(src, JP2_CACHE_MEMORY, 4);
  U8 c = 0;
  U16 s = 0;
  U32 l = 0;
  EXPECT_EQ(JP2_Cache_Read_UChar(cache, 7, &c), 0);
  EXPECT_EQ(c, 0xF0);
  EXPECT_EQ(JP2_Cache_Read_UShort(cache, 3, &s), 0);
  EXPECT_EQ(s, 0x789A);
  EXPECT_EQ(JP2_Cache_Read_ULong(cache, 2, &l), 0);
  EXPECT_EQ(l, 0x56789ABCu);
  EXPECT_EQ(JP2_Cache_Read_ULong(cache, 5, &l), JP2_ERR_SHORT_FIELD);
  EXPECT_EQ(JP2_Cache_Read_UShort(cache, 7, &s), JP2_ERR_SHORT_FIELD);
  EXPECT_EQ(JP2_Cache_Read_UChar(cache, 8, &c), JP2_ERR_SHORT_FIELD);
}

TEST_F(Jp2Cache, DirectStyleHandsEveryReadToTheSource) {
  Source src(100);
  Open(src, JP2_CACHE_DIRECT, 0);
  EXPECT_EQ(Read(10, 5), Slice(src, 10, 5));
  EXPECT_EQ(Read(10, 5), Slice(src, 10, 5));
  EXPECT_TRUE(Read(0, 0).empty());
  ASSERT_EQ(src.requests.size(), 2u);
  EXPECT_EQ(src.requests[1].pos, 10u);
  EXPECT_EQ(src.requests[1].count, 5u);
  EXPECT_EQ(JP2_Cache_Get_Size(cache), 0u);
  EXPECT_EQ(JP2_Cache_Get_Style(cache), 0);
  EXPECT_EQ(JP2_Cache_Get_Style(nullptr), 1);
  EXPECT_EQ(JP2_Cache_Get_Size(nullptr), 0u);
}

TEST_F(Jp2Cache, ResizeKeepsThePartOfTheNewLastBlock) {
  Source src(4000);
  Open(src, JP2_CACHE_MEMORY, 1024);
  EXPECT_EQ(Read(0, 4000).size(), 4000u);
  const size_t blocks = alloc.live.size();
  EXPECT_EQ(JP2_Cache_Resize(cache, 1500), 0);
  EXPECT_EQ(JP2_Cache_Get_Size(cache), 1500u);
  EXPECT_EQ(alloc.live.size(), blocks - 2);  // blocks 2 and 3 went
  src.requests.clear();
  EXPECT_EQ(Read(1400, 100), Slice(src, 1400, 100));
  EXPECT_TRUE(src.requests.empty());
  EXPECT_EQ(Read(1500, 10), Slice(src, 1500, 10));  // block 1 refilled from 1500
  EXPECT_EQ(JP2_Cache_Empty(cache), 0);
  EXPECT_EQ(JP2_Cache_Get_Size(cache), 0u);
}

TEST_F(Jp2Cache, BlockTableThatCannotGrowIsKept) {
  Source src(40 * 64);
  Open(src, JP2_CACHE_MEMORY, 64);
  EXPECT_EQ(Read(0, 64), Slice(src, 0, 64));
  // The table for block 39 is refused: the read fails, the cache stays usable.
  alloc.failAbove = 32 * (long)sizeof(U8*) + (long)JP2_MEMORY_PREFIX;
  int err = 0;
  EXPECT_TRUE(Read(39 * 64, 8, &err).empty());
  EXPECT_EQ(err, JP2_ERR_NO_MEMORY);
  alloc.failAbove = -1;
  EXPECT_EQ(Read(10, 20), Slice(src, 10, 20));
  EXPECT_EQ(Read(39 * 64, 8), Slice(src, 39 * 64, 8));
}

TEST(Jp2CacheNew, ExternalStyleIsRefused) {
  TestAllocator alloc;
  JP2_Memory* mem = alloc.Manager();
  JP2_Cache* cache = reinterpret_cast<JP2_Cache*>(1);
  EXPECT_EQ(JP2_Cache_New(&cache, mem, nullptr, JP2_CACHE_EXTERNAL, 0), JP2_ERR_INTERNAL);
  EXPECT_EQ(cache, nullptr);
  ASSERT_EQ(JP2_Cache_New(&cache, mem, nullptr, JP2_CACHE_MEMORY, 0), 0);
  EXPECT_EQ(cache->blockSize, 1024u);
  U32 got = 5;
  U8 b;
  EXPECT_EQ(JP2_Cache_Read(cache, 0, 1, &got, &b), 0);  // no source: nothing read
  EXPECT_EQ(got, 0u);
  JP2_Cache_Delete(&cache);
  JP2_Memory_Delete(&mem);
  EXPECT_TRUE(alloc.live.empty());
}

}  // namespace
