// Terrain datasets for a chart-card folder: writes into FOLDER/ZAVIDODA/
// CHARTS/ a descriptor without supertiles ("DEMO3D.DDS") and one with
// supertiles ("DEMO3DS.DDS"), each with its texture-link index (".D2T").
// The tile files come from their own writer.
//   terraingen FOLDER [ORIGIN_X ORIGIN_Y]
#include "tools/terraingen/d2t_writer.h"
#include "tools/terraingen/dds_writer.h"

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
  bool ok = Write(charts / "DEMO3D.DDS", terraingen::EncodeDescriptor(flat));
  ok = Write(charts / "DEMO3D.D2T", terraingen::EncodeTextureLinks(Links(flat))) && ok;
  ok = Write(charts / "DEMO3DS.DDS", terraingen::EncodeDescriptor(grouped)) && ok;
  ok = Write(charts / "DEMO3DS.D2T", terraingen::EncodeTextureLinks(Links(grouped))) && ok;
  return ok ? 0 : 1;
}
