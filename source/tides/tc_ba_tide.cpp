// Admiralty tide prediction: the day counts between two instants of a
// port's clock and the mean level by days from springs (the nearest new or
// full moon).
#include "source/tides/tc_ba_tide.h"

#include <cmath>

#include "source/lsvc/lsvc.h"
#include "source/tides/tc_sun_moon.h"

ERRORCODE ddays(S32 timeBase, U32 date1, U32 time1, U32 date2, U32 time2, S32* pDays) {
  S64 a = 0, b = 0;
  if (!tc_date2time64(timeBase, date1, time1, &a) || !tc_date2time64(timeBase, date2, time2, &b)) return TC_ERR_DATE;
  *pDays = (S32)std::ceil((double)(a - b) * 0.000011574074074074073);
  return TC_OK;
}

ERRORCODE subtract_days(S32 timeBase, U32* pDate, U32* pTime, S32 days) {
  S64 t = 0;
  if (!tc_date2time64(timeBase, *pDate, *pTime, &t)) return TC_ERR_DATE;
  UT_DATE d = 0;
  UT_TIME tod = 0;
  if (!tc_time2date64(t - (S64)days * 86400, timeBase, &d, &tod)) return TC_ERR_DATE;
  *pDate = d;
  *pTime = tod;
  return TC_OK;
}

namespace {
// The new or full moon before (direction −1) or after (+1) the instant: a
// quarter found is passed for the phase beyond it.
ERRORCODE springs(S32 timeBase, U32 date, U32 time, S32 direction, UT_DATETIME* pAt) {
  *pAt = {date, time};
  S32 phase = 0;
  ERRORCODE s = tc_GetNextPrevMoonPhase(timeBase, pAt, &phase, direction);
  if (s == TC_OK && (phase == 1 || phase == 3)) s = tc_GetNextPrevMoonPhase(timeBase, pAt, &phase, direction);
  return s;
}
}  // namespace

ERRORCODE tc_BA_Mean_Level(S32 timeBase, U32 date, U32 time, const FLOAT* pLevels, FLOAT* pLevel) {
  UT_DATETIME before{}, after{};
  ERRORCODE s = springs(timeBase, date, time, -1, &before);
  if (s != TC_OK) return s;
  s = springs(timeBase, date, time, 1, &after);
  if (s != TC_OK) return s;
  S32 a = 0, b = 0;
  if (ddays(timeBase, before.Date, before.Time, date, time, &a) != TC_OK ||
      ddays(timeBase, after.Date, after.Time, date, time, &b) != TC_OK)
    return TC_ERR_DATE;
  if (IsNaF(&pLevels[0])) return TC_ERR_NO_DATA;
  a = (S32)(a - pLevels[0]);
  b = (S32)(b + pLevels[0]);
  const S32 n = b < std::abs(a) ? b : std::abs(a);
  // Days 0 to 7 from springs have their own level, later days the table's
  // one for neaps.
  const FLOAT level = n >= 0 && n < 8 ? pLevels[n + 2] : pLevels[1];
  if (IsNaF(&level)) return TC_ERR_NO_DATA;
  *pLevel = level;
  return TC_OK;
}

// ---------------------------------------------------------------- the engine

