// Fuzzer of the tide library's dates and astronomy: arbitrary packed dates,
// times, clock offsets, latitudes and longitudes through the 64-bit date
// conversions, the sunrise and sunset and moonrise and moonset queries, the
// moon phases and the mean level by days from springs. Every search ends
// and no phase is read outside its table.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "source/tides/tc_ba_tide.h"
#include "source/tides/tc_sun_moon.h"

namespace {
template <class T>
T take(const uint8_t*& p, size_t& n) {
  T v{};
  const size_t k = n < sizeof(T) ? n : sizeof(T);
  std::memcpy(&v, p, k);
  p += k;
  n -= k;
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  size_t n = size;
  const U32 date = take<U32>(p, n), time = take<U32>(p, n);
  const S32 offset = take<S32>(p, n) % (15 * 3600);
  double lat = take<double>(p, n), lon = take<double>(p, n);
  const S64 t = take<S64>(p, n) % 8000000000LL;
  const U8 what = take<U8>(p, n);
  if (!std::isfinite(lat)) lat = 0;
  if (!std::isfinite(lon)) lon = 0;
  lat = std::fmod(lat, 90.0);
  lon = std::fmod(lon, 180.0);

  S64 seconds = 0;
  UT_DATE d = 0;
  UT_TIME tod = 0;
  if (tc_date2time64(offset, date, time, &seconds)) {
    if (tc_time2date64(seconds, offset, &d, &tod) && (d != date || tod != time)) __builtin_trap();
  }
  tc_time2date64(t, offset, &d, &tod);
  UT_TIMEOFS a = 0, b = 0;
  S32 phase = 0;
  UT_DATETIME pair{date, time};
  switch (what % 5) {
    case 0: tc_GetSunriseSunset(offset, date, lat, lon, &a, &b); break;
    case 1: tc_GetMoonriseMoonset(offset, date, lat, lon, &a, &b); break;
    case 2:
      tc_GetMoonPhase(offset, pair, &phase);
      tc_GetNextMoonPhase(offset, &pair, &phase);
      break;
    case 3: {
      S64 out = 0;
      fixed f = 0;
      TC_next_moon_phase(t, &out, &phase);
      TC_previous_moon_phase(t, &out, &phase);
      TC_moon_phase_fraction(t, &f);
      break;
    }
    default: {
      FLOAT levels[10] = {take<double>(p, n), 0.5, 1, 1, 1, 1, 1, 1, 1, 1};
      if (!std::isfinite(levels[0])) levels[0] = 0;
      levels[0] = std::fmod(levels[0], 1000.0);
      FLOAT level = 0;
      tc_BA_Mean_Level(offset, date, time, levels, &level);
    }
  }
  return 0;
}
