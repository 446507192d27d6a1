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
// Statuses of the secondary-port conversion: no bracket of the standard
// port's reference times encloses an event's time of day.
constexpr ERRORCODE TC_ERR_NO_BRACKET = 0x00010018u;

// The height of a port at a date (DDMMYY) and time (HHMMSS) of its clock,
// the port's day parameters loaded (tc_GetTideParamByDate): type 2 at or
// above datum, 3 below, metres. A secondary port's height lies between its
// two converted events about the instant (tc_BASecondaryTide).
ERRORCODE tc_BATide(TC_BA_TIDE_RECORD* pStation, S32 s32Standard, U32 u32Date, U32 u32Time, TIDE* pTide);
// A table of heights from the date and time every step × 3 minutes for
// hours hours (one height for step 0); the day's parameters are loaded
// here. The records hold their times of day.
ERRORCODE tc_BATides(TC_BA_TIDE_RECORD* pStation, S32 s32Standard, U32 u32Date, U32 u32Time, U32 u32Hours,
                     U16 u16Step, TIDE* pTides);
// A secondary port's height at an instant and its table of heights.
ERRORCODE tc_BASecondaryTide(TC_BA_TIDE_RECORD* pStation, U32 u32Date, U32 u32Time, TIDE* pTide);
ERRORCODE tc_BASecondaryTides(TC_BA_TIDE_RECORD* pStation, U32 u32Date, U32 u32Time, U32 u32Hours, U16 u16Step,
                              TIDE* pTides);
// The day's high and low waters, at most five, double high or low waters
// within six hours counted once (the more extreme); a slot outside the
// date has type 6. The day's parameters must be loaded.
ERRORCODE tc_BADailyTides(TC_BA_TIDE_RECORD* pStation, S32 s32Standard, U32 u32Date, DAILY_TIDES* pDaily);
// The standard port's events of the daily slots turned into the secondary
// port's.
ERRORCODE tc_BASecondaryDailyTides(TC_BA_TIDE_RECORD* pStation, U32 u32Date, DAILY_TIDES* pDaily);
// Which height differences an event can use: type 6 where those of its
// kind are missing. A port with only the spring differences of both kinds
// gets one straight line for both, written into the loaded record (it
// stays for the rest of the request).
ERRORCODE tc_SetBASecHeight(TC_BA_TIDE_RECORD* pStation, TIDE* pEvent);
// A standard-port high or low water (time of day relative to the date)
// turned into the secondary port's: time and height differences, seasonal
// changes of mean level.
ERRORCODE tc_GetBABigSec(TC_BA_TIDE_RECORD* pStation, U32 u32Date, TIDE* pEvent);
// The event's time moved by the difference interpolated by the time of day
// of the standard port's event (data kind bit 3).
ERRORCODE tc_GetBASecWaterTime(TC_BA_TIDE_RECORD* pStation, TIDE* pEvent, S32 s32HighWater);
// The standard port's events about an instant: the last before it and the
// first at or after it, their times of day relative to the date. Where no
// event lies in the 12 hours before the instant the previous one has type
// 6; where the search finds no turn at all the status is TC_ERR_NO_DATA.
ERRORCODE tc_GetBABigEvents(TC_BA_TIDE_RECORD* pStation, U32 u32Date, U32 u32Time, TIDE* pPrevious, TIDE* pNext);
// The standard port's first three high waters of the date as seconds since
// 1970 (UTC), the day's parameters loaded; TC_ERR_NO_DATA with none.
ERRORCODE tc_GetHWTides(TC_BA_TIDE_RECORD* pStation, U32 u32Date, S32* pCount, S64* pTime1, S64* pTime2,
                        S64* pTime3);

// The spring/neap ratio of an instant of a stream's clock: the days from
// the previous quarter phase over the days between it and the next, and the
// kind of the next phase. The stream's time offset is its card word in
// minutes, as every other station block's.
ERRORCODE tc_DaySpringNeapRatio(const TC_BA_CURRENT_RECORD* pCurrent, U32 u32Date, U32 u32Time, S32* pPhase,
                                double* pRatio);
