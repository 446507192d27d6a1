// The codestream's markers: every fixture's main header, tiles and
// tile-parts against the encoder's own report (opj_dump) and its TLM
// lengths; the precedence of the coding style and quantisation segments;
// the segments' lengths and the values refused before any use.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "source/jp2/jp2_codestream.h"
#include "source/jp2/jp2_structure.h"
#include "tests/jp2/jp2_test_stream.h"

namespace {

// What opj_dump reports of a codestream, as numbers by name: "x1",
// "comp1.dx", "tile.prg", "tcomp0.cblkw", "tcomp0.step3.e" and so on.
std::map<std::string, long> ParseDump(const std::string& name) {
  // The fixture is read line by line into a map keyed by name. If the file is missing, the loop
  // never runs and the map stays empty, so every later v["..."] lookup inserts and returns 0.
  std::ifstream f(std::string(TESSIX_SOURCE_DIR) + "/tests/jp2/fixtures/" + name);
  std::map<std::string, long> v;
  std::string line, prefix;
  int comp = -1;
  bool inTile = false;
  // The value part takes hex, a power of two or a signed decimal. For example "cblkw=2^6" is
  // stored as 64 and "csty=0x6" as 6.
  const std::regex kv(R"(([a-z0-9]+)=(0x[0-9a-f]+|2\^[0-9]+|-?[0-9]+))");
  // Matches one bracketed "(a,b)" pair, as on the precinct-size and step-size lines.
  const std::regex pair(R"(\((-?[0-9]+),(-?[0-9]+)\))");
  // Heading lines set the prefix for the keys that follow them. "component N {" gives "compN.",
  // "default tile {" gives "tile.", and a "comp N {" inside the tile gives "tcompN.". The
  // component test comes first, so a "component" heading never reaches the tile branch.
  while (std::getline(f, line)) {
    std::smatch m;
    if (std::regex_search(line, m, std::regex(R"(component ([0-9]+) \{)")))
      comp = std::stoi(m[1]), prefix = "comp" + m[1].str() + ".";
    else if (line.find("default tile {") != std::string::npos)
      inTile = true, prefix = "tile.";
    else if (inTile && std::regex_search(line, m, std::regex(R"(comp ([0-9]+) \{)")))
      prefix = "tcomp" + m[1].str() + ".";
    else if (line.find("Main header end position=") != std::string::npos)
      v["mainEnd"] = std::stol(line.substr(line.find('=') + 1));
    else if (line.find("type=0xff64") != std::string::npos)
      v["comCount"]++;
    // A precinct-size or step-size line is read as a list of pairs, not as key=value. For example
    // "(8,8) (15,15)" gives prec0.w=8, prec0.h=8, prec1.w=15, prec1.h=15 and precCount=2. The
    // continue keeps the key=value scan from reading these pairs as keys.
    const bool sizes = line.find("preccintsize") != std::string::npos,
               steps = line.find("stepsizes") != std::string::npos;
    if (sizes || steps) {
      int i = 0;
      for (auto it = std::sregex_iterator(line.begin(), line.end(), pair); it != std::sregex_iterator(); ++it, ++i) {
        const std::string k = prefix + (sizes ? "prec" : "step") + std::to_string(i);
        v[k + (sizes ? ".w" : ".m")] = std::stol((*it)[1]);
        v[k + (sizes ? ".h" : ".e")] = std::stol((*it)[2]);
      }
      v[prefix + (sizes ? "precCount" : "stepCount")] = i;
      continue;
    }
    for (auto it = std::sregex_iterator(line.begin(), line.end(), kv); it != std::sregex_iterator(); ++it) {
      std::string val = (*it)[2];
      // std::stol with base 16 accepts the "0x" prefix. "2^k" becomes 1 << k.
      long n = val.rfind("0x", 0) == 0   ? std::stol(val, nullptr, 16)
               : val.rfind("2^", 0) == 0 ? 1L << std::stol(val.substr(2))
                                         : std::stol(val);
      // A key seen again under the same prefix overwrites the earlier value, so the last
      // occurrence wins.
      v[prefix + (*it)[1].str()] = n;
    }
    // The prefix is cleared only after this line's scan, so keys on the "Codestream info" line
    // keep the old prefix. The keys on the lines after it (x0, numcomps, tdx and so on) are stored
    // without a prefix.
    if (line.find("Codestream info") != std::string::npos) prefix.clear(), comp = -1;
  }
  (void)comp;
  return v;
}

// Reads the main header of a raw codestream, and then every tile-part.
struct Walked {
  // tiles and positions are parallel: one entry per tile-part read, holding its tile index and the
  // position of its SOT. err holds the first non-zero result.
  U32 firstTilePart = 0;
  std::vector<U32> tiles, positions;
  int err = 0;
};

// Reading stops quietly when the next two bytes are not an SOT or cannot be read. It stops with
// err set when a tile-part header is refused.
Walked WalkTileParts(TestDecoder& t) {
  Walked w;
  U32 start = 0;
  // start goes in as 0, so the codestream is read from the first byte. It comes back as the
  // position after the main header, where the walk begins.
  w.err = JP2_Codestream_Read_Main_Header(t.d, &start);
  w.firstTilePart = start;
  U32 pos = start;
  while (w.err == 0) {
    U16 marker = 0;
    if (JP2_Cache_Read_UShort(t.cache, pos, &marker) != 0 || marker != JP2_SOT) break;
    U32 next = 0, tile = 0;
    w.err = JP2_Codestream_Read_Tile_Header(t.d, &next, pos, &tile);
    if (w.err != 0) break;
    w.tiles.push_back(tile), w.positions.push_back(pos);
    // A next position of 0 from the tile-part reader ends the walk, as well as a missing SOT.
    if (next == 0) break;
    pos = next;
  }
  return w;
}

// Each name has a ".j2k" codestream and a ".dump" report in the fixtures directory.
const char* const RAW_FIXTURES[] = {
    "grey_53",       "grey_97",     "rgb_lrcp",   "rgb_rlcp",    "rgb_rpcl",    "rgb_pcrl",    "rgb_cprl", "tiles",
    "blocks_square", "blocks_wide", "sop_eph",    "tileparts_r", "tileparts_l", "tileparts_c", "poc",      "modes_1",
    "modes_63",      "offset",      "subsampled", "mct0",        "mct1",        "roi",         "comment",
};

TEST(Jp2Codestream, EveryFixtureReadsAsTheEncoderReportsIt) {
  for (const char* name : RAW_FIXTURES) {
    SCOPED_TRACE(name);
    TestDecoder t;
    t.bytes = ReadFixture(std::string(name) + ".j2k");
    ASSERT_FALSE(t.bytes.empty());
    ASSERT_EQ(t.Open(), 0);
    const Walked w = WalkTileParts(t);
    ASSERT_EQ(w.err, 0);
    std::map<std::string, long> v = ParseDump(std::string(name) + ".dump");
    const JP2_Image* im = t.d->image;
    EXPECT_EQ(im->XOsiz, v["x0"]);
    EXPECT_EQ(im->YOsiz, v["y0"]);
    EXPECT_EQ(im->Xsiz, v["x1"]);
    EXPECT_EQ(im->Ysiz, v["y1"]);
    // ASSERT rather than EXPECT, because the loop below indexes the per-component arrays up to
    // Csiz.
    ASSERT_EQ(im->Csiz, v["numcomps"]);
    for (U32 c = 0; c < im->Csiz; c++) {
      const std::string k = "comp" + std::to_string(c) + ".";
      EXPECT_EQ(im->XRsiz[c], v[k + "dx"]);
      EXPECT_EQ(im->YRsiz[c], v[k + "dy"]);
      const long depth = v[k + "prec"];
      // A signed component is expected as 256 minus its depth. A signed 12-bit component gives
      // 244; an unsigned 8-bit one gives 8.
      EXPECT_EQ(im->precision[c], v[k + "sgnd"] ? 256 - depth : depth);
    }
    EXPECT_EQ(im->XTOsiz, v["tx0"]);
    EXPECT_EQ(im->YTOsiz, v["ty0"]);
    EXPECT_EQ(im->XTsiz, v["tdx"]);
    EXPECT_EQ(im->YTsiz, v["tdy"]);
    EXPECT_EQ(im->tilesAcross, v["tw"]);
    EXPECT_EQ(im->tilesDown, v["th"]);
    // The dump's main-header end must be where the walk found the first SOT.
    EXPECT_EQ(w.firstTilePart, v["mainEnd"]);
    EXPECT_EQ(t.d->meta[JP2_META_COM].count, (U32)v["comCount"]);
    // The main header's coding style and quantisation reach every tile.
    for (U32 n = 0; n < im->numTiles; n++) {
      const JP2_Tile& tile = im->tiles[n];
      EXPECT_EQ(tile.order, v["tile.prg"]) << "tile " << n;
      EXPECT_EQ(tile.layers, v["tile.numlayers"]);
      EXPECT_EQ(tile.mct, v["tile.mct"]);
      // In csty, bit 1 is SOP and bit 2 is EPH. A csty of 6 sets both.
      EXPECT_EQ(tile.sop, (v["tile.csty"] >> 1) & 1);
      EXPECT_EQ(tile.eph, (v["tile.csty"] >> 2) & 1);
      for (U32 c = 0; c < im->Csiz; c++) {
        const std::string k = "tcomp" + std::to_string(c) + ".";
        const JP2_Component& q = tile.comps[c];
        EXPECT_EQ(q.levels + 1, v[k + "numresolutions"]);
        // xcb and ycb are kept as exponents; the dump gives sizes. xcb 6 matches cblkw=64.
        EXPECT_EQ(1L << q.xcb, v[k + "cblkw"]);
        EXPECT_EQ(1L << q.ycb, v[k + "cblkh"]);
        // The six mode flags are packed bypass into bit 0 up to segmark into bit 5, to match
        // cblksty. modes_63 sets all six.
        const long style = q.styleBypass | q.styleReset << 1 | q.styleTermAll << 2 | q.styleCausal << 3 |
                           q.stylePredictable << 4 | q.styleSegmark << 5;
        EXPECT_EQ(style, v[k + "cblksty"]);
        EXPECT_EQ(q.transform, v[k + "qmfbid"]);
        EXPECT_EQ(q.quantStyle, v[k + "qntsty"]);
        EXPECT_EQ(q.guardBits, v[k + "numgbits"]);
        EXPECT_EQ(q.roiShift, v[k + "roishift"]);
        // The precinct list must have one entry per resolution before the loop below indexes it.
        ASSERT_EQ(v[k + "precCount"], q.levels + 1);
        for (U32 r = 0; r <= q.levels; r++) {
          const std::string p = k + "prec" + std::to_string(r);
          // Each precinct byte holds the width exponent in its low nibble and the height exponent
          // in its high nibble. 0x87 gives w 7 and h 8.
          EXPECT_EQ(q.precincts[r] & 15, v[p + ".w"]) << p;
          EXPECT_EQ(q.precincts[r] >> 4, v[p + ".h"]) << p;
        }
        // Derived quantisation reports the values of every band; the first
        // one is the one stored.
        const long steps = q.quantStyle == 1 ? 1 : 3 * q.levels + 1;
        for (long i = 0; i < steps; i++) {
          const std::string p = k + "step" + std::to_string(i);
          EXPECT_EQ(q.exponent[i], v[p + ".e"]) << p;
          // Under style 0 only exponents are compared; mantissas are checked for the other styles.
          if (q.quantStyle != 0) EXPECT_EQ(q.mantissa[i], v[p + ".m"]) << p;
        }
      }
    }
    // Every tile divides into resolutions, precincts and code-blocks.
    for (U32 n = 0; n < im->numTiles; n++)
      EXPECT_EQ(JP2_Tile_Allocate_Resolution_to_Block_Arrays(im->tiles, t.mem, im, n), 0) << "tile " << n;
    // Every tile has its tile-parts, in the order of the TLM lengths.
    std::vector<int> parts(im->numTiles);
    // Counts the tile-parts of each tile from the walk; every tile needs at least one.
    for (U32 tile : w.tiles) parts[tile]++;
    for (U32 n = 0; n < im->numTiles; n++) EXPECT_GE(parts[n], 1) << "tile " << n;
    // The TLM entries are walked in slot order, in step with the walked tile-parts. Each entry's
    // tile must match, and summing the lengths from firstTilePart must land on each SOT. For
    // example, lengths 100 and 200 from 500 put the tile-parts at 500 and 600.
    if (JP2_TLM_Marker_Array_Get_Num_Markers(im->tlm) > 0) {
      U32 pos = w.firstTilePart, i = 0;
      for (U32 z = 0; z < im->tlm->slotCount; z++)
        for (U32 e = 0; e < im->tlm->slots[z].count; e++, i++) {
          ASSERT_LT(i, w.tiles.size());
          EXPECT_EQ(im->tlm->slots[z].tiles[e], w.tiles[i]);
          EXPECT_EQ(pos, w.positions[i]);
          pos += im->tlm->slots[z].lengths[e];
        }
      EXPECT_EQ(i, w.tiles.size());
    }
  }
}

// A codestream of one tile-part per tile from its main-header segments.
struct Stream {
  // The defaults give a 64 by 64 image of one component in one 64 by 64 tile.
  U32 w = 64, h = 64, tw = 64, th = 64, x0 = 0, y0 = 0, tx0 = 0, ty0 = 0;
  U16 comps = 1;
  U8 dx = 1, dy = 1;
  Bytes main, tileHeader;
  int tiles = 1;

