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

#include "../support/program_run.h"
#include "../support/start_keys.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(ProgramBarometer, FoundLoadedAndSampledThroughTheBus) {
  CProgram program;
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  const std::string cwd = program.HostRoot() + "/../cwd";
  const std::string log = program.HostRoot() + "/../accbus.log";
  FILE* sim = nullptr;
  bool sampled = false;
  RESULT r = program.Run(
      {"quit_sec", "120"}, 130000, 0,
      TEST_StartKeysThen(
          program,
          [&](pid_t pid, const std::string& out) {
            if (sim == nullptr && std::filesystem::exists(cwd + "/serial_ports")) {
              const std::string command = "/usr/bin/python3 " TESSIX_SOURCE_DIR "/tools/accbus-sim.py --ports " +
                                          cwd + "/serial_ports --unit 1:barometer --log " + log;
              sim = popen(command.c_str(), "w");
            }
            if (sim == nullptr || !Has(out, "BAROMETER: history loaded, newest 10132")) return true;
            if (!sampled) {
              fputs("sample 1 10140\n", sim);
              fflush(sim);
              sampled = true;
            }
            if (!Has(out, "BAROMETER: sample 10140")) return true;
            kill(pid, SIGTERM);
            return false;
          },
          kStartKeys));
  if (sim != nullptr) {
    fputs("quit\n", sim);
    pclose(sim);
  }
  EXPECT_TRUE(Has(r.out, "BAROMETER: self-test 0x00, first sample in 20000 ms")) << sDescribe(r);
  EXPECT_TRUE(Has(r.out, "BAROMETER: sample 10140")) << sDescribe(r);
  const std::string requests = Read(log);
  EXPECT_TRUE(Has(requests, "unit 1 write 17+1")) << requests;
  EXPECT_TRUE(Has(requests, "unit 1 write 39+1")) << requests;
  EXPECT_FALSE(Has(requests, "unit 1 write 16+1")) << "the newest reading is kept";
  EXPECT_TRUE(Has(requests, "unit 1 write 15+1")) << requests;
}

}  // namespace
