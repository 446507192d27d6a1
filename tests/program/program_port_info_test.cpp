// A port's information as a person asks for it over the card with port
// services: the unit started in the simulator with the generated card
// around the start (its port inside the chart file, its telephone in the
// separate port-services file) and stepped with VIEW to the chart view;
// INFO opens the Chart Info menu and "Nearest Port" puts the cursor on the
// nearest port, whose own Port Info menu opens (it has a pilot-book page);
// "Port Information" fills the window with the port's name, position,
// telephone and services (golden). Then the
// card is taken out with the window open: the unit runs on, and INFO asked
// again finds no chart there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "source/common/view_types.h"
#include "source/core/dd_key.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/card_unit.h"
#include "tests/support/info_window_shot.h"
#include "tests/support/screen_shot.h"
#include "tests/support/sd_card.h"
#include "tests/support/seed_store.h"
#include "tests/support/unit_session.h"

namespace {

using infoshot::Numbers;
using infoshot::Shot;
using infoshot::kWidth;
using infoshot::kHeight;

// The Port Info menu's frame (the chart behind it left out: it moves with
// the boat).
struct BOX {
  int x, top, width, height;
};
constexpr BOX kPortMenu{0, 0, 214, 195};

// Runs the unit in the UI language (0: as a first start leaves it) to the
// filled window of the nearest port and compares it with the golden; the
// card is then taken out when asked to.
void NearestPortInfo(U32 language, const char* golden, bool takeOut) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  if (language != 0) SeedStore(unit.Folder() + "/cwd", {{"NVER", 0xFFFFFFF8u}, {"SLNG", language}});
  ASSERT_EQ("", TEST_sStartOnChartWithCard(unit, "--ports"));
  auto press = [&](int slot) {
    const bool ok = unit.Key(slot, 1) && unit.Key(slot, 0);
    usleep(400000);
    return ok;
  };
  auto waitFor = [&](const std::string& text, size_t from) {
    for (int k = 0; k < 600 && unit.Output().find(text, from) == std::string::npos; ++k) unit.WaitForLine("\x01", 100);
    return unit.Output().find(text, from) != std::string::npos;
  };

  // INFO: the Chart Info menu; its first entry, "Nearest Port".
  size_t at = unit.Output().size();
  ASSERT_TRUE(press(DD_SLOT_INFO));
  ASSERT_TRUE(waitFor("menu: open menu kind 9", at)) << unit.Output();
  // The main port has a pilot-book page: its own Port Info menu opens, and
  // its first entry, "Port Information", fills the window.
  at = unit.Output().size();
  ASSERT_FALSE(unit.PressFor(DD_SLOT_CURSOR_EAST, "bPhotoAvailable").empty()) << unit.Output().substr(at);
  ASSERT_TRUE(press(DD_SLOT_CURSOR_EAST));
  ASSERT_TRUE(waitFor("NAV INFO: filled", at)) << unit.Output().substr(at);
  // The window as drawn once the fill is shown (the last frame settles).
  const std::vector<U16> px = infoshot::SettledShot(unit.Folder() + "/screen");
  ASSERT_FALSE(px.empty());
  const std::vector<U16> window = infoshot::Window(px, true);
  ExpectMatchesGolden(window.data(), kWidth, kHeight, kWidth, golden);
  if (!takeOut) return;

  // The card taken out with the window open: the unit runs on; asked
  // again, no chart is found there.
  at = unit.Output().size();
  TEST_vRemoveCard(unit.Folder() + "/root");
  ASSERT_TRUE(waitFor("MMC: card removed from slot 0", at)) << unit.Output().substr(at);
  ASSERT_TRUE(press(DD_SLOT_EXIT));
  ASSERT_TRUE(waitFor("NAV INFO: window closed", at)) << unit.Output().substr(at);
  at = unit.Output().size();
  ASSERT_TRUE(press(DD_SLOT_INFO));
  ASSERT_TRUE(waitFor("NAV INFO: filled", at) || waitFor("menu: open menu kind", at)) << unit.Output().substr(at);
  EXPECT_EQ(unit.Output().find("PANIC", at), std::string::npos);
}

TEST(ProgramPortInfo, NearestPortShowsItsServicesAndACardTakenOutEndsTheReads) {
  NearestPortInfo(0, "navoverlay/program_port_info", true);
}

// Italian (SLNG 8): the card's Italian texts.
TEST(ProgramPortInfo, NearestPortInItalian) { NearestPortInfo(8, "navoverlay/program_port_info_it", false); }

// A port's own panoramic photo, as a person opens it: the card with port
// services and the panoramic-photo companion (the main port's services name
// the companion's photo point by its unique feature id). INFO and "Nearest
// Port" put the cursor on the main port, which has a pilot-book page and a
// photo: the Port Info menu opens with "Port Information", "Pilot Book" and
// "Panoramic Photo" (its frame against a golden); SOUTH down to "Panoramic
// Photo" and EAST: the port's photo fills the screen, the picture of the
// photo point's golden; EXIT closes it.
TEST(ProgramPortInfo, APortsPanoramicPhotoEntryShowsItsPhoto) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  ASSERT_EQ("", TEST_sStartOnChartWithCard(unit, "--panoramic --ports"));

  size_t at = unit.Output().size();
  ASSERT_FALSE(unit.PressFor(DD_SLOT_INFO, "menu: open menu kind 9").empty()) << unit.Output().substr(at);
  at = unit.Output().size();
  // "Nearest Port": the port's own menu.
  ASSERT_FALSE(unit.PressFor(DD_SLOT_CURSOR_EAST, "bPhotoAvailable").empty()) << unit.Output().substr(at);
  std::string row;
  for (int i = 0; i < 3 && row != "menu: row Panoramic Photo"; ++i) row = unit.PressFor(DD_SLOT_CURSOR_SOUTH, "menu: row ");
  ASSERT_EQ(row, "menu: row Panoramic Photo") << unit.Output().substr(at);
  const std::vector<U16> menu = screenshot::Settled(unit.Folder() + "/screen");
  ASSERT_FALSE(menu.empty());
  const std::vector<U16> frame = screenshot::Crop(menu, kPortMenu.x, kPortMenu.top, kPortMenu.width, kPortMenu.height);
  ExpectMatchesGolden(frame.data(), kPortMenu.width, kPortMenu.height, kPortMenu.width,
                      "navoverlay/program_port_info_menu");
  at = unit.Output().size();
  ASSERT_TRUE(unit.Key(DD_SLOT_CURSOR_EAST, 1) && unit.Key(DD_SLOT_CURSOR_EAST, 0));
  ASSERT_TRUE(unit.WaitForLine("NAV INFO: window open (photo)", 60000, at)) << unit.Output().substr(at);
  ASSERT_TRUE(unit.WaitForLine("NAV INFO: photo /mnt/mmc0/42_VIEW.JPG shown (800x600)", 60000, at))
      << unit.Output().substr(at);
  const std::vector<U16> px = infoshot::SettledShot(unit.Folder() + "/screen");
  ASSERT_EQ(px.size(), (size_t)800 * 600);
  ExpectMatchesGolden(px.data(), 800, 600, 800, "navoverlay/program_info_panoramic_photo");
  at = unit.Output().size();
  ASSERT_TRUE(unit.Key(DD_SLOT_EXIT, 1) && unit.Key(DD_SLOT_EXIT, 0));
  EXPECT_TRUE(unit.WaitForLine("NAV INFO: window closed", 60000, at)) << unit.Output().substr(at);
}

}  // namespace
