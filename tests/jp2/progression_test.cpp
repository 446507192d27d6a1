// Progression orders and packet decoding: every fixture's packets walked
// in its order (POC, tile-parts, SOP and EPH included) have the lengths the
// encoder wrote in its PLT markers; the same packets with their headers
// moved into PPM or PPT segments give the same code-block lengths; and the
// packet header's cases (segments of the coding styles, inclusion and the
// limits of a block's state) on headers written bit by bit.
#include <gtest/gtest.h>

#include <algorithm>

#include "source/jp2/jp2_codestream.h"
#include "source/jp2/jp2_format.h"
#include "source/jp2/jp2_progression.h"
#include "source/jp2/jp2_structure.h"
#include "tests/jp2/jp2_test_stream.h"

namespace {

U32 Be16(const std::vector<U8>& b, size_t at) { return (U32)b[at] << 8 | b[at + 1]; }
U32 Be32(const std::vector<U8>& b, size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }

// One tile-part of a codestream as its markers describe it.
struct TilePart {
  size_t sot, dataStart, end;  // the SOT, the first byte after SOD, the end
  U32 tile;
  std::vector<U32> plt;  // the packet lengths of its PLT segments
  std::vector<std::pair<size_t, size_t>> keep;  // header segments other than PLT: start, length
};

std::vector<TilePart> TileParts(const std::vector<U8>& b, size_t* mainEnd) {
  size_t pos = 2;
  while (Be16(b, pos) != JP2_SOT) pos += 2 + Be16(b, pos + 2);
  *mainEnd = pos;
  std::vector<TilePart> parts;
  while (pos + 12 <= b.size() && Be16(b, pos) == JP2_SOT) {
    TilePart tp{pos, 0, pos + Be32(b, pos + 6), Be16(b, pos + 4), {}, {}};
    size_t m = pos + 12;
    while (Be16(b, m) != JP2_SOD) {
      const size_t len = Be16(b, m + 2);
      if (Be16(b, m) == JP2_PLT) {
        U32 v = 0;
        for (size_t i = m + 5; i < m + 2 + len; i++) {
          v = v << 7 | (b[i] & 0x7F);
          if (!(b[i] & 0x80)) tp.plt.push_back(v), v = 0;
        }
      } else {
        tp.keep.push_back({m, len + 2});
      }
      m += 2 + len;
    }
    tp.dataStart = m + 2;
    parts.push_back(tp);
    pos = tp.end;
  }
  return parts;
}

// The packets as walked: each one's start, and its end at the next start
// or at the end of its tile-part.
std::vector<U32> WalkedLengths(TestDecoder& t, const std::vector<TilePart>& parts) {
  std::vector<U32> starts;
  ForEachPrecinct(t.d->image, [&](U32 tile, U32, U32, U32, const JP2_Precinct& p) {
    for (U32 l = 0; l < t.d->image->tiles[tile].layers; l++)
      if (JP2_Precinct_Array_Get_Processed(&p, l)) starts.push_back(p.headerPositions[l]);
  });
  std::sort(starts.begin(), starts.end());
  std::vector<U32> lengths;
  for (size_t i = 0; i < starts.size(); i++) {
    size_t end = 0;
    for (const TilePart& tp : parts)
      if (starts[i] >= tp.dataStart && starts[i] < tp.end) end = tp.end;
    if (i + 1 < starts.size() && starts[i + 1] < end) end = starts[i + 1];
    lengths.push_back((U32)(end - starts[i]));
  }
  return lengths;
}

const char* const PLT_FIXTURES[] = {
    "grey_53",     "grey_97",     "rgb_lrcp", "rgb_rlcp", "rgb_rpcl", "rgb_pcrl",      "rgb_cprl", "tiles",
    "blocks_square", "blocks_wide", "sop_eph", "tileparts_r", "tileparts_l", "tileparts_c", "poc", "modes_1",
    "modes_63",    "offset",      "subsampled", "mct0",   "mct1",     "roi",           "comment",  "packed_source",
    "nl0",         "nl0_blocks",  "nl0_modes", "nl0_bypass", "nl0_layers",
};

TEST(Jp2Packets, EveryPacketHasTheLengthTheEncoderWrote) {
  for (const char* name : PLT_FIXTURES) {
    SCOPED_TRACE(name);
    TestDecoder t;
    t.bytes = ReadFixture(std::string(name) + ".j2k");
    ASSERT_EQ(t.Open(), 0);
    ReadAll(t);
    size_t mainEnd = 0;
    const std::vector<TilePart> parts = TileParts(t.bytes, &mainEnd);
    std::vector<U32> plt;
    for (const TilePart& tp : parts) plt.insert(plt.end(), tp.plt.begin(), tp.plt.end());
    ASSERT_FALSE(plt.empty());
    EXPECT_EQ(WalkedLengths(t, parts), plt);
    U32 packets = 0;
    for (U32 n = 0; n < t.d->image->numTiles; n++) packets += t.d->image->tiles[n].packets;
    EXPECT_EQ(packets, plt.size());
  }
}

TEST(Jp2Packets, Jp2FilesWalkTheirCodestream) {
  for (const char* name : {"grey_jp2.jp2", "rgb_jp2.jp2"}) {
    SCOPED_TRACE(name);
    TestDecoder t;
    t.bytes = ReadFixture(name);
    ASSERT_EQ(t.Open(), 0);
    ReadAll(t);
    const JP2_Tile& tile = t.d->image->tiles[0];
    U32 expected = 0;
    for (U32 c = 0; c < t.d->image->Csiz; c++)
      for (U32 r = 0; r <= tile.comps[c].levels; r++)
        expected += tile.comps[c].resolutions[r].across * tile.comps[c].resolutions[r].down * tile.layers;
    EXPECT_EQ(tile.packets, expected);
    EXPECT_GT(tile.codeBytes, 0u);
  }
}

// A codestream cut inside a packet body reads the packets before the cut;
// one cut inside the main header or a tile-part header reads none, and
// neither is an error.
TEST(Jp2Packets, ACutCodestreamReadsWhatItHolds) {
  const std::vector<U8> whole = ReadFixture("tileparts_l.j2k");
  for (size_t cut : {whole.size() - 1, whole.size() / 2, (size_t)200}) {
    SCOPED_TRACE(cut);
    TestDecoder t;
    t.bytes.assign(whole.begin(), whole.begin() + (long)cut);
    ASSERT_EQ(t.Open(), 0);
    U32 start = 0;
    ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0);
    EXPECT_EQ(JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(t.d, start), 0);
  }
}

