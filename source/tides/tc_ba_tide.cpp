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

namespace {

// The day's parameters for a table: loaded into the caller's record and
// the record's pointer put back when the request ends.
struct DayLoad {
  TC_BA_TIDE_RECORD* r;
  const TC_BA_DAY_PARAMS* before;
  TC_BA_DAY_PARAMS day{};
  explicit DayLoad(TC_BA_TIDE_RECORD* record) : r(record), before(record->pDayParams) {}
  ~DayLoad() { r->pDayParams = before; }
  ERRORCODE load(U32 date, U32 time) { return tc_GetTideParamByDate(r, date, time, &day); }
};

// The standard port's next event after clock time from, its time in the
// port's clock.
ERRORCODE NextStandard(const TC_BA_TIDE_RECORD* r, S64 from, TIDE* pEvent, S64* pAt) {
  const TC_BA_DAY_PARAMS* d = r->pDayParams;
  const ERRORCODE s = TC_ba_next_primary_tides(d, CallerOf(d, from), pEvent, 1, Work(r->pTable));
  if (s != TC_OK) return s;
  *pAt = ClockOf(d, *pEvent);
  return TC_OK;
}

// The standard port's height at clock time t, metres.
ERRORCODE StandardHeight(const TC_BA_TIDE_RECORD* r, S64 t, FLOAT* pHeight) {
  const TC_BA_DAY_PARAMS* d = r->pDayParams;
  TIDE h{};
  const ERRORCODE s = TC_ba_compute_primary_tide_array(d, CallerOf(d, t), 0, 1, &h, Work(r->pTable));
  *pHeight = h.Intensity;
  return s;
}

bool Missing(const FLOAT& v) { return IsNaF(&v); }
S32 Secs(const TIDE& e) { return ut_timeofstosecs(e.Time); }
U8 HeightKind(FLOAT h) { return h >= 0 ? TC_AT_OR_ABOVE_DATUM : TC_BELOW_DATUM; }

// The month (1-12) of a date.
int MonthOf(U32 date) { return (int)(date % 10000 / 100); }

// The standard port's seasonal change of a month: the month's where the
// card gives one per month, else its single value; 0 where missing.
FLOAT StandardSeasonal(const TC_BA_TIDE_RECORD* r, int month) {
  const FLOAT& v = r->seasonal[(r->monthly & TC_BA_MONTHLY_SEASONAL) ? month - 1 : 0];
  return Missing(v) ? 0.0 : v;
}

bool HasSecondaryTimeOfDay(const TC_BA_TIDE_RECORD* r) { return (r->stationKind & 0x08) != 0; }

// A secondary port's height between its converted events about an
// instant: the standard port's instant in the same place between its own
// events, and the standard height's fraction of the way carried over.
ERRORCODE Interpolate(TC_BA_TIDE_RECORD* r, S64 midnight, S32 instant, const TIDE& P, const TIDE& N,
                      const TIDE& SP, const TIDE& SN, FLOAT* pHeight) {
  const TIDE* high = P.Type == TC_HIGH_WATER ? &P : &N;
  const TIDE* low = P.Type == TC_HIGH_WATER ? &N : &P;
  const TIDE* sHigh = P.Type == TC_HIGH_WATER ? &SP : &SN;
  const TIDE* sLow = P.Type == TC_HIGH_WATER ? &SN : &SP;
  if (high->Type != TC_HIGH_WATER || low->Type != TC_LOW_WATER) return TC_ERR_UNSUPPORTED;
  const S32 sH = Secs(*sHigh), sL = Secs(*sLow), tH = Secs(*high), tL = Secs(*low);
  if (sH == sL || N.Intensity == P.Intensity) return TC_ERR_UNSUPPORTED;
  const double ratio = std::abs((double)(tH - tL)) / std::abs((double)(sH - sL));
  const S32 t = (S32)(tH + ratio * (double)(instant - sH));
  FLOAT h = 0;
  const ERRORCODE s = StandardHeight(r, midnight + t, &h);
  if (s != TC_OK) return s;
  *pHeight = SN.Intensity + std::abs((h - N.Intensity) / (N.Intensity - P.Intensity)) * (SP.Intensity - SN.Intensity);
  return TC_OK;
}

// Converts a copy of a standard event into the secondary port's; type 6
// where its differences are missing.
ERRORCODE Convert(TC_BA_TIDE_RECORD* r, U32 date, const TIDE& e, TIDE* pOut, bool setHeights) {
  *pOut = e;
  if (setHeights) tc_SetBASecHeight(r, pOut);
  if (pOut->Type == TC_NO_TIDE_EVENT) return TC_OK;
  return tc_GetBABigSec(r, date, pOut);
}

}  // namespace