  // The marker segment body of SIZ: Rsiz 0, the eight extents and offsets, Csiz, then per
  // component Ssiz 7 with the given dx and dy.
  Bytes Siz() const {
    Bytes b;
    b.u16(0).u32(w).u32(h).u32(x0).u32(y0).u32(tw).u32(th).u32(tx0).u32(ty0).u16(comps);
    for (U16 c = 0; c < comps; c++) b.u8(7).u8(dx).u8(dy);
    return b;
  }
  // The COD body: Scod 0, progression 0, the layer count as a u16, MCT 0, the level count,
  // code-block exponents 4 and 4, mode flags 0 and transform 1. The tests expect xcb 6 from the
  // stored 4.
  static Bytes Cod(unsigned levels = 2, unsigned layers = 1) {
    return Bytes().u8(0).u8(0).u16(layers).u8(0).u8(levels).u8(4).u8(4).u8(0).u8(1);
  }
  // Sqcd 0x40 gives 2 guard bits and style 0, with one byte per band, 3 * levels + 1 of them. Each
  // byte holds exponent 8 in its top five bits.
  static Bytes Qcd(unsigned levels = 2) {
    Bytes b;
    b.u8(0x40);
    for (unsigned i = 0; i < 3 * levels + 1; i++) b.u8(8 << 3);
    return b;
  }
  // The codestream is SOC, SIZ, the main segments, one tile-part per tile, then EOC. Only the last
  // tile-part carries tileHeader.
  std::vector<U8> Build() const {
    Bytes b;
    b.u16(JP2_SOC).seg(JP2_SIZ, Siz()).add(main);
    for (int t = 0; t < tiles; t++) {
      Bytes part;
      // SOT with Lsot 10, Isot t, Psot 0 for now, TPsot 0 and TNsot 1.
      part.u16(JP2_SOT).u16(10).u16((unsigned)t).u32(0).u8(0).u8(1).add(t == tiles - 1 ? tileHeader : Bytes());
      part.u16(JP2_SOD);
      const U32 psot = (U32)part.b.size();
      // Psot is patched big-endian into bytes 6 to 9, once the part's length is known. No data
      // follows SOD, so a part without tile header is 2 + 10 + 2 = 14 bytes.
      part.b[6] = (U8)(psot >> 24), part.b[7] = (U8)(psot >> 16), part.b[8] = (U8)(psot >> 8), part.b[9] = (U8)psot;
      b.add(part);
    }
    return b.u16(JP2_EOC).b;
  }
};

// Main COD and QCD of 2 levels each, so the QCD's value count fits the COD.
Stream Basic() {
  Stream s;
  s.main.seg(JP2_COD, Stream::Cod()).seg(JP2_QCD, Stream::Qcd());
  return s;
}

TEST(Jp2Codestream, HeadersThatAreRefused) {
  struct Case {
    const char* what;
    Stream s;
    int err;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, Stream s, int err) { cases.push_back({what, s, err}); };
  Stream s = Basic();
  s.main = Bytes().seg(JP2_COD, Stream::Cod());
  add("COD without QCD", s, JP2_ERR_MALFORMED);
  s = Basic(), s.main = Bytes().seg(JP2_QCD, Stream::Qcd());
  add("QCD without COD", s, JP2_ERR_MALFORMED);
  s = Basic(), s.tw = 0;
  add("tile width 0", s, JP2_ERR_MALFORMED);
  s = Basic(), s.th = 0;
  add("tile height 0", s, JP2_ERR_MALFORMED);
  s = Basic(), s.dx = 0;
  add("XRsiz 0", s, JP2_ERR_MALFORMED);
  s = Basic(), s.dy = 0;
  add("YRsiz 0", s, JP2_ERR_MALFORMED);
  // x0 equal to the width of 64 leaves an empty image.
  s = Basic(), s.x0 = 64;
  add("image origin at its end", s, JP2_ERR_MALFORMED);
  // The tile grid origin tx0 must not lie beyond the image origin x0.
  s = Basic(), s.x0 = 10, s.tx0 = 11;
  add("tile grid after the image origin", s, JP2_ERR_MALFORMED);
  // Tile 0 spans 0 to 32, ending before the image starts at 40.
  s = Basic(), s.x0 = 40, s.tx0 = 0, s.tw = 32;
  add("first tile before the image", s, JP2_ERR_MALFORMED);
  // 1000000 by 1000000 one-sample tiles is 10^12 tiles, far past what a 16-bit Isot can number.
  s = Basic(), s.w = 1000000, s.h = 1000000, s.tw = s.th = 1;
  add("more tiles than SOT can name", s, JP2_ERR_MALFORMED);
  s = Basic(), s.main = Bytes().seg(JP2_COD, Stream::Cod(33)).seg(JP2_QCD, Stream::Qcd(2));
  add("33 levels", s, JP2_ERR_MALFORMED);
  // After Scod and the u32 of progression, layers and MCT come levels 2 and width byte 9. 9 + 2
  // gives exponent 11.
  s = Basic(),
  s.main = Bytes().seg(JP2_COD, Bytes().u8(0).u32(0x00000100).raw({2, 9, 0, 0, 1})).seg(JP2_QCD, Stream::Qcd());
  add("code-block width exponent 11", s, JP2_ERR_MALFORMED);
  // Width byte 5 and height byte 4 give 128 by 64, which is 8192 samples.
  s = Basic(),
  s.main = Bytes().seg(JP2_COD, Bytes().u8(0).u32(0x00000100).raw({2, 5, 4, 0, 1})).seg(JP2_QCD, Stream::Qcd());
  add("code-blocks of 8192 samples", s, JP2_ERR_MALFORMED);
  // The top byte of the u32 is the progression order, here 5.
  s = Basic(),
  s.main = Bytes().seg(JP2_COD, Bytes().u8(0).u32(0x05000100).raw({2, 4, 4, 0, 1})).seg(JP2_QCD, Stream::Qcd());
  add("progression order 5", s, JP2_ERR_MALFORMED);
  // The component index 1 names a component that does not exist when Csiz is 1.
  s = Basic(), s.main.seg(JP2_COC, Bytes().u8(1).u8(0).raw({2, 4, 4, 0, 1}));
  add("COC of component 1 of 1", s, JP2_ERR_MALFORMED);
  s = Basic(), s.main.seg(JP2_QCC, Bytes().u8(1).u8(0x40).u8(64));
  add("QCC of component 1 of 1", s, JP2_ERR_MALFORMED);
  // The RGN bytes are component, style and shift.
  s = Basic(), s.main.seg(JP2_RGN, Bytes().u8(1).u8(0).u8(3));
  add("RGN of component 1 of 1", s, JP2_ERR_MALFORMED);
  s = Basic(), s.main.seg(JP2_RGN, Bytes().u8(0).u8(1).u8(3));
  add("RGN of style 1", s, JP2_ERR_UNSUPPORTED);
  // The POC record is RSpoc 0, CSpoc 1, LYEpoc 1, REpoc 3, CEpoc 1, Ppoc 0. It starts at component
  // 1 when only component 0 exists.
  s = Basic(), s.main.seg(JP2_POC, Bytes().raw({0, 1}).u16(1).raw({3, 1, 0}));
  add("POC from component 1 of 1", s, JP2_ERR_MALFORMED);
  s = Basic(), s.main.seg(JP2_COD, Bytes().u8(0).u32(0x100).raw({2, 4, 4, 0, 1, 0x44}));
  add("COD one byte too long", s, JP2_ERR_MALFORMED);
  // 2 levels need 3 * 2 + 1 = 7 values under style 2, not two.
  s = Basic(), s.main.seg(JP2_QCD, Bytes().u8(0x42).u16(0).u16(0));
  add("QCD of style 2 with two values", s, JP2_ERR_MALFORMED);
  s = Basic(), s.main.seg(JP2_QCD, Bytes().u8(0x43).u16(0));
  add("QCD of style 3", s, JP2_ERR_MALFORMED);
  // The Rcom field is 2.
  s = Basic(), s.main.seg(JP2_COM, Bytes().u16(2).raw({'a'}));
  add("COM of registration 2", s, JP2_ERR_MALFORMED);
  // Stlm 0x30 puts 3 in the ST bits.
  s = Basic(), s.main.seg(JP2_TLM, Bytes().u8(0).u8(0x30).raw({0, 0, 0, 0, 0}));
  add("TLM with ST 3", s, JP2_ERR_MALFORMED);
  // Both TLM segments have Ztlm 0.
  s = Basic(), s.main.seg(JP2_TLM, Bytes().u8(0).u8(0x40).u32(12)).seg(JP2_TLM, Bytes().u8(0).u8(0x40).u32(12));
  add("two TLM with one index", s, JP2_ERR_MALFORMED);
  s = Basic(), s.main.seg(JP2_PLT, Bytes().raw({0, 1}));
  add("PLT in the main header", s, JP2_ERR_MALFORMED);
  s = Basic(), s.main.seg(JP2_SIZ, s.Siz());
  add("second SIZ", s, JP2_ERR_MALFORMED);
  // Every stream opens; only the main-header read must return the case's error.
  for (const Case& c : cases) {
    TestDecoder t;
    t.bytes = c.s.Build();
    ASSERT_EQ(t.Open(), 0) << c.what;
    U32 start = 0;
    EXPECT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), c.err) << c.what;
  }
}

