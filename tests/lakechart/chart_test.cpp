// The library's interface: instances, the lake list, scale snapping and
// renders of the generated card, compared with golden pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_instance.h"
#include "source/lakechart/cl_tiles.h"
#include "tests/lakechart/lake_env.h"
#include "tests/support/golden.h"

namespace {

using lake_test::LakeTest;
using lake_test::Render;
using lake_test::WriteCard;
using lake_test::WriteFile;

class ClChart : public LakeTest {
 protected:
  ClInstanceHandle in_ = nullptr;
  void TearDown() override {
    ClDestroyInstance(in_);
    in_ = nullptr;
    LakeTest::TearDown();
  }
  void Open(const lakecard::Card& card = lakecard::Card::Plain(), const char* name = "card") {
    in_ = ClCreateInstance(WriteCard(card, name).c_str());
    ASSERT_NE(in_, nullptr);
  }
};

TEST_F(ClChart, LakeListTable) {
  const std::string head = "Name\tCounty\tLat\tLon\tW\tH\tAcres\tKind\n";
  struct Case {
    const char* what;
    std::string text;
    int count;
    std::vector<const char*> names;
  } cases[] = {
      {"three lakes, the last without line feed", head + "LAKE OF THE woods\tLake\t46.5\t-93.5\t1\t2\t420\tHD x\n"
                                                          "o'neil pond\tA\t1\t2\t3\t4\t5\tSR\nmirror LAKE\tB\t1\t2\t3\t4\t5\tSR",
       3, {"Lake Of The Woods", "O'neil Pond", "Mirror Lake"}},
      {"three lakes ending in a line feed", head + "a\tb\t1\t2\t3\t4\t5\tSR\nb\tb\t1\t2\t3\t4\t5\tSR\nc\tb\t1\t2\t3\t4\t5\tSR\n",
       3, {"A", "B", "C"}},
      {"an empty file", "", 0, {}},
      {"the header alone", head, 0, {}},
      {"lines ending in CR", head + "one\tb\t1\t2\t3\t4\t5\tHD\r\ntwo\tb\t1\t2\t3\t4\t5\tSR\r\n", 2, {"One", "Two"}},
      {"a line with missing fields is skipped", head + "short\tb\t1\nfull\tb\t1\t2\t3\t4\t5\tSR", 1, {"Full"}},
  };
  for (const Case& c : cases) {
    const std::string path = WriteCard(lakecard::Card::Plain(), "list");
    WriteFile("/list/Limnora/lakelist.txt", c.text);
    ClInstanceHandle h = ClCreateInstance(path.c_str());
    ASSERT_NE(h, nullptr) << c.what;
    EXPECT_EQ(ClLakeListGetNumberOfRecords(h), c.count) << c.what;
    for (size_t i = 0; i < c.names.size(); i++) EXPECT_STREQ(ClLakeListGetLakeName(h, (int)i), c.names[i]) << c.what;
    EXPECT_EQ(ClLakeListGetAcres(h, c.count), 0) << c.what;
    ClDestroyInstance(h);
  }
}

TEST_F(ClChart, LakeRecordFieldsAndAbsentLists) {
  Open();
  ASSERT_EQ(ClLakeListGetNumberOfRecords(in_), 3);
  EXPECT_STREQ(ClLakeListGetCountyName(in_, 0), "Lake");
  EXPECT_DOUBLE_EQ(ClLakeListGetLatitude(in_, 0), 46.5);
  EXPECT_DOUBLE_EQ(ClLakeListGetLongitude(in_, 0), -93.5);
  EXPECT_DOUBLE_EQ(ClLakeListGetWidthInMeters(in_, 0), 1400);
  EXPECT_DOUBLE_EQ(ClLakeListGetHeightInMeters(in_, 0), 1080);
  EXPECT_DOUBLE_EQ(ClLakeListGetAcres(in_, 0), 420);
  EXPECT_TRUE(ClLakeListIsHiDef(in_, 0));
  EXPECT_FALSE(ClLakeListIsHiDef(in_, 1));
  EXPECT_STREQ(ClLakeListGetType(in_, 0), "Hi-Def Provasto");
  EXPECT_STREQ(ClLakeListGetHiDefCode(), "HD");
  EXPECT_FALSE(ClLakeListIsRecordValid(in_, -1));
  EXPECT_EQ(ClLakeListGetType(in_, 3), nullptr);
  std::filesystem::remove(lake_test::Root() + "/card/Limnora/lakelist.txt");
  ASSERT_TRUE(ClCreatePath(in_, "/card/"));
  EXPECT_EQ(ClLakeListGetNumberOfRecords(in_), 0);
  EXPECT_EQ(ClLakeListGetLakeName(in_, 0), nullptr) << "an unloaded list";
  EXPECT_FALSE(ClCreatePath(in_, "/nocard/")) << "the instance is gone";
  in_ = nullptr;
}

TEST_F(ClChart, ScaleSnappingTable) {
  NumGrids = 3;
  const double mpp[3] = {8, 4, 2};
  for (int i = 0; i < 3; i++) GridDefs[i] = GridDef{i, 0, 0, 1, 1, 1, 1, 1, 1, mpp[i]};
  struct Case {
    double in, out;
  } cases[] = {{2.9, 2}, {3.1, 4}, {3.0, 2}, {10, 10}, {8, 8}, {6, 4}, {5.9, 4}, {1, 2}, {7, 8}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(c.in), c.out) << c.in;
  NumGrids = 0;
  EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(3.3), 3.3) << "no grids";
}

