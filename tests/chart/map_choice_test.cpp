// Map choice: candidates by best level, coverage of the window, removable
// cards, the date line and the chart selection; the best level of a map.
#include <cmath>
#include <vector>

#include "source/chartcache/u_chart_cache.h"
#include "tests/chart/chart_test_env.h"

using namespace charttest;

namespace {

// The best-level cases express fMinField as multiples of 1 / kRangeUnit, so 8 / kRangeUnit reads
// as 8 units.
constexpr double kRangeUnit = 0.00026993904776301513;

struct MapSpec {
  int chart;  // index of the chart file
  S32 level;  // best level
  S32 left, bottom, right, top;
};
struct ChartSpec {
  BOOLEAN removable;
  CHART_SELECT_FILE_TYPE select;
};

// Holds the directories, headers and best levels that the chart tables point into, so these
// vectors must outlive any choice made from the tables.
struct Choice : ::testing::Test {
  std::vector<MAPDIRECTORY2> dirs;
  std::vector<std::vector<MAPHEADER2>> headers;
  std::vector<std::vector<S32>> best;

  void SetUp() override {
    // Starts each test from no open chart files, empty tables, fixed borders and automatic
    // selection.
    U_CHART_CACHE_vCloseAllChartFiles();
    T_CHART_vClearTables();
    T_CHART_vSetBorders(512, 512, 384, 384);
    SetU32("SCSL", CHART_SELECT_AUTO);
  }
  void TearDown() override {
    T_CHART_vClearTables();
    U_CHART_CACHE_vCloseAllChartFiles();
  }
  // Fills the tables as the set-up would, with the maps given in memory.
  void Load(const std::vector<ChartSpec>& charts, const std::vector<MapSpec>& maps) {
    // Every call reassigns the vectors, which invalidates the old table pointers; the tables are
    // therefore refilled here for every chart.
    CHART_TABLES& t = T_CHART_Tables();
    dirs.assign(charts.size(), MAPDIRECTORY2{});
    headers.assign(charts.size(), {});
    best.assign(charts.size(), {});
    for (const MapSpec& m : maps) {
      MAPHEADER2 h{};
      h.slLeftInMercatorMeters = m.left;
      h.slBottomInMercatorMeters = m.bottom;
      h.slRightInMercatorMeters = m.right;
      h.slTopInMercatorMeters = m.top;
      // Each map gets the same resolution, maximum scale 15, no overzoom and a field of 1.0, so
      // only its rectangle and best level vary.
      h.slResolutionX = h.slResolutionY = 1 << 24;
      h.iMaxScale = 15;
      h.sEnvLim.iMaxOvz = 0;
      h.fMinField = 1.0;
      h.ulAddrOfTheFirstMapLayerRec = 0;
      // Maps are grouped by their chart index in the order given; best keeps the same index, so
      // best[i][k] is the best level of headers[i][k].
      headers[(size_t)m.chart].push_back(h);
      best[(size_t)m.chart].push_back(m.level);
    }
    for (size_t i = 0; i < charts.size(); i++) {
      const std::string name = "c" + std::to_string(i) + ".zv2";
      // An empty chart file is written so the open succeeds; the map data comes from the in-memory
      // headers instead.
      WriteFile(FlashCharts() + "/" + name, ChartFile({}));
      const SINT id = (SINT)U_CHART_CACHE_u32OpenChartFile(DEVICE_FLASHNAND, ("/usr/tessix/ZAVIDODA/CHARTS/" + name).c_str(),
                                                           CHART_FILETYPE_ZV2);
      // On a failed open, the ASSERT returns from Load with the tables partly filled.
      ASSERT_GE(id, 0);
      for (MAPHEADER2& h : headers[i]) h.iChartDeviceId = id;
      // The directory points into headers[i], so nothing may be added to headers after this.
      dirs[i] = MAPDIRECTORY2{(SINT)headers[i].size(), (SINT)headers[i].size(), headers[i].data()};
      t.aChartList[i] = CHARTCONFIG2{id, charts[i].removable, (UCHAR)charts[i].select};
      t.pMapDirectory[i] = &dirs[i];
      t.pnBestChartScale[i] = best[i].data();
      // These two tables are indexed by device id, not by chart index.
      t.bChartDeviceIsRemovable[id] = charts[i].removable;
      t.eChartSelectFileType[id] = charts[i].select;
    }
    t.nNumCharts = (S32)charts.size();
  }
  struct Result {
    ERRORCODE status;
    int chart;
    S32 suitability;
    BOOLEAN covered;
  };
  Result Choose(S32 zoom, POINT at, S32 overzoom = 6) {
    MAPCONTEXT2 mc{};
    T_CHART_vInitializeMapContext(&mc, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    POINT rel{0, 0};
    // 9999 and 99 are sentinels: a case expecting them checks that no chart was chosen and neither
    // output was written.
    Result r{0, -1, 9999, 99};
    r.status = T_CHART_eChooseView(CHART_FILETYPE_ZV2, zoom, &at, &mc, &rel, overzoom, &r.suitability, &r.covered,
                                   TRUE);
    // Maps the chosen device id back to a chart index; it stays -1 when no map was chosen.
    for (size_t i = 0; i < dirs.size(); i++)
      if (T_CHART_Tables().aChartList[i].iChartId == mc.sMapHeader.iChartDeviceId) r.chart = (int)i;
    return r;
  }
};

constexpr S32 M = 1000000;  // a map 2,000,000 m wide around the point covers any window below level 20

TEST_F(Choice, Candidates) {
  struct Case {
    const char* what;
    std::vector<ChartSpec> charts;
    std::vector<MapSpec> maps;
    S32 zoom;
    POINT at;
    U32 select;
    ERRORCODE status;
    int chart;
    S32 suitability;
    BOOLEAN covered;
  };
  const ChartSpec fixed{FALSE, CHART_SELECT_INTERNAL}, card{TRUE, CHART_SELECT_BOTTOMCHART};
  const ChartSpec angler{TRUE, CHART_SELECT_BOTTOMANGLERPACK};
  // Traced suitabilities: level 12 at zoom 13 gives -1 - 25 = -26. Level 12 at zoom 11 gives -76
  // on a fixed card and -51 on a removable one. A map that holds the point but not the whole
  // window adds -100, giving 12 - 25 - 100 = -113. A left edge of 19000000 east of a right edge of
  // -19000000 wraps across the date line.
  const Case cases[] = {
      {"levels 12 and 14 at zoom 13: the 12 map, lower", {fixed, fixed},
       {{0, 12, -M, -M, M, M}, {1, 14, -M, -M, M, M}}, 13, {0, 0}, 0, CHART_OK, 0, -1 - 25, TRUE},
      {"levels 14 then 12 at zoom 11: the 12 map, higher, fixed card", {fixed, fixed},
       {{0, 14, -M, -M, M, M}, {1, 12, -M, -M, M, M}}, 11, {0, 0}, 0, CHART_OK, 1, -76, TRUE},
      {"levels 12 then 14 at zoom 11: the 12 map", {fixed, fixed}, {{0, 12, -M, -M, M, M}, {1, 14, -M, -M, M, M}},
       11, {0, 0}, 0, CHART_OK, 0, -76, TRUE},
      {"the 12 map on a removable card: -51", {card, card}, {{0, 14, -M, -M, M, M}, {1, 12, -M, -M, M, M}}, 11,
       {0, 0}, 0, CHART_OK, 1, -51, TRUE},
      {"too deep an overzoom: nothing", {fixed}, {{0, 18, -M, -M, M, M}}, 11, {0, 0}, 0, CHART_NO_CHART, -1, 9999,
       99},
      {"removable card preferred among lower maps", {card, fixed}, {{0, 10, -M, -M, M, M}, {1, 11, -M, -M, M, M}},
       13, {0, 0}, 0, CHART_OK, 0, -3, TRUE},
      {"map holds the point but not the window: not covered", {fixed}, {{0, 12, -M, -M, M, M}}, 13, {M - 10, 0}, 0,
       CHART_OK, 0, 12 - 25 - 100, FALSE},
      {"date line: point east of the left edge", {fixed}, {{0, 12, 19000000, -M, -19000000, M}}, 12,
       {19900000, 0}, 0, CHART_OK, 0, -25, TRUE},
      {"date line: point west of the right edge", {fixed}, {{0, 12, 19000000, -M, -19000000, M}}, 12,
       {-19900000, 0}, 0, CHART_OK, 0, -25, TRUE},
      {"date line: point outside", {fixed}, {{0, 12, 19000000, -M, -19000000, M}}, 12, {0, 0}, 0, CHART_NO_CHART,
       -1, 9999, 99},
      {"SCSL 0 never chooses an AnglerPack card", {angler}, {{0, 12, -M, -M, M, M}}, 12, {0, 0}, 0, CHART_NO_CHART,
       -1, 9999, 99},
      {"SCSL 3 chooses only that card", {card, angler}, {{0, 12, -M, -M, M, M}, {1, 11, -M, -M, M, M}}, 12, {0, 0},
       3, CHART_OK, 1, -1, TRUE},
      {"a map without a best level is never chosen", {fixed}, {{0, CHART_NO_BEST_LEVEL, -M, -M, M, M}}, 12, {0, 0},
       0, CHART_NO_CHART, -1, 9999, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reloads from nothing, so no tables or open files carry over from the previous
    // case.
    U_CHART_CACHE_vCloseAllChartFiles();
    T_CHART_vClearTables();
    SetU32("SCSL", c.select);
    Load(c.charts, c.maps);
    const Result r = Choose(c.zoom, c.at);
    EXPECT_EQ(c.status, r.status);
    // The chart index is checked only on success; on failure it stays -1.
    if (c.status == CHART_OK) EXPECT_EQ(c.chart, r.chart);
    EXPECT_EQ(c.suitability, r.suitability);
    EXPECT_EQ(c.covered, r.covered);
  }
}

TEST_F(Choice, NoChartsLoaded) { EXPECT_EQ(CHART_NO_CHART, Choose(12, {0, 0}).status); }

TEST(BestLevel, FromTheMinimumField) {
  struct Case {
    double field;  // fMinField
    S32 overzoom;
    S32 level;
  };
  // Traced: log2 8 = 3, plus overzoom 2, plus 15 gives 20. log2 1 = 0 gives 15. log2 0.5 = -1,
  // plus overzoom 1, gives 15. A negative or zero field gives no best level.
  const Case cases[] = {
      {8.0 / kRangeUnit, 2, 20},  // log2 8 = 3: 3 + 2 + 15
      {1.0 / kRangeUnit, 0, 15},
      {0.5 / kRangeUnit, 1, 15},
      {-14.0, 14, CHART_NO_BEST_LEVEL},  // the header's default: no usable field
      {0.0, 0, CHART_NO_BEST_LEVEL},
  };
  for (const Case& c : cases) {
    MAPHEADER2 h{};
    h.fMinField = c.field;
    h.sEnvLim.iMaxOvz = c.overzoom;
    EXPECT_EQ(c.level, T_CHART_nBestLevel(&h)) << c.field;
  }
}

}  // namespace
