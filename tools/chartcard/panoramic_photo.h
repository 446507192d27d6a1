// The panoramic photos of the generated cards: the chart's companion file
// of photo points (".PP" beside the chart file, a chart of its own with one
// layer of photo points, each naming its photo by number) and
// the photos, made-up views of the shore from the water (sky, a headland
// with a lighthouse, the sea) written as JPEG files.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "tools/chartcard/aerial_photo.h"
#include "tools/chartcard/present_cards.h"

namespace chartcard {

// w x h pixels of R, G, B: the view toward the shore; `number` shifts the
// headland so that each photo differs.
inline std::vector<uint8_t> PanoramicPicture(int w, int h, int number) {
  std::vector<uint8_t> px((size_t)w * h * 3);
  const int horizon = h * 11 / 20;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const double u = (double)x / w;
      double r, g, b;
      // The headland: a ridge rising toward the left of the picture.
      const int ridge = horizon - (int)(h * (0.12 + 0.08 * std::sin(u * 9 + number) * (1.2 - u)) * (u < 0.7 ? 1 : 0));
      if (y < ridge) {
        r = 110 + 80.0 * y / horizon, g = 160 + 60.0 * y / horizon, b = 230;  // the sky, lighter low down
      } else if (y < horizon) {
        r = 60 + 25 * std::sin(x / 7.0), g = 105 + 20 * std::cos(x / 11.0), b = 55;  // the green shore
      } else {
        const double k = (double)(y - horizon) / (h - horizon);
        r = 20 + 30 * k, g = 70 + 40 * k, b = 120 + 40 * k + 10 * std::sin(x / 5.0 + y / 3.0);  // the sea
      }
      // The lighthouse: a white tower with a red top on the headland.
      const int lx = w * (2 + number % 3) / 10, top = horizon - h / 3;
      if (std::abs(x - lx) < w / 80 + (y - top) / 40 && y >= top && y < horizon) {
        const bool band = y < top + h / 20;
        r = band ? 200 : 240, g = band ? 30 : 240, b = band ? 30 : 235;
      }
      uint8_t* p = &px[((size_t)y * w + x) * 3];
      p[0] = (uint8_t)std::lround(r), p[1] = (uint8_t)std::lround(g), p[2] = (uint8_t)std::lround(b);
    }
  return px;
}

// Whether the demonstration card carries its panoramic photos (chartcard_gen
// --panoramic).
inline bool& PanoramicWanted() {
  static bool wanted = false;
  return wanted;
}

// One photo point: Mercator metres, the photo's number and the point's
// unique feature id (by which a port's services name their photo).
struct PanoramicPoint {
  int32_t x, y;
  uint32_t number, id;
};

// The photo-point companion CHARTS/<card>.PP of a map placed as the chart's
// (left, bottom: its lower left corner), and each point's photo
// "<number>_VIEW.JPG" (800 x 600) at the top of the card folder (a photo
// point of this class names no folder).
inline bool WritePanoramicPhotos(const std::string& folder, const std::string& card, int32_t left, int32_t bottom,
                                 const std::vector<PanoramicPoint>& points) {
  PresentCard c;
  c.Place(left, bottom, 65536);
  c.Layer(184);
  for (const PanoramicPoint& p : points) {
    c.Point(PANPHO, {Number(191, p.id), Number(ORIENT, 0), Number(213, p.number)}, p.x, p.y);
    const std::string name = folder + "/" + std::to_string(p.number) + "_VIEW.JPG";
    if (!WriteJpegPicture(name, PanoramicPicture(800, 600, (int)p.number), 800, 600)) return false;
  }
  return c.Build().Save(folder + "/ZAVIDODA/CHARTS/" + card + ".PP");
}

}  // namespace chartcard
