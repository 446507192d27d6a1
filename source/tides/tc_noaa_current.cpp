// Current prediction by the harmonic method for reversing currents.
#include "source/tides/tc_noaa_current.h"

namespace {

const TC_CURRENT_STATION* current_of(const void* p) { return static_cast<const TC_CURRENT_STATION*>(p); }

}  // namespace

fixed sum_current_components(const TC_CURRENT_STATION* pStation, const CONSTITUENT_PAIR* pPairs, U32 t) {
  const TC_HARMONIC_STATION* h = &pStation->harmonic;
  fixed S = sum_variable_components(h, pPairs, t);
  if (!pStation->sqrtFlag) return fixed_add(S, int_to_fixed(h->meanLevel));
  fixed root = fixed_square_root(S < 0 ? fixed_minus(S) : S);
  if (S < 0) root = fixed_minus(root);
  return fixed_multiply_int(fixed_add(fixed_multiply_int(root, 10), int_to_fixed(h->meanLevel)), 10);
}

ERRORCODE compute_primary_current(const TC_CURRENT_STATION* pStation, U32 t, S32* pSpeed) {
  CONSTITUENT_PAIR pairs[TC_MAX_CONSTITUENTS];
  ERRORCODE e = compute_local_tide_data(&pStation->harmonic, pairs, t);
  if (e != TC_OK) return e;
  *pSpeed = round_fixed_to_int(sum_current_components(pStation, pairs, t));
  return TC_OK;
}

ERRORCODE compute_primary_current_array(const TC_CURRENT_STATION* pStation, U32 start, U32 step, U32 count,
                                        S32* pValues) {
  if (count == 0) return TC_OK;
  S64 end = (S64)start + (S64)step * (count - 1);
  if (end > 0xFFFFFFFFll || !tc_covered(&pStation->harmonic, start, end)) return TC_ERR_TIME_RANGE;
  CONSTITUENT_PAIR pairs[TC_MAX_CONSTITUENTS];
  compute_local_tide_data(&pStation->harmonic, pairs, start);
  U32 last = start;
  for (U32 k = 0; k < count; ++k) {
    U32 t = start + k * step;
    if (t - last > TC_REFRESH) {
      compute_local_tide_data(&pStation->harmonic, pairs, t);
      last = t;
    }
    pValues[k] = round_fixed_to_int(sum_current_components(pStation, pairs, t));
  }
  return TC_OK;
}

ERRORCODE setup_primary_current(const void* pStation, fixed*, CONSTITUENT_PAIR* pPairs, U32 t) {
  return compute_local_tide_data(&current_of(pStation)->harmonic, pPairs, t);
}

fixed evaluate_primary_current(const void* pStation, fixed*, CONSTITUENT_PAIR* pPairs, U32 t) {
  return sum_current_components(current_of(pStation), pPairs, t);
}

TC_EVENT next_primary_current(const TC_CURRENT_STATION* pStation, U32 t0, fixed* pRatios) {
  const TC_HARMONIC_STATION* h = &pStation->harmonic;
  if (t0 > TC_CURRENT_LAST_START) return {TC_NO_CURRENT_EVENT, t0};
  if (!tc_covered(h, t0, (S64)t0 + TC_CURRENT_STEP_LIMIT + TC_REFRESH)) return {TC_NO_CURRENT_EVENT, t0};
  compute_component_ratios(h, search_min_period(h), pRatios);
  CONSTITUENT_PAIR plain[TC_MAX_CONSTITUENTS], scaled[TC_MAX_CONSTITUENTS];
  U32 last = t0;
  compute_local_tide_data(h, plain, t0);
  setup_derivative(h, pRatios, scaled, t0);
  auto refresh = [&](U32 x) {
    if (x - last > TC_REFRESH) {
      compute_local_tide_data(h, plain, x);
      setup_derivative(h, pRatios, scaled, x);
      last = x;
    }
  };
  U32 t = t0;
  fixed w0 = sum_current_components(pStation, plain, t);
  fixed d0 = compute_primary_derivative(h, scaled, t);
  while (w0 == 0 || d0 == 0) {
    t += TC_COARSE_STEP;
    if (t >= t0 + TC_CURRENT_WINDOW) return {TC_NO_CURRENT_EVENT, t};
    refresh(t);
    w0 = sum_current_components(pStation, plain, t);
    d0 = compute_primary_derivative(h, scaled, t);
  }
  U32 probe = t;
  bool slack = false, extreme = false;
  for (probe = t + TC_CURRENT_BRACKET; probe < t0 + TC_CURRENT_STEP_LIMIT; probe += TC_CURRENT_BRACKET) {
    refresh(probe);
    fixed w1 = sum_current_components(pStation, plain, probe);
    if (w1 == 0) return {w0 > 0 ? TC_SLACK_BEFORE_EBB : TC_SLACK_BEFORE_FLOOD, probe};
    if (!fixed_same_sign(w0, w1)) {
      slack = true;
      break;
    }
    fixed d1 = compute_primary_derivative(h, scaled, probe);
    if (d1 == 0) return {d0 > 0 ? TC_MAX_EBB : TC_MAX_FLOOD, probe};
    if (!fixed_same_sign(d0, d1)) {
      extreme = true;
      break;
    }
    w0 = w1;
    d0 = d1;
  }
  if ((!slack && !extreme) || probe >= t0 + TC_CURRENT_WINDOW) return {TC_NO_CURRENT_EVENT, probe};
  U32 low = probe - TC_CURRENT_BRACKET;
  if (extreme) {
    fixed d1 = compute_primary_derivative(h, scaled, probe);
    U32 lastScaled = last;
    return {d0 > 0 ? TC_MAX_EBB : TC_MAX_FLOOD,
            search_zero(h, pRatios, scaled, &lastScaled, low, probe, d0, d1, setup_derivative, evaluate_tide_derivative)};
  }
  fixed w1 = sum_current_components(pStation, plain, probe);
  return {w0 > 0 ? TC_SLACK_BEFORE_EBB : TC_SLACK_BEFORE_FLOOD,
          search_zero(pStation, pRatios, plain, &last, low, probe, w0, w1, setup_primary_current,
                      evaluate_primary_current)};
}

namespace {

EXTREME_RECORD current_extreme(const TC_CURRENT_STATION* pStation, TC_EVENT e) {
  EXTREME_RECORD r{e.time, e.time, e.type, 0, 0};
  if (compute_primary_current(pStation, e.time, &r.value) != TC_OK) r.type = TC_NO_TIDE_EVENT;
  return r;
}

}  // namespace

EXTREME_RECORD search_next_current_extreme(const void* pStation, U32 t, fixed* pRatios) {
  const TC_CURRENT_STATION* s = current_of(pStation);
  return current_extreme(s, next_primary_tide(&s->harmonic, t, pRatios));
}

EXTREME_RECORD search_previous_current_extreme(const void* pStation, U32 t, fixed* pRatios) {
  const TC_CURRENT_STATION* s = current_of(pStation);
  return current_extreme(s, previous_primary_tide(&s->harmonic, t, pRatios));
}
