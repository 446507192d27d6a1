// Terrain datasets for a chart-card folder: writes into FOLDER/ZAVIDODA/
// CHARTS/ a descriptor without supertiles ("DEMO3D.DDS") and one with
// supertiles ("DEMO3DS.DDS"), each with its texture-link index (".D2T"),
// and their tile files (".dam", or ".tdm" per supertile) from the tile
// writer into CHARTS/3D/, where the 3D view reads a dataset's terrain.
//   terraingen FOLDER [ORIGIN_X ORIGIN_Y]
#include "tools/terraingen/d2t_writer.h"
#include "tools/terraingen/dds_writer.h"
#include "tools/terraingen/terrain_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
  if (!out) {
    fprintf(stderr, "terraingen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

std::vector<std::vector<terraingen::TextureLink>> Links(const terraingen::Dataset& d) {
  std::vector<std::vector<terraingen::TextureLink>> links(2);
  for (size_t i = 0; i < d.tiles.size(); ++i) {
    // Level 1 drapes a 256-pixel square of one photo per tile, level 2 the
    // same photo at half size.
    links[0].push_back({"AERIAL", (int32_t)(i % 4) * 256, (int32_t)(i / 4) * 256, 256, 256});
    links[1].push_back({"AERIAL", (int32_t)(i % 4) * 128, (int32_t)(i / 4) * 128, 128, 128});
  }
  return links;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    fprintf(stderr, "usage: terraingen FOLDER [ORIGIN_X ORIGIN_Y]\n");
    return 2;
  }
  const double ox = argc == 4 ? atof(argv[2]) : 0.0;
  const double oy = argc == 4 ? atof(argv[3]) : 0.0;
  const std::filesystem::path charts = std::filesystem::path(argv[1]) / "ZAVIDODA" / "CHARTS";
  std::filesystem::create_directories(charts);
  const terraingen::Dataset flat = terraingen::GridDataset(4, 4, 1024.0, ox, oy);
  const terraingen::Dataset grouped = terraingen::GridDataset(4, 4, 1024.0, ox, oy, 2);
  // Every tile: 65 x 65 points 16 units apart of the tile writer's surface.
  tilegen::Options tile;
  tile.gridSize = 65;
  const std::filesystem::path terrain = charts / "3D";
  bool ok = terraingen::SaveDatasetFolder(terrain, "DEMO3D.DDS", flat, std::vector<tilegen::Options>(flat.tiles.size(), tile));
  if (!ok) fprintf(stderr, "terraingen: cannot write the tiles of DEMO3D.DDS\n");
  ok = Write(charts / "DEMO3D.D2T", terraingen::EncodeTextureLinks(Links(flat))) && ok;
  const bool grouped_ok =
      terraingen::SaveDatasetFolder(terrain, "DEMO3DS.DDS", grouped, std::vector<tilegen::Options>(grouped.tiles.size(), tile));
  if (!grouped_ok) fprintf(stderr, "terraingen: cannot write the tiles of DEMO3DS.DDS\n");
  ok = grouped_ok && ok;
  ok = Write(charts / "DEMO3DS.D2T", terraingen::EncodeTextureLinks(Links(grouped))) && ok;
  // The descriptors lie beside their link files, the tiles below them.
  std::error_code ec;
  for (const char* name : {"DEMO3D.DDS", "DEMO3DS.DDS"}) {
    std::filesystem::rename(terrain / name, charts / name, ec);
    ok = !ec && ok;
  }
  return ok ? 0 : 1;
}
