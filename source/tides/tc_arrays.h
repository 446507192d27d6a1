// Between the prediction engines and the station-level operations: the
// records the queries fill (times, kinds, floating-point heights, speeds
// and directions), and the functions that turn a caller's clock time into
// an engine's time and back, call an engine for a table of samples in
// chunks that fit the table's work buffers or for a run of events, and
// convert the engine's integer thousandths.
//
// A caller's time is seconds since 1970 in the user's local clock; a
// station's engine time is that time less the station's time-zone
// difference less 946684800. A start whose engine time falls outside the
// engine's 32 bits gives TC_ERR_DATE and writes nothing.
#pragma once

#include "source/chartengine/ut_util.h"
#include "source/tides/tc_noaa_rotary.h"

// One tide sample or event: Type 0 high water, 1 low water, 2 at or above
// datum, 3 below, 4 rising, 5 falling, 6 none. Time is a time of day
// (HHMMSS) once a station-level operation has run, the caller's clock
// seconds since 2000 before (tc_record_time). Intensity in metres (the unit of the station).
struct tag_tide {
  U8 Type;
  UT_TIMEOFS Time;
  FLOAT Intensity;
};
typedef tag_tide TIDE;

// One current sample or event: Type 0 maximum flood, 1 maximum ebb, 2 slack
// before flood, 3 slack before ebb, 4 flood, 5 ebb, 8 none. Direction in
// minutes of arc from these functions, degrees from the station level; 0
// below 0.1 knot. Intensity in knots, negative for ebb.
struct tag_current {
  U8 Type;
  UT_TIMEOFS Time;
  FLOAT Direction;
  FLOAT Intensity;
};
typedef tag_current CURRENT;

struct tag_tides {
  TIDE Tide[5];
};
typedef tag_tides DAILY_TIDES;

struct tag_currents {
  CURRENT Curr[11];
};
typedef tag_currents DAILY_CURRENTS;

constexpr U32 TC_CHUNK = 256;         // samples per engine call (the work buffers)
constexpr U32 TC_EVENT_CHUNK = 50;    // events per secondary engine call
constexpr S64 TC_EPOCH_2000 = 946684800;
constexpr S32 TC_SLOW_SPEED = 100;    // below it a current has no direction
// Tide sample kinds.
constexpr U8 TC_AT_OR_ABOVE_DATUM = 2, TC_BELOW_DATUM = 3, TC_RISING = 4, TC_FALLING = 5;

// The engine time of caller time t for a station of time-zone difference
// tzd; false when it leaves the engine's range.
bool tc_engine_time(S64 t, S32 tzd, U32* pEngine);
// The caller time of engine time e.
S64 tc_caller_time(U32 e, S32 tzd);
// A record's Time from these functions is the caller's time counted from
// 2000 (the caller's seconds since 1970 leave 32 bits in 2038, these in
// 2068); and back.
UT_TIMEOFS tc_record_time(S64 t);
S64 tc_record_caller_time(UT_TIMEOFS t);

// Tables of samples: count samples from start every step seconds.
ERRORCODE TC_compute_primary_tide_array(const TC_HARMONIC_STATION* pStation, S64 start, U32 step, U32 count,
                                        TIDE* pOut, HARMONICINFOTABLE* pWork);
ERRORCODE TC_compute_secondary_tide_array(const TC_SECONDARY_TIDE* pRecord, S64 start, U32 step, U32 count,
                                          TIDE* pOut, HARMONICINFOTABLE* pWork);
ERRORCODE TC_compute_primary_current_array(const TC_CURRENT_STATION* pStation, S64 start, U32 step, U32 count,
                                           CURRENT* pOut, HARMONICINFOTABLE* pWork);
ERRORCODE TC_compute_secondary_current_array(const TC_SECONDARY_CURRENT* pRecord, S64 start, U32 step, U32 count,
                                             CURRENT* pOut, HARMONICINFOTABLE* pWork);
ERRORCODE TC_compute_primary_rotary_array(const TC_ROTARY_STATION* pStation, S64 start, U32 step, U32 count,
                                          CURRENT* pOut, HARMONICINFOTABLE* pWork);
ERRORCODE TC_compute_secondary_rotary_array(const TC_SECONDARY_CURRENT* pRecord, S64 start, U32 step, U32 count,
                                            CURRENT* pOut, HARMONICINFOTABLE* pWork);

// The Admiralty standard port's table from its day parameters.
struct TC_BA_DAY_PARAMS;
ERRORCODE TC_ba_compute_primary_tide_array(const TC_BA_DAY_PARAMS* pDay, S64 start, U32 step, U32 count, TIDE* pOut,
                                           HARMONICINFOTABLE* pWork);
// Runs of events from start, each search beginning a fixed time after the
// previous event (after the last of a chunk for the secondary engines).
ERRORCODE TC_next_primary_tides(const TC_HARMONIC_STATION* pStation, S64 start, TIDE* pOut, U32 count,
                                HARMONICINFOTABLE* pWork);
ERRORCODE TC_ba_next_primary_tides(const TC_BA_DAY_PARAMS* pDay, S64 start, TIDE* pOut, U32 count,
                                   HARMONICINFOTABLE* pWork);
ERRORCODE TC_next_secondary_tides(const TC_SECONDARY_TIDE* pRecord, S64 start, TIDE* pOut, U32 count,
                                  HARMONICINFOTABLE* pWork);
ERRORCODE TC_next_primary_currents(const TC_CURRENT_STATION* pStation, S64 start, CURRENT* pOut, U32 count,
                                   HARMONICINFOTABLE* pWork);
ERRORCODE TC_next_secondary_currents(const TC_SECONDARY_CURRENT* pRecord, S64 start, CURRENT* pOut, U32 count,
                                     HARMONICINFOTABLE* pWork);
ERRORCODE TC_next_primary_rotaries(const TC_ROTARY_STATION* pStation, S64 start, CURRENT* pOut, U32 count,
                                   HARMONICINFOTABLE* pWork);
ERRORCODE TC_next_secondary_rotaries(const TC_SECONDARY_CURRENT* pRecord, S64 start, CURRENT* pOut, U32 count,
                                     HARMONICINFOTABLE* pWork);
