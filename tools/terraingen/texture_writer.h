// The pictures of a generated terrain dataset, taken from one height
// function of the whole dataset: per tile a height map (one byte a pixel, a
// band of the 3D view's colour map per value) and a shading image (one byte
// a pixel, light from the north-west) as grey JPEG streams for the tile
// file, and the aerial photos draped over the land, as TPG files. Used by
// tools/terraingen and by the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/tpggen/tpg_writer.h"

namespace terraingen {

// Heights (units) at a point of the dataset's grid (grid points from the
// dataset's south-west corner, rows northward).
using HeightField = std::function<double(double, double)>;

// The texture coding of a JPEG stream in a tile header.
constexpr uint16_t TEXTURE_JPEG = 2;

// Height-map byte of a height over the water surface `water`: 0 ... 127 the
// sea bed down to `deepest` below the surface, 129 ... 255 the land up to
// `highest` above it (the colour map's water and land bands).
inline uint8_t HeightByte(double h, double water, double deepest, double highest) {
  if (h < water) {
    const double below = std::min(1.0, (water - h) / deepest);
    return (uint8_t)std::clamp((int)std::lround(127.0 * (1.0 - below)), 0, 127);
  }
  const double above = std::min(1.0, (h - water) / highest);
  return (uint8_t)std::clamp(129 + (int)std::lround(126.0 * above), 129, 255);
}

// Shading byte of the slope at (gx, gy): the heights exaggerated by `relief`
// against the grid step, lit from the north-west 45 degrees up; never 0
// (shade 0 is black in the colour map).
inline uint8_t ShadeByte(const HeightField& height, double gx, double gy, double relief) {
  const double e = 0.25;
  const double dx = (height(gx + e, gy) - height(gx - e, gy)) / (2 * e) * relief;
  const double dy = (height(gx, gy + e) - height(gx, gy - e)) / (2 * e) * relief;
  // Normal (-dx, -dy, 1), light (-1, 1, 1.414) / 2.
  const double n = std::sqrt(dx * dx + dy * dy + 1.0);
  const double lit = std::max(0.0, (dx - dy + 1.414) / (2.0 * n));
  return (uint8_t)std::clamp((int)std::lround(255.0 * (0.4 + 0.6 * lit)), 1, 255);
}

struct TileMaps {
  std::vector<uint8_t> height, shade;  // size x size, the first row the tile's south edge
};

// The maps of the tile whose south-west grid point is (gx0, gy0), `cells`
// grid cells a side, at `size` pixels a side.
inline TileMaps MakeTileMaps(const HeightField& height, double gx0, double gy0, int cells, int size, double water,
                             double deepest, double highest, double relief) {
  TileMaps m;
  m.height.resize((size_t)size * size);
  m.shade.resize((size_t)size * size);
  const double step = (double)cells / size;
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      const double gx = gx0 + (c + 0.5) * step, gy = gy0 + (r + 0.5) * step;
      m.height[(size_t)r * size + c] = HeightByte(height(gx, gy), water, deepest, highest);
      m.shade[(size_t)r * size + c] = ShadeByte(height, gx, gy, relief);
    }
  return m;
}

// A grey picture as a JPEG stream.
inline std::vector<uint8_t> GreyJpeg(const std::vector<uint8_t>& pixels, int size, int quality = 90) {
  return tpggen::EncodeJpeg(pixels.data(), (size_t)size, size, size, quality, 1);
}

// An aerial photo of the land of `cells` x `cells` grid cells from the
// south-west corner, `pixels` a side, the first row the north edge (RGB):
// fields of a few crops between lanes, sand along the shore up to `beach`
// above the water, water below the surface.
inline std::vector<uint8_t> AerialPhoto(const HeightField& height, int cells, int pixels, double water,
                                        double beach = 1.0) {
  static const uint8_t kFields[6][3] = {{86, 120, 52}, {128, 150, 70}, {150, 128, 84},
                                        {70, 100, 48}, {170, 160, 96}, {104, 136, 60}};
  std::vector<uint8_t> rgb((size_t)pixels * pixels * 3);
  const double step = (double)cells / pixels;
  for (int y = 0; y < pixels; ++y)
    for (int x = 0; x < pixels; ++x) {
      const double gx = (x + 0.5) * step, gy = cells - (y + 0.5) * step;
      const double h = height(gx, gy);
      uint8_t* p = &rgb[((size_t)y * pixels + x) * 3];
      const int fx = (int)std::floor(gx / 12.0), fy = (int)std::floor(gy / 9.0);
      const bool lane = std::fmod(gx, 12.0) < 0.4 || std::fmod(gy, 9.0) < 0.4;
      const uint32_t hash = (uint32_t)(fx * 73856093) ^ (uint32_t)(fy * 19349663);
      const uint8_t* f = kFields[hash % 6];
      // Furrows: a stripe every grid cell.
      const double furrow = 0.9 + 0.1 * std::sin(((hash & 1) ? gx : gy) * 6.2832);
      if (h < water) {
        p[0] = 40, p[1] = 70, p[2] = 110;
      } else if (h < water + beach) {
        p[0] = 214, p[1] = 198, p[2] = 150;
      } else if (lane) {
        p[0] = 120, p[1] = 110, p[2] = 100;
      } else {
        for (int k = 0; k < 3; ++k) p[k] = (uint8_t)std::clamp((int)(f[k] * furrow), 0, 255);
      }
    }
  return rgb;
}

// An aerial photo as a TPG file of 256-pixel tiles.
inline std::vector<uint8_t> AerialTpg(const HeightField& height, int cells, int pixels, double water,
                                      double beach = 1.0) {
  const std::vector<uint8_t> rgb = AerialPhoto(height, cells, pixels, water, beach);
  tpggen::Options o;
  o.quality = 85;
  return tpggen::Write(rgb.data(), pixels, pixels, o);
}

}  // namespace terraingen
