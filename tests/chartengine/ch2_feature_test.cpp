// Features of a layer filtered against the view and zoom, point groups,
// corrupt records, and the decoding of attributes by storage letter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/chartengine/ch2_feature.h"
#include "tests/chartengine/chart_file_env.h"

using chartcard::Bytes;
using chartcard::CardImage;

namespace {

class Features : public ::testing::Test {
 protected:
  void SetUp() override { chart_test::Root(); }
  void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }

  // A map of 65536 m square whose pixels are metres; the view is the
  // metre rectangle 0..1000 at zoom level 5.
  static MAPCONTEXT2 Map(SINT chartId) {
    MAPCONTEXT2 mc{};
    mc.sRecordContext.sChartContext.ChartId = chartId;
    MAPHEADER2& h = mc.sMapHeader;
    h.slRightInMercatorMeters = h.slTopInMercatorMeters = 65536;
    h.slResolutionX = h.slResolutionY = 65536;
    mc.sMapView.sLeftBottomInMM = {0, 0};
    mc.sMapView.sRightTopInMM = {1000, 1000};
    mc.sChartView.iZoomLevel = 5;
    // 1001 pixels cover metres 0 to 1000 inclusive, because the map has one pixel per metre.
    mc.sVideoSize = {1001, 1001};
    return mc;
  }

  // Walks a layer whose feature chain is the records; one entry per
  // feature returned: its record type and longitude (points) or box left.
  static std::vector<std::pair<int, int>> Walk(CardImage& img, uint32_t chain, SINT flags, U32* last = nullptr) {
    std::vector<std::pair<int, int>> got;
    const SINT id = chart_test::Open(img);
    MAPCONTEXT2 mc = Map(id);
    LAYERCONTEXT2 lc{};
    lc.sLayerInformation.ulAddressOfFirstFeatureRecord = chain;
    // The layer starts in the specified state, so ch2_GetFeature begins at the address of the
    // layer's first feature.
    lc.usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
    FEATURECONTEXT2 fc{};
    EXPECT_TRUE(chart_test::Read([&] {
      U32 st;
      // The guard of 50 features stops a walk that loops from hanging the test. The first status
      // other than CH2_OK ends the walk and is stored in last.
      for (int guard = 0; guard < 50 && (st = ch2_GetFeature(&mc, &lc, &fc, flags)) == CH2_OK; guard++) {
        // Record types 40 to 45 report their longitude. Any other type reports the left of its
        // pixel box.
        const bool point = fc.usRecordTypeOfFeature >= 40 && fc.usRecordTypeOfFeature <= 45;
        got.push_back({fc.usRecordTypeOfFeature,
                       point ? fc.sFeatureRecordInfo.lLongitudeCoordinates : fc.iLowerLeftLonInPixels});
      }
      if (last != nullptr) *last = st;
    }));
    return got;
  }

  static Bytes Point(uint8_t zoom, int32_t lon, int32_t lat, const Bytes& attributes = Bytes()) {
    Bytes b;
    // The zoom byte holds the minimum level in its high nibble and the maximum in its low one.
    // After it come the attribute length, the attributes, then longitude and latitude.
    b.u8(1).u8(zoom).u8((uint32_t)attributes.size()).raw(attributes.data()).s32(lon).s32(lat);
    return b;
  }
};

TEST_F(Features, ZoomAndViewFilters) {
  struct Case {
    const char* what;
    uint8_t zoom;
    int32_t lon;
    SINT flags;
    bool returned;
  } cases[] = {
      {"zoom 3 to 4 at level 5", 0x34, 100, CH2_FILTER_ZOOM, false},
      {"zoom 3 to 6 at level 5", 0x36, 100, CH2_FILTER_ZOOM, true},
      {"zoom not tested", 0x34, 100, 0, true},
      {"outside the view", 0x36, 1001, CH2_FILTER_VIEW, false},
      {"on the view's edge", 0x36, 1000, CH2_FILTER_VIEW, true},
      {"view not tested", 0x36, 5000, 0, true},
  };
  // Each case builds its own image and closes all charts at the end, so the next Open starts with
  // no slot in use.
  for (const Case& c : cases) {
    CardImage img;
    const uint32_t chain = img.Here();
    img.Record(40, Point(c.zoom, c.lon, 10));
    img.Record(0, Bytes());
    U32 last = 0;
    EXPECT_EQ(c.returned ? 1u : 0u, Walk(img, chain, c.flags, &last).size()) << c.what;
    EXPECT_EQ(CH2_END_OF_LAYER, last) << c.what;
    U_CHART_CACHE_vCloseAllChartFiles();
  }
}

