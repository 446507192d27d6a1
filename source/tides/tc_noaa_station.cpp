// Station-level tide and current operations of the harmonic method.
#include "source/tides/tc_noaa_station.h"

#include "source/lsvc/lsvc.h"
#include "source/tides/tc_sun_moon.h"

namespace {

// A NaN marks a correction that the record lacks.
bool Missing(const FLOAT& v) { return IsNaF(&v); }

// The caller's clock seconds of a date and time of day: converted at the
// given time base and the base added back, in 64 bits (the dates of the
// tables run past the board's 32-bit seconds, to 2051).
bool ClockTime(S32 timeBase, UT_DATE date, UT_TIME time, S64* pOut) {
  S64 seconds = 0;
  // On a failed conversion, pOut is left unchanged.
  if (!tc_date2time64(timeBase, date, time, &seconds)) return false;
  *pOut = seconds + timeBase;
  return true;
}

// An event's clock time rounded to the whole minute (30 s and less down).
S64 RoundToMinute(S64 t) {
  // C++ % keeps the sign of t, so 60 is added to get a remainder in 0 … 59. Example: t = −95 gives
  // r = 25 and −120; t = 95 gives r = 35 and 120.
  const S64 r = ((t % 60) + 60) % 60;
  return r <= 30 ? t - r : t - r + 60;
}

// Whether clock time t lies on the date; its time of day then.
enum class OnDate { Yes, No, Fails };
OnDate TimeOfDay(S64 t, UT_DATE date, UT_TIMEOFS* pTime) {
  UT_DATE d = 0;
  UT_TIME tod = 0;
  // Base 0: t is already in clock seconds.
  if (!tc_time2date64(t, 0, &d, &tod)) return OnDate::Fails;
  // A time on another date leaves pTime untouched.
  if (d != date) return OnDate::No;
  *pTime = (UT_TIMEOFS)tod;
  return OnDate::Yes;
}

// A secondary tide needs all six corrections; any NaN counts as missing.
bool TideCorrectionsMissing(const TC_NOAA_TIDE_RECORD* r) {
  return Missing(r->hwTimeDiff) || Missing(r->lwTimeDiff) || Missing(r->hwRatio) || Missing(r->lwRatio) ||
         Missing(r->hwHeightDiff) || Missing(r->lwHeightDiff);
}

// A secondary current is missing corrections when any of the ratios, the maximum time differences
// or the slack time differences is NaN.
bool CurrentCorrectionsMissing(const TC_NOAA_CURRENT_RECORD* r) {
  return Missing(r->floodRatio) || Missing(r->ebbRatio) || Missing(r->floodTimeDiff) || Missing(r->ebbTimeDiff) ||
         Missing(r->firstSlackTimeDiff) || Missing(r->secondSlackTimeDiff);
}

HARMONICINFOTABLE* Work(BPTABLE* t) { return &t->HarmonicInfoTable; }

// The primary flag chooses the harmonic record or the secondary record; both use the record
// table's work area.
ERRORCODE TideArray(TC_NOAA_TIDE_RECORD* r, S32 primary, S64 start, U32 step, U32 count, TIDE* out) {
  if (primary) return TC_compute_primary_tide_array(&r->harmonic, start, step, count, out, Work(r->pTable));
  return TC_compute_secondary_tide_array(&r->secondary, start, step, count, out, Work(r->pTable));
}

// An intensity of exactly zero counts as at or above the datum.
U8 DatumKind(const TIDE& t) { return t.Intensity >= 0 ? TC_AT_OR_ABOVE_DATUM : TC_BELOW_DATUM; }

// Samples per table: hours × 20 / step.
bool TableCount(S32 hours, U16 step, U32* pCount) {
  // A zero step is rejected before it can divide.
  if (step == 0) {
    log_me("tides: a table with a step of 0");
    return false;
  }
  *pCount = hours > 0 ? (U32)hours * 20u / step : 0u;
  return true;
}

// Directions of a current in degrees, from minutes of arc.
void ToDegrees(CURRENT* c, U32 n) {
  for (U32 k = 0; k < n; k++) c[k].Direction /= 60.0;
}

}  // namespace

// ---------------------------------------------------------------- tides

ERRORCODE tc_NOAATide(TC_NOAA_TIDE_RECORD* r, S32 primary, UT_DATE date, UT_TIME time, TIDE* tide) {
  // A secondary station is refused outright when any correction is missing.
  if (!primary && TideCorrectionsMissing(r)) return TC_ERR_NO_DATA;
  S64 t;
  if (!ClockTime(r->stationTimeBase, date, time, &t)) return TC_ERR_DATE;
  const ERRORCODE s = TideArray(r, primary, t, 0, 1, tide);
  if (s != TC_OK) return s;
  tide->Type = DatumKind(*tide);
  // The sample is labelled with the requested time of day, not a converted one.
  tide->Time = (UT_TIMEOFS)time;
  return TC_OK;
}

