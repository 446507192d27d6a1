// The 3D chart task in the running unit: it starts with the unit and
// registers its mailbox, idles once a second while there is no 3D data,
// and keeps idling while the bird's-eye view and its split with the chart
// are on screen, whose panes then show the highway view.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/info_window_shot.h"
#include "tests/support/sd_card.h"
#include "tests/support/unit_session.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr int BIRDS_EYE_VIEW = 23;
constexpr int CHART_PLUS_BIRDS_EYE_VIEW = 25;
const std::string kIdle = "CHART3D: idle pass ";

// Waits for the next two idle passes after the trace's present end.
bool TwoMoreIdlePasses(CUnitSession& unit) {
  const size_t from = unit.Output().size();
  if (!unit.WaitForLine(kIdle, 10000, from)) return false;
  const size_t first = unit.Output().find(kIdle, from);
  return unit.WaitForLine(kIdle, 10000, first + kIdle.size());
}

TEST(ProgramChart3D, TaskIdlesWhileTheBirdsEyeViewsShowTheHighwayView) {
  CUnitSession unit;
  unit.SetEnv("TESSIX_TRACE_CHART3D", "1");
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.WaitForLine("CHART3D: task started, mailbox 40", 30000)) << unit.Output();
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  EXPECT_TRUE(TwoMoreIdlePasses(unit)) << unit.Output();
  for (const int view : {BIRDS_EYE_VIEW, CHART_PLUS_BIRDS_EYE_VIEW}) {
    const U64 before = CUnitSession::Now();
    ASSERT_TRUE(unit.StepViewTo(view, 40)) << view << unit.Output();
    CUnitSession::FRAME frame{};
    EXPECT_TRUE(unit.WaitForChangedFrame(before, 5000, &frame)) << view;
    EXPECT_TRUE(TwoMoreIdlePasses(unit)) << view << unit.Output();
  }
  EXPECT_EQ(unit.Output().find("CHART3D: shut down"), std::string::npos);
}

}  // namespace

// ------------------------------------------------------------ with a 3D dataset
// A generator card whose dataset (4 x 4 tiles of 1024 m) lies around the
// simulator's start (about 50.68 N, 1.05 W: x -117220, y 6532084): the
// bird's-eye view builds its terrain tile by tile, and once a sequence drew
// every tile a new sequence starts, and the screen is shown.
namespace {

// The 3D task's trace lines other than idle passes.
std::string Chart3DLines(const std::string& out) {
  std::string lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (line.find("CHART3D:") != std::string::npos && line.find("idle pass") == std::string::npos) lines += line + "\n";
    at = end + 1;
  }
  return lines;
}

}  // namespace

TEST(ProgramChart3D, BirdsEyeViewDrawsTheDatasetAroundTheBoat) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  const std::string card = unit.Folder() + "/card3d";
  const std::string tools = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  ASSERT_EQ(0, system((tools + "terraingen " + card + " -119268 6530036 >/dev/null 2>&1").c_str()));
  TEST_vInsertCard(unit.Folder() + "/root", std::filesystem::absolute(card).string());
  unit.SetEnv("TESSIX_TRACE_CHART3D", "1");
  unit.SetEnv("TESSIX_UNIT_ADDRESS", "127.0.0.191");
  unit.SetEnv("TESSIX_SLP_PORT", "20191");
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  ASSERT_TRUE(unit.StepViewTo(BIRDS_EYE_VIEW, 40)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("CHART3D: frame sequence of ", 30000)) << unit.Output();
  // A sequence that drew every tile: the next one starts from the cache.
  const size_t first = unit.Output().find("CHART3D: frame sequence of ");
  ASSERT_TRUE(unit.WaitForLine("CHART3D: frame sequence of ", 60000, first + 10)) << unit.Output();
  const size_t second = unit.Output().find("CHART3D: frame sequence of ", first + 10);
  ASSERT_TRUE(unit.WaitForLine("CHART3D: frame sequence of ", 60000, second + 10)) << unit.Output();
  // Every tile of the ordered list was uploaded once, one a frame.
  const std::string out = unit.Output();
  for (int tile = 0; tile < 16; ++tile)
    EXPECT_NE(out.find("CHART3D: tile " + std::to_string(tile) + " drawn"), std::string::npos) << tile << "\n"
                                                                                                 << Chart3DLines(out);
  EXPECT_EQ(infoshot::Shot(unit.Folder() + "/screen").size(), 800u * 600u);
}