ERRORCODE tc_BATide(TC_BA_TIDE_RECORD* r, S32 standard, U32 date, U32 time, TIDE* pTide) {
  if (!standard) return tc_BASecondaryTide(r, date, time, pTide);
  const TC_BA_DAY_PARAMS* d = r->pDayParams;
  S64 clock = 0;
  if (d == nullptr || !PortClock(r, date, time, &clock)) return TC_ERR_DATE;
  const ERRORCODE s = TC_ba_compute_primary_tide_array(d, CallerOf(d, clock), 0, 1, pTide, Work(r->pTable));
  if (s != TC_OK) return s;
  pTide->Type = HeightKind(pTide->Intensity);
  pTide->Time = (UT_TIMEOFS)time;
  return TC_OK;
}

ERRORCODE tc_BATides(TC_BA_TIDE_RECORD* r, S32 standard, U32 date, U32 time, U32 hours, U16 step, TIDE* pTides) {
  S64 clock = 0;
  if (!PortClock(r, date, time, &clock)) return TC_ERR_DATE;
  DayLoad load(r);
  ERRORCODE s = load.load(date, time);
  if (s != TC_OK) return s;
  if (!standard) return tc_BASecondaryTides(r, date, time, hours, step, pTides);
  const U32 count = step == 0 ? 1 : hours * 20 / step;
  const TC_BA_DAY_PARAMS* d = r->pDayParams;
  s = TC_ba_compute_primary_tide_array(d, CallerOf(d, clock), (U32)step * 180, count, pTides, Work(r->pTable));
  if (s != TC_OK) return s;
  UT_TIMEOFS at = (UT_TIMEOFS)time;
  const UT_TIMEOFS advance = ut_secstotimeofs((S32)step * 180);
  for (U32 k = 0; k < count; k++) {
    pTides[k].Type = HeightKind(pTides[k].Intensity);
    pTides[k].Time = at;
    at = ut_addtimeofs(at, advance);
  }
  return TC_OK;
}

ERRORCODE tc_GetBABigEvents(TC_BA_TIDE_RECORD* r, U32 date, U32 time, TIDE* pPrevious, TIDE* pNext) {
  const TC_BA_DAY_PARAMS* d = r->pDayParams;
  S64 instant = 0, midnight = 0;
  if (d == nullptr || !PortClock(r, date, time, &instant) || !PortClock(r, date, 0, &midnight)) return TC_ERR_DATE;
  *pPrevious = {TC_NO_TIDE_EVENT, 0, 0.0};
  *pNext = {TC_NO_TIDE_EVENT, 0, 0.0};
  S64 from = instant - 43200;
  // Events lie hours apart: a handful of searches cross the 12 hours.
  for (int k = 0; k < 16; k++) {
    TIDE e{};
    S64 at = 0;
    const ERRORCODE s = NextStandard(r, from, &e, &at);
    if (s != TC_OK) return s;
    // A port whose height does not turn within the search's 40 hours has
    // no event about the instant: that is no answer.
    if (e.Type == TC_NO_TIDE_EVENT) return TC_ERR_NO_DATA;
    e.Time = ut_secstotimeofs((S32)(at - midnight));
    if (at >= instant) {
      *pNext = e;
      return TC_OK;
    }
    *pPrevious = e;
    from = at + 3600;
  }
  return TC_ERR_NO_DATA;
}

