// What the chart task draws over a finished chart image: the outlines of
// the vector chart maps by the map-border setting (off, removable cards
// only, every chart), and the port, tide-station and current-station icons
// of the charts' port services by chart scale, as golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source/chartengine/gr_context.h"
#include "data/chart_symbols.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_image.h"
#include "source/chartsvc/bp_query.h"
#include "source/chart/t_chart_decor.h"
#include "source/chart/t_chart_setup.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "tests/chart/chart_test_env.h"
#include "tests/chartsvc/port_table_env.h"
#include "tests/support/golden.h"

using namespace charttest;
using chartcard::MapHeaderFields;

namespace {

constexpr S32 W = 400, H = 300;
constexpr COLOR kPaper = 0xFFFF;

// A 400 x 300 picture and the view info that draws into it.
struct Canvas {
  std::vector<U32> pixels = std::vector<U32>((size_t)W * H / 2);
  BITMAP bitmap{};
  NAV_VIEW_INFO view{};
  Canvas(POINT centre, S32 scale) {
    G_BUFFERS_pCreateBitmap(W, H, &bitmap, pixels.data());
    G_BMP_vSet(&bitmap, kPaper);
    view.pBitmap = &bitmap;
    gr_InitGC(&view.GrContext, W, H, bitmap.pBuffer);
    view.ptCenterMM = view.ptOffsetCenterMM = centre;
    view.CenterOffset = {W / 2, H / 2};
    view.nChartScale = scale;
    view.nPixelsPerMMM = (S32)(1u << (32 - scale));
    gr_ResetRotationContext(&view.RotContext);
    // As the detailed render leaves the context: colour code 7 is clear.
    gr_SetTranspAttr(&view.GrContext, 1, 7);
  }
  const U16* Pixels() const { return reinterpret_cast<const U16*>(bitmap.pBuffer); }
  bool Blank() const { return std::all_of(Pixels(), Pixels() + (size_t)W * H, [](U16 p) { return p == kPaper; }); }
  void ExpectGolden(const std::string& name) const {
    ExpectMatchesGolden(Pixels(), W, H, (int)bitmap.__u32PixelWidthOfBuffer, name.c_str());
  }
};

struct Decor : ::testing::Test {
  static void SetUpTestSuite() {
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    // The dashes and the icons as the navigation task installs them.
    static const UCHAR s_aDashes[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    ASSERT_EQ(0x80000000u, gr_InitPattern(s_aDashes, 49, 8, 8, 8));
    ASSERT_EQ(0x80000000u, gr_InitBitmap(nullptr, Icon_Table_Port, 10, 26, 26, 338, Icon_Table_Port_Count));
    ASSERT_EQ(0x80000000u, gr_InitBitmap(nullptr, Icon_Table_Tide, 11, 20, 20, 200, Icon_Table_Tide_Count));
    ASSERT_EQ(0x80000000u, gr_InitBitmap(nullptr, Icon_Table_Current, 12, 20, 20, 200, Icon_Table_Current_Count));
  }
  void TearDown() override {
    for (S32 i = 0; i < CHART_MAX_CHARTS; i++) g_pPortPagesTable[i] = nullptr;
    U_CHART_CACHE_vCloseAllChartFiles();
    ClearCards();
  }
};

MapHeaderFields Map(S32 left, S32 bottom, S32 right, S32 top) {
  MapHeaderFields m;
  m.left = left, m.bottom = bottom, m.right = right, m.top = top;
  m.resX = 4096, m.resY = 4096;
  return m;
}

// A card in the first slot with one map, and the internal chart with
// another map and a third far away; 16 m a pixel around (0, 0): the card's
// map is the wider one, the internal map the taller one.
TEST_F(Decor, MapBordersByTheMapBorderSetting) {
  ClearCards();
  WriteFile(SlotFolder(0) + "/ZAVIDODA/CHARTS/LEFT.ZV2", ChartFile({Map(-2000, -1500, 1500, 1000)}));
  WriteFile(FlashCharts() + "/world.zv2",
            ChartFile({Map(-1000, -2200, 2600, 600), Map(5000000, 5000000, 5100000, 5100000)}));
  SetBool("CSD0", TRUE);
  SetBool("CSD1", FALSE);
  SetU32("SCSL", 0);
  T_CHART_vReloadCharts(0, FALSE);
  ASSERT_TRUE(T_CHART_bChartsAreLoaded());
  struct Case {
    U32 scmb;
    const char* golden;  // nullptr: nothing drawn
  };
  const Case cases[] = {
      {0, nullptr},
      {1, "chart/map_borders_scmb1"},
      {2, "chart/map_borders_scmb2"},
      {3, nullptr},  // no such setting: no outline
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scmb);
    SetU32("SCMB", c.scmb);
    Canvas canvas(POINT{0, 0}, 16);
    T_CHART_vRenderMapBorders(T_CHART_Tables().pMapDirectory, &canvas.view);
    if (c.golden == nullptr) {
      EXPECT_TRUE(canvas.Blank());
    } else {
      canvas.ExpectGolden(c.golden);
    }
  }
  // The setting unreadable: nothing.
  H_DATABASE_vDeleteEntry(K("SCMB"));
  Canvas canvas(POINT{0, 0}, 16);
  T_CHART_vRenderMapBorders(T_CHART_Tables().pMapDirectory, &canvas.view);
  EXPECT_TRUE(canvas.Blank());
  SetU32("SCMB", 1);
}

// Two charts' port services near the date line, 8 m a pixel at scale 15:
// a port, a tide station across the date line, a current station, a site
// of another kind (never drawn) and a port far beyond the limit of 2^30 /
// pixels per metre.
TEST_F(Decor, PortTideAndCurrentIconsByScale) {
  constexpr S32 kEast = 20037900;  // 400 m short of the date line
  using porttable::SiteAt;
  auto first = porttable::Table({{porttable::kPort, {kEast - 800, 400}},
                                 // 900 m east, across the line
                                 {porttable::kTide, {-20038300 + 100 + 400, -500}},
                                 {porttable::kPointOfInterest, {kEast, 0}}},
                                "decor_first.zv2");
  // The second port lies far beyond the limit: not folded onto the picture.
  auto second = porttable::Table({{porttable::kCurrent, {kEast + 100, 600}}, {porttable::kPort, {kEast, 15000000}}},
                                 "decor_second.zv2");
  ASSERT_TRUE(first != nullptr && second != nullptr);
  g_pPortPagesTable[3] = first.get();
  g_pPortPagesTable[7] = second.get();
  struct Case {
    S32 scale;
    const char* golden;  // nullptr: nothing drawn
  };
  const Case cases[] = {
      {15, "chart/port_icons_z15"},  // port, tide and current
      {16, "chart/port_icons_z16"},  // no port from scale 16
      {18, "chart/port_icons_z18"},
      {19, nullptr},                 // nothing above scale 18
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    Canvas canvas(POINT{kEast, 0}, c.scale);
    EXPECT_EQ(0x80000000u, T_CHART_eRenderPortPageInfo(&canvas.view));
    if (c.golden == nullptr) {
      EXPECT_TRUE(canvas.Blank());
    } else {
      canvas.ExpectGolden(c.golden);
    }
  }
  // The site filter is left admitting every kind for the searches after it.
  BUFFER codes{};
  EXPECT_TRUE(U_CHART_CACHE_bRecoveryPoint(
      [&] { EXPECT_EQ(BP_SUCCESS, bp_GetClosestPortCodes(first.get(), kEast, 0, &codes, 1)); }));
  EXPECT_EQ(1, codes.Count);
  EXPECT_EQ(3, codes.Buff[0]);
}

}  // namespace
