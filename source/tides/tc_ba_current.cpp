// Admiralty tidal streams: the day's hourly rates, the hours of slack and
// maximum stream, and the stream at an instant, in a table and over a day.
#include "source/tides/tc_ba_current.h"

#include <algorithm>
#include <cmath>

#include "source/tides/tc_sun_moon.h"

namespace {

const TC_BA_CURRENT_RECORD::Row& RowOf(const TC_BA_CURRENT_RECORD* c, S32 hour) {
  return c->rows[std::clamp(hour, -6, 6) + 6];
}

// The stream's clock: its card word in minutes, as every station block's.
S32 StreamOffset(const TC_BA_CURRENT_RECORD* c) { return (S32)c->timeOffset * 60; }

// Degrees into 0 … 360.
double Around(double d) {
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}

// The direction a fraction f of the way from a to b along the shorter arc.
double Between(double a, double b, double f) {
  double turn = std::fmod(b - a, 360.0);
  if (turn > 180.0) turn -= 360.0;
  if (turn < -180.0) turn += 360.0;
  return Around(a + f * turn);
}

ERRORCODE Rows(const TC_BA_CURRENT_RECORD* c) {
  for (const auto& r : c->rows)
    if (r.firstDirection < 0) return TC_ERR_NO_DATA;
  return TC_OK;
}

bool EqualRates(const TC_BA_CURRENT_RECORD* c) {
  for (const auto& r : c->rows)
    if (r.firstRate != c->rows[0].firstRate) return false;
  return true;
}

// The standard port's high waters of one date (UTC seconds), its day
// parameters loaded for the search.
struct HighWaters {
  S32 n = 0;
  S64 t[3] = {};
};

ERRORCODE DayHighWaters(TC_BA_TIDE_RECORD* tide, U32 date, HighWaters* out) {
  TC_BA_DAY_PARAMS day{};
  const TC_BA_DAY_PARAMS* before = tide->pDayParams;
  ERRORCODE s = tc_GetTideParamByDate(tide, date, 0, &day);
  if (s == TC_OK) s = tc_GetHWTides(tide, date, &out->n, &out->t[0], &out->t[1], &out->t[2]);
  tide->pDayParams = before;
  return s;
}

// The high waters of a date and of the days either side.
struct Reference {
  HighWaters before, day, after;
};

ERRORCODE LoadReference(TC_BA_TIDE_RECORD* tide, U32 date, Reference* ref) {
  U32 d = date, t = 0;
  ERRORCODE s = DayHighWaters(tide, date, &ref->day);
  if (s != TC_OK) return s;
  if ((s = subtract_days(tide->timeBase, &d, &t, 1)) != TC_OK) return s;
  if ((s = DayHighWaters(tide, d, &ref->before)) != TC_OK) return s;
  d = date;
  t = 0;
  if ((s = subtract_days(tide->timeBase, &d, &t, -1)) != TC_OK) return s;
  return DayHighWaters(tide, d, &ref->after);
}

// The date (DDMMYY) and time of day of an instant in the stream's clock.
bool DateOf(const TC_BA_CURRENT_RECORD* c, S64 t, UT_DATE* pDate, UT_TIME* pTime) {
  return tc_time2date64(t, StreamOffset(c), pDate, pTime);
}

// The reference high water of the daily list and of the tables: the last
// of the day before before the day's first (its duplicate of the first
// passed), the first after the day's last likewise.
struct DayReference {
  const Reference* ref;
  S64 X, Y;
  explicit DayReference(const Reference* r) : ref(r) {
    const HighWaters &b = r->before, &d = r->day, &a = r->after;
    X = b.t[b.n - 1];
    if (b.n > 1 && std::llabs(X - d.t[0]) <= 3599) X = b.t[b.n - 2];
    Y = a.t[0];
    if (a.n > 1 && std::llabs(Y - d.t[d.n - 1]) <= 3599) Y = a.t[1];
  }
  S64 at(S64 t) const {
    const HighWaters& d = ref->day;
    if (t < d.t[0] - 21599) return X;
    for (S32 i = 0; i < d.n; i++)
      if (t <= d.t[i] + 21600) return d.t[i];
    return Y;
  }
};

S32 HourFrom(S64 t, S64 r) { return (S32)std::floor((double)(t - r) / 3600.0); }

}  // namespace