// The packed-header streams: the packets of a stream with SOP and EPH
// markers split into their headers (after the SOP, up to and including the
// EPH) and their bodies (the SOP and the code-block bytes).
struct Split {
  std::vector<std::vector<U8>> headers, bodies;  // per tile-part, per packet
};

Split SplitPackets(const std::vector<U8>& b, const std::vector<TilePart>& parts) {
  Split s;
  for (const TilePart& tp : parts) {
    std::vector<U8> headers, bodies;
    std::vector<U8> h;
    size_t at = tp.dataStart;
    for (U32 len : tp.plt) {
      const size_t end = at + len;
      EXPECT_EQ(Be16(b, at), JP2_SOP);
      size_t eph = at + 6;
      while (Be16(b, eph) != JP2_EPH) eph++;
      headers.insert(headers.end(), b.begin() + (long)at + 6, b.begin() + (long)eph + 2);
      bodies.insert(bodies.end(), b.begin() + (long)at, b.begin() + (long)at + 6);
      bodies.insert(bodies.end(), b.begin() + (long)eph + 2, b.begin() + (long)end);
      at = end;
    }
    s.headers.push_back(headers), s.bodies.push_back(bodies);
  }
  return s;
}

// The packed headers of one tile-part, split into pieces of at most 'piece'
// bytes at packet borders.
std::vector<std::vector<U8>> Pieces(const std::vector<U8>& b, const TilePart& tp, size_t piece) {
  std::vector<std::vector<U8>> out(1);
  size_t at = tp.dataStart;
  for (U32 len : tp.plt) {
    size_t eph = at + 6;
    while (Be16(b, eph) != JP2_EPH) eph++;
    std::vector<U8> h(b.begin() + (long)at + 6, b.begin() + (long)eph + 2);
    if (!out.back().empty() && out.back().size() + h.size() > piece) out.emplace_back();
    out.back().insert(out.back().end(), h.begin(), h.end());
    at += len;
  }
  // A PPM segment holds at least 4 bytes.
  for (size_t i = out.size(); i-- > 1;)
    if (out[i].size() < 4) out[i - 1].insert(out[i - 1].end(), out[i].begin(), out[i].end()), out.erase(out.begin() + (long)i);
  return out;
}

