// The AIS decoder's targets against gpsdecode (Debian gpsd-clients): a log
// of AIVDM sentences with messages 1, 2, 3, 5 (two sentences), 9, 18, 19 and
// 24 parts A and B, random field values including the not-available ones,
// and the comparison of a target with gpsdecode's raw (-u) report of the
// message that completed it. The decoder scales (0.1 knot, 0.1 degree, 0.1
// metre), turns raw turn rates into degrees per minute and marks
// not-available values invalid, so each value is compared through its raw
// equivalent and each validity flag through the raw value it stands for.
#pragma once

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "source/serial/ais_manager.h"
#include "tests/support/ais_encode.h"

namespace aistest {

// The text of "key": value in one JSON line (strings without quotes);
// "<none>" when the key is absent.
inline std::string Json(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\":";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return "<none>";
  size_t p = at + tag.size();
  if (line[p] == '"') {
    const size_t end = line.find('"', p + 1);
    return line.substr(p + 1, end - p - 1);
  }
  const size_t end = line.find_first_of(",}", p);
  return line.substr(p, end - p);
}
inline long Num(const std::string& line, const std::string& key) { return std::stol(Json(line, key)); }

inline std::string RStrip(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '@')) s.pop_back();
  return s;
}

struct Expect {
  int type;
  int part;  // message 24
  int mmsi;
};

class Gen {
 public:
  explicit Gen(unsigned seed) : rng_(seed) {}
  int In(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return In(1, 100) <= percent; }
  std::string Text(int max) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -./";
    std::string s;
    const int n = In(0, max);
    for (int i = 0; i < n; ++i) s += alphabet[In(0, (int)sizeof alphabet - 2)];
    return s;
  }
  int Lon() { return Chance(10) ? 108600000 : In(-108000000, 108000000); }
  int Lat() { return Chance(10) ? 54600000 : In(-54000000, 54000000); }
  int Sog() { return Chance(10) ? 1023 : In(0, 1022); }
  int Cog() { return Chance(10) ? 3600 : In(0, 3599); }
  int Heading() { return Chance(10) ? 511 : In(0, 359); }

 private:
  std::mt19937 rng_;
};

struct Log {
  std::vector<std::string> sentences;
  std::vector<std::vector<size_t>> completes;  // per sentence: which expectations it completes
  std::vector<Expect> expect;
  void Add(const aistest::Bits& b, int type, int part, int mmsi, int seq, bool emits = true) {
    const auto s = aistest::Sentences(b, seq, seq % 2 ? "A" : "B");
    for (size_t i = 0; i < s.size(); ++i) {
      sentences.push_back(s[i]);
      completes.push_back({});
    }
    if (emits) {
      completes.back().push_back(expect.size());
      expect.push_back({type, part, mmsi});
    } else {
      completes.back().push_back(SIZE_MAX);
    }
  }
};