// Samples are spaced step × 180 seconds apart. Each is labelled by adding that spacing to the
// requested time of day.
ERRORCODE tc_NOAATides(TC_NOAA_TIDE_RECORD* r, S32 primary, UT_DATE date, UT_TIME time, S32 hours, U16 step,
                       TIDE* tides) {
  if (!primary && TideCorrectionsMissing(r)) return TC_ERR_NO_DATA;
  U32 n;
  if (!TableCount(hours, step, &n)) return TC_ERR_TIME_RANGE;
  S64 t;
  if (!ClockTime(r->stationTimeBase, date, time, &t)) return TC_ERR_DATE;
  const ERRORCODE s = TideArray(r, primary, t, (U32)step * 180u, n, tides);
  if (s != TC_OK) return s;
  const UT_TIMEOFS advance = ut_secstotimeofs((S32)step * 180);
  UT_TIMEOFS at = (UT_TIMEOFS)time;
  for (U32 k = 0; k < n; k++) {
    tides[k].Type = DatumKind(tides[k]);
    tides[k].Time = at;
    at = ut_addtimeofs(at, advance);
  }
  return TC_OK;
}

// Finds the five events following a point 900 seconds before midnight. They are then kept, as
// times of day, only when they fall on the requested date.
ERRORCODE tc_NOAADailyTides(TC_NOAA_TIDE_RECORD* r, S32 primary, UT_DATE date, DAILY_TIDES* daily) {
  S64 midnight = 0;
  if (!tc_date2time64(r->stationTimeBase, date, 0, &midnight)) return TC_ERR_DATE;
  HARMONICINFOTABLE* w = Work(r->pTable);
  TIDE* ev = daily->Tide;
  ERRORCODE s;
  if (primary) {
    s = TC_next_primary_tides(&r->harmonic, (S64)midnight + r->referenceTimeBase - 900, ev, 5, w);
  } else {
    // A missing high or low time difference counts as 0 for the lead.
    const double hw = Missing(r->hwTimeDiff) ? 0.0 : r->hwTimeDiff, lw = Missing(r->lwTimeDiff) ? 0.0 : r->lwTimeDiff;
    // The lead is the larger magnitude of the two minute differences, truncated and converted to
    // seconds. Example: −45.5 and 30 give 45 × 60 = 2700.
    const S64 lead = (S64)((hw < 0 ? -hw : hw) > (lw < 0 ? -lw : lw) ? (hw < 0 ? -hw : hw) : (lw < 0 ? -lw : lw)) * 60;
    if (!TideCorrectionsMissing(r)) {
      s = TC_next_secondary_tides(&r->secondary, (S64)midnight + r->stationTimeBase - lead - 900, ev, 5, w);
    } else {
      // With some correction missing, primary events are corrected one by one instead.
      s = TC_next_primary_tides(&r->harmonic, (S64)midnight + r->referenceTimeBase - lead - 900, ev, 5, w);
      if (s != TC_OK) return s;
      for (TIDE& e : daily->Tide) {
        // Any event that is neither high nor low water fails the whole day.
        if (e.Type != TC_HIGH_WATER && e.Type != TC_LOW_WATER) return TC_ERR_UNSUPPORTED;
        const bool high = e.Type == TC_HIGH_WATER;
        const FLOAT& dt = high ? r->hwTimeDiff : r->lwTimeDiff;
        const FLOAT& ratio = high ? r->hwRatio : r->lwRatio;
        const FLOAT& dh = high ? r->hwHeightDiff : r->lwHeightDiff;
        // An event whose own corrections are missing is dropped; the other kind may still be kept.
        if (Missing(dt) || Missing(ratio) || Missing(dh)) {
          e.Type = TC_NO_TIDE_EVENT;
          continue;
        }
        // The height difference is scaled by 0.001 before it is added to the ratio-scaled height.
        e.Intensity = ratio * e.Intensity + dh * 0.001;
        e.Time = (UT_TIMEOFS)(e.Time + (S64)(dt * 60.0));
      }
    }
  }
  if (s != TC_OK) return s;
  // Every slot is converted, including ones already dropped. The rounded clock time replaces Time
  // with its time of day, and off-date events become no-events.
  for (TIDE& e : daily->Tide) {
    switch (TimeOfDay(RoundToMinute(tc_record_caller_time(e.Time)), date, &e.Time)) {
      case OnDate::Yes: break;
      case OnDate::No: e.Type = TC_NO_TIDE_EVENT; break;
      case OnDate::Fails: return TC_ERR_DATE;
    }
  }
  return TC_OK;
}

