// A route planned in the waypoint manager of the running unit, through its
// keypad: twelve waypoints are in the store before the first start (it
// files them under its new root group), the manager is opened from the main
// menu, "New", "New Route" and "Plan Route" make an empty route RT001, the
// twelve waypoints are picked from the listing in order, "Save" on the
// lower bar keeps the route, and the route's item menu opens its
// information window: eleven legs, seven at a time, scrolled to the last.
// The route file in the store is read back field by field, and the
// window's title bar and leg box are compared with goldens (the creation
// time in the footer follows the simulator's clock and is not compared).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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
U16 Get16(const std::string& b, size_t o) { return (U16)((U8)b[o] | (U8)b[o + 1] << 8); }
U32 Get32(const std::string& b, size_t o) { return (U32)Get16(b, o) | (U32)Get16(b, o + 2) << 16; }

// A store file of a permanent waypoint: file-system version, type 2,
// layout 3, slot; then status, icon, depth, date, x, y, name.
std::vector<U8> WaypointFile(U16 slot, const char* name, S32 x, S32 y) {
  std::vector<U8> b(8 + 28, 0);
  Put32(b, 0, 147984);
  b[4] = 2;
  b[5] = 3;
  Put16(b, 6, slot);
  b[8] = 1;
  b[9] = 3;
  Put32(b, 12, 0x5A000000u + slot);
  Put32(b, 16, (U32)x);
  Put32(b, 20, (U32)y);
  memcpy(&b[24], name, strnlen(name, 12));
  return b;
}

// The waypoints A01 to A12 on a zigzag of legs of 3 to 5 km.
struct POINT_SPEC {
  const char* name;
  S32 x, y;
};
const POINT_SPEC kPoints[12] = {
    {"A01", 0, 0},         {"A02", 3000, 4000},   {"A03", 6000, 0},      {"A04", 9000, 4000},
    {"A05", 12000, 0},     {"A06", 12000, -5000}, {"A07", 8000, -8000},  {"A08", 4000, -5000},
    {"A09", 0, -8000},     {"A10", -4000, -5000}, {"A11", -4000, -1000}, {"A12", -1000, 3000},
};

// The shown screen once it has settled: two reads 250 ms apart agree over
// the window's rows (at most 10 s).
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
      if (!last.empty() && std::equal(px.begin() + 800 * 50, px.begin() + 800 * 360, last.begin() + 800 * 50)) {
        return px;
      }
      last = px;
    }
    usleep(250000);
  }
  return {};
}

// The information window (480 x 387 at x 160, lower edge 159 up from the
// bottom, with the 22-pixel font): its title bar and its leg box, 3 pixels
// in from their rounded edges, as rows from the top of the screen.
void ExpectWindow(const std::vector<U16>& px, const std::string& name) {
  ASSERT_EQ(px.size(), 800u * 600u) << name;
  ExpectMatchesGolden(px.data() + 800 * 56 + 163, 474, 23, 800, ("wpmanager/" + name + "_title").c_str());
  ExpectMatchesGolden(px.data() + 800 * 113 + 163, 474, 241, 800, ("wpmanager/" + name + "_legs").c_str());
}

