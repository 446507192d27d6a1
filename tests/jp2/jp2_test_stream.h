// The decoder's tests: a decoder over bytes in memory, codestreams built
// segment by segment, and the fixtures made by fixtures/make_fixtures.py.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "source/jp2/jp2_cache.h"
#include "source/jp2/jp2_codestream.h"
#include "source/jp2/jp2_decomp.h"
#include "source/jp2/jp2_driver.h"
#include "source/jp2/jp2_structure.h"
#include "tests/jp2/jp2_test_memory.h"

// The read callback's work over bytes in memory.
inline long ReadBytes(const std::vector<U8>& b, U8* dest, U32 pos, U32 count) {
  if (pos >= b.size()) return 0;
  const size_t n = std::min<size_t>(count, b.size() - pos);
  memcpy(dest, &b[pos], n);
  return (long)n;
}

// Everything a decode writes, in its order: channel, line, x, count and
// the samples of every line (a write callback).
inline int AppendLine(const U8* samples, U16 channel, U32 line, U32 x, U32 count, long param) {
  std::vector<U32>* v = (std::vector<U32>*)param;
  v->insert(v->end(), {channel, line, x, count});
  v->insert(v->end(), samples, samples + count);
  return 0;
}

// A decoder object over a source in memory, released and checked for
// leaks at the end.
struct TestDecoder {
  std::vector<U8> bytes;
  TestAllocator alloc;
  JP2_Memory* mem = nullptr;
  JP2_Read_Data* source = nullptr;
  JP2_Cache* cache = nullptr;
  JP2_Decomp* d = nullptr;

  static long Read(U8* dest, U32 pos, U32 count, long param) {
    return ReadBytes(((TestDecoder*)param)->bytes, dest, pos, count);
  }
  // The decoder object: 0 or the error of making it.
  int Open() {
    mem = alloc.Manager();
    int err = JP2_Read_Data_New(&source, mem, Read, (long)this);
    if (err == 0) err = JP2_Cache_New(&cache, mem, source, JP2_CACHE_MEMORY, JP2_CACHE_BLOCK);
    if (err == 0) err = JP2_Decomp_New(&d, cache, source, mem);
    return err;
  }
  ~TestDecoder() {
    EXPECT_EQ(JP2_Decomp_Delete(&d), 0);
    EXPECT_EQ(JP2_Cache_Delete(&cache), 0);
    EXPECT_EQ(JP2_Read_Data_Delete(&source, mem), 0);
    EXPECT_EQ(JP2_Memory_Delete(&mem), 0);
    EXPECT_TRUE(alloc.live.empty()) << alloc.live.size() << " blocks left";
  }
};

// Big-endian bytes of a codestream.
struct Bytes {
  std::vector<U8> b;
  Bytes& u8(unsigned v) { return b.push_back((U8)v), *this; }
  Bytes& u16(unsigned v) { return u8(v >> 8).u8(v); }
  Bytes& u32(U32 v) { return u16(v >> 16).u16(v & 0xFFFF); }
  Bytes& raw(std::initializer_list<unsigned> v) {
    for (unsigned x : v) u8(x);
    return *this;
  }
  Bytes& add(const Bytes& o) { return b.insert(b.end(), o.b.begin(), o.b.end()), *this; }
  // A marker segment: the marker, the length, the body.
  Bytes& seg(unsigned marker, const Bytes& body) { return u16(marker).u16((unsigned)body.b.size() + 2).add(body); }
};

inline std::vector<U8> ReadFixture(const std::string& name) {
  std::ifstream f(std::string(TESSIX_SOURCE_DIR) + "/tests/jp2/fixtures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Reads every tile-part of the decoder's codestream with its packets.
inline void ReadAll(TestDecoder& t) {
  U32 start = 0;
  ASSERT_EQ(JP2_Decomp_Read_To_Codestream_Box(t.d, &start), 0);
  ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0);
  ASSERT_EQ(JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(t.d, start), 0);
}

// Calls f for every precinct of every tile read: tile, component,
// resolution, precinct index, precinct.
template <typename F>
void ForEachPrecinct(const JP2_Image* im, F&& f) {
  for (U32 t = 0; t < im->numTiles; t++) {
    const JP2_Tile& tile = im->tiles[t];
    if (!tile.structures) continue;
    for (U32 c = 0; c < im->Csiz; c++)
      for (U32 r = 0; r <= tile.comps[c].levels; r++) {
        const JP2_Resolution& res = tile.comps[c].resolutions[r];
        for (U32 p = 0; p < res.across * res.down; p++) f(t, c, r, p, res.precincts[p]);
      }
  }
}

// A binary PGM or PPM picture: width, height and the samples.
struct Picture {
  int width = 0, height = 0, channels = 0;
  std::vector<U8> samples;
};

inline Picture ReadPicture(const std::string& name) {
  const std::vector<U8> b = ReadFixture(name);
  Picture p;
  size_t at = 0;
  auto token = [&]() {
    while (at < b.size() && isspace(b[at])) at++;
    std::string s;
    while (at < b.size() && !isspace(b[at])) s += (char)b[at++];
    return s;
  };
  const std::string magic = token();
  p.channels = magic == "P6" ? 3 : 1;
  p.width = std::stoi(token()), p.height = std::stoi(token());
  (void)token();
  p.samples.assign(b.begin() + (long)at + 1, b.end());
  return p;
}