TEST_F(Features, PointGroupItemsEastOfTheViewEndTheGroup) {
  CardImage img;
  const uint32_t chain = img.Here();
  // Origin 0, 0, 3000 m wide: partly in the view, so each item is tested.
  Bytes g;
  // The group's origin is 0, 0, with width 3000, height 100 and zoom 0x0F. Each item is a flag,
  // zoom, x and y.
  g.s32(0).s32(0).u16(3000).u16(100).u8(0x0F);
  // The item at 2000 is east of the 1000 view, so it ends the group. The item at 600 after it is
  // never returned, even though it is in view.
  for (uint16_t x : {10, 500, 2000, 600}) g.u8(1).u8(0).u16(x).u16(50);
  img.Record(41, g);
  // A group wholly inside: every item, untested.
  Bytes w;
  // This group spans 100 to 200 on both axes. Item offsets are added to its origin, so 1 and 2 are
  // reported as 101 and 102.
  w.s32(100).s32(100).u16(100).u16(100).u8(1).u8(0x0F);
  for (uint16_t x : {1, 2}) w.u8(0).u16(x).u16(1);
  img.Record(42, w);
  img.Record(40, Point(0x0F, 50, 50));
  img.Record(0, Bytes());
  const std::vector<std::pair<int, int>> want = {{41, 10}, {41, 500}, {42, 101}, {42, 102}, {40, 50}};
  EXPECT_EQ(want, Walk(img, chain, CH2_FILTER_VIEW));
}

TEST_F(Features, DeletedRecordsAndGroupBoxes) {
  CardImage img;
  const uint32_t chain = img.Here();
  // This deleted record is skipped with and without filtering.
  img.Record(40, Point(0x0F, 1, 1), -1, false);
  // A grid box beyond the view (pixels 2000 and more) skips to its address.
  const uint32_t box = img.Record(19, Bytes().u16(2000).u16(0).u16(3000).u16(10).u32(0));
  img.Record(40, Point(0x0F, 2, 2));
  img.Patch32(box + 8, img.Here());
  img.Record(40, Point(0x0F, 3, 3));
  img.Record(0, Bytes());
  const std::vector<std::pair<int, int>> filtered = {{40, 3}};
  EXPECT_EQ(filtered, Walk(img, chain, CH2_FILTER_VIEW));
  U_CHART_CACHE_vCloseAllChartFiles();
  const std::vector<std::pair<int, int>> all = {{40, 2}, {40, 3}};
  EXPECT_EQ(all, Walk(img, chain, 0));
}

TEST_F(Features, CorruptRecordsArePassedOverAndNeverLoop) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> want;
    void (*build)(CardImage&);
  } cases[] = {
      {"attribute length past the record", {{40, 7}},
       [](CardImage& img) {
         // The attribute length of 200 runs past the record, so this record is skipped and the
         // walk goes on to point 7.
         img.Record(40, Bytes().u8(1).u8(0x0F).u8(200).s32(1).s32(1));
         img.Record(40, Point(0x0F, 7, 7));
       }},
      {"group item cut short", {{41, 5}, {40, 7}},
       [](CardImage& img) {
         // The first item, at 5, is complete and returned. The second stops after its x, so the
         // rest of the group is dropped.
         img.Record(41, Bytes().s32(0).s32(0).u16(10).u16(10).u8(0x0F).u8(1).u8(0).u16(5).u16(5).u8(1).u8(0).u16(6));
         img.Record(40, Point(0x0F, 7, 7));
       }},
      {"group box skipping backwards", {{40, 7}},
       [](CardImage& img) {
         // The skip address of 0 lies behind the box, so it is not followed, and the point after
         // the box is still reached.
         img.Record(19, Bytes().u16(5000).u16(0).u16(6000).u16(0).u32(0));
         img.Record(40, Point(0x0F, 7, 7));
       }},
      {"record past the end of the file", {{40, 7}},
       [](CardImage& img) {
         img.Record(40, Point(0x0F, 7, 7));
         img.Record(40, Bytes().u8(1), 2);
         // The 32-bit field five bytes before the image's end is set to 1000, so the last record
         // claims to run past the end of the file. Point 7 before it is still returned.
         img.Patch32(img.Here() - 5, 1000);
       }},
  };
  for (const Case& c : cases) {
    CardImage img;
    const uint32_t chain = img.Here();
    c.build(img);
    img.Record(0, Bytes());
    U32 last = 0;
    EXPECT_EQ(c.want, Walk(img, chain, CH2_FILTER_VIEW, &last)) << c.what;
    EXPECT_EQ(CH2_END_OF_LAYER, last) << c.what;
    U_CHART_CACHE_vCloseAllChartFiles();
  }
}

