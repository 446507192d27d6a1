// A real tide station of Debian's xtide-data, read through libtcd, as the
// tide engines see it (its constituents mapped to the library's table by
// speed, those that match none dropped) and as a plain double-precision
// harmonic sum of the same constituents with libtcd's yearly node factors
// and equilibrium arguments.
#pragma once

#include "source/tides/tc_noaa_current.h"

#include <tcd.h>

#include "tools/tidegen/tcd_station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace tidetest {

inline const char* tide_file() { return "/usr/share/xtide/harmonics-dwf-20191229-free.tcd"; }

// Library seconds of a UTC date.
inline U32 library_time(int year, int month, int day, int hour = 0, int minute = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return (U32)(timegm(&tm) - 946684800);
}

inline int year_of(U32 t) {
  std::time_t u = (std::time_t)t + 946684800;
  std::tm tm{};
  gmtime_r(&u, &tm);
  return tm.tm_year + 1900;
}

// The table index of a speed in degrees per hour, or -1.
inline int table_index(double speed) { return tidegen::TableIndex(speed); }

struct Station {
  Station() = default;
  Station(const Station&) = delete;  // the records point into it
  Station& operator=(const Station&) = delete;
  std::string name;
  double scale = 1000;  // card units to thousandths
  double datum = 0;     // card units
  struct Term {
    int tcd;  // libtcd's constituent
    double amplitude, epoch;
  };
  std::vector<Term> terms;
  std::vector<tide_component> components;
  TC_HARMONIC_STATION harmonic{};
  TC_CURRENT_STATION current{};  // for a current station (speeds in knots)
  S32 start_year = 0;
  TIDE_RECORD record{};

  // Opens the file and reads the named reference station.
  bool load(const char* name) {
    if (!open_tide_db((NV_CHAR*)tide_file())) return false;
    start_year = get_tide_db_header().start_year;
    NV_INT32 n = find_station((NV_CHAR*)name);
    TIDE_RECORD r;
    if (n < 0 || read_tide_record(n, &r) < 0) return false;
    this->name = name;
    record = r;
    std::string units = get_level_units(r.level_units);
    scale = units == "feet" ? 304.8 : 1000.0;
    datum = r.datum_offset;
    for (int c = 0; c < (int)get_tide_db_header().constituents; ++c) {
      if (r.amplitude[c] == 0) continue;
      int i = table_index(get_speed(c));
      if (i < 0) continue;
      terms.push_back({c, r.amplitude[c], r.epoch[c]});
      components.push_back({tc_ToFixed(r.epoch[c] / 360.0), (U16)(r.amplitude[c] * scale), (U16)i});
    }
    // The station's phases are those of its meridian's clock.
    harmonic = {(S16)(datum * scale), (S32)components.size(), components.data(),
                (r.zone_offset / 100) * 3600 + (r.zone_offset % 100) * 60, 0};
    current = {harmonic, (U16)(r.max_direction * 60), (U16)(r.min_direction * 60), 0};
    return units != "knots^2";
  }

  // The height (or speed) in thousandths at library time t of the station's
  // clock, and its rate per second.
  double height(U32 t, double* pRate = nullptr) const {
    int year = year_of(t);
    double since = (double)t - library_time(year, 1, 1);
    double h = datum, rate = 0;
    for (const Term& k : terms) {
      double w = get_speed(k.tcd) / 3600.0;
      double f = get_node_factor(k.tcd, year - start_year);
      double a = (w * since + get_equilibrium(k.tcd, year - start_year) - k.epoch) * M_PI / 180.0;
      h += k.amplitude * f * std::cos(a);
      rate -= k.amplitude * f * std::sin(a) * w * M_PI / 180.0;
    }
    if (pRate) *pRate = rate * scale;
    return h * scale;
  }

  // The next extreme of the double-precision sum after t: type 0 high, 1
  // low; its time to the second.
  void next_extreme(U32 t, U32* pType, U32* pTime) const {
    double r0;
    height(t, &r0);
    for (U32 s = t + 60;; s += 60) {
      double r1;
      height(s, &r1);
      if ((r0 > 0) != (r1 > 0)) {
        U32 lo = s - 60, hi = s;
        while (hi - lo > 1) {
          U32 mid = (lo + hi) / 2;
          double rm;
          height(mid, &rm);
          ((rm > 0) == (r0 > 0) ? lo : hi) = mid;
        }
        *pType = r0 > 0 ? 0 : 1;
        *pTime = lo;
        return;
      }
    }
  }

  // The next maximum (0 flood, 1 ebb) or slack (2 before flood, 3 before
  // ebb) of a current after t, to the second.
  void next_current_event(U32 t, U32* pType, U32* pTime) const {
    double r0, w0 = height(t, &r0);
    for (U32 s = t + 60;; s += 60) {
      double r1, w1 = height(s, &r1);
      bool slack = (w0 > 0) != (w1 > 0), extreme = (r0 > 0) != (r1 > 0);
      if (slack || extreme) {
        U32 lo = s - 60, hi = s;
        while (hi - lo > 1) {
          U32 mid = (lo + hi) / 2;
          double rm, wm = height(mid, &rm);
          bool same = slack ? (wm > 0) == (w0 > 0) : (rm > 0) == (r0 > 0);
          (same ? lo : hi) = mid;
        }
        *pType = slack ? (w0 > 0 ? 3 : 2) : (r0 > 0 ? 0 : 1);
        *pTime = lo;
        return;
      }
      w0 = w1;
      r0 = r1;
    }
  }
};

// The largest difference between an engine's values every 15 minutes and
// the double-precision sum, over one day of every other year from 2000 to
// 2050 (days spread over the months); array(day, values) fills 96 values
// and returns the engine's status (any failure gives infinity).
template <class Array>
double worst_day_difference(const Station& s, Array array) {
  double worst = 0;
  for (int year = 2000; year <= 2050; year += 2) {
    U32 day = library_time(year, 1 + (year * 7) % 12, 1 + (year * 11) % 28);
    S32 values[96];
    if (array(day, values) != TC_OK) return INFINITY;
    for (int k = 0; k < 96; ++k) worst = std::max(worst, std::fabs(values[k] - s.height(day + 900 * k)));
  }
  return worst;
}

// A test suite on one station of the file, loaded once.
template <const char* Name>
class StationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(station().load(Name)); }
  static void TearDownTestSuite() { close_tide_db(); }
  static Station& station() {
    static Station s;
    return s;
  }
};

}  // namespace tidetest