TEST(ProgramRoutePlan, NewRouteFromTheListingAndItsLegs) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  const std::string store = unit.Folder() + "/root/usr/tessix";
  fs::create_directories(store + "/wpts");
  for (U16 i = 0; i < 12; ++i) {
    const std::vector<U8> f = WaypointFile((U16)(10 + i), kPoints[i].name, kPoints[i].x, kPoints[i].y);
    std::ofstream(store + "/wpts/" + std::to_string(10 + i), std::ios::binary)
        .write((const char*)f.data(), (std::streamsize)f.size());
  }
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartSimulator(60000)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("NAV: GPS detected", 30000)) << unit.Output();
  usleep(2000000);
  // Each key goes once the screen has answered the one before (or after
  // 3 s for a key that changes nothing visible), 0.7 s apart at least.
  int step = 0;
  auto press = [&](int slot) {
    ++step;
    const U64 pressed = CUnitSession::Now();
    EXPECT_TRUE(unit.Key(slot, 1)) << step;
    usleep(80000);
    EXPECT_TRUE(unit.Key(slot, 0)) << step;
    CUnitSession::FRAME frame{};
    (void)unit.WaitForChangedFrame(pressed, 3000, &frame);
    usleep(700000);
  };
  auto line = [&](const char* text) { return unit.WaitForLine(text, 15000); };
  // A key whose answer is a trace line (see CUnitSession::PressFor).
  auto pressFor = [&](int slot, const char* answer) {
    ++step;
    return unit.PressFor(slot, answer, 15000);
  };
  // The manager: MENU until the main menu is open (the view's quick-access
  // menu first, where the view has one yet), the navigation tab (third),
  // its second item.
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 3) << unit.Output();
    const std::string opened = pressFor(DD_SLOT_MENU, "menu: open menu kind ");
    ASSERT_FALSE(opened.empty()) << unit.Output();
    if (opened == "menu: open menu kind 3") break;
  }
  for (int i = 0; i < 2; ++i) ASSERT_FALSE(pressFor(DD_SLOT_CURSOR_EAST, "menu: tab ").empty()) << unit.Output();
  for (int i = 0; i < 2; ++i) ASSERT_FALSE(pressFor(DD_SLOT_CURSOR_SOUTH, "menu: row ").empty()) << unit.Output();
  press(DD_SLOT_CURSOR_EAST);
  ASSERT_TRUE(line("NAV_GROUP: manager open, 12 items listed")) << unit.Output();
  // Options bar, the options menu, "New", down to "New Route", open it;
  // down to "Plan Route" and press it.
  for (int slot : {DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_EAST, DD_SLOT_CURSOR_EAST, DD_SLOT_CURSOR_SOUTH,
                   DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST}) {
    press(slot);
  }
  for (int slot : {DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST}) press(slot);
  ASSERT_TRUE(line("NAV_GROUP: new route RT001 (8800), pick its waypoints")) << unit.Output();
  // The new route is highlighted, last in the listing: up to the first
  // row, then each waypoint in turn.
  for (int i = 0; i < 12; ++i) press(DD_SLOT_CURSOR_NORTH);
  for (int i = 0; i < 12; ++i) {
    if (i > 0) press(DD_SLOT_CURSOR_SOUTH);
    press(DD_SLOT_CURSOR_EAST);
    const std::string added = std::string("NAV_GROUP: waypoint ") + kPoints[i].name + " added to route RT001";
    ASSERT_TRUE(line(added.c_str())) << unit.Output();
  }
  // "Save" on the lower bar.
  press(DD_SLOT_EXIT);
  press(DD_SLOT_CURSOR_EAST);
  ASSERT_TRUE(line("NAV_GROUP: route RT001 saved, 12 points")) << unit.Output();
  // The route is the thirteenth row: down to it, its item menu, "Info"
  // (north wraps to the last entry).
  press(DD_SLOT_CURSOR_SOUTH);
  for (int i = 0; i < 12; ++i) press(DD_SLOT_CURSOR_SOUTH);
  press(DD_SLOT_CURSOR_EAST);
  press(DD_SLOT_CURSOR_NORTH);
  press(DD_SLOT_CURSOR_EAST);
  ASSERT_TRUE(line("NAV_GROUP: route info RT001, 11 legs")) << unit.Output();
  const std::string screens = unit.Folder() + "/screen";
  ExpectWindow(Settled(screens), "route_info");
  // Down past the seventh row to the last leg; a further press is refused.
  for (int i = 0; i < 10; ++i) press(DD_SLOT_CURSOR_SOUTH);
  ExpectWindow(Settled(screens), "route_info_end");
  press(DD_SLOT_EXIT);

  // The route file: type 3, slot 0; count 12, the name, the waypoint ids
  // of A01 to A12 (slots 10 to 21) in the order picked.
  std::ifstream f(store + "/routes/0", std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(b.size(), 8u + 128u) << "routes/0";
  EXPECT_EQ((U8)b[4], 3);
  EXPECT_EQ(Get16(b, 6), 0);
  EXPECT_EQ(Get32(b, 8) & 0x3FFFFFFFu, 12u);
  EXPECT_EQ(b.substr(16, 6), std::string("RT001\0", 6));
  for (U16 i = 0; i < 12; ++i) EXPECT_EQ(Get16(b, 36 + 2 * i), (U16)(10 + i)) << i;
}

}  // namespace
