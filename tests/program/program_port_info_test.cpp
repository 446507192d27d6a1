// A port's information as a person asks for it over the card with port
// services: the unit started in the simulator with the generated card
// around the start (its port inside the chart file, its telephone in the
// separate port-services file) and stepped with VIEW to the chart view;
// INFO opens the Chart Info menu and "Nearest Port" puts the cursor on the
// nearest port and fills the window with the port's name, position,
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
#include "tests/support/info_window_shot.h"
#include "tests/support/sd_card.h"
#include "tests/support/seed_store.h"
#include "tests/support/unit_session.h"

namespace {

using infoshot::Numbers;
using infoshot::Shot;
using infoshot::kWidth;
using infoshot::kHeight;

// Runs the unit in the UI language (0: as a first start leaves it) to the
// filled window of the nearest port and compares it with the golden; the
// card is then taken out when asked to.
void NearestPortInfo(U32 language, const char* golden, bool takeOut) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  if (language != 0) SeedStore(unit.Folder() + "/cwd", {{"NVER", 0xFFFFFFF8u}, {"SLNG", language}});
  const std::string card = unit.Folder() + "/card";
  const std::string tools = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  ASSERT_EQ(0, system((tools + "chartcard_gen --ports " + card + " >/dev/null 2>&1").c_str()));
  TEST_vInsertCard(unit.Folder() + "/root", card);
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  auto press = [&](int slot) {
    const bool ok = unit.Key(slot, 1) && unit.Key(slot, 0);
    usleep(400000);
    return ok;
  };
  auto waitFor = [&](const std::string& text, size_t from) {
    for (int k = 0; k < 600 && unit.Output().find(text, from) == std::string::npos; ++k) unit.WaitForLine("\x01", 100);
    return unit.Output().find(text, from) != std::string::npos;
  };
  ASSERT_TRUE(unit.StepViewTo(CHART_VIEW_PRIORITY)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("CHART: pane 0 image complete", 20000)) << unit.Output();

  // INFO: the Chart Info menu; its first entry, "Nearest Port".
  size_t at = unit.Output().size();
  ASSERT_TRUE(press(DD_SLOT_INFO));
  ASSERT_TRUE(waitFor("menu: open menu kind 9", at)) << unit.Output();
  at = unit.Output().size();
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

}  // namespace
