// Tide and current stations of a port-services database (tables 13 and
// 14): station records {data kind, block offset} and data blocks {the
// reference's table, the reference's data reference, length, bytes} in
// every layout the tide code reads: harmonic tide and current stations
// (reversing and rotary, plain and squared speeds), their secondary
// stations, and Admiralty standard ports (fixed and seasonal constants),
// secondary ports and currents. Card numbers are IEEE singles, little-endian;
// a NaN is written as the all-ones pattern a reader takes as missing.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/chartcard/port_services.h"

namespace chartcard {

struct TideStations {
  static constexpr float kMissing = NAN;

  static Bytes& F32(Bytes& b, float v) {
    uint32_t bits = 0xFFFFFFFFu;
    if (!std::isnan(v)) std::memcpy(&bits, &v, 4);
    return b.u32(bits);
  }
  static Bytes& Floats(Bytes& b, const std::vector<float>& v) {
    for (float x : v) F32(b, x);
    return b;
  }
  // The first 16 bytes of most blocks: a word not used, the meridian
  // (minutes east of UTC), and 12 bytes the layout gives.
  static Bytes Head(int16_t meridian) {
    Bytes b;
    b.u16(0).u16((uint16_t)meridian);
    return b;
  }
  static void PadTo(Bytes& b, size_t n) {
    while (b.size() < n) b.u8(0);
  }

  struct Pair {
    float amplitude, phase;  // card units, degrees
  };

  // Harmonic tide station: levels at 16, datum at 32, pairs from 36.
  static std::vector<uint8_t> HarmonicTide(int16_t meridian, float datum, const std::vector<Pair>& pairs,
                                           const std::vector<float>& levels = {1, 2, 3, 4}) {
    Bytes b = Head(meridian);
    PadTo(b, 16);
    Floats(b, levels);
    F32(b, datum);
    for (const Pair& p : pairs) F32(F32(b, p.amplitude), p.phase);
    return b.data();
  }
  // Harmonic secondary tide station (28 bytes).
  static std::vector<uint8_t> SecondaryTide(int16_t meridian, float hwTime, float hwRatio, float hwDiff, float lwTime,
                                            float lwRatio, float lwDiff) {
    Bytes b = Head(meridian);
    Floats(b, {hwTime, hwRatio, hwDiff, lwTime, lwRatio, lwDiff});
    return b.data();
  }
  // Harmonic current station: flood direction at 20, ebb at 36, datum at
  // 40, pairs from 44; a rotary station adds the second component's datum
  // and pairs.
  static std::vector<uint8_t> HarmonicCurrent(int16_t meridian, float flood, float ebb, float datum,
                                              const std::vector<Pair>& pairs, const float* pDatumB = nullptr,
                                              const std::vector<Pair>& pairsB = {}) {
    Bytes b = Head(meridian);
    PadTo(b, 20);
    F32(b, flood);
    PadTo(b, 36);
    F32(b, ebb);
    F32(b, datum);
    for (const Pair& p : pairs) F32(F32(b, p.amplitude), p.phase);
    if (pDatumB != nullptr) {
      F32(b, *pDatumB);
      for (const Pair& p : pairsB) F32(F32(b, p.amplitude), p.phase);
    }
    return b.data();
  }
  // Harmonic secondary current station: time differences (first slack,
  // flood, second slack, ebb; minutes) and speed ratios (flood, ebb), then
  // with directions (64 bytes) flood at 44 and ebb at 60.
  static std::vector<uint8_t> SecondaryCurrent(int16_t meridian, const std::vector<float>& times, float floodRatio,
                                               float ebbRatio, bool directions = false, float flood = 0,
                                               float ebb = 0) {
    Bytes b = Head(meridian);
    Floats(b, times);
    F32(F32(b, floodRatio), ebbRatio);
    if (directions) {
      PadTo(b, 44);
      F32(b, flood);
      PadTo(b, 60);
      F32(b, ebb);
    }
    return b.data();
  }
  // Admiralty standard port with fixed constants: levels MHWS, MHWN, MLWN,
  // MLWS at 16; mean level and the phases and amplitudes at 32; with
  // seasonal changes (twelve) at 84.
  static std::vector<uint8_t> AdmiraltyFixed(int16_t meridian, const std::vector<float>& levels,
                                             const std::vector<float>& constants,
                                             const std::vector<float>& seasonal = {}) {
    Bytes b = Head(meridian);
    PadTo(b, 16);
    Floats(b, levels);
    Floats(b, constants);
    Floats(b, seasonal);
    return b.data();
  }
  // Admiralty port with seasonal constants: each parameter a count byte
  // and its values (13 or 14 parameters).
  static std::vector<uint8_t> AdmiraltySeasonal(int16_t meridian, const std::vector<float>& levels,
                                                const std::vector<std::vector<float>>& parameters) {
    Bytes b = Head(meridian);
    PadTo(b, 16);
    Floats(b, levels);
    for (const std::vector<float>& p : parameters) Floats(b.u8((uint32_t)p.size()), p);
    return b.data();
  }
  // Admiralty secondary port: four {standard-port time, difference} pairs
  // (minutes) at 16, height differences at 48, seasonal changes at 64.
  static std::vector<uint8_t> AdmiraltySecondary(int16_t meridian, const std::vector<float>& times,
                                                 const std::vector<float>& heightDiffs,
                                                 const std::vector<float>& seasonal = {}) {
    Bytes b = Head(meridian);
    PadTo(b, 16);
    Floats(b, times);
    Floats(b, heightDiffs);
    Floats(b, seasonal);
    return b.data();
  }
  // Admiralty current: the word at 2, then thirteen rows {hour, first
  // direction, first rate, second direction, second rate} from 8.
  struct Row {
    int8_t hour;
    int16_t firstDirection;
    float firstRate;
    int16_t secondDirection;
    float secondRate;
  };
  static std::vector<uint8_t> AdmiraltyCurrent(int16_t word, const std::vector<Row>& rows) {
    Bytes b = Head(word);
    PadTo(b, 8);
    for (const Row& r : rows) {
      b.u8((uint8_t)r.hour).u16((uint16_t)r.firstDirection);
      F32(b, r.firstRate);
      b.u16((uint16_t)r.secondDirection);
      F32(b, r.secondRate);
    }
    return b.data();
  }

