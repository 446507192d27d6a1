// The water temperature of the running unit: started with the sonar
// stand-in, whose transducer thermistor reads too cold to be a reading
// (about -48 C) while its auxiliary probe reads 26624 (about 34 C), the unit
// goes into normal operation. The auxiliary probe is the first sensor the
// temperature task finds; a scenario line moving the transducer's count to
// 32768 makes the task find the water sensor at 24.95 C within seconds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};
constexpr int SONAR_VIEW = 49;
const std::string kBase = "depth 12\npresent yes\nseed 5\nbattery 275\naux_temp 26624\n";

TEST(ProgramWaterTemp, ScenarioCountMovesTheTemperature) {
  CProgram program;
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             kBase + "water_temp 65535\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, SONAR_VIEW);
  bool rewritten = false;
  RESULT r = program.Run({"quit_sec", "90"}, 100000, 0, [&](pid_t pid, const std::string& out) {
    if (!start.bStep(out, llRealMs())) return true;
    if (out.find("TEMP: sensor 1 found at 33.95 C") == std::string::npos) return true;
    if (!rewritten) {
      EXPECT_EQ(out.find("TEMP: sensor 0 found"), std::string::npos) << "too cold to be a reading";
      standin.Rewrite(kBase + "water_temp 32768\n");
      rewritten = true;
      return true;
    }
    if (out.find("TEMP: sensor 0 found at 24.95 C") == std::string::npos) return true;
    kill(pid, SIGTERM);
    return false;
  });
  EXPECT_TRUE(rewritten) << sDescribe(r);
  EXPECT_NE(r.out.find("TEMP: sensor 0 found at 24.95 C"), std::string::npos) << sDescribe(r);
  EXPECT_NE(standin.Log().find("thermistors 32768 26624"), std::string::npos) << standin.Log();
}

}  // namespace
