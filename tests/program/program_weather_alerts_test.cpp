// The weather receiver's alerts in the running unit on the real clock: the
// bus simulator serves a receiver at address 5 whose connection state is
// scripted. Its receiver alert comes up as a title box over the view and
// goes with EXIT or state 3. The box on the screen is compared with the
// pictures the weather library's own tests draw (tests/golden/weather),
// inside the box (the view behind moves).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/golden.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/start_keys.h"

namespace {

// Inside the title box (384 x 50 at y 370, centred).
struct AREA {
  int x, y, w, h;
};
constexpr AREA kTitle = {212, 184, 376, 42};

std::vector<U16> Area(const std::vector<U16>& screen, AREA a) {
  return screen.empty() ? screen : screenshot::Crop(screen, a.x, a.y, a.w, a.h);
}

std::vector<U16> GoldenArea(const char* name, AREA a) {
  return Area(TEST_ReadGolden(name, screenshot::WIDTH, screenshot::HEIGHT), a);
}

TEST(ProgramWeatherAlerts, ReceiverAlertTitleBoxOnTheRealClock) {
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, "--unit 5:weather --log " + log);
  CStartKeys start(kAccBusStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);

  const std::vector<U16> unauthorized = GoldenArea("weather/swxa_5_ch_unauthorized", kTitle);
  const std::vector<U16> antenna = GoldenArea("weather/swxa_1_check_antenna", kTitle);
  ASSERT_FALSE(unauthorized.empty() || antenna.empty());

  auto exitKey = [&] { return TEST_bPressKey(fifo, DD_SLOT_EXIT, 1) && TEST_bPressKey(fifo, DD_SLOT_EXIT, 0); };
  // Each step: what the screen must show before its action runs.
  struct STEP {
    const char* what;
    std::function<bool(const std::vector<U16>&)> shown;
    std::function<void()> then;
  };
  auto is = [](const std::vector<U16>& want, AREA a) {
    return [&want, a](const std::vector<U16>& s) { return !s.empty() && Area(s, a) == want; };
  };
  auto isNot = [](const std::vector<U16>& gone, AREA a) {
    return [&gone, a](const std::vector<U16>& s) { return !s.empty() && Area(s, a) != gone; };
  };
  const std::vector<STEP> steps = {
      {"the receiver found, connected: nothing shown", [](const std::vector<U16>& s) { return !s.empty(); },
       [&] { sim.Command("swxa 5 5"); }},
      {"CH UNAUTHORIZED", is(unauthorized, kTitle), [&] { (void)exitKey(); }},
      {"the title box gone with EXIT", isNot(unauthorized, kTitle), [&] { sim.Command("swxa 5 1"); }},
      {"CHECK ANTENNA", is(antenna, kTitle), [&] { sim.Command("swxa 5 3"); }},
      {"the title box gone with state 3", isNot(antenna, kTitle), [] {}},
  };
  size_t step = 0;
  bool commanded = false;
  RESULT r = program.Run({"quit_sec", "400"}, 420000, 0, [&](pid_t pid, const std::string& out) {
    if (!sim.bRunning()) return true;
    if (!commanded) {
      sim.Command("swxa 5 0");
      commanded = true;
    }
    if (!start.bStep(out, llRealMs(), press)) return true;
    if (!TEST_bHas(out, "SATWX: weather views registered")) return true;
    if (step < steps.size() && steps[step].shown(screenshot::ReadOnce(screens))) steps[step++].then();
    if (step < steps.size()) return true;
    kill(pid, SIGTERM);
    return false;
  });
  sim.Quit();
  // The weather tasks' trace, for a run that stops on the way.
  std::string weather;
  for (size_t at = r.out.find("SATWX"); at != std::string::npos; at = r.out.find("SATWX", at + 1)) {
    const size_t begin = r.out.rfind('\n', at), end = r.out.find('\n', at);
    weather += r.out.substr(begin + 1, end - begin);
    at = end;
    if (weather.size() > 20000) break;
  }
  EXPECT_EQ(steps.size(), step) << "stopped at: " << (step < steps.size() ? steps[step].what : "") << "\n"
                                << weather << sDescribe(r);
  // The receiver alert states followed on the way.
  for (const char* seen : {"SWXA 5", "SWXA 1", "SWXA 3"}) EXPECT_TRUE(TEST_bHas(r.out, seen)) << seen;
}

}  // namespace