TEST_F(Features, DepthCodes) {
  struct Case {
    UINT16 code;
    double metres;
  } cases[] = {{0x2000, -819.2}, {0xC001, 100}, {0x4000, 0}, {0x0019, 2.5}, {0xBFFF, -10}};
  for (const Case& c : cases) EXPECT_NEAR(c.metres, ch2_DecodeDepth(c.code), 1e-9) << c.code;
}

// One attribute's bytes decoded as the attribute code's storage letter.
struct Decoded {
  U32 status;
  UCHAR type;
  ATTRIBUTEINFO2 info;
};

// The attribute bytes are written as their own record, and the feature's attribute start and
// length point at them. zoom sets the feature's minimum level from its high nibble and its maximum
// from its low one; display-control attributes use these to know how many levels to read.
Decoded DecodeAttribute(SINT code, const Bytes& bytes, UCHAR featureUnit = 0, uint8_t zoom = 0x00) {
  CardImage img;
  const uint32_t at = img.Record(20, bytes);
  const SINT id = chart_test::Open(img);
  FEATURECONTEXT2 fc{};
  fc.ulAddressOfStartOfAttributes = at;
  fc.usLengthOfAttributeData = (UINT16)bytes.size();
  fc.ucUnitOfMeasure = featureUnit;
  fc.sFeatureRecordInfo.cMinZoomLevel = (SCHAR)(zoom >> 4);
  fc.sFeatureRecordInfo.cMaxZoomLevel = (SCHAR)(zoom & 15);
  Decoded d{};
  EXPECT_TRUE(chart_test::Read([&] {
    // The decoder is called with index 0 and the given code. The attribute's storage letter, not
    // the bytes, chooses how they are read.
    CHARTCONTEXT2 cc{id, at, 3};
    d.status = GetAttributeIntoAttributeInfo(&cc, &fc, 0, code, &d.info);
    d.type = d.info.ucAttributeType;
  }));
  U_CHART_CACHE_vCloseAllChartFiles();
  return d;
}

