// The chart presentation: layers, areas and lines; area and line symbols;
// navaids, lights and sectors; points, soundings and labels. Generator
// cards rendered into 1024 x 768 chart images are compared with goldens;
// the rules are checked as tables of cases.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/chartcard/present_cards.h"
#include "tests/chartengine/present_env.h"

namespace {

using namespace present_test;
using namespace chartcard;
using chartcard::PresentCard;

// The features of the card's layers in card order, read without filters.
template <class F>
void ForEachFeature(Render& r, F&& each) {
  // Runs the whole walk inside chart_test::Read, whose result must be true; layer indices start at
  // 1 and the walk ends at the first index ch2_GetLayer does not answer with CH2_OK.
  EXPECT_TRUE(chart_test::Read([&] {
    LAYERCONTEXT2 lc{};
    for (UINT32 i = 1; ch2_GetLayer(&r.mc, &lc, i) == CH2_OK; i++) {
      // A zeroed feature context for each layer, handed back to every ch2_GetFeature call, which
      // fills it with the next feature until it stops returning CH2_OK.
      FEATURECONTEXT2 fc{};
      while (ch2_GetFeature(&r.mc, &lc, &fc, 0) == CH2_OK) each(lc, fc);
    }
  }));
}

// Lets expectations name colours by their index in the tests' own chart palette.
COLOR Palette(int n) { return ChartPalette()[n]; }

// ---------------------------------------------------------------- layers, areas and lines

TEST(PresentLayers, DepthConversionsInIntegers) {
  // One conversion: the value in card units, the card's unit code, the display unit, the value
  // expected back in place, and the status.
  struct Case {
    SLONG value;
    SINT card, display;
    SLONG out;
    U32 status;
  } cases[] = {
      {3, 3, PL_FATHOMS, 17, PL_OK},    // fathoms to feet: 3 * 6141 / 1024
      {10, 2, PL_METERS, 10, PL_OK},    // unchanged
      {10, 3, PL_METERS, 32, PL_OK},    // metres to feet
      {10, 4, PL_FEET, 1, PL_OK},       // feet to fathoms: 1700 / 1024
      {-10, 3, PL_METERS, -32, PL_OK},  // truncated towards zero
      {7, 5, PL_METERS, 7, PL_BAD_UNITS}, {7, 2, 4, 7, PL_BAD_UNITS},
  };
  for (const Case& c : cases) {
    SLONG v = c.value;
    // The cases with card unit 5 or display unit 4 expect PL_BAD_UNITS and the value left at 7.
    EXPECT_EQ(c.status, pl_ConvertDepthValue(&v, c.card, c.display)) << c.value << " " << c.card << " " << c.display;
    EXPECT_EQ(c.out, v) << c.value << " " << c.card << " " << c.display;
  }
}

// Pairs of features of one class that differ in a single attribute show that the group also
// depends on attributes: VALSOU 50 and 51 give groups 1 and 20, VALDCO 0 and 5 give 4 and -1.
TEST(PresentLayers, GroupOfEachFeatureInUserChartDetail) {
  chartcard::PresentCard c;
  c.Layer(25);
  c.Line(CBLSUB, {}, {{0, 0}, {10, 10}});
  c.Line(CBLOHD, {}, {{0, 0}, {10, 10}});
  c.Layer(92);
  c.Point(OBSTRN, {Number(VALSOU, 50)}, 5, 5);
  c.Point(OBSTRN, {Number(VALSOU, 51)}, 5, 5);
  c.Layer(37);
  c.Line(DEPCNT, {Number(VALDCO, 0)}, {{0, 0}, {10, 10}});
  c.Line(DEPCNT, {Number(VALDCO, 5)}, {{0, 0}, {10, 10}});
  c.Layer(14);
  c.Area(ACHARE, {List(RESTRN, {3, 1})}, {Box(0, 0, 10, 10)});
  c.Layer(140);
  c.Sounding(3, 5, 5);
  Render r(c.Build());
  // -1: always drawn.
  const SINT want[] = {20, 6, 1, 20, 4, -1, 14, 0};
  size_t i = 0;
  ForEachFeature(r, [&](LAYERCONTEXT2& lc, FEATURECONTEXT2& fc) {
    // An ASSERT inside the lambda only returns from the lambda; the count check after the walk
    // still catches extra features.
    ASSERT_LT(i, std::size(want));
    EXPECT_EQ(want[i], pl_UserChartDetailGroup(&r.mc, &fc, lc.sLayerInformation.ucLayerCode)) << "feature " << i;
    i++;
  });
  // The card holds eight features, so exactly eight groups must have been read.
  EXPECT_EQ(std::size(want), i);
}

TEST(PresentLayers, GroupAndMetadataLayersAreNeverDrawnAndModeTwoSwitchesAllOn) {
  chartcard::PresentCard c;
  c.Layer(54);
  c.Area(LNDARE, {}, {Box(0, 0, 500, 500)});
  c.Layer(78);
  c.Area(LNDARE, {}, {Box(0, 0, 500, 500)});
  c.Layer(62);
  c.Area(LNDARE, {}, {Box(600, 600, 700, 700)});
  // Set opposite to what mode 2 yields, so the checks after construction show that
  // plt_SetLayerOnOff with mode 2, called by Render for the default detailed option, turns creek
  // beds on and the seabed off.
  pl_CreekBedsOn(FALSE);
  pl_NatureOfSeabedOn(TRUE);
  Render r(c.Build());
  EXPECT_TRUE(pl_AreCreekBedsOn());
  EXPECT_FALSE(pl_IsNatureOfSeabedOn());
  // Static because the callback is a captureless lambda used as a function pointer; cleared in
  // case the test runs again in the same process.
  static std::vector<int> seen;
  seen.clear();
  r.wi.LayerCodeCallback = [](PLTK_WINDOWINFO*, UCHAR code, UCHAR) { seen.push_back(code); };
  EXPECT_EQ(CH2_NO_MORE_LAYERS, r.DrawAll());
  // Only layer 62 reaches the layer callback, so layers 54 and 78 were skipped.
  EXPECT_EQ(std::vector<int>{62}, seen);
  // The land box of layers 54 and 78 stays at the canvas's initial white.
  EXPECT_EQ(0xFFFF, r.canvas.at(100, 100));
  EXPECT_EQ(Palette(3), r.canvas.at(650, 650));
}

TEST(PresentLayers, DredgedAreaIsFilledWithoutBorder) {
  chartcard::PresentCard c;
  c.Layer(38, 0, 50);
  c.Area(46 /* DRGARE */, {}, {Box(100, 100, 300, 300)});
  Render r(c.Build());
  // Zeroed, so any flag found true was set by this one pltr_DrawLayer call.
  PL_DRAW_FLAGS flags{};
  // Draws only the first layer, passing 1 as the first-layer argument.
  EXPECT_TRUE(chart_test::Read([&] { EXPECT_EQ(PL_OK, pltr_DrawLayer(&r.wi, &r.mc, r.rc.get(), &r.cd, 1, &flags)); }));
  EXPECT_TRUE(flags.bDrgAreaFound);
  EXPECT_TRUE(flags.bRequiredRedraw);  // the first area layer after none
  EXPECT_EQ(Palette(6), r.canvas.at(200, 200));
  EXPECT_EQ(Palette(6), r.canvas.at(100, 200));  // the outline is fill, not a border line
}

// Land areas of several outlines each: rows without any edge between two
// outlines, a hole in the lower outline, outlines touching on a row, three
// far apart. Every outline is land, the hole is not.
TEST(PresentLayers, AreaOfSeveralOutlinesIsFilledWhole) {
  chartcard::PresentCard c;
  c.Layer(62);
  // Two outlines over the same columns, with rows 200 to 400 crossing no edge of either.
  c.Area(74 /* LNDARE */, {}, {Box(40, 100, 200, 200), Box(40, 400, 200, 500)});
  // The third outline lies inside the second, making a hole in it.
  c.Area(74, {}, {Box(260, 560, 420, 660), Box(260, 100, 420, 400), Box(300, 180, 380, 320)});
  // Two outlines that share row 300.
  c.Area(74, {}, {Box(480, 300, 640, 400), Box(480, 200, 640, 300)});
  c.Area(74, {}, {Box(700, 40, 760, 100), Box(820, 360, 880, 420), Box(940, 680, 1000, 740)});
  Render r(c.Build());
  EXPECT_EQ(CH2_NO_MORE_LAYERS, r.DrawAll());
  const COLOR land = Palette(3);
  // One point inside each outline; (270, 250) lies in the outline with the hole but left of the
  // hole.
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {120, 150}, {120, 450}, {340, 610}, {270, 250}, {500, 350}, {500, 250}, {730, 70}, {850, 390}, {970, 710}})
    EXPECT_EQ(land, r.canvas.at(x, y)) << x << "," << y;
  // Points between the outlines of one area, inside the hole at (340, 250), and in empty chart.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{120, 300}, {340, 250}, {340, 480}, {820, 200}})
    EXPECT_NE(land, r.canvas.at(x, y)) << x << "," << y;
  r.canvas.ExpectGolden("chartengine/present_land_outlines");
}

