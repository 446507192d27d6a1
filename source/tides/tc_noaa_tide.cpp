// Tide prediction by the harmonic method: primary heights and extremes, the
// zero search, the ring of reference extremes and the secondary engine.
#include "source/tides/tc_noaa_tide.h"

namespace {

// The search and ring operations carry the station as an untyped context; this cast gives it back
// its type.
const TC_HARMONIC_STATION* station_of(const void* p) { return static_cast<const TC_HARMONIC_STATION*>(p); }

U32 distance(U32 a, U32 b) { return a > b ? a - b : b - a; }

}  // namespace

// Both ends are taken relative to the station's timeBase and must fall in [0, TC_TABLE_END). For
// example, with timeBase 1000 and from 900, a is −100 and the range is not covered.
bool tc_covered(const TC_HARMONIC_STATION* pStation, S64 from, S64 to) {
  S64 a = from - pStation->timeBase, b = to - pStation->timeBase;
  return a >= 0 && b >= 0 && a < (S64)TC_TABLE_END && b < (S64)TC_TABLE_END;
}

// r is 16.16 fixed point, so the product is shifted right 16 bits after adding half a unit.
// Worked: r = 0x8000 (0.5) and x = 3 give p = 0x18000, and (0x18000 + 0x8000) >> 16 = 2. With x =
// −3 the magnitude is rounded the same way and the result is −2.
S64 tc_round_ratio(fixed r, S64 x) {
  // |x| below 2^47: the product fits 64 bits.
  if (x > ((S64)1 << 47)) x = (S64)1 << 47;
  if (x < -((S64)1 << 47)) x = -((S64)1 << 47);
  S64 p = (S64)r * x;
  return p >= 0 ? (p + 0x8000) >> 16 : -((0x8000 - p) >> 16);
}

// Saturates instead of wrapping. For example, 0x100000000 becomes 0x7FFFFFFF.
S32 tc_clamp32(S64 x) { return x > 0x7FFFFFFF ? 0x7FFFFFFF : x < -0x7FFFFFFFll - 1 ? (S32)0x80000000u : (S32)x; }

// ---------------------------------------------------------------- primary engine

ERRORCODE compute_local_tide_data(const TC_HARMONIC_STATION* pStation, CONSTITUENT_PAIR* pPairs, U32 t) {
  fixed v[TC_VECTOR_SIZE];
  // The check comes first because compute_global_tide_data is given t as an offset from timeBase.
  if (!tc_covered(pStation, t, t)) return TC_ERR_TIME_RANGE;
  ERRORCODE e = compute_global_tide_data(v, t - (U32)pStation->timeBase);
  if (e != TC_OK) return e;
  set_tide_data(pStation, v, pPairs);
  return TC_OK;
}

// A single height: the fixed-point sum of the constituents at t, rounded to integer millimetres.
ERRORCODE compute_primary_tide(const TC_HARMONIC_STATION* pStation, U32 t, S32* pHeight) {
  CONSTITUENT_PAIR pairs[TC_MAX_CONSTITUENTS];
  ERRORCODE e = compute_local_tide_data(pStation, pairs, t);
  if (e != TC_OK) return e;
  *pHeight = round_fixed_to_int(sum_components(pStation, pairs, t));
  return TC_OK;
}

ERRORCODE compute_primary_tide_array(const TC_HARMONIC_STATION* pStation, U32 start, U32 step, U32 count,
                                     S32* pValues) {
  // Returning here for count 0 keeps count − 1 below from wrapping.
  if (count == 0) return TC_OK;
  // Both ends must lie in the tables, and the last time must fit in 32 bits so that start + k ×
  // step never wraps.
  if (!tc_covered(pStation, start, (S64)start + (S64)step * (count - 1)) ||
      (U64)start + (U64)step * (count - 1) > 0xFFFFFFFFu)
    return TC_ERR_TIME_RANGE;
  CONSTITUENT_PAIR pairs[TC_MAX_CONSTITUENTS];
  compute_local_tide_data(pStation, pairs, start);
  U32 last = start;
  for (U32 k = 0; k < count; ++k) {
    U32 t = start + k * step;
    // The pairs are set up again only when more than 1800 s have passed. With a step of 360 s, the
    // first refresh is at k = 6 (2160 s); k = 5 is exactly 1800 s and keeps the old pairs.
    if (t - last > TC_REFRESH) {
      compute_local_tide_data(pStation, pairs, t);
      last = t;
    }
    pValues[k] = round_fixed_to_int(sum_components(pStation, pairs, t));
  }
  return TC_OK;
}