TEST_F(Features, AttributesByStorageLetter) {
  struct Case {
    const char* what;
    SINT code;
    Bytes bytes;
    U32 status;
    UCHAR type;
    double number;  // the value of a numeric type
  } cases[] = {
      {"E enum", 1, Bytes().u8(3), CH2_OK, 1, 3},
      {"E 255 unknown", 1, Bytes().u8(255), CH2_VALUE_UNKNOWN, 1, 255},
      {"E 254 below unknown", 1, Bytes().u8(254), CH2_VALUE_BELOW_UNKNOWN, 1, 254},
      {"B", 74, Bytes().u16(16), CH2_OK, 8, 16},
      {"T 1 unknown", 109, Bytes().u16(1), CH2_VALUE_UNKNOWN, 8, 1},
      {"G 2 below unknown", 193, Bytes().u16(2), CH2_VALUE_BELOW_UNKNOWN, 3, 2},
      {"H signed / 100", 140, Bytes().u16(0xFF06), CH2_OK, 4, -2.5},
      {"H 0x7FFF", 140, Bytes().u16(0x7FFF), CH2_VALUE_UNKNOWN, 4, 327.67},
      {"J / 10", 90, Bytes().u16(123), CH2_OK, 4, 12.3},
      {"J 0xFFFE", 90, Bytes().u16(0xFFFE), CH2_VALUE_BELOW_UNKNOWN, 4, 6553.4},
      {"K / 10", 85, Bytes().u32(55), CH2_OK, 4, 5.5},
      {"M signed / 100", 143, Bytes().s32(-1234), CH2_OK, 4, -12.34},
      {"M 0x7FFFFFFE", 143, Bytes().s32(0x7FFFFFFE), CH2_VALUE_BELOW_UNKNOWN, 4, 21474836.46},
      {"I signed", 215, Bytes().s32(-7), CH2_OK, 5, -7},
      {"N without special values", 168, Bytes().u16(0xFFFF), CH2_OK, 5, 65535},
      {"O 0xFFFF", 155, Bytes().u16(0xFFFF), CH2_VALUE_UNKNOWN, 6, 65535},
      {"P", 191, Bytes().u32(6001), CH2_OK, 6, 6001},
      {"P 0xFFFFFFFF unknown", 191, Bytes().u32(0xFFFFFFFF), CH2_VALUE_UNKNOWN, 6, 4294967295.0},
      {"F cannot be decoded", 182, Bytes().u16(0), CH2_UNKNOWN_STORAGE, 0, 0},
      {"code not in the table", 300, Bytes().u8(0), CH2_UNKNOWN_ATTRIBUTE, 0, 0},
      {"K cut short", 85, Bytes().u16(55), CH2_CORRUPT, 4, 0},
  };
  for (const Case& c : cases) {
    const Decoded d = DecodeAttribute(c.code, c.bytes);
    EXPECT_EQ(c.status, d.status) << c.what;
    EXPECT_EQ(c.type, d.type) << c.what;
    // A corrupt attribute or one with no type has no value worth checking.
    if (d.status == CH2_CORRUPT || c.type == 0) continue;
    const auto& v = d.info.uAttributeValue;
    // The union member is picked by type: 1 is the enum byte, 4 the float, 5 the signed integer,
    // and other types the unsigned integer.
    const double got = c.type == 1   ? (double)v.ucEnum
                       : c.type == 4 ? v.fFloat
                       : c.type == 5 ? (double)v.slSignedInteger
                                     : (double)v.ulUnsignedInteger;
    EXPECT_NEAR(c.number, got, 1e-6) << c.what;
  }
}

TEST_F(Features, TextListAndDisplayControlAttributes) {
  // A text attribute is a length byte followed by that many characters. A length of 9 over eight
  // characters is reported as corrupt.
  Decoded a = DecodeAttribute(80, Bytes().u8(8).text("20260101"));
  EXPECT_EQ(CH2_OK, a.status);
  EXPECT_EQ(7, a.type);
  EXPECT_STREQ("20260101", a.info.uAttributeValue.sString.cString);
  // A length byte of 255 marks the text as unknown, and no characters are kept.
  a = DecodeAttribute(167, Bytes().u8(255));
  EXPECT_EQ(CH2_VALUE_UNKNOWN, a.status);
  EXPECT_EQ(0, a.info.uAttributeValue.sString.iNoOfCharsInString);
  a = DecodeAttribute(80, Bytes().u8(9).text("20260101"));  // one byte short
  EXPECT_EQ(CH2_CORRUPT, a.status);
  // A list attribute is a count byte followed by that many values, here 3 and 4.
  const Decoded l = DecodeAttribute(72, Bytes().u8(2).u8(3).u8(4));
  EXPECT_EQ(2, l.type);
  ASSERT_EQ(2, l.info.uAttributeValue.sList.iNoInList);
  EXPECT_EQ(4, l.info.uAttributeValue.sList.ucAttributeListValue[1]);
  // Levels 1 to 3: five bytes, "same as before", five bytes.
  const Decoded d = DecodeAttribute(164, Bytes().u8(0xA5).u16(0x0A2D).u8(0xFD).u8(4).u8(0xFF).u8(0x10).u16(0).u8(0).u8(0),
                                    0, 0x13);
  EXPECT_EQ(CH2_OK, d.status);
  ASSERT_EQ(3, d.info.uAttributeValue.sDisplayControl.iNoInDisplayControl);
  SINT v[8];
  // Entry 1 is level 2, written as 0xFF, and decodes to level 1's values. So 0xFD comes out as -3,
  // its value as a signed byte, and 4 as 4.
  ch2_DecodeAttributeDisplayControl(&d.info.uAttributeValue.sDisplayControl.sForZoomLevel[1], &v[0], &v[1], &v[2],
                                    &v[3], &v[4], &v[5], &v[6], &v[7]);
  // 0xA5: (b >> 5) & 3 = 1, b & 15 = 5, (b >> 4) & 1 = 0, b >> 7 = 1;
  // 0x0A2D: size (v >> 9) & 31 = 5, rotation v & 511 = 45.
  EXPECT_EQ((std::vector<SINT>{1, 5, 0, 1, 5, 45, -3, 4}), std::vector<SINT>(v, v + 8));
  // A depth attribute in a layer of feet takes the layer's unit.
  const Decoded u = DecodeAttribute(82, Bytes().s32(25), 3);
  EXPECT_EQ(3, u.info.ucUnitOfMeasure);
  // With a feature unit of 0, the depth attribute keeps unit 2.
  EXPECT_EQ(2, DecodeAttribute(82, Bytes().s32(25), 0).info.ucUnitOfMeasure);
}

