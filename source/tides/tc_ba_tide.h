// Admiralty tide prediction: day counts in a port's clock and the mean level
// of a port whose card gives it by days from springs.
#pragma once

#include "source/tides/tc_arrays.h"
#include "source/tides/tc_noaa_tide.h"
#include "source/tides/tc_station_load.h"

// ceil((instant 1 − instant 2) / one day), both in the clock timeBase
// seconds ahead of UTC.
ERRORCODE ddays(S32 timeBase, U32 date1, U32 time1, U32 date2, U32 time2, S32* pDays);
// The date and time days earlier, written back.
ERRORCODE subtract_days(S32 timeBase, U32* pDate, U32* pTime, S32 days);

// ---------------------------------------------------------------- the engine
// A standard port's height from its day parameters: three sets of
// constituents (the semidiurnal M2 and S2 groups, the diurnal K1 and O1
// group) built from the four main constituents, and the two shallow-water
// terms taken from the amplitude and phase of the semidiurnal sum. Engine
// times are library seconds in the port's clock; heights in millimetres.
constexpr int TC_BA_SETS = 3;
constexpr int TC_BA_ENTRIES = 20;
struct TC_BA_COEFFICIENTS {
  TC_HARMONIC_STATION set[TC_BA_SETS];  // the diurnal set's level is kept apart
  S32 level;                            // mean level + seasonal, millimetres
  tide_component entries[TC_BA_ENTRIES];
};
struct TC_BA_PAIRS {
  CONSTITUENT_PAIR pairs[TC_BA_ENTRIES];
};

void build_ba_coefficients(const TC_BA_DAY_PARAMS* pDay, TC_BA_COEFFICIENTS* pSets);
// Sets the pairs of all three sets for time t; TC_ERR_TIME_RANGE outside
// the node-factor tables.
ERRORCODE tc_ba_set_pairs(const TC_BA_COEFFICIENTS* pSets, TC_BA_PAIRS* pPairs, U32 t);
void sum_ba_components(const TC_HARMONIC_STATION* pSet, const CONSTITUENT_PAIR* pPairs, U32 t, fixed* pSin,
                       fixed* pCos);
// 16.16 millimetres.
fixed compute_ba_tide(const TC_BA_DAY_PARAMS* pDay, const TC_BA_COEFFICIENTS* pSets, const TC_BA_PAIRS* pPairs,
                      U32 t);
ERRORCODE ba_compute_primary_tide(const TC_BA_DAY_PARAMS* pDay, U32 t, S32* pHeight);
ERRORCODE ba_compute_primary_tide_array(const TC_BA_DAY_PARAMS* pDay, U32 start, U32 step, U32 count,
                                        S32* pValues);
// The next high (0) or low (1) water after t by a search on the height;
// type 6 with the last time reached when none turns within 40 hours.
TC_EVENT ba_next_primary_tide(const TC_BA_DAY_PARAMS* pDay, U32 t);

// ---------------------------------------------------------------- station level
// The height of a port at a date (DDMMYY) and time (HHMMSS) of its
// clock, the port's day parameters loaded (tc_GetTideParamByDate): type 2
// at or above datum, 3 below, metres. Standard ports only so far.
ERRORCODE tc_BATide(TC_BA_TIDE_RECORD* pStation, S32 s32Standard, U32 u32Date, U32 u32Time, TIDE* pTide);
// The standard port's events about an instant: the last before it and the
// first at or after it, their times of day relative to the date. Where no
// event lies in the 12 hours before the instant, the previous one has
// type 6 (callers that need it fail with TC_ERR_NO_DATA).
ERRORCODE tc_GetBABigEvents(TC_BA_TIDE_RECORD* pStation, U32 u32Date, U32 u32Time, TIDE* pPrevious, TIDE* pNext);

// The spring/neap ratio of an instant of a stream's clock: the days from
// the previous quarter phase over the days between it and the next, and the
// kind of the next phase. The stream's time offset is its card word in
// minutes, as every other station block's.
ERRORCODE tc_DaySpringNeapRatio(const TC_BA_CURRENT_RECORD* pCurrent, U32 u32Date, U32 u32Time, S32* pPhase,
                                double* pRatio);