TEST(PresentLayers, CheckpointStopsTheLayer) {
  Render r(AreasCard());
  // Any nonzero checkpoint answer makes pltr_DrawLayer return PL_STOPPED, and DrawAll stops at the
  // first status other than PL_OK.
  r.wi.pCheckpointFunction = [](PLTK_WINDOWINFO*) -> SINT { return 1; };
  EXPECT_EQ(PL_STOPPED, r.DrawAll());
}

TEST(PresentLayers, RotationBelowOneDegreeOnlyTranslates) {
  Render r(AreasCard(), Options{.degrees = 0.9});
  // The map centre stays at Render's (512, 384) while the centre pixel moves to (600, 400), so a
  // point is shifted by (88, 16): (512, 384) becomes (600, 400) and (612, 384) becomes (700, 400).
  POINT centrePixel{600, 400};
  r.wi.ptrCenterPixel = &centrePixel;
  SINT pts[4] = {512, 384, 612, 384};
  // The count is of SINT values, here two points.
  plr_RotateVectorialData(&r.wi, &r.rot, pts, 4, TRUE);
  EXPECT_EQ((std::vector<SINT>{600, 400, 700, 400}), std::vector<SINT>(pts, pts + 4));
  // At 90 degrees the point 100 pixels right of the centre lands 100 pixels below the centre
  // pixel: (600, 500).
  gr_SetRotationAngle(&r.rot, 90);
  SINT turned[2] = {612, 384};
  plr_RotateVectorialData(&r.wi, &r.rot, turned, 2, TRUE);
  EXPECT_EQ(600, turned[0]);
  EXPECT_EQ(500, turned[1]);
}