ERRORCODE tc_SetBASecHeight(TC_BA_TIDE_RECORD* r, TIDE* e) {
  FLOAT* d = r->heightDiffs;
  const bool hs = !Missing(d[0]), hn = !Missing(d[1]), ln = !Missing(d[2]), ls = !Missing(d[3]);
  const bool high = e->Type == TC_HIGH_WATER, low = e->Type == TC_LOW_WATER;
  auto none = [&](bool when) {
    if (when) e->Type = TC_NO_TIDE_EVENT;
  };
  if (hs && hn) {
    none(low && !(ln && ls));
  } else if (hs) {
    if (ls && !ln) {
      // One straight line through the spring levels serves both kinds.
      r->levels[1] = r->levels[3];
      d[1] = d[3];
      r->levels[2] = r->levels[0];
      d[2] = d[0];
    } else if (ln && ls) {
      none(high);
    } else {
      none(true);
    }
  } else if (!ls) {
    none(true);
  } else if (ln) {
    none(high);
  } else {
    none(high || low);
  }
  return TC_OK;
}

ERRORCODE tc_GetBASecWaterTime(TC_BA_TIDE_RECORD* r, TIDE* e, S32 highWater) {
  S32 x = ut_timeofstosecs(e->Time), shift = 0;
  if (x < 0) {
    x += 86400;
    shift = -86400;
  } else if (x >= 86400) {
    shift = x / 86400 * 86400;
    x %= 86400;
  }
  const int k = highWater ? 0 : 2;
  const double t1 = r->times[k], t2 = r->times[k + 1], d1 = r->timeDiffs[k], d2 = r->timeDiffs[k + 1];
  const double points[6][2] = {{t2 - 43200, d2}, {t1, d1}, {t2, d2}, {t1 + 43200, d1}, {t2 + 43200, d2}, {t1 + 86400, d1}};
  for (int j = 0; j + 1 < 6; j++) {
    const double ta = points[j][0], da = points[j][1], tb = points[j + 1][0], db = points[j + 1][1];
    if (!(ta <= x && x <= tb) || tb == ta) continue;
    const double moved = x + da + (db - da) / (tb - ta) * (x - ta);
    e->Time = ut_secstotimeofs((S32)moved + shift);
    return TC_OK;
  }
  return TC_ERR_NO_BRACKET;
}

ERRORCODE tc_GetBABigSec(TC_BA_TIDE_RECORD* r, U32 date, TIDE* e) {
  if (e->Type == TC_NO_TIDE_EVENT) return TC_ERR_NO_DATA;
  if (e->Type != TC_HIGH_WATER && e->Type != TC_LOW_WATER) return TC_ERR_UNSUPPORTED;
  const bool high = e->Type == TC_HIGH_WATER;
  const int k = high ? 0 : 2;
  // Time.
  if (HasSecondaryTimeOfDay(r)) {
    if (Missing(r->times[k]) || Missing(r->times[k + 1]) || Missing(r->timeDiffs[k]) ||
        Missing(r->timeDiffs[k + 1])) {
      e->Type = TC_NO_TIDE_EVENT;
      return TC_OK;
    }
    const ERRORCODE s = tc_GetBASecWaterTime(r, e, high);
    if (s != TC_OK) return s;
  } else {
    if (Missing(r->timeDiffs[k])) {
      e->Type = TC_NO_TIDE_EVENT;
      return TC_OK;
    }
    e->Time = ut_secstotimeofs(Secs(*e) + (S32)r->timeDiffs[k]);
  }
  // Height: a straight line through the two levels of the event's kind.
  const FLOAT l1 = r->levels[k], l2 = r->levels[k + 1], d1 = r->heightDiffs[k], d2 = r->heightDiffs[k + 1];
  if (Missing(l1) || Missing(l2) || Missing(d1) || Missing(d2)) {
    e->Type = TC_NO_TIDE_EVENT;
    return TC_OK;
  }
  if (l1 == l2) return TC_ERR_UNSUPPORTED;
  FLOAT h = e->Intensity;
  h = h + d2 + (d1 - d2) / (l1 - l2) * (h - l2);
  // Seasonal changes: the standard port's of the requested month out, the
  // secondary port's of the event's own month in.
  h -= StandardSeasonal(r, MonthOf(date));
  S64 midnight = 0;
  UT_DATE own = date;
  UT_TIME tod = 0;
  if (!PortClock(r, date, 0, &midnight) || !tc_time2date64(midnight + Secs(*e), 0, &own, &tod)) return TC_ERR_DATE;
  const FLOAT& change = r->secondarySeasonal[MonthOf(own) - 1];
  if (!Missing(change)) h += change;
  e->Intensity = h;
  return TC_OK;
}