// vessels vessels, each sending messages 1, 2, 3, 5, and three more (its
// MMSI + 1, + 2, + 3) messages 9, 18 and 19, and 24 A and B.
inline Log MakeLog(int vessels) {
  Gen g(20260501);
  Log log;
  int seq = 0;
  for (int vessel = 0; vessel < vessels; ++vessel) {
    const int mmsi = g.In(201000000, 775999999);
    for (int type : {1, 2, 3}) {
      aistest::PosA p;
      p.type = type, p.mmsi = mmsi, p.status = g.In(0, 15), p.rot = g.In(-128, 127), p.sog = g.Sog();
      p.acc = g.In(0, 1), p.lon = g.Lon(), p.lat = g.Lat(), p.cog = g.Cog(), p.heading = g.Heading();
      p.second = g.In(0, 63);
      log.Add(aistest::Msg123(p), type, 0, mmsi, 0);
    }
    aistest::Static5 v;
    v.mmsi = mmsi, v.imo = g.Chance(10) ? 0 : g.In(1000000, 9999999), v.callsign = g.Text(7), v.name = g.Text(20);
    v.shiptype = g.In(0, 255), v.bow = g.In(0, 511), v.stern = g.In(0, 511), v.port = g.In(0, 63);
    v.starboard = g.In(0, 63), v.month = g.In(0, 12), v.day = g.In(0, 31), v.hour = g.In(0, 24);
    v.minute = g.In(0, 60), v.draught = g.In(0, 255), v.destination = g.Text(20);
    if (g.Chance(20)) v.bow = v.stern = 0;
    seq = (seq + 1) % 10;
    log.Add(aistest::Msg5(v), 5, 0, mmsi, seq);
    aistest::Sar9 s;
    s.mmsi = mmsi + 1, s.alt = g.In(0, 4095), s.sog = g.Sog(), s.acc = g.In(0, 1), s.lon = g.Lon(), s.lat = g.Lat();
    s.cog = g.Cog(), s.second = g.In(0, 63);
    log.Add(aistest::Msg9(s), 9, 0, s.mmsi, 0);
    aistest::PosB b;
    b.type = 18, b.mmsi = mmsi + 2, b.sog = g.Sog(), b.acc = g.In(0, 1), b.lon = g.Lon(), b.lat = g.Lat();
    b.cog = g.Cog(), b.heading = g.Heading(), b.second = g.In(0, 63);
    log.Add(aistest::Msg18_19(b), 18, 0, b.mmsi, 0);
    b.type = 19, b.sog = g.Sog(), b.lon = g.Lon(), b.lat = g.Lat(), b.name = g.Text(20);
    b.shiptype = g.In(0, 255), b.bow = g.In(0, 511), b.stern = g.In(0, 511), b.port = g.In(0, 63);
    b.starboard = g.In(0, 63);
    seq = (seq + 1) % 10;
    log.Add(aistest::Msg18_19(b), 19, 0, b.mmsi, seq);
    // gpsdecode reports part A together with the part B that follows it.
    const int b24 = mmsi + 3;
    log.Add(aistest::Msg24A(b24, g.Text(20)), 24, 0, b24, 0, false);
    log.Add(aistest::Msg24B(b24, 1, g.In(0, 255), g.Text(7), g.In(0, 511), g.In(0, 511), g.In(0, 63), g.In(0, 63)),
            24, 1, b24, 0);
  }
  return log;
}

// Writes the log's sentences, one a line with their '!', to file.
inline bool WriteLog(const Log& log, const std::string& file) {
  std::ofstream out(file);
  for (const std::string& s : log.sentences) out << "!" << s << "\r\n";
  return (bool)out;
}

// gpsdecode's raw (-u) JSON report of a file, a line each.
inline std::vector<std::string> GpsDecodeFile(const std::string& file) {
  std::vector<std::string> lines;
  const std::string command = "gpsdecode -u < " + file;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe != nullptr) {
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) lines.emplace_back(buffer);
    pclose(pipe);
  }
  return lines;
}

inline std::vector<std::string> GpsDecode(const Log& log) {
  char dir[] = "/tmp/tessix-ais-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string file = std::string(dir) + "/ais.log";
  std::vector<std::string> lines;
  if (WriteLog(log, file)) lines = GpsDecodeFile(file);
  std::filesystem::remove_all(dir);
  return lines;
}

