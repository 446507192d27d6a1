// The waypoint manager as a person uses it: the unit starts into the
// simulator with a store holding three group levels (Home, Lake, Bay), a
// route and waypoints; MENU twice opens the main menu, the navigation tab's
// "Waypoints, Routes, Tracks" opens the manager over the whole screen; the
// cursor keys walk down into Lake and Bay and back up, EXIT leaves. The
// manager's part of the screen is compared with goldens on Home and in Bay,
// and the store's files are unchanged afterwards.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "source/core/dd_key.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/unit_session.h"

namespace fs = std::filesystem;

namespace {

void Put16(std::vector<U8>& b, size_t o, U16 v) {
  b[o] = (U8)v;
  b[o + 1] = (U8)(v >> 8);
}
void Put32(std::vector<U8>& b, size_t o, U32 v) {
  Put16(b, o, (U16)v);
  Put16(b, o + 2, (U16)(v >> 16));
}

// A store file: the file-system version, type, layout and slot, then the
// record, little-endian field by field.
std::vector<U8> File(U8 type, U16 slot, const std::vector<U8>& record) {
  std::vector<U8> b(8);
  Put32(b, 0, 147984);
  b[4] = type;
  b[5] = 3;
  Put16(b, 6, slot);
  b.insert(b.end(), record.begin(), record.end());
  return b;
}

std::vector<U8> Waypoint(const char* name, U8 icon, S32 x, S32 y) {
  std::vector<U8> r(28, 0);
  r[0] = 1;  // permanent
  r[1] = icon;
  Put32(r, 4, 0x5A000000u);
  Put32(r, 8, (U32)x);
  Put32(r, 12, (U32)y);
  memcpy(&r[16], name, strnlen(name, 12));
  return r;
}

std::vector<U8> Header(const char* name, U16 parent, U16 firstBody) {
  std::vector<U8> r(28, 0);
  r[0] = 16;
  r[1] = 1;
  Put32(r, 4, 0x5C000000u);
  Put16(r, 8, parent);
  Put16(r, 12, firstBody);
  memcpy(&r[16], name, strnlen(name, 12));
  return r;
}

std::vector<U8> Body(U8 statusByte, U16 next, std::vector<U16> items) {
  std::vector<U8> r(28, 0);
  r[0] = statusByte;
  Put16(r, 2, next);
  items.resize(12, 0xFFFF);
  for (size_t i = 0; i < 12; ++i) Put16(r, 4 + 2 * i, items[i]);
  return r;
}

std::vector<U8> Route(const char* name, const std::vector<U16>& ids) {
  std::vector<U8> r(128, 0);
  Put32(r, 0, (U32)ids.size());
  Put32(r, 4, 0x5B000000u);
  memcpy(&r[8], name, strnlen(name, 20));
  for (size_t i = 0; i < ids.size(); ++i) Put16(r, 28 + 2 * i, ids[i]);
  return r;
}

void Write(const std::string& path, const std::vector<U8>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const char* sub : {"wpts", "routes"}) {
    const std::string d = dir + "/" + sub;
    if (!fs::exists(d)) continue;
    for (const auto& e : fs::directory_iterator(d)) {
      std::ifstream f(e.path(), std::ios::binary);
      out[std::string(sub) + "/" + e.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
  }
  return out;
}

// Home (slot 0) holds Lake, three waypoints and the route; Lake (slot 3)
// holds Bay and two waypoints; Bay (slot 5) one waypoint. The root's
// locked body is slot 2999.
void PrepareStore(const std::string& store) {
  const std::string w = store + "/wpts/";
  Write(w + "0", File(2, 0, Header("Home", 0xFFFF, 0xC001)));
  Write(w + "1", File(2, 1, Body(17, 0xCFFF, {0xC003, 10, 11, 12, 0x8800})));
  Write(w + "2999", File(2, 2999, Body(0x91, 0xFFFF, {})));
  Write(w + "3", File(2, 3, Header("Lake", 0xC000, 0xC004)));
  Write(w + "4", File(2, 4, Body(17, 0xFFFF, {0xC005, 13, 14})));
  Write(w + "5", File(2, 5, Header("Bay", 0xC003, 0xC006)));
  Write(w + "6", File(2, 6, Body(17, 0xFFFF, {15})));
  const struct {
    U16 slot;
    const char* name;
    U8 icon;
  } wps[] = {{10, "Dock", 1}, {11, "Reef", 5}, {12, "Point", 9}, {13, "Inlet", 2}, {14, "Buoy", 6}, {15, "Cove", 12}};
  for (const auto& p : wps) {
    Write(w + std::to_string(p.slot), File(2, p.slot, Waypoint(p.name, p.icon, 4000 * p.slot, 3000 * p.slot)));
  }
  Write(store + "/routes/0", File(3, 0, Route("Harbor", {10, 11, 12})));
}

// The shown screen once it has settled: read until two reads 250 ms apart
// agree (at most 10 s). Empty when it never could be read.
std::vector<U16> Settled(const std::string& screens) {
  std::vector<U16> last;
  for (int tries = 0; tries < 40; ++tries) {
    int w = 0, h = 0;
    std::string error;
    std::vector<U16> px;
    const std::string shot = screens + "/shot.png";
    std::error_code ec;
    fs::copy_file(screens + "/screen.png", shot, fs::copy_options::overwrite_existing, ec);
    if (!ec && HOST_bReadPng565(shot.c_str(), &px, &w, &h, &error) && w == 800 && h == 600) {
      // Only the manager's part (rows 0-494 from the top) must settle.
      if (!last.empty() && std::equal(px.begin(), px.begin() + 800 * 495, last.begin())) return px;
      last = px;
    }
    usleep(250000);
  }
  return {};
}

class ProgramWaypointManager : public ::testing::Test {
 protected:
  CUnitSession unit;

  // A press and release; then the answer (a trace line) when one is named,
  // and a changed frame.
  void Press(int slot, const char* answer = nullptr) {
    const size_t before = unit.Output().size();
    const U64 pressed = CUnitSession::Now();
    ASSERT_TRUE(unit.Key(slot, 1) && unit.Key(slot, 0));
    if (answer != nullptr) {
      for (int i = 0; i < 100 && unit.Output().find(answer, before) == std::string::npos; ++i) {
        unit.WaitForLine(answer, 100);
      }
      ASSERT_NE(unit.Output().find(answer, before), std::string::npos) << "after key " << slot << ": " << answer;
    }
    CUnitSession::FRAME frame{};
    (void)unit.WaitForChangedFrame(pressed, 3000, &frame);
  }
};

TEST_F(ProgramWaypointManager, OpenWalkTheTreeAndLeave) {
  ASSERT_TRUE(unit.Prepare());
  const std::string store = unit.Folder() + "/root/usr/tessix";
  PrepareStore(store);
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  const auto before = Snapshot(store);
  ASSERT_FALSE(before.empty());

  // MENU: the view's quick menu; MENU: the main menu on its first tab.
  Press(DD_SLOT_MENU, "menu: open menu kind 2");
  Press(DD_SLOT_MENU, "menu: open menu kind 3");
  // The navigation tab is the main menu's second: east, then south onto
  // its first item, "Waypoints, Routes, Tracks", and east runs it.
  Press(DD_SLOT_CURSOR_EAST);
  Press(DD_SLOT_CURSOR_SOUTH);
  Press(DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager open, 5 items listed");
  const std::string screens = unit.Folder() + "/screen";
  std::vector<U16> home = Settled(screens);
  ASSERT_EQ(home.size(), 800u * 600u);
  ExpectMatchesGolden(home.data(), 800, 495, 800, "wpmanager/home");

  // Lake is row 0: east opens its item menu, east runs "Open"; the same
  // again into Bay.
  Press(DD_SLOT_CURSOR_EAST);
  Press(DD_SLOT_CURSOR_EAST);
  Press(DD_SLOT_CURSOR_EAST);
  Press(DD_SLOT_CURSOR_EAST);
  std::vector<U16> bay = Settled(screens);
  ASSERT_EQ(bay.size(), 800u * 600u);
  ExpectMatchesGolden(bay.data(), 800, 495, 800, "wpmanager/bay");

  // West twice back to Home, south over the rows, EXIT twice leaves.
  Press(DD_SLOT_CURSOR_WEST);
  Press(DD_SLOT_CURSOR_WEST);
  Press(DD_SLOT_CURSOR_SOUTH);
  Press(DD_SLOT_CURSOR_SOUTH);
  Press(DD_SLOT_EXIT);
  Press(DD_SLOT_EXIT, "NAV_GROUP: manager closed");
  Press(DD_SLOT_MENU, "menu: open menu kind 2");
  EXPECT_EQ(Snapshot(store), before) << "a consistent store is unchanged";
}

}  // namespace