TEST_F(Features, AttributesOfAFeatureInTurnAndByCode) {
  // poiwrk: positions 0 uniqid, 2 DATEND (A), 15 dspcnt (D), 16 catmrk (E).
  CardImage img;
  Bytes a;
  // The display control covers two levels, because the zoom range is 1 to 2: five bytes for level
  // 1, then 0xFF for level 2. The final byte, 1, is catmrk.
  a.u32(6001).u8(3).text("abc").u8(0xA5).u16(0).u8(0).u8(0).u8(0xFF).u8(1);
  const uint32_t at = img.Record(20, a);
  const SINT id = chart_test::Open(img);
  MAPCONTEXT2 mc = Map(id);
  FEATURECONTEXT2 fc{};
  // S57 type 213 selects the attribute positions listed above for this feature.
  fc.sFeatureRecordInfo.ucS57Type = 213;
  fc.sFeatureRecordInfo.cMinZoomLevel = 1;
  fc.sFeatureRecordInfo.cMaxZoomLevel = 2;
  fc.ulAddressOfStartOfAttributes = at;
  fc.usLengthOfAttributeData = (UINT16)a.size();
  // Each mask bit, counted from the top bit, marks an attribute position: bits 0, 2, 15 and 16
  // here.
  fc.sAttributesPresentMask = {0x80000000u | 0x20000000u | (0x80000000u >> 15) | (0x80000000u >> 16), 0};
  ASSERT_TRUE(chart_test::Read([&] {
    std::vector<int> codes;
    ATTRIBUTEINFO2 info{};
    // Passing first as 1, then 0, steps through the present attributes in position order until the
    // status is no longer CH2_OK.
    for (SINT first = 1; ch2_GetAttribute(&mc, &fc, &info, first) == CH2_OK; first = 0) codes.push_back(info.usAttributeCode);
    EXPECT_EQ((std::vector<int>{191, 80, 164, 257}), codes);
    EXPECT_EQ(CH2_OK, ch2_GetSpecificAttribute(&mc, &fc, &info, 257));
    EXPECT_EQ(1, info.uAttributeValue.ucEnum);
    EXPECT_EQ(CH2_ATTRIBUTE_NOT_PRESENT, ch2_GetSpecificAttribute(&mc, &fc, &info, 109));
    EXPECT_EQ(CH2_ATTRIBUTE_NOT_PRESENT, ch2_GetSpecificAttribute(&mc, &fc, &info, 7));
    // With no attribute data, even a code that is present gives CH2_NO_ATTRIBUTES.
    fc.usLengthOfAttributeData = 0;
    EXPECT_EQ(CH2_NO_ATTRIBUTES, ch2_GetSpecificAttribute(&mc, &fc, &info, 191));
  }));
}

}  // namespace

