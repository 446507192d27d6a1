// Builds AIS payloads and AIVDM sentences field by field (6-bit armouring,
// ITU-R M.1371 bit order) for the tests, the fuzzer seeds and benchmarks.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace aistest {

class Bits {
 public:
  Bits& u(uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) bits_.push_back((value >> i) & 1u);
    return *this;
  }
  Bits& s(int64_t value, int width) { return u((uint64_t)value & ((1ull << width) - 1), width); }
  // Text of at most n characters, padded with '@' (value 0).
  Bits& text(const std::string& t, int n) {
    for (int i = 0; i < n; ++i) {
      const char c = i < (int)t.size() ? t[i] : '@';
      u((unsigned)(c >= 64 ? c - 64 : c) & 63u, 6);
    }
    return *this;
  }
  size_t size() const { return bits_.size(); }
  // The armoured payload; *fill gets the pad bits of the last character.
  std::string payload(int* fill = nullptr) const {
    std::string out;
    const size_t chars = (bits_.size() + 5) / 6;
    for (size_t c = 0; c < chars; ++c) {
      unsigned v = 0;
      for (size_t b = 0; b < 6; ++b) {
        const size_t i = c * 6 + b;
        v = (v << 1) | (i < bits_.size() ? bits_[i] : 0u);
      }
      out += (char)(v < 40 ? v + 48 : v + 56);
    }
    if (fill != nullptr) *fill = (int)(chars * 6 - bits_.size());
    return out;
  }

 private:
  std::vector<unsigned> bits_;
};

// "AIVDM,..." with its checksum, without '!' (as the NMEA receiver hands it on).
inline std::string Sentence(int count, int number, const std::string& seq, const std::string& channel,
                            const std::string& payload, int fill, const char* talker = "AIVDM") {
  char head[64];
  snprintf(head, sizeof head, "%s,%d,%d,%s,%s,", talker, count, number, seq.c_str(), channel.c_str());
  std::string body = head + payload + "," + std::to_string(fill);
  unsigned sum = 0;
  for (char c : body) sum ^= (unsigned char)c;
  char tail[8];
  snprintf(tail, sizeof tail, "*%02X", sum);
  return body + tail;
}

// The sentences of one payload, split into fragments of at most 60 characters.
inline std::vector<std::string> Sentences(const Bits& bits, int seq, const std::string& channel = "A") {
  int fill = 0;
  const std::string payload = bits.payload(&fill);
  const int count = (int)((payload.size() + 59) / 60);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    out.push_back(Sentence(count, i + 1, count > 1 ? std::to_string(seq) : "", channel,
                           payload.substr((size_t)i * 60, 60), last ? fill : 0));
  }
  return out;
}

// Field values of the message kinds (raw, as transmitted).
struct PosA {
  int type = 1, mmsi = 0, status = 0, rot = 0, sog = 0, acc = 0, lon = 0, lat = 0, cog = 0, heading = 0, second = 0;
};
inline Bits Msg123(const PosA& p) {
  Bits b;
  b.u(p.type, 6).u(0, 2).u(p.mmsi, 30).u(p.status, 4).s(p.rot, 8).u(p.sog, 10).u(p.acc, 1).s(p.lon, 28).s(p.lat, 27);
  b.u(p.cog, 12).u(p.heading, 9).u(p.second, 6).u(0, 2).u(0, 3).u(0, 1).u(0, 19);
  return b;
}
struct Static5 {
  int mmsi = 0, imo = 0;
  std::string callsign, name;
  int shiptype = 0, bow = 0, stern = 0, port = 0, starboard = 0, month = 0, day = 0, hour = 24, minute = 60,
      draught = 0;
  std::string destination;
};
inline Bits Msg5(const Static5& v) {
  Bits b;
  b.u(5, 6).u(0, 2).u(v.mmsi, 30).u(0, 2).u(v.imo, 30).text(v.callsign, 7).text(v.name, 20).u(v.shiptype, 8);
  b.u(v.bow, 9).u(v.stern, 9).u(v.port, 6).u(v.starboard, 6).u(1, 4);
  b.u(v.month, 4).u(v.day, 5).u(v.hour, 5).u(v.minute, 6).u(v.draught, 8).text(v.destination, 20).u(0, 1).u(0, 1);
  return b;
}
struct Sar9 {
  int mmsi = 0, alt = 0, sog = 0, acc = 0, lon = 0, lat = 0, cog = 0, second = 0;
};
inline Bits Msg9(const Sar9& v) {
  Bits b;
  b.u(9, 6).u(0, 2).u(v.mmsi, 30).u(v.alt, 12).u(v.sog, 10).u(v.acc, 1).s(v.lon, 28).s(v.lat, 27).u(v.cog, 12);
  b.u(v.second, 6).u(0, 8).u(0, 1).u(0, 3).u(0, 1).u(0, 1).u(0, 20);
  return b;
}
struct PosB {
  int type = 18, mmsi = 0, sog = 0, acc = 0, lon = 0, lat = 0, cog = 0, heading = 0, second = 0;
  std::string name;
  int shiptype = 0, bow = 0, stern = 0, port = 0, starboard = 0;
};
inline Bits Msg18_19(const PosB& v) {
  Bits b;
  b.u(v.type, 6).u(0, 2).u(v.mmsi, 30).u(0, 8).u(v.sog, 10).u(v.acc, 1).s(v.lon, 28).s(v.lat, 27).u(v.cog, 12);
  b.u(v.heading, 9).u(v.second, 6);
  if (v.type == 18) {
    b.u(0, 2).u(0, 1).u(0, 1).u(0, 1).u(0, 1).u(0, 1).u(0, 1).u(0, 1).u(0, 20);
  } else {
    b.u(0, 4).text(v.name, 20).u(v.shiptype, 8).u(v.bow, 9).u(v.stern, 9).u(v.port, 6).u(v.starboard, 6);
    b.u(1, 4).u(0, 1).u(0, 1).u(0, 1).u(0, 4);
  }
  return b;
}
inline Bits Msg24A(int mmsi, const std::string& name) {
  Bits b;
  b.u(24, 6).u(0, 2).u(mmsi, 30).u(0, 2).text(name, 20).u(0, 8);
  return b;
}
inline Bits Msg24B(int mmsi, int part, int shiptype, const std::string& callsign, int bow, int stern, int port,
                   int starboard) {
  Bits b;
  b.u(24, 6).u(0, 2).u(mmsi, 30).u(part, 2).u(shiptype, 8).text("ABC", 3).u(0, 4).u(0, 20).text(callsign, 7);
  b.u(bow, 9).u(stern, 9).u(port, 6).u(starboard, 6).u(0, 6);
  return b;
}

}  // namespace aistest
