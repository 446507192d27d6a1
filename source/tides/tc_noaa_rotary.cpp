// Current prediction by the harmonic method for rotary currents.
#include "source/tides/tc_noaa_rotary.h"

namespace {

// Component A's harmonic data; its summed value is the first coordinate of the current vector
// passed to cartesian_to_polar.
const TC_HARMONIC_STATION* A(const TC_ROTARY_STATION* s) { return &s->pA->harmonic; }
// Component B's harmonic data; its summed value is the vector's second coordinate.
const TC_HARMONIC_STATION* B(const TC_ROTARY_STATION* s) { return &s->pB->harmonic; }

// A rotary time span is usable only when the tables of both components cover it.
bool covered(const TC_ROTARY_STATION* s, S64 from, S64 to) {
  return tc_covered(A(s), from, to) && tc_covered(B(s), from, to);
}

// Copies the pairs with each amplitude multiplied by the matching ratio and the phase kept. Both
// arrays hold h->count pairs.
void scale(const TC_HARMONIC_STATION* h, const CONSTITUENT_PAIR* plain, const fixed* ratios, CONSTITUENT_PAIR* out) {
  for (S32 k = 0; k < h->count; ++k) out[k] = {fixed_multiply(plain[k].amplitude, ratios[k]), plain[k].phase};
}

// Both components get ratios against one shared reference, taken from the shorter of their minimum
// periods. B's ratios start right after A's, so pRatios must hold A(s)->count + B(s)->count
// values.
void set_ratios(const TC_ROTARY_STATION* s, fixed* pRatios) {
  U32 ref = min_period_index(search_min_period(A(s)), search_min_period(B(s)));
  compute_component_ratios(A(s), ref, pRatios);
  compute_component_ratios(B(s), ref, pRatios + A(s)->count);
}

// Whether d lies on the open arc from p to q in increasing direction.
bool on_arc(U32 d, U32 p, U32 q) { return p < q ? d > p && d < q : d > p || d < q; }

}  // namespace

TC_DIRECTION_SPEED compute_primary_rotary_data(const TC_ROTARY_STATION* pStation, const CONSTITUENT_PAIR* pPairsA,
                                               const CONSTITUENT_PAIR* pPairsB, U32 t) {
  fixed a = sum_components(A(pStation), pPairsA, t), b = sum_components(B(pStation), pPairsB, t);
  fixed angle, radius;
  cartesian_to_polar(a, b, &angle, &radius);
  S32 speed = round_fixed_to_int(radius);
  // A zero vector has no angle, so a still current reports direction 0.
  if (speed == 0) return {0, 0};
  U32 direction = pStation->axisDirection + (U32)round_fixed_to_int(fixed_multiply_int(angle, 21600));
  if (direction > 21599) direction -= 21600;
  return {direction, (U32)speed};
}

// One sample with step 0, so the array's coverage check applies to the single time t.
ERRORCODE compute_primary_rotary(const TC_ROTARY_STATION* pStation, U32 t, TC_DIRECTION_SPEED* pResult) {
  return compute_primary_rotary_array(pStation, t, 0, 1, pResult);
}

// Pairs are computed at start and recomputed only once a sample lies more than TC_REFRESH seconds
// past the last computation. Each sample is then summed with those pairs.
ERRORCODE compute_primary_rotary_array(const TC_ROTARY_STATION* pStation, U32 start, U32 step, U32 count,
                                       TC_DIRECTION_SPEED* pResults) {
  if (count == 0) return TC_OK;
  // The last sample time is computed in 64 bits. A table that would run past 0xFFFFFFFF is
  // rejected instead of wrapping, so the U32 sample times below cannot overflow.
  S64 end = (S64)start + (S64)step * (count - 1);
  if (end > 0xFFFFFFFFll || !covered(pStation, start, end)) return TC_ERR_TIME_RANGE;
  CONSTITUENT_PAIR pa[TC_MAX_CONSTITUENTS], pb[TC_MAX_CONSTITUENTS];
  U32 last = start;
  compute_local_tide_data(A(pStation), pa, start);
  compute_local_tide_data(B(pStation), pb, start);
  for (U32 k = 0; k < count; ++k) {
    U32 t = start + k * step;
    if (t - last > TC_REFRESH) {
      compute_local_tide_data(A(pStation), pa, t);
      compute_local_tide_data(B(pStation), pb, t);
      last = t;
    }
    pResults[k] = compute_primary_rotary_data(pStation, pa, pb, t);
  }
  return TC_OK;
}

