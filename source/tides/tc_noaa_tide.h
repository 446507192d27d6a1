// Tide prediction by the harmonic method: the height of a primary station
// at any time, the search for its next and previous high or low water as a
// zero of the height's derivative, and the ring of twelve consecutive
// reference extremes from which a secondary station's times and heights are
// interpolated between its high- and low-water corrections. The ring, the
// zero search and the primary search serve the current prediction too,
// with its own operations plugged in.
//
// Times are unsigned library seconds in the station's clock; heights are
// integer thousandths of the unit (millimetres). A search or array whose
// times leave the node-factor tables finds nothing (type 6) or returns
// TC_ERR_TIME_RANGE instead of reading past them.
#pragma once

#include "source/tides/tc_constituents.h"

// Event types of the tide searches.
constexpr U32 TC_HIGH_WATER = 0, TC_LOW_WATER = 1, TC_NO_TIDE_EVENT = 6;
// The windows and steps of the searches.
constexpr U32 TC_TIDE_WINDOW = 144000;        // 40 hours
constexpr U32 TC_TIDE_LAST_START = 0xFFFDCD80u;  // a window would pass 2^32
constexpr U32 TC_COARSE_STEP = 600;
constexpr U32 TC_TIDE_BRACKET = 10800;
constexpr U32 TC_REFRESH = 1800;  // pairs serve this long
constexpr U32 TC_ZERO_TOLERANCE = 60;

struct TC_EVENT {
  U32 type;
  U32 time;
};

// One slot of the ring.
struct EXTREME_RECORD {
  U32 primaryTime;
  U32 secondaryTime;
  U32 type;
  S32 value;
  U32 extra;  // direction of a rotary current
};

// A secondary tide station: its reference and corrections.
struct TC_SECONDARY_TIDE {
  const TC_HARMONIC_STATION* pReference;
  S32 hwTimeDiff;  // seconds
  S16 hwHeightDiff;  // millimetres
  fixed hwRatio;
  S32 lwTimeDiff;
  S16 lwHeightDiff;
  fixed lwRatio;
  S32 timeBase;
  S32 timeZoneDiff;  // 32 bits, as in TC_HARMONIC_STATION
};

struct EXTREMES_ARRAY;
typedef EXTREME_RECORD (*TC_SEARCH_OP)(const void* pStation, U32 t, fixed* pRatios);
typedef BOOLEAN (*TC_NULL_OP)(const EXTREME_RECORD* pEvent);
typedef S32 (*TC_SECONDARY_TIME_OP)(EXTREMES_ARRAY* pRing, S32 slot);
typedef void (*TC_SLACK_OP)(EXTREMES_ARRAY* pRing, const void* pStation, fixed* pRatios);
// The zero search's operations: set up the pairs at t, evaluate at t.
typedef ERRORCODE (*TC_SETUP_OP)(const void* pContext, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 t);
typedef fixed (*TC_EVALUATE_OP)(const void* pContext, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 t);

constexpr int TC_RING = 12;
struct EXTREMES_ARRAY {
  EXTREME_RECORD ring[TC_RING];
  S32 next;
  S32 previous;
  S32 windowMin;
  S32 windowMax;
  U32 slackTime;
  U32 slackSecondaryTime;
  U32 searchWindow;
  const void* pSecondary;
  TC_SEARCH_OP searchNext;
  TC_SEARCH_OP searchPrevious;
  TC_NULL_OP isNull;
  TC_SECONDARY_TIME_OP secondaryTime;
  TC_SLACK_OP slack;
};

// Whether the astronomical data of [from, to] (station clock) lie within the
// node-factor tables.
bool tc_covered(const TC_HARMONIC_STATION* pStation, S64 from, S64 to);

// ---------------------------------------------------------------- primary engine
ERRORCODE compute_local_tide_data(const TC_HARMONIC_STATION* pStation, CONSTITUENT_PAIR* pPairs, U32 t);
ERRORCODE compute_primary_tide(const TC_HARMONIC_STATION* pStation, U32 t, S32* pHeight);
ERRORCODE compute_primary_tide_array(const TC_HARMONIC_STATION* pStation, U32 start, U32 step, U32 count,
                                     S32* pValues);
