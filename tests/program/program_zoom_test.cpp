// The zoom view of the running unit: with the sonar stand-in pinging a
// 12 m bottom, VIEW is pressed until the 2D zoom view is current; two
// pictures taken seconds apart show the magnified pane on the left scrolled
// by about as many columns as the full-range pane on the right, both in the
// plain zoom (the band follows the bottom) and in bottom-lock zoom (the
// band locked to the bottom).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/seed_store.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "common/view_types.h"
#include "source/platform/host/host_png.h"

namespace {

// MENU opens the start-up options (normal operation is preselected with a
// transducer), east takes it and EXIT passes the disclaimer.
const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};

struct SHOT {
  std::vector<U16> px;
  int w = 0, h = 0;
  U16 at(int x, int row) const { return px[(size_t)row * w + x]; }
};

bool bRead(const std::string& path, SHOT* s) {
  std::string error;
  return HOST_bReadPng565(path.c_str(), &s->px, &s->w, &s->h, &error) != FALSE && s->w == 800 && s->h == 600;
}

// How far the second picture moved left against the first within a pane:
// the shift that makes the most pixels agree (the noise of the water and
// under the bottom differs from ping to ping, so only the true shift
// matches many of them).
int Shift(const SHOT& a, const SHOT& b, int left, int right, int top, int bottom) {
  int best = -1;
  size_t bestSame = 0;
  for (int d = 0; d < 150; ++d) {
    size_t same = 0;
    for (int x = left + d; x <= right; ++x)
      for (int r = top; r <= bottom; ++r) same += a.at(x, r) == b.at(x - d, r);
    if (same > bestSame) {
      bestSame = same;
      best = d;
    }
  }
  return best;
}

// Pixels of a pane that differ between the two pictures.
size_t Changed(const SHOT& a, const SHOT& b, int left, int right, int top, int bottom) {
  size_t n = 0;
  for (int x = left; x <= right; ++x)
    for (int r = top; r <= bottom; ++r) n += a.at(x, r) != b.at(x, r);
  return n;
}

// Runs the unit into the zoom view (bottom lock as given) and takes two
// pictures 4 s apart, 10 s into the view.
void vRunZoomView(bool bBottomLock, SHOT* first, SHOT* second) {
  CProgram program;
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  // The quick setup was done before (no factory restore at this start).
  SeedStore(program.HostRoot() + "/../cwd", {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SSBL", bBottomLock ? 1u : 0u}});
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  size_t next = 0;
  long long due = 0, running = 0;
  int presses = 0, taken = 0;
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  RESULT r = program.Run({"quit_sec", "60"}, 80000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (now < due) return true;
    if (next < kStartKeys.size()) {
      if (out.find("STARTUP: transducer") != std::string::npos && press(kStartKeys[next])) next++;
      due = now + 700;
      return true;
    }
    if (running == 0) {
      if (out.find("run system: state") == std::string::npos) return true;
      const size_t at = out.rfind("VIEWKEY: view ");
      if (at != std::string::npos && atoi(out.c_str() + at + 14) == SONAR_ZOOM_VIEW_PRIORITY) {
        running = now;
      } else if (presses < 12 && press(DD_SLOT_VIEW)) {
        ++presses;
        due = now + 1500;
      }
      return true;
    }
    const long long when[2] = {10000, 14000};
    if (taken < 2 && now - running >= when[taken]) {
      std::error_code ec;
      const std::string shot = screens + "/shot" + std::to_string(taken) + ".png";
      std::filesystem::copy_file(screens + "/screen.png", shot, std::filesystem::copy_options::overwrite_existing, ec);
      if (!ec && bRead(shot, taken == 0 ? first : second)) ++taken;
    }
    if (taken < 2) return true;
    kill(pid, SIGTERM);
    return false;
  });
  ASSERT_EQ(taken, 2) << sDescribe(r);
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

// The panes: the zoom window from x 0 to 396 and the full-range window
// from 400 to 799 (the default zoom width of 400); rows clear of the
// labels at the top and of the readout row at the bottom.
constexpr int ZOOM_LEFT = 0, ZOOM_RIGHT = 370, FULL_LEFT = 410, FULL_RIGHT = 770, TOP = 60, BOTTOM = 480;

void vExpectScrollsTogether(bool bBottomLock) {
  SHOT a, b;
  vRunZoomView(bBottomLock, &a, &b);
  if (HasFatalFailure()) return;
  const int full = Shift(a, b, FULL_LEFT, FULL_RIGHT, TOP, BOTTOM);
  const int zoom = Shift(a, b, ZOOM_LEFT, ZOOM_RIGHT, TOP, BOTTOM);
  std::cout << (bBottomLock ? "bottom lock" : "plain") << " zoom: full-range pane moved " << full
            << " columns, zoom pane " << zoom << " in 4 s\n";
  EXPECT_GT(full, 0);
  EXPECT_GT(zoom, 0);
  EXPECT_LE(std::abs(zoom - full), 2);
  EXPECT_GT(Changed(a, b, ZOOM_LEFT, ZOOM_RIGHT, TOP, BOTTOM), 1000u);
}

TEST(ProgramZoom, MagnifiedPaneScrollsWithTheFullRangePane) { vExpectScrollsTogether(false); }

TEST(ProgramZoom, BottomLockPaneScrollsWithTheFullRangePane) { vExpectScrollsTogether(true); }

}  // namespace