// A golden image name and the drawing options; the part after the last '/' also names the test
// instance.
struct GoldenCase {
  const char* name;
  Options options;
};

class AreasGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(AreasGolden, MatchesGolden) {
  Render r(AreasCard(), GetParam().options);
  EXPECT_EQ(CH2_NO_MORE_LAYERS, r.DrawAll());
  r.canvas.ExpectGolden(GetParam().name);
}

// Instance names are the text after the last '/' found by strrchr; every name here contains a '/',
// as strrchr would otherwise return null.
INSTANTIATE_TEST_SUITE_P(
    Present, AreasGolden,
    ::testing::Values(GoldenCase{"chartengine/present_areas_all", Options{}},
                      GoldenCase{"chartengine/present_areas_all_30", Options{.degrees = 30}},
                      GoldenCase{"chartengine/present_areas_basic", Options{.detailed = false}},
                      GoldenCase{"chartengine/present_areas_basic_30", Options{.degrees = 30, .detailed = false}},
                      GoldenCase{"chartengine/present_areas_safety0_zoom10", Options{.safety = 0, .zoomLevel = 10}}),
    [](const auto& info) { return std::string(std::strrchr(info.param.name, '/') + 1); });

// ---------------------------------------------------------------- area and line symbols

TEST(AreaSymbols, DepthBandsAgainstTheSafetyDepth) {
  // The depth bounds, safety depth, card unit code, display unit and expected fill palette index;
  // -2 marks the case expecting PL_BAD_UNITS.
  struct Case {
    SLONG lower, upper;
    UCHAR safety;
    UCHAR card;
    PL_DEPTHUNIT shown;
    SINT fill;  // -1 no fill
  } cases[] = {
      {0, 0, 0, 2, PL_METERS, 2},               // drying even without a safety depth
      {0, 50, 0, 2, PL_METERS, -1},             // no safety depth: the table fill, white, dropped
      {0, 50, 10, 2, PL_METERS, 6},             // shallow
      {50, 200, 10, 2, PL_METERS, 14},          // straddles 100
      {100, 0x7FFFFFFF, 10, 2, PL_METERS, -1},  // deep
      {0x7FFFFFFE, 0x7FFFFFFF, 10, 2, PL_METERS, 6},
      {150, 0x7FFFFFFF, 10, 3, PL_METERS, 6},  // 10 m are 32 ft: S 320
      {50, 200, 10, 9, PL_METERS, -2},         // no conversion: 0x8104
  };
  for (const Case& c : cases) {
    FEATURECONTEXT2 fc{};
    fc.sFeatureRecordInfo.ucS57Type = DEPARE;
    // Layer 38, the case's bounds and units, day mode, and no resource context.
    const PL_AREA_CONTEXT ac{38, c.lower, c.upper, c.card, c.safety, c.shown, PL_DISPMODE_DAY, PL_TOGGLE_ON, nullptr};
    AREA_LAYER_DATA s{};
    MAPCONTEXT2 mc{};
    const U32 st = pl_ProcessAreaData(&mc, &fc, &ac, &s);
    if (c.fill == -2) {
      EXPECT_EQ(PL_BAD_UNITS, st);
      continue;
    }
    ASSERT_EQ(PL_OK, st) << c.lower << " " << c.upper;
    // A negative fill means no area and nothing to draw.
    if (c.fill < 0) {
      EXPECT_EQ(0, s.NumOfAreas) << c.lower << " " << c.upper;
      EXPECT_EQ(PL_DRAW_NOTHING, s.DrawStyle);
    } else {
      ASSERT_EQ(1, s.NumOfAreas) << c.lower << " " << c.upper;
      EXPECT_EQ((WL_COLOR)c.fill, s.AreaData[0].AreaColor) << c.lower << " " << c.upper;
      EXPECT_EQ(PL_DRAW_FILL, s.DrawStyle);
    }
  }
}