TEST(Jp2Codestream, ComponentsBeyondThoseFoundFirstAreRefused) {
  // A JP2 header box that says 1 component before a SIZ of 3.
  Stream s = Basic();
  s.comps = 3;
  const std::vector<U8> cs = s.Build();
  Bytes f;
  // The JP2 boxes are laid out around the codestream, each with a u32 length and a u32 type.
  f.u32(12).u32(0x6A502020).u32(0x0D0A870A);
  f.u32(20).u32(0x66747970).u32(0x6A703220).u32(0).u32(0x6A703220);
  // The outer box of 8 + 22 bytes holds one 22-byte inner box. There, the u16 after the two 64s is
  // the component count of 1.
  f.u32(8 + 22).u32(0x6A703268).u32(22).u32(0x69686472).u32(64).u32(64).u16(1).u8(7).u8(7).u8(0).u8(0);
  f.u32(8 + (U32)cs.size()).u32(0x6A703263);
  // start is where the codestream begins inside its box, and it is passed as pos to the
  // main-header reader.
  const U32 start = (U32)f.b.size();
  f.b.insert(f.b.end(), cs.begin(), cs.end());
  TestDecoder t;
  t.bytes = f.b;
  ASSERT_EQ(t.Open(), 0);
  // The component arrays are sized from the header box's count before SIZ is seen.
  EXPECT_EQ(t.d->image->componentsAllocated, 1);
  U32 pos = start;
  // A SIZ of 3 components is refused because it exceeds the 1 allocated.
  EXPECT_EQ(JP2_Codestream_Read_Main_Header(t.d, &pos), JP2_ERR_MALFORMED);
}