ERRORCODE tc_CheckBACurrent(const TC_BA_CURRENT_RECORD* c) {
  if (Rows(c) != TC_OK) return TC_ERR_NO_DATA;
  return EqualRates(c) ? TC_ERR_EQUAL_RATES : TC_OK;
}

void tc_BADayCurrent(const TC_BA_CURRENT_RECORD* c, S32 hour, S32 kind, double r, CURRENT* v) {
  const auto& row = RowOf(c, hour);
  const bool quarter = kind == 1 || kind == 3;
  v->Type = (U8)(S8)hour;
  v->Direction = row.firstDirection;
  v->Intensity = quarter ? r * row.firstRate + (1 - r) * row.secondRate : r * row.secondRate + (1 - r) * row.firstRate;
}

ERRORCODE tc_FindBACurrentOffsets(const TC_BA_CURRENT_RECORD* c, S32 kind, double ratio, S32* pP, S32* pQ, S32* pS,
                                  S32* pT) {
  double rate[13];
  for (S32 h = -6; h <= 6; h++) {
    CURRENT v{};
    tc_BADayCurrent(c, h, kind, ratio, &v);
    rate[h + 6] = v.Intensity;
  }
  auto R = [&](S32 h) { return rate[std::clamp(h, -6, 6) + 6]; };
  // P, the first minimum.
  S32 P = 4;
  if (R(5) < R(4)) P = R(5) <= R(6) ? 5 : 6;
  double m = R(P);
  S32 k = -6;
  for (S32 h = -6; h <= -2; h++)
    if (R(h) <= m) {
      P = h;
      m = R(h);
      if (h >= -5) k = h;
    }
  if (R(-1) <= m && k != -6) {
    P = -1;
    k = -1;
  }
  // Q, the first maximum; on up while the rate does not fall from the
  // window's end.
  S32 Q = k;
  const S32 qEnd = P <= 0 ? std::min(k + 6, 3) : P - 7;
  for (S32 h = k + 1; h <= qEnd; h++)
    if (R(h) > R(Q)) Q = h;
  if (Q == qEnd)
    while (Q < 6 && R(Q + 1) >= R(Q)) Q++;
  const S32 shorten = P > 0 ? 6 - P : 0;
  // S, the second minimum.
  S32 S = Q;
  for (S32 h = Q + 1; h <= std::min(Q + 6, 6) - shorten; h++)
    if (R(h) < R(S)) S = h;
  // T, the second maximum, round the table's end where P is early.
  S32 T = S;
  for (S32 h = S + 1; h <= std::min(S + 6, 6) - shorten; h++)
    if (R(h) > R(T)) T = h;
  if (P >= -5 && P <= -1)
    for (S32 h = -6; h < P; h++)
      if (R(h) > R(T)) T = h;
  if (P < 0 && T >= -5 && T <= -1)
    for (S32 h = -6; h < T; h++)
      if (R(h) < R(S)) S = h;
  *pP = P;
  *pQ = Q;
  *pS = S;
  *pT = T;
  return (P == Q || Q == S || S == T || P == T) ? TC_ERR_EVENT_HOURS : TC_OK;
}

void tc_BACurrentType(CURRENT* v, CURRENT* previous, S32 P, S32 Q, S32 S, S32 T) {
  const S32 h = (S8)v->Type;
  if (std::abs(h) < 6) {
    v->Type = h == P ? TC_SLACK_BEFORE_FLOOD : h == Q ? TC_MAX_FLOOD : h == S ? TC_SLACK_BEFORE_EBB : h == T ? TC_MAX_EBB : TC_INDIRECT;
    return;
  }
  v->Type = std::abs(P) == 6   ? TC_SLACK_BEFORE_FLOOD
            : std::abs(Q) == 6 ? TC_MAX_FLOOD
            : std::abs(S) == 6 ? TC_SLACK_BEFORE_EBB
            : std::abs(T) == 6 ? TC_MAX_EBB
                               : TC_INDIRECT;
  if (previous == nullptr || previous->Type != v->Type || v->Type == TC_INDIRECT) return;
  // The same moment of two tides: one of the two keeps the event, the
  // weaker slack or the stronger maximum (the later on equal rates).
  const bool slack = v->Type == TC_SLACK_BEFORE_FLOOD || v->Type == TC_SLACK_BEFORE_EBB;
  const bool previousLoses = slack ? previous->Intensity >= v->Intensity : previous->Intensity <= v->Intensity;
  (previousLoses ? previous : v)->Type = TC_INDIRECT;
}