// The symbols of the card's features in card order.
std::vector<AREA_LAYER_DATA> AreaSymbolsOf(Render& r) {
  std::vector<AREA_LAYER_DATA> out;
  ForEachFeature(r, [&](LAYERCONTEXT2& lc, FEATURECONTEXT2& fc) {
    // Every feature gets zero depth bounds, card unit 2, no safety depth, metres, day mode and the
    // render's resource context.
    const PL_AREA_CONTEXT ac{
        lc.sLayerInformation.ucLayerCode, 0, 0, 2, 0, PL_METERS, PL_DISPMODE_DAY, PL_TOGGLE_ON, r.rc.get()};
    AREA_LAYER_DATA s{};
    EXPECT_EQ(PL_OK, pl_ProcessAreaData(&r.mc, &fc, &ac, &s));
    out.push_back(s);
  });
  return out;
}

TEST(AreaSymbols, PatternOverlaysStopAtTenFillsAndTimberIsReadWithinItsCount) {
  chartcard::PresentCard c;
  // Four INFORM texts for obstructions of category 6, differing in case, in one extra trailing
  // character, and in being shorter.
  const uint16_t flooded = c.AddText("flooded timber"), sub = c.AddText("SUBMERGED TIMBER");
  const uint16_t longer = c.AddText("submerged timbers"), shorter = c.AddText("submerged");
  c.Layer(118);
  c.Area(RESARE, {List(CATREA, {9}), List(RESTRN, {1, 7})}, {Box(0, 0, 10, 10)});
  c.Layer(118);
  c.Area(RESARE, {List(CATREA, {9, 14, 4}), List(RESTRN, {1, 3, 7, 11, 1, 3, 7, 11, 1, 3, 7, 11})},
         {Box(0, 0, 10, 10)});
  c.Layer(94);
  for (uint16_t t : {flooded, sub, longer, shorter})
    c.Area(OBSTRN, {Enum(CATOBS, 6), Text(INFORM, t)}, {Box(0, 0, 10, 10)});
  Render r(c.Build());
  const std::vector<AREA_LAYER_DATA> s = AreaSymbolsOf(r);
  // Two restricted areas and four obstructions.
  ASSERT_EQ(6u, s.size());
  // Anchoring prohibited, entry prohibited, military: over the border.
  ASSERT_EQ(3, s[0].NumOfAreas);
  EXPECT_EQ(3, s[0].AreaData[0].AreaPttrnNdx);
  EXPECT_EQ(5, s[0].AreaData[1].AreaPttrnNdx);
  EXPECT_EQ(7, s[0].AreaData[2].AreaPttrnNdx);
  EXPECT_EQ(PL_DRAW_FILL_BORDER, s[0].DrawStyle);
  // Twelve restrictions and three categories: the first ten fills stay.
  ASSERT_EQ(10, s[1].NumOfAreas);
  // Restrictions 1, 3, 7 and 11 give patterns 3, 6, 5 and 4; the twelve restrictions take all ten
  // slots, so no category appears, as in the first area where category 9 came third after
  // restrictions 1 and 7.
  const UCHAR first10[] = {3, 6, 5, 4, 3, 6, 5, 4, 3, 6};
  for (int i = 0; i < 10; i++) EXPECT_EQ(first10[i], s[1].AreaData[i].AreaPttrnNdx) << i;
  struct {
    int fills;
    UCHAR pattern;
  } timber[] = {{1, 1}, {1, 2}, {0, 0}, {0, 0}};
  for (int i = 0; i < 4; i++) {
    const AREA_LAYER_DATA& t = s[2 + i];
    ASSERT_EQ(timber[i].fills, t.NumOfAreas) << i;
    if (t.NumOfAreas == 1) {
      EXPECT_EQ(3, t.AreaData[0].AreaPttrnType);
      EXPECT_EQ(timber[i].pattern, t.AreaData[0].AreaPttrnNdx);
      EXPECT_EQ(PL_DRAW_FILL_BORDER, t.DrawStyle);
    } else {
      EXPECT_EQ(PL_DRAW_BORDER, t.DrawStyle);  // the layer's border only
    }
  }
}

