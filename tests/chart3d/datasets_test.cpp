// The 3D datasets on the cards: which descriptors a scan takes from which
// slot, the strict choice of the dataset under the view centre (the current
// one kept while it holds it), and the world boxes of its tiles handed to
// the chart task as a copy.
#include "source/chart3d/t_chart_3d_datasets.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/terrain/damlib.h"
#include "tests/support/temp_root.h"
#include "tools/terraingen/d2t_writer.h"
#include "tools/terraingen/dds_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// A 4 x 4 dataset of 1024-metre tiles at (x, y) with its link file.
void Dataset(const std::string& folder, const std::string& name, const std::string& linkName, double x, double y) {
  const terraingen::Dataset d = terraingen::GridDataset(4, 4, 1024.0, x, y);
  Write(folder + name, terraingen::EncodeDescriptor(d));
  std::vector<std::vector<terraingen::TextureLink>> links(1, std::vector<terraingen::TextureLink>(d.tiles.size()));
  Write(folder + linkName, terraingen::EncodeTextureLinks(links));
}

void SetBool(const char* key, BOOLEAN v) {
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
}

class Datasets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string root = temp_root::MakeHostRoot("chart3d_datasets");
    const std::string card0 = root + "/mnt/mmc0/ZAVIDODA/CHARTS/", card1 = root + "/mnt/mmc1/ZAVIDODA/CHARTS/";
    Dataset(card0, "A.DDS", "A.D2T", 0, 0);
    Dataset(card0, "b.dds", "b.D2T", 2048, 0);             // overlaps A; small letters taken
    Dataset(card0, "CDDS", "CD2T", 50000, 0);              // no dot: not a dataset
    Dataset(card1, "D.DDS", "D.D2T", 20038300 - 2048, 0);  // its eastern tiles cross the date line
    Dataset(card0, "E.DDS", "E.D2T", 100000, 0);
    std::filesystem::remove(card0 + "E.D2T");  // no texture links: E cannot be opened
    Dataset(card0, "F.DDS", "F.D2T", 1e15, 0);  // beyond the world: not taken
    Dataset(card0, "G.DDS", "G.D2T", std::nan(""), 0);
    H_DATABASE_vInit();
    static std::vector<U8> load(1 << 20), blocks(4096 * 64);
    ASSERT_TRUE(InitDamLib((S32)load.size(), load.data(), 64, 4096, blocks.data()));
  }
  static void Scan(U32 source) {
    SetBool("CSD0", TRUE);
    SetBool("CSD1", TRUE);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), source, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    (void)L_SEMA_Signal(SEMA_CHART3D_SETUP);  // the chart task's set-up is done
    T_CHART_3D_vSetup3dCharts();
  }
  static std::string Chosen(S32 x, S32 y) {
    const CHART_3D_DIR_ENTRY* e = T_CHART_3D_pGetCurrentChart(x, y);
    if (e == nullptr) return "";
    return std::filesystem::path(e->filename).filename().string();
  }
};

TEST_F(Datasets, TheSourceChoosesTheSlotsScanned) {
  struct Case {
    U32 scsl;
    S32 count;
  };
  const Case cases[] = {{0, 4}, {2, 4}, {3, 4}, {4, 1}, {5, 1}};
  for (const Case& c : cases) {
    Scan(c.scsl);
    EXPECT_EQ(T_CHART_3D_nDatasetCount(), c.count) << c.scsl;
  }
}

TEST_F(Datasets, TheCentreMustLieStrictlyInsideAndTheCurrentOneStays) {
  Scan(0);
  struct Case {
    S32 x, y;
    const char* want;
  };
  const Case cases[] = {
      {0, 100, ""},  // on A's western border
      {100, 0, ""},  // on the southern border
      {100, 100, "A.DDS"},
      {3000, 100, "A.DDS"},  // A and b overlap: A stays
      {5000, 100, "b.dds"},
      {3000, 100, "b.dds"},  // now b stays
      {4096, 100, "b.dds"},
      {6144, 100, ""},  // b's eastern border
  };
  for (const Case& c : cases) EXPECT_EQ(Chosen(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST_F(Datasets, TileBoxesAreCopiedInWorldMetresWrappedEachOnItsOwn) {
  Scan(0);
  ASSERT_EQ(Chosen(100, 100), "A.DDS");
  BOX_BOUNDS boxes[20]{};
  S32 n = 0;
  T_CHART_3D_vCopyTilesInCurrentDataset(boxes, 20, &n);
  ASSERT_EQ(n, 16);
  for (S32 i = 0; i < n; ++i) {
    EXPECT_EQ(boxes[i].s32East - boxes[i].s32West, 1024) << i;
    EXPECT_EQ(boxes[i].s32North - boxes[i].s32South, 1024) << i;
  }
  T_CHART_3D_vCopyTilesInCurrentDataset(boxes, 3, &n);
  EXPECT_EQ(n, 3) << "no more than the caller holds";
  // Across the date line: a tile's west and east are wrapped apiece.
  ASSERT_EQ(Chosen(20038300 - 100, 100), "D.DDS");
  T_CHART_3D_vCopyTilesInCurrentDataset(boxes, 20, &n);
  ASSERT_EQ(n, 16);
  int crossing = 0;
  for (S32 i = 0; i < n; ++i) {
    EXPECT_GE(boxes[i].s32West, -20038300);
    EXPECT_LE(boxes[i].s32East, 20038300);
    if (boxes[i].s32West > 0 && boxes[i].s32East < 0) ++crossing;
  }
  // The column starting on the line keeps its west (20038300, not above)
  // and wraps its east to the far side.
  EXPECT_EQ(crossing, 4);
  EXPECT_EQ(Chosen(0, 100), "");
  T_CHART_3D_vCopyTilesInCurrentDataset(boxes, 20, &n);
  EXPECT_EQ(n, 0) << "no dataset, no boxes";
}

TEST_F(Datasets, ADatasetThatFailsToOpenLeavesNoneCurrent) {
  Scan(0);
  ASSERT_EQ(Chosen(100, 100), "A.DDS");
  EXPECT_EQ(Chosen(101000, 100), "") << "E has no texture links";
  EXPECT_FALSE(DatasetIsOpen());
  BOX_BOUNDS boxes[20]{};
  S32 n = -1;
  T_CHART_3D_vCopyTilesInCurrentDataset(boxes, 20, &n);
  EXPECT_EQ(n, 0);
  // Back into A: it is opened again and its tiles listed again.
  ASSERT_EQ(Chosen(100, 100), "A.DDS");
  EXPECT_TRUE(DatasetIsOpen());
  T_CHART_3D_vCopyTilesInCurrentDataset(boxes, 20, &n);
  EXPECT_EQ(n, 16);
  T_CHART_3D_vCopyTilesInCurrentDataset(boxes, 20, nullptr);  // no count wanted: nothing written
}

}  // namespace
