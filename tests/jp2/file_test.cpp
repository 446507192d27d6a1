// The JP2 file format: recognising a file, the walk to the codestream
// through the header box (colour boxes and their precedence,
// CIELab, palette, component mapping, channel definitions, resolution),
// metadata boxes before and behind the codestream, and the boxes refused.
#include <gtest/gtest.h>

#include <array>

#include "source/jp2/jp2_codestream.h"
#include "source/jp2/jp2_file.h"
#include "tests/jp2/jp2_test_stream.h"

namespace {

U32 Type(const char* t) { return (U32)t[0] << 24 | (U32)t[1] << 16 | (U32)t[2] << 8 | (U32)(U8)t[3]; }

Bytes Box(const char* type, const Bytes& body) { return Bytes().u32((U32)body.b.size() + 8).u32(Type(type)).add(body); }

Bytes Signature(U32 brand = Type("jp2 "), U32 compat = Type("jp2 ")) {
  return Bytes().u32(12).u32(Type("jP  ")).u32(0x0D0A870A).add(Box("ftyp", Bytes().u32(brand).u32(0).u32(compat)));
}

Bytes Ihdr(U16 nc) { return Box("ihdr", Bytes().u32(16).u32(16).u16(nc).u8(7).u8(7).u8(0).u8(0)); }

Bytes Enum(unsigned cs, unsigned prec = 0) { return Box("colr", Bytes().u8(1).u8(prec).u8(0).u32(cs)); }

// A whole grey codestream of one tile.
Bytes Codestream(U16 comps = 1) {
  Bytes siz, cod, qcd;
  // SIZ fields in the standard's order: Rsiz 0, grid 16 by 16 from origin 0,0, one tile of 16 by
  // 16 at 0,0, then the component count.
  siz.u16(0).u32(16).u32(16).u32(0).u32(0).u32(16).u32(16).u32(0).u32(0).u16(comps);
  // Each component has precision byte 7 and a sub-sampling of 1 in both directions.
  for (U16 c = 0; c < comps; c++) siz.raw({7, 1, 1});
  // Scod 0, then progression 0, one layer and no colour transform, then zero wavelet levels,
  // code-block exponents 4 and 4, style 0 and the reversible transform.
  cod.u8(0).u32(0x00000100).raw({0, 4, 4, 0, 1});
  // Guard bits 2 with no quantisation; one exponent byte is enough because zero levels leave a
  // single band.
  qcd.u8(0x40).u8(64);
  return Bytes()
      .u16(JP2_SOC)
      .seg(JP2_SIZ, siz)
      .seg(JP2_COD, cod)
      .seg(JP2_QCD, qcd)
      .u16(JP2_SOT)
      .u16(10)
      .u16(0)
      .u32(14)
      .u8(0)
      .u8(1)
      .u16(JP2_SOD)
      .u16(JP2_EOC);
}

// The ihdr box always declares at least three components, whatever the codestream holds: comps 1
// gives 3, comps 4 gives 4. The before boxes sit between jp2h and jp2c, and the after boxes sit
// behind the codestream.
Bytes File(const Bytes& headerChildren, const Bytes& before = Bytes(), const Bytes& after = Bytes(), U16 comps = 1) {
  return Signature()
      .add(Box("jp2h", Bytes().add(Ihdr(comps < 3 ? 3 : comps)).add(headerChildren)))
      .add(before)
      .add(Box("jp2c", Codestream(comps)))
      .add(after);
}

// The result of the walk to the codestream box: its error and the offset where the codestream
// begins, which the main-header read takes next.
struct Walk {
  int err;
  U32 start;
};

// A failed Open is only an EXPECT, so the walk still runs and its own error is the one each case
// checks.
Walk Open(TestDecoder& t, const Bytes& file) {
  t.bytes = file.b;
  EXPECT_EQ(t.Open(), 0);
  Walk w{0, 0};
  w.err = JP2_Decomp_Read_To_Codestream_Box(t.d, &w.start);
  return w;
}

// The component count is known straight after Open, but Csiz only after the main header has been
// read from the offset the walk returned.
TEST(Jp2File, FixturesAndTheirCodestreams) {
  struct Case {
    const char* name;
    U32 space, components;
  } cases[] = {{"grey_jp2.jp2", 10, 1}, {"rgb_jp2.jp2", 20, 3}};
  for (const Case& c : cases) {
    TestDecoder t;
    t.bytes = ReadFixture(c.name);
    ASSERT_EQ(t.Open(), 0) << c.name;
    EXPECT_EQ(t.d->image->componentsAllocated, c.components);
    U32 start = 0;
    ASSERT_EQ(JP2_Decomp_Read_To_Codestream_Box(t.d, &start), 0) << c.name;
    EXPECT_EQ(t.d->image->isJP2, 1u);
    EXPECT_EQ(t.d->colour.space, c.space) << c.name;
    ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0) << c.name;
    EXPECT_EQ(t.d->image->Csiz, c.components);
  }
}