// Pieces of 0 put the headers of all tile-parts into one PPM segment.
std::vector<U8> PackedStream(const std::vector<U8>& b, bool ppm, size_t piece) {
  size_t mainEnd = 0;
  const std::vector<TilePart> parts = TileParts(b, &mainEnd);
  const Split split = SplitPackets(b, parts);
  Bytes out;
  out.b.assign(b.begin(), b.begin() + (long)mainEnd);
  if (ppm && piece == 0) {
    // One PPM segment for every tile-part's Nppm and headers.
    Bytes body;
    body.u8(0);
    for (size_t n = 0; n < parts.size(); n++) body.u32((U32)split.headers[n].size()).add(Bytes{split.headers[n]});
    out.seg(JP2_PPM, body);
  } else if (ppm) {
    // One PPM segment opens each tile-part's headers with its Nppm; the
    // further pieces follow in segments of their own.
    unsigned z = 0;
    for (const TilePart& tp : parts) {
      const std::vector<std::vector<U8>> pieces = Pieces(b, tp, piece);
      size_t total = 0;
      for (const auto& p : pieces) total += p.size();
      for (size_t i = 0; i < pieces.size(); i++) {
        Bytes body;
        body.u8(z++);
        if (i == 0) body.u32((U32)total);
        body.b.insert(body.b.end(), pieces[i].begin(), pieces[i].end());
        out.seg(JP2_PPM, body);
      }
    }
  }
  std::vector<unsigned> zppt(1024, 0);
  for (size_t n = 0; n < parts.size(); n++) {
    const TilePart& tp = parts[n];
    Bytes header;
    for (const auto& [at, len] : tp.keep) header.b.insert(header.b.end(), b.begin() + (long)at, b.begin() + (long)(at + len));
    if (!ppm)
      for (const auto& p : Pieces(b, tp, piece == 0 ? 100000 : piece)) {
        Bytes body;
        body.u8(zppt[tp.tile]++);
        body.b.insert(body.b.end(), p.begin(), p.end());
        header.seg(JP2_PPT, body);
      }
    const std::vector<U8>& data = split.bodies[n];
    out.u16(JP2_SOT).u16(10).u16(tp.tile).u32((U32)(12 + header.b.size() + 2 + data.size()));
    out.u8(b[tp.sot + 10]).u8(b[tp.sot + 11]);
    out.add(header).u16(JP2_SOD);
    out.b.insert(out.b.end(), data.begin(), data.end());
  }
  out.u16(JP2_EOC);
  return out.b;
}