namespace {

// The stream at instant I (UTC seconds) from the high waters about it:
// between the rows of the whole hours either side, the direction along the
// shorter arc (359 and 1 degrees mix to 0, not 180).
void StreamAt(const TC_BA_CURRENT_RECORD* c, const Reference& ref, S32 kind, double ratio, S64 I, CURRENT* out) {
  const HighWaters& d = ref.day;
  const S64 first = d.t[0], last = d.t[d.n - 1];
  // One or two high waters about the instant.
  S64 e = 0, l = 0;
  bool two = true;
  if (I < first - 18000) {
    e = ref.before.t[ref.before.n - 1];
    l = first;
  } else if (I > last + 18000) {
    e = last;
    l = ref.after.t[0];
  } else {
    two = false;
    for (S32 i = 0; i + 1 < d.n; i++)
      if (I >= d.t[i] + 18000 && I < d.t[i + 1] - 17999) {
        e = d.t[i];
        l = d.t[i + 1];
        two = true;
      }
    if (!two) {
      // The nearest high water of the day.
      e = first;
      for (S32 i = 1; i < d.n; i++)
        if (std::llabs(I - d.t[i]) < std::llabs(I - e)) e = d.t[i];
    }
  }
  double N = (double)(I - e) / 3600.0;
  if (two && std::floor(N) >= 7) N = (double)(I - l) / 3600.0;
  const S32 M = (S32)std::floor(N);
  S32 L = M + 1;
  if (L > 6 && two) L = (S32)std::floor(1 + (double)(I - l) / 3600.0);
  const double f = N - std::floor(N);
  CURRENT a{}, b{};
  tc_BADayCurrent(c, M, kind, ratio, &a);
  tc_BADayCurrent(c, L, kind, ratio, &b);
  out->Type = TC_INDIRECT;
  out->Intensity = f * b.Intensity + (1 - f) * a.Intensity;
  out->Direction = Between(a.Direction, b.Direction, f);
}

}  // namespace

ERRORCODE tc_BACurrent(TC_BA_TIDE_RECORD* tide, const TC_BA_CURRENT_RECORD* c, U32 date, U32 time, CURRENT* out) {
  if (Rows(c) != TC_OK) return TC_ERR_NO_DATA;
  const ERRORCODE equal = EqualRates(c) ? TC_ERR_EQUAL_RATES : TC_OK;
  S32 kind = 0;
  double ratio = 0;
  ERRORCODE s = tc_DaySpringNeapRatio(c, date, time, &kind, &ratio);
  if (s != TC_OK) return s;
  S64 I = 0;
  if (!tc_date2time64(StreamOffset(c), date, time, &I)) return TC_ERR_DATE;
  Reference ref;
  if ((s = LoadReference(tide, date, &ref)) != TC_OK) return s;
  StreamAt(c, ref, kind, ratio, I, out);
  out->Time = (UT_TIMEOFS)time;
  return equal;
}

