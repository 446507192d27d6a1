// Decoding coordinate records into view pixel polylines, depth codes,
// outcodes and layer switches.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "source/chartengine/ch2_feature.h"
#include "tests/chartengine/chart_file_env.h"

using chartcard::Bytes;
using chartcard::CardImage;

namespace {

// x and y pairs of one returned polyline piece, in view pixels.
typedef std::vector<std::pair<int, int>> Points;

// Status of one ch2_GetVector call and the points it wrote.
struct Piece {
  U32 status;
  Points points;
};

// A line feature whose references point at coordinate records, each a
// first point and command bytes; the pieces ch2_GetVector returns.
std::vector<Piece> Decode(const std::vector<std::vector<uint8_t>>& records, SINT scaling,
                          const std::vector<bool>& newRing = {}) {
  // Places each record's raw bytes at Here after padding, with no record header. Then writes a
  // type-32 record: a count byte followed by each address, with the top bit set where newRing
  // asks. The feature context points at that body, with length width 1 and the body's end.
  // ch2_GetVector is called until the layer state becomes LAYERSTATE_ENDOF_RECORD2, at most 20
  // times, and the loop stops after CH2_SCALING_BEYOND_TABLES.
  CardImage img;
  std::vector<uint32_t> at;
  for (const auto& r : records) {
    at.push_back(img.Here());
    img.Pad((uint32_t)r.size());
    // data() gives read-only access, so the bytes are written over the padding through a cast.
    for (size_t i = 0; i < r.size(); i++) const_cast<std::vector<uint8_t>&>(img.data())[at.back() + i] = r[i];
  }
  Bytes refs;
  refs.u8((uint32_t)records.size());
  for (size_t i = 0; i < at.size(); i++) refs.u32(at[i] | ((i < newRing.size() && newRing[i]) ? 0x80000000u : 0));
  const uint32_t body = img.Record(32, refs);
  const SINT id = chart_test::Open(img);
  MAPCONTEXT2 mc{};
  mc.sRecordContext.sChartContext.ChartId = id;
  mc.sChartView.iScaling = scaling;
  LAYERCONTEXT2 lc{};
  lc.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  FEATURECONTEXT2 fc{};
  fc.ulVectorOrRelationDataAddress = body;
  fc.ucLengthWidth = 1;
  fc.ulEndOfRecord = body + (uint32_t)refs.size();
  VECTORCONTEXT2 vc{};
  std::vector<Piece> pieces;
  EXPECT_TRUE(chart_test::Read([&] {
    for (int guard = 0; guard < 20 && lc.usCurrentState != LAYERSTATE_ENDOF_RECORD2; guard++) {
      MAPDATA2 out{};
      Piece p;
      p.status = ch2_GetVector(&mc, &lc, &fc, &vc, &out);
      // iBuf interleaves x and y and iCount counts single values, so pairs step by 2.
      for (int i = 0; i < out.iCount; i += 2) p.points.push_back({out.iBuf[i], out.iBuf[i + 1]});
      pieces.push_back(p);
      if (p.status == CH2_SCALING_BEYOND_TABLES) break;
    }
  }));
  U_CHART_CACHE_vCloseAllChartFiles();
  return pieces;
}

// A coordinate record from (100, 100) with the command bytes.
std::vector<uint8_t> From100(std::vector<uint8_t> commands, bool end = true) {
  // The start point 100, 100 is stored as two 16-bit values, low byte first.
  std::vector<uint8_t> r = {100, 0, 100, 0};
  r.insert(r.end(), commands.begin(), commands.end());
  if (end) r.push_back(0);
  return r;
}

class Vectors : public ::testing::Test {
 protected:
  void SetUp() override { chart_test::Root(); }
};

// Signed moves from the starting point. For example, 0x89 0x05 0xFB moves by 5 and, with 0xFB as
// -5, by -5, reaching (105, 95). At scaling 1, (100, 100) becomes (50, 50). The first half-pixel
// move there is held as a remainder and emits no point; the second reaches (51, 50). Scaling -2
// multiplies by 4.
TEST_F(Vectors, CommandBytes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> commands;
    SINT scaling;
    Points points;
  } cases[] = {
      {"nibbles 0x17", {0x17}, 0, {{100, 100}, {101, 107}}},
      {"nibbles 0xF0", {0xF0}, 0, {{100, 100}, {99, 100}}},
      {"byte dx, nibble dy: 0x8A 0x80", {0x8A, 0x80}, 0, {{100, 100}, {-28, 94}}},
      {"two bytes: 0x89", {0x89, 0x05, 0xFB}, 0, {{100, 100}, {105, 95}}},
      {"nibble dx, byte dy: 0x38", {0x38, 0x10}, 0, {{100, 100}, {103, 116}}},
      {"absolute point 0x88", {0x88, 0x10, 0x00, 0x20, 0x00}, 0, {{100, 100}, {16, 32}}},
      {"scaling 1: a remainder first, then a point", {0x10, 0x10}, 1, {{50, 50}, {51, 50}}},
      {"scaling 2: a borrow", {0xF0}, 2, {{25, 25}, {24, 25}}},
      {"overzoom by 4", {0x11}, -2, {{400, 400}, {404, 404}}},
  };
  for (const auto& c : cases) {
    const auto pieces = Decode({From100(c.commands)}, c.scaling);
    ASSERT_EQ(1u, pieces.size()) << c.what;
    EXPECT_EQ(CH2_OK, pieces[0].status) << c.what;
    EXPECT_EQ(c.points, pieces[0].points) << c.what;
  }
}