TEST(LineSymbols, RoadsCablesRiversAndContours) {
  chartcard::PresentCard c;
  c.Layer(121);
  c.Line(ROAEDG, {Enum(CATROA, 1)}, {{0, 0}, {10, 10}});
  c.Line(ROAEDG, {Enum(CATROA, 9)}, {{0, 0}, {10, 10}});
  c.Layer(25);
  c.Line(CBLSUB, {}, {{0, 0}, {10, 10}});
  c.Line(CBLOHD, {}, {{0, 0}, {10, 10}});
  c.Layer(173);
  c.Line(RIVERS, {List(STATUS, {5})}, {{0, 0}, {10, 10}});
  c.Line(RIVERS, {List(STATUS, {1})}, {{0, 0}, {10, 10}});
  c.Layer(37);
  c.Line(DEPCNT, {Number(VALDCO, 20)}, {{0, 0}, {10, 10}});
  const chartcard::CardImage card = c.Build();
  struct Row {
    int lines;
    WL_COLOR colour;
    UCHAR style, width;
  };
  // One card image drawn at zoom levels 9 and 10.
  for (SINT zoom : {9, 10}) {
    Render r(card, Options{.zoomLevel = zoom});
    std::vector<Row> got;
    ForEachFeature(r, [&](LAYERCONTEXT2& lc, FEATURECONTEXT2& fc) {
      // Every feature is processed without a contour (255); the depth contour is processed once
      // more with contour 10, giving eight rows for seven features.
      for (UCHAR contour : {(UCHAR)255, (UCHAR)10}) {
        if (contour == 10 && fc.sFeatureRecordInfo.ucS57Type != DEPCNT) continue;
        const PL_LINE_CONTEXT ctx{lc.sLayerInformation.ucLayerCode, contour, PL_METERS, PL_DISPMODE_DAY};
        LINE_LAYER_DATA s{};
        EXPECT_EQ(PL_OK, pl_ProcessLineData(&r.mc, &fc, &ctx, &s));
        // The line count and the first line's colour, type and pixel size, or zeros when no line
        // is drawn.
        got.push_back(s.NumOfLines
                          ? Row{s.NumOfLines, s.LineData[0].LineColor, s.LineData[0].LineType, s.LineData[0].PixelSize}
                          : Row{0, 0, 0, 0});
      }
    });
    const std::vector<Row> want9 = {{2, 4, 0, 4},  {1, 0, 0, 1}, {1, 9, 255, 1}, {1, 9, 0, 1},
                                    {1, 12, 4, 1}, {0, 0, 0, 0}, {1, 8, 0, 1},   {0, 0, 0, 0}};
    std::vector<Row> want = want9;
    // At zoom 10 the first road draws a single line and both roads are 2 pixels wide.
    if (zoom == 10) want[0] = {1, 4, 0, 2}, want[1] = {1, 0, 0, 2};
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_EQ(want[i].lines, got[i].lines) << zoom << " " << i;
      EXPECT_EQ(want[i].colour, got[i].colour) << zoom << " " << i;
      EXPECT_EQ(want[i].style, got[i].style) << zoom << " " << i;
      EXPECT_EQ(want[i].width, got[i].width) << zoom << " " << i;
    }
  }
}