TEST_F(ClChart, GoldenRenders) {
  struct Case {
    const char* name;
    std::function<void(ClRenderChartParams&)> set;
  } cases[] = {
      {"north_up", [](ClRenderChartParams&) {}},
      {"heading_37", [](ClRenderChartParams& p) { p.bIsNorthUp = 0; p.iHeadingRotation = 37; }},
      {"shading_1", [](ClRenderChartParams& p) { p.iWantDepthColors = 1; }},
      {"shading_6", [](ClRenderChartParams& p) { p.iWantDepthColors = 6; }},
      {"contours_1", [](ClRenderChartParams& p) { p.iWantContourLines = 1; }},
      {"contours_5", [](ClRenderChartParams& p) { p.iWantContourLines = 5; }},
      {"highlight_20_4", [](ClRenderChartParams& p) { p.iHighlightDepth = 20; p.iHighlightDepthRange = 4; }},
      {"safety_12", [](ClRenderChartParams& p) { p.bShowSafetyDepths = 1; p.iSafetyDepth = 12; }},
      {"offset_minus_5", [](ClRenderChartParams& p) { p.iLakeLevelOffset = -5; p.iWantContourLines = 1; }},
  };
  Open();
  for (const Case& c : cases) {
    Render r(240, 180);
    r.params.dblScale = 8.5;  // grid 1 stretched: the lake, its road and the area markers
    c.set(r.params);
    ASSERT_EQ(r.Run(in_), clError_Success) << c.name;
    const std::vector<U16> rgb = r.Rgb565(in_);
    ExpectMatchesGolden(rgb.data(), 240, 180, 240, (std::string("lakechart/") + c.name).c_str());
  }
  // Overlay key colours: the road and the water become the key colour.
  SetOverlayInProgressLimnora((void*)1);
  ClSetLayerType(2);
  Render r(240, 180);
  r.params.dblScale = 8.5;
  r.params.iWantContourLines = 1;
  ASSERT_EQ(r.Run(in_), clError_Success);
  SetOverlayInProgressLimnora(nullptr);
  ClSetLayerType(0);
  const std::vector<U16> rgb = r.Rgb565(in_);
  ExpectMatchesGolden(rgb.data(), 240, 180, 240, "lakechart/overlay_keyed");
}

TEST_F(ClChart, AHoleOfTheFinestGridIsFilledFromTheCoarserOne) {
  lakecard::Card deep = lakecard::Card::Deep();
  deep.textFiles = false;
  Open(deep, "deep");
  Render r(240, 180);
  r.params.dblScale = 2.5;
  r.params.iWantContourLines = 1;
  ASSERT_EQ(r.Run(in_), clError_Success);
  EXPECT_EQ(LevUsed, 7) << "grid 6 (id 7) filled in, grid 5 never";
  const std::vector<U16> rgb = r.Rgb565(in_);
  ExpectMatchesGolden(rgb.data(), 240, 180, 240, "lakechart/hole_filled");
}