TEST(Jp2Codestream, CodingStyleAndQuantisationPrecedence) {
  Stream s;
  s.w = s.h = 128, s.comps = 2;
  // COC of component 1 before the COD: it keeps its values.
  s.main.seg(JP2_COC, Bytes().u8(1).u8(0).raw({5, 3, 3, 0, 0}))
      .seg(JP2_COD, Stream::Cod(2))
      .seg(JP2_QCC, Bytes().u8(1).u8(0x20).raw({1 << 3, 2 << 3, 3 << 3, 4 << 3}))
      .seg(JP2_QCD, Stream::Qcd(2));
  // 128 by 128 in 64 by 64 tiles gives 2 by 2 = 4 tiles, so the tile header lands on tile 3.
  s.tiles = 4;
  // The last tile's header: COD for tile 3 (4 levels), then COC for component 0.
  s.w = 128, s.h = 128, s.tw = 64, s.th = 64;
  // Scod 6 sets SOP and EPH. 0x02000300 gives progression 2, 3 layers and MCT 0, then 4 levels
  // with exponent 6 and transform 1. Sqcd 0x22 gives 1 guard bit and style 2 with 3 * 4 + 1 = 13
  // u16 values. Each value has its exponent in the top 5 bits and its mantissa in the low 11, so
  // 0x4801 is exponent 9 and mantissa 1.
  s.tileHeader.seg(JP2_COD, Bytes().u8(6).u32(0x02000300).raw({4, 4, 4, 0, 1}))
      .seg(JP2_COC, Bytes().u8(0).u8(0).raw({1, 2, 2, 0, 0}))
      .seg(JP2_QCD, Bytes()
                        .u8(0x22)
                        .u16(0x4801)
                        .u16(0x5002)
                        .u16(0x5003)
                        .u16(0x5004)
                        .u16(0x5005)
                        .u16(0x5006)
                        .u16(0x5007)
                        .u16(0x5008)
                        .u16(0x5009)
                        .u16(0x500A)
                        .u16(0x500B)
                        .u16(0x500C)
                        .u16(0x500D));
  TestDecoder t;
  t.bytes = s.Build();
  ASSERT_EQ(t.Open(), 0);
  const Walked w = WalkTileParts(t);
  ASSERT_EQ(w.err, 0);
  ASSERT_EQ(w.tiles.size(), 4u);
  const JP2_Image* im = t.d->image;
  struct Expect {
    U32 tile, comp, levels, xcb, transform, order, layers, sop, eph, guard, exp0;
  } cases[] = {
      {0, 0, 2, 6, 1, 0, 1, 0, 0, 2, 8},  // the main COD and QCD
      {0, 1, 5, 5, 0, 0, 1, 0, 0, 1, 1},  // the main COC and QCC before and after them
      {3, 1, 4, 6, 1, 2, 3, 1, 1, 1, 9},  // tile COD over the main COC, tile QCD over the main QCC
      {3, 0, 1, 4, 0, 2, 3, 1, 1, 1, 9},  // tile COC over the tile COD; tile QCD
  };
  for (const Expect& e : cases) {
    const JP2_Tile& tile = im->tiles[e.tile];
    const JP2_Component& c = tile.comps[e.comp];
    SCOPED_TRACE(testing::Message() << "tile " << e.tile << " component " << e.comp);
    EXPECT_EQ(c.levels, e.levels);
    EXPECT_EQ(c.xcb, e.xcb);
    EXPECT_EQ(c.transform, e.transform);
    EXPECT_EQ(tile.order, e.order);
    EXPECT_EQ(tile.layers, e.layers);
    EXPECT_EQ(tile.sop, e.sop);
    EXPECT_EQ(tile.eph, e.eph);
    EXPECT_EQ(c.guardBits, e.guard);
    EXPECT_EQ(c.exponent[0], e.exp0);
  }
  // 5 comes from the main COC of component 1, the largest level count anywhere.
  EXPECT_EQ(im->maxLevels, 5);
  // The low 11 bits of 0x4801.
  EXPECT_EQ(im->tiles[3].comps[0].mantissa[0], 0x001u);
}

