// Reading the headless unit's screen (TESSIX_SCREEN_DIR/screen.png).
//
// The unit rewrites the picture while a test may read it: each read works on
// a copy (screens/shot.png) and is tried again until the copy is a whole
// 800 x 600 picture.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "source/base/types.h"
#include "source/platform/host/host_png.h"

namespace screenshot {

constexpr int WIDTH = 800, HEIGHT = 600;

// Copies the shown screen to `to`; false when there is none yet.
inline bool Copy(const std::string& screens, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy_file(screens + "/screen.png", to, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

// One read of the shown screen; empty when it was not a whole picture.
inline std::vector<U16> ReadOnce(const std::string& screens) {
  std::vector<U16> px;
  int w = 0, h = 0;
  std::string error;
  const std::string shot = screens + "/shot.png";
  if (!Copy(screens, shot) || !HOST_bReadPng565(shot.c_str(), &px, &w, &h, &error) || w != WIDTH || h != HEIGHT)
    return {};
  return px;
}

// The shown screen, read until whole (about a second at most); empty when it
// never was.
inline std::vector<U16> Read(const std::string& screens) {
  for (int tries = 0; tries < 20; ++tries) {
    std::vector<U16> px = ReadOnce(screens);
    if (!px.empty()) return px;
    usleep(50000);
  }
  return {};
}

// The shown screen once it has settled: read until two reads 250 ms apart
// agree on rows [0, rows) (at most 10 s). Empty when it never could be read.
inline std::vector<U16> Settled(const std::string& screens, int rows = HEIGHT) {
  std::vector<U16> last;
  for (int tries = 0; tries < 40; ++tries) {
    std::vector<U16> px = ReadOnce(screens);
    if (!px.empty()) {
      if (!last.empty() && std::equal(px.begin(), px.begin() + (size_t)WIDTH * rows, last.begin())) return px;
      last = px;
    }
    usleep(250000);
  }
  return {};
}

// A picture written since the one `seen` names (its write time), copied to
// screens/shot.png; false while the unit has written no new one.
inline bool CopyNew(const std::string& screens, std::filesystem::file_time_type* seen) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(screens + "/screen.png", ec);
  if (ec || t == *seen) return false;
  *seen = t;
  return Copy(screens, screens + "/shot.png");
}

// The w x h rectangle at (x0, y0) of a whole screen.
inline std::vector<U16> Crop(const std::vector<U16>& screen, int x0, int y0, int w, int h) {
  std::vector<U16> out((size_t)w * h);
  for (int y = 0; y < h; y++)
    std::copy_n(screen.begin() + (size_t)(y + y0) * WIDTH + x0, w, out.begin() + (size_t)y * w);
  return out;
}

}  // namespace screenshot
