// Prediction arrays and runs of events in the caller's clock.
#include "source/tides/tc_arrays.h"

#include <limits>

#include "source/tides/tc_ba_tide.h"

// Caller time minus the zone difference and the 2000 epoch gives engine seconds. Times before the
// epoch, or beyond U32, fail. Example: TC_EPOCH_2000 + 3600 with tzd 3600 gives 0.
bool tc_engine_time(S64 t, S32 tzd, U32* pEngine) {
  const S64 e = t - tzd - TC_EPOCH_2000;
  if (e < 0 || e > (S64)0xFFFFFFFFu) return false;
  *pEngine = (U32)e;
  return true;
}

// The inverse of tc_engine_time. Record times keep the caller's zone and count only from the
// epoch.
S64 tc_caller_time(U32 e, S32 tzd) { return (S64)e + tzd + TC_EPOCH_2000; }

UT_TIMEOFS tc_record_time(S64 t) { return (UT_TIMEOFS)(t - TC_EPOCH_2000); }

S64 tc_record_caller_time(UT_TIMEOFS t) { return (S64)t + TC_EPOCH_2000; }

namespace {

// Engine values are in thousandths: 1500 gives 1.5.
FLOAT Thousandths(S32 v) { return v * 0.001; }

// The engine time of a chunk's first sample: the start plus whole steps.
bool ChunkStart(S64 start, U32 step, U32 done, S32 tzd, U32* pEngine) {
  // step × done is formed in 64 bits before the range check. Each chunk's start is recomputed from
  // start rather than accumulated.
  return tc_engine_time(start + (S64)step * done, tzd, pEngine);
}

// The tide kinds of a table: rising while a value exceeds the one before.
template <class Fill>
ERRORCODE TideArray(S64 start, U32 step, U32 count, TIDE* pOut, S32 tzd, S32 compare, HARMONICINFOTABLE* w,
                    Fill fill) {
  // Samples pass through the work table's buffer one chunk of at most TC_CHUNK at a time.
  S32* values = w->MHC.Buffer.Vect.Sint;
  for (U32 done = 0; done < count;) {
    const U32 n = count - done < TC_CHUNK ? count - done : TC_CHUNK;
    U32 e;
    if (!ChunkStart(start, step, done, tzd, &e)) return TC_ERR_DATE;
    const ERRORCODE s = fill(e, n, values);
    if (s != TC_OK) return s;
    for (U32 i = 0; i < n; i++) {
      TIDE& o = pOut[done + i];
      o.Time = tc_record_time(start + (S64)step * (done + i));
      o.Intensity = Thousandths(values[i]);
      // A value equal to the one before counts as falling. compare carries over across chunks.
      o.Type = values[i] > compare ? TC_RISING : TC_FALLING;
      compare = values[i];
    }
    done += n;
  }
  // The first sample had no real predecessor, so with two or more samples it takes the second's
  // kind. A single sample keeps the kind chosen from SingleCompare.
  if (count >= 2) pOut[0].Type = pOut[1].Type;
  return TC_OK;
}

// The comparison value of a single sample: what the next extreme says.
S32 SingleCompare(U32 nextType) {
  // Before low water the tide falls: with INT_MAX nothing exceeds compare, so the result is
  // FALLING. Otherwise INT_MIN makes any larger value RISING.
  return nextType == TC_LOW_WATER ? std::numeric_limits<S32>::max() : std::numeric_limits<S32>::min();
}

// A negative value means ebb. The direction is zeroed when the speed is within TC_SLOW_SPEED
// thousandths of zero, but the type is still set.
void CurrentSample(CURRENT& o, S64 t, S32 v, U32 flood, U32 ebb) {
  o.Time = tc_record_time(t);
  o.Intensity = Thousandths(v);
  o.Type = v < 0 ? TC_EBB_CURRENT : TC_FLOOD_CURRENT;
  o.Direction = (v < 0 ? ebb : flood);
  if (v > -TC_SLOW_SPEED && v < TC_SLOW_SPEED) o.Direction = 0;
}

template <class Fill>
ERRORCODE CurrentArray(S64 start, U32 step, U32 count, CURRENT* pOut, S32 tzd, U32 flood, U32 ebb,
                       HARMONICINFOTABLE* w, Fill fill) {
  S32* values = w->MHC.Buffer.Vect.Sint;
  for (U32 done = 0; done < count;) {
    const U32 n = count - done < TC_CHUNK ? count - done : TC_CHUNK;
    U32 e;
    if (!ChunkStart(start, step, done, tzd, &e)) return TC_ERR_DATE;
    const ERRORCODE s = fill(e, n, values);
    if (s != TC_OK) return s;
    for (U32 i = 0; i < n; i++) CurrentSample(pOut[done + i], start + (S64)step * (done + i), values[i], flood, ebb);
    done += n;
  }
  return TC_OK;
}

void RotarySample(CURRENT& o, S64 t, U32 type, const current_data& p) {
  o.Time = tc_record_time(t);
  o.Type = (U8)type;
  o.Intensity = Thousandths((S32)p.speed);
  // Below TC_SLOW_SPEED the direction reads 0; the type is taken from the caller as given.
  o.Direction = p.speed < (U32)TC_SLOW_SPEED ? 0 : p.direction;
}

fixed* Ratios(HARMONICINFOTABLE* w) { return w->MHC.Buffer.Vect.Fixed; }

}  // namespace

