// The harmonic machinery of the tide library: the table of 133 tidal
// constituents that a station's constituent pairs refer to by position, the
// astronomical data of a moment (node factors and nodal angles interpolated
// from tables sampled over 2000 to 2051), the pairing of a station's
// constituents with them, the harmonic sum and its derivative, the speed
// ratios and the fastest constituent of a station. All 16.16 fixed point.
//
// Times are unsigned library seconds since 2000-01-01 00:00. The sums take
// the station's clock; the astronomical data take UTC (the station's clock
// less its time base).
#pragma once

#include "source/base/types.h"
#include "source/chartsvc/bp_types.h"
#include "source/navcalc/nv_calc.h"
#include "source/tides/tc_fixed.h"

constexpr int TC_CONSTITUENTS = 133;
constexpr int TC_MAX_CONSTITUENTS = 150;
constexpr int TC_VECTOR_SIZE = 85;
// The first library time the node-factor tables no longer cover
// (about 2051-01-14).
constexpr U32 TC_TABLE_END = 1610612736u;

// The tide library's status words (0x80000000 success).
constexpr ERRORCODE TC_OK = 0x80000000u;
constexpr ERRORCODE TC_ERR_NO_DATA = 0x10010017u;
constexpr ERRORCODE TC_ERR_DATE = 0x00010021u;
constexpr ERRORCODE TC_ERR_UNSUPPORTED = 0x0001001Du;
constexpr ERRORCODE TC_ERR_CONSTITUENTS = 0x0001001Eu;
constexpr ERRORCODE TC_ERR_REFERENCE = 0x00010023u;
// A time after the node-factor tables end.
constexpr ERRORCODE TC_ERR_TIME_RANGE = 0x00010024u;

// One constituent: its period is P / 2^s seconds.
struct CONSTITUENT {
  U32 P;
  U32 s;
  U32 nodeFactorEntry;  // index of its node factor in the data vector
  U32 phaseConstant;    // equilibrium argument at library time 0, 16.16 of a cycle
  U32 argumentEntry;    // index of its nodal angle, counted from entry 43
};
extern const CONSTITUENT constituent_table[TC_CONSTITUENTS];

// The sampled node factors and nodal angles.
extern const S32 f73_table[769], f75_table[769], f76_table[769], f77_table[769], f78_table[769], f79_table[769],
    f149_table[769], f227_table[769], f235_table[769], xi_table[769], ni_table[769], minus_ni_1_table[769],
    ni_2_table[769];
extern const S32 f206_table[3073], f215_table[3073], minus_ni_q_table[3073], xi_ni_r_table[3073];

// One kept constituent of a station: tide_component, the element of the
// port-services table's constituent arrays.

// A primary tide station, and the head of every current station.
struct TC_HARMONIC_STATION {
  S16 meanLevel;  // thousandths of the unit
  S32 count;      // kept constituents
  const tide_component* pComponents;
  S32 timeBase;  // seconds east of UTC of the station's clock
  // LocalTimeOffset less the time base: 32 bits, since a user ten hours
  // from a station's clock is beyond 16 bits of seconds.
  S32 timeZoneDiff;
};

// A constituent's amplitude × node factor and its phase at one moment.
struct CONSTITUENT_PAIR {
  fixed amplitude;
  fixed phase;
};

// The 85 entries for UTC library time t; TC_ERR_TIME_RANGE (vector
// untouched) at or after TC_TABLE_END.
ERRORCODE compute_global_tide_data(fixed* pVector, U32 t);
void set_tide_data(const TC_HARMONIC_STATION* pStation, const fixed* pVector, CONSTITUENT_PAIR* pPairs);
fixed sum_variable_components(const TC_HARMONIC_STATION* pStation, const CONSTITUENT_PAIR* pPairs, U32 t);
fixed sum_components(const TC_HARMONIC_STATION* pStation, const CONSTITUENT_PAIR* pPairs, U32 t);
// The sine sum: positive while the value falls (once scaled by the ratios).
fixed compute_primary_derivative(const TC_HARMONIC_STATION* pStation, const CONSTITUENT_PAIR* pPairs, U32 t);
void compute_component_ratios(const TC_HARMONIC_STATION* pStation, U32 reference, fixed* pRatios);
U32 search_min_period(const TC_HARMONIC_STATION* pStation);
U32 min_period_index(U32 i, U32 j);
// (t × 2^s mod P) / P, exact for any t.
fixed period_fraction(U32 t, U32 P, U32 s);
fixed compute_angle(U32 index, fixed offset, U32 t);