// The value is a·a' + b·b', which is half the derivative of a² + b². Its sign is the sign of the
// speed's change, so its zeros are the speed maxima and minima. The derivatives come from the
// ratio-scaled pairs filled by setup_rotary.
fixed compute_rotary_derivative(const TC_ROTARY_STATION* s, const TC_ROTARY_PAIRS* p, U32 t) {
  fixed a = sum_components(A(s), p->a, t), b = sum_components(B(s), p->b, t);
  fixed da = compute_primary_derivative(A(s), p->scaledA, t), db = compute_primary_derivative(B(s), p->scaledB, t);
  return fixed_add(fixed_multiply(fixed_scale(da, 128), fixed_scale(a, 128)),
                   fixed_multiply(fixed_scale(db, 128), fixed_scale(b, 128)));
}

// Setup callback of the walk. It ignores its own pair argument and fills the context's pairs:
// first the plain pairs of A and B at t, then the scaled copies. An error from either component
// returns before any scaling.
ERRORCODE setup_rotary(const void* pContext, fixed* pRatios, CONSTITUENT_PAIR*, U32 t) {
  const TC_ROTARY_CONTEXT* x = static_cast<const TC_ROTARY_CONTEXT*>(pContext);
  const TC_ROTARY_STATION* s = x->pStation;
  TC_ROTARY_PAIRS* p = x->pPairs;
  ERRORCODE e = compute_local_tide_data(A(s), p->a, t);
  if (e == TC_OK) e = compute_local_tide_data(B(s), p->b, t);
  if (e != TC_OK) return e;
  scale(A(s), p->a, pRatios, p->scaledA);
  scale(B(s), p->b, pRatios + A(s)->count, p->scaledB);
  return TC_OK;
}

// Evaluate callback of the walk. It reads only the pairs that setup_rotary last stored in the
// context, so a setup must precede it.
fixed evaluate_rotary_current_derivative(const void* pContext, fixed*, CONSTITUENT_PAIR*, U32 t) {
  const TC_ROTARY_CONTEXT* x = static_cast<const TC_ROTARY_CONTEXT*>(pContext);
  return compute_rotary_derivative(x->pStation, x->pPairs, t);
}

TC_EVENT next_local_primary_rotary(const TC_ROTARY_STATION* pStation, U32 t0, fixed* pRatios) {
  // TC_CURRENT_LAST_START is 0xFFFFFFFF − 108000, so end = t0 + TC_CURRENT_WINDOW fits in 32 bits;
  // for t0 at the limit it is exactly 0xFFFFFFFF.
  if (t0 > TC_CURRENT_LAST_START) return {TC_NO_CURRENT_EVENT, t0};
  U32 end = t0 + TC_CURRENT_WINDOW;
  // Coverage is required from t0 through TC_REFRESH past the window's end, with the sum taken in
  // 64 bits.
  if (!covered(pStation, t0, (S64)end + TC_REFRESH)) return {TC_NO_CURRENT_EVENT, t0};
  set_ratios(pStation, pRatios);
  TC_ROTARY_PAIRS pairs;
  TC_ROTARY_CONTEXT context{pStation, &pairs};
  // The walk uses the rotary setup and derivative callbacks and reports zeros as TC_ROTARY_MAXIMUM
  // or TC_ROTARY_MINIMUM; when nothing is found it returns TC_NO_CURRENT_EVENT.
  const TC_WALK w{&context, pRatios, nullptr, setup_rotary, evaluate_rotary_current_derivative,
                  TC_ROTARY_MAXIMUM, TC_ROTARY_MINIMUM, TC_NO_CURRENT_EVENT, TC_CURRENT_BRACKET, false};
  return tc_walk_extreme(&w, t0, end, true);
}