// Seventy one-pixel moves plus the start make 71 points. The first call fills 64 and reaches x 163
// (100 + 63) with CH2_BUFFER_FULL. The second call repeats (163, 100) so the two pieces join, then
// adds 7 more up to 170.
TEST_F(Vectors, SeventyMovesComeInTwoPieces) {
  const auto pieces = Decode({From100(std::vector<uint8_t>(70, 0x10))}, 0);
  ASSERT_EQ(2u, pieces.size());
  EXPECT_EQ(CH2_BUFFER_FULL, pieces[0].status);
  ASSERT_EQ(64u, pieces[0].points.size());
  EXPECT_EQ(std::make_pair(163, 100), pieces[0].points.back());
  EXPECT_EQ(CH2_OK, pieces[1].status);
  ASSERT_EQ(8u, pieces[1].points.size());
  EXPECT_EQ(std::make_pair(163, 100), pieces[1].points.front());
  EXPECT_EQ(std::make_pair(170, 100), pieces[1].points.back());
}

TEST_F(Vectors, ReferencesThatContinueOrStartARing) {
  // When only the first reference is flagged, the first call returns CH2_PIECE_CONTINUES, and the
  // next call returns the second record's points, moved by 2 and 2. When both are flagged, the
  // first piece already ends with CH2_OK.
  auto pieces = Decode({From100({0x11}), From100({0x22})}, 0, {true, false});
  ASSERT_EQ(2u, pieces.size());
  EXPECT_EQ(CH2_PIECE_CONTINUES, pieces[0].status);
  EXPECT_EQ(CH2_OK, pieces[1].status);
  EXPECT_EQ((Points{{100, 100}, {102, 102}}), pieces[1].points);
  pieces = Decode({From100({0x11}), From100({0x22})}, 0, {true, true});
  EXPECT_EQ(CH2_OK, pieces[0].status);
}

// Scaling 7 is refused at once with no points.
TEST_F(Vectors, ScalingBeyondTheTablesIsRefused) {
  const auto pieces = Decode({From100({0x11})}, 7);
  ASSERT_EQ(1u, pieces.size());
  EXPECT_EQ(CH2_SCALING_BEYOND_TABLES, pieces[0].status);
  EXPECT_TRUE(pieces[0].points.empty());
}

// Worked values: 0x3FFF gives -0.1 and 0x2000 gives -819.2, while 0x8003 gives 30 and 0xC001 gives
// 100.
TEST(Depth, CodesAndScales) {
  struct { UINT16 code; double metres; } cases[] = {{0x2000, -819.2}, {0xC001, 100}, {0x4000, 0}, {0x0005, 0.5}, {0x8003, 30}, {0x3FFF, -0.1}};
  for (const auto& c : cases) EXPECT_NEAR(c.metres, ch2_DecodeDepth(c.code), 1e-9) << std::hex << c.code;
}