// A file counts as JP2 when "jp2 " is the brand or appears in the compatibility list. A jpx brand
// passes on its own. A file-type box of 16 bytes carries brand and minor version but no list, so
// it is not taken.
TEST(Jp2File, WhatIsTakenForAJp2File) {
  struct Case {
    const char* what;
    Bytes head;
    int jp2;
  } cases[] = {
      {"brand jp2", Signature(), 1},
      {"brand jpx without jp2 in the list", Signature(Type("jpx "), Type("abcd")), 1},
      {"jp2 in the list only", Signature(Type("abcd"), Type("jp2 ")), 1},
      {"no known brand", Signature(Type("abcd"), Type("efgh")), 0},
      {"file type box of 16 bytes",
       Bytes().u32(12).u32(Type("jP  ")).u32(0x0D0A870A).u32(16).u32(Type("ftyp")).u32(Type("jp2 ")).u32(0), 0},
      {"a codestream", Codestream(), 0},
  };
  for (const Case& c : cases) {
    TestDecoder t;
    // Every case has the same header box and a bare codestream behind it, so only the head decides
    // the result.
    t.bytes = Bytes().add(c.head).add(Box("jp2h", Ihdr(1))).add(Codestream()).b;
    ASSERT_EQ(t.Open(), 0) << c.what;
    U32 end = 0;
    EXPECT_EQ(JP2_File_Check_Format(t.d, &end, 0), c.jp2) << c.what;
  }
}