// Checks one target against gpsdecode's raw report; returns the differences.
inline std::string Compare(const aisTargetINFO& t, const std::string& j, const Expect& e) {
  std::string diff;
  auto check = [&](bool ok, const char* what) {
    if (!ok) diff += std::string(" ") + what;
  };
  check((long)t.MMSI == Num(j, "mmsi"), "mmsi");
  check(t.LastMsg == Num(j, "type"), "type");
  auto position = [&] {
    const long lon = Num(j, "lon"), lat = Num(j, "lat");
    const bool na = lon == 108600000 || lat == 54600000;
    const bool in = labs(lat) <= 54000000 && labs(lon) <= 108000000;
    check(t.validityFlag[SHIPPOS_FLAG_INDEX] == (!na && in), "position valid");
    if (!na) {
      check(fabs(t.Latitude * 600000 - lat) < 0.01, "lat");
      check(fabs(t.Longitude * 600000 - lon) < 0.01, "lon");
    }
  };
  auto speed = [&](double scale) {
    const long v = Num(j, "speed");
    check(t.validityFlag[SOG_FLAG_INDEX] == (v != 1023), "speed valid");
    if (v != 1023) check(fabs(t.Sog * scale - v) < 1e-6, "speed");
    check(t.PosAccuracy == (Json(j, "accuracy") == "true" ? 1 : 0), "accuracy");
  };
  auto course = [&] {
    const long v = Num(j, "course");
    check(t.validityFlag[COG_FLAG_INDEX] == (v != 3600), "course valid");
    if (v != 3600) check(fabs(t.Cog * 10 - v) < 1e-6, "course");
  };
  auto heading = [&] {
    const long v = Num(j, "heading");
    check(t.validityFlag[TRUEHEAD_FLAG_INDEX] == (v < 360), "heading valid");
    if (v < 360) check((long)t.TrueHeading == v, "heading");
  };
  auto second = [&] {
    const long v = Num(j, "second");
    check(t.validityFlag[UTCSEC_FLAG_INDEX] == (v < 60), "second valid");
    if (v < 60) check(t.TimeStamp_UTCsec == v, "second");
  };
  auto text = [&](const UCHAR* ours, enValFlagIndex flag, const char* key) {
    const std::string theirs = RStrip(Json(j, key));
    check((t.validityFlag[flag] != FALSE) == !Json(j, key).empty(), key);
    if (t.validityFlag[flag]) check(RStrip((const char*)ours) == theirs, key);
  };
  auto typeAndSize = [&] {
    const long type = Num(j, "shiptype");
    check(t.validityFlag[SHIPTYPE_FLAG_INDEX] == (type >= 1 && type <= 99), "shiptype valid");
    if (type >= 1 && type <= 99) check(t.ShipType == type, "shiptype");
    const long a = Num(j, "to_bow"), b = Num(j, "to_stern"), c = Num(j, "to_port"), d = Num(j, "to_starboard");
    const bool valid = (a || b) && (c || d);
    check(t.validityFlag[SHIPDIM_FLAG_INDEX] == valid, "dimensions valid");
    if (valid) {
      check((long)t.ShipDimension.DimBow_A == a && (long)t.ShipDimension.DimStern_B == b &&
                (long)t.ShipDimension.DimPort_C == c && (long)t.ShipDimension.DimStarboard_D == d,
            "dimensions");
    }
  };
  switch (e.type) {
    case 1:
    case 2:
    case 3: {
      check((long)t.NavStatus == Num(j, "status"), "status");
      const long turn = Num(j, "turn");
      // The signed indicator: -128 not available, +-127 a rate not known,
      // else (indicator / 4.733)^2 in its direction.
      const int indicator = (int)(S8)(U8)turn;
      check((t.validityFlag[ROT_FLAG_INDEX] != FALSE) == (indicator != -128), "turn valid");
      if (indicator != -128) {
        const double value = indicator == 127 || indicator == -127 ? AIS_ROT_RATE_UNKNOWN
                                                                   : (indicator / 4.733) * (indicator / 4.733);
        check(fabs(t.Rot.Value - value) < 1e-9 && (t.Rot.Right != FALSE) == (indicator >= 0), "turn");
      }
      speed(10), position(), course(), heading(), second();
      break;
    }
    case 5: {
      const long imo = Num(j, "imo");
      check(t.validityFlag[IMO_FLAG_INDEX] == (imo >= 1), "imo valid");
      if (imo >= 1) check((long)t.IMO == imo, "imo");
      text(t.CallSign, CALLSIGN_FLAG_INDEX, "callsign");
      text(t.Name, NAME_FLAG_INDEX, "shipname");
      text(t.Destination, DEST_FLAG_INDEX, "destination");
      typeAndSize();
      const long draught = Num(j, "draught");
      check(t.validityFlag[DRAUGHT_FLAG_INDEX] == (draught != 0), "draught valid");
      if (draught != 0) check(fabs(t.Draught * 10 - draught) < 1e-6, "draught");
      int mo = 0, dd = 0, hh = 0, mi = 0;
      check(sscanf(Json(j, "eta").c_str(), "%d-%dT%d:%dZ", &mo, &dd, &hh, &mi) == 4, "eta text");
      const bool valid = mo >= 1 && mo <= 12 && dd >= 1 && dd <= 31 && hh <= 23 && mi <= 59;
      check(t.validityFlag[ETA_FLAG_INDEX] == valid, "eta valid");
      if (valid) check(t.Eta.Date == (U32)(dd * 10000 + mo * 100) && t.Eta.Time == (U32)(hh * 10000 + mi * 100), "eta");
      break;
    }
    case 9: {
      const long alt = Num(j, "alt");
      check(t.validityFlag[ALTITUDE_FLAG_INDEX] == (alt < 4095), "alt valid");
      if (alt < 4095) check((long)t.Altitude == alt, "alt");
      speed(1), position(), course(), second();
      break;
    }
    case 18:
    case 19:
      speed(10), position(), course(), heading(), second();
      if (e.type == 19) {
        text(t.Name, NAME_FLAG_INDEX, "shipname");
        typeAndSize();
      }
      break;
    case 24:
      text(t.Name, NAME_FLAG_INDEX, "shipname");
      text(t.CallSign, CALLSIGN_FLAG_INDEX, "callsign");
      typeAndSize();
      break;
  }
  return diff;
}

}  // namespace aistest