  // One station of a table: its data kind, its reference station (the
  // table type and the 0-based station of that table; -1 for none) and its
  // block.
  struct Station {
    uint16_t kind;
    std::vector<uint8_t> data;
    uint16_t refTable = 0;
    int refStation = -1;
  };
  // The data reference of station i of a table.
  static uint32_t Reference(int i) { return 12 + 6 * (uint32_t)i; }

  static PortDb::Raw Table(uint16_t type, const std::vector<Station>& stations) {
    Bytes records, blocks;
    const uint32_t first = 12 + 6 * (uint32_t)stations.size();
    for (const Station& s : stations) {
      records.u16(s.kind).u32(first + (uint32_t)blocks.size());
      blocks.u16(s.refTable).u32(s.refStation < 0 ? 0 : Reference(s.refStation)).u16((uint32_t)s.data.size());
      blocks.raw(s.data);
    }
    return {type, 6, (uint16_t)stations.size(), records.raw(blocks.data())};
  }

  // A database of tide stations (table 13, item tideItem) and current
  // stations (table 14, item currentItem) with the common tide data (entry
  // 0: first year, number of epochs, most constituents).
  static PortDb Db(const std::vector<Station>& tides, const std::vector<Station>& currents,
                   uint16_t tideItem = 5, uint16_t currentItem = 6) {
    PortDb db;
    db.languages = {{1, "English", {"Tides", "Currents"}}};
    db.items = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 2, 0}};
    PortDb::Site s;
    s.name = "Station";
    s.kind = 17;
    db.sites.push_back(s);
    db.extra.push_back({11, 4, 2, Bytes().u16(13).u16(tideItem).u16(14).u16(currentItem)});
    db.extra.push_back({12, 8, 1, Bytes().u16(0).u16(12).u32(20).u32(2000).u32(52).u32(133)});
    db.extra.push_back(Table(13, tides));
    db.extra.push_back(Table(14, currents));
    return db;
  }
};

}  // namespace chartcard