TEST(Jp2File, ColourSpecificationsAndTheirPrecedence) {
  // Method 1, EnumCS 14, then seven parameter words 1 to 7: a body of 3 + 4 + 28 = 35 bytes, which
  // makes a box of 43 where Enum(14) makes 15.
  Bytes lab43 = Bytes().u8(1).u8(0).u8(0).u32(14);
  for (U32 v : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) lab43.u32(v);
  struct Case {
    const char* what;
    Bytes children;
    U32 space, count;
    S32 chosen;
  } cases[] = {
      {"precedences 0 and 0: the first", Bytes().add(Enum(16, 0)).add(Enum(17, 0)), 20, 2, 0},
      {"precedences 0 and 1: the second", Bytes().add(Enum(16, 0)).add(Enum(17, 1)), 10, 2, 1},
      {"EnumCS 19 is grey of precedence 128", Bytes().add(Enum(16, 0)).add(Enum(19, 0)), 10, 2, 1},
      {"sYCC", Bytes().add(Enum(18)), 30, 1, 0},
      {"CMYK", Bytes().add(Enum(12)), 50, 1, 0},
      {"CIELab of 15 bytes", Bytes().add(Enum(14)), 60, 1, 0},
      {"CIELab of 43 bytes", Box("colr", lab43), 60, 1, 0},
      {"method 4", Box("colr", Bytes().u8(4).u8(0).u8(0)), 10, 1, 0},
      {"no colour box", Bytes(), 0, 0, -1},
  };
  // For each case: the chosen space, how many colour boxes were recorded, and the index of the
  // chosen one, which is -1 when there is no box.
  for (const Case& c : cases) {
    TestDecoder t;
    const Walk w = Open(t, File(c.children));
    ASSERT_EQ(w.err, 0) << c.what;
    EXPECT_EQ(t.d->colour.space, c.space) << c.what;
    EXPECT_EQ(t.d->cspec.count, c.count) << c.what;
    EXPECT_EQ(t.d->cspec.chosen, c.chosen) << c.what;
  }
  TestDecoder t;
  // EnumCS 19 is written with precedence 0 and approximation 0, yet it is recorded with precedence
  // 128 and approximation 4, and that is how it wins over the first box.
  ASSERT_EQ(Open(t, File(Bytes().add(Enum(16, 0)).add(Enum(19, 0)))).err, 0);
  EXPECT_EQ(t.d->cspec.precedences[1], 128);
  EXPECT_EQ(t.d->cspec.approximations[1], 4u);
  TestDecoder lab;
  // CIELab without parameters sets labDefaults and fills in the default values.
  ASSERT_EQ(Open(lab, File(Enum(14))).err, 0);
  EXPECT_EQ(lab.d->colour.labDefaults, 1u);
  EXPECT_EQ(lab.d->colour.lab[0], 100u);
  EXPECT_EQ(lab.d->colour.lab[2], 170u);
  EXPECT_EQ(lab.d->colour.lab[4], 200u);
  EXPECT_EQ(lab.d->colour.lab[6], 0x00443530u);
  TestDecoder given;
  // With parameters given, the seventh word written (7) is what lands in lab[6].
  ASSERT_EQ(Open(given, File(Box("colr", lab43))).err, 0);
  EXPECT_EQ(given.d->colour.labDefaults, 0u);
  EXPECT_EQ(given.d->colour.lab[6], 7u);
}

TEST(Jp2File, PaletteMappingAndChannelDefinitions) {
  // Columns of 8, 9 and 24 bits (the last signed), two entries.
  Bytes pclr = Bytes().u16(2).u8(3).raw({7, 8, 0x80 | 23});
  // Entries are written row by row, with 1, 2 and 3 bytes per column, and read back as
  // values[column][entry]. For example, entry 0 of column 1 is 0x1FF.
  pclr.u8(0x11).u16(0x1FF).raw({0x12, 0x34, 0x56}).u8(0x22).u16(0x100).raw({0xAB, 0xCD, 0xEF});
  // Three mappings, all from component 0 through the palette (type 1), to columns 0, 1 and 2.
  Bytes cmap = Bytes().u16(0).u8(1).u8(0).u16(0).u8(1).u8(1).u16(0).u8(1).u8(2);
  Bytes cdef = Bytes().u16(2).u16(0).u16(0).u16(1).u16(1).u16(1).u16(0);
  Bytes emptyCdef = Bytes().u16(0);
  TestDecoder t;
  // The second pclr box and the cdef with a count of zero are passed over: the first palette is
  // kept with 2 entries, and the first cdef with a count is used.
  ASSERT_EQ(Open(t, File(Bytes()
                             .add(Enum(16))
                             .add(Box("pclr", pclr))
                             .add(Box("pclr", Bytes().u16(1).u8(1).u8(7).u8(9)))
                             .add(Box("cmap", cmap))
                             .add(Box("cdef", emptyCdef))
                             .add(Box("cdef", cdef))))
                .err,
            0);
  const JP2_Palette* p = t.d->palette;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->entries, 2u);
  ASSERT_EQ(p->columns, 3u);
  EXPECT_EQ(p->depths[1], 9);
  EXPECT_EQ(p->depths[2], 24);
  EXPECT_EQ(p->signedFlags[2], 1);
  EXPECT_EQ(p->values[0][1], 0x22u);
  EXPECT_EQ(p->values[1][0], 0x1FFu);
  EXPECT_EQ(p->values[2][1], 0xABCDEFu);
  ASSERT_EQ(t.d->cmapCount, 3u);
  EXPECT_EQ(t.d->cmap[2].pcol, 2u);
  ASSERT_EQ(t.d->cdefCount, 2u);  // the first with a count
  EXPECT_EQ(t.d->cdef[1].type, 1u);

  // A mapping whose second entry names component 5 of 3: the third is not read.
  TestDecoder m;
  // The header declares three components, so component 5 stops the reading. The entry naming it is
  // kept with direct 0 even though its type byte is 0, and the third entry is never read.
  ASSERT_EQ(Open(m, File(Box("cmap", Bytes().u16(1).u8(0).u8(0).u16(5).u8(0).u8(0).u16(2).u8(0).u8(0)))).err, 0);
  EXPECT_EQ(m.d->cmapCount, 2u);
  EXPECT_EQ(m.d->cmap[1].direct, 0u);
}

