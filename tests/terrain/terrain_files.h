// Card files for the terrain tests: written under the test's host root in
// the card folder of slot 0 (ZAVIDODA/CHARTS made at once) and named as the
// unit names them.
#pragma once

#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace terrain_files {

inline const std::string& Root() {
  static const std::string root = [] {
    const std::string r = temp_root::MakeHostRoot("terrain");
    std::filesystem::create_directories(r + "/mnt/mmc0/ZAVIDODA/CHARTS");
    return r;
  }();
  return root;
}

// Writes the bytes as the card file name ("/mnt/mmc0/...") and returns that
// name.
inline std::string Put(const std::string& unitPath, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path host = Root() + unitPath;
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
  return unitPath;
}

// The card's chart folder after tools/terraingen has written its dataset
// (dataset origin 5000, 7000: 4 x 4 tiles of 1024 units) into it, once.
inline const std::string& GeneratedCharts() {
  static const std::string charts = [] {
    const std::string tool = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/terraingen";
    const std::string command = tool + " " + Root() + "/mnt/mmc0 5000 7000 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    return std::string("/mnt/mmc0/ZAVIDODA/CHARTS/");
  }();
  return charts;
}

inline std::vector<uint8_t> Get(const std::string& unitPath) {
  std::ifstream in(Root() + unitPath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace terrain_files