// The rotation a render applied.
S32 Applied(ClInstanceHandle in, double lon, CL_BOOL northUp, int heading) {
  Render r(8, 8);
  r.params.dblLongitude = lon;
  r.params.bIsNorthUp = northUp;
  r.params.iHeadingRotation = heading;
  EXPECT_EQ(r.Run(in), clError_Success);
  return in->lastParams.iHeadingRotation;
}

TEST_F(ClChart, RotationTable) {
  Open();
  struct Case {
    const char* what;
    double lon;
    CL_BOOL northUp;
    int heading;
    S32 rotation;
  } cases[] = {
      {"north up, convergence 3", -88.86, 1, 0, 357},
      {"heading 0, convergence -2", -95.76, 0, 0, 2},
      {"heading 359, convergence -2", -95.76, 0, 359, 1},
      {"heading 37 at the lake", -93.5, 0, 37, 37},
      {"north up at the lake", -93.5, 1, 0, 0},
      {"heading 360, convergence 0", -93.5, 0, 360, 360},
  };
  for (const Case& c : cases) EXPECT_EQ(Applied(in_, c.lon, c.northUp, c.heading), c.rotation) << c.what;
}

// Counts the tiles drawn (the callback runs after each one).
CL_BOOL CountTiles(ClInstanceHandle, long data) {
  ++*(int*)data;
  return 0;
}

TEST_F(ClChart, RenderCacheTable) {
  struct Case {
    const char* what;
    std::function<void(ClRenderChartParams&)> change;
    bool rendered;
  } cases[] = {
      {"identical", [](ClRenderChartParams&) {}, false},
      {"100 m east", [](ClRenderChartParams& p) { p.dblLongitude += 100 / 76700.0; }, false},
      {"300 m east", [](ClRenderChartParams& p) { p.dblLongitude += 300 / 76700.0; }, true},
      {"heading up at 30", [](ClRenderChartParams& p) { p.bIsNorthUp = 0; p.iHeadingRotation = 30; }, true},
      {"other shading", [](ClRenderChartParams& p) { p.iWantDepthColors = 5; }, true},
      {"other safety depth", [](ClRenderChartParams& p) { p.iSafetyDepth = 3; }, true},
      {"other scale", [](ClRenderChartParams& p) { p.dblScale = 7; }, true},
  };
  for (const Case& c : cases) {
    Open();
    Render first(240, 180);
    int tiles = 0;
    ASSERT_EQ(first.Run(in_, CountTiles, (long)&tiles), clError_Success);
    ASSERT_GT(tiles, 0);
    Render again(240, 180);
    c.change(again.params);
    tiles = 0;
    ASSERT_EQ(again.Run(in_, CountTiles, (long)&tiles), clError_Success) << c.what;
    EXPECT_EQ(tiles > 0, c.rendered) << c.what;
    ClDestroyInstance(in_);
    in_ = nullptr;
  }
  // Heading-up turns from 359 to 1 degrees count as 358 and render again.
  Open();
  Render a(240, 180), b(240, 180);
  a.params.bIsNorthUp = b.params.bIsNorthUp = 0;
  a.params.iHeadingRotation = 359;
  b.params.iHeadingRotation = 1;
  int tiles = 0;
  ASSERT_EQ(a.Run(in_), clError_Success);
  ASSERT_EQ(b.Run(in_, CountTiles, (long)&tiles), clError_Success);
  EXPECT_GT(tiles, 0);
}

TEST_F(ClChart, AnEightHundredBySixHundredPictureNeedsItsSquareAndTheReserve) {
  Open();
  Render r(800, 600);
  // Leave exactly the needed free space, then 8 bytes less.
  for (int less : {8, 0}) {
    const int need = 1259072 - less;
    void* filler = cl_malloc(ClFreeMemorySize() - need - 8);
    ASSERT_EQ(ClFreeMemorySize(), need);
    EXPECT_EQ(r.Run(in_), less ? clError_ChartMemAlloc : clError_Success) << need;
    if (!less) EXPECT_EQ(in_->image.width, 1000);
    cl_free(filler);
  }
}

CL_BOOL AbortAtOnce(ClInstanceHandle, long) { return 1; }

