// Searching a map for the nearest points, lines near a position, areas
// holding it, and objects by identifier.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "source/chartengine/ch2_record.h"
#include "source/chartengine/ch2_search.h"
#include "tests/chartengine/chart_file_env.h"

using chartcard::Bytes;
using chartcard::CardImage;

namespace {

// Top bit ORed into each coordinate-record address in the line and area records; the low 31 bits
// stay the address.
constexpr uint32_t kRing = 0x80000000u;

// A map of 65536 m square whose pixels are metres, with layers of
// points (88), soundings (140), lines (61) and areas (62).
struct SearchMap {
  CardImage img;
  uint32_t header = 0;

  SearchMap() {
    std::vector<uint32_t> chains;
    // Twelve points k = 1..12 at 1000 k m east of the search position,
    // not in order; identifier k, and two more at one place (13, 14).
    chains.push_back(img.Here());
    for (int k : {5, 1, 12, 3, 8, 2, 11, 7, 4, 10, 6, 9, 13, 14}) {
      // Points 13 and 14 share x 30000, farther than point 12 at 12000, so they come last when
      // sorted by distance.
      const int32_t x = k <= 12 ? 1000 * k : 30000;
      img.Record(40, Bytes().u8(7).u8(0x0F).u8(4).u32((uint32_t)k).s32(x).s32(1000));
    }
    img.Record(0, Bytes());
    chains.push_back(img.Here());
    img.Record(44, Bytes().u8(136).u8(0x0F).u8(4).u32(20).u16(0x4001).s32(2500).s32(1000));
    img.Record(0, Bytes());
    const uint32_t line = img.Record(20, Bytes().u16(0).u16(0).u8(0x89).u8(100).u8(0).u8(0));
    const uint32_t square = img.Record(20, Bytes().u16(0).u16(0).raw({0x89, 100, 0, 0x89, 0, 100, 0x89, 0x9C, 0, 0x89, 0, 0x9C, 0}));
    const uint32_t hole = img.Record(20, Bytes().u16(40).u16(40).raw({0x80, 20, 0x08, 20, 0x88, 40, 0, 60, 0, 0x08, 0xEC, 0}));
    chains.push_back(img.Here());
    img.Record(32, Bytes().u16(0).u16(0).u16(100).u16(20).u8(29).u8(0x0F).u8(4).u32(30).u8(1).u32(line | kRing));
    img.Record(0, Bytes());
    chains.push_back(img.Here());
    img.Record(24, Bytes().u16(0).u16(0).u16(100).u16(100).u8(41).u8(0x0F).u8(4).u32(40).u8(2).u32(square | kRing).u32(hole | kRing));
    img.Record(0, Bytes());
    const uint32_t layers = img.Here();
    const uint8_t codes[] = {88, 140, 61, 62};
    const uint8_t types[] = {7, 136, 29, 41};
    // One layer record per chain, each naming its first feature record and one (type, mask) entry
    // for the type it holds.
    for (int i = 0; i < 4; i++) img.Record(18, chartcard::LayerBody(codes[i], 0, chains[i], 0, 0, {{types[i], 0x80000000u, 0}}));
    img.Record(0, Bytes());
    chartcard::MapHeaderFields m;
    m.right = m.top = 65536;
    m.resX = m.resY = 4;
    m.firstLayer = layers;
    // The header's start address is kept for SetUp, which reads the header from there.
    header = img.Here();
    img.Record(17, m.body());
  }
};

class Search : public ::testing::Test {
 protected:
  // Reads the map header into header_, which dir_ points at. iNumOfMaps is set only after that
  // read succeeds. The map context then takes the chart id and header, and a view and video size
  // both 65536 wide. Every layer is switched on so that each search reaches all four.
  void SetUp() override {
    chart_test::Root();
    id_ = chart_test::Open(map_.img);
    dir_.iMaxMaps = 1;
    dir_.sMapHeader = &header_;
    ASSERT_TRUE(chart_test::Read([&] {
      RECORDCONTEXT2 rc{};
      SetRecordContext(&rc, id_, map_.header);
      ASSERT_EQ(CH2_OK, ch2_ReadMapHeader(&rc, 0, &header_));
    }));
    dir_.iNumOfMaps = 1;
    mc_.sRecordContext.sChartContext.ChartId = id_;
    ch2_SetMapHeader(&mc_, &header_);
    mc_.sMapView.sRightTopInMM = {65536, 65536};
    mc_.sVideoSize = {65536, 65536};
    ch2_SetAllLayersOn(&mc_);
  }
  void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }

  // The identifiers the point search hands out, call after call, and the
  // status that ended it.
  std::vector<int> Points(const SEARCHCRITERIA2& criteria, U32* end) {
    std::vector<int> ids;
    EXPECT_TRUE(chart_test::Read([&] {
      sc_->sCriteria = criteria;
      FEATURECONTEXT2 fc{};
      U32 st;
      for (SINT start = 1; (st = ch2_FindPoint(&mc_, 0, &fc, sc_.get(), start, 0, 1)) == CH2_OK && ids.size() < 30;
           start = 0) {
        ATTRIBUTEINFO2 a{};
        EXPECT_EQ(CH2_OK, ch2_GetSpecificAttribute(&mc_, &fc, &a, 191));
        ids.push_back((int)a.uAttributeValue.ulUnsignedInteger);
      }
      *end = st;
    }));
    return ids;
  }

  SearchMap map_;
  SINT id_ = -1;
  MAPHEADER2 header_{};
  MAPDIRECTORY2 dir_{};
  MAPCONTEXT2 mc_{};
  std::unique_ptr<SEARCHCONTEXT2> sc_ = std::make_unique<SEARCHCONTEXT2>();
};

// With no distance limit, all 14 points come back nearest first, over several calls, although they
// are stored out of order: 1 to 12 by x, then 13 and 14 at x 30000. The run ends with
// CH2_END_OF_LAYER.
TEST_F(Search, PointsInBatchesOfTen) {
  U32 end = 0;
  SEARCHCRITERIA2 c{};
  c.lLongitudeCoordinates = 0;
  c.lLatitudeCoordinates = 1000;
  c.usVALFLAG = 0;
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), Points(c, &end));
  EXPECT_EQ(CH2_END_OF_LAYER, end);
}

TEST_F(Search, PointCriteria) {
  struct Case {
    const char* what;
    UCHAR type;
    ULONG id;
    UINT16 valflag;
    FLOAT maxNm;
    std::vector<int> ids;
  } cases[] = {
      // 3000 m is 1.62 nm, 4000 m 2.16 nm.
      {"within 1.7 nm", 0, 0, 0, 1.7, {1, 2, 3}},
      {"by identifier", 0, 7, 0, 0, {7}},
      {"soundings too", 136, 0, 2, 0, {20}},
      {"no point records", 0, 0, 1, 1.7, {20}},
      {"no soundings", 136, 0, 0, 0, {}},
  };
  // With type 136 and flag 0 no sounding is found, while flag 2 returns sounding 20. Flag 1
  // returns only the sounding even with a distance limit that points 1 to 3 would meet.
  for (const Case& c : cases) {
    SEARCHCRITERIA2 s{};
    s.lLatitudeCoordinates = 1000;
    s.ucS57Type = c.type;
    s.ulUNIQID = c.id;
    s.usVALFLAG = c.valflag;
    s.fMaxDistance = c.maxNm;
    U32 end = 0;
    EXPECT_EQ(c.ids, Points(s, &end)) << c.what;
    EXPECT_EQ(CH2_END_OF_LAYER, end) << c.what;
  }
}

// A zeroed search context has no search in progress, so a continuation call (start 0) must fail
// with CH2_SEARCH_NOT_STARTED.
TEST_F(Search, AContinuationNeedsAStartedSearch) {
  FEATURECONTEXT2 fc{};
  std::memset(sc_.get(), 0, sizeof(SEARCHCONTEXT2));
  EXPECT_EQ(CH2_SEARCH_NOT_STARTED, ch2_FindPoint(&mc_, 0, &fc, sc_.get(), 0, 0, 1));
}

