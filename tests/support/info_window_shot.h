// The cursor information window of a running unit, as the program tests
// compare it: trace numbers, the shown screen and the window's part of it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "source/base/types.h"
#include "source/platform/host/host_png.h"

namespace infoshot {

// Every number in the lines matching pattern (one group), in order.
inline std::vector<int> Numbers(const std::string& text, const std::string& pattern) {
  std::vector<int> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1].str()));
  return out;
}

// The shown screen, read until whole; empty when it never was.
inline std::vector<U16> Shot(const std::string& screens) {
  std::vector<U16> px;
  for (int tries = 0; tries < 20; ++tries) {
    int w = 0, h = 0;
    std::string error;
    const std::string shot = screens + "/shot.png";
    std::error_code ec;
    std::filesystem::copy_file(screens + "/screen.png", shot, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec && HOST_bReadPng565(shot.c_str(), &px, &w, &h, &error) && w == 800 && h == 600) return px;
    usleep(50000);
  }
  return {};
}

// The title box (x 208 to 591, rows 140 to 189 from the top) and the
// window's frame (x 215 to 584, rows 190 to 413) below it; the chart around
// them and at their rounded corners as black, and the values of the first
// two lines (the cursor's latitude and longitude, right of their labels) as
// the window's fill. bSkipFrameTop leaves out the frame's top row too,
// which borders the chart where the boat moves; nValueLines: how many first
// lines have their values so filled (a text that does not begin with the
// cursor's position: 0).
constexpr int kLeft = 208, kTop = 140, kWidth = 384, kHeight = 274;
inline std::vector<U16> Window(const std::vector<U16>& px, bool bSkipFrameTop = false, int nValueLines = 2) {
  std::vector<U16> out;
  const U16 fill = px[(size_t)409 * 800 + 560];
  auto inBox = [](int x, int row, int left, int top, int w, int h, int r) {
    if (x < left || x >= left + w || row < top || row >= top + h) return false;
    const int dx = std::min(x - left, left + w - 1 - x), dy = std::min(row - top, top + h - 1 - row);
    return !(dx < r && dy < r);
  };
  for (int row = kTop; row < kTop + kHeight; ++row) {
    for (int x = kLeft; x < kLeft + kWidth; ++x) {
      const bool title = inBox(x, row, 208, 140, 384, 50, 6);
      const bool frame = row > (bSkipFrameTop ? 190 : 189) && inBox(x, row, 215, 190, 370, 224, 4);
      const int line = (row - 195) / 24;
      const bool moving = frame && row >= 195 && line < nValueLines && x >= 352 && x < 582;
      out.push_back(!title && !frame ? 0 : (moving ? fill : px[(size_t)row * 800 + x]));
    }
  }
  return out;
}

// The screen once the window's fill is shown: the "Retrieving Data" box
// (white) gone from the window's middle; empty when no screen was read.
inline std::vector<U16> SettledShot(const std::string& screens) {
  std::vector<U16> px;
  for (int tries = 0; tries < 40; ++tries) {
    usleep(250000);
    px = Shot(screens);
    if (px.empty()) continue;
    int white = 0;
    for (int row = 210; row < 310; ++row)
      for (int x = 260; x < 540; ++x) white += px[(size_t)row * 800 + x] == 0xFFFF;
    if (white < 200) break;
  }
  return px;
}

}  // namespace infoshot
