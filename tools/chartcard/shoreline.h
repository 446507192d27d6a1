// The shorelines of a box of the earth from a binned shoreline file in
// netCDF (the layout of the full-resolution files Debian packs in
// gmt-gshhg-full: bins of a fixed size in degrees, each bin holding the
// pieces of the shore polygons that cross it, with the levels of its four
// corners). Everything about the data is read from the file's own
// variables; the reader only knows their names.
//
// Levels: 1 land, 2 lake, 3 island in a lake, 4 pond on such an island.
// The region of level L and above is the union of the polygons of level L.
#pragma once

#include <string>
#include <vector>

namespace chartcard {

struct GeoPoint {
  double lon, lat;  // degrees, east and north positive
};

// A closed ring (first point repeated at the end), counter-clockwise in
// longitude and latitude, enclosing a region of level `level` and above,
// cut at the edges of the file's bins.
struct ShorePolygon {
  int level;
  std::vector<GeoPoint> ring;
};

// A piece of a shore (the boundary between level-1 and level).
struct ShoreLine {
  int level;
  std::vector<GeoPoint> points;
};

struct Shorelines {
  std::string title, version;  // the file's global attributes
  double binDegrees = 0;
  int bins = 0, segments = 0, points = 0;  // read for the box
  std::vector<ShorePolygon> polygons;
  std::vector<ShoreLine> lines;
};

// Where the reader takes the file's variables from: one-dimensional
// integer variables by name (a scalar is a variable of length 1), the
// file's global text attributes and the variables' own.
class ShoreSource {
 public:
  virtual ~ShoreSource() = default;
  // count values from start; false with a message when the variable is
  // missing or shorter.
  virtual bool Ints(const char* name, size_t start, size_t count, std::vector<int>* v, std::string* error) = 0;
  virtual std::string Text(const char* attribute) = 0;
  // A text attribute of a variable; "" when there is none.
  virtual std::string VarText(const char* name, const char* attribute) = 0;
};

// Reads the bins that touch the box (west < east, degrees -180..180).
// False with a message in *error when the file cannot be read or does not
// hold what the layout needs.
bool ReadShorelines(const std::string& path, double south, double west, double north, double east, Shorelines* out,
                    std::string* error);
bool ReadShorelines(ShoreSource& source, double south, double west, double north, double east, Shorelines* out,
                    std::string* error);

}  // namespace chartcard