TEST(Jp2File, ResolutionBoxes) {
  // VRcN 300, VRcD 1, HRcN 200, HRcD 2, then exponents 0xFE (read signed as -2) and 3.
  Bytes resc = Box("resc", Bytes().u16(300).u16(1).u16(200).u16(2).u8(0xFE).u8(3));
  Bytes resd = Box("resd", Bytes().u16(72).u16(1).u16(96).u16(1).u8(0).u8(0));
  TestDecoder t;
  ASSERT_EQ(Open(t, File(Box("res ", Bytes().add(resc).add(resd)))).err, 0);
  EXPECT_EQ(t.d->colour.capture.vn, 300);
  EXPECT_EQ(t.d->colour.capture.hd, 2);
  EXPECT_EQ(t.d->colour.capture.ve, -2);
  EXPECT_EQ(t.d->colour.capture.he, 3);
  EXPECT_EQ(t.d->colour.display.hn, 96);
  // An empty res box is accepted, and the capture denominators stay at 1.
  TestDecoder empty;
  EXPECT_EQ(Open(empty, File(Box("res ", Bytes()))).err, 0);
  EXPECT_EQ(empty.d->colour.capture.vd, 1);
}

TEST(Jp2File, BoxesThatAreRefused) {
  // The resc body has one byte too many (11 instead of 10), which makes a child of 19 bytes.
  Bytes longChild = Box("res ", Box("resc", Bytes().u16(1).u16(1).u16(1).u16(1).u8(0).u8(0).u8(0)));
  struct Case {
    const char* what;
    Bytes file;
    int err;
  } cases[] = {
      {"palette column of 33 bits", File(Box("pclr", Bytes().u16(1).u8(1).u8(32).u32(0).u8(0))), JP2_ERR_UNSUPPORTED},
      {"resolution child of 19 bytes", File(longChild), -999},
      {"resolution child of another type",
       File(Box("res ", Box("abcd", Bytes().u16(1).u16(1).u16(1).u16(1).u8(0).u8(0)))), -999},
      {"ICC colour box of 10 bytes", File(Box("colr", Bytes().u8(2).u8(0))), -14},
      {"header child of length 0", File(Bytes().u32(0).u32(Type("colr")).u8(1)), JP2_ERR_SHORT_FIELD},
      {"extended length above 32 bits",
       Signature()
           .add(Box("jp2h", Ihdr(1)))
           .add(Bytes().u32(1).u32(Type("xml ")).u32(1).u32(0))
           .add(Box("jp2c", Codestream())),
       JP2_ERR_UNSUPPORTED},
      {"no codestream box", Signature().add(Box("jp2h", Ihdr(1))), JP2_ERR_SHORT_FIELD},
      {"a box shorter than its header", Signature().add(Box("jp2h", Ihdr(1))).add(Bytes().u32(4).u32(Type("xml "))),
       JP2_ERR_READ},
  };
  for (const Case& c : cases) {
    TestDecoder t;
    EXPECT_EQ(Open(t, c.file).err, c.err) << c.what;
  }
}