TC_EVENT previous_local_primary_rotary(const TC_ROTARY_STATION* pStation, U32 t0, fixed* pRatios) {
  // Rejects t0 below one window, so t0 − TC_CURRENT_WINDOW cannot wrap below zero.
  if (t0 < TC_CURRENT_WINDOW) return {TC_NO_CURRENT_EVENT, t0};
  U32 end = t0 - TC_CURRENT_WINDOW;
  if (!covered(pStation, (S64)end - TC_REFRESH, (S64)t0 + TC_REFRESH)) return {TC_NO_CURRENT_EVENT, t0};
  set_ratios(pStation, pRatios);
  TC_ROTARY_PAIRS pairs;
  TC_ROTARY_CONTEXT context{pStation, &pairs};
  const TC_WALK w{&context, pRatios, nullptr, setup_rotary, evaluate_rotary_current_derivative,
                  TC_ROTARY_MAXIMUM, TC_ROTARY_MINIMUM, TC_NO_CURRENT_EVENT, TC_CURRENT_BRACKET, false};
  return tc_walk_extreme(&w, t0, end, false);
}

namespace {

// When compute_primary_rotary fails its range check it writes nothing, so r keeps {0, 0}.
TC_DIRECTION_SPEED at(const TC_ROTARY_STATION* s, U32 t) {
  TC_DIRECTION_SPEED r{0, 0};
  compute_primary_rotary(s, t, &r);
  return r;
}

// Whether a replaces the best event of its kind.
bool stronger(U32 type, U32 speed, U32 best) { return type == TC_ROTARY_MAXIMUM ? speed > best : speed < best; }

}  // namespace

// Finds the first principal extreme after T. Each group of same-kind local extremes lying within
// TC_ROTARY_SPAN of each other is reduced to its strongest member: the fastest maximum or the
// slowest minimum. The search starts TC_ROTARY_LEAD seconds before T, so a group that began before
// T is judged whole. Example: T = 20000 starts the first search at 8600 + TC_COARSE_STEP.
TC_ROTARY_EVENT next_primary_rotary(const TC_ROTARY_STATION* pStation, U32 T, fixed* pRatios) {
  U32 c = T > TC_ROTARY_LEAD ? T - TC_ROTARY_LEAD : 0;
  for (;;) {
    // Starting TC_COARSE_STEP past c skips an event lying exactly at c.
    TC_EVENT e = next_local_primary_rotary(pStation, c + TC_COARSE_STEP, pRatios);
    if (e.type == TC_NO_CURRENT_EVENT) return {TC_NO_CURRENT_EVENT, e.time, 0, 0};
    TC_DIRECTION_SPEED v = at(pStation, e.time);
    TC_ROTARY_EVENT best{e.type, e.time, v.direction, v.speed};
    for (U32 from = e.time;;) {
      TC_EVENT n = next_local_primary_rotary(pStation, from + TC_COARSE_STEP, pRatios);
      // Within 30 hours of the first: a station whose maxima kept growing
      // would otherwise be scanned to the end of the tables.
      if (n.type == TC_NO_CURRENT_EVENT || n.time <= from || n.time > best.time + TC_ROTARY_SPAN ||
          n.time > e.time + TC_CURRENT_WINDOW)
        break;
      // Only extremes of the best one's kind compete; an extreme of the other kind in between does
      // not end the group.
      if (n.type == best.type) {
        TC_DIRECTION_SPEED w = at(pStation, n.time);
        if (stronger(n.type, w.speed, best.speed)) best = {n.type, n.time, w.direction, w.speed};
      }
      from = n.time;
    }
    // A group whose principal event is not after T is passed over. The next pass starts from that
    // event's time, so each pass moves forward.
    if (best.time > T) {
      best.type = identify_rotary_event(&best, pStation, pRatios);
      return best;
    }
    c = best.time;
  }
}