ERRORCODE tc_BADailyTides(TC_BA_TIDE_RECORD* r, S32 standard, U32 date, DAILY_TIDES* pDaily) {
  for (TIDE& t : pDaily->Tide) t.Type = TC_NO_TIDE_EVENT;
  S64 D = 0;
  if (r->pDayParams == nullptr || !PortClock(r, date, 0, &D)) return TC_ERR_DATE;
  // A secondary port's day starts earlier by its largest time difference.
  double M = 0, f = 0;
  if (!standard)
    for (const FLOAT& v : r->timeDiffs)
      if (!Missing(v) && std::abs(v) > M) {
        M = std::abs(v);
        f = v;
      }
  // Events to the whole minute (up to 30 s down, from 31 s up).
  auto next = [&](S64 from, TIDE* e, S64* at) {
    const ERRORCODE s = NextStandard(r, from, e, at);
    if (s != TC_OK) return s;
    const S64 rest = ((*at % 60) + 60) % 60;
    *at += rest <= 30 ? -rest : 60 - rest;
    return TC_OK;
  };
  TIDE cur{};
  S64 curAt = 0;
  ERRORCODE s = next(D - 7200 - (S64)M, &cur, &curAt);
  if (s != TC_OK) return s;
  int n = 0;
  while ((double)curAt < (double)(D + 86400) - f && n < 5) {
    TIDE& slot = pDaily->Tide[n++];
    slot = cur;
    S64 ref = curAt, last = curAt;
    // Double high or low waters: the more extreme of those within six hours.
    for (;;) {
      TIDE e{};
      S64 at = 0;
      s = next(last + 3600, &e, &at);
      if (s != TC_OK) return s;
      last = at;
      const bool sameKind = e.Type == slot.Type;
      const bool more = sameKind && (slot.Type == TC_LOW_WATER ? e.Intensity < slot.Intensity
                                                               : e.Intensity > slot.Intensity);
      if (at > D + 172800 || (!sameKind && slot.Type != TC_NO_TIDE_EVENT) ||
          (sameKind && !more && at - ref >= 21600)) {
        cur = e;
        curAt = at;
        break;
      }
      if (more || slot.Type == TC_NO_TIDE_EVENT) {
        slot = e;
        ref = at;
      }
    }
    slot.Time = ut_secstotimeofs((S32)(ref - D));
  }
  if (!standard) return tc_BASecondaryDailyTides(r, date, pDaily);
  for (TIDE& t : pDaily->Tide) {
    const S32 secs = Secs(t);
    if (secs < 0 || secs > 86399) t.Type = TC_NO_TIDE_EVENT;
  }
  return TC_OK;
}

ERRORCODE tc_BASecondaryDailyTides(TC_BA_TIDE_RECORD* r, U32 date, DAILY_TIDES* pDaily) {
  ERRORCODE first = TC_OK;
  for (TIDE& t : pDaily->Tide) {
    tc_SetBASecHeight(r, &t);
    if (t.Type != TC_NO_TIDE_EVENT) {
      const ERRORCODE s = tc_GetBABigSec(r, date, &t);
      if (s != TC_OK && first == TC_OK) first = s;
    }
    if ((U32)t.Time > 239999u) t.Type = TC_NO_TIDE_EVENT;
  }
  return first;
}

