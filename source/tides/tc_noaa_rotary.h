// Current prediction by the harmonic method for rotary currents, whose
// current turns through all directions: two harmonic components give the
// current vector, whose length is the speed and whose angle (from the
// station's axis) the direction; the searches find the speed's maxima and
// minima and pick, of those of one kind within three hours, the principal
// one. Directions in minutes of arc (21600 a turn).
#pragma once

#include "source/tides/tc_noaa_current.h"

// Types of a local rotary extreme before it is classified.
constexpr U32 TC_ROTARY_MAXIMUM = 0, TC_ROTARY_MINIMUM = 2;
// Running states of a table.
constexpr U32 TC_FLOOD_CURRENT = 4, TC_EBB_CURRENT = 5;
constexpr U32 TC_ROTARY_SPAN = 10800;   // events of one kind within it are one
constexpr U32 TC_ROTARY_LEAD = 11400;   // the principal search starts this far back

struct TC_ROTARY_STATION {
  const TC_CURRENT_STATION* pA;
  const TC_CURRENT_STATION* pB;
  U16 axisDirection;  // added to the vector's angle
  U16 floodDirection;
  U16 ebbDirection;
};

struct TC_DIRECTION_SPEED {
  U32 direction;
  U32 speed;
};

struct TC_ROTARY_EVENT {
  U32 type;
  U32 time;
  U32 direction;
  U32 speed;
};

// The plain and ratio-scaled pairs of both components. The ratio array of
// a rotary search holds A's ratios followed by B's (2 × 150).
struct TC_ROTARY_PAIRS {
  CONSTITUENT_PAIR a[TC_MAX_CONSTITUENTS];
  CONSTITUENT_PAIR b[TC_MAX_CONSTITUENTS];
  CONSTITUENT_PAIR scaledA[TC_MAX_CONSTITUENTS];
  CONSTITUENT_PAIR scaledB[TC_MAX_CONSTITUENTS];
};
struct TC_ROTARY_CONTEXT {
  const TC_ROTARY_STATION* pStation;
  TC_ROTARY_PAIRS* pPairs;
};

TC_DIRECTION_SPEED compute_primary_rotary_data(const TC_ROTARY_STATION* pStation, const CONSTITUENT_PAIR* pPairsA,
                                               const CONSTITUENT_PAIR* pPairsB, U32 t);
ERRORCODE compute_primary_rotary(const TC_ROTARY_STATION* pStation, U32 t, TC_DIRECTION_SPEED* pResult);
ERRORCODE compute_primary_rotary_array(const TC_ROTARY_STATION* pStation, U32 start, U32 step, U32 count,
                                       TC_DIRECTION_SPEED* pResults);
fixed compute_rotary_derivative(const TC_ROTARY_STATION* pStation, const TC_ROTARY_PAIRS* pPairs, U32 t);
ERRORCODE setup_rotary(const void* pContext, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 t);
fixed evaluate_rotary_current_derivative(const void* pContext, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 t);
TC_EVENT next_local_primary_rotary(const TC_ROTARY_STATION* pStation, U32 t, fixed* pRatios);
TC_EVENT previous_local_primary_rotary(const TC_ROTARY_STATION* pStation, U32 t, fixed* pRatios);
TC_ROTARY_EVENT next_primary_rotary(const TC_ROTARY_STATION* pStation, U32 t, fixed* pRatios);
EXTREME_RECORD search_next_rotary_extreme(const void* pStation, U32 t, fixed* pRatios);
// 0 maximum flood, 1 maximum ebb, 2 slack before flood, 3 slack before ebb.
U32 identify_rotary_event(const TC_ROTARY_EVENT* pEvent, const TC_ROTARY_STATION* pStation, fixed* pRatios);
U32 identify_rotary(U32 type);
BOOLEAN is_null_rotary_extreme(const EXTREME_RECORD* pEvent);
EXTREME_RECORD search_previous_rotary_extreme(const void* pStation, U32 t, fixed* pRatios);

// ---------------------------------------------------------------- secondary rotary currents
// The record is a TC_SECONDARY_CURRENT whose reference is a rotary station.
void tc_setup_rotary_ring(EXTREMES_ARRAY* pRing, const TC_SECONDARY_CURRENT* pRecord);
// 0 … 1 from the window's minimum to its maximum (0.5 for an empty window).
fixed tc_rotary_speed_factor(const EXTREMES_ARRAY* pRing, S32 v);
S32 compute_secondary_rotary_time(EXTREMES_ARRAY* pRing, S32 slot);
void interpolate_rotary_data(const EXTREMES_ARRAY* pRing, S32 v, S32* pSpeedDiff, fixed* pRatio);
S32 tc_secondary_rotary_speed(const EXTREMES_ARRAY* pRing, S32 v);
// The secondary direction of reference direction a (10800 when the ring has
// no usable neighbouring event).
U32 secondary_rotary_direction(const EXTREMES_ARRAY* pRing, U32 Fs, U32 Es, U32 a);
void next_secondary_rotaries(const TC_SECONDARY_CURRENT* pRecord, U32 t, TC_ROTARY_EVENT* pEvents, U32 count,
                             fixed* pRatios);
ERRORCODE compute_secondary_rotary_array(const TC_SECONDARY_CURRENT* pRecord, U32 start, U32 step, U32 count,
                                         TC_DIRECTION_SPEED* pResults, U32* pTypes, fixed* pRatios);
