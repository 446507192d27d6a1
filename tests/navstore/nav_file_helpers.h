// An independent reader and writer of the navigation store's flash files
// for the tests: explicit little-endian offsets, never the store's structs
// or codecs.
#pragma once

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "source/base/types.h"
#include "source/platform/platform.h"

namespace navfile {

inline U16 Le16(const std::vector<U8>& b, size_t o) { return (U16)(b[o] | b[o + 1] << 8); }
inline U32 Le32(const std::vector<U8>& b, size_t o) { return (U32)Le16(b, o) | (U32)Le16(b, o + 2) << 16; }
inline U64 Le64(const std::vector<U8>& b, size_t o) { return (U64)Le32(b, o) | (U64)Le32(b, o + 4) << 32; }
inline void Put16(std::vector<U8>& b, size_t o, U16 v) {
  b[o] = (U8)v;
  b[o + 1] = (U8)(v >> 8);
}
inline void Put32(std::vector<U8>& b, size_t o, U32 v) {
  Put16(b, o, (U16)v);
  Put16(b, o + 2, (U16)(v >> 16));
}

inline std::string Dir(const char* leaf) { return PLATFORM_sResolvePath((std::string("/usr/tessix/") + leaf).c_str()); }

inline std::vector<U8> Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(f), {});
}

inline void Write(const std::string& path, const std::vector<U8>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

struct Header {
  U32 version;
  U8 type;
  U8 layout;
  U16 slot;
  bool operator==(const Header&) const = default;
};

inline Header HeaderOf(const std::vector<U8>& b) { return Header{Le32(b, 0), b[4], b[5], Le16(b, 6)}; }

// An item file: header then record.
inline std::vector<U8> Item(U8 type, U8 layout, U16 slot, const std::vector<U8>& record, U32 version = 147984) {
  std::vector<U8> b(8);
  Put32(b, 0, version);
  b[4] = type;
  b[5] = layout;
  Put16(b, 6, slot);
  b.insert(b.end(), record.begin(), record.end());
  return b;
}

// A waypoint record (28 bytes).
inline std::vector<U8> Waypoint(U8 statusByte, U8 icon, U16 depth, U32 when, S32 x, S32 y, const char* name) {
  std::vector<U8> r(28, 0);
  r[0] = statusByte;
  r[1] = icon;
  Put16(r, 2, depth);
  Put32(r, 4, when);
  Put32(r, 8, (U32)x);
  Put32(r, 12, (U32)y);
  memcpy(&r[16], name, strnlen(name, 12));
  return r;
}

// A route record (128 bytes).
inline std::vector<U8> Route(U32 countWord, U32 when, const char* name, const std::vector<U16>& ids) {
  std::vector<U8> r(128, 0);
  Put32(r, 0, countWord);
  Put32(r, 4, when);
  memcpy(&r[8], name, strnlen(name, 20));
  for (size_t i = 0; i < ids.size() && i < 50; ++i) Put16(r, 28 + 2 * i, ids[i]);
  return r;
}

// Removes the files of group slots (status 16, 17 or 63) from the waypoint
// folder, so that the next start meets a store without a group tree and
// links every item into a new root instead of collecting unlinked ones.
inline void RemoveGroupFiles() {
  const std::string dir = Dir("wpts");
  if (!std::filesystem::exists(dir)) return;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::vector<U8> b = Read(e.path().string());
    const U8 status = b.size() > 8 ? (U8)(b[8] & 0x3F) : 0;
    if (status == 16 || status == 17 || status == 63) std::filesystem::remove(e.path());
  }
}

// A group slot's status (16, 17 or 63).
inline bool IsGroupStatus(U8 status) { return status == 16 || status == 17 || status == 63; }

}  // namespace navfile
