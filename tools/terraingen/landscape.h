// The landscape of tools/terraingen's datasets: heights (units) at a grid
// point (X, Y) of the whole dataset, 64 grid cells a tile from its
// south-west corner: a lake in the middle, its shore rising to hills, a
// gentle swell and a ridge across them, within the tiles' height range
// (-16 ... 20), in quarter units. Shared by the generator and the tests that read its
// datasets back.
#pragma once

#include <algorithm>
#include <cmath>

namespace terraingen {

// The smooth surface, for the pictures.
inline double SmoothLandscape(double X, double Y) {
  const double d2 = (X - 128.0) * (X - 128.0) + (Y - 110.0) * (Y - 110.0);
  const double bowl = -14.0 + 33.0 * (1.0 - std::exp(-d2 / 7200.0));
  const double swell = 1.5 * std::sin(X / 7.0) * std::cos(Y / 11.0);
  const double across = X - 0.6 * Y - 150.0;
  const double ridge = 6.0 * std::exp(-across * across / 60.0);
  return std::clamp(bowl + swell + ridge, -15.5, 19.5);
}

// The heights the tiles hold, in quarter units: the midpoint of two grid
// heights then lies on the tile files' 1/8-unit steps, as their triangle
// trees encode it.
inline double Landscape(double X, double Y) { return std::round(SmoothLandscape(X, Y) * 4.0) / 4.0; }

}  // namespace terraingen
