// The simulated boat of the running unit: started into the simulator as a
// person does (MENU, cursor east, EXIT), the navigation task moves the boat
// once a second from its start point, heading first east and turning north
// towards the first corner of its square, speeding up to 2.5 m/s.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/start_keys.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};
const char* const kAtLimit = "NAV: simulator: 2.5 m/s after";

// The second time column of the trace line holding the text (seconds since
// the start), or -1.
double dLineTime(const std::string& out, const std::string& text) {
  const size_t at = out.find(text);
  if (at == std::string::npos) return -1.0;
  const size_t begin = out.rfind('\n', at);
  double first = 0.0, second = -1.0;
  if (sscanf(out.c_str() + (begin == std::string::npos ? 0 : begin + 1), "%lf %lf", &first, &second) != 2) return -1.0;
  return second;
}

TEST(ProgramSimBoat, SpeedsUpToItsLimitTurningNorthOnceASecond) {
  CProgram program;
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  RESULT r = program.Run({"quit_sec", "90"}, 100000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, startPress)) return true;
    const size_t at = out.find(kAtLimit);
    if (at == std::string::npos || out.find('\n', at) == std::string::npos) return true;
    kill(pid, SIGTERM);
    return false;
  });
  ASSERT_NE(r.out.find("run system: state 4"), std::string::npos) << sDescribe(r);
  const size_t at = r.out.find(kAtLimit);
  ASSERT_NE(at, std::string::npos) << sDescribe(r);

  unsigned steps = 0;
  double heading = -1, x = 0, y = 0;
  int x0 = 0, y0 = 0;
  ASSERT_EQ(sscanf(r.out.c_str() + at + strlen(kAtLimit), " %u steps, heading %lf, at (%lf, %lf) from (%d, %d)", &steps,
                   &heading, &x, &y, &x0, &y0),
            6)
      << r.out.substr(at, 200);
  // 0.1 m/s² from rest: 25 one-second steps, 25 s after the updates began.
  EXPECT_GE(steps, 24u);
  EXPECT_LE(steps, 26u);
  const double started = dLineTime(r.out, "NAV: GPS detected");
  const double reached = dLineTime(r.out, kAtLimit);
  EXPECT_NEAR(reached - started, 25.0, 3.0);
  // Heading 090 at the start, turned towards the corner 1000 m north
  // (which now lies a little west of north).
  EXPECT_LT(std::fabs(std::remainder(heading, 360.0)), 15.0) << heading;
  EXPECT_GT(x, x0 + 5.0);
  EXPECT_GT(y, y0 + 5.0);
  // About 30 m sailed, in Mercator metres about 1.6 times that at 50.7° N.
  EXPECT_LT(std::hypot(x - x0, y - y0), 80.0);
}

}  // namespace
