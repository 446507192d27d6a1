// NMEA 0183 sentences turned into values by gpsd, a decoder independent of
// the unit's. A private daemon (own port, control socket in the test's
// folder, shared-memory export under a key of its own) reads a group of
// sentences from a pseudo-terminal, as from a receiver on a serial line, and
// answers in its JSON: TPV for the fix (position, time, speed, course,
// altitude), ATT for the heading. Debian package gpsd.
//
// Each group ends with a marker sentence, a true heading of 359.9: once its
// ATT report is back, gpsd has read everything before it, and a ?POLL gives
// the fix the group left behind. Headings of 359.8 and 359.9 are therefore
// not to be decoded with it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "gps_relay.h"
#include "serial_far_end.h"

// What gpsd made of one group of sentences.
struct GPSD_DECODED {
  bool complete = false;            // the marker came back: everything was read
  std::string tpv;                  // the fix after the group ("" when none)
  std::string sky;                  // its satellite summary, up to any list
  std::vector<std::string> reports; // every report for the group's device, in order
  // The headings of the group's ATT reports, the marker's left out.
  std::vector<double> headings;
};

// A number of a flat JSON object; false when the key is absent.
inline bool TEST_bJsonNumber(const std::string& object, const std::string& key, double* value) {
  const size_t at = object.find("\"" + key + "\":");
  if (at == std::string::npos) return false;
  const char* start = object.c_str() + at + key.size() + 3;
  char* end = nullptr;
  *value = strtod(start, &end);
  return end != start;
}

// A string of a flat JSON object; "" when the key is absent.
inline std::string TEST_sJsonString(const std::string& object, const std::string& key) {
  const size_t at = object.find("\"" + key + "\":\"");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 4;
  const size_t to = object.find('"', from);
  return to == std::string::npos ? "" : object.substr(from, to - from);
}

class CGpsdDecoder {
 public:
  // gpsd's path, "" when it is not installed (it lives in sbin, often
  // outside a user's PATH).
  static std::string sBinary() {
    std::string dirs = getenv("PATH") != nullptr ? getenv("PATH") : "";
    dirs += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::stringstream s(dirs);
    for (std::string dir; std::getline(s, dir, ':');) {
      if (dir.empty()) continue;
      const std::string path = dir + "/gpsd";
      if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
  }

  // Starts the daemon; folder (existing) holds its control socket.
  explicit CGpsdDecoder(const std::string& folder) {
    const std::string binary = sBinary();
    if (binary.empty()) {
      m_error = "gpsd is not installed";
      return;
    }
    m_control = folder + "/gpsd.sock";
    unlink(m_control.c_str());
    const int port = CGpsRelay::nFreePort();
    char portText[16], key[40];
    snprintf(portText, sizeof portText, "%d", port);
    // Its own shared-memory export, as gpsfake gives each daemon.
    snprintf(key, sizeof key, "GPSD_SHM_KEY=0x4770%04X", port & 0xFFFF);
    // Everything the child needs is made before the fork: between fork and
    // exec a child of a threaded program may only make plain system calls.
    std::vector<std::string> args = {binary, "-N", "-b", "-S", portText, "-F", m_control};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp = {key, nullptr};
    m_pid = fork();
    if (m_pid == 0) {
      setpgid(0, 0);
      // Gone with the test should the test die first (while the daemon
      // keeps the test's user; run as root it drops to its own, which
      // clears this).
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    if (m_pid < 0) {
      m_error = "fork failed";
      return;
    }
    setpgid(m_pid, m_pid);
    // The watcher, once the daemon listens.
    for (long long end = llNowMs() + 10000; m_watch < 0 && llNowMs() < end;) {
      const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons((uint16_t)port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (s >= 0 && connect(s, (sockaddr*)&a, sizeof a) == 0) {
        m_watch = s;
      } else {
        if (s >= 0) close(s);
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
          m_pid = -1;
          m_error = "gpsd ended at its start";
          return;
        }
        usleep(50000);
      }
    }
    if (m_watch < 0) {
      m_error = "gpsd did not listen on port " + std::string(portText);
      return;
    }
    const std::string watch = "?WATCH={\"enable\":true,\"json\":true};\n";
    if (write(m_watch, watch.data(), watch.size()) != (ssize_t)watch.size() ||
        sReportOf("{\"class\":\"WATCH\"", 10000).empty()) {
      m_error = "gpsd did not answer ?WATCH";
    }
  }
  CGpsdDecoder(const CGpsdDecoder&) = delete;
  CGpsdDecoder& operator=(const CGpsdDecoder&) = delete;

  // The daemon does not always end on SIGTERM: SIGKILL after a bounded wait.
  ~CGpsdDecoder() {
    if (m_watch >= 0) close(m_watch);
    if (m_pid > 0) kill(-m_pid, SIGTERM);
    for (int i = 0; m_pid > 0 && i < 40; ++i) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        break;
      }
      usleep(50000);
    }
    if (m_pid > 0) {
      kill(-m_pid, SIGKILL);
      (void)waitpid(m_pid, nullptr, 0);
    }
    unlink(m_control.c_str());
    for (int fd : m_ptys) close(fd);
  }

  // "" when the daemon is ready, else what went wrong.
  const std::string& sError() const { return m_error; }