namespace {

// A primary table: a single sample's kind comes from the next extreme
// (next(e) gives its type).
template <class Next, class Fill>
ERRORCODE PrimaryTable(S64 start, U32 step, U32 count, TIDE* out, S32 tzd, HARMONICINFOTABLE* w, Next next,
                       Fill fill) {
  // A count of 0 writes nothing. Only a single sample needs the next extreme, found from start, to
  // choose its kind.
  if (count == 0) return TC_OK;
  S32 compare = 0;
  if (count == 1) {
    U32 e;
    if (!tc_engine_time(start, tzd, &e)) return TC_ERR_DATE;
    compare = SingleCompare(next(e));
  }
  return TideArray(start, step, count, out, tzd, compare, w, fill);
}

}  // namespace

ERRORCODE TC_compute_primary_tide_array(const TC_HARMONIC_STATION* st, S64 start, U32 step, U32 count, TIDE* out,
                                        HARMONICINFOTABLE* w) {
  return PrimaryTable(
      start, step, count, out, st->timeZoneDiff, w, [&](U32 e) { return next_primary_tide(st, e, Ratios(w)).type; },
      [&](U32 e, U32 n, S32* v) { return compute_primary_tide_array(st, e, step, n, v); });
}

ERRORCODE TC_ba_compute_primary_tide_array(const TC_BA_DAY_PARAMS* d, S64 start, U32 step, U32 count, TIDE* out,
                                           HARMONICINFOTABLE* w) {
  return PrimaryTable(
      start, step, count, out, d->timeZoneDiff, w, [&](U32 e) { return ba_next_primary_tide(d, e).type; },
      [&](U32 e, U32 n, S32* v) { return ba_compute_primary_tide_array(d, e, step, n, v); });
}

ERRORCODE TC_compute_secondary_tide_array(const TC_SECONDARY_TIDE* r, S64 start, U32 step, U32 count, TIDE* out,
                                          HARMONICINFOTABLE* w) {
  // The same rule as PrimaryTable, using the secondary station's next event.
  if (count == 0) return TC_OK;
  S32 compare = 0;
  if (count == 1) {
    U32 e;
    if (!tc_engine_time(start, r->timeZoneDiff, &e)) return TC_ERR_DATE;
    TC_TIDE_EVENT next;
    next_secondary_tides(r, e, &next, 1, Ratios(w));
    compare = SingleCompare(next.type);
  }
  return TideArray(start, step, count, out, r->timeZoneDiff, compare, w, [&](U32 e, U32 n, S32* v) {
    return compute_secondary_tide_array(r, e, step, n, v, Ratios(w));
  });
}

