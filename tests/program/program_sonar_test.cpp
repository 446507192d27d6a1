// The running unit with and without the sonar coprocessor stand-in: with it
// the start-up test finds the transducer, the unit runs normally and pings
// its default transducer's 2D and imaging beams to processing; without it
// the transducer is not connected, the unit simulates and no ping reaches
// processing.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <regex>
#include <string>

#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

// MENU, then the preselected start-up option (normal operation with a
// transducer, the simulator without), then EXIT past the chart disclaimer.
const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};

TEST(ProgramSonar, StandinFoundAndPinged) {
  CProgram program;
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 9\npace 0.25\npresent yes\n");
  RESULT r = TEST_RunThroughStartup(program, {"quit_sec", "16"}, 30000, kStartKeys);
  EXPECT_NE(r.out.find("transducer connected"), std::string::npos) << sDescribe(r);
  EXPECT_NE(r.out.find("ping: system state 3, pinging 1, transducer "), std::string::npos) << sDescribe(r);
  // Both beams pinged, whether the transducer's keys came before the system
  // ran or after it.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("ping: local ping mask [0-9A-F]+ -> 3"))) << sDescribe(r);
  EXPECT_NE(r.out.find("imaging block built"), std::string::npos);
  EXPECT_NE(r.out.find("process: ping 201"), std::string::npos) << sDescribe(r);
  const std::string log = standin.Log();
  // The test block, then the unit's blocks.
  EXPECT_NE(log.find("seq 0 C8001A0202"), std::string::npos) << log;
  EXPECT_NE(log.find("block 187 bytes, 1 sequences\n  seq 0 C701"), std::string::npos) << log;
}

TEST(ProgramSonar, WithoutStandinNotConnected) {
  CProgram program;
  RESULT r = TEST_RunThroughStartup(program, {"quit_sec", "8"}, 20000, kStartKeys);
  EXPECT_NE(r.out.find("transducer not connected"), std::string::npos) << sDescribe(r);
  EXPECT_NE(r.out.find("run system: state 4"), std::string::npos) << sDescribe(r);
  // The simulator still needs the device: every read fails, no ping is routed.
  EXPECT_EQ(r.out.find("process: ping"), std::string::npos);
}

// A published depth ("process: depth M m") past the position, within the range.
bool bDepthAfter(const std::string& out, size_t from, double low, double high) {
  const std::string prefix = "process: depth ";
  for (size_t at = out.find(prefix, from); at != std::string::npos; at = out.find(prefix, at + 1)) {
    const double m = atof(out.c_str() + at + prefix.size());
    if (m >= low && m <= high) return true;
  }
  return false;
}

// How often the text occurs in the trace.
size_t Count(const std::string& out, const std::string& text) {
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

// The stand-in is stopped while the unit pings and started again over
// another bottom: the unit traces each change once, opens the device again
// and pings on without a restart.
TEST(ProgramSonar, StandinRestartedIsPingedAgain) {
  CProgram program;
  const std::string socket = program.HostRoot() + "/dev/sonar0", folder = program.HostRoot() + "/../standin";
  auto standin = std::make_unique<sonartest::Standin>(socket, folder, "depth 9\npace 0.25\npresent yes\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  size_t gone = std::string::npos;
  int stage = 0;
  RESULT r = program.Run({}, 60000, 0, [&](pid_t pid, const std::string& out) {
    if (!start.bStep(out, llRealMs(), startPress)) return true;
    if (stage == 0 && bDepthAfter(out, 0, 8.5, 9.5)) {
      standin.reset();
      stage = 1;
    } else if (stage == 1 && (gone = out.find("stand-in at " + socket + " gone")) != std::string::npos) {
      standin = std::make_unique<sonartest::Standin>(socket, folder, "depth 14\npace 0.25\npresent yes\n");
      stage = 2;
    } else if (stage == 2 && bDepthAfter(out, gone, 13.5, 14.5)) {
      kill(pid, SIGKILL);
      stage = 3;
    }
    return stage < 3;
  });
  ASSERT_EQ(stage, 3) << sDescribe(r);
  EXPECT_EQ(Count(r.out, " gone; the device opens again when it is back"), 1u) << sDescribe(r);
  EXPECT_EQ(Count(r.out, " back, device open again"), 1u) << sDescribe(r);
  const std::string log = standin->Log();
  // The new stand-in was handed the unit's command block before its first
  // receive request.
  EXPECT_NE(log.find("unit connected\nblock 187 bytes"), std::string::npos) << log;
}

// fake_transducer: no test ping, no transducer, the simulator state; the
// pings come from the recording the build made, with the transmitter off.
TEST(ProgramSonar, FakeTransducerSimulates) {
  CProgram program;
  const std::filesystem::path sim = program.HostRoot() + "/usr/tessix/SONARSIM";
  std::filesystem::create_directories(sim);
  const std::filesystem::path made = std::filesystem::path(TESSIX_BINARY).parent_path() / "SONARSIM";
  std::filesystem::copy_file(made / "DIREV2.IDX", sim / "DIREV2.IDX");
  std::filesystem::copy_file(made / "DIREV2.SON", sim / "DIREV2.SON");
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "pace 0.1\npresent yes\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  RESULT r = program.Run({"fake_transducer", "quit_sec", "60"}, 70000, 0, [&](pid_t pid, const std::string& out) {
    if (out.find("process: ping 1 beam 1, 1200 samples, 200000 Hz") != std::string::npos) {
      kill(pid, SIGTERM);
      return false;
    }
    (void)start.bStep(out, llRealMs(), startPress);
    return true;
  });
  EXPECT_NE(r.out.find("transducer not connected"), std::string::npos) << sDescribe(r);
  EXPECT_NE(r.out.find("run system: state 4"), std::string::npos) << sDescribe(r);
  EXPECT_NE(r.out.find("process: ping 1 beam 1, 1200 samples, 200000 Hz"), std::string::npos) << sDescribe(r);
  const std::string log = standin.Log();
  EXPECT_EQ(log.find("seq 0 C8001A0202"), std::string::npos) << log;
  // Every pulse the unit sent is off (mode 3).
  EXPECT_NE(log.find("seq 0 C701120304"), std::string::npos) << log;
  EXPECT_EQ(log.find("seq 0 C701120204"), std::string::npos) << log;
}

}  // namespace