// What the packet headers said of every code-block: per layer its new
// passes, its length and the bytes at its position.
std::vector<U32> BlockContributions(TestDecoder& t) {
  std::vector<U32> v;
  ForEachPrecinct(t.d->image, [&](U32 tile, U32, U32 r, U32, const JP2_Precinct& p) {
    if (p.bands == nullptr) return;
    for (U32 b = 0; b < (r == 0 ? 1u : 3u); b++) {
      const JP2_Block_Array* a = p.bands[b].blocks;
      if (a == nullptr) continue;
      for (U32 i = 0; i < a->count; i++)
        for (U32 l = 0; l < t.d->image->tiles[tile].layers; l++) {
          const U32 len = JP2_Block_Array_Get_Code_Length(a, i, l), at = JP2_Block_Array_Get_Code_Position(a, i, l);
          v.push_back(JP2_Block_Array_Get_Code_Passes(a, i, l)), v.push_back(len);
          for (U32 k = 0; k < len; k++) v.push_back(at + k < t.bytes.size() ? t.bytes[at + k] : 0x100);
        }
    }
  });
  return v;
}

TEST(Jp2Packets, PackedHeadersGiveTheCodeBlocksOfTheirSource) {
  for (const char* name : {"sop_eph", "packed_source"}) {
    TestDecoder source;
    source.bytes = ReadFixture(std::string(name) + ".j2k");
    ASSERT_EQ(source.Open(), 0);
    ReadAll(source);
    const std::vector<U32> expected = BlockContributions(source);
    ASSERT_FALSE(expected.empty());
    for (bool ppm : {false, true})
      for (size_t piece : {(size_t)0, (size_t)20, (size_t)100000}) {
        SCOPED_TRACE(std::string(name) + (ppm ? " PPM " : " PPT ") + std::to_string(piece));
        TestDecoder t;
        t.bytes = PackedStream(source.bytes, ppm, piece);
        ASSERT_EQ(t.Open(), 0);
        ReadAll(t);
        EXPECT_EQ(BlockContributions(t), expected);
        // Small pieces put a tile-part's headers into several segments.
        const JP2_Image* im = t.d->image;
        U32 segments = im->ppm.count;
        for (U32 n = 0; n < im->numTiles; n++) segments += im->tiles[n].ppt.count;
        size_t mainEnd = 0;
        if (piece == 20) EXPECT_GT(segments, TileParts(t.bytes, &mainEnd).size());
        for (U32 n = 0; n < t.d->image->numTiles; n++) {
          EXPECT_EQ(t.d->image->tiles[n].packets, source.d->image->tiles[n].packets);
          EXPECT_EQ(t.d->image->tiles[n].codeBytes, source.d->image->tiles[n].codeBytes);
        }
      }
  }
}

// Everything a whole decode writes, in its order.
std::vector<U32> Written(TestDecoder& t) {
  std::vector<U32> v;
  t.d->write = AppendLine, t.d->writeParam = (long)&v;
  EXPECT_EQ(JP2_Decomp_Decode_Region(t.d, 0, 0, 0, 0), 0);
  return v;
}

// A decode undoes what the one before learnt from the tile-part headers
// (packed headers, progression changes, the PPM cursor): the same handle
// decodes the same lines again, equal to those of the plain stream.
TEST(Jp2Packets, ASecondDecodeReadsTheTilePartHeadersAgain) {
  struct Case {
    const char* name;
    std::vector<U8> (*make)(const std::vector<U8>&);
  } cases[] = {
      {"packed_source", [](const std::vector<U8>& b) { return PackedStream(b, false, 20); }},
      {"packed_source", [](const std::vector<U8>& b) { return PackedStream(b, true, 20); }},
      {"poc", [](const std::vector<U8>& b) { return b; }},  // its changes stand in the tile-part header
      {"tileparts_l", [](const std::vector<U8>& b) { return b; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDecoder plain, t;
    plain.bytes = ReadFixture(std::string(c.name) + ".j2k");
    t.bytes = c.make(plain.bytes);
    ASSERT_EQ(plain.Open(), 0);
    ASSERT_EQ(t.Open(), 0);
    for (TestDecoder* d : {&plain, &t}) {
      U32 start = 0;
      ASSERT_EQ(JP2_Decomp_Read_To_Codestream_Box(d->d, &start), 0);
      ASSERT_EQ(JP2_Codestream_Read_Main_Header(d->d, &start), 0);
      ASSERT_EQ(JP2_Format_Allocate_Main_Memory(d->d), 0);
    }
    const std::vector<U32> expected = Written(plain);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Written(t), expected) << "first decode";
    EXPECT_EQ(Written(t), expected) << "second decode";
    EXPECT_EQ(Written(t), expected) << "third decode";
  }
}

}  // namespace