namespace {

// One entry of a set: the main constituent it follows (0 M2 … 3 O1), its
// ratio to that constituent's amplitude, its phase offset and its
// constituent.
struct BaEntry {
  int set, from;
  U32 ratio, offset;
  U16 index;
};
constexpr BaEntry kBaEntries[TC_BA_ENTRIES] = {
    {0, 0, 0x10000, 0, 0},       {0, 0, 0x67D, 0xEAAB, 16},  {0, 0, 0x7D3, 0xEAAB, 17}, {0, 0, 0x3104, 0xF555, 12},
    {0, 0, 0x94F, 0xF555, 13},   {0, 0, 0x1E4, 0xAAB, 32},   {0, 0, 0x73D, 0xAAB, 15},  {1, 1, 0x10000, 0, 1},
    {1, 1, 0xF01, 0, 18},        {1, 1, 0x45AC, 0, 14},      {2, 2, 0x10000, 0, 2},     {2, 2, 0x4F7, 0, 40},
    {2, 2, 0x54B8, 0, 11},       {2, 2, 0x3A5, 0, 42},       {2, 2, 0xE50, 0, 22},      {2, 3, 0x10000, 0, 3},
    {2, 3, 0x67D, 0, 28},        {2, 3, 0x7D3, 0, 38},       {2, 3, 0x3104, 0, 10},     {2, 3, 0x950, 0, 33},
};

U16 Amplitude(const TC_BA_DAY_PARAMS* d, int c) { return (U16)d->constituents[c].amplitude; }

// The pairs are refreshed when t lies more than 1800 s after the last
// refresh (an unsigned difference: any time before it refreshes too).
struct BaHeight {
  const TC_BA_DAY_PARAMS* day;
  TC_BA_COEFFICIENTS sets;
  TC_BA_PAIRS pairs;
  U32 last;
  bool ok;
  BaHeight(const TC_BA_DAY_PARAMS* d, U32 t) : day(d), last(t) {
    build_ba_coefficients(d, &sets);
    ok = tc_ba_set_pairs(&sets, &pairs, t) == TC_OK;
  }
  fixed at(U32 t) {
    if (t - last > TC_REFRESH) {
      ok = ok && tc_ba_set_pairs(&sets, &pairs, t) == TC_OK;
      last = t;
    }
    return compute_ba_tide(day, &sets, &pairs, t);
  }
};

}  // namespace

void build_ba_coefficients(const TC_BA_DAY_PARAMS* d, TC_BA_COEFFICIENTS* s) {
  int first[TC_BA_SETS] = {0, 7, 10};
  int count[TC_BA_SETS] = {7, 3, 10};
  for (int k = 0; k < TC_BA_ENTRIES; k++) {
    const BaEntry& e = kBaEntries[k];
    const U32 amplitude = Amplitude(d, e.from);
    s->entries[k] = {(fixed)(d->constituents[e.from].phase + e.offset),
                     (U16)(((U64)e.ratio * amplitude + 0x8000) >> 16), e.index};
  }
  for (int k = 0; k < TC_BA_SETS; k++) s->set[k] = {0, count[k], &s->entries[first[k]], d->timeBase, d->timeZoneDiff};
  s->level = (S32)d->meanLevel + d->seasonal;
}

ERRORCODE tc_ba_set_pairs(const TC_BA_COEFFICIENTS* s, TC_BA_PAIRS* p, U32 t) {
  for (int k = 0; k < TC_BA_SETS; k++) {
    const ERRORCODE e =
        compute_local_tide_data(&s->set[k], p->pairs + (s->set[k].pComponents - s->entries), t);
    if (e != TC_OK) return e;
  }
  return TC_OK;
}

void sum_ba_components(const TC_HARMONIC_STATION* pSet, const CONSTITUENT_PAIR* pPairs, U32 t, fixed* pSin,
                       fixed* pCos) {
  fixed sine = 0, cosine = int_to_fixed(pSet->meanLevel);
  for (S32 k = 0; k < pSet->count; k++) {
    const fixed angle = compute_angle(pSet->pComponents[k].index, pPairs[k].phase, t);
    sine = fixed_add(sine, fixed_multiply(fixed_positive_sin(angle), pPairs[k].amplitude));
    cosine = fixed_add(cosine, fixed_multiply(fixed_positive_cos(angle), pPairs[k].amplitude));
  }
  *pSin = sine;
  *pCos = cosine;
}

fixed compute_ba_tide(const TC_BA_DAY_PARAMS* d, const TC_BA_COEFFICIENTS* s, const TC_BA_PAIRS* p, U32 t) {
  fixed s1 = 0, c1 = 0, s2 = 0, c2 = 0;
  sum_ba_components(&s->set[0], p->pairs, t, &s1, &c1);
  sum_ba_components(&s->set[1], p->pairs + 7, t, &s2, &c2);
  const fixed x = fixed_add(c1, c2), y = fixed_add(s1, s2);
  fixed theta = 0, length = 0;
  cartesian_to_polar(x, fixed_minus(y), &theta, &length);
  const fixed r = fixed_scale(length, 1000);  // metres
  const fixed r2 = fixed_square(r);
  const fixed quarter =
      fixed_multiply(fixed_multiply_int(r2, Amplitude(d, 4)),
                     fixed_positive_cos((fixed)(2u * (U32)theta + d->constituents[4].phase)));
  const fixed sixth =
      fixed_multiply(fixed_multiply_int(fixed_multiply(r2, r), Amplitude(d, 5)),
                     fixed_positive_cos((fixed)(3u * (U32)theta + d->constituents[5].phase)));
  const fixed diurnal = fixed_add(sum_variable_components(&s->set[2], p->pairs + 10, t), int_to_fixed(s->level));
  return fixed_add(fixed_add(x, diurnal), fixed_add(quarter, sixth));
}

