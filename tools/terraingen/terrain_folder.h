// A terrain dataset folder: the tile files (".dam", or one ".tdm" per
// supertile holding its tiles one after the other) and the descriptor that
// names them, written from tiles of the tile writer. Used by
// tools/terraingen, the tests, the fuzzers and the benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/terraingen/dds_writer.h"
#include "tools/terraingen/tile_writer.h"

namespace terraingen {

inline bool SaveFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  return (bool)out;
}

// A dataset of one tile `name` ("name.dam"), units a side from the dataset
// origin (0, 0), at the dataset resolution.
inline Dataset OneTileDataset(const std::string& name, double units, uint16_t gridSize) {
  Dataset d;
  d.extents = Extents{0, 0, units, units};
  d.resolution = units / (gridSize - 1);
  Tile t;
  t.name = name;
  t.extents = d.extents;
  t.gridStep = d.resolution;
  t.gridSize = gridSize;
  t.zMin = -16, t.zMax = 20;
  d.tiles.push_back(t);
  return d;
}

// Writes the tile files of the dataset d into folder: tile i's options
// (its `base` is set here for a supertile's later tiles) give its bytes; a
// tile without options (options.size() <= i) gets no file. The placement
// offsets of supertile tiles become where each tile starts in its ".tdm".
// Then writes the descriptor as descriptorName.
inline bool SaveDatasetFolder(const std::filesystem::path& folder, const std::string& descriptorName, Dataset d,
                              std::vector<tilegen::Options> options) {
  std::filesystem::create_directories(folder);
  bool ok = true;
  if (d.supertiles.empty()) {
    for (size_t i = 0; i < d.tiles.size() && i < options.size(); ++i) {
      options[i].base = 0;
      ok = SaveFile(folder / (d.tiles[i].name + ".dam"), tilegen::Write(options[i]).bytes) && ok;
    }
  } else {
    for (const Supertile& s : d.supertiles) {
      std::vector<uint8_t> file;
      for (uint32_t k = s.firstBase + s.firstPart; k < s.firstBase + s.firstPart + s.count && k < d.tiles.size(); ++k) {
        if (k >= options.size()) continue;
        // Tiles hold their offsets from their own start: each is written
        // after the bytes before it and appended.
        options[k].base = (uint32_t)file.size();
        const std::vector<uint8_t> bytes = tilegen::Write(options[k]).bytes;
        d.tiles[k].offset = (uint32_t)file.size();
        file.insert(file.end(), bytes.begin() + options[k].base, bytes.end());
      }
      ok = SaveFile(folder / (s.name + ".tdm"), file) && ok;
    }
  }
  return SaveFile(folder / descriptorName, EncodeDescriptor(d)) && ok;
}

}  // namespace terraingen