TEST(Jp2Codestream, SegmentsOfManyComponentsAndTheirLengths) {
  Stream s = Basic();
  // With 300 components, COC and POC take 2-byte component indices.
  s.comps = 300;
  // RGN of length 5: a one-byte component index whatever the count.
  s.main.seg(JP2_RGN, Bytes().u8(7).u8(0).u8(4));
  // POC of length 20: two records of 9 bytes, the 2 bytes left ignored.
  s.main.seg(JP2_POC,
             Bytes().u8(0).u16(5).u16(1).u8(3).u16(300).u8(4).u8(1).u16(299).u16(1).u8(2).u16(300).u8(1).raw({0, 0}));
  // Ccoc 299 as a u16, then a single level.
  s.main.seg(JP2_COC, Bytes().u16(299).u8(0).raw({1, 4, 4, 0, 1}));
  // These markers are taken as two bytes each, with no length to skip.
  s.main.raw({0xFF, 0x30, 0xFF, 0x3F});            // markers without a segment
  // Only Rcom 1 and no text. The recorded length of 6 counts the marker, Lcom and Rcom.
  s.main.seg(JP2_COM, Bytes().u16(1));             // a COM of length 4
  s.main.seg(JP2_CRG, Bytes().raw({1, 2, 3, 4}));  // skipped by its length
  TestDecoder t;
  t.bytes = s.Build();
  ASSERT_EQ(t.Open(), 0);
  const Walked w = WalkTileParts(t);
  ASSERT_EQ(w.err, 0);
  const JP2_Tile& tile = t.d->image->tiles[0];
  EXPECT_EQ(tile.comps[7].roiShift, 4);
  EXPECT_EQ(tile.comps[299].levels, 1);
  // The first record is components 5 to 300 with order 4; the second is 299 to 300 with
  // resolutions up to 2.
  ASSERT_EQ(tile.changeCount, 2u);
  EXPECT_EQ(tile.changes[0].compStart, 5);
  EXPECT_EQ(tile.changes[0].compEnd, 300);
  EXPECT_EQ(tile.changes[0].order, 4);
  EXPECT_EQ(tile.changes[1].compStart, 299);
  EXPECT_EQ(tile.changes[1].resEnd, 2);
  EXPECT_EQ(t.d->meta[JP2_META_COM].count, 1u);
  EXPECT_EQ(t.d->meta[JP2_META_COM].lengths[0], 6u);
}

