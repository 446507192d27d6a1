// The 3D chart task in the running unit: it starts with the unit and
// registers its mailbox, idles once a second while there is no 3D data,
// and keeps idling while the bird's-eye view and its split with the chart
// are on screen, whose panes then show the highway view.
#include <gtest/gtest.h>

#include <string>

#include "source/core/dd_key.h"
#include "tests/support/golden.h"
#include "tests/support/info_window_shot.h"
#include "tests/support/sd_card.h"
#include "tests/support/seed_store.h"
#include "tests/support/still_gps.h"
#include "tests/support/unit_session.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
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

// The vertex counts of the tiles drawn in `out` ("CHART3D: tile N drawn, M
// vertices"), in trace order.
std::vector<int> DrawnVertexCounts(const std::string& out) {
  const std::string drawn = " drawn, ";
  std::vector<int> counts;
  for (size_t at = out.find(drawn); at != std::string::npos; at = out.find(drawn, at + drawn.size()))
    counts.push_back(atoi(out.c_str() + at + drawn.size()));
  return counts;
}

// A card of the generator's datasets around the simulator's start in slot
// 0 of the session's host root; with bEast also the dataset east of them.
bool InsertTerrainCard(CUnitSession& unit, bool bEast = false) {
  const std::string card = unit.Folder() + "/card3d";
  const std::string tools = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  const std::string east = bEast ? " east" : "";
  if (system((tools + "terraingen " + card + " -119268 6530036" + east + " >/dev/null 2>&1").c_str()) != 0)
    return false;
  TEST_vInsertCard(unit.Folder() + "/root", std::filesystem::absolute(card).string());
  return true;
}

// Waits for every tile of the dataset to have been drawn since `from` and
// for two more sequences to begin (the one between them drew every tile
// from the cache).
bool WholeSequenceShown(CUnitSession& unit, size_t from) {
  for (int tile = 0; tile < 16; ++tile)
    if (!unit.WaitForLine("CHART3D: tile " + std::to_string(tile) + " drawn", 60000, from)) return false;
  size_t at = unit.Output().size();
  for (int k = 0; k < 2; ++k) {
    if (!unit.WaitForLine("CHART3D: frame sequence of ", 30000, at)) return false;
    at = unit.Output().find("CHART3D: frame sequence of ", at) + 10;
  }
  return true;
}

// The share of the pixels of rows top to bottom (from the top) that are
// coloured: bright enough (a channel of 64 or more of 255) and not grey
// (channels 24 or more apart).
double ColouredShare(const std::vector<U16>& px, int top, int bottom) {
  long coloured = 0, all = 0;
  for (int row = top; row <= bottom; ++row)
    for (int x = 0; x < 800; ++x, ++all) {
      const U16 p = px[(size_t)row * 800 + x];
      const int r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
      const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
      if (hi >= 64 && hi - lo >= 24) ++coloured;
    }
  return (double)coloured / (double)all;
}

}  // namespace

TEST(ProgramChart3D, BirdsEyeViewDrawsTheDatasetAroundTheBoat) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  ASSERT_TRUE(InsertTerrainCard(unit));
  unit.SetEnv("TESSIX_TRACE_CHART3D", "1");
  unit.SetEnv("TESSIX_UNIT_ADDRESS", "127.0.0.191");
  unit.SetEnv("TESSIX_SLP_PORT", "20191");
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  ASSERT_TRUE(unit.StepViewTo(BIRDS_EYE_VIEW, 40)) << unit.Output();
  // Every tile of the ordered list is uploaded once, one a frame; then a
  // sequence draws them all from the cache, and the next one starts.
  ASSERT_TRUE(WholeSequenceShown(unit, 0)) << Chart3DLines(unit.Output());
  // The terrain below the horizon is coloured (the lake's blues, the
  // shore's sand, the photos' fields), not black: a tile without textures
  // fills its square black.
  const std::vector<U16> shot = infoshot::Shot(unit.Folder() + "/screen");
  ASSERT_EQ(shot.size(), 800u * 600u);
  EXPECT_GT(ColouredShare(shot, 250, 480), 0.5) << "the terrain is drawn dark";
}

