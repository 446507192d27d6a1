// The scan of the card slots and the internal flash.
#include <cstring>
#include <vector>

#include "source/chart/t_chart_readb.h"
#include "source/chartcache/u_chart_cache.h"
#include "tests/chart/chart_test_env.h"

using namespace charttest;
using chartcard::MapHeaderFields;

namespace {

MapHeaderFields Map(int32_t left, int32_t bottom, int32_t right, int32_t top) {
  MapHeaderFields m;
  m.left = left, m.bottom = bottom, m.right = right, m.top = top;
  m.resX = 4096, m.resY = 4096;
  return m;
}

// Each test gets arrays sized to CHART_MAX_CHARTS, so the scan can fill any entry. SetUp closes
// every cached chart file, resets the image memory and clears the card folders, so each scan
// starts with no open file and all of the image memory free.
struct Scan : ::testing::Test {
  std::vector<CHARTCONFIG2> list = std::vector<CHARTCONFIG2>(CHART_MAX_CHARTS);
  std::vector<MAPDIRECTORY2*> dirs = std::vector<MAPDIRECTORY2*>(CHART_MAX_CHARTS);
  void SetUp() override {
    U_CHART_CACHE_vCloseAllChartFiles();
    T_CHART_vResetImageMemory();
    ClearCards();
  }
  void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
  // Run returns how many entries of list and dirs the scan filled; the tests read only that many
  // rows, except the last test, which also checks the entry after them.
  S32 Run() { return T_CHART_READB_nInitCharts(list.data(), dirs.data()); }
  // The buffer starts empty, so a lookup that writes nothing gives an empty name.
  std::string Name(S32 i) {
    char name[256] = "";
    U_CHART_CACHE_bGetChartFilename(list[(size_t)i].iChartId, name);
    return name;
  }
};

// Slot 0 holds two vector charts (one with two maps), a ZP2 file with no maps, a TXT file the scan
// must pass over, and a naming file whose name becomes the card name.
TEST_F(Scan, CardsAndInternalFlash) {
  const std::string c0 = SlotFolder(0) + "/ZAVIDODA/CHARTS/";
  WriteFile(c0 + "AAA.ZV2", ChartFile({Map(0, 0, 100000, 100000), Map(10, 10, 50000, 50000)}));
  WriteFile(c0 + "BBB.zv3", ChartFile({Map(0, 0, 100000, 100000)}));
  WriteFile(c0 + "CCC.ZP2", ChartFile({}));
  WriteFile(c0 + "DDD.TXT", ChartFile({}));
  WriteEmpty(SlotFolder(0) + "/LongCardName.id");
  // Slot 1: no naming file; the first vector file names the card; its
  // directory is unreadable (a directory entry that leads outside the file).
  const std::string c1 = SlotFolder(1) + "/ZAVIDODA/CHARTS/";
  // Record 4 holds a value that points past the end of the file, so reading the directory fails.
  chartcard::CardImage bad;
  bad.Record(4, chartcard::Bytes().u32(0x00FFFFFF));
  WriteFile(c1 + "topcard.zv2", bad);
  WriteFile(FlashCharts() + "/world.zv2", ChartFile({Map(-20000000, -15000000, 20000000, 15000000)}));
  SetBool("CSD0", TRUE);
  SetBool("CSD1", TRUE);

  // Five entries: AAA, BBB and CCC from slot 0, the broken topcard from slot 1, and world from the
  // flash. DDD.TXT takes no entry.
  const S32 n = Run();
  ASSERT_EQ(5, n);
  struct Row {
    const char* name;
    bool open;
    BOOL removable;
    UCHAR select;
    int maps;  // -1: no directory
  };
  // The select type follows the extension and the place, whatever the letter case: 2 for a slot-0
  // ZV2, 3 for a slot-0 zv3, 0 for a ZP2, 4 for the slot-1 chart and 1 for the flash. The broken
  // file keeps its entry but has no id.
  const Row rows[] = {
      {"AAA.ZV2", true, TRUE, 2, 2},  {"BBB.zv3", true, TRUE, 3, 1},    {"CCC.ZP2", true, TRUE, 0, -1},
      {"", false, FALSE, 4, -1},       {"world.zv2", true, FALSE, 1, 1},
  };
  for (S32 i = 0; i < n; i++) {
    SCOPED_TRACE(i);
    const Row& r = rows[i];
    // A chart counts as open when its id is zero or above. The broken entry's id is negative and
    // it has no directory.
    EXPECT_EQ(r.open, list[(size_t)i].iChartId >= 0);
    if (r.open) EXPECT_EQ(r.name, Name(i));
    EXPECT_EQ(r.removable, list[(size_t)i].bDeviceIsRemovable);
    EXPECT_EQ(r.select, list[(size_t)i].ucChartSelectFileType);
    if (r.maps < 0) {
      EXPECT_EQ(nullptr, dirs[(size_t)i]);
    } else {
      ASSERT_NE(nullptr, dirs[(size_t)i]);
      EXPECT_EQ(r.maps, dirs[(size_t)i]->iNumOfMaps);
    }
  }
  // Slot 0 has a zv3 file, so it counts as an AnglerPack card; slot 1 has only a ZV2.
  EXPECT_TRUE(T_CHART_READB_bIsChartCard(0));
  EXPECT_TRUE(T_CHART_READB_bIsAnglerPackCard(0));
  EXPECT_TRUE(T_CHART_READB_bIsChartCard(1));
  EXPECT_FALSE(T_CHART_READB_bIsAnglerPackCard(1));
  void* name = nullptr;
  // With a naming file, the card name is "LongCardName" cut to eight letters in upper case.
  // Without one, it is the first vector file's name without its extension, in upper case.
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(K("CCHA"), &name));
  EXPECT_STREQ("LONGCARD", static_cast<const char*>(name));
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(K("CCH1"), &name));
  EXPECT_STREQ("TOPCARD", static_cast<const char*>(name));
}

