// A GPS on a running unit's port 0 giving the same fix once a second while
// it lives: the boat stands still where the fix says, for tests whose
// screen must not move.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "tests/support/serial_far_end.h"

class StillGps {
 public:
  // lat and lon as the sentences carry them ("4018.000,N", "09118.000,W"),
  // course over ground in degrees.
  StillGps(std::string cwd, std::string lat, std::string lon, std::string course = "0.0")
      : m_cwd(std::move(cwd)),
        m_fix(TEST_sNmeaSentence("GPGGA,120000," + lat + "," + lon + ",1,08,0.9,180.0,M,-33.0,M,,") +
              TEST_sNmeaSentence("GPRMC,120000,A," + lat + "," + lon + ",0.0," + course + ",141226,,")),
        m_thread([this] { Run(); }) {}
  ~StillGps() {
    m_stop = true;
    m_thread.join();
  }

 private:
  void Run() {
    int fd = -1;
    while (!m_stop) {
      if (fd < 0) {
        const std::string pty = TEST_sSerialPty(m_cwd, 0);
        if (!pty.empty()) fd = TEST_nOpenSerialPty(pty);
      }
      if (fd >= 0) (void)!write(fd, m_fix.data(), m_fix.size());
      for (int i = 0; i < 10 && !m_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (fd >= 0) close(fd);
  }
  std::string m_cwd;
  std::string m_fix;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};