ERRORCODE setup_derivative(const void* pStation, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 t);
fixed evaluate_tide_derivative(const void* pStation, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 t);
// A search for the next (or previous) zero of a derivative: steps of 600 s
// off a zero start, brackets of the given length, the zero search within
// the first bracket whose ends differ in sign. The derivative is positive
// while the value falls.
struct TC_WALK {
  const void* pContext;
  fixed* pRatios;
  CONSTITUENT_PAIR* pPairs;
  TC_SETUP_OP setup;
  TC_EVALUATE_OP evaluate;
  U32 maxType, minType, noneType;
  U32 bracket;
  bool probeBeyondEnd;  // a probe may pass the window's end (an exact zero there counts)
};
TC_EVENT tc_walk_extreme(const TC_WALK* pWalk, U32 t, U32 end, bool forward);
TC_EVENT next_primary_tide(const TC_HARMONIC_STATION* pStation, U32 t, fixed* pRatios);
TC_EVENT previous_primary_tide(const TC_HARMONIC_STATION* pStation, U32 t, fixed* pRatios);
EXTREME_RECORD search_next_tide_extreme(const void* pStation, U32 t, fixed* pRatios);
EXTREME_RECORD search_previous_tide_extreme(const void* pStation, U32 t, fixed* pRatios);
BOOLEAN is_null_tide_extreme(const EXTREME_RECORD* pEvent);
void skip_slack_search(EXTREMES_ARRAY* pRing, const void* pStation, fixed* pRatios);
// A safeguarded false-position search for a zero between low and high, whose
// values b and d have opposite signs; *pLastSetup is the time the pairs were
// last set up for.
U32 search_zero(const void* pContext, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32* pLastSetup, U32 low, U32 high,
                fixed b, fixed d, TC_SETUP_OP setup, TC_EVALUATE_OP evaluate);

// ---------------------------------------------------------------- the ring
void load_extremes_array(EXTREMES_ARRAY* pRing, const void* pStation, U32 t, fixed* pRatios);
void update_extremes_array(EXTREMES_ARRAY* pRing, const void* pStation, U32 t, fixed* pRatios);
void update_extremes(EXTREMES_ARRAY* pRing, U32 t);
// The factor that maps the window's minimum … 0 … maximum onto 0 … 0.5 … 1.
fixed compute_height_factor(const EXTREMES_ARRAY* pRing, S32 value);
// round(r × x): nearest, halves away from zero, in 64 bits.
S64 tc_round_ratio(fixed r, S64 x);
// x held to the 32-bit range (values outside the format stay finite).
S32 tc_clamp32(S64 x);
// The reference time of secondary time a between the previous and the next
// slot (or the given slot times); equal secondary times give the earlier
// event's time.
U32 tc_map_time(U32 a, U32 prevPrimary, U32 prevSecondary, U32 nextPrimary, U32 nextSecondary);

// ---------------------------------------------------------------- secondary engine
struct TC_TIDE_EVENT {
  U32 type;
  U32 time;
  S32 height;
};
void tc_setup_tide_ring(EXTREMES_ARRAY* pRing, const TC_SECONDARY_TIDE* pRecord);
S32 compute_secondary_tide_time(EXTREMES_ARRAY* pRing, S32 slot);
S32 tc_secondary_height(const EXTREMES_ARRAY* pRing, S32 reference);
void next_secondary_tides(const TC_SECONDARY_TIDE* pRecord, U32 t, TC_TIDE_EVENT* pEvents, U32 count, fixed* pRatios);
// A secondary array on a set-up ring: for each point the ring moves to it,
// map gives the reference time, and value the point's value from the
// reference pairs there (refreshed beyond 1800 s either way).
typedef U32 (*TC_RING_MAP)(const EXTREMES_ARRAY* pRing, U32 a);
typedef S32 (*TC_RING_VALUE)(const EXTREMES_ARRAY* pRing, const CONSTITUENT_PAIR* pPairs, U32 t);
ERRORCODE tc_secondary_array(EXTREMES_ARRAY* pRing, const void* pReference, const TC_HARMONIC_STATION* pHarmonic,
                             U32 start, U32 step, U32 count, S32* pValues, fixed* pRatios, TC_RING_MAP map,
                             TC_RING_VALUE value);
ERRORCODE compute_secondary_tide_array(const TC_SECONDARY_TIDE* pRecord, U32 start, U32 step, U32 count,
                                       S32* pValues, fixed* pRatios);
