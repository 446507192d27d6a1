// The tide library's time conventions and astronomy: dates and times of
// day against seconds since 1970 in 64 bits (the board's own 32-bit clock
// conversions end in January 2038, the tables of the library in 2051),
// Julian dates, low-precision positions of the sun and the moon, their
// altitude for an observer, the next rising or setting, the day's sunrise
// and sunset and moonrise and moonset, and the moon's quarter phases from
// the table of corrections to their approximation.
#pragma once

#include "source/chartengine/ut_util.h"
#include "source/chartsvc/bp_types.h"
#include "source/tides/tc_constituents.h"
#include "source/tides/tc_fixed.h"

constexpr int TC_MOON_PHASES = 2524;  // quarter phases k = 0 (6 January 2000) to 2523 (January 2051)
extern const S16 moon_phase_correction[TC_MOON_PHASES];

constexpr S64 TC_FIRST_QUERY_DATE = 949363200;  // 1 February 2000 00:00 UTC
constexpr S32 TC_SUN = 1, TC_MOON = 2;

constexpr ERRORCODE TC_ERR_EARLY_DATE = 0x1001001Eu;
constexpr ERRORCODE TC_ERR_NO_CONVERGENCE = 0x0001001Cu;
constexpr ERRORCODE TC_ERR_MOON_SEARCH = 0x0001001Du;
constexpr ERRORCODE TC_NO_SUNRISE = 0x10010018u, TC_NO_SUNSET = 0x10010019u, TC_NO_SUN_EVENTS = 0x1001001Au;
constexpr ERRORCODE TC_MOONRISE_OTHER_DAY = 0x1001001Bu, TC_MOONSET_OTHER_DAY = 0x1001001Cu,
                    TC_MOON_EVENTS_OTHER_DAY = 0x1001001Du;
// No quarter phase of the table lies on that side of the time.
constexpr ERRORCODE TC_NO_MOON_PHASE = TC_ERR_NO_DATA;

// Seconds since 1970 of a packed date (two-digit year 70-99 the 1900s, 00-69
// the 2000s) and time of day in a clock offset seconds ahead of UTC; false
// for a date or time that is not one.
bool tc_date2time64(S32 offset, UT_DATE date, UT_TIME time, S64* pSeconds);
// The packed date and time of day of t in that clock; false outside the
// years the packed date holds (1970 to 2069).
bool tc_time2date64(S64 t, S32 offset, UT_DATE* pDate, UT_TIME* pTime);

ERRORCODE tc_time_t2julian(S64 t, double* pJd);
ERRORCODE tc_julian2time_t(double jd, S64* pT);

// The date (and time) of a query checked: a date that does not convert
// gives TC_ERR_DATE, one before 1 February 2000 TC_ERR_EARLY_DATE. Without
// a pair the date output holds the date already. Month and day when both
// are asked for.
ERRORCODE tc_SplitDateTime(const UT_DATETIME* pPair, UT_DATE* pDate, UT_TIME* pTime, S32* pMonth, S32* pDay);

S32 tc_sign(double x);
double tc_atan_circ(double x, double y);
ERRORCODE tc_lst(double jd, double lonHoursWest, double* pLst);
ERRORCODE tc_lpsun(double jd, double* pRa, double* pDec);
ERRORCODE tc_lpmoon(double jd, double lat, double lst, double* pRa, double* pDec);
ERRORCODE tc_altit(double dec, double hourAngle, double lat, double* pAlt);
ERRORCODE tc_body_altitude(double jd, double lat, double lonHoursWest, S32 body, double* pAlt);
ERRORCODE tc_jd_sun_alt(double target, double jd, double lat, double lonHoursWest, S32* pRising, S32 body,
                        double* pJd);
ERRORCODE tc_flmoon(S32 n, S32 phase, double* pJd);

// The next (direction +1) or previous (−1) rising or setting of the body
// after the time, which is replaced by the event's. Where the body does not
// cross −0.83 degrees the search gives up after 32 hours and leaves the
// time there (past the day that a public query asks about).
ERRORCODE tc_find_next_body_event(double* pJd, double lat, double lonHoursWest, S32* pRising, S32 direction,
                                  S32 body);
ERRORCODE tc_next_sun_event(S64* pT, double lat, double lon, S32 direction, S32* pRising);
ERRORCODE tc_next_moon_event(S64* pT, double lat, double lon, S32 direction, S32* pRising);

// The day's events at a latitude (degrees north) and longitude (degrees
// east) as local times of day of a clock offset seconds ahead of UTC.
ERRORCODE tc_GetSunriseSunset(S32 offset, UT_DATE date, double lat, double lon, UT_TIMEOFS* pRise,
                              UT_TIMEOFS* pSet);
ERRORCODE tc_GetMoonriseMoonset(S32 offset, UT_DATE date, double lat, double lon, UT_TIMEOFS* pRise,
                                UT_TIMEOFS* pSet);

// Quarter phases: 0 new moon, 1 first quarter, 2 full moon, 3 last quarter.
S32 moon_approximated_phase(S32 k);
// Library time (seconds since 2000) of the quarter after or before a.
ERRORCODE next_moon_phase(S64 a, S64* pOut, S32* pPhase);
ERRORCODE previous_moon_phase(S64 a, S64* pOut, S32* pPhase);
// Lunations since the new moon of k = 0 in 16.16 (its fraction the phase
// within the lunation); TC_NO_MOON_PHASE outside the table.
ERRORCODE moon_phase_fraction(S64 a, fixed* pFraction);
ERRORCODE TC_next_moon_phase(S64 t, S64* pOut, S32* pPhase);
ERRORCODE TC_previous_moon_phase(S64 t, S64* pOut, S32* pPhase);
ERRORCODE TC_moon_phase_fraction(S64 t, fixed* pFraction);
ERRORCODE tc_GetNextPrevMoonPhase(S32 offset, UT_DATETIME* pPair, S32* pPhase, S32 direction);
ERRORCODE tc_GetNextMoonPhase(S32 offset, UT_DATETIME* pPair, S32* pPhase);
ERRORCODE tc_GetPrevMoonPhase(S32 offset, UT_DATETIME* pPair, S32* pPhase);
ERRORCODE tc_GetMoonPhase(S32 offset, UT_DATETIME pair, S32* pPhase);

// A current's direction in degrees turned by the table's magnetic variation
// (degrees east positive) into 0 to 360; a direction of exactly 0 (a speed
// below 0.1 knot) and a variation of 0 leave it as it is.
double tc_MagneticVariation(const BPTABLE* pTable, double direction);
// The user's clock for the table's queries: a signed offset HHMMSS from UTC.
ERRORCODE tc_SetLocalTimeOffset(BPTABLE* pTable, UT_TIMEOFS offset);
ERRORCODE tc_SetMagneticVariation(BPTABLE* pTable, double variation);