TEST(Jp2File, MetadataBoxesBeforeAndBehindTheCodestream) {
  // A 16-byte id plus one data byte gives a box of 25 bytes, and 25 is the length recorded for it.
  const Bytes uuid = Box("uuid", Bytes().raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).raw({'x'}));
  const Bytes xml = Box("xml ", Bytes().raw({'<', 'a', '/', '>'}));
  const Bytes ipr = Box("jp2i", Bytes().raw({'c'}));
  const Bytes uinf = Box("uinf", Bytes());
  // An extended length box behind: recorded 8 bytes on, its length less 8.
  const Bytes ext = Bytes().u32(1).u32(Type("xml ")).u32(0).u32(18).u16(0x3C3E);
  TestDecoder t;
  const Bytes before = Bytes().add(xml).add(uuid);
  const Bytes file = File(Bytes(), before, Bytes().add(ipr).add(uinf).add(ext));
  // The walk records only the boxes before the codestream: the xml and uuid boxes are counted, but
  // the jp2i box behind it is not yet.
  ASSERT_EQ(Open(t, file).err, 0);
  EXPECT_EQ(t.d->meta[JP2_META_XML].count, 1u);
  ASSERT_EQ(t.d->meta[JP2_META_UUID].count, 1u);
  EXPECT_EQ(t.d->meta[JP2_META_UUID].ids[0][15], 16);
  EXPECT_EQ(t.d->meta[JP2_META_UUID].lengths[0], 25u);
  EXPECT_EQ(t.d->meta[JP2_META_IPR].count, 0u);
  // Reading the trailing boxes twice still counts each box once.
  for (int twice = 0; twice < 2; twice++) ASSERT_EQ(JP2_File_Read_Additional_Boxes(t.d), 0);
  EXPECT_EQ(t.d->meta[JP2_META_IPR].count, 1u);
  EXPECT_EQ(t.d->meta[JP2_META_UINF].count, 1u);
  ASSERT_EQ(t.d->meta[JP2_META_XML].count, 2u);
  // The extended box is last in the file, so it starts at the file size less its own size.
  const U32 extPos = (U32)(file.b.size() - ext.b.size());
  EXPECT_EQ(t.d->meta[JP2_META_XML].positions[1], extPos + 8);
  EXPECT_EQ(t.d->meta[JP2_META_XML].lengths[1], 10u);
}

// There is no count field: the number of entries follows from the box length. Each entry is
// component (2 bytes), type, then column.
Bytes Cmap(std::initializer_list<std::array<unsigned, 3>> entries) {
  Bytes b;
  for (const auto& e : entries) b.u16(e[0]).u8(e[1]).u8(e[2]);
  return Box("cmap", b);
}

// A 2-byte count, then channel, type and association as 2 bytes each.
Bytes Cdef(std::initializer_list<std::array<unsigned, 3>> entries) {
  Bytes b;
  b.u16((unsigned)entries.size());
  for (const auto& e : entries) b.u16(e[0]).u16(e[1]).u16(e[2]);
  return Box("cdef", b);
}

// Two entries of 8-bit columns (depth byte 7). Entry e of column c holds 10c + e, so the first
// values of columns 0 to 3 are 0, 10, 20 and 30.
Bytes Pclr(unsigned columns) {
  Bytes b = Bytes().u16(2).u8(columns);
  for (unsigned c = 0; c < columns; c++) b.u8(7);
  for (unsigned e = 0; e < 2; e++)
    for (unsigned c = 0; c < columns; c++) b.u8(10 * c + e);
  return Box("pclr", b);
}

