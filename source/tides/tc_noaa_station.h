// The station-level operations of the harmonic method: a loaded tide or
// current station (tc_station_load.h) and a date (DDMMYY) and time of day
// (HHMMSS) in the user's local clock give one sample, a table of samples
// every step × 3 minutes, or the events of one day, in the records of
// tc_arrays.h with times of day and directions in degrees.
#pragma once

#include "source/tides/tc_arrays.h"
#include "source/tides/tc_station_load.h"

// Kind flags of a current station.
constexpr U32 TC_KIND_REVERSING_FLAG = 0x04, TC_KIND_ROTARY_FLAG = 0x08;

ERRORCODE tc_NOAATide(TC_NOAA_TIDE_RECORD* pStation, S32 s32Primary, UT_DATE date, UT_TIME time, TIDE* pTide);
ERRORCODE tc_NOAATides(TC_NOAA_TIDE_RECORD* pStation, S32 s32Primary, UT_DATE date, UT_TIME time, S32 s32Hours,
                       U16 u16Step, TIDE* pTides);
ERRORCODE tc_NOAADailyTides(TC_NOAA_TIDE_RECORD* pStation, S32 s32Primary, UT_DATE date, DAILY_TIDES* pDaily);

ERRORCODE tc_NOAACurrent(TC_NOAA_CURRENT_RECORD* pStation, S32 s32Primary, UT_DATE date, UT_TIME time,
                         CURRENT* pCurrent);
ERRORCODE tc_NOAACurrents(TC_NOAA_CURRENT_RECORD* pStation, U32 u32Secondary, U32 u32Kind, UT_DATE date,
                          UT_TIME time, S32 s32Hours, U16 u16Step, CURRENT* pCurrents);
ERRORCODE tc_NOAADailyCurrents(TC_NOAA_CURRENT_RECORD* pStation, U32 u32Secondary, U32 u32Kind, UT_DATE date,
                               DAILY_CURRENTS* pDaily);
// The corrections of a secondary current station applied one by one to the
// reference's events of a day, for a station missing some of them.
ERRORCODE tc_NOAADailySimpleCurrents(TC_NOAA_CURRENT_RECORD* pStation, UT_DATE date, S64 dayStart,
                                     DAILY_CURRENTS* pDaily);
ERRORCODE tc_NOAADailySecondaryCurrents(TC_NOAA_CURRENT_RECORD* pStation, UT_DATE date, S64 dayStart,
                                        DAILY_CURRENTS* pDaily);
// One value of a primary rotary station at clock seconds t; the direction
// stays in minutes of arc.
ERRORCODE tc_NOAAPrimaryRotaryCurrent(TC_NOAA_CURRENT_RECORD* pStation, S32 s32Unused, S64 t, CURRENT* pCurrent);
