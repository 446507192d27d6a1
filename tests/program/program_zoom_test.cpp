// The zoom view of the running unit: with the sonar stand-in pinging a
// 12 m bottom with fish passing above it, VIEW is pressed until the 2D zoom
// view is current; in two pictures taken 4 s apart the magnified pane on
// the left shows the same fish in the same columns (counted from the
// newest) as the full-range pane on the right, and they have moved on
// between the pictures: the panes scroll together, both in the plain zoom
// (the band follows the bottom) and in bottom-lock zoom (the band locked to
// the bottom).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/seed_store.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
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

// Which columns of a pane show a fish: for the columns right - k, k = 0 to
// n - 1, whether a pixel in the water between row 40 and the top of the
// bottom echo differs from the water's colour. Rows that cross the whole
// pane (the frame of the zoomed band) are not water.
std::vector<bool> FishColumns(const SHOT& s, int right, int n) {
  const U16 water = s.at(right - n / 2, 45);
  // Rows marked across the pane: the frame's lines, and from the top of
  // the bottom echo (the first such band more than 8 rows thick) down.
  std::vector<bool> line(s.h, false);
  for (int r = 40; r < s.h; ++r) {
    int marked = 0;
    for (int k = 0; k < n; ++k) marked += s.at(right - k, r) != water;
    line[r] = marked > n * 8 / 10;
  }
  int bottom = s.h - 10;
  for (int r = 40; r + 8 < s.h; ++r)
    if (line[r] && line[r + 8]) {
      bottom = r;
      break;
    }
  std::vector<bool> fish(n, false);
  for (int k = 0; k < n; ++k)
    for (int r = 40; r < bottom - 15; ++r)
      if (!line[r] && !(r > 0 && line[r - 1]) && !line[r + 1] && s.at(right - k, r) != water) fish[k] = true;
  return fish;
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
                             "depth 12\nfish 10 1 3\nfish 9.5 0.6 3\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartKeys start(kStartKeys);
  long long due = 0, running = 0;
  int presses = 0, taken = 0;
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  RESULT r = program.Run({"quit_sec", "60"}, 80000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, press) || now < due) return true;
    if (running == 0) {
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

// The panes: the zoom window's newest column is x 396, the full-range
// window's x 799 (the default zoom width of 400). The columns compared lie
// clear of the markers at the right edge of the full-range pane.
constexpr int ZOOM_NEWEST = 396, FULL_NEWEST = 799, SKIP = 20, COLUMNS = 330;

size_t Count(const std::vector<bool>& v) { return (size_t)std::count(v.begin(), v.end(), true); }

// In both pictures the same fish stand in the same columns (counted from
// the newest) of both panes, and they have moved on between the pictures.
void vExpectScrollsTogether(bool bBottomLock) {
  SHOT a, b;
  vRunZoomView(bBottomLock, &a, &b);
  if (::testing::Test::HasFatalFailure()) return;
  std::vector<bool> fish[2][2];  // picture, pane (0 zoom, 1 full)
  for (int i = 0; i < 2; ++i) {
    const SHOT& s = i == 0 ? a : b;
    fish[i][0] = FishColumns(s, ZOOM_NEWEST, SKIP + COLUMNS);
    fish[i][1] = FishColumns(s, FULL_NEWEST, SKIP + COLUMNS);
    for (auto& f : fish[i]) f.erase(f.begin(), f.begin() + SKIP);
    size_t agree = 0;
    for (int k = 0; k < COLUMNS; ++k) agree += fish[i][0][k] == fish[i][1][k];
    std::cout << (bBottomLock ? "bottom lock" : "plain") << " zoom, picture " << i << ": fish in "
              << Count(fish[i][0]) << " zoom and " << Count(fish[i][1]) << " full-range columns, " << agree
              << " of " << COLUMNS << " columns agree\n";
    EXPECT_GT(Count(fish[i][1]), 10u) << i;
    EXPECT_GE(agree, (size_t)COLUMNS * 97 / 100) << i;
  }
  EXPECT_NE(fish[0][0], fish[1][0]);
  EXPECT_NE(fish[0][1], fish[1][1]);
}

TEST(ProgramZoom, MagnifiedPaneScrollsWithTheFullRangePane) { vExpectScrollsTogether(false); }

TEST(ProgramZoom, BottomLockPaneScrollsWithTheFullRangePane) { vExpectScrollsTogether(true); }

}  // namespace
