// Fast and detailed chart images of a dense card at three zooms and a
// 30-degree rotation, through the map choice and the two renders, as
// golden pictures; and the fast render's slices.
#include <string>
#include <vector>

#include "source/chartengine/chartengine_install.h"
#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_context.h"
#include "source/chartengine/pl_present.h"
#include "source/chart/t_chart_setup.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "tests/chart/chart_test_env.h"
#include "tests/chart/dense_card.h"
#include "tests/support/golden.h"
#include "tools/chartcard/demo_card.h"

using namespace charttest;

namespace {

// The presentation's polygon filler, icons, patterns and fonts, as the
// unit installs them at start.
void InstallPresentation() {
  CHARTENGINE_vInstall();
  gr_InstallBuiltinFonts();
  ASSERT_EQ(PL_OK, pl_InstallPatternsAndBitmaps());
}

struct Render : ::testing::Test {
  static void SetUpTestSuite() {
    InstallPresentation();
    ClearCards();
    ASSERT_TRUE(DenseCard::Write(SlotFolder(0)));
    SetBool("CSD0", TRUE);
    SetU32("SCSL", 0);
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    T_CHART_vReloadCharts(0, FALSE);
  }
  static void TearDownTestSuite() { U_CHART_CACHE_vCloseAllChartFiles(); }
  void SetUp() override { T_CHART_vSetBorders(512, 512, 384, 384); }

