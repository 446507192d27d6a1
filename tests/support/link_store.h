// A head's navigation store read back from its files (the board's flash
// folder under its host root), for the two-head tests: the waypoint folder
// holds one file per slot (the 8-byte file header, then the 28-byte
// record), the route folder one per route slot (the header, then the
// 128-byte record: count word, date, 20-byte name, the points' waypoint
// ids). Every field is decoded here, in the file's byte order.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "source/base/types.h"

namespace linkstore {

inline std::string sReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
inline U16 u16At(const std::string& b, size_t o) { return (U16)((U8)b[o] | (U8)b[o + 1] << 8); }
inline U32 u32At(const std::string& b, size_t o) { return (U32)u16At(b, o) | (U32)u16At(b, o + 2) << 16; }

// One stored waypoint: its status byte (status in the low six bits, 0x40
// hidden, 0x80 locked) and its name.
struct WAYPOINT_FILE {
  U8 bits = 0;
  std::string name;
  bool bShared() const { return (bits & 0x80) == 0; }
  U8 u8Status() const { return (U8)(bits & 0x3F); }
};

// The waypoints of a head's store by slot.
inline std::map<U16, WAYPOINT_FILE> Waypoints(const std::string& hostRoot) {
  std::map<U16, WAYPOINT_FILE> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(hostRoot + "/usr/tessix/wpts", ec)) {
    const std::string b = sReadAll(e.path());
    if (b.size() < 8 + 28 || b[4] != 2) continue;
    WAYPOINT_FILE w;
    w.bits = (U8)b[8];
    const std::string name = b.substr(8 + 16, 12);
    w.name = name.substr(0, name.find('\0'));
    out[u16At(b, 6)] = w;
  }
  return out;
}

// The names of the waypoints a head's store holds shared (not locked) and
// of the given status (1 stored, 3 man overboard).
inline std::multiset<std::string> SharedWaypoints(const std::string& hostRoot, U8 status = 1) {
  std::multiset<std::string> names;
  for (const auto& [slot, w] : Waypoints(hostRoot))
    if (w.u8Status() == status && w.bShared()) names.insert(w.name);
  return names;
}

// The names of the locked waypoints a head's store holds.
inline std::multiset<std::string> LockedWaypoints(const std::string& hostRoot) {
  std::multiset<std::string> names;
  for (const auto& [slot, w] : Waypoints(hostRoot))
    if (w.u8Status() >= 1 && w.u8Status() <= 3 && !w.bShared()) names.insert(w.name);
  return names;
}

// One stored route: shared or not, its name and its points by their
// waypoints' names ("?" for an id naming no stored waypoint; a locked
// point's name follows "locked ").
struct ROUTE_FILE {
  bool bShared = true;
  std::string name;
  std::vector<std::string> points;
  bool operator==(const ROUTE_FILE& o) const { return bShared == o.bShared && name == o.name && points == o.points; }
};

// The routes in use in a head's store (a route slot in use has a count or
// a date), in slot order.
inline std::vector<ROUTE_FILE> Routes(const std::string& hostRoot) {
  const std::map<U16, WAYPOINT_FILE> waypoints = Waypoints(hostRoot);
  std::map<U16, ROUTE_FILE> bySlot;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(hostRoot + "/usr/tessix/routes", ec)) {
    const std::string b = sReadAll(e.path());
    if (b.size() < 8 + 128 || b[4] != 3) continue;
    const U32 countBits = u32At(b, 8);
    const U32 count = countBits & 0x3FFFFFFFu;
    if (count == 0 && u32At(b, 12) == 0) continue;
    ROUTE_FILE r;
    r.bShared = (countBits & 0x80000000u) == 0;
    const std::string name = b.substr(16, 20);
    r.name = name.substr(0, name.find('\0'));
    for (U32 i = 0; i < count && i < 50; ++i) {
      const auto it = waypoints.find(u16At(b, 36 + 2 * i));
      r.points.push_back(it == waypoints.end()       ? "?"
                         : it->second.bShared()      ? it->second.name
                                                     : "locked " + it->second.name);
    }
    bySlot[u16At(b, 6)] = r;
  }
  std::vector<ROUTE_FILE> out;
  for (auto& [slot, r] : bySlot) out.push_back(r);
  return out;
}

inline std::string sDescribe(const std::vector<ROUTE_FILE>& routes) {
  std::string s;
  for (const ROUTE_FILE& r : routes) {
    s += (r.bShared ? "shared " : "locked ") + r.name + " [";
    for (size_t i = 0; i < r.points.size(); ++i) s += (i ? ", " : "") + r.points[i];
    s += "]; ";
  }
  return s.empty() ? "no routes" : s;
}

}  // namespace linkstore
