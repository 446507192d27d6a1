// The countdown timer in the built program, set and started from the
// Alarms tab with the keypad: a 10 s countdown started a few seconds before
// the millisecond clock wraps at 2^32 (TESSIX_MS_CLOCK_START) runs out 10 s
// later, shows its warning and is cleared with cursor left.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/unit_session.h"

namespace {

constexpr int SLOT_MENU = 1;
constexpr int SLOT_NORTH = 9;
constexpr int SLOT_SOUTH = 10;
constexpr int SLOT_WEST = 11;
constexpr int SLOT_EAST = 12;

TEST(ProgramCountdownTimer, TenSecondsAcrossTheClockWrap) {
  // The clock wraps 60 s after the start; the countdown is started 53 s
  // after it, whatever time the keys before took.
  setenv("TESSIX_MS_CLOCK_START", std::to_string(4294967296ull - 60000).c_str(), 1);
  const U64 started = CUnitSession::Now();
  CUnitSession unit;
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  unsetenv("TESSIX_MS_CLOCK_START");
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  usleep(1000000);
  // Every key of the walk below changes the otherwise still screen. The
  // next key goes out only once the screen has shown the last one, and a
  // sideways key only past the menu's sideways hold-off counted from then,
  // however late a loaded machine answers.
  int step = 0;
  auto press = [&unit, &step](int slot) {
    ++step;
    const U64 pressed = CUnitSession::Now();
    EXPECT_TRUE(unit.Key(slot, 1));
    usleep(100000);
    EXPECT_TRUE(unit.Key(slot, 0));
    CUnitSession::FRAME frame{};
    const bool shown = unit.WaitForChangedFrame(pressed, 15000, &frame);
    usleep(600000);
    return shown;
  };
  // The view's quick-access menu, then the main menu's Alarms tab in the
  // simulator: Alarm Volume, Depth Alarm, Fish ID Alarm, the navigation's
  // Off Course, Arrival and Drift alarms (the simulator's GPS is found by
  // then), the three NMEA 2000 groups, Timer Setup, Start Timer.
  std::vector<int> keys = {SLOT_MENU, SLOT_MENU};
  keys.insert(keys.end(), 10, SLOT_SOUTH);
  keys.push_back(SLOT_EAST);              // the setup dialog, on its time row
  keys.insert(keys.end(), 3, SLOT_EAST);  // seconds
  keys.insert(keys.end(), 10, SLOT_NORTH);
  keys.insert(keys.end(), 3, SLOT_WEST);  // back to the time row
  keys.push_back(SLOT_SOUTH);             // "Save and Start"
  for (int slot : keys) {
    ASSERT_TRUE(press(slot)) << "key " << step << " (slot " << slot << ") never shown\n" << unit.Output();
  }
  ASSERT_LT(CUnitSession::Now() - started, 53000000000ull) << "the keys took too long";
  while (CUnitSession::Now() - started < 53000000000ull) usleep(10000);
  ASSERT_TRUE(press(SLOT_EAST)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("timer: started", 3000)) << unit.Output();
  const std::string out = unit.Output();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("timer: started, ([0-9]+) s, clock ([0-9]+), deadline ([0-9]+)")));
  EXPECT_EQ(m[1].str(), "10");
  const unsigned long long start = std::stoull(m[2].str()), deadline = std::stoull(m[3].str());
  EXPECT_LT(deadline, start) << "the deadline lies past the wrap";
  EXPECT_EQ((deadline - start) & 0xFFFFFFFFull, 10000ull);
  // Not before 9 s; by 12 s.
  EXPECT_FALSE(unit.WaitForLine("timer: run out", 8500)) << unit.Output();
  const U64 beforeRunOut = CUnitSession::Now();
  ASSERT_TRUE(unit.WaitForLine("timer: run out", 4000)) << unit.Output();
  std::smatch r;
  const std::string after = unit.Output();
  ASSERT_TRUE(std::regex_search(after, r, std::regex("timer: run out, clock ([0-9]+)")));
  EXPECT_LT(std::stoull(r[1].str()), start) << "run out after the wrap";
  EXPECT_GT(std::stoull(r[1].str()), deadline);
  // The warning is on the screen (its keys are taken) before "Clear": a
  // frame presented since the countdown's last second began (on a loaded
  // machine it may well be presented before this looks).
  CUnitSession::FRAME shown{};
  EXPECT_TRUE(unit.WaitForChangedFrame(beforeRunOut, 3000, &shown));
  usleep(300000);
  press(SLOT_WEST);  // "Clear"
  EXPECT_TRUE(unit.WaitForLine("timer: cleared", 3000)) << unit.Output();
}

}  // namespace