// ---------------------------------------------------------------- navaids, lights and sectors

TEST(NavaidIcons, ByClassColoursAndMarkingSystem) {
  // Shared by all cases; each one sets its own map id and range.
  MAPCONTEXT2 mc{};
  struct Case {
    SINT obj;
    std::vector<ULONG> colours;
    ULONG marsys;
    double range;  // 0: no view
    UCHAR type, ndx;
  } cases[] = {
      {BOYLAT, {3}, 255, 2, 53, 142},        {BOYLAT, {3, 4}, 255, 2, 53, 149}, {BOYLAT, {3, 4, 3}, 255, 2, 53, 145},
      {BOYLAT, {4}, 255, 2, 53, 143},        {BOYLAT, {4, 3}, 255, 2, 53, 150}, {BOYLAT, {4, 3, 4}, 255, 2, 53, 146},
      {BOYLAT, {4, 3, 3}, 255, 2, 53, 141},  {BCNLAT, {3}, 1, 2, 53, 19},       {BCNLAT, {4}, 1, 2, 53, 22},
      {BCNLAT, {3}, 2, 2, 53, 21},           {BCNLAT, {4}, 2, 2, 53, 20},       {BCNLAT, {3, 4, 3, 4}, 1, 2, 53, 4},
      {BCNLAT, {3}, 255, 2, 60, 1},          {BCNLAT, {3}, 255, 0.25, 53, 1},   {BCNLAT, {6}, 255, 0.25, 255, 255},
      {11 /* BOYCAR */, {}, 255, 2, 60, 77}, {BOYLAT, {3}, 1, 0, 255, 255},
  };
  // The colour order picks the buoy icon: {3} gives 142, {3, 4} 149, {3, 4, 3} 145; a beacon's
  // colour 3 gives 19 in marking system 1 and 21 in system 2, while with system 255 its type is 60
  // at range 2 and 53 at range 0.25.
  for (const Case& c : cases) {
    NAVAID_GROUPDATA g{};
    pl_ClearNavaidGroupData(&g);
    NAVAID_DATA& e = g.sNavaidData[0];
    // The case's colours go into the first navaid entry, with their count in iNoInList.
    for (size_t i = 0; i < c.colours.size(); i++) e.ulColour[i] = c.colours[i];
    e.iNoInList = (SINT)c.colours.size();
    e.ulMarsys = c.marsys;
    // A range of 0 stands for no view and sets map id -1; both such cases expect 255 for type and
    // index.
    mc.sMapHeader.iMapId = c.range == 0 ? -1 : 0;
    mc.sMapView.fRange = c.range;
    PIXELPOS pivot{};
    const GBITMAPID id = pl_ProcessNavaidBitmaps(&mc, c.obj, &e, &pivot, PL_TOGGLE_US);
    EXPECT_EQ(c.type, id.type) << c.obj << " " << c.colours.size() << " " << c.marsys;
    EXPECT_EQ(c.ndx, id.ndx) << c.obj << " " << c.colours.size() << " " << c.marsys;
  }
}

