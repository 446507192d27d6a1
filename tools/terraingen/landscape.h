// The landscape of tools/terraingen's datasets: heights (units, metres on
// the ground) at a grid point (X, Y) of the whole dataset, 64 grid cells of
// 16 units a tile from its south-west corner: a lake about 150 units deep in
// the middle, its shore rising to hills some 550 units above the water, a
// swell of 30 units and a ridge of 120 across them, in quarter units. The
// bird's-eye view refines a tile's mesh by the screen error of its relief
// seen from about 2000 units up: this relief gives the tiles hundreds of
// vertices and lets the exaggeration show. Shared by the generator and the
// tests that read its datasets back.
#pragma once

#include <algorithm>
#include <cmath>

namespace terraingen {

// The water surface over the lake (units).
constexpr double kLakeWater = -8.0;
// How much the landscape's shape is raised about the water surface.
constexpr double kRelief = 20.0;
// The lowest and highest height of the landscape (units).
constexpr double kLowest = kLakeWater + kRelief * (-15.5 - kLakeWater);
constexpr double kHighest = kLakeWater + kRelief * (19.5 - kLakeWater);

// The smooth surface, for the pictures.
inline double SmoothLandscape(double X, double Y) {
  const double d2 = (X - 128.0) * (X - 128.0) + (Y - 110.0) * (Y - 110.0);
  const double bowl = -14.0 + 33.0 * (1.0 - std::exp(-d2 / 7200.0));
  const double swell = 1.5 * std::sin(X / 7.0) * std::cos(Y / 11.0);
  const double across = X - 0.6 * Y - 150.0;
  const double ridge = 6.0 * std::exp(-across * across / 60.0);
  const double shape = std::clamp(bowl + swell + ridge, -15.5, 19.5);
  return kLakeWater + kRelief * (shape - kLakeWater);
}

// The heights the tiles hold, in quarter units: the midpoint of two grid
// heights then lies on the tile files' 1/8-unit steps, as their triangle
// trees encode it.
inline double Landscape(double X, double Y) { return std::round(SmoothLandscape(X, Y) * 4.0) / 4.0; }

}  // namespace terraingen