ERRORCODE TC_compute_primary_current_array(const TC_CURRENT_STATION* st, S64 start, U32 step, U32 count,
                                           CURRENT* out, HARMONICINFOTABLE* w) {
  return CurrentArray(start, step, count, out, st->harmonic.timeZoneDiff, st->floodDirection, st->ebbDirection, w,
                      [&](U32 e, U32 n, S32* v) { return compute_primary_current_array(st, e, step, n, v); });
}

ERRORCODE TC_compute_secondary_current_array(const TC_SECONDARY_CURRENT* r, S64 start, U32 step, U32 count,
                                             CURRENT* out, HARMONICINFOTABLE* w) {
  return CurrentArray(start, step, count, out, r->timeZoneDiff, r->floodDirection, r->ebbDirection, w,
                      [&](U32 e, U32 n, S32* v) {
                        return compute_secondary_current_array(r, e, step, n, v, Ratios(w));
                      });
}

ERRORCODE TC_compute_primary_rotary_array(const TC_ROTARY_STATION* st, S64 start, U32 step, U32 count, CURRENT* out,
                                          HARMONICINFOTABLE* w) {
  if (count == 0) return TC_OK;
  const S32 tzd = st->pA->harmonic.timeZoneDiff;
  U32 e;
  if (!tc_engine_time(start, tzd, &e)) return TC_ERR_DATE;
  // Each sample takes the kind of the next rotary event at or after it. The search is repeated
  // only once a sample's time passes the event held in last.
  TC_ROTARY_EVENT last = next_primary_rotary(st, e, Ratios(w));
  U32 kind = identify_rotary(last.type);
  current_data* pairs = w->MHC.Buffer.El.CurrentData;
  for (U32 done = 0; done < count;) {
    const U32 n = count - done < TC_CHUNK ? count - done : TC_CHUNK;
    if (!ChunkStart(start, step, done, tzd, &e)) return TC_ERR_DATE;
    // The pairs in the work table are copied field by field from the engine's direction and speed
    // records, which have the same size.
    static_assert(sizeof(current_data) == sizeof(TC_DIRECTION_SPEED));
    TC_DIRECTION_SPEED ds[TC_CHUNK];
    const ERRORCODE s = compute_primary_rotary_array(st, e, step, n, ds);
    if (s != TC_OK) return s;
    for (U32 i = 0; i < n; i++) {
      pairs[i] = {ds[i].direction, ds[i].speed};
      const U32 at = e + step * i;
      if (at > last.time) {
        last = next_primary_rotary(st, at, Ratios(w));
        kind = identify_rotary(last.type);
      }
      RotarySample(out[done + i], start + (S64)step * (done + i), kind, pairs[i]);
    }
    done += n;
  }
  return TC_OK;
}

ERRORCODE TC_compute_secondary_rotary_array(const TC_SECONDARY_CURRENT* r, S64 start, U32 step, U32 count,
                                            CURRENT* out, HARMONICINFOTABLE* w) {
  current_data* pairs = w->MHC.Buffer.El.CurrentData;
  // The engine writes each sample's type into the same work table, chunk by chunk, for
  // RotarySample to read.
  U32* types = w->MHC.Buffer.El.Enum;
  for (U32 done = 0; done < count;) {
    const U32 n = count - done < TC_CHUNK ? count - done : TC_CHUNK;
    U32 e;
    if (!ChunkStart(start, step, done, r->timeZoneDiff, &e)) return TC_ERR_DATE;
    TC_DIRECTION_SPEED ds[TC_CHUNK];
    const ERRORCODE s = compute_secondary_rotary_array(r, e, step, n, ds, types, Ratios(w));
    if (s != TC_OK) return s;
    for (U32 i = 0; i < n; i++) {
      pairs[i] = {ds[i].direction, ds[i].speed};
      RotarySample(out[done + i], start + (S64)step * (done + i), types[i], pairs[i]);
    }
    done += n;
  }
  return TC_OK;
}

// ---------------------------------------------------------------- runs of events

