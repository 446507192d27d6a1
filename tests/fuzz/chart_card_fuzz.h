// Shared by the chart card fuzzers: a host root of the fuzzer's own with
// card slot 0, and an input laid over a valid image (each input byte is
// exclusive-ored into the image's byte at its place; bytes beyond the
// image are appended), so that the empty input is the whole valid card and
// mutations reach deep into its records.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/chartcache/u_chart_cache.h"

namespace chart_fuzz {

inline std::string& Base() {
  static std::string s;
  return s;
}

inline void vRemoveBase() {
  std::error_code ec;
  std::filesystem::remove_all(Base(), ec);
}

inline void Setup() {
  char pattern[] = "/tmp/tessix-chartfuzz-XXXXXX";
  const char* base = mkdtemp(pattern);
  if (base == nullptr) abort();
  Base() = base;
  atexit(&vRemoveBase);
  setenv("TESSIX_HOST_ROOT", base, 1);
  std::filesystem::create_directories(Base() + "/mnt/mmc0/ZAVIDODA/CHARTS/TOPDOWN");
  std::ofstream(Base() + "/mnt/mmc0/ZAVIDODA/CHARTS/TOPDOWN/P1.JPG") << "photo";
}

// Writes the mutated image as the card's file name and opens it.
inline SINT Open(const std::vector<uint8_t>& image, const uint8_t* data, size_t size, const char* name,
                 CHART_FILETYPE type) {
  std::vector<uint8_t> bytes = image;
  for (size_t i = 0; i < size; i++) {
    if (i < bytes.size()) bytes[i] ^= data[i];
    else bytes.push_back(data[i]);
  }
  const std::string unit = std::string("/mnt/mmc0/ZAVIDODA/CHARTS/") + name;
  std::ofstream(Base() + unit, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
  return (SINT)U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, unit.c_str(), type);
}

}  // namespace chart_fuzz
