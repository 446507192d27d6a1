// Loop playback: the step after each full draw as a table of cycles
// (no frame, one frame, three frames, switched on mid-cycle), and one
// capture end to end through the task's capture and the rebuild that
// requests the stored frame's tiles.
#include <array>

#include "tests/weather/view_rig.h"

namespace {

using namespace weather_rig;
using LoopPlayback = WeatherView;

// The frame shown by each of n full draws from the given state.
std::vector<int> Shown(SATWX_PLAYBACK_STATE start, std::array<U32, 3> stamps, int n) {
  T_SATWX_vSetPlayback(&start, stamps.data());
  std::vector<int> out;
  for (int k = 0; k < n; ++k) {
    SATWX_PLAYBACK_STATE s{};
    T_SATWX_vReadPlayback(&s);
    out.push_back(s.u8LoopCount <= 2 ? s.u8LoopIdx : 3);
    T_SATWX_vStepLoopPlayback();
  }
  return out;
}

TEST_F(LoopPlayback, CyclesOldestToNewestThenLive) {
  const SATWX_PLAYBACK_STATE onFromStart{3, 0, 2, 0};
  struct {
    const char* what;
    SATWX_PLAYBACK_STATE start;
    std::array<U32, 3> stamps;
    std::vector<int> shown;
  } const cases[] = {
      {"no frame: live only", onFromStart, {0, 0, 0}, {3, 3, 3, 3, 3, 3, 3, 3, 3}},
      // Live three draws (repeat 2), the frame two (repeat 1).
      {"one frame in slot 0", {3, 0, 2, 1}, {100, 0, 0}, {3, 3, 3, 0, 0, 3, 3, 3, 0, 0}},
      {"three frames, oldest is slot 1", {3, 0, 2, 1}, {300, 100, 200},
       {3, 3, 3, 1, 1, 2, 2, 0, 0, 3, 3, 3, 1}},
      // Switched on mid-cycle: the frame shown is 3, the position and the
      // repeat count are kept; the live tiles show and then the oldest.
      {"switched on mid-cycle", {3, 1, 0, 0}, {100, 200, 300}, {3, 0, 0, 1, 1, 2, 2, 3, 3, 3}},
      {"repeat count 1 left", {0, 0, 1, 0}, {100, 200, 0}, {0, 0, 1, 1, 3, 3, 3, 0}},
      {"repeat count 2 left", {3, 3, 2, 0}, {100, 0, 0}, {3, 3, 3, 0, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.shown, Shown(c.start, c.stamps, (int)c.shown.size()));
  }
}

TEST_F(LoopPlayback, OneCaptureEndToEnd) {
  NewData("IWPM", SCALE_1000);
  TEST_vDrainAccessoryMail(M_SATWX_DATA);
  const SATWX_PLAYBACK_STATE start{3, 0, 2, 0};
  const U32 none[3] = {0, 0, 0};
  T_SATWX_vSetPlayback(&start, none);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 123456, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  // One answer before the capture: the frame keeps it.
  FillScreenTile(Tile(4).Header, 5, false, 0);
  Answer(4, SATWX_CURRENT_DATA);
  T_SATWX_vCaptureLoopPlayback();
  SATWX_PLAYBACK_STATE s{};
  T_SATWX_vReadPlayback(&s);
  EXPECT_EQ(1, s.u8NextCapture);
  EXPECT_EQ(5, Tile(4, 0).aWeather[1][2]);
  // Switching playback on rebuilds the captured frame and asks for it.
  NewData("SWLP", 1);
  int frames = 0;
  while (void* m = L_MBOX_Receive(M_SATWX_DATA)) {
    const auto* r = static_cast<const MSG_SATWX_OVERLAY_DATA_REQUEST*>(m);
    if (r->header.Cmd == CMD_ID_SATWX_OVERLAY_DATA_REQUEST) {
      EXPECT_EQ(0u, r->u32DataSource);
      EXPECT_EQ(48, r->u8NumberOfTiles);
      ++frames;
    }
    H_MEMORY_vFree(m);
  }
  EXPECT_EQ(1, frames);
  T_SATWX_vReadPlayback(&s);
  EXPECT_EQ(3, s.u8LoopIdx);
  // The frame's answer fills the stored frame, not the live tiles.
  FillScreenTile(Tile(4, 0).Header, 6, false, 0);
  Answer(4, SATWX_CURRENT_DATA, {0, 0}, {128, 128}, 0);
  EXPECT_EQ(6, Tile(4, 0).aWeather[1][2]);
  EXPECT_EQ(5, Tile(4).aWeather[1][2]);
  NewData("SWLP", 0);
}

}  // namespace