TEST(LightIcons, FloatingFixedAndSpecialCategories) {
  MAPCONTEXT2 mc{};
  struct Case {
    SINT carrier;
    ULONG colour, catlit;
    double range;
    UCHAR type, ndx;
    PIXELPOS pivot;  // checked when not {0, 0}
  } cases[] = {
      {16, 1, 255, 2, 57, 10, {}},       {16, 3, 255, 0.25, 57, 11, {}}, {LIGHTS, 1, 255, 0.25, 57, 1, {}},
      {LIGHTS, 1, 255, 2, 64, 0, {}},    {LIGHTS, 4, 255, 2, 64, 2, {}}, {LIGHTS, 3, 8, 2, 57, 0, {5, 11}},
      {LIGHTS, 3, 9, 2, 57, 9, {8, 12}},
  };
  for (const Case& c : cases) {
    LIGHT_GROUPDATA g{};
    pl_ClearLightGroupData(&g);
    g.sLightData[0].ulColour[0] = c.colour;
    g.sLightData[0].ulCatlit[0] = c.catlit;
    mc.sMapView.fRange = c.range;
    PIXELPOS pivot{};
    const GBITMAPID id = pl_ProcessLightBitmaps(&mc, c.carrier, &g.sLightData[0], &pivot, PL_TOGGLE_US, 0);
    EXPECT_EQ(c.type, id.type) << c.carrier << " " << c.colour << " " << c.catlit;
    EXPECT_EQ(c.ndx, id.ndx) << c.carrier << " " << c.colour << " " << c.catlit;
    // px and py are combined into one number so one expectation checks both: {5, 11} must give
    // 511.
    if (c.pivot.px != 0) EXPECT_EQ(c.pivot.px * 100 + c.pivot.py, pivot.px * 100 + pivot.py);
  }
}

TEST(LightSectors, NarrowerOverlappingSectorAtNinetyPixels) {
  chartcard::PresentCard c;
  c.Layer(88);
  // A white light from 0 to 90 and a red one from 30 to 60 at the same point.
  c.Point(LIGHTS, {List(COLOUR, {1}), Number(SECTR1, 0), Number(SECTR2, 90)}, 400, 400, true);
  c.Point(LIGHTS, {List(COLOUR, {3}), Number(SECTR1, 30), Number(SECTR2, 60)}, 400, 400);
  Render r(c.Build());
  EXPECT_EQ(CH2_NO_MORE_LAYERS, r.DrawAll());
  // Bearing 45 from seaward: the sector lies towards the south-west.
  auto near = [&](double radius, COLOR colour) {
    // A probe at -135 degrees in canvas axes: radius 90 gives (336, 336), radius 60 gives (358,
    // 358) after lround.
    const int x = 400 + (int)std::lround(radius * std::cos(-135 * M_PI / 180));
    const int y = 400 + (int)std::lround(radius * std::sin(-135 * M_PI / 180));
    // A 5 x 5 window around the probe absorbs the arc's rounding.
    for (int dx = -2; dx <= 2; dx++)
      for (int dy = -2; dy <= 2; dy++)
        if (r.canvas.at(x + dx, y + dy) == colour) return true;
    return false;
  };
  EXPECT_TRUE(near(90, Palette(9)));   // red 30-60, the narrower
  EXPECT_TRUE(near(60, Palette(11)));  // white 0-90
  EXPECT_FALSE(near(60, Palette(9)));
  EXPECT_FALSE(near(90, Palette(11)));
}

TEST(NavaidGroups, AThirtyFirstLightFailsTheLayer) {
  for (int lights : {30, 31}) {
    chartcard::PresentCard c;
    c.Layer(88);
    // The last argument is true on every light but the final one; a layer of 30 draws, 31 makes
    // DrawAll return PL_GROUP_FULL.
    for (int i = 0; i < lights; i++) c.Point(LIGHTS, {List(COLOUR, {1})}, 100, 100, i + 1 < lights);
    Render r(c.Build());
    EXPECT_EQ(lights == 31 ? PL_GROUP_FULL : CH2_NO_MORE_LAYERS, r.DrawAll()) << lights;
  }
}