// ------------------------------------------------------------ goldens
// Normal operation with a still GPS at 50 40.800 N, 1 03.180 W (x -117224,
// y 6531921: in the generator's lake, near the middle of its dataset): the
// boat and the view stand still, so once a sequence has drawn every tile
// the screen is the same in every run but for the software rasteriser's
// rounding, which the tolerance allows (each 8-bit channel within 4, at
// most 0.5 % of the pixels beyond).
namespace {

const GOLDEN_TOLERANCE k3DTolerance{4, 0.005};
// The simulator preselected without a transducer: the north cursor moves up
// to normal operation; the seeded store has had its quick setup.
const std::vector<int> kNormalWithoutTransducer = {DD_SLOT_MENU, DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_EAST,
                                                   DD_SLOT_EXIT};

struct SHOT {
  int view;
  const char* golden;
  std::vector<int> keys = {};  // pressed in the view before the shot
};

// Waits for two sequences after `from` that found the view unchanged
// when they ended: the frame shown between them holds every tile of a view
// that stood still.
bool ShownWhole(CUnitSession& unit, size_t from) {
  const std::string unchanged = "CHART3D: view unchanged, waiting";
  for (int k = 0; k < 2; ++k) {
    if (!unit.WaitForLine(unchanged, 120000, from)) return false;
    from = unit.Output().find(unchanged, from) + unchanged.size();
  }
  return true;
}

// One run with the settings seeded, a card of the generator's datasets and
// the still GPS: each view of shots in turn, its screen against its golden.
void ExpectStillViews(const std::map<std::string, U32>& settings, const std::vector<SHOT>& shots,
                      const std::string& course = "0.0") {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  std::map<std::string, U32> seeds = {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}};
  seeds.insert(settings.begin(), settings.end());
  SeedStore(unit.Folder() + "/cwd", seeds);
  ASSERT_TRUE(InsertTerrainCard(unit));
  unit.SetEnv("TESSIX_TRACE_CHART3D", "1");
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  StillGps gps(unit.Folder() + "/cwd", "5040.800,N", "00103.180,W", course);
  ASSERT_TRUE(unit.StartWithKeys(kNormalWithoutTransducer, 60000)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("NMEA: position source", 60000)) << unit.Output();
  for (const SHOT& s : shots) {
    const size_t from = unit.Output().size();
    ASSERT_TRUE(unit.StepViewTo(s.view, 40)) << s.golden << unit.Output();
    // The view has settled once the last key's move is taken.
    size_t settled = from;
    for (const int key : s.keys) {
      // Each press once the 3D task has taken the last one's move and its
      // cursor activity is over.
      const size_t pressed = unit.Output().size();
      ASSERT_TRUE(unit.Key(key, 1) && unit.Key(key, 0));
      ASSERT_TRUE(unit.WaitForLine("CHART3D: cursor activity over", 10000, pressed))
          << s.golden << "\n" << Chart3DLines(unit.Output().substr(pressed));
      settled = unit.Output().find("CHART3D: cursor activity over", pressed);
    }
    ASSERT_TRUE(ShownWhole(unit, settled)) << s.golden << "\n" << Chart3DLines(unit.Output());
    // The tiles drawn carry the landscape's relief: a mesh, not the two
    // triangles of a flat tile. A view that draws only tiles an earlier
    // view of the run uploaded has them from that view's uploads.
    std::vector<int> counts = DrawnVertexCounts(unit.Output().substr(from));
    if (counts.empty()) counts = DrawnVertexCounts(unit.Output());
    ASSERT_FALSE(counts.empty()) << s.golden << ": no tile upload traced\n" << Chart3DLines(unit.Output());
    EXPECT_GT(*std::max_element(counts.begin(), counts.end()), 6) << s.golden << "\n" << Chart3DLines(unit.Output());
    const std::vector<U16> shot = infoshot::Shot(unit.Folder() + "/screen");
    ASSERT_EQ(shot.size(), 800u * 600u) << s.golden;
    ExpectMatchesGoldenWithin(shot.data(), 800, 600, 800, s.golden, k3DTolerance);
  }
}

}  // namespace

// Photos on (the default), exaggeration 1: the bird's-eye view, then the
// split with the chart.
TEST(ProgramChart3D, StillBoatViewsWithPhotosMatchTheirGoldens) {
  ExpectStillViews({}, {{BIRDS_EYE_VIEW, "chart3d/program_birds_eye_photos"},
                        {CHART_PLUS_BIRDS_EYE_VIEW, "chart3d/program_birds_eye_split_photos"}});
}

// Photos off, exaggeration 3: the height colours and shading, the relief
// raised.
TEST(ProgramChart3D, StillBoatViewsWithoutPhotosRaisedMatchTheirGoldens) {
  ExpectStillViews({{"SP3O", 0}, {"SPVT", 3}}, {{BIRDS_EYE_VIEW, "chart3d/program_birds_eye_relief"},
                                                {CHART_PLUS_BIRDS_EYE_VIEW, "chart3d/program_birds_eye_split_relief"}});
}

