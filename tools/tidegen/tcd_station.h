// Real tide and current stations of Debian's xtide-data, read through
// libtcd, written as card stations (port-services tables 13 and 14): the
// station's constituents mapped to the tide library's 133-entry table by
// speed (those that match none dropped), its datum, units and meridian.
#pragma once

#include <tcd.h>

#include <cmath>
#include <string>
#include <vector>

#include "source/tides/tc_constituents.h"
#include "tools/chartcard/tide_stations.h"

namespace tidegen {

// The table index of a speed in degrees per hour, or -1.
inline int TableIndex(double speed) {
  for (int i = 0; i < TC_CONSTITUENTS; ++i) {
    const CONSTITUENT& c = constituent_table[i];
    if (c.P > 1 && std::fabs(360.0 * 3600.0 * std::ldexp(1.0, (int)c.s) / c.P - speed) < 2e-6) return i;
  }
  return -1;
}

// The station's meridian in minutes east of UTC (libtcd's ±HHMM).
inline int16_t MeridianMinutes(const TIDE_RECORD& r) {
  return (int16_t)((r.zone_offset / 100) * 60 + r.zone_offset % 100);
}

// The card station of a reference station of the open file: a tide station
// in feet or metres, or a reversing current (squared speeds for knots^2).
inline chartcard::TideStations::Station CardStation(const TIDE_RECORD& r) {
  using chartcard::TideStations;
  std::vector<TideStations::Pair> pairs;
  for (int c = 0; c < (int)get_tide_db_header().constituents; ++c) {
    if (r.amplitude[c] == 0) continue;
    const int i = TableIndex(get_speed(c));
    if (i < 0) continue;
    if ((int)pairs.size() <= i) pairs.resize((size_t)i + 1, {0.0f, 0.0f});
    pairs[(size_t)i] = {(float)r.amplitude[c], (float)r.epoch[c]};
  }
  const std::string units = get_level_units(r.level_units);
  if (units.rfind("knots", 0) == 0) {
    return {(uint16_t)(units == "knots^2" ? 0x02 : 0x00),
            TideStations::HarmonicCurrent(MeridianMinutes(r), (float)r.max_direction, (float)r.min_direction,
                                          (float)r.datum_offset, pairs)};
  }
  return {(uint16_t)(units == "feet" ? 0x01 : 0x00),
          TideStations::HarmonicTide(MeridianMinutes(r), (float)r.datum_offset, pairs)};
}

}  // namespace tidegen
