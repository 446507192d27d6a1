// The cursor info window over a vector chart, as a person uses it: the unit
// started in the simulator with the invented demonstration card (a channel
// between buoys near the boat) in the first slot and stepped with VIEW to
// the chart view; the cursor pad moves the cursor
// north-west from the boat towards the buoyed channel, and INFO (EXIT closing
// the window again) asks at each place until the chart filler finds objects
// there: the window then lists the cursor's position and the buoys by it,
// the two buoys of one kind once (golden, with the title box standing on the
// window below the cursor bar).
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
#include "tests/support/sd_card.h"
#include "tests/support/unit_session.h"

namespace {

using infoshot::Numbers;
using infoshot::Shot;
using infoshot::Window;
using infoshot::kWidth;
using infoshot::kHeight;

TEST(ProgramInfoChart, InfoByTheBuoysListsThemOverTheDemonstrationCard) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  ASSERT_EQ("", TEST_sStartOnChartWithCard(unit, "--invented-demo"));
  auto press = [&](int slot) {
    const bool ok = unit.Key(slot, 1) && unit.Key(slot, 0);
    usleep(400000);
    return ok;
  };

  // North-west along the channel, asking at each place.
  const std::vector<int> steps = {DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_WEST};
  int found = 0;
  size_t asked = 0;
  for (int i = 0; i < 30 && found == 0; ++i) {
    ASSERT_TRUE(press(steps[i % steps.size()]));
    asked = unit.Output().size();
    const size_t before = Numbers(unit.Output(), "NAV INFO: chart [0-9]+: ([0-9]+) objects").size();
    ASSERT_TRUE(press(DD_SLOT_INFO));
    for (int k = 0; k < 100 && Numbers(unit.Output(), "NAV INFO: chart [0-9]+: ([0-9]+) objects").size() == before;
         ++k)
      unit.WaitForLine("\x01", 100);
    const std::vector<int> counts = Numbers(unit.Output(), "NAV INFO: chart [0-9]+: ([0-9]+) objects");
    ASSERT_GT(counts.size(), before) << unit.Output();
    found = counts.back();
    if (found == 0) ASSERT_TRUE(press(DD_SLOT_EXIT));
  }
  ASSERT_GT(found, 0) << unit.Output();
  for (int k = 0; k < 100 && unit.Output().find("NAV INFO: filled", asked) == std::string::npos; ++k)
    unit.WaitForLine("\x01", 100);
  ASSERT_NE(unit.Output().find("NAV INFO: filled", asked), std::string::npos) << unit.Output();
  // The window as drawn once the fill is shown (the last frame settles).
  const std::vector<U16> px = infoshot::SettledShot(unit.Folder() + "/screen");
  ASSERT_FALSE(px.empty());
  const std::vector<U16> window = Window(px);
  ExpectMatchesGolden(window.data(), kWidth, kHeight, kWidth, "navoverlay/program_info_chart_buoys");
  // EXIT closes it.
  ASSERT_TRUE(press(DD_SLOT_EXIT));
  EXPECT_TRUE(unit.WaitForLine("NAV INFO: window closed", 5000)) << unit.Output();
}

// A panoramic photo as a person opens it: the demonstration card with its
// panoramic-photo companion (a photo point at the simulator's start, its
// photo an 800 x 600 JPEG at the top of the card); the cursor put
// by the boat, which still stands by the point, and INFO there opens the
// photo window: the photo fills the screen (golden); EXIT closes it.
TEST(ProgramInfoChart, InfoAtAPanoramicPhotoPointShowsThePhotoOverTheScreen) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  ASSERT_EQ("", TEST_sStartOnChartWithCard(unit, "--panoramic --invented-demo"));
  const size_t at = unit.Output().size();
  // One step east puts the cursor by the boat (as in the test above, the
  // key is let settle before the next).
  ASSERT_TRUE(unit.Key(DD_SLOT_CURSOR_EAST, 1) && unit.Key(DD_SLOT_CURSOR_EAST, 0));
  usleep(400000);
  ASSERT_TRUE(unit.Key(DD_SLOT_INFO, 1) && unit.Key(DD_SLOT_INFO, 0));
  ASSERT_TRUE(unit.WaitForLine("NAV INFO: window open (photo)", 60000, at)) << unit.Output().substr(at);
  ASSERT_TRUE(unit.WaitForLine("NAV INFO: photo /mnt/mmc0/42_VIEW.JPG shown", 60000, at))
      << unit.Output().substr(at);
  const std::vector<U16> px = infoshot::SettledShot(unit.Folder() + "/screen");
  ASSERT_EQ(px.size(), (size_t)800 * 600);
  ExpectMatchesGolden(px.data(), 800, 600, 800, "navoverlay/program_info_panoramic_photo");
  ASSERT_TRUE(unit.Key(DD_SLOT_EXIT, 1) && unit.Key(DD_SLOT_EXIT, 0));
  EXPECT_TRUE(unit.WaitForLine("NAV INFO: window closed", 60000, at)) << unit.Output().substr(at);
}

}  // namespace
