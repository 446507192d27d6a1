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

#include "../support/program_run.h"
#include "../support/sha1_hex.h"
#include "../support/start_keys.h"
#include "data/satwx_image.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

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
    if (Has(line, after)) started = true;
    if (started && Has(line, "unit 5 read 32+6")) out.push_back(std::stod(line));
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
  FILE* sim = nullptr;
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  const std::string after = c.reprogrammed ? "unit 5: reset, software version 1020" : "";
  std::string polled;
  RESULT r = program.Run({"quit_sec", "170"}, 180000, 0, [&](pid_t pid, const std::string& out) {
    if (!start.bStep(out, llRealMs(), press)) return true;
    if (sim == nullptr && std::filesystem::exists(cwd + "/serial_ports")) {
      const std::string command = "/usr/bin/python3 " TESSIX_SOURCE_DIR "/tools/accbus-sim.py --ports " + cwd +
                                  "/serial_ports --unit 5:weather --version 5:" + c.version + " --log " + log;
      sim = popen(command.c_str(), "w");
    }
    if (sim == nullptr) return true;
    polled = Read(log);
    if (Polls(polled, after).size() < 5) return true;
    kill(pid, SIGTERM);
    return false;
  });
  if (sim != nullptr) {
    fputs("quit\n", sim);
    pclose(sim);
  }
  EXPECT_TRUE(Has(r.out, std::string("SATWX: receiver found, version ") + (c.reprogrammed ? "1020" : c.version)))
      << sDescribe(r);
  EXPECT_EQ(c.reprogrammed, Has(r.out, std::string("SATWX: Reprogramming QX SW7 (version ") + c.version + ")"));
  if (c.reprogrammed) {
    EXPECT_TRUE(Has(r.out, "SATWX: QX SW7 Reprogramming Successful")) << sDescribe(r);
    const std::string requests = Read(log);
    EXPECT_TRUE(Has(requests, "unit 5: image of 88460 bytes, check word good, last block 1382, sha1 " + ImageSha1()))
        << requests.substr(0, 4000);
    EXPECT_TRUE(Has(requests, "unit 5 write 7+1: answered"));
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
