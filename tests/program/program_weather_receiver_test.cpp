// The weather receiver of the running unit: the bus simulator serves a
// receiver at address 5 on the far end of the accessory port (the driver
// key XX05 stands in for the view task's through TESSIX_ACC_TEST_DRIVERS).
// One reporting version 1019 gets the built-in image block by block, is
// reset (register 7 = 165, after which it runs version 1020), is found
// again and then polled once a second.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/golden.h"
#include "../support/screen_shot.h"
#include "../support/program_run.h"
#include "../support/sha1_hex.h"
#include "../support/start_keys.h"
#include "data/satwx_image.h"

namespace {



std::string ImageSha1() {
  return TEST_sSha1Hex(s_u8SatWx_code + SATWX_IMAGE_SKIPPED, SATWX_IMAGE_BYTES - SATWX_IMAGE_SKIPPED);
}

// The times (seconds) of the log's poll reads after `after`.
std::vector<double> Polls(const std::string& log, const std::string& after) {
  std::vector<double> out;
  std::istringstream in(log);
  std::string line;
  bool started = after.empty();
  while (std::getline(in, line)) {
    if (TEST_bHas(line, after)) started = true;
    if (started && TEST_bHas(line, "unit 5 read 32+6")) out.push_back(std::stod(line));
  }
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The simulator's log between the first line holding `from` and the next
// holding `to` (to the end without one).
std::string Between(const std::string& log, const std::string& from, const std::string& to) {
  const size_t a = log.find(from);
  if (a == std::string::npos) return "";
  const size_t b = log.find(to, a + from.size());
  return log.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

struct CASE {
  const char* version;
  bool reprogrammed;
  // Simulator commands given as it starts.
  std::vector<std::string> commands = {};
  // Once the trace holds `when`, the commands `then` (each once).
  std::vector<std::pair<std::string, std::string>> steps = {};
  // The reprogramming message compared with this golden, when given.
  const char* golden = nullptr;
};

struct OUTCOME {
  RESULT r;
  std::string log;
};

OUTCOME RunUnit(const CASE& c) {
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  program.SetEnv("TESSIX_ACC_TEST_DRIVERS", "5");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, std::string("--unit 5:weather --version 5:") + c.version + " --log " + log);
  CStartKeys start(kAccBusStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  const std::string after = c.reprogrammed ? "unit 5: reset, software version 1020" : "";
  std::string polled;
  bool commanded = false;
  size_t step = 0;
  std::vector<U16> shot;
  long long programmingAt = 0;
  RESULT r = program.Run({"quit_sec", "200"}, 210000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!sim.bRunning()) return true;
    if (!commanded) {
      for (const std::string& line : c.commands) sim.Command(line);
      commanded = true;
    }
    if (!start.bStep(out, now, press)) return true;
    while (step < c.steps.size() && TEST_bHas(out, c.steps[step].first)) sim.Command(c.steps[step++].second);
    // The message box while the download runs (it takes some seconds).
    if (c.golden != nullptr && TEST_bHas(out, "SATWX: Reprogramming QX SW7 (version")) {
      if (programmingAt == 0) programmingAt = now;
      if (shot.empty() && now - programmingAt > 700 && !TEST_bHas(out, "SATWX: QX SW7 Reprogramming Successful")) {
        shot = screenshot::ReadOnce(screens);
      }
    }
    polled = sReadFile(log);
    if (step < c.steps.size() || Polls(polled, after).size() < 5) return true;
    kill(pid, SIGTERM);
    return false;
  });
  sim.Quit();
  EXPECT_TRUE(TEST_bHas(r.out, std::string("SATWX: receiver found, version ") + (c.reprogrammed ? "1020" : c.version)))
      << sDescribe(r);
  EXPECT_EQ(c.reprogrammed, TEST_bHas(r.out, std::string("SATWX: Reprogramming QX SW7 (version ") + c.version + ")"));
  if (c.reprogrammed) {
    EXPECT_TRUE(TEST_bHas(r.out, "SATWX: QX SW7 Reprogramming Successful")) << sDescribe(r);
    const std::string requests = sReadFile(log);
    EXPECT_TRUE(TEST_bHas(requests, "unit 5: image of 88460 bytes, check word good, last block 1382, sha1 " + ImageSha1()))
        << requests.substr(0, 4000);
    EXPECT_TRUE(TEST_bHas(requests, "unit 5 write 7+1: answered"));
  }
  const std::vector<double> reads = Polls(polled, after);
  EXPECT_GE(reads.size(), 5u) << sDescribe(r);
  for (size_t i = 2; i < reads.size(); ++i) {
    EXPECT_NEAR(reads[i] - reads[i - 1], 1.0, 0.3) << "a poll a second";
  }
  if (c.golden != nullptr) {
    // Inside the message box (the screen's width less 30, centred).
    EXPECT_FALSE(shot.empty());
    constexpr int kLeft = 17, kTop = 231, kWidth = 766, kHeight = 34;
    if (!shot.empty()) ExpectMatchesGolden(shot.data() + kTop * 800 + kLeft, kWidth, kHeight, 800, c.golden);
  }
  return {r, sReadFile(log)};
}

TEST(ProgramWeatherReceiver, AcceptedVersionIsPolled) { RunUnit({"2", false}); }

TEST(ProgramWeatherReceiver, ReprogrammedThenPolled) {
  RunUnit({"1019", true, {}, {}, "weather/program_reprogramming"});
}

// No version at all (0xFFFF) is replaced as any other unknown one.
TEST(ProgramWeatherReceiver, NoVersionIsReprogrammed) { RunUnit({"65535", true}); }

// The receiver refuses the switch to program mode three times: the download
// fails and the receiver is reset. Answered, the reset brings a rediscovery
// and a second download, which goes through.
TEST(ProgramWeatherReceiver, RefusedDownloadResetAnswered) {
  const OUTCOME o = RunUnit({"1019", true, {"refuse 5 program 3"}});
  EXPECT_EQ(1u, Count(o.r.out, "SATWX: Reprogramming QX SW7 Failed")) << sDescribe(o.r);
  EXPECT_EQ(2u, Count(o.r.out, "SATWX: Reprogramming QX SW7 (version 1019)"));
  EXPECT_EQ(3u, Count(o.log, "unit 5 write 5+1: exception 4"));
  EXPECT_EQ(2u, Count(o.log, "unit 5 write 7+1: answered"));
}

// Refused, and the reset goes unanswered: the failure is shown for 3 s and
// the receiver is then found but not polled. Taken off the bus and put back,
// it is found again and reprogrammed.
TEST(ProgramWeatherReceiver, RefusedDownloadResetUnanswered) {
  const OUTCOME o = RunUnit({"1019",
                             true,
                             {"refuse 5 program 3", "refuse 5 reset 3"},
                             {{"SATWX: failure shown; receiver not polled until found again", "unplug 5"},
                              {"SATWX: receiver lost", "plug 5"}}});
  EXPECT_EQ(1u, Count(o.r.out, "SATWX: Reprogramming QX SW7 Failed")) << sDescribe(o.r);
  EXPECT_EQ(3u, Count(o.log, "reset refused, not answered"));
  // From the failed download until the receiver is taken off, no poll.
  const std::string idle = Between(o.log, "reset refused, not answered", "command: unplug 5");
  EXPECT_FALSE(idle.empty());
  EXPECT_EQ(0u, Count(idle, "unit 5 read 32+6")) << idle;
}

}  // namespace
