// Writes a settings store before a unit starts, in the NVRAM files' own
// layout: one 32-bit little-endian entry per key slot (the three characters
// after the first as base-36 digits; NVER has its own slot) and a bitmap
// marking the saved slots.
#pragma once

#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "source/base/types.h"

inline U32 u32Slot(const char* key) {
  if (std::string(key) == "NVER") return 46656;
  auto digit = [](char c) { return c <= '9' ? (U32)(c - '0') : (U32)(c - 'A' + 10); };
  return digit(key[1]) * 1296 + digit(key[2]) * 36 + digit(key[3]);
}

// A float setting's entry: its bits.
inline U32 TEST_u32FloatBits(float f) {
  U32 u = 0;
  memcpy(&u, &f, sizeof u);
  return u;
}

inline void SeedStore(const std::string& dir, const std::map<std::string, U32>& keys) {
  std::filesystem::create_directories(dir);
  std::string bitmap(5836, '\0');
  std::string entries;
  for (const auto& [key, value] : keys) {
    const U32 slot = u32Slot(key.c_str());
    if (entries.size() < 4 * slot + 4) entries.resize(4 * slot + 4, '\0');
    for (int i = 0; i < 4; i++) entries[4 * slot + i] = (char)(value >> (8 * i));
    bitmap[4 * (slot / 32) + (slot % 32) / 8] |= (char)(1 << (slot % 8));
  }
  std::ofstream(dir + "/nvr_entries.dat", std::ios::binary) << entries;
  std::ofstream(dir + "/nvr_statbit.dat", std::ios::binary) << bitmap;
}

// The saved settings' value of a key (0 when not saved).
inline U32 TEST_u32Saved(const std::string& cwd, const char* key) {
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string entries = read(cwd + "/nvr_entries.dat");
  const std::string bitmap = read(cwd + "/nvr_statbit.dat");
  const U32 slot = u32Slot(key);
  const size_t bit = 4 * (size_t)(slot / 32) + (slot % 32) / 8;
  if (bitmap.size() <= bit || ((unsigned char)bitmap[bit] & (1u << (slot % 8))) == 0) return 0;
  const size_t at = 4 * (size_t)slot;
  if (entries.size() < at + 4) return 0;
  U32 v = 0;
  for (int i = 0; i < 4; ++i) v |= (U32)(unsigned char)entries[at + (size_t)i] << (8 * i);
  return v;
}
