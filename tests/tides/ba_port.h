// An Admiralty port held in a loaded station record, as the loader leaves
// it: single constants (no month of its own), levels, and a secondary
// port's differences where a case gives them; missing ones are the card's
// marker.
#pragma once

#include <memory>

#include "source/tides/tc_ba_tide.h"

namespace tidetest {

struct BaConstants {
  double level, seasonal;
  double amplitude[6], phase[6];  // metres and degrees: M2, S2, K1, O1, the two shallow-water terms
};

// A strong semidiurnal tide with a marked quarter-diurnal distortion.
inline constexpr BaConstants kBaPort{3.70, 0.02, {2.20, 0.71, 0.08, 0.06, 0.020, 0.004}, {305, 350, 15, 190, 80, 210}};

struct BaPort {
  std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();
  TC_BA_TIDE_RECORD record{};
  TC_BA_DAY_PARAMS day{};

  explicit BaPort(const BaConstants& c = kBaPort) {
    TC_BA_TIDE_RECORD& r = record;
    r.pTable = table.get();
    r.meanLevel[0] = c.level;
    for (int k = 0; k < 4; k++) {
      r.amplitude[0][k] = c.amplitude[k];
      r.phase[0][k] = c.phase[k];
    }
    r.amplitude5[0] = c.amplitude[4];
    r.phase5[0] = c.phase[4];
    r.amplitude6[0] = c.amplitude[5];
    r.phase6[0] = c.phase[5];
    r.seasonal[0] = c.seasonal;
    const double levels[4] = {4.4, 3.4, 1.4, 0.5};
    for (int k = 0; k < 4; k++) r.levels[k] = levels[k];
    r.stationKind = 0x80;
    for (int k = 0; k < 4; k++) r.times[k] = r.timeDiffs[k] = r.heightDiffs[k] = tc_MissingValue();
    for (FLOAT& v : r.secondarySeasonal) v = 0.0;
  }
  // The day parameters of a date loaded.
  ERRORCODE Load(U32 date) { return tc_GetTideParamByDate(&record, date, 0, &day); }
  // Constant time differences (seconds) and height differences (metres;
  // NaN for a missing one).
  void Secondary(double hwTime, double lwTime, const double (&heights)[4]) {
    record.timeDiffs[0] = hwTime;
    record.timeDiffs[2] = lwTime;
    for (int k = 0; k < 4; k++) record.heightDiffs[k] = heights[k] == heights[k] ? heights[k] : tc_MissingValue();
  }
};

}  // namespace tidetest