ERRORCODE ba_compute_primary_tide(const TC_BA_DAY_PARAMS* d, U32 t, S32* pHeight) {
  BaHeight h(d, t);
  if (!h.ok) return TC_ERR_TIME_RANGE;
  *pHeight = round_fixed_to_int(h.at(t));
  return TC_OK;
}

ERRORCODE ba_compute_primary_tide_array(const TC_BA_DAY_PARAMS* d, U32 start, U32 step, U32 count, S32* pValues) {
  if (count == 0) return TC_OK;
  if ((U64)start + (U64)step * (count - 1) > 0xFFFFFFFFu) return TC_ERR_TIME_RANGE;
  BaHeight h(d, start);
  for (U32 k = 0; k < count && h.ok; k++) pValues[k] = round_fixed_to_int(h.at(start + k * step));
  return h.ok ? TC_OK : TC_ERR_TIME_RANGE;
}

TC_EVENT ba_next_primary_tide(const TC_BA_DAY_PARAMS* d, U32 t0) {
  if (t0 >= TC_TIDE_LAST_START - TC_TIDE_BRACKET) return {TC_NO_TIDE_EVENT, t0};
  BaHeight h(d, t0);
  const U32 end = t0 + TC_TIDE_WINDOW;
  const fixed v0 = h.at(t0);
  // Off a flat start.
  U32 t = t0;
  fixed v = v0;
  while (v == v0) {
    t += TC_COARSE_STEP;
    if (t >= end) return {TC_NO_TIDE_EVENT, t};
    v = h.at(t);
  }
  const U32 type = v < v0 ? TC_LOW_WATER : TC_HIGH_WATER;
  const bool low = type == TC_LOW_WATER;
  // Three-hour steps until the trend turns.
  U32 a = t0, p = t, q = t;
  fixed va = v0, vp = v, vq = v;
  for (;;) {
    q = p + TC_TIDE_BRACKET;
    vq = h.at(q);
    const bool turned = vq == vp || (vp >= va ? vq < vp : vq > vp);
    if (turned) break;
    a = p;
    va = vp;
    p = q;
    vp = vq;
    if (q >= end) return {TC_NO_TIDE_EVENT, q};
  }
  if (q >= end || !h.ok) return {TC_NO_TIDE_EVENT, q};
  // Halving the bracket about the extreme.
  auto extreme = [&](fixed x, fixed y, fixed z) { return low ? x <= y && x <= z : x >= y && x >= z; };
  while (q - a >= 181) {
    const U32 x = a + (p - a) / 2;
    const fixed vx = h.at(x);
    if (extreme(vx, va, vp)) {
      q = p;
      vq = vp;
      p = x;
      vp = vx;
      continue;
    }
    const U32 y = p + (q - p) / 2;
    const fixed vy = h.at(y);
    if (extreme(vy, vp, vq)) {
      a = p;
      va = vp;
      p = y;
      vp = vy;
    } else {
      a = x;
      va = vx;
      q = y;
      vq = vy;
    }
  }
  if (!h.ok) return {TC_NO_TIDE_EVENT, q};
  // The vertex of the parabola through the three.
  const S64 den = (S64)va + vq - 2 * (S64)vp;
  if (den != 0) p += (U32)(S32)std::lround((double)((S64)va - vq) / (double)den * (double)((p - a) / 2));
  return {type, p};
}

// ---------------------------------------------------------------- station level

