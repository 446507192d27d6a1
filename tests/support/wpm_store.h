// The waypoint manager's program tests: a navigation store prepared file by
// file (the flash files' layout, little-endian field by field) and read
// back.
#pragma once

#include <string.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "source/base/types.h"

namespace wpmstore {

inline void Put16(std::vector<U8>& b, size_t o, U16 v) {
  b[o] = (U8)v;
  b[o + 1] = (U8)(v >> 8);
}
inline void Put32(std::vector<U8>& b, size_t o, U32 v) {
  Put16(b, o, (U16)v);
  Put16(b, o + 2, (U16)(v >> 16));
}

// A store file: the file-system version, type, layout and slot, then the
// record, little-endian field by field.
inline std::vector<U8> File(U8 type, U16 slot, const std::vector<U8>& record) {
  std::vector<U8> b(8);
  Put32(b, 0, 147984);
  b[4] = type;
  b[5] = 3;
  Put16(b, 6, slot);
  b.insert(b.end(), record.begin(), record.end());
  return b;
}

inline std::vector<U8> Waypoint(const char* name, U8 icon, S32 x, S32 y) {
  std::vector<U8> r(28, 0);
  r[0] = 1;  // permanent
  r[1] = icon;
  Put32(r, 4, 0x5A000000u);
  Put32(r, 8, (U32)x);
  Put32(r, 12, (U32)y);
  memcpy(&r[16], name, strnlen(name, 12));
  return r;
}

inline std::vector<U8> Header(const char* name, U16 parent, U16 firstBody) {
  std::vector<U8> r(28, 0);
  r[0] = 16;
  r[1] = 1;
  Put32(r, 4, 0x5C000000u);
  Put16(r, 8, parent);
  Put16(r, 12, firstBody);
  memcpy(&r[16], name, strnlen(name, 12));
  return r;
}

inline std::vector<U8> Body(U8 statusByte, U16 next, std::vector<U16> items) {
  std::vector<U8> r(28, 0);
  r[0] = statusByte;
  Put16(r, 2, next);
  items.resize(12, 0xFFFF);
  for (size_t i = 0; i < 12; ++i) Put16(r, 4 + 2 * i, items[i]);
  return r;
}

inline std::vector<U8> Route(const char* name, const std::vector<U16>& ids) {
  std::vector<U8> r(128, 0);
  Put32(r, 0, (U32)ids.size());
  Put32(r, 4, 0x5B000000u);
  memcpy(&r[8], name, strnlen(name, 20));
  for (size_t i = 0; i < ids.size(); ++i) Put16(r, 28 + 2 * i, ids[i]);
  return r;
}

// A saved track of five points from (x, y), 200 m east and 100 m north a
// step: the header (count, oldest delta, date, first, last, lower-left and
// upper-right points, name), then the steps (x, y, depth), the rest of the
// 131072 bytes zero.
inline std::vector<U8> Track(const char* name, S32 x, S32 y) {
  std::vector<U8> r(131072, 0);
  Put16(r, 0, 5);
  Put32(r, 4, 0x5A000000u);
  const S32 pts[4][2] = {{x, y}, {x + 800, y + 400}, {x, y}, {x + 800, y + 400}};
  for (int i = 0; i < 4; ++i) {
    Put32(r, 8 + 8 * i, (U32)pts[i][0]);
    Put32(r, 12 + 8 * i, (U32)pts[i][1]);
  }
  memcpy(&r[40], name, strnlen(name, 20));
  for (size_t i = 0; i < 4; ++i) {
    Put16(r, 60 + 6 * i, 200);
    Put16(r, 62 + 6 * i, 100);
  }
  return r;
}

inline void Write(const std::string& path, const std::vector<U8>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

inline std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const char* sub : {"wpts", "routes", "tracks"}) {
    const std::string d = dir + "/" + sub;
    if (!std::filesystem::exists(d)) continue;
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      std::ifstream f(e.path(), std::ios::binary);
      out[std::string(sub) + "/" + e.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
  }
  return out;
}

// The id of the saved track as the first start filed it under its new
// root (its unit field is the unit's number): a link of the form
// 10xx x0xx xxxx xxxx in a group body (status 17); 0xFFFF when none.
inline U16 FiledTrackId(const std::string& store) {
  if (!std::filesystem::exists(store + "/wpts")) return 0xFFFF;
  for (const auto& e : std::filesystem::directory_iterator(store + "/wpts")) {
    std::ifstream f(e.path(), std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 8 + 28 || (U8)b[4] != 2 || (U8)b[8] != 17) continue;
    for (size_t i = 0; i < 12; ++i) {
      const U16 id = (U16)((U8)b[12 + 2 * i] | (U8)b[13 + 2 * i] << 8);
      if ((id & 0xC800) == 0x8000) return id;
    }
  }
  return 0xFFFF;
}

// Home (slot 0) holds Lake, three waypoints, the route, six more waypoints
// and the saved track (12 items: two more than a page); Lake (slot 3) holds
// Bay and two waypoints; Bay (slot 5) one waypoint. The root's locked body
// is slot 2999.
inline void PrepareStore(const std::string& store, U16 u16TrackId) {
  const std::string w = store + "/wpts/";
  Write(w + "0", File(2, 0, Header("Home", 0xFFFF, 0xC001)));
  Write(w + "1", File(2, 1, Body(17, 0xCFFF, {0xC003, 10, 11, 12, 0x8800, 16, 17, 18, 19, 20, 21, u16TrackId})));
  Write(w + "2999", File(2, 2999, Body(0x91, 0xFFFF, {})));
  Write(w + "3", File(2, 3, Header("Lake", 0xC000, 0xC004)));
  Write(w + "4", File(2, 4, Body(17, 0xFFFF, {0xC005, 13, 14})));
  Write(w + "5", File(2, 5, Header("Bay", 0xC003, 0xC006)));
  Write(w + "6", File(2, 6, Body(17, 0xFFFF, {15})));
  const struct {
    U16 slot;
    const char* name;
    U8 icon;
  } wps[] = {{10, "Dock", 1},   {11, "Reef", 5},   {12, "Point", 9},  {13, "Inlet", 2},
             {14, "Buoy", 6},   {15, "Cove", 12},  {16, "Anchor", 3}, {17, "Bridge", 4},
             {18, "Cliff", 7},  {19, "Dune", 8},   {20, "Eddy", 10},  {21, "Ferry", 11}};
  for (const auto& p : wps) {
    Write(w + std::to_string(p.slot), File(2, p.slot, Waypoint(p.name, p.icon, 4000 * p.slot, 3000 * p.slot)));
  }
  Write(store + "/routes/0", File(3, 0, Route("Harbor", {10, 11, 12})));
}

}  // namespace wpmstore