TEST(Jp2Codestream, TileProgressionChangesComeBeforeTheMainHeaders) {
  Stream s = Basic();
  // The POC record is RSpoc 0, CSpoc 0, LYEpoc 1, REpoc 3, CEpoc 1 and the given order, for 1
  // component.
  auto poc = [](unsigned order) { return Bytes().u8(0).u8(0).u16(1).u8(3).u8(1).u8(order); };
  s.main.seg(JP2_POC, poc(1));
  s.tileHeader.seg(JP2_POC, poc(2)).seg(JP2_POC, poc(3));
  TestDecoder t;
  t.bytes = s.Build();
  ASSERT_EQ(t.Open(), 0);
  ASSERT_EQ(WalkTileParts(t).err, 0);
  const JP2_Tile& tile = t.d->image->tiles[0];
  ASSERT_EQ(tile.changeCount, 3u);
  EXPECT_EQ(tile.changes[0].order, 2);
  EXPECT_EQ(tile.changes[1].order, 3);
  EXPECT_EQ(tile.changes[2].order, 1);
  // Counts the tile header's two changes, which head the list.
  EXPECT_EQ(tile.changesFromTile, 2u);
}

TEST(Jp2Codestream, PackedHeadersAreUsedInIndexOrder) {
  Stream s = Basic();
  s.tiles = 2;
  s.w = 128, s.tw = 64;
  // Segment 1 arrives first; segment 0 holds tile-part 0's Nppm and its 3
  // bytes of headers, after which the cursor rests for tile-part 1.
  s.main.seg(JP2_PPM, Bytes().u8(1).raw({0, 5, 1, 2, 3, 4, 5}));
  // Zppm 0 with Nppm 3, three header bytes, then 2 bytes beyond tile-part 0's share.
  s.main.seg(JP2_PPM, Bytes().u8(0).u32(3).raw({0xA, 0xB, 0xC}).raw({0, 0}));
  TestDecoder t;
  t.bytes = s.Build();
  ASSERT_EQ(t.Open(), 0);
  U32 start = 0;
  ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0);
  const JP2_Image* im = t.d->image;
  ASSERT_EQ(im->ppm.count, 2u);
  // The positions are kept in Zppm order, so segment 1, read first, sits earlier in the stream.
  const U32 seg0 = im->ppm.positions[0], seg1 = im->ppm.positions[1];
  EXPECT_LT(seg1, seg0);
  U32 next = 0, tile = 0;
  ASSERT_EQ(JP2_Codestream_Read_Tile_Header(t.d, &next, start, &tile), 0);
  // The headers start four bytes past the recorded position, after the 4-byte Nppm. They run 3
  // bytes, so the end and the resting cursor are at +7.
  EXPECT_EQ(im->tiles[0].headerPos, seg0 + 4);
  // The tile-part's headers end with its Nppm bytes, before the segment's.
  EXPECT_EQ(im->tiles[0].headerEnd, seg0 + 7);
  EXPECT_EQ(im->ppmSegment, 0u);
  EXPECT_EQ(im->ppmPos, seg0 + 7);
}