// The circle is split by the line through m, the numeric mean of the flood and ebb directions, and
// o, its opposite. The half from p to q holds the ebb direction. Example: F = 0 and E = 10800 give
// m = 5400 and o = 16200; since F < E the ebb half is (5400, 16200). A direction exactly on the
// dividing line counts as flood.
U32 identify_rotary_event(const TC_ROTARY_EVENT* pEvent, const TC_ROTARY_STATION* pStation, fixed* pRatios) {
  U32 F = pStation->floodDirection, E = pStation->ebbDirection;
  U32 m = (F + E) / 2;
  U32 o = m + 10800 > 21599 ? m - 10800 : m + 10800;
  U32 p = F > E ? o : m, q = F > E ? m : o;
  if (pEvent->type == TC_ROTARY_MAXIMUM) return on_arc(pEvent->direction, p, q) ? TC_MAX_EBB : TC_MAX_FLOOD;
  // A minimum is named after what follows it: the next local extreme at least TC_CURRENT_BRACKET
  // later. Its direction on the ebb half makes the minimum slack before ebb.
  TC_EVENT n = next_local_primary_rotary(pStation, pEvent->time + TC_CURRENT_BRACKET, pRatios);
  return on_arc(at(pStation, n.time).direction, p, q) ? TC_SLACK_BEFORE_EBB : TC_SLACK_BEFORE_FLOOD;
}

// Maps the type of the upcoming event to the running state before it. Heading for a flood maximum
// or for slack before ebb means the current is flooding.
U32 identify_rotary(U32 type) {
  if (type == TC_MAX_FLOOD || type == TC_SLACK_BEFORE_EBB) return TC_FLOOD_CURRENT;
  if (type == TC_MAX_EBB || type == TC_SLACK_BEFORE_FLOOD) return TC_EBB_CURRENT;
  return TC_NO_CURRENT_EVENT;
}

BOOLEAN is_null_rotary_extreme(const EXTREME_RECORD* pEvent) { return pEvent->type == TC_NO_CURRENT_EVENT; }

// Ring adapter. Both time fields get the event time, the speed goes into value and the direction
// into extra.
EXTREME_RECORD search_next_rotary_extreme(const void* pStation, U32 t, fixed* pRatios) {
  TC_ROTARY_EVENT e = next_primary_rotary(static_cast<const TC_ROTARY_STATION*>(pStation), t, pRatios);
  return {e.time, e.time, e.type, (S32)e.speed, e.direction};
}

EXTREME_RECORD search_previous_rotary_extreme(const void* pStation, U32 T, fixed* pRatios) {
  const TC_ROTARY_STATION* s = static_cast<const TC_ROTARY_STATION*>(pStation);
  // T + TC_ROTARY_LEAD is clamped at 0xFFFFFFFF instead of wrapping.
  U32 c = T < 0xFFFFFFFFu - TC_ROTARY_LEAD ? T + TC_ROTARY_LEAD : 0xFFFFFFFFu;
  for (;;) {
    // Fewer than TC_COARSE_STEP seconds remain before c, so no backward search fits.
    if (c < TC_COARSE_STEP) return {c, c, TC_NO_CURRENT_EVENT, 0, 0};
    TC_EVENT e = previous_local_primary_rotary(s, c - TC_COARSE_STEP, pRatios);
    if (e.type == TC_NO_CURRENT_EVENT) return {e.time, e.time, TC_NO_CURRENT_EVENT, 0, 0};
    TC_DIRECTION_SPEED v = at(s, e.time);
    TC_ROTARY_EVENT best{e.type, e.time, v.direction, v.speed};
    // The loop condition keeps from − TC_COARSE_STEP from wrapping below zero.
    for (U32 from = e.time; from >= TC_COARSE_STEP;) {
      TC_EVENT n = previous_local_primary_rotary(s, from - TC_COARSE_STEP, pRatios);
      if (n.type == TC_NO_CURRENT_EVENT || n.time >= from || n.time + TC_ROTARY_SPAN < best.time ||
          n.time + TC_CURRENT_WINDOW < e.time)
        break;
      if (n.type == best.type) {
        TC_DIRECTION_SPEED w = at(s, n.time);
        if (stronger(n.type, w.speed, best.speed)) best = {n.type, n.time, w.direction, w.speed};
      }
      from = n.time;
    }
    // Only a principal event strictly before T is returned; otherwise the search moves back to
    // that event.
    if (best.time < T) {
      U32 type = identify_rotary_event(&best, s, pRatios);
      return {best.time, best.time, type, (S32)best.speed, best.direction};
    }
    c = best.time;
  }
}

