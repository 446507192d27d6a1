// The far end of the running unit's serial port 0 (the pseudo-terminal named
// in $TESSIX_CWD/serial_ports), raw, as a device or a PC tool on the cable.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>

class Port0 {
 public:
  bool Open(const std::string& cwd) {
    for (int i = 0; i < 200 && pty_.empty(); ++i) {
      std::ifstream in(cwd + "/serial_ports");
      int port = -1;
      std::string device, pty;
      while (in >> port >> device >> pty) {
        if (port == 0) pty_ = pty;
      }
      if (pty_.empty()) usleep(50000);
    }
    fd_ = open(pty_.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0) return false;
    termios tio;
    if (tcgetattr(fd_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(fd_, TCSANOW, &tio);
    }
    return true;
  }
  ~Port0() {
    if (fd_ >= 0) close(fd_);
  }
  const std::string& Name() const { return pty_; }
  int Fd() const { return fd_; }
  void Send(const std::string& bytes) const {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += (size_t)n;
    }
  }
  // What the unit answered within limit_ms (stops early once it holds until).
  std::string Read(int limit_ms, const std::string& until = "") const {
    std::string got;
    for (int waited = 0; waited < limit_ms; waited += 20) {
      if (!until.empty() && got.find(until) != std::string::npos) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
        char buf[256];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) got.append(buf, (size_t)n);
      }
    }
    return got;
  }

  // The next n bytes the unit sends (fewer when limit_ms passes first); what
  // follows stays unread.
  std::string ReadBytes(size_t n, int limit_ms) const {
    std::string got;
    for (int waited = 0; waited < limit_ms && got.size() < n; waited += 20) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
        char buf[256];
        const ssize_t r = read(fd_, buf, n - got.size() < sizeof buf ? n - got.size() : sizeof buf);
        if (r > 0) got.append(buf, (size_t)r);
      }
    }
    return got;
  }

 private:
  std::string pty_;
  int fd_ = -1;
};
