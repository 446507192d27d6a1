// The 3D chart task in the running unit: it starts with the unit and
// registers its mailbox, idles once a second while there is no 3D data,
// and keeps idling while the bird's-eye view and its split with the chart
// are on screen, whose panes then show the highway view.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/unit_session.h"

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