namespace {

// One event at a time: search(e) finds the next event and writes record k,
// giving its engine time; the next search starts restart seconds later.
template <class Out, class Search>
ERRORCODE PrimaryRun(S64 start, S32 tzd, Out* out, U32 count, U32 restart, Search search) {
  U32 e;
  if (count == 0) return TC_OK;
  if (!tc_engine_time(start, tzd, &e)) return TC_ERR_DATE;
  for (U32 k = 0; k < count; k++) {
    U32 at = 0;
    const ERRORCODE s = search(e, out[k], &at);
    if (s != TC_OK) return s;
    // When the next search start would pass the U32 range, the run ends. It returns TC_OK if that
    // was the last record; otherwise it returns TC_ERR_TIME_RANGE and the remaining records are
    // left unwritten.
    if (at > 0xFFFFFFFFu - restart) return k + 1 < count ? TC_ERR_TIME_RANGE : TC_OK;
    // Searching again restart seconds after the event keeps the same event from being found twice.
    e = at + restart;
  }
  return TC_OK;
}

// Chunks of up to 50 events: engine(e, events, n) fills them, write(record,
// event) converts one; the next chunk starts restart seconds after the last
// event of the chunk.
template <class Event, class Out, class Engine, class Write>
ERRORCODE SecondaryRun(S64 start, S32 tzd, Out* out, U32 count, U32 restart, Engine engine, Write write) {
  U32 e;
  if (count == 0) return TC_OK;
  if (!tc_engine_time(start, tzd, &e)) return TC_ERR_DATE;
  Event events[TC_EVENT_CHUNK];
  for (U32 done = 0; done < count;) {
    const U32 n = count - done < TC_EVENT_CHUNK ? count - done : TC_EVENT_CHUNK;
    // The engine returns no error code; only the time range can end a run early.
    engine(e, events, n);
    for (U32 i = 0; i < n; i++) write(out[done + i], events[i]);
    done += n;
    // The same limit as PrimaryRun, tested against the last event of the chunk.
    if (events[n - 1].time > 0xFFFFFFFFu - restart) return done < count ? TC_ERR_TIME_RANGE : TC_OK;
    e = events[n - 1].time + restart;
  }
  return TC_OK;
}

void RotaryEvent(CURRENT& o, const TC_ROTARY_EVENT& ev, S32 tzd) {
  // The event's engine time is turned back into caller time before it is stored as a record time.
  RotarySample(o, tc_caller_time(ev.time, tzd), ev.type, {ev.direction, ev.speed});
}

}  // namespace

ERRORCODE TC_next_primary_tides(const TC_HARMONIC_STATION* st, S64 start, TIDE* out, U32 count,
                                HARMONICINFOTABLE* w) {
  return PrimaryRun(start, st->timeZoneDiff, out, count, TC_TIDE_BRACKET, [&](U32 e, TIDE& o, U32* pAt) {
    const TC_EVENT ev = next_primary_tide(st, e, Ratios(w));
    S32 height = 0;
    // The height is computed at the event's engine time; the record time goes back through caller
    // time.
    const ERRORCODE s = compute_primary_tide(st, ev.time, &height);
    if (s != TC_OK) return s;
    o = {(U8)ev.type, tc_record_time(tc_caller_time(ev.time, st->timeZoneDiff)), Thousandths(height)};
    *pAt = ev.time;
    return TC_OK;
  });
}

// No ratios are needed here, so the work table goes unused.
ERRORCODE TC_ba_next_primary_tides(const TC_BA_DAY_PARAMS* d, S64 start, TIDE* out, U32 count, HARMONICINFOTABLE*) {
  return PrimaryRun(start, d->timeZoneDiff, out, count, TC_TIDE_BRACKET, [&](U32 e, TIDE& o, U32* pAt) {
    const TC_EVENT ev = ba_next_primary_tide(d, e);
    S32 height = 0;
    const ERRORCODE s = ba_compute_primary_tide(d, ev.time, &height);
    if (s != TC_OK) return s;
    o = {(U8)ev.type, tc_record_time(tc_caller_time(ev.time, d->timeZoneDiff)), Thousandths(height)};
    *pAt = ev.time;
    return TC_OK;
  });
}

