// An alarm raised while the unit is still on its start-up screens leaves
// the keys as it found them: the sonar stand-in reports 18.03 V from the
// start ("Input Voltage High"); the start-up keys still go to the start-up
// screens, EXIT answers the alarm once the system runs, and VIEW and MENU
// then work as on a unit that had no alarm, with the supply back at
// 11.98 V too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "source/core/dd_key.h"
#include "tests/support/sonar_standin.h"
#include "tests/support/unit_session.h"

namespace {

const std::string kScenario = "depth 9\npace 0.25\npresent yes\n";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class StartupAlarm : public ::testing::Test {
 protected:
  CUnitSession unit;

  // A press and release; TRUE when the screen changed after it.
  bool Press(int slot) {
    const U64 pressed = CUnitSession::Now();
    EXPECT_TRUE(unit.Key(slot, 1));
    EXPECT_TRUE(unit.Key(slot, 0));
    CUnitSession::FRAME frame{};
    return unit.WaitForChangedFrame(pressed, 3000, &frame);
  }
  // Waits until the trace holds one more line with text than it did.
  bool OneMore(const std::string& text, size_t before, long long timeout_ms = 5000) {
    for (long long waited = 0; waited < timeout_ms; waited += 50) {
      if (Count(unit.Output(), text) > before) return true;
      unit.WaitForLine("\x01", 50);
    }
    return false;
  }
};

TEST_F(StartupAlarm, KeysWorkAfterAnAlarmRaisedOnTheStartupScreens) {
  ASSERT_TRUE(unit.Prepare());
  // 419 counts: 18.03 V.
  sonartest::Standin standin(unit.Folder() + "/root/dev/sonar0", unit.Folder() + "/standin",
                             kScenario + "battery 419\n");
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.WaitForLine("alarm: showing \"Input Voltage High\" (kind 72)", 20000)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("STARTUP: transducer connected", 20000)) << unit.Output();
  const std::string early = unit.Output();
  EXPECT_EQ(early.find("STARTUP: run system"), std::string::npos) << "the alarm came too late to test";

  // The start-up screens take their keys over the alarm: the options, the
  // preselected normal operation, the chart disclaimer.
  for (int slot : {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT}) {
    EXPECT_TRUE(Press(slot));
    usleep(700000);
  }
  ASSERT_TRUE(unit.WaitForLine("STARTUP: run system", 10000)) << unit.Output();
  // EXIT closes the first start's quick setup and answers the alarm.
  const std::string answered = "alarm: \"Input Voltage High\" (kind 72) answered by a key";
  for (int i = 0; i < 4 && unit.Output().find(answered) == std::string::npos; ++i) {
    Press(DD_SLOT_EXIT);
    usleep(700000);
  }
  ASSERT_NE(unit.Output().find(answered), std::string::npos) << unit.Output();

  // The keys are the views' again, before and after the supply is back.
  for (const char* supply : {"high", "back"}) {
    SCOPED_TRACE(supply);
    if (std::string(supply) == "back") {
      standin.Rewrite(kScenario + "battery 275\n");
      ASSERT_TRUE(unit.WaitForLine("battery: supply 11.98 V, input voltage no longer high", 10000)) << unit.Output();
    }
    const size_t views = Count(unit.Output(), "VIEWKEY: view");
    EXPECT_TRUE(Press(DD_SLOT_VIEW));
    EXPECT_TRUE(OneMore("VIEWKEY: view", views)) << unit.Output();
    usleep(700000);
    // MENU opens a menu over the view, and EXIT closes it.
    EXPECT_TRUE(Press(DD_SLOT_MENU)) << unit.Output();
    usleep(700000);
    EXPECT_TRUE(Press(DD_SLOT_EXIT)) << unit.Output();
    usleep(700000);
  }
  // The alarm was shown once and answered once.
  EXPECT_EQ(Count(unit.Output(), "alarm: showing \"Input Voltage High\""), 1u) << unit.Output();
}

}  // namespace
