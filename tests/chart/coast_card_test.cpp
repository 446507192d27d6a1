// The demonstration card drawn from the shoreline file: the chart view at
// the simulator's start at four zoom levels as goldens, two headlands where
// their published positions put them (within a pixel of the zoom), the
// start in charted water, and the card's reading through the engine.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/chartengine_install.h"
#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_context.h"
#include "source/chartengine/pl_present.h"
#include "source/chart/t_chart_setup.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/navcalc/nv_calc.h"
#include "tests/chart/chart_test_env.h"
#include "tests/support/golden.h"
#include "tools/chartcard/card_walk.h"
#ifdef TESSIX_COASTLINE
#include "tools/chartcard/coast_card.h"
#endif
#include "tools/chartcard/demo_card.h"

using namespace charttest;

#ifdef TESSIX_COASTLINE

namespace {

struct CoastCard : ::testing::Test {
  static inline bool s_bHaveShore = false;
  static inline std::string s_error;
  static inline chartcard::CoastSummary s_summary;

  static void SetUpTestSuite() {
    CHARTENGINE_vInstall();
    gr_InstallBuiltinFonts();
    ASSERT_EQ(PL_OK, pl_InstallPatternsAndBitmaps());
    ClearCards();
    chartcard::CardImage card;
    s_bHaveShore = chartcard::BuildCoastCard(chartcard::kShorelineFile, &card, &s_summary, &s_error);
    if (!s_bHaveShore) return;
    ASSERT_TRUE(chartcard::PresentCard::WriteFolder(SlotFolder(0), chartcard::DemoCard::kName, card));
    SetBool("CSD0", TRUE);
    SetU32("SCSL", 0);
    SetU32("SCDL", 3);
    SetBool("SCSS", TRUE);
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    T_CHART_vReloadCharts(0, FALSE);
  }
  static void TearDownTestSuite() { U_CHART_CACHE_vCloseAllChartFiles(); }
  void SetUp() override {
    if (!s_bHaveShore) GTEST_SKIP() << "no shoreline data: " << s_error;
    T_CHART_vSetBorders(512, 512, 384, 384);
  }