  // The lines (without line ends) decoded as one receiver's output. Once
  // per daemon: gpsd 3.22 does not reliably read a device added after
  // another was removed, so each group has a daemon of its own and nothing
  // of an earlier group is merged in.
  GPSD_DECODED Decode(const std::vector<std::string>& lines) {
    GPSD_DECODED out;
    if (!m_error.empty() || !m_ptys.empty()) return out;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
      if (master >= 0) close(master);
      return out;
    }
    const std::string path = ptsname(master);
    // The slave stays open here (as gpsfake keeps it), raw, and open to the
    // daemon's user: run as root, gpsd drops to its own.
    const int slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio;
    if (slave >= 0 && tcgetattr(slave, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(slave, TCSANOW, &tio);
    }
    (void)chmod(path.c_str(), 0666);
    const std::string device = "\"device\":\"" + path + "\"";
    if (bControl("+" + path) && !sReportOf("{\"class\":\"DEVICE\",\"path\":\"" + path + "\",\"activated\":\"", 10000)
                                       .empty()) {
      // While it probes the new device gpsd flushes what is waiting on the
      // line: a first marker (359.8) is sent until it comes back.
      bool reading = false;
      for (long long end = llNowMs() + 10000; !reading && llNowMs() < end;) {
        vWrite(master, sMarker("359.8"));
        for (std::string r; !reading && !(r = sReportOf(device, 100)).empty();) reading = nMarker(r) == 1;
      }
      std::string all;
      for (const std::string& l : lines) all += l + "\r\n";
      vWrite(master, all + sMarker("359.9"));
      for (long long end = llNowMs() + 10000; reading && !out.complete && llNowMs() < end;) {
        const std::string r = sReportOf(device, (int)(end - llNowMs()));
        if (r.empty()) break;
        const int marker = nMarker(r);
        out.complete = marker == 2;
        if (marker != 0) continue;
        double heading = 0;
        if (r.rfind("{\"class\":\"ATT\"", 0) == 0 && TEST_bJsonNumber(r, "heading", &heading)) {
          out.headings.push_back(heading);
        }
        out.reports.push_back(r);
      }
      const std::string poll = "?POLL;\n";
      if (out.complete && write(m_watch, poll.data(), poll.size()) == (ssize_t)poll.size()) {
        const std::string answer = sReportOf("{\"class\":\"POLL\"", 10000);
        const size_t at = answer.find("{\"class\":\"TPV\"," + device);
        if (at != std::string::npos) out.tpv = answer.substr(at, answer.find('}', at) + 1 - at);
        const size_t sky = answer.find("{\"class\":\"SKY\"," + device);
        if (sky != std::string::npos) out.sky = answer.substr(sky, answer.find_first_of("[}", sky) + 1 - sky);
      }
    }
    // Open until the daemon has ended.
    m_ptys.push_back(master);
    if (slave >= 0) m_ptys.push_back(slave);
    return out;
  }

 private:
  // 1 for the report of the first marker, 2 for the last one's, else 0.
  static int nMarker(const std::string& report) {
    double heading = 0;
    if (report.rfind("{\"class\":\"ATT\"", 0) != 0 || !TEST_bJsonNumber(report, "heading", &heading)) return 0;
    return heading > 359.75 && heading < 359.85 ? 1 : heading > 359.85 && heading < 359.95 ? 2 : 0;
  }
  static void vWrite(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
  }
  static std::string sMarker(const char* heading) {
    return TEST_sNmeaSentence(std::string("GPHDT,") + heading + ",T");
  }

  static long long llNowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
  }
  // A device added ("+path") or removed ("-path") through the control
  // socket; true on its "OK".
  bool bControl(const std::string& command) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", m_control.c_str());
    bool ok = false;
    if (s >= 0 && connect(s, (sockaddr*)&a, sizeof a) == 0) {
      const std::string text = command + "\r\n";
      if (write(s, text.c_str(), text.size() + 1) == (ssize_t)text.size() + 1) {
        char reply[16] = {};
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 10000) > 0) ok = read(s, reply, sizeof reply - 1) > 0 && strncmp(reply, "OK", 2) == 0;
      }
    }
    if (s >= 0) close(s);
    return ok;
  }
  // The next report that holds `what`, within ms; "" when none came.
  std::string sReportOf(const std::string& what, int ms) {
    const long long end = llNowMs() + ms;
    for (;;) {
      for (size_t nl; (nl = m_pending.find('\n')) != std::string::npos;) {
        std::string line = m_pending.substr(0, nl);
        m_pending.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find(what) != std::string::npos) return line;
      }
      const long long left = end - llNowMs();
      if (left <= 0) return "";
      pollfd p{m_watch, POLLIN, 0};
      if (poll(&p, 1, (int)left) <= 0) return "";
      char buffer[4096];
      const ssize_t n = read(m_watch, buffer, sizeof buffer);
      if (n <= 0) return "";
      m_pending.append(buffer, (size_t)n);
    }
  }

  std::string m_error;
  std::string m_control;
  std::string m_pending;
  std::vector<int> m_ptys;
  pid_t m_pid = -1;
  int m_watch = -1;
};

// The lines decoded by a daemon of their own (see Decode).
inline GPSD_DECODED TEST_GpsdDecode(const std::string& folder, const std::vector<std::string>& lines) {
  CGpsdDecoder daemon(folder);
  GPSD_DECODED out = daemon.Decode(lines);
  EXPECT_EQ(daemon.sError(), "");
  return out;
}