// ---------------------------------------------------------------- currents

ERRORCODE tc_NOAACurrent(TC_NOAA_CURRENT_RECORD* r, S32 primary, UT_DATE date, UT_TIME time, CURRENT* c) {
  if (!primary && CurrentCorrectionsMissing(r)) return TC_ERR_NO_DATA;
  S64 t;
  if (!ClockTime(r->stationTimeBase, date, time, &t)) return TC_ERR_DATE;
  HARMONICINFOTABLE* w = Work(r->pTable);
  const ERRORCODE s = primary ? TC_compute_primary_current_array(&r->a, t, 0, 1, c, w)
                              : TC_compute_secondary_current_array(&r->secondary, t, 0, 1, c, w);
  if (s != TC_OK) return s;
  // The engine gives directions in minutes of arc.
  c->Direction /= 60.0;
  c->Time = (UT_TIMEOFS)time;
  return TC_OK;
}

ERRORCODE tc_NOAACurrents(TC_NOAA_CURRENT_RECORD* r, U32 secondary, U32 kind, UT_DATE date, UT_TIME time,
                          S32 hours, U16 step, CURRENT* out) {
  if (secondary && CurrentCorrectionsMissing(r)) return TC_ERR_NO_DATA;
  U32 n;
  if (!TableCount(hours, step, &n)) return TC_ERR_TIME_RANGE;
  S64 t;
  if (!ClockTime(r->stationTimeBase, date, time, &t)) return TC_ERR_DATE;
  HARMONICINFOTABLE* w = Work(r->pTable);
  const U32 every = (U32)step * 180u;
  ERRORCODE s;
  // The rotary flag is tested first. The reversing flag alone is refused, and neither flag takes
  // the harmonic reversing path.
  if (kind & TC_KIND_ROTARY_FLAG)
    s = secondary ? TC_compute_secondary_rotary_array(&r->secondary, t, every, n, out, w)
                  : TC_compute_primary_rotary_array(&r->rotary, t, every, n, out, w);
  else if (kind & TC_KIND_REVERSING_FLAG)
    return TC_ERR_UNSUPPORTED;
  else
    s = secondary ? TC_compute_secondary_current_array(&r->secondary, t, every, n, out, w)
                  : TC_compute_primary_current_array(&r->a, t, every, n, out, w);
  if (s != TC_OK) return s;
  const UT_TIMEOFS advance = ut_secstotimeofs((S32)every);
  UT_TIMEOFS at = (UT_TIMEOFS)time;
  for (U32 k = 0; k < n; k++) {
    out[k].Time = at;
    at = ut_addtimeofs(at, advance);
  }
  ToDegrees(out, n);
  return TC_OK;
}

namespace {
// The largest present time difference of a secondary current, seconds.
S64 CurrentLead(const TC_NOAA_CURRENT_RECORD* r) {
  double m = 0;
  // The largest magnitude among the present differences is used as seconds as it stands. With
  // every difference missing, it is 0.
  for (const FLOAT* d : {&r->floodTimeDiff, &r->ebbTimeDiff, &r->firstSlackTimeDiff, &r->secondSlackTimeDiff})
    if (!Missing(*d)) m = (*d < 0 ? -*d : *d) > m ? (*d < 0 ? -*d : *d) : m;
  return (S64)m;
}
}  // namespace

