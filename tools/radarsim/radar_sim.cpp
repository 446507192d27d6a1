// A stand-in for the radar antenna on this machine: it listens on UDP
// (default 127.0.0.2:10001, where the host layer sends the unit's antenna
// broadcasts when TESSIX_RADAR_ANTENNA names it), writes every command frame
// it receives to its log as "CMD xx xx ..", and answers as the antenna
// does: warm-up counts and then warm-up complete, heartbeat and status
// answers, its model code, transmitting or stopped, tuning finished, auto
// tune done, sector reports, address answers and error letters. While it
// transmits it streams sweep packets (4 sweeps of 512 four-bit samples a
// packet, 1024 sweeps a turn) of a fixed scene: a ring at sample 300 and a
// target at sweep 128 (45 degrees), sample 200.
//
// Usage: radar_sim [--bind ADDR] [--port N] [--unit ADDR] [--warmup S]
//                  [--model N] [--log FILE] [--no-tune-done] [--error C]
//                  [--hostile] [--silent-after S] [--turn-ms N] [--warmup-on-contact]
// Answers go to the sender of the last command (or --unit before any).
// --hostile mixes short, truncated and oversized packets into the stream;
// --silent-after stops answering after S seconds; --warmup-on-contact starts
// the warm-up at the unit's first command instead of at the start; SIGINT or SIGTERM ends it.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/radarsim/radar_scene.h"