// Sets up the pairs at t, then multiplies each amplitude by its entry in pRatios. The walk fills
// pRatios beforehand through compute_component_ratios, so evaluate_tide_derivative needs no ratios
// of its own.
ERRORCODE setup_derivative(const void* pStation, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32 t) {
  const TC_HARMONIC_STATION* s = station_of(pStation);
  ERRORCODE e = compute_local_tide_data(s, pPairs, t);
  if (e != TC_OK) return e;
  for (S32 k = 0; k < s->count; ++k) pPairs[k].amplitude = fixed_multiply(pPairs[k].amplitude, pRatios[k]);
  return TC_OK;
}

fixed evaluate_tide_derivative(const void* pStation, fixed*, CONSTITUENT_PAIR* pPairs, U32 t) {
  return compute_primary_derivative(station_of(pStation), pPairs, t);
}

namespace {

// The false-position offset w × b / (b − d) within the bracket of width w.
// Values too large for their difference to fit (outside the format) are
// halved first, so that the offset never leaves the bracket.
S32 false_position(fixed b, fixed d, U32 w) {
  while ((S64)b - d > 0x7FFFFFFF || (S64)b - d < -0x7FFFFFFFll) {
    b /= 2;
    d /= 2;
  }
  // q = round(w × b / (b − d)), held to [0, w]. Worked: b = 2, d = −6 and w = 60 give 60 × 2/8 =
  // 15.
  S32 q = round_fixed_to_int(fixed_multiply_int(fixed_divide(b, fixed_subtract(b, d)), (S32)w));
  return q < 0 ? 0 : q > (S32)w ? (S32)w : q;
}

}  // namespace

U32 search_zero(const void* pContext, fixed* pRatios, CONSTITUENT_PAIR* pPairs, U32* pLastSetup, U32 low, U32 high,
                fixed b, fixed d, TC_SETUP_OP setup, TC_EVALUATE_OP evaluate) {
  // Brackets of 60 s or less end the loop; a last false-position step places the zero inside them.
  while (high - low > TC_ZERO_TOLERANCE) {
    U32 w = high - low;
    S32 q = false_position(b, d, w);
    // The probe is two thirds of the false-position offset plus one third of the midpoint. Worked:
    // w = 300 and q = 30 give (60 + 150) / 3 = 70, so the probe is at low + 70.
    U32 probe = low + (U32)(2 * q + (S32)(w / 2)) / 3;
    if (!(probe > low && probe < high)) probe = low + w / 2;
    // *pLastSetup is shared with the caller's walk, so pairs set up by either one are reused by
    // the other while they stay within 1800 s.
    if (distance(probe, *pLastSetup) > TC_REFRESH) {
      setup(pContext, pRatios, pPairs, probe);
      *pLastSetup = probe;
    }
    fixed v = evaluate(pContext, pRatios, pPairs, probe);
    if (v == 0) return probe;
    // The value at low keeps the sign of b and the value at high keeps the sign of d, so the zero
    // stays inside [low, high].
    if (fixed_same_sign(v, b)) {
      low = probe;
      b = v;
    } else {
      high = probe;
      d = v;
    }
  }
  return low + (U32)false_position(b, d, high - low);
}