TEST_F(Scan, UnmountedSlotsAndBrokenInternalChart) {
  WriteFile(SlotFolder(0) + "/ZAVIDODA/CHARTS/AAA.ZV2", ChartFile({Map(0, 0, 100000, 100000)}));
  // Slot 0 not mounted (CSD0 FALSE): not looked at. The internal chart's
  // directory leads outside its file: it is given up, the scan goes on.
  chartcard::CardImage bad;
  bad.Record(4, chartcard::Bytes().u32(0x00FFFFFF));
  WriteFile(FlashCharts() + "/TST55F12.zv2", bad);
  WriteFile(FlashCharts() + "/MI.zv2", ChartFile({Map(0, 0, 100000, 100000)}));
  // The broken flash file still takes entry 0, with id -1 and no directory; the scan goes on to
  // MI.zv2.
  ASSERT_EQ(2, Run());
  EXPECT_EQ(-1, list[0].iChartId);
  EXPECT_EQ(nullptr, dirs[0]);
  EXPECT_EQ("MI.zv2", Name(1));
  EXPECT_EQ(CHART_SELECT_INTERNAL, list[1].ucChartSelectFileType);
  EXPECT_FALSE(T_CHART_READB_bIsChartCard(0));
}

TEST_F(Scan, CardThatNoLongerFitsTheImageMemoryIsSkipped) {
  const std::string c0 = SlotFolder(0) + "/ZAVIDODA/CHARTS/";
  WriteFile(c0 + "AAA.ZV2", ChartFile({Map(0, 0, 100000, 100000)}));
  WriteFile(c0 + "BBB.ZV2", ChartFile({Map(0, 0, 100000, 100000)}));
  SetBool("CSD0", TRUE);
  // Leave room for the first chart's directory only.
  const size_t a = alignof(std::max_align_t);
  // Each allocation is rounded up to max_align_t. For example, with an alignment of 16 and sizes
  // 40 and 100, this gives 48 + 112 = 160, the cost of one single-map directory.
  const size_t need = ((sizeof(MAPDIRECTORY2) + a - 1) & ~(a - 1)) + ((sizeof(MAPHEADER2) + a - 1) & ~(a - 1));
  const size_t room = CHART_IMAGES * (size_t)CHART_IMAGE_SLOT_BYTES;
  // What is left is need plus one alignment unit: room for AAA's directory, but not for BBB's.
  ASSERT_NE(nullptr, T_CHART_pvMalloc((U32)(room - need - a)));
  const S32 n = Run();
  EXPECT_EQ(1, n);
  EXPECT_EQ("AAA.ZV2", Name(0));
  ASSERT_NE(nullptr, dirs[0]);
  // The skipped BBB leaves entry 1 without an open chart.
  EXPECT_EQ(-1, list[1].iChartId);
}

}  // namespace
