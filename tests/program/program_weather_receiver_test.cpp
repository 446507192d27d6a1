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

struct CASE {
  const char* version;
  bool reprogrammed;
};

void RunUnit(const CASE& c) {
  CProgram program;
  const std::string fifo = TEST_sKeypadPipe(program);
  program.SetEnv("TESSIX_ACC_TEST_DRIVERS", "5");
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  CAccBusSim sim(cwd, std::string("--unit 5:weather --version 5:") + c.version + " --log " + log);
  CStartKeys start(kAccBusStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  const std::string after = c.reprogrammed ? "unit 5: reset, software version 1020" : "";
  std::string polled;
  RESULT r = program.Run({"quit_sec", "170"}, 180000, 0, [&](pid_t pid, const std::string& out) {
    if (!start.bStep(out, llRealMs(), press)) return true;
    if (!sim.bRunning()) return true;
    polled = sReadFile(log);
    if (Polls(polled, after).size() < 5) return true;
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
  ASSERT_GE(reads.size(), 5u) << sDescribe(r);
  for (size_t i = 2; i < reads.size(); ++i) {
    EXPECT_NEAR(reads[i] - reads[i - 1], 1.0, 0.3) << "a poll a second";
  }
}

TEST(ProgramWeatherReceiver, AcceptedVersionIsPolled) { RunUnit({"2", false}); }

TEST(ProgramWeatherReceiver, ReprogrammedThenPolled) { RunUnit({"1019", true}); }

}  // namespace
