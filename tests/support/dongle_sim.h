// The wireless remote's dongle on the far end of the unit's serial port 0:
// it sends the dongle's sentences (keys, status, hello, heartbeat and
// acknowledgements, each "$PVRQnnn,...*hh" with its checksum) and records
// every sentence the unit sends it, with the time of the unit's monotonic
// clock (the test clock while one runs). When told to, it acknowledges the
// unit's requests (PVRQ126 to 129) with a PVRQ125 that carries the
// request's checksum.
#pragma once

#include <poll.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "source/platform/platform.h"
#include "tests/support/port0.h"
#include "tests/support/serial_far_end.h"

class DongleSim {
 public:
  struct Heard {
    std::string sentence;  // "$PVRQ127,01*hh", without the line end
    bool bChecksumOk;
    unsigned long long ms;  // the unit's monotonic clock when it arrived
  };

  // Remote key numbers on the line are the key + 0x3A (MARK 0 to VIEW2 6).
  enum Key { MARK = 0, MINUS = 1, PLUS = 2, MENU = 3, DATA_BOX = 4, VIEW1 = 5, VIEW2 = 6 };

  bool Open(const std::string& cwd) {
    if (!port_.Open(cwd)) return false;
    reader_ = std::thread([this] { Run(); });
    return true;
  }
  ~DongleSim() {
    stop_.store(true);
    if (reader_.joinable()) reader_.join();
  }

  void SetAutoAck(bool on) { autoAck_.store(on); }

  void Send(const std::string& body) {
    std::lock_guard<std::mutex> hold(write_);
    port_.Send(TEST_sNmeaSentence(body));
  }
  void Hello() { Send("PVRQ102,00"); }
  // Operating mode as the dongle reports it (5: normal).
  void Mode(int mode) {
    char body[32];
    snprintf(body, sizeof body, "PVRQ101,01,%02X", mode);
    Send(body);
  }
  void Battery(int level) {
    char body[32];
    snprintf(body, sizeof body, "PVRQ103,%02X", level);
    Send(body);
  }
  void Key(Key key, bool press) {
    char body[32];
    snprintf(body, sizeof body, "PVRQ100,%02X,%02X,00", 0x3A + (int)key, press ? 1 : 0);
    Send(body);
  }
  void Ack(const std::string& checksum) { Send("PVRQ125," + checksum); }

  std::vector<Heard> HeardSoFar() {
    std::lock_guard<std::mutex> hold(heard_);
    return heard_list_;
  }
  // The sentences heard that begin with prefix ("$PVRQ127").
  std::vector<Heard> HeardBeginning(const std::string& prefix) {
    std::vector<Heard> out;
    for (const Heard& h : HeardSoFar()) {
      if (h.sentence.compare(0, prefix.size(), prefix) == 0) out.push_back(h);
    }
    return out;
  }
  void Forget() {
    std::lock_guard<std::mutex> hold(heard_);
    heard_list_.clear();
  }
  const Port0& Port() const { return port_; }

  // The two checksum digits of a sentence ("" without "*hh").
  static std::string ChecksumOf(const std::string& sentence) {
    const size_t star = sentence.find('*');
    return star == std::string::npos || star + 3 > sentence.size() ? "" : sentence.substr(star + 1, 2);
  }

 private:
  static bool Valid(const std::string& s) {
    const size_t star = s.find('*');
    if (s.empty() || s[0] != '$' || star == std::string::npos || star + 3 > s.size()) return false;
    unsigned char sum = 0;
    for (size_t i = 1; i < star; ++i) sum ^= (unsigned char)s[i];
    char want[3];
    snprintf(want, sizeof want, "%02X", sum);
    return s.compare(star + 1, 2, want) == 0;
  }

  void Take(const std::string& line) {
    const bool ok = Valid(line);
    {
      std::lock_guard<std::mutex> hold(heard_);
      heard_list_.push_back(Heard{line, ok, (unsigned long long)(PLATFORM_u64MonotonicNs() / 1000000ull)});
    }
    if (!ok || !autoAck_.load()) return;
    if (line.compare(0, 8, "$PVRQ126") == 0 || line.compare(0, 8, "$PVRQ127") == 0 ||
        line.compare(0, 8, "$PVRQ128") == 0 || line.compare(0, 8, "$PVRQ129") == 0) {
      Ack(ChecksumOf(line));
    }
  }

  void Run() {
    std::string partial;
    while (!stop_.load()) {
      pollfd p{port_.Fd(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
      char buf[256];
      const ssize_t n = read(port_.Fd(), buf, sizeof buf);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == '\r' || c == '\n') {
          if (!partial.empty()) Take(partial);
          partial.clear();
        } else if (c == '$') {
          partial.assign(1, c);
        } else if (!partial.empty() && partial.size() < 200) {
          partial.push_back(c);
        }
      }
    }
  }

  Port0 port_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> autoAck_{false};
  std::mutex write_;
  std::mutex heard_;
  std::vector<Heard> heard_list_;
};