// ---------------------------------------------------------------- secondary rotary currents

namespace {

const TC_SECONDARY_CURRENT* rotary_secondary_of(const EXTREMES_ARRAY* pRing) {
  return static_cast<const TC_SECONDARY_CURRENT*>(pRing->pSecondary);
}

// The increasing distance from a to b modulo a turn.
U32 turn_distance(U32 a, U32 b) { return b >= a ? b - a : b + 21600 - a; }

// The closed arc from p to q in increasing direction.
bool on_closed_arc(U32 d, U32 p, U32 q) { return p <= q ? d >= p && d <= q : d >= p || d <= q; }

}  // namespace

// The ring is zeroed and then wired to the rotary searches and the rotary time correction. Slack
// search is skipped, because rotary slacks are already found as speed minima.
void tc_setup_rotary_ring(EXTREMES_ARRAY* pRing, const TC_SECONDARY_CURRENT* pRecord) {
  *pRing = EXTREMES_ARRAY{};
  pRing->searchWindow = TC_CURRENT_BRACKET;
  pRing->pSecondary = pRecord;
  pRing->searchNext = search_next_rotary_extreme;
  pRing->searchPrevious = search_previous_rotary_extreme;
  pRing->isNull = is_null_rotary_extreme;
  pRing->secondaryTime = compute_secondary_rotary_time;
  pRing->slack = skip_slack_search;
}

// Linear position of v in the speed window, as a fixed fraction. Example: a window of 200 … 1200
// with v = 700 gives 0x8000, which is one half.
fixed tc_rotary_speed_factor(const EXTREMES_ARRAY* pRing, S32 v) {
  if (v <= pRing->windowMin) return 0;
  if (v >= pRing->windowMax) return FIXED_ONE;
  if (pRing->windowMax <= pRing->windowMin) return 0x8000;
  return fixed_long_ratio((U32)(v - pRing->windowMin), (U32)(pRing->windowMax - pRing->windowMin));
}

// S is the mean of the two slack time differences and M the mean of the two maximum differences. A
// maximum moves from S toward its own difference as the speed factor rises; a slack moves from its
// own difference toward M. Example: flood 600, ebb 1200, slacks 0 and 300 give M = 900 and S =
// 150. A flood maximum at factor 1 then gets 150 + 450 = 600. Unsigned addition lets a negative
// correction move the time earlier.
S32 compute_secondary_rotary_time(EXTREMES_ARRAY* pRing, S32 slot) {
  const TC_SECONDARY_CURRENT* c = rotary_secondary_of(pRing);
  EXTREME_RECORD& e = pRing->ring[slot];
  S64 S = ((S64)c->slackFloodTimeDiff + c->slackEbbTimeDiff) / 2, M = ((S64)c->floodTimeDiff + c->ebbTimeDiff) / 2;
  S64 base = M, span = 0;
  switch (e.type) {
    case TC_MAX_FLOOD: base = S, span = c->floodTimeDiff - S; break;
    case TC_MAX_EBB: base = S, span = c->ebbTimeDiff - S; break;
    case TC_SLACK_BEFORE_FLOOD: base = c->slackFloodTimeDiff, span = M - base; break;
    case TC_SLACK_BEFORE_EBB: base = c->slackEbbTimeDiff, span = M - base; break;
    default: break;
  }
  S32 correction = tc_clamp32(base + tc_round_ratio(tc_rotary_speed_factor(pRing, e.value), span));
  e.secondaryTime = e.primaryTime + (U32)correction;
  return correction;
}