TC_EVENT tc_walk_extreme(const TC_WALK* w, U32 t, U32 end, bool forward) {
  U32 last = t;
  // last tracks the time the pairs were set up for; the lambda at and search_zero both update it.
  w->setup(w->pContext, w->pRatios, w->pPairs, t);
  auto at = [&](U32 x) {
    if (distance(x, last) > TC_REFRESH) {
      w->setup(w->pContext, w->pRatios, w->pPairs, x);
      last = x;
    }
    return w->evaluate(w->pContext, w->pRatios, w->pPairs, x);
  };
  auto before_end = [&](U32 x) { return forward ? x < end : x > end; };
  fixed d0 = at(t);
  // A zero derivative right at the start is stepped past 600 s at a time, so the start itself is
  // never reported as the event.
  while (d0 == 0) {
    t = forward ? t + TC_COARSE_STEP : t - TC_COARSE_STEP;
    if (!before_end(t)) return {w->noneType, t};
    d0 = at(t);
  }
  U32 h = t;
  while (before_end(h)) {
    // A backward probe below 0 would wrap, so the walk ends there.
    if (!forward && h < w->bracket) break;
    U32 probe = forward ? h + w->bracket : h - w->bracket;
    if (!w->probeBeyondEnd && !before_end(probe)) break;
    fixed d1 = at(probe);
    // The value falls where d > 0: falling before the bracket (forward) or
    // after it (backward) makes it a minimum.
    U32 type = forward ? (d0 > 0 ? w->minType : w->maxType) : (d0 > 0 ? w->maxType : w->minType);
    // An exact zero at the probe is the event and needs no search.
    if (d1 == 0) return {type, probe};
    // Equal signs at both ends mean no crossing in this bracket, so the bracket slides on by its
    // length.
    if (fixed_same_sign(d0, d1)) {
      h = probe;
      d0 = d1;
      continue;
    }
    // This case is reached only when probeBeyondEnd is true: the crossing lies past the window's
    // end, so the walk reports no event.
    if (!before_end(probe)) return {w->noneType, probe};
    // Backward brackets are passed in reversed order so that low < high, with b still the value at
    // low.
    U32 z = forward ? search_zero(w->pContext, w->pRatios, w->pPairs, &last, h, probe, d0, d1, w->setup, w->evaluate)
                    : search_zero(w->pContext, w->pRatios, w->pPairs, &last, probe, h, d1, d0, w->setup, w->evaluate);
    return {type, z};
  }
  return {w->noneType, h};
}

TC_EVENT next_primary_tide(const TC_HARMONIC_STATION* pStation, U32 t, fixed* pRatios) {
  // For example, t = 0xFFFDCD80 plus the 144000 s window would reach 2^32.
  if (t >= TC_TIDE_LAST_START) return {TC_NO_TIDE_EVENT, t};
  U32 end = t + TC_TIDE_WINDOW;
  // The window and the 1800 s after it must lie within the tables, or no event is found.
  if (!tc_covered(pStation, t, (S64)end + TC_REFRESH)) return {TC_NO_TIDE_EVENT, t};
  // The ratios are filled once per search, before any setup_derivative call reads them.
  compute_component_ratios(pStation, search_min_period(pStation), pRatios);
  CONSTITUENT_PAIR pairs[TC_MAX_CONSTITUENTS];
  const TC_WALK w{pStation, pRatios, pairs, setup_derivative, evaluate_tide_derivative,
                  TC_HIGH_WATER, TC_LOW_WATER, TC_NO_TIDE_EVENT, TC_TIDE_BRACKET, true};
  return tc_walk_extreme(&w, t, end, true);
}

TC_EVENT previous_primary_tide(const TC_HARMONIC_STATION* pStation, U32 t, fixed* pRatios) {
  // A window reaching back before time 0 would wrap end.
  if (t < TC_TIDE_WINDOW) return {TC_NO_TIDE_EVENT, t};
  U32 end = t - TC_TIDE_WINDOW;
  if (!tc_covered(pStation, (S64)end - TC_REFRESH, (S64)t + TC_REFRESH)) return {TC_NO_TIDE_EVENT, t};
  compute_component_ratios(pStation, search_min_period(pStation), pRatios);
  CONSTITUENT_PAIR pairs[TC_MAX_CONSTITUENTS];
  const TC_WALK w{pStation, pRatios, pairs, setup_derivative, evaluate_tide_derivative,
                  TC_HIGH_WATER, TC_LOW_WATER, TC_NO_TIDE_EVENT, TC_TIDE_BRACKET, true};
  return tc_walk_extreme(&w, t, end, false);
}

namespace {

// Both the primary and secondary times start at the event time. If the height cannot be computed,
// the record becomes a null event.
EXTREME_RECORD extreme_of(const TC_HARMONIC_STATION* pStation, TC_EVENT e) {
  EXTREME_RECORD r{e.time, e.time, e.type, 0, 0};
  if (compute_primary_tide(pStation, e.time, &r.value) != TC_OK) r.type = TC_NO_TIDE_EVENT;
  return r;
}

}  // namespace

EXTREME_RECORD search_next_tide_extreme(const void* pStation, U32 t, fixed* pRatios) {
  return extreme_of(station_of(pStation), next_primary_tide(station_of(pStation), t, pRatios));
}