ERRORCODE tc_BASecondaryTide(TC_BA_TIDE_RECORD* r, U32 date, U32 time, TIDE* pTide) {
  TIDE P{}, N{}, SP{}, SN{};
  ERRORCODE s = tc_GetBABigEvents(r, date, time, &P, &N);
  if (s != TC_OK) return s;
  // No standard event in the 12 hours before the instant: nothing to
  // interpolate from.
  if (P.Type == TC_NO_TIDE_EVENT || N.Type == TC_NO_TIDE_EVENT) return TC_ERR_NO_DATA;
  s = Convert(r, date, P, &SP, true);
  if (s == TC_OK) s = Convert(r, date, N, &SN, true);
  if (s != TC_OK) return s;
  if (SP.Type == TC_NO_TIDE_EVENT || SN.Type == TC_NO_TIDE_EVENT) return TC_ERR_NO_DATA;
  S64 midnight = 0;
  if (!PortClock(r, date, 0, &midnight)) return TC_ERR_DATE;
  FLOAT h = 0;
  s = Interpolate(r, midnight, ut_timeofstosecs((UT_TIMEOFS)time), P, N, SP, SN, &h);
  if (s != TC_OK) return s;
  *pTide = {HeightKind(h), (UT_TIMEOFS)time, h};
  return TC_OK;
}

ERRORCODE tc_BASecondaryTides(TC_BA_TIDE_RECORD* r, U32 date, U32 time, U32 hours, U16 step, TIDE* pTides) {
  if (step == 0) return tc_BASecondaryTide(r, date, time, pTides);
  TIDE P{}, N{}, SP{}, SN{};
  ERRORCODE s = tc_GetBABigEvents(r, date, time, &P, &N);
  if (s != TC_OK) return s;
  if (P.Type == TC_NO_TIDE_EVENT || N.Type == TC_NO_TIDE_EVENT) return TC_ERR_NO_DATA;
  s = Convert(r, date, P, &SP, true);
  if (s == TC_OK) s = Convert(r, date, N, &SN, true);
  if (s != TC_OK) return s;
  S64 midnight = 0;
  if (!PortClock(r, date, 0, &midnight)) return TC_ERR_DATE;
  const S32 start = ut_timeofstosecs((UT_TIMEOFS)time), advance = (S32)step * 180;
  const U32 count = hours * 20 / step;
  const UT_TIMEOFS stepOfs = ut_secstotimeofs(advance);
  UT_TIMEOFS at = (UT_TIMEOFS)time;
  // The pair moves on about twice a day: a bound on a port that never turns.
  int moves = 0;
  for (U32 k = 0; k < count; k++) {
    const S32 x = start + (S32)k * advance;
    for (;;) {
      if (SP.Type == TC_NO_TIDE_EVENT || SN.Type == TC_NO_TIDE_EVENT) return TC_ERR_NO_DATA;
      if (x < Secs(N) && Secs(SP) != Secs(SN)) break;
      if (++moves > 4 * (S32)hours + 8) return TC_ERR_NO_DATA;
      // The pair moves on: the next standard event, never the old one again.
      P = N;
      SP = SN;
      S64 from = midnight + std::max(x, Secs(P)) + 7200, found = 0;
      for (;;) {
        s = NextStandard(r, from, &N, &found);
        if (s != TC_OK) return s;
        if (N.Type == TC_NO_TIDE_EVENT) return TC_ERR_NO_DATA;
        if (found - midnight > (S64)Secs(P) + 7199) break;
        from = found + 7200;
      }
      N.Time = ut_secstotimeofs((S32)(found - midnight));
      s = Convert(r, date, N, &SN, false);
      if (s != TC_OK) return s;
    }
    FLOAT h = 0;
    s = Interpolate(r, midnight, x, P, N, SP, SN, &h);
    if (s != TC_OK) return s;
    pTides[k] = {HeightKind(h), at, h};
    at = ut_addtimeofs(at, stepOfs);
  }
  return TC_OK;
}

ERRORCODE tc_GetHWTides(TC_BA_TIDE_RECORD* r, U32 date, S32* pCount, S64* pTime1, S64* pTime2, S64* pTime3) {
  DAILY_TIDES daily{};
  *pCount = 0;
  const ERRORCODE s = tc_BADailyTides(r, 1, date, &daily);
  if (s != TC_OK) return s;
  S64 midnight = 0;
  if (!tc_date2time64(r->timeBase, date, 0, &midnight)) return TC_ERR_DATE;
  S64* out[3] = {pTime1, pTime2, pTime3};
  for (const TIDE& t : daily.Tide)
    if (t.Type == TC_HIGH_WATER && *pCount < 3) *out[(*pCount)++] = midnight + Secs(t);
  return *pCount == 0 ? TC_ERR_NO_DATA : TC_OK;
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