TEST(Outcodes, AgainstARectangleInMetres) {
  struct { SLONG x, y; SINT code; } cases[] = {{5, 5, 0}, {5, 11, 1}, {5, -1, 2}, {11, 5, 4}, {-1, 5, 8}, {11, 11, 5}, {-1, -1, 10}, {0, 10, 0}};
  // Arguments are x, y, then left, bottom, right and top. Bit 1 is above, 2 below, 4 right, 8
  // left, and corners combine them: (11, 11) gives 5 and (-1, -1) gives 10. A point on the edge,
  // (0, 10), counts as inside.
  for (const auto& c : cases) EXPECT_EQ(c.code, ch2_CheckPointAgainstRectInMeter(c.x, c.y, 0, 0, 10, 10)) << c.x << "," << c.y;
  // Across the date line: 20038000 lies between 19000000 and -19000000.
  EXPECT_EQ(0, ch2_CheckPointAgainstRectInMeter(20038000, 5, 19000000, 0, -19000000, 10));
  // With left 19000000 above right -19000000, x 18000000 lies outside the span and is reported
  // left.
  EXPECT_EQ(8, ch2_CheckPointAgainstRectInMeter(18000000, 5, 19000000, 0, -19000000, 10));
}

TEST(Layers, Switches) {
  MAPCONTEXT2 mc{};
  ch2_SetAllLayersOn(&mc);
  ch2_SetLayerOff(&mc, 38);
  EXPECT_FALSE(ch2_IsLayerOn(&mc, 38));
  EXPECT_TRUE(ch2_IsLayerOn(&mc, 255));
  ch2_SetAllLayersOff(&mc);
  ch2_SetLayerOn(&mc, 33);
  // Layer 33 alone sets word 1 to 2, bit 1 of the second 32-bit word. Layer 300 reads as off.
  EXPECT_EQ(2u, mc.ulLayerOnOffFlags[1]);
  MAPCONTEXT2 copy{};
  ch2_CopyLayerOnOffFlags(&copy, &mc);
  EXPECT_TRUE(ch2_IsLayerOn(&copy, 33));
  EXPECT_FALSE(ch2_IsLayerOn(&copy, 300));
}

}  // namespace

