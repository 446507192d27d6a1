// The lake-chart wrapper over generated lake-chart cards in the slots:
// folder scan, path split, open and close, re-pointing at a folder that
// cannot be opened, the render in display colours, depth values, the texts
// near a position, the contour pick and the point-of-sale picture.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "source/chartengine/gr_context.h"
#include "source/base/cmd_id.h"
#include "source/common/mmc_types.h"
#include "source/lsvc/lsvc.h"
#include "source/navcalc/nv_calc.h"
#include "source/chart/t_chart_readb.h"
#include "source/chart/t_chart_settings.h"
#include "source/chart/t_chart_setup.h"
#include "source/chart/u_chart_generic.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/nav/nav_upcalls.h"
#include "source/navcalc/u_nav.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_card.h"
#include "source/nav/t_nav_keelar.h"
#include "source/lakechart/cl_utm.h"
#include "tests/chart/chart_test_env.h"
#include "tools/lakecard/lake_card.h"

using namespace charttest;

namespace {

struct Lake : ::testing::Test {
  void SetUp() override {
    ClearCards();
    U_CHART_GENERIC_vChartCardClose();
    T_CHART_vResetImageMemory();
  }
  void TearDown() override { U_CHART_GENERIC_vChartCardClose(); }
  static void Folder(int slot, const std::string& dir) {
    lakecard::Card::Standard().Write(SlotFolder(slot) + "/" + dir + "Limnora");
  }
};

TEST_F(Lake, FolderScan) {
  struct Case {
    std::vector<std::string> dirs;
    U32 count;
  };
  const Case cases[] = {{{}, 0}, {{""}, 0}, {{"", "AC1/"}, 2}, {{"", "AER/", "AER2020/"}, 3}};
  for (const Case& c : cases) {
    ClearCards();
    for (const std::string& d : c.dirs) Folder(1, d);
    EXPECT_EQ(c.count, U_CHART_GENERIC_vScanDepthoraFolders(1)) << c.dirs.size();
  }
  EXPECT_TRUE(CHART_GENERIC_bIsFolderOnCard(3, 1, 1));
  EXPECT_FALSE(CHART_GENERIC_bIsFolderOnCard(3, 1, 37));  // shares the aerial folder
  EXPECT_FALSE(CHART_GENERIC_bIsFolderOnCard(0, 1, 1));
}

TEST_F(Lake, PathSplit) {
  struct Case {
    const char* path;
    U32 device, folder;
  };
  const Case cases[] = {{"0", 0, 0}, {"1", 1, 0}, {"1A2", 1, 4}, {"0T0", 0, 1}, {"091", 0, 39}, {"1ZZ", 1, 77}};
  for (const Case& c : cases) {
    U32 device = 99, folder = 77;
    U_CHART_GENERIC_vGetDeviceAndFolderPath(c.path, &device, &folder);
    EXPECT_EQ(c.device, device) << c.path;
    EXPECT_EQ(c.folder, folder) << c.path;
  }
}

TEST_F(Lake, OpenRenderClose) {
  Folder(0, "");
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartCardValid(0, DEPTHORA_BASE));
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartCardValid(1, DEPTHORA_BASE));
  SetU32("SNCS", 8);
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHORA_BASE, 1024, 768);
  ASSERT_TRUE(CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(1u, U32Key("IPCS"));
  EXPECT_EQ(9u, U32Key("SNCS"));
  char path[8] = "x";
  U_CHART_GENERIC_vGetCurrentPathName(path);
  EXPECT_STREQ("0", path);

  CHART_IMAGE* image = T_CHART_pTakeChartImage();
  NAV_VIEW_INFO v{};
  v.pBitmap = image->pBitmap;
  G_BMP_vSet(v.pBitmap, 0x0000);
  POSITION lake{46.5, -93.5};
  nv_DegrToMeter(&lake, &v.ptOffsetCenterMM);
  v.nPixelsPerMMM = 1 << 20;  // one pixel a Mercator metre
  ASSERT_EQ(CHART_OK, U_CHART_GENERIC_vRenderChart(&v));
  int coloured = 0;
  for (S32 y = 0; y < 768; y += 16)
    for (S32 x = 0; x < 1024; x += 16) coloured += G_PIXEL_colorGetPhysicalPixel(v.pBitmap, x, y) != 0;
  EXPECT_GT(coloured, 100);

  // Re-pointing at a folder without a chart: the library gives the
  // instance up and the lake chart counts as closed.
  U_CHART_GENERIC_vChartCardOpen_LimnoraDualMMCPath(1, DEPTHORA_BASE, 1024, 768);
  EXPECT_FALSE(CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(0u, U32Key("IPCS"));
  EXPECT_EQ(CHART_STOPPED, U_CHART_GENERIC_vRenderChart(&v));
}

// The lake list of the open card as the navigation menus and the lake
// selection read it: names title-cased, info lines, the scale that shows a
// lake whole; nothing without an open lake chart.
TEST_F(Lake, LakeListOfTheOpenCard) {
  U_CHART_GENERIC_nLakeListGetNumberOfRecords_Install(&CHART_GENERIC_nLakeListGetNumberOfRecords);
  EXPECT_EQ(0, U_CHART_GENERIC_nLakeListGetNumberOfRecords()) << "no lake chart open";
  EXPECT_EQ(nullptr, U_CHART_GENERIC_pcLakeListGetName(0));
  EXPECT_EQ(nullptr, U_CHART_GENERIC_pcLakeListGetHiDefCode());
  EXPECT_STREQ("", U_CHART_GENERIC_pcLakeListGetInfo1(0));
  EXPECT_STREQ("", U_CHART_GENERIC_pcLakeListGetInfo2(0));

  Folder(0, "");
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHORA_BASE, 1024, 768);
  ASSERT_TRUE(CHART_GENERIC_bIsChartCardOpen());
  ASSERT_EQ(3, U_CHART_GENERIC_nLakeListGetNumberOfRecords()) << "through the navigation's call";
  struct Case {
    const char* name;
    const char* info1;
    const char* info2;
    bool bHiDef;
    double lat, lon;
    S32 scale;  // log2 of the larger of width / 800 and height / 600 pixels, x 565.6, + 4
  };
  const Case cases[] = {
      {"Lake Of The Woods", "Lake County", "Hi-Def Provasto, 420 Acres", true, 46.5, -93.5, 13},
      {"O'neil Pond", "Aitkin County", "12 Acres", false, 46.52, -93.48, 11},
      {"Mirror Lake", "Crow Wing County", "60 Acres", false, 46.48, -93.52, 12},
  };
  for (U32 i = 0; i < 3; i++) {
    const Case& c = cases[i];
    EXPECT_TRUE(U_CHART_GENERIC_bLakeListIsRecordValid(i));
    EXPECT_STREQ(c.name, U_CHART_GENERIC_pcLakeListGetName(i));
    EXPECT_STREQ(c.info1, U_CHART_GENERIC_pcLakeListGetInfo1(i)) << c.name;
    EXPECT_STREQ(c.info2, U_CHART_GENERIC_pcLakeListGetInfo2(i)) << c.name;
    EXPECT_EQ(c.bHiDef, U_CHART_GENERIC_bLakeListIsHiDef(i) != FALSE) << c.name;
    EXPECT_DOUBLE_EQ(c.lat, U_CHART_GENERIC_fLakeListGetLatitude(i)) << c.name;
    EXPECT_DOUBLE_EQ(c.lon, U_CHART_GENERIC_fLakeListGetLongitude(i)) << c.name;
    EXPECT_EQ(c.scale, U_CHART_GENERIC_fLakeListGetChartScale(i)) << c.name;
  }
  EXPECT_STREQ("HD", U_CHART_GENERIC_pcLakeListGetHiDefCode());
  EXPECT_FALSE(U_CHART_GENERIC_bLakeListIsRecordValid(3));
  EXPECT_FALSE(U_CHART_GENERIC_bLakeListIsRecordValid(0x80000000u)) << "an index beyond int";
  EXPECT_EQ(nullptr, U_CHART_GENERIC_pcLakeListGetName(3));
  EXPECT_STREQ("", U_CHART_GENERIC_pcLakeListGetInfo2(3));
  EXPECT_EQ(8, U_CHART_GENERIC_fLakeListGetChartScale(3)) << "no lake: the closest scale";
  U_CHART_GENERIC_vChartCardClose();
  EXPECT_EQ(0, U_CHART_GENERIC_nLakeListGetNumberOfRecords());
  U_CHART_GENERIC_nLakeListGetNumberOfRecords_Install(nullptr);
}

