// The pilot-book pages as a person uses them: the unit started in the
// simulator with the generated card with port services and the card's
// pilot-book pages (tests/html/card) in slot 0. The home page is found at
// the start (the chart-plus-pilot-book view is offered); INFO, "Nearest
// Port" and the port's "Pilot Book" entry open view 29 with the port's page
// scrolled to the port's entry, above the readout bar (golden of the page
// side). With the page's side active, SOUTH scrolls by 19 pixels, ZOOM OUT
// by a page up to the end of the page; EAST and WEST walk the visible links
// and the buttons, GOTO follows a link and the home button; a missing page
// falls back to its folder's index once. Taking the card out ends the
// view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "source/common/view_types.h"
#include "source/core/dd_key.h"
#include "tests/support/golden.h"
#include "tests/support/info_window_shot.h"
#include "tests/support/sd_card.h"
#include "tests/support/unit_session.h"

namespace {

constexpr const char* kPages = "HTML: page file:////mnt/mmc0/zavidoda/charts/pb/";

int ShownFrom(const std::string& line) {
  std::smatch m;
  return std::regex_search(line, m, std::regex("shown from (-?[0-9]+)")) ? std::stoi(m[1]) : -1;
}

TEST(ProgramPilotBook, PortEntryOpensItsPageAndTheKeysScrollAndFollowLinks) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  unit.SetEnv("TESSIX_UNIT_ADDRESS", "127.0.0.91");
  unit.SetEnv("TESSIX_SLP_PORT", "20091");
  const std::string card = unit.Folder() + "/card";
  const std::string tools = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  ASSERT_EQ(0, system((tools + "chartcard_gen --ports " + card + " >/dev/null 2>&1").c_str()));
  // The pages beside the chart files (the card's names are looked up
  // without case, as on the board's FAT card).
  std::filesystem::copy(std::string(TESSIX_SOURCE_DIR) + "/tests/html/card/zavidoda/charts/pb", card + "/ZAVIDODA/CHARTS/pb",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  TEST_vInsertCard(unit.Folder() + "/root", card);
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine(std::string(kPages) + "index.pbp loaded", 60000)) << unit.Output();
  ASSERT_TRUE(unit.StepViewTo(CHART_VIEW_PRIORITY)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("CHART: pane 0 image complete", 20000)) << unit.Output();

  // INFO, "Nearest Port", then down to the port's "Pilot Book" entry.
  size_t at = unit.Output().size();
  ASSERT_FALSE(unit.PressFor(DD_SLOT_INFO, "menu: open menu kind 9").empty()) << unit.Output().substr(at);
  ASSERT_FALSE(unit.PressFor(DD_SLOT_CURSOR_EAST, "bPhotoAvailable").empty()) << unit.Output().substr(at);
  std::string row;
  for (int i = 0; i < 3 && row != "menu: row Pilot Book"; ++i) row = unit.PressFor(DD_SLOT_CURSOR_SOUTH, "menu: row ");
  ASSERT_EQ("menu: row Pilot Book", row) << unit.Output().substr(at);
  at = unit.Output().size();
  const std::string loaded = unit.PressFor(DD_SLOT_CURSOR_EAST, std::string(kPages) + "1.pbp loaded");
  ASSERT_FALSE(loaded.empty()) << unit.Output().substr(at);
  const int entry = ShownFrom(loaded);
  EXPECT_GT(entry, 200) << "the page opens at the port's entry: " << loaded;
  const std::vector<U16> px = infoshot::SettledShot(unit.Folder() + "/screen");
  ASSERT_EQ(px.size(), (size_t)800 * 600);
  // The page side with the readout bar below it: the page area 384 high,
  // the buttons above the bar, the bar's names and units (its figures
  // follow the boat and are left out).
  ExpectMatchesGolden(px.data() + 402, 398, 526, 800, "pilotbook/program_pilot_book_entry");