namespace {

using chartcard::Bytes;
using chartcard::CardImage;

// A layer record body: code, description, first feature, spatial data,
// limits, then (S-57 type, mask 1, mask 2) entries.
Bytes LayerBody(uint8_t code, int32_t lower, int32_t upper) {
  Bytes b;
  b.u8(code).u16(7).u32(0x1234).u32(0).s32(lower).s32(upper);
  b.u8(42).u32(0x80000000u).u32(1);
  return b;
}

// Expects the first layer's unit as 3 and its lower limit of 100 read as 10.0. The group box lies
// wholly outside the view from 0 to 1000, so the layer after it, code 9, is skipped. The chain
// ends at the type-0 link with CH2_NO_MORE_LAYERS, after two layers of code 38, both counted as
// depth layers.
TEST(LayerChain, LayersGroupBoxesAndEnd) {
  chart_test::Root();
  CardImage img;
  const uint32_t first = img.Here();
  img.Record(18, LayerBody(38, 100, 200), -1, true, 1u << 8);  // feet
  // A group box wholly left of the view: skipped to its skip address.
  const uint32_t box = img.Record(19, Bytes().s32(-5000).s32(10).s32(-4000).s32(20).u32(0));
  img.Record(18, LayerBody(9, 0, 0));  // inside the skipped stretch
  // The skip address is the u32 after the box's four s32 values, patched to point past the skipped
  // layer.
  img.Patch32(box + 16, img.Here());
  img.Record(18, LayerBody(38, 0, 0));
  img.Link(CardImage::kEnd);  // type 0: no more layers
  MAPCONTEXT2 mc{};
  mc.sRecordContext.sChartContext.ChartId = chart_test::Open(img);
  mc.sMapHeader.ulAddrOfTheFirstMapLayerRec = first;
  mc.sMapView.sLeftBottomInMM = {0, 0};
  mc.sMapView.sRightTopInMM = {1000, 1000};
  LAYERCONTEXT2 lc{};
  std::vector<int> codes;
  U32 st = 0;
  ASSERT_TRUE(chart_test::Read([&] {
    // Index 1 starts from the first layer record, later indexes continue; the loop is capped at 10
    // calls.
    for (UINT32 i = 1; (st = ch2_GetLayer(&mc, &lc, i)) == CH2_OK && i < 10; i++) {
      codes.push_back(lc.sLayerInformation.ucLayerCode);
      if (i == 1) {
        EXPECT_EQ(3, lc.ucUnitOfMeasure);
        EXPECT_EQ(10.0, lc.sLayerInformation.dLimitLower);
        EXPECT_EQ(0x80000000u, lc.sLayerInformation.sAttributesPresentMask[42].ulAttributeBitMask1);
        EXPECT_EQ(0x1234u, lc.sLayerInformation.ulAddressOfFirstFeatureRecord);
      }
    }
  }));
  EXPECT_EQ((std::vector<int>{38, 38}), codes);
  EXPECT_EQ(2, lc.iCurrentDepthLayerNumber);
  EXPECT_EQ(CH2_NO_MORE_LAYERS, st);
  U_CHART_CACHE_vCloseAllChartFiles();
}

TEST(LayerChain, ALoopingChainEnds) {
  chart_test::Root();
  CardImage img;
  // A group box outside the view whose skip address is its own.
  img.Record(19, Bytes().s32(-5000).s32(10).s32(-4000).s32(20).u32(8));
  MAPCONTEXT2 mc{};
  mc.sRecordContext.sChartContext.ChartId = chart_test::Open(img);
  mc.sMapHeader.ulAddrOfTheFirstMapLayerRec = 8;
  mc.sMapView.sRightTopInMM = {1000, 1000};
  LAYERCONTEXT2 lc{};
  // A box that skips to itself must still end with CH2_NO_MORE_LAYERS rather than loop.
  ASSERT_TRUE(chart_test::Read([&] { EXPECT_EQ(CH2_NO_MORE_LAYERS, ch2_GetLayer(&mc, &lc, 1)); }));
  U_CHART_CACHE_vCloseAllChartFiles();
}

}  // namespace

namespace {

// All 7 layer records are counted, including the code-5 layer. The depth list holds 20, 10, 0 and
// then 0x7FFFFFFE, with repeated limits and the non-depth layer left out.
TEST(LayerChain, CountAndDepthList) {
  chart_test::Root();
  chartcard::CardImage img;
  const uint32_t first = img.Here();
  img.Record(18, LayerBody(38, 0x7FFFFFFE, 0));
  img.Record(18, LayerBody(38, 0x7FFFFFFE, 0));  // 0 once only
  img.Record(18, LayerBody(38, 0, 0));            // skipped
  img.Record(18, LayerBody(38, 10, 0));
  img.Record(18, LayerBody(38, 10, 0));           // same as the last
  img.Record(18, LayerBody(5, 99, 0));            // not a depth layer
  img.Record(18, LayerBody(38, 20, 0));
  img.Link(chartcard::CardImage::kEnd);
  MAPCONTEXT2 mc{};
  mc.sRecordContext.sChartContext.ChartId = chart_test::Open(img);
  mc.sMapHeader.ulAddrOfTheFirstMapLayerRec = first;
  ASSERT_TRUE(chart_test::Read([&] { EXPECT_EQ(CH2_OK, ch2_CountLayers(&mc)); }));
  EXPECT_EQ(7, mc.usNumberOfLayers);
  EXPECT_EQ(20, mc.slDepthValuesList[0]);
  EXPECT_EQ(10, mc.slDepthValuesList[1]);
  EXPECT_EQ(0, mc.slDepthValuesList[2]);
  EXPECT_EQ(0x7FFFFFFE, mc.slDepthValuesList[3]);
  U_CHART_CACHE_vCloseAllChartFiles();
}

}  // namespace