// An area search matches only a position inside the outline and outside the hole. A line search
// with limit 20 matches (50, 10) in mode 0, which measures 10 pixels to the foot of the
// perpendicular. It misses in mode 1, which measures 51 pixels to the nearest vertex. With limit
// 0, (50, 30) lies outside the line's box and is not matched.
TEST_F(Search, AreasWithAHoleAndLinesNearby) {
  struct Case {
    const char* what;
    bool line;
    SINT mode;
    POINT at;
    FLOAT maxPixels;
    U32 status;
  } cases[] = {
      {"inside the area", false, 0, {20, 20}, 0, CH2_OK},
      {"in its hole", false, 0, {50, 50}, 0, CH2_END_OF_LAYER},
      {"outside it", false, 0, {200, 50}, 0, CH2_END_OF_LAYER},
      {"10 pixels off the line, to its foot", true, 0, {50, 10}, 20, CH2_OK},
      {"51 pixels to its nearest vertex", true, 1, {50, 10}, 20, CH2_END_OF_LAYER},
      {"outside the line's box", true, 0, {50, 30}, 0, CH2_END_OF_LAYER},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(chart_test::Read([&] {
      sc_->sCriteria = SEARCHCRITERIA2{};
      sc_->sCriteria.lLongitudeCoordinates = c.at.x;
      sc_->sCriteria.lLatitudeCoordinates = c.at.y;
      sc_->sCriteria.fMaxDistance = c.maxPixels;
      FEATURECONTEXT2 fc{};
      const U32 st = c.line ? ch2_FindLine(&mc_, 0, &fc, sc_.get(), 1, 0, 1, c.mode)
                            : ch2_FindArea(&mc_, 0, &fc, sc_.get(), 1, 0, 1, c.mode);
      EXPECT_EQ(c.status, st) << c.what;
    }));
  }
}

// ID 7 finds the point at x 7000. ID 40 finds the area, type 41, so the search by identifier
// covers areas as well as points. ID 99 matches nothing. The box given by 2500, 0, 3500, 2000
// holds point 3 at x 3000 but not point 7 at x 7000. Of the IDs 2, 4 and 99, two are found, stored
// in the order of the ID list.
TEST_F(Search, ByIdentifier) {
  ASSERT_TRUE(chart_test::Read([&] {
    MAPCONTEXT2 mc{};
    FEATURECONTEXT2 fc{};
    EXPECT_EQ(CH2_OK, ch2_FindPointByID(id_, &dir_, 7, &mc, &fc));
    EXPECT_EQ(7000, fc.sFeatureRecordInfo.lLongitudeCoordinates);
    EXPECT_EQ(CH2_OK, ch2_FindPointByID(id_, &dir_, 40, &mc, &fc));
    EXPECT_EQ(41, fc.sFeatureRecordInfo.ucS57Type);
    EXPECT_EQ(CH2_NO_OBJECT_WITH_ID, ch2_FindPointByID(id_, &dir_, 99, &mc, &fc));
    EXPECT_EQ(CH2_OK, ch2_FindPointByIDInArea(id_, 2500, 0, 3500, 2000, &dir_, 3, &mc, &fc));
    EXPECT_EQ(CH2_NO_OBJECT_WITH_ID, ch2_FindPointByIDInArea(id_, 2500, 0, 3500, 2000, &dir_, 7, &mc, &fc));
    auto result = std::make_unique<MULTIPLEIDRESULT2>();
    const SINT ids[] = {2, 4, 99};
    EXPECT_EQ(CH2_OK, ch2_FindPointByMultipeIDsInArea(id_, 0, 0, 65536, 65536, &dir_, ids, 3, result.get()));
    ASSERT_EQ(2, result->iCount);
    EXPECT_EQ(2000, result->sFeature[0].sFeatureRecordInfo.lLongitudeCoordinates);  // found first
    EXPECT_EQ(4000, result->sFeature[1].sFeatureRecordInfo.lLongitudeCoordinates);
  }));
}

}  // namespace
