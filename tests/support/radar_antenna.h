// The radar antenna stand-in (tools/radarsim) on a loopback address of its
// own beside a unit: it warms up for 12 s from the unit's first command
// (however long the unit's start takes on a loaded machine) and logs every
// command it receives ("CMD 26 20 00 E7 0D"). Include from a program test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class CRadarAntenna {
 public:
  CRadarAntenna(const std::string& address, const std::string& unit, const std::string& log) : m_log(log) {
    const std::string bin = (std::filesystem::path(TESSIX_BINARY).parent_path() / "tools" / "radar_sim").string();
    m_pid = fork();
    if (m_pid == 0) {
      execl(bin.c_str(), bin.c_str(), "--bind", address.c_str(), "--unit", unit.c_str(), "--warmup", "12",
            "--warmup-on-contact", "--log", log.c_str(), (char*)nullptr);
      _exit(127);
    }
  }
  ~CRadarAntenna() { Stop(); }
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }
  std::string Log() const {
    std::ifstream in(m_log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  pid_t m_pid = -1;
  std::string m_log;
};
