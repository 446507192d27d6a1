// A stand-in for the boat's NMEA 2000 Ethernet gateway: sends the 96-byte
// data-item datagrams of a script's sources to a unit's port 60000, with the
// gateway's heartbeat once a round and, on request, malformed datagrams.
// It sends at a bounded rate and stops by itself.
//
// usage: n2k_gateway [--to ADDR] [--port N] [--script FILE] [--rate N]
//                    [--seconds N] [--malformed EVERY] [--quiet]
//   --to        the unit's address (default 127.0.0.1; a loopback address)
//   --rate      datagrams a second, 1 to 2000 (default 400)
//   --seconds   how long to send, 1 to 3600 (default 60)
//   --malformed every EVERY-th datagram is broken in one of five ways
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "source/nmea2k/n2k_packet.h"

namespace {

// One scripted value: the text of its source, its data id, and a position that sweeps back and
// forth between start and end by step.
struct VALUE {
  std::string text;
  U32 dataId;
  bool isFloat;
  double start, end, step, value;
  int direction;
};

// Reads the script line by line; blank lines and lines whose first word starts with '#' are
// skipped. A value may name only a source defined on an earlier line, and a later source line with
// the same name replaces the text for the values after it. Any malformed line prints its line
// number and makes the whole load fail.
bool bLoad(const std::string& path, std::vector<VALUE>* pValues) {
  std::ifstream in(path);
  if (!in) return false;
  std::map<std::string, std::string> sources;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind) || kind[0] == '#') continue;
    if (kind == "source") {
      std::string name, model, instance, serial;
      if (!(words >> name >> model >> instance >> serial)) {
        fprintf(stderr, "n2k_gateway: %s:%d: source NAME MODEL INSTANCE SERIAL\n", path.c_str(), number);
        return false;
      }
      sources[name] = "GATEWAY\nVQZ," + model + ",Instance " + instance + "\n" + serial;
    } else if (kind == "value") {
      std::string name, type;
      VALUE v{};
      if (!(words >> name >> v.dataId >> type >> v.start >> v.end >> v.step) || sources.count(name) == 0 ||
          v.dataId == 0 || v.dataId >= (U32)DI_MAX) {
        fprintf(stderr, "n2k_gateway: %s:%d: value SOURCE DATA_ID F|U START END STEP\n", path.c_str(), number);
        return false;
      }
      v.text = sources[name];
      // Only "F" selects float; any other type word is sent as an unsigned integer.
      v.isFloat = type == "F";
      v.value = v.start;
      v.direction = 1;
      pValues->push_back(v);
    } else {
      fprintf(stderr, "n2k_gateway: %s:%d: unknown line\n", path.c_str(), number);
      return false;
    }
  }
  return true;
}

