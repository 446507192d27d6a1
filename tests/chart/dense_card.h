// A chart card dense enough to time and to look at: one map 65536 m
// square (one coordinate unit a metre) with lake areas (layer
// code 58), land lines (61) and depth areas (38), each feature a
// deterministic random walk. On request a fourth layer (code 65) draws the
// land lines again after the others: a render then releases its image
// (at the first layer that is neither an area nor the land lines) before
// its end.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/chartcard/card_image.h"

namespace charttest {

class DenseCard {
 public:
  static constexpr int32_t kSize = 65536;

  static chartcard::CardImage Chart(int lines = 300, int steps = 80, bool bLaterLayer = false) {
    using namespace chartcard;
    CardImage img;
    const uint32_t jump = img.Link(0);
    uint32_t seed = 2463534242u;
    auto rnd = [&](int n) {
      seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
      return (int)(seed % (uint32_t)n);
    };
    // Coordinate records: closed rings for areas, open walks for lines.
    struct Walk {
      uint32_t at;
      int x1, y1, x2, y2;
    };
    auto walk = [&](int x, int y, int n, bool ring) {
      Bytes b;
      b.u16((uint32_t)x).u16((uint32_t)y);
      int cx = x, cy = y, x1 = x, y1 = y, x2 = x, y2 = y;
      const double r = 300 + rnd(900);
      for (int i = 1; i <= n; i++) {
        int dx, dy;
        if (ring) {
          const double a = 2 * 3.14159265358979 * i / n;
          const int tx = x + (int)(r * (1 - std::cos(a))), ty = y + (int)(r * std::sin(a));
          dx = std::clamp(tx - cx, -120, 120), dy = std::clamp(ty - cy, -120, 120);
        } else {
          dx = rnd(241) - 120, dy = rnd(241) - 120;
        }
        if (cx + dx < 0 || cx + dx >= kSize) dx = -dx;
        if (cy + dy < 0 || cy + dy >= kSize) dy = -dy;
        cx += dx, cy += dy;
        b.u8(0x89).u8((uint32_t)(int8_t)dx).u8((uint32_t)(int8_t)dy);
        x1 = std::min(x1, cx), y1 = std::min(y1, cy), x2 = std::max(x2, cx), y2 = std::max(y2, cy);
      }
      b.u8(0);
      return Walk{img.Record(20, b), x1, y1, x2, y2};
    };
    auto feature = [&](uint32_t type, uint8_t objectType, const Walk& w, uint32_t id) {
      Bytes b;
      b.u16((uint32_t)w.x1).u16((uint32_t)w.y1).u16((uint32_t)w.x2).u16((uint32_t)w.y2).u8(objectType);
      b.u8(0x0F);
      b.u8(4).u32(id);                     // attributes: the unique id
      b.u8(1).u32(w.at | 0x80000000u);     // one reference, a new ring
      img.Record(type, b);
    };
    std::vector<uint32_t> first;
    // Depth areas.
    std::vector<Walk> depth, lakes, land;
    for (int i = 0; i < lines / 4; i++) depth.push_back(walk(2000 + rnd(kSize - 8000), 2000 + rnd(kSize - 8000), 96, true));
    for (int i = 0; i < lines / 4; i++) lakes.push_back(walk(2000 + rnd(kSize - 8000), 2000 + rnd(kSize - 8000), 96, true));
    for (int i = 0; i < lines; i++) land.push_back(walk(rnd(kSize), rnd(kSize), steps, false));
    first.push_back(img.Here());
    for (size_t i = 0; i < depth.size(); i++) feature(24, 41, depth[i], 1000 + (uint32_t)i);
    img.Record(0, Bytes());
    first.push_back(img.Here());
    for (size_t i = 0; i < lakes.size(); i++) feature(24, 69, lakes[i], 2000 + (uint32_t)i);
    img.Record(0, Bytes());
    first.push_back(img.Here());
    for (size_t i = 0; i < land.size(); i++) feature(32, 29, land[i], 3000 + (uint32_t)i);
    img.Record(0, Bytes());

    const uint32_t chain = img.Here();
    std::vector<uint32_t> bodies;
    bodies.push_back(img.Record(18, LayerBody(38, 0, 0, 0, 0, {{41, 0x80000000u, 0}})));
    bodies.push_back(img.Record(18, LayerBody(58, 0, 0, 0, 0, {{69, 0x80000000u, 0}})));
    bodies.push_back(img.Record(18, LayerBody(61, 0, 0, 0, 0, {{29, 0x80000000u, 0}})));
    if (bLaterLayer) {
      bodies.push_back(img.Record(18, LayerBody(65, 0, 0, 0, 0, {{29, 0x80000000u, 0}})));
      first.push_back(first[2]);
    }
    for (size_t i = 0; i < bodies.size(); i++) img.Patch32(bodies[i] + 3, first[i]);
    img.Record(0, Bytes());

    MapHeaderFields m;
    m.left = 0, m.bottom = 0, m.right = kSize, m.top = kSize;
    // Coordinates are in units of the file's resolution: one unit a metre.
    m.resX = m.resY = kSize;
    m.firstLayer = chain;
    const uint32_t h = img.Here();
    img.Record(17, m.body());
    img.Patch32(jump, img.Here());
    img.Record(4, Bytes().u32(h));
    img.Link(CardImage::kEnd);
    return img;
  }

  // A card folder: the naming file and the chart file.
  static bool Write(const std::string& folder, const std::string& name = "DENSE", bool bLaterLayer = false) {
    std::error_code ec;
    std::filesystem::create_directories(folder + "/ZAVIDODA/CHARTS", ec);
    if (ec) return false;
    std::ofstream(folder + "/" + name).close();
    return Chart(300, 80, bLaterLayer).Save(folder + "/ZAVIDODA/CHARTS/" + name + ".ZV2");
  }
};

}  // namespace charttest
