// The gateway stand-in sends its script to the running unit's port 60000 in
// the normal state; the unit's NMEA 2000 trace (TESSIX_TRACE_NMEA2K) tells
// how each value was filed and what the views read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};

pid_t StartGateway(const std::string& address) {
  const std::string tool = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/n2k_gateway";
  std::vector<std::string> args = {tool, "--to", address, "--seconds", "25", "--rate", "300", "--malformed", "7",
                                   "--quiet"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

TEST(ProgramNmea2k, GatewayValuesAreFiledBySourceAndInstance) {
  CProgram program;
  const OWN_ADDRESS own = TEST_OwnAddress();
  program.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
  program.SetEnv("TESSIX_SLP_PORT", own.slp_port);
  program.SetEnv("TESSIX_TRACE_NMEA2K", "1");
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(TEST_sKeypadPipe(program));
  pid_t gateway = -1;
  // What must have been said before the run is over.
  const std::vector<std::string> wanted = {
      "ETHBCAST: NMEA 2000 intake on port 60000",
      // Three engines: the first two heard take instances 1 and 2, the third none.
      "NMEA2K: stored id 42 source 1 instances 1", "NMEA2K: stored id 42 source 2 instances 2",
      "NMEA2K: stored id 42 source 3 instances 0",
      // The second engine's speed is read through the second-instance id.
      "NMEA2K: shows id 42 value 1500.0000", "NMEA2K: shows id 43 value 2500.0000",
      // A sounder that reports two instances is one depth source.
      "NMEA2K: stored id 8 source 1 instances 1",
      // Malformed datagrams are dropped and said so.
      "dropped (length or tags)", "dropped (CRC)", "dropped (data id)", "dropped (version or length field)"};
  bool done = false;
  RESULT r = program.Run({"quit_sec", "80"}, 100000, 0, [&](pid_t pid, const std::string& out) {
    if (!start.bStep(out, llRealMs(), press)) return true;
    if (gateway < 0 && Has(out, "ETHBCAST: NMEA 2000 intake on port")) gateway = StartGateway(own.address);
    for (const std::string& w : wanted)
      if (!Has(out, w)) return true;
    done = true;
    kill(pid, SIGINT);
    return false;
  });
  if (gateway > 0) {
    kill(gateway, SIGTERM);
    waitpid(gateway, nullptr, 0);
  }
  ASSERT_GT(gateway, 0) << sDescribe(r);
  EXPECT_TRUE(done) << sDescribe(r);
  for (const std::string& w : wanted) EXPECT_TRUE(Has(r.out, w)) << w;
  EXPECT_FALSE(Has(r.out, "NMEA2K: stored id 8 source 2")) << "a second depth source";
  EXPECT_FALSE(Has(r.out, "NMEA2K: stored id 333")) << "the heartbeat was filed";
}

}  // namespace