TEST(Jp2Codestream, TlmEntries) {
  struct Case {
    const char* what;
    std::vector<Bytes> segments;
    std::vector<U16> tiles;
    std::vector<U32> lengths;
  } cases[] = {
      {"Stlm 0x40: 4-byte lengths numbered by position",
       {Bytes().u8(0).u8(0x40).u32(100).u32(200)},
       {0, 1},
       {100, 200}},
      {"Stlm 0x10: 1-byte tiles, 2-byte lengths", {Bytes().u8(0).u8(0x10).u8(3).u16(7).u8(1).u16(9)}, {3, 1}, {7, 9}},
      {"Stlm 0x20: 2-byte tiles", {Bytes().u8(0).u8(0x20).u16(2).u16(5)}, {2}, {5}},
      {"numbering continues across segments",
       {Bytes().u8(0).u8(0x00).u16(10).u16(11), Bytes().u8(1).u8(0x00).u16(12)},
       {0, 1, 2},
       {10, 11, 12}},
      {"no whole entry: nothing stored", {Bytes().u8(0).u8(0x40).u16(1)}, {}, {}},
  };
  for (const Case& c : cases) {
    Stream s = Basic();
    s.tiles = 1;
    // Each body becomes a TLM marker segment in the main header, in order.
    for (const Bytes& b : c.segments) s.main.seg(JP2_TLM, b);
    TestDecoder t;
    t.bytes = s.Build();
    ASSERT_EQ(t.Open(), 0);
    U32 start = 0;
    ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0) << c.what;
    std::vector<U16> tiles;
    std::vector<U32> lengths;
    const JP2_TLM_Marker_Array* tlm = t.d->image->tlm;
    // The slots are flattened in order, so entries spread over two segments compare as one list.
    for (U32 z = 0; z < tlm->slotCount; z++)
      for (U32 e = 0; e < tlm->slots[z].count; e++)
        tiles.push_back(tlm->slots[z].tiles[e]), lengths.push_back(tlm->slots[z].lengths[e]);
    EXPECT_EQ(tiles, c.tiles) << c.what;
    EXPECT_EQ(lengths, c.lengths) << c.what;
  }
}