// The card taken out while the first sequence is still loading tiles: the
// task rescans the cards, finds no dataset and idles (the bird's-eye view
// shows the highway view again), and no tile is loaded after the card went.
TEST(ProgramChart3D, ACardTakenOutMidSequenceBringsBackTheHighwayView) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  ASSERT_TRUE(InsertTerrainCard(unit));
  unit.SetEnv("TESSIX_TRACE_CHART3D", "1");
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  ASSERT_TRUE(unit.StepViewTo(BIRDS_EYE_VIEW, 40)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("CHART3D: tile 2 drawn", 60000)) << Chart3DLines(unit.Output());
  ASSERT_EQ(unit.Output().find("CHART3D: tile 15 drawn"), std::string::npos) << "the sequence ended before the removal";
  TEST_vRemoveCard(unit.Folder() + "/root");
  const size_t removed = unit.Output().size();
  ASSERT_TRUE(unit.WaitForLine("CHART3D: 0 3D datasets on the cards", 30000, removed)) << Chart3DLines(unit.Output());
  const size_t rescanned = unit.Output().find("CHART3D: 0 3D datasets on the cards", removed);
  ASSERT_TRUE(TwoMoreIdlePasses(unit)) << Chart3DLines(unit.Output());
  const std::string after = unit.Output().substr(rescanned);
  EXPECT_EQ(after.find(" drawn, "), std::string::npos) << Chart3DLines(after);
  EXPECT_EQ(after.find("CHART3D: frame sequence"), std::string::npos) << Chart3DLines(after);
  EXPECT_EQ(unit.Output().find("CHART3D: shut down"), std::string::npos);
}

// Course 90: the view looks east from behind the boat. Three presses of
// the north cursor put the cursor ahead of the boat and the view centres on
// it: the camera moves forward, the boat is drawn nearer.
TEST(ProgramChart3D, StillBoatHeadingEastAndTheCursorMatchTheirGoldens) {
  ExpectStillViews({}, {{BIRDS_EYE_VIEW, "chart3d/program_birds_eye_east"},
                        {BIRDS_EYE_VIEW, "chart3d/program_birds_eye_cursor",
                         {DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_NORTH}}},
                   "90.0");
}

// Two datasets border on border, the second east of the first, with the
// same tile numbers: the boat moves from the lake of the first to the
// middle of the second (x -113124, 1 00.972 W). The second dataset is
// opened and every one of its tiles uploaded with its own textures: none
// of the first one's tiles is drawn in its place.
TEST(ProgramChart3D, MovingIntoTheNeighbouringDatasetDrawsItsOwnTiles) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  SeedStore(unit.Folder() + "/cwd", {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}});
  ASSERT_TRUE(InsertTerrainCard(unit, true));
  unit.SetEnv("TESSIX_TRACE_CHART3D", "1");
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  const std::string opened = "DEMO3DE.DDS open";
  {
    StillGps gps(unit.Folder() + "/cwd", "5040.800,N", "00103.180,W");
    ASSERT_TRUE(unit.StartWithKeys(kNormalWithoutTransducer, 60000)) << unit.Output();
    ASSERT_TRUE(unit.WaitForLine("NMEA: position source", 60000)) << unit.Output();
    const size_t from = unit.Output().size();
    ASSERT_TRUE(unit.StepViewTo(BIRDS_EYE_VIEW, 40)) << unit.Output();
    ASSERT_TRUE(ShownWhole(unit, from)) << Chart3DLines(unit.Output());
    ASSERT_EQ(unit.Output().find(opened), std::string::npos) << Chart3DLines(unit.Output());
  }
  const size_t moved = unit.Output().size();
  StillGps gps(unit.Folder() + "/cwd", "5040.800,N", "00100.972,W");
  ASSERT_TRUE(unit.WaitForLine(opened, 60000, moved)) << Chart3DLines(unit.Output().substr(moved));
  const size_t at = unit.Output().find(opened, moved);
  ASSERT_TRUE(WholeSequenceShown(unit, at)) << Chart3DLines(unit.Output().substr(moved));
  ASSERT_TRUE(ShownWhole(unit, at)) << Chart3DLines(unit.Output().substr(moved));
  const std::vector<U16> shot = infoshot::Shot(unit.Folder() + "/screen");
  ASSERT_EQ(shot.size(), 800u * 600u);
  ExpectMatchesGoldenWithin(shot.data(), 800, 600, 800, "chart3d/program_birds_eye_next_dataset", k3DTolerance);
}