TEST_F(ClChart, FailedRendersTable) {
  Open();
  Render r(240, 180);
  ASSERT_EQ(r.Run(in_), clError_Success);
  ClPalette* pal;
  ClGetChartPalette(in_, &pal);
  const int colours = pal->nColorCount;
  r.params.iWantDepthColors = 1;
  EXPECT_EQ(r.Run(in_, AbortAtOnce), clError_ChartRenderAbort);
  EXPECT_EQ(pal->nColorCount, colours) << "the palette of the last picture is back";
  EXPECT_FALSE(in_->renderValid);
  // The next render reads its index blocks from the card again.
  const U32 reads = ClFileReadCount();
  EXPECT_EQ(r.Run(in_), clError_Success);
  EXPECT_GT(ClFileReadCount(), reads);
  r.params.dblLatitude = 95;
  EXPECT_EQ(r.Run(in_), clError_InvalidLatLon);
  // A damaged tile: its grid's tile file with garbage for the first record.
  ClDestroyInstance(in_);
  const std::string path = WriteCard(lakecard::Card::Plain(), "bad");
  lakecard::Bytes f = lakecard::TileFile(64, 64, {{0, lakecard::Bytes(40, 0xEE)}});
  std::ofstream(lake_test::Root() + "/bad/Limnora/mn3A.bin", std::ios::binary).write((const char*)f.data(), (std::streamsize)f.size());
  in_ = ClCreateInstance(path.c_str());
  ASSERT_NE(in_, nullptr);
  Render d(240, 180);
  d.params.dblLatitude = 46.5 - 0.008;
  d.params.dblLongitude = -93.5 - 0.011;
  EXPECT_EQ(d.Run(in_), clError_ChartDbAccess);
}

TEST_F(ClChart, ContourRulesFollowTheScale) {
  Open();
  struct Case {
    double scale;
    S32 lines, text;
  } cases[] = {{4, 1, 1}, {6, 1, 0}, {15, 5, 0}, {25, 0, 0}};
  for (const Case& c : cases) {
    Render r(16, 16);
    r.params.dblScale = c.scale / 0.9996;  // the corrected scale is near the asked one
    r.params.iWantContourLines = 1;
    ASSERT_EQ(r.Run(in_), clError_Success);
    EXPECT_EQ(ShowContourLines, c.lines) << c.scale;
    EXPECT_EQ(DisplayContourText, c.text) << c.scale;
  }
}

TEST_F(ClChart, AOneGridCardDrawsNothing) {
  lakecard::Card card = lakecard::Card::Plain();
  card.grids.resize(1);
  Open(card, "one");
  Render r(40, 30);
  ASSERT_EQ(r.Run(in_), clError_Success);
  for (U8 p : r.pixels) ASSERT_EQ(p, 0) << "all background grey";
}

TEST_F(ClChart, DebugMarksNeedTheParameterAndOffsetMinusOne) {
  lakecard::Card card = lakecard::Card::Plain();
  card.parm = "DBUG=1\n";
  Open(card, "dbug");
  Render r(16, 16);
  r.params.iLakeLevelOffset = -2;
  ASSERT_EQ(r.Run(in_), clError_Success);
  EXPECT_FALSE(Dbug);
  r.params.iLakeLevelOffset = -1;
  ASSERT_EQ(r.Run(in_), clError_Success);
  EXPECT_TRUE(Dbug);
  Dbug = false;
  AllowDbug = 0;
}

TEST_F(ClChart, PixelOfAPosition) {
  Open();
  Render r(240, 180);
  int x, y;
  EXPECT_FALSE(ClCalcPixelCoord(in_, &r.params, &r.bitmap, 46.5, -93.5, &x, &y)) << "no render yet";
  ASSERT_EQ(r.Run(in_), clError_Success);
  ASSERT_TRUE(ClCalcPixelCoord(in_, &r.params, &r.bitmap, 46.5, -93.5, &x, &y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 90);
  ASSERT_TRUE(ClCalcPixelCoord(in_, &r.params, &r.bitmap, 46.5 + 0.0054, -93.5, &x, &y));
  EXPECT_NEAR(y, 90 + 100, 1) << "600 m north at 6 m per pixel, y grows northward";
  int e, n;
  ASSERT_EQ(GeoToBitmapCoord(46.5, -93.5, 15, &e, &n), 0);
  EXPECT_EQ(e, 461634);
  EXPECT_EQ(n, 5149724);
}

}  // namespace
