// Fast and detailed chart images of a dense card at three zooms and a
// 30-degree rotation, through the map choice and the two renders, as
// golden pictures; and the fast render's slices.
#include <string>
#include <vector>

#include "chartengine/gr_context.h"
#include "source/chart/t_chart_setup.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "tests/chart/chart_test_env.h"
#include "tests/chart/dense_card.h"
#include "tests/support/golden.h"

using namespace charttest;

namespace {

struct Render : ::testing::Test {
  static void SetUpTestSuite() {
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
    const BITMAP* b = f.view.pBitmap;
    // Rows in the buffer run upward; the golden's first row is the top.
    std::vector<U16> top((size_t)b->pixels_wide * b->pixels_high);
    const U16* px = reinterpret_cast<const U16*>(b->pBuffer);
    for (int r = 0; r < b->pixels_high; r++)
      std::copy(px + (size_t)(b->pixels_high - 1 - r) * b->__u32PixelWidthOfBuffer,
                px + (size_t)(b->pixels_high - 1 - r) * b->__u32PixelWidthOfBuffer + b->pixels_wide,
                top.begin() + (ptrdiff_t)r * b->pixels_wide);
    ExpectMatchesGolden(top.data(), b->pixels_wide, b->pixels_high, b->pixels_wide, name.c_str());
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
