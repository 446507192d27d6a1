// The highway (bird's-eye) perspective view: the parameters that follow
// from the chart scale and the view, the perspective limits, the reuse of
// the saved window, and golden pictures at headings 0 and 180 with and
// without charts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source/chartengine/chartengine_install.h"
#include "source/chartengine/gr_context.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_highway.h"
#include "source/chart/t_chart_setup.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "tests/chart/chart_test_env.h"
#include "tests/chart/dense_card.h"
#include "tests/support/golden.h"

using namespace charttest;

namespace {

S32 S32Key(const char* key) {
  S32 v = -12345;
  return H_DATABASE_bFetchS32(K(key), &v) ? v : -12345;
}
void SetS32(const char* key, S32 v) {
  H_DATABASE_bUpdateEverythingS32(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void SetFloat(const char* key, F32 v) {
  H_DATABASE_bUpdateEverythingFloat(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// A screen page and the window spec of a pane on it.
struct Page {
  std::vector<U32> pixels = std::vector<U32>((size_t)G_SCREEN_WIDTH * G_SCREEN_HEIGHT / 2);
  BITMAP bitmap{};
  WINDOW_SPECIFICATION spec{};
  Page(LAYER_ID view, S32 left, S32 right) {
    G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &bitmap, pixels.data());
    G_BMP_vSet(&bitmap, 0x0000);
    spec.currentLayer = view;
    spec.activeWindow = SPLIT_FULL_WINDOW;
    spec.drawWindowType = SPLIT_FULL_WINDOW;
    spec.drawWindow = WINDOW_LOCATION{left, G_SCREEN_HEIGHT - 1, right, 0};
  }
  void Draw() { T_CHART_vDrawHighwayView(&bitmap, &spec); }
  std::vector<U16> Picture() const {
    const U16* p = reinterpret_cast<const U16*>(bitmap.pBuffer);
    return std::vector<U16>(p, p + (size_t)G_SCREEN_WIDTH * G_SCREEN_HEIGHT);
  }
  void ExpectGolden(const std::string& name) const {
    ExpectMatchesGolden(reinterpret_cast<const U16*>(bitmap.pBuffer), G_SCREEN_WIDTH, G_SCREEN_HEIGHT,
                        (int)bitmap.__u32PixelWidthOfBuffer, name.c_str());
  }
};

struct Highway : ::testing::Test {
  static void SetUpTestSuite() {
    // The polygon fill takes its edges through the engine's intake.
    CHARTENGINE_vInstall();
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    // Water, lakes, land and outlines apart in the pictures.
    gCOLOR_pcolColorTable[96] = 0xC6DF;
    gCOLOR_pcolColorTable[GR_PALETTE_FIRST + 25] = 0x5D1F;
    gCOLOR_pcolColorTable[GR_PALETTE_FIRST + 26] = 0xE6EC;
    gCOLOR_pcolColorTable[GR_PALETTE_FIRST + 27] = 0x0000;
  }
  void SetUp() override {
    // A fix at the middle of the dense card's map.
    SetU32("IPFI", 1);
    SetS32("ILAT", DenseCard::kSize / 2);
    SetS32("ILON", DenseCard::kSize / 2);
    SetFloat("IHDG", 0.0f);
    SetS32("SNBS", 18);
    SetS32("SCON", 0);
    SetS32("SCOT", 0);
    SetBool("ICAC", FALSE);
    SetU32("SCSN", 0);
    SetU32("SCMB", 0);
    SetU32("SDTM", 0);
    T_CHART_pBitmapState(CHART_TYPE_MAIN)->bInvalidateSavedBitmap = TRUE;
  }
};

TEST_F(Highway, EyeOffsetAndScaleByChartScale) {
  struct Case {
    S32 scale, eye;
  };
  const Case cases[] = {{8, 4}, {14, 256}, {25, 1 << 19}, {6, 1}, {5, 0}, {-3, 0}, {40, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.eye, T_CHART_nCalculateHighwayEyeOffsetMM(c.scale)) << c.scale;
}

TEST_F(Highway, ParametersByView) {
  struct Case {
    const char* name;
    LAYER_ID view;
    S32 left, right;
    S32 inip;  // -1: not set valid
    S32 centreX, multiplier;
  };
  const Case cases[] = {
      {"bird's eye", BIRDS_EYE_VIEW_PRIORITY, 100, 799, -1, 400, 13},
      {"chart + bird's eye, right pane", CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 400, 799, 1, 599, 13},
      {"instrument view navigating", CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, -20, 399, 1, 199, 8},
      {"instrument view not navigating", CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, 0, 399, 0, 199, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetU32("INIP", c.inip < 0 ? 0 : (U32)c.inip);
    for (S32 scale : {8, 14, 25}) {
      NAV_VIEW_INFO v{};
      v.nChartScale = scale;
      T_CHART_vCalculateHighwayParameters(&v, c.left, c.right, c.view);
      EXPECT_EQ(c.centreX, v.CenterOffset.x);
      EXPECT_EQ(590, v.CenterOffset.y);
      EXPECT_EQ(1 << (scale - 6), v.nEyeOffsetMM);
      EXPECT_EQ(c.multiplier << (32 - scale), v.nPixelsPerMMM);
      EXPECT_EQ(v.nPixelsPerMMM, T_CHART_nCalculateHighwayPixelsPerMMM(scale));
      EXPECT_EQ(c.centreX, S32Key("IBCX"));
      EXPECT_EQ(590, S32Key("IBCY"));
      EXPECT_EQ(v.nEyeOffsetMM, S32Key("IBEO"));
      EXPECT_EQ(v.nPixelsPerMMM, S32Key("IBPM"));
      EXPECT_EQ(c.right, S32Key("IBCR"));
    }
  }
}

TEST_F(Highway, PerspectiveLimits) {
  const S32 E = 1024;
  struct Case {
    double heading;
    bool alongY;  // limits of y for x = at, else of x for y = at
    S32 at;
    bool visible;
    S32 lo, hi;
  };
  const Case cases[] = {
      {0, true, 0, true, -E / 2, 4 * E},      // ahead to the far circle, behind to the near edge
      {0, false, 0, true, -E / 2, E / 2},     // across the boat: the side edges
      {0, false, 2 * E, true, -3 * E / 2, 3 * E / 2},
      {180, true, 0, true, -4 * E, E / 2},    // mirrored
      {0, true, 5 * E, false, 0, 0},          // beyond the far circle
      {0, false, -E, false, 0, 0},            // behind the near edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    SCOPED_TRACE(c.at);
    GP_ROTCONTEXT rot{};
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, c.heading);
    S32 lo = 0, hi = 0;
    const BOOLEAN ok = c.alongY ? T_CHART_bPerspectiveLimitsY(c.at, &lo, &hi, &rot, E)
                                : T_CHART_bPerspectiveLimitsX(c.at, &lo, &hi, &rot, E);
    EXPECT_EQ(c.visible, ok != FALSE);
    if (c.visible) {
      EXPECT_NEAR(c.lo, lo, 2);
      EXPECT_NEAR(c.hi, hi, 2);
    }
  }
}

TEST_F(Highway, PremiumRenderDrawsNoGrid) {
  Page page(BIRDS_EYE_VIEW_PRIORITY, 0, G_SCREEN_WIDTH - 1);
  NAV_VIEW_INFO v{};
  v.pBitmap = &page.bitmap;
  gr_InitGC(&v.GrContext, G_SCREEN_WIDTH, G_SCREEN_HEIGHT, page.bitmap.pBuffer);
  v.nChartScale = 18;
  T_CHART_vCalculateHighwayParameters(&v, 0, G_SCREEN_WIDTH - 1, BIRDS_EYE_VIEW_PRIORITY);
  gr_ResetRotationContext(&v.RotContext);
  v.ptCenterMM = v.ptOffsetCenterMM = {DenseCard::kSize / 2, DenseCard::kSize / 2};
  v.bPremiumRender = TRUE;
  const auto before = page.Picture();
  T_CHART_vRenderPerspectiveLatLonLines(&v);
  EXPECT_EQ(before, page.Picture());
  v.bPremiumRender = FALSE;
  T_CHART_vRenderPerspectiveLatLonLines(&v);
  EXPECT_NE(before, page.Picture());
}

TEST_F(Highway, ChartInThePopupLeavesTheWindowEmpty) {
  Page page(BIRDS_EYE_VIEW_PRIORITY, 0, G_SCREEN_WIDTH - 1);
  T_CHART_vEnableChartInPopupWindow(TRUE);
  page.Draw();
  T_CHART_vEnableChartInPopupWindow(FALSE);
  const COLOR empty = G_COLOR_Load(gCOLOR_pcolColorTable + 100);
  const auto p = page.Picture();
  for (size_t i = 0; i < p.size(); i += 997) ASSERT_EQ(empty, p[i]) << i;
}

// A resized split moves the centre column: the window is drawn again, not
// copied from the saved one.
TEST_F(Highway, MovedCentreColumnIsRedrawn) {
  Page first(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0, 399);
  first.Draw();
  Page moved(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0, 499);
  moved.Draw();
  T_CHART_pBitmapState(CHART_TYPE_MAIN)->bInvalidateSavedBitmap = TRUE;
  Page fresh(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0, 499);
  fresh.Draw();
  EXPECT_EQ(fresh.Picture(), moved.Picture());
  // An unchanged view is copied from the saved window.
  Page again(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0, 499);
  again.Draw();
  EXPECT_EQ(fresh.Picture(), again.Picture());
}

// Bird's-eye scales from the key outside 8 to 25 (the PC tool may write
// any): water and sky only, no shifts beyond the word.
TEST_F(Highway, ScaleOutsideTheTablesDrawsNoGrid) {
  for (S32 scale : {-5, 0, 7, 26, 31, 40, 1000}) {
    SCOPED_TRACE(scale);
    SetS32("SNBS", scale);
    Page page(BIRDS_EYE_VIEW_PRIORITY, 0, G_SCREEN_WIDTH - 1);
    page.Draw();
    const COLOR water = G_COLOR_Load(gCOLOR_pcolColorTable + 96), sky = G_COLOR_Load(gCOLOR_pcolColorTable + 97);
    const auto p = page.Picture();
    for (size_t i = 0; i < p.size(); i++) ASSERT_TRUE(p[i] == water || p[i] == sky) << i;
  }
}

// The outlines of the 3D dataset's tiles when SCMB is on: entry 179 takes
// custom colour 4 of the palette and the tile's edges are drawn in it.
BOX_BOUNDS s_tile;
void vOneTile(BOX_BOUNDS* p, S32 n, S32* pn) {
  *pn = n > 0 ? 1 : 0;
  if (n > 0) *p = s_tile;
}
TEST_F(Highway, TileOutlines) {
  ClearCards();
  T_CHART_vReloadCharts(0, FALSE);
  const S32 m = DenseCard::kSize / 2;
  s_tile = BOX_BOUNDS{m + 2000, m - 3000, m + 9000, m + 3000};  // ahead of the boat
  T_CHART_3D_vGetTilesInCurrentDataset_Install(&vOneTile);
  struct Case {
    U32 scmb, palette;
    COLOR colour;
    bool drawn;
  };
  const Case cases[] = {{0, 1, 0xC5F7, false}, {1, 1, 0xC5F7, true}, {1, 2, 0xFFF5, true}};
  for (const Case& c : cases) {
    SetU32("SCMB", c.scmb);
    SetU32("SPAL", c.palette);
    gCOLOR_pcolColorTable[179] = 0x0001;
    Page page(BIRDS_EYE_VIEW_PRIORITY, 0, G_SCREEN_WIDTH - 1);
    page.Draw();
    const auto p = page.Picture();
    const long n = std::count(p.begin(), p.end(), c.colour);
    EXPECT_EQ(c.drawn, n > 100) << c.scmb << " " << c.palette << " " << n;
  }
  T_CHART_3D_vGetTilesInCurrentDataset_Install(nullptr);
  SetU32("SCMB", 0);
  SetU32("SPAL", 1);
}

TEST_F(Highway, GoldensWithoutCharts) {
  ClearCards();
  T_CHART_vReloadCharts(0, FALSE);
  for (F32 heading : {0.0f, 180.0f}) {
    SetFloat("IHDG", heading);
    Page page(BIRDS_EYE_VIEW_PRIORITY, 0, G_SCREEN_WIDTH - 1);
    page.Draw();
    page.ExpectGolden("chart/highway_grid_h" + std::to_string((int)heading));
  }
}

TEST_F(Highway, GoldensWithCharts) {
  ClearCards();
  ASSERT_TRUE(DenseCard::Write(SlotFolder(0)));
  SetBool("CSD0", TRUE);
  SetU32("SCSL", 0);
  T_CHART_vReloadCharts(0, FALSE);
  T_CHART_vSetBorders(512, 512, 384, 384);
  ASSERT_TRUE(T_CHART_bChartsAreLoaded());
  for (F32 heading : {0.0f, 180.0f}) {
    SetFloat("IHDG", heading);
    Page page(BIRDS_EYE_VIEW_PRIORITY, 0, G_SCREEN_WIDTH - 1);
    page.Draw();
    page.ExpectGolden("chart/highway_chart_h" + std::to_string((int)heading));
  }
  U_CHART_CACHE_vCloseAllChartFiles();
}

}  // namespace
