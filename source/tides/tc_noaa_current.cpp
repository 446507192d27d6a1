// Current prediction by the harmonic method for reversing currents.
#include "source/tides/tc_noaa_current.h"

namespace {

const TC_CURRENT_STATION* current_of(const void* p) { return static_cast<const TC_CURRENT_STATION*>(p); }

}  // namespace

// Without sqrtFlag this is the plain sum plus the mean level. With it, the sum's magnitude is
// square-rooted and its sign put back, so direction survives: S = −4.0 gives −2.0, then × 10, plus
// the mean level, × 10 again.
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
  // Computed in 64 bits so that a series running past the 32-bit time range is caught instead of
  // wrapping.
  S64 end = (S64)start + (S64)step * (count - 1);
  if (end > 0xFFFFFFFFll || !tc_covered(&pStation->harmonic, start, end)) return TC_ERR_TIME_RANGE;
  CONSTITUENT_PAIR pairs[TC_MAX_CONSTITUENTS];
  compute_local_tide_data(&pStation->harmonic, pairs, start);
  U32 last = start;
  for (U32 k = 0; k < count; ++k) {
    U32 t = start + k * step;
    // The pairs hold node factors and angles for one moment. They are recomputed only once t is
    // more than TC_REFRESH past the last refresh.
    if (t - last > TC_REFRESH) {
      compute_local_tide_data(&pStation->harmonic, pairs, t);
      last = t;
    }
    pValues[k] = round_fixed_to_int(sum_current_components(pStation, pairs, t));
  }
  return TC_OK;
}

// Adapters in the void-pointer form that search_zero calls back; the fixed pointer is not used.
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
  // Ratios are taken against the station's shortest period, and setup_derivative applies them to
  // the scaled pairs used for the derivative. The plain pairs give the value.
  compute_component_ratios(h, search_min_period(h), pRatios);
  CONSTITUENT_PAIR plain[TC_MAX_CONSTITUENTS], scaled[TC_MAX_CONSTITUENTS];
  U32 last = t0;
  compute_local_tide_data(h, plain, t0);
  setup_derivative(h, pRatios, scaled, t0);
  // Refreshes both sets of pairs together and updates the shared last.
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
  // A start where the value or the derivative is exactly zero has no sign to compare. So t moves
  // in coarse steps until both are non-zero, or until TC_CURRENT_WINDOW passes.
  while (w0 == 0 || d0 == 0) {
    t += TC_COARSE_STEP;
    if (t >= t0 + TC_CURRENT_WINDOW) return {TC_NO_CURRENT_EVENT, t};
    refresh(t);
    w0 = sum_current_components(pStation, plain, t);
    d0 = compute_primary_derivative(h, scaled, t);
  }
  U32 probe = t;
  bool slack = false, extreme = false;
  // Probes at TC_CURRENT_BRACKET intervals. A change of sign in the value brackets a slack, and
  // one in the derivative brackets an extreme; an exact zero is itself the event. The value is
  // tested first, so a slack wins when both change in one interval.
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
  // If no sign changes before TC_CURRENT_STEP_LIMIT, or the change is found beyond
  // TC_CURRENT_WINDOW, the result is no event at the last probe.
  if ((!slack && !extreme) || probe >= t0 + TC_CURRENT_WINDOW) return {TC_NO_CURRENT_EVENT, probe};
  U32 low = probe - TC_CURRENT_BRACKET;
  // search_zero refines the bracket [low, probe]: on the derivative with the scaled pairs for an
  // extreme, or on the value for a slack. The extreme branch hands search_zero a copy of last.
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
  // Both times are set to the event's time. If the current computation fails, the record takes the
  // tide search's no-event type.
  EXTREME_RECORD r{e.time, e.time, e.type, 0, 0};
  if (compute_primary_current(pStation, e.time, &r.value) != TC_OK) r.type = TC_NO_TIDE_EVENT;
  return r;
}

}  // namespace

EXTREME_RECORD search_next_current_extreme(const void* pStation, U32 t, fixed* pRatios) {
  const TC_CURRENT_STATION* s = current_of(pStation);
  // The extremes come from the tide search on the station's harmonic head; only the value is
  // computed as a current.
  return current_extreme(s, next_primary_tide(&s->harmonic, t, pRatios));
}

EXTREME_RECORD search_previous_current_extreme(const void* pStation, U32 t, fixed* pRatios) {
  const TC_CURRENT_STATION* s = current_of(pStation);
  return current_extreme(s, previous_primary_tide(&s->harmonic, t, pRatios));
}

// ---------------------------------------------------------------- secondary reversing currents

namespace {

const TC_SECONDARY_CURRENT* secondary_current_of(const EXTREMES_ARRAY* pRing) {
  return static_cast<const TC_SECONDARY_CURRENT*>(pRing->pSecondary);
}

// The 64-bit sum cannot overflow: mean(0xFFFFFFFF, 1) is 0x80000000.
U32 mean(U32 a, U32 b) { return (U32)(((U64)a + b) / 2); }

}  // namespace