namespace {

// Packet-header bits, stuffed as an encoder stuffs them: after a byte 0xFF
// the next byte holds 7 bits.
struct BitWriter {
  std::vector<U8> out;
  int free = 0;  // bits still open in the last byte
  void put(U32 bit) {
    if (free == 0) {
      const bool stuffed = !out.empty() && out.back() == 0xFF;
      out.push_back(0), free = stuffed ? 7 : 8;
    }
    out.back() |= (U8)((bit & 1) << --free);
  }
  void put(U32 value, U32 n) {
    while (n-- > 0) put(value >> n & 1);
  }
  void align() { free = 0; }
  void passes(U32 n) {
    if (n == 1) return put(0);
    if (n == 2) return put(2, 2);
    if (n <= 5) return put(3, 2), put(n - 3, 2);
    if (n <= 36) return put(15, 4), put(n - 6, 5);
    put(511, 9), put(n - 37, 7);
  }
};

// The header of one layer of a precinct of one block: included or not (a
// first inclusion writes its zero bit-planes), new passes, Lblock steps and
// the segment lengths with their widths.
struct LayerHeader {
  bool included;
  U32 zeroPlanes, passes, lblockSteps;
  std::vector<std::pair<U32, U32>> lengths;  // width, value
};

// A precinct of one band of one code-block, as the structure code makes it.
struct OneBlockPrecinct {
  TestAllocator alloc;
  JP2_Memory* mem = alloc.Manager();
  JP2_Read_Data* source = nullptr;
  JP2_Cache* cache = nullptr;
  JP2_Read_Bits* r = nullptr;
  std::vector<U8> bytes;
  U32 leaves[4] = {};
  JP2_Band band{};
  JP2_Precinct p{};
  static long Read(U8* dest, U32 pos, U32 count, long param) {
    const std::vector<U8>& b = *(std::vector<U8>*)param;
    if (pos >= b.size()) return 0;
    const size_t n = std::min<size_t>(count, b.size() - pos);
    memcpy(dest, &b[pos], n);
    return (long)n;
  }
  OneBlockPrecinct(bool termAll, bool bypass, S32 mb, U32 layers) {
    JP2_Component comp{};
    comp.styleTermAll = termAll, comp.styleBypass = bypass;
    const JP2_Block_Grid g{1, 1, 0, 0, 64, 64, 0, 0};
    EXPECT_EQ(JP2_Block_Array_New(&band.blocks, mem, &comp, &g, layers, 64, 64), 0);
    band.across = band.down = 1;
    band.inclusion = &leaves[0], band.zeroPlanes = &leaves[1], band.firstLayer = &leaves[2];
    band.codedPlanes = &leaves[3];
    band.mb = mb, band.maxPasses = 3 * mb - 2;
    p.bands = &band;
    EXPECT_EQ(JP2_Read_Data_New(&source, mem, Read, (long)&bytes), 0);
    EXPECT_EQ(JP2_Cache_New(&cache, mem, source, JP2_CACHE_DIRECT, 0), 0);
    EXPECT_EQ(JP2_Read_Bits_New(&r, mem, cache), 0);
  }
  ~OneBlockPrecinct() {
    EXPECT_EQ(JP2_Tag_Free_Tree(&band.inclusionTree, mem), 0);
    EXPECT_EQ(JP2_Tag_Free_Tree(&band.zeroTree, mem), 0);
    EXPECT_EQ(JP2_Block_Array_Delete(&band.blocks, mem), 0);
    EXPECT_EQ(JP2_Read_Bits_Delete(&r, mem), 0);
    EXPECT_EQ(JP2_Cache_Delete(&cache), 0);
    EXPECT_EQ(JP2_Read_Data_Delete(&source, mem), 0);
    EXPECT_EQ(JP2_Memory_Delete(&mem), 0);
    EXPECT_TRUE(alloc.live.empty());
  }
  // Writes the headers of layers 0, 1, ... one after another.
  void Write(const std::vector<LayerHeader>& layers) {
    BitWriter w;
    for (size_t l = 0; l < layers.size(); l++) {
      const LayerHeader& h = layers[l];
      w.put(1);  // not empty
      bool before = false;
      for (size_t k = 0; k < l; k++) before = before || layers[k].included;
      if (before) {
        w.put(h.included);
      } else {
        // The single-node inclusion tree: 0 for each layer not yet reached.
        w.put(h.included ? 1 : 0);
        if (h.included) w.put(0, h.zeroPlanes), w.put(1);
      }
      if (h.included) {
        w.passes(h.passes);
        w.put((1u << h.lblockSteps) - 1, h.lblockSteps), w.put(0);
        for (auto [width, value] : h.lengths) w.put(value, width);
      }
      w.align();
    }
    bytes = w.out;
    bytes.push_back(0xAB);  // the packet body follows
  }
  // Decodes the layers' headers in turn: the first error, or 0.
  int Decode(U32 count, U32 layers) {
    EXPECT_EQ(JP2_Read_Bits_Set_Position(r, 0), 0);
    for (U32 l = 0; l < count; l++) {
      const int err = JP2_Packet_Decode_Header(&p, mem, 1, l, band.blocks->segments == 60, band.blocks->segments == 40,
                                               0, 0, layers, r);
      if (err != 0) return err;
    }
    return 0;
  }
  std::vector<U32> Segments(U32 n) {
    const U32* s = JP2_Block_Array_Get_Segment_Length_Array(band.blocks, 0);
    return {s, s + n};
  }
};

TEST(Jp2PacketHeader, SegmentsOfTheCodingStyles) {
  struct Case {
    const char* what;
    bool termAll, bypass;
    LayerHeader header;
    std::vector<U32> segments;
  } cases[] = {
      // Lblock 3 + floor(log2 5) = 5 bits, two steps more for 100.
      {"one segment", false, false, {true, 2, 5, 2, {{7, 100}}}, {100}},
      {"termination on each pass: one length per pass", true, false, {true, 0, 3, 0, {{3, 5}, {3, 6}, {3, 7}}}, {5, 6, 7}},
      // Passes 0-9, then the raw significance and refinement passes 10 and
      // 11, then the arithmetic cleanup pass 12.
      {"bypass: 13 passes in three segments", false, true, {true, 0, 13, 0, {{6, 40}, {4, 9}, {3, 3}}}, {40, 9, 3}},
      {"bypass: 10 passes in the first segment", false, true, {true, 0, 10, 1, {{7, 90}}}, {90, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneBlockPrecinct t(c.termAll, c.bypass, 9, 1);
    t.Write({c.header});
    ASSERT_EQ(t.Decode(1, 1), 0);
    EXPECT_EQ(t.Segments((U32)c.segments.size()), c.segments);
    U32 total = 0;
    for (U32 s : c.segments) total += s;
    EXPECT_EQ(JP2_Block_Array_Get_Code_Length(t.band.blocks, 0, 0), total);
    EXPECT_EQ(JP2_Block_Array_Get_Passes_Read(t.band.blocks, 0), c.header.passes);
    EXPECT_EQ(t.band.codedPlanes[0], 9 - c.header.zeroPlanes);
  }
}

TEST(Jp2PacketHeader, LaterInclusionAndSegmentsAcrossLayers) {
  // Not included in layers 0 and 1, first included in layer 2 (its zero
  // bit-planes read there), included again in layer 3 with one bit.
  OneBlockPrecinct t(false, false, 9, 4);
  t.Write({{false, 0, 0, 0, {}}, {false, 0, 0, 0, {}}, {true, 3, 2, 0, {{4, 11}}}, {true, 0, 4, 1, {{6, 33}}}});
  ASSERT_EQ(t.Decode(4, 4), 0);
  EXPECT_EQ(t.band.firstLayer[0], 2u);
  EXPECT_EQ(t.band.codedPlanes[0], 6u);
  EXPECT_EQ(JP2_Block_Array_Get_Code_Passes(t.band.blocks, 0, 2), 2u);
  EXPECT_EQ(JP2_Block_Array_Get_Code_Length(t.band.blocks, 0, 2), 11u);
  EXPECT_EQ(JP2_Block_Array_Get_Code_Length(t.band.blocks, 0, 3), 33u);
  EXPECT_EQ(t.Segments(1), std::vector<U32>{44});  // one segment over both layers
  EXPECT_EQ(JP2_Read_Bits_Get_Position(t.r), t.bytes.size() - 1);
  // The last layer's header frees the tag trees.
  EXPECT_EQ(t.band.inclusionTree.nodes, nullptr);
}

// A block that its state cannot hold fails its packet with −19 and leaves
// its band's state reset, as does a header that runs into a marker.
TEST(Jp2PacketHeader, BlocksBeyondTheirStateFailThePacket) {
  struct Case {
    const char* what;
    bool termAll, bypass;
    S32 mb;
    std::vector<LayerHeader> headers;
  } cases[] = {
      {"61 passes need a 61st segment", true, false, 30, {{true, 0, 61, 0, {}}}},
      {"more passes than 3 Mb - 2", false, false, 7, {{true, 0, 20, 0, {}}}},
      {"bypass: pass 69 lies in segment 40", false, true, 30, {{true, 0, 70, 0, {}}}},
      {"more than 255 passes in all", false, false, 100, {{true, 0, 164, 0, {{10, 1}}}, {true, 0, 100, 0, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneBlockPrecinct t(c.termAll, c.bypass, c.mb, 2);
    t.Write(c.headers);
    EXPECT_EQ(t.Decode((U32)c.headers.size(), 2), JP2_ERR_MALFORMED);
    EXPECT_EQ(JP2_Block_Array_Get_Passes_Read(t.band.blocks, 0), 0u);
  }
  // Ones without end (0xFF bytes: every bit 1 or a marker) stop at Lblock.
  OneBlockPrecinct t(false, false, 100, 1);
  t.bytes.assign(64, 0xFF);
  EXPECT_EQ(t.Decode(1, 1), JP2_ERR_MALFORMED);
}

TEST(Jp2PacketHeader, EmptyPacketsMarkersAndMemory) {
  {
    // An empty packet between an SOP and an EPH marker.
    OneBlockPrecinct t(false, false, 9, 1);
    t.bytes = {0xFF, 0x91, 0, 4, 0, 0, 0x00, 0xFF, 0x92, 0xAB};
    ASSERT_EQ(JP2_Read_Bits_Set_Position(t.r, 0), 0);
    EXPECT_EQ(JP2_Packet_Decode_Header(&t.p, t.mem, 1, 0, 0, 0, 1, 1, 1, t.r), 0);
    EXPECT_EQ(JP2_Read_Bits_Get_Position(t.r), 9u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Length(t.band.blocks, 0, 0), 0u);
  }
  {
    // A tag tree that cannot be had fails the packet with −1.
    OneBlockPrecinct t(false, false, 9, 2);
    t.Write({{true, 0, 1, 0, {{3, 1}}}});
    t.alloc.failAt = t.alloc.requests;
    EXPECT_EQ(t.Decode(1, 2), JP2_ERR_NO_MEMORY);
  }
}

}  // namespace

namespace {

// With fewer levels to reconstruct (a reduced decode), the orders that put
// resolutions before layers stop below the resolutions left out; LRCP with
// several layers still reads them all.
TEST(Jp2Packets, ReducedDecodesReadOnlyTheResolutionsTheyNeed) {
  struct Case {
    const char* name;
    U32 highestRead;
  } cases[] = {{"rgb_rlcp", 1}, {"rgb_rpcl", 1}, {"rgb_lrcp", 2}, {"rgb_pcrl", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDecoder t;
    t.bytes = ReadFixture(std::string(c.name) + ".j2k");
    ASSERT_EQ(t.Open(), 0);
    U32 start = 0;
    ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0);
    JP2_Image* im = t.d->image;
    for (U32 k = 0; k < im->Csiz; k++) im->tiles[0].comps[k].levelsToDecode = 1;
    ASSERT_EQ(JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(t.d, start), 0);
    U32 highest = 0;
    ForEachPrecinct(im, [&](U32, U32, U32 r, U32, const JP2_Precinct& p) {
      if (JP2_Precinct_Array_Get_Processed(&p, 0) && r > highest) highest = r;
    });
    EXPECT_EQ(highest, c.highestRead);
  }
}

}  // namespace

namespace {

// Coding style belongs to a tile's first tile-part: a later tile-part that
// changes the levels and layers the tile's structures were made for is
// refused: the walk fails on that malformed header, and the packets read
// before it stay.
TEST(Jp2Packets, ALaterTilePartCannotChangeTheTilesCodingStyle) {
  const std::vector<U8> source = ReadFixture("tileparts_l.j2k");
  size_t mainEnd = 0;
  const std::vector<TilePart> parts = TileParts(source, &mainEnd);
  ASSERT_GE(parts.size(), 2u);
  size_t cod = 2;
  while (Be16(source, cod) != JP2_COD) cod += 2 + Be16(source, cod + 2);
  std::vector<U8> segment(source.begin() + (long)cod, source.begin() + (long)(cod + 2 + Be16(source, cod + 2)));
  segment[6] = 0, segment[7] = 9;  // nine layers
  segment[9] = 1;                  // one level: the precinct sizes are not given, so the length holds
  std::vector<U8> b = source;
  const size_t at = parts[1].sot + 12;
  b.insert(b.begin() + (long)at, segment.begin(), segment.end());
  const U32 psot = Be32(b, parts[1].sot + 6) + (U32)segment.size();
  b[parts[1].sot + 6] = (U8)(psot >> 24), b[parts[1].sot + 7] = (U8)(psot >> 16);
  b[parts[1].sot + 8] = (U8)(psot >> 8), b[parts[1].sot + 9] = (U8)psot;
  TestDecoder t;
  t.bytes = b;
  ASSERT_EQ(t.Open(), 0);
  U32 start = 0;
  ASSERT_EQ(JP2_Decomp_Read_To_Codestream_Box(t.d, &start), 0);
  ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0);
  EXPECT_EQ(JP2_ERR_MALFORMED, JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(t.d, start));
  TestDecoder s;
  s.bytes = source;
  ASSERT_EQ(s.Open(), 0);
  ReadAll(s);
  const JP2_Tile& tile = t.d->image->tiles[parts[1].tile];
  const JP2_Tile& unchanged = s.d->image->tiles[parts[1].tile];
  EXPECT_EQ(tile.layers, unchanged.layers);
  EXPECT_EQ(tile.comps[0].levels, unchanged.comps[0].levels);
  EXPECT_GT(tile.packets, 0u);
  EXPECT_LT(tile.packets, unchanged.packets);
}

}  // namespace
