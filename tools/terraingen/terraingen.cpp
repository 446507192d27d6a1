// Terrain datasets for a chart-card folder: writes into FOLDER/ZAVIDODA/
// CHARTS/ a descriptor without supertiles ("DEMO3D.DDS") and one with
// supertiles ("DEMO3DS.DDS"), each with its texture-link index (".D2T"),
// their tile files (".dam", or ".tdm" per supertile) from the tile writer
// into CHARTS/3D/, where the 3D view reads a dataset's terrain, and the
// aerial photos the links name into CHARTS/TopDown/ ("AERIAL.tpg", 256
// pixels a tile, and "AERIALHI.tpg", 512).
//   terraingen FOLDER [ORIGIN_X ORIGIN_Y [east]]
// With "east" a third dataset, "DEMO3DE.DDS", lies beside them to the east,
// border on border: the landscape goes on across it (tiles "E0_0" ...,
// photo "AERIALE.tpg").
// Both datasets cover the same 4 x 4 tiles of one landscape: a lake in the
// middle (the boat's place when the origin puts the simulator's start in
// the middle), its shore rising to hills with a ridge across them, some
// hundreds of units high (tools/terraingen/landscape.h). Every
// tile carries a height map and a shading image of 512 pixels.
#include "tools/terraingen/d2t_writer.h"
#include "tools/terraingen/dds_writer.h"
#include "tools/terraingen/landscape.h"
#include "tools/terraingen/terrain_folder.h"
#include "tools/terraingen/texture_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr int TILES = 4;        // a side
constexpr int CELLS = 64;       // grid cells a tile side
constexpr double EDGE = 1024.0; // dataset units a tile side
constexpr int MAP = 512;        // texture pixels a side
constexpr double WATER = terraingen::kLakeWater;
constexpr double RELIEF = terraingen::kRelief;
static_assert(WATER == tilegen::kWater, "the tiles' water surface is the lake's");

