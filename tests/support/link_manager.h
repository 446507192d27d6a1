// Two-head tests that walk head A's waypoint manager and read a head's
// store from its files (the board's flash folder under its host root).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "source/core/dd_key.h"
#include "tests/support/key_walk.h"
#include "tests/support/link_heads.h"

// The manager's trace of the menu item it shows.
constexpr const char* kManagerItem = "NAV_GROUP: menu item \"";

// The names of the waypoints a head's store holds shared (not locked) and
// of the given status (1 stored, 2 temporary, 3 man overboard): each file
// of the waypoint folder is the file header (8 bytes) and the 28-byte
// record.
inline std::multiset<std::string> TEST_StoredWaypoints(const std::string& hostRoot, U8 status = 1) {
  std::multiset<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(hostRoot + "/usr/tessix/wpts", ec)) {
    std::ifstream f(e.path(), std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 8 + 28 || b[4] != 2) continue;
    const U8 bits = (U8)b[8];
    if ((bits & 0x3F) != status || (bits & 0x80) != 0) continue;
    const std::string name = b.substr(8 + 16, 12);
    names.insert(name.substr(0, name.find('\0')));
  }
  return names;
}

// Both heads keep their stores in files (the board's flash folder).
inline void TEST_vKeepStores(LINK_HEADS& heads) {
  for (CProgram* p : {&heads.a, &heads.b}) std::filesystem::create_directories(p->HostRoot() + "/usr/tessix");
}

// The walk from the chart view into the waypoint manager: the main menu's
// Nav tab, "Waypoints, Routes, Tracks".
inline void TEST_vOpenManager(CKeyWalk& walk) {
  walk.MainMenu().Tab("Nav").Row("Waypoints, Routes, Tracks").Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager open");
}
