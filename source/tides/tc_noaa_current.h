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
