// A capture of one UDP port on the loopback interface (tcpdump), read back
// by an independent protocol dissector (tshark). Capturing needs root and
// both tools; Start says why it could not begin, so that a test can skip.
#pragma once

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class CLoCapture {
 public:
  ~CLoCapture() {
    Stop();
    std::error_code ec;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
  }

  static bool Installed(const char* tool) {
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
  }
  static std::string Output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }

  // Starts capturing the port; FALSE with the reason when it cannot.
  bool Start(unsigned port, std::string* why) {
    m_port = port;
    return StartFilter("udp port " + std::to_string(port), why);
  }
  // The same for any capture filter.
  bool StartFilter(const std::string& filter, std::string* why) {
    if (geteuid() != 0) return Refuse(why, "capturing on the loopback interface needs root");
    if (!Installed("tcpdump") || !Installed("tshark")) return Refuse(why, "tcpdump or tshark not installed");
    char dir[] = "/tmp/lo_capture_XXXXXX";
    if (mkdtemp(dir) == nullptr) return Refuse(why, "no folder for the capture");
    m_dir = dir;
    m_pcap = m_dir + "/lo.pcap";
    const std::string log = m_dir + "/tcpdump.log";
    m_pid = fork();
    if (m_pid < 0) return Refuse(why, "fork failed");
    if (m_pid == 0) {
      FILE* err = freopen(log.c_str(), "w", stderr);
      (void)err;
      execlp("tcpdump", "tcpdump", "-i", "lo", "--immediate-mode", "-U", "-n", "-w", m_pcap.c_str(),
             filter.c_str(), (char*)nullptr);
      _exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (ReadFile(log).find("listening on") != std::string::npos) return true;
      int status;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return Refuse(why, "capture not permitted here: " + ReadFile(log));
      }
    }
    Stop();
    return Refuse(why, "tcpdump did not start: " + ReadFile(log));
  }

  // Ends the capture (everything captured so far is in the file).
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGINT);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  // One line per frame of the fields named (tshark -T fields, separated
  // by tabs), e.g. "ip.src ip.dst udp.dstport".
  std::string Fields(const std::string& names) const {
    std::string args;
    std::istringstream in(names);
    for (std::string f; in >> f;) args += " -e " + f;
    return Output("tshark -n -r " + m_pcap + " -T fields" + args + " 2>/dev/null");
  }

  // The capture as the dissector reads it, the port decoded as service
  // location: in full (-V) or one line per frame.
  std::string Decoded(bool bFull) const {
    return Output("tshark -n -r " + m_pcap + " -d udp.port==" + std::to_string(m_port) + ",srvloc" +
                  (bFull ? " -V 2>&1" : " 2>/dev/null"));
  }

 private:
  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static bool Refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
  }
  unsigned m_port = 0;
  pid_t m_pid = -1;
  std::string m_dir, m_pcap;
};