// An integer value is truncated toward zero; a float is narrowed and its IEEE bits are sent as
// they are, so 1.0 goes out as 0x3F800000.
U32 u32Bits(const VALUE& v) {
  if (!v.isFloat) return (U32)v.value;
  const float f = (float)v.value;
  U32 bits;
  memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Bounces the value between the smaller and larger of start and end. For start 0, end 10, step 4
// the sent values are 0, 4, 8, 10 (clamped, turning down), 6, 2, 0 (clamped, turning up), 4, and
// so on.
void vStep(VALUE& v) {
  const double lo = v.start < v.end ? v.start : v.end, hi = v.start < v.end ? v.end : v.start;
  v.value += v.step * v.direction;
  if (v.value > hi) {
    v.value = hi;
    v.direction = -1;
  } else if (v.value < lo) {
    v.value = lo;
    v.direction = 1;
  }
}

// Breaks a built datagram in one of five ways; returns its new length.
size_t nBreak(U8* p, unsigned kind) {
  // The broken counter selects the way, so successive broken datagrams cycle through all five. The
  // last two ways recompute the CRC, so they pass the CRC check and carry wrong contents.
  switch (kind % 5) {
    case 0: p[40] ^= 0x55; return N2K_PACKET_SIZE;              // CRC no longer matches
    case 1: return 30;                                           // cut short
    case 2: p[0] ^= 0xFF; return N2K_PACKET_SIZE;               // start tag
    case 3:                                                      // data id 334
      N2K_vPut32(p + 24, 334);
      N2K_vPut16(p + 4, N2K_u16Crc(p, N2K_PACKET_SIZE));
      return N2K_PACKET_SIZE;
    default:                                                     // len 85
      N2K_vPut16(p + 6, 85);
      N2K_vPut16(p + 4, N2K_u16Crc(p, N2K_PACKET_SIZE));
      return N2K_PACKET_SIZE;
  }
}

// The whole text must be a decimal number in lo to hi; "12x" and "" are both rejected. Any failure
// ends the program with status 1.
long lArg(const char* text, long lo, long hi, const char* name) {
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) {
    fprintf(stderr, "n2k_gateway: %s must be %ld to %ld\n", name, lo, hi);
    exit(1);
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  std::string to = "127.0.0.1";
  std::string script = std::string(TESSIX_SOURCE_DIR) + "/tools/n2kgateway/gateway.script";
  long port = N2K_UDP_PORT, rate = 400, seconds = 60, malformed = 0;
  bool quiet = false;
  // Every option except --quiet takes the following argument as its value.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--quiet") {
      quiet = true;
      continue;
    }
    if (next == nullptr) {
      fprintf(stderr, "n2k_gateway: %s needs a value\n", a.c_str());
      return 1;
    }
    ++i;
    if (a == "--to") to = next;
    else if (a == "--port") port = lArg(next, 1, 65535, "--port");
    else if (a == "--script") script = next;
    else if (a == "--rate") rate = lArg(next, 1, 2000, "--rate");
    else if (a == "--seconds") seconds = lArg(next, 1, 3600, "--seconds");
    else if (a == "--malformed") malformed = lArg(next, 1, 1000000, "--malformed");
    else {
      fprintf(stderr, "n2k_gateway: unknown option %s\n", a.c_str());
      return 1;
    }
  }
  sockaddr_in dest{};
  dest.sin_family = AF_INET;
  dest.sin_port = htons((U16)port);
  // Only 127.x.x.x is accepted. The check reads the top byte of the address in host order.
  if (inet_pton(AF_INET, to.c_str(), &dest.sin_addr) != 1 || (ntohl(dest.sin_addr.s_addr) >> 24) != 127) {
    fprintf(stderr, "n2k_gateway: %s is no loopback address\n", to.c_str());
    return 1;
  }
  std::vector<VALUE> values;
  // A script that loads but defines no values is also refused.
  if (!bLoad(script, &values) || values.empty()) {
    fprintf(stderr, "n2k_gateway: no values from %s\n", script.c_str());
    return 1;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    perror("n2k_gateway: socket");
    return 1;
  }
  // At the maximum of 2000 a second for 3600 s this is 7,200,000 datagrams. At the default rate of
  // 400 the gap is 2,500,000 ns.
  const long total = rate * seconds;
  const long gapNs = 1000000000L / rate;
  timespec next{};
  // Deadlines are absolute on the monotonic clock, so sleep overshoot does not accumulate. After a
  // stall, deadlines already past return at once and the lost datagrams go out in a burst.
  clock_gettime(CLOCK_MONOTONIC, &next);
  U32 sequence = 0;
  long sent = 0, broken = 0;
  size_t at = 0;
  while (sent < total) {
    U8 p[N2K_PACKET_SIZE];
    size_t length = N2K_PACKET_SIZE;
    // With three values a round is four datagrams: the three values, then the heartbeat. The
    // heartbeat also advances the sequence.
    if (at == values.size()) {  // the heartbeat closes each round
      N2K_vBuild(p, DI_MAX, 0, 0xAA55A55Au, "GATEWAY\nVQZ,GW2000,Instance 0\n2011020000", sequence);
      at = 0;
    } else {
      VALUE& v = values[at++];
      N2K_vBuild(p, v.dataId, v.isFloat ? 28 : 30, u32Bits(v), v.text.c_str(), sequence);
      // Stepping after building makes the first datagram of each value carry its start.
      vStep(v);
    }
    ++sequence;
    // The sequence is incremented first, so with --malformed 10 the 10th, 20th and so on are
    // broken.
    if (malformed > 0 && sequence % malformed == 0) length = nBreak(p, (unsigned)broken++);
    (void)sendto(fd, p, length, 0, (const sockaddr*)&dest, sizeof dest);
    ++sent;
    next.tv_nsec += gapNs;
    // Keeps tv_nsec below one second, as clock_nanosleep requires. A gap is at most one second, so
    // this adds at most one second.
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  close(fd);
  if (!quiet) printf("n2k_gateway: %ld datagrams to %s:%ld, %ld malformed\n", sent, to.c_str(), port, broken);
  return 0;
}