ERRORCODE TC_next_secondary_tides(const TC_SECONDARY_TIDE* r, S64 start, TIDE* out, U32 count,
                                  HARMONICINFOTABLE* w) {
  return SecondaryRun<TC_TIDE_EVENT>(
      start, r->timeZoneDiff, out, count, TC_TIDE_BRACKET,
      [&](U32 e, TC_TIDE_EVENT* ev, U32 n) { next_secondary_tides(r, e, ev, n, Ratios(w)); },
      [&](TIDE& o, const TC_TIDE_EVENT& ev) {
        o = {(U8)ev.type, tc_record_time(tc_caller_time(ev.time, r->timeZoneDiff)), Thousandths(ev.height)};
      });
}

ERRORCODE TC_next_primary_currents(const TC_CURRENT_STATION* st, S64 start, CURRENT* out, U32 count,
                                   HARMONICINFOTABLE* w) {
  const S32 tzd = st->harmonic.timeZoneDiff;
  return PrimaryRun(start, tzd, out, count, TC_CURRENT_BRACKET, [&](U32 e, CURRENT& o, U32* pAt) {
    const TC_EVENT ev = next_primary_current(st, e, Ratios(w));
    S32 v = 0;
    const ERRORCODE s = compute_primary_current(st, ev.time, &v);
    if (s != TC_OK) return s;
    CurrentSample(o, tc_caller_time(ev.time, tzd), v, st->floodDirection, st->ebbDirection);
    // CurrentSample chose the kind from the sign, but the event's own type replaces it; the
    // direction still follows the sign.
    o.Type = (U8)ev.type;
    *pAt = ev.time;
    return TC_OK;
  });
}

ERRORCODE TC_next_secondary_currents(const TC_SECONDARY_CURRENT* r, S64 start, CURRENT* out, U32 count,
                                     HARMONICINFOTABLE* w) {
  // This run restarts TC_REFRESH seconds after each chunk, where the other current runs use
  // TC_CURRENT_BRACKET.
  return SecondaryRun<TC_CURRENT_EVENT>(
      start, r->timeZoneDiff, out, count, TC_REFRESH,
      [&](U32 e, TC_CURRENT_EVENT* ev, U32 n) { next_secondary_currents(r, e, ev, n, Ratios(w)); },
      [&](CURRENT& o, const TC_CURRENT_EVENT& ev) {
        CurrentSample(o, tc_caller_time(ev.time, r->timeZoneDiff), ev.speed, r->floodDirection, r->ebbDirection);
        o.Type = (U8)ev.type;
      });
}

ERRORCODE TC_next_primary_rotaries(const TC_ROTARY_STATION* st, S64 start, CURRENT* out, U32 count,
                                   HARMONICINFOTABLE* w) {
  const S32 tzd = st->pA->harmonic.timeZoneDiff;
  return PrimaryRun(start, tzd, out, count, TC_CURRENT_BRACKET, [&](U32 e, CURRENT& o, U32* pAt) {
    const TC_ROTARY_EVENT ev = next_primary_rotary(st, e, Ratios(w));
    RotaryEvent(o, ev, tzd);
    *pAt = ev.time;
    return TC_OK;
  });
}

ERRORCODE TC_next_secondary_rotaries(const TC_SECONDARY_CURRENT* r, S64 start, CURRENT* out, U32 count,
                                     HARMONICINFOTABLE* w) {
  return SecondaryRun<TC_ROTARY_EVENT>(
      start, r->timeZoneDiff, out, count, TC_CURRENT_BRACKET,
      [&](U32 e, TC_ROTARY_EVENT* ev, U32 n) { next_secondary_rotaries(r, e, ev, n, Ratios(w)); },
      [&](CURRENT& o, const TC_ROTARY_EVENT& ev) { RotaryEvent(o, ev, r->timeZoneDiff); });
}