ERRORCODE tc_BADailyCurrents(TC_BA_TIDE_RECORD* tide, const TC_BA_CURRENT_RECORD* c, U32 date, DAILY_CURRENTS* daily) {
  for (CURRENT& v : daily->Curr) v.Type = TC_NO_CURRENT_EVENT;
  if (Rows(c) != TC_OK) return TC_ERR_NO_DATA;
  if (EqualRates(c)) return TC_ERR_EQUAL_RATES;
  S32 kind = 0;
  double ratio = 0;
  ERRORCODE s = tc_DaySpringNeapRatio(c, date, 0, &kind, &ratio);
  if (s != TC_OK) return s;
  S32 P = 0, Q = 0, S = 0, T = 0;
  const ERRORCODE hours = tc_FindBACurrentOffsets(c, kind, ratio, &P, &Q, &S, &T);
  if (hours != TC_OK && hours != TC_ERR_EVENT_HOURS) return hours;
  Reference ref;
  if ((s = LoadReference(tide, date, &ref)) != TC_OK) return s;
  const DayReference at(&ref);
  S64 midnight = 0;
  if (!tc_date2time64(StreamOffset(c), date, 0, &midnight)) return TC_ERR_DATE;
  auto onDate = [&](S64 t) { return t >= midnight && t < midnight + 86400; };
  CURRENT values[27];
  S32 count = 0;
  S64 t = midnight;
  // Each pass advances or hands over to the next high water: a bound over
  // the day and the hours about it.
  for (int pass = 0; pass < 200 && count < 27; pass++) {
    S64 R = at.at(t);
    S32 H = HourFrom(t, R);
    t = R + (S64)H * 3600;
    if (!onDate(t) || std::abs(H) > 6) {
      if (count > 0 && t >= midnight + 86400) break;
      t += 3600;
      continue;
    }
    bool left = false;
    while (count < 27 && std::abs(H) <= 6) {
      CURRENT& v = values[count];
      tc_BADayCurrent(c, H, kind, ratio, &v);
      v.Time = ut_secstotimeofs((S32)(t - midnight));
      tc_BACurrentType(&v, count > 0 ? &values[count - 1] : nullptr, P, Q, S, T);
      count++;
      t += 3600;
      H++;
      if (!onDate(t)) {
        left = true;
        break;
      }
    }
    if (left) break;
  }
  S32 written = 0;
  S32 lastType = -1;
  for (S32 k = 0; k < count && written < 11; k++) {
    const CURRENT& v = values[k];
    if (v.Type == TC_INDIRECT || v.Type == lastType) continue;
    if (hours == TC_ERR_EVENT_HOURS && v.Type != TC_MAX_FLOOD && v.Type != TC_SLACK_BEFORE_FLOOD) continue;
    daily->Curr[written++] = v;
    lastType = v.Type;
  }
  return TC_OK;
}

ERRORCODE tc_BACurrents(TC_BA_TIDE_RECORD* tide, const TC_BA_CURRENT_RECORD* c, U32 date, U32 time, U32 hours,
                        U16 step, CURRENT* table) {
  if (step == 0) return TC_ERR_TIME_RANGE;
  const U32 entries = hours * 3600 / ((U32)step * 180);
  for (U32 k = 0; k < entries; k++) table[k].Type = TC_NO_CURRENT_EVENT;
  if (Rows(c) != TC_OK) return TC_ERR_NO_DATA;
  S64 start = 0;
  if (!tc_date2time64(StreamOffset(c), date, time, &start)) return TC_ERR_DATE;
  // Each entry is the stream at its instant; its type flood or ebb (6
  // throughout where the day's event hours coincide).
  U32 dateOfRates = 0;
  S32 kind = 0, P = 0, Q = 0, S = 0, T = 0;
  double ratio = 0;
  Reference ref;
  ERRORCODE status = EqualRates(c) ? TC_ERR_EQUAL_RATES : TC_OK, hoursStatus = TC_OK;
  UT_TIMEOFS at = (UT_TIMEOFS)time;
  const UT_TIMEOFS advance = ut_secstotimeofs((S32)step * 180);
  for (U32 k = 0; k < entries; k++) {
    const S64 t = start + (S64)k * step * 180;
    UT_DATE d = 0;
    UT_TIME tod = 0;
    if (!DateOf(c, t, &d, &tod)) return TC_ERR_DATE;
    if (d != dateOfRates) {
      ERRORCODE s = tc_DaySpringNeapRatio(c, d, 0, &kind, &ratio);
      if (s == TC_OK) s = LoadReference(tide, d, &ref);
      if (s != TC_OK) return s;
      hoursStatus = tc_FindBACurrentOffsets(c, kind, ratio, &P, &Q, &S, &T);
      if (hoursStatus != TC_OK && hoursStatus != TC_ERR_EVENT_HOURS) return hoursStatus;
      dateOfRates = d;
    }
    CURRENT v{};
    StreamAt(c, ref, kind, ratio, t, &v);
    // Flood from the hour of slack before flood to that of slack before ebb
    // (round the table's end where the slack before ebb comes first), ebb
    // from there on.
    const S32 h = std::clamp(HourFrom(t, DayReference(&ref).at(t)), -6, 6);
    const bool flood = P <= S ? (h >= P && h < S) : (h >= P || h < S);
    if (hoursStatus != TC_OK && status == TC_OK) status = hoursStatus;
    v.Type = hoursStatus == TC_OK ? (flood ? TC_FLOOD : TC_EBB) : TC_INDIRECT;
    v.Time = at;
    table[k] = v;
    at = ut_addtimeofs(at, advance);
  }
  return status;
}
