// Admiralty tide prediction: the day counts between two instants of a
// port's clock and the mean level by days from springs (the nearest new or
// full moon).
#include "source/tides/tc_ba_tide.h"

#include <cmath>

#include "source/tides/tc_sun_moon.h"

ERRORCODE ddays(S32 timeBase, U32 date1, U32 time1, U32 date2, U32 time2, S32* pDays) {
  S64 a = 0, b = 0;
  if (!tc_date2time64(timeBase, date1, time1, &a) || !tc_date2time64(timeBase, date2, time2, &b)) return TC_ERR_DATE;
  *pDays = (S32)std::ceil((double)(a - b) * 0.000011574074074074073);
  return TC_OK;
}

ERRORCODE subtract_days(S32 timeBase, U32* pDate, U32* pTime, S32 days) {
  S64 t = 0;
  if (!tc_date2time64(timeBase, *pDate, *pTime, &t)) return TC_ERR_DATE;
  UT_DATE d = 0;
  UT_TIME tod = 0;
  if (!tc_time2date64(t - (S64)days * 86400, timeBase, &d, &tod)) return TC_ERR_DATE;
  *pDate = d;
  *pTime = tod;
  return TC_OK;
}

namespace {
// The new or full moon before (direction −1) or after (+1) the instant: a
// quarter found is passed for the phase beyond it.
ERRORCODE springs(S32 timeBase, U32 date, U32 time, S32 direction, UT_DATETIME* pAt) {
  *pAt = {date, time};
  S32 phase = 0;
  ERRORCODE s = tc_GetNextPrevMoonPhase(timeBase, pAt, &phase, direction);
  if (s == TC_OK && (phase == 1 || phase == 3)) s = tc_GetNextPrevMoonPhase(timeBase, pAt, &phase, direction);
  return s;
}
}  // namespace

ERRORCODE tc_BA_Mean_Level(S32 timeBase, U32 date, U32 time, const FLOAT* pLevels, FLOAT* pLevel) {
  UT_DATETIME before{}, after{};
  ERRORCODE s = springs(timeBase, date, time, -1, &before);
  if (s != TC_OK) return s;
  s = springs(timeBase, date, time, 1, &after);
  if (s != TC_OK) return s;
  S32 a = 0, b = 0;
  if (ddays(timeBase, before.Date, before.Time, date, time, &a) != TC_OK ||
      ddays(timeBase, after.Date, after.Time, date, time, &b) != TC_OK)
    return TC_ERR_DATE;
  if (IsNaF(&pLevels[0])) return TC_ERR_NO_DATA;
  a = (S32)(a - pLevels[0]);
  b = (S32)(b + pLevels[0]);
  const S32 n = b < std::abs(a) ? b : std::abs(a);
  // Days 0 to 7 from springs have their own level, later days the table's
  // one for neaps.
  const FLOAT level = n >= 0 && n < 8 ? pLevels[n + 2] : pLevels[1];
  if (IsNaF(&level)) return TC_ERR_NO_DATA;
  *pLevel = level;
  return TC_OK;
}