TEST_F(Lake, SetUpOpensTheLakeChartCard) {
  // A lake-chart card in slot 1 and a Depthora folder beside its base:
  // the automatic choice opens it; the card counts as a chart card.
  Folder(1, "");
  Folder(1, "AC1/");
  SetBool("CSD1", TRUE);
  SetU32("SCSL", 0);
  T_CHART_vReloadCharts(0, FALSE);
  EXPECT_TRUE(CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(1, T_CHART_nActiveLimnoraDevice());
  EXPECT_EQ(2u, CHART_vGetDepthoraMask(1));
  EXPECT_EQ(0u, CHART_vGetDepthoraMask(0));
  EXPECT_TRUE(T_CHART_READB_bIsChartCard(1));
  // The detailed render draws the lake chart.
  CHART_IMAGE* image = T_CHART_pTakeChartImage();
  NAV_VIEW_INFO v{};
  v.pBitmap = image->pBitmap;
  POSITION lake{46.5, -93.5};
  nv_DegrToMeter(&lake, &v.ptOffsetCenterMM);
  v.nPixelsPerMMM = 1 << 20;
  EXPECT_EQ(CHART_OK, T_CHART_eRenderDetailedMap(nullptr, nullptr, &v, TRUE));
  // Cards out: the reload closes it.
  ClearCards();
  T_CHART_vReloadCharts(0, FALSE);
  EXPECT_FALSE(CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(-1, T_CHART_nActiveLimnoraDevice());
}

// The automatic choice of the lake chart by what the two slots hold: a
// valid lake-chart base (V), depth folders (F), any card (in). Each case
// starts from the left base path the start-up writes (the slot of the
// first card with depth folders); the first rule that applies is taken.
TEST_F(Lake, AutomaticChoiceOfTheLakeChartRuleByRule) {
  struct Case {
    const char* rule;
    std::vector<std::string> slot0, slot1;  // lake-chart folders on each card
    bool in0, in1;
    const char* basePath;  // as written at start-up
    const char* open;      // the path opened, nullptr: none
    S32 active;
    U32 ccab, cacr, carb, ccao, caro;  // 9: not written
    const char *left, *right;          // base paths after the choice
  };
  const Case cases[] = {
      {"1 V0 and F1: the base slot", {""}, {"", "AC1/"}, true, true, "1", "1", -1, 9, 9, 9, 9, 9, "1", ""},
      {"2 V1 and V0: slot 0, reset", {""}, {""}, true, true, "", "0", 0, 0, 9, 9, 9, 9, "0", ""},
      {"2 V1 and F0: the base slot", {"", "AC1/"}, {""}, true, true, "0", "0", -1, 9, 9, 9, 9, 9, "0", ""},
      {"3 a card in 0, V1", {}, {""}, true, true, "", "1", -1, 9, 9, 9, 9, 9, "", ""},
      {"4 a card in 1, V0", {""}, {}, true, true, "", "0", -1, 9, 9, 9, 9, 9, "", ""},
      {"5 F0", {"", "AC1/"}, {}, true, false, "0", "0", 0, 0, 0, 0, 9, 9, "0", "0"},
      {"6 F1", {}, {"", "AC1/"}, false, true, "1", "1", 1, 1, 1, 1, 9, 9, "1", "1"},
      {"7 V0", {""}, {}, true, false, "", "0", 0, 0, 9, 9, 9, 9, "0", ""},
      {"8 V1", {}, {""}, false, true, "", "1", 1, 1, 9, 9, 9, 9, "1", ""},
      {"9 nothing", {}, {}, false, false, "", nullptr, -1, 9, 9, 9, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    ClearCards();
    U_CHART_GENERIC_vChartCardClose();
    for (const std::string& d : c.slot0) Folder(0, d);
    for (const std::string& d : c.slot1) Folder(1, d);
    SetBool("CSD0", c.in0 ? TRUE : FALSE);
    SetBool("CSD1", c.in1 ? TRUE : FALSE);
    SetU32("SCSL", 0);
    for (const char* k : {"CCAB", "CACR", "CARB", "CCAO", "CARO"}) SetU32(k, 9);
    snprintf(T_CHART_Depthora(FALSE).acBasePath, sizeof T_CHART_Depthora(FALSE).acBasePath, "%s", c.basePath);
    T_CHART_Depthora(TRUE).acBasePath[0] = '\0';
    T_CHART_vReloadCharts(0, FALSE);
    EXPECT_EQ(c.open != nullptr, CHART_GENERIC_bIsChartCardOpen() != FALSE);
    if (c.open != nullptr) {
      char path[8] = "";
      U_CHART_GENERIC_vGetCurrentPathName(path);
      EXPECT_STREQ(c.open, path);
    }
    EXPECT_EQ(c.active, T_CHART_nActiveLimnoraDevice());
    EXPECT_EQ(c.ccab, U32Key("CCAB"));
    EXPECT_EQ(c.cacr, U32Key("CACR"));
    EXPECT_EQ(c.carb, U32Key("CARB"));
    EXPECT_EQ(c.ccao, U32Key("CCAO"));
    EXPECT_EQ(c.caro, U32Key("CARO"));
    EXPECT_STREQ(c.left, T_CHART_Depthora(FALSE).acBasePath);
    EXPECT_STREQ(c.right, T_CHART_Depthora(TRUE).acBasePath);
  }
}

// Two lake-chart cards without depth folders in the chart-plus-chart view:
// the lake chart follows the active side, the right pane showing the card
// chosen for it (CACR), the left one the card of the chart selection.
TEST_F(Lake, SwitchingSidesSwitchesTheLakeChart) {
  Folder(0, "");
  Folder(1, "");
  SetBool("CSD0", TRUE);
  SetBool("CSD1", TRUE);
  SetU32("SCSL", 0);
  T_CHART_vReloadCharts(0, FALSE);
  ASSERT_TRUE(CHART_GENERIC_bIsChartCardOpen());
  struct Step {
    SPLIT_WINDOW_TYPE side;
    U32 cacr, scsl;
    const char* path;
  };
  const Step steps[] = {
      {SPLIT_RIGHT_WINDOW, 1, 0, "1"}, {SPLIT_LEFT_WINDOW, 1, 0, "0"}, {SPLIT_FULL_WINDOW, 1, 2, "1"},
      {SPLIT_LEFT_WINDOW, 1, 2, "0"},  {SPLIT_LEFT_WINDOW, 0, 4, "1"}, {SPLIT_RIGHT_WINDOW, 0, 4, "0"},
      {SPLIT_LEFT_WINDOW, 1, 3, "0"},  {SPLIT_RIGHT_WINDOW, 7, 0, "0"},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    SetU32("CACR", s.cacr);
    SetU32("SCSL", s.scsl);
    T_CHART_vSwitchDualMMC(s.side);
    EXPECT_TRUE(CHART_GENERIC_bIsChartCardOpen());
    char path[8] = "";
    U_CHART_GENERIC_vGetCurrentPathName(path);
    EXPECT_STREQ(s.path, path);
  }
}

// The texts of the lake chart near the cursor, piece by piece, as the
// cursor info window reads them: the nearest contour's depth within the
// radius the chart scale gives, else the depth range at the point.
TEST_F(Lake, TextsNearAPosition) {
  EXPECT_FALSE(U_CHART_GENERIC_bEnumChartInfoBegin(46.5, -93.5)) << "no lake chart open";
  EXPECT_EQ(nullptr, U_CHART_GENERIC_pcEnumChartInfoNext());
  U_CHART_GENERIC_pcEnumChartInfoEnd();

  lakecard::Card card = lakecard::Card::Standard();  // grids of 16, 8, 4 and 2 m a pixel
  card.depthLayer = 0;                               // every layer carries depths
  card.Write(SlotFolder(0) + "/Limnora");
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHORA_BASE, 1024, 768);
  ASSERT_TRUE(CHART_GENERIC_bIsChartCardOpen());

  // A point east of the lake's centre, metres of the card's UTM zone; the
  // bowl is 40 feet deep at the centre, 700 m wide, with a contour every 2
  // feet: 20 feet lie 495 m east, 38 feet 157 m east.
  auto at = [&](double east) {
    CL_DPOINT p{card.lake.cx + east, card.lake.cy + 1};
    EXPECT_TRUE(ConvertUTMtoLatLon(&p, card.zone, card.hemisphere));
    return POSITION{p.y, p.x};
  };
  // The chart scale that makes metresPerPixel metres a pixel at the point.
  auto icpm = [&](const POSITION& pos, double metresPerPixel) {
    POINT mm{0, 0};
    nv_DegrToMeter(&pos, &mm);
    return (S32)lrint(1024.0 / U_NAV_u16ScalingMMPerKm(mm.y) * 1048576.0 / metresPerPixel);
  };
  struct Case {
    const char* what;
    double east;            // metres from the lake's centre
    double metresPerPixel;  // 0: no chart scale (20 m around the point)
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"the centre: no contour within 20 m, the band", 0, 0, {"36 to 40 feet "}},
      {"2 m from the 38-foot contour", 155, 0, {"38 feet "}},
      {"on land, no contour near", 900, 0, {"-999"}},
      {"10 m west of the 20-foot contour", 485, 0, {"20 feet "}},
      {"100 m east, no chart scale: the band", 100, 0, {"36 to 40 feet "}},
      {"100 m east at 8 m a pixel: 200 m around", 100, 8, {"38 feet "}},
      {"outside every grid", 5000, 0, {}},
  };
  for (const Case& c : cases) {
    const POSITION pos = at(c.east);
    H_DATABASE_bUpdateEverythingS32(K("ICPM"), c.metresPerPixel > 0 ? icpm(pos, c.metresPerPixel) : 0, P_NORMAL,
                                    D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    ASSERT_TRUE(U_CHART_GENERIC_bEnumChartInfoBegin(pos.lat, pos.lon)) << c.what;
    std::vector<std::string> got;
    for (const char* piece; got.size() < 8 && (piece = U_CHART_GENERIC_pcEnumChartInfoNext()) != nullptr;)
      got.push_back(piece);
    U_CHART_GENERIC_pcEnumChartInfoEnd();
    EXPECT_EQ(c.pieces, got) << c.what;
  }

  // A begin without its end: the next begin ends the first, the heap
  // keeps no handle behind.
  const POSITION centre = at(0);
  ASSERT_TRUE(U_CHART_GENERIC_bEnumChartInfoBegin(centre.lat, centre.lon));
  const int free = ClFreeMemorySize();
  ASSERT_TRUE(U_CHART_GENERIC_bEnumChartInfoBegin(centre.lat, centre.lon));
  EXPECT_EQ(free, ClFreeMemorySize());
  U_CHART_GENERIC_pcEnumChartInfoEnd();
  EXPECT_EQ(nullptr, U_CHART_GENERIC_pcEnumChartInfoNext()) << "after the end";

  H_DATABASE_bUpdateEverythingS32(K("ICPM"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// The go-to's contour pick goes to the library with the open lake chart
// only; the pick text is left empty when no contour is picked.
TEST_F(Lake, ContourPick) {
  U_CHART_GENERIC_vLIMNORAPilotInit_Install(&U_CHART_GENERIC_vLimnoraPilotInit);
  char text[32] = "x";
  int depth = 0, azimuth[2] = {}, deeper[2] = {}, picked[2] = {};
  EXPECT_EQ(nullptr, U_CHART_GENERIC_vLIMNORAPilotInit(46.5, -93.5, 60, 8.0, text, &depth, azimuth, deeper, picked));
  Folder(0, "");
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHORA_BASE, 1024, 768);
  ASSERT_TRUE(CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(nullptr, U_CHART_GENERIC_vLIMNORAPilotInit(46.5, -93.5, 60, 8.0, text, &depth, azimuth, deeper, picked));
  EXPECT_STREQ("", text);
  U_CHART_GENERIC_vLIMNORAPilotInit_Install(nullptr);
}

// Contour following from the navigation task through the wrapper into the
// library: the go-to's pick on the 12 ft contour of the generated lake,
// the selection image, a track along direction 1 that becomes the
// autopilot's contour track with its depths, a new offset, the end; a
// state of a closed chart is left alone afterwards.
struct Autopilot {
  int sent = -1;
  std::vector<FTC_POINT> points;
} g_autopilot;

TEST_F(Lake, NavigationFollowsAContourThroughTheLibrary) {
  LAKECHART_vInstall();
  U_KEELAR_vFollowContour_Install([](const FTC_POINT* p, int n, const char*) {
    g_autopilot.sent = n;
    g_autopilot.points.assign(p, p + n);
  });
  g_autopilot = Autopilot{};
  Folder(0, "");
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHORA_BASE, 1024, 768);
  ASSERT_TRUE(CHART_GENERIC_bIsChartCardOpen());
  ASSERT_TRUE(IsFTCCompatible()) << "the generated card supports contour following";
  // On the 12 ft contour west of the lake's centre: depth 40 (1 - r^2).
  const double cx = 461600, cy = 5149700, r = 700 * std::sqrt(1 - 12 / 40.0);
  CL_DPOINT at{cx - r, cy};
  ASSERT_TRUE(ConvertUTMtoLatLon(&at, 15, 1));
  T_NAV_KEELAR_vInit();
  NAV_CONTOUR_PICK* pick = T_NAV_KEELAR_pPick();
  void* h = U_CHART_GENERIC_vLIMNORAPilotInit(at.y, at.x, 60, 8.0, pick->s_achPickText, &pick->s_nPickDepthActual,
                                              pick->s_anAzimuthFromStart, pick->s_anDeeperFlag, pick->s_anUserPicked);
  ASSERT_NE(nullptr, h);
  EXPECT_STREQ("12 feet", pick->s_achPickText);
  EXPECT_EQ(12, pick->s_nPickDepthActual);
  // The contour runs north and south there: the two ways nearly opposite,
  // the deeper water east of it.
  const int a1 = pick->s_anAzimuthFromStart[0], a2 = pick->s_anAzimuthFromStart[1];
  EXPECT_NEAR(180, std::abs(a1 - a2), 30) << a1 << " " << a2;
  for (int d = 0; d < 2; d++) {
    const bool north = std::abs(pick->s_anAzimuthFromStart[d] - 90) < 45;
    // -1 when the water to the right of the way is shallower.
    EXPECT_EQ(north ? 1 : -1, pick->s_anDeeperFlag[d]) << "east is deeper, way " << d + 1;
  }
  pick->s_pContourAddr = h;
  T_NAV_vHandleGoTo_ShowFollowContour();
  ASSERT_TRUE(T_NAV_KEELAR_bFollowContour(h, 1, 0.0f));
  FTCDATA_STRUCT* f = T_NAV_KEELAR_pFTCData();
  ASSERT_NE(nullptr, f->pKeelarStructAddr);
  EXPECT_GE(f->nCtrPoints, 40) << "60 points of 8 m asked for";
  EXPECT_LE(f->nCtrPoints, 60);
  // Every point on the contour, 8 m apart.
  for (int i = 0; i < f->nCtrPoints; i++) {
    CL_DPOINT p{f->astCtrPoints[i].x / 1e6, f->astCtrPoints[i].y / 1e6};
    ASSERT_TRUE(ConvertLatLontoUTM(&p, 15, nullptr, 1));
    const double dx = p.x - cx, dy = (p.y - cy) * 1.3;
    EXPECT_NEAR(12, 40 * (1 - (dx * dx + dy * dy) / (700.0 * 700.0)), 1.0) << i;
    if (i > 0) {
      CL_DPOINT q{f->astCtrPoints[i - 1].x / 1e6, f->astCtrPoints[i - 1].y / 1e6};
      ConvertLatLontoUTM(&q, 15, nullptr, 1);
      // The last point is the trace's end, up to two steps on.
      const double step = std::hypot(p.x - q.x, p.y - q.y);
      if (i + 1 < f->nCtrPoints) EXPECT_NEAR(8, step, 1.5) << i;
      else EXPECT_LE(step, 17.0);
    }
  }
  int n = 0;
  const int* depths = GetFTCTrackDepths(f->pKeelarStructAddr, &n);
  ASSERT_EQ(f->nCtrPoints, n);
  for (int i = 0; i < n; i++) EXPECT_NEAR(120, depths[i], 20) << i;
  // Started: the autopilot gets the path.
  T_NAV_KEELAR_vOnFTCStarted();
  EXPECT_EQ(f->nCtrPoints, g_autopilot.sent);
  // A new offset of 10 m: a new track beside the old, the old state gone.
  void* before = f->pKeelarStructAddr;
  ASSERT_TRUE(T_NAV_KEELAR_bFollowContour(before, 5, 10.0f));
  EXPECT_NE(before, f->pKeelarStructAddr);
  CL_DPOINT p{f->astCtrPoints[1].x / 1e6, f->astCtrPoints[1].y / 1e6};
  ConvertLatLontoUTM(&p, 15, nullptr, 1);
  const double moved = std::hypot(p.x - cx, (p.y - cy) * 1.3) - r;
  EXPECT_NEAR(10, std::fabs(moved), 3) << "10 m off the contour";
  T_NAV_KEELAR_vEndFTC();
  EXPECT_EQ(nullptr, f->pKeelarStructAddr);
  // A state kept past the chart's closing is not handed to the library.
  void* kept = U_CHART_GENERIC_vLIMNORAPilotInit(at.y, at.x, 60, 8.0, pick->s_achPickText, &pick->s_nPickDepthActual,
                                                 pick->s_anAzimuthFromStart, pick->s_anDeeperFlag,
                                                 pick->s_anUserPicked);
  ASSERT_NE(nullptr, kept);
  U_CHART_GENERIC_vChartCardClose();
  EXPECT_EQ(nullptr, LIMNORAKeelarRequestTrack(kept, 1, 0, 0, 0, 0, 0.0f, 1, 0, 1));
  GetFTCTrack(kept, &n);
  EXPECT_EQ(0, n);
  LIMNORAKeelarClear(kept);
  U_KEELAR_vFollowContour_Install(nullptr);
}

// A card whose font list is missing is drawn without its texts, and the
// trace says so once.
TEST_F(Lake, MissingFontListDrawsWithoutLabels) {
  Folder(0, "");
  std::filesystem::remove(SlotFolder(0) + "/Limnora/fonts.txt");
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHORA_BASE, 1024, 768);
  ASSERT_TRUE(CHART_GENERIC_bIsChartCardOpen());
  CHART_IMAGE* image = T_CHART_pTakeChartImage();
  NAV_VIEW_INFO v{};
  v.pBitmap = image->pBitmap;
  POSITION lake{46.5, -93.5};
  nv_DegrToMeter(&lake, &v.ptOffsetCenterMM);
  v.nPixelsPerMMM = 1 << 20;
  testing::internal::CaptureStdout();
  for (int i = 0; i < 2; i++) {
    G_BMP_vSet(v.pBitmap, 0x0000);
    v.ptOffsetCenterMM.x += 40 * i;
    ASSERT_EQ(CHART_OK, U_CHART_GENERIC_vRenderChart(&v)) << i;
    int coloured = 0;
    for (S32 y = 0; y < 768; y += 16)
      for (S32 x = 0; x < 1024; x += 16) coloured += G_PIXEL_colorGetPhysicalPixel(v.pBitmap, x, y) != 0;
    EXPECT_GT(coloured, 100) << i;
  }
  const std::string trace = testing::internal::GetCapturedStdout();
  const std::string line = "the card's font list \"fonts.txt\" cannot be used (error 7): the chart is drawn without labels";
  const size_t first = trace.find(line);
  EXPECT_NE(std::string::npos, first) << trace;
  EXPECT_EQ(std::string::npos, trace.find(line, first + 1)) << "once";
}

TEST_F(Lake, PointOfSalePictureGoesToTheCardTask) {
  SetU32("CCST", 6);
  U_CHART_GENERIC_vSetPOSModeLimnora(TRUE);
  SetU32("TMMC", M_MMC);
  BITMAP b{};
  NAV_VIEW_INFO v{};
  v.pBitmap = &b;
  EXPECT_EQ(CHART_OK, U_CHART_GENERIC_vRenderChart(&v));
  auto* msg = static_cast<MSG_LOAD_LIMNORA_IMAGE*>(L_MBOX_Receive(M_MMC));
  ASSERT_NE(nullptr, msg);
  EXPECT_EQ(CMD_ID_LOAD_LIMNORA_IMAGE, msg->Header.Cmd);
  EXPECT_EQ(&b, msg->pBitmap);
  H_MEMORY_vFree(msg);
  U_CHART_GENERIC_vSetPOSModeLimnora(FALSE);
  SetU32("CCST", 0);
}

}  // namespace