namespace {

// The port's clock seconds since 1970 of a date and time, in 64 bits (the
// tables run to 2051, past the board's 32-bit seconds).
bool PortClock(const TC_BA_TIDE_RECORD* r, U32 date, U32 time, S64* pOut) {
  S64 utc = 0;
  if (!tc_date2time64(r->timeBase, date, time, &utc)) return false;
  *pOut = utc + r->timeBase;
  return true;
}

// A run's caller time is the port's clock moved by the day parameters'
// time-zone difference.
S64 CallerOf(const TC_BA_DAY_PARAMS* d, S64 clock) { return clock + d->timeZoneDiff; }
S64 ClockOf(const TC_BA_DAY_PARAMS* d, const TIDE& e) { return tc_record_caller_time(e.Time) - d->timeZoneDiff; }

HARMONICINFOTABLE* Work(BPTABLE* t) { return t ? &t->HarmonicInfoTable : nullptr; }

}  // namespace

ERRORCODE tc_BATide(TC_BA_TIDE_RECORD* r, S32 standard, U32 date, U32 time, TIDE* pTide) {
  if (!standard) {
    // A secondary port's height interpolates between its converted events.
    log_me("tides: no Admiralty secondary-port heights yet");
    return TC_ERR_NO_DATA;
  }
  const TC_BA_DAY_PARAMS* d = r->pDayParams;
  S64 clock = 0;
  if (d == nullptr || !PortClock(r, date, time, &clock)) return TC_ERR_DATE;
  const ERRORCODE s = TC_ba_compute_primary_tide_array(d, CallerOf(d, clock), 0, 1, pTide, Work(r->pTable));
  if (s != TC_OK) return s;
  pTide->Type = pTide->Intensity >= 0 ? TC_AT_OR_ABOVE_DATUM : TC_BELOW_DATUM;
  pTide->Time = (UT_TIMEOFS)time;
  return TC_OK;
}

ERRORCODE tc_GetBABigEvents(TC_BA_TIDE_RECORD* r, U32 date, U32 time, TIDE* pPrevious, TIDE* pNext) {
  const TC_BA_DAY_PARAMS* d = r->pDayParams;
  S64 instant = 0;
  if (d == nullptr || !PortClock(r, date, time, &instant)) return TC_ERR_DATE;
  *pPrevious = {TC_NO_TIDE_EVENT, 0, 0.0};
  *pNext = {TC_NO_TIDE_EVENT, 0, 0.0};
  S64 from = instant - 43200;
  // Events lie hours apart: a handful of searches cross the 12 hours.
  for (int k = 0; k < 16; k++) {
    TIDE e{};
    const ERRORCODE s = TC_ba_next_primary_tides(d, CallerOf(d, from), &e, 1, Work(r->pTable));
    if (s != TC_OK) return s;
    const S64 at = ClockOf(d, e);
    UT_DATE day = 0;
    UT_TIME tod = 0;
    if (!tc_time2date64(at, 0, &day, &tod)) return TC_ERR_DATE;
    S32 seconds = ut_timeofstosecs((UT_TIMEOFS)tod);
    if (day != date) seconds += at >= instant ? 86400 : -86400;
    e.Time = ut_secstotimeofs(seconds);
    if (at >= instant) {
      *pNext = e;
      return TC_OK;
    }
    *pPrevious = e;
    from = at + 3600;
  }
  return TC_ERR_NO_DATA;
}

ERRORCODE tc_DaySpringNeapRatio(const TC_BA_CURRENT_RECORD* c, U32 date, U32 time, S32* pPhase, double* pRatio) {
  const S32 offset = (S32)c->timeOffset * 60;
  UT_DATETIME previous{date, time}, next{date, time};
  S32 kind = 0;
  ERRORCODE s = tc_GetPrevMoonPhase(offset, &previous, &kind);
  if (s != TC_OK) return s;
  s = tc_GetNextMoonPhase(offset, &next, &kind);
  if (s != TC_OK) return s;
  S32 a = 0, b = 0;
  s = ddays(offset, date, time, previous.Date, previous.Time, &a);
  if (s != TC_OK) return s;
  s = ddays(offset, next.Date, next.Time, date, time, &b);
  if (s != TC_OK) return s;
  if (a + b == 0) return TC_ERR_NO_DATA;
  *pPhase = kind;
  *pRatio = (double)b / (double)(a + b);
  return TC_OK;
}