  // A view context of one chart image at the zoom and rotation, centred
  // on the map's middle; the map context chosen for it.
  struct Frame {
    CHART_IMAGE* image;
    NAV_VIEW_INFO view{};
    MAPCONTEXT2 map{};
    RESOURCECONTEXT2* resource = nullptr;
    ERRORCODE choice = 0;
  };
  static Frame Make(S32 zoom, S32 rotation) {
    Frame f;
    f.image = T_CHART_pTakeChartImage();
    NAV_VIEW_INFO& v = f.view;
    v.pBitmap = f.image->pBitmap;
    gr_InitGC(&v.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, v.pBitmap->pBuffer);
    v.ptOffsetCenterMM = {DenseCard::kSize / 2, DenseCard::kSize / 2};
    v.CenterOffset = {CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
    v.nChartRotation = rotation;
    gr_ResetRotationContext(&v.RotContext);
    if (rotation != 0) gr_SetRotationAngle(&v.RotContext, rotation);
    v.nChartScale = zoom;
    v.nWindowWidth = CHART_IMAGE_WIDTH;
    v.nWindowHeight = CHART_IMAGE_HEIGHT;
    T_CHART_vInitializeMapContext(&f.map, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    f.choice = T_CHART_eChooseView(CHART_FILETYPE_ZV2, zoom, &v.ptOffsetCenterMM, &f.map, &v.ptCenterRel, 6, nullptr,
                                   nullptr, TRUE);
    T_CHART_bGetResourceContext(&f.resource, f.map.sMapHeader.iChartDeviceId);
    return f;
  }
  static void ExpectGolden(const Frame& f, const std::string& name) {
    // Buffer row 0 is the top of the picture, as the unit shows it.
    const BITMAP* b = f.view.pBitmap;
    ExpectMatchesGolden(reinterpret_cast<const U16*>(b->pBuffer), b->pixels_wide, b->pixels_high,
                        (int)b->__u32PixelWidthOfBuffer, name.c_str());
  }
};

TEST_F(Render, Goldens) {
  struct Case {
    S32 zoom, rotation;
  };
  const Case cases[] = {{14, 0}, {16, 0}, {18, 0}, {16, 30}};
  for (const Case& c : cases) {
    const std::string tag = "z" + std::to_string(c.zoom) + "_r" + std::to_string(c.rotation);
    SCOPED_TRACE(tag);
    Frame f = Make(c.zoom, c.rotation);
    ASSERT_EQ(CHART_OK, f.choice);
    G_BMP_vSet(f.view.pBitmap, 0xFFFF);
    ERRORCODE e = T_CHART_eRenderFastMap(&f.map, f.resource, &f.view, FALSE);
    for (int i = 0; i < 1000 && e == CHART_STOPPED; i++) e = T_CHART_eRenderFastMap(&f.map, f.resource, &f.view, TRUE);
    EXPECT_EQ(CHART_OK, e);
    ExpectGolden(f, "chart/fast_" + tag);
    Frame d = Make(c.zoom, c.rotation);
    EXPECT_EQ(CHART_OK, T_CHART_eRenderDetailedMap(&d.map, d.resource, &d.view, TRUE));
    ExpectGolden(d, "chart/detailed_" + tag);
  }
}

TEST_F(Render, DetailedRenderStopsWhenAsked) {
  Frame f = Make(16, 0);
  T_CHART_vRequestAbortDetailedRender();
  EXPECT_EQ(CHART_STOPPED, T_CHART_eRenderDetailedMap(&f.map, f.resource, &f.view, TRUE));
  EXPECT_FALSE(T_CHART_bAbortDetailedRender());
}

TEST_F(Render, NoChartForAPointOffTheMaps) {
  MAPCONTEXT2 map{};
  T_CHART_vInitializeMapContext(&map, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  POINT far{-5000000, 3000000}, rel{0, 0};
  EXPECT_EQ(CHART_NO_CHART, T_CHART_eChooseView(CHART_FILETYPE_ZV2, 16, &far, &map, &rel, 6, nullptr, nullptr, TRUE));
}

}  // namespace

namespace {

// The demonstration card drawn through the presentation at the chart
// detail levels: the lateral buoys (navaids) and the spot soundings come
// and go with the detail level and SCSS, the land and the depth areas stay.
struct DetailLevels : ::testing::Test {
  static void SetUpTestSuite() {
    InstallPresentation();
    ClearCards();
    ASSERT_TRUE(chartcard::DemoCard::Write(SlotFolder(0)));
    SetBool("CSD0", TRUE);
    SetU32("SCSL", 0);
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    T_CHART_vReloadCharts(0, FALSE);
  }
  static void TearDownTestSuite() {
    SetU32("SCDL", 3);
    SetBool("SCSS", TRUE);
    U_CHART_CACHE_vCloseAllChartFiles();
  }
  void SetUp() override { T_CHART_vSetBorders(512, 512, 384, 384); }
};

// Pixels of a colour in the image.
size_t Count(const BITMAP* b, U16 colour) {
  const U16* px = reinterpret_cast<const U16*>(b->pBuffer);
  size_t n = 0;
  for (int r = 0; r < b->pixels_high; r++)
    for (int c = 0; c < b->pixels_wide; c++) n += px[(size_t)r * b->__u32PixelWidthOfBuffer + c] == colour;
  return n;
}

TEST_F(DetailLevels, NavaidsAndSoundingsFollowTheChartDetailAndSoundingSwitch) {
  // The green of the starboard buoys; the soundings are black figures.
  constexpr U16 kBuoyGreen = 0x07E0, kFigures = 0x0000;
  struct Case {
    U32 scdl;
    bool buoys;
    const char* golden;
  };
  const Case cases[] = {
      {3, true, "chart/detailed_demo_all"},
      {0, false, "chart/detailed_demo_basic"},
      {1, true, "chart/detailed_demo_navigation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    SetU32("SCDL", c.scdl);
    size_t figures[2] = {0, 0};
    for (BOOLEAN scss : {FALSE, TRUE}) {
      SetBool("SCSS", scss);
      CHART_IMAGE* image = T_CHART_pTakeChartImage();
      NAV_VIEW_INFO v{};
      v.pBitmap = image->pBitmap;
      gr_InitGC(&v.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, v.pBitmap->pBuffer);
      v.ptOffsetCenterMM = {chartcard::DemoCard::kStartX, chartcard::DemoCard::kStartY};
      v.CenterOffset = {CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
      gr_ResetRotationContext(&v.RotContext);
      v.nChartScale = 17;
      MAPCONTEXT2 map{};
      T_CHART_vInitializeMapContext(&map, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
      ASSERT_EQ(CHART_OK, T_CHART_eChooseView(CHART_FILETYPE_ZV2, 17, &v.ptOffsetCenterMM, &map, &v.ptCenterRel, 6,
                                              nullptr, nullptr, TRUE));
      RESOURCECONTEXT2* resource = nullptr;
      ASSERT_TRUE(T_CHART_bGetResourceContext(&resource, map.sMapHeader.iChartDeviceId));
      ASSERT_EQ(CHART_OK, T_CHART_eRenderDetailedMap(&map, resource, &v, TRUE));
      EXPECT_EQ(c.buoys, Count(v.pBitmap, kBuoyGreen) > 0);
      figures[scss] = Count(v.pBitmap, kFigures);
      if (scss) Render::ExpectGolden(Render::Frame{image, v}, c.golden);
      T_CHART_vReturnUnusedChartImage(image);
    }
    EXPECT_GT(figures[1], figures[0] + 100) << "the soundings shown only with SCSS on";
  }
}

// Scale 16, a kilometre north of the start: the land runs out of the image
// at its right edge and comes back above its top; it is filled up to the
// image's edges, never cut where the coast leaves the picture.
TEST_F(DetailLevels, LandRunningOutOfTheImageIsFilledToItsEdges) {
  SetU32("SCDL", 3);
  SetBool("SCSS", TRUE);
  CHART_IMAGE* image = T_CHART_pTakeChartImage();
  NAV_VIEW_INFO v{};
  v.pBitmap = image->pBitmap;
  gr_InitGC(&v.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, v.pBitmap->pBuffer);
  v.ptOffsetCenterMM = {chartcard::DemoCard::kStartX, chartcard::DemoCard::kStartY + 1000};
  v.CenterOffset = {CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
  gr_ResetRotationContext(&v.RotContext);
  v.nChartScale = 16;
  MAPCONTEXT2 map{};
  T_CHART_vInitializeMapContext(&map, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  ASSERT_EQ(CHART_OK, T_CHART_eChooseView(CHART_FILETYPE_ZV2, 16, &v.ptOffsetCenterMM, &map, &v.ptCenterRel, 6,
                                          nullptr, nullptr, TRUE));
  RESOURCECONTEXT2* resource = nullptr;
  ASSERT_TRUE(T_CHART_bGetResourceContext(&resource, map.sMapHeader.iChartDeviceId));
  ASSERT_EQ(CHART_OK, T_CHART_eRenderDetailedMap(&map, resource, &v, TRUE));
  // The top corners are land (the land's fill colour; the fill's spans end
  // before the image's last column).
  const U16* px = reinterpret_cast<const U16*>(v.pBitmap->pBuffer);
  const size_t stride = v.pBitmap->__u32PixelWidthOfBuffer;
  const U16 land = px[stride * 120 + 20];
  EXPECT_EQ(land, px[0]);
  EXPECT_EQ(land, px[CHART_IMAGE_WIDTH - 2]);
  EXPECT_NE(land, px[stride * 700 + 20]) << "the sea in the south";
  Render::ExpectGolden(Render::Frame{image, v}, "chart/detailed_demo_land_z16");
  T_CHART_vReturnUnusedChartImage(image);
}

}  // namespace