namespace {

volatile sig_atomic_t s_stop = 0;
void OnSignal(int) { s_stop = 1; }

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct Sim {
  int fd = -1;
  sockaddr_in unit{};
  bool unitKnown = false;
  FILE* log = stdout;
  int warmup = 30;
  int model = 10;
  bool tuneDone = true;
  bool hostile = false;
  std::string errors;
  double silentAfter = -1;
  double turnMs = 2560;
  double start = 0;
  bool warmed = false;
  bool onContact = false;
  bool contacted = false;
  bool warmAcked = false;
  bool transmitting = false;
  double tuneDoneAt = -1;
  unsigned position = 0;
  unsigned packets = 0;

  bool Silent() const { return silentAfter >= 0 && Now() - start > silentAfter; }

  void Send(const std::vector<unsigned char>& bytes) {
    if (!unitKnown || Silent()) return;
    (void)sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&unit), sizeof unit);
  }
  void Reply(unsigned char lead, unsigned char cmd, std::vector<unsigned char> param) {
    std::vector<unsigned char> b{lead, cmd};
    b.insert(b.end(), param.begin(), param.end());
    b.push_back(0x0D);
    Send(b);
  }

  void Status() {
    std::vector<unsigned char> b(68, 0);
    b[0] = '#';
    b[1] = 0x9A;
    b[2] = (warmed ? 1 : 0) | (transmitting ? 2 : 0);
    b[67] = 0x0D;
    Send(b);
  }

  void Command(const unsigned char* d, size_t n, const sockaddr_in& from) {
    if (onContact && !contacted) start = Now();
    contacted = true;
    unit = from;
    unitKnown = true;
    fprintf(log, "CMD");
    for (size_t i = 0; i < n; ++i) fprintf(log, " %02X", d[i]);
    fprintf(log, "\n");
    fflush(log);
    if (n < 3) return;
    const unsigned char lead = d[0];
    const unsigned char cmd = d[1];
    const unsigned char p = d[2];
    if (lead == '#' && cmd == 0x61 && p == 0x11) warmAcked = true;
    if (lead == '#') return;
    switch (cmd) {
      case 0xAB:
        // A transmitting antenna answers with its sweeps alone.
        if (warmed && !transmitting) Reply('#', 0xAB, {});
        break;
      case 0x9A:
        Status();
        break;
      case 0x72:
        Reply('#', 0x72, {(unsigned char)model});
        break;
      case 0x74:
        transmitting = p == 0x11;
        Reply('#', 0x74, {p});
        break;
      case 0x41:
        if (lead == '$' && p == 0x22) Reply('#', 0x41, {0x22});
        break;
      case 0x4D:
        tuneDoneAt = tuneDone ? Now() + 2.0 : -1;
        break;
      case 0x9C:
        if (n >= 7) Reply('#', 0x9C, {d[2], d[3], d[4], d[5]});
        break;
      case 0xA9:
        Reply('#', 0xA9, {192, 168, 0, 1});
        break;
      case 0xFD:
        Reply('#', 0xFD, {255, 255, 0, 0});
        break;
      default:
        break;
    }
  }

  void Sweep() {
    std::vector<unsigned char> b(44 + 4 * 256, 0);
    b[0] = '{';
    b[37] = 4;
    b[38] = 512 & 0xFF;
    b[39] = 512 >> 8;
    b[40] = 1024 & 0xFF;
    b[41] = 1024 >> 8;
    b[42] = position & 0xFF;
    b[43] = position >> 8;
    for (unsigned k = 0; k < 4; ++k) {
      for (unsigned i = 0; i < 256; ++i) {
        b[44 + k * 256 + i] = (unsigned char)(RADARSIM_uLevel(position + k, 2 * i) << 4 | RADARSIM_uLevel(position + k, 2 * i + 1));
      }
    }
    ++packets;
    if (hostile && packets % 7 == 0) {
      std::vector<unsigned char> shortOne(b.begin(), b.begin() + 30);
      Send(shortOne);
      std::vector<unsigned char> cut(b.begin(), b.begin() + 600);
      Send(cut);
      std::vector<unsigned char> big = b;
      big[37] = 8;
      big[38] = 0x00;
      big[39] = 0x04;  // 1024 samples a sweep, more than received
      Send(big);
    }
    Send(b);
    position = (position + 4) % 1024;
  }

  void Run() {
    start = Now();
    double nextSecond = start;
    double nextPacket = start;
    const double packetGap = turnMs / 1000.0 / 256.0;
    while (!s_stop) {
      const double now = Now();
      if (onContact && !contacted) nextSecond = now + 0.05;
      if (now >= nextSecond) {
        nextSecond += 1.0;
        const int left = warmup - (int)(now - start);
        if (left > 0) {
          // 0x11 means complete and 0xA5 is ignored: those counts are never sent.
          unsigned char count = (unsigned char)(left > 255 ? 255 : left);
          if (count == 0x11 || count == 0xA5) ++count;
          Reply('$', 0x61, {count});
        } else {
          if (!warmed) {
            warmed = true;
            fprintf(log, "WARMED\n");
            fflush(log);
          }
          if (!warmAcked) Reply('$', 0x61, {0x11});
          if (warmAcked && !errors.empty()) {
            for (char c : errors) Reply('$', 0x65, {(unsigned char)c});
            errors.clear();
          }
        }
      }
      if (tuneDoneAt >= 0 && now >= tuneDoneAt) {
        tuneDoneAt = -1;
        Reply('$', 0x41, {'3'});
      }
      if (transmitting && now >= nextPacket) {
        Sweep();
        nextPacket += packetGap;
        if (nextPacket < now) nextPacket = now + packetGap;
      }
      pollfd p{fd, POLLIN, 0};
      const double wait = transmitting ? nextPacket - Now() : 0.05;
      const int ms = wait <= 0 ? 0 : (int)(wait * 1000) + 1;
      if (poll(&p, 1, ms > 50 ? 50 : ms) > 0) {
        unsigned char buf[4096];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n > 0) Command(buf, (size_t)n, from);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  Sim sim;
  std::string bind = "127.0.0.2";
  int port = 10001;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        fprintf(stderr, "radar_sim: %s needs a value\n", a.c_str());
        exit(1);
      }
      return argv[++i];
    };
    if (a == "--bind") {
      bind = next();
    } else if (a == "--port") {
      port = atoi(next());
    } else if (a == "--unit") {
      sim.unit.sin_family = AF_INET;
      sim.unit.sin_port = htons(10001);
      if (inet_pton(AF_INET, next(), &sim.unit.sin_addr) == 1) sim.unitKnown = true;
    } else if (a == "--warmup") {
      sim.warmup = atoi(next());
    } else if (a == "--model") {
      sim.model = atoi(next());
    } else if (a == "--log") {
      sim.log = fopen(next(), "w");
      if (sim.log == nullptr) return 1;
    } else if (a == "--no-tune-done") {
      sim.tuneDone = false;
    } else if (a == "--error") {
      sim.errors += next();
    } else if (a == "--warmup-on-contact") {
      sim.onContact = true;
    } else if (a == "--hostile") {
      sim.hostile = true;
    } else if (a == "--silent-after") {
      sim.silentAfter = atof(next());
    } else if (a == "--turn-ms") {
      sim.turnMs = atof(next());
    } else {
      fprintf(stderr, "radar_sim: unknown option %s\n", a.c_str());
      return 1;
    }
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  sim.fd = socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  setsockopt(sim.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  if (inet_pton(AF_INET, bind.c_str(), &sa.sin_addr) != 1 ||
      ::bind(sim.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    fprintf(stderr, "radar_sim: cannot listen on %s:%d: %s\n", bind.c_str(), port, strerror(errno));
    return 1;
  }
  fprintf(sim.log, "LISTENING %s:%d\n", bind.c_str(), port);
  fflush(sim.log);
  sim.Run();
  return 0;
}