// A secondary station with complete corrections is searched directly. A secondary with any
// correction missing is searched as its primary and corrected afterwards.
ERRORCODE tc_NOAADailyCurrents(TC_NOAA_CURRENT_RECORD* r, U32 secondary, U32 kind, UT_DATE date,
                               DAILY_CURRENTS* daily) {
  S64 midnight = 0;
  if (!tc_date2time64(r->stationTimeBase, date, 0, &midnight)) return TC_ERR_DATE;
  HARMONICINFOTABLE* w = Work(r->pTable);
  CURRENT* ev = daily->Curr;
  const bool rotary = (kind & TC_KIND_ROTARY_FLAG) != 0;
  const bool simple = secondary && CurrentCorrectionsMissing(r);
  // Like the tides: the harmonic secondary path counts from the station's
  // own midnight, the others from the reference's.
  const S64 dayStart = (S64)midnight + (secondary && !simple ? r->stationTimeBase : r->referenceTimeBase);
  // The 900-second margin and the secondary lead make the search begin early enough for events
  // that are shifted onto the date.
  const S64 from = dayStart - 900 - (secondary ? CurrentLead(r) : 0);
  ERRORCODE s;
  if (secondary && !simple)
    s = rotary ? TC_next_secondary_rotaries(&r->secondary, from, ev, 11, w)
               : TC_next_secondary_currents(&r->secondary, from, ev, 11, w);
  else
    s = rotary ? TC_next_primary_rotaries(&r->rotary, from, ev, 11, w) : TC_next_primary_currents(&r->a, from, ev, 11, w);
  if (s != TC_OK) return s;
  // Every slot is converted to degrees and checked against the date. Time becomes seconds since
  // dayStart, even for dropped events.
  for (CURRENT& e : daily->Curr) {
    e.Direction /= 60.0;
    const S64 t = RoundToMinute(tc_record_caller_time(e.Time));
    UT_TIMEOFS tod;
    switch (TimeOfDay(t, date, &tod)) {
      case OnDate::Yes: break;
      case OnDate::No: e.Type = TC_NO_CURRENT_EVENT; break;
      case OnDate::Fails: return TC_ERR_DATE;
    }
    e.Time = ut_secstotimeofs((S32)(t - dayStart));
  }
  // The corrections for missing-data secondaries are applied only after the times are relative to
  // dayStart, which they need.
  return simple ? tc_NOAADailySimpleCurrents(r, date, dayStart, daily) : TC_OK;
}

ERRORCODE tc_NOAADailySimpleCurrents(TC_NOAA_CURRENT_RECORD* r, UT_DATE date, S64 dayStart, DAILY_CURRENTS* daily) {
  return tc_NOAADailySecondaryCurrents(r, date, dayStart, daily);
}

ERRORCODE tc_NOAADailySecondaryCurrents(TC_NOAA_CURRENT_RECORD* r, UT_DATE date, S64 dayStart,
                                        DAILY_CURRENTS* daily) {
  // Each event is rebuilt as an absolute time from dayStart plus its time of day, then shifted by
  // its own difference.
  for (CURRENT& e : daily->Curr) {
    if (e.Type == TC_NO_CURRENT_EVENT) continue;
    S64 t = dayStart + ut_timeofstosecs(e.Time);
    switch (e.Type) {
      case TC_MAX_FLOOD:
      case TC_MAX_EBB: {
        const bool flood = e.Type == TC_MAX_FLOOD;
        const FLOAT& dt = flood ? r->floodTimeDiff : r->ebbTimeDiff;
        const FLOAT& ratio = flood ? r->floodRatio : r->ebbRatio;
        // A maximum lacking its time difference or ratio is dropped.
        if (Missing(dt) || Missing(ratio)) {
          e.Type = TC_NO_CURRENT_EVENT;
          continue;
        }
        const FLOAT& dir = flood ? r->secondaryFloodDirection : r->secondaryEbbDirection;
        t += (S64)dt;
        e.Intensity *= ratio;
        // A missing secondary direction gives 0.
        e.Direction = Missing(dir) ? 0.0 : dir;
        break;
      }
      case TC_SLACK_BEFORE_FLOOD:
      case TC_SLACK_BEFORE_EBB: {
        const FLOAT& dt = e.Type == TC_SLACK_BEFORE_FLOOD ? r->firstSlackTimeDiff : r->secondSlackTimeDiff;
        if (Missing(dt)) {
          e.Type = TC_NO_CURRENT_EVENT;
          continue;
        }
        t += (S64)dt;
        // −1.0 marks a slack as having no direction.
        e.Direction = -1.0;
        break;
      }
      default:
        // Any other type stops the loop with earlier events already corrected.
        return TC_ERR_UNSUPPORTED;
    }
    // The shifted time is checked against the date, so events moved off it are dropped.
    switch (TimeOfDay(t, date, &e.Time)) {
      case OnDate::Yes: break;
      case OnDate::No: e.Type = TC_NO_CURRENT_EVENT; break;
      case OnDate::Fails: return TC_ERR_DATE;
    }
  }
  return TC_OK;
}

ERRORCODE tc_NOAAPrimaryRotaryCurrent(TC_NOAA_CURRENT_RECORD* r, S32, S64 t, CURRENT* c) {
  UT_DATE d = 0;
  UT_TIME tod = 0;
  // The date part is discarded; only the time of day of t is used.
  if (!tc_time2date64(t, 0, &d, &tod)) return TC_ERR_DATE;
  const ERRORCODE s = TC_compute_primary_rotary_array(&r->rotary, t, 0, 1, c, Work(r->pTable));
  if (s != TC_OK) return s;
  c->Time = (UT_TIMEOFS)tod;
  return TC_OK;
}
