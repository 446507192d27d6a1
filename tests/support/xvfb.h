// A virtual X display for a test that runs the unit with its window: Xvfb
// started on a display number it picks itself (-displayfd), stopped with
// the object. Without Xvfb installed the display is not there and the
// test skips with the reason.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class CXvfb {
 public:
  CXvfb() {
    if (!bInstalled("Xvfb")) {
      m_why = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      m_why = "no pipe for Xvfb's display number";
      return;
    }
    m_pid = fork();
    if (m_pid == 0) {
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      dup2(fds[1], 3);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it takes connections.
    std::string number;
    struct pollfd pfd = {fds[0], POLLIN, 0};
    while (m_pid > 0 && poll(&pfd, 1, 20000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      m_why = "Xvfb did not start";
      return;
    }
    m_display = ":" + number;
  }
  ~CXvfb() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // The display (":N"), empty when there is none; sWhy tells why.
  const std::string& sDisplay() const { return m_display; }
  const std::string& sWhy() const { return m_why; }

  static bool bInstalled(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
  }

 private:
  pid_t m_pid = -1;
  std::string m_display, m_why;
};