void tc_setup_current_ring(EXTREMES_ARRAY* pRing, const TC_SECONDARY_CURRENT* pRecord) {
  *pRing = EXTREMES_ARRAY{};
  pRing->searchWindow = TC_CURRENT_BRACKET;
  pRing->pSecondary = pRecord;
  pRing->searchNext = search_next_current_extreme;
  pRing->searchPrevious = search_previous_current_extreme;
  // The extremes come from the tide search: its "none" is the tide's.
  pRing->isNull = is_null_tide_extreme;
  pRing->secondaryTime = compute_secondary_current_time;
  pRing->slack = search_current_slack;
}

S32 compute_secondary_current_time(EXTREMES_ARRAY* pRing, S32 slot) {
  const TC_SECONDARY_CURRENT* c = secondary_current_of(pRing);
  EXTREME_RECORD& e = pRing->ring[slot];
  // s is the mean of the two slack differences, summed in 64 bits.
  S32 s = (S32)(((S64)c->slackFloodTimeDiff + c->slackEbbTimeDiff) / 2);
  S32 v, m, T;
  if (e.type == TC_MAX_FLOOD) {
    v = e.value;
    m = pRing->windowMax;
    T = c->floodTimeDiff;
  } else {
    // Every type other than max flood is handled as ebb. The value and the window minimum are
    // negated, so both compare as positive magnitudes.
    v = -e.value;
    m = -pRing->windowMin;
    T = c->ebbTimeDiff;
  }
  // A v at or above m takes the full T, and a negative v takes s. Otherwise the 16.16 ratio v / m
  // goes to tc_round_ratio together with T − s. A zero or negative m never reaches
  // fixed_long_ratio with v ≥ 0, because then v ≥ m.
  S32 correction = v >= m ? T : v < 0 ? s : tc_clamp32(s + tc_round_ratio(fixed_long_ratio((U32)v, (U32)m), (S64)T - s));
  e.secondaryTime = e.primaryTime + (U32)correction;
  return correction;
}

void search_current_slack(EXTREMES_ARRAY* pRing, const void* pStation, fixed* pRatios) {
  const TC_SECONDARY_CURRENT* c = secondary_current_of(pRing);
  const EXTREME_RECORD& p = pRing->ring[pRing->previous];
  const EXTREME_RECORD& n = pRing->ring[pRing->next];
  // Searches from 300 seconds after the previous extreme. If no slack is found, the slack is put
  // midway between the two extremes in both time scales.
  TC_EVENT e = next_primary_current(current_of(pStation), p.primaryTime + 300, pRatios);
  if (e.type == TC_SLACK_BEFORE_FLOOD || e.type == TC_SLACK_BEFORE_EBB) {
    pRing->slackTime = e.time;
    pRing->slackSecondaryTime =
        e.time + (U32)(e.type == TC_SLACK_BEFORE_FLOOD ? c->slackFloodTimeDiff : c->slackEbbTimeDiff);
  } else {
    pRing->slackTime = mean(n.primaryTime, p.primaryTime);
    pRing->slackSecondaryTime = mean(n.secondaryTime, p.secondaryTime);
  }
}

U32 tc_map_current_time(const EXTREMES_ARRAY* pRing, U32 a) {
  const EXTREME_RECORD& p = pRing->ring[pRing->previous];
  const EXTREME_RECORD& n = pRing->ring[pRing->next];
  // Secondary times before the secondary slack map through the previous extreme and the slack;
  // later ones map through the slack and the next extreme.
  if (a < pRing->slackSecondaryTime)
    return tc_map_time(a, p.primaryTime, p.secondaryTime, pRing->slackTime, pRing->slackSecondaryTime);
  return tc_map_time(a, pRing->slackTime, pRing->slackSecondaryTime, n.primaryTime, n.secondaryTime);
}

void interpolate_current_data(const EXTREMES_ARRAY* pRing, S32 v, S32* pSpeedDiff, fixed* pRatio) {
  const TC_SECONDARY_CURRENT* c = secondary_current_of(pRing);
  // Speed difference and ratio run from the ebb values at B = 0 to the flood values at B = 1.0.
  // fixed_multiply by exactly 1.0 returns the other operand, so at B = 1.0 the ratio equals
  // floodRatio.
  fixed B = compute_height_factor(pRing, v);
  *pSpeedDiff = tc_clamp32(c->ebbSpeedDiff + tc_round_ratio(B, (S64)c->floodSpeedDiff - c->ebbSpeedDiff));
  *pRatio = fixed_add(c->ebbRatio, fixed_multiply(B, fixed_subtract(c->floodRatio, c->ebbRatio)));
}

S32 tc_secondary_speed(const EXTREMES_ARRAY* pRing, S32 v) {
  S32 diff;
  fixed ratio;
  interpolate_current_data(pRing, v, &diff, &ratio);
  // The speed is ratio × v + difference, clamped to 32 bits.
  return tc_clamp32(tc_round_ratio(ratio, v) + diff);
}

