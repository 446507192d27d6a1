// The autopilot simulator (tools/keelar-sim.py) beside a whole-program run:
// started as a child process on an address of the test's own, commands
// written to its standard input, its log read back; and the unit started in
// the simulator with an empty card in the first slot, on its own address.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/own_address.h"
#include "tests/support/sd_card.h"
#include "tests/support/trace_line.h"
#include "tests/support/unit_session.h"

inline constexpr long long kAnswerMs = 60000;

// The simulator as a child process: commands into its standard input, its
// log in a file of the session's folder.
class CAutopilot {
 public:
  CAutopilot(const std::string& log, const OWN_ADDRESS& unit, const std::string& version,
             const std::vector<std::string>& extra = {})
      : m_log(log) {
    const OWN_ADDRESS self = TEST_OwnAddress();
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string script = std::string(TESSIX_SOURCE_DIR) + "/tools/keelar-sim.py";
    m_pid = fork();
    if (m_pid == 0) {
      dup2(fds[0], 0);
      close(fds[1]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      std::vector<std::string> args = {"python3",          script,          "--unit",    unit.address,
                                        "--slp-port",       unit.slp_port,   "--bind",    self.address,
                                        "--version",        version,         "--log",     log};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("python3", argv.data());
      _exit(127);
    }
    close(fds[0]);
    m_in = fds[1];
  }
  ~CAutopilot() {
    if (m_in >= 0) close(m_in);
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  bool Say(const std::string& line) {
    const std::string l = line + "\n";
    return m_in >= 0 && write(m_in, l.data(), l.size()) == (ssize_t)l.size();
  }
  std::string Log() const {
    std::ifstream in(m_log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string m_log;
  pid_t m_pid = -1;
  int m_in = -1;
};

// Waits, keeping the unit's trace read, until the simulator has logged text
// (times over).
inline bool SimLogged(CUnitSession& unit, const CAutopilot& sim, const std::string& text, long long timeout_ms = kAnswerMs,
                      size_t times = 1) {
  const U64 end = CUnitSession::Now() + (U64)timeout_ms * 1000000ull;
  while (Occurrences(sim.Log(), text) < times) {
    if (CUnitSession::Now() > end) return false;
    (void)unit.WaitForLine("\x01", 20);  // no such line: only reads the trace for a moment
  }
  return true;
}

// The text after a prefix up to the end of its line (or a comma), once the
// text holds it; "" before.
inline std::string After(const std::string& text, const std::string& prefix) {
  const size_t at = text.find(prefix);
  if (at == std::string::npos) return "";
  const size_t from = at + prefix.size();
  return text.substr(from, text.find_first_of("\n,", from) - from);
}

// The unit and the simulator have both finished the authentication.
inline ::testing::AssertionResult Authenticated(CUnitSession& unit, const CAutopilot& sim) {
  if (!unit.WaitForLine("KEELAR: authenticated", kAnswerMs) || !SimLogged(unit, sim, "authenticated"))
    return ::testing::AssertionFailure() << sim.Log();
  return ::testing::AssertionSuccess();
}

inline bool PressKey(CUnitSession& unit, int slot) { return unit.Key(slot, 1) && unit.Key(slot, 0); }

struct STARTED {
  OWN_ADDRESS address;
  std::string card;
};

// The unit started on its own address with a card in the first slot:
// empty, or written by the tool of the build's tools folder given (its
// command with CARD for the card's folder, e.g. "lakecardgen CARD start");
// with bBaseMap the demonstration chart as the built-in base map (a lake
// chart is drawn only where a vector chart covers the view).
inline STARTED StartUnit(CUnitSession& unit, const std::string& cardTool = "", bool bBaseMap = false) {
  STARTED s{TEST_OwnAddress(), ""};
  unit.SetEnv("TESSIX_UNIT_ADDRESS", s.address.address);
  unit.SetEnv("TESSIX_SLP_PORT", s.address.slp_port);
  EXPECT_TRUE(unit.Prepare());
  s.card = unit.Folder() + "/card";
  std::filesystem::create_directories(s.card);
  if (!cardTool.empty()) {
    std::string command = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/" + cardTool;
    command.replace(command.find("CARD"), 4, s.card);
    EXPECT_EQ(0, system((command + " >/dev/null 2>&1").c_str())) << command;
  }
  if (bBaseMap) {
    const std::string tools = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/";
    const std::string base = unit.Folder() + "/base", flash = unit.Folder() + "/root/usr/tessix/ZAVIDODA/CHARTS";
    EXPECT_EQ(0, system((tools + "chartcard_gen --demo " + base + " >/dev/null 2>&1").c_str()));
    std::filesystem::create_directories(flash);
    for (const auto& e : std::filesystem::directory_iterator(base + "/ZAVIDODA/CHARTS"))
      if (e.path().extension() == ".ZV2") std::filesystem::copy_file(e.path(), flash + "/world.zv2");
  }
  TEST_vInsertCard(unit.Folder() + "/root", s.card);
  EXPECT_TRUE(unit.Start(TESSIX_BINARY));
  EXPECT_TRUE(unit.StartSimulator());
  return s;
}