// g runs from one half to 1 when the next event is flood-bound and from one half to 0 when it is
// ebb-bound; any other next event keeps one half. The speed difference and ratio are placed
// between the ebb value (g = 0) and the flood value (g = 1). Example: flood difference 100, ebb
// difference −50 and f = 0 give 25.
void interpolate_rotary_data(const EXTREMES_ARRAY* pRing, S32 v, S32* pSpeedDiff, fixed* pRatio) {
  const TC_SECONDARY_CURRENT* c = rotary_secondary_of(pRing);
  fixed f = tc_rotary_speed_factor(pRing, v);
  U32 next = pRing->ring[pRing->next].type;
  fixed g = 0x8000;
  if (next == TC_MAX_FLOOD || next == TC_SLACK_BEFORE_EBB) g = 0x8000 + f / 2;
  if (next == TC_MAX_EBB || next == TC_SLACK_BEFORE_FLOOD) g = 0x8000 - f / 2;
  *pSpeedDiff = tc_clamp32(c->ebbSpeedDiff + tc_round_ratio(g, (S64)c->floodSpeedDiff - c->ebbSpeedDiff));
  *pRatio = fixed_add(c->ebbRatio, fixed_multiply(g, fixed_subtract(c->floodRatio, c->ebbRatio)));
}

// Secondary speed = ratio × reference speed + difference, rounded and clamped to 32 bits.
S32 tc_secondary_rotary_speed(const EXTREMES_ARRAY* pRing, S32 v) {
  S32 diff;
  fixed ratio;
  interpolate_rotary_data(pRing, v, &diff, &ratio);
  return tc_clamp32(tc_round_ratio(ratio, v) + diff);
}

// Uses the next maximum (stepping over a slack to the following slot) and the previous ring event.
// It interpolates along the arc between their reference directions, mapping the maximum's
// direction to that station's flood or ebb direction. Example: Fs 900, Es 11700, a flood maximum
// at 0, previous at 10800 and a = 16200 give f = 0.5 and 22500 − 5400 = 17100. l is unwrapped
// above the other direction so that l − other stays within one turn.
U32 secondary_rotary_direction(const EXTREMES_ARRAY* pRing, U32 Fs, U32 Es, U32 a) {
  const EXTREME_RECORD* N = &pRing->ring[pRing->next];
  if (N->type == TC_SLACK_BEFORE_FLOOD || N->type == TC_SLACK_BEFORE_EBB) N = &pRing->ring[(pRing->next + 1) % TC_RING];
  const EXTREME_RECORD& P = pRing->ring[pRing->previous];
  if (N->type > TC_MAX_EBB || P.type == TC_NO_CURRENT_EVENT) return 10800;
  U32 D = N->extra, Ep = P.extra, X, Y, k;
  if (on_closed_arc(a, Ep, D)) {
    k = 1 - N->type;
    X = Ep, Y = D;
  } else {
    k = N->type;
    X = D, Y = Ep;
  }
  fixed f = fixed_long_ratio(turn_distance(a, Y), turn_distance(X, Y));
  U32 l, other;
  if (k == 0) {
    l = Es < Fs ? Es + 21600 : Es;
    other = Fs;
  } else {
    l = Fs < Es ? Fs + 21600 : Fs;
    other = Es;
  }
  U32 d = l - (U32)tc_round_ratio(f, (S64)l - other);
  return d >= 21600 ? d - 21600 : d;
}