ERRORCODE setup_secondary_current(const void* pContext, fixed*, CONSTITUENT_PAIR* pPairs, U32 a) {
  const TC_SECONDARY_CURRENT_CONTEXT* x = static_cast<const TC_SECONDARY_CURRENT_CONTEXT*>(pContext);
  // Both read a secondary time a and work at its mapped primary time on the reference station.
  return compute_local_tide_data(&x->pRecord->pReference->harmonic, pPairs, tc_map_current_time(x->pRing, a));
}

fixed evaluate_secondary_current(const void* pContext, fixed*, CONSTITUENT_PAIR* pPairs, U32 a) {
  const TC_SECONDARY_CURRENT_CONTEXT* x = static_cast<const TC_SECONDARY_CURRENT_CONTEXT*>(pContext);
  U32 t = tc_map_current_time(x->pRing, a);
  S32 v = round_fixed_to_int(sum_current_components(x->pRecord->pReference, pPairs, t));
  return int_to_fixed(tc_secondary_speed(x->pRing, v));
}

void next_secondary_currents(const TC_SECONDARY_CURRENT* pRecord, U32 a, TC_CURRENT_EVENT* pEvents, U32 count,
                             fixed* pRatios) {
  const TC_CURRENT_STATION* ref = pRecord->pReference;
  EXTREMES_ARRAY ring;
  tc_setup_current_ring(&ring, pRecord);
  load_extremes_array(&ring, ref, a, pRatios);
  TC_SECONDARY_CURRENT_CONTEXT context{pRecord, &ring};
  CONSTITUENT_PAIR pairs[TC_MAX_CONSTITUENTS];
  // p starts as the secondary speed at a, or 0 if the data for that time fail.
  U32 t = tc_map_current_time(&ring, a);
  S32 p = 0;
  if (compute_local_tide_data(&ref->harmonic, pairs, t) == TC_OK)
    p = tc_secondary_speed(&ring, round_fixed_to_int(sum_current_components(ref, pairs, t)));
  U32 pa = a;
  U32 k = 0;
  while (k < count) {
    update_extremes_array(&ring, ref, ring.ring[ring.next].secondaryTime, pRatios);
    const EXTREME_RECORD& s = ring.ring[ring.next];
    TC_CURRENT_EVENT out{TC_NO_CURRENT_EVENT, s.secondaryTime, 0};
    if (s.type == TC_MAX_FLOOD || s.type == TC_MAX_EBB) {
      out.type = s.type;
      out.speed = tc_secondary_speed(&ring, s.value);
    }
    // A change of sign between the last output speed and this one means a slack lies between them,
    // found by search_zero over [pa, out.time]. The slack is before flood when this event is max
    // flood, otherwise before ebb. A speed of 0 counts as not negative here.
    if (!int_same_sign(out.speed, p) && out.time > pa) {
      // A slack lies between the last output and this event.
      U32 last = 0xFFFFFFFFu;
      U32 z = search_zero(&context, pRatios, pairs, &last, pa, out.time, int_to_fixed(p), int_to_fixed(out.speed),
                          setup_secondary_current, evaluate_secondary_current);
      pEvents[k++] = {out.type == TC_MAX_FLOOD ? TC_SLACK_BEFORE_FLOOD : TC_SLACK_BEFORE_EBB, z, 0};
      if (k == count) return;
    }
    pEvents[k++] = out;
    if (k == count) return;
    // Moves the ring one bracket past this output before the next round reads its next extreme.
    update_extremes_array(&ring, ref, out.time + TC_CURRENT_BRACKET, pRatios);
    // A ring that cannot move on (no event any more) ends the list.
    if (ring.ring[ring.next].secondaryTime <= out.time) {
      while (k < count) pEvents[k++] = {TC_NO_CURRENT_EVENT, out.time, 0};
      return;
    }
    p = out.speed;
    pa = out.time;
  }
}

namespace {

// The callback that tc_secondary_array uses for each value: the reference current at primary time
// t, turned into a secondary speed.
S32 current_value(const EXTREMES_ARRAY* pRing, const CONSTITUENT_PAIR* pPairs, U32 t) {
  return tc_secondary_speed(
      pRing, round_fixed_to_int(sum_current_components(secondary_current_of(pRing)->pReference, pPairs, t)));
}

}  // namespace

ERRORCODE compute_secondary_current_array(const TC_SECONDARY_CURRENT* pRecord, U32 start, U32 step, U32 count,
                                          S32* pValues, fixed* pRatios) {
  EXTREMES_ARRAY ring;
  tc_setup_current_ring(&ring, pRecord);
  return tc_secondary_array(&ring, pRecord->pReference, &pRecord->pReference->harmonic, start, step, count, pValues,
                            pRatios, tc_map_current_time, current_value);
}
