// Current prediction by the harmonic method for reversing currents: the
// signed speed of a primary station at any time (flood positive, ebb
// negative), and the search for its next maximum or slack. Speeds are
// integer thousandths of a knot; times as in the tide engine.
#pragma once

#include "source/tides/tc_noaa_tide.h"

// Event types of the current searches.
constexpr U32 TC_MAX_FLOOD = 0, TC_MAX_EBB = 1, TC_SLACK_BEFORE_FLOOD = 2, TC_SLACK_BEFORE_EBB = 3,
              TC_NO_CURRENT_EVENT = 8;
constexpr U32 TC_CURRENT_WINDOW = 108000;  // 30 hours
constexpr U32 TC_CURRENT_STEP_LIMIT = 144000;
constexpr U32 TC_CURRENT_LAST_START = 0xFFFE5A1Fu;
constexpr U32 TC_CURRENT_BRACKET = 3600;

// A reversing current station.
struct TC_CURRENT_STATION {
  TC_HARMONIC_STATION harmonic;
  U16 floodDirection;  // minutes of arc
  U16 ebbDirection;
  U32 sqrtFlag;  // the constituents describe the square root of the speed
};

fixed sum_current_components(const TC_CURRENT_STATION* pStation, const CONSTITUENT_PAIR* pPairs, U32 t);
ERRORCODE compute_primary_current(const TC_CURRENT_STATION* pStation, U32 t, S32* pSpeed);
ERRORCODE compute_primary_current_array(const TC_CURRENT_STATION* pStation, U32 start, U32 step, U32 count,
                                        S32* pValues);
ERRORCODE setup_primary_current(const void* pStation, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 t);
fixed evaluate_primary_current(const void* pStation, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 t);
TC_EVENT next_primary_current(const TC_CURRENT_STATION* pStation, U32 t, fixed* pRatios);
EXTREME_RECORD search_next_current_extreme(const void* pStation, U32 t, fixed* pRatios);
EXTREME_RECORD search_previous_current_extreme(const void* pStation, U32 t, fixed* pRatios);

// ---------------------------------------------------------------- secondary reversing currents
// A secondary current station: its reference and corrections.
struct TC_ROTARY_STATION;
struct TC_SECONDARY_CURRENT {
  union {  // the reference: a reversing or a rotary station
    const TC_CURRENT_STATION* pReference;
    const TC_ROTARY_STATION* pRotaryReference;
  };
  S32 floodTimeDiff;  // seconds, maximum flood
  S16 floodSpeedDiff;  // thousandths of a knot
  fixed floodRatio;
  S32 slackFloodTimeDiff;  // slack before flood
  S32 ebbTimeDiff;
  S16 ebbSpeedDiff;
  fixed ebbRatio;
  S32 slackEbbTimeDiff;  // slack before ebb
  U16 floodDirection;  // minutes of arc
  U16 ebbDirection;
  S32 timeBase;
  S32 timeZoneDiff;  // 32 bits, as in TC_HARMONIC_STATION
};

struct TC_CURRENT_EVENT {
  U32 type;
  U32 time;
  S32 speed;
};

// What the zero search of a secondary slack works on.
struct TC_SECONDARY_CURRENT_CONTEXT {
  const TC_SECONDARY_CURRENT* pRecord;
  EXTREMES_ARRAY* pRing;
};

void tc_setup_current_ring(EXTREMES_ARRAY* pRing, const TC_SECONDARY_CURRENT* pRecord);
S32 compute_secondary_current_time(EXTREMES_ARRAY* pRing, S32 slot);
void search_current_slack(EXTREMES_ARRAY* pRing, const void* pStation, fixed* pRatios);
// The reference time of secondary time a, through the ring's slack.
U32 tc_map_current_time(const EXTREMES_ARRAY* pRing, U32 a);
// The speed difference and ratio for reference speed v.
void interpolate_current_data(const EXTREMES_ARRAY* pRing, S32 v, S32* pSpeedDiff, fixed* pRatio);
S32 tc_secondary_speed(const EXTREMES_ARRAY* pRing, S32 v);
ERRORCODE setup_secondary_current(const void* pContext, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 a);
fixed evaluate_secondary_current(const void* pContext, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 a);
void next_secondary_currents(const TC_SECONDARY_CURRENT* pRecord, U32 a, TC_CURRENT_EVENT* pEvents, U32 count,
                             fixed* pRatios);
ERRORCODE compute_secondary_current_array(const TC_SECONDARY_CURRENT* pRecord, U32 start, U32 step, U32 count,
                                          S32* pValues, fixed* pRatios);
