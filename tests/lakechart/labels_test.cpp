// The pass after the turn: contour depth labels, symbols, chart texts,
// names and shields drawn upright on the lake chart, the room names find on
// the screen, and what a depth label shows; goldens of labelled renders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_instance.h"
#include "source/lakechart/cl_labels.h"
#include "source/lakechart/cl_palette.h"
#include "source/lakechart/cl_text.h"
#include "source/lakechart/cl_tiles.h"
#include "tests/lakechart/lake_env.h"
#include "tests/support/golden.h"

namespace {

using lake_test::LakeTest;
using lake_test::Render;
using lake_test::WriteCard;

// A card whose depths are feet, with a two-line chart text.
lakecard::Card FeetCard() {
  lakecard::Card c = lakecard::Card::Standard();
  c.markers.clear();
  c.points.push_back({6, 1, c.lake.cx + 380, c.lake.cy + 330, "NO WAKE\nZONE", 0});
  return c;
}

class ClLabels : public LakeTest {
 protected:
  ClInstanceHandle in_ = nullptr;
  void TearDown() override {
    ClDestroyInstance(in_);
    in_ = nullptr;
    LakeTest::TearDown();
  }
  void Open(const lakecard::Card& card, const char* name = "card") {
    in_ = ClCreateInstance(WriteCard(card, name).c_str());
    ASSERT_NE(in_, nullptr);
  }
  void Golden(Render& r, const char* name) {
    ASSERT_EQ(r.Run(in_), clError_Success) << name;
    const std::vector<U16> rgb = r.Rgb565(in_);
    ExpectMatchesGolden(rgb.data(), r.bitmap.iWidth, r.bitmap.iHeight, r.bitmap.iWidth,
                        (std::string("lakechart/") + name).c_str());
  }
};

TEST_F(ClLabels, GoldenLabelledRenders) {
  Open(FeetCard());
  struct Case {
    const char* name;
    double scale;
    std::function<void(ClRenderChartParams&)> set;
  } cases[] = {
      // Depth labels upright along the contours with halos of their depth
      // colours, symbols, the chart texts (one of two lines) and the route
      // shield once for its two plates 250 m (62 pixels) apart.
      {"labels_north_up", 4, [](ClRenderChartParams&) {}},
      {"labels_heading_30", 4, [](ClRenderChartParams& p) { p.bIsNorthUp = 0; p.iHeadingRotation = 30; }},
      // Labels of 12 feet and less in the hazard colour.
      {"labels_hazard_12", 4, [](ClRenderChartParams& p) { p.bShowSafetyDepths = 1; p.iSafetyDepth = 12; }},
      // The lake-level offset moves every label.
      {"labels_offset_minus_2", 4, [](ClRenderChartParams& p) { p.iLakeLevelOffset = -2; }},
      // Beyond 10 metres a pixel: names, no labels or symbols; the two lake
      // names overlap and the greater one stays.
      {"labels_names_16", 16, [](ClRenderChartParams&) {}},
  };
  for (const Case& c : cases) {
    Render r(320, 240);
    r.params.dblScale = c.scale;
    r.params.iWantContourLines = 1;
    c.set(r.params);
    Golden(r, c.name);
  }
}

TEST_F(ClLabels, MetricLabels) {
  lakecard::Card card = lakecard::Card::Standard();
  card.labels.clear();
  const double x = card.lake.cx, y = card.lake.cy;
  card.labels = {{"41", x - 150, y + 60, 0, 12}, {"42", x, y - 60, 0, 12}, {"8", x + 150, y + 60, 0, 12}};
  card.points.clear();
  card.names.clear();
  Open(card);
  Render r(320, 240);
  r.params.dblScale = 4;
  r.params.iWantContourLines = 1;
  r.params.iWantDepthColors = 0;
  Golden(r, "labels_metric");
}

class ClLabelDrawing : public ClLabels {
 protected:
  std::vector<U8> pixels_ = std::vector<U8>(200 * 100, 0);
  TextImages text_{};
  ClLabelContext c_{};
  void SetUp() override {
    ClLabels::SetUp();
    lakecard::Card card = FeetCard();
    Open(card);
    ASSERT_EQ(TextImagesInit(&text_, LIMNORAPath, 18), clError_Success);
    c_.text = &text_;
    BmInit(&c_.target);
    BmInit(&c_.symbol);
    c_.target.width = 200;
    c_.target.height = 100;
    c_.target.pixels = pixels_.data();
    PaletteClear(&c_.target.palette);
    int index;
    PaletteColorAdd(&c_.target.palette, 0x808080, &index);
    c_.centreE = 1000;
    c_.centreN = 2000;
    MetersPerPixel = 1;
    XJImageBounds = ClBounds{0, 0, 1 << 30, 1 << 30};
    DepthOffset = 0;
    ShowHazardAreas = 0;
  }
  void TearDown() override {
    BmDestroy(&c_.symbol);
    TextImagesDestroy(&text_);
    ClLabels::TearDown();
  }
  int Ink() {
    int n = 0;
    for (U8 p : pixels_) n += p != 0;
    std::fill(pixels_.begin(), pixels_.end(), 0);
    return n;
  }
};

TEST_F(ClLabelDrawing, DepthLabelRefusals) {
  struct Case {
    const char* what;
    const char* text;
    S32 offset;
    bool drawn;
  } cases[] = {
      {"a depth", "12", 0, true},
      {"the single character 0", "0", 0, false},
      {"00 is drawn as 0 plus the offset", "00", 3, true},
      {"value plus offset 0", "4", -4, false},
      {"value plus offset below 0", "4", -9, false},
      {"seven characters", "1234567", 0, true},
      {"eight characters", "12345678", 0, false},
      {"no characters", "", 0, false},
  };
  for (const Case& k : cases) {
    DepthOffset = k.offset;
    DisplayTextChar(&c_, k.text, (int)std::strlen(k.text), 1000, 2000, 0, 12, true);
    EXPECT_EQ(Ink() > 0, k.drawn) << k.what;
  }
  EXPECT_EQ(c_.textError, clError_Success);
  // A height the card lacks records a text error and draws nothing; the
  // next text of a height it has is drawn.
  DisplayTextChar(&c_, "12", 2, 1000, 2000, 0, 13, true);
  EXPECT_EQ(Ink(), 0);
  EXPECT_EQ(c_.textError, clError_FontFileMissing);
  DisplayTextChar(&c_, "12", 2, 1000, 2000, 0, 12, true);
  EXPECT_GT(Ink(), 0);
}

TEST_F(ClLabelDrawing, AnglesAreTurnedUpright) {
  struct Case {
    S32 label, drawnAs;
  } cases[] = {{1000, 2800}, {2699, 899}, {-300, 1500}, {900, 900}, {2700, 2700}, {450, 450}};
  for (const Case& k : cases) {
    DisplayTextChar(&c_, "27", 2, 1000, 2000, k.label, 12, true);
    const std::vector<U8> label = pixels_;
    Ink();
    // The label's halo and text colours, drawn straight at the angle.
    U8 colour[4];
    DepthColor(27, 27, HighlightDepth, HighlightDepthRange, ShowDepthColors, colour);
    XJDisplayTextChar(&c_, "27", 2, 1000, 2000, k.drawnAs, 12, 0, (U32)colour[2] | colour[1] << 8 | colour[0] << 16);
    EXPECT_EQ(label, pixels_) << k.label;
    Ink();
  }
}

TEST_F(ClLabelDrawing, RoomForNamesTable) {
  std::vector<NameOnScreen> table(3);
  NamesOnScreenBuffer = table.data();
  MaxNamesOnScreen = 3;
  MinDistBetweenShields = 100;
  struct Offer {
    const char* text;
    S32 shield, priority;
    ClBounds r;
    bool added;
  };
  struct Case {
    const char* what;
    std::vector<Offer> offers;
    std::vector<std::string> table;
  } cases[] = {
      {"apart", {{"A", 0, 1, {0, 0, 10, 10}, true}, {"B", 0, 1, {20, 0, 30, 10}, true}}, {"A", "B"}},
      {"overlapping: the greater priority in the earlier place",
       {{"A", 0, 1, {0, 0, 10, 10}, true}, {"B", 0, 5, {10, 10, 20, 20}, false}, {"C", 0, 5, {12, 12, 14, 14}, false}},
       {"B"}},
      {"the same shield within the distance once",
       {{"35", 7, 0, {0, 0, 10, 10}, true}, {"35", 7, 0, {150, 0, 160, 10}, false}, {"35", 7, 0, {300, 0, 310, 10}, true}},
       {"35", "35"}},
      {"another shield number is not a repeat",
       {{"35", 7, 0, {0, 0, 10, 10}, true}, {"35", 8, 0, {150, 0, 160, 10}, true}}, {"35", "35"}},
      {"a full table", {{"A", 0, 0, {0, 0, 1, 1}, true}, {"B", 0, 0, {500, 0, 501, 1}, true},
                        {"C", 0, 0, {1000, 0, 1001, 1}, true}, {"D", 0, 0, {1500, 0, 1501, 1}, false}},
       {"A", "B", "C"}},
  };
  for (const Case& k : cases) {
    nNamesOnScreen = 0;
    for (const Offer& o : k.offers)
      EXPECT_EQ(RoomForNameOnScreen(o.text, (int)std::strlen(o.text), o.shield, o.priority, 14, 0, 0, o.r), o.added)
          << k.what << " " << o.text;
    std::vector<std::string> got;
    for (S32 i = 0; i < nNamesOnScreen; i++) got.push_back(table[i].text);
    EXPECT_EQ(got, k.table) << k.what;
  }
  // A name longer than an entry is cut and terminated.
  nNamesOnScreen = 0;
  const std::string longName(100, 'L');
  EXPECT_TRUE(RoomForNameOnScreen(longName.c_str(), 100, 0, 0, 14, 0, 0, ClBounds{0, 0, 1, 1}));
  EXPECT_EQ(std::strlen(table[0].text), 67u);
  NamesOnScreenBuffer = nullptr;
  nNamesOnScreen = 0;
}

TEST_F(ClLabels, LayersFollowTheScale) {
  // One layer at a time on a card; whether the picture differs from the
  // card without any. (The render corrects the scale by the grid's factor,
  // a little above 1 here: 5 and 10 are past their limits.)
  const lakecard::Card base = FeetCard();
  auto picture = [&](const lakecard::Card& card, double scale) {
    Open(card, "layer");
    Render r(320, 240);
    r.params.dblScale = scale;
    r.params.iWantContourLines = 1;
    EXPECT_EQ(r.Run(in_), clError_Success);
    const std::vector<U16> rgb = r.Rgb565(in_);
    ClDestroyInstance(in_);
    in_ = nullptr;
    return rgb;
  };
  enum Layer { kLabels, kSymbols, kChartTexts, kLakes, kCities };
  auto only = [&](Layer layer) {
    lakecard::Card c = base;
    if (layer != kLabels) c.labels.clear();
    std::vector<lakecard::PointObject> points;
    for (const lakecard::PointObject& p : c.points)
      if ((layer == kSymbols && p.id > 0 && p.name.empty()) || (layer == kChartTexts && !p.name.empty() && p.id > 0))
        points.push_back(p);
    c.points = points;
    std::vector<lakecard::PlaceName> names;
    for (const lakecard::PlaceName& n : c.names)
      if ((layer == kLakes && n.kind == 2) || (layer == kCities && n.kind == 1)) names.push_back(n);
    c.names = names;
    return c;
  };
  lakecard::Card none = only(kLabels);
  none.labels.clear();
  struct Case {
    Layer layer;
    double scale;
    bool drawn;
  } cases[] = {{kLabels, 4.9, true},      {kLabels, 5, false},     {kSymbols, 9.9, true}, {kSymbols, 10, false},
               {kChartTexts, 19.9, true}, {kChartTexts, 20, false}, {kLakes, 9.9, false},  {kLakes, 10.5, true},
               {kCities, 19.9, false},      {kCities, 20.5, true}};
  for (const Case& k : cases)
    EXPECT_EQ(picture(only(k.layer), k.scale) != picture(none, k.scale), k.drawn) << k.layer << " at " << k.scale;
}

}  // namespace
