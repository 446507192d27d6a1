// The trolling-motor autopilot simulator (tools/keelar-sim.py) as a child
// process of a whole-program test: it finds the unit at its own address
// (TESSIX_UNIT_ADDRESS and TESSIX_SLP_PORT), connects and authenticates;
// commands go into its standard input, and everything it receives is in
// its log file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/own_address.h"

// The simulator of the unit at that address, logging to log, registering
// with the protocol version (2.1 or 2.2) and the extra arguments.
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
