// The weather warnings of the running unit on the real clock: the boat held
// at 40 18 N, 91 18 W, the bus simulator's receiver carrying a tornado watch
// and a tornado on two cells 20 miles north (even rows and columns of the
// boat's tile, within the alert radius), scripted once the weather view is
// up. The area pass sends both warnings;
// the first comes up as the banner "Weather Alert: Tornado Watch" over the
// weather view while the second waits behind it; EXIT shows "Weather Alert:
// Tornado", and a second EXIT leaves the view without a banner. The banner
// on the screen is compared with the pictures the weather library's own
// tests draw (tests/golden/weather), inside the box (the view behind moves).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/common/view_types.h"
#include "tests/support/golden.h"
#include "tests/support/screen_shot.h"
#include "tests/support/weather_unit.h"

namespace {

// Inside the banner's white box.
constexpr int kLeft = 140, kTop = 233, kWidth = 518, kHeight = 29;

std::vector<U16> Banner(const std::vector<U16>& screen) {
  return screen.size() == (size_t)screenshot::WIDTH * screenshot::HEIGHT
             ? screenshot::Crop(screen, kLeft, kTop, kWidth, kHeight)
             : std::vector<U16>{};
}

// TRUE once the screen's banner area is `want` (or, with `shown` false, is
// anything else) within limit_ms.
bool bBannerIs(CWeatherUnit& w, const std::vector<U16>& want, bool shown, long long limit_ms) {
  std::vector<U16> px;
  return w.unit.WaitForScreen([&](const std::vector<U16>& screen) { return (Banner(screen) == want) == shown; },
                              limit_ms, &px);
}

TEST(ProgramWeatherBanners, TwoWarningsOneAfterTheOtherWithExit) {
  const std::vector<U16> watch =
      Banner(TEST_ReadGolden("weather/banner_tornado_watch", screenshot::WIDTH, screenshot::HEIGHT));
  const std::vector<U16> tornado =
      Banner(TEST_ReadGolden("weather/banner_tornado", screenshot::WIDTH, screenshot::HEIGHT));
  ASSERT_FALSE(watch.empty() || tornado.empty());
  ASSERT_NE(watch, tornado);

  CWeatherUnit w;
  ASSERT_EQ("", w.Start({}, {"sky 5 still"}));
  // The weather view first: a banner takes the keys (VIEW among them).
  ASSERT_TRUE(w.unit.StepViewTo(SATWX_VIEW_PRIORITY, 24)) << w.unit.Output();
  const size_t mark = w.unit.Output().size();
  w.sim->Command("advisory 5 40.6 -91.25 0");
  w.sim->Command("advisory 5 40.6 -91.125 1");
  // Found when the boat's tile is fetched again (every 90 s).
  ASSERT_TRUE(w.unit.WaitForLine("SATWX: warning of advisory 0", 600000, mark)) << w.unit.Output().substr(mark);
  ASSERT_TRUE(w.unit.WaitForLine("SATWX: warning of advisory 1", 5000, mark)) << w.unit.Output().substr(mark);

  EXPECT_TRUE(bBannerIs(w, watch, true, 20000)) << "Weather Alert: Tornado Watch";
  ASSERT_TRUE(w.Exit());
  EXPECT_TRUE(bBannerIs(w, tornado, true, 20000)) << "Weather Alert: Tornado, shown after EXIT";
  ASSERT_TRUE(w.Exit());
  EXPECT_TRUE(bBannerIs(w, tornado, false, 20000)) << "no banner after the second EXIT";
  // Each warning was sent once.
  const std::string out = w.unit.Output();
  for (const char* once : {"SATWX: warning of advisory 0", "SATWX: warning of advisory 1"}) {
    EXPECT_EQ(out.find(once), out.rfind(once)) << once;
  }
}

}  // namespace