void next_secondary_rotaries(const TC_SECONDARY_CURRENT* pRecord, U32 t, TC_ROTARY_EVENT* pEvents, U32 count,
                             fixed* pRatios) {
  EXTREMES_ARRAY ring;
  tc_setup_rotary_ring(&ring, pRecord);
  load_extremes_array(&ring, pRecord->pRotaryReference, t, pRatios);
  for (U32 k = 0; k < count; ++k) {
    // Brings the ring up to the next event's own secondary time before it is read.
    update_extremes_array(&ring, pRecord->pRotaryReference, ring.ring[ring.next].secondaryTime, pRatios);
    const EXTREME_RECORD& s = ring.ring[ring.next];
    U32 speed = s.type == TC_NO_CURRENT_EVENT ? 0 : (U32)tc_secondary_rotary_speed(&ring, s.value);
    pEvents[k] = {s.type, s.secondaryTime,
                  secondary_rotary_direction(&ring, pRecord->floodDirection, pRecord->ebbDirection, s.extra), speed};
    // Advancing TC_CURRENT_BRACKET past the event just emitted makes the next loop pick the
    // following event.
    update_extremes_array(&ring, pRecord->pRotaryReference, s.secondaryTime + TC_CURRENT_BRACKET, pRatios);
  }
}

ERRORCODE compute_secondary_rotary_array(const TC_SECONDARY_CURRENT* pRecord, U32 start, U32 step, U32 count,
                                         TC_DIRECTION_SPEED* pResults, U32* pTypes, fixed* pRatios) {
  if (count == 0) return TC_OK;
  const TC_ROTARY_STATION* ref = pRecord->pRotaryReference;
  S64 end = (S64)start + (S64)step * (count - 1);
  // Coverage is checked with a margin of two tide windows on each side, in 64 bits, so start minus
  // the margin may fall below zero without wrapping.
  if (end > 0xFFFFFFFFll || !covered(ref, (S64)start - 2 * TC_TIDE_WINDOW, end + 2 * TC_TIDE_WINDOW))
    return TC_ERR_TIME_RANGE;
  EXTREMES_ARRAY ring;
  tc_setup_rotary_ring(&ring, pRecord);
  load_extremes_array(&ring, ref, start, pRatios);
  CONSTITUENT_PAIR pa[TC_MAX_CONSTITUENTS], pb[TC_MAX_CONSTITUENTS];
  U32 last = 0;
  bool fresh = false;
  for (U32 k = 0; k < count; ++k) {
    U32 a = start + k * step;
    update_extremes_array(&ring, ref, a, pRatios);
    const EXTREME_RECORD& p = ring.ring[ring.previous];
    const EXTREME_RECORD& n = ring.ring[ring.next];
    // The secondary sample time a is mapped to a reference time between the ring's previous and
    // next events.
    U32 t = tc_map_time(a, p.primaryTime, p.secondaryTime, n.primaryTime, n.secondaryTime);
    // fresh forces a computation at the first sample. If t falls before last, the unsigned
    // difference wraps large and also forces one.
    if (!fresh || t - last > TC_REFRESH) {
      if (compute_local_tide_data(A(ref), pa, t) != TC_OK || compute_local_tide_data(B(ref), pb, t) != TC_OK)
        return TC_ERR_TIME_RANGE;
      last = t;
      fresh = true;
    }
    TC_DIRECTION_SPEED v = compute_primary_rotary_data(ref, pa, pb, t);
    pResults[k] = {secondary_rotary_direction(&ring, pRecord->floodDirection, pRecord->ebbDirection, v.direction),
                   (U32)tc_secondary_rotary_speed(&ring, (S32)v.speed)};
    // The running state is taken from the event the ring is heading for.
    pTypes[k] = identify_rotary(n.type);
  }
  return TC_OK;
}
