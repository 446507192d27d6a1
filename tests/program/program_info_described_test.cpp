// Chart objects described in words in the cursor info window, as a person
// asks for them: the unit started in the simulator with the generator's
// card of described objects (chartcard_gen --described: the invented
// demonstration card with a named lateral buoy carrying a light and a
// topmark 450 m east and north of the simulator's start, a wreck as far
// west and south, a cardinal buoy as far west and north, a special-purpose
// buoy with a light and a fog signal as far east and south, a depth area
// twice as far east and south, a port-services guide site 1350 m west; the
// card's metres are Mercator metres) and stepped with VIEW to the chart
// view. The cursor pad walks the cursor (about 67 Mercator metres a press,
// the first press showing it by the boat; the trace line gives where it
// asked) onto an object, each press once the chart moved the cursor for the
// one before, INFO asks there (the objects within about 400 m count) and the
// window's sentences are compared as a golden picture; EXIT closes the window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "source/core/dd_key.h"
#include "tests/support/card_unit.h"
#include "tests/support/golden.h"
#include "tests/support/info_window_shot.h"
#include "tests/support/seed_store.h"
#include "tests/support/unit_session.h"

namespace {

struct OBJECT {
  const char* what;
  std::vector<std::pair<int, int>> walk;  // slot, presses
  const char* golden;
  U32 language = 0;  // the unit's language as kept from an earlier run (0: English)
  U32 depthUnit = 0;  // the depth unit as kept from an earlier run (0: the default, metres)
  // The language chosen on the Setup tab's Language row before the walk:
  // each press east or west with the row's name of the choice it gives
  // ("" for a press that moves nothing).
  std::vector<std::pair<int, std::string>> languageRow = {};
  U32 variant = 0;  // the international variant kept (SIMT; 0: the default, the first)
};

void AskAt(const OBJECT& o) {
  SCOPED_TRACE(o.what);
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  std::map<std::string, U32> kept = {{"NVER", 0xFFFFFFF8u}};
  if (o.language != 0) kept["SLNG"] = o.language;
  if (o.depthUnit != 0) kept["SUDP"] = o.depthUnit;
  if (o.variant != 0) kept["SIMT"] = o.variant;
  if (kept.size() > 1) SeedStore(unit.Folder() + "/cwd", kept);
  ASSERT_EQ("", TEST_sStartOnChartWithCard(unit, "--described"));
  // A cursor key, pressed once the chart moved the cursor for the one before.
  auto walk = [&](int slot, int times) {
    for (int i = 0; i < times; ++i) {
      const size_t mark = unit.Output().size();
      if (!unit.Key(slot, 1) || !unit.Key(slot, 0)) return false;
      if (!unit.WaitForLine("NAV: cursor moved at", 60000, mark)) return false;
    }
    return true;
  };
  if (!o.languageRow.empty()) {
    // MENU (twice where the view opens its quick menu first), east to the
    // Setup tab, south to its Language row, east to the language, out.
    std::string line = unit.PressFor(DD_SLOT_MENU, "menu: open menu kind ");
    if (line != "menu: open menu kind 3") line = unit.PressFor(DD_SLOT_MENU, "menu: open menu kind ");
    ASSERT_EQ("menu: open menu kind 3", line) << unit.Output();
    for (int i = 0; i < 12 && line != "menu: tab Setup"; ++i) line = unit.PressFor(DD_SLOT_CURSOR_EAST, "menu: tab ");
    ASSERT_EQ("menu: tab Setup", line) << unit.Output();
    for (int i = 0; i < 30 && line != "menu: row Language"; ++i) line = unit.PressFor(DD_SLOT_CURSOR_SOUTH, "menu: row ");
    ASSERT_EQ("menu: row Language", line) << unit.Output();
    for (const auto& [slot, choice] : o.languageRow) {
      if (choice.empty()) {
        // A press at the end of the list: nothing moves, nothing to wait for.
        ASSERT_TRUE(unit.Key(slot, 1) && unit.Key(slot, 0));
        continue;
      }
      ASSERT_EQ("menu: Language now \"" + choice + "\"", unit.PressFor(slot, "menu: Language now ")) << unit.Output();
    }
    // EXIT leaves the rows for the tabs (nothing traced), EXIT again closes
    // the menu.
    ASSERT_TRUE(unit.Key(DD_SLOT_EXIT, 1) && unit.Key(DD_SLOT_EXIT, 0));
    ASSERT_EQ("menu: open menu kind 0", unit.PressFor(DD_SLOT_EXIT, "menu: open menu kind ")) << unit.Output();
  }
  for (const auto& step : o.walk) ASSERT_TRUE(walk(step.first, step.second)) << unit.Output();
  const size_t at = unit.Output().size();
  ASSERT_TRUE(unit.Key(DD_SLOT_INFO, 1) && unit.Key(DD_SLOT_INFO, 0));
  ASSERT_TRUE(unit.WaitForLine("NAV INFO: filled", 60000, at)) << unit.Output().substr(at);
  const std::vector<int> found = infoshot::Numbers(unit.Output().substr(at), "NAV INFO: chart [0-9]+: ([0-9]+) objects");
  ASSERT_FALSE(found.empty()) << unit.Output().substr(at);
  EXPECT_GT(found.back(), 0) << unit.Output().substr(at);
  const std::vector<U16> px = infoshot::SettledShot(unit.Folder() + "/screen");
  ASSERT_EQ(px.size(), (size_t)800 * 600);
  // The frame's top row borders the chart, where the boat moves.
  const std::vector<U16> window = infoshot::Window(px, true);
  ExpectMatchesGolden(window.data(), infoshot::kWidth, infoshot::kHeight, infoshot::kWidth, o.golden);
  ASSERT_TRUE(unit.Key(DD_SLOT_EXIT, 1) && unit.Key(DD_SLOT_EXIT, 0));
  EXPECT_TRUE(unit.WaitForLine("NAV INFO: window closed", 60000, at)) << unit.Output().substr(at);
}

// The buoy, its light and its topmark are one group: one sentence names
// the buoy with its light and topmark, in the unit's language (French 4,
// German 5, Italian 8, Spanish 12, kept from an earlier run: the quick
// setup of a first start chooses it; the connecting words "ayant", "mit",
// "con" and "habiente"). The window draws the unit's code page, which has no
// semicolon: the topmark's shape follows a comma.
const std::vector<std::pair<int, int>> kToLateral = {{DD_SLOT_CURSOR_EAST, 11}, {DD_SLOT_CURSOR_NORTH, 10}};

TEST(ProgramInfoDescribed, TheNamedLateralBuoyWithItsLightAndTopmark) {
  AskAt({"lateral buoy", kToLateral, "navoverlay/program_info_described_lateral"});
}

TEST(ProgramInfoDescribed, TheLateralBuoyInFrenchAndGerman) {
  AskAt({"French", kToLateral, "navoverlay/program_info_described_lateral_french", 4});
  AskAt({"German", kToLateral, "navoverlay/program_info_described_lateral_german", 5});
}

// The language chosen as a person does: the Setup tab's "Language" row
// (English, Bulgarian, Croatian, Czech, Danish, Dutch, Estonian, Finnish,
// French: eight presses east); the sentence is the French one.
TEST(ProgramInfoDescribed, TheLanguageChosenInTheMainMenu) {
  OBJECT o{"French from the menu", kToLateral, "navoverlay/program_info_described_lateral_french"};
  for (const char* l : {"Bulgarian", "Hrvatski", "Cesky", "Dansk", "Nederlands", "Eesti", "Suomi", "Francais"})
    o.languageRow.push_back({DD_SLOT_CURSOR_EAST, l});
  AskAt(o);
}

// The second international variant's Language row has three languages
// (English, Croatian, Russian): a third press east stays on Russian, so one
// west is back on Croatian. Croatian has no sentences of its own: the
// window is the English one.
TEST(ProgramInfoDescribed, TheSecondVariantsThreeLanguages) {
  OBJECT o{"Croatian on the second variant", kToLateral, "navoverlay/program_info_described_lateral"};
  o.variant = 2;
  o.languageRow = {{DD_SLOT_CURSOR_EAST, "Hrvatski"},
                   {DD_SLOT_CURSOR_EAST, "Russian"},
                   {DD_SLOT_CURSOR_EAST, ""},
                   {DD_SLOT_CURSOR_WEST, "Hrvatski"}};
  AskAt(o);
}

TEST(ProgramInfoDescribed, TheLateralBuoyInItalianAndSpanish) {
  AskAt({"Italian", kToLateral, "navoverlay/program_info_described_lateral_italian", 8});
  AskAt({"Spanish", kToLateral, "navoverlay/program_info_described_lateral_spanish", 12});
}

// A buoy carrying a light and a fog signal: the fog signal's kind (its
// CATFOG, a siren) after the light, joined by "and".
TEST(ProgramInfoDescribed, TheBuoyWithALightAndAFogSignal) {
  AskAt({"fog signal", {{DD_SLOT_CURSOR_EAST, 10}, {DD_SLOT_CURSOR_SOUTH, 10}},
         "navoverlay/program_info_described_fog_signal"});
}

// The depth area's range in the user's depth unit: 5 to 10 m read in feet
// (asked at the area's far corner, out of the buoy's reach).
TEST(ProgramInfoDescribed, TheDepthAreaInFeet) {
  AskAt({"depth area in feet", {{DD_SLOT_CURSOR_EAST, 16}, {DD_SLOT_CURSOR_SOUTH, 15}},
         "navoverlay/program_info_described_depth_area_feet", 0, U_FEET});
}

// The port-services guide site: the chart's site described with its name
// and address (the texts read from the guide chart), then the guide
// chart's own entry for it.
TEST(ProgramInfoDescribed, TheGuideSiteWithItsAddress) {
  AskAt({"guide site", {{DD_SLOT_CURSOR_WEST, 21}}, "navoverlay/program_info_described_guide_site"});
}

const std::vector<std::pair<int, int>> kToWreck = {{DD_SLOT_CURSOR_WEST, 11}, {DD_SLOT_CURSOR_SOUTH, 10}};

TEST(ProgramInfoDescribed, TheWreckWithItsSoundingAndWaterLevel) {
  AskAt({"wreck", kToWreck, "navoverlay/program_info_described_wreck"});
}

// The class, the attribute's name and the values in the unit's language.
TEST(ProgramInfoDescribed, TheWreckInFrenchAndGerman) {
  AskAt({"French", kToWreck, "navoverlay/program_info_described_wreck_french", 4});
  AskAt({"German", kToWreck, "navoverlay/program_info_described_wreck_german", 5});
}

// A master with no slaves: its phrase alone, closed by the full stop.
TEST(ProgramInfoDescribed, TheCardinalBuoyAlone) {
  AskAt({"cardinal buoy", {{DD_SLOT_CURSOR_WEST, 11}, {DD_SLOT_CURSOR_NORTH, 10}},
         "navoverlay/program_info_described_cardinal"});
}

}  // namespace
