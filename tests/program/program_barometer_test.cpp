// The barometer of the running unit: the bus simulator serves a barometer
// at address 1 on the far end of the accessory port. The poller finds it,
// the driver reads its self-test word (not trending: the history is
// cleared, registers 17-39 written 0, then loaded with its newest reading
// kept), turns trending on, and takes the accessory's first sample about
// 20 s after the self-test (countdown 0) once the simulator has shifted a
// new reading into its history.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/golden.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"

namespace {



TEST(ProgramBarometer, FoundLoadedAndSampledThroughTheBus) {
  CProgram program;
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, "--unit 1:barometer --log " + log);
  bool sampled = false;
  RESULT r = program.Run(
      {"quit_sec", "120"}, 130000, 0,
      TEST_StartKeysThen(
          program,
          [&](pid_t pid, const std::string& out) {
            if (!sim.bRunning() || !TEST_bHas(out, "BAROMETER: history loaded, newest 10132")) return true;
            if (!sampled) {
              sim.Command("sample 1 10140");
              sampled = true;
            }
            if (!TEST_bHas(out, "BAROMETER: sample 10140")) return true;
            kill(pid, SIGTERM);
            return false;
          },
          kAccBusStartKeys));
  sim.Quit();
  EXPECT_TRUE(TEST_bHas(r.out, "BAROMETER: self-test 0x00, first sample in 20000 ms")) << sDescribe(r);
  EXPECT_TRUE(TEST_bHas(r.out, "BAROMETER: sample 10140")) << sDescribe(r);
  const std::string requests = sReadFile(log);
  EXPECT_TRUE(TEST_bHas(requests, "unit 1 write 17+1")) << requests;
  EXPECT_TRUE(TEST_bHas(requests, "unit 1 write 39+1")) << requests;
  EXPECT_FALSE(TEST_bHas(requests, "unit 1 write 16+1")) << "the newest reading is kept";
  EXPECT_TRUE(TEST_bHas(requests, "unit 1 write 15+1")) << requests;
}

// A person with the barometer on the bus steps with VIEW to the barometer
// view once its history is loaded: the bar graph of the simulator's falling
// history (cleared, the newest reading kept), the pressure, the weather
// picture and the trend arrow, as the golden picture has them (the screen
// taken once it stands still; the readout row below it follows the
// simulated boat and is left out).
TEST(ProgramBarometer, TheViewJoinsTheRoundAndShowsTheHistory) {
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string cwd = program.HostRoot() + "/../cwd";
  CAccBusSim sim(cwd, "--unit 1:barometer");
  CStartKeys start(kAccBusStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  CViewSteps steps(fifo, ACCESSORY_01_VIEW_PRIORITY);
  std::vector<U16> shot, last;
  long long lastRead = 0;
  RESULT r = program.Run({"quit_sec", "200"}, 210000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, press)) return true;
    if (!sim.bRunning() || !TEST_bHas(out, "BAROMETER: history loaded, newest 10132")) return true;
    if (!steps.bStep(out, now)) return true;
    if (now - steps.llAt() < 1000 || now - lastRead < 500) return true;
    lastRead = now;
    std::vector<U16> px = screenshot::ReadOnce(screens);
    if (px.empty() || px != last) {
      last = std::move(px);
      return true;
    }
    shot = std::move(px);
    kill(pid, SIGINT);
    return false;
  });
  sim.Quit();
  ASSERT_FALSE(shot.empty()) << start.sStage() << "; " << sDescribe(r);
  constexpr int kAboveReadouts = 600 - 105;
  ExpectMatchesGolden(shot.data(), 800, kAboveReadouts, 800, "accessory/program_barometer_view");
}

}  // namespace
