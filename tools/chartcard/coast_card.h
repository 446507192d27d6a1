// The demonstration card of `make run` drawn from a real coastline: the
// map of the invented demonstration card (65536 m square, one grid unit a
// Mercator metre, centred on the simulator's start position) filled from a
// binned shoreline file: land, lakes and islands in lakes, and the shores,
// each simplified for the zoom levels it is drawn at. The sea bed is made
// up from the distance to the shore: depth areas and contours in bands
// (0-2, 2-5, 5-10, 10-20 and 20 m and deeper), spot soundings on a coarse
// grid from the same rule, and a light with a buoy off a few headlands;
// the map's title and notes say that all of it but the shore is
// demonstration data, not for navigation.
#pragma once

#include <string>

#include "tools/chartcard/card_image.h"

namespace chartcard {

// The shoreline file Debian's gmt-gshhg-full installs.
inline const char* kShorelineFile = "/usr/share/gmt-gshhg/binned_GSHHS_f.nc";

struct CoastSummary {
  std::string source;  // the file's title and version
  int bins = 0, segments = 0, points = 0;
  int areas = 0, lines = 0, soundings = 0, headlands = 0;
};

// Builds the card from the shoreline file; false with a message in *error
// when the file is missing or cannot be read.
bool BuildCoastCard(const std::string& shorelineFile, CardImage* card, CoastSummary* summary, std::string* error);

}  // namespace chartcard
