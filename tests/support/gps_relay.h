// A GPS log played as a receiver would send it: gpsfake feeds the log to a
// gpsd of its own on a free local port, and that daemon's raw sentences
// (gpspipe -r) are relayed with socat into a serial port's pseudo-terminal.
// Debian packages gpsd, gpsd-clients and socat.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

class CGpsRelay {
 public:
  // Starts the replay of the log file (cycle_s seconds between sentences)
  // into the pseudo-terminal pty.
  CGpsRelay(const std::string& log, const std::string& pty, double cycle_s) {
    const int port = nFreePort();
    int lines = 0;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) ++lines;
    char cycle[32], portText[16];
    snprintf(cycle, sizeof cycle, "%.3f", cycle_s);
    snprintf(portText, sizeof portText, "%d", port);
    m_fake = nStart({"gpsfake", "-1", "-n", "-q", "-P", portText, "-c", cycle, log.c_str()});
    // gpspipe is retried until the daemon listens; after the daemon's three
    // greeting lines it ends with the log's last sentence, and socat with it.
    const std::string relay = "until gpspipe -r -n " + std::to_string(lines + 3) + " localhost:" + portText +
                              " 2>/dev/null; do sleep 0.1; done | socat -u - FILE:" + pty + ",raw,echo=0,noctty";
    m_relay = nStart({"sh", "-c", relay.c_str()});
  }
  CGpsRelay(const CGpsRelay&) = delete;
  CGpsRelay& operator=(const CGpsRelay&) = delete;
  ~CGpsRelay() {
    vEnd(m_relay);
    vEnd(m_fake);
  }
  // TRUE while sentences are still being relayed.
  bool bRunning() {
    if (m_relay <= 0) return false;
    int status = 0;
    if (waitpid(m_relay, &status, WNOHANG) != m_relay) return true;
    m_relay = -1;
    return false;
  }

  // A local TCP port free at the moment of asking.
  static int nFreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, (sockaddr*)&a, sizeof a) == 0 && getsockname(s, (sockaddr*)&a, &n) == 0) {
      port = ntohs(a.sin_port);
    }
    if (s >= 0) close(s);
    return port;
  }

 private:
  // Each child leads a process group of its own, so that it ends with all
  // it started (gpsfake's daemon, the shell's pipeline).
  static pid_t nStart(std::initializer_list<const char*> args) {
    // Everything the child needs is made before the fork: between fork and
    // exec a child of a threaded program may only make plain system calls.
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      execvp(argv[0], argv.data());
      _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    return pid;
  }
  static void vEnd(pid_t pid) {
    if (pid <= 0) return;
    kill(-pid, SIGKILL);
    (void)waitpid(pid, nullptr, 0);
  }
  pid_t m_fake = -1;
  pid_t m_relay = -1;
};

// A boat going north at 5 knots, one fix a cycle of the relay, from
// 48 07.038 N to 48 07.057 N at 011 31.000 E; its receiver then repeats its
// last fix, 600 fixes in all (GGA and RMC each): written to path.
inline void TEST_vWriteNorthboundGpsLog(const std::string& path) {
  auto line = [](const char* body) {
    unsigned char sum = 0;
    for (const char* c = body; *c != '\0'; ++c) sum ^= (unsigned char)*c;
    char tail[8];
    snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + std::string(body) + tail;
  };
  std::ofstream out(path);
  for (int fix = 0; fix < 600; ++fix) {
    const int at = fix < 20 ? fix : 19;
    char body[128];
    snprintf(body, sizeof body, "GPGGA,12%02d%02d,4807.%03d,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", fix / 120,
             fix / 2 % 60, 38 + at);
    out << line(body);
    snprintf(body, sizeof body, "GPRMC,12%02d%02d,A,4807.%03d,N,01131.000,E,5.0,0.0,120326,,", fix / 120,
             fix / 2 % 60, 38 + at);
    out << line(body);
  }
}