  // The page's side active: the keys are the page's.
  at = unit.Output().size();
  ASSERT_FALSE(unit.PressFor(DD_SLOT_MENU, "menu: open menu kind").empty()) << unit.Output().substr(at);
  row.clear();
  for (int i = 0; i < 8 && row != "menu: row Active Side"; ++i) row = unit.PressFor(DD_SLOT_CURSOR_SOUTH, "menu: row ");
  ASSERT_EQ("menu: row Active Side", row) << unit.Output().substr(at);
  ASSERT_FALSE(unit.PressFor(DD_SLOT_CURSOR_EAST, "menu: Active Side now \"Right\"").empty()) << unit.Output().substr(at);
  ASSERT_FALSE(unit.PressFor(DD_SLOT_EXIT, "menu: open menu kind 0").empty()) << unit.Output().substr(at);

  // SOUTH: 19 pixels; ZOOM OUT: a page, up to the page's end (the bad click).
  at = unit.Output().size();
  const std::string step = unit.PressFor(DD_SLOT_CURSOR_SOUTH, "HTML: ");
  EXPECT_TRUE(step == "HTML: scrolled to " + std::to_string(entry + 19) || step.rfind("HTML: at the end", 0) == 0)
      << step;
  std::string page;
  for (int i = 0; i < 12 && page.rfind("HTML: at the end", 0) != 0; ++i) page = unit.PressFor(DD_SLOT_ZOOM_OUT, "HTML: ");
  EXPECT_EQ(0u, page.rfind("HTML: at the end", 0)) << unit.Output().substr(at);

  // At the end of the page EAST selects the first visible link; GOTO
  // follows it to the next page, shown from its top (ZOOM IN there: the
  // bad click).
  at = unit.Output().size();
  const std::string selected = unit.PressFor(DD_SLOT_CURSOR_EAST, "HTML: selected ");
  EXPECT_EQ("HTML: selected link ./3.HTM", selected) << unit.Output().substr(at);
  // WEST from the first visible link: no link above it, the next page is
  // missing: the home button; EAST passes the missing next page back to the
  // link.
  EXPECT_EQ("HTML: selected home ", unit.PressFor(DD_SLOT_CURSOR_WEST, "HTML: selected "));
  EXPECT_EQ("HTML: selected link ./3.HTM", unit.PressFor(DD_SLOT_CURSOR_EAST, "HTML: selected "));
  at = unit.Output().size();
  EXPECT_FALSE(unit.PressFor(DD_SLOT_GOTO, std::string(kPages) + "3.pbp loaded").empty()) << unit.Output().substr(at);
  EXPECT_EQ("HTML: at the top of the page", unit.PressFor(DD_SLOT_ZOOM_IN, "HTML: "));

  // The link to the missing page two: its folder has no parent index, and
  // the request ends there.
  at = unit.Output().size();
  std::string sel;
  for (int i = 0; i < 4 && sel != "HTML: selected link 2.HTM"; ++i) sel = unit.PressFor(DD_SLOT_CURSOR_EAST, "HTML: selected ");
  ASSERT_EQ("HTML: selected link 2.HTM", sel) << unit.Output().substr(at);
  EXPECT_FALSE(unit.PressFor(DD_SLOT_GOTO, "no parent index either").empty()) << unit.Output().substr(at);

  // The page shown stays, without the highlight. WEST: the next page is
  // missing, so the home button; on, the links from the last, then home
  // again (the previous page is missing too); GOTO follows the home button
  // to the folder's index.
  at = unit.Output().size();
  std::vector<std::string> walk;
  for (int i = 0; i < 4; ++i) walk.push_back(unit.PressFor(DD_SLOT_CURSOR_WEST, "HTML: selected "));
  EXPECT_EQ((std::vector<std::string>{"HTML: selected home ", "HTML: selected link 2.HTM",
                                      "HTML: selected link 1.htm", "HTML: selected home "}),
            walk)
      << unit.Output().substr(at);
  EXPECT_FALSE(unit.PressFor(DD_SLOT_GOTO, std::string(kPages) + "index.pbp loaded").empty())
      << unit.Output().substr(at);

  // The card taken out: no home page, the chart view returns.
  at = unit.Output().size();
  TEST_vRemoveCard(unit.Folder() + "/root");
  ASSERT_TRUE(unit.WaitForLine("MMC: card removed from slot 0", 30000, at)) << unit.Output().substr(at);
  EXPECT_EQ(unit.Output().find("PANIC"), std::string::npos);
}

}  // namespace