  // The detailed chart image centred on the start at a chart scale.
  struct View {
    CHART_IMAGE* image = nullptr;
    NAV_VIEW_INFO v{};
    MAPCONTEXT2 map{};
    const U16* px() const { return reinterpret_cast<const U16*>(v.pBitmap->pBuffer); }
    U16 at(int x, int y) const { return px()[(size_t)y * v.pBitmap->__u32PixelWidthOfBuffer + x]; }
    // The image pixel of a Mercator point (row 0 at the top).
    std::pair<double, double> pixel(const POINT& mm) const {
      POINT rel{0, 0}, centre{0, 0};
      T_CHART_vConvertMMtoRelPixel(&map, &mm, &rel);
      T_CHART_vConvertMMtoRelPixel(&map, &v.ptOffsetCenterMM, &centre);
      return {CHART_IMAGE_WIDTH / 2.0 + (rel.x - centre.x), CHART_IMAGE_HEIGHT / 2.0 - (rel.y - centre.y)};
    }
    // Ground metres of a pixel at the start.
    double metresPerPixel() const {
      POINT a{0, 0}, b{1000, 0}, mmA{0, 0}, mmB{0, 0};
      T_CHART_vConvertRelPixelToMM(&map, &a, &mmA);
      T_CHART_vConvertRelPixelToMM(&map, &b, &mmB);
      return (mmB.x - mmA.x) / 1000.0 * std::cos(50.68 * M_PI / 180);
    }
  };
  static View Render(S32 scale) {
    View r;
    r.image = T_CHART_pTakeChartImage();
    NAV_VIEW_INFO& v = r.v;
    v.pBitmap = r.image->pBitmap;
    gr_InitGC(&v.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, v.pBitmap->pBuffer);
    v.ptOffsetCenterMM = {chartcard::DemoCard::kStartX, chartcard::DemoCard::kStartY};
    v.CenterOffset = {CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
    gr_ResetRotationContext(&v.RotContext);
    v.nChartScale = scale;
    v.nWindowWidth = CHART_IMAGE_WIDTH;
    v.nWindowHeight = CHART_IMAGE_HEIGHT;
    T_CHART_vInitializeMapContext(&r.map, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    EXPECT_EQ(CHART_OK, T_CHART_eChooseView(CHART_FILETYPE_ZV2, scale, &v.ptOffsetCenterMM, &r.map, &v.ptCenterRel, 6,
                                            nullptr, nullptr, TRUE));
    RESOURCECONTEXT2* resource = nullptr;
    EXPECT_TRUE(T_CHART_bGetResourceContext(&resource, r.map.sMapHeader.iChartDeviceId));
    G_BMP_vSet(v.pBitmap, 0xFFFF);
    EXPECT_EQ(CHART_OK, T_CHART_eRenderDetailedMap(&r.map, resource, &v, TRUE));
    return r;
  }
};

POINT Mercator(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT m{0, 0};
  nv_DegrToMeter(&p, &m);
  return m;
}

// The land's colour: the pixel of a point well inland on the island.
U16 LandColour(const CoastCard::View& r) {
  const auto p = r.pixel(Mercator(50.655, -1.17));
  return r.at((int)p.first, (int)p.second);
}

// From 5 m a pixel (parts of the land cut into squares, none of whose
// corners is in view) out to the whole map at 40 m a pixel.
TEST_F(CoastCard, TheChartAtTheStartAtFourZooms) {
  for (S32 scale : {14, 15, 16, 17}) {
    SCOPED_TRACE(scale);
    View r = Render(scale);
    // The start, in the middle of the view, lies in water.
    EXPECT_NE(LandColour(r), r.at(CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2));
    ExpectMatchesGolden(r.px(), CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, (int)r.v.pBitmap->__u32PixelWidthOfBuffer,
                        ("chart/demo_coast_scale" + std::to_string(scale)).c_str());
    T_CHART_vReturnUnusedChartImage(r.image);
  }
}

// Two headlands at their published positions: land and water both near
// the published point, at the widest zoom of the card (about 40 m a pixel).
// The shoreline source places a coast within a few hundred metres (it is
// drawn from 1:250,000 charts), and these two lie 3 and 4 pixels from the
// published points, so the check allows 200 m: 5 pixels at this zoom.
TEST_F(CoastCard, HeadlandsLieAtTheirPublishedPositions) {
  View r = Render(17);
  const double metres = r.metresPerPixel();
  EXPECT_GT(metres, 30);
  EXPECT_LT(metres, 50);
  const int reach = (int)std::ceil(200 / metres);
  const U16 land = LandColour(r);
  struct Headland {
    const char* name;
    double lat, lon;
  };
  const Headland cases[] = {{"St Catherine's Point", 50.575, -1.29556}, {"Selsey Bill", 50.722672, -0.787992}};
  for (const Headland& h : cases) {
    SCOPED_TRACE(h.name);
    const auto p = r.pixel(Mercator(h.lat, h.lon));
    const int x = (int)std::lround(p.first), y = (int)std::lround(p.second);
    ASSERT_TRUE(x >= reach && y >= reach && x < CHART_IMAGE_WIDTH - reach && y < CHART_IMAGE_HEIGHT - reach)
        << x << "," << y;
    // The nearest land and the nearest water, in pixels (square rings).
    int toLand = reach + 1, toWater = reach + 1;
    for (int dy = -reach; dy <= reach; dy++)
      for (int dx = -reach; dx <= reach; dx++) {
        const int d = std::max(std::abs(dx), std::abs(dy));
        int& nearest = r.at(x + dx, y + dy) == land ? toLand : toWater;
        nearest = std::min(nearest, d);
      }
    EXPECT_LE(toLand, reach) << "land near " << x << "," << y;
    EXPECT_LE(toWater, reach) << "water near " << x << "," << y;
    std::printf("%s: land %d px, water %d px from the published point (%.0f m a pixel)\n", h.name, toLand, toWater,
                metres);
  }
  T_CHART_vReturnUnusedChartImage(r.image);
}

// The engine reads the whole card: one map, its title and notes, every
// layer's features with their pieces, none of them failing.
TEST_F(CoastCard, TheEngineReadsTheWholeCard) {
  const std::string list = chartcard::CardWalk::List(0, chartcard::DemoCard::kName);
  EXPECT_NE(std::string::npos, list.find("maps: 80000000 count 1")) << list.substr(0, 2000);
  EXPECT_NE(std::string::npos, list.find("title \"Demonstration chart, not for navigation\""));
  EXPECT_NE(std::string::npos, list.find("notes \"Shore GSHHG"));
  EXPECT_EQ(std::string::npos, list.find("read failed"));
  // Every piece of every feature reads whole.
  size_t pieces = 0;
  for (size_t at = list.find("   piece "); at != std::string::npos; at = list.find("   piece ", at + 1)) {
    pieces++;
    const U32 status = (U32)std::stoul(list.substr(at + 9, 8), nullptr, 16);
    EXPECT_FALSE(CH2_bIsError(status)) << list.substr(at, 80);
  }
  EXPECT_GT(pieces, 100u);
  EXPECT_GT(s_summary.soundings, 10);
  EXPECT_GE(s_summary.headlands, 2);
}

// Without the shoreline file, or with a file that is not one, the card is
// not made and the message says why; the generator then writes the
// invented demonstration card and says so.
TEST(CoastCardWithoutData, TheGeneratorFallsBackToTheInventedCard) {
  const std::string dir = s_install.base + "/nodata";
  std::filesystem::create_directories(dir);
  const std::string text = dir + "/not-netcdf.nc";
  std::ofstream(text) << "not a shoreline file";
  struct Case {
    std::string file, message;
  };
  const Case cases[] = {{dir + "/missing.nc", "cannot open " + dir + "/missing.nc as netCDF"},
                        {text, "cannot open " + text + " as netCDF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    chartcard::CardImage card;
    chartcard::CoastSummary summary;
    std::string error;
    EXPECT_FALSE(chartcard::BuildCoastCard(c.file, &card, &summary, &error));
    EXPECT_EQ(c.message, error);
    const std::string folder = dir + "/card";
    std::filesystem::remove_all(folder);
    const std::string tools = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/";
    FILE* p = popen((tools + "chartcard_gen --demo " + folder + " " + c.file + " 2>&1").c_str(), "r");
    ASSERT_NE(nullptr, p);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    EXPECT_EQ(0, pclose(p)) << out;
    EXPECT_NE(std::string::npos, out.find("chartcard_gen: no shoreline data (" + c.message)) << out;
    EXPECT_NE(std::string::npos, out.find("writing the invented demonstration card")) << out;
    std::ifstream f(folder + "/ZAVIDODA/CHARTS/DEMO.ZV2", std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(chartcard::DemoCard::Chart().data(), written);
  }
}

}  // namespace

#else

TEST(CoastCard, NeedsLibnetcdf) { GTEST_SKIP() << "built without libnetcdf: no demonstration card from shorelines"; }

#endif