EXTREME_RECORD search_previous_tide_extreme(const void* pStation, U32 t, fixed* pRatios) {
  return extreme_of(station_of(pStation), previous_primary_tide(station_of(pStation), t, pRatios));
}

BOOLEAN is_null_tide_extreme(const EXTREME_RECORD* pEvent) { return pEvent->type == TC_NO_TIDE_EVENT; }

// Tides have no slack water, so the ring's slack operation does nothing here.
void skip_slack_search(EXTREMES_ARRAY*, const void*, fixed*) {}

// ---------------------------------------------------------------- the ring

void update_extremes(EXTREMES_ARRAY* pRing, U32 t) {
  // o = next + 6 is the oldest slot and o + 11 the newest. The ten slots between them set the
  // window outright; each end slot is blended in by r only where it goes beyond the window.
  S32 o = (pRing->next + 6) % TC_RING;
  S32 lo = pRing->ring[(o + 1) % TC_RING].value, hi = lo;
  for (S32 k = 2; k <= 10; ++k) {
    S32 v = pRing->ring[(o + k) % TC_RING].value;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  U32 ns = pRing->ring[pRing->next].secondaryTime, ps = pRing->ring[pRing->previous].secondaryTime;
  // r runs from 1 when t is at the previous secondary time down to 0 at the next one. Worked: ps =
  // 0, ns = 21600 and t = 5400 give r = 0.75. An oldest value of 1500 over hi = 1200 then gives hi
  // = 1500 + 0.75 × (−300) = 1275.
  fixed r = ns == ps ? 0x8000 : fixed_long_ratio(ns - t, ns - ps);
  S32 v = pRing->ring[o].value;
  if (v > hi) hi = tc_clamp32(v + tc_round_ratio(r, (S64)hi - v));
  if (v < lo) lo = tc_clamp32(v + tc_round_ratio(r, (S64)lo - v));
  v = pRing->ring[(o + 11) % TC_RING].value;
  if (v > hi) hi = tc_clamp32(hi + tc_round_ratio(r, (S64)v - hi));
  if (v < lo) lo = tc_clamp32(lo + tc_round_ratio(r, (S64)v - lo));
  pRing->windowMin = lo;
  pRing->windowMax = hi;
}

void load_extremes_array(EXTREMES_ARRAY* pRing, const void* pStation, U32 t, fixed* pRatios) {
  EXTREME_RECORD* r = pRing->ring;
  // Slot 5 holds the last extreme before t. Each slot below 5 is searched one searchWindow before
  // its successor, and each slot above 5 one searchWindow after its predecessor.
  pRing->previous = 5;
  pRing->next = 6;
  r[5] = pRing->searchPrevious(pStation, t, pRatios);
  for (S32 k = 4; k >= 0; --k) r[k] = pRing->searchPrevious(pStation, r[k + 1].primaryTime - pRing->searchWindow, pRatios);
  r[6] = pRing->searchNext(pStation, r[5].primaryTime + pRing->searchWindow, pRatios);
  for (S32 k = 7; k < TC_RING; ++k) r[k] = pRing->searchNext(pStation, r[k - 1].primaryTime + pRing->searchWindow, pRatios);
  // Until corrections exist, secondary times equal primary times, so next can first be placed by
  // primary times.
  for (EXTREME_RECORD& e : pRing->ring) e.secondaryTime = e.primaryTime;
  while (r[pRing->next].secondaryTime < t && pRing->next < TC_RING - 1) {
    ++pRing->next;
    pRing->previous = pRing->next - 1;
  }
  // The window must exist before the secondaryTime operation runs, because compute_height_factor
  // reads windowMin and windowMax.
  update_extremes(pRing, t);
  for (S32 k = 0; k < TC_RING; ++k) pRing->secondaryTime(pRing, k);
  // Corrections may move events across t, so next steps back while the slot before it is still
  // later than t.
  while (r[pRing->next - 1].secondaryTime > t && pRing->next > 1) {
    --pRing->next;
    pRing->previous = pRing->next - 1;
  }
  pRing->slack(pRing, pStation, pRatios);
  update_extremes_array(pRing, pStation, t, pRatios);
}

void update_extremes_array(EXTREMES_ARRAY* pRing, const void* pStation, U32 t, fixed* pRatios) {
  // Each pass overwrites the oldest slot with the extreme after the newest one and advances
  // previous and next modulo 12.
  while (pRing->ring[pRing->next].secondaryTime < t) {
    S32 o = (pRing->next + 6) % TC_RING;
    const EXTREME_RECORD& newest = pRing->ring[(o + 11) % TC_RING];
    if (pRing->isNull(&newest)) return;
    EXTREME_RECORD e = pRing->searchNext(pStation, newest.primaryTime + pRing->searchWindow, pRatios);
    // A search that does not move forward (the end of time) leaves the ring.
    if (e.primaryTime <= newest.primaryTime) return;
    e.secondaryTime = e.primaryTime;
    pRing->ring[o] = e;
    pRing->previous = pRing->next;
    pRing->next = (pRing->next + 1) % TC_RING;
    pRing->secondaryTime(pRing, o);
    pRing->slack(pRing, pStation, pRatios);
  }
  // The window is recomputed for t even when no slot turned.
  update_extremes(pRing, t);
}

// A value h between the window's ends maps linearly on its own side of zero. Worked: with a window
// of −800 … 1200, h = 600 gives 0.5 + 600/2400 = 0.75, and h = −400 gives 0.5 − 400/1600 = 0.25.
// Zero gives 0.5.
fixed compute_height_factor(const EXTREMES_ARRAY* pRing, S32 h) {
  if (h >= pRing->windowMax) return FIXED_ONE;
  if (h <= pRing->windowMin) return 0;
  if (h < 0) return 0x8000 - fixed_long_ratio((U32)-h, (U32)(-2 * (S64)pRing->windowMin));
  return 0x8000 + fixed_long_ratio((U32)h, (U32)(2 * (S64)pRing->windowMax));
}

U32 tc_map_time(U32 a, U32 prevPrimary, U32 prevSecondary, U32 nextPrimary, U32 nextSecondary) {
  if (nextSecondary <= prevSecondary || a <= prevSecondary) return prevPrimary;
  if (a >= nextSecondary) return nextPrimary;
  // Linear interpolation, with the product taken in 64 bits. Worked: prev (1000, 1600), next
  // (23000, 24600) and a = 13100 give 1000 + 11500 × 22000 / 23000 = 12000.
  return prevPrimary + (U32)((U64)(a - prevSecondary) * (nextPrimary - prevPrimary) / (nextSecondary - prevSecondary));
}

// ---------------------------------------------------------------- secondary engine

namespace {

const TC_SECONDARY_TIDE* secondary_of(const EXTREMES_ARRAY* pRing) {
  return static_cast<const TC_SECONDARY_TIDE*>(pRing->pSecondary);
}

}  // namespace

void tc_setup_tide_ring(EXTREMES_ARRAY* pRing, const TC_SECONDARY_TIDE* pRecord) {
  *pRing = EXTREMES_ARRAY{};
  pRing->searchWindow = TC_TIDE_BRACKET;
  pRing->pSecondary = pRecord;
  pRing->searchNext = search_next_tide_extreme;
  pRing->searchPrevious = search_previous_tide_extreme;
  pRing->isNull = is_null_tide_extreme;
  pRing->secondaryTime = compute_secondary_tide_time;
  pRing->slack = skip_slack_search;
}

S32 compute_secondary_tide_time(EXTREMES_ARRAY* pRing, S32 slot) {
  const TC_SECONDARY_TIDE* s = secondary_of(pRing);
  EXTREME_RECORD& e = pRing->ring[slot];
  fixed B = compute_height_factor(pRing, e.value);
  // The correction is lwTimeDiff + B × (hwTimeDiff − lwTimeDiff). Worked: hw 1800, lw 3600 and B =
  // 0.75 give 2250. A negative correction added as U32 wraps modulo 2^32, which subtracts it.
  S32 correction = tc_clamp32(s->lwTimeDiff + tc_round_ratio(B, (S64)s->hwTimeDiff - s->lwTimeDiff));
  e.secondaryTime = e.primaryTime + (U32)correction;
  return correction;
}

S32 tc_secondary_height(const EXTREMES_ARRAY* pRing, S32 h) {
  const TC_SECONDARY_TIDE* s = secondary_of(pRing);
  fixed B = compute_height_factor(pRing, h);
  // At B = 1 (at or above the window's maximum), only the high-water difference and ratio apply;
  // at B = 0, only the low-water ones.
  S64 D = s->lwHeightDiff + tc_round_ratio(B, (S64)s->hwHeightDiff - s->lwHeightDiff);
  fixed G = fixed_add(s->lwRatio, fixed_multiply(B, fixed_subtract(s->hwRatio, s->lwRatio)));
  return tc_clamp32(D + tc_round_ratio(G, h));
}

void next_secondary_tides(const TC_SECONDARY_TIDE* pRecord, U32 t, TC_TIDE_EVENT* pEvents, U32 count,
                          fixed* pRatios) {
  EXTREMES_ARRAY ring;
  tc_setup_tide_ring(&ring, pRecord);
  load_extremes_array(&ring, pRecord->pReference, t, pRatios);
  for (U32 k = 0; k < count; ++k) {
    // Updating to next's own secondary time turns no slot; it only refreshes the window for that
    // moment.
    U32 at = ring.ring[ring.next].secondaryTime;
    update_extremes_array(&ring, pRecord->pReference, at, pRatios);
    const EXTREME_RECORD& s = ring.ring[ring.next];
    pEvents[k] = {s.type, s.secondaryTime, tc_secondary_height(&ring, s.value)};
    // Moving 10800 s past the reported event turns the ring so that next holds the following
    // event. This is skipped after the last event.
    if (k + 1 < count) update_extremes_array(&ring, pRecord->pReference, s.secondaryTime + TC_TIDE_BRACKET, pRatios);
  }
}

ERRORCODE tc_secondary_array(EXTREMES_ARRAY* pRing, const void* pReference, const TC_HARMONIC_STATION* pHarmonic,
                             U32 start, U32 step, U32 count, S32* pValues, fixed* pRatios, TC_RING_MAP map,
                             TC_RING_VALUE value) {
  if (count == 0) return TC_OK;
  S64 end = (S64)start + (S64)step * (count - 1);
  // Coverage includes two windows (288000 s) on each side, because the ring reaches several
  // extremes before and after the array.
  if (end > 0xFFFFFFFFll || !tc_covered(pHarmonic, (S64)start - 2 * TC_TIDE_WINDOW, end + 2 * TC_TIDE_WINDOW))
    return TC_ERR_TIME_RANGE;
  load_extremes_array(pRing, pReference, start, pRatios);
  CONSTITUENT_PAIR pairs[TC_MAX_CONSTITUENTS];
  U32 last = 0;
  // fresh forces the first setup whatever the value of last.
  bool fresh = false;
  for (U32 k = 0; k < count; ++k) {
    U32 a = start + k * step;
    update_extremes_array(pRing, pReference, a, pRatios);
    U32 t = map(pRing, a);
    // t − last is unsigned, so a mapped time earlier than last wraps to a large value and also
    // refreshes the pairs.
    if (!fresh || t - last > TC_REFRESH) {
      if (compute_local_tide_data(pHarmonic, pairs, t) != TC_OK) return TC_ERR_TIME_RANGE;
      last = t;
      fresh = true;
    }
    pValues[k] = value(pRing, pairs, t);
  }
  return TC_OK;
}

namespace {

U32 tide_map(const EXTREMES_ARRAY* pRing, U32 a) {
  const EXTREME_RECORD& p = pRing->ring[pRing->previous];
  const EXTREME_RECORD& n = pRing->ring[pRing->next];
  return tc_map_time(a, p.primaryTime, p.secondaryTime, n.primaryTime, n.secondaryTime);
}

S32 tide_value(const EXTREMES_ARRAY* pRing, const CONSTITUENT_PAIR* pPairs, U32 t) {
  // The reference height at the mapped time is converted with the window's interpolated
  // corrections.
  return tc_secondary_height(pRing, round_fixed_to_int(sum_components(secondary_of(pRing)->pReference, pPairs, t)));
}

}  // namespace

ERRORCODE compute_secondary_tide_array(const TC_SECONDARY_TIDE* pRecord, U32 start, U32 step, U32 count,
                                       S32* pValues, fixed* pRatios) {
  EXTREMES_ARRAY ring;
  tc_setup_tide_ring(&ring, pRecord);
  // The reference station serves both as the ring's search station and as the harmonic station
  // whose pairs give the values.
  return tc_secondary_array(&ring, pRecord->pReference, pRecord->pReference, start, step, count, pValues, pRatios,
                            tide_map, tide_value);
}