TEST(Jp2Codestream, TilePartHeadersThatAreRefused) {
  struct Case {
    const char* what;
    Bytes part;
    int err;
  } cases[] = {
      {"no SOT", Bytes().u16(JP2_SOD), JP2_ERR_MALFORMED},
      {"Lsot 11", Bytes().u16(JP2_SOT).u16(11).u16(0).u32(0).u8(0).u8(1).u8(0).u16(JP2_SOD), JP2_ERR_MALFORMED},
      {"Isot equal to the number of tiles", Bytes().u16(JP2_SOT).u16(10).u16(1).u32(0).u8(0).u8(1).u16(JP2_SOD),
       JP2_ERR_MALFORMED},
      {"TLM in a tile-part header",
       Bytes().u16(JP2_SOT).u16(10).u16(0).u32(0).u8(0).u8(1).seg(JP2_TLM, Bytes().u8(0).u8(0x40).u32(9)).u16(JP2_SOD),
       JP2_ERR_MALFORMED},
      {"PPM in a tile-part header",
       Bytes().u16(JP2_SOT).u16(10).u16(0).u32(0).u8(0).u8(1).seg(JP2_PPM, Bytes().u8(0).u32(0)).u16(JP2_SOD),
       JP2_ERR_MALFORMED},
      {"cut off in the header", Bytes().u16(JP2_SOT).u16(10).u16(0).u32(0).u8(0), JP2_ERR_READ},
      {"PLT and an unknown marker are skipped",
       Bytes()
           .u16(JP2_SOT)
           .u16(10)
           .u16(0)
           .u32(0)
           .u8(0)
           .u8(1)
           .seg(JP2_PLT, Bytes().raw({0, 5}))
           .seg(0xFF6F, Bytes())
           .u16(JP2_SOD),
       0},
  };
  // The cases cover: Lsot 11, where only 10 is accepted; Isot 1 with one tile; TLM and PPM, which
  // belong to the main header; a header cut off before SOD, which is a read error; and PLT and an
  // unknown marker, which are skipped by their lengths.
  for (const Case& c : cases) {
    Stream s = Basic();
    // With no tiles, Build gives SOC, SIZ, the main segments and EOC.
    s.tiles = 0;
    std::vector<U8> b = s.Build();
    // Dropping EOC makes the case's bytes follow the main header directly at position at.
    b.resize(b.size() - 2);  // no EOC
    const U32 at = (U32)b.size();
    b.insert(b.end(), c.part.b.begin(), c.part.b.end());
    TestDecoder t;
    t.bytes = b;
    ASSERT_EQ(t.Open(), 0);
    U32 start = 0;
    // The main header ends at the first SOT; a stream without one ends
    // there too for this test.
    if (JP2_Codestream_Read_Main_Header(t.d, &start) != 0) start = at;
    U32 next = 1, tile = 9;
    // The tile-part is always read from at, whatever the main-header read returned.
    EXPECT_EQ(JP2_Codestream_Read_Tile_Header(t.d, &next, at, &tile), c.err) << c.what;
  }
}

}  // namespace