// channelMap gives the component that feeds each output, and channelDefs its type and association,
// with 65535 and 0 for a channel that has no colour role. When a palette is mapped, its columns
// follow the mapping order and any unmapped column comes last: mapping 2, 0, 3 leaves first values
// 20, 0, 30, 10.
TEST(Jp2File, OutputChannelMap) {
  using Pairs = std::vector<std::array<U32, 2>>;
  struct Case {
    const char* what;
    Bytes children;
    U16 comps;
    int err;
    std::vector<S32> map;
    Pairs defs;
    std::vector<U32> firstValues;  // entry 0 of each palette column, in output order
  } cases[] = {
      {"grey: the identity", Enum(17), 1, 0, {0}, {{0, 1}}, {}},
      {"RGB and one more", Enum(16), 4, 0, {0, 1, 2, 3}, {{0, 1}, {0, 2}, {0, 3}, {65535, 0}}, {}},
      {"RGB palette from component 0",
       Bytes().add(Enum(16)).add(Pclr(3)).add(Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}})),
       1,
       0,
       {0, 0, 0},
       {{0, 1}, {0, 2}, {0, 3}},
       {0, 10, 20}},
      {"palette columns in the order of the mapping",
       Bytes().add(Enum(16)).add(Pclr(4)).add(Cmap({{0, 1, 2}, {0, 1, 0}, {0, 1, 3}})),
       1,
       0,
       {0, 0, 0, 0},
       {{0, 1}, {0, 2}, {0, 3}, {65535, 0}},
       {20, 0, 30, 10}},
      {"opacity first, colours after",
       Bytes().add(Enum(16)).add(Cdef({{0, 1, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}})),
       4,
       0,
       {1, 2, 3, 0},
       {{0, 1}, {0, 2}, {0, 3}, {1, 0}},
       {}},
      {"mapping without palette", Bytes().add(Enum(17)).add(Cmap({{0, 0, 0}})), 1, -59, {}, {}, {}},
      {"palette without mapping", Bytes().add(Enum(17)).add(Pclr(1)), 1, -61, {}, {}, {}},
      {"palette and a direct mapping",
       Bytes().add(Enum(16)).add(Pclr(3)).add(Cmap({{0, 0, 0}, {0, 1, 1}, {0, 1, 2}})),
       1,
       -62,
       {},
       {},
       {}},
      {"palette and definitions without colour 3",
       Bytes()
           .add(Enum(16))
           .add(Pclr(3))
           .add(Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}}))
           .add(Cdef({{0, 0, 1}, {1, 0, 2}})),
       1,
       -63,
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    TestDecoder t;
    const Walk w = Open(t, File(c.children, Bytes(), Bytes(), c.comps));
    ASSERT_EQ(w.err, 0) << c.what;
    U32 start = w.start;
    // The map needs Csiz, so the main header must be read from the walk's offset before the map is
    // built.
    ASSERT_EQ(JP2_Codestream_Read_Main_Header(t.d, &start), 0) << c.what;
    EXPECT_EQ(JP2_File_Build_Component_Map(t.d), c.err) << c.what;
    if (c.err != 0) continue;
    ASSERT_EQ(t.d->outputCount, c.map.size()) << c.what;
    for (U32 i = 0; i < t.d->outputCount; i++) {
      EXPECT_EQ(t.d->channelMap[i], c.map[i]) << c.what << " output " << i;
      EXPECT_EQ(t.d->channelDefs[i][0], c.defs[i][0]) << c.what << " output " << i;
      EXPECT_EQ(t.d->channelDefs[i][1], c.defs[i][1]) << c.what << " output " << i;
    }
    // Checks that the palette columns themselves were reordered to output order, not only the
    // channel map.
    for (size_t i = 0; i < c.firstValues.size(); i++) EXPECT_EQ(t.d->palette->values[i][0], c.firstValues[i]) << c.what;
  }
}

}  // namespace