// ---------------------------------------------------------------- points, soundings and labels

TEST(PointSymbols, SoundingConversions) {
  // A sounding value, the card and shown unit codes, and the expected whole part, tenths and
  // flags.
  struct Case {
    double value;
    SINT card, shown;
    SINT whole, tenths, flags;
  } cases[] = {
      {12.3, 0, 0, 12, 3, 0}, {12.0, 0, 0, 12, 0, 1}, {31.4, 0, 0, 31, 4, 1},
      {-1.2, 0, 0, 1, 2, 2},  {10, 1, 0, 3, 0, 1},    {3, 2, 1, 17, 9, 0},
  };
  for (const Case& c : cases) {
    // Outputs primed with -1 so a value left unwritten fails.
    SINT whole = -1, tenths = -1, flags = -1;
    ConvertSpotSoundings(c.value, c.card, c.shown, &whole, &tenths, &flags);
    EXPECT_EQ(c.whole, whole) << c.value;
    EXPECT_EQ(c.tenths, tenths) << c.value;
    EXPECT_EQ(c.flags, flags) << c.value;
  }
}

TEST(PointSymbols, TrackRoutePanoramicAndPortServiceIcons) {
  struct Track {
    SINT trafic;
    double orient;
    UCHAR icon;
  } tracks[] = {{3, 359.9, 16}, {3, 360, 255}, {3, 0, 1}, {3, -1, 255}, {4, 200, 17}, {4, 90, 21}, {5, 45, 0}};
  for (const Track& t : tracks) EXPECT_EQ(t.icon, pl_TrackRouteIcon(t.trafic, TRUE, t.orient)) << t.orient;
  struct Pano {
    double orient, degrees;
    UCHAR icon;
  } panos[] = {{90, 30, 3}, {0, 0, 0}, {30, 350, 2}, {359, 0, 0}, {180, 0, 8}};
  for (const Pano& p : panos)
    EXPECT_EQ(p.icon, pl_PanoramicIcon(TRUE, p.orient, p.degrees * M_PI / 180)) << p.orient << " " << p.degrees;
  struct Service {
    SINT catser;
    UCHAR icon;
  } services[] = {{54, 255}, {0, 255}, {14, 0}, {1, 14}, {53, 8}, {49, 28}};
  for (const Service& s : services) EXPECT_EQ(s.icon, pl_PortServiceIcon(s.catser)) << s.catser;
}

TEST(PointSymbols, RangeDependentSymbolsFailWithoutAView) {
  chartcard::PresentCard c;
  c.Layer(124);
  c.Point(UWTROC, {Enum(WATLEV, 3)}, 100, 100);
  Render r(c.Build());
  // Set after construction, so only the drawing sees the map without a view; DrawAll returns
  // CH2_NO_MAP.
  r.mc.sMapHeader.iMapId = -1;
  EXPECT_EQ(CH2_NO_MAP, r.DrawAll());
}

class PointsGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(PointsGolden, MatchesGolden) {
  Render r(PointsCard(), GetParam().options);
  EXPECT_EQ(CH2_NO_MORE_LAYERS, r.DrawAll());
  r.canvas.ExpectGolden(GetParam().name);
}

// The last case uses range 2, above the 0.5 limit for the large icons.
INSTANTIATE_TEST_SUITE_P(Present, PointsGolden,
                         ::testing::Values(GoldenCase{"chartengine/present_points_all", Options{}},
                                           GoldenCase{"chartengine/present_points_all_30", Options{.degrees = 30}},
                                           GoldenCase{"chartengine/present_points_basic",
                                                      Options{.detailed = false}},
                                           GoldenCase{"chartengine/present_points_basic_30_small",
                                                      Options{.degrees = 30, .detailed = false, .range = 2}}),
                         [](const auto& info) { return std::string(std::strrchr(info.param.name, '/') + 1); });

}  // namespace