namespace {

// Features found by the layer walk keep short attribute data with them and
// decode it without the cache: every attribute, in turn and by code, reads
// the same as through the cache, for data held and data too long to hold,
// whole and cut short.
TEST_F(Features, AttributesKeptWithTheFeatureReadAsThroughTheCache) {
  // poiwrk: positions 0 uniqid (P), 2 DATEND (A), 15 dspcnt (D), 16 catmrk (E).
  const ATTRIBUTESPRESENT2 mask{0x80000000u | 0x20000000u | (0x80000000u >> 15) | (0x80000000u >> 16), 0};
  const std::string longText(60, 'x');
  struct Case {
    const char* what;
    Bytes attributes;
    bool held;
  } cases[] = {
      {"four attributes", Bytes().u32(6001).u8(3).text("abc").u8(0xA5).u16(0x0A2D).u8(0xFD).u8(4).u8(0xFF).u8(1), true},
      {"attributes of 48 bytes",
       Bytes().u32(7).u8(36).text(std::string(36, 'y')).u8(0x10).u16(0).u8(0).u8(0).u8(0xFF).u8(2), true},
      {"a text too long to hold",
       Bytes().u32(7).u8((uint32_t)longText.size()).text(longText).u8(0x10).u16(0).u8(0).u8(0).u8(0xFF).u8(2),
       false},
      {"a text longer than the attributes", Bytes().u32(6001).u8(20).text("abc").u8(1), true},
      {"cut inside the display control", Bytes().u32(6001).u8(0).u8(0xA5).u16(1), true},
  };
  for (const Case& c : cases) {
    CardImage img;
    const uint32_t chain = img.Here();
    Bytes p;
    // The leading 213 is the type whose mask is set below. Zoom 0x12 gives two display-control
    // levels, and the point sits at 10, 10, inside the view.
    p.u8(213).u8(0x12).u8((uint32_t)c.attributes.size()).raw(c.attributes.data()).s32(10).s32(10);
    img.Record(40, p);
    img.Record(0, Bytes());
    const SINT id = chart_test::Open(img);
    MAPCONTEXT2 mc = Map(id);
    LAYERCONTEXT2 lc{};
    lc.sLayerInformation.ulAddressOfFirstFeatureRecord = chain;
    lc.sLayerInformation.sAttributesPresentMask[213] = mask;
    lc.usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
    FEATURECONTEXT2 fc{};
    // Each read: its status and the whole answer.
    auto readAll = [&](FEATURECONTEXT2& f) {
      std::vector<std::pair<U32, std::vector<uint8_t>>> got;
      auto keep = [&](U32 st, const ATTRIBUTEINFO2& a) {
        // Whole ATTRIBUTEINFO2 values are compared byte for byte, so any field that differs
        // between the two paths shows up. Each one is zeroed first, so both start from the same
        // bytes.
        const auto* b = reinterpret_cast<const uint8_t*>(&a);
        got.push_back({st, std::vector<uint8_t>(b, b + sizeof a)});
      };
      for (SINT first = 1;; first = 0) {
        ATTRIBUTEINFO2 a{};
        const U32 st = ch2_GetAttribute(&mc, &f, &a, first);
        keep(st, a);
        // The loop stops at the end of the attributes, or after nine reads if that end never
        // comes.
        if (st == CH2_NO_MORE_ATTRIBUTES || got.size() > 8) break;
      }
      // Code 109 is not in the mask, so the not-present answer is compared too.
      for (SINT code : {191, 80, 164, 257, 109}) {
        ATTRIBUTEINFO2 a{};
        keep(ch2_GetSpecificAttribute(&mc, &f, &a, code), a);
      }
      return got;
    };
    ASSERT_TRUE(chart_test::Read([&] {
      ASSERT_EQ(CH2_OK, ch2_GetFeature(&mc, &lc, &fc, 0)) << c.what;
      // A held feature keeps exactly its attribute bytes. One whose data is too long keeps none.
      EXPECT_EQ(c.held ? c.attributes.size() : 0u, fc.ucHeldAttributeBytes) << c.what;
      FEATURECONTEXT2 throughCache = fc;
      // Setting the held count to zero makes this copy read through the cache, giving the answers
      // the held copy must match.
      throughCache.ucHeldAttributeBytes = 0;
      EXPECT_EQ(readAll(throughCache), readAll(fc)) << c.what;
    })) << c.what;
    U_CHART_CACHE_vCloseAllChartFiles();
  }
}

}  // namespace