// The folder `name` in `parent` as a card already spells it (card folders
// are looked up without case, as on FAT), else as given.
std::filesystem::path FolderAsSpelt(const std::filesystem::path& parent, const std::string& name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(parent, ec)) {
    const std::string have = e.path().filename().string();
    if (e.is_directory() && have.size() == name.size() &&
        std::equal(have.begin(), have.end(), name.begin(), [](char a, char b) { return tolower(a) == tolower(b); }))
      return e.path();
  }
  return parent / name;
}

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
  out.close();  // the tail is written (or fails) here
  if (!out) {
    fprintf(stderr, "terraingen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Column and row of a tile from its south-west corner.
int Column(const terraingen::Tile& t) { return (int)std::lround(t.extents.west / EDGE); }
int Row(const terraingen::Tile& t) { return (int)std::lround(t.extents.south / EDGE); }

// Level 1 drapes a 256-pixel square of "AERIAL" per tile, level 2 (when
// asked for) a 512-pixel square of "AERIALHI"; photos run north to south.
std::vector<std::vector<terraingen::TextureLink>> Links(const terraingen::Dataset& d, int levels,
                                                        const char* photo = "AERIAL") {
  std::vector<std::vector<terraingen::TextureLink>> links((size_t)levels);
  for (const terraingen::Tile& t : d.tiles) {
    const int c = Column(t), r = TILES - 1 - Row(t);
    links[0].push_back({photo, c * 256, r * 256, 256, 256});
    if (levels > 1) links[1].push_back({"AERIALHI", c * 512, r * 512, 512, 512});
  }
  return links;
}

// Every tile: 65 x 65 points of the landscape with its height map and
// shading; a dataset east of the first starts `east` grid cells into the
// landscape.
std::vector<tilegen::Options> TileOptions(const terraingen::Dataset& d, double east = 0) {
  std::vector<tilegen::Options> all;
  for (const terraingen::Tile& t : d.tiles) {
    const double X0 = east + Column(t) * CELLS, Y0 = Row(t) * CELLS;
    tilegen::Options o;
    o.gridSize = CELLS + 1;
    o.fewBlocks = true;  // every point differs from the plane between its neighbours
    o.height = [X0, Y0](double gx, double gy) { return terraingen::Landscape(X0 + gx, Y0 + gy); };
    o.lowest = std::floor(terraingen::kLowest), o.highest = std::ceil(terraingen::kHighest);
    // The colour bands and shading as for a landscape RELIEF times lower.
    const terraingen::TileMaps maps = terraingen::MakeTileMaps(terraingen::SmoothLandscape, X0, Y0, CELLS, MAP, WATER,
                                                               8.0 * RELIEF, 28.0 * RELIEF, 1.5 / RELIEF);
    o.hmap = tilegen::Stream{terraingen::GreyJpeg(maps.height, MAP), MAP, terraingen::TEXTURE_JPEG};
    o.shade = tilegen::Stream{terraingen::GreyJpeg(maps.shade, MAP), MAP, terraingen::TEXTURE_JPEG};
    o.hmapLow = (float)(WATER - 8.0 * RELIEF);
    o.hmapHigh = (float)(WATER + 28.0 * RELIEF);
    all.push_back(o);
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const bool east = argc == 5 && strcmp(argv[4], "east") == 0;
  if (argc != 2 && argc != 4 && !east) {
    fprintf(stderr, "usage: terraingen FOLDER [ORIGIN_X ORIGIN_Y [east]]\n");
    return 2;
  }
  const double ox = argc >= 4 ? atof(argv[2]) : 0.0;
  const double oy = argc >= 4 ? atof(argv[3]) : 0.0;
  const std::filesystem::path charts = std::filesystem::path(argv[1]) / "ZAVIDODA" / "CHARTS";
  std::filesystem::create_directories(charts);
  // A chart card may hold photos of its own already.
  const std::filesystem::path photos = FolderAsSpelt(charts, "TopDown");
  std::filesystem::create_directories(photos);
  const terraingen::Dataset flat = terraingen::GridDataset(TILES, TILES, EDGE, ox, oy);
  const terraingen::Dataset grouped = terraingen::GridDataset(TILES, TILES, EDGE, ox, oy, 2);
  const std::filesystem::path terrain = charts / "3D";
  bool ok = terraingen::SaveDatasetFolder(terrain, "DEMO3D.DDS", flat, TileOptions(flat));
  if (!ok) fprintf(stderr, "terraingen: cannot write the tiles of DEMO3D.DDS\n");
  ok = Write(charts / "DEMO3D.D2T", terraingen::EncodeTextureLinks(Links(flat, 2))) && ok;
  const bool grouped_ok = terraingen::SaveDatasetFolder(terrain, "DEMO3DS.DDS", grouped, TileOptions(grouped));
  if (!grouped_ok) fprintf(stderr, "terraingen: cannot write the tiles of DEMO3DS.DDS\n");
  ok = grouped_ok && ok;
  ok = Write(charts / "DEMO3DS.D2T", terraingen::EncodeTextureLinks(Links(grouped, 1))) && ok;
  // The photos the links name, one landscape at two sizes.
  ok = Write(photos / "AERIAL.tpg", terraingen::AerialTpg(terraingen::SmoothLandscape, TILES * CELLS, TILES * 256, WATER, RELIEF)) && ok;
  ok = Write(photos / "AERIALHI.tpg", terraingen::AerialTpg(terraingen::SmoothLandscape, TILES * CELLS, TILES * 512, WATER, RELIEF)) &&
       ok;
  if (east) {
    // The landscape east of the first dataset, on its own photo.
    const double cells = TILES * CELLS;
    const terraingen::Dataset next = terraingen::GridDataset(TILES, TILES, EDGE, ox + TILES * EDGE, oy, 0, 'E');
    const bool next_ok = terraingen::SaveDatasetFolder(terrain, "DEMO3DE.DDS", next, TileOptions(next, cells));
    if (!next_ok) fprintf(stderr, "terraingen: cannot write the tiles of DEMO3DE.DDS\n");
    ok = next_ok && ok;
    ok = Write(charts / "DEMO3DE.D2T", terraingen::EncodeTextureLinks(Links(next, 1, "AERIALE"))) && ok;
    const terraingen::HeightField beyond = [cells](double X, double Y) {
      return terraingen::SmoothLandscape(X + cells, Y);
    };
    ok = Write(photos / "AERIALE.tpg", terraingen::AerialTpg(beyond, TILES * CELLS, TILES * 256, WATER, RELIEF)) && ok;
  }
  // The descriptors lie beside their link files, the tiles below them.
  std::error_code ec;
  for (const char* name : {"DEMO3D.DDS", "DEMO3DS.DDS", "DEMO3DE.DDS"}) {
    if (!east && strcmp(name, "DEMO3DE.DDS") == 0) continue;
    std::filesystem::rename(terrain / name, charts / name, ec);
    ok = !ec && ok;
  }
  return ok ? 0 : 1;
}
